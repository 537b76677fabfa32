#include "natcomp/x86/Heuristics.h"

#include <algorithm>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Burg.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/p386.h"

namespace Heuristics {

using namespace RDefs;

namespace {

bool MinimalAlloc(const ir::Proc& p) { return p.reducedOpt; }

bool CarriesCheck(const ir::Triade* x) { return (x->flags & (ir::tf_mayTrap | ir::tf_checkOverflow)) != 0; }

// A 4-byte non-floating result without check.
bool PlainWordResult(const ir::Triade* u) {
  return !CarriesCheck(u) && u->resSize == 4 && u->resClass != ir::tc_float;
}

bool IsAddressNt(std::uint8_t kind) { return kind == nt_base || kind == nt_index || kind == nt_addr; }

std::int32_t LeafVar(const TREE* t) {
  return t->IsLeaf() && nc::Nil(t->operand)->kind == ir::pk_var ? t->operand->index : -1;
}

// Calls f for every use of v.
template <class F>
bool AllUses(ir::Proc& p, std::int32_t v, F f) {
  for (ir::Param* q = p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))].firstUse; q != nullptr; q = q->nextUse)
    if (!f(q, nc::Nil(q->triade))) return false;
  return true;
}

// Every use of v takes part of an address: an address computation, the
// address of a load or of a store.
bool UsesTakeAddressPart(ir::Proc& p, std::int32_t v) {
  return AllUses(p, v, [&](ir::Param* q, ir::Triade* u) {
    switch (u->op) {
      case ir::o_conv:
        return !CarriesCheck(u) && u->opSize == 4 && u->opClass != ir::tc_float && u->resSize == 4 &&
               u->resClass != ir::tc_float;
      case ir::o_add: return PlainWordResult(u);
      case ir::o_mul: return PlainWordResult(u) && p386::IsScaleConst(u->params[1]);
      case ir::o_sub: return PlainWordResult(u) && p386::IsImmOperand(p, u->params[1]);
      case ir::o_loadmem: return true;
      case ir::o_storemem: return q->paramNo == 0;
      default: return false;
    }
  });
}

// Every use of v is an address: of a load, of a store, or a constant offset
// from v whose result is one.
bool UsesTakeAddress(ir::Proc& p, std::int32_t v) {
  return AllUses(p, v, [&](ir::Param* q, ir::Triade* u) {
    switch (u->op) {
      case ir::o_add:
        return PlainWordResult(u) && p386::IsImmOperand(p, u->params[q->paramNo == 0 ? 1 : 0]) &&
               u->tag == ir::tag_var && UsesTakeAddress(p, u->res);
      case ir::o_sub:
        return PlainWordResult(u) && p386::IsImmOperand(p, u->params[1]) && u->tag == ir::tag_var &&
               UsesTakeAddress(p, u->res);
      case ir::o_loadmem: return true;
      case ir::o_storemem: return q->paramNo == 0;
      default: return false;
    }
  });
}

// The kids and kid nonterminals of t's rule for an address nonterminal; a
// rule without kids is one of a leaf (an internal failure otherwise).
int KidsOf(TREE* t, std::uint8_t kind, TREE* kids[3], const std::uint8_t*& nts) {
  std::uint16_t rule = t->rule[kind];
  int n = Burg::RuleKids(t, rule, kids);
  nts = BurgTables::RuleNts(rule);
  NC_ASSERT_CODE(n > 0 || t->IsLeaf(), nc::kAssertBackEnd);
  return n;
}

// The home of a value in a register or memory operand (or of an address
// input) still holds it at every use of v.
bool FoldedInputsIntact(ir::Proc& p, TREE* t, std::uint8_t kind, std::int32_t v) {
  if (IsAddressNt(kind)) {
    if (t->cost[kind] >= kImpossible) return false;
    TREE* kids[3];
    const std::uint8_t* nts = nullptr;
    int n = KidsOf(t, kind, kids, nts);
    if (n == 0) {
      std::int32_t y = LeafVar(t);
      return y < 0 || FoldedInputsIntact(p, nc::Nil(DefTree(p, y)), kind, v);
    }
    for (int i = 0; i < n; ++i)
      if (!FoldedInputsIntact(p, kids[i], nts[i], v)) return false;
    return true;
  }
  if (t->IsLeaf()) {
    std::int32_t y = LeafVar(t);
    return y < 0 || Color::HomeIntactAtUses(p, y, v);
  }
  std::int32_t y = t->DefinedVar();
  if (y == v) return false;
  return Color::HomeIntactAtUses(p, y, v);
}

