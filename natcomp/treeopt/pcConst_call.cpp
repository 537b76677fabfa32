// Call folding: the optimiser's treatment of one call node.  A virtual
// call whose receiver's class is known is bound to the method that class
// uses; then the call becomes a jump (a self-call in tail position), an
// inlined body, a guarded quasi-inlined form or a template, or it stays
// and has its arguments evaluated and its effects on tracked variables
// recorded.
#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcConst_internal.h"
#include "natcomp/treeopt/pcGlob.h"

namespace pcConst {

using namespace pcK;

namespace {

struct KnownMethod {
  const char* method;
  const char* cls;
};

// Virtual calls of these library methods are quasi-inlining candidates.
constexpr KnownMethod kQuasiTargets[] = {
    {"elementAt", "java/util/Vector"},
    {"size", "java/util/Vector"},
    {"get", "java/util/Hashtable"},
    {"equals", "java/lang/Object"},
};

bool Option(const char* name) { return nc::Nil(xiEnv::config)->OptionValue(nc::Chars(name)); }

std::string_view NameOf(object_rec* o) { return o == nullptr || o->name == nullptr ? std::string_view() : o->name->Text(); }

std::string_view DescriptorOf(object_rec* o) {
  auto* e = dynamic_cast<pcO::eobject_rec*>(o);
  return e == nullptr || e->descriptor == nullptr ? std::string_view() : e->descriptor->Text();
}

object_rec* ModuleObjectOf(std::int32_t mno) {
  if (mno < 0 || static_cast<std::size_t>(mno) >= mods.size()) return nullptr;
  return mods[static_cast<std::size_t>(mno)];
}

object_rec* CurrentProc(ProcContext& pc) { return pc.curProcType == nullptr ? nullptr : pc.curProcType->obj; }

struct_rec* StripPointer(struct_rec* t) {
  while (t != nullptr && t->mode == ty_pointer) t = t->base;
  return t;
}

// A call of a procedure nested in the current one may change any of its
// variables.
bool IsNested(ProcContext& pc, object_rec* p) {
  object_rec* cur = CurrentProc(pc);
  if (cur == nullptr || p->type == nullptr || (p->type->flags & 1) != 0 || p->lev <= cur->lev) return false;
  object_rec* o = p;
  while (o != nullptr && o->lev > cur->lev) o = o->host == nullptr ? nullptr : o->host->obj;
  return o == cur;
}

// What a stay-call does to the tracked variables: a nested procedure may
// write any of them; any other one records the uses of its usage list.
void RecordCallEffects(ProcContext& pc, const TPOS& pos, object_rec* p, bool nested) {
  if (nested) {
    ForgetAll(pc, true);
    return;
  }
  if (p == nullptr || p->type == nullptr) return;
  for (usage_rec* u = p->type->use; u != nullptr; u = u->next)
    if ((u->flags & acc_kept) == 0 && u->obj != nullptr) NoteUse(pc, pos, u->obj, u->flags, nullptr);
}

bool IsStringLiteralToCharArray(node_rec* a) {
  if (a->mode != nd_unary || a->sub != su_conv || a->type == nullptr || a->type->mode != ty_array) return false;
  struct_rec* e = a->type->base;
  if (e != nullptr && e->mode == ty_range) e = e->base;
  return e != nullptr && e->mode == ty_char && a->l != nullptr && a->l->type != nullptr && a->l->type->mode == ty_SS;
}

// Step 6: the formals walked with the arguments (an argument beyond them
// is an internal failure), every argument evaluated.
void EvaluateArguments(ProcContext& pc, node_rec* n, object_rec* formals, bool checkFormals) {
  object_rec* f = formals;
  for (node_rec* a = n->r; a != nullptr; a = a->next) {
    if (checkFormals) {
      NC_ASSERT(f != nullptr);  // more arguments than formal parameters
      NC_ASSERT(f->mode == ob_var || f->mode == ob_seq);
      f = f->next;
    }
    EvalExpr(pc, IsStringLiteralToCharArray(a) ? a->l : a);
    if ((a->nflags & no_exit) != 0) n->nflags |= no_exit;
  }
  // A formal left without argument is let pass: hand-made trees call
  // constructors without their receiver.
}

// The recursive self-call test of quasi-inlining: a virtual call of the
// current method on its own receiver parameter.
object_rec* RecursiveSelfCall(ProcContext& pc, node_rec* n, node_rec* stripped, object_rec* t) {
  object_rec* cur = CurrentProc(pc);
  if ((n->nflags & nf_no_quasi) != 0 || !st.inlineRequested || !st.recursInline || cur == nullptr) return nullptr;
  if (stripped == nullptr || stripped->mode != nd_var || stripped->obj == nullptr) return nullptr;
  if (stripped->obj != pcMix::NextObject(nc::Nil(cur->type)->members)) return nullptr;
  if (NameOf(t) != NameOf(cur) || !SameDescriptor(t, DescriptorOf(cur))) return nullptr;
  return cur;
}

// Step 2: binds a virtual call whose receiver's class is known to the
// method that class uses.  TRUE when bound.
bool BindStatically(ProcContext& pc, node_rec* n, node_rec* d, object_rec*& t) {
  node_rec* r = nc::Nil(d->l);
  node_rec* s = pcMix::StripConversions(r, 0);
  struct_rec* x = pcMix::ExactClass(s);
  struct_rec* k = nullptr;
  bool exact = false;
  if (x != nullptr) {
    k = x;
    exact = true;
  } else if (r->type != nullptr && r->type->mode == ty_pointer) {
    k = r->type->base;
  } else if (r->obj != nullptr && r->obj->type != nullptr) {
    k = r->obj->type;
  }
  k = StripPointer(k);
  if (k == nullptr) return false;
  bool global = false;
  if (k->mode == ty_array || k->mode == ty_array_of) {
    k = pcMix::ObjectClassType();
    exact = true;
    if (k == nullptr) return false;
  } else if (k->mode == ty_record) {
    global = pcGlob::IsGlobalObject(t, k->mno);
  } else {
    // A receiver of another kind (a fake object without exact class) is
    // not bound.
    return false;
  }
  if (!(exact || global)) return false;
  if (!((r->type != nullptr && r->type->mode == ty_pointer) || x != nullptr)) return false;
  struct_rec* declaring = t->host;
  if (declaring == nullptr || declaring->mode != ty_record || !pcO::InheritsFrom(declaring, k)) return false;
  object_rec* bound = nullptr;
  if (!pcO::LookupInherited(k, t, bound) || bound == nullptr) return false;
  if (!global) Note(pc, n->pos, kNoteBoundStatically, {t->name});
  if ((n->nflags & chk_range) != 0) {
    node_rec* g = r;
    while (g != nullptr && g->mode == nd_guard) g = g->l;
    if (g == nullptr || g->mode != nd_sproc || g->sub != sp_jnew) r->nflags |= chk_range;
  }
  if (r->type != nullptr && r->type->mode == ty_longlongint) {
    node_rec* conv = pcMix::NewNode(r->pos, nd_unary, x);
    conv->sub = su_conv;
    conv->l = r;
    r = conv;
  }
  r->next = n->r;
  n->r = r;
  d->mode = nd_proc;
  d->l = nullptr;
  d->r = nullptr;
  d->obj = bound;
  if (bound->mode == ob_xproc) r->nflags |= chk_range;
  if (st.passCounter <= st.inlineExpansion) st.repeat = true;
  t = bound;
  return true;
}

// Step 5 in the quasi pass: the guarded expansion of an unbound virtual
// call.  TRUE when done.
bool TryQuasiInline(ProcContext& pc, node_rec* n, node_rec* d, object_rec* t) {
  object_rec* cur = CurrentProc(pc);
  if (st.quasiPass) {
    if (object_rec* q = FindQuasiTarget(n)) {
      // The test of the receiver's method reads its class and throws for
      // a null receiver before the arguments, which java evaluates first:
      // only arguments without effects allow it.
      if (ProcSize(cur) < 2 * st.inlineToLimit && OnlyConstantsAndLocals(n->r, pc.curProcType)) {
        QuasiInline(pc, n, q, true);
        return true;
      }
      return false;
    }
    object_rec* target = RecursiveSelfCall(pc, n, pcMix::StripConversions(d->l, 0), t);
    if (target != nullptr && IsInlineCandidate(pc, target, target->mno != nc::Nil(st.curClassType)->mno, false)) {
      QuasiInline(pc, n, target, false);
      return true;
    }
    return false;
  }
  if (!st.quasiSeen) {
    if (FindQuasiTarget(n) != nullptr || RecursiveSelfCall(pc, n, pcMix::StripConversions(d->l, 0), t) != nullptr)
      st.quasiSeen = true;
    else
      n->nflags |= nf_no_quasi;
  }
  return false;
}

}  // namespace

bool SameDescriptor(object_rec* member, std::string_view text) { return DescriptorOf(member) == text; }

bool SameProcType(struct_rec* a, struct_rec* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->mode != b->mode || a->lang != b->lang) return false;
  switch (a->mode) {
    case ty_range: case ty_enum: case ty_opaque: case ty_record:
      return false;  // only the same type
    case ty_pointer: case ty_set:
      return SameProcType(a->base, b->base);
    case ty_proctype: {
      object_rec* fa = pcMix::NextObject(a->members);
      object_rec* fb = pcMix::NextObject(b->members);
      for (; fa != nullptr && fb != nullptr; fa = fa->next, fb = fb->next)
        if (!SameProcType(fa->type, fb->type)) return false;
      return fa == nullptr && fb == nullptr && SameProcType(a->base, b->base);
    }
    case ty_array: case ty_array_of:
      return SameProcType(a->base, b->base) && SameProcType(a->inx, b->inx);
    case ty_SS:
      return a->len == b->len;
    default:
      // Whole numbers, sets of characters and the remaining modes: the
      // same mode suffices.
      return true;
  }
}

