// The setups' small rules: the numeric form of a version id, the
// requirement of an installed Java runtime, the absolute-path test of the
// -J option, the two destination directories with the paths built from
// them, and whether an installed run-time file is replaced by the
// package's copy.
//
// A path built from a record's name never leaves its directory and names
// what it says on Windows: names that are absolute, carry a drive letter
// or a ':' at all, or have a component that Windows would not keep as
// written (such as "..", "x.", "aux.txt" or one with a wildcard) are
// refused, and so is a path longer than a Windows path may be.  Both are
// fatal errors, raised before the file is touched.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "deploy/common/PeekExe.h"

namespace InstconAdd {

using Text = std::span<const char>;

// Longest path the setups build.
inline constexpr std::size_t kMaxPath = 259;

void Init();
// Forgets what an earlier run of a program in this process left (and what
// the modules below it keep).
void Reset();

// The value of the text's leading decimal digits: 0 when it starts with
// none, and 0 when they overflow 32 bits (no valid id is that large).
std::uint32_t ParseVersionId(Text text);

// Requires an installed Java runtime of the stamp's version index, found
// through kovini.ini or the registry; fatal when there is none.
void CheckJdk(const PeekExe::VERSIONSTAMP& stamp);

// Whether a path is a full path of the form D:\dir..., without ':' after
// the drive and without doubled '\'.  Every '/' in the text becomes '\'.
bool IsAbsPath(std::span<char> path);

// Set the run-time home and the target directory; a '\' is appended to a
// non-empty text that ends with neither '\' nor '/'.  A directory too long
// for any path below it is fatal.
void SetKovHomeDir(Text dir);
void SetTargetDir(Text dir);
const std::string& KovHomeDir();
const std::string& TargetDir();

// Whether a record's name stays inside the directory it is put under.
bool IsSafeName(Text name);
// Why a name is not safe, as a sentence for a message; empty when it is.
std::string WhyUnsafe(Text name);

// Run-time home + name, target directory + name, and run-time home +
// "bin\JRE" + the stamp's Java version + "\" + name.  An unsafe name or a
// path over the limit is fatal.
std::string KovHomePath(Text name);
std::string TargetPath(Text name);
std::string JrePath(Text name, const PeekExe::VERSIONSTAMP& stamp);

// Whether the installed run-time file at path is replaced by the package's
// copy of version number text: only when the installed file's product
// version is lower.  Every doubt keeps the file, with a warning.
bool Q_Replace(Text path, Text numberText);

}  // namespace InstconAdd
