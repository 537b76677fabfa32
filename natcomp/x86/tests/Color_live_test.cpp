// Liveness, interference, last-use marks, crossings flags and weights.
// On random SSA programs the sets equal what a brute-force search of the
// paths from each point says; the flags and weights follow their formulas
// on small fixtures.
#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "natcomp/triadopt/ssa.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/tests/MachineFixture.h"

namespace x86_test {
namespace {

// ---------------------------------------------------------------------------
// The brute force: whether v is read on some path from a point before it is
// defined again.

class Paths {
public:
  explicit Paths(ir::Proc& p) : p_(p) {}

  // Live just before triad t of node n (t none: at n's end).
  bool LiveFrom(std::int32_t n, const ir::Triade* t, std::int32_t v) {
    seen_.assign(static_cast<std::size_t>(p_.nNodes), false);
    return Search(n, t, v);
  }
  // Live at n's head after its fi triads.
  bool LiveAtHead(std::int32_t n, std::int32_t v) {
    const ir::Triade* t = p_.nodes[static_cast<std::size_t>(n)].first;
    while (t != nullptr && t->op == ir::o_fi) t = t->next;
    return LiveFrom(n, t, v);
  }
  // Live on n's outgoing arcs.
  bool LiveAtEnd(std::int32_t n, std::int32_t v) { return LiveFrom(n, nullptr, v); }

private:
  bool Search(std::int32_t n, const ir::Triade* t, std::int32_t v) {
    for (; t != nullptr; t = t->next) {
      for (const ir::Param* q : t->params)
        if (q->kind == ir::pk_var && q->index == v) return true;
      if (t->tag == ir::tag_var && t->res == v) return false;
    }
    const ir::NodeType& node = p_.nodes[static_cast<std::size_t>(n)];
    for (std::int32_t i = 0; i < node.nSucc; ++i) {
      std::int32_t s = node.succs[static_cast<std::size_t>(i)];
      std::int32_t k = ControlGraph::PredIndex(p_, node.succArcs[static_cast<std::size_t>(i)]);
      const ir::Triade* f = p_.nodes[static_cast<std::size_t>(s)].first;
      bool redefined = false;
      for (; f != nullptr && f->op == ir::o_fi; f = f->next) {
        const ir::Param* q = f->params[k];
        if (q->kind == ir::pk_var && q->index == v) return true;
        redefined |= f->res == v;
      }
      if (redefined || seen_[static_cast<std::size_t>(s)]) continue;
      seen_[static_cast<std::size_t>(s)] = true;
      if (Search(s, f, v)) return true;
    }
    return false;
  }

  ir::Proc& p_;
  std::vector<bool> seen_;
};

class ColorLiveTest : public MachineTest {
public:
  void SetUp() override {
    MachineTest::SetUp();
    StandardLocals();
  }
  // A random program in SSA form.
  bool RandomSsa(std::uint32_t seed, std::int32_t nodes, bool withTry) {
    Fresh();
    StandardLocals();
    std::mt19937 rng(seed);
    triadopt_test::RandomProgram(*this, rng, withTry).Build(nodes);
    ControlGraph::KillUnreachableNodes(P(), false);
    ToSSA();
    ssa::FreeLiveAtTop(P());
    ControlGraph::FindLoops(P());
    return !::testing::Test::HasFailure();
  }

  std::vector<std::int32_t> Rpo() {
    ControlGraph::TopSort(P());
    return {P().order.begin() + P().orderStart, P().order.begin() + P().nNodes};
  }

