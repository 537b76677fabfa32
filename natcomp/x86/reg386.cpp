#include "natcomp/x86/reg386.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/ir/irDump.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Heuristics.h"
#include "natcomp/x86/ProcGen.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/p386.h"
#include "natcomp/x86/r386.h"

namespace reg386 {

using RDefs::Loc;
using RDefs::Location;
using namespace RDefs;  // the nonterminal numbers

namespace {

constexpr std::uint8_t kNone = Emit::kNoReg;
constexpr std::uint8_t kLost = Emit::kLostReg;

void Note(ir::Proc& p, const char* name, std::initializer_list<std::int64_t> values) {
  if (Probe* probe = ProbeOf(p); probe != nullptr) probe->Called(name, values);
}

bool IsReg(std::uint8_t r) { return r < 8; }
bool Free(ir::Proc& p, std::uint8_t r) { return (Regs(p).allowedRegs & Bit(r)) != 0; }

void Take(ir::Proc& p, std::uint8_t r) {
  Regs(p).allowedRegs &= ~Bit(r);
  Regs(p).usedRegs |= Bit(r);
}

std::uint16_t& Flags(ir::Proc& p, std::int32_t v) { return p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))].crossings; }

bool HasVar(ir::Proc& p, std::int32_t v) { return v >= 0 && static_cast<std::size_t>(v) < RDefs::Trees(p).locations.size(); }

bool InPassHookSet(ir::Proc& p, std::int32_t v) { return RDefs::Trees(p).passHookSet.Contains(v); }

bool CallCrossing(ir::Proc& p, std::int32_t v) { return (Flags(p, v) & (Color::cr_call | Color::cr_retried)) != 0; }

// EAX for a variable that lives across an x87 operation storing the status
// word there costs a save and a reload around it: a register offered to v
// without a choice is refused then, as the allocator's own choice avoids it.
bool EaxClobberedFor(ir::Proc& p, std::int32_t v, std::uint8_t r) {
  return r == Emit::EAX && (Flags(p, v) & Color::cr_float) != 0;
}

std::int32_t Weight(ir::Proc& p, std::int32_t v) { return Loc(p, v).profit; }

// The scratch preference over the non-empty candidate set k.
std::uint8_t Prefer(ir::Proc& p, std::uint32_t k) {
  std::uint32_t pref = ((Regs(p).defaultRegs & 0x17) | Regs(p).usedRegs) & k;
  std::uint32_t q = pref & ~Bit(Regs(p).regHint);
  if (q == 0) q = pref;
  if (pref == 0) q = k;
  for (std::uint8_t r = 0; r < 8; ++r)
    if ((q & Bit(r)) != 0 && UseCount(p, r) <= 0) return r;
  NC_FAIL(nc::kAssertBackEnd);
}

const TREE* DefTreeOf(ir::Proc& p, std::int32_t v) {
  const std::vector<TREE*>& defTrees = RDefs::Trees(p).defTrees;
  return defTrees.empty() || static_cast<std::size_t>(v) >= defTrees.size() ? nullptr
                                                                           : defTrees[static_cast<std::size_t>(v)];
}

// The registers of a variable whose location is l and whose defining tree
// is d (NIL: none) that count as busy, by the location's kind.
std::uint32_t RegsOf(const Location& l, const TREE* d) {
  std::uint32_t b = 0;
  auto add = [&](std::uint8_t r) {
    if (r != kNone) b |= Bit(r);
  };
  switch (l.kind) {
    case nt_reg: add(l.reg); break;
    case nt_mem:
    case nt_addr:
      add(l.reg);
      if (d != nullptr) {
        add(d->addrMode.base.reg);
        add(d->addrMode.index.reg);
      }
      break;
    case nt_base:
      if (d != nullptr) add(d->addrMode.base.reg);
      break;
    case nt_index:
      if (d != nullptr) add(d->addrMode.index.reg);
      break;
    default: break;
  }
  return b;
}

// The registers of u that count as busy, by u's location kind.
std::uint32_t RegsOfLocation(ir::Proc& p, std::int32_t u) { return RegsOf(Loc(p, u), DefTreeOf(p, u)); }

bool HolderInCluster(ir::Proc& p, std::uint8_t r, const std::vector<std::int32_t>& members) {
  return IsReg(r) && std::find(members.begin(), members.end(), RegVar(p, r)) != members.end();
}

// t's placements hold their variables: t is among the nodes of each.
void NoteMentions(RegState::Mentions& m, TREE* t) {
  for (const Emit::RegPlacement* pl : {&t->result, &t->addrMode.base, &t->addrMode.index}) {
    if (pl->var < 0 || static_cast<std::size_t>(pl->var) >= m.nodes.size()) continue;
    std::vector<TREE*>& nodes = m.nodes[static_cast<std::size_t>(pl->var)];
    if (nodes.empty() || nodes.back() != t) nodes.push_back(t);
  }
}

// Calls f for every tree node of the statement of root r (a root's tree
// only, not the roots after it).
template <class F>
void ForTreeNodes(TREE* r, std::vector<TREE*>& stack, F f) {
  for (TREE* t = r; t != nullptr;) {
    f(t);
    TREE* next = nullptr;
    for (TREE* k : t->kid)
      if (k == nullptr) continue;
      else if (next == nullptr) next = k;
      else stack.push_back(k);
    if (next == nullptr && !stack.empty()) {
      next = stack.back();
      stack.pop_back();
    }
    t = next;
  }
}

// Calls f for every root of the forests of the procedure.
template <class F>
void ForRoots(ir::Proc& p, F f) {
  for (TREE* root : RDefs::Trees(p).forests)
    for (TREE* r = root; r != nullptr; r = r->nextRoot) f(r);
}

// The tree nodes whose placements hold each variable now.
void BuildMentions(ir::Proc& p, RegState::Mentions& m) {
  m.nodes.assign(RDefs::Trees(p).locations.size(), {});
  m.built = true;
  std::vector<TREE*> stack;
  stack.reserve(64);
  ForRoots(p, [&](TREE* r) { ForTreeNodes(r, stack, [&](TREE* t) { NoteMentions(m, t); }); });
}

// Every placement of a member of the set in the trees of the procedure
// loses its register.  Only the nodes known to have held a member are
// looked at (every tree while IR verification is on, to check that
// nothing is left).
void LosePlacements(ir::Proc& p, const std::vector<std::int32_t>& members) {
  // Most placements hold no variable or another one: the cheap tests come
  // first, and a cluster of one (the usual case) is one comparison.
  const std::int32_t only = members.size() == 1 ? members.front() : -1;
  auto member = [&](std::int32_t v) {
    return only >= 0 ? v == only : std::find(members.begin(), members.end(), v) != members.end();
  };
  auto hit = [&](Emit::RegPlacement& pl) {
    if (pl.var >= 0 && pl.reg != kNone && member(pl.var)) pl.reg = kLost;
  };
  auto lose = [&](TREE* t) {
    hit(t->result);
    hit(t->addrMode.base);
    hit(t->addrMode.index);
  };
  // Each root's tree is walked in turn: the stack holds one tree's pending
  // kids, not every root of the procedure at once.
  std::vector<TREE*> stack;
  stack.reserve(64);
  RegState::Mentions& m = Regs(p).mentions;
  if (!m.built) BuildMentions(p, m);
  for (std::int32_t v : members)
    if (v >= 0 && static_cast<std::size_t>(v) < m.nodes.size())
      for (TREE* t : m.nodes[static_cast<std::size_t>(v)]) lose(t);
  // The statement being reduced: the rule actions under way may have
  // written placements they have not told of yet.
  if (TREE* r = Regs(p).reducing; r != nullptr) {
    while (r->parent != nullptr) r = r->parent;
    ForTreeNodes(r, stack, lose);
  }
  if (irDump::Verifying())
    ForRoots(p, [&](TREE* r) {
      ForTreeNodes(r, stack, [&](TREE* t) {
        for (const Emit::RegPlacement* pl : {&t->result, &t->addrMode.base, &t->addrMode.index}) {
          NC_ASSERT_CODE(pl->var < 0 || pl->reg == kNone || pl->reg == kLost || !member(pl->var), nc::kAssertBackEnd);
        }
      });
    });
}

}  // namespace

// ---------------------------------------------------------------------------

