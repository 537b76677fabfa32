// Shared set-up of the object-store tests: the model as the library sets it
// up, then a fresh store for every test (reset after it), a settable
// position hook, and helpers that build class modules and members the way
// the class builder does.
#pragma once

#include <string>
#include <vector>

#include "natcomp/model/pcO.h"
#include "natcomp/model/tests/ModelFixture.h"

namespace store_test {

using namespace pcK;

// The position the hook hands out.
inline TPOS& HookPos() {
  static TPOS pos;
  return pos;
}
inline void TestPosition(TPOS& pos) { pos = HookPos(); }

class StoreTest : public model_test::ModelTest {
protected:
  void SetUp() override {
    model_test::ModelTest::SetUp();
    pcO::Init();
    pcO::Reset();
    HookPos() = TPOS();
    pcO::InitObjectStore(3, TestPosition);
  }
  void TearDown() override { pcO::Reset(); }
};

inline pcO::eobject_rec* E(object_rec* o) { return nc::Guard<pcO::eobject_rec>(o); }

inline std::string Name(const object_rec* o) {
  return o == nullptr || o->name == nullptr ? std::string("<nil>") : std::string(o->name->Text());
}

// The class module of that name, made when the store has none yet.
inline object_rec* ModuleNamed(const std::string& name) {
  object_rec* m = pcO::FindGlobal(nc::Chars(name.c_str()));
  return m != nullptr ? m : pcO::NewModule(nc::Chars(name.c_str()));
}

// The type a descriptor letter of a primitive type stands for; nullptr for
// anything else (arrays, class references).
inline struct_rec* PrimitiveOfDescriptor(char letter) {
  switch (letter) {
    case 'I': return std_types.longint_type;
    case 'J': return std_types.longlongint_type;
    case 'Z': return pcO::java.booleanType;
    case 'B': return std_types.shortint_type;
    case 'S': return std_types.integer_type;
    case 'C': return std_types.uchar_type;
    case 'F': return std_types.real_type;
    case 'D': return std_types.longreal_type;
    case 'V': return std_types.void_type;
  }
  return nullptr;
}

inline object_rec* Obj(std::uint8_t mode, const char* name, const char* desc = nullptr) {
  object_rec* o = nullptr;
  pcO::NewObject(o, mode);
  pcO::DupName(o, nc::Chars(name));
  if (desc != nullptr) E(o)->descriptor = nc::StrOf(desc);
  return o;
}

// A method of class module m (static: in the module scope; else in the
// record's method list), with "&&ee" and "this" as the class builder and
// the class processing give them, and one unnamed parameter per entry of
// params (types).
inline object_rec* Method(object_rec* m, const char* name, const char* desc, std::uint32_t xtags,
                          const std::vector<struct_rec*>& params, struct_rec* result) {
  bool isStatic = (xtags & pcO::xtag_static) != 0;
  object_rec* p = Obj(isStatic ? ob_proc : ob_xproc, name, desc);
  p->mno = m->mno;
  p->xtags = xtags;
  struct_rec* rec = pcO::ClassRecordOf(m->mno);
  pcO::DeclareObject(isStatic ? m->type : rec, p);
  struct_rec* pt = nullptr;
  pcO::NewStructE(pt, ty_proctype);
  pt->obj = p;
  p->type = pt;
  pt->base = result;
  pt->len = -1;
  pcO::enter_scope(pt);
  object_rec* tail = nullptr;
  if (!isStatic) {
    object_rec* self = Obj(ob_var, "this");
    self->tags |= pcO::tag_param;
    self->type = pcO::ClassPointerTypeOf(m->mno);
    pcO::AddParam(self, pt, tail);
  }
  for (struct_rec* t : params) {
    object_rec* a = Obj(ob_var, "");
    a->tags |= pcO::tag_param;
    a->type = t;
    pcO::AddParam(a, pt, tail);
  }
  pcO::exit_scope();
  if (isStatic) {
    p->host = m->type;
  } else {
    pcO::AddMethod(p, rec);
  }
  pcO::AddEnvParam(p);
  return p;
}

// A field of class module m (static: a variable of the module scope).
inline object_rec* Field(object_rec* m, const char* name, const char* desc, std::uint32_t xtags, struct_rec* type) {
  bool isStatic = (xtags & pcO::xtag_static) != 0;
  object_rec* f = Obj(isStatic ? ob_var : ob_field, name, desc);
  f->mno = m->mno;
  f->xtags = xtags;
  f->type = type;
  struct_rec* rec = pcO::ClassRecordOf(m->mno);
  pcO::DeclareObject(isStatic ? m->type : rec, f);
  if (isStatic) {
    f->host = m->type;
  } else {
    object_rec* tail = rec->members;
    while (tail != nullptr && tail->next != nullptr) tail = tail->next;
    pcO::AddField(f, rec, rec->members, tail);
  }
  return f;
}

}  // namespace store_test
