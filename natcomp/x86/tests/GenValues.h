// Value tables and C++ reference results for the executed code generation
// tests: the integer extremes at sizes 1, 2 and 4, and the results the
// triad operations must give at a size and class.
#pragma once

#include <cstdint>
#include <vector>

#include "natcomp/ir/ir.h"

namespace x86_test {

// INT_MIN, -1, 0, 1, INT_MAX and the byte and short extremes, as words.
inline const std::vector<std::uint32_t>& ValueTable() {
  static const std::vector<std::uint32_t> v = {0x80000000u, 0xFFFFFFFFu, 0, 1, 0x7FFFFFFFu, 0x80u, 0x7Fu, 0xFFu,
                                               0x8000u, 0x7FFFu, 0xFFFFu, 0xFFFF8000u, 0xFFFFFF80u, 5, 0x12345678u};
  return v;
}

inline std::uint32_t Mask(std::int32_t size) { return size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

// x cut to size and widened again, by sign or by zeros.
inline std::uint32_t Widen(std::uint32_t x, std::int32_t size, bool isSigned) {
  x &= Mask(size);
  if (isSigned && size < 4 && (x >> (8 * size - 1)) != 0) x |= ~Mask(size);
  return x;
}

inline bool Signed(std::uint8_t cls) { return cls == ir::tc_int; }

// Whether the division a op b is defined (no zero divisor, no overflow).
inline bool DivisionDefined(std::uint32_t a, std::uint32_t b, std::uint8_t cls, std::int32_t size) {
  std::uint32_t bb = Widen(b, size, Signed(cls));
  if ((bb & Mask(size)) == 0) return false;
  if (!Signed(cls)) return true;
  std::int64_t x = static_cast<std::int32_t>(Widen(a, size, true));
  std::int64_t y = static_cast<std::int32_t>(bb);
  std::int64_t q = x / y;
  std::int64_t lo = -(1ll << (8 * size - 1)), hi = (1ll << (8 * size - 1)) - 1;
  return q >= lo && q <= hi;
}

// The result of op on a and b at the size and class (the bits that count:
// the low `size` bytes).
inline std::uint32_t Reference(std::uint8_t op, std::uint32_t a, std::uint32_t b, std::uint8_t cls, std::int32_t size) {
  bool s = Signed(cls);
  std::uint32_t x = Widen(a, size, s), y = Widen(b, size, s);
  std::int32_t bits = 8 * size;
  std::uint32_t r = 0;
  switch (op) {
    case ir::o_add: r = x + y; break;
    case ir::o_sub: r = x - y; break;
    case ir::o_and: r = x & y; break;
    case ir::o_or: r = x | y; break;
    case ir::o_xor: r = x ^ y; break;
    case ir::o_mul: r = x * y; break;
    case ir::o_shl: r = (b & 31) >= static_cast<std::uint32_t>(bits) ? 0 : x << (b & 31); break;
    case ir::o_shr: {
      std::uint32_t u = x & Mask(size);
      r = (b & 31) >= static_cast<std::uint32_t>(bits) ? 0 : u >> (b & 31);
      break;
    }
    case ir::o_sar: {
      std::int32_t v = static_cast<std::int32_t>(Widen(a, size, true));
      std::uint32_t c = b & 31;
      r = static_cast<std::uint32_t>(v >> (c >= 31 ? 31 : c));
      break;
    }
    case ir::o_slash:
    case ir::o_rem:
    case ir::o_div:
    case ir::o_mod:
      if (!s) {
        std::uint32_t u = x & Mask(size), w = y & Mask(size);
        r = op == ir::o_slash || op == ir::o_div ? u / w : u % w;
      } else {
        std::int64_t u = static_cast<std::int32_t>(x), w = static_cast<std::int32_t>(y);
        std::int64_t q = u / w, m = u % w;
        if ((op == ir::o_div || op == ir::o_mod) && m != 0 && ((m < 0) != (w < 0))) {
          q -= 1;
          m += w;
        }
        r = static_cast<std::uint32_t>(op == ir::o_slash || op == ir::o_div ? q : m);
      }
      break;
    default: break;
  }
  return r & Mask(size);
}

}  // namespace x86_test
