#include "natcomp/emit/ObjNames.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/Options.h"
#include "natcomp/emit/tests/EmitTestEnv.h"
#include "natcomp/emit/tests/HandModel.h"
#include "natcomp/model/JniNames.h"

namespace {

constexpr std::uint32_t kConstructor = 0x40, kOverloaded = 0x200, kByResult = 0x1000,
                        kClassInit = 0x4000, kStatic = 0x8, kStringPool = 0x20000000;

// A small object model of classes, built by hand.
struct Model : emit_test::HandModel {
  struct Class {
    std::int32_t mno;
    pcK::object_rec* module;
    pcK::struct_rec* record;
    pcK::struct_rec* pointer;
  };

  Class Define(const char* name) {
    Class c;
    c.mno = static_cast<std::int32_t>(pcK::mods.size());
    c.module = Object(name, pcK::ob_module, Type(pcK::ty_module), c.mno);
    pcK::mods.push_back(c.module);
    pcK::mod_cnt = static_cast<std::int32_t>(pcK::mods.size());
    c.record = Type(pcK::ty_record);
    c.record->lang = 3;
    c.record->mno = c.mno;
    c.record->obj = Object(name, pcK::ob_type, c.record, c.mno);
    c.pointer = Type(pcK::ty_pointer, c.record);
    c.module->type->inx = c.pointer;
    return c;
  }

  pcK::struct_rec* ArrayOf(pcK::struct_rec* elem) { return Type(pcK::ty_pointer, Type(pcK::ty_array_of, elem)); }

  // A method of a class with the hidden parameters in front of the declared ones.
  pcK::object_rec* Method(const Class& c, const char* name, std::uint8_t mode, std::uint32_t xtags,
                          std::vector<pcK::struct_rec*> params, pcK::struct_rec* result) {
    pcK::struct_rec* pt = Type(pcK::ty_proctype, result);
    pcK::object_rec* m = Object(name, mode, pt, c.mno);
    m->xtags = xtags;
    m->host = c.record;
    pt->obj = m;
    std::vector<pcK::object_rec*> list{Object("&&ee", pcK::ob_var, Type(pcK::ty_longint), c.mno)};
    if ((xtags & kStatic) == 0) list.push_back(Object("this", pcK::ob_var, c.pointer, c.mno));
    for (pcK::struct_rec* p : params) list.push_back(Object("p", pcK::ob_var, p, c.mno));
    for (std::size_t i = 0; i + 1 < list.size(); ++i) list[i]->next = list[i + 1];
    pt->members = list.front();
    return m;
  }

  pcK::struct_rec* Int() { return Type(pcK::ty_longint); }
};

std::string Name(pcK::object_rec* o) {
  std::array<char, 512> b{};
  ObjNames::MakeObjName(o, b);
  return b.data();
}

std::string DebugName(const pcK::object_rec* module, pcK::object_rec* o) {
  std::array<char, 512> b{};
  ObjNames::MakeDebugName(module, o, b);
  return b.data();
}

std::string Descriptor(pcK::struct_rec* t, bool escaped) {
  std::array<char, 1024> b{};
  JniNames::AppendJniSignature(t, escaped, b);
  return b.data();
}

class ObjNamesTest : public ::testing::Test {
protected:
  void SetUp() override {
    emit_test::FreshEnvironment();
    pcK::mods.clear();
    ObjNames::Init();
    Options::InitOptsEqus();
    opProcs::Ini();
    string = m.Define("java/lang/String");
    shape = m.Define("org/demo/Shape_2D");
    opAttrs::unit.module_no = shape.mno;
    opAttrs::unit.module_obj = shape.module;
  }
  void TearDown() override {
    pcK::mods.clear();
    opAttrs::target.option_word = 0;
    opAttrs::target.cc_kind = 0;
  }

