#include "natcomp/x86/p386.h"

#include "natcomp/ir/Calc.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/emit/Emit.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Burg.h"
#include "natcomp/x86/BurgTables.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/ProcGen.h"

namespace p386 {


namespace {

bool IsLeaf(const TREE* t) { return t != nullptr && t->op == ir::o_leaf; }

// The operand of a leaf, nullptr for an interior tree.
const ir::Param* LeafOperand(const TREE* t) { return IsLeaf(t) ? nc::Nil(t->operand) : nullptr; }

// The value of an integer-constant leaf, nullptr for any other tree.
pcK::value_rec* IntConstOf(const TREE* t) {
  const ir::Param* q = LeafOperand(t);
  return q != nullptr && q->kind == ir::pk_intconst ? q->Value() : nullptr;
}

pcK::value_rec* RealConstOf(const TREE* t) {
  const ir::Param* q = LeafOperand(t);
  return q != nullptr && q->kind == ir::pk_realconst ? q->Value() : nullptr;
}

bool NotNegative(pcK::value_rec* v) { return Calc::CalcTypeClass(v) != ir::tc_int || !v->is_neg(); }

// An integer constant that is not negative and whose low 32 bits are one
// of the values.
bool IsNonNegativeOneOf(pcK::value_rec* v, std::initializer_list<std::uint32_t> values) {
  if (v == nullptr || !NotNegative(v)) return false;
  std::uint32_t x = v->get_word(0);
  for (std::uint32_t w : values)
    if (x == w) return true;
  return false;
}

// The variable of a variable leaf, -1 for any other tree.
std::int32_t LeafVar(const TREE* t) {
  const ir::Param* q = LeafOperand(t);
  return q != nullptr && q->kind == ir::pk_var ? q->index : -1;
}

bool VarLeafOfKind(ir::Proc& p, const TREE* t, std::uint8_t kind) {
  std::int32_t v = LeafVar(t);
  return v >= 0 && RDefs::Loc(p, v).kind == kind;
}

// The variable an interior tree's triad defines, -1 for a leaf or a triad
// without variable result.
std::int32_t DefinedVar(const TREE* t) { return IsLeaf(t) ? -1 : t->DefinedVar(); }

bool SameHome(ir::Proc& p, std::int32_t v, std::int32_t local, std::int32_t offset) {
  const Color::VarHome& h = Color::ColorOf(p).homes[static_cast<std::size_t>(nc::Idx(v, Color::ColorOf(p).homes.size()))];
  return h.local == local && h.offset == offset;
}

// A leaf address (kind 3) at the home of coloured variable v.
bool IsAddrOfHome(ir::Proc& p, const TREE* a, std::int32_t v) {
  const ir::Param* q = LeafOperand(a);
  return q != nullptr && q->kind == ir::pk_addr && Color::IsColoured(p, v) && SameHome(p, v, q->index, q->offset);
}

// Whether a floating result comes back in ST(0) by the rules of the
// convention: size, the C-compiler and call settings, the class byte of the
// callee's type and whether the callee is an ordinary procedure.
bool FloatInST0(std::uint8_t resClass, std::uint8_t resSize, std::uint8_t lang, bool ordinaryProc) {
  if (resClass != ir::tc_float) return false;
  if (resSize > 8) return true;
  if (opAttrs::target.cc_kind >= Options::cc_BORLAND && opAttrs::target.cc_kind <= Options::cc_DJGPP) return true;
  if (opAttrs::target.mc_kind == Options::mc_NATIVE && (lang == 0 || lang == 1 || lang == 3)) return true;
  if (lang == 6 || lang == 8 || lang == 9) return true;
  return ordinaryProc;
}

}  // namespace

bool& HasLongVars(ir::Proc& p) { return x86::Gen(p).hasLongVars; }

void FindLongs(ir::Proc& p) {
  bool& longs = HasLongVars(p);
  longs = false;
  for (std::int32_t v = 0; v < p.nVars; ++v) {
    const ir::Triade* d = p.vars[static_cast<std::size_t>(v)].def;
    if (d != nullptr && IsLongInt(p, d)) longs = true;
  }
}

// ---------------------------------------------------------------------------
// Operand tests

bool IsNumConst(const ir::Param* q) { return q->kind == ir::pk_intconst || q->kind == ir::pk_realconst; }

bool IsImmOperand(ir::Proc& p, const ir::Param* q) {
  switch (q->kind) {
    case ir::pk_intconst:
    case ir::pk_realconst:
    case ir::pk_proc: return true;
    // An object's address without a local is a static one too.
    case ir::pk_addr: return q->index == ir::kNoLocal || ir::IsOuterLocal(p, q->index);
    default: return false;
  }
}

bool IsConstOrAddr(const ir::Param* q) {
  return q->kind == ir::pk_intconst || q->kind == ir::pk_realconst || q->kind == ir::pk_proc ||
         q->kind == ir::pk_addr;
}

bool IsScaleConst(const ir::Param* q) {
  return q->kind == ir::pk_intconst && IsNonNegativeOneOf(q->Value(), {2, 4, 8});
}

// ---------------------------------------------------------------------------
// Leaf tests on constants

bool IsNumConstLeaf(ir::Proc&, TREE* t) { return IsLeaf(t) && IsNumConst(t->operand); }
bool IsImmLeaf(ir::Proc& p, TREE* t) { return IsLeaf(t) && IsImmOperand(p, t->operand); }
bool IsConstOrAddrLeaf(ir::Proc&, TREE* t) { return IsLeaf(t) && IsConstOrAddr(t->operand); }
bool IsScaleLeaf(ir::Proc&, TREE* t) { return IsLeaf(t) && IsScaleConst(t->operand); }
bool IsShiftBy1To3(ir::Proc&, TREE* t) { return IsNonNegativeOneOf(IntConstOf(t), {1, 2, 3}); }
bool IsLeaMulConst(ir::Proc&, TREE* t) { return IsNonNegativeOneOf(IntConstOf(t), {3, 5, 9}); }
bool IsOneLeaf(ir::Proc&, TREE*, TREE* t) { return IsNonNegativeOneOf(IntConstOf(t), {1}); }

bool IsZeroIntLeaf(ir::Proc&, std::int32_t size, TREE* t) {
  pcK::value_rec* v = IntConstOf(t);
  if (v == nullptr) return false;
  std::uint8_t cls = Calc::CalcTypeClass(v);
  // Another class fails the constant arithmetic's own check.
  return Calc::CalcIsZero(v, cls == ir::tc_unsigned ? ir::tc_unsigned : ir::tc_int, static_cast<std::uint8_t>(size));
}

bool IsZeroRealLeaf(ir::Proc&, std::int32_t size, TREE* t) {
  pcK::value_rec* v = RealConstOf(t);
  return v != nullptr && Calc::CalcIsZero(v, ir::tc_float, static_cast<std::uint8_t>(size));
}

bool IsAllOnesLeaf(ir::Proc&, TREE* t, std::uint8_t cls) {
  pcK::value_rec* v = IntConstOf(t);
  return v != nullptr && Calc::CalcIsAllOnes(v, cls, t->size);
}

bool IsLongConstLeaf(ir::Proc&, TREE* t) { return IntConstOf(t) != nullptr && t->size == 8; }
bool IsRealConstLeaf(ir::Proc&, TREE* t) { return RealConstOf(t) != nullptr; }

bool IsFpuConstLeaf(ir::Proc&, TREE* t) {
  pcK::value_rec* v = RealConstOf(t);
  return v != nullptr && !Calc::CalcIsNotFinite(v) && Emit::IsX87Constant(v->get_longreal());
}

std::int32_t RealConstSize(ir::Proc&, TREE* t) {
  pcK::value_rec* v = RealConstOf(t);
  return v == nullptr ? t->size : Emit::SmallestRealSize(v->get_longreal(), t->size);
}

// ---------------------------------------------------------------------------
// Other leaf tests

bool IsFrameAddrLeaf(ir::Proc& p, TREE* t) {
  const ir::Param* q = LeafOperand(t);
  return q != nullptr && q->kind == ir::pk_addr && q->index != ir::kNoLocal && !ir::IsOuterLocal(p, q->index);
}

bool IsSpecialLeaf(ir::Proc&, TREE* t) {
  const ir::Param* q = LeafOperand(t);
  return q != nullptr && q->kind == ir::pk_special;
}

bool IsRegVar(ir::Proc& p, TREE* t) { return VarLeafOfKind(p, t, RDefs::nt_reg); }
bool IsMemOpVar(ir::Proc& p, TREE* t) { return VarLeafOfKind(p, t, RDefs::nt_mem); }
bool IsBaseVar(ir::Proc& p, TREE* t) { return VarLeafOfKind(p, t, RDefs::nt_base); }
bool IsIndexVar(ir::Proc& p, TREE* t) { return VarLeafOfKind(p, t, RDefs::nt_index); }
bool IsAddrVar(ir::Proc& p, TREE* t) { return VarLeafOfKind(p, t, RDefs::nt_addr); }
bool IsStackVar(ir::Proc& p, TREE* t) { return VarLeafOfKind(p, t, RDefs::nt_val); }
bool IsFRegVar(ir::Proc& p, TREE* t) { return VarLeafOfKind(p, t, RDefs::nt_freg); }

bool IsStackVarJustStored(ir::Proc& p, TREE* t) {
  if (!VarLeafOfKind(p, t, RDefs::nt_val)) return false;
  const ir::Triade* def = p.vars[static_cast<std::size_t>(nc::Idx(LeafVar(t), p.nVars))].def;
  const ir::Triade* owner = t->operand->triade;
  return def != nullptr && owner != nullptr && owner->prev == def;
}

// ---------------------------------------------------------------------------
// Interior-tree and variable tests

std::int32_t GetVarNumber(ir::Proc&, TREE* t) { return IsLeaf(t) ? LeafVar(t) : t->DefinedVar(); }

bool DefinesStackVar(ir::Proc& p, TREE* t) {
  std::int32_t v = DefinedVar(t);
  return v >= 0 && RDefs::Loc(p, v).kind == RDefs::nt_val;
}

bool DefinesFoldedVar(ir::Proc& p, TREE* t) {
  std::int32_t v = DefinedVar(t);
  return v >= 0 && RDefs::Loc(p, v).folded != 0;
}

bool NotFoldedStackDef(ir::Proc& p, TREE* t) {
  return !(DefinesFoldedVar(p, t) && RDefs::Loc(p, DefinedVar(t)).kind == RDefs::nt_val);
}

bool NoSpillRequest(ir::Proc& p, TREE* t) {
  std::int32_t v = GetVarNumber(p, t);
  return v == -1 || RDefs::Loc(p, v).spillRequest == 0;
}

bool IsMemOpVarNo(ir::Proc& p, std::int32_t v) { return RDefs::Loc(p, v).kind == RDefs::nt_mem; }

bool IsLongInt(ir::Proc&, const ir::Triade* x) {
  return (x->resClass == ir::tc_int || x->resClass == ir::tc_unsigned) && x->resSize == 8;
}

// ---------------------------------------------------------------------------
// Home tests

bool SameCluster(ir::Proc& p, TREE* t, TREE* k) {
  std::int32_t v = DefinedVar(t);
  std::int32_t w = GetVarNumber(p, k);
  if (!Color::IsColoured(p, v) || !Color::IsColoured(p, w)) return false;
  return Color::ColorOf(p).homes[static_cast<std::size_t>(v)].cluster == Color::ColorOf(p).homes[static_cast<std::size_t>(w)].cluster;
}

bool IsOwnHomeAddr(ir::Proc& p, TREE* t, TREE* k) {
  std::int32_t v = DefinedVar(t);
  return v >= 0 && IsAddrOfHome(p, k, v);
}

bool IsHomeAddrOfStackVar(ir::Proc& p, TREE* a, TREE* k) {
  std::int32_t w = GetVarNumber(p, k);
  return Color::IsColoured(p, w) && RDefs::Loc(p, w).kind == RDefs::nt_val && IsAddrOfHome(p, a, w);
}

bool SameHomeStackVars(ir::Proc& p, TREE* a, TREE* b) {
  std::int32_t v = GetVarNumber(p, a), w = GetVarNumber(p, b);
  if (!Color::IsColoured(p, v) || !Color::IsColoured(p, w)) return false;
  if (RDefs::Loc(p, v).kind != RDefs::nt_val || RDefs::Loc(p, w).kind != RDefs::nt_val) return false;
  const Color::VarHome& h = Color::ColorOf(p).homes[static_cast<std::size_t>(w)];
  return SameHome(p, v, h.local, h.offset);
}

bool StoresBackToLoadAddr(ir::Proc& p, TREE* s, TREE* k) {
  NC_ASSERT_CODE(s != nullptr && s->op == ir::o_storemem, nc::kAssertBackEnd);
  const ir::Param* loadAddr = nullptr;
  if (std::int32_t v = LeafVar(k); v >= 0) {
    const ir::Triade* def = p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))].def;
    if (RDefs::Loc(p, v).kind == RDefs::nt_mem && def != nullptr && def->op == ir::o_loadmem) loadAddr = def->params[0];
  } else if (k != nullptr && k->op == ir::o_loadmem) {
    // The operation works on the memory the load reads only when that
    // memory is the operand: the load's own rule for a memory operand, or
    // the value read in its own home (a home that is the memory loaded),
    // not a value that went through a register to a home of its own.
    std::uint8_t nt = RDefs::nt_mem;
    for (int steps = 0;; ++steps) {
      TREE* kids[3] = {};
      int n = Burg::RuleKids(k, k->rule[nt], kids);
      const std::uint8_t* nts = BurgTables::RuleNts(k->rule[nt]);
      int chain = -1;
      for (int i = 0; i < n; ++i)
        if (kids[i] == k) chain = i;
      if (chain < 0) break;
      if (steps > RDefs::kNonterminals) return false;
      nt = nts[chain];
    }
    if (nt != RDefs::nt_mem && !(nt == RDefs::nt_val && IsOwnHomeAddr(p, k, k->kid[0]))) return false;
    loadAddr = nc::Nil(k->triad)->params[0];
  }
  if (loadAddr == nullptr) return false;
  const ir::Triade* store = nc::Nil(s->triad);
  return ir::ParamsEqual(loadAddr, store->params[0], store->resClass, store->resSize);
}

