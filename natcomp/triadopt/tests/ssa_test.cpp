// SSA construction and the loads and stores around it, on small graphs
// built for one behaviour each.
#include "natcomp/triadopt/ssa.h"

#include <string>
#include <vector>

#include "natcomp/triadopt/tests/ProgramFixture.h"

namespace triadopt_test {
namespace {

class SsaTest : public ProgramTest {
public:
  // The triads of node n with opcode op, in order.
  std::vector<ir::Triade*> Ops(std::int32_t n, std::uint8_t op) {
    std::vector<ir::Triade*> out;
    for (ir::Triade* t = N(n).first; t != nullptr; t = t->next)
      if (t->op == op) out.push_back(t);
    return out;
  }
  // The opcodes of node n, in order.
  std::vector<std::uint8_t> Opcodes(std::int32_t n) {
    std::vector<std::uint8_t> out;
    for (ir::Triade* t = N(n).first; t != nullptr; t = t->next) out.push_back(t->op);
    return out;
  }
  // A triad of node n that loads (o_load) or stores (o_store) local l.
  std::int32_t CountOf(std::int32_t n, std::uint8_t op, std::int32_t l) {
    std::int32_t k = 0;
    for (ir::Triade* t : Ops(n, op)) {
      std::int32_t named = op == ir::o_load ? t->params[0]->index : t->res;
      if (named == l) ++k;
    }
    return k;
  }
  ir::Triade* Ret(std::int32_t n, std::int32_t l = -1) {
    ir::Triade* t = Plain(ir::o_ret, l < 0 ? 0 : 1);
    if (l >= 0) Local(t->params[0], l);
    return Put(n, t);
  }
  ir::Triade* Goto(std::int32_t n, std::int32_t to) {
    ControlGraph::NewArc(P(), n, to, 0, 0);
    return Put(n, Plain(ir::o_goto, 0));
  }
  ir::Triade* Branch(std::int32_t n, std::int32_t x, std::int32_t y, std::int32_t first, std::int32_t second) {
    ir::Triade* t = Plain(ir::o_ifle, 2);
    Local(t->params[0], x);
    Local(t->params[1], y);
    ControlGraph::NewArc(P(), n, first, 0, 0);
    ControlGraph::NewArc(P(), n, second, 0, 0);
    return Put(n, t);
  }
  ir::Triade* Assign(std::int32_t n, std::int32_t l, std::int32_t x) {
    ir::Triade* t = Def(ir::o_assign, l, 1);
    Const(t->params[0], x);
    return Put(n, t);
  }
  // l2 := l + 1.
  ir::Triade* Use(std::int32_t n, std::int32_t l2, std::int32_t l) {
    ir::Triade* t = Def(ir::o_add, l2, 2);
    Local(t->params[0], l);
    Const(t->params[1], 1);
    return Put(n, t);
  }
  void Nodes(std::int32_t k) {
    for (std::int32_t i = 0; i < k; ++i) ControlGraph::AddNode(P());
  }
};

TEST_F(SsaTest, WithoutLocalsOnlyLoadsAndStoresAreReplaced) {
  FinishLocals();  // only the heap pseudo-locals...
  // ... which are locals too: a procedure without any has none at all.
  Fresh();
  P().setWidth = 0;
  Nodes(1);
  Put(0, Plain(ir::o_ret, 0));
  static std::string letters;
  letters.clear();
  ir::SetTraceObserver([](ir::Proc&, char letter, std::string_view) { letters += letter; });
  ssa::ConvertToSSA(P());
  ir::SetTraceObserver(nullptr);
  EXPECT_EQ(letters, "R");
  EXPECT_TRUE(P().liveIn.empty());
}

TEST_F(SsaTest, UseWithoutDefinitionBecomesEmpty) {
  StandardLocals();
  Nodes(3);
  Branch(0, p0, p1, 1, 2);
  Goto(1, 2);
  Use(2, b, a);  // a is never defined
  Ret(2, b);
  ToSSA();
  EXPECT_TRUE(Ops(2, ir::o_fi).empty());
  ir::Triade* add = Ops(2, ir::o_add).at(0);
  EXPECT_EQ(add->params[0]->kind, ir::pk_none);
}

TEST_F(SsaTest, NoFiInAReturnNodeForOtherLocals) {
  for (bool returnsA : {false, true}) {
    SCOPED_TRACE(returnsA);
    Fresh();
    StandardLocals();
    Nodes(4);
    Branch(0, p0, p1, 1, 2);
    Assign(1, a, 1);
    Assign(1, b, 1);
    Goto(1, 3);
    Assign(2, a, 2);
    Assign(2, b, 2);
    Goto(2, 3);
    Ret(3, returnsA ? a : -1);
    ToSSA();
    std::vector<ir::Triade*> fis = Ops(3, ir::o_fi);
    if (!returnsA) {
      EXPECT_TRUE(fis.empty());
    } else {
      ASSERT_EQ(fis.size(), 1u);
      EXPECT_EQ(P().vars[static_cast<std::size_t>(fis[0]->res)].origin, a);
    }
  }
}

TEST_F(SsaTest, PartialAccessesStayMemoryAccesses) {
  const struct {
    std::int32_t offset;
    std::uint8_t size;
    bool becomesAssign;
  } cases[] = {{0, 4, true}, {4, 4, false}, {0, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset * 10 + c.size);
    Fresh();
    StandardLocals();
    std::int32_t wide = AddLocal("w", ir::tc_int, 8);
    (void)wide;
    Nodes(1);
    Assign(0, a, 5);
    ir::Triade* t = Temp(ir::o_loadmem, 1, ir::tc_int, c.size);
    Addr(t->params[0], c.offset == 4 ? wide : a, c.offset);
    Put(0, t);
    Ret(0, a);
    ToSSA();
    EXPECT_EQ(t->op, c.becomesAssign ? ir::o_assign : ir::o_loadmem);
  }
}

TEST_F(SsaTest, CallInATryRegionKeepsEveryDefinedOwnLocalLive) {
  for (bool inTry : {true, false}) {
    SCOPED_TRACE(inTry);
    Fresh();
    StandardLocals();
    Nodes(2);
    Assign(0, a, 1);
    Assign(0, c, 3);
    Goto(0, 1);
    Put(1, Call(interp::kClobber, 0, inTry));
    Ret(1, b);
    ControlGraph::FindDominators(P());
    ssa::CalcLiveness(P());
    EXPECT_EQ(BitVect::BitVectIn(P().liveIn[1], a), inTry);
    EXPECT_EQ(BitVect::BitVectIn(P().liveIn[1], c), inTry);
    EXPECT_FALSE(BitVect::BitVectIn(P().liveIn[1], b));  // defined on no path
    ssa::FreeLiveAtTop(P());
  }
}

TEST_F(SsaTest, DeepNestingGrowsTheRenameStacks) {
  StandardLocals();
  const std::int32_t depth = 30;
  Nodes(depth + 1);
  for (std::int32_t i = 0; i < depth; ++i) {
    ir::Triade* t = Def(ir::o_add, a, 2);
    if (i == 0) Const(t->params[0], 0);
    else Local(t->params[0], a);
    Const(t->params[1], 1);
    Put(i, t);
    Goto(i, i + 1);
  }
  Ret(depth, a);
  interp::Outcome before = interp::Run(P(), {});
  ToSSA();
  EXPECT_EQ(interp::Run(P(), {}), before);
  EXPECT_EQ(before.value, static_cast<std::uint64_t>(depth));
}

TEST_F(SsaTest, TwoArcsFromOneNodeGiveTheFiAnOperandEach) {
  StandardLocals();
  Nodes(3);
  Assign(0, a, 1);
  Branch(0, p0, p1, 1, 2);
  Assign(1, a, 7);
  Branch(1, p0, p1, 2, 2);
  Ret(2, a);
  interp::Input in;
  in.params = {1, 0};
  interp::Outcome before = interp::Run(P(), in);
  ToSSA();
  std::vector<ir::Triade*> fis = Ops(2, ir::o_fi);
  ASSERT_EQ(fis.size(), 1u);
  EXPECT_EQ(fis[0]->params.size(), 3);
  EXPECT_EQ(fis[0]->params[1]->index, fis[0]->params[2]->index);
  EXPECT_EQ(interp::Run(P(), in), before);
}

// Loads and stores of locals around SSA form.

TEST_F(SsaTest, ParameterUsedTwiceIsLoadedOnce) {
  StandardLocals();
  Nodes(1);
  Use(0, a, p0);
  Use(0, b, p0);
  Ret(0, b);
  ToSSA();
  EXPECT_EQ(CountOf(0, ir::o_load, p0), 1);
  EXPECT_EQ(N(0).first->op, ir::o_load);
}

TEST_F(SsaTest, AddressTakenInOneArmReloadsAtThatArmsEnd) {
  for (bool bothArms : {false, true}) {
    SCOPED_TRACE(bothArms);
    Fresh();
    StandardLocals();
    Nodes(4);
    Branch(0, p0, p1, 1, 2);
    for (std::int32_t arm : {1, 2}) {
      Assign(arm, a, arm);
      if (arm == 1 || bothArms) {
        ir::Triade* call = Call(interp::kPoke, 1, false);
        Addr(call->params[1], a, 0);
        ir::SetResultNewVar(P(), call);
        Put(arm, call);
      }
      Goto(arm, 3);
    }
    Use(3, b, a);
    Use(3, c, a);
    Ret(3, b);
    ToSSA();
    if (!bothArms) {
      EXPECT_EQ(CountOf(1, ir::o_load, a), 1);
      EXPECT_EQ(Opcodes(1).back(), ir::o_goto);
      EXPECT_EQ(CountOf(2, ir::o_load, a), 0);
      EXPECT_EQ(CountOf(3, ir::o_load, a), 0);
    } else {
      EXPECT_EQ(CountOf(1, ir::o_load, a), 0);
      EXPECT_EQ(CountOf(2, ir::o_load, a), 0);
      EXPECT_EQ(CountOf(3, ir::o_load, a), 1);
    }
    // The call reads the home: the value is stored before it.
    EXPECT_EQ(CountOf(1, ir::o_store, a), 1);
  }
}

TEST_F(SsaTest, RecordsAreNeverLoadedOrStored) {
  StandardLocals();
  Nodes(1);
  ir::Triade* s = Plain(ir::o_storemem, 2);
  Addr(s->params[0], r, 4);
  Const(s->params[1], 9);
  Put(0, s);
  Put(0, Call(interp::kClobber, 0, false));
  ir::Triade* l = Def(ir::o_loadmem, a, 1);
  Addr(l->params[0], r, 4);
  Put(0, l);
  Ret(0, a);
  ToSSA();
  EXPECT_EQ(CountOf(0, ir::o_load, r) + CountOf(0, ir::o_store, r), 0);
}

TEST_F(SsaTest, PartialStoreThroughTheAddressStoresTheValueFirst) {
  // A store of the whole local through its address becomes an assignment
  // and needs no store before it; a smaller one writes part of the home,
  // which must hold the current value first and is stale after it.
  const struct {
    std::uint8_t size;
    std::int32_t stores, loads;
  } cases[] = {{4, 0, 0}, {2, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Fresh();
    StandardLocals();
    Nodes(1);
    Assign(0, a, 70000);
    ir::Triade* s = Plain(ir::o_storemem, 2, ir::tc_int, c.size);
    Addr(s->params[0], a, 0);
    Const(s->params[1], 1, c.size);
    Put(0, s);
    Ret(0, a);
    interp::Outcome before = interp::Run(P(), {});
    ToSSA();
    EXPECT_EQ(CountOf(0, ir::o_store, a), c.stores);
    EXPECT_EQ(CountOf(0, ir::o_load, a), c.loads);
    EXPECT_EQ(interp::Run(P(), {}), before);
  }
}

// A parameter read through its home in a loop and assigned later in the
// loop: dirty on the back edge, never loaded on the way in.  Storing the
// merged variable before the read would write an undefined value over the
// argument; the value is stored at the end of the loop instead.
TEST_F(SsaTest, LocalDirtyOnTheBackEdgeOnlyIsStoredThere) {
  StandardLocals();
  Nodes(3);
  Assign(0, a, 0);
  Assign(0, b, 0);
  Goto(0, 1);
  ir::Triade* half = Temp(ir::o_loadmem, 1, ir::tc_int, 2);
  Addr(half->params[0], p0, 0);
  Put(1, half);
  ir::Triade* wide = Def(ir::o_conv, a, 1);
  wide->opSize = 2;
  ir::ParVarUse(P(), wide->params[0], half->res);
  Put(1, wide);
  Assign(1, p0, 7);
  Use(1, b, b);
  Branch(1, b, p1, 1, 2);
  Ret(2, a);
  interp::Input in;
  in.params = {0x30005, 3};
  interp::Outcome before = interp::Run(P(), in);
  ASSERT_EQ(before.kind, "ret");
  ToSSA();
  EXPECT_EQ(interp::Run(P(), in), before);
  EXPECT_EQ(CountOf(1, ir::o_store, p0), 1);
  EXPECT_EQ(N(1).last->prev->op, ir::o_store);
}

TEST_F(SsaTest, OuterLocalIsStoredBeforeTheReturn) {
  StandardLocals();
  Nodes(1);
  Assign(0, o, 3);
  ir::Triade* ret = Ret(0);
  ToSSA();
  ASSERT_NE(ret->prev, nullptr);
  EXPECT_EQ(ret->prev->op, ir::o_store);
  EXPECT_EQ(ret->prev->res, o);
}

TEST_F(SsaTest, TrappingTriadsInATryRegionGetStoresOfEveryDirtyLocal) {
  StandardLocals();
  Nodes(3);
  Assign(0, a, 0);  // defined before the frame, as Java requires of what a handler reads
  ir::Triade* sj = Call(interp::kSetjmp, 0, true);
  ir::SetResultNewVar(P(), sj);
  Put(0, sj);
  ir::Triade* br = Plain(ir::o_ifeq, 2);
  ir::ParVarUse(P(), br->params[0], sj->res);
  Const(br->params[1], 0);
  Put(0, br);
  ControlGraph::NewArc(P(), 0, 1, 0, 0);
  ControlGraph::NewArc(P(), 0, 2, 0, 0);
  N(2).handlerEntry = true;
  Assign(1, a, 1);
  Assign(1, b, 2);
  ir::Triade* check = Plain(ir::o_chkge, 2);
  Local(check->params[0], p0);
  Const(check->params[1], 10);
  Put(1, check);
  Ret(1, a);
  Use(2, c, a);
  Ret(2, c);
  ToSSA();
  EXPECT_EQ(CountOf(1, ir::o_store, a), 1);
  EXPECT_EQ(CountOf(1, ir::o_store, b), 1);
  // The handler takes a from its home.
  EXPECT_EQ(CountOf(2, ir::o_load, a), 1);
  EXPECT_NE(Ops(2, ir::o_load).at(0)->flags & ssa::tf_keep, 0u);
}

TEST_F(SsaTest, AlwaysInMemoryLocalIsLoadedBeforeEachUseAndStoredAfterEachDefinition) {
  StandardLocals();
  Nodes(1);
  Assign(0, m, 1);
  Use(0, a, m);
  Assign(0, m, 2);
  Use(0, b, m);
  ir::Triade* t = Def(ir::o_add, c, 2);
  Local(t->params[0], a);
  Local(t->params[1], b);
  Put(0, t);
  Ret(0, c);
  ToSSA();
  EXPECT_EQ(CountOf(0, ir::o_load, m), 2);
  EXPECT_EQ(CountOf(0, ir::o_store, m), 2);
}

}  // namespace
}  // namespace triadopt_test