std::uint32_t SizeMask(std::int32_t size) {
  switch (size) {
    case 1: return 0x0F;
    case 2:
    case 4: return 0xFF;
    case 8: return 0x01;
    default: return 0;
  }
}

void FatalFault(std::int32_t number, const xiEnv::TPOS& pos) {
  try {
    if (xiEnv::errors != nullptr) xiEnv::errors->FaultMsg(pos, number, nc::Args{});
  } catch (...) {
  }
  std::exit(9);
}

std::int32_t VarSize(ir::Proc& p, std::int32_t v) {
  const ir::Triade* d = p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))].def;
  return d != nullptr ? d->resSize : 4;
}

std::vector<std::int32_t> ClusterOf(ir::Proc& p, std::int32_t v) {
  if (Color::IsColoured(p, v) && static_cast<std::size_t>(v) < Color::ColorOf(p).homes.size()) {
    std::int32_t c = Color::ColorOf(p).homes[static_cast<std::size_t>(v)].cluster;
    if (c >= 0 && static_cast<std::size_t>(c) < Color::ColorOf(p).clusters.size()) {
      const Color::Cluster& cl = Color::ColorOf(p).clusters[static_cast<std::size_t>(c)];
      if (cl.count > 0) return std::vector<std::int32_t>(cl.members.begin(), cl.members.begin() + cl.count);
    }
  }
  return {v};
}

bool IsAlias(ir::Proc& p, std::int32_t v) { return HasVar(p, v) && Loc(p, v).folded != 0; }

