#include "natcomp/x86/RDefs_I.h"

#include <algorithm>
#include <bit>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/emit/EmitGAS.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/p386.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/reg386.h"

namespace RDefs_I {

using namespace RDefs;

namespace {

std::uint32_t Bit(std::uint8_t r) { return r < 8 ? 1u << r : 0; }

// The emitter the procedure's code goes to now.
Emit::SelfRec& E(ir::Proc& p) { return *nc::Nil(r386::Emitter(p)); }

const ir::Triade* Def(ir::Proc& p, std::int32_t v) {
  return nc::Nil(p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))].def);
}

std::int32_t ResultSize(ir::Proc& p, std::int32_t v) { return Def(p, v)->resSize; }

LinkProc::NodeInfoType& Info(ir::Proc& p, std::int32_t n) { return r386::Code(p).layout.Node(n); }

// A register taken for one sequence, given back at once.
class Scratch {
public:
  Scratch(ir::Proc& p, std::uint32_t mask, std::int32_t size) : reg(reg386::ChooseReg(p, mask, size, false)), p(p) {}
  ~Scratch() {
    if (reg >= 8) return;
    reg386::RegVar(p, reg) = -1;
    reg386::UseCount(p, reg) = 0;
    reg386::Regs(p).allowedRegs |= Bit(reg) & reg386::Regs(p).defaultRegs;
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::uint8_t reg;

private:
  ir::Proc& p;
};

// A register that a fi copy has just given its variable's value: the
// copies after it at the node's end take no scratch register from it (a fi
// variable is not live out of the node, so nothing else holds it).
void KeepForNodeEnd(ir::Proc& p, std::uint8_t r, std::int32_t size) {
  if (r >= 8 || r == Emit::ESP) return;
  reg386::Regs(p).allowedRegs &= ~Bit(r);
  if (size == 8 && r == Emit::EAX) reg386::Regs(p).allowedRegs &= ~Bit(Emit::EDX);
}

// Copies size bytes (1, 2 or 4) from memory to memory through a register.
// A free register is taken when there is one.  At the end of a node every
// register may be busy (variables live out of it, and those the fi copies
// before this one gave their value), and none may be spilled there: then a
// busy register carries the value and keeps its own, exchanged with the
// source before the store and back after it.
void CopyMemory(ir::Proc& p, const Emit::AddrMode& dst, const Emit::AddrMode& src, std::int32_t size) {
  std::uint32_t mask = reg386::SizeMask(size) & reg386::Regs(p).defaultRegs;
  std::uint32_t free = mask & reg386::Regs(p).allowedRegs & (p386::HasLongVars(p) ? ~reg386::kPairRegs : ~0u);
  if (free != 0) {
    Scratch s(p, mask, size);
    Emit::GenLoadZeroExt(E(p), s.reg, src, size);
    Emit::GenStoreReg(E(p), dst, s.reg, size);
    return;
  }
  for (const Emit::AddrMode* am : {&dst, &src}) mask &= ~Bit(am->Base()) & ~Bit(am->Index());
  mask &= ~Bit(Emit::ESP) & ~Bit(r386::Code(p).frameReg);
  NC_ASSERT_CODE(mask != 0, nc::kAssertBackEnd);
  std::uint8_t r = static_cast<std::uint8_t>(std::countr_zero(mask));
  Emit::GenXchgMem(E(p), r, src, size);
  Emit::GenStoreReg(E(p), dst, r, size);
  Emit::GenXchgMem(E(p), r, src, size);
}

Emit::AddrMode HomeOf(ir::Proc& p, std::int32_t v) {
  Emit::AddrMode am;
  r386::AddrOfVar(p, am, v);
  return am;
}

Emit::AddrMode Plus(Emit::AddrMode am, std::int32_t d) {
  am.offset += d;
  return am;
}

bool HasLine(const xiEnv::TPOS& pos) { return !pos.PosLineIsNull(); }

// The source position of a fi copy: the operand's, its triad's, or that of
// the triad's first other operand that has one.
void SetMovePos(ir::Proc& p, const ir::Param* q) {
  if (HasLine(q->pos)) {
    Emit::GenSetPos(E(p), q->pos);
    return;
  }
  const ir::Triade* t = q->triade;
  if (t == nullptr) return;
  if (HasLine(t->pos)) {
    Emit::GenSetPos(E(p), t->pos);
    return;
  }
  // The operands do not change while the code is put out: the search of
  // the last triad searched is kept.
  RDefs::TreeState& trees = RDefs::Trees(p);
  if (trees.fiPosTriad != t || trees.fiPosCount != t->params.size()) {
    trees.fiPosTriad = t;
    trees.fiPosCount = t->params.size();
    trees.fiPosOperand = -1;
    for (std::int32_t i = 0; i + 1 < t->params.size() && trees.fiPosOperand < 0; ++i)
      if (HasLine(t->params[i]->pos)) trees.fiPosOperand = i;
  }
  if (trees.fiPosOperand >= 0) Emit::GenSetPos(E(p), t->params[trees.fiPosOperand]->pos);
}

bool CpuPrefersScratch() {
  std::uint8_t cpu = opAttrs::target.target_cpu;
  return cpu == Options::cpu_GENERIC || cpu == Options::cpu_PENTIUM || cpu == Options::cpu_PENTIUMPRO ||
         cpu == Options::cpu_PENTIUMII;
}

// The copy of q into v's home.
void MoveToHome(ir::Proc& p, std::int32_t v, ir::Param* q, std::int32_t size) {
  Emit::AddrMode dst = HomeOf(p, v);
  Emit::SelfRec& e = *nc::Nil(r386::Emitter(p));
  bool wide = size > 4;
  switch (q->kind) {
    case ir::pk_none:
      // CLEANSTACKFRAME: a 4-byte frame slot that colouring made and that
      // receives no value gets 0.  A home that is one of the procedure's own
      // locals (a parameter, a Java local, a static field) or an outer
      // local's memory is the variable's memory: a version not loaded on
      // this path still lives there.
      if (!wide && p.cleanStackFrame && size == 4 && dst.Base() == r386::Code(p).frameReg &&
          dst.local >= Color::ColorOf(p).firstNewLocal)
        e.StoreImm(dst, 0, 4);
      return;
    case ir::pk_intconst:
      if (!wide) {
        e.StoreImm(dst, Emit::GetImmValue(q, size), size);
        return;
      }
      NC_ASSERT_CODE(size == 8, nc::kAssertBackEnd);
      e.StoreImm(dst, static_cast<std::int32_t>(q->Value()->get_word(0)), 4);
      e.StoreImm(Plus(dst, 4), static_cast<std::int32_t>(q->Value()->get_word(1)), 4);
      return;
    case ir::pk_addr: {
      NC_ASSERT_CODE(!wide, nc::kNoBranch);
      Emit::AddrMode src;
      r386::AddrOfParam(p, src, q);
      if (q->index == ir::kNoLocal || ir::IsOuterLocal(p, q->index)) {
        e.StoreAddr(dst, src, size);
        return;
      }
      Scratch s(p, reg386::SizeMask(size), size);
      Emit::GenLea(E(p), s.reg, src, 4);
      Emit::GenStoreReg(E(p), dst, s.reg, size);
      return;
    }
    case ir::pk_realconst: {
      bool floatVar = Def(p, v)->resClass == ir::tc_float;
      if (!wide && !floatVar) {
        if ((opAttrs::target.option_word & Options::kSpace) != 0 || opAttrs::target.target_cpu == Options::cpu_386) {
          Emit::GenStoreRealConst(E(p), dst, q->Value(), Emit::kNoReg, size);
          return;
        }
        Scratch s(p, reg386::SizeMask(size), size);
        Emit::GenLoadRealConst(E(p), s.reg, Emit::kNoReg, q->Value(), size);
        Emit::GenStoreReg(E(p), dst, s.reg, size);
        return;
      }
      if (reg386::Regs(p).allowedRegs != 0 && CpuPrefersScratch()) {
        Scratch s(p, reg386::SizeMask(4), 4);
        Emit::GenStoreRealConst(E(p), dst, q->Value(), s.reg, size);
      } else {
        Emit::GenStoreRealConst(E(p), dst, q->Value(), Emit::kNoReg, size);
      }
      return;
    }
    case ir::pk_proc: {
      NC_ASSERT_CODE(!wide, nc::kNoBranch);
      Emit::AddrMode src;
      r386::AddrOfParam(p, src, q);
      e.StoreAddr(dst, src, size);
      return;
    }
    case ir::pk_var: {
      std::int32_t u = q->index;
      const Location& lu = Loc(p, u);
      if (wide) {
        NC_ASSERT_CODE(lu.kind == nt_val, nc::kAssertBackEnd);
        Emit::AddrMode src = HomeOf(p, u);
        if (size < 9) {
          // Two 4-byte halves through one scratch register, in the order
          // that reads each half of the source before the other half of
          // the destination can overwrite it.
          bool highFirst =
              dst.Base() == src.Base() && dst.local == src.local && dst.locals == src.locals && dst.offset > src.offset;
          for (std::int32_t half : {highFirst ? 4 : 0, highFirst ? 0 : 4})
            CopyMemory(p, Plus(dst, half), Plus(src, half), 4);
        } else {
          // An extended real goes through the x87 stack.
          Emit::GenFLoad(E(p), src, 10, true);
          e.FStpMem(dst, 10);
        }
        return;
      }
      if (lu.kind == nt_reg && lu.reg < 8) {
        Emit::GenStoreReg(E(p), dst, lu.reg, size);
        return;
      }
      CopyMemory(p, dst, HomeOf(p, u), size);
      return;
    }
    default: NC_FAIL(nc::kNoBranch);
  }
}

}  // namespace

