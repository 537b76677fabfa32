// Integer values: access by word, half and byte, widths and bounds, text.
#include <cstdio>
#include <cstring>
#include <string>

#include "natcomp/model/pcNum_detail.h"

namespace pcNum {

using namespace pcK;
using detail::Int128;
using detail::UInt128;

namespace {

bool IsUnsignedInt(struct_rec* t) {
  switch (nc::Nil(t)->mode) {
    case ty_shortcard:
    case ty_cardinal:
    case ty_longcard:
    case ty_uchar:
    case ty_free:
      return true;
    default:
      return false;
  }
}

// The number of bits of the 96 that equal `set`; last := the highest one.
std::int16_t CountBits(const std::array<std::uint32_t, 3>& w, bool set, std::int16_t& last) {
  std::int16_t n = 0;
  for (std::int16_t i = 0; i < detail::kBits; ++i) {
    bool bit = ((w[i / 32] >> (i % 32)) & 1u) != 0;
    if (bit == set) {
      ++n;
      last = i;
    }
  }
  return n;
}

// Value of a literal's digit, taken in upper case; nothing is rejected.
std::int32_t DigitValue(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c < 'A' ? c - '0' : c - 'A' + 10;
}

}  // namespace

// ---------------------------------------------------------------------------
// Elements

void int_value::get_elem(std::int32_t i, value_rec* a) {
  nc::Nil(a);
  if (auto* s = nc::Cast<string_value>(a)) {
    set_integer(i >= 0 && i < s->len ? s->Unit(i) : 0);
  } else if (auto* p = nc::Cast<packed_arr_value>(a)) {
    bool bit = i >= 0 && i < p->len && ((p->bits[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1u) != 0;
    set_integer(bit ? 1 : 0);
  } else {
    auto* arr = nc::Guard<array_value>(a);
    auto* e = nc::Guard<int_value>(arr->elems[static_cast<std::size_t>(nc::Idx(i, arr->elems.size()))]);
    pos = e->pos;
    link = e->link;
    type = e->type;
    words = e->words;
  }
}

void int_value::set_elem(std::int32_t i, value_rec* x) {
  nc::Idx(i, detail::kBits);
  bool bit = !nc::Nil(x)->is_zero();
  std::uint32_t mask = 1u << (i % 32);
  if (bit)
    words[static_cast<std::size_t>(i / 32)] |= mask;
  else
    words[static_cast<std::size_t>(i / 32)] &= ~mask;
}

// ---------------------------------------------------------------------------
// Bits, words, halves and bytes

std::int16_t int_value::count_clear_bits(std::int16_t& last) { return CountBits(words, false, last); }
std::int16_t int_value::count_set_bits(std::int16_t& last) { return CountBits(words, true, last); }

void int_value::extend_from_32(bool isSigned) {
  if (isSigned) {
    if (!is_neg() && (words[0] & 0x80000000u) != 0 && words[1] == 0 && words[2] == 0)
      words[1] = words[2] = 0xFFFFFFFFu;
  } else if (words[1] == 0xFFFFFFFFu && words[2] == 0xFFFFFFFFu) {
    words[1] = words[2] = 0;
  }
}

void int_value::fit_to_type(const std::uint8_t* image) {
  nc::Nil(image);
  bool isSigned = IsSignedInt(nc::Nil(type));
  NC_ASSERT(isSigned || IsUnsignedInt(type));
  std::int32_t width = TypeWidth(type);
  NC_ASSERT(width > 0);
  if (width > 12) width = 12;
  words = {0, 0, 0};
  for (std::int16_t i = 0; i < width; ++i) set_byte(i, image[i]);
  if (isSigned && (image[width - 1] & 0x80) != 0)
    for (std::int16_t i = static_cast<std::int16_t>(width); i < 12; ++i) set_byte(i, 0xFF);
}

void int_value::set_cardinal(std::uint32_t x) { words = {x, 0, 0}; }

void int_value::set_integer(std::int32_t x) {
  std::uint32_t fill = x < 0 ? 0xFFFFFFFFu : 0;
  words = {static_cast<std::uint32_t>(x), fill, fill};
}

void int_value::set_max_bits(std::int16_t n, bool isSigned) {
  NC_ASSERT(n >= (isSigned ? 2 : 1) && n <= detail::kBits);
  int bits = isSigned ? n - 1 : n;
  detail::Put(words, static_cast<Int128>((static_cast<UInt128>(1) << bits) - 1));
}

void int_value::set_min_bits(std::int16_t n, bool isSigned) {
  NC_ASSERT(n >= (isSigned ? 2 : 1) && n <= detail::kBits);
  if (isSigned)
    detail::Put(words, -static_cast<Int128>(static_cast<UInt128>(1) << (n - 1)));
  else
    words = {0, 0, 0};
}

void int_value::set_word(std::int16_t i, std::uint32_t w) { words[static_cast<std::size_t>(nc::Idx(i, 3))] = w; }
std::uint32_t int_value::get_word(std::int16_t i) { return words[static_cast<std::size_t>(nc::Idx(i, 3))]; }

std::uint16_t int_value::get_half(std::int16_t i) {
  nc::Idx(i, 6);
  return static_cast<std::uint16_t>(words[static_cast<std::size_t>(i / 2)] >> (16 * (i % 2)));
}

void int_value::set_byte(std::int16_t i, std::uint8_t b) {
  nc::Idx(i, 12);
  std::uint32_t& w = words[static_cast<std::size_t>(i / 4)];
  int at = 8 * (i % 4);
  w = (w & ~(0xFFu << at)) | (static_cast<std::uint32_t>(b) << at);
}

std::uint8_t int_value::get_byte(std::int16_t i) {
  nc::Idx(i, 12);
  return static_cast<std::uint8_t>(words[static_cast<std::size_t>(i / 4)] >> (8 * (i % 4)));
}

std::int16_t int_value::bit_length(bool isSigned) {
  bool negative = is_neg();
  std::uint8_t fill = isSigned && negative ? 0xFF : 0;
  for (std::int16_t k = 11; k >= 0; --k) {
    std::uint8_t b = get_byte(k);
    if (b == fill) continue;
    std::int16_t bits = static_cast<std::int16_t>(8 * (k + 1));
    if (isSigned && ((b & 0x80) != 0) != negative) bits += 8;
    return bits;
  }
  return 8;
}

std::uint32_t int_value::get_integer() {
  Int128 v = detail::V(this);
  NC_ASSERT(v >= 0 && v <= 0xFFFFFFFFll);
  return words[0];
}

std::int32_t int_value::get_cardinal() {
  Int128 v = detail::V(this);
  NC_ASSERT(v >= INT32_MIN && v <= INT32_MAX);
  return static_cast<std::int32_t>(words[0]);
}

bool int_value::is_one() { return detail::V(this) == 1; }
bool int_value::is_zero() { return words[0] == 0 && words[1] == 0 && words[2] == 0; }
bool int_value::is_neg() { return (words[2] & 0x80000000u) != 0; }

struct_rec* int_value::get_type() { return base_value_type(type); }
bool int_value::is_integer() { return true; }

bool int_value::accepts_type(struct_rec* t) {
  switch (nc::Nil(t)->mode) {
    case ty_shortcard:
    case ty_cardinal:
    case ty_longcard:
    case ty_shortint:
    case ty_integer:
    case ty_longint:
    case ty_longlongint:
    case ty_ZZ:
    case ty_boolean:
    case ty_char:
    case ty_AA:
    case ty_range:
    case ty_enum:
    case ty_opaque:
    case ty_pointer:
    case ty_uchar:
    case ty_free:
      return true;
    default:
      return false;
  }
}

bool int_value::is_small() { return words[1] == 0 && words[2] == 0 && (words[0] & 0x80000000u) == 0; }

bool int_value::test_bit(std::int32_t i) {
  return i >= 0 && i < detail::kBits && ((words[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1u) != 0;
}

std::uint32_t* int_value::word_view() { return words.data(); }
std::uint16_t* int_value::half_view() { return reinterpret_cast<std::uint16_t*>(words.data()); }
std::uint8_t* int_value::byte_view() { return reinterpret_cast<std::uint8_t*>(words.data()); }

// ---------------------------------------------------------------------------
// Text

void int_value::to_text(std::span<char> buffer, std::int32_t) {
  if (buffer.empty()) return;
  char text[48];
  if (is_small()) {
    std::snprintf(text, sizeof text, "%u", words[0]);
  } else if (words[1] != 0) {
    std::snprintf(text, sizeof text, "0x0%X%08X", words[1], words[0]);
  } else if (words[0] != 0) {
    std::snprintf(text, sizeof text, "0x0%X", words[0]);
  } else {
    std::snprintf(text, sizeof text, "0x0");
  }
  std::size_t n = std::min(std::strlen(text), buffer.size() - 1);
  std::memcpy(buffer.data(), text, n);
  buffer[n] = '\0';
}

void int_value::from_text(std::span<const char> text) {
  std::string_view s = nc::TextOf(text);
  std::int32_t last = static_cast<std::int32_t>(s.size()) - 1;
  if (last >= 0 && (s[static_cast<std::size_t>(last)] == 'L' || s[static_cast<std::size_t>(last)] == 'l')) --last;
  std::int32_t base = 10;
  std::int32_t first = 0;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    first = 2;
  } else if (!s.empty() && s[0] == '0') {
    base = 8;
    first = 1;
  }
  auto digit = [&](std::int32_t i) { return DigitValue(s[static_cast<std::size_t>(i)]); };
  if (last - first < 7) {
    std::uint32_t x = 0;
    for (std::int32_t i = first; i <= last; ++i)
      x = x * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit(i));
    set_integer(static_cast<std::int32_t>(x));
    return;
  }
  // Long literals: digit by digit, wrapped to the type, until the value
  // reaches bit 64 (or turns negative).
  int_value radix;
  radix.set_integer(base);
  words = {0, 0, 0};
  for (std::int32_t i = first; i <= last; ++i) {
    int_value d;
    d.set_integer(digit(i));
    multiply(this, &radix);
    add(this, &d);
    if (get_half(4) != 0) break;
  }
}

}  // namespace pcNum