bool IsAddressOnly(ir::Proc& p, std::int32_t v) {
  auto addressArith = [](const ir::Triade* t) {
    return t->resSize == 4 && t->resClass != ir::tc_float && (t->flags & (ir::tf_mayTrap | ir::tf_checkOverflow)) == 0;
  };
  for (ir::Param* q = p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))].firstUse; q != nullptr; q = q->nextUse) {
    const ir::Triade* t = q->triade;
    if (t == nullptr) return false;
    switch (t->op) {
      case ir::o_add:
        if (!addressArith(t)) return false;
        break;
      case ir::o_loadmem: break;
      case ir::o_storemem:
        if (q->paramNo != 0) return false;
        break;
      case ir::o_sub: {
        if (!addressArith(t) || t->params.size() < 2) return false;
        const ir::Param* k = t->params[1];
        bool constant = k->kind == ir::pk_intconst || k->kind == ir::pk_realconst || k->kind == ir::pk_proc ||
                        (k->kind == ir::pk_addr && (k->index == ir::kNoLocal || ir::IsOuterLocal(p, k->index)));
        if (!constant) return false;
        break;
      }
      default: return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The holders of registers

namespace {

constexpr int kAddressHolders = 8;

// The entry of the holders a location belongs in, -1 none.
int HolderEntry(const Location& l) {
  if (l.kind == nt_reg) return IsReg(l.reg) ? l.reg : -1;
  if (l.kind >= nt_mem && l.kind <= nt_addr) return kAddressHolders;
  return -1;
}

void BuildHolders(ir::Proc& p, RegState::Holders& h) {
  const std::vector<Location>& locations = RDefs::Trees(p).locations;
  for (std::vector<std::int32_t>& m : h.members) m.clear();
  h.any.assign((locations.size() + 63) / 64, 0);
  h.entry.assign(locations.size(), -1);
  h.at.assign(locations.size(), 0);
  for (std::size_t v = 0; v < locations.size(); ++v)
    if (int e = HolderEntry(locations[v]); e >= 0) {
      h.entry[v] = static_cast<std::int8_t>(e);
      h.at[v] = static_cast<std::int32_t>(h.members[e].size());
      h.members[e].push_back(static_cast<std::int32_t>(v));
      h.any[v / 64] |= std::uint64_t{1} << (v % 64);
    }
  h.built = true;
}

bool HoldersCurrent(ir::Proc& p) {
  const RegState::Holders& h = Regs(p).holders;
  return h.built && h.entry.size() == RDefs::Trees(p).locations.size();
}

// The holders, made when they are not.
RegState::Holders& CurrentHolders(ir::Proc& p) {
  RegState::Holders& h = Regs(p).holders;
  if (!HoldersCurrent(p)) BuildHolders(p, h);
  return h;
}

// The number of holders of the registers of set and of address modes.
std::size_t HolderCount(const RegState::Holders& h, std::uint32_t set) {
  std::size_t n = h.members[kAddressHolders].size();
  for (int r = 0; r < 8; ++r)
    if ((set & Bit(static_cast<std::uint8_t>(r))) != 0) n += h.members[r].size();
  return n;
}

// The holders, made when they are not, when looking at those of the
// registers of set and of address modes is cheaper than walking `beside`,
// the hook set of the variable asked about: it holds 64 variables or more,
// and `share` times as many as the holders.  NIL when it is not.
RegState::Holders* HoldersFor(ir::Proc& p, const Color::VarSet& beside, std::uint32_t set, std::size_t share) {
  if (beside.Bound() < 64 || !beside.AtLeast(64)) return nullptr;
  RegState::Holders& h = CurrentHolders(p);
  std::size_t need = share * HolderCount(h, set) + 1;
  return need <= beside.Bound() && beside.AtLeast(static_cast<std::int32_t>(need)) ? &h : nullptr;
}

}  // namespace

void NoteLocation(ir::Proc& p, std::int32_t v) {
  if (!HoldersCurrent(p) || v < 0 || static_cast<std::size_t>(v) >= RDefs::Trees(p).locations.size()) return;
  RegState::Holders& h = Regs(p).holders;
  auto i = static_cast<std::size_t>(v);
  int from = h.entry[i], to = HolderEntry(RDefs::Trees(p).locations[i]);
  if (from == to) return;
  if (from >= 0) {
    // The last member takes v's place.
    std::vector<std::int32_t>& m = h.members[from];
    std::int32_t last = m.back();
    m[static_cast<std::size_t>(h.at[i])] = last;
    h.at[static_cast<std::size_t>(last)] = h.at[i];
    m.pop_back();
  }
  h.entry[i] = static_cast<std::int8_t>(to);
  if (to >= 0) {
    h.at[i] = static_cast<std::int32_t>(h.members[to].size());
    h.members[to].push_back(v);
    h.any[i / 64] |= std::uint64_t{1} << (i % 64);
  } else {
    h.any[i / 64] &= ~(std::uint64_t{1} << (i % 64));
  }
}

void NotePlacements(ir::Proc& p, TREE* t) {
  RegState::Mentions& m = Regs(p).mentions;
  if (t == nullptr || !m.built) return;
  NoteMentions(m, t);
  for (TREE* k : t->kid)
    if (k != nullptr) NoteMentions(m, k);
}

void ForgetHolders(ir::Proc& p) {
  Regs(p).holders.built = false;
  Regs(p).mentions.built = false;
}

void CheckHolders(ir::Proc& p) {
  if (!HoldersCurrent(p)) return;
  const RegState::Holders& kept = Regs(p).holders;
  RegState::Holders made;
  BuildHolders(p, made);
  for (std::size_t v = 0; v < made.entry.size(); ++v) {
    int e = kept.entry[v];
    NC_ASSERT_CODE(e == made.entry[v], nc::kAssertBackEnd);
    if (e >= 0) {
      const std::vector<std::int32_t>& m = kept.members[e];
      NC_ASSERT_CODE(static_cast<std::size_t>(kept.at[v]) < m.size() &&
                         m[static_cast<std::size_t>(kept.at[v])] == static_cast<std::int32_t>(v),
                     nc::kAssertBackEnd);
    }
  }
  for (int e = 0; e <= kAddressHolders; ++e)
    NC_ASSERT_CODE(kept.members[e].size() == made.members[e].size(), nc::kAssertBackEnd);
  NC_ASSERT_CODE(kept.any == made.any, nc::kAssertBackEnd);
}

// ---------------------------------------------------------------------------
// Register choice

namespace {

// The variable of least weight held by a register of the set that is in
// use and could go to memory (at: its register); -1 when there is none.
std::int32_t CheapestHeld(ir::Proc& p, std::uint32_t allowed, std::uint8_t& at) {
  std::int32_t best = INT_MAX, victim = -1;
  for (std::uint8_t r = 0; r < 8; ++r) {
    if ((allowed & Bit(r)) == 0 || UseCount(p, r) <= 0) continue;
    std::int32_t u = RegVar(p, r);
    if (!HasVar(p, u) || IsAlias(p, u)) continue;
    const Location& l = Loc(p, u);
    bool candidate = (l.kind == nt_reg && l.reg != kLost) || l.kind == nt_mem || (l.kind == nt_val && l.spillRequest == 0);
    if (candidate && Weight(p, u) < best) {
      best = Weight(p, u);
      victim = u;
      at = r;
    }
  }
  return victim;
}

}  // namespace

std::uint8_t ChooseReg(ir::Proc& p, std::uint32_t allowed, std::int32_t size) {
  if (size == 8) {
    if (!Free(p, Emit::EDX)) FreeRegBySpill(p, Bit(Emit::EDX), 4);
    if (!Free(p, Emit::EAX)) FreeRegBySpill(p, Bit(Emit::EAX), 4);
    for (std::uint8_t r : {Emit::EAX, Emit::EDX}) {
      Take(p, r);
      UseCount(p, r) = 0;
      RegVar(p, r) = -1;
    }
    return Emit::EAX;
  }
  // A register for a value of its own statement keeps away from EAX and
  // EDX when the procedure has long variables, unless no other is left.
  std::uint32_t keptForLongs = p386::HasLongVars(p) ? allowed & kPairRegs : 0;
  allowed &= ~keptForLongs;
  if (size == 1) allowed &= kByteRegs;
  std::uint32_t k = allowed & Regs(p).allowedRegs;
  std::uint8_t r;
  if (k == 0) {
    if ((allowed & Regs(p).defaultRegs) == 0 && r386::Substitute(p) == nullptr) {
      // The offer holds no register a value of this size may take (a byte
      // value while the 64-bit values keep EAX and EDX and the statement
      // still needs ECX and EBX): the cheapest variable in any register
      // goes to memory and the round is repeated without it.  (Substituted
      // actions keep approximate bookkeeping and share a register.)
      std::uint8_t at = kNone;
      std::int32_t victim = CheapestHeld(p, Regs(p).defaultRegs, at);
      if (victim >= 0) {
        DemoteVar(p, victim, size);
        throw RDefs::RegAllocSource();
      }
    }
    r = FreeRegBySpill(p, allowed & Regs(p).defaultRegs, size, keptForLongs);
  } else {
    r = Prefer(p, k);
    Regs(p).regHint = r;
  }
  Take(p, r);
  UseCount(p, r) = 0;
  RegVar(p, r) = -1;
  return r;
}

std::uint32_t BusyRegsOfOwners(ir::Proc& p, std::int32_t v) {
  std::uint32_t busy = 0;
  for (int guard = 0; guard < 64 && HasVar(p, v) && Loc(p, v).owner >= 0 && Loc(p, v).owner != v && HasVar(p, Loc(p, v).owner);
       ++guard) {
    v = Loc(p, v).owner;
    busy |= BusyRegsOfOthers(p, v);
  }
  return busy;
}

namespace {
// The variables an address used in place is folded into further on: the
// uses of v whose own location is a memory operand or an address, and
// theirs in turn.  They become v's owners only when their statements are
// reduced, after a register has been chosen for v's address, which lives as
// long as the last of them.
std::vector<std::int32_t> FoldedUses(ir::Proc& p, std::int32_t v) {
  std::vector<std::int32_t> seen{v};
  for (std::size_t i = 0; i < seen.size() && seen.size() < 64; ++i)
    for (ir::Param* q = p.vars[static_cast<std::size_t>(nc::Idx(seen[i], p.nVars))].firstUse; q != nullptr;
         q = q->nextUse) {
      const ir::Triade* u = q->triade;
      if (u == nullptr || u->op == ir::o_fi || u->tag != ir::tag_var) continue;
      std::int32_t w = u->res;
      if (HasVar(p, w) && Loc(p, w).kind >= nt_mem && Loc(p, w).kind <= nt_addr &&
          std::find(seen.begin(), seen.end(), w) == seen.end())
        seen.push_back(w);
    }
  seen.erase(seen.begin());
  return seen;
}

// Every free register of k is bound to a variable living beside v (a
// memory operand or an address used in place), beside one of its owners or
// beside an address it is folded into: one held for v now would be
// overwritten when that variable is defined before v's uses.  Sends the
// variable of least weight to memory that frees one of them (v itself when
// it is a memory operand, which then is loaded at its definition) and
// returns whether one was found.
bool SpillBesideHeld(ir::Proc& p, std::int32_t v, std::uint32_t k, std::int32_t size) {
  std::int32_t best = INT_MAX, victim = -1;
  auto consider = [&](std::int32_t u) {
    if (!HasVar(p, u) || IsAlias(p, u)) return;
    const Location& l = Loc(p, u);
    if (l.spillRequest != 0 || Weight(p, u) >= best) return;
    if (u == v ? l.kind != nt_mem : l.kind != nt_reg || !IsReg(l.reg) || l.reg == kLost || (k & Bit(l.reg)) == 0)
      return;
    best = Weight(p, u);
    victim = u;
  };
  std::size_t n = std::min(RDefs::Trees(p).locations.size(), RDefs::Trees(p).hookSets.size());
  auto besides = [&](std::int32_t x) {
    if (x >= 0 && static_cast<std::size_t>(x) < n)
      RDefs::Trees(p).hookSets[static_cast<std::size_t>(x)].ForEach([&](std::int32_t u) {
        if (static_cast<std::size_t>(u) >= n) return;
        consider(u);
        // The registers of an address used in place are those of the
        // variables it is formed from.
        const Location& l = Loc(p, u);
        const TREE* d = DefTreeOf(p, u);
        if (l.kind >= nt_mem && l.kind <= nt_addr && d != nullptr)
          for (const Emit::RegPlacement* pl : {&d->addrMode.base, &d->addrMode.index})
            if (IsReg(pl->reg) && (k & Bit(pl->reg)) != 0) consider(pl->var);
      });
  };
  consider(v);
  besides(v);
  std::int32_t w = v;
  for (int guard = 0; guard < 64 && HasVar(p, w) && Loc(p, w).owner >= 0 && Loc(p, w).owner != w; ++guard) {
    w = Loc(p, w).owner;
    besides(w);
  }
  for (std::int32_t u : FoldedUses(p, v)) besides(u);
  if (victim < 0) return false;
  DemoteVar(p, victim, size);
  return true;
}
}  // namespace

std::uint8_t ChooseHeldReg(ir::Proc& p, TREE* t, std::uint32_t allowed, std::int32_t size) {
  TREE* root = t;
  while (root->parent != nullptr) root = root->parent;
  std::int32_t v = root->IsLeaf() ? -1 : root->DefinedVar();
  if (size != 8 && HasVar(p, v) && Loc(p, v).kind >= nt_mem && Loc(p, v).kind <= nt_addr) {
    // The register lives as long as the root's variable, its owners and
    // the addresses it is folded into.
    std::uint32_t busy = BusyRegsOfOthers(p, v) | BusyRegsOfOwners(p, v);
    for (std::int32_t u : FoldedUses(p, v)) busy |= BusyRegsOfOthers(p, u);
    std::uint32_t k = allowed & Regs(p).allowedRegs;
    if (p386::HasLongVars(p)) k &= ~kPairRegs;
    if (size == 1) k &= kByteRegs;
    if (k != 0 && (busy & Bit(Prefer(p, k))) != 0 && (k & ~busy) != 0) allowed &= ~busy;
    // None is free of them: the round is repeated without one of those
    // variables in a register (the choice below only lets it go on).
    else if (k != 0 && (k & ~busy) == 0 && !Regs(p).finalPass) SpillBesideHeld(p, v, k, size);
  }
  return ChooseReg(p, allowed, size);
}

std::uint8_t PickScratchReg(ir::Proc& p, std::uint32_t set) {
  std::uint8_t r = Prefer(p, set);
  Regs(p).regHint = r;
  return r;
}

std::uint8_t RegOfVar(ir::Proc& p, std::int32_t v, std::uint32_t set) {
  if ((opAttrs::target.option_word & Options::kNoOptimize) != 0 || v < 0) return kNone;
  if (v < p.nVars && VarSize(p, v) == 8)
    return RegVar(p, Emit::EAX) == v && RegVar(p, Emit::EDX) == v ? std::uint8_t{Emit::EAX} : kNone;
  for (std::uint8_t r = 0; r < 8; ++r)
    if ((set & Bit(r)) != 0 && RegVar(p, r) == v) return r;
  return kNone;
}

namespace {
// The registers held by the variables v interferes with.
std::uint32_t HeldByInterfering(ir::Proc& p, std::int32_t v) {
  std::uint32_t b = 0;
  if (!HasVar(p, v)) return 0;
  // The variables v interferes with are the members of its hook set (the
  // sets are symmetric): only those are looked at, not every variable.
  const RDefs::TreeState& trees = RDefs::Trees(p);
  auto n = static_cast<std::int32_t>(std::min(trees.locations.size(), trees.hookSets.size()));
  // A folded variable lives only inside the statement it is folded into:
  // outside the nodes of its uses the registers of its location (its
  // register, or those of the address it stands for) are the ones it was
  // computed or addressed in there, and count only while one of them is
  // taken.  Once given back they hold no value of the variable, and
  // keeping them from the variables the folded one's cluster interferes
  // with could leave a variable no register at all.
  std::int32_t node = r386::Frame(p).currentNode;
  auto holdsValue = [&](std::int32_t u) {
    const Location& l = Loc(p, u);
    if (!IsAlias(p, u)) return true;
    if (l.kind == nt_reg) {
      if (!IsReg(l.reg) || !Free(p, l.reg)) return true;
    } else if (l.kind < nt_mem || l.kind > nt_addr || (RegsOfLocation(p, u) & ~Regs(p).allowedRegs) != 0) {
      return true;
    }
    for (ir::Param* q = p.vars[static_cast<std::size_t>(nc::Idx(u, p.nVars))].firstUse; q != nullptr; q = q->nextUse)
      if (q->triade == nullptr || q->triade->node == node) return true;
    return false;
  };
  // A variable whose registers are all counted already (in a procedure of
  // thousands of variables live at once, most of them hold none) adds
  // nothing: the walk over its uses is left out.
  // The locations and trees are looked up here once, not for each member.
  const std::vector<Location>& locations = trees.locations;
  const std::vector<TREE*>& defTrees = trees.defTrees;
  auto regsOf = [&](std::int32_t u) {
    const Location& l = locations[static_cast<std::size_t>(u)];
    // A variable in a register holds that one alone (its defining tree
    // adds nothing); most of the members are such.
    if (l.kind == nt_reg) return Bit(l.reg);
    const TREE* d = static_cast<std::size_t>(u) < defTrees.size() ? defTrees[static_cast<std::size_t>(u)] : nullptr;
    return RegsOf(l, d);
  };
  auto everyMember = [&] {
    std::uint32_t held = 0;
    trees.hookSets[static_cast<std::size_t>(v)].ForEach([&](std::int32_t u) {
      if (u == v || u >= n || locations[static_cast<std::size_t>(u)].kind == nt_val) return;
      std::uint32_t regs = regsOf(u);
      if ((regs & ~held) != 0 && holdsValue(u)) held |= regs;
    });
    return held;
  };
  if (v >= n) return b;
  const Color::VarSet& beside = trees.hookSets[static_cast<std::size_t>(v)];
  // A set held as bits meets the holders a word at a time, the cost its
  // words and the holders that live beside v, whatever the number of
  // holders: each adds the registers of its location that are not counted
  // yet when it holds their value.
  if (beside.Bound() >= 64 && beside.Dense()) {
    const RegState::Holders& held = CurrentHolders(p);
    beside.AnyAlsoIn(held.any, [&](std::int32_t u) {
      if (u == v || u >= n) return false;
      int e = held.entry[static_cast<std::size_t>(u)];
      std::uint32_t regs = e == kAddressHolders ? regsOf(u) : Bit(static_cast<std::uint8_t>(e));
      if ((regs & ~b) != 0 && holdsValue(u)) b |= regs;
      return false;
    });
    if (irDump::Verifying()) NC_ASSERT_CODE(b == everyMember(), nc::kAssertBackEnd);
    return b;
  }
  // Else the holders, when the set holds twice as many variables (each
  // holder is looked at more slowly than a member of the set is walked;
  // holders one after another in one register, many short lives, may
  // outnumber the set).
  RegState::Holders* h = HoldersFor(p, beside, 0xFF, 2);
  if (h == nullptr) return everyMember();
  // For each register its holders until one that lives beside v holds its
  // value; the one found goes first among that register's holders: the
  // next variable asked about most likely lives beside it too.  Then the
  // variables kept in address modes.
  for (std::uint8_t r = 0; r < 8; ++r) {
    std::vector<std::int32_t>& m = h->members[r];
    for (std::size_t i = 0; i < m.size(); ++i) {
      std::int32_t u = m[i];
      if (u == v || u >= n || !beside.Contains(u) || !holdsValue(u)) continue;
      b |= Bit(r);
      if (i != 0) {
        std::swap(m[0], m[i]);
        h->at[static_cast<std::size_t>(m[0])] = 0;
        h->at[static_cast<std::size_t>(m[i])] = static_cast<std::int32_t>(i);
      }
      break;
    }
  }
  for (std::int32_t u : h->members[kAddressHolders]) {
    if (u == v || u >= n) continue;
    std::uint32_t regs = regsOf(u);
    if ((regs & ~b) != 0 && beside.Contains(u) && holdsValue(u)) b |= regs;
  }
  if (irDump::Verifying()) NC_ASSERT_CODE(b == everyMember(), nc::kAssertBackEnd);
  return b;
}
}  // namespace

std::uint32_t BusyRegsOfOthers(ir::Proc& p, std::int32_t v) {
  std::uint32_t b = HeldByInterfering(p, v);
  if (HasVar(p, v) && VarSize(p, v) != 8 && InPassHookSet(p, v)) b |= kPairRegs;
  return b;
}

namespace {
// The registers v may take: not EAX and EDX when they are kept for the long
// variables it is related to, or when it only forms addresses.
std::uint32_t UsableRegs(ir::Proc& p, std::int32_t v, bool pair) {
  return (!pair && InPassHookSet(p, v)) || IsAddressOnly(p, v) ? ~kPairRegs : ~0u;
}

// The last resort when every register of allowed is held for an address
// used in place: a variable whose location is a memory operand or an
// address keeps the registers of its base and index taken to its last use,
// across nodes when it lives beyond its own, and their holder (a folded
// load, or a variable in its home loaded only to form the address) has
// nothing to give up itself.  The lightest such variable is sent to memory
// (its address is then computed once and its value read from its slot
// where it is used) and the round is abandoned, since the register stays
// taken in this one.  Returns without a victim.
void SpillInPlaceHolder(ir::Proc& p, std::uint32_t allowed, std::int32_t size) {
  std::int32_t best = INT_MAX, victim = -1;
  std::int32_t n = static_cast<std::int32_t>(RDefs::Trees(p).locations.size());
  for (std::int32_t w = 0; w < n; ++w) {
    const Location& l = Loc(p, w);
    if (IsAlias(p, w) || l.hooked == 0 || l.spillRequest != 0 || l.kind < nt_mem || l.kind > nt_addr) continue;
    const TREE* d = DefTreeOf(p, w);
    if (d == nullptr) continue;
    for (const Emit::RegPlacement* pl : {&d->addrMode.base, &d->addrMode.index}) {
      std::uint8_t r = pl->reg;
      bool held = IsReg(r) && (allowed & Bit(r)) != 0 && pl->var >= 0 && RegVar(p, r) == pl->var && UseCount(p, r) > 0;
      if (held && (victim < 0 || Weight(p, w) < best)) {
        best = Weight(p, w);
        victim = w;
      }
    }
  }
  if (victim < 0) return;
  DemoteVar(p, victim, size);
  throw RDefs::RegAllocSource();
}

// No register of allowed can be had.  A trial pass that has already given
// a variable up this round goes on only to find more of them at once: the
// registers it sees are those of choices the next pass will not make, so
// running out of them here says nothing of that pass, which is started
// instead.  Otherwise the holder of an address used in place goes; failing
// that, a free register of lastResort is taken, and failing that the
// procedure cannot be compiled.  lastResort holds the pair registers that
// the caller kept from the value only because long variables live in the
// procedure (or beside the value): they are a preference, which yields to
// a value that has no other place.
std::uint8_t NoRegisterLeft(ir::Proc& p, std::uint32_t allowed, std::int32_t size, std::uint32_t lastResort) {
  SpillInPlaceHolder(p, allowed, size);
  if (Regs(p).redoNeeded && !Regs(p).finalPass) throw RDefs::RegAllocSource();
  for (std::uint8_t r = 0; r < 8; ++r)
    if ((lastResort & Regs(p).defaultRegs & Bit(r)) != 0 && Free(p, r)) return r;
  FatalFault(951, xiEnv::nullPos);
}
}  // namespace

std::uint8_t AllocVarReg(ir::Proc& p, std::int32_t v, std::uint32_t allowed, bool pair, bool take, bool thisOnly) {
  Note(p, "AllocVarReg", {v, allowed, pair ? 1 : 0});
  if (Probe* probe = ProbeOf(p); probe != nullptr) probe->BeforeAllocVarReg(p, v);
  Location& l = Loc(p, v);
  std::uint32_t keptForLongs = allowed & ~UsableRegs(p, v, pair);
  allowed &= ~keptForLongs;
  std::uint8_t r = l.reg;
  if (r == kNone) {
    std::vector<std::int32_t> members = ClusterOf(p, v);
    bool byte = VarSize(p, v) == 1;
    for (std::int32_t m : members) byte = byte || VarSize(p, m) == 1;
    if (byte) allowed &= kByteRegs;
    std::uint32_t busy = BusyRegsOfOthers(p, v);
    std::uint32_t k = allowed & Regs(p).allowedRegs & ~busy;
    if (pair) {
      std::uint32_t a = Regs(p).allowedRegs & ~busy;
      r = Emit::EAX;
      if ((a & Bit(Emit::EDX)) == 0 && ChooseSpill(p, v, Bit(Emit::EDX), thisOnly) == kLost) r = kLost;
      if (r != kLost && (k & Bit(Emit::EAX)) == 0) r = ChooseSpill(p, v, Bit(Emit::EAX), thisOnly);
    } else if (k == 0) {
      r = ChooseSpill(p, v, allowed & Regs(p).defaultRegs, thisOnly, keptForLongs & kPairRegs);
    } else {
      std::uint16_t f = Flags(p, v);
      if ((f & Color::cr_edxeax) != 0) {
        std::uint32_t k2 = k & ~kPairRegs;
        if (k2 != 0) k = k2;
        else k = (k & Bit(Emit::EDX)) != 0 ? Bit(Emit::EDX) : Bit(Emit::EAX);
      }
      for (std::uint16_t bit : {Color::cr_float, Color::cr_cmpxchg})
        if ((f & bit) != 0 && (k & ~Bit(Emit::EAX)) != 0) k &= ~Bit(Emit::EAX);
      if ((f & (Color::cr_call | Color::cr_retried)) != 0) {
        if ((f & Color::cr_copy) != 0 && (k & Bit(Emit::EBP)) != 0) {
          r = Emit::EBP;
        } else {
          std::uint32_t s = k & kCalleeSaved;
          if (s == 0) s = k;
          r = kNone;
          for (int x = 7; x >= 0 && r == kNone; --x)
            if ((s & Bit(static_cast<std::uint8_t>(x))) != 0 && RegVar(p, x) == -1) r = static_cast<std::uint8_t>(x);
          if (r == kNone) {
            for (int x = 7; x >= 0 && r == kNone; --x)
              if ((s & Bit(static_cast<std::uint8_t>(x))) != 0) r = static_cast<std::uint8_t>(x);
            NC_ASSERT_CODE(UseCount(p, r) <= 0, nc::kAssertBackEnd);
          }
        }
      } else {
        r = Prefer(p, k);
        Regs(p).regHint = r;
      }
    }
    AssignRegToVar(p, v, r, thisOnly);
  }
  if (take && r != kLost && IsReg(r)) {
    Take(p, r);
    if (pair) Take(p, Emit::EDX);
  }
  return r;
}

std::uint8_t ChooseResultReg(ir::Proc& p, std::int32_t v, std::uint32_t allowed, bool pair) {
  if (v >= 0 && (Loc(p, v).kind == nt_reg || IsAlias(p, v))) return AllocVarReg(p, v, allowed, pair, true, IsAlias(p, v));
  if (v >= 0) allowed &= UsableRegs(p, v, pair);
  return ChooseReg(p, allowed, v >= 0 ? VarSize(p, v) : (pair ? 8 : 4));
}

std::uint8_t RegForVar(ir::Proc& p, std::uint8_t r, std::int32_t v, bool memOK, bool take, bool preferMemory) {
  Location& l = Loc(p, v);
  std::int32_t size = VarSize(p, v);
  std::uint32_t sizeMask = SizeMask(size);
  if (l.kind == nt_val) {
    NC_ASSERT_CODE(take, nc::kAssertBackEnd);
    if (memOK && (l.hooked != 0 || preferMemory)) return kNone;
    if (IsReg(r) && Free(p, r) && (sizeMask & Bit(r)) != 0) return r;
    return ChooseReg(p, sizeMask, size);
  }
  if (l.reg == kNone && IsReg(r) && Free(p, r) && (sizeMask & Bit(r)) != 0 && (BusyRegsOfOthers(p, v) & Bit(r)) == 0 &&
      ((kCalleeSaved & Bit(r)) != 0 || !CallCrossing(p, v)) && !EaxClobberedFor(p, v, r) && !InPassHookSet(p, v)) {
    AssignRegToVar(p, v, r, false);
    return r;
  }
  std::uint32_t allowed = sizeMask;
  if (l.owner >= 0) allowed &= ~BusyRegsOfOthers(p, l.owner);
  return AllocVarReg(p, v, allowed, size == 8, take, false);
}

void AssignRegToVar(ir::Proc& p, std::int32_t v, std::uint8_t r, bool thisOnly) {
  if (v < 0) return;
  if (thisOnly) {
    Loc(p, v).reg = r;
    NoteLocation(p, v);
  } else if (Loc(p, v).kind == nt_reg || Loc(p, v).kind == nt_mem) {
    for (std::int32_t m : ClusterOf(p, v))
      if (Loc(p, m).spillRequest == 0) {
        Loc(p, m).reg = r;
        NoteLocation(p, m);
      }
  }
}

void PreferResultReg(ir::Proc& p, TREE* t, std::uint8_t r) {
  if (!IsReg(r) || !Free(p, r) || t->IsLeaf()) return;
  std::int32_t x = t->DefinedVar();
  if (x < 0) return;
  Location& l = Loc(p, x);
  if (l.kind != nt_reg || l.reg != kNone || (SizeMask(VarSize(p, x)) & Bit(r)) == 0 ||
      (BusyRegsOfOthers(p, x) & Bit(r)) != 0 || EaxClobberedFor(p, x, r))
    return;
  AssignRegToVar(p, x, r, false);
}

namespace {
// Whether v's definition was reduced already in this pass: its node comes
// before the current one in the order, or v is a fi of the current node
// (whose copies the predecessors reduced before it).
bool DefinedBefore(ir::Proc& p, std::int32_t v) {
  const ir::Triade* d = p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))].def;
  if (d == nullptr) return false;
  std::int32_t current = r386::Frame(p).currentNode;
  if (d->node == current) return d->op == ir::o_fi;
  for (std::int32_t i = p.orderStart; i < p.nNodes; ++i) {
    std::int32_t n = p.order[static_cast<std::size_t>(i)];
    if (n == d->node) return true;
    if (n == current) return false;
  }
  return false;
}
}  // namespace

