// The binary x86 encoder: node state, positions and class contexts, calls
// and jumps, traps with their shared stubs, the locked compare-exchange
// and the x87 instructions.
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/emit/EmitBin_internal.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace EmitBin {

using namespace Emit;
using namespace detail;

namespace {

bool TrapStubsOn() { return (opAttrs::target.option_word & Options::kTrapStubs) != 0; }

// Floating-point code was emitted for the unit.
void Float(SelfBinRec& e) {
  if (e.unit != nullptr) e.unit->float_used = 1;
}

}  // namespace

void SelfBinRec::CallFixup(pcK::object_rec* obj) {
  Byte(0xE8);
  FixupField(obj, CodeDef::fx_rel);
}

pcK::object_rec* MultiCpuFlag() {
  static pcK::object_rec* obj = nullptr;
  if (obj == nullptr) {
    obj = nc::ProcessArena().Make<pcK::object_rec>();  // kept as long as the library
    pcK::InitObject(obj, pcK::ob_var);
    obj->name = nc::StrOf("R2A_multiCPUenv");
    obj->mno = 0x7FFFFFFF;
    obj->lang = 2;
  }
  return obj;
}

// ---------------------------------------------------------------------------
// Set-up and node state

Emit::SelfRec* InitOutput(opAttrs::UnitState* unit) {
  SelfBinRec* e = nc::New<SelfBinRec>();
  pcK::object_rec* module = unit != nullptr ? unit->module_obj : nullptr;
  e->unit = unit;
  e->module = module;
  // The module's source file, whether or not its position has a line.
  if (module != nullptr) {
    std::int32_t line = 0, col = 0;
    module->pos.PosUnpack(e->srcFile, line, col);
  }
  return e;
}

void SelfBinRec::DisableMerge() { merge.end = kInvalidPos; }

void SelfBinRec::BeginNode(std::int32_t node, CodeDef::segm_desc* seg) {
  segment = seg;
  curNode = node;
  Code().pendingPush = 0;
  Code().x87Depth = 0;
  ResetFlags();
  DisableMerge();
}

void SelfBinRec::SelectSegment(std::int32_t, CodeDef::segm_desc* seg) { segment = seg; }

bool SelfBinRec::IsSegmentEmpty(std::int32_t, CodeDef::segm_desc* seg) { return nc::Nil(seg)->length == 0; }

void SelfBinRec::ForgetFlags() { ResetFlags(); }
void SelfBinRec::ForgetFlags2() { ResetFlags(); }

void SelfBinRec::SetPos(const xiEnv::TPOS& pos) {
  if (pos.PosLineIsNull() || srcFile == nullptr) return;
  nc::String name;
  std::int32_t line = 0, col = 0;
  pos.PosUnpack(name, line, col);
  if (name == nullptr || std::string_view(name->c_str()) != std::string_view(srcFile->c_str())) return;
  CodeDef::AddXref(Seg(), Len(), pos);
}

void SelfBinRec::RecordClassContext(std::int32_t depth, ir::Triade* t) {
  nc::Nil(t);
  LinkProc::NodeInfoType& n = Code().layout.Node(curNode);
  CodeDef::class_context* c = nc::New<CodeDef::class_context>();
  c->offset = Len();
  c->depth = depth;
  c->context = t->context;
  c->next = n.contexts;
  n.contexts = c;
  t->context = nullptr;
}

// ---------------------------------------------------------------------------
// Calls, jumps and returns

void SelfBinRec::CallStd(std::int32_t n) { CallFixup(opStd::get_std_proc(n)); }

void SelfBinRec::CallDirect(const AddrMode& addr) {
  pcK::object_rec* obj = nc::Nil(opProcs::proc_obj(addr.proc));
  if (obj->mode == pcK::ob_aux8) {
    CodeDef::CopySegment(Seg(), nc::Nil(CodeDef::GetObjectSegment(obj)));  // code kept to be copied in
    return;
  }
  CallFixup(obj);
}

void SelfBinRec::JmpDirect(const AddrMode& addr) {
  Byte(0xE9);
  FixupField(opProcs::proc_obj(addr.proc), CodeDef::fx_rel);
}

void SelfBinRec::CallImm() { NC_FAIL(nc::kAssertBackEnd); }

void SelfBinRec::CallReg(std::uint8_t reg) { Bytes2(0xFF, 0xD0 + reg); }

void SelfBinRec::CallMem(const AddrMode& am) {
  Byte(0xFF);
  ModRM(Code(), am, 2);
}

void SelfBinRec::FloatToIntTrunc(std::int32_t size) {
  Float(*this);
  CallFixup(opStd::get_std_proc(size == 8 ? opStd::std_dtoi64trunc : opStd::std_dtoi32trunc));
}

void SelfBinRec::Ret(std::int32_t n) {
  NC_ASSERT_CODE(n < 65535, nc::kAssertBackEnd);
  if (n == 0) {
    Byte(0xC3);
  } else {
    Byte(0xC2);
    Word(n);
  }
}

void SelfBinRec::JccRel(std::uint8_t cc, std::int32_t disp, bool isLong) {
  if (cc == cc_jmp) {
    if (isLong) {
      Byte(0xE9);
      Long(disp);
    } else {
      Bytes2(0xEB, disp);
    }
  } else if (isLong) {
    Bytes2(0x0F, 0x80 + cc);
    Long(disp);
  } else {
    Bytes2(0x70 + cc, disp);
  }
}

void SelfBinRec::JccNode(std::uint8_t cc, std::int32_t disp, bool isLong) { JccRel(cc, disp, isLong); }

// The jump is named by the offset after it; its displacement is written
// when the place is reached.
std::int32_t SelfBinRec::JccForward(std::uint8_t cc) {
  Bytes2(0x70 + cc, 0);
  return Len();
}

void SelfBinRec::PlaceForward(std::int32_t jump) {
  std::int32_t disp = Len() - jump;
  NC_ASSERT_CODE(disp >= 0 && disp <= 127, nc::kAssertBackEnd);
  CodeDef::PatchByte(Seg(), static_cast<std::uint8_t>(disp), jump - 1);
}

void SelfBinRec::JmpTable(std::uint8_t reg, std::int32_t disp, std::int32_t) {
  // jmp [table + 4*disp + reg*4]: the field holds 4*disp, to which the
  // layout's fixup adds the table's address.  The field wraps modulo 2^32
  // like the address: a lowest label of 0x80000000 gives 4*disp = 0.
  Bytes2(0xFF, 0x24);
  Byte(reg * 8 + 0x85);
  Long(static_cast<std::int32_t>(static_cast<std::uint32_t>(disp) * 4u));
}

void SelfBinRec::LockCmpxchg(const AddrMode& am, std::uint8_t reg, std::int32_t size, bool lock, bool generic) {
  NC_ASSERT_CODE(size == 4, nc::kAssertBackEnd);
  if (lock) {
    if (generic) {
      // cmp dword [R2A_multiCPUenv], 0; je over the lock prefix
      Bytes2(0x83, 0x3D);
      FixupField(MultiCpuFlag(), CodeDef::fx_addr);
      Byte(0x00);
      Bytes2(0x74, 0x01);
    }
    Byte(0xF0);
  }
  Bytes2(0x0F, 0xB1);
  ModRM(Code(), am, reg);
}

// ---------------------------------------------------------------------------
// Traps

void SelfBinRec::TrapIf(std::uint8_t skip, std::uint8_t kind, const xiEnv::TPOS&) {
  std::int32_t routine = trapRoutines[nc::Idx(static_cast<int>(kind), static_cast<int>(kTrapKinds))];
  NC_ASSERT_CODE(routine != -1, nc::kAssertBackEnd);
  std::int32_t before = Len();
  if (kind == trap_overflow) {
    Byte(0xCE);  // into
  } else if (!TrapStubsOn()) {
    Bytes2(0x70 + skip, 0x05);  // over the 5-byte call
    CallFixup(opStd::get_std_proc(routine));
  } else {
    NewTrapJump(Code(), kind, curNode, Len(), InverseCond(skip));
    static const std::uint8_t kPlace[6] = {0x90, 0x90, 0x90, 0x90, 0x90, 0x90};
    CodeDef::PutBytes(Seg(), kPlace);
  }
  Carry(before);
}

void SelfBinRec::GenTrapStubs() {
  LinkProc::NodeInfoType& stub = Code().layout.NodeAt(Code().layout.stubPos);
  NC_ASSERT_CODE(stub.code == nullptr, nc::kAssertBackEnd);
  CodeDef::segm_desc* seg = nullptr;
  CodeDef::NewSegment(seg);
  stub.code = seg;
  stub.cond = cc_none;
  CodeDef::segm_desc* saved = segment;
  segment = seg;
  for (std::size_t kind = 0; kind < kTrapKinds; ++kind) {
    TrapKindUse& k = Code().trapUse[kind];
    if (!k.used) continue;
    k.stubOffset = Len();
    CallFixup(opStd::get_std_proc(trapRoutines[kind]));
  }
  segment = saved;
}

namespace {

std::int32_t JumpLength(const TrapJump* r) { return r->isLong ? 6 : 2; }

// Displacement from the end of the jump to its kind's stub.
std::int32_t StubDisp(ProcCode& code, const TrapJump* r) {
  LinkProc::LayoutState& layout = code.layout;
  const LinkProc::NodeInfoType& n = layout.Node(r->node);
  std::int32_t stub = layout.NodeAt(layout.stubPos).addr + code.trapUse[r->kind].stubOffset;
  return stub - (n.addr + r->offset + JumpLength(r));
}

bool FitsByte(std::int32_t d) { return d >= -128 && d <= 127; }

}  // namespace

bool SelfBinRec::SizeTrapJumps(std::int32_t position) {
  LinkProc::LayoutState& layout = Code().layout;
  std::int32_t node = layout.order[nc::Idx(position, static_cast<std::int32_t>(layout.order.size()))];
  LinkProc::NodeInfoType& n = layout.Node(node);
  if (n.code == nullptr || n.code->length == 0) return false;
  bool changed = false;
  for (TrapJump* r = Code().trapJumps; r != nullptr; r = r->next) {
    if (r->node != node) continue;
    std::int32_t d = StubDisp(Code(), r);
    std::int32_t change = 0;
    if (!r->isLong && !FitsByte(d)) {
      r->isLong = true;
      CodeDef::DeleteBytes(n.code, r->offset + 2, r->offset + 6, n.contexts);
      change = 4;
    } else if (r->isLong && FitsByte(d)) {
      r->isLong = false;
      CodeDef::DeleteBytes(n.code, r->offset + 6, r->offset + 2, n.contexts);
      change = -4;
    }
    if (change == 0) continue;
    changed = true;
    for (TrapJump* o = Code().trapJumps; o != nullptr; o = o->next)
      if (o != r && o->node == node && o->offset > r->offset) o->offset += change;
    for (std::int32_t p = position + 1; p <= layout.lastPos; ++p) layout.NodeAt(p).addr += change;
  }
  return changed;
}

void SelfBinRec::FixTrapJumps() {
  LinkProc::LayoutState& layout = Code().layout;
  for (std::int32_t p = layout.firstPos; p <= layout.lastPos; ++p) {
    std::int32_t node = layout.order[nc::Idx(p, static_cast<std::int32_t>(layout.order.size()))];
    LinkProc::NodeInfoType& n = layout.Node(node);
    if (n.code == nullptr || n.code->length == 0) continue;
    CodeDef::segm_desc& code = *n.code;
    for (TrapJump* r = Code().trapJumps; r != nullptr; r = r->next) {
      if (r->node != node) continue;
      std::int32_t d = StubDisp(Code(), r);
      if (r->isLong) {
        NC_ASSERT_CODE(!FitsByte(d) && r->offset + 5 < n.code->length, nc::kAssertBackEnd);
        CodeDef::PatchByte(code, 0x0F, r->offset);
        CodeDef::PatchByte(code, static_cast<std::uint8_t>(0x80 + r->cond), r->offset + 1);
        for (int i = 0; i < 4; ++i)
          CodeDef::PatchByte(code, static_cast<std::uint8_t>(static_cast<std::uint32_t>(d) >> (8 * i)), r->offset + 2 + i);
      } else {
        NC_ASSERT_CODE(FitsByte(d) && r->offset + 1 < n.code->length, nc::kAssertBackEnd);
        CodeDef::PatchByte(code, static_cast<std::uint8_t>(0x70 + r->cond), r->offset);
        CodeDef::PatchByte(code, static_cast<std::uint8_t>(d), r->offset + 1);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// x87

// "mem": the opcode and ModRM(am, digit), for the procedure code.
void SelfBinRec::FMem(const ProcCode& code, std::int32_t opcode, std::int32_t digit, const AddrMode& am) {
  Float(*this);
  Byte(opcode);
  ModRM(code, am, digit);
}

// "const": the opcode, digit*8+5 and a fixup to the constant's data.
void SelfBinRec::FConst(std::int32_t opcode, std::int32_t digit, pcK::value_rec* value, std::int32_t size) {
  Float(*this);
  Bytes2(opcode, digit * 8 + 5);
  FixupField(RealConstObject(*this, value, size == 12 ? 10 : size), CodeDef::fx_addr);
}

void SelfBinRec::FReg(std::int32_t a, std::int32_t b) {
  Float(*this);
  Bytes2(a, b);
}

namespace {

// Second bytes of the register forms: D8 (st(0) := st(0) op st(i)) and
// DC/DE (st(i) := st(i) op st(0)), where sub/subr and div/divr swap so that
// op keeps its meaning.
std::int32_t D8Second(std::uint8_t op) {
  switch (op) {
    case f_add: return 0xC0;
    case f_mul: return 0xC8;
    case f_sub: return 0xE0;
    case f_subr: return 0xE8;
    case f_div: return 0xF0;
    case f_divr: return 0xF8;
    default: NC_FAIL(nc::kNoBranch);
  }
}

std::int32_t DCSecond(std::uint8_t op) {
  switch (op) {
    case f_add: return 0xC0;
    case f_mul: return 0xC8;
    case f_sub: return 0xE8;
    case f_subr: return 0xE0;
    case f_div: return 0xF8;
    case f_divr: return 0xF0;
    default: NC_FAIL(nc::kNoBranch);
  }
}

std::int32_t RealOpcode(std::int32_t size, std::int32_t op4, std::int32_t op8) {
  switch (size) {
    case 4: return op4;
    case 8: return op8;
    default: NC_FAIL(nc::kNoBranch);
  }
}

void CheckArith(std::uint8_t op) { (void)D8Second(op); }

}  // namespace

void SelfBinRec::FStswAX() { FReg(0xDF, 0xE0); }
void SelfBinRec::FOp(std::uint8_t b) { FReg(0xD9, b); }
void SelfBinRec::FLdSt(std::int32_t i) { FReg(0xD9, 0xC0 + i); }
void SelfBinRec::FStSt(std::int32_t i) { FReg(0xDD, 0xD0 + i); }
void SelfBinRec::FStpSt(std::int32_t i) { FReg(0xDD, 0xD8 + i); }
void SelfBinRec::FCompSt(std::int32_t i) { FReg(0xD8, 0xD8 + i); }
void SelfBinRec::FCompp() { FReg(0xDE, 0xD9); }
void SelfBinRec::FCompMem(const AddrMode& am, std::int32_t size) { FMem(Code(), RealOpcode(size, 0xD8, 0xDC), 3, am); }

void SelfBinRec::FIcompMem(const AddrMode& am, std::int32_t size) {
  NC_ASSERT_CODE(size == 2 || size == 4, nc::kAssertBackEnd);
  FMem(Code(), size == 4 ? 0xDA : 0xDE, 3, am);
}

void SelfBinRec::FCompConst(pcK::value_rec* value, std::int32_t size) {
  FConst(RealOpcode(size, 0xD8, 0xDC), 3, value, size);
}

void SelfBinRec::FArithSt(std::uint8_t op, std::int32_t i) { FReg(0xD8, D8Second(op) + i); }
void SelfBinRec::FArithToSt(std::uint8_t op, std::int32_t i) { FReg(0xDC, DCSecond(op) + i); }
void SelfBinRec::FArithPop(std::uint8_t op, std::int32_t i) { FReg(0xDE, DCSecond(op) + i); }

void SelfBinRec::FArithMem(std::uint8_t op, const AddrMode& am, std::int32_t size) {
  CheckArith(op);
  FMem(Code(), RealOpcode(size, 0xD8, 0xDC), op, am);
}

void SelfBinRec::FIArithMem(std::uint8_t op, const AddrMode& am, std::int32_t size) {
  CheckArith(op);
  NC_ASSERT_CODE(size == 2 || size == 4, nc::kAssertBackEnd);
  FMem(Code(), size == 4 ? 0xDA : 0xDE, op, am);
}

void SelfBinRec::FArithConst(std::uint8_t op, pcK::value_rec* value, std::int32_t size) {
  CheckArith(op);
  FConst(RealOpcode(size, 0xD8, 0xDC), op, value, size);
}

void SelfBinRec::FStMem(const AddrMode& am, std::int32_t size) { FMem(Code(), RealOpcode(size, 0xD9, 0xDD), 2, am); }

void SelfBinRec::FStpMem(const AddrMode& am, std::int32_t size) {
  std::int32_t start = Len();
  if (size == 10 || size == 12) FMem(Code(), 0xDB, 7, am);
  else FMem(Code(), RealOpcode(size, 0xD9, 0xDD), 3, am);
  merge.am = am;
  merge.size = size;
  merge.modrmOffset = start + 1;
  merge.end = Len();
}

void SelfBinRec::FLdMem(const AddrMode& am, std::int32_t size, bool noMerge) {
  // fstp [x] directly followed by fld [x] of the same size becomes fst [x].
  if (!noMerge && (size == 4 || size == 8) && merge.end == Len() && merge.size == size &&
      SameAddrMode(am, merge.am)) {
    std::uint8_t modrm = Seg().bytes[static_cast<std::size_t>(merge.modrmOffset)];
    CodeDef::PatchByte(Seg(), static_cast<std::uint8_t>(modrm - 8), merge.modrmOffset);
    DisableMerge();
    Float(*this);
    return;
  }
  if (size == 10 || size == 12) FMem(Code(), 0xDB, 5, am);
  else FMem(Code(), RealOpcode(size, 0xD9, 0xDD), 0, am);
}

void SelfBinRec::FIldMem(const AddrMode& am, std::int32_t size) {
  switch (size) {
    case 2: FMem(Code(), 0xDF, 0, am); break;
    case 4: FMem(Code(), 0xDB, 0, am); break;
    case 8: FMem(Code(), 0xDF, 5, am); break;
    default: NC_FAIL(nc::kNoBranch);
  }
}

void SelfBinRec::FLdPow2(std::int32_t e) {
  Float(*this);
  Bytes2(0xDB, 5 * 8 + 5);
  FixupField(Pow2ConstObject(*this, e), CodeDef::fx_addr);
}

void SelfBinRec::FLdConst(pcK::value_rec* value, std::int32_t size) {
  switch (size) {
    case 4: FConst(0xD9, 0, value, size); break;
    case 8: FConst(0xDD, 0, value, size); break;
    case 10:
    case 12: FConst(0xDB, 5, value, size); break;
    default: NC_FAIL(nc::kNoBranch);
  }
}

void Init() {
  NC_INIT_ONCE();
  Emit::Init();
  LinkProc::Init();
  opStd::Init();
  opProcs::Init();
}

}  // namespace EmitBin
