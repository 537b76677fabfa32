// A compiled class made by hand for the object-file tests: the objects the
// code generator and the descriptor writer leave for the object writers,
// with segments written through the object module's primitives in either
// form (binary or assembler text), so that both writers see the same class.
//
// Class pkg/Shape (module number m) with
//   - its type descriptor (40 bytes, references of kinds 0, 10, 11, 12,
//     13, 14, 16 and a 13-byte tail, so its segment is not a multiple of 4),
//   - the class body (ob_module, code),
//   - area (static, exported): calls scale (own) and Other.run (another
//     class), loads the constant R'0 and the static field count, pushes
//     the address of its class's descriptor (byte 8 of the block),
//   - scale (instance method, a class member): returns 1,
//   - a string pool of two strings, a static bundle (16 bytes of data)
//     holding the fields count (offset 8) and flag (offset 12),
//   - a byte string (belonging to no module) and a double constant R'0.
// Class pkg/Other: a module, a descriptor and the exported method run.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/tests/TestSegment.h"
#include "natcomp/emit/JavaDesc_internal.h"
#include "natcomp/emit/Options.h"
#include "natcomp/model/pcK.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/codegen/tests/DefsFixture.h"
#include "natcomp/model/tests/ModelFixture.h"

namespace emit_test {

inline void TextForm(bool on) {
  if (on) opAttrs::target.option_word |= Options::kGenAsm;
  else opAttrs::target.option_word &= ~Options::kGenAsm;
}

// A class entered in the module table, its module a class member.
inline model_test::JavaClass EnterClass(const char* name) {
  model_test::JavaClass c = defs_test::AddClass(name);
  c.module->xtags |= 0x40000;
  return c;
}

// A scalar type (without the bounds the object store would ask a code
// generator for).
inline pcK::struct_rec* Scalar(std::uint8_t mode) {
  auto* t = nc::New<pcK::struct_rec>();
  t->mode = mode;
  t->lang = 1;
  return t;
}

inline pcK::struct_rec* IntType() {
  static pcK::struct_rec* type = Scalar(pcK::ty_longint);
  return type;
}

// A procedure type whose type object is the procedure.
inline pcK::object_rec* NewProc(const char* name, std::uint8_t mode, pcK::struct_rec* host, std::int32_t mno) {
  pcK::object_rec* p = model_test::NewObject(mode, name);
  pcK::struct_rec* t = pcK::NewStruct(pcK::ty_proctype);
  t->obj = p;
  t->mno = mno;
  t->base = IntType();
  p->type = t;
  p->host = host;
  p->mno = mno;
  p->lev = 0;
  p->val = nc::New<pcK::node_rec>();  // a body
  // The parameter list: a hidden first entry, then the receiver of an
  // instance method.
  pcK::object_rec* hidden = model_test::NewObject(pcK::ob_var, "&&ee");
  hidden->lev = 1;
  hidden->mno = mno;
  hidden->type = IntType();
  t->members = hidden;
  if (mode == pcK::ob_xproc) {
    pcK::object_rec* self = model_test::NewObject(pcK::ob_var, "this");
    self->lev = 1;
    self->mno = mno;
    pcK::struct_rec* pointer = pcK::NewStruct(pcK::ty_pointer);
    pointer->base = host;
    self->type = pointer;
    hidden->next = self;
  } else {
    p->xtags |= pcK::xtag_static;
  }
  return p;
}

inline void Append(pcK::object_rec*& list, pcK::object_rec* o) {
  pcK::object_rec** at = &list;
  while (*at != nullptr) at = &(*at)->next;
  *at = o;
}

// Writes bytes through the primitives (".byte" lines in text form).
inline void Code(std::initializer_list<int> bytes) {
  for (int b : bytes) test_segment::GenByte(b);
}

inline CodeDef::segm_desc* Begin() {
  CodeDef::segm_desc* s = nullptr;
  CodeDef::NewSegment(s);
  test_segment::Set(s);
  return s;
}

inline void Attach(pcK::object_rec* obj, CodeDef::segm_desc* s) {
  CodeDef::SetObjectSegment(obj, s);
  test_segment::Set(nullptr);
}

inline xiEnv::TPOS Line(std::int32_t line) { return xiEnv::TPOS(line, 0, 0); }

struct ShapeClass {
  model_test::JavaClass shape{}, other{};
  pcK::object_rec* area = nullptr;
  pcK::object_rec* scale = nullptr;
  pcK::object_rec* run = nullptr;
  pcK::object_rec* pool = nullptr;
  pcK::object_rec* bundle = nullptr;
  pcK::object_rec* count = nullptr;
  pcK::object_rec* flag = nullptr;
  pcK::object_rec* constant = nullptr;
  pcK::object_rec* bytes = nullptr;
  pcK::object_rec* field = nullptr;

