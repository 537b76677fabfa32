#include "natcomp/util/Fail.h"

#include <cstring>

namespace nc {

const char* SourceName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void AssertFailed(const char* file, int line, int code) {
  const char* src = SourceName(file);
  std::string text = "ASSERT(FALSE," + std::to_string(code) + ") at line " +
                     std::to_string(line) + " of " + src;
  throw InternalFailure(src, line, code, std::move(text));
}

void GuardFailed(const char* what, int code, const std::source_location& where) {
  const char* src = SourceName(where.file_name());
  int line = static_cast<int>(where.line());
  std::string text = std::string(what) + " at line " + std::to_string(line) + " of " + src;
  throw InternalFailure(src, line, code, std::move(text));
}

}  // namespace nc
