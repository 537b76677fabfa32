// Parity branches and branch facts.
//
// FindOdds turns a test of a value's low bit ((x AND 1) compared with 0 or
// 1) into the parity branch o_ifodd, and a comparison of the low bit with
// any other constant into a jump.  FindExtraDeps uses what a branch
// decides: after o_ifeq(v, c), the uses of v (and of v plus a constant,
// for c = 0 or 1) on the equal path become constants; after o_ifodd(v),
// the later parity branches on v (or on v plus a constant) get constant
// operands.  The next simplification run folds what became constant.
//
// Requires SSA form, dominators and arc dominators.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/triadopt/Optimize_internal.h"

namespace Optimize {

using namespace detail;

namespace {

bool Option(const char* name) {
  return xiEnv::config != nullptr && xiEnv::config->OptionValue(nc::Chars(name));
}

bool SmallInteger(const Triade* t) {
  return (t->opClass == ir::tc_int || t->opClass == ir::tc_unsigned) && t->opSize <= 4;
}

// The equal (or odd) arc of t's node lies on every path to node n.
bool ArcLeadsTo(Proc& p, const Triade* t, std::int32_t k, std::int32_t n) {
  const ir::NodeType& node = Node(p, t->node);
  return k < node.nSucc && ControlGraph::ArcDominates(p, node.succArcs[static_cast<std::size_t>(k)], n);
}

// Operand u becomes the constant v (its flag byte kept).
void MakeConst(Proc& p, Param* u, pcK::value_rec* v) {
  std::uint8_t flags = u->opFlags;
  ir::UnlinkVarUse(p, u);
  ir::ParConst(u, v);
  u->opFlags = flags;
  p.opt.changed = true;
}

// The uses of variables by the place of their triads' nodes in the walk of
// the dominator tree, each with its place in its variable's use list when
// indexed: the uses of a variable on an equal path are found among those
// in the range of the path's arc, so that a chain of thousands of tests of
// one variable does not walk every use for each test.  The graph does not
// change while the facts are propagated, and uses only go (they become
// constants): an index made once holds every use still there.
class UseIndex {
public:
  struct Entry {
    std::int32_t enter;  // the entry of the user's node (-1: none)
    std::int32_t place;  // the place in the use list when indexed
    Param* use;
  };

  // The uses of w found in the range [enter, leave), in use-list order.
  std::vector<Param*> Within(Proc& p, std::int32_t w, std::int32_t enter, std::int32_t leave) {
    const std::vector<Entry>& entries = Of(p, w);
    auto byEnter = [](const Entry& e, std::int32_t at) { return e.enter < at; };
    auto from = std::lower_bound(entries.begin(), entries.end(), enter, byEnter);
    auto to = std::lower_bound(from, entries.end(), leave, byEnter);
    std::vector<Entry> found(from, to);
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.place < b.place; });
    std::vector<Param*> uses;
    uses.reserve(found.size());
    for (const Entry& e : found)
      if (e.use->kind == ir::pk_var && e.use->index == w) uses.push_back(e.use);
    return uses;
  }

private:
  const std::vector<Entry>& Of(Proc& p, std::int32_t w) {
    auto [at, made] = byVar_.try_emplace(w);
    if (made) {
      std::vector<Entry>& entries = at->second;
      for (Param* u = FirstUse(p, w); u != nullptr; u = u->nextUse) {
        std::int32_t n = u->triade->node;
        std::int32_t enter = n >= 0 && n < p.nNodes ? Node(p, n).domEnter : -1;
        entries.push_back({enter, static_cast<std::int32_t>(entries.size()), u});
      }
      std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.enter < b.enter; });
    }
    return at->second;
  }

  std::unordered_map<std::int32_t, std::vector<Entry>> byVar_;
};

// Replaces the uses of variable w outside fi triads in nodes that the arc
// k of t's node dominates: those the arc dominates lie in its range.
void ReplaceDominatedUses(Proc& p, UseIndex& index, const Triade* t, std::int32_t k, std::int32_t w,
                          pcK::value_rec* v) {
  const ir::NodeType& node = Node(p, t->node);
  if (k >= node.nSucc) return;
  std::int32_t a = node.succArcs[static_cast<std::size_t>(k)];
  if (a < 0 || a >= p.nArcs) return;
  const ir::ArcType& arc = p.arcs[static_cast<std::size_t>(a)];
  if (arc.domEnter < 0) return;
  for (Param* u : index.Within(p, w, arc.domEnter, arc.domLeave)) {
    Triade* user = u->triade;
    if (user->op != ir::o_fi && user != t && user->node != ir::kNoNode && ArcLeadsTo(p, t, k, user->node))
      MakeConst(p, u, v);
  }
}

