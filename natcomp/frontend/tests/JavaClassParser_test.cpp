// The class-file reader on hand-made class files: edge cases of the format,
// refused constants, failures, truncated and corrupted input, the opcode
// table and the class dump.
#include <functional>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/frontend/tests/JavaClassParser_support.h"
#include "natcomp/util/Fail.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace JavaClassParser;
using jcp_test::Bytes;

using jcp_test::Writer;

// The head of a class: magic, version 0.49, the pool count.
Writer Head(unsigned poolCount, unsigned major = 49) {
  Writer w;
  w.u4(0xCAFEBABE).u2(0).u2(major).u2(poolCount);
  return w;
}

class ReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    jcp_test::Setup(info, errors);
    info->text.clear();
    errors->faults = 0;
    classList = nullptr;
  }
  jcp_test::CaptureInfo* info = nullptr;
  jcp_test::CountingErrors* errors = nullptr;
};

// The hand-made classes are java/lang/Object, the one class whose
// super_class may be 0.
const std::string kRoot = "java/lang/Object";

// A class java/lang/Object with the pool #1 Utf8 kRoot, #2 Class #1, and
// nothing else.
Writer MinimalPool(unsigned extraPoolEntries = 0) {
  Writer w = Head(3 + extraPoolEntries);
  w.utf8(kRoot).u1(kClass).u2(1);
  return w;
}

TEST_F(ReaderTest, EmptyClassHasAbsentArraysAndRootSuper) {
  Writer w = MinimalPool();
  w.u2(0x0021).u2(2).u2(0).u2(0).u2(0).u2(0).u2(0);
  bool ok = false;
  std::int32_t used = 0;
  ClassInfo* c = jcp_test::ReadWhole(w.b, false, &ok, &used);
  ASSERT_TRUE(ok);
  EXPECT_EQ(used, static_cast<std::int32_t>(w.b.size()));
  EXPECT_EQ(c->magic, 0xCAFEBABEu);
  EXPECT_EQ(c->majorVersion, 49);
  EXPECT_EQ(c->accessFlags, 0x21u);
  EXPECT_EQ(c->thisClass, 2);
  EXPECT_EQ(c->superClass, 0);
  EXPECT_TRUE(c->interfaces.empty());
  EXPECT_TRUE(c->fields.empty());
  EXPECT_TRUE(c->methods.empty());
  EXPECT_TRUE(c->attributes.empty());
  ASSERT_EQ(c->constantPool.size(), 3u);
  EXPECT_EQ(c->constantPool[0].tag, kInteger);
  EXPECT_EQ(c->constantPool[0].low, 0);
  EXPECT_EQ(c->constantPool[0].high, 0);
  EXPECT_EQ(c->constantPool[2].index2, 1);
  EXPECT_EQ(errors->faults, 0);
}

// The versions from JDK 1.0.2's 45.0 to Java 17's 61.0 are read; others
// are refused with the version and what the reader reads.
TEST_F(ReaderTest, KnownVersionsAreRead) {
  struct Version {
    unsigned major, minor;
    bool known;
  };
  const Version versions[] = {{45, 0, true},   {45, 3, true},  {46, 0, true},  {48, 0, true},  {49, 0, true},
                              {50, 0, true},   {52, 0, true},  {55, 7, true},  {61, 0, true},  {0, 0, false},
                              {44, 0, false},  {62, 0, false}, {65, 0, false}, {0xFFFF, 0, false},
                              {61, 0xFFFF, false}, {56, 1, false}};
  for (const Version& v : versions) {
    Writer w;
    w.u4(0xCAFEBABE).u2(v.minor).u2(v.major).u2(3);
    w.utf8(kRoot).u1(kClass).u2(1).u2(0).u2(2).u2(0).u2(0).u2(0).u2(0).u2(0);
    bool ok = false;
    ClassInfo* c = jcp_test::ReadWhole(w.b, false, &ok);
    std::string version = std::to_string(v.major) + "." + std::to_string(v.minor);
    ASSERT_EQ(ok, v.known) << version;
    if (v.known) {
      EXPECT_EQ(c->majorVersion, v.major);
    } else {
      EXPECT_EQ(refusal->Text(), "class file version " + version +
                                     ", which the compiler does not read (it reads 45.0 to 61.0)");
      EXPECT_EQ(classList, nullptr);
    }
  }
}

