// What the debug-format writers (CodeView, HLL and its kin) share beyond
// the interface: the address of an object and the predefined index of a
// pointer to a predefined type.  (The numbering of the types whose indices
// both formats lay out alike is the writers' base's.)
#pragma once

#include <cstdint>
#include <functional>

#include "natcomp/emit/DbgFace.h"

namespace DbgFace {

// The address of a static variable or a procedure: a debug-address fixup
// on a zero offset and a zero segment word, into the segment.
void WriteAddress(CodeDef::segm_desc& seg, pcK::object_rec* obj);

// A writer's PrimitiveIndex: the predefined index of the type (through an
// opaque type to its base), or of a pointer to a predefined type: the
// target's index plus `pointerOffset`; -1 where records are needed.
// `predefined(t, underPointer)` gives the format's index of one type.
std::int32_t PointerOrPredefined(pcK::struct_rec* type, std::int32_t pointerOffset,
                                 const std::function<std::int32_t(pcK::struct_rec*, bool)>& predefined);

}  // namespace DbgFace
