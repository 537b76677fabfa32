// Files inside zip archives (class archives such as .zip and .jar files),
// seen as files and directories of the file system.
//
// A descriptor names one entry or directory inside one archive; the chain
// starts at the root descriptor of an archive (OpenArchive), which has an
// empty path and the directory flag.  Entries are read whole into memory
// when they are opened; archive entries cannot be written.  Every access
// to the archive goes through the zip reader (platform/arcread).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "natcomp/env/xiFiles.h"
#include "platform/arcread/ArcRead.h"

namespace xmZip {

using xiFiles::Chars;

class RawFileDesc;

class FileDescriptorDesc : public xiFiles::FileDescriptorDesc {
public:
  nc::String archive;                     // portable name of the archive, shared with the parent
  nc::String path;                        // "/"-separated, no leading or trailing "/"
  arcread::ZIP_Handle handle = 0;         // 0: none
  arcread::ZIP_Entry* entry = nullptr;    // the entry of this path, if any
  bool isDir = false;
  std::uint32_t openStatus = 0;           // written by ZIP_Open

  void OpenSym() override;
  void OpenRaw() override;
  void OpenText() override;
  // Every entry below the path (the whole archive at the root), with the
  // path and its "/" cut off.
  bool IterateDir(xiFiles::DirIterator& iterator) override;
  // The descriptor of name inside this directory: a directory when the
  // archive holds name/ or entries below it, a file when it holds name.
  xiFiles::FileDescriptorDesc* Child(Chars name) override;
  bool IsDir() override;
  bool Exists() override;
  void FileTime(std::int32_t& time) override;
  // The host form of the archive, ":/", then the path.
  nc::String Name() override;

private:
  // The entry's bytes into data; FALSE with message set when the entry
  // cannot be read.
  template <class T>
  bool ReadWhole(std::vector<T>& data, nc::String& message);
  // The entry's whole content as a raw file; nullptr with message set when
  // the entry cannot be read.
  RawFileDesc* ReadRaw(nc::String& message);
};

class RawFileDesc : public xiFiles::RawFileDesc {
public:
  std::int32_t pos = 0;
  std::vector<std::uint8_t> data;  // the entry's whole content

  void Close() override;
  void SetPos(std::int32_t position) override;
  std::int32_t GetPos() override;
  std::int32_t Length() override;
  void Write(xiFiles::Bytes bytes, std::int32_t offset, std::int32_t n) override;  // internal error
  void Read(xiFiles::MutBytes bytes, std::int32_t offset, std::int32_t n) override;
};

class TextFileDesc : public xiFiles::TextFileDesc {
public:
  std::int32_t pos = 0;
  std::vector<char> text;
  std::int16_t column = 0;
  std::int16_t pendingSpaces = 0;
  std::int16_t tabStop = 8;

  void Close() override;
  std::int32_t Length() override;
  void ReadLine(std::span<char> line) override;
};

// The root descriptor of an archive (portable name).  An archive that
// cannot be opened gives a descriptor in which nothing exists.
FileDescriptorDesc* OpenArchive(Chars archiveName);

void Init();

}  // namespace xmZip
