// Floating-point values: float_value (Java float) and double_value (Java
// double).  Each operation is the IEEE operation in the value's own format.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcNum_detail.h"
#include "natcomp/util/Args.h"
#include "natcomp/util/StrToReal.h"

namespace pcNum {

using namespace pcK;

namespace {

constexpr std::int32_t kRangeError = 1300;

// Byte i of the little-endian image of a floating value.
template <class T>
std::uint8_t GetRealByte(const T& val, std::int16_t i) {
  nc::Idx(i, static_cast<std::int16_t>(sizeof(T)));
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &val, sizeof(T));
  return bytes[i];
}

template <class T>
void SetRealByte(T& val, std::int16_t i, std::uint8_t b) {
  nc::Idx(i, static_cast<std::int16_t>(sizeof(T)));
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &val, sizeof(T));
  bytes[i] = b;
  std::memcpy(&val, bytes, sizeof(T));
}

// The number of bytes that a floating value of `size` bytes takes from x in
// a bit-pattern cast.
std::int32_t CastBytes(value_rec* x, std::int32_t size) {
  nc::Nil(x);
  if (nc::Cast<int_value>(x) != nullptr) return size;
  if (nc::Cast<float_value>(x) != nullptr) return std::min(size, 4);
  if (nc::Cast<double_value>(x) != nullptr) return std::min(size, 8);
  nc::Guard<int_value>(x);  // a type-guard failure
  return 0;
}

// The signed 64-bit number in words 0 and 1 of an integer value.
std::int64_t IntAs64(value_rec* x) { return nc::Guard<int_value>(x)->get_64(); }

// A value as a signed 32-bit number: converted as Java converts to int.
std::int32_t RealToInt32(double r) {
  int_value scratch;
  scratch.type = std_types.longint_type;
  scratch.convert_real(r);
  return scratch.get_cardinal();
}

// Rewrites the run-time library's decimal form of a number: drops trailing
// zeros of the fraction (keeping one digit after the point), makes sure a
// point is present and writes the exponent letter in lower case.
std::string Rewrite(const char* scratch) {
  std::string out;
  std::ptrdiff_t point = -1;
  std::ptrdiff_t endMark = -1;
  bool exponent = false;
  for (const char* p = scratch; *p != '\0'; ++p) {
    char c = *p;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
      out.push_back(c);
      if (c >= '0' && c <= '9' && point >= 0 && !exponent) {
        auto at = static_cast<std::ptrdiff_t>(out.size()) - 1;
        if (c != '0' || (at == point + 1 && point != 0)) endMark = at + 1;
      }
    } else if (c == '.') {
      point = static_cast<std::ptrdiff_t>(out.size());
      out.push_back(c);
      endMark = point + 1;
    } else if (c == 'E') {
      if (endMark >= 0) out.resize(static_cast<std::size_t>(endMark));
      if (point < 0) out.push_back('.');
      out.push_back('e');
      exponent = true;
    } else {
      NC_FAIL(100);
    }
  }
  if (!exponent) {
    if (endMark >= 0) out.resize(static_cast<std::size_t>(endMark));
    if (point < 0) out.push_back('.');
  }
  return out;
}

// The text of a floating value (7 significant digits for float, 15 for
// double); a float gets the suffix "f".
void RealToText(double v, bool isFloat, std::span<char> buffer) {
  if (!std::isfinite(v)) {
    static const char kIndef[] = "indef. value";
    std::size_t n = std::min(sizeof kIndef, buffer.size());
    std::memcpy(buffer.data(), kIndef, n);
    return;
  }
  char scratch[32];
  std::snprintf(scratch, sizeof scratch, isFloat ? "%#.7G" : "%#.15G", v);
  std::string text = Rewrite(scratch);
  if (text.find('e') == std::string::npos && text.size() > 7) {
    std::snprintf(scratch, sizeof scratch, "%E", v);
    text = Rewrite(scratch);
  }
  if (isFloat) text.push_back('f');
  std::size_t i = 0;
  for (char c : text) buffer[nc::Idx(i++, buffer.size())] = c;
  buffer[nc::Idx(i, buffer.size())] = '\0';
}

