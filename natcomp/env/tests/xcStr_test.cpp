#include "natcomp/env/xcStr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "natcomp/env/xcVersion.h"

namespace {

TEST(xcStr, DynPrintGrows) {
  xcStr::Init();
  xcVersion::Init();
  nc::String text;
  xcStr::DynPrint(text, nc::Chars("%s #%s in %s (line %d)"), nc::Args{"Error", "5", "A.java", 7});
  EXPECT_EQ(text->Text(), "Error #5 in A.java (line 7)");
  xcStr::DynPrint(text, nc::Chars("%d\\n"), nc::Args{1});
  EXPECT_EQ(text->Text(), "1\n");  // the line end is the single character 10
  EXPECT_EQ(text->places(), 32);
  xcStr::DynPrint(text, nc::Chars("%40s|%.8X"), nc::Args{"x", 0xBEEFu});
  EXPECT_EQ(text->Text(), std::string(39, ' ') + "x|0000BEEF");
  EXPECT_EQ(text->places(), 49 + 32);  // the whole text came in one piece
}

TEST(xcStr, DynPrintOfLongTexts) {
  nc::String text;
  const std::string big(3000, 'k');
  xcStr::DynPrint(text, nc::Chars("%s%2000d"), nc::Args{big, 3});
  EXPECT_EQ(text->Text(), big + std::string(1999, ' ') + "3");
}

TEST(xcStr, BufPrintCutsToTheBuffer) {
  char four[4] = {'?', '?', '?', '?'};
  xcStr::BufPrint(four, nc::Chars("%s"), nc::Args{"0123456789"});
  EXPECT_STREQ(four, "012");
  char name[16];
  xcStr::BufPrint(name, nc::Chars("$$%.8X"), nc::Args{0x1234});
  EXPECT_STREQ(name, "$$00001234");
  char one[1] = {'?'};
  xcStr::BufPrint(one, nc::Chars("abc"), nc::Args{});
  EXPECT_EQ(one[0], '\0');
  std::vector<char> big(700, '?');
  xcStr::BufPrint(big, nc::Chars("%1000u"), nc::Args{4294967295u});
  EXPECT_EQ(std::string(big.data()), std::string(699, ' '));
}

TEST(xcStr, StrToIntCases) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  const std::vector<Case> cases = {
      {"  -12", true, -12},
      {"1AH", true, 26},
      {"1ah", true, 26},
      {"17B", true, 15},
      {"17c", true, 15},
      {"19B", false, 0},
      {"12A", false, 0},
      {"xyz", false, 0},
      {"12 units", true, 12},
      {"2147483647", true, INT_MAX},
      {"2147483648", false, 0},
      {"-2147483648", true, INT_MIN},
      {"-2147483649", false, 0},
      {"FFFFFFFFH", true, -1},
      {"0FFFFFFFFH", true, -1},
      {"100000000H", false, 0},
      {"-1H", true, -1},
      {"37777777777B", true, -1},
      {"40000000000B", false, 0},
      {"1BH", true, 27},  // B followed by a number character is a digit
      {"1B", true, 1},
      {"BH", true, 11},
      {"B", false, 0},
      {"A", false, 0},
      {"H", false, 0},
      {"H1", false, 0},  // the hexadecimal mark without digits
      {"-", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"+7", true, 7},
      {"--7", false, 0},
      {"0012", true, 12},
      {"99999999999999999999", false, 0},
      {"12;", true, 12},
  };
  for (const auto& c : cases) {
    std::int32_t value = 12345;
    const bool ok = xcStr::StrToInt(nc::Chars(c.text), value);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 12345) << c.text;
  }
  // The text ends at the array's end as well as at a NUL.
  const char digits[] = {'4', '2', '7'};
  std::int32_t value = 0;
  EXPECT_TRUE(xcStr::StrToInt(std::span<const char>(digits, 2), value));
  EXPECT_EQ(value, 42);
}

// Decimal texts that strtol reads alike: blanks, a sign, digits and a tail
// that is no number character.
TEST(xcStr, StrToIntAgreesWithStrtolOnDecimalTexts) {
  std::mt19937_64 random(20240611);
  const std::vector<std::string> tails = {"", " units", ";", "=x", ".", "-3"};
  for (int i = 0; i < 4000; ++i) {
    std::int64_t n;
    switch (i % 4) {
      case 0: n = static_cast<std::int64_t>(random() % 2000) - 1000; break;
      case 1: n = static_cast<std::int32_t>(random()); break;
      case 2: n = static_cast<std::int64_t>(random() % 8) + INT_MAX - 3; break;
      default: n = static_cast<std::int64_t>(random() >> 20) - (std::int64_t{1} << 43); break;
    }
    std::string text = std::string(random() % 3, ' ');
    if (n >= 0 && random() % 3 == 0) text += '+';
    text += std::to_string(n) + tails[random() % tails.size()];
    if (random() % 4 == 0) text.insert(text.find_first_of("0123456789"), "00");

    errno = 0;
    char* end = nullptr;
    const long expected = std::strtol(text.c_str(), &end, 10);
    const bool expectedOk = end != text.c_str() && errno == 0 && expected >= INT_MIN && expected <= INT_MAX;
    std::int32_t value = 0;
    const bool ok = xcStr::StrToInt(nc::Chars(text.c_str()), value);
    ASSERT_EQ(ok, expectedOk) << text;
    if (ok) {
      ASSERT_EQ(value, expected) << text;
    }
  }
}

}  // namespace
