#include "natcomp/util/BitVect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "natcomp/util/Fail.h"

namespace {

using namespace BitVect;
using Vec = ::BitVect::BitVect;

class BitVectTest : public ::testing::Test {
protected:
  nc::ScratchHeap heap;  // the heap of the vectors a test makes
};

TEST_F(BitVectTest, NewSetsExactlyTheRequestedBits) {
  Vec v = BitVectNewIn(&heap, 33, true);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->count, 2);
  EXPECT_EQ(v->words()[0], 0xFFFFFFFFu);
  EXPECT_EQ(v->words()[1], 1u);
  EXPECT_TRUE(BitVectIn(v, 32));
  EXPECT_FALSE(BitVectIn(v, 33));

  Vec z = BitVectNewIn(&heap, 64, false);
  EXPECT_EQ(z->count, 2);
  EXPECT_TRUE(BitVectIsEmpty(z));
  EXPECT_EQ(BitVectNewIn(&heap, 1, true)->count, 1);
  EXPECT_EQ(BitVectNewIn(&heap, 32, true)->count, 1);

  EXPECT_EQ(BitVectNewIn(&heap, 0, true), nullptr);
  EXPECT_TRUE(BitVectIsEmpty(nullptr));
  EXPECT_EQ(BitVectCopyIn(&heap, nullptr), nullptr);
  EXPECT_THROW(BitVectNewIn(&heap, -1, false), nc::InternalFailure);
}

TEST_F(BitVectTest, FillSetsTheLowBitsAndKeepsLaterWords) {
  struct Case {
    std::int32_t n;
    bool value;
    std::uint32_t expect[3];
  };
  const Case cases[] = {
      {0, true, {0xAAAAAAAAu, 0xAAAAAAAAu, 0xAAAAAAAAu}},
      {1, true, {1u, 0xAAAAAAAAu, 0xAAAAAAAAu}},
      {5, false, {0u, 0xAAAAAAAAu, 0xAAAAAAAAu}},
      {32, true, {0xFFFFFFFFu, 0xAAAAAAAAu, 0xAAAAAAAAu}},
      {40, true, {0xFFFFFFFFu, 0xFFu, 0xAAAAAAAAu}},
      {64, false, {0u, 0u, 0xAAAAAAAAu}},
      {96, true, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
  };
  for (const Case& c : cases) {
    Vec v = BitVectNewIn(&heap, 96, false);
    for (int k = 0; k < 3; ++k) v->words()[k] = 0xAAAAAAAAu;
    BitVectFill(v, c.value, c.n);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(v->words()[k], c.expect[k]) << "n=" << c.n << " word " << k;
  }
  BitVectFill(nullptr, true, 0);  // touches nothing
  Vec v = BitVectNewIn(&heap, 64, false);
  EXPECT_THROW(BitVectFill(v, true, 65), nc::InternalFailure);
  EXPECT_THROW(BitVectFill(v, true, -1), nc::InternalFailure);
}

TEST_F(BitVectTest, ChangedOperationsReportWhetherTheTargetChanged) {
  Vec a = BitVectNewIn(&heap, 70, false);
  Vec b = BitVectNewIn(&heap, 70, false);
  BitVectIncl(a, 3);
  BitVectIncl(a, 69);
  BitVectIncl(b, 3);
  EXPECT_FALSE(BitVectOrChanged(a, b));  // b adds nothing
  BitVectIncl(b, 40);
  EXPECT_TRUE(BitVectOrChanged(a, b));
  EXPECT_TRUE(BitVectIn(a, 40));
  EXPECT_FALSE(BitVectOrChanged(a, b));

  // A change in the first word still assigns all later words.
  Vec c = BitVectNewIn(&heap, 70, false);
  BitVectIncl(c, 0);
  EXPECT_TRUE(BitVectAssignChanged(a, c));
  EXPECT_EQ(std::memcmp(a->words(), c->words(), 12), 0);
  EXPECT_FALSE(BitVectAssignChanged(a, c));
}

// A shorter source (a set made before more members were counted) holds
// none of the members past its end; nothing past its words is read (the
// sanitizers see a read of the block after it).
TEST_F(BitVectTest, AssignFromAShorterSetClearsTheRest) {
  Vec shorter = BitVectNewIn(&heap, 10, false);
  BitVectIncl(shorter, 3);
  Vec longer = BitVectNewIn(&heap, 200, true);
  BitVectAssign(shorter, longer);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(BitVectIn(longer, i), i == 3) << i;
  BitVectFill(longer, true, 200);
  EXPECT_TRUE(BitVectAssignChanged(shorter, longer));
  for (int i = 0; i < 200; ++i) EXPECT_EQ(BitVectIn(longer, i), i == 3) << i;
  EXPECT_FALSE(BitVectAssignChanged(shorter, longer));
}

TEST_F(BitVectTest, ResizeGrowsAndKeepsBits) {
  Vec v = BitVectNewIn(&heap, 10, false);
  BitVectIncl(v, 3);
  Vec before = v;
  BitVectResizeIn(&heap, v, 20);
  EXPECT_EQ(v, before);  // one word already holds 20 bits
  BitVectResizeIn(&heap, v, 100);
  EXPECT_NE(v, before);
  EXPECT_EQ(v->count, 4);
  EXPECT_TRUE(BitVectIn(v, 3));
  for (std::int32_t i = 0; i < 128; ++i) EXPECT_EQ(BitVectIn(v, i), i == 3) << i;
  // A vector with more room than asked for is left alone.
  Vec keep = v;
  BitVectResizeIn(&heap, v, 5);
  EXPECT_EQ(v, keep);
  EXPECT_TRUE(BitVectIn(v, 3));

  Vec none = nullptr;
  BitVectResizeIn(&heap, none, 0);
  EXPECT_EQ(none, nullptr);
  BitVectResizeIn(&heap, none, 33);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->count, 2);
  EXPECT_TRUE(BitVectIsEmpty(none));
}

