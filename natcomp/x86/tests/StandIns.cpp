// Stand-ins of the x86 rules: what every grammar name does while they are
// the rules' substitute (the selector's own tests), and the allocator's
// test switches.
//
// Each stand-in records its call (StandIn::calls), counts one use of the
// registers of its operand trees, and leaves its tree in the form its
// rule asks for: a register picked through the allocator for a value in a
// register, the variable's home for a value in memory, the x87 stack model
// for a floating value, an address mode for the address rules.  Nothing is
// emitted but the instructions the layout and the object module rely on:
// the indirect jump of a case (the layout fixes up its table operand), and
// the return, the calls and the halt and trap calls that end a procedure,
// so that its code is never empty.  Selection thus runs through every
// procedure while the code itself is not yet made.  The bookkeeping the selector relies on (frame
// register, per-node push and x87 counters, the x87 stack model, address
// modes of homes, source positions, ParamInHome) is done for real.
#include "natcomp/x86/tests/StandIns.h"

#include <algorithm>
#include <string>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/r386_internal.h"
#include "natcomp/x86/reg386.h"

namespace r386 {

using namespace RDefs;

namespace StandIn {
#define NC_GRAMMAR_NAME(result, name, params, args) result name params;
#include "natcomp/x86/r386_names.def"
#undef NC_GRAMMAR_NAME
}  // namespace StandIn

namespace {

// The x87 stack model: the variable of each entry, the top last (-1 for an
// anonymous value).
std::vector<std::int32_t> x87;

std::string DefaultTreeName(const TREE* t) {
  if (t == nullptr) return "-";
  if (t->IsLeaf()) {
    const ir::Param* q = t->operand;
    switch (q->kind) {
      case ir::pk_var: return "v" + std::to_string(q->index);
      case ir::pk_intconst: return "#" + std::to_string(static_cast<std::int32_t>(q->Value()->get_word(0)));
      case ir::pk_realconst: return "#" + std::to_string(q->Value()->get_longreal());
      case ir::pk_addr: return "&l" + std::to_string(q->index) + "+" + std::to_string(q->offset);
      case ir::pk_proc: return "proc" + std::to_string(q->index);
      default: return "leaf";
    }
  }
  std::string s = t->triad != nullptr ? ir::opNames[t->triad->op] : "tree";
  if (std::int32_t v = t->DefinedVar(); v >= 0) s += ":v" + std::to_string(v);
  return s;
}

std::string Arg(TREE* t) { return StandIn::TreeName(t); }
std::string Arg(const ir::Triade* x) { return x == nullptr ? "-" : ir::opNames[x->op]; }
std::string Arg(ir::Triade* x) { return Arg(static_cast<const ir::Triade*>(x)); }
std::string Arg(bool b) { return b ? "TRUE" : "FALSE"; }
std::string Arg(std::int32_t v) { return std::to_string(v); }
std::string Arg(std::uint32_t v) { return std::to_string(v); }
std::string Arg(std::uint8_t v) { return std::to_string(v); }
std::string Arg(std::uint16_t v) { return std::to_string(v); }
std::string Arg(const Emit::AddrMode&) { return "am"; }
std::string Arg(const Emit::RegPlacement& pl) { return "r" + std::to_string(pl.reg); }

template <class... A>
void Rec(const char* name, const A&... a) {
  if (StandIn::onAction != nullptr) StandIn::onAction();
  if (!StandIn::record) return;
  std::string s = std::string(name) + "(";
  bool first = true;
  ((s += first ? "" : ",", s += Arg(a), first = false), ...);
  StandIn::calls.push_back(s + ")");
}

// One use of the registers an operand tree holds.
void Use(ir::Proc& p, TREE* a) {
  if (a == nullptr) return;
  switch (a->goal) {
    case nt_reg: reg386::UseReg(p, a->result, 0, a->size); break;
    case nt_mem:
    case nt_base:
    case nt_index:
    case nt_addr:
      reg386::UseReg(p, a->addrMode.base, 0, 4);
      reg386::UseReg(p, a->addrMode.index, 0, 4);
      break;
    default: break;
  }
}

std::int32_t ValueSize(TREE* t) { return t->triad != nullptr ? t->triad->resSize : t->size; }

// Picks a register for t's value from mask: the variable's own when it has
// one, else one the allocator binds (a scratch register for a value
// without variable).
void PickReg(ir::Proc& p, TREE* t, std::uint32_t mask) {
  std::int32_t v = t->DefinedVar();
  std::int32_t size = ValueSize(t);
  mask &= reg386::SizeMask(size);
  std::uint8_t r;
  if (v >= 0 && Loc(p, v).reg != Emit::kNoReg) r = Loc(p, v).reg;
  else if (v >= 0) r = reg386::AllocVarReg(p, v, mask, size == 8, false, 0);
  else r = reg386::ChooseReg(p, mask, size, false);
  reg386::BindReg(p, v, r);
  t->result.var = v;
  t->result.reg = r;
  t->goal = nt_reg;
}

void PickReg(ir::Proc& p, TREE* t) { PickReg(p, t, 0xFF & reg386::Regs(p).allowedRegs); }

// One value pushed on or popped off the x87 stack.  The stand-ins go
// through the entries the real actions use and keep both counts they
// keep, the value list (Frame(p).floatDepth) and the physical depth (Code(p).x87Depth),
// so that every node ends with the depth the node-end checks expect.  With
// every action a stand-in (the stand-ins the substitute) the entries reach
// the stand-in model and the depth is not counted.
void PushFloat(ir::Proc& p, std::int32_t v) {
  r386::NoteFloatPush(p, v);
  if (Substitute(p) == nullptr) r386::IncFloats(p);
}

void PullFloat(ir::Proc& p) {
  r386::PopTOS(p);
  if (Substitute(p) == nullptr) --Code(p).x87Depth;
}

// The value t's triad defines goes where its variable lives: its home for
// a variable in memory, the x87 stack for a floating value, else a
// register.  Nothing for a tree that defines no variable.
void Deliver(ir::Proc& p, TREE* t) {
  std::int32_t v = t->DefinedVar();
  if (v < 0) return;
  if (Loc(p, v).kind == nt_val) t->goal = nt_val;
  else if (t->triad->resClass == ir::tc_float) {
    PushFloat(p, v);
    t->goal = nt_freg;
  } else {
    PickReg(p, t);
  }
}

// The variable of a variable leaf or of an interior tree's triad, else -1.
std::int32_t VarOf(const TREE* t) {
  if (!t->IsLeaf()) return t->DefinedVar();
  return t->operand->kind == ir::pk_var ? t->operand->index : -1;
}

// t's value is now on top of the x87 stack.
void FloatResult(ir::Proc& p, TREE* t) {
  PushFloat(p, VarOf(t));
  t->goal = nt_freg;
}

// A floating operand on the stack is consumed.
void PopFloat(ir::Proc& p, TREE* a) {
  if (a != nullptr && a->goal == nt_freg) PullFloat(p);
}

}  // namespace

namespace StandIn {
std::vector<std::string> calls;
bool record = false;
std::string (*TreeName)(const TREE* t) = DefaultTreeName;
void (*onAction)() = nullptr;
void Reset() {
  calls.clear();
  record = false;
  TreeName = DefaultTreeName;
  onAction = nullptr;
}

// ---------------------------------------------------------------------------
// Per-procedure and per-node state

void InitProcFrame(ir::Proc& p, bool needsFrame, bool hasAlloca) {
  Rec("InitProcFrame", needsFrame, hasAlloca);
  bool frame = needsFrame || (opAttrs::target.option_word & Options::kGenFrame) != 0;
  Code(p).frameReg = frame ? Emit::EBP : Emit::ESP;
  reg386::Regs(p).defaultRegs = frame ? 0xCF : 0xEF;
  Frame(p).epilogueNode = ir::kNoNode;
  Frame(p).epilogueOffset = 0;
  Frame(p).prologueFrame = Frame(p).prologueSecond = 0;
  Frame(p).prologueFlag = 0;
  Frame(p).frameBase = 0;
}

void Prologue(ir::Proc&, bool flagTest) { Rec("Prologue", flagTest); }

void ClearBeforeReducing(ir::Proc& p) {
  Rec("ClearBeforeReducing");
  Code(p).pendingPush = Code(p).x87Depth = Frame(p).floatDepth = 0;
  x87.clear();
}

void CheckFloats(ir::Proc&) { Rec("CheckFloats"); }

void AdjustSP(ir::Proc& p) {
  Rec("AdjustSP");
  Code(p).pendingPush = 0;
}

void IncFloats(ir::Proc& p) { ++Code(p).x87Depth; }

void Epilogue(ir::Proc& p) {
  Rec("Epilogue");
  if (!r386::Emitting(p)) return;
  // The epilogue starts at the end of the code of the node begun last.
  const std::vector<LinkProc::NodeInfoType>& nodes = Code(p).layout.nodes;
  const std::int32_t n = Frame(p).currentNode;
  const CodeDef::segm_desc* seg = n >= 0 && static_cast<std::size_t>(n) < nodes.size() ? nodes[static_cast<std::size_t>(n)].code : nullptr;
  Frame(p).epilogueNode = n;
  Frame(p).epilogueOffset = seg != nullptr ? seg->length : 0;
}

// ---------------------------------------------------------------------------
// Address modes

void AddrOfVar(ir::Proc& p, Emit::AddrMode& am, std::int32_t v) {
  am = Emit::AddrMode{};
  const Location& l = Loc(p, v);
  am.local = l.local;
  am.offset = l.offset;
  if (l.local >= 0 && !ir::IsOuterLocal(p, l.local)) am.base.reg = Code(p).frameReg;
}

void AddrOfParam(ir::Proc& p, Emit::AddrMode& am, ir::Param* q) {
  am = Emit::AddrMode{};
  switch (q->kind) {
    case ir::pk_addr:
      if (q->index != ir::kNoLocal) {
        am.local = q->index;
        if (!ir::IsOuterLocal(p, q->index)) am.base.reg = Code(p).frameReg;
      }
      am.offset = q->offset;
      break;
    case ir::pk_proc: am.proc = static_cast<std::int16_t>(q->index); break;
    default: break;
  }
}

void AddrOfNode(ir::Proc& p, Emit::AddrMode& am, ir::Param* q) { AddrOfParam(p, am, q); }

void LockAddrRegs(ir::Proc&, Emit::AddrMode& am) { Rec("LockAddrRegs", am); }

// ---------------------------------------------------------------------------
// x87 stack model and positions

void HintReg(ir::Proc& p, TREE* t, std::uint8_t r) {
  Rec("HintReg", t, r);
  if ((reg386::Regs(p).allowedRegs & (1u << r)) == 0 || t->IsLeaf()) return;
  std::int32_t v = t->DefinedVar();
  if (v < 0 || Loc(p, v).kind != nt_reg || Loc(p, v).reg != Emit::kNoReg) return;
  if ((reg386::SizeMask(t->triad->resSize) & (1u << r)) == 0 || reg386::RegVar(p, r) >= 0) return;
  Loc(p, v).reg = r;
}

void PopTOS(ir::Proc&) {
  if (!x87.empty()) x87.pop_back();
}

void NoteFloatPush(ir::Proc&, std::int32_t v) { x87.push_back(v); }

bool FloatAtST(ir::Proc&, std::int32_t v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < x87.size() && x87[x87.size() - 1 - static_cast<std::size_t>(i)] == v;
}

void SetNodePos(ir::Proc& p, TREE* t) {
  Rec("SetNodePos", t);
  ir::Triade* x = t->IsLeaf() ? t->operand->triade : t->triad;
  if (x != nullptr) Emit::SetTriadePos(*r386::Emitter(p), x);
}

// ---------------------------------------------------------------------------
// Address forming

void AddrCombine(ir::Proc& p, TREE* t, TREE* a, TREE* b, const Emit::RegPlacement& pa, const Emit::RegPlacement& pb,
                 std::uint16_t scale) {
  Rec("AddrCombine", t, a, b, pa, pb, scale);
  Emit::AddrMode am = a->addrMode;
  am.base = pa;
  am.index = pb;
  am.scale = scale;
  am.offset += b->addrMode.offset;
  t->addrMode = am;
  t->goal = nt_addr;
  (void)p;
}

void AddrAddConst(ir::Proc&, TREE* t, TREE* a, TREE* k) {
  Rec("AddrAddConst", t, a, k);
  t->addrMode = a->addrMode;
}

void AddrSubConst(ir::Proc&, TREE* t, TREE* a, TREE* k) {
  Rec("AddrSubConst", t, a, k);
  t->addrMode = a->addrMode;
}

void AddrScaleSelf(ir::Proc&, TREE* t, TREE* a, TREE* k) {
  Rec("AddrScaleSelf", t, a, k);
  t->addrMode = Emit::AddrMode{};
  t->addrMode.base = t->addrMode.index = a->result;
  t->goal = nt_addr;
}

void IndexByMul(ir::Proc&, TREE* t, TREE* a, TREE* k) {
  Rec("IndexByMul", t, a, k);
  t->addrMode = Emit::AddrMode{};
  t->addrMode.index = a->result;
  t->goal = nt_index;
}

void IndexByShift(ir::Proc&, TREE* t, TREE* a, TREE* k) {
  Rec("IndexByShift", t, a, k);
  t->addrMode = Emit::AddrMode{};
  t->addrMode.index = a->result;
  t->goal = nt_index;
}

void RegAsBase(ir::Proc&, TREE* t) {
  Rec("RegAsBase", t);
  t->addrMode = Emit::AddrMode{};
  t->addrMode.base = t->result;
  t->goal = nt_base;
}

void LeaToReg(ir::Proc& p, TREE* t, std::int32_t size) {
  Rec("LeaToReg", t, size);
  Use(p, t);
  PickReg(p, t);
}

// ---------------------------------------------------------------------------
// Loads, stores, parameters

void LoadMemToReg(ir::Proc& p, TREE* t, TREE* a) {
  Rec("LoadMemToReg", t, a);
  Use(p, a);
  PickReg(p, t);
}

void LoadMemOperandToReg(ir::Proc& p, TREE* t, std::uint32_t mask, std::int32_t size) {
  Rec("LoadMemOperandToReg", t, mask, size);
  Use(p, t);
  PickReg(p, t, mask);
}

void LoadValToReg(ir::Proc& p, TREE* t, std::int32_t size) {
  Rec("LoadValToReg", t, size);
  PickReg(p, t);
}

void LoadConstToReg(ir::Proc& p, TREE* t, std::int32_t size) {
  Rec("LoadConstToReg", t, size);
  PickReg(p, t);
}

void StoreRegToHome(ir::Proc& p, TREE* t, std::int32_t size) {
  Rec("StoreRegToHome", t, size);
  Use(p, t);
}

void CopyMemToHome(ir::Proc& p, TREE* t, TREE* a, std::int32_t size) {
  Rec("CopyMemToHome", t, a, size);
  Use(p, a);
}

bool ParamInHome(ir::Proc& p, ir::Triade* c) {
  if (c->tag != ir::tag_var) return false;
  const Location& l = Loc(p, c->res);
  return l.local >= 0 && l.offset == 0 && l.local == Color::ParamLocal(p, c->aux1);
}

void LoadParamToReg(ir::Proc& p, TREE* t) {
  Rec("LoadParamToReg", t);
  PickReg(p, t);
}

void LoadParamToFreg(ir::Proc& p, TREE* t) {
  Rec("LoadParamToFreg", t);
  FloatResult(p, t);
}

// ---------------------------------------------------------------------------
// Integer operations

void BinOpToReg(ir::Proc& p, TREE* t, TREE* a, TREE* b) {
  Rec("BinOpToReg", t, a, b);
  Use(p, a);
  Use(p, b);
  PickReg(p, t);
}

void BinOpInMemory(ir::Proc& p, TREE* m, TREE* b, ir::Triade* c) {
  Rec("BinOpInMemory", m, b, c);
  Use(p, m);
  Use(p, b);
}

void UnaryToReg(ir::Proc& p, TREE* t, TREE* a) {
  Rec("UnaryToReg", t, a);
  Use(p, a);
  PickReg(p, t);
}

void UnaryInMemory(ir::Proc& p, TREE* m, ir::Triade* c) {
  Rec("UnaryInMemory", m, c);
  Use(p, m);
}

void ShiftToReg(ir::Proc& p, TREE* t, TREE* a, TREE* b) {
  Rec("ShiftToReg", t, a, b);
  Use(p, a);
  Use(p, b);
  PickReg(p, t);
}

void ShiftInMemory(ir::Proc& p, TREE* t, TREE* m, TREE* k) {
  Rec("ShiftInMemory", t, m, k);
  Use(p, m);
}

void MulByConst(ir::Proc& p, TREE* t, TREE* a, TREE* k) {
  Rec("MulByConst", t, a, k);
  Use(p, a);
  PickReg(p, t);
}

void WideMul(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool high) {
  Rec("WideMul", t, a, b, high);
  Use(p, a);
  Use(p, b);
  Deliver(p, t);
}

void DivideOp(ir::Proc& p, TREE* t, TREE* a, TREE* b) {
  Rec("DivideOp", t, a, b);
  Use(p, a);
  Use(p, b);
  Deliver(p, t);
}

void MakePair(ir::Proc& p, TREE* t, TREE* a, TREE* b) {
  Rec("MakePair", t, a, b);
  Use(p, a);
  Use(p, b);
  Deliver(p, t);
}

void StorePair(ir::Proc& p, TREE* m, TREE* a, TREE* b) {
  Rec("StorePair", m, a, b);
  Use(p, m);
  Use(p, a);
  Use(p, b);
}

void BitIncludeExclude(ir::Proc& p, TREE* t, TREE* a, TREE* b) {
  Rec("BitIncludeExclude", t, a, b);
  Use(p, a);
  Use(p, b);
  Deliver(p, t);
}

void SingleBitSet(ir::Proc& p, TREE* t, TREE* b) {
  Rec("SingleBitSet", t, b);
  Use(p, b);
  PickReg(p, t);
}

void RangeSet(ir::Proc& p, TREE* t, TREE* a) {
  Rec("RangeSet", t, a);
  Use(p, a);
  PickReg(p, t);
}

void DynamicAlloc(ir::Proc& p, TREE* t, TREE* a) {
  Rec("DynamicAlloc", t, a);
  Use(p, a);
  Deliver(p, t);
}

// ---------------------------------------------------------------------------
// Calls, compares, branches, checks, selects

void CallProc(ir::Proc& p, TREE* t, TREE* a, std::uint8_t form) {
  Rec("CallProc", t, a, form);
  Use(p, a);
  std::int32_t callee = a->IsLeaf() && a->operand->kind == ir::pk_proc ? a->operand->index : -1;
  if (callee >= 0 && callee < opProcs::procTables.nProcs && opProcs::proc_obj(callee) != nullptr) {
    Emit::AddrMode am;
    AddrOfParam(p, am, a->operand);
    r386::Emitter(p)->CallDirect(am);
  }
  if (form == nt_reg) PickReg(p, t, 1u << Emit::EAX);
  else if (form == nt_freg) FloatResult(p, t);
  else if (form == nt_val) t->goal = nt_val;
}

void CompareRegOperand(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool eqOnly) {
  Rec("CompareRegOperand", t, a, b, eqOnly);
  Use(p, a);
  Use(p, b);
}

void CompareMemOperand(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool eqOnly) {
  Rec("CompareMemOperand", t, a, b, eqOnly);
  Use(p, a);
  Use(p, b);
}

void CheckTrap(ir::Proc&, TREE* t, std::uint8_t ccSigned, std::uint8_t ccUnsigned) {
  Rec("CheckTrap", t, ccSigned, ccUnsigned);
}

void TestConstBranch(ir::Proc& p, TREE* t, TREE* a, TREE* k) {
  Rec("TestConstBranch", t, a, k);
  Use(p, a);
}

void BitTestBranch(ir::Proc& p, TREE* t, TREE* a, TREE* b) {
  Rec("BitTestBranch", t, a, b);
  Use(p, a);
  Use(p, b);
}

void SelectToReg(ir::Proc& p, TREE* t, std::uint8_t cc) {
  Rec("SelectToReg", t, cc);
  PickReg(p, t);
}

void SelectToMem(ir::Proc&, TREE* t, Emit::AddrMode& am, std::uint8_t cc) { Rec("SelectToMem", t, am, cc); }

// The one instruction a stand-in emits: the indirect jump through the
// node's table, whose table operand the layout fixes up.
void CaseJump(ir::Proc& p, TREE* t, TREE* a) {
  Rec("CaseJump", t, a);
  Use(p, a);
  const ir::Triade* c = nc::Nil(t->triad);
  std::uint8_t reg = a->goal == nt_reg && a->result.reg < 8 ? a->result.reg : std::uint8_t{Emit::EAX};
  std::int32_t low = c->params.size() > 1 ? static_cast<std::int32_t>(c->params[1]->Value()->get_word(0)) : 0;
  std::int32_t& label = r386::Code(p).layout.Node(c->node).tableLabel;
  r386::Emitter(p)->NewLabel(label);
  Emit::GenJmpTable(*r386::Emitter(p), reg, -low, label);
}

void HaltCall(ir::Proc& p, TREE* t, TREE* code) {
  Rec("HaltCall", t, code);
  Use(p, code);
  r386::Emitter(p)->CallStd(32);
}

void TrapCall(ir::Proc& p, TREE* t, TREE* code) {
  Rec("TrapCall", t, code);
  Use(p, code);
  std::int32_t k = code->IsLeaf() && code->operand->kind == ir::pk_intconst
                       ? static_cast<std::int32_t>(code->operand->Value()->get_word(0))
                       : -1;
  r386::Emitter(p)->CallStd(k == 20 ? 52 : k == 6 ? 51 : k == 0 ? 53 : 37);
}

void NullCheck(ir::Proc& p, TREE* t, TREE* a) {
  Rec("NullCheck", t, a);
  Use(p, a);
}

// ---------------------------------------------------------------------------
// Blocks, pushes, stores, returns

void ClearBlock(ir::Proc& p, TREE* a, TREE* b) {
  Rec("ClearBlock", a, b);
  Use(p, a);
  Use(p, b);
}

void ClearFrameBlock(ir::Proc&, TREE* a, TREE* k) { Rec("ClearFrameBlock", a, k); }

void CopyBlock(ir::Proc& p, TREE* t, TREE* src, TREE* dst, TREE* n) {
  Rec("CopyBlock", t, src, dst, n);
  Use(p, src);
  Use(p, dst);
  Use(p, n);
}

void CompareExchange(ir::Proc& p, TREE* t, TREE* a, TREE* b, TREE* c) {
  Rec("CompareExchange", t, a, b, c);
  Use(p, a);
  Use(p, b);
  Use(p, c);
}

void PushOperand(ir::Proc& p, TREE* t, TREE* a) {
  Rec("PushOperand", t, a);
  Use(p, a);
  PopFloat(p, a);
  Code(p).pendingPush += a->size > 4 ? 8 : 4;
}

void PushRealConst(ir::Proc& p, TREE* t, TREE* k) {
  Rec("PushRealConst", t, k);
  Code(p).pendingPush += k->size > 4 ? 8 : 4;
}

void StoreOperand(ir::Proc& p, TREE* m, TREE* a, std::int32_t size) {
  Rec("StoreOperand", m, a, size);
  Use(p, m);
  Use(p, a);
}

void StoreCastBits(ir::Proc& p, TREE* m, TREE* a) {
  Rec("StoreCastBits", m, a);
  Use(p, m);
  Use(p, a);
}

void CopyMem8(ir::Proc& p, TREE* m, TREE* src) {
  Rec("CopyMem8", m, src);
  Use(p, m);
  Use(p, src);
}

void CopyFloat8(ir::Proc& p, TREE* m, TREE* src, std::int32_t size) {
  Rec("CopyFloat8", m, src, size);
  Use(p, m);
  Use(p, src);
}

void ReturnValue(ir::Proc& p, TREE* a, ir::Triade* c) {
  Rec("ReturnValue", a, c);
  Use(p, a);
  // A floating result stays in ST(0) for the caller.
  Frame(p).floatDepth = c->resClass == ir::tc_float ? 1 : 0;
  Epilogue(p);
  r386::Emitter(p)->Ret(0);
}

void ReturnNoValue(ir::Proc& p, ir::Triade* c) {
  Rec("ReturnNoValue", c);
  Epilogue(p);
  r386::Emitter(p)->Ret(0);
}

// ---------------------------------------------------------------------------
// x87

void LoadFloat(ir::Proc& p, TREE* t, TREE* m, std::int32_t size) {
  Rec("LoadFloat", t, m, size);
  Use(p, m);
  FloatResult(p, t);
}

void LoadFloatConst(ir::Proc& p, TREE* t, std::int32_t size) {
  Rec("LoadFloatConst", t, size);
  FloatResult(p, t);
}

void FloatArith(ir::Proc& p, TREE* t, TREE* a, TREE* b, std::uint8_t form, bool reversed, std::int32_t size) {
  Rec("FloatArith", t, a, b, form, reversed, size);
  Use(p, a);
  Use(p, b);
  PopFloat(p, a);
  PopFloat(p, b);
  FloatResult(p, t);
}

void FloatBinFunc(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool reversed) {
  Rec("FloatBinFunc", t, a, b, reversed);
  Use(p, a);
  PopFloat(p, a);
  PopFloat(p, b);
  FloatResult(p, t);
}

void FloatUnary(ir::Proc& p, TREE* t, TREE* a) {
  Rec("FloatUnary", t, a);
  PopFloat(p, a);
  FloatResult(p, t);
}

// The result takes the operand's place on top of the stack.
void FloatConvOnStack(ir::Proc& p, TREE* t, TREE* x) {
  Rec("FloatConvOnStack", t, x);
  PullFloat(p);
  FloatResult(p, t);
}

void FloatUnaryInMemory(ir::Proc& p, TREE* m, ir::Triade* c) {
  Rec("FloatUnaryInMemory", m, c);
  Use(p, m);
}

void FloatCompare(ir::Proc& p, TREE* t, TREE* b, std::uint8_t form, std::int32_t size, bool le, bool reversed,
                  bool flag17) {
  Rec("FloatCompare", t, b, form, size, le, reversed, flag17);
  Use(p, b);
  for (TREE* k : t->kid) PopFloat(p, k);
}

void FloatZeroTest(ir::Proc& p, TREE* m, std::int32_t size) {
  Rec("FloatZeroTest", m, size);
  Use(p, m);
}

void FloatToInt(ir::Proc& p, TREE* t, TREE* a, std::uint8_t cls, std::int32_t size) {
  Rec("FloatToInt", t, a, cls, size);
  Use(p, a);
  PopFloat(p, a);
  Deliver(p, t);
}

void IntToFloat(ir::Proc& p, TREE* t, TREE* a, std::uint8_t cls, std::int32_t size) {
  Rec("IntToFloat", t, a, cls, size);
  Use(p, a);
  FloatResult(p, t);
}

void FregToReg(ir::Proc& p, TREE* t, TREE* a, std::int32_t size) {
  Rec("FregToReg", t, a, size);
  PopFloat(p, a);
  PickReg(p, t);
}

void RegToFreg(ir::Proc& p, TREE* t, TREE* a, std::int32_t size) {
  Rec("RegToFreg", t, a, size);
  Use(p, a);
  FloatResult(p, t);
}

void FregToHome(ir::Proc& p, TREE* t, std::int32_t size) {
  Rec("FregToHome", t, size);
  PullFloat(p);
}

void StoreFreg(ir::Proc& p, TREE* m, TREE* a, std::int32_t size) {
  Rec("StoreFreg", m, a, size);
  Use(p, m);
  PopFloat(p, a);
}

void StoreRealConst(ir::Proc& p, TREE* m, TREE* k, std::int32_t size) {
  Rec("StoreRealConst", m, k, size);
  Use(p, m);
}

namespace {

// The stand-ins as the grammar names' substitute.
class Actions final : public GrammarNames {
public:
#define NC_GRAMMAR_NAME(result, name, params, args) \
  result name params override { return StandIn::name args; }
#include "natcomp/x86/r386_names.def"
#undef NC_GRAMMAR_NAME
};

Actions actions;
bool active = false;

}  // namespace

void Activate(ir::Proc& p, bool on) {
  active = on;
  Attach(p);
}

void Attach(ir::Proc& p) { Substitute(p) = active ? &actions : nullptr; }

}  // namespace StandIn

}  // namespace r386

