// What the layer does the same way on every system it is built for: which
// names Windows keeps as written, the exit procedures and the program's
// argument list.
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/win32/Win32Internal.h"

namespace win32 {

namespace {

bool SameText(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    if (x != b[i]) return false;
  }
  return i == a.size() && b[i] == '\0';
}

bool IsReservedChar(unsigned char c, bool pattern) {
  if (c < 0x20) return true;
  switch (c) {
    case '<': case '>': case ':': case '"': case '|':
      return true;
    case '*': case '?':
      return !pattern;
    // Bytes that Windows-1252, the ANSI code page of this layer, leaves
    // undefined: Windows would turn them into other characters.
    case 0x81: case 0x8D: case 0x8F: case 0x90: case 0x9D:
      return true;
    default:
      return false;
  }
}

// Whether a name, up to its first '.' and without the blanks before that,
// is a device name: CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, or COM and
// LPT with a superscript 1, 2 or 3 (Windows-1252 B9, B2, B3).
bool IsDeviceName(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL"})
    if (SameText(base, device)) return true;
  if (base.size() != 4) return false;
  std::string stem = base.substr(0, 3);
  if (!SameText(stem, "COM") && !SameText(stem, "LPT")) return false;
  unsigned char digit = static_cast<unsigned char>(base[3]);
  return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

}  // namespace

bool IsValidFileName(const std::string& name, bool pattern) {
  if (name.empty()) return false;
  for (char c : name)
    if (IsReservedChar(static_cast<unsigned char>(c), pattern)) return false;
  if (pattern) return true;
  return name.back() != '.' && name.back() != ' ' && !IsDeviceName(name);
}

namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// Never destroyed: the procedures may still run from the C library's exit
// handlers after static objects are gone.
std::vector<void (*)()>& ExitProcs() {
  static auto* procs = new std::vector<void (*)()>;
  return *procs;
}

std::atomic<UINT> exitCode{0};

struct Args {
  bool set = false;
  std::vector<std::string> list;
};

// The argument list, read from the process on first use.
Args& ProgramArgs() {
  static Args args;
  if (!args.set) {
    args.set = true;
    args.list = detail::ProcessArgs();
  }
  return args;
}

}  // namespace

namespace detail {

void RunExitProcs(UINT code) {
  exitCode = code;
  for (;;) {
    void (*proc)() = nullptr;
    {
      std::lock_guard<std::mutex> guard(Lock());
      if (ExitProcs().empty()) return;
      proc = ExitProcs().back();
      ExitProcs().pop_back();
    }
    proc();
  }
}

}  // namespace detail

UINT ExitCode() { return exitCode; }

void RunExitProcs(UINT code) { detail::RunExitProcs(code); }

void AddExitProc(void (*proc)()) {
  static bool hooked = false;
  std::lock_guard<std::mutex> guard(Lock());
  if (!hooked) {
    hooked = true;
    std::atexit([] { detail::RunExitProcs(); });
  }
  ExitProcs().push_back(proc);
}

void SetProgramArgs(const std::vector<std::string>& args) {
  std::lock_guard<std::mutex> guard(Lock());
  ProgramArgs().set = true;
  ProgramArgs().list = args;
}

int ProgramArgCount() {
  std::lock_guard<std::mutex> guard(Lock());
  return static_cast<int>(ProgramArgs().list.size());
}

std::string ProgramArg(int index) {
  std::lock_guard<std::mutex> guard(Lock());
  const auto& list = ProgramArgs().list;
  if (index < 0 || index >= static_cast<int>(list.size())) return "";
  return list[static_cast<std::size_t>(index)];
}

}  // namespace win32