void KeepPreferredRegIfFree(ir::Proc& p, TREE* t) {
  if (t->IsLeaf() || t->IsRoot()) return;
  std::int32_t x = t->DefinedVar();
  if (!HasVar(p, x) || !IsAlias(p, x)) return;
  std::uint8_t r = Loc(p, x).reg;
  if (!IsReg(r) || r == kLost) return;
  // None of t's operands holds a register yet: a register taken now holds
  // a value from outside t that lives beyond it.
  std::vector<std::int32_t> members = ClusterOf(p, x);
  auto takenByOther = [&](std::uint8_t y) { return !Free(p, y) && !HolderInCluster(p, y, members); };
  if (!takenByOther(r) && !(VarSize(p, x) == 8 && takenByOther(Emit::EDX))) return;
  // The cluster gives the register up, unless a member kept in registers
  // already has code in it: then only the folded values do, and the
  // cluster keeps it for the rest of its members.
  bool placed = false;
  for (std::int32_t m : members)
    placed = placed || (m != x && !IsAlias(p, m) && Loc(p, m).reg == r && DefinedBefore(p, m));
  for (std::int32_t m : members)
    if (Loc(p, m).reg == r && (!placed || IsAlias(p, m))) {
      Loc(p, m).reg = kNone;
      NoteLocation(p, m);
    }
}

