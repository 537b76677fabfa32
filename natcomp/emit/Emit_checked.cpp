// Checked instruction procedures: register checks, the choice among
// equivalent instruction forms, and the overflow checks of triads.
#include <bit>
#include <cstring>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/Emit.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"

namespace Emit {

namespace {


// Registers valid at each operand size 0..8.
constexpr std::uint32_t kValidRegs[9] = {0, 0x0F, 0xFF, 0, 0xFF, 0, 0, 0, 0x01};

bool ValidAt(std::uint8_t r, std::int32_t size) {
  std::uint32_t set = kValidRegs[nc::Idx(size, 9)];
  return r < 0x10 && ((set >> r) & 1u) != 0;
}

// A register operand must exist at its size; code 4 (ESP, or a lost
// placement in a round that will be repeated) always passes.
void Check(std::uint8_t r, std::int32_t size) {
  if (ValidAt(r, size)) return;
  NC_ASSERT_CODE(r == kLostReg, nc::kAssertBackEnd);
}

void Present(std::uint8_t r) { NC_ASSERT_CODE(r != kNoReg, nc::kAssertBackEnd); }

// The register part of a size, for extensions: 8 is the low register.
std::int32_t Part(std::int32_t size) { return size == 8 ? 4 : size; }

bool Space() { return (opAttrs::target.option_word & Options::kSpace) != 0; }
std::uint8_t Cpu() { return opAttrs::target.target_cpu; }

// A static or frame operand: no registers, or the frame register in it.
bool StaticOrFrame(SelfRec& e, const AddrMode& a) {
  if (a.Base() == kNoReg && a.Index() == kNoReg) return true;
  return a.Base() == e.Code().frameReg || a.Index() == e.Code().frameReg;
}

bool ChecksOverflow(ir::Triade* t) { return (t->flags & ir::tf_checkOverflow) != 0; }


pcK::object_rec* DefaultSetTable(std::uint8_t opcode) {
  static pcK::object_rec* tables[4] = {};
  static const char* names[4] = {"V2U_INCLs", "V2U_EXCLs", "V2U_LOSETs", "V2U_HISETs"};
  if (opcode < ir::o_incl || opcode > ir::o_hiset) NC_FAIL(nc::kNoBranch);
  int i = opcode - ir::o_incl;
  if (tables[i] == nullptr) {
    tables[i] = nc::ProcessArena().Make<pcK::object_rec>();  // kept as long as the library
    pcK::InitObject(tables[i], pcK::ob_var);
    tables[i]->name = nc::StrOf(names[i]);
    tables[i]->mno = 0x7FFFFFFF;
    tables[i]->lang = 2;
  }
  return tables[i];
}

// The mask table object of a set opcode (o_incl .. o_hiset).
pcK::object_rec* SetTable(std::uint8_t opcode) { return nc::Nil(DefaultSetTable(opcode)); }

}  // namespace

// ---------------------------------------------------------------------------
// Queries

std::uint8_t BinOpOfTriade(std::uint8_t opcode) {
  switch (opcode) {
    case ir::o_add: return op_add;
    case ir::o_mul: return op_imul;
    case ir::o_and: return op_and;
    case ir::o_or: return op_or;
    case ir::o_xor: return op_xor;
    case ir::o_sub: return op_sub;
    default: NC_FAIL(nc::kNoBranch);
  }
}

std::uint8_t ShiftOpOfTriade(std::uint8_t opcode) {
  switch (opcode) {
    case ir::o_shl: return sh_shl;
    case ir::o_shr: return sh_shr;
    case ir::o_sar: return sh_sar;
    case ir::o_rol: return sh_rol;
    case ir::o_ror: return sh_ror;
    default: NC_FAIL(nc::kNoBranch);
  }
}

bool PreferShortForms() { return Space() || Cpu() == Options::cpu_386 || Cpu() == Options::cpu_486; }

std::int32_t GetImmValue(ir::Param* operand, std::int32_t size) {
  nc::Nil(operand);
  switch (operand->kind) {
    case ir::pk_intconst: {
      NC_ASSERT_CODE(size <= 4, nc::kAssertBackEnd);
      pcK::value_rec* v = nc::Nil(operand->Value());
      switch (operand->typeClass) {
        case ir::tc_int:
        case ir::tc_unsigned:
        case ir::tc_zz:
          return static_cast<std::int32_t>(v->get_word(0));
        case ir::tc_ref:
          NC_ASSERT_CODE(v->is_zero(), nc::kAssertBackEnd);
          return 0;
        default: NC_FAIL(nc::kAssertBackEnd);
      }
    }
    case ir::pk_realconst: {
      float f = static_cast<float>(nc::Nil(operand->Value())->get_longreal());
      return std::bit_cast<std::int32_t>(f);
    }
    default: NC_FAIL(nc::kNoBranch);
  }
}

// ---------------------------------------------------------------------------
// Forwarders

void GenAddImm(SelfRec& e, std::uint8_t reg, std::int32_t imm, std::int32_t size) { Check(reg, size); e.BinOpImm(op_add, reg, imm, size); }
void GenAddReg(SelfRec& e, std::uint8_t dst, std::uint8_t src, std::int32_t size) { Check(dst, size); Check(src, size); e.BinOpReg(op_add, dst, src, size); }
void GenAndImm(SelfRec& e, std::uint8_t reg, std::int32_t imm, std::int32_t size) { Check(reg, size); e.BinOpImm(op_and, reg, imm, size); }
void GenSubImm(SelfRec& e, std::uint8_t reg, std::int32_t imm, std::int32_t size) { Check(reg, size); e.BinOpImm(op_sub, reg, imm, size); }
void GenSubMem(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t size) { Check(reg, size); e.BinOpMem(op_sub, reg, addr, size); }
void GenSubReg(SelfRec& e, std::uint8_t dst, std::uint8_t src, std::int32_t size) { Check(dst, size); Check(src, size); e.BinOpReg(op_sub, dst, src, size); }
void GenCmpImm(SelfRec& e, std::uint8_t reg, std::int32_t imm, std::int32_t size) { Check(reg, size); e.BinOpImm(op_cmp, reg, imm, size); }
void GenCmpAddr(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t size) { Check(reg, size); e.BinOpAddr(op_cmp, reg, addr, size); }
void GenCmpMem(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t size) { Check(reg, size); e.BinOpMem(op_cmp, reg, addr, size); }
void GenCmpReg(SelfRec& e, std::uint8_t r1, std::uint8_t r2, std::int32_t size) { Check(r1, size); Check(r2, size); e.BinOpReg(op_cmp, r1, r2, size); }
void GenCmpMemImm(SelfRec& e, const AddrMode& addr, std::int32_t imm, std::int32_t size) { e.BinOpMemImm(op_cmp, addr, imm, size); }
void GenCmpMemAddr(SelfRec& e, const AddrMode& addr, const AddrMode& addr2, std::int32_t size) { e.BinOpMemAddr(op_cmp, addr, addr2, size); }
void GenCmpMemReg(SelfRec& e, const AddrMode& addr, std::uint8_t reg, std::int32_t size) { Check(reg, size); e.BinOpMemReg(op_cmp, addr, reg, size); }
void GenTestImm(SelfRec& e, std::uint8_t reg, std::int32_t imm, std::int32_t size) { Check(reg, size); e.TestImm(reg, imm, size); }
void GenTestReg(SelfRec& e, std::uint8_t r1, std::uint8_t r2, std::int32_t size) { Check(r1, size); Check(r2, size); e.TestReg(r1, r2, size); }
void GenTestZero(SelfRec& e, std::uint8_t reg, std::int32_t size) { Check(reg, size); e.TestZero(reg, size); }
void GenTestZeroMem(SelfRec& e, const AddrMode& addr, std::int32_t size) { e.TestZeroMem(addr, size); }

void GenTestTable(SelfRec& e, std::uint8_t idx, std::uint8_t reg, std::int32_t size) {
  Check(reg, size);
  e.TestTable(reg, idx, SetTable(ir::o_incl), size == 2 ? 4 : size);
}

void GenShrImm(SelfRec& e, std::uint8_t reg, std::int32_t count, std::int32_t size) { e.ShiftImm(sh_shr, reg, count, size); }
void GenLoadAddr(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t size) { Check(reg, size); e.LoadAddr(reg, addr, size); }
void GenStoreReg(SelfRec& e, const AddrMode& addr, std::uint8_t reg, std::int32_t size) { Check(reg, size); e.StoreReg(addr, reg, size); }
void GenXchgMem(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t size) { Check(reg, size); e.XchgMem(reg, addr, size); }
void GenXchgReg(SelfRec& e, std::uint8_t r1, std::uint8_t r2, std::int32_t size) { Check(r1, size); Check(r2, size); e.XchgReg(r1, r2, size); }
void GenSetcc(SelfRec& e, std::uint8_t reg, std::uint8_t cc) { Present(reg); e.SetccReg(reg, cc); }
void GenPushReg(SelfRec& e, std::uint8_t reg) { Present(reg); e.PushReg(reg); }
void GenPop(SelfRec& e, std::uint8_t reg) { Present(reg); e.PopReg(reg); }
void GenCallReg(SelfRec& e, std::uint8_t reg) { Present(reg); e.CallReg(reg); }
void GenJmpTable(SelfRec& e, std::uint8_t reg, std::int32_t disp, std::int32_t label) { Present(reg); e.JmpTable(reg, disp, label); }

void GenLockCmpxchg(SelfRec& e, const AddrMode& addr, std::uint8_t reg, std::int32_t size, bool lock, bool generic) {
  // EAX is the instruction's implicit comparand.
  NC_ASSERT_CODE(size == 4, nc::kAssertBackEnd);
  NC_ASSERT_CODE(addr.Base() != EAX && addr.Index() != EAX && reg != EAX, nc::kAssertBackEnd);
  e.LockCmpxchg(addr, reg, 4, lock, generic);
}

void GenLoadTable(SelfRec& e, ir::Triade* t, std::uint8_t reg, std::uint8_t idx) {
  nc::Nil(t);
  Check(reg, t->resSize);
  Present(idx);
  e.LoadTable(reg, idx, SetTable(t->op), t->resSize == 2 ? 4 : t->resSize);
}

namespace {
// inc/dec on the whole register, except AH..BH which only have a byte form.
void IncDec(SelfRec& e, std::uint8_t op, std::uint8_t reg, std::int32_t size) {
  Check(reg, size);
  e.UnaryReg(op, reg, size == 1 && reg >= 4 ? 1 : 4);
}
}  // namespace

void GenInc(SelfRec& e, std::uint8_t reg, std::int32_t size) { IncDec(e, un_inc, reg, size); }
void GenDec(SelfRec& e, std::uint8_t reg, std::int32_t size) { IncDec(e, un_dec, reg, size); }

// ---------------------------------------------------------------------------
// Triad-driven ALU operations and shifts

void GenBinOpImm(SelfRec& e, ir::Triade* t, std::uint8_t reg, std::int32_t imm) {
  nc::Nil(t);
  std::int32_t s = t->resSize;
  Check(reg, s);
  if (s == 2 && !ChecksOverflow(t)) s = 4;
  e.BinOpImm(BinOpOfTriade(t->op), reg, imm, s);
  GenOverflowCheck(e, t);
}

void GenBinOpReg(SelfRec& e, ir::Triade* t, std::uint8_t dst, std::uint8_t src) {
  nc::Nil(t);
  std::int32_t s = t->resSize;
  Check(dst, s);
  Present(src);
  if (ChecksOverflow(t)) Check(src, s);
  else if (s == 2) s = 4;
  e.BinOpReg(BinOpOfTriade(t->op), dst, src, s);
  GenOverflowCheck(e, t);
}

void GenBinOpMem(SelfRec& e, ir::Triade* t, std::uint8_t reg, const AddrMode& addr) {
  Check(reg, nc::Nil(t)->resSize);
  e.BinOpMem(BinOpOfTriade(t->op), reg, addr, t->resSize);
  GenOverflowCheck(e, t);
}

void GenBinOpAddr(SelfRec& e, ir::Triade* t, std::uint8_t reg, const AddrMode& addr) {
  Check(reg, nc::Nil(t)->resSize);
  e.BinOpAddr(BinOpOfTriade(t->op), reg, addr, t->resSize);
  GenOverflowCheck(e, t);
}

void GenBinOpMemImm(SelfRec& e, ir::Triade* t, const AddrMode& addr, std::int32_t imm) {
  e.BinOpMemImm(BinOpOfTriade(nc::Nil(t)->op), addr, imm, t->resSize);
  GenOverflowCheck(e, t);
}

void GenBinOpMemAddr(SelfRec& e, ir::Triade* t, const AddrMode& addr, const AddrMode& addr2) {
  e.BinOpMemAddr(BinOpOfTriade(nc::Nil(t)->op), addr, addr2, t->resSize);
  GenOverflowCheck(e, t);
}

void GenBinOpMemReg(SelfRec& e, ir::Triade* t, const AddrMode& addr, std::uint8_t reg) {
  Check(reg, nc::Nil(t)->resSize);
  e.BinOpMemReg(BinOpOfTriade(t->op), addr, reg, t->resSize);
  GenOverflowCheck(e, t);
}

void GenShiftImm(SelfRec& e, ir::Triade* t, std::uint8_t reg, std::int32_t count, std::int32_t size) {
  Check(reg, size);
  e.ShiftImm(ShiftOpOfTriade(nc::Nil(t)->op), reg, count, size);
}

void GenShiftCL(SelfRec& e, ir::Triade* t, std::uint8_t reg, std::int32_t size) {
  Check(reg, size);
  e.ShiftCL(ShiftOpOfTriade(nc::Nil(t)->op), reg, size);
}

void GenShiftMemImm(SelfRec& e, ir::Triade* t, const AddrMode& addr, std::int32_t count, std::int32_t size) {
  e.ShiftMemImm(ShiftOpOfTriade(nc::Nil(t)->op), addr, count, size);
}

// ---------------------------------------------------------------------------
// Procedures with their own logic

void GenLea(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t size) {
  Check(reg, size);
  if (size == 2) size = 4;
  if (addr.local != -1 || addr.proc != -1 || addr.scale != 0) {
    e.Lea(reg, addr);
    return;
  }
  std::uint8_t b = addr.Base();
  std::uint8_t x = addr.Index();
  std::int32_t d = addr.offset;
  if (d != 0) {
    bool regPlus = (b == reg && x == kNoReg) || (x == reg && b == kNoReg);
    if (!regPlus) e.Lea(reg, addr);
    else if (d == 1) GenInc(e, reg, size);
    else if (d == -1) GenDec(e, reg, size);
    else GenAddImm(e, reg, d, size);
  } else if (b == reg) {
    if (x != kNoReg) GenAddReg(e, reg, x, size);
  } else if (x == reg) {
    if (b != kNoReg) GenAddReg(e, reg, b, size);
  } else if (x == kNoReg) {
    if (b != kNoReg) GenMoveRR(e, reg, b, size);
    else GenLoadConst(e, reg, 0, size);
  } else {
    e.Lea(reg, addr);
  }
}

void GenLoadConst(SelfRec& e, std::uint8_t reg, std::int32_t n, std::int32_t size) {
  if (e.Trial()) return;  // not even checked in trial rounds
  Check(reg, size);
  if (n == 0 && !(size == 1 && reg >= 4)) e.BinOpReg(op_xor, reg, reg, 4);
  else e.LoadImm(reg, n, size == 2 ? 4 : size);
}

void GenMoveRR(SelfRec& e, std::uint8_t dst, std::uint8_t src, std::int32_t size) {
  if (!ValidAt(src, size)) size = 4;  // a register without a byte form is copied whole
  Check(dst, size);
  Present(src);
  Check(src, size);
  if (dst != src) e.MoveReg(dst, src, size);
}

void GenLoadZeroExt(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t size) {
  if (size == 1 && reg > 3) size = 4;
  Check(reg, size);
  // A two-byte load is always a movzx: a 16-bit mov would leave the upper
  // half of the register as it was.
  if (size == 2) e.MovzxMem(reg, addr, 4, 2);
  else e.LoadMem(reg, addr, size);
}

void GenLoadSignExt(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t dstSize, std::int32_t srcSize) {
  Check(reg, dstSize);
  if (srcSize == 4) e.LoadMem(reg, addr, 4);
  else e.MovsxMem(reg, addr, Part(dstSize), srcSize);
  if (dstSize == 8) e.Cwd(4);
}

void GenLoadZeroExtByAnd(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t dstSize, std::int32_t srcSize) {
  Check(reg, dstSize);
  if (dstSize == 2) dstSize = 4;
  // EDX is the high half of an 8-byte result and is cleared exactly then.
  auto clearHigh = [&] {
    if (dstSize == 8) e.BinOpReg(op_xor, EDX, EDX, 4);
  };
  if (!Space() && Cpu() != Options::cpu_386 && Cpu() != Options::cpu_PENTIUMPRO) {
    if (srcSize == 1 && reg <= 4) {
      if (addr.Base() != reg && addr.Index() != reg) {
        e.BinOpReg(op_xor, reg, reg, 4);
        e.LoadMem(reg, addr, 1);
      } else {
        e.LoadMem(reg, addr, 1);
        e.BinOpImm(op_and, reg, 0xFF, 4);
      }
      clearHigh();
      return;
    }
    if (StaticOrFrame(e, addr)) {
      switch (srcSize) {
        case 1: e.LoadMem(reg, addr, 4); e.BinOpImm(op_and, reg, 0xFF, 4); break;
        case 2: e.LoadMem(reg, addr, 4); e.BinOpImm(op_and, reg, 0xFFFF, 4); break;
        case 4: e.LoadMem(reg, addr, 4); break;
        default: NC_FAIL(nc::kAssertBackEnd);
      }
      clearHigh();
      return;
    }
  }
  if (srcSize == 4) e.LoadMem(reg, addr, 4);
  else e.MovzxMem(reg, addr, Part(dstSize), srcSize);
  clearHigh();
}

void GenSignExtendReg(SelfRec& e, std::uint8_t dst, std::uint8_t src, std::int32_t dstSize, std::int32_t srcSize) {
  Check(dst, dstSize);
  Present(src);
  if (!Space() && Cpu() == Options::cpu_PENTIUM && src == dst && (srcSize == 2 || src <= 3)) {
    std::int32_t k = 32 - 8 * srcSize;
    e.ShiftImm(sh_shl, dst, k, 4);
    e.ShiftImm(sh_sar, dst, k, 4);
    return;
  }
  if (!ValidAt(src, srcSize)) {
    e.MoveReg(dst, src, 4);
    e.MovsxReg(dst, dst, Part(dstSize), srcSize);
  } else if (srcSize == 4) {
    e.MoveReg(dst, src, 4);
  } else {
    e.MovsxReg(dst, src, Part(dstSize), Part(srcSize));
  }
  if (dstSize == 8) e.Cwd(4);
}

void GenZeroExtendReg(SelfRec& e, std::uint8_t dst, std::uint8_t src, std::int32_t dstSize, std::int32_t srcSize) {
  Check(dst, dstSize);
  Check(src, srcSize);
  if (dstSize == 2) dstSize = 4;
  if (src == dst && (srcSize > 1 || src <= 3)) {
    switch (srcSize) {
      case 1: e.BinOpImm(op_and, dst, 0xFF, 4); break;
      case 2: e.BinOpImm(op_and, dst, 0xFFFF, 4); break;
      case 4: case 8: break;
      default: NC_FAIL(nc::kAssertBackEnd);
    }
    return;
  }
  if (srcSize == 1 && dst <= 4 && src <= 3 && !Space() && Cpu() != Options::cpu_386 &&
      Cpu() != Options::cpu_PENTIUMPRO) {
    e.BinOpReg(op_xor, dst, dst, 4);
    e.MoveReg(dst, src, 1);
    return;
  }
  if (srcSize == 4) e.MoveReg(dst, src, 4);
  else e.MovzxReg(dst, src, Part(dstSize), srcSize);
  if (dstSize == 8) e.BinOpReg(op_xor, EDX, EDX, 4);
}

void GenUnaryReg(SelfRec& e, ir::Triade* t, std::uint8_t reg) {
  nc::Nil(t);
  std::int32_t s = t->resSize;
  Check(reg, s);
  switch (t->op) {
    case ir::o_neg: e.UnaryReg(un_neg, reg, s); GenOverflowCheck(e, t); break;
    case ir::o_add: e.UnaryReg(un_inc, reg, 4); break;
    case ir::o_sub: e.UnaryReg(un_dec, reg, 4); break;
    case ir::o_xor: e.UnaryReg(un_not, reg, s); break;
    case ir::o_not: e.BinOpImm(op_xor, reg, 1, s); break;
    case ir::o_sgnext: e.ShiftImm(sh_sar, reg, 8 * s - 1, s); break;
    case ir::o_cap:
      // x - 'a' above 25 (unsigned) is no small letter: skip the sub.
      GenSubImm(e, reg, 0x61, 1);
      GenCmpImm(e, reg, 0x19, 1);
      e.ForgetFlags2();
      e.JccRel(cc_a, reg == AL ? 2 : 3, false);
      GenSubImm(e, reg, 0x20, 1);
      e.ForgetFlags();
      GenAddImm(e, reg, 0x61, 1);
      break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void GenUnaryMem(SelfRec& e, ir::Triade* t, const AddrMode& addr) {
  nc::Nil(t);
  std::int32_t s = t->resSize;
  switch (t->op) {
    case ir::o_neg: e.UnaryMem(un_neg, addr, s); GenOverflowCheck(e, t); break;
    case ir::o_add: e.UnaryMem(un_inc, addr, s); break;
    case ir::o_sub: e.UnaryMem(un_dec, addr, s); break;
    case ir::o_xor: e.UnaryMem(un_not, addr, s); break;
    case ir::o_not: e.BinOpMemImm(op_xor, addr, 1, s); break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void GenSetBitOp(SelfRec& e, ir::Triade* t, std::uint8_t dst, std::uint8_t src, std::uint8_t idx) {
  nc::Nil(t);
  std::int32_t s = t->resSize;
  Check(dst, s);
  Check(src, s);
  std::uint8_t op = t->op == ir::o_incl ? op_or : op_and;
  pcK::object_rec* table = SetTable(t->op == ir::o_and ? std::uint8_t{ir::o_loset} : t->op);
  if (s == 2) s = 4;
  if (idx == dst) {
    e.LoadTable(dst, idx, table, s);
    e.BinOpReg(op, dst, src, s);
  } else {
    if (src != dst) e.MoveReg(dst, src, 4);
    e.BinOpTable(op, dst, idx, table, s);
  }
}

void GenSetBitOpMem(SelfRec& e, ir::Triade* t, const AddrMode& addr, std::uint8_t idx, std::uint8_t tmp) {
  nc::Nil(t);
  std::int32_t s = t->resSize;
  Present(idx);
  Present(tmp);
  Check(tmp, s);
  std::uint8_t op = t->op == ir::o_incl ? op_or : op_and;
  e.LoadTable(tmp, idx, SetTable(t->op), s);
  e.BinOpMemReg(op, addr, tmp, s);
}

void GenOverflowCheck(SelfRec& e, ir::Triade* t) {
  if (!ChecksOverflow(nc::Nil(t))) return;
  if (t->resClass == ir::tc_int) e.TrapIf(cc_no, trap_overflow, t->pos);
  else e.TrapIf(cc_ae, 3, t->pos);  // kind 3 has no routine: refused by the output emitters
}

void GenTrapOverflow(SelfRec& e, const xiEnv::TPOS& pos) { e.TrapIf(cc_no, trap_overflow, pos); }

void GenBlockClearRegs(SelfRec& e) {
  // Whole words first, then the 0-3 bytes that remain.
  e.ForgetFlags2();
  GenLoadConst(e, EAX, 0, 4);
  e.PushReg(ECX);
  e.ShiftImm(sh_shr, ECX, 2, 4);
  e.RepStosd();
  e.PopReg(ECX);
  e.BinOpImm(op_and, ECX, 3, 4);
  e.RepStosb();
  e.ForgetFlags();
}

// ---------------------------------------------------------------------------
// Real constants as integer words

namespace {

// The bytes of a real constant in memory order: 4, 8 or 10 bytes.
struct RealBits {
  std::uint32_t w[3] = {0, 0, 0};  // words at 0, 4 and (2 bytes) 8
};

RealBits BitsOf(pcK::value_rec* value, std::int32_t size) {
  double v = nc::Nil(value)->get_longreal();
  RealBits r;
  switch (size) {
    case 4: r.w[0] = std::bit_cast<std::uint32_t>(static_cast<float>(v)); break;
    case 8: {
      std::uint64_t b = std::bit_cast<std::uint64_t>(v);
      r.w[0] = static_cast<std::uint32_t>(b);
      r.w[1] = static_cast<std::uint32_t>(b >> 32);
      break;
    }
    case 10:
    case 12: {
      long double x = static_cast<long double>(v);
      unsigned char bytes[sizeof(long double)] = {};
      std::memcpy(bytes, &x, sizeof x < 10 ? sizeof x : 10);
      std::memcpy(&r.w[0], bytes, 4);
      std::memcpy(&r.w[1], bytes + 4, 4);
      r.w[2] = static_cast<std::uint32_t>(bytes[8] | (bytes[9] << 8));
      break;
    }
    default: NC_FAIL(nc::kNoBranch);
  }
  return r;
}

AddrMode Plus(const AddrMode& a, std::int32_t d) {
  AddrMode b = a;
  b.offset += d;
  return b;
}

}  // namespace

void GenStoreRealConst(SelfRec& e, const AddrMode& addr, pcK::value_rec* value, std::uint8_t tmp, std::int32_t size) {
  RealBits r = BitsOf(value, size);
  std::int32_t w0 = static_cast<std::int32_t>(r.w[0]);
  std::int32_t w1 = static_cast<std::int32_t>(r.w[1]);
  std::int32_t w2 = static_cast<std::int32_t>(r.w[2]);
  if (size == 4) {
    if (tmp == kNoReg || (addr.local == -1 && addr.offset == 0)) {
      e.StoreImm(addr, w0, 4);
    } else {
      GenLoadConst(e, tmp, w0, 4);
      e.StoreReg(addr, tmp, 4);
    }
    return;
  }
  if (tmp == kNoReg) {
    e.StoreImm(addr, w0, 4);
    e.StoreImm(Plus(addr, 4), w1, 4);
    if (size != 8) e.StoreImm(Plus(addr, 8), w2, 2);
    return;
  }
  GenLoadConst(e, tmp, w0, 4);
  e.StoreReg(addr, tmp, 4);
  if (w1 != w0) GenLoadConst(e, tmp, w1, 4);
  e.StoreReg(Plus(addr, 4), tmp, 4);
  if (size != 8) {
    if (w2 != w1) GenLoadConst(e, tmp, w2, 4);
    e.StoreReg(Plus(addr, 8), tmp, 2);
  }
}

void GenLoadRealConst(SelfRec& e, std::uint8_t lo, std::uint8_t hi, pcK::value_rec* value, std::int32_t size) {
  NC_ASSERT_CODE(size == 4 || size == 8, nc::kAssertBackEnd);
  RealBits r = BitsOf(value, size);
  if (size == 8) GenLoadConst(e, hi, static_cast<std::int32_t>(r.w[1]), 4);
  GenLoadConst(e, lo, static_cast<std::int32_t>(r.w[0]), 4);
}

void GenPushRealConst(SelfRec& e, pcK::value_rec* value, std::int32_t size) {
  RealBits r = BitsOf(value, size);
  if (size == 8) {
    e.PushImm(static_cast<std::int32_t>(r.w[1]), 4);
  } else if (size != 4) {
    e.PushImm(static_cast<std::int32_t>(r.w[2]), 4);
    e.PushImm(static_cast<std::int32_t>(r.w[1]), 4);
  }
  e.PushImm(static_cast<std::int32_t>(r.w[0]), 4);
}

}  // namespace Emit
