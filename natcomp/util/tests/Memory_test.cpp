#include "natcomp/util/Memory.h"

#include <gtest/gtest.h>

namespace {

TEST(Memory, ClearHeapEmptiesTheModuleHeap) {
  Memory::Init();
  ASSERT_NE(Memory::heap, nullptr);
  for (int i = 0; i < 2000; ++i) ASSERT_NE(Memory::heap->Allocate(64), nullptr);
  EXPECT_GT(Memory::heap->ChunkCount(), 1);
  Memory::ClearHeap();
  EXPECT_EQ(Memory::heap->ChunkCount(), 1);
  EXPECT_EQ(Memory::heap->HeldBytes(), nc::ScratchHeap::kChunkWords * 4);
  EXPECT_NE(Memory::heap->Allocate(64), nullptr);
  Memory::ClearHeap();
}

}  // namespace
