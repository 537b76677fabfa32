// Try statements and synchronized blocks recovered from ecj -1.4 code:
// catches, finally subroutines called by jsr and synchronized regions
// become nd_except, nd_finally and nd_synchron with no jsr, ret or monitor
// operation left, and the jumps out of them reach their destinations.
#include <string>

#include "natcomp/frontend/jbcFront.h"
#include "natcomp/model/TreeText.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/tests/Structure_support.h"

namespace {

using namespace tr_test;
using namespace DataFlow;

class TryBlocks : public TranslateTest {
protected:
  void SetUp() override {
    TranslateTest::SetUp();
    model_ = std::make_unique<ClassModel>(std::vector<std::string>{Fixture("ecj14g/classes")});
    module_ = model_->Enter("interp/Tries");
    cls_ = ReadFresh(Fixture("ecj14g/classes/interp/Tries.class"));
    ASSERT_NE(cls_, nullptr);
  }

  // The method translated, its structures recovered and lowered.
  std::string Body(const char* method) {
    OptionLevel level({"UseDbgInfo"});
    return TreeText::Node(LowerStatic(cls_, MethodIndex(cls_, method), &head_, &class_));
  }

  std::unique_ptr<ClassModel> model_;
  pcK::object_rec* module_ = nullptr;
  ClassInfo* cls_ = nullptr;
  OperatorDesc* head_ = nullptr;
  ControlFlow::ClassTranslation class_;  // the translation of the class the methods share
};

TEST_F(TryBlocks, OneCatch) {
  EXPECT_EQ(Body("oneCatch"),
            "nd_block :void () {\n"
            "  nd_except :void {\n"
            "    nd_assign :void obj=x () (nd_binary/sb_slash :longint:int (nd_value :longint:int =10) (nd_var "
            ":longint:int obj=x))\n"
            "  } {\n"
            "    nd_assign :void obj=&Exception0 () (nd_sproc/sp_getxobj :pointer:Throwable)\n"
            "    nd_catch :pointer:ArithmeticException obj=&Exception0 () {\n"
            "      nd_null :void\n"
            "      nd_assign :void obj=x () (nd_value :longint:int =-1)\n"
            "    }\n"
            "    nd_throw :void () (nd_var :pointer:Throwable obj=&Exception0)\n"
            "  }\n"
            "  nd_label L1 :void\n"
            "  nd_return :void tags=0x4 (nd_var :longint:int obj=x) (^nd_block)\n"
            "}");
  // The exception variable is the method's, marked as made by the front end.
  pcK::object_rec* var = nullptr;
  for (pcK::object_rec* o = Current()->proc->type->locals; o != nullptr; o = o->next)
    if (Str(o->name) == "&Exception0") var = o;
  ASSERT_NE(var, nullptr);
  EXPECT_NE(var->xtags & 0x2000, 0u);
}

// Each method's statements by kind.  No jsr, ret or monitor operation is
// left to lower (their lowering would fail), no handler code is lowered
// as a statement of its own.
TEST_F(TryBlocks, KindsOfStatements) {
  struct Row {
    const char* method;
    int excepts, finallys, catches, synchrons, loops;
  };
  const Row rows[] = {
      {"oneCatch", 1, 0, 1, 0, 0},         {"twoCatches", 1, 0, 2, 0, 0},
      {"tryFinally", 1, 1, 0, 0, 0},       {"finallyChangesResult", 1, 1, 0, 0, 0},
      {"returnInTry", 1, 1, 0, 0, 0},      {"catchFinally", 1, 1, 1, 0, 0},
      {"breakContinue", 1, 1, 0, 0, 1},    {"breakPastFinally", 1, 1, 0, 0, 1},
      {"nested", 2, 1, 1, 0, 0},           {"nestedChangesResult", 2, 1, 1, 0, 0},
      {"syncBlock", 0, 0, 0, 1, 0},        {"syncReturn", 0, 0, 0, 1, 0},
      {"syncLoop", 0, 0, 0, 1, 1},         {"syncInFinally", 1, 1, 0, 1, 0},
      {"returnsEverywhere", 1, 1, 1, 0, 0},
  };
  for (const Row& r : rows) {
    const std::string body = Body(r.method);
    EXPECT_EQ(Occurrences(body, "nd_except "), static_cast<std::size_t>(r.excepts)) << r.method << "\n" << body;
    EXPECT_EQ(Occurrences(body, "nd_finally "), static_cast<std::size_t>(r.finallys)) << r.method << "\n" << body;
    EXPECT_EQ(Occurrences(body, "nd_catch "), static_cast<std::size_t>(r.catches)) << r.method << "\n" << body;
    EXPECT_EQ(Occurrences(body, "nd_synchron "), static_cast<std::size_t>(r.synchrons)) << r.method << "\n" << body;
    EXPECT_EQ(Occurrences(body, "nd_while ") + Occurrences(body, "nd_for "), static_cast<std::size_t>(r.loops))
        << r.method << "\n" << body;
    // Every try statement rethrows what no catch took, from its variable.
    EXPECT_EQ(Occurrences(body, "nd_throw "), static_cast<std::size_t>(r.excepts)) << r.method << "\n" << body;
    EXPECT_EQ(Occurrences(body, "sp_getxobj"), static_cast<std::size_t>(r.excepts)) << r.method << "\n" << body;
    for (OperatorDesc* o = head_; o != nullptr; o = o->next) {
      EXPECT_FALSE(nc::Is<MonitorEnterOpDesc>(o)) << r.method << " pc " << o->pc;
      if (nc::Is<JsrOpDesc>(o) || nc::Is<MonitorExitOpDesc>(o) || nc::Is<RetOpDesc>(o)) {
        // Left in the list only where no statement lowers it: dropped, or
        // in handler and subroutine code that no structure lowers.
        EXPECT_TRUE((o->flags & kDropped) != 0 || o->label == nullptr) << r.method << " pc " << o->pc;
      }
    }
    DataFlow::ClearTables();
    class_ = {};
    tr_test::enteredClass = module_;
  }
}

TEST_F(TryBlocks, SynchronizedBlock) {
  const std::string body = Body("syncReturn");
  EXPECT_EQ(body,
            "nd_block :void () {\n"
            "  nd_assign :void obj=l_Object () (nd_var :pointer:Object obj=o)\n"
            "  nd_synchron :void (nd_var :pointer:Object obj=l_Object) {\n"
            "    nd_return :void tags=0x4 (nd_var :longint:int obj=count) (^nd_block)\n"
            "  }\n"
            "}");
  const DataFlow::MethodState& st = ControlFlow::RecoveredMethod();
  ASSERT_NE(st.syncRanges, nullptr);
  EXPECT_EQ(st.syncRanges->next, nullptr);
  EXPECT_EQ(st.tryGroups, nullptr);
  // The locked local is marked.
  bool marked = false;
  for (pcK::object_rec* o = Current()->proc->type->locals; o != nullptr; o = o->next)
    marked = marked || (Str(o->name) == "l_Object" && (o->xtags & 0x2000) != 0);
  EXPECT_TRUE(marked);
}

// Nested blocks lock two variables, and nothing inside the outer block
// assigns the outer lock: its release must unlock the outer object.
TEST_F(TryBlocks, NestedSynchronizedBlocksLockTheirOwnVariables) {
  const std::string body = Body("syncNested");
  auto lockAfter = [&](std::size_t from, std::size_t& at) {
    const std::string head = "nd_synchron :void (nd_var :pointer:Object obj=";
    at = body.find(head, from);
    if (at == std::string::npos) return std::string();
    const std::size_t name = at + head.size();
    return body.substr(name, body.find(')', name) - name);
  };
  std::size_t outerAt = 0, innerAt = 0;
  const std::string outer = lockAfter(0, outerAt);
  const std::string inner = lockAfter(outerAt + 1, innerAt);
  ASSERT_FALSE(outer.empty()) << body;
  ASSERT_FALSE(inner.empty()) << body;
  EXPECT_NE(outer, inner) << body;
  EXPECT_EQ(body.find("nd_assign :void obj=" + outer + " ", outerAt), std::string::npos) << body;
}

// A return after the statement reads what the finally left: the jumps to
// it stay jumps out of the try block instead of returns inside it.
TEST_F(TryBlocks, ReturnAfterFinallyReadsItsValueAfterIt) {
  for (const char* m : {"finallyChangesResult", "breakPastFinally", "nestedChangesResult"}) {
    const std::string body = Body(m);
    const std::size_t finally = body.find("nd_finally ");
    const std::size_t protectedEnd = body.find("\n    } {\n", finally);
    ASSERT_NE(protectedEnd, std::string::npos) << m << "\n" << body;
    const std::string inside = body.substr(finally, protectedEnd - finally);
    EXPECT_EQ(Occurrences(inside, "nd_return"), 0u) << m << "\n" << body;
    DataFlow::ClearTables();
    class_ = {};
    tr_test::enteredClass = module_;
  }
}

// The exception variables are numbered across the methods of a class.
TEST_F(TryBlocks, ExceptionVariablesNumberedAcrossMethods) {
  EXPECT_NE(Body("oneCatch").find("obj=&Exception0"), std::string::npos);
  DataFlow::ClearTables();
  tr_test::enteredClass = module_;
  const std::string second = Body("nested");
  EXPECT_NE(second.find("obj=&Exception1"), std::string::npos) << second;
  EXPECT_NE(second.find("obj=&Exception2"), std::string::npos) << second;
  EXPECT_EQ(second.find("obj=&Exception0"), std::string::npos) << second;
}

// Ifs are recovered only under a declared "DecompIfs" and only in methods
// without handlers, switches and loops.
TEST_F(TryBlocks, IfsOnlyUnderDecompIfsWithoutHandlers) {
  ClassInfo* ifs = ReadFresh(Fixture("ecj14g/classes/interp/Ifs.class"));
  ASSERT_NE(ifs, nullptr);
  ClassModel model({Fixture("ecj14g/classes")});
  auto lowered = [&](ClassInfo* cls, const char* method, bool decompIfs) {
    OptionLevel level({"UseDbgInfo"});
    if (decompIfs) xiEnv::config->NewOption(nc::Chars("DecompIfs"), true, -1);
    const std::string text = TreeText::Node(LowerStatic(cls, MethodIndex(cls, method)));
    DataFlow::ClearTables();
    return text;
  };
  tr_test::enteredClass = model.Enter("interp/Ifs");
  EXPECT_NE(lowered(ifs, "thenElse", false).find("nd_goto"), std::string::npos);
  tr_test::enteredClass = model.Enter("interp/Ifs");
  EXPECT_EQ(lowered(ifs, "thenElse", true).find("nd_goto"), std::string::npos);
  cls_ = ReadFresh(Fixture("ecj14g/classes/interp/Tries.class"));
  tr_test::enteredClass = model.Enter("interp/Tries");
  const std::string withHandlers = lowered(cls_, "returnInTry", true);
  EXPECT_NE(withHandlers.find("nd_goto"), std::string::npos) << withHandlers;
}

// A synchronized block at the very start of a method: the list begins
// with the first protected operator.
TEST_F(TryBlocks, SynchronizedAtTheMethodStart) {
  // aload_0 monitorenter | aload_0 monitorexit return | aload_0 monitorexit athrow
  HandBuilt h = Method({0x2a, 0xc2, 0x2a, 0xc3, 0xb1, 0x2a, 0xc3, 0xbf}, {{2, 5, 5, 0}}, "(Ljava/lang/Object;)V");
  OperatorDesc* first = nullptr;
  const std::string body = TreeText::Node(LowerStatic(h.cls, 0, &first));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->pc, 2);
  EXPECT_EQ(first->prev, nullptr);
  EXPECT_EQ(body,
            "nd_block :void () {\n"
            "  nd_synchron :void (nd_var :pointer:Object obj=p_Object) {\n"
            "    nd_return :void tags=0x4 () (^nd_block)\n"
            "  }\n"
            "}");
}

