// The lowering of high-level triads before the machine-level passes.
//
// Do turns, in this order:
//   - allocations (o_new, o_newarr and the allocation buffers o_allocbuf
//     that the multiple-allocation pass makes) into calls of the run-time
//     allocation routines: a size-specific routine for objects of 16 to 48
//     bytes and for one-dimensional arrays of a constant length whose block
//     is 32 to 80 bytes when the option "genheaplets" is on, else the
//     general ones; a buffer becomes one JR_MULTINEW call that stores the
//     new references in the procedure's "multiallocBuffer" local, followed
//     by a load per object, and a class-initialisation check where each
//     object whose class must be initialised was allocated;
//   - late-bound field reads and writes (o_getfield, o_putfield) into
//     memory accesses at the field's offset;
//   - logical operations and two-way branches on 8-byte integers into
//     operations on their 4-byte halves (Decompose_split.cpp);
//   - class-initialisation checks (o_clinit) into a test of the class
//     descriptor's word 20 and a JR_Clinit call on a node of its own;
//   - integer abs of up to 4 bytes into (x xor s) - s with s the sign word,
//     and odd tests into a test of the low bit.
// Init makes the buffer local; it runs before the tracked locals are
// counted so that access sets cover it.  Do works in SSA form, keeps it,
// and breaks the derived graph information.
#pragma once

#include "natcomp/ir/ir.h"
#include "natcomp/model/pcK.h"

namespace Decompose {

// Makes the procedure's "multiallocBuffer" local.
void Init(ir::Proc& p);
// Lowers the high-level triads of the procedure.
void Do(ir::Proc& p);

// The steps of Do, for the tests.
void LowerAllocations(ir::Proc& p);
void LowerFieldAccesses(ir::Proc& p);
void SplitDoubleWords(ir::Proc& p);
void LowerClassInits(ir::Proc& p);
void LowerAbsAndOdd(ir::Proc& p);

// The number of the procedure's buffer local; -1 before Init.
std::int32_t BufferLocal(const ir::Proc& p);

// The instance size of a class (the object header included, a multiple of
// 8), which picks the allocation routine.  The default answers the size the
// host recorded for a class it describes and, for a class compiled here, the
// 8 header bytes and the laid-out fields rounded up to 8; the
// class-descriptor writer, which owns the number, may install its own.
using InstanceSizeHook = std::int32_t (*)(pcK::struct_rec* cls);
extern InstanceSizeHook instance_size;

// Run-time routines of the lowering.
enum : std::int32_t {
  rt_clinit = 50,
  rt_new = 71,          // JR_NEW; 72 .. 76 JR_NEW16 .. JR_NEW48
  rt_newArray = 77,     // JR_NEW_ARRAY
  rt_newOpen24 = 78,    // JR_NEW_OPEN24; 79 .. 85 JR_NEW_OPEN32 .. JR_NEW_OPEN80
  rt_newOpen = 86,      // the general array allocation
  rt_multiNew = 87,     // JR_MULTINEW
};

void Init();

}  // namespace Decompose
