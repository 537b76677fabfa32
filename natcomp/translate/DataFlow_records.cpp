// The records of the translation IR: their arena, copies, equality,
// constant signs and the operand stack; the per-method state.
#include <bit>
#include <cstring>

#include "natcomp/frontend/JUtil.h"
#include "natcomp/translate/DataFlow.h"
#include "natcomp/translate/DataFlow_internal.h"
#include "natcomp/util/Module.h"

namespace DataFlow {

namespace {

MethodState* current = nullptr;

}  // namespace

nc::Arena& Records() {
  static nc::Arena arena;
  return arena;
}

MethodState* Current() { return current; }

void ClearTables() {
  current = nullptr;
  Records().Reset();
}

// ---------------------------------------------------------------------------
// Constants

void ConstantDesc::Negate() {}

bool ConstantDesc::IsPositive() { return false; }

void FloatDesc::Negate() { value = std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) ^ 0x80000000u); }

bool FloatDesc::IsPositive() { return std::bit_cast<std::int32_t>(value) > 0; }

void DoubleDesc::Negate() {
  value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) ^ 0x8000000000000000ull);
}

bool DoubleDesc::IsPositive() {
  return static_cast<std::int32_t>(std::bit_cast<std::uint64_t>(value) >> 32) > 0;
}

// ---------------------------------------------------------------------------
// Values

bool GetFieldValDesc::Equals(ObjectDesc* other) {
  auto* f = nc::Cast<GetFieldValDesc>(other);
  return f != nullptr && f->object == object && f->owner == owner && f->sig == sig && f->name == name;
}

bool DupTempAssignValDesc::TakeFirstLowering() {
  if (lowered) return false;
  lowered = true;
  return true;
}

void DupTempAssignValDesc::MarkAssigned() {
  printed = true;
  lowered = true;
}

// Clones of array creations: only from a record of exactly the same type.
void NewArrValDesc::Copy(ObjectDesc* from) {
  if (from == nullptr || typeid(*from) != typeid(*this)) return;
  auto* a = static_cast<NewArrValDesc*>(from);
  sig = a->sig;
  count = a->count;
}

void MNewArrValDesc::Copy(ObjectDesc* from) {
  if (from == nullptr || typeid(*from) != typeid(*this)) return;
  auto* a = static_cast<MNewArrValDesc*>(from);
  sig = a->sig;
  dims = a->dims;
}

// ---------------------------------------------------------------------------
// Operand stack

namespace {

// A wrapper gives its variable the start stamp of its push back.
Vectors::Object Unwrap(Vectors::Object entry) {
  if (auto* w = nc::Cast<VarWrapperDesc>(entry)) {
    VarDesc* v = nc::Nil(w->wrapped);
    v->startPc = w->startPc;
    return v;
  }
  return entry;
}

}  // namespace

Vectors::Object ValStackDesc::At(std::int32_t index) { return Unwrap(StackDesc::At(index)); }

Vectors::Object ValStackDesc::Pop() { return Unwrap(StackDesc::Pop()); }

Vectors::Object ValStackDesc::Top() { return Unwrap(StackDesc::Top()); }

void ValStackDesc::Push(Vectors::Object obj) {
  if (auto* v = nc::Cast<VarDesc>(obj)) {
    auto* w = New<VarWrapperDesc>();
    w->startPc = v->startPc;
    w->wrapped = v;
    obj = w;
  }
  StackDesc::Push(obj);
}

ValStackDesc* NewValStack() {
  auto* s = New<ValStackDesc>();
  s->Init();
  return s;
}

// ---------------------------------------------------------------------------
// Operators: copies for clones

namespace {

// `from` as a T, or NIL when it is no T: every Copy does nothing then.
template <class T>
T* As(ObjectDesc* from) {
  return nc::Cast<T>(from);
}

}  // namespace

void OperatorDesc::Copy(ObjectDesc* from) {
  if (auto* o = As<OperatorDesc>(from)) {
    pc = o->pc;
    prev = o->prev;
    next = o->next;
  }
}

void AssignOperatorDesc::Copy(ObjectDesc* from) {
  OperatorDesc::Copy(from);
  if (auto* o = As<AssignOperatorDesc>(from)) {
    var = o->var;
    value = o->value;
  }
}

void IncOpDesc::Copy(ObjectDesc* from) {
  OperatorDesc::Copy(from);
  if (auto* o = As<IncOpDesc>(from)) {
    var = o->var;
    amount = o->amount;
  }
}

void ArrStoreOpDesc::Copy(ObjectDesc* from) {
  OperatorDesc::Copy(from);
  if (auto* o = As<ArrStoreOpDesc>(from)) {
    value = o->value;
    array = o->array;
    index = o->index;
    elemSig = o->elemSig;
  }
}

void PutFieldOpDesc::Copy(ObjectDesc* from) {
  OperatorDesc::Copy(from);
  if (auto* o = As<PutFieldOpDesc>(from)) {
    fieldSig = o->fieldSig;
    object = o->object;
    name = o->name;
    value = o->value;
    owner = o->owner;
  }
}

void InvokeOpDesc::Copy(ObjectDesc* from) {
  OperatorDesc::Copy(from);
  if (auto* o = As<InvokeOpDesc>(from)) call = o->call;
}

