// The package file: a head executable, the application's files as records,
// an end mark and a 41-byte trailer.
//
//   head      H bytes, the head program's file
//   records   size (4), command line and NUL (at most 512), body
//   end mark  4 zero bytes
//   trailer   version id (32, NUL-padded), "Depl", mode 'Z' or ' ', H (4)
//
// Integers are 32-bit little-endian; a record's size counts the whole
// record.  Bodies are the source bytes (mode ' ') or LZARI streams ('Z').
//
// Readers check every size against the file: a record that does not fit
// between the head and the end mark, or whose command line has no NUL in
// 512 bytes or runs into its body, is a fatal error.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "deploy/common/DepIO.h"
#include "deploy/common/PeekExe.h"

namespace Package {

using Text = std::span<const char>;

inline constexpr std::int32_t kVersionIdSize = 32;
inline constexpr std::int32_t kTrailerSize = 41;
inline constexpr std::int32_t kSmallestPackage = 45;   // end mark and trailer
inline constexpr std::int32_t kCommandLineSize = 512;  // characters and NUL
inline constexpr std::int32_t kBlock = 32768;           // copy blocks
inline constexpr char kCompressedMode = 'Z';
inline constexpr char kRawMode = ' ';
inline constexpr char kDamagedRecord[] = "Damaged record found in package.";
// The damaged-record error, naming the package, the byte at which the
// record starts and what is wrong with it (a sentence).
[[noreturn]] void Damaged(DepIO::File package, std::int32_t start, const char* what);

// One token of a record's command line.
struct TOKEN {
  char text[kCommandLineSize];  // at most 511 characters and a NUL
  std::unique_ptr<TOKEN> next;
};

// What the trailer of a package says.
struct Trailer {
  char versionId[kVersionIdSize + 1];
  PeekExe::VERSIONSTAMP stamp;  // decoded from the version id
  bool compressed;
  bool jreLess;                 // the id's digits are followed by '-'
  std::int32_t firstRecord;     // H
  std::int32_t endMark;         // position of the end mark (size - 45)
};

// One record's head as read from a package.
struct Record {
  std::int32_t start;                  // position of its size field
  std::int32_t size;                   // the whole record
  char commandLine[kCommandLineSize];  // NUL-terminated
  std::int32_t bodyLength;
};

void Init();

// ---- reading ------------------------------------------------------------------

// Reads and checks the trailer of the open package `name`, decodes its
// version id, and positions the package at the first record.  Violations
// are fatal.
void GetSignature(DepIO::File package, Text name, Trailer& trailer);

// Reads the record at the current position up to its body, which is then
// the current position.  False at the end mark.
bool ReadRecord(DepIO::File package, const Trailer& trailer, Record& record);

// Moves the package past the body of a record read by ReadRecord.
void SkipBody(DepIO::File package, const Record& record);

// Splits a command line into tokens: blanks and tabs separate them, a
// token that begins with '"' or '\'' runs to the same quote (which is
// dropped) or to the end of the line.  Each token is traced.  `closed`,
// when given, tells whether every quote was closed: a quote still open at
// the end is what a NUL cutting a quoted name short leaves behind.
std::unique_ptr<TOKEN> parseLine(Text commandLine, bool* closed = nullptr);

// ---- writing ------------------------------------------------------------------

// Copies `in` to `out` in blocks until a read returns nothing.
void CopyAll(DepIO::File in, DepIO::File out);

// Appends a record: command line, then the source's bytes, raw or LZARI
// coded, with its size written in front.
void WriteRecord(DepIO::File package, Text commandLine, DepIO::File source, bool compress);

// Appends the end mark and the trailer.
void WriteTrailer(DepIO::File package, Text versionId, bool compressed, std::int32_t head);

}  // namespace Package
