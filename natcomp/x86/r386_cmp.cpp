// Rule actions: compares for conditional branches, the run-time checks
// (compare, then a conditional trap), the null check, conditional selects
// of 0 or 1, the case jump, and the returns.
//
// The condition a check hands to the emitter's TrapIf is the one under
// which no trap happens: the grammar's condition column holds exactly that
// (GE for o_chklt a < b, L for o_chkge, B for o_chkgeu, NE for o_chkeq), so
// it is passed on unchanged.
#include "natcomp/ir/Calc.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/p386.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/r386_internal.h"
#include "natcomp/x86/reg386.h"

namespace r386 {

using namespace RDefs;

namespace {

constexpr std::uint8_t kNone = Emit::kNoReg;

std::int32_t CompareSize(const ir::Triade* x) { return x->opSize == 8 ? 4 : x->opSize; }

bool ZeroInt(TREE* x) {
  ir::Param* q = x->operand;
  return q != nullptr && q->kind == ir::pk_intconst && nc::Nil(q->Value())->is_zero();
}

// The register of set that holds a variable leaf's value, none else.
std::uint8_t LeafReg(ir::Proc& p, TREE* x, std::uint32_t set) {
  std::int32_t v = LeafVar(x);
  return v >= 0 ? reg386::RegOfVar(p, v, set & reg386::Regs(p).defaultRegs) : kNone;
}

Emit::AddrMode Home(ir::Proc& p, std::int32_t v) {
  Emit::AddrMode am;
  AddrOfVar(p, am, v);
  return am;
}

// Whether the branch or select of t reads ZF alone (je, jne, sete, setne):
// then the flags of an earlier add, sub, inc, dec ... that wrote the
// compared register or memory serve as well as a test or a compare with
// zero (they differ in CF and OF).
bool ZeroFlagOnly(TREE* t) {
  ir::Triade* x = TriadOf(t);
  return x->op == ir::o_ifeq || x->op == ir::o_seleq;
}

// The compare of register r (or, without r, of memory m) with a constant.
void CompareWithConst(ir::Proc& p, TREE* t, std::uint8_t r, Emit::AddrMode* m, TREE* x, bool eq, std::int32_t sc) {
  ir::Param* q = nc::Nil(x->operand);
  switch (q->kind) {
    case ir::pk_addr:
    case ir::pk_proc:
      AddrOfParam(p, x->addrMode, q);
      x->goal = nt_addr;
      if (r != kNone) Emit::GenCmpAddr(E(p), r, x->addrMode, sc);
      else Emit::GenCmpMemAddr(E(p), *m, x->addrMode, sc);
      return;
    case ir::pk_intconst:
    case ir::pk_realconst:
      if (r != kNone && ZeroFlagOnly(t) && ZeroInt(x)) Emit::GenTestZero(E(p), r, sc);
      else if (r != kNone && (TriadOf(t)->opClass == ir::tc_int || eq) && ZeroInt(x)) Emit::GenTestReg(E(p), r, r, sc);
      else if (r != kNone) Emit::GenCmpImm(E(p), r, Emit::GetImmValue(q, sc), sc);
      else if (ZeroFlagOnly(t) && ZeroInt(x)) Emit::GenTestZeroMem(E(p), *m, sc);
      else Emit::GenCmpMemImm(E(p), *m, Emit::GetImmValue(q, sc), sc);
      return;
    default: NC_FAIL(nc::kNoBranch);
  }
}

bool OperandTwoIsZero(const ir::Triade* x) {
  if (x->params.size() < 3) return false;
  const ir::Param* q = x->params[2];
  if (q->kind != ir::pk_intconst) return false;
  return Calc::CalcIsZero(q->Value(), q->typeClass, q->size == ir::kNoSize ? x->resSize : q->size);
}

}  // namespace

// ---------------------------------------------------------------------------
// Compares and checks

void CompareMem(ir::Proc& p, TREE* t, TREE* m, TREE* x, bool eq) {
  std::int32_t sc = CompareSize(TriadOf(t));
  LoadAddrRegs(p, m->addrMode);
  std::uint8_t r = LeafReg(p, m, Allowed(sc));
  switch (x->goal) {
    case nt_imm: CompareWithConst(p, t, r, &m->addrMode, x, eq, sc); break;
    case nt_reg: {
      std::int32_t xv = TreeVar(x);
      if (r != kNone && x->result.reg == kNone && xv >= 0 && reg386::RegOfVar(p, xv, reg386::Regs(p).defaultRegs) == kNone) {
        Emit::GenCmpMem(E(p), r, Home(p, xv), sc);
        break;
      }
      EnsureReg(p, x->result, Allowed(sc), sc);
      reg386::ReleaseReg(p, x->result, sc);
      if (r != kNone && r != x->result.reg) Emit::GenCmpReg(E(p), r, x->result.reg, sc);
      else Emit::GenCmpMemReg(E(p), m->addrMode, x->result.reg, sc);
      break;
    }
    default: NC_FAIL(nc::kNoBranch);
  }
  reg386::ReleaseAddrRegs(p, m->addrMode);
}

void CompareReg(ir::Proc& p, TREE* t, TREE* l, TREE* x, bool eq) {
  std::int32_t sc = CompareSize(TriadOf(t));
  std::int32_t lv = l->result.var;
  switch (x->goal) {
    case nt_imm:
      EnsureReg(p, l->result, Allowed(sc), sc);
      CompareWithConst(p, t, l->result.reg, nullptr, x, eq, sc);
      break;
    case nt_mem: {
      std::uint8_t rx = LeafReg(p, x, Allowed(sc));
      if (rx != kNone) {
        std::uint8_t rl = l->result.reg != kNone ? l->result.reg
                                                  : (lv >= 0 ? reg386::RegOfVar(p, lv, Allowed(sc) & reg386::Regs(p).defaultRegs) : kNone);
        if (rl != kNone) Emit::GenCmpReg(E(p), rl, rx, sc);
        else Emit::GenCmpMemReg(E(p), Home(p, lv), rx, sc);
      } else {
        LoadAddrRegs(p, x->addrMode);
        EnsureReg(p, l->result, Allowed(sc), sc);
        Emit::GenCmpMem(E(p), l->result.reg, x->addrMode, sc);
        reg386::ReleaseAddrRegs(p, x->addrMode);
      }
      break;
    }
    case nt_reg: {
      std::int32_t xv = TreeVar(x);
      std::uint8_t rx = x->result.reg != kNone ? x->result.reg
                                               : (xv >= 0 ? reg386::RegOfVar(p, xv, Allowed(sc) & reg386::Regs(p).defaultRegs) : kNone);
      if (rx != kNone) {
        if (l->result.reg != kNone) Emit::GenCmpReg(E(p), l->result.reg, rx, sc);
        else Emit::GenCmpMemReg(E(p), Home(p, lv), rx, sc);
      } else {
        EnsureReg(p, l->result, Allowed(sc), sc);
        Emit::GenCmpMem(E(p), l->result.reg, Home(p, xv), sc);
      }
      reg386::ReleaseReg(p, x->result, sc);
      break;
    }
    default: NC_FAIL(nc::kNoBranch);
  }
  reg386::ReleaseReg(p, l->result, sc);
}

void CheckTrap(ir::Proc& p, TREE* t, std::uint8_t ccSigned, std::uint8_t ccUnsigned) {
  NC_SUBSTITUTE(CheckTrap, p, t, ccSigned, ccUnsigned);
  ir::Triade* x = TriadOf(t);
  std::uint8_t cc = x->resClass == ir::tc_int ? ccSigned : ccUnsigned;
  E(p).TrapIf(cc, TrapKindOf(x), x->pos);
}

std::uint8_t TrapKindOf(const ir::Triade* x) {
  if ((x->flags & (1ull << 7)) != 0) return Emit::trap_div;
  if ((x->flags & (1ull << 6)) != 0) return 1;
  if (x->op == ir::o_chknil) return Emit::trap_nil;
  return Emit::trap_index;
}

void TestMaskBits(ir::Proc& p, TREE* t, TREE* x, TREE* c) {
  std::int32_t sc = TriadOf(t)->opSize;
  std::int32_t imm = Emit::GetImmValue(nc::Nil(c->operand), sc == 8 ? 4 : sc);
  bool byteable = static_cast<std::uint32_t>(imm) < 0x100;
  switch (x->goal) {
    case nt_reg: {
      EnsureReg(p, x->result, Allowed(sc), sc);
      reg386::ReleaseReg(p, x->result, sc);
      std::uint8_t r = x->result.reg;
      Emit::GenTestImm(E(p), r, imm, r <= Emit::EBX && byteable ? 1 : sc);
      break;
    }
    case nt_mem: {
      std::uint8_t rx = LeafReg(p, x, Allowed(sc));
      std::int32_t size = byteable && (rx == kNone || rx <= Emit::EBX) ? 1 : sc;
      LoadAddrRegs(p, x->addrMode);
      reg386::ReleaseAddrRegs(p, x->addrMode);
      if (rx == kNone) E(p).TestMemImm(x->addrMode, imm, size);
      else Emit::GenTestImm(E(p), rx, imm, size);
      break;
    }
    default: NC_FAIL(nc::kNoBranch);
  }
}

void TestSetBit(ir::Proc& p, TREE* t, TREE* b, TREE* s) {
  std::int32_t sz = TriadOf(t)->resSize;
  reg386::CheckOperandReg(p, b->result);
  EnsureReg(p, b->result, GeneralRegs(p), 4);
  reg386::CheckOperandReg(p, s->result);
  EnsureReg(p, s->result, Allowed(sz), sz);
  reg386::ReleaseReg(p, b->result, 4);
  reg386::ReleaseReg(p, s->result, 4);
  Emit::GenTestTable(E(p), b->result.reg, s->result.reg, sz);
}

void NilCheck(ir::Proc& p, TREE*, TREE* ptr) {
  EnsureReg(p, ptr->result, Allowed(4), 4);
  reg386::ReleaseReg(p, ptr->result, 4);
  E(p).ForgetFlags2();
  Emit::AddrMode am;
  am.base.reg = ptr->result.reg;
  E(p).BinOpMemReg(Emit::op_cmp, am, ptr->result.reg, 4);
  E(p).ForgetFlags();
}

// ---------------------------------------------------------------------------
// Selects and the case jump

void SelectToReg(ir::Proc& p, TREE* t, std::uint8_t cc) {
  NC_SUBSTITUTE(SelectToReg, p, t, cc);
  ir::Triade* x = TriadOf(t);
  std::int32_t v = ResultVar(t);
  std::int32_t s = x->resSize;
  std::uint8_t dest;
  const ir::Param* first = v >= 0 ? p.vars[static_cast<std::size_t>(v)].firstUse : nullptr;
  if (v >= 0 && Loc(p, v).kind == nt_reg && Loc(p, v).reg != kNone) {
    dest = Loc(p, v).reg;
  } else if (first != nullptr && first->triade != nullptr && first->triade->op == ir::o_retval) {
    dest = reg386::RegForVar(p, Emit::EAX, v, false, true, false);
  } else {
    dest = reg386::ChooseResultReg(p, v, Allowed(s), s == 8);
  }
  if (Emitting(p)) {
    if (OperandTwoIsZero(x)) cc = Emit::InverseCond(cc);
    if (dest <= Emit::EBX) {
      Emit::GenSetcc(E(p), dest, cc);
      if (s != 1) Emit::GenAndImm(E(p), dest, 1, 4);
    } else {
      Emit::GenLoadConst(E(p), dest, 1, s);
      E(p).ForgetFlags2();
      E(p).JccRel(cc, 2, false);
      Emit::GenSubReg(E(p), dest, dest, 4);
      E(p).ForgetFlags();
    }
  }
  reg386::BindReg(p, v, dest);
  t->result = Emit::RegPlacement{v, dest};
  t->goal = nt_reg;
}

void SelectToMem(ir::Proc& p, TREE* t, Emit::AddrMode& am, std::uint8_t cc) {
  NC_SUBSTITUTE(SelectToMem, p, t, am, cc);
  reg386::CheckOperandReg(p, am.base);
  reg386::CheckOperandReg(p, am.index);
  LoadAddrRegs(p, am);
  reg386::ReleaseAddrRegs(p, am);
  if (OperandTwoIsZero(TriadOf(t))) cc = Emit::InverseCond(cc);
  E(p).SetccMem(am, cc);
}

void CaseJump(ir::Proc& p, TREE* t, TREE* x) {
  NC_SUBSTITUTE(CaseJump, p, t, x);
  ir::Triade* tr = TriadOf(t);
  std::int32_t sc = tr->opSize;
  reg386::CheckOperandReg(p, x->result);
  EnsureReg(p, x->result, Allowed(sc), sc);
  reg386::ReleaseReg(p, x->result, 4);
  pcK::value_rec* lowValue = nc::Nil(tr->params[1]->Value());
  std::int32_t low = tr->opClass == ir::tc_int
                         ? static_cast<std::int32_t>(Calc::CalcToInt64(lowValue, 8))
                         : static_cast<std::int32_t>(static_cast<std::uint32_t>(Calc::CalcToInt64(lowValue, 8)));
  std::uint8_t r = WholeOperandReg(p, x, sc, tr->opClass == ir::tc_int && low < 0);
  std::int32_t disp = low == static_cast<std::int32_t>(0x80000000u)
                          ? low
                          : static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(low));
  std::int32_t label = 0;
  if (Options::GenAsm()) {
    E(p).NewLabel(label);
    Code(p).layout.Node(tr->node).tableLabel = label;
  }
  Emit::GenJmpTable(E(p), r, disp, label);
}

