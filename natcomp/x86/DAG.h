// The instruction forests of a procedure and the decisions on where
// variables live that are made outside the register allocator.
//
// Before selection every flow-graph node's triad list becomes a forest of
// trees (RDefs.h): one root per triad, except that the defining tree of a
// variable used exactly once, in the same node and right after its
// definition, is folded into the tree of its use.  A folded subtree lets one
// x86 instruction consume a computed value directly (an address mode, a
// memory operand, an immediate) instead of going through a register.
//
// The module also makes the location table, gives stack slots to the
// variables that cannot live in registers (floating ones of the same size
// that do not interfere share one), and, between selection passes, sends
// the variables the register allocator gave up to memory (split out of the
// trees that hold them) or gives them one more try in a register.
//
// Requires: colouring done (homes, interference, weights).  The driver
// calls InitLocations, MakeDAG and PlaceVars once per procedure, StartRound
// before every selection pass.
#pragma once

#include <cstdint>

#include "natcomp/ir/ir.h"
#include "natcomp/util/Heap.h"
#include "natcomp/x86/RDefs.h"

namespace DAG {

using RDefs::TREE;

class DAG_IDB_Rec : public nc::Managed {
public:
  // Puts t, a tree folded somewhere inside root, back as a root at its
  // triad's place, with a leaf in its stead.
  virtual void SplitTree(ir::Proc& p, TREE* root, TREE* t);
  // Before a selection pass: registers forgotten, variables given up sent
  // to memory or given their second chance; abstract.
  virtual void StartRound(ir::Proc& p, bool final);
  // Once per procedure after MakeDAG: stack slots for the variables that
  // must live in memory; abstract.
  virtual void PlaceVars(ir::Proc& p);
  // The location table: every variable a register candidate without a
  // register, coloured ones with their homes.
  virtual void InitLocations(ir::Proc& p);
  // v goes to memory: its home, or a stack slot (shared between floating
  // variables of one size that do not interfere).
  virtual void AllocStackSlot(ir::Proc& p, std::int32_t v);
  // Whether calls take their argument lists as trees: FALSE.
  virtual bool CallArgsInTree();
  virtual std::int32_t KidCount(const ir::Triade* x);
  virtual TREE* NewTree(ir::Proc& p, ir::Triade* x);
  virtual std::uint8_t TreeOp(const ir::Triade* x);
  virtual TREE* NewLeaf(ir::Proc& p, ir::Param* q);
};

// The current implementation object.
extern DAG_IDB_Rec* hook;

// The forests of all reachable nodes.
void MakeDAG(ir::Proc& p);


void Init();

}  // namespace DAG