void Relate(std::vector<Color::VarSet>& hookSets, std::int32_t a, std::int32_t b) {
  hookSets[static_cast<std::size_t>(a)].Add(b);
  hookSets[static_cast<std::size_t>(b)].Add(a);
}

void Relate(ir::Proc& p, std::int32_t a, std::int32_t b) { Relate(RDefs::Trees(p).hookSets, a, b); }

// The members of y's cluster, or y alone when it is not coloured.
template <class F>
void ForClusterOf(ir::Proc& p, std::int32_t y, F f) {
  if (!Color::IsColoured(p, y)) {
    f(y);
    return;
  }
  const Color::Cluster& c = Color::ColorOf(p).clusters[static_cast<std::size_t>(Color::ColorOf(p).homes[static_cast<std::size_t>(y)].cluster)];
  for (std::int32_t i = 0; i < c.count; ++i) f(c.members[static_cast<std::size_t>(i)]);
}

// y must stay alive wherever v is used.  `related` is scratch room for a
// copy of v's hook set, kept by the caller across calls so that the copy
// costs no allocation per call.
void HookVar(ir::Proc& p, std::int32_t y, std::int32_t v, std::vector<std::int32_t>& related) {
  Location& ly = Loc(p, y);
  const Location& lv = Loc(p, v);
  if (lv.hooked) {
    ly.hooked = 1;
    if (ly.owner == -1) ly.owner = v;
  }
  // The hook sets stay symmetric (interference is, and Relate adds both
  // ways): the variables whose sets hold v are those of v's own set.  The
  // set is copied first: relating y's cluster may add to it.
  std::vector<Color::VarSet>& hookSets = RDefs::Trees(p).hookSets;
  related.clear();
  hookSets[static_cast<std::size_t>(v)].ForEach([&](std::int32_t w) { related.push_back(w); });
  if (!related.empty())
    ForClusterOf(p, y, [&](std::int32_t m) {
      for (std::int32_t w : related) Relate(hookSets, m, w);
    });
  std::uint16_t crossings = p.vars[static_cast<std::size_t>(v)].crossings;
  std::int32_t profit = lv.profit;
  ForClusterOf(p, y, [&](std::int32_t m) {
    Loc(p, m).profit += profit;
    p.vars[static_cast<std::size_t>(m)].crossings |= crossings;
  });
}

// Hooks the inputs of the part of v's defining tree that the rules absorb.
void HookInputs(ir::Proc& p, TREE* t, std::uint8_t kind, std::int32_t v, std::vector<std::int32_t>& scratch) {
  if (IsAddressNt(kind)) {
    TREE* kids[3];
    const std::uint8_t* nts = nullptr;
    int n = KidsOf(t, kind, kids, nts);
    if (n == 0) {
      std::int32_t y = LeafVar(t);
      if (y >= 0) {
        HookInputs(p, nc::Nil(DefTree(p, y)), kind, v, scratch);
        if (Loc(p, y).owner == -1) Loc(p, y).owner = v;
      }
      return;
    }
    for (int i = 0; i < n; ++i) {
      HookInputs(p, kids[i], nts[i], v, scratch);
      std::int32_t y = p386::GetVarNumber(p, kids[i]);
      if (y >= 0 && Loc(p, y).owner == -1) Loc(p, y).owner = v;
    }
    return;
  }
  if (std::int32_t y = LeafVar(t); y >= 0) {
    HookVar(p, y, v, scratch);
  } else if (!t->IsLeaf()) {
    std::int32_t y2 = t->DefinedVar();
    if (y2 >= 0 && y2 != v) HookVar(p, y2, v, scratch);
  }
}

