// Directories: the parent of a name, and making a directory together with
// all its missing parents.
#pragma once

#include "natcomp/env/xiFiles.h"

namespace Dirs {

// A walker that looks for one entry: the walk stops at the entry named
// target; found and isDir tell what was seen.
class DirIter : public xiFiles::DirIterator {
public:
  nc::String target;
  bool found = false;
  bool isDir = false;

  bool Visit(xiFiles::Chars name, bool isDir_) override;
};

// The part of the name before its last "/", when that "/" is at index 1
// or later; NIL otherwise.
nc::String ParentDir(const nc::String& name);

// Creates the directory (CreateDir of the file system).
bool MakeDir(const nc::String& name);

// TRUE when the directory exists or was made, its missing parents first.
bool MakeDirs(const nc::String& name);

void Init();

}  // namespace Dirs
