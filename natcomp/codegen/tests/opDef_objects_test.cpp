// Definition of objects, operands of objects, temporaries, type descriptors
// and prototypes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/tests/DefsFixture.h"
#include "natcomp/model/pcO.h"

namespace {

using defs_test::ProcTest;
using defs_test::Text;
using model_test::NewObject;
using pcK::object_rec;
using pcK::struct_rec;

opAttrs::inf_ext_rec* Info(object_rec* o) {
  opAttrs::attr_ext_rec* a = opAttrs::find_attr(o->attr, opAttrs::kInfoAttr);
  return a == nullptr ? nullptr : nc::Guard<opAttrs::inf_ext_rec>(a);
}

std::int32_t CountTriads(ir::Proc& p, std::uint8_t op) {
  std::int32_t n = 0;
  for (std::int32_t k = 0; k < p.nNodes; ++k)
    for (ir::Triade* t = p.nodes[static_cast<std::size_t>(k)].first; t != nullptr; t = t->next)
      if (t->op == op) ++n;
  return n;
}

class DefinitionTest : public ProcTest {
protected:
  object_rec* Global(const char* name, struct_rec* type, object_rec* module) {
    object_rec* v = NewObject(pcK::ob_var, name);
    v->type = type;
    v->mno = module->mno;
    v->host = module->type;
    v->lev = 0;
    return v;
  }
  object_rec* LocalVar(const char* name, struct_rec* type) {
    object_rec* v = NewObject(pcK::ob_var, name);
    v->type = type;
    v->mno = cls.module->mno;
    v->host = P().obj->type;
    v->lev = 1;
    return v;
  }
};

TEST_F(DefinitionTest, ObjectsAreDefinedOnce) {
  object_rec* v = LocalVar("i", pcK::std_types.longint_type);
  opDef::def_obj(&P(), v);
  std::int32_t locals = P().nLocals;
  opDef::def_obj(&P(), v);
  EXPECT_EQ(P().nLocals, locals);
  EXPECT_TRUE(v->tags & 0x200);
  EXPECT_TRUE(v->marks & 0x400);
  EXPECT_FALSE(v->tags & 0x400);
  opAttrs::inf_ext_rec* a = Info(v);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->info, 7);
  EXPECT_EQ(a->proc, generation.procNo);
  const ir::LocalType& l = Local(a->w1);
  EXPECT_EQ(l.obj, v);
  EXPECT_EQ(l.owner, -1);
  EXPECT_EQ(l.typeClass, ir::tc_int);
  EXPECT_EQ(l.size, 4);
  EXPECT_EQ(l.align, 4);
  EXPECT_EQ(Text(l.name), "i");
  EXPECT_EQ(l.frameOffset, ir::kNoFrameOffset);

  // Definitions that reach themselves, or come while the procedure is in SSA form.
  object_rec* w = LocalVar("w", pcK::std_types.longint_type);
  w->tags |= 0x400;
  EXPECT_THROW(opDef::def_obj(&P(), w), nc::InternalFailure);
  object_rec* late = LocalVar("late", pcK::std_types.longint_type);
  P().inSSA = true;
  EXPECT_THROW(opDef::def_obj(&P(), late), nc::InternalFailure);
  P().inSSA = false;
  // A variable needs the procedure its local belongs to.
  EXPECT_THROW(opDef::def_obj(opAttrs::unit, LocalVar("x", pcK::std_types.longint_type)), nc::InternalFailure);
  EXPECT_THROW(opDef::get_info_attr(&P(), v, 2), nc::InternalFailure);
}

TEST_F(DefinitionTest, ModesWithoutDefinitionAreFaults) {
  object_rec* label = NewObject(pcK::ob_label, "l");
  label->mno = cls.module->mno;
  opDef::def_obj(&P(), label);
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].kind, 'f');
  EXPECT_EQ(errors->messages[0].number, 962);
  EXPECT_EQ(errors->messages[0].words, std::vector<nc::Word>{pcK::ob_label});
  EXPECT_TRUE(label->tags & 0x200);
}

