// What the simplifier's rule families share: reading operands and
// constants, replacing a triad by an operand, deciding branches, reporting
// warnings.  Included by the Optimize_*.cpp sources only.
#pragma once

#include <cstdint>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/ir.h"
#include "natcomp/triadopt/Analysis.h"
#include "natcomp/triadopt/Optimize.h"

namespace Optimize::detail {

using ir::Param;
using ir::Proc;
using ir::Triade;

// Triad flag bits the rules read.
inline constexpr std::uint64_t tf_trapMarks = ir::tf_mayTrap | ir::tf_checkOverflow;  // bits 0, 1
inline constexpr std::uint64_t tf_chkIndex = 1ull << 5;
inline constexpr std::uint64_t tf_chkDivide = 1ull << 7;
inline constexpr std::uint64_t tf_keepAsWritten = 1ull << 10;
inline constexpr std::uint64_t tf_trapsDontKeep = 1ull << 11;
inline constexpr std::uint64_t tf_noEffect = 1ull << 15;
inline constexpr std::uint64_t tf_floatSense = 1ull << 17;  // NaN takes the floating branch
inline constexpr std::uint64_t tf_fastDecide = 1ull << 19;
inline constexpr std::uint64_t tf_initsClass = 1ull << 20;
inline constexpr std::uint64_t tf_noFold = 1ull << 21;
inline constexpr std::uint64_t tf_unsignedCmp = 1ull << 30;
inline constexpr std::uint64_t tf_storeKept = 1ull << 32;

inline ir::NodeType& Node(Proc& p, std::int32_t n) { return p.nodes[static_cast<std::size_t>(n)]; }
inline bool Has(const Triade* t, std::uint64_t bits) { return (t->flags & bits) != 0; }
inline bool Silent(const Triade* t) { return Has(t, ir::tf_silent); }
inline bool NoFold(const Triade* t) { return Has(t, tf_noFold); }
inline bool IsVar(const Param* q) { return q->kind == ir::pk_var; }
inline bool IsIntConst(const Param* q) { return q->kind == ir::pk_intconst; }
inline bool IsConst(const Param* q) {
  return q->kind == ir::pk_intconst || q->kind == ir::pk_realconst || q->kind == ir::pk_cplxconst;
}
// An operand that is a constant of the class's constant kind.
inline bool IsConstOf(const Param* q, std::uint8_t cls) {
  return cls < ir::kTypeClasses && q->kind == Analysis::ConstKind[cls];
}
inline Triade* DefOf(const Proc& p, const Param* q) {
  return IsVar(q) ? p.vars[static_cast<std::size_t>(q->index)].def : nullptr;
}
inline Param* FirstUse(const Proc& p, std::int32_t v) { return ir::FirstVarUse(p, v); }
// The result has exactly one use, which it answers; else NIL.
Param* SingleUse(const Proc& p, const Triade* t);
// The classes whose constants are integers.
inline bool IntegerClass(std::uint8_t c) { return c == ir::tc_int || c == ir::tc_unsigned; }
// The classes whose terms keep their order (floating and untyped values).
inline bool StrictClass(std::uint8_t c) {
  return c == ir::tc_float || c == ir::tc_cplx || c == ir::tc_zz || c == ir::tc_rr;
}
// A may-trap mark: flag bits 0 or 1, or an array allocation (its length
// may be negative).
bool TrapMarked(const Triade* t);

// Whether a constant of class c1 and size s1 may stand for (c2, s2) in the
// constant arithmetic (checked before asking it, which would fail).
bool Fits(const Param* q, std::uint8_t cls, std::uint8_t size);
// q is a constant equal to zero (or one) in the class and size.
bool IsZero(const Param* q, std::uint8_t cls, std::uint8_t size);
bool IsOne(const Param* q, std::uint8_t cls, std::uint8_t size);
// q is an integer constant equal to n in the class and size.
bool IsIntValue(const Param* q, std::int32_t n, std::uint8_t cls, std::uint8_t size);
// The sign bit of a floating constant (-0.0 and negative values).
bool NegativeReal(const Param* q);

// The scratch operand made a constant, a copy of q, or empty.
Param* Scratch(Proc& p, pcK::value_rec* v);
Param* ScratchKind(Proc& p, pcK::value_rec* v, std::uint8_t kind);

// Every use of t's result reads q instead; t is deleted.  Answers the
// triad that followed t.
Triade* ReplaceBy(Proc& p, Triade* t, Param* q);
Triade* ReplaceByConst(Proc& p, Triade* t, pcK::value_rec* v);
// Deletes t (its result unused or absent); answers the triad that followed.
Triade* Delete(Proc& p, Triade* t);

// t's node goes to its successor k only; NIL (the walk leaves the node).
Triade* Decide(Proc& p, Triade* t, std::int32_t k);
// t and the rest of its node become a trap with the code; NIL.
Triade* Trap(Proc& p, Triade* t, std::int32_t code);
// The trap code of a failing check: 6 with flag bit 7, 0 with bit 5, else 1.
std::int32_t CheckTrapCode(const Triade* t);

// Warning k at t's position unless t is silent or has no line, with the
// trace line "Optimize.MakeWarn (0)".
void Warn(Proc& p, const Triade* t, std::int32_t k);
// The same for a kept triad, once per triad and number.
void WarnKept(Proc& p, const Triade* t, std::int32_t k);

// Proofs in t's context.
bool ProveLe(Proc& p, Param* a, Param* b, std::uint8_t cls, std::uint8_t size, Triade* ctx);
bool ProveNonNegative(Proc& p, Param* a, std::uint8_t cls, std::uint8_t size, Triade* ctx);
bool ProveNegative(Proc& p, Param* a, std::uint8_t cls, std::uint8_t size, Triade* ctx);

// Arc a ends at `target` instead of its old end (taken out of that node's
// predecessor lists, whose fi triads are left alone), appended to the
// target's predecessors; every fi of the target gets a copy of its operand
// for arc `like` (an arc into the target) for it.
void RetargetArc(Proc& p, std::int32_t a, std::int32_t target, std::int32_t like);

// t's operand q on predecessor k of t's node: a fi of the node gives its
// operand k; anything else is q itself.
const Param* OnArc(const Proc& p, const Triade* t, const Param* q, std::int32_t k);
// A procedure of at least this many nodes keeps its graph information up
// to date through the edits that would otherwise end a sweep (forwarding a
// node, splitting an arc for a copy), so that its sweep goes on: a restart
// from the entry for each such edit walked every node before it again.
constexpr std::int32_t kManyNodes = 1024;

// A silent copy of t (no result, no access sets) with its operands as they
// are on predecessor k of t's node, put before the end of that predecessor
// (of a node split into the arc when the predecessor branches; then
// graphChanged is set, unless a sweep of a procedure of many nodes without
// loops is in progress: the graph information is then brought up to date).
// During a sweep the node that received the copy is noted in
// opt.copiedInto.
Triade* CopyIntoPred(Proc& p, Triade* t, std::int32_t k);
// Deletes every triad after t in its node (a result is first replaced by
// an empty operand everywhere).
void DeleteAfter(Proc& p, Triade* t);

// A new triad: a copy of t's kind (flags, classes, sizes, position) with
// the opcode and n fresh operands, with a new result variable.
Triade* NewLike(Proc& p, Triade* t, std::uint8_t op, std::int32_t n);

}  // namespace Optimize::detail
