// Try, catch and finally recovery: the exception table of a method becomes
// try statements (catches, a finally called as a jsr subroutine or placed
// inline) and synchronized blocks, so that lowering emits the front end's
// exception nodes instead of a flat list with handler entry points.
//
// The table is read in the layout compilers give it: entries with one
// start pc belong to one try statement, an entry with a catch type is a
// catch, a catch-any entry a finally; a catch-any entry whose region
// follows a monitorenter and whose handler releases the monitor guards a
// synchronized statement.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "natcomp/frontend/JUtil.h"
#include "natcomp/frontend/jbcFront.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/ControlFlow.h"
#include "natcomp/translate/DataFlow_internal.h"
#include "natcomp/util/Module.h"

namespace ControlFlow {

using namespace DataFlow;


namespace {

// The refusal of a finally that is neither a subroutine nor one block of
// code: the code of the finally copied into each exit, as javac makes it.
constexpr const char* kCopiedFinally = "finally code copied into each exit";

constexpr std::uint32_t kLocalMarked = 0x2000;  // xtags of a variable the front end made or locks

node_rec* NewLabelNode() {
  node_rec* n = nullptr;
  pcO::NewNode(n, pcK::nd_label);
  n->type = pcO::java.voidType;
  return n;
}

// A null operator at pc that jumps leaving a range are sent to.
NullOpDesc* NewExitLabel(std::int32_t pc) {
  auto* l = New<NullOpDesc>();
  l->pc = pc;
  l->label = NewLabelNode();
  return l;
}

bool EndsFlow(ObjectDesc* o) { return nc::Is<ReturnOpDesc>(o) || nc::Is<ThrowOpDesc>(o); }

// The local slot a monitor operation's object is read from; -1 when it is
// not a local.
std::int32_t LockSlot(ValueDesc* v) {
  auto* var = dynamic_cast<VarDesc*>(v);
  return var != nullptr ? var->slot : -1;
}

// The slot of an assignment's variable; -1 for anything else.
std::int32_t StoreSlot(OperatorDesc* o) {
  auto* a = dynamic_cast<AssignOperatorDesc*>(o);
  return a != nullptr && a->var != nullptr ? a->var->slot : -1;
}

// From o on, the first return, throw, or ret on the slot.
OperatorDesc* FirstExit(OperatorDesc* o, std::int32_t slot) {
  for (; o != nullptr; o = o->next) {
    if (EndsFlow(o)) return o;
    if (auto* r = dynamic_cast<RetOpDesc*>(o); r != nullptr && r->slot == slot) return r;
  }
  return nullptr;
}

// Calls f(target, targetPc) for every jump destination of o.
template <class F>
void ForEachTarget(OperatorDesc* o, F f) {
  if (auto* g = dynamic_cast<GotoOpDesc*>(o)) {
    f(g->target, g->targetPc);
  } else if (auto* c = dynamic_cast<CondJumpDesc*>(o)) {
    f(c->target, c->targetPc);
  } else if (auto* s = dynamic_cast<SwitchOpDesc*>(o)) {
    f(s->defaultOp, s->defaultPc);
    const std::size_t n = s->casePcs ? s->casePcs->size() : 0;
    NC_ASSERT(s->caseOps && s->caseOps->size() == n);
    for (std::size_t i = 0; i < n; ++i) f((*s->caseOps)[i], (*s->casePcs)[i]);
  }
}

// Whether jsr calls a release subroutine: the store of the return address,
// the monitorexit, the ret.  A finally whose code begins by releasing the
// lock of an enclosing synchronized block (a return from the finally) is
// not one: it does not return to the call.
bool CallsRelease(JsrOpDesc* jsr) {
  OperatorDesc* release = nc::Guard<OperatorDesc>(jsr->target)->next;
  return nc::Is<MonitorExitOpDesc>(release) && nc::Is<RetOpDesc>(release->next);
}

bool IsSync(StructureDesc* s) { return s != nullptr && s->StructureKind() == StructureDesc::Kind::kSync; }

// Inserts o into the list just before e.
void InsertBefore(OperatorDesc* o, OperatorDesc* e) {
  o->prev = e->prev;
  o->next = e;
  if (e->prev != nullptr) e->prev->next = o;
  e->prev = o;
}

class HandlerRecovery {
public:
  HandlerRecovery(OperatorDesc*& list, std::vector<ExcepInfo>& table, ClassInfo* cls, ClassTranslation& cl,
                  bool makeVars)
      : list_(list), table_(table), cls_(cls), class_(cl), makeVars_(makeVars), st_(nc::Nil(Current())) {}
  void Run();

private:
  void Regroup();
  ExcepValDesc* HandlerValue(std::size_t k);
  TryGroup* ChooseGroup(std::int32_t k, const ExcepInfo& e);
  bool BodyJumpsInto(TryGroup* g, std::int32_t from, std::int32_t to);
  bool JumpsIntoLastCatch(TryGroup* g, std::int32_t handlerPc);
  bool LeavesThroughFinally(TryGroup* g, GotoOpDesc* go, std::int32_t handlerPc);
  void SetUpGroup(TryGroup* g, const ExcepInfo& e, OperatorDesc* first);
  void AddCatch(TryGroup* g, std::int32_t k, const ExcepInfo& e);
  void AddFinally(TryGroup* g, const ExcepInfo& e);
  void Subroutine(TryGroup* g, JsrOpDesc* jsr);

  // Synchronized blocks.
  void RecogniseSync(std::int32_t k, const ExcepInfo& e, OperatorDesc* first, OperatorDesc* h);
  void RetargetSyncExit(PcRange* r, ObjectDesc*& target, std::int32_t& targetPc);

  // Try statements.
  void BuildTryBlock(TryGroup* g);
  void MarkOtherControl(TryGroup* g);
  void RetargetRegionExit(TryGroup* g, PcRange* r, OperatorDesc* x, ObjectDesc*& target, std::int32_t& targetPc);
  OperatorDesc* RegionExitLabel(PcRange* r);
  OperatorDesc* FinallyExitLabel(RetOpDesc* ret);
  bool EndsEnclosingFinally(OperatorDesc* ret, std::int32_t pc);
  PcRange* SyncRangeAround(std::int32_t pc);
  bool LastOfRegion(OperatorDesc* x, PcRange* r);
  bool IsEntryStart(std::int32_t pc);
  bool InOtherStatement(std::int32_t pc, std::int32_t start);
  void FixFinallyBody(TryGroup* g, OperatorDesc* endOp);
  TCFBlockDesc* BlockOf(TryGroup* g);
  NullOpDesc* RestartTarget(OperatorDesc* calls, GotoOpDesc* go);

  OperatorDesc*& list_;
  std::vector<ExcepInfo>& table_;
  ClassInfo* cls_;
  ClassTranslation& class_;
  bool makeVars_;
  MethodState* st_;
  TryGroup* current_ = nullptr;  // the group the last entry joined
  TryGroup* lastGroup_ = nullptr;
  PcRange* lastSync_ = nullptr;
  OperatorDesc* endOp_ = nullptr;  // where the try statement being built goes on
  // The local slot holding the lock of each synchronized range (absent
  // when the lock is not a local).
  std::unordered_map<const PcRange*, std::int32_t> lockSlots_;
  // The operators that jsr calls: each begins a finally subroutine.
  std::unordered_set<const ObjectDesc*> subroutineEntries_;
};

// Entries with one start pc become adjacent, in the order of their first
// appearance; the handler values move with their entries.
void HandlerRecovery::Regroup() {
  const std::size_t n = table_.size();
  OpenArray<ExcepValDesc*> values = st_->handlerValues;
  NC_ASSERT(values == nullptr || values->size() == n);
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && table_[j].startPc == table_[i].startPc) ++j;
    std::size_t k = j + 1;
    while (k < n && table_[k].startPc != table_[i].startPc) ++k;
    if (j < n && k < n) {
      const ExcepInfo moved = table_[k];
      for (std::size_t m = k; m > j; --m) table_[m] = table_[m - 1];
      table_[j] = moved;
      if (values != nullptr) {
        ExcepValDesc* v = (*values)[k];
        for (std::size_t m = k; m > j; --m) (*values)[m] = (*values)[m - 1];
        (*values)[j] = v;
      }
    }
    i = j;
  }
}

