// Where the Java runtimes and the run-time files live.
//
// Installed Java runtimes are found through kovini.ini ([KOV]
// JRE_<version>_Home) and the registry (the JavaHome values of the
// JavaSoft keys), and every candidate directory is checked by the sizes of
// characteristic files.  kovini.ini is opened, created and written here
// with the keys [KOV] KOV_Home and [KOV] JRE_<version>_Home; every key set
// is recorded in the uninstall log as an INIKEY line.
//
// Version indexes are the Java runtime indexes 1..14 of version stamps;
// their names are PeekExe::JdkVersionName's.
#pragma once

#include <cstdint>
#include <span>

#include "deploy/common/DepIO.h"

namespace DepRegistry {

using Text = std::span<const char>;

// Paths handled here have at most this many characters.
inline constexpr std::size_t kMaxPath = 259;

void Init();
// Forgets what an earlier run of a program in this process left (and what
// the modules below it keep).
void Reset();

// A fixed Java runtime directory answers every runtime question (Pkglist's
// hidden option); an empty text clears it.
void SetFixedJavaHome(Text dir);

// Opens "kovini.ini" along PATH.  Found but not writable when write access
// is wanted: fatal.
void CheckIniAccess(bool write);
bool IniOpen();

// [KOV] KOV_Home into the buffer; false when kovini.ini is not open, the
// key is missing, or its value does not fit a path.
bool GetKovHome(std::span<char> buffer);

// A runtime of the version index named by kovini.ini's JRE key and
// accepted by IsJreOfVersion.  An index outside 1..14 is fatal.
bool FindJreHomeInIni(std::span<char> buffer, std::uint32_t index);
// A runtime of the version index named by the registry: the Runtime
// Environment key's JavaHome, else the Development Kit's JavaHome + "\jre".
bool FindJavaHome(std::span<char> buffer, std::uint32_t index);
// Its two halves: the Runtime Environment key alone, the Development Kit
// key alone.
bool FindJreHome(std::span<char> buffer, std::uint32_t index);
bool FindJdkHome(std::span<char> buffer, std::uint32_t index);
// The program-files folder: the registry's ProgramFilesDir of
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion, else "C:\".
void GetProgramFilesDir(std::span<char> buffer);
// Whether a directory holds a Java runtime of the version index, judged by
// the sizes of its characteristic files.
bool IsJreOfVersion(Text dir, std::uint32_t index);
// A full path on an existing drive, without wildcards, stray ':' or a blank
// before a '\'.
bool IsUsablePath(Text path);
// Whether dir\lib\rt.jar has one of the two sizes of the index (6..14).
bool CheckRtJarSize(Text dir, std::uint32_t index);

// Creates home\bin\kovini.ini when no kovini.ini is open; fatal on failure.
void CreateKovIni(Text home);
// Sets [KOV] KOV_Home, and [KOV] JRE_<version>_Home, each with its INIKEY
// line in the log (none: no line).  With noCreate the key is only traced.
void WriteKovHome(Text home, DepIO::File log, bool noCreate);
void WriteJreHome(Text dir, Text version, DepIO::File log, bool noCreate);
bool isJreHomeKeyExists(Text version);
// Writes kovini.ini back and closes it.
void WriteCloseIni();

}  // namespace DepRegistry
