// What the OMF writer's sources share: the writer of one object file (the
// file, the record being built, the segment table and the counters) and
// the parts of the writing, each given the writer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/formOMF.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/util/Fail.h"

namespace formOMF {

#define OMF_ASSERT(cond) NC_ASSERT_CODE(cond, ::nc::kAssertBackEnd)

// Record types.
enum : std::uint8_t {
  rt_COMENT = 0x88,
  rt_MODEND = 0x8B,
  rt_EXTDEF = 0x8C,
  rt_PUBDEF = 0x91,
  rt_LINNUM = 0x95,
  rt_LNAMES = 0x96,
  rt_SEGDEF = 0x99,
  rt_GRPDEF = 0x9A,
  rt_LEDATA = 0xA1,
  rt_HEADER = 0xD0,
  rt_EXPORTS = 0xD9,
  rt_IMPORT = 0xDB,
  rt_LITERAL = 0xDE,
  rt_FIXUPS = 0xDF,
};

// The six standard segments.
enum : std::int32_t { seg_code = 1, seg_bss = 2, seg_data = 3, seg_const = 4, seg_td = 5, seg_begin = 6 };

// Room a splitting writer may fill: a body of at most 51200 bytes.
constexpr std::int32_t kRecordLimit = 51205;
constexpr std::int32_t kHeaderBytes = 5;  // type and length

// The writer of one object file: the file, the record being built, the
// segment table and the counters of the file, made by the format for each
// class's file and handed to every part of the writing.
struct Writer {
  opAttrs::UnitState* unit = nullptr;  // the unit whose class the file holds
  pcK::object_rec* module = nullptr;   // the unit's class module
  xiFiles::RawFileDesc* file = nullptr;
  std::array<std::uint8_t, 4096> out{};
  std::int32_t outFill = 0;

  std::vector<std::uint8_t> record;  // type, length, body
  std::int32_t fill = 0;             // bytes of the record so far; 0 when none is open

  bool hll = false;   // the debug format is HLL
  bool edif = false;  // the debug format is EDIF

  std::array<std::int32_t, 7> segLength{};  // standard segments 1..6
  std::int32_t nextSegment = 7;

  // Counters of the record groups.
  std::int32_t literals = 0;   // data literals written (16 bits in the file's terms)
  std::int32_t externals = 0;  // EXTDEF names written
  bool interrupted = false;    // a record other than EXTDEF since the last EXTDEF began

  // The export table, by member number.
  bool exportTable = false;
  std::vector<pcK::object_rec*> exports;
  std::int32_t exportCount = 0;
  std::int32_t exportMax = -1;

  // Objects given an address in the file: their marks are cleared when it
  // is done, so that no later file reads a stale address (an external of
  // another class keeps its object across files).
  std::vector<pcK::object_rec*> addressed;

  // Writing the file.
  void Output(std::span<const std::uint8_t> bytes);
  void Flush();

  // Records: Begin opens one (ending an open one first), End frames it
  // with its length and checksum and writes it, unless its body is empty.
  void Begin(std::uint8_t type);
  void End();
  // Bytes of room left before the limit of a splitting writer.
  std::int32_t Room() const;
  void Byte(std::uint32_t b);
  void Word(std::uint32_t v);
  void Dword(std::uint32_t v);
  // An index (up to 32767), a name of up to 255 and one of up to 65535
  // bytes; a longer one refuses the class (FormatLimit).
  void Index(std::int32_t i);
  void CountedName(std::string_view name);
  void LongName(std::string_view name);
  // Throws nc::FormatLimit: the class's object file cannot hold `what`.
  [[noreturn]] void FormatLimit(const std::string& what) const;
  void Chars(std::string_view text);
  void Bytes(std::span<const std::uint8_t> bytes);

  // Gives the object its address in the file (noted in addressed).
  void SetAddress(pcK::object_rec* obj, std::int32_t segment, std::int32_t offset);
  // Whether the object belongs to the class module being written.
  bool OfCurrentModule(pcK::object_rec* obj) const;
  // The type object of the record type of the class being written (its
  // descriptor).
  pcK::object_rec* OwnDescriptor() const;
  // Every object of the module being written, in the object module's
  // order.
  std::vector<pcK::object_rec*> ModuleObjects() const;

private:
  // Room for n more bytes in the record buffer.
  void Reserve(std::size_t n);
};

// Values in target byte order into a byte array.
void PutWord(std::uint8_t* at, std::uint32_t v);
void PutDword(std::uint8_t* at, std::uint32_t v);
std::uint32_t GetDword(const std::uint8_t* at);

// Objects.
void ClearPlaced(pcK::object_rec* obj);
bool OwnsSegment(pcK::object_rec* obj);
std::string ObjName(pcK::object_rec* obj);
// Whether the class of module n carries the standard-classes mark.
bool IsStandardClass(std::int32_t mno);
bool WholeProgram();
std::string DottedName(std::int32_t mno);

// The record groups of the object's contents (formOMF_contents.cpp), each
// written by the file's writer.
void WriteExternals(Writer& w, const std::vector<pcK::object_rec*>& objects);
void WriteObjectData(Writer& w, pcK::object_rec* obj);
void WriteSegment(Writer& w, CodeDef::segm_desc* seg, std::int32_t s, std::int32_t base);
void WriteLineNumbers(Writer& w, pcK::object_rec* obj);
void WritePublics(Writer& w, const std::vector<pcK::object_rec*>& objects);
void DeclareExternal(Writer& w, pcK::object_rec* obj, bool withAddress);

}  // namespace formOMF