// ---------------------------------------------------------------------------
// Return-value tests

bool ReturnsFloatInST0(ir::Proc&, const ir::Triade* c) {
  if (c->resClass != ir::tc_float) return false;
  const ir::Param* callee = c->params[0];
  bool ordinary = callee->kind == ir::pk_proc && opProcs::proc_is_proc(callee->index);
  return FloatInST0(c->resClass, c->resSize, opProcs::proto_lang(c->proto), ordinary);
}

bool ProcReturnsFloatInST0(ir::Proc& p, const ir::Triade* x) {
  if (x->resClass != ir::tc_float) return false;
  std::int32_t self = p.procNo;
  return FloatInST0(x->resClass, x->resSize, opProcs::proc_lang(r386::Unit(p), self), opProcs::proc_is_proc(self));
}

// ---------------------------------------------------------------------------
// The x87 stack test

ir::Triade* FirstTriadOfTree(ir::Proc& p, ir::Triade* c) {
  TREE* t = nullptr;
  if (c->tag == ir::tag_var) {
    t = RDefs::DefTree(p, c->res);
  } else {
    for (TREE* r = RDefs::Forest(p, c->node); r != nullptr && t == nullptr; r = r->nextRoot)
      if (r->triad == c) t = r;
  }
  nc::Nil(t);
  // The left operand is evaluated first.  An argument list stands for the
  // triad itself: its kids are walked in place.
  for (;;) {
    TREE* next = nullptr;
    for (TREE* k : t->kid)
      if (k != nullptr && !IsLeaf(k)) {
        next = k;
        break;
      }
    if (next == nullptr) return t->triad == nullptr ? c : t->triad;
    t = next;
  }
}

