// The stand-in host's layout answers: field placement, inheritance depth
// and virtual-method slots, computed by the rules of the compiler.
#include "platform/host/HostClasses.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
    NC_NEED(std::filesystem::exists(std::string(NATC_JDK_CLASSES) + "/java/lang/Object.class"),
            "no JDK classes");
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
  // Its lock word, as the compiler lays out a compiled java/lang/Object.
  EXPECT_EQ(object->instanceSize, 4);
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
  EXPECT_GT(string->instanceSize, 4);
  for (std::int32_t offset : string->fieldOffsets) EXPECT_GE(offset, 4) << "a field over the lock word";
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

// A class file: the class, its superclass and one method m()V.
std::vector<std::uint8_t> ClassBytes(const std::string& name, const std::string& super) {
  std::vector<std::uint8_t> b = {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 48, 0, 7};
  auto u2 = [&](unsigned v) { b.push_back(static_cast<std::uint8_t>(v >> 8)); b.push_back(static_cast<std::uint8_t>(v)); };
  auto utf8 = [&](const std::string& s) { b.push_back(1); u2(static_cast<unsigned>(s.size())); b.insert(b.end(), s.begin(), s.end()); };
  utf8(name); b.push_back(7); u2(1); utf8(super); b.push_back(7); u2(3); utf8("m"); utf8("()V");
  u2(0x21); u2(2); u2(4); u2(0); u2(0);
  u2(1); u2(1); u2(5); u2(6); u2(0);
  u2(0);
  return b;
}

// A class path may hold anything, a cycle of superclasses too: describing
// such a class ends (before, looking up an inherited method went round the
// cycle for ever), and a damaged class file is named with the reason.
TEST(HostClassPath, CyclesAndDamagedFilesOnTheClassPath) {
  testsupport::TempDir tmp("host_cycle_");
  std::string dir = tmp.str();
  std::filesystem::create_directories(dir + "/p");
  auto write = [&](const std::string& file, std::vector<std::uint8_t> bytes) {
    std::ofstream(dir + "/" + file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
  };
  write("p/A.class", ClassBytes("p/A", "p/B"));
  write("p/B.class", ClassBytes("p/B", "p/A"));
  std::vector<std::uint8_t> cut = ClassBytes("p/C", "java/lang/Object");
  cut.resize(30);
  write("p/C.class", cut);
  write("p/D.class", ClassBytes("p/Other", "java/lang/Object"));
  host::ClassPath path;
  ASSERT_TRUE(path.Add(dir));
  host::Describer d(std::move(path));
  const host::Described* a = d.Get(d.Find("p/A"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(d.Problem("p/A"), "");
  EXPECT_EQ(d.Find("p/C"), 0u);
  EXPECT_EQ(d.Problem("p/C"), dir + "/p/C.class: truncated class file");
  EXPECT_EQ(d.Find("p/D"), 0u);
  EXPECT_EQ(d.Problem("p/D"), dir + "/p/D.class: holds the class p/Other");
  EXPECT_EQ(d.Problem("p/Nowhere"), "");
}

}  // namespace
