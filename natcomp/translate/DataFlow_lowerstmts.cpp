// Lowering of statements: the method's locals and temporaries declared as
// variable objects, the body block, statement lists (with the structures
// that recovery attached to them), and the Gen of every operator record.
#include <string>

#include "natcomp/frontend/jbcFront.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/DataFlow.h"
#include "natcomp/translate/DataFlow_internal.h"

namespace DataFlow {

using namespace pcK;

namespace {

constexpr std::uint32_t kJumpTag = 0x4;  // gotos, returns and throws lowering makes
constexpr std::uint32_t kParamSkipped = 0x2000;  // a hidden first parameter

nc::String Fmt(const char* format, const nc::Args& args) { return Objects::FormatStr(nc::Chars(format), args); }

node_rec* Lower(ObjectDesc* v) { return nc::Nil(nc::Nil(v)->Gen()); }

bool SameText(const nc::String& a, const nc::String& b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->Text() == b->Text();
}

// The variable object a template stands for (nd_var, or nd_var under a
// guard).
object_rec* VariableOf(node_rec* templ) {
  nc::Nil(templ);
  if (templ->mode == nd_guard) templ = nc::Nil(templ->l);
  NC_ASSERT(templ->mode == nd_var);  // a variable's template
  return nc::Nil(templ->obj);
}

// Appends local objects to a procedure type's list, walking it only once.
class LocalList {
public:
  LocalList(object_rec* proc, struct_rec* procType) : proc_(proc), type_(procType) {
    for (last_ = procType->locals; last_ != nullptr && last_->next != nullptr;) last_ = last_->next;
  }
  // A new variable of the method, with a template node that reads it.
  node_rec* Declare(const nc::String& name, const nc::String& sig) {
    object_rec* o = nullptr;
    pcO::NewObject(o, ob_var);
    o->type = SigType(LoweredClass(), sig);
    o->host = type_;
    o->lev = static_cast<std::uint8_t>(nc::Nil(proc_)->lev + 1);
    o->name = name;
    if (last_ == nullptr) type_->locals = o;
    else last_->next = o;
    last_ = o;
    node_rec* t = NewTreeNode(nd_var, o->type);
    t->obj = o;
    return t;
  }

private:
  object_rec* proc_;
  struct_rec* type_;
  object_rec* last_ = nullptr;
};

void DeclareTempChain(LocalList& list, TempVarDesc* t, const char* format, std::int32_t depth) {
  for (; t != nullptr; t = t->nextTemp) {
    if (t->templateNode != nullptr) continue;
    const nc::String name = depth < 0 ? Fmt(format, {t->number}) : Fmt(format, {depth, t->number});
    t->templateNode = list.Declare(name, t->sig != nullptr ? t->sig : ObjectSig);
  }
}

// A return in a constructor gives back the receiver.
void CtorReturn(node_rec* n) {
  MethodState* st = nc::Nil(Current());
  if (!st->inConstructor || n->mode != nd_return) return;
  NC_ASSERT(!st->vars.empty() && st->vars[0] != nullptr);
  n->l = st->vars[0]->templateNode;
}

node_rec* Goto(ObjectDesc* target) {
  node_rec* label = LabelOf(target);
  NC_ASSERT(label != nullptr);  // every jump target has a label
  node_rec* n = NewTreeNode(nd_goto, pcO::java.voidType);
  n->nflags |= kJumpTag;
  n->l = label;
  return n;
}

// A chain of nodes built at its end.
struct Chain {
  node_rec* first = nullptr;
  node_rec* last = nullptr;
  void Append(node_rec* n) {
    if (last == nullptr) first = n;
    else last->next = n;
    last = n;
    while (last->next != nullptr) {
      last = last->next;
      CtorReturn(last);
    }
  }
};

}  // namespace

node_rec* LabelOf(ObjectDesc* record) {
  if (auto* o = dynamic_cast<OperatorDesc*>(record)) return o->label;
  return nc::Guard<StructureDesc>(record)->label;
}

node_rec* NewPairNode(object_rec* object, node_rec* value) {
  node_rec* n = NewTreeNode(nd_assign, pcO::java.voidType);
  n->obj = object;
  n->r = value;
  return n;
}

void DeclareTemps(MethodState& state, struct_rec* procType) {
  nc::Nil(procType);
  MethodState* st = &state;
  object_rec* param = procType->members;
  if (param != nullptr && (param->xtags & kParamSkipped) != 0) param = param->next;
  LocalList list(st->proc, procType);
  for (VarDesc* start : st->vars) {
    if (start == nullptr) continue;
    VarDesc* v = start;
    do {
      if (v->templateNode == nullptr) {
        if (v->isParam) {
          NC_ASSERT(param != nullptr);  // a parameter of the descriptor
          node_rec* t = NewTreeNode(nd_var, param->type);
          t->obj = param;
          param->name = v->name;
          v->templateNode = t;
          param = param->next;
        } else {
          for (VarDesc* w = start; w != v; w = nc::Nil(w->nextInSlot)) {
            if (w->templateNode != nullptr && SameText(w->name, v->name) && SameText(w->sig, v->sig)) {
              v->templateNode = w->templateNode;
              break;
            }
          }
          if (v->templateNode == nullptr) v->templateNode = list.Declare(v->name, v->sig);
        }
      }
      v = v->nextInSlot;
    } while (v != nullptr && v != start);
  }
  DeclareTempChain(list, st->lastTemp, "temp%d", -1);
  if (st->tempStack != nullptr && st->tempStack->items.has_value()) {
    const auto& items = *st->tempStack->items;
    for (std::size_t depth = 0; depth < items.size(); ++depth) {
      if (items[depth] == nullptr) continue;
      DeclareTempChain(list, nc::Guard<TempVarDesc>(items[depth]), "stack%d_%d", static_cast<std::int32_t>(depth));
    }
  }
}

// The first line of the body is the table's first line, counted from 0 as
// every other line of the method (SetLine).
node_rec* GenMethodBody(MethodState& st, ObjectDesc* list) {
  st.body = NewTreeNode(nd_block, pcO::java.voidType);
  if (st.lineTable != nullptr && !st.lineTable->empty())
    jbcFront::currentLine = (static_cast<std::int32_t>(st.lineTable->front().lineNumber) - 1) & 0xFFFF;
  st.body->r = GenStatements(list, 0x7FFFFFFF, nullptr);
  if (st.lineTable != nullptr) {
    st.lineTable = nullptr;
    jbcFront::currentLine = 0x7FFFFFFF;
  }
  return st.body;
}

node_rec* GenStatements(ObjectDesc* list, std::int32_t limitPc, OperatorDesc* tail) {
  Chain chain;
  // The walk may reach the tail itself (a statement inside the region whose
  // exit leads to the region's exit label): it is lowered once.
  bool tailReached = false;
  for (ObjectDesc* record = list; record != nullptr;) {
    ObjectDesc* taken = record;
    if (auto* o = dynamic_cast<OperatorDesc*>(record)) {
      if (o->pc >= limitPc) break;
      if (o == tail) tailReached = true;
      if (o->structures != nullptr) {
        taken = o->structures;
        o->structures = nullptr;
      }
    }
    if (auto* s = dynamic_cast<StructureDesc*>(taken)) {
      SetLine(s->EntryPc());
      if (s->label != nullptr) chain.Append(s->label);
      node_rec* n = Lower(s);
      chain.Append(n);
      record = s->next;
      continue;
    }
    auto* o = nc::Guard<OperatorDesc>(taken);
    SetLine(o->lastPc);
    if ((o->flags & kDropped) != 0) {
      NC_ASSERT(o->label == nullptr);  // nothing jumps to a dropped operator
    } else {
      if (o->label != nullptr) chain.Append(o->label);
      node_rec* n = Lower(o);
      CtorReturn(n);
      chain.Append(n);
    }
    record = o->next;
  }
  if (tail != nullptr && !tailReached) {
    NC_ASSERT(chain.last != nullptr && tail->label != nullptr);
    chain.Append(tail->label);
    node_rec* n = Lower(tail);
    CtorReturn(n);
    chain.Append(n);
  }
  return chain.first;
}

// ---------------------------------------------------------------------------
// Gen of the operators

node_rec* AssignOperatorDesc::Gen() {
  CastValue(value, nc::Nil(var)->sig);
  return NewPairNode(VariableOf(var->templateNode), Lower(value));
}

node_rec* ArrStoreOpDesc::Gen() {
  if (elemSig != nullptr) {
    CastValue(array, nc::StrOf("[" + std::string(elemSig->Text())));
    CastValue(value, elemSig);
  }
  if (!compound) return NewAssignNode(IndexNode(array, index), Lower(value));
  node_rec* update = NewTreeNode(nd_binary, SigType(LoweredClass(), elemSig));
  update->l = IndexNode(array, index);
  CompoundOp(update, value);
  node_rec* n = NewTreeNode(nd_eval, pcO::java.voidType);
  n->l = update;
  return n;
}

node_rec* IncOpDesc::Gen() {
  struct_rec* t = SigType(LoweredClass(), nc::Nil(var)->sig);
  NC_ASSERT(t->mode != ty_longlongint);  // iinc changes an int
  node_rec* update = NewTreeNode(nd_binary, t);
  update->sub = amount > 0 ? sb_pre_inc : sb_pre_dec;
  update->l = Lower(var);
  update->r = IntConstNode(amount > 0 ? amount : -amount, t);
  node_rec* n = NewTreeNode(nd_eval, pcO::java.voidType);
  n->l = update;
  return n;
}

node_rec* InvokeOpDesc::Gen() {
  node_rec* n = Lower(call);
  n->type = pcO::java.voidType;
  return n;
}

node_rec* PopOpDesc::Gen() {
  node_rec* n = NewTreeNode(nd_eval, pcO::java.voidType);
  n->l = Lower(value);
  return n;
}

node_rec* ReturnOpDesc::Gen() {
  node_rec* n = NewTreeNode(nd_return, pcO::java.voidType);
  n->nflags |= kJumpTag;
  if (value != nullptr) {
    CastValue(value, retSig);
    n->l = Lower(value);
  }
  n->r = nc::Nil(Current())->body;
  return n;
}

node_rec* ThrowOpDesc::Gen() {
  node_rec* v = Lower(value);
  struct_rec* throwable = nc::Nil(SigType(LoweredClass(), ThrowableSig))->base;
  const bool isThrowable = v->type != nullptr && v->type->base != nullptr && ClassExtends(LoweredClass(), v->type->base, throwable);
  // throw null throws a NullPointerException, as throwing a null variable does.
  const bool isNull = v->mode == nd_value && v->type != nullptr && v->type->mode == pcK::ty_AA;
  if (!isThrowable && !isNull) return VerifyErrorNode(v->type);
  node_rec* n = NewTreeNode(nd_throw, pcO::java.voidType);
  n->nflags |= kJumpTag;
  n->r = v;
  return n;
}

node_rec* MonitorEnterOpDesc::Gen() {
  node_rec* n = NewTreeNode(nd_synchron, pcO::java.voidType);
  n->l = Lower(object);
  return n;
}

// A goto to a return is that return, unless a finally runs between them:
// the return then reads its value after the finally.
namespace {

// Whether v holds a duplicated value: its first lowering assigns the
// temporary that the later ones read, so a statement holding it is lowered
// only in its place.
bool HoldsDuplicate(ValueDesc* v) {
  if (nc::Is<DupTempAssignValDesc>(v)) return true;
  bool holds = false;
  if (!ForEachOperand(v, [&](ValueDesc* x) { holds = holds || HoldsDuplicate(x); })) return true;
  return holds;
}

}  // namespace

// A jump to a return is the return itself, lowered again from the same
// records, unless the return's value must be lowered once.
node_rec* GotoOpDesc::Gen() {
  if (auto* r = dynamic_cast<ReturnOpDesc*>(target);
      r != nullptr && (flags & kPastFinally) == 0 && !HoldsDuplicate(r->value))
    return r->Gen();
  return Goto(target);
}

node_rec* CondJumpDesc::Gen() {
  ObjectDesc* to = target;
  if (auto* g = dynamic_cast<GotoOpDesc*>(to)) to = g->target;
  node_rec* n = NewTreeNode(nd_if, pcO::java.voidType);
  n->l = GenCondition(this, true);
  n->r = NewTreeNode(nd_node);
  n->r->l = Goto(to);
  return n;
}

node_rec* NullOpDesc::Gen() { return NewTreeNode(nd_null, pcO::java.voidType); }

// nd_case: the key, then an nd_caselse whose entries pair each label value
// with a jump to its target and whose own jump goes to the default; a
// range pair of the lowest and highest label follows the nd_caselse.  A
// switch without entries evaluates its key and jumps to the default.  The
// labels are ints whatever the key's type: a key loaded from a byte, short
// or char is widened to them, so that a label outside the key's range never
// matches (compared at the key's width, it would be cut to that width).
node_rec* SwitchOpDesc::Gen() {
  auto* table = dynamic_cast<TableSwitchOpDesc*>(this);
  auto* lookup = dynamic_cast<LookupSwitchOpDesc*>(this);
  NC_ASSERT(table != nullptr || lookup != nullptr);
  const std::size_t n = caseOps == nullptr ? 0 : caseOps->size();
  node_rec* keyNode = Lower(key);
  if (n == 0) {
    node_rec* eval = NewTreeNode(nd_eval, pcO::java.voidType);
    eval->l = keyNode;
    eval->next = Goto(defaultOp);
    return eval;
  }
  node_rec* c = NewTreeNode(nd_case, pcO::java.voidType);
  c->l = keyNode;
  struct_rec* keyType = pcO::java.intType;
  node_rec* other = NewTreeNode(nd_caselse, pcO::java.voidType);
  other->r = Goto(defaultOp);
  c->r = other;
  node_rec** at = &other->l;
  node_rec* firstValue = nullptr;
  node_rec* lastValue = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t v = table != nullptr ? table->low + static_cast<std::int32_t>(i) : (*nc::Nil(lookup->keys.get()))[i];
    node_rec* entry = NewTreeNode(nd_node, pcO::java.voidType);
    entry->r = Goto((*caseOps)[i]);
    node_rec* value = IntConstNode(v, keyType);
    node_rec* pair = NewTreeNode(nd_pair, keyType);
    pair->l = value;
    pair->val = value->val;
    entry->l = pair;
    if (firstValue == nullptr) firstValue = value;
    lastValue = value;
    *at = entry;
    at = &entry->next;
  }
  node_rec* range = NewTreeNode(nd_pair);
  range->val = firstValue->val;
  range->l = lastValue;
  other->next = range;
  return c;
}

}  // namespace DataFlow
