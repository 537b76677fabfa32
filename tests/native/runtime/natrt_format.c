// Java's text forms of doubles and floats (Double.toString, Float.toString,
// string concatenation), digit for digit as the java of the tests writes
// them.  That java's conversion does not always give the fewest digits
// (Float.MIN_VALUE is "1.4E-45", 1.6777216E7f * 3 is "5.0331648E7"): the
// digits come from its own iteration, which this file follows step by
// step -- an estimate of the decimal exponent, then digits developed from
// the exact ratio B / S until the remainder is within M (half a unit in
// the last place) of either neighbour, with int, long or big-number
// arithmetic depending on the sizes, each with its own stopping test, then
// the last digit rounded.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "tests/native/runtime/natrt.h"

enum { kExpShift = 52, kMaxSmallBinExp = 62, kMinSmallBinExp = -21 };
static const uint64_t kFractHob = 1ull << 52;
static const uint64_t kSignifMask = (1ull << 52) - 1;

// The number of bits of 5^i.
static const int kN5Bits[] = {0,  3,  5,  7,  10, 12, 14, 17, 19, 21, 24, 26, 28, 31,
                              33, 35, 38, 40, 42, 45, 47, 49, 52, 54, 56, 59, 61};
enum { kLong5Pows = 27, kSmall5Pows = 14 };

static uint64_t Pow5(int i) {
  uint64_t p = 1;
  while (i-- > 0) p *= 5;
  return p;
}

// floor(log10(2^i)): the decimal digits of 2^i beyond the first.
static int InsignificantDigitsForPow2(int p2) {
  if (p2 <= 1 || p2 >= 64) return 0;
  uint64_t v = 1ull << p2;
  int n = 0;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Unsigned big numbers, exactly as large as the iteration needs (a
// double's B, S and M stay below 2^2400).

enum { kLimbs = 80 };
typedef struct Big {
  uint32_t w[kLimbs];  // lowest first
} Big;

static void BigSet(Big* b, uint64_t v) {
  memset(b, 0, sizeof *b);
  b->w[0] = (uint32_t)v;
  b->w[1] = (uint32_t)(v >> 32);
}

static void BigMulSmall(Big* b, uint32_t m) {
  uint64_t carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    uint64_t t = (uint64_t)b->w[i] * m + carry;
    b->w[i] = (uint32_t)t;
    carry = t >> 32;
  }
  if (carry != 0) nat_fatal("number conversion: big number overflow");
}

static void BigShiftLeft(Big* b, int n) {
  if (n <= 0) return;
  int words = n / 32, bits = n % 32;
  if (words >= kLimbs) nat_fatal("number conversion: big number overflow");
  for (int i = kLimbs - 1; i >= 0; --i) {
    uint32_t hi = i - words >= 0 ? b->w[i - words] : 0;
    uint32_t lo = i - words - 1 >= 0 ? b->w[i - words - 1] : 0;
    if (bits == 0) b->w[i] = hi;
    else b->w[i] = (hi << bits) | (lo >> (32 - bits));
  }
}

// value * 5^p5 * 2^p2
static void BigPow52(Big* b, uint64_t value, int p5, int p2) {
  BigSet(b, value);
  for (int i = 0; i < p5; ++i) BigMulSmall(b, 5);
  BigShiftLeft(b, p2);
}

static int BigCmp(const Big* a, const Big* b) {
  for (int i = kLimbs - 1; i >= 0; --i)
    if (a->w[i] != b->w[i]) return a->w[i] < b->w[i] ? -1 : 1;
  return 0;
}

static void BigAdd(Big* out, const Big* a, const Big* b) {
  uint64_t carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    uint64_t t = (uint64_t)a->w[i] + b->w[i] + carry;
    out->w[i] = (uint32_t)t;
    carry = t >> 32;
  }
  if (carry != 0) nat_fatal("number conversion: big number overflow");
}

static void BigSub(Big* a, const Big* b) {  // a -= b, a >= b
  int64_t borrow = 0;
  for (int i = 0; i < kLimbs; ++i) {
    int64_t t = (int64_t)a->w[i] - b->w[i] - borrow;
    borrow = t < 0;
    a->w[i] = (uint32_t)t;
  }
}


// q = b / s (below 10), b = 10 * (b mod s).
static int BigQuoRem(Big* b, const Big* s) {
  int q = 0;
  while (BigCmp(b, s) >= 0) {
    BigSub(b, s);
    ++q;
  }
  if (q >= 10) nat_fatal("number conversion: digit %d", q);
  BigMulSmall(b, 10);
  return q;
}

// ---------------------------------------------------------------------------
// The conversion