TEST_F(BitVectTest, FreeGivesTheWordsBackAndClearsTheVariable) {
  Vec v = BitVectNewIn(&heap, 100, true);
  Vec old = v;
  BitVectFreeIn(&heap, v);
  EXPECT_EQ(v, nullptr);
  BitVectFreeIn(&heap, v);  // NIL is accepted
  EXPECT_EQ(BitVectNewIn(&heap, 100, false), old);  // the same size takes the freed block

  nc::ScratchHeap own;
  Vec w = BitVectNewIn(&own, 64, true);
  EXPECT_EQ(w->count, 2);
  BitVectFreeIn(&own, w);
  EXPECT_EQ(w, nullptr);
}

TEST_F(BitVectTest, ZeroWordVectorsFromCopyBehave) {
  // A vector of zero words can only come from a caller's own block; copy
  // keeps its word count.
  nc::ScratchHeap own;
  auto* raw = static_cast<BitVectRec*>(own.Allocate(4));
  raw->count = 0;
  EXPECT_TRUE(BitVectIsEmpty(raw));
  EXPECT_FALSE(BitVectIntersects(raw, raw));
  Vec copy = BitVectCopyIn(&heap, raw);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, 0);
}

// The model of a vector: every bit of its words, padding included, since
// the word-parallel operations carry the padding bits along.
using Model = std::vector<bool>;

Model ModelOf(Vec v) {
  Model m(static_cast<std::size_t>(32 * v->count));
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = BitVectIn(v, static_cast<std::int32_t>(i));
  return m;
}

