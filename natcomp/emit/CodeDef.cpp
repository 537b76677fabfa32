#include "natcomp/emit/CodeDef.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "natcomp/ir/ir.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace CodeDef {

bool SwapByteOrder = false;
void (*ObjectNameProc)(pcK::object_rec* obj, std::span<char> buffer) = nullptr;

namespace {

constexpr std::size_t kFirstRoom = 32;
constexpr std::size_t kFirstRecords = 5;
constexpr int kLinePlaces = 512;

// Every segment made since the last ReleaseSegmentStorage (the records
// themselves belong to the process arena).
std::vector<segm_desc*> madeSegments;

// The open string line of text mode; 0 characters when no string is open.
std::array<char, 256> string_line{};
int string_length = 0;

const char kStringStart[] = "        .ascii  \"";  // 17 characters
constexpr int kStringStartLength = sizeof kStringStart - 1;
constexpr int kStringLineLimit = 250;

// Makes room for n more bytes: the array doubles when they do not fit.
void RoomForBytes(segm_desc& s, std::size_t n) {
  std::size_t need = static_cast<std::size_t>(s.length) + n;
  if (need <= s.bytes.size()) return;
  std::size_t size = std::max<std::size_t>(s.bytes.size(), 1);
  while (size < need) size *= 2;
  s.bytes.resize(size);
}

void AppendBytes(segm_desc& s, const void* src, std::size_t n) {
  NC_ASSERT_CODE(!Options::GenAsm(), nc::kAssertBackEnd);
  RoomForBytes(s, n);
  std::memcpy(s.bytes.data() + s.length, src, n);
  s.length += static_cast<std::int32_t>(n);
}

// Appends one record to a lazily made array that doubles when full.
template <class T>
void AppendRecord(std::unique_ptr<std::vector<T>>& array, std::int32_t& count, const T& rec) {
  if (!array) {
    NC_ASSERT_CODE(count == 0, nc::kAssertBackEnd);
    array = std::make_unique<std::vector<T>>(kFirstRecords);
  }
  if (static_cast<std::size_t>(count) == array->size()) array->resize(array->size() * 2);
  (*array)[count++] = rec;
}

// Formats one line of assembler text and adds it to the segment.
void AsmLine(segm_desc& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AsmLine(segm_desc& s, const char* format, ...) {
  char line[kLinePlaces];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  AddAsmLine(s, line);
}

// The kind's text form of a fixup line (before the value and the suffix).
// Every name in it is a symbol GNU as accepts; those that no data line
// defines are listed with AsmSymbolDefinitions in the header.
const char* FixupFormat(std::uint8_t kind) {
  switch (kind) {
    case fx_compbase: return "        .long   COMPBASE+%s";
    case fx_tdrel16: return "        .short  %s";
    case fx_tdindex: return "        .short  TDINDEX.%s";
    case fx_codeseg: return "        .long   CODESEG_ADR";
    case fx_codesize: return "        .long   CODESEG_SIZE";
    case fx_jstring: return "        .long   JSTRING.%d";
    case fx_tdstring: return "        .long   TDSTR.%s";
    default: return "        .long   %s";
  }
}

// What follows the value: the self-relative form counts from the end of the
// 4-byte field, as the binary form's writer resolves it; the others subtract
// the reference point of their kind.
const char* FixupSuffix(std::uint8_t kind) {
  switch (kind) {
    case fx_rel: return "-(.+4)";
    case fx_tdrel:
    case fx_tdrel16: return "-type_desc";
    case fx_offset: return "-CODESEG_ADR";
    case fx_direct: return "-@container";
    default: return "";
  }
}

bool FixupWithoutObject(std::uint8_t kind) {
  return kind == fx_codeseg || kind == fx_codesize || kind == fx_jstring;
}

// The objects named by kind-16 lines since TakeByteStrings last ran.
std::vector<pcK::object_rec*> byte_strings;

// The text line of a fixup; `suffix` follows the value (none: the kind's own).
void TextFixup(segm_desc& s, pcK::object_rec* obj, std::int32_t value, std::uint8_t kind,
               const char* suffix = nullptr) {
  std::array<char, kLinePlaces> name{};
  if (obj != nullptr) nc::Nil(ObjectNameProc)(obj, name);
  std::array<char, kLinePlaces> line{};
  const char* format = FixupFormat(kind);
  if (kind == fx_jstring)
    std::snprintf(line.data(), line.size(), format, value);
  else if (std::strstr(format, "%s") != nullptr)
    std::snprintf(line.data(), line.size(), format, name.data());
  else
    std::snprintf(line.data(), line.size(), "%s", format);
  std::size_t n = std::strlen(line.data());
  // The string number of kind 15 is its symbol, not an addend: the binary
  // form leaves the field zero.
  if (value != 0 && kind != fx_jstring)
    n += std::snprintf(line.data() + n, line.size() - std::min(n, line.size()), "%+d", value);
  if (n < line.size()) std::snprintf(line.data() + n, line.size() - n, "%s", suffix != nullptr ? suffix : FixupSuffix(kind));
  if (kind == fx_tdstring && std::find(byte_strings.begin(), byte_strings.end(), obj) == byte_strings.end())
    byte_strings.push_back(obj);
  AddAsmLine(s, line.data());
}

void OpenStringLine() {
  std::memcpy(string_line.data(), kStringStart, kStringStartLength);
  string_length = kStringStartLength;
}

void PutStringChar(char c) { string_line[nc::Idx(string_length++, string_line.size())] = c; }

}  // namespace

std::string_view segm_desc::Line(std::int32_t i) const {
  const nc::String& s = lines[nc::Idx(i, length)];
  return s ? s->Text() : std::string_view{};
}

// ---------------------------------------------------------------------------
// Segments and attributes

void NewSegment(segm_desc*& seg) {
  seg = nc::New<segm_desc>();
  madeSegments.push_back(seg);
  if (Options::GenAsm()) seg->lines.resize(kFirstRoom);
  else seg->bytes.resize(kFirstRoom);
}

void ReleaseSegmentStorage() {
  for (segm_desc* seg : madeSegments) {
    std::vector<nc::String>().swap(seg->lines);
    std::vector<std::uint8_t>().swap(seg->bytes);
    seg->fixups.reset();
    seg->xrefs.reset();
    seg->length = seg->fixup_count = seg->xref_count = 0;
  }
  madeSegments.clear();
  madeSegments.shrink_to_fit();
}

segm_desc* GetObjectSegment(pcK::object_rec* obj) {
  opAttrs::attr_ext_rec* a = opAttrs::find_attr(nc::Nil(obj)->attr, kSegmentAttr);
  return a != nullptr ? nc::Guard<segm_desc>(a) : nullptr;
}

void SetObjectSegment(pcK::object_rec* obj, segm_desc*& seg) {
  nc::Nil(obj);
  nc::Nil(seg);
  NC_ASSERT_CODE(seg->length != 0 || obj->mode == pcK::ob_aux8, nc::kAssertBackEnd);
  opAttrs::put_obj_attr(obj, seg, kSegmentAttr);
  obj->marks |= kHasSegment;
  seg = nullptr;
}

cctx_table* GetCctxTable(pcK::object_rec* obj) {
  opAttrs::attr_ext_rec* a = opAttrs::find_attr(nc::Nil(obj)->attr, kCctxAttr);
  return a != nullptr ? nc::Guard<cctx_table>(a) : nullptr;
}

void SetCctxTable(pcK::object_rec* obj, cctx_table* table) {
  opAttrs::del_attr(nc::Nil(obj)->attr, kCctxAttr);
  if (table != nullptr) opAttrs::put_obj_attr(obj, table, kCctxAttr);
}

cctx_table* NewCctxTable(class_context* list) {
  if (list == nullptr) return nullptr;
  cctx_table* t = nc::New<cctx_table>();
  t->list = list;
  return t;
}

namespace {

using Visitor = void (*)(pcK::object_rec*, void*);

void VisitList(pcK::object_rec* list, Visitor proc, void* data);

// An object's own methods come before the object itself.
void VisitObject(pcK::object_rec* obj, Visitor proc, void* data) {
  pcK::struct_rec* t = obj->type;
  switch (obj->mode) {
    case pcK::ob_proc:
    case pcK::ob_xproc:
    case pcK::ob_eproc:
    case pcK::ob_aux8:
      if (t != nullptr) VisitList(t->locals, proc, data);
      break;
    case pcK::ob_type:
      if (t != nullptr && t->mode == pcK::ty_record && (t->lang == 0 || t->lang == 3 || t->lang == 4))
        VisitList(t->locals, proc, data);
      break;
    default: break;
  }
  proc(obj, data);
}

void VisitList(pcK::object_rec* list, Visitor proc, void* data) {
  for (pcK::object_rec* o = list; o != nullptr; o = o->next) VisitObject(o, proc, data);
}

}  // namespace

void IterateObjects(const opAttrs::UnitState& unit, pcK::object_rec* module, Visitor proc, void* data) {
  pcK::struct_rec* type = nc::Nil(module)->type;
  if (type != nullptr) {
    VisitList(type->members, proc, data);
    VisitList(type->locals, proc, data);
  }
  VisitList(unit.gen_objects, proc, data);
  proc(module, data);
}

bool ObjectHasNoSymbol(pcK::object_rec*) { return false; }

// ---------------------------------------------------------------------------
// Data primitives

void GenByte(segm_desc& s, std::int32_t b) {
  if (Options::GenAsm()) {
    AsmLine(s, "        .byte   %d", b & 0xFF);
  } else {
    std::uint8_t v = static_cast<std::uint8_t>(b);
    AppendBytes(s, &v, 1);
  }
}

void GenWord(segm_desc& s, std::int32_t w) {
  if (Options::GenAsm()) {
    AsmLine(s, "        .short  %d", static_cast<std::int16_t>(w));
  } else {
    std::int16_t v = static_cast<std::int16_t>(w);
    std::uint8_t out[2];
    StoreWord(&v, out, SwapByteOrder);
    AppendBytes(s, out, 2);
  }
}

void GenLong(segm_desc& s, std::int32_t l) {
  if (Options::GenAsm()) {
    AsmLine(s, "        .long   %d", l);
  } else {
    std::uint8_t out[4];
    StoreLong(&l, out, SwapByteOrder);
    AppendBytes(s, out, 4);
  }
}

void GenReal(segm_desc& s, double value, std::int32_t size) {
  // Enough digits that the assembler reads back exactly the same value.  The
  // assembler reads "nan" as a NaN of its own choosing, so a NaN is written
  // as its bits.
  if (Options::GenAsm()) {
    switch (size) {
      case 4: {
        float f = static_cast<float>(value);
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        if (std::isnan(f)) AsmLine(s, "        .long   0x%08X", bits);
        else AsmLine(s, "        .float  %.9g", static_cast<double>(f));
        break;
      }
      case 8: {
        std::uint64_t bits;
        std::memcpy(&bits, &value, 8);
        if (std::isnan(value)) AsmLine(s, "        .quad   0x%016llX", static_cast<unsigned long long>(bits));
        else AsmLine(s, "        .double %.17g", value);
        break;
      }
      default: NC_FAIL(nc::kNoBranch);
    }
  } else if (size == 4) {
    float f = static_cast<float>(value);
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    std::uint8_t out[4];
    StoreLong(&bits, out, SwapByteOrder);
    AppendBytes(s, out, 4);
  } else {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    std::uint32_t lo = static_cast<std::uint32_t>(bits), hi = static_cast<std::uint32_t>(bits >> 32);
    std::uint8_t out[8];
    // The 8 bytes in target order: the low word first on a little-endian target.
    StoreLong(SwapByteOrder ? &hi : &lo, out, SwapByteOrder);
    StoreLong(SwapByteOrder ? &lo : &hi, out + 4, SwapByteOrder);
    AppendBytes(s, out, 8);
  }
}

void GenReal(segm_desc& s, pcK::value_rec* value, std::int32_t size) {
  GenReal(s, nc::Nil(value)->get_longreal(), size);
}

void GenFixup(segm_desc& s, pcK::object_rec* obj, std::int32_t value, std::uint8_t kind) {
  if (FixupWithoutObject(kind)) NC_ASSERT_CODE(obj == nullptr, nc::kAssertBackEnd);
  else NC_ASSERT_CODE(obj != nullptr, nc::kAssertBackEnd);
  if (Options::GenAsm()) {
    TextFixup(s, obj, value, kind);
  } else {
    AddFixup(s, obj, value, s.length, kind);
    static const std::uint8_t zeros[4] = {0, 0, 0, 0};
    AppendBytes(s, zeros, (kind == fx_tdrel16 || kind == fx_tdindex) ? 2 : 4);
  }
}

void GenRelativeFixup(segm_desc& s, pcK::object_rec* obj, std::int32_t value, std::uint8_t kind,
                      pcK::object_rec* point) {
  NC_ASSERT_CODE(kind == fx_tdrel || kind == fx_tdrel16 || kind == fx_direct, nc::kAssertBackEnd);
  NC_ASSERT_CODE(obj != nullptr && point != nullptr, nc::kAssertBackEnd);
  if (!Options::GenAsm()) {
    GenFixup(s, obj, value, kind);
    return;
  }
  std::array<char, kLinePlaces> suffix{};
  suffix[0] = '-';
  nc::Nil(ObjectNameProc)(point, std::span<char>(suffix).subspan(1));
  TextFixup(s, obj, value, kind, suffix.data());
}

void GenStrChar(segm_desc& s, std::int32_t c) {
  NC_ASSERT_CODE(c >= 0 && c <= 0xFF, nc::kAssertBackEnd);
  if (!Options::GenAsm()) {
    GenByte(s, c);
    return;
  }
  NC_ASSERT_CODE(string_length > 0, nc::kAssertBackEnd);
  if (string_length > kStringLineLimit) {
    GenEndString(s);
    GenStartString();
  }
  if (c < 0x20 || c > 0x7E || c == '"') {
    PutStringChar('\\');
    PutStringChar(static_cast<char>('0' + (c >> 6)));
    PutStringChar(static_cast<char>('0' + ((c >> 3) & 7)));
    PutStringChar(static_cast<char>('0' + (c & 7)));
  } else if (c == '\\') {
    PutStringChar('\\');
    PutStringChar('\\');
  } else {
    PutStringChar(static_cast<char>(c));
  }
}

void GenStartString() {
  if (!Options::GenAsm()) return;
  NC_ASSERT_CODE(string_length == 0, nc::kAssertBackEnd);
  OpenStringLine();
}

void GenEndString(segm_desc& s) {
  if (!Options::GenAsm()) return;
  NC_ASSERT_CODE(string_length > 0, nc::kAssertBackEnd);
  PutStringChar('"');
  AddAsmLine(s, std::string_view(string_line.data(), static_cast<std::size_t>(string_length)));
  string_length = 0;
}

void CopySegment(segm_desc& s, segm_desc* seg) {
  nc::Nil(seg);
  std::int32_t base = s.length;
  std::int32_t n = seg->length, nfix = seg->fixup_count, nxref = seg->xref_count;
  if (Options::GenAsm()) {
    for (std::int32_t i = 0; i < n; ++i) AddAsmLine(s, seg->Line(i));
  } else {
    std::vector<std::uint8_t> copy(seg->bytes.begin(), seg->bytes.begin() + n);
    if (n > 0) AppendBytes(s, copy.data(), copy.size());
    for (std::int32_t i = 0; i < nfix; ++i) {
      fixup_desc f = (*seg->fixups)[i];
      f.offset += base;
      AppendRecord(s.fixups, s.fixup_count, f);
    }
  }
  for (std::int32_t i = 0; i < nxref; ++i) {
    xref_desc x = (*seg->xrefs)[i];
    x.offset += base;
    AppendRecord(s.xrefs, s.xref_count, x);
  }
}

void GenAlign(segm_desc& s, std::int32_t n) {
  if (!Options::GenAsm()) return;
  switch (n) {
    case 1: break;
    case 2: AddAsmLine(s, "        .balign 2"); break;  // ".even" is unknown to as on ELF
    case 4: AddAsmLine(s, "        .align  4"); break;
    case 8: AddAsmLine(s, "        .align  8"); break;
    case 16: AddAsmLine(s, "        .align  16"); break;
    default: NC_FAIL(nc::kNoBranch);
  }
}

void GenJmpTo(segm_desc& s, pcK::object_rec* obj) {
  NC_ASSERT_CODE(!Options::GenAsm(), nc::kAssertBackEnd);
  GenByte(s, 0xE9);
  GenFixup(s, obj, 0, fx_rel);
}

// ---------------------------------------------------------------------------
// Binary-only primitives

void PutBytes(segm_desc& s, std::span<const std::uint8_t> src) {
  NC_ASSERT_CODE(!Options::GenAsm(), nc::kAssertBackEnd);
  std::size_t n = src.size();
  if (static_cast<std::size_t>(s.length) + n > s.bytes.size())
    s.bytes.resize(static_cast<std::size_t>(s.length) + std::max<std::size_t>(s.length, n));
  if (n > 0) std::memcpy(s.bytes.data() + s.length, src.data(), n);
  s.length += static_cast<std::int32_t>(n);
}

void PatchByte(segm_desc& s, std::uint8_t b, std::int32_t offset) {
  NC_ASSERT_CODE(!Options::GenAsm(), nc::kAssertBackEnd);
  s.bytes[nc::Idx(offset, s.length)] = b;
}

void PatchLong(segm_desc* seg, std::int32_t offset, std::int32_t value, bool add) {
  if (Options::GenAsm()) return;
  nc::Nil(seg);
  NC_ASSERT_CODE(offset >= 0 && offset <= seg->length - 4, nc::kAssertBackEnd);
  std::uint8_t* at = seg->bytes.data() + offset;
  if (add) {
    std::int32_t old;
    StoreLong(at, &old, SwapByteOrder);
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(old));
  }
  StoreLong(&value, at, SwapByteOrder);
}

