#include "natcomp/triadopt/Analysis.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/ir_watch.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/ir/opTune.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/util/BitVect.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace Analysis {

using ir::Param;
using ir::Proc;
using ir::Triade;

namespace {

constexpr std::uint32_t kNoOptimize = 0x20;
constexpr int kAssertLine515 = 15;

bool NoOptimize() { return (opAttrs::target.option_word & kNoOptimize) != 0; }

Param* NewConst(Proc& p, pcK::value_rec* v) {
  Param* q = nullptr;
  ir::NewParam(p, q);
  ir::ParConst(q, v);
  return q;
}

bool IsVar(const Param* q) { return q->kind == ir::pk_var; }
bool IsIntConst(const Param* q) { return q->kind == ir::pk_intconst; }
Triade* DefOf(const Proc& p, const Param* q) {
  return IsVar(q) ? p.vars[static_cast<std::size_t>(q->index)].def : nullptr;
}
bool Equal(const Param* a, const Param* b, std::uint8_t cls, std::uint8_t size) {
  return ir::ParamsEqual(a, b, cls, size);
}
bool Dominates(const Proc& p, const Triade* t, const Triade* ctx) { return ControlGraph::TriadeDominates(p, t, ctx); }
// Successor arc k of t's node lies on every path to ctx's node.
bool ArcOfDominates(const Proc& p, const Triade* t, std::int32_t k, const Triade* ctx) {
  const ir::NodeType& n = p.nodes[static_cast<std::size_t>(t->node)];
  if (k >= n.nSucc) return false;
  return ControlGraph::ArcDominates(p, n.succArcs[static_cast<std::size_t>(k)], ctx->node);
}
bool Matches(const Triade* t, std::uint8_t cls, std::uint8_t size) { return t->resClass == cls && t->resSize == size; }
// Whether the relation of branch t holds (arc 0) or fails (arc 1) for
// ordered operands on its arc k.  A floating branch also goes one way
// when an operand is NaN: the way tf_floatSense names (taken with the
// mark, else not); that arc says nothing about the operands' order.
bool OrderedOnArc(const Triade* t, std::int32_t k) {
  if (t->resClass != ir::tc_float) return true;
  bool unorderedTaken = (t->flags & opE::tf_floatSense) != 0;
  return k == 0 ? !unorderedTaken : unorderedTaken;
}

// Constants of the class's kind compared by the constant arithmetic.
bool BothConst(const Param* a, const Param* b, std::uint8_t cls) {
  std::uint8_t k = ConstKind[cls];
  return a->kind == k && b->kind == k;
}

// Nodes and triads searched at most near a context before the walk over
// all the uses of a variable is taken instead.
constexpr std::int32_t kNearBudget = 256;

// Every walk over the uses of a variable here acts only on a use whose
// triad dominates ctx or ends its node with an arc that lies on every path
// to ctx's node: a triad of ctx's node, of one of its dominators or of the
// source of an arc that lies on every path to it (that source dominates
// it: the arc is the only one by which paths enter a dominator of ctx's
// node).  The uses of v in those nodes, when they hold few triads; FALSE
// when they hold many (or ctx is in no node), and the caller walks every
// use.  Within a switch of many cases the uses of the selector are many
// and each case's dominators few.
bool UsesNear(const Proc& p, const Param* v, const Triade* ctx, std::vector<Param*>& uses) {
  if (ctx == nullptr || ctx->node < 0 || ctx->node >= p.nNodes) return false;
  // The nodes searched, at most the budget plus ctx's node and the one that
  // passes the budget.
  std::array<std::int32_t, kNearBudget + 2> nodeBuf;
  std::size_t nNodes = 0;
  nodeBuf[nNodes++] = ctx->node;
  // The dominators up the tree and the arcs that enter them alone, given up
  // past the budget.
  if (p.nodes[static_cast<std::size_t>(ctx->node)].domEnter >= 0) {
    std::int32_t entries = 0;
    for (std::int32_t m = ctx->node; m != ir::kNoNode; m = p.nodes[static_cast<std::size_t>(m)].idom) {
      const ir::NodeType& node = p.nodes[static_cast<std::size_t>(m)];
      if (node.domEntryArc >= 0 && node.domEntryArc < p.nArcs &&
          p.arcs[static_cast<std::size_t>(node.domEntryArc)].domEnter >= 0)
        ++entries;
      nodeBuf[nNodes++] = m;
      if (static_cast<std::int32_t>(nNodes) + entries > kNearBudget) return false;
    }
  }
  const auto nodes = std::span(nodeBuf.data(), nNodes);
  std::sort(nodes.begin(), nodes.end());
  const auto last = std::unique(nodes.begin(), nodes.end());
  const auto near = std::span(nodes.begin(), last);
  for (std::int32_t m : near)
    if (m < 0 || m >= p.nNodes) return false;
  // Most variables have few uses: those of the use list in the nodes are
  // the answer, put in the order of the walk below (node, place in the
  // node, operand: the operands of a triad lie in order in its array).
  // The walks take the uses that count in the nodes only (a use elsewhere
  // is passed over, both ways), so when those come in that order anyway it
  // does not matter whether the nodes hold more triads than the budget;
  // else the triads are counted, not searched.
  const Param* first = ir::FirstVarUse(p, v->index);
  auto walkOrder = [](const Param* a, const Param* b) {
    const Triade* s = a->triade;
    const Triade* t = b->triade;
    if (s->node != t->node) return s->node < t->node;
    if (s != t) return s->rank < t->rank;
    return a < b;
  };
  {
    constexpr std::int32_t kListBudget = 64;
    std::int32_t listed = 0;
    const std::size_t before = uses.size();
    bool ordered = true;
    const Param* prev = nullptr;
    Param* u = ir::FirstVarUse(p, v->index);
    for (; u != nullptr && listed < kListBudget; u = u->nextUse, ++listed) {
      const Triade* t = u->triade;
      if (t == ctx || !std::binary_search(near.begin(), near.end(), t->node)) continue;
      if (prev != nullptr && walkOrder(u, prev)) ordered = false;
      prev = u;
      uses.push_back(u);
    }
    if (u == nullptr) {
      if (ordered) return true;
      std::int32_t counted = 0;
      for (std::int32_t m : near)
        for (const Triade* t = p.nodes[static_cast<std::size_t>(m)].first; t != nullptr && t->node == m; t = t->next)
          if (++counted > kNearBudget) return false;
      std::sort(uses.begin() + static_cast<std::ptrdiff_t>(before), uses.end(), walkOrder);
      return true;
    }
    uses.resize(before);
  }
  std::int32_t scanned = 0;
  for (std::int32_t m : near) {
    for (Triade* t = p.nodes[static_cast<std::size_t>(m)].first; t != nullptr && t->node == m; t = t->next) {
      if (++scanned > kNearBudget) return false;
      if (t == ctx) continue;
      for (Param* q : t->params)
        if (q->kind == ir::pk_var && q->index == v->index && (q->prevUse != nullptr || q == first)) uses.push_back(q);
    }
  }
  return true;
}

// f on the uses of v outside ctx until it answers TRUE; only the uses near
// ctx (UsesNear) when they are few.  The walks answer whether some use
// proves a relation, whichever order they take.
template <class F>
void ForEachUse(Proc& p, const Param* v, const Triade* ctx, F f) {
  std::vector<Param*> near;
  if (UsesNear(p, v, ctx, near)) {
    for (Param* u : near)
      if (f(u)) return;
    return;
  }
  for (Param* u = ir::FirstVarUse(p, v->index); u != nullptr; u = u->nextUse) {
    if (u->triade == ctx) continue;
    if (f(u)) return;
  }
}

// The uses of a variable kept while a UseScope lives: by variable, context,
// class and size, and the variable's side of the relation (left: a).
struct UseKey {
  std::int32_t var;
  const Triade* ctx;
  std::uint8_t cls, size;
  bool left;
  auto operator<=>(const UseKey&) const = default;
};
struct KeptUses : Proc::OptimizerState::KeptUses {
  std::map<UseKey, std::vector<Param*>> uses;
};

// Whether ProveRelation's walk can do anything with the use u of its left
// (a) or right (b) operand at ctx: what it skips without a step.
bool UseCounts(const Proc& p, const Param* u, bool left, std::uint8_t cls, std::uint8_t size, const Triade* ctx) {
  const Triade* t = u->triade;
  if (!Matches(t, cls, size)) return false;
  if (left) {
    if (t->op == ir::o_chkgeu || t->op == ir::o_chkge) return u->paramNo == 0 && Dominates(p, t, ctx);
    if (t->op == ir::o_chklt) return u->paramNo == 1 && Dominates(p, t, ctx);
    if (t->op == ir::o_ifle) return u->paramNo == 0 && OrderedOnArc(t, 0) && ArcOfDominates(p, t, 0, ctx);
    return false;
  }
  if (t->op == ir::o_chkgeu) return (u->paramNo != 0 && u->paramNo != 1) || Dominates(p, t, ctx);
  if (t->op == ir::o_chkge) return u->paramNo == 1 && Dominates(p, t, ctx);
  if (t->op == ir::o_chklt) return u->paramNo == 0 && Dominates(p, t, ctx);
  if (t->op == ir::o_ifle) return u->paramNo == 1 && OrderedOnArc(t, 0) && ArcOfDominates(p, t, 0, ctx);
  return false;
}

// ForEachUse over the uses that count, in the same order; while a
// UseScope lives, found once per key.
template <class F>
void ForEachCountingUse(Proc& p, const Param* v, bool left, std::uint8_t cls, std::uint8_t size, const Triade* ctx,
                        F f) {
  if (p.opt.keptUses == nullptr) {
    ForEachUse(p, v, ctx, f);
    return;
  }
  auto& kept = static_cast<KeptUses&>(*p.opt.keptUses).uses;
  auto [it, added] = kept.try_emplace(UseKey{v->index, ctx, cls, size, left});
  if (added)
    ForEachUse(p, v, ctx, [&](Param* u) {
      if (UseCounts(p, u, left, cls, size, ctx)) it->second.push_back(u);
      return false;
    });
  // A proof below may keep further keys: the map's entries stay where they
  // are, and this one's list is complete, so it is read in place, by index.
  const std::vector<Param*>& uses = it->second;
  for (std::size_t i = 0; i < uses.size(); ++i)
    if (f(uses[i])) return;
}

bool RelateLoopVariable(Proc& p, std::int32_t v, Param* other, bool left, std::uint8_t cls, std::uint8_t size,
                        Prover prove) {
  Triade* fi = p.vars[static_cast<std::size_t>(v)].def;
  if (fi == nullptr || fi->op != ir::o_fi || fi->resSize != size || fi->params.size() != 2) return false;
  Triade* forT = nullptr;
  bool sawEnd = false;
  for (Param* q : fi->params) {
    Triade* d = DefOf(p, q);
    if (d == nullptr) return false;
    if (d->op == ir::o_for) forT = d;
    else if (d->op == ir::o_forend) sawEnd = true;
  }
  if (forT == nullptr || !sawEnd || forT->params.size() < 3) return false;
  Param* start = forT->params[0];
  Param* limit = forT->params[1];
  Param* step = forT->params[2];
  bool descending = false;
  if (step->kind == ir::pk_intconst) {
    std::uint8_t sc = Calc::CalcTypeClass(step->Value());
    descending = sc == ir::tc_int && Calc::CalcIsNeg(step->Value(), static_cast<std::uint8_t>(Calc::CalcSize(step->Value())));
  }
  Param* bound = descending == left ? start : limit;
  return prove(p, bound, other, cls, size, forT);
}

bool InRange(pcK::value_rec* c, std::uint8_t sc, std::uint8_t ss) {
  pcK::value_rec* lo = Calc::CalcMinOf(sc, ss);
  pcK::value_rec* hi = Calc::CalcMaxOf(sc, ss);
  if (sc == ir::tc_int && Calc::CalcTypeClass(c) == ir::tc_int)
    return Calc::CalcRelation(pcK::sb_geq, c, lo, ir::tc_zz, 0, true) &&
           Calc::CalcRelation(pcK::sb_leq, c, hi, ir::tc_zz, 0, true);
  auto rr = [](pcK::value_rec* v) { return Calc::CalcConvertOp14(v, ir::tc_rr, 0); };
  return Calc::CalcRelation(pcK::sb_geq, rr(c), rr(lo), ir::tc_rr, 0, true) &&
         Calc::CalcRelation(pcK::sb_leq, rr(c), rr(hi), ir::tc_rr, 0, true);
}

bool RelateThroughConversion(Proc& p, Param* a, Param* b, std::uint8_t cls, Triade* ctx, Prover prove) {
  if (ConstKind[cls] != 2) return false;
  Triade* d;
  Param* c;
  bool constLeft;
  if (!IsVar(a)) {
    d = DefOf(p, b);
    if (d == nullptr || d->op != ir::o_conv || !IsIntConst(a)) return false;
    c = a;
    constLeft = true;
  } else {
    d = DefOf(p, a);
    if (d == nullptr || d->op != ir::o_conv || !IsIntConst(b)) return false;
    c = b;
    constLeft = false;
  }
  std::uint8_t sc = d->opClass, ss = d->opSize, rc = d->resClass, rs = d->resSize;
  bool preserves = (sc == ir::tc_int && rc == ir::tc_int && rs >= ss) ||
                   (sc == ir::tc_unsigned && (rc == ir::tc_int || rc == ir::tc_unsigned) && rs > ss);
  if (!preserves) return false;
  if (!InRange(c->Value(), sc, ss)) return false;
  Param* k = NewConst(p, Calc::CalcConvertChecked(c->Value(), Calc::CalcTypeClass(c->Value()), sc,
                                                  static_cast<std::uint8_t>(Calc::CalcSize(c->Value())), ss));
  Param* operand = d->params[0];
  return constLeft ? prove(p, k, operand, sc, ss, ctx) : prove(p, operand, k, sc, ss, ctx);
}

// The length operand of the allocation when q is the length word of a
// freshly allocated array; NIL otherwise.
Param* AllocatedLength(Proc& p, Param* q) {
  Triade* load = DefOf(p, q);
  if (load == nullptr || load->op != ir::o_loadmem || (load->flags & (1ull << 4)) == 0) return nullptr;
  Triade* add = DefOf(p, load->params[0]);
  if (add == nullptr || add->op != ir::o_add || add->params.size() != 2) return nullptr;
  Param* eight = add->params[1];
  if (!IsIntConst(eight) || !Calc::CalcCompareInt(pcK::sb_equ, eight->Value(), 8, Calc::CalcTypeClass(eight->Value()),
                                                  static_cast<std::uint8_t>(Calc::CalcSize(eight->Value()))))
    return nullptr;
  Triade* call = DefOf(p, add->params[0]);
  if (call == nullptr || call->op != ir::o_call || call->params.size() < 5) return nullptr;
  Param* callee = call->params[0];
  if (callee->kind != ir::pk_proc) return nullptr;
  pcK::object_rec* obj = opProcs::proc_obj(callee->index);
  if (obj == nullptr || obj != opStd::get_std_proc(86)) return nullptr;
  return call->params[4];
}

bool RelateArrayLength(Proc& p, Param* a, Param* b, std::uint8_t cls, std::uint8_t size, Triade* ctx, Prover prove) {
  if (a->typeClass != ir::tc_int || a->size != 4) return false;
  Param* a2 = IsVar(a) ? AllocatedLength(p, a) : nullptr;
  Param* b2 = IsVar(b) ? AllocatedLength(p, b) : nullptr;
  if (a2 == nullptr && b2 == nullptr) return false;
  return prove(p, a2 != nullptr ? a2 : a, b2 != nullptr ? b2 : b, cls, size, ctx);
}

// The sum rule: b = a + c with a constant c >= 0 proves a <= b only when
// the sum cannot wrap, that is when a <= MAX - c is proved in the class and
// size (MAX_VALUE + 1 is MIN_VALUE).
bool SumRule(Proc& p, Param* a, Param* b, std::uint8_t cls, std::uint8_t size, Triade* ctx) {
  if ((cls != ir::tc_int && cls != ir::tc_unsigned) || !IsVar(a) || !IsVar(b)) return false;
  Triade* d = DefOf(p, b);
  if (d == nullptr || d->op != ir::o_add || !Matches(d, cls, size) || d->params.size() != 2) return false;
  if (d->params[0]->opFlags != 0 || d->params[1]->opFlags != 0) return false;
  for (int i = 0; i < 2; ++i) {
    Param* x = d->params[i];
    Param* c = d->params[1 - i];
    if (!Equal(x, a, cls, size) || !IsIntConst(c)) continue;
    if (!Calc::CalcCompareInt(pcK::sb_geq, c->Value(), 0, cls, size)) continue;
    pcK::value_rec* room = Calc::CalcArith(pcK::sb_minus, cls, size, Calc::CalcMaxOf(cls, size), c->Value());
    Param* limit = NewConst(p, room);
    if (ProveRelation(p, a, limit, cls, size, ctx)) return true;
  }
  return false;
}

// The difference rule: b = y - m with a constant m > 0 (a 4-byte int sum
// with a negative constant, or with a constant subtracted) and a constant
// a: a <= b when a + m - 1 < y.  Then y > a + m - 1 >= MIN + m - 1, so
// y - m does not wrap, and y - m >= a.  A counted loop's entry test
// 0 <= n - 1 follows so from its guard 0 < n.
bool DifferenceRule(Proc& p, Param* a, Param* b, std::uint8_t cls, std::uint8_t size, Triade* ctx) {
  if (cls != ir::tc_int || size != 4 || !IsIntConst(a) || !IsVar(b)) return false;
  if (Calc::CalcTypeClass(a->Value()) != ir::tc_int || Calc::CalcSize(a->Value()) != 4) return false;
  Triade* d = DefOf(p, b);
  if (d == nullptr || d->op != ir::o_add || !Matches(d, cls, size) || d->params.size() != 2) return false;
  for (int i = 0; i < 2; ++i) {
    Param* y = d->params[i];
    Param* c = d->params[1 - i];
    if (!IsVar(y) || y->opFlags != 0 || !IsIntConst(c) || c->opFlags > 1) continue;
    if (Calc::CalcTypeClass(c->Value()) != ir::tc_int || Calc::CalcSize(c->Value()) != 4) continue;
    const std::int64_t value = c->Value()->get_cardinal();
    const std::int64_t m = c->opFlags == 1 ? value : -value;
    if (m <= 0) continue;
    const std::int64_t bound = a->Value()->get_cardinal() + m - 1;
    if (bound > std::numeric_limits<std::int32_t>::max()) continue;
    Param* k = NewConst(p, Calc::CalcNewInt(static_cast<std::int32_t>(bound), 4));
    if (ProveRelation2(p, k, y, cls, size, ctx)) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------

UseScope::UseScope(Proc& p) : p_(p) {
  if (p.opt.keptUses != nullptr) return;
  p.opt.keptUses = std::make_unique<KeptUses>();
  owner_ = true;
}

UseScope::~UseScope() {
  if (owner_) p_.opt.keptUses.reset();
}

bool ProveRelation(Proc& p, Param* a, Param* b, std::uint8_t cls, std::uint8_t size, Triade* ctx) {
  // x <= x fails for NaN: floating operands are never proved by sameness.
  if (cls != ir::tc_float && a->typeClass != ir::tc_float && Equal(a, b, cls, size)) return true;
  if (a->opFlags != 0 || b->opFlags != 0) return false;
  std::uint8_t k = ConstKind[cls];
  if (BothConst(a, b, cls)) return Calc::CalcRelation(pcK::sb_leq, a->Value(), b->Value(), cls, size, true);
  if (k == 2) {
    if (IsIntConst(a) && Calc::CalcRelation(pcK::sb_equ, a->Value(), Calc::CalcMinOf(cls, size), cls, size, false))
      return true;
    if (IsIntConst(b) && Calc::CalcRelation(pcK::sb_equ, b->Value(), Calc::CalcMaxOf(cls, size), cls, size, false))
      return true;
  }
  if (NoOptimize()) return false;
  bool proved = false;
  if (IsVar(a)) {
    if (RelateLoopVariable(p, a->index, b, true, cls, size, ProveRelation)) return true;
    ForEachCountingUse(p, a, true, cls, size, ctx, [&](Param* u) {
      Triade* t = u->triade;
      if (!Matches(t, cls, size)) return false;
      if ((t->op == ir::o_chkgeu || t->op == ir::o_chkge) && u->paramNo == 0 && Dominates(p, t, ctx))
        proved = ProveRelation(p, t->params[1], b, cls, size, t);
      else if (t->op == ir::o_chklt && u->paramNo == 1 && Dominates(p, t, ctx))
        proved = ProveRelation(p, t->params[0], b, cls, size, t);
      else if (t->op == ir::o_ifle && u->paramNo == 0 && OrderedOnArc(t, 0) && ArcOfDominates(p, t, 0, ctx))
        proved = ProveRelation(p, t->params[1], b, cls, size, t);
      return proved;
    });
    if (proved) return true;
  }
  if (IsVar(b)) {
    if (RelateLoopVariable(p, b->index, a, false, cls, size, ProveRelationSwapped)) return true;
    ForEachCountingUse(p, b, false, cls, size, ctx, [&](Param* u) {
      Triade* t = u->triade;
      if (!Matches(t, cls, size)) return false;
      if (t->op == ir::o_chkgeu) {
        if (u->paramNo == 0 && Dominates(p, t, ctx))
          proved = ProveRelation(p, a, p.opt.zeroConsts[cls][size], cls, size, ctx);
        else if (u->paramNo == 1 && Dominates(p, t, ctx))
          proved = ProveRelation(p, a, t->params[0], cls, size, t);
        else
          NC_ASSERT_CODE(u->paramNo == 0 || u->paramNo == 1, kAssertLine515);
      } else if (t->op == ir::o_chkge && u->paramNo == 1 && Dominates(p, t, ctx)) {
        proved = ProveRelation(p, a, t->params[0], cls, size, t);
      } else if (t->op == ir::o_chklt && u->paramNo == 0 && Dominates(p, t, ctx)) {
        proved = ProveRelation(p, a, t->params[1], cls, size, t);
      } else if (t->op == ir::o_ifle && u->paramNo == 1 && OrderedOnArc(t, 0) && ArcOfDominates(p, t, 0, ctx)) {
        proved = ProveRelation(p, a, t->params[0], cls, size, t);
      }
      return proved;
    });
    if (proved) return true;
  }
  if (RelateThroughConversion(p, a, b, cls, ctx, ProveRelation)) return true;
  if (SumRule(p, a, b, cls, size, ctx)) return true;
  if (DifferenceRule(p, a, b, cls, size, ctx)) return true;
  return RelateArrayLength(p, a, b, cls, size, ctx, ProveRelation2);
}

bool ProveRelation2(Proc& p, Param* a, Param* b, std::uint8_t cls, std::uint8_t size, Triade* ctx) {
  if (BothConst(a, b, cls)) return Calc::CalcRelation(pcK::sb_lss, a->Value(), b->Value(), cls, size, true);
  if (NoOptimize()) return false;
  if (IsVar(a) && RelateLoopVariable(p, a->index, b, true, cls, size, ProveRelation2)) return true;
  if (IsVar(b) && RelateLoopVariable(p, b->index, a, false, cls, size, ProveRelation2Swapped)) return true;
  Param* walked = IsVar(a) ? a : IsVar(b) ? b : nullptr;
  if (walked == nullptr) return false;
  bool proved = false;
  ForEachUse(p, walked, ctx, [&](Param* u) {
    Triade* t = u->triade;
    if (!Matches(t, cls, size) || t->params.size() < 2) return false;
    Param* x = t->params[0];
    Param* y = t->params[1];
    switch (t->op) {
      case ir::o_chkgeu:
      case ir::o_chkge:
        if (Equal(a, x, cls, size)) {
          if (Dominates(p, t, ctx)) proved = ProveRelation(p, y, b, cls, size, t);
        } else if (Equal(b, y, cls, size) && Dominates(p, t, ctx)) {
          proved = ProveRelation(p, a, x, cls, size, t);
        }
        break;
      case ir::o_chklt:
        if (Equal(b, x, cls, size)) {
          if (Dominates(p, t, ctx)) proved = ProveRelation2(p, a, y, cls, size, t);
        } else if (Equal(a, y, cls, size) && Dominates(p, t, ctx)) {
          proved = ProveRelation2(p, x, b, cls, size, t);
        }
        break;
      case ir::o_ifle:
        if (OrderedOnArc(t, 1) && ArcOfDominates(p, t, 1, ctx) && Equal(b, x, cls, size) && Equal(a, y, cls, size)) {
          proved = true;
        } else if (OrderedOnArc(t, 0) && ArcOfDominates(p, t, 0, ctx)) {
          proved = (ProveRelation(p, y, b, cls, size, t) && ProveRelation2(p, a, x, cls, size, t)) ||
                   (ProveRelation(p, a, x, cls, size, t) && ProveRelation2(p, y, b, cls, size, t));
        }
        break;
      default: break;
    }
    return proved;
  });
  if (proved) return true;
  if (RelateThroughConversion(p, a, b, cls, ctx, ProveRelation2)) return true;
  return RelateArrayLength(p, a, b, cls, size, ctx, ProveRelation2);
}

// ---------------------------------------------------------------------------
// The index of the triads by their first two operands

// A variable and what the other operand of a triad holds: its kind and its
// number or the low word of its integer value.  Operands that are the same
// (ir::ParamsEqual) have the same key; others may share one.
struct OperandKey {
  std::int32_t var;
  std::uint8_t kind;
  std::int64_t what;
  bool operator==(const OperandKey&) const = default;
};

struct OperandKeyHash {
  std::size_t operator()(const OperandKey& k) const {
    std::uint64_t h = static_cast<std::uint32_t>(k.var);
    h = h * 0x9E3779B97F4A7C15ull ^ k.kind;
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(k.what);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// The procedure's listener to operand changes while the scope lives: the
// triads ir told of are in `touched`.
struct EqualityIndex final : ir::OperandWatch {
  Proc* proc = nullptr;
  // The listener over the procedure when the scope began.
  ir::OperandWatch* outer = nullptr;
  // Counts the times `touched` was emptied or missed changes, so that a
  // mark of another index over the operands tells whether the changes
  // since it are all still in the list.
  std::uint64_t generation = 0;
  bool built = false;
  std::unordered_map<OperandKey, std::vector<Triade*>, OperandKeyHash> triads;
  // The keys each triad was last filed under (two at most, none: a
  // default key of variable -1); a triad missing is filed under none.
  std::unordered_map<const Triade*, std::pair<OperandKey, OperandKey>> filed;
};

namespace {

// The index living over p, NIL when none does.
EqualityIndex* IndexOver(const Proc& p) { return nc::Cast<EqualityIndex>(p.operandWatch); }

OperandKey KeyOf(std::int32_t var, const Param* q) {
  OperandKey k{var, q->kind, 0};
  switch (q->kind) {
    case ir::pk_var:
    case ir::pk_local:
    case ir::pk_proc:
    case ir::pk_addr: k.what = q->index; break;
    case ir::pk_intconst:
      if (auto* v = nc::Cast<pcNum::int_value>(static_cast<pcK::value_rec*>(q->val)); v != nullptr)
        k.what = v->get_word(0);
      break;
    default: break;
  }
  return k;
}

constexpr OperandKey kNoKey{-1, 0, 0};

// Files t under its present keys when they changed.
void File(EqualityIndex& ix, Triade* t) {
  std::pair<OperandKey, OperandKey> keys{kNoKey, kNoKey};
  if (t->params.size() >= 2) {
    const Param* x = t->params[0];
    const Param* y = t->params[1];
    if (x->kind == ir::pk_var) keys.first = KeyOf(x->index, y);
    if (y->kind == ir::pk_var) keys.second = KeyOf(y->index, x);
  }
  // A triad filed under no key needs no entry: a missing one reads as none.
  if (keys.first.var < 0 && keys.second.var < 0) {
    if (auto it = ix.filed.find(t); it != ix.filed.end()) it->second = keys;
    return;
  }
  auto [it, added] = ix.filed.try_emplace(t, std::pair{kNoKey, kNoKey});
  if (!added && it->second == keys) return;
  it->second = keys;
  if (keys.first.var >= 0) ix.triads[keys.first].push_back(t);
  if (keys.second.var >= 0 && !(keys.second == keys.first)) ix.triads[keys.second].push_back(t);
}

// The index brought up to date: made from the use lists of all the
// variables the first time, then the triads ir told of filed anew.
void Refresh(EqualityIndex& ix) {
  Proc& p = *ix.proc;
  if (!ix.built) {
    ++ix.generation;
    ix.touched.clear();
    ix.triads.clear();
    ix.filed.clear();
    for (std::int32_t v = 0; v < p.nVars; ++v)
      for (Param* u = ir::FirstVarUse(p, v); u != nullptr; u = u->nextUse)
        if (u->triade != nullptr) File(ix, u->triade);
    ix.built = true;
    return;
  }
  // Filing touches no operand: the list does not grow while it is read.
  for (Triade* t : ix.touched) File(ix, t);
  if (!ix.touched.empty()) ++ix.generation;
  ix.touched.clear();
}

// Whether t holds a use of v that is on v's use list.
bool UsesOnList(const Proc& p, const Triade* t, std::int32_t v) {
  for (const Param* q : t->params)
    if (q->kind == ir::pk_var && q->index == v && (q->prevUse != nullptr || ir::FirstVarUse(p, v) == q)) return true;
  return false;
}

// f on the triads other than ctx whose first two operands are `walked`
// and `other` (in either order; with a few more that share their keys) and
// that hold a use of walked on its list, until it answers TRUE; FALSE when
// no index lives over p (the caller walks the uses).
template <class F>
bool ForEachEqualOperands(Proc& p, const Param* walked, const Param* other, const Triade* ctx, F f) {
  EqualityIndex* ix = IndexOver(p);
  if (ix == nullptr) return false;
  Refresh(*ix);
  auto it = ix->triads.find(KeyOf(walked->index, other));
  if (it == ix->triads.end()) return true;
  // Read in place, not copied: f only reads the triads and their graph (it
  // neither changes an operand nor refreshes the index).  Read by place up
  // to the count filed when the walk began all the same, so that a list
  // that grew would not be read past what was there.
  const std::vector<Triade*>& found = it->second;
  const std::size_t n = found.size();
  for (std::size_t i = 0; i < n && i < found.size(); ++i) {
    Triade* t = found[i];
    if (t != ctx && UsesOnList(p, t, walked->index) && f(t)) return true;
  }
  return true;
}

// The branch-based part of ProveRelation3 (arc 1, inequality) and
// ProveEqual (arc 0, equality).
bool ByEqualityBranch(Proc& p, Param* a, Param* b, std::uint8_t cls, std::uint8_t size, Triade* ctx, std::int32_t arc) {
  Param* walked = IsVar(a) ? a : IsVar(b) ? b : nullptr;
  if (walked == nullptr) return false;
  auto realZero = [](const Param* q) {
    return q->kind == ir::pk_realconst && q->Value()->is_zero();
  };
  if (realZero(a) || realZero(b)) return false;
  bool proved = false;
  auto test = [&](Triade* t) {
    if (t->op != ir::o_ifeq || t->node == ctx->node || !Matches(t, cls, size)) return false;
    if (!OrderedOnArc(t, arc) || !ArcOfDominates(p, t, arc, ctx)) return false;
    Param* x = t->params[0];
    Param* y = t->params[1];
    proved = (Equal(x, a, cls, size) && Equal(y, b, cls, size)) || (Equal(x, b, cls, size) && Equal(y, a, cls, size));
    return proved;
  };
  // The index when one lives, else the uses near ctx when they are few,
  // else all the uses.  Every test that proves the relation compares
  // walked with the other operand, so the index finds it.
  if (ForEachEqualOperands(p, walked, walked == a ? b : a, ctx, test)) return proved;
  std::vector<Param*> near;
  if (UsesNear(p, walked, ctx, near)) {
    for (Param* u : near)
      if (test(u->triade)) return true;
    return false;
  }
  for (Param* u = ir::FirstVarUse(p, walked->index); u != nullptr; u = u->nextUse)
    if (u->triade != ctx && test(u->triade)) return true;
  return false;
}

bool SumDiffers(Proc& p, Param* a, Param* b) {
  Triade* d = DefOf(p, a);
  if (d == nullptr || d->op != ir::o_add || d->params.size() != 2) return false;
  for (int i = 0; i < 2; ++i) {
    Param* x = d->params[i];
    Param* c = d->params[1 - i];
    if (Equal(x, b, d->resClass, d->resSize) && IsIntConst(c) && !c->Value()->is_zero()) return true;
  }
  return false;
}

}  // namespace

EqualityScope::EqualityScope(Proc& p) : index_(new EqualityIndex) {
  index_->proc = &p;
  index_->outer = p.operandWatch;
  p.operandWatch = index_;
}

EqualityScope::~EqualityScope() {
  index_->proc->operandWatch = index_->outer;
  // The outer index missed the changes made meanwhile.
  if (auto* outer = nc::Cast<EqualityIndex>(index_->outer); outer != nullptr) {
    outer->built = false;
    ++outer->generation;
  }
  delete index_;
}

ChangeMark MarkOperandChanges(const Proc& p) {
  EqualityIndex* ix = IndexOver(p);
  if (ix == nullptr) return {};
  return {ix->generation, ix->touched.size(), true};
}

bool TriadsChangedSince(const Proc& p, const ChangeMark& mark, std::vector<Triade*>& out) {
  EqualityIndex* ix = IndexOver(p);
  if (!mark.valid || ix == nullptr || ix->generation != mark.generation || ix->touched.size() < mark.told) return false;
  out.insert(out.end(), ix->touched.begin() + static_cast<std::ptrdiff_t>(mark.told), ix->touched.end());
  return true;
}

bool ProveRelation3(Proc& p, Param* a, Param* b, std::uint8_t cls, std::uint8_t size, Triade* ctx) {
  if (BothConst(a, b, cls)) return Calc::CalcRelation(pcK::sb_neq, a->Value(), b->Value(), cls, size, true);
  if (NoOptimize()) return false;
  if (SumDiffers(p, a, b) || SumDiffers(p, b, a)) return true;
  return ByEqualityBranch(p, a, b, cls, size, ctx, 1);
}

bool ProveEqual(Proc& p, Param* a, Param* b, std::uint8_t cls, std::uint8_t size, Triade* ctx) {
  if (BothConst(a, b, cls)) return Calc::CalcRelation(pcK::sb_equ, a->Value(), b->Value(), cls, size, true);
  if (NoOptimize()) return false;
  return ByEqualityBranch(p, a, b, cls, size, ctx, 0);
}

bool ProveRelationSwapped(Proc& p, Param* a, Param* b, std::uint8_t cls, std::uint8_t size, Triade* ctx) {
  return ProveRelation(p, b, a, cls, size, ctx);
}

bool ProveRelation2Swapped(Proc& p, Param* a, Param* b, std::uint8_t cls, std::uint8_t size, Triade* ctx) {
  return ProveRelation2(p, b, a, cls, size, ctx);
}

bool ProveNil(Proc& p, Param* a, Triade* ctx) {
  if (a->kind == ir::pk_addr) return false;
  if (NoOptimize()) return false;
  if (IsIntConst(a))
    return Calc::CalcRelation(pcK::sb_equ, a->Value(), p.opt.zeroParam->Value(), ir::tc_ref, 4, false);
  return ByEqualityBranch(p, a, p.opt.zeroParam, ir::tc_ref, 4, ctx, 0);
}

bool ProveNotNil(Proc& p, Param* a, Triade* ctx) {
  if (a->kind == ir::pk_addr) return true;
  if (NoOptimize()) return false;
  if (IsVar(a)) {
    Triade* d = DefOf(p, a);
    if (d != nullptr && (d->op == ir::o_new || d->op == ir::o_newarr)) return true;
    if (d != nullptr && d->op == ir::o_call && !d->params.empty() && d->params[0]->kind == ir::pk_proc) {
      pcK::object_rec* obj = opProcs::proc_obj(d->params[0]->index);
      if (obj != nullptr && ((obj->xtags & 0x40u) != 0 || (obj->tags & 0x2000000u) != 0)) return true;
    }
    bool proved = false;
    ForEachUse(p, a, ctx, [&](Param* u) {
      Triade* t = u->triade;
      if (u == a) return false;
      bool any = t->op == ir::o_chknil || t->op == ir::o_loadmem || t->op == ir::o_getfield;
      bool first = (t->op == ir::o_storemem || t->op == ir::o_cmpxchg || t->op == ir::o_putfield) && u->paramNo == 0;
      proved = (any || first) && Dominates(p, t, ctx);
      return proved;
    });
    if (proved) return true;
  }
  return ProveRelation3(p, a, p.opt.zeroParam, ir::tc_ref, 4, ctx);
}

bool ConstFitsType(std::uint8_t cls, std::uint8_t size, Param* c) { return InRange(c->Value(), cls, size); }

bool MayBeNonFinite(Param* q) {
  if (q->kind != ir::pk_intconst && q->kind != ir::pk_realconst) return true;
  if (q->typeClass != ir::tc_float) return true;
  return Calc::CalcIsNotFinite(q->Value());
}

void CreatePredefValues(Proc& p) {
  auto& zero = p.opt.zeroConsts;
  auto& one = p.opt.oneConsts;
  auto& powers = p.opt.powersOfTwo;
  p.opt.zeroParam = NewConst(p, Calc::CalcZero());
  for (auto& row : zero)
    for (Param*& e : row) e = nullptr;
  for (auto& row : one)
    for (Param*& e : row) e = nullptr;
  std::uint8_t ext = opTune::Current()->extSize;
  // The object model makes no values of the 8-byte unsigned type (Java has
  // none), so those entries stay empty.
  auto constOrNone = [&p](pcK::value_rec* v) { return v != nullptr ? NewConst(p, v) : nullptr; };
  for (std::uint8_t size : {1, 2, 4, 8}) {
    zero[ir::tc_int][size] = NewConst(p, Calc::CalcInt(0, size));
    zero[ir::tc_unsigned][size] = constOrNone(Calc::CalcCard(0, size));
    one[ir::tc_int][size] = NewConst(p, Calc::CalcInt(1, size));
    one[ir::tc_unsigned][size] = constOrNone(Calc::CalcCard(1, size));
  }
  zero[ir::tc_ref][4] = NewConst(p, Calc::CalcZero());
  for (std::uint8_t size : {std::uint8_t{4}, std::uint8_t{8}, ext}) {
    if (size >= kSizes) continue;
    zero[ir::tc_float][size] = NewConst(p, Calc::CalcRealConst(0.0, size));
    one[ir::tc_float][size] = NewConst(p, Calc::CalcRealConst(1.0, size));
  }
  // Shared by every procedure of the compilation.
  const auto& shared = Calc::CalcPowersOfTwo();
  std::copy(shared.begin(), shared.end(), std::begin(powers));
}

void Init() {
  NC_INIT_ONCE();
  ir::Init();
  ControlGraph::Init();
  Calc::Init();
  opProcs::Init();
  opStd::Init();
  opAttrs::Init();
  opTune::Init();
}

}  // namespace Analysis
