// File-name conversion between file systems.
//
// The compiler keeps every file name in a portable form: components
// separated by "/", optionally starting with a drive prefix ("D:"), "//"
// (a network path) or "/" (the root).  This module converts such names to
// and from the forms of the file systems it knows, builds names from a
// directory, a base name and an extension (cleaning the directory up), and
// splits names into those parts.
//
// File systems are named by short texts:
//   "UNIX"   "/" separators, names unchanged, case significant;
//   "VMS"    DEVICE:[DIR.SUB]FILE.EXT;
//   "FATFS"  the Windows form with 8-character names and 3-character
//            extensions;
//   any other name ("UNC", "MACOS", ...): the Windows form, an optional
//            drive letter and colon, "\" separators.
// The host file system is "UNC".
//
// Every procedure works on character arrays: the text of a source array
// ends at its first NUL or at its end.  Results go into the caller's array,
// NUL-terminated when there is room.
#pragma once

#include <cstdint>
#include <span>

namespace PFNConv {

// Name of the host file system ("UNC").
extern char hostFS[8];
// Whether every target but "VMS" gets the eight-and-three cut of "FATFS".

// Where the parts of a name lie (see ParseName).
struct NameParts {
  bool ok = false;          // the name has a base name or an extension
  std::int32_t dirPos = 0;  // always 0
  std::int32_t dirLen = 0;
  std::int32_t namePos = 0;
  std::int32_t nameLen = 0;
  std::int32_t extPos = 0;  // after the "."
  std::int32_t extLen = 0;
};

using Chars = std::span<const char>;
using Out = std::span<char>;

// A copy of the name, a-z turned into A-Z unless the file system is "UNIX".
void CaseForFS(Chars fileSys, Chars name, Out result);

// Conversion engines.  Each writes characters while there is room and
// counts every character it would write, the closing NUL included, into
// size; a result of one place therefore yields only the size.
void ConvertFromFS(Chars fileSys, Chars name, Out result, std::int32_t& size);
void ConvertToFS(Chars fileSys, Chars name, Out result, std::int32_t& size);

void HostToPortable(Chars name, Out result);
std::int32_t HostToPortableSize(Chars name);
void PortableToHost(Chars name, Out result);
std::int32_t PortableToHostSize(Chars name);
void PortableToFS(Chars fileSys, Chars name, Out result);
std::int32_t PortableToFSSize(Chars fileSys, Chars name);

// directory (cleaned up) + name + "." + extension.  An empty name is an
// internal error, and so is a cleaned directory or closing NUL that does
// not fit the result; the name and the extension are cut at the result's
// end.
void BuildName(Chars dir, Chars name, Chars ext, Out result);

// The three parts of a name as ParseName finds them, each cut to its
// array; all three empty when the name has neither base name nor extension.
void SplitName(Chars name, Out dir, Out base, Out ext);

void ParseName(Chars name, NameParts& parts);

// Whether the character separates the entries of a directory list.
bool IsListSeparator(Chars fileSys, char ch);

void Init();

}  // namespace PFNConv
