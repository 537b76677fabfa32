// Loop recovery: backward conditional jumps become while, do-while and
// counted FOR loops.
//
// A FOR loop evaluates its limit once and runs from its start to its
// inclusive limit, so a loop becomes a FOR only when that runs exactly the
// iterations of the original: the limit is a constant, a local or the
// length of a local array, none of which the body writes (as a statement or
// inside an expression); the body writes the counter nowhere but in the
// closing increment; a limit adjusted by one does not wrap; and the value
// after the last iteration does not wrap either (the original loop would
// go on).  A local limit adjusted by one (i < n counting up by one, i > n
// counting down by one) is guarded by the loop's own first test: the FOR,
// and the adjusted limit with it, is reached only when the test holds for
// the start value, so n is not the end of the int range there.
#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "natcomp/model/pcO.h"
#include "natcomp/translate/ControlFlow.h"
#include "natcomp/translate/DataFlow_internal.h"
#include "natcomp/util/Module.h"

namespace ControlFlow {

using namespace DataFlow;

namespace {

// The comparison of a branch opcode, as text.
const char* CompareText(std::int32_t opcode) {
  static const char* const kTexts[] = {"=", "#", "<", ">=", ">", "<=", "=", "#", "<", ">=", ">", "<=", "=", "#"};
  if (opcode < 0x99 || opcode > 0xa6) return "";
  return kTexts[opcode - 0x99];
}

// A continue label: not linked into the list, one pc before the operator
// it stands for.
NullOpDesc* NewContinueLabel(std::int32_t pc) {
  auto* l = New<NullOpDesc>();
  l->pc = pc - 1;
  pcO::NewNode(l->label, pcK::nd_label);
  l->label->type = pcO::java.voidType;
  return l;
}

// Sends jumps from [from, below) to targetPc to the continue label.
void Redirect(OperatorDesc* from, std::int32_t below, std::int32_t targetPc, NullOpDesc*& label) {
  auto send = [&](ObjectDesc*& target, std::int32_t& pc) {
    if (pc != targetPc) return;
    if (label == nullptr) label = NewContinueLabel(targetPc);
    target = label;
    pc = label->pc;
  };
  for (OperatorDesc* x = from; x != nullptr && x->pc < below; x = x->next) {
    if (auto* g = dynamic_cast<GotoOpDesc*>(x)) {
      send(g->target, g->targetPc);
    } else if (auto* c = dynamic_cast<CondJumpDesc*>(x)) {
      send(c->target, c->targetPc);
    } else if (auto* s = dynamic_cast<SwitchOpDesc*>(x)) {
      send(s->defaultOp, s->defaultPc);
      const std::size_t n = s->casePcs ? s->casePcs->size() : 0;
      for (std::size_t i = 0; i < n; ++i) send((*s->caseOps)[i], (*s->casePcs)[i]);
    }
  }
}

// --- Which locals a piece of code writes --------------------------------

// The slots written by values and operators; `unknown` when a record of a
// kind not known here was met (then anything may be written).
struct Writes {
  std::set<std::int32_t> slots;
  bool unknown = false;

