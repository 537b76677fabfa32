// Selection of the coloured variables, live-range splitting, homes and
// clusters.
//
// A home candidate is a (local, offset, size) key with a weight: the local a
// variable came from, and every local it is loaded from or stored to,
// weighted by loop depth.  Each step colours the heaviest candidate of any
// variable still without a home, together with the fi partners it drags in
// (a group), once every member passes the tests of CanTakeHome: no member
// interferes with a variable already in that home's bytes or with another
// member, and, for a local of the program, the home is not overwritten while
// the variable lives and its definition either is the home's present
// content or leaves nothing that still reads the home's earlier content.  A
// variable without a usable candidate gets a new local.
#include <algorithm>
#include <climits>
#include <set>
#include <tuple>
#include <unordered_map>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/PassTable.h"
#include "natcomp/ir/irDump.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Color_internal.h"

namespace Color {

using namespace detail;
using ir::Param;
using ir::Proc;
using ir::Triade;

namespace detail {

void Walks::Start(const Proc& p) {
  if (marks_.size() < static_cast<std::size_t>(p.nNodes)) marks_.resize(static_cast<std::size_t>(p.nNodes), 0);
  ++walk_;
}

std::vector<std::int32_t> Rpo(Proc& p) {
  ControlGraph::TopSort(p);
  return {p.order.begin() + p.orderStart, p.order.begin() + p.nNodes};
}

std::int32_t FiCount(const Proc& p, std::int32_t n) {
  std::int32_t k = 0;
  for (const Triade* f = Node(p, n).first; f != nullptr && f->op == ir::o_fi; f = f->next) ++k;
  return k;
}

// Whether x, which writes the local, may spoil the home (local, offset,
// size) of v: every write does but a write of v's own value into exactly
// the home, or one that provably misses the home's bytes.
bool WriteSpoilsHome(const Triade* x, std::int32_t local, std::int32_t offset, std::int32_t size, std::int32_t v) {
  auto overlaps = [](std::int32_t aOff, std::int32_t aSize, std::int32_t bOff, std::int32_t bSize) {
    return aOff < bOff + bSize && bOff < aOff + aSize;
  };
  auto addrOfLocal = [&](const Param* q) { return q->kind == ir::pk_addr && q->index == local; };
  switch (x->op) {
    case ir::o_cmpxchg:
    case ir::o_storemem: {
      const Param* a = x->params[0];
      if (!addrOfLocal(a)) return true;
      if (!overlaps(a->offset, x->resSize, offset, size)) return false;
      const Param* value = x->params[x->op == ir::o_cmpxchg ? 2 : 1];
      return !(IsVarUse(value) && value->index == v && a->offset == offset && size == x->resSize);
    }
    case ir::o_copy: {
      const Param* dst = x->params[1];
      if (!addrOfLocal(dst)) return true;
      if (dst->offset >= offset + size) return false;
      const Param* count = x->params[2];
      return !(count->kind == ir::pk_intconst && offset >= dst->offset + Calc::CalcReadInt(count->Value(), 8));
    }
    case ir::o_store:
      return !(x->tag == ir::tag_local && x->res == local && offset == 0 && size == x->resSize && !x->params.empty() &&
               IsVarUse(x->params[0]) && x->params[0]->index == v);
    default: return true;
  }
}

}  // namespace detail

std::int32_t ParamLocal(const Proc& p, std::int32_t i) {
  if (p.procNo < 0 || i < 0) return -1;
  opProcs::Proto_rec* proto = opProcs::proto(opProcs::proc_proto_no(p.procNo));
  if (i >= static_cast<std::int32_t>(proto->protoParams.size())) return -1;
  std::int32_t offset = proto->protoParams[static_cast<std::size_t>(i)].poffset;
  for (std::int32_t l = 0; l < p.nLocals; ++l) {
    const ir::LocalType& loc = p.locals[static_cast<std::size_t>(l)];
    if ((loc.lflags & ir::lf_param) != 0 && loc.owner < 0 && loc.frameOffset == offset) return l;
  }
  return -1;
}

void ResetAfterProc() {
  // The colouring lives in the procedure's generation context and goes
  // with the procedure: nothing is left to reset.
}

namespace {

bool NoOptimize() { return (opAttrs::target.option_word & Options::kNoOptimize) != 0; }

bool IsAddr(const Param* q) { return q->kind == ir::pk_addr; }

// ---------------------------------------------------------------------------
// Selection

bool Selected(const Proc& p, std::int32_t v) {
  const ir::VarInfoType& e = Var(p, v);
  if (NoOptimize() && e.origin != -1) return true;
  const Triade* d = e.def;
  if (d->op == ir::o_fi || d->op == ir::o_load || d->op == ir::o_unk38) return true;
  if (d->op == ir::o_loadmem && !d->params.empty() && IsAddr(d->params[0])) return true;
  for (const Param* u = e.firstUse; u != nullptr; u = u->nextUse) {
    const Triade* t = u->triade;
    if (t->op == ir::o_fi) return true;
    if (t->op == ir::o_storemem && IsAddr(t->params[0])) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Live-range splitting

void SplitVars(Proc& p) {
  ir::Squeeze(p);
  ComputeLiveness(p);
  std::int32_t nodes = p.nNodes;
  for (std::int32_t v = ColorOf(p).coloured; v < p.nVars; ++v) {
    std::int16_t weight = GetVarWeight(p, v);
    for (std::int32_t l = 0; l < p.nLoops; ++l) {
      const ir::LoopType& loop = p.loops[static_cast<std::size_t>(l)];
      if (loop.nodeSet == nullptr) continue;
      Triade* d = Var(p, v).def;
      if (ControlGraph::NodeInLoop(p, d->node, l)) continue;
      std::int32_t benefit = VarBenefit(p, v, l);
      if (benefit <= 0) continue;
      std::int64_t w = (static_cast<std::int64_t>(benefit) + nodes - 1) / (LiveNodeCount(p, v, l) + 1);
      auto four = static_cast<std::int16_t>(static_cast<std::uint16_t>((4 * weight) & 0xFFFF));
      auto gain = static_cast<std::int16_t>(static_cast<std::uint16_t>(w & 0xFFFF));
      if (four >= gain) continue;
      // v' := v before the pre-header's goto; v's uses inside the loop use v'.
      Triade* a = ir::NewTriadeInit(p, 1, ir::o_assign, d->resClass, d->resSize);
      a->pos = d->pos;
      ir::ParVarUse(p, a->params[0], v);
      ir::SetResultNewVar(p, a);
      ControlGraph::InsertTriadeBefore(p, a, nc::Nil(Node(p, loop.preheader).last));
      std::int32_t split = a->res;
      bool moved = false;
      for (Param* u = Var(p, v).firstUse; u != nullptr;) {
        Param* next = u->nextUse;
        if (u->triade != a && ControlGraph::NodeInLoop(p, u->triade->node, l)) {
          ir::UnlinkVarUse(p, u);
          u->index = split;
          ir::LinkVarUse(p, u);
          moved = true;
        }
        u = next;
      }
      NC_ASSERT_CODE(moved, nc::kAssertBackEnd);
      ComputeLiveness(p);
      GrowWeights(p, p.nVars);
    }
  }
}

// ---------------------------------------------------------------------------
// Home candidates

struct Candidate {
  std::int32_t local = -1;
  std::int32_t offset = 0;
  std::int32_t size = 0;
  std::int32_t weight = 0;
};

constexpr std::int32_t kRejected = INT_MIN;  // never wins again

struct Candidates {
  std::int32_t count = 0;
  Candidate items[4];
};

// The state of one ColorVariables run.
struct Colouring {
  Proc& p;
  std::vector<Candidates> candidates;
  std::vector<std::int32_t> group;
  std::vector<bool> inGroup;
  std::vector<std::vector<std::int32_t>> homed;  // per local, the variables homed in it
  std::int32_t remaining = 0;
  std::set<std::tuple<std::int64_t, std::int32_t, std::int32_t>> ranking;
  std::int32_t lastFree = -1;  // no variable above it lacks a home
  // The candidate being tested.
  std::int32_t local = -1, offset = 0, size = 0, var = -1;
  // For the variable `usesOf` (-1: none), made once for each walk of
  // HomeWrittenWhileLive: by node, the triad of its first use there in its
  // use list's order, so that the walk over a variable used in thousands of
  // nodes (a switch's selector) does not search its list once for each node.
  std::int32_t usesOf = -1;
  std::unordered_map<std::int32_t, const Triade*> firstUseIn;

  explicit Colouring(Proc& proc) : p(proc) {}

  // Adds a key to v's candidates: to the weight of an equal key, else as a
  // new candidate while v has fewer than 4.  A rejected candidate stays out.
  void AddKey(std::int32_t v, std::int32_t l, std::int32_t off, std::int32_t sz, std::int32_t w) {
    if (l < 0) return;
    // Only bytes inside the local can be a home: an access outside it (an
    // element past a stack-allocated array's end, behind a bounds check
    // that always fails) is never run and gives no key.
    const std::int32_t localSize = p.locals[static_cast<std::size_t>(l)].size;
    if (off < 0 || (localSize > 0 && off + sz > localSize)) return;
    Candidates& c = candidates[static_cast<std::size_t>(v)];
    for (std::int32_t i = 0; i < c.count; ++i) {
      Candidate& k = c.items[i];
      if (k.local == l && k.offset == off && k.size == sz) {
        if (k.weight == kRejected) return;
        Unrank(v, i);
        k.weight += w;
        Rank(v, i);
        return;
      }
    }
    if (c.count == 4) return;
    c.items[c.count] = {l, off, sz, w};
    Rank(v, c.count++);
  }

  // The candidates that may win, best first: the greatest weight, then the
  // lowest variable, then the earliest candidate.
  using Key = std::tuple<std::int64_t, std::int32_t, std::int32_t>;
  Key KeyOf(std::int32_t v, std::int32_t i) const {
    return {-static_cast<std::int64_t>(candidates[static_cast<std::size_t>(v)].items[i].weight), v, i};
  }
  void Rank(std::int32_t v, std::int32_t i) {
    if (!HasHome(v) && candidates[static_cast<std::size_t>(v)].items[i].weight > -1) ranking.insert(KeyOf(v, i));
  }
  void Unrank(std::int32_t v, std::int32_t i) { ranking.erase(KeyOf(v, i)); }

  bool HasHome(std::int32_t v) const { return ColorOf(p).homes[static_cast<std::size_t>(v)].local >= 0; }
  bool CanBePartner(std::int32_t v) const {
    return IsColoured(p, v) && !HasHome(v) && !inGroup[static_cast<std::size_t>(v)];
  }

  void CollectHomeCandidates() {
    candidates.assign(static_cast<std::size_t>(ColorOf(p).coloured), Candidates{});
    for (std::int32_t v = 0; v < ColorOf(p).coloured; ++v) {
      std::int32_t origin = Var(p, v).origin;
      if (origin != -1) AddKey(v, origin, 0, VarSize(p, v), 0);
    }
    for (std::int32_t n : Rpo(p)) {
      std::int32_t b = Node(p, n).loopDepth + 1;
      for (Triade* t = Node(p, n).first; t != nullptr; t = t->next) {
        bool definesColoured = Defines(t) && IsColoured(p, t->res);
        switch (t->op) {
          case ir::o_load:
            if (definesColoured && t->params[0]->kind == ir::pk_local)
              AddKey(t->res, t->params[0]->index, 0, t->resSize, b);
            break;
          case ir::o_store:
            if (!t->params.empty() && IsVarUse(t->params[0]) && IsColoured(p, t->params[0]->index) &&
                t->tag == ir::tag_local)
              AddKey(t->params[0]->index, t->res, 0, t->resSize, b);
            break;
          case ir::o_loadmem:
            if (definesColoured && IsAddr(t->params[0]) && t->params[0]->index != ir::kNoLocal)
              AddKey(t->res, t->params[0]->index, t->params[0]->offset, t->resSize, b);
            break;
          case ir::o_storemem:
            if (IsVarUse(t->params[1]) && IsColoured(p, t->params[1]->index) && IsAddr(t->params[0]) &&
                t->params[0]->index != ir::kNoLocal)
              AddKey(t->params[1]->index, t->params[0]->index, t->params[0]->offset, t->resSize, b);
            break;
          case ir::o_unk38:
            if (definesColoured) AddKey(t->res, ParamLocal(p, t->aux1), 0, t->resSize, b);
            break;
          default: break;
        }
      }
    }
  }

  // -------------------------------------------------------------------------
  // The tests of a home

  bool Overlaps(std::int32_t aOff, std::int32_t aSize, std::int32_t bOff, std::int32_t bSize) const {
    return aOff < bOff + bSize && bOff < aOff + aSize;
  }
  bool AddrOfLocal(const Param* q) const { return IsAddr(q) && q->index == local; }
  bool IsNewLocal(std::int32_t l) const { return l >= ColorOf(p).firstNewLocal; }
  bool HomeIs(std::int32_t r, std::int32_t rSize) const {
    const VarHome& h = ColorOf(p).homes[static_cast<std::size_t>(r)];
    return h.local == local && h.offset == offset && rSize == size;
  }

  bool WriteHitsHome(const Triade* x) const { return WriteSpoilsHome(x, local, offset, size, var); }

  // Whether a triad from `from` up to `to` (inclusive; to the node's end
  // when NIL) may trap or call.
  static bool TrapsOrCallsUpTo(const Triade* from, const Triade* to) {
    for (const Triade* t = from; t != nullptr; t = t->next) {
      if ((t->flags & ir::tf_mayTrap) != 0 || t->op == ir::o_call) return true;
      if (t == to) break;
    }
    return false;
  }

  // The handler of n's region, when a triad from `from` up to `to` can
  // reach it (to the node's end when NIL).
  std::int32_t HandlerReached(std::int32_t n, const Triade* from, const Triade* to = nullptr) const {
    std::int32_t h = Node(p, n).catchMark;
    if (h == -1 || h == 0) return -1;
    return TrapsOrCallsUpTo(from, to) ? h : -1;
  }

  bool InLiveIn(std::int32_t n, std::int32_t v) const {
    BitVect::BitVect s = ColorOf(p).liveIn[static_cast<std::size_t>(n)];
    return s != nullptr && BitVect::BitVectIn(s, v);
  }
  bool InLiveOut(std::int32_t n, std::int32_t v) const {
    BitVect::BitVect s = ColorOf(p).liveOut[static_cast<std::size_t>(n)];
    return s != nullptr && BitVect::BitVectIn(s, v);
  }

  // The triad of var's first use in n by its use list's order (NIL: none).
  const Triade* FirstUseIn(std::int32_t n) {
    if (usesOf != var) {
      firstUseIn.clear();
      for (const Param* u = Var(p, var).firstUse; u != nullptr; u = u->nextUse)
        firstUseIn.try_emplace(u->triade->node, u->triade);
      usesOf = var;
    }
    auto found = firstUseIn.find(n);
    return found == firstUseIn.end() ? nullptr : found->second;
  }

  // Whether some triad overwrites the home while var is live, from t on in n.
  bool HomeWrittenWhileLive(const Triade* t, std::int32_t n) {
    const Triade* start = t;
    while (t != nullptr && t->op == ir::o_fi) t = t->next;
    const Triade* stop = nullptr;
    bool toEnd = InLiveOut(n, var);
    if (!toEnd) {
      stop = FirstUseIn(n);
      if (stop == nullptr) stop = t;  // not used here: nothing to scan
    }
    for (; t != nullptr && t != stop; t = t->next)
      if (t->writeSet != nullptr && local < p.setWidth && BitVect::BitVectIn(t->writeSet, local) && WriteHitsHome(t))
        return true;
    if (t == nullptr) {
      const ir::NodeType& node = Node(p, n);
      for (std::int32_t i = 0; i < node.nSucc; ++i) {
        std::int32_t s = node.succs[static_cast<std::size_t>(i)];
        if (ColorOf(p).walks.Visited(s) || !InLiveIn(s, var)) continue;
        ColorOf(p).walks.Mark(s);
        if (HomeWrittenWhileLive(Node(p, s).first, s)) return true;
      }
    }
    std::int32_t h = HandlerReached(n, start);
    if (h < 0 || ColorOf(p).walks.Visited(h) || !InLiveIn(h, var)) return false;
    ColorOf(p).walks.Mark(h);
    return HomeWrittenWhileLive(Node(p, h).first, h);
  }

  // Whether d yields exactly the home's present content; a fi drags its
  // operands without a home into the group.
  bool DefIsHomeValue(const Triade* d) {
    if (d->resSize != size) return false;
    switch (d->op) {
      case ir::o_fi: {
        for (const Param* q : d->params) {
          if (!IsVarUse(q)) return false;
          std::int32_t u = q->index;
          if (IsColoured(p, u) && inGroup[static_cast<std::size_t>(u)]) continue;
          if (IsColoured(p, u) && !HasHome(u)) continue;
          if (!IsColoured(p, u) || !HomeIs(u, VarSize(p, u))) return false;
        }
        for (const Param* q : d->params) {
          std::int32_t u = q->index;
          if (inGroup[static_cast<std::size_t>(u)] || HasHome(u)) continue;
          if (group.size() >= 128) return false;
          group.push_back(u);
          inGroup[static_cast<std::size_t>(u)] = true;
        }
        return true;
      }
      case ir::o_load: return d->params[0]->kind == ir::pk_local && d->params[0]->index == local && offset == 0;
      case ir::o_loadmem: return AddrOfLocal(d->params[0]) && d->params[0]->offset == offset;
      case ir::o_unk38: return ParamLocal(p, d->aux1) == local && offset == 0;
      default: return false;
    }
  }

  bool ReadsHomeRange(const Triade* x, const Param* a) const {
    return Overlaps(a->offset, x->resSize, offset, size);
  }

  // Whether the handler of n's region, run by a trap or call from `start`
  // up to `to` (the home's earlier content is still there then), reads it.
  bool HandlerReadsHomeValue(std::int32_t n, const Triade* start, const Triade* to) {
    std::int32_t h = HandlerReached(n, start, to);
    if (h < 0 || ColorOf(p).walks.Visited(h)) return false;
    ColorOf(p).walks.Mark(h);
    return HomeValueStillRead(Node(p, h).first, h);
  }

  // Whether the home's earlier content is still read after var's definition
  // before it is overwritten whole: on the paths from there, and in the
  // handler a trap or call before the overwrite runs.
  bool HomeValueStillRead(const Triade* t, std::int32_t n) {
    const Triade* start = t;
    for (; t != nullptr; t = t->next) {
      if (t->writeSet != nullptr && t->resSize == size) {
        if (t->op == ir::o_store && t->tag == ir::tag_local && t->res == local && offset == 0)
          return HandlerReadsHomeValue(n, start, t);
        if (t->op == ir::o_storemem && AddrOfLocal(t->params[0]) && t->params[0]->offset == offset)
          return HandlerReadsHomeValue(n, start, t);
      }
      if (t->readSet != nullptr && local < p.setWidth && BitVect::BitVectIn(t->readSet, local)) {
        if ((t->op == ir::o_cmpxchg || t->op == ir::o_loadmem) && AddrOfLocal(t->params[0])) {
          if (ReadsHomeRange(t, t->params[0])) return true;
        } else if (t->op == ir::o_copy && AddrOfLocal(t->params[0])) {
          const Param* src = t->params[0];
          const Param* count = t->params[2];
          if (src->offset < offset + size &&
              (count->kind != ir::pk_intconst || offset < src->offset + Calc::CalcReadInt(count->Value(), 8)))
            return true;
        } else {
          return true;
        }
      }
      if (Defines(t) && t->op != ir::o_fi && IsColoured(p, t->res) &&
          (inGroup[static_cast<std::size_t>(t->res)] || HomeIs(t->res, t->resSize)))
        return HandlerReadsHomeValue(n, start, t);
    }
    const ir::NodeType& node = Node(p, n);
    for (std::int32_t i = 0; i < node.nSucc; ++i) {
      std::int32_t s = node.succs[static_cast<std::size_t>(i)];
      if (ColorOf(p).walks.Visited(s)) continue;
      ColorOf(p).walks.Mark(s);
      if (HomeValueStillRead(Node(p, s).first, s)) return true;
    }
    return HandlerReadsHomeValue(n, start, nullptr);
  }

  bool Interfere(std::int32_t a, std::int32_t b) const { return Interferes(p, a, b) || Interferes(p, b, a); }

  bool CanTakeHome(std::size_t k) {
    std::int32_t v = group[k];
    var = v;
    // The variables already in this local's bytes that v interferes with:
    // through the shorter of the two lists (the relation is symmetric).
    auto clashes = [&](std::int32_t u) {
      const VarHome& h = ColorOf(p).homes[static_cast<std::size_t>(u)];
      return h.local == local && Overlaps(offset, size, h.offset, VarSize(p, u)) && Interfere(v, u);
    };
    const std::vector<std::int32_t>* here =
        static_cast<std::size_t>(local) < homed.size() ? &homed[static_cast<std::size_t>(local)] : nullptr;
    const VarSet& others = ColorOf(p).interference[static_cast<std::size_t>(v)];
    if (here != nullptr && static_cast<std::int32_t>(here->size()) <= others.Count()) {
      for (std::int32_t u : *here)
        if (clashes(u)) return false;
    } else if (here != nullptr) {
      bool clash = false;
      others.ForEach([&](std::int32_t u) { clash = clash || (IsColoured(p, u) && u != v && clashes(u)); });
      if (clash) return false;
    }
    for (std::size_t i = 0; i < k; ++i)
      if (Interfere(v, group[i])) return false;
    if (IsNewLocal(local)) return true;
    const Triade* d = Var(p, v).def;
    ColorOf(p).walks.Start(p);
    usesOf = -1;
    if (Var(p, v).firstUse != nullptr && HomeWrittenWhileLive(d->next, d->node)) return false;
    std::int32_t origin = Var(p, v).origin;
    std::int32_t originOwner = origin != -1 ? p.locals[static_cast<std::size_t>(origin)].owner : -1;
    std::int32_t owner = p.locals[static_cast<std::size_t>(local)].owner;
    if (owner == originOwner && DefIsHomeValue(d)) return true;
    ColorOf(p).walks.Start(p);
    if (HomeValueStillRead(d->next, d->node)) return false;
    return owner == originOwner;
  }

  // -------------------------------------------------------------------------
  // Homes

  void AssignHome(std::int32_t v, std::int32_t l, std::int32_t off, std::int32_t sz) {
    for (std::int32_t i = 0; i < candidates[static_cast<std::size_t>(v)].count; ++i) Unrank(v, i);
    ColorOf(p).homes[static_cast<std::size_t>(v)].local = l;
    ColorOf(p).homes[static_cast<std::size_t>(v)].offset = off;
    if (homed.size() <= static_cast<std::size_t>(l)) homed.resize(static_cast<std::size_t>(l) + 1);
    homed[static_cast<std::size_t>(l)].push_back(v);
    --remaining;
    auto partner = [&](const Param* q) {
      if (IsVarUse(q) && CanBePartner(q->index)) AddKey(q->index, l, off, sz, 1);
    };
    const Triade* d = Var(p, v).def;
    if (d->op == ir::o_fi) {
      for (const Param* q : d->params) partner(q);
    } else if (d->op == ir::o_seleq || d->op == ir::o_selle) {
      for (std::int32_t i = 2; i <= 3 && i < d->params.size(); ++i) partner(d->params[i]);
    }
    for (const Param* u = Var(p, v).firstUse; u != nullptr; u = u->nextUse) {
      const Triade* t = u->triade;
      bool fi = t->op == ir::o_fi;
      bool sel = (t->op == ir::o_seleq || t->op == ir::o_selle) && (u->paramNo == 2 || u->paramNo == 3);
      if ((fi || sel) && Defines(t) && CanBePartner(t->res)) AddKey(t->res, l, off, sz, 1);
    }
  }

  void ClearGroup() {
    for (std::int32_t g : group) inGroup[static_cast<std::size_t>(g)] = false;
    group.clear();
  }

  void ColorStep() {
    for (;;) {
      if (ranking.empty()) {
        while (lastFree >= 0 && HasHome(lastFree)) --lastFree;
        std::int32_t v = nc::Idx(lastFree, ColorOf(p).coloured);
        const Triade* d = Var(p, v).def;
        std::int32_t l = ir::NewLocal(p, nc::String(), -1, d->resSize);
        ir::LocalType& loc = p.locals[static_cast<std::size_t>(l)];
        loc.size = d->resSize;
        loc.typeClass = d->resClass;
        AssignHome(v, l, 0, d->resSize);
        return;
      }
      auto [negWeight, best, item] = *ranking.begin();
      Candidate& cand = candidates[static_cast<std::size_t>(best)].items[item];
      local = cand.local;
      offset = cand.offset;
      size = cand.size;
      group.assign(1, best);
      inGroup[static_cast<std::size_t>(best)] = true;
      bool ok = true;
      for (std::size_t k = 0; k < group.size() && ok; ++k) ok = CanTakeHome(k);
      if (!ok) {
        Unrank(best, item);
        cand.weight = kRejected;
        ClearGroup();
        continue;
      }
      std::vector<std::int32_t> members = group;
      for (std::int32_t g : members) AssignHome(g, local, offset, size);
      ClearGroup();
      return;
    }
  }

  void Run() {
    CollectHomeCandidates();
    inGroup.assign(static_cast<std::size_t>(ColorOf(p).coloured), false);
    homed.assign(static_cast<std::size_t>(p.nLocals), {});
    remaining = ColorOf(p).coloured;
    if (NoOptimize())
      for (std::int32_t v = 0; v < ColorOf(p).coloured; ++v) {
        std::int32_t origin = Var(p, v).origin;
        if (origin != -1) {
          ColorOf(p).homes[static_cast<std::size_t>(v)].local = origin;
          ColorOf(p).homes[static_cast<std::size_t>(v)].offset = 0;
          homed[static_cast<std::size_t>(origin)].push_back(v);
          --remaining;
        }
      }
    lastFree = ColorOf(p).coloured - 1;
    ranking.clear();
    for (std::int32_t v = 0; v < ColorOf(p).coloured; ++v)
      for (std::int32_t i = 0; i < candidates[static_cast<std::size_t>(v)].count; ++i) Rank(v, i);
    while (remaining > 0) ColorStep();
  }
};

// ---------------------------------------------------------------------------
// Clusters

void BuildClusters(Proc& p) {
  ColorOf(p).clusters.clear();
  ColorOf(p).clusterCount = 0;
  std::vector<std::vector<std::int32_t>> byLocal(static_cast<std::size_t>(p.nLocals));
  for (std::int32_t v = 0; v < ColorOf(p).coloured; ++v) {
    VarHome& h = ColorOf(p).homes[static_cast<std::size_t>(v)];
    std::int32_t found = -1;
    for (std::int32_t c : byLocal[static_cast<std::size_t>(h.local)])
      if (ColorOf(p).homes[static_cast<std::size_t>(ColorOf(p).clusters[static_cast<std::size_t>(c)].members[0])].offset == h.offset) {
        found = c;
        break;
      }
    if (found < 0) {
      found = ColorOf(p).clusterCount++;
      ColorOf(p).clusters.emplace_back();
      byLocal[static_cast<std::size_t>(h.local)].push_back(found);
    }
    Cluster& c = ColorOf(p).clusters[static_cast<std::size_t>(found)];
    c.members.push_back(v);
    ++c.count;
    h.cluster = found;
  }
  for (Cluster& c : ColorOf(p).clusters) {
    std::uint16_t all = 0;
    for (std::int32_t m : c.members) all |= Var(p, m).crossings;
    for (std::int32_t m : c.members) Var(p, m).crossings = all;
    if (c.count < 2) continue;
    // Every member inherits the interferences of all members.
    // United a set at a time: a cluster of many members, each beside many
    // variables, would otherwise cost their product in single additions.
    VarSet others(p.nVars), members(p.nVars);
    for (std::int32_t m : c.members) {
      others.AddSet(ColorOf(p).interference[static_cast<std::size_t>(m)]);
      members.Add(m);
    }
    others.ForEach([&](std::int32_t u) { ColorOf(p).interference[static_cast<std::size_t>(u)].AddSet(members); });
    for (std::int32_t m : c.members) ColorOf(p).interference[static_cast<std::size_t>(m)].AddSet(others);
  }
}

// Every use list from the last use to the first, in reverse postorder and
// triad order (nodes not reached first, so that they do not come between).
void RebuildUseLists(Proc& p) {
  for (std::int32_t v = 0; v < p.nVars; ++v) Var(p, v).firstUse = nullptr;
  std::vector<std::int32_t> rpo = Rpo(p);
  std::vector<std::int32_t> all;
  for (std::int32_t n = 0; n < p.nNodes; ++n)
    if (Node(p, n).alive && !Node(p, n).reached) all.push_back(n);
  all.insert(all.end(), rpo.begin(), rpo.end());
  for (std::int32_t n : all)
    for (Triade* t = Node(p, n).first; t != nullptr; t = t->next)
      for (Param* q : t->params)
        if (IsVarUse(q)) ir::LinkVarUse(p, q);
}

}  // namespace

void ColorVariables(Proc& p) {
  ColorOf(p).firstNewLocal = p.nLocals;
  ColorOf(p).clusterCount = 0;
  ColorOf(p).clusters.clear();
  ControlGraph::FindLoops(p);
  ControlGraph::TopSort(p);
  ControlGraph::MarkCatchNodes(p);
  ir::Squeeze(p);
  ColorOf(p).coloured = 0;
  for (std::int32_t v = 0; v < p.nVars; ++v)
    if (Selected(p, v)) {
      if (v != ColorOf(p).coloured) ir::SwapVars(p, v, ColorOf(p).coloured);
      ++ColorOf(p).coloured;
    }
  ColorOf(p).homes.assign(static_cast<std::size_t>(ColorOf(p).coloured), VarHome{});
  if (p.nVars > 0 && Options::option_state("nosplitvars") != 1) SplitVars(p);
  RebuildUseLists(p);
  ColorOf(p).walks.Reset();
  ColorOf(p).interference.clear();
  if (p.nVars > 0) {
    BuildInterference(p);
    if (ColorOf(p).coloured > 0) {
      Colouring c(p);
      c.Run();
      BuildClusters(p);
    }
  } else {
    ComputeLiveness(p);
  }
  // What the pass list checks before selection: no variable may be live at
  // the entry.
  p.entryLiveVars = ColorOf(p).liveIn.empty() ? nullptr : ColorOf(p).liveIn[0];
  if (irDump::Verifying()) CheckColouring(p);
}

void Init() {
  NC_INIT_ONCE();
  ir::Init();
  ControlGraph::Init();
  opProcs::Init();
  irDump::Init();
  Options::Init();
  PassTable::Install(PassTable::passes.ColorVariables, ColorVariables);
  PassTable::Install(PassTable::passes.ColorReset, ResetAfterProc);
}

}  // namespace Color