// The triads that evaluate x: its uses, or for a use folded into its
// user's tree, the triads that evaluate that user; path holds the folded
// users on the way (they consume x's value, and so are evaluated after it).
template <class F>
void ForEvaluators(ir::Proc& p, std::int32_t x, std::vector<std::int32_t>& path, F f) {
  for (ir::Param* q = p.vars[static_cast<std::size_t>(nc::Idx(x, p.nVars))].firstUse; q != nullptr; q = q->nextUse) {
    ir::Triade* u = q->triade;
    if (u == nullptr) continue;
    if (u->tag == ir::tag_var && u->res != x && static_cast<std::size_t>(u->res) < RDefs::Trees(p).locations.size() &&
        Loc(p, u->res).folded != 0 && path.size() < 64) {
      path.push_back(u->res);
      ForEvaluators(p, u->res, path, f);
      path.pop_back();
    } else {
      f(u);
    }
  }
}

// A folded variable's defining triad is evaluated inside the tree it is
// folded into, after the triads between them, some of which the same tree
// may evaluate first: the variables it reads that are not folded
// themselves (registers, addresses used in place) must live up to there,
// beside every variable defined in between but the users of its value.
void RelateFoldedInputs(ir::Proc& p, std::int32_t n) {
  std::vector<std::int32_t> path;
  for (std::int32_t v = 0; v < n; ++v) {
    if (Loc(p, v).folded == 0) continue;
    ir::Triade* d = p.vars[static_cast<std::size_t>(v)].def;
    if (d == nullptr) continue;
    std::vector<std::int32_t> inputs;
    for (ir::Param* q : d->params)
      if (q->kind == ir::pk_var && q->index != v && q->index < n && Loc(p, q->index).folded == 0)
        inputs.push_back(q->index);
    if (inputs.empty()) continue;
    path.clear();
    ForEvaluators(p, v, path, [&](ir::Triade* r) {
      if (r == d || r->node != d->node) return;
      for (ir::Triade* t = d->next; t != nullptr && t != r; t = t->next) {
        if (t->tag != ir::tag_var || t->res < 0 || t->res >= n) continue;
        if (std::find(path.begin(), path.end(), t->res) != path.end()) continue;
        for (std::int32_t y : inputs)
          if (y != t->res) Relate(p, y, t->res);
      }
    });
  }
}

// A variable's weight.
std::int32_t Weight(ir::Proc& p, std::int32_t v) { return Color::GetVarWeight(p, v); }

std::int32_t FloorDiv10(std::int32_t w) { return w >= 0 ? w / 10 : -((-w + 9) / 10); }

// Two clusters share no register when any member of one is related to any
// member of the other: then every member of one is related to every member
// of the other.  The pairs are found from the members' hook sets, all
// before any is related: relating the members of two clusters adds nothing
// between the members of any other pair, since clusters do not overlap.
// Two clusters of one member each are related already, the sets being
// symmetric: only the clusters of more than one member are looked at.
void RelateHookedClusters(ir::Proc& p) {
  const Color::ColorState& colour = Color::ColorOf(p);
  std::vector<Color::VarSet>& hookSets = RDefs::Trees(p).hookSets;
  std::vector<std::int32_t> clusterOf(hookSets.size(), -1);
  for (std::int32_t c = 0; c < colour.clusterCount; ++c) {
    const Color::Cluster& cl = colour.clusters[static_cast<std::size_t>(c)];
    for (std::int32_t i = 0; i < cl.count; ++i)
      clusterOf[static_cast<std::size_t>(nc::Idx(cl.members[static_cast<std::size_t>(i)], clusterOf.size()))] = c;
  }
  // Each pair once: seen[d] == c once d is paired with c; two clusters of
  // more than one member are paired from the lower.
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
  std::vector<std::int32_t> seen(static_cast<std::size_t>(colour.clusterCount), -1);
  for (std::int32_t c = 0; c < colour.clusterCount; ++c) {
    const Color::Cluster& cl = colour.clusters[static_cast<std::size_t>(c)];
    if (cl.count < 2) continue;
    for (std::int32_t i = 0; i < cl.count; ++i)
      hookSets[static_cast<std::size_t>(cl.members[static_cast<std::size_t>(i)])].ForEach([&](std::int32_t w) {
        std::int32_t d = static_cast<std::size_t>(w) < clusterOf.size() ? clusterOf[static_cast<std::size_t>(w)] : -1;
        if (d < 0 || d == c || seen[static_cast<std::size_t>(d)] == c) return;
        seen[static_cast<std::size_t>(d)] = c;
        if (colour.clusters[static_cast<std::size_t>(d)].count < 2 || c < d) pairs.emplace_back(c, d);
      });
  }
  for (const auto& [c1, c2] : pairs) {
    const Color::Cluster& a = colour.clusters[static_cast<std::size_t>(c1)];
    const Color::Cluster& b = colour.clusters[static_cast<std::size_t>(c2)];
    for (std::int32_t i = 0; i < a.count; ++i)
      for (std::int32_t j = 0; j < b.count; ++j)
        Relate(hookSets, a.members[static_cast<std::size_t>(i)], b.members[static_cast<std::size_t>(j)]);
  }
}

}  // namespace

