// Run-time class descriptors.
//
// For every compiled class the back end writes a descriptor block (the data
// of the class's type object, its run-time type descriptor) and a
// reflection block into the object module.  This module owns them and the
// services the rest of the back end asks of the same data:
//   - member numbers: the small numbers by which the object writer refers
//     to the members of a class; any compilation numbers a class the same
//     way, since the numbers follow from the class's members alone;
//   - the instance size used by allocation and the static bundle (the one
//     data object holding all static fields of a class);
//   - the virtual slots of a class's method table and the positions of its
//     interface tables, by which generated code indexes them (the code
//     generator reaches them through hooks that Init installs, since it
//     lies below this module).
#pragma once

#include <cstdint>
#include <span>

#include "natcomp/model/pcK.h"

namespace JavaDesc {

// The class-name hash the run-time library looks classes up by: the name's
// bytes (up to a NUL) decoded from UTF-8 into 16-bit characters c, and
// hash = 31 * hash + c over them, modulo 2^32 (Java's String.hashCode).
std::uint32_t ClassNameHash(std::span<const char> name);

// The member number of an object, or -1 when it has none.  Abstract methods
// carry -2, which takes no place in the sequence.
std::int32_t MemberNumber(pcK::object_rec* obj);

// Numbers the members of the class of module mno: the type object 0, the
// module object 1, the class initialiser 2, then the instance methods, the
// static methods (classes only), the static fields, each list in name order,
// and last the module's flagged object.  Does nothing in whole-program mode
// or when the class is numbered already.  Installed by Init as the hook the
// back end calls when it first defines an object of another module.
void NumberClassMembers(std::int32_t mno);

// The size of an instance of the class record: 8 header bytes, the fields,
// 4 more bytes for a non-trivial finalizer, rounded up to a multiple of 8.
// The record must not be abstract.
std::int32_t InstanceSize(pcK::struct_rec* rec);

// The current module's static bundle ("@static_bundle@" among the generated
// objects), or none.
pcK::object_rec* StaticBundle();

// 1 + the highest virtual slot number among the methods of the class and
// its base classes; 0 when there is none.  A record that is not a Java
// class is an internal error.
std::int32_t VirtualSlotCount(pcK::struct_rec* cls);

// The position of intf among all the interfaces of cls: the base classes
// from the root down, each one's interfaces in declaration order, every
// interface followed by its superinterfaces, each interface counted once.
// An interface cls does not implement is an internal error.
std::int16_t InterfaceSlot(pcK::struct_rec* cls, pcK::struct_rec* intf);

// ---------------------------------------------------------------------------
// Call-site table and inline list, driven by the OMF writer while it places
// the class's procedures.  STAND-IN until the descriptor writer's call-site
// table lands (JavaDesc_cctx_standin.cpp): no table, no list.

// Empties the collection of procedures with class contexts.
void init_cctx_table();
// Collects the class contexts of a placed procedure (its offset in the
// class's code) and removes its class-context table.
void CollectClassContexts(pcK::object_rec* proc, std::int32_t codeOffset);
// Writes the call-site table and the inline list; each result is the
// generated object holding it, or none.
void WriteInlineList(pcK::object_rec*& table, pcK::object_rec*& list);

void Init();

}  // namespace JavaDesc