object_rec* FindQuasiTarget(node_rec* n) {
  nc::Nil(n);
  if (!st.inlineRequested || (n->nflags & nf_no_quasi) != 0) return nullptr;
  node_rec* d = n->l;
  if (d == nullptr || d->mode != nd_method || d->l == nullptr) return nullptr;
  object_rec* called = nc::Nil(d->obj);
  NC_ASSERT(nc::Is<pcO::eobject_rec>(called));
  for (const KnownMethod& k : kQuasiTargets) {
    if (NameOf(called) != k.method) continue;
    for (struct_rec* t = StripPointer(d->l->type); t != nullptr && t->mode == ty_record;) {
      object_rec* cls = ModuleObjectOf(t->mno);
      if (cls != nullptr && NameOf(cls) == k.cls) {
        pcO::CompleteModuleRead(t->mno);
        for (object_rec* m = t->locals; m != nullptr; m = m->next) {
          if (!IsProcMode(m->mode) || NameOf(m) != k.method || !SameDescriptor(m, DescriptorOf(called))) continue;
          NC_ASSERT(nc::Is<pcO::eobject_rec>(m));
          return m;
        }
      }
      if (t->base == nullptr && t->mno >= 0) pcO::CompleteModuleRead(t->mno);
      t = t->base;
    }
  }
  return nullptr;
}

