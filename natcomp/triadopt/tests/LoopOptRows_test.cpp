// The loop optimiser against Java: the methods of the fixture LoopOptRows
// (tests/java) are built as triads and lowered with and without
// OptimizeLoops; both run as Java runs them (results, the exception of a
// division by zero, and how many iterations reached the statement that
// counts them), and with it fewer triads run inside loops: invariants are
// hoisted, stores sunk, products of the loop variable become additions.
// What may trap stays where Java would throw it.
#include <map>

#include "natcomp/triadopt/tests/LowerFixture.h"

namespace lower_test {
namespace {

class LoopOptRowsTest : public LowerTest {
public:
  // The method on the parameters a, b, n.  A while loop:
  //   0: s := 0; i := 0 -> 1;  1: n <= i -> 3, else 2;
  //   2: body; i := i + 1 -> 1;  3: return s
  // (guarded: 2: b = 0 -> 3, else 4; 4: s := s + a / b; i := i + 1 -> 1).
  // A do-while loop (ordered, first, sink):
  //   0: s := 0; i := 0 -> 1;  1: body; i := i + 1; n <= i -> 2, else 1;
  //   2: return s (sink: return the cell, a local of the class that stays
  //   in memory, like a static field).
  // A statement that counts iterations is a call of observe(i).
  void Build(const std::string& name) {
    Fresh();
    a = AddLocal("a", ir::tc_int, 4, -1, ir::lf_param);
    b = AddLocal("b", ir::tc_int, 4, -1, ir::lf_param);
    n = AddLocal("n", ir::tc_int, 4, -1, ir::lf_param);
    s = AddLocal("s", ir::tc_int, 4);
    i = AddLocal("i", ir::tc_int, 4);
    cell = AddLocal("cell", ir::tc_int, 4, 0);
    FinishLocals();
    const bool doWhile = name == "ordered" || name == "first" || name == "sink";
    Nodes(doWhile ? 3 : name == "guarded" ? 5 : 4);
    Assign(0, s, -1, 0);
    Assign(0, i, -1, 0);
    End(0, Plain(ir::o_goto, 0), {1});
    const std::int32_t body = doWhile ? 1 : name == "guarded" ? 4 : 2;
    const std::int32_t exit = doWhile ? 2 : 3;
    if (!doWhile) {
      ir::Triade* test = Plain(ir::o_ifle, 2);
      Local(test->params[0], n);
      Local(test->params[1], i);
      End(1, test, {exit, 2});
    }
    if (name == "guarded") {
      ir::Triade* zero = Plain(ir::o_ifeq, 2);
      Local(zero->params[0], b);
      Const(zero->params[1], 0);
      End(2, zero, {exit, body});
    }
    if (name == "hoist") {
      std::int32_t ab = Op(body, ir::o_mul, Var(a), Var(b));
      std::int32_t c = Op(body, ir::o_add, Use(ab), Num(7));
      std::int32_t x = Op(body, ir::o_xor, Use(c), Var(i));
      Sum(body, {Var(s), Use(x)});
    } else if (name == "reduce12") {
      std::int32_t p = Op(body, ir::o_mul, Var(i), Num(12));
      std::int32_t q = Op(body, ir::o_mul, Var(i), Var(b));
      Sum(body, {Var(s), Use(p), Use(q)});
    } else if (name == "reduce4") {
      Sum(body, {Var(s), Use(Op(body, ir::o_mul, Var(i), Num(4)))});
    } else if (name == "square") {
      Sum(body, {Var(s), Use(Op(body, ir::o_mul, Var(i), Var(i)))});
    } else if (name == "guarded") {
      Sum(body, {Var(s), Use(Divide(body))});
    } else if (name == "ordered") {
      Observe(body);
      Sum(body, {Var(s), Use(Divide(body))});
    } else if (name == "first") {
      Sum(body, {Var(s), Use(Divide(body))});
      Observe(body);
    } else if (name == "sink") {
      std::int32_t t = Op(body, ir::o_mul, Var(i), Num(3));
      std::int32_t u = Op(body, ir::o_add, Use(t), Var(a));
      ir::Triade* store = Def(ir::o_assign, cell, 1);
      ir::ParVarUse(P(), store->params[0], u);
      Put(body, store);
    }
    ir::Triade* step = Def(ir::o_add, i, 2);
    Local(step->params[0], i);
    Const(step->params[1], 1);
    Put(body, step);
    if (doWhile) {
      ir::Triade* test = Plain(ir::o_ifle, 2);
      Local(test->params[0], n);
      Local(test->params[1], i);
      End(body, test, {exit, body});
    } else {
      End(body, Plain(ir::o_goto, 0), {1});
    }
    ir::Triade* ret = Plain(ir::o_ret, 1);
    Local(ret->params[0], name == "sink" ? cell : s);
    Put(exit, ret);
  }

