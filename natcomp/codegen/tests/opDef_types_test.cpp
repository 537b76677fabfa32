// The back-end view of types: the type table row by row, and record layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/tests/DefsFixture.h"
#include "natcomp/model/pcO.h"
#include "natcomp/model/pcVisIR.h"

namespace {

using defs_test::ProcTest;
using pcK::object_rec;
using pcK::struct_rec;

struct_rec* Type(std::uint8_t mode, struct_rec* base = nullptr, std::int32_t len = 0) {
  return defs_test::TypeOf(mode, base, len);
}

constexpr int kFault = -1;   // type_kind reports fault 961 and answers int
constexpr int kAssert = -2;  // an internal failure

struct Row {
  const char* name;
  struct_rec* type;
  int kind;   // triad class, kFault or kAssert
  int size;   // bytes or kAssert
  int align;  // or kAssert
  bool reg;
};

TEST_F(ProcTest, TypeTableRowByRow) {
  using namespace pcK;
  struct_rec* loc = Type(ty_loc);
  struct_rec* rec = Type(ty_record);
  std::vector<Row> rows = {
      {"shortcard", Type(ty_shortcard), ir::tc_unsigned, 1, 1, true},
      {"cardinal", Type(ty_cardinal), ir::tc_unsigned, 2, 2, true},
      {"longcard", Type(ty_longcard), ir::tc_unsigned, 4, 4, true},
      {"shortint", Type(ty_shortint), ir::tc_int, 1, 1, true},
      {"integer", Type(ty_integer), ir::tc_int, 2, 2, true},
      {"longint", Type(ty_longint), ir::tc_int, 4, 4, true},
      {"longlongint", Type(ty_longlongint), ir::tc_int, 8, 8, true},
      {"ZZ", Type(ty_ZZ), kFault, 12, 8, true},
      {"real", Type(ty_real), ir::tc_float, 4, 4, true},
      {"longreal", Type(ty_longreal), ir::tc_float, 8, 8, true},
      {"ld_real", Type(ty_ld_real), ir::tc_float, 10, 8, true},
      {"RR", Type(ty_RR), kFault, 0, 1, true},
      {"complex", Type(ty_complex), ir::tc_cplx, kAssert, kAssert, false},
      {"lcomplex", Type(ty_lcomplex), ir::tc_cplx, kAssert, kAssert, false},
      {"CC", Type(ty_CC), kFault, 0, 1, false},
      {"boolean", Type(ty_boolean, Type(ty_shortint)), ir::tc_int, 1, 1, true},
      {"boolean of integer", Type(ty_boolean, Type(ty_integer)), ir::tc_int, 2, 2, true},
      {"char", Type(ty_char), ir::tc_unsigned, 1, 1, true},
      {"AA", Type(ty_AA), ir::tc_ref, 4, 4, true},
      {"range", Type(ty_range, Type(ty_cardinal)), ir::tc_unsigned, kAssert, kAssert, true},
      {"enum", Type(ty_enum, Type(ty_shortcard)), ir::tc_unsigned, kAssert, kAssert, true},
      {"opaque", Type(ty_opaque), ir::tc_ref, kAssert, kAssert, true},
      {"pointer", Type(ty_pointer, rec), ir::tc_ref, 4, 4, true},
      {"set of 32", Type(ty_set, nullptr, 32), ir::tc_unsigned, kAssert, kAssert, true},
      {"set of 33", Type(ty_set, nullptr, 33), ir::tc_arr, kAssert, kAssert, false},
      {"proctype", Type(ty_proctype), ir::tc_ref, 4, 4, true},
      {"array of 4 loc", Type(ty_array, loc, 4), ir::tc_unsigned, 4, 8, true},
      {"array of 2 loc", Type(ty_array, loc, 2), ir::tc_unsigned, 2, 8, false},
      {"array of 3 loc", Type(ty_array, loc, 3), ir::tc_arr, 3, 8, false},
      {"array of 5 int", Type(ty_array, Type(ty_longint), 5), ir::tc_arr, 20, 8, false},
      {"open array", Type(ty_array_of, Type(ty_integer)), ir::tc_arr, -1, 2, false},
      {"string", Type(ty_SS, nullptr, 7), ir::tc_arr, 7, 1, false},
      {"record", Type(ty_record), ir::tc_rec, 0, 8, false},
      {"protection", Type(ty_protection), ir::tc_unsigned, kAssert, kAssert, true},
      {"uchar", Type(ty_uchar), ir::tc_unsigned, 2, 2, true},
      {"void", Type(ty_void), ir::tc_void, 0, 1, false},
      {"loc", Type(ty_loc), ir::tc_unsigned, 1, 1, true},
      {"module", Type(ty_module), kFault, 0, 1, false},
      {"process", Type(ty_process), ir::tc_rec, 32, 4, false},
      {"free", Type(ty_free), kFault, 0, 1, true},
  };
  for (std::uint8_t m = ty_aux1; m <= ty_longlongcard; ++m) rows.push_back({"aux", Type(m), kFault, 0, 1, false});

  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " " + pcVisIR::typeModeNames[r.type->mode]);
    errors->messages.clear();
    std::uint8_t kind = opDef::type_kind(r.type);
    if (r.kind == kFault) {
      EXPECT_EQ(kind, ir::tc_int);
      ASSERT_EQ(errors->messages.size(), 1u);
      EXPECT_EQ(errors->messages[0].kind, 'f');
      EXPECT_EQ(errors->messages[0].number, 961);
      EXPECT_EQ(errors->messages[0].words, std::vector<nc::Word>{r.type->mode});
    } else {
      EXPECT_EQ(kind, r.kind);
      EXPECT_TRUE(errors->messages.empty());
    }
    if (r.size == kAssert) EXPECT_THROW(opDef::type_size(r.type), nc::InternalFailure);
    else EXPECT_EQ(opDef::type_size(r.type), r.size);
    if (r.align == kAssert) EXPECT_THROW(opDef::type_align(r.type), nc::InternalFailure);
    else EXPECT_EQ(opDef::type_align(r.type), r.align);
    EXPECT_EQ(opDef::is_register_type(r.type), r.reg);
  }
}

