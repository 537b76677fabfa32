// Multi-way branches against Java: every switch of the table switches.txt
// (dense, sparse, ranges, labels at the ends of int, 128 labels and more
// over a span of at most 5000 and beyond) is built as the code generator
// builds it (an o_case with the ascending label ranges, one successor per
// range and the default last), lowered, and run by the interpreter on
// every selector that the JVM ran the generated Java switch on: the target
// must be Java's.
#include <map>

#include "natcomp/triadopt/tests/LowerFixture.h"

namespace lower_test {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

std::int64_t Value(const std::string& tok) {
  if (tok.rfind("MIN", 0) == 0) return kMin + (tok.size() > 3 ? std::stoll(tok.substr(3)) : 0);
  if (tok.rfind("MAX", 0) == 0) return kMax + (tok.size() > 3 ? std::stoll(tok.substr(3)) : 0);
  return std::stoll(tok);
}

struct Switch {
  std::string name;
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
};

// The table as gen_switch_rows.py reads it.
std::vector<Switch> Table() {
  std::vector<Switch> out;
  std::ifstream in(NC_SWITCH_TABLE);
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.empty()) continue;
    Switch s{w[0], {}};
    for (std::size_t i = 1; i < w.size();) {
      if (w[i] == "@seq") {
        std::int64_t start = std::stoll(w[i + 1]), count = std::stoll(w[i + 2]), stride = std::stoll(w[i + 3]);
        for (std::int64_t k = 0; k < count; ++k) s.ranges.emplace_back(start + k * stride, start + k * stride);
        i += 4;
      } else if (std::size_t dots = w[i].find(".."); dots != std::string::npos) {
        s.ranges.emplace_back(Value(w[i].substr(0, dots)), Value(w[i].substr(dots + 2)));
        ++i;
      } else {
        s.ranges.emplace_back(Value(w[i]), Value(w[i]));
        ++i;
      }
    }
    out.push_back(s);
  }
  return out;
}

class SwitchRowsTest : public LowerTest {
public:
  // 0: o_case(x, ranges) -> 1 .. n, n + 1;  k: return k - 1;  n + 1: return -1.
  void Build(const Switch& s) {
    Fresh();
    x = AddLocal("x", ir::tc_int, 4, -1, ir::lf_param);
    FinishLocals();
    const auto n = static_cast<std::int32_t>(s.ranges.size());
    Nodes(n + 2);
    ir::Triade* q = Plain(ir::o_case, 2 * n + 1);
    q->flags |= ir::tf_silent;
    Local(q->params[0], x);
    for (std::int32_t k = 0; k < n; ++k) {
      Const(q->params[2 * k + 1], static_cast<std::int32_t>(s.ranges[static_cast<std::size_t>(k)].first));
      Const(q->params[2 * k + 2], static_cast<std::int32_t>(s.ranges[static_cast<std::size_t>(k)].second));
      ControlGraph::NewArc(P(), 0, k + 1, 1, 0);
      Ret(k + 1, k);
    }
    ControlGraph::NewArc(P(), 0, n + 1, 1, 0);
    Ret(n + 1, -1);
    Put(0, q);
  }

  std::int32_t x = -1;
};

TEST_F(SwitchRowsTest, EverySelectorReachesJavasTarget) {
  std::map<std::string, std::vector<std::pair<std::int64_t, std::int64_t>>> rows;
  for (auto& row : JavaRows("switches.txt")) rows[row[0]].emplace_back(std::stoll(row[1]), std::stoll(row[2]));
  ASSERT_FALSE(rows.empty()) << "no rows from the JVM (ecj or java missing at build time)";
  for (const Switch& s : Table()) {
    ASSERT_TRUE(rows.count(s.name) != 0) << s.name;
    for (const Mode& mode : {kModes[1], kModes[3]}) {
      SCOPED_TRACE(s.name + " " + mode.name);
      Build(s);
      Lower(mode);
      // Every o_case left is a table of ranges in ascending order.
      for (ir::Triade* t : All(ir::o_case))
        for (std::int32_t k = 3; k < t->params.size(); k += 2)
          EXPECT_LT(Calc::CalcToInt64(t->params[k - 1]->Value(), 4), Calc::CalcToInt64(t->params[k]->Value(), 4));
      for (auto [selector, target] : rows[s.name]) {
        interp::Input in;
        in.params = {selector};
        interp::Outcome out = interp::Run(P(), in);
        if (out.kind != "ret" || static_cast<std::int32_t>(out.value) != target) {
          ADD_FAILURE() << "selector " << selector << ": java " << target << ", triads " << out.Text();
          break;
        }
      }
    }
  }
}

}  // namespace
}  // namespace lower_test
