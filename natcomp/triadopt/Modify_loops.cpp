// OptimizeLoops: loop-invariant code motion and store sinking, then the
// strength reduction of Modify_reduce.cpp, for every natural loop, inner
// loops first.
//
// Requires SSA form with access sets; keeps it.  Makes a post-header for
// every loop that can be left only from its latch (splitting the exit arc
// where the exit has other predecessors); after that no arc changes.  A
// computation moves to the pre-header when all its operands are invariant;
// of an associative and commutative operation with several invariant
// operands, those operands move into a new triad there.  A store of an
// invariant value, or a block copy, moves to the pre-header when nothing in
// the loop reads or writes what it writes before it; a store whose value
// only matters after the loop moves to the head of the post-header.
// Anything that may trap moves only from a node that runs in every
// iteration before the loop can be left, and only when no effect, write or
// other possible trap comes before it in the loop (Java's exceptions are
// precise); a load only when its address is known not to be NIL or it may
// trap in the pre-header in that sense.
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/triadopt/Analysis.h"
#include "natcomp/triadopt/Modify.h"
#include "natcomp/triadopt/Modify_internal.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"

namespace Modify {

using ir::Param;
using ir::Proc;
using ir::Triade;
using namespace detail;

namespace detail {

std::vector<std::int32_t> OwnNodes(Proc& p, const LoopRun& run) {
  std::vector<std::int32_t> nodes;
  for (std::int32_t k = Node(p, run.preHeader).order + 1; k < p.nNodes; ++k) {
    std::int32_t n = p.order[static_cast<std::size_t>(k)];
    if (Node(p, n).loop == run.loop) nodes.push_back(n);
  }
  return nodes;
}

}  // namespace detail

namespace {

constexpr std::uint64_t kKeep = 1ull << 10;
constexpr std::int32_t kAssertCode = 15;
constexpr std::int32_t kPostHeaderSplit = 7744;

bool InNodeSet(BitVect::BitVect set, std::int32_t n) {
  return set != nullptr && n >= 0 && n < 32 * set->count && BitVect::BitVectIn(set, n);
}

// Sets of locals of different widths: the common words decide.
bool Meets(BitVect::BitVect a, BitVect::BitVect b) {
  if (a == nullptr || b == nullptr) return false;
  for (std::int32_t k = 0; k < std::min(a->count, b->count); ++k)
    if ((a->words()[k] & b->words()[k]) != 0) return true;
  return false;
}
void AddTo(BitVect::BitVect into, BitVect::BitVect from) {
  for (std::int32_t k = 0; k < std::min(into->count, from->count); ++k) into->words()[k] |= from->words()[k];
}

// MakePostHeaders: one marking and placing round; whether a split was made.
bool PlacePostHeaders(Proc& p) {
  std::vector<bool> marked(static_cast<std::size_t>(p.nLoops), false);
  for (std::int32_t l = 0; l < p.nLoops; ++l) {
    ir::LoopType& loop = p.loops[static_cast<std::size_t>(l)];
    loop.postHeader = ir::kNoNode;
    if (loop.nodeSet == nullptr) continue;
    std::int32_t latch = p.arcs[static_cast<std::size_t>(loop.backArc)].from;
    if (Node(p, latch).nSucc != 2 || !InNodeSet(loop.exits, latch)) continue;
    bool alone = true;
    for (std::int32_t n = 0; n < p.nNodes; ++n)
      if (n != latch && InNodeSet(loop.exits, n)) alone = false;
    if (!alone) continue;
    loop.postHeader = loop.preheader;
    marked[static_cast<std::size_t>(l)] = true;
  }
  bool split = false;
  for (std::int32_t l = 0; l < p.nLoops; ++l) {
    if (!marked[static_cast<std::size_t>(l)]) continue;
    ir::LoopType& loop = p.loops[static_cast<std::size_t>(l)];
    std::int32_t latch = p.arcs[static_cast<std::size_t>(loop.backArc)].from;
    NC_ASSERT_CODE(Node(p, latch).nSucc == 2, kAssertCode);
    std::int32_t a = SuccArc(p, latch, 0) == loop.backArc ? SuccArc(p, latch, 1) : SuccArc(p, latch, 0);
    std::int32_t target = p.arcs[static_cast<std::size_t>(a)].to;
    if (Node(p, target).nPred > 1) {
      // The table stays as it is for the rest of the round.
      p.loopsFrozen = true;
      target = ControlGraph::SplitArc(p, a);
      p.loopsFrozen = false;
      split = true;
    }
    p.loops[static_cast<std::size_t>(l)].postHeader = target;
  }
  return split;
}

void MakePostHeaders(Proc& p) {
  ir::TraceHook(p, 't', "Modify.MakePostHeaders started (t)");
  std::int32_t loops = p.nLoops;
  if (PlacePostHeaders(p)) {
    ir::TraceHook(p, 't', "Modify.MakePostHeaders 2nd iteration (t)");
    // The loops are found anew with the new nodes in them.
    for (std::int32_t l = 0; l < p.nLoops; ++l)
      if (p.loops[static_cast<std::size_t>(l)].nodeSet != nullptr) ControlGraph::ForgetLoop(p, l);
    p.loopsValid = false;
    ControlGraph::FindLoops(p);
    ControlGraph::FindDominators(p);
    ControlGraph::FindArcsDominators(p);
    ir::TraceHook(p, 't', "Modify.MakePostHeaders 2nd iteration - 2 (t)");
    NC_ASSERT_CODE(p.nLoops == loops, kPostHeaderSplit);
    bool splitAgain = PlacePostHeaders(p);
    NC_ASSERT_CODE(!splitAgain, kPostHeaderSplit);
  }
  ir::TraceHook(p, 't', "Modify.MakePostHeaders finished (t)");
}

class LoopOptimizer {
public:
  explicit LoopOptimizer(Proc& p) : p_(p) {}

