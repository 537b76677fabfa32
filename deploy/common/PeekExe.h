// Reads the version stamp (the PE image version words) and the names of
// the imported DLLs out of Win32 PE files without loading them.
//
// Only files that begin 4D 5A 80 00 are examined; a file that begins
// 4D 5A 90 00 carries neither a stamp nor imports as far as this reader is
// concerned, and any other start is refused.
#pragma once

#include <cstdint>
#include <span>

namespace PeekExe {

struct VERSIONSTAMP {
  bool ok;                  // the other fields are valid only when set
  std::uint16_t major;      // MajorImageVersion as read
  std::uint16_t minor;      // MinorImageVersion as read
  std::uint32_t version;    // the product version (major widened), at least 0x100
  std::uint32_t jdkIndex;   // low byte of the minor word: Java runtime index 1..14
  char jdkVersion[16];      // that runtime's version string
};

void Init();
// Forgets what an earlier run of a program in this process left (and what
// the modules below it keep).
void Reset();

// The version string of a Java runtime index 1..14; nullptr outside.
const char* JdkVersionName(std::uint32_t index);

// Decodes an image version pair (also a package's version id split into
// its high and low 16 bits); false when it is no valid stamp.
bool DecodeStamp(std::uint16_t major, std::uint16_t minor, VERSIONSTAMP& stamp);
// Reads and decodes the stamp of a PE file; false for a missing file and
// for every file that carries no valid stamp.
bool ReadStamp(std::span<const char> name, VERSIONSTAMP& stamp);

// Opens a PE file for NextImport, keeping the state of a file already
// being read.  False (state restored) for a file of another kind.
bool OpenPeek(std::span<const char> name);
// The next imported DLL's name, NUL-terminated; false at the end.  A name
// that does not fit the buffer, or that the file cuts short, ends the list
// with a warning: it is never truncated.
bool NextImport(std::span<char> name);
// Closes the file of the last successful OpenPeek and returns to the
// state it kept.
void ClosePeek();

}  // namespace PeekExe
