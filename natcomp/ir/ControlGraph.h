// The flow graph of one procedure and its derived information.
//
// A procedure's triads live in the nodes (basic blocks) of a flow graph:
// the node, arc and loop tables of its ir::Proc.  This module builds the
// graph while statements are translated (a current node receives new
// triads), edits it for the later passes, edits the triads inside it while
// keeping the variables' use lists right, and computes what the passes ask
// of it: a reverse postorder, dominators, post-dominators and arc
// dominators with their trees, dominance and reverse frontiers, the stop
// node, the handler regions, and the natural loops with pre-headers.  The
// verifier checks a graph against the rules of the triads and of the graph.
//
// Conventions the callers rely on:
//   - Node 0 is the entry; no arc enters it, so an arc slot whose `to` is 0
//     is free.  kNoNode (0x7FFFFFFF) is no node; -1 is no loop.
//   - Operand i of every fi triad of a node belongs to predecessor i.
//   - Derived information is lazy: each analysis keeps its result behind a
//     validity flag of the Proc and recomputes from scratch when the flag is
//     clear; structural edits clear the flags (GraphChanged clears all
//     eight).  Edits that only move arcs or reorder lists leave them alone.
//   - Sets over nodes are bit vectors indexed by the full node number (and
//     sets over arcs by the full arc number), so graphs of any size are
//     handled; kNoNode is never a member.
//   - Internal failures keep their codes: 4 for an arc missing from a list
//     that must hold it, 15 for the verifier (or the opcode of a bad node
//     end, or the node of a wrong successor count or early end).
#pragma once

#include <cstdint>
#include <string>

#include "natcomp/ir/ir.h"

