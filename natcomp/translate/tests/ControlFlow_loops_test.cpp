// Loop recovery on ecj -1.4 code: counting loops become FOR loops only
// where the FOR runs exactly the loop's iterations, other loops while and
// do-while loops, checked in the lowered trees.
#include "natcomp/frontend/jbcFront.h"
#include "natcomp/model/TreeText.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/tests/Translate_support.h"

namespace {

using namespace tr_test;
using namespace DataFlow;

class Loops : public TranslateTest {
protected:
  void SetUp() override {
    TranslateTest::SetUp();
    model_ = std::make_unique<ClassModel>(std::vector<std::string>{Fixture("ecj14g/classes")});
    model_->Enter("interp/Loops");
    cls_ = ReadFresh(Fixture("ecj14g/classes/interp/Loops.class"));
    ASSERT_NE(cls_, nullptr);
    jbcFront::currentLine = xiEnv::kNoLine;
  }

  // A procedure object whose type has a parameter object per descriptor.
  pcK::struct_rec* Proc(const char* param) {
    auto* proc = nc::New<pcK::object_rec>();
    proc->mode = pcK::ob_xproc;
    auto* type = nc::New<pcK::struct_rec>();
    type->mode = pcK::ty_proctype;
    proc->type = type;
    if (param != nullptr) {
      auto* o = nc::New<pcK::object_rec>();
      o->mode = pcK::ob_var;
      o->type = SigType(tr_test::enteredClass, nc::StrOf(param));
      type->members = o;
    }
    nc::Nil(Current())->proc = proc;
    return type;
  }

  // The method translated, its loops recovered, labelled, declared and
  // lowered.
  std::string Body(const char* method, const char* param, bool whileToFor = true) {
    OptionLevel level({"UseDbgInfo"});
    xiEnv::config->NewOption(nc::Chars("WhileToFor"), whileToFor, -1);
    OperatorDesc* first = MakeDataFlow(cls_, static_cast<std::int32_t>(MethodIndex(cls_, method)), tr_test::enteredClass);
    EXPECT_NE(first, nullptr);
    ControlFlow::BuildOperatorIndex(first);
    ControlFlow::ResolveJumpTargets(first);
    ControlFlow::Cycles();
    ControlFlow::AssignLabels(first);
    DeclareTemps(*Current(), Proc(param));
    return TreeText::Node(GenMethodBody(*Current(), first));
  }

