// The class builder against javap: every member javap lists, in its scope,
// with its descriptor (printed back from the built types), access flags,
// constant value and thrown classes; inner classes; module skeletons; the
// loaders' saved state; source names and positions.
#include <cmath>
#include <cstdlib>

#include "natcomp/frontend/tests/ClassModel_support.h"
#include "natcomp/model/pcNum.h"
#include "testsupport/TestSupport.h"

namespace cm_test {
namespace {

class ClassBuilderTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { SetUpFrontEnd(); }
  void SetUp() override { SetUpFrontEnd(); }
  void TearDown() override { xiEnv::config->SetOption(nc::Chars("InitConst"), false); }
};

// UTF-16 code units of a UTF-8 text.
std::vector<std::uint16_t> Utf16(const std::string& s) {
  std::vector<std::uint16_t> out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      i += 1;
    } else if ((c & 0xE0) == 0xC0) {
      out.push_back(static_cast<std::uint16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)));
      i += 2;
    } else {
      out.push_back(static_cast<std::uint16_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F)));
      i += 3;
    }
  }
  return out;
}

// The number of a float or double constant as javap prints it: digits or
// NaN / Infinity / -Infinity, followed by the type letter.
template <class T>
T JavapReal(const std::string& text, T (*parse)(const char*, char**)) {
  std::string t = text.substr(0, text.size() - 1);
  return t == "NaN" ? NAN : t == "Infinity" ? INFINITY : t == "-Infinity" ? -INFINITY : parse(t.c_str(), nullptr);
}

// got equals want, where any NaN equals any NaN.
template <class T>
void ExpectReal(T got, T want, const std::string& where) {
  if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << where;
  else EXPECT_EQ(got, want) << where;
}

void ExpectConstant(node_rec* n, const std::string& javap, const std::string& where) {
  ASSERT_NE(n, nullptr) << where;
  ASSERT_EQ(n->mode, nd_value) << where;
  value_rec* v = nc::Nil(n->val);
  std::size_t sp = javap.find(' ');
  std::string kind = javap.substr(0, sp);
  std::string text = sp == std::string::npos ? std::string() : javap.substr(sp + 1);
  if (kind == "int") {
    EXPECT_EQ(model_test::Int64Of(v), std::stoll(text)) << where;
  } else if (kind == "long") {
    EXPECT_EQ(model_test::Int64Of(v), std::stoll(text.substr(0, text.size() - 1))) << where;
  } else if (kind == "float") {
    ExpectReal(v->get_real(), JavapReal<float>(text, std::strtof), where);
  } else if (kind == "double") {
    ExpectReal(v->get_longreal(), JavapReal<double>(text, std::strtod), where);
  } else if (kind == "String") {
    auto* s = nc::Guard<pcNum::string_value>(v);
    if (text.find('\\') == std::string::npos) {
      std::vector<std::uint16_t> want = Utf16(text);
      EXPECT_EQ(s->len, static_cast<std::int32_t>(want.size())) << where;
      if (want.empty()) return;
      ASSERT_NE(s->chars, nullptr);
      std::vector<std::uint16_t> got(s->chars->begin(), s->chars->begin() + std::min<std::size_t>(s->chars->size(), want.size()));
      EXPECT_EQ(got, want) << where;
    }
  } else {
    ADD_FAILURE() << "unknown constant " << javap << " " << where;
  }
}

object_rec* FindIn(object_rec* list, std::uint8_t mode, const std::string& name, const std::string& desc) {
  for (object_rec* o = list; o != nullptr; o = o->next)
    if (o->mode == mode && Name(o) == name && (desc.empty() || Sig(o) == desc)) return o;
  return nullptr;
}

