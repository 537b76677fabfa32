// Shared inside DataFlow: checked reading of a method's code.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>
#include <vector>

#include "natcomp/translate/DataFlow.h"

namespace DataFlow {

// Calls f on every value record directly inside v: operands, arguments, the
// values a condition inside it compares, the variable an assignment or an
// increment writes.  FALSE (after calling f on none) for a record of a kind
// not known here; TRUE for constants, variables, temporaries and other
// records without operands.
template <class F>
bool ForEachOperand(ValueDesc* v, F f) {
  if (v == nullptr || nc::Is<ConstantDesc>(v) || nc::Is<StrDesc>(v) || nc::Is<NullValDesc>(v) ||
      nc::Is<VarDesc>(v) || nc::Is<TempVarDesc>(v) || nc::Is<NewObjDesc>(v) || nc::Is<ExcepValDesc>(v))
    return true;
  auto all = [&](OpenArray<ValueDesc*>& a) {
    if (a)
      for (ValueDesc* x : *a) f(x);
  };
  // The values a condition compares; FALSE for a condition of a kind not known here.
  auto cond = [&](auto& self, CondJumpDesc* c) -> bool {
    if (auto* s = dynamic_cast<SimpleCondDesc*>(c)) {
      f(s->left);
      f(s->right);
      return true;
    }
    if (auto* k = dynamic_cast<CompoundCondDesc*>(c)) return self(self, k->first) && self(self, k->second);
    return c == nullptr;
  };
  if (auto* x = dynamic_cast<VarCastDesc*>(v)) f(x->operand);
  else if (auto* x = dynamic_cast<ExpressionDesc*>(v)) f(x->left), f(x->right);
  else if (auto* x = dynamic_cast<UnarExpDesc*>(v)) f(x->operand);
  else if (auto* x = dynamic_cast<CastValDesc*>(v)) f(x->operand);
  else if (auto* x = dynamic_cast<CompValDesc*>(v)) f(x->left), f(x->right);
  else if (auto* x = dynamic_cast<InstanceOfValDesc*>(v)) f(x->operand);
  else if (auto* x = dynamic_cast<IfExprDesc*>(v)) return cond(cond, x->cond) && (f(x->thenVal), f(x->elseVal), true);
  else if (auto* x = dynamic_cast<AssignValDesc*>(v)) f(x->var), f(x->value);
  else if (auto* x = dynamic_cast<IncValDesc*>(v)) f(x->var);
  else if (auto* x = dynamic_cast<FIncValDesc*>(v)) f(x->var);
  else if (auto* x = dynamic_cast<TempAssignValDesc*>(v)) f(x->value);
  else if (auto* x = dynamic_cast<ArrElemValDesc*>(v)) f(x->array), f(x->index);
  else if (auto* x = dynamic_cast<ArrLenValDesc*>(v)) f(x->array);
  else if (auto* x = dynamic_cast<ArrStoreValDesc*>(v)) f(x->array), f(x->index), f(x->value);
  else if (auto* x = dynamic_cast<AgregateValDesc*>(v)) all(x->elements);
  else if (auto* x = dynamic_cast<GetFieldValDesc*>(v)) f(x->object);
  else if (auto* x = dynamic_cast<PutFieldValDesc*>(v)) f(x->object), f(x->value);
  else if (auto* x = dynamic_cast<InvokeValDesc*>(v)) f(x->receiver), all(x->args);
  else if (auto* x = dynamic_cast<NewArrValDesc*>(v)) f(x->count);
  else if (auto* x = dynamic_cast<MNewArrValDesc*>(v)) all(x->dims);
  else return false;
  return true;
}

// The operands of a tableswitch or lookupswitch, their count checked
// against the code.
struct SwitchOperands {
  bool table = false;
  std::int32_t defaultOffset = 0;
  std::int32_t low = 0;   // tableswitch
  std::int32_t high = 0;  // tableswitch
  std::int64_t count = 0;  // case entries (high - low + 1, or npairs)
  std::int64_t first = 0;  // offset of the first entry
  std::int64_t stride = 0;
  std::int64_t end = 0;    // offset after the instruction
};

// Reads operands of a method's code.  Every read outside the code, every
// branch target outside it and every instruction that does not end inside
// it is an internal failure.  Operands are big-endian; a 16-bit branch
// offset is sign-extended, a 32-bit one signed.
struct CodeReader {
  const MethodState& st;
  std::int32_t length;

