// Set operations of the x86 rules: small sets are machine words, and the
// operations by a run-time bit number take their mask from one of the
// run-time mask tables (V2U_INCLs, V2U_EXCLs, V2U_LOSETs, V2U_HISETs),
// indexed by the bit number.
#include "natcomp/util/Fail.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/r386_internal.h"
#include "natcomp/x86/reg386.h"

namespace r386 {

using namespace RDefs;

namespace {

// Binds the result variable v to d (its own register when it has one) and
// leaves t in that register.
void SetResult(ir::Proc& p, TREE* t, std::int32_t v, std::uint8_t d) {
  reg386::BindReg(p, v, d);
  t->result = Emit::RegPlacement{v, d};
  t->goal = nt_reg;
}

bool HasOwnReg(std::int32_t v) { return v >= 0 && Loc(v).kind == nt_reg && Loc(v).reg != Emit::kNoReg; }

}  // namespace

void BitIncludeExclude(ir::Proc& p, TREE* t, TREE* s, TREE* b) {
  NC_STANDIN(BitIncludeExclude, p, t, s, b);
  reg386::CheckOperandReg(p, b->result);
  EnsureReg(p, b->result, GeneralRegs(), 4);
  if (s->goal == nt_mem) {
    // In place: OR or AND the mask into the set's memory.  The store of the
    // in-place rules carries the set operation as its kid.
    ir::Triade* x = TriadOf(t);
    bool store = x->op == ir::o_storemem;
    if (store) x = TriadOf(nc::Nil(t->kid[1]));
    std::int32_t size = x->resSize;
    reg386::CheckAddrModeRegs(p, s);
    LoadAddrRegs(p, s->addrMode);
    std::uint8_t r = reg386::ChooseReg(p, Allowed(size), size);
    GiveBack(r);
    reg386::ReleaseAddrRegs(p, s->addrMode);
    if (!store) t->goal = nt_val;
    Emit::GenSetBitOpMem(x, s->addrMode, b->result.reg, r);
    reg386::ReleaseReg(p, b->result, 4);
    return;
  }
  ir::Triade* x = TriadOf(t);
  std::int32_t size = x->resSize;
  std::int32_t v = ResultVar(t);
  reg386::CheckOperandReg(p, s->result);
  EnsureReg(p, s->result, Allowed(size), size);
  reg386::ReleaseReg(p, s->result, 4);
  std::uint8_t d = reg386::RegForVar(p, s->result.reg, v, false, true, false);
  if (HasOwnReg(v)) d = Loc(v).reg;
  Emit::GenSetBitOp(x, d, s->result.reg, b->result.reg);
  reg386::ReleaseReg(p, b->result, 4);
  SetResult(p, t, v, d);
}

namespace {

// One mask from the table of t's opcode, by the register operand n.
void MaskFromTable(ir::Proc& p, TREE* t, TREE* n, bool ownReg) {
  EnsureReg(p, n->result, GeneralRegs(), 4);
  reg386::ReleaseReg(p, n->result, 4);
  ir::Triade* x = TriadOf(t);
  std::int32_t size = x->resSize;
  std::int32_t v = ResultVar(t);
  std::uint8_t d = reg386::ChooseResultReg(p, v, Allowed(size), size == 8);
  if (ownReg && HasOwnReg(v)) d = Loc(v).reg;
  Emit::GenLoadTable(x, d, n->result.reg);
  SetResult(p, t, v, d);
}

}  // namespace

void SingleBitSet(ir::Proc& p, TREE* t, TREE* b) {
  NC_STANDIN(SingleBitSet, p, t, b);
  MaskFromTable(p, t, b, true);
}

void RangeSet(ir::Proc& p, TREE* t, TREE* n) {
  NC_STANDIN(RangeSet, p, t, n);
  reg386::CheckOperandReg(p, n->result);
  MaskFromTable(p, t, n, false);
}

}  // namespace r386
