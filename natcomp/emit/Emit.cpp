// The emitter interface: the null emitter, the shared state and the trap
// bookkeeping.
#include "natcomp/emit/Emit.h"

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/emit/JavaDesc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace Emit {

std::array<std::int32_t, kTrapKinds> trapRoutines{-1, -1, -1, -1, -1, -1};

std::uint8_t InverseCond(std::uint8_t cc) { return static_cast<std::uint8_t>(cc ^ 1); }

const ir::LocalType& ProcCode::Local(std::int32_t l) const {
  const ir::Proc& p = *nc::Nil(proc);
  return p.locals.at(static_cast<std::size_t>(nc::Idx(l, p.nLocals)));
}

ProcCode& SelfRec::Code() const { return *nc::Nil(code); }

void BindProc(ProcCode& code, SelfRec* trial, SelfRec* output) {
  for (SelfRec* e : {trial, output})
    if (e != nullptr) e->code = &code;
}

void UnbindProc(const ProcCode& code, SelfRec* trial, SelfRec* output) {
  for (SelfRec* e : {trial, output})
    if (e != nullptr && e->code == &code) e->code = nullptr;
}

// ---------------------------------------------------------------------------
// The null emitter: every operation discards what it is given.

void SelfRec::Init() { InitTrapRoutines(); }

void InitTrapRoutines() {
  trapRoutines[0] = opStd::std_trap_nil;
  trapRoutines[1] = -1;
  trapRoutines[2] = opStd::std_trap_index;
  trapRoutines[3] = -1;
  trapRoutines[4] = opStd::std_trap_div;
  // Kind 5 (overflow, an INTO) keeps its entry.
}

void SelfRec::ClearTrapUsage() {
  for (TrapKindUse& k : Code().trapUse) k.used = false;
  Code().trapJumps = nullptr;
}

bool SelfRec::SizeTrapJumps(std::int32_t) { return false; }
bool SelfRec::IsSegmentEmpty(std::int32_t, CodeDef::segm_desc*) { return true; }

void SelfRec::BeginNode(std::int32_t, CodeDef::segm_desc*) {
  Code().pendingPush = 0;
  Code().x87Depth = 0;
}

void SelfRec::RecordClassContext(std::int32_t, ir::Triade* t) {
  // The context survives the trial rounds and is dropped by an output
  // emitter that does not record it.
  if (!trial && t != nullptr) t->context = nullptr;
}

void SelfRec::FloatToIntTrunc(std::int32_t) {}
void SelfRec::FStswAX() {}
void SelfRec::FIcompMem(const AddrMode&, std::int32_t) {}
void SelfRec::FCompSt(std::int32_t) {}
void SelfRec::FCompMem(const AddrMode&, std::int32_t) {}
void SelfRec::FCompConst(pcK::value_rec*, std::int32_t) {}
void SelfRec::FCompp() {}
void SelfRec::FOp(std::uint8_t) {}
void SelfRec::FArithConst(std::uint8_t, pcK::value_rec*, std::int32_t) {}
void SelfRec::FIArithMem(std::uint8_t, const AddrMode&, std::int32_t) {}
void SelfRec::FArithMem(std::uint8_t, const AddrMode&, std::int32_t) {}
void SelfRec::FArithSt(std::uint8_t, std::int32_t) {}
void SelfRec::FArithToSt(std::uint8_t, std::int32_t) {}
void SelfRec::FArithPop(std::uint8_t, std::int32_t) {}
void SelfRec::FStSt(std::int32_t) {}
void SelfRec::FLdSt(std::int32_t) {}
void SelfRec::FStpSt(std::int32_t) {}
void SelfRec::FStMem(const AddrMode&, std::int32_t) {}
void SelfRec::FStpMem(const AddrMode&, std::int32_t) {}
void SelfRec::FIldMem(const AddrMode&, std::int32_t) {}
void SelfRec::FLdConst(pcK::value_rec*, std::int32_t) {}
void SelfRec::FLdPow2(std::int32_t) {}
void SelfRec::FLdMem(const AddrMode&, std::int32_t, bool) {}
void SelfRec::FixTrapJumps() {}
void SelfRec::GenTrapStubs() {}
void SelfRec::LockCmpxchg(const AddrMode&, std::uint8_t, std::int32_t, bool, bool) {}
void SelfRec::TrapIf(std::uint8_t, std::uint8_t, const xiEnv::TPOS&) {}
void SelfRec::CallStd(std::int32_t) {}
void SelfRec::TestTable(std::uint8_t, std::uint8_t, pcK::object_rec*, std::int32_t) {}
void SelfRec::BinOpTable(std::uint8_t, std::uint8_t, std::uint8_t, pcK::object_rec*, std::int32_t) {}
void SelfRec::LoadTable(std::uint8_t, std::uint8_t, pcK::object_rec*, std::int32_t) {}
void SelfRec::JmpTable(std::uint8_t, std::int32_t, std::int32_t) {}
void SelfRec::Ret(std::int32_t) {}
void SelfRec::JmpDirect(const AddrMode&) {}
void SelfRec::CallDirect(const AddrMode&) {}
void SelfRec::CallImm() {}
void SelfRec::CallReg(std::uint8_t) {}
void SelfRec::CallMem(const AddrMode&) {}
void SelfRec::JccLabel(std::uint8_t, std::int32_t) {}
void SelfRec::JccNode(std::uint8_t, std::int32_t, bool) {}
void SelfRec::JccRel(std::uint8_t, std::int32_t, bool) {}
std::int32_t SelfRec::JccForward(std::uint8_t) { return 0; }
void SelfRec::PlaceForward(std::int32_t) {}
void SelfRec::Sahf() {}
void SelfRec::Movsb() {}
void SelfRec::RepMovsb() {}
void SelfRec::Movsw() {}
void SelfRec::Movsd() {}
void SelfRec::RepStosd() {}
void SelfRec::RepMovsd() {}
void SelfRec::Cwd(std::int32_t) {}
void SelfRec::Cbw() {}
void SelfRec::ShiftMemImm(std::uint8_t, const AddrMode&, std::int32_t, std::int32_t) {}
void SelfRec::ShiftImm(std::uint8_t, std::uint8_t, std::int32_t, std::int32_t) {}
void SelfRec::ShiftCL(std::uint8_t, std::uint8_t, std::int32_t) {}
void SelfRec::SetccMem(const AddrMode&, std::uint8_t) {}
void SelfRec::SetccReg(std::uint8_t, std::uint8_t) {}
void SelfRec::UnaryMem(std::uint8_t, const AddrMode&, std::int32_t) {}
void SelfRec::UnaryReg(std::uint8_t, std::uint8_t, std::int32_t) {}
void SelfRec::MovzxReg(std::uint8_t, std::uint8_t, std::int32_t, std::int32_t) {}
void SelfRec::MovzxMem(std::uint8_t, const AddrMode&, std::int32_t, std::int32_t) {}
void SelfRec::MovsxReg(std::uint8_t, std::uint8_t, std::int32_t, std::int32_t) {}
void SelfRec::MovsxMem(std::uint8_t, const AddrMode&, std::int32_t, std::int32_t) {}
void SelfRec::Lea(std::uint8_t, const AddrMode&) {}
void SelfRec::TestMemImm(const AddrMode&, std::int32_t, std::int32_t) {}
void SelfRec::TestImm(std::uint8_t, std::int32_t, std::int32_t) {}
void SelfRec::TestReg(std::uint8_t, std::uint8_t, std::int32_t) {}
void SelfRec::TestZero(std::uint8_t, std::int32_t) {}
void SelfRec::TestZeroMem(const AddrMode&, std::int32_t) {}
void SelfRec::ImulMemImm(std::uint8_t, const AddrMode&, std::int32_t, std::int32_t) {}
void SelfRec::ImulRegImm(std::uint8_t, std::uint8_t, std::int32_t, std::int32_t) {}
void SelfRec::MulConst(std::int32_t, std::int32_t, bool) {}
void SelfRec::MulMem(const AddrMode&, std::int32_t, bool) {}
void SelfRec::MulReg(std::uint8_t, std::int32_t, bool) {}
void SelfRec::DivConst(std::int32_t, std::int32_t, bool) {}
void SelfRec::DivMem(const AddrMode&, std::int32_t, bool) {}
void SelfRec::DivReg(std::uint8_t, std::int32_t, bool) {}
void SelfRec::BinOpMemAddr(std::uint8_t, const AddrMode&, const AddrMode&, std::int32_t) {}
void SelfRec::BinOpMemImm(std::uint8_t, const AddrMode&, std::int32_t, std::int32_t) {}
void SelfRec::BinOpMemReg(std::uint8_t, const AddrMode&, std::uint8_t, std::int32_t) {}
void SelfRec::BinOpAddr(std::uint8_t, std::uint8_t, const AddrMode&, std::int32_t) {}
void SelfRec::BinOpImm(std::uint8_t, std::uint8_t, std::int32_t, std::int32_t) {}
void SelfRec::BinOpMem(std::uint8_t, std::uint8_t, const AddrMode&, std::int32_t) {}
void SelfRec::BinOpReg(std::uint8_t, std::uint8_t, std::uint8_t, std::int32_t) {}
void SelfRec::PopReg(std::uint8_t) {}
void SelfRec::PushTypeDescIndex(pcK::struct_rec*) {}
void SelfRec::PushAddr(const AddrMode&) {}
void SelfRec::PushImm(std::int32_t, std::int32_t) {}
void SelfRec::PushMem(const AddrMode&) {}
void SelfRec::PushReg(std::uint8_t) {}
void SelfRec::XchgMem(std::uint8_t, const AddrMode&, std::int32_t) {}
void SelfRec::XchgReg(std::uint8_t, std::uint8_t, std::int32_t) {}
void SelfRec::StoreAddr(const AddrMode&, const AddrMode&, std::int32_t) {}
void SelfRec::StoreImm(const AddrMode&, std::int32_t, std::int32_t) {}
void SelfRec::StoreReg(const AddrMode&, std::uint8_t, std::int32_t) {}
void SelfRec::LoadAddr(std::uint8_t, const AddrMode&, std::int32_t) {}
void SelfRec::LoadImm(std::uint8_t, std::int32_t, std::int32_t) {}
void SelfRec::LoadMem(std::uint8_t, const AddrMode&, std::int32_t) {}
void SelfRec::MoveReg(std::uint8_t, std::uint8_t, std::int32_t) {}
void SelfRec::JumpTableEntry(std::int32_t) {}
void SelfRec::NewLabelHere(std::int32_t&) {}
void SelfRec::PlaceLabel(std::int32_t) {}
void SelfRec::NewLabel(std::int32_t&) {}
void SelfRec::EndPrologue() {}
void SelfRec::BeginPrologue() {}
void SelfRec::ForgetFlags() {}
void SelfRec::ForgetFlags2() {}
void SelfRec::SetPos(const xiEnv::TPOS&) {}
void SelfRec::BeginProcCode() {}
void SelfRec::SelectSegment(std::int32_t, CodeDef::segm_desc*) {}
void SelfRec::RepStosb() {}

// ---------------------------------------------------------------------------
// Procedures around the operations

void NewTrapJump(ProcCode& code, std::uint8_t kind, std::int32_t node, std::int32_t offset, std::uint8_t cc) {
  code.trapUse[nc::Idx(static_cast<int>(kind), static_cast<int>(kTrapKinds))].used = true;
  TrapJump* r = nc::New<TrapJump>();
  r->kind = kind;
  r->node = node;
  r->offset = offset;
  r->cond = cc;
  r->isLong = true;
  r->next = code.trapJumps;
  code.trapJumps = r;
}

void GenSetPos(SelfRec& e, const xiEnv::TPOS& pos) { e.SetPos(pos); }

bool GenTriadePos(SelfRec& e, ir::Triade* t) {
  nc::Nil(t);
  if (!t->pos.PosLineIsNull()) {
    GenSetPos(e, t->pos);
    return true;
  }
  if (t->op == ir::o_fi || t->params.empty()) return false;
  for (ir::Param* p : t->params) {
    if (p == nullptr || (p->kind != ir::pk_intconst && p->kind != ir::pk_realconst)) continue;
    if (p->val != nullptr && !p->Value()->pos.PosLineIsNull()) {
      GenSetPos(e, p->Value()->pos);
      return true;
    }
  }
  return false;
}

void SetTriadePos(SelfRec& e, ir::Triade* t) { (void)GenTriadePos(e, t); }

void Init() {
  NC_INIT_ONCE();
  CodeDef::InitModule();
  opAttrs::Init();
  opProcs::Init();
  opStd::Init();
  Options::Init();
  JavaDesc::Init();
  trapRoutines[trap_overflow] = 0;  // an INTO: never -1
  opProcs::first_param_offset = 4;
  Options::EmitterInit = InitTrapRoutines;  // the trap routines are the module's, set for every emitter
  (void)nc::kAssertBackEnd;
}

}  // namespace Emit
