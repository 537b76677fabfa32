// The operand stack where control joins, and the reconstruction of
// conditions.
//
// The interpreter walks the code in order, whatever the control flow, so
// the values that wait on the operand stack across a jump are kept with
// the jump (saved stacks) and taken up again at its target.  At a join the
// arms either rebuild a conditional expression c ? a : b, or their values
// meet in a numbered temporary; a value that stays on the stack across a
// backward jump or a call goes into a stack temporary of its depth.
//
// Conditional jumps become condition records; a comparison tested at once
// becomes one condition with the comparison's operands, and consecutive
// jumps join into compound conditions (a || b, a && b) as they are met.
// Every open forward jump keeps its context and a copy of the stack, from
// which the joins rebuild conditional expressions.
#include <algorithm>

#include "natcomp/translate/DataFlow.h"
#include "natcomp/translate/DataFlow_internal.h"

namespace DataFlow {

namespace {

// Takes the first saved stack waiting for pc out of the list; NIL when none.
StackItemDesc* TakeFirst(MethodState& st, std::int32_t pc) {
  if (!Waiting(st, pc)) return nullptr;
  for (StackItemDesc** link = &st.savedStacks; *link != nullptr; link = &(*link)->next) {
    StackItemDesc* s = *link;
    if (s->target != pc) continue;
    *link = s->next;
    s->next = nullptr;
    Unsaved(st, s);
    return s;
  }
  return nullptr;
}

// Takes the first saved stack waiting for pc that holds the values of
// `stack` out of the list; NIL when none does.
StackItemDesc* TakeSame(MethodState& st, std::int32_t pc, ValStackDesc* stack) {
  if (!Waiting(st, pc)) return nullptr;
  for (StackItemDesc** link = &st.savedStacks; *link != nullptr; link = &(*link)->next) {
    StackItemDesc* s = *link;
    if (s->target != pc || s->jump != nullptr || !s->stack->Equals(stack)) continue;
    *link = s->next;
    s->next = nullptr;
    Unsaved(st, s);
    return s;
  }
  return nullptr;
}

// Takes every further saved stack waiting for pc out of the list, in list
// order, behind the chain.
void CollectRest(MethodState& st, std::int32_t pc, std::vector<StackItemDesc*>& chain) {
  while (StackItemDesc* s = TakeFirst(st, pc)) chain.push_back(s);
}

StackItemDesc* NewItem(MethodState& st, ValStackDesc* stack, std::int32_t mark, std::int32_t target) {
  auto* s = New<StackItemDesc>();
  s->stack = stack;
  s->context = st.condContext;
  s->mark = mark;
  s->target = target;
  return s;
}

ValStackDesc* CopyOf(ValStackDesc* stack) {
  ValStackDesc* copy = NewValStack();
  copy->Copy(nc::Nil(stack));
  return copy;
}

// Removes the last statement of the list.
void DropLast(MethodState& st) { CutListBefore(st, st.opTail); }

// Links o right before `before`, which must be in the list.
void InsertBefore(MethodState& st, OperatorDesc* o, OperatorDesc* before) {
  nc::Nil(before);
  OperatorDesc* p = before->prev;
  NC_ASSERT(p != nullptr ? p->next == before : st.opHead == before);  // a statement of the list
  o->prev = p;
  o->next = before;
  before->prev = o;
  if (p != nullptr) p->next = o;
  else st.opHead = o;
}

// After a statement was inserted: the one after it starts after it.
void AdjustAfter(MethodState& st, OperatorDesc* a) {
  if (OperatorDesc* next = a->next) {
    if (nc::Is<TempAssignOpDesc>(next)) {
      // An assignment of a temporary keeps its pc, unless the statement put
      // before it starts there or later (spills of the values under a new
      // array's assignment, which began at the statement's start): the
      // list stays in pc order, which the search by pc relies on.
      for (OperatorDesc* o = a; o->next != nullptr && o->pc >= o->next->pc; o = o->next) o->next->pc = o->pc + 1;
      return;
    }
    // A statement that began before a's code (a new object, which stays on
    // the stack, began it) now begins with a: a jump to that start lands on
    // a, the first operator there.
    const std::int32_t start = next->pc;
    if (start < a->pc && (a->prev == nullptr || a->prev->pc < start)) a->pc = start;
    next->pc = next->firstPc;
    if (a->pc >= next->pc) next->pc = a->pc + 1;
  } else if (a->pc >= st.stmtStart) {
    st.stmtStart = a->pc + 1;
  }
}

// Flushing: every saved stack for pc becomes the stack in turn; a stack
// that differs from the one before makes that one go into temporaries.
void Flush(MethodState& st) {
  while (StackItemDesc* s = TakeFirst(st, st.pc)) {
    if (!s->stack->Empty() && !st.opStack->Empty() && !st.opStack->Equals(s->stack)) SpillStack(st);
    st.opStack = s->stack;
  }
}

// Whether control enters the code between from (exclusive) and to
// (exclusive) only from code between from (inclusive) and to: no jump,
// switch or handler from outside lands inside.
bool EnteredOnlyFromWithin(const MethodState& st, std::int32_t from, std::int32_t to) {
  const auto inside = [from, to](std::int32_t pc) { return pc > from && pc < to; };
  for (const BasicBlockDesc* b : st.blocks) {
    if (b->last >= from && b->last < to) continue;  // its jump lies within
    for (std::int32_t pc : b->succ)
      if (inside(pc)) return false;
    for (const PcNode* h = b->handlers; h != nullptr; h = h->next)
      if (inside(h->pc)) return false;
  }
  return true;
}

// Whether o is the pop of a value whose evaluation can neither throw nor
// call: a constant, a string, null or a variable.
bool DroppablePop(OperatorDesc* o) {
  auto* p = dynamic_cast<PopOpDesc*>(o);
  if (p == nullptr) return false;
  ValueDesc* v = p->value;
  return v == nullptr || nc::Is<ConstantDesc>(v) || nc::Is<StrDesc>(v) || nc::Is<NullValDesc>(v) ||
         nc::Is<VarDesc>(v) || nc::Is<TempVarDesc>(v);
}

// The earliest pending condition of the chain; NIL when none.
CondJumpDesc* EarliestCondition(const std::vector<StackItemDesc*>& chain) {
  CondJumpDesc* earliest = nullptr;
  for (StackItemDesc* s : chain) {
    if (s->context == nullptr || s->context->cond == nullptr) continue;
    if (earliest == nullptr || s->context->cond->pc < earliest->pc) earliest = s->context->cond;
  }
  return earliest;
}

// The statements from the earliest pending condition of the chain on are
// conditional jumps (never two in a row, not the last), gotos, null
// statements and pops of values that can neither throw nor call (a pop of
// a field read, which may throw, stays a statement): the arms computed
// nothing but values.  And their code is entered only through those
// conditions: when the condition of a conditional is itself a conditional
// compiled to jumps, as in (a ? true : b) ? 1 : 2, a jump from before them
// lands on an arm.
bool OnlyValueArms(MethodState& st, const std::vector<StackItemDesc*>& chain) {
  CondJumpDesc* earliest = EarliestCondition(chain);
  if (earliest == nullptr) return false;
  // The conditions the arms' values depend on; any other (one whose jump
  // lands on the next instruction, only evaluated) computes something.
  std::vector<const OperatorDesc*> conditions;
  for (const StackItemDesc* s : chain)
    for (const IfsDesc* e = s->context; e != nullptr; e = e->outer) conditions.push_back(e->cond);
  bool lastWasCond = false;
  OperatorDesc* last = nullptr;
  for (OperatorDesc* o = earliest; o != nullptr; o = o->next) {
    const bool isCond = nc::Is<CondJumpDesc>(o);
    if (!isCond && !nc::Is<GotoOpDesc>(o) && !nc::Is<NullOpDesc>(o) && !DroppablePop(o)) return false;
    if (isCond && std::find(conditions.begin(), conditions.end(), o) == conditions.end()) return false;
    if (isCond && lastWasCond) return false;
    lastWasCond = isCond;
    last = o;
  }
  if (last != st.opTail || lastWasCond) return false;  // the condition is still in the list
  return EnteredOnlyFromWithin(st, earliest->pc, st.pc);
}

// Whether the arm v, of no kind of its own, is held in a value of the
// kind sig: an int constant beside a byte, short or char arm must fit it
// (`c ? ch : 70000` is an int).
bool ConstantFits(const ValueDesc* v, const nc::String& sig) {
  auto* k = dynamic_cast<const IntegerDesc*>(v);
  const RangeDesc* r = k != nullptr ? RangeOfSig(sig) : nullptr;
  return r == nullptr || !r->narrowable || (k->value >= r->lo && k->value <= r->hi);
}

// Whether two arms of the integer kinds a and b, not both of one kind,
// meet as an int; booleans, 0 or 1, keep their own kind.
bool MixedIntegers(const nc::String& a, const nc::String& b) {
  return a->Text() != b->Text() && IsIntSig(a) && IsIntSig(b) && a->Text() != "Z" && b->Text() != "Z";
}

// A and B meet in a conditional expression on A's stack: B's value is the
// one of the arm that B stands for.
void Combine(MethodState& st, StackItemDesc* a, StackItemDesc* b) {
  Vectors::Object bv = b->stack->Pop();
  Vectors::Object av = a->stack->Pop();
  if (bv == nullptr) {  // the upper half of a long or double
    bv = b->stack->Pop();
    av = a->stack->Pop();
    NC_ASSERT(IsWideValue(nc::Guard<ValueDesc>(bv)));
  }
  auto* x = New<IfExprDesc>();
  x->thenVal = nc::Guard<ValueDesc>(bv);
  x->elseVal = nc::Guard<ValueDesc>(av);
  const nc::String& ts = x->thenVal->sig;
  const nc::String& es = x->elseVal->sig;
  if (ts == nullptr) x->sig = ConstantFits(x->thenVal, es) ? es : nc::StrOf("I");
  else if (es == nullptr) x->sig = ConstantFits(x->elseVal, ts) ? ts : nc::StrOf("I");
  else if (IsRefSig(ts)) x->sig = CommonSuperSig(st.module, ts, es);
  // Integers of different kinds (a char and a short) meet as the int
  // each arm pushes.
  else if (MixedIntegers(ts, es)) x->sig = nc::StrOf("I");
  else x->sig = ts;
  IfsDesc* context = nc::Nil(a->context);
  CondJumpDesc* cond = nc::Nil(context->cond);
  x->cond = cond;
  // b's value is the one taken when the condition jumps if b reached the
  // join without a goto of its own (the arm at the jump's target falls
  // into the join, or b is the jump's copy), or if the goto that ends b's
  // arm lies at or past the jump's target: a condition whose fall-through
  // is a goto (`if<c> T; goto F; T: ...`, a conditional of constant arms
  // used as a condition) lays its target's arm out first.
  x->sense = b->jump == nullptr || b->jump->pc >= cond->targetPc;
  x->startPc = cond->firstPc;
  x->pc = cond->lastPc;
  st.stmtStart = cond->pc;
  a->stack->Push(x);
  if (IsWideValue(x)) a->stack->Push(nullptr);
  // The arms' gotos, pops and the placeholders of new objects in them
  // (an arm `new C(++i)`: the increment saved what the stack held) go
  // with the condition: the expression holds the arms.
  while (nc::Is<GotoOpDesc>(st.opTail) || nc::Is<PopOpDesc>(st.opTail) || nc::Is<NullOpDesc>(st.opTail)) DropLast(st);
  NC_ASSERT(nc::Is<CondJumpDesc>(st.opTail));  // the condition of the expression
  DropLast(st);
  a->context = context->outer;
}

// Whether the value on top of an arm's stack is a condition's value: 0 (the
// false arm of a comparison) or a conditional expression already built.
bool ConditionValue(Vectors::Object top) {
  auto* zero = dynamic_cast<IntegerDesc*>(top);
  return (zero != nullptr && zero->value == 0) || nc::Is<IfExprDesc>(top);
}

// The arm whose value the instruction at the join tests, when two
// neighbours of one condition are not there to combine.
std::size_t TestedArm(const std::vector<IfsDesc*>& contexts, std::size_t cur) {
  std::size_t ai = contexts.size() - 1;
  for (std::size_t i = cur; i + 1 < contexts.size(); ++i) {
    IfsDesc* ac = contexts[i];
    IfsDesc* bc = contexts[i + 1];
    if (ac == nullptr || bc == nullptr || ac->cond == nullptr || bc->cond == nullptr) continue;
    if (bc->cond->targetPc == ac->cond->targetPc || (ac->outer != nullptr && bc->cond == ac->outer->cond)) {
      ai = i;
      break;
    }
  }
  return ai;
}

// Whether the instruction at the join tests the value of the arm whose
// condition is cond, continuing the condition.
bool TestContinues(MethodState& st, const CondJumpDesc* cond) {
  const std::int32_t test = ByteAt(st, st.pc);
  if (test != op::kIfeq && test != op::kIfeq + 1) return false;  // ifeq or ifne tests the value
  const CodeReader in{st, st.CodeLength()};
  if (test == op::kIfeq)
    return cond->targetPc == st.pc + 3 ||
           (ByteAt(st, st.pc + 3) == op::kGoto && st.pc + 3 + in.S2(st.pc + 4) == cond->targetPc);
  return cond->targetPc == st.pc + in.S2(st.pc + 1);
}

// Whether the arms of the chain pair up into conditional expressions as
// BuildConditionalExpressions pairs them: neighbours of one condition, or
// a condition's value that the instruction at the join tests.  Arms whose
// conditions nest otherwise (a conditional as the condition of another,
// compiled to jumps alone) do not: their values meet in a temporary and
// the jumps stay.
bool PairsUp(MethodState& st, const std::vector<StackItemDesc*>& chain) {
  std::vector<IfsDesc*> contexts;
  std::vector<bool> values;
  for (StackItemDesc* s : chain) {
    contexts.push_back(s->context);
    values.push_back(ConditionValue(s->stack->Top()));
  }
  std::size_t cur = 0;
  while (contexts.size() > 1) {
    bool combined = false;
    for (std::size_t i = cur; i + 1 < contexts.size(); ++i) {
      if (contexts[i + 1] != contexts[i]) continue;
      if (contexts[i] == nullptr || contexts[i]->cond == nullptr) return false;
      contexts[i] = contexts[i]->outer;
      values[i] = true;
      contexts.erase(contexts.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      values.erase(values.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      cur = 0;
      combined = true;
      break;
    }
    if (combined) continue;
    const std::size_t ai = TestedArm(contexts, cur);
    IfsDesc* context = contexts[ai];
    if (!values[ai] || context == nullptr || context->cond == nullptr || !TestContinues(st, context->cond)) return false;
    IfsDesc* outer = context->outer;
    contexts[ai] = outer;
    values[ai] = true;
    const std::size_t next = ai + 1;
    const bool restart = next >= contexts.size() ||
                         (outer != nullptr && contexts[next] != nullptr && contexts[next]->cond == outer->cond);
    cur = restart ? 0 : next;
  }
  return true;
}

// Conditional expressions from the arms of the chain, until one item is left.
void BuildConditionalExpressions(MethodState& st, std::vector<StackItemDesc*>& chain) {
  std::size_t cur = 0;
  while (chain.size() > 1) {
    // Two neighbours of one condition are its two arms.
    bool combined = false;
    for (std::size_t i = cur; i + 1 < chain.size(); ++i) {
      if (chain[i + 1]->context != chain[i]->context) continue;
      Combine(st, chain[i], chain[i + 1]);
      chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      cur = 0;
      combined = true;
      break;
    }
    if (combined) continue;
    // Otherwise the value at the join is a boolean that the next
    // instruction tests: the other arm is the constant 1.
    std::vector<IfsDesc*> contexts;
    for (StackItemDesc* s : chain) contexts.push_back(s->context);
    const std::size_t ai = TestedArm(contexts, cur);
    StackItemDesc* a = chain[ai];
    NC_ASSERT(ConditionValue(a->stack->Top()));
    IfsDesc* context = nc::Nil(a->context);
    CondJumpDesc* cond = nc::Nil(context->cond);
    NC_ASSERT(TestContinues(st, cond));  // the test continues the condition
    StackItemDesc* b = NewItem(st, NewValStack(), 0, st.pc);
    b->context = context;
    auto* one = New<IntegerDesc>();
    one->value = 1;
    one->startPc = st.pc;
    one->pc = st.pc;
    b->stack->Push(one);
    if (st.savedStacks != nullptr) {
      Unsaved(st, st.savedStacks);
      st.savedStacks = st.savedStacks->next;
    }
    IfsDesc* outer = context->outer;
    Combine(st, a, b);
    const std::size_t next = ai + 1;
    const bool restart = next >= chain.size() ||
                         (outer != nullptr && chain[next]->context != nullptr && chain[next]->context->cond == outer->cond);
    cur = restart ? 0 : next;
  }
  st.condContext = chain.front()->context;
}

// The value on top of the stack (below the filler of a long or double);
// NIL when none.
const ValueDesc* TopValue(ValStackDesc* stack) {
  Vectors::Object v = stack->Top();
  if (v == nullptr && stack->Size() > 1) v = stack->At(stack->Size() - 2);
  return dynamic_cast<const ValueDesc*>(v);
}

// The assignment of an arm's value to the temporary t.
void AssignArm(MethodState& st, StackItemDesc* item, TempVarDesc* t, bool lastItemRule) {
  auto* a = New<TempAssignOpDesc>();
  // The assignment takes the pc where the arm's value began: a jump to
  // that pc (the arm's start, or the join of a conditional nested in the
  // arm) lands on it, the first operator there.  Before a goto whose mark
  // moved to its target, the goto's pc is the statement start: the
  // assignment stays in pc order before the goto.
  a->pc = item->jump != nullptr ? std::min(item->mark, item->jump->pc) : item->mark;
  a->temp = t;
  Vectors::Object v = item->stack->Pop();
  if (v == nullptr) v = item->stack->Pop();
  auto* value = nc::Guard<ValueDesc>(v);
  // The temporary holds every arm's value: of references, their common
  // type (a String in one arm and an interface in the other meet as an
  // Object); of integers of different kinds (a short and a char, or a
  // constant out of a short arm's range), the int each arm pushes.
  const nc::String vs = ValueSig(value);
  if (t->sig == nullptr) t->sig = vs;
  else if (IsRefSig(t->sig) && IsRefSig(vs)) t->sig = CommonSuperSig(st.module, t->sig, vs);
  else if (value->sig == nullptr ? !ConstantFits(value, t->sig) : MixedIntegers(t->sig, vs)) t->sig = nc::StrOf("I");
  a->value = value;
  a->firstPc = value->startPc;
  a->lastPc = value->pc;
  if (item->jump != nullptr) {
    InsertBefore(st, a, item->jump);
  } else if (lastItemRule && st.stmtStart != item->mark) {
    CondJumpDesc* cond = nc::Nil(nc::Nil(item->context)->cond);
    // Values saved in temporaries inside the condition's arm are assigned
    // before the condition (the condition then starts after them): the
    // assignment goes after those, the list stays in pc order.
    if (cond->prev != nullptr && cond->prev->pc > a->pc) a->pc = cond->prev->pc;
    InsertBefore(st, a, cond);
    if (cond->pc <= a->pc) cond->pc = a->pc + 1;
  } else {
    // An arm that falls into the join with a value its statements computed
    // (an array with its initialiser, held in a temporary) ends with the
    // assignment, before the join that the other arms' jumps land on (at
    // the join's pc it would be the first operator there, and run on every
    // path).
    if (!lastItemRule && item->mark >= item->target && st.opTail != nullptr && st.opTail->pc < item->target)
      a->pc = item->target - 1;
    st.stmtStart = st.pc;
    AppendOperator(st, a);
    // Its code is the arm's value, not the instruction at the join: a
    // value spilled later that reads the temporary goes after it.
    a->firstPc = value->startPc;
    a->lastPc = value->pc;
  }
}

// The arms' values meet in a new numbered temporary, which the stack holds.
// Where each arm produced its value, the conditions stay jumps: the values
// below the arms' are computed before them, in their order.
void MeetInTemporary(MethodState& st, const std::vector<StackItemDesc*>& chain, bool lastItemRule) {
  TempVarDesc* t = NewTemp(st, nullptr);
  // A goto whose arm computed nothing before it (its mark moved to its
  // target) gets its value where it lands, as a condition's jump does: the
  // arm there assigns it.  An arm whose value was computed by statements
  // (an array with its initialiser, held in a temporary) and that jumps
  // right after the last of them moved its mark as well, but its value is
  // older than the goto: the arm assigns it before the goto.
  const auto valueBeforeJump = [](const StackItemDesc* s) {
    if (s->jump == nullptr) return false;
    const ValueDesc* value = TopValue(s->stack);
    return s->mark <= s->jump->pc || (value != nullptr && value->pc < s->jump->pc);
  };
  for (std::size_t i = 0; i < chain.size(); ++i)
    if (i == 0 || valueBeforeJump(chain[i])) AssignArm(st, chain[i], t, false);
  if (lastItemRule) {
    StackItemDesc* last = chain.back();
    NC_ASSERT(last->jump == nullptr);  // the fall-through arm
    AssignArm(st, last, t, true);
  }
  if (!lastItemRule && !st.opStack->Empty()) SpillStack(st);
  PushValue(st, t);
  if (IsWideValue(t)) PushFiller(st);
}

// Whether found and every further saved stack waiting for pc hold the
// values of the current stack, the same ones.
bool SameStacks(MethodState& st, std::int32_t pc, const StackItemDesc* found) {
  if (!found->stack->Equals(st.opStack)) return false;
  if (!Waiting(st, pc)) return true;
  for (const StackItemDesc* s = st.savedStacks; s != nullptr; s = s->next)
    if (s->target == pc && !s->stack->Equals(st.opStack)) return false;
  return true;
}

// A value of the stack that went into a temporary: the entry at `depth`,
// the temporary and the statement that assigns it.
struct SpilledEntry {
  ValueDesc* value;
  TempVarDesc* temp;
  OperatorDesc* assignment;
  std::int32_t depth;
};

// Whether `later` follows `earlier` in the statement list.
bool Follows(const OperatorDesc* earlier, const OperatorDesc* later) {
  for (const OperatorDesc* o = earlier->next; o != nullptr; o = o->next)
    if (o == later) return true;
  return false;
}

// The stacks waiting at joins share the values that were on the stack
// when their jumps left it.  A value spilled into a temporary is assigned
// where its code was; a waiting stack that holds it at the same depth and
// whose jump comes after that assignment takes the temporary too, so that
// the value is evaluated once, in its place, on every path to the join
// (else the join would evaluate it again, after whatever the arms did).
void TakeSpillsIntoSavedStacks(MethodState& st, const std::vector<SpilledEntry>& spilled) {
  for (StackItemDesc* s = st.savedStacks; s != nullptr; s = s->next) {
    ValStackDesc* waiting = s->stack;
    if (waiting == nullptr || waiting == st.opStack) continue;
    const OperatorDesc* jump = JumpOf(s);  // the assignment must precede it
    if (jump == nullptr) continue;
    for (const SpilledEntry& e : spilled) {
      if (e.depth >= waiting->Size() || waiting->At(e.depth) != e.value) continue;
      if (Follows(e.assignment, jump)) waiting->SetElementAt(e.temp, e.depth);
    }
  }
}

// Whether the condition tests the value itself (an operand of one of its
// jumps).
bool TestsValue(const CondJumpDesc* c, Vectors::Object v) {
  if (auto* simple = dynamic_cast<const SimpleCondDesc*>(c)) return simple->left == v || simple->right == v;
  if (auto* compound = dynamic_cast<const CompoundCondDesc*>(c))
    return TestsValue(compound->first, v) || TestsValue(compound->second, v);
  return true;
}

// Whether the code from `from` up to `to` may duplicate a stack entry: a
// byte of one of the dup instructions (an operand byte may pass for one).
bool MayDuplicate(const MethodState& st, std::int32_t from, std::int32_t to) {
  for (std::int32_t at = from; at < to; ++at) {
    const std::int32_t b = ByteAt(st, at);
    if (b >= op::kDup && b <= op::kDup + 5) return true;  // dup .. dup2_x2
  }
  return false;
}

ValueDesc* ReadingSaved(ValueDesc* v, const std::vector<SpilledEntry>& spilled);

// v of kind T, or its copy with the parts `parts` read as ReadingSaved
// reads them when one of them changes.
template <class T, class... Part>
ValueDesc* WithPartsRead(T* v, const std::vector<SpilledEntry>& spilled, Part... parts) {
  if (((ReadingSaved(v->*parts, spilled) == v->*parts) && ...)) return v;
  T* copy = Records().Make<T>(*v);
  ((copy->*parts = ReadingSaved(v->*parts, spilled)), ...);
  return copy;
}

// v with every part that is a value saved from the stack below it read
// from that value's temporary: the parts a dup or dup2 left both below and
// inside v (the array and index of a compound assignment to an element
// and the element read for it) are evaluated once, in their place.  v
// itself when no part is one of them; else a copy, since the stacks
// waiting at joins whose jumps precede the temporaries' assignments may
// still hold v.  A local variable is never taken for another load of it,
// which may read another value (x + x++).
ValueDesc* ReadingSaved(ValueDesc* v, const std::vector<SpilledEntry>& spilled) {
  if (v == nullptr || nc::Is<VarDesc>(v) || nc::Is<TempVarDesc>(v)) return v;
  for (const SpilledEntry& e : spilled)
    if (e.value == v) return e.temp;
  if (auto* e = dynamic_cast<ExpressionDesc*>(v))
    return WithPartsRead(e, spilled, &ExpressionDesc::left, &ExpressionDesc::right);
  if (auto* c = dynamic_cast<CompValDesc*>(v)) return WithPartsRead(c, spilled, &CompValDesc::left, &CompValDesc::right);
  if (auto* u = dynamic_cast<UnarExpDesc*>(v)) return WithPartsRead(u, spilled, &UnarExpDesc::operand);
  if (auto* c = dynamic_cast<CastValDesc*>(v)) return WithPartsRead(c, spilled, &CastValDesc::operand);
  if (auto* i = dynamic_cast<InstanceOfValDesc*>(v)) return WithPartsRead(i, spilled, &InstanceOfValDesc::operand);
  if (auto* a = dynamic_cast<ArrElemValDesc*>(v))
    return WithPartsRead(a, spilled, &ArrElemValDesc::array, &ArrElemValDesc::index);
  if (auto* n = dynamic_cast<ArrLenValDesc*>(v)) return WithPartsRead(n, spilled, &ArrLenValDesc::array);
  if (auto* g = dynamic_cast<GetFieldValDesc*>(v)) return WithPartsRead(g, spilled, &GetFieldValDesc::object);
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Joins

const OperatorDesc* JumpHoldingLocal(const MethodState& st, std::int32_t d) {
  ValStackDesc* stack = st.opStack;
  if (stack == nullptr || d >= stack->Size() || !nc::Is<VarDesc>(stack->At(d))) return nullptr;
  const OperatorDesc* first = nullptr;
  for (const StackItemDesc* s = st.savedStacks; s != nullptr; s = s->next) {
    ValStackDesc* waiting = s->stack;
    if (waiting == nullptr || waiting == stack || s->target < st.pc || d >= waiting->Size() ||
        waiting->At(d) != stack->At(d))
      continue;
    const OperatorDesc* jump = JumpOf(s);
    if (jump == nullptr) return nullptr;
    if (first == nullptr || jump->firstPc < first->firstPc) first = jump;
  }
  auto* cond = dynamic_cast<const CondJumpDesc*>(first);
  if (cond == nullptr) return nullptr;
  return ConditionStoresNoLocal(cond) || !TestsValue(cond, stack->At(d)) || !MayDuplicate(st, cond->firstPc, st.pc)
             ? first
             : nullptr;
}

OperatorDesc* JumpOf(const StackItemDesc* s) {
  if (s->jump != nullptr) return s->jump;
  if (s->context != nullptr) return s->context->cond;
  return nullptr;
}

namespace {

// Whether a stack still waiting at a join belongs to `context` or to a
// condition nested in it: an arm of `context` is still to come.
bool ArmsPending(const MethodState& st, const IfsDesc* context) {
  for (const StackItemDesc* s = st.savedStacks; s != nullptr; s = s->next)
    for (const IfsDesc* e = s->context; e != nullptr && e->level >= context->level; e = e->outer)
      if (e == context) return true;
  return false;
}

// The context around the outermost condition of the chain: where the arms'
// values met in a temporary, their conditions stay jumps and the value
// held in the temporary is the stack's value whichever arm ran.  A
// condition around it whose arms have all arrived (the chain's conditions
// were the value of one of its arms, and its other arm is in the chain
// too) is over as well: the context is the first one out that still
// waits for an arm, whose join takes the temporary as this arm's value.
IfsDesc* OuterOfChain(const MethodState& st, const std::vector<StackItemDesc*>& chain) {
  IfsDesc* outermost = nullptr;
  for (StackItemDesc* s : chain)
    if (s->context != nullptr && (outermost == nullptr || s->context->level < outermost->level)) outermost = s->context;
  IfsDesc* outer = outermost != nullptr ? outermost->outer : nullptr;
  while (outer != nullptr && !ArmsPending(st, outer)) outer = outer->outer;
  return outer;
}

}  // namespace

std::int32_t ValueCount(ValStackDesc* stack) {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < nc::Nil(stack)->Size(); ++i)
    if (stack->VectorDesc::At(i) != nullptr) ++n;
  return n;
}

TempVarDesc* NewTemp(MethodState& st, const nc::String& sig) {
  auto* t = New<TempVarDesc>();
  t->sig = sig;
  if (st.lastTemp != nullptr) {
    t->number = st.lastTemp->number + 1;
    t->nextTemp = st.lastTemp;
  }
  st.lastTemp = t;
  return t;
}

namespace {

// Whether stacks wait for pc and the code right before it is never reached.
bool AfterDeadCode(MethodState& st, std::int32_t pc) {
  return pc > 0 && Waiting(st, pc) && !FindBlock(st, pc - 1)->reached;
}

// After code that was never reached (dead arms of a conditional), the
// stack that the goto of the last statement brought to pc with values:
// that arm ends where the dead code begins, so it is the one that falls in
// (as the last arm does when every arm is reached); NIL otherwise.
StackItemDesc* FallingInAfterDeadCode(MethodState& st, std::int32_t pc) {
  if (st.opStack == nullptr || !AfterDeadCode(st, pc)) return nullptr;
  for (StackItemDesc** link = &st.savedStacks; *link != nullptr; link = &(*link)->next) {
    StackItemDesc* s = *link;
    if (s->target != pc || s->jump == nullptr || s->jump != st.opTail) continue;
    if (ValueCount(s->stack) == 0) return nullptr;
    *link = s->next;
    s->next = nullptr;
    Unsaved(st, s);
    return s;
  }
  return nullptr;
}

// Whether the innermost open condition jumps to pc and a path falls in
// there with the values that were below it, those the jumps brought.
bool IsEffectOnlyCondition(MethodState& st, std::int32_t pc) {
  const IfsDesc* context = st.condContext;
  if (context == nullptr || context->cond == nullptr || context->cond->targetPc != pc) return false;
  if (st.opStack == nullptr || ValueCount(st.opStack) == 0 || ValueCount(st.opStack) != context->stackCount)
    return false;
  for (const StackItemDesc* s = st.savedStacks; s != nullptr; s = s->next)
    if (s->target == pc && !s->stack->Equals(st.opStack)) return false;
  return true;
}

}  // namespace

void SaveStackAtJoin(MethodState& st) {
  const std::int32_t pc = st.pc;
  // The jumps that land here stay jumps (a condition is combined with the
  // ones before it before its target is reached, or never): a condition
  // that begins here is not combined with the one before it, inside which
  // they would land.
  if (Waiting(st, pc) > 0) st.condBarriers.Set(pc);
  if (StackItemDesc* s = FallingInAfterDeadCode(st, pc)) {
    // The dead code's empty stack does not fall in; the arm's values do, in
    // the statement whose code pushed them: it began where that code began
    // (on which jumps to it land), and the goto only went to the next
    // statement.  The other arms join them as they join an arm that falls in.
    st.opStack = s->stack;
    st.condContext = s->context;
    st.stmtStart = s->mark;
    DropLast(st);
  } else if (st.opStack != nullptr && AfterDeadCode(st, pc)) {
    // The stack of code that is never reached does not fall in either: the
    // stacks that jumps brought to pc are the only ones that arrive.
    st.opStack = nullptr;
  }
  StackItemDesc* restored = nullptr;
  // The stacks that join a restored one must follow it in the list, as they
  // do in structured code; other items between them leave the order of the
  // arms unknown.
  bool scattered = false;
  if (st.opStack == nullptr) {
    // Scattered when the first run of stacks waiting for pc does not
    // hold them all.
    const std::int32_t waiting = Waiting(st, pc);
    StackItemDesc* s = waiting > 0 ? st.savedStacks : nullptr;
    while (s != nullptr && s->target != pc) s = s->next;
    std::int32_t run = 0;
    for (; s != nullptr && s->target == pc; s = s->next) ++run;
    scattered = run < waiting;
    restored = TakeFirst(st, pc);
    if (restored != nullptr) {
      st.opStack = restored->stack;
      st.condContext = restored->context;
    } else {
      st.opStack = NewValStack();
    }
  }
  if (st.condContext == nullptr) {
    if (st.savedStacks != nullptr) Flush(st);
    return;
  }
  if (!st.valueJoins.Get(pc)) {
    // Only conditions' jumps arrive here, with the stack they left: when
    // no path falls in, the first of them brought the stack; the others
    // that left the same values join it (left waiting, they would follow
    // the values pushed here as if this were an arm of theirs).
    if (restored != nullptr) {
      while (TakeSame(st, pc, restored->stack) != nullptr) {
      }
    } else if (IsEffectOnlyCondition(st, pc)) {
      // A condition evaluated only for its effects inside an expression
      // (`(a && b) || true` pushes the constant after it): its jumps bring
      // the values below it, as the path that falls in does.  The
      // condition is over here; left open, it would be taken for the
      // context of a conditional around it when that one's arms join.
      while (TakeSame(st, pc, st.opStack) != nullptr) {
      }
      while (st.condContext != nullptr && !ArmsPending(st, st.condContext)) st.condContext = st.condContext->outer;
    }
    return;
  }
  StackItemDesc* found = TakeFirst(st, pc);
  if (found == nullptr) return;
  const std::int32_t c = st.condContext->stackCount;
  const std::int32_t n = ValueCount(st.opStack);
  std::vector<StackItemDesc*> chain;
  if (restored != nullptr && scattered && (c < n || (c == n && n > 0)))
    Refuse("saved stacks in an order the translation does not cover");
  if (c < n) {
    // The arm that arrives here produced a value.
    StackItemDesc* head = restored != nullptr ? restored : NewItem(st, st.opStack, st.stmtStart, pc);
    chain = {head, found};
    CollectRest(st, pc, chain);
    if (OnlyValueArms(st, chain) && PairsUp(st, chain)) {
      BuildConditionalExpressions(st, chain);
    } else {
      MeetInTemporary(st, chain, false);
      st.condContext = OuterOfChain(st, chain);
    }
  } else if (c == n && n > 0 && SameStacks(st, pc, found)) {
    // The arms left the values below the condition as they were (a
    // conditional's condition that joins before the conditional's own
    // arms): control joins, the stack stays.
    while (TakeFirst(st, pc) != nullptr) {
    }
    // Conditions none of whose jumps still wait are over: a condition that
    // the compiler ended with a goto to its own target (a folded `|| true`)
    // has no other arm, since the code after the goto is never reached,
    // and the values it left are those of the context around it.
    while (st.condContext != nullptr && !ArmsPending(st, st.condContext)) st.condContext = st.condContext->outer;
  } else if (c == n && n > 0) {
    if (restored != nullptr) {
      chain = {restored, found};
      CollectRest(st, pc, chain);
    } else {
      chain = {found};
      CollectRest(st, pc, chain);
      chain.push_back(NewItem(st, st.opStack, st.stmtStart, pc));
    }
    MeetInTemporary(st, chain, true);
  } else {
    NC_ASSERT(c == n || c == 1 || c == 2);  // a few values left behind at most
    // The arriving stack replaces the current one: values of the current
    // one that the context does not account for would be lost.
    if (n > 0 && n < c) Refuse("values of a path that no join takes");
    st.opStack = found->stack;
    Flush(st);
  }
}

void SpillStack(MethodState& st) {
  ValStackDesc* stack = nc::Nil(st.opStack);
  bool placeholder = false;
  std::vector<SpilledEntry> spilled;
  for (std::int32_t d = 0; d < stack->Size(); ++d) {
    Vectors::Object entry = stack->At(d);
    if (entry == nullptr || nc::Is<TempVarDesc>(entry)) continue;
    auto* v = nc::Guard<ValueDesc>(entry);
    if (nc::Is<NewObjDesc>(v)) {
      // The object stays; a placeholder marks where its code began: the
      // lowest object's, and that of every object whose code begins at a
      // jump's target (the first instruction of a conditional's arm), on
      // which the jump lands.
      if (placeholder && !st.jumpTargets.Get(v->startPc)) continue;
      placeholder = true;
      auto* n = New<NullOpDesc>();
      n->pc = v->startPc;
      n->firstPc = v->startPc;
      InsertOperator(st, n, v->startPc);
      if ((n->flags & kDropped) == 0) AdjustAfter(st, n);
      continue;
    }
    if (!nc::Is<VarDesc>(v)) {
      // The same value lower down (dup, dup2) is evaluated once: its
      // temporary stands for this entry too.
      auto same = std::find_if(spilled.begin(), spilled.end(), [v](const SpilledEntry& e) { return e.value == v; });
      if (same != spilled.end()) {
        stack->SetElementAt(same->temp, d);
        spilled.push_back({v, same->temp, same->assignment, d});
        continue;
      }
    }
    TempVarDesc* t;
    ValueDesc* const entryValue = v;
    bool dupAbove = false;
    if (auto* ta = dynamic_cast<TempAssignValDesc*>(v)) {
      t = nc::Nil(ta->temp);
      if (auto* dup = dynamic_cast<DupTempAssignValDesc*>(v)) {
        dup->MarkAssigned();
        if (d + 1 < stack->Size() && stack->At(d + 1) == v) {
          stack->SetElementAt(t, d + 1);
          dupAbove = true;
        }
      }
      v = nc::Nil(ta->value);
      if (t->sig == nullptr) t->sig = ObjectSig;
    } else {
      Vectors::StackDesc* temps = nc::Nil(st.tempStack);
      t = dynamic_cast<TempVarDesc*>(temps->At(d));
      // A value of no known type (the null constant) gets a temporary of
      // its own, typed by the use that takes it (RefineType): its
      // consumer may want an interface that the type of a temporary
      // shared with other values does not implement.
      const nc::String vs = ValueSig(v);
      if (t == nullptr || vs == nullptr || t->sig == nullptr || t->sig->Text() != vs->Text()) {
        auto* fresh = New<StackTempVarDesc>();
        fresh->depth = d;
        if (t != nullptr) {
          fresh->number = t->number + 1;
          fresh->nextTemp = t;
        }
        temps->SetElementAt(fresh, d);
        t = fresh;
      }
      t->sig = vs;
    }
    // Where the value's code was; a value whose parts were saved below it
    // reads their temporaries after their assignments, at its last
    // instruction; a local that stacks waiting at joins hold is read
    // before the first of their jumps (its record carries the stamps of
    // its last load, which may lie past them).
    std::int32_t at = v->startPc;
    if (ValueDesc* reading = ReadingSaved(v, spilled); reading != v) {
      v = reading;
      at = v->pc;
    } else if (const OperatorDesc* jump = JumpHoldingLocal(st, d); jump != nullptr && jump->firstPc < at) {
      at = jump->firstPc;
    }
    auto* a = New<TempAssignOpDesc>();
    a->pc = at;
    a->firstPc = at;
    a->lastPc = v->pc;
    a->temp = t;
    InsertOperator(st, a, at);
    if (v->sig == nullptr || IsRefSig(v->sig)) RefineType(st, v, ObjectSig);
    a->value = v;
    AdjustAfter(st, a);
    stack->SetElementAt(t, d);
    spilled.push_back({entryValue, t, a, d});
    if (dupAbove) spilled.push_back({entryValue, t, a, d + 1});
  }
  if (!spilled.empty()) TakeSpillsIntoSavedStacks(st, spilled);
}

// ---------------------------------------------------------------------------
// Conditions

namespace {

// The two-operand opcode of the relation that ifeq .. ifle tests on a
// comparison result, and whether the jump is taken on NaN.
std::int32_t RewriteTest(std::int32_t test, bool lForm, bool longCompare, bool& nanJumps) {
  switch (test) {
    case op::kIfeq: nanJumps = longCompare ? !lForm : false; break;
    case op::kIfeq + 1: nanJumps = longCompare ? lForm : true; break;
    case op::kIfeq + 2: nanJumps = lForm; break;
    case op::kIfeq + 3: nanJumps = !lForm; break;
    case op::kIfeq + 4: nanJumps = !lForm; break;
    case op::kIfeq + 5: nanJumps = lForm; break;
    default: NC_FAIL(nc::kAssertDefault);  // not a test against zero
  }
  return test + (op::kIfIcmpeq - op::kIfeq);
}

// A compared value of unknown or reference type is refined as an object.
void RefOperandSig(MethodState& st, ValueDesc*& v) {
  if (v == nullptr) return;
  if (v->sig == nullptr || IsRefSig(v->sig)) RefineType(st, v, ObjectSig);
}

// Whether the jump p just before c joins c.
bool CanCombine(MethodState& st, OperatorDesc* p, CondJumpDesc* c) {
  auto* prev = dynamic_cast<CondJumpDesc*>(p);
  if (prev == nullptr) return false;
  const std::int32_t a = st.pc;
  const std::int32_t t = prev->targetPc;
  if (t == a || c->targetPc == t) return true;
  const std::int32_t next = ByteAt(st, a);
  const CodeReader in{st, st.CodeLength()};
  if (next == op::kGotoW) return a + 5 <= in.length && static_cast<std::int64_t>(a) + in.S4(a + 1) == t;
  if (next == op::kGoto) return a + 3 <= in.length && a + in.S2(a + 1) == t;
  if (next == 0x03 && ByteAt(st, a + 1) == op::kIfeq + 1)  // iconst_0, ifne
    return a + 4 <= in.length && t == a + 4 && c->targetPc == a + 1 + in.S2(a + 2);
  return false;
}

// An open forward jump: its context, and a copy of the stack for its target.
void OpenCondition(MethodState& st, CondJumpDesc* c) {
  if (c->targetPc < st.pc) return;
  if (c->targetPc == st.pc && !st.opStack->Empty()) {
    // A condition whose jump lands on the next instruction has no arms (a
    // folded `|| true` after it): it is only evaluated.  The values under it
    // were computed before it and are, in its statement's place.
    SpillStack(st);
    // c begins after the assignments before it (a compound is in the list
    // already, the others are appended next).
    const OperatorDesc* last = st.opTail == c ? c->prev : st.opTail;
    if (last != nullptr && c->pc <= last->pc) c->pc = last->pc + 1;
    return;
  }
  auto* context = New<IfsDesc>();
  context->cond = c;
  context->level = st.condContext != nullptr ? st.condContext->level + 1 : 1;
  context->outer = st.condContext;
  st.condContext = context;
  StackItemDesc* s = NewItem(st, CopyOf(st.opStack), c->pc, c->targetPc);
  SaveStack(st, s);
  context->stackCount = ValueCount(st.opStack);
}

// Joins c with the last statement when they make one condition; TRUE when
// c was absorbed into a compound.
bool TryCompound(MethodState& st, CondJumpDesc* c, std::int32_t depth) {
  if (st.condBarriers.Get(c->pc)) return false;
  OperatorDesc* p = st.opTail;
  if (!CanCombine(st, p, c)) return false;
  auto* prev = static_cast<CondJumpDesc*>(p);
  auto* k = New<CompoundCondDesc>();
  k->flags |= kTransfers;
  k->kind = c->targetPc == prev->targetPc ? 1 : 0;
  k->pc = p->pc;
  k->firstPc = p->firstPc;
  k->lastPc = p->lastPc;
  k->targetPc = c->targetPc;
  k->first = prev;
  k->second = c;
  if (OperatorDesc* q = p->prev) {
    q->next = nullptr;
    st.opTail = q;
    p->prev = nullptr;
    if (TryCompound(st, k, depth + 1)) return true;
    q->next = k;
    k->prev = q;
    st.opTail = k;
  } else {
    st.opHead = k;
    st.opTail = k;
  }
  if (st.condContext != nullptr) {
    st.condContext = st.condContext->outer;
    for (IfsDesc* e = st.condContext; e != nullptr; e = e->outer) {
      if (e->cond == p) {
        st.condContext = e->outer;
        break;
      }
    }
  }
  if (k->pc < k->targetPc)
    for (std::int32_t i = 0; i < depth && st.savedStacks != nullptr; ++i) {
      Unsaved(st, st.savedStacks);
      st.savedStacks = st.savedStacks->next;
    }
  OpenCondition(st, k);
  return true;
}

// Appends a new condition, or joins it with the one before.
void AddCondition(MethodState& st, SimpleCondDesc* c) {
  if (TryCompound(st, c, 1)) {
    c->firstPc = st.startStamp;
    c->lastPc = st.endStamp;
  } else {
    OpenCondition(st, c);
    AppendOperator(st, c);
  }
}

// Reads the branch offset of the test at `at` (st.pc on the opcode) and
// makes c the statement of the test.
void FinishTest(MethodState& st, SimpleCondDesc* c, std::int32_t at) {
  st.pc = at + 1;
  const std::int32_t offset = SignedShort(ReadU16(st));
  c->pc = st.stmtStart;
  st.stmtStart = st.pc;
  c->flags |= kTransfers;
  c->targetPc = CodeReader{st, st.CodeLength()}.Target(at, offset);
}

}  // namespace

void SimpleCond(MethodState& st, std::int32_t opcode, bool oneOperand) {
  auto* c = New<SimpleCondDesc>();
  const std::int32_t at = st.pc;
  ValueDesc* x = nc::Nil(PopValue(st));
  if (oneOperand) {
    if (auto* cmp = dynamic_cast<CompValDesc*>(x)) {
      NC_ASSERT(opcode != op::kIfnull && opcode != op::kIfnonnull);  // a number is no reference
      c->longCompare = cmp->longCompare;
      c->left = cmp->left;
      c->right = cmp->right;
      opcode = RewriteTest(opcode, cmp->lForm, cmp->longCompare, c->nanJumps);
    } else {
      c->left = x;
    }
  } else {
    c->right = x;
    c->left = nc::Nil(PopValue(st));
  }
  c->opcode = opcode;
  FinishTest(st, c, at);
  RefOperandSig(st, c->left);
  RefOperandSig(st, c->right);
  AddCondition(st, c);
}

void CompareOp(MethodState& st, bool twoSlot) {
  const std::int32_t at = st.pc;
  const std::int32_t compare = st.CodeAt(at);
  const bool longCompare = compare == 0x94;
  const bool lForm = compare == 0x95 || compare == 0x97;  // fcmpl, dcmpl
  const std::int32_t next = ByteAt(st, at + 1);
  auto operand = [&st, twoSlot] {
    if (twoSlot) PopFiller(st);
    return nc::Nil(PopValue(st));
  };
  if (next < op::kIfeq || next > op::kIfeq + 5) {
    auto* v = New<CompValDesc>();
    v->sig = TypeOfCode(kIntType);
    v->right = operand();
    v->left = operand();
    v->longCompare = longCompare;
    v->lForm = lForm;
    st.pc = at + 1;
    PushValue(st, v);
    return;
  }
  // The comparison and its test make one condition.
  auto* c = New<SimpleCondDesc>();
  c->longCompare = longCompare;
  c->right = operand();
  c->left = operand();
  st.opcode = static_cast<std::uint16_t>(next);
  c->opcode = RewriteTest(next, lForm, longCompare, c->nanJumps);
  FinishTest(st, c, at + 1);
  AddCondition(st, c);
}

namespace {

// Whether the stack holds a value that is still to be evaluated and whose
// result a statement could change: not a temporary, the upper half of a
// long or double, an object not yet constructed or a constant.
bool HasPendingValue(ValStackDesc* stack) {
  for (std::int32_t d = 0; d < stack->Size(); ++d) {
    Vectors::Object entry = stack->At(d);
    if (entry == nullptr || nc::Is<TempVarDesc>(entry) || nc::Is<NewObjDesc>(entry) || nc::Is<ConstantDesc>(entry))
      continue;
    return true;
  }
  return false;
}

}  // namespace

ValueDesc* DupTemp(MethodState& st, ValueDesc* v) {
  nc::Nil(v);
  TempVarDesc* t = NewTemp(st, ValueSig(v));
  if (!nc::Is<NewArrValDesc>(v)) {
    auto* d = New<DupTempAssignValDesc>();
    d->sig = ValueSig(v);
    d->temp = t;
    d->value = v;
    return d;
  }
  // A new array kept in a temporary is filled by statements (an array
  // initialiser's element stores), which run before the values left below
  // it on the stack are evaluated: those values are saved in temporaries
  // first, in their order, where an element's call or assignment could
  // come before them or change them.
  ValStackDesc* stack = nc::Nil(st.opStack);
  if (!stack->Empty() && stack->Top() == v) {
    stack->Pop();
    if (HasPendingValue(stack)) SpillStack(st);
    stack->Push(v);
  }
  auto* a = New<TempAssignOpDesc>();
  a->temp = t;
  a->value = v;
  AppendStatement(st, a);
  return t;
}

}  // namespace DataFlow
