#include "natcomp/util/BitVect.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "natcomp/util/Fail.h"

namespace BitVect {

namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;

// Bytes of a vector block of the given word count: the count and the words.
std::int64_t BlockBytes(std::int32_t words) { return 4 * static_cast<std::int64_t>(words) + 4; }

// A vector of `words` words with undefined contents; exhaustion of the heap
// is an internal failure.
BitVect NewBlock(nc::ScratchHeap* heap, std::int32_t words) {
  void* mem = nc::Nil(heap)->Allocate(BlockBytes(words));
  if (mem == nullptr) nc::ScratchExhausted();
  BitVect v = new (mem) BitVectRec;
  v->count = words;
  return v;
}

}  // namespace

BitVect BitVectNewIn(nc::ScratchHeap* heap, std::int32_t n, bool value) {
  NC_ASSERT(n >= 0);
  if (n == 0) return nullptr;
  BitVect v = NewBlock(heap, static_cast<std::int32_t>((static_cast<std::int64_t>(n) + 31) >> 5));
  BitVectFill(v, value, n);
  return v;
}

void BitVectFreeIn(nc::ScratchHeap* heap, BitVect& v) {
  if (v == nullptr) return;
  nc::Nil(heap)->Release(v, BlockBytes(v->count));
  v = nullptr;
}

void BitVectFill(BitVect v, bool value, std::int32_t n) {
  if (n == 0) return;
  NC_ASSERT(n > 0 && n <= 32 * static_cast<std::int64_t>(nc::Nil(v)->count));
  const std::int32_t q = n >> 5;
  const std::int32_t r = n & 31;
  std::uint32_t* w = v->words();
  const std::uint32_t full = value ? kAllOnes : 0u;
  for (std::int32_t k = 0; k < q; ++k) w[k] = full;
  if (r > 0) w[q] = value ? (1u << r) - 1u : 0u;
}

// A source shorter than the destination (a set made before more members
// were counted, such as a triad's locals before new locals were added)
// holds none of the members past its end: they become zero, and nothing is
// read past the source's words.
void BitVectAssign(BitVect a, BitVect b) {
  const std::int32_t n = std::min(a->count, b->count);
  std::memmove(b->words(), a->words(), 4 * static_cast<std::size_t>(n));
  if (b->count > n) std::memset(b->words() + n, 0, 4 * static_cast<std::size_t>(b->count - n));
}

bool BitVectAssignChanged(BitVect a, BitVect b) {
  bool changed = false;
  const std::uint32_t* src = a->words();
  std::uint32_t* dst = b->words();
  for (std::int32_t k = 0; k < b->count; ++k) {
    const std::uint32_t w = k < a->count ? src[k] : 0;
    if (dst[k] != w) {
      changed = true;
      dst[k] = w;
    }
  }
  return changed;
}

void BitVectAnd(BitVect a, BitVect b, BitVect c) {
  for (std::int32_t k = 0; k < c->count; ++k) c->words()[k] = a->words()[k] & b->words()[k];
}

void BitVectAndNot(BitVect a, BitVect b, BitVect c) {
  for (std::int32_t k = 0; k < c->count; ++k) c->words()[k] = a->words()[k] & ~b->words()[k];
}

void BitVectOr(BitVect a, BitVect b, BitVect c) {
  for (std::int32_t k = 0; k < c->count; ++k) c->words()[k] = a->words()[k] | b->words()[k];
}

bool BitVectOrChanged(BitVect a, BitVect b) {
  bool changed = false;
  std::uint32_t* dst = a->words();
  const std::uint32_t* src = b->words();
  for (std::int32_t k = 0; k < a->count; ++k) {
    const std::uint32_t merged = dst[k] | src[k];
    if (merged != dst[k]) {
      changed = true;
      dst[k] = merged;
    }
  }
  return changed;
}

bool BitVectIntersects(BitVect a, BitVect b) {
  for (std::int32_t k = 0; k < a->count; ++k) {
    if ((a->words()[k] & b->words()[k]) != 0) return true;
  }
  return false;
}

bool BitVectIsEmpty(BitVect v) {
  if (v == nullptr) return true;
  for (std::int32_t k = 0; k < v->count; ++k) {
    if (v->words()[k] != 0) return false;
  }
  return true;
}

BitVect BitVectCopyIn(nc::ScratchHeap* heap, BitVect a) {
  if (a == nullptr) return nullptr;
  BitVect v = NewBlock(heap, a->count);
  std::memcpy(v->words(), a->words(), 4 * static_cast<std::size_t>(a->count));
  return v;
}

void BitVectResizeIn(nc::ScratchHeap* heap, BitVect& v, std::int32_t n) {
  if (v == nullptr) {
    if (n != 0) v = BitVectNewIn(heap, n, false);
    return;
  }
  NC_ASSERT(n >= 0);
  const std::int64_t words = (static_cast<std::int64_t>(n) + 31) >> 5;
  // A vector that already has room keeps its words: resizing never drops bits.
  if (v->count >= words) return;
  BitVect w = BitVectNewIn(heap, n, false);
  std::memcpy(w->words(), v->words(), 4 * static_cast<std::size_t>(v->count));
  BitVectFreeIn(heap, v);
  v = w;
}

}  // namespace BitVect