// Checks every class of the listing against the built objects; answers the
// number of classes checked.
int CheckAgainstJavap(const std::map<std::string, JClass>& listing, const Pool& pool) {
  int checked = 0;
  for (const auto& [name, jc] : listing) {
    if (pool.classes.count(name) == 0) continue;  // a class the reader does not take
    object_rec* m = Module(name);
    if (m == nullptr) {
      ADD_FAILURE() << "no module for " << name;
      continue;
    }
    SCOPED_TRACE(name);
    EXPECT_EQ(m->marks & 1, 0u);
    ++checked;
    struct_rec* mt = m->type;
    struct_rec* rec = JUtil::ModuleClassType(m);
    // Field names that occur once: those get named constants.
    std::map<std::string, int> fieldNames;
    for (const JMember& j : jc.members)
      if (!j.method) ++fieldNames[j.name];
    std::size_t built = 0;
    for (object_rec* o = mt->members; o != nullptr; o = o->next)
      if (o->mode == ob_var || o->mode == ob_proc) ++built;
    for (object_rec* o = rec->members; o != nullptr; o = o->next) ++built;
    for (object_rec* o = rec->locals; o != nullptr; o = o->next)
      if ((o->tags & 0x08000000) == 0) ++built;
    EXPECT_EQ(built, jc.members.size());

    for (const JMember& j : jc.members) {
      std::string where = name + "." + j.name + j.descriptor;
      bool isStatic = (j.flags & 0x8) != 0;
      std::uint8_t mode = j.method ? (isStatic ? ob_proc : ob_xproc) : (isStatic ? ob_var : ob_field);
      object_rec* list = isStatic ? mt->members : (j.method ? rec->locals : rec->members);
      object_rec* o = FindIn(list, mode, j.name, j.descriptor);
      if (o == nullptr) {
        ADD_FAILURE() << "missing " << where;
        continue;
      }
      std::uint32_t mask = j.method ? 0xd3f : 0xdf;
      EXPECT_EQ(o->xtags & mask, j.flags & mask) << where;
      // Every member carries 0x40000, except the class initialiser.
      EXPECT_EQ((o->xtags & 0x40000) != 0, j.name != "<clinit>") << where;
      if (j.method) {
        EXPECT_EQ(MethodDescriptor(o), j.descriptor) << where;
        EXPECT_EQ(o->lang, 8) << where;
        std::vector<std::string> thrown;
        for (usage_rec* u = o->type->use; u != nullptr; u = u->next) {
          thrown.push_back(ModuleNameOfType(u->obj->type));
          EXPECT_EQ(u->flags, 0x48u);
        }
        EXPECT_EQ(thrown, j.throws) << where;
        if (j.name == "<init>") {
          EXPECT_NE(o->xtags & 0x40, 0u) << where;
        }
      } else {
        EXPECT_EQ(Descriptor(o->type), j.descriptor) << where;
        bool isFinal = (j.flags & 0x10) != 0;
        bool namedConstant = isFinal && !j.constant.empty() && j.descriptor != "Ljava/lang/String;" &&
                             (j.flags & 0x2) == 0 && fieldNames[j.name] == 1;
        object_rec* k = FindIn(mt->members, ob_cons, j.name, "");
        EXPECT_EQ(k != nullptr, namedConstant) << where;
        if (k != nullptr) {
          EXPECT_NE(k->xtags & 0x2000, 0u);
          ExpectConstant(k->val, j.constant, where);
        }
        if (isStatic && !j.constant.empty() && isFinal) {
          // The variable's own value: in its body (String, InitConst) or in
          // the initial assignment of the class node.
          node_rec* value = o->val;
          for (node_rec* s = m->val->r; value == nullptr && s != nullptr; s = s->next)
            if (s->mode == nd_assign && s->obj == o) value = s->r;
          ExpectConstant(value, j.constant, where);
        }
      }
    }
  }
  return checked;
}

