#include "natcomp/util/StrToReal.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using StrToReal::kDone;
using StrToReal::kEmpty;
using StrToReal::kOutOfRange;
using StrToReal::kWrongFormat;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kUnchanged = 12345.678;  // the variable's value before a failed conversion

struct Converted {
  double x;
  std::uint8_t res;
};

Converted Long(const std::string& text) {
  Converted c{kUnchanged, 99};
  StrToReal::StrToLongReal(std::span<const char>(text.c_str(), text.size() + 1), c.x, c.res);
  return c;
}

struct ConvertedSingle {
  float r;
  std::uint8_t res;
};

ConvertedSingle Single(const std::string& text) {
  ConvertedSingle c{-1.0f, 99};
  StrToReal::StrToRealChecked(std::span<const char>(text.c_str(), text.size() + 1), c.r, c.res);
  return c;
}

bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class StrToRealTest : public ::testing::Test {
protected:
  void SetUp() override { StrToReal::Init(); }
};

TEST_F(StrToRealTest, FormatsAndResultCodes) {
  struct Case {
    std::string text;
    std::uint8_t res;
    double x;  // bit-exact, sign of zero included; kUnchanged when not stored
  };
  const Case cases[] = {
      {"1.5", kDone, 1.5},
      {"  -2.5E-3", kDone, -0.0025},
      {"\t+7", kDone, 7.0},
      {"1.5 ", kWrongFormat, kUnchanged},
      {"", kEmpty, kUnchanged},
      {"   \t ", kEmpty, kUnchanged},
      {"-", kWrongFormat, kUnchanged},
      {"+", kWrongFormat, kUnchanged},
      {"1E", kWrongFormat, kUnchanged},
      {"1E+", kWrongFormat, kUnchanged},
      {"1e-", kWrongFormat, kUnchanged},
      {"E5", kWrongFormat, kUnchanged},
      {"0E5", kWrongFormat, kUnchanged},  // zeros without a point take no exponent
      {"0.E5", kDone, 0.0},
      {"-00.00e-7", kDone, -0.0},
      {".", kDone, 0.0},
      {"-.", kDone, -0.0},
      {".E3", kDone, 0.0},
      {"0", kDone, 0.0},
      {"-0", kDone, -0.0},
      {"000", kDone, 0.0},
      {".5", kDone, 0.5},
      {"5.", kDone, 5.0},
      {"1.e2", kDone, 100.0},
      {"10E1", kDone, 100.0},
      {"0.05", kDone, 0.05},
      {"0012.50", kDone, 12.5},
      {"1e+3", kDone, 1000.0},
      {"1.2.3", kWrongFormat, kUnchanged},
      {"- 1", kWrongFormat, kUnchanged},
      {"1 e5", kWrongFormat, kUnchanged},
      {"1E5 ", kWrongFormat, kUnchanged},
      {"+-1", kWrongFormat, kUnchanged},
      {"0x10", kWrongFormat, kUnchanged},
      {"inf", kWrongFormat, kUnchanged},
      {"nan", kWrongFormat, kUnchanged},
      {"1,5", kWrongFormat, kUnchanged},
      {"1d0", kWrongFormat, kUnchanged},
      // Range: exact decimal limits.
      {"1E309", kOutOfRange, kInf},
      {"-1E400", kOutOfRange, -kInf},
      {"1E-400", kOutOfRange, 0.0},
      {"-1E-400", kOutOfRange, -0.0},
      {"1.7976931348623157E308", kDone, DBL_MAX},
      {"-1.79769313486231570E308", kDone, -DBL_MAX},
      {"1.797693134862315709E308", kDone, DBL_MAX},  // the 19th digit is not looked at
      {"1.79769313486231571E308", kOutOfRange, kInf},
      {"1.8E308", kOutOfRange, kInf},
      {"1.23456789E308", kDone, 1.23456789E308},
      {"179769313486231570e291", kDone, DBL_MAX},
      {"4.94065645841246544e-324", kDone, std::numeric_limits<double>::denorm_min()},
      {"-4.94065645841246544e-324", kDone, -std::numeric_limits<double>::denorm_min()},
      {"4.94065645841246543e-324", kOutOfRange, 0.0},
      {"4.9e-324", kOutOfRange, 0.0},
      {"-3e-324", kOutOfRange, -0.0},
      {"5e-325", kOutOfRange, 0.0},
      {"1e-323", kDone, 1e-323},
      {"2.2250738585072014e-308", kDone, DBL_MIN},
      // Exponents far outside the range, with and without overflow of the exponent.
      {"1E2147483647", kOutOfRange, kInf},
      {"1E99999999999999999999", kOutOfRange, kInf},
      {"-1E-99999999999999999999", kOutOfRange, -0.0},
      {"0.0E99999999999999999999", kDone, 0.0},
      // The place of the first significant digit counts with the exponent.
      {"0." + std::string(400, '0') + "1E400", kDone, 0.1},
      {"1" + std::string(400, '0') + "E-400", kDone, 1.0},
      {"1" + std::string(400, '0') + ".5E-399", kDone, 10.0},
      {"0." + std::string(330, '0') + "5", kOutOfRange, 0.0},
      // 21 digits: the first 18 count, the exponent is 20.
      {"123456789012345678900", kDone, 123456789012345678e3},
      {"123456789012345678999", kDone, 123456789012345678e3},
  };
  for (const Case& c : cases) {
    Converted got = Long(c.text);
    EXPECT_EQ(got.res, c.res) << '"' << c.text << '"';
    EXPECT_TRUE(SameDouble(got.x, c.x)) << '"' << c.text << "\" gave " << got.x << " want " << c.x;
  }
}

