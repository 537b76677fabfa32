// Constant arithmetic on triad operands, and the tuning answers built on it.
#include "natcomp/codegen/Calc.h"

#include <gtest/gtest.h>

#include <cmath>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opIO.h"
#include "natcomp/codegen/opTune.h"
#include "natcomp/codegen/tests/GraphFixture.h"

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
  EXPECT_EQ(CalcRealConst(-0.0, 8), CalcRealConst(0.0, 8));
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
  std::uint32_t saved = opAttrs::option_word;
  for (const auto& c : shifts) {
    SCOPED_TRACE(c.value);
    opAttrs::option_word = c.space ? 0x800 : 0;
    EXPECT_EQ(tune->MulToShifts(CalcNewInt(c.value, c.size), ir::tc_int, c.size), c.shifts);
  }
  opAttrs::option_word = saved;
  opTune::opTune_IDB_Rec base;
  EXPECT_NE(FailureCode([&] { base.MulToShifts(CalcInt(2, 4), ir::tc_int, 4); }), -9999);
}

TEST_F(CalcTest, TraceLabelsOnlyCount) {
  testing::internal::CaptureStdout();
  std::int32_t before = opIO::label_counter;
  opIO::printLabel();
  EXPECT_EQ(opIO::label_counter, before + 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
