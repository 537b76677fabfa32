#include "natcomp/env/xcStr.h"

#include <cstring>

#include "natcomp/util/JFormOut.h"
#include "natcomp/util/Module.h"

namespace xcStr {

namespace {

// The formatter's line-end selector.  After the library's Initialize the
// line end of these texts is the single character 10 (not CR LF): the
// formatter gives "\n" as the selector character itself for every selector
// other than '0', '1' and '2', so the selector is that character.
constexpr char kLineEnd = '\n';

void Format(desc_rec& target, std::span<const char> format, const nc::Args& args) {
  JFormOut::FormatToWriter(
      [&target](std::span<const char> chars, std::int32_t count) { FormatOut(target, chars, count); },
      format, kLineEnd, args);
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  JFormOut::Init();
}

void FormatOut(desc_rec& target, std::span<const char> chars, std::int32_t count) {
  NC_ASSERT(count >= 0 && static_cast<std::size_t>(count) <= chars.size());
  if (target.text != nullptr) {
    if (static_cast<std::int64_t>(target.length) + count > target.high) {
      nc::String fresh = nc::NewChars(target.length + count + 32);
      if (target.length > 0) {
        std::memcpy(fresh->data(), target.text->data(), static_cast<std::size_t>(target.length));
      }
      target.text = std::move(fresh);
      target.high = target.text->places() - 1;
    }
    std::memcpy(target.text->data() + target.length, chars.data(), static_cast<std::size_t>(count));
    target.length += count;
  } else if (target.buffer != nullptr) {
    for (std::int32_t i = 0; i < count && target.length < target.high; ++i) {
      target.buffer[target.length++] = chars[static_cast<std::size_t>(i)];
    }
  }
}

void DynPrint(nc::String& text, std::span<const char> format, const nc::Args& args) {
  desc_rec target;
  target.text = nc::NewChars(32);
  target.high = 31;
  Format(target, format, args);
  (*target.text)[target.length] = '\0';
  text = target.text;
}

void BufPrint(std::span<char> buffer, std::span<const char> format, const nc::Args& args) {
  desc_rec target;
  target.buffer = buffer.data();
  target.high = static_cast<std::int32_t>(buffer.size()) - 1;
  Format(target, format, args);
  if (!buffer.empty()) buffer[static_cast<std::size_t>(target.length)] = '\0';
}

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexLetter(char c) { return c >= 'A' && c <= 'F'; }
// A character that can stand in a number: a digit, A-F or the hexadecimal mark H.
bool IsNumberChar(char c) { return IsDigit(c) || IsHexLetter(c) || c == 'H'; }

// One of the three readings of the digits; saturates far above 32 bits.
struct Reading {
  std::uint64_t value = 0;
  bool allowed = true;
  void Add(std::uint64_t base, std::uint64_t digit) {
    constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;
    value = value >= kSaturated ? kSaturated : value * base + digit;
  }
};

}  // namespace

bool StrToInt(std::span<const char> text, std::int32_t& value) {
  auto at = [&text](std::size_t i) { return Upper(i < text.size() ? text[i] : '\0'); };
  std::size_t i = 0;
  while (at(i) == ' ') ++i;
  if (at(i) == '\0') return false;
  bool negative = false;
  if (at(i) == '-' || at(i) == '+') {
    negative = at(i) == '-';
    ++i;
  }
  // A number starts with a number character; a letter must be followed by one.
  if (!IsNumberChar(at(i))) return false;
  if (!IsDigit(at(i)) && !IsNumberChar(at(i + 1))) return false;

  Reading decimal, hexadecimal, octal;
  enum { kDecimal, kHexadecimal, kOctal } form = kDecimal;
  int digits = 0;
  for (;; ++i) {
    const char c = at(i);
    // "B" or "C" with no number character after it ends an octal number.
    if ((c == 'B' || c == 'C') && !IsNumberChar(at(i + 1))) {
      form = kOctal;
      break;
    }
    std::uint64_t d;
    if (IsDigit(c)) {
      d = static_cast<std::uint64_t>(c - '0');
      if (d >= 8) octal.allowed = false;
    } else if (IsHexLetter(c)) {
      d = static_cast<std::uint64_t>(c - 'A' + 10);
      decimal.allowed = false;
      octal.allowed = false;
    } else {
      if (c == 'H') form = kHexadecimal;
      break;
    }
    decimal.Add(10, d);
    hexadecimal.Add(16, d);
    octal.Add(8, d);
    ++digits;
  }
  // A mark alone ("H1") holds no digit and is no number.
  if (digits == 0) return false;

  std::uint32_t bits;
  if (form == kDecimal) {
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    if (!decimal.allowed || decimal.value > limit) return false;
    bits = static_cast<std::uint32_t>(decimal.value);
  } else {
    const Reading& r = form == kHexadecimal ? hexadecimal : octal;
    if (!r.allowed || r.value > 0xFFFFFFFFu) return false;
    bits = static_cast<std::uint32_t>(r.value);
  }
  if (negative) bits = 0u - bits;
  value = static_cast<std::int32_t>(bits);
  return true;
}

}  // namespace xcStr