ExcepValDesc* HandlerRecovery::HandlerValue(std::size_t k) {
  if (st_->handlerValues == nullptr || k >= st_->handlerValues->size()) return nullptr;
  return (*st_->handlerValues)[k];
}

// Whether a jump of the protected code of g lands in [from, to): past the
// protected code, in code that a catch-any entry ending at `to` would make
// the last catch of the statement.  A try statement's own catches are never
// entered by a jump of its protected code: such a jump goes to the code
// after a nested try statement, which that entry protects too, so the
// entry belongs to an enclosing statement.
bool HandlerRecovery::BodyJumpsInto(TryGroup* g, std::int32_t from, std::int32_t to) {
  bool into = false;
  for (OperatorDesc* x = FindOperator(g->tryRange->start); x != nullptr && x->pc < g->tryRange->end; x = x->next)
    ForEachTarget(x, [&](ObjectDesc*&, std::int32_t& pc) { into = into || (pc >= from && pc < to); });
  return into;
}

// Whether the protected code of g or a catch before its last one jumps
// past the start of the last catch and before handlerPc, the handler of a
// catch-any entry: such a jump goes to the code after g's statement, which
// the last catch falls into, so the entry belongs to an enclosing
// statement whose protected code goes on there.
bool HandlerRecovery::JumpsIntoLastCatch(TryGroup* g, std::int32_t handlerPc) {
  const std::int32_t last = g->lastCatch->start;
  bool into = false;
  for (OperatorDesc* x = FindOperator(g->tryRange->start); x != nullptr && x->pc < last; x = x->next)
    ForEachTarget(x, [&](ObjectDesc*&, std::int32_t& pc) { into = into || (pc > last && pc < handlerPc); });
  return into;
}

// Whether go, the last operator of the protected code of g, jumps out of
// the statement after calls of finally subroutines (a break, continue or
// return through the finally, and through those of enclosing statements)
// while the protected code leaves normally by a jump to a call of one of
// those subroutines after the handler at handlerPc, where the statement
// goes on.
bool HandlerRecovery::LeavesThroughFinally(TryGroup* g, GotoOpDesc* go, std::int32_t handlerPc) {
  auto called = [go](const JsrOpDesc* to) {
    for (auto* call = dynamic_cast<JsrOpDesc*>(go->prev); call != nullptr; call = dynamic_cast<JsrOpDesc*>(call->prev))
      if (call->target == to->target) return true;
    return false;
  };
  if (!nc::Is<JsrOpDesc>(go->prev)) return false;
  bool normal = false;
  for (OperatorDesc* x = FindOperator(g->tryRange->start); x != nullptr && x->pc < go->pc; x = x->next)
    ForEachTarget(x, [&](ObjectDesc*& target, std::int32_t& pc) {
      auto* to = dynamic_cast<JsrOpDesc*>(target);
      normal = normal || (pc >= handlerPc && to != nullptr && called(to));
    });
  return normal;
}

TryGroup* HandlerRecovery::ChooseGroup(std::int32_t k, const ExcepInfo& e) {
  TryGroup* g = lastGroup_;
  // The group's entries protect code from one start pc: its range may
  // begin past that, after a jump over code the compiler left unreached.
  if (g != nullptr && g->lastCatch != nullptr && table_[static_cast<std::size_t>(g->firstEntry)].startPc == e.startPc &&
      (g->tryRange->end == e.endPc ||
       (e.catchType == 0 && (g->exitGoto == nullptr || e.endPc <= g->exitTarget) && g->finallyRange == nullptr &&
        !(g->exitGoto == nullptr && BodyJumpsInto(g, g->tryRange->end, e.endPc)) && !JumpsIntoLastCatch(g, e.handlerPc)))) {
    g->lastEntry = -1;
    return g;
  }
  auto* fresh = New<TryGroup>();
  fresh->firstEntry = k;
  if (g == nullptr) {
    st_->tryGroups = fresh;
  } else {
    if (g->lastEntry == -1) g->lastEntry = k - 1;
    g->nextGroup = fresh;
  }
  lastGroup_ = fresh;
  return fresh;
}

// Whether the code at pc is protected by a range of another statement than
// the try statement beginning at start (a range that does not hold start,
// whose handler no range holding start shares): it is that statement's
// code (a finally call in the body of a try statement that follows), which
// a jump from the statement enters and must run.  A statement's finally
// call may be protected by a range of its own handler.
bool HandlerRecovery::InOtherStatement(std::int32_t pc, std::int32_t start) {
  auto holds = [](const ExcepInfo& e, std::int32_t at) { return e.startPc <= at && at < e.endPc; };
  for (const ExcepInfo& e : table_) {
    if (!holds(e, pc) || holds(e, start)) continue;
    const bool sameHandler = std::any_of(table_.begin(), table_.end(), [&](const ExcepInfo& o) {
      return holds(o, start) && o.handlerPc == e.handlerPc;
    });
    if (!sameHandler) return true;
  }
  return false;
}

void HandlerRecovery::SetUpGroup(TryGroup* g, const ExcepInfo& e, OperatorDesc* first) {
  g->tryRange = New<PcRange>();
  auto* skip = dynamic_cast<GotoOpDesc*>(first);
  g->tryRange->start = skip != nullptr && skip->target == skip->next && skip->next != nullptr ? skip->next->pc : e.startPc;
  g->tryRange->end = e.endPc;
  if (makeVars_) {
    pcK::struct_rec* type = SigType(st_->module, ThrowableSig);
    g->exceptionVar = NewTreeNode(pcK::nd_var, type);
    g->exceptionVar->obj = JUtil::NewProcVar(nc::Nil(st_->proc), type,
                                             Objects::FormatStr(nc::Chars("&Exception%d"), nc::Args{class_.exceptionVars}));
    ++class_.exceptionVars;
  }
  g->finallyAborts = false;
  g->exitTarget = -1;
  g->fallPc = -1;
  if (e.handlerPc != e.endPc) {
    OperatorDesc* x = nc::Nil(FindOperator(e.handlerPc)->prev);
    if (x->pc != e.endPc && !nc::Is<JsrOpDesc>(x->prev)) g->fallPc = e.handlerPc;
    while (nc::Is<JsrOpDesc>(x)) x = nc::Nil(x->next);
    NC_ASSERT(x->pc < e.handlerPc);  // the protected code ends before its handler
    if (auto* go = dynamic_cast<GotoOpDesc*>(x); go != nullptr && LeavesThroughFinally(g, go, e.handlerPc)) {
      // A break, continue or return through the finally ends the
      // protected code; its normal exit is a jump to the finally call
      // after the handlers.  The jump stays in the protected code.
      g->exitGoto = nullptr;
      g->fallPc = e.handlerPc;
    } else if (go != nullptr) {
      g->exitGoto = go;
      g->exitTarget = go->targetPc;
      OperatorDesc* y = nc::Guard<OperatorDesc>(go->target);
      if ((nc::Is<JsrOpDesc>(y) || nc::Is<MonitorExitOpDesc>(y)) && !InOtherStatement(y->pc, g->tryRange->start)) {
        // Past the finally calls and releases to where they lead.
        while (y != nullptr && (nc::Is<JsrOpDesc>(y) || nc::Is<MonitorExitOpDesc>(y))) y = y->next;
        if (auto* to = dynamic_cast<GotoOpDesc*>(y)) {
          go->targetPc = to->targetPc;
          go->target = to->target;
          // A return there reads its value after the finally code runs.
          if (nc::Is<ReturnOpDesc>(go->target)) go->flags |= kPastFinally;
        }
      }
    } else if (EndsFlow(x) || nc::Is<NullOpDesc>(x)) {
      g->fallPc = e.handlerPc;
      g->exitGoto = nullptr;
    }
  } else {
    // A catch-any entry that begins at its end: the try statements over
    // the same code hand it their exit.  Only those directly inside it do:
    // one nested in another of them ends within that one's protected code.
    auto sameStart = [&](TryGroup* x) {
      return x != g && x->tryRange != nullptr && x->tryRange->start == g->tryRange->start;
    };
    auto enclosedByAnother = [&](TryGroup* x) {
      for (TryGroup* y = st_->tryGroups; y != nullptr; y = y->nextGroup)
        if (y != x && sameStart(y) && y->tryRange->end > x->tryRange->end && y->tryRange->end <= g->tryRange->end)
          return true;
      return false;
    };
    for (TryGroup* g2 = st_->tryGroups; g2 != nullptr; g2 = g2->nextGroup) {
      if (!sameStart(g2) || enclosedByAnother(g2)) continue;
      if (g2->exitGoto == nullptr || g2->exitTarget <= g->tryRange->end) continue;
      g->exitGoto = g2->exitGoto;
      g->exitTarget = g2->exitTarget;
      g2->exitGoto = nullptr;
      if (g2->finallyRange == nullptr && g2->lastCatch != nullptr) g2->lastCatch->end = g->tryRange->end;
    }
  }
}

