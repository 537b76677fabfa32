// Constant arithmetic on triad operands, and the tuning answers built on it.
#include "natcomp/ir/Calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "natcomp/codegen/opIO.h"
#include "natcomp/ir/opTune.h"
#include "natcomp/ir/tests/GraphFixture.h"
#include "natcomp/model/pcNum.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace Calc;
using graph_test::FailureCode;

class CalcTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { graph_test::SetUpGraphs(); }
};

std::int64_t Int64(pcK::value_rec* v) { return model_test::Int64Of(v); }

TEST_F(CalcTest, SharedConstants) {
  EXPECT_EQ(CalcInt(64, 4), CalcInt(64, 4));
  EXPECT_NE(CalcInt(65, 4), CalcInt(65, 4));
  EXPECT_NE(CalcInt(-1, 4), CalcInt(-1, 4));
  EXPECT_EQ(CalcInt(5, 3), nullptr);  // no table entry for size 3
  EXPECT_EQ(CalcBool(true, 8), nullptr);
  EXPECT_EQ(CalcBool(true, 2), CalcBool(true, 2));
  // Only +0.0 is shared: -0.0 keeps its sign.
  EXPECT_NE(CalcRealConst(-0.0, 8), CalcRealConst(0.0, 8));
  EXPECT_TRUE(std::signbit(CalcRealConst(-0.0, 8)->get_longreal()));
  EXPECT_TRUE(std::signbit(CalcRRConst(-0.0)->get_longreal()));
  EXPECT_EQ(CalcRRConst(0.0), CalcRRConst(0.0));
  EXPECT_TRUE(std::isinf(CalcArith(pcK::sb_slash, ir::tc_float, 8, CalcRealConst(1.0, 8), CalcRealConst(-0.0, 8))->get_longreal()));
  EXPECT_LT(CalcArith(pcK::sb_slash, ir::tc_float, 8, CalcRealConst(1.0, 8), CalcRealConst(-0.0, 8))->get_longreal(), 0);
  EXPECT_EQ(CalcRealConst(1.0, 2), nullptr);
  EXPECT_EQ(CalcZero(), CalcZero());
  pcK::value_rec* big = CalcCard(4294967295u, 4);
  EXPECT_NE(big, CalcCard(4294967295u, 4));
  EXPECT_EQ(CalcTypeClass(big), ir::tc_unsigned);
  EXPECT_EQ(CalcCardMasked(0x105, 1), CalcCard(5, 1));
}

TEST_F(CalcTest, ClassAndSizeOfConstants) {
  const struct {
    pcK::value_rec* v;
    std::uint8_t cls;
    std::int8_t size;
  } cases[] = {
      {CalcInt(3, 1), ir::tc_int, 1},           {CalcCard(3, 2), ir::tc_unsigned, 2},
      {CalcZZConst(70), ir::tc_zz, 0},          {CalcZero(), ir::tc_ref, 4},
      {CalcRealConst(2.5, 4), ir::tc_float, 4}, {CalcRRConst(2.5), ir::tc_float, 8},
      {CalcRealConst(0.0, 10), ir::tc_float, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CalcTypeClass(c.v), c.cls);
    EXPECT_EQ(CalcSize(c.v), c.size);
  }
}

TEST_F(CalcTest, Arithmetic) {
  pcK::value_rec* q = CalcArith(pcK::sb_div, ir::tc_int, 4, CalcNewInt(7, 4), CalcInt(0, 4));
  EXPECT_EQ(Int64(q), 0);  // integer division by a constant zero folds to 0
  pcK::value_rec* r = CalcArith(pcK::sb_slash, ir::tc_float, 8, CalcNewReal(7, 8), CalcRealConst(0.0, 8));
  EXPECT_TRUE(std::isinf(r->get_longreal()));
  pcK::value_rec* d = CalcArith(pcK::sb_minus, ir::tc_ref, 4, CalcZero(), CalcZero());
  EXPECT_EQ(CalcTypeClass(d), ir::tc_int);
  EXPECT_EQ(CalcSize(d), 4);
  EXPECT_EQ(Int64(CalcArith(pcK::sb_plus, ir::tc_int, 1, CalcInt(127, 1), CalcInt(1, 1))), -128);
  // An operand of another size is refused.
  EXPECT_EQ(FailureCode([] { CalcArith(pcK::sb_plus, ir::tc_int, 4, CalcInt(1, 2), CalcInt(1, 4)); }), 100);
  EXPECT_EQ(Int64(CalcUnaryOp(pcK::su_neg, ir::tc_int, 4, CalcInt(5, 4))), -5);
  EXPECT_EQ(Int64(CalcConvertChecked(CalcInt(-1, 4), ir::tc_int, ir::tc_int, 4, 8)), -1);
  EXPECT_EQ(FailureCode([] { CalcConvertChecked(CalcInt(1, 4), ir::tc_int, ir::tc_int, 2, 8); }), 100);
}

