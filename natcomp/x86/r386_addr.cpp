// Rule actions: address modes and address arithmetic (base + index × scale
// + displacement + statics, built bottom-up and computed with one LEA), and
// the loads, stores and moves of integer values between memory, registers
// and the homes of variables.
#include "natcomp/codegen/opProcs.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/Color.h"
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

// A copy of a list of further locals (procedures), so that address modes
// never share list nodes.
Emit::OffsRec* CopyLocals(const Emit::OffsRec* l, Emit::OffsRec* tail) {
  if (l == nullptr) return tail;
  auto* n = nc::New<Emit::OffsRec>();
  n->local = l->local;
  n->next = CopyLocals(l->next, tail);
  return n;
}
Emit::ProcRec* CopyProcs(const Emit::ProcRec* l, Emit::ProcRec* tail) {
  if (l == nullptr) return tail;
  auto* n = nc::New<Emit::ProcRec>();
  n->proc = l->proc;
  n->next = CopyProcs(l->next, tail);
  return n;
}
Emit::OffsRec* LocalNode(std::int32_t local, Emit::OffsRec* next) {
  auto* n = nc::New<Emit::OffsRec>();
  n->local = local;
  n->next = next;
  return n;
}
Emit::ProcRec* ProcNode(std::int16_t proc, Emit::ProcRec* next) {
  auto* n = nc::New<Emit::ProcRec>();
  n->proc = proc;
  n->next = next;
  return n;
}

// A copy of a's address mode whose lists t owns.
Emit::AddrMode OwnCopy(const Emit::AddrMode& a) {
  Emit::AddrMode am = a;
  am.locals = CopyLocals(a.locals, nullptr);
  am.procs = CopyProcs(a.procs, nullptr);
  return am;
}

std::uint16_t ScaleOf(std::int32_t factor) {
  switch (factor) {
    case 2: return Emit::scale2;
    case 4: return Emit::scale4;
    case 8: return Emit::scale8;
    default: NC_FAIL(nc::kNoBranch);
  }
}

const xiEnv::TPOS& PosOf(TREE* t) {
  static const xiEnv::TPOS none{};
  if (t->triad != nullptr) return t->triad->pos;
  if (t->IsLeaf() && t->operand != nullptr && t->operand->triade != nullptr) return t->operand->triade->pos;
  return none;
}

bool MemoryVar(ir::Proc& p, std::int32_t v) { return v >= 0 && Loc(p, v).kind == nt_val; }

// An index (or base and index) placement of r, given back at once when its
// variable lives in memory: LoadAddrRegs loads it when the address is used.
Emit::RegPlacement IndexPlacement(ir::Proc& p, TREE* r) {
  Emit::RegPlacement pl = r->result;
  if (MemoryVar(p, pl.var)) {
    reg386::ReleaseReg(p, r->result, 4);
    pl.reg = kNone;
  }
  return pl;
}

// The triad whose store the target of a store stands for.
const ir::Triade* StoreTriad(TREE* target) {
  if (target->IsLeaf()) return target->operand != nullptr ? target->operand->triade : nullptr;
  if (target->parent != nullptr && target->parent->op == ir::o_storemem) return target->parent->triad;
  return target->triad;
}

bool BusyFor(ir::Proc& p, std::int32_t v, std::uint8_t r) {
  return v >= 0 && Loc(p, v).kind == nt_reg && (reg386::BusyRegsOfOthers(p, v) & Bit(r)) != 0;
}

// An address's displacement plus or minus a constant: address arithmetic
// wraps around at 32 bits (i - 0x80000000 is i + 0x80000000).
std::int32_t WrappedOffset(std::int32_t offset, std::int32_t c, bool subtract) {
  const std::uint32_t u = static_cast<std::uint32_t>(offset);
  const std::uint32_t k = static_cast<std::uint32_t>(c);
  return static_cast<std::int32_t>(subtract ? u - k : u + k);
}

}  // namespace

// ---------------------------------------------------------------------------
// Address modes

void SetTriadePos(ir::Proc& p, ir::Triade* t) { Emit::SetTriadePos(E(p), t); }

