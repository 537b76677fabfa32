// Last error, environment block, module name, program arguments, exit
// procedures and time.
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <utility>

#include "platform/win32/Win32Internal.h"

extern char** environ;

namespace win32 {
namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

using Block = std::vector<std::pair<std::string, std::string>>;

// A Linux PATH (':'-separated absolute directories) in the Windows form.
std::string ConvertPath(const std::string& value) {
  std::vector<std::string> dirs;
  std::size_t i = 0;
  while (i <= value.size()) {
    std::size_t end = value.find(':', i);
    if (end == std::string::npos) end = value.size();
    std::string dir = value.substr(i, end - i);
    if (!dir.empty() && dir[0] != '/') return value;  // not Linux form: keep as it is
    if (!dir.empty()) dirs.push_back(WindowsPathOf(dir));
    i = end + 1;
  }
  std::string out;
  for (const std::string& d : dirs) {
    if (!out.empty()) out += ';';
    out += d;
  }
  return out;
}

Block& Environment() {
  static Block block = [] {
    Block b;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
      const char* eq = std::strchr(*e, '=');
      if (eq == nullptr || eq == *e) continue;
      std::string name(*e, static_cast<std::size_t>(eq - *e));
      std::string value = eq + 1;
      if (detail::SameName(name, "PATH")) value = ConvertPath(value);
      b.emplace_back(name, value);
    }
    return b;
  }();
  return block;
}

}  // namespace

namespace detail {

std::vector<std::string> ProcessArgs() {
  std::vector<std::string> list;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t i = 0;
  bool first = true;
  while (i < all.size()) {
    std::size_t end = all.find('\0', i);
    if (end == std::string::npos) end = all.size();
    if (!first) list.push_back(all.substr(i, end - i));
    first = false;
    i = end + 1;
  }
  return list;
}

}  // namespace detail

namespace {

std::string ExecutablePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = '\0';
  return buf;
}

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kEpochDifference = 11644473600LL;  // seconds from 1601 to 1970

std::uint64_t Ticks(const FILETIME& t) {
  return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

FILETIME FromTicks(std::uint64_t t) {
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

SYSTEMTIME FromTm(const std::tm& tm, int milliseconds) {
  SYSTEMTIME s;
  s.wYear = static_cast<WORD>(tm.tm_year + 1900);
  s.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  s.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  s.wDay = static_cast<WORD>(tm.tm_mday);
  s.wHour = static_cast<WORD>(tm.tm_hour);
  s.wMinute = static_cast<WORD>(tm.tm_min);
  s.wSecond = static_cast<WORD>(tm.tm_sec);
  s.wMilliseconds = static_cast<WORD>(milliseconds);
  return s;
}

}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

namespace detail {

std::string ProgramDirectory() {
  std::string exe = WindowsPathOf(ExecutablePath());
  std::size_t cut = exe.rfind('\\');
  if (cut == std::string::npos) return "";
  return exe.substr(0, cut == 2 ? 3 : cut);
}

}  // namespace detail

DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string value;
  {
    std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
    bool found = false;
    for (auto& [n, v] : Environment())
      if (detail::SameName(n, name)) {
        value = v;
        found = true;
        break;
      }
    if (!found) {
      if (buffer != nullptr && size > 0) buffer[0] = '\0';
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
  }
  return detail::CopyOut(value, buffer, size);
}

BOOL SetEnvironmentVariableA(const char* name, const char* value) {
  if (name == nullptr || *name == '\0' || std::strchr(name, '=') != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
  Block& block = Environment();
  for (auto it = block.begin(); it != block.end(); ++it)
    if (detail::SameName(it->first, name)) {
      if (value == nullptr) block.erase(it);
      else it->second = value;
      return TRUE;
    }
  if (value != nullptr) block.emplace_back(name, value);
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE, char* buffer, DWORD size) {
  std::string name = WindowsPathOf(ExecutablePath());
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (name.size() < size) {
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
  }
  std::memcpy(buffer, name.data(), size - 1);
  buffer[size - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

namespace {

// The console control handlers, most recent last; a fixed table, so that
// the signal handler reads it without locks.
constexpr int kMaxCtrlHandlers = 8;
std::atomic<PHANDLER_ROUTINE> ctrlHandlers[kMaxCtrlHandlers];

void OnCtrlSignal(int sig) {
  DWORD type = sig == SIGINT ? CTRL_C_EVENT : sig == SIGQUIT ? CTRL_BREAK_EVENT : CTRL_CLOSE_EVENT;
  for (int k = kMaxCtrlHandlers - 1; k >= 0; --k) {
    PHANDLER_ROUTINE h = ctrlHandlers[k].load();
    if (h != nullptr && h(type)) return;
  }
  // Nobody handled it: the default action, as Windows' own handler ends
  // the process.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  auto fail = [](DWORD code) {
    SetLastError(code);
    return FALSE;
  };
  if (handler == nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (!add) {
    for (auto& slot : ctrlHandlers) {
      PHANDLER_ROUTINE expected = handler;
      if (slot.compare_exchange_strong(expected, nullptr)) return TRUE;
    }
    return fail(ERROR_INVALID_PARAMETER);
  }
  for (auto& slot : ctrlHandlers) {
    PHANDLER_ROUTINE expected = nullptr;
    if (slot.compare_exchange_strong(expected, handler)) {
      struct sigaction action {};
      action.sa_handler = OnCtrlSignal;
      sigemptyset(&action.sa_mask);
      for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
      return TRUE;
    }
  }
  return fail(ERROR_NOT_ENOUGH_MEMORY);
}

void ExitProcess(UINT code) {
  detail::RunExitProcs(code);
  std::cout.flush();
  std::fflush(nullptr);
  int status = static_cast<int>(code & 0xFF);
  if (code != 0 && status == 0) status = 255;
  std::exit(status);
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  *time = detail::FileTimeOf(ts.tv_sec, ts.tv_nsec);
}

void GetLocalTime(SYSTEMTIME* time) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm;
  localtime_r(&ts.tv_sec, &tm);
  *time = FromTm(tm, static_cast<int>(ts.tv_nsec / 1000000));
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  if (utc == nullptr || local == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::uint64_t t = Ticks(*utc);
  std::time_t seconds = static_cast<std::time_t>(t / kTicksPerSecond) - kEpochDifference;
  std::tm tm;
  if (localtime_r(&seconds, &tm) == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::int64_t shifted = static_cast<std::int64_t>(t) + static_cast<std::int64_t>(tm.tm_gmtoff) * kTicksPerSecond;
  if (shifted < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *local = FromTicks(static_cast<std::uint64_t>(shifted));
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* system) {
  if (time == nullptr || system == nullptr || (time->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::uint64_t t = Ticks(*time);
  std::time_t seconds = static_cast<std::time_t>(t / kTicksPerSecond) - kEpochDifference;
  std::tm tm;
  if (gmtime_r(&seconds, &tm) == nullptr || tm.tm_year + 1900 > 30827) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *system = FromTm(tm, static_cast<int>((t % kTicksPerSecond) / 10000));
  return TRUE;
}

}  // namespace win32