// ---------------------------------------------------------------------------
// Returns

void ReturnPlain(ir::Proc& p, ir::Triade* x) {
  Frame(p).epilogueNode = x->node;
  Epilogue(p);
}

void ReturnValue(ir::Proc& p, TREE* x, ir::Triade* triad) {
  NC_SUBSTITUTE(ReturnValue, p, x, triad);
  std::int32_t s = triad->resSize;
  auto fromFloatStack = [&](std::int32_t size) {
    SettleForStore(p, size);
    std::int32_t slot = ReserveFrameArea(p, size, size);
    Emit::AddrMode am;
    AddrOfFrameSlot(p, am, slot);
    E(p).FStpMem(am, size);
    --Code(p).x87Depth;
    PopTOS(p);
    return am;
  };
  if (triad->resClass != ir::tc_float) {
    if (x->goal == nt_freg) {
      Emit::AddrMode am = fromFloatStack(4);
      reg386::Regs(p).usedRegs |= Bit(Emit::EAX);
      Emit::GenLoadZeroExt(E(p), Emit::EAX, am, 4);
    } else if (s == 8) {
      reg386::Regs(p).usedRegs |= Bit(Emit::EAX) | Bit(Emit::EDX);
      LoadPairFromTree(p, Emit::EAX, Emit::EDX, x, 8, true);
    } else {
      reg386::Regs(p).usedRegs |= Bit(Emit::EAX);
      MoveToReg(p, Emit::EAX, x, s, true);
    }
  } else if (p386::ProcReturnsFloatInST0(p, triad)) {
    switch (x->goal) {
      case nt_imm:
        Emit::GenFLoadConst(E(p), nc::Nil(triad->params[0])->Value(), s);
        PushTOS(p, -1);
        break;
      case nt_freg: SettleTop(p); break;
      case nt_mem:
        LoadAddrRegs(p, x->addrMode);
        reg386::ReleaseAddrRegs(p, x->addrMode);
        Emit::GenFLoad(E(p), x->addrMode, s, true);
        PushTOS(p, TreeVar(x));
        break;
      case nt_reg:
        if (x->result.reg != kNone) {
          // The bits through a slot: an 8-byte value is the pair EDX:EAX,
          // both words stored before the load.
          std::int32_t n = s == 8 ? 8 : 4;
          std::int32_t slot = ReserveFrameArea(p, n, n);
          Emit::AddrMode am;
          AddrOfFrameSlot(p, am, slot);
          if (n == 8) {
            Emit::GenStoreReg(E(p), Plus(am, 4), Emit::EDX, 4);
            Emit::GenStoreReg(E(p), am, Emit::EAX, 4);
          } else {
            Emit::GenStoreReg(E(p), am, x->result.reg, 4);
          }
          Emit::GenFLoad(E(p), am, n, true);
          reg386::ReleaseReg(p, x->result, n);
        } else {
          Emit::GenFLoad(E(p), Home(p, TreeVar(x)), s, true);
        }
        PushTOS(p, TreeVar(x));
        break;
      default: NC_FAIL(nc::kNoBranch);
    }
    Code(p).x87Depth = 0;
  } else {
    reg386::Regs(p).usedRegs |= Bit(Emit::EAX) | (s == 8 ? Bit(Emit::EDX) : 0);
    Emit::AddrMode a;
    bool load = true;
    switch (x->goal) {
      case nt_imm:
        if (s == 8) reg386::Regs(p).usedRegs |= Bit(Emit::EDX);
        Emit::GenLoadRealConst(E(p), Emit::EAX, Emit::EDX, nc::Nil(x->operand)->Value(), s);
        load = false;
        break;
      case nt_reg:
        if (x->result.reg == kNone) Emit::GenLoadZeroExt(E(p), Emit::EAX, Home(p, TreeVar(x)), 4);
        else if (x->result.reg != Emit::EAX) Emit::GenMoveRR(E(p), Emit::EAX, x->result.reg, 4);
        reg386::ReleaseReg(p, x->result, 4);
        load = false;
        break;
      case nt_freg: a = fromFloatStack(s); break;
      default:
        if ((reg386::Regs(p).allowedRegs & Bit(Emit::EAX)) != 0) {
          reg386::Regs(p).allowedRegs &= ~Bit(Emit::EAX);
          reg386::RegVar(p, Emit::EAX) = -1;
        }
        LoadAddrRegs(p, x->addrMode);
        reg386::ReleaseAddrRegs(p, x->addrMode);
        a = x->addrMode;
        break;
    }
    if (load && s == 4) {
      Emit::GenLoadZeroExt(E(p), Emit::EAX, a, 4);
    } else if (load) {
      reg386::Regs(p).usedRegs |= Bit(Emit::EDX);
      if (a.Base() == Emit::EAX || a.Index() == Emit::EAX) {
        std::uint8_t tmp = a.Base() == Emit::ECX || a.Index() == Emit::ECX ? std::uint8_t{Emit::EBX} : std::uint8_t{Emit::ECX};
        reg386::Regs(p).usedRegs |= Bit(tmp);
        Emit::GenLoadZeroExt(E(p), tmp, a, 4);
        Emit::GenLoadZeroExt(E(p), Emit::EDX, Plus(a, 4), 4);
        Emit::GenMoveRR(E(p), Emit::EAX, tmp, 4);
      } else {
        Emit::GenLoadZeroExt(E(p), Emit::EAX, a, 4);
        Emit::GenLoadZeroExt(E(p), Emit::EDX, Plus(a, 4), 4);
      }
    }
  }
  Frame(p).epilogueNode = triad->node;
  Epilogue(p);
}

}  // namespace r386
