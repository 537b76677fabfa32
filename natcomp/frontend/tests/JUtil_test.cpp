// Descriptors, import lists, promotions, names, method order, clones and
// the hand-built nodes of the front end's toolbox.
#include "natcomp/frontend/JUtil.h"

#include "natcomp/frontend/tests/ClassModel_support.h"

namespace cm_test {
namespace {

// The classes the hook was asked for, with their levels.
std::vector<std::pair<std::string, int>>& Asked() {
  static std::vector<std::pair<std::string, int>> asked;
  return asked;
}

// Makes a module skeleton on first request; names ending in "Runnable" or
// "Ifc" are interfaces; "x/Missing" cannot be had.
std::int32_t SkeletonHook(std::span<const char> name, std::uint8_t level) {
  std::string n(nc::TextOf(name));
  Asked().emplace_back(n, level);
  if (n == "x/Missing") return -1;
  if (object_rec* m = Module(n)) return m->mno;
  bool iface = n.ends_with("Runnable") || n.ends_with("Ifc");
  std::int32_t saved = cur_mod;
  object_rec* m = jbcFront::NewUnitSlot(nc::StrOf(n), iface ? 0x601 : 0x21);
  cur_mod = saved;
  return m->mno;
}

class JUtilTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { SetUpFrontEnd(); }
  void SetUp() override {
    SetUpFrontEnd();
    FreshStore(pool_);
    JUtil::ClassImportHook = SkeletonHook;
    Asked().clear();
    unit_ = jbcFront::NewUnitSlot(nc::StrOf("u/Unit"), 0x21);
  }
  void TearDown() override { JUtil::ClassImportHook = TestImport; }

  std::vector<std::string> Imports() const {
    std::vector<std::string> v;
    for (usage_rec* u = unit_->type->use; u != nullptr; u = u->next) v.push_back(Name(u->obj));
    return v;
  }

