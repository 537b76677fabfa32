// The Win32 services the programs call.  Built for Windows, every name is
// the system's own (Win32Windows.cpp forwards to it) and the layer's own
// services below take their Windows forms; built for Linux, the layer is a
// small stand-in over POSIX, as follows.
//
// Windows paths are mapped to Linux ones through a drive map, as Wine does:
// drive Z: is the Linux root ("Z:\tmp\out" is "/tmp/out"), other drives can
// be mapped onto directories (MapDrive, or the environment variable
// NC_DRIVES="C:=/some/dir;D:=/other" read at start-up).  '\' and '/' both
// separate components; a path without a drive is relative to the current
// directory, "\x" to the root of the current drive and "D:x" to the current
// directory when it lies on D:, else to D:'s root.  Names are resolved
// case-insensitively (ASCII letters), and full paths are limited to
// MAX_PATH - 1 characters.  Names are handed to Linux byte for byte; the
// layer's ANSI code page is Windows-1252.  A path with a component that
// Windows would not keep as written (IsValidFileName) is refused with
// ERROR_INVALID_NAME by every file service.
//
// A symbolic link is what Windows calls a reparse point: GetFileAttributesA
// and the file search report FILE_ATTRIBUTE_REPARSE_POINT for the link
// itself (with FILE_ATTRIBUTE_DIRECTORY when it leads to a directory);
// opening a file through a link follows it, as on Windows.
//
// A file the layer creates under a program's name (.exe, .com) is created
// executable (within the process's umask), as Windows runs any such file.
//
// The read-only attribute is kept by this layer itself: a file is read-only
// when its owner-write permission bit is clear, and the layer refuses to
// write, truncate, replace or delete it even when the process may (root).
// Sharing modes are honoured between the handles of one process.
//
// The environment block is this layer's own, copied from the process
// environment at start-up; names are compared case-insensitively.  A
// Linux-style PATH (':'-separated absolute directories) is converted into
// the Windows form: "Z:\usr\bin;Z:\bin".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

using BOOL = std::int32_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using HANDLE = void*;
using HMODULE = void*;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

constexpr DWORD MAX_PATH = 260;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

// Access rights, sharing modes and creation dispositions of CreateFileA.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

// File attributes.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

// Move methods of SetFilePointer.
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

// Flags of MoveFileExA.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;

// Error codes (GetLastError).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;

// 100-nanosecond intervals since 1 January 1601, UTC (or local time after
// FileTimeToLocalFileTime).
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1..12
  WORD wDayOfWeek;  // 0 = Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  char cFileName[MAX_PATH];
  char cAlternateFileName[14];
};

// ---- errors ---------------------------------------------------------------
DWORD GetLastError();
void SetLastError(DWORD code);

// ---- file channels ----------------------------------------------------------
// `security` and `templateFile` are accepted and ignored; of `flags` only
// FILE_ATTRIBUTE_READONLY (for a created file) has an effect.
HANDLE CreateFileA(const char* name, DWORD access, DWORD share, void* security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* write);
// The identity of an open file (volume and index) and its number of hard
// links; the other fields are not filled here.
struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info);
// Locks of a whole file between the handles that open it, in this process
// and in others: LOCKFILE_EXCLUSIVE_LOCK waits until every other holder
// has let go (or, with LOCKFILE_FAIL_IMMEDIATELY, fails at once); closing
// the handle lets go.  Here a lock always covers the whole file, whatever
// range is asked for, and `overlapped` is not used.
constexpr DWORD LOCKFILE_FAIL_IMMEDIATELY = 0x1;
constexpr DWORD LOCKFILE_EXCLUSIVE_LOCK = 0x2;
constexpr DWORD ERROR_LOCK_VIOLATION = 33;
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD lowCount, DWORD highCount, void* overlapped);
BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD lowCount, DWORD highCount, void* overlapped);
// The full name of the file an open handle refers to, links resolved, in
// the form "\\?\D:\dir\name".  Only flags 0 (FILE_NAME_NORMALIZED,
// VOLUME_NAME_DOS) are supported.  The result counts as in
// GetFullPathNameA; 0 on failure.
constexpr DWORD FILE_NAME_NORMALIZED = 0x0;
constexpr DWORD VOLUME_NAME_DOS = 0x0;
DWORD GetFinalPathNameByHandleA(HANDLE file, char* buffer, DWORD size, DWORD flags);
BOOL CloseHandle(HANDLE object);

