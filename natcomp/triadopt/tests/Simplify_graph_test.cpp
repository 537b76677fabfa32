// The simplifier's driver, its general rules and warnings, the goto and
// return rules, redundant triads and conditional moves.
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/tests/DefsFixture.h"
#include "natcomp/triadopt/tests/SimplifyFixture.h"

namespace triadopt_test {
namespace {

using ir::tc_float;
using ir::tc_int;


class GraphSimplifyTest : public SimplifyTest {
public:
  static xiEnv::TPOS Line(std::int32_t line) { return xiEnv::TPOS(line, 0, 1); }
  std::vector<int> Warnings() const {
    std::vector<int> w;
    for (const backend_test::Reported& m : errors.messages)
      if (m.kind == 'w') w.push_back(m.number);
    return w;
  }
};

TEST_F(GraphSimplifyTest, NothingToSimplifyRunsOneRound) {
  Begin({kInt, kInt});
  ir::Triade* a = Op(0, ir::o_mul, tc_int, 4, {L(X(0)), L(X(1))});
  Ret(0, T(a), tc_int, 4);
  Prepare();
  Simplify();
  EXPECT_EQ(P().opt.rounds, 1);
  EXPECT_EQ(P().opt.sweeps, 1);
  EXPECT_EQ(P().opt.redundancyWalks, 1);
}

TEST_F(GraphSimplifyTest, EveryRuleIsInTheTable) {
  for (std::uint8_t op : {ir::o_add, ir::o_mul, ir::o_ifeq, ir::o_ifle, ir::o_conv, ir::o_chklt, ir::o_goto, ir::o_fi})
    EXPECT_NE(Optimize::RuleOf(op), Optimize::RuleOf(ir::o_inv)) << ir::opNames[op];
}

// The warnings of the simplifier, each on the fixture that gives it; a
// silent triad or one without a line reports nothing.
TEST_F(GraphSimplifyTest, Warnings) {
  struct Row {
    const char* name;
    std::function<ir::Triade*(GraphSimplifyTest&)> build;  // the triad to mark silent or position-less
    int warning;
    bool returned = false;  // the triad's result is returned
  };
  const std::vector<Row> rows = {
      {"900 dead triad deleted",
       [](GraphSimplifyTest& f) { return f.Set(0, f.X(1), T(f.Op(0, ir::o_add, tc_int, 4, {L(f.X(0)), I(1)}))); }, 900},
      {"901 unused result kept because it may trap",
       [](GraphSimplifyTest& f) {
         ir::Triade* d = f.Op(0, ir::o_slash, tc_int, 4, {L(f.X(0)), L(f.X(1))});
         d->flags |= ir::tf_mayTrap;
         return d;
       },
       901},
      {"903 unused call result kept",
       [](GraphSimplifyTest& f) {
         ir::Triade* c = f.Op(0, ir::o_call, tc_int, 4, {Opnd{}, L(f.X(0))});
         f.ProcOperand(c->params[0], interp::kObserve);
         c->flags |= 1ull << 18;
         return c;
       },
       903},
      {"904 call without effect deleted",
       [](GraphSimplifyTest& f) {
         ir::Triade* c = f.Op(0, ir::o_call, tc_int, 4, {Opnd{}, L(f.X(0))});
         f.ProcOperand(c->params[0], interp::kObserve);
         c->flags |= 1ull << 15 | 1ull << 18;
         return c;
       },
       904},
      {"912 division by zero",
       [](GraphSimplifyTest& f) { return f.Op(0, ir::o_slash, tc_int, 4, {L(f.X(0)), I(0)}); }, 912, true},
      {"913 index check that always fails",
       [](GraphSimplifyTest& f) {
         ir::Triade* c = f.Stmt(0, ir::o_chklt, tc_int, 4, {I(1), I(2)});
         c->flags |= 1ull << 5;
         return c;
       },
       913},
      {"914 check that always fails",
       [](GraphSimplifyTest& f) { return f.Stmt(0, ir::o_chklt, tc_int, 4, {I(1), I(2)}); }, 914},
      {"315 null check of NIL",
       [](GraphSimplifyTest& f) {
         ir::Triade* c = f.Stmt(0, ir::o_chknil, ir::tc_ref, 4, {Opnd{}});
         ir::ParZero(c->params[0]);
         return c;
       },
       315},
  };
  for (const Row& r : rows) {
    for (int variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE(std::string(r.name) + (variant == 1 ? " silent" : variant == 2 ? " without a line" : ""));
      Begin({kInt, kInt});
      ir::Triade* t = r.build(*this);
      Ret(0, r.returned ? T(t) : I(0), tc_int, 4);
      if (variant != 2) t->pos = Line(12);
      if (variant == 1) t->flags |= ir::tf_silent;
      errors.messages.clear();
      ControlGraph::KillUnreachableNodes(P(), false);
      ToSSA();
      Optimize::OptimizeGraph(P());
      Verify("OptimizeGraph");
      std::vector<int> got = Warnings();
      if (variant == 0) {
        ASSERT_EQ(got.size(), 1u) << Dump();
        EXPECT_EQ(got[0], r.warning);
        EXPECT_EQ(errors.messages[0].pos.line, 12);
      } else {
        EXPECT_TRUE(got.empty()) << got[0];
      }
    }
  }
}

// The trap codes that no rule here makes report their warnings through
// MakeError too.
TEST_F(GraphSimplifyTest, WarningsOfTheOtherTrapCodes) {
  for (auto [code, warning] : {std::pair{7, 910}, std::pair{5, 911}, std::pair{8, 916}}) {
    Begin({kInt});
    ir::Triade* t = Op(0, ir::o_add, tc_int, 4, {L(X(0)), I(1)});
    t->pos = Line(3);
    Ret(0, T(t), tc_int, 4);
    Prepare();
    errors.messages.clear();
    Optimize::MakeError(P(), t, code);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], warning);
  }
}

