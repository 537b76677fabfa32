// Fixed-length bit vectors on scratch heaps.
//
// The data-flow passes of the back end (dominators, liveness, SSA
// conversion, dead-code removal, register colouring) keep their per-node
// and per-variable sets as bit vectors.  A vector is a block of a scratch
// heap holding its word count and then that many 32-bit words; bit i is bit
// (i MOD 32) of word (i DIV 32), least significant bit first.  A vector of
// n bits has (n + 31) DIV 32 words; its length is fixed when it is made.
//
// The operations run over whole words and check neither bit indexes nor
// lengths: the caller keeps indexes within 0 .. 32 * count - 1, and the
// other vectors of a two- or three-operand operation must have at least as
// many words as the one it runs over (vectors of one pass are made alike).
// NIL (nullptr) stands for the empty vector in BitVectIsEmpty and
// BitVectCopyIn; the other operations need real vectors.
//
// Every vector lives on a heap its maker names (the back end's sets on the
// heap of the procedure they describe) and dies when that heap is reset or
// dropped; freeing it before is optional.  When a heap has no memory
// left, making a vector reports fault 950 and raises an internal failure
// (nc::ScratchExhausted).
#pragma once

#include <cstdint>

#include "natcomp/util/ScratchHeap.h"

namespace BitVect {

struct BitVectRec {
  std::int32_t count;  // number of 32-bit words that follow

  std::uint32_t* words() { return reinterpret_cast<std::uint32_t*>(this + 1); }
  const std::uint32_t* words() const { return reinterpret_cast<const std::uint32_t*>(this + 1); }
};
static_assert(sizeof(BitVectRec) == 4, "the words follow the count directly");

using BitVect = BitVectRec*;

// A new vector of n bits on the heap, every bit equal to value; NIL when n
// is 0.  A negative n is an internal failure.
BitVect BitVectNewIn(nc::ScratchHeap* heap, std::int32_t n, bool value);

// Give the vector back to its heap (nothing for NIL) and set it to NIL.
void BitVectFreeIn(nc::ScratchHeap* heap, BitVect& v);

// Bits 0 .. n-1 := value.  A partial last word gets its bits from n on
// cleared; words after it keep their contents.  n = 0 touches nothing,
// also for NIL; n outside 0 .. 32 * count is an internal failure.
void BitVectFill(BitVect v, bool value, std::int32_t n);

// Single bits, inline: the colouring and liveness loops test and set them
// by the million.
inline void BitVectIncl(BitVect v, std::int32_t i) { v->words()[i >> 5] |= 1u << (static_cast<std::uint32_t>(i) & 31u); }
inline void BitVectExcl(BitVect v, std::int32_t i) { v->words()[i >> 5] &= ~(1u << (static_cast<std::uint32_t>(i) & 31u)); }
inline bool BitVectIn(BitVect v, std::int32_t i) {
  return (v->words()[i >> 5] & (1u << (static_cast<std::uint32_t>(i) & 31u))) != 0;
}

// b := a, over b's words.
void BitVectAssign(BitVect a, BitVect b);
// b := a, over b's words; TRUE when a word of b changed.
bool BitVectAssignChanged(BitVect a, BitVect b);
// c := a AND b, c := a AND NOT b, c := a OR b, over c's words (c may be a or b).
void BitVectAnd(BitVect a, BitVect b, BitVect c);
void BitVectAndNot(BitVect a, BitVect b, BitVect c);
void BitVectOr(BitVect a, BitVect b, BitVect c);
// a := a OR b, over a's words; TRUE when a word of a changed.
bool BitVectOrChanged(BitVect a, BitVect b);
// TRUE when a AND b has a bit set, over a's words.
bool BitVectIntersects(BitVect a, BitVect b);
// TRUE for NIL, for zero words and for all words 0.
bool BitVectIsEmpty(BitVect v);
// NIL for NIL; else a new vector on the heap with a's words.
BitVect BitVectCopyIn(nc::ScratchHeap* heap, BitVect a);
// Gives a vector of the heap room for n bits, keeping its bits: NIL becomes
// a new all-zero vector (it stays NIL for n = 0); a vector that already has
// room is left alone; otherwise it is replaced by a larger one holding its
// words (the rest 0) and the old one is freed.
void BitVectResizeIn(nc::ScratchHeap* heap, BitVect& v, std::int32_t n);

}  // namespace BitVect
