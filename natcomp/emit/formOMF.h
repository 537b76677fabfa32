// The OMF object format ("OMF" in the registry kind "objFormat").
//
// Writes the object module of the class just compiled as one object file
// in 32-bit OMF with the system's own extensions:
//   - an 8-byte signature ("XOMF" and the version 2 as a dword) before the
//     first record;
//   - a 4-byte record length (the bytes after it, checksum included);
//   - names in EXTDEF and PUBDEF with a 2-byte length;
//   - the records D0h (header), D9h (export table), DBh (import definition),
//     DEh (literal) and DFh (fixups) instead of THEADR, FIXUPP and the like.
//
// The file holds, in order: signature; D0h header; translator COMENT;
// LNAMES; EXTDEF records interleaved with DBh and DEh; SEGDEF 1-6 (7 STACK
// for the main class on OS/2); GRPDEF DGROUP (and FLAT on OS/2); the debug
// information (COMENT of the EDIF side file, or the $$TYPES and $$SYMBOLS
// segments with their data); per object its string literals, LEDATA and
// DFh records; LINNUM; PUBDEF with EXPDEF comments; D9h; start-up EXTDEF and
// library COMENT records; MODEND.
//
// Objects are placed in six standard segments:
//   1 code (procedures)          2 _BSS (variables without data)
//   3 _DATA (data with relocations, other classes' descriptors)
//   4 CONST (data without relocations)
//   5 TD_DATA (the class's own type descriptor)
//   6 BEGIN_TEXT (the module body)
// Every placed or declared object carries its address: (segment, offset),
// (0, EXTDEF index) for an external, (-1, literal number) for a literal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/CodeFace.h"
#include "natcomp/model/pcK.h"

namespace formOMF {

// Back-end flag of an object that has an address in the file being written.
constexpr std::uint32_t kPlaced = 0x20000;

// The address of an object in the file being written (attribute kind 0x58).
class addr_ext_rec : public opAttrs::attr_ext_rec {
public:
  std::int32_t segment = 0;  // 1.. a segment; 0 an external; -1 a literal
  std::int32_t offset = 0;   // in the segment; the EXTDEF index; the literal number
};

// The format: its own debug formats are CODEVIEW, HLL and EDIF.
class formOMF_rec : public CodeFace::formobj_rec {
public:
  void WriteObject(opAttrs::UnitState& unit) override;
  // The default debug format is HLL on OS/2, EDIF elsewhere; then the
  // selection from DBGFMT among this format's debug formats.
  bool SelectDebugFormat(pcK::object_rec* module) override;
};

// Whether the object has an address in the file being written.
bool IsPlaced(pcK::object_rec* obj);
// The object's address; an object without one is an internal error.
void ObjectAddress(pcK::object_rec* obj, std::int32_t& segment, std::int32_t& offset);

// The location text of the file named name + ext (ext without the dot),
// which lies where the output rules put a file of the name with extension
// placedAs (empty: ext): "<full host path of the file's output
// directory>\;<file name>", at most 511 characters.
std::string LocationText(std::string_view name, std::string_view ext, std::string_view placedAs = {});
// The configuration's clock as eight upper-case hex digits.
std::string TimeStamp();

// The full host path of the source file of the class module (the file of
// its module object's position), empty when the position names no file.
std::string SourcePath(pcK::object_rec* module);

// The format object registered as "OMF".
formOMF_rec* Format();

void Init();

}  // namespace formOMF
