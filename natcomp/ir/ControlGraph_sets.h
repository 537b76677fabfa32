// Bit sets over node and arc numbers, as the graph analyses use them.
//
// The sets are the bit vectors of the back end (natcomp/util/BitVect.h),
// indexed by the full node or arc number.  A set may have more words than
// the graph needs (it is kept from an earlier, larger graph); the
// operations here always define every word, so that no stale bit survives,
// and a number outside a set (kNoNode among them) is never a member.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "natcomp/util/BitVect.h"
#include "natcomp/util/Fail.h"

namespace ControlGraph::detail {

inline std::int32_t WordsFor(std::int32_t bits) { return (bits + 31) / 32; }

// Makes v, a set of the heap, hold at least `bits` bits (one at least),
// keeping its words.
inline void SetSize(nc::ScratchHeap* heap, BitVect::BitVect& v, std::int32_t bits) {
  bits = std::max(bits, 1);
  if (v == nullptr || v->count < WordsFor(bits)) BitVect::BitVectResizeIn(heap, v, bits);
}

inline void SetClear(BitVect::BitVect v, std::int32_t) {
  std::fill_n(nc::Nil(v)->words(), v->count, 0u);
}

// Bits 0 .. bits-1 set, every other bit clear.
inline void SetFillOnes(BitVect::BitVect v, std::int32_t bits) {
  std::uint32_t* w = nc::Nil(v)->words();
  for (std::int32_t i = 0; i < v->count; ++i) {
    std::int32_t low = bits - 32 * i;
    w[i] = low >= 32 ? 0xFFFFFFFFu : low <= 0 ? 0u : (1u << low) - 1u;
  }
}

// dst := the first `bits` bits of src; dst's other words cleared.
inline void SetCopy(BitVect::BitVect dst, BitVect::BitVect src, std::int32_t bits) {
  std::int32_t n = WordsFor(bits);
  NC_ASSERT(nc::Nil(src)->count >= n && nc::Nil(dst)->count >= n);
  std::copy_n(src->words(), n, dst->words());
  std::fill(dst->words() + n, dst->words() + dst->count, 0u);
}

inline void SetAnd(BitVect::BitVect dst, BitVect::BitVect src, std::int32_t bits) {
  std::int32_t n = WordsFor(bits);
  NC_ASSERT(nc::Nil(src)->count >= n && nc::Nil(dst)->count >= n);
  for (std::int32_t i = 0; i < n; ++i) dst->words()[i] &= src->words()[i];
}

// dst := src over the first `bits` bits; TRUE when dst changed.
inline bool SetAssignChanged(BitVect::BitVect dst, BitVect::BitVect src, std::int32_t bits) {
  std::int32_t n = WordsFor(bits);
  NC_ASSERT(nc::Nil(src)->count >= n && nc::Nil(dst)->count >= n);
  bool changed = false;
  for (std::int32_t i = 0; i < n; ++i)
    if (dst->words()[i] != src->words()[i]) {
      dst->words()[i] = src->words()[i];
      changed = true;
    }
  return changed;
}

inline bool SetIn(BitVect::BitVect v, std::int32_t i) {
  if (v == nullptr || i < 0 || i >= 32 * v->count) return false;
  return ((v->words()[i / 32] >> (i % 32)) & 1u) != 0;
}

inline void SetIncl(BitVect::BitVect v, std::int32_t i) {
  nc::Idx(i, 32 * static_cast<std::int64_t>(nc::Nil(v)->count));
  v->words()[i / 32] |= 1u << (i % 32);
}

inline void SetExcl(BitVect::BitVect v, std::int32_t i) {
  if (v == nullptr || i < 0 || i >= 32 * v->count) return;
  v->words()[i / 32] &= ~(1u << (i % 32));
}

inline std::int32_t SetCount(BitVect::BitVect v, std::int32_t bits) {
  if (v == nullptr) return 0;
  std::int32_t n = std::min(WordsFor(bits), v->count);
  std::int32_t c = 0;
  for (std::int32_t i = 0; i < n; ++i) c += std::popcount(v->words()[i]);
  return c;
}

// Calls f(i) for every member i below `bits`, in increasing order.
template <class F>
void ForEachMember(BitVect::BitVect v, std::int32_t bits, F f) {
  if (v == nullptr) return;
  std::int32_t n = std::min(WordsFor(bits), v->count);
  for (std::int32_t i = 0; i < n; ++i)
    for (std::uint32_t w = v->words()[i]; w != 0; w &= w - 1) {
      std::int32_t b = 32 * i + std::countr_zero(w);
      if (b < bits) f(b);
    }
}

}  // namespace ControlGraph::detail
