// The procedure frame of the x86 rules (frame register, layout, prologue,
// epilogue, pushes since the node's start, saves around instructions that
// destroy registers) and the tracking of the x87 stack.
//
// Frame offsets count from the return-address slot (0): parameters above,
// locals below.  The frame, from the return address down: EBP (with an EBP
// frame or when EBP is used), EBX, ESI, EDI as used, the saved-ESP slot,
// the rules' reserved area, then the stack slots of locals and memory
// variables.  The layout aligns from a point 4 bytes below the return
// address when the parameter words are even, so that an 8-aligned frame
// stays 8-aligned for the callees.
#include <algorithm>
#include <span>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opCode.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/r386_internal.h"
#include "natcomp/x86/reg386.h"

namespace r386 {

using namespace RDefs;

namespace {

constexpr std::uint32_t kNoFrameOffsetMark = 0x80000001u;

// The code length of a node's buffer in the final round.
std::int32_t CodeLength(ir::Proc& p, std::int32_t n) {
  const std::vector<LinkProc::NodeInfoType>& nodes = Code(p).layout.nodes;
  if (n < 0 || static_cast<std::size_t>(n) >= nodes.size()) return 0;
  const CodeDef::segm_desc* s = nodes[static_cast<std::size_t>(n)].code;
  return s != nullptr ? s->length : 0;
}

bool FinalRound(ir::Proc& p) { return reg386::Regs(p).finalPass; }

std::int32_t ProcProto(const ir::Proc& p) {
  if (p.procNo < 0 || p.procNo >= opProcs::procTables.nProcs) return -1;
  std::int16_t pr = opProcs::proc_proto_no(p.procNo);
  return pr == opProcs::kNoProto || pr < 0 ? -1 : pr;
}

// The module's extended flag: no profiling code for its procedures.
constexpr std::uint32_t kXtagNoProfiler = 0x200;

std::int32_t ParamArea(const ir::Proc& p) {
  std::int32_t pr = ProcProto(p);
  return pr < 0 ? 0 : opProcs::param_area_size(pr);
}

// A local placed by the frame layout.
struct LocRec : opAttrs::LayoutElemRec {
  std::int32_t local = -1;
};

void AllocFrame(ir::Proc& p, std::int32_t s) {
  if (s == 0) return;
  if (s == 4) {
    if (Frame(p).cleanStackFrame) E(p).PushImm(0, 4);
    else if (Frame(p).shortForms) Emit::GenPushReg(E(p), Emit::EAX);
    else Emit::GenAddImm(E(p), Emit::ESP, -4, 4);
    return;
  }
  if (s == 8 && Frame(p).cleanStackFrame) {
    E(p).PushImm(0, 4);
    E(p).PushImm(0, 4);
    return;
  }
  if (!Frame(p).cleanStackFrame) {
    if (s < 0x1000) {
      Emit::GenAddImm(E(p), Emit::ESP, -s, 4);
      return;
    }
    // Page by page from the top, so that every guard page is touched in turn.
    while (s > 0xFFF) {
      Emit::GenSubImm(E(p), Emit::ESP, 0xFFC, 4);
      Emit::GenPushReg(E(p), Emit::EAX);
      s -= 0x1000;
    }
    if (s != 0) Emit::GenAddImm(E(p), Emit::ESP, -s, 4);
    return;
  }
  Frame(p).savedRegs |= Bit(Emit::EAX);
  Emit::GenSubReg(E(p), Emit::EAX, Emit::EAX, 4);
  std::int32_t rest = s;
  if (s > 0x20) {
    Frame(p).savedRegs |= Bit(Emit::ECX);
    Emit::GenLoadConst(E(p), Emit::ECX, s / 16, 4);
    for (int i = 0; i < 4; ++i) Emit::GenPushReg(E(p), Emit::EAX);
    Emit::GenDec(E(p), Emit::ECX, 4);
    E(p).ForgetFlags2();
    E(p).JccRel(Emit::cc_ne, -7, false);
    E(p).ForgetFlags();
    rest = s % 16;
  }
  for (; rest > 0; rest -= 4) Emit::GenPushReg(E(p), Emit::EAX);
}

}  // namespace

// ---------------------------------------------------------------------------
// Per procedure and per round

void InitProcState(ir::Proc& p, bool frameWanted, bool savesEsp) {
  bool frame = frameWanted || (opAttrs::target.option_word & Options::kGenFrame) != 0;
  Code(p).frameReg = frame ? Emit::EBP : Emit::ESP;
  // The general registers the allocator may use: EBP is the frame's.
  reg386::Regs(p).defaultRegs = frame ? 0xCF : 0xEF;
  Frame(p).savesESP = savesEsp;
  Frame(p).shortForms = Emit::PreferShortForms();
  Frame(p).align8 = false;
  Frame(p).x87HighWater = 0;
  Code(p).frameDisp = 0;
  // The code generator read CLEANSTACKFRAME for this procedure (proc_gen_init).
  Frame(p).cleanStackFrame = p.cleanStackFrame;
  Frame(p).epilogueNode = ir::kNoNode;
  Frame(p).epilogueOffset = 0;
  Frame(p).prologueFrame = Frame(p).prologueSecond = 0;
  Frame(p).prologueFlag = 0;
  Frame(p).frameBase = 0;
  Frame(p).localSize = 0;
  Frame(p).savedRegs = Frame(p).pushedRegs = 0;
  Frame(p).paramsHomed = 0;
  Frame(p).reservedSize = Frame(p).reservedAlign = Frame(p).reservedOffset = 0;
  Frame(p).twiceSize = Frame(p).twiceUsed = Frame(p).twiceOffset = 0;
}

void ClearBeforeReducing(ir::Proc& p) {
  NC_SUBSTITUTE(ClearBeforeReducing, p);
  Code(p).x87Depth = 0;
  Frame(p).floatDepth = 0;
  Frame(p).homedTop = -1;
  Frame(p).unstoredResult = -1;
  Frame(p).reservedSize = Frame(p).reservedAlign = Frame(p).reservedOffset = 0;
  Frame(p).callClobbers = 0;
  Frame(p).twiceSize = Frame(p).twiceUsed = Frame(p).twiceOffset = 0;
  Frame(p).guardWordSet = false;
}

std::int32_t ReserveFrameArea(ir::Proc& p, std::int32_t size, std::int32_t alignment) {
  if (!FinalRound(p)) {
    Frame(p).reservedSize = std::max(Frame(p).reservedSize, size);
    Frame(p).reservedAlign = std::max(Frame(p).reservedAlign, alignment);
    return 0;
  }
  NC_ASSERT_CODE(size <= Frame(p).reservedSize && alignment <= Frame(p).reservedAlign, nc::kAssertBackEnd);
  return Frame(p).reservedOffset;
}

std::int32_t ReserveTwiceArea(ir::Proc& p, std::int32_t size, std::int32_t alignment) {
  // The areas follow each other, 8-aligned, in the order of the calls:
  // the final round makes the calls of the last trial round again.
  const std::int32_t at = Frame(p).twiceUsed;
  NC_ASSERT_CODE(alignment <= 8, nc::kAssertBackEnd);
  Frame(p).twiceUsed = opAttrs::align_up(at + size, 8);
  if (!FinalRound(p)) {
    Frame(p).twiceSize = Frame(p).twiceUsed;
    return 0;
  }
  NC_ASSERT_CODE(Frame(p).twiceUsed <= Frame(p).twiceSize, nc::kAssertBackEnd);
  return Frame(p).twiceOffset + at;
}

std::int32_t FrameSize(ir::Proc& p, std::int32_t n) {
  std::int32_t pad = (ParamArea(p) / 4) % 2 == 0 ? 4 : 0;
  std::int32_t running = pad + 4 * n;
  if (Frame(p).savesESP) {
    running += 4;
    Frame(p).savedEspSlot = pad - running;
  }
  if (Frame(p).reservedSize > 0) {
    running = opAttrs::align_up(running + Frame(p).reservedSize, std::max(Frame(p).reservedAlign, 1));
    Frame(p).reservedOffset = pad - running;
  }
  Frame(p).guardWordSet = false;  // handed out again too
  if (Frame(p).twiceSize > 0) {
    running = opAttrs::align_up(running + Frame(p).twiceSize, 8);
    Frame(p).twiceOffset = pad - running;
    Frame(p).twiceUsed = 0;  // the final round hands the areas out again
  }
  auto place = [&](std::vector<std::int32_t> group) {
    std::vector<LocRec> recs;
    for (std::int32_t l : group) {
      if (l < 0 || l >= p.nLocals || ir::IsOuterLocal(p, l)) continue;
      ir::LocalType& local = p.locals[static_cast<std::size_t>(l)];
      if (static_cast<std::uint32_t>(local.frameOffset) != static_cast<std::uint32_t>(ir::kNoFrameOffset)) continue;
      local.frameOffset = static_cast<std::int32_t>(kNoFrameOffsetMark);
      LocRec r;
      r.align = std::max<std::int32_t>(opAttrs::align_up(std::max<std::int32_t>(local.align, 1), 4), 4);
      r.size = opAttrs::align_up(std::max<std::int32_t>(local.size, 1), r.align);
      r.local = l;
      recs.push_back(r);
    }
    if (recs.empty()) return;
    std::vector<opAttrs::LayoutElemRec*> elems;
    for (LocRec& r : recs) elems.push_back(&r);
    opAttrs::layout_fields(running, std::span<opAttrs::LayoutElemRec*>(elems));
    for (const LocRec& r : recs) p.locals[static_cast<std::size_t>(r.local)].frameOffset = pad - r.offset - r.size;
  };
  std::vector<std::int32_t> groupL, groupV;
  for (std::int32_t l = 0; l < p.nLocals; ++l)
    if (p.locals[static_cast<std::size_t>(l)].needsSlot) groupL.push_back(l);
  for (std::size_t v = 0; v < RDefs::Trees(p).locations.size(); ++v) {
    const Location& loc = RDefs::Trees(p).locations[v];
    if ((loc.kind == nt_val || loc.kind == nt_freg) && loc.local >= 0) groupV.push_back(loc.local);
  }
  if (Code(p).frameReg == Emit::ESP) {
    place(groupL);
    place(groupV);
  } else {
    place(groupV);
    place(groupL);
  }
  if (Frame(p).align8) running = opAttrs::align_up(running, 8);
  return running - 4 * n - pad;
}

void Prologue(ir::Proc& p, bool saveAll) {
  NC_SUBSTITUTE(Prologue, p, saveAll);
  E(p).BeginPrologue();
  E(p).ForgetFlags2();
  switch (opAttrs::target.profile_level) {
    case 1:
    case 2: ProfileCall(p, 91); break;
    case 3: ProfileCall(p, 92); break;
    case 4: ProfileCall(p, 93); break;
    default: break;
  }
  bool ebpFrame = Code(p).frameReg == Emit::EBP;
  auto saved = [&](std::uint8_t r) { return saveAll || (Frame(p).savedRegs & Bit(r)) != 0; };
  bool saveEbp = ebpFrame || saved(Emit::EBP);
  std::int32_t n = saveAll ? 4
                           : (saveEbp ? 1 : 0) + (saved(Emit::EBX) ? 1 : 0) + (saved(Emit::ESI) ? 1 : 0) +
                                 (saved(Emit::EDI) ? 1 : 0);
  Frame(p).localSize = FrameSize(p, n);
  NC_ASSERT_CODE(Frame(p).localSize % 4 == 0, nc::kAssertBackEnd);
  Frame(p).frameDepth = 4 + 4 * n + Frame(p).localSize;
  Frame(p).pushedRegs = 0;
  if (ebpFrame) {
    Frame(p).prologueFlag = 1;
    Frame(p).prologueSecond = 4 + 4 * n + Frame(p).localSize;
    Emit::GenPushReg(E(p), Emit::EBP);
    Emit::GenMoveRR(E(p), Emit::EBP, Emit::ESP, 4);
    Frame(p).pushedRegs |= Bit(Emit::EBP);
  } else {
    Frame(p).prologueFlag = 0;
    Frame(p).prologueSecond = 4 * n + Frame(p).localSize;
    if (saveAll || saved(Emit::EBP)) {
      Emit::GenPushReg(E(p), Emit::EBP);
      Frame(p).pushedRegs |= Bit(Emit::EBP);
    }
  }
  for (std::uint8_t r : {Emit::EBX, Emit::ESI, Emit::EDI})
    if (saved(r)) {
      Emit::GenPushReg(E(p), r);
      Frame(p).pushedRegs |= Bit(r);
    }
  Frame(p).savedRegs |= Frame(p).pushedRegs;
  AllocFrame(p, Frame(p).localSize);
  E(p).EndPrologue();
  E(p).ForgetFlags();
  Code(p).frameDisp = ebpFrame ? 4 : 4 * n + Frame(p).localSize;
  Frame(p).frameBase = Code(p).frameDisp;
  Code(p).pendingPush = 0;
  if (Frame(p).savesESP) {
    Emit::AddrMode slot;
    AddrOfFrameSlot(p, slot, Frame(p).savedEspSlot);
    Emit::GenStoreReg(E(p), slot, Emit::ESP, 4);
  }
  Frame(p).prologueEnd = CodeLength(p, 0);
  Frame(p).prologueFrame = std::max(Frame(p).prologueEnd, Frame(p).paramsHomed);
}

void MarkParamsHomed(ir::Proc& p) {
  if (!Emitting(p)) return;
  Frame(p).paramsHomed = CodeLength(p, 0);
  Frame(p).prologueFrame = std::max(Frame(p).prologueEnd, Frame(p).paramsHomed);
}

void Epilogue(ir::Proc& p) {
  NC_SUBSTITUTE(Epilogue, p);
  if (opAttrs::target.profile_level >= 1 && opAttrs::target.profile_level <= 3) ProfileCall(p, 94);
  if (Emitting(p) && Frame(p).epilogueNode != ir::kNoNode) Frame(p).epilogueOffset = CodeLength(p, Frame(p).epilogueNode);
  E(p).ForgetFlags2();
  if (Frame(p).savesESP) {
    Emit::AddrMode slot;
    AddrOfFrameSlot(p, slot, Frame(p).savedEspSlot);
    Emit::GenLoadZeroExt(E(p), Emit::ESP, slot, 4);
    Code(p).pendingPush = 0;
  }
  std::int32_t t = Frame(p).localSize + Code(p).pendingPush;
  bool ebpFrame = Code(p).frameReg == Emit::EBP;
  if (t != 0) {
    std::uint32_t others = Bit(Emit::EBX) | Bit(Emit::ESI) | Bit(Emit::EDI);
    if (ebpFrame && (Frame(p).pushedRegs & others) == 0) {
      Emit::GenMoveRR(E(p), Emit::ESP, Emit::EBP, 4);
    } else if (Frame(p).shortForms && t == 4) {
      Emit::GenPop(E(p), Emit::ECX);
      reg386::Regs(p).usedRegs |= Bit(Emit::ECX);
    } else {
      Emit::GenSubImm(E(p), Emit::ESP, -t, 4);
    }
  }
  Code(p).pendingPush = 0;
  for (std::uint8_t r : {Emit::EDI, Emit::ESI, Emit::EBX})
    if ((Frame(p).pushedRegs & Bit(r)) != 0) Emit::GenPop(E(p), r);
  if (ebpFrame || (Frame(p).pushedRegs & Bit(Emit::EBP)) != 0) Emit::GenPop(E(p), Emit::EBP);
  std::int32_t n = 0;
  if (p.procNo >= 0 && p.procNo < opProcs::procTables.nProcs && ProcProto(p) >= 0) {
    std::uint8_t lang = opProcs::proc_lang(Unit(p), p.procNo);
    bool flag = opProcs::proc_proto_flag(p.procNo) != 0;
    bool ordinary = opProcs::proc_is_proc(p.procNo);
    if (((ordinary || lang == 6 || lang == 8) && !flag) || (opAttrs::target.cc_kind == 1 && (lang == 0 || lang == 1 || lang == 3)))
      n = ParamArea(p);
  }
  E(p).Ret(n);
  E(p).ForgetFlags();
}

void AdjustSP(ir::Proc& p) {
  NC_SUBSTITUTE(AdjustSP, p);
  if (Code(p).pendingPush == 0) return;
  std::uint32_t candidates = reg386::Regs(p).allowedRegs & ((reg386::Regs(p).defaultRegs & reg386::kScratchRegs) | reg386::Regs(p).usedRegs) &
                             reg386::Regs(p).defaultRegs;
  if (Frame(p).shortForms && Code(p).pendingPush == 4 && candidates != 0) {
    std::uint8_t r = reg386::PickScratchReg(p, candidates);
    reg386::Regs(p).usedRegs |= Bit(r);
    reg386::RegVar(p, r) = -1;
    Emit::GenPop(E(p), r);
  } else {
    Emit::GenAddImm(E(p), Emit::ESP, Code(p).pendingPush, 4);
  }
  Code(p).pendingPush = 0;
}

void AfterCall(ir::Proc& p, TREE* t) {
  const ir::Triade* x = TriadOf(t);
  if ((x->flags & (1ull << 23)) != 0) {
    Frame(p).align8 = true;
    if ((Code(p).pendingPush / 4) % 2 != 0) AdjustSP(p);
  }
  if ((x->flags & (1ull << 24)) != 0) AdjustSP(p);
}

void LoadArgWordCount(ir::Proc& p, TREE* t) {
  std::int16_t pr = TriadOf(t)->proto;
  std::int32_t words = pr >= 0 && pr < opProcs::procTables.nProtos ? opProcs::param_area_size(pr) / 4 : 0;
  Emit::GenLoadConst(E(p), Emit::EAX, words, 1);
}

void SaveReg(ir::Proc& p, std::uint8_t r, std::int32_t threshold) {
  reg386::Regs(p).usedRegs |= Bit(r);
  if ((reg386::Regs(p).allowedRegs & Bit(r)) != 0) return;
  std::int32_t v = reg386::RegVar(p, r);
  if (v >= 0 && Loc(p, v).kind == nt_reg && !reg386::IsAlias(p, v) && Loc(p, v).profit <= threshold) {
    reg386::DemoteVar(p, v, 4);
    return;
  }
  Emit::GenPushReg(E(p), r);
  Code(p).pendingPush += 4;
  Frame(p).savedHolders[r] = reg386::RegVar(p, r);
}

void PopSavedVar(ir::Proc& p, std::uint8_t r) {
  Emit::GenPop(E(p), r);
  reg386::RegVar(p, r) = Frame(p).savedHolders[r];
  Code(p).pendingPush -= 4;
}

void RestoreReg(ir::Proc& p, std::uint8_t r) {
  if ((reg386::Regs(p).allowedRegs & Bit(r)) != 0) reg386::RegVar(p, r) = -1;
  else PopSavedVar(p, r);
}

namespace {

// The module of the class whose code the procedure is: the procedure's own
// object for the module initialiser, else the module its object belongs to.
pcK::object_rec* ClassModule(const ir::Proc& p) {
  pcK::object_rec* o = nc::Nil(p.obj);
  return o->mode == pcK::ob_module ? o : opE::module_of(o->mno);
}

}  // namespace

// The profiling call: the address of the procedure's 40-byte record in the
// module's "profiler_info" table (entry procSeq, reached through the local
// the code generator gave the procedure) is pushed, and the run-time routine
// called directly; it removes its argument.  The module initialiser and a
// module marked to go without profiling make no call.
void ProfileCall(ir::Proc& p, std::int32_t routine) {
  if (opAttrs::target.profile_level == 0) return;
  pcK::object_rec* mod = ClassModule(p);
  if (p.obj == mod) return;
  if (mod != nullptr && (mod->xtags & kXtagNoProfiler) != 0) return;
  NC_ASSERT_CODE(p.profileLocal >= 0 && p.profileLocal < p.nLocals && p.procSeq >= 0, nc::kAssertBackEnd);
  Emit::AddrMode record;
  record.local = p.profileLocal;
  record.offset = opCode::kProfilerRecordSize * p.procSeq;
  E(p).PushAddr(record);
  Emit::AddrMode target;
  target.proc = opProcs::obj_proc_no(opStd::get_std_proc(routine));
  E(p).CallDirect(target);
}

std::uint32_t BusyRegsIn(ir::Proc& p, std::uint32_t set, std::int32_t& count) {
  std::uint32_t b = 0;
  count = 0;
  for (std::uint8_t r = 0; r < 8; ++r)
    if ((set & Bit(r)) != 0 && reg386::UseCount(p, r) != 0) {
      b |= Bit(r);
      ++count;
    }
  return b;
}

// ---------------------------------------------------------------------------
// x87 stack tracking

void IncFloats(ir::Proc& p) {
  NC_SUBSTITUTE(IncFloats, p);
  ++Code(p).x87Depth;
  Frame(p).x87HighWater = std::max(Frame(p).x87HighWater, Code(p).x87Depth);
}

void ReserveX87Depth(ir::Proc& p, std::int32_t k) {
  Frame(p).x87HighWater = std::max(Frame(p).x87HighWater, Code(p).x87Depth + k);
}

void CheckFloats(ir::Proc& p) {
  NC_SUBSTITUTE(CheckFloats, p);
  // The registers of this (trial) round are the ones the prologue saves
  // when it is the last one.
  if (!FinalRound(p)) Frame(p).savedRegs = reg386::Regs(p).usedRegs;
  if (Frame(p).x87HighWater > 8) reg386::FatalFault(951, xiEnv::nullPos);
}

void PushTOS(ir::Proc& p, std::int32_t v) {
  Frame(p).x87Rounding[nc::Idx(Frame(p).floatDepth, 8)] = kRounded;
  Frame(p).x87List[nc::Idx(Frame(p).floatDepth++, 8)] = v;
}

void SetRoundingOfTop(ir::Proc& p, std::uint8_t rounding) {
  NC_ASSERT_CODE(Frame(p).floatDepth > 0, nc::kAssertBackEnd);
  Frame(p).x87Rounding[nc::Idx(Frame(p).floatDepth - 1, 8)] = rounding;
}

std::uint8_t RoundingAt(ir::Proc& p, std::int32_t offs) {
  std::int32_t at = Frame(p).floatDepth - 1 - offs;
  return offs >= 0 && at >= 0 ? Frame(p).x87Rounding[nc::Idx(at, 8)] : std::uint8_t{kRounded};
}

void PopTOS(ir::Proc& p) {
  NC_SUBSTITUTE(PopTOS, p);
  NC_ASSERT_CODE(Frame(p).floatDepth > 0, nc::kAssertBackEnd);
  --Frame(p).floatDepth;
}

void SwapTOS(ir::Proc& p) {
  NC_ASSERT_CODE(Frame(p).floatDepth >= 2, nc::kAssertBackEnd);
  std::swap(Frame(p).x87List[Frame(p).floatDepth - 1], Frame(p).x87List[Frame(p).floatDepth - 2]);
  std::swap(Frame(p).x87Rounding[Frame(p).floatDepth - 1], Frame(p).x87Rounding[Frame(p).floatDepth - 2]);
}

bool FloatAtST(ir::Proc& p, std::int32_t v, std::int32_t i) {
  NC_SUBSTITUTE(FloatAtST, p, v, i);
  std::int32_t at = Frame(p).floatDepth - 1 - i;
  return i >= 0 && at >= 0 && Frame(p).x87List[at] == v;
}

namespace {

// A variable kept on the x87 stack from its defining tree to its user's
// (p386::CanStayInFReg) that a rule finds away from where it takes it: the
// user's tree pushed values of its own first, which CanStayInFReg, looking
// only at the trees in between, cannot foresee.  In a trial pass every
// such variable on the stack is given up (to its stack slot in the next
// pass) and true returned.
bool GiveUpStackVars(ir::Proc& p) {
  if (reg386::Regs(p).finalPass) return false;
  bool any = false;
  for (std::int32_t i = 0; i < Frame(p).floatDepth; ++i) {
    std::int32_t w = Frame(p).x87List[static_cast<std::size_t>(i)];
    if (w < 0 || static_cast<std::size_t>(w) >= RDefs::Trees(p).locations.size()) continue;
    RDefs::Location& l = RDefs::Loc(p, w);
    if (l.kind != nt_freg || l.folded != 0 || l.spillRequest != 0) continue;
    l.spillRequest = 1;
    any = true;
  }
  if (any) reg386::Regs(p).redoNeeded = true;
  return any;
}

}  // namespace

void CheckTos(ir::Proc& p, std::int32_t v, std::int32_t offs) {
  if (FloatAtST(p, v, offs)) return;
  if (GiveUpStackVars(p)) throw RDefs::RegAllocSource();
  if (xiEnv::info != nullptr) {
    xiEnv::info->InfoPrint(nc::Chars("\\nCheckTos v=%d, offs=%d\\n"), nc::Args{v, offs});
    for (std::int32_t i = 0; i < Frame(p).floatDepth; ++i)
      xiEnv::info->InfoPrint(nc::Chars("Stack %d %d\\n"), nc::Args{i, Frame(p).x87List[Frame(p).floatDepth - 1 - i]});
  }
  NC_FAIL(54321);
}

std::uint8_t X87ArithCode(std::uint8_t op, bool reversed) {
  switch (op) {
    case ir::o_add: return Emit::f_add;
    case ir::o_mul: return Emit::f_mul;
    case ir::o_sub: return reversed ? Emit::f_subr : Emit::f_sub;
    case ir::o_slash: return reversed ? Emit::f_divr : Emit::f_div;
    default: NC_FAIL(nc::kNoBranch);
  }
}

void SaveEAX(ir::Proc& p, std::int32_t n) {
  if ((reg386::Regs(p).allowedRegs & Bit(Emit::EAX)) == 0 && reg386::UseCount(p, Emit::EAX) > n) {
    Emit::GenPushReg(E(p), Emit::EAX);
    Code(p).pendingPush += 4;
    Frame(p).eaxSaved = true;
  } else {
    Frame(p).eaxSaved = false;
  }
}

void RestoreEAX(ir::Proc& p) {
  if ((reg386::Regs(p).allowedRegs & Bit(Emit::EAX)) != 0) {
    NC_ASSERT_CODE(!Frame(p).eaxSaved, nc::kAssertBackEnd);
    reg386::Regs(p).usedRegs |= Bit(Emit::EAX);
    reg386::RegVar(p, Emit::EAX) = -1;
  } else {
    NC_ASSERT_CODE(Frame(p).eaxSaved, nc::kAssertBackEnd);
    Emit::GenPop(E(p), Emit::EAX);
    Code(p).pendingPush -= 4;
  }
}

void FTrigOp(ir::Proc& p, TREE* t, std::uint8_t op) {
  NC_ASSERT_CODE(TriadOf(t)->resClass == ir::tc_float, nc::kAssertBackEnd);
  SaveEAX(p, UsesReg(p, t, Emit::EAX));
  Emit::GenFTrig(E(p), op);
  ReserveX87Depth(p, 2);
  RestoreEAX(p);
  if (op == Emit::fx_fptan) E(p).FStpSt(0);
}

}  // namespace r386
