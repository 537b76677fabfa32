// Set operations of the x86 rules: small sets are machine words, and the
// operations by a run-time bit number take their mask from one of the
// run-time mask tables (V2U_INCLs, V2U_EXCLs, V2U_LOSETs, V2U_HISETs),
// indexed by the bit number.  Also the 64-bit pairs: a value built from two
// 32-bit words, low word first in memory, EDX:EAX in registers.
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

bool HasOwnReg(ir::Proc& p, std::int32_t v) { return v >= 0 && Loc(p, v).kind == nt_reg && Loc(p, v).reg != Emit::kNoReg; }

}  // namespace

void BitIncludeExclude(ir::Proc& p, TREE* t, TREE* s, TREE* b) {
  NC_SUBSTITUTE(BitIncludeExclude, p, t, s, b);
  reg386::CheckOperandReg(p, b->result);
  EnsureReg(p, b->result, GeneralRegs(p), 4);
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
    GiveBack(p, r);
    reg386::ReleaseAddrRegs(p, s->addrMode);
    if (!store) t->goal = nt_val;
    Emit::GenSetBitOpMem(E(p), x, s->addrMode, b->result.reg, r);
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
  if (HasOwnReg(p, v)) d = Loc(p, v).reg;
  Emit::GenSetBitOp(E(p), x, d, s->result.reg, b->result.reg);
  reg386::ReleaseReg(p, b->result, 4);
  SetResult(p, t, v, d);
}

namespace {

// One mask from the table of t's opcode, by the register operand n.
void MaskFromTable(ir::Proc& p, TREE* t, TREE* n, bool ownReg) {
  EnsureReg(p, n->result, GeneralRegs(p), 4);
  reg386::ReleaseReg(p, n->result, 4);
  ir::Triade* x = TriadOf(t);
  std::int32_t size = x->resSize;
  std::int32_t v = ResultVar(t);
  std::uint8_t d = reg386::ChooseResultReg(p, v, Allowed(size), size == 8);
  if (ownReg && HasOwnReg(p, v)) d = Loc(p, v).reg;
  Emit::GenLoadTable(E(p), x, d, n->result.reg);
  SetResult(p, t, v, d);
}

}  // namespace

void SingleBitSet(ir::Proc& p, TREE* t, TREE* b) {
  NC_SUBSTITUTE(SingleBitSet, p, t, b);
  MaskFromTable(p, t, b, true);
}

void RangeSet(ir::Proc& p, TREE* t, TREE* n) {
  NC_SUBSTITUTE(RangeSet, p, t, n);
  reg386::CheckOperandReg(p, n->result);
  MaskFromTable(p, t, n, false);
}

// ---------------------------------------------------------------------------
// 64-bit pairs

namespace {

// Stores one 32-bit word of a pair (a register, memory or constant
// operand) at am.
void StoreWord(ir::Proc& p, const Emit::AddrMode& am, TREE* w) {
  switch (w->goal) {
    case nt_imm: E(p).StoreImm(am, Emit::GetImmValue(nc::Nil(w->operand), 4), 4); break;
    case nt_mem: {
      LoadAddrRegs(p, w->addrMode);
      reg386::ReleaseAddrRegs(p, w->addrMode);
      std::uint8_t r = reg386::ChooseReg(p, Allowed(4), 4);
      GiveBack(p, r);
      Emit::GenLoadZeroExt(E(p), r, w->addrMode, 4);
      Emit::GenStoreReg(E(p), am, r, 4);
      break;
    }
    case nt_reg:
      EnsureReg(p, w->result, Allowed(4), 4);
      reg386::ReleaseReg(p, w->result, 4);
      Emit::GenStoreReg(E(p), am, w->result.reg, 4);
      break;
    default: NC_FAIL(nc::kNoBranch);
  }
}

// The high word at am + 4 first, then the low word at am.
void StoreWords(ir::Proc& p, const Emit::AddrMode& am, TREE* low, TREE* high) {
  StoreWord(p, Plus(am, 4), high);
  StoreWord(p, am, low);
}

}  // namespace

void MakePair(ir::Proc& p, TREE* t, TREE* low, TREE* high) {
  NC_SUBSTITUTE(MakePair, p, t, low, high);
  std::int32_t v = ResultVar(t);
  NC_ASSERT_CODE(v >= 0, nc::kAssertBackEnd);
  switch (Loc(p, v).kind) {
    case nt_val: {
      Emit::AddrMode home;
      AddrOfVar(p, home, v);
      StoreWords(p, home, low, high);
      t->goal = nt_val;
      return;
    }
    case nt_reg: break;
    default: NC_FAIL(nc::kNoBranch);
  }
  reg386::ReleaseReg(p, low->result, 4);
  if (low->goal == nt_mem) LoadAddrRegsFreeing(p, Emit::EAX, low->addrMode);
  reg386::ReleaseReg(p, high->result, 4);
  if (high->goal == nt_mem) LoadAddrRegsFreeing(p, Emit::EDX, high->addrMode);
  std::uint8_t r = reg386::AllocVarReg(p, v, GeneralRegs(p), true, true, IsAliasCluster(p, v));
  if (r == Emit::kLostReg) {
    // v was sent to memory in a trial round: the round is done again.
    t->result = Emit::RegPlacement{v, r};
    t->goal = nt_reg;
    return;
  }
  NC_ASSERT_CODE(r == Emit::EAX, nc::kAssertBackEnd);
  // Low word into EAX, high word into EDX, in the order that reads each
  // word before its register is overwritten: the high word first when it
  // still needs EAX, through a scratch register when each needs the
  // other's target.
  bool highNeedsEax = UsesReg(p, high, Emit::EAX) > 0;
  bool lowNeedsEdx = UsesReg(p, low, Emit::EDX) > 0;
  if (!highNeedsEax) {
    MoveToReg(p, Emit::EAX, low, 4, false);
    MoveToReg(p, Emit::EDX, high, 4, false);
  } else if (!lowNeedsEdx) {
    MoveToReg(p, Emit::EDX, high, 4, false);
    MoveToReg(p, Emit::EAX, low, 4, false);
  } else if (low->goal == nt_reg && high->goal == nt_reg) {
    Emit::GenXchgReg(E(p), Emit::EAX, Emit::EDX, 4);
  } else {
    std::uint8_t s = reg386::ChooseReg(p, Allowed(4) & ~(Bit(Emit::EAX) | Bit(Emit::EDX)), 4);
    GiveBack(p, s);
    MoveToReg(p, s, high, 4, false);
    MoveToReg(p, Emit::EAX, low, 4, false);
    Emit::GenMoveRR(E(p), Emit::EDX, s, 4);
  }
  reg386::Regs(p).usedRegs |= Bit(Emit::EAX) | Bit(Emit::EDX);
  reg386::BindReg(p, v, Emit::EAX);
  t->result = Emit::RegPlacement{v, Emit::EAX};
  t->goal = nt_reg;
}

void StorePair(ir::Proc& p, TREE* d, TREE* low, TREE* high) {
  NC_SUBSTITUTE(StorePair, p, d, low, high);
  LoadAddrRegs(p, d->addrMode);
  StoreWords(p, d->addrMode, low, high);
  reg386::ReleaseAddrRegs(p, d->addrMode);
}

}  // namespace r386
