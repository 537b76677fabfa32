// Helpers shared by the sources of ControlGraph.
#pragma once

#include <algorithm>
#include <cstdint>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/util/Fail.h"

namespace ControlGraph::detail {

inline constexpr int kMissingArc = 4;   // an arc missing from a list that must hold it
inline constexpr int kVerify = 15;      // the verifier and the graph's assertions

inline ir::NodeType& Node(Proc& p, std::int32_t n) {
  return p.nodes[static_cast<std::size_t>(nc::Idx(n, p.nNodes))];
}
inline const ir::NodeType& Node(const Proc& p, std::int32_t n) {
  return p.nodes[static_cast<std::size_t>(nc::Idx(n, p.nNodes))];
}
inline ir::ArcType& Arc(Proc& p, std::int32_t a) { return p.arcs[static_cast<std::size_t>(nc::Idx(a, p.nArcs))]; }
inline const ir::ArcType& Arc(const Proc& p, std::int32_t a) {
  return p.arcs[static_cast<std::size_t>(nc::Idx(a, p.nArcs))];
}
inline ir::LoopType& Loop(Proc& p, std::int32_t l) { return p.loops[static_cast<std::size_t>(nc::Idx(l, p.nLoops))]; }
inline const ir::LoopType& Loop(const Proc& p, std::int32_t l) {
  return p.loops[static_cast<std::size_t>(nc::Idx(l, p.nLoops))];
}
inline std::int32_t& At(ir::NumList& list, std::int32_t i) {
  return list[static_cast<std::size_t>(nc::Idx(i, list.size()))];
}
inline std::int32_t At(const ir::NumList& list, std::int32_t i) {
  return list[static_cast<std::size_t>(nc::Idx(i, list.size()))];
}

// Removes entry i of two parallel lists of count entries; count decreases.
void RemoveEntry(ir::NumList& arcs, ir::NumList& nodes, std::int32_t& count, std::int32_t i);
// The position of arc a among the predecessors of its target `to` (the
// successors of its source `from`): the arc's recorded place when it still
// holds the arc, else found by a search and recorded (a missing arc stops
// with code 4).  A node of thousands of predecessors is asked for each of
// its arcs.
std::int32_t PredSlot(const Proc& p, const ir::NodeType& to, std::int32_t a);
std::int32_t SuccSlot(const Proc& p, const ir::NodeType& from, std::int32_t a);
// RemoveEntry on a node's predecessors (successors): the arcs after entry i
// keep their recorded places, which the search above corrects when asked.
void RemovePredEntry(Proc& p, ir::NodeType& node, std::int32_t i);
void RemoveSuccEntry(Proc& p, ir::NodeType& node, std::int32_t i);

// A goto triad without operands, in no node.
Triade* NewGoto(Proc& p);
// Clears the eight validity flags.
inline void ClearFlags(Proc& p) { GraphChanged(p); }
// Frees an arc slot.
inline void FreeArc(Proc& p, std::int32_t a) {
  Arc(p, a).from = 0;
  Arc(p, a).to = 0;
  p.freeArcHint = std::min(p.freeArcHint, a);
}
// Forgets the innermost loop of node n (none when n has no loop).
inline void ForgetLoopOf(Proc& p, std::int32_t n) { ForgetLoop(p, Node(p, n).loop); }
// Drops loop l alone (not the loops around it).
void DropLoop(Proc& p, std::int32_t l);

// Ensures the order (TopSort).
inline void EnsureOrder(Proc& p) { TopSort(p); }
// Numbers the reachable nodes unconditionally.
void Number(Proc& p);
// The order array's positions orderStart .. nNodes-1.
// The order is settled (no place left empty).
inline std::int32_t OrderAt(const Proc& p, std::int32_t i) {
  NC_ASSERT_CODE(p.orderHoles == 0, kVerify);
  return p.order[static_cast<std::size_t>(nc::Idx(i, p.order.size()))];
}

// Takes node m out of the dominator tree: its children hang from its
// parent, and m has no dominators.
void LeaveDominatorTree(Proc& p, std::int32_t m);
// Places the new node pre between h and h's immediate dominator: pre
// dominates exactly what h dominates.
void PlaceAboveInDominatorTree(Proc& p, std::int32_t pre, std::int32_t h);

// Creates the verifier's scratch region (once).
void InitVerifier();

// Writes a diagnostic line on the information channel.
void Print(const std::string& text);

}  // namespace ControlGraph::detail