// The listing of a method after recovery shows its try statements and
// synchronized blocks with their parts.
TEST_F(TryBlocks, Listing) {
  struct Row {
    const char* method;
    const char* shown[3];
  };
  const Row rows[] = {
      {"twoCatches", {"try{", "catch (Ljava/lang/ArithmeticException; e){ (from 0)",
                      "catch (Ljava/lang/ArrayIndexOutOfBoundsException; e){ (from 0)"}},
      {"catchFinally", {"try{", "catch (Ljava/lang/ArithmeticException; e)", "finally{"}},
      {"syncInFinally", {"try{", "finally{", "synchronize("}},
  };
  for (const Row& r : rows) {
    OptionLevel level({"UseDbgInfo"});
    const std::size_t i = MethodIndex(cls_, r.method);
    pcK::object_rec* proc = StaticProc(Str(GetCPValue(cls_, cls_->methods[i].descriptorIndex)));
    OperatorDesc* first = MakeDataFlow(cls_, static_cast<std::int32_t>(i), tr_test::enteredClass);
    Current()->proc = proc;
    ControlFlow::ClassTranslation cl;
    ControlFlow::RecoverStructures(first, cl);
    const std::string text = Str(ControlFlow::MethodListing(first));
    for (const char* s : r.shown) EXPECT_NE(text.find(s), std::string::npos) << r.method << ": " << s << "\n" << text;
    // Nothing of the subroutine calls or the monitor operations is shown.
    EXPECT_EQ(text.find("JSR"), std::string::npos) << text;
    DataFlow::ClearTables();
    class_ = {};
    tr_test::enteredClass = module_;
  }
}

}  // namespace
