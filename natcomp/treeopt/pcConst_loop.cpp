// Loop statements of the statement level: LOOP, WHILE, REPEAT and FOR,
// each iterated to a fixed point of the table of known values; loops with
// constant conditions take their simple forms, loops whose body never
// loops back are unwrapped, FOR loops with constant bounds are resolved,
// FOR loops whose bound may change become WHILE loops, and small FOR
// bodies are unrolled by two.
#include <algorithm>

#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcConst_internal.h"

namespace pcConst {

using namespace pcK;

namespace {

constexpr std::uint32_t kUnrolled = 0x40000000;
constexpr std::int32_t kMaxSweepDepth = 10;

void ResetLoopHead(ProcContext& pc) {
  if (pc.table == nullptr) return;
  for (VarEntry& e : *pc.table) {
    e.state = static_cast<std::uint8_t>((e.state & ~st_written) | st_varying);
    e.value = nullptr;
    e.stamp = -1;
  }
}

bool AtFixedPoint(ProcContext& pc, const Snapshot& a) { return TablesEqual(a.get(), pc.table); }

// Whether the sweep just made is the last: at the fixed point, or too deep
// to sweep again.  A loop left before its fixed point keeps in unfinished
// the table after its last sweep.
bool LastSweep(ProcContext& pc, const Snapshot& head, Snapshot& unfinished) {
  if (AtFixedPoint(pc, head)) return true;
  if (pc.loopDepth <= kMaxSweepDepth) return false;
  unfinished = TakeSnapshot(pc);
  return true;
}

// After a loop left before its fixed point: the state where it is left was
// taken before the body's writes reached the loop head, so every variable
// the body writes counts as written and without known value.
void ForgetUnfinished(ProcContext& pc, const Snapshot& unfinished) {
  if (pc.table == nullptr || unfinished == nullptr) return;
  for (std::size_t i = 0; i < unfinished->size(); ++i) {
    const VarEntry& w = (*unfinished)[i];
    if ((w.state & st_written) == 0) continue;
    VarEntry& e = (*pc.table)[i];
    e.state |= st_varying | st_written;
    e.value = nullptr;
    e.stamp = w.stamp;
  }
}

// The end of one sweep over a loop body.
void EndSweep(ProcContext& pc, bool abnormal, const Snapshot& entry) {
  if (pc.table == nullptr) return;
  if (abnormal) RestoreSnapshot(pc, entry);
  else MergeTables(entry.get(), pc.table);
}

// A loop whose body never loops back becomes its body: its exits jump to
// a label after it.  A loop left by more than four exits stays.
void Unwrap(node_rec*& slot, node_rec*& next, LOOPINF_REC& reg) {
  node_rec* s = slot;
  if (reg.exitCount > 4) return;
  if (reg.exitCount > 0) {
    node_rec* label = s->next;
    if (label == nullptr || label->mode != nd_label) {
      label = MadeNode(nd_label, s->type);
      label->next = s->next;
      s->next = label;
    }
    for (std::int32_t i = 0; i < reg.exitCount; ++i) {
      node_rec* e = reg.exits[i];
      e->mode = nd_goto;
      e->l = label;
      e->r = nullptr;
    }
  }
  node_rec* body = s->r;
  next = s->next;
  pcMix::AppendStatement(body, s->next);
  slot = body;
}

void AfterLoop(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC& reg, bool abnormal,
               const Snapshot& entry) {
  node_rec* s = slot;
  if (!reg.left) Warning(pc, s->pos, kWarnEndlessLoop);
  if (reg.exitCount == 0) {
    s->nflags |= no_exit;
    CutAfter(pc, s, next);
  } else {
    NC_ASSERT((pc.table == nullptr) == (reg.exitState == nullptr));
    RestoreSnapshot(pc, reg.exitState);
    ApplyWrittenMarks(pc, entry.get());
  }
  if (abnormal) {
    if (st.statOpt) Warning(pc, s->pos, kWarnRunsOnce);
    Unwrap(slot, next, reg);
  }
}

void Loop(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* r) {
  node_rec* s = slot;
  Snapshot entry = TakeSnapshot(pc);
  ResetLoopHead(pc);
  Snapshot head = TakeSnapshot(pc);
  Snapshot unfinished;
  LOOPINF_REC reg;
  bool abnormal = false;
  ++pc.loopDepth;
  for (;;) {
    reg.Init(r, s);
    abnormal = OptimiseList(pc, s->r, &reg);
    EndSweep(pc, abnormal, entry);
    if (LastSweep(pc, head, unfinished)) break;
    head = TakeSnapshot(pc);
  }
  --pc.loopDepth;
  AfterLoop(pc, slot, next, reg, abnormal, entry);
  ForgetUnfinished(pc, unfinished);
}

void While(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* r) {
  node_rec* s = slot;
  Snapshot entry = TakeSnapshot(pc);
  ResetLoopHead(pc);
  Snapshot head = TakeSnapshot(pc);
  Snapshot unfinished;
  LOOPINF_REC reg;
  for (;;) {
    reg.Init(r, s);
    pc.stamp += 2;
    EvalExpr(pc, s->l);
    if (IsConst(s->l) && (!s->l->val->is_zero() || CanDrop(s->r))) {
      // The condition's reads may only have cleared the unassigned marks
      // of what it read; the loop's entry state stands.
      RestoreSnapshot(pc, entry);
      if (!s->l->val->is_zero()) {
        s->mode = nd_loop;
        s->l = nullptr;
        next = s;
      } else {
        DropSequence(pc, s->r);
        slot = s->next;
        next = slot;
      }
      return;
    }
    reg.exitState = TakeSnapshot(pc);
    ++pc.loopDepth;
    bool abnormal = OptimiseList(pc, s->r, &reg);
    --pc.loopDepth;
    EndSweep(pc, abnormal, entry);
    if (LastSweep(pc, head, unfinished)) break;
    head = TakeSnapshot(pc);
  }
  RestoreSnapshot(pc, reg.exitState);
  ApplyWrittenMarks(pc, entry.get());
  ForgetUnfinished(pc, unfinished);
}

// The condition of a REPEAT that control never reaches.
void DropCondition(ProcContext& pc, node_rec* s) {
  if (s->r != nullptr) WarnUnreachable(pc, s->r);
  s->r = nullptr;
}

// The body takes the place of the loop, followed by its successor.
void BecomeBody(node_rec*& slot, node_rec* body) {
  node_rec* s = slot;
  pcMix::AppendStatement(body, s->next);
  slot = body;
}

void Repeat(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* r) {
  node_rec* s = slot;
  Snapshot entry = TakeSnapshot(pc);
  ResetLoopHead(pc);
  Snapshot head = TakeSnapshot(pc);
  Snapshot left;
  Snapshot unfinished;
  LOOPINF_REC reg;
  bool abnormal = false;
  for (;;) {
    reg.Init(r, s);
    ++pc.loopDepth;
    abnormal = OptimiseList(pc, s->l, &reg);
    --pc.loopDepth;
    if (!abnormal) {
      pc.stamp += 2;
      EvalExpr(pc, s->r);
      left = TakeSnapshot(pc);
    }
    EndSweep(pc, abnormal, entry);
    if (LastSweep(pc, head, unfinished)) break;
    head = TakeSnapshot(pc);
  }
  struct Finish {
    ProcContext& pc;
    const Snapshot& unfinished;
    ~Finish() { ForgetUnfinished(pc, unfinished); }
  } finish{pc, unfinished};
  if (abnormal && reg.exitCount == 0) {
    DropCondition(pc, s);
    CutAfter(pc, s, next);
    next = s->next;
    BecomeBody(slot, s->l);
    return;
  }
  if (abnormal) {
    RestoreSnapshot(pc, reg.exitState);
    DropCondition(pc, s);
    s->mode = nd_loop;
    s->r = s->l;
    s->l = nullptr;
    Warning(pc, s->pos, kWarnRunsOnce);
    Unwrap(slot, next, reg);
    return;
  }
  RestoreSnapshot(pc, left);
  node_rec* k = s->r;
  if (k != nullptr && k->mode == nd_var && k->obj != nullptr) {
    object_rec* w = k->obj;
    value_rec* t = NewValue(s->pos, nc::Nil(w->type));
    t->set_integer(1);
    if (pc.table != nullptr && IsTracked(pc, w)) {
      VarEntry& e = (*pc.table)[static_cast<std::size_t>(w->optSlot)];
      if ((w->tags & tag_no_aliases) != 0) {
        e.state = st_written;
        e.value = t;
      } else {
        e.state = st_varying | st_written;
        e.value = nullptr;
      }
      e.stamp = pc.stamp;
    }
  } else if (IsConst(k)) {
    if (k->val->is_zero()) {
      s->mode = nd_loop;
      s->r = s->l;
      s->l = nullptr;
      if (reg.exitCount == 0) {
        s->nflags |= no_exit;
        CutAfter(pc, s, next);
      }
      if (!reg.left) Warning(pc, s->pos, kWarnEndlessLoop);
      next = s->next;
    } else {
      Warning(pc, s->pos, kWarnRunsOnce);
      s->r = nullptr;
      BecomeBody(slot, s->l);
    }
  }
  if (pc.table != nullptr && reg.exitState != nullptr) JoinTables(reg.exitState.get(), pc.table);
  ApplyWrittenMarks(pc, entry.get());
}

// ---------------------------------------------------------------------------
// FOR

value_rec* StepOf(node_rec* f) {
  node_rec* range = nc::Nil(f->l);
  return range->val != nullptr ? range->val : st.one;
}

void ForgetControl(ProcContext& pc, node_rec* f) { ForgetVar(pc, f->obj); }

node_rec* Increment(node_rec* f, value_rec* step) {
  object_rec* v = nc::Nil(f->obj);
  node_rec* inc = MadeBinary(sb_pre_inc, v->type, MadeVar(v), MadeConst(v->type, step));
  node_rec* e = pcMix::NewNode(f->pos, nd_eval, pcO::java.voidType);
  e->l = inc;
  return e;
}

void For(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* r) {
  node_rec* s = slot;
  if (RewriteForAsWhile(pc, s)) {
    Note(pc, s->pos, kNoteForAsWhile);
    next = slot;
    return;
  }
  node_rec* range = nc::Nil(s->l);
  object_rec* v = nc::Nil(s->obj);
  // An unrolled loop is optimised again from the state before it.
  Snapshot before = TakeSnapshot(pc);
  EvalExpr(pc, range->l);
  EvalExpr(pc, range->r);
  NoteUse(pc, s->pos, v, acc_write, nullptr);
  value_rec* step = StepOf(s);
  node_rec* a = range->l;
  node_rec* z = range->r;
  bool down = step->is_neg();
  std::uint8_t beyond = down ? sb_lss : sb_gtr;
  // Constant bounds decide the trip count; a loop that never runs but
  // holds a label a jump may reach stays a loop.
  if (st.statOpt && IsConst(a) && IsConst(z) && !(Compare(beyond, a->val, z->val) && !CanDrop(s->r))) {
    if (Compare(beyond, a->val, z->val)) {
      // No trip: only the start value stays.
      DropSequence(pc, s->r);
      Warning(pc, s->pos, kWarnEmptyFor);
      ForgetControl(pc, s);
      s->mode = nd_assign;
      s->l = nullptr;
      s->r = a;
      s->val = nullptr;
      NoteUse(pc, s->pos, v, acc_write, a->val);
      return;
    }
    value_rec* second = NewValue(s->pos, nc::Nil(v->type));
    second->binary(sb_plus, a->val, step);
    if (Compare(beyond, second, z->val)) {
      // One trip: V := A; body; V := V + s.
      Warning(pc, s->pos, kWarnRunsOnce);
      NC_ASSERT(v->mode == ob_var);
      NoteUse(pc, s->pos, v, acc_write, a->val);
      OptimiseList(pc, s->r, r);
      ForgetControl(pc, s);
      node_rec* body = s->r;
      node_rec* succ = s->next;
      pcMix::AppendStatement(body, Increment(s, step));
      pcMix::AppendStatement(body, succ);
      s->mode = nd_assign;
      s->l = nullptr;
      s->r = a;
      s->val = nullptr;
      s->nflags = 0;
      s->next = body;
      next = succ;
      return;
    }
    if (s->r != nullptr) {
      ++pc.loopDepth;
      if (pc.table != nullptr)
        for (VarEntry& e : *pc.table) {
          e.state |= st_varying;
          e.value = nullptr;
        }
      OptimiseList(pc, s->r, r);
      ForgetControl(pc, s);
      --pc.loopDepth;
    } else {
      Warning(pc, s->pos, kWarnEmptyFor);
      ForgetControl(pc, s);
      ReplaceEmptyFor(pc, s);
      return;
    }
  } else {
    Snapshot entry = TakeSnapshot(pc);
    ResetLoopHead(pc);
    Snapshot head = TakeSnapshot(pc);
    Snapshot unfinished;
    LOOPINF_REC reg;
    ++pc.loopDepth;
    for (;;) {
      reg.Init(r, s);
      bool abnormal = OptimiseList(pc, s->r, &reg);
      EndSweep(pc, abnormal, entry);
      if (LastSweep(pc, head, unfinished)) break;
      head = TakeSnapshot(pc);
    }
    --pc.loopDepth;
    if (pc.table != nullptr && reg.exitState != nullptr)
      for (std::size_t i = 0; i < reg.exitState->size(); ++i)
        if (((*reg.exitState)[i].state & st_written) != 0) {
          (*pc.table)[i].state |= st_written;
          (*pc.table)[i].stamp = (*reg.exitState)[i].stamp;
        }
    if (pc.table != nullptr) JoinTables(entry.get(), pc.table);
    ForgetUnfinished(pc, unfinished);
    ForgetControl(pc, s);
  }
  if (UnrollLoop(pc, s)) {
    RestoreSnapshot(pc, before);
    next = slot;
  }
}

// ---------------------------------------------------------------------------
// Whether a FOR may stay one

struct BoundCheck {
  const ProcContext& pc;
  object_rec* control;
  std::vector<object_rec*> listed;  // what the bound depends on
  bool readsField = false;

