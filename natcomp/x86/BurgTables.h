// What the rules of the x86 grammar are, as constant tables.
//
// Rules are numbered 1 to 282 (241 is not used); every table has
// one entry per number 0 to 282, entry 0 standing for "no rule".  All of it
// is written by tools/gen-burg.py from the grammar (natcomp/x86/x86.burg):
// the labeller and the reducer (Burg.h) read the rules through these tables
// and the generated routines, never through anything written by hand.
#pragma once

#include <cstdint>

namespace BurgTables {

inline constexpr int kTreeOps = 92;   // tree ops 0 .. 91
inline constexpr int kRules = 283;    // rule numbers 0 .. 282
inline constexpr std::uint8_t kNoOp = 0xFF;

// Per tree op, the number of kids the labelling walk visits (0 for an op
// without label routine).
extern const std::uint8_t KindArity[kTreeOps];

// Per rule, its kids' nonterminals in kid order, ended by 0: the list
// starts at RuleNtsPool[RuleNtsStart[rule]].  Rules with equal lists share
// one; entry 0 points at the empty list.
extern const std::int32_t RuleNtsPoolSize;
extern const std::int32_t RuleNtsLists;
extern const std::uint8_t RuleNtsPool[];
extern const std::uint16_t RuleNtsStart[kRules];
inline const std::uint8_t* RuleNts(int rule) { return &RuleNtsPool[RuleNtsStart[rule]]; }

// Per rule: the nonterminal derived, the cost constant, the root tree op
// (kNoOp for a chain rule and an unused number), the nonterminal a chain
// rule starts from (0 for the others), whether it has a pre-action (run
// before its kids are reduced) and a post-action.
extern const std::uint8_t RuleResult[kRules];
extern const std::int16_t RuleCost[kRules];
extern const std::uint8_t RuleOp[kRules];
extern const std::uint8_t RuleChainFrom[kRules];
extern const bool RuleHasPre[kRules];
extern const bool RuleHasPost[kRules];
// Per rule, where its kids stand, as paths from the node separated by
// blanks ("0 1.0": kid 0, and kid 0 of kid 1; "node" for a chain rule,
// "" without kids); nullptr for an unused number.
extern const char* const RuleKidPaths[kRules];

// Per tree op, the rules its label routine tries, in the order it tries
// them (decreasing number): OpRulesPool[OpRulesStart[op] .. OpRulesStart[op+1]-1].
extern const std::uint16_t OpRulesPool[];
extern const std::uint16_t OpRulesStart[kTreeOps + 1];

// Whether n is the number of a rule of the grammar.
bool IsRule(int n);

// A reduction asked for a rule the tree does not have (rule 0: the goal is
// not derived; or an unused number): an internal failure.
[[noreturn]] void NoRule(int rule);

void Init();

}  // namespace BurgTables
