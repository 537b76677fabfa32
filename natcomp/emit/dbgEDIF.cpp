#include "natcomp/emit/dbgEDIF.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/CodeFace.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/emit/formOMF.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace dbgEDIF {

namespace {

#define EDIF_ASSERT(cond) NC_ASSERT_CODE(cond, ::nc::kAssertBackEnd)

constexpr int kFaultClose = 432;
constexpr int kSections = 8;
constexpr int kHeaderSize = 8 + kSections * 12;  // 104

struct Entry {
  std::uint32_t kind = 0, offset = 0, size = 0;
};

// The side file and its write buffer.
struct SideFile {
  xiFiles::RawFileDesc* file = nullptr;
  std::array<std::uint8_t, 4096> buffer{};
  std::int32_t fill = 0;

  void Flush() {
    if (fill > 0) file->Write(buffer, 0, fill);
    fill = 0;
  }
  void Write(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;  // an empty section: nothing to copy
    if (bytes.size() > buffer.size()) {
      Flush();
      file->Write(bytes, 0, static_cast<std::int32_t>(bytes.size()));
      return;
    }
    if (fill + bytes.size() > buffer.size()) Flush();
    std::memcpy(buffer.data() + fill, bytes.data(), bytes.size());
    fill += static_cast<std::int32_t>(bytes.size());
  }
};

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> Header(const std::array<Entry, kSections>& dir) {
  std::vector<std::uint8_t> out = {'E', 'D', 'I', 'F'};
  Put32(out, kSections);
  for (const Entry& e : dir) {
    Put32(out, e.kind);
    Put32(out, e.offset);
    Put32(out, e.size);
  }
  return out;
}

std::string Text(const nc::String& s) { return s ? std::string(s->Text()) : std::string(); }

// Writes one section: flushed first, so that its offset is the file's
// position; the copy of its entry, then the data padded to 4.
void Section(SideFile& side, Entry& entry, std::span<const std::uint8_t> data, std::uint32_t size) {
  side.Flush();
  entry.offset = static_cast<std::uint32_t>(side.file->GetPos());
  entry.size = size;
  std::vector<std::uint8_t> copy;
  Put32(copy, entry.kind);
  Put32(copy, entry.offset);
  Put32(copy, entry.size);
  side.Write(copy);
  side.Write(data);
  static const std::uint8_t zeros[4] = {0, 0, 0, 0};
  side.Write({zeros, (4 - data.size() % 4) % 4});
}

void TextSection(SideFile& side, Entry& entry, const std::string& text) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  Section(side, entry, data, static_cast<std::uint32_t>(data.size()));
}

void SegmentSection(SideFile& side, Entry& entry, CodeDef::segm_desc* seg) {
  std::uint32_t size = 0;
  std::vector<std::uint8_t> data;
  if (seg != nullptr) {
    size = static_cast<std::uint32_t>(seg->length);
    while (seg->length % 4 != 0) CodeDef::GenByte(*seg, 0);
    data.assign(seg->Bytes().begin(), seg->Bytes().end());
  }
  Section(side, entry, data, size);
}

}  // namespace

void edif_rec::Clear() {
  ClearSegments();
  line_segment = nullptr;
}

bool edif_rec::LongNames() { return true; }

void edif_rec::Address(CodeDef::segm_desc& seg, pcK::object_rec* obj) {
  std::int32_t segment = 0, offset = 0;
  if (formOMF::IsPlaced(obj)) formOMF::ObjectAddress(obj, segment, offset);
  CodeDef::GenLong(seg, offset);
  CodeDef::GenWord(seg, segment);
}

void edif_rec::StartTypes() { next_index = written_index = 0x200; }

