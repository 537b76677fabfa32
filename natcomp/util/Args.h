// Argument blocks of the compiler's formatted output.
//
// A format's directives take their values from an argument block, one
// after another, each value in a fixed number of words: one for an integer,
// character, boolean, set or object; two for a 64-bit real (low word
// first); three for a character array (its address, a word that must be 0,
// and its highest index, that is its number of places - 1).
//
// On this host a word is 64 bits wide so that one word can hold an address;
// integer directives read the low 32 bits.  Build a block with the typed
// constructors, e.g.
//     nc::Args{"Error", 5, "A.java", 7}
// and the formatter reads it word by word exactly as it would a packed
// block of 32-bit words.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "natcomp/util/Str.h"

namespace Objects {
class ObjectDesc;
}

namespace nc {

using Word = std::uint64_t;

// One value of an argument block: one to three words.
class Arg {
public:
  Arg(std::int32_t v) { Push(static_cast<std::uint32_t>(v)); }
  Arg(std::uint32_t v) { Push(v); }
  Arg(char c) { Push(static_cast<unsigned char>(c)); }
  Arg(bool b) { Push(b ? 1u : 0u); }
  Arg(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    Push(static_cast<std::uint32_t>(bits));
    Push(static_cast<std::uint32_t>(bits >> 32));
  }
  // A NUL-terminated text: an array of strlen + 1 places.
  Arg(const char* text) { PushArray(text, text ? std::strlen(text) + 1 : 0); }
  // A character array of the given places.
  Arg(std::span<const char> a) { PushArray(a.data(), a.size()); }
  Arg(const std::string& s) { PushArray(s.c_str(), s.size() + 1); }
  Arg(const String& s) { PushArray(s ? s->data() : nullptr, s ? static_cast<std::size_t>(s->places()) : 0); }
  // An object, printed by "%O".
  Arg(const Objects::ObjectDesc* o) { words_[n_++] = reinterpret_cast<Word>(o); }

  std::span<const Word> words() const { return {words_, n_}; }

private:
  void Push(std::uint32_t w) { words_[n_++] = w; }
  void PushArray(const char* p, std::size_t places) {
    words_[n_++] = reinterpret_cast<Word>(p);
    words_[n_++] = 0;
    // Highest index; an empty or absent array has none (-1 as a 32-bit word).
    words_[n_++] = static_cast<std::uint32_t>(static_cast<std::int32_t>(places) - 1);
  }

  Word words_[3] = {0, 0, 0};
  std::size_t n_ = 0;
};

// A run of argument words.
class Args {
public:
  Args() = default;
  Args(std::initializer_list<Arg> args) {
    for (const Arg& a : args) Append(a);
  }
  void Append(const Arg& a) {
    for (Word w : a.words()) words_.push_back(w);
  }
  // A raw word, for callers that build blocks word by word.
  void AppendWord(Word w) { words_.push_back(w); }

  std::span<const Word> words() const { return words_; }
  std::size_t size() const { return words_.size(); }

private:
  std::vector<Word> words_;
};

}  // namespace nc
