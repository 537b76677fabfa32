// Operand and address forms of the x86 rules: address modes of the places
// the generator knows (a variable's home, an IR operand, a frame local, a
// frame offset), and the loaders that bring tree operands into registers,
// onto the stack or into an ALU instruction.
#include <bit>
#include <cstring>

#include "natcomp/ir/Calc.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/DAG.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/r386_internal.h"
#include "natcomp/x86/p386.h"
#include "natcomp/x86/reg386.h"

namespace r386 {

using namespace RDefs;
using reg386::RegVar;
using reg386::UseCount;

namespace {

constexpr std::uint8_t kNone = Emit::kNoReg;

std::int32_t SizeOf(ir::Proc& p, std::int32_t v) { return reg386::VarSize(p, v); }

bool Outer(ir::Proc& p, std::int32_t l) { return l == ir::kNoLocal || l < 0 || ir::IsOuterLocal(p, l); }

// Loads an 8-byte value at am into lo (low word) and hi, so that no
// address register is overwritten before the second load.
void LoadPairInto(ir::Proc& p, std::uint8_t lo, std::uint8_t hi, const Emit::AddrMode& am) {
  bool usesLo = am.Base() == lo || am.Index() == lo;
  bool usesHi = am.Base() == hi || am.Index() == hi;
  if (usesLo && usesHi) {
    E(p).PushMem(am);
    Emit::GenLoadZeroExt(E(p), hi, Plus(am, 4), 4);
    Emit::GenPop(E(p), lo);
  } else if (usesHi) {
    Emit::GenLoadZeroExt(E(p), lo, am, 4);
    Emit::GenLoadZeroExt(E(p), hi, Plus(am, 4), 4);
  } else {
    Emit::GenLoadZeroExt(E(p), hi, Plus(am, 4), 4);
    Emit::GenLoadZeroExt(E(p), lo, am, 4);
  }
}

// The words of a constant operand: word 0 and word 1 of an 8-byte value.
std::uint32_t ConstWord(ir::Param* q, std::int32_t size, int w) {
  if (q->kind == ir::pk_realconst) {
    double d = nc::Nil(q->Value())->get_longreal();
    if (size == 8) {
      std::uint64_t b = std::bit_cast<std::uint64_t>(d);
      return static_cast<std::uint32_t>(w == 0 ? b : b >> 32);
    }
    return w == 0 ? std::bit_cast<std::uint32_t>(static_cast<float>(d)) : 0;
  }
  return nc::Nil(q->Value())->get_word(static_cast<std::int16_t>(w));
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers shared by the sources of the rules

std::uint32_t Allowed(std::int32_t size) { return reg386::SizeMask(size); }

std::uint32_t TempRegs(ir::Proc& p) { return reg386::Regs(p).defaultRegs; }

std::uint32_t GeneralRegs(ir::Proc& p) {
  std::uint32_t g = reg386::Regs(p).defaultRegs;
  if (p386::HasLongVars(p)) g &= ~reg386::kPairRegs;
  return g;
}

Emit::AddrMode Plus(Emit::AddrMode am, std::int32_t d) {
  am.offset += d;
  return am;
}

Scratch::Scratch(ir::Proc& p, std::uint32_t allowed, std::int32_t size) : reg(reg386::ChooseReg(p, allowed, size)), p_(p) {}
Scratch::~Scratch() { GiveBack(p_, reg); }

void GiveBack(ir::Proc& p, std::uint8_t r) {
  if (!IsReg(r)) return;
  RegVar(p, r) = -1;
  UseCount(p, r) = 0;
  reg386::Regs(p).allowedRegs |= Bit(r) & reg386::Regs(p).defaultRegs;
}

std::int32_t LeafValue(TREE* c, std::int32_t size) { return ConstValue(nc::Nil(c->operand), size); }

std::int32_t TreeVar(const TREE* t) { return t->IsLeaf() ? LeafVar(t) : t->DefinedVar(); }

// ---------------------------------------------------------------------------
// Address modes

void ClearAddrMode(ir::Proc&, Emit::AddrMode& am, std::uint8_t) { am = Emit::AddrMode{}; }

void AddrOfVar(ir::Proc& p, Emit::AddrMode& am, std::int32_t v) {
  NC_SUBSTITUTE(AddrOfVar, p, am, v);
  am = Emit::AddrMode{};
  Location& l = Loc(p, v);
  if (l.local < 0) {
    NC_ASSERT_CODE(l.kind == nt_freg, nc::kAssertBackEnd);
    DAG::hook->AllocStackSlot(p, v);
    l.kind = nt_freg;
    reg386::NoteLocation(p, v);
  } else if (l.kind != nt_val && l.kind != nt_freg && l.local < p.nLocals && !Outer(p, l.local)) {
    // The frame places the homes of the variables kept in memory; a
    // variable of another kind read or written through its home (one that
    // got no register) needs the slot as well.
    p.locals[static_cast<std::size_t>(l.local)].needsSlot = true;
  }
  am.local = l.local;
  am.offset = l.offset;
  if (!Outer(p, l.local)) am.base.reg = Code(p).frameReg;
}

void AddrOfParam(ir::Proc& p, Emit::AddrMode& am, ir::Param* q) {
  NC_SUBSTITUTE(AddrOfParam, p, am, q);
  am = Emit::AddrMode{};
  switch (q->kind) {
    case ir::pk_intconst: am.offset = ConstValue(q, 4); break;
    case ir::pk_addr:
      if (q->index != ir::kNoLocal) {
        am.local = q->index;
        if (!Outer(p, q->index)) am.base.reg = Code(p).frameReg;
      }
      am.offset = q->offset;
      break;
    case ir::pk_proc: am.proc = static_cast<std::int16_t>(q->index); break;
    case ir::pk_realconst: reg386::FatalFault(952, q->pos);
    default: NC_FAIL(nc::kNoBranch);
  }
}

void AddrOfFrameLocal(ir::Proc& p, Emit::AddrMode& am, ir::Param* q) {
  am = Emit::AddrMode{};
  am.offset = q->offset;
  am.local = q->index;
  am.base.reg = Code(p).frameReg;
}

void AddrOfFrameSlot(ir::Proc& p, Emit::AddrMode& am, std::int32_t frameOffset) {
  const Emit::ProcCode& code = Code(p);
  am = Emit::AddrMode{};
  am.offset = frameOffset + code.frameDisp + (code.frameReg == Emit::ESP ? code.pendingPush : 0);
  am.base.reg = code.frameReg;
}

std::int32_t ConstValue(ir::Param* q, std::int32_t size) {
  pcK::value_rec* v = nc::Nil(q->Value());
  std::uint8_t s = static_cast<std::uint8_t>(size == 8 ? 8 : 4);
  // The sign of the constant at its own size: a byte or word constant
  // (a shift count, a small operand) is used here at 4 bytes, which the
  // sign test of the constant arithmetic, asking for the exact size,
  // refuses.
  if (v->is_neg()) return static_cast<std::int32_t>(Calc::CalcToCard(v, s));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(Calc::CalcToInt64(v, s)));
}

// ---------------------------------------------------------------------------
// Loaders

void EnsureReg(ir::Proc& p, Emit::RegPlacement& pl, std::uint32_t allowed, std::int32_t size) {
  reg386::CheckOperandReg(p, pl);
  std::uint8_t cur = pl.reg;
  if (cur < kNone && ((allowed & Bit(cur)) != 0 || cur == Emit::ESP)) {
    if (UseCount(p, cur) <= 0) {
      RegVar(p, cur) = pl.var;
      reg386::Regs(p).allowedRegs &= ~Bit(cur);
      UseCount(p, cur) = 1;
    }
    return;
  }
  std::int32_t v = pl.var;
  NC_ASSERT_CODE(v != -1, nc::kAssertBackEnd);
  if ((p.vars[static_cast<std::size_t>(v)].crossings & Color::cr_cmpxchg) != 0) allowed &= ~Bit(Emit::EAX);
  std::uint8_t r = reg386::RegOfVar(p, v, allowed);
  std::uint8_t s = kNone;
  if (r == kNone) {
    // The value is copied from the register that holds it: the
    // placement's own (EAX or EDX too, which the general set leaves out
    // beside 8-byte variables), else another.  Only a value in no register
    // is loaded from its home.
    s = cur < kNone && cur != Emit::kLostReg && RegVar(p, cur) == v ? cur : reg386::RegOfVar(p, v, GeneralRegs(p));
    r = reg386::ChooseReg(p, allowed, size);
  }
  if (size == 8) {
    if (r != Emit::kLostReg && RegVar(p, r) != v) {
      Emit::AddrMode home;
      AddrOfVar(p, home, v);
      Emit::GenLoadZeroExt(E(p), Emit::EDX, Plus(home, 4), 4);
      Emit::GenLoadZeroExt(E(p), r, home, 4);
      RegVar(p, Emit::EDX) = v;
      RegVar(p, r) = v;
    }
    ++UseCount(p, Emit::EDX);
    reg386::Regs(p).allowedRegs &= ~Bit(Emit::EDX);
  } else if (r != Emit::kLostReg && RegVar(p, r) != v) {
    if (s == kNone) {
      Emit::AddrMode src;
      TREE* def = Loc(p, v).kind == nt_mem && !RDefs::Trees(p).defTrees.empty() ? DefTree(p, v) : nullptr;
      if (def != nullptr) src = def->addrMode;
      else AddrOfVar(p, src, v);
      Emit::GenLoadZeroExt(E(p), r, src, size);
    } else {
      Emit::GenMoveRR(E(p), r, s, size);
    }
  }
  if (IsReg(r)) {
    RegVar(p, r) = v;
    reg386::Regs(p).allowedRegs &= ~Bit(r);
    ++UseCount(p, r);
    reg386::Regs(p).usedRegs |= Bit(r);
  }
  pl.reg = r;
}

namespace {
void EnsureAddrPart(ir::Proc& p, Emit::RegPlacement& pl, std::uint8_t other, std::uint32_t set) {
  if (pl.reg == kNone && pl.var < 0) return;
  // The frame register (an object allocated in the frame) is never taken
  // by a value and stays the base, as ESP does.
  if (pl.var < 0 && pl.reg == Code(p).frameReg) return;
  std::uint32_t allowed = (Bit(pl.reg) | (GeneralRegs(p) & ~Bit(other))) & set;
  EnsureReg(p, pl, allowed, 4);
}
}  // namespace

// The set limits even a register the address already has: a base in a
// register outside it is moved into one inside it.  A variable that is
// both base and index (x + x * 8 of a variable in memory) is loaded once:
// the index shares the base's register, counted twice.
void LoadAddrRegsIn(ir::Proc& p, Emit::AddrMode& am, std::uint32_t set) {
  EnsureAddrPart(p, am.base, am.index.reg, set);
  bool same = am.index.var >= 0 && am.index.var == am.base.var && IsReg(am.base.reg);
  EnsureAddrPart(p, am.index, same ? kNone : am.base.reg, set);
}

void LoadAddrRegs(ir::Proc& p, Emit::AddrMode& am) { LoadAddrRegsIn(p, am, 0xFF); }

void LoadAddrRegsFreeing(ir::Proc& p, std::uint8_t r, Emit::AddrMode& am) {
  if (IsReg(r) && UseCount(p, r) <= 0) reg386::Regs(p).allowedRegs |= Bit(r) & reg386::Regs(p).defaultRegs;
  LoadAddrRegs(p, am);
}

void LoadPair(ir::Proc& p, const Emit::AddrMode& am) { LoadPairInto(p, Emit::EAX, Emit::EDX, am); }

namespace {
// r (with EDX for an 8-byte value) was just written with v's value (v < 0:
// a value of no variable) and the caller records no holder: a copy of
// another variable the register held is gone, and reading that variable
// through the register later would read v's value.
void Overwritten(ir::Proc& p, std::uint8_t r, std::int32_t v, std::int32_t size = 4) {
  if (IsReg(r) && RegVar(p, r) != v) RegVar(p, r) = -1;
  if (size == 8 && RegVar(p, Emit::EDX) != v) RegVar(p, Emit::EDX) = -1;
}
}  // namespace

void LoadPlacementInto(ir::Proc& p, std::uint8_t r, Emit::RegPlacement& pl, std::int32_t size, bool record) {
  std::int32_t v = pl.var;
  if (pl.reg != kNone) {
    if (pl.reg != r && size != 8) {
      Emit::GenMoveRR(E(p), r, pl.reg, size);
      if (!record) Overwritten(p, r, v);
    }
    if (record) RegVar(p, r) = v;
  } else {
    NC_ASSERT_CODE(v >= 0, nc::kAssertBackEnd);
    if (RegVar(p, r) != v) {
      Emit::AddrMode home;
      AddrOfVar(p, home, v);
      if (size == 8) LoadPairInto(p, r, Emit::EDX, home);
      else Emit::GenLoadZeroExt(E(p), r, home, size);
      if (!record) Overwritten(p, r, v, size);
    }
    if (record) RegVar(p, r) = SizeOf(p, v) == size ? v : -1;
  }
  reg386::Regs(p).allowedRegs &= ~Bit(r);
  reg386::Regs(p).usedRegs |= Bit(r);
}

void LoadVarInto(ir::Proc& p, std::uint8_t r, std::int32_t v, std::int32_t size) {
  std::uint8_t s = reg386::RegOfVar(p, v, reg386::Regs(p).defaultRegs);
  if (s != kNone) {
    if (s != r && size != 8) Emit::GenMoveRR(E(p), r, s, size == 1 && s > 3 ? 4 : size);
    return;
  }
  const Location& l = Loc(p, v);
  if (l.kind != nt_reg) {
    Emit::AddrMode home;
    AddrOfVar(p, home, v);
    if (size == 8) LoadPairInto(p, r, Emit::EDX, home);
    else Emit::GenLoadZeroExt(E(p), r, home, size);
    return;
  }
  NC_ASSERT_CODE(l.reg == Emit::kLostReg, 58888);
  Emit::GenMoveRR(E(p), r, Emit::ESP, 4);
}

void LoadParam(ir::Proc& p, std::uint8_t r, ir::Param* q, std::int32_t size) {
  switch (q->kind) {
    case ir::pk_intconst:
    case ir::pk_realconst:
      if (size == 8) {
        Emit::GenLoadConst(E(p), Emit::EAX, static_cast<std::int32_t>(ConstWord(q, 8, 0)), 4);
        Emit::GenLoadConst(E(p), Emit::EDX, static_cast<std::int32_t>(ConstWord(q, 8, 1)), 4);
      } else {
        Emit::GenLoadConst(E(p), r, Emit::GetImmValue(q, size), size);
      }
      break;
    case ir::pk_addr: {
      Emit::AddrMode am;
      if (Outer(p, q->index)) {
        AddrOfParam(p, am, q);
        Emit::GenLoadAddr(E(p), r, am, 4);
      } else {
        AddrOfFrameLocal(p, am, q);
        Emit::GenLea(E(p), r, am, 4);
      }
      break;
    }
    case ir::pk_proc: {
      Emit::AddrMode am;
      AddrOfParam(p, am, q);
      Emit::GenLoadAddr(E(p), r, am, 4);
      break;
    }
    case ir::pk_none:
      if (size == 4 && Frame(p).cleanStackFrame) Emit::GenLoadConst(E(p), r, 0, 4);
      break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
  if (IsReg(r)) RegVar(p, r) = -1;
}

void MoveToReg(ir::Proc& p, std::uint8_t r, TREE* t, std::int32_t size, bool release) {
  switch (t->goal) {
    case nt_reg:
      LoadPlacementInto(p, r, t->result, size, release);
      if (release) reg386::ReleaseReg(p, t->result, size);
      return;
    case nt_mem: {
      std::int32_t v = TreeVar(t);
      std::uint8_t s = v >= 0 ? reg386::RegOfVar(p, v, reg386::Regs(p).defaultRegs) : kNone;
      if (release) {
        LoadAddrRegsFreeing(p, r, t->addrMode);
        reg386::ReleaseAddrRegs(p, t->addrMode);
      }
      if (s != kNone && s != r && size != 8) {
        Emit::GenMoveRR(E(p), r, s, (Allowed(size) & Bit(s)) != 0 ? size : 4);
        Overwritten(p, r, v);
      } else if (s != r || size == 8) {
        if (size == 8) LoadPairInto(p, r, Emit::EDX, t->addrMode);
        else Emit::GenLoadZeroExt(E(p), r, t->addrMode, size);
        Overwritten(p, r, v, size);
      }
      reg386::Regs(p).usedRegs |= Bit(r);
      return;
    }
    case nt_imm:
      LoadParam(p, r, nc::Nil(t->operand), size);
      reg386::Regs(p).usedRegs |= Bit(r);
      return;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

namespace {
// The source register of a register operand: its own, or the one holding
// its variable; kNone for a variable that lives in memory.
std::uint8_t SourceReg(ir::Proc& p, TREE* t) {
  if (t->result.reg != kNone) return t->result.reg;
  std::int32_t v = TreeVar(t);
  return v >= 0 ? reg386::RegOfVar(p, v, reg386::Regs(p).defaultRegs) : kNone;
}

// A value of srcSize extended to size into r, signed or not.
void Extend(ir::Proc& p, std::uint8_t r, TREE* t, std::int32_t size, std::int32_t srcSize, bool isSigned) {
  auto fromReg = [&](std::uint8_t s) {
    if (isSigned) {
      Emit::GenSignExtendReg(E(p), r, s, size, srcSize);
    } else if (srcSize == 1 && s > 3 && s != Emit::kLostReg) {
      if (s != r) Emit::GenMoveRR(E(p), r, s, 4);
      Emit::GenAndImm(E(p), r, 0xFF, 4);
      if (size == 8) Emit::GenLoadConst(E(p), Emit::EDX, 0, 4);
    } else if (size == 8) {
      // The low word extended in place, then the high word cleared: the
      // in-place forms of the zero extension leave EDX as it was.
      Emit::GenZeroExtendReg(E(p), r, s, 4, srcSize);
      Emit::GenLoadConst(E(p), Emit::EDX, 0, 4);
    } else {
      Emit::GenZeroExtendReg(E(p), r, s, size, srcSize);
    }
  };
  auto fromMem = [&](const Emit::AddrMode& am) {
    if (isSigned) Emit::GenLoadSignExt(E(p), r, am, size, srcSize);
    else Emit::GenLoadZeroExtByAnd(E(p), r, am, size, srcSize);
  };
  switch (t->goal) {
    case nt_reg: {
      std::uint8_t s = SourceReg(p, t);
      if (s != kNone) {
        fromReg(s);
      } else {
        Emit::AddrMode home;
        AddrOfVar(p, home, TreeVar(t));
        fromMem(home);
      }
      reg386::ReleaseReg(p, t->result, srcSize);
      break;
    }
    case nt_mem: {
      std::int32_t v = TreeVar(t);
      std::uint8_t s = v >= 0 ? reg386::RegOfVar(p, v, reg386::Regs(p).defaultRegs) : kNone;
      LoadAddrRegsFreeing(p, r, t->addrMode);
      reg386::ReleaseAddrRegs(p, t->addrMode);
      if (s != kNone) fromReg(s);
      else fromMem(t->addrMode);
      break;
    }
    case nt_imm: {
      ir::Param* q = nc::Nil(t->operand);
      std::int64_t x = Calc::CalcToInt64(nc::Nil(q->Value()), static_cast<std::uint8_t>(srcSize));
      std::int32_t bits = 8 * srcSize;
      if (srcSize < 8) {
        std::uint64_t mask = (1ull << bits) - 1;
        std::uint64_t u = static_cast<std::uint64_t>(x) & mask;
        if (isSigned && (u >> (bits - 1)) != 0) u |= ~mask;
        x = static_cast<std::int64_t>(u);
      }
      if (size == 8) {
        Emit::GenLoadConst(E(p), Emit::EAX, static_cast<std::int32_t>(x), 4);
        Emit::GenLoadConst(E(p), Emit::EDX, static_cast<std::int32_t>(static_cast<std::uint64_t>(x) >> 32), 4);
      } else {
        Emit::GenLoadConst(E(p), r, static_cast<std::int32_t>(x), size);
      }
      break;
    }
    default: NC_FAIL(nc::kNoBranch);
  }
  Overwritten(p, r, t->goal == nt_imm ? -1 : TreeVar(t), size);
  reg386::Regs(p).usedRegs |= Bit(r) | (size == 8 ? Bit(Emit::EDX) : 0);
}
}  // namespace

void LoadSignExtended(ir::Proc& p, std::uint8_t r, TREE* t, std::int32_t size, std::int32_t srcSize) {
  Extend(p, r, t, size, srcSize, true);
}

void LoadZeroExtended(ir::Proc& p, std::uint8_t r, TREE* t, std::int32_t size, std::int32_t srcSize) {
  Extend(p, r, t, size, srcSize, false);
}

std::uint8_t WholeOperandReg(ir::Proc& p, TREE* t, std::int32_t srcSize, bool isSigned) {
  std::uint8_t r = t->result.reg;
  if (srcSize >= 4) return r;
  std::uint8_t d = r;
  // The bits above srcSize belong to the register's holder when it is
  // wider (or unknown, a temporary); a holder no wider than the operand
  // reads only its own low bits, which the extension keeps.
  std::int32_t h = IsReg(r) ? RegVar(p, r) : -1;
  bool wideHolder = h < 0 || h >= p.nVars || reg386::VarSize(p, h) > srcSize;
  if (IsReg(r) && (reg386::Regs(p).allowedRegs & Bit(r)) == 0 && wideHolder) {
    d = reg386::ChooseReg(p, TempRegs(p), 4);
    GiveBack(p, d);
  }
  if (isSigned) Emit::GenSignExtendReg(E(p), d, r, 4, srcSize);
  else Emit::GenZeroExtendReg(E(p), d, r, 4, srcSize);
  return d;
}

void LoadPairFromTree(ir::Proc& p, std::uint8_t lo, std::uint8_t hi, TREE* t, std::int32_t size, bool release) {
  if (t->goal == nt_reg) return;
  bool eaxFree = (reg386::Regs(p).allowedRegs & Bit(Emit::EAX)) != 0;
  bool onlyAddr = t->goal == nt_mem && UseCount(p, Emit::EAX) <= UsesReg(p, t, Emit::EAX);
  if (!eaxFree && !onlyAddr) reg386::FreeRegBySpill(p, Bit(Emit::EAX), 8);
  if ((reg386::Regs(p).allowedRegs & Bit(Emit::EDX)) == 0) reg386::FreeRegBySpill(p, Bit(Emit::EDX), 8);
  switch (t->goal) {
    case nt_imm: {
      ir::Param* q = nc::Nil(t->operand);
      Emit::GenLoadConst(E(p), lo, static_cast<std::int32_t>(ConstWord(q, 8, 0)), 4);
      Emit::GenLoadConst(E(p), hi, static_cast<std::int32_t>(ConstWord(q, 8, 1)), 4);
      break;
    }
    case nt_mem:
      NC_ASSERT_CODE(size == 8, nc::kAssertBackEnd);
      if (release) {
        LoadAddrRegsFreeing(p, lo, t->addrMode);
        reg386::ReleaseAddrRegs(p, t->addrMode);
      }
      LoadPairInto(p, lo, hi, t->addrMode);
      break;
    default: NC_FAIL(nc::kNoBranch);
  }
  std::int32_t v = t->goal == nt_mem ? TreeVar(t) : -1;
  Overwritten(p, lo, v);
  Overwritten(p, hi, v);
}

void LoadHighWord(ir::Proc& p, std::uint8_t r, TREE* t) {
  switch (t->goal) {
    case nt_reg: {
      std::int32_t v = TreeVar(t);
      if (t->result.reg == Emit::EAX || (v >= 0 && reg386::RegOfVar(p, v, Bit(Emit::EAX)) == Emit::EAX)) {
        Emit::GenMoveRR(E(p), r, Emit::EDX, 4);
      } else {
        Emit::AddrMode home;
        AddrOfVar(p, home, v);
        Emit::GenLoadZeroExt(E(p), r, Plus(home, 4), 4);
      }
      reg386::ReleaseReg(p, t->result, 8);
      break;
    }
    case nt_mem: {
      LoadAddrRegsFreeing(p, r, t->addrMode);
      reg386::ReleaseAddrRegs(p, t->addrMode);
      // A variable that still sits in the pair (a call's result just
      // stored to its home, say) gives its high word from EDX.
      std::int32_t v = TreeVar(t);
      if (v >= 0 && v < p.nVars && SizeOf(p, v) == 8 && reg386::RegOfVar(p, v, Bit(Emit::EAX)) == Emit::EAX) {
        if (r != Emit::EDX) Emit::GenMoveRR(E(p), r, Emit::EDX, 4);
      } else {
        Emit::GenLoadZeroExt(E(p), r, Plus(t->addrMode, 4), 4);
      }
      break;
    }
    case nt_imm:  // an 8-byte constant left unfolded (NOOPTIMIZE)
      Emit::GenLoadConst(E(p), r, static_cast<std::int32_t>(ConstWord(nc::Nil(t->operand), 8, 1)), 4);
      break;
    default: NC_FAIL(nc::kNoBranch);
  }
  Overwritten(p, r, -1);
}

void DropNonRegPlacements(ir::Proc& p, Emit::AddrMode& am) {
  for (Emit::RegPlacement* pl : {&am.base, &am.index})
    if (pl->var >= 0 && Loc(p, pl->var).kind != nt_reg) pl->reg = kNone;
}

void MemCopy(ir::Proc& p, const Emit::AddrMode& target, const Emit::AddrMode& source, std::uint8_t r,
             std::int32_t size) {
  Emit::AddrMode src = source, dst = target;
  LoadAddrRegs(p, src);
  LoadAddrRegs(p, dst);
  reg386::ReleaseAddrRegs(p, src);
  reg386::ReleaseAddrRegs(p, dst);
  for (std::int32_t off = 0; off < size; off += 4) {
    std::int32_t part = size - off >= 4 ? 4 : size - off;
    Emit::GenLoadZeroExt(E(p), r, Plus(src, off), part);
    Emit::GenStoreReg(E(p), Plus(dst, off), r, part);
  }
  GiveBack(p, r);
}

// ---------------------------------------------------------------------------
// Operand users

void PushArg(ir::Proc& p, TREE* t, std::int32_t size) {
  if (size == 10) size = 12;
  auto pushReg = [&](std::uint8_t r) {
    if (size == 8) {
      Emit::GenPushReg(E(p), Emit::EDX);
      Code(p).pendingPush += 4;
    }
    Emit::GenPushReg(E(p), r);
    Code(p).pendingPush += 4;
  };
  auto pushWords = [&](Emit::AddrMode& am) {
    std::int32_t s = size < 4 ? 4 : size;
    LoadAddrRegs(p, am);
    reg386::ReleaseAddrRegs(p, am);
    for (std::int32_t off = s - 4; off >= 0; off -= 4) {
      E(p).PushMem(Plus(am, off));
      Code(p).pendingPush += 4;
    }
  };
  // A call result left unstored in EAX (and EDX) is pushed from there, its
  // home holding nothing; only constants are pushed before it.
  std::int32_t unstored = -1;
  if (t->goal != nt_imm) {
    unstored = Frame(p).unstoredResult;
    Frame(p).unstoredResult = -1;
    NC_ASSERT_CODE(unstored < 0 || (t->goal == nt_mem && TreeVar(t) == unstored), nc::kAssertBackEnd);
  }
  switch (t->goal) {
    case nt_reg:
      EnsureReg(p, t->result, Allowed(size), size);
      reg386::ReleaseReg(p, t->result, size);
      pushReg(t->result.reg);
      return;
    case nt_mem: {
      std::int32_t v = TreeVar(t);
      if (v >= 0 && Loc(p, v).kind == nt_val) {
        std::uint8_t r = reg386::RegOfVar(p, v, reg386::Regs(p).defaultRegs);
        if (r != kNone) {
          if ((opAttrs::target.option_word & (1u << 26)) != 0) NC_ASSERT_CODE(SizeOf(p, v) == size, nc::kAssertBackEnd);
          pushReg(r);
          return;
        }
      }
      NC_ASSERT_CODE(unstored < 0, nc::kAssertBackEnd);
      pushWords(t->addrMode);
      return;
    }
    case nt_addr: pushWords(t->addrMode); return;
    case nt_freg: {
      NC_ASSERT_CODE(size == 4 || size == 8 || size == 12, nc::kAssertBackEnd);
      SettleForStore(p, size == 12 ? 10 : size);
      Emit::GenSubImm(E(p), Emit::ESP, size, 4);
      Emit::AddrMode top;
      top.base.reg = Emit::ESP;
      E(p).FStpMem(top, size == 12 ? 10 : size);
      --Code(p).x87Depth;
      PopTOS(p);
      Code(p).pendingPush += size;
      return;
    }
    case nt_imm: {
      ir::Param* q = nc::Nil(t->operand);
      switch (q->kind) {
        case ir::pk_intconst:
          if (size == 8) {
            E(p).PushImm(static_cast<std::int32_t>(ConstWord(q, 8, 1)), 4);
            Code(p).pendingPush += 4;
          }
          E(p).PushImm(static_cast<std::int32_t>(ConstWord(q, size, 0)), 4);
          Code(p).pendingPush += 4;
          return;
        case ir::pk_realconst:
          Emit::GenPushRealConst(E(p), q->Value(), size);
          Code(p).pendingPush += size;
          return;
        case ir::pk_addr:
        case ir::pk_proc: {
          Emit::AddrMode am;
          AddrOfParam(p, am, q);
          E(p).PushAddr(am);
          Code(p).pendingPush += 4;
          return;
        }
        case ir::pk_special:
          E(p).PushTypeDescIndex(nc::Guard<pcK::struct_rec>(q->extra));
          Code(p).pendingPush += 4;
          return;
        default: NC_FAIL(nc::kAssertBackEnd);
      }
    }
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void BinOpOperand(ir::Proc& p, std::uint8_t d, TREE* t, ir::Triade* x) {
  std::int32_t s = x->resSize;
  auto varReg = [&]() -> std::uint8_t {
    std::int32_t v = LeafVar(t);
    if (v < 0) return kNone;
    std::uint8_t r = reg386::RegOfVar(p, v, Allowed(s) & reg386::Regs(p).defaultRegs & ~Bit(d));
    return r;
  };
  switch (t->goal) {
    case nt_imm: {
      ir::Param* q = nc::Nil(t->operand);
      switch (q->kind) {
        case ir::pk_intconst:
        case ir::pk_realconst: Emit::GenBinOpImm(E(p), x, d, Emit::GetImmValue(q, s)); return;
        case ir::pk_addr:
        case ir::pk_proc:
          AddrOfParam(p, t->addrMode, q);
          t->goal = nt_addr;
          Emit::GenBinOpAddr(E(p), x, d, t->addrMode);
          return;
        default: NC_FAIL(nc::kAssertBackEnd);
      }
    }
    case nt_reg:
      if (t->result.reg != kNone) {
        Emit::GenBinOpReg(E(p), x, d, t->result.reg);
        reg386::ReleaseReg(p, t->result, 4);
      } else if (std::uint8_t r = varReg(); r != kNone) {
        Emit::GenBinOpReg(E(p), x, d, r);
      } else {
        Emit::AddrMode home;
        AddrOfVar(p, home, TreeVar(t));
        Emit::GenBinOpMem(E(p), x, d, home);
      }
      return;
    case nt_mem:
      if (std::uint8_t r = varReg(); r != kNone) {
        Emit::GenBinOpReg(E(p), x, d, r);
      } else {
        LoadAddrRegs(p, t->addrMode);
        reg386::ReleaseAddrRegs(p, t->addrMode);
        Emit::GenBinOpMem(E(p), x, d, t->addrMode);
      }
      return;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

namespace {
// The count into ECX (from its register, its home or its memory operand).
void CountToEcx(ir::Proc& p, TREE* c) {
  std::int32_t cs = c->IsLeaf() ? (c->operand->size == ir::kNoSize ? 4 : c->operand->size) : c->size;
  if (cs == 0 || cs > 4) cs = 4;
  switch (c->goal) {
    case nt_reg:
      if (c->result.reg != kNone) {
        Emit::GenMoveRR(E(p), Emit::ECX, c->result.reg, 4);
        reg386::ReleaseReg(p, c->result, 4);
      } else {
        Emit::AddrMode home;
        AddrOfVar(p, home, TreeVar(c));
        Emit::GenLoadZeroExt(E(p), Emit::ECX, home, cs);
      }
      return;
    case nt_mem:
      LoadAddrRegs(p, c->addrMode);
      reg386::ReleaseAddrRegs(p, c->addrMode);
      Emit::GenLoadZeroExt(E(p), Emit::ECX, c->addrMode, cs);
      return;
    default: NC_FAIL(nc::kNoBranch);
  }
}

void PushCount(ir::Proc& p, TREE* c) {
  switch (c->goal) {
    case nt_reg:
      if (c->result.reg != kNone) {
        Emit::GenPushReg(E(p), c->result.reg);
        reg386::ReleaseReg(p, c->result, 4);
      } else {
        Emit::AddrMode home;
        AddrOfVar(p, home, TreeVar(c));
        E(p).PushMem(home);
      }
      break;
    case nt_mem:
      LoadAddrRegs(p, c->addrMode);
      reg386::ReleaseAddrRegs(p, c->addrMode);
      E(p).PushMem(c->addrMode);
      break;
    default: NC_FAIL(nc::kNoBranch);
  }
  Code(p).pendingPush += 4;
}
}  // namespace

void ShiftByCL(ir::Proc& p, ir::Triade* x, std::uint8_t d, TREE* dst, TREE* count, std::int32_t size, bool release) {
  reg386::Regs(p).usedRegs |= Bit(Emit::ECX);
  if (UsesReg(p, dst, Emit::ECX) == 0) {
    CountToEcx(p, count);
    LoadPlacementInto(p, d, dst->result, size, true);
    if (release) reg386::ReleaseReg(p, dst->result, size);
  } else {
    PushCount(p, count);
    LoadPlacementInto(p, d, dst->result, size, true);
    if (release) reg386::ReleaseReg(p, dst->result, size);
    Emit::GenPop(E(p), Emit::ECX);
    Code(p).pendingPush -= 4;
  }
  Emit::GenShiftCL(E(p), x, d, size);
  GiveBack(p, Emit::ECX);
}

void StoreStackPtr(ir::Proc& p, TREE* t) {
  std::uint8_t r;
  bool scratch = false;
  switch (t->goal) {
    case nt_reg:
      EnsureReg(p, t->result, GeneralRegs(p), 4);
      r = t->result.reg;
      break;
    case nt_mem: {
      std::int32_t v = TreeVar(t);
      r = v >= 0 ? reg386::RegOfVar(p, v, reg386::Regs(p).defaultRegs) : kNone;
      if (r == kNone) {
        LoadAddrRegs(p, t->addrMode);
        reg386::ReleaseAddrRegs(p, t->addrMode);
        r = reg386::ChooseReg(p, TempRegs(p), 4);
        Emit::GenLoadZeroExt(E(p), r, t->addrMode, 4);
        scratch = true;
      }
      break;
    }
    default: NC_FAIL(nc::kAssertBackEnd);
  }
  Emit::AddrMode rec;
  rec.base.reg = r;
  rec.offset = 0x2C;
  Emit::GenStoreReg(E(p), rec, Emit::ESP, 4);
  if (scratch) GiveBack(p, r);
}

void MoveArgsToRegs(ir::Proc& p, const std::uint8_t* targets, TREE* const* trees, std::int32_t n) {
  NC_ASSERT_CODE(n >= 0 && n <= 9, nc::kAssertBackEnd);
  enum State : std::uint8_t { kFree, kOpen, kBusy, kDone };
  State state[9] = {};
  auto reads = [&](std::int32_t i) -> std::uint8_t {
    TREE* t = trees[i];
    return t->goal == nt_reg && IsReg(t->result.reg) ? t->result.reg : kNone;
  };
  // A pending move other than i that reads i's target.
  auto readerOf = [&](std::int32_t i, std::int32_t from) {
    for (std::int32_t j = from; j < n; ++j)
      if (j != i && state[j] != kDone && targets[j] != targets[i] && reads(j) == targets[i]) return j;
    return static_cast<std::int32_t>(-1);
  };
  auto load = [&](std::int32_t i) {
    TREE* t = trees[i];
    std::uint8_t r = targets[i];
    reg386::Regs(p).usedRegs |= Bit(r);
    if (t->goal == nt_imm) {
      LoadParam(p, r, nc::Nil(t->operand), 4);
    } else if (t->goal == nt_reg && t->result.reg == kNone) {
      Emit::AddrMode home;
      AddrOfVar(p, home, TreeVar(t));
      Emit::GenLoadZeroExt(E(p), r, home, 4);
    } else if (t->goal == nt_reg) {
      if (t->result.reg != r) Emit::GenMoveRR(E(p), r, t->result.reg, 4);
    } else if (t->goal == nt_mem) {
      Emit::GenLoadZeroExt(E(p), r, t->addrMode, 4);
    } else {
      NC_FAIL(nc::kNoBranch);
    }
  };
  std::int32_t succ[9];
  for (std::int32_t i = 0; i < n; ++i) {
    succ[i] = -1;
    state[i] = readerOf(i, 0) < 0 ? kFree : kOpen;
  }
  auto resolve = [&](auto& self, std::int32_t i) -> void {
    state[i] = kBusy;
    for (;;) {
      std::int32_t j = readerOf(i, 0);
      // Readers already in progress close a cycle; others are resolved first.
      while (j >= 0 && state[j] == kBusy) {
        // The cycle j -> succ[j] -> ... -> i (-> j).
        std::vector<std::int32_t> cycle;
        for (std::int32_t k = j;; k = succ[k]) {
          cycle.push_back(k);
          if (k == i) break;
        }
        succ[i] = j;
        for (std::int32_t k : cycle) state[k] = kDone;
        for (std::int32_t k = 0; k < n; ++k) {
          if (state[k] == kDone || state[k] == kBusy) continue;
          for (std::int32_t c : cycle)
            if (reads(k) == targets[c] && state[k] != kDone) self(self, k);
        }
        for (std::size_t k = 1; k < cycle.size(); ++k) Emit::GenXchgReg(E(p), targets[cycle[0]], targets[cycle[k]], 4);
        return;
      }
      if (j < 0) break;
      succ[i] = j;
      self(self, j);
      if (state[i] == kDone) return;  // i was rotated as part of a cycle
    }
    load(i);
    state[i] = kDone;
  };
  for (std::int32_t i = 0; i < n; ++i)
    if (state[i] == kOpen) resolve(resolve, i);
  for (std::int32_t i = 0; i < n; ++i)
    if (state[i] == kFree) {
      load(i);
      state[i] = kDone;
    }
}

void ReleaseTree(ir::Proc& p, TREE* t) {
  reg386::CheckAddrModeRegs(p, t);
  if (t->goal == nt_reg) reg386::ReleaseReg(p, t->result, 4);
}

std::int32_t UsesReg(ir::Proc& p, TREE* t, std::uint8_t r) {
  reg386::CheckAddrModeRegs(p, t);
  switch (t->goal) {
    case nt_reg: return t->result.reg == r ? 1 : 0;
    case nt_mem:
    case nt_base:
    case nt_index:
    case nt_addr: return (t->addrMode.base.reg == r ? 1 : 0) + (t->addrMode.index.reg == r ? 1 : 0);
    default: return 0;
  }
}

bool RegFitsVar(ir::Proc& p, std::int32_t v, std::uint8_t r) {
  if (v < 0 || Loc(p, v).kind != nt_reg) return true;
  std::uint16_t f = p.vars[static_cast<std::size_t>(v)].crossings;
  if ((f & Color::cr_call) != 0 && (reg386::kCalleeSaved & Bit(r)) == 0) return false;
  if (r == Emit::EAX && (f & Color::cr_float) != 0) return false;
  if ((r == Emit::EAX || r == Emit::EDX) && (f & Color::cr_edxeax) != 0) return false;
  return true;
}

bool IsAliasCluster(ir::Proc& p, std::int32_t v) {
  if (v < 0) return false;
  if (reg386::IsAlias(p, v)) return true;
  if (!Color::IsColoured(p, v)) return false;
  for (std::int32_t m : reg386::ClusterOf(p, v))
    if (!reg386::IsAlias(p, m)) return false;
  return true;
}

}  // namespace r386