  static bool In(BitVect::BitVect s, std::int32_t v) { return s != nullptr && BitVect::BitVectIn(s, v); }
};

TEST_F(ColorLiveTest, LivenessInterferenceAndLastUsesEqualABruteForceSearch) {
  int graphs = 0;
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    if (!RandomSsa(seed * 104729, 3 + static_cast<std::int32_t>(seed % 7), seed % 3 == 0)) return;
    ir::Proc& p = P();
    Color::BuildInterference(p);
    ++graphs;
    Paths paths(p);
    std::vector<std::int32_t> rpo = Rpo();
    std::set<std::pair<std::int32_t, std::int32_t>> pairs;
    auto pair = [&](std::int32_t a, std::int32_t b) {
      if (a != b) pairs.insert({std::min(a, b), std::max(a, b)});
    };
    for (std::int32_t n : rpo) {
      for (std::int32_t v = 0; v < p.nVars; ++v) {
        ASSERT_EQ(In(Color::ColorOf(p).liveIn[static_cast<std::size_t>(n)], v), paths.LiveAtHead(n, v))
            << "live-in of node " << n << ", v" << v;
        ASSERT_EQ(In(Color::ColorOf(p).liveOut[static_cast<std::size_t>(n)], v), paths.LiveAtEnd(n, v))
            << "live-out of node " << n << ", v" << v;
      }
      const ir::Triade* t = N(n).first;
      std::vector<std::int32_t> fis;
      for (; t != nullptr && t->op == ir::o_fi; t = t->next) fis.push_back(t->res);
      for (std::int32_t r : fis)
        for (std::int32_t u = 0; u < p.nVars; ++u)
          if (paths.LiveAtHead(n, u)) pair(r, u);
      for (; t != nullptr; t = t->next) {
        // A use is the last one when the variable is dead after the triad
        // and no operand before it in the triad reads the same variable.
        for (std::int32_t i = 0; i < t->params.size(); ++i) {
          const ir::Param* q = t->params[i];
          if (q->kind != ir::pk_var) continue;
          bool earlier = false;
          for (std::int32_t j = 0; j < i; ++j)
            earlier |= t->params[j]->kind == ir::pk_var && t->params[j]->index == q->index;
          bool last = !earlier && !(t->tag == ir::tag_var && t->res == q->index) &&
                      !paths.LiveFrom(n, t->next, q->index);
          ASSERT_EQ((q->lastUse & 1) != 0, last) << "operand " << i << " of a triad in node " << n;
        }
        if (t->tag == ir::tag_var)
          for (std::int32_t u = 0; u < p.nVars; ++u)
            if (paths.LiveFrom(n, t->next, u)) pair(t->res, u);
      }
    }
    std::set<std::pair<std::int32_t, std::int32_t>> built;
    for (std::int32_t a = 0; a < p.nVars; ++a)
      Color::ColorOf(p).interference[static_cast<std::size_t>(a)].ForEach([&](std::int32_t b) {
        if (a != b) built.insert({std::min(a, b), std::max(a, b)});
        EXPECT_TRUE(Color::Interferes(p, b, a)) << "v" << a << " and v" << b << " one way only";
      });
    ASSERT_EQ(built, pairs);
  }
  EXPECT_GT(graphs, 100);
}

// Straight-line code of hundreds of variables, numbered in an order of
// their own (not the order of their definitions): variable i lives from its
// definition to the triad that reads it last, so that two variables
// interfere exactly when one is still read after the other is defined.
// Lifetimes of every length (a few variables live at once, one in eight,
// nearly all of them, random lengths) give sets held as short lists and as
// bit sets, in every block of 64 variables.
TEST_F(ColorLiveTest, InterferenceOfManyVariablesIsTheOverlapOfTheirLifetimes) {
  static constexpr std::int32_t kVars = 700;
  struct Shape {
    const char* name;
    std::function<std::int32_t(std::int32_t i, std::mt19937& rng)> end;  // the position that reads i last; kVars: the return; -1: none
  } const shapes[] = {
      {"three at once", [](std::int32_t i, std::mt19937&) { return std::min(i + 3, kVars); }},
      {"ninety at once", [](std::int32_t i, std::mt19937&) { return std::min(i + 90, kVars); }},
      {"the first half live across the second",
       [](std::int32_t i, std::mt19937&) { return i < kVars / 2 ? kVars / 2 + i : i + 1; }},
      {"random lengths, some never read",
       [](std::int32_t i, std::mt19937& rng) {
         return rng() % 9 == 0 ? -1 : i + 1 + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(kVars - i));
       }},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    Fresh();
    StandardLocals();
    ControlGraph::AddNode(P());
    std::mt19937 rng(1234);
    std::vector<std::int32_t> ends(kVars), order(kVars);
    std::vector<std::vector<std::int32_t>> readAt(kVars + 1);
    for (std::int32_t i = 0; i < kVars; ++i) {
      ends[static_cast<std::size_t>(i)] = shape.end(i, rng);
      if (ends[static_cast<std::size_t>(i)] >= 0) readAt[static_cast<std::size_t>(ends[static_cast<std::size_t>(i)])].push_back(i);
      order[static_cast<std::size_t>(i)] = i;
    }
    // The triad at position i is made as the order[i]-th: its result's number.
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<ir::Triade*> made(kVars);
    for (std::int32_t k = 0; k < kVars; ++k) {
      std::int32_t i = static_cast<std::int32_t>(std::find(order.begin(), order.end(), k) - order.begin());
      made[static_cast<std::size_t>(i)] =
          Temp(ir::o_add, std::max<std::int32_t>(1, static_cast<std::int32_t>(readAt[static_cast<std::size_t>(i)].size())));
    }
    auto operands = [&](ir::Triade* t, std::int32_t at) {
      const std::vector<std::int32_t>& read = readAt[static_cast<std::size_t>(at)];
      if (read.empty()) Const(t->params[0], at);
      for (std::size_t j = 0; j < read.size(); ++j)
        Use(t->params[static_cast<std::int32_t>(j)], made[static_cast<std::size_t>(read[j])]->res);
    };
    for (std::int32_t i = 0; i < kVars; ++i) {
      operands(made[static_cast<std::size_t>(i)], i);
      Put(0, made[static_cast<std::size_t>(i)]);
    }
    ir::Triade* end = Plain(ir::o_ret, std::max<std::int32_t>(1, static_cast<std::int32_t>(readAt[kVars].size())));
    operands(end, kVars);
    Put(0, end);
    Color::BuildInterference(P());
    ASSERT_EQ(Color::ColorOf(P()).interference.size(), static_cast<std::size_t>(P().nVars));
    for (std::int32_t i = 0; i < kVars; ++i) {
      std::int32_t a = made[static_cast<std::size_t>(i)]->res;
      const Color::VarSet& set = Color::ColorOf(P()).interference[static_cast<std::size_t>(a)];
      std::vector<std::int32_t> expected, got;
      for (std::int32_t j = 0; j < kVars; ++j) {
        std::int32_t b = made[static_cast<std::size_t>(j)]->res;
        // One is read after the other's definition.
        bool overlap = j != i && (j < i ? ends[static_cast<std::size_t>(j)] > i : ends[static_cast<std::size_t>(i)] > j);
        if (overlap) expected.push_back(b);
        ASSERT_EQ(Color::Interferes(P(), a, b) && j != i, overlap) << "positions " << i << " and " << j;
      }
      std::sort(expected.begin(), expected.end());
      set.ForEach([&](std::int32_t b) {
        if (b != a) got.push_back(b);
      });
      ASSERT_EQ(got, expected) << "position " << i;
      EXPECT_EQ(set.Count() - (set.Contains(a) ? 1 : 0), static_cast<std::int32_t>(expected.size()));
    }
  }
}

