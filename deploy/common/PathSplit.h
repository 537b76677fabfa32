// Splits a Windows file name into directory, name and extension by
// character positions.  Separators are '\' and ':' only.
#pragma once

#include <cstdint>
#include <span>

namespace PathSplit {

struct PathParts {
  bool ok;                // name or extension non-empty, any drive letter valid
  std::uint32_t dirPos;   // always 0
  std::uint32_t dirLen;   // no trailing separator, except for "\" and "D:\"
  std::uint32_t namePos;
  std::uint32_t nameLen;  // without the extension and its dot
  std::uint32_t extPos;   // after the dot
  std::uint32_t extLen;
};

void Init();

// The path's text ends at its first NUL or at the array's end.
PathParts Split(std::span<const char> path);
// The directory or name part, cut to the buffer and NUL-terminated when
// there is room; "" when Split reports not ok.
void GetDir(std::span<const char> path, std::span<char> buffer);
void GetName(std::span<const char> path, std::span<char> buffer);

}  // namespace PathSplit
