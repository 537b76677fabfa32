// The run-time routines: every routine built from the routine table, once
// per compilation, with its prototype, object and procedure entry.
#include "natcomp/codegen/opStd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/tests/DefsFixture.h"
#include "natcomp/model/pcO.h"

namespace {

using defs_test::DefsTest;
using defs_test::Text;
using pcK::object_rec;
using pcK::struct_rec;

// The routine table as the data file gives it.
struct Expected {
  std::int32_t no;
  std::string name;
  std::uint8_t resClass, resSize, resLoc, lang;
  bool nonNull, extra;
  std::vector<opProcs::param> params;
};

constexpr std::uint8_t int_ = ir::tc_int, unsg_ = ir::tc_unsigned, ref_ = ir::tc_ref, float_ = ir::tc_float,
                       void_ = ir::tc_void;
constexpr int nonnull = 1, extra = 2;

const std::vector<Expected>& Table() {
  static const std::vector<Expected> table = {
#define P(cls, size, offset, mode) opProcs::param{2, mode, cls##_, size, 0xFF, (offset) + 4}
#define ROUTINE(no, name, rc, rs, rl, conv, marks, ...) \
  Expected{no, name, rc##_, rs, rl, conv, ((marks) & nonnull) != 0, ((marks) & extra) != 0, {__VA_ARGS__}},
#include "natcomp/codegen/opStd_routines.def"
#include "natcomp/codegen/opStd_checks.def"
#undef ROUTINE
#undef P
  };
  return table;
}

TEST_F(DefsTest, EveryRoutineIsBuiltFromTheTable) {
  ASSERT_EQ(Table().size(), 87u);  // the library's 86 and the store check
  std::set<std::int32_t> assigned;
  for (const Expected& e : Table()) {
    SCOPED_TRACE(e.name);
    assigned.insert(e.no);
    object_rec* o = opStd::get_std_proc(e.no);
    EXPECT_EQ(Text(o->name), e.name);
    EXPECT_EQ(o->mode, pcK::ob_xproc);
    EXPECT_EQ(o->type, nullptr);
    EXPECT_EQ(o->host, opStd::rt_module);
    EXPECT_EQ(o->mno, opStd::kNoModule);
    EXPECT_EQ(o->lang, 2);
    EXPECT_EQ(o->tags, pcK::tag_exported | (e.nonNull ? opStd::tag_newObject : 0u));

    std::int16_t n = opProcs::obj_proc_no(o);
    EXPECT_EQ(opProcs::proc_obj(n), o);
    const opProcs::proc_info& entry = opProcs::procTables.procs[static_cast<std::size_t>(n)];
    EXPECT_EQ(entry.pflags, opProcs::pf_external);
    EXPECT_EQ(Text(entry.name), e.name);
    EXPECT_FALSE(opProcs::proc_is_local(&opAttrs::unit, n));

    opProcs::Proto_rec* p = opProcs::proto(entry.proto);
    EXPECT_EQ(p->resClass, e.resClass);
    EXPECT_EQ(p->resSize, e.resSize);
    EXPECT_EQ(p->resLoc, e.resLoc);
    EXPECT_EQ(p->resWord, 0);
    EXPECT_EQ(p->pushOrder, 1);
    EXPECT_EQ(p->lang, e.lang);
    EXPECT_EQ(p->extraArgs, e.extra ? 1 : 0);
    EXPECT_EQ(p->nParams, static_cast<std::int32_t>(e.params.size()));
    EXPECT_EQ(p->protoParams, e.params);
    EXPECT_EQ(p->typeObj, nullptr);

    // The stack the parameters take beyond the first-parameter offset.
    std::int32_t end = 4;
    for (const opProcs::param& par : e.params) end = std::max(end, par.poffset + par.size);
    EXPECT_EQ(opProcs::param_area_size(entry.proto), (end + 3) / 4 * 4 - 4);
  }
  for (std::int32_t n = 0; n <= 110; ++n)
    if (assigned.count(n) == 0) {
      EXPECT_THROW(opStd::get_std_proc(n), nc::InternalFailure) << n;
    }
}

TEST_F(DefsTest, RoutineLayoutsThatCallersRelyOn) {
  struct Row {
    std::int32_t no;
    std::int32_t area;
  } rows[] = {{1, 16}, {6, 12}, {21, 0}, {33, 16}, {36, 12}, {68, 8}, {86, 12}, {102, 8}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.no);
    EXPECT_EQ(opProcs::param_area_size(opProcs::proc_proto_no(opProcs::obj_proc_no(opStd::get_std_proc(r.no)))),
              r.area);
  }
  // The shift count of a long shift follows the 8-byte value.
  opProcs::Proto_rec* shl = opProcs::proto(opProcs::proc_proto_no(opProcs::obj_proc_no(opStd::get_std_proc(6))));
  ASSERT_EQ(shl->nParams, 2);
  EXPECT_EQ(shl->protoParams[1].poffset, 8 + 4);
  EXPECT_EQ(shl->protoParams[1].size, 4);
  // Routine 68's one parameter lies at 4 from the first-parameter offset.
  opProcs::Proto_rec* inst = opProcs::proto(opProcs::proc_proto_no(opProcs::obj_proc_no(opStd::get_std_proc(68))));
  ASSERT_EQ(inst->nParams, 1);
  EXPECT_EQ(inst->protoParams[0].poffset, 4 + 4);
  // Routine 43 returns a reference without a result register.
  opProcs::Proto_rec* str = opProcs::proto(opProcs::proc_proto_no(opProcs::obj_proc_no(opStd::get_std_proc(43))));
  EXPECT_EQ(str->resClass, ir::tc_ref);
  EXPECT_EQ(str->resLoc, 0);
}

TEST_F(DefsTest, RoutinesAreBuiltOncePerCompilation) {
  std::int16_t before = opProcs::procTables.nProcs;
  object_rec* a = opStd::get_std_proc(71);
  EXPECT_EQ(opStd::get_std_proc(71), a);
  EXPECT_EQ(opProcs::procTables.nProcs, before + 1);
  std::int16_t proc = opProcs::obj_proc_no(a);
  std::int16_t proto = opProcs::proc_proto_no(proc);
  opStd::Exi(opAttrs::unit);
  defs_test::StartCompilation();
  object_rec* b = opStd::get_std_proc(71);
  EXPECT_NE(b, a);
  EXPECT_EQ(opProcs::procTables.nProcs, 1);
  EXPECT_EQ(opProcs::obj_proc_no(b), 0);
  EXPECT_EQ(proc, 0);
  EXPECT_EQ(opProcs::proc_proto_no(0), proto);  // after the four prototypes of Ini
}

TEST_F(DefsTest, IniMakesTheModulePrototypeAndTheRuntimeModule) {
  EXPECT_EQ(opProcs::procTables.nProtos, 4);
  EXPECT_EQ(opProcs::procTables.nProcs, 0);
  EXPECT_EQ(opStd::module_proto, 0);
  opProcs::Proto_rec* body = opProcs::proto(0);
  EXPECT_EQ(body->lang, 1);
  EXPECT_EQ(body->resClass, ir::tc_void);
  EXPECT_EQ(body->resSize, 0);
  EXPECT_EQ(body->nParams, 0);

  struct_rec* rt = opStd::rt_module;
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->mode, pcK::ty_module);
  EXPECT_EQ(rt->lang, 2);
  EXPECT_EQ(rt->mno, opStd::kNoModule);
  ASSERT_NE(rt->obj, nullptr);
  EXPECT_EQ(Text(rt->obj->name), "V2U");
  EXPECT_EQ(rt->obj->mode, pcK::ob_module);
  EXPECT_EQ(rt->obj->mno, opStd::kNoModule);