// Random operation sequences on a few vectors of one length, checked
// against std::vector<bool> after every step.
TEST_F(BitVectTest, RandomOperationsMatchVectorOfBool) {
  std::mt19937 rng(42);
  for (int round = 0; round < 60; ++round) {
    const std::int32_t n = 1 + static_cast<std::int32_t>(rng() % 200);
    const std::int32_t width = 32 * ((n + 31) / 32);
    constexpr int kVectors = 4;
    Vec v[kVectors];
    Model m[kVectors];
    for (int k = 0; k < kVectors; ++k) {
      const bool value = rng() % 2 == 0;
      v[k] = BitVectNewIn(&heap, n, value);
      m[k] = Model(static_cast<std::size_t>(width), false);
      for (std::int32_t i = 0; i < n; ++i) m[k][static_cast<std::size_t>(i)] = value;
      ASSERT_EQ(ModelOf(v[k]), m[k]);
    }
    for (int step = 0; step < 300; ++step) {
      const int a = static_cast<int>(rng() % kVectors);
      const int b = static_cast<int>(rng() % kVectors);
      const int c = static_cast<int>(rng() % kVectors);
      const auto i = static_cast<std::int32_t>(rng() % static_cast<unsigned>(width));
      const auto ui = static_cast<std::size_t>(i);
      switch (rng() % 12) {
        case 0:
          BitVectIncl(v[a], i);
          m[a][ui] = true;
          break;
        case 1:
          BitVectExcl(v[a], i);
          m[a][ui] = false;
          break;
        case 2:
          ASSERT_EQ(BitVectIn(v[a], i), m[a][ui]);
          break;
        case 3: {
          const bool value = rng() % 2 == 0;
          const auto upto = static_cast<std::int32_t>(rng() % static_cast<unsigned>(width + 1));
          BitVectFill(v[a], value, upto);
          for (std::int32_t k = 0; k < upto; ++k) m[a][static_cast<std::size_t>(k)] = value;
          if (upto % 32 != 0) {
            for (std::int32_t k = upto; k < (upto / 32 + 1) * 32; ++k) m[a][static_cast<std::size_t>(k)] = false;
          }
          break;
        }
        case 4:
          BitVectAssign(v[a], v[b]);
          m[b] = m[a];
          break;
        case 5:
          ASSERT_EQ(BitVectAssignChanged(v[a], v[b]), m[a] != m[b]);
          m[b] = m[a];
          break;
        case 6:
        case 7:
        case 8: {
          const int kind = static_cast<int>(rng() % 3);
          Model r(static_cast<std::size_t>(width));
          for (std::size_t k = 0; k < r.size(); ++k) {
            r[k] = kind == 0 ? (m[a][k] && m[b][k]) : kind == 1 ? (m[a][k] && !m[b][k]) : (m[a][k] || m[b][k]);
          }
          if (kind == 0) BitVectAnd(v[a], v[b], v[c]);
          if (kind == 1) BitVectAndNot(v[a], v[b], v[c]);
          if (kind == 2) BitVectOr(v[a], v[b], v[c]);
          m[c] = r;
          break;
        }
        case 9: {
          Model r = m[a];
          for (std::size_t k = 0; k < r.size(); ++k) r[k] = r[k] || m[b][k];
          ASSERT_EQ(BitVectOrChanged(v[a], v[b]), r != m[a]);
          m[a] = r;
          break;
        }
        case 10: {
          bool any = false;
          for (std::size_t k = 0; k < m[a].size(); ++k) any = any || (m[a][k] && m[b][k]);
          ASSERT_EQ(BitVectIntersects(v[a], v[b]), any);
          bool empty = true;
          for (bool bit : m[a]) empty = empty && !bit;
          ASSERT_EQ(BitVectIsEmpty(v[a]), empty);
          break;
        }
        case 11: {
          Vec copy = BitVectCopyIn(&heap, v[a]);
          ASSERT_EQ(copy->count, v[a]->count);
          ASSERT_EQ(ModelOf(copy), m[a]);
          BitVectFreeIn(&heap, v[a]);
          v[a] = copy;
          break;
        }
      }
      for (int k = 0; k < kVectors; ++k) ASSERT_EQ(ModelOf(v[k]), m[k]) << "round " << round << " step " << step;
    }
    if (round % 10 == 9) heap.Reset();
  }
}

// An exhausted heap runs the installed report, then ends the work with an
// internal failure: the process goes on.
TEST_F(BitVectTest, ExhaustedHeapReportsAndRaisesAnInternalFailure) {
  static int reports = 0;
  reports = 0;
  void (*saved)() = nc::scratchExhaustedReport;
  nc::scratchExhaustedReport = [] { ++reports; };
  nc::ScratchHeap tiny(64);  // no room for even one chunk
  try {
    BitVectNewIn(&tiny, 10, false);
    ADD_FAILURE() << "no failure";
  } catch (const nc::InternalFailure& f) {
    EXPECT_EQ(f.code(), nc::kScratchExhausted);
    EXPECT_NE(std::string(f.what()).find("scratch heap exhausted"), std::string::npos) << f.what();
  }
  EXPECT_EQ(reports, 1);
  // Without a report, and with one that fails itself, the failure is the same.
  nc::scratchExhaustedReport = nullptr;
  EXPECT_THROW(BitVectNewIn(&tiny, 1, true), nc::InternalFailure);
  nc::scratchExhaustedReport = [] { throw 1; };
  EXPECT_THROW(BitVectNewIn(&tiny, 1, true), nc::InternalFailure);
  nc::scratchExhaustedReport = saved;
}

}  // namespace