  std::unique_ptr<ClassModel> model_;
  ClassInfo* cls_ = nullptr;
};

TEST_F(Loops, CountingLoopOverAnArray) {
  EXPECT_EQ(Body("belowLength", "[I"),
            "nd_block :void () {\n"
            "  nd_assign :void obj=s () (nd_value :longint:int =0)\n"
            "  nd_for :void obj=i (nd_node =1 (nd_value :longint:int =0) (nd_binary/sb_minus :longint:int "
            "(nd_unary/su_length :longint:int (nd_var :pointer obj=a)) (nd_value :longint:int =1))) {\n"
            "    nd_assign :void obj=s () (nd_binary/sb_plus :longint:int (nd_var :longint:int obj=s) (nd_index "
            ":longint:int (nd_deref :array_of (nd_var :pointer obj=a)) (nd_var :longint:int obj=i)))\n"
            "  }\n"
            "  nd_return :void tags=0x4 (nd_var :longint:int obj=s) (^nd_block)\n"
            "}");
}

// Each method's loops by kind, and the range of its FOR when it has one.
TEST_F(Loops, KindsOfLoops) {
  struct Row {
    const char* method;
    const char* param;
    int fors, whiles, repeats;
    const char* range;  // the FOR's range node, "" when none
  };
  const Row rows[] = {
      // i <= n goes on for ever with n = Integer.MAX_VALUE: the counter wraps.
      {"upToInclusive", "I", 0, 1, 0, ""},
      {"upToMaxValue", nullptr, 0, 1, 0, ""},
      // A compare with zero: the limit becomes the constant 1, or 0.
      {"downToOne", "I", 1, 0, 0, "(nd_node =-1 (nd_var :longint:int obj=n) (nd_value :longint:int =1))"},
      {"downToZero", "I", 1, 0, 0, "(nd_node =-1 (nd_var :longint:int obj=n) (nd_value :longint:int =0))"},
      {"belowConstant", nullptr, 1, 0, 0,
       "(nd_node =2 (nd_value :longint:int =0) (nd_binary/sb_minus :longint:int (nd_value :longint:int =10) "
       "(nd_value :longint:int =1)))"},
      {"nested", "[I", 1, 1, 0, ""},
      {"withContinue", "[I", 1, 0, 0, ""},
      // A local limit less one (plus one counting down) is computed only
      // once the loop's first test held: n is then no end of the int range.
      {"belowVariable", "I", 1, 0, 0,
       "(nd_node =1 (nd_var :longint:int obj=i) (nd_binary/sb_minus :longint:int (nd_var :longint:int obj=n) "
       "(nd_value :longint:int =1)))"},
      {"aboveVariable", "I", 1, 0, 0,
       "(nd_node =-1 (nd_var :longint:int obj=i) (nd_binary/sb_plus :longint:int (nd_var :longint:int obj=n) "
       "(nd_value :longint:int =1)))"},
      {"belowVariableLessOne", "I", 1, 0, 0,
       "(nd_node =1 (nd_var :longint:int obj=i) (nd_binary/sb_minus :longint:int (nd_binary/sb_minus :longint:int "
       "(nd_var :longint:int obj=n) (nd_value :longint:int =1)) (nd_value :longint:int =1)))"},
      {"aboveVariablePlusTwo", "I", 1, 0, 0,
       "(nd_node =-1 (nd_var :longint:int obj=i) (nd_binary/sb_plus :longint:int (nd_binary/sb_plus :longint:int "
       "(nd_var :longint:int obj=n) (nd_value :longint:int =2)) (nd_value :longint:int =1)))"},
      {"belowVariableTimesTwo", "I", 0, 1, 0, ""},
      {"belowVariableByTwo", "I", 0, 1, 0, ""},
      {"belowMinValue", nullptr, 0, 1, 0, ""},
      // The limit or the counter changes in the body, as a statement or
      // inside an expression; a break leaves early.
      {"limitChanged", "I", 0, 1, 0, ""},
      {"limitChangedInExpression", "I", 0, 1, 0, ""},
      {"counterInExpression", "[I", 0, 1, 0, ""},
      {"counterAssigned", "[I", 0, 1, 0, ""},
      {"withBreak", "[I", 0, 1, 0, ""},
      {"halve", "I", 0, 1, 0, ""},
      // ecj increments before the test of a do-while loop: no FOR.
      {"countedDo", nullptr, 0, 0, 1, ""},
      {"doStartsAtLimit", nullptr, 0, 0, 1, ""},
  };
  for (const Row& r : rows) {
    const std::string body = Body(r.method, r.param);
    EXPECT_EQ(Occurrences(body, "nd_for "), static_cast<std::size_t>(r.fors)) << r.method << "\n" << body;
    EXPECT_EQ(Occurrences(body, "nd_while "), static_cast<std::size_t>(r.whiles)) << r.method << "\n" << body;
    EXPECT_EQ(Occurrences(body, "nd_repeat "), static_cast<std::size_t>(r.repeats)) << r.method << "\n" << body;
    if (*r.range != '\0') {
      EXPECT_NE(body.find(r.range), std::string::npos) << r.method << "\n" << body;
    }
    // Inside a recovered loop only break, continue and ifs (not recovered
    // here) jump.
    const std::string m = r.method;
    const bool jumps = m == "withBreak" || m == "withContinue" || m == "counterAssigned" || m == "upToMaxValue";
    if (!jumps) {
      EXPECT_EQ(Occurrences(body, "nd_goto"), 0u) << r.method << "\n" << body;
    }
    DataFlow::ClearTables();
  }
}

// The counter gets its start, and the FOR over a local limit less one runs
// under the loop's own first test.
TEST_F(Loops, LocalLimitRunsUnderTheFirstTest) {
  EXPECT_EQ(Body("belowVariable", "I"),
            "nd_block :void () {\n"
            "  nd_assign :void obj=s () (nd_value :longint:int =0)\n"
            "  nd_assign :void obj=i () (nd_value :longint:int =0)\n"
            "  nd_if :void (nd_binary/sb_lss :boolean:boolean (nd_var :longint:int obj=i) (nd_var :longint:int obj=n)) "
            "(nd_node {\n"
            "    nd_for :void obj=i (nd_node =1 (nd_var :longint:int obj=i) (nd_binary/sb_minus :longint:int (nd_var "
            ":longint:int obj=n) (nd_value :longint:int =1))) {\n"
            "      nd_assign :void obj=s () (nd_binary/sb_plus :longint:int (nd_var :longint:int obj=s) (nd_var "
            ":longint:int obj=i))\n"
            "    }\n"
            "  })\n"
            "  nd_return :void tags=0x4 (nd_var :longint:int obj=s) (^nd_block)\n"
            "}");
}

TEST_F(Loops, ContinueEndsTheIteration) {
  const std::string body = Body("withContinue", "[I");
  // The continue jumps to the label at the end of the FOR's body.
  const std::size_t go = body.find("nd_goto :void tags=0x4 (->L1)");
  const std::size_t label = body.find("nd_label L1 :void");
  const std::size_t end = body.find("  }\n  nd_return");
  ASSERT_NE(go, std::string::npos) << body;
  EXPECT_LT(go, label) << body;
  EXPECT_LT(label, end) << body;
}

TEST_F(Loops, WithoutWhileToForLoopsStayWhileLoops) {
  const std::string body = Body("belowLength", "[I", false);
  EXPECT_EQ(Occurrences(body, "nd_for "), 0u) << body;
  EXPECT_EQ(Occurrences(body, "nd_while "), 1u) << body;
  EXPECT_EQ(Occurrences(body, "nd_goto"), 0u) << body;
}

}  // namespace