// A literal's text as the converters take it: a copy with "e" as "E" and
// the type suffix removed.  A text without NUL is an internal error.
std::string LiteralText(std::span<const char> text, char suffix) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  NC_ASSERT(nul != nullptr);
  std::string s(text.data(), static_cast<const char*>(nul));
  for (char& c : s)
    if (c == 'e') c = 'E';
  if (!s.empty() && (s.back() == suffix || s.back() == suffix - 'A' + 'a')) s.pop_back();
  return s;
}

void ReportRange(const TPOS& pos) { nc::Nil(xiEnv::errors)->ErrorMsg(pos, kRangeError, nc::Args{}); }

template <class Real, class Self>
void GetRealElem(Self* self, std::int32_t i, value_rec* a) {
  auto* arr = nc::Guard<array_value>(a);
  auto* e = nc::Guard<Self>(arr->elems[static_cast<std::size_t>(nc::Idx(i, arr->elems.size()))]);
  self->pos = e->pos;
  self->link = e->link;
  self->val = e->val;
}

// less (v, 0.0): finite and below zero.
template <class T>
bool IsNegative(T v) {
  return std::isfinite(v) && v < 0;
}

// The receiver's value for the unary operations both kinds share.
template <class Real, class Self>
void RealUnary(Self* self, std::uint8_t op, value_rec* x) {
  switch (op) {
    case su_neg:
      self->val = -nc::Guard<Self>(x)->val;
      break;
    case su_abs: {
      Real v = nc::Guard<Self>(x)->val;
      self->val = IsNegative(v) ? -v : v;
      break;
    }
    case su_conv:
      nc::Nil(x);
      if (auto* f = nc::Cast<float_value>(x))
        self->val = static_cast<Real>(f->val);
      else if (auto* d = nc::Cast<double_value>(x))
        self->val = static_cast<Real>(d->val);
      else
        self->from_int(x);
      break;
    case su_cast:
      self->cast_from(x);
      break;
    default:
      NC_FAIL(100);
  }
}

