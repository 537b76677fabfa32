// Type compatibility checked against the Java language: for every pair of
// types of FoldOracle's assignment probe, javac's verdict on "T y = x;"
// (x of type S) must equal RefCastCompatible (S, T) and, for reference
// types, AssignCompatible (T, S).
#include <map>
#include <set>
#include <sstream>

#include "natcomp/model/tests/ModelFixture.h"
#include "testsupport/TestSupport.h"

#ifndef NC_MODEL_ORACLE_DIR
#define NC_MODEL_ORACLE_DIR ""
#endif

namespace model_test {
namespace {

using namespace pcK;

class CompatTest : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    JavaClass object = MakeClass("java/lang/Object", false, nullptr, {});
    JavaClass serializable = MakeClass("java/io/Serializable", true, &object, {});
    JavaClass cloneable = MakeClass("java/lang/Cloneable", true, &object, {});
    JavaClass string = MakeClass("java/lang/String", false, &object, {&serializable});
    JavaClass i = MakeClass("I", true, &object, {});
    JavaClass j = MakeClass("J", true, &object, {&i});
    JavaClass a = MakeClass("A", false, &object, {&i});
    JavaClass b = MakeClass("B", false, &a, {&cloneable});
    JavaClass c = MakeClass("C", false, &object, {&j});
    types_ = {
        {"byte", std_types.shortint_type}, {"short", std_types.integer_type}, {"char", std_types.uchar_type},
        {"int", std_types.longint_type}, {"long", std_types.longlongint_type}, {"float", std_types.real_type},
        {"double", std_types.longreal_type}, {"boolean", TypeOf(ty_boolean)},
        {"Object", object.pointer}, {"String", string.pointer}, {"Cloneable", cloneable.pointer},
        {"java.io.Serializable", serializable.pointer}, {"I", i.pointer}, {"J", j.pointer},
        {"A", a.pointer}, {"B", b.pointer}, {"C", c.pointer},
    };
    types_["int[]"] = JavaArrayOf(std_types.longint_type);
    types_["long[]"] = JavaArrayOf(std_types.longlongint_type);
    types_["int[][]"] = JavaArrayOf(types_["int[]"]);
    types_["Object[]"] = JavaArrayOf(object.pointer);
    types_["Object[][]"] = JavaArrayOf(types_["Object[]"]);
    types_["A[]"] = JavaArrayOf(a.pointer);
    types_["B[]"] = JavaArrayOf(b.pointer);
    types_["I[]"] = JavaArrayOf(i.pointer);
    types_["String[]"] = JavaArrayOf(string.pointer);
    types_["Cloneable[]"] = JavaArrayOf(cloneable.pointer);
    records_ = {object.record, cloneable.record, serializable.record, a.record, i.record};
  }

  struct_rec* Type(const std::string& name) {
    auto it = types_.find(name);
    EXPECT_NE(it, types_.end()) << name;
    return it == types_.end() ? std_types.longint_type : it->second;
  }

  std::map<std::string, struct_rec*> types_;
  std::vector<struct_rec*> records_;
};

TEST_F(CompatTest, AssignmentsAreAcceptedExactlyWhereJavacAcceptsThem) {
  std::string dir = NC_MODEL_ORACLE_DIR;
  NC_NEED(!dir.empty(), "no javac verdicts (javac missing at build time)");
  std::set<int> rejected;
  // javac's error lines read "<path>/Probe.java:<line>: error: ...".
  const std::string mark = "Probe.java:";
  for (const std::string& line : ReadLines(dir + "/probe_errors.txt")) {
    std::size_t at = line.find(mark);
    std::size_t colon = at == std::string::npos ? at : line.find(':', at + mark.size());
    if (colon == std::string::npos || line.compare(colon, 8, ": error:") != 0) continue;
    rejected.insert(std::stoi(line.substr(at + mark.size(), colon - at - mark.size())));
  }
  ASSERT_FALSE(rejected.empty()) << "javac rejected nothing: the probe did not run";
  int pairs = 0;
  for (const std::string& line : ReadLines(dir + "/pairs.txt")) {
    std::istringstream in(line);
    int number = 0;
    std::string source, target;
    in >> number >> source >> target;
    bool accepted = rejected.count(number) == 0;
    struct_rec* s = Type(source);
    struct_rec* t = Type(target);
    EXPECT_EQ(RefCastCompatible(s, t), accepted) << source << " -> " << target;
    if (s->mode == ty_pointer) {
      EXPECT_EQ(AssignCompatible(t, s, false), accepted) << source << " -> " << target;
    }
    ++pairs;
  }
  EXPECT_EQ(pairs, 8 * 8 + 19 * 19);
}

