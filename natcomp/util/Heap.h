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
#include <memory>
#include <utility>
#include <vector>

namespace nc {

// Base of every record an Arena can own.
class Managed {
public:
  virtual ~Managed() = default;
};

class Arena {
public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { Reset(); }

  template <class T, class... A>
  T* Make(A&&... args) {
    auto p = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = p.get();
    items_.push_back(std::move(p));
    return raw;
  }

  // Takes over a record made elsewhere.
  template <class T>
  T* Adopt(std::unique_ptr<T> p) {
    T* raw = p.get();
    items_.push_back(std::move(p));
    return raw;
  }

  // Frees every record, newest first.
  void Reset() {
    while (!items_.empty()) items_.pop_back();
  }

  std::size_t Count() const { return items_.size(); }

private:
  std::vector<std::unique_ptr<Managed>> items_;
};

// The arena of records that live until the library is unloaded.
Arena& ProcessArena();

// A new record in the process arena.
template <class T, class... A>
T* New(A&&... args) {
  return ProcessArena().Make<T>(std::forward<A>(args)...);
}

}  // namespace nc