// ---------------------------------------------------------------------------
// Binding and giving back

void BindReg(ir::Proc& p, std::int32_t v, std::uint8_t r) {
  if (!IsReg(r) || r == kLost) return;
  auto bind = [&](std::uint8_t x) {
    if (RegVar(p, x) == v && UseCount(p, x) > 0) ++UseCount(p, x);
    else {
      UseCount(p, x) = 1;
      RegVar(p, x) = v;
    }
    Take(p, x);
  };
  if (v >= 0 && VarSize(p, v) == 8) bind(Emit::EDX);
  bind(r);
}

namespace {

std::int32_t CountUsesInNode(const ir::Proc& p, std::int32_t v, std::int32_t node) {
  std::int32_t count = 0;
  for (const ir::Param* q = p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))].firstUse; q != nullptr; q = q->nextUse)
    if (q->triade != nullptr && q->triade->node == node && q->triade->op != ir::o_fi) ++count;
  return count;
}

// The uses of v by triads of `node` other than phis.
std::int32_t UsesInNode(ir::Proc& p, std::int32_t v, std::int32_t node) {
  NodeUses& uses = x86::Gen(p).nodeUses;
  if (uses.edits != p.useEdits) {
    uses.byVar.clear();
    uses.edits = p.useEdits;
  }
  auto [at, made] = uses.byVar.try_emplace(v);
  if (made)
    for (const ir::Param* q = p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))].firstUse; q != nullptr;
         q = q->nextUse)
      if (q->triade != nullptr && q->triade->op != ir::o_fi) ++at->second[q->triade->node];
  auto found = at->second.find(node);
  std::int32_t count = found == at->second.end() ? 0 : found->second;
  if (irDump::Verifying()) NC_ASSERT_CODE(count == CountUsesInNode(p, v, node), nc::kAssertBackEnd);
  return count;
}

}  // namespace