  bool Invariant(node_rec* n) {
    for (; n != nullptr; n = n->next) {
      switch (n->mode) {
        case nd_var:
          if (n->obj == control) return false;
          listed.push_back(n->obj);
          if (pc.curProcType == nullptr || !pcMix::IsParamOrLocal(pc.curProcType, n->obj)) return false;
          break;
        case nd_field:
          if (n->obj == nullptr || (n->obj->tags & 0x10000000) != 0 || (n->obj->xtags & 0x40) != 0) return false;
          if (!Invariant(n->l)) return false;
          listed.push_back(n->obj);
          readsField = true;
          break;
        case nd_index: case nd_call: case nd_assign: case nd_for:
          return false;
        case nd_unary:
          if (n->sub == su_length || !Invariant(n->l) || !Invariant(n->r)) return false;
          break;
        case nd_binary:
          if (IsIncrement(n->sub) || !Invariant(n->l) || !Invariant(n->r)) return false;
          break;
        case nd_exit: case nd_goto:
          break;
        case nd_return:
          if (!Invariant(n->l)) return false;
          break;
        default:
          if (!Invariant(n->l) || (EntersSecond(n) && !Invariant(n->r))) return false;
          break;
      }
    }
    return true;
  }

  static bool IsIncrement(std::uint8_t sub) {
    return (sub >= sb_pre_inc && sub <= sb_post_dec) || (sub >= sb_asplus && sub <= sb_ashr);
  }

