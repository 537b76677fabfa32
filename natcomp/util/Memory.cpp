#include "natcomp/util/Memory.h"

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace Memory {

nc::ScratchHeap* heap = nullptr;

void ClearHeap() { nc::Nil(heap)->Reset(); }

void Init() {
  NC_INIT_ONCE();
  heap = nc::New<nc::ScratchHeap>();
}

}  // namespace Memory
