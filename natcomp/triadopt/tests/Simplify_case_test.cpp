// If-chains to case, parity branches and branch facts.
#include "natcomp/triadopt/tests/SimplifyFixture.h"

namespace triadopt_test {
namespace {

using ir::tc_int;


class ChainTest : public SimplifyTest {
public:
  // if x = k0 return 100 else if x = k1 return 101 ... else return 99,
  // each test alone in its node (with `extra`, the second test's node
  // holds one more triad first).
  void Chain(std::pair<std::uint8_t, std::uint8_t> type, std::vector<std::int64_t> ks, bool extra = false) {
    BeginWith({type});
    std::int32_t node = 0;
    for (std::size_t i = 0; i < ks.size(); ++i) {
      if (extra && i == 1) Op(node, ir::o_mul, type.first, type.second, {L(X(0)), I(3, type.second)});
      Stmt(node, ir::o_ifeq, type.first, type.second, {L(X(0)), I(ks[i], type.second)});
      std::int32_t hit = NewNode(), next = NewNode();
      Arc(node, hit);
      Arc(node, next);
      Ret(hit, I(100 + static_cast<std::int64_t>(i)), tc_int, 4);
      node = next;
    }
    Ret(node, I(99), tc_int, 4);
    Prepare();
    Optimize::RebuildGraphInfo(P());
  }
  void FindChains() {
    Optimize::FindIfChains(P());
    ExpectSameOutcomes("FindIfChains");
  }
};

TEST_F(ChainTest, IfChains) {
  struct Row {
    const char* name;
    std::pair<std::uint8_t, std::uint8_t> type;
    std::vector<std::int64_t> ks;
    bool extra;
    std::int32_t cases;
  };
  const std::vector<Row> rows = {
      {"1, 2, 3: too short", kInt, {1, 2, 3}, false, 0},
      {"1, 2, 3, 4", kInt, {1, 2, 3, 4}, false, 1},
      {"7, 6, 5, 4 downwards", kInt, {7, 6, 5, 4}, false, 1},
      {"1, 2, 4, 5: a gap", kInt, {1, 2, 4, 5}, false, 0},
      {"a link with a further triad starts a chain of its own", kInt, {1, 2, 3, 4, 5}, true, 1},
      {"a link with a further triad ends the chain", kInt, {1, 2, 3, 4}, true, 0},
      {"8-byte selector", kLong, {1, 2, 3, 4}, false, 0},
      {"MAX-3 .. MAX", kInt, {INT32_MAX - 3, INT32_MAX - 2, INT32_MAX - 1, INT32_MAX}, false, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Chain(r.type, r.ks, r.extra);
    FindChains();
    EXPECT_EQ(Count(ir::o_case), r.cases) << Dump();
  }
  // Downwards: the ranges read 4, 5, 6, 7 after sorting, the targets moved along.
  Chain(kInt, {7, 6, 5, 4});
  FindChains();
  std::string d = Dump();
  EXPECT_NE(d.find("o_case int4 v"), std::string::npos) << d;
  EXPECT_NE(d.find("#4:int4, #4:int4, #5:int4, #5:int4, #6:int4, #6:int4, #7:int4, #7:int4"), std::string::npos) << d;
}

class FactsTest : public SimplifyTest {};

TEST_F(FactsTest, LowBitTests) {
  struct Row {
    const char* name;
    std::pair<std::uint8_t, std::uint8_t> type;
    std::int64_t against;
    std::uint8_t becomes;
  };
  const std::vector<Row> rows = {
      {"(x AND 1) = 1", kInt, 1, ir::o_ifodd},
      {"(x AND 1) = 0", kInt, 0, ir::o_ifodd},
      {"(x AND 1) = 2", kInt, 2, ir::o_goto},
      {"8-byte value", kLong, 1, ir::o_ifeq},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    BeginWith({r.type});
    ir::Triade* a = Op(0, ir::o_and, r.type.first, r.type.second, {L(X(0)), I(1, r.type.second)});
    Stmt(0, ir::o_ifeq, r.type.first, r.type.second, {T(a), I(r.against, r.type.second)});
    std::int32_t yes = NewNode(), no = NewNode();
    Arc(0, yes);
    Arc(0, no);
    Ret(yes, I(10), tc_int, 4);
    Ret(no, I(20), tc_int, 4);
    Prepare();
    Optimize::RebuildGraphInfo(P());
    Optimize::FindOdds(P());
    ExpectSameOutcomes("FindOdds");
    EXPECT_EQ(N(0).last->op, r.becomes) << Dump();
  }
}

TEST_F(FactsTest, EqualityFacts) {
  // After v = c: a use of v becomes c; of v + 3 only for c = 1 (then 4),
  // of 3 - v (v subtracted) likewise (then 2); a use in the join's phi stays.
  struct Row {
    std::int64_t c;
    bool subtract;
    const char* constant;  // in the equal arm after the facts; "" none
  };
  const std::vector<Row> rows = {{5, false, "#5:int4"}, {1, false, "#4:int4"}, {1, true, "#2:int4"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.c);
    Begin({kInt});
    ir::Triade* derived = Op(0, ir::o_add, tc_int, 4, {r.subtract ? Sub(L(X(0))) : L(X(0)), I(3)});
    Stmt(0, ir::o_ifeq, tc_int, 4, {L(X(0)), I(r.c)});
    std::int32_t yes = NewNode(), no = NewNode();
    Arc(0, yes);
    Arc(0, no);
    ir::Triade* use = Op(yes, ir::o_mul, tc_int, 4, {L(X(0)), T(derived)});
    Ret(yes, T(use), tc_int, 4);
    Ret(no, I(0), tc_int, 4);
    Prepare();
    Optimize::RebuildGraphInfo(P());
    Optimize::FindExtraDeps(P());
    ExpectSameOutcomes("FindExtraDeps");
    EXPECT_EQ(use->params[0]->kind, ir::pk_intconst);
    bool derivedConst = use->params[1]->kind == ir::pk_intconst;
    EXPECT_EQ(derivedConst, r.c == 1);
    if (derivedConst) {
      EXPECT_NE(Dump().find(r.constant), std::string::npos) << Dump();
    }
  }
}

TEST_F(FactsTest, SwitchesStopThePropagation) {
  for (const char* option : {"NOEQS", "NOODDS"}) {
    SCOPED_TRACE(option);
    bool odd = std::string(option) == "NOODDS";
    // A test of x, and in its first arm a second test of x.
    auto build = [&] {
      Begin({kInt});
      auto test = [&](std::int32_t n, std::int64_t k) {
        Stmt(n, odd ? ir::o_ifodd : ir::o_ifeq, tc_int, 4,
             odd ? std::vector<Opnd>{L(X(0))} : std::vector<Opnd>{L(X(0)), I(k)});
      };
      test(0, 5);
      std::int32_t yes = NewNode(), no = NewNode(), y2 = NewNode(), n2 = NewNode();
      Arc(0, yes);
      Arc(0, no);
      test(yes, 6);
      Arc(yes, y2);
      Arc(yes, n2);
      Ret(y2, I(1), tc_int, 4);
      Ret(n2, I(2), tc_int, 4);
      Ret(no, I(3), tc_int, 4);
      Prepare();
      Optimize::RebuildGraphInfo(P());
      Optimize::FindExtraDeps(P());
      ExpectSameOutcomes("FindExtraDeps");
      return N(yes).last->params[0]->kind;
    };
    if (!xiEnv::config->IsOption(nc::Chars(option))) xiEnv::config->NewOption(nc::Chars(option), false, -1);
    xiEnv::config->SetOption(nc::Chars(option), true);
    EXPECT_EQ(build(), ir::pk_var);
    xiEnv::config->SetOption(nc::Chars(option), false);
    EXPECT_EQ(build(), ir::pk_intconst);
  }
}

TEST_F(FactsTest, ParityFacts) {
  // After ifodd(v): a second ifodd(v) in the odd arm reads 1, in the even
  // arm 0; ifodd(v + 1) in the odd arm reads 0.
  Begin({kInt});
  ir::Triade* plus = Op(0, ir::o_add, tc_int, 4, {L(X(0)), I(1)});
  Stmt(0, ir::o_ifodd, tc_int, 4, {L(X(0))});
  std::int32_t odd = NewNode(), even = NewNode();
  Arc(0, odd);
  Arc(0, even);
  ir::Triade* inOdd = Stmt(odd, ir::o_ifodd, tc_int, 4, {L(X(0))});
  ir::Triade* inEven = Stmt(even, ir::o_ifodd, tc_int, 4, {L(X(0))});
  std::int32_t a = NewNode(), b = NewNode(), c = NewNode(), d = NewNode(), e = NewNode(), f = NewNode();
  Arc(odd, a);
  Arc(odd, b);
  Arc(even, c);
  Arc(even, d);
  ir::Triade* next = Stmt(a, ir::o_ifodd, tc_int, 4, {T(plus)});
  Arc(a, e);
  Arc(a, f);
  Ret(b, I(2), tc_int, 4);
  Ret(c, I(3), tc_int, 4);
  Ret(d, I(4), tc_int, 4);
  Ret(e, I(5), tc_int, 4);
  Ret(f, I(6), tc_int, 4);
  Prepare();
  Optimize::RebuildGraphInfo(P());
  Optimize::FindExtraDeps(P());
  ExpectSameOutcomes("FindExtraDeps");
  auto value = [](ir::Triade* t) {
    return t->params[0]->kind == ir::pk_intconst ? Calc::CalcToInt64(t->params[0]->Value(), 8) : -1;
  };
  EXPECT_EQ(value(inOdd), 1);
  EXPECT_EQ(value(inEven), 0);
  EXPECT_EQ(value(next), 0);
}

}  // namespace
}  // namespace triadopt_test
