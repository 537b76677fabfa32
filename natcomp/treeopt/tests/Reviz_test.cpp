// The whole-program stage on classes made in the store: slot numbering,
// how liveness spreads, virtual methods waiting for a live class, killed
// classes, empty initialiser bodies and the rewriting of dead fields and
// calls.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "natcomp/treeopt/Reviz.h"
#include "natcomp/treeopt/Reviz_internal.h"
#include "natcomp/treeopt/tests/Treeopt_support.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace pcK;
using namespace treeopt_test;

class RevizTest : public TreeTest {
protected:
  void SetUp() override {
    TreeTest::SetUp();
    Reviz::Reset();
    Reviz::LoadModuleHook = nullptr;
    Reviz::s.libraryMode = true;
  }
  void TearDown() override {
    Reviz::Reset();
    TreeTest::TearDown();
  }
  // The class table over the store's classes, their method lists in the
  // order of declaration (as the class builder keeps them) and their slots
  // numbered, every mark reset.
  void Build() {
    for (std::int32_t m = 0; m < pcK::mod_cnt; ++m) InOrder(pcO::ClassRecordOf(m));
    for (std::int32_t m = 0; m < pcK::mod_cnt; ++m) pcO::ClassRecordOf(m)->flags &= ~0x800000ull;
    for (std::int32_t m = 0; m < pcK::mod_cnt; ++m) Reviz::NumberMethods(pcO::ClassRecordOf(m));
    Reviz::BuildClassTable();
    Reviz::ResetMarks();
  }
  // The store adds methods at the head of the list.
  static void InOrder(struct_rec* rec) {
    object_rec* reversed = nullptr;
    for (object_rec* o = rec->locals; o != nullptr;) {
      object_rec* next = o->next;
      o->next = reversed;
      reversed = o;
      o = next;
    }
    rec->locals = reversed;
  }
  // A static method, in its module type's member list as the class
  // builder puts it.
  static object_rec* StaticMethod(object_rec* m, const char* name, const char* desc,
                                  const std::vector<struct_rec*>& params, struct_rec* result) {
    object_rec* p = MethodOf(m, name, desc, 0x8 | 0x1, params, result);
    p->next = m->type->members;
    m->type->members = p;
    return p;
  }
  static std::uint32_t Flags(const Class& c) { return Reviz::LivenessOf(c.module->mno); }
  static std::int32_t Slot(object_rec* m) { return m->type->len; }
};

constexpr std::uint32_t kPublic = 0x1;

TEST_F(RevizTest, SlotsFollowOverridesAndMoveDownWhenABaseMethodIsRemoved) {
  Library lib;
  Class a = MakeClass("s/A", 0, &lib.object);
  Class b = MakeClass("s/B", 0, &a);
  Class c = MakeClass("s/C", 0, &b);
  object_rec* a1 = MethodOf(a.module, "m1", "()V", kPublic, {}, std_types.void_type);
  object_rec* a2 = MethodOf(a.module, "m2", "()V", kPublic, {}, std_types.void_type);
  object_rec* ap = MethodOf(a.module, "p", "()V", 0x2, {}, std_types.void_type);
  object_rec* af = MethodOf(a.module, "f", "()V", kPublic | 0x10, {}, std_types.void_type);
  object_rec* b1 = MethodOf(b.module, "m1", "()V", kPublic | 0x10, {}, std_types.void_type);
  object_rec* bp = MethodOf(b.module, "p", "()V", kPublic, {}, std_types.void_type);
  object_rec* b2 = MethodOf(b.module, "m2", "()V", kPublic, {}, std_types.void_type);
  object_rec* c3 = MethodOf(c.module, "m3", "()V", kPublic, {}, std_types.void_type);
  for (const Class* k : {&lib.object, &a, &b, &c}) InOrder(k->record);
  for (const Class* k : {&lib.object, &a, &b, &c}) k->record->flags &= ~0x800000ull;
  Reviz::NumberMethods(c.record);
  struct Row {
    object_rec* method;
    std::int32_t slot;
  };
  // The private p of A takes no slot, and B's p does not share one with it;
  // B's final m1 keeps A's slot.
  for (Row r : {Row{a1, 0}, Row{a2, 1}, Row{ap, -1}, Row{af, -1}, Row{b1, 0}, Row{bp, 2}, Row{b2, 1}, Row{c3, 3}})
    EXPECT_EQ(Slot(r.method), r.slot) << store_test::Name(r.method) << " of " << r.method->mno;
  EXPECT_EQ(c.record->extent, 4);
  EXPECT_EQ(c.record->len, b.record->len + 1);

  // A's m1 removed: the later slots of A and of its subclasses move down,
  // and B's final m1, overriding nothing now, gets none.
  a1->number = -16;
  a.record->locals = a1->next;
  for (const Class* k : {&lib.object, &a, &b, &c}) k->record->flags &= ~0x800000ull;
  Reviz::NumberMethods(c.record);
  for (Row r : {Row{a2, 0}, Row{b1, -1}, Row{bp, 1}, Row{b2, 0}, Row{c3, 2}})
    EXPECT_EQ(Slot(r.method), r.slot) << store_test::Name(r.method) << " of " << r.method->mno;
  // Numbered classes are left alone.
  Reviz::NumberMethods(c.record);
  EXPECT_EQ(Slot(c3), 2);
}

