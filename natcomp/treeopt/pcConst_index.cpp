// Index and guard folding and the inline-candidate test.
#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcConst_internal.h"

namespace pcConst {

using namespace pcK;

namespace {

void Evaluate(ProcContext& pc, node_rec* x, bool asDesignator, bool write, std::uint32_t how) {
  if (asDesignator) EvalDesignator(pc, x, write, how);
  else EvalExpr(pc, x);
}

// The low bound of an array type's index (0 when it has none).
value_rec* LowBound(struct_rec* t) {
  if (t->mode == ty_array && t->inx != nullptr && t->inx->min != nullptr) return t->inx->min;
  if (t->min != nullptr && t->mode != ty_array_of && t->mode != ty_SS && t->mode != ty_array) return t->min;
  return st.zero;
}

}  // namespace

void FoldIndex(ProcContext& pc, node_rec* x, bool asDesignator, bool write, std::uint32_t how) {
  nc::Nil(x);
  node_rec* a = nc::Nil(x->l);
  node_rec* i = nc::Nil(x->r);
  struct_rec* at = nc::Nil(a->type);
  if (at->inx != nullptr && i->type != nullptr) NC_ASSERT(i->type->mode == at->inx->mode);
  Evaluate(pc, a, asDesignator, write, how);
  EvalExpr(pc, i);
  if (!IsConst(i)) return;
  at = nc::Nil(a->type);
  value_rec* low = LowBound(at);
  if (IsConst(a)) {
    st.scratch->binary(sb_minus, i->val, low);
    std::int32_t k = st.scratch->get_cardinal();
    value_rec* v = NewValue(x->pos, x->type);
    v->get_elem(k, a->val);
    ReplaceNode(x, v);
    return;
  }
  value_rec* high = nullptr;
  if (at->mode == ty_array) {
    high = at->inx != nullptr && at->inx->max != nullptr ? at->inx->max : at->max;
  } else if (at->mode == ty_SS) {
    high = NewValue(x->pos, std_types.longint_type);
    high->set_integer(at->len - 1);
  }
  if (Compare(sb_lss, i->val, low)) return;
  if (high != nullptr && Compare(sb_gtr, i->val, high)) return;
  if (a->mode == nd_aggregate) {
    st.scratch->binary(sb_minus, i->val, low);
    std::int32_t k = st.scratch->get_cardinal();
    node_rec* e = a->l;
    for (; e != nullptr && k > 0; --k) e = e->next;
    if (e != nullptr) BecomeCopy(x, e);
  }
}

void FoldGuard(ProcContext& pc, node_rec* x, bool asDesignator, bool write, std::uint32_t how) {
  nc::Nil(x);
  node_rec* e = nc::Nil(x->l);
  Evaluate(pc, e, asDesignator, write, how);
  e = x->l;
  if (e->type == nullptr || x->type == nullptr || e->type->mode != x->type->mode) return;
  int r = pcMix::TypeTest(e, nullptr, x->type);
  if (r == 1 || r == 2) {
    Note(pc, x->pos, kNoteCast);
    BecomeCopy(x, e);
  } else if (r == 0) {
    struct_rec* cls = pcMix::ExactClass(pcMix::StripConversions(e, 0));
    if (cls != nullptr && cls->mode == ty_pointer && cls->base != nullptr &&
        (cls->base->mode == ty_record || cls->base->mode == ty_array || cls->base->mode == ty_array_of))
      cls = cls->base;
    node_rec* raise = pcMix::NewNode(x->pos, nd_sproc, pcO::java.voidType != nullptr ? pcO::java.voidType : std_types.void_type);
    raise->sub = sp_classcastexc;
    raise->r = pcMix::NewNode(x->pos, nd_type, cls);
    if (cls != nullptr) raise->r->obj = cls->obj;
    raise->nflags |= no_exit;
    x->mode = nd_replace;
    x->sub = 0;
    x->obj = nullptr;
    x->val = nullptr;
    x->l = raise;
    x->r = e;
    x->nflags |= no_exit;
  }
}

bool IsInlinableBody(object_rec* p) {
  nc::Nil(p);
  if (!st.inlining || (p->mode != ob_proc && p->mode != ob_xproc)) return false;
  struct_rec* pt = nc::Nil(p->type);
  if (pt->base != nullptr && pt->base->mode != ty_void && pt->inlineResults == 0) return false;
  if (p->val == nullptr) pcO::LoadProcBody(p);
  if (p->val == nullptr) return false;
  std::int32_t size = MeasureProc(p)->size;
  std::int32_t limit = (p->xtags & 0x40) != 0 ? st.inlineConstructor : st.inlineLimit;
  if (!(size < 63 || size < 3 * limit)) return false;
  for (object_rec* o = pt->locals; o != nullptr; o = o->next)
    if (o->mode != ob_var && o->mode != ob_cons && o->mode != ob_type) return false;
  for (object_rec* o = pcMix::NextObject(pt->members); o != nullptr; o = o->next)
    if (o->mode != ob_var || (o->type != nullptr && o->type->mode == ty_array_of)) return false;
  return true;
}

}  // namespace pcConst