void ReturnOpDesc::Copy(ObjectDesc* from) {
  OperatorDesc::Copy(from);
  if (auto* o = As<ReturnOpDesc>(from)) {
    value = o->value;
    retSig = o->retSig;
  }
}

void ThrowOpDesc::Copy(ObjectDesc* from) {
  OperatorDesc::Copy(from);
  if (auto* o = As<ThrowOpDesc>(from)) value = o->value;
}

void MonitorEnterOpDesc::Copy(ObjectDesc* from) {
  OperatorDesc::Copy(from);
  if (auto* o = As<MonitorEnterOpDesc>(from)) object = o->object;
}

void MonitorExitOpDesc::Copy(ObjectDesc* from) {
  OperatorDesc::Copy(from);
  if (auto* o = As<MonitorExitOpDesc>(from)) object = o->object;
}

void GotoOpDesc::Copy(ObjectDesc* from) {
  OperatorDesc::Copy(from);
  if (auto* o = As<GotoOpDesc>(from)) {
    targetPc = o->targetPc;
    target = o->target;
  }
}

void JsrOpDesc::Copy(ObjectDesc* from) {
  OperatorDesc::Copy(from);
  if (auto* o = As<JsrOpDesc>(from)) {
    targetPc = o->targetPc;
    target = o->target;
  }
}

void RetOpDesc::Copy(ObjectDesc* from) {
  OperatorDesc::Copy(from);
  if (auto* o = As<RetOpDesc>(from)) slot = o->slot;
}

void TableSwitchOpDesc::Copy(ObjectDesc* from) {
  OperatorDesc::Copy(from);
  if (auto* o = As<TableSwitchOpDesc>(from)) {
    key = o->key;
    defaultPc = o->defaultPc;
    low = o->low;
    high = o->high;
    casePcs = o->casePcs;
  }
}

void LookupSwitchOpDesc::Copy(ObjectDesc* from) {
  OperatorDesc::Copy(from);
  if (auto* o = As<LookupSwitchOpDesc>(from)) {
    key = o->key;
    defaultPc = o->defaultPc;
    npairs = o->npairs;
    keys = o->keys;
    casePcs = o->casePcs;
  }
}

// ---------------------------------------------------------------------------
// Structures

nc::String StructureDesc::ToString() { nc::Abstract(); }

std::int32_t StructureDesc::EntryPc() { return -1; }

nc::String StructureDesc::Dump(std::int32_t) { nc::Abstract(); }

StructureDesc::Kind StructureDesc::StructureKind() { return Kind::kOther; }

OperatorDesc* StructureDesc::LoopBodyStart() { return nullptr; }

OperatorDesc* StructureDesc::BackwardJumpEnd() { return next; }

// ---------------------------------------------------------------------------
// Per-method state

std::int32_t MethodState::MaxLocals() const { return nc::Nil(codeInfo)->maxLocals; }

std::int32_t MethodState::MaxStack() const { return nc::Nil(codeInfo)->maxStack; }

std::int32_t MethodState::CodeLength() const {
  const CodeInfo& c = *nc::Nil(codeInfo);
  // The reader sizes the code array by the 32-bit length; a length that
  // does not fit an offset, or disagrees with the array, is not code.
  NC_ASSERT(c.codeLength == c.code.size() && c.codeLength <= 0x7fffffffu);
  return static_cast<std::int32_t>(c.codeLength);
}

std::uint8_t MethodState::CodeAt(std::int32_t at) const {
  const std::vector<std::uint8_t>& c = nc::Nil(codeInfo)->code;
  return c[static_cast<std::size_t>(nc::Idx(at, c.size()))];
}

MethodState* NewMethodState(ClassInfo* cls, std::int32_t methodIndex, pcK::object_rec* module) {
  nc::Nil(cls);
  auto& method = cls->methods[static_cast<std::size_t>(nc::Idx(methodIndex, cls->methods.size()))];
  AttributeInfo* code = FindAttribute(cls, method.attributes, method.attributesCount, nc::Chars("Code"));
  NC_ASSERT(code != nullptr && code->code != nullptr);  // a method with code
  auto* st = New<MethodState>();
  st->cls = cls;
  st->methodIndex = methodIndex;
  st->module = module;
  st->codeInfo = code->code.get();
  st->CodeLength();  // checks the length
  st->excTable = st->codeInfo->exceptionTableLength > 0 ? &st->codeInfo->exceptionTable : nullptr;
  if (st->excTable != nullptr) NC_ASSERT(st->excTable->size() == st->codeInfo->exceptionTableLength);
  st->valueJoins.Init();
  st->jumpTargets.Init();
  st->condBarriers.Init();
  current = st;
  return st;
}

// ---------------------------------------------------------------------------
// Initialisation

nc::String ThrowableSig;
nc::String ObjectSig;
nc::String ObjectSig2;

void Init() {
  NC_INIT_ONCE();
  Objects::Init();
  Vectors::Init();
  BitSet::Init();
  JavaClassParser::Init();
  JUtil::Init();
  InitDescriptors();
}

}  // namespace DataFlow
