#include "natcomp/util/BitSet.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "natcomp/util/Fail.h"

namespace {

using BitSet::BitSetDesc;

std::size_t Length(const BitSetDesc& s) { return s.words->size(); }

TEST(BitSet, SetGrowsToTheWordOfTheBit) {
  BitSetDesc s;
  s.Init();
  EXPECT_EQ(Length(s), 1u);
  s.Set(40);
  EXPECT_EQ(Length(s), 2u);
  EXPECT_TRUE(s.Get(40));
  EXPECT_FALSE(s.Get(100));  // grows, answers FALSE
  EXPECT_EQ(Length(s), 4u);
  EXPECT_TRUE(s.Get(40));
  s.Clear(200);  // only grows
  EXPECT_EQ(Length(s), 7u);
  s.Set(223);  // still inside the seventh word
  EXPECT_EQ(Length(s), 7u);
  s.Set(224);
  EXPECT_EQ(Length(s), 8u);
}

TEST(BitSet, InitialisersSizeByWholeWords) {
  struct Case {
    std::int32_t n;
    std::size_t words;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{32, 1}, Case{33, 2}, Case{64, 2}, Case{65, 3}}) {
    BitSetDesc s;
    s.InitSize(c.n);
    EXPECT_EQ(Length(s), c.words) << c.n;
    for (std::uint32_t w : *s.words) EXPECT_EQ(w, 0u);
    s.InitFill(c.n, 0x12345678u);
    EXPECT_EQ(Length(s), c.words) << c.n;
    for (std::uint32_t w : *s.words) EXPECT_EQ(w, 0x12345678u);
  }
  BitSetDesc empty;
  empty.InitSize(0);
  EXPECT_FALSE(empty.Get(0));
  EXPECT_EQ(Length(empty), 1u);
}

TEST(BitSet, AndWithShorterSetClearsExtraWords) {
  BitSetDesc a, b;
  a.InitFill(96, 0xFFFFFFFFu);
  b.InitFill(32, 0x0F0F0F0Fu);
  a.And(&b);
  EXPECT_EQ(*a.words, (BitSet::Words{0x0F0F0F0Fu, 0u, 0u}));

  // Or and Xor touch only the words both hold.
  BitSetDesc c, d;
  c.InitFill(64, 0x1u);
  d.InitFill(32, 0x3u);
  c.Or(&d);
  EXPECT_EQ(*c.words, (BitSet::Words{0x3u, 0x1u}));
  c.Xor(&d);
  EXPECT_EQ(*c.words, (BitSet::Words{0x0u, 0x1u}));
  d.Xor(&c);  // d is shorter: only its own word changes
  EXPECT_EQ(*d.words, (BitSet::Words{0x3u}));
}

TEST(BitSet, AssignmentReportsChangeAndCopies) {
  BitSetDesc a, b;
  a.InitSize(64);
  b.InitSize(96);
  a.Set(5);
  EXPECT_TRUE(b.AssignChanged(&a));
  EXPECT_TRUE(b.Get(5));
  EXPECT_FALSE(b.AssignChanged(&a));
  EXPECT_EQ(Length(b), 3u);  // keeps its own length

  BitSetDesc c;
  c.Assign(&b);
  EXPECT_EQ(*c.words, *b.words);
  EXPECT_NE(c.words, b.words);  // a new array, not shared
  c.Set(6);
  EXPECT_FALSE(b.Get(6));
}

TEST(BitSet, MisuseIsAnInternalFailure) {
  BitSetDesc none;
  EXPECT_THROW(none.Get(0), nc::InternalFailure);
  EXPECT_THROW(none.Set(0), nc::InternalFailure);
  BitSetDesc s;
  s.Init();
  EXPECT_THROW(s.Get(-1), nc::InternalFailure);
  EXPECT_THROW(s.Set(-1), nc::InternalFailure);
  EXPECT_THROW(s.Or(&none), nc::InternalFailure);
  EXPECT_THROW(s.Or(nullptr), nc::InternalFailure);
  BitSetDesc longer;
  longer.InitSize(100);
  EXPECT_THROW(s.AssignChanged(&longer), nc::InternalFailure);
  longer.Set(99);
  EXPECT_THROW(longer.Grow(3), nc::InternalFailure);  // would drop words
  EXPECT_TRUE(longer.Get(99));
}

// Growth goes through the set's own operation table.
TEST(BitSet, GetClearAndSetGrowThroughTheVirtualGrow) {
  struct Counting : BitSetDesc {
    int grows = 0;
    void Grow(std::int32_t n) override {
      ++grows;
      BitSetDesc::Grow(n);
    }
  } s;
  s.Init();
  s.Get(32);
  s.Clear(64);
  s.Set(96);
  s.Set(1);
  EXPECT_EQ(s.grows, 3);
}

// Random operations on a few sets checked against std::vector<bool>; the
// model grows as the sets do.
TEST(BitSet, RandomOperationsMatchVectorOfBool) {
  std::mt19937 rng(7);
  constexpr int kSets = 3;
  BitSetDesc s[kSets];
  std::vector<bool> m[kSets];
  auto grow = [&](int k, std::int32_t i) {
    if (static_cast<std::size_t>(i) >= m[k].size()) m[k].resize(static_cast<std::size_t>((i + 32) / 32 * 32), false);
  };
  for (int k = 0; k < kSets; ++k) {
    s[k].Init();
    m[k].assign(32, false);
  }
  for (int step = 0; step < 5000; ++step) {
    const int a = static_cast<int>(rng() % kSets);
    const int b = static_cast<int>(rng() % kSets);
    const auto i = static_cast<std::int32_t>(rng() % 300);
    const auto ui = static_cast<std::size_t>(i);
    const std::size_t both = std::min(m[a].size(), m[b].size());
    switch (rng() % 8) {
      case 0:
        s[a].Set(i);
        grow(a, i);
        m[a][ui] = true;
        break;
      case 1:
        s[a].Clear(i);
        grow(a, i);
        m[a][ui] = false;
        break;
      case 2: {
        const bool inside = ui < m[a].size();
        ASSERT_EQ(s[a].Get(i), inside && m[a][ui]);
        grow(a, i);
        break;
      }
      case 3:
        s[a].Or(&s[b]);
        for (std::size_t k = 0; k < both; ++k) m[a][k] = m[a][k] || m[b][k];
        break;
      case 4: {
        std::vector<bool> other = m[b];
        s[a].Xor(&s[b]);
        for (std::size_t k = 0; k < both; ++k) m[a][k] = m[a][k] != other[k];
        break;
      }
      case 5:
        s[a].And(&s[b]);
        for (std::size_t k = 0; k < m[a].size(); ++k) m[a][k] = k < both && m[a][k] && m[b][k];
        break;
      case 6:
        if (m[b].size() <= m[a].size()) {
          bool changed = false;
          for (std::size_t k = 0; k < m[b].size(); ++k) changed = changed || m[a][k] != m[b][k];
          ASSERT_EQ(s[a].AssignChanged(&s[b]), changed);
          for (std::size_t k = 0; k < m[b].size(); ++k) m[a][k] = m[b][k];
        }
        break;
      case 7:
        s[a].Assign(&s[b]);
        m[a] = m[b];
        break;
    }
    for (int k = 0; k < kSets; ++k) {
      ASSERT_EQ(Length(s[k]) * 32, m[k].size()) << "step " << step;
      for (std::size_t bit = 0; bit < m[k].size(); ++bit) {
        ASSERT_EQ(((*s[k].words)[bit / 32] >> (bit % 32) & 1u) != 0, m[k][bit]) << "step " << step;
      }
    }
  }
}

}  // namespace
