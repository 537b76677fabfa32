// Java's implicit conversions in the translated trees, operand balancing,
// type tests and casts, calls with their receivers and hidden arguments,
// and compound assignments whose value does not fit the designator.
//
// Every rewrite works on the place that holds an expression, so that the
// expression can be replaced; a replacement takes over the chain (`next`)
// of the expression it replaces.
#include "natcomp/env/xiEnv.h"
#include "natcomp/frontend/ExtraPass_internal.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/Args.h"
#include "natcomp/util/Str.h"

namespace ExtraPass::post {

using namespace pcK;

namespace {

constexpr std::int32_t kFaultNotImplemented = 410;

std::uint8_t ModeOf(node_rec* e) { return nc::Nil(nc::Nil(e)->type)->mode; }

bool HasMark(struct_rec* t) { return t != nullptr && t->obj != nullptr && HasFakeObjectMark(t); }

object_rec* ModuleOfNumber(std::int32_t mno) {
  return nc::Nil(mods[static_cast<std::size_t>(nc::Idx(mno, mods.size()))]);
}

// The class module whose type object is `typeObj` (its host's object).
object_rec* ClassModuleOf(object_rec* typeObj) { return nc::Nil(nc::Nil(nc::Nil(typeObj)->host)->obj); }

node_rec* TypeNode(struct_rec* t) {
  node_rec* n = NewNode(nd_type, t);
  n->obj = t->obj;
  return n;
}

bool IsErrorRaiser(node_rec* e) {
  return e->mode == nd_sproc && (e->sub == sp_nosuchfield || e->sub == sp_nosuchmethod ||
                                 e->sub == sp_incclasschange || e->sub == sp_perfectfatalerr);
}

bool IsIntNarrowing(struct_rec* t, struct_rec* s) {
  return IsNarrowMode(nc::Nil(t)->mode) && nc::Nil(s)->mode == ty_longint;
}

void ConvertToLong(node_rec*& e) { MakeConversion(e, pcO::java.longType, false); }

void BalanceIntOne(node_rec*& a, struct_rec* against) {
  if (IsNarrowMode(ModeOf(a))) {
    NC_ASSERT(IsIntOrNarrower(nc::Nil(against)->mode));  // a narrow operand meets an integral one
    ConvertToInt(a);
  } else if (HasMark(a->type)) {
    CastToClassPointer(a);
  }
}

void BalanceInt(node_rec*& a, node_rec*& b) {
  BalanceIntOne(a, b->type);
  BalanceIntOne(b, a->type);
}

void BalanceLong(node_rec*& a, node_rec*& b) {
  if (IsIntOrNarrower(ModeOf(a))) ConvertToLong(a);
  if (IsIntOrNarrower(ModeOf(b))) ConvertToLong(b);
}

bool ConstFits(value_rec* v, struct_rec* t) {
  std::int16_t bits = nc::Nil(v)->bit_length(t->mode != ty_uchar);
  return bits < nc::Nil(code)->TypeSize(1, t);
}

// The conditional expression's arms 0, 1 or 1, 0 of a boolean target.
bool BooleanArms(node_rec*& e, struct_rec* t, bool convertCondition) {
  node_rec* arms = e->r;
  if (t->mode != ty_boolean || arms == nullptr) return false;
  if (IsZeroConst(arms->l) && IsOneConst(arms->r)) {
    e->mode = nd_unary;
    e->sub = su_not;
    e->type = t;
    e->r = nullptr;
    if (convertCondition) ConvertTo(e->l, t);
    return true;
  }
  if (IsOneConst(arms->l) && IsZeroConst(arms->r)) {
    if (convertCondition) ConvertTo(e->l, t);
    Replace(e, e->l);
    return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Small operations

void StripPostPassCast(node_rec*& e) {
  if (e != nullptr && e->mode == nd_sproc && (e->sub == sp_icast || e->sub == sp_lighticast) &&
      (e->nflags & kPostPassCast) != 0 && e->r != nullptr)
    Replace(e, e->r);
}

void MakeConversion(node_rec*& e, struct_rec* t, bool cast) {
  StripPostPassCast(e);
  node_rec* c = NewNode(nd_unary, t);
  c->sub = cast ? su_cast : su_conv;
  node_rec* old = e;
  Replace(e, c);
  c->l = old;
  c->nflags |= old->nflags & kHasEffect;
  ImportType(t);
}

void ConvertToInt(node_rec*& e) { MakeConversion(e, pcO::java.intType, false); }

void WidenToInt(node_rec*& e) {
  if (e != nullptr && IsNarrowMode(ModeOf(e))) ConvertToInt(e);
}

void CastToClassPointer(node_rec*& e) {
  struct_rec* t = nc::Nil(nc::Nil(nc::Nil(e->type)->obj)->host)->inx;
  MakeConversion(e, nc::Nil(t), true);
}

void ConvertToObjectType(node_rec*& e, object_rec* object) {
  if (object != nullptr && e != nullptr) ConvertTo(e, nc::Nil(object->type));
}

// ---------------------------------------------------------------------------
// ConvertTo

namespace {

// What ConvertTo and ConvertElement share: a conditional expression
// converts its arms (a boolean 0/1 or 1/0 becomes its condition or the
// negation of it), an error raiser takes the type.  TRUE when that was all.
bool ConvertArmsOrRaiser(node_rec*& e, struct_rec* t, bool element) {
  if (e->mode == nd_if && e->r != nullptr && e->type != nullptr && e->type->mode != ty_void) {
    if (BooleanArms(e, t, !element)) return true;
    if (element) {
      ConvertElement(e->r->l, t);
      ConvertElement(e->r->r, t);
    } else {
      ConvertTo(e->r->l, t);
      ConvertTo(e->r->r, t);
    }
    // A reference arm keeps its own type; the conditional takes t only
    // where both arms are of it.  (An element of an array whose static
    // type is narrower than the stored value's, as a store through an
    // Object[] that holds an Integer[] is, must keep the value's type.)
    if (t->mode == ty_pointer && !HasMark(t) &&
        !(RefCastCompatible(nc::Nil(e->r->l->type), t) && RefCastCompatible(nc::Nil(e->r->r->type), t)))
      return true;
    e->type = t;
    ImportType(t);
    return true;
  }
  if (IsErrorRaiser(e)) {
    if (e->type != t) {
      e->type = t;
      ImportType(t);
    }
    return true;
  }
  return false;
}

}  // namespace

void ConvertTo(node_rec*& e, struct_rec* t) {
  nc::Nil(e);
  nc::Nil(t);
  if (ConvertArmsOrRaiser(e, t, false)) return;
  struct_rec* s = nc::Nil(e->type);
  if (s == t) return;
  if (HasMark(t)) {
    node_rec* c = NewNode(nd_sproc, t->mode == ty_longlongint ? t : t->inx);
    c->nflags |= kPostPassCast;
    nc::Nil(c->type);
    if (HasMark(s)) {
      c->sub = sp_icast;
    } else if ((e->mode == nd_value && s->mode == ty_AA) ||
               (s->obj != nullptr && (s->obj->xtags & kAbsentClassMark) != 0)) {
      MakeConversion(e, c->type, false);
      return;
    } else {
      if (s->mno != -1) LoadClassModule(s->mno);
      struct_rec* iface = JUtil::ModuleClassType(ClassModuleOf(c->type->obj));
      if (s->base == nullptr || !Implements(s->base, iface)) {
        nc::Nil(xiEnv::errors)
            ->FaultMsg(e->pos, kFaultNotImplemented, nc::Args{nc::Nil(state.curClass)->name});
      }
      c->sub = sp_lighticast;
    }
    ImportType(c->type);
    c->obj = c->type->obj;
    node_rec* arg = e;
    Replace(e, c);
    if (IsFakeObjectType(arg->type)) CastToClassPointer(arg);
    c->r = arg;
    arg->next = TypeNode(JUtil::ModuleClassType(ClassModuleOf(c->obj)));
    if (c->sub == sp_lighticast) arg->next->next = TypeNode(JUtil::ModuleClassType(ClassModuleOf(s->obj)));
    return;
  }
  if (HasMark(s)) {
    MakeConversion(e, t, true);
    return;
  }
  if (s->mode == t->mode || !IsIntegralMode(t->mode)) return;
  NC_ASSERT(IsPrimitiveMode(s->mode));  // only a primitive converts to an integral type
  MakeConversion(e, t, IsIntNarrowing(t, s));
}

void ConvertElement(node_rec*& e, struct_rec* t) {
  nc::Nil(e);
  nc::Nil(t);
  if (ConvertArmsOrRaiser(e, t, true)) return;
  struct_rec* s = nc::Nil(e->type);
  if (s == t) return;
  if (HasMark(s)) {
    if (s->mode != ty_longlongint) MakeConversion(e, t, true);
    else CastToClassPointer(e);
    return;
  }
  if (s->mode == t->mode || !IsIntegralMode(t->mode)) return;
  NC_ASSERT(IsIntegralMode(s->mode));  // an array constant of integers
  MakeConversion(e, t, IsIntNarrowing(t, s));
}

// ---------------------------------------------------------------------------
// Operators

void BalanceBinary(node_rec* n) {
  if ((n->nflags & kBalanced) != 0 || n->l == nullptr || n->r == nullptr) return;
  auto isLong = [](node_rec* e) { return ModeOf(e) == ty_longlongint && !HasMark(e->type); };
  if (!isLong(n->l) && !isLong(n->r)) BalanceInt(n->l, n->r);
  else BalanceLong(n->l, n->r);
  const bool boolean = (n->sub >= sb_equ && n->sub <= sb_in) || n->sub == sb_cand || n->sub == sb_cor;
  if (!boolean) n->type = n->l->type;
}

void BalanceConditional(node_rec* n) {
  node_rec* arms = nc::Nil(n->r);
  node_rec*& a = arms->l;
  node_rec*& b = arms->r;
  struct_rec* ta = nc::Nil(nc::Nil(a)->type);
  struct_rec* tb = nc::Nil(nc::Nil(b)->type);
  if (ta == tb) return;
  struct_rec* result = nullptr;
  if ((ta->mode == ty_shortint && tb->mode == ty_integer) || (ta->mode == ty_integer && tb->mode == ty_shortint)) {
    result = pcO::java.shortType;
  } else if (IsNarrowMode(ta->mode) && b->mode == nd_value && b->val != nullptr) {
    result = ConstFits(b->val, ta) ? ta : tb;
  } else if (IsNarrowMode(tb->mode) && a->mode == nd_value && a->val != nullptr) {
    result = ConstFits(a->val, tb) ? tb : ta;
  } else if (IsReferenceType(ta) || IsReferenceType(tb)) {
    if (RefCastCompatible(ta, tb)) {
      ConvertTo(a, tb);
      n->type = tb;
    } else if (RefCastCompatible(tb, ta)) {
      ConvertTo(b, ta);
      n->type = ta;
    } else if (n->type != nullptr && IsReferenceType(n->type)) {
      // Neither arm's type is the other's (a class and an interface): each
      // arm takes the conditional's own type, as where the context gives it.
      ConvertTo(a, n->type);
      ConvertTo(b, n->type);
    }
    return;
  } else {
    if (ta->mode == ty_longlongint || tb->mode == ty_longlongint) BalanceLong(a, b);
    else BalanceInt(a, b);
    n->type = a->type;
    return;
  }
  n->type = result;
  if (a->type != result) MakeConversion(a, result, false);
  if (b->type != result) MakeConversion(b, result, false);
}

void ConvertIndex(MethodState& ctx, node_rec* n) {
  WidenToInt(n->r);
  struct_rec* elem = n->type;
  if (elem == nullptr) return;
  ImportType(elem);
  if (!HasMark(elem) || elem->inx == nullptr || elem->inx->obj == nullptr) return;
  node_rec* t = NewNode(nd_index, nullptr);
  t->CopyNode(n);
  t->next = nullptr;
  SetCheckMarks(ctx, t, ctx.curProc != nullptr ? ctx.curProc->val : nullptr);
  ConvertToObjectType(t, elem->inx->obj);
  node_rec* keep = n->next;
  n->CopyNode(t);
  n->next = keep;
}

void TypeTest(node_rec* n, bool guard) {
  StripPostPassCast(n->l);
  node_rec* operand = n->l;
  if (operand != nullptr && operand->mode == nd_if && operand->r != nullptr && operand->r->l != nullptr &&
      operand->r->r != nullptr) {
    BalanceInt(operand->r->l, operand->r->r);
    struct_rec* first = operand->r->l->type;
    operand->type = first != nullptr && first->mode == ty_AA ? operand->r->r->type : first;
  }
  node_rec* target = n->r;
  if (target == nullptr) {
    target = NewNode(nd_type, n->type);
    struct_rec* t = nc::Nil(n->type);
    if (t->base != nullptr) {
      target->type = t->base;
    } else {
      NC_ASSERT(HasMark(t));  // a type test needs a target type
      target->type = JUtil::ModuleClassType(ClassModuleOf(t->obj));
    }
  }
  struct_rec* tt = nc::Nil(target->type);
  if (tt->mode == ty_array_of) {
    std::int32_t dims = 1;
    struct_rec* elem = tt->base;
    while (elem != nullptr && elem->mode == ty_pointer && elem->base != nullptr && elem->base->mode == ty_array_of) {
      ++dims;
      elem = elem->base->base;
    }
    node_rec* arg = n->l;
    arg->next = IntConst(dims);
    arg->next->next = TypeNode(nc::Nil(elem));
    n->mode = nd_sproc;
    n->sub = guard ? sp_arrcast : sp_ainstof;
    n->r = arg;
    n->l = nullptr;
  } else if (HasMark(tt)) {
    node_rec* arg = n->l;
    target->next = nullptr;
    arg->next = target;
    n->mode = nd_sproc;
    n->sub = guard ? sp_icast : sp_iinstof;
    n->r = arg;
    n->l = nullptr;
    if (guard) {
      struct_rec* ref = CompanionType(tt);
      if (ref != nullptr) n->type = ref;
    }
  }
}

void CastNode(node_rec* n) {
  node_rec*& operand = n->l;
  if (operand == nullptr || n->type == nullptr || operand->type == nullptr) return;
  if (IsRealType(operand->type) && IsNarrowMode(n->type->mode)) ConvertToInt(operand);
  if (IsIntNarrowing(n->type, operand->type)) return;
  if (n->type->mode == ty_pointer || HasMark(n->type)) {
    if (HasMark(n->type)) TypeTest(n, true);
    return;
  }
  n->sub = su_conv;
}

// ---------------------------------------------------------------------------
// Assignments and the class initialiser's fields

namespace {

bool IsShiftAssignment(std::uint8_t sub) { return sub == sb_asar || sub == sb_ashl || sub == sb_ashr; }

bool IsClassInitialiser(object_rec* proc) {
  return proc != nullptr && proc->name != nullptr && proc->name->Text() == "<clinit>";
}

// The static field of the current class that the assignment or update n
// writes, or NIL.
object_rec* OwnStaticTarget(MethodState& ctx, node_rec* n) {
  object_rec* proc = ctx.curProc;
  object_rec* v = n->l == nullptr ? n->obj : n->l->mode == nd_var ? n->l->obj : nullptr;
  if (proc == nullptr || v == nullptr || v->mno != proc->mno || v->lev != 0) return nullptr;
  return v;
}

// The class-initialiser rules; TRUE when the node was consumed.  A
// constant becomes the field's initial value only in the initialiser's
// constant prefix: a read of the field before the assignment (through a
// call, another class's initialiser, an allocation's constructor, or an
// earlier statement) must see the field's default.
bool ClassInitialiserRules(MethodState& ctx, node_rec* n, bool top) {
  if (!IsClassInitialiser(ctx.curProc)) return false;
  object_rec* v = OwnStaticTarget(ctx, n);
  if (v == nullptr) return false;
  if (!genAsserts && (v->tags & kAssertSwitch) != 0) {
    node_rec* empty = NewNode(nd_null, pcO::java.voidType);
    n->CopyNode(empty);
    return true;
  }
  if (initConst && top && ctx.constantPrefix && n->mode == nd_assign && n->r != nullptr && n->r->mode == nd_value &&
      v->val == nullptr) {
    node_rec* value = n->r;
    struct_rec* vt = nc::Nil(v->type);
    if (value->type != vt) {
      switch (vt->mode) {
        case ty_shortint: case ty_integer: case ty_longint: case ty_boolean: case ty_char: case ty_uchar: {
          value_rec* nv = nc::Nil(pcK::value)->new_value(value->pos, vt);
          nv->set_integer(nc::Nil(value->val)->get_cardinal());
          value->type = vt;
          value->val = nv;
          break;
        }
        case ty_longlongint:
          if ((v->xtags & kInterfaceObj) != 0) {
            value->CopyNode(nc::Nil(nc::Nil(pcO::java.interfaceNullConst)->val));
            break;
          }
          // A long constant keeps its assignment (rule 3): only an
          // interface-typed field takes the interface null here.
          v->xtags |= kInitWritten;
          return false;
        case ty_AA:
        case ty_pointer:
          break;
        case ty_real:
        case ty_longreal:
          // Float and double constants keep their assignment too.
          v->xtags |= kInitWritten;
          return false;
        default:
          NC_FAIL(nc::kAssertDefault);  // a static field of an unexpected type
      }
    }
    v->val = value;
    value->next = nullptr;
    n->mode = nd_null;
    n->sub = 0;
    n->type = pcO::java.voidType;
    n->l = n->r = nullptr;
    n->obj = nullptr;
    n->val = nullptr;
    return true;
  }
  v->xtags |= kInitWritten;
  return false;
}

}  // namespace

bool InitialValuesAllowed(object_rec* proc) {
  if (!IsClassInitialiser(proc)) return false;
  for (struct_rec* s = JUtil::ModuleClassType(state.curClass)->base; s != nullptr; s = s->base) {
    object_rec* module = ModuleOfNumber(s->mno);
    for (object_rec* list : {s->locals, nc::Nil(module->type)->members, module->type->locals})
      for (object_rec* o = list; o != nullptr; o = o->next)
        if (IsProcMode(o->mode) && o->name != nullptr && o->name->Text() == "<clinit>") return false;
  }
  return true;
}

bool KeepsConstantPrefix(MethodState& ctx, node_rec* n) {
  if (n->mode == nd_null || n->mode == nd_block) return true;
  return n->mode == nd_assign && n->r != nullptr && n->r->mode == nd_value && OwnStaticTarget(ctx, n) != nullptr;
}

void AssignValue(MethodState& ctx, node_rec* n, bool top) {
  struct_rec* valueType = n->type;
  node_rec* d = n->l;
  if (d != nullptr && d->mode == nd_sproc) {
    if (d->sub == sp_nosuchfield || d->sub == sp_nosuchmethod || d->sub == sp_perfectfatalerr) {
      struct_rec* keepType = d->type;
      node_rec* keep = n->next;
      n->CopyNode(d);
      n->type = keepType;
      n->next = keep;
      return;
    }
    node_rec* elem = nc::Nil(d->r);
    NC_ASSERT(elem->mode == nd_index);  // an assignment through a procedure stores an element
    elem->next = nullptr;
    n->l = elem;
    if (n->r != nullptr && n->r->type != nullptr && n->r->type->mode == ty_longlongint && HasMark(n->r->type))
      CastToClassPointer(n->r);
  } else {
    if (ClassInitialiserRules(ctx, n, top)) return;
    if (n->r != nullptr) {
      if (n->l != nullptr) {
        if (IsShiftAssignment(n->sub)) {
          if (n->r->type != pcO::java.intType) ConvertToInt(n->r);
        } else {
          ConvertTo(n->r, nc::Nil(n->l->type));
        }
      } else {
        ConvertToObjectType(n->r, n->obj);
      }
    }
  }
  if (n->r != nullptr && n->type != nullptr && n->type->mode != ty_void && n->r->type != nullptr &&
      n->r->type->mode != ty_AA && !(n->mode == nd_binary && IsShiftAssignment(n->sub)))
    n->type = n->r->type;
  // An assignment whose value is an interface value but stores a plain
  // reference (an element of an array of an interface type) gives its
  // users the interface value, converted from what it stored (null stored
  // as the element's type), as an element read of such an array does: a
  // call through the interface dispatches on it.
  if (valueType == nullptr || valueType->mode != ty_longlongint || !HasMark(valueType)) return;
  struct_rec* stored = n->type;
  if (n->r != nullptr && n->r->type != nullptr && n->r->type->mode == ty_AA && n->l != nullptr) stored = n->l->type;
  if (stored != nullptr && stored != valueType && stored->mode == ty_pointer) {
    n->type = stored;
    node_rec* t = NewNode(nd_assign, nullptr);
    t->CopyNode(n);
    t->next = nullptr;
    ConvertTo(t, valueType);
    node_rec* keep = n->next;
    n->CopyNode(t);
    n->next = keep;
  }
}

// ---------------------------------------------------------------------------
// Calls

namespace {

object_rec* FirstNonEnv(object_rec* p) {
  while (p != nullptr && pcO::IsEnvParam(p)) p = p->next;
  return p;
}

nc::String NextTemp(const char* format) {
  return JUtil::FormatName(nc::Chars(format), nc::Args{state.tempCounter++});
}

// Detaches every argument from `start` on, converts it to its parameter
// and puts it back; parameters that have run out leave the rest alone.
void ConvertArguments(node_rec*& start, object_rec* param) {
  for (node_rec** place = &start; *place != nullptr;) {
    node_rec* next = (*place)->next;
    (*place)->next = nullptr;
    ConvertToObjectType(*place, param);
    (*place)->next = next;
    place = &(*place)->next;
    if (param != nullptr) param = param->next;
  }
}

void PrepareReceiver(MethodState& ctx, node_rec* k, node_rec*& x) {
  if (x == nullptr) return;
  if (x->mode != nd_var && x->type != nullptr && x->type->obj != nullptr && IsFakeObjectType(x->type)) {
    object_rec* temp = JUtil::NewProcVar(nc::Nil(ctx.curProc), x->type, NextTemp("@itemp%d"));
    temp->xtags |= kInterfaceObj;
    temp->pos = x->pos;
    node_rec* a = NewNode(nd_assign, pcO::java.voidType);
    node_rec* old = x;
    Replace(x, a);
    a->obj = temp;
    a->r = old;
    a->type = temp->type;
  }
  if (k->l != nullptr && k->l->mode == nd_method && x->type != nullptr &&
      (x->type->obj == nullptr || HasFakeObjectMark(x->type)) && k->l->type != nullptr) {
    object_rec* owner = k->l->type->mno >= 0 ? ModuleOfNumber(k->l->type->mno) : nullptr;
    if (owner != nullptr && owner->name != nullptr && owner->name->Text() == "java/lang/Object") {
      node_rec* c = NewNode(nd_unary, nc::Nil(owner->type)->inx);
      c->sub = su_cast;
      node_rec* old = x;
      Replace(x, c);
      c->l = old;
    }
  }
  x->nflags |= kReceiver;
}

}  // namespace

void ConvertCallArguments(MethodState& ctx, node_rec* k) {
  object_rec* param = nullptr;
  node_rec** rest = &k->r;
  nc::String calleeName;
  if (k->l != nullptr) {
    node_rec* designator = k->l;
    object_rec* method = designator->obj;
    if (method != nullptr) calleeName = method->ExtName(true, false);
    PrepareReceiver(ctx, k, designator->l);
    object_rec* owner = designator->type != nullptr ? designator->type->obj : nullptr;
    if (owner != nullptr) {
      pcO::AddEnvParam(owner);
      object_rec* self = FirstNonEnv(nc::Nil(owner->type)->members);
      param = self != nullptr ? self->next : nullptr;
    }
  } else {
    object_rec* callee = nc::Nil(k->obj);
    calleeName = callee->ExtName(true, false);
    pcO::AddEnvParam(callee);
    param = FirstNonEnv(nc::Nil(callee->type)->members);
    if (callee->mode == ob_xproc && k->r != nullptr) {
      node_rec*& first = k->r;
      node_rec* next = first->next;
      first->next = nullptr;
      PrepareReceiver(ctx, k, first);
      ConvertToObjectType(first, param);
      first->next = next;
      first->nflags |= kRuntimeCheck;
      rest = &first->next;
      if (param != nullptr) param = param->next;
    } else if (callee->mode == ob_eproc) {
      NC_ASSERT((callee->xtags & kNativeObj) != 0);  // an entry procedure is native
      std::int32_t p = 0;
      for (object_rec* o = nc::Nil(callee->type)->members; o != nullptr; o = o->next) ++p;
      NC_ASSERT(p >= 2);
      std::int32_t a = 0;
      for (node_rec* x = k->r; x != nullptr; x = x->next) ++a;
      if (p - a == 2) {
        node_rec* cls = TypeNode(JUtil::ModuleClassType(nc::Nil(HostObjectOf(callee))));
        JUtil::ClearEndPosition(cls);
        cls->next = k->r;
        k->r = cls;
        ++a;
      }
      if (p - a == 1) ++a;
      NC_ASSERT(p == a);  // the arguments match the entry's parameters
      if (k->r != nullptr) {
        if (k->r->mode != nd_type) {
          node_rec* next = k->r->next;
          k->r->next = nullptr;
          PrepareReceiver(ctx, k, k->r);
          k->r->next = next;
        }
        rest = &k->r->next;
        if (param != nullptr) param = param->next;
      }
    }
  }
  if (calleeName != nullptr && pcJCA::InStrList(ctx.notInline, calleeName->span())) k->nflags |= kNotInline;
  ConvertArguments(*rest, param);
}

void ConvertConcatArguments(node_rec* s) {
  node_rec* typeNode = s->l;
  for (node_rec** place = &s->r; *place != nullptr && typeNode != nullptr;) {
    node_rec* next = (*place)->next;
    (*place)->next = nullptr;
    if (typeNode->type != nullptr) ConvertTo(*place, typeNode->type);
    (*place)->next = next;
    place = &(*place)->next;
    typeNode = typeNode->next;
  }
  s->l = nullptr;
}

// ---------------------------------------------------------------------------
// Compound assignments

namespace {

std::uint8_t BinaryOf(std::uint8_t sub) {
  switch (sub) {
    case sb_pre_inc: case sb_asplus: return sb_plus;
    case sb_pre_dec: case sb_asminus: return sb_minus;
    case sb_asmul: return sb_mul;
    case sb_asdiv: return sb_slash;
    case sb_asmod: return sb_rem;
    case sb_asand: return sb_and;
    case sb_asor: return sb_or;
    case sb_asxor: return sb_xor;
    default: NC_FAIL(nc::kAssertDefault);
  }
}

void CastExpr(node_rec*& e, struct_rec* t) {
  NC_ASSERT(e->mode != nd_type);
  struct_rec* s = e->type;
  if (s == nullptr || s->mode == ty_aux1 || t->mode == ty_aux1 || SameType(s, t)) return;
  node_rec* c = NewNode(nd_unary, t);
  c->sub = su_cast;
  c->pos = e->pos;
  node_rec* old = e;
  Replace(e, c);
  c->l = old;
}

// A second reading of expression `*place` (a variable, or a temporary that
// the first evaluation stores).
node_rec* SecondReading(MethodState& ctx, node_rec*& place, const char* format) {
  node_rec* a = nc::Nil(place);
  if (a->mode == nd_var) return JUtil::NewVarNode(a->pos, nc::Nil(a->obj));
  object_rec* temp = JUtil::NewLocalVar(a->pos, nc::Nil(ctx.curProc), nc::Nil(a->type), NextTemp(format));
  node_rec* store = JUtil::NewTreeNode(a->pos, temp, a, true);
  Replace(place, store);
  store->r = a;
  return JUtil::NewVarNode(a->pos, temp);
}

}  // namespace

void RewriteCompound(MethodState& ctx, node_rec* n) {
  node_rec* d = nc::Nil(n->l);
  node_rec* v = nc::Nil(n->r);
  struct_rec* dt = nc::Nil(d->type);
  if (v->mode == nd_value && IsIntOrNarrower(dt->mode) && IsIntOrNarrower(ModeOf(v)) && v->val != nullptr &&
      JUtil::ValueFitsType(v->val, dt->mode)) {
    ConvertTo(n->r, dt);
    return;
  }
  struct_rec* p = JUtil::BinaryPromotion(dt, nc::Nil(v->type));
  node_rec* d2 = nullptr;
  switch (d->mode) {
    case nd_var:
      d2 = JUtil::NewVarNode(n->pos, nc::Nil(d->obj));
      break;
    case nd_index: {
      node_rec* deref = nc::Nil(d->l);
      NC_ASSERT(deref->mode == nd_deref);
      node_rec* arrayRead = SecondReading(ctx, deref->l, "@@atemp%d");
      node_rec* indexRead = SecondReading(ctx, d->r, "@@itemp%d");
      d2 = JUtil::NewIndexNode(d->pos, arrayRead, indexRead);
      break;
    }
    case nd_field: {
      node_rec* deref = nc::Nil(d->l);
      NC_ASSERT(deref->mode == nd_deref);
      node_rec* objectRead = SecondReading(ctx, deref->l, "@@ftemp%d");
      d2 = JUtil::NewFieldNode(d->pos, objectRead, nc::Nil(d->obj));
      break;
    }
    default:
      NC_FAIL(nc::kAssertDefault);  // a compound designator is a variable, element or field
  }
  CastExpr(n->r, p);
  CastExpr(d2, p);
  node_rec* b = NewNode(nd_binary, nullptr);
  b->pos = n->pos;
  b->sub = BinaryOf(n->sub);
  b->l = d2;
  b->r = n->r;
  n->r = b;
  n->mode = nd_assign;
  n->sub = su_none;
  b->type = p;
  CastExpr(n->r, dt);
}

}  // namespace ExtraPass::post
