#include "natcomp/util/Heap.h"

namespace nc {

namespace {
// The list of records keeps its room through a reset up to this many
// entries (512 KB): an arena reset for every class fills it again at once,
// and would otherwise grow it anew by doublings, copying it each time.
constexpr std::size_t kKeptItemRoom = std::size_t{1} << 16;
}  // namespace

void Arena::Reset() {
  // A destructor may make no record of this arena, but it may read records
  // older than its own: newest first, with the blocks still in place.
  while (!items_.empty()) {
    std::uintptr_t item = items_.back();
    items_.pop_back();
    auto* record = reinterpret_cast<Managed*>(item & ~kAdopted);
    if ((item & kAdopted) != 0) delete record;
    else record->~Managed();
  }
  if (items_.capacity() > kKeptItemRoom) items_.shrink_to_fit();
  blocks_.clear();
  next_ = end_ = nullptr;
  reserved_ = 0;
}

void* Arena::AllocateSlow(std::size_t size) {
  // A record larger than a quarter block gets a block of its own, so that
  // the rest of the current block is not wasted.
  std::size_t bytes = size > kBlockBytes / 4 ? size : kBlockBytes;
  auto block = std::make_unique_for_overwrite<std::byte[]>(bytes);
  std::byte* p = block.get();
  blocks_.push_back(std::move(block));
  reserved_ += bytes;
  if (bytes == size) return p;
  next_ = p + size;
  end_ = p + bytes;
  return p;
}

Arena& ProcessArena() {
  static Arena arena;
  return arena;
}

namespace {
Arena* current = nullptr;  // NIL: the process arena
}  // namespace

Arena& CurrentArena() { return current != nullptr ? *current : ProcessArena(); }

RecordsTo::RecordsTo(Arena& arena) : saved_(current) { current = &arena; }

RecordsTo::~RecordsTo() { current = saved_; }

}  // namespace nc
