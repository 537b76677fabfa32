// The helper library of the tree passes.
#include "natcomp/treeopt/pcMix.h"

#include <cstdio>
#include <string>
#include <map>
#include <unordered_map>

#include "natcomp/model/pcO.h"
#include "natcomp/util/Commands.h"
#include "natcomp/util/Module.h"

namespace pcMix {

using namespace pcK;

std::int16_t tempCounter = 0;

namespace {

// Cached record types of the Java library (NIL until found).
struct_rec* objectType = nullptr;
struct_rec* cloneableType = nullptr;
struct_rec* serializableType = nullptr;

// The descriptor store, keyed by the procedure's identity, and the most
// recently found descriptor.
std::map<object_rec*, PROC_DESC*> procDescs;
PROC_DESC* lastDesc = nullptr;

// State of the receiver-return analysis.
struct ReceiverAnalysis {
  object_rec* proc = nullptr;
  object_rec* receiver = nullptr;
  bool seen = false;
};
ReceiverAnalysis analysis;

bool IsProc(const object_rec* o) { return o != nullptr && IsProcMode(o->mode); }

// The record type of a class found by name in the global scope: the class
// object's type, its class pointer type, that pointer's base.
struct_rec* FindClassRecord(const char* name) {
  object_rec* cls = pcO::FindGlobal(nc::Chars(name));
  if (cls == nullptr || cls->type == nullptr || cls->type->inx == nullptr) return nullptr;
  return cls->type->inx->base;
}

struct_rec* Cached(struct_rec*& slot, const char* name) {
  if (slot == nullptr) slot = FindClassRecord(name);
  return slot;
}

struct_rec* StripPointerLevels(struct_rec* t) {
  while (t != nullptr && t->mode == ty_pointer) t = t->base;
  return t;
}

// The module object of a record type's class, NIL when the path breaks.
object_rec* ClassOf(struct_rec* rec) {
  if (rec == nullptr || rec->obj == nullptr) return nullptr;
  struct_rec* host = rec->obj->host;
  if (host != nullptr && host->mode == ty_module && host->obj != nullptr) return host->obj;
  if (rec->mno >= 0 && static_cast<std::size_t>(rec->mno) < mods.size()) return mods[static_cast<std::size_t>(rec->mno)];
  return nullptr;
}

bool IsInterfaceRecord(struct_rec* rec) {
  if (rec == nullptr || rec->mode != ty_record) return false;
  object_rec* cls = ClassOf(rec);
  return (cls != nullptr && (cls->xtags & 0x200) != 0) || (rec->obj != nullptr && (rec->obj->xtags & 0x200) != 0);
}

// The base of a record, completing the module's symbol data first when the
// link is still empty.
struct_rec* BaseOf(struct_rec* rec) {
  if (rec->base == nullptr && rec->mno >= 0) pcO::CompleteModuleRead(rec->mno);
  return rec->base;
}

bool InterfaceListHas(struct_rec* rec, struct_rec* target) {
  for (struct_rec* t = rec; t != nullptr; t = BaseOf(t)) {
    if (t->mno >= 0) pcO::CompleteModuleRead(t->mno);
    for (usage_rec* u = t->use; u != nullptr; u = u->next) {
      struct_rec* it = u->obj == nullptr ? nullptr : u->obj->type;
      if (it == nullptr) continue;
      if (it == target || InterfaceListHas(it, target)) return true;
    }
  }
  return false;
}

// The procedure a call calls: its object, else its designator's object.
object_rec* CalledProc(node_rec* call) {
  if (call->obj != nullptr) return call->obj;
  return call->l != nullptr ? call->l->obj : nullptr;
}

// ---------------------------------------------------------------------------
// Local-variable analysis

struct Assigned {
  object_rec* var = nullptr;  // a variable assigned from
  node_rec* node = nullptr;   // or an expression
};

struct Tracked {
  object_rec* var = nullptr;
  std::vector<Assigned> values;  // latest first
};

struct LocalsAnalysis {
  std::vector<Tracked> tracked;  // last declared first
  std::unordered_map<object_rec*, std::size_t> index;

  Tracked* Find(object_rec* o) {
    auto it = index.find(o);
    return it == index.end() ? nullptr : &tracked[it->second];
  }

