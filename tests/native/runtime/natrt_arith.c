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

// The C library's functions are written for the x87 at its full
// precision, while compiled code runs it at 53 bits (the exponential at 53
// bits is off by many units in the last place): each runs at full
// precision, and its result reaches the caller as a double, stored, so
// that no extra precision or range comes back in ST(0).
static uint16_t FullPrecision(void) {
  uint16_t saved, full;
  __asm__ volatile("fnstcw %0" : "=m"(saved));
  full = saved | 0x0300;
  __asm__ volatile("fldcw %0" : : "m"(full));
  return saved;
}

static double Restored(uint16_t saved, double result) {
  volatile double stored = result;
  __asm__ volatile("fldcw %0" : : "m"(saved));
  return stored;
}

static double Unary(double (*f)(double), double a) {
  uint16_t cw = FullPrecision();
  return Restored(cw, f(a));
}

// Java's pow differs from C's where C answers 1: a NaN exponent gives NaN
// (C: pow(1, NaN) is 1), and so does 1 or -1 to an infinite power.
STDCALL double JR_pow(double a, double b) {
  if (isnan(b) || (isinf(b) && fabs(a) == 1.0)) return NAN;
  uint16_t cw = FullPrecision();
  return Restored(cw, pow(a, b));
}
STDCALL double JR_exp(double a) { return Unary(exp, a); }
STDCALL double JR_asin(double a) { return Unary(asin, a); }
STDCALL double JR_acos(double a) { return Unary(acos, a); }
STDCALL double JR_ceil(double a) { return Unary(ceil, a); }
STDCALL double JR_floor(double a) { return Unary(floor, a); }

// java.lang.Math's native methods (where a call of one does not become the
// x87's own instruction): the environment and the class come first.
#define MATH_UNARY(name)                                                   \
  static STDCALL double nat_Math_##name(NatEnv* env, Desc cls, double a) { \
    (void)env;                                                             \
    (void)cls;                                                             \
    return Unary(name, a);                                                 \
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
  return Restored(cw, atan2(y, x));
}
NAT_STATIC_NAME("_atan2$24", nat_Math_atan2);

void* nat_math_native(const char* method) {
  static const struct {
    const char* method;
    void* code;
  } natives[] = {
      {"sin", (void*)nat_Math_sin},   {"cos", (void*)nat_Math_cos},   {"tan", (void*)nat_Math_tan},
      {"asin", (void*)nat_Math_asin}, {"acos", (void*)nat_Math_acos}, {"atan", (void*)nat_Math_atan},
      {"exp", (void*)nat_Math_exp},   {"log", (void*)nat_Math_log},   {"pow", (void*)nat_Math_pow},
      {"atan2", (void*)nat_Math_atan2},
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
