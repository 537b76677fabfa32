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

Writer w;

namespace {

constexpr int kFaultClose = 432;
constexpr std::size_t kFirstRecordRoom = 10240;
constexpr std::uint32_t kStandardClasses = 0x20000;
constexpr std::uint32_t kPerfectFlag = 0x20000000;

formOMF_rec* format = nullptr;
// Objects given an address in the file being written: their marks are
// cleared when it is done, so that no later file reads a stale address
// (an external of another class keeps its object across files).
std::vector<pcK::object_rec*> addressed;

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

void Output(std::span<const std::uint8_t> bytes) {
  OMF_ASSERT(w.file != nullptr);
  if (bytes.size() > w.out.size()) {
    Flush();
    w.file->Write(bytes, 0, static_cast<std::int32_t>(bytes.size()));
    return;
  }
  if (w.outFill + bytes.size() > w.out.size()) Flush();
  std::memcpy(w.out.data() + w.outFill, bytes.data(), bytes.size());
  w.outFill += static_cast<std::int32_t>(bytes.size());
}

void Flush() {
  if (w.outFill > 0) w.file->Write(w.out, 0, w.outFill);
  w.outFill = 0;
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

namespace {
// Room for n more bytes in the record buffer: it doubles until more than
// 24 bytes stay free after them.
void Reserve(std::size_t n) {
  if (w.record.empty()) w.record.resize(kFirstRecordRoom);
  while (w.record.size() < static_cast<std::size_t>(w.fill) + n + 25) w.record.resize(w.record.size() * 2);
}
}  // namespace

void Begin(std::uint8_t type) {
  End();
  Reserve(kHeaderBytes);
  w.record[0] = type;
  w.fill = kHeaderBytes;
}

void End() {
  if (w.fill == 0) return;
  std::int32_t fill = w.fill;
  w.fill = 0;
  if (fill == kHeaderBytes) return;  // an empty body: no record
  PutDword(w.record.data() + 1, static_cast<std::uint32_t>(fill - kHeaderBytes + 1));
  std::uint8_t sum = 0;
  for (std::int32_t i = 0; i < fill; ++i) sum = static_cast<std::uint8_t>(sum + w.record[static_cast<std::size_t>(i)]);
  w.record[static_cast<std::size_t>(fill)] = static_cast<std::uint8_t>(-sum);
  Output({w.record.data(), static_cast<std::size_t>(fill) + 1});
}

std::int32_t Room() { return kRecordLimit - w.fill; }

void Bytes(std::span<const std::uint8_t> bytes) {
  OMF_ASSERT(w.fill >= kHeaderBytes);
  Reserve(bytes.size());
  if (!bytes.empty()) std::memcpy(w.record.data() + w.fill, bytes.data(), bytes.size());
  w.fill += static_cast<std::int32_t>(bytes.size());
}

void Byte(std::uint32_t b) {
  std::uint8_t v = static_cast<std::uint8_t>(b);
  Bytes({&v, 1});
}

void Word(std::uint32_t v) {
  std::uint8_t b[2];
  PutWord(b, v);
  Bytes(b);
}

void Dword(std::uint32_t v) {
  std::uint8_t b[4];
  PutDword(b, v);
  Bytes(b);
}

void FormatLimit(const std::string& what) {
  std::string name = w.module != nullptr ? Text(w.module->name) : std::string();
  throw nc::FormatLimit("the class " + name + " is not compiled: its OMF object file cannot hold " + what);
}

namespace {
// The start of a long name, for a message.
std::string Shortened(std::string_view name) {
  return name.size() <= 60 ? std::string(name) : std::string(name.substr(0, 60)) + "...";
}
}  // namespace

void Index(std::int32_t i) {
  OMF_ASSERT(i >= 0);
  if (i > 32767) FormatLimit("the index " + std::to_string(i) + " (an index holds at most 32767)");
  if (i <= 127) {
    Byte(static_cast<std::uint32_t>(i));
  } else {
    Byte(0x80u | static_cast<std::uint32_t>(i >> 8));
    Byte(static_cast<std::uint32_t>(i & 0xFF));
  }
}

void Chars(std::string_view text) { Bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}); }

void CountedName(std::string_view name) {
  if (name.size() > 255)
    FormatLimit("the name " + Shortened(name) + " of " + std::to_string(name.size()) +
                " bytes (this name holds at most 255)");
  Byte(static_cast<std::uint32_t>(name.size()));
  Chars(name);
}

void LongName(std::string_view name) {
  if (name.size() > 0xFFFF)
    FormatLimit("the name " + Shortened(name) + " of " + std::to_string(name.size()) +
                " bytes (a name holds at most 65535)");
  Word(static_cast<std::uint32_t>(name.size()));
  Chars(name);
}

