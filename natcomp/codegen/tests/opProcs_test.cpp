#include "natcomp/codegen/opProcs.h"

#include <gtest/gtest.h>

#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opStd.h"

namespace {

TEST(opProcs, ParameterAreaSize) {
  const struct {
    std::vector<opProcs::param> params;
    std::int32_t size;
  } cases[] = {
      {{{2, 0, 2, 8, 0xFF, 4}, {2, 0, 2, 4, 0xFF, 12}}, 12},
      {{{2, 0, 2, 2, 0xFF, 4}}, 4},
      {{{2, 0, 2, 4, 0x10, 4}, {2, 0, 2, 4, 0x11, 8}}, 0},  // in registers only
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
  EXPECT_EQ(opProcs::procs.size(), 30u);
  for (int i = 0; i < 31; ++i) opProcs::new_proc(nullptr);
  EXPECT_EQ(opProcs::procs.size(), 50u);
  for (int i = 31; i < 51; ++i) opProcs::new_proc(nullptr);
  EXPECT_EQ(opProcs::procs.size(), 70u);
  EXPECT_EQ(opProcs::procs[0].name, nullptr);
  EXPECT_EQ(opProcs::proc_proto_no(50), opProcs::kNoProto);
  EXPECT_THROW(opProcs::proc_obj(51), nc::InternalFailure);
}

TEST(opProcs, ProcedureNumberOfAnObject) {
  opProcs::Ini();
  auto* p = nc::New<pcK::object_rec>();
  p->mode = pcK::ob_xproc;
  EXPECT_THROW(opProcs::obj_proc_no(p), nc::InternalFailure);  // no information attribute
  opAttrs::new_inf_attr(p, opAttrs::kInfoAttr, opProcs::kProcInfo, 0x10007, 0, 0);
  EXPECT_EQ(opProcs::obj_proc_no(p), 7);
  auto* v = nc::New<pcK::object_rec>();
  v->mode = pcK::ob_var;
  EXPECT_THROW(opProcs::obj_proc_no(v), nc::InternalFailure);
}

TEST(opStd, RoutinesAreBuiltOncePerCompilation) {
  opStd::Ini();
  pcK::object_rec* a = opStd::get_std_proc(71);
  EXPECT_EQ(opStd::get_std_proc(71), a);
  EXPECT_EQ(std::string(a->name->Text()), "JR_NEW");
  EXPECT_EQ(a->lang, 2);
  EXPECT_THROW(opStd::get_std_proc(17), nc::InternalFailure);
  EXPECT_THROW(opStd::get_std_proc(0), nc::InternalFailure);
  EXPECT_THROW(opStd::get_std_proc(110), nc::InternalFailure);
  opStd::Exi();
  opStd::Ini();
  EXPECT_NE(opStd::get_std_proc(71), a);
}

TEST(opAttrs, AttributeLists) {
  auto* o = nc::New<pcK::object_rec>();
  auto* a = nc::New<opAttrs::attr_ext_rec>();
  auto* b = nc::New<opAttrs::attr_ext_rec>();
  opAttrs::put_obj_attr(o, a, 0x54);
  opAttrs::put_obj_attr(o, b, 0x57);
  EXPECT_EQ(opAttrs::find_attr(o->attr, 0x54), a);
  EXPECT_THROW(opAttrs::put_obj_attr(o, nc::New<opAttrs::attr_ext_rec>(), 0x54), nc::InternalFailure);
  opAttrs::del_attr(o->attr, 0x54);
  EXPECT_EQ(opAttrs::find_attr(o->attr, 0x54), nullptr);
  EXPECT_EQ(opAttrs::find_attr(o->attr, 0x57), b);
  opAttrs::del_attr(o->attr, 0x01);  // none: nothing happens
  EXPECT_EQ(o->attr, b);
}

}  // namespace