  void Run();

private:
  void StartLoop(std::int32_t l);
  void CollectLoopWrites();
  void HoistInvariants(std::int32_t n);
  bool IsInvariant(const Param* q) const;
  bool MemoryMotion(Triade* t);
  bool Computation(Triade* t);
  bool Sinking(Triade* t);
  bool Held(Triade* t);
  void HoistInvariantPart(Triade* t, std::int32_t k);
  bool SafeAddress(const Param* q, const Triade* t);
  bool TrapsInPlace(const Triade* t);
  bool RunsEveryIteration(std::int32_t n);
  bool ExitFree(std::int32_t n);
  bool NoReadBefore(std::int32_t n, Triade* u, Triade* t);
  bool NoOtherWriter(Triade* t, bool readersToo);
  void MoveToPreHeader(Triade* t) {
    ControlGraph::UnlinkTriade(p_, t);
    ControlGraph::InsertTriadeBefore(p_, t, Node(p_, run_.preHeader).last);
  }
  bool LoopNode(std::int32_t n) const { return InNodeSet(run_.nodeSet, n); }
  bool Exiting(std::int32_t n) const { return exitSet_[static_cast<std::size_t>(n)]; }
  // The nodes of the loop, inner loops included, in node order.
  const std::vector<std::int32_t>& LoopNodes() const { return loopNodes_; }

