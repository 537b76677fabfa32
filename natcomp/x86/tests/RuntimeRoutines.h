// C++ stand-ins of the run-time routines 1-16 that pre-generation calls
// (8-byte integer arithmetic and shifts, Math.pow, exp, asin, acos, ceil and
// floor) with Java's semantics, for the test interpreter; their results are
// checked against the JVM's (RuntimeRoutines_test.cpp).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "natcomp/triadopt/tests/Interp.h"

namespace x86_test {

inline double Bits2Double(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, 8);
  return d;
}
inline std::uint64_t Double2Bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

// Routine n on its arguments (8-byte values as bits; a shift count as a
// 32-bit int); a trap (code 6, as the interpreter's division) where Java
// throws.
inline interp::CallResult RuntimeRoutine(std::int32_t n, const std::vector<std::uint64_t>& args) {
  interp::CallResult r;
  r.handled = true;
  auto a = static_cast<std::int64_t>(args.at(0));
  auto b = args.size() > 1 ? static_cast<std::int64_t>(args[1]) : 0;
  auto ua = static_cast<std::uint64_t>(a), ub = static_cast<std::uint64_t>(b);
  auto x = Bits2Double(args.at(0));
  auto y = args.size() > 1 ? Bits2Double(args[1]) : 0.0;
  auto count = static_cast<std::int32_t>(static_cast<std::int32_t>(ub) & 63);
  // NaN results as Java's one NaN pattern, as the interpreter stores them.
  auto real = [&](double v) { r.value = std::isnan(v) ? 0x7FF8000000000000ull : Double2Bits(v); };
  switch (n) {
    case 1: r.value = ua + ub; break;
    case 2: r.value = ua - ub; break;
    case 3: r.value = ua * ub; break;
    case 4:
    case 5:
      if (b == 0) {
        r.trap = true;
        r.code = 6;
      } else if (b == -1) {
        r.value = n == 4 ? 0 - ua : 0;
      } else {
        r.value = static_cast<std::uint64_t>(n == 4 ? a / b : a % b);
      }
      break;
    case 6: r.value = ua << count; break;
    case 7: r.value = static_cast<std::uint64_t>(a >> count); break;
    case 8: r.value = ua >> count; break;
    case 9: r.value = 0 - ua; break;
    case 10: r.value = a < 0 ? 0 - ua : ua; break;
    case 11: real(interp::JavaPow(x, y)); break;
    case 12: real(std::exp(x)); break;
    case 13: real(std::asin(x)); break;
    case 14: real(std::acos(x)); break;
    case 15: real(std::ceil(x)); break;
    case 16: real(std::floor(x)); break;
    default: r.handled = false; break;
  }
  return r;
}

}  // namespace x86_test