TEST_F(ProcTest, TypeInfoAndConstantClasses) {
  std::uint8_t cls = 0, size = 0;
  opDef::type_info(Type(pcK::ty_array_of, Type(pcK::ty_longint)), cls, size);
  EXPECT_EQ(cls, ir::tc_arr);
  EXPECT_EQ(size, 0xFF);
  opDef::value_class_size(pcK::std_types.ZZ_type, cls, size);
  EXPECT_EQ(cls, ir::tc_int);
  EXPECT_EQ(size, 4);
  EXPECT_TRUE(errors->messages.empty());
  opDef::value_class_size(pcK::std_types.longreal_type, cls, size);
  EXPECT_EQ(cls, ir::tc_float);
  EXPECT_EQ(size, 8);
  // The stand-in code generator gives these answers to the object model.
  EXPECT_EQ(pcK::code->TypeSize(1, pcK::std_types.longint_type), 32);
  EXPECT_EQ(pcK::code->TypeSize(2, pcK::std_types.longint_type), 4);
  EXPECT_EQ(pcK::code->TypeSize(3, pcK::std_types.ld_real_type), 10);
  EXPECT_EQ(pcK::code->TypeSize(1, Type(pcK::ty_array_of, Type(pcK::ty_longint))), -1);
  EXPECT_THROW(pcK::code->TypeSize(4, pcK::std_types.longint_type), nc::InternalFailure);
  EXPECT_EQ(pcK::code->TypeAlign(Type(pcK::ty_record)), 8);
  // An array the target cannot hold.
  EXPECT_THROW(opDef::type_size(Type(pcK::ty_array, Type(pcK::ty_longreal), 0x10000000)), nc::InternalFailure);
}

TEST_F(ProcTest, CharactersAndArrayLevels) {
  EXPECT_TRUE(opDef::is_char_type(Type(pcK::ty_char)));
  EXPECT_TRUE(opDef::is_char_type(Type(pcK::ty_range, Type(pcK::ty_char))));
  EXPECT_FALSE(opDef::is_char_type(Type(pcK::ty_uchar)));
  struct_rec* leaf = pcK::std_types.longint_type;
  struct_rec* t = Type(pcK::ty_pointer, Type(pcK::ty_array, Type(pcK::ty_array, leaf, 3), 2));
  EXPECT_EQ(opDef::array_dims(t), 2);
  EXPECT_EQ(t, leaf);
  struct_rec* java = model_test::JavaArrayOf(model_test::JavaArrayOf(pcK::std_types.uchar_type));
  EXPECT_EQ(opDef::array_dims(java), 2);
  EXPECT_EQ(java, pcK::std_types.uchar_type);
  struct_rec* scalar = pcK::std_types.longint_type;
  EXPECT_EQ(opDef::array_dims(scalar), 0);
}

TEST_F(ProcTest, StaticInitialisersOfAClassOrItsBases) {
  model_test::JavaClass base = defs_test::AddClass("pkg/Base");
  model_test::JavaClass fake = defs_test::AddClass("pkg/Fake");
  model_test::JavaClass mid = defs_test::AddClass("pkg/Mid");
  model_test::JavaClass leaf = defs_test::AddClass("pkg/Leaf");
  mid.record->base = base.record;
  leaf.record->base = mid.record;
  EXPECT_FALSE(opDef::class_has_flag4000(leaf.record));
  base.module->xtags |= 0x4000;
  EXPECT_TRUE(opDef::class_has_flag4000(leaf.record));
  EXPECT_TRUE(opDef::class_has_flag4000(base.record));
  // The search stops at a fake-object class.
  mid.record->base = fake.record;
  fake.record->base = base.record;
  fake.record->obj->xtags |= 0x200;
  EXPECT_FALSE(opDef::class_has_flag4000(leaf.record));
  leaf.module->xtags |= 0x4000;
  EXPECT_TRUE(opDef::class_has_flag4000(leaf.record));
  EXPECT_THROW(opDef::class_has_flag4000(pcK::std_types.longint_type), nc::InternalFailure);
}

