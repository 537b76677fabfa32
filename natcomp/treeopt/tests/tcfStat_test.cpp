// The try/catch statistics over trees built as the translator builds them:
// the empty report, loops left by an exit inside protected code, callees
// without a body, and the throws the rewriting leaves alone.
#include "natcomp/treeopt/tcfStat.h"

#include <cstdio>
#include <memory>

#include "natcomp/treeopt/tests/Treeopt_support.h"

namespace treeopt_test {
namespace {

std::string Report() {
  std::FILE* f = std::tmpfile();
  tcfStat::PrintStatistic(f);
  std::rewind(f);
  std::string text;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

TEST(TcfReport, NothingCounted) {
  tcfStat::ClearStatistics();
  const std::string dashes = "\n" + std::string(61, '-') + "\n\n";
  EXPECT_EQ(Report(),
            "Classes = 0, methods = 0, currently safe TCFs = 0, currently unsafe TCFs = 0, unsafe TCFs = 0, "
            "total TCF = 0\nCurrently safe TCFs are:\n" +
                dashes + "Unsafe TCFs are:\n" + dashes + "Currently unsafe TCFs are:\n");
}

class TcfTest : public TreeTest {
protected:
  void SetUp() override {
    TreeTest::SetUp();
    lib = std::make_unique<Library>();
    throwable = MakeClass("java/lang/Throwable", 0, &lib->object);
    Class exception = MakeClass("java/lang/Exception", 0, &throwable);
    MakeClass("java/lang/Error", 0, &throwable);
    runtime = MakeClass("java/lang/RuntimeException", 0, &exception);
    for (const char* name : {"java/lang/NullPointerException", "java/lang/ArithmeticException",
                             "java/lang/ArrayStoreException", "java/lang/ArrayIndexOutOfBoundsException",
                             "java/lang/ClassCastException", "java/lang/NegativeArraySizeException"})
      MakeClass(name, 0, &runtime);
    checked = MakeClass("p/Checked", 0, &exception);
    cls = MakeClass("p/T", 0, &lib->object);
    m = MethodOf(cls.module, "m", "(I)I", 0x8, {pcO::java.intType}, pcO::java.intType);
    SetBody(m, nullptr);
    m->val->obj = m;
    // A static method of the class, as the class builder lists it.
    m->next = cls.module->type->members;
    cls.module->type->members = m;
    caught = Local("&Exception0", throwable.pointer, m->type);
    tcfStat::ClearStatistics();
  }

  // try { protected } catch (caughtClass e) { }
  node_rec* TryCatch(node_rec* protectedCode, const Class& caughtClass) {
    node_rec* head = Node(nd_assign, pcO::java.voidType);
    head->obj = caught;
    head->r = Sproc(sp_getxobj, throwable.pointer, {});
    node_rec* clause = Node(nd_catch, caughtClass.pointer);
    clause->obj = caught;
    node_rec* rethrow = Node(nd_throw, pcO::java.voidType);
    rethrow->r = Var(caught);
    node_rec* except = Node(nd_except, pcO::java.voidType);
    except->l = protectedCode;
    except->r = Chain({head, clause, rethrow});
    node_rec* wrapper = Node(nd_finally, pcO::java.voidType);
    wrapper->l = except;
    return wrapper;
  }

  node_rec* ThrowNew(const Class& c) {
    object_rec* init = MethodOf(c.module, "<init>", "()V", 0x40, {}, c.pointer);
    node_rec* call = Node(nd_call, c.pointer);
    call->obj = init;
    call->r = New(c);
    node_rec* t = Node(nd_throw, pcO::java.voidType);
    t->r = call;
    return t;
  }

  std::unique_ptr<Library> lib;
  Class throwable{}, runtime{}, checked{}, cls{};
  object_rec* m = nullptr;
  object_rec* caught = nullptr;
};

// An exit names the loop it leaves: the walks do not follow it back in.
TEST_F(TcfTest, ExitsInsideProtectedCode) {
  node_rec* loop = Node(nd_loop, pcO::java.voidType);
  node_rec* exit = Node(nd_exit, pcO::java.voidType);
  exit->r = loop;
  loop->r = Chain({exit});
  Block(m)->r = TryCatch(loop, checked);
  tcfStat::ClassTcfStat(cls.module);
  const tcfStat::Statistics& s = tcfStat::Stats();
  EXPECT_EQ(s.currentlySafe, 1);
  EXPECT_EQ(s.methods, 1);
}

// A callee whose body the compiler cannot see may throw anything: the try
// statement is unsafe (not an internal failure).
TEST_F(TcfTest, CalleeWithoutBody) {
  object_rec* library = MethodOf(cls.module, "library", "()V", 0x8, {}, pcO::java.voidType);
  node_rec* call = Node(nd_call, pcO::java.voidType);
  call->obj = library;
  Block(m)->r = TryCatch(call, runtime);
  tcfStat::ClassTcfStat(cls.module);
  const tcfStat::Statistics& s = tcfStat::Stats();
  ASSERT_EQ(s.unsafe, 1);
  EXPECT_EQ(s.unsafeList->counters[tcfStat::kNotInlined], 1);
}

// A currently safe try/catch: its throw becomes an assignment and a jump
// to the handler, whose head becomes the jump's label.
TEST_F(TcfTest, CurrentlySafeIsRewritten) {
  node_rec* t = ThrowNew(checked);
  node_rec* after = Node(nd_null, pcO::java.voidType);
  t->next = after;
  node_rec* wrapper = TryCatch(t, checked);
  Block(m)->r = wrapper;
  node_rec* except = wrapper->l;
  node_rec* head = except->r;
  node_rec* thrown = t->r;
  tcfStat::ClassTcfStat(cls.module);
  ASSERT_EQ(tcfStat::Stats().currentlySafe, 1);
  EXPECT_EQ(except->nflags & tcfStat::nf_throws_redirected, tcfStat::nf_throws_redirected);
  EXPECT_EQ(t->mode, nd_assign);
  EXPECT_EQ(t->obj, caught);
  EXPECT_EQ(t->r, thrown);
  EXPECT_EQ(t->type, pcO::java.voidType);
  ASSERT_NE(t->next, nullptr);
  EXPECT_EQ(t->next->mode, nd_goto);
  EXPECT_EQ(t->next->l, head);
  EXPECT_EQ(t->next->nflags, pcConst::no_exit);
  EXPECT_EQ(t->next->next, after);
  EXPECT_EQ(head->mode, nd_label);
  EXPECT_EQ(head->obj, nullptr);
  EXPECT_EQ(head->r, nullptr);
}

// The handler of a nested try statement that does not catch what its
// protected code throws passes it on: the outer try keeps its handler and
// counts as currently unsafe; the nested one is rewritten.
TEST_F(TcfTest, NestedTryStatementKeepsTheOuterHandler) {
  Class other = MakeClass("p/Other", 0, &lib->object);
  other.record->base = checked.record->base;
  node_rec* innerThrow = ThrowNew(checked);
  node_rec* inner = TryCatch(innerThrow, other);
  node_rec* outer = TryCatch(inner, checked);
  Block(m)->r = outer;
  tcfStat::ClassTcfStat(cls.module);
  const tcfStat::Statistics& s = tcfStat::Stats();
  EXPECT_EQ(s.currentlySafe, 1);
  EXPECT_EQ(s.currentlyUnsafe, 1);
  EXPECT_EQ(outer->l->nflags & tcfStat::nf_throws_redirected, 0u);
  EXPECT_EQ(outer->l->r->mode, nd_assign);
  EXPECT_EQ(inner->l->nflags & tcfStat::nf_throws_redirected, tcfStat::nf_throws_redirected);
  // The inner throw goes to the inner handler.
  EXPECT_EQ(innerThrow->mode, nd_assign);
  EXPECT_EQ(innerThrow->next->l, inner->l->r);
}

}  // namespace
}  // namespace treeopt_test