void SetNodePos(ir::Proc& p, TREE* t) {
  NC_SUBSTITUTE(SetNodePos, p, t);
  ir::Triade* x = t->IsLeaf() ? (t->operand != nullptr ? t->operand->triade : nullptr) : t->triad;
  if (x != nullptr) Emit::SetTriadePos(E(p), x);
}

void BaseFromReg(ir::Proc&, TREE* t) {
  t->addrMode = Emit::AddrMode{};
  t->addrMode.base = t->result;
  t->goal = nt_base;
}

void AddLeafToAddr(ir::Proc&, TREE* t, TREE* a, TREE* c) {
  Emit::AddrMode am = OwnCopy(a->addrMode);
  ir::Param* q = nc::Nil(c->operand);
  switch (q->kind) {
    case ir::pk_intconst: am.offset = WrappedOffset(am.offset, ConstValue(q, TriadOf(t)->resSize), false); break;
    case ir::pk_addr:
      if (q->index != ir::kNoLocal) {
        if (am.local == -1) am.local = q->index;
        else am.locals = LocalNode(q->index, am.locals);
      }
      am.offset = WrappedOffset(am.offset, q->offset, false);
      break;
    case ir::pk_proc:
      if (am.proc == -1) am.proc = static_cast<std::int16_t>(q->index);
      else am.procs = ProcNode(static_cast<std::int16_t>(q->index), am.procs);
      break;
    case ir::pk_realconst: reg386::FatalFault(952, PosOf(t));
    default: NC_FAIL(nc::kNoBranch);
  }
  t->addrMode = am;
}

void SubLeafFromAddr(ir::Proc&, TREE* t, TREE* a, TREE* c) {
  Emit::AddrMode am = OwnCopy(a->addrMode);
  ir::Param* q = nc::Nil(c->operand);
  switch (q->kind) {
    case ir::pk_intconst: am.offset = WrappedOffset(am.offset, ConstValue(q, TriadOf(t)->resSize), true); break;
    case ir::pk_realconst: reg386::FatalFault(952, PosOf(t));
    default: NC_FAIL(nc::kNoBranch);
  }
  t->addrMode = am;
}

void IndexFromMul(ir::Proc& p, TREE* t, TREE* r, TREE* c) {
  t->addrMode = Emit::AddrMode{};
  t->addrMode.index = IndexPlacement(p, r);
  t->addrMode.scale = ScaleOf(LeafValue(c, 4));
  t->goal = nt_index;
}

void IndexFromShift(ir::Proc& p, TREE* t, TREE* r, TREE* c) {
  std::int32_t k = LeafValue(c, 4);
  if (k < 1 || k > 3) NC_FAIL(nc::kNoBranch);
  t->addrMode = Emit::AddrMode{};
  t->addrMode.index = IndexPlacement(p, r);
  t->addrMode.scale = ScaleOf(1 << k);
  t->goal = nt_index;
}

void SelfScaledAddr(ir::Proc& p, TREE* t, TREE* r, TREE* c) {
  std::int32_t k = LeafValue(c, 4);
  if (k != 3 && k != 5 && k != 9) NC_FAIL(nc::kNoBranch);
  t->addrMode = Emit::AddrMode{};
  Emit::RegPlacement pl = r->result;
  if (MemoryVar(p, pl.var)) {
    reg386::ReleaseReg(p, r->result, 4);
    pl.reg = kNone;
  } else if (IsReg(pl.reg)) {
    ++UseCount(p, pl.reg);  // the address reads it twice
  }
  t->addrMode.base = t->addrMode.index = pl;
  t->addrMode.scale = ScaleOf(k - 1);
  t->goal = nt_addr;
}