// Warning 915: a use of an undefined value in a procedure with exception
// regions.
TEST_F(GraphSimplifyTest, UndefinedUseInAProcedureWithExceptionRegions) {
  Begin({kInt});
  P().obj = model_test::NewObject(pcK::ob_proc, "f");
  P().obj->marks |= 0x40000;
  ir::Triade* t = Op(0, ir::o_add, tc_int, 4, {L(X(0)), Opnd{}});
  t->pos = Line(4);
  Ret(0, T(t), tc_int, 4);
  ControlGraph::KillUnreachableNodes(P(), false);
  ToSSA();
  errors.messages.clear();
  Optimize::OptimizeGraph(P());
  Verify("OptimizeGraph");
  ASSERT_EQ(Warnings().size(), 1u) << Dump();
  EXPECT_EQ(Warnings()[0], 915);
  EXPECT_EQ(Count(ir::o_trap), 1);
}

// Warning 902: a decided branch whose removed arc carries source code; a
// select whose condition is proved.
TEST_F(GraphSimplifyTest, DecidedBranchWarns902) {
  Begin({kInt});
  std::int32_t yes = NewNode(), no = NewNode();
  ir::Triade* t = Stmt(0, ir::o_ifle, tc_int, 4, {I(1), I(2)});
  t->pos = Line(7);
  Arc(0, yes);
  Arc(0, no);
  Ret(yes, I(10), tc_int, 4);
  Ret(no, I(20), tc_int, 4);
  Prepare();
  errors.messages.clear();
  Simplify();
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(Warnings()[0], 902);
}

