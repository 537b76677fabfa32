// The class-file access of the translator, its options, and the operand
// stack, constant and statement-list primitives of the interpreter.
#include "natcomp/env/xiEnv.h"
#include "natcomp/translate/DataFlow.h"
#include "natcomp/translate/DataFlow_internal.h"

namespace DataFlow {

// ---------------------------------------------------------------------------
// Class-file access

AttributeInfo* FindAttribute(ClassInfo* cls, std::vector<AttributeInfo>& attributes, std::int32_t count,
                             std::span<const char> name) {
  NC_ASSERT(count >= 0 && static_cast<std::size_t>(count) <= attributes.size());
  const std::string_view wanted = nc::TextOf(name);
  for (std::int32_t i = 0; i < count; ++i) {
    AttributeInfo& a = attributes[static_cast<std::size_t>(i)];
    if (GetCPValue(cls, a.nameIndex)->Text() == wanted) return &a;
  }
  return nullptr;
}

const ConstantInfo& PoolEntry(ClassInfo* cls, std::int32_t index) {
  nc::Nil(cls);
  // Entry 0 is never used; the count as stored is one above the last entry.
  NC_ASSERT(index >= 1 && index < cls->constantPoolCount);
  return cls->constantPool[static_cast<std::size_t>(nc::Idx(index, cls->constantPool.size()))];
}

const ConstantInfo& PoolEntryOf(ClassInfo* cls, std::int32_t index, std::uint16_t tag) {
  const ConstantInfo& e = PoolEntry(cls, index);
  NC_ASSERT(e.tag == tag);  // an entry of the kind the instruction names
  return e;
}

nc::String GetCPValue(ClassInfo* cls, std::int32_t index) {
  const ConstantInfo& e = PoolEntry(cls, index);
  NC_ASSERT(e.tag == JavaClassParser::kUtf8 || e.tag == JavaClassParser::kUnicode);
  NC_ASSERT(e.text != nullptr);
  return e.text;
}

nc::String ClassNameAt(ClassInfo* cls, std::int32_t index) {
  return GetCPValue(cls, PoolEntryOf(cls, index, JavaClassParser::kClass).index2);
}

MemberRef MemberRefAt(ClassInfo* cls, std::int32_t index, std::uint16_t tag) {
  NC_ASSERT(tag == JavaClassParser::kFieldref || tag == JavaClassParser::kMethodref ||
            tag == JavaClassParser::kInterfaceMethodref);
  const ConstantInfo& ref = PoolEntryOf(cls, index, tag);
  const ConstantInfo& nt = PoolEntryOf(cls, ref.index2, JavaClassParser::kNameAndType);
  return {ClassNameAt(cls, ref.index1), GetCPValue(cls, nt.index2), GetCPValue(cls, nt.index1)};
}

// ---------------------------------------------------------------------------
// Options

TranslationOptions translateOpts;

void ini() {
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  translateOpts.optDecomp = config->OptionValue(nc::Chars("Decomp"));
  translateOpts.optDecompAgr = config->OptionValue(nc::Chars("DecompAgr"));
  translateOpts.optGensprintf = config->OptionValue(nc::Chars("gensprintf"));
}

// ---------------------------------------------------------------------------
// Operand stack and constants

namespace {

void Count(std::unordered_map<std::int32_t, std::int32_t>& counts, std::int32_t key, std::int32_t by) {
  auto it = counts.try_emplace(key, 0).first;
  it->second += by;
  NC_ASSERT(it->second >= 0);  // a stack leaves the list it was counted in
  if (it->second == 0) counts.erase(it);
}

std::int32_t CountOf(const std::unordered_map<std::int32_t, std::int32_t>& counts, std::int32_t key) {
  auto it = counts.find(key);
  return it != counts.end() ? it->second : 0;
}

}  // namespace

void SaveStack(MethodState& st, StackItemDesc* s) {
  s->next = st.savedStacks;
  st.savedStacks = s;
  Count(st.waitingFor, s->target, 1);
  Count(st.markedAt, s->mark, 1);
}

void Unsaved(MethodState& st, const StackItemDesc* s) {
  Count(st.waitingFor, s->target, -1);
  Count(st.markedAt, s->mark, -1);
}

std::int32_t Waiting(const MethodState& st, std::int32_t target) { return CountOf(st.waitingFor, target); }

std::int32_t Marked(const MethodState& st, std::int32_t mark) { return CountOf(st.markedAt, mark); }

void Retarget(MethodState& st, StackItemDesc* s, std::int32_t target) {
  Count(st.waitingFor, s->target, -1);
  s->target = target;
  Count(st.waitingFor, target, 1);
}

void Remark(MethodState& st, StackItemDesc* s, std::int32_t mark) {
  Count(st.markedAt, s->mark, -1);
  s->mark = mark;
  Count(st.markedAt, mark, 1);
}

void PushValue(MethodState& st, ObjectDesc* value) {
  ValueDesc* v = nullptr;
  if (value != nullptr) {
    v = nc::Guard<ValueDesc>(value);  // only values go on the operand stack
    v->startPc = st.startStamp;
    v->pc = st.endStamp;
  }
  nc::Nil(st.opStack)->Push(v);
  // The walk ends with the last of them.
  std::int32_t left = Waiting(st, st.stmtStart);
  for (StackItemDesc* s = st.savedStacks; s != nullptr && left > 0; s = s->next) {
    if (s->target != st.stmtStart) continue;
    --left;
    Retarget(st, s, st.pc);
    nc::Nil(s->stack)->Push(v);
  }
}

// The upper half of the long or double that the instruction just pushed.
// A saved stack that the push took along (a jump that lands on the
// instruction, whose arm's value it is) gets the filler as well: the value
// tops it, and it waits for the next instruction now.
void PushFiller(MethodState& st) {
  Vectors::Object value = nc::Nil(st.opStack)->Top();
  st.opStack->Push(nullptr);
  if (value == nullptr || !Waiting(st, st.pc)) return;
  for (StackItemDesc* s = st.savedStacks; s != nullptr; s = s->next) {
    if (s->target != st.pc || nc::Nil(s->stack)->Empty() || s->stack->Top() != value) continue;
    s->stack->Push(nullptr);
  }
}

ValueDesc* PopValue(MethodState& st) {
  Vectors::Object top = nc::Nil(st.opStack)->Pop();
  if (top == nullptr) return nullptr;
  auto* v = nc::Guard<ValueDesc>(top);
  // The mark only moves back: a copy that dup_x1 or dup_x2 put below
  // the operands of a store began after them, and the store's value
  // begins where its first operand does.
  if (v->startPc >= st.stmtStart && v->startPc < st.startStamp) st.startStamp = v->startPc;
  return v;
}

void PushInt(MethodState& st, std::int32_t v) {
  auto* c = New<IntegerDesc>();
  c->value = v;
  PushValue(st, c);
}

void PushLong(MethodState& st, std::int32_t low, std::int32_t high) {
  auto* c = New<LongDesc>();
  c->value = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
                                       static_cast<std::uint32_t>(low));
  c->sig = TypeOfCode(kLongType);
  PushValue(st, c);
}

