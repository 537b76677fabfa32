// Support of the configuration-file module: memory blocks with a hidden
// size, list items and strings on the heap, environment variables,
// byte-level file access and NUL-terminated string copying and comparison.
#pragma once

#include <cstdint>
#include <string>

namespace ioIniLib {

// One entry of a configuration file's item list: a section (value none)
// or a key.
struct Item {
  char* name;   // NUL-terminated, or none
  char* value;  // NUL-terminated, or none for a section
  Item* next;
};

// A file of the byte-level channel; none is nullptr.
struct FileRec;
using File = FileRec*;

void Init();

// A block of n bytes whose size is kept in a hidden header word; none when
// n is negative or no memory is left.
void* Allocate(std::int32_t n);
void Deallocate(void* block);  // none: nothing happens

Item* AllocItem();
void DisposeItemList(Item* first);
// A block holding a copy of the string (none for none or a string longer
// than 16777215 characters).
char* AllocString(const char* s);
void DisposeString(char* s);

// Copies the environment variable named by the first nameLen characters of
// name (or up to its NUL) into buf, cut to size - 1 characters and
// NUL-terminated; empty when the variable is not set.
void EnvString(const char* name, std::int32_t nameLen, char* buf, std::int32_t size);

// Opens a file: 'r' existing, for reading; 'w' existing, for reading and
// writing (its read-only attribute cleared first); 'c' created empty for
// reading and writing (an existing one deleted first).  None on failure or
// for any other mode.
File FOpen(const char* name, std::int32_t nameLen, char mode);
void FClose(File f);
// The next byte, or 26 (end of file) when none could be read.
std::uint8_t FReadChar(File f);
// Writes the characters up to the first NUL or len characters.
void FWriteStr(File f, const char* s, std::int32_t len);
void FWriteString(File f, const char* s);
void FSeek(File f, std::int32_t pos);
void FTruncate(File f);
// Forces the written bytes to the disk; false when that fails.
bool FFlush(File f);
// The full name of the file the channel is open on, symbolic links
// resolved; empty when it cannot be had.
std::string FFinalName(File f);
// Whether a write, seek or truncation on the file has failed, and the
// system's error code of the first such failure.
bool FFailed(File f);
std::uint32_t FErrorCode(File f);
// Takes the exclusive lock of the file, waiting while another channel (of
// this process or another) holds it; closing the channel lets it go.
bool FLock(File f);
// Which file a channel is open on, and how many names (hard links) it has.
struct FileIdentity {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  std::uint32_t links = 0;
  bool SameFile(const FileIdentity& o) const { return volume == o.volume && index == o.index; }
};
bool FIdentity(File f, FileIdentity& id);

std::int32_t cStrCmp(const char* a, const char* b);
void cStrAssign(const char* src, char* dst);
void cStrAssignN(const char* src, char* dst, std::int32_t n);
void cStringAssign(const char* src, char* dst);
void cStringAssignN(const char* src, char* dst, std::int32_t n);
void cStrAppend(const char* src, char* dst);

}  // namespace ioIniLib