void MergeAddrModes(ir::Proc&, TREE* t, TREE* x, TREE* y, const Emit::RegPlacement& b, const Emit::RegPlacement& i,
                    std::uint16_t scale) {
  const Emit::AddrMode& ax = x->addrMode;
  const Emit::AddrMode& ay = y->addrMode;
  Emit::AddrMode am;
  am.offset = ax.offset + ay.offset;
  am.base = b;
  am.index = i;
  am.scale = scale;
  if (ax.local == -1) {
    am.local = ay.local;
    am.locals = CopyLocals(ay.locals, nullptr);
  } else {
    am.local = ax.local;
    am.locals = CopyLocals(ax.locals, CopyLocals(ay.locals, nullptr));
    if (ay.local != -1) am.locals = LocalNode(ay.local, am.locals);
  }
  if (ax.proc == -1) {
    am.proc = ay.proc;
    am.procs = CopyProcs(ay.procs, nullptr);
  } else {
    am.proc = ax.proc;
    am.procs = CopyProcs(ax.procs, CopyProcs(ay.procs, nullptr));
    if (ay.proc != -1) am.procs = ProcNode(ay.proc, am.procs);
  }
  am.localSet = ax.localSet != nullptr ? ax.localSet : ay.localSet;
  t->addrMode = am;
  t->goal = nt_addr;
}

void AddrToReg(ir::Proc& p, TREE* t, std::int32_t s) {
  Emit::AddrMode& am = t->addrMode;
  LoadAddrRegs(p, am);
  reg386::ReleaseAddrRegs(p, am);
  std::uint32_t allowed = Allowed(s);
  std::int32_t v = -1;
  std::uint8_t d = kNone;
  bool inPlace = false;
  if (t->IsLeaf()) {
    v = LeafVar(t);
    if (v >= 0) d = reg386::RegOfVar(p, v, reg386::Regs(p).defaultRegs);
    if (d != kNone) inPlace = true;
    else d = reg386::ChooseReg(p, allowed, s);
  } else {
    v = ResultVar(t);
    std::uint8_t base = am.base.reg, index = am.index.reg;
    bool regKind = v >= 0 && Loc(p, v).kind == nt_reg;
    auto fits = [&](std::uint8_t r) {
      return (!regKind || !BusyFor(p, v, r)) && RegFitsVar(p, v, r) && (allowed & Bit(r)) != 0;
    };
    if (regKind && Loc(p, v).reg != kNone) {
      d = reg386::AllocVarReg(p, v, allowed, s == 8, true, false);
    } else if (IsReg(base) && base != Code(p).frameReg &&
               (index == kNone || index == base || (am.scale == Emit::scale1 && am.offset == 0)) &&
               UseCount(p, base) <= 0 && fits(base)) {
      // x + x * 8 whose register dies here overwrites it as well.
      d = base;
      reg386::AssignRegToVar(p, v, d, false);
    } else if (IsReg(index) && index != Code(p).frameReg && am.scale == Emit::scale1 && UseCount(p, index) <= 0 &&
               (am.offset == 0 || base == kNone) && fits(index)) {
      d = index;
      reg386::AssignRegToVar(p, v, d, false);
    } else {
      d = reg386::ChooseResultReg(p, v, allowed, s == 8);
    }
  }
  if (!inPlace) Emit::GenLea(E(p), d, am, s);
  reg386::BindReg(p, v, d);
  t->result = Emit::RegPlacement{v, d};
  t->goal = nt_reg;
}

// ---------------------------------------------------------------------------
// Loads, stores and value moves

void LoadMemToReg(ir::Proc& p, TREE* t, TREE* a) {
  NC_SUBSTITUTE(LoadMemToReg, p, t, a);
  ir::Triade* x = TriadOf(t);
  std::int32_t s = x->resSize;
  std::int32_t v = ResultVar(t);
  LoadAddrRegs(p, a->addrMode);
  reg386::ReleaseAddrRegs(p, a->addrMode);
  std::uint8_t d = reg386::ChooseResultReg(p, v, GeneralRegs(p), s == 8);
  a->addrMode.localSet = x->readSet;
  if (s == 8) LoadPair(p, a->addrMode);
  else if (s == 2) Emit::GenLoadZeroExtByAnd(E(p), d, a->addrMode, 4, 2);
  else Emit::GenLoadZeroExt(E(p), d, a->addrMode, s);
  reg386::BindReg(p, v, d);
  t->result = Emit::RegPlacement{v, d};
  t->goal = nt_reg;
}

