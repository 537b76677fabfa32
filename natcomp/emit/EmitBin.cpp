// The binary x86 encoder: operands, integer, move, stack and string
// instructions, and the flags cache.
#include "natcomp/emit/EmitBin.h"

#include <cstring>
#include <map>
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ir.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/EmitBin_internal.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace EmitBin {

using namespace Emit;
using namespace detail;

CodeDef::segm_desc& SelfBinRec::Seg() const { return *nc::Nil(segment); }

std::int32_t SelfBinRec::Len() const { return Seg().length; }

void SelfBinRec::Byte(std::int32_t b) {
  std::uint8_t v = static_cast<std::uint8_t>(b);
  CodeDef::PutBytes(Seg(), {&v, 1});
}

void SelfBinRec::Bytes2(std::int32_t a, std::int32_t b) {
  std::uint8_t v[2] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
  CodeDef::PutBytes(Seg(), v);
}

void SelfBinRec::Word(std::int32_t w) {
  std::uint8_t v[2];
  std::int16_t x = static_cast<std::int16_t>(w);
  CodeDef::StoreWord(&x, v, CodeDef::SwapByteOrder);
  CodeDef::PutBytes(Seg(), v);
}

void SelfBinRec::Long(std::int32_t l) {
  std::uint8_t v[4];
  CodeDef::StoreLong(&l, v, CodeDef::SwapByteOrder);
  CodeDef::PutBytes(Seg(), v);
}

void SelfBinRec::FixupField(pcK::object_rec* obj, std::uint8_t kind) {
  CodeDef::AddFixup(Seg(), nc::Nil(obj), 0, Len(), kind);
  Long(0);
}

void SelfBinRec::Prefix(std::int32_t size) {
  if (size == 2) Byte(0x66);
}

void SelfBinRec::Imm(std::int32_t v, std::int32_t size, bool isShort) {
  if (isShort || size == 1) Byte(v);
  else if (size == 2) Word(v);
  else Long(v);
}

namespace detail {

// The w bit of an opcode: 1 for word and double-word operands.
std::int32_t WidthBit(std::int32_t size) { return size > 1 ? 1 : 0; }

bool Fits(std::int32_t v, std::int32_t size) { return size != 1 && v >= -128 && v <= 127; }

// ---------------------------------------------------------------------------
// Operands

namespace {

bool IsOuterLocal(const ProcCode& code, std::int32_t l) { return code.Local(l).owner >= 0; }

// Adds a local's frame address to d, or notes that it needs a fixup.
void AddLocal(const ProcCode& code, std::int32_t l, std::int32_t& d, bool& needsFixup) {
  if (IsOuterLocal(code, l)) {
    needsFixup = true;
    return;
  }
  d += code.Local(l).frameOffset + code.frameDisp;
  if (code.frameReg == ESP) d += code.pendingPush;
}

}  // namespace

Displacement DisplacementOf(const ProcCode& code, const AddrMode& am) {
  Displacement r{am.offset, false};
  if (am.local != -1) {
    AddLocal(code, am.local, r.d, r.fixup);
    for (OffsRec* o = am.locals; o != nullptr; o = o->next) AddLocal(code, o->local, r.d, r.fixup);
  }
  if (am.proc != -1 || am.procs != nullptr) r.fixup = true;
  return r;
}

bool IsLong(const Displacement& d) { return d.fixup || d.d < -128 || d.d > 127; }

bool NoRegs(const AddrMode& am) { return am.Base() == kNoReg && am.Index() == kNoReg; }

}  // namespace detail

void SelfBinRec::Field(const ProcCode& code, const AddrMode& am, std::int32_t d) {
  auto fixLocal = [this, &code](std::int32_t l) {
    if (IsOuterLocal(code, l)) CodeDef::AddFixup(Seg(), nc::Nil(code.Local(l).obj), 0, Len(), CodeDef::fx_addr);
  };
  if (am.local != -1) {
    fixLocal(am.local);
    for (OffsRec* o = am.locals; o != nullptr; o = o->next) fixLocal(o->local);
  }
  if (am.proc != -1) {
    CodeDef::AddFixup(Seg(), nc::Nil(opProcs::proc_obj(am.proc)), 0, Len(), CodeDef::fx_addr);
    for (ProcRec* p = am.procs; p != nullptr; p = p->next)
      CodeDef::AddFixup(Seg(), nc::Nil(opProcs::proc_obj(p->proc)), 0, Len(), CodeDef::fx_addr);
  }
  Long(d);
}

void SelfBinRec::Address(const ProcCode& code, const AddrMode& am) { Field(code, am, DisplacementOf(code, am).d); }

void SelfBinRec::ModRM(const ProcCode& code, const AddrMode& am, std::int32_t r) {
  std::uint8_t b = am.Base(), x = am.Index();
  std::int32_t s = am.scale;
  if (b == EBP && x != kNoReg && s == 0) {
    std::swap(b, x);  // as a base EBP would need a displacement byte
  } else if (x == ESP) {
    NC_ASSERT_CODE(b != ESP && s == 0, nc::kAssertBackEnd);  // ESP cannot be an index
    std::swap(b, x);
  }
  Displacement disp = DisplacementOf(code, am);
  bool isLong = IsLong(disp);
  std::int32_t d = disp.d;
  r *= 8;
  if (b == kNoReg && x == kNoReg) {
    Byte(r + 5);
    Field(code, am, d);
  } else if (x == kNoReg) {
    // Base only; ESP as base needs the SIB byte 0x24.
    std::int32_t rm = b == ESP ? 4 : b;
    auto sib = [&] {
      if (b == ESP) Byte(0x24);
    };
    if (d == 0 && !isLong && b != EBP) {
      Byte(r + rm);
      sib();
    } else if (isLong) {
      Byte(0x80 + r + rm);
      sib();
      Field(code, am, d);
    } else {
      Byte(0x40 + r + rm);
      sib();
      Byte(d);
    }
  } else if (b == kNoReg) {
    Bytes2(r + 4, s + x * 8 + 5);  // no shorter form without a base
    Field(code, am, d);
  } else {
    std::int32_t sib = s + x * 8 + b;
    if (d == 0 && !isLong && b != EBP) {
      Bytes2(r + 4, sib);
    } else if (isLong) {
      Bytes2(0x84 + r, sib);
      Field(code, am, d);
    } else {
      Bytes2(0x44 + r, sib);
      Byte(d);
    }
  }
}

// The ModR/M byte of a register-to-register form: reg field a, r/m field b.
void SelfBinRec::ModRMRegReg(std::int32_t a, std::int32_t b) { Byte(0xC0 + a * 8 + b); }

void SelfBinRec::TableOperand(std::uint8_t reg, std::uint8_t idx, pcK::object_rec* table) {
  Bytes2(reg * 8 + 4, idx * 8 + 0x85);
  FixupField(table, CodeDef::fx_addr);
}

namespace detail {

// ---------------------------------------------------------------------------
// Constants in data

namespace {

// The data object of the emitter's constant of those bytes, made the first
// time it is asked for.
pcK::object_rec* DataObject(SelfRec& e, const std::vector<std::uint8_t>& bytes) {
  auto it = e.constants.find(bytes);
  if (it != e.constants.end()) return it->second;
  pcK::object_rec* obj = nc::New<pcK::object_rec>();
  pcK::InitObject(obj, pcK::ob_cons);
  obj->mno = 0x7FFFFFFF;
  CodeDef::segm_desc* seg = nullptr;
  CodeDef::NewSegment(seg);
  for (std::uint8_t b : bytes) CodeDef::GenByte(*seg, b);  // in the form of the class's code
  CodeDef::SetObjectSegment(obj, seg);
  e.constants.emplace(bytes, obj);
  return obj;
}

// The bytes of a real constant of the size: a float, a double, or for the
// extended size the 80-bit form that the x87 loads, padded to 12 bytes.
std::vector<std::uint8_t> RealBytes(double v, std::int32_t size) {
  std::vector<std::uint8_t> bytes;
  switch (size) {
    case 4: {
      float f = static_cast<float>(v);
      bytes.resize(4);
      std::memcpy(bytes.data(), &f, 4);
      break;
    }
    case 8:
      bytes.resize(8);
      std::memcpy(bytes.data(), &v, 8);
      break;
    case 10: {
      long double x = static_cast<long double>(v);
      bytes.assign(12, 0);
      std::memcpy(bytes.data(), &x, 10);
      break;
    }
    default: NC_FAIL(nc::kNoBranch);
  }
  return bytes;
}

// The 10-byte real 2^e, padded to 12 bytes as the extended constants are.
std::vector<std::uint8_t> Pow2Bytes(std::int32_t e) {
  NC_ASSERT_CODE(e > -16383 && e < 16384, nc::kAssertBackEnd);
  std::vector<std::uint8_t> bytes(12, 0);
  bytes[7] = 0x80;  // the explicit integer bit of the significand
  auto biased = static_cast<std::uint16_t>(e + 16383);
  bytes[8] = static_cast<std::uint8_t>(biased & 0xFF);
  bytes[9] = static_cast<std::uint8_t>(biased >> 8);
  return bytes;
}

// A cached constant's object with its data written, once per compilation,
// into a segment of its own (which `write` is given), the first time it is
// asked for.
template <class Write>
pcK::object_rec* Placed(pcK::object_rec* obj, Write write) {
  if ((obj->marks & CodeDef::kHasSegment) != 0) return obj;
  CodeDef::segm_desc* seg = nullptr;
  CodeDef::NewSegment(seg);
  write(*seg);
  CodeDef::SetObjectSegment(obj, seg);
  return obj;
}

// The data object of a constant through the code generator's constant
// cache.
pcK::object_rec* PlacedConstant(SelfRec& e, pcK::value_rec* value, std::uint8_t cls, std::int32_t size) {
  return Placed(opAttrs::get_float_const(*nc::Nil(e.unit), value, cls, static_cast<std::uint8_t>(size)), [&](CodeDef::segm_desc& seg) {
    if (cls == ir::tc_float) {
      if (size == 10) {
        for (std::uint8_t b : RealBytes(nc::Nil(value)->get_longreal(), size)) CodeDef::GenByte(seg, b);
      } else {
        CodeDef::GenReal(seg, value, size);
      }
    } else {
      CodeDef::GenConstValue(seg, value, cls, static_cast<std::uint8_t>(size));
    }
  });
}

pcK::object_rec* DefaultPow2Const(SelfRec& emitter, std::int32_t e) {
  if (emitter.module == nullptr) return DataObject(emitter, Pow2Bytes(e));
  return Placed(opAttrs::get_pow2_const(*nc::Nil(emitter.unit), e), [&](CodeDef::segm_desc& seg) {
    for (std::uint8_t b : Pow2Bytes(e)) CodeDef::GenByte(seg, b);
  });
}

// For an emitter made without a module object (as in the emitters' own
// tests) the constant cache has nowhere to put its objects: the emitter
// then keeps the constants by their bytes.
pcK::object_rec* DefaultRealConst(SelfRec& e, pcK::value_rec* value, std::int32_t size) {
  if (e.module != nullptr) return PlacedConstant(e, value, ir::tc_float, size);
  return DataObject(e, RealBytes(nc::Nil(value)->get_longreal(), size));
}

pcK::object_rec* DefaultIntConst(SelfRec& e, std::int32_t value, std::int32_t size) {
  if (e.module != nullptr) {
    std::uint8_t s = static_cast<std::uint8_t>(size == 1 || size == 2 || size == 8 ? size : 4);
    return PlacedConstant(e, Calc::CalcInt(value, s), ir::tc_int, s);
  }
  std::vector<std::uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return DataObject(e, bytes);
}

pcK::object_rec* DefaultTypeDescSymbol(pcK::struct_rec* type) { return nc::Nil(nc::Nil(type)->obj); }

}  // namespace

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------
// The flags cache

void SelfBinRec::Carry(std::int32_t before) {
  if (flags.pos == before) flags.pos = Len();
}

void SelfBinRec::CarryUnless(std::uint8_t written, std::int32_t before) {
  if (written != flags.reg) Carry(before);
}

void SelfBinRec::SetFlags(std::uint8_t op, std::uint8_t reg, std::int32_t size) {
  flags.op = op;
  flags.reg = reg;
  flags.size = static_cast<std::uint8_t>(size);
  flags.pos = Len();
}

void SelfBinRec::SetMemFlags(const AddrMode& am, std::int32_t size) {
  memFlags.am = am;
  memFlags.size = size;
  memFlags.pos = Len();
}

void SelfBinRec::ResetFlags() {
  flags.op = 0;
  flags.reg = 0x7F;
  flags.size = 0;
  flags.pos = kInvalidPos;
  memFlags.pos = kInvalidPos;
}

pcK::object_rec* (*RealConstObject)(Emit::SelfRec& e, pcK::value_rec* value, std::int32_t size) = DefaultRealConst;
pcK::object_rec* (*IntConstObject)(Emit::SelfRec& e, std::int32_t value, std::int32_t size) = DefaultIntConst;
pcK::object_rec* (*Pow2ConstObject)(Emit::SelfRec& emitter, std::int32_t e) = DefaultPow2Const;
pcK::object_rec* (*TypeDescSymbol)(pcK::struct_rec* type) = DefaultTypeDescSymbol;

bool SameAddrMode(const AddrMode& a, const AddrMode& b) {
  return a.Base() == b.Base() && a.Index() == b.Index() && a.scale == b.scale && a.offset == b.offset &&
         a.local == b.local && a.locals == b.locals && a.proc == b.proc && a.procs == b.procs;
}

// ---------------------------------------------------------------------------
// Moves, loads and stores

void SelfBinRec::MoveReg(std::uint8_t dst, std::uint8_t src, std::int32_t size) {
  std::int32_t before = Len();
  Byte(0x8A + WidthBit(size));  // size 2 uses the 32-bit form
  ModRMRegReg(dst, src);
  CarryUnless(dst, before);
}

void SelfBinRec::LoadImm(std::uint8_t reg, std::int32_t imm, std::int32_t size) {
  std::int32_t before = Len();
  Prefix(size);
  Byte(0xB0 + WidthBit(size) * 8 + reg);
  Imm(imm, size, false);
  CarryUnless(reg, before);
}

void SelfBinRec::LoadMem(std::uint8_t reg, const AddrMode& am, std::int32_t size) {
  std::int32_t before = Len();
  Prefix(size);
  if (reg == EAX && NoRegs(am)) {
    Byte(0xA0 + WidthBit(size));
    Address(Code(), am);
  } else {
    Byte(0x8A + WidthBit(size));
    ModRM(Code(), am, reg);
  }
  CarryUnless(reg, before);
}

void SelfBinRec::LoadAddr(std::uint8_t reg, const AddrMode& am, std::int32_t) {
  std::int32_t before = Len();
  Bytes2(0xC7, 0xC0 + reg);
  Address(Code(), am);
  CarryUnless(reg, before);
}

void SelfBinRec::LoadTable(std::uint8_t reg, std::uint8_t idx, pcK::object_rec* table, std::int32_t size) {
  Prefix(size);
  Byte(0x8A + WidthBit(size));
  TableOperand(reg, idx, table);
}

void SelfBinRec::StoreReg(const AddrMode& am, std::uint8_t reg, std::int32_t size) {
  std::int32_t before = Len();
  Prefix(size);
  if (reg == EAX && NoRegs(am)) {
    Byte(0xA2 + WidthBit(size));
    Address(Code(), am);
  } else {
    Byte(0x88 + WidthBit(size));
    ModRM(Code(), am, reg);
  }
  Carry(before);
}

void SelfBinRec::StoreImm(const AddrMode& am, std::int32_t imm, std::int32_t size) {
  std::int32_t before = Len();
  Prefix(size);
  Byte(0xC6 + WidthBit(size));
  ModRM(Code(), am, 0);
  Imm(imm, size, false);
  Carry(before);
}

void SelfBinRec::StoreAddr(const AddrMode& am, const AddrMode& addr, std::int32_t size) {
  NC_ASSERT_CODE(size == 4, nc::kAssertBackEnd);
  std::int32_t before = Len();
  Byte(0xC7);
  ModRM(Code(), am, 0);
  Address(Code(), addr);
  Carry(before);
}

// The size prefix and the two opcode bytes of movzx (0F B6/B7) or movsx
// (0F BE/BF) from a source of srcSize bytes.
void SelfBinRec::ExtendOpcode(std::uint8_t opcode, std::int32_t dstSize, std::int32_t srcSize) {
  Prefix(dstSize);
  Bytes2(0x0F, opcode + (srcSize > 1));
}

void SelfBinRec::MovzxReg(std::uint8_t dst, std::uint8_t src, std::int32_t dstSize, std::int32_t srcSize) {
  std::int32_t before = Len();
  ExtendOpcode(0xB6, dstSize, srcSize);
  ModRMRegReg(dst, src);
  CarryUnless(dst, before);
}

void SelfBinRec::MovzxMem(std::uint8_t dst, const AddrMode& am, std::int32_t dstSize, std::int32_t srcSize) {
  std::int32_t before = Len();
  ExtendOpcode(0xB6, dstSize, srcSize);
  ModRM(Code(), am, dst);
  CarryUnless(dst, before);
}

void SelfBinRec::MovsxReg(std::uint8_t dst, std::uint8_t src, std::int32_t dstSize, std::int32_t srcSize) {
  std::int32_t before = Len();
  if (dst == EAX && src == EAX && dstSize == 4 && srcSize == 2) {
    Byte(0x98);  // cwde
  } else if (dst == EAX && src == EAX && dstSize == 2 && srcSize == 1) {
    Bytes2(0x66, 0x98);  // cbw
  } else {
    ExtendOpcode(0xBE, dstSize, srcSize);
    ModRMRegReg(dst, src);
  }
  CarryUnless(dst, before);
}

void SelfBinRec::MovsxMem(std::uint8_t dst, const AddrMode& am, std::int32_t dstSize, std::int32_t srcSize) {
  std::int32_t before = Len();
  ExtendOpcode(0xBE, dstSize, srcSize);
  ModRM(Code(), am, dst);
  CarryUnless(dst, before);
}

void SelfBinRec::Lea(std::uint8_t reg, const AddrMode& am) {
  Byte(0x8D);
  ModRM(Code(), am, reg);
}

void SelfBinRec::XchgReg(std::uint8_t a, std::uint8_t b, std::int32_t size) {
  if (size == 1) {
    Byte(0x86);
    ModRMRegReg(b, a);
    return;
  }
  Prefix(size);
  if (a == EAX) Byte(0x90 + b);
  else if (b == EAX) Byte(0x90 + a);
  else {
    Byte(0x87);
    ModRMRegReg(b, a);
  }
}

void SelfBinRec::XchgMem(std::uint8_t reg, const AddrMode& am, std::int32_t size) {
  Prefix(size);
  Byte(0x86 + WidthBit(size));
  ModRM(Code(), am, reg);
}

void SelfBinRec::Cwd(std::int32_t size) {
  std::int32_t before = Len();
  Prefix(size);
  Byte(0x99);
  CarryUnless(EDX, before);
}

void SelfBinRec::Cbw() {
  std::int32_t before = Len();
  Bytes2(0x66, 0x98);
  CarryUnless(EAX, before);
}

// ---------------------------------------------------------------------------
// Stack

void SelfBinRec::PushReg(std::uint8_t reg) {
  std::int32_t before = Len();
  Byte(0x50 + reg);
  Carry(before);
}

void SelfBinRec::PopReg(std::uint8_t reg) {
  std::int32_t before = Len();
  Byte(0x58 + reg);
  CarryUnless(reg, before);
}

void SelfBinRec::PushImm(std::int32_t imm, std::int32_t size) {
  std::int32_t before = Len();
  if (size == 1 || Fits(imm, 4)) {
    Bytes2(0x6A, imm);
  } else {
    Byte(0x68);
    Long(imm);
  }
  Carry(before);
}

void SelfBinRec::PushMem(const AddrMode& am) {
  std::int32_t before = Len();
  Byte(0xFF);
  ModRM(Code(), am, 6);
  Carry(before);
}

void SelfBinRec::PushAddr(const AddrMode& am) {
  std::int32_t before = Len();
  Byte(0x68);
  Address(Code(), am);
  Carry(before);
}

void SelfBinRec::PushTypeDescIndex(pcK::struct_rec* type) {
  nc::Nil(type);
  NC_ASSERT_CODE(type->mode == pcK::ty_record || type->mode == pcK::ty_array || type->mode == pcK::ty_array_of,
                 nc::kAssertBackEnd);
  std::int32_t before = Len();
  Byte(0x68);
  CodeDef::AddFixup(Seg(), nc::Nil(TypeDescSymbol(type)), 0, Len(), CodeDef::fx_tdindex);
  Word(0);
  Word(0);
  Carry(before);
}

// ---------------------------------------------------------------------------
// ALU

void SelfBinRec::BinOpReg(std::uint8_t op, std::uint8_t dst, std::uint8_t src, std::int32_t size) {
  Prefix(size);
  if (op <= op_cmp) {
    Byte(op * 8 + 2 + WidthBit(size));
    ModRMRegReg(dst, src);
  } else if (op == op_imul) {
    Bytes2(0x0F, 0xAF);
    ModRMRegReg(dst, src);
  } else {
    static constexpr std::uint8_t kBitOps[3] = {0xA3, 0xAB, 0xB3};
    Bytes2(0x0F, kBitOps[nc::Idx(op - op_bt, 3)]);
    ModRMRegReg(src, dst);
  }
  if (op < op_cmp) SetFlags(op, dst, size);
}

void SelfBinRec::BinOpImm(std::uint8_t op, std::uint8_t reg, std::int32_t imm, std::int32_t size) {
  if (op == op_imul) {
    Prefix(size);
    bool f = Fits(imm, size);
    Byte(f ? 0x6B : 0x69);
    ModRMRegReg(reg, reg);
    Imm(imm, size, f);
    return;
  }
  if (op == op_bt) {
    Bytes2(0x0F, 0xBA);
    Bytes2(0xE0 + reg, imm);
    return;
  }
  if (size == 1) {
    if (reg == EAX) Bytes2(op * 8 + 4, imm);
    else {
      Byte(0x80);
      Bytes2(0xC0 + op * 8 + reg, imm);
    }
  } else {
    Prefix(size);
    bool f = Fits(imm, size);
    if (reg != EAX) {
      Byte(f ? 0x83 : 0x81);
      ModRMRegReg(op, reg);
      Imm(imm, size, f);
    } else if (size == 4 && f) {
      Bytes2(0x83, 0xC0 + op * 8);
      Byte(imm);
    } else {
      Byte(op * 8 + 5);
      Imm(imm, size, false);
    }
  }
  if (op < op_cmp) SetFlags(op, reg, size);
}

void SelfBinRec::BinOpMem(std::uint8_t op, std::uint8_t reg, const AddrMode& am, std::int32_t size) {
  Prefix(size);
  if (op == op_imul) Bytes2(0x0F, 0xAF);
  else Byte(op * 8 + 2 + WidthBit(size));
  ModRM(Code(), am, reg);
  if (op < op_cmp) SetFlags(op, reg, size);
}

void SelfBinRec::BinOpMemReg(std::uint8_t op, const AddrMode& am, std::uint8_t reg, std::int32_t size) {
  Prefix(size);
  if (op == op_bt) Bytes2(0x0F, 0xA3);
  else Byte(op * 8 + WidthBit(size));
  ModRM(Code(), am, reg);
  if (op < op_cmp) SetMemFlags(am, size);
}

void SelfBinRec::BinOpMemImm(std::uint8_t op, const AddrMode& am, std::int32_t imm, std::int32_t size) {
  Prefix(size);
  bool f = Fits(imm, size);
  Byte(f ? 0x83 : 0x80 + WidthBit(size));
  ModRM(Code(), am, op);
  Imm(imm, size, f);
  if (op < op_cmp) SetMemFlags(am, size);
}

void SelfBinRec::BinOpAddr(std::uint8_t op, std::uint8_t reg, const AddrMode& am, std::int32_t size) {
  NC_ASSERT_CODE(size == 4, nc::kAssertBackEnd);
  if (op == op_imul) {
    Byte(0x69);
    ModRMRegReg(reg, reg);
  } else if (reg != EAX) {
    Bytes2(0x81, 0xC0 + op * 8 + reg);
  } else {
    Byte(op * 8 + 5);
  }
  Address(Code(), am);
}

void SelfBinRec::BinOpMemAddr(std::uint8_t op, const AddrMode& am, const AddrMode& addr, std::int32_t size) {
  NC_ASSERT_CODE(size == 4, nc::kAssertBackEnd);
  Byte(0x81);
  ModRM(Code(), am, op);
  Address(Code(), addr);
}

void SelfBinRec::BinOpTable(std::uint8_t op, std::uint8_t reg, std::uint8_t idx, pcK::object_rec* table,
                            std::int32_t size) {
  Prefix(size);
  Byte(op * 8 + 2 + WidthBit(size));
  TableOperand(reg, idx, table);
  SetFlags(op, reg, size);
}

void SelfBinRec::TestTable(std::uint8_t reg, std::uint8_t idx, pcK::object_rec* table, std::int32_t size) {
  Prefix(size);
  Byte(0x84 + WidthBit(size));
  TableOperand(reg, idx, table);
}

void SelfBinRec::TestReg(std::uint8_t a, std::uint8_t b, std::int32_t size) {
  // A test leaves CF and OF clear and SF, ZF and PF from the value: only
  // or, and, xor and an earlier test leave the flags exactly so.  After
  // add, adc, sbb, sub, inc, dec or neg, CF and OF may differ, and a jump
  // on them (jl, jb, jo ...) would go wrong without the test.
  bool sameFlags = flags.op == op_or || flags.op == op_and || flags.op == op_xor;
  if (a == b && flags.reg == a && flags.size == size && flags.pos == Len() && sameFlags) return;
  Prefix(size);
  Byte(0x84 + WidthBit(size));
  ModRMRegReg(a, b);
  if (a == b) SetFlags(op_and, a, size);
}

void SelfBinRec::TestZero(std::uint8_t reg, std::int32_t size) {
  // The two-operand operations up to xor and inc, dec and neg set ZF from
  // the value they wrote (cmp writes no register, bt's flags are a bit's).
  bool zeroFlag = flags.op < op_cmp || flags.op == kUnaryFlags;
  if (flags.reg == reg && flags.size == size && flags.pos == Len() && zeroFlag) return;
  TestReg(reg, reg, size);
}

void SelfBinRec::TestZeroMem(const AddrMode& am, std::int32_t size) {
  if (memFlags.pos == Len() && memFlags.size == size && SameAddrMode(memFlags.am, am)) return;
  BinOpMemImm(op_cmp, am, 0, size);
}

void SelfBinRec::TestImm(std::uint8_t reg, std::int32_t imm, std::int32_t size) {
  Prefix(size);
  if (reg == EAX) Byte(0xA8 + WidthBit(size));
  else Bytes2(0xF6 + WidthBit(size), 0xC0 + reg);
  Imm(imm, size, false);
}

void SelfBinRec::TestMemImm(const AddrMode& am, std::int32_t imm, std::int32_t size) {
  Prefix(size);
  Byte(0xF6 + WidthBit(size));
  ModRM(Code(), am, 0);
  Imm(imm, size, false);
}

void SelfBinRec::UnaryReg(std::uint8_t op, std::uint8_t reg, std::int32_t size) {
  Prefix(size);
  if (op <= un_dec && size != 1) Byte(0x40 + op * 8 + reg);
  else if (op <= un_dec) Bytes2(0xFE, 0xC0 + op * 8 + reg);
  else Bytes2(0xF6 + WidthBit(size), 0xC0 + op * 8 + reg);
  // inc, dec and neg leave CF/OF unlike a test: recorded, never reused.
  if (op != un_not) SetFlags(kUnaryFlags, reg, size);
}

void SelfBinRec::UnaryMem(std::uint8_t op, const AddrMode& am, std::int32_t size) {
  Prefix(size);
  Byte((op <= un_dec ? 0xFE : 0xF6) + WidthBit(size));
  ModRM(Code(), am, op);
  if (op != un_not) SetMemFlags(am, size);
}

void SelfBinRec::ShiftImm(std::uint8_t op, std::uint8_t reg, std::int32_t count, std::int32_t size) {
  Prefix(size);
  if (count == 1) {
    Bytes2(0xD0 + WidthBit(size), 0xC0 + op * 8 + reg);
  } else {
    Bytes2(0xC0 + WidthBit(size), 0xC0 + op * 8 + reg);
    Byte(count);
  }
}

void SelfBinRec::ShiftCL(std::uint8_t op, std::uint8_t reg, std::int32_t size) {
  Prefix(size);
  Bytes2(0xD2 + WidthBit(size), 0xC0 + op * 8 + reg);
}

void SelfBinRec::ShiftMemImm(std::uint8_t op, const AddrMode& am, std::int32_t count, std::int32_t size) {
  Prefix(size);
  Byte(0xC0 + WidthBit(size));
  ModRM(Code(), am, op);
  Byte(count);
}

void SelfBinRec::SetccReg(std::uint8_t reg, std::uint8_t cc) {
  Bytes2(0x0F, 0x90 + cc);
  Byte(0xC0 + reg);
}

void SelfBinRec::SetccMem(const AddrMode& am, std::uint8_t cc) {
  Bytes2(0x0F, 0x90 + cc);
  ModRM(Code(), am, 0);
}

// ---------------------------------------------------------------------------
// Multiplication and division

namespace {
std::int32_t MulDigit(bool isSigned) { return 4 + (isSigned ? 1 : 0); }
std::int32_t DivDigit(bool isSigned) { return 6 + (isSigned ? 1 : 0); }
}  // namespace

void SelfBinRec::OneOperandReg(std::int32_t digit, std::uint8_t reg, std::int32_t size) {
  Prefix(size);
  Bytes2(0xF6 + WidthBit(size), 0xC0 + digit * 8 + reg);
}

void SelfBinRec::OneOperandMem(const ProcCode& code, std::int32_t digit, const AddrMode& am, std::int32_t size) {
  Prefix(size);
  Byte(0xF6 + WidthBit(size));
  ModRM(code, am, digit);
}

void SelfBinRec::OneOperandConst(std::int32_t digit, std::int32_t n, std::int32_t size) {
  Prefix(size);
  Bytes2(0xF6 + WidthBit(size), digit * 8 + 5);
  FixupField(IntConstObject(*this, n, size), CodeDef::fx_addr);
}

void SelfBinRec::MulReg(std::uint8_t reg, std::int32_t size, bool s) { OneOperandReg(MulDigit(s), reg, size); }
void SelfBinRec::MulMem(const AddrMode& am, std::int32_t size, bool s) { OneOperandMem(Code(), MulDigit(s), am, size); }
void SelfBinRec::MulConst(std::int32_t n, std::int32_t size, bool s) { OneOperandConst(MulDigit(s), n, size); }
void SelfBinRec::DivReg(std::uint8_t reg, std::int32_t size, bool s) { OneOperandReg(DivDigit(s), reg, size); }
void SelfBinRec::DivMem(const AddrMode& am, std::int32_t size, bool s) { OneOperandMem(Code(), DivDigit(s), am, size); }
void SelfBinRec::DivConst(std::int32_t n, std::int32_t size, bool s) { OneOperandConst(DivDigit(s), n, size); }

void SelfBinRec::ImulRegImm(std::uint8_t dst, std::uint8_t src, std::int32_t imm, std::int32_t size) {
  Prefix(size);
  bool f = Fits(imm, size);
  Byte(f ? 0x6B : 0x69);
  ModRMRegReg(dst, src);
  Imm(imm, size, f);
}

void SelfBinRec::ImulMemImm(std::uint8_t reg, const AddrMode& am, std::int32_t imm, std::int32_t size) {
  Prefix(size);
  bool f = Fits(imm, size);
  Byte(f ? 0x6B : 0x69);
  ModRM(Code(), am, reg);
  Imm(imm, size, f);
}

// ---------------------------------------------------------------------------
// String instructions

void SelfBinRec::Sahf() { Byte(0x9E); }
void SelfBinRec::Movsb() { Byte(0xA4); }
void SelfBinRec::RepMovsb() { Bytes2(0xF3, 0xA4); }
void SelfBinRec::Movsw() { Bytes2(0x66, 0xA5); }
void SelfBinRec::Movsd() { Byte(0xA5); }
void SelfBinRec::RepMovsd() { Bytes2(0xF3, 0xA5); }
void SelfBinRec::RepStosd() { Bytes2(0xF3, 0xAB); }
void SelfBinRec::RepStosb() { Bytes2(0xF3, 0xAA); }

}  // namespace EmitBin
