#include "natcomp/util/ScratchHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "natcomp/util/Fail.h"

namespace {

using nc::ScratchHeap;

constexpr std::int64_t kChunkBytes = ScratchHeap::kChunkWords * 4;

auto* Words(void* p) { return static_cast<std::uint32_t*>(p); }

TEST(ScratchHeap, NonPositiveRequestIsInternalFailure) {
  ScratchHeap heap;
  EXPECT_THROW(heap.Allocate(0), nc::InternalFailure);
  EXPECT_THROW(heap.Allocate(-4), nc::InternalFailure);
}

TEST(ScratchHeap, RequestsAreRoundedToWholeWords) {
  ScratchHeap heap;
  // Consecutive requests of 1, 5 and 8 bytes take 1, 2 and 2 words of the chunk.
  auto* a = static_cast<char*>(heap.Allocate(1));
  auto* b = static_cast<char*>(heap.Allocate(5));
  auto* c = static_cast<char*>(heap.Allocate(8));
  EXPECT_EQ(a - b, 8);
  EXPECT_EQ(b - c, 8);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % 4, 0u);
}

TEST(ScratchHeap, ReleasedSmallBlockIsReusedForItsSize) {
  ScratchHeap heap;
  void* a = heap.Allocate(40);
  heap.Allocate(40);
  heap.Release(a, 40);
  EXPECT_EQ(heap.Allocate(37), a);  // the same 10 words
  void* big = heap.Allocate(128 * 4);
  heap.Release(big, 128 * 4);
  EXPECT_NE(heap.Allocate(128 * 4), big);  // not kept before the reset
  heap.Release(nullptr, 12);               // ignored
}

TEST(ScratchHeap, FullChunkSplitsAFreeBlockBeforeTakingAnother) {
  ScratchHeap heap;
  void* first = heap.Allocate(40);                          // 10 words
  heap.Allocate((ScratchHeap::kChunkWords - 10) * 4);       // the rest of the chunk
  ASSERT_EQ(heap.ChunkCount(), 1);
  heap.Release(first, 40);
  void* part = heap.Allocate(16);                            // 4 of the 10 words
  EXPECT_EQ(part, first);
  EXPECT_EQ(heap.Allocate(24), Words(first) + 4);            // the remaining 6 words
  EXPECT_EQ(heap.ChunkCount(), 1);
  heap.Allocate(4);
  EXPECT_EQ(heap.ChunkCount(), 2);
}

TEST(ScratchHeap, LargeRequestsGetBlocksOfTheirOwn) {
  ScratchHeap heap;
  heap.Allocate(ScratchHeap::kChunkWords * 4);  // exactly one chunk's room
  EXPECT_EQ(heap.ChunkCount(), 1);
  const std::int64_t big = (ScratchHeap::kChunkWords + 1) * 4;
  void* p = heap.Allocate(big);
  ASSERT_NE(p, nullptr);
  Words(p)[ScratchHeap::kChunkWords] = 7;
  EXPECT_EQ(heap.ChunkCount(), 1);
  EXPECT_EQ(heap.HeldBytes(), kChunkBytes + big);
  heap.Reset();
  EXPECT_EQ(heap.HeldBytes(), kChunkBytes);
}

TEST(ScratchHeap, ResetKeepsOneEmptyChunkAndTheHeapStaysUsable) {
  ScratchHeap heap;
  std::vector<void*> blocks;
  for (int i = 0; i < 5000; ++i) blocks.push_back(heap.Allocate(100));
  EXPECT_GT(heap.ChunkCount(), 30);
  heap.Release(blocks[3], 100);
  heap.Reset();
  EXPECT_EQ(heap.ChunkCount(), 1);
  EXPECT_EQ(heap.HeldBytes(), kChunkBytes);
  // The free lists are empty and the kept chunk serves from its top again.
  auto* a = Words(heap.Allocate(100));
  auto* b = Words(heap.Allocate(100));
  EXPECT_EQ(a - b, 25);
  for (int i = 0; i < 5000; ++i) ASSERT_NE(heap.Allocate(100), nullptr);
  heap.Reset();
  EXPECT_EQ(heap.ChunkCount(), 1);
}

TEST(ScratchHeap, AnswersNilWhenTheLimitIsReached) {
  ScratchHeap heap(2 * kChunkBytes);
  int served = 0;
  while (heap.Allocate(400) != nullptr) ++served;
  EXPECT_EQ(served, 2 * (ScratchHeap::kChunkWords / 100));
  EXPECT_EQ(heap.Allocate((ScratchHeap::kChunkWords + 1) * 4), nullptr);
  heap.Reset();
  EXPECT_NE(heap.Allocate(400), nullptr);

  ScratchHeap tiny(16);
  EXPECT_EQ(tiny.Allocate(4), nullptr);
}

// Blocks handed out never overlap, whatever the order of requests,
// releases and resets: each block keeps the pattern written into it.
TEST(ScratchHeap, RandomUseNeverOverlapsBlocks) {
  std::mt19937 rng(1234);
  ScratchHeap heap;
  struct Live {
    std::int64_t bytes;
    std::uint32_t tag;
  };
  std::map<std::uint32_t*, Live> live;
  std::uint32_t nextTag = 1;
  auto check = [&] {
    for (auto& [p, info] : live) {
      for (std::int64_t k = 0; k < (info.bytes + 3) / 4; ++k) ASSERT_EQ(p[k], info.tag);
    }
  };
  for (int step = 0; step < 20000; ++step) {
    const unsigned op = rng() % 100;
    if (op < 60) {
      std::int64_t bytes = 1 + rng() % (op < 2 ? 20000 : 600);
      auto* p = Words(heap.Allocate(bytes));
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(live.count(p), 0u);
      const std::uint32_t tag = nextTag++;
      for (std::int64_t k = 0; k < (bytes + 3) / 4; ++k) p[k] = tag;
      live[p] = {bytes, tag};
    } else if (op < 99) {
      if (live.empty()) continue;
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      heap.Release(it->first, it->second.bytes);
      live.erase(it);
    } else {
      check();
      heap.Reset();
      live.clear();
    }
  }
  check();
}

#if defined(__SANITIZE_ADDRESS__)
// Vectors and arrays must not outlive the reset of their heap; under
// AddressSanitizer such a use is reported.
TEST(ScratchHeap, UseAfterResetIsCaughtUnderAddressSanitizer) {
  EXPECT_DEATH(
      {
        ScratchHeap heap;
        auto* p = static_cast<volatile std::uint32_t*>(heap.Allocate(64));
        heap.Reset();
        p[3] = 1;
      },
      "use-after-poison");
}
#endif

}  // namespace
