// Stack allocation, block copy and clear, and compare-exchange of the x86
// rules: the sequences that need fixed registers or string instructions.
//
// A block operation writes exactly the bytes it is given: a copy moves
// whole words and then the 0-3 bytes left over, and so does a clear (with
// REP STOSD and STOSB, or with dword, word and byte stores into a frame
// local), so a block whose length is not a multiple of 4 leaves the bytes
// after it alone.
#include "natcomp/ir/Calc.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/r386_internal.h"
#include "natcomp/x86/reg386.h"

namespace r386 {

using namespace RDefs;
using reg386::RegVar;
using reg386::UseCount;

namespace {

constexpr std::uint8_t kNone = Emit::kNoReg;
constexpr std::uint64_t kParamHome = 1ull << 13;  // the copy homes an incoming parameter
constexpr std::uint64_t kLocked = 1ull << 25;     // compare-exchange wants a lock prefix

bool IsFree(ir::Proc& p, std::uint8_t r) { return (reg386::Regs(p).allowedRegs & Bit(r)) != 0; }

// An integer constant leaf's value as an unsigned 32-bit count.
std::uint32_t CountOf(TREE* n) {
  return static_cast<std::uint32_t>(Calc::CalcToCard(nc::Nil(nc::Nil(n->operand)->Value()), 4));
}

bool IsIntConstLeaf(TREE* n) {
  return n->IsLeaf() && n->operand != nullptr && n->operand->kind == ir::pk_intconst;
}

// The register a tree's value sits in for a string instruction's purposes:
// its own, or the one holding its variable; kNone when it is in memory.
std::uint8_t HeldIn(ir::Proc& p, TREE* t) {
  if (t->goal != nt_reg) return kNone;
  if (IsReg(t->result.reg)) return t->result.reg;
  std::int32_t v = TreeVar(t);
  return v >= 0 ? reg386::RegOfVar(p, v, reg386::Regs(p).defaultRegs) : kNone;
}

}  // namespace

// ---------------------------------------------------------------------------
// Stack allocation

void StackAlloc(ir::Proc& p, TREE* t, TREE* x) {
  reg386::CheckAddrModeRegs(p, x);
  if (x->goal == nt_mem) {
    LoadAddrRegs(p, x->addrMode);
    reg386::ReleaseAddrRegs(p, x->addrMode);
  } else if (x->goal == nt_reg) {
    reg386::ReleaseReg(p, x->result, 4);
  }
  std::int32_t v = ResultVar(t);
  std::uint8_t dest = reg386::RegForVar(p, Emit::EDI, v, true, true, false);
  if (v >= 0 && Loc(p, v).kind == nt_reg) dest = Loc(p, v).reg;
  // The pushed word becomes part of the block.
  Emit::GenPushReg(E(p), Emit::EAX);
  std::uint8_t r = reg386::ChooseReg(p, TempRegs(p), 4);
  if (Emitting(p)) {
    switch (x->goal) {
      case nt_imm: Emit::GenLoadConst(E(p), r, Emit::GetImmValue(nc::Nil(x->operand), 4), 4); break;
      case nt_mem: Emit::GenLoadZeroExt(E(p), r, x->addrMode, 4); break;
      case nt_reg:
        if (IsReg(x->result.reg)) {
          Emit::GenMoveRR(E(p), r, x->result.reg, 4);
        } else {
          Emit::AddrMode home;
          AddrOfVar(p, home, TreeVar(x));
          Emit::GenLoadZeroExt(E(p), r, home, 4);
        }
        break;
      default: NC_FAIL(nc::kNoBranch);
    }
    // Page by page, each page touched by a push before ESP goes below it.
    bool eax = r == Emit::EAX;
    E(p).ForgetFlags2();
    Emit::GenCmpImm(E(p), r, 0x1000, 4);
    E(p).JccRel(Emit::cc_b, eax ? 14 : 15, false);
    Emit::GenSubImm(E(p), Emit::ESP, 0xFFC, 4);
    Emit::GenSubImm(E(p), r, 0x1000, 4);
    Emit::GenPushReg(E(p), Emit::EAX);
    E(p).JccRel(Emit::cc_jmp, eax ? -21 : -23, false);
    E(p).ForgetFlags();
    Emit::GenSubReg(E(p), Emit::ESP, r, 4);
  }
  GiveBack(p, r);
  Emit::GenAndImm(E(p), Emit::ESP, -4, 4);
  if (v >= 0 && Loc(p, v).kind == nt_val) {
    Emit::AddrMode home;
    AddrOfVar(p, home, v);
    Emit::GenStoreReg(E(p), home, Emit::ESP, 4);
    t->goal = nt_val;
    return;
  }
  if (IsReg(dest)) Emit::GenMoveRR(E(p), dest, Emit::ESP, 4);
  reg386::BindReg(p, v, dest);
  t->result.var = v;
  t->result.reg = dest;
  t->goal = nt_reg;
}

// ---------------------------------------------------------------------------
// Block copy

void BlockCopy(ir::Proc& p, TREE* t, TREE* s, TREE* d, TREE* n) {
  ReleaseTree(p, s);
  ReleaseTree(p, d);
  ReleaseTree(p, n);
  bool constant = IsIntConstLeaf(n);
  std::uint32_t c = constant ? CountOf(n) : 0;
  bool small = constant && c < (IsFree(p, Emit::ECX) ? 32u : 40u);
  ir::Triade* x = TriadOf(t);
  std::int32_t k = p.nodes[static_cast<std::size_t>(nc::Idx(x->node, p.nodes.size()))].loopDepth;
  SaveReg(p, Emit::ESI, 2 * k);
  SaveReg(p, Emit::EDI, 2 * k);
  if (!small) SaveReg(p, Emit::ECX, 0);
  const std::uint8_t targets[3] = {Emit::ESI, Emit::EDI, Emit::ECX};
  TREE* const trees[3] = {s, d, n};
  MoveArgsToRegs(p, targets, trees, constant ? 2 : 3);
  if (!constant) {
    std::uint8_t held = HeldIn(p, n);
    bool keep = held == Emit::ECX || held == Emit::ESI || held == Emit::EDI;
    if (keep) {
      Emit::GenPushReg(E(p), Emit::ECX);
      Code(p).pendingPush += 4;
    }
    Emit::GenShrImm(E(p), Emit::ECX, 2, 4);
    E(p).RepMovsd();
    if (keep) {
      Emit::GenPop(E(p), Emit::ECX);
      Code(p).pendingPush -= 4;
    } else if (n->goal == nt_imm) {
      LoadParam(p, Emit::ECX, nc::Nil(n->operand), 4);
    } else if (IsReg(held)) {
      Emit::GenMoveRR(E(p), Emit::ECX, held, 4);
    } else {
      Emit::AddrMode home;
      AddrOfVar(p, home, TreeVar(n));
      Emit::GenLoadZeroExt(E(p), Emit::ECX, home, 4);
    }
    Emit::GenAndImm(E(p), Emit::ECX, 3, 4);
    E(p).RepMovsb();
  } else {
    if (!small) {
      Emit::GenLoadConst(E(p), Emit::ECX, static_cast<std::int32_t>(c >> 2), 4);
      E(p).RepMovsd();
    } else {
      for (std::uint32_t i = 0; i < c >> 2; ++i) E(p).Movsd();
    }
    if ((c & 3) >= 2) E(p).Movsw();
    if ((c & 1) != 0) E(p).Movsb();
  }
  if (!small) RestoreReg(p, Emit::ECX);
  RestoreReg(p, Emit::EDI);
  RestoreReg(p, Emit::ESI);
  if ((x->flags & kParamHome) != 0) MarkParamsHomed(p);
}

// ---------------------------------------------------------------------------
// Block clear

void BlockClearRegs(ir::Proc& p, TREE* a, TREE* n) {
  const std::uint8_t regs[3] = {Emit::EAX, Emit::ECX, Emit::EDI};
  bool wasFree[8] = {};
  for (std::uint8_t r : regs) {
    reg386::Regs(p).usedRegs |= Bit(r);
    if (!IsFree(p, r)) SaveReg(p, r, 0);
    wasFree[r] = IsFree(p, r);
  }
  bool aInEcx = a->goal == nt_reg && a->result.reg == Emit::ECX;
  bool nInEdi = n->goal == nt_reg && n->result.reg == Emit::EDI;
  if (aInEcx && nInEdi) {
    Emit::GenXchgReg(E(p), Emit::EDI, Emit::ECX, 4);
    reg386::ReleaseReg(p, a->result, 4);
    reg386::ReleaseReg(p, n->result, 4);
  } else if (aInEcx) {
    MoveToReg(p, Emit::EDI, a, 4, true);
    MoveToReg(p, Emit::ECX, n, 4, true);
  } else {
    MoveToReg(p, Emit::ECX, n, 4, true);
    MoveToReg(p, Emit::EDI, a, 4, true);
  }
  // Whole words, then the bytes left over: exactly the count.
  Emit::GenBlockClearRegs(E(p));
  for (std::uint8_t r : {Emit::EDI, Emit::ECX, Emit::EAX}) {
    if (wasFree[r]) {
      RegVar(p, r) = -1;
      UseCount(p, r) = 0;
      reg386::Regs(p).allowedRegs |= Bit(r) & reg386::Regs(p).defaultRegs;
    } else {
      PopSavedVar(p, r);
    }
  }
}

void BlockClearLocal(ir::Proc& p, TREE* a, TREE* n) {
  std::uint32_t count = CountOf(n);
  std::uint32_t words = count / 4;
  ir::Param* q = nc::Nil(a->operand);
  AddrOfFrameLocal(p, a->addrMode, q);
  if (4 * words > 12) {
    SaveReg(p, Emit::ECX, 0);
    SaveReg(p, Emit::EDI, 0);
    SaveReg(p, Emit::EAX, 0);
    NC_ASSERT_CODE(q->kind == ir::pk_addr, nc::kAssertBackEnd);
    LoadParam(p, Emit::EDI, q, 4);
    Emit::GenLoadConst(E(p), Emit::ECX, static_cast<std::int32_t>(words), 4);
    Emit::GenLoadConst(E(p), Emit::EAX, 0, 4);
    E(p).RepStosd();
    RestoreReg(p, Emit::EAX);
    RestoreReg(p, Emit::EDI);
    RestoreReg(p, Emit::ECX);
  } else {
    for (std::uint32_t i = 0; i < words; ++i) E(p).StoreImm(Plus(a->addrMode, static_cast<std::int32_t>(4 * i)), 0, 4);
  }
  // The bytes after the last whole word, and no more.
  std::int32_t at = static_cast<std::int32_t>(4 * words);
  if ((count & 2) != 0) {
    E(p).StoreImm(Plus(a->addrMode, at), 0, 2);
    at += 2;
  }
  if ((count & 1) != 0) E(p).StoreImm(Plus(a->addrMode, at), 0, 1);
}

// ---------------------------------------------------------------------------
// Compare-exchange

void CompareExchange(ir::Proc& p, TREE* t, TREE* a, TREE* e, TREE* nv) {
  NC_SUBSTITUTE(CompareExchange, p, t, a, e, nv);
  bool lock = false, generic = false;
  if ((TriadOf(t)->flags & kLocked) != 0) {
    switch (opAttrs::target.single_processor) {
      case 0: lock = true; break;
      case 1: break;
      case 2: lock = generic = true; break;
      default: NC_FAIL(nc::kNoBranch);
    }
  }
  bool saveEax = !IsFree(p, Emit::EAX) && !(e->goal == nt_reg && e->result.reg == Emit::EAX);
  reg386::Regs(p).usedRegs |= Bit(Emit::EAX);
  if (saveEax) SaveReg(p, Emit::EAX, 0);
  LoadAddrRegsIn(p, a->addrMode, GeneralRegs(p) & ~Bit(Emit::EAX));
  EnsureReg(p, nv->result, 0xFE, 4);
  MoveToReg(p, Emit::EAX, e, 4, true);
  E(p).ForgetFlags2();
  reg386::ReleaseAddrRegs(p, a->addrMode);
  Emit::GenLockCmpxchg(E(p), a->addrMode, nv->result.reg, 4, lock, generic);
  reg386::ReleaseReg(p, nv->result, 4);
  E(p).ForgetFlags();
  if (saveEax) {
    RestoreReg(p, Emit::EAX);
  } else {
    RegVar(p, Emit::EAX) = -1;
    reg386::Regs(p).allowedRegs |= Bit(Emit::EAX) & reg386::Regs(p).defaultRegs;
  }
}

}  // namespace r386
