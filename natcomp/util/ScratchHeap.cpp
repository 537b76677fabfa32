#include "natcomp/util/ScratchHeap.h"

#include <new>

#include "natcomp/util/Fail.h"

// Under AddressSanitizer, memory of a chunk that is not handed out is
// poisoned, so that a block used after it was given back or after the
// reset is caught although the chunk itself is still allocated.  (ASan
// tracks 8-byte granules, so the poisoning of word-sized neighbours is
// partial.)
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define NC_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define NC_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define NC_POISON(p, n) ((void)(p), (void)(n))
#define NC_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace nc {

namespace {
constexpr std::int64_t kWordBytes = 4;
}  // namespace

ScratchHeap::ScratchHeap(std::int64_t limitBytes) : limit_(limitBytes) {}

ScratchHeap::~ScratchHeap() {
  // Hand the memory back to the system unpoisoned.
  for (Block& c : chunks_) NC_UNPOISON(c.get(), kChunkWords * kWordBytes);
}

std::int64_t ScratchHeap::WordsFor(std::int64_t bytes) {
  NC_ASSERT(bytes > 0);
  return (bytes + kWordBytes - 1) / kWordBytes;
}

ScratchHeap::Block ScratchHeap::TakeFromSystem(std::int64_t words) {
  std::int64_t bytes = words * kWordBytes;
  if (bytes > limit_ - held_) return nullptr;
  Block b(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(words)]);
  if (b) held_ += bytes;
  return b;
}

// Serves a request from a larger free block when the current chunk has no
// room; the rest of the block goes to the free list of its size.
std::uint32_t* ScratchHeap::SplitFreeBlock(std::int32_t words) {
  for (std::int32_t size = words + 1; size < kSmallWords; ++size) {
    std::vector<std::uint32_t*>& list = freeLists_[static_cast<std::size_t>(size)];
    if (list.empty()) continue;
    std::uint32_t* block = list.back();
    list.pop_back();
    freeLists_[static_cast<std::size_t>(size - words)].push_back(block + words);
    return block;
  }
  return nullptr;
}

void* ScratchHeap::Allocate(std::int64_t bytes) {
  const std::int64_t words = WordsFor(bytes);
  std::uint32_t* block = nullptr;

  if (words > kChunkWords) {
    Block b = TakeFromSystem(words);
    if (!b) return nullptr;
    block = b.get();
    large_.push_back(std::move(b));
    return block;
  }

  const auto w = static_cast<std::int32_t>(words);
  if (w < kSmallWords && !freeLists_[static_cast<std::size_t>(w)].empty()) {
    block = freeLists_[static_cast<std::size_t>(w)].back();
    freeLists_[static_cast<std::size_t>(w)].pop_back();
  } else if (!chunks_.empty() && chunkFree_ >= w) {
    chunkFree_ -= w;
    block = chunks_.back().get() + chunkFree_;
  } else if (w < kSmallWords && (block = SplitFreeBlock(w)) != nullptr) {
    // served from a free block
  } else {
    Block c = TakeFromSystem(kChunkWords);
    if (!c) return nullptr;
    NC_POISON(c.get(), kChunkWords * kWordBytes);
    chunks_.push_back(std::move(c));
    chunkFree_ = kChunkWords - w;
    block = chunks_.back().get() + chunkFree_;
  }
  NC_UNPOISON(block, words * kWordBytes);
  return block;
}

void ScratchHeap::Release(void* block, std::int64_t bytes) {
  if (block == nullptr) return;
  const std::int64_t words = WordsFor(bytes);
  auto* p = static_cast<std::uint32_t*>(block);
  NC_POISON(p, words * kWordBytes);
  // Larger blocks wait for the reset.
  if (words < kSmallWords) freeLists_[static_cast<std::size_t>(words)].push_back(p);
}

void ScratchHeap::Reset() {
  for (auto& list : freeLists_) list.clear();
  large_.clear();
  if (chunks_.size() > 1) {
    Block keep = std::move(chunks_.back());
    for (Block& c : chunks_) {
      if (c) NC_UNPOISON(c.get(), kChunkWords * kWordBytes);
    }
    chunks_.clear();
    chunks_.push_back(std::move(keep));
  }
  if (!chunks_.empty()) NC_POISON(chunks_.back().get(), kChunkWords * kWordBytes);
  chunkFree_ = chunks_.empty() ? 0 : kChunkWords;
  held_ = static_cast<std::int64_t>(chunks_.size()) * kChunkWords * kWordBytes;
}

void (*scratchExhaustedReport)() = nullptr;

void ScratchExhausted() {
  // The failure is raised in any case, even when the report itself fails.
  try {
    if (scratchExhaustedReport != nullptr) scratchExhaustedReport();
  } catch (...) {
  }
  GuardFailed("scratch heap exhausted", kScratchExhausted, std::source_location::current());
}

}  // namespace nc
