// Counted loops against Java: each method of the fixture LoopRows
// (tests/java) is built as the code generator builds a FOR statement (an
// o_for ending the entry node, an o_forend ending the body), taken through
// the passes of the pass list in each mode, and run by the interpreter on
// every pair of bounds the JVM printed; the iteration count and the folded
// loop variable must be Java's.  Each of the three lowered forms (constant
// trip, plain step-and-compare, down-counter) is reached by the shapes the
// table names.
#include <map>
#include <set>

#include "natcomp/triadopt/tests/LowerFixture.h"

namespace lower_test {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kNone = 0x12345678;  // a bound that is a parameter

// One Java method: the loop's start and limit (a constant, or kNone for the
// parameter a or b), its step, its body (s = s * 31 + i, or s = s + i * k
// when k is not 0), and the form its lowering takes without unrolling.
struct Shape {
  const char* name;
  std::int32_t start, limit, step, times;
  const char* form;       // "counted", "plain" or "constant"
  const char* nooptForm;  // the form under NOOPTIMIZE
};
constexpr Shape kShapes[] = {
    {"upV1", kNone, kNone, 1, 0, "counted", "counted"},
    {"upV2", kNone, kNone, 2, 0, "counted", "counted"},
    {"upV3", kNone, kNone, 3, 0, "counted", "counted"},
    {"upV8", kNone, kNone, 8, 0, "counted", "counted"},
    {"downV1", kNone, kNone, -1, 0, "counted", "counted"},
    {"downV2", kNone, kNone, -2, 0, "counted", "counted"},
    {"downV3", kNone, kNone, -3, 0, "counted", "counted"},
    {"downV8", kNone, kNone, -8, 0, "counted", "counted"},
    {"upZ1", 0, kNone, 1, 0, "plain", "plain"},
    {"upZ3", 0, kNone, 3, 0, "plain", "plain"},
    {"upC1", kNone, kMax - 8, 1, 0, "plain", "plain"},
    {"upC8", kNone, kMax - 8, 8, 0, "plain", "plain"},
    {"downC1", kNone, kMin + 1, -1, 0, "plain", "plain"},
    {"downC3", kNone, kMin + 3, -3, 0, "plain", "plain"},
    {"linZ12", 0, kNone, 1, 12, "counted", "plain"},
    {"linZ4", 0, kNone, 1, 4, "plain", "plain"},
    {"linV12", kNone, kNone, 1, 12, "counted", "counted"},
    {"once", 7, 9, 3, 0, "constant", "constant"},
    {"never", 3, 2, 1, 0, "plain", "plain"},
    {"four", 0, 10, 3, 0, "plain", "plain"},
    {"downFour", 13, 0, -4, 0, "plain", "plain"},
    {"atMin", kMin, kMin + 5, 2, 0, "plain", "plain"},
    {"atMax", kMax - 6, kMax - 1, 1, 0, "plain", "plain"},
    {"downAtMax", kMax, kMax - 7, -3, 0, "plain", "plain"},
    {"downAtMin", kMin + 9, kMin + 4, -4, 0, "plain", "plain"},
};

class LoopRowsTest : public LowerTest {
public:
  // The loop of the shape on the locals a, b (parameters), i, n, s:
  //   0: n := 0; s := 0; lim := limit; o_for(start, lim, step) -> 1, 2
  //   1: n := n + 1; s := ...; o_forend(i, lim, step) -> 1, 2
  //   2: observe(n, s); return
  void Build(const Shape& shape) {
    Fresh();
    a = AddLocal("a", ir::tc_int, 4, -1, ir::lf_param);
    b = AddLocal("b", ir::tc_int, 4, -1, ir::lf_param);
    i = AddLocal("i", ir::tc_int, 4);
    n = AddLocal("n", ir::tc_int, 4);
    s = AddLocal("s", ir::tc_int, 4);
    FinishLocals();
    Nodes(3);
    for (std::int32_t l : {n, s}) {
      ir::Triade* zero = Def(ir::o_assign, l, 1);
      Const(zero->params[0], 0);
      Put(0, zero);
    }
    // A limit in a local is copied into a variable (it is evaluated once);
    // the start is read as it is.
    std::int32_t lim = -1;
    if (shape.limit == kNone) {
      ir::Triade* copy = Temp(ir::o_assign, 1);
      Local(copy->params[0], b);
      Put(0, copy);
      lim = copy->res;
    }
    auto limit = [&](ir::Param* q) {
      if (lim >= 0) ir::ParVarUse(P(), q, lim);
      else Const(q, shape.limit);
    };
    ir::Triade* f = Def(ir::o_for, i, 3);
    if (shape.start == kNone) Local(f->params[0], a);
    else Const(f->params[0], shape.start);
    limit(f->params[1]);
    Const(f->params[2], shape.step);
    ControlGraph::NewArc(P(), 0, 1, 1, 0);
    ControlGraph::NewArc(P(), 0, 2, 0, 0);
    Put(0, f);

    ir::Triade* count = Def(ir::o_add, n, 2);
    Local(count->params[0], n);
    Const(count->params[1], 1);
    Put(1, count);
    ir::Triade* product = Temp(ir::o_mul, 2);
    Local(product->params[0], shape.times == 0 ? s : i);
    Const(product->params[1], shape.times == 0 ? 31 : shape.times);
    Put(1, product);
    ir::Triade* sum = Def(ir::o_add, s, 2);
    ir::ParVarUse(P(), sum->params[0], product->res);
    Local(sum->params[1], shape.times == 0 ? i : s);
    Put(1, sum);
    ir::Triade* fe = Def(ir::o_forend, i, 3);
    Local(fe->params[0], i);
    limit(fe->params[1]);
    Const(fe->params[2], shape.step);
    End(1, fe, {1, 2});

    ir::Triade* observe = Call(interp::kObserve, 2, false);
    Local(observe->params[1], n);
    Local(observe->params[2], s);
    Put(2, observe);
    Put(2, Plain(ir::o_ret, 0));
  }

