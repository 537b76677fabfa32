// Raw and text files on disk, and their managers.
//
// Every file opened for writing is written under a temporary name in its
// target directory ("xtmp_<ext>_<process>.<n>") and only takes its final
// name at CloseNew, by an atomic rename over the old file; a compared file
// whose contents did not change is discarded and the old file keeps its
// time stamp.  Text files are read whole into memory and split into lines
// with TAB expansion.  Failures to open leave the file NIL and a short
// English text in the manager's message.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "natcomp/env/xiFiles.h"
#include "platform/win32/Win32.h"

namespace xmISOFM {

using xiFiles::Chars;

class RawDesc : public xiFiles::ManagerDesc {
public:
  void Open(Chars name, bool write) override;
};

class TextDesc : public xiFiles::ManagerDesc {
public:
  void Open(Chars name, bool write) override;
};

class RawFileDesc : public xiFiles::RawFileDesc {
public:
  win32::HANDLE channel = nullptr;
  nc::String tempName;        // portable; NIL when reading
  bool writeFailed = false;   // a write did not reach the file: never kept

  void Close() override;
  void CloseNew(bool keep, bool compare, nc::String& message) override;
  void SetPos(std::int32_t position) override;
  std::int32_t GetPos() override;
  std::int32_t Length() override;
  void Write(xiFiles::Bytes bytes, std::int32_t offset, std::int32_t n) override;
  void Read(xiFiles::MutBytes bytes, std::int32_t offset, std::int32_t n) override;
};

class TextFileDesc : public xiFiles::TextFileDesc {
public:
  win32::HANDLE channel = nullptr;  // closed right after reading
  nc::String tempName;
  std::vector<char> text;           // the whole file when reading
  std::int32_t pos = 0;
  std::int16_t column = 0;
  std::int16_t pendingSpaces = 0;
  std::int16_t tabStop = 8;
  bool writeFailed = false;

  void Close() override;
  void CloseNew(bool keep, bool compare, bool byLookup, nc::String& message) override;
  void Flush() override;
  std::int32_t Length() override;
  void ReadLine(std::span<char> line) override;
  void Print(Chars format, const nc::Args& args) override;
};

// The number of the next temporary name (153 at start, modulo 1000).
extern std::int16_t tempCounter;

// "\"<n>\" <text of the result>", cut to 127 characters.
nc::String OpenMessage(Chars n, std::int32_t result);

// A new temporary name in the name's directory (made with its parents).
nc::String TempName(Chars name);

// Ends a new file whose channel is closed: keeps it under its final name,
// or discards it (see CloseNew).  message: NIL on success, else the name.
void FinishNewFile(xiFiles::FileDesc* file, const nc::String& tempName, bool keep, bool compare,
                   bool byLookup, bool intact, nc::String& message);

// Whether the temporary file holds exactly the bytes of the final file.
bool SameContents(const nc::String& tempName, const nc::String& finalName, bool byLookup);

// The tab width: the equation TABSTOP, 8 when unset, not a number, out of
// 1..32767; 1 when the shell is active.
std::int16_t TabStop();

// Reads the next line (or the next piece of a long one) of a text held in
// memory into line, expanding TABs; the state of the reading is passed in.
// Sets res (0 piece delivered, 1 end of text, 2 end of line) and count.
// line needs room for at least one character and the NUL.
void ReadTextLine(std::span<const char> text, std::int32_t& pos, std::int16_t& column,
                  std::int16_t& pendingSpaces, std::int16_t tabStop, std::span<char> line,
                  std::int16_t& res, std::int32_t& count);

// Makes rawManager and textManager.
void SetManagers();

void Init();

}  // namespace xmISOFM