  struct Var {
    object_rec* obj;
    const char* name;
    std::uint8_t mode;
  } vars[] = {{opStd::critical_methods_var, "R2A_criticalMethods", pcK::ob_var},
              {opStd::multi_cpu_var, "R2A_multiCPUenv", pcK::ob_cons},
              {opAttrs::unit.incl_table, "V2U_INCLs", pcK::ob_cons},
              {opAttrs::unit.excl_table, "V2U_EXCLs", pcK::ob_cons},
              {opAttrs::unit.loset_table, "V2U_LOSETs", pcK::ob_cons},
              {opAttrs::unit.hiset_table, "V2U_HISETs", pcK::ob_cons}};
  std::vector<object_rec*> generated;
  for (object_rec* o = opAttrs::unit.gen_objects; o != nullptr; o = o->next) generated.push_back(o);
  for (const Var& v : vars) {
    SCOPED_TRACE(v.name);
    ASSERT_NE(v.obj, nullptr);
    EXPECT_EQ(Text(v.obj->name), v.name);
    EXPECT_EQ(v.obj->mode, v.mode);
    EXPECT_EQ(v.obj->lang, 2);
    EXPECT_EQ(v.obj->host, rt);
    EXPECT_EQ(v.obj->mno, opStd::kNoModule);
    EXPECT_TRUE(v.obj->tags & pcK::tag_exported);
    EXPECT_NE(std::find(generated.begin(), generated.end(), v.obj), generated.end());
  }
  EXPECT_TRUE(opStd::critical_methods_var->tags & 0x20000);
  EXPECT_EQ(opStd::multi_cpu_var->type, pcK::std_types.longint_type);
}

