// The file vocabulary of the compiler.
//
// Abstract files (raw byte files with a position, line-oriented text
// files), the managers that open them, descriptors of files found on disk or
// in archives, the directory walker and the file-system interface through
// which every module builds, splits, converts and looks up file names.
// The records here are interfaces: their operations are defaults (most do
// nothing and answer 0, FALSE or NIL; a few are abstract).  The host file
// system (xmFS), the disk files (xmISOFM) and the archive entries (xmZip)
// implement them.
//
// The module also holds the buffered binary stream of symbol files
// (SymFileDesc), its in-memory form (ByteArrayFileDesc) and its manager.
//
// All names that cross these interfaces are portable: components separated
// by "/".  A name is opened on disk only after ToHostName.
//
// "characters" are fixed character arrays passed as spans; their text ends
// at the first NUL or at the end.  A Buffer is a fixed array of 512
// characters, NUL-terminated inside.  Files, descriptors and managers are
// records of the process arena (nc::New); strings are nc::String.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Args.h"
#include "natcomp/util/Heap.h"
#include "natcomp/util/Str.h"

namespace xiFiles {

using Chars = std::span<const char>;
using Bytes = std::span<const std::uint8_t>;
using MutBytes = std::span<std::uint8_t>;

inline constexpr int kBufferPlaces = 512;
using Buffer = std::array<char, kBufferPlaces>;

// Result codes of FileDesc.res.
enum FileResult : std::int16_t {
  kDone = 0,
  kEndOfInput = 1,
  kEndOfLine = 2,
  kStringTooLong = 3,
};

// The root of all files.
class FileDesc : public nc::Managed {
public:
  bool write = false;       // opened for writing; after CloseNew of a symbol or
                            // compared file: the contents changed
  nc::String name;          // portable name it was opened under
  std::int16_t res = 0;     // result of the last read (FileResult)
  std::int32_t count = 0;   // bytes or characters the last read delivered

  virtual void Close();     // abstract
};

// A file of bytes with a position.
class RawFileDesc : public FileDesc {
public:
  // Ends a file opened for writing: by keep and compare it replaces the file
  // of its name or is discarded.  message: NIL on success, else the name.
  virtual void CloseNew(bool keep, bool compare, nc::String& message);  // abstract
  virtual void SetPos(std::int32_t position);
  virtual std::int32_t GetPos();
  virtual std::int32_t Length();
  // Writes n bytes taken from bytes at offset.
  virtual void Write(Bytes bytes, std::int32_t offset, std::int32_t n);
  // Reads up to n bytes into bytes at offset; sets count and res.
  virtual void Read(MutBytes bytes, std::int32_t offset, std::int32_t n);
};

// A file of lines.
class TextFileDesc : public FileDesc {
public:
  virtual void CloseNew(bool keep, bool compare, bool byLookup, nc::String& message);  // abstract
  virtual void Flush();
  virtual std::int32_t Length();
  // Print with "%.*s": at most n characters, fewer when the text ends first.
  virtual void WriteString(Chars s, std::int32_t n);
  // The next line, or the next piece of a long one; sets res and count.
  virtual void ReadLine(std::span<char> line);
  // Formats printf-style with the argument block and writes the result.
  virtual void Print(Chars format, const nc::Args& args);
};

// Opens files of one kind.  After Open the result is in file (NIL on
// failure, with the reason in message; message is not cleared on success).
class ManagerDesc : public nc::Managed {
public:
  FileDesc* file = nullptr;
  nc::String message;

