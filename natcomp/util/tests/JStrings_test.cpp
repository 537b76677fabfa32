#include "natcomp/util/JStrings.h"

#include <gtest/gtest.h>

namespace {

using nc::Chars;
using nc::StrOf;

TEST(JStrings, SearchesInAClassName) {
  const nc::String s = StrOf("java/lang/Object");
  EXPECT_EQ(JStrings::IndexOfChar(s, '/'), 4);
  EXPECT_EQ(JStrings::LastIndexOfChar(s, '/'), 9);
  EXPECT_EQ(JStrings::IndexOfChar(s, '.'), -1);
  EXPECT_EQ(JStrings::LastIndexOfChar(s, '.'), -1);
  EXPECT_EQ(JStrings::IndexOfCharFrom(s, '/', 5), 9);
  EXPECT_EQ(JStrings::LastIndexOfCharFrom(s, '/', 8), 4);
  EXPECT_EQ(JStrings::LastIndexOfCharFrom(s, '/', -1), -1);
  EXPECT_EQ(JStrings::IndexOfString(s, Chars("lang"), 0), 5);
  EXPECT_EQ(JStrings::IndexOfString(s, Chars("lang"), 6), -1);
  EXPECT_EQ(JStrings::IndexOfString(s, Chars("java/lang/Object/x"), 0), -1);
}

TEST(JStrings, SearchStopsAtTheTextNotTheArray) {
  // An array of 8 places holding "a/b", a NUL and more characters.
  nc::String s = nc::NewChars(8);
  std::memcpy(s->data(), "a/b\0/x/y", 8);
  EXPECT_EQ(JStrings::IndexOfCharFrom(s, '/', 3), -1);  // from = text length: NUL not read
  EXPECT_EQ(JStrings::IndexOfCharFrom(s, 'x', 0), -1);
  EXPECT_EQ(JStrings::LastIndexOfChar(s, '/'), 1);
  // The "from" form looks at every place up to from, beyond the NUL too.
  EXPECT_EQ(JStrings::LastIndexOfCharFrom(s, '/', 6), 6);
}

TEST(JStrings, RegionMatches) {
  const nc::String empty = StrOf("");
  EXPECT_TRUE(JStrings::RegionMatches(empty, Chars(""), 0));
  EXPECT_FALSE(JStrings::RegionMatches(empty, Chars(""), 1));
  const nc::String s = StrOf("java/lang");
  EXPECT_TRUE(JStrings::RegionMatches(s, Chars("lang"), 5));
  EXPECT_FALSE(JStrings::RegionMatches(s, Chars("Lang"), 5));
  EXPECT_FALSE(JStrings::RegionMatches(s, Chars("langx"), 5));
  EXPECT_FALSE(JStrings::RegionMatches(s, Chars("java"), -1));
  EXPECT_TRUE(JStrings::RegionMatches(s, Chars(""), 9));
}

TEST(JStrings, SubstringAndNewString) {
  const nc::String s = StrOf("java/lang/Object");
  const nc::String obj = JStrings::Substring(s, 10, 16);
  EXPECT_EQ(obj->Text(), "Object");
  EXPECT_EQ(obj->places(), 7);
  const nc::String none = JStrings::Substring(s, 3, 3);
  EXPECT_EQ(none->Text(), "");
  EXPECT_EQ(none->places(), 1);

  const char abc[8] = {'a', 'b', 'c', '\0', 'x', 'y', 'z', 'w'};
  const nc::String made = JStrings::NewString(abc);
  EXPECT_EQ(made->Text(), "abc");
  EXPECT_EQ(made->places(), 4);
  const char noNul[3] = {'x', 'y', 'z'};
  EXPECT_EQ(JStrings::NewString(noNul)->Text(), "xyz");
}

TEST(JStrings, BadIndexesAndNilAreInternalFailures) {
  const nc::String s = StrOf("abc");  // 4 places
  EXPECT_THROW(JStrings::IndexOfCharFrom(s, 'a', -1), nc::InternalFailure);
  EXPECT_THROW(JStrings::LastIndexOfCharFrom(s, 'a', 4), nc::InternalFailure);
  EXPECT_THROW(JStrings::Substring(s, 2, 1), nc::InternalFailure);
  EXPECT_THROW(JStrings::Substring(s, -1, 2), nc::InternalFailure);
  EXPECT_THROW(JStrings::Substring(s, 0, 5), nc::InternalFailure);
  EXPECT_EQ(JStrings::Substring(s, 0, 4)->places(), 5);  // the whole array
  EXPECT_THROW(JStrings::IndexOfChar(nullptr, 'a'), nc::InternalFailure);
  EXPECT_THROW(JStrings::RegionMatches(nullptr, nc::Chars(""), 0), nc::InternalFailure);
}

}  // namespace