TEST_F(RevizTest, LivenessSpreadsToSuperclassesAndInterfaces) {
  Library lib;
  Class i = MakeClass("l/I", 0x200, &lib.object);
  Class j = MakeClass("l/J", 0x200, &lib.object);
  Class k = MakeClass("l/K", 0, &lib.object, {&i});
  Class d = MakeClass("l/D", 0, &k, {&j});
  Class p = MakeClass("l/P", 0, &lib.object);
  object_rec* m = MethodOf(d.module, "take", "(Ll/P;)V", kPublic, {p.pointer}, std_types.void_type);
  Build();
  Reviz::MakeLive(d.module);
  EXPECT_EQ(Flags(d), Reviz::kAllLevels);
  EXPECT_EQ(Flags(k), Reviz::kTDUsage | Reviz::kStaticUsage | Reviz::kHalfLive);
  EXPECT_EQ(Flags(i) & Reviz::kHalfLive, Reviz::kHalfLive);
  EXPECT_EQ(Flags(j) & Reviz::kHalfLive, Reviz::kHalfLive);
  // A class named only by a used method's signature: TD usage alone.
  EXPECT_EQ(Flags(p), 0u);
  Reviz::UseMethod(m);
  EXPECT_EQ(Flags(p), Reviz::kTDUsage);
  EXPECT_FALSE(Reviz::IsDead(p.module));
  EXPECT_FALSE(Reviz::IsDead(m));
}

TEST_F(RevizTest, AVirtualMethodWaitsForALiveClassThatDispatchesToIt) {
  Library lib;
  Class k = MakeClass("v/K", 0, &lib.object);
  Class d = MakeClass("v/D", 0, &k);
  Class e = MakeClass("v/E", 0, &k);
  object_rec* km = MethodOf(k.module, "m", "()V", kPublic, {}, std_types.void_type);
  object_rec* dm = MethodOf(d.module, "m", "()V", kPublic, {}, std_types.void_type);
  object_rec* kf = MethodOf(k.module, "f", "()V", kPublic | 0x10, {}, std_types.void_type);
  Build();
  Reviz::UseVirtualMethod(km, k.module);
  Reviz::UseVirtualMethod(km, k.module);  // a waiter is held once
  Reviz::UseVirtualMethod(kf, k.module);
  EXPECT_TRUE(Reviz::IsDead(km));
  EXPECT_TRUE(Reviz::IsDead(dm));
  EXPECT_EQ(Reviz::ClassOf(d.module->mno).liveWaiters.Count(), 1);
  Reviz::MakeLive(d.module);
  EXPECT_FALSE(Reviz::IsDead(dm));
  EXPECT_TRUE(Reviz::IsDead(km));
  // K is half live now: its final method is used.
  EXPECT_FALSE(Reviz::IsDead(kf));
  // E inherits K's m: K's m is used once E is live.
  Reviz::MakeLive(e.module);
  EXPECT_FALSE(Reviz::IsDead(km));
  while (!Reviz::WorkIsEmpty()) Reviz::ScanBody(Reviz::PopWork());
  Reviz::ClearWaiters();
  EXPECT_EQ(Reviz::ClassOf(k.module->mno).liveWaiters.Count(), 0);
}

