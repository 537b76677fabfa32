#include "natcomp/env/xmISOFM.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "natcomp/env/Dirs.h"
#include "natcomp/env/QFile.h"
#include "natcomp/env/xcStr.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace xmISOFM {

std::int16_t tempCounter = 153;

namespace {

using nc::String;

// Option bit of the configuration that forbids keeping raw files.
constexpr std::uint32_t kNeverKeepRawFiles = 1u << 28;
constexpr int kMaxTempTries = 1000;

Chars SpanOf(const String& s) { return s ? Chars(s->span()) : Chars(); }

std::string HostOf(Chars name) {
  String h;
  nc::Nil(xiFiles::fs)->ToHostName(name, h);
  return h ? std::string(h->Text()) : std::string();
}

const char* ResultText(std::int32_t result) {
  static const char* const texts[] = {
      nullptr,           "wrong name format", "wrong flags",      "too many open",
      "out of channels", "wrong permissions", "no room on device", "no such file",
      "file exists",     "wrong file type",   "no text operations", "no raw operations",
      "no mixed operations", "already opened", "other problem (no memory)"};
  if (result < 0 || result > 14) return "unknown result";
  return texts[result];
}

// Opens the file for reading, or creates a new temporary file for writing.
// Answers the open result; on success channel and temp are set.
std::int32_t OpenChannel(Chars name, bool write, win32::HANDLE& channel, String& temp,
                         std::string& hostOpened) {
  channel = nullptr;
  temp = nullptr;
  if (nc::TextOf(name).empty()) return QFile::kWrongNameFormat;
  if (!write) {
    hostOpened = HostOf(name);
    win32::DWORD a = win32::GetFileAttributesA(hostOpened.c_str());
    if (a != win32::INVALID_FILE_ATTRIBUTES && (a & win32::FILE_ATTRIBUTE_DIRECTORY))
      return QFile::kWrongFileType;
    win32::HANDLE h = win32::CreateFileA(hostOpened.c_str(), win32::GENERIC_READ, win32::FILE_SHARE_READ,
                                         nullptr, win32::OPEN_EXISTING, 0, nullptr);
    if (h == win32::INVALID_HANDLE_VALUE) return QFile::OpenResultOf(win32::GetLastError(), hostOpened.c_str());
    channel = h;
    return QFile::kOpened;
  }
  // A final name the system cannot hold is refused now, not after writing.
  {
    const std::string target = HostOf(name);
    std::vector<char> full(4096);
    win32::DWORD n = win32::GetFullPathNameA(target.c_str(), static_cast<win32::DWORD>(full.size()), full.data(), nullptr);
    if (n == 0 || n >= win32::MAX_PATH) {
      hostOpened = target;
      return QFile::kWrongNameFormat;
    }
  }
  // A new temporary name is taken rather than replacing a file that
  // another process may be writing.
  for (int attempt = 0; attempt < kMaxTempTries; ++attempt) {
    String t = TempName(name);
    hostOpened = HostOf(SpanOf(t));
    win32::HANDLE h = win32::CreateFileA(hostOpened.c_str(), win32::GENERIC_WRITE, win32::FILE_SHARE_READ,
                                         nullptr, win32::CREATE_NEW, 0, nullptr);
    if (h != win32::INVALID_HANDLE_VALUE) {
      channel = h;
      temp = t;
      return QFile::kOpened;
    }
    win32::DWORD err = win32::GetLastError();
    if (err != win32::ERROR_FILE_EXISTS && err != win32::ERROR_ALREADY_EXISTS)
      return QFile::OpenResultOf(err, hostOpened.c_str());
  }
  return QFile::kFileExists;
}

bool WriteAll(win32::HANDLE h, const void* data, std::size_t n) {
  win32::DWORD written = 0;
  if (n == 0) return true;
  return win32::WriteFile(h, data, static_cast<win32::DWORD>(n), &written, nullptr) && written == n;
}

// Copies the file `from` to `to` (created anew) in blocks of 8192 bytes.
bool CopyFileBytes(const std::string& from, const std::string& to) {
  win32::HANDLE in = win32::CreateFileA(from.c_str(), win32::GENERIC_READ, win32::FILE_SHARE_READ, nullptr,
                                        win32::OPEN_EXISTING, 0, nullptr);
  if (in == win32::INVALID_HANDLE_VALUE) return false;
  win32::HANDLE out = win32::CreateFileA(to.c_str(), win32::GENERIC_WRITE, 0, nullptr,
                                         win32::CREATE_ALWAYS, 0, nullptr);
  if (out == win32::INVALID_HANDLE_VALUE) {
    win32::CloseHandle(in);
    return false;
  }
  std::array<char, 8192> block;
  bool ok = true;
  for (;;) {
    win32::DWORD got = 0;
    if (!win32::ReadFile(in, block.data(), block.size(), &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    if (!WriteAll(out, block.data(), got)) {
      ok = false;
      break;
    }
  }
  win32::CloseHandle(in);
  ok = win32::CloseHandle(out) && ok;
  return ok;
}

std::int64_t ChannelPos(win32::HANDLE h, win32::DWORD method) {
  win32::LONG high = 0;
  win32::DWORD low = win32::SetFilePointer(h, 0, &high, method);
  NC_ASSERT(!(low == win32::INVALID_SET_FILE_POINTER && win32::GetLastError() != win32::ERROR_SUCCESS));
  return (static_cast<std::int64_t>(high) << 32) | low;
}

std::int32_t To32(std::int64_t v) {
  NC_ASSERT(v >= 0 && v <= INT32_MAX);
  return static_cast<std::int32_t>(v);
}

void CheckRange(std::size_t size, std::int32_t offset, std::int32_t n) {
  NC_ASSERT(n >= 0 && static_cast<std::size_t>(n) <= size);
  NC_ASSERT(offset >= 0 && static_cast<std::size_t>(offset) + static_cast<std::size_t>(n) <= size);
}

}  // namespace

// ---- names and messages --------------------------------------------------------

String OpenMessage(Chars n, std::int32_t result) {
  NC_ASSERT(result != QFile::kOpened);
  char text[128];
  xcStr::BufPrint(text, nc::Chars("\"%s\" %s"), nc::Args{n, ResultText(result)});
  return nc::StrOf(nc::TextOf(text));
}

String TempName(Chars name) {
  xiFiles::FileSysDesc* fs = nc::Nil(xiFiles::fs);
  String dir, base, ext;
  fs->SplitName(name, dir, base, ext);
  if (dir && dir->TextLength() > 0) Dirs::MakeDirs(dir);
  // The process number keeps the temporaries of concurrent compilations apart.
  char tmpBase[32], number[32];
  xcStr::BufPrint(tmpBase, nc::Chars("xtmp_%s_%d"), nc::Args{ext, static_cast<std::int32_t>(getpid())});
  xcStr::BufPrint(number, nc::Chars("%d"), nc::Args{static_cast<std::int32_t>(tempCounter)});
  tempCounter = static_cast<std::int16_t>((tempCounter + 1) % 1000);
  String t;
  fs->MakeName(SpanOf(dir), tmpBase, number, t);
  return t;
}

// ---- finishing new files ----------------------------------------------------------

bool SameContents(const String& tempName, const String& finalName, bool) {
  // Compared with the very file it would replace.
  std::string existing = HostOf(SpanOf(finalName));
  std::string temp = HostOf(SpanOf(tempName));
  QFile::ChanId a = nullptr, b = nullptr;
  std::int32_t ra = 0, rb = 0;
  QFile::Open(a, existing.c_str(), QFile::kRead | QFile::kRaw, ra);
  if (ra != QFile::kOpened) return false;
  QFile::Open(b, temp.c_str(), QFile::kRead | QFile::kRaw, rb);
  if (rb != QFile::kOpened) {
    QFile::Close(a);
    return false;
  }
  bool same = QFile::Length(a) == QFile::Length(b) && QFile::Length(a) >= 0;
  std::array<std::uint8_t, 512> x, y;
  while (same) {
    std::int32_t ca = 0, cb = 0;
    QFile::RawRead(a, x, 512, ca);
    QFile::RawRead(b, y, 512, cb);
    if (ca != cb) {
      QFile::Close(a);
      QFile::Close(b);
      NC_ASSERT(ca == cb);
    }
    if (ca == 0) break;
    same = std::memcmp(x.data(), y.data(), static_cast<std::size_t>(ca)) == 0;
  }
  QFile::Close(a);
  QFile::Close(b);
  return same;
}

void FinishNewFile(xiFiles::FileDesc* file, const String& tempName, bool keep, bool compare,
                   bool byLookup, bool intact, String& message) {
  nc::Nil(file);
  const std::string temp = HostOf(SpanOf(tempName));
  bool ok;
  if (!intact) {
    // A write did not reach the file: the old file stays as it was.
    win32::DeleteFileA(temp.c_str());
    ok = false;
  } else if (keep && compare && SameContents(tempName, file->name, byLookup)) {
    file->write = false;
    ok = win32::DeleteFileA(temp.c_str()) != win32::FALSE;
  } else if (keep) {
    // Renamed over the old file in one step: never a moment without it.
    const std::string target = HostOf(SpanOf(file->name));
    ok = win32::MoveFileExA(temp.c_str(), target.c_str(), win32::MOVEFILE_REPLACE_EXISTING) != win32::FALSE;
    if (!ok && CopyFileBytes(temp, target)) ok = win32::DeleteFileA(temp.c_str()) != win32::FALSE;
  } else {
    ok = win32::DeleteFileA(temp.c_str()) != win32::FALSE;
  }
  message = ok ? nullptr : file->name;
}

// ---- raw files ----------------------------------------------------------------------

void RawDesc::Open(Chars name, bool write) {
  file = nullptr;
  win32::HANDLE h;
  String temp;
  std::string host;
  std::int32_t result = OpenChannel(name, write, h, temp, host);
  if (result != QFile::kOpened) {
    message = OpenMessage(name, result);
    return;
  }
  auto* f = nc::New<RawFileDesc>();
  f->channel = h;
  f->tempName = temp;
  file = f;
  ManagerDesc::Open(name, write);
}

void RawFileDesc::Close() {
  NC_ASSERT(!write);
  win32::CloseHandle(channel);
  channel = nullptr;
}

void RawFileDesc::CloseNew(bool keep, bool compare, String& message) {
  NC_ASSERT(write && channel != nullptr);
  bool closed = win32::CloseHandle(channel) != win32::FALSE;
  channel = nullptr;
  const bool never = xiEnv::config != nullptr && (xiEnv::config->flags & kNeverKeepRawFiles) != 0;
  FinishNewFile(this, tempName, keep && !never, compare, true, closed && !writeFailed, message);
}

void RawFileDesc::SetPos(std::int32_t position) {
  win32::LONG high = 0;
  win32::SetFilePointer(nc::Nil(channel), position, &high, win32::FILE_BEGIN);
}

std::int32_t RawFileDesc::GetPos() { return To32(ChannelPos(nc::Nil(channel), win32::FILE_CURRENT)); }

std::int32_t RawFileDesc::Length() {
  win32::DWORD high = 0;
  win32::DWORD low = win32::GetFileSize(nc::Nil(channel), &high);
  return To32((static_cast<std::int64_t>(high) << 32) | low);
}

void RawFileDesc::Write(xiFiles::Bytes bytes, std::int32_t offset, std::int32_t n) {
  CheckRange(bytes.size(), offset, n);
  if (!WriteAll(nc::Nil(channel), bytes.data() + offset, static_cast<std::size_t>(n))) writeFailed = true;
}

void RawFileDesc::Read(xiFiles::MutBytes bytes, std::int32_t offset, std::int32_t n) {
  CheckRange(bytes.size(), offset, n);
  win32::DWORD got = 0;
  if (n > 0 && !win32::ReadFile(nc::Nil(channel), bytes.data() + offset, static_cast<win32::DWORD>(n), &got, nullptr))
    got = 0;
  count = static_cast<std::int32_t>(got);
  res = (count == 0 && n > 0) ? xiFiles::kEndOfInput : xiFiles::kDone;
}

// ---- text files ---------------------------------------------------------------------

std::int16_t TabStop() {
  std::int32_t n = 0;
  String v;
  if (xiEnv::config != nullptr) xiEnv::config->EquationValue(nc::Chars("TABSTOP"), v);
  // 0 cannot expand a TAB: it counts as no value.
  if (!v || !xcStr::StrToInt(v->span(), n) || n <= 0 || n > 32767) n = 8;
  if (xiEnv::shell != nullptr && xiEnv::shell->Active()) n = 1;
  return static_cast<std::int16_t>(n);
}

void ReadTextLine(std::span<const char> text, std::int32_t& pos, std::int16_t& column,
                  std::int16_t& pendingSpaces, std::int16_t tabStop, std::span<char> line,
                  std::int16_t& res, std::int32_t& count) {
  NC_ASSERT(line.size() >= 2);
  if (tabStop <= 0) tabStop = 8;
  const auto size = static_cast<std::int32_t>(text.size());
  const std::size_t room = line.size() - 1;
  std::size_t n = 0;
  int result;
  for (;;) {
    char ch;
    if (pendingSpaces > 0) {
      ch = ' ';
      --pendingSpaces;
    } else if (pos >= size) {
      result = xiFiles::kEndOfInput;
      break;
    } else {
      const char c = text[static_cast<std::size_t>(pos)];
      if (c == '\n' || c == '\r' || c == '\0' || c == 0x1E) {
        column = 0;
        result = xiFiles::kEndOfLine;
        break;
      }
      ch = c;
      if (c == '\t') {
        ch = ' ';
        const int col = ((column % tabStop) + tabStop) % tabStop;
        pendingSpaces = static_cast<std::int16_t>(tabStop - 1 - col);
      }
      ++pos;
    }
    line[n++] = ch;
    ++column;
    if (n == room) {
      result = xiFiles::kDone;
      break;
    }
  }
  line[n] = '\0';
  count = static_cast<std::int32_t>(n);
  if (result == xiFiles::kEndOfLine) {
    if (n > 0) {
      res = xiFiles::kDone;  // the line end is met again by the next call
    } else {
      res = xiFiles::kEndOfLine;
      const bool crlf = text[static_cast<std::size_t>(pos)] == '\r' && pos + 1 < size &&
                        text[static_cast<std::size_t>(pos) + 1] == '\n';
      pos += crlf ? 2 : 1;
    }
  } else if (result == xiFiles::kEndOfInput) {
    res = n > 0 ? xiFiles::kDone : xiFiles::kEndOfInput;
  } else {
    res = xiFiles::kDone;
  }
}

void TextDesc::Open(Chars name, bool write) {
  file = nullptr;
  win32::HANDLE h;
  String temp;
  std::string host;
  std::int32_t result = OpenChannel(name, write, h, temp, host);
  if (result != QFile::kOpened) {
    // Text files name the host form of what was opened.
    message = OpenMessage(host.empty() ? name : Chars(host.c_str(), host.size() + 1), result);
    return;
  }
  auto* f = nc::New<TextFileDesc>();
  f->tabStop = TabStop();
  f->channel = h;
  f->tempName = temp;
  file = f;
  ManagerDesc::Open(name, write);
  if (!write) {
    // Read whole; the channel is closed at once.
    win32::DWORD high = 0;
    win32::DWORD low = win32::GetFileSize(h, &high);
    std::int32_t len = To32((static_cast<std::int64_t>(high) << 32) | low);
    f->text.resize(static_cast<std::size_t>(len));
    std::int32_t got = 0;
    while (got < len) {
      win32::DWORD part = 0;
      if (!win32::ReadFile(h, f->text.data() + got, static_cast<win32::DWORD>(len - got), &part, nullptr) ||
          part == 0)
        break;
      got += static_cast<std::int32_t>(part);
    }
    win32::CloseHandle(h);
    f->channel = nullptr;
    NC_ASSERT(got == len);
  }
}

void TextFileDesc::Close() {
  NC_ASSERT(!write);
  std::vector<char>().swap(text);  // the text is not needed any more
}

void TextFileDesc::CloseNew(bool keep, bool compare, bool byLookup, String& message) {
  NC_ASSERT(write && channel != nullptr);
  bool closed = win32::CloseHandle(channel) != win32::FALSE;
  channel = nullptr;
  FinishNewFile(this, tempName, keep, compare, byLookup, closed && !writeFailed, message);
}

void TextFileDesc::Flush() {
  if (write && channel != nullptr) win32::FlushFileBuffers(channel);
}

std::int32_t TextFileDesc::Length() {
  if (!write) return static_cast<std::int32_t>(text.size());
  win32::DWORD high = 0;
  win32::DWORD low = win32::GetFileSize(nc::Nil(channel), &high);
  return To32((static_cast<std::int64_t>(high) << 32) | low);
}

void TextFileDesc::ReadLine(std::span<char> line) {
  ReadTextLine(text, pos, column, pendingSpaces, tabStop, line, res, count);
}

void TextFileDesc::Print(Chars format, const nc::Args& args) {
  NC_ASSERT(write && channel != nullptr);
  String s;
  xcStr::DynPrint(s, format, args);
  if (s && !WriteAll(channel, s->data(), static_cast<std::size_t>(s->TextLength()))) writeFailed = true;
}

// ---- set-up ----------------------------------------------------------------------------

void SetManagers() {
  Init();
  xiFiles::rawManager = nc::New<RawDesc>();
  xiFiles::textManager = nc::New<TextDesc>();
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  xiFiles::Init();
  xcStr::Init();
  QFile::Init();
  Dirs::Init();
}

}  // namespace xmISOFM