void HandlerRecovery::AddCatch(TryGroup* g, std::int32_t k, const ExcepInfo& e) {
  NC_ASSERT(g->tryRange->end == e.endPc);  // the catches of one statement protect one range
  auto* c = New<PcRange>();
  if (g->lastCatch != nullptr) {
    g->lastCatch->end = e.handlerPc;
    g->lastCatch->next = c;
  } else {
    g->firstCatch = c;
  }
  g->lastCatch = c;
  c->className = Objects::FormatStr(nc::Chars("L%s;"), nc::Args{ClassNameAt(cls_, e.catchType)});
  c->start = FindOperator(e.handlerPc)->pc;
  if (makeVars_) {
    if (ExcepValDesc* v = HandlerValue(static_cast<std::size_t>(k))) v->varNode = g->exceptionVar;
  }
}

// The finally subroutine that jsr calls: its code runs from the operator
// after the store of the return address up to the ret on that address.
void HandlerRecovery::Subroutine(TryGroup* g, JsrOpDesc* jsr) {
  PcRange* f = g->finallyRange;
  auto* entry = nc::Guard<OperatorDesc>(jsr->target);
  NC_ASSERT(nc::Is<AssignOperatorDesc>(entry) || nc::Is<NullOpDesc>(entry));  // stores the return address
  const std::int32_t slot = StoreSlot(entry);
  OperatorDesc* g1 = nc::Nil(entry->next);
  f->start = g1->pc;
  // The subroutine's ret on its slot.  A ret the code never reaches (the
  // finally code always returns or throws) was read as unreached code and
  // is gone: the search stops at the entry of another subroutine storing
  // its return address in the same slot, whose ret that one is (while
  // this subroutine runs its return address is live, so no subroutine
  // inside it stores in its slot).
  OperatorDesc* ret = entry;
  while (ret != nullptr && !(nc::Is<RetOpDesc>(ret) && static_cast<RetOpDesc*>(ret)->slot == slot)) {
    ret = ret->next;
    if (ret != nullptr && subroutineEntries_.count(ret) != 0 && StoreSlot(ret) == slot) ret = nullptr;
  }
  if (EndsFlow(g1)) {
    // The finally code ends the flow at once.  Code the compiler left
    // behind it up to the ret (a constant condition folded to the return)
    // is reached from nowhere else: it stays in the finally code, whose
    // jumps to the ret leave it at its end.
    g->finallyAborts = true;
    if (ret != nullptr) f->end = ret->pc;
    else f->end = g1->next != nullptr ? g1->next->pc : -1;
    return;
  }
  if (auto* c = dynamic_cast<CondJumpDesc*>(g1); c != nullptr && c->targetPc < c->pc) {
    // A loop condition first: a goto to it begins the finally code.
    auto* go = New<GotoOpDesc>();
    go->pc = g1->pc - 1;
    go->label = NewLabelNode();
    go->targetPc = g1->pc;
    go->target = g1;
    go->flags = kRecoveryGoto;
    InsertBefore(go, g1);
    BuildOperatorIndex(list_);
    f->start = go->pc;
  }
  f->end = ret != nullptr ? ret->pc : -1;
}

void HandlerRecovery::AddFinally(TryGroup* g, const ExcepInfo& e) {
  g->finallyRange = New<PcRange>();
  if (g->lastCatch != nullptr) g->lastCatch->end = e.endPc;
  OperatorDesc* t = FindOperator(e.endPc);
  auto inlineFinally = [&](OperatorDesc* after) {
    g->finallyRange->start = nc::Nil(after->next)->pc;
    g->finallyRange->end = -1;
  };
  if (e.handlerPc == e.endPc) {
    if (nc::Is<AssignOperatorDesc>(t) && nc::Is<JsrOpDesc>(t->next)) Subroutine(g, static_cast<JsrOpDesc*>(t->next));
    else if (nc::Is<NullOpDesc>(t) || nc::Is<PopOpDesc>(t)) inlineFinally(t);
    else Refuse(kCopiedFinally);
    return;
  }
  if (nc::Is<GotoOpDesc>(t) && nc::Is<AssignOperatorDesc>(t->next)) {
    auto* store = static_cast<AssignOperatorDesc*>(t->next);
    NC_ASSERT(nc::Is<ExcepValDesc>(store->value));  // the store of the exception
    t = nc::Guard<JsrOpDesc>(store->next);
  }
  // The handler stores the exception and calls the finally subroutine:
  // that call names the statement's finally.  A call at the range's end
  // is the statement's own only when it calls the same subroutine; one
  // of another (an enclosing finally, run by a jump that leaves both
  // statements) begins an exit, like a release or a return there.
  auto* call = dynamic_cast<JsrOpDesc*>(FindOperator(e.handlerPc)->next);
  auto* jsr = dynamic_cast<JsrOpDesc*>(t);
  if (jsr != nullptr && (call == nullptr || jsr->target == call->target)) {
    Subroutine(g, jsr);
    if (auto* go = dynamic_cast<GotoOpDesc*>(jsr->next)) {
      g->exitGoto = go;
      g->exitTarget = go->targetPc;
    }
  } else if (nc::Is<GotoOpDesc>(t)) {
    OperatorDesc* drop = nc::Nil(t->next);
    NC_ASSERT(nc::Is<NullOpDesc>(drop) || nc::Is<PopOpDesc>(drop));  // the exception dropped
    inlineFinally(drop);
  } else if (call != nullptr && EndsFlow(t)) {
    // The range ends in a return after the finally call (every part of
    // the statement returns): the handler's call names the subroutine, and
    // the last catch goes on up to the handler with that return.
    Subroutine(g, call);
    if (g->lastCatch != nullptr && nc::Is<JsrOpDesc>(t->prev))
      g->lastCatch->end = t->next != nullptr ? t->next->pc : std::numeric_limits<std::int32_t>::max();
  } else if (call != nullptr && (jsr != nullptr || nc::Is<MonitorExitOpDesc>(t))) {
    // The range ends in a jump out of the statement through the finally
    // of an enclosing statement or the release of an enclosing
    // synchronized block: nothing leaves the range normally.
    Subroutine(g, call);
  } else {
    Refuse(kCopiedFinally);
  }
}

// ---------------------------------------------------------------------------
// Synchronized blocks

