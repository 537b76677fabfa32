// The interpreter's handlers of stores and of objects: local stores and
// increments, array element and field stores, allocations, element and
// field loads, casts, type tests and calls.
//
// A store decides from the shape of the operand stack whether it is a
// statement or a value that stays on the stack (x = y = v, x++ used as a
// value, a[i] += x, o.f++ used as a value); a load that directly follows a
// store into the same element or field turns that store back into a value.
// The local stores feed the value ranges and copies from which the
// variables are later typed.
#include <string>

#include "natcomp/env/xiEnv.h"
#include "natcomp/translate/DataFlow.h"
#include "natcomp/translate/DataFlow_internal.h"

namespace DataFlow {

namespace {

std::string_view TextOf(const nc::String& s) { return s == nullptr ? std::string_view() : s->Text(); }

char FirstChar(const nc::String& s) { return s != nullptr && s->TextLength() > 0 ? s->Text()[0] : '\0'; }

bool CheckIndexOn() { return (nc::Nil(xiEnv::config)->flags & 0x400) != 0; }

nc::String ArrayOf(const nc::String& element) { return nc::StrOf("[" + std::string(TextOf(element))); }

// x++ and x-- used as values: the stored value e (or the conversion around
// it) adds a constant to the old value w.
ValueDesc* Increment(ValueDesc* e, ValueDesc* w, const nc::String& sig) {
  ValueDesc* inner = e;
  if (auto* u = dynamic_cast<UnarExpDesc*>(e)) inner = u->operand;
  auto* x = nc::Guard<ExpressionDesc>(inner);
  NC_ASSERT(x->left == w && (x->op == kAdd || x->op == kSub));  // old value plus or minus a constant
  auto* c = nc::Guard<ConstantDesc>(x->right);
  const bool minus = x->op == kSub;
  auto intIncrement = [&](std::uint32_t amount) {
    auto* inc = New<IncValDesc>();
    inc->var = w;
    inc->amount = static_cast<std::int32_t>(minus ? 0u - amount : amount);
    inc->postfix = true;
    inc->sig = sig;
    return inc;
  };
  if (auto* i = dynamic_cast<IntegerDesc*>(c)) return intIncrement(static_cast<std::uint32_t>(i->value));
  if (auto* l = dynamic_cast<LongDesc*>(c)) return intIncrement(static_cast<std::uint32_t>(l->value));
  if (minus) c->Negate();
  auto* inc = New<FIncValDesc>();
  inc->var = w;
  inc->amount = c;
  inc->postfix = true;
  inc->sig = sig;
  return inc;
}

// Whether the stored value v is the loaded value `old` (the very record a
// dup copied) plus or minus something: x++ used as a value.  Another load
// of the same variable, element or field below the store was read before
// it and stays a value of its own.
bool IncrementOf(ValueDesc* v, Vectors::Object old) {
  if (auto* u = dynamic_cast<UnarExpDesc*>(v)) v = u->operand;
  auto* e = dynamic_cast<ExpressionDesc*>(v);
  return e != nullptr && old != nullptr && static_cast<Vectors::Object>(e->left) == old &&
         (e->op == kAdd || e->op == kSub);
}

// Whether the stored value v is a conversion to a kind other than the
// variable's: x-- of a byte kept in an int local stores (byte) (x - 1),
// which an increment of the int would not narrow.
bool NarrowedBelow(ValueDesc* v, const VarDesc* var) {
  auto* u = dynamic_cast<UnarExpDesc*>(v);
  return u != nullptr && u->sig != nullptr && var->sig != nullptr && u->sig->Text() != var->sig->Text();
}

// Whether v is an expression (or a narrowing of one) whose left operand
// satisfies `same`: a compound assignment.
template <class Same>
bool IsCompound(ValueDesc* v, Same same) {
  if (auto* u = dynamic_cast<UnarExpDesc*>(v)) {
    if (u->op == kNeg) return false;
    v = u->operand;
  }
  auto* e = dynamic_cast<ExpressionDesc*>(v);
  return e != nullptr && same(e->left);
}

// s += "x" on an element or field compiles as
// new StringBuffer(String.valueOf(s)).append(...).toString(): the first
// argument of the constructor at the end of the receiver chain, when it is
// String.valueOf of an element or field access.
ValueDesc* ConcatenatedAccess(ValueDesc* v) {
  ValueDesc* r = v;
  while (auto* call = dynamic_cast<InvokeValDesc*>(r)) {
    if (TextOf(call->name) == "<init>") break;
    r = call->receiver;
  }
  auto* init = dynamic_cast<InvokeValDesc*>(r);
  if (init == nullptr || TextOf(init->name) != "<init>" || init->args == nullptr || init->args->empty()) return nullptr;
  auto* valueOf = dynamic_cast<InvokeValDesc*>(init->args->front());
  if (valueOf == nullptr || TextOf(valueOf->name) != "valueOf" || TextOf(valueOf->owner) != "java/lang/String" ||
      valueOf->args == nullptr || valueOf->args->empty())
    return nullptr;
  return valueOf->args->front();
}

// Whether evaluating the value may read local slot `slot`: FALSE only for
// values built of constants, temporaries, other locals and reads through
// them.
bool MayReadSlot(ValueDesc* v, std::int32_t slot) {
  if (v == nullptr || nc::Is<ConstantDesc>(v) || nc::Is<NullValDesc>(v) || nc::Is<TempVarDesc>(v)) return false;
  if (auto* var = dynamic_cast<VarDesc*>(v)) return var->slot == slot;
  if (auto* e = dynamic_cast<ExpressionDesc*>(v)) return MayReadSlot(e->left, slot) || MayReadSlot(e->right, slot);
  if (auto* u = dynamic_cast<UnarExpDesc*>(v)) return MayReadSlot(u->operand, slot);
  if (auto* a = dynamic_cast<ArrElemValDesc*>(v)) return MayReadSlot(a->array, slot) || MayReadSlot(a->index, slot);
  if (auto* n = dynamic_cast<ArrLenValDesc*>(v)) return MayReadSlot(n->array, slot);
  if (auto* g = dynamic_cast<GetFieldValDesc*>(v)) return g->object != nullptr && MayReadSlot(g->object, slot);
  return true;
}

// The read inside v (through conversions and operators) that `same`
// accepts; NIL when there is none.
template <class Same>
ValueDesc* ReadInside(ValueDesc* v, Same same) {
  if (v == nullptr) return nullptr;
  if (same(v)) return v;
  if (auto* u = dynamic_cast<UnarExpDesc*>(v)) return ReadInside(u->operand, same);
  if (auto* e = dynamic_cast<ExpressionDesc*>(v)) {
    ValueDesc* r = ReadInside(e->left, same);
    return r != nullptr ? r : ReadInside(e->right, same);
  }
  return nullptr;
}

TempAssignValDesc* SaveInTemp(MethodState& st, ValueDesc* value, const nc::String& sig) {
  TempVarDesc* t = NewTemp(st, sig);
  auto* a = New<TempAssignValDesc>();
  a->temp = t;
  a->sig = t->sig;
  a->value = value;
  return a;
}

// An operand used as an object of some type.
ValueDesc* PopObject(MethodState& st) {
  ValueDesc* v = nc::Nil(PopValue(st));
  RefineType(st, v, ObjectSig);
  return v;
}

// The store just made (the last statement) becomes the value pushed in its
// place: the statement that it began continues.
void TakeBack(MethodState& st, OperatorDesc* store, ValueDesc* value) {
  st.stmtStart = store->pc;
  CutListBefore(st, store);
  PushValue(st, value);
}

// ---------------------------------------------------------------------------
// Value ranges of int variables

class RangeNotes {
public:
  RangeNotes(RangeDesc& r, VarDesc* stored) : r_(r), stored_(stored) {}

