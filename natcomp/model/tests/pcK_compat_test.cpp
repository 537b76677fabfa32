// Type compatibility checked against the Java language: for every pair of
// types of FoldOracle's assignment probe, javac's verdict on "T y = x;"
// (x of type S) must equal RefCastCompatible (S, T) and, for reference
// types, AssignCompatible (T, S).
#include <map>
#include <set>
#include <sstream>

#include "natcomp/model/tests/ModelFixture.h"

#ifndef NC_MODEL_ORACLE_DIR
#define NC_MODEL_ORACLE_DIR ""
#endif

namespace model_test {
namespace {

using namespace pcK;

// A small class world as the front end builds it: for each class a module
// object named after the class, its module type, its record and pointer
// types with their type objects.
class ClassWorld {
public:
  struct Class {
    object_rec* module;
    struct_rec* moduleType;
    struct_rec* record;
    struct_rec* pointer;
  };

  Class Make(const char* name, bool isInterface, const Class* super,
             std::initializer_list<const Class*> interfaces) {
    Class c{};
    c.module = NewObject(ob_module, name);
    c.moduleType = NewStruct(ty_module);
    c.moduleType->obj = c.module;
    c.module->type = c.moduleType;
    c.record = NewStruct(ty_record);
    c.pointer = NewStruct(ty_pointer);
    c.pointer->base = c.record;
    c.moduleType->inx = c.pointer;
    c.record->obj = NewObject(ob_type, name);
    c.record->obj->type = c.record;
    c.record->obj->host = c.moduleType;
    c.pointer->obj = NewObject(ob_type, name);
    c.pointer->obj->type = c.pointer;
    c.pointer->obj->host = c.moduleType;
    if (isInterface)
      for (object_rec* o : {c.module, c.record->obj, c.pointer->obj}) o->xtags |= xtag_interface;
    if (super != nullptr) c.record->base = super->record;
    for (const Class* i : interfaces) {
      auto* u = nc::New<usage_rec>();
      u->obj = i->record->obj;
      u->next = c.record->use;
      c.record->use = u;
    }
    return c;
  }

  static object_rec* NewObject(std::uint8_t mode, const char* name) {
    auto* o = nc::New<object_rec>();
    InitObject(o, mode);
    o->name = nc::StrOf(name);
    return o;
  }

  // A Java array of the element type: a pointer to an open array.
  static struct_rec* ArrayOf(struct_rec* element) {
    struct_rec* a = NewStruct(ty_array_of);
    a->base = element;
    a->inx = longint_type;
    struct_rec* p = NewStruct(ty_pointer);
    p->base = a;
    return p;
  }
};

class CompatTest : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    ClassWorld w;
    ClassWorld::Class object = w.Make("java/lang/Object", false, nullptr, {});
    ClassWorld::Class serializable = w.Make("java/io/Serializable", true, &object, {});
    ClassWorld::Class cloneable = w.Make("java/lang/Cloneable", true, &object, {});
    ClassWorld::Class string = w.Make("java/lang/String", false, &object, {&serializable});
    ClassWorld::Class i = w.Make("I", true, &object, {});
    ClassWorld::Class j = w.Make("J", true, &object, {&i});
    ClassWorld::Class a = w.Make("A", false, &object, {&i});
    ClassWorld::Class b = w.Make("B", false, &a, {&cloneable});
    ClassWorld::Class c = w.Make("C", false, &object, {&j});
    types_ = {
        {"byte", shortint_type}, {"short", integer_type}, {"char", uchar_type},
        {"int", longint_type}, {"long", longlongint_type}, {"float", real_type},
        {"double", longreal_type}, {"boolean", TypeOf(ty_boolean)},
        {"Object", object.pointer}, {"String", string.pointer}, {"Cloneable", cloneable.pointer},
        {"java.io.Serializable", serializable.pointer}, {"I", i.pointer}, {"J", j.pointer},
        {"A", a.pointer}, {"B", b.pointer}, {"C", c.pointer},
    };
    types_["int[]"] = ClassWorld::ArrayOf(longint_type);
    types_["long[]"] = ClassWorld::ArrayOf(longlongint_type);
    types_["int[][]"] = ClassWorld::ArrayOf(types_["int[]"]);
    types_["Object[]"] = ClassWorld::ArrayOf(object.pointer);
    types_["Object[][]"] = ClassWorld::ArrayOf(types_["Object[]"]);
    types_["A[]"] = ClassWorld::ArrayOf(a.pointer);
    types_["B[]"] = ClassWorld::ArrayOf(b.pointer);
    types_["I[]"] = ClassWorld::ArrayOf(i.pointer);
    types_["String[]"] = ClassWorld::ArrayOf(string.pointer);
    types_["Cloneable[]"] = ClassWorld::ArrayOf(cloneable.pointer);
    records_ = {object.record, cloneable.record, serializable.record, a.record, i.record};
  }