namespace reg386::StandIn {

std::vector<std::string> calls;
bool record = false;
std::vector<std::int32_t> giveUp;
bool raiseOnGiveUp = true;
bool giveUpOnlyInFinalPass = false;
bool redoWithoutGivingUp = false;

void Reset() {
  calls.clear();
  record = false;
  giveUp.clear();
  raiseOnGiveUp = true;
  giveUpOnlyInFinalPass = false;
  redoWithoutGivingUp = false;
}

namespace {

// The switches as the allocator's observer, there from the start.
class Switches final : public Probe {
public:
  void Called(const char* name, std::initializer_list<std::int64_t> values) override {
    if (!record) return;
    std::string s = std::string(name) + "(";
    bool first = true;
    for (std::int64_t v : values) {
      s += (first ? "" : ",") + std::to_string(v);
      first = false;
    }
    calls.push_back(s + ")");
  }

  void BeforeAllocVarReg(ir::Proc& p, std::int32_t v) override {
    RegState& regs = Regs(p);
    if (redoWithoutGivingUp && !regs.finalPass) regs.redoNeeded = true;
    auto given = std::find(giveUp.begin(), giveUp.end(), v);
    if (given == giveUp.end() || regs.finalPass != giveUpOnlyInFinalPass) return;
    giveUp.erase(given);
    RDefs::Location& lv = RDefs::Loc(p, v);
    lv.spillRequest = 1;
    if (RDefs::TREE* t = RDefs::Trees(p).defTrees.empty() ? nullptr : RDefs::DefTree(p, v);
        t != nullptr && lv.kind < RDefs::kNonterminals)
      t->forbid[lv.kind] = 1;
    regs.redoNeeded = true;
    if (raiseOnGiveUp) throw RDefs::RegAllocSource();
  }
};

Switches switches;

}  // namespace

void Attach(ir::Proc& p) { ProbeOf(p) = &switches; }

}  // namespace reg386::StandIn
