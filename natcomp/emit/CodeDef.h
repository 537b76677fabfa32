// The object module in memory.
//
// Everything that is to go into one object file: code and data segments,
// the fixups inside them, the records that tie code offsets to source
// positions, and the class contexts of call sites.  The emitters, the
// class-descriptor builder, the debug writers, the data generator and the
// procedure layout write through the primitives here; the object-file
// writers read the segments back.
//
// Every data primitive has two forms, chosen at each call by the GENASM bit
// of the option word: bytes with fixups (binary) or one line of assembler
// text per item.  A segment made in one form only ever holds that form.
// The primitives write into the segment they are given: the emitters into
// the segment of the node they generate, the other writers into the
// segment of the object or record they build.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/ir/ir.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/Str.h"

namespace CodeDef {

// Attribute kinds of the object module.
enum : std::uint8_t { kCctxAttr = 0x56, kSegmentAttr = 0x57 };
// Back-end flag bit of an object that owns a segment.
constexpr std::uint32_t kHasSegment = 0x10000;

// One reference to be resolved by the object-file writer.
struct fixup_desc {
  pcK::object_rec* object = nullptr;  // the referenced object, or none
  std::int32_t value = 0;             // addend; for kind 15 the string number
  std::int32_t offset = 0;            // byte offset of the field in its segment
  std::uint8_t kind = 0;
};

// Fixup kinds.  The comment after each kind gives its assembler-text form
// (x the object's external name, v the value written "%+d" when not 0).
enum : std::uint8_t {
  fx_addr = 0,        // address of the object plus value           x+v
  fx_rel = 1,         // displacement from the end of the field       x+v-(.+4)
  fx_dbgaddr = 2,     // symbol address in debug records              x+v
  fx_compbase = 3,    // code address in the compilation-base form    COMPBASE+x+v
  fx_tdrel = 8,       // object address less type_desc                x+v-type_desc
  fx_tdrel16 = 9,     // the same, 16 bits                            x+v-type_desc
  fx_tdindex = 10,    // 16-bit type-descriptor index                 TDINDEX.x+v
  fx_codeseg = 11,    // start of the module's code segment           CODESEG_ADR+v
  fx_codesize = 12,   // size of the module's code segment            CODESEG_SIZE+v
  fx_offset = 13,     // offset of a procedure in the module's code   x+v-CODESEG_ADR
  fx_direct = 14,     // offset from the containing object's start    x+v-@container
  fx_jstring = 15,    // Java string number v                         JSTRING.v
  fx_tdstring = 16,   // type-descriptor string of the object         TDSTR.x+v
};

// A source position of an offset (binary) or a line (text).
struct xref_desc {
  std::int32_t offset = 0;
  xiEnv::TPOS pos;
};

// The class context of a call site.
struct class_context : nc::Managed {
  std::int32_t offset = 0;       // in the node's segment, later in the procedure
  std::int32_t depth = 0;        // stack depth at the call
  nc::Managed* context = nullptr;  // the record the call triad carried
  std::int32_t extra = 0;
  class_context* next = nullptr;
};

// A segment: an attribute record, so that it can hang on an object.
class segm_desc : public opAttrs::attr_ext_rec {
public:
  std::vector<nc::String> lines;   // text form: the lines (capacity = size())
  std::vector<std::uint8_t> bytes;  // binary form: the contents (capacity = size())
  std::unique_ptr<std::vector<fixup_desc>> fixups;  // none until the first fixup
  std::unique_ptr<std::vector<xref_desc>> xrefs;    // none until the first xref
  std::int32_t length = 0;       // bytes (binary) or lines (text) written
  std::int32_t fixup_count = 0;
  std::int32_t xref_count = 0;
  // Filled by the procedure layout for a procedure's code segment.
  std::int32_t prologue_end = 0;
  std::int32_t epilogue_start = 0;
  std::int32_t frame_extent = 0;
  std::uint8_t ebp_frame = 0;

