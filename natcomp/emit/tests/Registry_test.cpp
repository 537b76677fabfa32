#include "natcomp/emit/Registry.h"

#include <gtest/gtest.h>

#include <string>

#include "natcomp/emit/CodeFace.h"
#include "natcomp/emit/tests/EmitTestEnv.h"

namespace {

using Registry::item_rec;

item_rec* Item() { return nc::New<item_rec>(); }

TEST(Registry, NamesAreUpperCaseAndCutTo32) {
  Registry::RegistryNewKind("testKindA");
  item_rec* hll = Item();
  Registry::RegistryAdd("testkinda", "hll", hll);
  for (const char* n : {"hll", "Hll", "HLL"}) EXPECT_TRUE(Registry::RegistryHas("TESTKINDA", n)) << n;
  EXPECT_EQ(hll->Name(), "HLL");

  std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  item_rec* longItem = Item();
  Registry::RegistryAdd("testKindA", forty, longItem);
  EXPECT_EQ(longItem->Name(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  EXPECT_EQ(longItem->name.back(), '5');  // exactly 32: no terminator
  Registry::RegistrySelect("testKindA", forty.substr(0, 32) + "other");
  EXPECT_EQ(Registry::RegistryCurrent("testKindA"), longItem);
  Registry::RegistrySelect("testKindA", "abcdefghijklmnopqrstuvwxyz012345");
  EXPECT_EQ(Registry::RegistryCurrent("testKindA"), longItem);
  Registry::RegistrySelect("testKindA", "abcdefghijklmnopqrstuvwxyz01234");
  EXPECT_EQ(Registry::RegistryCurrent("testKindA"), nullptr);
}

TEST(Registry, LaterItemHidesEarlierAndUnknownSelectionLeavesNone) {
  Registry::RegistryNewKind("testKindB");
  item_rec* first = Item();
  item_rec* second = Item();
  Registry::RegistryAdd("testKindB", "fmt", first);
  Registry::RegistryAdd("testKindB", "FMT", second);
  Registry::RegistrySelect("testKindB", "fmt");
  EXPECT_EQ(Registry::RegistryCurrent("testKindB"), second);
  Registry::RegistrySelect("testKindB", "nothing");
  EXPECT_EQ(Registry::RegistryCurrent("testKindB"), nullptr);
  EXPECT_FALSE(Registry::RegistryHas("testKindB", "nothing"));
}

TEST(Registry, UnknownKindIsAnInternalError) {
  EXPECT_THROW(Registry::RegistryHas("noSuchKind", "x"), nc::InternalFailure);
  Registry::Root()->Add("plainItem", Item());  // a root item that is no kind
  EXPECT_THROW(Registry::RegistryCurrent("plainItem"), nc::InternalFailure);
}

TEST(Registry, FormatKindsExistAfterStartUp) {
  CodeFace::Init();
  EXPECT_NO_THROW(Registry::RegistryCurrent("objFormat"));
  EXPECT_NO_THROW(Registry::RegistryCurrent("dbgFormat"));
  EXPECT_NE(Registry::Root()->Find("OBJFORMAT"), nullptr);
  EXPECT_NE(Registry::Root()->Find("dbgformat"), nullptr);
}

TEST(Registry, SelectFromEquation) {
  Registry::RegistryNewKind("testKindC");
  item_rec* hll = Item();
  item_rec* xhll = Item();
  item_rec* cv = Item();
  Registry::RegistryAdd("testKindC", "HLL", hll);
  Registry::RegistryAdd("testKindC", "XHLL", xhll);
  Registry::RegistryAdd("testKindC", "CODEVIEW", cv);
  auto* validator = nc::New<Registry::list_rec>();
  for (const char* n : {"CODEVIEW", "HLL", "EDIF"}) validator->Add(n, Item());

  struct Case {
    const char* value;  // nullptr: unset
    Registry::list_rec* validator;
    item_rec* selected;
    bool warning;
    const char* reads;
  };
  const Case cases[] = {
      {nullptr, validator, hll, false, "<unset>"},
      {"", validator, hll, false, ""},
      {"codeview", validator, cv, false, "CODEVIEW"},
      {"xhll", validator, hll, true, "XHLL"},  // the format does not carry it
      {"xhll", nullptr, xhll, false, "XHLL"},
      {"edif", validator, hll, true, "EDIF"},  // listed but not registered
      {"hll", validator, hll, false, "HLL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    emit_test::RecordingErrors* errors = emit_test::FreshEnvironment();
    xiEnv::config->NewEquation(nc::Chars("DBGFMT"));
    if (c.value) emit_test::SetEquation("DBGFMT", c.value);
    item_rec* got = Registry::RegistrySelectFromEquation("DBGFMT", "HLL", "testKindC", c.validator);
    EXPECT_EQ(got, c.selected);
    EXPECT_EQ(Registry::RegistryCurrent("testKindC"), c.selected);
    EXPECT_EQ(emit_test::Equation("DBGFMT"), c.reads);
    ASSERT_EQ(errors->messages.size(), c.warning ? 1u : 0u);
    if (c.warning) {
      EXPECT_EQ(errors->messages[0].number, 434);
      EXPECT_EQ(errors->messages[0].args, (std::vector<std::string>{"DBGFMT", "HLL"}));
    }
  }

  // A default that is not registered either leaves the kind without item.
  emit_test::FreshEnvironment();
  xiEnv::config->NewEquation(nc::Chars("DBGFMT"));
  EXPECT_EQ(Registry::RegistrySelectFromEquation("DBGFMT", "NONE", "testKindC", nullptr), nullptr);
}

}  // namespace
