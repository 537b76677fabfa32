// The target part of an instruction-tree node.
//
// Instruction selection covers each flow-graph node's triads with a forest
// of trees (RDefs::TREE).  What a tree stands for on the machine, once its
// rule has been reduced, is described with the emitters' own operand
// records: the register placement of its value and the x86 memory operand
// or address it denotes.  Those two fields come first in every tree; the
// selector's own fields follow in the extension (RDefs.h).
#pragma once

#include "natcomp/emit/Emit.h"

namespace RDefs_D {

struct TREE {
  // Where the tree's value is while it is being used (variable -1 and no
  // register when it is not in a register).
  Emit::RegPlacement result;
  // The memory operand or address the tree stands for: base and index
  // placements, scale, displacement, variable and procedure parts.
  Emit::AddrMode addrMode;
};

void Init();

}  // namespace RDefs_D
