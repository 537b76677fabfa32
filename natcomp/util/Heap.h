// Ownership of the compiler's records.
//
// The compiler's records (objects, types, nodes, values, the translator's
// records and the like) point at each other freely, in cycles too, as in a
// garbage-collected heap.  Each is owned by an Arena and referred to by
// plain pointers; an Arena frees everything it made at once, when it is
// reset or destroyed.  The process arena lives until the library is
// unloaded; subsystems with a shorter lifetime (the object store, the
// per-procedure scratch of the back end) keep arenas of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <memory>
#include <utility>
#include <vector>

namespace nc {

// Base of every record an Arena can own.
class Managed {
public:
  virtual ~Managed() = default;
};

// Records are placed one after another in large blocks (no allocation of
// their own); the arena keeps the list of everything it made and, when it
// is reset, destroys it newest first and gives the blocks back.
class Arena {
public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { Reset(); }

  template <class T, class... A>
  T* Make(A&&... args) {
    static_assert(std::is_base_of_v<Managed, T>);
    static_assert(alignof(T) <= kAlign);
    // Room in the list first: once made, the record is always listed.
    if (items_.size() == items_.capacity()) items_.reserve(items_.size() * 2 + 256);
    void* room = Allocate(sizeof(T), alignof(T));
    T* raw = ::new (room) T(std::forward<A>(args)...);
    items_.push_back(reinterpret_cast<std::uintptr_t>(static_cast<Managed*>(raw)));
    return raw;
  }

  // Takes over a record made elsewhere (with new): deleted at the reset.
  template <class T>
  T* Adopt(std::unique_ptr<T> p) {
    if (items_.size() == items_.capacity()) items_.reserve(items_.size() * 2 + 256);
    T* raw = p.release();
    items_.push_back(reinterpret_cast<std::uintptr_t>(static_cast<Managed*>(raw)) | kAdopted);
    return raw;
  }

  // Destroys every record, newest first, and gives the blocks back.
  void Reset();

  std::size_t Count() const { return items_.size(); }

  // Bytes of the blocks the arena holds.
  std::size_t Reserved() const { return reserved_; }

private:
  static constexpr std::size_t kAlign = alignof(std::max_align_t);
  // Records are placed at the alignment of their type, at least this:
  // most records hold pointers at most, and rounding each to kAlign would
  // waste up to 8 bytes of every one.
  static constexpr std::size_t kMinAlign = alignof(void*);
  static constexpr std::uintptr_t kAdopted = 1;
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  // Room for `size` bytes, aligned to `align` (at most kAlign; blocks
  // start at kAlign).
  void* Allocate(std::size_t size, std::size_t align) {
    if (align < kMinAlign) align = kMinAlign;
    size = (size + kMinAlign - 1) & ~(kMinAlign - 1);
    std::size_t pad = (align - (reinterpret_cast<std::uintptr_t>(next_) & (align - 1))) & (align - 1);
    if (pad + size <= static_cast<std::size_t>(end_ - next_)) {
      std::byte* p = next_ + pad;
      next_ = p + size;
      return p;
    }
    return AllocateSlow(size);
  }
  void* AllocateSlow(std::size_t size);

  // Every record, oldest first: its address, with kAdopted set when it
  // was made elsewhere.
  std::vector<std::uintptr_t> items_;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  std::size_t reserved_ = 0;
};

// The arena of records that live until the library is unloaded.
Arena& ProcessArena();

// The arena New places records in: the process arena, unless a RecordsTo
// scope sends them to another (the driver sends the records of one class's
// compilation to an arena it resets once the class is written).
Arena& CurrentArena();

// While it lives, New places its records in the given arena; the arena
// before is put back when it ends, on a failure too.
class RecordsTo {
public:
  explicit RecordsTo(Arena& arena);
  RecordsTo(const RecordsTo&) = delete;
  RecordsTo& operator=(const RecordsTo&) = delete;
  ~RecordsTo();

private:
  Arena* saved_;
};

// A new record in the current arena.
template <class T, class... A>
T* New(A&&... args) {
  return CurrentArena().Make<T>(std::forward<A>(args)...);
}

}  // namespace nc