TEST_F(StrToRealTest, TextEndsAtNulOrAtTheEndOfTheArray) {
  const char noNul[3] = {'2', '.', '5'};
  double x = 0;
  std::uint8_t res = 99;
  StrToReal::StrToLongReal(noNul, x, res);
  EXPECT_EQ(res, kDone);
  EXPECT_EQ(x, 2.5);
  const char inner[] = "4.25\0junk";
  StrToReal::StrToLongReal(std::span<const char>(inner, sizeof inner), x, res);
  EXPECT_EQ(res, kDone);
  EXPECT_EQ(x, 4.25);
  StrToReal::StrToLongReal(std::span<const char>(), x, res);
  EXPECT_EQ(res, kEmpty);
}

// A random literal: the digits of a significand of 1..18 digits with a
// point somewhere, optional leading zeros, and an exponent chosen so that
// the value is significand * 10^scale.
std::string RandomLiteral(std::mt19937& rng, int minScale, int maxScale) {
  const int len = 1 + static_cast<int>(rng() % 18);
  std::string digits;
  for (int k = 0; k < len; ++k) digits += static_cast<char>('0' + (k == 0 ? 1 + rng() % 9 : rng() % 10));
  const int scale = minScale + static_cast<int>(rng() % static_cast<unsigned>(maxScale - minScale + 1));
  const int pointAt = static_cast<int>(rng() % static_cast<unsigned>(len + 1));  // digits before the point
  const int zeros = pointAt == 0 ? static_cast<int>(rng() % 3) : 0;
  std::string text = rng() % 2 ? "-" : (rng() % 4 ? "" : "+");
  if (pointAt == 0) text += rng() % 2 ? "0." : ".";
  text += std::string(static_cast<std::size_t>(zeros), '0');
  text += digits.substr(0, static_cast<std::size_t>(pointAt));
  if (pointAt > 0 && pointAt < len) text += '.';
  text += digits.substr(static_cast<std::size_t>(pointAt));
  // value = digits * 10^(exponent - (len - pointAt) - zeros)
  const int exponent = scale + (len - pointAt) + zeros;
  if (exponent != 0 || rng() % 2) text += (rng() % 2 ? "E" : "e") + std::to_string(exponent);
  return text;
}