  // The base is the common second half of every implementation: it gives
  // the file made into `file` a copy of the name and the write flag.
  virtual void Open(Chars name, bool write);
};

// A directory walker: Visit is called once per entry; TRUE stops the walk.
class DirIterator : public nc::Managed {
public:
  virtual bool Visit(Chars name, bool isDir);
};

// A file or directory found by the file system, not opened.
class FileDescriptorDesc : public nc::Managed {
public:
  // Opens the file as a symbol file for reading, into symManager->file.
  virtual void OpenSym();
  // Opens it for reading through a raw file, into rawManager->file.
  virtual void OpenRaw();
  // Opens it as a text file, into textManager->file.
  virtual void OpenText();
  virtual bool IterateDir(DirIterator& iterator);
  virtual FileDescriptorDesc* Child(Chars name);
  virtual bool IsDir();
  virtual bool Exists();
  virtual void FileTime(std::int32_t& time);
  virtual nc::String Name();
};

// The file-system interface.  The string forms build on the buffer forms,
// which an implementation overrides; names longer than 511 characters are
// cut to 511 by the forms that pass through a buffer.
class FileSysDesc : public nc::Managed {
public:
  virtual bool SameHostName(Chars a, Chars b);
  virtual bool SameTargetName(Chars a, Chars b);
  virtual std::int32_t NextNumber();
  virtual FileDescriptorDesc* NewDescriptor(nc::String name);
  virtual void MakeName(Chars dir, Chars name, Chars ext, nc::String& out);
  virtual void GetExt(Chars name, nc::String& out);
  virtual void GetDir(Chars name, nc::String& out);
  virtual void GetBaseName(Chars name, nc::String& out);
  virtual void SplitName(Chars name, nc::String& dir, nc::String& base, nc::String& ext);
  virtual bool MakeNameBuf(Chars dir, Chars name, Chars ext, Buffer& out);
  virtual bool GetExtBuf(Chars name, Buffer& out);
  virtual bool GetDirBuf(Chars name, Buffer& out);
  virtual bool GetBaseNameBuf(Chars name, Buffer& out);
  virtual bool SplitNameBuf(Chars name, Buffer& dir, Buffer& base, Buffer& ext);
  virtual void FullPathBuf(Chars name, std::span<char> out);
  virtual void TargetCaseName(Chars name, nc::String& out);
  virtual void HostCaseName(Chars name, nc::String& out);
  virtual void FromHostName(Chars name, nc::String& out);
  virtual void ToTargetName(Chars name, nc::String& out);
  virtual void ToHostName(Chars name, nc::String& out);
  virtual void FileTime(Chars name, std::int32_t& time, bool& exists);
  virtual void PopLookupLevel();
  virtual void PushLookupLevel();
  virtual void AddLookupRule(Chars rule, std::int32_t& errorPos);
  virtual void OutputDir(Chars name, nc::String& out);
  virtual void OutputDirBuf(Buffer name, Buffer& out);
  virtual void OutputName(Chars name, nc::String& out);
  virtual void OutputNameBuf(Buffer name, Buffer& out);
  virtual void FindOnPath(Chars name, nc::String& out);
  virtual void FindInProgramDir(Chars ext, nc::String& out);
  virtual bool Exists(Chars name);
  virtual FileDescriptorDesc* FindAll(Chars name, Chars matchName);
  virtual FileDescriptorDesc* Find(Chars name);
  virtual bool IterateDir(Chars dir, DirIterator& iterator);
  virtual bool RemoveDir(Chars name);
  virtual bool CreateDir(Chars name);
};

// ---------------------------------------------------------------------------
// The symbol-file stream: a buffered binary reader or writer on a raw file,
// with compact encodings of numbers, strings and positions, 16-bit
// length-prefixed blocks and a compare mode in which a file being written
// is checked against the existing file of its name.  Multi-byte values are
// little-endian.

inline constexpr int kSymBufferSize = 1024;
inline constexpr std::int32_t kEndOfInputFault = 445;

class ByteArrayFileDesc;

class SymFileDesc : public FileDesc {
public:
  std::int32_t scratch = 0;        // the last number skipped in the old file
  RawFileDesc* raw = nullptr;      // the underlying file; NIL in memory
  SymFileDesc* old = nullptr;      // the existing file while comparing
  bool same = false;               // comparing, and no difference seen yet
  bool eofIsFault = false;         // the end of the input reports fault 445
  std::int32_t blockStart = -1;    // writing: logical position of the open block's
                                   // length; reading: 0 while a block is open; -1 none
  std::int32_t blockLen = 0;       // writing: bytes since the length field;
                                   // reading: bytes of the block not yet read
  std::int16_t bufIndex = 0;       // writing: bytes held; reading: next byte
  std::int16_t bufFill = 0;        // reading: valid bytes in buffer
  std::int32_t pos = 0;            // logical position
  std::array<std::uint8_t, kSymBufferSize> buffer{};
  nc::String posFileName;          // file that positions refer to implicitly

