// The class-descriptor writer's queries about a class's method table and
// interface tables.
//
// Generated code indexes a class descriptor's method table by virtual slot
// and the table of a class's interface tables by the interface's position
// among all the interfaces the class implements.  These queries answer both
// from the object model; the code generator reaches them through hooks
// that Init installs (it lies below this module).
#pragma once

#include <cstdint>

#include "natcomp/model/pcK.h"

namespace JavaDesc {

// 1 + the highest virtual slot number among the methods of the class and
// its base classes; 0 when there is none.  A record that is not a Java
// class is an internal error.
std::int32_t VirtualSlotCount(pcK::struct_rec* cls);

// The position of intf among all the interfaces of cls: the base classes
// from the root down, each one's interfaces in declaration order, every
// interface followed by its superinterfaces, each interface counted once.
// An interface cls does not implement is an internal error.
std::int16_t InterfaceSlot(pcK::struct_rec* cls, pcK::struct_rec* intf);

void Init();

}  // namespace JavaDesc