void ValToReg(ir::Proc& p, TREE* t, std::int32_t s) {
  std::int32_t v = TreeVar(t);
  Emit::AddrMode a;
  AddrOfVar(p, a, v);
  std::uint8_t d = reg386::RegOfVar(p, v, Allowed(s));
  if (d == kNone) {
    d = reg386::ChooseReg(p, Allowed(s), s);
    if (s == 8) LoadPair(p, a);
    else Emit::GenLoadZeroExt(E(p), d, a, s);
  }
  reg386::BindReg(p, v, d);
  t->result = Emit::RegPlacement{v, d};
}

// allowed is the grammar's mask: the registers of the size that are free
// when the rule is applied.  When none of them can be taken (none free, or
// only EAX and EDX while they are kept for long variables, or only those
// owed in the tree) a choice from it could send no variable to memory
// (fault 951 with every register held by a variable that could go, or with
// another register free): the size's registers are offered instead.  When
// every register of the size the value may take is owed to a variable
// (a byte value with ECX and EBX both owed while EAX and EDX are kept for
// long variables) one of those variables goes to memory.
namespace {
std::uint32_t TakeableOr(ir::Proc& p, std::uint32_t allowed, std::int32_t s, TREE* t = nullptr) {
  std::uint32_t owed = t != nullptr ? reg386::RegsOwedInTree(p, t) : 0;
  if ((allowed & ~owed & GeneralRegs(p) & reg386::Regs(p).allowedRegs) == 0) allowed = Allowed(s);
  if (owed != 0 && (allowed & ~owed & GeneralRegs(p)) == 0)
    reg386::DemoteOwingVar(p, t, allowed & owed & GeneralRegs(p), s);
  return allowed & ~owed;
}
}  // namespace

void MemToReg(ir::Proc& p, TREE* t, std::uint32_t allowed, std::int32_t s) {
  allowed = TakeableOr(p, allowed, s);
  std::int32_t lv = LeafVar(t);
  if (lv >= 0 && Loc(p, lv).kind == nt_val) {
    t->result = Emit::RegPlacement{lv, kNone};
    t->goal = nt_reg;
    return;
  }
  LoadAddrRegs(p, t->addrMode);
  reg386::ReleaseAddrRegs(p, t->addrMode);
  std::int32_t v = -1;
  std::uint8_t d;
  if (!t->IsLeaf()) {
    v = ResultVar(t);
    if (v < 0 || Loc(p, v).kind != nt_reg)
      d = reg386::ChooseHeldReg(p, t, TakeableOr(p, allowed, s, t), s);
    else d = reg386::AllocVarReg(p, v, GeneralRegs(p), s == 8, true, reg386::IsAlias(p, v));
  } else if (lv < 0) {
    d = reg386::ChooseHeldReg(p, t, allowed, s);
  } else if (Color::IsColoured(p, lv)) {
    v = lv;
    std::int32_t last = v;
    for (int guard = 0; guard < 64 && Loc(p, last).owner >= 0 && Loc(p, last).owner != last; ++guard) last = Loc(p, last).owner;
    std::uint32_t mask = last != v ? allowed & ~reg386::BusyRegsOfOwners(p, v) : 0;
    if (mask != 0) {
      d = reg386::ChooseReg(p, mask, s);
      Loc(p, v).reg = d;
      reg386::NoteLocation(p, v);
    } else {
      d = reg386::AllocVarReg(p, v, allowed, s == 8, true, false);
    }
  } else {
    v = lv;
    d = reg386::AllocVarReg(p, v, GeneralRegs(p), s == 8, true, reg386::IsAlias(p, v));
  }
  if (s == 8) {
    if (!(RegVar(p, Emit::EAX) == v && RegVar(p, Emit::EDX) == v && v >= 0)) LoadPair(p, t->addrMode);
  } else if (RegVar(p, d) != v || v < 0) {
    Emit::GenLoadZeroExt(E(p), d, t->addrMode, s);
  }
  reg386::BindReg(p, v, d);
  t->result = Emit::RegPlacement{v, d};
  t->goal = nt_reg;
}