TEST_F(CalcTest, Relations) {
  EXPECT_FALSE(CalcCompare(pcK::sb_equ, CalcInt(1, 4), CalcCard(1, 4)));
  EXPECT_FALSE(CalcCompare(pcK::sb_neq, CalcInt(1, 4), CalcCard(1, 4)));
  EXPECT_TRUE(CalcCompare(pcK::sb_equ, CalcInt(1, 4), CalcNewInt(1, 4)));
  EXPECT_TRUE(CalcRelation(pcK::sb_gtr, CalcInt(2, 4), CalcInt(1, 4), ir::tc_int, 4, true));
  EXPECT_TRUE(CalcCompareInt(pcK::sb_lss, CalcNewInt(-3, 2), 0, ir::tc_int, 2));
  EXPECT_TRUE(CalcIsZero(CalcZero(), ir::tc_ref, 4));
  EXPECT_TRUE(CalcIsNeg(CalcNewInt(-3, 4), 4));
  EXPECT_FALSE(CalcIsNeg(CalcNewCard(0xFFFFFFFFu, 4), 4));
  EXPECT_EQ(CalcBitCount(CalcNewInt(-1, 2), 2), 16);
  EXPECT_EQ(CalcReadInt(CalcNewInt(-7, 2), 4), -7);
  EXPECT_EQ(CalcReadCard(CalcZZConst(9), 4), 9u);
}

