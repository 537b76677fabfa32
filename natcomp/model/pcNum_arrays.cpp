// Aggregate values: arrays and records, packed boolean arrays, strings.
#include <cstring>

#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcNum_detail.h"

namespace pcNum {

using namespace pcK;

namespace {

value_rec* ElementOf(array_value* a, std::int32_t i) {
  return a->elems[static_cast<std::size_t>(nc::Idx(i, a->elems.size()))];
}

// The number of modified UTF-8 bytes of a code unit.
std::int32_t Utf8Bytes(std::uint16_t u) {
  if (u >= 0x0001 && u <= 0x007F) return 1;
  if (u <= 0x07FF) return 2;
  return 3;
}

}  // namespace

// ---------------------------------------------------------------------------
// array_value

void array_value::CopyFrom(array_value* x) {
  NC_ASSERT(x->elems.size() <= elems.size());
  for (std::size_t i = 0; i < elems.size(); ++i) elems[i] = i < x->elems.size() ? x->elems[i] : nullptr;
}

void array_value::get_elem(std::int32_t i, value_rec* a) {
  auto* arr = nc::Guard<array_value>(a);
  CopyFrom(nc::Guard<array_value>(ElementOf(arr, i)));
}

void array_value::set_elem(std::int32_t i, value_rec* x) {
  elems[static_cast<std::size_t>(nc::Idx(i, elems.size()))] = x;
}

void array_value::unary(std::uint8_t op, value_rec* x) {
  NC_ASSERT(op == su_cast);
  CopyFrom(nc::Guard<array_value>(x));
}

void array_value::write_value(xiFiles::SymFileDesc* writer, const TypeWriter& writeType) {
  // Every element is written, a NIL one as the single kind byte 9 (a kind
  // no value uses), so that an array reads back whole; an array without
  // NIL elements keeps the plain layout of count and elements.
  nc::Nil(writer)->WriteByte(10);
  writer->WriteNat(static_cast<std::int32_t>(elems.size()));
  for (value_rec* e : elems) {
    if (e == nullptr) writer->WriteByte(detail::kNilElement);
    else e->write_value(writer, writeType);
  }
}

// ---------------------------------------------------------------------------
// packed_arr_value

void packed_arr_value::get_elem(std::int32_t i, value_rec* a) {
  auto* e = nc::Guard<packed_arr_value>(ElementOf(nc::Guard<array_value>(a), i));
  NC_ASSERT(e->bits.size() == bits.size());
  bits = e->bits;
  len = e->len;
}

void packed_arr_value::set_elem(std::int32_t i, value_rec* x) {
  NC_ASSERT(i >= 0);
  std::uint32_t& w = bits[static_cast<std::size_t>(nc::Idx(i / 32, bits.size()))];
  std::uint32_t mask = 1u << (i % 32);
  if (nc::Nil(x)->is_zero())
    w &= ~mask;
  else
    w |= mask;
}

void packed_arr_value::to_text(std::span<char> buffer, std::int32_t format) {
  NC_ASSERT(format == 2 && len <= 96);
  int_value v;
  for (std::size_t i = 0; i < bits.size(); ++i) v.words[i] = bits[i];
  v.to_text(buffer, format);
}

void packed_arr_value::write_value(xiFiles::SymFileDesc* writer, const TypeWriter&) {
  nc::Nil(writer)->WriteByte(11);
  writer->WriteNat(len);
  for (std::uint32_t w : bits) writer->WriteCard(w);
}

// ---------------------------------------------------------------------------
// string_value

std::int32_t string_value::utf8_length() {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < len; ++i) n += Utf8Bytes(Unit(i));
  return n;
}

void string_value::get_elem(std::int32_t i, value_rec* a) {
  auto* e = nc::Guard<string_value>(ElementOf(nc::Guard<array_value>(a), i));
  if (len < e->len) chars = std::make_unique<std::vector<std::uint16_t>>(static_cast<std::size_t>(e->len));
  for (std::int32_t k = 0; k < e->len; ++k) (*chars)[static_cast<std::size_t>(k)] = e->Unit(k);
  len = e->len;
}

