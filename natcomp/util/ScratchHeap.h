// Scratch heaps: region allocators for throw-away memory.
//
// The back end makes many small blocks per procedure (bit vectors, per-node
// arrays) and frees none of them one by one: it resets the whole heap after
// the procedure.  A scratch heap serves such requests:
//
//   - A request of n bytes is rounded up to whole 32-bit words; blocks are
//     aligned to 4 bytes.  A request of 0 or fewer bytes is an internal
//     failure.
//   - Memory is taken from the system in chunks of kChunkWords words and
//     handed out from the top of the current chunk downwards; a request of
//     more than kChunkWords words gets a block of its own.
//   - A block given back (Release, with the size it was asked for) goes to
//     a free list kept per size for blocks under kSmallWords words; a later
//     request of that size takes it first.  When the current chunk has no
//     room left, a larger free block is split before a new chunk is taken.
//     Larger blocks given back are not reused before the reset.
//   - Reset keeps one chunk (made empty again), releases all other chunks
//     and every large block, and empties the free lists.
//   - A request answers nullptr when no more memory can be had: the system
//     has none, or the heap would pass the limit it was made with.
//
// What to do when a heap answers nullptr is the caller's business; the
// modules of the compiler report it with ScratchExhausted(), which ends the
// current compilation with an internal failure: the library never ends its
// host.
//
// Built with AddressSanitizer, the heap poisons the memory it does not hand
// out, so a block used after its release or after the reset is reported.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "natcomp/util/Heap.h"

namespace nc {

class ScratchHeap : public Managed {
public:
  // Usable words of one chunk: a 16 KB block less the chunk header.
  static constexpr std::int32_t kChunkWords = 4093;
  // Blocks under this many words are kept on free lists when given back.
  static constexpr std::int32_t kSmallWords = 128;
  static constexpr std::int64_t kUnlimited = std::numeric_limits<std::int64_t>::max();

  // limitBytes: the most memory the heap may hold from the system at once.
  explicit ScratchHeap(std::int64_t limitBytes = kUnlimited);
  ~ScratchHeap() override;
  ScratchHeap(const ScratchHeap&) = delete;
  ScratchHeap& operator=(const ScratchHeap&) = delete;

  // A block of at least `bytes` bytes; nullptr when no memory can be had.
  void* Allocate(std::int64_t bytes);
  // Gives a block back; `bytes` is the size it was allocated with.  A
  // nullptr block is ignored.
  void Release(void* block, std::int64_t bytes);
  // Releases every block at once; the heap stays usable.
  void Reset();

  // Bytes the heap holds from the system (chunks and large blocks).
  std::int64_t HeldBytes() const { return held_; }
  std::int32_t ChunkCount() const { return static_cast<std::int32_t>(chunks_.size()); }

private:
  using Block = std::unique_ptr<std::uint32_t[]>;

  static std::int64_t WordsFor(std::int64_t bytes);
  // A new block of `words` words from the system, counted in held_; an
  // empty pointer when the limit or the system refuses.
  Block TakeFromSystem(std::int64_t words);
  std::uint32_t* SplitFreeBlock(std::int32_t words);

  std::int64_t limit_;
  std::int64_t held_ = 0;
  std::vector<Block> chunks_;      // the last one is the current chunk
  std::int32_t chunkFree_ = 0;     // free words at the bottom of the current chunk
  std::vector<Block> large_;       // blocks of more than kChunkWords words
  std::array<std::vector<std::uint32_t*>, kSmallWords> freeLists_;  // by size in words
};

// Reports that a scratch heap is exhausted through scratchExhaustedReport
// (when one is installed) and then throws the internal failure
// "scratch heap exhausted" (code kScratchExhausted), which the exported
// functions answer as FALSE.
[[noreturn]] void ScratchExhausted();

// The report of an exhausted scratch heap.  The error module installs one
// at initialisation that reports fault 950 at the null position; none by
// default.  A report that fails itself does not stop the failure.
extern void (*scratchExhaustedReport)();

}  // namespace nc