namespace {
void StoreBytes(const void* src, void* dst, std::size_t n, bool swap) {
  NC_ASSERT_CODE(!Options::GenAsm(), nc::kAssertBackEnd);
  const auto* s = static_cast<const std::uint8_t*>(src);
  auto* d = static_cast<std::uint8_t*>(dst);
  std::uint8_t tmp[4];
  for (std::size_t i = 0; i < n; ++i) tmp[i] = swap ? s[n - 1 - i] : s[i];
  std::memcpy(d, tmp, n);
}
}  // namespace

void StoreWord(const void* src, void* dst, bool swap) { StoreBytes(src, dst, 2, swap); }

void StoreLong(const void* src, void* dst, bool swap) { StoreBytes(src, dst, 4, swap); }

void DeleteBytes(segm_desc* seg, std::int32_t from, std::int32_t to, class_context* list) {
  NC_ASSERT_CODE(seg != nullptr, nc::kAssertBackEnd);
  NC_ASSERT_CODE(!Options::GenAsm(), nc::kAssertBackEnd);
  NC_ASSERT_CODE(from >= 0 && from <= seg->length && to >= 0, nc::kAssertBackEnd);
  std::int32_t d = to - from;
  for (class_context* c = list; c != nullptr; c = c->next)
    if (c->offset >= from) c->offset += d;
  for (std::int32_t i = 0; i < seg->fixup_count; ++i)
    if ((*seg->fixups)[i].offset >= from) (*seg->fixups)[i].offset += d;
  for (std::int32_t i = 0; i < seg->xref_count; ++i)
    if ((*seg->xrefs)[i].offset >= from) (*seg->xrefs)[i].offset += d;
  std::int32_t tail = seg->length - from;
  if (d > 0) {
    RoomForBytes(*seg, static_cast<std::size_t>(d));
    std::memmove(seg->bytes.data() + to, seg->bytes.data() + from, static_cast<std::size_t>(tail));
    std::memset(seg->bytes.data() + from, 0x90, static_cast<std::size_t>(d));
    seg->length += d;
  } else if (d < 0) {
    std::memmove(seg->bytes.data() + to, seg->bytes.data() + from, static_cast<std::size_t>(tail));
    seg->length += d;
  }
}

