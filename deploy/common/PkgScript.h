// The package script: the text file that names the files of a package,
// the command line of each one's record, and the package's version id.
//
//   % comment                      (after optional blanks and tabs)
//   VERSION = 9437188-             version line: the rest of the line is the id
//   "C:\app\a.exe"    FILE "a.exe" file line: source name, then the command line
//
// Blank lines are skipped; a line has at most 510 characters and a version
// id at most 32.  Violations are fatal errors.
#pragma once

#include <cstdint>

#include "deploy/common/DepIO.h"

namespace PkgScript {

inline constexpr std::int32_t kLineBuffer = 512;
inline constexpr std::int32_t kLongestLine = 510;
inline constexpr std::int32_t kLongestVersion = 32;

enum class LineKind { end, version, file };

// One version or file line.
struct ScriptLine {
  LineKind kind;
  char source[kLineBuffer];       // file line: the source file's name
  char commandLine[kLineBuffer];  // file line: the rest of the line, as it stands
  char version[kLongestVersion + 1];  // version line: the value, as it stands
  std::int32_t number = 0;  // the script's line last read, counted from 1
};

void Init();

// Reads up to the next version or file line; kind end at the end of the
// script.  A fault of the script is a fatal error that names the line.
LineKind ReadScriptLine(DepIO::File script, ScriptLine& line);

}  // namespace PkgScript
