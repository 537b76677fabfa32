// Virtual slot counts and interface positions of classes.
#include <gtest/gtest.h>

#include <initializer_list>

#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/tests/DefsFixture.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/JavaDesc.h"

namespace {

using pcK::object_rec;
using pcK::struct_rec;

class JavaDescSlotsTest : public ::testing::Test {
protected:
  void SetUp() override {
    defs_test::FreshEnvironment();
    opTune_I::Init();
    CodeDef::InitModule();
    Calc::InitConstants();
    opDef::ini(opAttrs::unit);
    savedMods = pcK::mods;
    JavaDesc::Init();
  }
  void TearDown() override {
    opDef::exi(opAttrs::unit);
    pcK::mods = savedMods;
    pcK::mod_cnt = static_cast<std::int32_t>(savedMods.size());
  }

  // A class or interface whose entries name the given interfaces in
  // declaration order.
  model_test::JavaClass Class(const char* name, const model_test::JavaClass* super,
                              std::initializer_list<const model_test::JavaClass*> interfaces, bool isInterface = false) {
    model_test::JavaClass c = defs_test::AddClass(name);
    if (super != nullptr) {
      c.record->base = super->record;
      c.record->len = super->record->len + 1;
    }
    if (isInterface)
      for (object_rec* o : {c.module, c.record->obj, c.pointer->obj}) o->xtags |= pcK::xtag_interface;
    pcK::usage_rec** at = &c.record->use;
    for (const model_test::JavaClass* i : interfaces) {
      auto* u = nc::New<pcK::usage_rec>();
      u->obj = i->record->obj;
      *at = u;
      at = &u->next;
    }
    return c;
  }
  void AddMethod(const model_test::JavaClass& c, std::int32_t slot) {
    object_rec* m = model_test::NewObject(pcK::ob_xproc, "m");
    m->type = pcK::NewStruct(pcK::ty_proctype);
    m->type->len = slot;
    m->host = c.record;
    m->next = c.record->locals;
    c.record->locals = m;
  }

  std::vector<object_rec*> savedMods;
};

// The slots of a class and its bases; statically bound methods (negative
// numbers) take none.
TEST_F(JavaDescSlotsTest, VirtualSlotCount) {
  model_test::JavaClass root = Class("java/lang/Object", nullptr, {});
  model_test::JavaClass base = Class("pkg/Base", &root, {});
  model_test::JavaClass derived = Class("pkg/Derived", &base, {});
  EXPECT_EQ(JavaDesc::VirtualSlotCount(derived.record), 0);
  for (std::int32_t k : {0, 1, 4}) AddMethod(root, k);
  AddMethod(base, 10);
  AddMethod(derived, -1);
  AddMethod(derived, 6);
  EXPECT_EQ(JavaDesc::VirtualSlotCount(root.record), 5);
  EXPECT_EQ(JavaDesc::VirtualSlotCount(derived.record), 11);
  EXPECT_EQ(opE::virtual_slot_count(derived.record), 11);
  struct_rec* plain = defs_test::TypeOf(pcK::ty_record, nullptr, 0, 2);
  EXPECT_THROW(JavaDesc::VirtualSlotCount(plain), nc::InternalFailure);
  EXPECT_THROW(JavaDesc::VirtualSlotCount(root.pointer), nc::InternalFailure);
}

// A class implementing I1 and I2, where I2 extends I1, whose base
// implements I2: the base's I2 comes first, then I1 through I2; the class's
// own entries add nothing.  I3, a superinterface of I1, follows it.
TEST_F(JavaDescSlotsTest, InterfaceSlot) {
  model_test::JavaClass i3 = Class("pkg/I3", nullptr, {}, true);
  model_test::JavaClass i1 = Class("pkg/I1", nullptr, {&i3}, true);
  model_test::JavaClass i2 = Class("pkg/I2", nullptr, {&i1}, true);
  model_test::JavaClass other = Class("pkg/Other", nullptr, {}, true);
  model_test::JavaClass root = Class("java/lang/Object", nullptr, {});
  model_test::JavaClass base = Class("pkg/Base", &root, {&i2});
  model_test::JavaClass derived = Class("pkg/Derived", &base, {&i1, &i2});
  EXPECT_EQ(JavaDesc::InterfaceSlot(derived.record, i2.record), 0);
  EXPECT_EQ(JavaDesc::InterfaceSlot(derived.record, i1.record), 1);
  EXPECT_EQ(JavaDesc::InterfaceSlot(derived.record, i3.record), 2);
  EXPECT_EQ(opE::interface_slot(base.record, i3.record), 2);
  EXPECT_THROW(JavaDesc::InterfaceSlot(derived.record, other.record), nc::InternalFailure);
  EXPECT_THROW(JavaDesc::InterfaceSlot(root.record, i1.record), nc::InternalFailure);
}

}  // namespace