TEST_F(ReaderTest, ConstantsOfEveryAcceptedTag) {
  Writer w = Head(17);
  w.utf8(kRoot)                                  // 1
      .u1(kClass).u2(1)                        // 2
      .u1(kLong).u4(0x01234567).u4(0x89ABCDEF) // 3 (4 stays empty)
      .u1(kInteger).u4(0xFFFFFFFE)             // 5
      .u1(kFloat).u4(0x3FC00000)               // 6: 1.5f
      .u1(kDouble).u4(0x400921FB).u4(0x54442D18)  // 7 (8 empty): pi
      .u1(kString).u2(1)                       // 9
      .u1(kFieldref).u2(2).u2(13)              // 10
      .u1(kMethodref).u2(2).u2(13)             // 11
      .u1(kInterfaceMethodref).u2(2).u2(13)    // 12
      .u1(kNameAndType).u2(14).u2(15)          // 13
      .utf8("")                                // 14
      .utf8("I")                               // 15
      .u1(kUnicode).u2(2).u1('a').u1(0).u1(0xFF).u1(1);  // 16
  w.u2(0).u2(2).u2(0).u2(0).u2(0).u2(0).u2(0);
  bool ok = false;
  ClassInfo* c = jcp_test::ReadWhole(w.b, false, &ok);
  ASSERT_TRUE(ok);
  const auto& p = c->constantPool;
  EXPECT_EQ(p[3].tag, kLong);
  EXPECT_EQ(p[3].high, 0x01234567);
  EXPECT_EQ(static_cast<std::uint32_t>(p[3].low), 0x89ABCDEFu);
  EXPECT_EQ(p[4].tag, 0);
  EXPECT_EQ(p[5].low, -2);
  EXPECT_EQ(p[5].high, 0);
  EXPECT_EQ(p[6].floatValue, 1.5f);
  EXPECT_EQ(p[7].doubleValue, 3.141592653589793);
  EXPECT_EQ(p[8].tag, 0);
  EXPECT_EQ(p[9].index1, 1);
  for (int i : {10, 11, 12}) {
    EXPECT_EQ(p[i].index1, 2);
    EXPECT_EQ(p[i].index2, 13);
  }
  EXPECT_EQ(p[13].index2, 14);  // name
  EXPECT_EQ(p[13].index1, 15);  // descriptor
  ASSERT_TRUE(p[14].text);
  EXPECT_EQ(p[14].text->places(), 1);
  EXPECT_EQ(p[14].text->Text(), "");
  ASSERT_TRUE(p[16].text);
  EXPECT_EQ(p[16].text->places(), 5);
  EXPECT_EQ(static_cast<unsigned char>((*p[16].text)[2]), 0xFF);
  // The length of a tag-2 constant is printed even without the dump.
  EXPECT_EQ(info->text, "Length = 2\n");
}

TEST_F(ReaderTest, RefusedConstantsAndBadPoolsEndWithFalse) {
  struct Case {
    Bytes pool;        // bytes after the pool count
    unsigned count;    // pool count
    std::string message;
  };
  const Case cases[] = {
      {Writer().u1(15).u1(1).u2(1).b, 2, "Illegal constant type :   15\n"},  // MethodHandle
      {Writer().u1(16).u2(1).b, 2, "Illegal constant type :   16\n"},      // MethodType
      {Writer().u1(17).u2(0).u2(1).b, 2, "Illegal constant type :   17\n"},  // Dynamic
      {Writer().u1(18).u2(0).u2(1).b, 2, "Illegal constant type :   18\n"},  // InvokeDynamic
      {Writer().u1(19).u2(1).b, 2, "Illegal constant type :   19\n"},      // Module
      {Writer().u1(20).u2(1).b, 2, "Illegal constant type :   20\n"},      // Package
      {Writer().u1(0).b, 2, "Illegal constant type :    0\n"},
      {Writer().u1(13).b, 2, "Illegal constant type :   13\n"},
      {Writer().utf8("x").u1(255).b, 3, "Illegal constant type :  255\n"},
      {Bytes{}, 0, ""},  // no pool
      {Bytes{}, 1, ""},  // a pool without a usable slot
  };
  for (const Case& k : cases) {
    info->text.clear();
    Writer w = Head(k.count);
    w.bytes(k.pool).u2(0).u2(1).u2(0).u2(0).u2(0).u2(0).u2(0);
    ClassInfo* before = classList;
    bool ok = true;
    jcp_test::ReadWhole(w.b, false, &ok);
    EXPECT_FALSE(ok) << k.message;
    EXPECT_EQ(info->text, k.message);
    EXPECT_EQ(classList, before);
    jcp_test::Channel ch(w.b);
    EXPECT_FALSE(ReadClassHeader(&ch.sym));
    EXPECT_EQ(classList, before);
  }
}

TEST_F(ReaderTest, WrongMagic) {
  Writer w;
  w.u4(0xCAFEBABF).u2(0).u2(49).u2(3).utf8(kRoot).u1(kClass).u2(1);
  bool ok = true;
  jcp_test::ReadWhole(w.b, false, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(info->text, "False magic number :   -889275713\n");
  info->text.clear();
  jcp_test::Channel ch(w.b);
  EXPECT_FALSE(ReadClassHeader(&ch.sym));
  EXPECT_EQ(info->text, "");
  EXPECT_EQ(classList, nullptr);
}

// A Code attribute (its name at `nameIndex`) with the given contents and
// their length.
Bytes CodeAttribute(const Bytes& contents, unsigned nameIndex = 5) {
  return Writer().u2(nameIndex).u4(static_cast<std::uint32_t>(contents.size())).bytes(contents).b;
}

// A class with one method "m" "()V" whose attributes are given.
Writer ClassWithMethod(unsigned extraPool, const Bytes& extraPoolBytes, unsigned attrCount,
                       const Bytes& attrs) {
  Writer w = Head(6 + extraPool);
  w.utf8(kRoot).u1(kClass).u2(1).utf8("m").utf8("()V");  // 1..4
  w.utf8("Code");                                        // 5
  w.bytes(extraPoolBytes);
  w.u2(0).u2(2).u2(0).u2(0).u2(0);  // flags, this, super, interfaces, fields
  w.u2(1).u2(0x0009).u2(3).u2(4).u2(attrCount).bytes(attrs);
  w.u2(0);
  return w;
}

TEST_F(ReaderTest, AttributesConsumeTheirStructureNotTheirLength) {
  // #6 SourceFile, #7 Foo, #8 Custom.  The lengths of SourceFile and Code
  // are wrong, but stay inside the class file.
  Bytes pool = Writer().utf8("SourceFile").utf8("Foo").utf8("Custom").b;
  Bytes attrs = Writer()
                    .u2(6).u4(9).u2(7)            // SourceFile: length ignored, 2 bytes
                    .u2(8).u4(0)                  // Custom, empty
                    .u2(8).u4(3).u1(1).u1(2).u1(3)  // Custom, 3 raw bytes
                    .u2(5).u4(14).u2(4).u2(2).u4(1).u1(0xb1).u2(0).u2(0)  // Code (13 bytes): return
                    .b;
  Writer w = ClassWithMethod(3, pool, 4, attrs);
  bool ok = false;
  std::int32_t used = 0;
  ClassInfo* c = jcp_test::ReadWhole(w.b, false, &ok, &used);
  ASSERT_TRUE(ok);
  EXPECT_EQ(used, static_cast<std::int32_t>(w.b.size()));
  ASSERT_EQ(c->methods.size(), 1u);
  const auto& a = c->methods[0].attributes;
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0].length, 9u);
  EXPECT_EQ(a[0].valueIndex, 7);
  EXPECT_TRUE(a[1].raw.empty());
  EXPECT_EQ(a[2].raw, (Bytes{1, 2, 3}));
  ASSERT_TRUE(a[3].code);
  EXPECT_EQ(a[3].code->maxStack, 4);
  EXPECT_EQ(a[3].code->maxLocals, 2);
  EXPECT_EQ(a[3].code->codeLength, 1u);
  EXPECT_EQ(a[3].code->code, (Bytes{0xb1}));
}