TEST_F(CalcTest, Queries) {
  EXPECT_EQ(CalcLog2(CalcNewInt(INT32_MIN, 4), ir::tc_int, 4), -1);
  EXPECT_EQ(CalcLog2(CalcNewCard(0x80000000u, 4), ir::tc_unsigned, 4), 31);
  EXPECT_EQ(CalcLog2(CalcInt(12, 4), ir::tc_int, 4), -1);
  EXPECT_EQ(CalcLog2(CalcInt(16, 4), ir::tc_int, 4), 4);
  EXPECT_EQ(CalcLog2(CalcInt(0, 4), ir::tc_int, 4), -1);
  EXPECT_TRUE(CalcIsAllOnes(CalcNewCard(65535, 2), ir::tc_unsigned, 2));
  EXPECT_TRUE(CalcIsAllOnes(CalcNewInt(-1, 2), ir::tc_int, 2));
  EXPECT_FALSE(CalcIsAllOnes(CalcNewCard(65534, 2), ir::tc_unsigned, 2));
  EXPECT_NE(FailureCode([] { CalcIsAllOnes(CalcRealConst(1.0, 4), ir::tc_float, 4); }), -9999);
  EXPECT_TRUE(CalcIsOne(CalcInt(1, 2), ir::tc_int, 2));
  EXPECT_TRUE(CalcIsOne(CalcRealConst(1.0, 8), ir::tc_float, 8));
  EXPECT_FALSE(CalcIsOne(CalcInt(2, 2), ir::tc_int, 2));
  EXPECT_TRUE(CalcIsNotFinite(CalcNewReal(INFINITY, 8)));
  EXPECT_TRUE(CalcIsNotFinite(CalcNewReal(NAN, 4)));
  EXPECT_FALSE(CalcIsNotFinite(CalcNewReal(1e300, 8)));
  EXPECT_TRUE(CalcCompareReal(pcK::sb_equ, CalcNewReal(0.1, 4), 0.1, 4, true));  // compared as REAL
  EXPECT_FALSE(CalcCompareReal(pcK::sb_equ, CalcNewReal(0.1, 4), 0.1000001, 8, false) &&
               CalcCompareReal(pcK::sb_equ, CalcNewReal(0.1, 8), 0.1000001, 8, true));
  EXPECT_NE(FailureCode([] { CalcCompareReal(pcK::sb_equ, CalcNewReal(0.1, 4), 0.1, 8, true); }), -9999);
  EXPECT_EQ(CalcReal(CalcInt(3, 4), 8), 3.0);
  EXPECT_EQ(Int64(CalcBinaryOp43(ir::tc_int, 1, CalcInt(127, 1))), -128);
  EXPECT_EQ(CalcReadCard(CalcSetRange(4, 7, 1), 4), 0xF0u);
  EXPECT_EQ(CalcReadCard(CalcSetRange(0, 31, 2), 4), 0xFFFFu);
  EXPECT_NE(CalcNewCardMasked(3, 1), CalcNewCardMasked(3, 1));
  // The other names of the same arithmetic.
  EXPECT_TRUE(CalcBinary(pcK::sb_gtr, CalcInt(2, 4), CalcInt(1, 4), ir::tc_int, 4, true));
  EXPECT_FALSE(CalcBinary(pcK::sb_and, CalcInt(2, 4), CalcInt(1, 4), ir::tc_int, 4, true));
  EXPECT_TRUE(CalcToInt(CalcInt(0, 2), ir::tc_int, 2));
  EXPECT_TRUE(CalcIntValue(CalcNewInt(-2, 8)));
  EXPECT_EQ(CalcGetOrdinal(CalcInt(7, 2)), 3);
  EXPECT_EQ(CalcToCard(CalcNewInt(-1, 4), 4), 0xFFFFFFFFu);
  EXPECT_EQ(CalcToCard(CalcNewCard(0xFFFFFFFFu, 4), 4), 0xFFFFFFFFu);
  EXPECT_EQ(CalcToInt64(CalcNewInt(-5, 4), 4), -5);
  EXPECT_NE(FailureCode([] { CalcToInt64(CalcNewInt(-5, 8), 4); }), -9999);
  EXPECT_EQ(CalcMinMax(true, 4), CalcBool(true, 4));
}

TEST_F(CalcTest, OverflowFlagOfFolding) {
  const struct {
    std::uint8_t op, cls, size;
    std::int32_t a, b;
    bool overflow;
  } cases[] = {
      {pcK::sb_mul, ir::tc_int, 4, 65536, 65536, true},   {pcK::sb_mul, ir::tc_int, 4, 46340, 46340, false},
      {pcK::sb_mul, ir::tc_int, 4, -65536, 32768, false}, {pcK::sb_mul, ir::tc_int, 4, 65536, -32769, true},
      {pcK::sb_plus, ir::tc_int, 1, 127, 1, true},        {pcK::sb_minus, ir::tc_int, 2, -32768, 1, true},
      {pcK::sb_plus, ir::tc_int, 8, INT32_MAX, 1, false}, {pcK::sb_and, ir::tc_int, 4, -1, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    bool overflow = !c.overflow;
    CalcUnary(c.op, c.cls, c.size, CalcNewValue(c.a, c.cls, c.size), CalcNewValue(c.b, c.cls, c.size), &overflow);
    EXPECT_EQ(overflow, c.overflow);
  }
  bool overflow = false;
  CalcUnary(pcK::sb_mul, ir::tc_unsigned, 4, CalcNewCard(0x10000, 4), CalcNewCard(0x10000, 4), &overflow);
  EXPECT_TRUE(overflow);
}

// The class, size and value of a constant of a Java type, from the text the
// oracle printed.
struct JavaType {
  std::uint8_t cls, size;
};

JavaType TypeOfLetter(char c) {
  switch (c) {
    case 'B': return {ir::tc_int, 1};
    case 'S': return {ir::tc_int, 2};
    case 'I': return {ir::tc_int, 4};
    case 'J': return {ir::tc_int, 8};
    case 'C': return {ir::tc_unsigned, 2};
    case 'F': return {ir::tc_float, 4};
    default: return {ir::tc_float, 8};
  }
}

pcK::value_rec* ValueOf(JavaType t, const std::string& text) {
  if (t.cls == ir::tc_float) {
    std::uint64_t bits = std::stoull(text, nullptr, 16);
    if (t.size == 4) {
      float f;
      std::uint32_t b = static_cast<std::uint32_t>(bits);
      std::memcpy(&f, &b, 4);
      return CalcNewReal(f, 4);
    }
    double d;
    std::memcpy(&d, &bits, 8);
    return CalcNewReal(d, 8);
  }
  std::int64_t x = std::stoll(text);
  pcK::value_rec* v = CalcNewValue(0, t.cls, t.size);
  nc::Guard<pcNum::int_value>(v)->set_from_64(x);
  return v;
}

// The value as the oracle prints it.
std::string TextOf(pcK::value_rec* v) {
  if (CalcTypeClass(v) == ir::tc_float) {
    char buf[32];
    if (CalcSize(v) == 4) {
      float f = v->get_real();
      std::uint32_t b;
      std::memcpy(&b, &f, 4);
      std::snprintf(buf, sizeof buf, "0x%x", b);
    } else {
      double d = v->get_longreal();
      std::uint64_t b;
      std::memcpy(&b, &d, 8);
      std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(b));
    }
    return buf;
  }
  return std::to_string(Int64(v));
}

