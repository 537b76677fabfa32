// Arithmetic routines with Java's results: 64-bit integers (division by 0
// throws, MIN_VALUE / -1 wraps, shift counts taken modulo 64), the
// floating-point functions, the truncating conversions (NaN to 0, values
// out of range to the nearest limit).
#include <math.h>
#include <string.h>

#include "tests/native/runtime/natrt.h"

typedef int64_t Long;
typedef uint64_t ULong;

STDCALL Long JR_ladd(Long a, Long b) { return (Long)((ULong)a + (ULong)b); }
STDCALL Long JR_lsub(Long a, Long b) { return (Long)((ULong)a - (ULong)b); }
STDCALL Long JR_lmul(Long a, Long b) { return (Long)((ULong)a * (ULong)b); }

// JR_ldiv and JR_lrem (natrt_asm.S) divide themselves where the divisor's
// magnitude fits in 32 bits; other divisors (neither 0 nor -1) come here.
STDCALL Long nat_ldiv_wide(Long a, Long b) { return a / b; }
STDCALL Long nat_lrem_wide(Long a, Long b) { return a % b; }

STDCALL Long JR_lshl(Long a, int32_t n) { return (Long)((ULong)a << (n & 63)); }
STDCALL Long JR_lshr(Long a, int32_t n) { return a >> (n & 63); }
STDCALL Long JR_lushr(Long a, int32_t n) { return (Long)((ULong)a >> (n & 63)); }
STDCALL Long JR_lneg(Long a) { return (Long)(0 - (ULong)a); }
STDCALL Long JR_labs(Long a) { return a < 0 ? (Long)(0 - (ULong)a) : a; }

// The elementary functions in the x87's extended precision, as the C
// library's long-double functions compute them (fyl2x, f2xm1 and fpatan
// where the unit's instructions are accurate, its own argument reduction
// for the trigonometric ones), each result rounded once to a double: within
// a unit in the last place as java allows, and mostly the correctly rounded
// value java's own functions give (those of doubles, rounded twice, miss it
// more often).  Compiled code runs the unit at 53 bits, so each function
// switches it to 64 bits and back; the result reaches the caller stored as
// a double, so that no extra precision or range comes back in ST(0).
static uint16_t FullPrecision(void) {
  uint16_t saved, full;
  __asm__ volatile("fnstcw %0" : "=m"(saved));
  full = saved | 0x0300;
  __asm__ volatile("fldcw %0" : : "m"(full));
  return saved;
}

static double Restored(uint16_t saved, long double result) {
  volatile double stored = (double)result;
  __asm__ volatile("fldcw %0" : : "m"(saved));
  return stored;
}

static double Unary(long double (*f)(long double), double a) {
  uint16_t cw = FullPrecision();
  return Restored(cw, f(a));
}

// Java's pow differs from C's where C answers 1: a NaN exponent gives NaN
// (C: pow(1, NaN) is 1), and so does 1 or -1 to an infinite power.
STDCALL double JR_pow(double a, double b) {
  if (isnan(b) || (isinf(b) && fabs(a) == 1.0)) return NAN;
  uint16_t cw = FullPrecision();
  return Restored(cw, powl(a, b));
}
STDCALL double JR_exp(double a) { return Unary(expl, a); }
STDCALL double JR_asin(double a) { return Unary(asinl, a); }
STDCALL double JR_acos(double a) { return Unary(acosl, a); }
STDCALL double JR_ceil(double a) { return Unary(ceill, a); }
STDCALL double JR_floor(double a) { return Unary(floorl, a); }

// java.lang.Math's native methods (where a call of one does not become the
// x87's own instruction): the environment and the class come first.
#define MATH_UNARY(name)                                                   \
  static STDCALL double nat_Math_##name(NatEnv* env, Desc cls, double a) { \
    (void)env;                                                             \
    (void)cls;                                                             \
    return Unary(name##l, a);                                              \
  }                                                                        \
  NAT_STATIC_NAME("_" #name "$16", nat_Math_##name);
MATH_UNARY(sin)
MATH_UNARY(cos)
MATH_UNARY(tan)
MATH_UNARY(asin)
MATH_UNARY(acos)
MATH_UNARY(atan)
MATH_UNARY(exp)
MATH_UNARY(log)
MATH_UNARY(log10)

static STDCALL double nat_Math_pow(NatEnv* env, Desc cls, double a, double b) {
  (void)env;
  (void)cls;
  return JR_pow(a, b);
}
NAT_STATIC_NAME("_pow$24", nat_Math_pow);

static STDCALL double nat_Math_atan2(NatEnv* env, Desc cls, double y, double x) {
  (void)env;
  (void)cls;
  uint16_t cw = FullPrecision();
  return Restored(cw, atan2l(y, x));
}
NAT_STATIC_NAME("_atan2$24", nat_Math_atan2);

// The whole number nearest to a, halves to the even one: frndint under the
// unit's rounding to nearest, exact (NaN, the infinities and the zeros
// stay, -0.4 gives -0.0 as java's).
static STDCALL double nat_Math_rint(NatEnv* env, Desc cls, double a) {
  (void)env;
  (void)cls;
  double r;
  __asm__("frndint" : "=t"(r) : "0"(a));
  return r;
}
NAT_STATIC_NAME("_rint$16", nat_Math_rint);

// IEEE 754's remainder x - n * y, n the whole number nearest to x / y
// (halves to the even one): fprem1, repeated while the unit reports the
// reduction incomplete (exponents far apart).  Exact, so the precision
// does not matter; NaN for an infinite x or a zero y, x itself for an
// infinite y, a zero result with x's sign, as java's.
static STDCALL double nat_Math_IEEEremainder(NatEnv* env, Desc cls, double x, double y) {
  (void)env;
  (void)cls;
  long double r;
  __asm__(
      "1:\n\t"
      "fprem1\n\t"
      "fnstsw %%ax\n\t"
      "testb $4, %%ah\n\t"
      "jnz 1b"
      : "=t"(r)
      : "0"((long double)x), "u"((long double)y)
      : "ax", "cc");
  volatile double stored = (double)r;
  return stored;
}
NAT_STATIC_NAME("_IEEEremainder$24", nat_Math_IEEEremainder);

void* nat_math_native(const char* method) {
  static const struct {
    const char* method;
    void* code;
  } natives[] = {
      {"sin", (void*)nat_Math_sin},   {"cos", (void*)nat_Math_cos},   {"tan", (void*)nat_Math_tan},
      {"asin", (void*)nat_Math_asin}, {"acos", (void*)nat_Math_acos}, {"atan", (void*)nat_Math_atan},
      {"exp", (void*)nat_Math_exp},   {"log", (void*)nat_Math_log},   {"pow", (void*)nat_Math_pow},
      {"atan2", (void*)nat_Math_atan2}, {"log10", (void*)nat_Math_log10}, {"rint", (void*)nat_Math_rint},
      {"IEEEremainder", (void*)nat_Math_IEEEremainder},
  };
  for (size_t i = 0; i < sizeof natives / sizeof natives[0]; ++i)
    if (strcmp(natives[i].method, method) == 0) return natives[i].code;
  return NULL;
}

// Called by R2A_dtoi32trunc and R2A_dtoi64trunc (assembly), which take
// the value from the x87 stack and keep every register but the result's.
int32_t nat_d2i(double d) {
  if (d != d) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return (int32_t)d;
}

int64_t nat_d2l(double d) {
  if (d != d) return 0;
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return (int64_t)d;
}
