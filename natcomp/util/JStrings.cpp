#include "natcomp/util/JStrings.h"

#include "natcomp/util/Module.h"

namespace JStrings {

void Init() { NC_INIT_ONCE(); }

namespace {

const nc::CharArray& Chars(const nc::String& s) { return *nc::Nil(s.get()); }

std::int32_t TextLength(std::span<const char> a) {
  return static_cast<std::int32_t>(nc::TextOf(a).size());
}

}  // namespace

std::int32_t IndexOfChar(const nc::String& s, char c) { return IndexOfCharFrom(s, c, 0); }

std::int32_t IndexOfCharFrom(const nc::String& s, char c, std::int32_t from) {
  const nc::CharArray& a = Chars(s);
  NC_ASSERT(from >= 0);
  const std::int32_t length = a.TextLength();
  for (std::int32_t i = from; i < length; ++i) {
    if (a[i] == c) return i;
  }
  return -1;
}

std::int32_t IndexOfString(const nc::String& s, std::span<const char> pattern, std::int32_t from) {
  const std::int32_t length = Chars(s).TextLength();
  for (std::int32_t i = from; i < length; ++i) {
    if (RegionMatches(s, pattern, i)) return i;
  }
  return -1;
}

std::int32_t LastIndexOfChar(const nc::String& s, char c) {
  return LastIndexOfCharFrom(s, c, Chars(s).TextLength() - 1);
}

std::int32_t LastIndexOfCharFrom(const nc::String& s, char c, std::int32_t from) {
  const nc::CharArray& a = Chars(s);
  NC_ASSERT(from < a.places());
  for (std::int32_t i = from; i >= 0; --i) {
    if (a[i] == c) return i;
  }
  return -1;
}

bool RegionMatches(const nc::String& s, std::span<const char> pattern, std::int32_t pos) {
  const nc::CharArray& a = Chars(s);
  const std::int32_t n = TextLength(pattern);
  if (pos < 0 || a.TextLength() < static_cast<std::int64_t>(pos) + n) return false;
  for (std::int32_t i = 0; i < n; ++i) {
    if (a[pos + i] != pattern[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}

nc::String Substring(const nc::String& s, std::int32_t begin, std::int32_t end) {
  const nc::CharArray& a = Chars(s);
  NC_ASSERT(begin >= 0 && begin <= end && end <= a.places());
  nc::String r = nc::NewChars(end - begin + 1);
  for (std::int32_t i = begin; i < end; ++i) (*r)[i - begin] = a[i];
  return r;
}

nc::String NewString(std::span<const char> a) { return nc::StrOf(nc::TextOf(a)); }

}  // namespace JStrings