  // The form the lowering gave the loop.
  std::string Form() {
    ControlGraph::FindLoops(P());
    if (P().nLoops == 0) return "constant";
    for (ir::Triade* fi : All(ir::o_fi))
      if (fi->resClass == ir::tc_unsigned) return "counted";
    return "plain";
  }

  std::int32_t a = -1, b = -1, i = -1, n = -1, s = -1;
};

TEST_F(LoopRowsTest, CountedLoopsRunAsJavaRunsThem) {
  std::map<std::string, std::vector<std::vector<std::string>>> rows;
  for (auto& row : JavaRows("loops.txt")) rows[row[0]].push_back(row);
  ASSERT_FALSE(rows.empty()) << "no rows from the JVM (ecj or java missing at build time)";
  std::set<std::string> forms;
  for (const Shape& shape : kShapes) {
    ASSERT_TRUE(rows.count(shape.name) != 0) << shape.name;
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(std::string(shape.name) + " " + mode.name);
      Build(shape);
      ControlGraph::KillUnreachableNodes(P(), false);
      ControlGraph::FindDominators(P());
      Lower(mode);
      EXPECT_EQ(Count(ir::o_for) + Count(ir::o_forend), 0);
      std::string form = Form();
      if (!mode.unroll) {
        EXPECT_EQ(form, mode.optimize ? shape.form : shape.nooptForm);
      }
      forms.insert(form);
      // Every row in one mode, every third in the others.
      const auto& shapeRows = rows[shape.name];
      const std::size_t stride = &mode == &kModes[1] ? 1 : 3;
      for (std::size_t r = 0; r < shapeRows.size(); r += stride) {
        const auto& row = shapeRows[r];
        interp::Input in;
        in.params = {std::stoll(row[1]), std::stoll(row[2])};
        in.maxNodes = 20000;
        interp::Outcome out = interp::Run(P(), in);
        std::vector<std::int64_t> expected = {1002, std::stoll(row[3]), std::stoll(row[4])};
        if (out.kind != "ret" || out.log != expected) {
          ADD_FAILURE() << "a=" << row[1] << " b=" << row[2] << ": java n=" << row[3] << " s=" << row[4]
                        << ", triads " << out.Text();
          break;
        }
      }
    }
  }
  EXPECT_EQ(forms, (std::set<std::string>{"constant", "counted", "plain"}));
}

}  // namespace
}  // namespace lower_test
