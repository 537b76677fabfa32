// If/else recovery on ecj -1.4 code of methods without loops, switches and
// handlers: conditional jumps become nd_if statements with then and else
// parts and no jump or label is left.
#include "natcomp/frontend/jbcFront.h"
#include "natcomp/model/TreeText.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/tests/Structure_support.h"

namespace {

using namespace tr_test;
using namespace DataFlow;

class Ifs : public TranslateTest {
protected:
  void SetUp() override {
    TranslateTest::SetUp();
    model_ = std::make_unique<ClassModel>(std::vector<std::string>{Fixture("ecj14g/classes")});
    model_->Enter("interp/Ifs");
    cls_ = ReadFresh(Fixture("ecj14g/classes/interp/Ifs.class"));
    ASSERT_NE(cls_, nullptr);
    jbcFront::currentLine = xiEnv::kNoLine;
  }

  // The method translated with loops and ifs recovered, then lowered; the
  // parameters are ints.
  std::string Body(const char* method, int params) {
    OptionLevel level({"UseDbgInfo"});
    OperatorDesc* first = MakeDataFlow(cls_, static_cast<std::int32_t>(MethodIndex(cls_, method)), tr_test::enteredClass);
    EXPECT_NE(first, nullptr);
    ControlFlow::BuildOperatorIndex(first);
    ControlFlow::ResolveJumpTargets(first);
    ControlFlow::Cycles();
    EXPECT_FALSE(Current()->hasSwitchOrHandlers) << method;
    ControlFlow::Ifs();
    ControlFlow::AssignLabels(first);
    pcK::object_rec* proc = StaticProc("(" + std::string(static_cast<std::size_t>(params), 'I') + ")I");
    Current()->proc = proc;
    DeclareTemps(*Current(), proc->type);
    return TreeText::Node(GenMethodBody(*Current(), first));
  }

  std::unique_ptr<ClassModel> model_;
  ClassInfo* cls_ = nullptr;
};

TEST_F(Ifs, ThenAndElse) {
  EXPECT_EQ(Body("thenElse", 1),
            "nd_block :void () {\n"
            "  nd_if :void (nd_binary/sb_gtr :boolean:boolean tags=0x1000 (nd_var :longint:int obj=a) (nd_value :longint:int =0)) "
            "(nd_node {\n"
            "    nd_assign :void obj=r () (nd_value :longint:int =1)\n"
            "  } {\n"
            "    nd_assign :void obj=r () (nd_value :longint:int =2)\n"
            "  })\n"
            "  nd_return :void tags=0x4 (nd_var :shortint:byte obj=r) (^nd_block)\n"
            "}");
}

TEST_F(Ifs, ShapesLeaveNoJumps) {
  struct Row {
    const char* method;
    int params;
    int ifs;
  };
  const Row rows[] = {
      {"thenOnly", 1, 1}, {"returnElse", 1, 1}, {"nested", 2, 2}, {"both", 2, 2}, {"chain", 1, 3},
  };
  for (const Row& r : rows) {
    const std::string body = Body(r.method, r.params);
    EXPECT_EQ(Occurrences(body, "nd_if "), static_cast<std::size_t>(r.ifs)) << r.method << "\n" << body;
    EXPECT_EQ(Occurrences(body, "nd_goto"), 0u) << r.method << "\n" << body;
    EXPECT_EQ(Occurrences(body, "nd_label"), 0u) << r.method << "\n" << body;
    DataFlow::ClearTables();
  }
}

}  // namespace
