// Who is told of operand changes: every function of ir that changes an
// operand (fills, copies, exchanges, links or unlinks a use, renumbers the
// uses of a variable) appends the triad that owns the operand to the list
// of the listener over the triad's procedure (Proc::operandWatch), when
// one listens.  An index over the operands of the triads (the optimiser's
// index of its equality tests) so learns which triads to look at again.
#pragma once

#include <vector>

#include "natcomp/ir/ir.h"

namespace ir {

inline void OperandTouched(const Param* q) {
  Triade* t = q->triade;
  if (t == nullptr || t->owner == nullptr) return;
  OperandWatch* w = t->owner->operandWatch;
  // A triad whose operands change one after the other is told once.
  if (w != nullptr && (w->touched.empty() || w->touched.back() != t)) w->touched.push_back(t);
}

}  // namespace ir