Emit::SelfRec* Rec::InitOutput(opAttrs::UnitState* unit) {
  return Options::GenAsm() ? EmitGAS::InitOutput(unit) : EmitBin::InitOutput(unit);
}

bool Rec::AssignReg(ir::Proc& p, std::int32_t v, ir::Param* q) {
  Location& lv = Loc(p, v);
  if (lv.kind == nt_reg && lv.reg == Emit::kNoReg) {
    const ir::Triade* d = Def(p, v);
    std::uint32_t sizeMask = reg386::SizeMask(d->resSize);
    std::uint32_t busy = reg386::BusyRegsOfOthers(p, v);
    std::uint32_t free = reg386::Regs(p).allowedRegs & sizeMask & ~busy;
    const ir::Param* first = p.vars[static_cast<std::size_t>(v)].firstUse;
    bool returned = first != nullptr && first->triade != nullptr && first->triade->op == ir::o_retval;
    // EAX for the returned value, unless a call or an x87 operation storing
    // its status word in AX would make it save the register around itself.
    if (returned && (p.vars[static_cast<std::size_t>(v)].crossings & (Color::cr_call | Color::cr_float)) == 0 &&
        (free & Bit(Emit::EAX)) != 0) {
      reg386::BindFixedReg(p, Emit::EAX, v, false, 0, 0);
    } else {
      bool done = false;
      for (ir::Param* o : d->params) {
        if (o->kind != ir::pk_var) continue;
        std::int32_t u = o->index;
        // A register that holds u's value and no other variable's, and
        // that no variable interfering with v holds (u may stay live
        // beside v: a fi of a loop's first value that is used again
        // after the loop).
        std::uint8_t r = reg386::RegOfVar(p, u, sizeMask & ~busy & ~reg386::BusyRegsOfOthers(p, u));
        if (r != Emit::kNoReg) {
          reg386::SetVarReg(p, v, r, false);
          done = true;
        } else if (Loc(p, u).kind == nt_reg && Loc(p, u).reg < 8 && Loc(p, u).reg != Emit::ESP &&
                   (free & Bit(Loc(p, u).reg)) != 0) {
          reg386::SetVarReg(p, v, Loc(p, u).reg, false);
          done = true;
        }
        if (done) break;
      }
      if (!done) reg386::AllocVarReg(p, v, sizeMask, d->resSize == 8, false, 0);
    }
    NC_ASSERT_CODE(lv.reg != Emit::kNoReg, nc::kAssertBackEnd);
  }
  if (q == nullptr || q->kind != ir::pk_var) return false;
  std::int32_t u = q->index;
  if (Color::IsColoured(p, u) && Color::IsColoured(p, v)) {
    const Color::VarHome& hu = Color::ColorOf(p).homes[static_cast<std::size_t>(u)];
    const Color::VarHome& hv = Color::ColorOf(p).homes[static_cast<std::size_t>(v)];
    if (hu.local == hv.local && hu.offset == hv.offset) return true;
  }
  const Location& lu = Loc(p, u);
  return lu.kind == nt_reg && lv.kind == nt_reg && lu.reg == lv.reg && lu.reg != Emit::kNoReg &&
         lu.reg != Emit::ESP;
}