void HandlerRecovery::RetargetSyncExit(PcRange* r, ObjectDesc*& target, std::int32_t& targetPc) {
  OperatorDesc* e = FindOperator(r->end);
  auto exitLabel = [&]() {
    if (r->exitLabel == nullptr) r->exitLabel = NewExitLabel(e->pc);
    target = r->exitLabel;
    targetPc = r->exitLabel->pc;
  };
  // A ret inside the block ends a finally of a try statement within it,
  // not the release: only one at or past the block's end releases, and
  // only the ret of a release subroutine (its monitorexit right before
  // it).  Past the block, the ret of a finally around the block ends that
  // finally: a jump there leaves the block and then the finally's code.
  // A monitorexit past the block that releases another lock is the
  // release of an enclosing block (ecj jumps from the end of an inner
  // block straight to the outer block's release): the jump leaves this
  // block and then that one, so the walk below follows it.
  auto releasesOther = [&](OperatorDesc* op) {
    auto own = lockSlots_.find(r);
    std::int32_t slot = LockSlot(static_cast<MonitorExitOpDesc*>(op)->object);
    return own != lockSlots_.end() && slot >= 0 && slot != own->second;
  };
  auto releaseAtEnd = [&](ObjectDesc* o) {
    auto* op = static_cast<OperatorDesc*>(o);
    if (nc::Is<RetOpDesc>(o)) return op->pc >= r->end && nc::Is<MonitorExitOpDesc>(op->prev);
    return nc::Is<MonitorExitOpDesc>(o) && op->pc >= r->end && !releasesOther(op);
  };
  // True when the target is where the jump leaves the block: its release
  // at the end, or the end of a finally around it (then the target is
  // that finally's exit label).
  auto leaves = [&]() {
    if (releaseAtEnd(target)) {
      exitLabel();
      return true;
    }
    auto* ret = dynamic_cast<RetOpDesc*>(target);
    if (ret == nullptr || ret->pc < r->end) return false;
    if (OperatorDesc* exit = FinallyExitLabel(ret)) {
      target = exit;
      targetPc = exit->pc;
    }
    return true;
  };
  if (leaves()) return;
  // The walk follows the block's releases (a monitorexit, or a call of a
  // subroutine that begins with one).  A call of a finally ends it: the
  // jump enters or leaves that try statement (one inside the block or one
  // around it), whose recovery decides where the jump goes.
  auto finallyCall = [&](ObjectDesc* o) {
    auto* jsr = dynamic_cast<JsrOpDesc*>(o);
    return jsr != nullptr && !CallsRelease(jsr);
  };
  std::size_t steps = 0;
  while ((nc::Is<JsrOpDesc>(target) || nc::Is<MonitorExitOpDesc>(target)) && !finallyCall(target)) {
    NC_ASSERT(++steps <= st_->operatorIndex.size() + 1);
    OperatorDesc* n = nc::Nil(static_cast<OperatorDesc*>(target)->next);
    if (auto* go = dynamic_cast<GotoOpDesc*>(n)) {
      targetPc = go->targetPc;
      target = nc::Guard<OperatorDesc>(go->target);
      if (leaves()) return;
    } else if (EndsFlow(n)) {
      if (n->pc < e->pc) {
        target = n;
        targetPc = n->pc;
      } else if (e->prev != nullptr && e->prev->pc == r->end - 1) {
        OperatorDesc* p = e->prev;
        NC_ASSERT(EndsFlow(p) || nc::Is<NullOpDesc>(p));  // a copy made before
        target = p;
        targetPc = p->pc;
      } else {
        auto* copy = nc::Guard<OperatorDesc>(n->Clone());
        copy->pc = r->end - 1;
        copy->flags &= ~static_cast<std::uint32_t>(kDropped | kReached);
        copy->label = nullptr;
        copy->structures = nullptr;
        InsertBefore(copy, e);
        BuildOperatorIndex(list_);
        target = copy;
        targetPc = copy->pc;
      }
      return;
    } else if (nc::Is<JsrOpDesc>(n) || nc::Is<MonitorExitOpDesc>(n)) {
      target = n;
      targetPc = n->pc;
    } else {
      NC_ASSERT(nc::Nil(xiEnv::config)->OptionValue(nc::Chars("IGNOREBADMETHODS")));  // a release leads elsewhere
      target = n;
    }
  }
}

void HandlerRecovery::RecogniseSync(std::int32_t k, const ExcepInfo& e, OperatorDesc* first, OperatorDesc* h) {
  if (current_ != nullptr && current_->lastEntry == -1) current_->lastEntry = k - 1;
  auto* r = New<PcRange>();
  r->start = e.startPc;
  r->end = e.endPc;
  if (lastSync_ == nullptr) st_->syncRanges = r;
  else lastSync_->next = r;
  lastSync_ = r;
  auto* enter = nc::Guard<MonitorEnterOpDesc>(first->prev);  // the region follows its monitorenter
  if (std::int32_t slot = LockSlot(enter->object); slot >= 0) lockSlots_[r] = slot;
  OperatorDesc* rethrow = nc::Guard<ThrowOpDesc>(h->next);  // the release is followed by the rethrow
  OperatorDesc* cont = rethrow->next;
  FindOperator(e.endPc);
  bool jsrDropped = false;
  for (OperatorDesc* x = first; x != nullptr && x->pc < e.endPc; x = x->next) {
    if (auto* jsr = dynamic_cast<JsrOpDesc*>(x)) {
      if (jsr->targetPc < e.endPc) continue;  // a subroutine inside the region
      if (cont == nullptr || cont->pc == jsr->targetPc) {
        auto* s = nc::Guard<OperatorDesc>(jsr->target);
        OperatorDesc* end = FirstExit(s, StoreSlot(s));
        if (end != nullptr && !nc::Is<ReturnOpDesc>(end)) cont = end->next;
      }
      x->flags |= kDropped;
      jsrDropped = true;
    } else if (nc::Is<MonitorExitOpDesc>(x)) {
      x->flags |= kDropped;
    } else {
      ForEachTarget(x, [&](ObjectDesc*& target, std::int32_t& pc) {
        RetargetSyncExit(r, target, pc);
        if (pc >= e.endPc) nc::Guard<OperatorDesc>(target)->flags |= kLeavesRegion;
        // A return after the block reads its value after the release.
        if (pc >= e.endPc && nc::Is<GotoOpDesc>(x) && nc::Is<ReturnOpDesc>(target)) x->flags |= kPastFinally;
      });
    }
  }
  if (!jsrDropped) {
    OperatorDesc* hs = FindOperator(e.handlerPc);
    OperatorDesc* end = FirstExit(hs, StoreSlot(hs));
    if (end != nullptr && !nc::Is<ReturnOpDesc>(end)) cont = end->next;
  }
  auto* s = New<SyncBlockDesc>();
  s->lock = enter->object;
  s->range = r;
  s->next = cont;
  AttachStructure(first, s);
  if (e.handlerPc != e.endPc) {
    OperatorDesc* release = FindOperator(e.endPc);
    NC_ASSERT(nc::Is<MonitorExitOpDesc>(release) || nc::Is<JsrOpDesc>(release));  // the normal-path release
    OperatorDesc* a = release->next;
    auto* go = dynamic_cast<GotoOpDesc*>(a);
    if (!(go != nullptr && s->next != nullptr && go->targetPc == s->next->pc)) s->after = a;
    // The block's exit to a return after it: the return reads its value
    // after the release, so the goto stays a jump.
    if (go != nullptr && nc::Is<ReturnOpDesc>(go->target)) go->flags |= kPastFinally;
  }
  // The monitorenter leaves the list.
  if (enter->prev != nullptr) enter->prev->next = first;
  else list_ = first;
  first->prev = enter->prev;
}

// ---------------------------------------------------------------------------
// Try statements

bool HandlerRecovery::IsEntryStart(std::int32_t pc) {
  for (const ExcepInfo& e : table_)
    if (e.startPc == pc) return true;
  return false;
}

TCFBlockDesc* HandlerRecovery::BlockOf(TryGroup* g) {
  if (g->block == nullptr) {
    g->block = New<TCFBlockDesc>();
    g->block->group = g;
  }
  return g->block;
}