TEST_F(DefinitionTest, AFieldsFirstRequestLaysOutItsRecord) {
  model_test::JavaClass pt = defs_test::AddClass("pkg/Pt");
  std::vector<object_rec*> fields;
  for (const char* name : {"a", "b"}) {
    object_rec* f = NewObject(pcK::ob_field, name);
    f->type = name[0] == 'a' ? pcK::std_types.shortint_type : pcK::std_types.longreal_type;
    f->host = pt.record;
    f->mno = pt.record->mno;
    f->next = pt.record->members;
    pt.record->members = f;
    fields.push_back(f);
  }
  EXPECT_EQ(opDef::get_obj_info(&P(), fields[0]), 8);  // b (8 bytes) first, then a
  EXPECT_TRUE(fields[1]->tags & 0x200);
  EXPECT_EQ(Info(fields[1])->w3, 0);
  EXPECT_TRUE(pt.record->obj->tags & 0x200);
  EXPECT_FALSE(fields[0]->marks & 0x400);  // not through def_obj
  EXPECT_TRUE(opDef::is_laid_out(pt.record));

  // A definition on behalf of a host while another one is busy.
  model_test::JavaClass other = defs_test::AddClass("pkg/Other");
  other.record->obj->tags |= 0x800;
  object_rec* f = NewObject(pcK::ob_field, "f");
  f->type = pcK::std_types.longint_type;
  f->host = other.record;
  other.record->members = f;
  try {
    opDef::get_obj_info(&P(), f);
    ADD_FAILURE() << "no failure";
  } catch (const nc::InternalFailure& e) {
    EXPECT_EQ(e.code(), 1018);
  }
}

TEST_F(DefinitionTest, ProceduresAndModulesGetProcedureEntries) {
  model_test::JavaClass other = defs_test::AddClass("pkg/Lib");
  object_rec* foreign = NewMethod("f", other.moduleType);
  object_rec* local = NewMethod("g", cls.moduleType);
  local->tags |= pcK::tag_exported;
  object_rec* hidden = NewMethod("h", cls.moduleType);
  object_rec* intrinsic = NewMethod("sin", cls.moduleType);
  intrinsic->type->flags |= 0x4000;
  std::vector<std::int32_t> hooked;
  static std::vector<std::int32_t>* record = nullptr;
  record = &hooked;
  opDef::module_hook = [](std::int32_t mno) { record->push_back(mno); };

  struct Row {
    object_rec* obj;
    std::uint32_t pflags;
  } rows[] = {{foreign, opProcs::pf_external},
              {local, opProcs::pf_exported},
              {hidden, 0},
              {intrinsic, opProcs::pf_external},
              {other.module, opProcs::pf_external | opProcs::pf_exported},
              {cls.module, opProcs::pf_exported}};
  for (const Row& r : rows) {
    SCOPED_TRACE(Text(r.obj->name));
    opDef::def_obj(opAttrs::unit, r.obj);
    std::int16_t n = opDef::obj_info_word(r.obj);
    EXPECT_EQ(opProcs::obj_proc_no(r.obj), n);
    const opProcs::proc_info& e = opProcs::procTables.procs[static_cast<std::size_t>(n)];
    EXPECT_EQ(e.obj, r.obj);
    EXPECT_EQ(e.pflags, r.pflags);
    EXPECT_EQ(e.proto, opDef::proto_no_of_type(r.obj->type));
    EXPECT_EQ(Info(r.obj)->info, 6);
  }
  EXPECT_EQ(opProcs::procTables.procs[static_cast<std::size_t>(opDef::obj_info_word(cls.module))].proto, opStd::module_proto);
  EXPECT_EQ(hooked, (std::vector<std::int32_t>{other.module->mno, other.module->mno}));
  opDef::module_hook = nullptr;

  // A procedure operand asks for no request flags.
  ir::Arg arg;
  opDef::obj_arg(P(), xiEnv::nullPos, local, 0, arg);
  EXPECT_EQ(arg.kind, ir::pk_proc);
  EXPECT_EQ(arg.index, opDef::obj_info_word(local));
  EXPECT_THROW(opDef::obj_arg(P(), xiEnv::nullPos, local, opDef::rq_address, arg), nc::InternalFailure);
}