void PropagateEquality(Proc& p, UseIndex& index, Triade* t) {
  if (Option("NOEQS")) return;
  std::uint8_t oc = t->opClass;
  if (oc != ir::tc_int && oc != ir::tc_unsigned && oc != ir::tc_float) return;
  Param* v = nullptr;
  Param* c = nullptr;
  if (oc == ir::tc_float) {
    // A real constant: the integer pairing of VarAndConst does not apply.
    for (std::int32_t i = 0; i < 2 && t->params.size() == 2; ++i)
      if (IsVar(t->params[i]) && t->params[1 - i]->kind == ir::pk_realconst) {
        v = t->params[i];
        c = t->params[1 - i];
      }
    // After x = 0.0, x may be -0.0 as well: nothing is propagated.
    if (v == nullptr || c->Value()->get_longreal() == 0) return;
  } else if (!VarAndConst(t, true, v, c)) {
    return;
  }
  std::int32_t var = v->index;
  pcK::value_rec* cv = c->Value();
  std::uint8_t cc = c->typeClass, cs = c->size;
  if (cc != ir::tc_float && !Option("NOINDEQS") &&
      (Calc::CalcIsZero(cv, cc, cs) || Calc::CalcCompareInt(pcK::sb_equ, cv, 1, cc, cs))) {
    for (Param* u = FirstUse(p, var); u != nullptr; u = u->nextUse) {
      Triade* w = u->triade;
      Param* x = nullptr;
      Param* k = nullptr;
      if (w->op != ir::o_add || w->tag != ir::tag_var || w->res == var || !VarAndConst(w, true, x, k)) continue;
      if (x != u || !Fits(k, k->typeClass, k->size) || k->size != cs) continue;
      pcK::value_rec* kv = k->opFlags == 1 ? Calc::CalcUnaryOp(pcK::su_neg, k->typeClass, k->size, k->Value()) : k->Value();
      pcK::value_rec* xv = x->opFlags == 1 ? Calc::CalcUnaryOp(pcK::su_neg, cc, cs, cv) : cv;
      pcK::value_rec* sum = Calc::CalcArith(pcK::sb_plus, k->typeClass, k->size, kv, xv);
      ReplaceDominatedUses(p, index, t, 0, w->res, sum);
    }
  }
  ReplaceDominatedUses(p, index, t, 0, var, cv);
}

void PropagateParity(Proc& p, Triade* t, std::int32_t w, bool odd) {
  for (Param* u = FirstUse(p, w); u != nullptr;) {
    Param* next = u->nextUse;
    Triade* br = u->triade;
    if (br->op == ir::o_ifodd && br != t && br->node != ir::kNoNode) {
      std::uint8_t c = u->typeClass, s = u->size;
      if (ArcLeadsTo(p, t, 0, br->node)) MakeConst(p, u, Calc::CalcMake(odd ? 0 : 1, c, s));
      else if (ArcLeadsTo(p, t, 1, br->node)) MakeConst(p, u, Calc::CalcMake(odd ? 1 : 0, c, s));
    }
    u = next;
  }
}

}  // namespace

void FindOdds(Proc& p) {
  ir::TraceHook(p, 'v', "Optimize.FindOdds started (v)");
  p.opt.changed = false;
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    const ir::NodeType& node = Node(p, n);
    if (!node.alive || node.last == nullptr) continue;
    Triade* t = node.last;
    Param* v = nullptr;
    Param* c = nullptr;
    if (t->op != ir::o_ifeq || !SmallInteger(t) || !VarAndConst(t, true, v, c)) continue;
    Triade* d = DefOf(p, v);
    Param* x = nullptr;
    Param* m = nullptr;
    if (d == nullptr || d->op != ir::o_and || !VarAndConst(d, true, x, m) || !Fits(m, m->typeClass, m->size) ||
        !Calc::CalcIsOne(m->Value(), m->typeClass, m->size) || !Fits(c, c->typeClass, c->size))
      continue;
    bool one = Calc::CalcIsOne(c->Value(), c->typeClass, c->size);
    bool zero = Calc::CalcIsZero(c->Value(), c->typeClass, c->size);
    if (one || zero) {
      ir::UnlinkTriadeUses(p, t);
      ir::ParamArray operand = ir::NewParams(p, 1, t);
      ir::CopyParam(p, x, operand[0], true);
      t->params = operand;
      t->op = ir::o_ifodd;
      if (zero) ControlGraph::ExchangeSuccessors(p, n);
    } else {
      FoldBranch(p, n, 1, true);
    }
    d->flags |= ir::tf_silent;
    p.opt.changed = true;
  }
  ir::TraceHook(p, 'v', "Optimize.FindOdds finished (v)");
}

void FindExtraDeps(Proc& p) {
  ir::TraceHook(p, 'v', "Optimize.FindExtraDeps started (v)");
  ControlGraph::FindArcsDominators(p);
  ControlGraph::FindDominators(p);
  bool noOdds = Option("NOODDS");
  UseIndex index;
  do {
    p.opt.changed = false;
    for (std::int32_t n = 0; n < p.nNodes; ++n) {
      const ir::NodeType& node = Node(p, n);
      if (!node.alive || node.last == nullptr) continue;
      Triade* t = node.last;
      if (t->op == ir::o_ifeq && t->params.size() == 2) {
        PropagateEquality(p, index, t);
      } else if (t->op == ir::o_ifodd && !noOdds && IsVar(t->params[0])) {
        std::int32_t v = t->params[0]->index;
        for (Param* u = FirstUse(p, v); u != nullptr; u = u->nextUse) {
          Triade* w = u->triade;
          Param* x = nullptr;
          Param* k = nullptr;
          if (w == t || w->tag != ir::tag_var || w->op != ir::o_add || !VarAndConst(w, true, x, k)) continue;
          bool oddK = (Calc::CalcToInt64(k->Value(), 8) & 1) != 0;
          PropagateParity(p, t, w->res, oddK);
        }
        PropagateParity(p, t, v, false);
      }
    }
  } while (p.opt.changed);
  p.opt.changed = false;
  ir::TraceHook(p, 'v', "Optimize.FindExtraDeps finished (v)");
}

}  // namespace Optimize