  void Var(ValueDesc* v) {
    if (auto* var = dynamic_cast<VarDesc*>(v)) slots.insert(var->slot);
    else if (v != nullptr) unknown = true;
  }
  void Value(ValueDesc* v);
  void Cond(CondJumpDesc* c);
  void Operator(OperatorDesc* o);
  bool Has(std::int32_t slot) const { return unknown || slots.count(slot) != 0; }
};

void Writes::Cond(CondJumpDesc* c) {
  if (auto* s = dynamic_cast<SimpleCondDesc*>(c)) {
    Value(s->left);
    Value(s->right);
  } else if (auto* k = dynamic_cast<CompoundCondDesc*>(c)) {
    Cond(k->first);
    Cond(k->second);
  } else if (c != nullptr) {
    unknown = true;
  }
}

void Writes::Value(ValueDesc* v) {
  if (auto* x = dynamic_cast<AssignValDesc*>(v)) {
    Var(x->var);
    Value(x->value);
    return;
  }
  if (auto* x = dynamic_cast<IncValDesc*>(v)) return Var(x->var);
  if (auto* x = dynamic_cast<FIncValDesc*>(v)) return Var(x->var);
  if (!ForEachOperand(v, [&](ValueDesc* x) { Value(x); })) unknown = true;
}

void Writes::Operator(OperatorDesc* o) {
  if (auto* x = dynamic_cast<AssignOperatorDesc*>(o)) slots.insert(nc::Nil(x->var)->slot), Value(x->value);
  else if (auto* x = dynamic_cast<IncOpDesc*>(o)) slots.insert(nc::Nil(x->var)->slot);
  else if (auto* x = dynamic_cast<TempAssignOpDesc*>(o)) Value(x->value);
  else if (auto* x = dynamic_cast<ArrStoreOpDesc*>(o)) Value(x->array), Value(x->index), Value(x->value);
  else if (auto* x = dynamic_cast<PutFieldOpDesc*>(o)) Value(x->object), Value(x->value);
  else if (auto* x = dynamic_cast<InvokeOpDesc*>(o)) Value(x->call);
  else if (auto* x = dynamic_cast<PopOpDesc*>(o)) Value(x->value);
  else if (auto* x = dynamic_cast<ReturnOpDesc*>(o)) Value(x->value);
  else if (auto* x = dynamic_cast<ThrowOpDesc*>(o)) Value(x->value);
  else if (auto* x = dynamic_cast<CondJumpDesc*>(o)) Cond(x);
  else if (auto* x = dynamic_cast<SwitchOpDesc*>(o)) Value(x->key);
  else if (nc::Is<GotoOpDesc>(o) || nc::Is<NullOpDesc>(o)) return;
  else unknown = true;
}

// The slots written from `from` up to, not including, `end`.
Writes WritesIn(OperatorDesc* from, OperatorDesc* end) {
  Writes w;
  for (OperatorDesc* x = from; x != nullptr && x != end; x = x->next) w.Operator(x);
  return w;
}

// Whether an operator from `from` up to, not including, `end` jumps to a
// pc above `pc` (a break, or a jump past the loop's end).
bool JumpsAbove(OperatorDesc* from, OperatorDesc* end, std::int32_t pc) {
  for (OperatorDesc* o = from; o != nullptr && o != end; o = o->next) {
    if (auto* j = dynamic_cast<GotoOpDesc*>(o); j != nullptr && j->targetPc > pc) return true;
    if (auto* j = dynamic_cast<CondJumpDesc*>(o); j != nullptr && j->targetPc > pc) return true;
    if (auto* s = dynamic_cast<SwitchOpDesc*>(o)) {
      if (s->defaultPc > pc) return true;
      if (s->casePcs)
        for (std::int32_t c : *s->casePcs)
          if (c > pc) return true;
    }
  }
  return false;
}

bool IsIntSig(const ValueDesc* v) { return v->sig != nullptr && v->sig->Text() == std::string("I"); }

// The local of an int local plus or minus an int constant (n - 1), NIL for
// any other value.
VarDesc* LocalOffset(ValueDesc* v) {
  auto* e = dynamic_cast<ExpressionDesc*>(v);
  if (e == nullptr || (e->op != 0 && e->op != 1) || !IsIntSig(e)) return nullptr;
  auto* var = dynamic_cast<VarDesc*>(e->left);
  auto* c = dynamic_cast<IntegerDesc*>(e->right);
  if (var == nullptr || c == nullptr || !IsIntSig(var)) return nullptr;
  return var;
}

// The slots a limit reads, when it is one a FOR may evaluate once: a
// constant, a local, a local plus or minus a constant, or the length of a
// local array.
bool StableLimit(ValueDesc* v, std::set<std::int32_t>& reads) {
  if (v == nullptr || nc::Is<IntegerDesc>(v)) return true;
  if (auto* var = dynamic_cast<VarDesc*>(v)) return reads.insert(var->slot), true;
  if (VarDesc* var = LocalOffset(v)) return reads.insert(var->slot), true;
  if (auto* len = dynamic_cast<ArrLenValDesc*>(v)) {
    auto* var = dynamic_cast<VarDesc*>(len->array);
    return var != nullptr && (reads.insert(var->slot), true);
  }
  return false;
}

bool SameVar(VarDesc* a, ValueDesc* b) {
  auto* v = dynamic_cast<VarDesc*>(b);
  return a != nullptr && v != nullptr && a->slot == v->slot && a->sig != nullptr && v->sig != nullptr &&
         std::string(a->sig->Text()) == v->sig->Text();
}

// A value plus n (n may be negative).
ValueDesc* Plus(ValueDesc* value, std::int32_t n, const nc::String& sig) {
  auto* c = New<IntegerDesc>();
  c->value = n > 0 ? n : -n;
  c->pc = -1;
  c->sig = nc::StrOf("I");
  auto* e = New<ExpressionDesc>();
  e->sig = sig;
  e->pc = -1;
  e->startPc = value->startPc;
  e->left = value;
  e->op = n > 0 ? 0 : 1;
  e->right = c;
  return e;
}

class LoopMaker {
public:
  bool TryMakeFor(WhileOperatorDesc* w);

private:
  bool WhileForm(WhileOperatorDesc* w);
  bool DoWhileForm(WhileOperatorDesc* w);
  // The inclusive limit for the comparison and the step, NIL when the
  // comparison does not count towards the limit, the adjusted limit could
  // wrap or the loop could go on past the end of the int range.  `guarded`
  // tells that the FOR must run only when the loop's first test holds.
  ValueDesc* Limit(SimpleCondDesc* cond, std::int32_t step, bool formA, VarDesc* v, bool& guarded);
};

ValueDesc* LoopMaker::Limit(SimpleCondDesc* cond, std::int32_t step, bool formA, VarDesc* v, bool& guarded) {
  guarded = false;
  const std::string cmp = CompareText(cond->opcode);
  std::int32_t a;
  if (step > 0 && cmp == "<") a = formA ? -1 : 0;
  else if (step > 0 && cmp == "<=") a = formA ? 0 : 1;
  else if (step < 0 && cmp == ">") a = formA ? 1 : 0;
  else if (step < 0 && cmp == ">=") a = formA ? 0 : -1;
  else return nullptr;
  ValueDesc* r = cond->right;
  if (r == nullptr) {
    auto* c = New<IntegerDesc>();
    c->value = a;
    c->pc = -1;
    c->sig = nc::StrOf("I");
    return c;
  }
  if (auto* c = dynamic_cast<IntegerDesc*>(r)) {
    const std::int64_t adjusted = static_cast<std::int64_t>(c->value) + a;
    if (adjusted < std::numeric_limits<std::int32_t>::min() || adjusted > std::numeric_limits<std::int32_t>::max())
      return nullptr;  // the loop runs zero times: keep it a while loop
    // Past the last iteration the counter steps beyond the limit; where
    // that wraps, the original loop goes on.
    const std::int64_t after = adjusted + step;
    if (after < std::numeric_limits<std::int32_t>::min() || after > std::numeric_limits<std::int32_t>::max())
      return nullptr;
    if (a == 0) return r;
  } else if (nc::Is<ArrLenValDesc>(r)) {
    if (a == 0) return r;
    if (a > 0) return nullptr;  // a length less one never wraps; plus one may
  } else {
    // A local, or a local plus or minus a constant (its int value, wrapped
    // as the loop's test computes it): i < n or i > n by one step of one.
    // Adjusted by one it is computed only where the first test held;
    // unadjusted (i <= n) the counter may wrap at the end of the range and
    // the loop never end.
    auto* var = dynamic_cast<VarDesc*>(r);
    if (var == nullptr) var = LocalOffset(r);
    if (var == nullptr || !IsIntSig(var)) return nullptr;
    if (!formA || a == 0 || (step != 1 && step != -1)) return nullptr;
    guarded = true;
  }
  return Plus(r, a, r->sig != nullptr ? r->sig : v->sig);
}

bool LoopMaker::TryMakeFor(WhileOperatorDesc* w) {
  CondJumpDesc* cj = w->cond;
  if (MethodState* st = Current(); st != nullptr && st->excTable != nullptr) {
    OperatorDesc* before = w->bodyStart->prev != nullptr ? w->bodyStart->prev : w->bodyStart;
    for (const ExcepInfo& e : *st->excTable)
      if (e.startPc >= before->pc && e.startPc <= cj->pc) return false;
  }
  return w->pretest ? WhileForm(w) : DoWhileForm(w);
}

bool LoopMaker::WhileForm(WhileOperatorDesc* w) {
  auto* cond = dynamic_cast<SimpleCondDesc*>(w->cond);
  if (cond == nullptr) return false;
  auto* v = dynamic_cast<VarDesc*>(cond->left);
  if (v == nullptr || v->sig == nullptr || v->sig->Text() != std::string("I")) return false;
  OperatorDesc* g = w->bodyStart->prev;
  OperatorDesc* x = g != nullptr ? g->prev : nullptr;
  AssignOperatorDesc* start = dynamic_cast<AssignOperatorDesc*>(x);
  std::int32_t k = 0;
  if (start == nullptr || !SameVar(start->var, v)) {
    auto* inc = dynamic_cast<IncOpDesc*>(x);
    if (inc == nullptr || !SameVar(inc->var, v) || inc->amount == 0) return false;
    start = dynamic_cast<AssignOperatorDesc*>(inc->prev);
    if (start == nullptr || !SameVar(start->var, v)) return false;
    k = inc->amount;
  }
  if (start->value == nullptr) return false;
  std::set<std::int32_t> limitReads;
  if (!StableLimit(cond->right, limitReads)) return false;
  if (JumpsIntoRegion(RecoveredMethod().operatorIndex.front(), x, w->next, false, true)) return false;
  // The condition itself may not write anything either.
  Writes condWrites;
  condWrites.Cond(cond);
  if (condWrites.unknown || !condWrites.slots.empty()) return false;
  auto stable = [&](const Writes& writes) {
    if (writes.Has(v->slot)) return false;
    for (std::int32_t s : limitReads)
      if (writes.Has(s)) return false;
    return true;
  };
  auto* f = New<ForOperatorDesc>();
  f->controlVar = v;
  f->next = w->next;
  // Step at the end of the body.
  auto* last = dynamic_cast<IncOpDesc*>(w->bodyLast);
  if (last != nullptr && SameVar(last->var, v) && last->amount != 0 && last != g &&
      stable(WritesIn(w->bodyStart, last)) && !JumpsAbove(w->bodyStart, last, last->pc)) {
    bool guarded = false;
    f->limit = Limit(cond, last->amount, true, v, guarded);
    if (f->limit == nullptr) return false;
    if (guarded) f->entryTest = cond;
    f->step = last->amount;
    f->bodyStart = w->bodyStart;
    Redirect(f->bodyStart, last->pc, last->pc, f->continueLabel);
    f->bodyLast = last->prev;
    f->initial = k == 0 ? start->value : Plus(start->value, k, v->sig);
    AttachStructure(k == 0 ? x : start, f);
    return true;
  }
  // Step at the start of the body.
  auto* first = dynamic_cast<IncOpDesc*>(w->bodyStart);
  if (first == nullptr || !SameVar(first->var, v) || first->amount == 0) return false;
  if (!stable(WritesIn(first->next, w->cond)) || JumpsAbove(first->next, w->cond, w->next->pc)) return false;
  const std::int32_t s = first->amount;
  bool guarded = false;
  f->limit = Limit(cond, s, false, v, guarded);
  if (f->limit == nullptr || guarded) return false;
  f->step = s;
  f->bodyStart = first->next;
  Redirect(f->bodyStart, w->cond->pc, w->cond->pc, f->continueLabel);
  f->bodyLast = w->bodyLast;
  f->initial = k + s == 0 ? start->value : Plus(start->value, k + s, v->sig);
  AttachStructure(k == 0 ? x : start, f);
  return true;
}

bool LoopMaker::DoWhileForm(WhileOperatorDesc* w) {
  auto* cond = dynamic_cast<SimpleCondDesc*>(w->cond);
  if (cond == nullptr || std::string(CompareText(cond->opcode)) != "<") return false;
  auto* inc = dynamic_cast<IncValDesc*>(cond->left);
  auto* c2 = dynamic_cast<IntegerDesc*>(cond->right);
  if (inc == nullptr || c2 == nullptr || inc->amount <= 0) return false;
  auto* v = dynamic_cast<VarDesc*>(inc->var);
  auto* p = dynamic_cast<AssignOperatorDesc*>(w->bodyStart->prev);
  if (v == nullptr || p == nullptr || !SameVar(p->var, v)) return false;
  auto* c1 = dynamic_cast<IntegerDesc*>(p->value);
  if (c1 == nullptr || c1->value >= c2->value) return false;
  // The body writes the counter nowhere and leaves only through the end.
  if (WritesIn(w->bodyStart, w->cond).Has(v->slot)) return false;
  if (JumpsAbove(w->bodyStart, w->cond, w->cond->pc)) return false;
  // Counting by s from c1 while below c2 runs the iterations of c1 up to
  // c2 - 1 only when nothing wraps on the way.
  if (static_cast<std::int64_t>(c2->value) - 1 + inc->amount > std::numeric_limits<std::int32_t>::max())
    return false;
  auto* f = New<ForOperatorDesc>();
  f->initial = c1;
  auto* limit = New<IntegerDesc>();
  limit->value = c2->value - 1;
  limit->pc = -1;
  limit->sig = c2->sig;
  f->limit = limit;
  f->next = w->next;
  f->step = inc->amount;
  f->bodyStart = w->bodyStart;
  f->controlVar = v;
  Redirect(f->bodyStart, w->cond->pc, w->cond->pc, f->continueLabel);
  f->bodyLast = w->bodyLast;
  AttachStructure(p, f);
  return true;
}

}  // namespace

void Cycles() {
  MethodState* st = nc::Nil(Current());
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  const bool whileToFor = config->OptionValue(nc::Chars("WhileToFor"));
  for (std::size_t i = RecoveredMethod().operatorIndex.size(); i-- > 0;) {
    auto* cj = dynamic_cast<CondJumpDesc*>(RecoveredMethod().operatorIndex[i]);
    if (cj == nullptr || cj->targetPc >= cj->pc) continue;
    const bool blocked = st->hasSwitchOrHandlers;
    st->hasSwitchOrHandlers = true;
    if (cj->structures != nullptr) continue;
    OperatorDesc* t = nc::Guard<OperatorDesc>(cj->target);
    OperatorDesc* p = t->prev;
    auto* entry = dynamic_cast<GotoOpDesc*>(p);
    bool pretest = entry != nullptr && entry->targetPc == cj->pc;
    auto jumpsBelow = [](OperatorDesc* from, std::int32_t endPc, std::int32_t pc) {
      for (OperatorDesc* o = from; o != nullptr && o->pc < endPc; o = o->next)
        if (auto* c = dynamic_cast<CondJumpDesc*>(o); c != nullptr && c->targetPc < pc) return true;
      return false;
    };
    if (pretest && jumpsBelow(t, entry->targetPc, entry->pc)) pretest = false;
    if (!pretest) {
      if (blocked || JumpsIntoRegion(RecoveredMethod().operatorIndex.front(), t, cj, true, true) || jumpsBelow(t, cj->pc, t->pc))
        continue;
    }
    auto* w = New<WhileOperatorDesc>();
    w->bodyLast = cj->prev;
    w->next = cj->next;
    w->pretest = pretest;
    w->bodyStart = t;
    w->cond = cj;
    OperatorDesc* entryOp = t;
    if (pretest) {
      entry->flags |= kAbsorbed;
      entryOp = entry;
    }
    cj->flags |= kAbsorbed;
    if (whileToFor && LoopMaker().TryMakeFor(w)) continue;
    Redirect(w->bodyStart, cj->pc, cj->pc, w->continueLabel);
    AttachStructure(entryOp, w);
    cj->structures = w;
  }
}

// ---------------------------------------------------------------------------
// Lowering

node_rec* WhileOperatorDesc::Gen() {
  node_rec* n = nullptr;
  if (pretest) {
    n = NewTreeNode(pcK::nd_while, pcO::java.voidType);
    n->l = GenCondition(cond, true);
    n->r = GenStatements(bodyStart, cond->pc, continueLabel);
  } else {
    n = NewTreeNode(pcK::nd_repeat, pcO::java.voidType);
    n->l = GenStatements(inner, cond->pc, continueLabel);
    n->r = GenCondition(cond, false);
  }
  return n;
}

std::int32_t WhileOperatorDesc::EntryPc() { return cond->pc; }

StructureDesc::Kind WhileOperatorDesc::StructureKind() { return Kind::kWhile; }
OperatorDesc* WhileOperatorDesc::LoopBodyStart() { return bodyStart; }

nc::String WhileOperatorDesc::Dump(std::int32_t indent) {
  Objects::StringBufferDesc* b = Objects::NewStringBuffer();
  const std::string prefix(6 + 2 * static_cast<std::size_t>(indent), ' ');
  PcRange range;
  range.start = bodyStart->pc;
  range.end = cond->pc;
  if (pretest) {
    b->AppendFormatted(nc::Chars("%swhile (%s){\n"), nc::Args{nc::StrOf(prefix), cond->CondStr(true)});
    PrintRange(b, bodyStart, &range, indent + 1);
    b->AppendFormatted(nc::Chars("%s}"), nc::Args{nc::StrOf(prefix)});
  } else {
    b->AppendFormatted(nc::Chars("%sdo {\n"), nc::Args{nc::StrOf(prefix)});
    PrintRange(b, inner, &range, indent + 1);
    b->AppendFormatted(nc::Chars("%s}while (%s)\n"), nc::Args{nc::StrOf(prefix), cond->CondStr(true)});
  }
  return b->ToString();
}

node_rec* ForOperatorDesc::Gen() {
  node_rec* n = NewTreeNode(pcK::nd_for, pcO::java.voidType);
  node_rec* templ = nc::Nil(nc::Nil(controlVar)->templateNode);
  if (templ->mode == pcK::nd_guard) templ = nc::Nil(templ->l);
  n->obj = templ->obj;
  node_rec* range = NewTreeNode(pcK::nd_node);
  range->val = IntConstNode(step, pcO::java.intType)->val;
  n->l = range;
  if (entryTest == nullptr) {
    range->l = nc::Nil(nc::Nil(initial)->Gen());
    range->r = nc::Nil(nc::Nil(limit)->Gen());
    n->r = GenStatements(bodyStart, nc::Nil(bodyLast->next)->pc, continueLabel);
    return n;
  }
  // V := initial; IF first test THEN FOR V := V TO limit ... END: the limit
  // is evaluated only when the loop runs at all.
  node_rec* start = NewPairNode(n->obj, nc::Nil(nc::Nil(initial)->Gen()));
  node_rec* test = NewTreeNode(pcK::nd_if, pcO::java.voidType);
  test->l = GenCondition(entryTest, true);
  test->r = NewTreeNode(pcK::nd_node);
  test->r->l = n;
  range->l = nc::Nil(controlVar->Gen());
  range->r = nc::Nil(nc::Nil(limit)->Gen());
  n->r = GenStatements(bodyStart, nc::Nil(bodyLast->next)->pc, continueLabel);
  start->next = test;
  return start;
}

std::int32_t ForOperatorDesc::EntryPc() { return nc::Guard<ValueDesc>(initial)->startPc; }

StructureDesc::Kind ForOperatorDesc::StructureKind() { return Kind::kFor; }
OperatorDesc* ForOperatorDesc::LoopBodyStart() { return bodyStart; }

nc::String ForOperatorDesc::Dump(std::int32_t indent) {
  Objects::StringBufferDesc* b = Objects::NewStringBuffer();
  const std::string prefix(6 + 2 * static_cast<std::size_t>(indent), ' ');
  b->AppendFormatted(nc::Chars("%sfor %O:=%O TO %O BY %d {\n"),
                     nc::Args{nc::StrOf(prefix), controlVar, initial, limit, step});
  PcRange range;
  range.start = bodyStart->pc;
  range.end = nc::Nil(bodyLast->next)->pc;
  PrintRange(b, bodyStart, &range, indent + 1);
  b->AppendFormatted(nc::Chars("%s}"), nc::Args{nc::StrOf(prefix)});
  return b->ToString();
}

}  // namespace ControlFlow