TEST_F(DefinitionTest, CodeProceduresGetTheirBytes) {
  object_rec* code = NewMethod("code", cls.moduleType);
  code->mode = pcK::ob_aux8;
  pcK::node_rec* body = nc::New<pcK::node_rec>();
  body->mode = pcK::nd_aggregate;
  pcK::node_rec** tail = &body->l;
  for (std::int32_t b : {0x90, 0xC3}) {
    pcK::node_rec* e = nc::New<pcK::node_rec>();
    e->mode = pcK::nd_value;
    e->type = pcK::std_types.shortcard_type;
    e->val = pcK::value->new_value(xiEnv::nullPos, pcK::std_types.shortcard_type);
    e->val->set_integer(b);
    *tail = e;
    tail = &e->next;
  }
  code->val = body;
  const std::int32_t madeBefore = sink->made;
  opDef::def_obj(opAttrs::unit, code);
  EXPECT_EQ(defs_test::SegmentBytes(code), (std::vector<std::uint8_t>{0x90, 0xC3}));
  EXPECT_EQ(sink->made, madeBefore + 1);  // the bytes' own segment, and no other

  object_rec* bad = NewMethod("bad", cls.moduleType);
  bad->mode = pcK::ob_aux8;
  pcK::node_rec* badBody = nc::New<pcK::node_rec>();
  badBody->mode = pcK::nd_aggregate;
  badBody->l = nc::New<pcK::node_rec>();
  badBody->l->mode = pcK::nd_value;
  badBody->l->type = pcK::std_types.longint_type;
  badBody->l->val = pcK::value->new_value(xiEnv::nullPos, pcK::std_types.longint_type);
  badBody->l->val->set_integer(256);
  bad->val = badBody;
  try {
    opDef::def_obj(opAttrs::unit, bad);
    ADD_FAILURE() << "no failure";
  } catch (const nc::InternalFailure& e) {
    EXPECT_EQ(e.code(), 921);
  }
}

TEST_F(DefinitionTest, VariablesOfOtherModulesAndIndirectGlobals) {
  model_test::JavaClass lib = defs_test::AddClass("pkg/Lib");
  object_rec* v = Global("count", pcK::std_types.longint_type, lib.module);
  opDef::def_obj(&P(), v);
  EXPECT_EQ(Local(Info(v)->w1).owner, lib.module->mno + 1);
  EXPECT_EQ(Info(v)->info, 7);

  // Exported from another DLL while USEDLL is on: reached through a pointer.
  opAttrs::set_ext_name(lib.module, "lib.dll");
  opAttrs::target.option_word = opAttrs::ow_usedll;
  opAttrs::target.dll_name = nc::StrOf("app.dll");
  object_rec* ind = Global("shared", pcK::std_types.longreal_type, lib.module);
  opAttrs::mark_exported(ind);
  opDef::def_obj(&P(), ind);
  opAttrs::inf_ext_rec* a = Info(ind);
  EXPECT_EQ(a->info, 0x6b);
  EXPECT_EQ(Local(a->w1).typeClass, ir::tc_ref);
  EXPECT_EQ(Local(a->w1).size, 4);
  EXPECT_EQ(Local(a->w1).align, 4);
  // Its value is loaded through the pointer.
  ir::Arg arg;
  opDef::obj_arg(P(), xiEnv::nullPos, ind, 0, arg);
  EXPECT_EQ(arg.kind, ir::pk_var);
  EXPECT_EQ(arg.typeClass, ir::tc_float);
  EXPECT_EQ(CountTriads(P(), ir::o_loadmem), 1);
  EXPECT_TRUE(P().usesFloat);
  ir::Arg target;
  opDef::obj_arg(P(), xiEnv::nullPos, ind, opDef::rq_target, target);
  EXPECT_EQ(target.kind, ir::pk_local);
  EXPECT_TRUE(target.argFlags & opDef::af_storeThrough);
  EXPECT_EQ(CountTriads(P(), ir::o_loadmem), 1);
  opAttrs::target.option_word = 0;
}

TEST_F(DefinitionTest, GlobalsGetANewLocalInEveryProcedure) {
  object_rec* g = Global("total", pcK::std_types.longint_type, cls.module);
  ir::Arg first;
  opDef::obj_arg(P(), xiEnv::nullPos, g, 0, first);
  EXPECT_EQ(first.kind, ir::pk_local);
  EXPECT_EQ(Local(first.index).owner, cls.module->mno + 1);
  ir::Arg again;
  opDef::obj_arg(P(), xiEnv::nullPos, g, 0, again);
  EXPECT_EQ(again.index, first.index);

  object_rec* second = NewMethod("second", cls.moduleType);
  StartProcedure(second);
  P().nLocals = 0;
  ir::NewLocal(P(), nc::StrOf("pad"), -1, 4);
  ir::Arg other;
  opDef::obj_arg(P(), xiEnv::nullPos, g, 0, other);
  EXPECT_EQ(other.kind, ir::pk_local);
  EXPECT_EQ(other.index, 1);
  EXPECT_EQ(Info(g)->w1, 1);
  EXPECT_EQ(Info(g)->proc, generation.procNo);
}