TEST_F(ReaderTest, MemberAndAttributeNamesMustBeTexts) {
  // The method's name index 2 names a Class entry.
  Writer bad = Head(6);
  bad.utf8(kRoot).u1(kClass).u2(1).utf8("m").utf8("()V").utf8("Code");
  bad.u2(0).u2(2).u2(0).u2(0).u2(0).u2(1).u2(0).u2(2).u2(4).u2(0).u2(0);
  bool ok = true;
  jcp_test::ReadWhole(bad.b, false, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(classList, nullptr);

  EXPECT_EQ(refusal->Text(), "method name #2 is no Utf8 constant");

  // An attribute name beyond the pool refuses the class as well.
  Writer beyond = ClassWithMethod(0, {}, 1, Writer().u2(200).u4(0).b);
  jcp_test::ReadWhole(beyond.b, false, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(refusal->Text(), "attribute name #200 lies outside the constant pool");
  EXPECT_EQ(classList, nullptr);
}

// A failed read leaves the class list as it was, so the record of a class
// read before stays the head and a later read works.
TEST_F(ReaderTest, FailedReadsLeaveNoRecordBehind) {
  Writer good = MinimalPool();
  good.u2(0).u2(2).u2(0).u2(0).u2(0).u2(0).u2(0);
  jcp_test::Channel first(good.b);
  ASSERT_TRUE(ReadClass(&first.sym, false));
  ClassInfo* kept = classList;

  Bytes cut(good.b.begin(), good.b.begin() + 14);
  jcp_test::Channel c1(cut);
  EXPECT_FALSE(ReadClass(&c1.sym, false));
  EXPECT_EQ(classList, kept);
  jcp_test::Channel c2(cut);
  EXPECT_FALSE(ReadClassHeader(&c2.sym));
  EXPECT_EQ(classList, kept);
  EXPECT_EQ(kept->next, nullptr);

  jcp_test::Channel header(good.b);
  ASSERT_TRUE(ReadClassHeader(&header.sym));
  EXPECT_EQ(classList->next, kept);
  EXPECT_EQ(classList->thisClass, 2);
  EXPECT_TRUE(classList->fields.empty());
  EXPECT_EQ(header.sym.pos, 10 + 3 + kRoot.size() + 3 + 6);  // nothing after superClass is read
}

// Cuts of real class files end in FALSE with the class list untouched; so
// does a corrupt count that promises more than the file has.  Corrupted
// bytes end the read one way or another (TRUE, FALSE or the internal failure
// of an index beyond the pool) and never leave a partial record.  A small
// class is cut and corrupted at every byte, a large one at a stride.
TEST_F(ReaderTest, TruncatedAndCorruptedFiles) {
  for (const char* name : {"Empty.class", "Abstract.class", "Shapes.class"}) {
    std::string path = std::string(NC_BINARY_DIR) + "/javacorpus/ecj14/classes/corpus/" + name;
    Bytes real = jcp_test::ReadFileBytes(path);
    NC_NEED(!real.empty(), "corpus not built: " << path);
    bool ok = false;
    ASSERT_NE(jcp_test::ReadWhole(real, false, &ok), nullptr) << name;
    std::size_t stride = std::max<std::size_t>(1, real.size() / 250);
    for (std::size_t n = 0; n < real.size(); n += stride) {
      Bytes cut(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(n));
      jcp_test::ReadWhole(cut, n % 5 == 0, &ok);
      ASSERT_FALSE(ok) << name << " cut at " << n;
      ASSERT_EQ(classList, nullptr);
      info->text.clear();
    }
    int failures = 0;
    for (std::size_t i = 0; i < real.size(); i += stride) {
      Bytes bad = real;
      bad[i] ^= 0xFF;
      try {
        if (jcp_test::ReadWhole(bad, i % 5 == 0, &ok) == nullptr) ++failures;
      } catch (const nc::InternalFailure&) {
        ++failures;
      }
      ASSERT_EQ(classList, nullptr);
      info->text.clear();
    }
    EXPECT_GT(failures, 0) << name;
  }
}

TEST_F(ReaderTest, HugeCountsFailWithoutAllocating) {
  struct Case {
    const char* what;
    Bytes attr;
  };
  const Case cases[] = {
      {"code length", Writer().u2(5).u4(0).u2(1).u2(1).u4(0xFFFFFFF0).b},
      {"raw length", Writer().u2(6).u4(0xFFFFFFFF).b},
      {"exception table", Writer().u2(5).u4(0).u2(1).u2(1).u4(0).u2(0xFFFF).b},
  };
  for (const Case& k : cases) {
    Writer w = ClassWithMethod(1, Writer().utf8("Other").b, 1, k.attr);
    bool ok = true;
    jcp_test::ReadWhole(w.b, false, &ok);
    EXPECT_FALSE(ok) << k.what;
    jcp_test::ReadWhole(w.b, true, &ok);
    EXPECT_FALSE(ok) << k.what;
  }
}

// What a JVM's class-format check refuses is refused, with the reason in
// `refusal`; the same class without the fault is read.
TEST_F(ReaderTest, ClassFormatRefusals) {
  // Pool: #1 kRoot, #2 Class #1, #3 "f", #4 field descriptor, #5 "m", #6
  // method descriptor, #7 "Code", #8 a text, #9 Integer 1, #10 Class #11,
  // #11 "java/lang/Object".
  struct Shape {
    std::string fieldDesc = "[[Ljava/lang/String;";
    std::string methodDesc = "(IJ[BLa/B;)V";
    std::string text = "\xC0\x80 \xC3\xA9 \xE2\x82\xAC";  // NUL, e-acute, euro sign
    unsigned classNameIndex = 1;
    unsigned flags = 0x21;
    unsigned thisClass = 2, superClass = 10, interface = 10;
    Bytes code = CodeAttribute(Writer().u2(1).u2(6).u4(1).u1(0xb1).u2(0).u2(0).b, 7);  // 6 locals: this, I, J, [B, a/B
    Bytes classAttrs = Writer().u2(0).b;
  };
  auto build = [](const Shape& k) {
    Writer w = Head(12);
    w.utf8(kRoot).u1(kClass).u2(k.classNameIndex).utf8("f").utf8(k.fieldDesc).utf8("m").utf8(k.methodDesc);
    w.utf8("Code").utf8(k.text).u1(kInteger).u4(1).u1(kClass).u2(11).utf8("java/lang/Object");
    w.u2(k.flags).u2(k.thisClass).u2(k.superClass).u2(1).u2(k.interface);
    w.u2(1).u2(0x0001).u2(3).u2(4).u2(0);
    w.u2(1).u2(0x0001).u2(5).u2(6).u2(1).bytes(k.code);
    w.bytes(k.classAttrs);
    return w.b;
  };
  bool ok = false;
  ASSERT_NE(jcp_test::ReadWhole(build(Shape{}), false, &ok), nullptr) << refusal->Text();
  EXPECT_EQ(refusal, nullptr);

  struct Case {
    const char* reason;
    void (*fault)(Shape& k);
  };
  const Case cases[] = {
      {"this_class #1 is no Class constant", [](Shape& k) { k.thisClass = 1; }},
      {"super_class is 0, which only java/lang/Object may have",
       [](Shape& k) { k.classNameIndex = 3, k.superClass = 0; }},
      {"super_class is 0, which only java/lang/Object may have",
       [](Shape& k) { k.classNameIndex = 3, k.superClass = 0, k.flags = 0x601; }},
      {"this_class #99 lies outside the constant pool", [](Shape& k) { k.thisClass = 99; }},
      {"this_class \"p\\..\\..\\esc\\Z\" is no valid class name",
       [](Shape& k) { k.classNameIndex = 8, k.text = "p\\..\\..\\esc\\Z"; }},
      {"this_class \"a//b\" is no valid class name", [](Shape& k) { k.classNameIndex = 8, k.text = "a//b"; }},
      {"this_class \"/a\" is no valid class name", [](Shape& k) { k.classNameIndex = 8, k.text = "/a"; }},
      {"this_class \"[La;\" is no valid class name", [](Shape& k) { k.classNameIndex = 8, k.text = "[La;"; }},
      {"this_class \"\" is no valid class name", [](Shape& k) { k.classNameIndex = 8, k.text = ""; }},
      {"super_class #9 is no Class constant", [](Shape& k) { k.superClass = 9; }},
      {"interface #8 is no Class constant", [](Shape& k) { k.interface = 8; }},
      {"constant #2 (Class) refers to #9 is no Utf8 constant", [](Shape& k) { k.classNameIndex = 9; }},
      {"constant #8 is no valid modified UTF-8", [](Shape& k) { k.text = "a\xFF"; }},
      {"constant #8 is no valid modified UTF-8", [](Shape& k) { k.text = std::string("a\0b", 3); }},
      {"constant #8 is no valid modified UTF-8", [](Shape& k) { k.text = "\x80"; }},
      {"constant #8 is no valid modified UTF-8", [](Shape& k) { k.text = "ab\xC3"; }},
      {"constant #8 is no valid modified UTF-8", [](Shape& k) { k.text = "\xE2\x82z"; }},
      {"field f: descriptor \"X\" does not parse", [](Shape& k) { k.fieldDesc = "X"; }},
      {"field f: descriptor \"V\" does not parse", [](Shape& k) { k.fieldDesc = "V"; }},
      {"field f: descriptor \"L;\" does not parse", [](Shape& k) { k.fieldDesc = "L;"; }},
      {"field f: descriptor \"II\" does not parse", [](Shape& k) { k.fieldDesc = "II"; }},
      {"method m: descriptor \"(I\" does not parse", [](Shape& k) { k.methodDesc = "(I"; }},
      {"method m: descriptor \"(V)V\" does not parse", [](Shape& k) { k.methodDesc = "(V)V"; }},
      {"method m: descriptor \"()\" does not parse", [](Shape& k) { k.methodDesc = "()"; }},
      {"method m: descriptor \"I\" does not parse", [](Shape& k) { k.methodDesc = "I"; }},
      {"attribute Code (length 4096) runs past the end of the class file",
       [](Shape& k) { k.code = Writer().u2(7).u4(4096).u2(1).u2(1).u4(1).u1(0xb1).u2(0).u2(0).b; }},
      {"attribute Code (length 4096) runs past the end of the class file",
       [](Shape& k) {
         k.code = Writer().u2(3).u4(0).b;  // an attribute named "f", empty
         k.classAttrs = Writer().u2(1).u2(7).u4(4096).b;
       }},
      {"attribute f (length 20) runs past the end of attribute Code",
       [](Shape& k) { k.code = CodeAttribute(Writer().u2(1).u2(1).u4(1).u1(0xb1).u2(0).u2(1).u2(3).u4(20).u4(0).b, 7); }},
      {"the contents of attribute Code run past its length",
       [](Shape& k) { k.code = Writer().u2(7).u4(6).u2(1).u2(1).u4(1).u1(0xb1).u2(0).u2(0).b; }},
  };
  for (const Case& c : cases) {
    Shape k;
    c.fault(k);
    jcp_test::ReadWhole(build(k), false, &ok);
    EXPECT_FALSE(ok) << c.reason;
    ASSERT_NE(refusal, nullptr) << c.reason;
    EXPECT_EQ(refusal->Text(), c.reason);
    EXPECT_EQ(classList, nullptr);
  }

  // No superclass is right for java/lang/Object, and for a module
  // descriptor, which is no class.
  Shape root;
  root.superClass = 0;
  EXPECT_NE(jcp_test::ReadWhole(build(root), false, &ok), nullptr) << refusal->Text();
  Shape module = root;
  module.classNameIndex = 3;
  module.flags = 0x8000;
  EXPECT_NE(jcp_test::ReadWhole(build(module), false, &ok), nullptr) << refusal->Text();

  // A cut class, and bytes that are no class file.
  Bytes whole = build(Shape{});
  jcp_test::ReadWhole(Bytes(whole.begin(), whole.begin() + 30), false, &ok);
  EXPECT_EQ(refusal->Text(), "truncated class file: 33 bytes announced, 20 left");
  jcp_test::ReadWhole(Bytes(whole.begin(), whole.end() - 1), false, &ok);
  EXPECT_EQ(refusal->Text(), "truncated class file");
  jcp_test::ReadWhole(Bytes{'P', 'K', 3, 4, 0, 0, 0, 0}, false, &ok);
  EXPECT_EQ(refusal->Text(), "False magic number : 0x504B0304");

  // Bytes after the last attribute: padding, or a second class behind the
  // first.
  struct Tail {
    Bytes extra;
    const char* reason;
  };
  Bytes twice = whole;
  twice.insert(twice.end(), whole.begin(), whole.end());
  for (const Tail& t : {Tail{Bytes{0}, "1 bytes after the end of the class file"},
                        Tail{Bytes(4096, 0xFF), "4096 bytes after the end of the class file"}}) {
    Bytes padded = whole;
    padded.insert(padded.end(), t.extra.begin(), t.extra.end());
    EXPECT_EQ(jcp_test::ReadWhole(padded, false, &ok), nullptr) << t.reason;
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->Text(), t.reason);
    EXPECT_EQ(classList, nullptr);
  }
  EXPECT_EQ(jcp_test::ReadWhole(twice, false, &ok), nullptr);
  EXPECT_EQ(refusal->Text(), std::to_string(whole.size()) + " bytes after the end of the class file");
}

// Classes a JVM refuses while it loads them (ClassFormatError): members
// declared twice, access flags that contradict each other, constructors
// that are static or abstract, more than 255 parameter slots, methods
// without code, attributes that refer to constants of the wrong kind.  Each is refused with the
// member and the reason; the valid class is read.
TEST_F(ReaderTest, MemberAndAttributeRefusals) {
  // Pool: #1 "p/C", #2 Class #1, #3 kRoot, #4 Class #3, #5 "f", #6 "I",
  // #7 "m", #8 "()V", #9 "Code", #10 "ConstantValue", #11 "Exceptions",
  // #12 "InnerClasses", #13 Integer 1, #14 "<init>", #15 a descriptor of
  // 200 long parameters, #16 String #5, #17 "Ljava/lang/String;".
  struct Member {
    unsigned flags, name, descriptor;
    Bytes attrs;  // count and attributes
  };
  const Bytes body = Writer().u2(1).bytes(CodeAttribute(Writer().u2(1).u2(1).u4(1).u1(0xb1).u2(0).u2(0).b, 9)).b;
  const Bytes none = Writer().u2(0).b;
  struct Shape {
    unsigned flags = 0x21;
    std::vector<Member> fields;
    std::vector<Member> methods;
    Bytes classAttrs = Writer().u2(0).b;
  };
  auto valueOf = [](unsigned index) { return Writer().u2(1).u2(10).u4(2).u2(index).b; };
  auto build = [](const Shape& k) {
    std::string longs = "(" + std::string(200, 'J') + ")V";
    Writer w = Head(18);
    w.utf8("p/C").u1(kClass).u2(1).utf8(kRoot).u1(kClass).u2(3).utf8("f").utf8("I").utf8("m").utf8("()V");
    w.utf8("Code").utf8("ConstantValue").utf8("Exceptions").utf8("InnerClasses").u1(kInteger).u4(1);
    w.utf8("<init>").utf8(longs).u1(kString).u2(5).utf8("Ljava/lang/String;");
    w.u2(k.flags).u2(2).u2(4).u2(0);
    for (const auto* list : {&k.fields, &k.methods}) {
      w.u2(static_cast<unsigned>(list->size()));
      for (const Member& m : *list) w.u2(m.flags).u2(m.name).u2(m.descriptor).bytes(m.attrs);
    }
    w.bytes(k.classAttrs);
    return w.b;
  };
  Shape valid;
  valid.fields = {{0x19, 5, 6, valueOf(13)}, {0x19, 7, 17, valueOf(16)}};
  valid.methods = {{0x1, 14, 8, body}, {0x401, 7, 8, none}};
  valid.classAttrs = Writer().u2(1).u2(12).u4(10).u2(1).u2(2).u2(4).u2(5).u2(0x9).b;
  bool ok = false;
  ASSERT_NE(jcp_test::ReadWhole(build(valid), false, &ok), nullptr) << refusal->Text();

  struct Case {
    std::string reason;
    std::function<void(Shape&)> fault;
  };
  const Case cases[] = {
      {"method m()V is declared twice", [&](Shape& k) { k.methods.push_back({0x1, 7, 8, body}); }},
      {"method <init>()V is declared twice", [&](Shape& k) { k.methods.push_back({0x2, 14, 8, body}); }},
      {"field f I is declared twice", [&](Shape& k) { k.fields.push_back({0x2, 5, 6, none}); }},
      {"method m()V: more than one of public, private and protected",
       [&](Shape& k) { k.methods[1].flags = 0xFFFF; }},
      {"method m()V: abstract with private, static, final, synchronized, native or strictfp",
       [&](Shape& k) { k.methods[1].flags = 0x411; }},
      {"field f: more than one of public, private and protected", [&](Shape& k) { k.fields[0].flags = 0xFFFF; }},
      {"field f: both final and volatile", [&](Shape& k) { k.fields[0].flags = 0x58; }},
      {"the class is final and abstract (or an interface)", [&](Shape& k) { k.flags = 0x7FFF; }},
      {"the class is final and abstract (or an interface)", [&](Shape& k) { k.flags = 0x411; }},
      {"the class is an interface but not abstract", [&](Shape& k) {
         k.flags = 0x201;
         k.methods.clear();
       }},
      {"method <init>()V: a constructor is not static, final, synchronized, native or abstract",
       [&](Shape& k) { k.methods[0].flags = 0x9; }},
      {"method <init>(" + std::string(200, 'J') + ")V: 401 parameter slots, more than 255",
       [&](Shape& k) { k.methods.push_back({0x1, 14, 15, body}); }},
      {"method m(" + std::string(200, 'J') + ")V: 400 parameter slots, more than 255",
       [&](Shape& k) { k.methods.push_back({0x109, 7, 15, none}); }},
      {"method m()V: neither abstract nor native, and without a Code attribute",
       [&](Shape& k) { k.methods[1].flags = 0x1; }},
      {"method m()V: an abstract or native method has no Code attribute",
       [&](Shape& k) { k.methods[1].attrs = body; }},
      {"field f: its ConstantValue #16 is a String constant, not one of type I",
       [&](Shape& k) { k.fields[0].attrs = valueOf(16); }},
      {"field m: its ConstantValue #13 is an Integer constant, not one of type Ljava/lang/String;",
       [&](Shape& k) { k.fields[1].attrs = valueOf(13); }},
      {"field f: its ConstantValue #0 is no constant, not one of type I",
       [&](Shape& k) { k.fields[0].attrs = valueOf(0); }},
      {"method m()V: its Exceptions attribute names #13, an Integer constant",
       [&](Shape& k) { k.methods[1].attrs = Writer().u2(1).u2(11).u4(4).u2(1).u2(13).b; }},
      {"InnerClasses: the inner class #5 is a Utf8 constant",
       [&](Shape& k) { k.classAttrs = Writer().u2(1).u2(12).u4(10).u2(1).u2(5).u2(4).u2(5).u2(0x9).b; }},
      {"InnerClasses: the outer class #13 is an Integer constant",
       [&](Shape& k) { k.classAttrs = Writer().u2(1).u2(12).u4(10).u2(1).u2(2).u2(13).u2(5).u2(0x9).b; }},
      {"InnerClasses: the inner name #2 is a Class constant",
       [&](Shape& k) { k.classAttrs = Writer().u2(1).u2(12).u4(10).u2(1).u2(2).u2(4).u2(2).u2(0x9).b; }},
  };
  for (const Case& c : cases) {
    Shape k = valid;
    c.fault(k);
    EXPECT_EQ(jcp_test::ReadWhole(build(k), false, &ok), nullptr) << c.reason;
    ASSERT_NE(refusal, nullptr) << c.reason;
    EXPECT_EQ(refusal->Text(), c.reason);
    EXPECT_EQ(classList, nullptr);
    // Bytes read again after they were accepted are not checked again:
    // the same faults pass the reading of an accepted class.
    jcp_test::Channel ch(build(k));
    std::unique_ptr<ClassInfo> again = ReadAcceptedClass(&ch.sym);
    ASSERT_NE(again, nullptr) << c.reason;
    EXPECT_EQ(refusal, nullptr) << c.reason;
    EXPECT_EQ(again->methods.size(), k.methods.size()) << c.reason;
    EXPECT_EQ(again->fields.size(), k.fields.size()) << c.reason;
    EXPECT_EQ(classList, nullptr);
  }
}

TEST(ReaderDescriptors, FieldAndMethodDescriptors) {
  for (const char* good : {"I", "Z", "[B", "Ljava/lang/String;", "[[La;"})
    EXPECT_TRUE(IsFieldDescriptor(good)) << good;
  for (const char* bad : {"", "V", "[", "L", "L;", "Lx", "II", "I;", "Q", "[V"})
    EXPECT_FALSE(IsFieldDescriptor(bad)) << bad;
  EXPECT_TRUE(IsFieldDescriptor(std::string(255, '[') + "I"));
  EXPECT_FALSE(IsFieldDescriptor(std::string(256, '[') + "I"));
  for (const char* good : {"()V", "(I)I", "(IJ[BLa/b;)[La/c;", "([[D)V"}) EXPECT_TRUE(IsMethodDescriptor(good)) << good;
  for (const char* bad : {"", "V", "(", "()", "(V)V", "(I)VV", ")V", "(L)V", "(I", "()VI"})
    EXPECT_FALSE(IsMethodDescriptor(bad)) << bad;
}

TEST_F(ReaderTest, OpcodeTable) {
  struct Row {
    int op;
    const char* mnemonic;
    int operandBytes;
  };
  const Row rows[] = {
      {0x00, "nop", 0},          {0x02, "iconst_ml", 0},    {0x10, "bipush", 1},
      {0x11, "sipush", 2},       {0x12, "lcd1", 1},         {0x13, "lcd2", 2},
      {0x14, "lcd2w", 2},        {0x15, "iload", 1},        {0x84, "iinc", 2},
      {0x91, "int2byte", 0},     {0x92, "int2char", 0},     {0x93, "int2short", 0},
      {0x97, "dcmp", 0},         {0x98, "dcmpg", 0},        {0x9f, "ificmpeq", 2},
      {0xa4, "ificmple", 2},     {0xa5, "if_acmpeq", 2},    {0xa7, "goto", 2},
      {0xa8, "jsr", 2},          {0xa9, "ret", 1},          {0xaa, "tableswitch", -1},
      {0xab, "lookupswitch", -1}, {0xb1, "return", 0},      {0xb7, "invokenonvirt", 2},
      {0xb9, "invokinterfac", 4}, {0xba, "Illegal", 0},     {0xbc, "newarray", 1},
      {0xc4, "wide", 1},         {0xc5, "multiarray", 3},   {0xc8, "goto_w", 4},
      {0xc9, "jsr_w", 4},        {0xca, "breakpoint", 0},   {0xcb, "Illegal", 0},
      {0xd0, "Illegal", 0},      {0xd1, "ret_w", 2},        {0xd2, "Illegal", 0},
      {0xff, "Illegal", 0},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(opcodeTable[r.op].mnemonic.data(), r.mnemonic) << r.op;
    EXPECT_EQ(opcodeTable[r.op].operandBytes, r.operandBytes) << r.mnemonic;
  }
  int set = 0;
  for (const InstructionInfo& e : opcodeTable) set += std::string(e.mnemonic.data()) != "Illegal";
  EXPECT_EQ(set, 203);
}

// The dump of one small class, in the dump's own format.
TEST_F(ReaderTest, DumpOfASmallClass) {
  Writer pool;
  pool.utf8(kRoot)                          // 1
      .u1(kClass).u2(1)                   // 2
      .utf8("m")                          // 3
      .utf8("()V")                        // 4
      .utf8("Code")                       // 5
      .utf8("LineNumberTable")            // 6
      .utf8("LocalVariableTable")         // 7
      .utf8("Exceptions")                 // 8
      .utf8("InnerClasses")               // 9
      .utf8("SourceFile")                 // 10
      .utf8("x\x01\x7f\xc3\xa9%")         // 11
      .u1(kInteger).u4(static_cast<std::uint32_t>(-5))  // 12
      .u1(kLong).u4(1).u4(2)              // 13 (14 empty)
      .u1(kFieldref).u2(2).u2(16)         // 15
      .u1(kNameAndType).u2(3).u2(4)       // 16
      .u1(kString).u2(11)                 // 17
      .u1(kFloat).u4(0x3FC00000)          // 18
      .u1(kDouble).u4(0x40000000).u4(0)   // 19 (20 empty)
      .utf8("I");                         // 21
  Bytes code = Writer()
                   .u1(0xaa).u1(0).u1(0).u1(0)     // 0: tableswitch, 3 padding bytes
                   .u4(20).u4(1).u4(2).u4(5).u4(6)  // default, low, high, two offsets
                   .u1(0xab).u1(0).u1(0).u1(0)     // 24: lookupswitch, pc 25..27 padding
                   .u4(7).u4(0)                    // default, npairs 0
                   .u1(0xc4).u1(0x84).u2(300).u2(0xFFFF)  // 36: wide iinc
                   .u1(0xc4).u1(0x15).u2(2)        // 42: wide iload
                   .u1(0x11).u1(0x12)              // 46: sipush cut by the end
                   .b;
  Bytes codeAttr = CodeAttribute(Writer()
                                     .u2(3).u2(2).u4(static_cast<std::uint32_t>(code.size()))
                                     .bytes(code)
                                     .u2(1).u2(0).u2(10).u2(20).u2(0)
                                     .u2(2)
                                     .u2(6).u4(6).u2(1).u2(0).u2(7)
                                     .u2(7).u4(12).u2(1).u2(0).u2(48).u2(3).u2(4).u2(1)
                                     .b);
  Writer w = Head(22);
  w.bytes(pool.b);
  w.u2(0x0021).u2(2).u2(0).u2(1).u2(2);  // flags, this, super, one interface #2
  w.u2(1).u2(0x0019).u2(3).u2(21).u2(0);  // one field
  w.u2(1).u2(0x0001).u2(3).u2(4).u2(2).bytes(codeAttr)
      .u2(8).u4(4).u2(1).u2(2);          // Exceptions: #2
  w.u2(2)
      .u2(9).u4(18).u2(2).u2(2).u2(2).u2(1).u2(0x0009).u2(2).u2(0).u2(0).u2(0x0010)
      .u2(10).u4(2).u2(11);
  bool ok = false;
  std::int32_t used = 0;
  jcp_test::ReadWhole(w.b, true, &ok, &used);
  // The whole class is dumped; then its code is refused.
  ASSERT_FALSE(ok);
  EXPECT_EQ(refusal->Text(), "method m()V, pc 46: sipush runs past the end of the code");
  EXPECT_EQ(used, static_cast<std::int32_t>(w.b.size()));
  const char* expected =
      "Version minor        0\n"
      "Version major       49\n"
      "Constant count      22\n"
      "   1 Utf8 string java/lang/Object\n"
      "   2 Class  name index      1\n"
      "   3 Utf8 string m\n"
      "   4 Utf8 string ()V\n"
      "   5 Utf8 string Code\n"
      "   6 Utf8 string LineNumberTable\n"
      "   7 Utf8 string LocalVariableTable\n"
      "   8 Utf8 string Exceptions\n"
      "   9 Utf8 string InnerClasses\n"
      "  10 Utf8 string SourceFile\n"
      "  11 Utf8 string x???%\n"
      "  12 Integer            -5\n"
      "  13 Long Hi             1\n"
      "     Long Low            2\n"
      "  15 Field class index       2\n"
      "     Field  name index     16\n"
      "  16 N&Type name index      3\n"
      "     N&Type sign index      4\n"
      "  17 String index      11\n"
      "  18 Real     0.0\n"
      "  19 Double Hi   1073741824\n"
      "     Double Low           0\n"
      "Double LongReal     0.0\n"
      "  21 Utf8 string I\n"
      "AccessFlag          33\n"
      "ThisClass            2\n"
      "SuperClass           0\n"
      "InterfaceCount       1\n"
      "FieldCount           1\n"
      "  F access     25\n"
      "  F name i      3  Name m\n"
      "  F signat     21  Sign I\n"
      "  F attr c      0\n"
      "MethodCount          1\n"
      "  M access      1\n"
      "  M name i      3  Name m\n"
      "  M signat      4  Sign ()V\n"
      "  M attr c      2\n"
      "  A name i      5  Name Code\n"
      "  A length     98\n"
      "  StackSize     3\n"
      "  LocalSize     2\n"
      "  CodeLength   48\n"
      "   0  AA  tableswitch\n"
      "Offset        20 Low         1 High         2\n"
      "         5         6\n"
      "  24  AB  lookupswitch\n"
      "Offset         7 Count         0\n"
      "\n"
      "  36  C4  wide\n"
      "  37  84  iinc   1  44 255 255\n"
      "  42  C4  wide\n"
      "  43  15  iload   0   2\n"
      "  46  11  sipush  18\n"
      "  ExcepTableLength    1\n"
      "    StartPC     0\n"
      "    EndPC      10\n"
      "    HandlerPC  20\n"
      "    CatchType   0\n"
      "  AttributeCount    2"
      "  A name i      6  Name LineNumberTable\n"
      "  A length      6\n"
      "    PC: 0, Line 7\n"
      "  A name i      7  Name LocalVariableTable\n"
      "  A length     12\n"
      "    StartPC      0\n"
      "    Name      m\n"
      "    Signature ()V\n"
      "    Slot      1\n"
      "\n"
      "  A name i      8  Name Exceptions\n"
      "  A length      4\n"
      "    2\n"
      "AttributeCount       2\n"
      "  A name i      9  Name InnerClasses\n"
      "  A length     18\n"
      "    Inner class: 2\n"
      "    Outer class: 2\n"
      "    Name: java/lang/Object\n"
      "    Access flags: {0,3}\n"
      "    Inner class: 2\n"
      "    Outer class: 0\n"
      "    Annonymous\n"
      "    Access flags: {4}\n"
      "  A name i     10  Name SourceFile\n"
      "  A length      2\n";
  EXPECT_EQ(info->text, expected);
}

TEST_F(ReaderTest, NonZeroSwitchPaddingFailsTheDump) {
  for (unsigned op : {0xaau, 0xabu}) {
    // iconst_0, then the switch (padding 0, 1) back to it.
    Bytes code = Writer().u1(0x03).u1(op).u1(0).u1(1).u4(0xFFFFFFFF).b;
    if (op == 0xaa) code = Writer().bytes(code).u4(0).u4(0).u4(0xFFFFFFFF).b;
    else code = Writer().bytes(code).u4(0).b;
    Bytes attr = CodeAttribute(
        Writer().u2(1).u2(1).u4(static_cast<std::uint32_t>(code.size())).bytes(code).u2(0).u2(0).b);
    Writer w = ClassWithMethod(0, {}, 1, attr);
    info->text.clear();
    bool ok = true;
    jcp_test::ReadWhole(w.b, true, &ok);
    EXPECT_FALSE(ok);
    std::string message = op == 0xaa ? "Synchro failed in tableswitch instr.\n"
                                     : "Synchro failed in lookupswitch instr.\n";
    EXPECT_NE(info->text.find(message), std::string::npos) << info->text;
    // Read without the dump, the same class is accepted: padding is not checked.
    jcp_test::ReadWhole(w.b, false, &ok);
    EXPECT_TRUE(ok);
  }
}

}  // namespace
