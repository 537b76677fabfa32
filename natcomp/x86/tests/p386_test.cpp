// The tree predicates: the leaf tests on constants, addresses and
// variables as a table, and whether a floating value may stay on the x87
// stack between its definition and its single use.
#include <cmath>

#include "natcomp/x86/DAG.h"
#include "natcomp/x86/p386.h"
#include "natcomp/x86/tests/SelectFixture.h"

namespace x86_test {
namespace {

class PredicateTest : public SelectTest {
protected:
  void SetUp() override {
    SelectTest::SetUp();
    StandardLocals();
    ControlGraph::AddNode(P());
    holder = Put(0, Plain(ir::o_push, 1));
  }
  // A leaf of the size over holder's operand, filled by f.
  template <class F>
  TREE* LeafWith(std::uint8_t size, F f) {
    ir::ReleaseVarUse(P(), holder->params[0]);
    ir::ParNone(holder->params[0]);
    f(holder->params[0]);
    TREE* t = Leaf(holder->params[0]);
    t->size = size;
    return t;
  }
  ir::Triade* holder = nullptr;
};

TEST_F(PredicateTest, LeafTests) {
  std::int32_t v = Put(0, Temp(ir::o_assign, 1))->res;
  Const(N(0).last->params[0], 1);
  Locations();
  auto integer = [&](std::int32_t x, std::uint8_t size = 4) {
    return LeafWith(size, [&](ir::Param* q) { ir::ParConst(q, Calc::CalcNewInt(x, size)); });
  };
  auto card = [&](std::uint32_t x, std::uint8_t size = 4) {
    return LeafWith(size, [&](ir::Param* q) { ir::ParConst(q, Calc::CalcNewCard(x, size)); });
  };
  auto real = [&](double x, std::uint8_t size = 8) {
    return LeafWith(size, [&](ir::Param* q) { ir::ParReal(q, Calc::CalcNewReal(x, size)); });
  };
  auto address = [&](std::int32_t l) { return LeafWith(4, [&](ir::Param* q) { Addr(q, l, 0); }); };
  auto procedure = [&] { return LeafWith(4, [&](ir::Param* q) { ProcOperand(q, 3); }); };
  auto variable = [&] { return LeafWith(4, [&](ir::Param* q) { Use(q, v); }); };
  using Pred = bool (*)(ir::Proc&, TREE*);
  struct Case {
    const char* name;
    Pred pred;
    std::function<TREE*()> leaf;
    bool want;
  } cases[] = {
      {"shift 1", p386::IsShiftBy1To3, [&] { return integer(1); }, true},
      {"shift 3", p386::IsShiftBy1To3, [&] { return integer(3); }, true},
      {"shift 4", p386::IsShiftBy1To3, [&] { return integer(4); }, false},
      {"shift -1", p386::IsShiftBy1To3, [&] { return integer(-1); }, false},
      {"shift of an address", p386::IsShiftBy1To3, [&] { return address(a); }, false},
      {"lea 9", p386::IsLeaMulConst, [&] { return integer(9); }, true},
      {"lea 7", p386::IsLeaMulConst, [&] { return integer(7); }, false},
      {"lea of a variable", p386::IsLeaMulConst, [&] { return variable(); }, false},
      {"scale 4", p386::IsScaleLeaf, [&] { return integer(4); }, true},
      {"scale unsg 4", p386::IsScaleLeaf, [&] { return card(4); }, true},
      {"scale -4", p386::IsScaleLeaf, [&] { return integer(-4); }, false},
      {"scale of a variable", p386::IsScaleLeaf, [&] { return variable(); }, false},
      {"one", [](ir::Proc& p, TREE* t) { return p386::IsOneLeaf(p, nullptr, t); }, [&] { return integer(1); }, true},
      {"one of an address", [](ir::Proc& p, TREE* t) { return p386::IsOneLeaf(p, nullptr, t); },
       [&] { return address(a); }, false},
      {"fpu +0", p386::IsFpuConstLeaf, [&] { return real(0.0); }, true},
      {"fpu -0", p386::IsFpuConstLeaf, [&] { return real(-0.0); }, false},
      {"fpu 1", p386::IsFpuConstLeaf, [&] { return real(1.0); }, true},
      {"fpu double nearest pi", p386::IsFpuConstLeaf, [&] { return real(M_PI); }, false},
      {"fpu 3.14159265358979", p386::IsFpuConstLeaf, [&] { return real(3.14159265358979); }, false},
      {"fpu float nearest pi", p386::IsFpuConstLeaf, [&] { return real(static_cast<float>(M_PI), 4); }, false},
      {"fpu NaN", p386::IsFpuConstLeaf, [&] { return real(NAN); }, false},
      {"fpu infinity", p386::IsFpuConstLeaf, [&] { return real(INFINITY); }, false},
      {"imm constant", p386::IsImmLeaf, [&] { return integer(5); }, true},
      {"imm procedure", p386::IsImmLeaf, [&] { return procedure(); }, true},
      {"imm outer address", p386::IsImmLeaf, [&] { return address(o); }, true},
      {"imm frame address", p386::IsImmLeaf, [&] { return address(a); }, false},
      {"imm variable", p386::IsImmLeaf, [&] { return variable(); }, false},
      {"frame address", p386::IsFrameAddrLeaf, [&] { return address(a); }, true},
      {"frame address of an outer local", p386::IsFrameAddrLeaf, [&] { return address(o); }, false},
      {"long constant", p386::IsLongConstLeaf, [&] { return integer(5, 8); }, true},
      {"long constant of 4 bytes", p386::IsLongConstLeaf, [&] { return integer(5); }, false},
      {"real constant", p386::IsRealConstLeaf, [&] { return real(2.5); }, true},
      {"register variable", p386::IsRegVar, [&] { return variable(); }, true},
      {"stack variable", p386::IsStackVar, [&] { return variable(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.pred(P(), c.leaf()), c.want);
  }
  EXPECT_TRUE(p386::IsZeroIntLeaf(P(), 4, integer(0)));
  EXPECT_FALSE(p386::IsZeroIntLeaf(P(), 4, integer(5)));
  EXPECT_TRUE(p386::IsAllOnesLeaf(P(), integer(-1), ir::tc_int));
  EXPECT_TRUE(p386::IsAllOnesLeaf(P(), card(0xFFFFFFFFu), ir::tc_unsigned));
  EXPECT_FALSE(p386::IsAllOnesLeaf(P(), card(0x7FFFFFFFu), ir::tc_unsigned));
  EXPECT_EQ(p386::RealConstSize(P(), real(1.5)), 4);
  EXPECT_EQ(p386::RealConstSize(P(), real(0.1)), 8);
  EXPECT_EQ(p386::RealConstSize(P(), integer(3)), 4);
}

TEST_F(PredicateTest, TreesWithoutVariable) {
  ir::Triade* s = Put(0, Plain(ir::o_storemem, 2, ir::tc_int, 4));
  Addr(s->params[0], a, 0);
  Const(s->params[1], 1);
  Locations();
  TREE* t = Tree(s, LeafOf(s, 0), LeafOf(s, 1));
  EXPECT_EQ(p386::GetVarNumber(P(), t), -1);
  EXPECT_TRUE(p386::NoSpillRequest(P(), t));
  p386::FindLongs(P());
  EXPECT_FALSE(p386::HasLongVars(P()));
  Put(0, Temp(ir::o_assign, 1, ir::tc_int, 8));
  Const(N(0).last->params[0], 1, 8);
  p386::FindLongs(P());
  EXPECT_TRUE(p386::HasLongVars(P()));
}

// Floating values between definition and single use, on forests the DAG
// builds: v := 1.5 first, w := -v last.
class FloatStackTest : public SelectTest {
protected:
  void SetUp() override {
    SelectTest::SetUp();
    StandardLocals();
    ControlGraph::AddNode(P());
    ir::Triade* d = Put(0, Temp(ir::o_assign, 1, ir::tc_float, 8));
    ir::ParReal(d->params[0], Calc::CalcNewReal(1.5, 8));
    v = d->res;
  }
  std::int32_t Float(double x) {
    ir::Triade* d = Put(0, Temp(ir::o_assign, 1, ir::tc_float, 8));
    ir::ParReal(d->params[0], Calc::CalcNewReal(x, 8));
    return d->res;
  }
  std::int32_t Neg(std::int32_t x) {
    ir::Triade* n = Put(0, Temp(ir::o_neg, 1, ir::tc_float, 8));
    Use(n->params[0], x);
    return n->res;
  }
  void IntStep() {
    ir::Triade* i = Put(0, Temp(ir::o_add, 2));
    Local(i->params[0], p0);
    Const(i->params[1], 1);
  }
  bool Ask() {
    ir::Triade* r = Put(0, Plain(ir::o_retval, 1, ir::tc_float, 8));
    Use(r->params[0], Neg(v));
    ControlGraph::TopSort(P());
    DAG::hook->InitLocations(P());
    DAG::MakeDAG(P());
    return p386::CanStayInFReg(P(), v);
  }
  std::int32_t v = -1;
};

TEST_F(FloatStackTest, OnlyIntegerWorkBetween) {
  IntStep();
  ir::Triade* s = Put(0, Plain(ir::o_storemem, 2, ir::tc_int, 4));
  Addr(s->params[0], a, 0);
  Const(s->params[1], 1);
  EXPECT_TRUE(Ask());
}

TEST_F(FloatStackTest, UsedTwice) {
  IntStep();
  Neg(v);
  EXPECT_FALSE(Ask());
}

TEST_F(FloatStackTest, CallBetween) {
  IntStep();
  Put(0, Call(1, 0, false));
  EXPECT_FALSE(Ask());
}

TEST_F(FloatStackTest, ConversionToIntegerBetween) {
  std::int32_t x = Float(2.5);
  IntStep();
  ir::Triade* c = Put(0, Temp(ir::o_conv, 1, ir::tc_int, 4));
  c->opClass = ir::tc_float;
  c->opSize = 8;
  Use(c->params[0], x);
  EXPECT_FALSE(Ask());
}

TEST_F(FloatStackTest, FloatingValueBetweenThatMayStayOnTheStackItself) {
  // x := 2.5; (int); y := -x: x may stay on the stack, so v may not.
  std::int32_t x = Float(2.5);
  IntStep();
  Neg(x);
  EXPECT_FALSE(Ask());
}

TEST_F(FloatStackTest, FloatingTreeBetweenThatHoldsNothingOfItsOwn) {
  // y := -2.5 with the constant in its own tree: y has no use, so it may
  // not stay; the walk passes over its tree.
  std::int32_t x = Float(2.5);
  Neg(x);
  EXPECT_TRUE(Ask());
}

}  // namespace
}  // namespace x86_test