typedef struct Digits {
  char digits[24];
  int first, n;     // digits[first .. first + n)
  int decExponent;  // the value is 0.d1d2... * 10^decExponent
} Digits;

// floor(log10(value)) or one above, from the fraction bits and the binary
// exponent, computed in doubles as java does.
static int EstimateDecExp(uint64_t fractBits, int binExp) {
  uint64_t bits = 0x3ff0000000000000ull | (fractBits & kSignifMask);
  volatile double d2, d;
  memcpy((void*)&d2, &bits, 8);
  volatile double t = (d2 - 1.5) * 0.289529654;
  t = t + 0.176091259;
  volatile double e = (double)binExp * 0.301029995663981;
  d = t + e;
  double v = d;
  uint64_t dBits;
  memcpy(&dBits, &v, 8);
  int exponent = (int)((dBits >> 52) & 0x7ff) - 1023;
  int negative = (dBits >> 63) != 0;
  if (exponent >= 0 && exponent < 52) {
    uint64_t mask = kSignifMask >> exponent;
    int r = (int)(((dBits & kSignifMask) | kFractHob) >> (kExpShift - exponent));
    return negative ? ((mask & dBits) == 0 ? -r : -r - 1) : r;
  }
  if (exponent < 0) return (dBits & ~(1ull << 63)) == 0 ? 0 : negative ? -1 : 0;
  return (int)v;
}

// The digits of a whole number, rounding off `insignificant` low digits.
static void DevelopLongDigits(Digits* out, int decExponent, uint64_t value, int insignificant) {
  if (insignificant != 0) {
    uint64_t pow10 = Pow5(insignificant) << insignificant;
    uint64_t residue = value % pow10;
    value /= pow10;
    decExponent += insignificant;
    if (residue >= (pow10 >> 1)) ++value;
  }
  int at = (int)sizeof out->digits - 1;
  int c = (int)(value % 10);
  value /= 10;
  while (c == 0) {
    ++decExponent;
    c = (int)(value % 10);
    value /= 10;
  }
  while (value != 0) {
    out->digits[at--] = (char)('0' + c);
    ++decExponent;
    c = (int)(value % 10);
    value /= 10;
  }
  out->digits[at] = (char)('0' + c);
  out->decExponent = decExponent + 1;
  out->first = at;
  out->n = (int)sizeof out->digits - at;
}

static void RoundUp(Digits* d) {
  int i = d->first + d->n - 1;
  char q = d->digits[i];
  if (q == '9') {
    while (q == '9' && i > d->first) {
      d->digits[i] = '0';
      q = d->digits[--i];
    }
    if (q == '9') {
      d->decExponent += 1;
      d->digits[d->first] = '1';
      return;
    }
  }
  d->digits[i] = (char)(q + 1);
}