TEST_F(RevizTest, KilledClassesAndTheLoggingPackage) {
  Library lib;
  Class x = MakeClass("a/b/X", 0, &lib.object);
  Class y = MakeClass("a/b/c/Y", 0, &lib.object);
  Class z = MakeClass("q/Z", 0, &x);
  Class logger = MakeClass("java/util/logging/Logger", 0, &lib.object);
  Class sub = MakeClass("java/util/logging/sub/Handler", 0, &lib.object);
  Reviz::ooInfo = true;
  testing::internal::CaptureStdout();
  Reviz::BuildClassTable();  // include_perfect_logging is off
  Reviz::KillClass(x.module->mno);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Kill class - java/util/logging/Logger;\nKill class - a/b/X;\nKill class - q/Z;\n");
  EXPECT_TRUE(Reviz::IsKilled(logger.module->mno));
  EXPECT_FALSE(Reviz::IsKilled(sub.module->mno));
  EXPECT_FALSE(Reviz::IsKilled(y.module->mno));
  // A killed class gets TD usage when its type is named, nothing more.
  Reviz::ResetMarks();
  Reviz::MarkTDUsage(z.module);
  Reviz::MakeLive(z.module);
  Reviz::MarkStaticUsage(x.module);
  EXPECT_EQ(Flags(z), Reviz::kTDUsage);
  EXPECT_EQ(Flags(x), Reviz::kTDUsage);
  std::string package;
  EXPECT_TRUE(Reviz::PackageOf("a/b/c/Y", package));
  EXPECT_EQ(package, "a/b/c");
  EXPECT_FALSE(Reviz::PackageOf("Top", package));
}

TEST_F(RevizTest, EmptyInitialiserBodies) {
  auto node = [](std::uint8_t mode) { return Node(mode, pcO::java.voidType); };
  auto block = [&](node_rec* inside) {
    node_rec* b = node(nd_block);
    b->r = inside;
    return b;
  };
  auto eval = [&](node_rec* e) {
    node_rec* n = node(nd_eval);
    n->l = e;
    return n;
  };
  struct Row {
    const char* what;
    node_rec* body;
    bool empty;
  };
  const Row rows[] = {
      {"nothing", nullptr, true},
      {"nulls, labels and empty blocks", Chain({node(nd_null), node(nd_label), block(node(nd_null))}), true},
      {"a single return", node(nd_return), true},
      {"a return before other statements", Chain({node(nd_return), node(nd_goto)}), true},
      {"an evaluated constant", eval(Int(1)), false},
      {"an empty evaluation", eval(nullptr), true},
      {"a goto", node(nd_goto), false},
      {"a block holding a call", block(node(nd_call)), false},
  };
  for (const Row& r : rows) EXPECT_EQ(Reviz::IsEmptyBody(block(r.body)), r.empty) << r.what;
}

TEST_F(RevizTest, DeadFieldsAndUnreachableCallsAreRewritten) {
  Library lib;
  Class c = MakeClass("r/C", 0, &lib.object);
  Class u = MakeClass("r/User", 0, &lib.object);
  Class n = MakeClass("r/Never", 0, &lib.object);
  object_rec* sv = store_test::Field(c.module, "sv", "I", 0x8, pcO::java.intType);
  sv->val = Int(5);
  object_rec* wf = store_test::Field(c.module, "wf", "I", 0, pcO::java.intType);
  object_rec* nm = MethodOf(n.module, "m", "()V", kPublic, {}, std_types.void_type);
  object_rec* use = StaticMethod(u.module, "use", "(Lr/C;)I", {c.pointer}, pcO::java.intType);
  object_rec* param = use->type->members;
  while (param != nullptr && param->type != c.pointer) param = param->next;
  ASSERT_NE(param, nullptr);
  // p.wf = 3; never.m() through a null literal; return C.sv;
  node_rec* deref = Node(nd_deref, c.record);
  deref->l = Var(param);
  node_rec* field = Node(nd_field, pcO::java.intType);
  field->obj = wf;
  field->l = deref;
  node_rec* store = Node(nd_assign, pcO::java.voidType);
  store->l = field;
  store->r = Int(3);
  node_rec* designator = Node(nd_method, nm->type);
  designator->obj = nm;
  designator->l = Null();
  node_rec* call = Node(nd_call, std_types.void_type);
  call->l = designator;
  SetBody(use, Chain({store, call}));
  nc::Nil(use->val->r)->r->next->next = Return(use, Var(sv));
  Build();
  Reviz::MakeLive(u.module);
  Reviz::MakeLive(c.module);
  Reviz::UseMethod(use);
  while (!Reviz::WorkIsEmpty()) Reviz::ScanBody(Reviz::PopWork());
  EXPECT_EQ(Reviz::AttrsOf(sv) & 0xC0000000u, 0x40000000u);  // read, never written
  EXPECT_EQ(Reviz::AttrsOf(wf) & 0xC0000000u, 0x80000000u);  // written, never read
  Reviz::RewriteAllModules(true);
  // The write keeps the null check of p and the value; the call on null
  // becomes a null check and the fatal error; C's static part is used by
  // C itself only through its initialiser, so the read from User checks it.
  EXPECT_EQ(ChainText(use->val->r->r),
            "[(eval (replace (sproc:sp_chknull ) 3)) (sproc:sp_perfectfatalerr (sproc:sp_chknull 0)) "
            "(return (replace (sproc:sp_checkclinit (type)) 5))]");
}