void Rec::StoreResult(ir::Proc& p, TREE* t) {
  std::int32_t v = t->DefinedVar();
  std::int32_t node = nc::Nil(t->triad)->node;
  switch (t->goal) {
    case nt_reg:
      reg386::HoldReg(p, v, v, t->result.reg, node);
      reg386::UseReg(p, t->result, t->triad->resClass, ResultSize(p, v));
      break;
    case nt_mem:
    case nt_base:
    case nt_index:
    case nt_addr:
      for (const Emit::RegPlacement* pl : {&t->addrMode.base, &t->addrMode.index}) {
        if (pl->reg >= 8 || pl->reg == r386::Code(p).frameReg) continue;
        reg386::HoldReg(p, pl->var, v, pl->reg, node);
        reg386::UseReg(p, *pl, ir::tc_int, pl->var >= 0 ? ResultSize(p, pl->var) : 4);
      }
      break;
    default: break;
  }
}

void Rec::RotateVars(ir::Proc& p, const std::vector<std::int32_t>& vars, std::int32_t n) {
  for (std::int32_t i = 1; i < n; ++i) {
    std::int32_t a = vars[0], b = vars[static_cast<std::size_t>(i)];
    const Location& la = Loc(p, a);
    const Location& lb = Loc(p, b);
    NC_ASSERT_CODE(la.kind != nt_reg || la.reg != Emit::kNoReg, nc::kAssertBackEnd);
    NC_ASSERT_CODE(lb.kind != nt_reg || lb.reg != Emit::kNoReg, nc::kAssertBackEnd);
    std::int32_t size = std::max(ResultSize(p, a), ResultSize(p, b));
    bool ra = la.kind == nt_reg, rb = lb.kind == nt_reg;
    if (ra && rb) {
      Emit::GenXchgReg(E(p), la.reg, lb.reg, 4);
      reg386::NoteRegVar(p, a, la.reg);
      reg386::NoteRegVar(p, b, lb.reg);
      KeepForNodeEnd(p, la.reg, size);
      KeepForNodeEnd(p, lb.reg, size);
    } else if (ra) {
      Emit::GenXchgMem(E(p), la.reg, HomeOf(p, b), size);
      reg386::NoteRegVar(p, a, la.reg);
      KeepForNodeEnd(p, la.reg, size);
    } else if (rb) {
      Emit::GenXchgMem(E(p), lb.reg, HomeOf(p, a), size);
      reg386::NoteRegVar(p, b, lb.reg);
      KeepForNodeEnd(p, lb.reg, size);
    } else {
      NC_ASSERT_CODE((size >= 1 && size <= 4) || size == 8, nc::kAssertBackEnd);
      std::int32_t part = size == 8 ? 4 : size;
      Scratch s(p, size == 8 ? reg386::Regs(p).defaultRegs : reg386::SizeMask(size), part);
      Emit::AddrMode ha = HomeOf(p, a), hb = HomeOf(p, b);
      for (std::int32_t off = 0; off < size; off += part) {
        Emit::GenLoadZeroExt(E(p), s.reg, Plus(ha, off), part);
        Emit::GenXchgMem(E(p), s.reg, Plus(hb, off), part);
        Emit::GenStoreReg(E(p), Plus(ha, off), s.reg, part);
      }
    }
  }
}

