#include "natcomp/env/Dirs.h"

#include "natcomp/util/Fail.h"
#include "natcomp/util/JStrings.h"
#include "natcomp/util/Module.h"

namespace Dirs {

bool DirIter::Visit(xiFiles::Chars name, bool isDir_) {
  found = target && nc::TextOf(name) == target->Text();
  isDir = isDir_;
  return found;
}

nc::String ParentDir(const nc::String& name) {
  if (!name) return nullptr;
  std::int32_t i = JStrings::LastIndexOfChar(name, '/');
  return i >= 1 ? JStrings::Substring(name, 0, i) : nullptr;
}

bool MakeDir(const nc::String& name) {
  return nc::Nil(xiFiles::fs)->CreateDir(name ? name->span() : std::span<const char>());
}

bool MakeDirs(const nc::String& name) {
  if (name && nc::Nil(xiFiles::fs)->Exists(name->span())) return true;
  nc::String parent = ParentDir(name);
  if (!parent) return MakeDir(name);
  return MakeDirs(parent) && MakeDir(name);
}

void Init() {
  NC_INIT_ONCE();
  xiFiles::Init();
  JStrings::Init();
}

}  // namespace Dirs