// The finally calls from `calls` up to the goto `go` leave try statements;
// when the goto then goes back to the first operator of one of them (a
// continue of a loop whose body is the statement), it restarts that
// statement: it must land before the outermost statement it leaves that
// begins there, not on the operator inside it, so that the statement's
// finally runs and the statement is entered anew.  The answer is that
// statement's restart label, which stands before its structure (not in
// the operator list); NIL when the goto restarts none.
NullOpDesc* HandlerRecovery::RestartTarget(OperatorDesc* calls, GotoOpDesc* go) {
  TryGroup* restarted = nullptr;
  for (OperatorDesc* c = calls; c != nullptr && c != go; c = c->next) {
    auto* jsr = dynamic_cast<JsrOpDesc*>(c);
    if (jsr == nullptr) {
      if (nc::Is<MonitorExitOpDesc>(c)) continue;
      return nullptr;
    }
    OperatorDesc* entry = nc::Guard<OperatorDesc>(jsr->target)->next;
    for (TryGroup* h = st_->tryGroups; h != nullptr && entry != nullptr; h = h->nextGroup) {
      if (h->finallyRange != nullptr && h->finallyRange->start == entry->pc && h->tryRange->start == go->targetPc)
        restarted = h;
    }
  }
  if (restarted == nullptr) return nullptr;
  if (restarted->restart == nullptr) {
    TCFBlockDesc* block = BlockOf(restarted);
    if (block->label == nullptr) block->label = NewLabelNode();
    restarted->restart = New<NullOpDesc>();
    restarted->restart->pc = go->targetPc;
    restarted->restart->label = block->label;
  }
  return restarted->restart;
}

PcRange* HandlerRecovery::SyncRangeAround(std::int32_t pc) {
  PcRange* inner = nullptr;
  for (PcRange* r = st_->syncRanges; r != nullptr; r = r->next)
    if (r->start <= pc && pc < r->end && (inner == nullptr || r->start >= inner->start)) inner = r;
  return inner;
}

bool HandlerRecovery::EndsEnclosingFinally(OperatorDesc* ret, std::int32_t pc) {
  for (TryGroup* h = st_->tryGroups; h != nullptr; h = h->nextGroup) {
    PcRange* f = h->finallyRange;
    if (f != nullptr && f->end == ret->pc && f->start <= pc && pc < f->end) return true;
  }
  return false;
}

OperatorDesc* HandlerRecovery::FinallyExitLabel(RetOpDesc* ret) {
  for (TryGroup* h = st_->tryGroups; h != nullptr; h = h->nextGroup) {
    PcRange* f = h->finallyRange;
    if (f == nullptr || f->end != ret->pc) continue;
    if (f->exitLabel == nullptr) f->exitLabel = NewExitLabel(ret->pc);
    return f->exitLabel;
  }
  return nullptr;
}

bool HandlerRecovery::LastOfRegion(OperatorDesc* x, PcRange* r) { return x->next == nullptr || x->next->pc >= r->end; }

OperatorDesc* HandlerRecovery::RegionExitLabel(PcRange* r) {
  if (r->exitLabel == nullptr) r->exitLabel = NewExitLabel(FindOperator(r->end)->pc);
  return r->exitLabel;
}

void HandlerRecovery::RetargetRegionExit(TryGroup* g, PcRange* r, OperatorDesc* x, ObjectDesc*& target,
                                         std::int32_t& targetPc) {
  auto goTo = [&](ObjectDesc* o) {
    target = o;
    targetPc = nc::Guard<OperatorDesc>(o)->pc;
  };
  auto* op = dynamic_cast<OperatorDesc*>(target);
  if (op == nullptr) return;
  PcRange* f = g->finallyRange;
  if (nc::Is<JsrOpDesc>(op) && op->structures == nullptr) {
    for (std::size_t steps = 0; auto* jsr = dynamic_cast<JsrOpDesc*>(target); ++steps) {
      NC_ASSERT(steps <= st_->operatorIndex.size());
      OperatorDesc* t = nc::Nil(jsr->next);
      // The finally call of the statement's normal exit: the jump leaves
      // the region as the statement ends, and goes on after the call.
      if (jsr == endOp_ && (r->exitLabel == nullptr || nc::Is<NullOpDesc>(r->exitLabel)))
        return goTo(RegionExitLabel(r));
      if (nc::Is<AssignOperatorDesc>(t)) return goTo(t);
      auto* sub = nc::Guard<OperatorDesc>(jsr->target);
      if (g->finallyAborts && f != nullptr && sub->next != nullptr && sub->next->pc == f->start)
        return goTo(RegionExitLabel(r));
      if (auto* go = dynamic_cast<GotoOpDesc*>(t)) {
        if (go->target == go) return goTo(go);
        if (NullOpDesc* restart = RestartTarget(op, go)) return goTo(restart);
        goTo(nc::Guard<OperatorDesc>(go->target));
        RetargetRegionExit(g, r, x, target, targetPc);
        // A return of a value reached past the finally call reads its value
        // after the finally runs: the jump stays a jump.
        if (auto* ret = dynamic_cast<ReturnOpDesc*>(target); ret != nullptr && ret->value != nullptr)
          if (nc::Is<GotoOpDesc>(x)) x->flags |= kPastFinally;
        return;
      }
      if (nc::Is<JsrOpDesc>(t)) {
        goTo(t);
        continue;
      }
      // The ret of an enclosing finally: the jump leaves that finally's
      // code at its end, as the jumps FixFinallyBody sends there (the
      // finally's body may have been walked before this jump led to it).
      if (auto* ret = dynamic_cast<RetOpDesc*>(t))
        if (OperatorDesc* exit = FinallyExitLabel(ret)) return goTo(exit);
      // The release of a synchronized block around the statement: the
      // jump leaves that block too, and goes where its releases lead.
      if (nc::Is<MonitorExitOpDesc>(t))
        if (PcRange* sync = SyncRangeAround(x->pc)) {
          goTo(t);
          return RetargetSyncExit(sync, target, targetPc);
        }
      if (!EndsFlow(t)) return goTo(t);
      if (t->pc >= r->start && t->pc < r->end) return goTo(t);
      if (jsr->pc == FindOperator(r->end)->pc) return goTo(RegionExitLabel(r));
      // A return of a value after the statement stays where it is: a copy
      // in the region would read its value before the finally runs.
      if (auto* ret = dynamic_cast<ReturnOpDesc*>(t); ret != nullptr && ret->value != nullptr) {
        if (nc::Is<GotoOpDesc>(x)) x->flags |= kPastFinally;
        return goTo(t);
      }
      // A throw after the statement stays where it is as well: a copy in
      // the region would throw before the finally runs, into the
      // statement's own catches.
      if (nc::Is<ThrowOpDesc>(t)) return goTo(t);
      if (r->exitLabel == nullptr) {
        auto* copy = nc::Guard<OperatorDesc>(t->Clone());
        copy->pc = FindOperator(r->end)->pc - 1;
        copy->prev = nullptr;
        copy->next = nullptr;
        copy->flags &= ~static_cast<std::uint32_t>(kDropped | kReached);
        copy->structures = nullptr;
        copy->label = NewLabelNode();
        r->exitLabel = copy;
      }
      return goTo(r->exitLabel);
    }
    return;
  }
  if (auto* go = dynamic_cast<GotoOpDesc*>(op)) {
    if (IsEntryStart(targetPc)) return;
    OperatorDesc* o = go;
    for (std::size_t steps = 0; auto* chain = dynamic_cast<GotoOpDesc*>(o); ++steps) {
      if (chain->target == chain || steps > st_->operatorIndex.size()) break;
      o = nc::Guard<OperatorDesc>(chain->target);
    }
    goTo(o);
    if (o != go && !nc::Is<GotoOpDesc>(o)) RetargetRegionExit(g, r, x, target, targetPc);
    return;
  }
  if (f != nullptr && f->start == targetPc) {
    // A jump into finally code placed inline.
    if (nc::Is<GotoOpDesc>(x) && LastOfRegion(x, r)) {
      r->end = x->pc;
      return;
    }
    if (r->exitLabel == nullptr) {
      OperatorDesc* at = FindOperator(r->end);
      auto* before = dynamic_cast<GotoOpDesc*>(at->prev);
      if (before != nullptr && before->targetPc == f->start) at = before;
      r->exitLabel = NewExitLabel(at->pc);
    }
    nc::Guard<NullOpDesc>(r->exitLabel);
    goTo(r->exitLabel);
  }
}