void HoldVarInReg(ir::Proc& p, std::int32_t h, std::int32_t v, std::uint8_t r, std::int32_t node) {
  if (h >= 0 && IsAlias(p, h)) Loc(p, h).owner = v;
  if (!IsReg(r)) return;
  Regs(p).allowedRegs &= ~Bit(r);
  RegVar(p, r) = h;
  if (UseCount(p, r) >= kHoldCap || v < 0) return;
  bool liveOut = static_cast<std::size_t>(node) < Color::ColorOf(p).liveOut.size() &&
                 Color::ColorOf(p).liveOut[static_cast<std::size_t>(node)] != nullptr &&
                 BitVect::BitVectIn(Color::ColorOf(p).liveOut[static_cast<std::size_t>(node)], v);
  if (liveOut) {
    UseCount(p, r) += kNeverFree;
    return;
  }
  UseCount(p, r) += UsesInNode(p, v, node);
}

void ReleaseReg(ir::Proc& p, Emit::RegPlacement& pl, std::int32_t size) {
  std::int32_t v = pl.var;
  if (v >= 0 && v < p.nVars) {
    size = VarSize(p, v);
    if (HasVar(p, v) && Loc(p, v).passMark != 0 && IsReg(pl.reg) && RegVar(p, pl.reg) != v) {
      // v holds the register of the variable it was narrowed from: the use
      // of that variable which v took over ends now, while the register
      // still holds that variable.
      std::int32_t h = Loc(p, v).lender;
      if (h < 0 || RegVar(p, pl.reg) != h) return;
      size = h < p.nVars ? VarSize(p, h) : 4;
    }
  }
  CheckOperandReg(p, pl);
  std::uint8_t r = pl.reg;
  if (!IsReg(r) || r == kLost) return;
  auto drop = [&](std::uint8_t x) {
    if (--UseCount(p, x) <= 0) Regs(p).allowedRegs |= Bit(x) & Regs(p).defaultRegs;
  };
  drop(r);
  if (size == 8) drop(Emit::EDX);
}

void ReleaseAddrRegs(ir::Proc& p, Emit::AddrMode& am) {
  ReleaseReg(p, am.base, 4);
  ReleaseReg(p, am.index, 4);
}

void CheckOperandReg(ir::Proc& p, Emit::RegPlacement& pl) {
  // Registers are shared under substituted actions: nothing to check there.
  if (!IsReg(pl.reg) || pl.reg == kLost || pl.var < 0 || r386::Substitute(p) != nullptr) return;
  if (RegVar(p, pl.reg) == pl.var) return;
  if (HasVar(p, pl.var) && Loc(p, pl.var).passMark != 0) return;
  if (Regs(p).redoNeeded) {
    pl.reg = kLost;
    return;
  }
  NC_FAIL(59999);
}

void CheckAddrModeRegs(ir::Proc& p, TREE* t) {
  switch (t->goal) {
    case nt_reg: CheckOperandReg(p, t->result); break;
    case nt_mem:
    case nt_base:
    case nt_index:
    case nt_addr:
      CheckOperandReg(p, t->addrMode.base);
      CheckOperandReg(p, t->addrMode.index);
      NotePlacements(p, t);
      break;
    default: break;
  }
}

std::uint32_t RegsOwedInTree(ir::Proc& p, TREE* t, std::vector<std::int32_t>* owers) {
  TREE* root = t;
  while (root->parent != nullptr) root = root->parent;
  std::uint32_t owed = 0;
  std::vector<TREE*> stack;
  for (TREE* k : root->kid)
    if (k != nullptr) stack.push_back(k);
  while (!stack.empty()) {
    TREE* x = stack.back();
    stack.pop_back();
    if (x == t) continue;
    std::int32_t v = x->IsLeaf() ? (x->operand != nullptr && x->operand->kind == ir::pk_var ? x->operand->index : -1)
                                 : x->DefinedVar();
    // A variable in its home expects no register back: its location's
    // register is its cluster's, taken by the members kept in registers
    // (loaded for this statement, it sits wherever the load put it).
    // A register that still holds the variable from an earlier statement
    // but is not held by this one is owed too: the leaf takes it back
    // when it is reached, so nothing else may claim it meanwhile.
    if (HasVar(p, v) && Loc(p, v).kind != nt_val) {
      std::uint8_t r = Loc(p, v).reg;
      if (IsReg(r) && r != kLost && RegVar(p, r) >= 0 && (RegVar(p, r) != v || UseCount(p, r) <= 0)) {
        owed |= Bit(r);
        if (VarSize(p, v) == 8) owed |= kPairRegs;
        if (owers != nullptr) owers->push_back(v);
      }
    }
    for (TREE* k : x->kid)
      if (k != nullptr) stack.push_back(k);
  }
  return owed;
}

// ---------------------------------------------------------------------------
// Sending variables to memory

namespace {
// The folded value of least weight in a register of allowed whose first use
// defines a memory operand or an address: sent to memory, it is computed
// into its use instead.
std::int32_t CheapestFoldedIntoAddress(ir::Proc& p, std::uint32_t allowed) {
  std::int32_t best = INT_MAX, victim = -1;
  for (std::uint8_t r = 0; r < 8; ++r) {
    if ((allowed & Bit(r)) == 0) continue;
    std::int32_t u = RegVar(p, r);
    if (!HasVar(p, u) || Loc(p, u).kind != nt_reg || !IsAlias(p, u)) continue;
    const ir::Param* first = p.vars[static_cast<std::size_t>(u)].firstUse;
    const ir::Triade* t = first != nullptr ? first->triade : nullptr;
    if (t == nullptr || t->tag != ir::tag_var || !HasVar(p, t->res)) continue;
    std::uint8_t k = Loc(p, t->res).kind;
    if (k < nt_mem || k > nt_addr) continue;
    if (Weight(p, u) < best) {
      best = Weight(p, u);
      victim = u;
    }
  }
  return victim;
}
}  // namespace