bool Related(ir::Proc& p, std::int32_t a, std::int32_t b) {
  const std::vector<Color::VarSet>& hookSets = RDefs::Trees(p).hookSets;
  return hookSets[static_cast<std::size_t>(nc::Idx(a, hookSets.size()))].Contains(b) ||
         hookSets[static_cast<std::size_t>(nc::Idx(b, hookSets.size()))].Contains(a);
}

void RecalcHookedAndProfits(ir::Proc& p) {
  std::int32_t n = static_cast<std::int32_t>(RDefs::Trees(p).locations.size());
  RDefs::Trees(p).hookSets.assign(static_cast<std::size_t>(n), Color::VarSet(n));
  for (std::int32_t v = 0; v < n; ++v) {
    if (static_cast<std::size_t>(v) < Color::ColorOf(p).interference.size())
      RDefs::Trees(p).hookSets[static_cast<std::size_t>(v)] = Color::ColorOf(p).interference[static_cast<std::size_t>(v)];
    Location& l = Loc(p, v);
    l.profit = Weight(p, v);
    l.hooked = l.folded == 0;
  }
  RelateFoldedInputs(p, n);
  std::vector<std::int32_t> scratch;
  for (std::int32_t v = 0; v < n; ++v) {
    TREE* t = RDefs::Trees(p).defTrees.empty() ? nullptr : RDefs::DefTree(p, v);
    if (t == nullptr) continue;
    std::uint8_t kind = Loc(p, v).kind;
    if (kind == nt_mem) {
      if (t->op == ir::o_loadmem) HookInputs(p, nc::Nil(t->kid[0]), nt_addr, v, scratch);
      else if (t->op == ir::o_conv || t->op == ir::o_cast || t->op == ir::o_hiword)
        HookInputs(p, nc::Nil(t->kid[0]), nt_mem, v, scratch);
    } else if (IsAddressNt(kind)) {
      HookInputs(p, t, kind, v, scratch);
    }
  }
  RelateHookedClusters(p);
  // A long integer's pair of registers must not take a register of any
  // variable related to it (the sets are symmetric: those of its own set).
  std::vector<Color::VarSet>& hookSets = RDefs::Trees(p).hookSets;
  Color::VarSet& pass = RDefs::Trees(p).passHookSet;
  pass = Color::VarSet(n);
  for (std::int32_t v = 0; v < n; ++v) {
    const ir::Triade* d = p.vars[static_cast<std::size_t>(v)].def;
    if (d == nullptr || !p386::IsLongInt(p, d)) continue;
    hookSets[static_cast<std::size_t>(v)].ForEach([&](std::int32_t w) {
      if (w < n) pass.Add(w);
    });
  }
}