namespace {
pcK::object_rec* LocalObject(const ir::Proc& p, std::int32_t n) {
  return p.locals.at(static_cast<std::size_t>(nc::Idx(n, p.nLocals))).obj;
}
}  // namespace

std::uint8_t GetVarSegmentByte(const ir::Proc& p, std::int32_t n, std::int32_t offset) {
  return GetObjectSegmentByte(LocalObject(p, n), offset);
}

std::uint8_t GetObjectSegmentByte(pcK::object_rec* obj, std::int32_t offset) {
  NC_ASSERT_CODE(!Options::GenAsm(), nc::kAssertBackEnd);
  segm_desc* seg = nc::Nil(GetObjectSegment(nc::Nil(obj)));
  if (offset < 0 || offset >= seg->length) return 0;
  return seg->bytes[offset];
}

// ---------------------------------------------------------------------------
// Queries

bool VarSegmentWithoutFixups(const ir::Proc& p, std::int32_t n) { return ObjectSegmentWithoutFixups(LocalObject(p, n)); }

bool ObjectSegmentWithoutFixups(pcK::object_rec* obj) {
  if (Options::GenAsm()) return false;
  if (obj == nullptr || obj->mode != pcK::ob_cons || (obj->marks & kHasSegment) == 0) return false;
  segm_desc* seg = GetObjectSegment(obj);
  return seg != nullptr && !seg->fixups;
}