void LeafToReg(ir::Proc& p, TREE* t, std::int32_t s) {
  ir::Param* q = nc::Nil(t->operand);
  std::uint8_t d;
  if (s != 8) {
    std::uint32_t allowed = Allowed(s);
    if (q->triade != nullptr && q->triade->op == ir::o_cmpxchg) allowed &= ~Bit(Emit::EAX);
    d = reg386::ChooseReg(p, allowed, s);
    reg386::BindReg(p, -1, d);
    LoadParam(p, d, q, s);
  } else {
    // A long constant goes to EDX:EAX, taken as a pair: a procedure with
    // long variables keeps the pair out of the registers a 4-byte choice
    // may take.
    d = reg386::ChooseReg(p, reg386::kPairRegs, 8);
    reg386::BindReg(p, -1, d);
    reg386::BindReg(p, -1, Emit::EDX);
    LoadParam(p, d, q, 8);
  }
  t->result = Emit::RegPlacement{-1, d};
  t->goal = nt_reg;
}

void RegToVal(ir::Proc& p, TREE* t, std::int32_t s) {
  std::uint8_t r = t->result.reg;
  NC_ASSERT_CODE(r < 8, nc::kAssertBackEnd);
  Emit::AddrMode a;
  AddrOfVar(p, a, ResultVar(t));
  if (s == 8) {
    Emit::GenStoreReg(E(p), a, Emit::EAX, 4);
    Emit::GenStoreReg(E(p), Plus(a, 4), Emit::EDX, 4);
  } else if ((Allowed(s) & Bit(r)) != 0 || r == Emit::kLostReg) {
    Emit::GenStoreReg(E(p), a, r, s);
  } else {
    std::uint8_t b = reg386::ChooseReg(p, Allowed(s), s);
    GiveBack(p, b);
    Emit::GenMoveRR(E(p), b, r, 4);
    Emit::GenStoreReg(E(p), a, b, s);
  }
  reg386::ReleaseReg(p, t->result, s);
}

void CopyMemToVal(ir::Proc& p, TREE* t, TREE* a, std::int32_t s) {
  Emit::AddrMode target;
  AddrOfVar(p, target, TreeVar(t));
  std::uint8_t r = reg386::ChooseReg(p, TempRegs(p), 4);
  MemCopy(p, target, a->addrMode, r, s);
}

void StoreRi(ir::Proc& p, TREE* target, TREE* value, std::int32_t s) {
  Emit::AddrMode& am = target->addrMode;
  LoadAddrRegs(p, am);
  switch (value->goal) {
    case nt_imm: {
      ir::Param* q = nc::Nil(value->operand);
      switch (q->kind) {
        case ir::pk_addr:
        case ir::pk_proc:
          AddrOfParam(p, value->addrMode, q);
          value->goal = nt_addr;
          E(p).StoreAddr(am, value->addrMode, s);
          break;
        case ir::pk_intconst:
        case ir::pk_realconst:
          if (s != 8) {
            E(p).StoreImm(am, Emit::GetImmValue(q, s), s);
          } else {
            E(p).StoreImm(Plus(am, 4), static_cast<std::int32_t>(nc::Nil(q->Value())->get_word(1)), 4);
            E(p).StoreImm(am, static_cast<std::int32_t>(nc::Nil(q->Value())->get_word(0)), 4);
          }
          break;
        default: NC_FAIL(nc::kNoBranch);
      }
      break;
    }
    case nt_reg: {
      EnsureReg(p, value->result, Allowed(s), s);
      std::uint8_t r = value->result.reg;
      if ((Allowed(s) & Bit(r)) != 0 || r == Emit::kLostReg) {
        if (s == 8) {
          Emit::GenStoreReg(E(p), Plus(am, 4), Emit::EDX, 4);
          Emit::GenStoreReg(E(p), am, Emit::EAX, 4);
        } else {
          Emit::GenStoreReg(E(p), am, r, s);
        }
      } else {
        std::uint8_t b = reg386::ChooseReg(p, Allowed(s), s);
        GiveBack(p, b);
        Emit::GenMoveRR(E(p), b, r, 4);
        Emit::GenStoreReg(E(p), am, b, s);
      }
      reg386::ReleaseReg(p, value->result, s);
      break;
    }
    default: NC_FAIL(nc::kNoBranch);
  }
  reg386::ReleaseAddrRegs(p, am);
  const ir::Triade* st = StoreTriad(target);
  if (st != nullptr && (st->flags & (1ull << 13)) != 0) MarkParamsHomed(p);
}

