#include "natcomp/util/StrToReal.h"

#include <cmath>
#include <limits>

#include "natcomp/util/Module.h"

namespace StrToReal {

namespace {

// Limits of the single type, as decimal numbers.
constexpr double kMaxSingle = 3.4028234663852886e38;
constexpr double kMinSingle = 1.401298464324817e-45;
static_assert(kMaxSingle == static_cast<double>(std::numeric_limits<float>::max()));
static_assert(kMinSingle == static_cast<double>(std::numeric_limits<float>::denorm_min()));

constexpr double kPlusZero = 0.0;
constexpr double kMinusZero = -0.0;
constexpr double kPlusInf = std::numeric_limits<double>::infinity();
constexpr double kMinusInf = -std::numeric_limits<double>::infinity();

// Limits of the double type as 18-digit significands d1.d2..d18, in two
// groups of nine digits, with their decimal exponents.
constexpr std::int32_t kMinExponent = -324;  // 4.94065645841246544e-324
constexpr std::uint32_t kMinHigh = 494065645;
constexpr std::uint32_t kMinLow = 841246544;
constexpr std::int32_t kMaxExponent = 308;   // 1.79769313486231570e308
constexpr std::uint32_t kMaxHigh = 179769313;
constexpr std::uint32_t kMaxLow = 486231570;

// An exponent digit d is taken only while the exponent so far is below
// (kExponentBound - d) DIV 10; later digits mark the exponent as overflowed.
constexpr std::int32_t kExponentBound = 2147483627;

constexpr int kPowerCount = 10;
constexpr std::uint32_t kPow10[10] = {1,      10,      100,      1000,      10000,
                                      100000, 1000000, 10000000, 100000000, 1000000000};

// 10^1, 10^2, 10^4, ..., 10^512 in extended precision, each the square of
// the one before.
struct PowerTable {
  long double power[kPowerCount];
  PowerTable() {
    long double p = 10.0L;
    for (long double& entry : power) {
      entry = p;
      p = p * p;
    }
  }
};

const PowerTable& Powers() {
  static const PowerTable table;
  return table;
}

// 10^k for 0 <= k < 1024: the product of the table entries for the set bits of k.
long double PowerOfTen(std::int32_t k) {
  const PowerTable& t = Powers();
  long double p = 1.0L;
  for (int bit = 0; bit < kPowerCount && k != 0; ++bit, k >>= 1) {
    if ((k & 1) != 0) p = p * t.power[bit];
  }
  return p;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The significant digits of a mantissa: the first nine in `high`, the
// next nine in `low`; `kept` counts them (at most 18).
struct Significand {
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  std::int32_t kept = 0;

  void Add(std::uint32_t d) {
    if (kept < 9) {
      high = high * 10 + d;
    } else if (kept < 18) {
      low = low * 10 + d;
    } else {
      return;  // further digits are ignored
    }
    ++kept;
  }
  // Each group scaled to nine digits, as the range limits are written.
  std::uint32_t ScaledHigh() const { return high * kPow10[9 - (kept < 9 ? kept : 9)]; }
  std::uint32_t ScaledLow() const { return low * kPow10[9 - (kept > 9 ? kept - 9 : 0)]; }
  // The integer of the digits kept.
  std::uint64_t Integer() const {
    return kept > 9 ? static_cast<std::uint64_t>(high) * kPow10[kept - 9] + low : high;
  }
  // Lexicographic comparison of the scaled groups with a limit: -1, 0, 1.
  int CompareWith(std::uint32_t limitHigh, std::uint32_t limitLow) const {
    const std::uint32_t h = ScaledHigh();
    const std::uint32_t l = ScaledLow();
    if (h != limitHigh) return h < limitHigh ? -1 : 1;
    if (l != limitLow) return l < limitLow ? -1 : 1;
    return 0;
  }
};

}  // namespace

void StrToLongReal(std::span<const char> text, double& x, std::uint8_t& res) {
  std::size_t pos = 0;
  auto at = [&](std::size_t k) -> char { return k < text.size() ? text[k] : '\0'; };

  while (at(pos) == ' ' || at(pos) == '\t') ++pos;
  if (at(pos) == '\0') {
    res = kEmpty;
    return;
  }

  bool negative = false;
  if (at(pos) == '+' || at(pos) == '-') {
    negative = at(pos) == '-';
    ++pos;
  }

  // Mantissa.  positionExponent is the decimal exponent of the first
  // significant digit: the number of integer digits after it, or minus its
  // place after the point.
  Significand digits;
  bool anyDigit = false;
  bool significant = false;
  bool point = false;
  std::int64_t positionExponent = 0;
  for (;; ++pos) {
    const char c = at(pos);
    if (IsDigit(c)) {
      anyDigit = true;
      if (c != '0' || significant) {
        if (!significant) {
          significant = true;
          positionExponent = point ? positionExponent - 1 : 0;
        } else if (!point) {
          ++positionExponent;
        }
        digits.Add(static_cast<std::uint32_t>(c - '0'));
      } else if (point) {
        --positionExponent;  // a leading zero after the point
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }

  // Exponent: allowed after a significant digit or a point.
  std::int32_t exponent = 0;
  bool exponentNegative = false;
  bool exponentOverflow = false;
  if (at(pos) == 'E' || at(pos) == 'e') {
    if (!significant && !point) {
      res = kWrongFormat;
      return;
    }
    ++pos;
    if (at(pos) == '+' || at(pos) == '-') {
      exponentNegative = at(pos) == '-';
      ++pos;
    }
    if (!IsDigit(at(pos))) {
      res = kWrongFormat;
      return;
    }
    for (; IsDigit(at(pos)); ++pos) {
      const std::int32_t d = at(pos) - '0';
      if (!exponentOverflow && exponent < (kExponentBound - d) / 10) {
        exponent = exponent * 10 + d;
      } else {
        exponentOverflow = true;
      }
    }
  }

  if (at(pos) != '\0' || (!anyDigit && !point)) {
    res = kWrongFormat;
    return;
  }

  if (!significant) {
    x = negative ? kMinusZero : kPlusZero;
    res = kDone;
    return;
  }

  // Decimal exponent of the first significant digit.
  std::int64_t e = exponentNegative ? -static_cast<std::int64_t>(exponent) : exponent;
  if (!exponentOverflow) {
    const std::int64_t sum = e + positionExponent;
    if (sum >= std::numeric_limits<std::int32_t>::min() &&
        sum <= std::numeric_limits<std::int32_t>::max()) {
      e = sum;
    }
  }

  if (e < kMinExponent || (e == kMinExponent && digits.CompareWith(kMinHigh, kMinLow) < 0)) {
    x = negative ? kMinusZero : kPlusZero;
    res = kOutOfRange;
    return;
  }
  if (e > kMaxExponent || (e == kMaxExponent && digits.CompareWith(kMaxHigh, kMaxLow) > 0)) {
    x = negative ? kMinusInf : kPlusInf;
    res = kOutOfRange;
    return;
  }

  // x := M * 10^(e - d + 1) in extended precision, rounded once to double.
  const auto scale = static_cast<std::int32_t>(e - digits.kept + 1);
  long double value = static_cast<long double>(digits.Integer());
  if (scale >= 0) {
    value = value * PowerOfTen(scale);
  } else {
    value = value / PowerOfTen(-scale);
  }
  if (negative) value = -value;
  x = static_cast<double>(value);
  res = kDone;
}

void StrToRealChecked(std::span<const char> text, float& r, std::uint8_t& res) {
  double d = 0.0;
  StrToLongReal(text, d, res);
  if (res != kDone) {
    r = 0.0f;
    return;
  }
  const double magnitude = std::fabs(d);
  if (magnitude > kMaxSingle || (magnitude != 0.0 && magnitude < kMinSingle)) {
    r = 0.0f;
    res = kOutOfRange;
    return;
  }
  r = static_cast<float>(d);
}

void Init() {
  NC_INIT_ONCE();
  Powers();
}

}  // namespace StrToReal
