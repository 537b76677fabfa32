#include "deploy/instwin/InstconPath.h"

#include <vector>

#include "deploy/common/DepIO.h"
#include "natcomp/util/Module.h"
#include "platform/win32/Win32.h"

namespace InstconPath {

namespace {

constexpr char kEnvironmentKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

std::string autoexecName;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A variable of this process's environment at full length; false when it
// is not set.
bool Variable(const char* name, std::string& value) {
  value.clear();
  for (win32::DWORD size = 1024;;) {
    std::vector<char> buffer(size);
    win32::DWORD n = win32::GetEnvironmentVariableA(name, buffer.data(), size);
    if (n == 0) return win32::GetLastError() != win32::ERROR_ENVVAR_NOT_FOUND;
    if (n < size) {
      value.assign(buffer.data(), n);
      return true;
    }
    size = n + 1;
  }
}

// The registry's Path value at full length: 1 read, 0 absent, -1 unreadable
// (or not a text).
int ReadPathValue(win32::HKEY key, std::string& value) {
  value.clear();
  for (int tries = 0; tries < 4; ++tries) {
    win32::DWORD type = 0, size = 0;
    win32::LONG rc = win32::RegQueryValueExA(key, "Path", nullptr, &type, nullptr, &size);
    if (rc == static_cast<win32::LONG>(win32::ERROR_FILE_NOT_FOUND)) return 0;
    if (rc != static_cast<win32::LONG>(win32::ERROR_SUCCESS)) return -1;
    if (type != win32::REG_SZ && type != win32::REG_EXPAND_SZ) return -1;
    std::vector<win32::BYTE> data(size + 1);
    win32::DWORD got = size;
    rc = win32::RegQueryValueExA(key, "Path", nullptr, &type, data.data(), &got);
    if (rc == static_cast<win32::LONG>(win32::ERROR_MORE_DATA)) continue;  // it grew meanwhile
    if (rc != static_cast<win32::LONG>(win32::ERROR_SUCCESS)) return -1;
    value.assign(reinterpret_cast<const char*>(data.data()), got);
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return 1;
  }
  return -1;
}

// Reads a whole file; false when it cannot be opened or read.
bool ReadWhole(const std::string& name, std::string& text) {
  bool halt = DepIO::SetHaltOnError(false);
  DepIO::File f = DepIO::FOpen(name, false);
  DepIO::SetHaltOnError(halt);
  if (f == nullptr) return false;
  std::int32_t size = DepIO::GetSize(f);
  text.resize(static_cast<std::size_t>(size));
  std::int32_t n = DepIO::ReadBlock(f, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()}, size);
  DepIO::FClose(f);
  return n == size;
}

// The lines of a text: each ends at CR LF, LF or a lone CR; a last line
// without its end is a line too.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Writes `text` as a new file that then replaces `name`; false, with the
// old file as it was, when any step fails.
bool ReplaceWhole(const std::string& name, const std::string& text) {
  std::size_t cut = name.find_last_of("\\/");
  std::string dir = cut == std::string::npos ? "." : name.substr(0, cut + 1);
  char temp[win32::MAX_PATH];
  if (win32::GetTempFileNameA(dir.c_str(), "aut", 0, temp) == 0) return false;
  win32::HANDLE h = win32::CreateFileA(temp, win32::GENERIC_WRITE, 0, nullptr, win32::TRUNCATE_EXISTING,
                                       win32::FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = h != win32::INVALID_HANDLE_VALUE;
  if (ok) {
    win32::DWORD written = 0;
    ok = win32::WriteFile(h, text.data(), static_cast<win32::DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
    ok = win32::FlushFileBuffers(h) && ok;
    ok = win32::CloseHandle(h) && ok;
  }
  if (ok) ok = win32::MoveFileExA(temp, name.c_str(), win32::MOVEFILE_REPLACE_EXISTING);
  if (!ok) win32::DeleteFileA(temp);
  return ok;
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  DepIO::Init();
  char windows[win32::MAX_PATH];
  win32::UINT n = win32::GetWindowsDirectoryA(windows, sizeof windows);
  char drive = n > 0 && n < sizeof windows ? windows[0] : 'C';
  autoexecName = std::string(1, drive) + ":\\autoexec.bat";
}

const std::string& AutoexecName() { return autoexecName; }

bool IsWindowsNT() {
  win32::OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  return win32::GetVersionExA(&info) && info.dwPlatformId == win32::VER_PLATFORM_WIN32_NT;
}

bool NextPathItem(const std::string& path, std::size_t& pos, std::string& item) {
  while (pos < path.size() && path[pos] == ';') ++pos;
  while (pos < path.size() && path[pos] == ' ') ++pos;
  if (pos >= path.size()) return false;
  item.clear();
  for (; pos < path.size() && path[pos] != ';'; ++pos)
    if (path[pos] != '"') item += path[pos];
  if (item.size() > 3 && (item.back() == '\\' || item.back() == '/')) item.pop_back();
  return true;
}

bool SameDir(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] == '/' ? '\\' : Upper(a[i]);
    char y = b[i] == '/' ? '\\' : Upper(b[i]);
    if (x != y) return false;
  }
  return true;
}

bool IsInPath(const std::string& dir) {
  std::string path;
  Variable("path", path);
  std::string d = dir;
  if (!d.empty() && (d.back() == '\\' || d.back() == '/')) d.pop_back();
  std::string item;
  for (std::size_t pos = 0; NextPathItem(path, pos, item);)
    if (SameDir(item, d)) return true;
  return false;
}

int AddToPath(const std::string& dir) {
  std::string entry = dir;
  if (!entry.empty() && entry.back() != ';') entry += ';';
  win32::OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!win32::GetVersionExA(&info)) return 0;
  if (info.dwPlatformId != win32::VER_PLATFORM_WIN32_NT) return AddToAutoexec(entry);
  win32::HKEY key = nullptr;
  if (win32::RegCreateKeyExA(win32::HKEY_LOCAL_MACHINE, kEnvironmentKey, 0, nullptr, win32::REG_OPTION_NON_VOLATILE,
                             win32::KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0)
    return 0;
  // Only an absent value starts from the empty text: a value that cannot
  // be read is never replaced by the new entry alone.
  std::string value;
  if (ReadPathValue(key, value) < 0) {
    win32::RegCloseKey(key);
    return 0;
  }
  if (!value.empty() && value.back() != ';') value += ';';
  value += entry;
  win32::LONG rc = win32::RegSetValueExA(key, "Path", 0, win32::REG_EXPAND_SZ,
                                         reinterpret_cast<const win32::BYTE*>(value.c_str()),
                                         static_cast<win32::DWORD>(value.size() + 1));
  win32::RegCloseKey(key);
  if (rc != 0) return 0;
  static const char kEnvironment[] = "Environment";
  auto text = reinterpret_cast<win32::LPARAM>(kEnvironment);
  win32::SendMessageA(win32::HWND_BROADCAST, win32::WM_SETTINGCHANGE, 0, text);
  win32::SendMessageTimeoutA(win32::HWND_BROADCAST, win32::WM_SETTINGCHANGE, 0, text, win32::SMTO_ABORTIFHUNG, 5000,
                             nullptr);
  return 1;
}

bool ParsePathLine(std::string& line, const std::string& entry) {
  std::string upper;
  for (char c : line) upper += c == '\t' ? ' ' : Upper(c);
  if (upper.find("%PATH%") != std::string::npos) return false;
  std::size_t i = upper.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  if (upper.compare(i, 4, "SET ") == 0) {
    i = upper.find_first_not_of(' ', i + 4);
    if (i == std::string::npos) return false;
  }
  if (upper.compare(i, 4, "PATH") != 0) return false;
  i += 4;
  while (i < upper.size() && upper[i] == ' ') ++i;
  if (i >= upper.size() || upper[i] != '=') return false;
  std::size_t p = line.find_last_not_of(" \t");
  p = p == std::string::npos ? 0 : p + 1;
  if (p == 0 || line[p - 1] != ';') line.insert(p++, 1, ';');
  line.insert(p, entry);
  return true;
}

int AddToAutoexec(const std::string& entry) {
  if (!DepIO::Exists(autoexecName)) return 0;
  std::string text;
  if (!ReadWhole(autoexecName, text)) return 0;
  std::vector<std::string> lines = LinesOf(text);
  bool changed = false;
  for (std::string& line : lines)
    if (ParsePathLine(line, entry)) changed = true;
  if (!changed) lines.push_back("SET PATH=%PATH%;" + entry);
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  if (!ReplaceWhole(autoexecName, out)) return 0;
  return ProbeEnvSize(entry);
}

int ProbeEnvSize(const std::string& entry) {
  std::string old;
  if (!Variable("PATH", old) || old.empty()) return 2;
  std::string longer = old + ";c:\\some_additional_size\\;" + entry;
  if (!win32::SetEnvironmentVariableA("PATH", longer.c_str())) return 2;
  win32::SetEnvironmentVariableA("PATH", old.c_str());
  return 1;
}

}  // namespace InstconPath
