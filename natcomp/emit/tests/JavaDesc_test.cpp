#include "natcomp/emit/JavaDesc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/emit/JavaDesc_internal.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/emit/Options.h"
#include "natcomp/emit/tests/EmitTestEnv.h"
#include "natcomp/emit/tests/DescModel.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"

namespace {

using JavaDesc::MemberNumber;

using namespace emit_test::desc_marks;
using emit_test::Model;

class JavaDescTest : public ::testing::Test {
protected:
  void SetUp() override {
    emit_test::FreshEnvironment();
    pcK::mods.clear();
    JavaDesc::Init();
    // Init runs once per process; the hook it installed is put back for
    // every test and taken away after it, so that other suites run without.
    static opDef::ModuleHook installed = opDef::module_hook;
    opDef::module_hook = installed;
    Options::InitOptsEqus();
    opProcs::Ini();
  }
  void TearDown() override {
    pcK::mods.clear();
    nc::Nil(xiEnv::config)->flags &= ~0x20000000u;
    opAttrs::target.option_word = 0;
    opDef::module_hook = nullptr;
  }

  Model m;
};

TEST(ClassNameHashTest, MatchesJavaStringHashOfTheDecodedName) {
  struct Row {
    const char* name;
    std::uint32_t hash;
  } rows[] = {
      {"", 0},
      {"abc", 96354},
      {"java.lang.String", 0x473E3665u},  // "java.lang.String".hashCode()
      {"caf\xC3\xA9", 3045921},          // two-byte sequence: U+00E9
      {"\xE2\x82\xAC", 0x20AC},           // three bytes: U+20AC
      {"\xF0\x9F\x98\x80", 31u * 0xD83D + 0xDE00},  // a surrogate pair
      {"ab\0cd", 3105},                   // cut at the NUL
  };
  for (const Row& r : rows) {
    std::string text(r.name, std::char_traits<char>::length(r.name));
    EXPECT_EQ(JavaDesc::ClassNameHash(std::span<const char>(r.name, text.size() + 1)), r.hash) << text;
  }
  const char cut[] = {'a', 'b', '\0', 'c', 'd'};
  EXPECT_EQ(JavaDesc::ClassNameHash(cut), 3105u);
}

TEST_F(JavaDescTest, ClassMembersAreNumberedInTheFixedOrder) {
  Model::Class c = m.Define("p/C");
  pcK::object_rec* init = m.ClassInit(c);
  pcK::object_rec* b = m.InstanceMethod(c, "b", kAbstract, 0);
  pcK::object_rec* a = m.InstanceMethod(c, "a", 0, 1);
  pcK::object_rec* s = m.StaticField(c, "s");
  JavaDesc::NumberClassMembers(c.mno);
  EXPECT_EQ(MemberNumber(c.record->obj), 0);
  EXPECT_EQ(MemberNumber(c.module), 1);
  EXPECT_EQ(MemberNumber(init), 2);
  EXPECT_EQ(MemberNumber(a), 3);
  EXPECT_EQ(MemberNumber(b), -2);
  EXPECT_EQ(MemberNumber(s), 4);
}

TEST_F(JavaDescTest, StaticMethodsFollowInstanceMethodsAndTheFlaggedObjectComesLast) {
  Model::Class c = m.Define("p/D");
  pcK::object_rec* ctor = m.InstanceMethod(c, "<init>", kConstructor, -1);
  pcK::object_rec* run = m.InstanceMethod(c, "run", 0, 0);
  pcK::object_rec* zed = m.StaticMethod(c, "zed");
  pcK::object_rec* alpha = m.StaticMethod(c, "alpha");
  pcK::object_rec* hidden = m.StaticMethod(c, "hidden", kHidden);
  pcK::object_rec* y = m.StaticField(c, "y");
  pcK::object_rec* x = m.StaticField(c, "x");
  pcK::object_rec* removed = m.StaticField(c, "gone", 0x4000000);
  pcK::object_rec* pool = m.Object("pool", pcK::ob_var, m.Type(pcK::ty_longint), c.mno);
  pool->xtags = kFlagged;
  Model::Append(c.moduleType->members, pool);
  JavaDesc::NumberClassMembers(c.mno);
  // No class initialiser: the instance methods start at 2.
  EXPECT_EQ(MemberNumber(ctor), 2);
  EXPECT_EQ(MemberNumber(run), 3);
  EXPECT_EQ(MemberNumber(alpha), 4);
  EXPECT_EQ(MemberNumber(zed), 5);
  EXPECT_EQ(MemberNumber(x), 6);
  EXPECT_EQ(MemberNumber(y), 7);
  EXPECT_EQ(MemberNumber(pool), 8);
  EXPECT_EQ(MemberNumber(hidden), -1);
  EXPECT_EQ(MemberNumber(removed), -1);
  // Numbering renumbered the non-virtual constructor as if there were no
  // static methods.
  EXPECT_EQ(ctor->type->len, -1);
}

TEST_F(JavaDescTest, AnInterfaceNumbersNoStaticMethodsAndItsAbstractMethodsGetMinusTwo) {
  Model::Class i = m.Define("p/I", true);
  pcK::object_rec* f = m.InstanceMethod(i, "f", kAbstract, 0);
  pcK::object_rec* g = m.InstanceMethod(i, "g", kAbstract, 1);
  pcK::object_rec* k = m.StaticField(i, "K");
  JavaDesc::NumberClassMembers(i.mno);
  EXPECT_EQ(MemberNumber(f), -2);
  EXPECT_EQ(MemberNumber(g), -2);
  EXPECT_EQ(MemberNumber(k), 2);
}

TEST_F(JavaDescTest, TheBackEndHookNumbersAnotherClassOnce) {
  Model::Class c = m.Define("p/E");
  pcK::object_rec* a = m.InstanceMethod(c, "a", 0, 0);
  ASSERT_EQ(opDef::module_hook, &JavaDesc::NumberClassMembers);
  opDef::module_hook(c.mno);
  EXPECT_EQ(MemberNumber(a), 2);
  opDef::module_hook(c.mno);  // finds the type object numbered
  EXPECT_EQ(MemberNumber(a), 2);
}

// Numbering a class, in the middle of another numbering or not, numbers it
// and puts back the mark of the numbering in progress.
TEST_F(JavaDescTest, NumberingAClassPutsBackTheMarkOfANumberingInProgress) {
  for (bool inProgress : {false, true}) {
    Model::Class other = m.Define(inProgress ? "p/Inner" : "p/Other");
    m.InstanceMethod(other, "o", 0, 0);
    m.StaticField(other, "so");
    JavaDesc::numbering = inProgress;
    JavaDesc::NumberClassMembers(other.mno);
    EXPECT_EQ(JavaDesc::numbering, inProgress);
    EXPECT_EQ(MemberNumber(other.module), 1) << inProgress;
  }
  JavaDesc::numbering = false;
}

TEST_F(JavaDescTest, WholeProgramModeNumbersNothing) {
  Model::Class c = m.Define("p/G");
  nc::Nil(xiEnv::config)->flags |= 0x20000000u;
  JavaDesc::NumberClassMembers(c.mno);
  EXPECT_EQ(MemberNumber(c.record->obj), -1);
  EXPECT_EQ(MemberNumber(c.module), -1);
}

TEST_F(JavaDescTest, ASecondNumberOrANumberOfTheWrongKindIsAnInternalError) {
  Model::Class c = m.Define("p/H");
  JavaDesc::SetMemberNumber(c.module, 1);
  EXPECT_THROW(JavaDesc::SetMemberNumber(c.module, 2), nc::InternalFailure);
  auto* info = nc::New<opAttrs::inf_ext_rec>();
  opAttrs::put_obj_attr(c.record->obj, info, opAttrs::kDescWriterAttr);
  EXPECT_THROW(MemberNumber(c.record->obj), nc::InternalFailure);
}

TEST_F(JavaDescTest, NonVirtualInstanceMethodsCountDownBelowTheStaticMethods) {
  struct Row {
    std::int32_t staticCount;
    std::int32_t first, second;
  } rows[] = {{0, -1, -2}, {1, -1, -2}, {2, -2, -3}};
  for (const Row& r : rows) {
    Model::Class c = m.Define("p/J");
    pcK::object_rec* ctor = m.InstanceMethod(c, "<init>", kConstructor, -1);
    pcK::object_rec* priv = m.InstanceMethod(c, "priv", 0, -1);
    m.InstanceMethod(c, "virt", 0, 0);
    std::int16_t noArg = 99;
    JavaDesc::CollectInstanceMethods(c.record, r.staticCount, &noArg);
    EXPECT_EQ(ctor->type->len, r.first) << r.staticCount;
    EXPECT_EQ(priv->type->len, r.second) << r.staticCount;
    EXPECT_EQ(noArg, r.first) << r.staticCount;
  }
}

TEST_F(JavaDescTest, AConstructorWithParametersIsNotTheNoArgumentOne) {
  Model::Class c = m.Define("p/K");
  m.InstanceMethod(c, "<init>", kConstructor, -1, {m.Type(pcK::ty_longint)});
  std::int16_t noArg = 99;
  JavaDesc::CollectInstanceMethods(c.record, 0, &noArg);
  EXPECT_EQ(noArg, 0);
  Model::Class bad = m.Define("p/L");
  m.InstanceMethod(bad, "<init>", kConstructor, 4);  // a virtual constructor
  EXPECT_THROW(JavaDesc::CollectInstanceMethods(bad.record, 0), nc::InternalFailure);
  Model::Class iface = m.Define("p/M", true);
  m.InstanceMethod(iface, "f", 0, -1);  // a non-virtual interface method
  EXPECT_THROW(JavaDesc::CollectInstanceMethods(iface.record, 0), nc::InternalFailure);
}

TEST_F(JavaDescTest, OverloadsAreOrderedByExternalName) {
  Model::Class c = m.Define("p/N");
  pcK::object_rec* withLong = m.InstanceMethod(c, "f", 0x200, 0, {m.Type(pcK::ty_longlongint)});
  pcK::object_rec* withInt = m.InstanceMethod(c, "f", 0x200, 1, {m.Type(pcK::ty_longint)});
  pcK::object_rec* e = m.InstanceMethod(c, "e", 0, 2);
  JavaDesc::MemberList list = JavaDesc::CollectInstanceMethods(c.record, 0);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], e);
  std::array<char, 256> x{}, y{};
  ObjNames::MakeObjName(withLong, x);
  ObjNames::MakeObjName(withInt, y);
  bool intFirst = std::string(y.data()) < std::string(x.data());
  EXPECT_EQ(list[1], intFirst ? withInt : withLong) << x.data() << " " << y.data();
  EXPECT_EQ(list[2], intFirst ? withLong : withInt);
}

