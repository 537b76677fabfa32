// The tables generated from the rule grammar, checked against a reading of
// the grammar file made here, apart from the generator: every rule's result,
// cost, root op, kid positions and kid nonterminals, its pre- and
// post-actions, the arity of every tree op, the rules each op's label
// routine tries and in which order, and the pool of kid nonterminal lists.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "natcomp/ir/ir.h"
#include "natcomp/x86/Burg.h"
#include "natcomp/x86/BurgTables.h"

namespace {

using namespace BurgTables;

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(Trim(part));
  return parts;
}

// One row of the grammar's rule tables.
struct Row {
  int rule = 0;
  std::string result, pattern, action;
  int cost = 0;
};

// A pattern read as the grammar writes it: an op with kid patterns, a
// nonterminal, or "leaf".
struct Pattern {
  std::string name;
  std::vector<Pattern> kids;
  bool isOp = false;
};

Pattern ParsePattern(const std::string& s, std::size_t& at) {
  Pattern p;
  while (at < s.size() && s[at] == ' ') ++at;
  while (at < s.size() && (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '_')) p.name += s[at++];
  // An op is written with its opcode's name (kids in parentheses when it
  // has any); a lone "leaf" at the root is a rule of o_leaf.
  p.isOp = p.name.rfind("o_", 0) == 0;
  if (at < s.size() && s[at] == '(') {
    ++at;
    for (;;) {
      p.kids.push_back(ParsePattern(s, at));
      while (at < s.size() && s[at] == ' ') ++at;
      if (at < s.size() && s[at] == ',') {
        ++at;
        continue;
      }
      EXPECT_LT(at, s.size()) << s;
      if (at < s.size()) ++at;  // ')'
      break;
    }
  }
  return p;
}

Pattern Root(const std::string& s) {
  std::size_t at = 0;
  Pattern p = ParsePattern(s, at);
  EXPECT_EQ(at, s.size()) << s;
  if (p.name == "leaf") {
    p.name = "o_leaf";
    p.isOp = true;
  }
  return p;
}

// The kids of a rule: the nonterminal positions of its pattern, left to
// right, as paths from the root ("0", "1.0").
void KidsOf(const Pattern& p, const std::string& path, std::vector<std::string>& paths, std::vector<std::string>& nts) {
  for (std::size_t i = 0; i < p.kids.size(); ++i) {
    const Pattern& k = p.kids[i];
    std::string at = path.empty() ? std::to_string(i) : path + "." + std::to_string(i);
    if (k.isOp)
      KidsOf(k, at, paths, nts);
    else if (k.name != "leaf") {
      paths.push_back(at);
      nts.push_back(k.name);
    }
  }
}

struct Grammar {
  std::map<std::string, int> arity;  // %term declarations
  std::vector<Row> rows;
};

Grammar ReadGrammar() {
  Grammar g;
  std::ifstream in(std::string(NC_SOURCE_DIR) + "/natcomp/x86/x86.burg");
  EXPECT_TRUE(in.good()) << "the grammar file cannot be read";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("%term ", 0) == 0) {
      std::istringstream words(line.substr(6));
      std::string name;
      int n = -1;
      words >> name >> n;
      g.arity[name] = n;
    } else if (line.size() > 2 && line[0] == '|' && std::isdigit(static_cast<unsigned char>(Trim(line.substr(1))[0]))) {
      std::vector<std::string> cols = Split(line, '|');
      // cols[0] is the text before the first '|'.
      EXPECT_GE(cols.size(), 7u) << line;
      if (cols.size() < 7) continue;
      Row r;
      r.rule = std::stoi(cols[1]);
      r.result = cols[2];
      r.pattern = cols[3];
      r.cost = std::stoi(cols[4]);
      r.action = cols[6];
      g.rows.push_back(r);
    }
  }
  return g;
}

const Grammar& TheGrammar() {
  static const Grammar g = ReadGrammar();
  return g;
}

int Nonterminal(const std::string& name) {
  for (int n = 1; n < 12; ++n)
    if (name == Burg::NtName(n)) return n;
  ADD_FAILURE() << "no nonterminal " << name;
  return -1;
}

int OpNumber(const std::string& name) {
  for (int op = 0; op < ir::kOpcodes; ++op)
    if (name == ir::opNames[op]) return op;
  ADD_FAILURE() << "no opcode " << name;
  return -1;
}

std::vector<int> NtsOf(int rule) {
  std::vector<int> list;
  for (const std::uint8_t* p = RuleNts(rule); *p != 0; ++p) list.push_back(*p);
  return list;
}

