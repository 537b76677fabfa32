// Division and multiplication sequences, with the corrections that turn
// the truncating x86 division into floor division and modulus.
#include "natcomp/emit/Emit.h"
#include "natcomp/util/Fail.h"

namespace Emit {

namespace {


bool Signed(ir::Triade* t) { return t->resClass == ir::tc_int; }

// The divisor as it was given: a constant, a memory operand or a register.
struct Divisor {
  enum Form { imm, mem, reg } form;
  std::int32_t n = 0;
  const AddrMode* addr = nullptr;
  std::uint8_t r = kNoReg;
};

// op dst, D.
void AluWithDivisor(SelfRec& e, std::uint8_t op, std::uint8_t dst, const Divisor& d, std::int32_t size) {
  switch (d.form) {
    case Divisor::imm: e.BinOpImm(op, dst, d.n, size); break;
    case Divisor::mem: e.BinOpMem(op, dst, *d.addr, size); break;
    case Divisor::reg: e.BinOpReg(op, dst, d.r, size); break;
  }
}

// Registers of a division result by size: the quotient, the remainder and
// the size at which the sign of the remainder is taken.
struct DivRegs {
  std::uint8_t quot, rem;     // AL/AH at size 1, EAX/EDX otherwise
  std::int32_t opSize;        // 1, 2 or 4
  std::int32_t signShift;     // 7, 15 or 31
};

DivRegs RegsOf(std::int32_t s) {
  switch (s) {
    case 1: return {AL, AH, 1, 7};
    case 2: return {EAX, EDX, 2, 15};
    case 4: return {EAX, EDX, 4, 31};
    default: NC_FAIL(nc::kNoBranch);
  }
}

// Floor modulus.  With a constant divisor the sign of the divisor is known:
// a positive one needs the remainder corrected when it is negative, a
// negative one when it is positive.  Otherwise the correction applies when
// the remainder is not zero and its sign differs from the divisor's.
void ModFix(SelfRec& e, std::int32_t s, const Divisor& d) {
  if (s == 8) {
    NC_ASSERT_CODE(d.form == Divisor::reg, nc::kAssertBackEnd);
    return;
  }
  DivRegs g = RegsOf(s);
  std::uint8_t scratch = g.quot;  // the quotient is not needed
  // The and with the divisor: the spelled-out sizes of the positive-divisor
  // form (32-bit for constants and registers at size 2).
  std::int32_t andSize = s == 2 && d.form != Divisor::mem ? 4 : g.opSize;
  std::int32_t wide = s == 1 ? 1 : 4;
  e.MoveReg(scratch, g.rem, wide);
  if (d.form == Divisor::imm && d.n > 0) {
    e.ShiftImm(sh_sar, scratch, g.signShift, g.opSize);
    AluWithDivisor(e, op_and, scratch, d, andSize);
    e.BinOpReg(op_add, g.rem, scratch, wide);
    return;
  }
  if (d.form == Divisor::imm) {
    e.UnaryReg(un_neg, scratch, g.opSize);  // sign of -r: set when r > 0
    e.ShiftImm(sh_sar, scratch, g.signShift, g.opSize);
    AluWithDivisor(e, op_and, scratch, d, andSize);
    e.BinOpReg(op_add, g.rem, scratch, wide);
    return;
  }
  AluWithDivisor(e, op_xor, scratch, d, g.opSize);  // sign of r ^ d
  e.ShiftImm(sh_sar, scratch, g.signShift, g.opSize);
  AluWithDivisor(e, op_and, scratch, d, g.opSize);
  e.ForgetFlags2();
  e.TestReg(g.rem, g.rem, g.opSize);
  e.JccRel(cc_e, 2, false);                    // a zero remainder stays zero
  e.BinOpReg(op_add, g.rem, scratch, wide);    // 2 bytes
  e.ForgetFlags();
}

// Floor quotient: lowered by one under the same condition.
void DivFix(SelfRec& e, std::int32_t s, const Divisor& d) {
  if (s == 8) return;
  if (d.form == Divisor::imm && d.n > 0) {
    GenDivSignFix(e, s);
    return;
  }
  DivRegs g = RegsOf(s);
  std::int32_t wide = s == 1 ? 1 : 4;
  if (d.form == Divisor::imm) {
    e.UnaryReg(un_neg, g.rem, g.opSize);
    e.ShiftImm(sh_sar, g.rem, g.signShift, g.opSize);
    e.BinOpReg(op_add, g.quot, g.rem, wide);
    return;
  }
  AluWithDivisor(e, op_xor, g.rem, d, g.opSize);  // sign of r ^ d
  AluWithDivisor(e, op_cmp, g.rem, d, g.opSize);  // equal: the remainder was zero
  e.ForgetFlags2();
  // Skips the sar (3 bytes, 4 with the operand-size prefix) and the add (2).
  e.JccRel(cc_e, s == 2 ? 6 : 5, false);
  e.ShiftImm(sh_sar, g.rem, g.signShift, g.opSize);
  e.BinOpReg(op_add, g.quot, g.rem, wide);
  e.ForgetFlags();
}

void Correct(SelfRec& e, ir::Triade* t, const Divisor& d) {
  if (!Signed(t)) return;
  switch (t->op) {
    case ir::o_div: DivFix(e, t->resSize, d); break;
    case ir::o_mod: ModFix(e, t->resSize, d); break;
    default: break;
  }
}

void CheckAt(std::uint8_t r, std::int32_t size) {
  // The register check of the instruction procedures.
  static constexpr std::uint32_t kValid[9] = {0, 0x0F, 0xFF, 0, 0xFF, 0, 0, 0, 0x01};
  bool ok = r < 0x10 && ((kValid[nc::Idx(size, 9)] >> r) & 1u) != 0;
  NC_ASSERT_CODE(ok || r == kLostReg, nc::kAssertBackEnd);
}

}  // namespace

void GenDivSignFix(SelfRec& e, std::int32_t s) {
  switch (s) {
    case 1: e.ShiftImm(sh_sar, AH, 7, 1); e.BinOpReg(op_add, AL, AH, 1); break;
    case 2: e.ShiftImm(sh_sar, EDX, 15, 2); e.BinOpReg(op_add, EAX, EDX, 4); break;
    case 4: e.ShiftImm(sh_sar, EDX, 31, 4); e.BinOpReg(op_add, EAX, EDX, 4); break;
    case 8: break;
    default: NC_FAIL(nc::kNoBranch);
  }
}

void GenDivConst(SelfRec& e, ir::Triade* t, std::int32_t n) {
  nc::Nil(t);
  e.DivConst(n, t->resSize, Signed(t));
  Correct(e, t, Divisor{Divisor::imm, n, nullptr, kNoReg});
}

void GenDivMem(SelfRec& e, ir::Triade* t, const AddrMode& addr) {
  nc::Nil(t);
  e.DivMem(addr, t->resSize, Signed(t));
  Correct(e, t, Divisor{Divisor::mem, 0, &addr, kNoReg});
}

void GenDivReg(SelfRec& e, ir::Triade* t, std::uint8_t reg) {
  nc::Nil(t);
  CheckAt(reg, t->resSize);
  e.DivReg(reg, t->resSize, Signed(t));
  Correct(e, t, Divisor{Divisor::reg, 0, nullptr, reg});
}

void GenMulConst(SelfRec& e, ir::Triade* t, std::int32_t n) { e.MulConst(n, nc::Nil(t)->resSize, Signed(t)); }
void GenMulMem(SelfRec& e, ir::Triade* t, const AddrMode& addr) { e.MulMem(addr, nc::Nil(t)->resSize, Signed(t)); }

void GenMulReg(SelfRec& e, ir::Triade* t, std::uint8_t reg) {
  CheckAt(reg, nc::Nil(t)->resSize);
  e.MulReg(reg, t->resSize, Signed(t));
}

void GenImulMemImm(SelfRec& e, ir::Triade* t, std::uint8_t reg, const AddrMode& addr, std::int32_t imm) {
  CheckAt(reg, nc::Nil(t)->resSize);
  e.ImulMemImm(reg, addr, imm, t->resSize);
  GenOverflowCheck(e, t);
}

void GenImulRegImm(SelfRec& e, ir::Triade* t, std::uint8_t dst, std::uint8_t src, std::int32_t imm) {
  CheckAt(dst, nc::Nil(t)->resSize);
  CheckAt(src, t->resSize);
  e.ImulRegImm(dst, src, imm, t->resSize);
  GenOverflowCheck(e, t);
}

}  // namespace Emit