  void Note(ValueDesc* v) {
    if (auto* i = dynamic_cast<IntegerDesc*>(v)) {
      Include(i->value);
    } else if (auto* c = dynamic_cast<IfExprDesc*>(v)) {
      Note(c->thenVal);
      if (r_.narrowable) Note(c->elseVal);
    } else if (auto* w = dynamic_cast<VarDesc*>(v)) {
      MergeVar(w);
    } else if (auto* a = dynamic_cast<AssignValDesc*>(v)) {
      MergeVar(a->var);
    } else {
      NoteSig(nc::Guard<ValueDesc>(v)->sig);
    }
  }

private:
  // A value known by its signature only.
  void NoteSig(const nc::String& sig) {
    switch (FirstChar(sig)) {
      case 'Z': Include(1); break;
      case 'B': Include(-128), Include(127); break;
      case 'C': Include(65535); break;  // every char value
      case 'S': Include(-32768), Include(32767); break;
      default: r_.narrowable = false;  // no signature, int, or no int at all
    }
  }

  void Include(std::int32_t x) {
    if (x < r_.lo) r_.lo = x;
    else if (x > r_.hi) r_.hi = x;
  }

  // A copy of another variable: its range joins this one.
  void MergeVar(VarDesc* w) {
    RangeDesc* r = nc::Nil(w)->range;
    // A variable without a range (a parameter or local named by the
    // LocalVariableTable, not yet stored) may hold any value of its type.
    if (r == nullptr) {
      NoteSig(w->sig);
      return;
    }
    if (!r->narrowable) {
      r_.narrowable = false;
    } else if (r != &r_) {
      Include(r->lo);
      Include(r->hi);
      Unite(stored_, w);
    }
  }