// A use inside a loop, reached in the first pass before the loop's sets
// have settled, is not the variable's last use: the mark comes from the
// settled sets only.
TEST_F(ColorLiveTest, UsesInsideALoopAreNotMarkedAsLastUses) {
  Build(4, {{0, 1}, {1, 2}, {1, 3}, {2, 1}});
  ir::Triade* def = Temp(ir::o_load, 1);
  Local(def->params[0], a);
  ControlGraph::InsertTriadeBefore(P(), def, N(0).last);
  std::int32_t v = def->res;
  ir::Triade* use = UseIn(2, {v});
  ir::Triade* exit = UseIn(3, {v});
  Color::ComputeLiveness(P());
  EXPECT_EQ(use->params[0]->lastUse & 1, 0);
  EXPECT_EQ(exit->params[0]->lastUse & 1, 1);
}

// ---------------------------------------------------------------------------
// Crossings flags

TEST_F(ColorLiveTest, CrossingsFlagsSayWhatHappensWhileAVariableLives) {
  struct Row {
    const char* name;
    std::function<ir::Triade*(ColorLiveTest&, std::int32_t)> make;  // the triad in the middle, reading a variable
    std::uint16_t flag;
  } rows[] = {
      {"call",
       [](ColorLiveTest& t, std::int32_t into) {
         ir::Triade* c = t.Call(7, 1, true);
         t.Use(c->params[1], into);
         ir::SetResultNewVar(t.P(), c);
         return c;
       },
       Color::cr_call},
      {"block copy",
       [](ColorLiveTest& t, std::int32_t) {
         ir::Triade* c = t.Plain(ir::o_copy, 3, ir::tc_void, 0);
         t.Addr(c->params[0], t.r, 0);
         t.Addr(c->params[1], t.r, 4);
         t.Const(c->params[2], 4);
         return c;
       },
       Color::cr_copy},
      {"floating sine",
       [](ColorLiveTest& t, std::int32_t) {
         ir::Triade* f = t.Temp(ir::o_sin, 1, ir::tc_float, 8);
         ir::ParReal(f->params[0], Calc::CalcNewReal(1.0, 8));
         return f;
       },
       Color::cr_float},
      {"checked unsigned product",
       [](ColorLiveTest& t, std::int32_t) {
         ir::Triade* m = t.Make(ir::o_mul, ir::tc_unsigned, 4, {3, 5});
         m->flags |= ir::tf_checkOverflow;
         ir::SetResultNewVar(t.P(), m);
         return m;
       },
       Color::cr_edxeax},
      {"division", [](ColorLiveTest& t, std::int32_t) {
         ir::Triade* d = t.Make(ir::o_slash, ir::tc_int, 4, {7, 2});
         ir::SetResultNewVar(t.P(), d);
         return d;
       },
       Color::cr_edxeax},
      {"unchecked product",
       [](ColorLiveTest& t, std::int32_t) {
         ir::Triade* m = t.Make(ir::o_mul, ir::tc_unsigned, 4, {3, 5});
         ir::SetResultNewVar(t.P(), m);
         return m;
       },
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    StandardLocals();
    ControlGraph::AddNode(P());
    std::int32_t across = ConstVar(0, 1);  // live across the triad
    std::int32_t into = ConstVar(0, 2);    // last used by the triad
    ir::Triade* middle = Put(0, row.make(*this, into));
    if (middle->op != ir::o_call) {
      ir::Triade* sink = Temp(ir::o_add, 1);
      Use(sink->params[0], into);
      ControlGraph::InsertTriadeBefore(P(), sink, middle);
    }
    ir::Triade* end = Plain(ir::o_ret, 1);
    ir::Triade* sum = VarDef(0, ir::o_add, middle->tag == ir::tag_var ? 2 : 1);
    Use(sum->params[0], across);
    if (middle->tag == ir::tag_var) Use(sum->params[1], middle->res);
    Use(end->params[0], sum->res);
    Put(0, end);
    Color::BuildInterference(P());
    EXPECT_EQ(P().vars[static_cast<std::size_t>(across)].crossings, row.flag);
    EXPECT_EQ(P().vars[static_cast<std::size_t>(into)].crossings, 0);
    if (middle->tag == ir::tag_var) {
      EXPECT_EQ(P().vars[static_cast<std::size_t>(middle->res)].crossings & Color::cr_call, 0);
    }
  }
}

TEST_F(ColorLiveTest, ACompareExchangeMarksWhatIsLiveIntoIt) {
  ControlGraph::AddNode(P());
  std::int32_t x = ConstVar(0, 1);
  std::int32_t y = ConstVar(0, 2);
  std::int32_t after = ConstVar(0, 3);
  ir::Triade* c = Plain(ir::o_cmpxchg, 3, ir::tc_int, 4);
  Addr(c->params[0], a, 0);
  Use(c->params[1], x);
  Use(c->params[2], y);
  Put(0, c);
  ir::Triade* end = Plain(ir::o_ret, 1);
  Use(end->params[0], after);
  Put(0, end);
  Color::BuildInterference(P());
  for (std::int32_t v : {x, y, after}) EXPECT_EQ(P().vars[static_cast<std::size_t>(v)].crossings, Color::cr_cmpxchg);
}

// ---------------------------------------------------------------------------
// Weights

TEST_F(ColorLiveTest, DepthWeights) {
  const std::int32_t expected[] = {2, 16, 64, 64, 64, 69, 70, 100};
  const std::int32_t depths[] = {0, 1, 2, 3, 4, 5, 6, 36};
  for (std::size_t i = 0; i < std::size(depths); ++i) EXPECT_EQ(Color::DepthWeight(depths[i]), expected[i]);
  EXPECT_LT(Color::DepthWeight(5), 2 * Color::DepthWeight(2));
}

// A variable defined before a loop and used once in its body (depth 1):
// -1 + 16 for the loop; over the whole procedure 2 + 16.  Its weight
// divides by its live count over 5, plus 1.
TEST_F(ColorLiveTest, BenefitsAndWeights) {
  Build(4, {{0, 1}, {1, 2}, {1, 3}, {2, 1}});
  ir::Triade* def = Make(ir::o_assign, ir::tc_int, 4, {5});
  ir::SetResultNewVar(P(), def);
  ControlGraph::InsertTriadeBefore(P(), def, N(0).last);
  std::int32_t v = def->res;
  UseIn(2, {v});
  ControlGraph::FindLoops(P());
  Color::ComputeLiveness(P());
  ASSERT_EQ(P().nLoops, 1);
  EXPECT_EQ(Color::VarBenefit(P(), v, 0), -1 + 16);
  EXPECT_EQ(Color::VarBenefit(P(), v, -1), 2 + 16);
  std::int32_t live = Color::LiveNodeCount(P(), v, -1);
  EXPECT_EQ(live, 3);  // the ends of 0 (pre-header included), 1 and 2
  std::int32_t nodes = P().nNodes;
  EXPECT_EQ(Color::GetVarWeight(P(), v), (18 + nodes - 1) / (live / 5 + 1));
}

// A fi whose one operand is of another cluster saves 1: in a procedure of
// N nodes with a live count below 5 that makes a weight of N.
TEST_F(ColorLiveTest, AWeightOfOneBenefitIsTheNodeCount) {
  Build(3, {{0, 1}, {1, 2}});
  std::int32_t v = DefineIn(0, 5);
  ir::Triade* f = FiIn(1, {v});
  Color::ComputeLiveness(P());
  EXPECT_EQ(Color::VarBenefit(P(), f->res, -1), 1);
  EXPECT_EQ(Color::GetVarWeight(P(), f->res), P().nNodes);
}

// A set united with another holds the members of both, whichever of the
// two is a sorted list or a bit set (a set past one member in 32 of its
// universe becomes a bit set), and whatever universe each was given: a
// universe smaller than the members only makes the set a bit set sooner.
// std::set is the oracle.
TEST(VarSetTest, AddSetUnitesListsAndBitSets) {
  constexpr std::int32_t kUniverse = 640;
  struct Case {
    std::int32_t into, from;  // members of each: every kUniverse/n-th, offset
    std::int32_t intoUniverse = kUniverse, fromUniverse = kUniverse;
  } const cases[] = {{3, 5},        {3, 200},      {200, 3},        {200, 300},     {0, 300},
                     {300, 0},      {0, 0},        {640, 7},        {3, 5, 0, 0},   {200, 3, 64, 0},
                     {3, 200, 0, 100}, {300, 0, 1, kUniverse}};
  for (const Case& c : cases) {
    Color::VarSet into(c.intoUniverse), from(c.fromUniverse);
    std::set<std::int32_t> expected;
    auto fill = [&](Color::VarSet& set, std::int32_t n, std::int32_t offset) {
      for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t v = (i * kUniverse / n + offset) % kUniverse;
        set.Add(v);
        expected.insert(v);
      }
    };
    fill(into, c.into, 1);
    fill(from, c.from, 2);
    std::vector<std::int32_t> fromBefore;
    from.ForEach([&](std::int32_t v) { fromBefore.push_back(v); });
    into.AddSet(from);
    std::vector<std::int32_t> got;
    into.ForEach([&](std::int32_t v) { got.push_back(v); });
    EXPECT_EQ(got, std::vector<std::int32_t>(expected.begin(), expected.end()))
        << c.into << " with " << c.from << " (universes " << c.intoUniverse << ", " << c.fromUniverse << ")";
    EXPECT_EQ(into.Count(), static_cast<std::int32_t>(expected.size()));
    for (std::int32_t v = 0; v < kUniverse; ++v) ASSERT_EQ(into.Contains(v), expected.count(v) != 0) << v;
    std::vector<std::int32_t> after;
    from.ForEach([&](std::int32_t v) { after.push_back(v); });
    EXPECT_EQ(after, fromBefore) << "the argument changed";
  }
}

