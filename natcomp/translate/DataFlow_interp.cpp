// The bytecode interpreter and the method translation driver.
//
// The driver prepares a method (variables, exception table, blocks, webs)
// and interprets its code once, instruction by instruction in code order,
// whatever the control flow.  Each handler takes its operands from the
// operand stack of value records and pushes a value record or appends an
// operator to the statement list; at every exception handler the exception
// object is pushed.  This file holds the dispatch and the handlers of
// constants, loads, stack manipulation, arithmetic, conversions, jumps,
// switches, returns, throws and monitors; stores, objects and calls are in
// DataFlow_stores.cpp, conditions and joins in DataFlow_joins.cpp.
//
// A long or double takes two stack entries: its record and a NIL filler
// above it.  The handlers advance st.pc past their operands before they
// act, so "the current pc" of a store or load is the offset after it.
#include <algorithm>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "natcomp/env/xiEnv.h"
#include "natcomp/translate/DataFlow.h"
#include "natcomp/translate/DataFlow_internal.h"

namespace DataFlow {

// ---------------------------------------------------------------------------
// Shared pieces

void Refuse(const char* reason, const std::source_location& where) {
  const char* src = nc::SourceName(where.file_name());
  // The reason alone is the text the user reads; the rule's place stays in
  // the record for whoever debugs it.
  throw nc::InternalFailure(src, static_cast<int>(where.line()), nc::kAssertDefault, reason);
}

std::int32_t ReadU8(MethodState& st) {
  const std::int32_t v = CodeReader{st, st.CodeLength()}.U1(st.pc);
  st.pc += 1;
  return v;
}

std::int32_t ReadU16(MethodState& st) {
  const CodeReader in{st, st.CodeLength()};
  const std::int32_t v = in.U1(st.pc) * 256 + in.U1(static_cast<std::int64_t>(st.pc) + 1);
  st.pc += 2;
  return v;
}

std::int32_t ReadU32(MethodState& st) {
  const std::int32_t v = CodeReader{st, st.CodeLength()}.S4(st.pc);
  st.pc += 4;
  return v;
}

std::int32_t ByteAt(const MethodState& st, std::int64_t at) {
  return at >= 0 && at < st.CodeLength() ? st.CodeAt(static_cast<std::int32_t>(at)) : -1;
}

std::int32_t NextOpcode(const MethodState& st) { return ByteAt(st, st.pc); }

void CheckLocal(const MethodState& st, std::int32_t index, std::int32_t typeCode) {
  nc::Idx(index, st.vars.size());
  if (typeCode == kLongType || typeCode == kDoubleType) nc::Idx(index + 1, st.vars.size());
}

void AppendStatement(MethodState& st, OperatorDesc* o) {
  o->pc = st.stmtStart;
  st.stmtStart = st.pc;
  AppendOperator(st, o);
}

void CutListBefore(MethodState& st, OperatorDesc* o) {
  st.opTail = nc::Nil(o)->prev;
  if (st.opTail != nullptr) st.opTail->next = nullptr;
  else st.opHead = nullptr;
  o->prev = nullptr;
}

void PopFiller(MethodState& st) {
  NC_ASSERT(PopValue(st) == nullptr);  // the upper half of a long or double
}

namespace {

// The statement of a value that a pop discards: a call made for its effect,
// a caught exception that is dropped, or a plain pop.
OperatorDesc* DiscardOf(ValueDesc* v) {
  nc::Nil(v);
  if (typeid(*v) == typeid(InvokeValDesc)) {
    auto* o = New<InvokeOpDesc>();
    o->call = static_cast<InvokeValDesc*>(v);
    return o;
  }
  if (nc::Is<ExcepValDesc>(v)) return New<NullOpDesc>();
  auto* o = New<PopOpDesc>();
  o->value = v;
  return o;
}

}  // namespace

bool Quiet(ValueDesc* v) {
  return nc::Is<ConstantDesc>(v) || nc::Is<StrDesc>(v) || nc::Is<NullValDesc>(v) || nc::Is<VarDesc>(v) ||
         nc::Is<TempVarDesc>(v) || nc::Is<ExcepValDesc>(v);
}

bool StoresNoLocal(ValueDesc* v) {
  if (v == nullptr || Quiet(v) || nc::Is<NewObjDesc>(v)) return true;
  if (auto* e = dynamic_cast<ExpressionDesc*>(v)) return StoresNoLocal(e->left) && StoresNoLocal(e->right);
  if (auto* c = dynamic_cast<CompValDesc*>(v)) return StoresNoLocal(c->left) && StoresNoLocal(c->right);
  if (auto* u = dynamic_cast<UnarExpDesc*>(v)) return StoresNoLocal(u->operand);
  if (auto* c = dynamic_cast<CastValDesc*>(v)) return StoresNoLocal(c->operand);
  if (auto* i = dynamic_cast<InstanceOfValDesc*>(v)) return StoresNoLocal(i->operand);
  if (auto* a = dynamic_cast<ArrElemValDesc*>(v)) return StoresNoLocal(a->array) && StoresNoLocal(a->index);
  if (auto* n = dynamic_cast<ArrLenValDesc*>(v)) return StoresNoLocal(n->array);
  if (auto* n = dynamic_cast<NewArrValDesc*>(v)) return StoresNoLocal(n->count);
  if (auto* g = dynamic_cast<GetFieldValDesc*>(v)) return StoresNoLocal(g->object);
  if (auto* call = dynamic_cast<InvokeValDesc*>(v)) {
    if (!StoresNoLocal(call->receiver)) return false;
    if (call->args != nullptr)
      for (ValueDesc* a : *call->args)
        if (!StoresNoLocal(a)) return false;
    return true;
  }
  return false;
}

bool ConditionStoresNoLocal(const CondJumpDesc* c) {
  if (auto* simple = dynamic_cast<const SimpleCondDesc*>(c)) return StoresNoLocal(simple->left) && StoresNoLocal(simple->right);
  if (auto* compound = dynamic_cast<const CompoundCondDesc*>(c))
    return ConditionStoresNoLocal(compound->first) && ConditionStoresNoLocal(compound->second);
  return false;
}

namespace {

// Whether each value of the stack that a stack waiting at a join shares
// was computed before the statement whose jump left that stack began: a
// temporary assigned where the value's code was then comes before the
// jump.  A value the condition tests itself (dup, ifnonnull) is not.  A
// variable loaded again since carries the stamps of the last load (its
// record is shared by its loads), but is read before the first jump that
// left it waiting when it is saved (JumpHoldingLocal).  Stacks left behind
// for a target already passed wait for nothing (a local's record on them
// is the one the stack holds now).
bool ComputedBeforeJumps(const MethodState& st) {
  ValStackDesc* stack = st.opStack;
  for (const StackItemDesc* s = st.savedStacks; s != nullptr; s = s->next) {
    const OperatorDesc* jump = JumpOf(s);
    ValStackDesc* waiting = s->stack;
    if (waiting == nullptr || waiting == stack || s->target < st.pc) continue;
    for (std::int32_t d = 0; d < stack->Size() && d < waiting->Size(); ++d) {
      Vectors::Object entry = stack->At(d);
      if (entry == nullptr || entry != waiting->At(d) || nc::Is<TempVarDesc>(entry) || nc::Is<NewObjDesc>(entry))
        continue;
      if (nc::Is<VarDesc>(entry) && JumpHoldingLocal(st, d) != nullptr) continue;
      if (jump == nullptr || nc::Guard<ValueDesc>(entry)->pc >= jump->firstPc) return false;
    }
  }
  return true;
}

}  // namespace

// The values below are saved in temporaries, in their order, unless none
// of them can be changed by the statement or run any code of its own.  A
// local below changes only when the statement stores one.  Within a
// condition the stacks waiting for its other arms take the temporaries as
// well; values computed within the condition's own code are left to the
// join of its arms.
void SaveBelowStatement(MethodState& st, bool keepsLocals) {
  if (!ComputedBeforeJumps(st)) return;
  ValStackDesc* stack = nc::Nil(st.opStack);
  for (std::int32_t d = 0; d < stack->Size(); ++d) {
    Vectors::Object entry = stack->At(d);
    if (entry == nullptr || nc::Is<TempVarDesc>(entry) || nc::Is<NewObjDesc>(entry) || nc::Is<ConstantDesc>(entry) ||
        nc::Is<StrDesc>(entry) || nc::Is<NullValDesc>(entry) || (keepsLocals && nc::Is<VarDesc>(entry)))
      continue;
    SpillStack(st);
    return;
  }
}

namespace {

// The values left on the stack below a discarded value are evaluated
// before it (a[i % a.length] = new StringBuffer().append(g() & false)
// discards g(), which must not run before a.length throws): when its
// statement could throw or change one of them, they are saved.
void SaveBelowDiscarded(MethodState& st, ValueDesc* v) {
  if (!Quiet(v)) SaveBelowStatement(st, StoresNoLocal(v));
}

}  // namespace

void PopStatement(MethodState& st, ValueDesc* v) {
  SaveBelowDiscarded(st, nc::Nil(v));
  AppendStatement(st, DiscardOf(v));
}

// ---------------------------------------------------------------------------
// Handlers

namespace {

constexpr std::int32_t kLoadCodes[5] = {kIntType, kLongType, kFloatType, kDoubleType, kRefType};
constexpr std::int32_t kArrayCodes[8] = {kIntType, kLongType,  kFloatType, kDoubleType,
                                         kRefType, kByteType, kCharType,  kShortType};

bool Wide(std::int32_t typeCode) { return typeCode == kLongType || typeCode == kDoubleType; }

// An int local used in arithmetic is never narrowed.
void NotBoolean(ValueDesc* v) {
  if (auto* var = dynamic_cast<VarDesc*>(v); var != nullptr && var->range != nullptr) var->range->narrowable = false;
}

// A binary operation of the operands on the stack, each of one slot or of
// two (a long or double); a two-slot result gets its filler.
ExpressionDesc* BinaryOf(MethodState& st, std::uint8_t code, std::int32_t typeCode, bool wideLeft, bool wideRight) {
  if (wideRight) PopFiller(st);
  ValueDesc* right = nc::Nil(PopValue(st));
  if (wideLeft) PopFiller(st);
  ValueDesc* left = nc::Nil(PopValue(st));
  auto* e = New<ExpressionDesc>();
  e->op = code;
  e->left = left;
  e->right = right;
  e->sig = TypeOfCode(typeCode);
  return e;
}

void BinaryOp(MethodState& st, std::uint8_t code, std::int32_t typeCode) {
  ExpressionDesc* e = BinaryOf(st, code, typeCode, false, false);
  NotBoolean(e->left);
  NotBoolean(e->right);
  PushValue(st, e);
  e->hasCall = e->left->hasCall || e->right->hasCall;
}

void WideBinaryOp(MethodState& st, std::uint8_t code, std::int32_t typeCode) {
  PushValue(st, BinaryOf(st, code, typeCode, true, true));
  PushFiller(st);
}

// A long shifted by an int count.
void LongShift(MethodState& st, std::uint8_t code) {
  ExpressionDesc* e = BinaryOf(st, code, kLongType, true, false);
  NotBoolean(e->right);
  PushValue(st, e);
  PushFiller(st);
}

void UnaryOp(MethodState& st, std::uint8_t code, std::int32_t typeCode, bool fromWide) {
  if (fromWide) PopFiller(st);
  ValueDesc* operand = nc::Nil(PopValue(st));
  auto* u = New<UnarExpDesc>();
  u->op = code;
  u->operand = operand;
  u->typeCode = typeCode;
  u->sig = TypeOfCode(typeCode);
  if (code == kNeg && !fromWide) NotBoolean(operand);
  PushValue(st, u);
  if (Wide(typeCode)) PushFiller(st);
}

// ldc and ldc_w load one-slot constants, ldc2_w two-slot ones.
void Ldc(MethodState& st, std::int32_t index, bool twoSlot) {
  const std::uint16_t tag = PoolEntry(st.cls, index).tag;
  if (tag == JavaClassParser::kClass) Refuse("ldc of a Class constant");
  const bool wideConstant = tag == JavaClassParser::kLong || tag == JavaClassParser::kDouble;
  NC_ASSERT(wideConstant == twoSlot);  // ldc2_w loads longs and doubles, ldc the others
  LoadConst(st, index);
  if (twoSlot) PushFiller(st);
}

void DupOp(MethodState& st) {
  Vectors::Object top = st.opStack->Top();
  auto* t = nc::Guard<ValueDesc>(top);  // not the upper half of a long or double
  const std::int32_t next = NextOpcode(st);
  const bool storedOrRead = (next >= 0x36 && next <= 0x4e) || next == 0xb3 || next == 0xb4;
  if (nc::Is<NewArrValDesc>(t) || nc::Is<MNewArrValDesc>(t) || (t->hasCall && !storedOrRead)) {
    ValueDesc* d = DupTemp(st, t);
    PopValue(st);
    PushValue(st, d);
    PushValue(st, d);
  } else {
    st.opStack->Push(t);
  }
}

void DupX1Op(MethodState& st) {
  const std::int32_t next = NextOpcode(st);
  ValStackDesc* s = st.opStack;
  Vectors::Object a = s->Pop();
  Vectors::Object b = s->Pop();
  if (next == 0xb8 && a != nullptr && nc::Guard<ValueDesc>(a)->hasCall) a = DupTemp(st, static_cast<ValueDesc*>(a));
  s->Push(a);
  s->Push(b);
  s->Push(a);
}

// The other stack instructions move entries as they are, fillers included.
void StackOp(MethodState& st, std::int32_t opcode) {
  ValStackDesc* s = st.opStack;
  switch (opcode) {
    case 0x5b: {  // dup_x2
      Vectors::Object a = s->Pop(), b = s->Pop(), c = s->Pop();
      for (Vectors::Object x : {a, c, b, a}) s->Push(x);
      break;
    }
    case 0x5c: {  // dup2
      Vectors::Object below = s->At(s->Size() - 2);
      Vectors::Object top = s->Top();
      s->Push(below);
      s->Push(top);
      break;
    }
    case 0x5d: {  // dup2_x1
      Vectors::Object a = s->Pop(), b = s->Pop(), c = s->Pop();
      for (Vectors::Object x : {b, a, c, b, a}) s->Push(x);
      break;
    }
    case 0x5e: {  // dup2_x2
      Vectors::Object a = s->Pop(), b = s->Pop(), c = s->Pop(), d = s->Pop();
      for (Vectors::Object x : {b, a, d, c, b, a}) s->Push(x);
      break;
    }
    default: {  // swap
      Vectors::Object a = s->Pop(), b = s->Pop();
      s->Push(a);
      s->Push(b);
    }
  }
}

// pop2: a long or double goes as one value; two one-slot values each make
// their statement, the lower one first, so that no discarded call is lost.
void Pop2(MethodState& st) {
  ValStackDesc* s = st.opStack;
  if (!s->Empty() && s->Top() == nullptr) {
    s->Pop();
    if (s->Empty()) AppendStatement(st, New<NullOpDesc>());
    else PopStatement(st, PopValue(st));
    return;
  }
  if (s->Empty()) {
    AppendStatement(st, New<NullOpDesc>());
    return;
  }
  ValueDesc* upper = PopValue(st);
  const std::int32_t upperStart = st.startStamp;
  ValueDesc* lower = nc::Nil(PopValue(st));  // two one-slot values
  SaveBelowDiscarded(st, Quiet(lower) ? nc::Nil(upper) : lower);
  OperatorDesc* first = DiscardOf(lower);
  first->pc = st.stmtStart;
  AppendOperator(st, first);
  OperatorDesc* second = DiscardOf(upper);
  second->pc = std::max(upperStart, first->pc + 1);
  st.startStamp = upperStart;
  st.stmtStart = st.pc;
  AppendOperator(st, second);
}

// A copy of the operand stack waits for a switch target.
void SaveStackForTarget(MethodState& st, std::int32_t target) {
  auto* s = New<StackItemDesc>();
  s->stack = NewValStack();
  s->stack->Copy(st.opStack);
  s->context = st.condContext;
  s->mark = st.stmtStart;
  s->target = target;
  SaveStack(st, s);
}

void SaveStackForTargets(MethodState& st, SwitchOpDesc* sw) {
  if (st.opStack->Empty()) return;
  SaveStackForTarget(st, sw->defaultPc);
  if (sw->casePcs != nullptr)
    for (std::int32_t pc : *sw->casePcs) SaveStackForTarget(st, pc);
}

void GotoOp(MethodState& st, std::int32_t at, bool wide) {
  const std::int32_t offset = wide ? ReadU32(st) : SignedShort(ReadU16(st));
  auto* g = New<GotoOpDesc>();
  g->targetPc = CodeReader{st, st.CodeLength()}.Target(at, offset);
  if (!st.opStack->Empty()) {
    st.valueJoins.Set(g->targetPc);
    if (st.condContext == nullptr) SpillStack(st);
  }
  if (st.pc < g->targetPc) {  // the values wait for the target
    auto* s = New<StackItemDesc>();
    s->stack = st.opStack;
    s->jump = g;
    s->context = st.condContext;
    s->mark = st.stmtStart;
    s->target = g->targetPc;
    SaveStack(st, s);
    st.opStack = nullptr;
    std::int32_t left = Marked(st, at);  // the walk ends with the last of them
    for (StackItemDesc* i = st.savedStacks; i != nullptr && left > 0; i = i->next) {
      if (i->mark != at) continue;
      --left;
      Remark(st, i, g->targetPc);
    }
  }
  g->pc = at;
  st.stmtStart = st.pc;
  g->flags |= kTransfers;
  st.condBarriers.Set(g->targetPc);
  AppendOperator(st, g);
}

void JsrOp(MethodState& st, std::int32_t at, bool wide) {
  const std::int32_t offset = wide ? ReadU32(st) : SignedShort(ReadU16(st));
  if (!st.opStack->Empty()) Refuse("jsr with values on the operand stack");
  auto* j = New<JsrOpDesc>();
  j->targetPc = CodeReader{st, st.CodeLength()}.Target(at, offset);
  j->pc = at;
  st.stmtStart = st.pc;
  j->flags |= kDropped | kNeverLabelled;
  AppendOperator(st, j);
}

void RetOp(MethodState& st, std::int32_t slot) {
  CheckLocal(st, slot, kRefType);
  auto* r = New<RetOpDesc>();
  r->slot = slot;
  r->flags |= kTransfers | kDropped | kNeverLabelled;
  AppendStatement(st, r);
}

void TableSwitchOp(MethodState& st, std::int32_t at) {
  const CodeReader in{st, st.CodeLength()};
  const SwitchOperands s = in.Switch(at);
  auto* sw = New<TableSwitchOpDesc>();
  sw->key = nc::Nil(PopValue(st));
  sw->defaultPc = in.Target(at, s.defaultOffset);
  sw->low = s.low;
  sw->high = s.high;
  sw->casePcs = NewOpenArray<std::int32_t>(static_cast<std::size_t>(s.count));
  for (std::int64_t i = 0; i < s.count; ++i)
    (*sw->casePcs)[static_cast<std::size_t>(i)] = in.Target(at, in.CaseOffset(s, i));
  st.pc = in.Next(s.end);
  SaveStackForTargets(st, sw);
  sw->flags |= kTransfers;
  AppendStatement(st, sw);
}

void LookupSwitchOp(MethodState& st, std::int32_t at) {
  const CodeReader in{st, st.CodeLength()};
  const SwitchOperands s = in.Switch(at);
  ValueDesc* key = nc::Nil(PopValue(st));
  const std::int32_t defaultPc = in.Target(at, s.defaultOffset);
  st.pc = in.Next(s.end);
  if (s.count == 0) {
    // Only a default: the key is evaluated and control goes there.
    auto* p = New<PopOpDesc>();
    p->value = key;
    p->pc = st.stmtStart;
    AppendOperator(st, p);
    auto* g = New<GotoOpDesc>();
    g->targetPc = defaultPc;
    g->pc = p->pc + 1;
    st.stmtStart = st.pc;
    g->flags |= kTransfers;
    if (!st.opStack->Empty()) SaveStackForTarget(st, defaultPc);
    AppendOperator(st, g);
    return;
  }
  auto* sw = New<LookupSwitchOpDesc>();
  sw->key = key;
  sw->defaultPc = defaultPc;
  sw->npairs = static_cast<std::int32_t>(s.count);
  sw->keys = NewOpenArray<std::int32_t>(static_cast<std::size_t>(s.count));
  sw->casePcs = NewOpenArray<std::int32_t>(static_cast<std::size_t>(s.count));
  for (std::int64_t i = 0; i < s.count; ++i) {
    (*sw->keys)[static_cast<std::size_t>(i)] = in.CaseKey(s, i);
    (*sw->casePcs)[static_cast<std::size_t>(i)] = in.Target(at, in.CaseOffset(s, i));
  }
  // The values left on the stack wait for every target, as for a
  // tableswitch.
  SaveStackForTargets(st, sw);
  sw->flags |= kTransfers;
  AppendStatement(st, sw);
}

void ReturnOp(MethodState& st, std::int32_t at, bool withValue) {
  auto* r = New<ReturnOpDesc>();
  if (withValue) {
    ValueDesc* v = nc::Nil(PopValue(st));
    RefineType(st, v, st.retSig);
    r->value = v;
    r->pc = st.stmtStart;
  } else if (st.retSig == nullptr || st.retSig->Text() != "V") {
    AppendStatement(st, New<NullOpDesc>());
    st.opStack = nullptr;
    return;
  } else {
    r->pc = at;
  }
  r->retSig = st.retSig;
  st.stmtStart = st.pc;
  r->flags |= kTransfers;
  AppendOperator(st, r);
  st.opStack = nullptr;
}

void ThrowOp(MethodState& st) {
  if (!st.opStack->Empty()) {
    auto* t = New<ThrowOpDesc>();
    ValueDesc* v = nc::Nil(PopValue(st));
    RefineType(st, v, ThrowableSig);
    t->value = v;
    t->flags |= kTransfers;
    AppendStatement(st, t);
  } else {
    // Only a handler that receives no exception value throws nothing.
    if (FindBlock(st, st.stmtStart)->reached) Refuse("athrow of an empty operand stack in reached code");
    AppendStatement(st, New<NullOpDesc>());
  }
  st.opStack = nullptr;
}

template <class Monitor>
void MonitorOp(MethodState& st) {
  auto* m = New<Monitor>();
  m->object = nc::Nil(PopValue(st));
  m->flags |= kDropped | kNeverLabelled;
  AppendStatement(st, m);
  // A monitorexit right after its monitorenter is an empty synchronized
  // block that no handler guards (ecj's code for synchronized (x) {}): no
  // region makes it a synchronized statement, so the enter stands for the
  // whole block, which still evaluates x, fails on null and takes and
  // releases the lock; a jump may reach it.
  if constexpr (std::is_same_v<Monitor, MonitorExitOpDesc>) {
    if (auto* enter = dynamic_cast<MonitorEnterOpDesc*>(m->prev))
      enter->flags &= ~static_cast<std::uint32_t>(kDropped | kNeverLabelled);
  }
}

void LoadOp(MethodState& st, std::int32_t index, std::int32_t typeCode) {
  LoadLocal(st, index, typeCode);
  if (Wide(typeCode)) PushFiller(st);
}

void StoreOp(MethodState& st, std::int32_t index, std::int32_t typeCode) {
  if (Wide(typeCode)) PopFiller(st);
  StoreLocal(st, index, typeCode);
}

// The widened instruction: a 16-bit local index.
void WideOp(MethodState& st) {
  const std::int32_t o = ReadU8(st);
  st.opcode = static_cast<std::uint16_t>(o);
  st.operand = ReadU16(st);
  if (o >= 0x15 && o <= 0x19) {
    LoadOp(st, st.operand, kLoadCodes[o - 0x15]);
  } else if (o >= 0x36 && o <= 0x3a) {
    StoreOp(st, st.operand, kLoadCodes[o - 0x36]);
  } else if (o == op::kIinc) {
    st.operand2 = SignedShort(ReadU16(st));
    IncLocal(st, st.operand, st.operand2);
  } else if (o == op::kRet) {
    RetOp(st, st.operand);
  } else {
    Refuse("wide before an instruction without a local index");
  }
}

// The conversions 0x85..0x93: operator code, result type code, and whether
// the operand is a long or double.
struct Conversion {
  std::uint8_t code;
  std::int32_t result;
  bool fromWide;
};
constexpr Conversion kConversions[15] = {
    {kToLong, kLongType, false},   {kToFloat, kFloatType, false},  {kToDouble, kDoubleType, false},  // i2
    {kToInt, kIntType, true},      {kToFloat, kFloatType, true},   {kToDouble, kDoubleType, true},   // l2
    {kToInt, kIntType, false},     {kToLong, kLongType, false},    {kToDouble, kDoubleType, false},  // f2
    {kToInt, kIntType, true},      {kToLong, kLongType, true},     {kToFloat, kFloatType, true},     // d2
    {kToByte, kByteType, false},   {kToChar, kCharType, false},    {kToShort, kShortType, false},    // i2b c s
};

void Arithmetic(MethodState& st, std::int32_t o) {
  const std::int32_t k = o - 0x60;
  const std::int32_t kind = k % 4;  // int, long, float, double
  constexpr std::int32_t kTypes[4] = {kIntType, kLongType, kFloatType, kDoubleType};
  std::uint8_t code;
  switch (k / 4) {
    case 0: code = kAdd; break;
    case 1: code = kSub; break;
    case 2: code = kMul; break;
    case 3: code = kind < 2 ? kIntDiv : kRealDiv; break;
    default: code = kind < 2 ? kIntRem : kRealRem; break;
  }
  if (kind % 2 == 0) BinaryOp(st, code, kTypes[kind]);
  else WideBinaryOp(st, code, kTypes[kind]);
}

}  // namespace

void InterpretInstruction(MethodState& st) {
  SaveStackAtJoin(st);
  const std::int32_t at = st.pc;
  const std::int32_t o = st.CodeAt(at);
  st.opcode = static_cast<std::uint16_t>(o);
  if (o <= 0x11 || (o >= 0x57 && o <= 0x83) || (o >= 0x85 && o <= 0x98) || (o >= 0xac && o <= 0xb1) ||
      (o >= 0xbe && o <= 0xbf) || (o >= 0xc2 && o <= 0xc3) || o == 0xca || o == op::kUnreached)
    st.pc = at + 1;  // the one-byte instructions (bipush and sipush read on)
  switch (o) {
    case 0x00:
      if (st.opStack->Empty()) AppendStatement(st, New<NullOpDesc>());
      break;
    case 0x01: PushValue(st, New<NullValDesc>()); break;
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: PushInt(st, o - 3); break;
    case 0x09: case 0x0a:
      PushLong(st, o - 0x09, 0);
      PushFiller(st);
      break;
    case 0x0b: case 0x0c: case 0x0d: PushFloat(st, static_cast<float>(o - 0x0b)); break;
    case 0x0e: case 0x0f:
      PushDouble(st, o - 0x0e);
      PushFiller(st);
      break;
    case 0x10: PushInt(st, SignedByte(ReadU8(st))); break;
    case 0x11: PushInt(st, SignedShort(ReadU16(st))); break;
    case 0x12: st.pc = at + 1; Ldc(st, ReadU8(st), false); break;
    case 0x13: st.pc = at + 1; Ldc(st, ReadU16(st), false); break;
    case 0x14: st.pc = at + 1; Ldc(st, ReadU16(st), true); break;
    case 0x15: case 0x16: case 0x17: case 0x18: case 0x19:
      st.pc = at + 1;
      st.operand = ReadU8(st);
      LoadOp(st, st.operand, kLoadCodes[o - 0x15]);
      break;
    case 0x36: case 0x37: case 0x38: case 0x39: case 0x3a:
      st.pc = at + 1;
      st.operand = ReadU8(st);
      StoreOp(st, st.operand, kLoadCodes[o - 0x36]);
      break;
    case 0x57:
      if (st.opStack->Empty()) AppendStatement(st, New<NullOpDesc>());
      else PopStatement(st, PopValue(st));
      break;
    case 0x58: Pop2(st); break;
    case 0x59: DupOp(st); break;
    case 0x5a: DupX1Op(st); break;
    case 0x5b: case 0x5c: case 0x5d: case 0x5e: case 0x5f: StackOp(st, o); break;
    case 0x74: UnaryOp(st, kNeg, kIntType, false); break;
    case 0x75: UnaryOp(st, kNeg, kLongType, true); break;
    case 0x76: UnaryOp(st, kNeg, kFloatType, false); break;
    case 0x77: UnaryOp(st, kNeg, kDoubleType, true); break;
    case 0x78: case 0x7a: case 0x7c: BinaryOp(st, static_cast<std::uint8_t>(kShl + (o - 0x78) / 2), kIntType); break;
    case 0x79: case 0x7b: case 0x7d: LongShift(st, static_cast<std::uint8_t>(kShl + (o - 0x79) / 2)); break;
    case 0x7e: case 0x80: case 0x82: BinaryOp(st, static_cast<std::uint8_t>(kAnd + (o - 0x7e) / 2), kIntType); break;
    case 0x7f: case 0x81: case 0x83:
      WideBinaryOp(st, static_cast<std::uint8_t>(kAnd + (o - 0x7f) / 2), kLongType);
      break;
    case 0x84:
      st.pc = at + 1;
      st.operand = ReadU8(st);
      st.operand2 = SignedByte(ReadU8(st));
      IncLocal(st, st.operand, st.operand2);
      break;
    case 0x94: st.pc = at; CompareOp(st, true); break;
    case 0x95: case 0x96: st.pc = at; CompareOp(st, false); break;
    case 0x97: case 0x98: st.pc = at; CompareOp(st, true); break;
    case 0xa7: case 0xc8: st.pc = at + 1; GotoOp(st, at, o == 0xc8); break;
    case 0xa8: case 0xc9: st.pc = at + 1; JsrOp(st, at, o == 0xc9); break;
    case 0xa9: st.pc = at + 1; RetOp(st, ReadU8(st)); break;
    case 0xd1: st.pc = at + 1; RetOp(st, ReadU16(st)); break;
    case 0xaa: TableSwitchOp(st, at); break;
    case 0xab: LookupSwitchOp(st, at); break;
    case 0xac: case 0xae: case 0xb0: ReturnOp(st, at, true); break;
    case 0xad: case 0xaf:
      PopFiller(st);
      ReturnOp(st, at, true);
      break;
    case 0xb1: ReturnOp(st, at, false); break;
    case 0xb2: case 0xb4: st.pc = at + 1; GetFieldVal(st, ReadU16(st), o == 0xb2); break;
    case 0xb3: case 0xb5: st.pc = at + 1; PutFieldOp(st, ReadU16(st), o == 0xb3); break;
    case 0xb6: case 0xb7: case 0xb8: case 0xb9: {
      st.pc = at + 1;
      const std::int32_t index = ReadU16(st);
      if (o == 0xb9) st.pc += 2;  // the count byte and the zero byte
      CodeReader{st, st.CodeLength()}.Next(st.pc);
      InvokeOp(st, index, o == 0xb8, o == 0xb6 || o == 0xb9);
      break;
    }
    case 0xba: Refuse("invokedynamic");
    case 0xbb: st.pc = at + 1; NewObjectOp(st); break;
    case 0xbc: {
      st.pc = at + 1;
      const std::int32_t type = ReadU8(st);
      NC_ASSERT(type >= kBooleanType && type <= kLongType);  // a primitive element type
      NewArray(st, TypeOfCode(type));
      break;
    }
    case 0xbd: st.pc = at + 1; NewArray(st, ClassDescriptor(ClassNameAt(st.cls, ReadU16(st)))); break;
    case 0xbe: ArrayLength(st); break;
    case 0xbf: ThrowOp(st); break;
    case 0xc0: st.pc = at + 1; CheckCast(st, ReadU16(st)); break;
    case 0xc1: st.pc = at + 1; InstanceOf(st); break;
    case 0xc2: MonitorOp<MonitorEnterOpDesc>(st); break;
    case 0xc3: MonitorOp<MonitorExitOpDesc>(st); break;
    case 0xc4: st.pc = at + 1; WideOp(st); break;
    case 0xc5: {
      st.pc = at + 1;
      const std::int32_t index = ReadU16(st);
      st.operand2 = ReadU8(st);
      MultiNewArray(st, ClassDescriptor(ClassNameAt(st.cls, index)), st.operand2);
      break;
    }
    case 0xca: break;  // breakpoint
    case op::kUnreached: st.stmtStart = st.pc; break;
    default:
      if (o >= 0x1a && o <= 0x2d) {
        st.pc = at + 1;
        LoadOp(st, (o - 0x1a) % 4, kLoadCodes[(o - 0x1a) / 4]);
      } else if (o >= 0x2e && o <= 0x35) {
        st.pc = at + 1;
        ArrayElem(st, kArrayCodes[o - 0x2e]);
        if (o == 0x2f || o == 0x31) PushFiller(st);
      } else if (o >= 0x3b && o <= 0x4e) {
        st.pc = at + 1;
        StoreOp(st, (o - 0x3b) % 4, kLoadCodes[(o - 0x3b) / 4]);
      } else if (o >= 0x4f && o <= 0x56) {
        st.pc = at + 1;
        if (o == 0x50 || o == 0x52) PopFiller(st);
        StoreArrayElem(st, kArrayCodes[o - 0x4f]);
      } else if (o >= 0x60 && o <= 0x73) {
        Arithmetic(st, o);
      } else if (o >= 0x85 && o <= 0x93) {
        const Conversion& c = kConversions[o - 0x85];
        UnaryOp(st, c.code, c.result, c.fromWide);
      } else if ((o >= op::kIfeq && o <= op::kIfAcmpne) || o == op::kIfnull || o == op::kIfnonnull) {
        st.pc = at;
        SimpleCond(st, o, o < op::kIfIcmpeq || o == op::kIfnull || o == op::kIfnonnull);
      } else {
        Refuse("an opcode without a handler");
      }
  }
  st.stmtDone = st.stmtStart == st.pc;
  st.startStamp = st.pc;
  st.endStamp = st.pc;
  // A method uses no more stack than it declares.
  NC_ASSERT(st.opStack == nullptr || st.opStack->Size() <= st.MaxStack());
}

// ---------------------------------------------------------------------------
// The driver

namespace {

// The exception value at the handler that starts at st.pc (the first entry
// of the prepared table with that handler).  A handler that is never
// reached (its protected code lies in the dead arm of a condition the
// compiler found constant) gets none: its code was read as unreached, and
// a value left behind would fall into the stack of the code after it.
void PushHandlerValue(MethodState& st) {
  if (st.excTable == nullptr || st.pc >= st.CodeLength() || !FindBlock(st, st.pc)->reached) return;
  const std::vector<ExcepInfo>& table = *st.excTable;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].handlerPc != st.pc) continue;
    auto* e = New<ExcepValDesc>();
    if (table[i].catchType == 0) e->sig = nc::StrOf("Ljava/lang/Throwable;");
    else e->sig = nc::StrOf("L" + std::string(ClassNameAt(st.cls, table[i].catchType)->Text()) + ";");
    SaveStackAtJoin(st);
    (*nc::Nil(st.handlerValues.get()))[i] = e;
    PushValue(st, e);
    NC_ASSERT(st.opStack->Size() <= st.MaxStack());
    return;
  }
}