// Warnings 904 and 1904: an unused call of String.indexOf(String, int)
// without other effects.
TEST_F(GraphSimplifyTest, UnusedIndexOfCall) {
  std::vector<pcK::object_rec*> savedMods = pcK::mods;
  std::int32_t savedCount = pcK::mod_cnt;
  model_test::JavaClass str = defs_test::AddClass("java/lang/String");
  str.record->obj->name = nc::StrOf("java/lang/String");
  pcK::object_rec* m = model_test::NewObject(pcK::ob_xproc, "indexOf");
  m->mno = str.module->mno;
  m->host = str.record;
  pcK::struct_rec* type = pcK::NewStruct(pcK::ty_proctype);
  type->base = pcK::std_types.longint_type;
  type->obj = m;
  type->lang = 8;
  m->type = type;
  m->lang = 8;
  auto param = [&](const char* name, pcK::struct_rec* t) {
    pcK::object_rec* p = model_test::NewObject(pcK::ob_var, name);
    p->type = t;
    p->host = type;
    p->lev = 1;
    return p;
  };
  type->members = param("&&ee", defs_test::TypeOf(pcK::ty_pointer, pcK::std_types.void_type, 0, 1));
  type->members->next = param("this", str.pointer);
  type->members->next->next = param("s", str.pointer);
  type->members->next->next->next = param("i", pcK::std_types.longint_type);
  opProcs::Ini();
  std::int16_t n = opProcs::new_proc(m);
  ASSERT_TRUE(opE::IsIndexOf(m));
  Begin({kInt});
  ir::Triade* c = Op(0, ir::o_call, tc_int, 4, {Opnd{}, L(X(0))});
  ProcOperand(c->params[0], n);
  c->flags |= 1ull << 14 | 1ull << 15 | 1ull << 18;
  c->pos = Line(9);
  Ret(0, I(0), tc_int, 4);
  ControlGraph::KillUnreachableNodes(P(), false);
  ToSSA();
  errors.messages.clear();
  Optimize::OptimizeGraph(P());
  EXPECT_EQ(Warnings(), (std::vector<int>{904, 1904}));
  EXPECT_EQ(Count(ir::o_call), 0);
  opProcs::Exi();
  pcK::mods = savedMods;
  pcK::mod_cnt = savedCount;
}

// ---------------------------------------------------------------------------
// Gotos and returns

TEST_F(GraphSimplifyTest, GotoToASinglePredecessorMerges) {
  Begin({kInt});
  std::int32_t b = NewNode();
  ir::Triade* a = Op(0, ir::o_mul, tc_int, 4, {L(X(0)), I(3)});
  Goto(0, b);
  Ret(b, T(a), tc_int, 4);
  Prepare();
  Simplify();
  EXPECT_FALSE(N(b).alive);
  EXPECT_TRUE(P().domValid);
}

TEST_F(GraphSimplifyTest, EmptyNodeBeforeAJoinIsBypassed) {
  // 0 branches to 1 and 2; 1 holds only a goto to 3 (the join, with a
  // phi); 2 jumps to 3 after an assignment.
  Begin({kInt, kInt});
  std::int32_t n1 = NewNode(), n2 = NewNode(), n3 = NewNode(), n4 = NewNode();
  Stmt(0, ir::o_ifle, tc_int, 4, {L(X(0)), I(0)});
  Arc(0, n1);
  Arc(0, n4);
  Stmt(n4, ir::o_ifeq, tc_int, 4, {L(X(1)), I(5)});
  Arc(n4, n1);
  Arc(n4, n2);
  Goto(n1, n3);
  Set(n2, X(0), I(42));
  Goto(n2, n3);
  Ret(n3, L(X(0)), tc_int, 4);
  Prepare();
  Simplify();
  EXPECT_FALSE(N(n1).alive) << Dump();
}

