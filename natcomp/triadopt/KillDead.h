// Dead-code removal on a procedure in SSA form.
//
// Marks what is useful, starting from the triads with effects outside the
// procedure, following data dependences (operands to their definitions)
// and control dependences (through the reverse dominance frontier: a
// useful triad keeps the branches its node depends on), and deletes the
// rest with warning 900 for source code that will never have an effect.  A
// node whose deciding branch is dead jumps to its immediate post-dominator.
//
// Requires SSA form.  Keeps SSA form; leaves the useful and processed marks
// (flag bits 3 and 2) on the triads.  Breaks the derived graph information
// (the stop node is made and removed, arcs change).
#pragma once

#include "natcomp/ir/ir.h"

namespace KillDead {

void KillDeadCode(ir::Proc& p);

void Init();

}  // namespace KillDead
