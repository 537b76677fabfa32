// The host file system: portable names, lookup rules and disk descriptors.
//
// Implements the file-system interface of xiFiles for the host (Windows
// paths with drive letters, the "UNC" file system).  Names stay in the
// portable "/"-separated form and are converted by PFNConv whenever they
// go to the operating system (through the Win32 layer) or come from it.
//
// Lookup rules say where files of a given name are searched for and where
// they are written: each rule is a wildcard pattern, "=" and a list of
// directories ("*.obj=D:\out"), and rules are grouped in nested levels.
// Rules of an inner level are consulted before those of outer levels, and
// within a level in the order they were added.
#pragma once

#include <cstdint>

#include "natcomp/env/xiFiles.h"

namespace xmFS {

using xiFiles::Buffer;
using xiFiles::Chars;

// One directory of a list (portable form).
class DirDesc : public nc::Managed {
public:
  nc::String name;
  DirDesc* next = nullptr;
};

// One lookup rule.
class NodeDesc : public nc::Managed {
public:
  nc::String pattern;       // the compiled wildcard expression (host case)
  DirDesc* dirs = nullptr;  // in the order written; may be empty
  std::int16_t level = 0;   // level at which the rule was added
  NodeDesc* next = nullptr;
};

// A file or directory on disk, named but not opened.
class FileDescriptorDesc : public xiFiles::FileDescriptorDesc {
public:
  FileDescriptorDesc* next = nullptr;  // chains the files one search found
  nc::String name;

  void OpenSym() override;
  void OpenRaw() override;
  void OpenText() override;
  bool IterateDir(xiFiles::DirIterator& iterator) override;
  xiFiles::FileDescriptorDesc* Child(Chars sub) override;
  // Any existing file or directory counts.
  bool IsDir() override;
  bool Exists() override;
  void FileTime(std::int32_t& time) override;
  nc::String Name() override;
};

class FileSysDesc : public xiFiles::FileSysDesc {
public:
  NodeDesc* rules = nullptr;     // innermost level first
  std::int16_t level = 0;
  std::int32_t counter = 0;      // the last number NextNumber handed out
  DirDesc* pathDirs = nullptr;   // directories of FindOnPath, built on first use

  std::int32_t NextNumber() override;
  xiFiles::FileDescriptorDesc* NewDescriptor(nc::String name) override;
  bool MakeNameBuf(Chars dir, Chars name, Chars ext, Buffer& out) override;
  bool GetExtBuf(Chars name, Buffer& out) override;
  bool GetDirBuf(Chars name, Buffer& out) override;
  bool GetBaseNameBuf(Chars name, Buffer& out) override;
  bool SplitNameBuf(Chars name, Buffer& dir, Buffer& base, Buffer& ext) override;
  void FullPathBuf(Chars name, std::span<char> out) override;
  void TargetCaseName(Chars name, nc::String& out) override;
  void HostCaseName(Chars name, nc::String& out) override;
  void FromHostName(Chars name, nc::String& out) override;
  void ToTargetName(Chars name, nc::String& out) override;
  void ToHostName(Chars name, nc::String& out) override;
  void FileTime(Chars name, std::int32_t& time, bool& exists) override;
  void PopLookupLevel() override;
  void PushLookupLevel() override;
  void AddLookupRule(Chars rule, std::int32_t& errorPos) override;
  void OutputDirBuf(Buffer name, Buffer& out) override;
  void OutputNameBuf(Buffer name, Buffer& out) override;
  void FindOnPath(Chars name, nc::String& out) override;
  void FindInProgramDir(Chars ext, nc::String& out) override;
  bool Exists(Chars name) override;
  xiFiles::FileDescriptorDesc* FindAll(Chars name, Chars matchName) override;
  xiFiles::FileDescriptorDesc* Find(Chars name) override;
  bool IterateDir(Chars dir, xiFiles::DirIterator& iterator) override;
  bool RemoveDir(Chars name) override;
  bool CreateDir(Chars name) override;

private:
  struct Split;
  bool SplitForLookup(Chars name, Split& s);
  bool Matches(const NodeDesc* rule, const Split& s);
  FileDescriptorDesc* SearchDirs(DirDesc* dirs, Chars base, Chars ext, std::int32_t& index);
  FileDescriptorDesc* FindInRules(Chars name);
  // The first matching rule that decides where output file s goes. Under
  // OVERWRITE that is a rule with an existing copy (existing and index as
  // SearchDirs gives them); otherwise a rule whose directory is not inside
  // an archive. nullptr when no rule decides.
  NodeDesc* OutputRule(const Split& s, FileDescriptorDesc*& existing, std::int32_t& index);
  DirDesc* ParseDirList(Chars text, std::int32_t start, std::int32_t& errorPos);
  nc::String ProgramName();
};

// Makes the one file system into xiFiles::fs.
void SetManagers();

// The warning reported for a lookup directory that does not exist.
inline constexpr std::int32_t kMissingLookupDir = 461;

void Init();

}  // namespace xmFS
