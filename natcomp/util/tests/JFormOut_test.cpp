#include "natcomp/util/JFormOut.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "natcomp/util/JFormStr.h"
#include "natcomp/util/Objects.h"

namespace {

struct Output {
  std::string text;
  std::vector<std::int32_t> chunks;
  std::vector<const char*> sources;
};

Output Capture(const std::string& format, const nc::Args& args, char lineEnd = '0') {
  Output out;
  JFormOut::Writer writer = [&out](std::span<const char> chars, std::int32_t count) {
    EXPECT_LE(static_cast<std::size_t>(count), chars.size());
    out.text.append(chars.data(), static_cast<std::size_t>(count));
    out.chunks.push_back(count);
    out.sources.push_back(chars.data());
  };
  JFormOut::FormatToWriter(writer, std::span<const char>(format.data(), format.size()), lineEnd, args);
  return out;
}

std::string Fmt(const std::string& format, const nc::Args& args, char lineEnd = '0') {
  return Capture(format, args, lineEnd).text;
}

// Directives that the engine and C's printf read alike, compared with glibc.
TEST(JFormOut, AgreesWithSnprintfOnCommonDirectives) {
  const std::vector<std::string> flagSets = {"", "-", "+", " ", "0", "+0", " 0", "-+"};
  const std::vector<std::string> widths = {"", "1", "5", "12"};
  const std::vector<std::string> precisions = {"", ".0", ".1", ".3", ".8"};
  const std::vector<std::int32_t> values = {0, 1, -1, 7, 42, 255, -987, 123456789, INT_MAX, INT_MIN};
  const std::string convs = "diuxXo";
  int compared = 0;
  for (char conv : convs) {
    const bool isSigned = conv == 'd' || conv == 'i';
    for (const auto& flags : flagSets) {
      const bool zero = flags.find('0') != std::string::npos;
      const bool sign = flags.find_first_of("+ ") != std::string::npos;
      if (sign && !isSigned) continue;
      for (const auto& width : widths) {
        if (zero && width.empty()) continue;
        for (const auto& prec : precisions) {
          if (zero && !prec.empty()) continue;  // C drops "0" when a precision is given
          const std::string format = "<%" + flags + width + prec + conv + ">";
          for (std::int32_t v : values) {
            char expected[256];
            std::snprintf(expected, sizeof expected, format.c_str(), v);
            ASSERT_EQ(Fmt(format, {v}), expected) << format << " with " << v;
            ++compared;
          }
        }
      }
    }
  }
  // Characters and texts.
  for (const std::string directive : {"", "-", "1", "4", "-4"}) {
    const std::string format = "[%" + directive + "c]";
    for (char c : {'a', 'Z', ' ', '~'}) {
      char expected[64];
      std::snprintf(expected, sizeof expected, format.c_str(), c);
      EXPECT_EQ(Fmt(format, {c}), expected) << format;
      ++compared;
    }
  }
  for (const std::string flags : {"", "-"}) {
    for (const std::string width : {"", "1", "3", "8", "15"}) {
      for (const std::string prec : {"", ".0", ".2", ".5", ".20"}) {
        const std::string format = "[%" + flags + width + prec + "s]";
        for (const char* text : {"", "a", "hello", "abcdefghij"}) {
          char expected[64];
          std::snprintf(expected, sizeof expected, format.c_str(), text);
          EXPECT_EQ(Fmt(format, {text}), expected) << format << " with " << text;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 3000);
}

struct Thing : Objects::ObjectDesc {
  nc::String ToString() override { return nc::StrOf("Thing"); }
};
struct Mute : Objects::ObjectDesc {
  nc::String ToString() override { return nullptr; }
};

// The engine's own directives and rules, with their stated results.
TEST(JFormOut, OwnDirectives) {
  const Objects::ObjectDesc* none = nullptr;
  Thing thing;
  Mute mute;
  const Objects::ObjectDesc* thingRef = &thing;
  const Objects::ObjectDesc* muteRef = &mute;
  struct Case {
    const char* format;
    nc::Args args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"%5d|%-5d|%05d", {42, 42, 42}, "   42|42   |00042"},
      {"%+d % d", {7, 7}, "+7  7"},
      {"%+ d|% +d", {7, -7}, " 7|-7"},  // " " wins over "+"
      {"%$6d", {-42}, "-00042"},
      {"%#x %#X %#o %b %u", {255, 255, 8, 5, -1}, "ffH FFH 10B 101 4294967295"},
      {"%#06x|%#6X|%#.4o", {255, 255, 8}, "000ffH|   FFH|0010B"},
      {"%#u|%#b", {9, 2}, "9|10"},
      {"%d", {INT_MIN}, "-2147483648"},
      {"%.0d|%.d|%.0x", {0, 0, 0}, "|0|"},  // a "." without digits is no precision
      {"%.5b", {5}, "00101"},
      {"%-05d|%03.1d", {4, 4}, "00004|004"},  // zeros with "-" and with a precision
      {"%ld %hd %Ld", {1, 2, 3}, "1 2 3"},
      {"%|7s|%|6s|", {"abc", "abc"}, "  abc  |  abc |"},
      {"%|2s|", {"abc"}, "abc|"},  // never cut to the width
      {"%-|6s|", {"abc"}, "abc   |"},
      {"%.2s|%..2s|%.2.1s", {"abcdef", "abcdef", "abcdef"}, "ab|cdef|bc"},
      {"%..9s|%6..9s|", {"abc", "abc"}, "|      |"},
      {"%*d|%.*d|%*d", {5, 42, 3, 7, -4, 9}, "   42|007|9"},  // negative "*" width ignored
      {"%B %B %.1B %6B", {0, 5, 1, 0}, "false true t  false"},
      {"%O|%O|%O|%7O|%.2O", {none, thingRef, muteRef, thingRef, thingRef}, "NIL|Thing|NIL|  Thing|Th"},
      {"%f|%g|%E", {3.25, -1e300, 2.0}, "0.0|0.0|0.0"},
      {"%5.3f|", {1.5}, "  0.0|"},
      {"%{}", {std::uint32_t{0x1A7}}, "{0..2,5,7..8}"},
      {"%{}|%{}|%{}", {0u, 0x80000001u, 0xFFFFFFFFu}, "{}|{0,31}|{0..31}"},
      {"%{x", {1}, "%{x"},
      {"%q|%5q", {1, 2}, "%q|%5q"},
      {"100%%", {}, "100%"},
      {"abc%", {}, "abc%"},
      {"abc\\", {}, "abc\\"},
      {"%d %d", {1}, "1 %d"},
      {"%c%c|%.3c|%3c|%.0c|", {'x', 'y', '-', 'z', 'q'}, "xy|---|  z||"},
      {"%c", {256}, "%c"},
      {"%s|%s|%5s|", {nc::Arg(static_cast<const char*>(nullptr)), std::string(""), ""}, "||     |"},
      {"\\r\\l\\f\\t\\e\\g\\\\\\q", {}, "\r\n\f\t\x1b\a\\\\q"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fmt(c.format, c.args), c.expected) << c.format;
  }
}

TEST(JFormOut, IncompleteArgumentsPrintTheDirective) {
  // A real with one word left, and a character array with a word missing or
  // with a non-zero second word: printed literally, words given back.
  EXPECT_EQ(Fmt("%f", {1}), "%f");
  EXPECT_EQ(Fmt("%f%d", {5}), "%f5");
  nc::Args twoWords;
  twoWords.AppendWord(reinterpret_cast<nc::Word>("abc"));
  twoWords.AppendWord(0);
  EXPECT_EQ(Fmt("%s", twoWords), "%s");
  nc::Args badSecond;
  badSecond.AppendWord(5);  // never read as an address: the directive fails first
  badSecond.AppendWord(1);
  badSecond.AppendWord(3);
  EXPECT_EQ(Fmt("%s|%d|%d", badSecond), "%s|5|1");
  // Words are taken as 32-bit values: the high half of a word is ignored.
  nc::Args wide;
  wide.AppendWord(0xFFFFFFFF00000005ull);
  EXPECT_EQ(Fmt("%d", wide), "5");
}

TEST(JFormOut, LineEnds) {
  const std::string format = "a\\tb\\n";
  EXPECT_EQ(Fmt(format, {}, '0'), "a\tb\r\n");
  EXPECT_EQ(Fmt(format, {}, '1'), "a\tb\r\n");
  EXPECT_EQ(Fmt(format, {}, '2'), "a\tb\r\n");
  EXPECT_EQ(Fmt(format, {}, '\n'), "a\tb\n");
  EXPECT_EQ(Fmt(format, {}, '#'), "a\tb#");
}

// The library sets a bare line feed at start-up; '1' keeps CR LF.
TEST(JFormOut, SetLineEndChangesBothLineEndTexts) {
  const std::string format = "a\\nb";
  struct {
    const char* text;
    const char* expected;  // with selectors '0' and '2'
  } const cases[] = {{"\n", "a\nb"}, {"\n\0\r", "a\nb"}, {"\r\n", "a\r\nb"}, {"|;", "a|;b"}};
  for (const auto& c : cases) {
    JFormOut::SetLineEnd(std::span<const char>(c.text, std::char_traits<char>::length(c.text) + 1));
    EXPECT_EQ(Fmt(format, {}, '0'), c.expected) << c.text;
    EXPECT_EQ(Fmt(format, {}, '2'), c.expected) << c.text;
    EXPECT_EQ(Fmt(format, {}, '1'), "a\r\nb") << c.text;
  }
  char out[16];
  JFormOut::SetLineEnd(nc::Chars("\n"));
  JFormStr::FormatToString(out, nc::Chars("x\\n"), nc::Args{});
  EXPECT_STREQ(out, "x\n");
  // A line end must be one or two characters: the output buffer keeps room
  // for two.
  EXPECT_THROW(JFormOut::SetLineEnd(nc::Chars("")), nc::InternalFailure);
  EXPECT_THROW(JFormOut::SetLineEnd(nc::Chars("abc")), nc::InternalFailure);
  EXPECT_EQ(Fmt(format, {}, '0'), "a\nb");  // a refused text changes nothing
  JFormOut::SetLineEnd(nc::Chars("\r\n"));
  EXPECT_EQ(Fmt(format, {}, '0'), "a\r\nb");
}

TEST(JFormOut, FormatEndsAtNulOrAtItsEnd) {
  const char withNul[] = {'a', '%', 'd', '\0', 'z'};
  std::string out;
  JFormOut::FormatToWriter([&out](std::span<const char> c, std::int32_t n) { out.append(c.data(), n); },
                           withNul, '0', nc::Args{3});
  EXPECT_EQ(out, "a3");
  const char noNul[] = {'x', '%', '3'};  // a directive cut by the format's end
  out.clear();
  JFormOut::FormatToWriter([&out](std::span<const char> c, std::int32_t n) { out.append(c.data(), n); },
                           noNul, '0', nc::Args{3});
  EXPECT_EQ(out, "x%3");
}

TEST(JFormOut, LongOutputArrivesInChunksOfAtMost512) {
  std::string text(1300, 'x');
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = 'a' + static_cast<char>(i % 26);
  // Escapes around the chunk boundary too.
  std::string format = text.substr(0, 510) + "\\n\\t" + text.substr(510) + "%50d";
  Output out = Capture(format, {12});
  std::string expected = text.substr(0, 510) + "\r\n\t" + text.substr(510) +
                         std::string(48, ' ') + "12";
  EXPECT_EQ(out.text, expected);
  EXPECT_GE(out.chunks.size(), 3u);
  for (std::int32_t n : out.chunks) EXPECT_LE(n, 512);

  // A long plain "%s" goes to the writer straight from the caller's array.
  std::string big(5000, 'q');
  Output direct = Capture("<%s>", {big});
  EXPECT_EQ(direct.text, "<" + big + ">");
  ASSERT_EQ(direct.chunks.size(), 3u);
  EXPECT_EQ(direct.sources[1], big.c_str());
  EXPECT_EQ(direct.chunks[1], 5000);
  // With a width the text goes through the 4096-place conversion buffer.
  EXPECT_EQ(Fmt("%1s", {big}), std::string(4096, 'q'));
}

TEST(JFormOut, LimitsAreInternalFailures) {
  EXPECT_EQ(Fmt("%04095d", {1}).size(), 4095u);
  EXPECT_THROW(Fmt("%05000d", {1}), nc::InternalFailure);
  EXPECT_EQ(Fmt("%.5000d", {1}).size(), 4095u);  // a precision is cut instead
  EXPECT_EQ(Fmt("%#.5000x", {1}).size(), 4096u);
  EXPECT_EQ(Fmt("%.5000c", {'a'}).size(), 4095u);

  nc::Args many;
  for (int i = 0; i < 8200; ++i) many.Append(nc::Arg(1));
  std::string format;
  for (int i = 0; i < 8192; ++i) format += "%d";
  EXPECT_EQ(Fmt(format, many), std::string(8192, '1'));
  EXPECT_THROW(Fmt(format + "%d", many), nc::InternalFailure);
}

TEST(JFormStr, FormatToStringCutsToTheDestination) {
  char small[4];
  JFormStr::FormatToString(small, nc::Chars("%d"), nc::Args{12345});
  EXPECT_STREQ(small, "123");
  char exact[6];
  JFormStr::FormatToString(exact, nc::Chars("%d"), nc::Args{12345});
  EXPECT_STREQ(exact, "12345");
  char one[1] = {'x'};
  JFormStr::FormatToString(one, nc::Chars("abc"), nc::Args{});
  EXPECT_EQ(one[0], '\0');
  char lines[16];
  JFormStr::FormatToString(lines, nc::Chars("a\\nb"), nc::Args{});
  EXPECT_STREQ(lines, "a\r\nb");
  // 2000 characters in several chunks, cut to 999.
  std::vector<char> dest(1000, '?');
  JFormStr::FormatToString(dest, nc::Chars("%2000d"), nc::Args{7});
  EXPECT_EQ(std::string(dest.data()), std::string(999, ' '));
}

TEST(JFormStr, PositionsBeyond32767AreInternalFailures) {
  std::vector<char> fits(32768);
  JFormStr::FormatToString(fits, nc::Chars("%40000c"), nc::Args{'z'});
  EXPECT_EQ(std::string(fits.data()).size(), 32767u);
  std::vector<char> large(40000);
  EXPECT_THROW(JFormStr::FormatToString(large, nc::Chars("%40000c"), nc::Args{'z'}),
               nc::InternalFailure);
}

}  // namespace
