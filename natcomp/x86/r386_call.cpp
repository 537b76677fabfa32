// Calls, argument pushes, halt and trap of the x86 rules.
//
// A call saves the scratch registers that hold values still needed (by
// PUSH and POP, or in a scratch area of the frame when pushes would land
// between the arguments and the call) and the values on the x87 stack (as
// 10-byte reals in the frame area), calls in the callee's form, gives the
// stack back for arguments the callee removed, and delivers the result in
// a register, in the result variable's home or on the x87 stack.
//
// Emitted, in order: the callee's address registers; the saves in register
// order EAX .. EDI; the x87 spills; MOV AL, n; the call or jump; the fix-up
// of a tagged reference; the result moves and the x87 reloads; the
// restores in register order EDI .. EAX.
#include "natcomp/ir/Calc.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/p386.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/r386_internal.h"
#include "natcomp/x86/reg386.h"

namespace r386 {

using namespace RDefs;
using reg386::RegVar;
using reg386::UseCount;

namespace {

constexpr std::uint8_t kNone = Emit::kNoReg;

// Call triad flag bits.
constexpr std::uint64_t kAlign8 = 1ull << 23;     // keep the stack 8-aligned at the call
constexpr std::uint64_t kGiveBack = 1ull << 24;   // give the pending bytes back first
constexpr std::uint64_t kContext = 1ull << 26;    // record the class context
constexpr std::uint64_t kTagged = 1ull << 27;     // the result may be a tagged reference
constexpr std::uint64_t kTailCall = 1ull << 29;   // the call becomes a jump (with bit 16)
constexpr std::uint64_t kTailAllowed = 1ull << 16;
constexpr std::uint64_t kRecordSp = 1ull << 28;   // push: store ESP into the record first
constexpr std::uint64_t kAssert = 1ull << 9;      // trap: an assertion

Emit::AddrMode FrameSlot(ir::Proc& p, std::int32_t offset) {
  Emit::AddrMode am;
  AddrOfFrameSlot(p, am, offset);
  return am;
}

bool HasStackParams(std::int16_t proto) {
  for (const opProcs::param& q : opProcs::proto(proto)->protoParams)
    if (q.ploc == opProcs::loc_memory) return true;
  return false;
}

// What one call works with (the action's state between its steps).
struct CallState {
  ir::Triade* triad = nullptr;
  std::uint8_t lang = 0;           // the prototype's class byte
  bool direct = false;             // an ordinary procedure called by number
  bool countInAL = false;          // the convention wants the argument words in AL
  std::uint32_t clobber = 0;       // registers the call destroys
  std::uint32_t saveSet = 0;       // busy registers of the clobber set
  std::int32_t saveCount = 0;
  bool pushMode = true;            // saves by PUSH / POP, else in the frame area
  std::int32_t floats = 0;         // values live on the x87 stack
  std::int32_t areaSize = 0;
  std::int32_t areaOffset = 0;     // frame offset of the call area
  std::int32_t slotBase = 0;       // frame offset of the first register slot
  std::int32_t eaxHolder = -1, edxHolder = -1;
  std::int32_t resultVar = -1;
  std::uint8_t resultReg = kNone;
  std::int32_t resultSize = 0;
};

bool IsResultReg(std::uint8_t r, std::uint8_t resultReg, std::int32_t size) {
  return r == resultReg || (size == 8 && resultReg == Emit::EAX && r == Emit::EDX);
}

void SaveCallRegs(ir::Proc& p, CallState& s) {
  if ((s.saveSet & Bit(Emit::EAX)) != 0) s.eaxHolder = RegVar(p, Emit::EAX);
  if ((s.saveSet & Bit(Emit::EDX)) != 0) s.edxHolder = RegVar(p, Emit::EDX);
  std::int32_t slot = s.slotBase;
  for (std::uint8_t r = 0; r < 8; ++r) {
    if ((s.saveSet & Bit(r)) == 0) continue;
    if (s.pushMode) {
      Emit::GenPushReg(E(p), r);
      Code(p).pendingPush += 4;
    } else {
      Emit::GenStoreReg(E(p), FrameSlot(p, slot), r, 4);
      slot += 4;
    }
  }
}

// The live x87 values as 10-byte reals, the top one in the first slot; the
// depth and the value list stay as they are.
void SpillFloatsForCall(ir::Proc& p, const CallState& s) {
  for (std::int32_t i = 0; i < s.floats; ++i) E(p).FStpMem(FrameSlot(p, s.areaOffset + 12 * i), 12);
}

// The spilled values back in their old order; with swap each is put below
// the call's result, which stays in ST(0).
void ReloadFloatsAfterCall(ir::Proc& p, const CallState& s, bool swap) {
  for (std::int32_t i = s.floats - 1; i >= 0; --i) {
    Emit::GenFLoad(E(p), FrameSlot(p, s.areaOffset + 12 * i), 12, true);
    if (swap) Emit::GenFXCH(E(p));
  }
}

// A frame slot through which a floating result moves from EAX or EDX:EAX
// onto the x87 stack.
std::int32_t FloatResultSlot(ir::Proc& p, const CallState& s, std::int32_t size) {
  NC_ASSERT_CODE(size <= 12, nc::kAssertBackEnd);
  if (s.floats > 0) return s.areaOffset;
  std::int32_t o = opAttrs::align_up(s.areaSize, size);
  return ReserveFrameArea(p, o + size, size) + o;
}

void RestoreCallRegs(ir::Proc& p, const CallState& s) {
  if ((s.saveSet & Bit(Emit::EAX)) != 0 && s.eaxHolder >= 0 && Loc(p, s.eaxHolder).reg == Emit::EAX)
    RegVar(p, Emit::EAX) = s.eaxHolder;
  if ((s.saveSet & Bit(Emit::EDX)) != 0 && s.edxHolder >= 0 && Loc(p, s.edxHolder).reg == Emit::EDX)
    RegVar(p, Emit::EDX) = s.edxHolder;
  std::int32_t slot = s.slotBase + 4 * (s.saveCount - 1);
  for (std::int32_t r = 7; r >= 0; --r) {
    std::uint8_t reg = static_cast<std::uint8_t>(r);
    bool result = IsResultReg(reg, s.resultReg, s.resultSize);
    if ((s.saveSet & Bit(reg)) != 0) {
      NC_ASSERT_CODE(!result, nc::kAssertBackEnd);
      if (s.pushMode) {
        Emit::GenPop(E(p), reg);
        Code(p).pendingPush -= 4;
      } else {
        Emit::GenLoadZeroExt(E(p), reg, FrameSlot(p, slot), 4);
        slot -= 4;
      }
      continue;
    }
    if (reg == Emit::ESP || reg == Code(p).frameReg || result) continue;
    if ((s.clobber & Bit(reg)) != 0 && (reg386::kCalleeSaved & Bit(reg)) == 0) {
      // A value still needed was destroyed by the call.
      NC_ASSERT_CODE(UseCount(p, reg) <= 0, nc::kAssertBackEnd);
      RegVar(p, reg) = -1;
    }
  }
}

// The callee operand before the saves: its address registers loaded and
// given back, a register callee given back, a memory variable addressed.
void PrepareCallee(ir::Proc& p, TREE* c, const CallState& s) {
  switch (c->goal) {
    case nt_mem: {
      bool hold = s.countInAL && (reg386::Regs(p).allowedRegs & Bit(Emit::EAX)) != 0;
      if (hold) {
        // No address register may land in EAX, which receives the count.
        reg386::Regs(p).allowedRegs &= ~Bit(Emit::EAX);
        reg386::Regs(p).usedRegs |= Bit(Emit::EAX);
        RegVar(p, Emit::EAX) = -1;
      }
      LoadAddrRegs(p, c->addrMode);
      if (hold) reg386::Regs(p).allowedRegs |= Bit(Emit::EAX);
      reg386::ReleaseAddrRegs(p, c->addrMode);
      break;
    }
    case nt_reg:
      if (c->result.reg != kNone) {
        reg386::ReleaseReg(p, c->result, 4);
      } else {
        AddrOfVar(p, c->addrMode, TreeVar(c));
        c->goal = nt_mem;
      }
      break;
    case nt_imm: break;
    default: NC_FAIL(nc::kNoBranch);
  }
}

void EmitTheCall(ir::Proc& p, TREE* t, TREE* c, const CallState& s) {
  const ir::Triade* x = s.triad;
  switch (c->goal) {
    case nt_imm: {
      if (s.countInAL) LoadArgWordCount(p, t);
      ir::Param* q = nc::Nil(c->operand);
      switch (q->kind) {
        case ir::pk_addr:
        case ir::pk_proc:
          AddrOfParam(p, c->addrMode, q);
          if ((x->flags & kTailCall) == 0) E(p).CallDirect(c->addrMode);
          else if ((x->flags & kTailAllowed) != 0) E(p).JmpDirect(c->addrMode);
          else NC_FAIL(nc::kAssertBackEnd);
          break;
        case ir::pk_intconst:
        case ir::pk_realconst:
          // A call of a constant address: Java has no such callee, and the
          // output emitters refuse it.
          (void)Emit::GetImmValue(q, 4);
          E(p).CallImm();
          break;
        default: NC_FAIL(nc::kNoBranch);
      }
      break;
    }
    case nt_mem:
      if (!s.countInAL) {
        E(p).CallMem(c->addrMode);
      } else if (c->addrMode.Base() != Emit::EAX && c->addrMode.Index() != Emit::EAX) {
        LoadArgWordCount(p, t);
        E(p).CallMem(c->addrMode);
      } else {
        Emit::GenLoadZeroExt(E(p), Emit::ECX, c->addrMode, 4);
        LoadArgWordCount(p, t);
        Emit::GenCallReg(E(p), Emit::ECX);
      }
      break;
    case nt_reg: {
      std::uint8_t r = c->result.reg;
      if (s.countInAL && r == Emit::EAX) {
        Emit::GenMoveRR(E(p), Emit::ECX, Emit::EAX, 4);
        r = Emit::ECX;
      }
      if (s.countInAL) LoadArgWordCount(p, t);
      Emit::GenCallReg(E(p), r);
      break;
    }
    default: NC_FAIL(nc::kNoBranch);
  }
}

// Whether the integer result v of call x, left in EAX (with EDX for 8
// bytes), reaches its one reader without its home: v is no coloured
// variable (nothing else shares or reads its home) and lives in no
// register of its own, registers hold values across triads (not under
// NOOPTIMIZE), its one use is an argument push in x's node, and every
// triad between x and that push pushes an integer constant, which takes
// no register.  None of these pushes gives the stack back first (which
// may pop into a scratch register) or records the stack pointer.  The
// push then finds v in the registers.
bool PushedFromResultRegs(ir::Proc& p, const ir::Triade* x, std::int32_t v) {
  if ((opAttrs::target.option_word & Options::kNoOptimize) != 0) return false;
  if (Color::IsColoured(p, v) || Loc(p, v).kind != nt_val || x->resClass == ir::tc_float) return false;
  const ir::Param* q = p.vars[static_cast<std::size_t>(v)].firstUse;
  if (q == nullptr || q->nextUse != nullptr || q->triade == nullptr) return false;
  constexpr std::uint64_t kPushFlags = kRecordSp | kAlign8 | kGiveBack;
  const ir::Triade* u = q->triade;
  if (u->op != ir::o_push || u->node != x->node || (u->flags & kPushFlags) != 0) return false;
  for (const ir::Triade* w = x->next; w != u; w = w->next) {
    if (w == nullptr || w->op != ir::o_push || (w->flags & kPushFlags) != 0 || w->params.size() != 1 ||
        w->params[0]->kind != ir::pk_intconst)
      return false;
  }
  return true;
}

// Whether the callee returns a second time, when a throw reaches the try
// statement whose setjmp it is: what the call saved is restored then too.
bool ReturnsTwice(const ir::Param* callee, bool procNumber) {
  return procNumber && callee->index == opProcs::obj_proc_no(opStd::get_std_proc(opStd::std_setjmp));
}

// The register the result variable was given (the one its cluster shares
// with the variables it is copied to and from) may hold, when the call is
// reached, another value still needed after it: a register held to its
// last use for an address used in place, chosen where the two did not yet
// meet.  The result would overwrite that value, or be overwritten by its
// restore.  The holder goes to memory instead (the round is repeated when
// it is such an address).  Uses by the callee's own operand do not count:
// they end at the call.
void ClaimResultReg(ir::Proc& p, TREE* c, const CallState& s) {
  if (!IsReg(s.resultReg)) return;
  std::uint32_t regs = Bit(s.resultReg) | (s.resultSize == 8 ? Bit(Emit::EDX) : 0);
  std::int32_t own[8] = {};
  for (std::uint8_t r = 0; r < 8; ++r) {
    if ((regs & Bit(r)) == 0) continue;
    own[r] = UsesReg(p, c, r);
    if (RegVar(p, r) == s.resultVar) regs &= ~Bit(r);
  }
  reg386::EvictHolders(p, regs, own, {s.resultVar});
}

}  // namespace

void CallProc(ir::Proc& p, TREE* t, TREE* c, std::uint8_t k) {
  NC_SUBSTITUTE(CallProc, p, t, c, k);
  CallState s;
  ir::Triade* x = TriadOf(t);
  s.triad = x;
  reg386::CheckAddrModeRegs(p, c);
  std::int16_t proto = x->proto;
  s.lang = opProcs::proto_lang(proto);
  bool protoFlag = opProcs::proto_flag(proto) != 0;
  const ir::Param* callee = c->IsLeaf() ? c->operand : nullptr;
  bool procNumber = callee != nullptr && callee->kind == ir::pk_proc;
  s.direct = procNumber && opProcs::proc_is_proc(callee->index);
  s.countInAL = !s.direct && (s.lang == 9 || (s.lang <= 3 && opAttrs::target.cc_kind == 5 &&
                                               !(procNumber && opProcs::proc_is_local(Unit(p), callee->index))));
  s.resultSize = x->resSize;

  // The result register.
  if (k == nt_reg) {
    s.resultVar = x->tag == ir::tag_var ? x->res : -1;
    reg386::RegForVar(p, Emit::EAX, s.resultVar, true, true, false);
    s.resultReg = Loc(p, s.resultVar).reg;
    ClaimResultReg(p, c, s);
  } else if (x->tag == ir::tag_var) {
    s.resultVar = x->res;
  }

  PrepareCallee(p, c, s);

  // What the call destroys and what must be saved.
  s.clobber = reg386::kScratchRegs;
  if (!s.countInAL && procNumber && opProcs::proc_has_addr(callee->index)) {
    std::uintptr_t a = 0;
    opProcs::get_proc_addr(callee->index, a);
    s.clobber = static_cast<std::uint32_t>(a) & reg386::kScratchRegs;
  }
  s.saveSet = BusyRegsIn(p, s.clobber & ~reg386::Regs(p).allowedRegs, s.saveCount);
  s.floats = Code(p).x87Depth;
  Frame(p).callClobbers |= s.clobber;

  // Saves by push, or in the frame area.
  if (HasStackParams(proto) || protoFlag) {
    NC_ASSERT_CODE((x->flags & (kAlign8 | kGiveBack)) == 0, nc::kAssertBackEnd);
    s.pushMode = false;
  } else if ((x->flags & kAlign8) == 0) {
    s.pushMode = true;
  } else {
    Frame(p).align8 = true;
    std::int32_t w = Code(p).pendingPush / 4;
    if ((s.saveCount + w) % 2 == 0) {
      s.pushMode = true;
    } else if (w % 2 != 0) {
      AdjustSP(p);
      s.pushMode = true;
    } else {
      s.pushMode = false;
    }
  }
  if ((x->flags & kGiveBack) != 0) {
    AdjustSP(p);
    s.pushMode = false;
  }

  s.areaSize = 4 * (s.pushMode ? 0 : s.saveCount) + 12 * s.floats;
  if (s.areaSize > 0) {
    const std::int32_t align = s.floats != 0 ? 8 : 4;
    s.areaOffset = ReturnsTwice(callee, procNumber) ? ReserveTwiceArea(p, s.areaSize, align)
                                                    : ReserveFrameArea(p, s.areaSize, align);
  }
  s.slotBase = s.areaOffset + 12 * s.floats;

  SaveCallRegs(p, s);
  SpillFloatsForCall(p, s);
  if (opAttrs::target.profile_level == 2 || opAttrs::target.profile_level == 3) ProfileCall(p, 95);
  EmitTheCall(p, t, c, s);
  if ((x->flags & kContext) != 0) E(p).RecordClassContext(Code(p).pendingPush + Frame(p).frameDepth, x);

  // Arguments the callee removed.
  bool ordinaryPops = (s.direct || s.lang == 6 || s.lang == 8) && !protoFlag;
  bool conventionPops = opAttrs::target.mc_kind == 1 && (s.lang == 0 || s.lang == 1 || s.lang == 3);
  if (ordinaryPops || conventionPops) Code(p).pendingPush -= opProcs::param_area_size(proto);

  if ((x->flags & kTagged) != 0) {
    // A reference with bit 0 set points (plus one) at the word that holds it.
    Emit::GenTestImm(E(p), Emit::EAX, 1, 4);
    E(p).ForgetFlags2();
    E(p).JccRel(Emit::cc_e, 3, false);
    Emit::AddrMode word;
    word.base.reg = Emit::EAX;
    word.offset = -1;
    Emit::GenLoadZeroExt(E(p), Emit::EAX, word, 4);
    E(p).ForgetFlags();
  }
  if (opAttrs::target.profile_level == 2 || opAttrs::target.profile_level == 3) ProfileCall(p, 96);

  bool onX87 = p386::ReturnsFloatInST0(p, x);
  std::int32_t v = s.resultVar;
  switch (k) {
    case nt_stmt: ReloadFloatsAfterCall(p, s, false); break;
    case nt_reg:
      if (IsReg(s.resultReg) && s.resultReg != Emit::EAX) {
        if ((reg386::Regs(p).allowedRegs & Bit(Emit::EAX)) != 0) RegVar(p, Emit::EAX) = v;
        Emit::GenMoveRR(E(p), s.resultReg, Emit::EAX, 4);
      }
      reg386::BindReg(p, v, s.resultReg);
      t->result.var = v;
      t->result.reg = s.resultReg;
      t->goal = nt_reg;
      ReloadFloatsAfterCall(p, s, false);
      break;
    case nt_val: {
      Emit::AddrMode home;
      AddrOfVar(p, home, v);
      bool store = Color::IsColoured(p, v) || p.vars[static_cast<std::size_t>(v)].firstUse != nullptr;
      // A result pushed at once from EAX (and EDX) is not stored; both must
      // stay free, so that the registers are recorded as holding it below.
      std::uint32_t resultRegs = Bit(Emit::EAX) | (s.resultSize == 8 ? Bit(Emit::EDX) : 0);
      if (store && !onX87 && (s.resultSize == 4 || s.resultSize == 8) && (reg386::Regs(p).allowedRegs & resultRegs) == resultRegs &&
          PushedFromResultRegs(p, x, v)) {
        store = false;
        Frame(p).unstoredResult = v;
      }
      if (onX87) {
        if (store) E(p).FStpMem(home, s.resultSize);
        else E(p).FStpSt(0);
      } else if (store) {
        if (s.resultSize <= 4) {
          Emit::GenStoreReg(E(p), home, Emit::EAX, s.resultSize);
        } else {
          NC_ASSERT_CODE(s.resultSize == 8, nc::kAssertBackEnd);
          Emit::GenStoreReg(E(p), Plus(home, 4), Emit::EDX, 4);
          Emit::GenStoreReg(E(p), home, Emit::EAX, 4);
        }
      }
      ReloadFloatsAfterCall(p, s, false);
      t->goal = nt_val;
      break;
    }
    case nt_freg:
      if (onX87) {
        ReloadFloatsAfterCall(p, s, true);
      } else {
        ReloadFloatsAfterCall(p, s, false);
        Emit::AddrMode slot = FrameSlot(p, FloatResultSlot(p, s, s.resultSize));
        E(p).StoreReg(slot, Emit::EAX, 4);
        if (s.resultSize != 4) E(p).StoreReg(Plus(slot, 4), Emit::EDX, 4);
        Emit::GenFLoad(E(p), slot, s.resultSize == 4 ? 4 : 8, true);
        // The value list records the result on top (below, with the
        // result that came in ST(0)).
        PushTOS(p, p386::GetVarNumber(p, t));
      }
      IncFloats(p);
      t->goal = nt_freg;
      break;
    default: NC_FAIL(nc::kNoBranch);
  }
  if ((k == nt_stmt || k == nt_freg) && onX87) PushTOS(p, p386::GetVarNumber(p, t));

  RestoreCallRegs(p, s);
  if (k == nt_val && (reg386::Regs(p).allowedRegs & Bit(Emit::EAX)) != 0 && x->resClass != ir::tc_float) {
    RegVar(p, Emit::EAX) = v;
    if (s.resultSize == 8 && (reg386::Regs(p).allowedRegs & Bit(Emit::EDX)) != 0) RegVar(p, Emit::EDX) = v;
  }
}

// ---------------------------------------------------------------------------
// Argument pushes

void PushOperand(ir::Proc& p, TREE* t, TREE* x) {
  NC_SUBSTITUTE(PushOperand, p, t, x);
  ir::Triade* push = TriadOf(t);
  AfterCall(p, t);
  std::int32_t size = push->opSize;
  if ((push->flags & kRecordSp) != 0) {
    NC_ASSERT_CODE(size == 4, nc::kAssertBackEnd);
    StoreStackPtr(p, x);
  }
  PushArg(p, x, size);
}

void PushRealConst(ir::Proc& p, TREE* t, TREE* x) {
  NC_SUBSTITUTE(PushRealConst, p, t, x);
  ir::Triade* push = TriadOf(t);
  AfterCall(p, t);
  NC_ASSERT_CODE((push->flags & kRecordSp) == 0, nc::kAssertBackEnd);
  std::int32_t size = push->opSize == 10 ? 12 : push->opSize;
  NC_ASSERT_CODE(size == 4 || size == 8 || size == 12, nc::kAssertBackEnd);
  Emit::GenPushRealConst(E(p), nc::Nil(x->operand)->Value(), size);
  Code(p).pendingPush += size;
}

// ---------------------------------------------------------------------------
// Halt and trap: calls of run-time routines that do not return

void HaltCall(ir::Proc& p, TREE* t, TREE* x) {
  NC_SUBSTITUTE(HaltCall, p, t, x);
  PushArg(p, x, 4);
  E(p).CallStd(32);  // V2U_HALT
}

void TrapCall(ir::Proc& p, TREE* t, TREE* x) {
  NC_SUBSTITUTE(TrapCall, p, t, x);
  pcK::value_rec* code = nc::Nil(nc::Nil(x->operand)->Value());
  auto is = [&](std::int32_t n) {
    return Calc::CalcCompareInt(pcK::sb_equ, code, n, ir::tc_int, 4);
  };
  if (is(20)) {
    E(p).CallStd(52);  // R2A_TRAP_NIL
  } else if (is(6)) {
    E(p).CallStd(51);  // R2A_TRAP_DIV
  } else if (is(0)) {
    E(p).CallStd(53);  // R2A_TRAP_INDEX
  } else {
    PushArg(p, x, 4);
    E(p).CallStd((TriadOf(t)->flags & kAssert) != 0 ? 38 : 37);  // V2U_ASSERT_F, V2U_TRAP_F
  }
}

}  // namespace r386