// ---------------------------------------------------------------------------
// Objects

bool IsPlaced(pcK::object_rec* obj) { return (nc::Nil(obj)->marks & kPlaced) != 0; }

void SetAddress(pcK::object_rec* obj, std::int32_t segment, std::int32_t offset) {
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

bool OfCurrentModule(pcK::object_rec* obj) { return nc::Nil(obj)->mno == nc::Nil(w.module)->mno; }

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

pcK::object_rec* OwnDescriptor() {
  pcK::struct_rec* moduleType = nc::Nil(nc::Nil(w.module)->type);
  pcK::struct_rec* pointer = nc::Nil(moduleType->inx);
  return nc::Nil(nc::Nil(pointer->base)->obj);
}

std::vector<pcK::object_rec*> ModuleObjects() {
  std::vector<pcK::object_rec*> all;
  CodeDef::IterateObjects(
      w.module,
      [](pcK::object_rec* o, void* data) { static_cast<std::vector<pcK::object_rec*>*>(data)->push_back(o); }, &all);
  return all;
}

std::string SourcePath() {
  nc::String file;
  std::int32_t line = 0, col = 0;
  nc::Nil(w.module)->pos.PosUnpack(file, line, col);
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

void WriteHeader(pcK::object_rec* module, std::uint8_t debugKind) {
  const std::uint8_t signature[8] = {'X', 'O', 'M', 'F', 0, 0, 0, 0};
  std::uint8_t sig[8];
  std::memcpy(sig, signature, 8);
  PutDword(sig + 4, 2);
  Output(sig);

  Begin(rt_HEADER);
  Chars(SourcePath());
  Byte(0);
  Chars(Text(module->name));
  Byte(0);
  for (std::uint8_t b : {0x02, 0x50, 0x01, 0x02}) Byte(b);
  Byte(debugKind);

  Begin(rt_COMENT);
  Byte(0x00);
  Byte(0x00);
  std::string parser = pcK::pars != nullptr ? std::string(pcK::pars->name.data(), strnlen(pcK::pars->name.data(), 24)) : "";
  std::string banner = pcK::code != nullptr ? std::string(pcK::code->version.data(), strnlen(pcK::code->version.data(), 16)) : "";
  char text[81];
  std::snprintf(text, sizeof text, " Quorvanta %s [%s]", parser.c_str(), banner.c_str());
  CountedName(text);
  Byte(0);
}

std::string CodeSegmentName() {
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

bool DebugSegments() { return OptionBit(Options::kGenDebug) && !w.edif; }

void WriteNames() {
  Begin(rt_LNAMES);
  std::vector<std::string> names = {"",     "DGROUP", CodeSegmentName(), "CODE",    DataSegmentName(), "DATA", "CONST",
                                    "_BSS", "BSS",    "FLAT",            "CONST32", "STACK",           "TD_DATA", "BEGIN_TEXT"};
  if (DebugSegments())
    for (const char* n : {"$$TYPES", "DEBTYP", "$$SYMBOLS", "DEBSYM"}) names.emplace_back(n);
  for (const std::string& n : names) CountedName(n);
  End();
}

void SegDef(std::uint8_t align, std::uint8_t combine, std::int32_t length, std::int32_t name, std::int32_t cls) {
  Begin(rt_SEGDEF);
  Byte(static_cast<std::uint32_t>(align << 5 | combine << 2 | 1));
  Dword(static_cast<std::uint32_t>(length));
  Index(name);
  Index(cls);
  Index(1);
  End();
}

bool MainOnOS2() { return opAttrs::target.target_os == 1 && opAttrs::unit.main_module != 0; }

void WriteSegments() {
  static constexpr std::int32_t kNames[7][2] = {{0, 0}, {3, 4}, {8, 9}, {5, 6}, {7, 7}, {13, 6}, {14, 4}};
  std::uint8_t align = OptionBit(Options::kSpace) ? 5 : 3;
  for (std::int32_t s = 1; s <= 6; ++s) SegDef(align, 2, w.segLength[static_cast<std::size_t>(s)], kNames[s][0], kNames[s][1]);
  if (MainOnOS2()) SegDef(5, 5, 0, 12, 12);
  Begin(rt_GRPDEF);
  Index(2);
  for (std::int32_t s : {2, 3, 4, 5}) {
    Byte(0xFF);
    Index(s);
  }
  End();
  if (opAttrs::target.target_os == 1) {
    // The FLAT group: its name index only, no member.
    Begin(rt_GRPDEF);
    Index(10);
    End();
  }
}

// ---------------------------------------------------------------------------
// Placement

void PlaceBySegmentRule(pcK::object_rec* obj, std::int32_t s) {
  if (!OwnsSegment(obj) || IsPlaced(obj)) return;
  std::int32_t& length = w.segLength[static_cast<std::size_t>(s)];
  std::int32_t at = length;
  if (obj->type != nullptr) at = opAttrs::align_up(at, opDef::type_align(obj->type));
  if (!OptionBit(Options::kSpace)) at = opAttrs::align_up(at, 4);
  SetAddress(obj, s, at);
  length = at + CodeDef::GetObjectSegment(obj)->length;
}

struct Bundle {
  pcK::object_rec* obj = nullptr;
  std::int32_t segment = 0, offset = 0;
};

void Place(pcK::object_rec* obj, const Bundle& bundle) {
  if (IsPlaced(obj)) return;
  switch (obj->mode) {
    case pcK::ob_var: {
      if (obj->lev != 0) return;
      std::int32_t offset = opAttrs::get_size_attr(obj);
      if (offset != opAttrs::kNoSize) {
        OMF_ASSERT(bundle.obj != nullptr);
        SetAddress(obj, bundle.segment, bundle.offset + offset);
      } else if (OwnsSegment(obj)) {
        PlaceBySegmentRule(obj, seg_data);
      } else {
        std::int32_t& length = w.segLength[seg_bss];
        std::int32_t at = opAttrs::align_up(length, opDef::type_align(nc::Nil(obj->type)));
        if (!OptionBit(Options::kSpace)) at = opAttrs::align_up(at, 4);
        SetAddress(obj, seg_bss, at);
        length = at + opDef::type_size(obj->type) + opAttrs::obj_extra_size(obj);
      }
      return;
    }
    case pcK::ob_proc:
    case pcK::ob_xproc: PlaceBySegmentRule(obj, seg_code); return;
    case pcK::ob_cons: {
      CodeDef::segm_desc* seg = OwnsSegment(obj) ? CodeDef::GetObjectSegment(obj) : nullptr;
      bool relocating = false;
      for (std::int32_t i = 0; seg != nullptr && i < seg->fixup_count; ++i)
        relocating = relocating || CodeDef::IsRelocatingFixup((*seg->fixups)[static_cast<std::size_t>(i)]);
      PlaceBySegmentRule(obj, relocating ? seg_data : seg_const);
      return;
    }
    case pcK::ob_type: PlaceBySegmentRule(obj, obj == OwnDescriptor() ? seg_td : seg_data); return;
    case pcK::ob_module: PlaceBySegmentRule(obj, seg_begin); return;
    case pcK::ob_varpar:
    case pcK::ob_label:
    case pcK::ob_eproc:
    case pcK::ob_aux8: return;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void PlaceObjects(const std::vector<pcK::object_rec*>& objects) {
  Bundle bundle;
  if (pcK::object_rec* b = JavaDesc::StaticBundle()) {
    Place(b, bundle);
    OMF_ASSERT(IsPlaced(b));
    bundle.obj = b;
    ObjectAddress(b, bundle.segment, bundle.offset);
  }
  for (pcK::object_rec* o : objects)
    if (OfCurrentModule(o)) Place(o, bundle);

  JavaDesc::init_cctx_table();
  for (pcK::object_rec* o : objects) {
    if (!OfCurrentModule(o) || (o->mode != pcK::ob_proc && o->mode != pcK::ob_xproc) || !OwnsSegment(o)) continue;
    std::int32_t s = 0, offset = 0;
    ObjectAddress(o, s, offset);
    OMF_ASSERT(s == seg_code);
    JavaDesc::CollectClassContexts(o, offset);
  }
  pcK::object_rec* table = nullptr;
  pcK::object_rec* list = nullptr;
  JavaDesc::WriteInlineList(w.module, table, list);
  for (pcK::object_rec* o : {table, list})
    if (o != nullptr) Place(o, bundle);
}

// ---------------------------------------------------------------------------
// Debug information

void WriteDebugInfo(const std::string& name, const std::string& ext) {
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
  DbgFace::emit_rec* debug = DbgFace::GenerateDebugInfo(w.module, name, "." + ext, true, nested);
  if (debug == nullptr) return;
  if (edif != nullptr) {
    Begin(rt_COMENT);
    Byte(0x00);
    Byte(0xA1);
    Byte(0xED);
    Chars(edif->reference);
    Byte(0);
    End();
    return;
  }
  CodeDef::segm_desc* types = nc::Nil(debug->types_segment);
  CodeDef::segm_desc* symbols = nc::Nil(debug->symbols_segment);
  std::int32_t typesIndex = w.nextSegment++;
  std::int32_t symbolsIndex = w.nextSegment++;
  SegDef(1, 0, types->length, 15, 16);
  SegDef(1, 0, symbols->length, 17, 18);
  WriteSegment(types, typesIndex, 0);
  WriteSegment(symbols, symbolsIndex, 0);
  debug->ClearSegments();
}

// ---------------------------------------------------------------------------
// Start-up references and library comments

void StartupReference(std::initializer_list<const char*> names) {
  Begin(rt_EXTDEF);
  for (const char* n : names) {
    LongName(n);
    Byte(0);
    ++w.externals;
  }
  End();
}

void LibraryComment(const char* library) {
  Begin(rt_COMENT);
  Byte(0x80);
  Byte(0x9F);
  Chars(library);
  End();
}

void WriteStartup() {
  if (!OptionBit(Options::kDefLibs)) return;
  bool main = opAttrs::unit.main_module != 0;
  if (opAttrs::target.mc_kind == Options::mc_NATIVE) {
    if (OptionBit(Options::kGenDll)) StartupReference({"xDLLinit"});
    else if (main) StartupReference({"xStart"});
    return;
  }
  if (opAttrs::target.target_os == 1) {
    if (opAttrs::target.mc_kind == Options::cc_WATCOM && main) {
      StartupReference({"_cstart_", "_argc"});
      LibraryComment("clib3s");
    }
    return;
  }
  switch (opAttrs::target.cc_kind) {
    case Options::cc_SYMANTEC:
      LibraryComment("SDX");
      if (opAttrs::unit.float_used) StartupReference({"__fltused"});
      break;
    case Options::cc_WATCOM:
      if (main) {
        StartupReference({"_cstart_", "_argc"});
        LibraryComment("clib3s");
      }
      if (opAttrs::unit.float_used) {
        LibraryComment("math387s");
        LibraryComment("noemu387");
        StartupReference({"__8087"});
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// One file

void WriteFile(pcK::object_rec* module, const std::string& name, const std::string& ext) {
  std::vector<pcK::object_rec*> objects = ModuleObjects();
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
  WriteHeader(module, debugKind);
  WriteNames();
  PlaceObjects(objects);
  WriteExternals(objects);
  for (std::int32_t& length : w.segLength) length = opAttrs::align_up(length, 4);
  WriteSegments();
  if (OptionBit(Options::kGenDebug)) WriteDebugInfo(name, ext);
  for (pcK::object_rec* o : objects) WriteObjectData(o);
  if ((OptionBit(Options::kLineNo) || OptionBit(Options::kGenHistory)) && !w.edif)
    for (pcK::object_rec* o : objects) WriteLineNumbers(o);
  WritePublics(objects);
  WriteStartup();
  Begin(rt_MODEND);
  Byte(0x01);
  End();
}

void ForgetAddresses() {
  for (pcK::object_rec* o : addressed) ClearPlaced(o);
  addressed.clear();
}

}  // namespace

// ---------------------------------------------------------------------------
// The format

bool formOMF_rec::SelectDebugFormat(pcK::object_rec* module) {
  default_debug = Find(opAttrs::target.target_os == 1 ? "HLL" : "EDIF");
  return CodeFace::formobj_rec::SelectDebugFormat(module);
}

void formOMF_rec::WriteObject(pcK::object_rec* module) {
  Registry::item_rec* dbg = Registry::RegistryCurrent("dbgFormat");
  w = Writer{};
  w.module = module;
  w.hll = dbg != nullptr && dbg->Name() == "HLL";
  w.edif = dbg != nullptr && dbg->Name() == "EDIF";
  if (nc::Nil(xiEnv::errors)->errCount != 0) return;

  nc::Nil(module);
  nc::String encoded = xiFiles::EncodeCapitals(nc::Nil(module->name.get())->span());
  std::string name = Text(encoded);
  if (name.size() > 256) name.resize(256);
  std::string ext = CodeFace::FileExtension("OBJEXT", "obj");
  w.nextSegment = MainOnOS2() ? 8 : 7;

  w.file = CodeFace::CreateOutputFile(name, ext);
  if (w.file == nullptr) return;
  try {
    WriteFile(module, name, ext);
    Flush();
  } catch (...) {
    // A file cut short by an internal failure is not kept: an older one of
    // that name stays as it was.
    nc::String ignored;
    w.file->CloseNew(false, false, ignored);
    w.file = nullptr;
    ForgetAddresses();
    throw;
  }
  nc::Nil(xiEnv::info)->counter = w.file->Length();
  nc::String message;
  w.file->CloseNew(true, false, message);
  w.file = nullptr;
  if (message) nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, kFaultClose, nc::Args{message});
  ForgetAddresses();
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
