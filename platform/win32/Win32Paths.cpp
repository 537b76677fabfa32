// Drive map, Windows path parsing and the case-insensitive resolution of
// Windows names to Linux paths.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/win32/Win32Internal.h"

namespace win32 {
namespace detail {

std::recursive_mutex& StateLock() {
  static std::recursive_mutex lock;
  return lock;
}

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Linux roots of the drives A..Z; empty when the drive is not mapped.
std::array<std::string, 26>& Drives() {
  static std::array<std::string, 26> drives = [] {
    std::array<std::string, 26> d;
    d['Z' - 'A'] = "/";
    // NC_DRIVES="C:=/dir;D:=/other" maps further drives (for programs that
    // tests start as separate processes).
    if (const char* map = std::getenv("NC_DRIVES")) {
      std::string s = map;
      std::size_t start = 0;
      while (start <= s.size()) {
        std::size_t end = s.find(';', start);
        if (end == std::string::npos) end = s.size();
        std::string item = s.substr(start, end - start);
        if (item.size() > 3 && IsLetter(item[0]) && item[1] == ':' && item[2] == '=' &&
            Upper(item[0]) != 'Z') {
          char real[PATH_MAX];
          std::string root = item.substr(3);
          if (realpath(root.c_str(), real) != nullptr) root = real;
          d[Upper(item[0]) - 'A'] = root;
        }
        start = end + 1;
      }
    }
    return d;
  }();
  return drives;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool NameExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` but for the case of ASCII
// letters; the smallest such name when there are several, "" when none.
std::string FindCaseless(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return "";
  std::string best;
  while (dirent* e = readdir(d)) {
    std::string entry = e->d_name;
    if (SameName(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  closedir(d);
  return best;
}

// The current directory as a Windows path.
WinPath CurrentDirectory() {
  WinPath wp;
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return wp;  // Z:\ when unknown
  std::string win = WindowsPathOf(buf);
  wp.drive = win[0];
  std::size_t i = 3;
  while (i < win.size()) {
    std::size_t end = win.find('\\', i);
    if (end == std::string::npos) end = win.size();
    if (end > i) wp.parts.push_back(win.substr(i, end - i));
    i = end + 1;
  }
  return wp;
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

int CompareNames(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(Upper(a[i]));
    unsigned char y = static_cast<unsigned char>(Upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string WinPath::Text() const {
  std::string s;
  s += drive;
  s += ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) s += '\\';
    s += parts[i];
  }
  return s;
}

bool ParseWindowsPath(const char* name, WinPath& out) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string s = name;
  for (char& c : s)
    if (c == '/') c = '\\';
  if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') {  // network names: not supported
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  // The current directory is asked for only when the name is relative to
  // it or names no drive: a full name needs no system call for it.
  WinPath cur;
  bool haveCur = false;
  auto current = [&]() -> const WinPath& {
    if (!haveCur) cur = CurrentDirectory();
    haveCur = true;
    return cur;
  };
  std::string rest;
  if (s.size() >= 2 && IsLetter(s[0]) && s[1] == ':') {
    out.drive = Upper(s[0]);
    rest = s.substr(2);
    if (!rest.empty() && rest[0] == '\\') out.parts.clear();
    else out.parts = (current().drive == out.drive) ? current().parts : std::vector<std::string>{};
  } else {
    out.drive = current().drive;
    rest = s;
    if (rest[0] == '\\') out.parts.clear();
    else out.parts = current().parts;
  }
  std::size_t i = 0;
  while (i <= rest.size()) {
    std::size_t end = rest.find('\\', i);
    if (end == std::string::npos) end = rest.size();
    std::string comp = rest.substr(i, end - i);
    if (comp == "..") {
      if (!out.parts.empty()) out.parts.pop_back();
    } else if (!comp.empty() && comp != ".") {
      out.parts.push_back(comp);
    }
    i = end + 1;
  }
  return true;
}

bool Resolve(const char* name, Resolved& out, bool pattern) {
  out = Resolved{};
  if (!ParseWindowsPath(name, out.win)) return false;
  if (out.win.Text().size() > MAX_PATH - 1) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  const std::vector<std::string>& parts = out.win.parts;
  for (std::size_t k = 0; k < parts.size(); ++k)
    if (!IsValidFileName(parts[k], pattern && k + 1 == parts.size())) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
  std::string path;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    path = Drives()[out.win.drive - 'A'];
  }
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  bool missing = false;
  out.parentExists = true;
  out.linuxParent = path;
  // When the name's folder exists as it stands, so does every folder on
  // the way to it: one look at the folder replaces a look at each of them,
  // and only the last component is looked at on its own.
  std::size_t from = 0;
  if (parts.size() >= 2) {
    std::string folder = path;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) folder = Join(folder, parts[k]);
    if (NameExists(folder)) {
      from = parts.size() - 1;
      path = folder;
    }
  }
  for (std::size_t k = from; k < parts.size(); ++k) {
    bool last = k + 1 == parts.size();
    if (last) out.linuxParent = path;
    std::string next = Join(path, parts[k]);
    if (!missing && !NameExists(next)) {
      std::string real = FindCaseless(path, parts[k]);
      if (!real.empty()) {
        next = Join(path, real);
      } else {
        missing = true;
        if (!last) out.parentExists = false;
      }
    } else if (missing) {
      out.parentExists = false;
    }
    path = next;
  }
  if (!parts.empty()) out.lastName = parts.back();
  out.linux = path;
  return true;
}

DWORD ErrorOf(int err, bool parentExists) {
  switch (err) {
    case ENOENT: return parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EISDIR: case EBUSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC: case EDQUOT: case EFBIG: return ERROR_DISK_FULL;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_ACCESS_DENIED;
  }
}

DWORD CopyOut(const std::string& text, char* buffer, DWORD size) {
  if (buffer == nullptr) size = 0;
  if (text.size() < size) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
  }
  if (size > 0) buffer[0] = '\0';
  return static_cast<DWORD>(text.size() + 1);
}

}  // namespace detail

void MapDrive(char letter, const std::string& linuxRoot) {
  if (!detail::IsLetter(letter) || detail::Upper(letter) == 'Z') return;
  std::string root = linuxRoot;
  char real[PATH_MAX];
  if (!root.empty() && realpath(root.c_str(), real) != nullptr) root = real;
  std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
  detail::Drives()[detail::Upper(letter) - 'A'] = root;
}

std::string LinuxPathOf(const char* windowsPath) {
  detail::Resolved r;
  if (!detail::Resolve(windowsPath, r)) return "";
  return r.linux;
}

std::string WindowsPathOf(const std::string& linuxPath) {
  std::string out;
  if (linuxPath.empty() || linuxPath[0] != '/') {
    out = linuxPath;
    for (char& c : out)
      if (c == '/') c = '\\';
    return out;
  }
  char letter = 'Z';
  std::size_t rootLen = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
    const auto& drives = detail::Drives();
    for (int d = 0; d < 25; ++d) {
      const std::string& root = drives[d];
      if (root.empty() || root.size() <= rootLen) continue;
      if (linuxPath.compare(0, root.size(), root) == 0 &&
          (linuxPath.size() == root.size() || linuxPath[root.size()] == '/' || root == "/")) {
        letter = static_cast<char>('A' + d);
        rootLen = root.size();
      }
    }
  }
  std::string rest = linuxPath.substr(rootLen);
  out = std::string(1, letter) + ":";
  std::size_t i = 0;
  while (i <= rest.size()) {
    std::size_t end = rest.find('/', i);
    if (end == std::string::npos) end = rest.size();
    if (end > i) {
      out += '\\';
      out += rest.substr(i, end - i);
    }
    i = end + 1;
  }
  if (out.size() == 2) out += '\\';
  return out;
}

DWORD GetFullPathNameA(const char* name, DWORD size, char* buffer, char** filePart) {
  if (filePart != nullptr) *filePart = nullptr;
  detail::WinPath wp;
  if (!detail::ParseWindowsPath(name, wp)) return 0;
  std::string text = wp.Text();
  char lastChar = name[std::strlen(name) - 1];
  bool trailing = (lastChar == '\\' || lastChar == '/') && !wp.parts.empty();
  if (trailing) text += '\\';
  DWORD n = detail::CopyOut(text, buffer, size);
  if (n < size && filePart != nullptr && !trailing && !wp.parts.empty())
    *filePart = buffer + text.size() - wp.parts.back().size();
  return n;
}

DWORD GetCurrentDirectoryA(DWORD size, char* buffer) {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) {
    SetLastError(detail::ErrorOf(errno, true));
    return 0;
  }
  return detail::CopyOut(WindowsPathOf(buf), buffer, size);
}

BOOL SetCurrentDirectoryA(const char* name) {
  detail::Resolved r;
  if (!detail::Resolve(name, r)) return FALSE;
  if (chdir(r.linux.c_str()) != 0) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : detail::ErrorOf(errno, r.parentExists));
    return FALSE;
  }
  return TRUE;
}

DWORD GetLogicalDrives() {
  std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
  DWORD mask = 0;
  for (int d = 0; d < 26; ++d)
    if (!detail::Drives()[d].empty()) mask |= 1u << d;
  return mask;
}

DWORD GetLogicalDriveStringsA(DWORD size, char* buffer) {
  DWORD mask = GetLogicalDrives();
  std::string all;
  for (int d = 0; d < 26; ++d)
    if (mask & (1u << d)) {
      all += static_cast<char>('A' + d);
      all += ":\\";
      all += '\0';
    }
  // The list ends with a second NUL; the count excludes it.
  if (buffer != nullptr && all.size() < size) {
    std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = '\0';
    return static_cast<DWORD>(all.size());
  }
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return static_cast<DWORD>(all.size() + 1);
}

}  // namespace win32
