// Dynamic strings of the compiler.
//
// A dynamic string is a reference to a heap character array that knows its
// number of places; its text is the characters before the first NUL (the
// whole array when there is none).  NIL is the empty reference.  Strings are
// shared by reference and freed when the last reference goes.
//
// A fixed character array passed by value ("characters") is a
// std::span<const char>: its text likewise ends at its first NUL.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "natcomp/util/Fail.h"

namespace nc {

class CharArray {
public:
  explicit CharArray(std::int32_t places)
      : places_(places < 0 ? 0 : places), data_(new char[places_ + 1]()) {}
  CharArray(const CharArray&) = delete;
  CharArray& operator=(const CharArray&) = delete;

  std::int32_t places() const { return places_; }
  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }

  // The text: always NUL-terminated, since one hidden place follows the last.
  const char* c_str() const { return data_.get(); }
  // Number of characters before the first NUL (or places when none).
  std::int32_t TextLength() const {
    return static_cast<std::int32_t>(strnlen(data_.get(), static_cast<std::size_t>(places_)));
  }
  std::string_view Text() const { return {data_.get(), static_cast<std::size_t>(TextLength())}; }

  // Checked element access: an index outside 0..places-1 is an internal failure.
  char& operator[](std::int32_t i) { return data_[Idx(i, places_)]; }
  char operator[](std::int32_t i) const { return data_[Idx(i, places_)]; }

  std::span<char> span() { return {data_.get(), static_cast<std::size_t>(places_)}; }
  std::span<const char> span() const { return {data_.get(), static_cast<std::size_t>(places_)}; }

private:
  std::int32_t places_;
  std::unique_ptr<char[]> data_;  // places_ + 1 characters, the last always NUL
};

using String = std::shared_ptr<CharArray>;

// A new string of the given number of places, all NUL.
inline String NewChars(std::int32_t places) { return std::make_shared<CharArray>(places); }

// A new string of text length + 1 places holding the text and a NUL.
inline String StrOf(std::string_view text) {
  String s = NewChars(static_cast<std::int32_t>(text.size()) + 1);
  if (!text.empty()) std::memcpy(s->data(), text.data(), text.size());
  return s;
}

// The text of a character array: up to its first NUL or its end.
inline std::string_view TextOf(std::span<const char> a) {
  return {a.data(), strnlen(a.data(), a.size())};
}
inline std::span<const char> Chars(const char* text) {
  return {text, std::strlen(text) + 1};
}

}  // namespace nc