std::uint8_t ChooseLocKind(ir::Proc& p, TREE* t) {
  ir::Triade* x = nc::Nil(t->triad);
  std::int32_t v = t->DefinedVar();
  bool special = !Color::IsColoured(p, v);
  if (special && x->op == ir::o_loadmem) {
    std::int32_t uses = 0;
    bool sameNode = AllUses(p, v, [&](ir::Param*, ir::Triade* u) {
      ++uses;
      return u->node == x->node;
    });
    if (t->forbid[nt_mem] == 0 && Color::DefMovableToUses(p, x, v) && !MinimalAlloc(p) &&
        FoldedInputsIntact(p, nc::Nil(t->kid[0]), nt_addr, v) && sameNode && uses <= 2 &&
        !UsesTakeAddressPart(p, v))
      return nt_mem;
    special = false;
  }
  if (special && x->resClass != ir::tc_float) {
    if (x->op == ir::o_mul) {
      if (!CarriesCheck(x) && x->resSize == 4 && t->cost[nt_index] < kImpossible && UsesTakeAddressPart(p, v))
        return nt_index;
    } else if (x->op == ir::o_add || x->op == ir::o_sub) {
      if (x->op == ir::o_sub && !p386::IsImmOperand(p, x->params[1])) return nt_reg;
      if (CarriesCheck(x) || x->resSize != 4) return nt_reg;
      if (t->cost[nt_index] < kImpossible && UsesTakeAddressPart(p, v)) return nt_index;
      if (t->cost[nt_addr] < kImpossible && t->cost[nt_addr] < t->cost[nt_reg] && !MinimalAlloc(p) &&
          FoldedInputsIntact(p, t, nt_addr, v) && UsesTakeAddress(p, v))
        return nt_addr;
      if (t->cost[nt_base] < kImpossible &&
          (p386::IsImmOperand(p, x->params[0]) || p386::IsImmOperand(p, x->params[1])) && !MinimalAlloc(p) &&
          FoldedInputsIntact(p, t, nt_base, v) && UsesTakeAddressPart(p, v))
        return nt_base;
    }
  }
  // The default.
  if (x->resClass == ir::tc_float) {
    if (x->op == ir::o_unk38) return nt_val;
    return p386::CanStayInFReg(p, v) ? nt_freg : nt_val;
  }
  return x->resClass == ir::tc_arr ? nt_mem : nt_reg;
}

bool MayFoldInto(ir::Proc& p, TREE* t, std::uint8_t kind, std::int32_t v) {
  return !MinimalAlloc(p) && FoldedInputsIntact(p, t, kind, v);
}

bool InputIntactAtUses(ir::Proc& p, TREE* t, std::int32_t v) {
  if (!t->IsLeaf()) {
    std::int32_t y = t->DefinedVar();
    NC_ASSERT_CODE(y >= 0, nc::kAssertBackEnd);
    return Color::HomeIntactAtUses(p, y, v);
  }
  std::int32_t y = LeafVar(t);
  return y < 0 || Color::HomeIntactAtUses(p, y, v);
}

bool LoadMovableToUses(ir::Proc& p, TREE* t) {
  ir::Triade* x = nc::Nil(t->triad);
  return Color::DefMovableToUses(p, x, t->DefinedVar());
}

bool ComparableWeights(ir::Proc& p, TREE* t, std::int32_t w) {
  std::int32_t u;
  if (t->IsLeaf()) {
    u = LeafVar(t);
    if (u < 0) return true;
  } else {
    u = t->DefinedVar();
    NC_ASSERT_CODE(u >= 0, nc::kAssertBackEnd);
  }
  std::int32_t wu = Weight(p, u), ww = Weight(p, w);
  return FloorDiv10(ww) < wu && FloorDiv10(wu) < ww;
}

std::int32_t AddrModeVarCount(ir::Proc&, TREE* t) {
  if (t->goal == nt_mem && t->op == ir::o_loadmem) t = nc::Nil(t->kid[0]);
  return (t->addrMode.base.var != -1 ? 1 : 0) + (t->addrMode.index.var != -1 ? 1 : 0);
}

void Init() {
  NC_INIT_ONCE();
  RDefs::Init();
  Color::Init();
  p386::Init();
}

}  // namespace Heuristics
