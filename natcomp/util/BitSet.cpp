#include "natcomp/util/BitSet.h"

#include <algorithm>

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace BitSet {

namespace {

Words& ArrayOf(BitSetDesc* set) { return *nc::Nil(nc::Nil(set)->words.get()); }

// A new array of (n + 31) DIV 32 words, each = fill; a negative length is
// an internal failure.
std::shared_ptr<Words> NewWords(std::int64_t n, std::uint32_t fill) {
  NC_ASSERT(n + 31 >= 0);
  return std::make_shared<Words>(static_cast<std::size_t>((n + 31) / 32), fill);
}

// The word that holds bit i; a negative i or one beyond the array is an
// internal failure.
std::uint32_t& WordOf(Words& w, std::int32_t i) {
  return w[static_cast<std::size_t>(nc::Idx(i >> 5, w.size()))];
}
std::uint32_t Bit(std::int32_t i) { return 1u << (static_cast<std::uint32_t>(i) & 31u); }

}  // namespace

std::int64_t BitSetDesc::Capacity() const {
  return 32 * static_cast<std::int64_t>(nc::Nil(words.get())->size());
}

void BitSetDesc::Xor(BitSetDesc* other) {
  Words& mine = ArrayOf(this);
  const Words& theirs = ArrayOf(other);
  const std::size_t n = std::min(mine.size(), theirs.size());
  for (std::size_t k = 0; k < n; ++k) mine[k] ^= theirs[k];
}

void BitSetDesc::Or(BitSetDesc* other) {
  Words& mine = ArrayOf(this);
  const Words& theirs = ArrayOf(other);
  const std::size_t n = std::min(mine.size(), theirs.size());
  for (std::size_t k = 0; k < n; ++k) mine[k] |= theirs[k];
}

void BitSetDesc::And(BitSetDesc* other) {
  Words& mine = ArrayOf(this);
  const Words& theirs = ArrayOf(other);
  for (std::size_t k = 0; k < mine.size(); ++k) mine[k] = k < theirs.size() ? mine[k] & theirs[k] : 0u;
}

bool BitSetDesc::Get(std::int32_t i) {
  if (i >= Capacity()) {
    Grow(i);
    return false;
  }
  return (WordOf(*words, i) & Bit(i)) != 0;
}

void BitSetDesc::Clear(std::int32_t i) {
  if (i >= Capacity()) {
    Grow(i);
    return;
  }
  WordOf(*words, i) &= ~Bit(i);
}

void BitSetDesc::Set(std::int32_t i) {
  if (i >= Capacity()) Grow(i);
  WordOf(*words, i) |= Bit(i);
}

void BitSetDesc::Grow(std::int32_t n) {
  const Words& old = ArrayOf(this);
  const std::int64_t length = (static_cast<std::int64_t>(n) + 32) >> 5;
  NC_ASSERT(length >= 0 && static_cast<std::uint64_t>(length) >= old.size());
  auto grown = std::make_shared<Words>(static_cast<std::size_t>(length), 0u);
  std::copy(old.begin(), old.end(), grown->begin());
  words = std::move(grown);
}

bool BitSetDesc::AssignChanged(BitSetDesc* other) {
  Words& mine = ArrayOf(this);
  const Words& theirs = ArrayOf(other);
  NC_ASSERT(theirs.size() <= mine.size());
  bool changed = false;
  for (std::size_t k = 0; k < theirs.size(); ++k) {
    if (mine[k] != theirs[k]) {
      changed = true;
      mine[k] = theirs[k];
    }
  }
  return changed;
}

void BitSetDesc::Assign(BitSetDesc* other) { words = std::make_shared<Words>(ArrayOf(other)); }

void BitSetDesc::InitFill(std::int32_t n, std::uint32_t fill) { words = NewWords(n, fill); }

void BitSetDesc::InitSize(std::int32_t n) { words = NewWords(n, 0u); }

void BitSetDesc::Init() { words = std::make_shared<Words>(1, 0u); }

void Init() { NC_INIT_ONCE(); }

}  // namespace BitSet
