// Compile-time values.
//
// Every constant the compiler computes with is a value of one of the kinds
// below, all extensions of pcK::value_rec: integers (every integer,
// character, boolean, enumeration, range, pointer-like and bit-set value),
// floats, doubles, arrays and records, packed boolean arrays (sets) and
// strings.  A caller makes the result value through the factory (the
// prototype in pcK::value) with the result's type and asks it to become
// "a op b" (binary) or "op x" (unary); the receiver is the result.
//
// The arithmetic follows the Java virtual machine: integer results wrap to
// the width of the result's type, shift counts are taken modulo 32 or 64,
// "/" and "%" truncate, the smallest value divided by -1 wraps to itself;
// floating results are the IEEE results in the value's own format, "%" is
// fmod, comparisons are IEEE comparisons, and a NaN converts to integer 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "natcomp/model/pcK.h"

namespace pcNum {

using pcK::struct_rec;
using pcK::TPOS;
using pcK::value_rec;

// An integer: one 96-bit two's-complement number in three words, word 0 the
// least significant.  Its type decides the width to which arithmetic
// results are wrapped and whether that width is signed; a value without a
// type is an exact 96-bit number and never wrapped.
class int_value final : public value_rec {
public:
  struct_rec* type = nullptr;
  std::array<std::uint32_t, 3> words{};

  value_rec* read_value(xiFiles::SymFileDesc* reader, const pcK::TypeReader& readType) override;
  void write_value(xiFiles::SymFileDesc* writer, const pcK::TypeWriter& writeType) override;
  value_rec* new_value(const TPOS& pos, struct_rec* type) override;
  void get_elem(std::int32_t i, value_rec* aggregate) override;
  void set_elem(std::int32_t i, value_rec* x) override;
  void to_text(std::span<char> buffer, std::int32_t format) override;
  void from_text(std::span<const char> text) override;
  std::int16_t count_clear_bits(std::int16_t& last) override;
  std::int16_t count_set_bits(std::int16_t& last) override;
  void extend_from_32(bool isSigned) override;
  void fit_to_type(const std::uint8_t* image) override;
  void set_cardinal(std::uint32_t x) override;
  void set_integer(std::int32_t x) override;
  void set_max_bits(std::int16_t n, bool isSigned) override;
  void set_min_bits(std::int16_t n, bool isSigned) override;
  void set_word(std::int16_t i, std::uint32_t w) override;
  std::uint32_t get_word(std::int16_t i) override;
  std::uint16_t get_half(std::int16_t i) override;
  void set_byte(std::int16_t i, std::uint8_t b) override;
  std::uint8_t get_byte(std::int16_t i) override;
  std::int16_t bit_length(bool isSigned) override;
  std::uint32_t get_integer() override;
  std::int32_t get_cardinal() override;
  bool is_one() override;
  bool is_zero() override;
  bool is_neg() override;
  void binary(std::uint8_t op, value_rec* a, value_rec* b) override;
  void unary(std::uint8_t op, value_rec* x) override;
  struct_rec* get_type() override;
  bool is_integer() override;
  bool accepts_type(struct_rec* t) override;

  // Own operations, in slot order.
  virtual void rem_values(int_value* a, int_value* b);
  virtual void slash_values(int_value* a, int_value* b);
  virtual void mod_values(int_value* a, int_value* b);
  virtual void div_values(int_value* a, int_value* b);
  virtual void cast_from(value_rec* x);
  virtual void high_word(int_value* x);
  virtual void convert_int(int_value* x);
  virtual void convert_real(double r);
  // Truncating quotient (or remainder) of the exact values, not wrapped;
  // answers whether the division was inexact.
  virtual bool divide(int_value* a, int_value* b, bool remainder);
  virtual void multiply(int_value* a, int_value* b);
  virtual void complement();
  virtual void negate();
  virtual void bic_values(int_value* a, int_value* b);
  virtual void and_values(int_value* a, int_value* b);
  virtual void xor_values(int_value* a, int_value* b);
  virtual void or_values(int_value* a, int_value* b);
  virtual void subtract(int_value* a, int_value* b);
  virtual void add(int_value* a, int_value* b);
  // Shifts by n places, left when n > 0, right when n < 0 (arithmetic or
  // logical).
  virtual void shift(std::int16_t n, bool arithmetic);
  virtual bool is_long();
  virtual void set_from_64(std::int64_t x);
  virtual std::int64_t get_64();
  virtual void zero_extend();
  virtual void wrap_to_type();
  virtual bool is_small();
  virtual bool test_bit(std::int32_t i);
  virtual std::uint32_t* word_view();
  virtual std::uint16_t* half_view();
  virtual std::uint8_t* byte_view();
};

// A value of the REAL type (the Java type float).
class float_value final : public value_rec {
public:
  float val = 0.0f;

  void write_value(xiFiles::SymFileDesc* writer, const pcK::TypeWriter& writeType) override;
  void get_elem(std::int32_t i, value_rec* aggregate) override;
  void to_text(std::span<char> buffer, std::int32_t format) override;
  void from_text(std::span<const char> text) override;
  bool real_check() override;
  double get_longreal() override;
  void set_real(float x) override;
  float get_real() override;
  void set_integer(std::int32_t x) override;
  void set_byte(std::int16_t i, std::uint8_t b) override;
  std::uint8_t get_byte(std::int16_t i) override;
  std::int32_t get_cardinal() override;
  bool is_one() override;
  bool is_zero() override;
  bool is_neg() override;
  void binary(std::uint8_t op, value_rec* a, value_rec* b) override;
  void unary(std::uint8_t op, value_rec* x) override;
  struct_rec* get_type() override;
  bool is_longreal() override;

