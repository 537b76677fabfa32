// Jumps into protected regions: gotos whose label lies inside a try block
// or a synchronized body they are not in become a dispatch through
// "&label" and a case at the start of the region, one region level per
// round; legal jumps stay as they are.
#include "natcomp/frontend/ExtraPass_internal.h"
#include "natcomp/frontend/tests/ClassModel_support.h"
#include "natcomp/model/TreeText.h"
#include "testsupport/TestSupport.h"

namespace cm_test {
namespace {

using pcK::node_rec;

class FixGotosTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetUpFrontEnd();
    Pool pool;
    FreshStore(pool);
    Errors()->log.clear();
    pcK::object_rec* module = pcO::NewModule(nc::Chars("t/C"));
    pcO::NewObject(proc_, pcK::ob_xproc);
    pcO::DupName(proc_, nc::Chars("m"));
    proc_->host = module->type;
    pcO::NewStructE(proc_->type, pcK::ty_proctype);
    proc_->type->obj = proc_;
  }

  static node_rec* Node(std::uint8_t mode, node_rec* l = nullptr, node_rec* r = nullptr) {
    node_rec* n = nullptr;
    pcO::NewNodeNoPos(n, mode);
    n->type = pcO::java.voidType;
    n->l = l;
    n->r = r;
    return n;
  }
  static node_rec* Chain(std::initializer_list<node_rec*> nodes) {
    node_rec* head = nullptr;
    node_rec** at = &head;
    for (node_rec* n : nodes) {
      *at = n;
      at = &n->next;
    }
    return head;
  }
  static node_rec* Goto(node_rec* label) {
    node_rec* g = Node(pcK::nd_goto, label);
    g->nflags = 0x4;
    return g;
  }
  // try { body } (no handlers) as the post-pass leaves it: a finally
  // around an except.
  static node_rec* Try(node_rec* body) { return Node(pcK::nd_finally, Node(pcK::nd_except, body)); }

  std::string Fix(node_rec* first) {
    ExtraPass::post::FixGotos(proc_, first);
    return TreeText::Statements(first);
  }

  pcK::object_rec* proc_ = nullptr;
};

TEST_F(FixGotosTest, GotoIntoATryBlock) {
  node_rec* label = Node(pcK::nd_label);
  node_rec* body = Chain({label, Node(pcK::nd_null)});
  node_rec* first = Chain({Goto(label), Try(body), Node(pcK::nd_null)});
  EXPECT_EQ(Fix(first),
            "nd_assign :void obj=&label () (nd_value :longint:int =1)\n"
            "nd_goto :void tags=0x4 (->L1)\n"
            "nd_assign :void obj=&label () (nd_value :longint:int =0)\n"
            "nd_label L1 :void\n"
            "nd_finally :void {\n"
            "  nd_except :void {\n"
            "    nd_case :void (nd_var :longint:int obj=&label) (nd_caselse :void (nd_node (nd_pair :longint:int =1 "
            "(nd_value :longint:int =1)) {\n"
            "      nd_goto :void tags=0x4 (->L2)\n"
            "    }))\n"
            "    nd_label L2 :void\n"
            "    nd_null :void\n"
            "  }\n"
            "}\n"
            "nd_null :void\n");
  EXPECT_EQ(Reports('w', 956), 1);
  pcK::object_rec* dispatch = proc_->type->locals;
  ASSERT_NE(dispatch, nullptr);
  EXPECT_EQ(dispatch->name->Text(), "&label");
  EXPECT_EQ(dispatch->next, nullptr);
}

TEST_F(FixGotosTest, LegalJumpsStay) {
  // Backward within the try block, out of it, and between labels at method
  // level.
  node_rec* inner = Node(pcK::nd_label);
  node_rec* outer = Node(pcK::nd_label);
  node_rec* before = Node(pcK::nd_label);
  node_rec* first = Chain({before, Try(Chain({inner, Goto(inner), Goto(outer)})), outer, Goto(before)});
  const std::string text = TreeText::Statements(first);
  EXPECT_EQ(Fix(first), text);
  EXPECT_EQ(Reports('w', 956), 0);
  EXPECT_EQ(proc_->type->locals, nullptr);
}

TEST_F(FixGotosTest, TwoLabelsOfOneTryShareItsDispatch) {
  node_rec* a = Node(pcK::nd_label);
  node_rec* b = Node(pcK::nd_label);
  node_rec* first = Chain({Goto(a), Goto(b), Try(Chain({a, Node(pcK::nd_null), b}))});
  const std::string text = Fix(first);
  EXPECT_EQ(Reports('w', 956), 1);
  // One dispatch label before the try, one case with two arms.
  std::size_t cases = 0, arms = 0;
  for (std::size_t at = text.find("nd_case :"); at != std::string::npos; at = text.find("nd_case :", at + 1)) ++cases;
  for (std::size_t at = text.find("nd_pair"); at != std::string::npos; at = text.find("nd_pair", at + 1)) ++arms;
  EXPECT_EQ(cases, 1u) << text;
  EXPECT_EQ(arms, 2u) << text;
}

TEST_F(FixGotosTest, NestedRegionsAreEnteredOneLevelPerRound) {
  // A goto into a try block inside a synchronized body: the synchronized
  // body is entered first, then the try block; both dispatch on "&label".
  node_rec* label = Node(pcK::nd_label);
  node_rec* sync = Node(pcK::nd_synchron, Node(pcK::nd_null), Chain({Node(pcK::nd_null), Try(Chain({label}))}));
  node_rec* first = Chain({Goto(label), sync});
  const std::string text = Fix(first);
  EXPECT_EQ(Reports('w', 956), 1);
  std::size_t cases = 0;
  for (std::size_t at = text.find("nd_case :void (nd_var :longint:int obj=&label)"); at != std::string::npos;
       at = text.find("nd_case :void (nd_var :longint:int obj=&label)", at + 1))
    ++cases;
  EXPECT_EQ(cases, 2u) << text;
  EXPECT_NE(text.find("nd_synchron"), std::string::npos);
  EXPECT_EQ(proc_->type->locals->next, nullptr) << "one dispatch variable";
}

TEST_F(FixGotosTest, ManyLabelsGrowTheTable) {
  std::vector<node_rec*> labels;
  node_rec* body = nullptr;
  for (int i = 0; i < 40; ++i) {
    node_rec* l = Node(pcK::nd_label);
    l->next = body;
    body = l;
    labels.push_back(l);
  }
  node_rec* first = Chain({Goto(labels[0]), Goto(labels[39]), Try(body)});
  const std::string text = Fix(first);
  EXPECT_NE(text.find("=40 (nd_value :longint:int =40)"), std::string::npos) << text;
}

}  // namespace
}  // namespace cm_test
