// Class preparation and per-class processing: virtual slots against a
// reflection probe run on the JVM, thread marks, binary-incompatible and
// broken class graphs, native stubs, the monitor field and main classes.
#include "natcomp/frontend/tests/ClassModel_support.h"
#include "testsupport/TestSupport.h"

namespace cm_test {
namespace {

class ClassPassesTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { SetUpFrontEnd(); }
  void SetUp() override { SetUpFrontEnd(); }
  void TearDown() override {
    xiEnv::config->SetOption(nc::Chars("IgnoreClassAbsence"), false);
    JUtil::ClassImportHook = TestImport;
  }

  // The runtime and the fixtures, all handed over and built.
  void BuildFixtures(Pool& pool, const std::string& sub = "") {
    AddDir(pool, Dir("rt"));
    AddDir(pool, Dir("fix") + sub);
    FreshStore(pool);
    HandOver(pool);
    for (const std::string& n : pool.order) Load(n);
  }
};

object_rec* Method(object_rec* module, const std::string& name, const std::string& desc) {
  for (object_rec* o = JUtil::ModuleClassType(module)->locals; o != nullptr; o = o->next)
    if (Name(o) == name && Sig(o) == desc) return o;
  for (object_rec* o = module->type->members; o != nullptr; o = o->next)
    if (Name(o) == name && Sig(o) == desc && o->mode == ob_proc) return o;
  return nullptr;
}

std::int32_t Slot(object_rec* m) { return nc::Nil(m)->type->len; }

TEST_F(ClassPassesTest, SlotsFollowTheReflectionProbe) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  Pool pool;
  BuildFixtures(pool);
  EXPECT_EQ(Errors()->errCount, 0);
  std::ifstream probe(Dir("probe.txt"));
  int lines = 0;
  for (std::string cls, name, desc, verdict; probe >> cls >> name >> desc >> verdict; ++lines) {
    SCOPED_TRACE(cls + "." + name + desc);
    object_rec* module = Module(cls);
    ASSERT_NE(module, nullptr);
    struct_rec* rec = JUtil::ModuleClassType(module);
    object_rec* m = Method(module, name, desc);
    ASSERT_NE(m, nullptr);
    std::int32_t inherited = rec->base == nullptr ? 0 : rec->base->extent;
    if (verdict == "OVERRIDES") {
      object_rec* f = nullptr;
      ASSERT_TRUE(pcO::FindMember(rec->base, nc::Chars(name.c_str()), nc::Chars(desc.c_str()), f));
      EXPECT_EQ(Slot(m), Slot(f));
      EXPECT_GE(Slot(m), 0);
      EXPECT_LT(Slot(m), inherited);
    } else if ((m->xtags & (0x40 | 0x10 | 0x2)) != 0) {
      EXPECT_EQ(Slot(m), -1);
    } else {
      EXPECT_GE(Slot(m), inherited);
    }
  }
  EXPECT_GT(lines, 30);

  // Per class: constructors have no slot; slots are distinct and counted.
  for (const std::string& n : pool.order) {
    SCOPED_TRACE(n);
    struct_rec* rec = JUtil::ModuleClassType(Module(n));
    EXPECT_NE(rec->flags & ExtraPass::kPrepared, 0u);
    std::set<std::int32_t> seen;
    for (object_rec* o = rec->locals; o != nullptr; o = o->next) {
      if (Name(o) == "<init>") {
        EXPECT_EQ(Slot(o), -1);
      }
      if (Slot(o) < 0) continue;
      EXPECT_TRUE(seen.insert(Slot(o)).second) << Name(o) << Sig(o);
      EXPECT_LT(Slot(o), rec->extent);
    }
  }
}

