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
    Log("    FOpen(): Failed.", "", "");
    if (state.haltOnError) Error("Can not open file: ", n, ".");
    return nullptr;
  }
  Log("    FOpen(): Ok.", "", "");
  File f = new FileRec{h, n};
  if (call.active) call.open.insert(f);
  return f;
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
    Error("Can not write file: ", f->name, ".");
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
