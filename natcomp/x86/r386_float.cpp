// x87 rule actions: floating values loaded onto the x87 stack (from memory,
// constants, parameters, integers and integer bits), the arithmetic in all
// its operand forms, the two-operand and one-operand functions, the sign
// operations in memory, compare-and-branch, and the ways off the stack
// (stores, conversions to integers, bits into registers).
//
// Every value pushed raises the emitter's x87 depth and its high-water mark
// (IncFloats) and appends its variable to the x87 value list (PushTOS);
// every pop lowers both.  An action checks with CheckTos that its operands
// sit where it expects them: kids are reduced left to right, so of two
// operands on the stack the right one is usually on top.
//
// Loads from memory never merge with a store just before them (the
// encoder could turn FSTP [m]; FLD [m] into FST [m]): the x87 would then
// keep the unrounded value, with the extended exponent range, instead of
// the 4- or 8-byte value Java stored.
#include "natcomp/codegen/ir.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/p386.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/r386_internal.h"
#include "natcomp/x86/reg386.h"

namespace r386 {

using namespace RDefs;
using reg386::RegVar;

namespace {

constexpr std::uint8_t kNone = Emit::kNoReg;

std::int32_t VarOf(ir::Proc& p, TREE* t) { return p386::GetVarNumber(p, t); }

// FLD of a real in memory; never merged with a store before it.
void LoadReal(const Emit::AddrMode& am, std::int32_t size) { Emit::GenFLoad(am, size, true); }

// A memory operand's registers loaded and given back for the one
// instruction that reads it.
void UseAddr(ir::Proc& p, TREE* m) {
  LoadAddrRegs(p, m->addrMode);
  reg386::ReleaseAddrRegs(p, m->addrMode);
}

// A value pushed onto the x87 stack: its entry in the value list.  The
// list holds eight; a ninth value is the fault of a stack that overflows,
// reported at once (the list could not record the round to its end).
void Pushed(ir::Proc& p, std::int32_t v) {
  if (floatDepth >= 8) reg386::FatalFault(951, xiEnv::nullPos);
  PushTOS(p, v);
}

// A memory operand a (goal nt_mem) pushed onto the x87 stack; an operand
// already there stays.
void OntoStack(ir::Proc& p, TREE* a) {
  switch (a->goal) {
    case nt_freg: break;
    case nt_mem:
      UseAddr(p, a);
      LoadReal(a->addrMode, a->size);
      IncFloats(p);
      Pushed(p, VarOf(p, a));
      break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

// t's value is the x87 top (its entry replaces the operand's).
void ResultOnTop(ir::Proc& p, TREE* t) {
  t->goal = nt_freg;
  PopTOS(p);
  PushTOS(p, VarOf(p, t));
}

Emit::AddrMode Slot(ir::Proc& p, std::int32_t size) {
  Emit::AddrMode am;
  AddrOfFrameSlot(p, am, ReserveFrameArea(p, size, size));
  return am;
}

// A register operand whose variable has no register is read from its home.
void RegOperandToHome(ir::Proc& p, TREE* x) {
  if (x->goal == nt_reg && x->result.reg == kNone) {
    std::int32_t v = x->result.var >= 0 ? x->result.var : TreeVar(x);
    AddrOfVar(p, x->addrMode, v);
    x->goal = nt_mem;
  } else if (x->goal == nt_mem) {
    UseAddr(p, x);
  }
}

// The FSTP that takes a value off the stack.
void PopInto(ir::Proc& p, const Emit::AddrMode& am, std::int32_t size) {
  E().FStpMem(am, size);
  --Emit::x87Depth;
  PopTOS(p);
}

}  // namespace

// ---------------------------------------------------------------------------
// Loads

void LoadFreg(ir::Proc& p, TREE* t, TREE* m, std::int32_t s) {
  reg386::CheckAddrModeRegs(p, m);
  UseAddr(p, m);
  LoadReal(m->addrMode, s);
  IncFloats(p);
  t->goal = nt_freg;
  Pushed(p, VarOf(p, t));
}

void FloatConstToFreg(ir::Proc& p, TREE* t, std::int32_t s) {
  Emit::GenFLoadConst(nc::Nil(t->operand)->Value(), s);
  IncFloats(p);
  t->goal = nt_freg;
  Pushed(p, -1);
}

void ParamToFreg(ir::Proc& p, TREE* t) {
  ir::Triade* x = TriadOf(t);
  Emit::AddrMode a;
  AddrOfFrameSlot(p, a, opProcs::param_offset(x->aux1));
  LoadReal(a, x->resSize);
  IncFloats(p);
  t->goal = nt_freg;
  Pushed(p, VarOf(p, t));
  MarkParamsHomed(p);
}

// ---------------------------------------------------------------------------
// Integers and floats

void IntToFloat(ir::Proc& p, TREE* t, TREE* x, std::uint8_t c, std::int32_t s) {
  NC_STANDIN(IntToFloat, p, t, x, c, s);
  RegOperandToHome(p, x);
  bool mem = x->goal == nt_mem;
  NC_ASSERT_CODE(mem || x->goal == nt_reg, nc::kAssertBackEnd);
  bool isSigned = c == ir::tc_int;
  if (s != 8) {
    if (mem && isSigned && s >= 2) {
      E().FIldMem(x->addrMode, s);
    } else {
      // The value as a 32-bit integer in r, stored to a slot for FILD.
      NC_ASSERT_CODE(isSigned || s < 4, nc::kAssertBackEnd);  // FILD DWORD is signed
      std::uint8_t r;
      if (mem) {
        r = reg386::ChooseReg(p, GeneralRegs(), 4);
        if (s == 4) Emit::GenLoadZeroExt(r, x->addrMode, 4);
        else if (!isSigned) Emit::GenLoadZeroExtByAnd(r, x->addrMode, 4, s);
        else Emit::GenLoadSignExt(r, x->addrMode, 4, s);
      } else {
        EnsureReg(p, x->result, Allowed(s), s);
        reg386::ReleaseReg(p, x->result, 4);
        r = x->result.reg;
        if (s < 4 && !isSigned) Emit::GenZeroExtendReg(r, r, 4, s);
        else if (s < 4) Emit::GenSignExtendReg(r, r, 4, s);
      }
      Emit::AddrMode slot = Slot(p, 4);
      Emit::GenStoreReg(slot, r, 4);
      E().FIldMem(slot, 4);
      if (mem) GiveBack(r);
    }
  } else if (mem && isSigned) {
    E().FIldMem(x->addrMode, 8);
  } else {
    // Through EDX:EAX and an 8-byte slot.  The pair is loaded so that an
    // address that uses EAX or EDX is read before it is overwritten.
    if (mem) {
      reg386::ChooseReg(p, Allowed(8), 8);
      LoadPair(p, x->addrMode);
    } else {
      EnsureReg(p, x->result, Allowed(8), 8);
      reg386::ReleaseReg(p, x->result, 8);
    }
    Emit::AddrMode slot = Slot(p, 8);
    Emit::GenStoreReg(slot, Emit::EAX, 4);
    Emit::GenStoreReg(Plus(slot, 4), Emit::EDX, 4);
    E().FIldMem(slot, 8);
    if (mem) {
      GiveBack(Emit::EAX);
      GiveBack(Emit::EDX);
    }
  }
  Pushed(p, VarOf(p, t));
  IncFloats(p);
  t->goal = nt_freg;
}

void FloatToInt(ir::Proc& p, TREE* t, TREE* x, std::uint8_t c, std::int32_t s) {
  NC_STANDIN(FloatToInt, p, t, x, c, s);
  NC_ASSERT_CODE(c == ir::tc_int && (s == 4 || s == 8), nc::kAssertBackEnd);
  switch (x->goal) {
    case nt_freg:
      // A 4-byte operand is converted from memory, where it has its own
      // precision; a constant loaded onto the stack has it already.
      NC_ASSERT_CODE(TriadOf(t)->opSize == 8 || p386::IsRealConstLeaf(p, x), nc::kAssertBackEnd);
      CheckTos(p, VarOf(p, x), 0);
      break;
    case nt_mem:
      OntoStack(p, x);
      break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
  std::int32_t v = ResultVar(t);
  NC_ASSERT_CODE(v >= 0, nc::kAssertBackEnd);
  bool inMemory = Loc(v).kind == nt_val;
  std::uint8_t dest = reg386::RegForVar(p, Emit::EAX, v, true, true, true);
  if (Loc(v).kind == nt_reg && Loc(v).reg != kNone) dest = Loc(v).reg;
  if (dest != Emit::EAX) {
    SaveReg(p, Emit::EAX, 0);
    if (s == 8) SaveReg(p, Emit::EDX, 0);
  }
  Emit::GenFloatToInt(false, s);
  --Emit::x87Depth;
  PopTOS(p);
  reg386::usedRegs |= Bit(Emit::EAX) | (s == 8 ? Bit(Emit::EDX) : 0u);
  if ((reg386::allowedRegs & Bit(Emit::EAX)) != 0) RegVar(Emit::EAX) = -1;
  if (s == 8 && (reg386::allowedRegs & Bit(Emit::EDX)) != 0) RegVar(Emit::EDX) = -1;
  if (inMemory) {
    Emit::AddrMode home;
    AddrOfVar(p, home, v);
    Emit::GenStoreReg(home, Emit::EAX, 4);
    if (s == 8) Emit::GenStoreReg(Plus(home, 4), Emit::EDX, 4);
  } else if (dest != Emit::EAX) {
    Emit::GenMoveRR(dest, Emit::EAX, 4);
  }
  if (dest != Emit::EAX) {
    if (s == 8) RestoreReg(p, Emit::EDX);
    RestoreReg(p, Emit::EAX);
  }
  if (!inMemory) {
    reg386::BindReg(p, v, dest);
    t->result = Emit::RegPlacement{v, dest};
    t->goal = nt_reg;
  } else {
    if ((reg386::allowedRegs & Bit(Emit::EAX)) != 0) RegVar(Emit::EAX) = v;
    if (s == 8 && (reg386::allowedRegs & Bit(Emit::EDX)) != 0) RegVar(Emit::EDX) = v;
    t->result = Emit::RegPlacement{v, kNone};
    t->goal = nt_val;
  }
}

void IntBitsToFreg(ir::Proc& p, TREE* t, TREE* x, std::int32_t s) {
  RegOperandToHome(p, x);
  if (s < 4) s = 4;
  switch (x->goal) {
    case nt_mem: LoadReal(x->addrMode, s); break;
    case nt_reg: {
      EnsureReg(p, x->result, Allowed(s), s);
      reg386::ReleaseReg(p, x->result, s);
      Emit::AddrMode slot = Slot(p, s);
      if (s == 8) {
        Emit::GenStoreReg(Plus(slot, 4), Emit::EDX, 4);
        Emit::GenStoreReg(slot, Emit::EAX, 4);
      } else {
        Emit::GenStoreReg(slot, x->result.reg, 4);
      }
      LoadReal(slot, s);
      break;
    }
    default: NC_FAIL(nc::kAssertBackEnd);
  }
  IncFloats(p);
  t->goal = nt_freg;
  Pushed(p, VarOf(p, t));
}

void FregToIntBits(ir::Proc& p, TREE* t, TREE* x, std::int32_t s) {
  if (s == 10) s = 12;
  std::int32_t v = -1;
  std::uint8_t dest;
  if (t->IsLeaf()) {
    dest = reg386::ChooseReg(p, 0x0F, s);
  } else {
    v = ResultVar(t);
    dest = reg386::ChooseResultReg(p, v, 0x0F, s == 8);
  }
  Emit::AddrMode slot = Slot(p, s);
  CheckTos(p, VarOf(p, x), 0);
  PopInto(p, slot, s);
  if (s == 8) LoadPair(p, slot);
  else Emit::GenLoadZeroExt(dest, slot, 4);
  reg386::BindReg(p, v, dest);
  t->result = Emit::RegPlacement{v, dest};
  t->goal = nt_reg;
}

// ---------------------------------------------------------------------------
// Stores

void StoreFreg(ir::Proc& p, TREE* d, TREE* x, std::int32_t s) {
  NC_STANDIN(StoreFreg, p, d, x, s);
  reg386::CheckAddrModeRegs(p, d);
  UseAddr(p, d);
  CheckTos(p, VarOf(p, x), 0);
  PopInto(p, d->addrMode, s);
}

void CopyFloatMem(ir::Proc& p, TREE* d, TREE* x, std::int32_t s) {
  Emit::AddrMode target = d->addrMode;
  TREE* src = x;
  if (x->op == ir::o_loadmem) {
    src = x->kid[0];
  } else if (std::int32_t v = LeafVar(x); v >= 0) {
    TREE* def = defTrees.empty() ? nullptr : DefTree(v);
    if (def != nullptr && def->op == ir::o_loadmem && def->goal == nt_mem) src = def->kid[0];
  }
  Emit::AddrMode source;
  if (src->goal == nt_addr) {
    source = src->addrMode;
    DropNonRegPlacements(p, source);
  } else if (!src->IsLeaf()) {
    AddrOfVar(p, source, ResultVar(src));
  } else {
    AddrOfVar(p, source, LeafVar(src));
  }
  std::uint8_t r = reg386::ChooseReg(p, GeneralRegs(), 4);
  MemCopy(p, target, source, r, s);
}

void StoreRealConst(ir::Proc& p, TREE* d, TREE* c, std::int32_t s) {
  NC_STANDIN(StoreRealConst, p, d, c, s);
  reg386::CheckAddrModeRegs(p, d);
  LoadAddrRegs(p, d->addrMode);
  std::uint8_t r = kNone;
  if ((reg386::allowedRegs & reg386::defaultRegs) != 0 && opAttrs::target_cpu > Options::cpu_486) {
    r = reg386::ChooseReg(p, reg386::defaultRegs, 4);
    GiveBack(r);
  }
  reg386::ReleaseAddrRegs(p, d->addrMode);
  Emit::GenStoreRealConst(d->addrMode, nc::Nil(c->operand)->Value(), r, s);
}

// ---------------------------------------------------------------------------
// Arithmetic and functions

void FloatArith(ir::Proc& p, TREE* t, TREE* a, TREE* b, std::uint8_t kind, bool reversed, std::int32_t s) {
  NC_STANDIN(FloatArith, p, t, a, b, kind, reversed, s);
  OntoStack(p, a);
  std::uint8_t opcode = TriadOf(t)->op;
  std::uint8_t op = X87ArithCode(opcode, reversed);
  switch (kind) {
    case nt_mem:
      CheckTos(p, VarOf(p, a), 0);
      if (a->IsLeaf() && b->IsLeaf() && LeafVar(a) >= 0 && LeafVar(a) == LeafVar(b)) {
        Emit::GenFArithSt(op, 0);  // x * x: the operand is on top already
      } else {
        UseAddr(p, b);
        E().FArithMem(op, b->addrMode, s);
      }
      break;
    case nt_freg: {
      // ST(1) := ST(1) op' ST(0), popped: with b on top (reversed) that is
      // a op b, with a on top the operation's reverse form gives it.
      std::uint8_t op2 = X87ArithCode(opcode, !reversed);
      CheckTos(p, VarOf(p, reversed ? b : a), 0);
      CheckTos(p, VarOf(p, reversed ? a : b), 1);
      Emit::GenFArithPop(op2, 1);
      --Emit::x87Depth;
      PopTOS(p);
      break;
    }
    case nt_imm:
      CheckTos(p, VarOf(p, a), 0);
      Emit::GenFArithConst(op, nc::Nil(b->operand)->Value(), s);
      break;
    case kIntMemForm:
      CheckTos(p, VarOf(p, a), 0);
      UseAddr(p, b);
      E().FIArithMem(op, b->addrMode, s);
      break;
    default: NC_FAIL(nc::kNoBranch);
  }
  ResultOnTop(p, t);
}

void FloatBinFunc(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool reversed) {
  NC_STANDIN(FloatBinFunc, p, t, a, b, reversed);
  std::int32_t n = UsesReg(p, a, Emit::EAX) + UsesReg(p, b, Emit::EAX);
  OntoStack(p, a);
  ir::Triade* x = TriadOf(t);
  std::int32_t va = VarOf(p, a), vb = VarOf(p, b);
  switch (x->op) {
    case ir::o_atan2:
      // FPATAN: ST(0) := arctan(ST(1) / ST(0)), popped; b below a's top.
      if (!reversed) {
        Emit::GenFXCH();
        SwapTOS(p);
      }
      CheckTos(p, vb, 0);
      CheckTos(p, va, 1);
      E().FOp(Emit::fx_fpatan);
      --Emit::x87Depth;
      PopTOS(p);
      PopTOS(p);
      break;
    case ir::o_mod:
    case ir::o_rem:
      if (reversed) {
        Emit::GenFXCH();
        SwapTOS(p);
      }
      NC_ASSERT_CODE(ir::IsFloatOpOfSet(x), nc::kAssertBackEnd);
      SaveEAX(p, n);  // the loop reads the status word through AX
      CheckTos(p, va, 0);
      CheckTos(p, vb, 1);
      Emit::GenFPremLoop(x->op == ir::o_mod);
      PopTOS(p);
      PopTOS(p);
      RestoreEAX(p);
      break;
    default: NC_FAIL(nc::kNoBranch);
  }
  t->goal = nt_freg;
  PushTOS(p, VarOf(p, t));
}

void FloatFunc(ir::Proc& p, TREE* t, TREE* x) {
  CheckTos(p, VarOf(p, x), 0);
  switch (TriadOf(t)->op) {
    case ir::o_abs: Emit::GenFAbs(); break;
    case ir::o_neg: Emit::GenFNeg(); break;
    case ir::o_sin: FTrigOp(p, t, Emit::fx_fsin); break;
    case ir::o_cos: FTrigOp(p, t, Emit::fx_fcos); break;
    case ir::o_tan: FTrigOp(p, t, Emit::fx_fptan); break;
    case ir::o_atan:
      E().FOp(Emit::fx_fld1);
      E().FOp(Emit::fx_fpatan);
      ReserveX87Depth(p, 1);
      break;
    case ir::o_exp:
      Emit::GenFExp();
      ReserveX87Depth(p, 2);
      break;
    case ir::o_sqrt: E().FOp(Emit::fx_fsqrt); break;
    case ir::o_log:
      E().FOp(Emit::fx_fldln2);
      E().FOp(Emit::fx_fxch1);
      E().FOp(Emit::fx_fyl2x);
      ReserveX87Depth(p, 1);
      break;
    case ir::o_rint: E().FOp(Emit::fx_frndint); break;
    case ir::o_unk4f: NC_FAIL(nc::kAssertBackEnd);
    default: NC_FAIL(nc::kNoBranch);
  }
  ResultOnTop(p, t);
}

void FloatSignOpMem(ir::Proc& p, TREE* m, ir::Triade* x) {
  UseAddr(p, m);
  std::int32_t s = x->resSize == 12 ? 10 : x->resSize;
  Emit::AddrMode sign = Plus(m->addrMode, s - 1);
  if (x->op == ir::o_abs) E().BinOpMemImm(Emit::op_and, sign, 0x7F, 1);
  else E().BinOpMemImm(Emit::op_xor, sign, 0x80, 1);
}

void FregToVal(ir::Proc& p, TREE* t, std::int32_t s) {
  std::int32_t v = VarOf(p, t);
  if (v >= 0 && (Color::IsColoured(v) || p.vars[static_cast<std::size_t>(v)].firstUse != nullptr)) {
    Emit::AddrMode home;
    AddrOfVar(p, home, v);
    E().FStpMem(home, s);
  } else {
    E().FStpSt(0);  // nobody reads the value
  }
  --Emit::x87Depth;
  PopTOS(p);
  t->goal = nt_val;
}

// ---------------------------------------------------------------------------
// Compare and branch

namespace {

// The condition bits tested after FSTSW AX (C0 0x01, C2 0x04, C3 0x40) and
// the condition of TEST AH, mask under which the branch is taken.  The
// comparison is of the x87 top with the other operand; top is the left
// operand unless swapped.  An unordered result sets C0, C2 and C3.
void CompareMask(bool le, bool swapped, bool nan, std::uint8_t& mask, std::uint8_t& cc) {
  if (!le) {
    mask = nan ? 0x40 : 0x44;
    cc = nan ? Emit::cc_ne : Emit::cc_np;
  } else if (!swapped) {
    mask = 0x41;  // exactly one of less and equal; both is unordered
    cc = nan ? Emit::cc_ne : Emit::cc_np;
  } else {
    mask = nan ? 0x05 : 0x01;  // the top greater or equal
    cc = nan ? Emit::cc_p : Emit::cc_e;
  }
}

}  // namespace

void FloatCompareBranch(ir::Proc& p, TREE* t, TREE* b, std::uint8_t kind, std::int32_t s, bool le, bool swapped,
                        bool nan) {
  ir::Triade* x = TriadOf(t);
  AdjustSP(p);
  NC_ASSERT_CODE(ir::IsFloatOpOfSet(x), nc::kAssertBackEnd);
  // An 8-byte integer has no FICOMP: it is loaded with FILD QWORD and
  // compared with FCOMPP, the integer on top, so the sense turns round.
  bool longInt = kind == kIntMemForm && s == 8;
  std::uint8_t mask, cc;
  CompareMask(le, longInt ? !swapped : swapped, nan, mask, cc);
  // The status word goes through AX: EAX is saved when it holds more than
  // the compare's own operand uses.
  std::int32_t n = UsesReg(p, b, Emit::EAX);
  if (t->kid[1] != b) n += UsesReg(p, t->kid[1], Emit::EAX);
  SaveEAX(p, n);
  TREE* top = swapped ? t->kid[1] : t->kid[0];
  CheckTos(p, VarOf(p, top), 0);
  switch (kind) {
    case nt_mem:
      UseAddr(p, b);
      E().FCompMem(b->addrMode, s);
      break;
    case nt_freg:
      CheckTos(p, VarOf(p, swapped ? t->kid[0] : t->kid[1]), 1);
      E().FCompp();
      --Emit::x87Depth;
      PopTOS(p);
      break;
    case nt_imm: E().FCompConst(nc::Nil(b->operand)->Value(), s); break;
    case kIntMemForm:
      UseAddr(p, b);
      if (longInt) {
        E().FIldMem(b->addrMode, 8);
        IncFloats(p);
        E().FCompp();
        --Emit::x87Depth;
      } else {
        E().FIcompMem(b->addrMode, s);
      }
      break;
    default: NC_FAIL(nc::kNoBranch);
  }
  --Emit::x87Depth;
  PopTOS(p);
  Emit::GenFCondToFlags(mask, cc);
  RestoreEAX(p);
  LinkProc::nodes[static_cast<std::size_t>(nc::Idx(x->node, LinkProc::nodes.size()))].cond = cc;
}

void FloatZeroTest(ir::Proc& p, TREE* m, std::int32_t s) {
  NC_STANDIN(FloatZeroTest, p, m, s);
  AdjustSP(p);
  reg386::CheckAddrModeRegs(p, m);
  LoadAddrRegs(p, m->addrMode);
  switch (s) {
    case 4: E().TestMemImm(m->addrMode, 0x7FFFFFFF, 4); break;
    case 8: {
      // ZF exactly when every bit but the sign is zero: +0.0 and -0.0.
      std::uint8_t r = reg386::ChooseReg(p, GeneralRegs(), 4);
      GiveBack(r);
      Emit::GenLoadZeroExt(r, Plus(m->addrMode, 4), 4);
      E().BinOpImm(Emit::op_and, r, 0x7FFFFFFF, 4);
      E().BinOpMem(Emit::op_or, r, m->addrMode, 4);
      break;
    }
    default: NC_FAIL(nc::kAssertBackEnd);
  }
  reg386::ReleaseAddrRegs(p, m->addrMode);
}

}  // namespace r386