// Bit 1 on the code that is reached other than through the handlers of g.
void HandlerRecovery::MarkOtherControl(TryGroup* g) {
  for (OperatorDesc* o : st_->operatorIndex) o->flags &= ~static_cast<std::uint32_t>(kReached);
  for (OperatorDesc* o = list_; o != nullptr; o = o->next) o->flags &= ~static_cast<std::uint32_t>(kReached);
  MarkReachable(list_);
  const std::size_t last = static_cast<std::size_t>(g->lastEntry);
  NC_ASSERT(last < table_.size());
  const std::int32_t lastHandler = table_[last].handlerPc;
  auto* exitGoto = g->exitGoto;
  for (std::size_t k = 0; k < table_.size(); ++k) {
    const ExcepInfo& e = table_[k];
    bool use = e.startPc < lastHandler;
    if (!use && exitGoto != nullptr) {
      nc::Guard<GotoOpDesc>(exitGoto);
      use = exitGoto->targetPc > exitGoto->pc && exitGoto->targetPc <= e.startPc &&
            !(st_->finallyStarts != nullptr && st_->finallyStarts->Get(g->exitTarget));
    }
    if (!use) continue;
    MarkReachable(FindOperator(e.startPc));
    if (e.handlerPc != e.endPc) {
      OperatorDesc* end = FindOperator(e.endPc);
      MarkReachable(end);
      if (e.catchType == 0 && k != last)
        if (auto* jsr = dynamic_cast<JsrOpDesc*>(end)) MarkReachable(nc::Guard<OperatorDesc>(jsr->target));
    }
    if (k != last) {
      OperatorDesc* h = FindOperator(e.handlerPc);
      MarkReachable(h);
      if (e.catchType == 0)
        if (auto* jsr = dynamic_cast<JsrOpDesc*>(h->next)) MarkReachable(nc::Guard<OperatorDesc>(jsr->target));
    }
  }
}

void HandlerRecovery::FixFinallyBody(TryGroup* g, OperatorDesc* endOp) {
  PcRange* f = g->finallyRange;
  if (f == nullptr) return;
  auto inside = [&](std::int32_t pc) { return pc >= f->start && (f->end < 0 || pc < f->end); };
  // A jump to this finally's own ret leaves its code at the end.  The ret
  // of a finally nested in it is that finally's end, not this one's: a jump
  // there that went to this finally's end would skip the rest of the outer
  // finally code, the rethrow of a pending exception among it.
  auto toExit = [&](ObjectDesc*& target, std::int32_t& pc) {
    if (auto* ret = dynamic_cast<RetOpDesc*>(target); ret != nullptr && ret->pc == f->end) {
      if (f->exitLabel == nullptr) f->exitLabel = NewExitLabel(static_cast<OperatorDesc*>(target)->pc);
      target = f->exitLabel;
      pc = f->exitLabel->pc;
    }
  };
  for (OperatorDesc* x = FindOperator(f->start); x != nullptr && (endOp == nullptr || x->pc < f->end);) {
    if (StructureDesc* s = x->structures) {
      if (auto* sync = dynamic_cast<SyncBlockDesc*>(s)) {
        if (auto* go = dynamic_cast<GotoOpDesc*>(sync->after); go != nullptr && nc::Is<RetOpDesc>(go->target))
          toExit(go->target, go->targetPc);
      }
      x = s->next;
      continue;
    }
    if (nc::Is<JsrOpDesc>(x)) {
      x->flags |= kDropped;
    } else {
      ForEachTarget(x, [&](ObjectDesc*& target, std::int32_t& pc) {
        toExit(target, pc);
        if (!inside(pc))
          if (auto* o = dynamic_cast<OperatorDesc*>(target)) o->flags |= kLeavesRegion;
      });
    }
    x = x->next;
  }
  if (f->end < 0) return;
  OperatorDesc* e = FindOperator(f->end);
  if (e->pc != f->end || nc::Is<RetOpDesc>(e) || e->prev == nullptr || (e->prev->flags & kTransfers) != 0) return;
  // The finally code falls into the operator after it: say so by a goto.
  auto* go = New<GotoOpDesc>();
  go->pc = e->pc - 1;
  go->targetPc = e->pc;
  go->target = e;
  go->flags = kRecoveryGoto;
  InsertBefore(go, e);
  BuildOperatorIndex(list_);
}

void HandlerRecovery::BuildTryBlock(TryGroup* g) {
  OperatorDesc* first = FindOperator(g->tryRange->start);
  PcRange* f = g->finallyRange;
  MarkOtherControl(g);
  // An empty finally or last catch where every part returns.
  auto returns = [](std::int32_t pc) { return nc::Is<ReturnOpDesc>(FindOperator(pc)); };
  if (f != nullptr && f->end == -1 && returns(g->tryRange->start)) {
    bool all = true;
    for (PcRange* c = g->firstCatch; c != nullptr; c = c->next) all = all && returns(c->start);
    if (all) f->end = f->start;
  } else if (f == nullptr && g->lastCatch != nullptr && g->lastCatch->end == 0 && returns(g->tryRange->start)) {
    bool all = true;
    for (PcRange* c = g->firstCatch; c != g->lastCatch; c = c->next) all = all && returns(c->start);
    if (all) g->lastCatch->end = g->lastCatch->start;
  }
  // Where the statement ends and control goes on.
  OperatorDesc* endOp = nullptr;
  std::int32_t endPc = 0;
  if (f != nullptr && f->end != -1) {
    endOp = FindOperator(f->end);
    if (nc::Is<RetOpDesc>(endOp)) endOp = endOp->next;
    endPc = endOp != nullptr ? endOp->pc : std::numeric_limits<std::int32_t>::max();
  } else if (f != nullptr || (g->lastCatch != nullptr && g->lastCatch->end == 0)) {
    PcRange* part = f != nullptr ? f : g->lastCatch;
    OperatorDesc* found = nullptr;
    bool atRet = false;
    for (OperatorDesc* x = FindOperator(part->start); x != nullptr;) {
      if ((x->flags & kReached) != 0) {
        found = x;
        break;
      }
      // The statement lies in the code of a finally subroutine: it ends
      // at the latest where that code ends (the jumps that lead past the
      // subroutine's ret may go to exit labels that no walk follows).
      if (nc::Is<RetOpDesc>(x) && EndsEnclosingFinally(x, part->start)) {
        found = x;
        atRet = true;
        break;
      }
      if (x->structures != nullptr) {
        x = x->structures->next;
        continue;
      }
      if (x->next == nullptr) {
        found = x;
        break;
      }
      x = x->next;
    }
    GotoOpDesc* go = g->exitGoto;
    if (go != nullptr && go->targetPc > go->pc && (f == nullptr || go->targetPc != f->start) &&
        (found == nullptr || go->targetPc < found->pc)) {
      endOp = nc::Guard<OperatorDesc>(go->target);
      endPc = endOp->pc;
    } else if (found != nullptr && ((found->flags & kReached) != 0 || atRet)) {
      endOp = found;
      endPc = found->pc;
    } else {
      endPc = (found != nullptr ? found->pc : st_->operatorIndex.back()->pc) + 1;
    }
    part->end = endPc;
  } else {
    NC_ASSERT(g->lastCatch != nullptr);  // a try statement has a catch or a finally
    endPc = g->lastCatch->end;
    endOp = FindOperator(endPc);
  }
  endOp_ = endOp;
  std::size_t operators = 0;
  for (OperatorDesc* o = list_; o != nullptr; o = o->next) {
    o->flags &= ~static_cast<std::uint32_t>(kReached);
    ++operators;
  }
  // The protected code and the catches: the finally calls leave, jumps out
  // of a region go where they lead.  The walk steps over structures: a
  // structure that ends before it begins would bring it round again.
  std::size_t steps = 0;
  const std::int32_t limit = g->lastCatch != nullptr ? g->lastCatch->end : g->tryRange->end;
  PcRange* region = g->tryRange;
  OperatorDesc* x = first;
  if (x->structures != nullptr && !IsSync(x->structures)) x = x->structures->next;
  while (x != nullptr && x->pc < limit) {
    if (++steps > operators) Refuse("structures of a protected region that do not end");
    while (x->pc > region->end && (region == g->tryRange ? g->firstCatch : region->next) != nullptr)
      region = region == g->tryRange ? g->firstCatch : region->next;
    auto outside = [&](std::int32_t pc) { return pc < region->start || pc >= region->end; };
    if (auto* jsr = dynamic_cast<JsrOpDesc*>(x)) {
      if (jsr->targetPc >= g->tryRange->end && jsr->targetPc < endPc) x->flags |= kDropped;
    } else if (nc::Is<MonitorExitOpDesc>(x)) {
      x->flags |= kDropped;
    } else if (auto* go = dynamic_cast<GotoOpDesc*>(x)) {
      if (outside(go->targetPc)) {
        RetargetRegionExit(g, region, x, go->target, go->targetPc);
        if (go->target == endOp && LastOfRegion(x, region)) x->flags |= kDropped;
        else if (auto* o = dynamic_cast<OperatorDesc*>(go->target)) o->flags |= kLeavesRegion;
        // A return reached through the finally reads its value after it.
        if (f != nullptr && nc::Is<ReturnOpDesc>(go->target) && outside(go->targetPc)) x->flags |= kPastFinally;
      } else if (nc::Is<OperatorDesc>(go->target)) {
        // Back to the statement's start after its finally calls.
        OperatorDesc* calls = x;
        while (nc::Is<JsrOpDesc>(calls->prev) || nc::Is<MonitorExitOpDesc>(calls->prev)) calls = calls->prev;
        if (NullOpDesc* restart = RestartTarget(calls, go)) go->target = restart;
      }
    } else {
      ForEachTarget(x, [&](ObjectDesc*& target, std::int32_t& pc) {
        RetargetRegionExit(g, region, x, target, pc);
        if (outside(pc))
          if (auto* o = dynamic_cast<OperatorDesc*>(target)) o->flags |= kLeavesRegion;
      });
    }
    if (x->structures != nullptr && !IsSync(x->structures)) x = x->structures->next;
    else x = x->next;
  }
  FixFinallyBody(g, endOp);
  TCFBlockDesc* block = BlockOf(g);
  // The statement's own finally call at its end is passed over; a call in
  // the code of another statement (the body of a try statement right
  // after this one) is where control goes on.
  const bool ownCall = nc::Is<JsrOpDesc>(endOp) && !InOtherStatement(endOp->pc, g->tryRange->start);
  block->next = ownCall ? endOp->next : endOp;
  AttachStructure(first, block);
  if (f != nullptr && st_->finallyStarts != nullptr && f->start >= 0) st_->finallyStarts->Clear(f->start);
}