// ---- files and directories ------------------------------------------------
DWORD GetFileAttributesA(const char* name);
BOOL SetFileAttributesA(const char* name, DWORD attributes);
BOOL DeleteFileA(const char* name);
BOOL MoveFileA(const char* from, const char* to);  // fails when `to` exists
BOOL MoveFileExA(const char* from, const char* to, DWORD flags);
// Replaces the file `replaced` by `replacement`, which takes its name and
// keeps its permissions and, where the process may give it, its owner.  A
// backup name is not supported (ERROR_INVALID_PARAMETER); `flags`,
// `exclude` and `reserved` are ignored.  A symbolic link named as
// `replaced` is itself replaced: resolve it first
// (GetFinalPathNameByHandleA) to replace the file it leads to.
BOOL ReplaceFileA(const char* replaced, const char* replacement, const char* backup, DWORD flags, void* exclude,
                  void* reserved);
BOOL CreateDirectoryA(const char* name, void* security);
BOOL RemoveDirectoryA(const char* name);
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);
DWORD GetFullPathNameA(const char* name, DWORD size, char* buffer, char** filePart);
DWORD GetCurrentDirectoryA(DWORD size, char* buffer);
BOOL SetCurrentDirectoryA(const char* name);
DWORD SearchPathA(const char* path, const char* file, const char* extension, DWORD size,
                  char* buffer, char** filePart);
DWORD GetTempPathA(DWORD size, char* buffer);
UINT GetTempFileNameA(const char* path, const char* prefix, UINT unique, char* buffer);
DWORD GetLogicalDrives();
DWORD GetLogicalDriveStringsA(DWORD size, char* buffer);

// ---- environment, module, process ----------------------------------------
DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size);
BOOL SetEnvironmentVariableA(const char* name, const char* value);  // value NULL: remove
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);
DWORD GetCurrentProcessId();
// Runs the registered exit procedures (most recent first), flushes the
// standard streams and ends the process.  A nonzero code whose low 8 bits
// are zero ends the process with 255, so that a failure never reads as 0.
[[noreturn]] void ExitProcess(UINT code);

// ---- time -----------------------------------------------------------------
void GetSystemTimeAsFileTime(FILETIME* time);
void GetLocalTime(SYSTEMTIME* time);
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* system);

// ---- registry (reading) -----------------------------------------------------
// The registry is a text file named by the environment variable
// NC_REGISTRY, read afresh by every RegOpenKeyExA; without the variable the
// registry is empty.  Its form is that of a .reg export:
//
//   ; comment
//   [HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft\Java Runtime Environment\1.3]
//   "JavaHome"="C:\\jre"          string value ('\\' and '\"' escaped)
//   @="text"                      the key's default value
//   "Count"=dword:0000000a        32-bit value, hexadecimal
//
// Key names are compared case-insensitively; every ancestor of a listed key
// exists too.  A fixture that cannot be read or parsed makes every open
// fail with ERROR_BADDB.
using HKEY = struct RegKeyRec*;
using REGSAM = DWORD;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_BADDB = 1009;

// The results are error codes (ERROR_SUCCESS on success), as in Win32.
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
// Reads a value (name NULL or "" : the default value).  With data NULL only
// the type and the size are reported; a buffer too small for the data gets
// ERROR_MORE_DATA and the size needed in *size.  A string's size counts its
// NUL.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegCloseKey(HKEY key);

// ---- registry (writing) -----------------------------------------------------
// The stand-in writes the NC_REGISTRY file back after every change, in the
// form above (header REGEDIT4); values other than strings and 32-bit
// numbers are written as regedit exports them, "hex(N):" and the bytes
// ("hex:" for REG_BINARY), and read back in that form, continuation lines
// ending with '\' included.  Without NC_REGISTRY nothing can be written
// (ERROR_ACCESS_DENIED).  `keyClass` and `security` are ignored.
LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM access,
                     void* security, HKEY* result, DWORD* disposition);
LONG RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

