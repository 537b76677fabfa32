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
//     lies below this module);
//   - the type-descriptor numbers of types, which the binary encoder pushes;
//   - the call-site table and inline list, written with the object file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "natcomp/model/pcK.h"

namespace CodeDef {
struct class_context;
class segm_desc;
}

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

// Refuses the class of module (nc::FormatLimit): a 16-bit offset of its
// descriptor would reach byte `offset` from its reference point.  The
// binary form's assembly of a block and the assembler text's writer, which
// measures its data, refuse with the one text.
[[noreturn]] void RefuseLongDescriptor(pcK::object_rec* module, std::int32_t offset);

// Writes both blocks of the class descriptor of the module's class into
// the object module: the descriptor block becomes the segment of the
// class's type object, the reflection block that of the generated object
// "reflection'<class>".  Called once per class, when its module begins and
// before any procedure of it is generated; references to code are fixups
// resolved when the object file is written.  Answers the byte-string
// objects that the descriptor refers to (fixup kind 16), oldest first: they
// belong to no module, and are written with the class that refers to them.
std::vector<pcK::object_rec*> GenerateClassDesc(pcK::object_rec* module);

// The symbol whose 16-bit type-descriptor number stands for the type: the
// class's type object, the predefined class of a primitive type, or for an
// array the external "[...<element descriptor>" symbol (made once per class
// and reused).  A type without a descriptor is an internal error.
pcK::object_rec* TypeDescObject(pcK::struct_rec* type);
// Writes the type's 16-bit descriptor number (a kind-10 fixup to
// TypeDescObject) into seg; a 16-bit 0 for no type.
void TypeDescSymbol(CodeDef::segm_desc& seg, pcK::struct_rec* type);

// The call-site table and the inline list of one class, which the
// object-file writer makes while it places the class's procedures: Collect
// for every placed procedure (its offset in the class's code; the
// procedure's class-context table is taken from it), then WriteInlineList,
// which answers the objects holding the table and the list (none when
// there is nothing to write) and hangs them on the reflection block of the
// class of module.
class CallSiteTable {
public:
  CallSiteTable();
  void Collect(pcK::object_rec* proc, std::int32_t codeOffset);
  void WriteInlineList(pcK::object_rec* module, pcK::object_rec*& table, pcK::object_rec*& list);

  // One procedure that recorded contexts.
  struct Entry {
    CodeDef::class_context* list = nullptr;
    std::int32_t offset = 0;  // of the procedure in the class's code
    std::int32_t count = 0;
    bool savedContext = false;  // its contexts are written with the depth -1
  };

private:
  std::vector<Entry> entries;
};

void Init();

}  // namespace JavaDesc
