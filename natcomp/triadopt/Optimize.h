// The optimiser's per-procedure state and what its passes share.
//
// The state (Proc::opt) holds the change flags of the fixed-point loops,
// the machine-level mark, the visited marks of the path walks, the heap
// pseudo-locals and the scratch operand.  The shared routines turn an
// operation that must fail into a run-time trap (MakeError), fold a branch,
// merge operands, insert conversions, bit tests and fi operands, and test
// memory dependence: whether two triads may touch the same memory, whether
// what a triad reads is unchanged since an earlier one, whether a store is
// dead.  All of them work on a procedure in SSA form with access sets.
#pragma once

#include "natcomp/codegen/ir.h"

namespace Optimize {

// Per-procedure set-up: predefined constants, scratch operand, heap set,
// option values.  Needs the heap pseudo-locals and setWidth.
void Init(ir::Proc& p);
void Done(ir::Proc& p);

// The rest of t's node becomes an o_trap with the code; the warning of the
// code is reported unless t is silent.  Code 3 (use of an undefined value)
// in a procedure without exception blocks is an internal error (40204).
void MakeError(ir::Proc& p, ir::Triade* t, std::int32_t code);
// Node n ends in a goto to its successor k.
void FoldBranch(ir::Proc& p, std::int32_t n, std::int32_t k, bool graph);
// Operands i and j of t become the single operand q; where to continue.
ir::Triade* MergeOperands(ir::Proc& p, ir::Triade* t, ir::Param* q, std::int32_t i, std::int32_t j);
// t has exactly one variable use v and one integer constant c (with `two`,
// and exactly two operands).
bool VarAndConst(ir::Triade* t, bool two, ir::Param*& v, ir::Param*& c);
// dst := q converted to the class and size (an o_conv before `before`).
void ConvertOperand(ir::Proc& p, ir::Param* q, std::uint8_t cls, std::uint8_t size, ir::Triade* before,
                    ir::Param* dst);
// In front of t: v := x AND mask; branch on v = 0.  Answers the AND.
ir::Triade* MakeBitTest(ir::Proc& p, ir::Triade* t, ir::Param* x, pcK::value_rec* mask);
// Every fi at the head of n gets a copy of its operand k as a new last operand.
void AddFiOperand(ir::Proc& p, std::int32_t n, std::int32_t k);

// Dependence tests.
bool MayDepend(ir::Proc& p, ir::Triade* a, ir::Triade* b, BitVect::BitVect setA, BitVect::BitVect setB);
bool MayOverlap(ir::Proc& p, std::int32_t va, std::int32_t vb, std::int32_t size);
bool UnchangedSince(ir::Proc& p, ir::Triade* t, ir::Triade* a, BitVect::BitVect set);
bool IsDeadStore(ir::Proc& p, ir::Triade* s, BitVect::BitVect set);

void Init();

}  // namespace Optimize
