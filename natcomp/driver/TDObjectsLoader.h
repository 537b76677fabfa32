// Objects of classes the host describes.
//
// A class that is not handed over as bytecode is described by the host
// through the procedures of its callback table (natcomp/natcomp.h).  This
// module asks those procedures and builds what the rest of the compiler
// expects of a class: the module object with its module type, the class
// record type and the class pointer type (FindOrLoadHostClass, a stub), and
// for a complete load (LoadHostClass) the superclass and interfaces, the
// declaring and nested classes, the instance and static fields, and the
// methods with their parameters, results and thrown classes.  Related
// classes are obtained through the import procedure it is given, at the
// level the rules of the class import ask for.
//
// Handles are the host's; the module passes them back and never looks at
// them.  A slot of the table that the host left empty, and any other
// internal failure, throws nc::InternalFailure.  A description the library
// cannot build on (a handle the host cannot name, a class that is its own
// superclass or superinterface, a descriptor that does not parse) throws
// HostFault, whose text names the class and the fault.
#pragma once

#include <cstdint>
#include <functional>
#include <source_location>
#include <span>

#include "natcomp/model/pcK.h"
#include "natcomp/natcomp.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Str.h"

namespace TDObjectsLoader {

using Handle = std::uint32_t;

// The class import: (class name, level) -> module number, negative when the
// class cannot be had.
using ImportProc = std::int32_t (*)(std::span<const char> name, std::uint8_t level);

// Flag bits this module sets.
inline constexpr std::uint32_t kMarkStub = 0x1;           // marks: stub or not yet loaded
inline constexpr std::uint32_t kMarkHeaderRead = 0x800;   // marks: header read
inline constexpr std::uint32_t kHostDescribed = 0x40000;  // xtags: described by the host
inline constexpr std::uint32_t kThreadClass = 0x20000000; // record type flags
inline constexpr std::uint32_t kModuleLoaded = 0x800000;  // module type flags
inline constexpr std::uint32_t kUsageDeclaring = 0x18;
inline constexpr std::uint32_t kUsageNested = 0x28;
inline constexpr std::uint32_t kUsageThrown = 0x48;

// The language mark of host-described methods and their procedure types.
inline constexpr std::uint8_t kHostLanguage = 8;

// A host's description the library cannot use.  It stops the compilation
// like any internal failure; the driver records its text as it stands.
class HostFault : public nc::InternalFailure {
public:
  explicit HostFault(std::string text,
                     const std::source_location& where = std::source_location::current())
      : nc::InternalFailure(nc::SourceName(where.file_name()), static_cast<int>(where.line()),
                            nc::kAssertDefault, std::move(text)) {}
};

// ---------------------------------------------------------------------------
// Calls into the host table

// The procedure of a slot; an empty slot is an internal failure.
template <class F>
F* Slot(F* procedure) {
  return nc::Nil(procedure);
}

// The text a buffer procedure leaves in a zeroed buffer of
// NATCOMP_BUFFER_SIZE bytes, read up to its NUL and never beyond the buffer.
nc::String BufferText(const std::function<void(char* buffer)>& fill);

// ClassName of the handle.
nc::String ClassNameOf(const NatHostTable& table, Handle cls);

// s itself when it is not NIL; a NIL-reference failure otherwise.
inline nc::String NilStr(nc::String s,
                         const std::source_location& where = std::source_location::current()) {
  if (s == nullptr) nc::GuardFailed("NIL reference", nc::kNilReference, where);
  return s;
}

// A host answer read as a signed 32-bit number (counts, offsets, indexes).
inline std::int32_t Signed(std::uint32_t answer) { return static_cast<std::int32_t>(answer); }

// ---------------------------------------------------------------------------
// Building

// Loads the class of the handle completely.  obj is its stub (or an earlier
// load of it) or NIL; level is the import level of the class.  Answers the
// class's module number.  The host's name for the handle must be obj's
// name, or `asked` (the name the class was imported by) when obj is NIL.
std::int32_t LoadHostClass(Handle cls, const NatHostTable* table, pcK::object_rec* obj,
                           ImportProc import, std::uint8_t level, const nc::String& asked = nullptr);

// Makes a stub for a class: module object (marked as header read), module
// type, class record type, class pointer type, and for an interface its
// fake-object type.  The class record's inheritance depth is depth.
pcK::object_rec* FindOrLoadHostClass(const nc::String& name, std::uint32_t flags,
                                     std::uint32_t depth);

// A new object of the store as the host description makes it: name,
// descriptor (may be NIL), tags and extra tags from the access flags
// (plus the host-described mark when hostMark is set), declared in scope
// when one is given.
pcK::object_rec* NewHostObject(std::uint8_t mode, const nc::String& name,
                               const nc::String& descriptor, std::uint32_t flags,
                               pcK::struct_rec* scope, bool hostMark = true);

// Makes the skeleton of a class module (the work of FindOrLoadHostClass);
// with hostMark FALSE the objects carry the access flags only, as a class
// built from bytecode has them.
pcK::object_rec* MakeClassModule(const nc::String& name, std::uint32_t flags,
                                 std::uint32_t depth, bool hostMark);

// Appends an object to the member list of the open module type.
void AppendMember(pcK::object_rec* obj);

void Init();

}  // namespace TDObjectsLoader