TEST_F(RevizTest, UsageListFile) {
  Library lib;
  Class c = MakeClass("f/C", 0, &lib.object);
  object_rec* m = MethodOf(c.module, "run", "()V", kPublic, {}, std_types.void_type);
  object_rec* fld = store_test::Field(c.module, "x", "I", 0, pcO::java.intType);
  testsupport::TempDir dir("reviz-usage");
  const std::string path = (dir / "usage.txt").string();
  {
    std::ofstream out(path);
    out << "# what reflection reaches\nf/C 0x400\nf/C.run() 0x100\n\nf/C.x 0xC000\nf/Missing 1\nf/C.gone() 0x100\n";
  }
  std::string error;
  ASSERT_TRUE(Reviz::ReadUsageFile(path, error)) << error;
  EXPECT_EQ(Reviz::UsageCount(), 5);
  Build();
  Reviz::ProcessUsageList(true);
  EXPECT_EQ(Flags(c), Reviz::kAllLevels);
  EXPECT_FALSE(Reviz::IsDead(m));
  EXPECT_EQ(Reviz::AttrsOf(fld) & 0xC000E001u, 0xC000E001u);
  EXPECT_EQ(Reports('w', 3400), 1);
  EXPECT_EQ(Reports('w', 3401), 1);
  // Malformed files change nothing.
  for (const char* text : {"f/C\n", "f/C 12x\n", "f/C 1 2\n"}) {
    std::ofstream(path) << text;
    EXPECT_FALSE(Reviz::ReadUsageFile(path, error)) << text;
    EXPECT_NE(error.find("usage.txt:1"), std::string::npos) << error;
  }
  EXPECT_FALSE(Reviz::ReadUsageFile((dir / "absent").string(), error));
  EXPECT_EQ(Reviz::UsageCount(), 5);
}

// A call on an array dispatches in java/lang/Object whatever the array's
// element class, and an array of a class that has no instance is no null:
// neither depends on whether the element class is instantiated.
TEST_F(RevizTest, ArraysOfClassesWithoutInstancesKeepTheirCallsAndValues) {
  Library lib;
  object_rec* clone = MethodOf(lib.object.module, "clone", "()Ljava/lang/Object;", kPublic, {}, lib.object.pointer);
  Class k = MakeClass("a/K", 0, &lib.object);
  Class u = MakeClass("a/User", 0, &lib.object);
  struct_rec* array = ArrayOf(k.pointer);
  object_rec* use = StaticMethod(u.module, "use", "([La/K;)[La/K;", {array}, array);
  object_rec* param = use->type->members;
  while (param != nullptr && param->type != array) param = param->next;
  ASSERT_NE(param, nullptr);
  node_rec* designator = Node(nd_method, clone->type);
  designator->obj = clone;
  designator->l = Var(param);
  node_rec* call = Node(nd_call, lib.object.pointer);
  call->l = designator;
  node_rec* eval = Node(nd_eval, pcO::java.voidType);
  eval->l = call;
  SetBody(use, eval);
  nc::Nil(use->val->r)->r->next = Return(use, Var(param));
  Build();
  Reviz::MakeLive(u.module);
  Reviz::UseMethod(use);
  while (!Reviz::WorkIsEmpty()) Reviz::ScanBody(Reviz::PopWork());
  EXPECT_FALSE(Reviz::IsDead(clone));
  EXPECT_EQ(Flags(k), Reviz::kTDUsage);
  Reviz::RewriteAllModules(true);
  EXPECT_EQ(ChainText(use->val->r->r), "[(eval (call (method ))) (return )]");
}

bool inlineSeenInStage = false;

// The test's recorder running the procedure IterateMessages is given, as
// the library's error sink does.
class StageErrors : public model_test::RecordingErrors {
public:
  void IterateMessages(void (*proc)(), void*) override { proc(); }
  void Abstract1() override {}
};