TEST_F(DefinitionTest, AddressesAndOffsets) {
  object_rec* v = LocalVar("buf", pcK::std_types.longint_type);
  ir::Arg addr;
  opDef::obj_arg(P(), xiEnv::nullPos, v, opDef::rq_address, addr);
  EXPECT_EQ(addr.kind, ir::pk_addr);
  opDef::add_offset(P(), xiEnv::nullPos, 12, addr);
  EXPECT_EQ(addr.offset, 12);
  EXPECT_EQ(CountTriads(P(), ir::o_add), 0);

  ir::Arg value;
  opDef::obj_arg(P(), xiEnv::nullPos, v, 0, value);
  EXPECT_EQ(value.kind, ir::pk_local);
  opDef::gen_load(P(), xiEnv::nullPos, ir::tc_ref, 4, 0, value);
  value.argFlags |= opDef::af_marked;
  opDef::add_offset(P(), xiEnv::nullPos, 8, value);
  EXPECT_EQ(CountTriads(P(), ir::o_add), 1);
  EXPECT_EQ(value.kind, ir::pk_var);
  EXPECT_TRUE(value.argFlags & opDef::af_marked);
  opDef::add_offset(P(), xiEnv::nullPos, 0, value);
  EXPECT_EQ(CountTriads(P(), ir::o_add), 1);

  // A field is an offset the caller adds to the record's address.
  model_test::JavaClass pt = defs_test::AddClass("pkg/P");
  object_rec* f = NewObject(pcK::ob_field, "f");
  f->type = pcK::std_types.longint_type;
  f->host = pt.record;
  pt.record->members = f;
  ir::Arg field;
  opDef::obj_arg(P(), xiEnv::nullPos, f, 0, field);
  EXPECT_EQ(field.kind, ir::pk_addr);
  EXPECT_EQ(field.index, ir::kNoLocal);
  EXPECT_EQ(field.offset, 0);
}

TEST_F(DefinitionTest, InSSAFormValuesOfLocalsAreLoads) {
  object_rec* v = LocalVar("s", pcK::std_types.longint_type);
  opDef::def_obj(&P(), v);
  P().inSSA = true;
  P().setWidth = 64;
  ir::Arg value;
  opDef::obj_arg(P(), xiEnv::nullPos, v, 0, value);
  EXPECT_EQ(value.kind, ir::pk_var);
  ASSERT_EQ(CountTriads(P(), ir::o_load), 1);
  ir::Arg addr;
  opDef::obj_arg(P(), xiEnv::nullPos, v, opDef::rq_address, addr);
  EXPECT_EQ(addr.kind, ir::pk_addr);
  EXPECT_EQ(CountTriads(P(), ir::o_load), 1);
  P().inSSA = false;
}

TEST_F(DefinitionTest, TemporariesAreReusedAcrossStatements) {
  opDef::TMP_VAR_REC* outer = nullptr;
  opDef::save_temps(P(), outer);
  std::int32_t a = 0, b = 0, c = 0, d = 0;
  opDef::get_temp(P(), ir::tc_int, 4, a);
  opDef::get_temp(P(), ir::tc_int, 4, b);
  EXPECT_NE(a, b);
  EXPECT_EQ(Text(Local(a).name), "$_0");
  EXPECT_EQ(Text(Local(b).name), "$_1");
  opDef::release_temps(P(), outer);

  opDef::save_temps(P(), outer);
  opDef::get_temp(P(), ir::tc_int, 4, c);
  opDef::get_temp(P(), ir::tc_int, 2, d);
  EXPECT_TRUE(c == a || c == b);
  EXPECT_EQ(Text(Local(d).name), "$_2");
  EXPECT_EQ(Local(d).align, 2);
  EXPECT_EQ(Local(d).owner, -1);
  opDef::release_temps(P(), outer);
  opDef::end_proc_temps(P());

  // The next procedure of the class continues the numbering.
  StartProcedure(NewMethod("next", cls.moduleType));
  opDef::get_temp(P(), ir::tc_int, 4, a);
  EXPECT_EQ(Text(Local(a).name), "$_3");
  EXPECT_THROW(opDef::end_proc_temps(P()), nc::InternalFailure);  // one still busy

  // A new class's generation starts again from 0.
  opDef::exi(opAttrs::unit);
  opDef::ini(opAttrs::unit);
  opAttrs::unit.module_no = cls.module->mno;
  opAttrs::unit.module_obj = cls.module;
  generation = opCode::ClassGeneration{&opAttrs::unit};
  StartProcedure(NewMethod("fresh", cls.moduleType));
  opDef::get_temp(P(), ir::tc_ref, 4, a);
  EXPECT_EQ(Text(Local(a).name), "$_0");
}

