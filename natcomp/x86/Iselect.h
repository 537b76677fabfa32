// The per-procedure generation driver of the x86 back end: the interface.
//
// After pre-generation, loop finding and the colouring of its variables, a
// procedure is turned into x86 code in its node code buffers and laid out:
// the code generator calls, per class, InitOutput once, and per procedure
// the hook's GenProc and then its FreeProcData.  The x86 implementation is
// Iselect_I's, installed in the hook at start-up.
#pragma once

#include <cstdint>

#include "natcomp/ir/ir.h"
#include "natcomp/util/Heap.h"
#include "natcomp/x86/RDefs.h"

namespace Iselect {

using RDefs::TREE;

class Iselect_IDB_Rec : public nc::Managed {
public:
  // Forgets the procedure's selector tables.
  virtual void FreeProcData(ir::Proc& p);
  // usesFloat: the procedure uses floating point (not read on x86);
  // needsFrame: it needs a frame pointer; hasAlloca: it allocates on the
  // stack dynamically.  Abstract.
  virtual void GenProc(ir::Proc& p, bool usesFloat, bool needsFrame, bool hasAlloca);
  // One reduction pass over every reachable node.
  virtual void ReduceAll(ir::Proc& p);
  // Reduces a root to nt_stmt; abstract.
  virtual void ReduceRoot(ir::Proc& p, TREE* t);
  // Reduces a variable's defining tree to the variable's location kind and
  // stores the result; abstract.
  virtual void ReduceToVar(ir::Proc& p, TREE* t);
  // Labels every tree and sets the roots' goals.
  virtual void LabelAll(ir::Proc& p);
  // Passes the demands of t's rule for goal down to the variables folded
  // into t; abstract.
  virtual void PropagateGoals(ir::Proc& p, TREE* t, std::uint8_t goal, std::int32_t depth);
  // The location kind of variable v defined by root t; abstract.
  virtual void PlaceVar(ir::Proc& p, std::int32_t v, TREE* t);
  // Labels the tree rooted at t; abstract.
  virtual void LabelTree(ir::Proc& p, TREE* t);
};

// The current implementation object.
extern Iselect_IDB_Rec* hook;

// Makes the output emitter of the unit's class module (once per class,
// before its procedures), which the class's generation keeps and each
// procedure's generation takes (r386::Output).
Emit::SelfRec* InitOutput(opAttrs::UnitState* unit);
// InitOutput as the pass table holds it: the emitter as the class's
// generation keeps it.
nc::Managed* ClassOutput(opAttrs::UnitState& unit);
// The register and frame invariants of a procedure's selected code (a
// failed one is an internal failure): the frame the prologue laid out
// agrees with the registers it pushed, every callee-saved register the
// code uses was pushed, the epilogue lies in a node of the graph and at
// most eight values were on the x87 stack.
void CheckSelection(ir::Proc& p);
// Forgets the dominators and the frontier tables of the flow
// graph, which selection no longer needs.
void FreeUnneededMemory(ir::Proc& p);

void Init();

}  // namespace Iselect
