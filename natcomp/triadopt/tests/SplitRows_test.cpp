// 8-byte comparisons and logic, integer abs and odd tests against Java:
// the methods of the fixture SplitRows (tests/java) are built as triads,
// lowered (the splits leave only 4-byte operations), and run on the edge
// values and random pairs the JVM printed.
#include <map>

#include "natcomp/triadopt/tests/LowerFixture.h"

namespace lower_test {
namespace {

class SplitRowsTest : public LowerTest {
public:
  // The method `op` on parameters of the size: a branch (le, eq, odd)
  // returns 1 or 0, the others return their value.
  void Build(const std::string& op) {
    Fresh();
    const std::uint8_t size = op == "abs" || op == "odd" ? 4 : 8;
    a = AddLocal("a", ir::tc_int, size, -1, ir::lf_param);
    b = AddLocal("b", ir::tc_int, size, -1, ir::lf_param);
    FinishLocals();
    Nodes(3);
    if (op == "le" || op == "eq" || op == "odd") {
      ir::Triade* t = Plain(op == "le" ? ir::o_ifle : op == "eq" ? ir::o_ifeq : ir::o_ifodd, op == "odd" ? 1 : 2,
                            ir::tc_int, size);
      Local(t->params[0], a);
      if (op != "odd") Local(t->params[1], b);
      End(0, t, {1, 2});
      Ret(1, 1);
      Ret(2, 0);
      return;
    }
    std::uint8_t code = op == "and" ? ir::o_and : op == "or" ? ir::o_or : op == "xor" ? ir::o_xor : ir::o_abs;
    ir::Triade* t = Temp(code, code == ir::o_abs ? 1 : 2, ir::tc_int, size);
    Local(t->params[0], a);
    if (code != ir::o_abs) Local(t->params[1], b);
    Put(0, t);
    ir::Triade* ret = Plain(ir::o_ret, 1, ir::tc_int, size);
    ir::ParVarUse(P(), ret->params[0], t->res);
    Put(0, ret);
  }
  // No triad of the graph works on 8 bytes, abs or an odd test remains.
  void ExpectLowered() {
    for (std::int32_t n = 0; n < P().nNodes; ++n) {
      if (!N(n).alive) continue;
      for (ir::Triade* t = N(n).first; t != nullptr; t = t->next) {
        SCOPED_TRACE(ir::opNames[t->op]);
        EXPECT_NE(t->op, ir::o_ifodd);
        if (t->op == ir::o_abs) {
          EXPECT_GT(t->resSize, 4);
        }
        bool split = t->op == ir::o_and || t->op == ir::o_or || t->op == ir::o_xor || t->op == ir::o_ifle ||
                     t->op == ir::o_ifeq;
        if (split) {
          EXPECT_EQ(t->opSize, 4);
        }
      }
    }
  }
  std::int32_t a = -1, b = -1;
};

TEST_F(SplitRowsTest, SplitsGiveJavasResults) {
  std::map<std::string, std::vector<std::vector<std::string>>> rows;
  for (auto& row : JavaRows("splits.txt")) rows[row[0]].push_back(row);
  ASSERT_FALSE(rows.empty()) << "no rows from the JVM (ecj or java missing at build time)";
  for (const char* op : {"le", "eq", "and", "or", "xor", "abs", "odd"}) {
    for (const Mode& mode : {kModes[1], kModes[3]}) {
      SCOPED_TRACE(std::string(op) + " " + mode.name);
      Build(op);
      Lower(mode);
      ExpectLowered();
      ASSERT_FALSE(rows[op].empty());
      for (const auto& row : rows[op]) {
        interp::Input in;
        const bool two = row.size() == 4;
        in.params = {std::stoll(row[1]), two ? std::stoll(row[2]) : 0};
        interp::Outcome out = interp::Run(P(), in);
        std::int64_t expected = std::stoll(row.back());
        if (out.kind != "ret" || static_cast<std::int64_t>(out.value) != expected) {
          ADD_FAILURE() << row[1] << " " << (two ? row[2] : "") << ": java " << expected << ", triads " << out.Text();
          break;
        }
      }
    }
  }
}

// 0: r := 5; a = 7 (8 bytes) -> 1, else 2;  1: r := 9 -> 2;  2: return r.
// The false target's merge gets an operand for the arc from the low
// halves' test; the equality of the low halves is unsigned.
TEST_F(LowerTest, AnEightByteEqualityOnAConstantFeedsTheMergeOfItsFalseTarget) {
  std::int32_t a = AddLocal("a", ir::tc_int, 8, -1, ir::lf_param);
  std::int32_t r = AddLocal("r", ir::tc_int, 4);
  FinishLocals();
  Nodes(3);
  ir::Triade* five = Def(ir::o_assign, r, 1);
  Const(five->params[0], 5);
  Put(0, five);
  ir::Triade* eq = Plain(ir::o_ifeq, 2, ir::tc_int, 8);
  Local(eq->params[0], a);
  Const(eq->params[1], 7, 8);
  End(0, eq, {1, 2});
  ir::Triade* nine = Def(ir::o_assign, r, 1);
  Const(nine->params[0], 9);
  Put(1, nine);
  End(1, Plain(ir::o_goto, 0), {2});
  ir::Triade* ret = Plain(ir::o_ret, 1);
  Local(ret->params[0], r);
  Put(2, ret);
  Lower(kModes[3]);
  std::vector<ir::Triade*> tests = All(ir::o_ifeq);
  ASSERT_EQ(tests.size(), 2u);
  EXPECT_EQ(tests[0]->opSize, 4);
  EXPECT_EQ(tests[1]->opClass, ir::tc_unsigned);
  EXPECT_EQ(tests[1]->opSize, 4);
  ASSERT_EQ(All(ir::o_fi).size(), 1u);
  ir::Triade* fi = All(ir::o_fi)[0];
  EXPECT_EQ(fi->params.size(), 3);
  EXPECT_EQ(fi->params.size(), N(fi->node).nPred);
  for (auto [x, result] : {std::pair<std::int64_t, std::uint64_t>{7, 9}, {7 + (1ll << 32), 5}, {8, 5}, {-7, 5}}) {
    interp::Input in;
    in.params = {x};
    EXPECT_EQ(interp::Run(P(), in).value, result) << x;
  }
}

}  // namespace
}  // namespace lower_test

namespace lower_test {
namespace {

// The code generator makes checks on 4-byte operands only; one on 8 bytes
// that reaches the splits is an internal error naming it.
TEST_F(LowerTest, AnEightByteCheckIsAnInternalErrorNamingIt) {
  std::int32_t a = AddLocal("a", ir::tc_int, 8, -1, ir::lf_param);
  FinishLocals();
  Nodes(1);
  ir::Triade* check = Plain(ir::o_chklt, 2, ir::tc_int, 8);
  Local(check->params[0], a);
  Const(check->params[1], 0, 8);
  Put(0, check);
  Put(0, Plain(ir::o_ret, 0));
  ToSSA();
  try {
    Decompose::SplitDoubleWords(P());
    ADD_FAILURE() << "no internal error";
  } catch (const nc::InternalFailure& e) {
    EXPECT_NE(std::string(e.what()).find("o_chklt"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace lower_test
