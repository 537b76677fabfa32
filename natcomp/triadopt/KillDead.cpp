#include "natcomp/triadopt/KillDead.h"

#include <vector>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/PassTable.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/util/Module.h"

namespace KillDead {

using ir::Param;
using ir::Proc;
using ir::Triade;

namespace {

bool Useful(const Triade* t) { return (t->flags & ssa::tf_useful) != 0; }
void MarkUseful(Triade* t) {
  if (t != nullptr) t->flags |= ssa::tf_useful;
}

bool InitiallyUseful(const Proc& p, const Triade* t) {
  if ((ir::Attr(t->op) & ir::a_effect) != 0) return true;
  if ((t->flags & (ir::tf_mayTrap | ir::tf_checkOverflow)) != 0 && (t->flags & ssa::tf_trapsDontKeep) == 0) return true;
  if ((t->flags & ssa::tf_alwaysKept) != 0) return true;
  for (const Param* q : t->params)
    if (q->kind == ir::pk_local && ir::LocalHasFlag10(p, q->index)) return true;
  return false;
}

// The copy of a call's result into a local, which goes without a warning.
bool CopiesCallResult(const Proc& p, const Triade* t) {
  if (t->op != ir::o_assign || t->params.size() != 1) return false;
  const Param* q = t->params[0];
  if (q->kind != ir::pk_var) return false;
  const ir::VarInfoType& v = p.vars[static_cast<std::size_t>(q->index)];
  return v.def != nullptr && v.def->op == ir::o_call && v.firstUse == q && q->nextUse == nullptr;
}

bool Warned(const Proc& p, const Triade* t) {
  switch (t->op) {
    case ir::o_unk38:
    case ir::o_goto:
    case ir::o_fi: return false;
    default: return !CopiesCallResult(p, t);
  }
}

}  // namespace

void KillDeadCode(Proc& p) {
  ControlGraph::MakeStop(p);
  ControlGraph::FindRDF(p);
  std::vector<std::int32_t> rpo(p.order.begin() + p.orderStart, p.order.begin() + p.nNodes);
  std::vector<bool> followed(static_cast<std::size_t>(p.nNodes), false);
  auto node = [&p](std::int32_t n) -> ir::NodeType& { return p.nodes[static_cast<std::size_t>(n)]; };

  // Initial marks.
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    if (!node(n).alive) continue;
    for (Triade* t = node(n).first; t != nullptr; t = t->next) {
      t->flags &= ~(ssa::tf_pass | ssa::tf_useful);
      if (InitiallyUseful(p, t)) MarkUseful(t);
    }
    // A node whose immediate post-dominator is the stop node (an endless
    // loop) keeps its jump: there is nowhere else to go.  This holds for a
    // conditional branch as much as for a goto.
    Triade* last = node(n).last;
    if (node(n).treeParent == p.stopNode && last != nullptr &&
        (last->op == ir::o_goto || (ir::Attr(last->op) & ir::a_endsNode) != 0))
      MarkUseful(last);
  }

  // Propagation to a fixed point.
  for (bool processed = true; processed;) {
    processed = false;
    for (auto it = rpo.rbegin(); it != rpo.rend(); ++it) {
      std::int32_t n = *it;
      for (Triade* t = node(n).last; t != nullptr; t = t->prev) {
        if (!Useful(t) || (t->flags & ssa::tf_pass) != 0) continue;
        processed = true;
        t->flags |= ssa::tf_pass;
        if (t->op == ir::o_fi)
          for (std::int32_t k = 0; k < t->params.size() && k < node(n).nPred; ++k)
            MarkUseful(node(node(n).preds[static_cast<std::size_t>(k)]).last);
        for (const Param* q : t->params)
          if (q->kind == ir::pk_var) MarkUseful(p.vars[static_cast<std::size_t>(q->index)].def);
        if (!followed[static_cast<std::size_t>(n)]) {
          followed[static_cast<std::size_t>(n)] = true;
          const auto& rdf = p.frontier[static_cast<std::size_t>(n)];
          for (std::int32_t i = 0; i < p.frontierCount[static_cast<std::size_t>(n)]; ++i)
            MarkUseful(node(rdf[static_cast<std::size_t>(i)]).last);
        }
      }
    }
  }

  // Deletion.
  std::vector<std::int32_t> freed;
  for (std::int32_t n : rpo) {
    if (n == p.stopNode) continue;
    xiEnv::TPOS pos = node(n).last != nullptr ? node(n).last->pos : ir::curPos;
    for (Triade* t = node(n).first; t != nullptr;) {
      if (Useful(t)) {
        t = t->next;
        continue;
      }
      if (Warned(p, t) && !t->pos.PosLineIsNull() && (t->flags & ir::tf_silent) == 0) {
        ControlGraph::WarnAtTriade(t, 900);
        ir::TraceHook(p, '0', "KD.MakeWarn (0)");
      }
      if (t->tag == ir::tag_var) freed.push_back(t->res);
      t = ControlGraph::KillTriadeNext(p, t);
    }
    Triade* last = node(n).last;
    if (last != nullptr && ((ir::Attr(last->op) & ir::a_endsNode) != 0 || (last->flags & ir::tf_noReturn) != 0))
      continue;
    // The deciding branch is dead: go straight to the immediate post-dominator.
    std::int32_t target = node(n).treeParent;
    while (node(n).nSucc > 0) ControlGraph::KillArc(p, node(n).succArcs[static_cast<std::size_t>(node(n).nSucc - 1)]);
    Triade* jump = ir::NewTriadeInit(p, 0, ir::o_goto, ir::tc_void, 0);
    jump->pos = pos;
    ControlGraph::PutTriadeLast(p, jump, n);
    ControlGraph::NewArc(p, n, target, 0, 0);
  }
  for (std::int32_t v : freed) ir::FreeVar(p, v);
  ControlGraph::KillUnreachableNodes(p, false);
  ControlGraph::KillStop(p);
}

void Init() {
  NC_INIT_ONCE();
  ssa::Init();
  PassTable::Install(PassTable::passes.KillDeadCode, KillDeadCode);
}

}  // namespace KillDead