  std::int32_t U1(std::int64_t at) const;
  std::int32_t S2(std::int64_t at) const;
  std::int32_t S4(std::int64_t at) const;
  // start + offset, which must lie inside the code.
  std::int32_t Target(std::int32_t start, std::int32_t offset) const;
  // The offset after an instruction, which must not lie beyond the code.
  std::int32_t Next(std::int64_t pos) const;
  // The operands of the switch at `start`.
  SwitchOperands Switch(std::int32_t start) const;
  // The branch offset and the key of case entry i.
  std::int32_t CaseOffset(const SwitchOperands& s, std::int64_t i) const;
  std::int32_t CaseKey(const SwitchOperands& s, std::int64_t i) const;
  // Length of an instruction that is neither a branch, a switch nor wide
  // itself: the opcode and its operand bytes, doubled after wide.
  static std::int32_t PlainLength(std::int32_t opcode, bool wide);
};

// Checks an exception-table entry against the code: start and end at most
// the code length, the handler inside the code.
void CheckExceptionEntry(const MethodState& st, const ExcepInfo& e);

// Descriptor strings made at initialisation.
void InitDescriptors();

// A refusal of the translation: an internal failure whose text is the
// reason alone (the source place of the rule is kept in the record, not in
// the text, since the user reads the text as the class's error).
[[noreturn]] void Refuse(const char* reason,
                         const std::source_location& where = std::source_location::current());

// ---------------------------------------------------------------------------
// The interpreter's shared pieces

// Pops the upper half of a long or double, which must be a filler.
void PopFiller(MethodState& st);
// Reads the operand at st.pc and moves st.pc past it.
std::int32_t ReadU8(MethodState& st);
std::int32_t ReadU16(MethodState& st);
std::int32_t ReadU32(MethodState& st);
// The opcode at st.pc (the next instruction); -1 at the end of the code.
std::int32_t NextOpcode(const MethodState& st);
// The byte at offset `at`; -1 outside the code.
std::int32_t ByteAt(const MethodState& st, std::int64_t at);
// A local index of the code: it and, for a long or double (type code 7
// or 11), the slot above it must lie below max_locals.
void CheckLocal(const MethodState& st, std::int32_t index, std::int32_t typeCode);
// Appends a statement that begins at stmtStart; the next one begins at
// st.pc.
void AppendStatement(MethodState& st, OperatorDesc* o);
// The statement list ends before o (a statement of the list): o and the
// statements after it leave it.
void CutListBefore(MethodState& st, OperatorDesc* o);
// Whether the value's signature is "J" or "D".
bool IsWideValue(ObjectDesc* value);
// The parameter signatures of a method descriptor, in order.
std::vector<std::string_view> ParamSigs(const nc::String& descriptor);
// "L<name>;", or the name itself for an array class.
nc::String ClassDescriptor(const nc::String& name);
// Records the variable of the web of the slot's next store when that store
// is the instruction just interpreted.
void RecordWebVariable(MethodState& st, std::int32_t slot);
// The range of a reference variable, made (narrowable) when it has none; a
// range of another kind is an internal failure.
OVRangeDesc* ObjectRange(VarDesc* v);
// The variable a web's store belongs to (its leader's when merged).
AssignUseDesc* WebOf(AssignUseDesc* store);
// The first record of a slot without one (a ring of one).
VarDesc* FirstRecord(MethodState& st, std::int32_t slot, const nc::String& sig);
// Puts a new record into the slot's ring and makes it the slot's current one.
void InsertRecord(MethodState& st, std::int32_t slot, VarDesc* v);
// A duplicated value saved in a temporary (dup, dup_x1).
ValueDesc* DupTemp(MethodState& st, ValueDesc* v);
// The statement whose jump left a stack waiting at a join: its goto, or
// the condition of its context (a conditional jump's copy, or a switch's
// inside the condition's arm); NIL when none is known.
OperatorDesc* JumpOf(const StackItemDesc* s);
// Whether evaluating the value can neither call, throw nor store: a
// constant, a string or null, a variable or a caught exception.
bool Quiet(ValueDesc* v);
// Whether evaluating the value leaves every local as it was: FALSE for a
// value that holds an assignment or increment, or one of a kind not known
// here.
bool StoresNoLocal(ValueDesc* v);
// The same for the values a condition tests.
bool ConditionStoresNoLocal(const CondJumpDesc* c);
// A statement appended while values wait on the operand stack runs before
// they are evaluated: those it could change (keepsLocals: it stores no
// local) or that run code of their own are saved in temporaries first.
void SaveBelowStatement(MethodState& st, bool keepsLocals);
// For the local variable at depth d of the stack, when stacks waiting at
// joins ahead hold it there: the first of their jumps, before which the variable
// is read when it is saved; NIL when none holds it, or when that jump's
// condition tests the variable itself, may store a local and its code may
// duplicate a value (the load may then be a copy of the tested value,
// made within the condition after such a store).  A load that stays on
// the stack across a jump was made before the jump's condition, or within
// it for the value the condition tests and duplicates; only a statement
// stores a local while the stack holds a load of it, and such a statement
// saves the stack first: reading the variable anywhere between its load
// and that condition gives its value.
const OperatorDesc* JumpHoldingLocal(const MethodState& st, std::int32_t d);
// The statement of a discarded value (pop, pop2).  The values left below
// it on the stack that its evaluation could precede wrongly are saved in
// temporaries first, in their order.
void PopStatement(MethodState& st, ValueDesc* v);

// Conditions (jumps on conditions and comparisons).
void SimpleCond(MethodState& st, std::int32_t opcode, bool oneOperand);
void CompareOp(MethodState& st, bool twoSlot);

// Stores and increments.
void StoreLocal(MethodState& st, std::int32_t index, std::int32_t typeCode);
void IncLocal(MethodState& st, std::int32_t index, std::int32_t amount);
void StoreArrayElem(MethodState& st, std::int32_t typeCode);
void PutFieldOp(MethodState& st, std::int32_t index, bool isStatic);

// Objects, arrays, fields and calls.
void NewObjectOp(MethodState& st);
void NewArray(MethodState& st, const nc::String& elementSig);
void MultiNewArray(MethodState& st, const nc::String& arraySig, std::int32_t dims);
void ArrayElem(MethodState& st, std::int32_t typeCode);
void ArrayLength(MethodState& st);
void CheckCast(MethodState& st, std::int32_t index);
void InstanceOf(MethodState& st);
void GetFieldVal(MethodState& st, std::int32_t index, bool isStatic);
void InvokeOp(MethodState& st, std::int32_t index, bool isStatic, bool dispatched);

}  // namespace DataFlow