TEST_F(GraphSimplifyTest, ArmsBypassedOutOfTheJoinsOrderKeepTheirValues) {
  // A chain of tests, test i setting x1 to 10 * i + 1 and branching to an
  // empty arm that jumps to the join (which returns x1).  The arms' arcs
  // enter the join in an order unlike the chain's, the first bypassed one
  // not last, so that each arm taken out moves the places of others: every
  // arm sent on must still copy the join's value of its own arc.
  constexpr std::int32_t kArms = 40;
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    Begin({kInt, kInt});
    std::vector<std::int32_t> tests, arms;
    for (std::int32_t i = 0; i < kArms; ++i) {
      tests.push_back(i == 0 ? 0 : NewNode());
      arms.push_back(NewNode());
    }
    std::int32_t last = NewNode(), join = NewNode();
    for (std::int32_t i = 0; i < kArms; ++i) {
      Set(tests[static_cast<std::size_t>(i)], X(1), I(10 * i + 1));
      Stmt(tests[static_cast<std::size_t>(i)], ir::o_ifeq, tc_int, 4, {L(X(0)), I(i)});
      Arc(tests[static_cast<std::size_t>(i)], arms[static_cast<std::size_t>(i)]);
      Arc(tests[static_cast<std::size_t>(i)], i + 1 < kArms ? tests[static_cast<std::size_t>(i + 1)] : last);
    }
    Set(last, X(1), I(-1));
    Goto(last, join);
    // Odd arms first, then even ones; each half reversed or not.
    for (std::int32_t half : {1, 0})
      for (std::int32_t k = 0; k < kArms / 2; ++k) {
        std::int32_t i = 2 * (reversed ? kArms / 2 - 1 - k : k) + half;
        Goto(arms[static_cast<std::size_t>(i)], join);
      }
    Ret(join, L(X(1)), tc_int, 4);
    Prepare();
    Simplify();
    for (std::int32_t a : arms) EXPECT_FALSE(N(a).alive) << Dump();
  }
}

TEST_F(GraphSimplifyTest, ReturnSelect) {
  // if (a = b) return 1 else return 0, the arms through goto chains.
  for (bool chains : {false, true}) {
    SCOPED_TRACE(chains);
    Begin({kInt, kInt});
    std::int32_t yes = NewNode(), no = NewNode();
    ir::Triade* t = Stmt(0, ir::o_ifeq, tc_int, 4, {L(X(0)), L(X(1))});
    if (chains) {
      std::int32_t g1 = NewNode(), g2 = NewNode();
      Arc(0, g1);
      Arc(0, g2);
      Goto(g1, yes);
      Goto(g2, no);
    } else {
      Arc(0, yes);
      Arc(0, no);
    }
    Ret(yes, I(1), tc_int, 4);
    Ret(no, I(0), tc_int, 4);
    ControlGraph::KillUnreachableNodes(P(), false);
    for (const interp::Input& in : Inputs()) before_.push_back(interp::Run(P(), in));
    Optimize::Init(P());
    Optimize::OptimizeReturns(P());
    ExpectSameOutcomes("OptimizeReturns");
    EXPECT_EQ(Count(ir::o_seleq), 1) << Dump();
    (void)t;
  }
  // Returns of 2 and 0 are left alone.
  Begin({kInt, kInt});
  std::int32_t yes = NewNode(), no = NewNode();
  Stmt(0, ir::o_ifeq, tc_int, 4, {L(X(0)), L(X(1))});
  Arc(0, yes);
  Arc(0, no);
  Ret(yes, I(2), tc_int, 4);
  Ret(no, I(0), tc_int, 4);
  ControlGraph::KillUnreachableNodes(P(), false);
  Optimize::Init(P());
  Optimize::OptimizeReturns(P());
  EXPECT_EQ(Count(ir::o_seleq), 0);
}

// ---------------------------------------------------------------------------
// Redundant triads

TEST_F(GraphSimplifyTest, RepeatedSumIsReused) {
  Begin({kInt, kInt});
  ir::Triade* a = Op(0, ir::o_mul, tc_int, 4, {L(X(0)), L(X(1))});
  ir::Triade* b = Op(0, ir::o_mul, tc_int, 4, {L(X(0)), L(X(1))});
  ir::Triade* c = Op(0, ir::o_xor, tc_int, 4, {T(a), T(b)});
  Ret(0, T(c), tc_int, 4);
  Prepare();
  Simplify();
  EXPECT_EQ(Count(ir::o_mul), 1) << Dump();
}