// Makes the reporter the current one while it lives.
class UsingErrors {
public:
  explicit UsingErrors(xiEnv::ErrorsDesc* errors) : saved_(xiEnv::errors) { xiEnv::errors = errors; }
  ~UsingErrors() { xiEnv::errors = saved_; }
  UsingErrors(const UsingErrors&) = delete;
  UsingErrors& operator=(const UsingErrors&) = delete;

private:
  xiEnv::ErrorsDesc* saved_;
};

// The stage over a library (GENDLL on) whose roots the usage list names:
// PROCINLINE is off while it runs and back afterwards, factors change
// nothing, and a second run is refused.
TEST_F(RevizTest, TheStageSwitchesInliningOffAndBackAndRunsOnce) {
  Library lib;
  Class k = MakeClass("d/K", 0, &lib.object);
  Class dead = MakeClass("d/Dead", 0, &lib.object);
  object_rec* run = MethodOf(k.module, "run", "()V", kPublic, {}, std_types.void_type);
  for (std::int32_t m = 0; m < pcK::mod_cnt; ++m) InOrder(pcO::ClassRecordOf(m));
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  config->NewOption(nc::Chars("GENDLL"), true, -1);
  config->SetOption(nc::Chars("GENDLL"), true);
  Reviz::Set();
  config->SetOption(nc::Chars("PROCINLINE"), true);
  for (int i = 0; i < 3; ++i) Reviz::StartFactor();
  EXPECT_EQ(Reviz::FactorCount(), 3);
  EXPECT_FALSE(Reviz::ClassTableExists());
  inlineSeenInStage = false;
  Reviz::LoadModuleHook = [](std::int32_t) {
    inlineSeenInStage |= nc::Nil(xiEnv::config)->OptionValue(nc::Chars("PROCINLINE"));
  };
  Reviz::AddUsage("d/K", Reviz::kUseInstantiated);
  Reviz::AddUsage("d/K.run()", Reviz::kUseDispatched);
  StageErrors errors;
  UsingErrors using_(&errors);
  Reviz::Do();
  EXPECT_FALSE(Reviz::Stopped());
  EXPECT_FALSE(inlineSeenInStage);
  EXPECT_TRUE(config->OptionValue(nc::Chars("PROCINLINE")));
  EXPECT_EQ(Reviz::UsageCount(), 0);
  EXPECT_EQ(Flags(k), Reviz::kAllLevels);
  EXPECT_EQ(Flags(dead), 0u);
  EXPECT_TRUE(Reviz::IsDead(dead.module));
  EXPECT_FALSE(Reviz::IsDead(run));
  // K is a leaf and live: final; its run overrides nothing: final too.
  EXPECT_NE(k.module->xtags & 0x10, 0u);
  EXPECT_NE(run->xtags & 0x10, 0u);
  EXPECT_THROW(Reviz::Do(), nc::InternalFailure);
  EXPECT_TRUE(config->OptionValue(nc::Chars("PROCINLINE")));
  config->SetOption(nc::Chars("GENDLL"), false);
}

// Errors reported while the stage runs the tree optimiser stop the stage,
// not the process: they stay counted for the caller, the later steps do not
// run, and PROCINLINE is back.
class ErrorsInTheRun : public StageErrors {
public:
  void IterateMessages(void (*proc)(), void* data) override {
    StageErrors::IterateMessages(proc, data);
    ++errCount;
  }
};

TEST_F(RevizTest, ErrorsOfTheOptimiserRunStopTheStage) {
  Library lib;
  Class k = MakeClass("e/K", 0, &lib.object);
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  config->NewOption(nc::Chars("GENDLL"), true, -1);
  config->SetOption(nc::Chars("GENDLL"), true);
  Reviz::Set();
  config->SetOption(nc::Chars("oo_info"), true);
  config->SetOption(nc::Chars("PROCINLINE"), true);
  Reviz::AddUsage("e/K", Reviz::kUseInstantiated);
  ErrorsInTheRun errors;
  UsingErrors using_(&errors);
  testing::internal::CaptureStdout();
  Reviz::Do();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Reviz::Stopped());
  EXPECT_EQ(errors.errCount, 1);
  EXPECT_EQ(out, "");  // no report: the stage ended at the run
  EXPECT_EQ(Reviz::UsageCount(), 1);
  EXPECT_TRUE(config->OptionValue(nc::Chars("PROCINLINE")));
  EXPECT_EQ(Flags(k), Reviz::kAllLevels);
  config->SetOption(nc::Chars("oo_info"), false);
  config->SetOption(nc::Chars("GENDLL"), false);
}

}  // namespace
