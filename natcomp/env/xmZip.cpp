#include "natcomp/env/xmZip.h"

#include <cstring>
#include <string>

#include "natcomp/env/xcStr.h"
#include "natcomp/env/xmISOFM.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/JStrings.h"
#include "natcomp/util/Module.h"

namespace xmZip {

namespace {

using nc::String;

constexpr std::int32_t kMaxEntryName = 256;

Chars SpanOf(const String& s) { return s ? Chars(s->span()) : Chars(); }

String Message(const String& name, const char* what) {
  char text[128];
  xcStr::BufPrint(text, nc::Chars("\"%s\" %s"), nc::Args{name, what});
  return nc::StrOf(nc::TextOf(text));
}

// Whether any entry of the archive lies below path + "/".
bool HasEntriesBelow(arcread::ZIP_Handle h, const std::string& path) {
  const std::string prefix = path + "/";
  for (std::uint32_t i = 0;; ++i) {
    arcread::ZIP_Entry* e = arcread::ZIP_GetNextEntry(h, i);
    if (e == nullptr) return false;
    if (std::strncmp(e->name, prefix.c_str(), prefix.size()) == 0) return true;
  }
}

}  // namespace

// ---- descriptors ---------------------------------------------------------------

template <class T>
bool FileDescriptorDesc::ReadWhole(std::vector<T>& data, String& message) {
  if (entry == nullptr || !Exists()) {
    message = Message(Name(), "no such file");
    return false;
  }
  if (isDir) {
    message = Message(Name(), "wrong file type");
    return false;
  }
  // The size was checked against the archive before anything is allocated.
  if (!entry->sizeChecked) {
    message = Message(Name(), "corrupt archive entry");
    return false;
  }
  data.resize(entry->size);
  if (arcread::ZIP_ReadEntry(handle, entry, data.data(), path ? path->c_str() : "") != 0) {
    std::vector<T>().swap(data);
    message = Message(Name(), "corrupt archive entry");
    return false;
  }
  return true;
}

RawFileDesc* FileDescriptorDesc::ReadRaw(String& message) {
  std::vector<std::uint8_t> data;
  if (!ReadWhole(data, message)) return nullptr;
  auto* f = nc::New<RawFileDesc>();
  f->name = Name();
  f->data = std::move(data);
  return f;
}

void FileDescriptorDesc::OpenRaw() {
  xiFiles::ManagerDesc* m = nc::Nil(xiFiles::rawManager);
  m->file = nullptr;
  if (RawFileDesc* f = ReadRaw(m->message)) m->file = f;
}

void FileDescriptorDesc::OpenSym() {
  xiFiles::SymManagerDesc* m = nc::Nil(xiFiles::symManager);
  m->file = nullptr;
  if (RawFileDesc* f = ReadRaw(m->message)) m->NewSymFile(f, false, false);
}

void FileDescriptorDesc::OpenText() {
  xiFiles::ManagerDesc* m = nc::Nil(xiFiles::textManager);
  m->file = nullptr;
  std::vector<char> text;
  if (!ReadWhole(text, m->message)) return;
  auto* f = nc::New<TextFileDesc>();
  f->name = Name();
  f->tabStop = xmISOFM::TabStop();
  f->text = std::move(text);
  m->file = f;
}

bool FileDescriptorDesc::IterateDir(xiFiles::DirIterator& iterator) {
  // An archive that could not be opened cannot be listed.
  if (handle == 0) return false;
  const String own = path ? path : nc::StrOf("");
  const std::int32_t pathLen = own->TextLength();
  for (std::uint32_t i = 0;; ++i) {
    arcread::ZIP_Entry* e = arcread::ZIP_GetNextEntry(handle, i);
    if (e == nullptr) break;
    if (e == entry) continue;
    std::string text(e->name, strnlen(e->name, kMaxEntryName));
    String name = nc::StrOf(text);
    std::int32_t skip = 0;
    if (pathLen > 0) {
      // Below the path: the path, then "/".
      if (!JStrings::RegionMatches(name, own->span(), 0) || !JStrings::RegionMatches(name, nc::Chars("/"), pathLen))
        continue;
      skip = pathLen + 1;
    }
    std::int32_t len = name->TextLength();
    const bool dir = len > 0 && (*name)[len - 1] == '/';
    if (dir) --len;
    if (len <= skip) continue;  // the path itself
    String rest = JStrings::Substring(name, skip, len);
    if (iterator.Visit(rest->span(), dir)) return true;
  }
  return true;
}

xiFiles::FileDescriptorDesc* FileDescriptorDesc::Child(Chars name) {
  NC_ASSERT(isDir);
  auto* d = nc::New<FileDescriptorDesc>();
  d->archive = archive;
  d->handle = arcread::ZIP_Open(archive ? archive->c_str() : "", &d->openStatus);
  nc::Nil(xiFiles::fs)->MakeName(SpanOf(path), name, nc::Chars(""), d->path);
  const std::string p = d->path ? std::string(d->path->Text()) : std::string();
  if (p.empty()) return d;  // no such name: nothing exists
  if ((d->entry = arcread::ZIP_GetEntry(d->handle, (p + "/").c_str())) != nullptr) {
    d->isDir = true;
  } else if ((d->entry = arcread::ZIP_GetEntry(d->handle, p.c_str())) != nullptr) {
    d->isDir = false;  // a file
  } else {
    // A directory without an entry of its own, or nothing.
    d->isDir = HasEntriesBelow(d->handle, p);
  }
  return d;
}

bool FileDescriptorDesc::IsDir() { return isDir; }

bool FileDescriptorDesc::Exists() { return handle != 0 && (entry != nullptr || isDir); }

void FileDescriptorDesc::FileTime(std::int32_t& time) {
  time = entry != nullptr ? static_cast<std::int32_t>(entry->time) : 0;
}

String FileDescriptorDesc::Name() {
  String host;
  if (xiFiles::fs != nullptr) xiFiles::fs->ToHostName(SpanOf(archive), host);
  std::string n = host ? std::string(host->Text()) : archive ? std::string(archive->Text()) : std::string();
  n += ":/";
  if (path) n += path->Text();
  return nc::StrOf(n);
}

FileDescriptorDesc* OpenArchive(Chars archiveName) {
  auto* d = nc::New<FileDescriptorDesc>();
  d->archive = nc::StrOf(nc::TextOf(archiveName));
  d->path = nc::StrOf("");
  d->handle = arcread::ZIP_Open(d->archive->c_str(), &d->openStatus);
  d->isDir = true;
  return d;
}

// ---- raw files ----------------------------------------------------------------------

void RawFileDesc::Close() { std::vector<std::uint8_t>().swap(data); }
void RawFileDesc::SetPos(std::int32_t position) { pos = position; }
std::int32_t RawFileDesc::GetPos() { return pos; }
std::int32_t RawFileDesc::Length() { return static_cast<std::int32_t>(data.size()); }
void RawFileDesc::Write(xiFiles::Bytes, std::int32_t, std::int32_t) { NC_FAIL(nc::kAssertDefault); }

void RawFileDesc::Read(xiFiles::MutBytes bytes, std::int32_t offset, std::int32_t n) {
  NC_ASSERT(n >= 0 && static_cast<std::size_t>(n) <= bytes.size());
  NC_ASSERT(offset >= 0 && static_cast<std::size_t>(offset) + static_cast<std::size_t>(n) <= bytes.size());
  NC_ASSERT(pos >= 0);
  const std::int64_t remaining = static_cast<std::int64_t>(data.size()) - pos;
  res = remaining > 0 ? xiFiles::kDone : xiFiles::kEndOfInput;
  count = remaining > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(n, remaining)) : 0;
  if (count > 0) std::memcpy(bytes.data() + offset, data.data() + pos, static_cast<std::size_t>(count));
  pos += count;
}

// ---- text files ---------------------------------------------------------------------

void TextFileDesc::Close() { std::vector<char>().swap(text); }
std::int32_t TextFileDesc::Length() { return static_cast<std::int32_t>(text.size()); }

void TextFileDesc::ReadLine(std::span<char> line) {
  xmISOFM::ReadTextLine(text, pos, column, pendingSpaces, tabStop, line, res, count);
}

void Init() {
  NC_INIT_ONCE();
  xiFiles::Init();
  xmISOFM::Init();
  JStrings::Init();
  xcStr::Init();
}

}  // namespace xmZip
