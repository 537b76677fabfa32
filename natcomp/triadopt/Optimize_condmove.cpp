// Conditional moves: a diamond whose branch only chooses between the
// integer constants 0 and 1 merged by a fi becomes one select triad
// (o_seleq for an equality branch, o_selle for a signed less-or-equal) in
// the join node; the branch and the two empty nodes go.
//
// FindCondMoves runs before SSA form (variables are then only the code
// generator's temporaries); TryCondMove is also the simplifier's rule for
// fi triads.
#include "natcomp/triadopt/Optimize_internal.h"
#include "natcomp/util/Fail.h"

namespace Optimize {

using namespace detail;

namespace {

constexpr int kAssertLine = 15;

bool ZeroOne(const Triade* x, bool& firstIsOne) {
  if (x->params.size() != 2) return false;
  const Param* a = x->params[0];
  const Param* b = x->params[1];
  if (!IsIntConst(a) || !IsIntConst(b)) return false;
  std::uint8_t c = x->resClass, s = x->resSize;
  if (!Fits(a, c, s) || !Fits(b, c, s)) return false;
  if (Calc::CalcIsZero(a->Value(), c, s) && Calc::CalcCompareInt(pcK::sb_equ, b->Value(), 1, c, s)) {
    firstIsOne = false;
    return true;
  }
  if (Calc::CalcIsZero(b->Value(), c, s) && Calc::CalcCompareInt(pcK::sb_equ, a->Value(), 1, c, s)) {
    firstIsOne = true;
    return true;
  }
  return false;
}

// D's successor k is an empty node that jumps to N.
bool EmptyArm(Proc& p, std::int32_t d, std::int32_t k, std::int32_t n) {
  std::int32_t s = Node(p, d).succs[static_cast<std::size_t>(k)];
  const ir::NodeType& sn = Node(p, s);
  return s != n && sn.nPred <= 1 && sn.first != nullptr && sn.first->op == ir::o_goto && sn.nSucc == 1 &&
         sn.succs[0] == n;
}

}  // namespace

Triade* TryCondMove(Proc& p, Triade* x) {
  std::int32_t n = x->node;
  bool firstIsOne = false;
  // A select gives its 0 or 1 in one register: a long's high word would be
  // left unset, so a long chosen between 0L and 1L keeps its branches.
  if (Node(p, n).first != x || (x->next != nullptr && x->next->op == ir::o_fi) || Node(p, n).nPred != 2 ||
      x->resSize == 8 || !ZeroOne(x, firstIsOne))
    return ControlGraph::SimplifyFi(p, x);
  ControlGraph::MakeDominatorsTree(p);
  std::int32_t d = Node(p, n).treeParent;
  if (d == ir::kNoNode || d < 0 || d >= p.nNodes || !Node(p, d).alive) return ControlGraph::SimplifyFi(p, x);
  Triade* c = Node(p, d).last;
  if (c == nullptr || Node(p, d).nSucc != 2) return ControlGraph::SimplifyFi(p, x);
  if (!(c->op == ir::o_ifeq || (c->op == ir::o_ifle && !Has(c, tf_unsignedCmp))) || c->resClass == ir::tc_float ||
      c->opSize == 8 || c->resSize == 8)
    return ControlGraph::SimplifyFi(p, x);
  if (!EmptyArm(p, d, 0, n) || !EmptyArm(p, d, 1, n)) return ControlGraph::SimplifyFi(p, x);
  std::int32_t s0 = Node(p, d).succs[0], s1 = Node(p, d).succs[1];
  Triade* sel = ir::NewTriadeTagged(p, 4, c->op == ir::o_ifeq ? ir::o_seleq : ir::o_selle, ir::tag_var, c->resClass,
                                    c->resSize);
  sel->resClass = x->resClass;
  sel->resSize = x->resSize;
  sel->pos = c->pos;
  ir::CopyParam(p, c->params[0], sel->params[0], true);
  ir::CopyParam(p, c->params[1], sel->params[1], true);
  bool firstFromS0 = p.arcs[static_cast<std::size_t>(Node(p, n).predArcs[0])].from == s0;
  ir::CopyParam(p, x->params[firstFromS0 ? 0 : 1], sel->params[2], true);
  ir::CopyParam(p, x->params[firstFromS0 ? 1 : 0], sel->params[3], true);
  ir::SetVarDef(p, x->res, sel);
  ControlGraph::InsertTriadeBefore(p, sel, x);
  ControlGraph::KillTriade(p, x);
  ControlGraph::KillTriade(p, c);
  NC_ASSERT_CODE(s0 == n || Node(p, s0).succs[0] == n, kAssertLine);
  NC_ASSERT_CODE(s1 == n || Node(p, s1).succs[0] == n, kAssertLine);
  ControlGraph::KillArc(p, Node(p, d).succArcs[1]);
  ControlGraph::KillArc(p, Node(p, d).succArcs[0]);
  while (Node(p, n).nPred > 0) ControlGraph::KillArc(p, Node(p, n).predArcs[0]);
  ControlGraph::MovePreds(p, d, n);
  while (Triade* t = Node(p, d).last) {
    if (t->op == ir::o_unk38) break;
    ControlGraph::UnlinkTriade(p, t);
    ControlGraph::PutTriadeFirst(p, t, n);
  }
  if (d == 0) {
    ControlGraph::AddGoto(p, 0);
    ControlGraph::NewArc(p, 0, n, 1, 0);
  }
  p.opt.changed = true;
  p.opt.graphChanged = true;
  return sel;
}

void FindCondMoves(Proc& p) {
  RebuildGraphInfo(p);
  for (;;) {
    p.opt.changed = false;
    p.opt.graphChanged = false;
    bool restarted = false;
    std::int32_t count = p.nNodes;
    for (std::int32_t n = 0; n < count && !restarted; ++n) {
      if (n >= p.nNodes || !Node(p, n).alive) continue;
      Triade* t = Node(p, n).first;
      while (t != nullptr && t->op == ir::o_fi && t->node == n) {
        t = TryCondMove(p, t);
        if (p.opt.graphChanged) {
          RebuildGraphInfo(p);
          restarted = true;
          break;
        }
      }
    }
    if (restarted) continue;
    if (!p.opt.changed) break;
  }
  BitVect::BitVectFreeIn(&p.setHeap, p.opt.nodeMarks);
}

}  // namespace Optimize