  Proc& p_;
  LoopRun run_;
  std::int32_t postHeader_ = ir::kNoNode;
  BitVect::BitVect loopWrites_ = nullptr;
  std::int32_t width_ = 1;
  std::vector<bool> exitSet_, exitVisited_, exitBad_, readVisited_;
  std::vector<std::int32_t> loopNodes_;
};

void LoopOptimizer::Run() {
  ControlGraph::FindLoops(p_);
  ControlGraph::FindDominators(p_);
  ControlGraph::FindArcsDominators(p_);
  MakePostHeaders(p_);
  ControlGraph::TopSort(p_);
  width_ = std::max({p_.setWidth, p_.nLocals, 1});
  loopWrites_ = BitVect::BitVectNewIn(&p_.setHeap, width_, false);
  for (std::int32_t l = 0; l < p_.nLoops; ++l) {
    if (p_.loops[static_cast<std::size_t>(l)].nodeSet == nullptr) continue;
    StartLoop(l);
    for (std::int32_t n : OwnNodes(p_, run_)) HoistInvariants(n);
    ReduceStrength(p_, run_);
  }
  BitVect::BitVectFreeIn(&p_.setHeap, loopWrites_);
}

void LoopOptimizer::StartLoop(std::int32_t l) {
  const ir::LoopType& loop = p_.loops[static_cast<std::size_t>(l)];
  run_.loop = l;
  run_.preHeader = loop.preheader;
  run_.nodeSet = loop.nodeSet;
  run_.header = p_.arcs[static_cast<std::size_t>(loop.backArc)].to;
  run_.latch = p_.arcs[static_cast<std::size_t>(loop.backArc)].from;
  run_.inductiveReady = false;
  postHeader_ = loop.postHeader;
  const auto nodes = static_cast<std::size_t>(p_.nNodes);
  exitSet_.assign(nodes, false);
  for (std::int32_t n = 0; n < p_.nNodes; ++n) exitSet_[static_cast<std::size_t>(n)] = InNodeSet(loop.exits, n);
  exitVisited_.assign(nodes, false);
  exitBad_.assign(nodes, false);
  readVisited_.assign(nodes, false);
  loopNodes_.clear();
  for (std::int32_t k = Node(p_, run_.preHeader).order + 1; k < p_.nNodes; ++k) {
    std::int32_t n = p_.order[static_cast<std::size_t>(k)];
    if (LoopNode(n)) loopNodes_.push_back(n);
  }
  CollectLoopWrites();
}

void LoopOptimizer::CollectLoopWrites() {
  BitVect::BitVectFill(loopWrites_, false, 32 * loopWrites_->count);
  for (std::int32_t n : LoopNodes())
    for (Triade* t = Node(p_, n).first; t != nullptr; t = t->next) {
      if (t->writeSet == nullptr) continue;
      AddTo(loopWrites_, t->writeSet);
      if (t->op == ir::o_call || t->op == ir::o_copy) ir::InclHeapLocals(p_, loopWrites_);
    }
}

bool LoopOptimizer::IsInvariant(const Param* q) const {
  switch (q->kind) {
    case ir::pk_addr:
    case ir::pk_local:
      return q->index == ir::kNoLocal || q->index >= 32 * loopWrites_->count ||
             !BitVect::BitVectIn(loopWrites_, q->index);
    case ir::pk_var: {
      const Triade* d = p_.vars[static_cast<std::size_t>(q->index)].def;
      return d == nullptr || !LoopNode(d->node);
    }
    default: return true;
  }
}

void LoopOptimizer::HoistInvariants(std::int32_t n) {
  for (Triade* t = Node(p_, n).first; t != nullptr && t != Node(p_, n).last;) {
    Triade* next = t->next;
    bool skip = (t->flags & kKeep) != 0 || t->op == ir::o_load ||
                (t->op == ir::o_store && ir::LocalHasFlag10(p_, t->res));
    if (!skip && !MemoryMotion(t) && !Computation(t)) Sinking(t);
    t = next;
  }
}

// A triad that may throw into a handler of this procedure, which may read
// any local: no store moves across it.
bool ReadsAll(const Triade* u) { return ssa::ReachesHandler(u); }

// No other triad of the loop writes what t writes (nor, with readersToo,
// reads it).
bool LoopOptimizer::NoOtherWriter(Triade* t, bool readersToo) {
  for (std::int32_t n : LoopNodes())
    for (Triade* u = Node(p_, n).first; u != nullptr; u = u->next) {
      if (u == t) continue;
      if (u->writeSet != nullptr && Optimize::MayDepend(p_, u, t, u->writeSet, t->writeSet)) return false;
      if (!readersToo) continue;
      if (ReadsAll(u)) return false;
      if (u->readSet != nullptr && Optimize::MayDepend(p_, u, t, u->readSet, t->writeSet)) return false;
    }
  return true;
}

// (a) Stores of invariant values and block copies to the pre-header.
bool LoopOptimizer::MemoryMotion(Triade* t) {
  if (!ControlGraph::Dominates(p_, t->node, run_.latch)) return false;
  switch (t->op) {
    case ir::o_copy:
      if (!IsInvariant(t->params[0]) || !IsInvariant(t->params[1]) || !IsInvariant(t->params[2])) return false;
      if (!SafeAddress(t->params[0], t) || !SafeAddress(t->params[1], t)) return false;
      break;
    case ir::o_storemem:
      if (!IsInvariant(t->params[0]) || !IsInvariant(t->params[1]) || !SafeAddress(t->params[0], t)) return false;
      break;
    case ir::o_store:
      if (!IsInvariant(t->params[0])) return false;
      break;
    default: return false;
  }
  if (Meets(t->readSet, loopWrites_)) return false;
  readVisited_.assign(readVisited_.size(), false);
  if (!NoReadBefore(t->node, t->prev, t)) return false;
  if (!NoOtherWriter(t, false)) return false;
  MoveToPreHeader(t);
  CollectLoopWrites();
  return true;
}

// A division or remainder of integers whose divisor may be 0 (or -1, by
// which the least value overflows the hardware's division).
bool DividesIntegers(const Triade* t) {
  const bool division = t->op == ir::o_div || t->op == ir::o_slash || t->op == ir::o_mod || t->op == ir::o_rem;
  if (!division || t->opClass == ir::tc_float || t->params.size() < 2) return false;
  const Param* q = t->params[1];
  if (q->kind != ir::pk_intconst) return true;
  return Calc::CalcIsZero(q->Value(), t->opClass, t->opSize) || Calc::CalcIsAllOnes(q->Value(), t->opClass, t->opSize);
}

bool LoopOptimizer::Held(Triade* t) {
  if (t->op == ir::o_and && t->tag == ir::tag_var) {
    Param* u = ir::FirstVarUse(p_, t->res);
    if (u != nullptr && u->nextUse == nullptr && u->triade->op == ir::o_ifeq) return true;
  }
  // A check traps by its nature, marked or not; a division of integers
  // faults in the hardware when its divisor is 0, even where a test in the
  // loop proved it is not (and took its mark away): in the pre-header that
  // test has not been made.
  if ((ssa::MayTrap(t) || DividesIntegers(t)) && !TrapsInPlace(t)) return true;
  return false;
}

// (b) Computations of invariant operands to the pre-header.
bool LoopOptimizer::Computation(Triade* t) {
  std::uint8_t attr = ir::Attr(t->op);
  if ((attr & ir::a_value) == 0 || t->writeSet != nullptr) return false;
  if ((attr & ir::a_readsMem) != 0) {
    if (Meets(t->readSet, loopWrites_)) return false;
    if (t->op == ir::o_loadmem && !SafeAddress(t->params[0], t)) return false;
  }
  std::int32_t invariant = 0, leading = 0;
  bool allSoFar = true;
  for (const Param* q : t->params) {
    bool inv = IsInvariant(q);
    invariant += inv ? 1 : 0;
    allSoFar = allSoFar && inv;
    leading += allSoFar ? 1 : 0;
  }
  if (invariant == t->params.size()) {
    if (Held(t)) return false;
    MoveToPreHeader(t);
    t->pos = xiEnv::nullPos;
    return true;
  }
  // Part of a sum or product; integer classes only (regrouping a floating
  // sum changes its rounding).
  bool integral = t->resClass == ir::tc_int || t->resClass == ir::tc_unsigned || t->resClass == ir::tc_ref;
  if ((attr & ir::a_assoc) != 0 && integral) {
    std::int32_t k = !ssa::MayTrap(t) ? invariant : leading;
    if (k > 1 && !Held(t)) HoistInvariantPart(t, k);
  }
  return false;
}

// (c) Stores whose value matters only after the loop, to the post-header.
bool LoopOptimizer::Sinking(Triade* t) {
  if (postHeader_ == ir::kNoNode || !ControlGraph::Dominates(p_, t->node, run_.latch)) return false;
  if (t->op == ir::o_storemem) {
    if (!IsInvariant(t->params[0])) return false;
  } else if (t->op != ir::o_store) {
    return false;
  }
  if (!NoOtherWriter(t, true)) return false;
  ControlGraph::UnlinkTriade(p_, t);
  ControlGraph::PutTriadeFirst(p_, t, postHeader_);
  CollectLoopWrites();
  return true;
}

void LoopOptimizer::HoistInvariantPart(Triade* t, std::int32_t k) {
  Triade* n = ir::CopyTriade(p_, t, k);
  n->tag = ir::tag_none;
  ir::SetResultNewVar(p_, n);
  ControlGraph::InsertTriadeBefore(p_, n, Node(p_, run_.preHeader).last);
  const std::int32_t count = t->params.size();
  ir::ParamArray old = t->params;
  ir::ParamArray fresh = ir::NewParams(p_, count - k + 1, t);
  const bool firstVariant = !IsInvariant(old[0]);
  std::int32_t toN = 0;
  std::int32_t toT = firstVariant ? 0 : 1;
  const bool plain = (t->flags & (ir::tf_mayTrap | ir::tf_checkOverflow)) == 0;
  bool seenVariant = false;
  for (std::int32_t i = 0; i < count; ++i) {
    bool inv = IsInvariant(old[i]);
    seenVariant = seenVariant || !inv;
    bool intoN = plain ? inv : !seenVariant;
    ir::CopyParamAll(p_, old[i], intoN ? n->params[toN++] : fresh[toT++]);
  }
  for (Param* q : old) ir::ReleaseVarUse(p_, q);
  // Of an address sum whose base varies, the invariant part is a sum of
  // offsets, which are integers; any other sum keeps its own class (a sum
  // of chars stays unsigned, as its operands and its user expect).
  if (firstVariant && t->resClass == ir::tc_ref) n->resClass = ir::tc_int;
  ir::ParVarUse(p_, fresh[firstVariant ? count - k : 0], n->res);
  t->params = fresh;
}

bool LoopOptimizer::SafeAddress(const Param* q, const Triade* t) {
  if (Analysis::ProveNotNil(p_, const_cast<Param*>(q), Node(p_, run_.header).first)) return true;
  return TrapsInPlace(t);
}

// t may trap in the pre-header as well: it runs in every iteration before
// the loop can be left, and nothing that Java orders before its exception
// (an effect, a write, another possible trap) precedes it in the loop.
bool LoopOptimizer::TrapsInPlace(const Triade* t) {
  if (!RunsEveryIteration(t->node)) return false;
  std::vector<bool> seen(static_cast<std::size_t>(p_.nNodes), false);
  std::vector<std::pair<std::int32_t, const Triade*>> work{{t->node, t->prev}};
  while (!work.empty()) {
    auto [m, from] = work.back();
    work.pop_back();
    for (const Triade* x = from; x != nullptr; x = x->prev) {
      // The home of an own local is seen by no one when the exception
      // leaves the procedure.
      if (x->op == ir::o_store && ssa::IsOwnLocal(p_, x->res) && !ssa::ReachesHandler(t)) continue;
      if ((ir::Attr(x->op) & ir::a_effect) != 0 || x->writeSet != nullptr || ssa::MayTrap(x)) return false;
    }
    if (m == run_.header) continue;
    for (std::int32_t i = 0; i < Node(p_, m).nPred; ++i) {
      std::int32_t q = Pred(p_, m, i);
      if (seen[static_cast<std::size_t>(q)]) continue;
      seen[static_cast<std::size_t>(q)] = true;
      work.emplace_back(q, Node(p_, q).last);
    }
  }
  return true;
}

// Node n runs in every iteration before the loop can be left.
bool LoopOptimizer::RunsEveryIteration(std::int32_t n) {
  return !exitBad_[static_cast<std::size_t>(n)] && ControlGraph::Dominates(p_, n, run_.latch) && ExitFree(n);
}

// No exiting node of the loop lies on a path from the header to n (the
// searches of one loop share what they found).
bool LoopOptimizer::ExitFree(std::int32_t n) {
  if (n == run_.header) return true;
  std::vector<std::pair<std::int32_t, std::int32_t>> stack{{n, 0}};
  while (!stack.empty()) {
    const std::int32_t m = stack.back().first;
    const std::int32_t i = stack.back().second;
    if (i == Node(p_, m).nPred) {
      stack.pop_back();
      continue;
    }
    ++stack.back().second;
    std::int32_t q = Pred(p_, m, i);
    if (exitBad_[static_cast<std::size_t>(q)] || Exiting(q)) {
      for (const auto& frame : stack) exitBad_[static_cast<std::size_t>(frame.first)] = true;
      return false;
    }
    if (exitVisited_[static_cast<std::size_t>(q)]) continue;
    exitVisited_[static_cast<std::size_t>(q)] = true;
    if (q != run_.header) stack.emplace_back(q, 0);
  }
  return true;
}

// No memory read that t's store may affect, and no exiting node, lies on a
// path from the header to t (from u back, u the triad before t in node n).
bool LoopOptimizer::NoReadBefore(std::int32_t n, Triade* u, Triade* t) {
  std::vector<std::pair<std::int32_t, Triade*>> work{{n, u}};
  while (!work.empty()) {
    auto [m, from] = work.back();
    work.pop_back();
    for (Triade* x = from; x != nullptr; x = x->prev) {
      if (ReadsAll(x)) return false;
      if (x->readSet != nullptr && (ir::Attr(x->op) & ir::a_readsMem) != 0 &&
          Optimize::MayDepend(p_, x, t, x->readSet, t->writeSet))
        return false;
    }
    if (m == run_.header) continue;
    for (std::int32_t i = 0; i < Node(p_, m).nPred; ++i) {
      std::int32_t q = Pred(p_, m, i);
      if (Exiting(q)) return false;
      if (readVisited_[static_cast<std::size_t>(q)]) continue;
      readVisited_[static_cast<std::size_t>(q)] = true;
      work.emplace_back(q, Node(p_, q).last);
    }
  }
  return true;
}

}  // namespace

void OptimizeLoops(Proc& p) { LoopOptimizer(p).Run(); }

}  // namespace Modify