void edif_rec::BuildLineTable(pcK::object_rec* module) {
  CodeDef::NewSegment(line_segment);
  CodeDef::segm_desc& lines = *line_segment;
  std::vector<pcK::object_rec*> objects;
  CodeDef::IterateObjects(
      *nc::Nil(unit), module,
      [](pcK::object_rec* o, void* data) { static_cast<std::vector<pcK::object_rec*>*>(data)->push_back(o); }, &objects);
  for (pcK::object_rec* o : objects) {
    if (o->mno != module->mno || (o->marks & CodeDef::kHasSegment) == 0 || o->mode == pcK::ob_aux8) continue;
    CodeDef::segm_desc* seg = CodeDef::GetObjectSegment(o);
    if (seg == nullptr || seg->length == 0 || !seg->xrefs) continue;
    EDIF_ASSERT(seg->xref_count > 0);
    std::int32_t s = 0, base = 0;
    formOMF::ObjectAddress(o, s, base);
    std::int32_t lastLine = -1, lastAddress = -1;
    for (std::int32_t i = 0; i < seg->xref_count; ++i) {
      const CodeDef::xref_desc& x = (*seg->xrefs)[static_cast<std::size_t>(i)];
      if (x.pos.PosLineIsNull()) continue;
      std::int32_t line = x.pos.line, address = base + x.offset;
      if (line == lastLine || address == lastAddress) continue;
      CodeDef::GenLong(lines, s);
      CodeDef::GenLong(lines, line + 1);
      CodeDef::GenLong(lines, address);
      lastLine = line;
      lastAddress = address;
    }
  }
}

bool edif_rec::Generate(pcK::object_rec* module) {
  DbgFace::emit_rec::Generate(module);
  BuildLineTable(module);
  std::array<Entry, kSections> dir{};
  for (int k = 0; k < kSections; ++k) dir[static_cast<std::size_t>(k)].kind = static_cast<std::uint32_t>(k + 1);

  nc::Nil(module);
  std::string name = Text(xiFiles::EncodeCapitals(nc::Nil(module->name.get())->span()));
  if (name.size() > 511) name.resize(511);
  std::string ext = CodeFace::FileExtension("DBGEXT", "dbg");
  // The side file lies beside the object file, in its output directory.
  std::string objExt = CodeFace::FileExtension("OBJEXT", "obj");
  SideFile side;
  side.file = CodeFace::CreateOutputFile(name, ext, objExt);
  if (side.file == nullptr) {
    // No side file (fault 424, which makes the compilation fail): no debug
    // information for the class.
    Clear();
    return false;
  }
  try {
    side.file->SetPos(0);
    side.Write(Header(dir));
    std::vector<std::uint8_t> first;
    Put32(first, 1);
    Put32(first, 0);
    Section(side, dir[0], first, 8);
    TextSection(side, dir[1], object_location);
    TextSection(side, dir[2], time_stamp);
    TextSection(side, dir[3], formOMF::SourcePath(module));
    TextSection(side, dir[4], Text(ObjNames::QuoteModuleName(module)));
    SegmentSection(side, dir[5], types_segment);
    SegmentSection(side, dir[6], symbols_segment);
    SegmentSection(side, dir[7], line_segment);
    side.Flush();
    side.file->SetPos(0);
    std::vector<std::uint8_t> header = Header(dir);
    side.file->Write(header, 0, static_cast<std::int32_t>(header.size()));
  } catch (...) {
    nc::String ignored;
    side.file->CloseNew(false, false, ignored);
    Clear();
    throw;
  }
  reference = formOMF::LocationText(name, ext, objExt) + ";" + time_stamp + ";" +
              Text(ObjNames::QuoteModuleName(module)) + ";";
  if (reference.size() > 511) reference.resize(511);
  nc::String message;
  side.file->CloseNew(true, false, message);
  if (message) nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, kFaultClose, nc::Args{message});
  Clear();
  return true;
}

void Init() {
  NC_INIT_ONCE();
  DbgFace::Init();
  dbgHLL::Init();
  formOMF::Init();
  ObjNames::Init();
  Registry::RegistryAdd("dbgFormat", "EDIF", nc::New<edif_rec>());
}

}  // namespace dbgEDIF
