// The home and dependence queries of the selection heuristics, walking back
// from the uses of a variable to its definition.
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/tests/MachineFixture.h"

namespace x86_test {
namespace {

class QueriesTest : public MachineTest {
public:
  void SetUp() override {
    MachineTest::SetUp();
    StandardLocals();
  }
  BitVect::BitVect Set(std::int32_t l) {
    BitVect::BitVect s = BitVect::BitVectNewIn(&P().setHeap, P().setWidth, false);
    BitVect::BitVectIncl(s, l);
    return s;
  }
  // l := operand (o_store), in front of n's end.
  ir::Triade* StoreIn(std::int32_t n, std::int32_t l, std::int32_t v, std::int32_t constant) {
    ir::Triade* s = Def(ir::o_store, l, 1);
    if (v >= 0) Use(s->params[0], v);
    else Const(s->params[0], constant);
    s->writeSet = Set(l);
    ControlGraph::InsertTriadeBefore(P(), s, N(n).last);
    return s;
  }
  void Colour() {
    ControlGraph::FindLoops(P());
    Optimize::Init(P());
    Color::ColorVariables(P());
  }
};

// v lives in a; u is defined at the entry and used after a join; one branch
// stores into a.
TEST_F(QueriesTest, AStoreIntoTheHomeOnOneBranchSpoilsIt) {
  for (bool ownValue : {false, true}) {
    SCOPED_TRACE(ownValue ? "the store writes v's own value" : "the store writes another value");
    Fresh();
    StandardLocals();
    Build(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
    ir::Triade* load = Temp(ir::o_load, 1);
    Local(load->params[0], a);
    load->readSet = Set(a);
    ControlGraph::InsertTriadeBefore(P(), load, N(0).last);
    std::int32_t u = DefineIn(0, 1);
    StoreIn(1, a, ownValue ? load->res : -1, 7);
    UseIn(3, {u});
    Colour();
    std::int32_t v = load->res;
    ASSERT_TRUE(Color::IsColoured(P(), v));
    ASSERT_EQ(Color::ColorOf(P()).homes[static_cast<std::size_t>(v)].local, a);
    EXPECT_EQ(Color::HomeIntactAtUses(P(), v, u), ownValue);
    EXPECT_TRUE(Color::HomeIntactAtUses(P(), u, v));  // u is not coloured: no walk
  }
}

TEST_F(QueriesTest, AVariableWithoutUsesAnswersTrue) {
  Build(2, {{0, 1}});
  ir::Triade* load = Temp(ir::o_load, 1);
  Local(load->params[0], a);
  load->readSet = Set(a);
  ControlGraph::InsertTriadeBefore(P(), load, N(0).last);
  std::int32_t u = DefineIn(0, 1);
  StoreIn(1, a, -1, 7);
  Colour();
  EXPECT_TRUE(Color::HomeIntactAtUses(P(), load->res, u));
  EXPECT_TRUE(Color::DefMovableToUses(P(), load, u));
}

// x reads b before a loop; u is used in the loop's body, which then writes
// b: the walk back from the use crosses the back edge.
TEST_F(QueriesTest, AWriteLaterInTheLoopBodyKeepsADefinitionFromMoving) {
  Build(4, {{0, 1}, {1, 2}, {1, 3}, {2, 1}});
  ir::Triade* x = Temp(ir::o_load, 1);
  Local(x->params[0], b);
  x->readSet = Set(b);
  ControlGraph::InsertTriadeBefore(P(), x, N(0).last);
  std::int32_t u = DefineIn(0, 2);
  UseIn(2, {u});
  Colour();
  EXPECT_TRUE(Color::DefMovableToUses(P(), x, u));
  StoreIn(2, b, -1, 5);
  EXPECT_FALSE(Color::DefMovableToUses(P(), x, u));
}

}  // namespace
}  // namespace x86_test