  struct_rec* Type(const std::string& name) {
    auto it = types_.find(name);
    EXPECT_NE(it, types_.end()) << name;
    return it == types_.end() ? longint_type : it->second;
  }

  std::map<std::string, struct_rec*> types_;
  std::vector<struct_rec*> records_;
};

TEST_F(CompatTest, AssignmentsAreAcceptedExactlyWhereJavacAcceptsThem) {
  std::string dir = NC_MODEL_ORACLE_DIR;
  if (dir.empty()) GTEST_SKIP() << "no javac verdicts (javac missing at build time)";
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
    EXPECT_TRUE(RefCastCompatible(AA_type, t)) << name;
    EXPECT_TRUE(AssignCompatible(t, AA_type, true)) << name;
    EXPECT_FALSE(AssignCompatible(t, AA_type, false)) << name;
  }
}

TEST_F(CompatTest, ModeTableAndTypeIdentity) {
  // A boolean source is compatible with anything (booleans are ints in bytecode).
  EXPECT_TRUE(TypeModeCompat(Type("boolean"), longint_type));
  EXPECT_FALSE(TypeModeCompat(uchar_type, integer_type));
  EXPECT_TRUE(TypeModeCompat(uchar_type, longint_type));
  std::int32_t count = 0;
  for (auto& row : modeCompat)
    for (bool e : row) count += e ? 1 : 0;
  EXPECT_EQ(count, 27);

  struct_rec* a1 = NewStruct(ty_array);
  a1->base = longint_type;
  a1->len = 3;
  struct_rec* a2 = NewStruct(ty_array);
  a2->base = TypeOf(ty_longint);
  a2->len = 5;
  EXPECT_TRUE(SameType(a1, a2));
  EXPECT_FALSE(SameType(NewStruct(ty_record), NewStruct(ty_record)));
  EXPECT_TRUE(SameType(Type("int[][]"), ClassWorld::ArrayOf(ClassWorld::ArrayOf(TypeOf(ty_longint)))));
  EXPECT_FALSE(SameType(Type("int[]"), Type("long[]")));
}

TEST_F(CompatTest, ArraysImplementOnlyCloneableAndSerializable) {
  struct_rec* openArray = Type("int[]")->base;
  EXPECT_TRUE(Implements(openArray, Type("Cloneable")->base));
  EXPECT_TRUE(Implements(openArray, Type("java.io.Serializable")->base));
  EXPECT_FALSE(Implements(openArray, Type("I")->base));
  EXPECT_TRUE(Implements(Type("C")->base, Type("I")->base));  // through J
  EXPECT_TRUE(Implements(Type("B")->base, Type("I")->base));  // through A
  EXPECT_THROW(Implements(openArray, longint_type), nc::InternalFailure);
}

TEST_F(CompatTest, FakeObjectTypesStandForTheirClassPointer) {
  // An interface reference held in a 64-bit fake-object type.
  struct_rec* i = Type("I");
  struct_rec* fake = NewStruct(ty_longlongint);
  object_rec* fakeObj = ClassWorld::NewObject(ob_type, "I$fake");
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
  EXPECT_TRUE(IsIntegralType(longlongint_type));
  EXPECT_TRUE(IsReferenceType(fake));
}

}  // namespace
}  // namespace model_test
