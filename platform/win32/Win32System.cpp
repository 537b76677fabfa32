// The system's version and Windows directory, starting programs and
// broadcast messages, as the stand-in answers them: nothing is run and no
// window exists; what would have been started or broadcast is appended to
// the files the environment names, so that tests can read it.
#include <cstring>
#include <fstream>
#include <string>

#include "platform/win32/Win32Internal.h"

namespace win32 {

namespace {

// The value of a variable of the layer's environment ("" when unset).
std::string Variable(const char* name) {
  char value[MAX_PATH * 4];
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// Appends a line to the file a variable names; false without the variable
// or when the file cannot be written.
bool AppendLine(const char* variable, const std::string& line) {
  std::string name = Variable(variable);
  if (name.empty()) return false;
  std::string file = name[0] == '/' ? name : LinuxPathOf(name.c_str());
  std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
  std::ofstream out(file, std::ios::binary | std::ios::app);
  return out && out.write(line.data(), static_cast<std::streamsize>(line.size())) && out.put('\n') && out.flush();
}

}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool nine = Variable("NC_WINVER") == "9x";
  info->dwMajorVersion = nine ? 4 : 5;
  info->dwMinorVersion = nine ? 10 : 0;
  info->dwBuildNumber = nine ? 2222 : 2195;
  info->dwPlatformId = nine ? VER_PLATFORM_WIN32_WINDOWS : VER_PLATFORM_WIN32_NT;
  info->szCSDVersion[0] = '\0';
  return TRUE;
}

UINT GetWindowsDirectoryA(char* buffer, UINT size) { return detail::CopyOut("C:\\WINDOWS", buffer, size); }

UINT WinExec(const char* commandLine, UINT) {
  if (commandLine == nullptr || !AppendLine("NC_PROCLOG", commandLine)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 2;  // what Windows answers for a program it cannot find
  }
  return 33;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (window == HWND_BROADCAST && message == WM_SETTINGCHANGE)
    AppendLine("NC_BROADCASTLOG",
               std::string("WM_SETTINGCHANGE ") + (lParam != 0 ? reinterpret_cast<const char*>(lParam) : ""));
  return 0;
}

LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT,
                            std::uintptr_t* result) {
  SendMessageA(window, message, wParam, lParam);
  if (result != nullptr) *result = 0;
  return 1;
}

}  // namespace win32
