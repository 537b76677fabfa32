// Loop-level rewrites of the triad graph.
//
// The code generator ends the pre-header of a counted loop with an o_for
// (start, limit, step) and the loop's last node with an o_forend (the
// current value, limit, step), and a multi-way branch with an o_case (the
// selector and ascending label ranges).  This module
//   - doubles the bodies of small counted loops (UnrollFors, before SSA
//     form; the loops stay o_for / o_forend);
//   - lowers every o_for / o_forend pair into an entry test and either a
//     step-and-compare at the end of the loop or a down-counter of the
//     remaining iterations, and every o_case into a balanced tree of
//     comparisons over groups of labels ending in range checks, smaller
//     jump tables (new o_case triads), two-way branches or gotos
//     (Decompose, in SSA form; Modify_case.cpp holds the CASE part);
//   - optimises loops: invariant computations and stores go to the
//     pre-header, stores whose value only matters after the loop to the
//     post-header, and multiplications of induction values become
//     additions (OptimizeLoops, in SSA form; Modify_loops.cpp and
//     Modify_reduce.cpp);
//   - splits every arc that leaves a branching node and enters a node
//     starting with a fi (InsertNodes, before colouring).
// Each command works on one procedure and keeps its state in its own
// records; nothing survives from one procedure to the next.
#pragma once

#include "natcomp/ir/ir.h"

namespace Modify {

// Doubles the body of every one-node counted loop of 1 to 99 triads with a
// step of 1 or -1 whose o_forend is not marked to stay rolled (before SSA
// form).  Skipped by the pass list under SPACE or the option "nounrolls".
void UnrollFors(ir::Proc& p);

// Lowers every o_for / o_forend pair and every o_case of the procedure (in
// SSA form).  Breaks the derived graph information; leaves the dominators
// computed.
void Decompose(ir::Proc& p);

// Hoists invariants out of every loop, sinks stores into post-headers and
// reduces multiplications of induction values (in SSA form).  Skipped by the
// pass list under NOOPTIMIZE.
void OptimizeLoops(ir::Proc& p);

// Puts a new node holding only a goto on every arc that leaves a node with
// several successors and enters a node whose first triad is a fi.
void InsertNodes(ir::Proc& p);

void Init();

}  // namespace Modify