TEST_F(DefinitionTest, TypeDescriptorsAndTheirOffsets) {
  model_test::JavaClass imported = defs_test::AddClass("pkg/Imported");
  std::array<pcK::object_rec*, pcK::kTypeModes> saved = pcO::primTDCache;
  model_test::JavaClass intTD = defs_test::AddClass("td/int");
  pcO::primTDCache[pcK::ty_longint] = intTD.module;

  struct Row {
    const char* name;
    struct_rec* type;
    object_rec* obj;
    std::int32_t offset;
  } rows[] = {{"own class", cls.record, cls.record->obj, 8},
              {"own class pointer", cls.pointer, cls.record->obj, 8},
              {"imported class", imported.record, imported.record->obj, 0},
              {"primitive", pcK::std_types.longint_type, intTD.record->obj, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    object_rec* obj = nullptr;
    std::int32_t offset = -1;
    ASSERT_TRUE(opDef::type_desc_obj(P(), r.type, obj, offset, false));
    EXPECT_EQ(obj, r.obj);
    EXPECT_EQ(offset, r.offset);
    ir::Arg arg;
    opDef::type_desc_addr(P(), r.type, arg);
    EXPECT_EQ(arg.kind, ir::pk_addr);
    EXPECT_EQ(arg.offset, r.offset);
    const ir::LocalType& l = Local(arg.index);
    EXPECT_EQ(Text(l.name), Text(r.obj->name) + "'desc");
    EXPECT_EQ(l.typeClass, ir::tc_rec);
    EXPECT_EQ(l.size, 0x400009C);
    EXPECT_TRUE(l.lflags & ir::lf_pinned);
    EXPECT_EQ(l.owner, r.obj->mno + 1);
    EXPECT_TRUE(r.obj->tags & 0x8000);
  }
  // One descriptor local per procedure.
  std::int32_t n = P().nLocals;
  opDef::make_desc(P(), imported.record);
  EXPECT_EQ(P().nLocals, n);
  StartProcedure(NewMethod("other", cls.moduleType));
  opDef::make_desc(P(), imported.record);
  EXPECT_EQ(P().nLocals, 1);

  object_rec* obj = nullptr;
  std::int32_t offset = -1;
  EXPECT_FALSE(opDef::type_desc_obj(P(), pcK::std_types.shortcard_type, obj, offset, true));
  EXPECT_EQ(obj, nullptr);
  ir::Arg none;
  EXPECT_THROW(opDef::type_desc_addr(P(), pcK::std_types.shortcard_type, none), nc::InternalFailure);
  P().inSSA = true;
  EXPECT_THROW(opDef::make_desc(P(), cls.record), nc::InternalFailure);
  P().inSSA = false;

  // A special operand for an array type describes its element class.
  ir::Triade* t = ir::NewTriadeInit(P(), 1, ir::o_call, ir::tc_void, 0);
  opDef::type_desc_param(P(), t->params[0], model_test::JavaArrayOf(model_test::JavaArrayOf(pcK::std_types.longint_type)));
  EXPECT_EQ(t->params[0]->kind, ir::pk_special);
  EXPECT_TRUE(intTD.record->obj->tags & 0x8000);
  pcO::primTDCache = saved;
}

struct_rec* ProcType(std::uint8_t lang, struct_rec* result, std::vector<struct_rec*> params, object_rec* obj = nullptr) {
  struct_rec* t = pcK::NewStruct(pcK::ty_proctype);
  t->lang = lang;
  t->base = result;
  t->obj = obj;
  object_rec** tail = &t->members;
  for (struct_rec* p : params) {
    object_rec* o = NewObject(pcK::ob_var, "p");
    o->type = p;
    *tail = o;
    tail = &o->next;
  }
  return t;
}

std::vector<opProcs::param> Params(std::int16_t proto) { return opProcs::proto(proto)->protoParams; }

TEST_F(DefinitionTest, PrototypesOfProcedureTypes) {
  struct_rec* ldr = pcK::std_types.ld_real_type;
  std::int16_t n = opDef::proto_no_of_type(ProcType(3, pcK::std_types.longint_type, {pcK::std_types.shortint_type, pcK::std_types.longreal_type, ldr}));
  opProcs::Proto_rec* p = opProcs::proto(n);
  EXPECT_EQ(p->lang, 3);
  EXPECT_EQ(p->pushOrder, 1);
  EXPECT_EQ(p->nParams, 3);
  EXPECT_EQ(Params(n), (std::vector<opProcs::param>{{2, 0, ir::tc_int, 1, 0xFF, 4},
                                                     {2, 0, ir::tc_float, 8, 0xFF, 8},
                                                     {2, 0, ir::tc_float, 10, 0xFF, 16}}));
  EXPECT_EQ(p->resClass, ir::tc_int);
  EXPECT_EQ(p->resSize, 4);
  EXPECT_EQ(p->resLoc, 0xFF);
  EXPECT_EQ(p->resWord, 28);

  // Class byte 6: laid out from the last parameter.
  std::int16_t r = opDef::proto_no_of_type(ProcType(6, pcK::std_types.void_type, {pcK::std_types.longint_type, pcK::std_types.longint_type, pcK::std_types.longint_type}));
  EXPECT_EQ(opProcs::proto(r)->pushOrder, 0);
  std::vector<std::int32_t> offsets;
  for (const opProcs::param& q : Params(r)) offsets.push_back(q.poffset);
  EXPECT_EQ(offsets, (std::vector<std::int32_t>{12, 8, 4}));
  EXPECT_EQ(opProcs::proto(r)->resClass, ir::tc_void);
  EXPECT_EQ(opProcs::proto(r)->resLoc, 0);
  // With slots of different sizes every parameter keeps a slot of its own,
  // above those that follow it, and the result word lies above them all.
  std::int16_t mixed = opDef::proto_no_of_type(ProcType(6, pcK::std_types.longint_type, {pcK::std_types.longint_type, pcK::std_types.longreal_type, ldr}));
  offsets.clear();
  for (const opProcs::param& q : Params(mixed)) offsets.push_back(q.poffset);
  EXPECT_EQ(offsets, (std::vector<std::int32_t>{24, 16, 4}));
  EXPECT_EQ(opProcs::proto(mixed)->resLoc, 0xFF);
  EXPECT_EQ(opProcs::proto(mixed)->resWord, 28);

  // A native method: every parameter fills a stack word; interface
  // references are single references.
  object_rec* native = NewObject(pcK::ob_eproc, "nat");
  native->xtags |= 0x100;
  struct_rec* nt = ProcType(3, pcK::std_types.void_type, {pcK::std_types.shortint_type, pcK::std_types.longlongint_type}, native);
  std::int16_t k = opDef::proto_no_of_type(nt);
  EXPECT_EQ(Params(k), (std::vector<opProcs::param>{{2, 0, ir::tc_int, 4, 0xFF, 4}, {2, 0, ir::tc_int, 8, 0xFF, 8}}));
  EXPECT_EQ(opProcs::proto(k)->typeObj, native);
  EXPECT_EQ(opDef::proto_no_of_type(nt), k);  // built once
  EXPECT_EQ(opProcs::procTables.nProtos, k + 1);

  EXPECT_EQ(opDef::proto_no_of_type(cls.moduleType), opStd::module_proto);
  EXPECT_THROW(opDef::proto_no_of_type(pcK::std_types.longint_type), nc::InternalFailure);
  EXPECT_THROW(opDef::proto_no_of_type(ProcType(3, pcK::std_types.void_type, {model_test::JavaArrayOf(pcK::std_types.longint_type)->base})),
               nc::InternalFailure);  // an open array in a class-byte-3 type
  struct_rec* byRef = ProcType(3, pcK::std_types.void_type, {pcK::std_types.longint_type});
  byRef->members->mode = pcK::ob_varpar;
  EXPECT_THROW(opDef::proto_no_of_type(byRef), nc::InternalFailure);
  EXPECT_THROW(opDef::proto_no_of_type(ProcType(3, cls.record, {})), nc::InternalFailure);  // a record result
}

}  // namespace