  static void Append(VRangeDesc* range, VarDesc* v) {
    auto* entry = New<VarListDesc>();
    entry->var = v;
    VarListDesc** tail = &range->members;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = entry;
  }

  // Both variables end with one shared range.
  static void Unite(VarDesc* a, VarDesc* b) {
    if (a->range == b->range) return;
    auto* ra = dynamic_cast<VRangeDesc*>(a->range);
    auto* rb = dynamic_cast<VRangeDesc*>(b->range);
    if (ra != nullptr && rb != nullptr) {
      std::vector<VarDesc*> moved;
      for (VarListDesc* m = rb->members; m != nullptr; m = m->next) moved.push_back(m->var);
      for (VarDesc* v : moved) {
        Append(ra, v);
        v->range = ra;
      }
      b->range = ra;
    } else if (ra != nullptr) {
      Append(ra, b);
      b->range = ra;
    } else if (rb != nullptr) {
      Append(rb, a);
      a->range = rb;
    } else {
      auto* shared = New<VRangeDesc>();
      shared->narrowable = true;
      shared->lo = nc::Nil(a->range)->lo;
      shared->hi = a->range->hi;
      Append(shared, a);
      Append(shared, b);
      a->range = shared;
      b->range = shared;
    }
  }

  RangeDesc& r_;
  VarDesc* stored_;
};

// The variables whose values are copied into reference variable x.
void NoteRefStore(VarDesc* x, ValueDesc* v) {
  if (auto* w = dynamic_cast<VarDesc*>(v)) {
    OVRangeDesc* r = ObjectRange(x);
    for (VarListDesc* m = r->members; m != nullptr; m = m->next)
      if (m->var == w) return;
    auto* entry = New<VarListDesc>();
    entry->var = w;
    entry->next = r->members;
    r->members = entry;
  } else if (auto* a = dynamic_cast<AssignValDesc*>(v)) {
    NoteRefStore(x, nc::Nil(a->var));
  } else if (auto* c = dynamic_cast<IfExprDesc*>(v)) {
    NoteRefStore(x, c->thenVal);
    NoteRefStore(x, c->elseVal);
  }
}

// Whether the next instruction loads the slot of the assignment's variable,
// which folds the assignment back into a value.
bool NextLoadsStored(MethodState& st, AssignOperatorDesc* a) {
  const std::int32_t next = NextOpcode(st);
  if (next < 0x15 || next > 0x2d) return false;
  const std::int32_t slot = next <= 0x19 ? ByteAt(st, static_cast<std::int64_t>(st.pc) + 1) : (next - 0x1a) % 4;
  return slot == nc::Nil(a->var)->slot;
}

// An array initialiser: a temporary array with constant-index stores into
// it becomes one aggregate value, and the statements that made it go.
void MakeAggregate(MethodState& st, ValueDesc*& x) {
  auto* temp = dynamic_cast<TempVarDesc*>(x);
  if (temp == nullptr || FirstChar(temp->sig) != '[' || st.opStack->Top() == x) return;
  OperatorDesc* o = st.opTail;
  while (o != nullptr && !nc::Is<TempAssignOpDesc>(o)) o = o->prev;
  if (o == nullptr) return;
  auto* t = static_cast<TempAssignOpDesc*>(o);
  auto* created = dynamic_cast<NewArrValDesc*>(t->value);
  // Only the statement that made this very temporary starts an initialiser.
  if (created == nullptr || t->temp != temp) return;
  const std::int32_t count = nc::Guard<IntegerDesc>(created->count)->value;
  // An array larger than its code could initialise is no initialiser.
  if (count < 0 || count > st.CodeLength()) return;
  OpenArray<ValueDesc*> elements = NewOpenArray<ValueDesc*>(static_cast<std::size_t>(count));
  for (OperatorDesc* s = t->next; s != nullptr; s = s->next) {
    if (nc::Is<NullOpDesc>(s)) continue;
    auto* store = dynamic_cast<ArrStoreOpDesc*>(s);
    if (store == nullptr || store->array != t->temp) return;
    ValueDesc* value = nc::Guard<ValueDesc>(store->value);
    const std::int32_t index = nc::Guard<IntegerDesc>(store->index)->value;
    (*elements)[static_cast<std::size_t>(nc::Idx(index, count))] = value;
  }
  auto* a = New<AgregateValDesc>();
  a->elements = elements;
  a->stores = t;
  a->sig = created->sig;
  st.stmtStart = t->pc;
  st.startStamp = t->firstPc;
  CutListBefore(st, t);
  x = a;
}

}  // namespace

// ---------------------------------------------------------------------------
// Local stores and increments

void StoreLocal(MethodState& st, std::int32_t index, std::int32_t typeCode) {
  CheckLocal(st, index, typeCode);
  const std::size_t s = static_cast<std::size_t>(index);
  if (st.HasWebs()) {
    AssignUseDesc*& head = st.assignHeads[s];
    while (head != nullptr && head->pc < st.pc) head = head->nextOfSlot;
  }
  ValueDesc* v = st.opStack->Empty() ? nullptr : PopValue(st);
  if (v == nullptr) {
    // jsr pushes no return address: the subroutine's astore finds nothing.
    if (typeCode != kRefType) Refuse("a store of an empty operand stack");
    auto* r = New<RetVarDesc>();
    if (st.vars[s] == nullptr) {
      r->slot = index;
      r->nextInSlot = r;
      st.vars[s] = r;
    } else {
      InsertRecord(st, index, r);
    }
    auto* a = New<AssignOperatorDesc>();
    a->var = r;
    a->flags |= kDropped | kNeverLabelled;
    AppendStatement(st, a);
    return;
  }
  if (typeCode != kRefType) {
    SelectVariable(st, index, TypeOfCode(typeCode));
  } else {
    RefineType(st, v, ObjectSig);
    SelectVariable(st, index, ValueSig(v));
    VarDesc* x = nc::Nil(st.vars[s]);
    AddAssignedSig(x, v);
    NoteRefStore(x, v);
  }
  VarDesc* var = nc::Nil(st.vars[s]);
  if (typeCode == kIntType && (var->range == nullptr || var->range->narrowable)) {
    if (var->range == nullptr) {
      var->range = New<RangeDesc>();
      var->range->narrowable = true;
    }
    RangeNotes(*var->range, var).Note(v);
  }

  const bool wide = IsWideSig(FirstChar(var->sig));
  ValStackDesc* stack = st.opStack;
  Vectors::Object t = wide && stack->Size() > 1 ? stack->At(stack->Size() - 2) : stack->Top();
  const bool asValue = !stack->Empty() && t != nullptr && NextOpcode(st) != op::kMonitorEnter &&
                       !(nc::Is<NewArrValDesc>(v) && FirstChar(v->sig) == '[' && nc::Is<VarDesc>(t) && CheckIndexOn()) &&
                       (v->Equals(t) || (t == var && IncrementOf(v, t) && !NarrowedBelow(v, var)));
  if (asValue) {
    if (wide) PopFiller(st);
    ValueDesc* w = PopValue(st);
    if (v->Equals(w)) {
      auto* a = New<AssignValDesc>();
      a->var = var;
      a->value = v;
      a->sig = var->sig;
      PushValue(st, a);
    } else {
      NC_ASSERT(w == var);  // the old value of the variable
      ValueDesc* inner = v;
      if (auto* u = dynamic_cast<UnarExpDesc*>(v)) inner = u->operand;
      PushValue(st, Increment(v, w, nc::Nil(inner)->sig));
    }
    if (wide) PushFiller(st);
    return;
  }
  auto* a = New<AssignOperatorDesc>();
  a->var = var;
  a->value = v;
  if (NextOpcode(st) == op::kMonitorEnter && !stack->Empty() && t != nullptr && v->Equals(t)) {
    // dup, store, monitorenter: the monitor locks the variable just stored,
    // the one its monitorexits load.  A spilled copy would take the stack
    // temporary of its depth, which a nested block's copy overwrites.
    PopValue(st);
    if (!stack->Empty()) SpillStack(st);
    AppendStatement(st, a);
    PushValue(st, var);
    return;
  }
  if (!stack->Empty() && !NextLoadsStored(st, a)) SpillStack(st);
  AppendStatement(st, a);
}

namespace {

// Whether the load of v on top of the stack is the instruction right
// before the increment that ends at st.pc (x++: the increment's old
// value), not a load left on the stack across a jump or a join.
bool LoadedRightBefore(const MethodState& st, const ValueDesc* v) {
  const std::int32_t at = v->pc;
  std::int32_t o = ByteAt(st, at);
  const bool wide = o == op::kWide;
  if (wide) o = ByteAt(st, at + 1);
  if (o < 0x15 || o > 0x2d) return false;  // iload .. aload_3
  const std::int32_t next = at + (wide ? 1 : 0) + CodeReader::PlainLength(o, wide);
  if (ByteAt(st, next) == op::kIinc) return next + 3 == st.pc;
  return ByteAt(st, next) == op::kWide && ByteAt(st, next + 1) == op::kIinc && next + 6 == st.pc;
}

}  // namespace

void IncLocal(MethodState& st, std::int32_t index, std::int32_t amount) {
  CheckLocal(st, index, kIntType);
  const std::size_t s = static_cast<std::size_t>(index);
  VarDesc* v = st.vars[s] != nullptr ? st.vars[s] : FirstRecord(st, index, TypeOfCode(kIntType));
  if (v->range == nullptr) v->range = New<RangeDesc>();
  v->range->narrowable = false;  // an incremented variable is a plain int
  auto statement = [&](std::int32_t by) {
    auto* o = New<IncOpDesc>();
    o->var = v;
    o->amount = by;
    AppendStatement(st, o);
  };
  if (st.opStack->Empty()) {
    statement(amount);
    return;
  }
  auto* inc = New<IncValDesc>();
  inc->var = v;
  inc->amount = amount;
  inc->sig = v->sig;
  ValStackDesc* stack = st.opStack;
  if (IsWideSig(FirstChar(v->sig))) {
    // The slot's record is a long or double of an earlier use of the slot.
    if (stack->Top() == nullptr && stack->Size() > 1 && stack->At(stack->Size() - 2) == v) {
      inc->postfix = true;
      PopFiller(st);
      PopValue(st);
    } else {
      NC_ASSERT(!st.lookingAhead);  // one instruction of look-ahead at most
      st.lookingAhead = true;
      InterpretInstruction(st);
      st.lookingAhead = false;
      PopValue(st);
      NC_ASSERT(PopValue(st) == v);
      inc->postfix = false;
    }
    PushValue(st, inc);
    return;
  }
  Vectors::Object t = stack->Top();
  if (t == v && LoadedRightBefore(st, v)) {
    inc->postfix = true;
    PopValue(st);
    PushValue(st, inc);
    return;
  }
  // The increment is a statement, which runs before the values left on the
  // stack are evaluated: those that may read the variable (x++ + ++x,
  // x * 2 + ++x) are saved in temporaries first.  A load of the variable
  // right after makes the statement a pre-increment value.
  for (std::int32_t d = 0; d < stack->Size(); ++d) {
    if (MayReadSlot(dynamic_cast<ValueDesc*>(stack->At(d)), index)) {
      SpillStack(st);
      break;
    }
  }
  statement(amount);
}

// ---------------------------------------------------------------------------
// Array element and field stores

namespace {
// Saves an operand that a store and the load of its target share (read
// once, by dup or dup2) in a temporary, which both then read.
void ShareInTemp(MethodState& st, ValueDesc*& stored, ValueDesc*& loaded, nc::String sig) {
  TempAssignValDesc* saved = SaveInTemp(st, stored, sig);
  stored = saved;
  loaded = saved->temp;
}
}  // namespace

void StoreArrayElem(MethodState& st, std::int32_t typeCode) {
  auto* op = New<ArrStoreOpDesc>();
  const bool wide = typeCode == kDoubleType || typeCode == kLongType;
  ValueDesc* v = nc::Nil(PopValue(st));
  ValueDesc* index = nc::Nil(PopValue(st));
  ValueDesc* array = nc::Nil(PopValue(st));
  RefineType(st, array, ObjectSig);
  const nc::String arraySig = ValueSig(array);
  op->array = array;
  op->index = index;
  auto sameElement = [op](ValueDesc* left) {
    auto* e = dynamic_cast<ArrElemValDesc*>(left);
    return e != nullptr && e->array == op->array && e->index == op->index;
  };
  bool compound = false;
  if (auto* call = dynamic_cast<InvokeValDesc*>(v)) {
    if (TextOf(call->sig) == "Ljava/lang/String;") {
      // a[i] += "s": the index is evaluated once, into a temporary.
      auto* g = dynamic_cast<ArrElemValDesc*>(ConcatenatedAccess(v));
      if (g != nullptr && g->array == op->array && g->index == op->index) ShareInTemp(st, op->index, g->index, ValueSig(op->index));
    }
  } else {
    compound = IsCompound(v, sameElement);
  }
  if (!compound) {
    // a[i] -= d with a wider d computes the element's value converted:
    // the array and the index, read once (dup2) by the element's load and
    // the store, are evaluated once, into temporaries, unless evaluating
    // them again gives the same.
    if (auto* e = dynamic_cast<ArrElemValDesc*>(ReadInside(v, sameElement))) {
      if (!Quiet(op->array)) ShareInTemp(st, op->array, e->array, ValueSig(op->array));
      if (!Quiet(op->index)) ShareInTemp(st, op->index, e->index, ValueSig(op->index));
    }
  }
  nc::String elemSig;
  if (arraySig != nullptr) {
    if (typeCode != kRefType && TextOf(arraySig) != "[Z") elemSig = TypeOfCode(typeCode);
    else elemSig = FirstChar(arraySig) == '[' ? nc::StrOf(TextOf(arraySig).substr(1)) : ObjectSig;
  } else {
    auto* var = nc::Guard<VarDesc>(array);
    if (typeCode != kRefType) {
      elemSig = TypeOfCode(typeCode);
      var->sig = ArrayOf(elemSig);
    }
  }
  op->elemSig = elemSig;
  if (elemSig != nullptr && TextOf(elemSig) != "Ljava/lang/Object;") RefineType(st, v, elemSig);

  ValStackDesc* stack = st.opStack;
  // The store is a value when the stack holds the stored value (dup_x2)
  // or, for a[i]++ used as a value, the element's old value (below the
  // upper half of a long or double); a temporary left there already is
  // the value.  Anything else was read before the store.
  Vectors::Object t = stack->Empty() ? nullptr : stack->Top();
  if (wide && t == nullptr && stack->Size() > 1) t = stack->At(stack->Size() - 2);
  const bool statement = t == nullptr || nc::Is<TempVarDesc>(t) ||
                         (t != v && !(nc::Is<ArrElemValDesc>(t) && IncrementOf(v, t)));
  if (!statement) {
    if (wide) PopFiller(st);
    ValueDesc* w = PopValue(st);
    if (w == v) {
      auto* a = New<ArrStoreValDesc>();
      a->array = op->array;
      a->index = op->index;
      a->value = v;
      a->sig = elemSig;
      a->compound = compound;
      PushValue(st, a);
    } else {
      auto* e = nc::Guard<ArrElemValDesc>(w);  // a[i]++ used as a value
      NC_ASSERT(e->array == op->array && e->index == op->index);
      PushValue(st, Increment(v, e, elemSig));
    }
    if (wide) PushFiller(st);
  } else {
    op->value = v;
    op->compound = compound;
    if (!stack->Empty())
      SaveBelowStatement(st, StoresNoLocal(v) && StoresNoLocal(op->array) && StoresNoLocal(op->index));
    AppendStatement(st, op);
  }
  if (translateOpts.optDecompAgr && nc::Is<TempVarDesc>(op->array) && NextOpcode(st) != op::kDup && !stack->Empty()) {
    ValueDesc* x = PopValue(st);
    MakeAggregate(st, x);
    PushValue(st, x);
  }
}

void PutFieldOp(MethodState& st, std::int32_t index, bool isStatic) {
  const MemberRef ref = MemberRefAt(st.cls, index, JavaClassParser::kFieldref);
  const nc::String& fieldSig = ref.descriptor;
  const bool wide = IsWideSig(FirstChar(fieldSig));
  if (wide) PopFiller(st);
  ValueDesc* v = nc::Nil(PopValue(st));
  RefineType(st, v, fieldSig);
  ValueDesc* obj = isStatic ? nullptr : nc::Nil(PopValue(st));
  auto* op = New<PutFieldOpDesc>();
  op->name = ref.name;
  op->fieldSig = fieldSig;
  op->owner = ref.owner;
  if (!isStatic) RefineType(st, obj, ClassDescriptor(ref.owner));
  auto sameField = [&](ValueDesc* left) {
    auto* g = dynamic_cast<GetFieldValDesc*>(left);
    return g != nullptr && g->owner == op->owner && g->name == op->name && g->object == obj;
  };
  bool compound = false;
  if (auto* call = dynamic_cast<InvokeValDesc*>(v)) {
    if (!isStatic && TextOf(call->sig) == "Ljava/lang/String;") {
      // o.f += "s": the object is evaluated once, into a temporary.
      auto* g = dynamic_cast<GetFieldValDesc*>(ConcatenatedAccess(v));
      if (g != nullptr && g->owner == op->owner && g->name == op->name)
        ShareInTemp(st, obj, g->object, nc::Guard<ValueDesc>(obj)->sig);
    }
  } else {
    compound = IsCompound(v, sameField);
    // o.f -= d with a wider d computes the field's value converted: the
    // object, read once (dup) by the field's load and the store, is
    // evaluated once, into a temporary.
    if (!compound && !isStatic && !Quiet(obj)) {
      if (auto* g = dynamic_cast<GetFieldValDesc*>(ReadInside(v, sameField)))
        ShareInTemp(st, obj, g->object, nc::Guard<ValueDesc>(obj)->sig);
    }
  }
  op->value = v;
  ValStackDesc* stack = st.opStack;
  Vectors::Object t = stack->Size() > 1 && IsWideValue(v) ? stack->At(stack->Size() - 2) : stack->Top();
  auto* getT = dynamic_cast<GetFieldValDesc*>(t);
  auto* putT = dynamic_cast<PutFieldValDesc*>(t);
  const bool asValue = !stack->Empty() && t != nullptr &&
                       (t == v || (getT != nullptr && getT->name == op->name && getT->sig == fieldSig && IncrementOf(v, t)) ||
                        (putT != nullptr && putT->name == op->name && putT->sig == fieldSig && IncrementOf(v, t)));
  if (!asValue) {
    op->compound = compound;
    op->object = obj;
    if (!stack->Empty()) SaveBelowStatement(st, StoresNoLocal(v) && StoresNoLocal(obj));
    AppendStatement(st, op);
    return;
  }
  if (wide) PopFiller(st);
  ValueDesc* w = PopValue(st);
  if (w == v) {
    auto* p = New<PutFieldValDesc>();
    p->sig = fieldSig;
    p->owner = ref.owner;
    p->object = obj;
    p->name = ref.name;
    p->value = v;
    p->compound = compound;
    PushValue(st, p);
  } else if (auto* g = dynamic_cast<GetFieldValDesc*>(w)) {
    NC_ASSERT(g->object == obj && g->name == op->name);  // o.f++ used as a value
    PushValue(st, Increment(v, g, fieldSig));
  } else {
    auto* p = nc::Guard<PutFieldValDesc>(w);
    NC_ASSERT(p->object == obj && p->name == op->name);
    ValueDesc* inner = v;
    if (auto* u = dynamic_cast<UnarExpDesc*>(v)) inner = u->operand;
    auto* e = nc::Guard<ExpressionDesc>(inner);
    std::int64_t one = 0;
    if (auto* i = dynamic_cast<IntegerDesc*>(e->right)) one = i->value;
    else if (auto* l = dynamic_cast<LongDesc*>(e->right)) one = l->value;
    NC_ASSERT(e->left == p && (e->op == kAdd || e->op == kSub) && one == 1);
    auto* inc = New<IncValDesc>();
    inc->var = p;
    inc->amount = e->op == kAdd ? 1 : -1;
    inc->sig = fieldSig;
    inc->postfix = true;
    PushValue(st, inc);
  }
  if (wide) PushFiller(st);
}

// ---------------------------------------------------------------------------
// Objects and arrays

void NewObjectOp(MethodState& st) {
  auto* n = New<NewObjDesc>();
  n->sig = ClassDescriptor(ClassNameAt(st.cls, ReadU16(st)));
  PushValue(st, n);
}

void NewArray(MethodState& st, const nc::String& elementSig) {
  auto* a = New<NewArrValDesc>();
  a->count = nc::Nil(PopValue(st));
  NC_ASSERT(elementSig != nullptr);  // a type of element
  a->sig = ArrayOf(elementSig);
  PushValue(st, a);
}

void MultiNewArray(MethodState& st, const nc::String& arraySig, std::int32_t dims) {
  NC_ASSERT(dims >= 1);  // an array has at least one dimension
  if (dims == 1) {
    auto* a = New<NewArrValDesc>();
    a->count = nc::Nil(PopValue(st));
    a->sig = arraySig;
    PushValue(st, a);
    return;
  }
  auto* m = New<MNewArrValDesc>();
  m->sig = arraySig;
  m->dims = NewOpenArray<ValueDesc*>(static_cast<std::size_t>(dims));
  for (std::int32_t i = dims - 1; i >= 0; --i) (*m->dims)[static_cast<std::size_t>(i)] = nc::Nil(PopValue(st));
  PushValue(st, m);
}

void ArrayLength(MethodState& st) {
  auto* l = New<ArrLenValDesc>();
  l->sig = TypeOfCode(kIntType);
  l->array = PopObject(st);
  PushValue(st, l);
}

void ArrayElem(MethodState& st, std::int32_t typeCode) {
  ValueDesc* index = nc::Nil(PopValue(st));
  ValueDesc* array = nc::Guard<ValueDesc>(PopValue(st));
  auto* e = New<ArrElemValDesc>();
  e->index = index;
  if (array->sig != nullptr) {
    if (typeCode != kRefType) e->sig = TypeOfCode(typeCode);
    else e->sig = FirstChar(array->sig) == '[' ? nc::StrOf(TextOf(array->sig).substr(1)) : ObjectSig;
  } else {
    auto* var = nc::Guard<VarDesc>(array);  // only a variable has no type yet
    if (typeCode != kRefType) {
      e->sig = TypeOfCode(typeCode);
      var->sig = ArrayOf(e->sig);
    } else {
      e->sig = ObjectSig;
    }
  }
  RefineType(st, array, ArrayOf(e->sig));
  e->array = array;
  // a[i] = v used as a value: the load right after the store of a[i].
  if (CanFoldLast(st, st.stmtStart)) {
    auto* store = dynamic_cast<ArrStoreOpDesc*>(st.opTail);
    if (store != nullptr && store->array == e->array && store->index == e->index &&
        !nc::Is<NewArrValDesc>(store->array)) {
      auto* a = New<ArrStoreValDesc>();
      a->sig = e->sig;
      a->array = store->array;
      a->index = store->index;
      a->value = store->value;
      TakeBack(st, store, a);
      return;
    }
  }
  PushValue(st, e);
}

void CheckCast(MethodState& st, std::int32_t index) {
  auto* c = New<CastValDesc>();
  c->operand = PopObject(st);
  c->sig = ClassDescriptor(ClassNameAt(st.cls, index));
  PushValue(st, c);
}

void InstanceOf(MethodState& st) {
  auto* i = New<InstanceOfValDesc>();
  i->sig = TypeOfCode(kBooleanType);
  i->operand = PopObject(st);
  i->classSig = ClassDescriptor(ClassNameAt(st.cls, ReadU16(st)));
  PushValue(st, i);
}

// ---------------------------------------------------------------------------
// Field loads and calls

void GetFieldVal(MethodState& st, std::int32_t index, bool isStatic) {
  const MemberRef ref = MemberRefAt(st.cls, index, JavaClassParser::kFieldref);
  auto* g = New<GetFieldValDesc>();
  g->name = ref.name;
  g->sig = ref.descriptor;
  g->owner = ref.owner;
  if (!isStatic) {
    ValueDesc* object = nc::Nil(PopValue(st));
    const nc::String o = ClassDescriptor(ref.owner);
    if (auto* v = dynamic_cast<VarDesc*>(object); v != nullptr && v->sig == nullptr) v->sig = o;
    RefineType(st, object, o);
    g->object = object;
  }
  // o.f = v used as a value: the load right after the store of o.f.
  if (CanFoldLast(st, st.stmtStart)) {
    auto* store = dynamic_cast<PutFieldOpDesc*>(st.opTail);
    if (store != nullptr && store->owner == g->owner && store->name == g->name && store->fieldSig == g->sig &&
        store->object == g->object) {
      auto* p = New<PutFieldValDesc>();
      p->object = store->object;
      p->sig = g->sig;
      p->name = g->name;
      p->owner = g->owner;
      p->value = store->value;
      TakeBack(st, store, p);
      if (IsWideValue(p)) PushFiller(st);
      return;
    }
  }
  PushValue(st, g);
  if (IsWideValue(g)) PushFiller(st);
}

void InvokeOp(MethodState& st, std::int32_t index, bool isStatic, bool dispatched) {
  // invokestatic and invokespecial may name interface methods (class files
  // of version 52 and later); invokeinterface names nothing else.
  const std::uint16_t tag = PoolEntry(st.cls, index).tag;
  const bool interfaceCall = st.opcode == 0xb9;
  if (interfaceCall) NC_ASSERT(tag == JavaClassParser::kInterfaceMethodref);
  else if (st.opcode == 0xb6) NC_ASSERT(tag == JavaClassParser::kMethodref);
  else NC_ASSERT(tag == JavaClassParser::kMethodref || tag == JavaClassParser::kInterfaceMethodref);
  const MemberRef ref = MemberRefAt(st.cls, index, tag);
  auto* call = New<InvokeValDesc>();
  call->owner = ref.owner;
  call->name = ref.name;
  call->descriptor = ref.descriptor;
  const std::vector<std::string_view> params = ParamSigs(ref.descriptor);
  if (!params.empty()) {
    call->args = NewOpenArray<ValueDesc*>(params.size());
    call->argSigs = NewOpenArray<nc::String>(params.size());
    for (std::size_t k = params.size(); k-- > 0;) {
      if (IsWideSig(params[k][0])) PopFiller(st);
      ValueDesc* arg = nc::Nil(PopValue(st));
      nc::String sig = nc::StrOf(params[k]);
      RefineType(st, arg, sig);
      (*call->args)[k] = arg;
      (*call->argSigs)[k] = sig;
    }
  }
  bool constructs = false;
  if (!isStatic) {
    ValueDesc* receiver = nc::Nil(PopValue(st));
    if (!nc::Is<NewObjDesc>(receiver)) {
      RefineType(st, receiver, ClassDescriptor(ref.owner));
    } else if (!st.opStack->Empty() && st.opStack->Top() == receiver) {
      PopValue(st);  // new, dup, arguments, invokespecial: the call is the new object
      constructs = true;
    }
    call->receiver = receiver;
  }
  const std::string_view d = ref.descriptor->Text();
  call->sig = nc::StrOf(d.substr(d.rfind(')') + 1));
  call->isStatic = isStatic;
  call->isVirtual = dispatched;
  if (TextOf(call->sig) != "V" || constructs) {
    if (constructs) call->sig = nc::Guard<NewObjDesc>(call->receiver)->sig;
    PushValue(st, call);
    if (!constructs && IsWideValue(call)) PushFiller(st);
    call->hasCall = true;
    return;
  }
  if (!st.opStack->Empty()) SpillStack(st);
  call->startPc = st.startStamp;
  call->pc = st.endStamp;
  auto* o = New<InvokeOpDesc>();
  o->call = call;
  AppendStatement(st, o);
}

}  // namespace DataFlow