  std::int32_t mno() const { return shape.module->mno; }
};

// Builds the classes and the class's object module in the current form.
inline ShapeClass BuildShape() {
  ShapeClass c;
  c.other = EnterClass("pkg/Other");
  c.shape = EnterClass("pkg/Shape");
  std::int32_t m = c.shape.module->mno, o = c.other.module->mno;
  opAttrs::unit.module_no = m;
  opAttrs::unit.module_obj = c.shape.module;
  opAttrs::unit.gen_objects = nullptr;
  c.shape.module->pos = Line(0);

  // Another class's exported method, imported from a library.
  c.run = NewProc("run", pcK::ob_xproc, c.other.record, o);
  c.run->tags |= pcK::tag_exported;
  opAttrs::mark_exported(c.run);
  opAttrs::set_ext_name(c.other.module, "OTHER.DLL");
  JavaDesc::SetMemberNumber(c.run, 2);
  Append(c.other.record->locals, c.run);

  // Members of the class: descriptor, static fields, string pool, methods.
  pcK::object_rec* td = c.shape.record->obj;
  Append(c.shape.moduleType->members, td);
  td->tags |= pcK::tag_exported;
  opAttrs::mark_exported(td);
  opAttrs::mark_exported(c.shape.module);
  JavaDesc::SetMemberNumber(td, 0);
  JavaDesc::SetMemberNumber(c.shape.module, 1);

  c.field = model_test::NewObject(pcK::ob_field, "size");
  c.field->type = IntType();
  c.field->host = c.shape.record;
  c.field->mno = m;
  Append(c.shape.record->members, c.field);

  c.count = model_test::NewObject(pcK::ob_var, "count");
  c.flag = model_test::NewObject(pcK::ob_var, "flag");
  for (pcK::object_rec* f : {c.count, c.flag}) {
    f->type = IntType();
    f->host = c.shape.moduleType;
    f->mno = m;
    f->lev = 0;
    f->xtags |= 0x40000;
    Append(c.shape.moduleType->members, f);
  }
  opAttrs::set_size_attr(c.count, 8);
  opAttrs::set_size_attr(c.flag, 12);

  c.pool = model_test::NewObject(pcK::ob_var, "strings");
  c.pool->xtags |= 0x20000000;
  c.pool->mno = m;
  c.pool->lev = 0;
  c.pool->host = c.shape.moduleType;
  pcK::struct_rec* poolType = pcK::NewStruct(pcK::ty_array);
  poolType->len = 2;
  poolType->base = IntType();
  c.pool->type = poolType;
  auto* aggregate = nc::New<pcK::node_rec>();
  aggregate->mode = pcK::nd_aggregate;
  pcK::node_rec** tail = &aggregate->l;
  for (const std::u16string& s : {std::u16string(u"hi"), std::u16string(u"\u00e9t\u00e9!")}) {
    auto* e = nc::New<pcK::node_rec>();
    e->mode = pcK::nd_value;
    e->type = pcK::NewStruct(pcK::ty_array);
    e->type->len = static_cast<std::int32_t>(s.size());
    e->type->base = Scalar(pcK::ty_uchar);
    auto* v = nc::New<pcNum::string_value>();
    v->set_wide({reinterpret_cast<const std::uint16_t*>(s.data()), s.size()});
    e->val = v;
    *tail = e;
    tail = &e->next;
  }
  c.pool->val = aggregate;
  Append(c.shape.moduleType->members, c.pool);

  c.area = NewProc("area", pcK::ob_proc, c.shape.record, m);
  c.area->tags |= pcK::tag_exported;
  c.area->xtags |= 0x40000;
  opAttrs::mark_exported(c.area);
  JavaDesc::SetMemberNumber(c.area, 2);
  Append(c.shape.moduleType->locals, c.area);
  c.scale = NewProc("scale", pcK::ob_xproc, c.shape.record, m);
  c.scale->xtags |= 0x40000;
  Append(c.shape.record->locals, c.scale);

  // Generated objects: the static bundle and a constant.
  c.bundle = model_test::NewObject(pcK::ob_var, "@static_bundle@");
  pcK::struct_rec* bundleType = pcK::NewStruct(pcK::ty_array);
  bundleType->len = 16;
  bundleType->base = Scalar(pcK::ty_shortint);
  c.bundle->type = bundleType;
  c.bundle->host = c.shape.moduleType;
  c.bundle->mno = m;
  c.constant = model_test::NewObject(pcK::ob_cons, "R'0");
  c.constant->type = Scalar(pcK::ty_longreal);
  c.constant->host = c.shape.moduleType;
  c.constant->mno = m;
  c.bundle->next = c.constant;
  opAttrs::unit.gen_objects = c.bundle;

  c.bytes = model_test::NewObject(pcK::ob_cons, "bs'1");
  c.bytes->mno = 0x7FFFFFFF;
  c.bytes->lang = 2;

  // Segments.
  CodeDef::Init();
  CodeDef::segm_desc* s = Begin();
  Code({'a', 'b', 'c', 0});
  Attach(c.bytes, s);

  s = Begin();
  test_segment::GenReal(2.5, 8);
  Attach(c.constant, s);

  s = Begin();
  test_segment::GenLong(0);
  test_segment::GenLong(0);
  test_segment::GenLong(77);
  test_segment::GenLong(5);
  Attach(c.bundle, s);

  s = Begin();
  test_segment::GenFixup(nullptr, 0, CodeDef::fx_jstring);
  test_segment::GenFixup(nullptr, 1, CodeDef::fx_jstring);
  Attach(c.pool, s);

  s = Begin();
  test_segment::GenLong(0x02014000);
  test_segment::GenLong(0);
  test_segment::GenLong(0);
  test_segment::GenFixup(c.other.record->obj, 0, CodeDef::fx_tdindex);
  test_segment::GenFixup(td, 0, CodeDef::fx_tdindex);
  test_segment::GenFixup(c.shape.module, 0, CodeDef::fx_addr);
  test_segment::GenFixup(nullptr, 0, CodeDef::fx_codeseg);
  test_segment::GenFixup(nullptr, 0, CodeDef::fx_codesize);
  test_segment::GenFixup(c.scale, 0, CodeDef::fx_offset);
  test_segment::GenFixup(c.bytes, 0, CodeDef::fx_tdstring);
  test_segment::GenFixup(td, 4, CodeDef::fx_direct);  // an offset inside the block: 4
  Code({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  Attach(td, s);

  s = Begin();
  Code({0xC3});
  Attach(c.shape.module, s);

  s = Begin();
  Code({0xB8, 1, 0, 0, 0});
  if (!Options::GenAsm()) test_segment::AddXref(0, Line(20));
  Code({0xC3});
  Attach(c.scale, s);

  s = Begin();
  bool text = Options::GenAsm();
  Code({0x55, 0x89, 0xE5});
  if (!text) test_segment::AddXref(0, Line(9));
  Code({0xE8});
  test_segment::GenFixup(c.scale, 0, CodeDef::fx_rel);
  if (!text) test_segment::AddXref(3, Line(9));   // the same line again: no entry
  Code({0xE8});
  test_segment::GenFixup(c.run, 0, CodeDef::fx_rel);
  if (!text) test_segment::AddXref(8, Line(10));
  Code({0xA1});
  test_segment::GenFixup(c.constant, 0, CodeDef::fx_addr);
  if (!text) test_segment::AddXref(8, Line(11));  // the same offset again: no entry
  Code({0xA1});
  test_segment::GenFixup(c.count, 0, CodeDef::fx_addr);
  if (!text) test_segment::AddXref(18, Line(12));
  Code({0x68});  // push the class's own descriptor: its byte 8
  test_segment::GenFixup(td, 8, CodeDef::fx_addr);
  Code({0xC9, 0xC3});
  s->prologue_end = 3;
  s->epilogue_start = 28;
  s->frame_extent = 8;
  s->ebp_frame = 1;
  Attach(c.area, s);
  return c;
}

}  // namespace emit_test
