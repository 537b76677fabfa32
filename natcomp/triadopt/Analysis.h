// Value relations: proofs that a relation holds between two operands at a
// triad of a procedure in SSA form.
//
// Every answer is a proof or a refusal: TRUE means the relation holds on
// every execution that reaches the context triad; FALSE only that no proof
// was found.  Constants are compared by the constant arithmetic; variables
// are followed through their defining triads and through the checks and
// branches among their uses that dominate the context.  The rules that use
// branches need the dominators and arc dominators.
//
// The module also makes the constant operands the optimiser reuses (zero and
// one of every class and size, powers of two), kept in the procedure's
// optimiser state and made anew for every procedure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "natcomp/ir/ir.h"

namespace Analysis {

inline constexpr int kSizes = ir::Proc::OptimizerState::kConstSizes;
inline constexpr std::uint8_t kNoKind = 0x7F;

// The operand kind of a constant of each class; kNoKind for none.
inline constexpr std::uint8_t ConstKind[ir::kTypeClasses] = {kNoKind, kNoKind, 2, 2, 4, 5, 2, kNoKind, kNoKind, kNoKind, 2, 4};

// Makes the procedure's predefined operands and values (p.opt.zeroParam,
// zeroConsts, oneConsts, powersOfTwo).
void CreatePredefValues(ir::Proc& p);

using Prover = bool (*)(ir::Proc& p, ir::Param* a, ir::Param* b, std::uint8_t cls, std::uint8_t size,
                        ir::Triade* ctx);

// While one lives over a procedure (its cache lies in the procedure's
// optimiser state), the graph stands still: ProveRelation keeps, per
// variable, context, class and size, the uses of the variable that can
// prove anything there (the dominating checks and branches) and walks only
// those.  A pass asking many relations of one variable at one triad (the
// ranges of a case) so costs the variable's uses once, not once a range.
class UseScope {
public:
  explicit UseScope(ir::Proc& p);
  ~UseScope();
  UseScope(const UseScope&) = delete;
  UseScope& operator=(const UseScope&) = delete;

private:
  ir::Proc& p_;
  bool owner_ = false;  // an inner scope leaves the outer one's uses
};

// While one lives over a procedure, the equality tests that prove a # b or
// a = b are found through an index of the procedure's triads by their
// first two operands (a variable and the other operand) instead of a walk
// over all the uses of the variable.  The index follows every change of an
// operand (ir_watch.h); what it finds is checked as the walk checks it, so
// that it answers what the walk answers.  A chain of tests of one variable
// so costs each test its few equals, not all the tests.  The index listens
// over its procedure alone (ir::Proc::operandWatch).  Scopes over one
// procedure nest: an inner one takes the changes while it lives and leaves
// the outer index to be made anew.
struct EqualityIndex;
class EqualityScope {
public:
  explicit EqualityScope(ir::Proc& p);
  ~EqualityScope();
  EqualityScope(const EqualityScope&) = delete;
  EqualityScope& operator=(const EqualityScope&) = delete;

private:
  EqualityIndex* index_;
};

// The changes of operands the equality scope over p is told of, for other
// indices over the operands: MarkOperandChanges names the present moment;
// TriadsChangedSince appends the triads whose operands changed since the
// mark and answers FALSE when they are not all known (no scope listens
// over p, or it emptied its list or missed changes since).
struct ChangeMark {
  std::uint64_t generation = 0;
  std::size_t told = 0;
  bool valid = false;
};
ChangeMark MarkOperandChanges(const ir::Proc& p);
bool TriadsChangedSince(const ir::Proc& p, const ChangeMark& mark, std::vector<ir::Triade*>& out);

// a <= b, a < b, a # b, a = b in the class and size, at ctx.
bool ProveRelation(ir::Proc& p, ir::Param* a, ir::Param* b, std::uint8_t cls, std::uint8_t size, ir::Triade* ctx);
bool ProveRelation2(ir::Proc& p, ir::Param* a, ir::Param* b, std::uint8_t cls, std::uint8_t size, ir::Triade* ctx);
bool ProveRelation3(ir::Proc& p, ir::Param* a, ir::Param* b, std::uint8_t cls, std::uint8_t size, ir::Triade* ctx);
bool ProveEqual(ir::Proc& p, ir::Param* a, ir::Param* b, std::uint8_t cls, std::uint8_t size, ir::Triade* ctx);
// b <= a and b < a.
bool ProveRelationSwapped(ir::Proc& p, ir::Param* a, ir::Param* b, std::uint8_t cls, std::uint8_t size,
                          ir::Triade* ctx);
bool ProveRelation2Swapped(ir::Proc& p, ir::Param* a, ir::Param* b, std::uint8_t cls, std::uint8_t size,
                           ir::Triade* ctx);
bool ProveNil(ir::Proc& p, ir::Param* a, ir::Triade* ctx);
bool ProveNotNil(ir::Proc& p, ir::Param* a, ir::Triade* ctx);
// c's value lies within the type (cls, size).
bool ConstFitsType(std::uint8_t cls, std::uint8_t size, ir::Param* c);
// FALSE only for a finite constant of class float.
bool MayBeNonFinite(ir::Param* q);

void Init();

}  // namespace Analysis