TEST_F(ClassPassesTest, ObjectIsTheRootOfLevelsAndSlots) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  Pool pool;
  BuildFixtures(pool, "/slots");
  object_rec* object = Module("java/lang/Object");
  struct_rec* rec = JUtil::ModuleClassType(object);
  EXPECT_EQ(rec->len, 0);
  // Sorted by descending name; private, final and constructors get none.
  std::vector<std::pair<std::string, std::int32_t>> slots;
  for (object_rec* o = rec->locals; o != nullptr; o = o->next) slots.emplace_back(Name(o), Slot(o));
  EXPECT_EQ(slots, (std::vector<std::pair<std::string, std::int32_t>>{{"wait", -1},
                                                                       {"toString", 0},
                                                                       {"notify", -1},
                                                                       {"hashCode", 1},
                                                                       {"getClass", -1},
                                                                       {"finalize", 2},
                                                                       {"equals", 3},
                                                                       {"clone", 4},
                                                                       {"<init>", -1}}));
  EXPECT_EQ(rec->extent, 5);
  EXPECT_EQ(JUtil::ModuleClassType(Module("slots/C"))->len, 3);
  // A final method that overrides keeps the slot; one that overrides
  // nothing has none; a private method of the superclass is not overridden.
  EXPECT_EQ(Slot(Method(Module("slots/C"), "pub", "()V")), Slot(Method(Module("slots/A"), "pub", "()V")));
  EXPECT_EQ(Slot(Method(Module("slots/B"), "fin2", "()V")), -1);
  EXPECT_GE(Slot(Method(Module("slots/B"), "priv", "()V")), JUtil::ModuleClassType(Module("slots/A"))->extent);
  // The abstract class got a copy of the interface method it lacks, with a
  // slot of its own, silently.
  object_rec* go = Method(Module("slots/AbstractImpl"), "go", "()V");
  ASSERT_NE(go, nullptr);
  EXPECT_NE(go->tags & 0x08000000, 0u);
  EXPECT_GE(Slot(go), 0);
  EXPECT_EQ(Reports('w', 463), 0);
  EXPECT_EQ(Reports('w', 454), 0);
  // An interface that extends another holds copies marked 0x80.
  object_rec* size = Method(Module("slots/J"), "size", "()I");
  ASSERT_NE(size, nullptr);
  EXPECT_NE(size->xtags & 0x80, 0u);

  // Preparing again changes nothing.
  std::int32_t extent = rec->extent;
  ExtraPass::PrepareClass(rec);
  EXPECT_EQ(rec->extent, extent);
}

TEST_F(ClassPassesTest, ThreadMarks) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  Pool pool;
  BuildFixtures(pool, "/misc");
  auto marked = [](const char* n) { return (JUtil::ModuleClassType(Module(n))->flags & ExtraPass::kThreadClass) != 0; };
  for (const char* n : {"java/lang/Thread", "misc/T1", "misc/T2", "misc/R1", "misc/R3", "misc/RI"})
    EXPECT_TRUE(marked(n)) << n;
  // Runnable only through a superinterface: not a thread class.
  for (const char* n : {"misc/R2", "java/lang/Object", "misc/K"}) EXPECT_FALSE(marked(n)) << n;

  object_rec* t2 = Module("misc/T2");
  ExtraPass::ProcessClass(t2);
  auto field = [&](const char* n) {
    for (object_rec* o = JUtil::ModuleClassType(t2)->members; o != nullptr; o = o->next)
      if (Name(o) == n) return o;
    return static_cast<object_rec*>(nullptr);
  };
  for (const char* n : {"counter", "other", "self"}) EXPECT_NE(nc::Nil(field(n))->tags & 0x10000000, 0u) << n;
  EXPECT_EQ(nc::Nil(field("plain"))->tags & 0x10000000, 0u);
}

TEST_F(ClassPassesTest, BinaryIncompatibleClasses) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  Pool pool;
  AddDir(pool, Dir("rt"));
  AddDir(pool, Dir("incompat"));
  FreshStore(pool);
  HandOver(pool);
  auto marks = [](object_rec* m, std::uint32_t mark) {
    return (m->xtags & mark) == mark && (JUtil::ModuleClassPtr(m)->obj->xtags & mark) == mark &&
           (JUtil::ModuleClassObject(m)->xtags & mark) == mark;
  };

  // An interface that gained a method.
  object_rec* c1 = Load("cmp/C1");
  EXPECT_EQ(Reports('w', 463), 1);
  object_rec* b = Method(c1, "b", "()V");
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b->tags & 0x08000000, 0u);
  EXPECT_GE(Slot(b), 0);

  // An interface method whose result changed: 454 for the near match and
  // 463 for the missing method, which is copied all the same.
  object_rec* d1 = Load("cmp/D1");
  EXPECT_EQ(Reports('w', 454), 1);
  EXPECT_EQ(Reports('w', 463), 2);
  ASSERT_NE(Method(d1, "f", "()J"), nullptr);
  EXPECT_NE(Slot(Method(d1, "f", "()J")), Slot(Method(d1, "f", "()I")));

  // A superclass turned into an interface.
  object_rec* t1 = Load("cmp/T1");
  EXPECT_TRUE(marks(t1, ExtraPass::kIncompatibleClass));
  EXPECT_FALSE(marks(c1, ExtraPass::kIncompatibleClass));

  // A deleted superclass: the absent mark passes to the class.
  object_rec* u1 = Load("cmp/U1");
  EXPECT_TRUE(marks(u1, ExtraPass::kAbsentClass));
  EXPECT_NE(u1->tags & 0x1000000, 0u);
  EXPECT_TRUE(marks(Module("cmp/G1"), ExtraPass::kAbsentClass));
  EXPECT_EQ(Errors()->errCount, 0);
}

