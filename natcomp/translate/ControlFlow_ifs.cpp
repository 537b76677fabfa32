// If/else recovery: forward conditional jumps become if and if-else
// structures where the then and else parts are entered only through the
// condition.  The extent of a part is found by reachability: a part ends
// where control arrives that does not come from the part's own start.
#include <cstdint>
#include <string>
#include <vector>

#include "natcomp/model/pcO.h"
#include "natcomp/translate/ControlFlow.h"
#include "natcomp/util/Module.h"

namespace ControlFlow {

using namespace DataFlow;

namespace {

void ClearReached(OperatorDesc* from) {
  for (OperatorDesc* o = from; o != nullptr; o = o->next) o->flags &= ~static_cast<std::uint32_t>(kReached);
}

bool JumpsBackBefore(OperatorDesc* o, std::int32_t pc) {
  auto* c = dynamic_cast<CondJumpDesc*>(o);
  return c != nullptr && c->targetPc < pc;
}

bool EndsFlow(OperatorDesc* o) { return nc::Is<ReturnOpDesc>(o) || nc::Is<ThrowOpDesc>(o); }

// Whether the chain of gotos that begins at `from` reaches t.
bool GotoChainReaches(OperatorDesc* from, OperatorDesc* t) {
  OperatorDesc* o = from;
  for (std::size_t steps = 0; o != nullptr && steps <= RecoveredMethod().operatorIndex.size() + 1; ++steps) {
    if (o == t) return true;
    auto* g = dynamic_cast<GotoOpDesc*>(o);
    if (g == nullptr) return false;
    o = nc::Guard<OperatorDesc>(g->target);
  }
  return false;
}

class IfMaker {
public:
  explicit IfMaker(OperatorDesc* first) : first_(first), last_(RecoveredMethod().operatorIndex.back()) {}
  void Run();

private:
  NullOpDesc* EndMarker();
  OperatorDesc* FindThenEnd(OperatorDesc* s, OperatorDesc* t);
  OperatorDesc* FindElseEnd(OperatorDesc* s, OperatorDesc* t, OperatorDesc* e);
  // The end of a part whose control from its start stops at x, before
  // the operator `join` where other control arrives; NIL when the part
  // does not end there.
  OperatorDesc* EndBefore(OperatorDesc* x, OperatorDesc* join);
  void ForwardAbsorbedJumps();