  std::span<const std::uint8_t> Bytes() const { return {bytes.data(), static_cast<std::size_t>(length)}; }
  std::string_view Line(std::int32_t i) const;
};

// The class-context table of a procedure (attribute kind 0x56).
class cctx_table : public opAttrs::attr_ext_rec {
public:
  class_context* list = nullptr;
};

// Module state.
extern bool SwapByteOrder;
// The external symbol name of an object into a buffer; set by ObjNames.
extern void (*ObjectNameProc)(pcK::object_rec* obj, std::span<char> buffer);

// Segments and attributes.
void NewSegment(segm_desc*& seg);
// Gives back the contents (bytes or lines, fixups, cross references) of
// every segment made since the last call; the segment records stay, empty.
// For the end of a class, once its object file is written.
void ReleaseSegmentStorage();
segm_desc* GetObjectSegment(pcK::object_rec* obj);
void SetObjectSegment(pcK::object_rec* obj, segm_desc*& seg);
cctx_table* GetCctxTable(pcK::object_rec* obj);
void SetCctxTable(pcK::object_rec* obj, cctx_table* table);
cctx_table* NewCctxTable(class_context* list);
void IterateObjects(const opAttrs::UnitState& unit, pcK::object_rec* module, void (*proc)(pcK::object_rec*, void*),
                    void* data);
bool ObjectHasNoSymbol(pcK::object_rec* obj);

// A string opens in text form the one string line that its characters go
// to; GenEndString closes it into the segment it is given.
void GenStartString();
// Binary-only primitives.
void PatchLong(segm_desc* seg, std::int32_t offset, std::int32_t value, bool add);
void StoreWord(const void* src, void* dst, bool swap);
void StoreLong(const void* src, void* dst, bool swap);
void DeleteBytes(segm_desc* seg, std::int32_t from, std::int32_t to, class_context* list);

// The byte at offset of the segment of local n's object (a local of p); 0
// at or beyond the segment's end.
std::uint8_t GetVarSegmentByte(const ir::Proc& p, std::int32_t n, std::int32_t offset);
std::uint8_t GetObjectSegmentByte(pcK::object_rec* obj, std::int32_t offset);

// Queries.
// Whether local n's object (a local of p) is a constant with a segment
// without fixups.
bool VarSegmentWithoutFixups(const ir::Proc& p, std::int32_t n);
bool ObjectSegmentWithoutFixups(pcK::object_rec* obj);
bool SegmentsEqual(segm_desc* a, segm_desc* b);
bool IsRelocatingFixup(const fixup_desc& fixup);

// Data primitives: each writes into the segment it is given.
void PutBytes(segm_desc& seg, std::span<const std::uint8_t> src);
void PatchByte(segm_desc& seg, std::uint8_t b, std::int32_t offset);
void CopySegment(segm_desc& to, segm_desc* seg);
void AddFixup(segm_desc& seg, pcK::object_rec* obj, std::int32_t value, std::int32_t offset, std::uint8_t kind);
void AddXref(segm_desc& seg, std::int32_t offset, const xiEnv::TPOS& pos);
void AddAsmLine(segm_desc& seg, std::string_view text);
void AddAsmLineAt(segm_desc& seg, std::string_view text, std::int32_t index);
void GenByte(segm_desc& seg, std::int32_t b);
void GenWord(segm_desc& seg, std::int32_t w);
void GenLong(segm_desc& seg, std::int32_t l);
void GenReal(segm_desc& seg, double value, std::int32_t size);
void GenReal(segm_desc& seg, pcK::value_rec* value, std::int32_t size);
void GenFixup(segm_desc& seg, pcK::object_rec* obj, std::int32_t value, std::uint8_t kind);
// A relative reference to obj plus value, counted from a reference point:
// kind 8 (32 bits), 9 (16 bits) or 14 (32 bits).  In binary form it is the
// fixup GenFixup records (whoever resolves it knows the reference point:
// the class descriptor's block assembly, the object-file writer).  In text
// form the line subtracts the external symbol of `point`, "x+v-point", so
// that the assembler resolves it against that very symbol.
void GenRelativeFixup(segm_desc& seg, pcK::object_rec* obj, std::int32_t value, std::uint8_t kind,
                      pcK::object_rec* point);
// A compile-time value of a triad class and size 1, 2, 4 or 8 (an 8-byte
// value low word first); another size reports fault 960 at the value's
// position and writes nothing.
void GenConstValue(segm_desc& seg, pcK::value_rec* value, std::uint8_t cls, std::uint8_t size);
// A 4-byte nil value.
void put_nil_value(segm_desc& seg);
// A string's characters go to the segment that ends it (GenStartString
// opens the one string line of text form, whichever segment it goes to).
void GenStrChar(segm_desc& seg, std::int32_t c);
void GenEndString(segm_desc& seg);
void GenAlign(segm_desc& seg, std::int32_t n);
void GenJmpTo(segm_desc& seg, pcK::object_rec* obj);

// ---------------------------------------------------------------------------
// Symbols of the assembler-text form
//
// The text form of a fixup names symbols that no data line defines.  The
// object-file writer of the assembler text defines them, with .set, so that
// the assembled file holds what the binary form's writer would produce:
//
//   .set COMPBASE, 0                      the compilation base: addresses of
//                                         kind 3 are plain addresses
//   .set CODESEG_ADR, <code start>        a label at the first byte of the
//                                         class's code (kinds 11 and 13)
//   .set CODESEG_SIZE, <code end>-<code start>
//                                         the size of the class's code (kind 12)
//   .set type_desc, <descriptor symbol>   the class's type descriptor (kinds
//                                         8 and 9; the object must lie in the
//                                         same section, else as rejects it);
//                                         the descriptor symbol designates
//                                         the block's byte 8, its reference
//                                         point
//
// AsmSymbolDefinitions gives exactly these lines.  The other names are
// defined elsewhere:
//   TDSTR.<x>     the literal made of the byte-string object x (kind 16):
//                 the writer writes its bytes as data of the class's file,
//                 labelled on a dword holding their count, as the binary
//                 form's literal holds them (TakeByteStrings lists them);
//   JSTRING.<n>   the class's Java string literal number n (kind 15): the
//                 writer labels the dword count before its 16-bit
//                 characters;
//   @container    not a symbol: the writer replaces it, in a kind-14 line,
//                 by the label of the object whose data holds the line;
//   TDINDEX.<x>   the 16-bit type-descriptor number of the type object x
//                 (kind 10; the text emitter's push of the index uses the
//                 same name): left undefined, for the linker.
inline constexpr std::string_view kCompBaseSymbol = "COMPBASE";
inline constexpr std::string_view kCodeStartSymbol = "CODESEG_ADR";
inline constexpr std::string_view kCodeSizeSymbol = "CODESEG_SIZE";
inline constexpr std::string_view kTypeDescSymbol = "type_desc";
inline constexpr std::string_view kTdIndexPrefix = "TDINDEX.";
inline constexpr std::string_view kTdStringPrefix = "TDSTR.";
inline constexpr std::string_view kJavaStringPrefix = "JSTRING.";
inline constexpr std::string_view kContainerSymbol = "@container";

// The .set lines that define the symbols above for one assembler file:
// codeStart and codeEnd are labels the writer places at the first byte and
// just after the last byte of the class's code, typeDesc the external name
// of the class's type descriptor (none: no type_desc line).
std::vector<std::string> AsmSymbolDefinitions(std::string_view codeStart, std::string_view codeEnd,
                                              std::string_view typeDesc);
// The objects named by kind-16 lines since the previous call, each once, in
// the order of their first line: each call hands them over once, so the
// writer calls it once per file, after all of the class's text is made.
std::vector<pcK::object_rec*> TakeByteStrings();

// Commands.
void Init();
void Exit();

// Module initialiser: also installs the object module as the code
// generator's writer of constant data (opDef::data_sink).
void InitModule();
void InstallConstantSink();

}  // namespace CodeDef