TEST_F(JavaDescTest, TheClassInitialiserMustBeNamedClinit) {
  Model::Class c = m.Define("p/O");
  pcK::object_rec* init = m.ClassInit(c);
  EXPECT_EQ(JavaDesc::ClassInitialiser(c.moduleType), init);
  init->name = nc::StrOf("init");
  EXPECT_THROW(JavaDesc::ClassInitialiser(c.moduleType), nc::InternalFailure);
}

// ---------------------------------------------------------------------------
// Instance size

TEST_F(JavaDescTest, InstanceSizeAddsHeaderAndFinalizerWordAndRoundsToEight) {
  struct Row {
    std::int32_t fields;
    bool trivialFinalizer;
    std::int32_t size;
  } rows[] = {{12, true, 24}, {12, false, 24}, {0, true, 8}, {0, false, 16}, {16, true, 24}, {16, false, 32}};
  for (const Row& r : rows) {
    Model::Class object = m.Define("java/lang/Object");
    if (r.trivialFinalizer) object.module->xtags |= kTrivialFinalizer;
    m.InstanceMethod(object, "finalize", 0, 3);
    Model::Class c = m.Define("p/Sized", false, &object);
    auto* size = nc::New<opAttrs::size_ext_rec>();
    size->value = r.fields;
    opAttrs::put_struct_attr(c.record, size, opAttrs::kTypeSizeAttr);
    EXPECT_EQ(JavaDesc::InstanceSize(c.record), r.size) << r.fields << " " << r.trivialFinalizer;
  }
}

