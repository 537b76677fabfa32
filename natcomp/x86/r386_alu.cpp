// Rule actions: two-operand integer instructions into a register or onto a
// memory operand, one-operand ones, shifts and rotates, integer
// conversions, and the multiplications and divisions that use EAX and EDX.
//
// The destination register is chosen so that the two-operand x86 form
// costs no extra move whenever an operand dies at the instruction (either
// one for a commutative operation); CL is freed for a shift count by
// parking ECX in a scratch register; a narrowing conversion of a variable
// already in a suitable register shares that register.
#include "natcomp/ir/Calc.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/r386_internal.h"
#include "natcomp/x86/reg386.h"

namespace r386 {

using namespace RDefs;
using reg386::RegVar;
using reg386::UseCount;

namespace {

constexpr std::uint8_t kNone = Emit::kNoReg;

// The count of a shift by a constant: its five low bits, as the processor
// takes them from CL (a larger immediate count does not assemble).
std::int32_t ShiftCount(ir::Param* q) {
  return Emit::GetImmValue(q, q->size == ir::kNoSize || q->size > 4 ? 4 : q->size) & 31;
}

bool RegKind(ir::Proc& p, std::int32_t v) { return v >= 0 && Loc(p, v).kind == nt_reg; }
bool HasReg(ir::Proc& p, std::int32_t v) { return RegKind(p, v) && Loc(p, v).reg != kNone; }
bool Busy(ir::Proc& p, std::int32_t v, std::uint8_t r) {
  return RegKind(p, v) && (reg386::BusyRegsOfOthers(p, v) & Bit(r)) != 0;
}
bool PairHook(ir::Proc& p, std::int32_t v) { return v >= 0 && RDefs::Trees(p).passHookSet.Contains(v); }
bool CopyFlag(ir::Proc& p, std::int32_t v) { return v >= 0 && Loc(p, v).passMark != 0; }

// A register operand whose register dies at this instruction and may take
// the result variable v.
bool Dies(ir::Proc& p, TREE* k, TREE* other, std::int32_t v, std::int32_t s) {
  std::uint8_t r = k->goal == nt_reg ? k->result.reg : kNone;
  return IsReg(r) && (Allowed(s) & Bit(r)) != 0 && UseCount(p, r) <= UsesReg(p, other, r) + 1 && !Busy(p, v, r) &&
         RegFitsVar(p, v, r);
}

void Result(ir::Proc& p, TREE* t, std::int32_t v, std::uint8_t d) {
  if (HasReg(p, v)) d = Loc(p, v).reg;
  reg386::BindReg(p, v, d);
  t->result = Emit::RegPlacement{v, d};
  t->goal = nt_reg;
}

std::uint8_t ResultRegOf(const ir::Triade* x, std::int32_t s) {
  bool quotient = x->op == ir::o_div || x->op == ir::o_slash;
  if (quotient) return Emit::EAX;
  return s == 1 ? std::uint8_t{Emit::AH} : std::uint8_t{Emit::EDX};
}

// The end of a division or one-operand multiply: the result in its
// variable's home or its register, the saved registers back, the binding.
// pushed holds the accumulators SaveAccumulators pushed: only those are
// popped.  One that was free (or whose holder went to memory) was taken
// over by the instruction without a push, and is free again afterwards:
// loading the dividend or factor into EAX took it out of the free set, so
// the free set alone cannot tell whether a pop is owed.
void FinishAccumulatorOp(ir::Proc& p, TREE* t, std::int32_t v, std::uint8_t res, std::uint8_t dest, std::int32_t s,
                         bool divisorPushed, std::uint32_t pushed) {
  if (v >= 0 && Loc(p, v).kind == nt_val) {
    Emit::AddrMode home;
    AddrOfVar(p, home, v);
    Emit::GenStoreReg(E(p), home, res, s);
  } else if (dest != res && IsReg(dest)) {
    if (res == Emit::AH) E(p).MoveReg(dest, res, 1);
    else Emit::GenMoveRR(E(p), dest, res, s == 1 ? 1 : 4);
  }
  if (divisorPushed && Code(p).pendingPush != 4) {
    Emit::GenAddImm(E(p), Emit::ESP, 4, 4);
    Code(p).pendingPush -= 4;
  }
  auto restore = [&](std::uint8_t r) {
    if ((pushed & Bit(r)) != 0) {
      PopSavedVar(p, r);
    } else {
      RegVar(p, r) = -1;
      reg386::Regs(p).allowedRegs |= Bit(r) & reg386::Regs(p).defaultRegs;
    }
  };
  if (dest != Emit::EDX && s != 1) restore(Emit::EDX);
  if (dest != Emit::EAX) restore(Emit::EAX);
  if (v >= 0 && Loc(p, v).kind == nt_val) {
    t->goal = nt_val;
    return;
  }
  reg386::BindReg(p, v, dest);
  t->result = Emit::RegPlacement{v, dest};
  t->goal = nt_reg;
}

// The register of an accumulator result for v (res preferred).
std::uint8_t AccumulatorDest(ir::Proc& p, std::int32_t v, std::uint8_t res, std::int32_t s) {
  std::uint8_t dest;
  if (v < 0) {
    dest = res == Emit::AH ? reg386::ChooseReg(p, Allowed(1), 1) : res;
  } else {
    dest = reg386::RegForVar(p, res, v, true, true, true);
    if (Loc(p, v).kind == nt_reg) dest = Loc(p, v).reg;
  }
  (void)s;
  return dest;
}

// Saves EAX and EDX (not EDX for one byte) unless dest is one of them; the
// registers it pushed.
std::uint32_t SaveAccumulators(ir::Proc& p, std::uint8_t dest, std::int32_t s) {
  std::uint32_t pushed = 0;
  auto save = [&](std::uint8_t r) {
    std::int32_t before = Code(p).pendingPush;
    SaveReg(p, r, 0);
    if (Code(p).pendingPush != before) pushed |= Bit(r);
  };
  if (dest != Emit::EAX) save(Emit::EAX);
  if (dest != Emit::EDX && s != 1) save(Emit::EDX);
  return pushed;
}

// An 8-byte result is about to be formed in EDX:EAX from the operands
// ops: a value held there for a later use that is not one of the operands'
// goes to memory (a folded value computed into EAX or EDX by a division, a
// multiplication or a call, and kept for its user while a sibling is
// evaluated, would be overwritten).
void ClaimPair(ir::Proc& p, std::initializer_list<TREE*> ops) {
  std::int32_t own[8] = {};
  std::int32_t keep[2] = {-1, -1};
  int i = 0;
  for (TREE* k : ops) {
    for (std::uint8_t r : {Emit::EAX, Emit::EDX}) own[r] += UsesReg(p, k, r);
    std::int32_t w = TreeVar(k);
    if (k->goal == nt_reg && w >= 0) keep[i] = w;
    ++i;
  }
  reg386::EvictHolders(p, reg386::kPairRegs, own, {keep[0], keep[1]});
}

void ForgetAccumulators(ir::Proc& p, std::int32_t s) {
  if ((reg386::Regs(p).allowedRegs & Bit(Emit::EAX)) != 0) RegVar(p, Emit::EAX) = -1;
  if (s != 1 && (reg386::Regs(p).allowedRegs & Bit(Emit::EDX)) != 0) RegVar(p, Emit::EDX) = -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Two-operand and one-operand operations

void BinOpToReg(ir::Proc& p, TREE* t, TREE* l, TREE* r) {
  NC_SUBSTITUTE(BinOpToReg, p, t, l, r);
  ir::Triade* x = TriadOf(t);
  std::int32_t v = ResultVar(t);
  std::int32_t s = x->resSize;
  bool commutative = (ir::Attr(x->op) & ir::a_comm) != 0;
  reg386::CheckOperandReg(p, l->result);
  reg386::CheckAddrModeRegs(p, r);
  if (s == 8) ClaimPair(p, {l, r});
  std::uint8_t d;
  if (HasReg(p, v)) {
    d = Loc(p, v).reg;
    if (UseCount(p, d) > 0 || !IsReg(d)) {
      if (l->result.reg == d) {
        BinOpOperand(p, d, r, x);
      } else if (commutative && r->goal == nt_reg && r->result.reg == d) {
        BinOpOperand(p, d, l, x);
      } else {
        std::int32_t lv = l->result.var;
        std::uint8_t tmp = lv >= 0 ? reg386::RegOfVar(p, lv, reg386::Regs(p).allowedRegs & Allowed(s)) : kNone;
        if (tmp == kNone) {
          tmp = reg386::ChooseReg(p, Allowed(s), s);
          LoadPlacementInto(p, tmp, l->result, s, false);
        }
        reg386::ReleaseReg(p, l->result, s);
        reg386::Regs(p).allowedRegs &= ~Bit(tmp);
        RegVar(p, tmp) = v;
        BinOpOperand(p, tmp, r, x);
        if (s < 8) Emit::GenMoveRR(E(p), d, tmp, s);
        GiveBack(p, tmp);
      }
    } else if (commutative && r->goal == nt_mem) {
      LoadAddrRegs(p, r->addrMode);
      reg386::ReleaseAddrRegs(p, r->addrMode);
      Emit::GenLoadZeroExt(E(p), d, r->addrMode, s);
      BinOpOperand(p, d, l, x);
    } else {
      LoadPlacementInto(p, d, l->result, s, true);
      reg386::ReleaseReg(p, l->result, s);
      BinOpOperand(p, d, r, x);
    }
  } else if (Dies(p, l, r, v, s)) {
    d = l->result.reg;
    reg386::AssignRegToVar(p, v, d, false);
    BinOpOperand(p, d, r, x);
  } else if (commutative && r->goal == nt_reg && Dies(p, r, l, v, s)) {
    d = r->result.reg;
    reg386::AssignRegToVar(p, v, d, false);
    BinOpOperand(p, d, l, x);
  } else if (commutative && r->goal == nt_mem) {
    LoadAddrRegs(p, r->addrMode);
    reg386::ReleaseAddrRegs(p, r->addrMode);
    d = reg386::ChooseResultReg(p, v, Allowed(s), s == 8);
    Emit::GenLoadZeroExt(E(p), d, r->addrMode, s);
    BinOpOperand(p, d, l, x);
  } else {
    d = s == 8 ? std::uint8_t{Emit::EAX} : reg386::ChooseResultReg(p, v, Allowed(s), false);
    LoadPlacementInto(p, d, l->result, s, true);
    reg386::ReleaseReg(p, l->result, s);
    BinOpOperand(p, d, r, x);
  }
  Result(p, t, v, d);
}

void BinOpToMem(ir::Proc& p, TREE* m, TREE* x, ir::Triade* triad) {
  std::int32_t s = triad->resSize;
  NC_ASSERT_CODE(s != 8, nc::kAssertBackEnd);
  LoadAddrRegs(p, m->addrMode);
  reg386::CheckAddrModeRegs(p, m);
  reg386::CheckAddrModeRegs(p, x);
  switch (x->goal) {
    case nt_imm: {
      ir::Param* q = nc::Nil(x->operand);
      switch (q->kind) {
        case ir::pk_addr:
        case ir::pk_proc:
          AddrOfParam(p, x->addrMode, q);
          x->goal = nt_addr;
          Emit::GenBinOpMemAddr(E(p), triad, m->addrMode, x->addrMode);
          break;
        case ir::pk_intconst:
        case ir::pk_realconst: Emit::GenBinOpMemImm(E(p), triad, m->addrMode, Emit::GetImmValue(q, s)); break;
        default: NC_FAIL(nc::kNoBranch);
      }
      break;
    }
    case nt_reg: {
      EnsureReg(p, x->result, Allowed(s), s);
      std::uint8_t r = x->result.reg;
      if ((Allowed(s) & Bit(r)) != 0 || r == Emit::kLostReg) {
        Emit::GenBinOpMemReg(E(p), triad, m->addrMode, r);
      } else {
        std::uint8_t b = reg386::ChooseReg(p, Allowed(s), s);
        GiveBack(p, b);
        Emit::GenMoveRR(E(p), b, r, 4);
        Emit::GenBinOpMemReg(E(p), triad, m->addrMode, b);
      }
      reg386::ReleaseReg(p, x->result, s);
      break;
    }
    default: NC_FAIL(nc::kNoBranch);
  }
  reg386::ReleaseAddrRegs(p, m->addrMode);
}

void UnaryToMem(ir::Proc& p, TREE* m, ir::Triade* triad) {
  reg386::CheckAddrModeRegs(p, m);
  LoadAddrRegs(p, m->addrMode);
  reg386::ReleaseAddrRegs(p, m->addrMode);
  Emit::GenUnaryMem(E(p), triad, m->addrMode);
}

std::uint8_t KidRegFits(ir::Proc& p, std::uint8_t r, std::int32_t w, std::int32_t size) {
  if (IsReg(r) && (Allowed(size) & Bit(r)) != 0) return r;
  if (w >= 0) {
    std::uint8_t h = reg386::RegOfVar(p, w, reg386::Regs(p).defaultRegs);
    if (h != kNone && (Allowed(size) & Bit(h)) != 0) return h;
  }
  return kNone;
}

void UnaryToReg(ir::Proc& p, TREE* t, TREE* k) {
  NC_SUBSTITUTE(UnaryToReg, p, t, k);
  ir::Triade* x = TriadOf(t);
  std::int32_t v = ResultVar(t);
  std::int32_t sR = x->resSize, sO = x->opSize;
  std::int32_t w = TreeVar(k);
  reg386::CheckAddrModeRegs(p, k);
  std::uint8_t kr = k->goal == nt_reg ? k->result.reg : kNone;
  auto inEax = [&] {
    return kr == Emit::EAX || (w >= 0 && reg386::RegOfVar(p, w, Bit(Emit::EAX)) == Emit::EAX);
  };
  if (sR == 8) ClaimPair(p, {k});
  std::uint8_t d = kNone;
  if (HasReg(p, v)) {
    d = Loc(p, v).reg;
  } else if (x->op == ir::o_hiword && inEax() && !PairHook(p, v) && UseCount(p, Emit::EAX) == 1) {
    d = Emit::EDX;
    reg386::AssignRegToVar(p, v, d, false);
  } else if (IsReg(kr) && !CopyFlag(p, w) && UseCount(p, kr) == 1 && !Busy(p, v, kr) && (Allowed(sR) & Bit(kr)) != 0 &&
             RegFitsVar(p, v, kr) && !((kr == Emit::EAX || kr == Emit::EDX) && PairHook(p, v))) {
    d = kr;
    reg386::AssignRegToVar(p, v, d, false);
  } else if (sO == 8 && inEax() && !PairHook(p, v) && UseCount(p, Emit::EAX) == 1 && !Busy(p, v, Emit::EAX)) {
    NC_ASSERT_CODE(UseCount(p, Emit::EDX) == 1, nc::kAssertBackEnd);
    d = Emit::EAX;
    reg386::AssignRegToVar(p, v, d, false);
  } else {
    std::uint8_t fit = k->goal == nt_reg ? KidRegFits(p, kr, w, sR) : kNone;
    bool narrowing = fit != kNone && sO >= sR && (x->op == ir::o_conv || x->op == ir::o_cast) && IsAliasCluster(p, v) &&
                     kr != Emit::kLostReg && fit != Emit::kLostReg && !PairHook(p, v) && k->IsLeaf() &&
                     (k->operand->opFlags & 1) == 0;
    if (narrowing) {
      // The result is the operand's register read in a narrower size: the
      // operand's use of its register passes to the result, and is given
      // back when the result is used (ReleaseReg).  When the operand sits
      // in another register than the one read, its own use ends here and
      // the register read gets one for the result.
      std::int32_t holder = reg386::RegVar(p, fit);
      if (fit != kr) {
        reg386::ReleaseReg(p, k->result, sO);
        reg386::BindReg(p, holder, fit);
      }
      reg386::AssignRegToVar(p, v, fit, true);
      Loc(p, v).passMark = 1;
      Loc(p, v).lender = holder;
      t->result = Emit::RegPlacement{v, fit};
      t->goal = nt_reg;
      return;
    }
    d = sR == 8 ? std::uint8_t{Emit::EAX} : reg386::ChooseResultReg(p, v, Allowed(sR), false);
  }
  switch (x->op) {
    case ir::o_conv:
    case ir::o_cast:
    case ir::o_assign:
      if (sO < sR) {
        // A widening keeps the operand's value: a signed operand extends
        // with its sign whatever the result's class (a byte made a char,
        // -128 to 0xFF80), an unsigned one with zeros.
        if (x->opClass == ir::tc_int) LoadSignExtended(p, d, k, sR, sO);
        else LoadZeroExtended(p, d, k, sR, sO);
      } else {
        MoveToReg(p, d, k, sR, true);
      }
      break;
    case ir::o_hiword: LoadHighWord(p, d, k); break;
    default:
      MoveToReg(p, d, k, sR, true);
      Emit::GenUnaryReg(E(p), x, d);
      break;
  }
  if (HasReg(p, v)) d = sR == 8 ? std::uint8_t{Emit::EAX} : Loc(p, v).reg;
  if (!CopyFlag(p, v)) reg386::BindReg(p, v, d);
  t->result = Emit::RegPlacement{v, d};
  t->goal = nt_reg;
}

// ---------------------------------------------------------------------------
// Shifts

void ShiftToReg(ir::Proc& p, TREE* t, TREE* l, TREE* c) {
  NC_SUBSTITUTE(ShiftToReg, p, t, l, c);
  ir::Triade* x = TriadOf(t);
  std::int32_t v = ResultVar(t);
  std::int32_t s = x->resSize;
  NC_ASSERT_CODE(s != 8, nc::kAssertBackEnd);
  reg386::CheckOperandReg(p, l->result);
  reg386::CheckAddrModeRegs(p, c);
  bool constant = c->goal == nt_imm;
  std::uint8_t lr = l->result.reg;
  std::uint8_t d;
  if (HasReg(p, v)) {
    d = Loc(p, v).reg;
  } else if (IsReg(lr) && (lr != Emit::ECX || constant) && UseCount(p, lr) == UsesReg(p, c, lr) + 1 &&
             (Allowed(s) & Bit(lr)) != 0 && !Busy(p, v, lr)) {
    d = lr;
    reg386::AssignRegToVar(p, v, d, false);
  } else {
    d = reg386::ChooseResultReg(p, v, Allowed(s), false);
    reg386::CheckOperandReg(p, l->result);
    reg386::CheckAddrModeRegs(p, c);
  }
  if (constant) {
    ir::Param* q = nc::Nil(c->operand);
    std::int32_t count = ShiftCount(q);
    LoadPlacementInto(p, d, l->result, s, true);
    reg386::ReleaseReg(p, l->result, s);
    Emit::GenShiftImm(E(p), x, d, count, s);
  } else if (d != Emit::ECX && UsesReg(p, c, d) == 0 &&
             UseCount(p, Emit::ECX) <= UsesReg(p, c, Emit::ECX) + UsesReg(p, l, Emit::ECX)) {
    ShiftByCL(p, x, d, l, c, s, true);
  } else {
    reg386::Regs(p).allowedRegs &= ~Bit(d);
    std::uint8_t tmp = reg386::ChooseReg(p, TempRegs(p) & ~Bit(d), 4);
    if (HasReg(p, v)) d = Loc(p, v).reg;
    if (d == Emit::ECX) {
      ShiftByCL(p, x, tmp, l, c, s, true);
      Emit::GenMoveRR(E(p), Emit::ECX, tmp, 4);
    } else {
      // ECX is parked in tmp for the shift, and every reference of the
      // operands to ECX goes to tmp meanwhile.
      Emit::GenMoveRR(E(p), tmp, Emit::ECX, 4);
      RegVar(p, tmp) = RegVar(p, Emit::ECX);
      UseCount(p, tmp) = UseCount(p, Emit::ECX);
      Emit::RegPlacement* refs[] = {&l->result, c->goal == nt_reg ? &c->result : nullptr,
                                    c->goal == nt_mem ? &c->addrMode.base : nullptr,
                                    c->goal == nt_mem ? &c->addrMode.index : nullptr};
      bool moved[4] = {};
      for (int i = 0; i < 4; ++i)
        if (refs[i] != nullptr && refs[i]->reg == Emit::ECX) {
          refs[i]->reg = tmp;
          moved[i] = true;
        }
      if (c->goal == nt_reg && c->result.reg == d) {
        reg386::Regs(p).usedRegs |= Bit(Emit::ECX);
        LoadPlacementInto(p, Emit::ECX, c->result, 1, true);
        reg386::ReleaseReg(p, c->result, 4);
        LoadPlacementInto(p, d, l->result, s, true);
        Emit::GenShiftCL(E(p), x, d, s);
      } else {
        ShiftByCL(p, x, d, l, c, s, false);
      }
      RegVar(p, Emit::ECX) = RegVar(p, tmp);
      UseCount(p, Emit::ECX) = UseCount(p, tmp);
      if (UseCount(p, Emit::ECX) > 0) reg386::Regs(p).allowedRegs &= ~Bit(Emit::ECX);
      else reg386::Regs(p).allowedRegs |= Bit(Emit::ECX) & reg386::Regs(p).defaultRegs;
      for (int i = 0; i < 4; ++i)
        if (moved[i]) refs[i]->reg = Emit::ECX;
      Emit::GenMoveRR(E(p), Emit::ECX, tmp, 4);
    }
    GiveBack(p, tmp);
    if (d != Emit::ECX) reg386::ReleaseReg(p, l->result, s);
  }
  Result(p, t, v, d);
}

void ShiftMemByConst(ir::Proc& p, TREE* t, TREE* m, TREE* c) {
  reg386::CheckAddrModeRegs(p, m);
  LoadAddrRegs(p, m->addrMode);
  reg386::ReleaseAddrRegs(p, m->addrMode);
  ir::Param* q = nc::Nil(c->operand);
  std::int32_t count = ShiftCount(q);
  Emit::GenShiftMemImm(E(p), TriadOf(t), m->addrMode, count, TriadOf(t)->resSize);
}

// ---------------------------------------------------------------------------
// Multiplication, division and remainder

void EmitDivide(ir::Proc& p, TREE* q, ir::Triade* x) {
  switch (q->goal) {
    case nt_imm: Emit::GenDivConst(E(p), x, Emit::GetImmValue(nc::Nil(q->operand), x->resSize)); return;
    case nt_mem: Emit::GenDivMem(E(p), x, q->addrMode); return;
    case nt_reg:
      if (q->result.reg != kNone) {
        Emit::GenDivReg(E(p), x, q->result.reg);
      } else {
        Emit::AddrMode home;
        AddrOfVar(p, home, TreeVar(q));
        Emit::GenDivMem(E(p), x, home);
      }
      return;
    default: NC_FAIL(nc::kNoBranch);
  }
}

void ExtendDividendConst(ir::Proc& p, std::int32_t k, std::int32_t size) {
  if (size == 1) Emit::GenLoadConst(E(p), Emit::AH, k, 1);
  else Emit::GenLoadConst(E(p), Emit::EDX, k, size == 2 ? 2 : 4);
}

void DivToReg(ir::Proc& p, TREE* t, TREE* d, TREE* q) {
  ir::Triade* x = TriadOf(t);
  std::int32_t s = x->resSize;
  std::int32_t v = ResultVar(t);
  reg386::CheckAddrModeRegs(p, q);
  bool pushDivisor = false;
  if (q->goal == nt_reg) {
    std::uint8_t r = q->result.reg;
    pushDivisor = r == Emit::EAX || (s != 1 && r == Emit::EDX);
    reg386::ReleaseReg(p, q->result, 4);
  } else if (q->goal == nt_mem) {
    LoadAddrRegs(p, q->addrMode);
    pushDivisor = UsesReg(p, q, Emit::EAX) > 0 || (s != 1 && UsesReg(p, q, Emit::EDX) > 0);
    reg386::ReleaseAddrRegs(p, q->addrMode);
  }
  if (d->goal == nt_reg) reg386::ReleaseReg(p, d->result, 4);
  std::uint8_t res = ResultRegOf(x, s);
  std::uint8_t dest = AccumulatorDest(p, v, res, s);
  std::uint32_t pushed = SaveAccumulators(p, dest, s);
  if (pushDivisor) {
    if (q->goal == nt_reg) Emit::GenPushReg(E(p), q->result.reg);
    else E(p).PushMem(q->addrMode);
    Code(p).pendingPush += 4;
    Emit::AddrMode top;
    top.base.reg = Emit::ESP;
    q->addrMode = top;
    q->goal = nt_mem;
  }
  MoveToReg(p, Emit::EAX, d, 4, false);
  if (x->resClass != ir::tc_int) {
    ExtendDividendConst(p, 0, s);
  } else if (d->goal == nt_imm && d->operand->kind == ir::pk_intconst) {
    ExtendDividendConst(p, nc::Nil(d->operand->Value())->is_neg() ? -1 : 0, s);
  } else if (s == 1) {
    E(p).Cbw();
  } else {
    E(p).Cwd(s);
  }
  EmitDivide(p, q, x);
  ForgetAccumulators(p, s);
  FinishAccumulatorOp(p, t, v, res, dest, s, pushDivisor, pushed);
}

void EmitWideMul(ir::Proc& p, TREE* f, ir::Triade* x) {
  switch (f->goal) {
    case nt_imm: Emit::GenMulConst(E(p), x, Emit::GetImmValue(nc::Nil(f->operand), x->resSize)); return;
    case nt_mem: Emit::GenMulMem(E(p), x, f->addrMode); return;
    case nt_reg:
      if (f->result.reg != kNone) {
        Emit::GenMulReg(E(p), x, f->result.reg);
      } else {
        Emit::AddrMode home;
        AddrOfVar(p, home, TreeVar(f));
        Emit::GenMulMem(E(p), x, home);
      }
      return;
    default: NC_FAIL(nc::kNoBranch);
  }
}

void WideMulToReg(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool high) {
  ir::Triade* x = TriadOf(t);
  std::int32_t s = x->resSize;
  std::int32_t v = ResultVar(t);
  reg386::CheckAddrModeRegs(p, a);
  reg386::CheckAddrModeRegs(p, b);
  std::uint8_t res = !high ? std::uint8_t{Emit::EAX} : s == 1 ? std::uint8_t{Emit::AH} : std::uint8_t{Emit::EDX};
  if (b->goal == nt_reg) {
    reg386::ReleaseReg(p, b->result, 4);
  } else if (b->goal == nt_mem) {
    LoadAddrRegs(p, b->addrMode);
    reg386::ReleaseAddrRegs(p, b->addrMode);
  }
  if (a->goal == nt_reg) reg386::ReleaseReg(p, a->result, 4);
  std::uint8_t dest = AccumulatorDest(p, v, res, s);
  std::uint32_t pushed = SaveAccumulators(p, dest, s);
  if (a->goal == nt_reg && a->result.reg == Emit::EAX) {
    EmitWideMul(p, b, x);
  } else {
    MoveToReg(p, Emit::EAX, b, s, false);
    EmitWideMul(p, a, x);
  }
  ForgetAccumulators(p, s);
  if ((x->flags & ir::tf_checkOverflow) != 0) Emit::GenTrapOverflow(E(p), x->pos);
  FinishAccumulatorOp(p, t, v, res, dest, s, false, pushed);
}

void ImulConstToReg(ir::Proc& p, TREE* t, TREE* f, TREE* c) {
  ir::Triade* x = TriadOf(t);
  std::int32_t s = x->resSize;
  std::int32_t v = ResultVar(t);
  reg386::CheckAddrModeRegs(p, f);
  reg386::CheckAddrModeRegs(p, c);
  std::uint8_t fr = f->goal == nt_reg ? f->result.reg : kNone;
  std::uint8_t dest;
  if (HasReg(p, v)) {
    dest = Loc(p, v).reg;
  } else if (IsReg(fr) && UseCount(p, fr) == 1 && (Allowed(s) & Bit(fr)) != 0 && !Busy(p, v, fr) && RegFitsVar(p, v, fr)) {
    reg386::AssignRegToVar(p, v, fr, false);
    dest = fr;
  } else {
    dest = reg386::ChooseResultReg(p, v, Allowed(s), s == 8);
  }
  ir::Param* q = nc::Nil(c->operand);
  std::int32_t imm = Emit::GetImmValue(q, q->size == ir::kNoSize || q->size > 4 ? 4 : q->size);
  if (f->goal == nt_mem) {
    LoadAddrRegsFreeing(p, dest, f->addrMode);
    reg386::ReleaseAddrRegs(p, f->addrMode);
    Emit::GenImulMemImm(E(p), x, dest, f->addrMode, imm);
  } else if (fr != kNone) {
    Emit::GenImulRegImm(E(p), x, dest, fr, imm);
    reg386::ReleaseReg(p, f->result, 4);
  } else {
    Emit::AddrMode home;
    AddrOfVar(p, home, TreeVar(f));
    Emit::GenImulMemImm(E(p), x, dest, home, imm);
  }
  reg386::BindReg(p, v, dest);
  t->result = Emit::RegPlacement{v, dest};
  t->goal = nt_reg;
}

}  // namespace r386