  void Record(node_rec* assign) {
    object_rec* v = assign->obj;
    if (v == nullptr && assign->l != nullptr && assign->l->mode == nd_var) v = assign->l->obj;
    if (v == nullptr) return;
    v->marks &= ~mark_never_assigned;
    Tracked* t = Find(v);
    if (t == nullptr) return;
    node_rec* value = assign->r == nullptr ? nullptr : StripConversions(assign->r, 0);
    while (value != nullptr && value->mode == nd_sproc && value->sub == sp_lighticast) value = value->r;
    if (value == nullptr) return;
    Assigned a;
    if (value->mode == nd_var && value->obj != nullptr) a.var = value->obj;
    else a.node = value;
    t->values.insert(t->values.begin(), a);
  }

  void Walk(node_rec* n, int depth) {
    for (; n != nullptr; n = n->next) {
      switch (n->mode) {
        case nd_call:
          Walk(n->l, depth);
          Walk(n->r, depth);
          if (depth >= 1) n->nflags |= nf_in_handler;
          else n->nflags &= ~nf_in_handler;
          break;
        case nd_assign:
          Walk(n->r, depth);
          Walk(n->l, depth);
          Record(n);
          break;
        case nd_except:
          Walk(n->l, depth);
          Walk(n->r, depth + 1);
          break;
        case nd_throw:
          Walk(n->r, depth + 1);
          break;
        case nd_return:
          Walk(n->l, depth);
          break;
        case nd_exit:
        case nd_goto:
          break;
        default:
          Walk(n->l, depth);
          Walk(n->r, depth);
          break;
      }
    }
  }