// Both texts are bits of a NaN of the result type (the JVM's canonical NaN
// and the host's differ in the sign bit).
bool SameNaN(const std::string& type, const std::string& got, const std::string& expected) {
  char t = type.size() == 2 ? type[1] : type[0];
  if (t != 'F' && t != 'D') return false;
  auto nan = [t](const std::string& text) {
    if (text.rfind("0x", 0) != 0) return false;
    std::uint64_t bits = std::stoull(text, nullptr, 16);
    if (t == 'F') return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x7FFFFFu) != 0;
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (bits & 0xFFFFFFFFFFFFFull) != 0;
  };
  return nan(got) && nan(expected);
}

// Every case of the JVM's table: integer wrap of byte, short, int and long,
// signed and unsigned comparisons, division and remainder signs, shifts by
// large counts, float and double rounding, and the conversions with NaN,
// the infinities, both zeros and values out of range.
TEST_F(CalcTest, AgreesWithTheJvm) {
  std::ifstream in(std::string(NC_CODEGEN_ORACLE_DIR) + "/calc.txt");
  NC_NEED(in.good(), "the JVM's constant-arithmetic table (javac and java)");
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string op, type, a, b, expected;
    fields >> op >> type >> a >> b >> expected;
    SCOPED_TRACE(line);
    std::string got;
    try {
    if (op == "conv") {
      JavaType from = TypeOfLetter(type[0]);
      JavaType to = TypeOfLetter(type[1]);
      got = TextOf(CalcConvertOp14(ValueOf(from, a), to.cls, to.size));
    } else {
      JavaType t = TypeOfLetter(type[0]);
      pcK::value_rec* x = ValueOf(t, a);
      pcK::value_rec* y = ValueOf(t, b);
      const struct {
        const char* name;
        std::uint8_t code;
      } relations[] = {{"lt", pcK::sb_lss}, {"le", pcK::sb_leq}, {"eq", pcK::sb_equ},
                       {"ne", pcK::sb_neq}, {"gt", pcK::sb_gtr}, {"ge", pcK::sb_geq}};
      bool done = false;
      for (const auto& r : relations) {
        if (op != r.name) continue;
        got = CalcRelation(r.code, x, y, t.cls, t.size, true) ? "1" : "0";
        done = true;
      }
      if (op == "ult" || op == "uge") {
        // Unsigned comparison: the same bits read as unsg.
        pcK::value_rec* ux = CalcUnaryOp15(x, ir::tc_unsigned, t.size);
        pcK::value_rec* uy = CalcUnaryOp15(y, ir::tc_unsigned, t.size);
        got = CalcRelation(op == "ult" ? pcK::sb_lss : pcK::sb_geq, ux, uy, ir::tc_unsigned, t.size, true) ? "1" : "0";
        done = true;
      }
      if (!done) {
        const struct {
          const char* name;
          std::uint8_t code;
        } ops[] = {{"add", pcK::sb_plus}, {"sub", pcK::sb_minus}, {"mul", pcK::sb_mul}, {"div", pcK::sb_slash},
                   {"rem", pcK::sb_rem},  {"and", pcK::sb_and},   {"or", pcK::sb_or},   {"xor", pcK::sb_xor},
                   {"shl", pcK::sb_shl},  {"sar", pcK::sb_sar},   {"shr", pcK::sb_shr}};
        std::uint8_t code = 0;
        for (const auto& o : ops)
          if (op == o.name) code = o.code;
        ASSERT_NE(code, 0);
        if (code == pcK::sb_shl || code == pcK::sb_sar || code == pcK::sb_shr) y = CalcNewInt(static_cast<std::int32_t>(Int64(y)), 4);
        got = TextOf(CalcArith(code, t.cls, t.size, x, y));
      }
    }
    } catch (const nc::InternalFailure& e) {
      got = std::string("failure: ") + e.what();
    }
    if (SameNaN(type, got, expected)) got = expected;
    EXPECT_EQ(got, expected);
    ++count;
  }
  EXPECT_GT(count, 10000);
  // The one deviation: integer division by a constant zero folds to 0.
  EXPECT_TRUE(CalcArith(pcK::sb_slash, ir::tc_int, 4, CalcNewInt(5, 4), CalcInt(0, 4))->is_zero());
  EXPECT_TRUE(CalcArith(pcK::sb_rem, ir::tc_int, 8, CalcNewInt(5, 8), CalcInt(0, 8))->is_zero());
}