// A floating product at a join that every way in computed already from the
// operands it has there (a loop's condition before the head of its body)
// becomes a fi of those products; where a way in lacks it, the join keeps
// its own.
TEST_F(GraphSimplifyTest, ProductOfEveryWayInIsReusedAtTheJoin) {
  for (bool everyWay : {true, false}) {
    SCOPED_TRACE(everyWay);
    Begin({kDouble, kDouble, kDouble, kInt});
    std::int32_t a = NewNode(), b = NewNode(), j = NewNode();
    Stmt(0, ir::o_ifle, tc_int, 4, {L(X(3)), I(0)});
    Arc(0, a);
    Arc(0, b);
    Set(a, X(0), L(X(1)));
    Set(a, X(2), T(Op(a, ir::o_mul, tc_float, 8, {L(X(0)), L(X(0))})));
    Goto(a, j);
    if (everyWay) Set(b, X(2), T(Op(b, ir::o_mul, tc_float, 8, {L(X(0)), L(X(0))})));
    else Set(b, X(2), R(1.5, 8));
    Goto(b, j);
    ir::Triade* m = Op(j, ir::o_mul, tc_float, 8, {L(X(0)), L(X(0))});
    ir::Triade* s = Op(j, ir::o_add, tc_float, 8, {T(m), L(X(2))});
    Ret(j, T(s), tc_float, 8);
    Prepare();
    Simplify();
    bool productInJoin = false;
    for (ir::Triade* x = N(j).first; x != nullptr; x = x->next) productInJoin = productInJoin || x->op == ir::o_mul;
    EXPECT_EQ(productInJoin, !everyWay) << Dump();
    EXPECT_EQ(Count(ir::o_mul), 2) << Dump();
  }
}

TEST_F(GraphSimplifyTest, SharedPairOfTwoSums) {
  Begin({kInt, kInt, kInt});
  ir::Triade* a = Op(0, ir::o_add, tc_int, 4, {L(X(0)), L(X(1)), L(X(2))});
  ir::Triade* b = Op(0, ir::o_add, tc_int, 4, {L(X(1)), L(X(2)), I(7)});
  ir::Triade* c = Op(0, ir::o_mul, tc_int, 4, {T(a), T(b)});
  Ret(0, T(c), tc_int, 4);
  Prepare();
  Simplify();
  EXPECT_EQ(Count(ir::o_add), 3) << Dump();
}

TEST_F(GraphSimplifyTest, DominatedEqualBranchIsDecided) {
  Begin({kInt, kInt});
  std::int32_t a = NewNode(), b = NewNode(), c = NewNode(), d = NewNode();
  Stmt(0, ir::o_ifle, tc_int, 4, {L(X(0)), L(X(1))});
  Arc(0, a);
  Arc(0, b);
  Stmt(a, ir::o_ifle, tc_int, 4, {L(X(0)), L(X(1))});
  Arc(a, c);
  Arc(a, d);
  Ret(b, I(1), tc_int, 4);
  Ret(c, I(2), tc_int, 4);
  Ret(d, I(3), tc_int, 4);
  Prepare();
  Simplify();
  EXPECT_EQ(Count(ir::o_ifle), 1) << Dump();
}

// One value copied into two locals gives two stores of one variable in
// SSA form; the second is no repeat of the first, for they write different
// locals, and the handler reads the second one's home.
TEST_F(GraphSimplifyTest, StoreOfACopyThatOnlyTheHandlerReadsStays) {
  Begin({kInt});
  std::int32_t first = AddLocal("a", tc_int, 4), copy = AddLocal("b", tc_int, 4);
  FinishLocals();
  std::int32_t body = NewNode(), handler = NewNode();
  Set(0, first, L(X(0)));
  Set(0, copy, L(first));
  ir::Triade* sj = Call(interp::kSetjmp, 0, true);
  ir::SetResultNewVar(P(), sj);
  PutBeforeEnd(0, sj);
  Stmt(0, ir::o_ifeq, tc_int, 4, {T(sj), I(0)});
  Arc(0, body);
  Arc(0, handler);
  N(handler).handlerEntry = true;
  ir::Triade* thrower = Call(interp::kThrowIf, 1, true);
  Fill(thrower->params[1], L(X(0)));
  PutBeforeEnd(body, thrower);
  Ret(body, L(first), tc_int, 4);
  Ret(handler, L(copy), tc_int, 4);
  Prepare();
  Simplify();
  EXPECT_NE(Dump().find("l" + std::to_string(copy) + " = o_store"), std::string::npos) << Dump();
}

