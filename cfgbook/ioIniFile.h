// Configuration files of the kovini.ini kind: the header line
// "# KOV Configuration File, ver.1.0", section lines "[name]" and key lines
// name = "value".  One file at a time is loaded into an item list, queried
// and changed in memory, and written back as a whole when it is closed.
#pragma once

#include <cstdint>

namespace ioIniFile {

// The header line every configuration file starts with.
inline constexpr char kHeader[] = "# KOV Configuration File, ver.1.0";
// Longest line the reader accepts (without its line end).
inline constexpr int kMaxLine = 2047;
// Longest file name kept.
inline constexpr int kMaxName = 512;

void Init();
// Resets the module state; an open file is let go without writing it back.
void init();

// Searches the directories of the environment variable PATH for the named
// file and loads the first one that reads as a configuration file:
// 0 found (and open), 1 not found, 2 found but not writable when write
// access was wanted.
std::int32_t OpenIniFile(const char* name, std::int32_t write);
// Opens exactly the named file, as OpenIniFile opens the one it finds: 0
// found and loaded, 1 not found, 2 not writable when write access was
// wanted, 3 no configuration file (_queryDamagedIniFile says where).
std::int32_t OpenIniFileAt(const char* name, std::int32_t write);
// Closes the current file, creates the named file empty and keeps it open:
// 1 created, 0 failed.
std::int32_t CreateIniFile(const char* name);
// Writes the list back when it changed (to a temporary file in the same
// directory that then replaces the file; a file with several names is
// rewritten in place once the temporary file showed that the text fits),
// closes the file, empties the list.  A file opened with write access is
// locked from OpenIniFile to here, so that programs changing one file
// take their turns.  LastWriteError tells why the last close could not
// write the file back (the system's error code; 0 when it did, or had
// nothing to write): the file then stays as it was.
void CloseIniFile();
std::uint32_t LastWriteError();

std::int32_t GetKeyValue(const char* section, const char* key, char* buf, std::int32_t size);
// Sets a key, adding the section at the end and the key at the front of
// its section when missing: 1 done; 0 refused, nothing changed, when the
// section, key or value could not be read back from the written file.
std::int32_t SetKeyValue(const char* section, const char* key, const char* value);
std::int32_t DeleteKey(const char* section, const char* key);
std::int32_t GetNumberOfKeys(const char* section);
std::int32_t GetKeyByIndex(const char* section, std::int32_t index, char* name, std::int32_t nameSize,
                           char* value, std::int32_t valueSize);
std::int32_t QueryIniFileName(char* buf, std::int32_t size);
// The last file OpenIniFile found but could not open for writing; buf must
// hold kMaxName + 1 characters.
void _queryROIniFileName(char* buf);
// The last file OpenIniFile or OpenIniFileAt found that does not read as a
// configuration file (buf must hold kMaxName + 1 characters), and the
// number of its first line at fault; 0 and an empty name when there was
// none.
std::int32_t _queryDamagedIniFile(char* buf);

}  // namespace ioIniFile