// Builds the pool (the corpus and the runtime), every class of it, and
// checks the listing.
void BuildAndCheck(const std::string& classes, const std::string& javap, bool withRuntime) {
  NC_NEED(fs::exists(javap), "no corpus at " << javap);
  Pool pool;
  if (withRuntime) AddDir(pool, Dir("rt"));
  AddDir(pool, classes);
  FreshStore(pool);
  HandOver(pool);
  for (const std::string& n : pool.order) Load(n);
  EXPECT_EQ(Errors()->errCount, 0);
  std::map<std::string, JClass> listing = ReadJavap(javap);
  EXPECT_GT(CheckAgainstJavap(listing, pool), 5);
}

TEST_F(ClassBuilderTest, FixturesMatchJavap) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  BuildAndCheck(Dir("fix"), Dir("fix.javap"), true);
}

TEST_F(ClassBuilderTest, CorporaMatchJavap) {
  for (const char* corpus : {"ecj14", "javac8g", "javac8"}) {
    SCOPED_TRACE(corpus);
    BuildAndCheck(CorpusDir(corpus) + "/classes", CorpusDir(corpus) + "/javap.txt", true);
  }
}

TEST_F(ClassBuilderTest, InitConstPutsTheValueInTheVariable) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  for (bool initConst : {false, true}) {
    xiEnv::config->SetOption(nc::Chars("InitConst"), initConst);
    Pool pool;
    AddDir(pool, Dir("rt"));
    AddClass(pool, ReadClassFile(Dir("fix") + "/misc/K.class"));
    FreshStore(pool);
    HandOver(pool);
    object_rec* k = Load("misc/K");
    object_rec* i = FindIn(k->type->members, ob_var, "I", "I");
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->val != nullptr, initConst);
    bool assigned = false;
    for (node_rec* s = k->val->r; s != nullptr; s = s->next) assigned |= s->mode == nd_assign && s->obj == i;
    EXPECT_EQ(assigned, !initConst);
    // The private constant gets no named constant; the String keeps its
    // value in the variable, with the length of its characters.
    EXPECT_EQ(FindIn(k->type->members, ob_cons, "P", ""), nullptr);
    object_rec* s = FindIn(k->type->members, ob_var, "S", "");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->val, nullptr);
    EXPECT_EQ(s->val->type, s->type);
    EXPECT_EQ(nc::Guard<pcNum::string_value>(s->val->val)->len, 5);
    // Interface-typed fields carry the interface mark; arrays of interfaces
    // hold class references.
    object_rec* text = FindIn(JUtil::ModuleClassType(k)->members, ob_field, "text", "");
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->xtags & 0x200, 0u);
    EXPECT_TRUE(IsFakeObjectType(text->type));
    object_rec* tasks = FindIn(JUtil::ModuleClassType(k)->members, ob_field, "tasks", "");
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(Descriptor(tasks->type), "[Ljava/lang/Runnable;");
    EXPECT_FALSE(IsFakeObjectType(tasks->type->base->base));
  }
}

// The symbol-file writer numbers the objects of the class record's method
// and field lists and of the module type's member list: the static fields,
// named constants and static methods must be on that member list to be
// written at all.
TEST_F(ClassBuilderTest, StaticMembersReachTheSymbolFile) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  Pool pool;
  AddDir(pool, Dir("rt"));
  AddClass(pool, ReadClassFile(Dir("fix") + "/misc/K.class"));
  FreshStore(pool);
  HandOver(pool);
  object_rec* k = Load("misc/K");
  ASSERT_NE(k, nullptr);
  Errors()->log.clear();
  Errors()->errCount = 0;
  pcK::cur_mod = k->mno;
  pcO::WriteSymFile();
  EXPECT_EQ(Errors()->errCount, 0);
  EXPECT_TRUE(fs::exists(SymFileDir() + "/misc/~K.sym"));
  struct_rec* rec = JUtil::ModuleClassType(k);
  std::set<std::int32_t> numbers;
  std::size_t numbered = 0;
  std::set<std::string> statics;
  for (object_rec* list : {k->type->members, rec->members, rec->locals}) {
    for (object_rec* o = list; o != nullptr; o = o->next) {
      if (o->mode == ob_type) continue;
      EXPECT_GT(o->number, 0) << Name(o);
      numbers.insert(o->number);
      ++numbered;
      if (list == k->type->members) statics.insert(Name(o) + (o->mode == ob_cons ? " const" : ""));
    }
  }
  EXPECT_EQ(numbers.size(), numbered);  // distinct
  for (const char* name : {"I", "I const", "S", "P", "plain", "R", "main", "<clinit>"})
    EXPECT_EQ(statics.count(name), 1u) << name;
  EXPECT_EQ(statics.count("P const"), 0u);
}

