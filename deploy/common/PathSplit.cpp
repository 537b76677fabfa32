#include "deploy/common/PathSplit.h"

#include <cstring>

#include "natcomp/util/Module.h"

namespace PathSplit {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void CopyPart(std::span<const char> path, std::uint32_t pos, std::uint32_t len, std::span<char> buffer) {
  if (buffer.empty()) return;
  std::size_t n = len < buffer.size() ? len : buffer.size();
  std::memcpy(buffer.data(), path.data() + pos, n);
  if (n < buffer.size()) buffer[n] = '\0';
}

}  // namespace

void Init() { NC_INIT_ONCE(); }

PathParts Split(std::span<const char> path) {
  PathParts p{};
  std::uint32_t len = static_cast<std::uint32_t>(strnlen(path.data(), path.size()));
  if (len == 0) return p;
  // The last '.', '\' or ':' from index len-1 down to 1.
  std::uint32_t i = len - 1;
  while (i > 0 && path[i] != '.' && path[i] != '\\' && path[i] != ':') --i;
  std::uint32_t end = len;
  if (path[i] == '.') {
    p.extPos = i + 1;
    p.extLen = len - i - 1;
    end = i;
  }
  std::uint32_t j = i;
  while (j > 0 && path[j] != '\\' && path[j] != ':') --j;
  if (path[j] == '\\') {
    p.namePos = j + 1;
    p.nameLen = end - j - 1;
    p.dirLen = j;
    if (j == 2 && path[1] == ':') {
      if (!IsLetter(path[0])) return p;
      p.dirLen = 3;
    } else if (j == 0) {
      p.dirLen = 1;
    }
  } else if (path[j] == ':') {
    if (j != 1 || !IsLetter(path[0])) return p;
    p.namePos = 2;
    p.nameLen = end - 2;
    p.dirLen = 2;
  } else {
    p.nameLen = end;
  }
  p.ok = p.nameLen + p.extLen > 0;
  return p;
}

void GetDir(std::span<const char> path, std::span<char> buffer) {
  PathParts p = Split(path);
  CopyPart(path, p.dirPos, p.ok ? p.dirLen : 0, buffer);
}

void GetName(std::span<const char> path, std::span<char> buffer) {
  PathParts p = Split(path);
  CopyPart(path, p.namePos, p.ok ? p.nameLen : 0, buffer);
}

}  // namespace PathSplit
