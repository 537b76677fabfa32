// The statement level of the tree optimiser: the per-procedure entry, the
// walk over statement sequences with the table of known values carried
// from statement to statement, the simple statements, assignments, and
// the rule that drops code no path reaches.
#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcConst_internal.h"

namespace pcConst {

using namespace pcK;

namespace {

constexpr std::uint32_t kRestartLabel = 0x80800000u;
constexpr std::uint32_t kTypeInProgress = 0x200000;
constexpr std::uint32_t kTypeOptimised = 0x400000;

bool IsVoid(struct_rec* t) { return t != nullptr && t->mode == ty_void; }

// A statement that begins dead code without deserving a warning.
bool IsExempt(node_rec* s) {
  switch (s->mode) {
    case nd_ftrap: case nd_wtrap: case nd_activate: case nd_null:
      return true;
    case nd_return:
      return s->l != nullptr;
    default:
      return false;
  }
}

// Where the scan over dead statements stops: a label (a jump from
// elsewhere reaches it), inline code, or a statement that holds a label.
bool StopsScan(node_rec* s) {
  if (s->mode == nd_label || (s->mode == nd_sproc && s->sub == sp_code)) return true;
  if (!EntersSecond(s) && s->mode != nd_return) return false;  // a jump names its target, it holds none
  return !pcMix::AllNodesSatisfy(s->l, [](node_rec* x) { return x->mode != nd_label; }) ||
         (s->mode != nd_return && !pcMix::AllNodesSatisfy(s->r, [](node_rec* x) { return x->mode != nd_label; }));
}

void MarkAllLeft(LOOPINF_REC* r) {
  for (; r != nullptr; r = r->enclosing) r->left = true;
}

// Marks every region up to the one of statement target left; that region.
LOOPINF_REC* MarkLeftUpTo(LOOPINF_REC* r, node_rec* target) {
  for (; r != nullptr; r = r->enclosing) {
    r->left = true;
    if (r->stmt == target) return r;
  }
  return nullptr;
}

void NoExitAndCut(ProcContext& pc, node_rec* s, node_rec*& next) {
  s->nflags |= no_exit;
  CutAfter(pc, s, next);
}

// RETRY, ACTIVATE and RERAISE name an exception region of sub-mode 0.
void CheckExceptTarget(node_rec* s) {
  NC_ASSERT(s->r != nullptr && s->r->mode == nd_except && s->obj == nullptr);
}

void Exit(ProcContext& pc, node_rec* s, node_rec*& next, LOOPINF_REC* r) {
  NC_ASSERT(s->l == nullptr && s->r != nullptr &&
            (s->r->mode == nd_loop || s->r->mode == nd_while || s->r->mode == nd_repeat));
  LOOPINF_REC* loop = MarkLeftUpTo(r, s->r);
  NC_ASSERT(loop != nullptr);
  bool present = false;
  for (node_rec* e : loop->exits) present = present || e == s;
  if (!present) {
    for (node_rec*& e : loop->exits)
      if (e == nullptr) {
        e = s;
        break;
      }
    ++loop->exitCount;
  }
  JoinIntoSnapshot(pc, loop->exitState);
  NoExitAndCut(pc, s, next);
}

void Return(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* r) {
  node_rec* s = slot;
  if (s->l != nullptr) EvalExpr(pc, s->l);
  if (s->l != nullptr && IsVoid(s->l->type)) {
    // The return only carries statements: they take its place.
    SpliceInPlace(s, s->l, next);
    return;
  }
  LOOPINF_REC* region = MarkLeftUpTo(r, s->r);
  if (region != nullptr) {
    region->leftByReturn = true;
    JoinIntoSnapshot(pc, region->exitState);
  } else {
    // A body given as its block: the return leaves the procedure itself.
    object_rec* proc = pc.curProcType == nullptr ? nullptr : pc.curProcType->obj;
    NC_ASSERT(proc != nullptr && s->r != nullptr && s->r == proc->val);
  }
  NoExitAndCut(pc, s, next);
}

void Eval(ProcContext& pc, node_rec*& slot, node_rec*& next) {
  node_rec* s = slot;
  if (s->l != nullptr && s->l->mode == nd_binary) {
    if (s->l->sub == sb_post_inc) s->l->sub = sb_pre_inc;
    else if (s->l->sub == sb_post_dec) s->l->sub = sb_pre_dec;
  }
  KillDeadCalls(s->l);
  if (s->l != nullptr) {
    EvalExpr(pc, s->l);
    if ((s->l->nflags & no_exit) != 0) s->nflags |= no_exit;
    KillDeadCalls(s->l);
  }
  if (s->l == nullptr) {
    slot = s->next;
    next = slot;
  } else if ((s->nflags & no_exit) != 0) {
    CutAfter(pc, s, next);
  }
}

void Sproc(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* r) {
  node_rec* s = slot;
  for (node_rec* a = s->r; a != nullptr; a = a->next) EvalExpr(pc, a);
  switch (s->sub) {
    case sp_assert:
      if (IsConst(s->r)) {
        if (!s->r->val->is_zero()) {
          s->nflags &= ~chk_range;
        } else {
          s->nflags |= chk_range | no_exit;
          CutAfter(pc, s, next);
        }
      }
      if ((s->nflags & chk_range) == 0) {
        slot = s->next;
        next = slot;
      }
      break;
    case sp_halt:
    case sp_abort:
      NoExitAndCut(pc, s, next);
      next = s->next;
      break;
    case sp_new:
    case sp_dispose:
      if (s->obj != nullptr) NoteUse(pc, s->pos, s->obj, acc_other, nullptr);
      break;
    case sp_code:
      if (pc.curProcType != nullptr && pc.curProcType->obj != nullptr) pc.curProcType->obj->marks |= 0x800000;
      MarkAllLeft(r);
      ForgetAll(pc, true);
      break;
    default:
      break;
  }
}

// The statements before which the restart label of tail recursion goes:
// the slot of the first statement that the body's last statements reach.
node_rec** RestartSlot(node_rec*& list) {
  node_rec** slot = &list;
  for (;;) {
    node_rec* s = *slot;
    if (s == nullptr || s->next != nullptr) return slot;
    if ((s->mode == nd_synchron || s->mode == nd_block) && s->r != nullptr) slot = &s->r;
    else if (s->mode == nd_except && s->l != nullptr) slot = &s->l;
    else if (s->mode == nd_finally && s->r == nullptr && s->l != nullptr) slot = &s->l;
    else return slot;
  }
}

void ClearUsageMarks(struct_rec* pt) {
  for (usage_rec* u = pt->use; u != nullptr; u = u->next)
    if ((u->flags & acc_kept) == 0 && u->obj != nullptr) u->obj->marks &= ~0x600000u;
}

}  // namespace

// ---------------------------------------------------------------------------
// Snapshots and the table

Snapshot TakeSnapshot(ProcContext& pc) { return pc.table == nullptr ? nullptr : std::make_unique<VarTable>(*pc.table); }

void RestoreSnapshot(ProcContext& pc, const Snapshot& s) {
  if (pc.table != nullptr && s != nullptr) *pc.table = *s;
}

void JoinIntoSnapshot(ProcContext& pc, Snapshot& s) {
  if (pc.table == nullptr) return;
  if (s == nullptr) s = std::make_unique<VarTable>(*pc.table);
  else JoinTables(pc.table, s.get());
}

void ForgetAll(ProcContext& pc, bool keep) {
  if (pc.table == nullptr) return;
  for (VarEntry& e : *pc.table) {
    e.state = static_cast<std::uint8_t>((keep ? e.state : 0) | st_varying | st_written);
    e.value = nullptr;
    e.stamp = pc.stamp;
  }
}

void ForgetVar(ProcContext& pc, object_rec* v) {
  if (pc.table == nullptr || v == nullptr || v->mode != ob_var || v->host != pc.curProcType || v->optSlot < 0 ||
      static_cast<std::size_t>(v->optSlot) >= pc.table->size())
    return;
  VarEntry& e = (*pc.table)[static_cast<std::size_t>(v->optSlot)];
  // Java assigns the control variable before the loop: it is varying, not
  // unassigned, so reading it later is no read before assignment.
  e.state = st_varying | st_written;
  e.value = nullptr;
  e.stamp = pc.stamp;
}

void ApplyWrittenMarks(ProcContext& pc, const VarTable* b) {
  if (pc.table == nullptr || b == nullptr) return;
  for (std::size_t i = 0; i < b->size(); ++i)
    if (((*b)[i].state & st_written) != 0) {
      (*pc.table)[i].state |= st_written;
      (*pc.table)[i].stamp = (*b)[i].stamp;
    }
}

// ---------------------------------------------------------------------------
// Dead code

void WarnUnreachable(ProcContext& pc, node_rec* first) {
  if (first != nullptr && !IsExempt(first)) Warning(pc, first->pos, kWarnUnreachable);
}

void CutAfter(ProcContext& pc, node_rec* s, node_rec*& next) {
  if (!st.statOpt) return;
  node_rec* first = s->next;
  node_rec* x = first;
  bool exempt = first == nullptr || IsExempt(first);
  while (x != nullptr && !StopsScan(x)) {
    x->mode = nd_last;
    x = x->next;
  }
  s->next = x;
  next = x;
  if (first != x && !exempt) Warning(pc, first->pos, kWarnUnreachable);
}

void DropSequence(ProcContext& pc, node_rec*& slot) {
  node_rec* first = slot;
  node_rec* x = first;
  bool exempt = first == nullptr || IsExempt(first);
  while (x != nullptr && !StopsScan(x)) {
    x->mode = nd_last;
    x = x->next;
  }
  slot = x;
  if (first != x && !exempt) Warning(pc, first->pos, kWarnUnreachable);
}

bool CanDrop(node_rec* seq) {
  for (node_rec* s = seq; s != nullptr; s = s->next)
    if (StopsScan(s)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Nodes made by the rewrites

node_rec* MadeNode(std::uint8_t mode, struct_rec* type) { return pcMix::NewNode(NullPos(), mode, type); }

node_rec* MadeVar(object_rec* v) {
  node_rec* n = MadeNode(nd_var, nc::Nil(v)->type);
  n->obj = v;
  return n;
}

node_rec* MadeBinary(std::uint8_t sub, struct_rec* type, node_rec* l, node_rec* r) {
  node_rec* n = MadeNode(nd_binary, type);
  n->sub = sub;
  n->l = l;
  n->r = r;
  return n;
}

node_rec* MadeAssign(struct_rec* type, object_rec* v, node_rec* value) {
  node_rec* n = MadeNode(nd_assign, type);
  n->obj = v;
  n->r = value;
  return n;
}

void SpliceInPlace(node_rec* s, node_rec* chain, node_rec*& next) {
  node_rec* last = chain;
  while (last->next != nullptr) last = last->next;
  last->next = s->next;
  s->mode = nd_null;
  s->nflags = 0;
  s->l = nullptr;
  s->r = nullptr;
  s->obj = nullptr;
  s->next = chain;
  next = chain;
}

node_rec* MadeConst(struct_rec* type, value_rec* v) {
  NC_ASSERT(type != nullptr);
  node_rec* n = MadeNode(nd_value, type);
  if (st.constProp) {
    value_rec* w = NewValue(NullPos(), type);
    w->unary(su_cast, nc::Nil(v));
    v = w;
  }
  n->val = v;
  return n;
}

// ---------------------------------------------------------------------------
// Procedures and bodies

void OptimiseCallee(ProcContext& pc, object_rec* p) {
  nc::Nil(p);
  struct_rec* pt = p->type;
  if (pt == nullptr) return;
  bool ours = st.curClassType != nullptr && p->mno == st.curClassType->mno;
  if (ours && (pt->optMarks & (kTypeOptimised | kTypeInProgress)) == 0 &&
      (p->mode == ob_proc || p->mode == ob_xproc || p->mode == ob_aux8)) {
    // The callee's optimisation works in a copy of the caller's context
    // (its handler depth and inline nesting carry over); the caller's
    // stays as it was.
    ProcContext callee = pc;
    callee.procLevel = 32767;
    callee.curProcType = nullptr;
    callee.table = nullptr;
    struct_rec* outer = pc.curProcType;
    if (outer != nullptr) ClearUsageMarks(outer);
    OptimiseProcedure(callee, p);
    if (outer != nullptr)
      for (usage_rec* u = outer->use; u != nullptr; u = u->next)
        if ((u->flags & acc_kept) == 0 && u->obj != nullptr) u->obj->marks |= mark_in_usage;
  } else if ((pt->optMarks & kTypeInProgress) != 0 && !st.recursInline) {
    pt->optMarks |= 0x800000;
  }
}

void OptimiseProcedure(ProcContext& pc, object_rec* p) {
  nc::Nil(p);
  struct_rec* pt = nc::Nil(p->type);
  if ((p->xtags & (0x400 | 0x4000000)) != 0 || (pt->flags & 0x4000) != 0 || p->val == nullptr) return;
  NC_ASSERT(p->mode == ob_proc || p->mode == ob_xproc || p->mode == ob_aux8);
  NC_ASSERT(st.curClassType != nullptr && p->mno == st.curClassType->mno &&
            (p->host == nullptr || p->host->mno == st.curClassType->mno));
  NC_ASSERT((pt->optMarks & (kTypeInProgress | kTypeOptimised)) == 0 && (pt->flags & 1) == 0);
  pc.procLevel = static_cast<std::int16_t>(p->lev + 1);
  pc.locked.clear();
  pc.loopDepth = 0;
  pc.curProcType = pt;
  pt->optMarks |= kTypeInProgress;
  node_rec* body = p->val;
  if (body->mode == nd_aggregate) {
    for (node_rec* e = body->l; e != nullptr; e = e->next) EvalExpr(pc, e);
  } else if (p->mode != ob_aux8) {
    pcMix::AnalyseLocals(p);
    if (st.tailRecursion) {
      node_rec** at = RestartSlot(body->r);
      node_rec* s = *at;
      if (s != nullptr && s->mode != nd_label) {
        node_rec* label = pcMix::NewNode(s->pos, nd_label, pcO::java.voidType);
        label->nflags = kRestartLabel;
        label->next = s;
        *at = label;
      }
    }
    if (OptimiseBody(pc, body->r)) {
      body->nflags |= no_exit;
      pcO::SetObjAttr(p, 22);
    }
    if (st.tailRecursion) {
      node_rec** at = RestartSlot(body->r);
      // The restart label that no tail call took goes again.
      node_rec* s = *at;
      if (s != nullptr && s->mode == nd_label && (s->nflags & nf_tail_call) != 0 && (s->nflags & 0x80000000u) != 0)
        *at = s->next;
    }
  }
  if (!st.repeat) {
    if (SettleUsageList(pc, pt->use)) pt->flags |= 1;
    ClearUsageMarks(pt);
  }
  pt->optMarks = (pt->optMarks | kTypeOptimised) & ~kTypeInProgress;
  p->marks &= ~0x40000000u;
  body->nflags &= ~nf_tail_call;
  pc.curProcType = nullptr;
  pc.locked.clear();
  RemoveUnusedLabels(p);
  RemoveDeadStores(p);
}

bool OptimiseBody(ProcContext& pc, node_rec*& slot) {
  VarTable table;
  bool made = false;
  struct_rec* pt = pc.curProcType;
  if (pt != nullptr && st.constProp) {
    std::int16_t count = 0;
    auto number = [&](object_rec* o) {
      NC_ASSERT(o->mno == pt->mno);
      if (o->mode != ob_var) return;
      std::uint8_t m = o->type == nullptr ? static_cast<std::uint8_t>(ty_void) : o->type->mode;
      if (m == ty_AA || m == ty_opaque || m == ty_pointer) o->optSlot = -1;
      else o->optSlot = count++;
    };
    for (object_rec* o = pcMix::NextObject(pt->members); o != nullptr; o = o->next) number(o);
    for (object_rec* o = pt->locals; o != nullptr; o = o->next) number(o);
    if (count > 0) {
      table.assign(static_cast<std::size_t>(count), VarEntry{0, nullptr, -1});
      for (object_rec* o = pcMix::NextObject(pt->members); o != nullptr; o = o->next)
        if (o->mode == ob_var && o->optSlot >= 0 && o->host == pt) table[static_cast<std::size_t>(o->optSlot)].state = st_varying;
      for (object_rec* o = pt->locals; o != nullptr; o = o->next)
        if (o->mode == ob_var && o->optSlot >= 0 && o->host == pt)
          table[static_cast<std::size_t>(o->optSlot)].state = st_unassigned | st_varying;
      made = true;
    }
  }
  pc.table = made ? &table : nullptr;
  pc.stamp = 0;
  struct Drop {
    ProcContext& pc;
    ~Drop() { pc.table = nullptr; }
  } drop{pc};
  return OptimiseList(pc, slot, nullptr);
}

// ---------------------------------------------------------------------------
// Sequences and statements

bool OptimiseList(ProcContext& pc, node_rec*& slot, LOOPINF_REC* region) {
  if (slot == nullptr) return false;
  bool inlining = st.inlining;
  node_rec** s = &slot;
  for (;;) {
    node_rec* next = nullptr;
    do {
      std::uint8_t mode = (*s)->mode;
      OptimiseStatements(pc, *s, next, region);
      st.inlining = inlining;
      if (mode == nd_call && *s != nullptr && (*s)->mode != nd_call) st.inlining = false;
    } while (*s != nullptr && next == *s);
    st.inlining = inlining;
    if (next == nullptr) break;
    node_rec* x = *s;
    while (x != nullptr && x->next != next) x = x->next;
    NC_ASSERT(x != nullptr);
    s = &x->next;
  }
  node_rec* last = slot;
  if (last == nullptr) return false;
  while (last->next != nullptr) last = last->next;
  return (last->nflags & no_exit) != 0;
}

void OptimiseStatements(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* region) {
  node_rec* s = nc::Nil(slot);
  if (s->mode != nd_catch) NC_ASSERT_CODE(IsVoid(s->type), 998);
  ++pc.stamp;
  next = s->next;
  switch (s->mode) {
    case nd_null:
      break;
    case nd_binary:
    case nd_unary:
      EvalExpr(pc, s);
      break;
    case nd_call:
      if (FoldCall(pc, s)) next = slot;
      else if ((s->nflags & no_exit) != 0) CutAfter(pc, s, next);
      break;
    case nd_assign:
      if (OptimiseAssignment(pc, s, s->next)) {
        EvalExpr(pc, s);
        break;
      }
      if ((s->nflags & no_exit) != 0) CutAfter(pc, s, next);
      break;
    case nd_eval:
      Eval(pc, slot, next);
      break;
    case nd_sproc:
      Sproc(pc, slot, next, region);
      break;
    case nd_ftrap:
    case nd_wtrap:
      NoExitAndCut(pc, s, next);
      break;
    case nd_throw:
      for (node_rec* e = s->r; e != nullptr; e = e->next) EvalExpr(pc, e);
      NoExitAndCut(pc, s, next);
      break;
    case nd_label:
      ForgetAll(pc, true);
      break;
    case nd_goto:
      NC_ASSERT(s->l != nullptr && s->l->mode == nd_label);
      s->nflags |= no_exit;
      MarkAllLeft(region);
      CutAfter(pc, s, next);
      break;
    case nd_exit:
      Exit(pc, s, next, region);
      break;
    case nd_return:
      Return(pc, slot, next, region);
      break;
    case nd_retry:
      CheckExceptTarget(s);
      NoExitAndCut(pc, s, next);
      break;
    case nd_activate:
      CheckExceptTarget(s);
      break;
    case nd_reraise:
      CheckExceptTarget(s);
      if (s->r->sub != 0) {
        slot = s->next;
        next = slot;
      }
      break;
    case nd_if:
    case nd_case:
    case nd_block:
    case nd_synchron:
    case nd_finally:
    case nd_except:
    case nd_protect:
    case nd_catch:
      OptimiseBranch(pc, slot, next, region);
      break;
    case nd_loop:
    case nd_while:
    case nd_repeat:
    case nd_for:
      OptimiseLoop(pc, slot, next, region);
      break;
    default:
      nc::Nil(xiEnv::errors)->FaultMsg(s->pos, kFaultNotStatement, {});
      break;
  }
}

bool OptimiseAssignment(ProcContext& pc, node_rec* n, node_rec*) {
  nc::Nil(n);
  if (n->l == nullptr && n->obj != nullptr) {
    object_rec* m = nullptr;
    std::int32_t mno = n->obj->mno;
    if (mno >= 0 && static_cast<std::size_t>(mno) < mods.size()) m = mods[static_cast<std::size_t>(mno)];
    if (m != nullptr && (m->xtags & 0x80000000u) != 0) {
      node_rec* kept = n->r;
      ReplaceByTemplate(n, m);
      n->r->next = kept;
      return true;
    }
  } else if (n->l != nullptr) {
    if (TemplateOperand(n->l, n)) return true;
    EvalDesignator(pc, n->l, true, acc_write);
    if (n->l->mode == nd_var) {
      n->obj = n->l->obj;
      n->l = nullptr;
    }
  }
  NC_ASSERT(n->obj == nullptr || n->l == nullptr);
  node_rec* v = n->r;
  if (v != nullptr && v->mode == nd_unary && v->sub == su_conv && v->type != nullptr &&
      (v->type->mode == ty_array || v->type->mode == ty_SS) && v->type->base != nullptr &&
      v->type->base->mode == ty_char && IsConst(v->l) && v->l->type != nullptr && v->l->type->mode == ty_SS) {
    EvalExpr(pc, v->l);
  } else {
    EvalExpr(pc, v);
    v = n->r;
  }
  if (IsConst(v) && v->type != nullptr && v->type->IsOrdinalType()) {
    std::uint8_t m = v->type->mode;
    if (m != ty_ZZ && m != ty_RR && m != ty_CC && m != ty_real && m != ty_longreal && m != ty_ld_real)
      v->nflags &= ~chk_range;
  }
  if ((n->l != nullptr && (n->l->nflags & no_exit) != 0) || (v != nullptr && (v->nflags & no_exit) != 0))
    n->nflags |= no_exit;
  if (n->obj != nullptr) {
    object_rec* o = n->obj;
    NoteUse(pc, n->pos, o, acc_write, IsConst(v) ? v->val : nullptr);
    // v := v + e becomes v += e only when e cannot write v: the sum reads
    // v before e runs (i = i + (i = 7) is 12 for i = 5).
    if (v != nullptr && v->mode == nd_binary && (v->sub == sb_plus || v->sub == sb_minus) && v->l != nullptr &&
        v->l->mode == nd_var && v->l->obj == o && o->type != nullptr && o->type->IsOrdinalType() &&
        !MayWrite(pc, v->r, o)) {
      v->sub = v->sub == sb_plus ? sb_pre_inc : sb_pre_dec;
      if ((v->nflags & 3) == 1) v->nflags = (v->nflags & ~3u) | 2u;
      if (IsVoid(n->type)) {
        n->mode = nd_eval;
        n->obj = nullptr;
        n->l = v;
        n->r = nullptr;
      } else {
        BecomeCopy(n, v);
      }
    }
  }
  return false;
}

}  // namespace pcConst
