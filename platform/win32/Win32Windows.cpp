// The layer on Windows: every Win32 name is the system's own, reached
// through <windows.h>; the layer's own services take their Windows forms.
//
// Win32.h is read before <windows.h>: once the system header is read, its
// macros (MAX_PATH, FILE_BEGIN, ...) would replace the layer's names.  So
// this file names the layer's types and constants only before the system
// header, and the system's only after it.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/Win32Internal.h"

namespace win32 {
namespace {

static_assert(sizeof(FILETIME) == 8 && sizeof(SYSTEMTIME) == 16);
constexpr std::size_t kFindDataSize = sizeof(WIN32_FIND_DATAA);
constexpr std::size_t kVersionInfoSize = sizeof(OSVERSIONINFOA);

// Writes left before a simulated full disk; negative: no limit.
std::atomic<std::int64_t> diskLeft{-1};

}  // namespace
}  // namespace win32

#include <windows.h>

namespace win32 {
namespace {

static_assert(sizeof(::WIN32_FIND_DATAA) == kFindDataSize);
static_assert(sizeof(::OSVERSIONINFOA) == kVersionInfoSize);

// The system's handle of a key: the predefined roots are sign-extended
// 32-bit values there.
::HKEY Native(HKEY key) {
  auto v = reinterpret_cast<std::uintptr_t>(key);
  if (v >= 0x80000000u && v <= 0x80000005u)
    return reinterpret_cast<::HKEY>(static_cast<::ULONG_PTR>(static_cast<::LONG>(static_cast<std::uint32_t>(v))));
  return reinterpret_cast<::HKEY>(key);
}

}  // namespace

DWORD GetLastError() { return ::GetLastError(); }
void SetLastError(DWORD code) { ::SetLastError(code); }

// ---- file channels ----------------------------------------------------------

HANDLE CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD disposition, DWORD flags,
                   HANDLE templateFile) {
  return ::CreateFileA(name, access, share, static_cast<LPSECURITY_ATTRIBUTES>(security), disposition, flags,
                       templateFile);
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  static_assert(sizeof(::BY_HANDLE_FILE_INFORMATION) == sizeof(BY_HANDLE_FILE_INFORMATION));
  return ::GetFileInformationByHandle(file, reinterpret_cast<::BY_HANDLE_FILE_INFORMATION*>(info));
}

BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD lowCount, DWORD highCount, void*) {
  ::OVERLAPPED whole{};
  return ::LockFileEx(file, flags, reserved, lowCount, highCount, &whole);
}

BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD lowCount, DWORD highCount, void*) {
  ::OVERLAPPED whole{};
  return ::UnlockFileEx(file, reserved, lowCount, highCount, &whole);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, void* overlapped) {
  ::DWORD n = 0;
  BOOL ok = ::ReadFile(file, buffer, count, &n, static_cast<LPOVERLAPPED>(overlapped));
  if (read != nullptr) *read = n;
  return ok;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, void* overlapped) {
  std::int64_t left = diskLeft.load();
  DWORD allowed = count;
  if (left >= 0 && left < static_cast<std::int64_t>(count)) allowed = static_cast<DWORD>(left);
  ::DWORD n = 0;
  BOOL ok = allowed == 0 && count > 0 ? FALSE
                                      : ::WriteFile(file, buffer, allowed, &n, static_cast<LPOVERLAPPED>(overlapped));
  if (left >= 0) diskLeft -= n;
  if (written != nullptr) *written = n;
  if (ok && n < count) {
    ::SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  if (!ok && allowed == 0) ::SetLastError(ERROR_DISK_FULL);
  return ok;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  ::LONG high = distanceHigh != nullptr ? *distanceHigh : 0;
  DWORD r = ::SetFilePointer(file, distance, distanceHigh != nullptr ? &high : nullptr, method);
  if (distanceHigh != nullptr) *distanceHigh = high;
  return r;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  ::DWORD high = 0;
  DWORD r = ::GetFileSize(file, &high);
  if (sizeHigh != nullptr) *sizeHigh = high;
  return r;
}

BOOL SetEndOfFile(HANDLE file) { return ::SetEndOfFile(file); }
BOOL FlushFileBuffers(HANDLE file) { return ::FlushFileBuffers(file); }

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* write) {
  return ::GetFileTime(file, reinterpret_cast<::FILETIME*>(creation), reinterpret_cast<::FILETIME*>(access),
                       reinterpret_cast<::FILETIME*>(write));
}