bool CanStayInFReg(ir::Proc& p, std::int32_t v) {
  if (Color::IsColoured(p, v)) return false;
  const ir::VarInfoType& info = p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))];
  ir::Triade* d = nc::Nil(info.def);
  if (info.firstUse == nullptr || info.firstUse->nextUse != nullptr) return false;
  ir::Triade* u = nc::Nil(info.firstUse->triade);
  if (u->node != d->node) return false;
  for (const ir::Triade* x = d->next; x != u; x = x->next) {
    if (x == nullptr) return false;
    if (x->op == ir::o_call) return false;
    if (x->op == ir::o_conv && x->opClass == ir::tc_float && x->resClass != ir::tc_float) return false;
  }
  ir::Triade* x = FirstTriadOfTree(p, u);
  for (;;) {
    x = x->prev;
    if (x == nullptr) return false;
    if (x == d) return true;
    if (x->op == ir::o_push || x->op == ir::o_storemem) continue;
    if (x->resClass != ir::tc_float && x->opClass != ir::tc_float) continue;
    if (x->tag == ir::tag_var) {
      if (RDefs::Loc(p, x->res).folded != 0) return false;
      if (CanStayInFReg(p, x->res)) return false;
    }
    x = FirstTriadOfTree(p, x);
  }
}

void Init() {
  NC_INIT_ONCE();
  RDefs::Init();
  Calc::Init();
  Emit::Init();
  opProcs::Init();
  Color::Init();
}

}  // namespace p386
