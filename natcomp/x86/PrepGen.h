// Pre-generation: one procedure's triads put into the shapes the x86 rules
// cover.
//
// Requires: the machine-level optimiser done (high-level triads lowered).
// Keeps: the meaning of the graph, SSA form, the use lists.  Breaks: the
// order array (it is renumbered by each walk).
//
// After Prepare:
//   - o_add, o_mul, o_and, o_or and o_xor have exactly two operands;
//     subtraction and negation are o_sub and o_neg instead of flagged o_add
//     operands; o_bic is gone (an o_and with complemented operands);
//   - a block copy with a constant count of at most 20 bytes is a series of
//     loads and stores (constant stores when the source is a global whose
//     bytes are known), unless the procedure is compiled with minimal
//     allocation;
//   - o_load and o_store are o_loadmem and o_storemem through the local's
//     address; a return with a value is o_retval; o_barrier is gone;
//   - 8-byte integer arithmetic and the double-precision o_pow, o_exp,
//     o_asin, o_acos, o_ceil and o_floor are calls of run-time routines 1-16;
//   - every call's arguments are o_push triads in front of the call, placed
//     as high in the node as they may go, and the call keeps only its
//     callee.
//
// The walks are fixed; what a target changes goes through the hook object
// (PrepGen_IDB_Rec), whose x86 implementation (PrepGen_I) overrides none of
// the defaults.
#pragma once

#include <cstdint>

#include "natcomp/ir/ir.h"
#include "natcomp/util/Heap.h"

namespace PrepGen {

class PrepGen_IDB_Rec : public nc::Managed {
public:
  // Called once at the end of Prepare; does nothing.
  virtual void Finish(ir::Proc& p);
  // Lowers a triad whose opcode HandlesOp claims; abstract.
  virtual void LowerOp(ir::Proc& p, ir::Triade* t);
  // Whether the target lowers the opcode itself; FALSE for every opcode.
  virtual bool HandlesOp(std::uint8_t op);
  // The opcode an o_bic becomes once its masks are complemented: o_and.
  virtual std::uint8_t MaskOp();
  // Turns the call's arguments into pushes in front of it.
  virtual void PrepareCallArgs(ir::Proc& p, ir::Triade* call);
  // Links a triad made by operand splitting in front of `before`, or earlier
  // under the option "moveinsert".
  virtual void InsertTriade(ir::Proc& p, ir::Triade* t, ir::Triade* before);
  // Whether a block copy of `count` bytes is expanded: at most 20.
  virtual bool InlineCountOK(ir::Triade* t, std::uint32_t count);
};

// The current implementation object.
extern PrepGen_IDB_Rec* hook;

// The whole pass for the procedure.
void Prepare(ir::Proc& p);

// Run-time routines that replace triads.
enum : std::int32_t {
  rt_ladd = 1, rt_lsub, rt_lmul, rt_ldiv, rt_lrem, rt_lshl, rt_lshr, rt_lushr, rt_lneg, rt_labs,
  rt_pow, rt_exp, rt_asin, rt_acos, rt_ceil, rt_floor,
};

// Call flags that the pass moves to pushes.
enum : std::uint64_t {
  tf_stackAdjust1 = 1ull << 23,
  tf_stackAdjust2 = 1ull << 24,
  tf_lastArgMark = 1ull << 28,
};

void Init();

}  // namespace PrepGen
