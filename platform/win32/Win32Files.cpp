// File channels, attributes, directories, file search and temporary files.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "platform/win32/Win32Internal.h"

namespace win32 {
namespace {

using detail::Resolved;
using detail::StateLock;

struct Object {
  virtual ~Object() = default;
};

struct FileObject : Object {
  int fd = -1;
  DWORD access = 0;
  DWORD share = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  ~FileObject() override {
    if (fd >= 0) close(fd);
  }
};

struct FindObject : Object {
  std::vector<WIN32_FIND_DATAA> entries;
  std::size_t next = 0;
};

std::map<std::uintptr_t, std::unique_ptr<Object>>& Handles() {
  static std::map<std::uintptr_t, std::unique_ptr<Object>> handles;
  return handles;
}

std::int64_t& DiskFullBudget() {
  static std::int64_t budget = -1;
  return budget;
}

HANDLE AddHandle(std::unique_ptr<Object> object) {
  static std::uintptr_t next = 0x100;
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  std::uintptr_t h = next;
  next += 4;
  Handles()[h] = std::move(object);
  return reinterpret_cast<HANDLE>(h);
}

template <class T>
T* Lookup(HANDLE h) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  auto it = Handles().find(reinterpret_cast<std::uintptr_t>(h));
  T* object = it == Handles().end() ? nullptr : dynamic_cast<T*>(it->second.get());
  if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Whether a name is that of a program Windows runs (.exe, .com): such a
// file is created executable, so that a program written by the layer (a
// package, whose head is a Linux program here) runs as it would there.
bool IsProgramName(const std::string& path) {
  std::size_t dot = path.find_last_of("./");
  if (dot == std::string::npos || path[dot] != '.') return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == "exe" || ext == "com";
}

DWORD AttributesOf(const struct stat& st) {
  DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (IsReadOnly(st)) a |= FILE_ATTRIBUTE_READONLY;
  return a;
}

// The attributes of the entry at a Linux path, and in `st` what it leads
// to: a symbolic link is a reparse point, a directory when it leads to one;
// a dangling link has only its own attributes.  False when there is no
// entry.
bool EntryAttributes(const std::string& path, DWORD& attributes, struct stat& st) {
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISLNK(st.st_mode)) {
    attributes = AttributesOf(st);
    return true;
  }
  struct stat target;
  if (stat(path.c_str(), &target) == 0) st = target;
  attributes = FILE_ATTRIBUTE_REPARSE_POINT | (S_ISLNK(st.st_mode) ? FILE_ATTRIBUTE_ARCHIVE : AttributesOf(st));
  return true;
}

// Whether an open with `access` and `share` conflicts with the handles
// already open on the file.
bool ShareConflict(const struct stat& st, DWORD access, DWORD share) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  for (auto& [h, object] : Handles()) {
    auto* f = dynamic_cast<FileObject*>(object.get());
    if (f == nullptr || f->dev != st.st_dev || f->ino != st.st_ino) continue;
    if ((access & GENERIC_READ) && !(f->share & FILE_SHARE_READ)) return true;
    if ((access & GENERIC_WRITE) && !(f->share & FILE_SHARE_WRITE)) return true;
    if ((f->access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return true;
    if ((f->access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return true;
  }
  return false;
}

// Whether an open handle forbids deleting or renaming the file.
bool DeleteConflict(const struct stat& st) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  for (auto& [h, object] : Handles()) {
    auto* f = dynamic_cast<FileObject*>(object.get());
    if (f != nullptr && f->dev == st.st_dev && f->ino == st.st_ino && !(f->share & FILE_SHARE_DELETE))
      return true;
  }
  return false;
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Windows file-name matching: '*' any run, '?' any one character, letters
// without regard to case; a pattern ending in ".*" also matches names
// without any dot ("*.*" matches everything).
bool Match(const char* p, const char* n) {
  for (;; ++p, ++n) {
    if (*p == '*') {
      while (*p == '*') ++p;
      if (*p == '\0') return true;
      for (const char* t = n; *t != '\0'; ++t)
        if (Match(p, t)) return true;
      return Match(p, "");
    }
    if (*p == '\0') return *n == '\0';
    if (*n == '\0') return std::strcmp(p, ".*") == 0 || std::strcmp(p, ".") == 0;
    if (*p != '?' && !detail::SameName(std::string(1, *p), std::string(1, *n))) return false;
  }
}

void FillFindData(const std::string& name, DWORD attributes, const struct stat& st, WIN32_FIND_DATAA& d) {
  std::memset(&d, 0, sizeof d);
  d.dwFileAttributes = attributes;
  d.ftCreationTime = detail::FileTimeOf(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  d.ftLastAccessTime = detail::FileTimeOf(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  d.ftLastWriteTime = detail::FileTimeOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  d.nFileSizeLow = static_cast<DWORD>(size);
  std::memcpy(d.cFileName, name.c_str(), name.size() + 1);
}

}  // namespace

namespace detail {

FILETIME FileTimeOf(long long seconds, long nanoseconds) {
  std::int64_t t = (seconds + 11644473600LL) * 10000000LL + nanoseconds / 100;
  if (t < 0) t = 0;
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(static_cast<std::uint64_t>(t) >> 32)};
}

}  // namespace detail

void SimulateDiskFullAfter(std::int64_t bytes) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  DiskFullBudget() = bytes;
}

HANDLE CreateFileA(const char* name, DWORD access, DWORD share, void*, DWORD disposition,
                   DWORD flags, HANDLE) {
  Resolved r;
  if (!detail::Resolve(name, r)) return INVALID_HANDLE_VALUE;
  if (r.win.parts.empty()) {  // a drive root
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  bool exists = stat(r.linux.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  bool write = (access & GENERIC_WRITE) != 0;
  int oflags = O_CLOEXEC;
  bool truncate = false;
  switch (disposition) {
    case CREATE_NEW:
      if (exists) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      oflags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      oflags |= O_CREAT;
      truncate = exists;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      oflags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      truncate = exists;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  if (exists && (write || truncate) && IsReadOnly(st)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (exists && (ShareConflict(st, access, share) || (truncate && ShareConflict(st, GENERIC_WRITE, share)))) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  if ((access & GENERIC_READ) && write) oflags |= O_RDWR;
  else if (write || truncate) oflags |= write ? O_WRONLY : O_RDWR;
  else oflags |= O_RDONLY;
  if (truncate) oflags |= O_TRUNC;
  int fd = open(r.linux.c_str(), oflags, IsProgramName(r.linux) ? 0777 : 0666);
  if (fd < 0) {
    SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : detail::ErrorOf(errno, r.parentExists));
    return INVALID_HANDLE_VALUE;
  }
  if (!exists && (flags & FILE_ATTRIBUTE_READONLY)) fchmod(fd, 0444);
  auto object = std::make_unique<FileObject>();
  object->fd = fd;
  object->access = access;
  object->share = share;
  struct stat now;
  if (fstat(fd, &now) == 0) {
    object->dev = now.st_dev;
    object->ino = now.st_ino;
  }
  HANDLE h = AddHandle(std::move(object));
  SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, void*) {
  if (read != nullptr) *read = 0;
  FileObject* f = Lookup<FileObject>(file);
  if (f == nullptr) return FALSE;
  if (!(f->access & GENERIC_READ)) return Fail(ERROR_ACCESS_DENIED);
  DWORD done = 0;
  char* p = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::read(f->fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(detail::ErrorOf(errno, true));
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read != nullptr) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, void*) {
  if (written != nullptr) *written = 0;
  FileObject* f = Lookup<FileObject>(file);
  if (f == nullptr) return FALSE;
  if (!(f->access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED);
  DWORD allowed = count;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    std::int64_t& budget = DiskFullBudget();
    if (budget >= 0) {
      allowed = static_cast<DWORD>(std::min<std::int64_t>(count, budget));
      budget -= allowed;
    }
  }
  DWORD done = 0;
  const char* p = static_cast<const char*>(buffer);
  while (done < allowed) {
    ssize_t n = ::write(f->fd, p + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (written != nullptr) *written = done;
      return Fail(detail::ErrorOf(errno, true));
    }
    done += static_cast<DWORD>(n);
  }
  if (written != nullptr) *written = done;
  if (allowed < count) return Fail(ERROR_DISK_FULL);
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  FileObject* f = Lookup<FileObject>(file);
  if (f == nullptr) return INVALID_SET_FILE_POINTER;
  std::int64_t move = distanceHigh != nullptr
                          ? static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                      static_cast<DWORD>(distance))
                          : distance;
  std::int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = lseek(f->fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    base = fstat(f->fd, &st) == 0 ? st.st_size : -1;
  } else if (method != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  std::int64_t target = base + move;
  if (target < 0 || (distanceHigh == nullptr && target > 0xFFFFFFFELL)) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  if (lseek(f->fd, target, SEEK_SET) < 0) {
    SetLastError(detail::ErrorOf(errno, true));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(target) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(target);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  FileObject* f = Lookup<FileObject>(file);
  struct stat st;
  if (f == nullptr || fstat(f->fd, &st) != 0) {
    if (f != nullptr) SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL SetEndOfFile(HANDLE file) {
  FileObject* f = Lookup<FileObject>(file);
  if (f == nullptr) return FALSE;
  if (!(f->access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED);
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd, pos) != 0) return Fail(detail::ErrorOf(errno, true));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  FileObject* f = Lookup<FileObject>(file);
  if (f == nullptr) return FALSE;
  if (!(f->access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED);
  if (fdatasync(f->fd) != 0 && errno != EINVAL) return Fail(detail::ErrorOf(errno, true));
  return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  FileObject* f = Lookup<FileObject>(file);
  if (f == nullptr) return FALSE;
  if (info == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (fstat(f->fd, &st) != 0) return Fail(detail::ErrorOf(errno, true));
  *info = BY_HANDLE_FILE_INFORMATION{};
  info->dwFileAttributes = IsReadOnly(st) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  info->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  info->nFileSizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_size) >> 32);
  info->nFileSizeLow = static_cast<DWORD>(st.st_size);
  info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  info->nFileIndexHigh = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_ino) >> 32);
  info->nFileIndexLow = static_cast<DWORD>(st.st_ino);
  return TRUE;
}

BOOL LockFileEx(HANDLE file, DWORD flags, DWORD, DWORD, DWORD, void*) {
  FileObject* f = Lookup<FileObject>(file);
  if (f == nullptr) return FALSE;
  // flock: a lock belongs to the open file, so two handles of one process
  // exclude each other as two processes do.
  int op = (flags & LOCKFILE_EXCLUSIVE_LOCK) ? LOCK_EX : LOCK_SH;
  if (flags & LOCKFILE_FAIL_IMMEDIATELY) op |= LOCK_NB;
  while (flock(f->fd, op) != 0) {
    if (errno == EINTR) continue;
    return Fail(errno == EWOULDBLOCK ? ERROR_LOCK_VIOLATION : detail::ErrorOf(errno, true));
  }
  return TRUE;
}

BOOL UnlockFileEx(HANDLE file, DWORD, DWORD, DWORD, void*) {
  FileObject* f = Lookup<FileObject>(file);
  if (f == nullptr) return FALSE;
  if (flock(f->fd, LOCK_UN) != 0) return Fail(detail::ErrorOf(errno, true));
  return TRUE;
}

DWORD GetFinalPathNameByHandleA(HANDLE file, char* buffer, DWORD size, DWORD flags) {
  FileObject* f = Lookup<FileObject>(file);
  if (f == nullptr) return 0;
  if (flags != (FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) return Fail(ERROR_INVALID_PARAMETER);
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", f->fd);
  char real[PATH_MAX];
  ssize_t n = readlink(link, real, sizeof real - 1);
  if (n <= 0) return Fail(ERROR_INVALID_HANDLE);
  real[n] = '\0';
  return detail::CopyOut("\\\\?\\" + WindowsPathOf(real), buffer, size);
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* write) {
  FileObject* f = Lookup<FileObject>(file);
  struct stat st;
  if (f == nullptr) return FALSE;
  if (fstat(f->fd, &st) != 0) return Fail(ERROR_INVALID_HANDLE);
  if (creation) *creation = detail::FileTimeOf(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  if (access) *access = detail::FileTimeOf(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  if (write) *write = detail::FileTimeOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return TRUE;
}

BOOL CloseHandle(HANDLE object) {
  std::unique_ptr<Object> gone;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    auto it = Handles().find(reinterpret_cast<std::uintptr_t>(object));
    if (it == Handles().end() || dynamic_cast<FileObject*>(it->second.get()) == nullptr)
      return Fail(ERROR_INVALID_HANDLE);
    gone = std::move(it->second);
    Handles().erase(it);
  }
  return TRUE;
}

DWORD GetFileAttributesA(const char* name) {
  Resolved r;
  if (!detail::Resolve(name, r)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  DWORD attributes;
  if (!EntryAttributes(r.linux, attributes, st)) {
    SetLastError(detail::ErrorOf(errno, r.parentExists));
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributes;
}

BOOL SetFileAttributesA(const char* name, DWORD attributes) {
  Resolved r;
  if (!detail::Resolve(name, r)) return FALSE;
  struct stat st;
  if (stat(r.linux.c_str(), &st) != 0) return Fail(detail::ErrorOf(errno, r.parentExists));
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
  if (chmod(r.linux.c_str(), mode) != 0) return Fail(detail::ErrorOf(errno, true));
  return TRUE;
}

BOOL DeleteFileA(const char* name) {
  Resolved r;
  if (!detail::Resolve(name, r)) return FALSE;
  struct stat st;
  if (lstat(r.linux.c_str(), &st) != 0) return Fail(detail::ErrorOf(errno, r.parentExists));
  if (S_ISDIR(st.st_mode) || IsReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
  if (DeleteConflict(st)) return Fail(ERROR_SHARING_VIOLATION);
  if (unlink(r.linux.c_str()) != 0) return Fail(detail::ErrorOf(errno, true));
  return TRUE;
}

BOOL MoveFileExA(const char* from, const char* to, DWORD flags) {
  Resolved src, dst;
  if (!detail::Resolve(from, src) || !detail::Resolve(to, dst)) return FALSE;
  struct stat s, d;
  if (lstat(src.linux.c_str(), &s) != 0) return Fail(detail::ErrorOf(errno, src.parentExists));
  if (src.win.parts.empty() || dst.win.parts.empty()) return Fail(ERROR_ACCESS_DENIED);
  std::string target = dst.linux;
  if (lstat(dst.linux.c_str(), &d) == 0) {
    if (d.st_dev == s.st_dev && d.st_ino == s.st_ino) {
      // The same file under another case of its name: rename it to the new spelling.
      target = dst.linuxParent + (dst.linuxParent.back() == '/' ? "" : "/") + dst.lastName;
    } else {
      if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
      if (S_ISDIR(d.st_mode) || S_ISDIR(s.st_mode) || IsReadOnly(d)) return Fail(ERROR_ACCESS_DENIED);
      if (DeleteConflict(d)) return Fail(ERROR_SHARING_VIOLATION);
    }
  }
  if (DeleteConflict(s)) return Fail(ERROR_SHARING_VIOLATION);
  if (rename(src.linux.c_str(), target.c_str()) != 0) return Fail(detail::ErrorOf(errno, dst.parentExists));
  return TRUE;
}

BOOL MoveFileA(const char* from, const char* to) { return MoveFileExA(from, to, 0); }

BOOL ReplaceFileA(const char* replaced, const char* replacement, const char* backup, DWORD, void*, void*) {
  if (backup != nullptr) return Fail(ERROR_INVALID_PARAMETER);
  Resolved old, now;
  if (!detail::Resolve(replaced, old) || !detail::Resolve(replacement, now)) return FALSE;
  struct stat o, n;
  if (lstat(old.linux.c_str(), &o) != 0) return Fail(detail::ErrorOf(errno, old.parentExists));
  if (lstat(now.linux.c_str(), &n) != 0) return Fail(detail::ErrorOf(errno, now.parentExists));
  if (!S_ISREG(n.st_mode) || S_ISDIR(o.st_mode) || IsReadOnly(o)) return Fail(ERROR_ACCESS_DENIED);
  if (o.st_dev == n.st_dev && o.st_ino == n.st_ino) return Fail(ERROR_INVALID_PARAMETER);
  if (DeleteConflict(o) || DeleteConflict(n)) return Fail(ERROR_SHARING_VIOLATION);
  if (!S_ISLNK(o.st_mode)) {
    // The owner first: changing it may clear the set-id bits that the
    // mode then restores.  An owner the process may not give is left.
    if (lchown(now.linux.c_str(), o.st_uid, o.st_gid) != 0 &&
        lchown(now.linux.c_str(), static_cast<uid_t>(-1), o.st_gid) != 0) {
      // The process's own owner and group stay.
    }
    if (chmod(now.linux.c_str(), o.st_mode & 07777) != 0) return Fail(detail::ErrorOf(errno, true));
  }
  if (rename(now.linux.c_str(), old.linux.c_str()) != 0) return Fail(detail::ErrorOf(errno, old.parentExists));
  return TRUE;
}

BOOL CreateDirectoryA(const char* name, void*) {
  Resolved r;
  if (!detail::Resolve(name, r)) return FALSE;
  if (r.win.parts.empty()) return Fail(ERROR_ACCESS_DENIED);
  if (mkdir(r.linux.c_str(), 0777) != 0) return Fail(detail::ErrorOf(errno, r.parentExists));
  return TRUE;
}

BOOL RemoveDirectoryA(const char* name) {
  Resolved r;
  if (!detail::Resolve(name, r)) return FALSE;
  struct stat st;
  if (lstat(r.linux.c_str(), &st) != 0) return Fail(detail::ErrorOf(errno, r.parentExists));
  if (!S_ISDIR(st.st_mode)) return Fail(267);  // ERROR_DIRECTORY: not a directory name
  if (r.win.parts.empty() || IsReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
  if (rmdir(r.linux.c_str()) != 0) return Fail(detail::ErrorOf(errno, true));
  return TRUE;
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  if (pattern == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string p = pattern;
  std::size_t cut = p.find_last_of("\\/");
  if (cut == std::string::npos && p.size() >= 2 && p[1] == ':') cut = 1;
  std::string dir = cut == std::string::npos ? "." : p.substr(0, cut + 1);
  std::string mask = cut == std::string::npos ? p : p.substr(cut + 1);
  if (dir.size() == 2 && dir[1] == ':') dir += '.';  // "D:x*": D:'s current directory
  Resolved r;
  if (!detail::Resolve((dir + (mask.empty() ? "x" : mask)).c_str(), r, true)) return INVALID_HANDLE_VALUE;
  const std::string& linuxDir = r.linuxParent;
  std::vector<std::pair<std::string, std::string>> names;  // (name, Linux path)
  DIR* d = opendir(linuxDir.c_str());
  if (d == nullptr || !r.parentExists) {
    if (d != nullptr) closedir(d);
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  bool root = r.win.parts.size() <= 1;
  if (!root) {
    names.emplace_back(".", linuxDir);
    names.emplace_back("..", linuxDir + "/..");
  }
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == ".." || n.size() >= MAX_PATH) continue;
    names.emplace_back(n, (linuxDir.back() == '/' ? linuxDir : linuxDir + "/") + n);
  }
  closedir(d);
  std::sort(names.begin() + (root ? 0 : 2), names.end(),
            [](const auto& a, const auto& b) { return detail::CompareNames(a.first, b.first) < 0; });
  auto found = std::make_unique<FindObject>();
  for (auto& [n, path] : names) {
    if (mask.empty() || !Match(mask.c_str(), n.c_str())) continue;
    struct stat st;
    DWORD attributes;
    if (!EntryAttributes(path, attributes, st)) continue;
    WIN32_FIND_DATAA entry;
    FillFindData(n, attributes, st, entry);
    found->entries.push_back(entry);
  }
  if (found->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = found->entries[0];
  found->next = 1;
  SetLastError(ERROR_SUCCESS);
  return AddHandle(std::move(found));
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  FindObject* f = Lookup<FindObject>(find);
  if (f == nullptr) return FALSE;
  if (f->next >= f->entries.size()) return Fail(ERROR_NO_MORE_FILES);
  *data = f->entries[f->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  auto it = Handles().find(reinterpret_cast<std::uintptr_t>(find));
  if (it == Handles().end() || dynamic_cast<FindObject*>(it->second.get()) == nullptr)
    return Fail(ERROR_INVALID_HANDLE);
  Handles().erase(it);
  return TRUE;
}

DWORD SearchPathA(const char* path, const char* file, const char* extension, DWORD size,
                  char* buffer, char** filePart) {
  if (filePart != nullptr) *filePart = nullptr;
  if (file == nullptr || *file == '\0') return Fail(ERROR_INVALID_PARAMETER);
  std::string name = file;
  std::size_t lastSep = name.find_last_of("\\/:");
  std::string last = lastSep == std::string::npos ? name : name.substr(lastSep + 1);
  if (extension != nullptr && last.find('.') == std::string::npos) name += extension;
  std::vector<std::string> dirs;
  if (lastSep != std::string::npos) {
    dirs.push_back("");
  } else if (path != nullptr) {
    std::string p = path;
    std::size_t i = 0;
    while (i <= p.size()) {
      std::size_t end = p.find(';', i);
      if (end == std::string::npos) end = p.size();
      if (end > i) dirs.push_back(p.substr(i, end - i));
      i = end + 1;
    }
  } else {
    dirs.push_back(detail::ProgramDirectory());
    dirs.push_back(".");
    char env[8192];
    DWORD n = GetEnvironmentVariableA("PATH", env, sizeof env);
    if (n > 0 && n < sizeof env) {
      std::string p = env;
      std::size_t i = 0;
      while (i <= p.size()) {
        std::size_t end = p.find(';', i);
        if (end == std::string::npos) end = p.size();
        if (end > i) dirs.push_back(p.substr(i, end - i));
        i = end + 1;
      }
    }
  }
  for (const std::string& dir : dirs) {
    std::string candidate = dir.empty() ? name
                            : (dir.back() == '\\' || dir.back() == '/') ? dir + name
                                                                        : dir + "\\" + name;
    DWORD a = GetFileAttributesA(candidate.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) continue;
    return GetFullPathNameA(candidate.c_str(), size, buffer, filePart);
  }
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return Fail(ERROR_FILE_NOT_FOUND);
}

DWORD GetTempPathA(DWORD size, char* buffer) {
  char env[MAX_PATH];
  std::string dir;
  for (const char* var : {"TMP", "TEMP"}) {
    DWORD n = GetEnvironmentVariableA(var, env, sizeof env);
    if (n > 0 && n < sizeof env) {
      dir = env;
      break;
    }
  }
  if (dir.empty()) {
    const char* tmpdir = std::getenv("TMPDIR");
    dir = WindowsPathOf(tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp");
  }
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(dir.c_str(), sizeof full, full, nullptr);
  if (n > 0 && n < sizeof full) dir = full;
  if (dir.back() != '\\') dir += '\\';
  return detail::CopyOut(dir, buffer, size);
}

UINT GetTempFileNameA(const char* path, const char* prefix, UINT unique, char* buffer) {
  if (path == nullptr || buffer == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::string base = path;
  if (!base.empty() && base.back() != '\\' && base.back() != '/' && base.back() != ':') base += '\\';
  base += std::string(prefix == nullptr ? "" : prefix).substr(0, 3);
  auto nameOf = [&](UINT n) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", n);
    return base + hex + ".TMP";
  };
  auto store = [&](const std::string& name) -> bool {
    if (name.size() >= MAX_PATH) return Fail(ERROR_FILENAME_EXCED_RANGE);
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
  };
  if (unique != 0) {
    unique &= 0xFFFF;
    return store(nameOf(unique)) ? unique : 0;
  }
  static UINT counter = static_cast<UINT>(getpid() * 7919u + time(nullptr));
  for (int tries = 0; tries < 0x10000; ++tries) {
    UINT n;
    {
      std::lock_guard<std::recursive_mutex> guard(StateLock());
      counter = (counter + 1) & 0xFFFF;
      if (counter == 0) counter = 1;
      n = counter;
    }
    std::string name = nameOf(n);
    if (name.size() >= MAX_PATH) return Fail(ERROR_FILENAME_EXCED_RANGE);
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      // Only its owner may read it, as mkstemp does: it may come to hold
      // what another file keeps private.
      std::string linux = LinuxPathOf(name.c_str());
      if (!linux.empty()) chmod(linux.c_str(), 0600);
      CloseHandle(h);
      store(name);
      return n;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  return Fail(ERROR_FILE_EXISTS);
}

}  // namespace win32