DWORD GetFinalPathNameByHandleA(HANDLE file, char* buffer, DWORD size, DWORD flags) {
  return ::GetFinalPathNameByHandleA(file, buffer, size, flags);
}

BOOL CloseHandle(HANDLE object) { return ::CloseHandle(object); }

// ---- files and directories ------------------------------------------------

DWORD GetFileAttributesA(const char* name) { return ::GetFileAttributesA(name); }
BOOL SetFileAttributesA(const char* name, DWORD attributes) { return ::SetFileAttributesA(name, attributes); }
BOOL DeleteFileA(const char* name) { return ::DeleteFileA(name); }
BOOL MoveFileA(const char* from, const char* to) { return ::MoveFileA(from, to); }
BOOL MoveFileExA(const char* from, const char* to, DWORD flags) { return ::MoveFileExA(from, to, flags); }

BOOL ReplaceFileA(const char* replaced, const char* replacement, const char* backup, DWORD flags, void* exclude,
                  void* reserved) {
  return ::ReplaceFileA(replaced, replacement, backup, flags, exclude, reserved);
}

BOOL CreateDirectoryA(const char* name, void* security) {
  return ::CreateDirectoryA(name, static_cast<LPSECURITY_ATTRIBUTES>(security));
}

BOOL RemoveDirectoryA(const char* name) { return ::RemoveDirectoryA(name); }

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  return ::FindFirstFileA(pattern, reinterpret_cast<::WIN32_FIND_DATAA*>(data));
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
  return ::FindNextFileA(find, reinterpret_cast<::WIN32_FIND_DATAA*>(data));
}

BOOL FindClose(HANDLE find) { return ::FindClose(find); }

DWORD GetFullPathNameA(const char* name, DWORD size, char* buffer, char** filePart) {
  return ::GetFullPathNameA(name, size, buffer, filePart);
}

DWORD GetCurrentDirectoryA(DWORD size, char* buffer) { return ::GetCurrentDirectoryA(size, buffer); }
BOOL SetCurrentDirectoryA(const char* name) { return ::SetCurrentDirectoryA(name); }

DWORD SearchPathA(const char* path, const char* file, const char* extension, DWORD size, char* buffer,
                  char** filePart) {
  return ::SearchPathA(path, file, extension, size, buffer, filePart);
}

DWORD GetTempPathA(DWORD size, char* buffer) { return ::GetTempPathA(size, buffer); }

UINT GetTempFileNameA(const char* path, const char* prefix, UINT unique, char* buffer) {
  return ::GetTempFileNameA(path, prefix, unique, buffer);
}

DWORD GetLogicalDrives() { return ::GetLogicalDrives(); }
DWORD GetLogicalDriveStringsA(DWORD size, char* buffer) { return ::GetLogicalDriveStringsA(size, buffer); }

// ---- environment, module, process ----------------------------------------

DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size) {
  return ::GetEnvironmentVariableA(name, buffer, size);
}

BOOL SetEnvironmentVariableA(const char* name, const char* value) { return ::SetEnvironmentVariableA(name, value); }

DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size) {
  return ::GetModuleFileNameA(static_cast<::HMODULE>(module), buffer, size);
}

DWORD GetCurrentProcessId() { return ::GetCurrentProcessId(); }