// A live set of `bits` bits added to a set, which is a sorted list or a
// bit set already (a bit set shorter than the live set's words, members in
// both halves of a 64-bit word, a live set of no member or one past the
// set's universe): the set holds its members and the live set's.
// std::set is the oracle.
TEST_F(ColorLiveTest, VarSetAddAllTakesALiveSetIntoListsAndBitSets) {
  struct Case {
    std::int32_t universe, members;  // the set's: every 7th from 0, up to `members`
    std::int32_t bits;               // the live set's size
    std::vector<std::int32_t> live;
  } const cases[] = {
      {640, 3, 640, {1, 31, 32, 63, 64, 95, 639}},
      {640, 100, 640, {0, 33, 64, 600}},
      {640, 3, 640, {15, 33, 600}},
      {64, 40, 640, {1, 31, 32, 63, 64, 95, 639}},
      {64, 40, 640, {}},
      {64, 40, 200, {5, 199}},
      {64, 40, 100, {99}},
      {640, 0, 640, {}},
      {32, 20, 96, {95}},
  };
  nc::ScratchHeap heap;
  for (const Case& c : cases) {
    Color::VarSet set(c.universe);
    std::set<std::int32_t> expected;
    for (std::int32_t v = 0; v < c.members * 7; v += 7) {
      set.Add(v);
      expected.insert(v);
    }
    BitVect::BitVect live = BitVect::BitVectNewIn(&heap, c.bits, false);
    for (std::int32_t v : c.live) {
      BitVect::BitVectIncl(live, v);
      expected.insert(v);
    }
    set.AddAll(live, c.bits);
    BitVect::BitVectFreeIn(&heap, live);
    std::vector<std::int32_t> got;
    set.ForEach([&](std::int32_t v) { got.push_back(v); });
    EXPECT_EQ(got, std::vector<std::int32_t>(expected.begin(), expected.end()))
        << "universe " << c.universe << ", " << c.members << " members, " << c.bits << " bits";
    EXPECT_EQ(set.Count(), static_cast<std::int32_t>(expected.size()));
  }
}