void PushFloat(MethodState& st, float v) {
  auto* c = New<FloatDesc>();
  c->value = v;
  c->sig = TypeOfCode(kFloatType);
  PushValue(st, c);
}

void PushDouble(MethodState& st, double v) {
  auto* c = New<DoubleDesc>();
  c->value = v;
  c->sig = TypeOfCode(kDoubleType);
  PushValue(st, c);
}

void PushString(MethodState& st, const nc::String& text) {
  auto* c = New<StrDesc>();
  c->text = text;
  c->sig = nc::StrOf("Ljava/lang/String;");
  PushValue(st, c);
}

void LoadConst(MethodState& st, std::int32_t index) {
  const ConstantInfo& e = PoolEntry(st.cls, index);
  switch (e.tag) {
    case JavaClassParser::kUtf8:
    case JavaClassParser::kUnicode: PushString(st, GetCPValue(st.cls, index)); return;
    case JavaClassParser::kInteger: PushInt(st, e.low); return;
    case JavaClassParser::kFloat: PushFloat(st, e.floatValue); return;
    case JavaClassParser::kLong: PushLong(st, e.low, e.high); return;
    case JavaClassParser::kDouble: PushDouble(st, e.doubleValue); return;
    case JavaClassParser::kString: PushString(st, GetCPValue(st.cls, e.index1)); return;
    case JavaClassParser::kClass: Refuse("ldc of a Class constant");
    default: Refuse("ldc of an entry that is no constant");
  }
}

// ---------------------------------------------------------------------------
// Statement list

void AppendOperator(MethodState& st, OperatorDesc* o) {
  nc::Nil(o);
  if (st.opTail != nullptr) {
    auto* c = dynamic_cast<CondJumpDesc*>(st.opTail);
    if (c != nullptr && !nc::Is<CondJumpDesc>(o)) st.condBarriers.Set(c->targetPc);
    o->prev = st.opTail;
    st.opTail->next = o;
    st.opTail = o;
  } else {
    st.opHead = o;
    st.opTail = o;
  }
  o->firstPc = st.startStamp;
  o->lastPc = st.endStamp;
}

void InsertOperator(MethodState& st, OperatorDesc* o, std::int32_t key) {
  nc::Nil(o);
  if (st.opTail == nullptr) {
    st.opHead = o;
    st.opTail = o;
    return;
  }
  OperatorDesc* after = st.opTail;
  while (after != nullptr && after->firstPc >= key) after = after->prev;
  OperatorDesc* before = after != nullptr ? after->next : st.opHead;
  if (nc::Is<NullOpDesc>(o) && before != nullptr && before->pc == o->pc) {
    o->flags |= kDropped;
    return;
  }
  o->prev = after;
  o->next = before;
  if (after != nullptr) after->next = o;
  else st.opHead = o;
  if (before != nullptr) before->prev = o;
  else st.opTail = o;
}

std::int32_t SignedByte(std::int32_t v) { return v >= 128 ? v - 256 : v; }

std::int32_t SignedShort(std::int32_t v) { return v >= 32768 ? v - 65536 : v; }

bool CanFoldLast(MethodState& st, std::int32_t p) {
  if (st.opStack == nullptr || st.opStack->Empty() || !st.stmtDone || st.opHead == nullptr) return false;
  if (p >= 0 && p < st.CodeLength() && st.jumpTargets.Get(p)) return false;
  if (st.pc < 0 || st.pc >= st.CodeLength()) return true;  // no next instruction
  const std::uint8_t next = st.CodeAt(st.pc);
  return next != op::kMonitorEnter && (next < op::kDup || next > op::kSwap);
}

}  // namespace DataFlow
