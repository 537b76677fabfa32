// Queries over objects, types and nodes, the virtual operations of the
// three record families, the bound values of scalar types, and the
// compatibility of types by the rules of Java.
#include <cstring>

#include "natcomp/model/pcK.h"

namespace pcK {

namespace {

bool InModes(std::uint8_t mode, std::initializer_list<std::uint8_t> modes) {
  for (std::uint8_t m : modes)
    if (m == mode) return true;
  return false;
}

bool IsSignedMode(std::uint8_t m) {
  return InModes(m, {ty_shortint, ty_integer, ty_longint, ty_longlongint, ty_ZZ});
}
bool IsWholeMode(std::uint8_t m) { return m <= ty_ZZ || m == ty_free; }
bool IsWiderWholeMode(std::uint8_t m) { return IsWholeMode(m) || m == ty_aux1; }
bool IsRealMode(std::uint8_t m) { return m == ty_real || m == ty_longreal; }

bool IsInterfaceObj(const object_rec* o) { return o != nullptr && (o->xtags & xtag_interface) != 0; }

// The module object of a class, reached from a record's or a pointer's type
// object through its host (the class-module type); NIL when the path breaks.
object_rec* ClassModuleOf(struct_rec* t) {
  if (t == nullptr || t->obj == nullptr) return nullptr;
  struct_rec* host = t->obj->host;
  if (host == nullptr || host->mode != ty_module) return nullptr;
  return host->obj;
}

bool NameIs(const object_rec* o, const char* name) {
  return o != nullptr && o->name != nullptr && o->name->Text() == name;
}

// A pointer to a class record whose class has the given name; a class-module
// type stands for its pointer type.
bool IsRefToClassNamed(struct_rec* t, const char* name) {
  nc::Nil(t);
  if (t->mode == ty_module) t = t->inx;
  if (t == nullptr || t->mode != ty_pointer) return false;
  if (t->base == nullptr || t->base->mode != ty_record) return false;
  return NameIs(ClassModuleOf(t), name);
}

bool IsMarkedModule(std::int32_t mno) {
  if (mno <= 0) return false;
  object_rec* m = nc::Nil(mods[nc::Idx(static_cast<std::size_t>(mno), mods.size())]);
  return (m->xtags & xtag_no_code) != 0;
}

}  // namespace

bool IsScalarMode(std::uint8_t m) {
  return m <= ty_RR || InModes(m, {ty_boolean, ty_char, ty_AA, ty_range, ty_enum, ty_uchar, ty_free});
}
bool IsOrdinalMode(std::uint8_t m) {
  return m <= ty_ZZ || InModes(m, {ty_boolean, ty_char, ty_range, ty_enum, ty_uchar, ty_free});
}
bool IsProcMode(std::uint8_t m) { return InModes(m, {ob_proc, ob_xproc, ob_eproc, ob_aux8}); }

// ---------------------------------------------------------------------------
// Type predicates

bool IsRealType(struct_rec* t) { return IsRealMode(nc::Nil(t)->mode); }

bool IsIntegralType(struct_rec* t) {
  nc::Nil(t);
  if (InModes(t->mode, {ty_shortint, ty_integer, ty_longint, ty_uchar})) return true;
  return t->mode == ty_longlongint && !IsFakeObjectType(t);
}

bool IsNumericType(struct_rec* t) { return IsRealType(t) || IsIntegralType(t); }

bool IsReferenceType(struct_rec* t) {
  nc::Nil(t);
  return t->mode == ty_pointer || t->mode == ty_AA || IsFakeObjectType(t);
}

bool IsFakeObjectType(struct_rec* t) {
  nc::Nil(t);
  return t->mode == ty_longlongint && IsInterfaceObj(t->obj);
}

bool HasFakeObjectMark(struct_rec* t) { return IsInterfaceObj(nc::Nil(t)->obj); }

bool IsClassNamed(struct_rec* t, const char* name) {
  nc::Nil(t);
  if (t->mode != ty_record || t->obj == nullptr || IsInterfaceObj(t->obj)) return false;
  return NameIs(ClassModuleOf(t), name);
}

bool IsObjectClass(struct_rec* t) { return IsClassNamed(t, "java/lang/Object"); }
bool IsStringClass(struct_rec* t) { return IsClassNamed(t, "java/lang/String"); }
bool IsObjectRef(struct_rec* t) { return IsRefToClassNamed(t, "java/lang/Object"); }

bool IsCloneableClass(struct_rec* t) {
  nc::Nil(t);
  if (t->mode == ty_longlongint) {
    if (!IsFakeObjectType(t)) return false;
    t = RealTypeOfFake(t);
  }
  return IsRefToClassNamed(t, "java/lang/Cloneable");
}

bool IsSerializableClass(struct_rec* t) {
  nc::Nil(t);
  if (t->mode == ty_longlongint) {
    if (!IsFakeObjectType(t)) return false;
    t = RealTypeOfFake(t);
  }
  return IsRefToClassNamed(t, "java/io/Serializable");
}

// ---------------------------------------------------------------------------
// Object and node predicates

bool IsFakeObject(object_rec* o) {
  nc::Nil(o);
  if (IsProcMode(o->mode)) return false;
  return (o->xtags & xtag_interface) != 0 || IsFakeObjectType(o->type);
}

bool NodeIsFakeObject(node_rec* n) {
  nc::Nil(n);
  return (n->obj != nullptr && IsFakeObject(n->obj)) || IsFakeObjectType(n->type);
}

bool IsNativeMethod(object_rec* o) {
  nc::Nil(o);
  return o->mode == ob_eproc && (o->xtags & xtag_native) != 0;
}

bool IsReceiverNode(node_rec* n) {
  nc::Nil(n);
  return n->mode == nd_var && n->obj != nullptr && (n->obj->tags & tag_receiver) != 0;
}

bool IsClassOfModule(irobject_rec* x) {
  nc::Nil(x);
  if (auto* o = dynamic_cast<object_rec*>(x)) return IsMarkedModule(o->mno);
  return IsMarkedModule(nc::Guard<struct_rec>(x)->mno);
}

bool NodeInMarkedModule(node_rec* n) {
  nc::Nil(n);
  NC_ASSERT(n->mode == nd_type);
  if (n->obj != nullptr && IsMarkedModule(n->obj->mno)) return true;
  return IsClassOfModule(n->type);
}

// ---------------------------------------------------------------------------
// Type and object functions

struct_rec* RealTypeOfFake(struct_rec* t) { return nc::Nil(nc::Nil(nc::Nil(t)->obj)->host)->inx; }

struct_rec* CompanionType(struct_rec* t) {
  nc::Nil(t);
  if (IsFakeObjectType(t)) return t;
  if (t->obj == nullptr) return nullptr;
  switch (t->mode) {
    case ty_pointer:
      return IsInterfaceObj(t->obj) ? t->inx : nullptr;
    case ty_module:
      return IsInterfaceObj(t->obj) ? nc::Nil(t->inx)->inx : nullptr;
    case ty_record:
      return CompanionType(t->obj->host);
    default:
      NC_FAIL(100);
  }
}

struct_rec* StripPointers(struct_rec* t) {
  while (t != nullptr && t->mode == ty_pointer && t->base != nullptr && t->base->mode == ty_array_of)
    t = t->base->base;
  return t;
}

object_rec* HostObjectOf(object_rec* o) {
  if (o == nullptr) return nullptr;
  switch (o->mode) {
    case ob_var:
    case ob_proc:
    case ob_eproc:
    case ob_type:
      return o->host == nullptr ? nullptr : o->host->obj;
    case ob_xproc:
    case ob_field:
      return nc::Nil(nc::Nil(nc::Nil(o->host)->obj)->host)->obj;
    case ob_module:
      return o;
    default:
      NC_FAIL(100);
  }
}

struct_rec* ProcHostRecord(object_rec* o) {
  nc::Nil(o);
  switch (o->mode) {
    case ob_proc:
      return nc::Nil(nc::Nil(o->host)->inx)->base;
    case ob_xproc:
      return o->host;
    default:
      NC_FAIL(100);
  }
}

object_rec* FirstDeclaredParam(object_rec* o) {
  nc::Nil(o);
  // Methods get the environment parameter "&&ee" first once their class is
  // processed; a method described by the host before that starts with the
  // receiver (or its first declared parameter) instead.
  object_rec* p = nc::Nil(o->type)->members;
  if (p != nullptr && p->name != nullptr && p->name->Text() == "&&ee") p = p->next;
  if ((o->xtags & xtag_skip2) != 0 || IsNativeMethod(o)) return nc::Nil(p)->next;
  if ((o->xtags & xtag_static) != 0) return p;
  // p is the receiver: a parameter of pointer-to-record type.
  nc::Nil(p);
  struct_rec* t = nc::Nil(p->type);
  NC_ASSERT(t->mode == ty_pointer && t->base != nullptr && t->base->mode == ty_record);
  return p->next;
}

value_rec* TypeBoundValue(struct_rec* t) {
  nc::Nil(t);
  if (t->mode == ty_enum || t->mode == ty_array_of || t->mode == ty_SS)
    return nc::Nil(value)->new_value(NullPos(), std_types.longint_type);
  if (t->mode < kTypeModes && IsScalarMode(t->mode)) return nc::Nil(value)->new_value(NullPos(), t);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Virtual operations of object_rec

bool object_rec::IsExported() {
  if ((tags & tag_exported) != 0 || mode == ob_module) return true;
  switch (mode) {
    case ob_xproc:
      return host != nullptr && host->mode == ty_record && host->obj != nullptr &&
             (host->obj->tags & tag_exported) != 0;
    case ob_field:
    case ob_field_bts:
      return (tags & tag_member_exported) != 0;
    case ob_cons:
      return host != nullptr && host->mode == ty_enum && host->obj != nullptr &&
             (host->obj->tags & tag_exported) != 0;
    default:
      return false;
  }
}

nc::String object_rec::ExtName(bool, bool) {
  if (name == nullptr) return nullptr;
  return nc::StrOf(name->Text());
}

// ---------------------------------------------------------------------------
// Virtual operations of struct_rec

namespace {

// Removes a procedure body node from the nested bodies of the nearest
// enclosing procedure or module body.
void UnlinkBody(object_rec* o) {
  node_rec* body = nc::Nil(o->val);
  NC_ASSERT(body->mode == nd_proc);
  struct_rec* h = nc::Nil(o->host);
  while (h->mode != ty_proctype && h->mode != ty_module) h = nc::Nil(nc::Nil(h->obj)->host);
  node_rec* outer = nc::Nil(nc::Nil(h->obj)->val);
  node_rec** link = &outer->l;
  while (*link != nullptr && *link != body) link = &(*link)->next;
  NC_ASSERT(*link == body);
  *link = body->next;
}

void RemoveObject(object_rec* o) {
  switch (o->mode) {
    case ob_proc:
    case ob_xproc:
      UnlinkBody(o);
      break;
    case ob_eproc:
      NC_ASSERT(o->val == nullptr);
      break;
    case ob_aux8:
      NC_ASSERT(o->val != nullptr && o->val->mode == nd_aggregate);
      break;
    default:
      break;
  }
  o->mode = ob_aux6;
}

void FilterList(struct_rec* t, object_rec*& head, RIDER& rider);

// Runs the rider over the scopes declared inside an object that stays.
void VisitNested(struct_rec* t, object_rec* o, RIDER& rider) {
  if (o->mode == ob_type) {
    struct_rec* ty = o->type;
    if (ty != nullptr && ty->obj == o && (ty->mode == ty_enum || ty->mode == ty_record)) {
      NC_ASSERT(ty->mno == o->mno);
      ty->CloseMembers(rider);
    }
  } else if (IsProcMode(o->mode)) {
    struct_rec* ty = nc::Nil(o->type);
    NC_ASSERT(ty->obj == o);
    ty->CloseMembers(rider);
  } else if (o->mode == ob_header) {
    node_rec* cas = nc::Nil(o->val);
    NC_ASSERT(cas->mode == nd_case);
    rider.answer = false;
    rider.Visit(cas->obj);
    for (node_rec* v = cas->l; v != nullptr; v = v->next) {
      NC_ASSERT(v->mode == nd_node);
      FilterList(t, v->obj, rider);
    }
  }
}

void FilterList(struct_rec* t, object_rec*& head, RIDER& rider) {
  object_rec* prev = nullptr;
  object_rec* o = head;
  while (o != nullptr) {
    object_rec* following = o->next;
    NC_ASSERT(o->host == t && o->mno == t->mno);
    rider.answer = false;
    rider.Visit(o);
    if (rider.answer) {
      RemoveObject(o);
      if (prev == nullptr)
        head = following;
      else
        prev->next = following;
    } else {
      VisitNested(t, o, rider);
      prev = o;
    }
    o = following;
  }
}

}  // namespace

void struct_rec::CloseMembers(RIDER& rider) {
  NC_ASSERT(InModes(mode, {ty_enum, ty_proctype, ty_record, ty_module}));
  FilterList(this, members, rider);
  FilterList(this, locals, rider);
}

bool struct_rec::IsSignedType() { return IsSignedMode(BaseScalar()->mode); }

struct_rec* struct_rec::BaseScalar() {
  struct_rec* t = this;
  if (t->mode == ty_range) t = nc::Nil(t->base);
  if (t->mode == ty_SS) t = nc::Nil(t->base);
  if (IsWholeMode(t->mode)) return t;
  if (t->base != nullptr && IsWiderWholeMode(t->base->mode)) return t->base;
  NC_FAIL(100);
}

bool struct_rec::IsOrdinalType() { return IsOrdinalMode(mode); }

// ---------------------------------------------------------------------------
// Virtual operations of node_rec

struct_rec* node_rec::ExactType() {
  struct_rec* t = nc::Nil(type);
  auto openClass = [](const struct_rec* r) {
    return r != nullptr && r->mode == ty_record && (r->lang == 0 || r->lang == 3 || r->lang == 4);
  };
  switch (t->mode) {
    case ty_array_of:
      return nullptr;
    case ty_pointer:
      return openClass(t->base) ? nullptr : t;
    case ty_record:
      if (!openClass(t)) return t;
      if (mode == nd_guard) return nc::Nil(l)->ExactType();
      if (mode == nd_var && obj != nullptr && obj->mode == ob_varpar) return nullptr;
      if (mode == nd_deref) return nullptr;
      return t;
    default:
      return t;
  }
}

}  // namespace pcK

// ---------------------------------------------------------------------------
// Type compatibility

namespace pcK {

namespace {

bool IsArrayMode(std::uint8_t m) { return m == ty_array || m == ty_array_of; }

bool IsJavaPrimitiveMode(std::uint8_t m) {
  return InModes(m, {ty_shortint, ty_integer, ty_longint, ty_longlongint, ty_real, ty_longreal,
                     ty_boolean, ty_uchar});
}

// An interface reference may be held in a fake-object type; the rules work
// on the class pointer type it stands for.
struct_rec* Unfake(struct_rec* t) { return IsFakeObjectType(t) ? RealTypeOfFake(t) : t; }

bool TableEntry(std::uint8_t from, std::uint8_t to) {
  return modeCompat[nc::Idx(from, kTypeModes)][nc::Idx(to, kTypeModes)];
}

}  // namespace

bool TypeModeCompat(struct_rec* a, struct_rec* b) {
  nc::Nil(a);
  nc::Nil(b);
  if (a->mode == ty_boolean) return true;
  return TableEntry(a->mode, b->mode);
}

bool SameType(struct_rec* a, struct_rec* b) {
  a = Unfake(a);
  b = Unfake(b);
  if (a == b) return true;
  if (a->mode != b->mode) return false;
  switch (a->mode) {
    case ty_shortint:
    case ty_integer:
    case ty_longint:
    case ty_longlongint:
    case ty_real:
    case ty_longreal:
    case ty_boolean:
    case ty_AA:
    case ty_uchar:
    case ty_void:
      return true;
    case ty_pointer:
    case ty_array:
    case ty_array_of:
      return SameType(nc::Nil(a->base), nc::Nil(b->base));
    default:
      return false;
  }
}

bool IsExtensionOf(struct_rec* a, struct_rec* b) {
  for (struct_rec* t = a; t != nullptr; t = t->base) {
    if (t == b) return true;
    if (t->base == nullptr) NC_ASSERT(t->len == 0);
  }
  return false;
}

bool Implements(struct_rec* a, struct_rec* b) {
  NC_ASSERT(nc::Nil(b)->mode == ty_record);
  if (a == b) return true;
  if (a == nullptr) return false;
  switch (a->mode) {
    case ty_record:
      for (usage_rec* u = a->use; u != nullptr; u = u->next) {
        struct_rec* t = nc::Nil(u->obj)->type;
        if (t == b || Implements(t, b)) return true;
      }
      return a->base != nullptr && Implements(a->base, b);
    case ty_AA:
      return true;
    case ty_array:
    case ty_array_of: {
      object_rec* cls = ClassModuleOf(b);
      return NameIs(cls, "java/lang/Cloneable") || NameIs(cls, "java/io/Serializable");
    }
    default:
      return false;
  }
}

bool AssignCompatible(struct_rec* a, struct_rec* b, bool nullResult) {
  a = Unfake(nc::Nil(a));
  b = Unfake(nc::Nil(b));
  NC_ASSERT(a->mode != ty_AA);
  if (b->mode == ty_AA) return nullResult;
  while (a != nullptr && a->mode == ty_pointer) a = a->base;
  while (b != nullptr && b->mode == ty_pointer) b = b->base;
  if (a == nullptr || b == nullptr) return false;
  while (a->mode == ty_array_of && b->mode == ty_array_of) {
    a = nc::Nil(a->base);
    b = nc::Nil(b->base);
    if (a->mode == ty_pointer) a = nc::Nil(a->base);
    if (b->mode == ty_pointer) b = nc::Nil(b->base);
  }
  if (a == b) return true;
  if (a->mode == ty_array_of) return false;
  if (IsJavaPrimitiveMode(a->mode)) return false;
  if (IsInterfaceObj(nc::Nil(a->obj))) return Implements(b, a);
  // An array is an Object, and no other class; the walk along base would
  // wrongly reach the array's element type.
  if (b->mode == ty_array_of) return IsObjectClass(a);
  return IsExtensionOf(b, a);
}

// Array elements convert as Java arrays do: reference elements by widening,
// primitive elements only to the same primitive type (int[] is no long[]).
bool ElementsCompatible(struct_rec* a, struct_rec* b) {
  a = Unfake(nc::Nil(a));
  b = Unfake(nc::Nil(b));
  if (IsJavaPrimitiveMode(a->mode) || IsJavaPrimitiveMode(b->mode)) return SameType(a, b);
  return RefCastCompatible(a, b);
}

bool RefCastCompatible(struct_rec* a, struct_rec* b) {
  a = Unfake(nc::Nil(a));
  b = Unfake(nc::Nil(b));
  if (a == b) return true;
  if (b->mode != ty_pointer) {
    if (IsArrayMode(b->mode))
      return IsArrayMode(a->mode) && ElementsCompatible(a->base, b->base);
    return TableEntry(a->mode, b->mode);
  }
  if (a->mode == ty_AA) return true;
  if (a->mode != ty_pointer) return false;
  struct_rec* from = nc::Nil(a->base);
  struct_rec* to = nc::Nil(b->base);
  if (IsArrayMode(to->mode))
    return IsArrayMode(from->mode) && ElementsCompatible(from->base, to->base);
  if (IsObjectRef(b)) return true;
  if ((IsCloneableClass(b) || IsSerializableClass(b)) && IsArrayMode(from->mode)) return true;
  if (to->mode != ty_record || from->mode != ty_record) return false;
  if (IsInterfaceObj(ClassModuleOf(b))) return Implements(from, to);
  return IsExtensionOf(from, to);
}

}  // namespace pcK