TEST_F(ClassBuilderTest, InnerClassesAndTheirFlags) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  Pool pool;
  AddDir(pool, Dir("rt"));
  AddDir(pool, Dir("fix") + "/p");
  FreshStore(pool);
  HandOver(pool);
  object_rec* outer = Load("p/Outer");
  object_rec* in = Load("p/Outer$In");
  object_rec* anon = Load("p/Outer$1");
  // The member class takes private and static from its own entry.
  EXPECT_EQ(in->xtags & 0xe1f, 0x2u | 0x8u);
  EXPECT_EQ(Sig(in), "In");
  EXPECT_EQ(Sig(anon), "p/Outer$1");
  EXPECT_EQ(Sig(outer), "p/Outer");
  EXPECT_EQ(Name(JUtil::ModuleClassObject(in)), "Outer$In");
  auto flagsOf = [](object_rec* unit, const std::string& name) -> std::int64_t {
    for (usage_rec* u = unit->type->use; u != nullptr; u = u->next)
      if (Name(u->obj) == name) return u->flags;
    return -1;
  };
  EXPECT_EQ(flagsOf(in, "p/Outer"), 0x18);
  EXPECT_EQ(flagsOf(outer, "p/Outer$In"), 0x28);
  EXPECT_EQ(flagsOf(outer, "p/Outer$Inner2"), 0x28);
  EXPECT_EQ(flagsOf(outer, "p/Outer$1"), 0x28);
  EXPECT_EQ(flagsOf(outer, "p/Outer"), -1);  // a unit never lists itself
}

TEST_F(ClassBuilderTest, ModuleSkeletons) {
  Pool pool;
  FreshStore(pool);
  object_rec* c = jbcFront::NewUnitSlot(nc::StrOf("p/q/Cls"), 0x21);
  object_rec* i = jbcFront::NewUnitSlot(nc::StrOf("p/q/Ifc"), 0x601);
  auto names = [](object_rec* m) {
    std::vector<std::string> v;
    for (object_rec* o = m->type->members; o != nullptr; o = o->next) v.push_back(Name(o));
    return v;
  };
  EXPECT_EQ(names(c), (std::vector<std::string>{"Cls", "Cls"}));
  EXPECT_EQ(names(i), (std::vector<std::string>{"Ifc", "IFakeObject", "Ifc"}));
  EXPECT_EQ(c->mno, 0);
  EXPECT_EQ(i->mno, 1);
  EXPECT_EQ(pcK::mods[1], i);
  EXPECT_NE(c->marks & 0x800, 0u);
  EXPECT_EQ(pcO::FindGlobal(nc::Chars("p/q/Ifc")), i);
  struct_rec* ptr = JUtil::ModuleClassPtr(i);
  ASSERT_NE(ptr->inx, nullptr);
  EXPECT_EQ(ptr->inx->mode, ty_longlongint);
  EXPECT_EQ(ptr->inx->obj->xtags, 0x200u);
  EXPECT_EQ(ptr->inx->obj->tags, 0x200001u);
  EXPECT_EQ(JUtil::ModuleClassType(i)->mode, ty_record);
  EXPECT_EQ(JUtil::ModuleClassObject(c)->xtags, 0x1u | 0x40000u);  // ACC_SUPER is not kept
}