// A word of members (bit j standing for 64w + j) taken by a list, by a
// list that becomes a bit set on taking it, and by a bit set, at words
// inside and past the universe.  std::set is the oracle.
TEST(VarSetTest, AddWordTakesAWordOfMembers) {
  struct Case {
    std::int32_t universe, members;  // the set's: every 5th from 2, up to `members`
    std::size_t word;
    std::uint64_t bits;
  } const cases[] = {
      {640, 3, 0, 0x8000000000000001ull},  {640, 3, 9, 0x00000000FFFF0000ull}, {640, 3, 4, ~0ull},
      {640, 100, 2, 0x0000000100000004ull}, {640, 100, 12, 0x5ull},            {640, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Color::VarSet set(c.universe);
    std::set<std::int32_t> expected;
    for (std::int32_t i = 0; i < c.members; ++i) {
      set.Add(2 + 5 * i);
      expected.insert(2 + 5 * i);
    }
    for (std::int32_t j = 0; j < 64; ++j)
      if ((c.bits >> j & 1) != 0) expected.insert(static_cast<std::int32_t>(c.word * 64) + j);
    set.AddWord(c.word, c.bits);
    std::vector<std::int32_t> got;
    set.ForEach([&](std::int32_t v) { got.push_back(v); });
    EXPECT_EQ(got, std::vector<std::int32_t>(expected.begin(), expected.end()))
        << c.members << " members, word " << c.word;
    if (set.Dense()) {
      ASSERT_LT(c.word, set.Bound() / 64);
      EXPECT_EQ(set.DenseWords()[c.word] & c.bits, c.bits) << "word " << c.word;
    } else {
      EXPECT_EQ(set.DenseWords(), nullptr) << "a list has no words";
    }
  }
}

}  // namespace
}  // namespace x86_test