namespace {

// The layer's handler, called from the system's (a WINAPI routine).
std::atomic<PHANDLER_ROUTINE> ctrlHandler{nullptr};

::BOOL WINAPI OnCtrlEvent(::DWORD type) {
  PHANDLER_ROUTINE h = ctrlHandler.load();
  return h != nullptr && h(type) ? TRUE : FALSE;
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (add) {
    ctrlHandler = handler;
    return ::SetConsoleCtrlHandler(OnCtrlEvent, TRUE);
  }
  ctrlHandler = nullptr;
  return ::SetConsoleCtrlHandler(OnCtrlEvent, FALSE);
}

void ExitProcess(UINT code) {
  detail::RunExitProcs(code);
  std::fflush(nullptr);
  ::ExitProcess(code);
}

// ---- time -----------------------------------------------------------------

void GetSystemTimeAsFileTime(FILETIME* time) { ::GetSystemTimeAsFileTime(reinterpret_cast<::FILETIME*>(time)); }
void GetLocalTime(SYSTEMTIME* time) { ::GetLocalTime(reinterpret_cast<::SYSTEMTIME*>(time)); }

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  return ::FileTimeToLocalFileTime(reinterpret_cast<const ::FILETIME*>(utc), reinterpret_cast<::FILETIME*>(local));
}

BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* system) {
  return ::FileTimeToSystemTime(reinterpret_cast<const ::FILETIME*>(time), reinterpret_cast<::SYSTEMTIME*>(system));
}

// ---- registry -------------------------------------------------------------

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result) {
  ::HKEY opened = nullptr;
  LONG rc = ::RegOpenKeyExA(Native(key), subKey, options, access, &opened);
  if (result != nullptr) *result = reinterpret_cast<HKEY>(opened);
  return rc;
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
  ::DWORD t = 0, n = size != nullptr ? *size : 0;
  LONG rc = ::RegQueryValueExA(Native(key), valueName, reinterpret_cast<::LPDWORD>(reserved), &t, data,
                               size != nullptr ? &n : nullptr);
  if (type != nullptr) *type = t;
  if (size != nullptr) *size = n;
  return rc;
}

LONG RegCloseKey(HKEY key) { return ::RegCloseKey(Native(key)); }

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM access,
                     void* security, HKEY* result, DWORD* disposition) {
  ::HKEY created = nullptr;
  ::DWORD how = 0;
  LONG rc = ::RegCreateKeyExA(Native(key), subKey, reserved, keyClass, options, access,
                              static_cast<LPSECURITY_ATTRIBUTES>(security), &created, &how);
  if (result != nullptr) *result = reinterpret_cast<HKEY>(created);
  if (disposition != nullptr) *disposition = how;
  return rc;
}

LONG RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  return ::RegSetValueExA(Native(key), valueName, reserved, type, data, size);
}

// ---- system version and folders, programs, messages -----------------------

BOOL GetVersionExA(OSVERSIONINFOA* info) { return ::GetVersionExA(reinterpret_cast<::OSVERSIONINFOA*>(info)); }
UINT GetWindowsDirectoryA(char* buffer, UINT size) { return ::GetWindowsDirectoryA(buffer, size); }
UINT WinExec(const char* commandLine, UINT show) { return ::WinExec(commandLine, show); }

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageA(reinterpret_cast<::HWND>(window), message, wParam, lParam);
}

LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            std::uintptr_t* result) {
  ::DWORD_PTR r = 0;
  LRESULT rc = ::SendMessageTimeoutA(reinterpret_cast<::HWND>(window), message, wParam, lParam, flags, timeout, &r);
  if (result != nullptr) *result = r;
  return rc;
}

// ---- the layer's own services ---------------------------------------------

namespace detail {

std::vector<std::string> ProcessArgs() {
  // The C runtime's split of the command line.
  std::vector<std::string> list;
  for (int i = 1; i < __argc; ++i) list.emplace_back(__argv[i]);
  return list;
}

}  // namespace detail

void SimulateDiskFullAfter(std::int64_t bytes) { diskLeft = bytes < 0 ? -1 : bytes; }

}  // namespace win32