void Translate(MethodState& st) {
  st.hasSwitchOrHandlers = false;
  st.pc = 0;
  st.stmtStart = 0;
  st.startStamp = 0;
  st.endStamp = 0;
  ReadLocalVarTable(st);
  if (st.excTable != nullptr) {
    st.hasSwitchOrHandlers = true;
    MakeHandlers(st);
    st.handlerValues = NewOpenArray<ExcepValDesc*>(st.excTable->size());
  }
  st.opStack = NewValStack();
  st.opStack->InitCapacity(st.MaxStack());
  st.tempStack = New<Vectors::StackDesc>();
  st.tempStack->InitCapacity(st.MaxStack());
  st.opTail = nullptr;
  EnterHandlerOffsets(st);
  st.savedStacks = nullptr;
  st.waitingFor.clear();
  st.markedAt.clear();
  st.opHead = nullptr;
  FindJumpTargets(st);
  MakeBlocks(st);
  if (st.MaxLocals() > 0 && !st.debugNames) FindLocalUses(st);
  const std::int32_t length = st.CodeLength();
  for (std::int32_t p = 0; p < length; p = st.pc) {
    InterpretInstruction(st);
    NC_ASSERT(st.pc > p);
    PushHandlerValue(st);
  }
  st.assignHeads.clear();
  st.loadHeads.clear();
  NameVariables(st);
}

}  // namespace

OperatorDesc* MakeDataFlow(ClassInfo* cls, std::int32_t methodIndex, pcK::object_rec* module) {
  MethodState* st = NewMethodState(cls, methodIndex, module);
  try {
    Translate(*st);
  } catch (const nc::InternalFailure&) {
    // With "IgnoreErr" a failed method keeps the statements made so far.
    if (!nc::Nil(xiEnv::config)->OptionValue(nc::Chars("IgnoreErr"))) throw;
  }
  return st->opHead;
}

}  // namespace DataFlow
