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
bool StaticOrFrame(const AddrMode& a) {
  if (a.Base() == kNoReg && a.Index() == kNoReg) return true;
  return a.Base() == Code().frameReg || a.Index() == Code().frameReg;
}

bool ChecksOverflow(ir::Triade* t) { return (t->flags & ir::tf_checkOverflow) != 0; }

SelfRec& E() { return *nc::Nil(current); }

pcK::object_rec* DefaultSetTable(std::uint8_t opcode) {
  static pcK::object_rec* tables[4] = {};
  static const char* names[4] = {"V2U_INCLs", "V2U_EXCLs", "V2U_LOSETs", "V2U_HISETs"};
  if (opcode < ir::o_incl || opcode > ir::o_hiset) NC_FAIL(nc::kNoBranch);
  int i = opcode - ir::o_incl;
  if (tables[i] == nullptr) {
    tables[i] = nc::New<pcK::object_rec>();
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

void GenAddImm(std::uint8_t reg, std::int32_t imm, std::int32_t size) { Check(reg, size); E().BinOpImm(op_add, reg, imm, size); }
void GenAddReg(std::uint8_t dst, std::uint8_t src, std::int32_t size) { Check(dst, size); Check(src, size); E().BinOpReg(op_add, dst, src, size); }
void GenAndImm(std::uint8_t reg, std::int32_t imm, std::int32_t size) { Check(reg, size); E().BinOpImm(op_and, reg, imm, size); }
void GenSubImm(std::uint8_t reg, std::int32_t imm, std::int32_t size) { Check(reg, size); E().BinOpImm(op_sub, reg, imm, size); }
void GenSubMem(std::uint8_t reg, const AddrMode& addr, std::int32_t size) { Check(reg, size); E().BinOpMem(op_sub, reg, addr, size); }
void GenSubReg(std::uint8_t dst, std::uint8_t src, std::int32_t size) { Check(dst, size); Check(src, size); E().BinOpReg(op_sub, dst, src, size); }
void GenCmpImm(std::uint8_t reg, std::int32_t imm, std::int32_t size) { Check(reg, size); E().BinOpImm(op_cmp, reg, imm, size); }
void GenCmpAddr(std::uint8_t reg, const AddrMode& addr, std::int32_t size) { Check(reg, size); E().BinOpAddr(op_cmp, reg, addr, size); }
void GenCmpMem(std::uint8_t reg, const AddrMode& addr, std::int32_t size) { Check(reg, size); E().BinOpMem(op_cmp, reg, addr, size); }
void GenCmpReg(std::uint8_t r1, std::uint8_t r2, std::int32_t size) { Check(r1, size); Check(r2, size); E().BinOpReg(op_cmp, r1, r2, size); }
void GenCmpMemImm(const AddrMode& addr, std::int32_t imm, std::int32_t size) { E().BinOpMemImm(op_cmp, addr, imm, size); }
void GenCmpMemAddr(const AddrMode& addr, const AddrMode& addr2, std::int32_t size) { E().BinOpMemAddr(op_cmp, addr, addr2, size); }
void GenCmpMemReg(const AddrMode& addr, std::uint8_t reg, std::int32_t size) { Check(reg, size); E().BinOpMemReg(op_cmp, addr, reg, size); }
void GenTestImm(std::uint8_t reg, std::int32_t imm, std::int32_t size) { Check(reg, size); E().TestImm(reg, imm, size); }
void GenTestReg(std::uint8_t r1, std::uint8_t r2, std::int32_t size) { Check(r1, size); Check(r2, size); E().TestReg(r1, r2, size); }
void GenTestZero(std::uint8_t reg, std::int32_t size) { Check(reg, size); E().TestZero(reg, size); }

void GenTestTable(std::uint8_t idx, std::uint8_t reg, std::int32_t size) {
  Check(reg, size);
  E().TestTable(reg, idx, SetTable(ir::o_incl), size == 2 ? 4 : size);
}

void GenShrImm(std::uint8_t reg, std::int32_t count, std::int32_t size) { E().ShiftImm(sh_shr, reg, count, size); }
void GenLoadAddr(std::uint8_t reg, const AddrMode& addr, std::int32_t size) { Check(reg, size); E().LoadAddr(reg, addr, size); }
void GenStoreReg(const AddrMode& addr, std::uint8_t reg, std::int32_t size) { Check(reg, size); E().StoreReg(addr, reg, size); }
void GenXchgMem(std::uint8_t reg, const AddrMode& addr, std::int32_t size) { Check(reg, size); E().XchgMem(reg, addr, size); }
void GenXchgReg(std::uint8_t r1, std::uint8_t r2, std::int32_t size) { Check(r1, size); Check(r2, size); E().XchgReg(r1, r2, size); }
void GenSetcc(std::uint8_t reg, std::uint8_t cc) { Present(reg); E().SetccReg(reg, cc); }
void GenPushReg(std::uint8_t reg) { Present(reg); E().PushReg(reg); }
void GenPop(std::uint8_t reg) { Present(reg); E().PopReg(reg); }
void GenCallReg(std::uint8_t reg) { Present(reg); E().CallReg(reg); }
void GenJmpTable(std::uint8_t reg, std::int32_t disp, std::int32_t label) { Present(reg); E().JmpTable(reg, disp, label); }

void GenLockCmpxchg(const AddrMode& addr, std::uint8_t reg, std::int32_t size, bool lock, bool generic) {
  // EAX is the instruction's implicit comparand.
  NC_ASSERT_CODE(size == 4, nc::kAssertBackEnd);
  NC_ASSERT_CODE(addr.Base() != EAX && addr.Index() != EAX && reg != EAX, nc::kAssertBackEnd);
  E().LockCmpxchg(addr, reg, 4, lock, generic);
}

void GenLoadTable(ir::Triade* t, std::uint8_t reg, std::uint8_t idx) {
  nc::Nil(t);
  Check(reg, t->resSize);
  Present(idx);
  E().LoadTable(reg, idx, SetTable(t->op), t->resSize == 2 ? 4 : t->resSize);
}

namespace {
// inc/dec on the whole register, except AH..BH which only have a byte form.
void IncDec(std::uint8_t op, std::uint8_t reg, std::int32_t size) {
  Check(reg, size);
  E().UnaryReg(op, reg, size == 1 && reg >= 4 ? 1 : 4);
}
}  // namespace

void GenInc(std::uint8_t reg, std::int32_t size) { IncDec(un_inc, reg, size); }
void GenDec(std::uint8_t reg, std::int32_t size) { IncDec(un_dec, reg, size); }

// ---------------------------------------------------------------------------
// Triad-driven ALU operations and shifts

void GenBinOpImm(ir::Triade* t, std::uint8_t reg, std::int32_t imm) {
  nc::Nil(t);
  std::int32_t s = t->resSize;
  Check(reg, s);
  if (s == 2 && !ChecksOverflow(t)) s = 4;
  E().BinOpImm(BinOpOfTriade(t->op), reg, imm, s);
  GenOverflowCheck(t);
}

void GenBinOpReg(ir::Triade* t, std::uint8_t dst, std::uint8_t src) {
  nc::Nil(t);
  std::int32_t s = t->resSize;
  Check(dst, s);
  Present(src);
  if (ChecksOverflow(t)) Check(src, s);
  else if (s == 2) s = 4;
  E().BinOpReg(BinOpOfTriade(t->op), dst, src, s);
  GenOverflowCheck(t);
}

void GenBinOpMem(ir::Triade* t, std::uint8_t reg, const AddrMode& addr) {
  Check(reg, nc::Nil(t)->resSize);
  E().BinOpMem(BinOpOfTriade(t->op), reg, addr, t->resSize);
  GenOverflowCheck(t);
}

void GenBinOpAddr(ir::Triade* t, std::uint8_t reg, const AddrMode& addr) {
  Check(reg, nc::Nil(t)->resSize);
  E().BinOpAddr(BinOpOfTriade(t->op), reg, addr, t->resSize);
  GenOverflowCheck(t);
}

void GenBinOpMemImm(ir::Triade* t, const AddrMode& addr, std::int32_t imm) {
  E().BinOpMemImm(BinOpOfTriade(nc::Nil(t)->op), addr, imm, t->resSize);
  GenOverflowCheck(t);
}

void GenBinOpMemAddr(ir::Triade* t, const AddrMode& addr, const AddrMode& addr2) {
  E().BinOpMemAddr(BinOpOfTriade(nc::Nil(t)->op), addr, addr2, t->resSize);
  GenOverflowCheck(t);
}

void GenBinOpMemReg(ir::Triade* t, const AddrMode& addr, std::uint8_t reg) {
  Check(reg, nc::Nil(t)->resSize);
  E().BinOpMemReg(BinOpOfTriade(t->op), addr, reg, t->resSize);
  GenOverflowCheck(t);
}

void GenShiftImm(ir::Triade* t, std::uint8_t reg, std::int32_t count, std::int32_t size) {
  Check(reg, size);
  E().ShiftImm(ShiftOpOfTriade(nc::Nil(t)->op), reg, count, size);
}

void GenShiftCL(ir::Triade* t, std::uint8_t reg, std::int32_t size) {
  Check(reg, size);
  E().ShiftCL(ShiftOpOfTriade(nc::Nil(t)->op), reg, size);
}

void GenShiftMemImm(ir::Triade* t, const AddrMode& addr, std::int32_t count, std::int32_t size) {
  E().ShiftMemImm(ShiftOpOfTriade(nc::Nil(t)->op), addr, count, size);
}

// ---------------------------------------------------------------------------
// Procedures with their own logic

void GenLea(std::uint8_t reg, const AddrMode& addr, std::int32_t size) {
  Check(reg, size);
  if (size == 2) size = 4;
  if (addr.local != -1 || addr.proc != -1 || addr.scale != 0) {
    E().Lea(reg, addr);
    return;
  }
  std::uint8_t b = addr.Base();
  std::uint8_t x = addr.Index();
  std::int32_t d = addr.offset;
  if (d != 0) {
    bool regPlus = (b == reg && x == kNoReg) || (x == reg && b == kNoReg);
    if (!regPlus) E().Lea(reg, addr);
    else if (d == 1) GenInc(reg, size);
    else if (d == -1) GenDec(reg, size);
    else GenAddImm(reg, d, size);
  } else if (b == reg) {
    if (x != kNoReg) GenAddReg(reg, x, size);
  } else if (x == reg) {
    if (b != kNoReg) GenAddReg(reg, b, size);
  } else if (x == kNoReg) {
    if (b != kNoReg) GenMoveRR(reg, b, size);
    else GenLoadConst(reg, 0, size);
  } else {
    E().Lea(reg, addr);
  }
}

void GenLoadConst(std::uint8_t reg, std::int32_t n, std::int32_t size) {
  if (current == nullEmitter) return;  // not even checked in trial rounds
  Check(reg, size);
  if (n == 0 && !(size == 1 && reg >= 4)) E().BinOpReg(op_xor, reg, reg, 4);
  else E().LoadImm(reg, n, size == 2 ? 4 : size);
}

void GenMoveRR(std::uint8_t dst, std::uint8_t src, std::int32_t size) {
  if (!ValidAt(src, size)) size = 4;  // a register without a byte form is copied whole
  Check(dst, size);
  Present(src);
  Check(src, size);
  if (dst != src) E().MoveReg(dst, src, size);
}

void GenLoadZeroExt(std::uint8_t reg, const AddrMode& addr, std::int32_t size) {
  if (size == 1 && reg > 3) size = 4;
  Check(reg, size);
  // A two-byte load is always a movzx: a 16-bit mov would leave the upper
  // half of the register as it was.
  if (size == 2) E().MovzxMem(reg, addr, 4, 2);
  else E().LoadMem(reg, addr, size);
}

void GenLoadSignExt(std::uint8_t reg, const AddrMode& addr, std::int32_t dstSize, std::int32_t srcSize) {
  Check(reg, dstSize);
  if (srcSize == 4) E().LoadMem(reg, addr, 4);
  else E().MovsxMem(reg, addr, Part(dstSize), srcSize);
  if (dstSize == 8) E().Cwd(4);
}

void GenLoadZeroExtByAnd(std::uint8_t reg, const AddrMode& addr, std::int32_t dstSize, std::int32_t srcSize) {
  Check(reg, dstSize);
  if (dstSize == 2) dstSize = 4;
  // EDX is the high half of an 8-byte result and is cleared exactly then.
  auto clearHigh = [&] {
    if (dstSize == 8) E().BinOpReg(op_xor, EDX, EDX, 4);
  };
  if (!Space() && Cpu() != Options::cpu_386 && Cpu() != Options::cpu_PENTIUMPRO) {
    if (srcSize == 1 && reg <= 4) {
      if (addr.Base() != reg && addr.Index() != reg) {
        E().BinOpReg(op_xor, reg, reg, 4);
        E().LoadMem(reg, addr, 1);
      } else {
        E().LoadMem(reg, addr, 1);
        E().BinOpImm(op_and, reg, 0xFF, 4);
      }
      clearHigh();
      return;
    }
    if (StaticOrFrame(addr)) {
      switch (srcSize) {
        case 1: E().LoadMem(reg, addr, 4); E().BinOpImm(op_and, reg, 0xFF, 4); break;
        case 2: E().LoadMem(reg, addr, 4); E().BinOpImm(op_and, reg, 0xFFFF, 4); break;
        case 4: E().LoadMem(reg, addr, 4); break;
        default: NC_FAIL(nc::kAssertBackEnd);
      }
      clearHigh();
      return;
    }
  }
  if (srcSize == 4) E().LoadMem(reg, addr, 4);
  else E().MovzxMem(reg, addr, Part(dstSize), srcSize);
  clearHigh();
}

void GenSignExtendReg(std::uint8_t dst, std::uint8_t src, std::int32_t dstSize, std::int32_t srcSize) {
  Check(dst, dstSize);
  Present(src);
  if (!Space() && Cpu() == Options::cpu_PENTIUM && src == dst && (srcSize == 2 || src <= 3)) {
    std::int32_t k = 32 - 8 * srcSize;
    E().ShiftImm(sh_shl, dst, k, 4);
    E().ShiftImm(sh_sar, dst, k, 4);
    return;
  }
  if (!ValidAt(src, srcSize)) {
    E().MoveReg(dst, src, 4);
    E().MovsxReg(dst, dst, Part(dstSize), srcSize);
  } else if (srcSize == 4) {
    E().MoveReg(dst, src, 4);
  } else {
    E().MovsxReg(dst, src, Part(dstSize), Part(srcSize));
  }
  if (dstSize == 8) E().Cwd(4);
}

void GenZeroExtendReg(std::uint8_t dst, std::uint8_t src, std::int32_t dstSize, std::int32_t srcSize) {
  Check(dst, dstSize);
  Check(src, srcSize);
  if (dstSize == 2) dstSize = 4;
  if (src == dst && (srcSize > 1 || src <= 3)) {
    switch (srcSize) {
      case 1: E().BinOpImm(op_and, dst, 0xFF, 4); break;
      case 2: E().BinOpImm(op_and, dst, 0xFFFF, 4); break;
      case 4: case 8: break;
      default: NC_FAIL(nc::kAssertBackEnd);
    }
    return;
  }
  if (srcSize == 1 && dst <= 4 && src <= 3 && !Space() && Cpu() != Options::cpu_386 &&
      Cpu() != Options::cpu_PENTIUMPRO) {
    E().BinOpReg(op_xor, dst, dst, 4);
    E().MoveReg(dst, src, 1);
    return;
  }
  if (srcSize == 4) E().MoveReg(dst, src, 4);
  else E().MovzxReg(dst, src, Part(dstSize), srcSize);
  if (dstSize == 8) E().BinOpReg(op_xor, EDX, EDX, 4);
}

void GenUnaryReg(ir::Triade* t, std::uint8_t reg) {
  nc::Nil(t);
  std::int32_t s = t->resSize;
  Check(reg, s);
  switch (t->op) {
    case ir::o_neg: E().UnaryReg(un_neg, reg, s); GenOverflowCheck(t); break;
    case ir::o_add: E().UnaryReg(un_inc, reg, 4); break;
    case ir::o_sub: E().UnaryReg(un_dec, reg, 4); break;
    case ir::o_xor: E().UnaryReg(un_not, reg, s); break;
    case ir::o_not: E().BinOpImm(op_xor, reg, 1, s); break;
    case ir::o_sgnext: E().ShiftImm(sh_sar, reg, 8 * s - 1, s); break;
    case ir::o_cap:
      // x - 'a' above 25 (unsigned) is no small letter: skip the sub.
      GenSubImm(reg, 0x61, 1);
      GenCmpImm(reg, 0x19, 1);
      E().ForgetFlags2();
      E().JccRel(cc_a, reg == AL ? 2 : 3, false);
      GenSubImm(reg, 0x20, 1);
      E().ForgetFlags();
      GenAddImm(reg, 0x61, 1);
      break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void GenUnaryMem(ir::Triade* t, const AddrMode& addr) {
  nc::Nil(t);
  std::int32_t s = t->resSize;
  switch (t->op) {
    case ir::o_neg: E().UnaryMem(un_neg, addr, s); GenOverflowCheck(t); break;
    case ir::o_add: E().UnaryMem(un_inc, addr, s); break;
    case ir::o_sub: E().UnaryMem(un_dec, addr, s); break;
    case ir::o_xor: E().UnaryMem(un_not, addr, s); break;
    case ir::o_not: E().BinOpMemImm(op_xor, addr, 1, s); break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void GenSetBitOp(ir::Triade* t, std::uint8_t dst, std::uint8_t src, std::uint8_t idx) {
  nc::Nil(t);
  std::int32_t s = t->resSize;
  Check(dst, s);
  Check(src, s);
  std::uint8_t op = t->op == ir::o_incl ? op_or : op_and;
  pcK::object_rec* table = SetTable(t->op == ir::o_and ? std::uint8_t{ir::o_loset} : t->op);
  if (s == 2) s = 4;
  if (idx == dst) {
    E().LoadTable(dst, idx, table, s);
    E().BinOpReg(op, dst, src, s);
  } else {
    if (src != dst) E().MoveReg(dst, src, 4);
    E().BinOpTable(op, dst, idx, table, s);
  }
}

void GenSetBitOpMem(ir::Triade* t, const AddrMode& addr, std::uint8_t idx, std::uint8_t tmp) {
  nc::Nil(t);
  std::int32_t s = t->resSize;
  Present(idx);
  Present(tmp);
  Check(tmp, s);
  std::uint8_t op = t->op == ir::o_incl ? op_or : op_and;
  E().LoadTable(tmp, idx, SetTable(t->op), s);
  E().BinOpMemReg(op, addr, tmp, s);
}

void GenOverflowCheck(ir::Triade* t) {
  if (!ChecksOverflow(nc::Nil(t))) return;
  if (t->resClass == ir::tc_int) E().TrapIf(cc_no, trap_overflow, t->pos);
  else E().TrapIf(cc_ae, 3, t->pos);  // kind 3 has no routine: refused by the output emitters
}

void GenTrapOverflow(const xiEnv::TPOS& pos) { E().TrapIf(cc_no, trap_overflow, pos); }

void GenBlockClearRegs() {
  // Whole words first, then the 0-3 bytes that remain.
  E().ForgetFlags2();
  GenLoadConst(EAX, 0, 4);
  E().PushReg(ECX);
  E().ShiftImm(sh_shr, ECX, 2, 4);
  E().RepStosd();
  E().PopReg(ECX);
  E().BinOpImm(op_and, ECX, 3, 4);
  E().RepStosb();
  E().ForgetFlags();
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

void GenStoreRealConst(const AddrMode& addr, pcK::value_rec* value, std::uint8_t tmp, std::int32_t size) {
  RealBits r = BitsOf(value, size);
  std::int32_t w0 = static_cast<std::int32_t>(r.w[0]);
  std::int32_t w1 = static_cast<std::int32_t>(r.w[1]);
  std::int32_t w2 = static_cast<std::int32_t>(r.w[2]);
  if (size == 4) {
    if (tmp == kNoReg || (addr.local == -1 && addr.offset == 0)) {
      E().StoreImm(addr, w0, 4);
    } else {
      GenLoadConst(tmp, w0, 4);
      E().StoreReg(addr, tmp, 4);
    }
    return;
  }
  if (tmp == kNoReg) {
    E().StoreImm(addr, w0, 4);
    E().StoreImm(Plus(addr, 4), w1, 4);
    if (size != 8) E().StoreImm(Plus(addr, 8), w2, 2);
    return;
  }
  GenLoadConst(tmp, w0, 4);
  E().StoreReg(addr, tmp, 4);
  if (w1 != w0) GenLoadConst(tmp, w1, 4);
  E().StoreReg(Plus(addr, 4), tmp, 4);
  if (size != 8) {
    if (w2 != w1) GenLoadConst(tmp, w2, 4);
    E().StoreReg(Plus(addr, 8), tmp, 2);
  }
}

void GenLoadRealConst(std::uint8_t lo, std::uint8_t hi, pcK::value_rec* value, std::int32_t size) {
  NC_ASSERT_CODE(size == 4 || size == 8, nc::kAssertBackEnd);
  RealBits r = BitsOf(value, size);
  if (size == 8) GenLoadConst(hi, static_cast<std::int32_t>(r.w[1]), 4);
  GenLoadConst(lo, static_cast<std::int32_t>(r.w[0]), 4);
}

void GenPushRealConst(pcK::value_rec* value, std::int32_t size) {
  RealBits r = BitsOf(value, size);
  if (size == 8) {
    E().PushImm(static_cast<std::int32_t>(r.w[1]), 4);
  } else if (size != 4) {
    E().PushImm(static_cast<std::int32_t>(r.w[2]), 4);
    E().PushImm(static_cast<std::int32_t>(r.w[1]), 4);
  }
  E().PushImm(static_cast<std::int32_t>(r.w[0]), 4);
}

}  // namespace Emit