// ---------------------------------------------------------------------------
// Conditional moves

TEST_F(GraphSimplifyTest, DiamondOfZeroAndOneBecomesASelect) {
  struct Row {
    const char* name;
    std::uint8_t op;
    bool unsignedMark;
    std::int64_t yes, no;
    bool select;
  };
  const std::vector<Row> rows = {
      {"equality, 1 and 0", ir::o_ifeq, false, 1, 0, true},
      {"equality, 0 and 1", ir::o_ifeq, false, 0, 1, true},
      {"less or equal", ir::o_ifle, false, 1, 0, true},
      {"unsigned mark", ir::o_ifle, true, 1, 0, false},
      {"0 and 2", ir::o_ifeq, false, 0, 2, false},
  };
  for (const Row& r : rows) {
    for (bool entry : {true, false}) {
      SCOPED_TRACE(std::string(r.name) + (entry ? " from the entry" : ""));
      Begin({kInt, kInt});
      std::int32_t d = entry ? 0 : NewNode();
      if (!entry) Goto(0, d);
      std::int32_t s0 = NewNode(), s1 = NewNode(), j = NewNode();
      ir::Triade* c = Stmt(d, r.op, tc_int, 4, {L(X(0)), L(X(1))});
      if (r.unsignedMark) c->flags |= 1ull << 30;
      Arc(d, s0);
      Arc(d, s1);
      Goto(s0, j);
      Goto(s1, j);
      ir::Triade* fi = ir::NewTriadeInit(P(), 2, ir::o_fi, tc_int, 4);
      Fill(fi->params[0], I(r.yes));
      Fill(fi->params[1], I(r.no));
      ir::SetResultNewVar(P(), fi);
      ControlGraph::PutTriadeFirst(P(), fi, j);
      Ret(j, T(fi), tc_int, 4);
      ControlGraph::KillUnreachableNodes(P(), false);
      for (const interp::Input& in : Inputs()) before_.push_back(interp::Run(P(), in));
      Optimize::Init(P());
      Optimize::FindCondMoves(P());
      ExpectSameOutcomes("FindCondMoves");
      EXPECT_EQ(Count(ir::o_seleq) + Count(ir::o_selle), r.select ? 1 : 0) << Dump();
    }
  }
}

// ---------------------------------------------------------------------------
// Stores, sets and sign words

// A 4-byte store followed by a 1-byte store to the same address is not
// dead: three of its bytes stay.  A later store of at least its size
// covers it.
TEST_F(GraphSimplifyTest, StoreCoveredOnlyByAStoreOfItsSize) {
  for (auto [second, dies] : {std::pair{1, false}, std::pair{4, true}}) {
    SCOPED_TRACE(second);
    Begin({kInt});
    std::int32_t rec = AddLocal("r", ir::tc_rec, 8);
    FinishLocals();
    auto store = [&](std::int32_t size, std::int64_t v) {
      ir::Triade* s = Stmt(0, ir::o_storemem, tc_int, static_cast<std::uint8_t>(size), {Opnd{}, I(v, static_cast<std::uint8_t>(size))});
      Addr(s->params[0], rec, 0);
      return s;
    };
    ir::Triade* first = store(4, 0x12345678);
    first->pos = Line(5);
    store(second, 0x55);
    ir::Triade* load = Op(0, ir::o_loadmem, tc_int, 4, {Opnd{}});
    Addr(load->params[0], rec, 0);
    Ret(0, T(load), tc_int, 4);
    Prepare();
    Simplify();
    if (dies) {
      EXPECT_LE(Count(ir::o_storemem), 1) << Dump();
    } else {
      EXPECT_EQ(Count(ir::o_storemem), 2) << Dump();
    }
  }
}

