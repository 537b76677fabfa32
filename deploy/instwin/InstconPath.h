// Putting a directory on the system PATH: on Windows NT the machine-wide
// Path value of the registry, followed by a broadcast of the change; on
// Windows 9x the PATH lines of the Windows drive's autoexec.bat.
//
// PATH texts are handled at any length.  Nothing here is fatal: a key that
// cannot be opened, a Path value that cannot be read, an autoexec.bat that
// is missing or cannot be read or written make AddToPath answer 0, and
// nothing is changed.  autoexec.bat is rewritten into a new file that
// replaces the old one only when it is complete.
#pragma once

#include <cstddef>
#include <string>

namespace InstconPath {

// Sets the autoexec name: the Windows directory's drive (C without one)
// followed by ":\autoexec.bat".
void Init();
const std::string& AutoexecName();

// Whether GetVersionExA says Windows NT (a failing call says not).
bool IsWindowsNT();

// Adds the directory (and ';') to PATH: 0 failure, 1 added, 2 added but
// the environment may be too small for the longer PATH.
int AddToPath(const std::string& dir);
// Whether the directory is an entry of this process's "path" variable.
bool IsInPath(const std::string& dir);

// The next entry of a PATH text from `pos`: ';' and then blanks skipped,
// '"' left out, one trailing '\' or '/' dropped from an entry longer than
// 3 characters.  False at the end; `pos` is left on the ';' after it.
bool NextPathItem(const std::string& path, std::size_t& pos, std::string& item);
// Equal but for ASCII case and '/' for '\'.
bool SameDir(const std::string& a, const std::string& b);
// Appends the entry to a line of autoexec.bat that sets PATH outright
// (PATH=..., SET PATH=..., any case), after its last non-blank character
// and a ';'; false (line unchanged) for every other line, and for one that
// extends PATH already (%PATH%).
bool ParsePathLine(std::string& line, const std::string& entry);
// Adds the entry to autoexec.bat: the PATH lines get it, or else a line
// "SET PATH=%PATH%;" + entry is added; then ProbeEnvSize.
int AddToAutoexec(const std::string& entry);
// 1 when this process's PATH can grow by the entry and some more, else 2;
// the PATH is left as it was.
int ProbeEnvSize(const std::string& entry);

}  // namespace InstconPath