void DemoteOwingVar(ir::Proc& p, TREE* t, std::uint32_t regs, std::int32_t size) {
  if (Regs(p).finalPass || r386::Substitute(p) != nullptr) return;
  std::int32_t best = INT_MAX, victim = -1;
  auto consider = [&](std::int32_t u) {
    if (!HasVar(p, u) || IsAlias(p, u)) return;
    const Location& l = Loc(p, u);
    if (l.kind != nt_reg || l.reg == kLost || l.spillRequest != 0) return;
    if (Weight(p, u) < best) {
      best = Weight(p, u);
      victim = u;
    }
  };
  // The holders of the registers, and the variables of the tree that
  // expect one of them back.
  for (std::uint8_t r = 0; r < 8; ++r)
    if ((regs & Bit(r)) != 0) consider(RegVar(p, r));
  std::vector<std::int32_t> owers;
  RegsOwedInTree(p, t, &owers);
  for (std::int32_t u : owers)
    if (HasVar(p, u) && IsReg(Loc(p, u).reg) && (regs & Bit(Loc(p, u).reg)) != 0) consider(u);
  // Only folded values hold them: one folded into an address goes.
  if (victim < 0) victim = CheapestFoldedIntoAddress(p, regs);
  if (victim < 0) return;
  DemoteVar(p, victim, size);
  throw RDefs::RegAllocSource();
}

std::uint8_t FreeRegBySpill(ir::Proc& p, std::uint32_t allowed, std::int32_t size, std::uint32_t lastResort) {
  // Substituted actions (the selector's own tests) keep approximate
  // bookkeeping: there a register is shared rather than freed.
  if (r386::Substitute(p) != nullptr) {
    for (std::uint8_t r = 0; r < 8; ++r)
      if ((allowed & Bit(r)) != 0) return r;
    return Emit::EAX;
  }
  std::uint8_t at = kNone;
  std::int32_t victim = CheapestHeld(p, allowed, at);
  if (victim >= 0) {
    DemoteVar(p, victim, size);
    NC_ASSERT_CODE(at != kNone, nc::kAssertBackEnd);
    return at;
  }
  victim = CheapestFoldedIntoAddress(p, allowed);
  if (victim >= 0) {
    DemoteVar(p, victim, size);
    throw RDefs::RegAllocSource();
  }
  return NoRegisterLeft(p, allowed, size, lastResort);
}

std::uint8_t ChooseSpill(ir::Proc& p, std::int32_t v, std::uint32_t allowed, bool vAlias, std::uint32_t keptForLongs) {
  if (r386::Substitute(p) != nullptr) return FreeRegBySpill(p, allowed, VarSize(p, v));
  NC_ASSERT_CODE((allowed & (Bit(Emit::ESP) | Bit(r386::Code(p).frameReg))) == 0, nc::kAssertBackEnd);
  bool wantSaved = CallCrossing(p, v);
  std::int32_t n = static_cast<std::int32_t>(RDefs::Trees(p).locations.size());
  struct Pick {
    std::int32_t var = -1;
    std::int32_t weight = INT_MAX;
    std::uint8_t reg = kNone;
  };
  auto better = [&](const Pick& c, const Pick& kept) {
    if (kept.var < 0 || c.weight < kept.weight) return true;
    if (c.weight > kept.weight) return false;
    bool saved = IsReg(c.reg) && (kCalleeSaved & Bit(c.reg)) != 0;
    return wantSaved ? saved : !saved;
  };
  // A candidate's register is taken by a temporary: never chosen.
  auto temporaryIn = [&](std::uint8_t r) { return IsReg(r) && !Free(p, r) && RegVar(p, r) == -1; };
  // The variables that can be picked: v itself and those v interferes
  // with (the members of its hook set, which is symmetric), in increasing
  // order as every variable was once looked at.  The hook set is walked in
  // place (v taken in at its turn), not copied for each scan: in a
  // procedure of thousands of variables live at once every variable
  // defined while all registers are held scans them.
  // In a procedure of thousands of variables live at once, most of those
  // have nothing to give up: then only the holders of the registers
  // allowed and of address modes are looked at (those v interferes with,
  // in the same order), which is all a candidate can be.
  const std::vector<Color::VarSet>& hookSets = RDefs::Trees(p).hookSets;
  bool hasSet = v >= 0 && v < n && static_cast<std::size_t>(v) < hookSets.size();
  auto forCandidates = [&](auto visit, bool aliases, bool everyMember) {
    bool vDone = v < 0 || v >= n;
    auto member = [&](std::int32_t u) {
      if (u >= n || static_cast<std::size_t>(u) >= hookSets.size()) return;
      if (!vDone && u >= v) {
        vDone = true;
        if (u != v) visit(v);
      }
      visit(u);
    };
    // The holders of the registers allowed that v interferes with, unless
    // they outnumber the variables v interferes with.
    RegState::Holders* h =
        hasSet && !everyMember ? HoldersFor(p, hookSets[static_cast<std::size_t>(v)], allowed, 1) : nullptr;
    if (h != nullptr) {
      const Color::VarSet& beside = hookSets[static_cast<std::size_t>(v)];
      std::vector<std::int32_t> holders;
      auto take = [&](std::int32_t u) {
        if (beside.Contains(u)) holders.push_back(u);
      };
      if (!aliases)
        for (std::uint8_t r = 0; r < 8; ++r)
          if ((allowed & Bit(r)) != 0)
            for (std::int32_t u : h->members[r]) take(u);
      for (std::int32_t u : h->members[kAddressHolders]) take(u);
      std::sort(holders.begin(), holders.end());
      holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
      for (std::int32_t u : holders) member(u);
    } else if (hasSet) {
      hookSets[static_cast<std::size_t>(v)].ForEach(member);
    }
    if (!vDone) visit(v);
  };
  auto scanOf = [&](bool aliases, bool everyMember) {
    Pick kept;
    // The locations and trees are looked up here once, not for each
    // candidate.
    const std::vector<Location>& locations = RDefs::Trees(p).locations;
    const std::vector<TREE*>& defTrees = RDefs::Trees(p).defTrees;
    forCandidates([&](std::int32_t u) {
      const Location& l = static_cast<std::size_t>(u) < locations.size() ? locations[static_cast<std::size_t>(u)] : Loc(p, u);
      if (!aliases) {
        if (l.folded != 0) return;
        if (u == v) {
          if (!vAlias && VarSize(p, v) < 8 && !temporaryIn(l.reg)) {
            Pick c{u, Weight(p, u), l.reg};
            if (better(c, kept)) kept = c;
          }
          return;
        }
      }
      // Every candidate other than v is a member of v's hook set, both
      // numbers inside the table: it interferes with v.
      if (u == v || l.kind == nt_val) return;
      if (l.kind == nt_reg && !aliases) {
        std::uint8_t r = l.reg;
        if (!IsReg(r) || (allowed & Bit(r)) == 0 || temporaryIn(r)) return;
        Pick c{u, Weight(p, u), r};
        if (better(c, kept)) kept = c;
      } else if (l.kind >= nt_mem && l.kind <= nt_addr) {
        const TREE* d = static_cast<std::size_t>(u) < defTrees.size() ? defTrees[static_cast<std::size_t>(u)] : nullptr;
        if (d == nullptr) return;
        for (const Emit::RegPlacement* pl : {&d->addrMode.base, &d->addrMode.index}) {
          std::int32_t w = pl->var;
          if (!IsReg(pl->reg) || (allowed & Bit(pl->reg)) == 0 || !HasVar(p, w) || IsAlias(p, w) != aliases) continue;
          const Location& lw = Loc(p, w);
          if (lw.hooked == 0 && !aliases) continue;
          // A variable in its home, loaded only to form the address, has
          // nothing to give up.
          if (lw.kind == nt_mem || lw.kind == nt_val || lw.spillRequest != 0 || temporaryIn(lw.reg)) continue;
          Pick c{w, Weight(p, w), lw.reg};
          if (better(c, kept)) kept = c;
        }
      }
    }, aliases, everyMember);
    return kept;
  };
  auto scan = [&](bool aliases) {
    Pick kept = scanOf(aliases, false);
    if (irDump::Verifying()) {
      Pick all = scanOf(aliases, true);
      NC_ASSERT_CODE(all.var == kept.var && all.weight == kept.weight && all.reg == kept.reg, nc::kAssertBackEnd);
    }
    return kept;
  };
  for (;;) {
    Pick a = scan(false);
    if (a.var < 0) break;
    std::uint8_t r = Loc(p, a.var).reg;
    DemoteVar(p, a.var, VarSize(p, v));
    if (a.var == v) return kLost;
    if (r == kNone || (BusyRegsOfOthers(p, v) & Bit(r)) != 0) continue;
    return r;
  }
  Pick b = scan(true);
  if (b.var >= 0) {
    DemoteVar(p, b.var, VarSize(p, v));
    throw RDefs::RegAllocSource();
  }
  if (vAlias) {
    DemoteVar(p, v, VarSize(p, v));
    return kLost;
  }
  // Offered no register at all (its owner's neighbours hold every one left
  // to it): one of those v may take, whose holder goes to memory.
  std::int32_t size = VarSize(p, v);
  std::uint32_t any = SizeMask(size) & Regs(p).defaultRegs & UsableRegs(p, v, size == 8);
  if ((allowed & Regs(p).defaultRegs) == 0 && any != 0) return ChooseSpill(p, v, any, vAlias, keptForLongs);
  // A folded variable lives only inside its own statement, and what keeps
  // it from the registers left to it is the preference of folded variables
  // of the other statements of its node, which hold nothing now and are
  // not candidates above: a register that no one holds or is kept in is
  // free for the length of its statement.  Failing that, a free register
  // that only caches a variable living in its memory home: nothing of its
  // value is lost, and its next use loads it again.  Last, a free register
  // last held by another folded variable: that one's statement is over.
  if (IsAlias(p, v)) {
    for (std::uint8_t r = 0; r < 8; ++r)
      if ((allowed & Regs(p).defaultRegs & Bit(r)) != 0 && Free(p, r) && RegVar(p, r) < 0) return r;
    for (std::uint8_t r = 0; r < 8; ++r) {
      std::int32_t u = RegVar(p, r);
      if ((allowed & Regs(p).defaultRegs & Bit(r)) != 0 && Free(p, r) && HasVar(p, u) && Loc(p, u).kind == nt_val)
        return r;
    }
    for (std::uint8_t r = 0; r < 8; ++r) {
      std::int32_t u = RegVar(p, r);
      if ((allowed & Regs(p).defaultRegs & Bit(r)) != 0 && Free(p, r) && HasVar(p, u) && IsAlias(p, u))
        return r;
    }
  }
  // Last, for a folded v, a pair register kept from it for the long
  // variables it is related to that none of the variables it interferes
  // with holds: v's value ends with its statement, and a long wanting the
  // register before then finds it taken.  (A call with a byte result,
  // which arrives in AL, while ECX holds the callee's address and EBX a
  // value live across the call.)
  std::uint32_t lastResort = IsAlias(p, v) ? keptForLongs & ~HeldByInterfering(p, v) : 0;
  return NoRegisterLeft(p, allowed, size, lastResort);
}

