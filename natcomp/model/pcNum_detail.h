// Helpers shared by the sources of module pcNum: the 96-bit number of an
// int_value as a host integer.
#pragma once

#include <cstdint>

#include "natcomp/model/pcNum.h"

namespace pcNum::detail {

using Int128 = __int128;
using UInt128 = unsigned __int128;

inline constexpr int kBits = 96;
// In a symbol file, the kind byte that stands for a NIL element of an
// array value (no value kind uses 9).
inline constexpr std::uint8_t kNilElement = 9;
inline constexpr UInt128 kMask96 = (static_cast<UInt128>(1) << kBits) - 1;

// The value of the three words, sign-extended from bit 95.
inline Int128 Get(const std::array<std::uint32_t, 3>& w) {
  UInt128 u = static_cast<UInt128>(w[0]) | (static_cast<UInt128>(w[1]) << 32) |
              (static_cast<UInt128>(w[2]) << 64);
  if ((w[2] & 0x80000000u) != 0) u |= ~kMask96;
  return static_cast<Int128>(u);
}

// Stores v modulo 2^96.
inline void Put(std::array<std::uint32_t, 3>& w, Int128 v) {
  UInt128 u = static_cast<UInt128>(v);
  w[0] = static_cast<std::uint32_t>(u);
  w[1] = static_cast<std::uint32_t>(u >> 32);
  w[2] = static_cast<std::uint32_t>(u >> 64);
}

inline Int128 V(const int_value* x) { return Get(x->words); }

// Bytes width..11 of w become copies of the sign of byte width-1 when
// isSigned, else 0: w reduced to a signed or unsigned field of width bytes.
inline void FillAbove(std::array<std::uint32_t, 3>& w, std::int32_t width, bool isSigned) {
  if (width >= 12) return;
  NC_ASSERT(width > 0);
  int bits = 8 * width;
  UInt128 u = static_cast<UInt128>(Get(w)) & ((static_cast<UInt128>(1) << bits) - 1);
  if (isSigned && ((u >> (bits - 1)) & 1) != 0) u |= ~((static_cast<UInt128>(1) << bits) - 1);
  Put(w, static_cast<Int128>(u));
}

}  // namespace pcNum::detail
