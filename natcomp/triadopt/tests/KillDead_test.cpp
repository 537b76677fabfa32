// Dead-code removal: what goes, what stays, and which warnings it gives.
#include "natcomp/triadopt/KillDead.h"

#include "natcomp/ir/irDump.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/triadopt/tests/ProgramFixture.h"

namespace triadopt_test {
namespace {

class KillDeadTest : public ProgramTest {
public:
  static xiEnv::TPOS Line(std::int32_t line) { return xiEnv::TPOS(line, 0, 1); }

  std::int32_t Count(std::uint8_t op) {
    std::int32_t k = 0;
    for (std::int32_t n = 0; n < P().nNodes; ++n)
      if (N(n).alive)
        for (ir::Triade* t = N(n).first; t != nullptr; t = t->next)
          if (t->op == op) ++k;
    return k;
  }
  std::vector<std::int32_t> Warnings() {
    std::vector<std::int32_t> w;
    for (const auto& m : errors.messages)
      if (m.kind == 'w') w.push_back(m.pos.line * 1000 + m.number);
    return w;
  }
  void Run() {
    ToSSA();
    ssa::FreeLiveAtTop(P());
    errors.messages.clear();
    KillDead::KillDeadCode(P());
    Verify("KillDeadCode");
  }
  ir::Triade* Ret(std::int32_t n, std::int32_t l) {
    ir::Triade* t = Plain(ir::o_ret, l < 0 ? 0 : 1);
    if (l >= 0) Local(t->params[0], l);
    return Put(n, t);
  }
  ir::Triade* Assign(std::int32_t n, std::int32_t l, std::int32_t x, std::int32_t line) {
    ir::Triade* t = Def(ir::o_assign, l, 1);
    Const(t->params[0], x);
    if (line > 0) t->pos = Line(line);
    return Put(n, t);
  }
};

TEST_F(KillDeadTest, UnreadAssignmentGoesWithAWarning) {
  StandardLocals();
  ControlGraph::AddNode(P());
  Assign(0, a, 1, 12);
  Assign(0, b, 2, 13);
  Ret(0, b);
  Run();
  EXPECT_EQ(Count(ir::o_assign), 1);
  EXPECT_EQ(Warnings(), std::vector<std::int32_t>{12900});
}

TEST_F(KillDeadTest, UnusedCallResultKeepsTheCallWithoutAWarning) {
  StandardLocals();
  ControlGraph::AddNode(P());
  ir::Triade* call = Call(interp::kObserve, 2, false);
  Const(call->params[1], 1);
  Const(call->params[2], 2);
  ir::SetResultNewVar(P(), call);
  call->pos = Line(5);
  Put(0, call);
  ir::Triade* copy = Def(ir::o_assign, a, 1);
  ir::ParVarUse(P(), copy->params[0], call->res);
  copy->pos = Line(5);
  Put(0, copy);
  Ret(0, -1);
  Run();
  EXPECT_EQ(Count(ir::o_call), 1);
  EXPECT_EQ(Count(ir::o_assign), 0);
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(KillDeadTest, UnusedArmsAndTheirBranchDisappear) {
  StandardLocals();
  for (int i = 0; i < 4; ++i) ControlGraph::AddNode(P());
  ir::Triade* br = Plain(ir::o_ifle, 2);
  Local(br->params[0], p0);
  Local(br->params[1], p1);
  Put(0, br);
  ControlGraph::NewArc(P(), 0, 1, 0, 0);
  ControlGraph::NewArc(P(), 0, 2, 0, 0);
  for (std::int32_t arm : {1, 2}) {
    Assign(arm, a, arm, 0);
    Put(arm, Plain(ir::o_goto, 0));
    ControlGraph::NewArc(P(), arm, 3, 0, 0);
  }
  Ret(3, p0);
  Run();
  EXPECT_EQ(Count(ir::o_ifle), 0);
  EXPECT_EQ(Count(ir::o_assign), 0);
  EXPECT_EQ(Succs(0), std::vector<std::int32_t>{3});
}

TEST_F(KillDeadTest, EndlessLoopStaysWithoutItsArithmetic) {
  StandardLocals();
  for (int i = 0; i < 2; ++i) ControlGraph::AddNode(P());
  Put(0, Plain(ir::o_goto, 0));
  ControlGraph::NewArc(P(), 0, 1, 0, 0);
  ir::Triade* add = Def(ir::o_add, a, 2);
  Local(add->params[0], p0);
  Const(add->params[1], 1);
  Put(1, add);
  Put(1, Plain(ir::o_goto, 0));
  ControlGraph::NewArc(P(), 1, 1, 0, 0);
  Run();
  EXPECT_EQ(Count(ir::o_add), 0) << irDump::Render(P(), 'o', "after");
  EXPECT_EQ(Succs(1), std::vector<std::int32_t>{1});
}

TEST_F(KillDeadTest, WhatStaysAlthoughItsValueIsUnused) {
  const struct {
    const char* name;
    std::uint8_t op;
    std::uint64_t flags;
    bool kept;
  } cases[] = {
      {"null check", ir::o_chknil, 0, true},
      {"trap-marked arithmetic", ir::o_add, ir::tf_mayTrap, true},
      {"trap-marked arithmetic, marks alone do not keep", ir::o_add, ir::tf_mayTrap | ssa::tf_trapsDontKeep, false},
      {"plain arithmetic", ir::o_add, 0, false},
      {"arithmetic marked always kept", ir::o_add, ssa::tf_alwaysKept, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    StandardLocals();
    ControlGraph::AddNode(P());
    ir::Triade* t = Temp(c.op, c.op == ir::o_chknil ? 1 : 2, c.op == ir::o_chknil ? ir::tc_ref : ir::tc_int, 4);
    Local(t->params[0], c.op == ir::o_chknil ? p0 : p1);
    if (c.op == ir::o_chknil) {
      P().locals[static_cast<std::size_t>(p0)].typeClass = ir::tc_ref;
      Local(t->params[0], p0);
    } else {
      Const(t->params[1], 3);
    }
    t->flags |= c.flags | ssa::tf_outsideTry;
    Put(0, t);
    Ret(0, -1);
    Run();
    EXPECT_EQ(Count(c.op), c.kept ? 1 : 0);
  }
}

TEST_F(KillDeadTest, ReadOfAnAlwaysInMemoryLocalStays) {
  StandardLocals();
  ControlGraph::AddNode(P());
  ir::Triade* t = Temp(ir::o_add, 2);
  Local(t->params[0], m);
  Const(t->params[1], 1);
  Put(0, t);
  Ret(0, -1);
  Run();
  // The load of the local from its home stays; the sum goes.
  EXPECT_EQ(Count(ir::o_load), 1);
  EXPECT_EQ(Count(ir::o_add), 0);
}

TEST_F(KillDeadTest, NoWarningWithoutAPositionOrWhenSilent) {
  StandardLocals();
  ControlGraph::AddNode(P());
  Assign(0, a, 1, 0);
  ir::Triade* silent = Assign(0, b, 2, 20);
  silent->flags |= ir::tf_silent;
  Ret(0, -1);
  Run();
  EXPECT_EQ(Count(ir::o_assign), 0);
  EXPECT_TRUE(Warnings().empty());
}

}  // namespace
}  // namespace triadopt_test
