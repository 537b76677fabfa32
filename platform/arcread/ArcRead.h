// ARCREAD: reading zip archives (zip and jar files) entry by entry.
//
// A thin layer over libzip.  An archive is opened by name (a Windows or
// "/"-separated path, mapped to the Linux file the way the Win32 layer maps
// every path) and stays open: archives are cached by the Linux file they
// name, so that every later ZIP_Open of the same name answers the same
// handle, and are closed when the program ends (or by CloseArchives).
//
// Entry records belong to this layer and are only read by callers.  The
// first three fields are the ones callers rely on: the entry's name, its
// time stamp and its uncompressed size.  The size has been checked against
// the archive when the record was made (sizeChecked); an entry whose
// recorded size cannot be right is never read.
#pragma once

#include <cstdint>
#include <string>

namespace arcread {

// Handle of an open archive; 0 stands for none.
using ZIP_Handle = std::uint32_t;

struct ZIP_Entry {
  const char* name;           // NUL-terminated, "/"-separated as stored; a
                              // directory's name ends with "/"
  std::uint32_t time;         // DOS date (high word) and time (low word)
  std::uint32_t size;         // uncompressed size in bytes
  // Beyond the three fields above:
  std::uint32_t compressedSize;
  bool sizeChecked;           // the sizes are consistent with the archive
  std::uint64_t index;        // the entry's number in the archive
};

// Status codes that ZIP_Open writes.
enum : std::uint32_t {
  ZIP_OK = 0,
  ZIP_NOT_FOUND = 1,      // no such file
  ZIP_NOT_AN_ARCHIVE = 2, // the file is no readable zip archive
  ZIP_BAD_NAME = 3,       // the name cannot be mapped to a file
};

// Opens (or finds in the cache) the archive; writes a status code into
// *status when status is not NULL.  Answers 0 when it cannot be opened.
ZIP_Handle ZIP_Open(const char* archiveName, std::uint32_t* status);

// The entry of exactly that name, or NULL (also for a bad handle).
ZIP_Entry* ZIP_GetEntry(ZIP_Handle handle, const char* entryName);

// The entries in archive order, from index 0; NULL past the last one.
ZIP_Entry* ZIP_GetNextEntry(ZIP_Handle handle, std::uint32_t index);

// Fills buffer with the entry's uncompressed content, exactly entry->size
// bytes.  Answers 0 on success; -1 when the handle or the entry is not one
// of this layer's, when the entry's data is corrupt (bad compressed data or
// checksum, unsupported method, encryption) or holds more or fewer bytes
// than its recorded size.  entryName is not consulted.
std::int32_t ZIP_ReadEntry(ZIP_Handle handle, const ZIP_Entry* entry, void* buffer,
                           const char* entryName);

// ---- services of the stand-in (no ARCREAD counterpart) ----------------------

// ZIP_Open of a Linux path (programs of this host name their files so).
// ZIP_Open maps its name to a Linux path and opens it through here; the
// cache is keyed by the Linux path.
ZIP_Handle OpenArchiveFile(const std::string& linuxPath, std::uint32_t* status);

// Closes every archive; every handle and entry record given out so far is
// void.  For programs that open many archives, or the same name with new
// contents, one after another (test and fuzz harnesses).
void CloseArchives();

}  // namespace arcread
