// The operator index of a method, jump targets, structure chains,
// reachability, jump labels and the listing of a method's operators.
//
// Reachability and labelling follow jumps with work lists instead of
// recursion: a method of 64 KB of branches would otherwise nest thousands
// of calls deep.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>

#include "natcomp/frontend/jbcFront.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/ControlFlow.h"
#include "natcomp/util/Module.h"

namespace ControlFlow {

using namespace DataFlow;

MethodState& RecoveredMethod() { return *nc::Nil(Current()); }

void Init() {
  NC_INIT_ONCE();
  DataFlow::Init();
  pcO::Init();
  jbcFront::Init();
}

// ---------------------------------------------------------------------------
// Operator index

void BuildOperatorIndex(OperatorDesc* first) {
  nc::Nil(first);  // a method has statements
  std::vector<OperatorDesc*>& index = RecoveredMethod().operatorIndex;
  index.clear();
  for (OperatorDesc* o = first; o != nullptr; o = o->next) {
    // The index is searched by pc: the list must be in pc order.
    NC_ASSERT(index.empty() || index.back()->pc <= o->pc);
    index.push_back(o);
  }
}

OperatorDesc* FindOperator(std::int32_t pc) {
  const std::vector<OperatorDesc*>& index = RecoveredMethod().operatorIndex;
  auto byPc = [](std::int32_t p, const OperatorDesc* o) { return p < o->pc; };
  auto above = std::upper_bound(index.begin(), index.end(), pc, byPc);
  NC_ASSERT(above != index.begin());  // pc at or after the first operator
  // Of several operators at that pc, the first in the list begins there.
  const std::int32_t found = (*(above - 1))->pc;
  auto first = std::lower_bound(index.begin(), above, found,
                                [](const OperatorDesc* o, std::int32_t p) { return o->pc < p; });
  return *first;
}

void ResolveJumpTargets(OperatorDesc* first) {
  for (OperatorDesc* o = first; o != nullptr; o = o->next) {
    if (auto* c = nc::Cast<CondJumpDesc>(o)) {
      c->target = FindOperator(c->targetPc);
    } else if (auto* g = nc::Cast<GotoOpDesc>(o)) {
      g->target = FindOperator(g->targetPc);
    } else if (auto* j = nc::Cast<JsrOpDesc>(o)) {
      j->target = FindOperator(j->targetPc);
    } else if (auto* s = nc::Cast<SwitchOpDesc>(o)) {
      s->defaultOp = FindOperator(s->defaultPc);
      const std::size_t n = s->casePcs ? s->casePcs->size() : 0;
      s->caseOps = NewOpenArray<ObjectDesc*>(n);
      for (std::size_t i = 0; i < n; ++i) (*s->caseOps)[i] = FindOperator((*s->casePcs)[i]);
    }
  }
}

// ---------------------------------------------------------------------------
// Structure chains

namespace {

// The pc of a structure's `next`; a structure without one runs to the end
// of the method.
std::int64_t EndKey(StructureDesc* s) {
  return s->next != nullptr ? s->next->pc : std::numeric_limits<std::int64_t>::max();
}

}  // namespace

void AttachStructure(OperatorDesc* op, StructureDesc* s) {
  nc::Nil(op);
  nc::Nil(s);
  if (op->structures == nullptr) {
    s->inner = op;
    op->structures = s;
    return;
  }
  // Pass every structure that ends after s: s goes inside those.
  StructureDesc* prev = nullptr;
  StructureDesc* c = op->structures;
  while (EndKey(s) < EndKey(c)) {
    if (c->inner == op) {  // s is the innermost
      c->inner = s;
      s->inner = op;
      return;
    }
    prev = c;
    c = nc::Guard<StructureDesc>(c->inner);
  }
  s->inner = c;
  if (prev != nullptr) prev->inner = s;
  else op->structures = s;
}

// ---------------------------------------------------------------------------
// Reachability

void MarkReachable(OperatorDesc* start) {
  BitSet::BitSetDesc* finallyStarts = RecoveredMethod().finallyStarts;
  std::vector<OperatorDesc*> work{start};
  while (!work.empty()) {
    OperatorDesc* op = work.back();
    work.pop_back();
    if (op == nullptr || (op->flags & kReached) != 0) continue;
    if (finallyStarts != nullptr && op->pc >= 0 && finallyStarts->Get(op->pc)) continue;
    // An exit label stands outside the list: a jump that leaves a region
    // there goes on after its statement.  The callers clear the flags of
    // the list only, so the label takes no mark: a later walk that meets
    // it goes on after the statement as well.
    if (op->next == nullptr && op->prev == nullptr)
      if (OperatorDesc* after = ExitContinuation(op)) {
        work.push_back(after);
        continue;
      }
    // The straight run up to the operator that transfers control.
    OperatorDesc* x = op;
    bool stop = false;
    for (; x != nullptr && (x->flags & kTransfers) == 0; x = x->next) {
      // A run that meets one already walked goes on as that walk did.
      if ((x->flags & kReached) != 0 && x != op) {
        stop = true;
        break;
      }
      x->flags |= kReached;
      if (auto* j = nc::Cast<JsrOpDesc>(x)) {
        // A subroutine that returns from the method: nothing follows.
        if (nc::Is<ReturnOpDesc>(nc::Guard<OperatorDesc>(j->target)->next)) {
          stop = true;
          break;
        }
      }
    }
    if (stop || x == nullptr) continue;
    x->flags |= kReached;
    if (auto* g = nc::Cast<GotoOpDesc>(x)) {
      work.push_back(nc::Guard<OperatorDesc>(g->target));
    } else if (auto* c = nc::Cast<CondJumpDesc>(x)) {
      OperatorDesc* t = nc::Guard<OperatorDesc>(c->target);
      if (c->targetPc < c->pc) {
        // The entry goto of a while loop whose condition this is.
        auto* entry = nc::Cast<GotoOpDesc>(t->prev);
        if (entry != nullptr && entry->target == c) entry->flags |= kReached;
      }
      work.push_back(x->next);
      work.push_back(t);
    } else if (auto* s = nc::Cast<SwitchOpDesc>(x)) {
      if (s->casePcs)
        for (auto it = s->casePcs->rbegin(); it != s->casePcs->rend(); ++it) work.push_back(FindOperator(*it));
      work.push_back(FindOperator(s->defaultPc));
    } else {
      nc::Guard<OperatorDesc>(x);  // return, ret or throw: nothing follows
    }
  }
}

bool JumpsIntoRegion(OperatorDesc* first, OperatorDesc* start, OperatorDesc* end, bool inclStart, bool inclEnd) {
  nc::Nil(start);
  nc::Nil(end);
  auto inside = [&](std::int32_t pc) {
    return (pc > start->pc || (inclStart && pc == start->pc)) && (pc < end->pc || (inclEnd && pc == end->pc));
  };
  auto entersRegion = [&](OperatorDesc* o) {
    if (auto* g = nc::Cast<GotoOpDesc>(o)) return inside(nc::Guard<OperatorDesc>(g->target)->pc);
    if (auto* c = nc::Cast<CondJumpDesc>(o)) return inside(nc::Guard<OperatorDesc>(c->target)->pc);
    if (auto* s = nc::Cast<SwitchOpDesc>(o)) {
      if (inside(s->defaultPc)) return true;
      if (s->casePcs)
        for (std::int32_t pc : *s->casePcs)
          if (inside(pc)) return true;
    }
    return false;
  };
  for (OperatorDesc* o = first; o != nullptr && o != start; o = o->next)
    if (entersRegion(o)) return true;
  for (OperatorDesc* o = end->next; o != nullptr; o = o->next)
    if (entersRegion(o)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Labels

namespace {

node_rec* NewLabelNode() {
  node_rec* n = nullptr;
  pcO::NewNode(n, pcK::nd_label);
  n->type = pcO::java.voidType;
  return n;
}

bool IsLoopOrIf(StructureDesc* s) {
  const StructureDesc::Kind k = s->StructureKind();
  return k == StructureDesc::Kind::kFor || k == StructureDesc::Kind::kWhile || k == StructureDesc::Kind::kIf;
}

// One labelling pass.  A goto that receives a label also has its own
// destination labelled; `followed` keeps the gotos whose destinations this
// pass has labelled already, which ends goto cycles and keeps long goto
// chains linear (labelling a destination twice changes nothing).
class Labeller {
public:
  void Label(ObjectDesc*& target, std::int32_t& targetPc, std::int32_t fromPc);

private:
  // A jump to a jsr (a finally call on the way out of a try statement)
  // lands where the subroutine calls return to.
  OperatorDesc* PastSubroutineCalls(ObjectDesc* target);
  // The structure a jump from fromPc to an operator that begins
  // structures lands on, or that operator.
  ObjectDesc* IntoStructures(ObjectDesc* target, std::int32_t fromPc);

  std::unordered_set<OperatorDesc*> followed_;
};

OperatorDesc* Labeller::PastSubroutineCalls(ObjectDesc* target) {
  OperatorDesc* t = nc::Guard<OperatorDesc>(target);
  while (nc::Is<JsrOpDesc>(t)) t = nc::Guard<OperatorDesc>(t->next);
  // Along goto chains; a chain longer than the method is a cycle.
  for (std::size_t steps = 0; auto* g = nc::Cast<GotoOpDesc>(t); ++steps) {
    NC_ASSERT(steps <= RecoveredMethod().operatorIndex.size());
    t = nc::Guard<OperatorDesc>(g->target);
  }
  return t;
}

ObjectDesc* Labeller::IntoStructures(ObjectDesc* target, std::int32_t fromPc) {
  auto* op = nc::Guard<OperatorDesc>(target);
  auto* c = nc::Cast<CondJumpDesc>(op);
  if (c != nullptr && c->targetPc < c->pc && op->structures->StructureKind() == StructureDesc::Kind::kWhile) {
    // The condition of a while loop: jumps to it go to the loop's entry.
    OperatorDesc* entry = nc::Nil(nc::Nil(op->structures->LoopBodyStart())->prev);
    if (entry->pc != fromPc) op = entry;
  }
  if (op->structures == nullptr) return op;
  if (fromPc < op->pc) return op->structures;  // a forward jump enters before them all
  StructureDesc* s = op->structures;
  OperatorDesc* end = s->BackwardJumpEnd();
  while (!(end != nullptr && fromPc >= end->pc) && s->inner != op) {
    s = nc::Guard<StructureDesc>(s->inner);
    end = s->BackwardJumpEnd();
  }
  if ((end != nullptr && fromPc >= end->pc) || IsLoopOrIf(s)) return s;
  return op;  // from inside a try or synchronized block to its first operator
}

void Labeller::Label(ObjectDesc*& target, std::int32_t& targetPc, std::int32_t fromPc) {
  ObjectDesc** t = &target;
  std::int32_t* tPc = &targetPc;
  for (;;) {
    if (*t == nullptr) return;
    // A jsr that begins structures (a try statement whose body leaves
    // through its finally at once) is where they begin: the jump enters them.
    if (nc::Is<JsrOpDesc>(*t) && static_cast<OperatorDesc*>(*t)->structures == nullptr) {
      OperatorDesc* past = PastSubroutineCalls(*t);
      *t = past;
      *tPc = past->pc;
    }
    if (auto* o = nc::Cast<OperatorDesc>(*t); o != nullptr && o->structures != nullptr)
      *t = IntoStructures(o, fromPc);
    if (auto* s = nc::Cast<StructureDesc>(*t)) {
      if (s->label == nullptr) s->label = NewLabelNode();
      return;
    }
    auto* o = nc::Guard<OperatorDesc>(*t);
    if ((o->flags & kNeverLabelled) != 0) return;
    o->flags &= ~static_cast<std::uint32_t>(kDropped);
    if (o->label == nullptr) o->label = NewLabelNode();
    // A goto that is kept needs its own destination labelled (it may have
    // been dropped as a jump to the next operator).
    auto* g = nc::Cast<GotoOpDesc>(o);
    if (g == nullptr || g->targetPc == g->pc || !followed_.insert(g).second) return;
    t = &g->target;
    tPc = &g->targetPc;
    fromPc = g->pc;
  }
}

}  // namespace

void LabelTarget(ObjectDesc*& target, std::int32_t& targetPc, std::int32_t fromPc) {
  Labeller().Label(target, targetPc, fromPc);
}

namespace {

// The jump of go labelled; one that goes on past finally calls to a return
// of a value stays a jump: the return reads its value after the finally
// code ran.
void LabelJump(Labeller& labeller, GotoOpDesc* go) {
  const bool throughFinally = nc::Is<JsrOpDesc>(go->target);
  labeller.Label(go->target, go->targetPc, go->pc);
  if (auto* r = dynamic_cast<ReturnOpDesc*>(go->target); throughFinally && r != nullptr && r->value != nullptr)
    go->flags |= kPastFinally;
}

}  // namespace

void AssignLabels(OperatorDesc* first) {
  Labeller labeller;
  for (OperatorDesc* x = first; x != nullptr; x = x->next) {
    if ((x->flags & kAbsorbed) != 0) continue;
    // The structure chain must consist of structures and end at x.
    for (ObjectDesc* c = x->structures; c != nullptr && c != x;) c = nc::Nil(nc::Guard<StructureDesc>(c)->inner);
    if (auto* c = nc::Cast<CondJumpDesc>(x)) {
      labeller.Label(c->target, c->targetPc, x->pc);
    } else if (auto* g = nc::Cast<GotoOpDesc>(x)) {
      if (g->target == g->next && (g->flags & kRecoveryGoto) == 0 && g->prev != nullptr &&
          g->structures == nullptr && g->label == nullptr)
        g->flags |= kDropped;  // a jump to the next operator
      else
        LabelJump(labeller, g);
    } else if (auto* s = nc::Cast<SwitchOpDesc>(x)) {
      labeller.Label(s->defaultOp, s->defaultPc, x->pc);
      const std::size_t n = s->caseOps ? s->caseOps->size() : 0;
      NC_ASSERT(s->casePcs && s->casePcs->size() == n);
      for (std::size_t i = 0; i < n; ++i) labeller.Label((*s->caseOps)[i], (*s->casePcs)[i], x->pc);
    }
  }
}

// ---------------------------------------------------------------------------
// Listing

namespace {

void PrintOperator(Objects::StringBufferDesc* buffer, OperatorDesc* o, const std::string& prefix) {
  if ((o->flags & kDropped) != 0) return;
  buffer->AppendFormatted(nc::Chars("%5d"), nc::Args{o->pc});
  buffer->AppendArray(nc::Chars(prefix.c_str()));
  buffer->AppendFormatted(nc::Chars(" %O %d\n"), nc::Args{o, jbcFront::currentLine});
}

// The structures whose Dump is running: a structure prints its body from
// the operator it is attached to (a do-while loop), and that operator then
// shows its own text, or the structures of its chain inside this one.
std::vector<StructureDesc*> dumping;

// The outermost structure of o's chain that is not being shown already;
// NIL when there is none.
StructureDesc* OuterStructureToShow(OperatorDesc* o) {
  for (ObjectDesc* c = o->structures; c != nullptr && c != o; c = nc::Guard<StructureDesc>(c)->inner) {
    auto* s = static_cast<StructureDesc*>(c);
    if (std::find(dumping.begin(), dumping.end(), s) == dumping.end()) return s;
  }
  return nullptr;
}

}  // namespace

void PrintRange(Objects::StringBufferDesc* buffer, ObjectDesc* first, PcRange* range, std::int32_t indent) {
  nc::Nil(buffer);
  nc::Nil(range);
  if (first == nullptr) first = FindOperator(range->start);
  const std::string prefix(static_cast<std::size_t>(std::max(indent, 0)) * 2, ' ');
  ObjectDesc* x = first;
  while (x != nullptr) {
    StructureDesc* s = nc::Cast<StructureDesc>(x);
    auto* o = nc::Cast<OperatorDesc>(x);
    if (s == nullptr) {
      nc::Guard<OperatorDesc>(x);
      if (o->pc >= range->end) break;
      s = OuterStructureToShow(o);
    }
    if (s != nullptr) {
      dumping.push_back(s);
      nc::String text = s->Dump(indent);
      dumping.pop_back();
      buffer->AppendFormatted(nc::Chars("%s\n"), nc::Args{text});
      x = s->next;
      continue;
    }
    PrintOperator(buffer, o, prefix);
    x = o->next;
  }
  if (range->exitLabel != nullptr) PrintOperator(buffer, range->exitLabel, prefix);
}

nc::String MethodListing(OperatorDesc* first) {
  Objects::StringBufferDesc* buffer = Objects::NewStringBuffer();
  if (first != nullptr) {
    PcRange whole;
    whole.start = first->pc;
    whole.end = std::numeric_limits<std::int32_t>::max();
    PrintRange(buffer, first, &whole, 0);
  }
  return buffer->ToString();
}

}  // namespace ControlFlow
