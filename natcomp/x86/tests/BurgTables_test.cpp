// The tables generated from the rule grammar, checked against what the
// grammar is known to hold: the number of rules and their kinds, the kid
// shapes, the shared pool of kid nonterminal lists, which rules have pre-
// and post-actions, the chain rules from every nonterminal in the order the
// closure tries them, and the rules every tree op's label routine tries.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "natcomp/codegen/ir.h"
#include "natcomp/x86/BurgTables.h"

namespace {

using namespace BurgTables;

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

TEST(BurgTables, RuleCountsAndKidShapes) {
  int rules = 0, chains = 0, noKids = 0;
  std::set<std::string> shapes;
  for (int n = 1; n < kRules; ++n) {
    if (!IsRule(n)) continue;
    ++rules;
    std::string paths = RuleKidPaths[n];
    if (paths == "node") ++chains;
    if (paths.empty()) ++noKids;
    shapes.insert(paths);
  }
  EXPECT_EQ(rules, 280);
  EXPECT_FALSE(IsRule(222));
  EXPECT_FALSE(IsRule(241));
  EXPECT_FALSE(IsRule(0));
  EXPECT_EQ(chains, 20);
  EXPECT_EQ(noKids, 20);
  std::set<std::string> want = {"",      "node",    "0",         "1",         "0 1",       "0 1.0",
                                "0 1.0 1.1", "0.0", "0.0 1",     "0.0 0.1 1", "0 1.0.0",   "0.1 1"};
  EXPECT_EQ(shapes, want);
}

TEST(BurgTables, KidNonterminalListsShareOnePool) {
  EXPECT_EQ(RuleNtsPoolSize, 119);
  EXPECT_EQ(RuleNtsLists, 41);
  std::set<int> starts;
  std::set<std::vector<int>> lists;
  for (int n = 0; n < kRules; ++n) {
    starts.insert(RuleNtsStart[n]);
    std::vector<int> list;
    for (const std::uint8_t* p = RuleNts(n); *p != 0; ++p) list.push_back(*p);
    lists.insert(list);
    if (!IsRule(n)) {
      EXPECT_TRUE(list.empty()) << n;
      continue;
    }
    // One nonterminal per kid path.
    std::string paths = RuleKidPaths[n];
    std::size_t kids = paths.empty() ? 0 : std::count(paths.begin(), paths.end(), ' ') + 1;
    EXPECT_EQ(list.size(), kids) << "rule " << n;
    if (paths == "node") {
      EXPECT_EQ(list[0], RuleChainFrom[n]) << n;
    }
  }
  // Equal lists share one start.
  EXPECT_EQ(starts.size(), 41u);
  EXPECT_EQ(lists.size(), 41u);
}

TEST(BurgTables, PreAndPostActions) {
  std::vector<int> pre = Join({{85}, Range(90, 97), Range(100, 107), Range(155, 159), {174, 175, 281}});
  std::vector<int> noPost = {3, 4, 132, 176};
  for (int n = 1; n < kRules; ++n) {
    if (!IsRule(n)) continue;
    EXPECT_EQ(RuleHasPre[n], std::count(pre.begin(), pre.end(), n) == 1) << "rule " << n;
    EXPECT_EQ(RuleHasPost[n], std::count(noPost.begin(), noPost.end(), n) == 0) << "rule " << n;
  }
}

TEST(BurgTables, ChainRulesInClosureOrder) {
  // nonterminal numbers: stmt 1, reg 2, ri 3, rmi 4, mem 5, base 6, index 7,
  // addr 8, val 9, freg 10, imm 11.
  struct Chain {
    int rule, result, cost;
  };
  std::map<int, std::vector<Chain>> want = {
      {2, {{209, 10, 201}, {50, 9, 11}, {6, 6, 0}, {1, 3, 0}}},
      {3, {{4, 4, 0}}},
      {5, {{180, 10, 30}, {179, 10, 31}, {45, 2, 10}, {5, 4, 0}}},
      {6, {{29, 2, 11}, {16, 8, 0}}},
      {7, {{32, 2, 11}, {18, 8, 0}}},
      {8, {{35, 2, 11}}},
      {9, {{282, 5, 0}, {279, 2, 22}, {176, 1, 0}}},
      {10, {{212, 2, 201}, {199, 9, 71}}},
      {11, {{3, 3, 0}}},
  };
  std::map<int, std::vector<Chain>> got;
  for (int n = kRules - 1; n > 0; --n)
    if (IsRule(n) && RuleOp[n] == kNoOp) got[RuleChainFrom[n]].push_back({n, RuleResult[n], RuleCost[n]});
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [from, chains] : want) {
    SCOPED_TRACE(from);
    ASSERT_EQ(got[from].size(), chains.size());
    for (std::size_t i = 0; i < chains.size(); ++i) {
      EXPECT_EQ(got[from][i].rule, chains[i].rule);
      EXPECT_EQ(got[from][i].result, chains[i].result);
      EXPECT_EQ(got[from][i].cost, chains[i].cost);
    }
  }
}