TEST_F(ClassBuilderTest, SourceNamesAndPositions) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  ClassInfo* k = ReadClassFile(Dir("fix") + "/misc/K.class");  // SourceFile "K.java"
  jbcFront::SetSourceName(k, nc::StrOf("misc/K"));
  EXPECT_EQ(Str(jbcFront::sourceName), "misc/K.java");
  jbcFront::SetSourceName(k, nc::StrOf("K"));
  EXPECT_EQ(Str(jbcFront::sourceName), "K.java");
  ClassInfo* inc = ReadClassFile(Dir("incompat") + "/cmp/C1.class");  // compiled without -g: still SourceFile
  jbcFront::SetSourceName(inc, nc::StrOf("cmp/C1"));
  EXPECT_EQ(Str(jbcFront::sourceName), "cmp/C1.java");

  jbcFront::sourceName = nullptr;
  jbcFront::currentLine = -5;
  xiEnv::TPOS pos;
  jbcFront::CurrentPos(pos);
  EXPECT_EQ(pos.line, xiEnv::kNoLine);
  EXPECT_EQ(jbcFront::currentLine, xiEnv::kNoLine);
  nc::String file;
  std::int32_t line = 0;
  std::int32_t col = 0;
  jbcFront::sourceName = nc::StrOf("a/B.java");
  jbcFront::currentLine = 12;
  jbcFront::CurrentPos(pos);
  pos.PosUnpack(file, line, col);
  EXPECT_EQ(Str(file), "a/B.java");
  EXPECT_EQ(line, 12);
  EXPECT_EQ(col, 0);
}

// Loading B through the hook while A is built leaves A's state in place.
TEST_F(ClassBuilderTest, NestedLoadsRestoreTheBuilderState) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  Pool pool;
  AddDir(pool, Dir("rt"));
  AddDir(pool, Dir("fix") + "/slots");
  FreshStore(pool);
  HandOver(pool);
  object_rec* c = Load("slots/C");  // imports B, which imports A, at level 1
  EXPECT_EQ(Str(jbcFront::sourceName), "");
  EXPECT_EQ(jbcFront::firstModule, -1);
  EXPECT_EQ(Module("slots/B")->marks & 1, 0u);
  EXPECT_EQ(Module("slots/A")->marks & 1, 0u);
  EXPECT_NE(JUtil::ModuleClassType(c)->flags & ExtraPass::kPrepared, 0u);
  EXPECT_NE(JUtil::ModuleClassType(Module("slots/A"))->flags & ExtraPass::kPrepared, 0u);
  EXPECT_EQ(JUtil::ModuleClassType(c)->base, JUtil::ModuleClassType(Module("slots/B")));
  EXPECT_EQ(c->val->obj, c);
  EXPECT_EQ(Errors()->errCount, 0);
}

TEST_F(ClassBuilderTest, ShowNativesPrintsEachNativeMethod) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  xiEnv::config->SetOption(nc::Chars("SHOWNATIVES"), true);
  Pool pool;
  AddDir(pool, Dir("rt"));
  AddClass(pool, ReadClassFile(Dir("fix") + "/misc/N.class"));
  FreshStore(pool);
  HandOver(pool);
  auto* capture = nc::New<jcp_test::CaptureInfo>();
  xiEnv::InfoDesc* saved = xiEnv::info;
  xiEnv::info = capture;
  Load("misc/N");
  xiEnv::config->SetOption(nc::Chars("SHOWNATIVES"), false);
  jbcFront::ini();
  xiEnv::info = saved;
  EXPECT_NE(capture->text.find("Native method: misc/N.a(I)V"), std::string::npos) << capture->text;
  EXPECT_NE(capture->text.find("Native method: misc/N.b(JLjava/lang/String;)I"), std::string::npos);
}

}  // namespace
}  // namespace cm_test