  // The one class every value of the variable can have; NIL when there is
  // none or it cannot be told.
  struct_rec* Resolve(Tracked& t) {
    t.var->marks |= mark_visiting;
    struct_rec* result = nullptr;
    for (const Assigned& a : t.values) {
      struct_rec* offer = nullptr;
      if (a.node != nullptr) {
        if (a.node->mode == nd_value) continue;
        if (IsFreshObject(a.node) || (a.node->type != nullptr && HasExactStaticType(a.node->type))) offer = a.node->type;
        else return nullptr;
      } else {
        object_rec* v = a.var;
        if ((v->marks & mark_visiting) != 0) continue;
        if ((v->marks & mark_exact_class) != 0 && Find(v) == nullptr) {
          offer = dynamic_cast<struct_rec*>(nc::Guard<pcO::eobject_rec>(v)->extra);
        } else if (Tracked* other = Find(v)) {
          offer = (v->marks & mark_exact_class) != 0 ? dynamic_cast<struct_rec*>(v->extra) : Resolve(*other);
        } else if (v->type != nullptr && HasExactStaticType(v->type)) {
          offer = v->type;
        } else {
          return nullptr;
        }
      }
      if (offer == nullptr) return nullptr;
      if (result == nullptr) result = offer;
      else if (offer != result) return nullptr;
    }
    return result;
  }
};

bool CheckReturn(node_rec* n) {
  if (n->mode != nd_return) return true;
  object_rec* p = analysis.proc;
  if (p->val == nullptr || n->r != p->val->r) return true;
  node_rec* v = n->l == nullptr ? nullptr : StripConversions(n->l, 0);
  if (v != nullptr && ((v->mode == nd_var && v->obj == analysis.receiver && v->obj != nullptr) ||
                       (v->mode == nd_call && CalledProc(v) == p))) {
    analysis.seen = true;
    return true;
  }
  pcO::SetObjAttr(p, 28);
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Arrays

void AppendNode(IRARR& arr, irobject_rec* item) {
  if (arr.items.empty()) arr.items.assign(32, nullptr);
  else if (static_cast<std::size_t>(arr.count) == arr.items.size()) arr.items.resize(arr.items.size() * 2, nullptr);
  arr.items[static_cast<std::size_t>(arr.count++)] = item;
}

void ClearArray(IRARR& arr) {
  arr.items.clear();
  arr.items.shrink_to_fit();
  arr.count = 0;
}

// ---------------------------------------------------------------------------
// Nodes, lists and objects

void InitNode(node_rec* n, const TPOS& pos, std::uint8_t mode, struct_rec* type) {
  nc::Nil(n);
  n->mode = mode;
  n->type = type;
  n->pos = pos;
  n->sub = su_none;
  n->nflags = 0;
  n->obj = nullptr;
  n->next = nullptr;
  n->l = nullptr;
  n->r = nullptr;
  n->val = nullptr;
}

node_rec* NewNode(const TPOS& pos, std::uint8_t mode, struct_rec* type) {
  node_rec* n = nullptr;
  pcO::NewNodeNoPos(n, mode);
  InitNode(n, pos, mode, type);
  n->end = pcK::NullPos();
  return n;
}

void AppendStatement(node_rec*& list, node_rec* stmt) {
  if (stmt == nullptr) return;
  if (list == nullptr) {
    list = stmt;
    return;
  }
  node_rec* prev = nullptr;
  node_rec* last = list;
  while (last->next != nullptr) {
    prev = last;
    last = last->next;
  }
  if (last->mode == nd_goto && last->l == stmt) {
    NC_ASSERT(stmt->mode == nd_label);
    if (prev == nullptr) list = stmt;
    else prev->next = stmt;
    return;
  }
  last->next = stmt;
}

object_rec* NextObject(object_rec* o) { return o == nullptr ? nullptr : o->next; }

bool IsParamOrLocal(struct_rec* procType, object_rec* o) {
  nc::Nil(procType);
  for (object_rec* p = NextObject(procType->members); p != nullptr; p = p->next)
    if (p == o) return true;
  for (object_rec* p = procType->locals; p != nullptr; p = p->next)
    if (p == o) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Walking trees

bool AllNodesSatisfy(node_rec* tree, const NodeTest& test) {
  for (node_rec* n = tree; n != nullptr; n = n->next) {
    switch (n->mode) {
      case nd_assign:
        if (!AllNodesSatisfy(n->r, test) || !AllNodesSatisfy(n->l, test)) return false;
        break;
      case nd_return:
        if (!AllNodesSatisfy(n->l, test)) return false;
        break;
      case nd_exit:
      case nd_goto:
        break;
      case nd_reraise:
      case nd_activate:
      case nd_retry:
        // The second operand names the exception region they act on.
        if (!AllNodesSatisfy(n->l, test)) return false;
        break;
      default:
        if (!AllNodesSatisfy(n->l, test) || !AllNodesSatisfy(n->r, test)) return false;
        break;
    }
    if (!test(n)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Temporaries

object_rec* NewTempObject(struct_rec* type, std::uint8_t mode, struct_rec* scope, object_rec*& locals) {
  nc::Nil(scope);
  object_rec* o = nullptr;
  pcO::NewObjectNoPos(o, mode);
  o->mno = scope->mno;
  o->lev = scope->obj == nullptr ? 0 : static_cast<std::uint8_t>(scope->obj->lev + (IsProc(scope->obj) ? 1 : 0));
  o->type = type;
  o->host = scope;
  o->tags = 0;
  o->marks = mark_used;
  o->pos = NullPos();
  o->end = NullPos();
  o->optSlot = -1;
  char name[16];
  std::snprintf(name, sizeof name, "&&%.8X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(o)));
  o->name = nc::StrOf(name);
  o->next = nullptr;
  if (locals == nullptr) {
    locals = o;
  } else {
    object_rec* last = locals;
    while (last->next != nullptr) last = last->next;
    last->next = o;
  }
  return o;
}

void MakeTempName(object_rec* o, std::string_view prefix, std::string_view name) {
  nc::Nil(o);
  // The counter prints as the unsigned value of its sign extension: up to
  // ten digits, all of which the name keeps.
  std::uint32_t number = static_cast<std::uint32_t>(static_cast<std::int32_t>(tempCounter));
  std::string text;
  text.reserve(prefix.size() + name.size() + 13);
  text.append(prefix).append(name).append("_#").append(std::to_string(number));
  o->name = nc::StrOf(text);
  tempCounter = static_cast<std::int16_t>(tempCounter + 1);
}

// ---------------------------------------------------------------------------
// Procedure descriptors

PROC_DESC* FindProcDesc(object_rec* proc) {
  nc::Nil(proc);
  if (lastDesc != nullptr && lastDesc->proc == proc) return lastDesc;
  PROC_DESC*& d = procDescs[proc];
  if (d == nullptr) {
    d = nc::New<PROC_DESC>();
    d->proc = proc;
  }
  lastDesc = d;
  return d;
}

// ---------------------------------------------------------------------------
// Type reasoning

struct_rec* ObjectClassType() { return Cached(objectType, "java/lang/Object"); }

bool IsJavaPrimitiveMode(std::uint8_t mode) {
  switch (mode) {
    case ty_shortint: case ty_integer: case ty_longint: case ty_longlongint:
    case ty_real: case ty_longreal: case ty_boolean: case ty_uchar:
      return true;
    default:
      return false;
  }
}

bool HasExactStaticType(struct_rec* t) {
  int arrays = 0;
  while (t != nullptr && (t->mode == ty_pointer || t->mode == ty_array_of)) {
    if (t->mode == ty_array_of) ++arrays;
    t = t->base;
  }
  if (t == nullptr) return false;
  if (t->mode == ty_record) {
    object_rec* cls = ClassOf(t);
    return cls != nullptr && (cls->xtags & 0x10) != 0;
  }
  return arrays > 0 && IsJavaPrimitiveMode(t->mode);
}

int IsSubclass(struct_rec* a, struct_rec* b) {
  a = StripPointerLevels(a);
  b = StripPointerLevels(b);
  if (b == nullptr) return -1;
  struct_rec* obj = ObjectClassType();
  if (obj != nullptr && b == obj) return 1;
  if (b->mode != ty_record) return -1;
  if (IsInterfaceRecord(b)) return ImplementsInterface(a, b);
  if (a == nullptr || a->mode != ty_record) return 0;
  for (struct_rec* t = a; t != nullptr; t = BaseOf(t))
    if (t == b) return 1;
  return 0;
}

int ImplementsInterface(struct_rec* a, struct_rec* b) {
  struct_rec* cloneable = Cached(cloneableType, "java/lang/Cloneable");
  struct_rec* serializable = Cached(serializableType, "java/io/Serializable");
  if (cloneable == nullptr || serializable == nullptr) return -1;
  a = StripPointerLevels(a);
  if (a == nullptr) return -1;
  if (a->mode == ty_array_of) return b == cloneable || b == serializable ? 1 : -1;
  if (a->mode != ty_record) return -1;
  if (b == nullptr || b->mode != ty_record || !IsInterfaceRecord(b)) return -1;
  // Every interface is itself.
  if (a == b) return 1;
  return InterfaceListHas(a, b) ? 1 : 0;
}

int ArrayTypeTest(struct_rec* a, value_rec* dims, struct_rec* b) {
  std::int32_t n = nc::Nil(dims)->get_cardinal();
  std::int32_t d = 0;
  while (a != nullptr && (a->mode == ty_pointer || a->mode == ty_array_of)) {
    if (a->mode == ty_array_of) ++d;
    a = a->base;
  }
  b = StripPointerLevels(b);
  if (a == nullptr || b == nullptr) return -1;
  struct_rec* obj = ObjectClassType();
  if (obj != nullptr && b == obj) {
    if (a->mode == ty_record) return d >= n ? 1 : 0;
    if (IsJavaPrimitiveMode(a->mode)) return d > n ? 1 : 0;
    return -1;
  }
  if (d != n) return 0;
  if (b->mode == ty_record) return a->mode == ty_record ? IsSubclass(a, b) : 0;
  if (IsJavaPrimitiveMode(b->mode)) return a == b || a->mode == b->mode ? 1 : 0;
  return -1;
}

bool IsFreshObject(node_rec* e) {
  node_rec* s = StripConversions(e, 0);
  if (s == nullptr) return false;
  switch (s->mode) {
    case nd_sproc:
      return s->sub == sp_jnew;
    case nd_call: {
      object_rec* p = CalledProc(s);
      return p != nullptr && (p->xtags & 0x40) != 0;
    }
    case nd_index:
      return s->type != nullptr && s->type->mode == ty_pointer && s->type->base != nullptr &&
             s->type->base->mode == ty_record && s->l != nullptr && s->l->mode == nd_var &&
             s->l->obj != nullptr && (s->l->obj->xtags & 0x20002000) == 0x20002000;
    default:
      return false;
  }
}

struct_rec* ExactClass(node_rec* e) {
  node_rec* s = StripConversions(e, 0);
  if (s == nullptr) return nullptr;
  if (s->mode == nd_var && s->obj != nullptr && s->obj->mode == ob_var && (s->obj->marks & mark_exact_class) != 0)
    return dynamic_cast<struct_rec*>(nc::Guard<pcO::eobject_rec>(s->obj)->extra);
  if (IsFreshObject(s)) return s->type;
  if (s->type != nullptr && HasExactStaticType(s->type)) return s->type;
  return nullptr;
}

int TypeTest(node_rec* e, value_rec* dims, struct_rec* target) {
  struct_rec* rec = StripPointerLevels(target);
  if (rec != nullptr && rec->mode == ty_record && rec->mno > 0 && static_cast<std::size_t>(rec->mno) < mods.size()) {
    object_rec* m = mods[static_cast<std::size_t>(rec->mno)];
    if (m != nullptr && (m->xtags & 0x4000000) != 0) return 0;
  }
  struct_rec* x = ExactClass(e);
  if (x == nullptr) return -1;
  int r = dims == nullptr ? IsSubclass(x, target) : ArrayTypeTest(x, dims, target);
  if (r == 1 && !IsFreshObject(e)) r = 2;
  return r;
}

// ---------------------------------------------------------------------------
// Looking through expressions

node_rec* StripConversions(node_rec* n, int mode) {
  for (;;) {
    while (n != nullptr && ((n->mode == nd_unary && (n->sub == su_conv || n->sub == su_cast)) || n->mode == nd_guard)) {
      if (n->l == nullptr || (n->l->type != nullptr && n->l->type->mode == ty_longlongint)) break;
      n = n->l;
    }
    while (n != nullptr && n->mode == nd_assign) n = n->r;
    if (n == nullptr || n->mode == nd_var) return n;
    if (n->mode == nd_replace && n->r != nullptr && n->r->mode == nd_var) return n->r;
    if (n->mode == nd_call && n->obj != nullptr && n->r != nullptr && (n->obj->xtags & 0x8) == 0 &&
        ReturnsReceiver(n->obj)) {
      if (mode == 1) n->nflags |= nf_through_receiver;
      else if (mode == 2) n->nflags &= ~nf_through_receiver;
      n = n->r;
      continue;
    }
    return n;
  }
}

bool ReturnsReceiver(object_rec* proc) {
  nc::Nil(proc);
  if ((proc->xtags & 0x8) != 0 || (proc->xtags & 0x4000000) != 0 || (proc->marks & mark_in_receiver_analysis) != 0)
    return false;
  if (pcO::GetObjAttr(proc, 28)) return false;
  if (pcO::GetObjAttr(proc, 29)) return true;
  if (proc->val == nullptr && IsProc(proc)) pcO::LoadProcBody(proc);
  node_rec* body = proc->val;
  if (body == nullptr || body->r == nullptr) return false;
  node_rec* stmts = body->r->mode == nd_block ? body->r->r : body->r;
  if (stmts == nullptr) return false;
  ReceiverAnalysis saved = analysis;
  analysis.proc = proc;
  analysis.receiver = proc->type == nullptr ? nullptr : NextObject(proc->type->members);
  // The seen flag carries over: an analysis nested in another (through a
  // returned call) starts with what the outer one saw.
  proc->marks |= mark_in_receiver_analysis;
  bool ok = AllNodesSatisfy(stmts, CheckReturn);
  bool seen = analysis.seen;
  proc->marks &= ~mark_in_receiver_analysis;
  analysis = saved;
  bool answer = ok && seen;
  if (answer) pcO::SetObjAttr(proc, 29);
  return answer;
}

// ---------------------------------------------------------------------------
// Local-variable analysis

void AnalyseLocals(object_rec* proc) {
  nc::Nil(proc);
  if ((proc->marks & mark_analysed) != 0) return;
  proc->marks |= mark_analysed;
  struct_rec* pt = proc->type;
  if (pt == nullptr) return;
  for (object_rec* p = NextObject(pt->members); p != nullptr; p = p->next)
    if (p->type != nullptr && p->type->mode == ty_pointer) p->marks |= mark_never_assigned;
  LocalsAnalysis a;
  for (object_rec* o = pt->locals; o != nullptr; o = o->next) {
    if (o->type == nullptr || (o->type->mode != ty_pointer && o->type->mode != ty_longlongint)) continue;
    nc::Guard<pcO::eobject_rec>(o);
    o->marks &= ~(mark_exact_class | mark_visiting);
    o->extra = nullptr;
    a.tracked.insert(a.tracked.begin(), Tracked{o, {}});
  }
  for (std::size_t i = 0; i < a.tracked.size(); ++i) a.index[a.tracked[i].var] = i;
  a.Walk(proc->val, 0);
  for (Tracked& t : a.tracked) {
    struct_rec* cls = a.Resolve(t);
    if (cls != nullptr) {
      t.var->marks |= mark_exact_class;
      t.var->extra = cls;
    }
    for (Tracked& u : a.tracked) u.var->marks &= ~mark_visiting;
  }
}

// ---------------------------------------------------------------------------
// Module commands

void dropObjectRecType() { objectType = nullptr; }

void dropProcDescs() {
  procDescs.clear();
  lastDesc = nullptr;
}

void gc() {
  analysis = ReceiverAnalysis{};
  dropObjectRecType();
  cloneableType = nullptr;
  serializableType = nullptr;
}

void init() {}

void Init() {
  NC_INIT_ONCE();
  pcO::Init();
  tempCounter = 0;
  gc();
  dropProcDescs();
  Commands::Register("pcMix", "dropObjectRecType", dropObjectRecType);
  Commands::Register("pcMix", "dropProcDescs", dropProcDescs);
  Commands::Register("pcMix", "gc", gc);
  Commands::Register("pcMix", "init", init);
}

}  // namespace pcMix