  // Own operations, in slot order.
  virtual void cast_from(value_rec* x);
  virtual void from_int(value_rec* x);
  virtual void rem_values(float_value* a, float_value* b);
  virtual void slash_values(float_value* a, float_value* b);
  virtual void multiply(float_value* a, float_value* b);
  virtual void subtract(float_value* a, float_value* b);
  virtual void add(float_value* a, float_value* b);
  virtual bool is_nan();
  virtual bool is_inf();
};

// A value of the LONGREAL types (the Java type double).
class double_value final : public value_rec {
public:
  double val = 0.0;

  void write_value(xiFiles::SymFileDesc* writer, const pcK::TypeWriter& writeType) override;
  void get_elem(std::int32_t i, value_rec* aggregate) override;
  void to_text(std::span<char> buffer, std::int32_t format) override;
  void from_text(std::span<const char> text) override;
  bool real_check() override;
  void set_longreal(double x) override;
  double get_longreal() override;
  void set_integer(std::int32_t x) override;
  void set_byte(std::int16_t i, std::uint8_t b) override;
  std::uint8_t get_byte(std::int16_t i) override;
  std::int32_t get_cardinal() override;
  bool is_one() override;
  bool is_zero() override;
  bool is_neg() override;
  void binary(std::uint8_t op, value_rec* a, value_rec* b) override;
  void unary(std::uint8_t op, value_rec* x) override;
  struct_rec* get_type() override;
  bool is_longreal() override;

  // Own operations, in slot order.
  virtual void cast_from(value_rec* x);
  virtual void from_int(value_rec* x);
  virtual void rem_values(double_value* a, double_value* b);
  virtual void slash_values(double_value* a, double_value* b);
  virtual void multiply(double_value* a, double_value* b);
  virtual void subtract(double_value* a, double_value* b);
  virtual void add(double_value* a, double_value* b);
  virtual bool is_nan();
  virtual bool is_inf();
};

// The value of a constant array or record: its elements in order (NIL for
// an element not yet set).  Elements are shared, not copied.
class array_value final : public value_rec {
public:
  std::vector<value_rec*> elems;

  void write_value(xiFiles::SymFileDesc* writer, const pcK::TypeWriter& writeType) override;
  void get_elem(std::int32_t i, value_rec* aggregate) override;
  void set_elem(std::int32_t i, value_rec* x) override;
  void unary(std::uint8_t op, value_rec* x) override;

  // self := a copy of x (the element references, not the elements).
  void CopyFrom(array_value* x);
};

// An array of booleans, one bit per element: element i is bit i MOD 32 of
// word i DIV 32.
class packed_arr_value final : public value_rec {
public:
  std::int32_t len = 0;
  std::vector<std::uint32_t> bits;

  void write_value(xiFiles::SymFileDesc* writer, const pcK::TypeWriter& writeType) override;
  void get_elem(std::int32_t i, value_rec* aggregate) override;
  void set_elem(std::int32_t i, value_rec* x) override;
  void to_text(std::span<char> buffer, std::int32_t format) override;
};

// A string of UTF-16 code units, kept in symbol files as modified UTF-8.
// chars holds at least len units; NIL for a string made empty from bytes.
class string_value final : public value_rec {
public:
  std::int32_t len = 0;
  std::unique_ptr<std::vector<std::uint16_t>> chars;

  void write_value(xiFiles::SymFileDesc* writer, const pcK::TypeWriter& writeType) override;
  void get_elem(std::int32_t i, value_rec* aggregate) override;
  void set_elem(std::int32_t i, value_rec* x) override;
  void set_wide(std::span<const std::uint16_t> units) override;
  void set_utf8(std::span<const std::uint8_t> bytes, std::int32_t count) override;
  void to_text(std::span<char> buffer, std::int32_t format) override;
  void binary(std::uint8_t op, value_rec* a, value_rec* b) override;
  void unary(std::uint8_t op, value_rec* x) override;

  // Own operation: the number of bytes of the modified UTF-8 form.
  virtual std::int32_t utf8_length();

  std::uint16_t Unit(std::int32_t i) const { return (*chars)[static_cast<std::size_t>(i)]; }
};

// ---------------------------------------------------------------------------
// Module procedures

void Init();
// Checks the host's arithmetic and makes the value factory.
void Set();

// t, replaced by its base type while its mode is ty_boolean or ty_uchar
// and it has one.
struct_rec* base_value_type(struct_rec* t);
// Element slots that a list of record members needs (variant parts count
// one plus their largest variant).
std::int32_t count_field_slots(pcK::object_rec* list);
// Element slots of a record type and its base records.
std::int32_t record_field_slots(struct_rec* t);
std::int16_t min_short(std::int16_t a, std::int16_t b);
// Byte i of dst := byte i of src, for i = 0 .. n-1.
void copy_bytes(value_rec* src, value_rec* dst, std::int32_t n);
// The shift amount of b for a shifted operand of type t: modulo 32 for
// ty_longint, modulo 64 for ty_longlongint.
std::int32_t shift_count(struct_rec* t, value_rec* b);
// Lexicographic comparison by code unit; a proper prefix comes first.
bool compare_strings(std::uint8_t op, string_value* a, string_value* b);

// The code generator's width of a type in bytes, and whether the type is
// one of the signed integer types.
std::int32_t TypeWidth(struct_rec* t);
bool IsSignedInt(struct_rec* t);

}  // namespace pcNum