TEST(BurgTables, RulesOfEveryTreeOp) {
  struct Op {
    std::uint8_t op;
    int arity;
    std::vector<int> rules;
  };
  const std::vector<Op> ops = {
      {ir::o_assign, 1, Range(276, 278)},
      {ir::o_copy, 2, Range(155, 158)},
      {ir::o_conv, 1, Join({{109, 115, 201}, Range(203, 208)})},
      {ir::o_cast, 1, {110, 202, 210, 211, 213}},
      {ir::o_cap, 1, {82}},
      {ir::o_add, 2, Join({{9, 14, 17, 19, 20, 23, 30, 33, 36}, Range(38, 40), Range(54, 59)})},
      {ir::o_mul, 2, Join({{12, 25, 26, 28, 41}, Range(88, 93), {98, 99}})},
      {ir::o_mulh, 2, Range(94, 97)},
      {ir::o_div, 2, {100, 101}},
      {ir::o_slash, 2, {102, 103}},
      {ir::o_mod, 2, {106, 107}},
      {ir::o_rem, 2, {104, 105}},
      {ir::o_not, 1, {81, 83}},
      {ir::o_incl, 2, {120, 121, 123}},
      {ir::o_excl, 2, {124, 125, 127}},
      {ir::o_loset, 1, {128}},
      {ir::o_hiset, 1, {131}},
      {ir::o_sgnext, 1, {108}},
      {ir::o_call, 1, {116, 117, 154, 214}},
      {ir::o_ret, 0, {173}},
      {ir::o_chknil, 1, {150}},
      {ir::o_chklt, 2, Range(134, 137)},
      {ir::o_chkge, 2, Range(138, 141)},
      {ir::o_halt, 1, {153}},
      {ir::o_trap, 1, {152}},
      {ir::o_loadmem, 1, {42, 46, 48, 49, 178}},
      {ir::o_storemem, 2,
       Join({Range(60, 62), {67, 68, 71, 74, 79, 80, 84, 87, 114, 122, 126, 132, 133, 198}, Range(215, 217),
             Range(256, 261), Range(270, 275)})},
      {ir::o_ifeq, 2, Range(165, 170)},
      {ir::o_ifle, 2, Range(161, 164)},
      {ir::o_ifbit, 2, {171}},
      {ir::o_case, 1, {172}},
      {ir::o_goto, 0, {160}},
      {ir::o_unk38, 0, {52, 53, 200}},
      {ir::o_seleq, 2, Range(244, 255)},
      {ir::o_selle, 2, Range(262, 269)},
      {ir::o_alloca, 1, {118, 119}},
      {ir::o_neg, 1, {69, 70}},
      {ir::o_sub, 2, Join({{10, 15, 24, 31, 34, 37}, Range(63, 66)})},
      {ir::o_push, 1, Join({{151}, Range(218, 221)})},
      {ir::o_arglist, 2, {}},
      {ir::o_leaf, 0, {2, 7, 8, 11, 21, 22, 43, 44, 47, 51, 177, 181, 182}},
      {ir::o_retval, 1, {174, 175, 242, 243}},
      {ir::o_shift, 2, {13, 27, 85, 86}},
      {ir::o_logic, 2, Join({{72, 73}, Range(75, 78), {129, 130}})},
      {ir::o_farith, 2, Range(183, 193)},
      {ir::o_ffunc, 1, {196, 197}},
      {ir::o_fifle, 2, Range(223, 231)},
      {ir::o_fifeq, 2, Range(232, 240)},
      {ir::o_unk52, 0, {}},
      {ir::o_clear, 2, {280, 281}},
      {ir::o_hiword, 1, {111}},
      {ir::o_chkgeu, 2, Range(142, 145)},
      {ir::o_cmpxchg, 2, {159}},
      {ir::o_pair, 2, {112, 113}},
      {ir::o_chkeq, 2, Range(146, 149)},
      {ir::o_fbinfunc, 2, {194, 195}},
  };
  ASSERT_EQ(ops.size(), 56u);
  std::set<int> listed;
  std::size_t counted = 0;
  for (const Op& o : ops) {
    SCOPED_TRACE(ir::opNames[o.op]);
    listed.insert(o.op);
    EXPECT_EQ(KindArity[o.op], o.arity);
    std::vector<int> want = o.rules;
    std::sort(want.rbegin(), want.rend());
    std::vector<int> got(&OpRulesPool[OpRulesStart[o.op]], &OpRulesPool[OpRulesStart[o.op + 1]]);
    EXPECT_EQ(got, want);
    for (int r : got) EXPECT_EQ(RuleOp[r], o.op) << r;
    counted += got.size();
  }
  // Every rule that is not a chain rule belongs to one of these ops.
  EXPECT_EQ(counted, 260u);
  for (int op = 0; op < kTreeOps; ++op) {
    if (listed.count(op)) continue;
    EXPECT_EQ(KindArity[op], 0) << op;
    EXPECT_EQ(OpRulesStart[op], OpRulesStart[op + 1]) << op;
  }
}

}  // namespace