  bool Listed(object_rec* o) const { return std::find(listed.begin(), listed.end(), o) != listed.end(); }

  bool ListedField(object_rec* f) const {
    if (f == nullptr || f->name == nullptr) return false;
    for (object_rec* o : listed)
      if (o != nullptr && o->mode == ob_field && o->name != nullptr && o->name->span().size() == f->name->span().size() &&
          std::equal(o->name->span().begin(), o->name->span().end(), f->name->span().begin()))
        return true;
    return false;
  }

  // Whether a target changes what the bound reads.
  bool Hits(node_rec* t) const {
    if (t == nullptr) return false;
    if (t->mode == nd_var) return Listed(t->obj);
    if (t->mode == nd_field && ListedField(t->obj)) {
      NC_ASSERT(t->obj->mode == ob_field);
      return true;
    }
    return false;
  }

  bool BodyKeeps(node_rec* n) {
    for (; n != nullptr; n = n->next) {
      switch (n->mode) {
        case nd_binary:
          if (IsIncrement(n->sub) && Hits(n->l)) return false;
          break;
        case nd_assign:
          if (n->obj != nullptr ? Listed(n->obj) : Hits(n->l)) return false;
          break;
        case nd_for:
          if (Listed(n->obj)) return false;
          break;
        case nd_call:
        case nd_synchron:
          if (readsField) return false;
          break;
        default:
          break;
      }
      if (n->mode == nd_exit || n->mode == nd_goto) continue;
      if (!BodyKeeps(n->l)) return false;
      if (EntersSecond(n) && !BodyKeeps(n->r)) return false;
    }
    return true;
  }
};

}  // namespace

bool KeepsForLoop(ProcContext& pc, node_rec* f) {
  nc::Nil(f);
  if (pc.curProcType == nullptr) return false;
  BoundCheck check{pc, f->obj, {f->obj}};
  node_rec* range = nc::Nil(f->l);
  // The bound alone, not what follows it.
  node_rec* bound = range->r;
  node_rec* after = bound == nullptr ? nullptr : bound->next;
  if (bound != nullptr) bound->next = nullptr;
  bool invariant = check.Invariant(bound);
  if (bound != nullptr) bound->next = after;
  return invariant && check.BodyKeeps(f->r);
}

bool RewriteForAsWhile(ProcContext& pc, node_rec* f) {
  if (KeepsForLoop(pc, f)) return false;
  node_rec* range = nc::Nil(f->l);
  NC_ASSERT(range->val != nullptr);
  object_rec* v = nc::Nil(f->obj);
  node_rec* w = MadeNode(nd_while, f->type);
  w->CopyNode(f);
  w->next = f->next;
  f->next = w;
  w->pos = f->pos;
  w->end = f->end;
  // V := A
  f->mode = nd_assign;
  f->nflags = 0;
  f->l = nullptr;
  f->r = range->l;
  range->l = nullptr;
  // WHILE V <= Z DO body; V := V + s END
  w->mode = nd_while;
  w->obj = nullptr;
  value_rec* step = range->val;
  node_rec* cond = range;
  cond->mode = nd_binary;
  cond->type = pcO::java.booleanType;
  cond->sub = step->is_neg() ? sb_geq : sb_leq;
  cond->l = MadeVar(v);
  cond->val = nullptr;
  w->l = cond;
  node_rec* sum = MadeBinary(sb_plus, v->type, MadeVar(v), MadeConst(v->type, step));
  node_rec* inc = MadeAssign(pcO::java.voidType, v, sum);
  pcMix::AppendStatement(w->r, inc);
  return true;
}

void ReplaceEmptyFor(ProcContext& pc, node_rec* f) {
  nc::Nil(f);
  object_rec* v = nc::Nil(f->obj);
  struct_rec* t = nc::Nil(v->type);
  node_rec* range = nc::Nil(f->l);
  value_rec* step = StepOf(f);
  object_rec* temp = pcMix::NewTempObject(t, ob_var, nc::Nil(pc.curProcType), pc.curProcType->locals);
  pcMix::MakeTempName(temp, "forBegVal", "");
  NoteUse(pc, NullPos(), temp, acc_write, nullptr);
  node_rec* a = range->l;
  node_rec* z = range->r;
  // IF (V := (Z - T) / s) > 0 THEN V := (V + 1) * s + T ELSE V := T END
  node_rec* diff = MadeBinary(sb_minus, t, z, MadeVar(temp));
  node_rec* quot = MadeBinary(sb_slash, t, diff, MadeConst(t, step));
  node_rec* trips = MadeAssign(t, v, quot);
  node_rec* cond = MadeBinary(sb_gtr, pcO::java.booleanType, trips, MadeConst(t, st.zero));
  node_rec* plus1 = MadeBinary(sb_plus, t, MadeVar(v), MadeConst(t, st.one));
  node_rec* times = MadeBinary(sb_mul, t, plus1, MadeConst(t, step));
  node_rec* last = MadeBinary(sb_plus, t, times, MadeVar(temp));
  node_rec* thenPart = MadeAssign(pcO::java.voidType, v, last);
  node_rec* elsePart = MadeAssign(pcO::java.voidType, v, MadeVar(temp));
  node_rec* choice = pcMix::NewNode(f->pos, nd_if, pcO::java.voidType);
  choice->l = cond;
  choice->r = MadeNode(nd_node, nullptr);
  choice->r->l = thenPart;
  choice->r->r = elsePart;
  choice->next = f->next;
  // T := A
  f->mode = nd_assign;
  f->nflags = 0;
  f->obj = temp;
  f->l = nullptr;
  f->r = a;
  f->val = nullptr;
  f->next = choice;
}

bool UnrollLoop(ProcContext& pc, node_rec* f) {
  nc::Nil(f);
  std::int32_t budget = EquationInt("MAXOPNS_4UNROLL");
  node_rec* range = nc::Nil(f->l);
  if (nc::Nil(xiEnv::config)->OptionValue(nc::Chars("SPACE")) || f->r == nullptr || range->val == nullptr ||
      (f->nflags & kUnrolled) != 0)
    return false;
  bool small = pcMix::AllNodesSatisfy(f->r, [&budget](node_rec* n) {
    if (budget < 1) return false;
    --budget;
    return n->mode != nd_except && n->mode != nd_loop;
  });
  if (!small) return false;
  Note(pc, f->pos, kNoteUnrolled);
  object_rec* v = nc::Nil(f->obj);
  struct_rec* t = nc::Nil(v->type);
  value_rec* step = range->val;
  std::uint8_t within = step->is_neg() ? sb_geq : sb_leq;
  node_rec* a = range->l;
  node_rec* z = range->r;
  // The bound: a constant, or a temporary that holds it.
  object_rec* top = nullptr;
  auto topUse = [&](bool first) -> node_rec* {
    if (IsConst(z) && top == nullptr) return MadeConst(t, z->val);
    if (top == nullptr) {
      top = pcMix::NewTempObject(t, ob_var, nc::Nil(pc.curProcType), pc.curProcType->locals);
      pcMix::MakeTempName(top, "forTopVal", "");
      NoteUse(pc, NullPos(), top, acc_write, nullptr);
    }
    if (!first) return MadeVar(top);
    node_rec* hold = MadeAssign(t, top, z);
    return hold;
  };
  node_rec* copy1 = CopyStatements(f->r, false, nullptr, nullptr);
  node_rec* stepNode = MadeConst(t, step);
  node_rec* copy2 = CopyStatements(f->r, true, stepNode, v);
  // IF (V := A) + s <= top
  node_rec* start = MadeAssign(t, v, a);
  node_rec* second = MadeBinary(sb_plus, t, start, MadeConst(t, step));
  node_rec* guard = MadeBinary(within, pcO::java.booleanType, second, topUse(true));
  // IF V <= top THEN B'; V := V + s END
  node_rec* restCond = MadeBinary(within, pcO::java.booleanType, MadeVar(v), topUse(false));
  node_rec* rest = pcMix::NewNode(f->pos, nd_if, pcO::java.voidType);
  rest->l = restCond;
  rest->r = MadeNode(nd_node, nullptr);
  pcMix::AppendStatement(copy1, Increment(f, step));
  rest->r->l = copy1;
  // FOR V := V TO top - s BY 2 * s DO B; B[V + s / V] END
  node_rec* limit = MadeBinary(sb_minus, t, topUse(false), MadeConst(t, step));
  value_rec* twice = NewValue(NullPos(), t);
  twice->set_integer(2);
  value_rec* doubled = NewValue(NullPos(), t);
  doubled->binary(sb_mul, twice, step);
  range->l = MadeVar(v);
  range->r = limit;
  range->val = doubled;
  node_rec* loop = pcMix::NewNode(f->pos, nd_for, pcO::java.voidType);
  loop->obj = v;
  loop->l = range;
  loop->nflags = kUnrolled;
  node_rec* body = f->r;
  pcMix::AppendStatement(body, copy2);
  loop->r = body;
  // F becomes the guard.
  f->mode = nd_if;
  f->obj = nullptr;
  f->nflags = 0;
  f->l = guard;
  f->r = MadeNode(nd_node, nullptr);
  f->r->l = loop;
  rest->next = f->next;
  f->next = rest;
  return true;
}

void OptimiseLoop(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* r) {
  switch (slot->mode) {
    case nd_loop: Loop(pc, slot, next, r); break;
    case nd_while: While(pc, slot, next, r); break;
    case nd_repeat: Repeat(pc, slot, next, r); break;
    case nd_for: For(pc, slot, next, r); break;
    default: NC_FAIL(100);
  }
}

}  // namespace pcConst