bool SegmentsEqual(segm_desc* a, segm_desc* b) {
  if (a == b) return true;
  nc::Nil(a);
  nc::Nil(b);
  if (static_cast<bool>(a->fixups) != static_cast<bool>(b->fixups)) return false;
  if (a->fixups) {
    if (a->fixup_count != b->fixup_count) return false;
    for (std::int32_t i = 0; i < a->fixup_count; ++i) {
      const fixup_desc& x = (*a->fixups)[i];
      const fixup_desc& y = (*b->fixups)[i];
      if (x.object != y.object || x.value != y.value || x.offset != y.offset || x.kind != y.kind)
        return false;
    }
  }
  if (a->length != b->length) return false;
  if (Options::GenAsm()) {
    for (std::int32_t i = 0; i < a->length; ++i)
      if (a->Line(i) != b->Line(i)) return false;
    return true;
  }
  return std::memcmp(a->bytes.data(), b->bytes.data(), static_cast<std::size_t>(a->length)) == 0;
}

bool IsRelocatingFixup(const fixup_desc& fixup) {
  switch (fixup.kind) {
    case fx_addr:
    case fx_rel:
    case fx_dbgaddr:
    case fx_compbase:
    case fx_codeseg: return true;
    case fx_tdrel:
    case fx_tdrel16:
    case fx_tdindex:
    case fx_codesize:
    case fx_offset:
    case fx_direct:
    case fx_jstring:
    case fx_tdstring: return false;
    default: NC_FAIL(nc::kNoBranch);
  }
}