TEST_F(ClassPassesTest, MissingClassesThroughTheFrontEndsOwnImport) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  for (bool ignore : {true, false}) {
    SCOPED_TRACE(ignore);
    Pool pool;
    AddDir(pool, Dir("rt"));
    AddDir(pool, Dir("incompat"));
    FreshStore(pool);
    HandOver(pool);
    for (const char* n : {"java/lang/Object", "java/lang/String", "java/lang/Throwable"}) Load(n);
    // The hook now answers only what exists; other classes go to the
    // front end's own import.
    JUtil::ClassImportHook = jbcFront::IgnoreClassAbsence;
    xiEnv::config->SetOption(nc::Chars("IgnoreClassAbsence"), ignore);
    if (ignore) {
      std::int32_t g = jbcFront::IgnoreClassAbsence(nc::Chars("cmp/Gone"), 1);
      ASSERT_GE(g, 0);
      EXPECT_NE(pcK::mods[static_cast<std::size_t>(g)]->xtags & ExtraPass::kAbsentClass, 0u);
      // The absent class's symbol file is written.
      EXPECT_TRUE(fs::exists(SymFileDir() + "/cmp/~Gone.sym"));
    } else {
      EXPECT_EQ(jbcFront::IgnoreClassAbsence(nc::Chars("cmp/Gone"), 1), -1);
      EXPECT_EQ(Reports('f', 402), 1);
      // A class whose superclass cannot be had stops with an internal
      // failure, not a crash.
      object_rec* u1 = Module("cmp/U1");
      u1->marks &= ~1u;
      EXPECT_THROW(jbcFront::LoadClassFile(u1, pool.classes["cmp/U1"], jbcFront::IgnoreClassAbsence, 0),
                   nc::InternalFailure);
    }
  }
}

// --- Hand-made class files for graphs javac refuses -----------------------------

struct ClassShape {
  std::string name;
  std::string super;  // empty: none
  std::uint16_t flags = 0x21;
  std::vector<std::string> interfaces;
  std::vector<std::pair<std::string, std::string>> fields;  // name, descriptor
};

jcp_test::Bytes MakeClass(const ClassShape& shape) {
  std::vector<std::vector<std::uint8_t>> pool;
  std::map<std::string, std::uint16_t> utf8;
  auto u2 = [](std::vector<std::uint8_t>& v, std::uint16_t x) {
    v.push_back(static_cast<std::uint8_t>(x >> 8));
    v.push_back(static_cast<std::uint8_t>(x));
  };
  auto text = [&](const std::string& s) {
    auto it = utf8.find(s);
    if (it != utf8.end()) return it->second;
    std::vector<std::uint8_t> e{1};
    u2(e, static_cast<std::uint16_t>(s.size()));
    e.insert(e.end(), s.begin(), s.end());
    pool.push_back(e);
    return utf8[s] = static_cast<std::uint16_t>(pool.size());
  };
  auto cls = [&](const std::string& s) {
    std::uint16_t n = text(s);
    std::vector<std::uint8_t> e{7};
    u2(e, n);
    pool.push_back(e);
    return static_cast<std::uint16_t>(pool.size());
  };
  std::uint16_t self = cls(shape.name);
  std::uint16_t super = shape.super.empty() ? 0 : cls(shape.super);
  std::vector<std::uint16_t> ifaces;
  for (const auto& i : shape.interfaces) ifaces.push_back(cls(i));
  std::vector<std::pair<std::uint16_t, std::uint16_t>> fields;
  for (const auto& [n, d] : shape.fields) fields.emplace_back(text(n), text(d));

  jcp_test::Bytes b{0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 46};
  u2(b, static_cast<std::uint16_t>(pool.size() + 1));
  for (const auto& e : pool) b.insert(b.end(), e.begin(), e.end());
  u2(b, shape.flags);
  u2(b, self);
  u2(b, super);
  u2(b, static_cast<std::uint16_t>(ifaces.size()));
  for (std::uint16_t i : ifaces) u2(b, i);
  u2(b, static_cast<std::uint16_t>(fields.size()));
  for (const auto& [n, d] : fields) {
    u2(b, 0x0001);
    u2(b, n);
    u2(b, d);
    u2(b, 0);
  }
  u2(b, 0);  // methods
  u2(b, 0);  // attributes
  return b;
}

