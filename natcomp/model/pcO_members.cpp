// Class members: fields, methods and parameters attached to their types,
// the hidden parameters "&&ee" and "this", field offsets and class sizes.
#include "natcomp/model/pcO.h"

namespace pcO {

using namespace pcK;

namespace {

bool NameEquals(const object_rec* o, const nc::String& shared, const char* text) {
  if (o->name == nullptr) return false;
  return o->name == shared || o->name->Text() == text;
}

// A new hidden parameter of method m.
object_rec* NewHiddenParam(object_rec* m, std::uint32_t tags) {
  nc::Nil(m);
  object_rec* p = nullptr;
  NewObjectNoPos(p, ob_var);
  p->tags |= tags;
  p->host = m->type;
  p->lev = static_cast<std::uint8_t>(m->lev + 1);
  p->mno = m->mno;
  return p;
}

}  // namespace

void AddField(object_rec* obj, struct_rec* rec, object_rec*& head, object_rec*& tail) {
  nc::Nil(obj);
  NC_ASSERT(nc::Nil(rec)->mode == ty_record);
  obj->lev = 0;
  obj->host = rec;
  if (head == nullptr) head = obj;
  else nc::Nil(tail)->next = obj;
  tail = obj;
}

void AddMethod(object_rec* obj, struct_rec* rec) {
  nc::Nil(obj);
  NC_ASSERT(nc::Nil(rec)->mode == ty_record);
  NC_ASSERT(obj->next == nullptr);
  obj->lev = scopes.curLevel;
  obj->host = rec;
  obj->next = rec->locals;
  rec->locals = obj;
}

void AddParam(object_rec* obj, struct_rec* ptype, object_rec*& tail) {
  nc::Nil(obj);
  NC_ASSERT(nc::Nil(ptype)->mode == ty_proctype);
  if (ptype->obj != nullptr) NC_ASSERT(ptype->obj->lev + 1 == scopes.curLevel);
  obj->lev = scopes.curLevel;
  obj->host = ptype;
  if (ptype->members == nullptr) {
    ptype->members = obj;
  } else {
    object_rec* last = tail;
    if (last == nullptr) {
      last = ptype->members;
      while (last->next != nullptr) last = last->next;
    }
    last->next = obj;
  }
  tail = obj;
}

object_rec* NewEnvParam(object_rec* m) {
  object_rec* p = NewHiddenParam(m, tag_param);
  p->pos = m->pos;
  p->end = NullPos();
  p->name = java.envName;
  p->type = java.genericRefType;
  p->xtags |= xtag_hidden;
  return p;
}

object_rec* NewThisParam(object_rec* m) {
  object_rec* p = NewHiddenParam(m, tag_param | tag_this);
  p->pos = m->pos;
  p->end = m->pos;
  p->name = java.thisName;
  p->type = ClassPointerTypeOf(m->mno);
  return p;
}

bool IsEnvParam(object_rec* o) {
  return o != nullptr && (o->tags & tag_param) != 0 && (o->xtags & xtag_hidden) != 0 &&
         NameEquals(o, java.envName, "&&ee");
}

bool IsThisParam(object_rec* o) {
  return o != nullptr && (o->tags & tag_param) != 0 && NameEquals(o, java.thisName, "this");
}

void AddEnvParam(object_rec* m) {
  struct_rec* t = nc::Nil(nc::Nil(m)->type);
  if (IsEnvParam(t->members)) return;
  object_rec* p = NewEnvParam(m);
  p->next = t->members;
  t->members = p;
}

void AddThisParam(object_rec* m) {
  struct_rec* t = nc::Nil(nc::Nil(m)->type);
  object_rec* p = t->members;
  if (IsEnvParam(p)) p = p->next;
  if (!IsThisParam(p)) InsertParamFirst(m, NewThisParam(m));
}

void InsertParamFirst(object_rec* m, object_rec* p) {
  struct_rec* t = nc::Nil(nc::Nil(m)->type);
  nc::Nil(p);
  object_rec* first = t->members;
  if (IsEnvParam(first)) {
    p->next = first->next;
    first->next = p;
  } else {
    p->next = first;
    t->members = p;
  }
  DeclareObject(t, p);
}

void SetFieldOffset(object_rec* f, std::int32_t offset) {
  NC_ASSERT(nc::Nil(f)->mode == ob_field);
  auto* e = nc::Guard<eobject_rec>(f);
  auto* v = NewRecord<ValueDesc>();
  v->value = offset;
  e->ext = v;
}

std::int32_t FieldOffsetOf(object_rec* f) {
  NC_ASSERT(nc::Nil(f)->mode == ob_field);
  auto* e = nc::Guard<eobject_rec>(f);
  if (e->ext != nullptr) return nc::Guard<ValueDesc>(e->ext)->value;
  return f->name != nullptr && f->name->Text() == "@jsync" ? 0 : -1;
}

void SetClassSize(object_rec* c, std::int32_t size) {
  NC_ASSERT(nc::Nil(nc::Nil(c)->type)->mode == ty_record);
  auto* e = nc::Guard<eobject_rec>(c);
  // The class's type object outlives the class being compiled, and each
  // load of the class sets its size again: one record, kept, serves them.
  if (auto* kept = dynamic_cast<ValueDesc*>(e->ext)) {
    kept->value = size;
    return;
  }
  KeepForCompilation keep;
  auto* v = NewRecord<ValueDesc>();
  v->value = size;
  e->ext = v;
}

std::int32_t ClassSizeOf(object_rec* c) {
  NC_ASSERT(nc::Nil(nc::Nil(c)->type)->mode == ty_record);
  auto* e = nc::Guard<eobject_rec>(c);
  if (e->ext != nullptr) return nc::Guard<ValueDesc>(e->ext)->value;
  return -1;
}

}  // namespace pcO