TEST_F(GraphSimplifyTest, SetsAndSignWords) {
  struct Row {
    const char* name;
    std::uint8_t op;
    std::vector<Opnd> ops;
    std::uint8_t becomes;  // the opcode left (0: none of op, o_trap: a trap)
  };
  const std::vector<Row> rows = {
      {"incl bit 3", ir::o_incl, {L(0), I(3)}, ir::o_or},
      {"incl bit 32 of 4 bytes", ir::o_incl, {L(0), I(32)}, ir::o_trap},
      {"excl bit 0", ir::o_excl, {L(0), I(0)}, ir::o_and},
      {"sgnext of a value not negative", ir::o_sgnext, {I(5)}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Begin({kInt});
    std::vector<Opnd> ops = r.ops;
    for (Opnd& o : ops)
      if (o.kind == Opnd::kLocal) o.local = X(o.local);
    ir::Triade* t = Op(0, r.op, tc_int, 4, ops);
    Ret(0, T(t), tc_int, 4);
    Prepare();
    Simplify();
    EXPECT_EQ(Count(r.op), 0) << Dump();
    if (r.becomes != 0) {
      EXPECT_EQ(Count(r.becomes), 1) << Dump();
    }
  }
}

// The option "nooptimize_add_uk", read by Optimize.Init, keeps inner sums;
// "NOINDEQS" keeps x + 3 after x = 1.
TEST_F(GraphSimplifyTest, OptionsReachThePasses) {
  const char* name = "nooptimize_add_uk";
  if (!xiEnv::config->IsOption(nc::Chars(name))) xiEnv::config->NewOption(nc::Chars(name), false, -1);
  for (bool off : {true, false}) {
    xiEnv::config->SetOption(nc::Chars(name), off);
    Begin({kInt});
    ir::Triade* inner = Op(0, ir::o_add, tc_int, 4, {L(X(0)), I(1)});
    ir::Triade* outer = Op(0, ir::o_add, tc_int, 4, {T(inner), I(2)});
    ir::Triade* keep = Op(0, ir::o_mul, tc_int, 4, {T(inner), T(outer)});
    Ret(0, T(keep), tc_int, 4);
    Prepare();
    EXPECT_EQ(P().opt.noAddUk, off);
    Simplify();
    EXPECT_EQ(Dump().find("#3:int4") == std::string::npos, off) << Dump();
  }
  xiEnv::config->SetOption(nc::Chars(name), false);
  name = "NOINDEQS";
  if (!xiEnv::config->IsOption(nc::Chars(name))) xiEnv::config->NewOption(nc::Chars(name), false, -1);
  for (bool off : {true, false}) {
    xiEnv::config->SetOption(nc::Chars(name), off);
    Begin({kInt});
    ir::Triade* derived = Op(0, ir::o_add, tc_int, 4, {L(X(0)), I(3)});
    Stmt(0, ir::o_ifeq, tc_int, 4, {L(X(0)), I(1)});
    std::int32_t yes = NewNode(), no = NewNode();
    Arc(0, yes);
    Arc(0, no);
    ir::Triade* use = Op(yes, ir::o_mul, tc_int, 4, {T(derived), I(7)});
    Ret(yes, T(use), tc_int, 4);
    Ret(no, I(0), tc_int, 4);
    Prepare();
    Optimize::RebuildGraphInfo(P());
    Optimize::FindExtraDeps(P());
    ExpectSameOutcomes("FindExtraDeps");
    EXPECT_EQ(use->params[0]->kind == ir::pk_var, off) << Dump();
  }
  xiEnv::config->SetOption(nc::Chars(name), false);
}

}  // namespace
}  // namespace triadopt_test