  void Close() override;
  virtual void CloseNew(bool& keepIfChanged, nc::String& message);
  virtual std::int32_t Length();
  virtual void SkipBlock();
  virtual void EndBlock();
  virtual void BeginBlock();
  virtual void AppendFile(ByteArrayFileDesc* source);
  virtual void SetPos(std::int32_t position);
  virtual std::int32_t GetPos();
  virtual void WritePos(const xiEnv::TPOS& p);
  virtual void SetPosFileName(nc::String fileName);
  virtual void WriteString(Chars s);
  virtual void WriteCard(std::uint32_t x);
  virtual void WriteInt32(std::int32_t x);
  virtual void WriteBytes4(const void* v);
  virtual void WriteBytes2(const void* v);
  virtual void WriteLongReal(double x);
  virtual void WriteReal(float x);
  virtual void WriteBytes(Bytes a);
  virtual void WriteUncompared(std::int32_t x);
  virtual void WriteInt(std::int32_t x);
  virtual void WriteNat(std::int32_t x);
  virtual void WriteNum(std::uint32_t x);
  virtual void WriteByte(std::uint8_t b);
  virtual void ReadPos(xiEnv::TPOS& p);
  virtual void ReadString(std::span<char> s);
  virtual void ReadCard(std::uint32_t& x);
  virtual void ReadInt32(std::int32_t& x);
  virtual void ReadBytes4(void* v);
  virtual void ReadBytes2(void* v);
  virtual void ReadLongReal(double& x);
  virtual void ReadReal(float& x);
  virtual void ReadInt(std::int32_t& x);
  virtual void ReadNat(std::int32_t& x);
  virtual void ReadNum(std::uint32_t& x);
  virtual void PeekByte(std::uint8_t& b);
  virtual void ReadByte(std::uint8_t& b);

protected:
  // Makes the next byte available in buffer; FALSE (with res 1 and the
  // fault when it applies) at the end of the input.
  bool Fill();
  void WriteBuffer();
  void ReportEndOfInput();
  void ReadFixed(void* v, int n);
};

// An in-memory, write-only symbol file collecting bytes in a growing array.
class ByteArrayFileDesc : public SymFileDesc {
public:
  std::int32_t length = 0;            // bytes held
  std::vector<std::uint8_t> bytes;    // its size is the capacity

  void WriteByte(std::uint8_t b) override;
  void WriteBytes(Bytes a) override;
  std::int32_t GetPos() override;
  void SetPos(std::int32_t position) override;       // internal error
  void WriteUncompared(std::int32_t x) override;     // internal error
  void PeekByte(std::uint8_t& b) override;           // internal error
  void ReadByte(std::uint8_t& b) override;           // internal error
  // A new array of n bytes receiving the bytes held (n >= length).
  virtual void Resize(std::int32_t n);
};

class SymManagerDesc : public nc::Managed {
public:
  SymFileDesc* file = nullptr;  // made by the last NewSymFile or OpenSymFile
  nc::String message;           // the raw manager's message of the last failure

  // Returned directly, not through file.
  virtual ByteArrayFileDesc* NewByteArrayFile(std::int32_t capacity);
  virtual void NewSymFile(RawFileDesc* raw, bool write, bool compare);
  virtual void OpenSymFile(Chars name, bool write, bool compare);
};

// ---------------------------------------------------------------------------
// Module variables and procedures.

extern FileSysDesc* fs;              // the host file system (xmFS)
extern ManagerDesc* rawManager;      // disk byte files (xmISOFM)
extern ManagerDesc* textManager;     // disk text files (xmISOFM)
extern SymManagerDesc* symManager;   // made by Init
extern nc::String emptyString;       // only a NUL; shared, never changed

// The name with "~" before every capital A-Z: the base name of a class's
// object file, so that names differing only in case give different files.
nc::String EncodeCapitals(Chars name);

void Init();

}  // namespace xiFiles
