#include "natcomp/util/Heap.h"

namespace nc {

Arena& ProcessArena() {
  static Arena arena;
  return arena;
}

}  // namespace nc