  Pool pool_;
  object_rec* unit_ = nullptr;
};

TEST_F(JUtilTest, Descriptors) {
  struct Case {
    const char* desc;
    std::int32_t start;
    std::int32_t end;
    const char* printed;
  };
  for (Case c : {Case{"I", 0, 0, "I"}, Case{"[[I", 0, 2, "[[I"}, Case{"(JZ)V", 1, 1, "J"}, Case{"(JZ)V", 2, 2, "Z"},
                 Case{"Ljava/lang/String;", 0, 17, "Ljava/lang/String;"}, Case{"[Ljava/lang/Runnable;", 0, 20,
                 "[Ljava/lang/Runnable;"}, Case{"Ljava/lang/Runnable;", 0, 19, "Ljava/lang/Runnable;"},
                 Case{"BCDFSV", 5, 5, "V"}}) {
    SCOPED_TRACE(c.desc);
    std::int32_t pos = c.start;
    struct_rec* t = JUtil::TypeFromDescriptor(unit_, nc::StrOf(c.desc), pos, 0);
    EXPECT_EQ(pos, c.end);
    EXPECT_EQ(Descriptor(t), c.printed);
  }
  // An interface alone is its interface reference type; in an array, its
  // class reference.
  EXPECT_TRUE(IsFakeObjectType(JUtil::DescriptorType(unit_, nc::StrOf("Ljava/lang/Runnable;"), 0)));
  struct_rec* arr = JUtil::DescriptorType(unit_, nc::StrOf("[Ljava/lang/Runnable;"), 0);
  EXPECT_EQ(arr->base->base, JUtil::ModuleClassPtr(Module("java/lang/Runnable")));
  EXPECT_EQ(JUtil::DescriptorType(unit_, nc::StrOf("[[I"), 0), JUtil::DescriptorType(unit_, nc::StrOf("[[I"), 0));
  // Classes are asked for at level + 1 and listed once.
  for (const auto& [n, level] : Asked()) EXPECT_EQ(level, 1) << n;
  EXPECT_EQ(Imports(), (std::vector<std::string>{"java/lang/String", "java/lang/Runnable"}));

  for (const char* bad : {"X", "[", "Ljava/lang/Object", "Lx/Missing;", ""}) {
    std::int32_t pos = 0;
    EXPECT_THROW(JUtil::TypeFromDescriptor(unit_, nc::StrOf(bad), pos, 0), nc::InternalFailure) << bad;
  }
}

TEST_F(JUtilTest, ImportLists) {
  object_rec* a = jbcFront::NewUnitSlot(nc::StrOf("u/A"), 0x21);
  object_rec* b = jbcFront::NewUnitSlot(nc::StrOf("u/B"), 0x21);
  JUtil::AddImport(unit_, unit_);
  JUtil::AddImport(unit_, a);
  JUtil::AddImport(unit_, a);
  JUtil::AddModuleImport(unit_, b, 1);
  JUtil::AddModuleImport(unit_, b, 4);
  JUtil::AddModuleImport(unit_, unit_, 4);
  JUtil::AddImportByNumber(unit_->mno, -1);
  JUtil::AddImportByNumber(unit_->mno, unit_->mno);
  EXPECT_EQ(Imports(), (std::vector<std::string>{"u/A", "u/B"}));
  EXPECT_EQ(unit_->type->use->flags, 0u);
  EXPECT_EQ(unit_->type->use->next->flags, 5u);
  EXPECT_THROW(JUtil::AddImport(unit_, nullptr), nc::InternalFailure);
  EXPECT_THROW(JUtil::AddModuleImport(unit_, nullptr, 1), nc::InternalFailure);
  // The module of an array's element type.
  object_rec* c = jbcFront::NewUnitSlot(nc::StrOf("u/C"), 0x21);
  JUtil::ImportTypeModule(unit_->mno, pcO::GetArrDesc(JUtil::ModuleClassPtr(c), 2));
  JUtil::ImportTypeModule(unit_->mno, pcO::java.intType);
  EXPECT_EQ(Imports(), (std::vector<std::string>{"u/A", "u/B", "u/C"}));
}

TEST_F(JUtilTest, Promotions) {
  struct_rec* cls = JUtil::ModuleClassPtr(unit_);
  struct Case {
    struct_rec* a;
    struct_rec* b;
    struct_rec* result;
  };
  for (Case c : {Case{pcO::java.byteType, pcO::java.charType, pcO::java.intType}, Case{pcO::java.intType, pcO::java.floatType, pcO::java.floatType},
                 Case{pcO::java.longType, pcO::java.booleanType, pcO::java.longType}, Case{pcO::java.intType, cls, pcO::java.undefinedType},
                 Case{pcO::java.shortType, pcO::java.doubleType, pcO::java.doubleType}, Case{pcO::java.byteType, pcO::java.shortType, pcO::java.intType}})
    EXPECT_EQ(JUtil::BinaryPromotion(c.a, c.b), c.result) << int(c.a->mode) << " " << int(c.b->mode);
  EXPECT_EQ(JUtil::UnaryPromotion(pcO::java.booleanType), pcO::java.intType);
  EXPECT_EQ(JUtil::UnaryPromotion(pcO::java.longType), pcO::java.longType);
  EXPECT_EQ(JUtil::UnaryPromotion(cls), pcO::java.undefinedType);
}

TEST_F(JUtilTest, ValuesFitTypes) {
  struct Case {
    std::int64_t value;
    std::uint8_t mode;
    bool fits;
  };
  for (Case c : {Case{100, ty_shortint, true}, Case{200, ty_shortint, false}, Case{200, ty_boolean, false},
                 Case{200, ty_integer, true}, Case{200, ty_uchar, true}, Case{65535, ty_uchar, true},
                 Case{65535, ty_integer, false}, Case{1ll << 31, ty_longint, false},
                 Case{1ll << 31, ty_longlongint, true}, Case{-(1ll << 31), ty_longint, true},
                 Case{1ll << 40, ty_real, false}, Case{5, 50, true}, Case{500, 50, false}}) {
    value_rec* v = model_test::IntOf(pcO::java.longType, c.value);
    EXPECT_EQ(JUtil::ValueFitsType(v, c.mode), c.fits) << c.value << " mode " << int(c.mode);
  }
  EXPECT_TRUE(JUtil::CompareValues(sb_equ, model_test::IntOf(pcO::java.intType, 3), model_test::IntOf(pcO::java.intType, 3)));
  EXPECT_FALSE(JUtil::CompareValues(sb_equ, model_test::IntOf(pcO::java.intType, 3), model_test::IntOf(pcO::java.intType, 4)));
}

TEST_F(JUtilTest, Names) {
  nc::String object = nc::StrOf("java/lang/Object");
  EXPECT_EQ(Str(JUtil::SimpleClassName(object)), "Object");
  nc::String plain = nc::StrOf("Object");
  EXPECT_EQ(JUtil::SimpleClassName(plain), plain);
  nc::String rooted = nc::StrOf("/Object");
  EXPECT_EQ(JUtil::SimpleClassName(rooted), rooted);
  nc::String dotted = nc::StrOf("a.b.C");
  JUtil::DotsToSlashes(dotted);
  EXPECT_EQ(Str(dotted), "a/b/C");
  JUtil::DotsToSlashes(nullptr);
  const char text[] = "p.q.R\0.x";
  EXPECT_EQ(Str(JUtil::SlashedClassName({text, sizeof text})), "p/q/R");
  EXPECT_EQ(Str(JUtil::FormatName(nc::Chars("@@itemp%d"), nc::Args{7})), "@@itemp7");
  std::string longText(3000, 'x');
  EXPECT_EQ(JUtil::FormatName(nc::Chars("%s"), nc::Args{longText})->TextLength(), 2047);
}

TEST_F(JUtilTest, MethodOrder) {
  struct_rec* rec = JUtil::ModuleClassType(unit_);
  auto add = [&](const char* name, const char* desc) {
    object_rec* m = nullptr;
    pcO::NewObject(m, ob_xproc);
    pcO::DupName(m, nc::Chars(name));
    nc::Guard<pcO::eobject_rec>(m)->descriptor = nc::StrOf(desc);
    pcO::AddMethod(m, rec);
  };
  auto order = [&]() {
    std::vector<std::string> v;
    for (object_rec* o = rec->locals; o != nullptr; o = o->next) v.push_back(Name(o) + Sig(o));
    return v;
  };
  JUtil::SortMethods(rec);  // nothing to sort
  add("b", "()V");
  add("a", "()V");
  add("c", "()V");
  add("f", "(I)V");
  add("f", "(J)V");
  add("ab", "()V");
  JUtil::SortMethods(rec);
  EXPECT_EQ(order(), (std::vector<std::string>{"f(J)V", "f(I)V", "c()V", "b()V", "ab()V", "a()V"}));
  add("c", "()V");
  EXPECT_THROW(JUtil::SortMethods(rec), nc::InternalFailure);
  EXPECT_THROW(JUtil::SortMethods(unit_->type), nc::InternalFailure);
}

TEST_F(JUtilTest, ObjectsAndNodes) {
  object_rec* proc = nullptr;
  pcO::NewObject(proc, ob_proc);
  struct_rec* pt = nullptr;
  pcO::NewStructE(pt, ty_proctype);
  proc->type = pt;
  pt->obj = proc;
  struct_rec* ifc = JUtil::DescriptorType(unit_, nc::StrOf("Lx/Ifc;"), 0);
  object_rec* hidden = JUtil::NewProcVar(proc, JUtil::ModuleClassPtr(Module("x/Ifc")), nc::StrOf("@@t"));
  xiEnv::TPOS at(5, 0, 2);
  object_rec* named = JUtil::NewLocalVar(at, proc, ifc, nc::StrOf("v"));
  EXPECT_EQ(pt->locals, named);
  EXPECT_EQ(named->next, hidden);
  EXPECT_EQ(hidden->xtags, 0x2000u | 0x200u);
  EXPECT_EQ(named->xtags, 0x200u);
  EXPECT_EQ(named->lev, 1);
  EXPECT_EQ(named->host, pt);
  EXPECT_EQ(named->pos.line, 5);

  node_rec* var = JUtil::NewVarNode(at, named);
  EXPECT_EQ(var->type, ifc);
  EXPECT_EQ(var->end.line, 5);
  object_rec* arrVar = JUtil::NewLocalVar(at, proc, JUtil::DescriptorType(unit_, nc::StrOf("[I"), 0), nc::StrOf("a"));
  node_rec* index = JUtil::NewIndexNode(at, JUtil::NewVarNode(at, arrVar), JUtil::NewVarNode(at, named));
  EXPECT_EQ(index->l->mode, nd_deref);
  EXPECT_EQ(index->type, pcO::java.intType);
  node_rec* assign = JUtil::NewTreeNode(at, named, var, false);
  EXPECT_EQ(assign->type, pcO::java.voidType);
  EXPECT_EQ(JUtil::NewTreeNode(at, named, var, true)->type, ifc);
  node_rec* field = JUtil::NewFieldNode(at, nullptr, named);
  EXPECT_EQ(field->l, nullptr);

  // A clone belongs to the current module and imports the source's.
  object_rec* c = jbcFront::NewUnitSlot(nc::StrOf("u/Other"), 0x21);
  cur_mod = c->mno;
  object_rec* copy = nullptr;
  JUtil::CloneObject(named, copy);
  EXPECT_EQ(copy->mno, c->mno);
  EXPECT_EQ(Name(copy), "v");
  EXPECT_EQ(copy->type, ifc);
  bool importsUnit = false;
  for (usage_rec* u = c->type->use; u != nullptr; u = u->next) importsUnit |= u->obj == unit_;
  EXPECT_TRUE(importsUnit);
  JUtil::ClearEndPosition(copy);
  EXPECT_TRUE(copy->end.PosIsNull());
  JUtil::ClearEndPosition(var);
  EXPECT_TRUE(var->end.PosIsNull());
  EXPECT_THROW(JUtil::ClearEndPosition(nullptr), nc::InternalFailure);
  EXPECT_TRUE(JUtil::IsStringType(JUtil::DescriptorType(unit_, nc::StrOf("Ljava/lang/String;"), 0)));
  EXPECT_TRUE(JUtil::IsStringType(Module("java/lang/String")->type));
  EXPECT_FALSE(JUtil::IsStringType(ifc));
  EXPECT_FALSE(JUtil::IsStringType(pcO::java.intType));
}

}  // namespace
}  // namespace cm_test
