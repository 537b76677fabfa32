// What the debug-format writers (CodeView, HLL and its kin) share beyond
// the interface: the address of an object, the predefined index of a
// pointer to a predefined type, and the numbering (pass 0) of the types
// whose indices both formats lay out alike.
#pragma once

#include <cstdint>
#include <functional>

#include "natcomp/emit/DbgFace.h"

namespace DbgFace {

// The address of a static variable or a procedure: a debug-address fixup
// on a zero offset and a zero segment word.
void WriteAddress(pcK::object_rec* obj);

// An internal error unless the type is the next one to be written.
void AssertWritten(pcK::struct_rec* type);

// The index of a procedure type's result, `voidIndex` when it has none.
std::int32_t ResultIndex(pcK::struct_rec* procType, std::int32_t voidIndex);

// A writer's PrimitiveIndex: the predefined index of the type (through an
// opaque type to its base), or of a pointer to a predefined type: the
// target's index plus `pointerOffset`; -1 where records are needed.
// `predefined(t, underPointer)` gives the format's index of one type.
std::int32_t PointerOrPredefined(pcK::struct_rec* type, std::int32_t pointerOffset,
                                 const std::function<std::int32_t(pcK::struct_rec*, bool)>& predefined);

// Pass 0 of an enumeration: its base, then its index and the next one (its
// list of constants).
void NumberEnum(pcK::struct_rec* t);

// Pass 0 of an opaque type with a base: the base, whose index the opaque
// type takes unless it has one of its own.
void NumberOpaque(pcK::struct_rec* t);

// Pass 0 of a procedure type: its result, then two indices (a procedure's
// own type takes them without an index attribute of its own).
void NumberProcedureType(pcK::struct_rec* t);

}  // namespace DbgFace
