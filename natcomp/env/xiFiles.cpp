#include "natcomp/env/xiFiles.h"

#include <cstring>
#include <string_view>

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace xiFiles {

FileSysDesc* fs = nullptr;
ManagerDesc* rawManager = nullptr;
ManagerDesc* textManager = nullptr;
SymManagerDesc* symManager = nullptr;
nc::String emptyString;

namespace {

// A buffer holding the text of the name, cut to 511 characters.
Buffer ToBuffer(Chars name) {
  Buffer b{};
  std::string_view t = nc::TextOf(name);
  std::size_t n = std::min(t.size(), b.size() - 1);
  std::memcpy(b.data(), t.data(), n);
  return b;
}

nc::String StrOfBuffer(const Buffer& b) { return nc::StrOf(nc::TextOf(b)); }

std::string_view TextOrEmpty(const nc::String& s) { return s ? s->Text() : std::string_view(); }

}  // namespace

// ---- files -----------------------------------------------------------------

void FileDesc::Close() { nc::Abstract(); }

void RawFileDesc::CloseNew(bool, bool, nc::String&) { nc::Abstract(); }
void RawFileDesc::SetPos(std::int32_t) {}
std::int32_t RawFileDesc::GetPos() { return 0; }
std::int32_t RawFileDesc::Length() { return 0; }
void RawFileDesc::Write(Bytes, std::int32_t, std::int32_t) {}
void RawFileDesc::Read(MutBytes, std::int32_t, std::int32_t) {}

void TextFileDesc::CloseNew(bool, bool, bool, nc::String&) { nc::Abstract(); }
void TextFileDesc::Flush() {}
std::int32_t TextFileDesc::Length() { return 0; }
void TextFileDesc::WriteString(Chars s, std::int32_t n) {
  Print(nc::Chars("%.*s"), nc::Args{n, s});
}
void TextFileDesc::ReadLine(std::span<char>) {}
void TextFileDesc::Print(Chars, const nc::Args&) {}

void ManagerDesc::Open(Chars name, bool write) {
  NC_ASSERT(file != nullptr);
  file->name = nc::StrOf(nc::TextOf(name));
  file->write = write;
}

bool DirIterator::Visit(Chars, bool) { return true; }

// ---- descriptors -----------------------------------------------------------

void FileDescriptorDesc::OpenSym() {}
void FileDescriptorDesc::OpenRaw() {}
void FileDescriptorDesc::OpenText() {}
bool FileDescriptorDesc::IterateDir(DirIterator&) { return false; }
FileDescriptorDesc* FileDescriptorDesc::Child(Chars) { return nullptr; }
bool FileDescriptorDesc::IsDir() { return false; }
bool FileDescriptorDesc::Exists() { return false; }
void FileDescriptorDesc::FileTime(std::int32_t&) {}
nc::String FileDescriptorDesc::Name() { return nullptr; }

// ---- the file-system interface ----------------------------------------------

bool FileSysDesc::SameHostName(Chars a, Chars b) {
  nc::String x, y;
  HostCaseName(a, x);
  HostCaseName(b, y);
  return TextOrEmpty(x) == TextOrEmpty(y);
}

bool FileSysDesc::SameTargetName(Chars a, Chars b) {
  nc::String x, y;
  TargetCaseName(a, x);
  TargetCaseName(b, y);
  return TextOrEmpty(x) == TextOrEmpty(y);
}

std::int32_t FileSysDesc::NextNumber() { return -1; }
FileDescriptorDesc* FileSysDesc::NewDescriptor(nc::String) { return nullptr; }

void FileSysDesc::MakeName(Chars dir, Chars name, Chars ext, nc::String& out) {
  Buffer b{};
  out = MakeNameBuf(dir, name, ext, b) ? StrOfBuffer(b) : emptyString;
}

void FileSysDesc::GetExt(Chars name, nc::String& out) {
  Buffer b{};
  out = GetExtBuf(name, b) ? StrOfBuffer(b) : emptyString;
}

void FileSysDesc::GetDir(Chars name, nc::String& out) {
  Buffer b{};
  out = GetDirBuf(name, b) ? StrOfBuffer(b) : emptyString;
}

void FileSysDesc::GetBaseName(Chars name, nc::String& out) {
  Buffer b{};
  out = GetBaseNameBuf(name, b) ? StrOfBuffer(b) : emptyString;
}

void FileSysDesc::SplitName(Chars name, nc::String& dir, nc::String& base, nc::String& ext) {
  Buffer d{}, b{}, e{};
  if (SplitNameBuf(name, d, b, e)) {
    dir = StrOfBuffer(d);
    base = StrOfBuffer(b);
    ext = StrOfBuffer(e);
  } else {
    dir = base = ext = emptyString;
  }
}

bool FileSysDesc::MakeNameBuf(Chars, Chars, Chars, Buffer&) { return false; }
bool FileSysDesc::GetExtBuf(Chars, Buffer&) { return false; }
bool FileSysDesc::GetDirBuf(Chars, Buffer&) { return false; }
bool FileSysDesc::GetBaseNameBuf(Chars, Buffer&) { return false; }
bool FileSysDesc::SplitNameBuf(Chars, Buffer&, Buffer&, Buffer&) { return false; }

void FileSysDesc::FullPathBuf(Chars name, std::span<char> out) {
  std::string_view t = nc::TextOf(name);
  std::size_t n = std::min(t.size(), out.size());
  std::memcpy(out.data(), t.data(), n);
  if (n < out.size()) out[n] = '\0';
}

void FileSysDesc::TargetCaseName(Chars, nc::String&) {}
void FileSysDesc::HostCaseName(Chars, nc::String&) {}
void FileSysDesc::FromHostName(Chars, nc::String&) {}
void FileSysDesc::ToTargetName(Chars, nc::String&) {}
void FileSysDesc::ToHostName(Chars, nc::String&) {}
void FileSysDesc::FileTime(Chars, std::int32_t&, bool&) {}
void FileSysDesc::PopLookupLevel() {}
void FileSysDesc::PushLookupLevel() {}
void FileSysDesc::AddLookupRule(Chars, std::int32_t&) {}

void FileSysDesc::OutputDir(Chars name, nc::String& out) {
  Buffer b = ToBuffer(name);
  OutputDirBuf(b, b);
  out = StrOfBuffer(b);
}

void FileSysDesc::OutputDirBuf(Buffer, Buffer&) {}

void FileSysDesc::OutputName(Chars name, nc::String& out) {
  Buffer b = ToBuffer(name);
  OutputNameBuf(b, b);
  out = StrOfBuffer(b);
}

void FileSysDesc::OutputNameBuf(Buffer, Buffer&) {}
void FileSysDesc::FindOnPath(Chars, nc::String&) {}
void FileSysDesc::FindInProgramDir(Chars, nc::String&) {}
bool FileSysDesc::Exists(Chars) { return false; }
FileDescriptorDesc* FileSysDesc::FindAll(Chars, Chars) { return nullptr; }
FileDescriptorDesc* FileSysDesc::Find(Chars) { return nullptr; }
bool FileSysDesc::IterateDir(Chars, DirIterator&) { return false; }
bool FileSysDesc::RemoveDir(Chars) { return false; }
bool FileSysDesc::CreateDir(Chars) { return false; }

// ---- module procedures -------------------------------------------------------

nc::String EncodeCapitals(Chars name) {
  std::string_view t = nc::TextOf(name);
  std::int32_t capitals = 0;
  for (char c : t)
    if (c >= 'A' && c <= 'Z') ++capitals;
  nc::String s = nc::NewChars(static_cast<std::int32_t>(t.size()) + capitals + 1);
  char* p = s->data();
  for (char c : t) {
    if (c >= 'A' && c <= 'Z') *p++ = '~';
    *p++ = c;
  }
  *p = '\0';
  return s;
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  emptyString = nc::NewChars(1);
  symManager = nc::New<SymManagerDesc>();
}

}  // namespace xiFiles
