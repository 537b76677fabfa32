// Compile-time values: the factory, integer representation and text,
// arithmetic corners the JVM table does not reach, floating text, aggregate
// values, and values written to and read back from a symbol-file stream.
#include <cmath>
#include <cstring>
#include <limits>

#include "natcomp/model/tests/ModelFixture.h"

namespace model_test {
namespace {

using namespace pcK;
using pcNum::double_value;
using pcNum::float_value;
using pcNum::int_value;
using pcNum::string_value;

class ValueTest : public ModelTest {};

std::string Text(value_rec* v, std::size_t places = 64) {
  std::vector<char> buffer(places, 'x');
  v->to_text(buffer, 2);
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

int_value* Parse(struct_rec* t, const char* text) {
  auto* v = nc::Guard<int_value>(NewValue(t));
  v->from_text(nc::Chars(text));
  return v;
}

struct_rec* ArrayType(struct_rec* element, std::int32_t len) {
  struct_rec* t = NewStruct(ty_array);
  t->base = element;
  t->len = len;
  return t;
}

string_value* StringOf(std::initializer_list<std::uint16_t> units) {
  auto* s = nc::New<string_value>();
  std::vector<std::uint16_t> v(units);
  s->set_wide(v);
  return s;
}

// ---------------------------------------------------------------------------
// Factory

TEST_F(ValueTest, FactoryChoosesTheKindByType) {
  value_rec* i = NewValue(std_types.longint_type);
  ASSERT_TRUE(nc::Is<int_value>(i));
  EXPECT_TRUE(i->is_zero());
  EXPECT_EQ(NewValue(std_types.complex_type), nullptr);
  EXPECT_EQ(NewValue(TypeOf(ty_set)), nullptr);
  EXPECT_TRUE(nc::Is<float_value>(NewValue(std_types.real_type)));
  EXPECT_TRUE(nc::Is<double_value>(NewValue(std_types.ld_real_type)));
  auto* bits = nc::Guard<pcNum::packed_arr_value>(NewValue(ArrayType(TypeOf(ty_boolean), 10)));
  EXPECT_EQ(bits->len, 10);
  EXPECT_EQ(bits->bits, std::vector<std::uint32_t>{0});
  auto* str = nc::Guard<string_value>(NewValue(ArrayType(std_types.uchar_type, 4)));
  EXPECT_EQ(str->len, 4);
  auto* arr = nc::Guard<pcNum::array_value>(NewValue(ArrayType(std_types.longint_type, 3)));
  EXPECT_EQ(arr->elems.size(), 3u);
  EXPECT_TRUE(i->is_integer());
  EXPECT_FALSE(NewValue(std_types.real_type)->is_integer());
}

TEST_F(ValueTest, StandardTypesHaveTheTargetsBounds) {
  struct Case {
    struct_rec* type;
    std::int64_t min, max;
  } cases[] = {
      {std_types.shortint_type, -128, 127},         {std_types.integer_type, -32768, 32767},
      {std_types.longint_type, INT32_MIN, INT32_MAX}, {std_types.longlongint_type, INT64_MIN, INT64_MAX},
      {std_types.uchar_type, 0, 65535},             {std_types.shortcard_type, 0, 255},
      {std_types.longcard_type, 0, 4294967295LL},   {TypeOf(ty_boolean), 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Int64Of(c.type->min), c.min) << pcVisIR::typeModeNames[c.type->mode];
    EXPECT_EQ(Int64Of(c.type->max), c.max) << pcVisIR::typeModeNames[c.type->mode];
  }
  EXPECT_EQ(std_types.real_type->max->get_real(), std::numeric_limits<float>::max());
  EXPECT_EQ(std_types.longreal_type->min->get_longreal(), -std::numeric_limits<double>::max());
  EXPECT_EQ(NewStruct(ty_record)->min, nullptr);
  struct_rec* e = NewStruct(ty_enum);
  EXPECT_EQ(nc::Guard<int_value>(e->min)->type, std_types.longint_type);
}

// ---------------------------------------------------------------------------
// Integer representation and text

TEST_F(ValueTest, IntegerLiterals) {
  struct Case {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"0x7fffffff", 2147483647}, {"017", 15},    {"0", 0},     {"123L", 123},
      {"089", 73},                {"2147483648", INT32_MIN},   {"12345678", 12345678},
      {"0xFFFFFFFF", -1},         {"0X1f", 31},   {"007", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(Int64Of(Parse(std_types.longint_type, c.text)), c.value) << c.text;
  EXPECT_EQ(Int64Of(Parse(std_types.longlongint_type, "9223372036854775807L")), INT64_MAX);
  EXPECT_EQ(Int64Of(Parse(std_types.longlongint_type, "0x7fffffffffffffffL")), INT64_MAX);
}

TEST_F(ValueTest, IntegerText) {
  struct Case {
    std::int64_t w0, w1, w2;
    const char* text;
  } cases[] = {
      {5, 0, 0, "5"},
      {2147483647, 0, 0, "2147483647"},
      {0x80000000LL, 0, 0, "0x080000000"},
      {0xFFFFFFFFLL, 0xFFFFFFFFLL, 0xFFFFFFFFLL, "0x0FFFFFFFFFFFFFFFF"},
      {0, 0, 1, "0x0"},
      {0x12, 0xAB, 0, "0x0AB00000012"},
  };
  for (const Case& c : cases) {
    int_value v;
    v.words = {static_cast<std::uint32_t>(c.w0), static_cast<std::uint32_t>(c.w1),
               static_cast<std::uint32_t>(c.w2)};
    EXPECT_EQ(Text(&v), c.text);
  }
  int_value big;
  big.set_integer(-1);
  EXPECT_EQ(Text(&big, 6), "0x0FF");  // cut to the buffer, NUL-terminated
}

TEST_F(ValueTest, BitLengths) {
  struct Case {
    std::int64_t v;
    std::int16_t isSigned, isUnsigned;
  } cases[] = {{0, 8, 8}, {127, 8, 8}, {128, 16, 8}, {-128, 8, 96}, {-129, 16, 96},
               {-1, 8, 96}, {65535, 24, 16}, {1LL << 40, 48, 48}};
  for (const Case& c : cases) {
    int_value* v = IntOf(std_types.ZZ_type, c.v);
    EXPECT_EQ(v->bit_length(true), c.isSigned) << c.v;
    EXPECT_EQ(v->bit_length(false), c.isUnsigned) << c.v;
  }
}

TEST_F(ValueTest, WordsHalvesBytesAndBounds) {
  EXPECT_EQ(IntOf(std_types.longint_type, -5)->get_cardinal(), -5);
  EXPECT_THROW(IntOf(std_types.longint_type, -5)->get_integer(), nc::InternalFailure);
  EXPECT_EQ(IntOf(std_types.longlongint_type, 4294967295LL)->get_integer(), 0xFFFFFFFFu);
  EXPECT_THROW(IntOf(std_types.longlongint_type, 1LL << 31)->get_cardinal(), nc::InternalFailure);

  int_value v;
  v.set_max_bits(8, true);
  EXPECT_EQ(v.get_64(), 127);
  v.set_min_bits(8, true);
  EXPECT_EQ(v.get_64(), -128);
  v.set_max_bits(32, false);
  EXPECT_EQ(v.get_64(), 4294967295LL);
  v.set_min_bits(32, false);
  EXPECT_TRUE(v.is_zero());
  EXPECT_THROW(v.set_max_bits(1, true), nc::InternalFailure);
  EXPECT_THROW(v.set_min_bits(97, false), nc::InternalFailure);

  v.words = {0x04030201, 0x08070605, 0x0C0B0A09};
  EXPECT_EQ(v.get_half(1), 0x0403);
  EXPECT_EQ(v.get_byte(11), 0x0C);
  EXPECT_THROW(v.get_byte(12), nc::InternalFailure);
  EXPECT_THROW(v.get_half(6), nc::InternalFailure);
  EXPECT_THROW(v.get_word(3), nc::InternalFailure);
  std::int16_t last = -1;
  v.words = {0, 0, 0};
  EXPECT_EQ(v.count_set_bits(last), 0);
  EXPECT_EQ(last, -1);
  v.set_elem(33, IntOf(std_types.longint_type, 7));
  EXPECT_EQ(v.words[1], 2u);
  EXPECT_EQ(v.count_set_bits(last), 1);
  EXPECT_EQ(last, 33);
  EXPECT_EQ(v.count_clear_bits(last), 95);
  EXPECT_EQ(last, 95);
  EXPECT_THROW(v.set_elem(-1, IntOf(std_types.longint_type, 1)), nc::InternalFailure);
}

TEST_F(ValueTest, FitAndExtend) {
  const std::uint8_t ones[] = {0xFF, 0xFF, 0xFF, 0xFF};
  auto* i = IntOf(std_types.longint_type, 0);
  i->fit_to_type(ones);
  EXPECT_EQ(i->get_64(), -1);
  auto* c = IntOf(std_types.uchar_type, 0);
  c->fit_to_type(ones);
  EXPECT_EQ(c->get_64(), 65535);
  EXPECT_THROW(IntOf(TypeOf(ty_boolean), 0)->fit_to_type(ones), nc::InternalFailure);

  int_value v;
  v.set_cardinal(0xFFFFFFFFu);
  v.extend_from_32(true);
  EXPECT_TRUE(v.is_neg());
  EXPECT_EQ(v.get_64(), -1);
  v.extend_from_32(false);
  EXPECT_EQ(v.get_64(), 4294967295LL);
  v.words = {0, 0xFFFFFF00u, 0xFFFFFFFFu};  // -2^40
  v.extend_from_32(false);
  EXPECT_EQ(v.words[1], 0xFFFFFF00u);
}

// ---------------------------------------------------------------------------
// Integer arithmetic beyond the Java operators

TEST_F(ValueTest, FlooredDivisionAndItsRefusals) {
  struct Case {
    std::int64_t a, b, q;
  } cases[] = {{-7, 2, -4}, {7, -2, -4}, {-7, -2, 3}, {7, 2, 3}, {6, -2, -3}, {7, 0, 0}};
  for (const Case& c : cases) {
    value_rec* r = NewValue(std_types.longint_type);
    r->binary(sb_div, IntOf(std_types.longint_type, c.a), IntOf(std_types.longint_type, c.b));
    EXPECT_EQ(Int64Of(r), c.q) << c.a << " DIV " << c.b;
  }
  try {
    NewValue(std_types.longint_type)->binary(sb_mod, IntOf(std_types.longint_type, 7), IntOf(std_types.longint_type, 2));
    ADD_FAILURE() << "sb_mod folded";
  } catch (const nc::InternalFailure& f) {
    EXPECT_EQ(f.code(), 1133);
  }
  EXPECT_THROW(NewValue(std_types.longlongint_type)->binary(sb_div, IntOf(std_types.longlongint_type, 7), IntOf(std_types.longlongint_type, 2)),
               nc::InternalFailure);
  // A zero divisor: int operands give 0, a long operand stops.
  value_rec* r = NewValue(std_types.longint_type);
  r->binary(sb_rem, IntOf(std_types.longint_type, 7), IntOf(std_types.longint_type, 0));
  EXPECT_EQ(Int64Of(r), 0);
  EXPECT_THROW(NewValue(std_types.longlongint_type)->binary(sb_slash, IntOf(std_types.longlongint_type, 7), IntOf(std_types.longlongint_type, 0)),
               nc::InternalFailure);
}

TEST_F(ValueTest, UnaryIntegerOperations) {
  struct Case {
    std::uint8_t op;
    std::int64_t x, result;
  } cases[] = {
      {su_abs, INT32_MIN, INT32_MIN}, {su_abs, -5, 5},         {su_cap, 'a', 'A'},
      {su_cap, '{', '{'},             {su_odd, 7, 1},          {su_odd, -2, 0},
      {su_not, 0, 1},                 {su_not, 9, 0},          {su_compl, 0, -1},
      {su_ptr2vptr, -7, -2},          {su_vptr2ptr, 0x40000001, 4},
  };
  for (const Case& c : cases) {
    value_rec* r = NewValue(std_types.longint_type);
    r->unary(c.op, IntOf(std_types.longint_type, c.x));
    EXPECT_EQ(Int64Of(r), c.result) << pcVisIR::subModeNames[c.op] << " " << c.x;
  }
  value_rec* hi = NewValue(std_types.longint_type);
  hi->unary(su_hiword, IntOf(std_types.longlongint_type, 0x0000000500000000LL));
  EXPECT_EQ(Int64Of(hi), 5);
  EXPECT_THROW(NewValue(std_types.longint_type)->unary(su_entier, IntOf(std_types.longint_type, 1)), nc::InternalFailure);
  EXPECT_THROW(NewValue(std_types.longint_type)->unary(su_length, IntOf(std_types.longint_type, 1)), nc::InternalFailure);
  EXPECT_THROW(NewValue(std_types.longint_type)->binary(sb_concat, IntOf(std_types.longint_type, 1), IntOf(std_types.longint_type, 1)),
               nc::InternalFailure);
}

TEST_F(ValueTest, BitPatternCasts) {
  auto* one = nc::Guard<float_value>(NewValue(std_types.real_type));
  one->set_real(1.0f);
  value_rec* i = NewValue(std_types.longint_type);
  i->unary(su_cast, one);
  EXPECT_EQ(Int64Of(i), 1065353216);
  value_rec* f = NewValue(std_types.real_type);
  f->unary(su_cast, IntOf(std_types.longint_type, 1065353216));
  EXPECT_EQ(f->get_real(), 1.0f);
  auto* d = nc::Guard<double_value>(NewValue(std_types.longreal_type));
  d->set_longreal(-2.0);
  value_rec* l = NewValue(std_types.longlongint_type);
  l->unary(su_cast, d);
  std::int64_t bits = 0;
  double minusTwo = -2.0;
  std::memcpy(&bits, &minusTwo, 8);
  EXPECT_EQ(Int64Of(l), bits);
}

TEST_F(ValueTest, ComparisonsOfEveryKind) {
  auto compare = [](std::uint8_t op, value_rec* a, value_rec* b) {
    value_rec* r = NewValue(TypeOf(ty_boolean));
    r->binary(op, a, b);
    return Int64Of(r);
  };
  EXPECT_EQ(compare(sb_lss, IntOf(std_types.longint_type, 5), IntOf(std_types.longlongint_type, 6)), 1);
  EXPECT_EQ(compare(sb_lss, IntOf(std_types.longint_type, -1), IntOf(std_types.longcard_type, 4294967295LL)), 1);
  EXPECT_EQ(compare(sb_lss, StringOf({'a', 'b'}), StringOf({'a', 'b', 'c'})), 1);
  EXPECT_EQ(compare(sb_gtr, StringOf({'b'}), StringOf({'a', 'b', 'c'})), 1);
  EXPECT_EQ(compare(sb_equ, StringOf({}), StringOf({})), 1);
  EXPECT_EQ(compare(sb_lss, StringOf({'a'}), StringOf({'a', 0})), 1);
  EXPECT_THROW(compare(sb_equ, IntOf(std_types.longint_type, 1), StringOf({})), nc::InternalFailure);

  auto* arrA = nc::Guard<pcNum::array_value>(NewValue(ArrayType(std_types.longint_type, 2)));
  auto* arrB = nc::Guard<pcNum::array_value>(NewValue(ArrayType(std_types.longint_type, 2)));
  for (std::int32_t k = 0; k < 2; ++k) {
    arrA->set_elem(k, IntOf(std_types.longint_type, k));
    arrB->set_elem(k, IntOf(std_types.longint_type, k));
  }
  EXPECT_EQ(compare(sb_equ, arrA, arrB), 1);
  arrB->set_elem(1, IntOf(std_types.longint_type, 9));
  EXPECT_EQ(compare(sb_neq, arrA, arrB), 1);
  EXPECT_EQ(compare(sb_equ, nc::New<pcNum::array_value>(), arrB), 1);
  EXPECT_THROW(compare(sb_lss, arrA, arrB), nc::InternalFailure);

  auto* set = nc::Guard<pcNum::packed_arr_value>(NewValue(ArrayType(TypeOf(ty_boolean), 40)));
  set->set_elem(33, IntOf(std_types.longint_type, 1));
  EXPECT_EQ(set->bits[1], 2u);
  value_rec* in = NewValue(TypeOf(ty_boolean));
  in->binary(sb_in, IntOf(std_types.longint_type, 33), set);
  EXPECT_EQ(Int64Of(in), 1);
  in->binary(sb_in, IntOf(std_types.longint_type, -1), set);
  EXPECT_EQ(Int64Of(in), 0);
  in->binary(sb_in, IntOf(std_types.longint_type, 40), set);
  EXPECT_EQ(Int64Of(in), 0);
  set->set_elem(33, IntOf(std_types.longint_type, 0));
  EXPECT_EQ(set->bits[1], 0u);
}

// ---------------------------------------------------------------------------
// Floating values

TEST_F(ValueTest, FloatingText) {
  struct Case {
    double v;
    bool isFloat;
    const char* text;
  } cases[] = {
      {1.5, true, "1.5f"},        {100.0, true, "100.0f"},     {3.0e10, true, "3.0e+10f"},
      {-2.25, true, "-2.25f"},    {0.0, true, "0.0f"},         {1234567.0, true, "1.234567e+06f"},
      {0.1, false, "0.1"},        {1e300, false, "1.0e+300"},  {12345.5, false, "12345.5"},
  };
  for (const Case& c : cases) {
    value_rec* v = NewValue(c.isFloat ? std_types.real_type : std_types.longreal_type);
    if (c.isFloat)
      v->set_real(static_cast<float>(c.v));
    else
      v->set_longreal(c.v);
    EXPECT_EQ(Text(v), c.text) << c.v;
  }
  value_rec* nan = NewValue(std_types.real_type);
  nan->set_real(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(Text(nan), "indef. value");
  std::array<char, 5> small{};
  nan->to_text(small, 2);
  EXPECT_EQ(std::string(small.data(), 5), "indef");
  value_rec* big = NewValue(std_types.longreal_type);
  big->set_longreal(1.5);
  std::array<char, 3> tiny{};
  EXPECT_THROW(big->to_text(tiny, 2), nc::InternalFailure);
}

TEST_F(ValueTest, FloatingLiterals) {
  value_rec* f = NewValue(std_types.real_type);
  f->from_text(nc::Chars("1.5e3f"));
  EXPECT_EQ(f->get_real(), 1500.0f);
  f->from_text(nc::Chars("1e39f"));
  EXPECT_EQ(f->get_real(), 0.0f);
  ASSERT_EQ(errors()->log.size(), 1u);
  EXPECT_EQ(errors()->log[0].kind, 'e');
  EXPECT_EQ(errors()->log[0].number, 1300);
  value_rec* d = NewValue(std_types.longreal_type);
  d->from_text(nc::Chars("2.5d"));
  EXPECT_EQ(d->get_longreal(), 2.5);
  d->from_text(nc::Chars("1e400"));
  EXPECT_EQ(d->get_longreal(), 0.0);
  EXPECT_EQ(errors()->log.size(), 2u);
  EXPECT_THROW(d->from_text(nc::Chars("1.2.3")), nc::InternalFailure);
  const char noNul[3] = {'1', '.', '5'};
  EXPECT_THROW(d->from_text(std::span<const char>(noNul, 3)), nc::InternalFailure);
}

TEST_F(ValueTest, FloatingPredicatesAndSigns) {
  auto make = [](float x) {
    value_rec* v = NewValue(std_types.real_type);
    v->set_real(x);
    return v;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(make(-0.0f)->is_zero());
  EXPECT_FALSE(make(-0.0f)->is_neg());
  EXPECT_FALSE(make(-inf)->is_neg());
  EXPECT_FALSE(make(nan)->is_one());
  EXPECT_FALSE(make(inf)->real_check());
  value_rec* r = NewValue(std_types.real_type);
  r->unary(su_abs, make(-0.0f));
  EXPECT_TRUE(std::signbit(r->get_real()));
  r->unary(su_abs, make(-inf));
  EXPECT_EQ(r->get_real(), -inf);
  r->unary(su_abs, make(-3.0f));
  EXPECT_EQ(r->get_real(), 3.0f);
  EXPECT_EQ(make(nan)->get_cardinal(), 0);
  EXPECT_EQ(make(1e10f)->get_cardinal(), INT32_MAX);
  EXPECT_EQ(make(-7.9f)->get_cardinal(), -7);
  EXPECT_THROW(r->binary(sb_div, make(1), make(2)), nc::InternalFailure);
  EXPECT_THROW(r->binary(sb_plus, make(1), NewValue(std_types.longreal_type)), nc::InternalFailure);
  EXPECT_EQ(r->get_type(), std_types.real_type);
  EXPECT_FALSE(r->is_longreal());
  EXPECT_TRUE(NewValue(std_types.longreal_type)->is_longreal());
}

// ---------------------------------------------------------------------------
// Aggregates

TEST_F(ValueTest, Strings) {
  string_value* empty = nc::New<string_value>();
  empty->binary(sb_concat, StringOf({}), StringOf({}));
  EXPECT_EQ(empty->len, 0);
  ASSERT_NE(empty->chars, nullptr);
  EXPECT_EQ(empty->chars->size(), 0u);

  string_value* joined = nc::New<string_value>();
  joined->binary(sb_concat, StringOf({'a'}), StringOf({'b', 'c'}));
  EXPECT_EQ(*joined->chars, (std::vector<std::uint16_t>{'a', 'b', 'c'}));

  std::array<char, 3> three{};
  StringOf({0x20AC, 'x'})->to_text(three, 3);
  EXPECT_EQ(std::memcmp(three.data(), "\xE2\x82\xAC", 3), 0);

  string_value* copy = nc::New<string_value>();
  copy->unary(su_cast, joined);
  EXPECT_EQ(copy->len, 3);
  EXPECT_EQ(copy->Unit(2), 'c');
  copy->set_elem(0, IntOf(std_types.longint_type, 0x1234));
  EXPECT_EQ(copy->Unit(0), 0x1234);
  EXPECT_THROW(copy->set_elem(3, IntOf(std_types.longint_type, 1)), nc::InternalFailure);

  value_rec* unit = NewValue(std_types.longint_type);
  unit->get_elem(1, joined);
  EXPECT_EQ(Int64Of(unit), 'b');
  unit->get_elem(7, joined);
  EXPECT_EQ(Int64Of(unit), 0);
  value_rec* length = NewValue(std_types.longint_type);
  length->unary(su_length, joined);
  EXPECT_EQ(Int64Of(length), 3);
  length->binary(sb_len, joined, IntOf(std_types.longint_type, 0));
  EXPECT_EQ(Int64Of(length), 3);
  EXPECT_THROW(length->binary(sb_len, joined, IntOf(std_types.longint_type, 1)), nc::InternalFailure);

  const std::uint8_t bad[] = {0xF0, 0x80, 0};
  EXPECT_THROW(nc::New<string_value>()->set_utf8(bad, 3), nc::InternalFailure);
  const std::uint8_t cut[] = {0xE2, 0x82};
  EXPECT_THROW(nc::New<string_value>()->set_utf8(cut, 2), nc::InternalFailure);
}

TEST_F(ValueTest, ArrayElementsAndCopies) {
  auto* outer = nc::Guard<pcNum::array_value>(NewValue(ArrayType(std_types.longint_type, 2)));
  outer->set_elem(0, IntOf(std_types.longint_type, 42));
  auto* inner = nc::New<pcNum::array_value>();
  inner->elems = {IntOf(std_types.longint_type, 1)};
  outer->set_elem(1, inner);
  value_rec* elem = NewValue(std_types.longint_type);
  elem->get_elem(0, outer);
  EXPECT_EQ(Int64Of(elem), 42);
  EXPECT_THROW(NewValue(std_types.longint_type)->get_elem(1, outer), nc::InternalFailure);
  auto* target = nc::Guard<pcNum::array_value>(NewValue(ArrayType(std_types.longint_type, 3)));
  target->get_elem(1, outer);
  EXPECT_EQ(target->elems[0], inner->elems[0]);  // shared, not copied
  EXPECT_EQ(target->elems[2], nullptr);
  EXPECT_THROW(target->get_elem(0, outer), nc::InternalFailure);  // an int element
  auto* small = nc::New<pcNum::array_value>();
  EXPECT_THROW(small->unary(su_cast, target), nc::InternalFailure);  // longer source
  EXPECT_THROW(outer->set_elem(2, inner), nc::InternalFailure);
}

// ---------------------------------------------------------------------------
// Values in a symbol-file stream

// An input file over bytes held in memory.
class MemoryFile : public xiFiles::RawFileDesc {
public:
  explicit MemoryFile(std::vector<std::uint8_t> data) : data_(std::move(data)) { name = nc::StrOf("memory"); }
  void Close() override {}
  void Read(xiFiles::MutBytes bytes, std::int32_t offset, std::int32_t n) override {
    std::int32_t k = std::min<std::int32_t>(n, static_cast<std::int32_t>(data_.size()) - at_);
    if (k > 0) std::memcpy(bytes.data() + offset, data_.data() + at_, static_cast<std::size_t>(k));
    at_ += std::max(k, 0);
    count = std::max(k, 0);
    res = k > 0 ? xiFiles::kDone : xiFiles::kEndOfInput;
  }

private:
  std::vector<std::uint8_t> data_;
  std::int32_t at_ = 0;
};

class SymFileTest : public ModelTest {
protected:
  // Types travel as their index in this table (0 for none).
  std::vector<struct_rec*> types_;

  std::vector<std::uint8_t> Write(std::initializer_list<value_rec*> values) {
    types_ = {std_types.shortint_type, std_types.integer_type, std_types.longint_type, std_types.longlongint_type, std_types.uchar_type, std_types.longcard_type};
    xiFiles::ByteArrayFileDesc* out = xiFiles::symManager->NewByteArrayFile(256);
    TypeWriter writeType = [&](struct_rec* t) {
      std::int32_t k = 0;
      for (std::size_t i = 0; i < types_.size(); ++i)
        if (types_[i] == t) k = static_cast<std::int32_t>(i) + 1;
      EXPECT_TRUE(t == nullptr || k != 0);
      out->WriteNat(k);
    };
    for (value_rec* v : values) v->write_value(out, writeType);
    return std::vector<std::uint8_t>(out->bytes.begin(), out->bytes.begin() + out->length);
  }

  std::vector<value_rec*> Read(std::vector<std::uint8_t> bytes, std::size_t n) {
    xiFiles::symManager->NewSymFile(nc::New<MemoryFile>(std::move(bytes)), false, false);
    xiFiles::SymFileDesc* in = xiFiles::symManager->file;
    TypeReader readType = [&]() -> irobject_rec* {
      std::int32_t k = 0;
      in->ReadNat(k);
      return k == 0 ? nullptr : types_.at(static_cast<std::size_t>(k - 1));
    };
    std::vector<value_rec*> values;
    for (std::size_t i = 0; i < n; ++i) values.push_back(pcK::value->read_value(in, readType));
    EXPECT_EQ(in->res, xiFiles::kDone);
    return values;
  }
};

TEST_F(SymFileTest, IntegersComeBackWithValueAndType) {
  struct Case {
    struct_rec* type;
    std::int64_t v;
    std::size_t bytes;  // kind byte, type reference and content
  } cases[] = {
      {std_types.longint_type, 0, 2},           {std_types.longint_type, 1, 2},
      {std_types.longint_type, -1, 2},          {std_types.longint_type, 1000, 4},
      {std_types.longint_type, -1000, 4},       {std_types.longint_type, INT32_MIN, 0},
      {std_types.longint_type, INT32_MAX, 0},   {std_types.longlongint_type, INT64_MIN, 0},
      {std_types.longlongint_type, INT64_MAX, 0}, {std_types.longlongint_type, -(1LL << 40), 0},
      {std_types.shortint_type, -128, 0},       {std_types.uchar_type, 65535, 0},
      {std_types.longcard_type, 4294967295LL, 0}, {std_types.ZZ_type, 5, 3},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = Write({IntOf(c.type, c.v)});
    if (c.bytes != 0) {
      EXPECT_EQ(bytes.size(), c.bytes) << c.v;
    }
    auto* back = nc::Guard<int_value>(Read(bytes, 1)[0]);
    EXPECT_EQ(back->get_64(), c.v);
    EXPECT_EQ(back->type, c.type);
    EXPECT_TRUE(back->pos.PosIsNull());
  }
  EXPECT_EQ(Write({IntOf(std_types.longint_type, 1000)})[0], 3);
  EXPECT_EQ(Write({IntOf(std_types.longint_type, -1000)})[0], 7);
  auto* untyped = nc::New<int_value>();
  EXPECT_THROW(Write({untyped}), nc::InternalFailure);
}

TEST_F(SymFileTest, EveryOtherKindComesBack) {
  auto* f = nc::Guard<float_value>(NewValue(std_types.real_type));
  f->set_real(-0.0f);
  auto* d = nc::Guard<double_value>(NewValue(std_types.longreal_type));
  d->set_longreal(std::numeric_limits<double>::quiet_NaN());
  auto* arr = nc::Guard<pcNum::array_value>(NewValue(ArrayType(std_types.longint_type, 5)));
  arr->set_elem(0, IntOf(std_types.longint_type, 7));
  arr->set_elem(1, StringOf({'h', 'i'}));
  arr->set_elem(3, IntOf(std_types.longint_type, 9));  // after the NIL entry 2: still written
  auto* set = nc::Guard<pcNum::packed_arr_value>(NewValue(ArrayType(TypeOf(ty_boolean), 40)));
  set->set_elem(0, IntOf(std_types.longint_type, 1));
  set->set_elem(39, IntOf(std_types.longint_type, 1));
  string_value* s = StringOf({0x41, 0x0000, 0x00E9, 0x20AC});
  string_value* empty = StringOf({});
  auto* none = nc::New<pcNum::array_value>();

  std::vector<value_rec*> back = Read(Write({f, d, arr, set, s, empty, none}), 7);
  EXPECT_TRUE(std::signbit(nc::Guard<float_value>(back[0])->val));
  EXPECT_TRUE(std::isnan(nc::Guard<double_value>(back[1])->val));
  auto* arrBack = nc::Guard<pcNum::array_value>(back[2]);
  ASSERT_EQ(arrBack->elems.size(), 5u);
  EXPECT_EQ(Int64Of(arrBack->elems[0]), 7);
  EXPECT_EQ(nc::Guard<string_value>(arrBack->elems[1])->len, 2);
  EXPECT_EQ(arrBack->elems[2], nullptr);
  EXPECT_EQ(Int64Of(arrBack->elems[3]), 9);
  EXPECT_EQ(arrBack->elems[4], nullptr);
  auto* setBack = nc::Guard<pcNum::packed_arr_value>(back[3]);
  EXPECT_EQ(setBack->len, 40);
  EXPECT_EQ(setBack->bits, set->bits);
  auto* sBack = nc::Guard<string_value>(back[4]);
  EXPECT_EQ(*sBack->chars, (std::vector<std::uint16_t>{0x41, 0x0000, 0x00E9, 0x20AC}));
  auto* emptyBack = nc::Guard<string_value>(back[5]);
  EXPECT_EQ(emptyBack->len, 0);
  EXPECT_EQ(emptyBack->chars, nullptr);
  EXPECT_TRUE(nc::Guard<pcNum::array_value>(back[6])->elems.empty());
}

TEST_F(SymFileTest, StringAndArrayRecordsHaveTheirFormat) {
  std::vector<std::uint8_t> bytes = Write({StringOf({0x41, 0x0000, 0x00E9, 0x20AC})});
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{12, 0x80 + 9, 0x41, 0xC0, 0x80, 0xC3, 0xA9, 0xE2, 0x82,
                                              0xAC, 0x00}));
  EXPECT_EQ(Write({StringOf({})}), (std::vector<std::uint8_t>{12, 0x81, 0x00}));
  auto* arr = nc::Guard<pcNum::array_value>(NewValue(ArrayType(std_types.longint_type, 5)));
  arr->set_elem(0, IntOf(std_types.longint_type, 0));
  arr->set_elem(1, IntOf(std_types.longint_type, 0));
  arr->set_elem(3, IntOf(std_types.longint_type, 0));
  // kind 10, count 5, then the records "kind 1, type 3", a NIL element as
  // the single byte 9.
  EXPECT_EQ(Write({arr}), (std::vector<std::uint8_t>{10, 0x85, 1, 0x83, 1, 0x83, 9, 1, 0x83, 9}));
  // Without NIL elements the layout is count and elements, as always.
  auto* full = nc::Guard<pcNum::array_value>(NewValue(ArrayType(std_types.longint_type, 2)));
  full->set_elem(0, IntOf(std_types.longint_type, 0));
  full->set_elem(1, IntOf(std_types.longint_type, 0));
  EXPECT_EQ(Write({full}), (std::vector<std::uint8_t>{10, 0x82, 1, 0x83, 1, 0x83}));
  for (std::uint8_t kind : {5, 9, 14}) EXPECT_THROW(Read({kind, 0x80}, 1), nc::InternalFailure);
}

}  // namespace
}  // namespace model_test

namespace model_test {
namespace {

using namespace pcK;

class TypeOfValueTest : public ModelTest {};

TEST_F(TypeOfValueTest, BooleanAndCharacterValuesAnswerTheirBaseType) {
  EXPECT_EQ(IntOf(std_types.longint_type, 1)->get_type(), std_types.longint_type);
  EXPECT_EQ(IntOf(std_types.uchar_type, 65)->get_type(), std_types.uchar_type);  // no base: itself
  struct_rec* boolean = TypeOf(ty_boolean);
  boolean->base = std_types.shortint_type;
  EXPECT_EQ(IntOf(boolean, 1)->get_type(), std_types.shortint_type);
  EXPECT_EQ(nc::New<pcNum::int_value>()->get_type(), nullptr);
  EXPECT_EQ(NewValue(std_types.longreal_type)->get_type(), std_types.longreal_type);
}

}  // namespace
}  // namespace model_test
