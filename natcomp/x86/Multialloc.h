// Multiple allocation: allocations that always execute together share one
// run-time call.
//
// Under GENMULTIALLOC (bit 31 of the back end's option word), OptimizeNew
// merges o_new and o_newarr triads of one procedure that are control
// equivalent (the first dominates the other, which post-dominates the
// first; in one node, in order), lie in the same innermost loop, and whose
// operands are available at the first, into an allocation buffer (an
// allocation after the first moves there only when it cannot throw: an
// object, or an array of constant lengths none of which is negative): an
// o_allocbuf triad in front of the first, whose result each merged
// allocation takes as its operand 0.  Run again, it lets existing buffers
// absorb further allocations and merges buffers with each other.  The
// lowering of allocations turns each buffer into one JR_MULTINEW call.
//
// The pass belongs to the x86 back end's passes; it needs nothing of them,
// only the triad graph and its analyses.  Requires SSA form; keeps it.
#pragma once

#include "natcomp/ir/ir.h"

namespace Multialloc {

void OptimizeNew(ir::Proc& p);

void Init();

}  // namespace Multialloc
