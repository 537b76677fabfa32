#include "deploy/common/DepIO.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "deploy/common/PathSplit.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "platform/win32/Win32.h"

namespace DepIO {

// One collected program argument.
struct ONEARG {
  std::string arg;
  std::unique_ptr<ONEARG> next;
};

struct FileRec {
  win32::HANDLE handle;
  std::string name;    // for messages
  bool atEnd = false;  // the last read met the end of the file
};

namespace {

constexpr std::size_t kArgLength = 310;  // characters of an argument buffer
constexpr std::size_t kPathLength = 260;

// The flags are shared with a setup's worker thread.
struct State {
  std::atomic<bool> traceLog = false;
  std::atomic<bool> haltOnError = true;
  std::unique_ptr<ONEARG> args;
  ErrorBox errorBox = nullptr;  // the windowed form when set
};

State state;

// A program's main function running inside CallProgram: its output, its
// own file name and the files it has open.
struct Call {
  bool active = false;
  std::string* out = nullptr;
  std::string ownFile;
  std::set<FileRec*> open;
};

Call call;

// How a program run by CallProgram ends instead of ending the process.
struct Ended {
  win32::UINT code;
};

// Ends the program with the code: the process, or the call of CallProgram.
[[noreturn]] void End(win32::UINT code) {
  if (call.active) throw Ended{code};
  win32::ExitProcess(code);
}

std::string_view TextOf(Text t) { return {t.data(), strnlen(t.data(), t.size())}; }

// The console output; the windowed form shows nothing.
void Write(std::string_view s) {
  if (s.empty() || state.errorBox != nullptr) return;
  if (call.active)
    call.out->append(s);
  else
    std::fwrite(s.data(), 1, s.size(), stdout);
}

void Write3(Text a, Text b, Text c) {
  Write(TextOf(a));
  Write(TextOf(b));
  Write(TextOf(c));
}

void NewLine() { Write("\n"); }

std::string NameOf(Text name) { return std::string(TextOf(name)); }

}  // namespace

void Init() {
  NC_INIT_ONCE();
  Reset();
}

void Reset() {
  state.traceLog = false;
  state.haltOnError = true;
  argEnd();
  state.errorBox = nullptr;
}

void SetWindowed(ErrorBox box) { state.errorBox = box; }

// ---- messages -------------------------------------------------------------

void Error(Text a, Text b, Text c) {
  std::string_view first = TextOf(a);
  std::uint32_t code = 0;  // wraps like the 32-bit exit code it becomes
  std::size_t k = 0;
  while (k < first.size() && first[k] >= '0' && first[k] <= '9') {
    code = code * 10 + static_cast<std::uint32_t>(first[k] - '0');
    ++k;
  }
  if (code == 0) code = 1;
  if (state.errorBox != nullptr) {
    std::string text(first.substr(k));
    text += TextOf(b);
    text += TextOf(c);
    state.errorBox(text.c_str());
  } else {
    NewLine();
    Write("*** Error: ");
    Write(first.substr(k));
    Write(TextOf(b));
    Write(TextOf(c));
    NewLine();
    std::fflush(stdout);
  }
  End(code);
}

void Warning(Text a, Text b, Text c) {
  NewLine();
  Write("*** Warning: ");
  Write3(a, b, c);
  NewLine();
}

void Print(Text a, Text b, Text c) { Write3(a, b, c); }

void PrintLn(Text a, Text b, Text c) {
  Write3(a, b, c);
  NewLine();
}

void Log(Text a, Text b, Text c) {
  if (state.traceLog) PrintLn(a, b, c);
}

void LogNoLn(Text a, Text b, Text c) {
  if (state.traceLog) Print(a, b, c);
}

void PrintInt(Text a, std::int32_t n, Text b) {
  char digits[21];
  std::snprintf(digits, sizeof digits, "%d", n);
  PrintLn(a, digits, b);
}

void LogInt(Text a, std::int32_t n, Text b) {
  if (state.traceLog) PrintInt(a, n, b);
}

void SetLog(bool on) { state.traceLog = on; }

bool SetHaltOnError(bool on) {
  bool previous = state.haltOnError;
  state.haltOnError = on;
  return previous;
}

// ---- files ------------------------------------------------------------------

File FOpen(Text name, bool create) {
  using namespace win32;
  std::string n = NameOf(name);
  HANDLE h;
  if (!create) {
    Log("    FOpen(): open file: ", n, " ");
    h = CreateFileA(n.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
  } else {
    Log("    FOpen(): (re)create file: ", n, " ");
    std::size_t cut = n.find_last_of("\\/");
    if (cut != std::string::npos && cut > 0) MakeDirs(n.substr(0, cut < kPathLength ? cut : kPathLength));
    FDelete(n);
    // A new file, never one that took the old one's place meanwhile (a
    // link would be followed).
    h = CreateFileA(n.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    Log("    FOpen(): Failed.", "", "");
    if (state.haltOnError) Error("Can not open file: ", n, ". " + WhyNotOpened(n, code));
    return nullptr;
  }
  Log("    FOpen(): Ok.", "", "");
  File f = new FileRec{h, n};
  if (call.active) call.open.insert(f);
  return f;
}

const std::string& NameOf(File f) {
  static const std::string none;
  return f != nullptr ? f->name : none;
}

File FCreateNext(Text target, std::string& temp) {
  using namespace win32;
  std::string t = NameOf(target);
  Log("    FCreateNext(): create the next version of: ", t, " ");
  std::size_t cut = t.find_last_of("\\/");
  std::string dir = cut == std::string::npos ? "" : t.substr(0, cut + 1);
  if (cut != std::string::npos && cut > 0) MakeDirs(t.substr(0, cut < kPathLength ? cut : kPathLength));
  // A name of our own in the target's folder, so that the rename that
  // replaces the target never crosses a drive; CREATE_NEW never opens a
  // file (or follows a link) that is already there.
  static unsigned counter = 0;
  unsigned seed = static_cast<unsigned>(GetCurrentProcessId()) * 7919u;
  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD code = ERROR_FILE_EXISTS;
  for (int tries = 0; tries < 1000 && h == INVALID_HANDLE_VALUE; ++tries) {
    char name[32];
    std::snprintf(name, sizeof name, "~dpl%04X.tmp", (seed + ++counter) & 0xFFFFu);
    temp = dir + name;
    h = CreateFileA(temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      code = GetLastError();
      if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
    }
  }
  if (h == INVALID_HANDLE_VALUE) {
    temp.clear();
    Log("    FCreateNext(): Failed.", "", "");
    if (state.haltOnError) Error("Can not open file: ", t, ". " + WhyNotOpened(t, code));
    return nullptr;
  }
  Log("    FCreateNext(): Ok: ", temp, "");
  File f = new FileRec{h, t};
  if (call.active) call.open.insert(f);
  return f;
}

File FAppend(Text name) {
  using namespace win32;
  std::string n = NameOf(name);
  Log("    FAppend(): open file: ", n, " ");
  std::size_t cut = n.find_last_of("\\/");
  if (cut != std::string::npos && cut > 0) MakeDirs(n.substr(0, cut < kPathLength ? cut : kPathLength));
  DWORD attributes = GetFileAttributesA(n.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesA(n.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  HANDLE h = CreateFileA(n.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    Log("    FAppend(): Failed.", "", "");
    if (state.haltOnError) Error("Can not open file: ", n, ". " + WhyNotOpened(n, code));
    return nullptr;
  }
  SetFilePointer(h, 0, nullptr, FILE_END);
  Log("    FAppend(): Ok.", "", "");
  File f = new FileRec{h, n};
  if (call.active) call.open.insert(f);
  return f;
}

bool FCommit(File f, const std::string& temp, Text target) {
  using namespace win32;
  std::string t = NameOf(target);
  bool flushed = FlushFileBuffers(f->handle) != FALSE;
  DWORD code = flushed ? ERROR_SUCCESS : GetLastError();
  FClose(f);
  if (flushed) {
    DWORD attributes = GetFileAttributesA(t.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      SetFileAttributesA(t.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileExA(temp.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      Log("    FCommit(): in place: ", t, "");
      return true;
    }
    code = GetLastError();
  }
  Log("    FCommit(): Failed.", "", "");
  if (state.haltOnError)
    Error(std::string(flushed ? "Can not replace file: " : "Can not write file: "), t, ". " + Reason(code));
  return false;
}

std::string Reason(std::uint32_t code) {
  using namespace win32;
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return "The file does not exist.";
    case ERROR_PATH_NOT_FOUND: return "A folder of the path does not exist.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_WRITE_PROTECT: return "The disk is write-protected.";
    case ERROR_DISK_FULL: return "There is not enough space on the disk.";
    case ERROR_SHARING_VIOLATION: return "The file is in use.";
    case ERROR_TOO_MANY_OPEN_FILES: return "Too many files are open.";
    case ERROR_NOT_ENOUGH_MEMORY: return "There is not enough memory.";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "A file of that name exists.";
    case ERROR_FILENAME_EXCED_RANGE: return "The name is too long.";
    case ERROR_INVALID_NAME:
      return "Windows does not allow this name (a device name such as CON or AUX, a name ending in a dot or a "
             "blank, or a character it does not allow).";
    default: {
      char text[48];
      std::snprintf(text, sizeof text, "System error %u.", static_cast<unsigned>(code));
      return text;
    }
  }
}

std::string WhyNotOpened(Text name, std::uint32_t code) {
  using namespace win32;
  if (code != ERROR_PATH_NOT_FOUND && code != ERROR_FILE_NOT_FOUND) return Reason(code);
  std::string n = NameOf(name);
  if (n.size() >= 2 && n[1] == ':') {
    char letter = n[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z' || !(GetLogicalDrives() & (1u << (letter - 'A'))))
      return std::string("The drive ") + n.substr(0, 2) + " does not exist.";
  }
  // The first folder of the path that is missing, or a file in its place.
  for (std::size_t cut = n.find_first_of("\\/"); cut != std::string::npos; cut = n.find_first_of("\\/", cut + 1)) {
    if (cut == 0 || (cut == 2 && n[1] == ':')) continue;
    std::string dir = n.substr(0, cut);
    DWORD a = GetFileAttributesA(dir.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return "The folder " + dir + " does not exist.";
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return dir + " is a file, not a folder.";
  }
  return Reason(code);
}

std::string WhyNotWritable(Text dirText) {
  using namespace win32;
  std::string dir = NameOf(dirText);
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/') && !(dir.size() == 3 && dir[1] == ':')) dir.pop_back();
  // The folder, or the nearest one above it that exists.
  std::string at = dir;
  for (;;) {
    DWORD a = GetFileAttributesA(at.c_str());
    if (a != INVALID_FILE_ATTRIBUTES) {
      if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return at + " is a file, not a folder.";
      break;
    }
    std::size_t cut = at.find_last_of("\\/");
    bool root = at.size() <= 3 && at.size() >= 2 && at[1] == ':';
    if (cut == std::string::npos || cut == 0 || root) return WhyNotOpened(dir + "\\x", ERROR_PATH_NOT_FOUND);
    at = cut == 2 && at[1] == ':' ? at.substr(0, 3) : at.substr(0, cut);
  }
  std::string probe = at + (at.back() == '\\' ? "" : "\\") + "~dplprobe.tmp";
  HANDLE h = CreateFileA(probe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return "";  // someone else's probe: no proof
    return Reason(code);
  }
  CloseHandle(h);
  DeleteFileA(probe.c_str());
  return "";
}

void FClose(File f) {
  Log("    FClose().", "", "");
  if (f == nullptr) return;
  if (call.active) call.open.erase(f);
  win32::CloseHandle(f->handle);
  delete f;
}

void FDelete(Text name) {
  using namespace win32;
  std::string n = NameOf(name);
  Log("    FDelete(): delete file: ", n, " ");
  DWORD attributes = GetFileAttributesA(n.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    Log("    FDelete(): file not found - Ok.", "", "");
    return;
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesA(n.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    Log("    FDelete(): READONLY attribute cleared.", "", "");
  }
  if (DeleteFileA(n.c_str())) {
    Log("    FDelete(): Deleted Ok.", "", "");
  } else if (state.haltOnError) {
    Error("Can not delete file: '", n, "'.");
  } else {
    Log("    FDelete(): can not delete file.", "", "");
  }
}

bool Exists(Text name) {
  return win32::GetFileAttributesA(NameOf(name).c_str()) != win32::INVALID_FILE_ATTRIBUTES;
}

void MakeDirs(Text path) {
  std::string_view p = TextOf(path);
  if (p.empty() || p.size() >= kPathLength) return;  // longer paths are not supported
  char buf[kPathLength];
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    bool separator = (c == '\\' || c == '/') && !(i == 2 && p[1] == ':');
    if (separator) {
      buf[i] = '\0';
      if (i > 0) win32::CreateDirectoryA(buf, nullptr);
      last = i;
    }
    buf[i] = c;
  }
  if (last == std::string_view::npos || last + 1 < p.size()) {
    buf[p.size()] = '\0';
    win32::CreateDirectoryA(buf, nullptr);
  }
}

std::int32_t GetPos(File f) {
  win32::LONG high = 0;
  win32::DWORD low = f == nullptr ? win32::INVALID_SET_FILE_POINTER
                                  : win32::SetFilePointer(f->handle, 0, &high, win32::FILE_CURRENT);
  if ((low == win32::INVALID_SET_FILE_POINTER && win32::GetLastError() != win32::ERROR_SUCCESS) || high != 0 ||
      low > 0x7FFFFFFFu)
    Error("Can not get file position", "", "");
  return static_cast<std::int32_t>(low);
}

std::int32_t GetSize(File f) {
  win32::DWORD high = 0;
  win32::DWORD low = f == nullptr ? win32::INVALID_FILE_SIZE : win32::GetFileSize(f->handle, &high);
  if ((low == win32::INVALID_FILE_SIZE && win32::GetLastError() != win32::ERROR_SUCCESS) || high != 0 ||
      low > 0x7FFFFFFFu)
    Error("Can not get file size", "", "");
  return static_cast<std::int32_t>(low);
}

void SetPos(File f, std::int32_t pos) {
  if (f == nullptr || pos < 0) return;
  win32::SetFilePointer(f->handle, pos, nullptr, win32::FILE_BEGIN);
}

std::int32_t ReadBlock(File f, std::span<std::uint8_t> buffer, std::int32_t count) {
  if (f == nullptr) return 0;
  if (count < 0) count = 0;
  if (static_cast<std::size_t>(count) > buffer.size()) count = static_cast<std::int32_t>(buffer.size());
  win32::DWORD n = 0;
  if (!win32::ReadFile(f->handle, buffer.data(), static_cast<win32::DWORD>(count), &n, nullptr)) n = 0;
  f->atEnd = n < static_cast<win32::DWORD>(count);
  return static_cast<std::int32_t>(n);
}

void WriteBlock(File f, std::span<const std::uint8_t> buffer, std::int32_t count) {
  if (f == nullptr || count <= 0) return;
  if (static_cast<std::size_t>(count) > buffer.size()) count = static_cast<std::int32_t>(buffer.size());
  win32::DWORD n = 0;
  if (!win32::WriteFile(f->handle, buffer.data(), static_cast<win32::DWORD>(count), &n, nullptr) ||
      n != static_cast<win32::DWORD>(count))
    Error("Can not write file: ", f->name, ". " + Reason(win32::GetLastError()));
}

void WriteStr(File f, Text text) {
  std::string_view t = TextOf(text);
  WriteBlock(f, {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()}, static_cast<std::int32_t>(t.size()));
}

char ReadChar(File f) {
  std::uint8_t c = 0;
  if (ReadBlock(f, {&c, 1}, 1) != 1) return '\0';
  return static_cast<char>(c);
}

bool AtEnd(File f) { return f == nullptr || f->atEnd; }

std::int32_t ReadLine(File f, std::span<char> buffer, std::int32_t max) {
  if (max < 0) max = 0;
  if (static_cast<std::size_t>(max) > buffer.size()) max = static_cast<std::int32_t>(buffer.size());
  std::int32_t stored = 0;
  for (;;) {
    if (stored == max) return stored;  // full: no NUL, the rest is the next line
    char c = ReadChar(f);
    if (AtEnd(f)) {
      if (stored == 0) return -1;
      buffer[stored] = '\0';
      return stored;
    }
    if (c == '\r') {
      buffer[stored] = '\0';
      ReadChar(f);  // the partner of the CR, whatever it is
      return stored;
    }
    if (c == '\n') {
      buffer[stored] = '\0';
      return stored;
    }
    buffer[stored++] = c;
  }
}

std::int32_t GetLine(File f, std::span<char> buffer, std::int32_t max) { return ReadLine(f, buffer, max); }

// ---- arguments --------------------------------------------------------------

std::int32_t ReadArgs() {
  argEnd();
  std::unique_ptr<ONEARG>* end = &state.args;
  std::int32_t count = 0;
  auto append = [&](std::string text) {
    *end = std::make_unique<ONEARG>();
    (*end)->arg = std::move(text);
    end = &(*end)->next;
    ++count;
  };
  int n = win32::ProgramArgCount();
  for (int i = 0; i < n; ++i) {
    std::string arg = win32::ProgramArg(i).substr(0, kArgLength - 1);
    if (arg.empty() || arg[0] != '@') {
      append(arg);
      continue;
    }
    File f = FOpen(arg.substr(1), false);
    char line[kArgLength];
    std::int32_t len;
    while ((len = ReadLine(f, line, kArgLength)) >= 0) {
      std::int32_t k = 0;
      while (k < len && (line[k] == ' ' || line[k] == '\t')) ++k;
      if (k < len) append(std::string(line + k, static_cast<std::size_t>(len - k)));
    }
    FClose(f);
  }
  return count;
}

void GetArg(std::int32_t index, std::span<char> buffer) {
  if (buffer.empty()) return;
  const ONEARG* a = index < 0 ? nullptr : state.args.get();
  for (std::int32_t i = 0; a != nullptr && i < index; ++i) a = a->next.get();
  std::string_view text = a != nullptr ? std::string_view(a->arg) : std::string_view();
  std::size_t n = text.size() < buffer.size() ? text.size() : buffer.size();
  if (n > 0) std::memcpy(buffer.data(), text.data(), n);
  if (n < buffer.size()) buffer[n] = '\0';
}

std::string ArgText(std::int32_t index) {
  char buffer[kArgLength];
  GetArg(index, buffer);
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

void argEnd() {
  // Unlinks node by node, so that a long list does not recurse deeply.
  std::unique_ptr<ONEARG> a = std::move(state.args);
  while (a != nullptr) a = std::move(a->next);
}

void TempFileName(std::span<char> buffer) {
  char dir[kPathLength];
  win32::DWORD n = win32::GetTempPathA(sizeof dir, dir);
  if (n == 0 || n >= sizeof dir) dir[0] = '\0';
  char name[kPathLength];
  if (win32::GetTempFileNameA(dir, "Depl", 0, name) == 0) Error("Can not create temporary file name.", "", "");
  std::size_t len = std::strlen(name);
  if (len >= buffer.size()) Error("Can not create temporary file name.", "", "");
  std::memcpy(buffer.data(), name, len + 1);
}

std::string OwnFileName() {
  if (call.active) return call.ownFile.size() < win32::MAX_PATH ? call.ownFile : "";
  char self[win32::MAX_PATH];
  win32::DWORD len = win32::GetModuleFileNameA(nullptr, self, sizeof self);
  return std::string(self, len < sizeof self ? len : 0);
}

void UsageHead(Text synopsis) {
  char name[win32::MAX_PATH];
  PathSplit::GetName(OwnFileName(), name);
  PrintLn("", "", "");
  PrintLn("Usage:", "", "");
  PrintLn("  ", name, synopsis);
}

void UsageEnd() {
  PrintLn("", "", "");
  std::fflush(stdout);
  End(2);
}

int Program(int (*run)()) {
  int code = 1;
  try {
    code = run();
  } catch (const nc::InternalFailure& failure) {
    Error("Internal error: ", std::string(failure.what()), "");
  }
  std::fflush(stdout);
  return code;
}

void RunProgram(int (*run)()) { win32::ExitProcess(static_cast<win32::UINT>(Program(run))); }

Outcome CallProgram(int (*main)(), const std::vector<std::string>& args, const std::string& ownFile) {
  NC_ASSERT(!call.active);
  Outcome outcome;
  win32::SetProgramArgs(args);
  call.active = true;
  call.out = &outcome.out;
  call.ownFile = ownFile;
  // Whatever leaves the call, the next program finds no call state and no
  // file of this one open.
  struct Finish {
    ~Finish() {
      for (FileRec* f : call.open) {
        win32::CloseHandle(f->handle);
        delete f;
      }
      call = Call{};
    }
  } finish;
  win32::UINT code = 0;
  try {
    code = static_cast<win32::UINT>(main());
  } catch (const Ended& ended) {
    code = ended.code;
  }
  // The exit procedures, as ExitProcess runs them; one that ends the
  // program itself sets the code, and the rest still run.
  for (bool done = false; !done;) {
    try {
      win32::RunExitProcs(code);
      done = true;
    } catch (const Ended& ended) {
      code = ended.code;
    }
  }
  // The process's exit status: the low 8 bits, 255 for a failure whose low
  // bits are zero.
  outcome.code = static_cast<int>(code & 0xFF);
  if (code != 0 && outcome.code == 0) outcome.code = 255;
  return outcome;
}

}  // namespace DepIO