void Rec::EmitMove(ir::Proc& p, std::int32_t v, ir::Param* q) {
  if (r386::Emitting(p)) SetMovePos(p, q);
  std::int32_t size = ResultSize(p, v);
  Location& lv = Loc(p, v);
  switch (lv.kind) {
    case nt_val: MoveToHome(p, v, q, size); return;
    case nt_reg: {
      NC_ASSERT_CODE(lv.reg != Emit::kNoReg, nc::kAssertBackEnd);
      std::uint8_t r = reg386::AllocVarReg(p, v, reg386::SizeMask(size), size == 8, false, 0);
      if (q->kind == ir::pk_var) reg386::LoadVarToReg(p, r, q->index, size);
      else reg386::LoadOperandToReg(p, r, q, size);
      reg386::NoteRegVar(p, v, r);
      KeepForNodeEnd(p, r, size);
      return;
    }
    default: NC_FAIL(nc::kNoBranch);
  }
}

void Rec::CheckReg(ir::Proc& p, std::int32_t v) {
  std::uint8_t r = Loc(p, v).reg;
  if (r >= 8 || r == Emit::ESP) return;
  NC_ASSERT_CODE(reg386::UseCount(p, r) == 0 && (reg386::Regs(p).allowedRegs & Bit(r)) != 0, nc::kAssertBackEnd);
}

