// The stand-in host's layout answers: field placement, inheritance depth
// and virtual-method slots, computed by the rules of the compiler.
#include "platform/host/HostClasses.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Elems = std::vector<std::pair<std::int32_t, std::int32_t>>;

TEST(HostLayout, FieldsFillHolesAndKeepOrderOfEquals) {
  struct Case {
    std::int32_t start;
    Elems elems;  // (alignment, size)
    std::vector<std::int32_t> offsets;
    std::int32_t end;
  };
  const Case cases[] = {
      {0, {{1, 1}, {8, 8}, {4, 4}, {2, 2}}, {14, 0, 8, 12}, 15},
      {4, {{8, 8}, {4, 4}, {2, 2}, {1, 1}}, {8, 4, 16, 18}, 19},
      {1, {{4, 4}, {2, 2}, {1, 1}}, {4, 2, 1}, 8},
      {0, {{4, 4}, {4, 4}}, {0, 4}, 8},
      {0, {}, {}, 0},
  };
  for (const Case& c : cases) {
    std::int32_t offset = c.start;
    EXPECT_EQ(host::LayoutFields(offset, c.elems), c.offsets) << c.start;
    EXPECT_EQ(offset, c.end) << c.start;
  }
}

class HostJdk : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(NATC_JDK_CLASSES) + "/java/lang/Object.class"))
      GTEST_SKIP() << "no JDK classes";
    host::ClassPath path;
    ASSERT_TRUE(path.Add(NATC_JDK_CLASSES));
    describer = std::make_unique<host::Describer>(std::move(path));
  }
  const host::Described* Get(const char* name) { return describer->Get(describer->Find(name)); }
  std::int32_t Slot(const host::Described* d, const char* name, const char* desc) {
    for (std::size_t i = 0; i < d->instanceMethods.size(); ++i)
      if (d->instanceMethods[i]->name == name && d->instanceMethods[i]->descriptor == desc) return d->methodSlots[i];
    return -100;
  }
  std::unique_ptr<host::Describer> describer;
};

TEST_F(HostJdk, ObjectNumbersItsOverridableMethodsInSortedOrder) {
  const host::Described* object = Get("java/lang/Object");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->depth, 0);
  EXPECT_EQ(object->instanceSize, 0);
  // Descending by name: toString, hashCode, finalize, equals, clone; getClass,
  // notify, notifyAll and wait are final, <init> a constructor.
  EXPECT_EQ(Slot(object, "toString", "()Ljava/lang/String;"), 0);
  EXPECT_EQ(Slot(object, "hashCode", "()I"), 1);
  EXPECT_EQ(Slot(object, "finalize", "()V"), 2);
  EXPECT_EQ(Slot(object, "equals", "(Ljava/lang/Object;)Z"), 3);
  EXPECT_EQ(Slot(object, "clone", "()Ljava/lang/Object;"), 4);
  EXPECT_EQ(Slot(object, "getClass", "()Ljava/lang/Class;"), -1);
  EXPECT_EQ(Slot(object, "<init>", "()V"), -1);
  EXPECT_EQ(object->slots, 5);
}

TEST_F(HostJdk, SubclassesReuseOverriddenSlots) {
  const host::Described* object = Get("java/lang/Object");
  const host::Described* string = Get("java/lang/String");
  ASSERT_NE(string, nullptr);
  EXPECT_EQ(string->depth, 1);
  EXPECT_EQ(Slot(string, "toString", "()Ljava/lang/String;"), Slot(object, "toString", "()Ljava/lang/String;"));
  EXPECT_EQ(Slot(string, "hashCode", "()I"), 1);
  EXPECT_GE(string->slots, object->slots);
  // Fields after the superclass's: String has value ([B), hash (I),
  // coder (B) and hashIsZero (Z).
  EXPECT_EQ(string->instanceFields.size(), string->fieldOffsets.size());
  EXPECT_GT(string->instanceSize, 0);
  const host::Described* integer = Get("java/lang/Integer");
  ASSERT_NE(integer, nullptr);
  EXPECT_EQ(integer->depth, 2);  // Object, Number, Integer
  const host::Described* runnable = Get("java/lang/Runnable");
  ASSERT_NE(runnable, nullptr);
  EXPECT_EQ(runnable->depth, 0);
  EXPECT_EQ(runnable->slots, 1);
}

TEST(HostClassPath, MissingAndOddNames) {
  host::ClassPath path;
  EXPECT_FALSE(path.Add("/no/such/dir"));
  host::Describer d(std::move(path));
  EXPECT_EQ(d.Find("java/lang/Object"), 0u);
  EXPECT_EQ(d.Find(""), 0u);
  EXPECT_EQ(d.Get(0), nullptr);
  EXPECT_EQ(d.NameOf(12345), "");
  EXPECT_FALSE(host::ReadClassFile({0xCA, 0xFE}).has_value());
}

}  // namespace