bool FoldCall(ProcContext& pc, node_rec* n) {
  nc::Nil(n);
  node_rec* d = n->l;
  // 1. The designator.
  if (d != nullptr && d->mode != nd_proc && d->mode != nd_module) EvalExpr(pc, d);
  while (d != nullptr && d->mode == nd_unary && d->sub == su_conv && d->l != nullptr && d->l->type != nullptr &&
         d->l->type->mode == ty_proctype && SameProcType(d->type, d->l->type)) {
    d = d->l;
    n->l = d;
  }
  object_rec* t = d == nullptr ? n->obj : d->obj;

  // 2. Static binding of a virtual call.
  if (d != nullptr && d->mode == nd_method && st.curClassType != nullptr) {
    if (!BindStatically(pc, n, d, t) && st.passCounter == 0) st.repeat = true;
  }

  // 3. Direct designators.
  if (d != nullptr && d->mode == nd_proc) {
    n->obj = t;
    n->l = nullptr;
    d = nullptr;
    object_rec* p = nc::Nil(t);
    NC_ASSERT((p->xtags & 0x4000000) == 0);
    if ((p->xtags & 0x400) != 0) {
      object_rec* cls = ModuleObjectOf(p->mno);
      const std::string desc(DescriptorOf(p));
      nc::Args args{cls == nullptr ? nc::String() : cls->name, p->name, desc};
      if (Option("IgnoreMemberAbsence")) {
        Warning(pc, n->pos, kWarnAbsentMethod, args);
        n->mode = nd_sproc;
        n->sub = sp_nosuchmethod;
        n->obj = nullptr;
        return true;
      }
      nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, kFaultAbsentMethod, args);
    }
  } else if (d != nullptr && d->mode == nd_value) {
    // No value kind holds a procedure.
    NC_FAIL(nc::kAssertDefault);
  }

  // 4. A direct call.
  if (d == nullptr) {
    object_rec* p = nc::Nil(n->obj);
    object_rec* module = ModuleObjectOf(p->mno);
    if (module != nullptr && (module->xtags & 0x80000000u) != 0) {
      node_rec* args = n->r;
      ReplaceByTemplate(n, module);
      n->r->next = args;
      return true;
    }
    NoteUse(pc, n->pos, p, acc_other, nullptr);
    object_rec* cur = CurrentProc(pc);
    if (p == cur && cur != nullptr) {
      MarkTailCalls(p);
      if ((n->nflags & nf_tail_call) != 0 && EliminateTailCall(pc, n)) {
        n->nflags &= ~(nf_inline_forced | nf_tail_call);
        return true;
      }
    }
    bool forced = (n->nflags & nf_inline_forced) != 0;
    n->nflags &= ~nf_inline_forced;
    bool other = st.curClassType != nullptr && p->mno != st.curClassType->mno;
    if ((n->nflags & (nf_no_inline | pcMix::nf_in_handler)) == 0 && IsInlineCandidate(pc, p, other, forced)) {
      InlineCall(pc, n, other);
      ForgetAll(pc, true);
      return true;
    }
    NC_ASSERT(IsProcMode(p->mode));
    bool nested = IsNested(pc, p);
    if ((p->xtags & 0x4000000) != 0 || pcO::GetObjAttr(p, 22)) n->nflags |= no_exit;
    EvaluateArguments(pc, n, pcMix::NextObject(nc::Nil(p->type)->members), true);
    RecordCallEffects(pc, n->pos, p, nested);
    return false;
  }

  // 5. A virtual call left unbound.
  if (d->mode == nd_method) {
    if (st.quasiInline && CurrentProc(pc) != nullptr && (n->nflags & nf_no_inline) == 0 && TryQuasiInline(pc, n, d, t))
      return true;
    NC_ASSERT(t != nullptr && IsProcMode(t->mode));
    NoteUse(pc, d->pos, t, acc_other, nullptr);
    bool nested = IsNested(pc, t);
    EvalExpr(pc, d->l);
    if (d->l != nullptr && (d->l->nflags & no_exit) != 0) {
      d->nflags |= no_exit;
      n->nflags |= no_exit;
    }
    object_rec* formals = pcMix::NextObject(pcMix::NextObject(nc::Nil(t->type)->members));
    EvaluateArguments(pc, n, formals, true);
    RecordCallEffects(pc, n->pos, t, nested);
    return false;
  }

  // 6. Calls through a module or a procedure expression: no formals of a
  // known procedure, no usage list.
  EvaluateArguments(pc, n, nullptr, false);
  if ((d->nflags & no_exit) != 0) n->nflags |= no_exit;
  return false;
}

}  // namespace pcConst
