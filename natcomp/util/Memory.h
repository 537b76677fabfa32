// The scratch heap of the instruction selector's per-procedure memory.
//
// The module makes one scratch heap at start-up; the instruction
// selector's per-procedure clean-up empties it with ClearHeap (and then
// resets the default heap of the bit vectors).
#pragma once

#include "natcomp/util/ScratchHeap.h"

namespace Memory {

// The module's scratch heap, made by Init.
extern nc::ScratchHeap* heap;

// Releases everything allocated on the module's heap.
void ClearHeap();

void Init();

}  // namespace Memory