TEST(BurgTables, EveryRuleAsTheGrammarWritesIt) {
  const Grammar& g = TheGrammar();
  ASSERT_FALSE(g.rows.empty());
  std::set<int> numbers;
  for (const Row& r : g.rows) {
    SCOPED_TRACE("rule " + std::to_string(r.rule) + ": " + r.pattern);
    EXPECT_TRUE(numbers.insert(r.rule).second) << "rule number used twice";
    ASSERT_TRUE(r.rule > 0 && r.rule < kRules);
    ASSERT_TRUE(IsRule(r.rule));
    EXPECT_EQ(RuleResult[r.rule], Nonterminal(r.result));
    EXPECT_EQ(RuleCost[r.rule], r.cost);
    Pattern p = Root(r.pattern);
    std::vector<std::string> paths, nts;
    if (!p.isOp) {  // a chain rule
      EXPECT_EQ(RuleOp[r.rule], kNoOp);
      EXPECT_EQ(RuleChainFrom[r.rule], Nonterminal(p.name));
      paths = {"node"};
      nts = {p.name};
    } else {
      EXPECT_EQ(RuleOp[r.rule], OpNumber(p.name));
      EXPECT_EQ(RuleChainFrom[r.rule], 0);
      KidsOf(p, "", paths, nts);
      // The ops of the pattern have the arity their declaration gives.
      std::vector<const Pattern*> todo = {&p};
      while (!todo.empty()) {
        const Pattern* q = todo.back();
        todo.pop_back();
        if (!q->isOp) continue;
        ASSERT_TRUE(g.arity.count(q->name)) << q->name << " is not declared";
        EXPECT_EQ(static_cast<int>(q->kids.size()), g.arity.at(q->name)) << q->name;
        for (const Pattern& k : q->kids) todo.push_back(&k);
      }
    }
    std::string joined;
    for (const std::string& s : paths) joined += (joined.empty() ? "" : " ") + s;
    ASSERT_NE(RuleKidPaths[r.rule], nullptr);
    EXPECT_EQ(std::string(RuleKidPaths[r.rule]), joined);
    std::vector<int> want;
    for (const std::string& s : nts) want.push_back(Nonterminal(s));
    EXPECT_EQ(NtsOf(r.rule), want);
    bool pre = false, post = false;
    for (const std::string& step : Split(r.action, ';')) {
      if (step.empty()) continue;
      (step.rfind("pre ", 0) == 0 ? pre : post) = true;
    }
    EXPECT_EQ(RuleHasPre[r.rule], pre);
    EXPECT_EQ(RuleHasPost[r.rule], post);
  }
  // No number is a rule that the grammar does not write.
  for (int n = 0; n < kRules; ++n) {
    EXPECT_EQ(IsRule(n), numbers.count(n) == 1) << n;
    if (!IsRule(n)) {
      EXPECT_TRUE(NtsOf(n).empty()) << n;
    }
  }
}

TEST(BurgTables, TreeOpsTryTheirRulesInDecreasingNumber) {
  const Grammar& g = TheGrammar();
  std::map<int, std::vector<int>> rulesOf;
  for (const Row& r : g.rows) {
    Pattern p = Root(r.pattern);
    if (p.isOp) rulesOf[OpNumber(p.name)].push_back(r.rule);
  }
  for (int op = 0; op < kTreeOps; ++op) {
    SCOPED_TRACE(op < ir::kOpcodes ? ir::opNames[op] : "?");
    std::vector<int> want = rulesOf[op];
    std::sort(want.rbegin(), want.rend());
    std::vector<int> got(&OpRulesPool[OpRulesStart[op]], &OpRulesPool[OpRulesStart[op + 1]]);
    EXPECT_EQ(got, want);
    auto declared = op < ir::kOpcodes ? g.arity.find(ir::opNames[op]) : g.arity.end();
    EXPECT_EQ(KindArity[op], declared == g.arity.end() ? 0 : declared->second);
    // An op with rules has a label routine: it is declared.
    if (!want.empty()) {
      EXPECT_NE(declared, g.arity.end());
    }
  }
}

TEST(BurgTables, KidNonterminalListsShareOnePool) {
  std::map<std::vector<int>, std::set<int>> startsOf;
  for (int n = 0; n < kRules; ++n) startsOf[NtsOf(n)].insert(RuleNtsStart[n]);
  // Equal lists share one start, and the pool holds each list once.
  for (const auto& [list, starts] : startsOf) EXPECT_EQ(starts.size(), 1u) << list.size();
  EXPECT_EQ(static_cast<std::size_t>(RuleNtsLists), startsOf.size());
  std::size_t size = 0;
  for (const auto& [list, starts] : startsOf) size += list.size() + 1;
  EXPECT_LE(static_cast<std::size_t>(RuleNtsPoolSize), size);
  for (int n = 0; n < kRules; ++n) EXPECT_LT(RuleNtsStart[n], RuleNtsPoolSize);
}

// Every action a rule calls is one of the grammar's names listed in
// r386_names.def, so that the selector's tests can put their own actions in
// its place; only the queries and the position step an action reads or
// makes around them are not.
TEST(BurgTables, EveryActionTheRulesCallIsAGrammarName) {
  std::ifstream in(std::string(NC_SOURCE_DIR) + "/natcomp/x86/r386_names.def");
  ASSERT_TRUE(in.good()) << "the list of the grammar's names cannot be read";
  std::set<std::string> names;
  const std::string entry = "NC_GRAMMAR_NAME(";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(entry, 0) != 0) continue;
    std::vector<std::string> fields = Split(line.substr(entry.size()), ',');
    ASSERT_GE(fields.size(), 2u) << line;
    names.insert(fields[1]);
  }
  const std::set<std::string> notActions = {"GetVarNumber", "RealConstSize", "SetTriadePos"};
  std::set<std::string> called;
  for (const Row& r : TheGrammar().rows) {
    // Quoted C++ text (`...`) is not a call of the grammar.
    std::string text;
    bool quoted = false;
    for (char c : r.action) {
      if (c == '`') quoted = !quoted;
      else if (!quoted) text += c;
    }
    for (std::size_t at = 0; at < text.size();) {
      if (!std::isupper(static_cast<unsigned char>(text[at])) ||
          (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))) {
        ++at;
        continue;
      }
      std::size_t end = at;
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
      if (end < text.size() && text[end] == '(') called.insert(text.substr(at, end - at));
      at = end;
    }
  }
  EXPECT_GT(called.size(), 50u);
  for (const std::string& name : called) {
    if (notActions.count(name) == 0) {
      EXPECT_EQ(names.count(name), 1u) << name << " is called by a rule but is no grammar name";
    }
  }
  for (const std::string& name : notActions) EXPECT_EQ(called.count(name), 1u) << name;
}

}  // namespace