TEST_F(JavaDescTest, TheMostDerivedFinalizeDecidesWhetherTheFinalizerIsTrivial) {
  Model::Class object = m.Define("java/lang/Object");
  object.module->xtags |= kTrivialFinalizer;
  m.InstanceMethod(object, "finalize", 0, 3);
  Model::Class plain = m.Define("p/Plain", false, &object);
  Model::Class own = m.Define("p/Own", false, &object);
  m.InstanceMethod(own, "finalize", 0, 3);
  m.InstanceMethod(own, "finalize", 0, -1, {m.Type(pcK::ty_longint)});  // not finalize()
  EXPECT_TRUE(JavaDesc::HasTrivialFinalizer(plain.record));
  EXPECT_FALSE(JavaDesc::HasTrivialFinalizer(own.record));
  Model::Class none = m.Define("p/None");
  EXPECT_THROW(JavaDesc::HasTrivialFinalizer(none.record), nc::InternalFailure);
}

TEST_F(JavaDescTest, InstanceSizeRefusesAbstractClassesAndNonRecords) {
  Model::Class c = m.Define("p/Abs");
  c.record->obj->xtags |= kAbstract;
  EXPECT_THROW(JavaDesc::InstanceSize(c.record), nc::InternalFailure);
  EXPECT_THROW(JavaDesc::InstanceSize(c.pointer), nc::InternalFailure);
}