namespace ControlGraph {

using ir::Proc;
using ir::Triade;

// ---------------------------------------------------------------------------
// Building

// Starts the graph of a new procedure (and drops the triads of the last).
void NewGraph(Proc& p);
// No node is current.
void Init(Proc& p);

std::int32_t AddNode(Proc& p);
void StartNewNode(Proc& p);
void SwitchNode(Proc& p, std::int32_t n);
void FinishNode(Proc& p);
void GenGoto(Proc& p, std::int32_t n);
void PutTriade(Proc& p, Triade* t);
void AddGoto(Proc& p, std::int32_t n);

void PutTriadeFirst(Proc& p, Triade* t, std::int32_t n);
void PutTriadeLast(Proc& p, Triade* t, std::int32_t n);
void InsertTriadeBefore(Proc& p, Triade* t, Triade* w);
void InsertTriadeAfter(Proc& p, Triade* t, Triade* w);
void UnlinkTriade(Proc& p, Triade* t);
std::int32_t TriadeIndex(const Triade* t);
// The ranks of a node's list (ir::Triade::rank) are kRankStep apart from
// kFirstRank when made anew: room for many triads put before the first or
// between two.
inline constexpr std::uint64_t kFirstRank = std::uint64_t{1} << 62;
inline constexpr std::uint64_t kRankStep = std::uint64_t{1} << 31;
// Ranks the triads from `from` to its list's end kRankStep apart, `start`
// the first.
void RankTriades(Triade* from, std::uint64_t start);
// Ranks node n's list anew, kRankStep apart from kFirstRank.
void RankList(Proc& p, std::int32_t n);
void SilenceNode(Proc& p, std::int32_t n);
// Warning k at t's position unless t has no line or is silent.
void WarnAtTriade(const Triade* t, std::int32_t k);

std::int32_t MakeArc(Proc& p, std::int32_t a, std::int32_t b, std::uint8_t flag, std::int32_t value);
void NewArc(Proc& p, std::int32_t a, std::int32_t b, std::uint8_t flag, std::int32_t value);
void AddToArcLists(ir::NumList& arcs, std::int32_t arc, ir::NumList& nodes, std::int32_t node,
                   std::int32_t& count);
std::int32_t PredIndex(const Proc& p, std::int32_t a);
std::int32_t SuccIndex(const Proc& p, std::int32_t a);
void RedirectArcFrom(Proc& p, std::int32_t a, std::int32_t m);

// Whether the node ends in a jump (no fall-through goto behind it).
bool EndsInJump(const Proc& p, std::int32_t n, bool acceptFlag22);

// ---------------------------------------------------------------------------
// Editing arcs and nodes

void ExchangeSuccessors(Proc& p, std::int32_t n);
void SwapSuccessors(Proc& p, std::int32_t n, std::int32_t i, std::int32_t j);
void RemoveSuccArc(Proc& p, std::int32_t a);
void RemovePredArc(Proc& p, std::int32_t a);
void KillArc(Proc& p, std::int32_t a);
void KillArcKeep(Proc& p, std::int32_t a, bool invalidate);
void KillNode(Proc& p, std::int32_t n, bool invalidate, bool strict);
void MovePreds(Proc& p, std::int32_t n, std::int32_t m);
void MoveSuccs(Proc& p, std::int32_t n, std::int32_t m);
std::int32_t SplitArc(Proc& p, std::int32_t a);
std::int32_t SplitNode(Proc& p, Triade* t, bool withGoto);
bool MergeNodes(Proc& p, std::int32_t a, std::int32_t b, bool withGoto);

// ---------------------------------------------------------------------------
// Editing triads

void KillTriade(Proc& p, Triade* t);
Triade* KillTriadeNext(Proc& p, Triade* t);
void KillTriades(Proc& p, Triade* t, bool strict);
void MoveTriadesBefore(Proc& p, Triade* f, Triade* l, Triade* w);
Triade* CloneTriade(Proc& p, Triade* t);
void CopyTriadesBefore(Proc& p, Triade* f, Triade* l, Triade* w, std::int32_t local, std::int32_t var);
void ReplaceVarBy(Proc& p, std::int32_t v, ir::Param* param);
void ReplaceTriadeBy(Proc& p, Triade* t, ir::Param* param);
Triade* SimplifyFi(Proc& p, Triade* fi);
Triade* RemoveFiParam(Proc& p, Triade* fi, std::int32_t k);

// ---------------------------------------------------------------------------
// Orders and dominators

void GraphChanged(Proc& p);
void TopSort(Proc& p);
// Node x has left the graph by an edit after which the depth-first walk
// from node 0 meets the other nodes as it did (x had one successor and its
// predecessors now go there, or x's one predecessor took over x's
// successors), and the numbering was valid before the edit: the numbering
// loses x, the nodes finished after x moving up one place, as a new walk
// would number them, and is valid.  FALSE, nothing changed, when x was not
// numbered or another living node was not reached.
// `walk` tells how the arcs by which the walk met each node follow: kept
// when x's one predecessor took over x's successors (their arcs stay),
// moved when x's predecessors now go to x's one successor `heir` (the arc
// that met x now meets the heir, if the gone arc `heirArc` from x met it);
// else forgotten, to be found by the next walk.
struct WalkAfterDrop {
  enum Kind : std::uint8_t { forget, merged, bypassed } kind = forget;
  std::int32_t heir = -1, heirArc = -1;
};
// While Proc::lazyOrder holds, x's place is left empty and the nodes before
// it keep theirs until SettleOrder.
bool DropFromOrder(Proc& p, std::int32_t x, WalkAfterDrop walk = {});
// Closes the places DropFromOrder left empty: the nodes move towards the
// end of the order array, each taking its place in the numbering as if
// each drop had moved them at once.  Every reader of the order by place
// (TopSort and the walks over the order of this module) settles it first.
void SettleOrder(Proc& p);
void KillUnreachableNodes(Proc& p, bool strict);
void FindDominators(Proc& p);
bool Dominates(const Proc& p, std::int32_t a, std::int32_t b);
bool TriadeDominates(const Proc& p, const Triade* a, const Triade* b);
bool TriadeDominatesNear(Proc& p, const Triade* a, const Triade* b);
// The answers of TriadeDominatesNear(p, a, b) for one a and many b while
// the graph and a's list are unchanged: a's list is walked once, to the
// farthest triad near enough, and each b in it is then placed by its rank.
class NearFrom {
public:
  NearFrom(Proc& p, const Triade* a);
  bool Dominates(Proc& p, const Triade* b) const;

private:
  const Triade* a_;
  std::uint64_t last_ = 0;  // the rank of the farthest triad after a that a dominates near
};
void FindPDominators(Proc& p);
bool PDominates(const Proc& p, std::int32_t a, std::int32_t b);
void ClearPDominators(Proc& p);
void MakeDominatorsTree(Proc& p);
void MakePDominatorsTree(Proc& p);
void FindArcsDominators(Proc& p);
bool ArcDominates(const Proc& p, std::int32_t a, std::int32_t n);
// Node m and arc a have left every path, the graph being otherwise the
// same: every other node keeps its dominators and arc dominators but those
// two.  Takes m out of the dominator tree (its children hang from its
// immediate dominator) and a out of the arc dominators, each when it was
// valid before the change, and marks each valid as it was.
void TakeOutOfDominators(Proc& p, std::int32_t m, std::int32_t a, bool domWasValid, bool arcDomWasValid);
// Node k was made by SplitArc: numbers the nodes (in place when the
// numbering was valid before the split and the walk's arcs are known, else
// anew) and, when the
// dominators and arc dominators were valid before the split and the arc's
// target has other arcs by which paths enter it, puts k below the arc's
// source as a leaf of the dominator tree, the arc into k lying on every
// path to k; else computes both anew.  The other derived information is
// marked not valid.
void AfterSplit(Proc& p, std::int32_t k, bool orderWasValid, bool domWasValid, bool arcDomWasValid);
// Node s, whose one predecessor left only to s by arc a, was merged into
// that predecessor (s and a are gone, the graph is otherwise the same):
// renumbers the nodes and takes s and a out of the dominators as
// TakeOutOfDominators does.
void DominatorsAfterMerge(Proc& p, std::int32_t s, std::int32_t a, bool domWasValid, bool arcDomWasValid);
// The immediate dominator of a reachable node (the strict dominator latest
// in reverse postorder); kNoNode for node 0 or an unreached node.
// Requires domValid.
std::int32_t ImmediateDominator(const Proc& p, std::int32_t n);
// n's parent in the dominator tree as it stands (its nearest strict
// dominator, numbered or not); kNoNode for the root or a node without
// dominators.  Requires domValid.
std::int32_t DominatorTreeParent(const Proc& p, std::int32_t n);

// ---------------------------------------------------------------------------
// Frontiers, stop node, handler regions

void FindDF(Proc& p);
void FindRDF(Proc& p);
void MakeStop(Proc& p);
void KillStop(Proc& p);
void MarkCatchNodes(Proc& p);

// ---------------------------------------------------------------------------
// Loops

void FindLoops(Proc& p);
void ForgetLoop(Proc& p, std::int32_t l);
bool LoopInLoop(const Proc& p, std::int32_t a, std::int32_t b);
bool NodeInLoop(const Proc& p, std::int32_t n, std::int32_t l);

// ---------------------------------------------------------------------------
// Verification

// The checks of the triads and the graph; a violation prints its line on
// the information channel and stops with an internal failure.  Returns the
// number of locals reported as loaded before any store (a report only).
std::int32_t CheckCorrectness(Proc& p);
void CheckTriade(Proc& p, Triade* t);
std::int32_t CheckLocalLoads(Proc& p);

// What the verifier does not look at: the arc table against the node
// lists, the triads' node fields and links, the use lists against the
// variable-use operands, the arity of fi triads.  Changes nothing; a
// violation is an internal failure whose text says what is wrong.
void CheckInvariants(const Proc& p);

void Init();

}  // namespace ControlGraph
