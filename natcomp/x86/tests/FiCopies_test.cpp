// The fi copies at a node's end, run against a simulated machine: every
// mapping of up to 5 destinations onto their own locations, one location
// outside them and constants (every permutation and cycle structure among
// them) leaves each destination holding its source's old value; copies in
// place are dropped; independent copies keep the fi order.
#include <map>

#include "natcomp/x86/Color.h"
#include "natcomp/x86/tests/MachineFixture.h"

namespace x86_test {
namespace {

class FiCopiesTest : public MachineTest {
public:
  // Node 0 defines u0 .. uk (u_j in location j) and jumps to node 1, whose
  // k fi triads define d0 .. d(k-1) (d_i in location i).
  void Graph(std::int32_t k) {
    Fresh();
    StandardLocals();
    Build(2, {{0, 1}});
    u.clear();
    d.clear();
    location.clear();
    for (std::int32_t j = 0; j <= k; ++j) {
      u.push_back(DefineIn(0, j));
      location[u.back()] = j;
    }
    for (std::int32_t i = k - 1; i >= 0; --i) {
      ir::Triade* f = FiIn(1, {u[0]});
      d.insert(d.begin(), f->res);
      location[f->res] = i;
    }
    fis.clear();
    for (ir::Triade* t = N(1).first; t != nullptr && t->op == ir::o_fi; t = t->next) fis.push_back(t);
  }

  // Copy i reads source choice[i]: u_j for j <= k, else the constant 500 + i.
  void Sources(const std::vector<std::int32_t>& choice) {
    std::int32_t k = static_cast<std::int32_t>(d.size());
    for (std::int32_t i = 0; i < k; ++i) {
      ir::Param* q = fis[static_cast<std::size_t>(i)]->params[0];
      ir::ReleaseVarUse(P(), q);
      if (choice[static_cast<std::size_t>(i)] <= k) Use(q, u[static_cast<std::size_t>(choice[static_cast<std::size_t>(i)])]);
      else Const(q, 500 + i);
    }
  }

  std::int32_t Loc(const ir::Param* q) {
    return q->kind == ir::pk_var ? location.at(q->index) : -1;
  }

  std::vector<std::int32_t> u, d;
  std::vector<ir::Triade*> fis;
  std::map<std::int32_t, std::int32_t> location;
};

TEST_F(FiCopiesTest, EveryMappingOfUpToFiveCopiesIsAParallelAssignment) {
  int cases = 0;
  for (std::int32_t k = 1; k <= 5; ++k) {
    Graph(k);
    std::int32_t choices = k + 2;  // k own locations, one outside, a constant
    std::vector<std::int32_t> choice(static_cast<std::size_t>(k), 0);
    for (;;) {
      SCOPED_TRACE("k " + std::to_string(k) + " case " + std::to_string(cases));
      Sources(choice);
      std::vector<std::int64_t> memory(static_cast<std::size_t>(k + 1));
      for (std::int32_t j = 0; j <= k; ++j) memory[static_cast<std::size_t>(j)] = 100 + j;
      std::vector<std::int64_t> old = memory;
      std::vector<std::int32_t> moved;
      std::int32_t rotations = 0;
      auto value = [&](const ir::Param* q) -> std::int64_t {
        if (q->kind == ir::pk_var) return memory[static_cast<std::size_t>(Loc(q))];
        return Calc::CalcToInt64(q->Value(), 8);
      };
      auto same = [&](std::int32_t v, ir::Param* q) { return Loc(q) == location.at(v); };
      Color::EmitFiCopies(
          P(), 0,
          [&](std::int32_t v, ir::Param* q) {
            moved.push_back(location.at(v));
            memory[static_cast<std::size_t>(location.at(v))] = value(q);
          },
          [&](const std::vector<std::int32_t>& vars, std::int32_t n) {
            ++rotations;
            for (std::int32_t i = 1; i < n; ++i)
              std::swap(memory[static_cast<std::size_t>(location.at(vars[0]))],
                        memory[static_cast<std::size_t>(location.at(vars[static_cast<std::size_t>(i)]))]);
          },
          same, same);
      // Each destination holds its source's old value.
      std::int32_t inPlace = 0;
      for (std::int32_t i = 0; i < k; ++i) {
        std::int32_t c = choice[static_cast<std::size_t>(i)];
        std::int64_t want = c <= k ? old[static_cast<std::size_t>(c)] : 500 + i;
        ASSERT_EQ(memory[static_cast<std::size_t>(i)], want) << "destination " << i;
        inPlace += c == i ? 1 : 0;
      }
      // Copies in place are dropped; every other copy is moved once or
      // rotated.
      std::int32_t cycleMembers = k - inPlace - static_cast<std::int32_t>(moved.size());
      EXPECT_GE(cycleMembers, rotations * 2);
      for (std::int32_t i = 0; i < k; ++i)
        if (choice[static_cast<std::size_t>(i)] == i) {
          EXPECT_EQ(std::count(moved.begin(), moved.end(), i), 0);
        }
      // Copies that no other copy depends on keep the order of the fi triads.
      bool independent = true;
      for (std::int32_t i = 0; i < k; ++i) {
        std::int32_t c = choice[static_cast<std::size_t>(i)];
        if (c < k && c != i && choice[static_cast<std::size_t>(c)] != c) independent = false;
      }
      if (independent) {
        EXPECT_TRUE(std::is_sorted(moved.begin(), moved.end())) << "moves out of fi order";
      }
      ++cases;
      // The next mapping.
      std::int32_t pos = 0;
      while (pos < k && ++choice[static_cast<std::size_t>(pos)] == choices) choice[static_cast<std::size_t>(pos++)] = 0;
      if (pos == k) break;
    }
  }
  EXPECT_EQ(cases, 3 + 16 + 125 + 1296 + 16807);
}

TEST_F(FiCopiesTest, NothingForNodesWithTwoSuccessorsOrWithoutFi) {
  Build(3, {{0, 1}, {0, 2}});
  FiIn(1, {DefineIn(0, 1)});
  int calls = 0;
  auto count = [&](std::int32_t, ir::Param*) { ++calls; };
  auto never = [](std::int32_t, ir::Param*) { return false; };
  Color::EmitFiCopies(P(), 0, count, [&](const std::vector<std::int32_t>&, std::int32_t) { ++calls; }, never, never);
  Color::EmitFiCopies(P(), 1, count, [&](const std::vector<std::int32_t>&, std::int32_t) { ++calls; }, never, never);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace x86_test
