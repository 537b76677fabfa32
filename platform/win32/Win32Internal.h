// Pieces shared by the sources of the Win32 stand-in.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/Win32.h"

namespace win32::detail {

// One lock for the layer's process-wide state (handles, drive map,
// environment); recursive because services call each other.
std::recursive_mutex& StateLock();

// A Windows path made absolute: drive letter and components, with "." and
// ".." already applied.
struct WinPath {
  char drive = 'Z';
  std::vector<std::string> parts;
  std::string Text() const;  // "D:\a\b"; "D:\" for the root
};

// Parses a Windows path relative to the current directory; FALSE with the
// last error set for an empty name or a network path.
bool ParseWindowsPath(const char* name, WinPath& out);

// A Windows name resolved to Linux.
struct Resolved {
  WinPath win;
  std::string linux;        // the Linux path (existing components in their real case)
  std::string linuxParent;  // the Linux path of the parent directory
  std::string lastName;     // the last component as written in the Windows name
  bool parentExists = false;  // every component but the last exists
};

// Resolves a Windows name.  `pattern` admits '*' and '?' in the last
// component (file search).  FALSE with the last error set when the name is
// invalid, too long or on a drive that is not mapped.
bool Resolve(const char* name, Resolved& out, bool pattern = false);

// The Win32 error code for a failed system call's errno.
DWORD ErrorOf(int err, bool parentExists);

// ASCII case-insensitive comparison of two names.
bool SameName(const std::string& a, const std::string& b);
int CompareNames(const std::string& a, const std::string& b);

// Copies `text` into a caller's buffer the way the Win32 "A" functions with
// a size do: length without the NUL when it fits, else the size needed
// (with the NUL) and an empty text in the buffer when it has room for one.
DWORD CopyOut(const std::string& text, char* buffer, DWORD size);

// The directory of the running program in Windows form ("" if unknown).
std::string ProgramDirectory();

// Runs the exit procedures registered so far, most recent first, each
// once (Win32Common.cpp); ExitCode() answers `code` while they run.
void RunExitProcs(UINT code = 0);
// The arguments the process was started with, without the program name
// (each backend's own).
std::vector<std::string> ProcessArgs();

// FILETIME of a POSIX time.
FILETIME FileTimeOf(long long seconds, long nanoseconds);

}  // namespace win32::detail