void HandlerRecovery::Run() {
  const std::int32_t n = static_cast<std::int32_t>(table_.size());
  // A jump to a return of a value right after a finally call (a break or
  // return through the finally of an enclosing statement) stays a jump: the
  // return reads its value after the finally code ran.
  for (OperatorDesc* x = list_; x != nullptr; x = x->next)
    if (auto* go = dynamic_cast<GotoOpDesc*>(x); go != nullptr && nc::Is<JsrOpDesc>(go->prev))
      if (auto* r = dynamic_cast<ReturnOpDesc*>(go->target); r != nullptr && r->value != nullptr)
        go->flags |= kPastFinally;
  for (OperatorDesc* x = list_; x != nullptr; x = x->next)
    if (auto* jsr = dynamic_cast<JsrOpDesc*>(x)) subroutineEntries_.insert(jsr->target);
  Regroup();
  st_->finallyStarts = New<BitSet::BitSetDesc>();
  st_->finallyStarts->Init();
  for (std::int32_t k = 0; k < n; ++k) {
    const ExcepInfo e = table_[static_cast<std::size_t>(k)];
    // A handler that is never reached (a try in the dead arm of a
    // condition the compiler found constant) was written over with its
    // protected code: there is no statement to recover.
    if (!FindBlock(*st_, e.handlerPc)->reached) continue;
    OperatorDesc* first = FindOperator(e.startPc);
    OperatorDesc* h = FindOperator(e.handlerPc);
    if (!nc::Is<MonitorExitOpDesc>(h) && !nc::Is<ThrowOpDesc>(h)) h = nc::Nil(h->next);
    if (e.catchType == 0 && nc::Is<MonitorEnterOpDesc>(first->prev)) {
      auto* jsr = dynamic_cast<JsrOpDesc*>(h);
      if (nc::Is<MonitorExitOpDesc>(h) ||
          (jsr != nullptr && CallsRelease(jsr))) {
        RecogniseSync(k, e, first, h);
        continue;
      }
    }
    if (auto* t = dynamic_cast<ThrowOpDesc*>(h); t != nullptr && nc::Is<ExcepValDesc>(t->value)) {
      t->flags |= kDropped;  // the handler only rethrows
      continue;
    }
    TryGroup* g = ChooseGroup(k, e);
    current_ = g;
    g->lastEntry = -1;
    if (g->tryRange == nullptr) SetUpGroup(g, e, first);
    if (e.catchType != 0) AddCatch(g, k, e);
    else AddFinally(g, e);
    if (e.catchType == 0 && g->finallyRange->start >= 0) st_->finallyStarts->Set(g->finallyRange->start);
  }
  if (lastGroup_ != nullptr && lastGroup_->lastEntry == -1) lastGroup_->lastEntry = n - 1;
  for (TryGroup* g = st_->tryGroups; g != nullptr; g = g->nextGroup) BuildTryBlock(g);
  st_->finallyStarts = nullptr;
}

}  // namespace

OperatorDesc* ExitContinuation(OperatorDesc* label) {
  const MethodState& st = RecoveredMethod();
  for (TryGroup* g = st.tryGroups; g != nullptr; g = g->nextGroup) {
    bool its = (g->tryRange != nullptr && g->tryRange->exitLabel == label) ||
               (g->finallyRange != nullptr && g->finallyRange->exitLabel == label);
    for (PcRange* c = g->firstCatch; c != nullptr && !its; c = c->next) its = c->exitLabel == label;
    if (its) return g->block != nullptr ? g->block->next : nullptr;
  }
  for (PcRange* r = st.syncRanges; r != nullptr; r = r->next) {
    if (r->exitLabel != label) continue;
    OperatorDesc* first = FindOperator(r->start);
    for (ObjectDesc* c = first->structures; c != nullptr && c != first; c = nc::Guard<StructureDesc>(c)->inner)
      if (auto* s = dynamic_cast<SyncBlockDesc*>(c); s != nullptr && s->range == r) return s->next;
  }
  return nullptr;
}

void RecoverHandlers(OperatorDesc*& list, std::vector<ExcepInfo>* table, ClassInfo* cls, ClassTranslation& cl,
                     bool makeVars) {
  if (table == nullptr || table->empty()) return;
  nc::Nil(list);
  HandlerRecovery(list, *table, cls, cl, makeVars).Run();
  // The monitorenters left the list: the index holds the list again.
  BuildOperatorIndex(list);
}

void RecoverStructures(OperatorDesc*& list, ClassTranslation& cl) {
  MethodState* st = &RecoveredMethod();
  st->tryGroups = nullptr;
  st->syncRanges = nullptr;
  BuildOperatorIndex(list);
  ResolveJumpTargets(list);
  RecoverHandlers(list, st->excTable, st->cls, cl, true);
  Cycles();
  if (nc::Nil(xiEnv::config)->OptionValue(nc::Chars("DecompIfs")) && !st->hasSwitchOrHandlers) Ifs();
  AssignLabels(list);
}

// ---------------------------------------------------------------------------
// Lowering and listing

