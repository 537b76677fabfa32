// Integer values: arithmetic, conversions and the comparisons of every kind.
#include <cmath>
#include <cstring>
#include <limits>

#include "natcomp/model/pcNum_detail.h"

namespace pcNum {

using namespace pcK;
using detail::Int128;
using detail::UInt128;

namespace {

int_value* Int(value_rec* v) { return nc::Guard<int_value>(v); }

bool IsLongValue(int_value* v) { return v->type != nullptr && v->type->mode == ty_longlongint; }

// IEEE comparison of two floating values, as the Java operators compare.
template <class T>
bool CompareReals(std::uint8_t op, T a, T b) {
  switch (op) {
    case sb_equ:
      return a == b;
    case sb_neq:
      return !(a == b);
    case sb_lss:
      return a < b;
    case sb_leq:
      return a <= b;
    case sb_gtr:
      return a > b;
    case sb_geq:
      return a >= b;
    default:
      NC_FAIL(100);
  }
}

bool CompareSets(std::uint8_t op, packed_arr_value* a, packed_arr_value* b) {
  NC_ASSERT(a->len == b->len);
  NC_ASSERT(a->bits.size() == b->bits.size());
  bool allEqual = true;
  bool aInB = true;
  bool bInA = true;
  for (std::size_t i = 0; i < a->bits.size(); ++i) {
    std::uint32_t x = a->bits[i];
    std::uint32_t y = b->bits[i];
    allEqual = allEqual && x == y;
    aInB = aInB && (x & ~y) == 0;
    bInA = bInA && (y & ~x) == 0;
  }
  switch (op) {
    case sb_equ:
      return allEqual;
    case sb_neq:
      return !allEqual;
    case sb_leq:
      return aInB;
    case sb_geq:
      return bInA;
    default:
      NC_FAIL(100);
  }
}

bool CompareValues(std::uint8_t op, value_rec* a, value_rec* b);

// Arrays compare element by element; an element not set equals only an
// element not set.
bool CompareArrays(std::uint8_t op, array_value* a, array_value* b) {
  NC_ASSERT(op == sb_equ || op == sb_neq);
  NC_ASSERT(b->elems.size() >= a->elems.size());
  bool allEqual = true;
  for (std::size_t i = 0; i < a->elems.size() && allEqual; ++i) {
    value_rec* x = a->elems[i];
    value_rec* y = b->elems[i];
    if (x == nullptr || y == nullptr)
      allEqual = x == y;
    else
      allEqual = CompareValues(sb_equ, x, y);
  }
  return op == sb_equ ? allEqual : !allEqual;
}

bool CompareValues(std::uint8_t op, value_rec* a, value_rec* b) {
  nc::Nil(a);
  if (auto* x = nc::Cast<int_value>(a)) {
    // Exact difference of the numeric values, whatever their types.
    Int128 d = detail::V(x) - detail::V(Int(b));
    switch (op) {
      case sb_equ:
        return d == 0;
      case sb_neq:
        return d != 0;
      case sb_lss:
        return d < 0;
      case sb_leq:
        return d <= 0;
      case sb_gtr:
        return d > 0;
      case sb_geq:
        return d >= 0;
      default:
        NC_FAIL(100);
    }
  }
  if (auto* x = nc::Cast<float_value>(a)) return CompareReals(op, x->val, nc::Guard<float_value>(b)->val);
  if (auto* x = nc::Cast<double_value>(a)) return CompareReals(op, x->val, nc::Guard<double_value>(b)->val);
  if (auto* x = nc::Cast<packed_arr_value>(a)) return CompareSets(op, x, nc::Guard<packed_arr_value>(b));
  if (auto* x = nc::Cast<string_value>(a)) return compare_strings(op, x, nc::Guard<string_value>(b));
  if (auto* x = nc::Cast<array_value>(a)) return CompareArrays(op, x, nc::Guard<array_value>(b));
  NC_FAIL(100);
}

}  // namespace

// ---------------------------------------------------------------------------
// binary and unary

void int_value::binary(std::uint8_t op, value_rec* a, value_rec* b) {
  switch (op) {
    case sb_len: {
      auto* s = nc::Guard<string_value>(a);
      NC_ASSERT(Int(b)->get_cardinal() == 0);
      set_integer(s->len);
      break;
    }
    case sb_equ:
    case sb_neq:
    case sb_lss:
    case sb_leq:
    case sb_gtr:
    case sb_geq:
      set_integer(CompareValues(op, a, b) ? 1 : 0);
      break;
    case sb_in: {
      std::int32_t i = Int(a)->get_cardinal();
      auto* set = nc::Guard<packed_arr_value>(b);
      bool in = i >= 0 && i < set->len && ((set->bits[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1u) != 0;
      set_integer(in ? 1 : 0);
      break;
    }
    case sb_mul:
      multiply(Int(a), Int(b));
      break;
    case sb_div:
      div_values(Int(a), Int(b));
      break;
    case sb_mod:
      mod_values(Int(a), Int(b));
      break;
    case sb_rem:
      rem_values(Int(a), Int(b));
      break;
    case sb_slash:
      slash_values(Int(a), Int(b));
      break;
    case sb_plus:
    case sb_addadr:
      add(Int(a), Int(b));
      break;
    case sb_minus:
    case sb_subadr:
    case sb_difadr:
      subtract(Int(a), Int(b));
      break;
    case sb_and:
      and_values(Int(a), Int(b));
      break;
    case sb_or:
      or_values(Int(a), Int(b));
      break;
    case sb_xor:
      xor_values(Int(a), Int(b));
      break;
    case sb_bic:
      bic_values(Int(a), Int(b));
      break;
    case sb_shl:
    case sb_shr:
    case sb_sar: {
      int_value* x = Int(a);
      std::int32_t n = shift_count(x->type, b);
      words = x->words;
      shift(static_cast<std::int16_t>(op == sb_shl ? n : -n), op == sb_sar);
      break;
    }
    default:
      NC_FAIL(100);
  }
}

void int_value::unary(std::uint8_t op, value_rec* x) {
  switch (op) {
    case su_abs:
      words = Int(x)->words;
      if (is_neg()) negate();
      break;
    case su_neg:
      words = Int(x)->words;
      negate();
      break;
    case su_cap: {
      std::int32_t c = Int(x)->get_cardinal();
      set_integer(c >= 'a' && c <= 'z' ? c - 32 : c);
      break;
    }
    case su_conv:
      nc::Nil(x);
      if (auto* f = nc::Cast<float_value>(x))
        convert_real(static_cast<double>(f->val));
      else if (auto* d = nc::Cast<double_value>(x))
        convert_real(d->val);
      else
        convert_int(Int(x));
      break;
    case su_cast:
      cast_from(x);
      break;
    case su_odd:
      set_integer(static_cast<std::int32_t>(Int(x)->words[0] & 1u));
      break;
    case su_not:
      set_integer(Int(x)->is_zero() ? 1 : 0);
      break;
    case su_compl:
      words = Int(x)->words;
      complement();
      break;
    case su_length:
      set_integer(nc::Guard<string_value>(x)->len);
      break;
    case su_ptr2vptr:
      set_integer(Int(x)->get_cardinal() >> 2);
      break;
    case su_vptr2ptr:
      set_integer(static_cast<std::int32_t>(static_cast<std::uint32_t>(Int(x)->get_cardinal()) * 4u));
      break;
    case su_hiword:
      high_word(Int(x));
      break;
    default:
      NC_FAIL(100);
  }
}

// ---------------------------------------------------------------------------
// Own operations

void int_value::add(int_value* a, int_value* b) {
  detail::Put(words, detail::V(a) + detail::V(b));
  wrap_to_type();
}

void int_value::subtract(int_value* a, int_value* b) {
  detail::Put(words, detail::V(a) - detail::V(b));
  wrap_to_type();
}

void int_value::negate() {
  int_value z;
  subtract(&z, this);
}

void int_value::complement() {
  for (std::uint32_t& w : words) w = ~w;
}

void int_value::and_values(int_value* a, int_value* b) {
  for (std::size_t i = 0; i < 3; ++i) words[i] = a->words[i] & b->words[i];
}
void int_value::or_values(int_value* a, int_value* b) {
  for (std::size_t i = 0; i < 3; ++i) words[i] = a->words[i] | b->words[i];
}
void int_value::xor_values(int_value* a, int_value* b) {
  for (std::size_t i = 0; i < 3; ++i) words[i] = a->words[i] ^ b->words[i];
}
void int_value::bic_values(int_value* a, int_value* b) {
  for (std::size_t i = 0; i < 3; ++i) words[i] = a->words[i] & ~b->words[i];
}

// Shift-and-add over the set bits of |b|: every partial product is wrapped
// to a's type and every sum to self's, so operands and result of one type
// give the product wrapped to that type.
void int_value::multiply(int_value* a, int_value* b) {
  int_value A;
  A.type = a->type;
  A.words = a->words;
  int_value B;
  B.type = b->type;
  B.words = b->words;
  bool neg = B.is_neg();
  if (neg) B.negate();
  words = {0, 0, 0};
  std::int32_t previous = 0;
  for (std::int32_t p = 0; p < detail::kBits; ++p) {
    if (!B.test_bit(p)) continue;
    if (p > previous) A.shift(static_cast<std::int16_t>(p - previous), false);
    previous = p;
    add(this, &A);
  }
  if (neg) negate();
  wrap_to_type();
}

bool int_value::divide(int_value* a, int_value* b, bool remainder) {
  Int128 x = detail::V(a);
  Int128 y = detail::V(b);
  bool neg = x < 0;
  if (!remainder) neg = neg != (y < 0);
  UInt128 A = static_cast<UInt128>(x < 0 ? -x : x);
  UInt128 B = static_cast<UInt128>(y < 0 ? -y : y);
  if (B == 0) {
    words = {0, 0, 0};
    return false;
  }
  UInt128 q = A / B;
  UInt128 r = A % B;
  Int128 result = static_cast<Int128>(remainder ? r : q);
  detail::Put(words, neg ? -result : result);
  return r != 0;
}

namespace {

// The 64-bit quotient or remainder of two long operands; the smallest long
// divided by -1 gives the smallest long and the remainder 0.
std::int64_t Divide64(std::int64_t x, std::int64_t y, bool remainder) {
  NC_ASSERT(y != 0);
  if (y == -1) return remainder ? 0 : static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(x));
  return remainder ? x % y : x / y;
}

}  // namespace

void int_value::slash_values(int_value* a, int_value* b) {
  if (a->is_long() || b->is_long()) {
    set_from_64(Divide64(a->get_64(), b->get_64(), false));
    return;
  }
  divide(a, b, false);
  // The quotient of the smallest value by -1 wraps to the smallest value.
  wrap_to_type();
}

void int_value::rem_values(int_value* a, int_value* b) {
  if (a->is_long() || b->is_long()) {
    set_from_64(Divide64(a->get_64(), b->get_64(), true));
    return;
  }
  divide(a, b, true);
  wrap_to_type();
}

void int_value::div_values(int_value* a, int_value* b) {
  NC_ASSERT_CODE(!a->is_long() && !b->is_long(), 1133);
  bool negA = a->is_neg();
  bool negB = b->is_neg();
  bool inexact = divide(a, b, false);
  if (inexact && negA != negB) {
    int_value one;
    one.set_integer(1);
    subtract(this, &one);
  }
  wrap_to_type();
}

void int_value::mod_values(int_value*, int_value*) { NC_FAIL(1133); }

void int_value::shift(std::int16_t n, bool arithmetic) {
  if (n == 0) return;
  if (is_long()) {
    std::uint64_t x = static_cast<std::uint64_t>(get_64());
    if (n > 0) {
      x <<= (n & 63);
    } else {
      int m = (-n) & 63;
      if (arithmetic)
        x = static_cast<std::uint64_t>(static_cast<std::int64_t>(x) >> m);
      else
        x >>= m;
    }
    set_from_64(static_cast<std::int64_t>(x));
    return;
  }
  if (n > 0) {
    UInt128 u = n >= detail::kBits ? 0 : static_cast<UInt128>(detail::V(this)) << n;
    detail::Put(words, static_cast<Int128>(u));
    wrap_to_type();
    return;
  }
  if (!arithmetic) zero_extend();
  int m = -n >= detail::kBits ? detail::kBits - 1 : -n;
  detail::Put(words, detail::V(this) >> m);
}

bool int_value::is_long() { return IsLongValue(this); }

void int_value::set_from_64(std::int64_t x) {
  std::uint8_t image[12];
  std::uint64_t u = static_cast<std::uint64_t>(x);
  for (int i = 0; i < 8; ++i) image[i] = static_cast<std::uint8_t>(u >> (8 * i));
  for (int i = 8; i < 12; ++i) image[i] = x < 0 ? 0xFF : 0;
  fit_to_type(image);
}

std::int64_t int_value::get_64() {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(words[0]) | (static_cast<std::uint64_t>(words[1]) << 32));
}

void int_value::zero_extend() {
  if (type == nullptr) return;
  std::int32_t width = TypeWidth(type);
  if (width < 12) detail::FillAbove(words, width, false);
}

void int_value::wrap_to_type() {
  if (type == nullptr) return;
  std::int32_t width = TypeWidth(type);
  if (width < 12) detail::FillAbove(words, width, IsSignedInt(type));
}

// ---------------------------------------------------------------------------
// Conversions

void int_value::convert_int(int_value* x) {
  nc::Nil(type);
  nc::Nil(x->type);
  words = x->words;
  std::int32_t to = TypeWidth(type);
  bool toSigned = IsSignedInt(type);
  if (TypeWidth(x->type) > to || toSigned != IsSignedInt(x->type)) detail::FillAbove(words, to, toSigned);
}

void int_value::convert_real(double r) {
  // The Java conversion: NaN gives 0, out-of-range values saturate.
  constexpr double kTwo63 = 9223372036854775808.0;
  std::int64_t L = 0;
  if (std::isnan(r))
    L = 0;
  else if (r <= -kTwo63)
    L = std::numeric_limits<std::int64_t>::min();
  else if (r >= kTwo63)
    L = std::numeric_limits<std::int64_t>::max();
  else
    L = static_cast<std::int64_t>(r);
  int_value T;
  T.type = std_types.longlongint_type;
  T.set_from_64(L);
  nc::Nil(type);
  int_value* lo = nc::Guard<int_value>(type->min);
  int_value* hi = nc::Guard<int_value>(type->max);
  if (detail::V(&T) < detail::V(lo))
    words = lo->words;
  else if (detail::V(hi) < detail::V(&T))
    words = hi->words;
  else
    words = T.words;
}

void int_value::cast_from(value_rec* x) {
  nc::Nil(x);
  words = {0, 0, 0};
  if (auto* i = nc::Cast<int_value>(x)) {
    convert_int(i);
    return;
  }
  std::int32_t n = 0;
  if (nc::Cast<float_value>(x) != nullptr)
    n = 4;
  else if (nc::Cast<double_value>(x) != nullptr)
    n = 8;
  else
    nc::Guard<int_value>(x);  // a type-guard failure
  copy_bytes(x, this, n);
  wrap_to_type();
}

void int_value::high_word(int_value* x) {
  std::uint32_t w = x->words[1];
  words = {w, 0, 0};
  wrap_to_type();
}

}  // namespace pcNum
