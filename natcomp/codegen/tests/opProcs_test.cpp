// The procedure and prototype tables.
#include "natcomp/codegen/opProcs.h"

#include <gtest/gtest.h>

#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/tests/DefsFixture.h"

namespace {

using defs_test::DefsTest;
using model_test::NewObject;

TEST(opProcs, ParameterAreaSize) {
  const struct {
    std::vector<opProcs::param> params;
    std::int32_t size;
  } cases[] = {
      {{{2, 0, 2, 8, 0xFF, 4}, {2, 0, 2, 4, 0xFF, 12}}, 12},
      {{{2, 0, 2, 2, 0xFF, 4}}, 4},
      {{{2, 0, 2, 4, 0x10, 4}, {2, 0, 2, 4, 0x11, 8}}, 0},  // in registers only
      {{{2, 0, 2, 4, 0xFF, 4}, {2, 0, 2, 4, 0x10, 40}}, 4},  // registers do not count
      {{}, 0},
  };
  opProcs::Ini();
  for (const auto& c : cases) {
    std::int16_t n;
    opProcs::Proto_rec* p;
    opProcs::new_proto(n, p);
    p->protoParams = c.params;
    EXPECT_EQ(opProcs::param_area_size(n), c.size);
  }
}

TEST(opProcs, TablesGrowByTwenty) {
  opProcs::Ini();
  EXPECT_EQ(opProcs::procTables.procs.size(), 30u);
  for (int i = 0; i < 31; ++i) opProcs::new_proc(nullptr);
  EXPECT_EQ(opProcs::procTables.procs.size(), 50u);
  for (int i = 31; i < 51; ++i) opProcs::new_proc(nullptr);
  EXPECT_EQ(opProcs::procTables.procs.size(), 70u);
  EXPECT_EQ(opProcs::procTables.procs[0].name, nullptr);
  EXPECT_EQ(opProcs::proc_proto_no(50), opProcs::kNoProto);
  EXPECT_THROW(opProcs::proc_obj(51), nc::InternalFailure);
  for (int i = 0; i < 31; ++i) {
    std::int16_t n;
    opProcs::Proto_rec* p;
    opProcs::new_proto(n, p);
    EXPECT_EQ(n, i);
    EXPECT_EQ(p->resClass, 0);
    EXPECT_EQ(p->typeObj, nullptr);
  }
  EXPECT_EQ(opProcs::procTables.protos.size(), 50u);
  EXPECT_THROW(opProcs::proto(31), nc::InternalFailure);
  opProcs::Exi();
  EXPECT_THROW(opProcs::proc_obj(0), nc::InternalFailure);
}

TEST_F(DefsTest, ProcedureEntries) {
  pcK::object_rec* p = NewObject(pcK::ob_xproc, "run");
  p->type = pcK::NewStruct(pcK::ty_proctype);
  p->type->lang = 3;
  p->mno = 4;
  std::int16_t n = opProcs::new_proc(p);
  EXPECT_EQ(defs_test::Text(opProcs::procTables.procs[static_cast<std::size_t>(n)].name), "run");

  // The address word belongs to instruction selection.
  EXPECT_FALSE(opProcs::proc_has_addr(n));
  std::uintptr_t a = 0;
  EXPECT_THROW(opProcs::get_proc_addr(n, a), nc::InternalFailure);
  opProcs::set_proc_addr(n, 0x1234);
  EXPECT_TRUE(opProcs::proc_has_addr(n));
  opProcs::get_proc_addr(n, a);
  EXPECT_EQ(a, 0x1234u);

  opAttrs::unit.module_no = 4;
  EXPECT_TRUE(opProcs::proc_is_local(&opAttrs::unit, n));
  EXPECT_FALSE(opProcs::proc_is_proc(n));
  EXPECT_FALSE(opProcs::proc_is_mode9(n));
  p->mode = pcK::ob_eproc;
  EXPECT_FALSE(opProcs::proc_is_local(&opAttrs::unit, n));
  p->mode = pcK::ob_proc;
  opAttrs::unit.module_no = 5;
  EXPECT_FALSE(opProcs::proc_is_local(&opAttrs::unit, n));
  EXPECT_TRUE(opProcs::proc_is_proc(n));
  EXPECT_EQ(opProcs::proc_segment(n), nullptr);

  // The module body of a class takes convention 2 while the module mode is set.
  EXPECT_EQ(opProcs::proc_lang(&opAttrs::unit, n), 3);
  pcK::object_rec* body = NewObject(pcK::ob_module, "M");
  body->type = pcK::NewStruct(pcK::ty_module);
  body->type->lang = 3;
  std::int16_t m = opProcs::new_proc(body);
  opAttrs::unit.module_obj = body;
  opAttrs::unit.module_mode = 1;
  EXPECT_EQ(opProcs::proc_lang(&opAttrs::unit, m), 2);
  opAttrs::unit.module_mode = 0;
  EXPECT_EQ(opProcs::proc_lang(&opAttrs::unit, m), 3);
}

TEST_F(DefsTest, PrototypeResultsAndFlags) {
  std::int16_t n;
  opProcs::Proto_rec* p;
  opProcs::new_proto(n, p);
  p->resClass = ir::tc_void;
  EXPECT_THROW(opProcs::set_result_loc(n, 0x10, 0), nc::InternalFailure);
  p->resClass = ir::tc_int;
  p->resSize = 4;
  opProcs::set_result_loc(n, 0xFF, 12);
  EXPECT_EQ(p->resLoc, 0xFF);
  EXPECT_EQ(p->resWord, 12);
  p->extraArgs = 1;
  p->lang = 8;
  EXPECT_EQ(opProcs::proto_flag(n), 1);
  EXPECT_EQ(opProcs::proto_lang(n), 8);
  pcK::object_rec* q = NewObject(pcK::ob_proc, "q");
  std::int16_t k = opProcs::new_proc(q);
  opProcs::procTables.procs[static_cast<std::size_t>(k)].proto = n;
  EXPECT_EQ(opProcs::proc_proto_flag(k), 1);

  // The parameters of the procedure.
  p->protoParams = {{2, 0, 2, 4, 0xFF, 4}, {2, 0, 2, 8, 0xFF, 8}};
  EXPECT_EQ(opProcs::param_offset(k, 1), 8);
  EXPECT_THROW(opProcs::param_offset(k, 2), nc::InternalFailure);
}

TEST_F(DefsTest, ProcedureNumberOfAnObject) {
  auto* p = NewObject(pcK::ob_xproc, "p");
  EXPECT_THROW(opProcs::obj_proc_no(p), nc::InternalFailure);  // no information attribute
  opAttrs::new_inf_attr(p, -1, opAttrs::kInfoAttr, opProcs::kProcInfo, 0x10007, 0, 0);
  EXPECT_EQ(opProcs::obj_proc_no(p), 7);
  auto* v = NewObject(pcK::ob_var, "v");
  opAttrs::new_inf_attr(v, -1, opAttrs::kInfoAttr, opProcs::kProcInfo, 1, 0, 0);
  EXPECT_THROW(opProcs::obj_proc_no(v), nc::InternalFailure);  // not a procedure
  auto* local = NewObject(pcK::ob_proc, "l");
  opAttrs::new_inf_attr(local, -1, opAttrs::kInfoAttr, 7, 1, 0, 0);
  EXPECT_THROW(opProcs::obj_proc_no(local), nc::InternalFailure);  // info byte of a local
  auto* odd = NewObject(pcK::ob_proc, "o");
  opAttrs::put_obj_attr(odd, nc::New<opAttrs::size_ext_rec>(), opAttrs::kInfoAttr);
  EXPECT_THROW(opProcs::obj_proc_no(odd), nc::InternalFailure);  // another kind of record
}

}  // namespace
