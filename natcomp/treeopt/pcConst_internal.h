// What the sources of pcConst share among themselves.
#pragma once

#include "natcomp/treeopt/pcConst.h"

namespace pcConst {

// An instance test of e whose compile-time answer is r (-1 undecided, 0
// no, 1 yes, 2 yes unless null) rewritten in n.
void DecideInstanceTest(node_rec* n, node_rec* e, int r);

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

// Whether the range of type inner lies within the range of type outer.
bool RangeWithin(struct_rec* inner, struct_rec* outer);

}  // namespace pcConst