void Rec::EndNode(ir::Proc& p, std::int32_t n) {
  const ir::Triade* last = p.nodes[static_cast<std::size_t>(nc::Idx(n, p.nNodes))].last;
  bool leaves = last != nullptr && ((ir::Attr(last->op) & ir::a_leaves) != 0 || (last->flags & ir::tf_noReturn) != 0);
  if (!leaves) r386::AdjustSP(p);
  NC_ASSERT_CODE(r386::Code(p).x87Depth == 0, nc::kAssertBackEnd);
  bool floatReturn = last != nullptr && last->op == ir::o_retval && last->resClass == ir::tc_float;
  NC_ASSERT_CODE(r386::Frame(p).floatDepth == (floatReturn ? 1 : 0), nc::kAssertBackEnd);
  std::copy(std::begin(reg386::Regs(p).stateBlock), std::end(reg386::Regs(p).stateBlock), Info(p, n).endRegs);
}

void Rec::BeginNode(ir::Proc& p, std::int32_t n, bool first) {
  if (n != 0 || first) nc::Nil(r386::Emitter(p))->BeginNode(n, Info(p, n).code);
  r386::Frame(p).currentNode = n;
  r386::Code(p).pendingPush = 0;
  r386::Frame(p).floatDepth = 0;
  reg386::ClearNodeState(p);
  reg386::Regs(p).allowedRegs = reg386::Regs(p).defaultRegs;
  if (n != 0) {
    const ir::NodeType& node = p.nodes[static_cast<std::size_t>(nc::Idx(n, p.nNodes))];
    if (node.nPred > 0) {
      // A register every predecessor left holding one variable holds it here.
      for (int r = 0; r < 8; ++r) {
        std::int32_t v = Info(p, node.preds[0]).EndRegVar(r);
        for (std::int32_t i = 1; i < node.nPred && v >= 0; ++i)
          if (Info(p, node.preds[static_cast<std::size_t>(i)]).EndRegVar(r) != v) v = -1;
        reg386::RegVar(p, r) = v;
      }
    }
    // The registers of the variables live into the node are held again.
    BitVect::BitVect live = static_cast<std::size_t>(n) < Color::ColorOf(p).liveIn.size() ? Color::ColorOf(p).liveIn[static_cast<std::size_t>(n)] : nullptr;
    std::int32_t nv = static_cast<std::int32_t>(RDefs::Trees(p).locations.size());
    for (std::int32_t w = 0; live != nullptr && w < nv; ++w) {
      if (!BitVect::BitVectIn(live, w)) continue;
      const Location& l = Loc(p, w);
      auto hold = [&](const Emit::RegPlacement& pl) {
        if (pl.reg < 8 && pl.reg != r386::Code(p).frameReg) reg386::HoldReg(p, pl.var, w, pl.reg, n);
      };
      TREE* def = RDefs::Trees(p).defTrees.empty() ? nullptr : RDefs::DefTree(p, w);
      switch (l.kind) {
        case nt_reg:
          if (l.reg < 8 && l.reg != r386::Code(p).frameReg) reg386::HoldReg(p, w, w, l.reg, n);
          break;
        case nt_mem:
        case nt_addr:
          if (def != nullptr) {
            hold(def->addrMode.base);
            hold(def->addrMode.index);
          }
          break;
        case nt_base:
          if (def != nullptr) hold(def->addrMode.base);
          break;
        case nt_index:
          if (def != nullptr) hold(def->addrMode.index);
          break;
        default: break;
      }
    }
  }
  reg386::UseCount(p, Emit::ESP) = reg386::kNeverFree;
  reg386::UseCount(p, r386::Code(p).frameReg) = reg386::kNeverFree;
}

void Init() {
  NC_INIT_ONCE();
  RDefs::Init();
  r386::Init();
  reg386::Init();
  EmitBin::Init();
  EmitGAS::Init();
  Color::Init();
  RDefs::hook = nc::New<Rec>();
}

}  // namespace RDefs_I
