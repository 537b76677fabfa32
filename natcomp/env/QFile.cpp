#include "natcomp/env/QFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace QFile {

namespace {

// Reads straight from the file into buf.
std::int32_t ReadInto(win32::HANDLE f, std::uint8_t* buf, std::int32_t n) {
  win32::DWORD got = 0;
  if (n <= 0 || !win32::ReadFile(f, buf, static_cast<win32::DWORD>(n), &got, nullptr)) return 0;
  return static_cast<std::int32_t>(got);
}

}  // namespace

std::int32_t OpenResultOf(win32::DWORD lastError, const char* name) {
  switch (lastError) {
    case win32::ERROR_FILE_NOT_FOUND:
    case win32::ERROR_PATH_NOT_FOUND:
      return kNoSuchFile;
    case win32::ERROR_INVALID_NAME:
    case win32::ERROR_FILENAME_EXCED_RANGE:
      return kWrongNameFormat;
    case win32::ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyOpen;
    case win32::ERROR_ACCESS_DENIED:
    case win32::ERROR_SHARING_VIOLATION:
    case win32::ERROR_WRITE_PROTECT: {
      win32::DWORD a = name != nullptr ? win32::GetFileAttributesA(name) : win32::INVALID_FILE_ATTRIBUTES;
      if (a != win32::INVALID_FILE_ATTRIBUTES && (a & win32::FILE_ATTRIBUTE_DIRECTORY)) return kWrongFileType;
      return kWrongPermissions;
    }
    case win32::ERROR_DISK_FULL:
      return kNoRoomOnDevice;
    case win32::ERROR_FILE_EXISTS:
    case win32::ERROR_ALREADY_EXISTS:
      return kFileExists;
    case win32::ERROR_INVALID_PARAMETER:
      return kWrongFlags;
    default:
      return kOtherProblem;
  }
}

void Open(ChanId& channel, const char* name, std::uint32_t flags, std::int32_t& result) {
  channel = nullptr;
  if (flags & kText) {
    result = kNoTextOperations;
    return;
  }
  if (flags & kWrite) {
    result = kWrongFlags;
    return;
  }
  win32::HANDLE f = win32::CreateFileA(name, win32::GENERIC_READ, win32::FILE_SHARE_READ, nullptr,
                                       win32::OPEN_EXISTING, 0, nullptr);
  if (f == win32::INVALID_HANDLE_VALUE) {
    result = OpenResultOf(win32::GetLastError(), name);
    return;
  }
  auto* c = new (std::nothrow) ChanDesc();
  if (c == nullptr) {
    win32::CloseHandle(f);
    result = kOtherProblem;
    return;
  }
  c->file = f;
  channel = c;
  result = kOpened;
}

std::int32_t Length(ChanId channel) {
  ChanDesc* c = nc::Nil(channel);
  win32::DWORD high = 0;
  win32::DWORD low = win32::GetFileSize(c->file, &high);
  if (low == win32::INVALID_FILE_SIZE && win32::GetLastError() != win32::ERROR_SUCCESS) return -1;
  std::int64_t len = (static_cast<std::int64_t>(high) << 32) | low;
  return len > INT32_MAX ? -1 : static_cast<std::int32_t>(len);
}

std::int32_t RawRead(ChanId channel, std::span<std::uint8_t> buf, std::int32_t n, std::int32_t& count) {
  ChanDesc* c = nc::Nil(channel);
  NC_ASSERT(n >= 0 && static_cast<std::size_t>(n) <= buf.size());
  count = 0;
  if (n == 0) return 0;
  // From the buffer first.
  std::int32_t take = std::min(n, c->fill - c->index);
  if (take > 0) {
    std::memcpy(buf.data(), c->buffer.data() + c->index, static_cast<std::size_t>(take));
    c->index += take;
    count = take;
  }
  std::int32_t rest = n - count;
  if (rest > kBufferSize / 2) {
    // Large reads go straight through.
    std::int32_t got = ReadInto(c->file, buf.data() + count, rest);
    c->before += got;
    count += got;
  } else if (rest > 0 && c->fill == kBufferSize) {
    // The last refill was full: there may be more.
    c->before += c->fill;
    c->index = 0;
    c->fill = ReadInto(c->file, c->buffer.data(), kBufferSize);
    take = std::min(rest, c->fill);
    std::memcpy(buf.data() + count, c->buffer.data(), static_cast<std::size_t>(take));
    c->index = take;
    count += take;
  }
  return count > 0 ? 0 : 1;
}

void Close(ChanId& channel) {
  if (channel == nullptr) return;
  win32::CloseHandle(channel->file);
  delete channel;
  channel = nullptr;
}

void Init() { NC_INIT_ONCE(); }

}  // namespace QFile
