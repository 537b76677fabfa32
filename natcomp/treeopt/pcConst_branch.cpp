// Branches and regions of the statement level: conditions, IF and CASE
// (a constant condition or selector keeps only the chosen branch), blocks,
// synchronized regions (nested ones on the same variable flattened),
// FINALLY and exception regions, protected regions and handlers.
#include <algorithm>

#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcConst_internal.h"

namespace pcConst {

using namespace pcK;

namespace {

bool IsTrue(node_rec* k) { return !k->val->is_zero(); }

// The condition K: evaluated, the table left in the state where K holds
// and f the state where it fails.
void OptimiseCondition(ProcContext& pc, node_rec* k, Snapshot& f) {
  ++pc.stamp;
  if (k->mode == nd_binary && k->sub == sb_cand) {
    OptimiseCondition(pc, nc::Nil(k->l), f);
    Snapshot g;
    OptimiseCondition(pc, nc::Nil(k->r), g);
    if (g != nullptr) {
      if (f == nullptr) f = std::move(g);
      else JoinTables(g.get(), f.get());
    }
    node_rec* a = k->l;
    if (IsConst(a)) {
      BecomeCopy(k, IsTrue(a) ? k->r : a);
    } else if (a->mode == nd_replace && IsConst(a->r) && !IsTrue(a->r)) {
      // The effects of A stay with it; B never runs.
      BecomeCopy(k, a);
    } else if (IsConst(k->r) && IsTrue(k->r)) {
      BecomeCopy(k, a);
    }
  } else if (k->mode == nd_binary && k->sub == sb_cor) {
    Snapshot h;
    OptimiseCondition(pc, nc::Nil(k->l), h);
    Snapshot t = TakeSnapshot(pc);
    RestoreSnapshot(pc, h);
    OptimiseCondition(pc, nc::Nil(k->r), f);
    if (t != nullptr) JoinTables(t.get(), pc.table);
    node_rec* a = k->l;
    if (IsConst(a)) BecomeCopy(k, IsTrue(a) ? a : k->r);
    else if (IsConst(k->r) && !IsTrue(k->r)) BecomeCopy(k, a);
  } else {
    EvalExpr(pc, k);
    f = TakeSnapshot(pc);
  }
  ++pc.stamp;
}

void CheckIf(node_rec* s) {
  NC_ASSERT(!(s->r->r == nullptr && (s->nflags & no_exit) != 0 && (s->l->nflags & no_exit) == 0));
}

void If(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* r) {
  node_rec* s = slot;
  NC_ASSERT(s->r != nullptr && s->r->mode == nd_node);
  node_rec* alt = s->r;
  Snapshot f;
  OptimiseCondition(pc, nc::Nil(s->l), f);
  node_rec* k = s->l;
  node_rec* known = IsConst(k) ? k : (k->mode == nd_replace && IsConst(k->r)) ? k->r : nullptr;
  if (known != nullptr) {
    bool t = IsTrue(known);
    node_rec*& dropped = t ? alt->r : alt->l;
    if (CanDrop(dropped)) {
      if (!t) RestoreSnapshot(pc, f);
      DropSequence(pc, dropped);
      node_rec* taken = t ? alt->l : alt->r;
      pcMix::AppendStatement(taken, s->next);
      if (k->mode == nd_replace) {
        node_rec* e = pcMix::NewNode(s->pos, nd_eval, pcO::java.voidType);
        e->l = k->l;
        e->next = taken;
        taken = e;
      }
      slot = taken;
      next = slot;
      return;
    }
  }
  bool condNoExit = (k->nflags & no_exit) != 0;
  CheckIf(s);
  bool t = OptimiseList(pc, alt->l, r);
  Snapshot after = TakeSnapshot(pc);
  RestoreSnapshot(pc, f);
  bool e = OptimiseList(pc, alt->r, r);
  if (!t && !e) {
    if (after != nullptr) JoinTables(after.get(), pc.table);
  } else if (!t) {
    RestoreSnapshot(pc, after);
  }
  if ((alt->l != nullptr || alt->r != nullptr) && !condNoExit) {
    if (t && e) {
      s->nflags |= no_exit;
      CutAfter(pc, s, next);
    } else if (t) {
      // Only the ELSE part goes on: it follows the IF.
      if (alt->r != nullptr) {
        node_rec* last = alt->r;
        while (last->next != nullptr) last = last->next;
        last->next = s->next;
        s->next = alt->r;
        alt->r = nullptr;
      }
      s->nflags &= ~no_exit;
    }
  }
  if (st.statOpt && ((alt->l == nullptr && alt->r == nullptr) || (condNoExit && CanDrop(alt->l) && CanDrop(alt->r)))) {
    s->mode = nd_eval;
    s->r = nullptr;
    next = s;
    return;
  }
  CheckIf(s);
}

bool Matches(node_rec* variant, value_rec* x) {
  NC_ASSERT(variant->mode == nd_node);
  for (node_rec* p = variant->l; p != nullptr; p = p->next) {
    NC_ASSERT(p->mode == nd_pair);
    value_rec* high = p->l != nullptr && p->l->val != nullptr ? p->l->val : p->val;
    if (Compare(sb_leq, nc::Nil(p->val), x) && Compare(sb_leq, x, nc::Nil(high))) return true;
  }
  return false;
}

void Case(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* r) {
  node_rec* s = slot;
  EvalExpr(pc, s->l);
  node_rec* c = s->r;
  NC_ASSERT(c != nullptr && (c->mode == nd_casedo || c->mode == nd_caselse));
  bool hasElse = c->mode == nd_caselse;
  if (IsConst(s->l)) {
    node_rec* chosen = nullptr;
    for (node_rec* v = c->l; v != nullptr; v = v->next)
      if (chosen == nullptr && Matches(v, s->l->val)) chosen = v;
    bool droppable = true;
    for (node_rec* v = c->l; v != nullptr; v = v->next)
      if (v != chosen && !CanDrop(v->r)) droppable = false;
    if (hasElse && chosen != nullptr && !CanDrop(c->r)) droppable = false;
    if (droppable) {
      node_rec* taken = nullptr;
      for (node_rec* v = c->l; v != nullptr; v = v->next) {
        if (v == chosen) taken = v->r;
        else DropSequence(pc, v->r);
      }
      if (hasElse) {
        if (chosen == nullptr) taken = c->r;
        else DropSequence(pc, c->r);
      }
      if (chosen == nullptr && !hasElse) Warning(pc, s->pos, kWarnNoCaseLabel);
      pcMix::AppendStatement(taken, s->next);
      slot = taken;
      next = slot;
      return;
    }
  }
  Snapshot start = TakeSnapshot(pc);
  Snapshot joined;
  bool completes = false;
  auto branch = [&](node_rec*& seq) {
    RestoreSnapshot(pc, start);
    if (!OptimiseList(pc, seq, r)) {
      completes = true;
      JoinIntoSnapshot(pc, joined);
    }
  };
  for (node_rec* v = c->l; v != nullptr; v = v->next) {
    NC_ASSERT(v->mode == nd_node);
    branch(v->r);
  }
  if (hasElse) branch(c->r);
  RestoreSnapshot(pc, joined);
  if (!completes) {
    s->nflags |= no_exit;
    CutAfter(pc, s, next);
  }
}

// After a region's body: a return took the region's exit state along;
// a body that never completes makes the statement one too.
void EndRegion(ProcContext& pc, node_rec* s, node_rec*& next, LOOPINF_REC& reg, bool abnormal) {
  if (abnormal) {
    if (reg.leftByReturn) {
      RestoreSnapshot(pc, reg.exitState);
    } else {
      s->nflags |= no_exit;
      CutAfter(pc, s, next);
    }
  } else if (reg.exitState != nullptr && pc.table != nullptr) {
    JoinTables(reg.exitState.get(), pc.table);
  }
}

void Block(ProcContext& pc, node_rec* s, node_rec*& next, LOOPINF_REC* r) {
  LOOPINF_REC reg;
  reg.Init(r, s);
  std::int32_t nesting = pc.inlineNesting;
  if (s->val != nullptr) pc.inlineNesting = s->val->get_cardinal();
  bool abnormal = OptimiseList(pc, s->r, &reg);
  pc.inlineNesting = nesting;
  EndRegion(pc, s, next, reg, abnormal);
}

// Whether the current procedure assigns the variable anywhere.
bool AssignedInProcedure(ProcContext& pc, object_rec* v) {
  if (pc.curProcType == nullptr || pc.curProcType->obj == nullptr) return true;
  return !pcMix::AllNodesSatisfy(pc.curProcType->obj->val, [v](node_rec* x) {
    if (x->mode == nd_assign && (x->obj == v || (x->l != nullptr && x->l->mode == nd_var && x->l->obj == v)))
      return false;
    if (x->mode == nd_binary && x->sub >= sb_pre_inc && x->sub <= sb_post_dec && x->l != nullptr &&
        x->l->mode == nd_var && x->l->obj == v)
      return false;
    if (x->mode == nd_unary && (x->sub == su_adr || x->sub == su_adr_o2)) return false;
    return true;
  });
}

void Synchron(ProcContext& pc, node_rec* s, node_rec*& next, LOOPINF_REC* r) {
  node_rec* lock = s->l;
  bool onVar = lock != nullptr && lock->mode == nd_var && s->r != nullptr;
  if (onVar && std::find(pc.locked.begin(), pc.locked.end(), lock->obj) != pc.locked.end() &&
      !AssignedInProcedure(pc, lock->obj)) {
    // The enclosing region already holds the lock of this very object.
    SpliceInPlace(s, s->r, next);
    return;
  }
  std::size_t depth = pc.locked.size();
  if (onVar) pc.locked.push_back(lock->obj);
  EvalExpr(pc, s->l);
  LOOPINF_REC reg;
  reg.Init(r, s);
  bool abnormal = OptimiseList(pc, s->r, &reg);
  pc.locked.resize(depth);
  EndRegion(pc, s, next, reg, abnormal);
}

void Finally(ProcContext& pc, node_rec* s, LOOPINF_REC* r) {
  LOOPINF_REC reg;
  reg.Init(r, s);
  OptimiseList(pc, s->l, &reg);
  ForgetAll(pc, true);
  reg.Init(r, s);
  OptimiseList(pc, s->r, &reg);
  ForgetAll(pc, true);
}

void Except(ProcContext& pc, node_rec* s, LOOPINF_REC* r) {
  NC_ASSERT(s->sub == 0);
  ForgetAll(pc, true);
  LOOPINF_REC reg;
  reg.Init(r, s);
  OptimiseList(pc, s->l, &reg);
  ForgetAll(pc, true);
  reg.Init(r, s);
  OptimiseList(pc, s->r, &reg);
}

void Protect(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* r) {
  node_rec* s = slot;
  if (s->obj != nullptr) NoteUse(pc, s->pos, s->obj, acc_write, nullptr);
  bool abnormal = OptimiseList(pc, s->l, r);
  if (s->obj != nullptr) NoteUse(pc, s->pos, s->obj, acc_read, nullptr);
  NC_ASSERT(r == nullptr || !r->left);
  if (abnormal) {
    s->nflags |= no_exit;
    CutAfter(pc, s, next);
  } else if (s->l == nullptr) {
    slot = s->next;
    next = slot;
  }
}

void Catch(ProcContext& pc, node_rec* s, LOOPINF_REC* r) {
  ForgetAll(pc, true);
  ++pc.handlerDepth;
  LOOPINF_REC reg;
  reg.Init(r, s);
  struct Lower {
    ProcContext& pc;
    ~Lower() { --pc.handlerDepth; }
  } lower{pc};
  OptimiseList(pc, s->r, &reg);
}

}  // namespace

void OptimiseBranch(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* r) {
  node_rec* s = slot;
  switch (s->mode) {
    case nd_if: If(pc, slot, next, r); break;
    case nd_case: Case(pc, slot, next, r); break;
    case nd_block: Block(pc, s, next, r); break;
    case nd_synchron: Synchron(pc, s, next, r); break;
    case nd_finally: Finally(pc, s, r); break;
    case nd_except: Except(pc, s, r); break;
    case nd_protect: Protect(pc, slot, next, r); break;
    case nd_catch: Catch(pc, s, r); break;
    default: NC_FAIL(100);
  }
}

}  // namespace pcConst
