// The whole-program stage: every tree rewritten so that it no longer
// depends on what the marking found dead.  Reads of fields never written
// (or never read) become constants, writes to them keep only what must be
// evaluated, calls of killed classes vanish, calls that reach no live
// implementation become a null check and a fatal error, the stage's own
// initialisation checks go once their class is not statically used, and
// reference expressions of classes that can have no instance yield null.
// The first pass also counts call sites; every pass records which strings
// of each class's pool are indexed.
#include "natcomp/treeopt/Reviz_internal.h"
#include "natcomp/treeopt/pcConst.h"
#include "natcomp/util/Fail.h"

namespace Reviz {

using namespace pcK;

namespace {

constexpr std::uint32_t kFatalNode = 0x4;
constexpr std::uint32_t kStringPool = 0x20000000;

node_rec* NewNodeOf(std::uint8_t mode, struct_rec* type) {
  node_rec* n = nullptr;
  pcO::NewNode(n, mode);
  n->type = type;
  return n;
}

node_rec* NewNullLiteral() {
  node_rec* n = NewNodeOf(nd_value, nullptr);
  n->CopyNode(nc::Nil(nc::Nil(pcO::java.nullConst)->val));
  n->next = nullptr;
  return n;
}

node_rec* NewZeroConstant(struct_rec* t) {
  node_rec* n = NewNodeOf(nd_value, t);
  n->val = pcConst::NewValue(pcK::NullPos(), t);
  if (pcK::IsIntegralType(t)) n->val->set_integer(0);
  return n;
}

node_rec* NewCast(node_rec* e, struct_rec* t) {
  node_rec* n = NewNodeOf(nd_unary, t);
  n->sub = su_cast;
  n->l = e;
  return n;
}

node_rec* NullOf(struct_rec* t) { return NewCast(NewNullLiteral(), t); }

node_rec* DefaultOf(struct_rec* t) { return nc::Nil(t)->mode == ty_pointer ? NullOf(t) : NewZeroConstant(t); }

node_rec* AsPlainReference(node_rec* e) {
  if (e != nullptr && pcK::IsFakeObjectType(e->type)) return NewCast(e, pcO::ClassPointerTypeOf(s.rootClass));
  return e;
}

bool IsConstantValue(node_rec* x) {
  if (x == nullptr) return false;
  if (x->mode == nd_value) return true;
  return x->mode == nd_replace && IsConstantValue(x->r);
}

bool IsFinalVar(node_rec* n) {
  return n != nullptr && n->mode == nd_var && n->obj != nullptr && (n->obj->xtags & 0x10) != 0;
}

bool IsFinalReceiverField(node_rec* n) {
  return n != nullptr && n->mode == nd_field && n->l != nullptr && n->l->mode == nd_deref && IsFinalVar(n->l->l);
}

bool IsStatic(std::int32_t m) { return (ClassOf(m).flags & kStaticUsage) != 0; }

bool NeedsClinitCheck(std::int32_t m) {
  if (ClassOf(m).killed || !IsStatic(m)) return false;
  for (object_rec* k = s.currentClass; k != nullptr;) {
    if (k->mno == m) return false;
    struct_rec* base = RecordOf(k)->base;
    k = base == nullptr ? nullptr : ModuleObj(base->mno);
  }
  return true;
}

void MarkStringUsed(object_rec* pool, node_rec* index) {
  if (index == nullptr || index->mode != nd_value || index->val == nullptr) return;
  std::vector<bool>& used = s.stringUse[pool->mno];
  std::size_t length = pool->type == nullptr || pool->type->len < 0 ? 0 : static_cast<std::size_t>(pool->type->len);
  if (used.size() < length) used.resize(length, false);
  auto i = static_cast<std::size_t>(static_cast<std::uint32_t>(index->val->get_cardinal()));
  if (i >= used.size()) used.resize(i + 1, false);
  used[i] = true;
}

// Turns n into a null check (sp_chknull) of the reference e.
void MakeNullCheck(node_rec* n, node_rec* e) {
  n->mode = nd_sproc;
  n->sub = sp_chknull;
  n->nflags = 0;
  n->type = pcO::java.voidType;
  n->obj = nullptr;
  n->l = nullptr;
  n->r = AsPlainReference(e);
  if (n->r != nullptr) n->r->next = nullptr;
}

node_rec* FatalAfter(node_rec* check, struct_rec* type) {
  node_rec* f = NewNodeOf(nd_sproc, type);
  f->sub = sp_perfectfatalerr;
  f->nflags = kFatalNode;
  f->r = check;
  return f;
}

void RewriteStatements(node_rec*& chain);
void RewriteStatement(node_rec*& n);
void RewriteExpr(node_rec*& n, bool destination);

// Rewrites a chain linked by statement links in place: every element goes
// through rewrite in its own slot, and what it becomes (a node, possibly a
// chain) takes its place; an element that vanishes becomes nd_null.
template <class F>
void RewriteChain(node_rec*& chain, F&& rewrite) {
  node_rec* n = chain;
  chain = nullptr;
  node_rec* last = nullptr;
  while (n != nullptr) {
    node_rec* next = n->next;
    n->next = nullptr;
    node_rec* slot = n;
    rewrite(slot);
    if (slot == nullptr) slot = NewNodeOf(nd_null, pcO::java.voidType);
    if (chain == nullptr) chain = slot;
    else last->next = slot;
    last = slot;
    while (last->next != nullptr) last = last->next;
    n = next;
  }
}

void RewriteExprList(node_rec*& chain) {
  RewriteChain(chain, [](node_rec*& e) { RewriteExpr(e, false); });
}

void RewriteStatements(node_rec*& chain) { RewriteChain(chain, RewriteStatement); }

void RewriteVarRead(node_rec*& n) {
  object_rec* v = n->obj;
  if (v == nullptr || !IsDeadField(v)) return;
  struct_rec* t = nc::Nil(v->type);
  if (NeedsClinitCheck(v->mno)) {
    node_rec* typeNode = NewNodeOf(nd_type, RecordOf(ModuleObj(v->mno)));
    node_rec* check = NewNodeOf(nd_sproc, pcO::java.voidType);
    check->sub = sp_checkclinit;
    check->nflags = kStageCheck;
    check->r = typeNode;
    node_rec* value = nullptr;
    if (t->mode == ty_pointer) {
      value = NullOf(t);
    } else if (v->val != nullptr) {
      value = NewNodeOf(nd_value, t);
      value->CopyNode(v->val);
      value->next = nullptr;
    } else {
      value = NewZeroConstant(t);
    }
    n->mode = nd_replace;
    n->obj = nullptr;
    n->sub = su_none;
    n->l = check;
    n->r = value;
    return;
  }
  if (t->mode == ty_pointer) {
    n->CopyNode(nc::Nil(pcO::java.nullConst->val));
    n->next = nullptr;
    n = NewCast(n, t);
  } else if (v->val != nullptr && !pcK::IsFakeObjectType(t)) {
    n->CopyNode(v->val);
    n->next = nullptr;
  } else {
    n = NewZeroConstant(t);
  }
}

void RewriteFieldRead(node_rec*& n) {
  object_rec* f = n->obj;
  if (f == nullptr || !IsDeadField(f)) return;
  struct_rec* t = nc::Nil(n->type);
  if (IsFinalReceiverField(n)) {
    if (t->mode == ty_pointer) {
      n->CopyNode(nc::Nil(pcO::java.nullConst->val));
      n->next = nullptr;
      n = NewCast(n, t);
    } else {
      n = NewZeroConstant(t);
    }
    return;
  }
  n->mode = nd_replace;
  n->obj = nullptr;
  n->sub = su_none;
  n->r = DefaultOf(t);
}

void RewriteAssign(node_rec*& a, bool asStatement) {
  object_rec* d = a->obj;
  bool field = false;
  bool throughFinal = false;
  if (d == nullptr && a->l != nullptr) {
    if (a->l->mode == nd_var) {
      d = a->l->obj;
    } else if (a->l->mode == nd_field) {
      d = a->l->obj;
      field = true;
      throughFinal = IsFinalReceiverField(a->l);
    }
  }
  if (d == nullptr || !IsDeadField(d)) return;
  if (!field || throughFinal) {
    node_rec* value = a->r;
    a->l = nullptr;
    a->obj = nullptr;
    if (asStatement) {
      a->mode = nd_eval;
      a->l = value;
      a->r = nullptr;
    } else {
      a = value;
    }
    return;
  }
  node_rec* designator = a->l;
  node_rec* deref = designator->l;
  NC_ASSERT(deref != nullptr && deref->mode == nd_deref);  // a field through a dereference
  MakeNullCheck(deref, deref->l);
  node_rec* value = a->r;
  if (asStatement) {
    designator->mode = nd_replace;
    designator->obj = nullptr;
    designator->nflags = 0;
    designator->sub = su_none;
    designator->type = value->type;
    designator->l = deref;
    designator->r = value;
    a->r = nullptr;
    a->mode = nd_eval;
    a->nflags = 0;
    a->obj = nullptr;
    a->l = designator;
  } else {
    a->mode = nd_replace;
    a->obj = nullptr;
    a->sub = su_none;
    a->type = value->type;
    a->nflags = 0;
    a->l = deref;
    a->r = value;
  }
}

bool HasLiveImplementation(std::int32_t k, object_rec* m) {
  if ((ClassOf(k).flags & kHalfLive) == 0) return false;
  if (HasAttr(ModuleObj(k), 16) || IsHostClass(k)) return true;
  if ((ClassOf(k).flags & kLive) != 0 && FindImplementation(ModuleObj(k), m) != nullptr) return true;
  for (std::int32_t d : ClassOf(k).subclasses)
    if (HasLiveImplementation(d, m)) return true;
  return false;
}

bool IsUnreachableVirtualCall(node_rec* n) {
  NC_ASSERT(n->mode == nd_call && n->l != nullptr && n->l->mode == nd_method);
  object_rec* m = nc::Nil(n->l->obj);
  node_rec* receiver = nc::Nil(n->l->l);
  if (ClassOf(m->mno).killed) return true;
  if (nc::Nil(receiver->type)->mode == ty_AA) return true;
  object_rec* k = ClassOfType(receiver->type);
  if (ClassOf(k->mno).killed) return true;
  return !HasLiveImplementation(k->mno, m);
}

void ImplementationsOf(std::int32_t k, object_rec* m, OCollector& found) {
  if ((ClassOf(k).flags & kHalfLive) == 0) return;
  if ((ClassOf(k).flags & kLive) != 0)
    if (object_rec* impl = FindImplementation(ModuleObj(k), m)) found.Add(impl);
  for (std::int32_t d : ClassOf(k).subclasses) ImplementationsOf(d, m, found);
}

void RewriteCall(node_rec*& n) {
  node_rec* d = n->obj == nullptr ? n->l : nullptr;
  object_rec* m = d != nullptr ? d->obj : n->obj;
  if (m == nullptr) return;
  if (m->mno >= 0 && ClassOf(m->mno).killed) {
    struct_rec* t = n->type;
    n->l = nullptr;
    n->r = nullptr;
    n->obj = nullptr;
    if (t == nullptr || t->mode == ty_void) {
      n->mode = nd_null;
      n->sub = su_none;
      n->type = pcO::java.voidType;
    } else {
      node_rec* def = DefaultOf(t);
      node_rec* next = n->next;
      n->CopyNode(def);
      n->next = next;
    }
    return;
  }
  if (d != nullptr) {
    NC_ASSERT(d->mode == nd_method);  // a call through a method designator
    if (IsUnreachableVirtualCall(n)) {
      struct_rec* t = n->type;
      MakeNullCheck(d, d->l);
      n = FatalAfter(d, t);
      return;
    }
    MarkRootMethod(m);
    if (s.firstPass) {
      object_rec* r = ClassOfType(nc::Nil(d->l)->type);
      if ((m->xtags & 0x10) != 0 || (r->xtags & 0x10) != 0) {
        if (!IsDead(m)) CountCallSite(m);
      } else {
        OCollector impls;
        ImplementationsOf(r->mno, m, impls);
        impls.ForEach([](object_rec* x) { CountCallSite(x); });
      }
    }
    return;
  }
  if (m->mode == ob_xproc && IsDead(m) && (m->xtags & 0x40) == 0) {
    node_rec* receiver = n->r;
    if (receiver != nullptr) receiver->next = nullptr;
    struct_rec* t = n->type;
    MakeNullCheck(n, receiver);
    n = FatalAfter(n, t);
    return;
  }
  if (s.firstPass) CountCallSite(m);
}

void RewriteIf(node_rec*& n, bool asStatement) {
  RewriteExpr(n->l, false);
  if (n->r == nullptr) return;
  if (asStatement) {
    RewriteStatements(n->r->l);
    RewriteStatements(n->r->r);
  } else {
    RewriteExpr(n->r->l, false);
    RewriteExpr(n->r->r, false);
  }
}

// An expression of a class type whose class can have no instance yields
// null after it is evaluated.
void ApplyReferenceRule(node_rec*& n) {
  if (n == nullptr) return;
  struct_rec* t = n->type;
  if (t == nullptr || t->mode != ty_pointer || t->base == nullptr || t->base->mode != ty_record) return;
  if (t->mno < 0 || t->mno >= ModuleCount()) return;
  if ((ClassOf(t->mno).flags & kHalfLive) != 0 || IsConstantValue(n)) return;
  node_rec* r = NewNodeOf(nd_replace, t);
  node_rec* next = n->next;
  n->next = nullptr;
  r->l = n;
  r->r = NullOf(t);
  r->next = next;
  n = r;
}

void RewriteExpr(node_rec*& n, bool destination) {
  if (n == nullptr) return;
  switch (n->mode) {
    case nd_var:
      if (!destination) RewriteVarRead(n);
      break;
    case nd_field:
      RewriteExpr(n->l, destination);
      if (!destination) RewriteFieldRead(n);
      break;
    case nd_index:
      RewriteExpr(n->l, destination);
      RewriteExpr(n->r, false);
      if (n->l != nullptr && n->l->mode == nd_var && n->l->obj != nullptr && (n->l->obj->xtags & kStringPool) != 0)
        MarkStringUsed(n->l->obj, n->r);
      break;
    case nd_deref:
    case nd_method:
      RewriteExpr(n->l, false);
      break;
    case nd_guard:
    case nd_unary:
    case nd_lconv:
      RewriteExpr(n->l, destination);
      break;
    case nd_binary:
      RewriteExpr(n->l, IsCompoundAssign(n->sub));
      RewriteExpr(n->r, false);
      break;
    case nd_replace:
      RewriteExpr(n->l, false);
      RewriteExpr(n->r, destination);
      break;
    case nd_aggregate:
      RewriteExprList(n->l);
      break;
    case nd_sproc:
      RewriteExprList(n->r);
      if (n->sub == sp_checkclinit && (n->nflags & kStageCheck) != 0 && n->r != nullptr && n->r->type != nullptr &&
          n->r->type->mno >= 0 && !IsStatic(n->r->type->mno)) {
        n->r = nullptr;
        n->mode = nd_null;
        n->sub = su_none;
      }
      break;
    case nd_call:
      RewriteExpr(n->l, false);
      RewriteExprList(n->r);
      RewriteCall(n);
      break;
    case nd_assign:
      RewriteExpr(n->l, true);
      RewriteExpr(n->r, false);
      RewriteAssign(n, false);
      break;
    case nd_if:
      RewriteIf(n, false);
      break;
    case nd_type:
    case nd_value:
      return;
    default:
      RewriteStatements(n);
      return;
  }
  if (!destination) ApplyReferenceRule(n);
}

void RewriteStatement(node_rec*& n) {
  switch (n->mode) {
    case nd_assign:
      RewriteExpr(n->l, true);
      RewriteExpr(n->r, false);
      RewriteAssign(n, true);
      break;
    case nd_call:
    case nd_sproc:
    case nd_binary:
    case nd_unary:
      RewriteExpr(n, false);
      break;
    case nd_eval:
    case nd_return:
      RewriteExpr(n->l, false);
      break;
    case nd_throw:
      RewriteExpr(n->r, false);
      break;
    case nd_if:
      RewriteIf(n, true);
      break;
    case nd_case:
      RewriteExpr(n->l, false);
      if (n->r != nullptr) {
        for (node_rec* b = n->r->l; b != nullptr; b = b->next) RewriteStatements(b->r);
        RewriteStatements(n->r->r);
      }
      break;
    case nd_while:
      RewriteExpr(n->l, false);
      RewriteStatements(n->r);
      break;
    case nd_repeat:
      RewriteExpr(n->r, false);
      RewriteStatements(n->l);
      break;
    case nd_for:
      if (n->l != nullptr) {
        RewriteExpr(n->l->l, false);
        RewriteExpr(n->l->r, false);
      }
      RewriteStatements(n->r);
      break;
    case nd_loop:
    case nd_block:
    case nd_catch:
      RewriteStatements(n->r);
      break;
    case nd_finally:
    case nd_except:
      RewriteStatements(n->l);
      RewriteStatements(n->r);
      break;
    case nd_synchron:
      RewriteExpr(n->l, false);
      RewriteStatements(n->r);
      break;
    default:
      break;
  }
}

void RewriteProcBody(object_rec* p) {
  if (p->mode == ob_eproc || (p->xtags & (0x400 | kNotGenerated)) != 0 || p->val == nullptr) return;
  RewriteStatements(p->val->r);
}

void RewriteModule(object_rec* k) {
  s.currentClass = k;
  ForEachProcOfClass(k, RewriteProcBody);
  if (k->val != nullptr) RewriteStatements(k->val->r);
  s.currentClass = nullptr;
}

}  // namespace

void RewriteAllModules(bool first) {
  for (std::int32_t m = 0; m < ModuleCount(); ++m)
    if (!IsDead(ModuleObj(m)) && LoadModuleHook != nullptr) LoadModuleHook(m);
  s.firstPass = first;
  std::int32_t done = 0;
  for (std::int32_t m = 0; m < ModuleCount(); ++m) {
    if (IsDead(ModuleObj(m)) || IsHostClass(m)) continue;
    bool reader = pcO::IOEntry(m) != nullptr;
    if (reader) pcO::LoadModuleProcs(m);
    RewriteModule(ModuleObj(m));
    if (reader) pcO::DropModuleReader(m);
    ++done;
    ShowProgress(s.reachedClasses == 0 ? 0.0 : static_cast<double>(done) / s.reachedClasses);
  }
}

void MarkSingleCallSites() {
  for (const auto& [x, count] : s.callSites)
    if (count == 1 && x->mno >= 0 && !IsDead(ModuleObj(x->mno))) SetAttr(x, 24);
}

bool IsDeadField(object_rec* x) {
  if (s.noFields || (x->xtags & 0x2000) != 0) return false;
  if (x->mode != ob_field && !(x->mode == ob_var && (x->xtags & 0x8) != 0)) return false;
  if (x->mno < 0 || x->mno >= ModuleCount()) return false;
  if (ClassOf(x->mno).killed) return true;
  // What the host's code reads and writes is unknown here.
  if (IsHostClass(x->mno)) return false;
  return (Attrs(x) & 0xC0000000u) != 0xC0000000u;
}

object_rec* FindImplementation(object_rec* k, object_rec* m) {
  object_rec* found = InheritedFrom(RecordOf(k), m);
  if (found == nullptr || found->mode != ob_xproc || (found->xtags & (kNotGenerated | 0x400 | 0x2)) != 0) return nullptr;
  return found;
}

const std::vector<bool>* StringUseOf(std::int32_t m) {
  auto it = s.stringUse.find(m);
  return it == s.stringUse.end() ? nullptr : &it->second;
}

}  // namespace Reviz