TEST_F(ClassPassesTest, BrokenClassGraphsNeitherCrashNorLoop) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  const std::uint16_t kInterface = 0x601;
  std::vector<ClassShape> shapes = {
      {"bad/A", "bad/B", 0x21, {}, {}},                               // A -> B -> A
      {"bad/B", "bad/A", 0x21, {}, {}},
      {"bad/Self", "bad/Self", 0x21, {}, {}},                         // its own superclass
      {"bad/I1", "java/lang/Object", kInterface, {"bad/I2"}, {}},     // I1 -> I2 -> I1
      {"bad/I2", "java/lang/Object", kInterface, {"bad/I1"}, {}},
      {"bad/OnIface", "bad/I1", 0x21, {}, {}},                        // an interface as superclass
      {"bad/NotIface", "java/lang/Object", 0x21, {"bad/Self2"}, {}},  // a class as interface
      {"bad/Self2", "java/lang/Object", 0x21, {}, {}},
      {"bad/Orphan", "java/lang/Object", 0x21, {}, {}},               // its entry cleared below
      {"bad/Holes", "java/lang/Object", 0x21, {}, {{"g", "Lbad/Gone;"}, {"h", "[Lbad/Gone;"}}},
  };
  Pool pool;
  AddDir(pool, Dir("rt"));
  for (const ClassShape& s : shapes) {
    ClassInfo* cls = ClassFromBytes(MakeClass(s));
    ASSERT_NE(cls, nullptr) << s.name;
    // The reader refuses a class other than java/lang/Object without a
    // superclass entry; the class builder still answers one made in memory.
    if (s.name == "bad/Orphan") cls->superClass = 0;
    AddClass(pool, cls);
  }
  FreshStore(pool);
  HandOver(pool);
  for (const ClassShape& s : shapes) EXPECT_NO_THROW(Load(s.name)) << s.name;

  auto incompatible = [](const char* n) { return (Module(n)->xtags & ExtraPass::kIncompatibleClass) != 0; };
  EXPECT_TRUE(incompatible("bad/A") || incompatible("bad/B"));
  EXPECT_TRUE(incompatible("bad/Self"));
  EXPECT_TRUE(incompatible("bad/I1") || incompatible("bad/I2"));
  EXPECT_TRUE(incompatible("bad/OnIface"));
  EXPECT_TRUE(incompatible("bad/NotIface"));
  // Every base chain ends.
  for (const ClassShape& s : shapes) {
    int depth = 0;
    for (struct_rec* t = JUtil::ModuleClassType(Module(s.name)); t != nullptr && depth < 100; t = t->base) ++depth;
    EXPECT_LT(depth, 100) << s.name;
  }
  // Without a superclass entry: java/lang/Object and warning 378.
  EXPECT_EQ(JUtil::ModuleClassType(Module("bad/Orphan"))->base, JUtil::ModuleClassType(Module("java/lang/Object")));
  EXPECT_EQ(Reports('w', 378), 1);
  // A descriptor naming a missing class: an absent class module; arrays of
  // it hold its class references.
  object_rec* gone = Module("bad/Gone");
  ASSERT_NE(gone, nullptr);
  EXPECT_NE(gone->xtags & ExtraPass::kAbsentClass, 0u);
  // Processing the classes terminates too.
  for (const ClassShape& s : shapes) EXPECT_NO_THROW(ExtraPass::ProcessClass(Module(s.name))) << s.name;
  EXPECT_EQ(Errors()->errCount, 0);
}