TEST_F(JavaDescTest, StaticBundleIsFoundAmongTheGeneratedObjects) {
  EXPECT_EQ(JavaDesc::StaticBundle(), nullptr);
  pcK::object_rec* other = m.Object("other", pcK::ob_var, nullptr, 0);
  pcK::object_rec* bundle = m.Object("@static_bundle@", pcK::ob_var, nullptr, 0);
  bundle->next = other;
  opAttrs::unit.gen_objects = bundle;
  EXPECT_EQ(JavaDesc::StaticBundle(), bundle);
  opAttrs::unit.gen_objects = nullptr;
}

// ---------------------------------------------------------------------------
// Virtual method table, reference fields and the instance-size word

class DescLayoutTest : public JavaDescTest {
protected:
  void SetUp() override {
    JavaDescTest::SetUp();
    object = m.Define("java/lang/Object");
    object.module->xtags |= kTrivialFinalizer;
    m.InstanceMethod(object, "hashCode", 0, 0);
    m.InstanceMethod(object, "finalize", 0, 1);
  }

  // A field of the class record after the ones it has.
  pcK::object_rec* Field(const Model::Class& c, const char* name, pcK::struct_rec* type) {
    pcK::object_rec* f = m.Object(name, pcK::ob_field, type, c.mno);
    f->host = c.record;
    Model::Append(c.record->members, f);
    return f;
  }
  pcK::struct_rec* Int() { return m.Type(pcK::ty_longint); }

  std::uint32_t SizeWord(const Model::Class& c) {
    return JavaDesc::InstanceSizeWord(c.record, JavaDesc::BuildVirtualTable(c.record));
  }

  Model::Class object;
};

TEST_F(DescLayoutTest, TheMostDerivedMethodFillsEachVirtualSlot) {
  Model::Class c = m.Define("p/V", false, &object);
  pcK::object_rec* hash = m.InstanceMethod(c, "hashCode", 0, 0);
  m.InstanceMethod(c, "helper", 0, -1);
  pcK::object_rec* run = m.InstanceMethod(c, "run", 0, 2);
  JavaDesc::VirtualTable t = JavaDesc::BuildVirtualTable(c.record);
  ASSERT_EQ(t.slots.size(), 3u);
  EXPECT_EQ(t.slots[0], hash);
  EXPECT_EQ(t.slots[1], object.record->locals->next);  // the inherited finalize()
  EXPECT_EQ(t.slots[2], run);
  EXPECT_EQ(t.finalizeEntry, 0);  // the trivial finalizer

  Model::Class own = m.Define("p/Own", false, &object);
  m.InstanceMethod(own, "finalize", 0, 1);
  EXPECT_EQ(JavaDesc::BuildVirtualTable(own.record).finalizeEntry, 2);
}

TEST_F(DescLayoutTest, BrokenVirtualTablesAreInternalErrors) {
  Model::Class gap = m.Define("p/Gap", false, &object);
  m.InstanceMethod(gap, "far", 0, 5);  // slots 2 to 4 stay empty
  EXPECT_THROW(JavaDesc::BuildVirtualTable(gap.record), nc::InternalFailure);
  Model::Class mode = m.Define("p/Mode", false, &object);
  pcK::object_rec* p = m.Method(mode, "p", pcK::ob_proc, 0, 2);
  Model::Append(mode.record->locals, p);
  EXPECT_THROW(JavaDesc::BuildVirtualTable(mode.record), nc::InternalFailure);
  Model::Class root = m.Define("p/Root");
  m.InstanceMethod(root, "f", 0, 0);
  EXPECT_THROW(JavaDesc::BuildVirtualTable(root.record), nc::InternalFailure);  // no finalize()
}

