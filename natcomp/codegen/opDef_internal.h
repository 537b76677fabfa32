// What the sources of opDef share and nobody else needs.
#pragma once

#include <cstdint>

#include "natcomp/codegen/opDef.h"

namespace opDef {

inline constexpr std::int32_t kFaultNoClass = 961;  // a type without a triad class or data form
inline constexpr std::int32_t kNoModule = 0x7FFFFFFF;

// Object tags.
enum : std::uint32_t {
  tag_defined = 0x200,        // defined for the back end
  tag_defining = 0x400,       // definition in progress
  tag_hostDefining = 0x800,   // definition on behalf of members in progress
  tag_descLocal = 0x8000,     // the descriptor local of the current procedure exists
  tag_marked = 0x10000000,    // the object's local is marked
};
// Back-end marks of objects.
enum : std::uint32_t {
  mark_defined = 0x400,       // def_obj has defined the object (the front end reads it)
  mark_hasSegment = 0x10000,  // the object has a segment of its own
};
// Type flags.
inline constexpr std::uint64_t tflag_intrinsic = 1ull << 14;
inline constexpr std::uint64_t tflag_marked = 1ull << 29;  // values whose locals are marked

// Class bytes of records with a run-time descriptor and header.
inline bool HasRuntimeHeader(const pcK::struct_rec* t) { return t->lang == 0 || t->lang == 3 || t->lang == 4; }

// Stores a record's size (kind 2): the record counts as laid out.
void SetRecordSize(pcK::struct_rec* t, std::int32_t size);

// Fault 961 for a type mode without a class or data form.
void ReportNoClass(pcK::struct_rec* t);

// The segment the object module attached to o (kind 0x57), NIL when none.
opAttrs::attr_ext_rec* ObjectSegment(pcK::object_rec* o);

// The procedure the value of a procedure-type constant designates, NIL for
// the nil value.  No value kind of the object model designates a procedure,
// so any other value is an internal failure.
pcK::object_rec* DesignatedProc(pcK::value_rec* v);

// Writes the information attribute of a definition: rewrites an existing
// kind-`kind` attribute in place (answering TRUE, with its old third word
// in w3) or attaches a new one; either carries the procedure number proc.
bool set_info(pcK::object_rec* o, std::int16_t proc, std::uint8_t kind, std::uint8_t code, std::int32_t w1,
              std::intptr_t w2, std::int32_t& w3);
void set_local_info(ir::Proc& proc, pcK::object_rec* o, std::uint8_t code, std::int32_t l, std::int32_t offset);
// A new local standing for o: name, owner, alignment, class and size.
std::int32_t NewObjectLocal(ir::Proc& proc, pcK::object_rec* o, std::int32_t owner, std::uint8_t align,
                            std::uint8_t cls, std::int32_t size);
// A global that lives in another DLL, reached through a pointer: an
// exported variable or type of level 0 that check_ext_name rejects.
bool IsIndirectGlobal(pcK::object_rec* o);

// A procedure is required for a definition that makes a local.
ir::Proc& NeedProc(ir::Proc* proc);

}  // namespace opDef