template <class Real, class Self>
void RealBinary(Self* self, std::uint8_t op, value_rec* a, value_rec* b) {
  auto* x = nc::Guard<Self>(a);
  auto* y = nc::Guard<Self>(b);
  switch (op) {
    case sb_plus:
      self->add(x, y);
      break;
    case sb_minus:
      self->subtract(x, y);
      break;
    case sb_mul:
      self->multiply(x, y);
      break;
    case sb_slash:
      self->slash_values(x, y);
      break;
    case sb_rem:
      self->rem_values(x, y);
      break;
    default:
      NC_FAIL(100);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// float_value

void float_value::write_value(xiFiles::SymFileDesc* writer, const TypeWriter&) {
  nc::Nil(writer)->WriteByte(13);
  writer->WriteReal(val);
}

void float_value::get_elem(std::int32_t i, value_rec* a) { GetRealElem<float>(this, i, a); }
void float_value::to_text(std::span<char> buffer, std::int32_t) { RealToText(val, true, buffer); }

void float_value::from_text(std::span<const char> text) {
  std::string s = LiteralText(text, 'F');
  std::uint8_t res = 0;
  float r = 0.0f;
  StrToReal::StrToRealChecked(nc::Chars(s.c_str()), r, res);
  if (res == StrToReal::kDone) {
    val = r;
  } else {
    NC_ASSERT(res == StrToReal::kOutOfRange);
    ReportRange(pos);
    val = 0.0f;
  }
}

bool float_value::real_check() { return std::isfinite(val); }
double float_value::get_longreal() { return val; }
void float_value::set_real(float x) { val = x; }
float float_value::get_real() { return val; }
void float_value::set_integer(std::int32_t x) { val = static_cast<float>(x); }
void float_value::set_byte(std::int16_t i, std::uint8_t b) { SetRealByte(val, i, b); }
std::uint8_t float_value::get_byte(std::int16_t i) { return GetRealByte(val, i); }
std::int32_t float_value::get_cardinal() { return RealToInt32(val); }
bool float_value::is_one() { return val == 1.0f; }
bool float_value::is_zero() { return val == 0.0f; }
bool float_value::is_neg() { return IsNegative(val); }
void float_value::binary(std::uint8_t op, value_rec* a, value_rec* b) { RealBinary<float>(this, op, a, b); }
void float_value::unary(std::uint8_t op, value_rec* x) { RealUnary<float>(this, op, x); }
struct_rec* float_value::get_type() { return std_types.real_type; }
bool float_value::is_longreal() { return false; }

void float_value::cast_from(value_rec* x) {
  std::int32_t n = CastBytes(x, 4);
  val = 0.0f;
  copy_bytes(x, this, n);
}

void float_value::from_int(value_rec* x) { val = static_cast<float>(IntAs64(x)); }
void float_value::rem_values(float_value* a, float_value* b) { val = std::fmod(a->val, b->val); }
void float_value::slash_values(float_value* a, float_value* b) { val = a->val / b->val; }
void float_value::multiply(float_value* a, float_value* b) { val = a->val * b->val; }
void float_value::subtract(float_value* a, float_value* b) { val = a->val - b->val; }
void float_value::add(float_value* a, float_value* b) { val = a->val + b->val; }
bool float_value::is_nan() { return std::isnan(val); }
bool float_value::is_inf() { return std::isinf(val); }

// ---------------------------------------------------------------------------
// double_value

void double_value::write_value(xiFiles::SymFileDesc* writer, const TypeWriter&) {
  nc::Nil(writer)->WriteByte(8);
  writer->WriteLongReal(val);
}

void double_value::get_elem(std::int32_t i, value_rec* a) { GetRealElem<double>(this, i, a); }
void double_value::to_text(std::span<char> buffer, std::int32_t) { RealToText(val, false, buffer); }

void double_value::from_text(std::span<const char> text) {
  std::string s = LiteralText(text, 'D');
  std::uint8_t res = 0;
  double r = 0.0;
  StrToReal::StrToLongReal(nc::Chars(s.c_str()), r, res);
  if (res == StrToReal::kDone) {
    val = r;
  } else {
    NC_ASSERT(res == StrToReal::kOutOfRange);
    ReportRange(pos);
    val = 0.0;
  }
}

bool double_value::real_check() { return std::isfinite(val); }
void double_value::set_longreal(double x) { val = x; }
double double_value::get_longreal() { return val; }
void double_value::set_integer(std::int32_t x) { val = x; }
void double_value::set_byte(std::int16_t i, std::uint8_t b) { SetRealByte(val, i, b); }
std::uint8_t double_value::get_byte(std::int16_t i) { return GetRealByte(val, i); }
std::int32_t double_value::get_cardinal() { return RealToInt32(val); }
bool double_value::is_one() { return val == 1.0; }
bool double_value::is_zero() { return val == 0.0; }
bool double_value::is_neg() { return IsNegative(val); }
void double_value::binary(std::uint8_t op, value_rec* a, value_rec* b) { RealBinary<double>(this, op, a, b); }
void double_value::unary(std::uint8_t op, value_rec* x) { RealUnary<double>(this, op, x); }
struct_rec* double_value::get_type() { return std_types.longreal_type; }
bool double_value::is_longreal() { return true; }

void double_value::cast_from(value_rec* x) {
  std::int32_t n = CastBytes(x, 8);
  val = 0.0;
  copy_bytes(x, this, n);
}

void double_value::from_int(value_rec* x) { val = static_cast<double>(IntAs64(x)); }
void double_value::rem_values(double_value* a, double_value* b) { val = std::fmod(a->val, b->val); }
void double_value::slash_values(double_value* a, double_value* b) { val = a->val / b->val; }
void double_value::multiply(double_value* a, double_value* b) { val = a->val * b->val; }
void double_value::subtract(double_value* a, double_value* b) { val = a->val - b->val; }
void double_value::add(double_value* a, double_value* b) { val = a->val + b->val; }
bool double_value::is_nan() { return std::isnan(val); }
bool double_value::is_inf() { return std::isinf(val); }

}  // namespace pcNum
