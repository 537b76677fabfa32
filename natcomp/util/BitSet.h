// Growable sets of small non-negative integers.
//
// The bytecode translator keeps exception-handler ranges and block sets as
// bit sets: bit i is bit (i MOD 32) of word (i DIV 32) of an ordinary heap
// array of 32-bit words.  The array is replaced, not resized, when the set
// grows; the set's capacity is 32 times the array's length.
//
// A set must be initialised (Init, InitSize, InitFill or Assign) before
// use: any operation on a set without an array is an internal failure
// (NIL reference), and so is a negative index.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "natcomp/util/Heap.h"

namespace BitSet {

using Words = std::vector<std::uint32_t>;

class BitSetDesc : public nc::Managed {
public:
  std::shared_ptr<Words> words;  // NIL until the set is initialised

  // this := this XOR other, over the words both hold.
  virtual void Xor(BitSetDesc* other);
  // this := this OR other, over the words both hold.
  virtual void Or(BitSetDesc* other);
  // this := this AND other over the words both hold; this's further words := 0.
  virtual void And(BitSetDesc* other);
  // Bit i; beyond the capacity the set first grows to hold bit i (FALSE).
  virtual bool Get(std::int32_t i);
  // Clears bit i; beyond the capacity the set only grows to hold it.
  virtual void Clear(std::int32_t i);
  // Sets bit i, growing the set first when i is beyond the capacity.
  virtual void Set(std::int32_t i);
  // A new array of exactly (n + 32) DIV 32 words, the smallest that holds
  // bit n, with the old words copied and the rest 0.  An array too small
  // for the old words is an internal failure.
  virtual void Grow(std::int32_t n);
  // Copies other's words into this set's first words; TRUE when one
  // changed.  other must not hold more words than this set.
  virtual bool AssignChanged(BitSetDesc* other);
  // This set gets a new array of other's length holding other's words.
  virtual void Assign(BitSetDesc* other);
  // A new array of (n + 31) DIV 32 words, each = fill.
  virtual void InitFill(std::int32_t n, std::uint32_t fill);
  // A new array of (n + 31) DIV 32 words, all 0.
  virtual void InitSize(std::int32_t n);
  // A new array of one word, 0.
  virtual void Init();

  // 32 times the array's length.
  std::int64_t Capacity() const;
};

void Init();

}  // namespace BitSet
