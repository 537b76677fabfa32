// The x86 node register state: what a node's code starts from and leaves
// behind, and the moves that the copies of fi operands at a node's end
// need.
//
// BeginNode makes the node's code buffer current and starts the register
// state: a register that every predecessor left holding one variable is
// recorded as holding it, and the registers of the variables live into the
// node (their own register, or those of the address mode they are kept as)
// are held again.  EndNode takes back the node's pushes, checks the x87
// counters and copies the allocator's state block into the node's record,
// where the successors find it.  AssignReg, StoreResult, RotateVars and
// EmitMove give variables registers and move values between registers and
// homes through the emitters.
#pragma once

#include "natcomp/x86/RDefs.h"

namespace RDefs_I {

using RDefs::TREE;

class Rec : public RDefs::RDefs_IDB_Rec {
public:
  // The text emitter with GENASM, else the binary one.
  Emit::SelfRec* InitOutput(opAttrs::UnitState* unit) override;
  bool AssignReg(ir::Proc& p, std::int32_t v, ir::Param* q) override;
  void StoreResult(ir::Proc& p, TREE* t) override;
  // For n >= 2, exchanges vars[0] with vars[1], then with vars[2], ...:
  // every vars[i] ends with what vars[i-1] held, vars[0] with what
  // vars[n-1] held.
  void RotateVars(ir::Proc& p, const std::vector<std::int32_t>& vars, std::int32_t n) override;
  void EmitMove(ir::Proc& p, std::int32_t v, ir::Param* q) override;
  void CheckReg(ir::Proc& p, std::int32_t v) override;
  void EndNode(ir::Proc& p, std::int32_t n) override;
  void BeginNode(ir::Proc& p, std::int32_t n, bool first) override;
};

// Installs the x86 object in RDefs' hook.
void Init();

}  // namespace RDefs_I
