// The OMF writer's contents: externals with import definitions and data
// literals, the data of every object with its fixups, string literals,
// line numbers, publics with export comments and the export table.
#include <algorithm>
#include <array>
#include <cstring>

#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/JavaDesc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/emit/formOMF_internal.h"
#include "natcomp/util/Sorts.h"

namespace formOMF {

namespace {

// Fixup codes of the DFh record.
enum : std::uint8_t { fc_addr = 1, fc_rel = 2, fc_dbg = 3, fc_tdindex = 4, fc_string = 5, fc_literal = 6, fc_compbase = 7 };
// Target kinds.
enum : std::uint8_t { tg_segment = 1, tg_external = 2, tg_literal = 3 };

constexpr std::uint32_t kStringPool = 0x20000000;
constexpr std::uint32_t kArrayDescriptor = 0x8000000;
constexpr std::uint32_t kClassMember = 0x40000;
constexpr std::uint64_t kExternalBody = 1u << 14;
constexpr std::int32_t kNoModule = 0x7FFFFFFF;
constexpr std::int32_t kFixupEntry = 10;

bool OptionBit(std::uint32_t bit) { return (opAttrs::target.option_word & bit) != 0; }

// The symbol kind code of PUBDEF and import definitions.
std::uint8_t SymbolKind(pcK::object_rec* obj) {
  switch (obj->mode) {
    case pcK::ob_var:
    case pcK::ob_cons: return 1;
    case pcK::ob_proc:
    case pcK::ob_xproc:
    case pcK::ob_eproc:
    case pcK::ob_aux8:
    case pcK::ob_module: return 2;
    case pcK::ob_type: return 5;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

bool Exported(pcK::object_rec* obj) { return !WholeProgram() && opAttrs::is_exported(obj); }

bool InModuleTable(std::int32_t mno) { return mno >= 0 && static_cast<std::size_t>(mno) < pcK::mods.size(); }

// ---------------------------------------------------------------------------
// Externals

// An EXTDEF record is open unless a record of another kind interrupted it.
void InterruptExternals(Writer& w) {
  w.End();
  w.interrupted = true;
}

bool WantsImportDefinition(Writer& w, pcK::object_rec* o) {
  if (w.OfCurrentModule(o) || !InModuleTable(o->mno) || IsStandardClass(o->mno)) return false;
  if (!Exported(o) || !opAttrs::get_ext_name(o)) return false;
  return !(OptionBit(Options::kGenDll) && opAttrs::check_ext_name(o));
}

void WriteImportDefinition(Writer& w, pcK::object_rec* o, const std::string& symbol) {
  InterruptExternals(w);
  w.Begin(rt_IMPORT);
  w.Chars(std::string(nc::Nil(opAttrs::get_ext_name(o).get())->Text()));
  w.Byte(0);
  std::string dotted = DottedName(o->mno);
  w.Dword(JavaDesc::ClassNameHash({dotted.c_str(), dotted.size() + 1}));
  w.Chars(dotted);
  w.Byte(0);
  w.Dword(1);
  std::int32_t number = JavaDesc::MemberNumber(o);
  OMF_ASSERT(number >= -1);
  if (number == -1) {
    OMF_ASSERT(o->mode == pcK::ob_type && o->type != nullptr && o->type->mode == pcK::ty_record);
    number = 0;
  }
  w.Dword(static_cast<std::uint32_t>(number));
  w.Byte(SymbolKind(o));
  w.Chars(symbol);
  w.Byte(0);
}

void WriteDataLiteral(Writer& w, pcK::object_rec* o) {
  CodeDef::segm_desc* seg = nc::Nil(CodeDef::GetObjectSegment(o));
  w.End();
  w.Begin(rt_LITERAL);
  w.Byte(0x01);
  w.Dword(static_cast<std::uint32_t>(seg->length));
  w.Bytes(seg->Bytes());
  w.End();
  ++w.literals;
  w.SetAddress(o, -1, w.literals);
  w.interrupted = true;
}

}  // namespace

void DeclareExternal(Writer& w, pcK::object_rec* o, bool withAddress) {
  std::string name = ObjName(o);
  if (w.interrupted || w.Room() < static_cast<std::int32_t>(name.size()) + 4) {
    w.interrupted = false;
    w.Begin(rt_EXTDEF);
  }
  w.LongName(name);
  w.Byte(0);
  ++w.externals;
  if (withAddress) w.SetAddress(o, 0, w.externals);
  if (o->mno == kNoModule && (o->xtags & kArrayDescriptor) != 0) {
    pcK::object_rec* element = nc::Nil(nc::Nil(o->host)->obj);
    OMF_ASSERT(element->mode == pcK::ob_type);
    if (!w.OfCurrentModule(element) && !IsPlaced(element) && !IsStandardClass(element->mno))
      DeclareExternal(w, element, true);
  } else if (WantsImportDefinition(w, o)) {
    WriteImportDefinition(w, o, name);
  }
}

void WriteExternals(Writer& w, const std::vector<pcK::object_rec*>& objects) {
  w.literals = 0;
  w.externals = 0;
  w.interrupted = false;
  w.Begin(rt_EXTDEF);
  DeclareExternal(w, w.OwnDescriptor(), false);
  for (pcK::object_rec* o : objects) {
    if (!w.OfCurrentModule(o) || !OwnsSegment(o)) continue;
    CodeDef::segm_desc* seg = CodeDef::GetObjectSegment(o);
    for (std::int32_t i = 0; i < seg->fixup_count; ++i) {
      const CodeDef::fixup_desc& f = (*seg->fixups)[static_cast<std::size_t>(i)];
      if (f.object == nullptr || IsPlaced(f.object)) continue;
      if (f.kind == CodeDef::fx_tdstring) WriteDataLiteral(w, f.object);
      else if (opAttrs::obj_in_memory(*nc::Nil(w.unit), f.object)) DeclareExternal(w, f.object, true);
    }
  }
  w.End();
}

// ---------------------------------------------------------------------------
// Data

namespace {

struct Entry {
  std::uint8_t code = 0;
  std::int32_t location = 0;
  std::uint8_t target = 0;
  std::int32_t index = 0;
  std::int32_t fixup = 0;  // the object-module fixup it was made from
};

std::uint8_t CodeOf(std::uint8_t kind) {
  switch (kind) {
    case CodeDef::fx_addr:
    case CodeDef::fx_codeseg: return fc_addr;
    case CodeDef::fx_rel: return fc_rel;
    case CodeDef::fx_dbgaddr: return fc_dbg;
    case CodeDef::fx_tdindex: return fc_tdindex;
    case CodeDef::fx_jstring: return fc_string;
    case CodeDef::fx_tdstring: return fc_literal;
    case CodeDef::fx_compbase: return fc_compbase;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void AddToField(CodeDef::segm_desc* seg, std::int32_t offset, std::int32_t value) {
  OMF_ASSERT(offset >= 0 && offset + 4 <= seg->length);
  std::uint8_t* at = seg->bytes.data() + offset;
  PutDword(at, GetDword(at) + static_cast<std::uint32_t>(value));
}

void WriteStringLiterals(Writer& w, pcK::object_rec* obj) {
  pcK::node_rec* value = nc::Nil(obj->val);
  OMF_ASSERT(value->mode == pcK::nd_aggregate);
  std::int32_t n = 0;
  for (pcK::node_rec* e = value->l; e != nullptr; e = e->next, ++n) {
    OMF_ASSERT(e->mode == pcK::nd_value && e->type != nullptr && e->type->mode == pcK::ty_array);
    std::int32_t length = e->type->len;
    std::vector<std::uint16_t> chars(static_cast<std::size_t>(std::max(length, 0)));
    opAttrs::copy_string_chars(chars, e->val, e->type, 0, length);
    w.Begin(rt_LITERAL);
    w.Byte(0x02);
    w.Dword(static_cast<std::uint32_t>(length));
    for (std::uint16_t c : chars) {
      w.Byte(c & 0xFF);
      w.Byte(c >> 8);
    }
    w.End();
  }
  OMF_ASSERT(n == nc::Nil(obj->type)->len);
}

}  // namespace

void WriteSegment(Writer& w, CodeDef::segm_desc* seg, std::int32_t s, std::int32_t base) {
  if (seg->length == 0) return;
  std::vector<Entry> entries;
  for (std::int32_t i = 0; i < seg->fixup_count; ++i) {
    const CodeDef::fixup_desc& f = (*seg->fixups)[static_cast<std::size_t>(i)];
    std::int32_t ts = 0, toff = 0;
    switch (f.kind) {
      case CodeDef::fx_rel:
        ObjectAddress(nc::Nil(f.object), ts, toff);
        if (ts == s) {
          AddToField(seg, f.offset, toff + f.value - base - f.offset - 4);
          continue;
        }
        break;
      case CodeDef::fx_codeseg:
        if (w.segLength[seg_code] == 0) continue;
        break;
      case CodeDef::fx_codesize: AddToField(seg, f.offset, w.segLength[seg_code] + f.value); continue;
      case CodeDef::fx_offset:
        ObjectAddress(nc::Nil(f.object), ts, toff);
        OMF_ASSERT(ts == seg_code);
        AddToField(seg, f.offset, toff + f.value);
        continue;
      case CodeDef::fx_direct:
        ObjectAddress(nc::Nil(f.object), ts, toff);
        OMF_ASSERT(ts == s);
        AddToField(seg, f.offset, toff + f.value - base);
        continue;
      case CodeDef::fx_tdrel:
      case CodeDef::fx_tdrel16: NC_FAIL(nc::kAssertBackEnd);
      default: break;
    }
    entries.push_back(Entry{0, 0, 0, 0, i});
  }
  auto offsetOf = [&](const Entry& e) { return (*seg->fixups)[static_cast<std::size_t>(e.fixup)].offset; };
  Sorts::ShellSort(
      static_cast<std::int32_t>(entries.size()),
      [&](std::int32_t i, std::int32_t j) {
        return offsetOf(entries[static_cast<std::size_t>(i)]) > offsetOf(entries[static_cast<std::size_t>(j)]);
      },
      [&](std::int32_t i, std::int32_t j) { std::swap(entries[static_cast<std::size_t>(i)], entries[static_cast<std::size_t>(j)]); });

  for (Entry& e : entries) {
    const CodeDef::fixup_desc& f = (*seg->fixups)[static_cast<std::size_t>(e.fixup)];
    e.code = CodeOf(f.kind);
    std::int32_t addend = 0;
    if (f.kind == CodeDef::fx_codeseg) {
      OMF_ASSERT(f.object == nullptr);
      e.target = tg_segment;
      e.index = seg_code;
      addend = f.value;
    } else if (e.code == fc_string) {
      OMF_ASSERT(f.object == nullptr);
      e.target = tg_literal;
      e.index = w.literals + f.value + 1;
    } else if (e.code == fc_literal) {
      std::int32_t ts = 0, toff = 0;
      ObjectAddress(nc::Nil(f.object), ts, toff);
      OMF_ASSERT(ts == -1);
      e.target = tg_literal;
      e.index = toff;
    } else if (e.code == fc_tdindex && w.OfCurrentModule(nc::Nil(f.object))) {
      OMF_ASSERT(f.object->mode == pcK::ob_type && f.object->type != nullptr && f.object->type->mode == pcK::ty_record);
      e.target = tg_external;
      e.index = 1;
      addend = f.value;
    } else {
      std::int32_t ts = 0, toff = 0;
      ObjectAddress(nc::Nil(f.object), ts, toff);
      OMF_ASSERT(ts != -1);
      if (ts > 0) {
        e.target = tg_segment;
        e.index = ts;
        addend = f.value + toff;
      } else {
        e.target = tg_external;
        e.index = toff;
        addend = f.value;
      }
    }
    switch (e.code) {
      case fc_addr:
      case fc_rel:
      case fc_dbg:
      case fc_compbase: AddToField(seg, f.offset, addend); break;
      case fc_tdindex: OMF_ASSERT(addend == 0); break;
      default: break;
    }
    e.location = base + f.offset;
  }

  w.Begin(rt_LEDATA);
  w.Index(s);
  w.Dword(static_cast<std::uint32_t>(base));
  w.Bytes(seg->Bytes());
  w.End();
  if (entries.empty()) return;
  w.Begin(rt_FIXUPS);
  for (const Entry& e : entries) {
    if (w.Room() < 2 * kFixupEntry - 1) w.Begin(rt_FIXUPS);
    w.Byte(e.code);
    w.Dword(static_cast<std::uint32_t>(e.location));
    w.Byte(e.target);
    w.Dword(static_cast<std::uint32_t>(e.index));
  }
  w.End();
}

void WriteObjectData(Writer& w, pcK::object_rec* obj) {
  if (!w.OfCurrentModule(obj) || !OwnsSegment(obj) || obj->mode == pcK::ob_aux8) return;
  if (opAttrs::get_size_attr(obj) != opAttrs::kNoSize) return;
  if ((obj->xtags & kStringPool) != 0 && obj->mode == pcK::ob_var) WriteStringLiterals(w, obj);
  std::int32_t s = 0, offset = 0;
  ObjectAddress(obj, s, offset);
  WriteSegment(w, CodeDef::GetObjectSegment(obj), s, offset);
}

// ---------------------------------------------------------------------------
// Line numbers

void WriteLineNumbers(Writer& w, pcK::object_rec* obj) {
  if (!w.OfCurrentModule(obj) || !OwnsSegment(obj) || obj->mode == pcK::ob_aux8) return;
  CodeDef::segm_desc* seg = CodeDef::GetObjectSegment(obj);
  if (seg->length == 0 || seg->xref_count == 0) return;
  std::int32_t s = 0, base = 0;
  ObjectAddress(obj, s, base);

  // The entries: a line and an offset each differing from the last written.
  struct Line {
    std::int32_t line, offset;
  };
  std::vector<Line> lines;
  std::int32_t lastLine = -1, lastOffset = -1;
  for (std::int32_t i = 0; i < seg->xref_count; ++i) {
    const CodeDef::xref_desc& x = (*seg->xrefs)[static_cast<std::size_t>(i)];
    if (x.pos.PosLineIsNull()) continue;  // a position without a line has no line number
    std::int32_t line = x.pos.line + 1, offset = base + x.offset;
    if (line == lastLine || offset == lastOffset) continue;
    lines.push_back({line, offset});
    lastLine = line;
    lastOffset = offset;
  }

  if (w.hll) {
    std::string path = SourcePath(w.module);
    w.Begin(rt_LINNUM);
    w.Byte(0);
    w.Index(0);
    w.Word(0);
    w.Byte(3);
    w.Byte(0);
    w.Word(0);
    w.Word(0);
    w.Dword(static_cast<std::uint32_t>(path.size() + 13));
    w.Dword(0);
    w.Dword(0);
    w.Dword(1);
    w.CountedName(path);
    w.End();
  }
  auto head = [&] {
    w.Begin(rt_LINNUM);
    w.Byte(0);
    w.Index(s);
  };
  head();
  if (w.hll) {
    if (lines.size() > 0xFFFF)
      w.FormatLimit(std::to_string(lines.size()) + " line-number entries in one segment (HLL holds at most 65535)");
    w.Word(0);
    w.Byte(0);
    w.Byte(0);
    w.Word(static_cast<std::uint32_t>(lines.size()));
    w.Word(0);
    w.Dword(0);
  }
  std::int32_t entry = w.hll ? 8 : 6;
  for (const Line& l : lines) {
    if (w.Room() < entry) head();
    w.Word(static_cast<std::uint32_t>(l.line));
    if (w.hll) w.Word(1);
    w.Dword(static_cast<std::uint32_t>(l.offset));
  }
  w.End();
}

// ---------------------------------------------------------------------------
// Publics and exports

namespace {

bool IsPublic(Writer& w, pcK::object_rec* o) {
  OMF_ASSERT(w.OfCurrentModule(o));
  if (o->mode == pcK::ob_eproc || o->mode == pcK::ob_aux8) return false;
  bool proc = o->mode == pcK::ob_proc || o->mode == pcK::ob_xproc;
  bool externalBody = proc && o->type != nullptr && (o->type->flags & kExternalBody) != 0;
  bool holds = OwnsSegment(o) || (o->mode == pcK::ob_var && o->lev == 0) || externalBody;
  if (!holds) return false;
  return o == w.module || o->IsExported() || (o->xtags & kClassMember) != 0;
}

void EnterExport(Writer& w, pcK::object_rec* o) {
  std::int32_t n = JavaDesc::MemberNumber(o);
  OMF_ASSERT(n >= 0);
  std::size_t size = std::max<std::size_t>(w.exports.size(), 20);
  while (size <= static_cast<std::size_t>(n)) size *= 2;
  w.exports.resize(size, nullptr);
  OMF_ASSERT(w.exports[static_cast<std::size_t>(n)] == nullptr);
  w.exports[static_cast<std::size_t>(n)] = o;
  ++w.exportCount;
  w.exportMax = std::max(w.exportMax, n);
}

void ExportComment(Writer& w, pcK::object_rec* o) {
  w.Begin(rt_COMENT);
  w.Byte(0x00);
  w.Byte(0xA0);
  w.Byte(0x02);
  w.Byte(0x00);
  w.LongName(ObjName(o));
  w.Word(0);
  w.End();
}

void WriteExportTable(Writer& w) {
  if (!w.exportTable || WholeProgram()) return;
  OMF_ASSERT(w.exportCount == w.exportMax + 1);
  std::string dotted = DottedName(nc::Nil(w.module)->mno);
  w.Begin(rt_EXPORTS);
  w.Dword(JavaDesc::ClassNameHash({dotted.c_str(), dotted.size() + 1}));
  w.Chars(dotted);
  w.Byte(0);
  w.Dword(static_cast<std::uint32_t>(w.exportCount));
  for (std::int32_t n = 0; n <= w.exportMax; ++n) {
    pcK::object_rec* o = w.exports[static_cast<std::size_t>(n)];
    OMF_ASSERT(o != nullptr);
    w.Chars(ObjName(o));
    w.Byte(0);
  }
  w.End();
}

}  // namespace

void WritePublics(Writer& w, const std::vector<pcK::object_rec*>& objects) {
  bool standard = IsStandardClass(nc::Nil(w.module)->mno);
  w.exportTable = !standard;
  for (pcK::object_rec* o : objects) {
    if (!w.OfCurrentModule(o) || !IsPublic(w, o)) continue;
    bool exported = Exported(o);
    bool proc = o->mode == pcK::ob_proc || o->mode == pcK::ob_xproc;
    if (proc && !OwnsSegment(o) && o->type != nullptr && (o->type->flags & kExternalBody) != 0) {
      if (exported && !standard) EnterExport(w, o);
      continue;
    }
    std::int32_t s = 0, offset = 0;
    ObjectAddress(o, s, offset);
    OMF_ASSERT(s > 0);
    w.Begin(rt_PUBDEF);
    w.Index(0);
    w.Index(s);
    w.LongName(ObjName(o));
    w.Dword(static_cast<std::uint32_t>(offset + (o->mode == pcK::ob_type ? 8 : 0)));
    w.Index(SymbolKind(o));
    w.End();
    if (!exported) continue;
    if (!standard) EnterExport(w, o);
    else ExportComment(w, o);
  }
  WriteExportTable(w);
}

}  // namespace formOMF
