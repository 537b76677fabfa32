// The procedure layout: the node code buffers of one procedure joined into
// its code segment.
//
// During the final selection pass every flow-graph node's code goes into a
// buffer of its own, without the jumps that end the node; the x86 rules set
// each node's ending condition (NodeInfoType::cond).  EndGenProc puts the
// buffers in the order of Color::LayoutNodes, decides for every node which
// jumps it ends with (a node whose successor 0 comes next falls through, or
// gets its condition inverted; a node with neither successor next gets a
// conditional and an unconditional jump, the conditional one kept inside a
// loop), sizes the jumps (short until the distance needs the long form,
// never short again), aligns loop heads, merges equal exit blocks, writes
// the jump tables of o_case nodes, and attaches the one code segment and
// the class-context table to the procedure object.  The binary form emits
// the jumps with their displacements and pads with instructions that only
// change the flags (or nop bytes where control never reaches); the text
// form (GENASM) emits labels and .align directives instead.  With GENDEBUG
// it also works out where each source local lives.
//
// The per-node records and the layout order (LayoutState) are
// natcomp/emit/LinkProc.h, where the emitters read them in the procedure's
// emission state; this header adds the layout's commands, which the
// generation driver calls.
#pragma once

#include <cstdint>

#include "natcomp/ir/ir.h"
#include "natcomp/emit/LinkProc.h"

namespace LinkProc {

// The layout state of the procedure, in its generation context.
LayoutState& LayoutOf(ir::Proc& p);

// Before every selection pass: no node has a register state at its end.
void ClearContents(ir::Proc& p);
// Before the final pass: every reachable node an empty code buffer, no
// ending jump, no labels; the emitter's trap usage forgotten.
void InitGenProc(ir::Proc& p);
// After the final pass: the layout (text form with GENASM).
void EndGenProc(ir::Proc& p);
// FALSE for a node whose only code would be its ending jump: its last
// triad is an o_goto and its buffer is empty.
bool NodeHasContents(ir::Proc& p, std::int32_t n);

void InitLayout();

}  // namespace LinkProc
