#include "natcomp/x86/Multialloc.h"

#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/PassTable.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Module.h"

namespace Multialloc {

using ir::Param;
using ir::Proc;
using ir::Triade;

namespace {

constexpr std::uint64_t kPassMark = 1ull << 2;

bool IsAllocation(const Triade* t) { return t->op == ir::o_new || t->op == ir::o_newarr; }

// Allocation t cannot throw where it is made: an object, or an array whose
// lengths are all constants that are not negative.  Only such an allocation
// may move into a buffer made before it; a length that may be negative
// would throw NegativeArraySizeException ahead of what lies in between.
bool CannotThrow(const Triade* t) {
  if (t->op != ir::o_newarr) return true;
  for (std::int32_t k = 3; k < t->params.size(); ++k) {
    const Param* q = t->params[k];
    if (q->kind != ir::pk_intconst || Calc::CalcToInt64(q->Value(), 8) < 0) return false;
  }
  return true;
}

// The buffer that allocation t already takes, or none.
Triade* BufferOf(const Proc& p, const Triade* t) {
  if (t->params.empty() || t->params[0]->kind != ir::pk_var) return nullptr;
  Triade* d = p.vars[static_cast<std::size_t>(t->params[0]->index)].def;
  return d != nullptr && d->op == ir::o_allocbuf ? d : nullptr;
}

// Allocation t takes the buffer variable b as its operand 0.
void TakeBuffer(Proc& p, Triade* t, std::int32_t b) {
  ir::ReleaseVarUse(p, t->params[0]);
  ir::ParVarUse(p, t->params[0], b);
}

class Merger {
public:
  explicit Merger(Proc& p) : p_(p) {}

  void MergeInLoop(std::vector<Triade*>& x);

private:
  void TryMerge(Triade* a, Triade* b, std::size_t i, std::size_t j);
  bool Available(const Triade* t, const Triade* anchor);
  void MergeAllocs(Triade* a, Triade* b);

  Proc& p_;
};

void Merger::MergeInLoop(std::vector<Triade*>& x) {
  for (Triade* t : x) t->flags &= ~kPassMark;
  for (std::size_t i = 0; i + 1 < x.size(); ++i) {
    if (BufferOf(p_, x[i]) != nullptr) continue;
    for (std::size_t j = 0; j < x.size(); ++j) {
      if (j == i || BufferOf(p_, x[j]) != nullptr) continue;
      TryMerge(x[i], x[j], i, j);
    }
  }
}

// Every operand of t that the allocation evaluates (not the buffer slot,
// operand 0) is available at the anchor: a variable defined before it, the
// address of a local that stays in memory, or anything else.
bool Merger::Available(const Triade* t, const Triade* anchor) {
  for (std::int32_t k = 1; k < t->params.size(); ++k) {
    const Param* q = t->params[k];
    if (q->kind == ir::pk_var) {
      const Triade* d = p_.vars[static_cast<std::size_t>(q->index)].def;
      if (d == nullptr || d == anchor || !ControlGraph::TriadeDominates(p_, d, anchor)) return false;
    } else if (q->kind == ir::pk_addr && q->index != ir::kNoLocal && !ir::IsPinnedLocal(p_, q->index)) {
      return false;
    }
  }
  return true;
}

void Merger::TryMerge(Triade* a, Triade* b, std::size_t i, std::size_t j) {
  // A buffer merged into another has gone.
  if (a->node == ir::kNoNode || b->node == ir::kNoNode) return;
  Triade* anchor = BufferOf(p_, a);
  if (anchor == nullptr) anchor = a;
  if (anchor->node != b->node) {
    if (!ControlGraph::Dominates(p_, anchor->node, b->node) || !ControlGraph::PDominates(p_, b->node, anchor->node))
      return;
  } else if (i >= j) {
    return;
  }
  if (IsAllocation(b)) {
    if (!Available(b, anchor) || !CannotThrow(b)) return;
  } else {
    for (Param* u = ir::FirstVarUse(p_, b->res); u != nullptr; u = u->nextUse)
      if (!Available(u->triade, anchor) || !CannotThrow(u->triade)) return;
  }
  MergeAllocs(anchor, b);
}

void Merger::MergeAllocs(Triade* a, Triade* b) {
  const bool bufferA = a->op == ir::o_allocbuf;
  const bool bufferB = b->op == ir::o_allocbuf;
  if (!bufferA && !bufferB) {
    Triade* buffer = ir::NewTriadeInit(p_, 0, ir::o_allocbuf, ir::tc_ref, 4);
    buffer->pos = a->pos;
    ir::SetResultNewVar(p_, buffer);
    ControlGraph::InsertTriadeBefore(p_, buffer, a);
    TakeBuffer(p_, a, buffer->res);
    TakeBuffer(p_, b, buffer->res);
  } else if (!bufferA) {
    ControlGraph::UnlinkTriade(p_, b);
    ControlGraph::InsertTriadeBefore(p_, b, a);
    TakeBuffer(p_, a, b->res);
  } else if (!bufferB) {
    TakeBuffer(p_, b, a->res);
  } else {
    Param* use = nullptr;
    ir::NewParam(p_, use);
    ir::ParVar(p_, use, a->res, false, 0);
    ControlGraph::ReplaceTriadeBy(p_, b, use);
  }
}

}  // namespace

void OptimizeNew(Proc& p) {
  if ((opAttrs::target.option_word & Options::kGenMultiAlloc) == 0) return;
  ControlGraph::KillUnreachableNodes(p, false);
  ControlGraph::TopSort(p);
  ControlGraph::FindLoops(p);
  ControlGraph::FindDominators(p);
  // The dump shows (and a verifying observer checks) the procedure's own
  // graph: the artificial stop node comes after it.
  ir::TraceHook(p, 'M', "before Multialloc (M)");
  ControlGraph::MakeStop(p);
  ControlGraph::TopSort(p);
  ControlGraph::FindDominators(p);
  ControlGraph::FindPDominators(p);
  const std::int32_t loops = p.nLoops;
  std::vector<std::vector<Triade*>> lists(static_cast<std::size_t>(loops) + 1);
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k) {
    std::int32_t n = p.order[static_cast<std::size_t>(k)];
    if (p.stopValid && n == p.stopNode) continue;
    const ir::NodeType& node = p.nodes[static_cast<std::size_t>(n)];
    std::size_t l = node.loop >= 0 ? static_cast<std::size_t>(node.loop) : static_cast<std::size_t>(loops);
    for (Triade* t = node.first; t != nullptr; t = t->next)
      if (IsAllocation(t) || t->op == ir::o_allocbuf) lists[l].push_back(t);
  }
  Merger merger(p);
  for (auto& list : lists) merger.MergeInLoop(list);
  ControlGraph::KillStop(p);
  ir::TraceHook(p, 'M', "after Multialloc (M)");
}

void Init() {
  NC_INIT_ONCE();
  ControlGraph::Init();
  PassTable::Install(PassTable::passes.MultiallocOptimizeNew, OptimizeNew);
}

}  // namespace Multialloc
