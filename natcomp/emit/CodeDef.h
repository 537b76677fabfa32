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
// All primitives write into the current segment.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/env/xiEnv.h"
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

// Fixup kinds.
enum : std::uint8_t {
  fx_addr = 0,        // address of the object plus value
  fx_rel = 1,         // self-relative displacement
  fx_dbgaddr = 2,     // symbol address in debug records
  fx_compbase = 3,    // class-descriptor entry relative to COMPBASE
  fx_tdrel = 8,       // object address less type_desc
  fx_tdrel16 = 9,     // the same, 16 bits
  fx_tdindex = 10,    // 16-bit type-descriptor index
  fx_codeseg = 11,    // start of the module's code segment
  fx_codesize = 12,   // size of the module's code segment
  fx_offset = 13,     // class-descriptor entry, plain offset
  fx_direct = 14,     // added directly by the descriptor builder
  fx_jstring = 15,    // Java string number
  fx_tdstring = 16,   // type-descriptor string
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
void GetSegment(segm_desc*& seg);
void SetSegment(segm_desc* seg);
segm_desc* GetObjectSegment(pcK::object_rec* obj);
void SetObjectSegment(pcK::object_rec* obj, segm_desc*& seg);
cctx_table* GetCctxTable(pcK::object_rec* obj);
void SetCctxTable(pcK::object_rec* obj, cctx_table* table);
cctx_table* NewCctxTable(class_context* list);
void IterateObjects(pcK::object_rec* module, void (*proc)(pcK::object_rec*, void*), void* data);
bool ObjectHasNoSymbol(pcK::object_rec* obj);

// Data primitives on the current segment.
void GenByte(std::int32_t b);
void GenWord(std::int32_t w);
void GenLong(std::int32_t l);
void GenReal(double value, std::int32_t size);
void GenReal(pcK::value_rec* value, std::int32_t size);
void GenFixup(pcK::object_rec* obj, std::int32_t value, std::uint8_t kind);
void GenStrChar(std::int32_t c);
void GenStartString();
void GenEndString();
void CopySegment(segm_desc* seg);
void GenAlign(std::int32_t n);
void GenJmpTo(pcK::object_rec* obj);

// Binary-only primitives.
void PutBytes(std::span<const std::uint8_t> src);
void PatchByte(std::uint8_t b, std::int32_t offset);
void PatchLong(segm_desc* seg, std::int32_t offset, std::int32_t value, bool add);
void StoreWord(const void* src, void* dst, bool swap);
void StoreLong(const void* src, void* dst, bool swap);
void DeleteBytes(segm_desc* seg, std::int32_t from, std::int32_t to, class_context* list);

// The byte at offset of the segment of local n's object; 0 at or beyond
// the segment's end.
std::uint8_t GetVarSegmentByte(std::int32_t n, std::int32_t offset);

// Queries.
// Whether local n's object is a constant with a segment without fixups.
bool VarSegmentWithoutFixups(std::int32_t n);
bool SegmentsEqual(segm_desc* a, segm_desc* b);
bool IsRelocatingFixup(const fixup_desc& fixup);
void AddFixup(pcK::object_rec* obj, std::int32_t value, std::int32_t offset, std::uint8_t kind);
void AddXref(std::int32_t offset, const xiEnv::TPOS& pos);
void AddAsmLine(std::string_view text);
void AddAsmLineAt(std::string_view text, std::int32_t index);

// Commands.
void Init();
void Exit();

// Module initialiser.
void InitModule();

}  // namespace CodeDef