void CopyPairMemToMem(ir::Proc& p, TREE* target, TREE* source) {
  reg386::CheckAddrModeRegs(p, target);
  reg386::CheckAddrModeRegs(p, source);
  LoadAddrRegs(p, source->addrMode);
  LoadAddrRegs(p, target->addrMode);
  std::uint8_t r = reg386::ChooseReg(p, TempRegs(p), 4);
  for (std::int32_t off : {0, 4}) {
    Emit::GenLoadZeroExt(E(p), r, Plus(source->addrMode, off), 4);
    Emit::GenStoreReg(E(p), Plus(target->addrMode, off), r, 4);
  }
  reg386::ReleaseAddrRegs(p, source->addrMode);
  reg386::ReleaseAddrRegs(p, target->addrMode);
  GiveBack(p, r);
}

void StoreIntBitsAsFloat(ir::Proc& p, TREE* target, TREE* x) {
  LoadAddrRegs(p, target->addrMode);
  switch (x->goal) {
    case nt_reg: {
      NC_ASSERT_CODE(x->size == 4 || (x->triad != nullptr && x->triad->resSize == 4) || x->IsLeaf(), nc::kAssertBackEnd);
      EnsureReg(p, x->result, GeneralRegs(p), 4);
      Emit::GenStoreReg(E(p), target->addrMode, x->result.reg, 4);
      reg386::ReleaseReg(p, x->result, 4);
      break;
    }
    case nt_mem: {
      std::int32_t size = x->IsLeaf() ? x->operand->size : x->size;
      LoadAddrRegs(p, x->addrMode);
      std::uint8_t r = reg386::ChooseReg(p, TempRegs(p), 4);
      if (size == 8) {
        Emit::GenLoadZeroExt(E(p), r, Plus(x->addrMode, 4), 4);
        Emit::GenStoreReg(E(p), Plus(target->addrMode, 4), r, 4);
      }
      Emit::GenLoadZeroExt(E(p), r, x->addrMode, 4);
      Emit::GenStoreReg(E(p), target->addrMode, r, 4);
      reg386::ReleaseAddrRegs(p, x->addrMode);
      GiveBack(p, r);
      break;
    }
    default: NC_FAIL(nc::kNoBranch);
  }
  reg386::ReleaseAddrRegs(p, target->addrMode);
}

void ParamToReg(ir::Proc& p, TREE* t) {
  ir::Triade* x = TriadOf(t);
  std::int32_t s = x->resSize;
  std::int32_t v = ResultVar(t);
  std::uint8_t d = reg386::ChooseResultReg(p, v, Allowed(s), s == 8);
  Emit::AddrMode a;
  AddrOfFrameSlot(p, a, opProcs::param_offset(p.procNo, x->aux1));
  if (s == 8) {
    Emit::GenLoadZeroExt(E(p), Emit::EDX, Plus(a, 4), 4);
    Emit::GenLoadZeroExt(E(p), Emit::EAX, a, 4);
  } else {
    Emit::GenLoadZeroExt(E(p), d, a, s);
  }
  reg386::BindReg(p, v, d);
  t->result = Emit::RegPlacement{v, d};
  t->goal = nt_reg;
  MarkParamsHomed(p);
}

bool ParamAlreadyHome(ir::Proc& p, ir::Triade* x) {
  if (x->tag != ir::tag_var) return false;
  const Location& l = Loc(p, x->res);
  return l.local >= 0 && l.offset == 0 && l.local == Color::ParamLocal(p, x->aux1);
}

}  // namespace r386
