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

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "natcomp/util/Fail.h"

namespace nc {

namespace detail {

// The room of a string's characters: NewChars makes the string's record,
// its reference count and its characters in one allocation, the
// characters last.  The allocator asks for `bytes` more than the record
// and its count take and notes where they begin; the record's constructor
// takes them from there.
struct TailRoom {
  std::size_t bytes = 0;
  char* at = nullptr;
};

template <class T>
class TailAllocator {
public:
  using value_type = T;
  explicit TailAllocator(TailRoom* room) : room_(room) {}
  template <class U>
  TailAllocator(const TailAllocator<U>& other) : room_(other.room()) {}

  T* allocate(std::size_t n) {
    std::size_t head = n * sizeof(T);
    void* p = ::operator new(head + room_->bytes);
    room_->at = static_cast<char*>(p) + head;
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { ::operator delete(p); }

  TailRoom* room() const { return room_; }
  template <class U>
  bool operator==(const TailAllocator<U>& other) const { return room_ == other.room(); }

private:
  TailRoom* room_;  // read only while the string is made
};

}  // namespace detail

class CharArray {
public:
  // Made by NewChars only: the characters are the room its allocation
  // left after the record (places + 1 of them, all NUL).
  CharArray(std::int32_t places, const detail::TailRoom& room) : places_(places), data_(room.at) {
    std::memset(data_, 0, static_cast<std::size_t>(places_) + 1);
  }
  CharArray(const CharArray&) = delete;
  CharArray& operator=(const CharArray&) = delete;

  std::int32_t places() const { return places_; }
  char* data() { return data_; }
  const char* data() const { return data_; }

  // The text: always NUL-terminated, since one hidden place follows the last.
  const char* c_str() const { return data_; }
  // Number of characters before the first NUL (or places when none).
  std::int32_t TextLength() const {
    return static_cast<std::int32_t>(strnlen(data_, static_cast<std::size_t>(places_)));
  }
  std::string_view Text() const { return {data_, static_cast<std::size_t>(TextLength())}; }

  // Checked element access: an index outside 0..places-1 is an internal failure.
  char& operator[](std::int32_t i) { return data_[Idx(i, places_)]; }
  char operator[](std::int32_t i) const { return data_[Idx(i, places_)]; }

  std::span<char> span() { return {data_, static_cast<std::size_t>(places_)}; }
  std::span<const char> span() const { return {data_, static_cast<std::size_t>(places_)}; }

private:
  std::int32_t places_;
  char* data_;  // places_ + 1 characters, the last always NUL, in the string's own allocation
};

using String = std::shared_ptr<CharArray>;

// A new string of the given number of places, all NUL.
inline String NewChars(std::int32_t places) {
  if (places < 0) places = 0;
  detail::TailRoom room{static_cast<std::size_t>(places) + 1};
  return std::allocate_shared<CharArray>(detail::TailAllocator<CharArray>(&room), places, room);
}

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

// Text built in a fixed character buffer: appending stops at the buffer's
// end, and a NUL follows the text when there is room.
inline void BufTerminate(std::span<char> b, std::size_t n) {
  if (n < b.size()) b[n] = '\0';
}
inline void BufClear(std::span<char> b) { BufTerminate(b, 0); }
inline void BufAppend(std::span<char> b, std::string_view text) {
  std::size_t n = TextOf(b).size();
  std::size_t k = text.size() < b.size() - n ? text.size() : b.size() - n;
  if (k != 0) std::memcpy(b.data() + n, text.data(), k);  // an empty view may have no data
  BufTerminate(b, n + k);
}
inline void BufAppendChar(std::span<char> b, char c) { BufAppend(b, std::string_view(&c, 1)); }
inline void BufAppendInt(std::span<char> b, std::int32_t v) { BufAppend(b, std::to_string(v)); }
// Puts the text in front, dropping what no longer fits at the end.
inline void BufPrepend(std::span<char> b, std::string_view text) {
  std::size_t n = TextOf(b).size();
  std::size_t k = text.size() < b.size() ? text.size() : b.size();
  std::size_t keep = n < b.size() - k ? n : b.size() - k;
  std::memmove(b.data() + k, b.data(), keep);
  if (k != 0) std::memcpy(b.data(), text.data(), k);
  BufTerminate(b, k + keep);
}

}  // namespace nc
