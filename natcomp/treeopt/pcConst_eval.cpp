// Expression evaluation and constant propagation: EvalExpr and
// EvalDesignator rewrite expressions in place, NoteUse records accesses,
// and the table of known values carries what is known about locals.
#include <cstring>

#include "natcomp/model/pcNum.h"
#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcConst_internal.h"

namespace pcConst {

using namespace pcK;

namespace {

object_rec* ModuleObjectOf(std::int32_t mno) {
  if (mno < 0 || static_cast<std::size_t>(mno) >= mods.size()) return nullptr;
  return mods[static_cast<std::size_t>(mno)];
}

bool IsTemplateModule(object_rec* m) { return m != nullptr && (m->xtags & 0x80000000u) != 0; }

// The declared form of a named type; modes from ty_aux1 on never reach
// expressions.
void NormaliseType(node_rec* n) {
  struct_rec* t = n->type;
  NC_ASSERT(t->mode < ty_aux1);
  if (t->obj != nullptr && t->obj->type != nullptr) n->type = t->obj->type;
}

bool IsRealMode(std::uint8_t m) { return m == ty_real || m == ty_longreal || m == ty_ld_real; }

// Clears the range check of a constant whose type is checked by value.
void ClearRangeOfConstant(node_rec* n) {
  struct_rec* t = n->type;
  if (t != nullptr && t->IsOrdinalType() && t->mode != ty_ZZ && t->mode != ty_RR && t->mode != ty_CC &&
      !IsRealMode(t->mode))
    n->nflags &= ~chk_range;
}

namespace {

template <typename Real>
bool SameBits(Real x, Real y) {
  return std::memcmp(&x, &y, sizeof x) == 0;
}

// Whether two known values are the same value: floating-point values
// bit for bit (a NaN is the same as itself, 0.0 is not -0.0), others by
// their equality.
bool SameValue(value_rec* a, value_rec* b) {
  if (auto* x = dynamic_cast<pcNum::double_value*>(a))
    if (auto* y = dynamic_cast<pcNum::double_value*>(b)) return SameBits(x->val, y->val);
  if (auto* x = dynamic_cast<pcNum::float_value*>(a))
    if (auto* y = dynamic_cast<pcNum::float_value*>(b)) return SameBits(x->val, y->val);
  return Compare(sb_equ, a, b);
}

}  // namespace

// Whether a variable keeps its known value where control joins: equal
// values, zeros of one sign (0.0 and -0.0 compare equal but divide
// differently); a NaN is not kept, as it equals nothing.
bool ValuesEqual(value_rec* a, value_rec* b) { return Compare(sb_equ, a, b) && SameValue(a, b); }

VarEntry* EntryOf(ProcContext& pc, object_rec* o) {
  if (!IsTracked(pc, o)) return nullptr;
  return &(*pc.table)[static_cast<std::size_t>(o->optSlot)];
}

// A constant node of the type holding the shared value converted to it.
node_rec* ConstantNode(const TPOS& pos, struct_rec* type, value_rec* shared) {
  value_rec* v = NewValue(pos, type);
  v->unary(su_cast, shared);
  node_rec* c = pcMix::NewNode(pos, nd_value, type);
  c->val = v;
  return c;
}

// ---------------------------------------------------------------------------
// Node kinds

void EvalVar(ProcContext& pc, node_rec* n) {
  object_rec* o = nc::Nil(n->obj);
  NC_ASSERT(n->l == nullptr && n->r == nullptr);
  object_rec* m = ModuleObjectOf(o->mno);
  if (IsTemplateModule(m)) {
    ReplaceByTemplate(n, m);
    EvalExpr(pc, n);
    return;
  }
  NoteUse(pc, n->pos, o, acc_read, nullptr);
  if (o->mode == ob_cons && st.constProp) {
    node_rec* v = nc::Nil(o->val);
    if (v->mode != nd_value) {
      BecomeCopy(n, v);
      EvalExpr(pc, n);
    } else {
      value_rec* x = NewValue(n->pos, n->type);
      x->unary(su_cast, v->val);
      ReplaceNode(n, x);
    }
    return;
  }
  if (o->val != nullptr) return;
  if (!st.ptrProp && o->type != nullptr && o->type->mode == ty_pointer) return;
  if (value_rec* known = KnownValue(pc, o)) {
    Warning(pc, n->pos, kWarnKnownValue, {o->name});
    n->mode = nd_value;
    n->sub = 0;
    n->obj = nullptr;
    n->val = known;
  }
}

void EvalDeref(ProcContext& pc, node_rec* n) {
  node_rec* p = nc::Nil(n->l);
  EvalExpr(pc, p);
  NC_ASSERT(p->type != nullptr && (p->type->mode == ty_pointer || p->type->mode == ty_AA));
  if (p->mode == nd_var && IsTracked(pc, p->obj)) {
    VarEntry* e = EntryOf(pc, p->obj);
    if (!st.repeat && (e->state & (st_unassigned | st_varying)) == 0 && e->stamp != pc.stamp) {
      n->nflags &= ~chk_range;
    } else {
      e->state = static_cast<std::uint8_t>((e->state & ~st_varying) | st_written);
      e->stamp = pc.stamp;
    }
  } else if (p->mode == nd_guard) {
    n->nflags &= ~chk_range;
  } else if (p->mode == nd_value && p->val != nullptr && p->val->is_zero()) {
    Warning(pc, n->pos, kWarnNilDeref);
  }
  if (p->type->mode == ty_AA) {
    n->nflags |= no_exit;
  } else if (p->type->mno > 0) {
    object_rec* m = ModuleObjectOf(p->type->mno);
    if (m != nullptr && (m->xtags & 0x4000000) != 0) n->nflags |= no_exit;
  }
}

// An instance test whose outcome r is known (Part of the type reasoning:
// 2 yes unless null, 0 or 1 decided).
void DecideTest(ProcContext& pc, node_rec* n, node_rec* e, int r) {
  if (r < 0) return;
  e->next = nullptr;
  if (r == 2) {
    node_rec* nil = ConstantNode(e->pos, e->type, st.zero);
    n->mode = nd_binary;
    n->sub = sb_neq;
    n->obj = nullptr;
    n->val = nullptr;
    n->l = e;
    n->r = nil;
    return;
  }
  Note(pc, n->pos, kNoteInstanceTest);
  BecomeConstantAfter(n, e, r == 1 ? st.one : st.zero);
}

// The argument i (from 0) of a standard-procedure call.
node_rec* Arg(node_rec* n, int i) {
  node_rec* a = n->r;
  for (; a != nullptr && i > 0; --i) a = a->next;
  return a;
}

void EvalSproc(ProcContext& pc, node_rec* n) {
  for (node_rec* a = n->r; a != nullptr; a = a->next) EvalExpr(pc, a);
  switch (n->sub) {
    case sp_jnew: {
      struct_rec* t = n->type;
      if (t != nullptr && t->mode == ty_pointer && t->base != nullptr && t->base->mode == ty_record &&
          t->base->obj != nullptr && (t->base->obj->xtags & 0x80000000u) != 0)
        ReplaceByTemplate(n, ModuleObjectOf(t->base->mno));
      break;
    }
    case sp_icast: {
      node_rec* e = Arg(n, 0);
      node_rec* target = Arg(n, 1);
      node_rec* third = Arg(n, 2);
      if (e == nullptr || target == nullptr || third == nullptr) break;
      struct_rec* x = pcMix::ExactClass(e);
      if (x == nullptr || x->mode != ty_pointer || x->base == nullptr || x->base->mode != ty_record) break;
      int r = pcMix::TypeTest(e, nullptr, target->type);
      if (r != 1 && r != 2) break;
      Note(pc, n->pos, kNoteCast);
      n->sub = sp_lighticast;
      node_rec* t = pcMix::NewNode(n->pos, nd_type, x->base);
      t->obj = x->base->obj;
      t->next = third->next;
      target->next = t;
      break;
    }
    case sp_iinstof: {
      node_rec* e = Arg(n, 0);
      node_rec* target = Arg(n, 1);
      if (e != nullptr && target != nullptr) DecideTest(pc, n, e, pcMix::TypeTest(e, nullptr, target->type));
      break;
    }
    case sp_ainstof: {
      node_rec* e = Arg(n, 0);
      node_rec* dims = Arg(n, 1);
      node_rec* target = Arg(n, 2);
      if (e != nullptr && dims != nullptr && target != nullptr && dims->mode == nd_value)
        DecideTest(pc, n, e, pcMix::TypeTest(e, dims->val, target->type));
      break;
    }
    case sp_arrcast: {
      node_rec* e = Arg(n, 0);
      node_rec* dims = Arg(n, 1);
      node_rec* target = Arg(n, 2);
      if (e == nullptr || dims == nullptr || target == nullptr || dims->mode != nd_value) break;
      int r = pcMix::TypeTest(e, dims->val, target->type);
      if (r == 1 || r == 2) {
        Note(pc, n->pos, kNoteCast);
        BecomeCopy(n, e);
      }
      break;
    }
    case sp_chknull: {
      node_rec* a = n->r;
      while (a != nullptr) {
        if (a->mode == nd_guard || (a->mode == nd_unary && (a->sub == su_conv || a->sub == su_cast))) a = a->l;
        else if (a->mode == nd_replace) a = a->r;
        else break;
      }
      if (a != nullptr && a->mode == nd_value && a->val != nullptr && a->val->is_zero()) n->nflags |= no_exit;
      break;
    }
    case sp_illegalcast: case sp_noclassdeffound: case sp_nosuchfield: case sp_nosuchmethod:
    case sp_incclasschange: case sp_perfectfatalerr: case sp_instantiationerr: case sp_verifyerror:
    case sp_classcastexc:
      n->nflags |= no_exit;
      break;
    default:
      break;
  }
}

void EvalConditional(ProcContext& pc, node_rec* n) {
  node_rec* k = nc::Nil(n->l);
  node_rec* alts = nc::Nil(n->r);
  NC_ASSERT(alts->mode == nd_node);
  EvalExpr(pc, k);
  node_rec* a = alts->l;
  node_rec* b = alts->r;
  if (k->mode == nd_value) {
    node_rec* chosen = nc::Nil(k->val)->is_zero() ? b : a;
    EvalExpr(pc, nc::Nil(chosen));
    BecomeCopy(n, chosen);
    return;
  }
  if (pc.table == nullptr) {
    EvalExpr(pc, a);
    EvalExpr(pc, b);
    return;
  }
  VarTable copy = *pc.table;
  EvalExpr(pc, a);
  VarTable afterA = *pc.table;
  *pc.table = copy;
  EvalExpr(pc, b);
  JoinTables(&afterA, pc.table);
}

bool AllConstant(node_rec* list) {
  for (node_rec* e = list; e != nullptr; e = e->next) {
    if (e->mode == nd_node) {
      if (e->l == nullptr || e->l->mode != nd_value || e->r == nullptr || e->r->mode != nd_value) return false;
    } else if (e->mode != nd_value) {
      return false;
    }
  }
  return true;
}

void EvalElements(ProcContext& pc, node_rec* list) {
  for (node_rec* e = list; e != nullptr; e = e->next) {
    if (e->mode == nd_node) {
      EvalExpr(pc, e->l);
      EvalExpr(pc, e->r);
    } else {
      EvalExpr(pc, e);
    }
  }
}

std::int32_t IndexFrom(value_rec* v, value_rec* low) {
  st.scratch->binary(sb_minus, v, low);
  return st.scratch->get_cardinal();
}

void EvalSetConstructor(ProcContext& pc, node_rec* n) {
  EvalElements(pc, n->l);
  if (!AllConstant(n->l) || nc::Nil(xiEnv::errors)->errCount != 0) return;
  struct_rec* t = n->type;
  value_rec* v = NewValue(n->pos, t);
  for (std::int32_t i = 0; i < t->len; ++i) v->set_elem(i, st.zero);
  for (node_rec* e = n->l; e != nullptr; e = e->next) {
    value_rec* lo = e->mode == nd_node ? e->l->val : e->val;
    value_rec* hi = e->mode == nd_node ? e->r->val : e->val;
    std::int32_t from = IndexFrom(lo, nc::Nil(t->min));
    std::int32_t to = IndexFrom(hi, t->min);
    for (std::int32_t i = from; i <= to; ++i) v->set_elem(i, st.one);
  }
  ReplaceNode(n, v);
}

struct_rec* ElementThroughRange(struct_rec* t) {
  struct_rec* e = t->base;
  while (e != nullptr && e->mode == ty_range) e = e->base;
  return e;
}

void EvalArrayConstructor(ProcContext& pc, node_rec* n) {
  EvalElements(pc, n->l);
  if (!AllConstant(n->l) || nc::Nil(xiEnv::errors)->errCount != 0) return;
  struct_rec* t = n->type;
  value_rec* v = NewValue(n->pos, t);
  struct_rec* elem = t->mode == ty_record ? nullptr : ElementThroughRange(t);
  bool chars = elem != nullptr && elem->mode == ty_char;
  std::int32_t k = 0;
  for (node_rec* e = n->l; e != nullptr; e = e->next) {
    if (e->mode == nd_node) {
      std::int32_t count = e->r->val->get_cardinal();
      for (std::int32_t i = 0; i < count; ++i) v->set_elem(k++, e->l->val);
    } else if (chars && e->type != nullptr && e->type->mode == ty_SS) {
      value_rec* c = NewValue(e->pos, elem);
      for (std::int32_t i = 0; i < e->type->len; ++i) {
        c->get_elem(i, e->val);
        if (c->is_zero()) break;
        v->set_elem(k++, c);
        c = NewValue(e->pos, elem);
      }
    } else {
      v->set_elem(k++, e->val);
    }
  }
  if (t->mode != ty_record) NC_ASSERT(k == t->len);
  ReplaceNode(n, v);
}

void EvalAggregate(ProcContext& pc, node_rec* n) {
  switch (n->type->mode) {
    case ty_set:
      EvalSetConstructor(pc, n);
      break;
    case ty_array:
    case ty_record:
      EvalArrayConstructor(pc, n);
      break;
    default:
      for (node_rec* e = n->l; e != nullptr; e = e->next) EvalExpr(pc, e);
      break;
  }
}

bool HasNoExit(node_rec* n) { return n != nullptr && (n->nflags & no_exit) != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Replacing nodes

void DecideInstanceTest(ProcContext& pc, node_rec* n, node_rec* e, int r) { DecideTest(pc, n, e, r); }

void BecomeConstantAfter(node_rec* n, node_rec* e, value_rec* shared) {
  node_rec* c = ConstantNode(n->pos, n->type, shared);
  n->mode = nd_replace;
  n->sub = 0;
  n->obj = nullptr;
  n->val = nullptr;
  n->l = e;
  n->r = c;
  KillDeadCalls(n->l);
  if (n->l == nullptr) BecomeCopy(n, n->r);
}

value_rec* NewValue(const TPOS& pos, struct_rec* type) {
  return nc::Nil(nc::Nil(pcK::value)->new_value(pos, nc::Nil(type)));
}

void ReplaceNode(node_rec* n, value_rec* v) {
  nc::Nil(n);
  NC_ASSERT(n->type != nullptr && v != nullptr);
  if (st.constProp) {
    node_rec* origin = nullptr;
    pcO::NewNodeNoPos(origin, n->mode);
    origin->CopyNode(n);
    origin->next = nullptr;
    origin->pos = n->pos;
    v->link = origin;
  }
  n->mode = nd_value;
  n->sub = 0;
  n->nflags = 0;
  n->obj = nullptr;
  n->l = nullptr;
  n->r = nullptr;
  n->val = v;
}

void BecomeCopy(node_rec* n, node_rec* x) {
  nc::Nil(n);
  if (n == x) return;
  n->CopyNode(nc::Nil(x));
}

// ---------------------------------------------------------------------------
// The table of known values

bool IsTracked(ProcContext& pc, object_rec* o) {
  return o != nullptr && pc.table != nullptr && o->optSlot >= 0 && o->mode == ob_var &&
         o->host == pc.curProcType && (o->tags & 0x10000000) == 0 &&
         static_cast<std::size_t>(o->optSlot) < pc.table->size();
}

value_rec* KnownValue(ProcContext& pc, object_rec* o) {
  VarEntry* e = EntryOf(pc, o);
  if (e == nullptr || (e->state & (st_unassigned | st_varying)) != 0 || e->value == nullptr || e->stamp == pc.stamp)
    return nullptr;
  return e->value;
}

bool TablesEqual(const VarTable* a, const VarTable* b) {
  if (a == nullptr) return true;
  nc::Nil(b);
  if (a->size() != b->size()) return false;
  for (std::size_t i = 0; i < a->size(); ++i) {
    const VarEntry& x = (*a)[i];
    const VarEntry& y = (*b)[i];
    if (x.state != y.state) return false;
    if ((x.value == nullptr) != (y.value == nullptr)) return false;
    if (x.value != nullptr && !SameValue(x.value, y.value)) return false;
  }
  return true;
}

void JoinTables(const VarTable* s, VarTable* t) {
  if (s == nullptr) return;
  nc::Nil(t);
  NC_ASSERT(s->size() == t->size());
  for (std::size_t i = 0; i < s->size(); ++i) {
    const VarEntry& x = (*s)[i];
    VarEntry& y = (*t)[i];
    y.state |= x.state;
    if ((x.state & st_written) != 0) y.stamp = x.stamp;
    if (x.value == nullptr || y.value == nullptr || !ValuesEqual(x.value, y.value)) y.value = nullptr;
  }
}

void MergeTables(const VarTable* s, VarTable* t) {
  if (s == nullptr) return;
  nc::Nil(t);
  NC_ASSERT(s->size() == t->size());
  for (std::size_t i = 0; i < s->size(); ++i) {
    const VarEntry& x = (*s)[i];
    VarEntry& y = (*t)[i];
    if ((y.state & st_written) == 0) {
      NC_ASSERT(y.value == nullptr || y.value == x.value);
      y.state = static_cast<std::uint8_t>((y.state & ~(st_unassigned | st_varying)) | (x.state & (st_unassigned | st_varying)));
      y.value = x.value;
    } else {
      y.state = static_cast<std::uint8_t>(y.state | (x.state & (st_unassigned | st_varying)));
      if (x.value == nullptr || y.value == nullptr || !ValuesEqual(x.value, y.value)) y.value = nullptr;
    }
  }
}

// ---------------------------------------------------------------------------
// Uses

void NoteUse(ProcContext& pc, const TPOS& pos, object_rec* o, std::uint32_t how, value_rec* v) {
  if (!st.running) return;
  nc::Nil(o);
  NC_ASSERT(o->mode <= ob_interface || (o->mode >= ob_aux4 && o->mode <= ob_aux6));
  if (o->type != nullptr && o->type->obj != nullptr && o->type->obj != o) NoteUse(pc, pos, o->type->obj, 0, nullptr);
  if (st.curClassType != nullptr && o->mno == st.curClassType->mno) o->marks |= pcMix::mark_used;
  if (IsProcMode(o->mode)) OptimiseCallee(pc, o);
  if (pc.curProcType == nullptr) return;
  if ((how & acc_read) != 0) {
    if (VarEntry* e = EntryOf(pc, o); e != nullptr && (e->state & st_unassigned) != 0) {
      e->state &= static_cast<std::uint8_t>(~st_unassigned);
      object_rec* proc = pc.curProcType->obj;
      std::uint8_t tm = o->type == nullptr ? static_cast<std::uint8_t>(ty_void) : o->type->mode;
      if ((proc == nullptr || (proc->marks & 0x800000) == 0) && tm != ty_array && tm != ty_array_of &&
          tm != ty_SS && tm != ty_record && !st.repeat && !pos.PosLineIsNull())
        Warning(pc, pos, kWarnReadBeforeWrite, {o->name});
    }
  }
  if ((how & acc_write) != 0) {
    if (VarEntry* e = EntryOf(pc, o)) {
      value_rec* stored = (o->tags & tag_no_aliases) != 0 ? v : nullptr;
      e->state = stored != nullptr ? st_written : st_written | st_varying;
      e->value = stored;
      e->stamp = pc.stamp;
    }
  }
  if ((o->marks & mark_in_usage) != 0) {
    usage_rec* u = pc.curProcType->use;
    while (u != nullptr && u->obj != o) u = u->next;
    nc::Nil(u);
    std::uint32_t add = how;
    if ((u->flags & acc_write) != 0) add &= ~acc_read;
    u->flags |= add;
    return;
  }
  auto push = [&] {
    o->marks |= mark_in_usage;
    auto* u = nc::New<usage_rec>();
    u->obj = o;
    u->flags = how;
    u->next = pc.curProcType->use;
    pc.curProcType->use = u;
  };
  if (IsProcMode(o->mode)) {
    if (o->lev > 0 && pc.procLevel >= 2 && o->type != pc.curProcType) push();
  } else if ((o->mode == ob_var || o->mode == ob_varpar || o->mode == ob_seq) && o->lev >= 1 && o->lev < pc.procLevel) {
    o->tags &= ~tag_no_threat;
    struct_rec* pt = pc.curProcType;
    while (pt != nullptr && pt != o->host) pt = pt->obj == nullptr ? nullptr : pt->obj->host;
    nc::Nil(pt);
    NC_ASSERT(o->lev == nc::Nil(pt->obj)->lev + 1);
    push();
  }
}

// ---------------------------------------------------------------------------
// Templates and procedure values

void ReplaceByTemplate(node_rec* n, object_rec* module) {
  nc::Nil(module);
  nc::Nil(xiEnv::errors)->WarningMsg(n->pos, kWarnTemplate, {});
  pcO::LoadModuleBodyNode(module->mno);
  node_rec* body = nc::Nil(module->val);
  node_rec* tpl = nc::Nil(body->r);
  NC_ASSERT(tpl->mode == nd_sproc);
  n->mode = nd_sproc;
  n->sub = tpl->sub;
  n->nflags = tpl->nflags;
  n->obj = tpl->obj;
  n->val = tpl->val;
  n->l = tpl->l;
  node_rec* second = pcMix::NewNode(n->pos, nd_null, pcO::java.voidType);
  if (tpl->r != nullptr) second->CopyNode(tpl->r);
  n->r = second;
}

bool TemplateOperand(node_rec* d, node_rec* n) {
  while (d != nullptr) {
    if (d->mode == nd_field || d->mode == nd_lconv || d->mode == nd_index || d->mode == nd_guard) d = d->l;
    else if (d->mode == nd_replace) d = d->r;
    else break;
  }
  if (d == nullptr || d->mode != nd_var || d->obj == nullptr) return false;
  object_rec* m = ModuleObjectOf(d->obj->mno);
  if (!IsTemplateModule(m)) return false;
  node_rec* kept = n->r;
  ReplaceByTemplate(n, m);
  n->r->next = kept;
  return true;
}

void MarkValueProcs(value_rec* v, struct_rec* t) {
  if (v == nullptr || t == nullptr) return;
  switch (t->mode) {
    case ty_proctype:
      // No value kind holds a procedure: trees from class files have none.
      NC_FAIL(100);
    case ty_array: {
      struct_rec* e = t->base;
      if (e == nullptr || (e->mode != ty_proctype && e->mode != ty_array && e->mode != ty_record)) return;
      for (std::int32_t i = 0; i < t->len; ++i) {
        value_rec* x = NewValue(v->pos, e);
        x->get_elem(i, v);
        MarkValueProcs(x, e);
      }
      return;
    }
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// Expressions

void EvalExpr(ProcContext& pc, node_rec* n) {
  if (n == nullptr) return;
  if (n->type == nullptr) {
    nc::Nil(xiEnv::errors)->FaultMsg(n->pos, kFaultNoType, {});
    return;
  }
  NormaliseType(n);
  switch (n->mode) {
    case nd_var:
      EvalVar(pc, n);
      break;
    case nd_proc:
      NC_ASSERT(n->l == nullptr && n->r == nullptr);
      NoteUse(pc, n->pos, nc::Nil(n->obj), acc_read, nullptr);
      break;
    case nd_sproc:
      EvalSproc(pc, n);
      break;
    case nd_method:
      NC_ASSERT(n->obj != nullptr && IsProcMode(n->obj->mode));
      break;
    case nd_type:
      NC_ASSERT(n->l == nullptr && n->r == nullptr);
      break;
    case nd_field:
    case nd_lconv:
      EvalExpr(pc, n->l);
      break;
    case nd_index:
      FoldIndex(pc, n, false, false, acc_read);
      break;
    case nd_guard:
      FoldGuard(pc, n, false, false, 0);
      break;
    case nd_deref:
      EvalDeref(pc, n);
      break;
    case nd_binary:
      FoldBinary(pc, n);
      break;
    case nd_unary:
      FoldUnary(pc, n);
      break;
    case nd_value:
      MarkValueProcs(n->val, n->type);
      NC_ASSERT(n->mode == nd_value);
      ClearRangeOfConstant(n);
      break;
    case nd_aggregate:
      EvalAggregate(pc, n);
      break;
    case nd_sequence:
      for (node_rec* e = n->l; e != nullptr; e = e->next) EvalExpr(pc, e);
      break;
    case nd_replace:
      EvalExpr(pc, n->l);
      EvalExpr(pc, n->r);
      KillDeadCalls(n->l);
      if (n->l == nullptr) BecomeCopy(n, nc::Nil(n->r));
      break;
    case nd_call:
      if (FoldCall(pc, n)) EvalExpr(pc, n);
      break;
    case nd_assign:
      if (OptimiseAssignment(pc, n, n->next)) EvalExpr(pc, n);
      break;
    case nd_if:
      EvalConditional(pc, n);
      break;
    default:
      // Statements inside an expression.
      if (code != nullptr && code->switches[2] != 0) {
        node_rec* next = n->next;
        n->next = nullptr;
        node_rec* list = n;
        OptimiseList(pc, list, nullptr);
        if (list != n) {
          // The first statement was replaced: n takes the new first one.
          if (list == nullptr) {
            n->mode = nd_null;
            n->l = nullptr;
            n->r = nullptr;
          } else {
            node_rec* rest = list->next;
            BecomeCopy(n, list);
            n->next = rest;
          }
        }
        node_rec* last = n;
        while (last->next != nullptr) last = last->next;
        last->next = next;
      } else {
        nc::Nil(xiEnv::errors)->FaultMsg(n->pos, kFaultNotExpression, {});
      }
      return;
  }
  if (HasNoExit(n->l)) n->nflags |= no_exit;
  for (node_rec* e = n->r; e != nullptr; e = e->next)
    if (HasNoExit(e)) n->nflags |= no_exit;
}

void EvalDesignator(ProcContext& pc, node_rec* n, bool write, std::uint32_t how) {
  nc::Nil(n);
  if (n->type == nullptr) {
    nc::Nil(xiEnv::errors)->FaultMsg(n->pos, kFaultNotExpression, {});
    return;
  }
  NormaliseType(n);
  if (n->mode == nd_binary) FoldBinary(pc, n);
  switch (n->mode) {
    case nd_proc:
      NC_ASSERT(!write);
      NoteUse(pc, n->pos, nc::Nil(n->obj), how, nullptr);
      break;
    case nd_var: {
      object_rec* o = nc::Nil(n->obj);
      NoteUse(pc, n->pos, o, how, nullptr);
      if (write && (o->xtags & 0x20000000) != 0) o->tags &= ~tag_no_aliases;
      break;
    }
    case nd_type:
      break;
    case nd_field:
    case nd_lconv:
      EvalDesignator(pc, nc::Nil(n->l), write, how);
      break;
    case nd_index:
      FoldIndex(pc, n, true, write, how);
      break;
    case nd_guard:
      FoldGuard(pc, n, true, write, how);
      break;
    case nd_deref:
      EvalDeref(pc, n);
      break;
    case nd_value:
      NC_ASSERT(n->type->mode == ty_SS && !write);
      break;
    case nd_replace:
      KillDeadCalls(n->l);
      if (n->l != nullptr) EvalExpr(pc, n->l);
      EvalDesignator(pc, nc::Nil(n->r), write, how);
      KillDeadCalls(n->l);
      if (n->l == nullptr) BecomeCopy(n, n->r);
      break;
    default:
      nc::Nil(xiEnv::errors)->FaultMsg(n->pos, kFaultNotDesignator, {});
      return;
  }
  if (HasNoExit(n->l) || HasNoExit(n->r)) n->nflags |= no_exit;
}

}  // namespace pcConst