TEST_F(CalcTest, Limits) {
  EXPECT_EQ(Int64(CalcMaxOf(ir::tc_int, 2)), 32767);
  EXPECT_EQ(Int64(CalcMinOf(ir::tc_int, 1)), -128);
  pcK::value_rec* v = CalcZero();
  CalcTypeMax(pcK::NewStruct(pcK::ty_loc), v);
  EXPECT_EQ(v, nullptr);
  CalcTypeMin(pcK::NewStruct(pcK::ty_loc), v);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->is_zero());
  CalcTypeMax(pcK::NewStruct(pcK::ty_ZZ), v);
  EXPECT_EQ(Int64(v), INT64_MAX);
  CalcTypeMax(pcK::NewStruct(pcK::ty_uchar), v);
  EXPECT_EQ(Int64(v), 65535);
}

TEST_F(CalcTest, TuningAnswersOfX86) {
  opTune::opTune_IDB_Rec* tune = opTune::Current();
  EXPECT_EQ(tune->extSize, 10);
  const struct {
    std::int32_t value;
    std::uint8_t size;
    bool reduce;
  } reduce[] = {{8, 4, false}, {8, 8, true}, {16, 4, true}, {2, 1, true}, {4, 2, false}};
  for (const auto& c : reduce) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(tune->ReduceMulByConst(CalcNewInt(c.value, c.size), ir::tc_int, c.size), c.reduce);
  }
  const struct {
    std::int32_t value;
    std::uint8_t size;
    bool space, shifts;
  } shifts[] = {{31, 4, false, true}, {63, 4, false, false}, {-4, 4, false, false}, {16, 8, false, true},
                {24, 8, false, false}, {8, 4, true, true},   {6, 4, true, true},    {10, 4, true, false},
                {7, 4, true, false}};
  for (const auto& c : shifts) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(tune->MulToShifts(CalcNewInt(c.value, c.size), ir::tc_int, c.size, c.space), c.shifts);
  }
  opTune::opTune_IDB_Rec base;
  EXPECT_NE(FailureCode([&] { base.MulToShifts(CalcInt(2, 4), ir::tc_int, 4, false); }), -9999);
}

TEST_F(CalcTest, TraceLabelsOnlyCount) {
  testing::internal::CaptureStdout();
  std::int32_t before = opIO::label_counter;
  opIO::printLabel();
  EXPECT_EQ(opIO::label_counter, before + 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
