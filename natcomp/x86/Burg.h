// The matcher of the x86 instruction selector: one label routine per tree
// op, the closure over chain rules, the rule actions and the kid paths of
// every rule.
//
// All of it is generated at build time by tools/gen-burg.py from the rule
// grammar (x86.burg); the tables that describe the rules are in
// BurgTables.h.  The two walks that use it, labelling and reduction, are
// the driver's (Iselect_I.h).
//
// A label routine fills t's cost and rule rows from its kids' costs: it
// resets the costs (0 for nt_none, 32767 "impossible" for the others), then
// tries the op's rules in decreasing number; a rule whose inner pattern ops
// and conditions hold stores its cost (the kids' costs for their
// nonterminals plus its constant, held below 32767 when every kid is
// possible, so that a large tree stays coverable) and number when
// that is strictly cheaper than what its result has, and runs the closure
// of that nonterminal: the chain rules from it, in decreasing number, each
// stored when strictly cheaper.  Ties keep the rule stored first, and an
// impossible kid never yields a cost below 32767.
#pragma once

#include <cstdint>

#include "natcomp/ir/ir.h"
#include "natcomp/x86/BurgTables.h"
#include "natcomp/x86/RDefs.h"

namespace Burg {

using RDefs::TREE;

// The label routine of each tree op (nullptr for an op the grammar has no
// rules for, which labelling must never meet).
using LabelRoutine = void (*)(ir::Proc& p, TREE* t);
extern const LabelRoutine LabelRoutines[BurgTables::kTreeOps];

// Runs rule's pre-action for -rule, its post-action for rule; nothing for
// 0, for rules without that action, and for numbers outside the grammar.
void RuleAction(ir::Proc& p, std::int16_t rule, TREE* t);

// Stores the rule's kids (the nodes at its pattern's nonterminal positions,
// t itself for a chain rule) in kids[0 ..] and answers their number; a rule
// the grammar does not have (0 among them) is an internal failure.
int RuleKids(TREE* t, std::uint16_t rule, TREE* kids[3]);

// The name of a nonterminal without its nt_ prefix ("reg", "stmt").
const char* NtName(int nt);

void Init();

}  // namespace Burg