TEST_F(CompatTest, TheNullTypeConverts) {
  for (const auto& [name, t] : types_) {
    if (t->mode != ty_pointer) continue;
    EXPECT_TRUE(RefCastCompatible(std_types.AA_type, t)) << name;
    EXPECT_TRUE(AssignCompatible(t, std_types.AA_type, true)) << name;
    EXPECT_FALSE(AssignCompatible(t, std_types.AA_type, false)) << name;
  }
}

TEST_F(CompatTest, ModeTableAndTypeIdentity) {
  // A boolean source is compatible with anything (booleans are ints in bytecode).
  EXPECT_TRUE(TypeModeCompat(Type("boolean"), std_types.longint_type));
  EXPECT_FALSE(TypeModeCompat(std_types.uchar_type, std_types.integer_type));
  EXPECT_TRUE(TypeModeCompat(std_types.uchar_type, std_types.longint_type));
  std::int32_t count = 0;
  for (auto& row : modeCompat)
    for (bool e : row) count += e ? 1 : 0;
  EXPECT_EQ(count, 27);

  struct_rec* a1 = NewStruct(ty_array);
  a1->base = std_types.longint_type;
  a1->len = 3;
  struct_rec* a2 = NewStruct(ty_array);
  a2->base = TypeOf(ty_longint);
  a2->len = 5;
  EXPECT_TRUE(SameType(a1, a2));
  EXPECT_FALSE(SameType(NewStruct(ty_record), NewStruct(ty_record)));
  EXPECT_TRUE(SameType(Type("int[][]"), JavaArrayOf(JavaArrayOf(TypeOf(ty_longint)))));
  EXPECT_FALSE(SameType(Type("int[]"), Type("long[]")));
}

TEST_F(CompatTest, ArraysImplementOnlyCloneableAndSerializable) {
  struct_rec* openArray = Type("int[]")->base;
  EXPECT_TRUE(Implements(openArray, Type("Cloneable")->base));
  EXPECT_TRUE(Implements(openArray, Type("java.io.Serializable")->base));
  EXPECT_FALSE(Implements(openArray, Type("I")->base));
  EXPECT_TRUE(Implements(Type("C")->base, Type("I")->base));  // through J
  EXPECT_TRUE(Implements(Type("B")->base, Type("I")->base));  // through A
  EXPECT_THROW(Implements(openArray, std_types.longint_type), nc::InternalFailure);
}

TEST_F(CompatTest, FakeObjectTypesStandForTheirClassPointer) {
  // An interface reference held in a 64-bit fake-object type.
  struct_rec* i = Type("I");
  struct_rec* fake = NewStruct(ty_longlongint);
  object_rec* fakeObj = NewObject(ob_type, "I$fake");
  fakeObj->xtags |= xtag_interface;
  fakeObj->host = i->obj->host;
  fakeObj->type = fake;
  fake->obj = fakeObj;
  EXPECT_TRUE(IsFakeObjectType(fake));
  EXPECT_EQ(RealTypeOfFake(fake), i);
  EXPECT_TRUE(SameType(fake, i));
  EXPECT_TRUE(RefCastCompatible(Type("A"), fake));
  EXPECT_TRUE(RefCastCompatible(fake, Type("Object")));
  EXPECT_FALSE(RefCastCompatible(fake, Type("A")));
  EXPECT_TRUE(AssignCompatible(fake, Type("C"), false));
  EXPECT_FALSE(IsIntegralType(fake));
  EXPECT_TRUE(IsIntegralType(std_types.longlongint_type));
  EXPECT_TRUE(IsReferenceType(fake));
}

}  // namespace
}  // namespace model_test