namespace {

// The goto that leaves the protected code normally, when it goes on past
// the operator after the statement: the catches and the finally fall out
// of the statement to that operator, so the jump belongs to the protected
// code, not after the statement (NIL for any other exit, and for a goto
// that lies before the end of the protected code: one that an inner try
// statement handed over).
GotoOpDesc* JumpPastStatement(TryGroup* g, OperatorDesc* next) {
  GotoOpDesc* go = g->exitGoto;
  if (go == nullptr || g->fallPc != -1 || next == nullptr || go->pc < g->tryRange->end) return nullptr;
  return next->pc < go->targetPc && go->targetPc > g->tryRange->start ? go : nullptr;
}

// The jump of go, after go's label when it has one.
node_rec* LabelledJump(GotoOpDesc* go) {
  node_rec* jump = go->Gen();
  if (go->label == nullptr) return jump;
  go->label->next = jump;
  return go->label;
}

void AppendStatements(node_rec*& list, node_rec* more) {
  if (list == nullptr) {
    list = more;
    return;
  }
  node_rec* tail = list;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = more;
}

}  // namespace

node_rec* TCFBlockDesc::Gen() {
  TryGroup* g = nc::Nil(group);
  node_rec* var = nc::Nil(g->exceptionVar);
  pcK::object_rec* varObj = nc::Nil(var->obj);
  varObj->xtags |= kLocalMarked;
  PcRange* range = g->tryRange;
  node_rec* e = NewTreeNode(pcK::nd_except, pcO::java.voidType);
  GotoOpDesc* inside = JumpPastStatement(g, next);
  if (inside != nullptr) {
    // The jump ends the protected code; the jumps that leave the region
    // normally (to its exit label) go on after the statement.
    if (auto* r = dynamic_cast<ReturnOpDesc*>(inside->target);
        r != nullptr && g->finallyRange != nullptr && r->label != nullptr)
      inside->flags |= kPastFinally;  // the return reads its value after the finally
    node_rec* body = range->start < range->end ? GenStatements(inner, range->end, nullptr) : nullptr;
    AppendStatements(body, LabelledJump(inside));
    if (range->exitLabel != nullptr)
      AppendStatements(body, GenStatements(range->exitLabel, std::numeric_limits<std::int32_t>::max(), nullptr));
    e->l = body;
  } else if (range->start >= range->end && g->fallPc == -1) {
    NC_ASSERT(LabelOf(inner) == nullptr);  // nothing jumps into an empty try block
  } else {
    if (g->fallPc != -1) range->end = g->fallPc;
    e->l = GenStatements(inner, range->end, range->exitLabel);
  }
  node_rec* fetch = NewTreeNode(pcK::nd_sproc, var->type);
  fetch->sub = pcK::sp_getxobj;
  node_rec* chainHead = NewPairNode(varObj, fetch);
  node_rec* last = chainHead;
  for (PcRange* c = g->firstCatch; c != nullptr; c = c->next) {
    node_rec* k = NewTreeNode(pcK::nd_catch, SigType(LoweredClass(), c->className));
    k->obj = varObj;
    k->r = GenStatements(FindOperator(c->start), c->end, c->exitLabel);
    last->next = k;
    last = k;
  }
  node_rec* rethrow = NewTreeNode(pcK::nd_throw, pcO::java.voidType);
  rethrow->r = NewTreeNode(pcK::nd_var);
  rethrow->r->CopyNode(var);
  last->next = rethrow;
  e->r = chainHead;
  node_rec* result = e;
  if (PcRange* f = g->finallyRange) {
    result = NewTreeNode(pcK::nd_finally, pcO::java.voidType);
    result->l = e;
    result->r = GenStatements(FindOperator(f->start), f->end, f->exitLabel);
  }
  if (GotoOpDesc* go = g->exitGoto; go != nullptr && go != inside) {
    const bool beyond = next != nullptr && next->pc < go->targetPc;
    if ((g->fallPc == -1 && (go->label != nullptr || beyond)) || go->targetPc <= range->start) {
      result->next = LabelledJump(go);
    }
  }
  return result;
}

std::int32_t TCFBlockDesc::EntryPc() { return -1; }

StructureDesc::Kind TCFBlockDesc::StructureKind() { return Kind::kTry; }

OperatorDesc* TCFBlockDesc::BackwardJumpEnd() { return FindOperator(nc::Nil(group)->tryRange->end); }

nc::String TCFBlockDesc::Dump(std::int32_t indent) {
  Objects::StringBufferDesc* b = Objects::NewStringBuffer();
  const nc::String prefix = nc::StrOf(std::string(6 + 2 * static_cast<std::size_t>(indent), ' '));
  TryGroup* g = nc::Nil(group);
  b->AppendFormatted(nc::Chars("%stry{\n"), nc::Args{prefix});
  PcRange body = *g->tryRange;
  if (g->fallPc != -1) body.end = g->fallPc;
  GotoOpDesc* inside = JumpPastStatement(g, next);
  if (inside != nullptr) {
    body.exitLabel = nullptr;
    if (body.start < body.end) PrintRange(b, inner, &body, indent + 1);
    const std::string bodyPrefix(2 * static_cast<std::size_t>(indent + 1), ' ');
    for (OperatorDesc* o : {static_cast<OperatorDesc*>(inside), g->tryRange->exitLabel})
      if (o != nullptr)
        b->AppendFormatted(nc::Chars("%5d%s %O %d\n"), nc::Args{o->pc, nc::StrOf(bodyPrefix), o, jbcFront::currentLine});
  } else if (body.start < body.end) {
    PrintRange(b, inner, &body, indent + 1);
  }
  b->AppendFormatted(nc::Chars("%s}\n"), nc::Args{prefix});
  for (PcRange* c = g->firstCatch; c != nullptr; c = c->next) {
    b->AppendFormatted(nc::Chars("%scatch (%s e){ (from %d)\n"), nc::Args{prefix, c->className, g->tryRange->start});
    PrintRange(b, nullptr, c, indent + 1);
    b->AppendFormatted(nc::Chars("%s}"), nc::Args{prefix});
  }
  if (g->finallyRange != nullptr) {
    b->AppendFormatted(nc::Chars("\n%sfinally{\n"), nc::Args{prefix});
    PcRange f = *g->finallyRange;
    if (f.end < 0) f.end = std::numeric_limits<std::int32_t>::max();
    PrintRange(b, nullptr, &f, indent + 1);
    b->AppendFormatted(nc::Chars("%s}"), nc::Args{prefix});
  }
  if (GotoOpDesc* go = g->exitGoto; go != nullptr && go != inside) {
    if ((next != nullptr && next->pc < go->targetPc) || go->targetPc <= g->tryRange->start)
      b->AppendFormatted(nc::Chars("\n%5d%s %O %d"), nc::Args{go->pc, prefix, go, jbcFront::currentLine});
  }
  return b->ToString();
}

node_rec* SyncBlockDesc::Gen() {
  node_rec* n = NewTreeNode(pcK::nd_synchron, pcO::java.voidType);
  n->r = GenStatements(inner, nc::Nil(range)->end, range->exitLabel);
  n->l = nc::Nil(nc::Nil(lock)->Gen());
  if (n->l->mode == pcK::nd_var && n->l->obj != nullptr && n->l->obj->lev > 0) n->l->obj->xtags |= kLocalMarked;
  if (after != nullptr) {
    node_rec* follow = nc::Nil(after->Gen());
    if (after->label != nullptr) {
      after->label->next = follow;
      follow = after->label;
    }
    n->next = follow;
  }
  return n;
}

std::int32_t SyncBlockDesc::EntryPc() { return nc::Guard<ValueDesc>(lock)->startPc; }

StructureDesc::Kind SyncBlockDesc::StructureKind() { return Kind::kSync; }

nc::String SyncBlockDesc::Dump(std::int32_t indent) {
  Objects::StringBufferDesc* b = Objects::NewStringBuffer();
  const nc::String prefix = nc::StrOf(std::string(6 + 2 * static_cast<std::size_t>(indent), ' '));
  b->AppendFormatted(nc::Chars("%ssynchronize(%O){\n"), nc::Args{prefix, lock});
  PrintRange(b, inner, range, indent + 1);
  b->AppendFormatted(nc::Chars("%s}"), nc::Args{prefix});
  if (after != nullptr)
    b->AppendFormatted(nc::Chars("\n%5d%s %O %d"), nc::Args{after->pc, prefix, after, jbcFront::currentLine});
  return b->ToString();
}

}  // namespace ControlFlow