void AddFixup(segm_desc& s, pcK::object_rec* obj, std::int32_t value, std::int32_t offset, std::uint8_t kind) {
  AppendRecord(s.fixups, s.fixup_count, fixup_desc{obj, value, offset, kind});
}

void AddXref(segm_desc& s, std::int32_t offset, const xiEnv::TPOS& pos) {
  xref_desc x;
  x.offset = offset;
  x.pos = pos;
  AppendRecord(s.xrefs, s.xref_count, x);
}

namespace {
nc::String LineCopy(std::string_view text) {
  return nc::StrOf(text.substr(0, std::min(text.size(), text.find('\0'))));
}

void RoomForLine(segm_desc& s) {
  if (static_cast<std::size_t>(s.length) == s.lines.size())
    s.lines.resize(std::max<std::size_t>(s.lines.size() * 2, 1));
}
}  // namespace

void AddAsmLine(segm_desc& s, std::string_view text) {
  RoomForLine(s);
  s.lines[s.length++] = LineCopy(text);
}

void AddAsmLineAt(segm_desc& s, std::string_view text, std::int32_t index) {
  NC_ASSERT_CODE(index >= 0 && index <= s.length, nc::kAssertBackEnd);
  RoomForLine(s);
  std::move_backward(s.lines.begin() + index, s.lines.begin() + s.length, s.lines.begin() + s.length + 1);
  // Records behind the new line move with their lines; a record of the line
  // at the index now names the inserted line, whose address is that of the
  // line after it.
  for (std::int32_t i = 0; i < s.xref_count; ++i)
    if ((*s.xrefs)[i].offset > index) ++(*s.xrefs)[i].offset;
  s.lines[index] = LineCopy(text);
  ++s.length;
}