object_rec* Field(struct_rec* rec, const char* name, struct_rec* type, bool host = false) {
  object_rec* f = host ? nc::New<pcO::eobject_rec>() : nc::New<object_rec>();
  pcK::InitObject(f, pcK::ob_field);
  f->name = nc::StrOf(name);
  f->type = type;
  f->host = rec;
  object_rec** tail = &rec->members;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = f;
  return f;
}

std::int32_t Offset(object_rec* f) {
  auto* a = nc::Guard<opAttrs::inf_ext_rec>(opAttrs::find_attr(f->attr, opAttrs::kInfoAttr));
  EXPECT_EQ(a->info, 0x65);
  EXPECT_TRUE(f->tags & 0x200);
  return a->w3;
}

TEST_F(ProcTest, RecordsAreLaidOutOnceFromTheBaseSize) {
  model_test::JavaClass base = defs_test::AddClass("pkg/Point");
  object_rec* lock = Field(base.record, "@jsync", pcK::std_types.longint_type);
  object_rec* x = Field(base.record, "x", pcK::std_types.shortint_type);
  model_test::JavaClass sub = defs_test::AddClass("pkg/Point3");
  sub.record->base = base.record;
  object_rec* z = Field(sub.record, "z", pcK::std_types.longreal_type);
  object_rec* flag = Field(sub.record, "flag", pcK::std_types.integer_type);
  object_rec* w = Field(sub.record, "w", pcK::std_types.longint_type);

  EXPECT_FALSE(opDef::is_laid_out(sub.record));
  EXPECT_EQ(opDef::type_size(sub.record), 20);
  EXPECT_TRUE(opDef::is_laid_out(sub.record));
  EXPECT_TRUE(opDef::is_laid_out(base.record));
  EXPECT_EQ(opDef::record_size(base.record), 5);
  EXPECT_EQ(Offset(lock), 0);
  EXPECT_EQ(Offset(x), 4);
  // From 5: padding to 6 for the short, which fills the hole; then the
  // double at 8 and the int at 16, with no padding at the end.
  EXPECT_EQ(Offset(flag), 6);
  EXPECT_EQ(Offset(z), 8);
  EXPECT_EQ(Offset(w), 16);
  EXPECT_EQ(opDef::layout_record(sub.record), 20);  // only the stored size
  EXPECT_EQ(opDef::record_size(opDef::desc_rec_type), 0x400009C);

  model_test::JavaClass empty = defs_test::AddClass("pkg/Empty");
  EXPECT_EQ(opDef::record_size(empty.record), 0);
  model_test::JavaClass onlyBase = defs_test::AddClass("pkg/OnlyBase");
  onlyBase.record->base = sub.record;
  EXPECT_EQ(opDef::record_size(onlyBase.record), 20);

  model_test::JavaClass bad = defs_test::AddClass("pkg/Bad");
  object_rec* notField = Field(bad.record, "m", pcK::std_types.longint_type);
  notField->mode = pcK::ob_var;
  EXPECT_THROW(opDef::record_size(bad.record), nc::InternalFailure);
}

TEST_F(ProcTest, HostRecordedLayoutsAreKeptExactly) {
  model_test::JavaClass base = defs_test::AddClass("java/lang/Thing");
  base.record->obj = nc::New<pcO::eobject_rec>();
  pcK::InitObject(base.record->obj, pcK::ob_type);
  base.record->obj->type = base.record;
  object_rec* a = Field(base.record, "a", pcK::std_types.longint_type, true);
  object_rec* b = Field(base.record, "b", pcK::std_types.longreal_type, true);
  pcO::SetFieldOffset(a, 20);  // a hole before it and overlapping b
  pcO::SetFieldOffset(b, 16);
  pcO::SetClassSize(base.record->obj, 40);

  model_test::JavaClass sub = defs_test::AddClass("pkg/Sub");
  sub.record->base = base.record;
  object_rec* c = Field(sub.record, "c", pcK::std_types.shortint_type);
  EXPECT_EQ(opDef::record_size(sub.record), 41);
  EXPECT_EQ(Offset(a), 20);
  EXPECT_EQ(Offset(b), 16);
  EXPECT_EQ(Offset(c), 40);
  EXPECT_EQ(opDef::record_size(base.record), 40);

  // Every field of a recorded class needs its recorded offset.
  model_test::JavaClass partial = defs_test::AddClass("java/lang/Partial");
  partial.record->obj = nc::New<pcO::eobject_rec>();
  pcK::InitObject(partial.record->obj, pcK::ob_type);
  partial.record->obj->type = partial.record;
  Field(partial.record, "d", pcK::std_types.longint_type, true);
  pcO::SetClassSize(partial.record->obj, 8);
  EXPECT_THROW(opDef::record_size(partial.record), nc::InternalFailure);
}

}  // namespace