void EvictHolders(ir::Proc& p, std::uint32_t set, const std::int32_t (&own)[8], std::initializer_list<std::int32_t> keep) {
  bool abandon = false;
  for (std::uint8_t r = 0; r < 8; ++r) {
    if ((set & Bit(r)) == 0 || Free(p, r) || UseCount(p, r) <= own[r]) continue;
    std::int32_t u = RegVar(p, r);
    if (!HasVar(p, u) || Loc(p, u).spillRequest != 0 || std::find(keep.begin(), keep.end(), u) != keep.end()) continue;
    abandon = abandon || IsAlias(p, u);
    DemoteVar(p, u, 4);
  }
  if (abandon) throw RDefs::RegAllocSource();
}

void DemoteVar(ir::Proc& p, std::int32_t v, std::int32_t flag) {
  Regs(p).redoNeeded = true;
  std::uint8_t r = kNone;
  if ((opAttrs::target.option_word & Options::kNoOptimize) == 0) {
    if (VarSize(p, v) == 8 && RegVar(p, Emit::EAX) == v && RegVar(p, Emit::EDX) == v) r = Emit::EAX;
    else
      for (std::uint8_t x = 0; x < 8 && r == kNone; ++x)
        if ((Regs(p).defaultRegs & Bit(x)) != 0 && RegVar(p, x) == v) r = x;
  }
  if (r == kNone) r = Loc(p, v).reg;
  Location& l = Loc(p, v);
  std::int32_t w = l.owner;
  std::vector<std::int32_t> members = ClusterOf(p, v);
  if (r != kNone && IsReg(r) && l.hooked != 0 && w >= 0 && w != v && HasVar(p, w) && !HolderInCluster(p, r, members) &&
      HolderInCluster(p, r, ClusterOf(p, w))) {
    TREE* d = RDefs::Trees(p).defTrees.empty() ? nullptr : RDefs::DefTree(p, w);
    std::uint8_t kind = Loc(p, w).kind;
    if (d != nullptr && kind < RDefs::kNonterminals) {
      NC_ASSERT_CODE(d->forbid[kind] == 0, nc::kAssertBackEnd);
      d->forbid[kind] = 1;
    }
    NC_ASSERT_CODE(kind != nt_reg, nc::kAssertBackEnd);
    DemoteVar(p, w, flag);
  } else {
    NC_ASSERT_CODE(!Regs(p).finalPass, nc::kAssertBackEnd);
    NC_ASSERT_CODE(l.spillRequest == 0, 55656);
    NC_ASSERT_CODE(l.kind == nt_reg || (l.kind >= nt_mem && l.kind <= nt_val), l.kind);
    for (std::int32_t m : members) {
      Location& lm = Loc(p, m);
      lm.reg = kLost;
      NoteLocation(p, m);
      if (flag == 1) Flags(p, m) |= kByteSpill;
      NC_ASSERT_CODE(lm.spillRequest == 0, 55656);
      lm.spillRequest = 1;
    }
  }
  if (r != kNone && IsReg(r) && r != kLost && !Free(p, r) && HolderInCluster(p, r, members)) {
    Regs(p).allowedRegs |= Bit(r) & Regs(p).defaultRegs;
    RegVar(p, r) = -1;
    UseCount(p, r) = 0;
  }
  if (r != kNone) LosePlacements(p, members);
}

// ---------------------------------------------------------------------------
// The selector's names

std::uint8_t ChooseReg(ir::Proc& p, std::uint32_t mask, std::int32_t size, bool) {
  Note(p, "ChooseReg", {mask, size});
  return ChooseReg(p, mask, size);
}

void BindFixedReg(ir::Proc& p, std::uint8_t reg, std::int32_t v, bool flag, std::int32_t, std::int32_t) {
  Note(p, "BindFixedReg", {reg, v});
  AssignRegToVar(p, v, reg, flag);
}

void SetVarReg(ir::Proc& p, std::int32_t v, std::uint8_t reg, bool flag) { AssignRegToVar(p, v, reg, flag); }

void HoldReg(ir::Proc& p, std::int32_t var, std::int32_t owner, std::uint8_t reg, std::int32_t node) {
  Note(p, "HoldReg", {var, owner, reg, node});
  HoldVarInReg(p, var, owner, reg, node);
}

void NoteRegVar(ir::Proc& p, std::int32_t v, std::uint8_t reg) {
  if (!IsReg(reg) || reg == kLost) return;
  RegVar(p, reg) = v;
  Regs(p).usedRegs |= Bit(reg);
}

void UseReg(ir::Proc& p, const Emit::RegPlacement& pl, std::uint8_t, std::int32_t size) {
  Emit::RegPlacement copy = pl;
  ReleaseReg(p, copy, size);
}

void LoadVarToReg(ir::Proc& p, std::uint8_t reg, std::int32_t v, std::int32_t size) {
  Note(p, "LoadVarToReg", {reg, v, size});
  if (!IsReg(reg) || reg == kLost) return;
  Regs(p).usedRegs |= Bit(reg) | (size == 8 ? Bit(Emit::EDX) : 0);
  r386::LoadVarInto(p, reg, v, size);
}

void LoadOperandToReg(ir::Proc& p, std::uint8_t reg, ir::Param* q, std::int32_t size) {
  Note(p, "LoadOperandToReg", {reg, size});
  if (!IsReg(reg) || reg == kLost) return;
  Regs(p).usedRegs |= Bit(reg) | (size == 8 ? Bit(Emit::EDX) : 0);
  r386::LoadParam(p, reg, q, size);
}

void ClearNodeState(ir::Proc& p) {
  for (int r = 0; r < 8; ++r) {
    RegVar(p, r) = -1;
    UseCount(p, r) = 0;
  }
  Regs(p).regHint = kNone;
}

void Init() {
  NC_INIT_ONCE();
  RDefs::Init();
  Color::Init();
  Emit::Init();
}

}  // namespace reg386