  // Operand makers for Op and Sum: a local, a variable, a constant.
  struct Operand {
    char kind;
    std::int32_t x;
  };
  static Operand Var(std::int32_t l) { return {'l', l}; }
  static Operand Use(std::int32_t v) { return {'v', v}; }
  static Operand Num(std::int32_t c) { return {'c', c}; }
  void Fill(ir::Param* q, Operand o) {
    if (o.kind == 'l') Local(q, o.x);
    else if (o.kind == 'v') ir::ParVarUse(P(), q, o.x);
    else Const(q, o.x);
  }
  std::int32_t Op(std::int32_t node, std::uint8_t op, Operand x, Operand y) {
    ir::Triade* t = Temp(op, 2);
    Fill(t->params[0], x);
    Fill(t->params[1], y);
    Put(node, t);
    return t->res;
  }
  void Sum(std::int32_t node, std::initializer_list<Operand> ops) {
    ir::Triade* t = Def(ir::o_add, s, static_cast<std::int32_t>(ops.size()));
    std::int32_t k = 0;
    for (Operand o : ops) Fill(t->params[k++], o);
    Put(node, t);
  }
  void Assign(std::int32_t node, std::int32_t l, std::int32_t from, std::int32_t value) {
    ir::Triade* t = Def(ir::o_assign, l, 1);
    if (from >= 0) Local(t->params[0], from);
    else Const(t->params[0], value);
    Put(node, t);
  }
  std::int32_t Divide(std::int32_t node) {
    // May trap; outside every try region, as the code generator marks it.
    ir::Triade* t = Temp(ir::o_slash, 2);
    t->flags |= ir::tf_mayTrap | ssa::tf_outsideTry;
    Local(t->params[0], a);
    Local(t->params[1], b);
    Put(node, t);
    return t->res;
  }
  void Observe(std::int32_t node) {
    ir::Triade* t = Call(interp::kObserve, 1, false);
    Local(t->params[1], i);
    Put(node, t);
  }

  // Whether node m lies in a loop (the loops found now).
  std::vector<bool> LoopNodes() {
    ControlGraph::FindLoops(P());
    std::vector<bool> in(static_cast<std::size_t>(P().nNodes), false);
    for (std::int32_t l = 0; l < P().nLoops; ++l)
      for (std::int32_t m = 0; m < P().nNodes; ++m)
        if (N(m).alive && ControlGraph::NodeInLoop(P(), m, l)) in[static_cast<std::size_t>(m)] = true;
    return in;
  }
  // The triads of the opcode inside loops (stores: those to the cell).
  std::int32_t InLoops(std::uint8_t op) {
    std::vector<bool> in = LoopNodes();
    std::int32_t k = 0;
    for (ir::Triade* t : All(op))
      if (op != ir::o_store || t->res == cell) k += in[static_cast<std::size_t>(t->node)] ? 1 : 0;
    return k;
  }

  struct Run {
    std::string result;     // the value, or "x" for a trap of a division by zero
    std::int64_t calls = 0;
    std::int64_t inLoops = 0;  // triads run inside loops
  };
  std::vector<Run> RunRows(const std::vector<std::vector<std::string>>& rows) {
    std::vector<bool> in = LoopNodes();
    std::vector<Run> out;
    for (const auto& row : rows) {
      Run r;
      interp::Watch watch;
      watch.beforeTriad = [&](const ir::Triade* t, const interp::ValueOf&) {
        if (in[static_cast<std::size_t>(t->node)]) ++r.inLoops;
      };
      interp::Input input;
      input.params = {std::stoll(row[1]), std::stoll(row[2]), std::stoll(row[3])};
      input.watch = &watch;
      interp::Outcome o = interp::Run(P(), input);
      r.result = o.kind == "trap" && o.code == 6 ? "x" : o.kind == "ret" ? std::to_string(static_cast<std::int32_t>(o.value))
                                                                          : o.Text();
      for (std::int64_t x : o.log) r.calls += x == 1001 ? 1 : 0;
      out.push_back(r);
    }
    return out;
  }

  std::int32_t a = -1, b = -1, n = -1, s = -1, i = -1, cell = -1;
};

TEST_F(LoopOptRowsTest, OptimisedLoopsRunAsJavaRunsThemWithFewerTriads) {
  std::map<std::string, std::vector<std::vector<std::string>>> rows;
  for (auto& row : JavaRows("loopopt.txt")) rows[row[0]].push_back(row);
  ASSERT_FALSE(rows.empty()) << "no rows from the JVM (ecj or java missing at build time)";
  // What stays in the loop after OptimizeLoops: products (o_mul), the
  // division (o_slash), stores (o_store).
  const struct {
    const char* name;
    std::int32_t mul, slash, store;
    bool lessInLoops;
  } cases[] = {{"hoist", 0, 0, 0, true},    {"reduce12", 0, 0, 0, false}, {"reduce4", 1, 0, 0, false},
               {"square", 0, 0, 0, false},  {"guarded", 0, 1, 0, false},  {"ordered", 0, 1, 0, false},
               {"first", 0, 0, 0, true},    {"sink", 0, 0, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(rows[c.name].empty());
    Build(c.name);
    Lower(kModes[1], false);
    std::vector<Run> plain = RunRows(rows[c.name]);
    Build(c.name);
    Lower(kModes[1], true);
    EXPECT_EQ(InLoops(ir::o_mul), c.mul);
    EXPECT_EQ(InLoops(ir::o_slash), c.slash);
    EXPECT_EQ(InLoops(ir::o_store), c.store);
    std::vector<Run> optimised = RunRows(rows[c.name]);
    std::int64_t before = 0, after = 0;
    for (std::size_t r = 0; r < rows[c.name].size(); ++r) {
      const auto& row = rows[c.name][r];
      SCOPED_TRACE(row[1] + " " + row[2] + " " + row[3]);
      EXPECT_EQ(plain[r].result, row[4]);
      EXPECT_EQ(optimised[r].result, row[4]);
      EXPECT_EQ(plain[r].calls, std::stoll(row[5]));
      EXPECT_EQ(optimised[r].calls, std::stoll(row[5]));
      before += plain[r].inLoops;
      after += optimised[r].inLoops;
    }
    // Hoisting and sinking take triads out of the loop; strength reduction
    // turns products into as many additions.
    if (c.lessInLoops) EXPECT_LT(after, before);
    else EXPECT_LE(after, before);
  }
}

}  // namespace
}  // namespace lower_test
