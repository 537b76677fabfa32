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
//
// Java's values.  The x87 runs at 53-bit precision, round to nearest (the
// run time sets the control word so and generated code never changes it),
// with the x87's wide exponent range.  A result is marked with the
// rounding it still needs (X87Rounding, r386.h) and gets it where it
// matters: a store of its type's size rounds it for nothing; before
// anything else uses it -- an operation, a compare, a return in ST(0) --
// it goes through a store of its type and a load back (Settle), and a
// value under a new push is settled first, so that operations rarely find
// an unsettled operand below the top.  A double that lacks only its range
// is stored and kept: the load back follows only where the store gave an
// infinity (or the value was one, or NaN).  Why this gives Java's results:
// - a sum or difference of doubles is rounded to 53 bits with unbounded
//   exponent; a result below the double normal range is a multiple of
//   the least denormal, so exact, and the 8-byte store gives the
//   overflow's infinity: one rounding, kDoubleRange.
// - a product or quotient of doubles could round twice where the double
//   is denormal (53 bits, then the denormal's fewer).  One operand is
//   scaled by 2^-15360 first (for a divisor, the quotient by 2^15360):
//   the double's least normal then maps to the x87's least normal, and
//   the x87's denormal rounding at 53-bit precision keeps the bits the
//   double denormal keeps, at the same place, so the scaled result is
//   rounded once, at the double's precision and denormal step; scaling
//   back by 2^15360 is exact.  What remains is the overflow: kDoubleRange.
//   A power of two constant as the factor or divisor makes the result
//   exact at 53 bits, so the 8-byte store is its one rounding
//   (kToDouble); where it does not make the magnitude smaller the result
//   is a double unless beyond the range (kDoubleRange).  An integer of
//   at most 32 bits just converted, so scaled, is a double already while
//   the power keeps it from 2^-1022 to 2^1023.  A power of two as the
//   dividend gives no exact quotient.
// - where the operands' known magnitudes (constants, integers and floats
//   converted, and what is computed from them) keep a sum, difference,
//   product or quotient of doubles in the double's normal range, or make
//   it zero, an infinity or NaN, the 53-bit result is the double as it
//   stands: no scaling and no test (ResultMagnitude).
// - where the doubles read from memory are not known, the range guard
//   (further below) checks their exponents with integer instructions as
//   they are read; an operation that a window of exponents keeps in range
//   skips its test and scaling when every leaf checked lay in the window.
// - float operations run at 53 bits and are rounded by the 4-byte store:
//   a product of floats is exact in 53 bits; for a sum, difference and
//   quotient, rounding to 53 bits and then to 24 gives the one rounding
//   to 24, as 53 >= 2 * 24 + 2 (and a float denormal result is exact or
//   lies too far from a midpoint of the float's step for the first
//   rounding to reach it).
// - FILD loads an integer exactly; int to float and long to float or
//   double are rounded by the store of the type.
#include <algorithm>
#include <cmath>
#include <limits>

#include "natcomp/ir/ir.h"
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

void BeforePush(ir::Proc& p);
void CheckWindowLeaf(ir::Proc& p, TREE* leaf, const Emit::AddrMode& am, std::int32_t size,
                     std::uint32_t avoid = 0);

// FLD of a real in memory; never merged with a store before it.
void LoadReal(ir::Proc& p, const Emit::AddrMode& am, std::int32_t size) { Emit::GenFLoad(E(p), am, size, true); }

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
  if (Frame(p).floatDepth >= 8) reg386::FatalFault(951, xiEnv::nullPos);
  PushTOS(p, v);
}

