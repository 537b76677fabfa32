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

#include "natcomp/ir/ir.h"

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

// ---------------------------------------------------------------------------
// The graph simplifier (Optimize_graph.cpp and the rule families)
//
// OptimizeGraph simplifies the procedure to a fixed point: rounds of
// sweeps of the per-triad rules in reverse postorder, each round closed by
// the redundancy walk, until a round changes nothing.  Every rule takes a
// triad and answers the triad at which the walk continues: the one that
// followed it, the triad itself when it was rewritten in place and must be
// looked at again, NIL when the rest of the node went (a decided branch, a
// trap).  A rule that changes something sets opt.changed; one that changes
// arcs or nodes sets opt.graphChanged, after which the derived graph
// information is rebuilt before any other rule runs.
//
// Requires SSA form, access sets and Init.  Keeps SSA form.

using Rule = ir::Triade* (*)(ir::Proc& p, ir::Triade* t);

void OptimizeGraph(ir::Proc& p);
// One simplification walk: sweeps until one changes nothing.
void SimplifyAll(ir::Proc& p);
// The general rules, then the opcode's rule.
ir::Triade* SimplifyTriade(ir::Proc& p, ir::Triade* t);
// The opcode's rule alone (a rule that does nothing for opcodes without one).
Rule RuleOf(std::uint8_t op);
// Removes t and, recursively, the definitions of its operands that become unused.
void KillUnusedTriade(ir::Proc& p, ir::Triade* t);
// Rebuilds unreachable-node removal, loops, arc dominators, dominators and nodeMarks.
void RebuildGraphInfo(ir::Proc& p);

// Comparisons (Optimize_cmp.cpp).
ir::Triade* TryRemoveCmpAsSenseless(ir::Proc& p, ir::Triade* t);  // o_ifle
ir::Triade* SimplifyIfEq(ir::Proc& p, ir::Triade* t);
ir::Triade* SimplifySelLe(ir::Proc& p, ir::Triade* t);
ir::Triade* SimplifySelEq(ir::Proc& p, ir::Triade* t);
ir::Triade* SimplifyCase(ir::Proc& p, ir::Triade* t);
ir::Triade* SimplifyIfBit(ir::Proc& p, ir::Triade* t);
ir::Triade* SimplifyIfTest(ir::Proc& p, ir::Triade* t);
ir::Triade* SimplifyHiWord(ir::Proc& p, ir::Triade* t);

// Return selection and gotos (Optimize_goto.cpp).
void OptimizeReturns(ir::Proc& p);
bool TryReturnSelect(ir::Proc& p, ir::Triade* t);
ir::Triade* SimplifyGoto(ir::Proc& p, ir::Triade* t);

// Redundant triads (Optimize_redundant.cpp).
void RemoveRedundant(ir::Proc& p);
bool TryRemoveRedundant(ir::Proc& p, ir::Triade* a, ir::Triade* b);
bool TryShareOperandPair(ir::Proc& p, ir::Triade* a, ir::Triade* b);

// Conditional moves (Optimize_condmove.cpp).
void FindCondMoves(ir::Proc& p);
ir::Triade* TryCondMove(ir::Proc& p, ir::Triade* x);

// Sums (Optimize_add.cpp).
ir::Triade* OptimizeAddition(ir::Proc& p, ir::Triade* t);
// Where `overflow` is given it is set TRUE when folding two integer
// constants wrapped.
bool CombineConstPair(ir::Proc& p, ir::Param* a, ir::Param* b, std::uint8_t cls, std::uint8_t size,
                      bool* overflow = nullptr);
bool ExpandInnerSum(ir::Proc& p, ir::Triade* t);
bool TrCrMl(ir::Proc& p, ir::Triade* t);
bool TryForkAddition(ir::Proc& p, ir::Triade* t);

// Products, quotients, remainders (Optimize_mul.cpp).
ir::Triade* Simplify_AddMul(ir::Proc& p, ir::Triade* t);
ir::Triade* MulByConst(ir::Proc& p, ir::Triade* t, std::int32_t i);
ir::Triade* SimplifyDivision(ir::Proc& p, ir::Triade* t, std::uint8_t mode);
bool DivByPowerOfTwo(ir::Proc& p, ir::Triade* t);
bool RemByPowerOfTwo(ir::Proc& p, ir::Triade* t);

// Conversions, checks, bitwise operations (Optimize_conv.cpp).
ir::Triade* SimplifyConv(ir::Proc& p, ir::Triade* t);
ir::Triade* SimplifyCast(ir::Proc& p, ir::Triade* t);
ir::Triade* SimplifyChkLt(ir::Proc& p, ir::Triade* t);
ir::Triade* SimplifyChkGe(ir::Proc& p, ir::Triade* t);
bool DropNilCheckBeforeAccess(ir::Proc& p, ir::Triade* t);
bool PullNilCheckIntoNilBranch(ir::Proc& p, ir::Triade* t);
bool PushNilCheckToPreds(ir::Proc& p, ir::Triade* t);
bool ForkPays(ir::Proc& p, ir::Triade* t);
bool MergeIntoUser(ir::Proc& p, ir::Triade* t, ir::Param* u);
ir::Triade* SimplifyShift(ir::Proc& p, ir::Triade* t);
ir::Triade* SimplifyXor(ir::Proc& p, ir::Triade* t);

// If-chains to case (Optimize_case.cpp).
void FindIfChains(ir::Proc& p);
bool TryCreateCase(ir::Proc& p, ir::Triade* t);

// Parity branches and branch facts (Optimize_facts.cpp).
void FindOdds(ir::Proc& p);
void FindExtraDeps(ir::Proc& p);

void Init();

}  // namespace Optimize