// The predefined type-descriptor classes, as the object model caches them.
class PrimitiveClasses : public DefsTest {
protected:
  void SetUp() override {
    DefsTest::SetUp();
    saved = pcO::primTDCache;
    for (std::uint8_t mode : {pcK::ty_array, pcK::ty_opaque, pcK::ty_boolean, pcK::ty_longint}) {
      classes[mode] = model_test::MakeClass("td");
      pcO::primTDCache[mode] = classes[mode].module;
    }
  }
  void TearDown() override {
    pcO::primTDCache = saved;
    DefsTest::TearDown();
  }
  std::array<pcK::object_rec*, pcK::kTypeModes> saved{};
  std::array<model_test::JavaClass, pcK::kTypeModes> classes{};
};

TEST_F(PrimitiveClasses, ArrayClassesStandForArrayTypes) {
  auto arrayOf = [](struct_rec* elem, std::uint8_t mode = pcK::ty_array_of) {
    struct_rec* a = pcK::NewStruct(mode);
    a->base = elem;
    return a;
  };
  auto pointerTo = [](struct_rec* t) {
    struct_rec* p = pcK::NewStruct(pcK::ty_pointer);
    p->base = t;
    return p;
  };
  struct_rec* objArrays = classes[pcK::ty_array].record;
  struct_rec* primArrays = classes[pcK::ty_opaque].record;
  struct_rec* record = pcK::NewStruct(pcK::ty_record);
  EXPECT_EQ(opStd::array_class_obj(arrayOf(pcK::std_types.longint_type)), primArrays);
  EXPECT_EQ(opStd::array_class_obj(arrayOf(pcK::std_types.shortint_type)), primArrays);
  EXPECT_EQ(opStd::array_class_obj(arrayOf(pointerTo(record))), objArrays);
  EXPECT_EQ(opStd::array_class_obj(arrayOf(pointerTo(arrayOf(pcK::std_types.longint_type)), pcK::ty_array)), objArrays);
  EXPECT_EQ(opStd::array_class_obj(pcK::NewStruct(pcK::ty_boolean)), classes[pcK::ty_boolean].record);
  EXPECT_EQ(opStd::array_class_obj(pcK::std_types.longint_type), classes[pcK::ty_longint].record);
  EXPECT_THROW(opStd::array_class_obj(arrayOf(pointerTo(pcK::std_types.longint_type))), nc::InternalFailure);
  EXPECT_EQ(opStd::array_td_class(true), primArrays);
  EXPECT_EQ(opStd::array_td_class(false), objArrays);
}

}  // namespace
