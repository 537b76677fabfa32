// What the sources of pcConst share among themselves.
#pragma once

#include <memory>

#include "natcomp/treeopt/pcConst.h"

namespace pcConst {

// An instance test of e whose compile-time answer is r (-1 undecided, 0
// no, 1 yes, 2 yes unless null) rewritten in n.
void DecideInstanceTest(ProcContext& pc, node_rec* n, node_rec* e, int r);
// n becomes the shared value converted to n's type, after what of e must
// still run (its calls, assignments and checks; nothing when none).
void BecomeConstantAfter(node_rec* n, node_rec* e, value_rec* shared);

// Type sets of the operator folding, by type mode.
bool IsScalar(std::uint8_t m);
bool IsDivisionType(std::uint8_t m);
bool IsComparable(std::uint8_t m);
bool IsDiscrete(std::uint8_t m);
bool IsEqualityResult(std::uint8_t m);
bool IsRealSet(std::uint8_t m);
bool IsPointerLike(std::uint8_t m);
bool IsExponentType(std::uint8_t m);
bool IsIntegerMode(std::uint8_t m);

inline bool IsConst(node_rec* n) { return n != nullptr && n->mode == pcK::nd_value && n->val != nullptr; }

// The comparison op of two values, computed in the scratch value.
inline bool Compare(std::uint8_t op, value_rec* a, value_rec* b) {
  st.scratch->binary(op, a, b);
  return !st.scratch->is_zero();
}

// Whether a walk over a tree enters the second operand of n.
inline bool EntersSecond(node_rec* n) { return pcMix::EntersSecond(n); }

// Whether the range of type inner lies within the range of type outer.
bool RangeWithin(struct_rec* inner, struct_rec* outer);

// Whether the tree writes the variable: an assignment or an update of it,
// or its address taken.
bool Writes(node_rec* tree, object_rec* v);
// Whether evaluating the tree may write the variable: Writes, or, for a
// variable that is not the current procedure's own, any call.
bool MayWrite(ProcContext& pc, node_rec* tree, object_rec* v);

// ---------------------------------------------------------------------------
// The statement level

// Snapshots of the table of known values (absent when the table is).
using Snapshot = std::unique_ptr<VarTable>;
Snapshot TakeSnapshot(ProcContext& pc);
// The table becomes a copy of s (nothing when either is absent).
void RestoreSnapshot(ProcContext& pc, const Snapshot& s);
// The table joined into s (s becomes a copy when it is still absent).
void JoinIntoSnapshot(ProcContext& pc, Snapshot& s);
// Every entry varying and written, without value, at the current stamp;
// keep: the entries keep their other state bits.
void ForgetAll(ProcContext& pc, bool keep);
// The control variable of a loop after it: without known value.
void ForgetVar(ProcContext& pc, object_rec* v);
// Every entry of the table that b marks written is marked written too.
void ApplyWrittenMarks(ProcContext& pc, const VarTable* b);

// The region a statement lies in: a loop, block, protected region,
// synchronized region or handler being optimised.
struct LOOPINF_REC {
  LOOPINF_REC* enclosing = nullptr;
  node_rec* stmt = nullptr;
  node_rec* exits[4] = {};
  std::int32_t exitCount = 0;
  bool leftByReturn = false;
  bool left = false;
  Snapshot exitState;

  void Init(LOOPINF_REC* outer, node_rec* s) {
    enclosing = outer;
    stmt = s;
    for (node_rec*& e : exits) e = nullptr;
    exitCount = 0;
    leftByReturn = false;
    left = false;
    exitState.reset();
  }
};

// The statements after s can never run: they are dropped up to the next
// label or code statement (warning 311 unless the first is exempt).
void CutAfter(ProcContext& pc, node_rec* s, node_rec*& next);
// Drops a whole sequence that can never run by the same rule; the slot
// keeps what the scan stopped at.
void DropSequence(ProcContext& pc, node_rec*& slot);
// Whether a sequence may be dropped whole: it holds no label that a jump
// from elsewhere could reach, nor inline code.
bool CanDrop(node_rec* seq);
// Warning 311 for a dropped condition or statement unless it is exempt.
void WarnUnreachable(ProcContext& pc, node_rec* first);

// The loop statements (nd_loop, nd_while, nd_repeat, nd_for).
void OptimiseLoop(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* r);
// The branch and region statements.
void OptimiseBranch(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* r);

// A new node of the rewrites: no position of its own.
node_rec* MadeNode(std::uint8_t mode, struct_rec* type);
node_rec* MadeVar(object_rec* v);
node_rec* MadeBinary(std::uint8_t sub, struct_rec* type, node_rec* l, node_rec* r);
// An assignment of value to v: a statement (void type) or an expression.
node_rec* MadeAssign(struct_rec* type, object_rec* v, node_rec* value);
// The chain takes the place of statement s (which becomes a null
// statement before it) and is optimised next.
void SpliceInPlace(node_rec* s, node_rec* chain, node_rec*& next);
// A constant node of the type holding v (cast to it under constant
// propagation).
node_rec* MadeConst(struct_rec* type, value_rec* v);

}  // namespace pcConst
