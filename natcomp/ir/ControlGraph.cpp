// Building the flow graph: nodes, the current node, gotos, arcs and the
// triad lists of the nodes.
#include <algorithm>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph_internal.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/BitVect.h"
#include "natcomp/util/Module.h"

namespace ControlGraph {

using namespace detail;

namespace detail {

// Checks its bounds once and then moves the entries: a join of thousands
// of arcs loses them one after another.
void RemoveEntry(ir::NumList& arcs, ir::NumList& nodes, std::int32_t& count, std::int32_t i) {
  auto n = static_cast<std::size_t>(count);
  NC_ASSERT(n <= arcs.size() && n <= nodes.size());
  auto at = static_cast<std::size_t>(nc::Idx(i, n));
  std::copy(arcs.begin() + static_cast<std::ptrdiff_t>(at + 1), arcs.begin() + static_cast<std::ptrdiff_t>(n),
            arcs.begin() + static_cast<std::ptrdiff_t>(at));
  std::copy(nodes.begin() + static_cast<std::ptrdiff_t>(at + 1), nodes.begin() + static_cast<std::ptrdiff_t>(n),
            nodes.begin() + static_cast<std::ptrdiff_t>(at));
  --count;
}

namespace {
// A search longer than this records the places of the whole list.
constexpr std::int32_t kLongSearch = 16;

// The place of arc a among the first count entries of list (the arcs of
// one side of a node): the arc's recorded place (`slot` of its ArcType)
// when the list still holds it there, else the place a search finds,
// recorded.  A list that loses an entry leaves the recorded places of the
// entries behind it as they were (a join of thousands of arcs loses them
// one after another, each time moving the ones behind): an entry moves
// only towards the front as the entries before it go, and new entries
// come last, so that the search walks up from the front and down from the
// recorded place at once (the entry lost next is mostly near one of
// them), and only then down from the back to the recorded place (an arc
// moved to this list from another comes last).  A search that takes long
// records the place of every entry, so that the list is searched that
// long at most once for each round of losses: each loss cost as much
// when it recorded the new places of the entries behind it.
// `slotOf(b)` is the recorded place of arc b on this side.
template <class SlotOf>
std::int32_t Slot(const Proc& p, SlotOf slotOf, const ir::NumList& list, std::int32_t count, std::int32_t a) {
  const std::int32_t n = nc::Idx(count, list.size() + 1);
  std::int32_t& slot = slotOf(a);
  if (slot >= 0 && slot < n && list[static_cast<std::size_t>(slot)] == a) return slot;
  auto found = [&](std::int32_t i, std::int32_t steps) {
    if (steps > kLongSearch) {
      for (std::int32_t k = 0; k < n; ++k)
        if (std::int32_t b = list[static_cast<std::size_t>(k)]; b >= 0 && b < p.nArcs) slotOf(b) = k;
    }
    slot = i;
    return i;
  };
  const std::int32_t recorded = std::min(slot, n - 1);
  for (std::int32_t lo = 0, hi = recorded; lo <= hi; ++lo, --hi) {
    if (list[static_cast<std::size_t>(lo)] == a) return found(lo, lo);
    if (list[static_cast<std::size_t>(hi)] == a) return found(hi, lo);
  }
  for (std::int32_t i = n - 1; i > recorded; --i)
    if (list[static_cast<std::size_t>(i)] == a) return found(i, n - i + (recorded + 1) / 2);
  NC_FAIL(kMissingArc);
}
}  // namespace

std::int32_t PredSlot(const Proc& p, const ir::NodeType& to, std::int32_t a) {
  return Slot(p, [&p](std::int32_t b) -> std::int32_t& { return Arc(p, b).predSlot; }, to.predArcs, to.nPred, a);
}

std::int32_t SuccSlot(const Proc& p, const ir::NodeType& from, std::int32_t a) {
  return Slot(p, [&p](std::int32_t b) -> std::int32_t& { return Arc(p, b).succSlot; }, from.succArcs, from.nSucc, a);
}

void RemovePredEntry(Proc&, ir::NodeType& node, std::int32_t i) {
  RemoveEntry(node.predArcs, node.preds, node.nPred, i);
}

void RemoveSuccEntry(Proc&, ir::NodeType& node, std::int32_t i) {
  RemoveEntry(node.succArcs, node.succs, node.nSucc, i);
}

Triade* NewGoto(Proc& p) {
  Triade* t = ir::NewTriade(p, 0);
  t->tag = ir::tag_none;
  t->op = ir::o_goto;
  t->opClass = t->resClass = ir::tc_void;
  t->opSize = t->resSize = 0;
  return t;
}

void Print(const std::string& text) {
  if (xiEnv::info != nullptr) xiEnv::info->InfoPrint(nc::Chars("%s"), nc::Args{nc::Chars(text.c_str())});
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Lifecycle

void NewGraph(Proc& p) {
  p.nodes.assign(10, ir::NodeType{});
  p.arcs.assign(10, ir::ArcType{});
  p.loops.assign(5, ir::LoopType{});
  p.order.clear();
  p.orderStart = 0;
  p.orderHoles = 0;
  p.unreachedAlive = -1;
  p.killedReached.clear();
  p.nNodes = 0;
  p.nArcs = 0;
  p.nLoops = 0;
  p.freeArcHint = 0;
  p.deadNodeHint = 0;
  GraphChanged(p);
  p.loopsValid = false;
  p.stopValid = false;
  p.frontier.clear();
  p.frontierCount.clear();
  p.pool.Reset();
  ir::SetNormalMode(p);
}

void Init(Proc& p) { p.currentNode = ir::kNoNode; }

// ---------------------------------------------------------------------------
// Nodes

std::int32_t AddNode(Proc& p) {
  std::int32_t i = p.deadNodeHint;
  while (i < p.nNodes && p.nodes[static_cast<std::size_t>(i)].alive) ++i;
  p.deadNodeHint = i + 1;
  if (i == p.nNodes) {
    if (static_cast<std::size_t>(p.nNodes) == p.nodes.size()) p.nodes.resize(std::max<std::size_t>(1, 2 * p.nodes.size()));
    ++p.nNodes;
  }
  ClearFlags(p);
  ir::NodeType& n = p.nodes[static_cast<std::size_t>(i)];
  n.first = n.last = nullptr;
  n.nPred = n.nSucc = 0;
  n.predArcs.assign(2, 0);
  n.succArcs.assign(2, 0);
  n.preds.assign(2, 0);
  n.succs.assign(2, 0);
  n.order = ir::kNoNode;
  n.idom = n.domChild = n.domNext = n.domPrev = ir::kNoNode;
  n.domEnter = -1;
  n.domFree = n.domFreeEnd = -1;
  n.domEntryArc = -1;
  n.ipdom = ir::kNoNode;
  n.pdomEnter = -1;
  n.pdomAll = false;
  n.loop = -1;
  n.preheaderOf = -1;
  n.loopDepth = 0;
  n.alive = true;
  if (p.unreachedAlive >= 0 && !n.reached) ++p.unreachedAlive;
  n.handlerEntry = false;
  n.evenRanks = true;
  n.walked = 0;
  for (std::int32_t l = 0; l < p.nLoops; ++l) {
    ir::LoopType& loop = p.loops[static_cast<std::size_t>(l)];
    for (BitVect::BitVect* set : {&loop.nodeSet, &loop.exits}) {
      if (*set == nullptr) continue;
      BitVect::BitVectResizeIn(&p.setHeap, *set, p.nNodes);
      BitVect::BitVectExcl(*set, i);
    }
  }
  return i;
}

bool EndsInJump(const Proc& p, std::int32_t n, bool acceptFlag22) {
  const Triade* last = Node(p, n).last;
  if (last == nullptr) return false;
  if ((ir::Attr(last->op) & ir::a_endsNode) != 0 || (last->flags & ir::tf_noReturn) != 0) return true;
  return acceptFlag22 && (last->flags & ir::tf_nodeEnd) != 0;
}

void StartNewNode(Proc& p) {
  if (p.currentNode == ir::kNoNode) {
    p.currentNode = AddNode(p);
  } else {
    std::int32_t old = p.currentNode;
    const ir::NodeType& o = Node(p, old);
    if (old == 0 || o.first != nullptr || o.nSucc != 0) {
      std::int32_t k = AddNode(p);
      p.currentNode = k;
      if (!EndsInJump(p, old, true)) {
        PutTriadeLast(p, NewGoto(p), old);
        NewArc(p, old, k, 1, 0);
      }
    }
  }
  p.nodeAssignCount = 0;
}

void SwitchNode(Proc& p, std::int32_t n) {
  std::int32_t c = p.currentNode;
  if (c != ir::kNoNode && c != n && !EndsInJump(p, c, false)) {
    PutTriadeLast(p, NewGoto(p), c);
    NewArc(p, c, n, 1, 0);
  }
  p.currentNode = n;
  p.nodeAssignCount = 0;
}

void FinishNode(Proc& p) { p.currentNode = ir::kNoNode; }

void GenGoto(Proc& p, std::int32_t n) {
  if (p.currentNode == ir::kNoNode) {
    Print("\nINTERNAL ERROR: Goto base lack\n");
    NC_FAIL(kVerify);
  }
  std::int32_t c = p.currentNode;
  PutTriadeLast(p, NewGoto(p), c);
  NewArc(p, c, n, 1, 0);
  p.currentNode = ir::kNoNode;
}

void PutTriade(Proc& p, Triade* t) {
  if (p.currentNode == ir::kNoNode) p.currentNode = AddNode(p);
  PutTriadeLast(p, t, p.currentNode);
}

void AddGoto(Proc& p, std::int32_t n) { PutTriadeLast(p, NewGoto(p), n); }

// ---------------------------------------------------------------------------
// Triad lists

void RankTriades(Triade* from, std::uint64_t start) {
  for (Triade* q = from; q != nullptr; q = q->next, start += kRankStep) q->rank = start;
}

void RankList(Proc& p, std::int32_t n) {
  ir::NodeType& node = Node(p, n);
  std::int32_t count = 0;
  std::uint64_t rank = kFirstRank;
  for (Triade* q = node.first; q != nullptr; q = q->next, rank += kRankStep, ++count) q->rank = rank;
  node.evenRanks = true;
  // The walks of the list may step over as many triads as this ranking did
  // before the next one: walks and rankings together cost at most twice
  // what the walks alone would have, and a long list searched many times
  // for triads far apart (the redundancy walk over a method of thousands
  // of statements) is answered from its ranks after one ranking, not by a
  // walk over 200 triads for each question.
  node.walked = -std::min(count, std::int32_t{1} << 23);
}

namespace {
// The rank of a triad put between a and b (NIL at the list's ends); 0 when
// their keys leave no room.
std::uint64_t RankBetween(const Triade* a, const Triade* b) {
  if (a == nullptr && b == nullptr) return kFirstRank;
  if (a == nullptr) return b->rank > kRankStep ? b->rank - kRankStep : 0;
  if (b == nullptr) return a->rank <= UINT64_MAX - kRankStep ? a->rank + kRankStep : 0;
  return b->rank - a->rank >= 2 ? a->rank + (b->rank - a->rank) / 2 : 0;
}

// Links t between a and b, neighbours in node n's list (NIL at its ends).
void LinkBetween(Proc& p, Triade* t, std::int32_t n, Triade* a, Triade* b) {
  ir::NodeType& node = Node(p, n);
  t->prev = a;
  t->next = b;
  if (a != nullptr) a->next = t;
  else node.first = t;
  if (b != nullptr) b->prev = t;
  else node.last = t;
  t->node = n;
  t->rank = RankBetween(a, b);
  if (t->rank == 0 && a != nullptr && b != nullptr && a->rank < (std::uint64_t{1} << 63)) {
    // No room: the triads from b on move up a step while they crowd the
    // ones before them (put before a node's last triad time after time,
    // the last alone moves), else the list is ranked anew.
    constexpr std::int32_t kMoves = 64;
    std::uint64_t r = a->rank + kRankStep;
    t->rank = r;
    std::int32_t moves = 0;
    for (Triade* q = b; q != nullptr && q->rank <= r; q = q->next) {
      if (++moves > kMoves) {
        t->rank = 0;
        break;
      }
      r += kRankStep;
      q->rank = r;
    }
  }
  if (t->rank == 0) RankList(p, n);
  else if (a != nullptr && b != nullptr) node.evenRanks = false;  // the ends keep the steps
  else if (a == nullptr && b == nullptr) node.evenRanks = true;
}
}  // namespace

void PutTriadeFirst(Proc& p, Triade* t, std::int32_t n) { LinkBetween(p, t, n, nullptr, Node(p, n).first); }
void PutTriadeLast(Proc& p, Triade* t, std::int32_t n) { LinkBetween(p, t, n, Node(p, n).last, nullptr); }
void InsertTriadeBefore(Proc& p, Triade* t, Triade* w) { LinkBetween(p, t, nc::Nil(w)->node, w->prev, w); }
void InsertTriadeAfter(Proc& p, Triade* t, Triade* w) { LinkBetween(p, t, nc::Nil(w)->node, w, w->next); }

void UnlinkTriade(Proc& p, Triade* t) {
  ir::NodeType& node = Node(p, nc::Nil(t)->node);
  if (t->prev != nullptr) t->prev->next = t->next;
  else node.first = t->next;
  if (t->next != nullptr) t->next->prev = t->prev;
  else node.last = t->prev;
  if (t->prev != nullptr && t->next != nullptr) node.evenRanks = false;
  t->node = ir::kNoNode;
}

std::int32_t TriadeIndex(const Triade* t) {
  std::int32_t i = 0;
  for (const Triade* q = nc::Nil(t)->prev; q != nullptr; q = q->prev) ++i;
  return i;
}

void SilenceNode(Proc& p, std::int32_t n) {
  for (Triade* t = Node(p, n).first; t != nullptr; t = t->next) t->flags |= ir::tf_silent;
}

void WarnAtTriade(const Triade* t, std::int32_t k) {
  if (t->pos.PosLineIsNull() || (t->flags & ir::tf_silent) != 0) return;
  if (xiEnv::errors != nullptr) xiEnv::errors->WarningMsg(t->pos, k, nc::Args{});
}

// ---------------------------------------------------------------------------
// Arcs

void AddToArcLists(ir::NumList& arcs, std::int32_t arc, ir::NumList& nodes, std::int32_t node, std::int32_t& count) {
  auto room = [count](ir::NumList& list) {
    if (static_cast<std::size_t>(count) == list.size()) list.resize(std::max<std::size_t>(2, 2 * list.size()));
  };
  room(arcs);
  room(nodes);
  At(arcs, count) = arc;
  At(nodes, count) = node;
  ++count;
}

std::int32_t MakeArc(Proc& p, std::int32_t a, std::int32_t b, std::uint8_t flag, std::int32_t value) {
  NC_ASSERT_CODE(b != 0, kVerify);
  std::int32_t k = p.freeArcHint;
  while (k < p.nArcs && p.arcs[static_cast<std::size_t>(k)].to != 0) ++k;
  p.freeArcHint = k + 1;
  if (k == p.nArcs) {
    if (static_cast<std::size_t>(p.nArcs) == p.arcs.size()) p.arcs.resize(std::max<std::size_t>(1, 2 * p.arcs.size()));
    ++p.nArcs;
  }
  ir::ArcType& arc = p.arcs[static_cast<std::size_t>(k)];
  arc.from = a;
  arc.to = b;
  arc.loop = -1;
  arc.flag = flag;
  arc.value = value;
  arc.domEnter = -1;
  ir::NodeType& from = Node(p, a);
  AddToArcLists(from.succArcs, k, from.succs, b, from.nSucc);
  arc.succSlot = from.nSucc - 1;
  ir::NodeType& to = Node(p, b);
  AddToArcLists(to.predArcs, k, to.preds, a, to.nPred);
  arc.predSlot = to.nPred - 1;
  ForgetLoopOf(p, a);
  ForgetLoopOf(p, b);
  ClearFlags(p);
  return k;
}

void NewArc(Proc& p, std::int32_t a, std::int32_t b, std::uint8_t flag, std::int32_t value) {
  std::int32_t k = MakeArc(p, a, b, flag, 0);
  Arc(p, k).value = value;
}

std::int32_t PredIndex(const Proc& p, std::int32_t a) {
  return PredSlot(p, Node(p, Arc(p, a).to), a);
}

std::int32_t SuccIndex(const Proc& p, std::int32_t a) {
  return SuccSlot(p, Node(p, Arc(p, a).from), a);
}

void RedirectArcFrom(Proc& p, std::int32_t a, std::int32_t m) {
  std::int32_t i = PredIndex(p, a);
  ir::ArcType& arc = Arc(p, a);
  arc.from = m;
  std::int32_t target = arc.to;
  ir::NodeType& from = Node(p, m);
  AddToArcLists(from.succArcs, a, from.succs, target, from.nSucc);
  At(Node(p, target).preds, i) = m;
}

void Init() {
  NC_INIT_ONCE();
  ir::Init();
  Calc::Init();
  InitVerifier();
}

}  // namespace ControlGraph
