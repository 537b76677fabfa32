// Who is told of operand changes: while touchedTriads is set, every
// function of ir that changes an operand (fills, copies, exchanges, links
// or unlinks a use, renumbers the uses of a variable) appends the triad
// that owns the operand to it.  An index over the operands of the triads
// (the optimiser's index of its equality tests) so learns which triads to
// look at again.  NIL: nobody listens.
#pragma once

#include <vector>

#include "natcomp/ir/ir.h"

namespace ir {

extern std::vector<Triade*>* touchedTriads;

inline void OperandTouched(const Param* q) {
  // A triad whose operands change one after the other is told once.
  if (touchedTriads != nullptr && q->triade != nullptr &&
      (touchedTriads->empty() || touchedTriads->back() != q->triade))
    touchedTriads->push_back(q->triade);
}

}  // namespace ir
