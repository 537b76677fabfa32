// The labeller and the reducer on trees built by hand: the cost and rule
// of every nonterminal (closure order, ties, forbidden nonterminals,
// impossible kids, address forming), and the order in which a reduction
// runs pre-actions, kids, source positions and actions, read from the
// calls the x86 rules' stand-ins record.
#include "natcomp/ir/Calc.h"
#include "natcomp/emit/Emit.h"
#include "natcomp/x86/Burg.h"
#include "natcomp/x86/tests/SelectFixture.h"

namespace x86_test {
namespace {

class BurgTest : public SelectTest {
protected:
  void SetUp() override {
    SelectTest::SetUp();
    StandardLocals();
    ControlGraph::AddNode(P());
  }

  // v := #x at the end of node 0.
  std::int32_t Var(std::int32_t x = 1, std::uint8_t size = 4) {
    ir::Triade* t = Put(0, Temp(ir::o_assign, 1, ir::tc_int, size));
    Const(t->params[0], x, size);
    return t->res;
  }
  // Node 0 ends, and the location table and the liveness the heuristics
  // read are made.
  void Prepare() {
    Put(0, Plain(ir::o_ret, 0, ir::tc_void, 0));
    ControlGraph::TopSort(P());
    Color::ComputeLiveness(P());
    Locations();
  }
  // A triad of node 0 over two operands, defining a variable.
  ir::Triade* Op2(std::uint8_t op, std::uint8_t cls = ir::tc_int, std::uint8_t size = 4) {
    return Put(0, Temp(op, 2, cls, size));
  }
};

TEST_F(BurgTest, IntegerConstantLeafThroughEveryChain) {
  ir::Triade* x = Op2(ir::o_add);
  Const(x->params[1], 5);
  TREE* k = LeafOf(x, 1);
  Prepare();
  Label(k);
  // The chain rules run as each cost is stored: reg (44) first, with imm
  // (2), ri, rmi, base and freg (209) from it and val, mem, stmt from
  // freg; addr directly (22) with the chain to reg not cheaper than 44,
  // which stays.  An integer constant has no x87 load of its own (181
  // takes real constants only: it loads the value as a real).
  EXPECT_EQ(Row(k), "stmt:176/283 reg:44/11 ri:3/0 rmi:4/0 mem:282/283 base:6/11 addr:22/0 val:199/283 "
                    "freg:209/212 imm:2/0");
}

TEST_F(BurgTest, RealConstantLeafLoadsOntoTheX87Stack) {
  ir::Triade* x = Op2(ir::o_add, ir::tc_float, 8);
  ir::ParReal(x->params[1], Calc::CalcNewReal(2.5, 8));
  TREE* k = LeafOf(x, 1);
  Prepare();
  Label(k);
  // The chain rules run as each cost is stored: freg (181) first, its
  // closure reaching val, mem, stmt; then reg (44) cheaper, imm (2) and
  // ri, rmi from it; addr directly (22).
  EXPECT_EQ(Row(k), "stmt:176/102 reg:44/11 ri:3/0 rmi:4/0 mem:282/102 base:6/11 addr:22/0 val:199/102 "
                    "freg:181/31 imm:2/0");
}

TEST_F(BurgTest, TiesKeepTheHigherRule) {
  std::int32_t a = Var(1), b = Var(2);
  ir::Triade* x = Op2(ir::o_add);
  Use(x->params[0], a);
  Use(x->params[1], b);
  x->flags |= ir::tf_checkOverflow;  // no lea and no address forms
  Prepare();
  TREE* t = Tree(x, LeafOf(x, 0), LeafOf(x, 1));
  Label(t);
  // 54 (reg, rmi) and 55 (rmi, reg) both cost 22: 55, tried first, stays.
  EXPECT_EQ(Row(t), "stmt:176/294 reg:55/22 ri:1/22 rmi:4/22 mem:282/294 base:6/22 addr:16/22 val:199/294 freg:209/223");
  EXPECT_EQ(Row(t->kid[0]), Row(t->kid[1]));
}

TEST_F(BurgTest, ForbiddenNonterminalKeepsWhatItsClosureDerived) {
  std::int32_t a = Var(1), b = Var(2);
  ir::Triade* x = Op2(ir::o_add);
  Use(x->params[0], a);
  Use(x->params[1], b);
  x->flags |= ir::tf_checkOverflow;
  ir::Triade* n = Put(0, Temp(ir::o_neg, 1));
  Use(n->params[0], x->res);
  Prepare();
  Loc(x->res).kind = RDefs::nt_val;  // chain 50 stores the register into the home
  TREE* t = Tree(x, LeafOf(x, 0), LeafOf(x, 1));
  Label(t);
  EXPECT_EQ(Row(t), "stmt:176/33 reg:55/22 ri:1/22 rmi:4/22 mem:282/33 base:6/22 addr:16/22 val:50/33 freg:179/64");
  t->forbid[RDefs::nt_reg] = 1;
  Label(t);
  // reg itself is impossible; what the closure derived from it stays, and
  // reducing val still goes through reg's recorded rule.
  EXPECT_EQ(Row(t), "stmt:176/33 ri:1/22 rmi:4/22 mem:282/33 base:6/22 addr:16/22 val:50/33 freg:179/64");
  EXPECT_EQ(t->rule[RDefs::nt_reg], 55);
  // A parent that takes rmi of it is labelled from the costs that stay.
  TREE* parent = Tree(n, t);
  Label(parent);
  EXPECT_EQ(parent->rule[RDefs::nt_reg], 69);
  EXPECT_EQ(parent->cost[RDefs::nt_reg], 22 + 22);
}

TEST_F(BurgTest, LeafNoRuleAcceptsMakesEveryParentImpossible) {
  ir::Triade* n = Put(0, Temp(ir::o_neg, 1));
  n->params[0]->kind = ir::pk_cplxconst;
  n->params[0]->size = 4;
  Prepare();
  TREE* leaf = LeafOf(n, 0);
  TREE* t = Tree(n, leaf);
  Label(t);
  EXPECT_EQ(Row(leaf), "");
  EXPECT_EQ(Row(t), "");
  // Reducing a goal the tree does not derive stops.
  EXPECT_EQ(graph_test::FailureCode([&] { Iselect_I::ReduceTree(P(), t, RDefs::nt_reg, 0); }), nc::kNoBranch);
}

TEST_F(BurgTest, ArgumentListsDeriveNothing) {
  ir::Triade* c = Put(0, Plain(ir::o_copy, 3, ir::tc_void, 0));
  Addr(c->params[0], a, 0);
  Addr(c->params[1], b, 0);
  Const(c->params[2], 4);
  Prepare();
  TREE* list = Tree(c, LeafOf(c, 0), LeafOf(c, 1), ir::o_arglist);
  TREE* t = Tree(c, list, LeafOf(c, 2));
  Label(t);
  EXPECT_EQ(Row(list), "");
  // Both addresses are frame addresses: rule 158, the count an immediate.
  EXPECT_EQ(t->rule[RDefs::nt_stmt], 158);
  EXPECT_EQ(t->cost[RDefs::nt_stmt], 11);
  EXPECT_EQ(graph_test::FailureCode([&] { Iselect_I::ReduceTree(P(), list, RDefs::nt_reg, 0); }), nc::kNoBranch);
}

TEST_F(BurgTest, AddressFormingOfATemporaryPlusConstant) {
  std::int32_t v = Var(1);
  ir::Triade* x = Op2(ir::o_add);
  Use(x->params[0], v);
  Const(x->params[1], 4);
  ir::Triade* m = Op2(ir::o_mul);
  Use(m->params[0], v);
  Const(m->params[1], 4);
  Prepare();
  TREE* t = Tree(x, LeafOf(x, 0), LeafOf(x, 1));
  Label(t);
  // x + 4 of a 4-byte temporary without trap mark: an address at no cost
  // (23), and lea when wanted in a register (36).
  EXPECT_EQ(t->rule[RDefs::nt_addr], 23);
  EXPECT_EQ(t->cost[RDefs::nt_addr], 0);
  EXPECT_EQ(t->rule[RDefs::nt_reg], 36);
  EXPECT_EQ(t->cost[RDefs::nt_reg], 11);
  // With a trap mark: an add (54), the address only from its register.
  x->flags |= ir::tf_checkOverflow;
  Label(t);
  EXPECT_EQ(t->rule[RDefs::nt_reg], 54);
  EXPECT_EQ(t->rule[RDefs::nt_addr], 16);
  EXPECT_EQ(t->cost[RDefs::nt_addr], 22);
  // x * 4: lea with a scaled index for a register (26); x * 9: base plus
  // index of the same register (25), which is no scaled index.
  TREE* mt = Tree(m, LeafOf(m, 0), LeafOf(m, 1));
  Label(mt);
  EXPECT_EQ(mt->rule[RDefs::nt_reg], 26);
  EXPECT_EQ(mt->cost[RDefs::nt_reg], 21);
  m->params[1]->val = Calc::CalcNewInt(9, 4);
  Label(mt);
  EXPECT_EQ(mt->rule[RDefs::nt_addr], 25);
  EXPECT_EQ(mt->cost[RDefs::nt_addr], 10);
  EXPECT_GE(mt->cost[RDefs::nt_index], RDefs::kImpossible);
}

// The bound check of an array element read, i <u length: compared with the
// length in memory or in a register, the rule that compares the other way
// round wins the tie, and the check gets the condition under which it
// passes for the order it compares in (above, 7, for length against i).
TEST_F(BurgTest, BoundCheckOfAnArrayElementRead) {
  r386::StandIn::record = true;
  std::int32_t i = Var(3), n = Var(10);
  ir::Triade* len = Put(0, Temp(ir::o_loadmem, 1));
  Addr(len->params[0], a, 0);
  ir::Triade* inMem = Put(0, Plain(ir::o_chkgeu, 2));
  Use(inMem->params[0], i);
  Use(inMem->params[1], len->res);
  ir::Triade* inReg = Put(0, Plain(ir::o_chkgeu, 2));
  Use(inReg->params[0], i);
  Use(inReg->params[1], n);
  Prepare();
  struct Case {
    const char* name;
    TREE* t;
    std::uint16_t rule;
  } cases[] = {
      {"length in memory", Tree(inMem, LeafOf(inMem, 0), Tree(len, LeafOf(len, 0))), 145},
      {"length in a register", Tree(inReg, LeafOf(inReg, 0), LeafOf(inReg, 1)), 143},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Label(c.t);
    EXPECT_EQ(c.t->rule[RDefs::nt_stmt], c.rule) << Row(c.t);
    EXPECT_EQ(c.t->cost[RDefs::nt_stmt], 11);
    r386::StandIn::calls.clear();
    Iselect_I::ReduceTree(P(), c.t, RDefs::nt_stmt, 0);
    ASSERT_FALSE(r386::StandIn::calls.empty());
    const std::string& last = r386::StandIn::calls.back();
    EXPECT_EQ(last.rfind("CheckTrap(", 0), 0u) << last;
    EXPECT_EQ(last.substr(last.size() - 5), ",7,7)") << last;
  }
}

// An emitter that records the source positions the reducer gives it.
class PositionRecorder : public Emit::SelfRec {
public:
  void SetPos(const xiEnv::TPOS& pos) override {
    if (!pos.PosLineIsNull()) r386::StandIn::calls.push_back("@" + std::to_string(pos.line));
  }
};

TEST_F(BurgTest, ReductionOrder) {
  PositionRecorder recorder;
  r386::Emitter(P()) = &recorder;
  r386::StandIn::record = true;
  auto at = [&](ir::Triade* t, std::int32_t l) {
    t->pos = xiEnv::TPOS(l, 1, 1);
    return t;
  };
  // s := c << (v + 1), the shift by a computed count: its pre-action hints
  // ECX for the count before the count is computed.
  std::int32_t v = Var(1), c = Var(3);
  ir::Triade* inc = at(Op2(ir::o_add), 10);
  Use(inc->params[0], v);
  Const(inc->params[1], 1);
  ir::Triade* sh = at(Op2(ir::o_shl), 11);
  Use(sh->params[0], c);
  Use(sh->params[1], inc->res);
  Prepare();
  inc->flags |= ir::tf_checkOverflow;
  TREE* count = Tree(inc, LeafOf(inc, 0), LeafOf(inc, 1));
  TREE* t = Tree(sh, LeafOf(sh, 0), count, ir::o_shift);
  Label(t);
  ASSERT_EQ(t->rule[RDefs::nt_reg], 85);
  Iselect_I::ReduceTree(P(), t, RDefs::nt_reg, 0);
  // The hint first; the interior kid (the count, reduced for rmi through
  // the chain rules 4 and 1, each giving its position again) before the
  // leaf kid c, which a register variable gives without code; each triad's
  // position before its action.
  std::vector<std::string> want = {"HintReg(o_add:v" + std::to_string(inc->res) + ",1)",
                                   "@10",
                                   "BinOpToReg(o_add:v" + std::to_string(inc->res) + ",v" + std::to_string(v) + ",#1)",
                                   "@10",
                                   "@10",
                                   "@11",
                                   "ShiftToReg(o_shl:v" + std::to_string(sh->res) + ",v" + std::to_string(c) + ",o_add:v" +
                                       std::to_string(inc->res) + ")"};
  std::vector<std::string> got;
  for (const std::string& s : r386::StandIn::calls)
    if (s.rfind("HintReg", 0) == 0 || s[0] == '@' || s.rfind("BinOpToReg", 0) == 0 || s.rfind("ShiftToReg", 0) == 0)
      got.push_back(s);
  EXPECT_EQ(got, want);
  r386::Emitter(P()) = &r386::Trial(P());
}

TEST_F(BurgTest, LeafKidsLastExceptUnderFloatingOperations) {
  r386::StandIn::record = true;
  // #5 - (v * 3): rule 63 takes the constant in a register (kid 0, a leaf:
  // LoadConstToReg) and the product (kid 1); the product comes first.
  std::int32_t v = Var(1);
  ir::Triade* m = Op2(ir::o_mul);
  Use(m->params[0], v);
  Const(m->params[1], 3);
  m->flags |= ir::tf_checkOverflow;
  ir::Triade* s = Op2(ir::o_sub);
  Const(s->params[0], 5);
  Use(s->params[1], m->res);
  s->flags |= ir::tf_checkOverflow;
  Prepare();
  TREE* t = Tree(s, LeafOf(s, 0), Tree(m, LeafOf(m, 0), LeafOf(m, 1)));
  Label(t);
  ASSERT_EQ(t->rule[RDefs::nt_reg], 63);
  Iselect_I::ReduceTree(P(), t, RDefs::nt_reg, 0);
  auto index = [&](const char* name) {
    for (std::size_t i = 0; i < r386::StandIn::calls.size(); ++i)
      if (r386::StandIn::calls[i].rfind(name, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  EXPECT_LT(index("MulByConst"), index("LoadConstToReg"));
  // Without the kid-order flag, in rule order.
  r386::StandIn::calls.clear();
  Iselect_I::Selection(P()).kidOrder = false;
  Iselect_I::ReduceTree(P(), t, RDefs::nt_reg, 0);
  Iselect_I::Selection(P()).kidOrder = true;
  EXPECT_GT(index("MulByConst"), index("LoadConstToReg"));
}

TEST_F(BurgTest, ChainRuleReducesTheSameNodeTwice) {
  r386::StandIn::record = true;
  ir::Triade* x = Op2(ir::o_add);
  Const(x->params[1], 7);
  Prepare();
  TREE* k = LeafOf(x, 1);
  Label(k);
  // base of a constant: 6 (base from reg) over 44 (reg from the leaf).
  Iselect_I::Selection(P()).recordSelection = false;
  Iselect_I::ReduceTree(P(), k, RDefs::nt_base, 0);
  std::vector<std::string> want = {"SetNodePos(#7)", "LoadConstToReg(#7,4)", "RegAsBase(#7)"};
  EXPECT_EQ(r386::StandIn::calls, want);
  EXPECT_EQ(k->goal, RDefs::nt_base);
}

}  // namespace
}  // namespace x86_test