  Model m;
  Model::Class string, shape;
};

TEST_F(ObjNamesTest, ClassMemberNames) {
  pcK::object_rec* count = m.Object("count", pcK::ob_var, m.Int(), shape.mno);
  pcK::object_rec* pool = m.Object("pool", pcK::ob_var, m.Int(), shape.mno);
  pool->xtags = kStringPool;
  pcK::object_rec* clinit = m.Method(shape, "<clinit>", pcK::ob_proc, kClassInit | kStatic, {}, m.Type(pcK::ty_void));
  pcK::object_rec* bad_clinit = m.Method(shape, "init2", pcK::ob_proc, kClassInit | kStatic, {}, m.Type(pcK::ty_void));
  pcK::object_rec* byResult = m.Method(shape, "conv", pcK::ob_xproc, kByResult, {m.Int()}, m.Type(pcK::ty_longreal));
  pcK::object_rec* overField = m.Object("f", pcK::ob_var, string.pointer, shape.mno);
  overField->xtags = 0x1000;
  const struct {
    pcK::object_rec* obj;
    const char* name;
  } cases[] = {
      {shape.record->obj, "_1org_demo_Shape_12D"},
      {shape.module, "_0org_demo_Shape_12D_begin"},
      {pool, "_0org_demo_Shape_12D_strtable"},
      {count, "_4org_demo_Shape_12D_count"},
      {m.Method(shape, "scale", pcK::ob_proc, kStatic, {}, m.Type(pcK::ty_void)), "_3org_demo_Shape_12D_scale"},
      {m.Method(shape, "area", pcK::ob_xproc, 0, {}, m.Int()), "_2org_demo_Shape_12D_area"},
      {m.Method(shape, "area", pcK::ob_xproc, kOverloaded, {m.Int(), string.pointer}, m.Int()),
       "_2org_demo_Shape_12D_area__ILjava_lang_String_2"},
      {m.Method(shape, "area", pcK::ob_xproc, kOverloaded, {}, m.Int()), "_2org_demo_Shape_12D_area"},
      {m.Method(shape, "<init>", pcK::ob_xproc, kConstructor, {}, m.Type(pcK::ty_void)), "_0org_demo_Shape_12D_init"},
      {clinit, "_0org_demo_Shape_12D_clinit"},
      {byResult, "_2org_demo_Shape_12D_conv__I___D"},
      {overField, "_4org_demo_Shape_12D_f___Ljava_lang_String_2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Name(c.obj), c.name);
  EXPECT_THROW(Name(bad_clinit), nc::InternalFailure);
}

// The class builder makes a static method of language 8 whose host is the
// class's module type (class byte 3): it is named as a class member, and
// overloads (marked as sharing a name) get their signatures, so that two
// classes' static methods and two overloads never share a symbol.
TEST_F(ObjNamesTest, StaticMethodsOfTheModuleTypeAreClassMembers) {
  auto staticMethod = [&](std::vector<pcK::struct_rec*> params) {
    pcK::object_rec* g = m.Method(shape, "g", pcK::ob_proc, kStatic | kByResult, std::move(params), m.Type(pcK::ty_void));
    g->lang = 8;
    g->host = shape.module->type;
    g->host->lang = 3;
    return g;
  };
  EXPECT_EQ(Name(staticMethod({string.pointer})), "_3org_demo_Shape_12D_g__Ljava_lang_String_2___V");
  EXPECT_EQ(Name(staticMethod({m.ArrayOf(string.pointer), m.Int()})),
            "_3org_demo_Shape_12D_g___3Ljava_lang_String_2I___V");
  pcK::object_rec* plain = staticMethod({});
  plain->xtags = kStatic;
  EXPECT_EQ(Name(plain), "_3org_demo_Shape_12D_g");
}

TEST_F(ObjNamesTest, PlainNamesStdcallAndFinishing) {
  // A routine of language 8 with 12 bytes of stack parameters.
  pcK::object_rec* paint = m.Object("Paint", pcK::ob_xproc, nullptr, shape.mno);
  paint->lang = 8;
  std::int16_t protoNo;
  opProcs::Proto_rec* proto;
  opProcs::new_proto(protoNo, proto);
  for (int off : {4, 8, 12}) proto->protoParams.push_back(opProcs::param{2, 0, 2, 4, 0xFF, off});
  std::int16_t procNo = opProcs::new_proc(paint);
  opProcs::procTables.procs[procNo].proto = protoNo;
  opAttrs::new_inf_attr(paint, -1, opAttrs::kInfoAttr, opProcs::kProcInfo, procNo, 0, 0);

  EXPECT_EQ(Name(paint), "_Paint@12");

  // A static method of a Java class (class byte 8, its host the class's
  // module type) has the class-qualified name of the method rule, so that
  // overloads and the same name in two classes give distinct symbols.
  pcK::object_rec* scale = m.Method(shape, "scale", pcK::ob_proc, kStatic | kByResult, {m.Int()}, m.Int());
  scale->host = shape.module->type;
  scale->lang = 8;
  EXPECT_EQ(Name(scale), "_3org_demo_Shape_12D_scale__I___I");
  emit_test::SetOption("GEN_STDCALL_MANGLE", false);
  EXPECT_EQ(Name(paint), "Paint");

  pcK::object_rec* routine = m.Object("R2A_TRAP_NIL", pcK::ob_xproc, nullptr, 0x7FFFFFFF);
  routine->lang = 2;
  EXPECT_EQ(Name(routine), "R2A_TRAP_NIL");

  pcK::object_rec* odd = m.Object("it's", pcK::ob_var, m.Int(), shape.mno);
  opAttrs::target.option_word |= Options::kGenAsm;
  EXPECT_EQ(Name(odd), "_4org_demo_Shape_12D_it$s");
  pcK::object_rec* constant = m.Object("R'7", pcK::ob_cons, m.Int(), shape.mno);
  EXPECT_EQ(Name(constant), "R$7");
  opAttrs::target.option_word = 0;
  EXPECT_THROW(Name(constant), nc::InternalFailure);

  opAttrs::target.cc_kind = Options::cc_DJGPP;
  EXPECT_EQ(Name(routine), "_R2A_TRAP_NIL");
  EXPECT_EQ(Name(shape.module), "__0org_demo_Shape_12D_begin");
}

TEST_F(ObjNamesTest, DebugAndClassNames) {
  pcK::object_rec* area = m.Method(shape, "area", pcK::ob_xproc, 0, {m.Int()}, m.Int());
  EXPECT_EQ(DebugName(shape.module, area), "area`I");
  EXPECT_EQ(DebugName(shape.module, m.Object("count", pcK::ob_var, m.Int(), shape.mno)), "count");
  EXPECT_EQ(DebugName(shape.module, shape.module), "BEGIN");
  Model::Class geo = m.Define("org/demo/Geo");
  pcK::object_rec* point = m.Object("Point", pcK::ob_type, m.Type(pcK::ty_record), geo.mno);
  EXPECT_EQ(DebugName(shape.module, point), "org_demo_Geo_Point`");
  EXPECT_THROW(DebugName(shape.module, geo.module), nc::InternalFailure);
  // The names are relative to the module described, whatever class the
  // unit compiles: in Geo's own information its type and module are its own.
  EXPECT_EQ(DebugName(geo.module, point), "Point`");
  EXPECT_EQ(DebugName(geo.module, geo.module), "BEGIN");
  EXPECT_THROW(DebugName(geo.module, shape.module), nc::InternalFailure);

  EXPECT_EQ(std::string(ObjNames::DottedModuleName(shape.mno)->Text()), "org.demo.Shape_2D");
  EXPECT_EQ(std::string(ObjNames::QuoteModuleName(area)->Text()), "org`demo`Shape_2D");
  std::array<char, 64> seg{'x', 'y', 0};
  ObjNames::ModuleSegmentName(shape.mno, seg);
  EXPECT_STREQ(seg.data(), "org_demo_Shape_12D");
  std::array<char, 8> small{};
  EXPECT_THROW(JniNames::AppendClassName(0x7FFFFFFF, small, false), nc::InternalFailure);
  JniNames::AppendClassName(shape.mno, small, false);  // cut at the buffer's end
  EXPECT_EQ(std::string(small.data(), 8), "org/demo");
  // Escaped text goes behind the text already there and stops at the
  // buffer's end, even inside an escape pair; a NUL follows when there is
  // room, and the places behind it are left as they were.
  struct Cut {
    std::size_t size;
    const char* expected;  // the buffer's first `size` places
  };
  for (const Cut& c : {Cut{4, "abc_"}, Cut{5, "abc_1"}, Cut{8, "abc_1d_e"}, Cut{9, "abc_1d_e\0"},
                       Cut{10, "abc_1d_e\0x"}}) {
    std::vector<char> b(c.size, 'x');
    b[0] = 'a';
    b[1] = 'b';
    b[2] = '\0';
    JniNames::AppendJniEscaped(b, std::string_view("c_d/e\0f", 7));
    EXPECT_EQ(std::string(b.data(), c.size), std::string(c.expected, c.size)) << c.size;
  }

  EXPECT_TRUE(ObjNames::IsPlainIdent(nc::Chars("a_b@c$9")));
  EXPECT_FALSE(ObjNames::IsPlainIdent(nc::Chars("")));
  EXPECT_FALSE(ObjNames::IsPlainIdent(nc::Chars("a.b")));
  EXPECT_FALSE(ObjNames::IsPlainIdent({}));
}

TEST_F(ObjNamesTest, InstalledAsTheObjectModulesNameProcedure) {
  EXPECT_NE(CodeDef::ObjectNameProc, nullptr);
  std::array<char, 512> b{};
  CodeDef::ObjectNameProc(shape.module, b);
  EXPECT_STREQ(b.data(), "_0org_demo_Shape_12D_begin");
}

// ---------------------------------------------------------------------------
// Against javac's JNI header and javap's descriptors of the fixture class.

#ifdef NC_JNI_FIXTURE_DIR
std::string ReadFixture(const char* file) {
  std::ifstream in(std::string(NC_JNI_FIXTURE_DIR) + "/" + file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every word of a text that starts with the prefix.
std::set<std::string> WordsStartingWith(const std::string& text, const std::string& prefix) {
  std::set<std::string> out;
  std::size_t at = 0;
  while ((at = text.find(prefix, at)) != std::string::npos) {
    std::size_t end = text.find_first_of(" \t\r\n(", at);
    out.insert(text.substr(at, end - at));
    at = end;
  }
  return out;
}

TEST_F(ObjNamesTest, NamesAgreeWithJavacAndJavap) {
  std::string header = ReadFixture("org_demo_x_sub_Shape_2D.h");
  std::string javap = ReadFixture("javap.txt");
  ASSERT_FALSE(header.empty());
  ASSERT_FALSE(javap.empty());
  std::set<std::string> jni = WordsStartingWith(header, "Java_");
  std::set<std::string> descriptors;
  std::istringstream lines(javap);
  for (std::string line; std::getline(lines, line);) {
    std::size_t at = line.find("descriptor: ");
    if (at != std::string::npos) descriptors.insert(line.substr(at + 12));
  }

  Model::Class object = m.Define("java/lang/Object");
  Model::Class map = m.Define("java/util/Map");
  Model::Class cls = m.Define("org/demo_x/sub/Shape_2D");
  auto prim = [&](std::uint8_t mode) { return m.Type(mode); };
  struct Case {
    pcK::object_rec* method;
    std::string jni;     // javac's name without "Java_"
    std::string plain;   // javap's descriptor
  };
  const Case cases[] = {
      {m.Method(cls, "area", pcK::ob_xproc, kOverloaded, {prim(pcK::ty_longint), string.pointer}, prim(pcK::ty_longint)),
       "org_demo_1x_sub_Shape_12D_area__ILjava_lang_String_2", "(ILjava/lang/String;)I"},
      {m.Method(cls, "area", pcK::ob_xproc, kOverloaded,
                {m.ArrayOf(prim(pcK::ty_longlongint)), m.ArrayOf(m.ArrayOf(cls.pointer))}, prim(pcK::ty_longint)),
       "org_demo_1x_sub_Shape_12D_area___3J_3_3Lorg_demo_1x_sub_Shape_12D_2",
       "([J[[Lorg/demo_x/sub/Shape_2D;)I"},
      // javac keeps an empty "__" for an overloaded method without parameters; the
      // compiler's names drop it.
      {m.Method(cls, "area", pcK::ob_xproc, kOverloaded, {}, prim(pcK::ty_longint)),
       "org_demo_1x_sub_Shape_12D_area__", "()I"},
      {m.Method(cls, "scale_it", pcK::ob_proc, kStatic,
                {prim(pcK::ty_longreal), prim(pcK::ty_uchar), prim(pcK::ty_boolean), prim(pcK::ty_shortint),
                 prim(pcK::ty_integer), prim(pcK::ty_real), m.ArrayOf(prim(pcK::ty_longint))},
                prim(pcK::ty_longreal)),
       "org_demo_1x_sub_Shape_12D_scale_1it", "(DCZBSF[I)D"},
      // javac escapes a non-ASCII character as _0xxxx; the compiler keeps it.
      {m.Method(cls, "\xC3\xA1rea_x", pcK::ob_xproc, 0, {object.pointer}, prim(pcK::ty_void)),
       "org_demo_1x_sub_Shape_12D__000e1rea_1x", "(Ljava/lang/Object;)V"},
      {m.Method(cls, "stretch", pcK::ob_xproc, 0, {map.pointer}, map.pointer),
       "org_demo_1x_sub_Shape_12D_stretch", "(Ljava/util/Map;)Ljava/util/Map;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jni);
    ASSERT_TRUE(jni.count("Java_" + c.jni)) << "javac wrote no such name";
    EXPECT_TRUE(descriptors.count(c.plain)) << "javap shows no such descriptor";
    std::string expected = c.jni;
    if (expected.size() > 2 && expected.ends_with("__")) expected.resize(expected.size() - 2);
    std::size_t u = expected.find("_000e1");
    if (u != std::string::npos) expected.replace(u, 6, "\xC3\xA1");
    std::string kind = c.method->mode == pcK::ob_proc ? "_3" : "_2";
    EXPECT_EQ(Name(c.method), kind + expected);
    EXPECT_EQ(Descriptor(c.method->type, false), c.plain);
  }
}
#endif

}  // namespace