TEST_F(DescLayoutTest, InstanceSizeWordsCarryTheirFlags) {
  // 12 bytes of fields with the trivial finalizer: 12 + 8 rounded to 24,
  // the rounding added 4 bytes.
  Model::Class plain = m.Define("p/Plain", false, &object);
  for (const char* name : {"a", "b", "c"}) Field(plain, name, Int());
  EXPECT_EQ(SizeWord(plain), 24u | 0x20000000u | 0x400000u | 0x1u);

  // The same with its own finalize(): 16 + 8, no rounding.
  Model::Class finalizing = m.Define("p/Final", false, &object);
  for (const char* name : {"a", "b", "c"}) Field(finalizing, name, Int());
  m.InstanceMethod(finalizing, "finalize", 0, 1);
  EXPECT_EQ(SizeWord(finalizing), 24u | 0x2u | 0x400000u | 0x1u);

  // One reference field at offset 4.
  Model::Class one = m.Define("p/One", false, &object);
  Field(one, "n", Int());
  pcK::object_rec* ref = Field(one, "next", one.pointer);
  EXPECT_EQ(SizeWord(one), 16u | 0x80000000u | 0x1u);
  EXPECT_EQ(opDef::get_obj_info(nullptr, ref), 4);

  Model::Class abstract = m.Define("p/Abstract", false, &object);
  abstract.record->obj->xtags |= kAbstract;
  EXPECT_EQ(SizeWord(abstract), 0u);
}

TEST_F(DescLayoutTest, ReferenceFieldsOfAncestorsComeFirstInOffsetOrder) {
  Model::Class base = m.Define("p/Base", false, &object);
  pcK::object_rec* b1 = Field(base, "z", base.pointer);
  Field(base, "i", Int());
  Model::Class c = m.Define("p/Derived", false, &base);
  pcK::object_rec* c1 = Field(c, "a", c.pointer);
  pcK::object_rec* c2 = Field(c, "b", base.pointer);
  EXPECT_EQ(JavaDesc::ReferenceFields(c.record), (JavaDesc::MemberList{b1, c1, c2}));
  pcK::object_rec* bad = Field(c, "r", c.record);  // a record is no field type of a class
  EXPECT_THROW(JavaDesc::IsReferenceField(bad), nc::InternalFailure);
}

TEST_F(DescLayoutTest, ReferenceClassesAreRecognisedByNameModuleAndLevel) {
  Model::Class reference = m.Define("java/lang/ref/Reference", false, &object);
  reference.record->obj->name = nc::StrOf("Reference");
  reference.record->len = 1;
  Model::Class weak = m.Define("p/Weak", false, &reference);
  weak.record->len = 2;
  EXPECT_TRUE(JavaDesc::IsReferenceClass(weak.record));
  EXPECT_FALSE(JavaDesc::IsReferenceClass(object.record));
  reference.record->len = 2;
  EXPECT_THROW(JavaDesc::IsReferenceClass(weak.record), nc::InternalFailure);
}

// ---------------------------------------------------------------------------
// The descriptor's checks of the member numbers

TEST_F(JavaDescTest, TheNumbersGivenPassTheDescriptorsChecks) {
  Model::Class c = m.Define("p/Checked");
  pcK::object_rec* init = m.ClassInit(c);
  m.InstanceMethod(c, "a", 0, 0);
  m.InstanceMethod(c, "b", kAbstract, 1);
  m.StaticMethod(c, "s");
  m.StaticField(c, "f");
  JavaDesc::NumberClassMembers(c.mno);
  JavaDesc::WorkLists work;
  work.staticMethods = JavaDesc::CollectStaticMethods(c.moduleType);
  work.instanceMethods = JavaDesc::CollectInstanceMethods(c.record, 1);
  work.staticFields = JavaDesc::CollectStaticFields(c.moduleType);
  EXPECT_NO_THROW(JavaDesc::CheckMemberNumbers(c.record, init, work));
  // A list out of step with the numbers is caught.
  std::swap(work.staticMethods, work.staticFields);
  EXPECT_THROW(JavaDesc::CheckMemberNumbers(c.record, init, work), nc::InternalFailure);
  // In whole-program mode nothing may be numbered.
  nc::Nil(xiEnv::config)->flags |= 0x20000000u;
  EXPECT_THROW(JavaDesc::CheckMemberNumbers(c.record, init, work), nc::InternalFailure);
}