  OperatorDesc* first_;
  OperatorDesc* last_;
  NullOpDesc* marker_ = nullptr;
  std::vector<IfOperatorDesc*> made_;
};

NullOpDesc* IfMaker::EndMarker() {
  if (marker_ == nullptr) {
    marker_ = New<NullOpDesc>();
    marker_->flags = kNeverLabelled | kDropped;
    marker_->pc = last_->pc + 1;
    marker_->prev = last_;
    last_->next = marker_;
  }
  return marker_;
}

OperatorDesc* IfMaker::EndBefore(OperatorDesc* x, OperatorDesc* join) {
  if (JumpsBackBefore(join, join->pc)) {
    // A while loop's condition: its target follows the loop's entry goto.
    auto* target = dynamic_cast<OperatorDesc*>(static_cast<CondJumpDesc*>(join)->target);
    if (target == nullptr || !nc::Is<GotoOpDesc>(target->prev)) return nullptr;
  }
  if (join == marker_ || EndsFlow(x->prev) || GotoChainReaches(x->prev, join))
    return JumpsBackBefore(x, x->pc) ? nullptr : x;
  return nullptr;
}

OperatorDesc* IfMaker::FindThenEnd(OperatorDesc* s, OperatorDesc* t) {
  MarkReachable(s);
  OperatorDesc* x = s;
  for (; x != t && (x->flags & kReached) != 0; x = x->next) {
    if (JumpsBackBefore(x, s->pc)) {
      ClearReached(s);
      return nullptr;
    }
  }
  ClearReached(s);
  if (JumpsBackBefore(x, s->pc)) return nullptr;
  if (x == t) return JumpsBackBefore(t, t->pc) ? nullptr : t;
  return EndBefore(x, t);
}

OperatorDesc* IfMaker::FindElseEnd(OperatorDesc* s, OperatorDesc* t, OperatorDesc* e) {
  MarkReachable(s);
  for (OperatorDesc* o = s; o != t; o = o->next) {
    if ((o->flags & kReached) == 0) {
      ClearReached(s);
      return nullptr;
    }
  }
  OperatorDesc* y = t;
  for (; y != nullptr && y != e && (y->flags & kReached) == 0; y = y->next) {
    if (JumpsBackBefore(y, s->pc)) {
      ClearReached(s);
      return nullptr;
    }
  }
  ClearReached(s);
  if (y == nullptr) return nullptr;
  MarkReachable(t);
  OperatorDesc* z = t;
  while (z != y && (z->flags & kReached) != 0) z = z->next;
  ClearReached(t);
  if (z == y) return y;
  return EndBefore(z, y);
}

void IfMaker::ForwardAbsorbedJumps() {
  auto forward = [](ObjectDesc*& target, std::int32_t& pc) {
    for (std::size_t steps = 0;; ++steps) {
      auto* o = dynamic_cast<OperatorDesc*>(target);
      if (o == nullptr || (o->flags & kAbsorbed) == 0) return;
      auto* g = nc::Guard<GotoOpDesc>(o);
      NC_ASSERT(g->targetPc != g->pc && steps <= RecoveredMethod().operatorIndex.size());
      pc = g->targetPc;
      target = g->target;
    }
  };
  for (OperatorDesc* x = first_; x != nullptr; x = x->next) {
    if (auto* g = dynamic_cast<GotoOpDesc*>(x)) {
      forward(g->target, g->targetPc);
    } else if (auto* c = dynamic_cast<CondJumpDesc*>(x)) {
      forward(c->target, c->targetPc);
    } else if (auto* s = dynamic_cast<SwitchOpDesc*>(x)) {
      forward(s->defaultOp, s->defaultPc);
      const std::size_t n = s->casePcs ? s->casePcs->size() : 0;
      for (std::size_t i = 0; i < n; ++i) forward((*s->caseOps)[i], (*s->casePcs)[i]);
    }
  }
}

void IfMaker::Run() {
  for (OperatorDesc* c = first_; c != nullptr && c != marker_; c = c->next) {
    auto* cj = dynamic_cast<CondJumpDesc*>(c);
    if (cj == nullptr || cj->pc >= cj->targetPc) continue;
    OperatorDesc* t = nc::Guard<OperatorDesc>(cj->target);
    OperatorDesc* b = t->prev;
    if (b == nullptr) continue;
    auto* i = New<IfOperatorDesc>();
    i->cond = cj;
    auto* g = dynamic_cast<GotoOpDesc*>(b);
    if (g == nullptr && !EndsFlow(b)) {
      i->next = FindThenEnd(cj->next, t);
    } else if (g != nullptr && g->targetPc <= g->pc) {
      continue;
    } else {
      i->elseStart = t;
      OperatorDesc* e = g != nullptr ? nc::Guard<OperatorDesc>(g->target) : EndMarker();
      i->next = FindElseEnd(cj->next, t, e);
      if (i->next == t) i->elseStart = nullptr;
    }
    if (i->next == nullptr) continue;
    bool crosses = false;
    for (IfOperatorDesc* m : made_)
      if (cj->pc < m->next->pc && i->next->pc > m->next->pc) crosses = true;
    if (crosses || JumpsIntoRegion(first_, cj, i->next, false, false)) continue;
    if (i->elseStart != nullptr && nc::Is<GotoOpDesc>(i->elseStart->prev))
      i->elseStart->prev->flags |= kAbsorbed | kDropped;
    made_.push_back(i);
    AttachStructure(cj, i);
  }
  if (!made_.empty()) ForwardAbsorbedJumps();
  // The ifs express their conditional jumps: the labelling passes them.
  for (IfOperatorDesc* i : made_) i->cond->flags |= kAbsorbed;
  if (marker_ != nullptr) last_->next = nullptr;
}

}  // namespace

void Ifs() {
  if (RecoveredMethod().operatorIndex.empty()) return;
  IfMaker(RecoveredMethod().operatorIndex.front()).Run();
}

// ---------------------------------------------------------------------------
// Lowering

node_rec* IfOperatorDesc::Gen() {
  node_rec* n = NewTreeNode(pcK::nd_if, pcO::java.voidType);
  n->l = GenCondition(cond, false);
  n->r = NewTreeNode(pcK::nd_node);
  if (elseStart != nullptr) {
    n->r->l = GenStatements(cond->next, elseStart->pc, nullptr);
    n->r->r = GenStatements(elseStart, nc::Nil(next)->pc, nullptr);
  } else {
    n->r->l = GenStatements(cond->next, nc::Nil(next)->pc, nullptr);
  }
  return n;
}

std::int32_t IfOperatorDesc::EntryPc() { return cond->pc; }

StructureDesc::Kind IfOperatorDesc::StructureKind() { return Kind::kIf; }

nc::String IfOperatorDesc::Dump(std::int32_t indent) {
  Objects::StringBufferDesc* b = Objects::NewStringBuffer();
  const nc::String prefix = nc::StrOf(std::string(6 + 2 * static_cast<std::size_t>(indent), ' '));
  b->AppendFormatted(nc::Chars("%sif (%s){\n"), nc::Args{prefix, cond->CondStr(false)});
  PcRange range;
  range.start = cond->next->pc;
  range.end = elseStart != nullptr ? elseStart->pc : next->pc;
  PrintRange(b, cond->next, &range, indent + 1);
  b->AppendFormatted(nc::Chars("%s}"), nc::Args{prefix});
  if (elseStart != nullptr) {
    b->AppendFormatted(nc::Chars("\n%selse{\n"), nc::Args{prefix});
    range.start = elseStart->pc;
    range.end = next->pc;
    PrintRange(b, elseStart, &range, indent + 1);
    b->AppendFormatted(nc::Chars("%s}"), nc::Args{prefix});
  }
  return b->ToString();
}

}  // namespace ControlFlow