// ---------------------------------------------------------------------------
// Symbols of the assembler-text form

std::vector<std::string> AsmSymbolDefinitions(std::string_view codeStart, std::string_view codeEnd,
                                              std::string_view typeDesc) {
  auto set = [](std::string_view symbol, std::string_view value) {
    std::string line = "        .set    ";
    line.append(symbol).append(", ").append(value);
    return line;
  };
  std::string start(codeStart);
  std::vector<std::string> out;
  out.push_back(set(kCompBaseSymbol, "0"));
  out.push_back(set(kCodeStartSymbol, start));
  out.push_back(set(kCodeSizeSymbol, std::string(codeEnd) + "-" + start));
  if (!typeDesc.empty()) out.push_back(set(kTypeDescSymbol, typeDesc));
  return out;
}

std::vector<pcK::object_rec*> TakeByteStrings() {
  std::vector<pcK::object_rec*> out;
  out.swap(byte_strings);
  return out;
}

// ---------------------------------------------------------------------------
// Commands

void Init() {
  string_length = 0;
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  SwapByteOrder = config->OptionValue(nc::Chars("HOST_BIGENDIAN")) !=
                  config->OptionValue(nc::Chars("TARGET_BIGENDIAN"));
}

void Exit() {}

void InitModule() {
  NC_INIT_ONCE();
  xiEnv::Init();
  opAttrs::Init();
  opDef::Init();
  Options::Init();
  InstallConstantSink();
}

}  // namespace CodeDef
