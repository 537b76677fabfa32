// What the sources of module Modify share: node access, small operand
// helpers, the CASE lowering that Decompose calls, and the strength
// reduction that the loop optimiser calls.
#pragma once

#include <vector>

#include "natcomp/ir/ir.h"

namespace Modify::detail {

// Node n; a reference that AddNode may invalidate (the table grows).
inline ir::NodeType& Node(ir::Proc& p, std::int32_t n) { return p.nodes[static_cast<std::size_t>(n)]; }
inline std::int32_t Succ(ir::Proc& p, std::int32_t n, std::int32_t i) {
  return Node(p, n).succs[static_cast<std::size_t>(i)];
}
inline std::int32_t SuccArc(ir::Proc& p, std::int32_t n, std::int32_t i) {
  return Node(p, n).succArcs[static_cast<std::size_t>(i)];
}
inline std::int32_t Pred(ir::Proc& p, std::int32_t n, std::int32_t i) {
  return Node(p, n).preds[static_cast<std::size_t>(i)];
}

// A fresh operand of the procedure that is in no triad.
ir::Param* NewOperand(ir::Proc& p);
// A copy of q in no use list (a variable use is not linked).
ir::Param* Detached(ir::Proc& p, const ir::Param* q);
// An integer constant operand of the class and size with the value's bits.
void SetConst(ir::Param* q, pcK::value_rec* v);
// The value of an integer constant read as a whole number of its class
// (unsigned classes never negative).
__int128 Whole(const ir::Param* q);
__int128 Whole(pcK::value_rec* v);

// The work arrays of the CASE lowering, kept from one o_case to the next
// during one Decompose call.
struct CaseArrays {
  std::vector<ir::Param*> low, high;  // the bounds of range i (operands of the o_case)
  std::vector<std::int32_t> target;   // the arc to the target of range i
  std::vector<std::int32_t> groups;   // group g covers ranges groups[g] .. groups[g+1] - 1
};

// Lowers the o_case that ends node n.
void LowerCase(ir::Proc& p, std::int32_t n, CaseArrays& work);

// The loop being optimised, as OptimizeLoops and the strength reduction
// see it.
struct LoopRun {
  std::int32_t loop = -1;        // index in the loop table
  std::int32_t preHeader = 0;
  std::int32_t header = 0;
  std::int32_t latch = 0;
  BitVect::BitVect nodeSet = nullptr;
  bool inductiveReady = false;  // the induction marks are made for this loop
};

// Replaces the multiplications of induction values in the loop by new
// variables defined by additions (after the hoisting of the loop).
void ReduceStrength(ir::Proc& p, LoopRun& run);

// The nodes of the loop in node order after its pre-header whose innermost
// loop is the loop itself.
std::vector<std::int32_t> OwnNodes(ir::Proc& p, const LoopRun& run);

}  // namespace Modify::detail
