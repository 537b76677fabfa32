// A buffered read-only file channel, used to compare two files, and the
// open results of the platform's file channels that it shares with the
// disk file managers.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/win32/Win32.h"

namespace QFile {

// Open results of the file channels.
enum OpenResult : std::int32_t {
  kOpened = 0,
  kWrongNameFormat = 1,
  kWrongFlags = 2,
  kTooManyOpen = 3,
  kOutOfChannels = 4,
  kWrongPermissions = 5,
  kNoRoomOnDevice = 6,
  kNoSuchFile = 7,
  kFileExists = 8,
  kWrongFileType = 9,
  kNoTextOperations = 10,
  kNoRawOperations = 11,
  kNoMixedOperations = 12,
  kAlreadyOpened = 13,
  kOtherProblem = 14,
};

// The open result of a failed platform call, from its last error; `name`
// (host form) tells a directory from a missing file.
std::int32_t OpenResultOf(win32::DWORD lastError, const char* name);

// Flags of Open.
enum Flags : std::uint32_t {
  kRead = 0x1,
  kWrite = 0x2,
  kText = 0x4,
  kRaw = 0x8,
};

inline constexpr std::int32_t kBufferSize = 4096;

// One open channel.
struct ChanDesc {
  win32::HANDLE file = nullptr;
  bool write = false;
  std::array<std::uint8_t, kBufferSize> buffer{};
  std::int32_t index = kBufferSize;  // next byte of buffer
  std::int32_t fill = kBufferSize;   // valid bytes of buffer
  std::int64_t before = 0;           // bytes of the file before buffer
};
using ChanId = ChanDesc*;

// Opens a buffered read-only channel on the file (name in host form).
// Text or write flags are refused (results 10 and 2) without opening.
void Open(ChanId& channel, const char* name, std::uint32_t flags, std::int32_t& result);

// The file's length when reading; -1 when it does not fit 32 bits.
std::int32_t Length(ChanId channel);

// Reads up to n bytes into buf; count tells how many arrived.  Answers 0
// (all right) when at least one byte arrived, 1 (end of input) otherwise.
std::int32_t RawRead(ChanId channel, std::span<std::uint8_t> buf, std::int32_t n, std::int32_t& count);

// Closes the file and frees the channel; channel becomes NIL.
void Close(ChanId& channel);

void Init();

}  // namespace QFile
