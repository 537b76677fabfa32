#include "cfgbook/ioIniLib.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "natcomp/util/Module.h"
#include "platform/win32/Win32.h"

namespace ioIniLib {

namespace {

// The hidden header of a memory block: its first 32-bit word holds the
// block's whole size; the header is padded so that the caller's part is
// aligned for any item.
constexpr std::size_t kHeader = alignof(std::max_align_t);
constexpr std::size_t kMaxString = 16777215;

std::string TextOf(const char* s, std::int32_t len) {
  if (s == nullptr || len <= 0) return "";
  return std::string(s, strnlen(s, static_cast<std::size_t>(len)));
}

}  // namespace

struct FileRec {
  win32::HANDLE handle;
  bool failed = false;
  win32::DWORD failedCode = 0;  // the system's error code of the first failure
  // Bytes read ahead: buffer[pos..fill) are the next bytes of the file.
  std::int32_t pos = 0;
  std::int32_t fill = 0;
  std::uint8_t buffer[4096];
};

namespace {

// Notes a failed operation on the file, with the system's reason.
void Failed(File f) {
  if (!f->failed) f->failedCode = win32::GetLastError();
  f->failed = true;
}

// Gives back the bytes read ahead, so that the channel's position is the
// position of the next byte the caller would read.
void DropReadAhead(File f) {
  if (f->pos < f->fill) {
    if (win32::SetFilePointer(f->handle, -(f->fill - f->pos), nullptr, win32::FILE_CURRENT) ==
            win32::INVALID_SET_FILE_POINTER &&
        win32::GetLastError() != win32::ERROR_SUCCESS)
      Failed(f);
  }
  f->pos = f->fill = 0;
}

}  // namespace

void Init() { NC_INIT_ONCE(); }

void* Allocate(std::int32_t n) {
  if (n < 0) return nullptr;
  std::size_t total = kHeader + static_cast<std::size_t>(n);
  auto* block = static_cast<unsigned char*>(std::calloc(1, total));
  if (block == nullptr) return nullptr;
  std::uint32_t size = static_cast<std::uint32_t>(n) + 4;
  std::memcpy(block, &size, sizeof size);
  return block + kHeader;
}

void Deallocate(void* block) {
  if (block == nullptr) return;
  std::free(static_cast<unsigned char*>(block) - kHeader);
}

Item* AllocItem() {
  auto* item = static_cast<Item*>(Allocate(sizeof(Item)));
  if (item != nullptr) {
    item->name = nullptr;
    item->value = nullptr;
    item->next = nullptr;
  }
  return item;
}

void DisposeItemList(Item* first) {
  while (first != nullptr) {
    Item* next = first->next;
    DisposeString(first->name);
    DisposeString(first->value);
    Deallocate(first);
    first = next;
  }
}

char* AllocString(const char* s) {
  if (s == nullptr) return nullptr;
  std::size_t len = strnlen(s, kMaxString + 1);
  if (len > kMaxString) return nullptr;
  auto* copy = static_cast<char*>(Allocate(static_cast<std::int32_t>(len + 1)));
  if (copy != nullptr) std::memcpy(copy, s, len + 1);
  return copy;
}

void DisposeString(char* s) { Deallocate(s); }

void EnvString(const char* name, std::int32_t nameLen, char* buf, std::int32_t size) {
  if (buf == nullptr || size <= 0) return;
  buf[0] = '\0';
  std::string var = TextOf(name, nameLen);
  if (var.empty()) return;
  win32::DWORD needed = win32::GetEnvironmentVariableA(var.c_str(), nullptr, 0);
  if (needed == 0) return;
  std::string value(needed, '\0');
  win32::DWORD got = win32::GetEnvironmentVariableA(var.c_str(), value.data(), needed);
  if (got >= needed) return;  // changed meanwhile
  value.resize(got);
  cStrAssignN(value.c_str(), buf, size);
}

File FOpen(const char* name, std::int32_t nameLen, char mode) {
  using namespace win32;
  std::string path = TextOf(name, nameLen);
  if (path.empty()) return nullptr;
  DWORD attributes = GetFileAttributesA(path.c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case 'r':
      break;
    case 'w':
      if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
      access |= GENERIC_WRITE;
      break;
    case 'c':
      if (exists) {
        if (attributes & FILE_ATTRIBUTE_READONLY)
          SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        if (!DeleteFileA(path.c_str())) return nullptr;
      }
      access |= GENERIC_WRITE;
      disposition = CREATE_NEW;
      break;
    default:
      return nullptr;
  }
  // Others may read, write and replace the file meanwhile: a program
  // waiting for the file's lock keeps it open while the holder replaces it.
  HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  File f = new FileRec;
  f->handle = h;
  return f;
}

void FClose(File f) {
  if (f == nullptr) return;
  win32::CloseHandle(f->handle);
  delete f;
}

std::uint8_t FReadChar(File f) {
  if (f == nullptr) return 26;
  if (f->pos >= f->fill) {
    win32::DWORD n = 0;
    if (!win32::ReadFile(f->handle, f->buffer, sizeof f->buffer, &n, nullptr) || n == 0) {
      f->pos = f->fill = 0;
      return 26;
    }
    f->pos = 0;
    f->fill = static_cast<std::int32_t>(n);
  }
  return f->buffer[f->pos++];
}

void FWriteStr(File f, const char* s, std::int32_t len) {
  if (f == nullptr || s == nullptr || len <= 0) return;
  DropReadAhead(f);
  win32::DWORD n = static_cast<win32::DWORD>(strnlen(s, static_cast<std::size_t>(len)));
  win32::DWORD written = 0;
  if (n > 0 && (!win32::WriteFile(f->handle, s, n, &written, nullptr) || written != n)) {
    if (written != n && win32::GetLastError() == win32::ERROR_SUCCESS) win32::SetLastError(win32::ERROR_DISK_FULL);
    Failed(f);
  }
}

void FWriteString(File f, const char* s) {
  if (s == nullptr) return;
  std::size_t len = std::strlen(s);
  while (len > 0) {  // in pieces that fit the 32-bit length
    std::int32_t piece = static_cast<std::int32_t>(len > 0x40000000 ? 0x40000000 : len);
    FWriteStr(f, s, piece);
    s += piece;
    len -= static_cast<std::size_t>(piece);
  }
}

void FSeek(File f, std::int32_t pos) {
  if (f == nullptr) return;
  f->pos = f->fill = 0;
  if (pos < 0 || win32::SetFilePointer(f->handle, pos, nullptr, win32::FILE_BEGIN) == win32::INVALID_SET_FILE_POINTER)
    Failed(f);
}

void FTruncate(File f) {
  if (f == nullptr) return;
  DropReadAhead(f);
  if (!win32::SetEndOfFile(f->handle)) Failed(f);
}

bool FFlush(File f) {
  if (f == nullptr) return false;
  DropReadAhead(f);
  return win32::FlushFileBuffers(f->handle) != 0;
}

bool FFailed(File f) { return f == nullptr || f->failed; }

std::uint32_t FErrorCode(File f) { return f == nullptr ? win32::ERROR_INVALID_HANDLE : f->failedCode; }

bool FLock(File f) {
  return f != nullptr &&
         win32::LockFileEx(f->handle, win32::LOCKFILE_EXCLUSIVE_LOCK, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, nullptr) != 0;
}

bool FIdentity(File f, FileIdentity& id) {
  win32::BY_HANDLE_FILE_INFORMATION info;
  if (f == nullptr || !win32::GetFileInformationByHandle(f->handle, &info)) return false;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.links = info.nNumberOfLinks;
  return true;
}

std::string FFinalName(File f) {
  if (f == nullptr) return "";
  char name[win32::MAX_PATH + 4];
  win32::DWORD n = win32::GetFinalPathNameByHandleA(f->handle, name, sizeof name, 0);
  if (n == 0 || n >= sizeof name) return "";
  std::string full(name, n);
  const std::string local = "\\\\?\\";  // the prefix of a name on a drive; others are not ours
  if (full.compare(0, local.size(), local) != 0 || full.compare(local.size(), 4, "UNC\\") == 0) return "";
  return full.substr(local.size());
}

std::int32_t cStrCmp(const char* a, const char* b) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a);
    unsigned char y = static_cast<unsigned char>(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

void cStrAssign(const char* src, char* dst) {
  if (dst == nullptr) return;
  if (src == nullptr) src = "";
  std::memmove(dst, src, std::strlen(src) + 1);
}

void cStrAssignN(const char* src, char* dst, std::int32_t n) {
  if (dst == nullptr || n <= 0) return;
  if (src == nullptr) src = "";
  std::size_t len = strnlen(src, static_cast<std::size_t>(n - 1));
  std::memmove(dst, src, len);
  dst[len] = '\0';
}

void cStringAssign(const char* src, char* dst) { cStrAssign(src, dst); }

void cStringAssignN(const char* src, char* dst, std::int32_t n) { cStrAssignN(src, dst, n); }

void cStrAppend(const char* src, char* dst) {
  if (dst == nullptr) return;
  cStrAssign(src, dst + std::strlen(dst));
}

}  // namespace ioIniLib
