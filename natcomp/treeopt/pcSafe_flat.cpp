// The flat-field check: private object fields of a class whose object
// could be embedded in the containing object (always one object of one
// size, set in every constructor, never escaping from the class's
// methods), reported on the information channel.
#include <string>

#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcMix.h"
#include "natcomp/treeopt/pcSafe.h"

namespace pcSafe {

using namespace pcK;

namespace {

constexpr std::uint32_t tag_candidate = 0x800000;

// Why a candidate was dropped.
struct ACTIONLOG : nc::Managed {
  std::int32_t value = 0;
  object_rec* method = nullptr;
  std::string text;
  ACTIONLOG* next = nullptr;
};

struct FFLISTEL : nc::Managed {
  object_rec* field = nullptr;
  std::int32_t size = -1;
  bool objectArray = false;  // an array of objects
  ACTIONLOG* actions = nullptr;
  bool initialised = false;
  FFLISTEL* next = nullptr;
};

FFLISTEL* candidates = nullptr;  // newest first
std::int32_t count = 0;          // fields that still carry the candidate tag

bool IsProcedure(const object_rec* o) { return o->mode == ob_proc || o->mode == ob_xproc || o->mode == ob_aux8; }

FFLISTEL* Candidate(object_rec* field) {
  for (FFLISTEL* c = candidates; c != nullptr; c = c->next)
    if (c->field == field) return c;
  NC_FAIL(nc::kAssertDefault);
}

void Drop(object_rec* field, std::int32_t value, object_rec* method, const char* text) {
  FFLISTEL* c = Candidate(field);
  auto* a = Scratch().Make<ACTIONLOG>();
  a->value = value;
  a->method = method;
  a->text = text;
  ACTIONLOG** tail = &c->actions;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = a;
  if ((field->tags & tag_candidate) != 0) {
    field->tags &= ~tag_candidate;
    --count;
  }
}

bool IsPrimitiveElement(std::uint8_t m) {
  switch (m) {
    case ty_shortint: case ty_integer: case ty_longint: case ty_longlongint: case ty_real: case ty_longreal:
    case ty_boolean: case ty_uchar:
      return true;
    default:
      return false;
  }
}

bool IsInterfaceClass(struct_rec* rec) {
  return rec->obj != nullptr && (rec->obj->xtags & 0x200) != 0;
}

// Whether the record is the class itself or one of its subtypes.  The
// record may be a class whose symbol data is read only up to its header
// (the type of a field that nothing else used): its base and interfaces
// are read on the way.
bool IsSubtypeOf(struct_rec* rec, struct_rec* cls) {
  return pcO::BaseChainContains(cls, rec) || (IsInterfaceClass(cls) && pcO::ImplementsInterface(cls, rec));
}

void FindCandidates(struct_rec* cls) {
  for (object_rec* f = cls->members; f != nullptr; f = f->next) {
    if (f->mode != ob_field || ((f->xtags & 0x2) == 0 && (f->tags & 0x4000000) == 0)) continue;
    bool fake = IsFakeObject(f);
    struct_rec* t = f->type;
    if (!fake && (t == nullptr || t->mode != ty_pointer)) continue;
    struct_rec* b = fake ? nullptr : nc::Nil(t->base);
    bool objectArray = b != nullptr && b->mode == ty_array_of && b->base != nullptr && b->base->mode == ty_pointer &&
                       b->base->base != nullptr && b->base->base->mode == ty_record;
    bool candidate = objectArray || fake ||
                     (b != nullptr && b->mode == ty_array_of && b->base != nullptr && IsPrimitiveElement(b->base->mode)) ||
                     (b != nullptr && b->mode == ty_record && !IsSubtypeOf(b, cls));
    if (!candidate) continue;
    auto* c = Scratch().Make<FFLISTEL>();
    c->field = f;
    c->objectArray = objectArray;
    c->next = candidates;
    candidates = c;
    f->tags |= tag_candidate;
    ++count;
  }
}

// 1 and the number of fields declared along the record's base chain.
std::int32_t SizeFromFields(struct_rec* rec) {
  std::int32_t size = 1;
  for (struct_rec* t = rec; t != nullptr && t->mode == ty_record;) {
    for (object_rec* f = t->members; f != nullptr; f = f->next)
      if (f->mode == ob_field) ++size;
    if (t->base == nullptr && t->mno >= 0) pcO::CompleteModuleRead(t->mno);
    t = t->base;
  }
  return size;
}

struct_rec* RecordBehind(struct_rec* t) {
  while (t != nullptr && t->mode == ty_pointer) t = t->base;
  return t != nullptr && t->mode == ty_record ? t : nullptr;
}

// The size of the object an assignment stores: 0 for NIL, -1 when it
// cannot be told.
std::int32_t AssignedSize(node_rec* r) {
  while (r != nullptr && r->mode == nd_sproc && r->sub == sp_lighticast) r = r->r;
  if (r == nullptr) return -1;
  auto exactRecord = [](node_rec* v) -> struct_rec* {
    if (v == nullptr || v->mode != nd_var || v->obj == nullptr || (v->obj->marks & mark_bound) == 0) return nullptr;
    return RecordBehind(dynamic_cast<struct_rec*>(v->obj->extra));
  };
  struct_rec* exact = r->mode == nd_replace ? exactRecord(r->r) : exactRecord(pcMix::StripConversions(r, 0));
  if (exact != nullptr) return SizeFromFields(exact);
  if (r->mode == nd_call && r->obj != nullptr && (r->obj->xtags & 0x40) != 0) {
    struct_rec* rec = RecordBehind(r->type);
    return rec != nullptr ? SizeFromFields(rec) : -1;
  }
  if (r->mode == nd_sproc && r->sub == sp_jnew && r->type != nullptr && r->type->mode == ty_pointer) {
    struct_rec* b = r->type->base;
    if (b != nullptr && b->mode == ty_record) return SizeFromFields(b);
    node_rec* len = r->r;
    if (len != nullptr && len->mode == nd_value && len->next == nullptr && len->val != nullptr)
      return len->val->get_cardinal();
    return -1;
  }
  if (r->mode == nd_value) return 0;
  return -1;
}

void ExamineAssignment(node_rec* a) {
  object_rec* field = a->l->obj;
  FFLISTEL* c = Candidate(field);
  c->initialised = true;
  std::int32_t size = AssignedSize(a->r);
  if (size == 0) {
    Drop(field, 0, nullptr, ":= NIL");
  } else if (size < 0) {
    Drop(field, -1, nullptr, ":= <smth. undefined>");
  } else if (c->size < 0) {
    if (c->objectArray && size >= 4) Drop(field, size, nullptr, ":= new Some_class[len / len>3]");
    else c->size = size;
  } else if (c->size != size) {
    Drop(field, size, nullptr, ":= another size object");
  }
}

class TSTCONSTR : public RIDER {
public:
  void Visit(object_rec*) override {}
};

class TSTMETHODS : public RIDER {
public:
  void Visit(object_rec* p) override {
    if (!IsProcedure(p) || count == 0) return;
    bool constructor = (p->xtags & 0x40) != 0;
    if (constructor)
      for (FFLISTEL* c = candidates; c != nullptr; c = c->next) c->initialised = false;
    if (p->val != nullptr)
      pcMix::AllNodesSatisfy(p->val->r, [p](node_rec* n) {
        if (n->mode == nd_assign && n->l != nullptr && n->l->mode == nd_field && n->l->obj != nullptr &&
            (n->l->obj->tags & tag_candidate) != 0 && n->l->obj->mno == p->mno)
          ExamineAssignment(n);
        return count > 0;
      });
    if (!constructor) return;
    for (FFLISTEL* c = candidates; c != nullptr; c = c->next)
      if ((c->field->tags & tag_candidate) != 0 && !c->initialised)
        Drop(c->field, 0, nullptr, "it is not initialized in constructor(s)");
  }
};

class TSTSAFE : public RIDER {
public:
  void Visit(object_rec* p) override {
    if (!IsProcedure(p) || count == 0) return;
    // Each method is a top-level analysis in which the private fields of
    // the class count as locals.
    State st;
    st.fieldTracking = true;
    st.topLevel = p;
    GRPLIST_REC* groups = nullptr;
    for (FFLISTEL* c = candidates; c != nullptr; c = c->next)
      if ((c->field->tags & tag_candidate) != 0) NewGroup(groups, c->field);
    if ((p->xtags & 0x400) == 0) AnalyseProc(st, p, groups);
    for (GRPLIST_REC* g = groups; g != nullptr; g = g->next) {
      if (!g->escapes && !g->returned) continue;
      for (IRLIST_REC* m = g->members; m != nullptr; m = m->next) {
        auto* o = dynamic_cast<object_rec*>(m->item);
        if (o != nullptr && o->mode == ob_field && (o->tags & tag_candidate) != 0) Drop(o, -1, p, "not safe usage");
      }
    }
    ClearMarks(p);
  }
};

// Applies the rider to the class's type object and then to its members and
// methods; then to the static methods of the class, which may use the
// private fields of its objects as well.
template <class R>
void Apply(struct_rec* cls, struct_rec* statics) {
  R rider;
  if (cls->obj != nullptr) rider.Visit(cls->obj);
  cls->CloseMembers(rider);
  for (object_rec* o = statics->members; o != nullptr; o = o->next)
    if (IsProcedure(o)) rider.Visit(o);
}

void Print(const char* format, const nc::Args& args) {
  if (xiEnv::info != nullptr) xiEnv::info->InfoPrint(nc::Chars(format), args);
}

}  // namespace

void CheckSafety(object_rec* module) {
  nc::Nil(module);
  struct_rec* mt = nc::Nil(module->type);
  struct_rec* cls = mt->inx == nullptr ? nullptr : mt->inx->base;
  if (cls == nullptr || cls->mode != ty_record) return;
  candidates = nullptr;
  count = 0;
  struct Off {
    ~Off() {
      candidates = nullptr;
      count = 0;
    }
  } off;
  FindCandidates(cls);
  if (count > 0) Apply<TSTCONSTR>(cls, mt);
  if (count > 0) Apply<TSTMETHODS>(cls, mt);
  if (count > 0) Apply<TSTSAFE>(cls, mt);
  if (candidates == nullptr) return;
  const char* prefix = "*FLTOBJ:  ";
  const std::string name = module->name == nullptr ? std::string() : std::string(module->name->Text());
  Print("\n%s===================== Module: %s\n", {prefix, name});
  // The list is newest first: the report follows it.
  for (FFLISTEL* c = candidates; c != nullptr; c = c->next) {
    const std::string field = c->field->name == nullptr ? std::string() : std::string(c->field->name->Text());
    if (c->actions == nullptr) {
      Print("%sField name: %s  <-- good\n", {prefix, field});
      continue;
    }
    Print("%sField name: %s\n", {prefix, field});
    for (ACTIONLOG* a = c->actions; a != nullptr; a = a->next) {
      if (a->method == nullptr) {
        Print("%s    %s\n", {prefix, a->text});
      } else {
        const std::string method = a->method->name == nullptr ? std::string() : std::string(a->method->name->Text());
        Print("%s    %s at %s\n", {prefix, a->text, method});
      }
    }
  }
  Print("%s=====================================\n", {prefix});
}

}  // namespace pcSafe
