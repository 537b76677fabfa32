// A segment that a test writes into without naming it on every call.
//
// The object module's primitives each take the segment they write into.
// Tests that write many items into one segment select it once here
// (test_segment::Set) and call the primitives of this namespace, which
// forward to the object module's with the selected segment; the forms
// that are given a segment forward unchanged.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"

namespace test_segment {

inline CodeDef::segm_desc*& Selected() {
  static CodeDef::segm_desc* selected = nullptr;
  return selected;
}
inline void Set(CodeDef::segm_desc* seg) { Selected() = seg; }
inline void Get(CodeDef::segm_desc*& seg) { seg = Selected(); }
inline CodeDef::segm_desc& Seg() { return *nc::Nil(Selected()); }

using CodeDef::AddAsmLine;
using CodeDef::AddAsmLineAt;
using CodeDef::AddFixup;
using CodeDef::AddXref;
using CodeDef::CopySegment;
using CodeDef::GenAlign;
using CodeDef::GenByte;
using CodeDef::GenConstValue;
using CodeDef::GenEndString;
using CodeDef::GenFixup;
using CodeDef::GenJmpTo;
using CodeDef::GenLong;
using CodeDef::GenReal;
using CodeDef::GenRelativeFixup;
using CodeDef::GenStartString;
using CodeDef::GenStrChar;
using CodeDef::GenWord;
using CodeDef::PatchByte;
using CodeDef::put_nil_value;
using CodeDef::PutBytes;

inline void GenByte(std::int32_t b) { CodeDef::GenByte(Seg(), b); }
inline void GenWord(std::int32_t w) { CodeDef::GenWord(Seg(), w); }
inline void GenLong(std::int32_t l) { CodeDef::GenLong(Seg(), l); }
inline void GenReal(double value, std::int32_t size) { CodeDef::GenReal(Seg(), value, size); }
inline void GenReal(pcK::value_rec* value, std::int32_t size) { CodeDef::GenReal(Seg(), value, size); }
inline void GenFixup(pcK::object_rec* obj, std::int32_t value, std::uint8_t kind) {
  CodeDef::GenFixup(Seg(), obj, value, kind);
}
inline void GenRelativeFixup(pcK::object_rec* obj, std::int32_t value, std::uint8_t kind, pcK::object_rec* point) {
  CodeDef::GenRelativeFixup(Seg(), obj, value, kind, point);
}
inline void GenConstValue(pcK::value_rec* value, std::uint8_t cls, std::uint8_t size) {
  CodeDef::GenConstValue(Seg(), value, cls, size);
}
inline void put_nil_value() { CodeDef::put_nil_value(Seg()); }
inline void GenStrChar(std::int32_t c) { CodeDef::GenStrChar(Seg(), c); }
inline void GenEndString() {
  if (Options::GenAsm()) CodeDef::GenEndString(Seg());
}
inline void CopySegment(CodeDef::segm_desc* seg) { CodeDef::CopySegment(Seg(), seg); }
inline void GenAlign(std::int32_t n) {
  if (Options::GenAsm()) CodeDef::GenAlign(Seg(), n);
}
inline void GenJmpTo(pcK::object_rec* obj) { CodeDef::GenJmpTo(Seg(), obj); }
inline void PutBytes(std::span<const std::uint8_t> src) { CodeDef::PutBytes(Seg(), src); }
inline void PatchByte(std::uint8_t b, std::int32_t offset) { CodeDef::PatchByte(Seg(), b, offset); }
inline void AddFixup(pcK::object_rec* obj, std::int32_t value, std::int32_t offset, std::uint8_t kind) {
  CodeDef::AddFixup(Seg(), obj, value, offset, kind);
}
inline void AddXref(std::int32_t offset, const xiEnv::TPOS& pos) { CodeDef::AddXref(Seg(), offset, pos); }
inline void AddAsmLine(std::string_view text) { CodeDef::AddAsmLine(Seg(), text); }
inline void AddAsmLineAt(std::string_view text, std::int32_t index) { CodeDef::AddAsmLineAt(Seg(), text, index); }

}  // namespace test_segment
