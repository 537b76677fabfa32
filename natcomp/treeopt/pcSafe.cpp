// Stack allocation: the entry of the escape analysis for one method, the
// rewriting of its eligible allocations, note 337 and the lock elision.
#include "natcomp/treeopt/pcSafe.h"

#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcConst.h"
#include "natcomp/treeopt/pcMix.h"
#include "natcomp/util/Commands.h"
#include "natcomp/util/Module.h"

namespace pcSafe {

using namespace pcK;

namespace {

constexpr std::int32_t kNoteStackObject = 337;

bool Option(const char* name) { return nc::Nil(xiEnv::config)->OptionValue(nc::Chars(name)); }

// The log entry of an allocation, NIL when none was made.
NNLIST_REC* LogEntry(const State& st, node_rec* alloc) {
  for (NNLIST_REC* e = st.log; e != nullptr; e = e->next)
    if (e->node == alloc) return e;
  return nullptr;
}

object_rec* NewTemporary(object_rec* proc, struct_rec* type, const TPOS& pos) {
  struct_rec* scope = nc::Nil(proc->type);
  object_rec* temp = pcMix::NewTempObject(type, ob_var, scope, scope->locals);
  temp->pos = pos;
  pcMix::MakeTempName(temp, "stk_alloc", "");
  return temp;
}

// ARRAY [0..n-1] OF the open array's element type.
struct_rec* FixedArrayType(struct_rec* open, node_rec* length, object_rec* proc) {
  struct_rec* t = nullptr;
  pcO::NewStructE(t, ty_array);
  t->base = open->base;
  t->obj = open->obj;
  t->lang = open->lang;
  t->mno = proc->mno;
  t->inx = open->inx;
  value_rec* factory = nc::Nil(pcK::value);
  t->min = nc::Nil(factory->new_value(length->pos, length->type));
  t->min->set_integer(0);
  t->max = nc::Nil(factory->new_value(length->pos, length->type));
  t->max->binary(sb_minus, length->val, pcConst::st.one);
  t->len = length->val->get_cardinal();
  return t;
}

void Report(const State& st, node_rec* alloc, object_rec* proc, object_rec* temp) {
  StackNote note = NoteFor(st, alloc, alloc->type, proc);
  if (pcConst::st.allWarnings || note.level == 0)
    pcConst::Note(temp->pos, kNoteStackObject, {note.type, note.target, note.method});
}

// Whether t is a reference to an array.
bool IsArrayReference(struct_rec* t) {
  return t != nullptr && t->mode == ty_pointer && t->base != nullptr &&
         (t->base->mode == ty_array_of || t->base->mode == ty_array);
}

// Turns an allocation of a group that stays in the method into a frame
// allocation; the temporary made, NIL when none was needed.
object_rec* Rewrite(const State& st, node_rec* n, object_rec* proc) {
  NC_ASSERT(n->mode == nd_sproc && n->sub == sp_jnew);
  struct_rec* ptr = nc::Nil(n->type);
  NC_ASSERT(ptr->mode == ty_pointer);
  struct_rec* t = nc::Nil(ptr->base);
  if (t->mode == ty_array_of) {
    node_rec* length = nc::Nil(n->r);
    if (length->mode != nd_value) {
      // The code generator makes frame arrays of run-time length for one
      // dimension only: new T[n][] stays on the heap.
      if ((n->nflags & nf_in_loop) == 0 && !IsArrayReference(t->base)) n->nflags |= nf_stack_array;
      return nullptr;
    }
    if (nc::Nil(length->val)->is_neg()) return nullptr;
    struct_rec* fixed = FixedArrayType(t, length, proc);
    n->sub = sp_jstacknew;
    node_rec* var = NewNodeOf(n->pos, nd_var, fixed);
    object_rec* temp = NewTemporary(proc, fixed, n->pos);
    var->obj = temp;
    n->r = var;
    Report(st, n, proc, temp);
    return temp;
  }
  NC_ASSERT(t->mode == ty_record);
  n->sub = sp_jstacknew;
  node_rec* var = NewNodeOf(n->pos, nd_var, t);
  object_rec* temp = NewTemporary(proc, t, n->pos);
  var->obj = temp;
  n->r = var;
  Report(st, n, proc, temp);
  return temp;
}

// The variable an assignment stores into, NIL when it stores elsewhere.
object_rec* AssignedVariable(node_rec* a) {
  if (a->obj != nullptr) return a->obj;
  if (a->l != nullptr && a->l->mode == nd_var) return a->l->obj;
  return nullptr;
}

// Whether a value assigned to a variable is a frame object.
bool IsStackValue(node_rec* r) {
  if (r != nullptr && r->mode == nd_replace) r = r->r;
  while (r != nullptr && ((r->mode == nd_unary && (r->sub == su_conv || r->sub == su_cast)) || r->mode == nd_guard))
    r = r->l;
  if (r == nullptr) return false;
  if (r->mode == nd_sproc) return r->sub == sp_jstacknew || (r->nflags & nf_stack_array) != 0;
  return r->mode == nd_var && r->obj != nullptr && (r->obj->marks & mark_stack_only) != 0;
}

// Splices the bodies of the synchronized statements whose lock can only
// be a frame object into their lists.
void DissolveLocks(node_rec* n) {
  for (; n != nullptr; n = n->next) {
    if (n->mode == nd_synchron && n->l != nullptr && n->l->mode == nd_var && n->l->obj != nullptr &&
        (n->l->obj->marks & mark_stack_only) != 0) {
      node_rec* body = n->r;
      n->mode = nd_null;
      n->nflags = 0;
      n->l = nullptr;
      n->r = nullptr;
      n->obj = nullptr;
      if (body != nullptr) {
        node_rec* last = body;
        while (last->next != nullptr) last = last->next;
        last->next = n->next;
        n->next = body;
      }
      continue;
    }
    if (n->mode == nd_goto || n->mode == nd_exit) continue;
    DissolveLocks(n->l);
    if (pcMix::EntersSecond(n)) DissolveLocks(n->r);
  }
}

void ElideLocks(object_rec* proc) {
  struct_rec* pt = nc::Nil(proc->type);
  node_rec* body = nc::Nil(proc->val)->r;
  // A parameter first holds the caller's object.
  for (object_rec* p = pcMix::NextObject(pt->members); p != nullptr; p = p->next) p->marks |= mark_heap_possible;
  bool changedAny = false;
  for (bool changed = true; changed;) {
    changed = false;
    pcMix::AllNodesSatisfy(body, [&](node_rec* a) {
      if (a->mode != nd_assign) return true;
      object_rec* v = AssignedVariable(a);
      if (v == nullptr || !pcMix::IsParamOrLocal(pt, v) || (v->marks & mark_heap_possible) != 0) return true;
      if (IsStackValue(a->r)) {
        if ((v->marks & mark_stack_only) == 0) {
          v->marks |= mark_stack_only;
          changed = true;
        }
      } else {
        v->marks = (v->marks | mark_heap_possible) & ~mark_stack_only;
        changed = true;
      }
      return true;
    });
    changedAny = changedAny || changed;
  }
  if (changedAny) DissolveLocks(body);
  for (object_rec* o = pt->members; o != nullptr; o = o->next) o->marks &= ~(mark_stack_only | mark_heap_possible);
  for (object_rec* o = pt->locals; o != nullptr; o = o->next) o->marks &= ~(mark_stack_only | mark_heap_possible);
}

}  // namespace

StackNote NoteFor(const State& st, node_rec* alloc, struct_rec* allocated, object_rec* proc) {
  StackNote note;
  std::int32_t pointers = 0;
  std::int32_t arrays = 0;
  struct_rec* t = allocated;
  for (; t != nullptr; t = t->base) {
    if (t->mode == ty_pointer) ++pointers;
    else if (t->mode == ty_array_of) ++arrays;
    else break;
  }
  note.type.assign(static_cast<std::size_t>(pointers), '*');
  note.type += t != nullptr && t->obj != nullptr && t->obj->name != nullptr ? std::string(t->obj->name->Text()) : "<???_type>";
  for (std::int32_t i = 0; i < arrays; ++i) note.type += "[]";
  NNLIST_REC* e = LogEntry(st, alloc);
  note.target = e != nullptr ? e->text : "<no_named>";
  note.level = e != nullptr ? e->level : -1;
  nc::String ext = nc::Nil(proc)->ExtName(true, false);
  note.method = ext != nullptr ? std::string(ext->Text()) : "";
  return note;
}

object_rec* MarkStackAlloc(object_rec* proc) {
  nc::Nil(proc);
  if (!Option("GENSTACKALLOC")) return nullptr;
  State st;
  st.topLevel = proc;
  GRPLIST_REC* groups = nullptr;
  AnalyseProc(st, proc, groups);
  object_rec* first = nullptr;
  for (GRPLIST_REC* g = groups; g != nullptr; g = g->next) {
    if (g->escapes || g->returned) continue;
    for (IRLIST_REC* m = g->members; m != nullptr; m = m->next) {
      auto* n = dynamic_cast<node_rec*>(m->item);
      if (n == nullptr) continue;
      NC_ASSERT(n->mode == nd_sproc && n->sub == sp_jnew);
      object_rec* temp = Rewrite(st, n, proc);
      if (first == nullptr) first = temp;
    }
  }
  ClearMarks(proc);
  pcMix::gc();
  if (first != nullptr && st.synchronized) ElideLocks(proc);
  Scratch().Reset();
  return first;
}

node_rec* NewNodeOf(const TPOS& pos, std::uint8_t mode, struct_rec* type) {
  // Made where the store makes the nodes of the trees it joins: the class
  // region while a class is compiled, so that the node goes with the
  // class's trees instead of staying for the rest of the compilation.
  auto* n = pcK::NewRecord<node_rec>();
  pcMix::InitNode(n, pos, mode, type);
  return n;
}

void Set() { nc::Nil(xiEnv::config)->NewOption(nc::Chars("GENSTACKALLOC"), false, -1); }

void gc() { Scratch().Reset(); }

void Init() {
  NC_INIT_ONCE();
  pcMix::Init();
  pcO::Init();
  pcJCA::Init();
  ParseKnownSafe();
  Commands::Register("pcSafe", "gc", gc);
}

}  // namespace pcSafe
