// SSA construction: memory accesses to whole scalar locals become
// assignments, liveness of locals, the access sets of every triad, the
// loads and stores around SSA form, fi placement by iterated dominance
// frontiers and the renaming over the dominator tree.
#include "natcomp/triadopt/ssa.h"

#include <algorithm>
#include <vector>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/PassTable.h"
#include "natcomp/ir/opTune.h"
#include "natcomp/triadopt/ssa_internal.h"
#include "natcomp/util/Module.h"
#include "natcomp/util/ScratchHeap.h"

namespace ssa {

using ir::Param;
using ir::Proc;
using ir::Triade;
using namespace detail;

// ---------------------------------------------------------------------------
// Shared tests

bool MayTrap(const Triade* t) {
  if ((t->flags & (ir::tf_mayTrap | ir::tf_checkOverflow)) != 0) return true;
  switch (t->op) {
    case ir::o_call:
    case ir::o_chknil:
    case ir::o_chklt:
    case ir::o_chkge:
    case ir::o_halt:
    case ir::o_trap:
    case ir::o_chkgeu:
    case ir::o_chkeq:
    case ir::o_new:
    case ir::o_newarr: return true;
    default: return false;
  }
}

bool ReachesHandler(const Triade* t) { return MayTrap(t) && (t->flags & tf_outsideTry) == 0; }

bool IsOwnLocal(const Proc& p, std::int32_t l) {
  return !ir::IsOuterLocal(p, l) && !(l >= p.heapFirst && l <= p.heapLast);
}

namespace detail {

std::vector<std::int32_t> Rpo(Proc& p) {
  ControlGraph::TopSort(p);
  return {p.order.begin() + p.orderStart, p.order.begin() + p.nNodes};
}

std::int32_t Width(const Proc& p) { return std::max({p.setWidth, p.nLocals, 1}); }

BitVect::BitVect NewSet(const Proc& p) { return BitVect::BitVectNewIn(&p.setHeap, Width(p), false); }

bool IsLocalAddr(const Param* q) { return q->kind == ir::pk_addr && q->index != ir::kNoLocal; }

}  // namespace detail

namespace {

// ---------------------------------------------------------------------------
// Loads and stores of whole scalar locals become assignments

bool WholeScalarLocal(const Proc& p, const Triade* t) {
  const Param* a = t->params[0];
  if (!IsLocalAddr(a) || a->offset != 0) return false;
  return ir::IsScalarLocal(p, a->index) && p.locals[static_cast<std::size_t>(a->index)].size == t->resSize;
}

void ReplaceLoadsStores(Proc& p) {
  for (std::int32_t n : Rpo(p)) {
    for (Triade* t = p.nodes[static_cast<std::size_t>(n)].first; t != nullptr; t = t->next) {
      if (t->op == ir::o_loadmem && WholeScalarLocal(p, t)) {
        t->op = ir::o_assign;
        ir::ParLocal(p, t->params[0], t->params[0]->index);
      } else if (t->op == ir::o_storemem && WholeScalarLocal(p, t)) {
        std::int32_t l = t->params[0]->index;
        Param* value = t->params[1];
        ir::ParamArray fresh = ir::NewParams(p, 1, t);
        ir::CopyParam(p, value, fresh[0], true);
        fresh[0]->opFlags = value->opFlags;
        ir::ReleaseVarUse(p, value);
        t->params = fresh;
        t->op = ir::o_assign;
        t->tag = ir::tag_local;
        t->res = l;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Liveness

}  // namespace

void CalcLiveness(Proc& p) {
  p.liveIn.clear();
  p.liveOut.clear();
  if (p.nLocals == 0) return;
  std::int32_t nodes = p.nNodes;
  std::int32_t w = Width(p);
  std::vector<std::int32_t> rpo = Rpo(p);
  std::vector<BitVect::BitVect> defSet(static_cast<std::size_t>(nodes)), useSet(static_cast<std::size_t>(nodes)),
      definedIn(static_cast<std::size_t>(nodes)), definedOut(static_cast<std::size_t>(nodes));
  p.liveIn.assign(static_cast<std::size_t>(nodes), nullptr);
  p.liveOut.assign(static_cast<std::size_t>(nodes), nullptr);
  auto at = [](std::vector<BitVect::BitVect>& v, std::int32_t n) -> BitVect::BitVect& {
    return v[static_cast<std::size_t>(n)];
  };
  for (std::int32_t n : rpo)
    for (auto* table : {&defSet, &useSet, &definedIn, &definedOut, &p.liveIn, &p.liveOut})
      at(*table, n) = BitVect::BitVectNewIn(&p.setHeap, w, false);
  BitVect::BitVect scratch = BitVect::BitVectNewIn(&p.setHeap, w, false);

  // Definitions and upward-exposed uses.
  for (std::int32_t n : rpo) {
    BitVect::BitVect def = at(defSet, n);
    BitVect::BitVect use = at(useSet, n);
    bool handlerSeen = false;
    for (Triade* t = p.nodes[static_cast<std::size_t>(n)].first; t != nullptr; t = t->next) {
      if (ReachesHandler(t)) handlerSeen = true;
      for (Param* q : t->params)
        if (q->kind == ir::pk_local && !BitVect::BitVectIn(def, q->index)) BitVect::BitVectIncl(use, q->index);
      if (t->tag == ir::tag_local) BitVect::BitVectIncl(def, t->res);
      else if (t->op == ir::o_storemem && IsLocalAddr(t->params[0])) BitVect::BitVectIncl(def, t->params[0]->index);
    }
    // Outer locals are read by whoever called; a handler may read any local.
    for (std::int32_t l = 0; l < p.nLocals; ++l)
      if (ir::IsOuterLocal(p, l) || (handlerSeen && IsOwnLocal(p, l))) BitVect::BitVectIncl(use, l);
  }
  auto entryDefs = [&](BitVect::BitVect set) {
    for (std::int32_t l = 0; l < p.nLocals; ++l)
      if (ir::IsOuterLocal(p, l) || ir::IsParamLocal(p, l)) BitVect::BitVectIncl(set, l);
  };
  entryDefs(at(defSet, 0));

  // Live pass, backwards until nothing changes.
  for (bool changed = true; changed;) {
    changed = false;
    for (auto it = rpo.rbegin(); it != rpo.rend(); ++it) {
      std::int32_t n = *it;
      const ir::NodeType& node = p.nodes[static_cast<std::size_t>(n)];
      BitVect::BitVect out = at(p.liveOut, n);
      BitVect::BitVectFill(out, false, 32 * out->count);
      for (std::int32_t i = 0; i < node.nSucc; ++i)
        BitVect::BitVectOr(out, at(p.liveIn, node.succs[static_cast<std::size_t>(i)]), out);
      BitVect::BitVectAndNot(out, at(defSet, n), scratch);
      BitVect::BitVectOr(scratch, at(useSet, n), scratch);
      if (BitVect::BitVectOrChanged(at(p.liveIn, n), scratch)) changed = true;
    }
  }
  // Defined pass, forwards until nothing changes.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::int32_t n : rpo) {
      const ir::NodeType& node = p.nodes[static_cast<std::size_t>(n)];
      BitVect::BitVect in = at(definedIn, n);
      if (n == 0) entryDefs(in);
      else BitVect::BitVectFill(in, false, 32 * in->count);
      for (std::int32_t i = 0; i < node.nPred; ++i)
        BitVect::BitVectOr(in, at(definedOut, node.preds[static_cast<std::size_t>(i)]), in);
      BitVect::BitVectOr(in, at(defSet, n), scratch);
      if (BitVect::BitVectOrChanged(at(definedOut, n), scratch)) changed = true;
    }
  }
  for (std::int32_t n : rpo) {
    BitVect::BitVectAnd(at(p.liveIn, n), at(definedIn, n), at(p.liveIn, n));
    BitVect::BitVectAnd(at(p.liveOut, n), at(definedOut, n), at(p.liveOut, n));
    for (auto* table : {&defSet, &useSet, &definedIn, &definedOut}) BitVect::BitVectFreeIn(&p.setHeap, at(*table, n));
  }
  BitVect::BitVectFreeIn(&p.setHeap, scratch);
}

void FreeLiveAtTop(Proc& p) {
  for (auto* table : {&p.liveIn, &p.liveOut}) {
    for (BitVect::BitVect& v : *table) BitVect::BitVectFreeIn(&p.setHeap, v);
    table->clear();
  }
}

BitVect::BitVect CallReadSet(const Proc& p) { return p.callReadSet; }

namespace {

// ---------------------------------------------------------------------------
// Access sets

struct AccessSets {
  Proc& p;
  BitVect::BitVect globalEffect;
  BitVect::BitVect heap;
  // Own locals whose address leaves the triads that access them: stored
  // into memory (a lock record or trap frame linked into the thread's
  // chain), computed with, or passed to a routine.  Whoever reads memory or
  // is called, and the run time when it unwinds, may read them.
  BitVect::BitVect exposed;

  BitVect::BitVect Copy(BitVect::BitVect s) const {
    BitVect::BitVect c = NewSet(p);
    BitVect::BitVectAssign(s, c);
    return c;
  }
  BitVect::BitVect Single(std::int32_t l) const {
    BitVect::BitVect c = NewSet(p);
    BitVect::BitVectIncl(c, l);
    return c;
  }
  // The heap pseudo-local of the class and size with the aggregate locals;
  // a class without one stands for all of the heap.
  BitVect::BitVect MemorySet(std::uint8_t cls, std::uint8_t size) const {
    BitVect::BitVect c = NewSet(p);
    BitVect::BitVectOr(c, p.aggrLocals, c);
    BitVect::BitVectOr(c, exposed, c);
    bool known = (cls == ir::tc_int || cls == ir::tc_unsigned) ? (size == 1 || size == 2 || size == 4 || size == 8)
                 : cls == ir::tc_float ? (size == 4 || size == 8 || size == opTune::Current()->extSize)
                                       : cls == ir::tc_ref;
    if (known) BitVect::BitVectIncl(c, ir::HeapLocalOf(p, cls, size));
    else BitVect::BitVectOr(c, heap, c);
    return c;
  }
  BitVect::BitVect HeapAndAggregates() const {
    BitVect::BitVect c = Copy(heap);
    BitVect::BitVectOr(c, p.aggrLocals, c);
    BitVect::BitVectOr(c, exposed, c);
    return c;
  }
  // {L} when operand k is the address of local L, else `otherwise`.
  BitVect::BitVect Target(const Triade* t, std::int32_t k, BitVect::BitVect otherwise) const {
    const Param* q = t->params[k];
    if (IsLocalAddr(q)) {
      BitVect::BitVectFreeIn(&p.setHeap, otherwise);
      return Single(q->index);
    }
    return otherwise;
  }

  void Call(Triade* t) {
    BitVect::BitVect r = Copy((t->flags & tf_readsAllOuter) != 0 ? p.outerLocals : p.outerRegLocals);
    BitVect::BitVectOr(r, heap, r);
    BitVect::BitVectOr(r, p.aggrLocals, r);
    BitVect::BitVectOr(r, exposed, r);
    BitVect::BitVectAndNot(r, p.refTypeLocals, r);
    BitVect::BitVect w = (t->flags & tf_writesNothing) != 0 ? NewSet(p) : Copy(r);
    for (std::int32_t i = 1; i < t->params.size(); ++i) {
      const Param* q = t->params[i];
      if (q->kind == ir::pk_local && !ir::IsScalarLocal(p, q->index)) BitVect::BitVectIncl(r, q->index);
      if (IsLocalAddr(q)) {
        BitVect::BitVectIncl(r, q->index);
        BitVect::BitVectIncl(w, q->index);
      }
    }
    if ((t->flags & tf_readsAllOuter) == 0) BitVect::BitVectAndNot(w, p.outerMemLocals, w);
    if (BitVect::BitVectIsEmpty(r)) BitVect::BitVectFreeIn(&p.setHeap, r);
    if (BitVect::BitVectIsEmpty(w)) BitVect::BitVectFreeIn(&p.setHeap, w);
    t->readSet = r;
    t->writeSet = w;
  }

  void Apply(Triade* t, BitVect::BitVect live) {
    if (t->tag == ir::tag_local) BitVect::BitVectExcl(live, t->res);
    for (Param* q : t->params)
      if (q->kind == ir::pk_local) BitVect::BitVectIncl(live, q->index);
    bool untracked = (t->flags & tf_untracked) != 0;
    switch (t->op) {
      case ir::o_call: Call(t); break;
      case ir::o_ret:
      case ir::o_chknil:
      case ir::o_chklt:
      case ir::o_chkge:
      case ir::o_halt:
      case ir::o_trap: t->readSet = t->writeSet = nullptr; break;
      case ir::o_load:
        t->readSet = Single(t->params[0]->index);
        t->writeSet = nullptr;
        break;
      case ir::o_store:
        t->readSet = nullptr;
        t->writeSet = Single(t->res);
        break;
      case ir::o_loadmem:
        t->writeSet = nullptr;
        if (IsLocalAddr(t->params[0])) t->readSet = Single(t->params[0]->index);
        else t->readSet = untracked ? nullptr : MemorySet(t->resClass, t->resSize);
        break;
      case ir::o_storemem:
        t->readSet = nullptr;
        t->writeSet = Target(t, 0, MemorySet(t->params[1]->typeClass, t->params[1]->size));
        break;
      case ir::o_copy:
        t->readSet = Target(t, 0, HeapAndAggregates());
        t->writeSet = Target(t, 1, HeapAndAggregates());
        break;
      case ir::o_clear: {
        const Param* q = t->params[0];
        t->readSet = nullptr;
        t->writeSet = q->kind == ir::pk_local || IsLocalAddr(q) ? Single(q->index) : nullptr;
        break;
      }
      case ir::o_clinit:
        t->readSet = Copy(globalEffect);
        t->writeSet = Copy(globalEffect);
        break;
      case ir::o_cmpxchg:
        t->readSet = Target(t, 0, MemorySet(t->params[1]->typeClass, t->params[1]->size));
        t->writeSet = Copy(t->readSet);
        break;
      case ir::o_barrier:
        t->readSet = Copy(globalEffect);
        t->writeSet = nullptr;
        break;
      case ir::o_new:
      case ir::o_newarr:
        t->readSet = Copy(globalEffect);
        if ((t->flags & tf_readsAllOuter) != 0) t->writeSet = Copy(globalEffect);
        break;
      case ir::o_getfield:
        t->readSet = untracked ? nullptr : MemorySet(t->resClass, t->resSize);
        t->writeSet = nullptr;
        break;
      case ir::o_putfield:
        t->readSet = nullptr;
        t->writeSet = untracked ? nullptr : MemorySet(t->resClass, t->resSize);
        break;
      default: break;
    }
    // What can leave the procedure reads all that the caller or a handler
    // may still see.
    if ((ir::Attr(t->op) & ir::a_leaves) != 0 || (t->flags & ir::tf_noReturn) != 0 || MayTrap(t)) {
      BitVect::BitVect extra = Copy(live);
      BitVect::BitVectOr(extra, p.outerLocals, extra);
      BitVect::BitVectAndNot(extra, p.outerMemLocals, extra);
      BitVect::BitVectOr(extra, heap, extra);
      // Returning ends the frame; leaving it by a throw or trap outside
      // every try ends it too, but the run time that unwinds reads what
      // the chain reaches (the lock records to release).
      if (t->op == ir::o_ret || (t->flags & tf_outsideTry) != 0)
        for (std::int32_t l = 0; l < p.nLocals; ++l)
          if (IsOwnLocal(p, l) && (t->op == ir::o_ret || !BitVect::BitVectIn(exposed, l)))
            BitVect::BitVectExcl(extra, l);
      if (t->readSet == nullptr) t->readSet = extra;
      else {
        BitVect::BitVectOr(t->readSet, extra, t->readSet);
        BitVect::BitVectFreeIn(&p.setHeap, extra);
      }
    }
  }
};

// Is operand k of t the address that t itself reads or writes through?
bool AccessedThrough(const Triade* t, std::int32_t k) {
  switch (t->op) {
    case ir::o_loadmem:
    case ir::o_storemem:
    case ir::o_cmpxchg:
    case ir::o_clear: return k == 0;
    case ir::o_copy: return k <= 1;
    default: return false;
  }
}

void FindExposedLocals(const Proc& p, BitVect::BitVect exposed) {
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    const ir::NodeType& node = p.nodes[static_cast<std::size_t>(n)];
    if (!node.alive) continue;
    for (const Triade* t = node.first; t != nullptr; t = t->next)
      for (std::int32_t k = 0; k < t->params.size(); ++k) {
        const Param* q = t->params[k];
        if (IsLocalAddr(q) && IsOwnLocal(p, q->index) && !AccessedThrough(t, k)) BitVect::BitVectIncl(exposed, q->index);
      }
  }
}

void BuildAccessSets(Proc& p) {
  AccessSets sets{p, NewSet(p), NewSet(p), NewSet(p)};
  ir::InclHeapLocals(p, sets.heap);
  FindExposedLocals(p, sets.exposed);
  BitVect::BitVectOr(p.outerLocals, sets.heap, sets.globalEffect);
  BitVect::BitVectOr(sets.globalEffect, sets.exposed, sets.globalEffect);
  BitVect::BitVectAndNot(sets.globalEffect, p.refTypeLocals, sets.globalEffect);
  p.callReadSet = NewSet(p);
  BitVect::BitVectOr(sets.heap, p.scalarRegLocals, p.callReadSet);
  BitVect::BitVectOr(p.callReadSet, p.outerRegLocals, p.callReadSet);
  BitVect::BitVect live = NewSet(p);
  for (std::int32_t n : Rpo(p)) {
    BitVect::BitVectAssign(p.liveOut[static_cast<std::size_t>(n)], live);
    for (Triade* t = p.nodes[static_cast<std::size_t>(n)].last; t != nullptr; t = t->prev) sets.Apply(t, live);
  }
  BitVect::BitVectFreeIn(&p.setHeap, live);
  BitVect::BitVectFreeIn(&p.setHeap, sets.globalEffect);
  BitVect::BitVectFreeIn(&p.setHeap, sets.heap);
  BitVect::BitVectFreeIn(&p.setHeap, sets.exposed);
}

// ---------------------------------------------------------------------------
// Fi placement

bool SkipsFi(const Proc& p, std::int32_t d, std::int32_t l) {
  const ir::NodeType& node = p.nodes[static_cast<std::size_t>(d)];
  if (node.nSucc != 0 || node.first == nullptr || node.first != node.last) return false;
  const Triade* t = node.first;
  if (t->op != ir::o_ret) return false;
  return t->params.empty() || t->params[0]->kind != ir::pk_local || t->params[0]->index != l;
}

void PlaceFi(Proc& p) {
  ControlGraph::FindDF(p);
  std::int32_t nodes = p.nNodes;
  std::int32_t locals = p.nLocals;
  nc::ScratchHeap heap;
  std::vector<std::vector<std::int32_t>> work(static_cast<std::size_t>(locals));
  std::vector<BitVect::BitVect> inWork(static_cast<std::size_t>(locals)), hasFi(static_cast<std::size_t>(locals));
  for (std::int32_t l = 0; l < locals; ++l) {
    inWork[static_cast<std::size_t>(l)] = BitVect::BitVectNewIn(&heap, nodes, false);
    hasFi[static_cast<std::size_t>(l)] = BitVect::BitVectNewIn(&heap, nodes, false);
  }
  for (std::int32_t n : Rpo(p))
    for (Triade* t = p.nodes[static_cast<std::size_t>(n)].first; t != nullptr; t = t->next) {
      if (t->tag != ir::tag_local || t->op == ir::o_store) continue;
      auto l = static_cast<std::size_t>(t->res);
      if (BitVect::BitVectIn(inWork[l], n)) continue;
      BitVect::BitVectIncl(inWork[l], n);
      work[l].push_back(n);
    }
  for (std::int32_t l = locals - 1; l >= 0; --l) {
    auto li = static_cast<std::size_t>(l);
    while (!work[li].empty()) {
      std::int32_t n = work[li].back();
      work[li].pop_back();
      const auto& frontier = p.frontier[static_cast<std::size_t>(n)];
      for (std::int32_t i = 0; i < p.frontierCount[static_cast<std::size_t>(n)]; ++i) {
        std::int32_t d = frontier[static_cast<std::size_t>(i)];
        if (BitVect::BitVectIn(hasFi[li], d)) continue;
        BitVect::BitVectIncl(hasFi[li], d);
        if (!SkipsFi(p, d, l)) {
          const ir::LocalType& local = p.locals[li];
          const ir::NodeType& node = p.nodes[static_cast<std::size_t>(d)];
          Triade* fi = ir::NewTriadeTagged(p, node.nPred, ir::o_fi, ir::tag_local, local.typeClass,
                                           static_cast<std::uint8_t>(local.size));
          fi->res = l;
          for (Param* q : fi->params) ir::ParLocal(p, q, l);
          ControlGraph::PutTriadeFirst(p, fi, d);
        }
        if (!BitVect::BitVectIn(inWork[li], d)) {
          BitVect::BitVectIncl(inWork[li], d);
          work[li].push_back(d);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Renaming

struct Renamer {
  Proc& p;
  std::vector<std::vector<std::int32_t>> stacks;

  void Replace(Param* q) {
    if (q->kind != ir::pk_local) return;
    const auto& stack = stacks[static_cast<std::size_t>(q->index)];
    if (stack.empty()) {
      ir::ParNone(q);
      return;
    }
    ir::ParVar(p, q, stack.back(), true, q->opFlags);
  }

  void Enter(std::int32_t n) {
    ir::NodeType& node = p.nodes[static_cast<std::size_t>(n)];
    for (Triade* t = node.first; t != nullptr; t = t->next) {
      t->flags &= ~tf_pass;
      if (t->op != ir::o_fi && t->op != ir::o_load)
        for (Param* q : t->params) Replace(q);
      if (t->tag == ir::tag_local && t->op != ir::o_store) {
        std::int32_t l = t->res;
        std::int32_t v = 0;
        t->flags |= tf_pass;
        ir::NewVar(p, l, v, t);
        ir::SetVarDef(p, v, t);
        stacks[static_cast<std::size_t>(l)].push_back(v);
      }
    }
    for (std::int32_t k = 0; k < node.nSucc; ++k) {
      std::int32_t s = node.succs[static_cast<std::size_t>(k)];
      std::int32_t j = ControlGraph::PredIndex(p, node.succArcs[static_cast<std::size_t>(k)]);
      for (Triade* fi = p.nodes[static_cast<std::size_t>(s)].first; fi != nullptr && fi->op == ir::o_fi; fi = fi->next)
        Replace(fi->params[j]);
    }
  }

  void Leave(std::int32_t n) {
    for (Triade* t = p.nodes[static_cast<std::size_t>(n)].first; t != nullptr; t = t->next)
      if ((t->flags & tf_pass) != 0) stacks[static_cast<std::size_t>(p.vars[static_cast<std::size_t>(t->res)].origin)].pop_back();
  }

  // Over the dominator tree from node 0, without recursion.
  void Run() {
    std::vector<std::pair<std::int32_t, std::int32_t>> stack;  // node, next child
    Enter(0);
    stack.emplace_back(0, p.nodes[0].treeChild);
    while (!stack.empty()) {
      auto& [n, child] = stack.back();
      if (child != ir::kNoNode) {
        std::int32_t c = child;
        child = p.nodes[static_cast<std::size_t>(c)].treeSibling;
        Enter(c);
        stack.emplace_back(c, p.nodes[static_cast<std::size_t>(c)].treeChild);
        continue;
      }
      Leave(n);
      stack.pop_back();
    }
  }
};

void ReplaceRealVars(Proc& p) {
  ControlGraph::MakeDominatorsTree(p);
  Renamer r{p, std::vector<std::vector<std::int32_t>>(static_cast<std::size_t>(p.nLocals))};
  for (auto& s : r.stacks) s.reserve(6);
  r.Run();
}

}  // namespace

// ---------------------------------------------------------------------------

void ConvertToSSA(Proc& p) {
  ReplaceLoadsStores(p);
  ir::TraceHook(p, 'R', "after ReplaceLoadsStores (R)");
  NC_ASSERT_CODE(p.nLocals != 0 || p.liveIn.empty(), nc::kAssertBackEnd);
  CalcLiveness(p);
  ir::FindBitVectors(p);
  ControlGraph::TopSort(p);
  ir::Squeeze(p);
  p.inSSA = true;
  if (p.nLocals == 0) return;
  BuildAccessSets(p);
  MakeLoadsStores(p);
  ir::TraceHook(p, 'M', "after MakeLoadsStores (M)");
  PlaceFi(p);
  ir::TraceHook(p, 'P', "after PlaceFi (P)");
  ReplaceRealVars(p);
  ir::TraceHook(p, 'V', "after ReplaceRealVars (V)");
}

void Init() {
  NC_INIT_ONCE();
  ir::Init();
  ControlGraph::Init();
  PassTable::Install(PassTable::passes.ConvertToSSA, ConvertToSSA);
  PassTable::Install(PassTable::passes.FreeLiveAtTop, FreeLiveAtTop);
}

}  // namespace ssa