// ---- system version and folders, programs ---------------------------------
struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;  // set by the caller: sizeof(OSVERSIONINFOA)
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
// The stand-in answers Windows NT 5.0, or Windows 98 (4.10) when the
// environment variable NC_WINVER is "9x".
BOOL GetVersionExA(OSVERSIONINFOA* info);
// The stand-in's Windows directory is "C:\WINDOWS".
UINT GetWindowsDirectoryA(char* buffer, UINT size);
constexpr UINT SW_SHOWDEFAULT = 10;
// Starts a program; above 31 on success.  The stand-in runs nothing: it
// appends the command line and a line end to the file named by the
// environment variable NC_PROCLOG (and fails without it).
UINT WinExec(const char* commandLine, UINT show);

// ---- console control events ------------------------------------------------
// A handler is called when the user interrupts the program (Ctrl-C,
// Ctrl-Break) or its console or session closes; TRUE means it has handled
// the event and the program goes on, FALSE passes it to the handler
// registered before it, and the last one ends the process.  Handlers run
// on another thread (on Windows) or in a signal handler (here: SIGINT is
// CTRL_C_EVENT, SIGQUIT CTRL_BREAK_EVENT, SIGTERM and SIGHUP
// CTRL_CLOSE_EVENT), so they may only set flags.
constexpr DWORD CTRL_C_EVENT = 0;
constexpr DWORD CTRL_BREAK_EVENT = 1;
constexpr DWORD CTRL_CLOSE_EVENT = 2;
using PHANDLER_ROUTINE = BOOL (*)(DWORD ctrlType);
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);

// ---- messages between windows ---------------------------------------------
// The stand-in has no windows: a broadcast of WM_SETTINGCHANGE appends
// "WM_SETTINGCHANGE <text>" and a line end to the file named by the
// environment variable NC_BROADCASTLOG; every other message is ignored.
using HWND = struct WindowRec*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xFFFF));
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_USER = 0x0400;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            std::uintptr_t* result);

// Message-box styles (the boxes themselves are the windowed programs').
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_TASKMODAL = 0x2000;

// ---- services of the stand-in (no Win32 counterpart) -----------------------

// Exit procedures: run once each, most recent first, by ExitProcess and at
// a normal end of the process.
void AddExitProc(void (*proc)());
// The code the process ends with, for the exit procedures: ExitProcess's
// argument (0 at a normal end without it).
UINT ExitCode();
// Runs the exit procedures registered so far as ExitProcess does, with
// ExitCode() answering `code`, but goes on: for a program's body run inside
// a test's process.
void RunExitProcs(UINT code);

// Whether `name` is one path component that Windows keeps as written: not
// empty; no control character, none of < > : " | (nor * ? unless
// `pattern`, a search pattern's last component); no byte that Windows-1252
// leaves undefined (81, 8D, 8F, 90, 9D); and, unless `pattern`, no
// trailing '.' or blank (Windows drops them, so "." and ".." are no names
// either) and no device name (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, COM
// and LPT with a superscript 1-3), with or without an extension ("aux.txt",
// "nul .c").
bool IsValidFileName(const std::string& name, bool pattern = false);

#ifndef _WIN32
// Maps drive `letter` (A-Y) onto an existing Linux directory; an empty root
// removes the mapping.  Z: is always the Linux root.
void MapDrive(char letter, const std::string& linuxRoot);
// The Linux path a Windows path names (case-insensitively resolved, as far
// as the components exist); "" with the last error set when it is no valid
// path.
std::string LinuxPathOf(const char* windowsPath);
// The Windows form of a Linux path: absolute paths on the mapped drive with
// the longest matching root ("Z:" for anything else); relative ones only
// get '\' separators.
std::string WindowsPathOf(const std::string& linuxPath);
#endif

// The program's arguments without the program name: by default those of
// the process (/proc/self/cmdline); tests may replace them.
void SetProgramArgs(const std::vector<std::string>& args);
int ProgramArgCount();
std::string ProgramArg(int index);

// For tests: after `bytes` more bytes, every WriteFile fails with
// ERROR_DISK_FULL (as on a full disk); a negative value switches this off.
void SimulateDiskFullAfter(std::int64_t bytes);

}  // namespace win32