// When the significand and the power of ten are exact in extended
// precision (at most 18 digits, |scale| <= 27), the one extended rounding
// is the one strtold makes: the results agree bit for bit.
TEST_F(StrToRealTest, ExactScalesAgreeWithStrtold) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = RandomLiteral(rng, -27, 27);
    Converted got = Long(text);
    ASSERT_EQ(got.res, kDone) << text;
    const double want = static_cast<double>(std::strtold(text.c_str(), nullptr));
    ASSERT_TRUE(SameDouble(got.x, want)) << text << " gave " << got.x << " want " << want;

    ConvertedSingle single = Single(text);
    const float wantSingle = static_cast<float>(want);
    if (std::fabs(want) >= FLT_TRUE_MIN && std::fabs(want) <= FLT_MAX) {
      ASSERT_EQ(single.res, kDone) << text;
      ASSERT_TRUE(SameFloat(single.r, wantSingle)) << text;
      // and within one unit of the correctly rounded single
      const float direct = std::strtof(text.c_str(), nullptr);
      ASSERT_LE(std::fabs(single.r - direct), std::fabs(std::nextafter(direct, 0.0f) - direct) * 1.0001f) << text;
    } else {
      ASSERT_EQ(single.res, kOutOfRange) << text;
      ASSERT_TRUE(SameFloat(single.r, 0.0f)) << text;
    }
  }
}

// Across the whole range the result is within one unit in the last place
// of the correctly rounded strtod result, and almost always equal to it.
TEST_F(StrToRealTest, WholeRangeAgreesWithStrtod) {
  std::mt19937 rng(77);
  int differ = 0;
  const int rounds = 20000;
  for (int round = 0; round < rounds; ++round) {
    const std::string text = RandomLiteral(rng, -322, 290);
    const double want = std::strtod(text.c_str(), nullptr);
    if (std::fabs(want) < 1e-300 || std::fabs(want) > 1e300) continue;  // edges are tested above
    Converted got = Long(text);
    ASSERT_EQ(got.res, kDone) << text;
    if (!SameDouble(got.x, want)) {
      ++differ;
      ASSERT_TRUE(got.x == std::nextafter(want, kInf) || got.x == std::nextafter(want, -kInf))
          << text << " gave " << got.x << " want " << want;
    }
  }
  EXPECT_LT(differ, rounds / 100);
}

TEST_F(StrToRealTest, SingleRangeUsesExactLimits) {
  struct Case {
    const char* text;
    std::uint8_t res;
    float r;
  };
  const Case cases[] = {
      {"1E39", kOutOfRange, 0.0f},
      {"-1E39", kOutOfRange, 0.0f},
      {"1E-50", kOutOfRange, 0.0f},
      {"0", kDone, 0.0f},
      {"-0.0", kDone, -0.0f},
      {"1.5", kDone, 1.5f},
      {"0.1", kDone, 0.1f},
      {"3.4028234663852886e38", kDone, FLT_MAX},
      {"-3.4028234663852886e38", kDone, -FLT_MAX},
      {"3.40282347e38", kOutOfRange, 0.0f},  // above the largest single as a decimal
      {"1.401298464324817e-45", kDone, FLT_TRUE_MIN},
      {"1.4e-45", kOutOfRange, 0.0f},        // below the smallest single as a decimal
      {"1.1754943508222875e-38", kDone, FLT_MIN},
      {"1E309", kOutOfRange, 0.0f},          // out of the double range already
      {"abc", kWrongFormat, 0.0f},
      {"  ", kEmpty, 0.0f},
  };
  for (const Case& c : cases) {
    ConvertedSingle got = Single(c.text);
    EXPECT_EQ(got.res, c.res) << c.text;
    EXPECT_TRUE(SameFloat(got.r, c.r)) << c.text << " gave " << got.r;
    if (c.res == kDone) {
      EXPECT_TRUE(SameFloat(got.r, std::strtof(c.text, nullptr))) << c.text;
    }
  }
}

}  // namespace