void string_value::set_elem(std::int32_t i, value_rec* x) {
  nc::Idx(i, len);
  (*chars)[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(nc::Nil(x)->get_cardinal());
}

void string_value::set_wide(std::span<const std::uint16_t> units) {
  len = static_cast<std::int32_t>(units.size());
  chars = std::make_unique<std::vector<std::uint16_t>>(units.begin(), units.end());
}

void string_value::set_utf8(std::span<const std::uint8_t> bytes, std::int32_t) {
  // The text ends at the first 0 byte (or at the end of the bytes).
  std::vector<std::uint16_t> units;
  std::size_t i = 0;
  auto next = [&]() -> std::uint32_t { return bytes[nc::Idx(i++, bytes.size())]; };
  while (i < bytes.size() && bytes[i] != 0) {
    std::uint32_t b0 = next();
    std::uint32_t u = 0;
    if (b0 < 0x80) {
      u = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      std::uint32_t b1 = next();
      u = ((b0 & 0x1F) << 6) + (b1 & 0x3F);
    } else if ((b0 & 0xF0) == 0xE0) {
      std::uint32_t b1 = next();
      std::uint32_t b2 = next();
      u = ((b0 & 0x0F) << 12) + ((b1 & 0x3F) << 6) + (b2 & 0x3F);
    } else {
      NC_FAIL(100);
    }
    units.push_back(static_cast<std::uint16_t>(u));
  }
  len = static_cast<std::int32_t>(units.size());
  if (len == 0)
    chars.reset();
  else
    chars = std::make_unique<std::vector<std::uint16_t>>(std::move(units));
}

void string_value::to_text(std::span<char> buffer, std::int32_t) {
  std::size_t stored = 0;
  auto put = [&](std::uint32_t b) {
    if (stored < buffer.size()) buffer[stored++] = static_cast<char>(b);
  };
  for (std::int32_t i = 0; i < len && stored < buffer.size(); ++i) {
    std::uint32_t u = Unit(i);
    switch (Utf8Bytes(static_cast<std::uint16_t>(u))) {
      case 1:
        put(u);
        break;
      case 2:
        put(0xC0 + (u >> 6));
        put(0x80 + (u & 0x3F));
        break;
      default:
        put(0xE0 + (u >> 12));
        put(0x80 + ((u >> 6) & 0x3F));
        put(0x80 + (u & 0x3F));
        break;
    }
  }
  put(0);
}

void string_value::binary(std::uint8_t op, value_rec* a, value_rec* b) {
  NC_ASSERT(op == sb_concat);
  auto* x = nc::Guard<string_value>(a);
  auto* y = nc::Guard<string_value>(b);
  auto joined = std::make_unique<std::vector<std::uint16_t>>();
  joined->reserve(static_cast<std::size_t>(x->len + y->len));
  for (std::int32_t i = 0; i < x->len; ++i) joined->push_back(x->Unit(i));
  for (std::int32_t i = 0; i < y->len; ++i) joined->push_back(y->Unit(i));
  len = x->len + y->len;
  chars = std::move(joined);
}

void string_value::unary(std::uint8_t op, value_rec* x) {
  NC_ASSERT(op == su_cast);
  auto* s = nc::Guard<string_value>(x);
  if (s == this) return;
  if (chars == nullptr || static_cast<std::int32_t>(chars->size()) < s->len)
    chars = std::make_unique<std::vector<std::uint16_t>>(static_cast<std::size_t>(s->len));
  for (std::int32_t i = 0; i < s->len; ++i) (*chars)[static_cast<std::size_t>(i)] = s->Unit(i);
  len = s->len;
}

void string_value::write_value(xiFiles::SymFileDesc* writer, const TypeWriter&) {
  nc::Nil(writer)->WriteByte(12);
  std::int32_t m = utf8_length();
  std::vector<char> buffer(static_cast<std::size_t>(m) + 1);
  to_text(buffer, 3);
  std::int32_t L = static_cast<std::int32_t>(strnlen(buffer.data(), buffer.size()));
  writer->WriteNat(L + 1);
  for (std::int32_t i = 0; i <= L; ++i) writer->WriteByte(static_cast<std::uint8_t>(buffer[static_cast<std::size_t>(i)]));
}

}  // namespace pcNum
