#include "natcomp/util/Str.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A string's characters share one allocation with its record: every place
// and the hidden NUL after the last are its own (the sanitizer build sees
// a write past them), start NUL, and outlive every other reference.
TEST(Str, NewCharsHoldsItsPlacesAndTheHiddenNul) {
  struct Case {
    std::int32_t asked;
    std::int32_t places;
  };
  const Case cases[] = {{-3, 0}, {0, 0}, {1, 1}, {7, 7}, {8, 8}, {15, 15}, {16, 16}, {17, 17}, {255, 255}, {4096, 4096}};
  std::vector<nc::String> made;
  for (const Case& c : cases) {
    nc::String s = nc::NewChars(c.asked);
    ASSERT_EQ(s->places(), c.places) << c.asked;
    for (std::int32_t i = 0; i <= c.places; ++i) EXPECT_EQ(s->c_str()[i], '\0') << c.asked << " at " << i;
    EXPECT_EQ(s->TextLength(), 0);
    // Filled to the last place: the text is the whole array, ended by the
    // hidden NUL.
    for (std::int32_t i = 0; i < c.places; ++i) (*s)[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(s->TextLength(), c.places);
    EXPECT_EQ(std::string(s->c_str()).size(), static_cast<std::size_t>(c.places));
    made.push_back(s);
  }
  // Each string kept its own characters while the others were written.
  for (std::size_t k = 0; k < made.size(); ++k) {
    std::string expected;
    for (std::int32_t i = 0; i < cases[k].places; ++i) expected += static_cast<char>('a' + i % 26);
    EXPECT_EQ(made[k]->Text(), expected) << cases[k].asked;
  }
  // A copy of the reference outlives the first.
  nc::String kept;
  {
    nc::String s = nc::StrOf("java/lang/Object");
    kept = s;
  }
  EXPECT_EQ(kept->Text(), "java/lang/Object");
  EXPECT_EQ(kept->places(), 17);
  EXPECT_EQ(kept.use_count(), 1);
}

}  // namespace