// 32- and 64-bit arithmetic that wraps as java's int and long do.
static int32_t I32(int64_t v) { return (int32_t)(uint32_t)(uint64_t)v; }
static int64_t I64Add(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
static int64_t I64Mul(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }

// fractBits: the significand with its top bit at bit 52; binExp: the
// unbiased binary exponent; nSignificantBits: 53 for doubles, 24 for
// floats (fewer for subnormals).
static void Dtoa(Digits* out, int binExp, uint64_t fractBits, int nSignificantBits) {
  int tailZeros = __builtin_ctzll(fractBits);
  int nFractBits = kExpShift + 1 - tailZeros;
  int nTinyBits = nFractBits - binExp - 1 > 0 ? nFractBits - binExp - 1 : 0;
  if (binExp <= kMaxSmallBinExp && binExp >= kMinSmallBinExp && nTinyBits < kLong5Pows &&
      nFractBits + kN5Bits[nTinyBits] < 64 && nTinyBits == 0) {
    // A whole number that fits a long.
    int insignificant = binExp > nSignificantBits ? InsignificantDigitsForPow2(binExp - nSignificantBits - 1) : 0;
    if (binExp >= kExpShift) fractBits <<= binExp - kExpShift;
    else fractBits >>= kExpShift - binExp;
    DevelopLongDigits(out, 0, fractBits, insignificant);
    return;
  }
  int decExp = EstimateDecExp(fractBits, binExp);
  int B5 = -decExp > 0 ? -decExp : 0;
  int B2 = B5 + nTinyBits + binExp;
  int S5 = decExp > 0 ? decExp : 0;
  int S2 = S5 + nTinyBits;
  int M5 = B5;
  int M2 = B2 - nSignificantBits;
  fractBits >>= tailZeros;
  B2 -= nFractBits - 1;
  int common2 = B2 < S2 ? B2 : S2;
  B2 -= common2;
  S2 -= common2;
  M2 -= common2;
  // Below a power of two the next smaller value is half as far.
  if (nFractBits == 1) M2 -= 1;
  if (M2 < 0) {
    B2 -= M2;
    S2 -= M2;
    M2 = 0;
  }
  int ndigit = 0, low, high, q;
  int64_t lowDigitDifference;
  int Bbits = nFractBits + B2 + (B5 < (int)(sizeof kN5Bits / sizeof kN5Bits[0]) ? kN5Bits[B5] : B5 * 3);
  int tenSbits = S2 + 1 + (S5 + 1 < (int)(sizeof kN5Bits / sizeof kN5Bits[0]) ? kN5Bits[S5 + 1] : (S5 + 1) * 3);
  char* digits = out->digits;
  if (Bbits < 64 && tenSbits < 64) {
    if (Bbits < 32 && tenSbits < 32) {
      int32_t b = I32((int64_t)((uint32_t)fractBits * (uint32_t)Pow5(B5)) << B2);
      int32_t s = I32((int64_t)Pow5(S5) << S2);
      int32_t m = I32((int64_t)Pow5(M5) << M2);
      int32_t tens = I32((int64_t)s * 10);
      q = b / s;
      b = I32((int64_t)10 * (b % s));
      m = I32((int64_t)m * 10);
      low = b < m;
      high = I32((int64_t)b + m) > tens;
      if (q == 0 && !high) --decExp;
      else digits[ndigit++] = (char)('0' + q);
      if (decExp < -3 || decExp >= 8) high = low = 0;
      while (!low && !high) {
        q = b / s;
        b = I32((int64_t)10 * (b % s));
        m = I32((int64_t)m * 10);
        if (m > 0) {
          low = b < m;
          high = I32((int64_t)b + m) > tens;
        } else {
          low = high = 1;
        }
        digits[ndigit++] = (char)('0' + q);
      }
      lowDigitDifference = (int64_t)I32((int64_t)b << 1) - tens;
      lowDigitDifference = I32(lowDigitDifference);
    } else {
      int64_t b = (int64_t)((fractBits * Pow5(B5)) << B2);
      int64_t s = (int64_t)(Pow5(S5) << S2);
      int64_t m = (int64_t)(Pow5(M5) << M2);
      int64_t tens = I64Mul(s, 10);
      q = (int)(b / s);
      b = I64Mul(10, b % s);
      m = I64Mul(m, 10);
      low = b < m;
      high = I64Add(b, m) > tens;
      if (q == 0 && !high) --decExp;
      else digits[ndigit++] = (char)('0' + q);
      if (decExp < -3 || decExp >= 8) high = low = 0;
      while (!low && !high) {
        q = (int)(b / s);
        b = I64Mul(10, b % s);
        m = I64Mul(m, 10);
        if (m > 0) {
          low = b < m;
          high = I64Add(b, m) > tens;
        } else {
          low = high = 1;
        }
        digits[ndigit++] = (char)('0' + q);
      }
      lowDigitDifference = I64Add(I64Mul(b, 2), -tens);
    }
  } else {
    // Big numbers; M and 10 S scaled by 10 ahead of the first digit, as B
    // is by the first step.
    static Big S, B, M, tenS, sum;
    BigPow52(&S, 1, S5, S2);
    BigPow52(&B, fractBits, B5, B2);
    BigPow52(&M, 1, M5 + 1, M2 + 1);
    BigPow52(&tenS, 1, S5 + 1, S2 + 1);
    q = BigQuoRem(&B, &S);
    low = BigCmp(&B, &M) < 0;
    BigAdd(&sum, &B, &M);
    high = BigCmp(&tenS, &sum) <= 0;
    if (q == 0 && !high) --decExp;
    else digits[ndigit++] = (char)('0' + q);
    if (decExp < -3 || decExp >= 8) high = low = 0;
    while (!low && !high) {
      q = BigQuoRem(&B, &S);
      BigMulSmall(&M, 10);
      low = BigCmp(&B, &M) < 0;
      BigAdd(&sum, &B, &M);
      high = BigCmp(&tenS, &sum) <= 0;
      digits[ndigit++] = (char)('0' + q);
    }
    if (high && low) {
      BigShiftLeft(&B, 1);
      lowDigitDifference = BigCmp(&B, &tenS);
    } else {
      lowDigitDifference = 0;
    }
  }
  out->decExponent = decExp + 1;
  out->first = 0;
  out->n = ndigit;
  if (high) {
    if (low) {
      if (lowDigitDifference == 0) {
        if ((digits[ndigit - 1] & 1) != 0) RoundUp(out);
      } else if (lowDigitDifference > 0) {
        RoundUp(out);
      }
    } else {
      RoundUp(out);
    }
  }
}

// Plain from 10^-3 up to 10^7 (at least one digit after the point),
// otherwise d.ddd...E<exponent>.
static void Write(const Digits* d, int negative, char* out, size_t size) {
  char text[64];
  int i = 0;
  const char* digits = d->digits + d->first;
  int n = d->n, e = d->decExponent;
  if (negative) text[i++] = '-';
  if (e > 0 && e < 8) {
    int whole = n < e ? n : e;
    memcpy(text + i, digits, (size_t)whole);
    i += whole;
    if (whole < e) {
      for (int k = whole; k < e; ++k) text[i++] = '0';
      text[i++] = '.';
      text[i++] = '0';
    } else {
      text[i++] = '.';
      if (whole < n) {
        memcpy(text + i, digits + whole, (size_t)(n - whole));
        i += n - whole;
      } else {
        text[i++] = '0';
      }
    }
  } else if (e <= 0 && e > -3) {
    text[i++] = '0';
    text[i++] = '.';
    for (int k = 0; k < -e; ++k) text[i++] = '0';
    memcpy(text + i, digits, (size_t)n);
    i += n;
  } else {
    text[i++] = digits[0];
    text[i++] = '.';
    if (n > 1) {
      memcpy(text + i, digits + 1, (size_t)(n - 1));
      i += n - 1;
    } else {
      text[i++] = '0';
    }
    i += snprintf(text + i, sizeof text - (size_t)i, "E%d", e <= 0 ? -(-e + 1) : e - 1);
  }
  text[i] = '\0';
  snprintf(out, size, "%s", text);
}

static int Special(int isNaN, int isInfinite, int isZero, int negative, char* out, size_t size) {
  if (isNaN) snprintf(out, size, "NaN");
  else if (isInfinite) snprintf(out, size, negative ? "-Infinity" : "Infinity");
  else if (isZero) snprintf(out, size, negative ? "-0.0" : "0.0");
  else return 0;
  return 1;
}

// The estimate of the exponent rounds each step to a double: the x87 unit
// at the precision of doubles while it runs (the caller's setting stays).
static uint16_t DoublePrecision(void) {
  uint16_t saved, control;
  __asm__ volatile("fnstcw %0" : "=m"(saved));
  control = (uint16_t)((saved & ~0x0300u) | 0x0200u);
  __asm__ volatile("fldcw %0" : : "m"(control));
  return saved;
}

static void Restore(uint16_t control) { __asm__ volatile("fldcw %0" : : "m"(control)); }

void nat_format_double(double value, char* out, size_t size) {
  uint64_t bits;
  memcpy(&bits, &value, 8);
  int negative = (bits >> 63) != 0;
  uint64_t fractBits = bits & kSignifMask;
  int binExp = (int)((bits >> 52) & 0x7ff);
  if (Special(binExp == 0x7ff && fractBits != 0, binExp == 0x7ff && fractBits == 0, binExp == 0 && fractBits == 0,
              negative, out, size))
    return;
  int nSignificantBits;
  if (binExp == 0) {
    int leadingZeros = __builtin_clzll(fractBits);
    int shift = leadingZeros - (63 - kExpShift);
    fractBits <<= shift;
    binExp = 1 - shift;
    nSignificantBits = 64 - leadingZeros;
  } else {
    fractBits |= kFractHob;
    nSignificantBits = kExpShift + 1;
  }
  binExp -= 1023;
  uint16_t control = DoublePrecision();
  Digits d;
  Dtoa(&d, binExp, fractBits, nSignificantBits);
  Restore(control);
  Write(&d, negative, out, size);
}

void nat_format_float(float value, char* out, size_t size) {
  uint32_t bits;
  memcpy(&bits, &value, 4);
  int negative = (bits >> 31) != 0;
  uint32_t fractBits = bits & 0x7fffff;
  int binExp = (int)((bits >> 23) & 0xff);
  if (Special(binExp == 0xff && fractBits != 0, binExp == 0xff && fractBits == 0, binExp == 0 && fractBits == 0,
              negative, out, size))
    return;
  int nSignificantBits;
  if (binExp == 0) {
    int leadingZeros = __builtin_clz(fractBits);
    int shift = leadingZeros - (31 - 23);
    fractBits <<= shift;
    binExp = 1 - shift;
    nSignificantBits = 32 - leadingZeros;
  } else {
    fractBits |= 1u << 23;
    nSignificantBits = 24;
  }
  binExp -= 127;
  uint16_t control = DoublePrecision();
  Digits d;
  Dtoa(&d, binExp, (uint64_t)fractBits << (kExpShift - 23), nSignificantBits);
  Restore(control);
  Write(&d, negative, out, size);
}
