// The optimiser's shared routines and dependence tests.
#include "natcomp/triadopt/Optimize.h"

#include "natcomp/triadopt/Analysis.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/triadopt/tests/ProgramFixture.h"

namespace triadopt_test {
namespace {

using graph_test::FailureCode;

class OptimizeTest : public ProgramTest {
public:
  static xiEnv::TPOS Line(std::int32_t line) { return xiEnv::TPOS(line, 0, 1); }
  BitVect::BitVect Set(std::initializer_list<std::int32_t> locals) {
    BitVect::BitVect s = BitVect::BitVectNewIn(&P().setHeap, std::max(P().nLocals, 1), false);
    for (std::int32_t l : locals) BitVect::BitVectIncl(s, l);
    return s;
  }
  // A memory access of the class and size at the address operand made by `addr`.
  template <class F>
  ir::Triade* Access(std::uint8_t op, std::uint8_t cls, std::uint8_t size, F addr) {
    ir::Triade* t = op == ir::o_loadmem ? Temp(op, 1, cls, size) : Plain(op, 2, cls, size);
    addr(t->params[0]);
    if (op == ir::o_storemem) Const(t->params[1], 1, size);
    if (op == ir::o_storemem) ir::SetParamType(t->params[1], cls, size);
    std::int32_t heap = ir::HeapLocalOf(P(), cls, size);
    if (op == ir::o_loadmem) t->readSet = Set({heap});
    else t->writeSet = Set({heap});
    return t;
  }
  BitVect::BitVect SetOf(ir::Triade* t) { return t->readSet != nullptr ? t->readSet : t->writeSet; }
  bool Depend(ir::Triade* x, ir::Triade* y) { return Optimize::MayDepend(P(), x, y, SetOf(x), SetOf(y)); }
};

TEST_F(OptimizeTest, RegionsOfOneLocal) {
  StandardLocals();
  Optimize::Init(P());
  ir::Triade* load = Temp(ir::o_loadmem, 1);
  Addr(load->params[0], r, 0);
  load->readSet = Set({r});
  for (auto [offset, depends] : {std::pair{4, false}, std::pair{2, true}}) {
    SCOPED_TRACE(offset);
    ir::Triade* store = Plain(ir::o_storemem, 2);
    Addr(store->params[0], r, offset);
    Const(store->params[1], 1);
    store->writeSet = Set({r});
    EXPECT_EQ(Depend(load, store), depends);
    EXPECT_EQ(Depend(store, load), depends);
  }
}

TEST_F(OptimizeTest, AddressesOffsetFromOneBase) {
  StandardLocals();
  Optimize::Init(P());
  ir::Triade* base = Temp(ir::o_loadmem, 1, ir::tc_ref, 4);
  Addr(base->params[0], a, 0);
  auto plus = [&](std::int32_t k, bool subtract) {
    ir::Triade* add = Temp(ir::o_add, 2, ir::tc_ref, 4);
    ir::ParVarUse(P(), add->params[0], base->res);
    Const(add->params[1], k);
    if (subtract) add->params[1]->opFlags = 1;
    return add->res;
  };
  auto through = [&](std::int32_t v) {
    return Access(ir::o_storemem, ir::tc_int, 4, [&](ir::Param* q) { ir::ParVarUse(P(), q, v); });
  };
  std::int32_t p8 = plus(8, false), p2 = plus(2, false), m4 = plus(4, true);
  EXPECT_FALSE(Depend(through(base->res), through(p8)));
  EXPECT_TRUE(Depend(through(base->res), through(p2)));
  EXPECT_FALSE(Depend(through(p8), through(m4)));
  EXPECT_FALSE(Optimize::MayOverlap(P(), p8, m4, 4));
  EXPECT_TRUE(Optimize::MayOverlap(P(), base->res, p2, 4));
}

TEST_F(OptimizeTest, AccessesThroughPointersByType) {
  StandardLocals();
  Optimize::Init(P());
  auto pointer = [&](ir::Param* q) { Local(q, p0); };
  auto both = [&](ir::Triade* x, ir::Triade* y) {
    // Make the sets meet so that the type rule decides.
    x->readSet = x->readSet != nullptr ? Set({P().heapRef}) : nullptr;
    x->writeSet = x->writeSet != nullptr ? Set({P().heapRef}) : nullptr;
    y->readSet = y->readSet != nullptr ? Set({P().heapRef}) : nullptr;
    y->writeSet = y->writeSet != nullptr ? Set({P().heapRef}) : nullptr;
    return Depend(x, y);
  };
  auto other = [&](ir::Param* q) { Local(q, p1); };
  EXPECT_FALSE(both(Access(ir::o_loadmem, ir::tc_float, 4, pointer), Access(ir::o_storemem, ir::tc_int, 4, other)));
  EXPECT_TRUE(both(Access(ir::o_loadmem, ir::tc_int, 4, pointer), Access(ir::o_storemem, ir::tc_unsigned, 4, other)));
  // Through the same pointer a load and a store always depend.
  EXPECT_TRUE(both(Access(ir::o_loadmem, ir::tc_float, 4, pointer), Access(ir::o_storemem, ir::tc_int, 4, pointer)));
  // The plain sets of a float load and an int store never meet.
  EXPECT_FALSE(Depend(Access(ir::o_loadmem, ir::tc_float, 4, pointer), Access(ir::o_storemem, ir::tc_int, 4, pointer)));
  ir::Triade* call = Call(interp::kClobber, 0, false);
  call->readSet = Set({P().heapInt4});
  EXPECT_TRUE(Optimize::MayDepend(P(), Access(ir::o_storemem, ir::tc_int, 4, pointer), call,
                                  Set({P().heapInt4}), call->readSet));
  EXPECT_FALSE(Optimize::MayDepend(P(), Access(ir::o_storemem, ir::tc_int, 4, pointer), call, nullptr, call->readSet));
}

// MakeError: the warning of each code, the trap, the rest of the node gone.
TEST_F(OptimizeTest, MakeErrorWarnsByCodeAndTrapsTheRest) {
  const struct {
    std::int32_t code;
    std::int32_t warning;  // 0 none
    bool silent;
    bool regions;
  } cases[] = {{0, 913, false, false}, {1, 914, false, false}, {2, 0, false, false},  {4, 0, false, false},
               {5, 911, false, false}, {6, 912, false, false}, {7, 910, false, false}, {8, 916, false, false},
               {20, 315, false, false}, {9, 0, false, false},  {3, 915, false, true},  {3, 0, true, false},
               {7, 0, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code * 10 + c.silent);
    Fresh();
    StandardLocals();
    P().obj = model_test::NewObject(pcK::ob_proc, "m");
    if (c.regions) P().obj->marks |= 0x40000;
    for (int i = 0; i < 2; ++i) ControlGraph::AddNode(P());
    ir::Triade* before = Temp(ir::o_add, 2);
    Const(before->params[0], 1);
    Const(before->params[1], 2);
    Put(0, before);
    ir::Triade* t = Temp(ir::o_add, 2);
    ir::ParVarUse(P(), t->params[0], before->res);
    Const(t->params[1], 2);
    t->pos = Line(40);
    if (c.silent) t->flags |= ir::tf_silent;
    Put(0, t);
    ir::Triade* user = Temp(ir::o_add, 2);
    ir::ParVarUse(P(), user->params[0], t->res);
    Const(user->params[1], 3);
    Put(0, user);
    Put(0, Plain(ir::o_goto, 0));
    ControlGraph::NewArc(P(), 0, 1, 0, 0);
    Put(1, Plain(ir::o_ret, 0));
    Optimize::Init(P());
    errors.messages.clear();
    Optimize::MakeError(P(), t, c.code);
    std::vector<std::int32_t> warnings;
    for (const auto& msg : errors.messages) warnings.push_back(msg.number);
    EXPECT_EQ(warnings, c.warning == 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{c.warning});
    ASSERT_EQ(N(0).last->op, ir::o_trap);
    EXPECT_EQ(N(0).last->prev, before);
    EXPECT_EQ(N(0).nSucc, 0);
    EXPECT_TRUE(P().opt.graphChanged);
  }
}

TEST_F(OptimizeTest, UndefinedUseOutsideHandlerRegionsIsAnInternalError) {
  StandardLocals();
  P().obj = model_test::NewObject(pcK::ob_proc, "m");
  ControlGraph::AddNode(P());
  ir::Triade* t = Temp(ir::o_add, 2);
  Const(t->params[0], 1);
  Const(t->params[1], 2);
  t->pos = Line(3);
  Put(0, t);
  Put(0, Plain(ir::o_ret, 0));
  Optimize::Init(P());
  EXPECT_EQ(FailureCode([&] { Optimize::MakeError(P(), t, 3); }), 40204);
}

TEST_F(OptimizeTest, FoldBranchWarnsOnlyForFlaggedArcsWithAPosition) {
  const struct {
    std::uint8_t flag;
    std::int32_t line;
    bool silent;
    std::size_t warnings;
  } cases[] = {{1, 8, false, 1}, {0, 8, false, 0}, {1, 0, false, 0}, {1, 8, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag * 100 + c.line + c.silent);
    Fresh();
    StandardLocals();
    for (int i = 0; i < 3; ++i) ControlGraph::AddNode(P());
    ir::Triade* br = Plain(ir::o_ifle, 2);
    Local(br->params[0], p0);
    Local(br->params[1], p1);
    if (c.line > 0) br->pos = Line(c.line);
    if (c.silent) br->flags |= ir::tf_silent;
    Put(0, br);
    ControlGraph::NewArc(P(), 0, 1, c.flag, 0);
    ControlGraph::NewArc(P(), 0, 2, c.flag, 0);
    Put(1, Plain(ir::o_ret, 0));
    Put(2, Plain(ir::o_ret, 0));
    Optimize::Init(P());
    errors.messages.clear();
    Optimize::FoldBranch(P(), 0, 1, true);
    EXPECT_EQ(errors.messages.size(), c.warnings);
    EXPECT_EQ(Succs(0), std::vector<std::int32_t>{2});
    EXPECT_EQ(N(0).last->op, ir::o_goto);
    EXPECT_TRUE(P().opt.graphChanged);
  }
}

TEST_F(OptimizeTest, MergeOperandsOfATwoOperandSumReplacesIt) {
  StandardLocals();
  ControlGraph::AddNode(P());
  ir::Triade* sum = Temp(ir::o_add, 2);
  Local(sum->params[0], a);
  Const(sum->params[1], 0);
  Put(0, sum);
  ir::Triade* user = Temp(ir::o_add, 2);
  ir::ParVarUse(P(), user->params[0], sum->res);
  Const(user->params[1], 1);
  Put(0, user);
  Put(0, Plain(ir::o_ret, 0));
  Optimize::Init(P());
  ir::Param* q = nullptr;
  ir::NewParam(P(), q);
  Const(q, 42);
  EXPECT_EQ(Optimize::MergeOperands(P(), sum, q, 0, 1), user);
  EXPECT_EQ(N(0).first, user);
  EXPECT_EQ(user->params[0]->kind, ir::pk_intconst);
  // A three-operand sum keeps its triad, one operand shorter.
  ir::Triade* three = Temp(ir::o_add, 3);
  for (ir::Param* x : three->params) Const(x, 1);
  ControlGraph::InsertTriadeBefore(P(), three, user);
  EXPECT_EQ(Optimize::MergeOperands(P(), three, q, 0, 2), three);
  EXPECT_EQ(three->params.size(), 2);
}

TEST_F(OptimizeTest, VarAndConstFindsOneOfEach) {
  StandardLocals();
  ControlGraph::AddNode(P());
  ir::Triade* d = Temp(ir::o_assign, 1);
  Const(d->params[0], 1);
  Put(0, d);
  ir::Triade* t = Temp(ir::o_add, 2);
  ir::ParVarUse(P(), t->params[0], d->res);
  Const(t->params[1], 3);
  ir::Param *v = nullptr, *k = nullptr;
  EXPECT_TRUE(Optimize::VarAndConst(t, true, v, k));
  EXPECT_EQ(v, t->params[0]);
  EXPECT_EQ(k, t->params[1]);
  ir::Triade* two = Temp(ir::o_add, 3);
  Const(two->params[0], 1);
  Const(two->params[1], 2);
  ir::ParVarUse(P(), two->params[2], d->res);
  EXPECT_FALSE(Optimize::VarAndConst(two, false, v, k));
  EXPECT_FALSE(Optimize::VarAndConst(two, true, v, k));
}

TEST_F(OptimizeTest, DeadStores) {
  // A store to an own record through its address that nothing reads again.
  StandardLocals();
  ControlGraph::AddNode(P());
  ir::Triade* s = Plain(ir::o_storemem, 2);
  Addr(s->params[0], r, 0);
  Const(s->params[1], 5);
  Put(0, s);
  Put(0, Plain(ir::o_ret, 0));
  ToSSA();
  EXPECT_TRUE(Optimize::IsDeadStore(P(), s, s->writeSet));

  // A store to the heap, then a call before the overwrite.
  Fresh();
  StandardLocals();
  P().locals[static_cast<std::size_t>(p0)].typeClass = ir::tc_ref;
  ControlGraph::AddNode(P());
  ir::Triade* h = Plain(ir::o_storemem, 2);
  Local(h->params[0], p0);
  Const(h->params[1], 5);
  Put(0, h);
  Put(0, Call(interp::kClobber, 0, false));
  ir::Triade* again = Plain(ir::o_storemem, 2);
  Local(again->params[0], p0);
  Const(again->params[1], 6);
  Put(0, again);
  Put(0, Plain(ir::o_ret, 0));
  ToSSA();
  EXPECT_FALSE(Optimize::IsDeadStore(P(), h, h->writeSet));
  EXPECT_TRUE(Optimize::IsDeadStore(P(), again, again->writeSet) == false);  // the return reads the heap
}

TEST_F(OptimizeTest, StoresIntoARecordWhoseAddressEscapesStay) {
  // A record that stays in memory (a lock record) is filled, then its
  // address may be stored into memory (linked into the thread's chain):
  // from there the run time reads it while it unwinds, and whoever reads
  // memory may read it.  Only the return ends every such reader.
  enum After { kBarrier, kThrowOutsideTry, kReturn };
  const struct {
    const char* what;
    bool linked;
    After after;
    bool dead;
  } cases[] = {
      {"kept to itself, a barrier follows", false, kBarrier, true},
      {"kept to itself, a throw follows", false, kThrowOutsideTry, true},
      {"linked, a barrier follows", true, kBarrier, false},
      {"linked, a throw outside every try follows", true, kThrowOutsideTry, false},
      {"linked, the return follows", true, kReturn, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    std::int32_t chain = AddLocal("chain", ir::tc_ref, 4, -1, ir::lf_param);
    std::int32_t rec = AddLocal("rec", ir::tc_rec, 8, -1, ir::lf_pinned);
    FinishLocals();
    ControlGraph::AddNode(P());
    ir::Triade* fill = Plain(ir::o_storemem, 2);
    Addr(fill->params[0], rec, 4);
    Const(fill->params[1], 9);
    Put(0, fill);
    if (c.linked) {
      ir::Triade* link = Plain(ir::o_storemem, 2, ir::tc_ref, 4);
      Local(link->params[0], chain);
      Addr(link->params[1], rec, 0);
      Put(0, link);
    }
    if (c.after == kBarrier) Put(0, Plain(ir::o_barrier, 0, ir::tc_void, 0));
    if (c.after == kThrowOutsideTry) {
      ir::Triade* thrower = Call(interp::kClobber, 0, false);
      thrower->flags |= ir::tf_noReturn;
      Put(0, thrower);
    } else {
      Put(0, Plain(ir::o_ret, 0));
    }
    ToSSA();
    EXPECT_EQ(Optimize::IsDeadStore(P(), fill, fill->writeSet), c.dead);
  }
}

TEST_F(OptimizeTest, PredefinedValues) {
  StandardLocals();
  Optimize::Init(P());
  EXPECT_TRUE(P().opt.zeroConsts[ir::tc_int][4]->Value()->is_zero());
  EXPECT_TRUE(P().opt.oneConsts[ir::tc_float][8]->Value()->is_one());
  EXPECT_EQ(P().opt.zeroConsts[ir::tc_ref][4]->kind, ir::pk_intconst);
  EXPECT_EQ(P().opt.oneConsts[ir::tc_int][3], nullptr);
  EXPECT_EQ(static_cast<std::uint64_t>(Calc::CalcToInt64(P().opt.powersOfTwo[63], 8)), 1ull << 63);
  EXPECT_EQ(Calc::CalcToInt64(P().opt.powersOfTwo[10], 8), 1024);
  EXPECT_NE(P().opt.heapSet, nullptr);
  EXPECT_TRUE(BitVect::BitVectIn(P().opt.heapSet, P().heapInt4));
  EXPECT_FALSE(BitVect::BitVectIn(P().opt.heapSet, a));
  Optimize::Done(P());
  EXPECT_EQ(P().opt.heapSet, nullptr);
}

}  // namespace
}  // namespace triadopt_test