TEST_F(ClassPassesTest, DescriptorNamingAClassThatCannotBeHad) {
  Pool pool;
  pool.missingIsAbsent = false;
  AddDir(pool, Dir("rt"));
  AddClass(pool, ClassFromBytes(MakeClass({"bad/Holes", "java/lang/Object", 0x21, {}, {{"g", "Lbad/Gone;"}}})));
  NC_NEED(pool.classes.count("java/lang/Object") != 0, "fixtures not built");
  FreshStore(pool);
  HandOver(pool);
  EXPECT_THROW(Load("bad/Holes"), nc::InternalFailure);
}

TEST_F(ClassPassesTest, NativeStubsAndEntryProcedures) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  Pool pool;
  BuildFixtures(pool, "/misc");
  object_rec* n = Module("misc/N");
  ExtraPass::ProcessClass(n);
  EXPECT_EQ(n->marks & 0x800, 0u);

  // Entry procedures in member order, numbered from 0.
  std::vector<object_rec*> entries;
  for (object_rec* o = n->type->members; o != nullptr; o = o->next)
    if (o->mode == ob_eproc) entries.push_back(o);
  ASSERT_EQ(entries.size(), 4u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(Slot(entries[i]), static_cast<std::int32_t>(i));
    EXPECT_EQ(entries[i]->xtags & 0x2008, 0x2008u);
    EXPECT_EQ(entries[i]->xtags & 0x40000, 0u);
    EXPECT_EQ(entries[i]->lang, 8);
  }
  auto params = [](object_rec* m) {
    std::vector<std::string> v;
    for (object_rec* p = m->type->members; p != nullptr; p = p->next)
      v.push_back(pcO::IsEnvParam(p) ? Name(p) + ":" : Name(p) + ":" + Descriptor(p->type));
    return v;
  };
  auto entryFor = [&](const std::string& name, const std::string& desc) -> object_rec* {
    for (object_rec* e : entries)
      if (Name(e) == name && Sig(e) == desc) return e;
    return nullptr;
  };
  object_rec* b = entryFor("b", "(JLjava/lang/String;)I");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(params(b), (std::vector<std::string>{"&&ee:", "this:Lmisc/N;", ":J", ":Ljava/lang/String;"}));
  object_rec* a = entryFor("a", "(I)V");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(params(a), (std::vector<std::string>{"&&ee:", "this:Lmisc/N;", ":I"}));

  // The stubs: a static method passes the class, then its parameters.
  object_rec* pb = Method(n, "b", "(JLjava/lang/String;)I");
  node_rec* block = nc::Nil(pb->val)->r;
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->mode, nd_block);
  node_rec* ret = block->r;
  ASSERT_EQ(ret->mode, nd_return);
  EXPECT_EQ(ret->r, block);
  node_rec* call = ret->l;
  ASSERT_EQ(call->mode, nd_call);
  EXPECT_EQ(call->obj, b);
  std::vector<std::uint8_t> args;
  for (node_rec* x = call->r; x != nullptr; x = x->next) args.push_back(x->mode);
  EXPECT_EQ(args, (std::vector<std::uint8_t>{nd_type, nd_var, nd_var}));
  // An instance method passes "this" first; a void one calls directly.
  object_rec* pa = Method(n, "a", "(I)V");
  node_rec* callA = pa->val->r->r;
  ASSERT_EQ(callA->mode, nd_call);
  ASSERT_NE(callA->r, nullptr);
  EXPECT_EQ(Name(callA->r->obj), "this");
  // An interface result comes back through an interface cast.
  object_rec* pc = Method(n, "c", "()Ljava/lang/CharSequence;");
  node_rec* cast = pc->val->r->r->l;
  ASSERT_EQ(cast->mode, nd_sproc);
  EXPECT_EQ(cast->sub, sp_icast);
  EXPECT_EQ(Descriptor(entryFor("c", "()Ljava/lang/CharSequence;")->type->base), "Ljava/lang/CharSequence;");
  EXPECT_FALSE(IsFakeObjectType(entryFor("c", "()Ljava/lang/CharSequence;")->type->base));
  // A method with a body gets none; every method has "&&ee" first.
  EXPECT_EQ(entryFor("body", "()V"), nullptr);
  for (object_rec* o = JUtil::ModuleClassType(n)->locals; o != nullptr; o = o->next)
    EXPECT_TRUE(pcO::IsEnvParam(o->type->members)) << Name(o);

  // main, and processing twice.
  EXPECT_NE(n->xtags & 0x10000000, 0u);
  EXPECT_TRUE(ExtraPass::IsMainClass(n));
  ExtraPass::ProcessClass(n);
  std::size_t again = 0;
  for (object_rec* o = n->type->members; o != nullptr; o = o->next) again += o->mode == ob_eproc;
  EXPECT_EQ(again, 4u);
  // The class initialiser of K.
  object_rec* k = Module("misc/K");
  ExtraPass::ProcessClass(k);
  EXPECT_NE(k->xtags & 0x4000, 0u);
  EXPECT_NE(k->xtags & 0x10000000, 0u);
}