// ---------------------------------------------------------------------------
// Parameter words, non-virtual procedures and native methods

TEST_F(JavaDescTest, ParameterWordsCountHiddenAndDeclaredParameters) {
  Model::Class c = m.Define("p/Words");
  pcK::object_rec* f = m.InstanceMethod(
      c, "f", 0, 0, {m.Type(pcK::ty_longlongint), m.Type(pcK::ty_longreal), m.Type(pcK::ty_longint)});
  EXPECT_EQ(JavaDesc::ParameterWords(f), 1 + 5);  // "this" and 2 + 2 + 1
  std::vector<pcK::struct_rec*> many(128, m.Type(pcK::ty_longreal));
  pcK::object_rec* big = m.InstanceMethod(c, "big", 0, 1, many);  // 1 + 256 words
  EXPECT_THROW(JavaDesc::ParameterWords(big), nc::InternalFailure);
  pcK::object_rec* odd = m.InstanceMethod(c, "odd", 0, 2, {m.Type(pcK::ty_set)});
  EXPECT_THROW(JavaDesc::ParameterWords(odd), nc::InternalFailure);
}

TEST_F(JavaDescTest, NonVirtualMethodsLandBehindTheStaticOnes) {
  struct Row {
    std::int32_t statics;
    std::size_t length;
    std::int32_t addend;
  } rows[] = {{0, 2, -4}, {2, 4, 0}};
  for (const Row& r : rows) {
    Model::Class c = m.Define("p/Sproc");
    JavaDesc::MemberList statics;
    for (std::int32_t i = 0; i < r.statics; ++i) statics.push_back(m.StaticMethod(c, i == 0 ? "s0" : "s1"));
    pcK::object_rec* a = m.InstanceMethod(c, "a", 0, -1);
    pcK::object_rec* b = m.InstanceMethod(c, "b", 0, -1);
    m.InstanceMethod(c, "v", 0, 0);
    JavaDesc::MemberList instance = JavaDesc::CollectInstanceMethods(c.record, r.statics);
    JavaDesc::SprocTable t = JavaDesc::BuildSprocTable(statics, instance);
    ASSERT_EQ(t.entries.size(), r.length) << r.statics;
    EXPECT_EQ(t.addend, r.addend);
    // The method numbered -k lies at resolved offset + 4k.
    for (pcK::object_rec* method : {a, b}) {
      std::int32_t k = -method->type->len;
      std::int32_t byteOffset = 4 * k + t.addend;
      EXPECT_EQ(t.entries[static_cast<std::size_t>(byteOffset / 4)], method) << r.statics;
    }
    for (std::size_t i = 0; i < statics.size(); ++i) EXPECT_EQ(t.entries[i], statics[i]);
  }
  EXPECT_EQ(JavaDesc::BuildSprocTable({}, {}).addend, 0);
}

TEST_F(JavaDescTest, NativeMethodsAreIndexedByTheirNumbers) {
  Model::Class c = m.Define("p/Natives");
  auto native = [&](const char* name, std::int32_t k) {
    pcK::object_rec* n = m.Method(c, name, pcK::ob_eproc, 0x100 | kMember, k);
    Model::Append(c.moduleType->members, n);
    return n;
  };
  pcK::object_rec* one = native("one", 1);
  pcK::object_rec* zero = native("zero", 0);
  EXPECT_EQ(JavaDesc::CollectNativeMethods(c.moduleType), (JavaDesc::MemberList{zero, one}));
  native("three", 3);  // number 2 unused
  EXPECT_THROW(JavaDesc::CollectNativeMethods(c.moduleType), nc::InternalFailure);
  Model::Class d = m.Define("p/Twice");
  for (const char* name : {"x", "y"}) {
    pcK::object_rec* n = m.Method(d, name, pcK::ob_eproc, 0x100 | kMember, 0);
    Model::Append(d.moduleType->members, n);
  }
  EXPECT_THROW(JavaDesc::CollectNativeMethods(d.moduleType), nc::InternalFailure);
}

}  // namespace
