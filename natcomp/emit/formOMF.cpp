// The OMF writer: framing, file layout, header, names, placement of the
// objects into segments, segment and group definitions, debug information,
// start-up references and the end record.
#include "natcomp/emit/formOMF.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/DbgFace.h"
#include "natcomp/emit/JavaDesc.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/emit/Options.h"
#include "natcomp/emit/dbgEDIF.h"
#include "natcomp/emit/formOMF_internal.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Module.h"

namespace formOMF {

namespace {

constexpr int kFaultClose = 432;
constexpr std::size_t kFirstRecordRoom = 10240;
constexpr std::uint32_t kStandardClasses = 0x20000;
constexpr std::uint32_t kPerfectFlag = 0x20000000;

formOMF_rec* format = nullptr;

bool OptionBit(std::uint32_t bit) { return (opAttrs::target.option_word & bit) != 0; }

std::string Text(const nc::String& s) { return s ? std::string(s->Text()) : std::string(); }

void Upper(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

std::string EquationText(const char* name) {
  nc::String v;
  nc::Nil(xiEnv::config)->EquationValue(nc::Chars(name), v);
  return Text(v);
}

}  // namespace

// ---------------------------------------------------------------------------
// The file and the records

void Writer::Output(std::span<const std::uint8_t> bytes) {
  OMF_ASSERT(file != nullptr);
  if (bytes.size() > out.size()) {
    Flush();
    file->Write(bytes, 0, static_cast<std::int32_t>(bytes.size()));
    return;
  }
  if (outFill + bytes.size() > out.size()) Flush();
  std::memcpy(out.data() + outFill, bytes.data(), bytes.size());
  outFill += static_cast<std::int32_t>(bytes.size());
}

void Writer::Flush() {
  if (outFill > 0) file->Write(out, 0, outFill);
  outFill = 0;
}

void PutWord(std::uint8_t* at, std::uint32_t v) {
  std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  if (CodeDef::SwapByteOrder) std::swap(b[0], b[1]);
  std::memcpy(at, b, 2);
}

void PutDword(std::uint8_t* at, std::uint32_t v) {
  std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  if (CodeDef::SwapByteOrder) {
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
  }
  std::memcpy(at, b, 4);
}

std::uint32_t GetDword(const std::uint8_t* at) {
  std::uint8_t b[4];
  std::memcpy(b, at, 4);
  if (CodeDef::SwapByteOrder) {
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
  }
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Room for n more bytes in the record buffer: it doubles until more than
// 24 bytes stay free after them.
void Writer::Reserve(std::size_t n) {
  if (record.empty()) record.resize(kFirstRecordRoom);
  while (record.size() < static_cast<std::size_t>(fill) + n + 25) record.resize(record.size() * 2);
}

void Writer::Begin(std::uint8_t type) {
  End();
  Reserve(kHeaderBytes);
  record[0] = type;
  fill = kHeaderBytes;
}

void Writer::End() {
  if (fill == 0) return;
  std::int32_t size = fill;
  fill = 0;
  if (size == kHeaderBytes) return;  // an empty body: no record
  PutDword(record.data() + 1, static_cast<std::uint32_t>(size - kHeaderBytes + 1));
  std::uint8_t sum = 0;
  for (std::int32_t i = 0; i < size; ++i) sum = static_cast<std::uint8_t>(sum + record[static_cast<std::size_t>(i)]);
  record[static_cast<std::size_t>(size)] = static_cast<std::uint8_t>(-sum);
  Output({record.data(), static_cast<std::size_t>(size) + 1});
}

std::int32_t Writer::Room() const { return kRecordLimit - fill; }

void Writer::Bytes(std::span<const std::uint8_t> bytes) {
  OMF_ASSERT(fill >= kHeaderBytes);
  Reserve(bytes.size());
  if (!bytes.empty()) std::memcpy(record.data() + fill, bytes.data(), bytes.size());
  fill += static_cast<std::int32_t>(bytes.size());
}

void Writer::Byte(std::uint32_t b) {
  std::uint8_t v = static_cast<std::uint8_t>(b);
  Bytes({&v, 1});
}

void Writer::Word(std::uint32_t v) {
  std::uint8_t b[2];
  PutWord(b, v);
  Bytes(b);
}

void Writer::Dword(std::uint32_t v) {
  std::uint8_t b[4];
  PutDword(b, v);
  Bytes(b);
}

void Writer::FormatLimit(const std::string& what) const {
  std::string name = module != nullptr ? Text(module->name) : std::string();
  throw nc::FormatLimit("the class " + name + " is not compiled: its OMF object file cannot hold " + what);
}

namespace {
// The start of a long name, for a message.
std::string Shortened(std::string_view name) {
  return name.size() <= 60 ? std::string(name) : std::string(name.substr(0, 60)) + "...";
}
}  // namespace

void Writer::Index(std::int32_t i) {
  OMF_ASSERT(i >= 0);
  if (i > 32767) FormatLimit("the index " + std::to_string(i) + " (an index holds at most 32767)");
  if (i <= 127) {
    Byte(static_cast<std::uint32_t>(i));
  } else {
    Byte(0x80u | static_cast<std::uint32_t>(i >> 8));
    Byte(static_cast<std::uint32_t>(i & 0xFF));
  }
}

void Writer::Chars(std::string_view text) { Bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}); }

void Writer::CountedName(std::string_view name) {
  if (name.size() > 255)
    FormatLimit("the name " + Shortened(name) + " of " + std::to_string(name.size()) +
                " bytes (this name holds at most 255)");
  Byte(static_cast<std::uint32_t>(name.size()));
  Chars(name);
}

void Writer::LongName(std::string_view name) {
  if (name.size() > 0xFFFF)
    FormatLimit("the name " + Shortened(name) + " of " + std::to_string(name.size()) +
                " bytes (a name holds at most 65535)");
  Word(static_cast<std::uint32_t>(name.size()));
  Chars(name);
}

// ---------------------------------------------------------------------------
// Objects

bool IsPlaced(pcK::object_rec* obj) { return (nc::Nil(obj)->marks & kPlaced) != 0; }

void Writer::SetAddress(pcK::object_rec* obj, std::int32_t segment, std::int32_t offset) {
  nc::Nil(obj);
  opAttrs::del_attr(obj->attr, opAttrs::kPlaceAttr);
  auto* a = nc::New<addr_ext_rec>();
  a->segment = segment;
  a->offset = offset;
  opAttrs::put_obj_attr(obj, a, opAttrs::kPlaceAttr);
  obj->marks |= kPlaced;
  addressed.push_back(obj);
}

void ClearPlaced(pcK::object_rec* obj) {
  nc::Nil(obj)->marks &= ~kPlaced;
  opAttrs::del_attr(obj->attr, opAttrs::kPlaceAttr);
}

void ObjectAddress(pcK::object_rec* obj, std::int32_t& segment, std::int32_t& offset) {
  opAttrs::attr_ext_rec* a = IsPlaced(obj) ? opAttrs::find_attr(obj->attr, opAttrs::kPlaceAttr) : nullptr;
  if (a == nullptr) {
    nc::Nil(xiEnv::info)->InfoPrint(nc::Chars("\nformOMF: object %s not found\n"), nc::Args{obj->name});
    NC_FAIL(9999);
  }
  auto* addr = nc::Guard<addr_ext_rec>(a);
  segment = addr->segment;
  offset = addr->offset;
}

bool Writer::OfCurrentModule(pcK::object_rec* obj) const { return nc::Nil(obj)->mno == nc::Nil(module)->mno; }

bool OwnsSegment(pcK::object_rec* obj) {
  return (nc::Nil(obj)->marks & CodeDef::kHasSegment) != 0 && CodeDef::GetObjectSegment(obj) != nullptr;
}

std::string ObjName(pcK::object_rec* obj) {
  std::array<char, 1024> buffer{};
  ObjNames::MakeObjName(obj, buffer);
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

bool IsStandardClass(std::int32_t mno) {
  if (mno < 0 || static_cast<std::size_t>(mno) >= pcK::mods.size()) return false;
  pcK::object_rec* module = pcK::mods[static_cast<std::size_t>(mno)];
  return module != nullptr && (module->xtags & kStandardClasses) != 0;
}

bool WholeProgram() { return (nc::Nil(xiEnv::config)->flags & kPerfectFlag) != 0; }

std::string DottedName(std::int32_t mno) { return Text(ObjNames::DottedModuleName(mno)); }

pcK::object_rec* Writer::OwnDescriptor() const {
  pcK::struct_rec* moduleType = nc::Nil(nc::Nil(module)->type);
  pcK::struct_rec* pointer = nc::Nil(moduleType->inx);
  return nc::Nil(nc::Nil(pointer->base)->obj);
}

std::vector<pcK::object_rec*> Writer::ModuleObjects() const {
  std::vector<pcK::object_rec*> all;
  CodeDef::IterateObjects(
      *nc::Nil(unit), module,
      [](pcK::object_rec* o, void* data) { static_cast<std::vector<pcK::object_rec*>*>(data)->push_back(o); }, &all);
  return all;
}

std::string SourcePath(pcK::object_rec* module) {
  nc::String file;
  std::int32_t line = 0, col = 0;
  nc::Nil(module)->pos.PosUnpack(file, line, col);
  if (!file || file->Text().empty()) return std::string();
  xiFiles::FileSysDesc* fs = nc::Nil(xiFiles::fs);
  nc::String host;
  fs->ToHostName(file->span(), host);
  std::array<char, 1024> full{};
  fs->FullPathBuf(nc::Nil(host.get())->span(), full);
  return std::string(full.data(), strnlen(full.data(), full.size()));
}

std::string LocationText(std::string_view name, std::string_view ext, std::string_view placedAs) {
  xiFiles::FileSysDesc* fs = nc::Nil(xiFiles::fs);
  std::string n(name), e(ext);
  nc::String file, hostFile, hostDir;
  fs->MakeName(nc::Chars(""), {n.c_str(), n.size() + 1}, {e.c_str(), e.size() + 1}, file);
  fs->ToHostName(nc::Nil(file.get())->span(), hostFile);
  nc::String dir = CodeFace::OutputDirOf(name, placedAs.empty() ? ext : placedAs);
  std::string withSlash = Text(dir) + "\\";
  fs->ToHostName({withSlash.c_str(), withSlash.size() + 1}, hostDir);
  std::array<char, 512> full{};
  fs->FullPathBuf(nc::Nil(hostDir.get())->span(), full);
  std::string location = std::string(full.data(), strnlen(full.data(), full.size())) + ";" + Text(hostFile);
  if (location.size() > 511) location.resize(511);
  return location;
}

std::string TimeStamp() {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<std::uint32_t>(nc::Nil(xiEnv::config)->Clock()));
  return text;
}

namespace {

// ---------------------------------------------------------------------------
// Header, names, segments

void WriteHeader(Writer& w, pcK::object_rec* module, std::uint8_t debugKind) {
  const std::uint8_t signature[8] = {'X', 'O', 'M', 'F', 0, 0, 0, 0};
  std::uint8_t sig[8];
  std::memcpy(sig, signature, 8);
  PutDword(sig + 4, 2);
  w.Output(sig);

  w.Begin(rt_HEADER);
  w.Chars(SourcePath(module));
  w.Byte(0);
  w.Chars(Text(module->name));
  w.Byte(0);
  for (std::uint8_t b : {0x02, 0x50, 0x01, 0x02}) w.Byte(b);
  w.Byte(debugKind);

  w.Begin(rt_COMENT);
  w.Byte(0x00);
  w.Byte(0x00);
  std::string parser = pcK::pars != nullptr ? std::string(pcK::pars->name.data(), strnlen(pcK::pars->name.data(), 24)) : "";
  std::string banner = pcK::code != nullptr ? std::string(pcK::code->version.data(), strnlen(pcK::code->version.data(), 16)) : "";
  char text[81];
  std::snprintf(text, sizeof text, " Quorvanta %s [%s]", parser.c_str(), banner.c_str());
  w.CountedName(text);
  w.Byte(0);
}

std::string CodeSegmentName(Writer& w) {
  std::string name = EquationText("CODENAME");
  if (name.empty()) {
    std::array<char, 1024> buffer{};
    ObjNames::ModuleSegmentName(nc::Nil(w.module)->mno, buffer);
    name = std::string(buffer.data(), strnlen(buffer.data(), buffer.size())) + "_TEXT";
  }
  Upper(name);
  return name;
}

std::string DataSegmentName() {
  std::string name = EquationText("DATANAME");
  if (name.empty()) name = "_DATA";
  Upper(name);
  return name;
}

bool DebugSegments(Writer& w) { return OptionBit(Options::kGenDebug) && !w.edif; }

void WriteNames(Writer& w) {
  w.Begin(rt_LNAMES);
  std::vector<std::string> names = {"",     "DGROUP", CodeSegmentName(w), "CODE",    DataSegmentName(), "DATA", "CONST",
                                    "_BSS", "BSS",    "FLAT",            "CONST32", "STACK",           "TD_DATA", "BEGIN_TEXT"};
  if (DebugSegments(w))
    for (const char* n : {"$$TYPES", "DEBTYP", "$$SYMBOLS", "DEBSYM"}) names.emplace_back(n);
  for (const std::string& n : names) w.CountedName(n);
  w.End();
}

void SegDef(Writer& w, std::uint8_t align, std::uint8_t combine, std::int32_t length, std::int32_t name, std::int32_t cls) {
  w.Begin(rt_SEGDEF);
  w.Byte(static_cast<std::uint32_t>(align << 5 | combine << 2 | 1));
  w.Dword(static_cast<std::uint32_t>(length));
  w.Index(name);
  w.Index(cls);
  w.Index(1);
  w.End();
}

bool MainOnOS2(const Writer& w) { return opAttrs::target.target_os == 1 && nc::Nil(w.unit)->main_module != 0; }

void WriteSegments(Writer& w) {
  static constexpr std::int32_t kNames[7][2] = {{0, 0}, {3, 4}, {8, 9}, {5, 6}, {7, 7}, {13, 6}, {14, 4}};
  std::uint8_t align = OptionBit(Options::kSpace) ? 5 : 3;
  for (std::int32_t s = 1; s <= 6; ++s) SegDef(w, align, 2, w.segLength[static_cast<std::size_t>(s)], kNames[s][0], kNames[s][1]);
  if (MainOnOS2(w)) SegDef(w, 5, 5, 0, 12, 12);
  w.Begin(rt_GRPDEF);
  w.Index(2);
  for (std::int32_t s : {2, 3, 4, 5}) {
    w.Byte(0xFF);
    w.Index(s);
  }
  w.End();
  if (opAttrs::target.target_os == 1) {
    // The FLAT group: its name index only, no member.
    w.Begin(rt_GRPDEF);
    w.Index(10);
    w.End();
  }
}

// ---------------------------------------------------------------------------
// Placement

void PlaceBySegmentRule(Writer& w, pcK::object_rec* obj, std::int32_t s) {
  if (!OwnsSegment(obj) || IsPlaced(obj)) return;
  std::int32_t& length = w.segLength[static_cast<std::size_t>(s)];
  std::int32_t at = length;
  if (obj->type != nullptr) at = opAttrs::align_up(at, opDef::type_align(obj->type));
  if (!OptionBit(Options::kSpace)) at = opAttrs::align_up(at, 4);
  w.SetAddress(obj, s, at);
  length = at + CodeDef::GetObjectSegment(obj)->length;
}

struct Bundle {
  pcK::object_rec* obj = nullptr;
  std::int32_t segment = 0, offset = 0;
};

void Place(Writer& w, pcK::object_rec* obj, const Bundle& bundle) {
  if (IsPlaced(obj)) return;
  switch (obj->mode) {
    case pcK::ob_var: {
      if (obj->lev != 0) return;
      std::int32_t offset = opAttrs::get_size_attr(obj);
      if (offset != opAttrs::kNoSize) {
        OMF_ASSERT(bundle.obj != nullptr);
        w.SetAddress(obj, bundle.segment, bundle.offset + offset);
      } else if (OwnsSegment(obj)) {
        PlaceBySegmentRule(w, obj, seg_data);
      } else {
        std::int32_t& length = w.segLength[seg_bss];
        std::int32_t at = opAttrs::align_up(length, opDef::type_align(nc::Nil(obj->type)));
        if (!OptionBit(Options::kSpace)) at = opAttrs::align_up(at, 4);
        w.SetAddress(obj, seg_bss, at);
        length = at + opDef::type_size(obj->type) + opAttrs::obj_extra_size(obj);
      }
      return;
    }
    case pcK::ob_proc:
    case pcK::ob_xproc: PlaceBySegmentRule(w, obj, seg_code); return;
    case pcK::ob_cons: {
      CodeDef::segm_desc* seg = OwnsSegment(obj) ? CodeDef::GetObjectSegment(obj) : nullptr;
      bool relocating = false;
      for (std::int32_t i = 0; seg != nullptr && i < seg->fixup_count; ++i)
        relocating = relocating || CodeDef::IsRelocatingFixup((*seg->fixups)[static_cast<std::size_t>(i)]);
      PlaceBySegmentRule(w, obj, relocating ? seg_data : seg_const);
      return;
    }
    case pcK::ob_type: PlaceBySegmentRule(w, obj, obj == w.OwnDescriptor() ? seg_td : seg_data); return;
    case pcK::ob_module: PlaceBySegmentRule(w, obj, seg_begin); return;
    case pcK::ob_varpar:
    case pcK::ob_label:
    case pcK::ob_eproc:
    case pcK::ob_aux8: return;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void PlaceObjects(Writer& w, const std::vector<pcK::object_rec*>& objects) {
  Bundle bundle;
  if (pcK::object_rec* b = JavaDesc::StaticBundle()) {
    Place(w, b, bundle);
    OMF_ASSERT(IsPlaced(b));
    bundle.obj = b;
    ObjectAddress(b, bundle.segment, bundle.offset);
  }
  for (pcK::object_rec* o : objects)
    if (w.OfCurrentModule(o)) Place(w, o, bundle);

  JavaDesc::CallSiteTable callSites;
  for (pcK::object_rec* o : objects) {
    if (!w.OfCurrentModule(o) || (o->mode != pcK::ob_proc && o->mode != pcK::ob_xproc) || !OwnsSegment(o)) continue;
    std::int32_t s = 0, offset = 0;
    ObjectAddress(o, s, offset);
    OMF_ASSERT(s == seg_code);
    callSites.Collect(o, offset);
  }
  pcK::object_rec* table = nullptr;
  pcK::object_rec* list = nullptr;
  callSites.WriteInlineList(w.module, table, list);
  for (pcK::object_rec* o : {table, list})
    if (o != nullptr) Place(w, o, bundle);
}

// ---------------------------------------------------------------------------
// Debug information

void WriteDebugInfo(Writer& w, const std::string& name, const std::string& ext) {
  // The EDIF writer names this file in its side file and leaves the
  // reference to the side file that the file's comment carries.
  dbgEDIF::edif_rec* edif = nullptr;
  if (w.edif) {
    edif = nc::Guard<dbgEDIF::edif_rec>(Registry::RegistryCurrent("dbgFormat"));
    edif->object_location = LocationText(name, ext);
    edif->time_stamp = TimeStamp();
    edif->reference.clear();
  }
  bool nested = OptionBit(Options::kDbgNestedProc);
  DbgFace::emit_rec* debug = DbgFace::GenerateDebugInfo(*nc::Nil(w.unit), w.module, name, "." + ext, true, nested);
  if (debug == nullptr) return;
  if (edif != nullptr) {
    w.Begin(rt_COMENT);
    w.Byte(0x00);
    w.Byte(0xA1);
    w.Byte(0xED);
    w.Chars(edif->reference);
    w.Byte(0);
    w.End();
    return;
  }
  CodeDef::segm_desc* types = nc::Nil(debug->types_segment);
  CodeDef::segm_desc* symbols = nc::Nil(debug->symbols_segment);
  std::int32_t typesIndex = w.nextSegment++;
  std::int32_t symbolsIndex = w.nextSegment++;
  SegDef(w, 1, 0, types->length, 15, 16);
  SegDef(w, 1, 0, symbols->length, 17, 18);
  WriteSegment(w, types, typesIndex, 0);
  WriteSegment(w, symbols, symbolsIndex, 0);
  debug->ClearSegments();
}

// ---------------------------------------------------------------------------
// Start-up references and library comments

void StartupReference(Writer& w, std::initializer_list<const char*> names) {
  w.Begin(rt_EXTDEF);
  for (const char* n : names) {
    w.LongName(n);
    w.Byte(0);
    ++w.externals;
  }
  w.End();
}

void LibraryComment(Writer& w, const char* library) {
  w.Begin(rt_COMENT);
  w.Byte(0x80);
  w.Byte(0x9F);
  w.Chars(library);
  w.End();
}

void WriteStartup(Writer& w) {
  if (!OptionBit(Options::kDefLibs)) return;
  bool main = nc::Nil(w.unit)->main_module != 0;
  if (opAttrs::target.mc_kind == Options::mc_NATIVE) {
    if (OptionBit(Options::kGenDll)) StartupReference(w, {"xDLLinit"});
    else if (main) StartupReference(w, {"xStart"});
    return;
  }
  if (opAttrs::target.target_os == 1) {
    if (opAttrs::target.mc_kind == Options::cc_WATCOM && main) {
      StartupReference(w, {"_cstart_", "_argc"});
      LibraryComment(w, "clib3s");
    }
    return;
  }
  switch (opAttrs::target.cc_kind) {
    case Options::cc_SYMANTEC:
      LibraryComment(w, "SDX");
      if (w.unit->float_used) StartupReference(w, {"__fltused"});
      break;
    case Options::cc_WATCOM:
      if (main) {
        StartupReference(w, {"_cstart_", "_argc"});
        LibraryComment(w, "clib3s");
      }
      if (w.unit->float_used) {
        LibraryComment(w, "math387s");
        LibraryComment(w, "noemu387");
        StartupReference(w, {"__8087"});
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// One file

void WriteFile(Writer& w, pcK::object_rec* module, const std::string& name, const std::string& ext) {
  std::vector<pcK::object_rec*> objects = w.ModuleObjects();
  for (pcK::object_rec* o : objects) ClearPlaced(o);

  std::uint8_t debugKind = 0;
  Registry::item_rec* dbg = Registry::RegistryCurrent("dbgFormat");
  if (OptionBit(Options::kGenDebug) && dbg != nullptr) {
    std::string_view n = dbg->Name();
    if (n == "CODEVIEW") debugKind = 1;
    else if (n == "HLL") debugKind = 2;
    else if (n == "EDIF") debugKind = 4;
    else NC_FAIL(nc::kAssertBackEnd);
  }
  WriteHeader(w, module, debugKind);
  WriteNames(w);
  PlaceObjects(w, objects);
  WriteExternals(w, objects);
  for (std::int32_t& length : w.segLength) length = opAttrs::align_up(length, 4);
  WriteSegments(w);
  if (OptionBit(Options::kGenDebug)) WriteDebugInfo(w, name, ext);
  for (pcK::object_rec* o : objects) WriteObjectData(w, o);
  if ((OptionBit(Options::kLineNo) || OptionBit(Options::kGenHistory)) && !w.edif)
    for (pcK::object_rec* o : objects) WriteLineNumbers(w, o);
  WritePublics(w, objects);
  WriteStartup(w);
  w.Begin(rt_MODEND);
  w.Byte(0x01);
  w.End();
}

void ForgetAddresses(Writer& w) {
  for (pcK::object_rec* o : w.addressed) ClearPlaced(o);
  w.addressed.clear();
}

}  // namespace

// ---------------------------------------------------------------------------
// The format

bool formOMF_rec::SelectDebugFormat(pcK::object_rec* module) {
  default_debug = Find(opAttrs::target.target_os == 1 ? "HLL" : "EDIF");
  return CodeFace::formobj_rec::SelectDebugFormat(module);
}

void formOMF_rec::WriteObject(opAttrs::UnitState& unit) {
  pcK::object_rec* module = unit.module_obj;
  Registry::item_rec* dbg = Registry::RegistryCurrent("dbgFormat");
  Writer w;
  w.unit = &unit;
  w.module = module;
  w.hll = dbg != nullptr && dbg->Name() == "HLL";
  w.edif = dbg != nullptr && dbg->Name() == "EDIF";
  if (nc::Nil(xiEnv::errors)->errCount != 0) return;

  nc::Nil(module);
  nc::String encoded = xiFiles::EncodeCapitals(nc::Nil(module->name.get())->span());
  std::string name = Text(encoded);
  if (name.size() > 256) name.resize(256);
  std::string ext = CodeFace::FileExtension("OBJEXT", "obj");
  w.nextSegment = MainOnOS2(w) ? 8 : 7;

  w.file = CodeFace::CreateOutputFile(name, ext);
  if (w.file == nullptr) return;
  try {
    WriteFile(w, module, name, ext);
    w.Flush();
  } catch (...) {
    // A file cut short by an internal failure is not kept: an older one of
    // that name stays as it was.
    nc::String ignored;
    w.file->CloseNew(false, false, ignored);
    w.file = nullptr;
    ForgetAddresses(w);
    throw;
  }
  nc::Nil(xiEnv::info)->counter = w.file->Length();
  nc::String message;
  w.file->CloseNew(true, false, message);
  w.file = nullptr;
  if (message) nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, kFaultClose, nc::Args{message});
  ForgetAddresses(w);
}

formOMF_rec* Format() { return format; }

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  CodeFace::Init();
  DbgFace::Init();
  ObjNames::Init();
  JavaDesc::Init();
  Options::Init();
  format = nc::New<formOMF_rec>();
  for (const char* n : {"CODEVIEW", "HLL", "EDIF"}) format->Add(n, nc::New<Registry::item_rec>());
  format->default_debug = format->Find("HLL");
  Registry::RegistryAdd("objFormat", "OMF", format);
}

}  // namespace formOMF