// A native method's stub, made whenever the class is processed (also
// outside the post-pass, as the JIT's import does), takes the method's
// position whatever hook is installed, and leaves that hook as it was.
TEST_F(ClassPassesTest, NativeStubsTakeTheMethodsPositionAndLeaveTheHook) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  Pool pool;
  BuildFixtures(pool, "/misc");
  object_rec* n = Module("misc/N");
  object_rec* pb = Method(n, "b", "(JLjava/lang/String;)I");
  object_rec* pa = Method(n, "a", "(I)V");
  ASSERT_NE(pb, nullptr);
  ASSERT_NE(pa, nullptr);
  pb->pos = xiEnv::TPOS(4711, pb->pos.file, 3);
  pa->pos = xiEnv::TPOS(815, pa->pos.file, 5);
  pcO::PositionScope outer([](xiEnv::TPOS& pos) { pos = xiEnv::TPOS(99, 0, 9); });
  ExtraPass::ProcessClass(n);
  for (object_rec* m : {pb, pa}) {
    SCOPED_TRACE(Name(m));
    node_rec* block = nc::Nil(m->val)->r;
    ASSERT_NE(block, nullptr);
    node_rec* body = nc::Nil(block->r);
    EXPECT_EQ(block->pos.line, m->pos.line);
    EXPECT_EQ(body->pos.line, m->pos.line);
    EXPECT_EQ(body->pos.col, m->pos.col);
  }
  xiEnv::TPOS after;
  pcO::positionHook(after);
  EXPECT_EQ(after.line, 99);
  EXPECT_EQ(after.col, 9);
}

TEST_F(ClassPassesTest, ObjectGetsExactlyOneMonitorField) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  Pool pool;
  BuildFixtures(pool, "/misc");
  object_rec* object = Module("java/lang/Object");
  ExtraPass::ProcessClass(Module("misc/T2"));  // reaches Object through its superclasses
  EXPECT_EQ(object->marks & 0x800, 0u);
  object->marks |= 0x800;  // processed again, as after a reset of the class
  ExtraPass::ProcessClass(object);
  struct_rec* rec = JUtil::ModuleClassType(object);
  int monitors = 0;
  for (object_rec* o = rec->members; o != nullptr; o = o->next) monitors += Name(o) == "@jsync";
  EXPECT_EQ(monitors, 1);
  ASSERT_NE(rec->members, nullptr);
  EXPECT_EQ(Name(rec->members), "@jsync");
  EXPECT_EQ(rec->members->xtags, 0x2000u);
  EXPECT_EQ(rec->members->type, pcO::java.genericRefType);
  // Object's own natives have entry procedures.
  int entries = 0;
  for (object_rec* o = object->type->members; o != nullptr; o = o->next) entries += o->mode == ob_eproc;
  EXPECT_EQ(entries, 4);
}

TEST_F(ClassPassesTest, MainClassByEquation) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  Pool pool;
  BuildFixtures(pool, "/misc");
  object_rec* n = Module("misc/N");
  object_rec* k = Module("misc/K");
  ExtraPass::ProcessClass(n);
  ExtraPass::ProcessClass(k);
  xiEnv::config->NewEquation(nc::Chars("MAIN"));
  struct Case {
    const char* main;
    bool n, k;
  };
  for (Case c : {Case{"", true, true}, Case{"misc.N", true, false}, Case{"misc/K", false, true},
                 Case{"other.X", false, false}}) {
    xiEnv::config->SetEquation(nc::Chars("MAIN"), nc::Chars(c.main));
    EXPECT_EQ(ExtraPass::IsMainClass(n), c.n) << c.main;
    EXPECT_EQ(ExtraPass::IsMainClass(k), c.k) << c.main;
  }
  xiEnv::config->SetEquation(nc::Chars("MAIN"), nc::Chars(""));
  EXPECT_FALSE(ExtraPass::IsMainClass(Module("misc/R1")));
}

}  // namespace
}  // namespace cm_test
