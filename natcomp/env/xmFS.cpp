#include "natcomp/env/xmFS.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "natcomp/env/PFNConv.h"
#include "natcomp/env/xmPlatform.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "platform/win32/Win32.h"

namespace xmFS {

// TRUE for the characters that separate the directories of a list on the
// host file system (";" only).
static bool separatorTable[256] = {};

namespace {

using nc::String;

Chars SpanOf(const String& s) { return s ? Chars(s->span()) : Chars(); }
Chars C(const std::string& s) { return {s.c_str(), s.size() + 1}; }
std::string Text(Chars a) { return std::string(nc::TextOf(a)); }

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Copies a text into a buffer, cut to 511 characters.
void ToBuffer(std::string_view t, Buffer& out) {
  std::size_t n = std::min(t.size(), out.size() - 1);
  std::memcpy(out.data(), t.data(), n);
  out[n] = '\0';
}

// The host form of a portable name.
std::string HostOf(Chars name) {
  std::string out(static_cast<std::size_t>(PFNConv::PortableToHostSize(name)), '\0');
  PFNConv::PortableToHost(name, {out.data(), out.size()});
  out.resize(strnlen(out.data(), out.size()));
  return out;
}

// BuildName into a buffer; FALSE (and an empty buffer) when the name would
// not fit in 511 characters.
bool BuildInto(Chars dir, Chars name, Chars ext, Buffer& out) {
  out[0] = '\0';
  if (nc::TextOf(name).empty()) return false;
  std::vector<char> scratch(nc::TextOf(dir).size() + nc::TextOf(name).size() + nc::TextOf(ext).size() + 8);
  PFNConv::BuildName(dir, name, ext, scratch);
  std::string_view t = nc::TextOf(scratch);
  if (t.size() >= out.size()) return false;
  ToBuffer(t, out);
  return true;
}

bool OptionOn(const char* name) {
  return xiEnv::config != nullptr && xiEnv::config->OptionValue(nc::Chars(name));
}

String Equation(const char* name) {
  String v;
  if (xiEnv::config != nullptr) xiEnv::config->EquationValue(nc::Chars(name), v);
  return v;
}

// Whole-name wildcard matching: "*" any run of characters, "?" any one.
bool WildMatch(std::string_view p, std::string_view s) {
  std::size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) {
      ++pi;
      ++si;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = si;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

// Seconds since 1 January 1970, 00:00:00 of the calendar time given.
std::int64_t SecondsOf(const win32::SYSTEMTIME& t) {
  std::int64_t y = t.wYear, m = t.wMonth, d = t.wDay;
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = era * 146097 + doe - 719468;
  return days * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
}

std::int32_t Clamp32(std::int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(v);
}

bool IsArchiveDir(const String& dir) {
  PFNConv::NameParts p;
  PFNConv::ParseName(SpanOf(dir), p);
  if (!p.ok || p.extLen != 3) return false;
  std::string ext(dir->data() + p.extPos, 3);
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return ext == "ZIP" || ext == "JAR";
}

}  // namespace

// A name split for matching: base holds the name's own directory joined
// with its base name, so that the directories are kept below a rule's.
struct FileSysDesc::Split {
  std::string whole;  // host case, for matching
  Buffer base{};
  Buffer ext{};
};

// ---- descriptors -------------------------------------------------------------

void FileDescriptorDesc::OpenSym() {
  nc::Nil(xiFiles::symManager)->OpenSymFile(SpanOf(name), false, false);
}

void FileDescriptorDesc::OpenRaw() { nc::Nil(xiFiles::rawManager)->Open(SpanOf(name), false); }

void FileDescriptorDesc::OpenText() { nc::Nil(xiFiles::textManager)->Open(SpanOf(name), false); }

bool FileDescriptorDesc::IterateDir(xiFiles::DirIterator& iterator) {
  return nc::Nil(xiFiles::fs)->IterateDir(SpanOf(name), iterator);
}

xiFiles::FileDescriptorDesc* FileDescriptorDesc::Child(Chars sub) {
  auto* d = nc::New<FileDescriptorDesc>();
  nc::Nil(xiFiles::fs)->MakeName(SpanOf(name), sub, nc::Chars(""), d->name);
  return d;
}

bool FileDescriptorDesc::IsDir() { return Exists(); }

bool FileDescriptorDesc::Exists() { return nc::Nil(xiFiles::fs)->Exists(SpanOf(name)); }

void FileDescriptorDesc::FileTime(std::int32_t& time) {
  bool exists = false;
  std::int32_t t = 0;
  nc::Nil(xiFiles::fs)->FileTime(SpanOf(name), t, exists);
  time = exists ? t : 0;
}

String FileDescriptorDesc::Name() { return name; }

// ---- names -------------------------------------------------------------------

std::int32_t FileSysDesc::NextNumber() { return ++counter; }

xiFiles::FileDescriptorDesc* FileSysDesc::NewDescriptor(String name) {
  auto* d = nc::New<FileDescriptorDesc>();
  d->name = std::move(name);
  return d;
}

bool FileSysDesc::MakeNameBuf(Chars dir, Chars name, Chars ext, Buffer& out) {
  // A name that does not fit is refused instead of being cut.
  return BuildInto(dir, name, ext, out);
}

bool FileSysDesc::SplitNameBuf(Chars name, Buffer& dir, Buffer& base, Buffer& ext) {
  PFNConv::NameParts p;
  PFNConv::ParseName(name, p);
  if (!p.ok) return false;
  std::string_view t = nc::TextOf(name);
  ToBuffer(t.substr(static_cast<std::size_t>(p.dirPos), static_cast<std::size_t>(p.dirLen)), dir);
  ToBuffer(t.substr(static_cast<std::size_t>(p.namePos), static_cast<std::size_t>(p.nameLen)), base);
  ToBuffer(t.substr(static_cast<std::size_t>(p.extPos), static_cast<std::size_t>(p.extLen)), ext);
  return true;
}

bool FileSysDesc::GetExtBuf(Chars name, Buffer& out) {
  Buffer d, b;
  return SplitNameBuf(name, d, b, out);
}

bool FileSysDesc::GetDirBuf(Chars name, Buffer& out) {
  Buffer b, e;
  return SplitNameBuf(name, out, b, e);
}

bool FileSysDesc::GetBaseNameBuf(Chars name, Buffer& out) {
  Buffer d, e;
  return SplitNameBuf(name, d, out, e);
}

void FileSysDesc::FullPathBuf(Chars name, std::span<char> out) {
  if (out.empty()) return;
  std::string n = Text(name);
  win32::DWORD size = static_cast<win32::DWORD>(std::min<std::size_t>(out.size(), 0x7FFFFFFF));
  win32::DWORD r = win32::GetFullPathNameA(n.c_str(), size, out.data(), nullptr);
  if (r == 0 || r >= size) xiFiles::FileSysDesc::FullPathBuf(name, out);
}

void FileSysDesc::TargetCaseName(Chars name, String& out) {
  String target = Equation("TARGET_FS");
  Chars fsName = target && target->TextLength() > 0 ? SpanOf(target) : Chars(PFNConv::hostFS);
  out = nc::NewChars(static_cast<std::int32_t>(nc::TextOf(name).size()) + 1);
  PFNConv::CaseForFS(fsName, name, out->span());
}

void FileSysDesc::HostCaseName(Chars name, String& out) {
  out = nc::NewChars(static_cast<std::int32_t>(nc::TextOf(name).size()) + 1);
  PFNConv::CaseForFS(PFNConv::hostFS, name, out->span());
}

void FileSysDesc::FromHostName(Chars name, String& out) {
  out = nc::NewChars(PFNConv::HostToPortableSize(name));
  PFNConv::HostToPortable(name, out->span());
}

void FileSysDesc::ToTargetName(Chars name, String& out) {
  String target = Equation("TARGET_FS");
  Chars fsName = target && target->TextLength() > 0 ? SpanOf(target) : Chars(PFNConv::hostFS);
  out = nc::NewChars(PFNConv::PortableToFSSize(fsName, name));
  PFNConv::PortableToFS(fsName, name, out->span());
}

void FileSysDesc::ToHostName(Chars name, String& out) {
  out = nc::NewChars(PFNConv::PortableToHostSize(name));
  PFNConv::PortableToHost(name, out->span());
}

void FileSysDesc::FileTime(Chars name, std::int32_t& time, bool& exists) {
  time = 0;
  win32::WIN32_FIND_DATAA data{};
  win32::HANDLE h = win32::FindFirstFileA(HostOf(name).c_str(), &data);
  exists = h != win32::INVALID_HANDLE_VALUE;
  if (!exists) return;
  win32::FindClose(h);
  win32::FILETIME local{};
  win32::SYSTEMTIME st{};
  if (win32::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) &&
      win32::FileTimeToSystemTime(&local, &st))
    time = Clamp32(SecondsOf(st));
}

bool FileSysDesc::Exists(Chars name) {
  return win32::GetFileAttributesA(HostOf(name).c_str()) != win32::INVALID_FILE_ATTRIBUTES;
}

bool FileSysDesc::RemoveDir(Chars name) {
  return win32::RemoveDirectoryA(HostOf(name).c_str()) != win32::FALSE;
}

bool FileSysDesc::CreateDir(Chars name) {
  return win32::CreateDirectoryA(HostOf(name).c_str(), nullptr) != win32::FALSE;
}

bool FileSysDesc::IterateDir(Chars dir, xiFiles::DirIterator& iterator) {
  std::string pattern = HostOf(dir);
  if (!pattern.empty() && pattern.back() != '\\') pattern += '\\';
  pattern += '*';
  win32::WIN32_FIND_DATAA data{};
  win32::HANDLE h = win32::FindFirstFileA(pattern.c_str(), &data);
  if (h == win32::INVALID_HANDLE_VALUE) return false;
  do {
    std::string entry(data.cFileName, strnlen(data.cFileName, sizeof data.cFileName));
    bool isDir = (data.dwFileAttributes & win32::FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (iterator.Visit(C(entry), isDir)) break;
  } while (win32::FindNextFileA(h, &data));
  win32::FindClose(h);
  return true;
}

// ---- lookup rules ---------------------------------------------------------------

void FileSysDesc::PushLookupLevel() { ++level; }

void FileSysDesc::PopLookupLevel() {
  while (rules != nullptr && rules->level == level) rules = rules->next;
  --level;
}

DirDesc* FileSysDesc::ParseDirList(Chars text, std::int32_t start, std::int32_t& errorPos) {
  std::string_view t = nc::TextOf(text);
  const auto n = static_cast<std::int32_t>(t.size());
  DirDesc* head = nullptr;
  DirDesc** tail = &head;
  std::int32_t i = start;
  for (;;) {
    while (i < n && (separatorTable[static_cast<unsigned char>(t[static_cast<std::size_t>(i)])] ||
                     t[static_cast<std::size_t>(i)] == ' '))
      ++i;
    std::string dir;
    if (i < n && (t[static_cast<std::size_t>(i)] == '"' || t[static_cast<std::size_t>(i)] == '\'')) {
      const char quote = t[static_cast<std::size_t>(i)];
      std::size_t close = t.find(quote, static_cast<std::size_t>(i) + 1);
      if (close == std::string_view::npos) {
        errorPos = n;
        return head;
      }
      dir = std::string(t.substr(static_cast<std::size_t>(i) + 1, close - static_cast<std::size_t>(i) - 1));
      i = static_cast<std::int32_t>(close) + 1;
    } else {
      std::int32_t e = i;
      while (e < n && !separatorTable[static_cast<unsigned char>(t[static_cast<std::size_t>(e)])]) ++e;
      dir = std::string(t.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(e - i)));
      while (!dir.empty() && dir.back() == ' ') dir.pop_back();
      i = e;
    }
    if (dir.empty()) return head;
    auto* d = nc::New<DirDesc>();
    FromHostName(C(dir), d->name);
    *tail = d;
    tail = &d->next;
    if (!OptionOn("noinvlookups") && !Exists(SpanOf(d->name)) && xiEnv::errors != nullptr)
      xiEnv::errors->WarningMsg(xiEnv::nullPos, kMissingLookupDir, nc::Args{d->name, text});
  }
}

void FileSysDesc::AddLookupRule(Chars rule, std::int32_t& errorPos) {
  errorPos = -1;
  std::string_view t = nc::TextOf(rule);
  const auto n = static_cast<std::int32_t>(t.size());
  std::int32_t i = 0;
  while (i < n && Blank(t[static_cast<std::size_t>(i)])) ++i;
  const std::int32_t patStart = i;
  while (i < n && t[static_cast<std::size_t>(i)] != '=' && !Blank(t[static_cast<std::size_t>(i)])) ++i;
  std::string pattern(t.substr(static_cast<std::size_t>(patStart), static_cast<std::size_t>(i - patStart)));
  while (i < n && t[static_cast<std::size_t>(i)] != '=') ++i;
  if (i >= n) {
    errorPos = n;
    return;
  }
  ++i;
  while (i < n && Blank(t[static_cast<std::size_t>(i)])) ++i;
  if (pattern == "*.class" && OptionOn("gen_from_slimbin")) return;
  if (pattern.empty()) {
    // Nothing to match against: no usable pattern.
    errorPos = patStart;
    return;
  }
  auto* node = nc::New<NodeDesc>();
  HostCaseName(C(pattern), node->pattern);
  node->level = level;
  node->dirs = ParseDirList(rule, i, errorPos);
  if (errorPos != -1) return;
  // After the last rule of the current level, before the outer levels.
  NodeDesc** at = &rules;
  while (*at != nullptr && (*at)->level == level) at = &(*at)->next;
  node->next = *at;
  *at = node;
}

bool FileSysDesc::SplitForLookup(Chars name, Split& s) {
  String hostCase;
  HostCaseName(name, hostCase);
  s.whole = std::string(hostCase->Text());
  Buffer dir{};
  if (!SplitNameBuf(name, dir, s.base, s.ext)) return false;
  if (dir[0] != '\0') {
    Buffer joined{};
    if (!MakeNameBuf(Chars(dir), Chars(s.base), nc::Chars(""), joined)) return false;
    s.base = joined;
  }
  return true;
}

bool FileSysDesc::Matches(const NodeDesc* rule, const Split& s) {
  return WildMatch(rule->pattern->Text(), s.whole);
}

FileDescriptorDesc* FileSysDesc::SearchDirs(DirDesc* dirs, Chars base, Chars ext, std::int32_t& index) {
  index = 0;
  FileDescriptorDesc* head = nullptr;
  FileDescriptorDesc* last = nullptr;
  std::int32_t k = 0;
  for (DirDesc* d = dirs; d != nullptr; d = d->next) {
    ++k;
    String hostDir;
    ToHostName(SpanOf(d->name), hostDir);
    Buffer full{};
    if (!BuildInto(SpanOf(hostDir), base, ext, full)) continue;
    auto* found = static_cast<FileDescriptorDesc*>(NewDescriptor(nc::StrOf(nc::TextOf(full))));
    if (!found->Exists()) continue;
    if (last != nullptr)
      last->next = found;
    else
      head = found;
    last = found;
    index = k;
  }
  return head;
}

FileDescriptorDesc* FileSysDesc::FindInRules(Chars name) {
  Split s;
  if (!SplitForLookup(name, s)) return nullptr;
  for (NodeDesc* r = rules; r != nullptr; r = r->next) {
    if (!Matches(r, s)) continue;
    std::int32_t index;
    if (FileDescriptorDesc* f = SearchDirs(r->dirs, s.base, s.ext, index)) return f;
  }
  return nullptr;
}

xiFiles::FileDescriptorDesc* FileSysDesc::Find(Chars name) {
  if (FileDescriptorDesc* f = FindInRules(name)) return f;
  return NewDescriptor(nc::StrOf(nc::TextOf(name)));
}

xiFiles::FileDescriptorDesc* FileSysDesc::FindAll(Chars name, Chars matchName) {
  Split s;
  FileDescriptorDesc* head = nullptr;
  FileDescriptorDesc* last = nullptr;
  if (SplitForLookup(matchName, s)) {
    for (NodeDesc* r = rules; r != nullptr; r = r->next) {
      if (!Matches(r, s)) continue;
      std::int32_t index;
      FileDescriptorDesc* f = SearchDirs(r->dirs, name, nc::Chars(""), index);
      if (f == nullptr) continue;
      if (last != nullptr)
        last->next = f;
      else
        head = f;
      last = f;
      while (last->next != nullptr) last = last->next;
    }
  }
  if (head != nullptr) return head;
  return NewDescriptor(nc::StrOf(nc::TextOf(name)));
}

NodeDesc* FileSysDesc::OutputRule(const Split& s, FileDescriptorDesc*& existing, std::int32_t& index) {
  existing = nullptr;
  index = 0;
  const bool overwrite = OptionOn("OVERWRITE");
  for (NodeDesc* r = rules; r != nullptr; r = r->next) {
    if (!Matches(r, s)) continue;
    if (overwrite) {
      existing = SearchDirs(r->dirs, s.base, s.ext, index);
      if (existing != nullptr) return r;
      continue;
    }
    if (r->dirs != nullptr && IsArchiveDir(r->dirs->name)) continue;
    return r;
  }
  return nullptr;
}

void FileSysDesc::OutputNameBuf(Buffer name, Buffer& out) {
  Split s;
  FileDescriptorDesc* existing = nullptr;
  std::int32_t index = 0;
  NodeDesc* r = SplitForLookup(name, s) ? OutputRule(s, existing, index) : nullptr;
  if (r == nullptr) {
    out = name;
    return;
  }
  if (existing != nullptr) {
    ToBuffer(existing->name->Text(), out);
    return;
  }
  if (r->dirs == nullptr) {
    BuildInto(nc::Chars(""), s.base, s.ext, out);
    return;
  }
  String hostDir;
  ToHostName(SpanOf(r->dirs->name), hostDir);
  BuildInto(SpanOf(hostDir), s.base, s.ext, out);  // empty when too long
}

void FileSysDesc::OutputDirBuf(Buffer name, Buffer& out) {
  Split s;
  FileDescriptorDesc* existing = nullptr;
  std::int32_t index = 0;
  NodeDesc* r = SplitForLookup(name, s) ? OutputRule(s, existing, index) : nullptr;
  DirDesc* d = r == nullptr ? nullptr : r->dirs;
  // An existing copy to overwrite: the directory SearchDirs numbered.
  if (existing != nullptr)
    for (std::int32_t k = 1; k < index; ++k) d = d->next;
  if (d == nullptr) {
    ToBuffer(".", out);
    return;
  }
  String hostDir;
  ToHostName(SpanOf(d->name), hostDir);
  ToBuffer(hostDir->Text(), out);
}

// ---- program search -----------------------------------------------------------------

String FileSysDesc::ProgramName() {
  String name;
  if (xiEnv::args != nullptr) xiEnv::args->Empty2(name);
  return name ? name : nc::StrOf("");
}

void FileSysDesc::FindOnPath(Chars name, String& out) {
  String portable;
  FromHostName(name, portable);
  Buffer dir{}, base{}, ext{};
  if (!SplitNameBuf(SpanOf(portable), dir, base, ext) || base[0] == '\0') {
    out = nc::StrOf(nc::TextOf(name));
    return;
  }
  String exeExt = Equation("EXEEXT");
  if (ext[0] == '\0' && exeExt && exeExt->TextLength() > 0) ToBuffer(exeExt->Text(), ext);
  if (dir[0] == '\0') {
    if (pathDirs == nullptr) {
      win32::DWORD size = win32::GetEnvironmentVariableA("PATH", nullptr, 0);
      if (size > 0) {
        std::string value(size, '\0');
        win32::DWORD got = win32::GetEnvironmentVariableA("PATH", value.data(), size);
        value.resize(got < size ? got : 0);
        std::int32_t errorPos = -1;
        pathDirs = ParseDirList(C(value), 0, errorPos);
      }
      Buffer pdir{}, pbase{}, pext{};
      String program = ProgramName();
      if (SplitNameBuf(SpanOf(program), pdir, pbase, pext) && pdir[0] != '\0') {
        auto* d = nc::New<DirDesc>();
        FromHostName(Chars(pdir), d->name);
        d->next = pathDirs;
        pathDirs = d;
      }
    }
    std::int32_t index;
    if (FileDescriptorDesc* f = SearchDirs(pathDirs, Chars(base), Chars(ext), index)) {
      out = f->Name();
      return;
    }
  }
  MakeName(Chars(dir), Chars(base), Chars(ext), out);
}

void FileSysDesc::FindInProgramDir(Chars ext, String& out) {
  String program = ProgramName();
  Buffer pdir{}, pbase{}, pext{};
  SplitNameBuf(SpanOf(program), pdir, pbase, pext);
  for (const char* base : {static_cast<const char*>(pbase.data()), "xm"}) {
    if (*base == '\0') continue;
    String candidate;
    MakeName(nc::Chars(""), nc::Chars(base), ext, candidate);
    if (FileDescriptorDesc* f = FindInRules(SpanOf(candidate))) {
      out = f->Name();
      return;
    }
    if (Exists(SpanOf(candidate))) {
      out = candidate;
      return;
    }
    if (pdir[0] != '\0') {
      String inDir;
      MakeName(Chars(pdir), nc::Chars(base), ext, inDir);
      if (Exists(SpanOf(inDir))) {
        out = inDir;
        return;
      }
    }
  }
  MakeName(nc::Chars(""), Chars(pbase), ext, out);
}

// ---- set-up ------------------------------------------------------------------------------

void SetManagers() {
  Init();
  auto* f = nc::New<FileSysDesc>();
  win32::SYSTEMTIME now{};
  win32::GetLocalTime(&now);
  f->counter = now.wYear >= 1970 ? Clamp32(SecondsOf(now)) : 0;
  xiFiles::fs = f;
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  PFNConv::Init();
  xiFiles::Init();
  xmPlatform::Init();
  for (int c = 0; c < 256; ++c)
    separatorTable[c] = PFNConv::IsListSeparator(PFNConv::hostFS, static_cast<char>(c));
  NC_ASSERT(!separatorTable[0]);
}

}  // namespace xmFS