// A memory operand a (goal nt_mem) pushed onto the x87 stack; an operand
// already there stays.
void OntoStack(ir::Proc& p, TREE* a) {
  switch (a->goal) {
    case nt_freg: break;
    case nt_mem:
      BeforePush(p);
      LoadAddrRegs(p, a->addrMode);
      CheckWindowLeaf(p, a, a->addrMode, a->size);
      reg386::ReleaseAddrRegs(p, a->addrMode);
      LoadReal(p, a->addrMode, a->size);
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

// The high word of a stored double compared with these tells an infinity
// or NaN (exponent field all ones): a positive one is not less (signed)
// than the first, a negative one not below (unsigned) the second.
constexpr std::int32_t kPositiveBeyond = 0x7FF00000;
constexpr std::int32_t kNegativeBeyond = static_cast<std::int32_t>(0xFFF00000u);
// The high word shifted left by one is not below (unsigned) this exactly
// when the exponent field is all ones.
constexpr std::int32_t kBeyondShifted = static_cast<std::int32_t>(0xFFE00000u);

// The FSTP that takes a value off the stack.
void PopInto(ir::Proc& p, const Emit::AddrMode& am, std::int32_t size) {
  E(p).FStpMem(am, size);
  --Code(p).x87Depth;
  PopTOS(p);
}

// The top rounded to its type through a store of the type and a load back;
// answers the size of the store (0 when the top needed none) and leaves
// the slot's address in `slot`, where the value stays until the scratch
// slot is used again.
// Without `keepSlot` the slot's content is not needed after the rounding:
// a double that lacks only its range is then tested in one branch, the
// high word shifted left by one (the exponent field on top) and compared,
// and where it is an infinity or NaN the top is stored again and loaded.
std::int32_t RoundTopIn(ir::Proc& p, Emit::AddrMode& slot, bool keepSlot = true) {
  std::uint8_t r = RoundingAt(p, 0);
  if (r == kRounded) return 0;
  std::int32_t size = r == kToFloat ? 4 : 8;
  slot = Slot(p, size);
  if (r == kDoubleRange && !keepSlot) {
    E(p).FStMem(slot, size);
    E(p).ForgetFlags2();
    Emit::AddrMode high = Plus(slot, 4);
    E(p).ShiftMemImm(Emit::sh_shl, high, 1, 4);
    E(p).BinOpMemImm(Emit::op_cmp, high, kBeyondShifted, 4);
    std::int32_t done = E(p).JccForward(Emit::cc_b);
    E(p).FStpMem(slot, size);
    LoadReal(p, slot, size);
    E(p).PlaceForward(done);
    E(p).ForgetFlags();
  } else if (r == kDoubleRange) {
    // The top is the double unless it lies beyond the double range: the
    // 8-byte store (which keeps the top) gives an infinity there, and
    // only then is the top replaced by the stored value.
    E(p).FStMem(slot, size);
    E(p).ForgetFlags2();
    Emit::AddrMode high = Plus(slot, 4);
    E(p).BinOpMemImm(Emit::op_cmp, high, kPositiveBeyond, 4);
    std::int32_t beyond = E(p).JccForward(Emit::cc_ge);
    E(p).BinOpMemImm(Emit::op_cmp, high, kNegativeBeyond, 4);
    std::int32_t done = E(p).JccForward(Emit::cc_b);
    E(p).PlaceForward(beyond);
    E(p).FStpSt(0);
    LoadReal(p, slot, size);
    E(p).PlaceForward(done);
    E(p).ForgetFlags();
  } else {
    E(p).FStpMem(slot, size);
    LoadReal(p, slot, size);
  }
  SetRoundingOfTop(p, kRounded);
  return size;
}

void RoundTop(ir::Proc& p) {
  Emit::AddrMode slot;
  RoundTopIn(p, slot, false);
}

// A store of size s takes a value whose rounding is r: does it give the
// Java value?  A store of the type's size rounds once; a double that lacks
// only its range goes to a float by the 4-byte store as the double would.
bool StoreRounds(std::uint8_t r, std::int32_t s) {
  switch (r) {
    case kRounded: return true;
    case kToFloat: return s == 4;
    case kToDouble: return s == 8;
    case kDoubleRange: return s == 4 || s == 8;
    default: NC_FAIL(nc::kNoBranch);
  }
}

// The value at offset offs (0 or 1) rounded where it is still unsettled.
void Settle(ir::Proc& p, std::int32_t offs) {
  if (RoundingAt(p, offs) == kRounded) return;
  if (offs == 0) {
    RoundTop(p);
    return;
  }
  NC_ASSERT_CODE(offs == 1, nc::kAssertBackEnd);
  Emit::GenFXCH(E(p));
  SwapTOS(p);
  RoundTop(p);
  Emit::GenFXCH(E(p));
  SwapTOS(p);
}

// Before a value is pushed: the value it covers settled.
void BeforePush(ir::Proc& p) {
  if (Frame(p).floatDepth > 0) Settle(p, 0);
}

}  // namespace

void SettleForStore(ir::Proc& p, std::int32_t s) {
  if (!StoreRounds(RoundingAt(p, 0), s)) RoundTop(p);
}

void SettleTop(ir::Proc& p) { Settle(p, 0); }

void ForgetRangeGuard(ir::Proc& p) { Frame(p).guard = FrameState::RangeGuard{}; }

// ---------------------------------------------------------------------------
// Loads

void LoadFreg(ir::Proc& p, TREE* t, TREE* m, std::int32_t s) {
  reg386::CheckAddrModeRegs(p, m);
  BeforePush(p);
  LoadAddrRegs(p, m->addrMode);
  CheckWindowLeaf(p, t, m->addrMode, s);
  reg386::ReleaseAddrRegs(p, m->addrMode);
  LoadReal(p, m->addrMode, s);
  IncFloats(p);
  t->goal = nt_freg;
  Pushed(p, VarOf(p, t));
}

void FloatConstToFreg(ir::Proc& p, TREE* t, std::int32_t s) {
  BeforePush(p);
  Emit::GenFLoadConst(E(p), nc::Nil(t->operand)->Value(), s);
  IncFloats(p);
  t->goal = nt_freg;
  Pushed(p, -1);
}

void ParamToFreg(ir::Proc& p, TREE* t) {
  ir::Triade* x = TriadOf(t);
  BeforePush(p);
  Emit::AddrMode a;
  AddrOfFrameSlot(p, a, opProcs::param_offset(p.procNo, x->aux1));
  LoadReal(p, a, x->resSize);
  IncFloats(p);
  t->goal = nt_freg;
  Pushed(p, VarOf(p, t));
  MarkParamsHomed(p);
}

// ---------------------------------------------------------------------------
// Integers and floats

void IntToFloat(ir::Proc& p, TREE* t, TREE* x, std::uint8_t c, std::int32_t s) {
  NC_SUBSTITUTE(IntToFloat, p, t, x, c, s);
  BeforePush(p);
  RegOperandToHome(p, x);
  bool mem = x->goal == nt_mem;
  bool isSigned = c == ir::tc_int;
  if (x->goal == nt_imm) {
    // A long constant: its two words stored to an 8-byte slot for FILD.
    // It takes no register: through EDX:EAX it would need the pair while
    // the other operands of its statement may hold it, and a procedure
    // without long variables keeps nothing out of the pair for it.
    NC_ASSERT_CODE(s == 8 && isSigned, nc::kAssertBackEnd);
    ir::Param* q = nc::Nil(x->operand);
    Emit::AddrMode slot = Slot(p, 8);
    E(p).StoreImm(slot, static_cast<std::int32_t>(nc::Nil(q->Value())->get_word(0)), 4);
    E(p).StoreImm(Plus(slot, 4), static_cast<std::int32_t>(nc::Nil(q->Value())->get_word(1)), 4);
    E(p).FIldMem(slot, 8);
  } else if (s != 8) {
    NC_ASSERT_CODE(mem || x->goal == nt_reg, nc::kAssertBackEnd);
    if (mem && isSigned && s >= 2) {
      E(p).FIldMem(x->addrMode, s);
    } else {
      // The value as a 32-bit integer in r, stored to a slot for FILD.
      NC_ASSERT_CODE(isSigned || s < 4, nc::kAssertBackEnd);  // FILD DWORD is signed
      std::uint8_t r;
      if (mem) {
        r = reg386::ChooseReg(p, TempRegs(p), 4);
        if (s == 4) Emit::GenLoadZeroExt(E(p), r, x->addrMode, 4);
        else if (!isSigned) Emit::GenLoadZeroExtByAnd(E(p), r, x->addrMode, 4, s);
        else Emit::GenLoadSignExt(E(p), r, x->addrMode, 4, s);
      } else {
        EnsureReg(p, x->result, Allowed(s), s);
        reg386::ReleaseReg(p, x->result, 4);
        r = WholeOperandReg(p, x, s, isSigned);
      }
      Emit::AddrMode slot = Slot(p, 4);
      Emit::GenStoreReg(E(p), slot, r, 4);
      E(p).FIldMem(slot, 4);
      if (mem) GiveBack(p, r);
    }
  } else if (mem && isSigned) {
    E(p).FIldMem(x->addrMode, 8);
  } else {
    NC_ASSERT_CODE(mem || x->goal == nt_reg, nc::kAssertBackEnd);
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
    Emit::GenStoreReg(E(p), slot, Emit::EAX, 4);
    Emit::GenStoreReg(E(p), Plus(slot, 4), Emit::EDX, 4);
    E(p).FIldMem(slot, 8);
    if (mem) {
      GiveBack(p, Emit::EAX);
      GiveBack(p, Emit::EDX);
    }
  }
  Pushed(p, VarOf(p, t));
  IncFloats(p);
  t->goal = nt_freg;
  // Exact on the stack; the store of the type rounds an integer wider
  // than its significand (more than 16 bits for a float, 32 for a double).
  std::int32_t rs = TriadOf(t)->resSize;
  if (rs == 4 && s > 2) SetRoundingOfTop(p, kToFloat);
  else if (rs == 8 && s > 4) SetRoundingOfTop(p, kToDouble);
}

void FloatToInt(ir::Proc& p, TREE* t, TREE* x, std::uint8_t c, std::int32_t s) {
  NC_SUBSTITUTE(FloatToInt, p, t, x, c, s);
  NC_ASSERT_CODE(c == ir::tc_int && (s == 4 || s == 8), nc::kAssertBackEnd);
  switch (x->goal) {
    case nt_freg:
      // A 4-byte operand is converted from memory, where it has its own
      // precision; a constant loaded onto the stack has it already.
      NC_ASSERT_CODE(TriadOf(t)->opSize == 8 || p386::IsRealConstLeaf(p, x), nc::kAssertBackEnd);
      CheckTos(p, VarOf(p, x), 0);
      SettleForStore(p, 8);  // the routine takes the value by an 8-byte store
      break;
    case nt_mem:
      OntoStack(p, x);
      break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
  std::int32_t v = ResultVar(t);
  NC_ASSERT_CODE(v >= 0, nc::kAssertBackEnd);
  bool inMemory = Loc(p, v).kind == nt_val;
  std::uint8_t dest = reg386::RegForVar(p, Emit::EAX, v, true, true, true);
  if (Loc(p, v).kind == nt_reg && Loc(p, v).reg != kNone) dest = Loc(p, v).reg;
  if (dest != Emit::EAX) {
    SaveReg(p, Emit::EAX, 0);
    if (s == 8) SaveReg(p, Emit::EDX, 0);
  }
  Emit::GenFloatToInt(E(p), false, s);
  --Code(p).x87Depth;
  PopTOS(p);
  reg386::Regs(p).usedRegs |= Bit(Emit::EAX) | (s == 8 ? Bit(Emit::EDX) : 0u);
  if ((reg386::Regs(p).allowedRegs & Bit(Emit::EAX)) != 0) RegVar(p, Emit::EAX) = -1;
  if (s == 8 && (reg386::Regs(p).allowedRegs & Bit(Emit::EDX)) != 0) RegVar(p, Emit::EDX) = -1;
  if (inMemory) {
    Emit::AddrMode home;
    AddrOfVar(p, home, v);
    Emit::GenStoreReg(E(p), home, Emit::EAX, 4);
    if (s == 8) Emit::GenStoreReg(E(p), Plus(home, 4), Emit::EDX, 4);
  } else if (dest != Emit::EAX) {
    Emit::GenMoveRR(E(p), dest, Emit::EAX, 4);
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
    if ((reg386::Regs(p).allowedRegs & Bit(Emit::EAX)) != 0) RegVar(p, Emit::EAX) = v;
    if (s == 8 && (reg386::Regs(p).allowedRegs & Bit(Emit::EDX)) != 0) RegVar(p, Emit::EDX) = v;
    t->result = Emit::RegPlacement{v, kNone};
    t->goal = nt_val;
  }
}

void IntBitsToFreg(ir::Proc& p, TREE* t, TREE* x, std::int32_t s) {
  BeforePush(p);
  RegOperandToHome(p, x);
  if (s < 4) s = 4;
  switch (x->goal) {
    case nt_mem: LoadReal(p, x->addrMode, s); break;
    case nt_reg: {
      EnsureReg(p, x->result, Allowed(s), s);
      reg386::ReleaseReg(p, x->result, s);
      Emit::AddrMode slot = Slot(p, s);
      if (s == 8) {
        Emit::GenStoreReg(E(p), Plus(slot, 4), Emit::EDX, 4);
        Emit::GenStoreReg(E(p), slot, Emit::EAX, 4);
      } else {
        Emit::GenStoreReg(E(p), slot, x->result.reg, 4);
      }
      LoadReal(p, slot, s);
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
  SettleForStore(p, s);
  PopInto(p, slot, s);
  if (s == 8) LoadPair(p, slot);
  else Emit::GenLoadZeroExt(E(p), dest, slot, 4);
  reg386::BindReg(p, v, dest);
  t->result = Emit::RegPlacement{v, dest};
  t->goal = nt_reg;
}

// ---------------------------------------------------------------------------
// Stores

void StoreFreg(ir::Proc& p, TREE* d, TREE* x, std::int32_t s) {
  NC_SUBSTITUTE(StoreFreg, p, d, x, s);
  reg386::CheckAddrModeRegs(p, d);
  UseAddr(p, d);
  CheckTos(p, VarOf(p, x), 0);
  SettleForStore(p, s);
  PopInto(p, d->addrMode, s);
}

void CopyFloatMem(ir::Proc& p, TREE* d, TREE* x, std::int32_t s) {
  Emit::AddrMode target = d->addrMode;
  TREE* src = x;
  if (x->op == ir::o_loadmem) {
    src = x->kid[0];
  } else if (std::int32_t v = LeafVar(x); v >= 0) {
    TREE* def = RDefs::Trees(p).defTrees.empty() ? nullptr : DefTree(p, v);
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
  std::uint8_t r = reg386::ChooseReg(p, TempRegs(p), 4);
  MemCopy(p, target, source, r, s);
}

void StoreRealConst(ir::Proc& p, TREE* d, TREE* c, std::int32_t s) {
  NC_SUBSTITUTE(StoreRealConst, p, d, c, s);
  reg386::CheckAddrModeRegs(p, d);
  LoadAddrRegs(p, d->addrMode);
  std::uint8_t r = kNone;
  if ((reg386::Regs(p).allowedRegs & reg386::Regs(p).defaultRegs) != 0 && opAttrs::target.target_cpu > Options::cpu_486) {
    r = reg386::ChooseReg(p, reg386::Regs(p).defaultRegs, 4);
    GiveBack(p, r);
  }
  reg386::ReleaseAddrRegs(p, d->addrMode);
  Emit::GenStoreRealConst(E(p), d->addrMode, nc::Nil(c->operand)->Value(), r, s);
}

// ---------------------------------------------------------------------------
// Arithmetic and functions

namespace {

// The scale of double products and quotients: the double's least normal
// exponent (-1022) times 2^-kScale is the x87's (-16382).
constexpr std::int32_t kScale = 16383 - 1023;

// The top times 2^e (the 10-byte constant pushed and multiplied in).
void ScaleTop(ir::Proc& p, std::int32_t e) {
  E(p).FLdPow2(e);
  ReserveX87Depth(p, 1);
  Emit::GenFArithPop(E(p), Emit::f_mul, 1);
}

// An address through no register but the frame's (statics, frame slots):
// what it names can be read again later in the sequence.
bool FixedAddr(ir::Proc& p, const Emit::AddrMode& am) {
  auto fixed = [&p](std::uint8_t r) { return r == Emit::kNoReg || r == Code(p).frameReg; };
  return fixed(am.Base()) && fixed(am.Index());
}

// An address whose registers are in place: making it usable emits no
// code, so it writes no register another address still needs.
bool AddrInPlace(const Emit::AddrMode& am) {
  auto ready = [](const Emit::RegPlacement& pl) { return (pl.reg == kNone && pl.var < 0) || IsReg(pl.reg); };
  return ready(am.base) && ready(am.index);
}

// A double product or quotient of the top and b, rounded once, where most
// results take the short way: the x87's result (53 bits, exact exponent)
// is stored as a double, which is its one rounding unless the stored
// exponent field is 0 or 1.  Below the double's least normal the 8-byte
// store may round a second time (53 bits, then the denormal's step), and
// a result just under the least normal may round up to it that way: the
// stored value is then 2^-1022 where the once-rounded one is the largest
// denormal.  In those cases the operation runs again on the scaled
// operand (head of this file) and its result is stored over the first;
// overflow needs nothing, as the store gives the infinity a double
// rounding gives.  Without `home` the first store keeps the result on the
// stack, where it is the double whenever the stored exponent field lies
// from 2 to 0x7FE (no load back on the usual path: under emulation a load
// of a double costs more than the integer test); for the fields 0, 1 and
// 0x7FF the second try runs, stored and loaded back, the same product
// beyond the range (the store gives its infinity).  With `home` the stores
// go to that home and the value stays there, off the stack.  The operand
// on top comes again
// from `again`, its memory (with `upperSlot` the scratch slot it was
// rounded through), or else from a copy kept below the result.  With
// `square` b is the value on top read from the same memory (x * x): the
// first try takes it from the top instead of reading the memory again;
// the second, whose top is scaled, reads b's memory.
void CheckedProduct(ir::Proc& p, TREE* b, std::uint8_t kind, std::uint8_t op, std::int32_t s,
                    const Emit::AddrMode* again, std::int32_t againSize, const Emit::AddrMode* home,
                    bool upperSlot, bool square, bool addrReady) {
  auto operate = [&] {
    switch (kind) {
      case nt_mem: E(p).FArithMem(op, b->addrMode, s); break;
      case nt_imm: Emit::GenFArithConst(E(p), op, nc::Nil(b->operand)->Value(), s); break;
      case kIntMemForm: E(p).FIArithMem(op, b->addrMode, s); break;
      default: NC_FAIL(nc::kNoBranch);
    }
  };
  if (kind != nt_imm && !addrReady) UseAddr(p, b);
  if (again == nullptr) {
    E(p).FLdSt(0);
    ReserveX87Depth(p, 2);  // the copy, and in the second try its copy and the scale
  }
  if (square) Emit::GenFArithSt(E(p), op, 0);
  else operate();
  // The upper half of a 16-byte scratch area when the lower one holds the
  // operand read again.
  Emit::AddrMode slot;
  if (home != nullptr) slot = *home;
  else if (upperSlot) AddrOfFrameSlot(p, slot, ReserveFrameArea(p, 16, 8) + 8);
  else slot = Slot(p, 8);
  std::int32_t done;
  if (home == nullptr) {
    // The product stays on the stack where the store kept it exactly: an
    // exponent field from 2 to 0x7FE.  The field f, moved to the top of
    // the high word (the word shifted left by one) and raised by one, is
    // below 3 exactly for 0x7FF, 0 and 1; the scratch word's value is not
    // needed after the test.  Beyond the range (0x7FF) the second try
    // gives the same product, which its store makes the infinity.
    E(p).FStMem(slot, 8);
    E(p).ForgetFlags2();
    Emit::AddrMode high = Plus(slot, 4);
    E(p).ShiftMemImm(Emit::sh_shl, high, 1, 4);
    E(p).BinOpMemImm(Emit::op_add, high, 0x00200000, 4);
    E(p).BinOpMemImm(Emit::op_cmp, high, 0x00600000, 4);
    done = E(p).JccForward(Emit::cc_ae);
    E(p).FStpSt(0);
  } else {
    E(p).FStpMem(slot, 8);
    E(p).ForgetFlags2();
    E(p).TestMemImm(Plus(slot, 4), 0x7FE00000, 4);  // exponent field 2 or more
    done = E(p).JccForward(Emit::cc_ne);
  }
  if (again != nullptr) LoadReal(p, *again, againSize);
  else E(p).FLdSt(0);
  ScaleTop(p, op == Emit::f_divr ? kScale : -kScale);
  operate();
  ScaleTop(p, kScale);
  E(p).FStpMem(slot, 8);
  if (home == nullptr) LoadReal(p, slot, 8);
  E(p).PlaceForward(done);
  E(p).ForgetFlags();
  if (home != nullptr) {
    if (again == nullptr) E(p).FStpSt(0);  // the copy of the operand
    return;
  }
  if (again == nullptr) E(p).FStpSt(1);
}

// Whether the value of variable v is read: its move off the x87 stack
// stores it into its home, else it is dropped.
bool HasReaders(ir::Proc& p, std::int32_t v) {
  return v >= 0 && (Color::IsColoured(p, v) || p.vars[static_cast<std::size_t>(v)].firstUse != nullptr);
}

// An address that may name memory of the frame local `local`.
bool MayTouchLocal(const Emit::AddrMode& am, std::int32_t local) {
  return am.local == local || am.locals != nullptr;
}

// Whether a product or quotient by a constant leaf b (the factor or the
// divisor) is exact at 53 bits with the x87's exponent, and then in `r`
// the rounding it still needs.  A power of two makes it exact: kToDouble,
// the 8-byte store its one rounding; a power of two that does not make
// the magnitude smaller (a factor of at least 1, a divisor of at most 1)
// keeps a double a double unless it goes beyond the range: kDoubleRange.
// With `fromInt` the other operand is an integer of at most 32 bits just
// converted (0, or a magnitude from 1 to 2^32): times 2^m it keeps at
// most 32 significant bits and, for -1022 <= m <= 991, lies from 2^-1022
// up to 2^1023, so the result is the double already (kRounded).  Any
// other constant: not exact.
bool ByPowerOfTwo(TREE* b, bool divisor, bool fromInt, std::uint8_t& r) {
  double v = nc::Nil(nc::Nil(b->operand)->Value())->get_longreal();
  int e = 0;
  if (!std::isfinite(v) || std::fabs(std::frexp(v, &e)) != 0.5) return false;
  int m = divisor ? 1 - e : e - 1;  // |v| = 2^(e-1)
  if (fromInt && m >= -1022 && m <= 991) r = kRounded;
  else r = (divisor ? std::fabs(v) <= 1 : std::fabs(v) >= 1) ? kDoubleRange : kToDouble;
  return true;
}

// Whether tree a is the conversion of an integer of at most 4 bytes to a
// double, which the x87 holds exactly.
bool ConvertedInt(TREE* a) {
  if (a->IsLeaf()) return false;
  ir::Triade* c = TriadOf(a);
  return c->op == ir::o_conv && c->opClass != ir::tc_float && c->opSize <= 4 && c->resClass == ir::tc_float &&
         c->resSize == 8;
}

// Whether a double operand is +0.0 or more, or NaN, as Java keeps it: a
// constant so signed, or a variable (of its one definition) defined as
// x * x of one variable, as the absolute value of a double, or as a join
// of such values (joins through joins are followed a few steps: a loop's
// join that reaches itself again is not).
bool NonNegativeDouble(ir::Proc& p, const ir::Param* x, std::int32_t steps);

// The one definition of double variable v, where the steps left allow
// following it; else NIL.
const ir::Triade* DoubleDef(ir::Proc& p, std::int32_t v, std::int32_t steps) {
  if (!p.inSSA || v < 0 || v >= p.nVars || steps <= 0) return nullptr;
  const ir::Triade* d = p.vars[static_cast<std::size_t>(v)].def;
  if (d == nullptr || d->tag != ir::tag_var || d->res != v || d->resClass != ir::tc_float || d->resSize != 8)
    return nullptr;
  return d;
}

bool NonNegativeDoubleVar(ir::Proc& p, std::int32_t v, std::int32_t steps) {
  const ir::Triade* d = DoubleDef(p, v, steps);
  if (d == nullptr) return false;
  switch (d->op) {
    case ir::o_mul:
      return d->params.size() == 2 && d->params[0]->kind == ir::pk_var && d->params[1]->kind == ir::pk_var &&
             d->params[0]->index == d->params[1]->index;
    case ir::o_abs: return d->opClass == ir::tc_float && d->opSize == 8;
    case ir::o_fi:
      if (d->params.empty()) return false;
      for (const ir::Param* x : d->params)
        if (!NonNegativeDouble(p, x, steps - 1)) return false;
      return true;
    default: return false;
  }
}

bool NonNegativeDouble(ir::Proc& p, const ir::Param* x, std::int32_t steps) {
  switch (x->kind) {
    case ir::pk_var: return NonNegativeDoubleVar(p, x->index, steps);
    case ir::pk_realconst: {
      double v = nc::Nil(x->Value())->get_longreal();
      return std::isnan(v) || !std::signbit(v);
    }
    default: return false;
  }
}

// The same of an operand tree: a variable leaf, or a square computed in
// the tree itself.
bool NonNegativeOperand(ir::Proc& p, TREE* a) {
  constexpr std::int32_t kSteps = 4;
  if (LeafVar(a) >= 0) return NonNegativeDoubleVar(p, LeafVar(a), kSteps);
  if (a->IsLeaf() || a->triad == nullptr) return false;
  const ir::Triade* d = a->triad;
  return d->op == ir::o_mul && d->resClass == ir::tc_float && d->resSize == 8 && d->params.size() == 2 &&
         d->params[0]->kind == ir::pk_var && d->params[1]->kind == ir::pk_var &&
         d->params[0]->index == d->params[1]->index;
}

// What is known of the Java value of a double: whether it may be finite
// and not zero (`some`), and then the least and the greatest magnitude it
// may have.  Zeros, NaN and the infinities may always occur: the x87 gives
// them as Java does (a zero operand, an infinite or NaN one, a division
// by zero), so no bound needs to exclude them.  A least magnitude below
// the double's least normal is taken as 0 (the value may then be anything
// down to the least denormal), so `lo` is either 0 or normal.
struct Magnitude {
  bool some = true;
  double lo = 0;
  double hi = std::numeric_limits<double>::max();
};

constexpr double kLeastNormal = 0x1p-1022;
constexpr double kMostFinite = std::numeric_limits<double>::max();
// The bounds computed below in doubles are widened by this relative step
// each time: it covers the rounding of their own arithmetic and that of
// the Java operation they describe (each at most 2^-53 of the value while
// the value is normal).
constexpr double kSlack = 0x1p-50;

// The magnitude with its bounds widened and made canonical.
Magnitude Widened(Magnitude m) {
  if (!m.some) {
    m.lo = 0;
    m.hi = 0;
    return m;
  }
  m.lo *= 1 - kSlack;
  m.hi *= 1 + kSlack;
  if (!(m.lo >= kLeastNormal)) m.lo = 0;
  if (!(m.hi <= kMostFinite)) m.hi = kMostFinite;  // beyond: an infinity
  return m;
}

Magnitude MagnitudeOf(ir::Proc& p, const ir::Param* x, std::int32_t steps);
Magnitude ResultMagnitude(std::uint8_t op, const Magnitude& a, const Magnitude& b, bool* inRange = nullptr);

// The magnitude of variable v from its one definition, followed through
// at most `steps` definitions (a loop's join that reaches itself again
// stays unknown).
Magnitude MagnitudeOfVar(ir::Proc& p, std::int32_t v, std::int32_t steps) {
  Magnitude unknown;
  const ir::Triade* d = DoubleDef(p, v, steps);
  if (d == nullptr) return unknown;
  std::int32_t n = static_cast<std::int32_t>(d->params.size());
  auto operand = [&](std::int32_t i) { return MagnitudeOf(p, d->params[i], steps - 1); };
  switch (d->op) {
    case ir::o_conv:
      if (n != 1) return unknown;
      if (d->opClass != ir::tc_float) {
        // An integer: 0, or a magnitude from 1 to 2^32 (2^64 for a long).
        if (d->opSize > 8) return unknown;
        return Magnitude{true, 1, d->opSize <= 4 ? 0x1p32 : 0x1p64};
      }
      // A float: from its least denormal up to its range.
      if (d->opSize == 4) return Magnitude{true, 0x1p-149, 0x1p128};
      if (d->opSize == 8) return operand(0);
      return unknown;
    case ir::o_assign:
    case ir::o_abs:
    case ir::o_neg:
      if (n != 1 || d->opClass != ir::tc_float || d->opSize != 8) return unknown;
      return operand(0);
    case ir::o_sqrt: {
      if (n != 1 || d->opClass != ir::tc_float || d->opSize != 8) return unknown;
      Magnitude a = operand(0);
      a.lo = std::sqrt(a.lo);
      a.hi = std::sqrt(a.hi);
      return Widened(a);
    }
    case ir::o_add:
    case ir::o_sub:
    case ir::o_mul:
    case ir::o_slash:
      if (n != 2 || d->opClass != ir::tc_float || d->opSize != 8) return unknown;
      return ResultMagnitude(d->op, operand(0), operand(1));
    case ir::o_fi: {
      if (n == 0) return unknown;
      Magnitude m{false, kMostFinite, 0};
      for (const ir::Param* x : d->params) {
        Magnitude a = MagnitudeOf(p, x, steps - 1);
        if (a.some) {
          m.some = true;
          m.lo = std::min(m.lo, a.lo);
          m.hi = std::max(m.hi, a.hi);
        }
      }
      return m.some ? m : Magnitude{false, 0, 0};
    }
    default: return unknown;
  }
}

Magnitude MagnitudeOf(ir::Proc& p, const ir::Param* x, std::int32_t steps) {
  switch (x->kind) {
    case ir::pk_var: return MagnitudeOfVar(p, x->index, steps);
    case ir::pk_realconst: {
      double v = nc::Nil(x->Value())->get_longreal();
      // Exact: only a least magnitude below the normal range is widened.
      if (!std::isfinite(v) || v == 0) return Magnitude{false, 0, 0};
      v = std::fabs(v);
      return Magnitude{true, v >= kLeastNormal ? v : 0, v};
    }
    default: return Magnitude{};
  }
}

// The magnitude of a op b (op a sum, difference, product or quotient of
// doubles), and in `inRange` whether the exact result, where it is finite
// and not zero, is known to lie in the double's normal range: the x87's
// result, rounded at 53 bits with its wider exponent, is then the Java
// value as it stands (no infinity to give, no denormal to round again).
// A sum or difference needs only the upper bound (a result below the
// normal range is exact); a product and a quotient need both.
Magnitude ResultMagnitude(std::uint8_t op, const Magnitude& a, const Magnitude& b, bool* inRange) {
  Magnitude r;
  bool ok = false;
  switch (op) {
    case ir::o_add:
    case ir::o_sub: {
      double ha = a.some ? a.hi : 0, hb = b.some ? b.hi : 0;
      r = Magnitude{a.some || b.some, 0, ha + hb};
      ok = !r.some || r.hi * (1 + kSlack) <= kMostFinite;
      break;
    }
    case ir::o_mul:
      r = Magnitude{a.some && b.some, a.lo * b.lo, a.hi * b.hi};
      ok = !r.some || (r.lo * (1 - kSlack) >= kLeastNormal && r.hi * (1 + kSlack) <= kMostFinite);
      break;
    case ir::o_slash:
      r = Magnitude{a.some && b.some, 0, 0};
      if (r.some) {
        r.lo = a.lo / b.hi;
        r.hi = b.lo > 0 ? a.hi / b.lo : std::numeric_limits<double>::infinity();
      }
      ok = !r.some || (r.lo * (1 - kSlack) >= kLeastNormal && r.hi * (1 + kSlack) <= kMostFinite);
      break;
    default: NC_FAIL(nc::kNoBranch);
  }
  if (inRange != nullptr) *inRange = ok;
  return Widened(r);
}

// Whether the double sum, difference, product or quotient x is known by
// its operands' bounds to need no range test.
bool BoundedResult(ir::Proc& p, const ir::Triade* x) {
  constexpr std::int32_t kSteps = 6;
  if (x->resClass != ir::tc_float || x->resSize != 8 || x->opClass != ir::tc_float || x->opSize != 8 ||
      x->params.size() != 2)
    return false;
  bool inRange = false;
  ResultMagnitude(x->op, MagnitudeOf(p, x->params[0], kSteps), MagnitudeOf(p, x->params[1], kSteps), &inRange);
  return inRange;
}

// ---------------------------------------------------------------------------
// The range guard of a double expression
//
// The operations of trees of double sums, differences, products and
// quotients need their range tests (and a product or quotient its scaled
// second try) only where a result can leave the double's normal range.
// The guard checks, with integer instructions only, that every leaf of
// the tree whose magnitude is not known (a double read from memory: an
// array element, a field, a variable's home) lies in a window of
// exponents, |v| in [2^-k, 2^k); each operation whose result the window
// keeps in range then runs without its test when every leaf checked so
// far was in the window, and with it otherwise.  A leaf outside the
// window -- zero, a denormal, an infinity, NaN, or merely large or small
// -- sends the operations after its check the long way, which gives the
// Java value for any operands.
//
// One window serves a block, and one frame word takes the checks of all
// its leaves (a leaf computed by an operation earlier in the block stands
// for that operation's leaves): of k = 512, 256, ... 16 the one that
// keeps most of the block's operations in range (the widest of those).
// An operation is in range under the window by the bounds of its leaves
// (the window's, or those known of constants, converted integers and
// floats):
// - a product's or quotient's magnitude lies between the quotient or
//   product of its operands' bounds (each widened by kSlack for the
//   rounding); both edges must stay in the normal range.
// - a sum or difference of values below B lies below 2B; its lower edge
//   does not matter for its own result (a sum below the normal range is
//   exact), but a product or quotient of it needs one.  Every nonzero
//   double of at least 2^e is a multiple of 2^(e-52) (its last bit), a
//   sum of such multiples is one too, and so is its rounding, which keeps
//   a power of two: a nonzero sum of leaves of at least 2^-k is at least
//   2^(-k-52) (the "grain"), however much cancels.
// - a quotient's upper edge needs the divisor's lower edge: a divisor
//   that may be tiny (a sum with no grain) keeps its quotient tested.
// The check of one leaf: its high word h doubled (the sign shifted out,
// the exponent field on top) less (1023 - k) << 21 is below 2k << 21
// exactly when the exponent field lies in [1023 - k, 1023 + k); with 2k a
// power of two that is "no bit of the mask ~((2k << 21) - 1) set", so the
// leaves' words are ORed into one frame word and the mask tested once per
// operation.  The x87 arithmetic leaves the flags alone: after the test,
// the fast operation's "jump if zero" skips the long way.

// What the guard's analysis knows of a value: whether it may be finite
// and not zero, its least and greatest magnitude then, and a power of two
// of which every such value is a multiple (0 unknown).
struct Bounds {
  bool some = true;
  double lo = 0;
  double hi = kMostFinite;
  double grain = 0;
};

constexpr std::int32_t kWindowWidest = 512;
constexpr std::int32_t kWindowNarrowest = 16;

bool IsDoubleArith(const TREE* t) {
  if (t == nullptr || t->IsLeaf() || t->triad == nullptr) return false;
  const ir::Triade* x = t->triad;
  return (x->op == ir::o_add || x->op == ir::o_sub || x->op == ir::o_mul || x->op == ir::o_slash) &&
         x->resClass == ir::tc_float && x->resSize == 8 && x->opClass == ir::tc_float && x->opSize == 8 &&
         x->params.size() == 2 && t->kid[0] != nullptr && t->kid[1] != nullptr;
}

// The power of two of the last bit of a double of magnitude at least lo.
double GrainOf(double lo) {
  if (!(lo >= kLeastNormal)) return 0;
  int e = 0;
  std::frexp(lo, &e);  // lo in [2^(e-1), 2^e)
  return std::ldexp(1.0, e - 1 - 52);
}

Bounds FromMagnitude(const Magnitude& m) {
  if (!m.some) return Bounds{false, 0, 0, 0};
  return Bounds{true, m.lo, m.hi, GrainOf(m.lo)};
}

// The bounds of a leaf of a guarded tree: known from its operand or its
// definition (zero, an infinity or NaN, or a magnitude between two
// normal bounds), or else none (a leaf the window must check).
bool KnownLeaf(ir::Proc& p, TREE* t, Bounds& b) {
  constexpr std::int32_t kSteps = 6;
  Magnitude m;
  if (t->IsLeaf()) {
    if (t->operand == nullptr) return false;
    m = MagnitudeOf(p, t->operand, kSteps);
  } else if (std::int32_t v = t->DefinedVar(); v >= 0) {
    m = MagnitudeOfVar(p, v, kSteps);
  } else {
    return false;
  }
  // Without a least magnitude the window's check tells more.
  if (m.some && m.lo == 0) return false;
  b = FromMagnitude(m);
  return true;
}

bool Listed(const std::vector<TREE*>& list, const TREE* t) {
  return std::find(list.begin(), list.end(), t) != list.end();
}

// The tree that computed the value of leaf t in block `node` (its value,
// left on the x87 stack or in memory, goes on into another tree): a double
// operation of the block's forest, else NIL.
TREE* ProducerOf(ir::Proc& p, TREE* t, std::int32_t node) {
  // One definition per variable (SSA), which a use in its block follows.
  if (!p.inSSA || !t->IsLeaf() || t->operand == nullptr || t->operand->kind != ir::pk_var || RDefs::Trees(p).defTrees.empty())
    return nullptr;
  TREE* d = DefTree(p, t->operand->index);
  if (!IsDoubleArith(d)) return nullptr;
  const TREE* root = d->Root();
  if (root->triad == nullptr || root->triad->node != node) return nullptr;
  return d;
}

// The bounds of tree t of block `node` under the window k; the operations
// kept in range go to `safe`, the leaves the window must check to
// `leaves`.  A leaf computed by a double operation of the same block is
// that operation: its leaves' checks come earlier in the block.
Bounds GuardBounds(ir::Proc& p, TREE* t, std::int32_t node, std::int32_t k, std::vector<TREE*>& safe,
                   std::vector<TREE*>& leaves) {
  if (!IsDoubleArith(t)) {
    Bounds b;
    if (KnownLeaf(p, t, b)) return b;
    if (TREE* d = ProducerOf(p, t, node); d != nullptr) return GuardBounds(p, d, node, k, safe, leaves);
    if (!Listed(leaves, t)) leaves.push_back(t);
    double lo = std::ldexp(1.0, -k);
    return Bounds{true, lo, std::ldexp(1.0, k), GrainOf(lo)};
  }
  Bounds a = GuardBounds(p, t->kid[0], node, k, safe, leaves);
  Bounds c = GuardBounds(p, t->kid[1], node, k, safe, leaves);
  Bounds r;
  bool ok = false;
  switch (t->triad->op) {
    case ir::o_add:
    case ir::o_sub: {
      r.some = a.some || c.some;
      r.hi = ((a.some ? a.hi : 0) + (c.some ? c.hi : 0)) * (1 + kSlack);
      ok = !r.some || r.hi <= kMostFinite;
      if (!a.some) r.grain = c.grain;
      else if (!c.some) r.grain = a.grain;
      else r.grain = a.grain > 0 && c.grain > 0 ? std::min(a.grain, c.grain) : 0;
      r.lo = !a.some ? c.lo : !c.some ? a.lo : r.grain;
      break;
    }
    case ir::o_mul:
    case ir::o_slash: {
      // A quotient is bounded both ways round, so that which kid is the
      // divisor does not matter.
      r.some = a.some && c.some;
      if (t->triad->op == ir::o_mul) {
        r.lo = a.lo * c.lo * (1 - kSlack);
        r.hi = a.hi * c.hi * (1 + kSlack);
      } else {
        double hi1 = c.lo > 0 ? a.hi / c.lo : std::numeric_limits<double>::infinity();
        double hi2 = a.lo > 0 ? c.hi / a.lo : std::numeric_limits<double>::infinity();
        r.lo = std::min(a.lo / c.hi, c.lo / a.hi) * (1 - kSlack);
        r.hi = std::max(hi1, hi2) * (1 + kSlack);
      }
      ok = !r.some || (r.lo >= kLeastNormal && r.hi <= kMostFinite);
      r.grain = GrainOf(r.lo);
      break;
    }
    default: NC_FAIL(nc::kNoBranch);
  }
  if (ok && !Listed(safe, t)) safe.push_back(t);
  if (!(r.lo >= kLeastNormal)) r.lo = 0;
  if (!(r.hi <= kMostFinite)) r.hi = kMostFinite;
  // A value of at least lo is a multiple of lo's last bit as well.
  r.grain = r.lo == 0 ? 0 : std::max(r.grain, GrainOf(r.lo));
  return r;
}

// The window of block `node`: one for all its double expressions, the one
// that keeps most operations in range (the widest of those); k 0 when
// none is needed (no operation kept in range, or every leaf known).
void ChooseWindow(ir::Proc& p, std::int32_t node, FrameState::RangeGuard& g) {
  std::vector<TREE*> tops;
  for (TREE* root = Forest(p, node); root != nullptr; root = root->nextRoot) {
    std::vector<TREE*> walk{root};
    while (!walk.empty()) {
      TREE* x = walk.back();
      walk.pop_back();
      if (IsDoubleArith(x) && !IsDoubleArith(x->parent)) tops.push_back(x);
      if (x->IsLeaf()) continue;
      for (TREE* kid : x->kid)
        if (kid != nullptr) walk.push_back(kid);
    }
  }
  std::size_t best = 0;
  for (std::int32_t k = kWindowWidest; k >= kWindowNarrowest; k /= 2) {
    std::vector<TREE*> safe, leaves;
    for (TREE* top : tops) GuardBounds(p, top, node, k, safe, leaves);
    if (leaves.empty()) {  // every leaf known: the bounds alone decide
      g.k = 0;
      return;
    }
    if (safe.size() > best) {
      best = safe.size();
      g.k = k;
      g.safe = safe;
      g.leaves = leaves;
    }
  }
}

// The guard of the block being reduced, with one frame word for all its
// leaves' checks.
void OpenGuard(ir::Proc& p) {
  FrameState::RangeGuard& g = Frame(p).guard;
  g = FrameState::RangeGuard{};
  g.open = true;
  if ((opAttrs::target.option_word & Options::kSpace) != 0) return;
  ChooseWindow(p, Frame(p).currentNode, g);
}

// The guard of the block being reduced, opened at its first use.
FrameState::RangeGuard& GuardOf(ir::Proc& p) {
  if (!Frame(p).guard.open) OpenGuard(p);
  return Frame(p).guard;
}

// The registers of an address.
std::uint32_t AddrRegs(const Emit::AddrMode& am) {
  std::uint32_t bits = 0;
  if (IsReg(am.Base())) bits |= Bit(am.Base());
  if (IsReg(am.Index())) bits |= Bit(am.Index());
  return bits;
}

// The frame word of the guard's checks.
Emit::AddrMode GuardWord(ir::Proc& p) {
  Emit::AddrMode am;
  AddrOfFrameSlot(p, am, Frame(p).guard.slot);
  return am;
}

// The checks made before the loop of the block being reduced for its
// window, else NIL.
const FrameState::HoistedChecks* HoistedOf(ir::Proc& p) {
  std::int32_t n = Frame(p).currentNode;
  if (n < 0 || n >= p.nNodes) return nullptr;
  std::int32_t l = p.nodes[static_cast<std::size_t>(n)].loop;
  for (const FrameState::HoistedChecks& h : Frame(p).hoisted)
    if (h.loop == l && l >= 0 && h.k == Frame(p).guard.k) return &h;
  return nullptr;
}

bool Hoisted(const FrameState::HoistedChecks* h, TREE* leaf) {
  std::int32_t v = LeafVar(leaf);
  return h != nullptr && v >= 0 && std::find(h->vars.begin(), h->vars.end(), v) != h->vars.end();
}

// The window's check of the double whose high word is at `high`, left in
// register r: the word doubled less (1023 - k) << 21.
void CheckInto(ir::Proc& p, std::uint8_t r, const Emit::AddrMode& high, std::int32_t k) {
  Emit::GenLoadZeroExt(E(p), r, high, 4);
  Emit::AddrMode twice;
  twice.base.reg = r;
  twice.index.reg = r;
  twice.offset = -static_cast<std::int32_t>(static_cast<std::uint32_t>(1023 - k) << 21);
  E(p).Lea(r, twice);
}

// The check of a leaf read from memory at am (its address registers
// loaded), where the block's guard wants one; its scratch register is none
// of `avoid` (the registers of an address read again later).  The first
// check of a block in a loop whose invariant leaves were checked before it
// ORs in their word, and they count as checked from then on.
void CheckWindowLeaf(ir::Proc& p, TREE* leaf, const Emit::AddrMode& am, std::int32_t size, std::uint32_t avoid) {
  if (size != 8 || !IsDoubleArith(leaf->parent)) return;
  FrameState::RangeGuard& g = GuardOf(p);
  if (g.k == 0 || !Listed(g.leaves, leaf) || Listed(g.checked, leaf)) return;
  if ((TempRegs(p) & ~avoid) == 0) return;
  const FrameState::HoistedChecks* h = g.hoistedIn ? nullptr : HoistedOf(p);
  bool hoistedLeaves = false;
  if (h != nullptr)
    for (TREE* x : g.leaves) hoistedLeaves = hoistedLeaves || Hoisted(h, x);
  if (!hoistedLeaves) h = nullptr;
  std::uint8_t r = reg386::ChooseReg(p, TempRegs(p) & ~avoid, 4);
  GiveBack(p, r);
  Emit::AddrMode hoistedWord;
  if (h != nullptr) AddrOfFrameSlot(p, hoistedWord, h->slot);
  if (Hoisted(h, leaf)) {
    Emit::GenLoadZeroExt(E(p), r, hoistedWord, 4);  // the leaf's check is in the word
  } else {
    CheckInto(p, r, Plus(am, 4), g.k);
    if (h != nullptr) E(p).BinOpMem(Emit::op_or, r, hoistedWord, 4);
  }
  if (!g.started) {
    // One word serves every block of the procedure (each block's first
    // check writes it anew), in an area of its own in the frame.
    if (!Frame(p).guardWordSet) {
      Frame(p).guardWord = ReserveTwiceArea(p, 4, 4);
      Frame(p).guardWordSet = true;
    }
    g.slot = Frame(p).guardWord;
    g.started = true;
    Emit::GenStoreReg(E(p), GuardWord(p), r, 4);
  } else {
    E(p).BinOpMemReg(Emit::op_or, GuardWord(p), r, 4);
  }
  E(p).ForgetFlags();
  g.checked.push_back(leaf);
  if (h != nullptr) {
    g.hoistedIn = true;
    for (TREE* x : g.leaves)
      if (Hoisted(h, x) && !Listed(g.checked, x)) g.checked.push_back(x);
  }
}

// Whether operation t may skip its test where the guard's word shows every
// leaf in the window: the window keeps it in range, and every leaf below
// it that needs a check has had one (`pending`, checked next, aside), of
// which there is at least one.
bool GuardCovers(ir::Proc& p, TREE* t, TREE* pending) {
  FrameState::RangeGuard& g = GuardOf(p);
  if (g.k == 0 || !Listed(g.safe, t)) return false;
  bool checkedLeaf = false;  // the block's word holds a check (is written)
  std::vector<TREE*> walk{t->kid[0], t->kid[1]};
  while (!walk.empty()) {
    TREE* x = walk.back();
    walk.pop_back();
    if (!IsDoubleArith(x)) {
      if (TREE* d = ProducerOf(p, x, Frame(p).currentNode); d != nullptr && !Listed(g.leaves, x)) x = d;
    }
    if (IsDoubleArith(x)) {
      walk.push_back(x->kid[0]);
      walk.push_back(x->kid[1]);
    } else if (Listed(g.leaves, x)) {
      if (!Listed(g.checked, x) && x != pending) return false;
      checkedLeaf = true;
    }
  }
  return checkedLeaf;
}

// test of the guard's word: ZF set when every leaf checked was in the
// window.
void TestGuard(ir::Proc& p) {
  std::int32_t k = Frame(p).guard.k;
  std::uint32_t inWindow = static_cast<std::uint32_t>(2 * k) << 21;
  E(p).TestMemImm(GuardWord(p), static_cast<std::int32_t>(~(inWindow - 1)), 4);
}

// Whether loop l is entered only from its preheader n, into its header,
// the preheader's one successor: n's code then runs before any of the
// loop's.
bool EnteredFromPreheader(ir::Proc& p, std::int32_t l, std::int32_t n) {
  const ir::LoopType& loop = p.loops[static_cast<std::size_t>(l)];
  const ir::NodeType& pre = p.nodes[static_cast<std::size_t>(n)];
  if (loop.nodeSet == nullptr || loop.preheader != n || pre.nSucc != 1 || BitVect::BitVectIn(loop.nodeSet, n))
    return false;
  std::int32_t header = pre.succs[0];
  if (header < 0 || header >= p.nNodes || !BitVect::BitVectIn(loop.nodeSet, header)) return false;
  for (std::int32_t m = 0; m < p.nNodes; ++m) {
    if (!BitVect::BitVectIn(loop.nodeSet, m)) continue;
    const ir::NodeType& node = p.nodes[static_cast<std::size_t>(m)];
    if (node.handlerEntry) return false;
    for (std::int32_t i = 0; i < node.nPred; ++i) {
      std::int32_t q = node.preds[static_cast<std::size_t>(i)];
      if (!(q >= 0 && q < p.nNodes && BitVect::BitVectIn(loop.nodeSet, q)) && !(m == header && q == n)) return false;
    }
  }
  return true;
}

// Whether variable v keeps its value in its home while loop l runs: a
// double with a home, whose one definition lies outside the loop.  Read
// in the loop, it lives through all of it, so no other variable shares
// the home meanwhile.
bool InvariantHome(ir::Proc& p, std::int32_t l, std::int32_t v) {
  if (v < 0 || v >= p.nVars || Loc(p, v).kind != nt_val || Loc(p, v).folded != 0) return false;
  const ir::Triade* d = p.vars[static_cast<std::size_t>(v)].def;
  if (d == nullptr || d->res != v || d->node < 0 || d->node >= p.nNodes) return false;
  return !BitVect::BitVectIn(p.loops[static_cast<std::size_t>(l)].nodeSet, d->node);
}

}  // namespace

void ForgetHoistedChecks(ir::Proc& p) { Frame(p).hoisted.clear(); }

// The leaves of a loop's blocks that read a variable the loop does not
// change give the same check each iteration: at the end of the preheader,
// for the window of each block of the loop (its innermost), the checks of
// those leaves are ORed into a word of the frame; the block's first check
// ORs that word into the block's word (CheckWindowLeaf).
void HoistRangeChecks(ir::Proc& p, std::int32_t n) {
  if ((opAttrs::target.option_word & Options::kSpace) != 0 || !p.inSSA || RDefs::Trees(p).defTrees.empty() ||
      RDefs::Trees(p).forests.empty() || n < 0 || n >= p.nNodes)
    return;
  std::int32_t l = p.nodes[static_cast<std::size_t>(n)].preheaderOf;
  if (l < 0 || l >= p.nLoops || static_cast<std::size_t>(l) >= p.loops.size() || !EnteredFromPreheader(p, l, n))
    return;
  std::vector<FrameState::HoistedChecks> words;
  for (std::int32_t m = 0; m < p.nNodes; ++m) {
    if (!BitVect::BitVectIn(p.loops[static_cast<std::size_t>(l)].nodeSet, m) ||
        p.nodes[static_cast<std::size_t>(m)].loop != l)
      continue;
    FrameState::RangeGuard g;
    ChooseWindow(p, m, g);
    if (g.k == 0) continue;
    auto w = std::find_if(words.begin(), words.end(), [&](const FrameState::HoistedChecks& x) { return x.k == g.k; });
    for (TREE* leaf : g.leaves) {
      std::int32_t v = LeafVar(leaf);
      if (!InvariantHome(p, l, v)) continue;
      if (w == words.end()) {
        words.push_back(FrameState::HoistedChecks{l, g.k, 0, {}});
        w = words.end() - 1;
      }
      if (std::find(w->vars.begin(), w->vars.end(), v) == w->vars.end()) w->vars.push_back(v);
    }
  }
  if (words.empty() || TempRegs(p) == 0) return;
  for (FrameState::HoistedChecks& w : words) {
    w.slot = ReserveTwiceArea(p, 4, 4);
    Emit::AddrMode word;
    AddrOfFrameSlot(p, word, w.slot);
    for (std::size_t i = 0; i < w.vars.size(); ++i) {
      std::uint8_t r = reg386::ChooseReg(p, TempRegs(p), 4);
      GiveBack(p, r);
      Emit::AddrMode home;
      AddrOfVar(p, home, w.vars[i]);
      CheckInto(p, r, Plus(home, 4), w.k);
      if (i == 0) Emit::GenStoreReg(E(p), word, r, 4);
      else E(p).BinOpMemReg(Emit::op_or, word, r, 4);
    }
    E(p).ForgetFlags();
    Frame(p).hoisted.push_back(w);
  }
}

void FloatArith(ir::Proc& p, TREE* t, TREE* a, TREE* b, std::uint8_t kind, bool reversed, std::int32_t s) {
  NC_SUBSTITUTE(FloatArith, p, t, a, b, kind, reversed, s);
  bool fromMemory = a->goal == nt_mem;
  OntoStack(p, a);
  ir::Triade* x = TriadOf(t);
  std::uint8_t opcode = x->op;
  std::uint8_t op = X87ArithCode(opcode, reversed);
  bool product = opcode == ir::o_mul || opcode == ir::o_slash;
  // A double product or quotient is scaled (see the head of this file),
  // by a power of two constant it is exact at 53 bits (reversed, the
  // constant is the dividend: no exact quotient).
  std::uint8_t byConst = kRounded;
  bool exact = product && kind == nt_imm && !(opcode == ir::o_slash && reversed) &&
               ByPowerOfTwo(b, opcode == ir::o_slash, x->resSize == 8 && ConvertedInt(a), byConst);
  // A result whose operands' bounds keep it in the double's normal range
  // (or make it zero, an infinity or NaN as on the x87) is the Java value
  // as the x87 computes it: no scaling, no test.
  bool bounded = x->resSize == 8 && (product || opcode == ir::o_add || opcode == ir::o_sub) && BoundedResult(p, x);
  bool scaled = x->resSize == 8 && product && !exact && !bounded;
  // The top before the operation scaled: down as a factor or dividend, up
  // as a divisor (reverse is the instruction's own reversed form).
  auto scaleTop = [&](bool topDivides) {
    if (scaled) ScaleTop(p, topDivides ? kScale : -kScale);
  };
  // With one operand on the stack, the scaling is kept for the results
  // that need it; under SPACE the shorter scaled form serves every result.
  if (scaled && kind != nt_freg && (opAttrs::target.option_word & Options::kSpace) == 0) {
    CheckTos(p, VarOf(p, a), 0);
    // An operand rounded here through the scratch slot is read again from
    // there in the second try; the product then takes the slot above it.
    Emit::AddrMode rounded;
    std::int32_t roundedSize = RoundTopIn(p, rounded);
    // The top's operand is read again from its memory in the second try
    // when nothing before it can change the address's registers: an
    // address through fixed registers, or (b in memory) any address when
    // b's own registers are in place already.
    bool again = roundedSize != 0 ||
                 (fromMemory && (FixedAddr(p, a->addrMode) ||
                                 ((kind == nt_mem || kind == kIntMemForm) && AddrInPlace(b->addrMode))));
    const Emit::AddrMode& againAddr = roundedSize != 0 ? rounded : a->addrMode;
    // A tree whose value goes to its home in memory (its move off the
    // stack follows at once) stores the product there itself, unless an
    // operand read again may lie in that home.
    std::int32_t v = t->IsRoot() ? VarOf(p, t) : -1;
    Emit::AddrMode home;
    bool homed = false;
    if (HasReaders(p, v) && Loc(p, v).kind == nt_val) {
      AddrOfVar(p, home, v);
      homed = !(again && MayTouchLocal(againAddr, home.local)) &&
              !(kind != nt_imm && MayTouchLocal(b->addrMode, home.local));
    }
    // x * x of a variable read from memory, not rounded on the way: the
    // top is b's value exactly.
    bool square = kind == nt_mem && roundedSize == 0 && a->IsLeaf() && b->IsLeaf() && LeafVar(a) >= 0 &&
                  LeafVar(a) == LeafVar(b);
    // Under the range guard the unscaled product is the double where every
    // leaf checked lay in the window; the checked product runs otherwise.
    bool guarded = !homed && GuardCovers(p, t, kind == nt_mem ? b : nullptr) &&
                   (TempRegs(p) & ~(again ? AddrRegs(againAddr) : 0u)) != 0;
    std::int32_t done = 0;
    if (guarded) {
      if (kind != nt_imm) LoadAddrRegs(p, b->addrMode);
      if (kind == nt_mem) CheckWindowLeaf(p, b, b->addrMode, b->size, again ? AddrRegs(againAddr) : 0u);
      if (kind != nt_imm) reg386::ReleaseAddrRegs(p, b->addrMode);
      TestGuard(p);
      std::int32_t longWay = E(p).JccForward(Emit::cc_ne);
      if (square) {
        Emit::GenFArithSt(E(p), op, 0);
      } else {
        switch (kind) {
          case nt_mem: E(p).FArithMem(op, b->addrMode, s); break;
          case nt_imm: Emit::GenFArithConst(E(p), op, nc::Nil(b->operand)->Value(), s); break;
          case kIntMemForm: E(p).FIArithMem(op, b->addrMode, s); break;
          default: NC_FAIL(nc::kNoBranch);
        }
      }
      done = E(p).JccForward(Emit::cc_e);  // the x87 left the flags of the test
      E(p).PlaceForward(longWay);
    }
    CheckedProduct(p, b, kind, op, s, again ? &againAddr : nullptr, roundedSize != 0 ? roundedSize : a->size,
                   homed ? &home : nullptr, roundedSize != 0, square, guarded);
    if (guarded) {
      E(p).PlaceForward(done);
      E(p).ForgetFlags();
    }
    ResultOnTop(p, t);
    if (homed) Frame(p).homedTop = v;
    return;
  }
  // A sum or difference whose value another double operation takes next
  // (which would test its range first), in its tree or as the variable
  // the tree defines, is tested here, and not at all where the range
  // guard shows every leaf in the window.
  bool inRange = opcode == ir::o_sub && x->resSize == 8 && (kind == nt_mem || kind == nt_freg) &&
                 NonNegativeOperand(p, a) && NonNegativeOperand(p, b);
  bool guardedSum = (opcode == ir::o_add || opcode == ir::o_sub) && x->resSize == 8 && !bounded && !inRange &&
                    (IsDoubleArith(t->parent) || t->IsRoot()) && GuardCovers(p, t, kind == nt_mem ? b : nullptr);
  switch (kind) {
    case nt_mem:
      CheckTos(p, VarOf(p, a), 0);
      Settle(p, 0);
      if (!scaled && a->IsLeaf() && b->IsLeaf() && LeafVar(a) >= 0 && LeafVar(a) == LeafVar(b)) {
        Emit::GenFArithSt(E(p), op, 0);  // x * x: the operand is on top already
      } else {
        scaleTop(op == Emit::f_divr);
        LoadAddrRegs(p, b->addrMode);
        if (guardedSum) CheckWindowLeaf(p, b, b->addrMode, b->size);
        reg386::ReleaseAddrRegs(p, b->addrMode);
        E(p).FArithMem(op, b->addrMode, s);
      }
      break;
    case nt_freg: {
      // ST(1) := ST(1) op' ST(0), popped: with b on top (reversed) that is
      // a op b, with a on top the operation's reverse form gives it.
      std::uint8_t op2 = X87ArithCode(opcode, !reversed);
      CheckTos(p, VarOf(p, reversed ? b : a), 0);
      CheckTos(p, VarOf(p, reversed ? a : b), 1);
      Settle(p, 1);
      Settle(p, 0);
      scaleTop(op2 == Emit::f_div);
      Emit::GenFArithPop(E(p), op2, 1);
      --Code(p).x87Depth;
      PopTOS(p);
      break;
    }
    case nt_imm:
      CheckTos(p, VarOf(p, a), 0);
      Settle(p, 0);
      scaleTop(op == Emit::f_divr);
      Emit::GenFArithConst(E(p), op, nc::Nil(b->operand)->Value(), s);
      break;
    case kIntMemForm:
      CheckTos(p, VarOf(p, a), 0);
      Settle(p, 0);
      scaleTop(op == Emit::f_divr);
      UseAddr(p, b);
      E(p).FIArithMem(op, b->addrMode, s);
      break;
    default: NC_FAIL(nc::kNoBranch);
  }
  if (scaled) ScaleTop(p, kScale);
  ResultOnTop(p, t);
  // The difference of two doubles that are +0.0 or more (both settled
  // above) lies between their negated maximum and their maximum: the
  // 53-bit result is the double, range included (an infinity or NaN
  // operand gives the x87 the value Java has).
  if (inRange || bounded) byConst = kRounded;
  switch (x->resSize) {
    case 4: SetRoundingOfTop(p, kToFloat); break;
    case 8: SetRoundingOfTop(p, exact || inRange || bounded ? byConst : std::uint8_t{kDoubleRange}); break;
    default: break;  // an extended result keeps the x87's own
  }
  if (guardedSum && RoundingAt(p, 0) == kDoubleRange) {
    TestGuard(p);
    std::int32_t inWindow = E(p).JccForward(Emit::cc_e);
    RoundTop(p);
    E(p).PlaceForward(inWindow);
    E(p).ForgetFlags();
    SetRoundingOfTop(p, kRounded);
  }
}

void FloatBinFunc(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool reversed) {
  NC_SUBSTITUTE(FloatBinFunc, p, t, a, b, reversed);
  // The uses of EAX the operands still hold when the remainder's loop reads
  // the status word through AX: an A in memory has released its address
  // registers by then (its load), so its uses must not excuse the save.
  std::int32_t n = (a->goal == nt_mem ? 0 : UsesReg(p, a, Emit::EAX)) + UsesReg(p, b, Emit::EAX);
  OntoStack(p, a);
  Settle(p, 1);
  Settle(p, 0);
  ir::Triade* x = TriadOf(t);
  std::int32_t va = VarOf(p, a), vb = VarOf(p, b);
  switch (x->op) {
    case ir::o_atan2:
      // FPATAN: ST(0) := arctan(ST(1) / ST(0)), popped; b below a's top.
      if (!reversed) {
        Emit::GenFXCH(E(p));
        SwapTOS(p);
      }
      CheckTos(p, vb, 0);
      CheckTos(p, va, 1);
      E(p).FOp(Emit::fx_fpatan);
      --Code(p).x87Depth;
      PopTOS(p);
      PopTOS(p);
      break;
    case ir::o_mod:
    case ir::o_rem:
      if (reversed) {
        Emit::GenFXCH(E(p));
        SwapTOS(p);
      }
      NC_ASSERT_CODE(ir::IsFloatOpOfSet(x), nc::kAssertBackEnd);
      SaveEAX(p, n);  // the loop reads the status word through AX
      CheckTos(p, va, 0);
      CheckTos(p, vb, 1);
      Emit::GenFPremLoop(E(p), x->op == ir::o_mod);
      PopTOS(p);
      PopTOS(p);
      RestoreEAX(p);
      break;
    default: NC_FAIL(nc::kNoBranch);
  }
  t->goal = nt_freg;
  PushTOS(p, VarOf(p, t));
  // A remainder is exact; FPATAN's result has the x87's full precision.
  if (x->op == ir::o_atan2) SetRoundingOfTop(p, x->resSize == 4 ? kToFloat : kToDouble);
}

void FloatFunc(ir::Proc& p, TREE* t, TREE* x) {
  CheckTos(p, VarOf(p, x), 0);
  std::uint8_t op = TriadOf(t)->op;
  std::int32_t rs = TriadOf(t)->resSize;
  // Sign operations keep what their operand lacks; the others start from
  // the operand's Java value.  The square root is rounded to 53 bits by the
  // x87 (a double's root lies in the double range); the other functions
  // leave the x87's full precision.
  std::uint8_t rounding = RoundingAt(p, 0);
  if (op == ir::o_abs || op == ir::o_neg) {
  } else if (op == ir::o_sqrt || op == ir::o_rint) {
    rounding = rs == 4 && op == ir::o_sqrt ? std::uint8_t{kToFloat} : std::uint8_t{kRounded};
  } else {
    rounding = rs == 4 ? std::uint8_t{kToFloat} : std::uint8_t{kToDouble};
  }
  if (op != ir::o_abs && op != ir::o_neg) Settle(p, 0);
  switch (op) {
    case ir::o_abs: Emit::GenFAbs(E(p)); break;
    case ir::o_neg: Emit::GenFNeg(E(p)); break;
    case ir::o_sin: FTrigOp(p, t, Emit::fx_fsin); break;
    case ir::o_cos: FTrigOp(p, t, Emit::fx_fcos); break;
    case ir::o_tan: FTrigOp(p, t, Emit::fx_fptan); break;
    case ir::o_atan:
      E(p).FOp(Emit::fx_fld1);
      E(p).FOp(Emit::fx_fpatan);
      ReserveX87Depth(p, 1);
      break;
    case ir::o_exp:
      Emit::GenFExp(E(p));
      ReserveX87Depth(p, 2);
      break;
    case ir::o_sqrt: E(p).FOp(Emit::fx_fsqrt); break;
    case ir::o_log:
      E(p).FOp(Emit::fx_fldln2);
      E(p).FOp(Emit::fx_fxch1);
      E(p).FOp(Emit::fx_fyl2x);
      ReserveX87Depth(p, 1);
      break;
    case ir::o_rint: E(p).FOp(Emit::fx_frndint); break;
    case ir::o_unk4f: NC_FAIL(nc::kAssertBackEnd);
    default: NC_FAIL(nc::kNoBranch);
  }
  ResultOnTop(p, t);
  SetRoundingOfTop(p, rounding);
}

void FloatConvOnStack(ir::Proc& p, TREE* t, TREE* x) {
  NC_SUBSTITUTE(FloatConvOnStack, p, t, x);
  CheckTos(p, VarOf(p, x), 0);
  ir::Triade* c = TriadOf(t);
  std::uint8_t rounding = RoundingAt(p, 0);
  if (c->resSize > c->opSize) {
    // Widening is exact once the operand is its own type's value.
    Settle(p, 0);
    rounding = kRounded;
  } else if (c->resSize == 4 && c->opSize > 4) {
    // To float: the 4-byte store rounds a double once; a value not yet a
    // double becomes one first.
    if (rounding == kToDouble) Settle(p, 0);
    rounding = kToFloat;
  } else if (c->resSize == 8 && c->opSize > 8) {
    rounding = kToDouble;
  }
  t->goal = nt_freg;
  PopTOS(p);
  PushTOS(p, VarOf(p, t));
  SetRoundingOfTop(p, rounding);
}

void FloatSignOpMem(ir::Proc& p, TREE* m, ir::Triade* x) {
  UseAddr(p, m);
  std::int32_t s = x->resSize == 12 ? 10 : x->resSize;
  Emit::AddrMode sign = Plus(m->addrMode, s - 1);
  if (x->op == ir::o_abs) E(p).BinOpMemImm(Emit::op_and, sign, 0x7F, 1);
  else E(p).BinOpMemImm(Emit::op_xor, sign, 0x80, 1);
}

void FregToVal(ir::Proc& p, TREE* t, std::int32_t s) {
  std::int32_t v = VarOf(p, t);
  if (v >= 0 && Frame(p).homedTop == v) {
    Frame(p).homedTop = -1;  // in its home already
  } else if (HasReaders(p, v)) {
    Emit::AddrMode home;
    AddrOfVar(p, home, v);
    SettleForStore(p, s);
    E(p).FStpMem(home, s);
  } else {
    E(p).FStpSt(0);  // nobody reads the value
  }
  --Code(p).x87Depth;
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
  // +0.0 and 1.0 have loads of their own: pushed and compared with FCOMPP,
  // the constant on top (the sense turns round), they need no memory
  // operand, and the shorter code no constant in data.
  bool ownConst = kind == nt_imm && Code(p).x87Depth < 8 &&
                  Emit::IsX87Constant(nc::Nil(b->operand)->Value()->get_longreal());
  std::uint8_t mask, cc;
  CompareMask(le, longInt || ownConst ? !swapped : swapped, nan, mask, cc);
  TREE* top = swapped ? t->kid[1] : t->kid[0];
  CheckTos(p, VarOf(p, top), 0);
  // The operands compared as Java values.  A double that lacks only its
  // range compares with a finite constant as its infinity would.
  if (kind == nt_freg) Settle(p, 1);
  bool finiteConst = kind == nt_imm && std::isfinite(nc::Nil(b->operand)->Value()->get_longreal());
  if (!(finiteConst && RoundingAt(p, 0) == kDoubleRange)) Settle(p, 0);
  // The status word goes through AX: EAX is saved when it holds more than
  // the compare's own operand uses.
  std::int32_t n = UsesReg(p, b, Emit::EAX);
  if (t->kid[1] != b) n += UsesReg(p, t->kid[1], Emit::EAX);
  SaveEAX(p, n);
  switch (kind) {
    case nt_mem:
      UseAddr(p, b);
      E(p).FCompMem(b->addrMode, s);
      break;
    case nt_freg:
      CheckTos(p, VarOf(p, swapped ? t->kid[0] : t->kid[1]), 1);
      E(p).FCompp();
      --Code(p).x87Depth;
      PopTOS(p);
      break;
    case nt_imm:
      if (ownConst) {
        Emit::GenFLoadConst(E(p), b->operand->Value(), s);
        IncFloats(p);
        E(p).FCompp();
        --Code(p).x87Depth;
      } else {
        E(p).FCompConst(nc::Nil(b->operand)->Value(), s);
      }
      break;
    case kIntMemForm:
      UseAddr(p, b);
      if (longInt) {
        // The long as the double Java compares: loaded exactly, rounded
        // through an 8-byte slot.
        E(p).FIldMem(b->addrMode, 8);
        IncFloats(p);
        Emit::AddrMode slot = Slot(p, 8);
        E(p).FStpMem(slot, 8);
        LoadReal(p, slot, 8);
        E(p).FCompp();
        --Code(p).x87Depth;
      } else {
        E(p).FIcompMem(b->addrMode, s);
      }
      break;
    default: NC_FAIL(nc::kNoBranch);
  }
  --Code(p).x87Depth;
  PopTOS(p);
  Emit::GenFCondToFlags(E(p), mask, cc);
  RestoreEAX(p);
  Code(p).layout.Node(x->node).cond = cc;
}

void FloatZeroTest(ir::Proc& p, TREE* m, std::int32_t s) {
  NC_SUBSTITUTE(FloatZeroTest, p, m, s);
  AdjustSP(p);
  reg386::CheckAddrModeRegs(p, m);
  LoadAddrRegs(p, m->addrMode);
  switch (s) {
    case 4: E(p).TestMemImm(m->addrMode, 0x7FFFFFFF, 4); break;
    case 8: {
      // ZF exactly when every bit but the sign is zero: +0.0 and -0.0.
      std::uint8_t r = reg386::ChooseReg(p, TempRegs(p), 4);
      GiveBack(p, r);
      Emit::GenLoadZeroExt(E(p), r, Plus(m->addrMode, 4), 4);
      E(p).BinOpImm(Emit::op_and, r, 0x7FFFFFFF, 4);
      E(p).BinOpMem(Emit::op_or, r, m->addrMode, 4);
      break;
    }
    default: NC_FAIL(nc::kAssertBackEnd);
  }
  reg386::ReleaseAddrRegs(p, m->addrMode);
}

}  // namespace r386
