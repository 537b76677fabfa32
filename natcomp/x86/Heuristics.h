// The selector's decisions on where a variable lives between its
// definition and its uses, and the per-pass values the register allocator
// weighs.
//
// ChooseLocKind decides, for a root tree that defines a variable and has
// just been labelled, the variable's location kind: a register, an address
// expression its users absorb into their x86 address modes (a base, a
// scaled index, a whole address), the memory operand it was loaded from, a
// stack slot, or the x87 stack.
//
// A variable kept as an address expression or a memory operand is
// re-evaluated at each of its uses, so the variables it is computed from
// must stay alive, in registers, until those uses: they are hooked to it.
// RecalcHookedAndProfits, before every selection pass, computes each
// variable's profit, hooked mark and owner and extends the hook sets
// (RDefs::hookSets: which variables must not share a register) and the
// pass hook set.
//
// The other operations are guards of the rule grammar that need this
// knowledge.  With minimal allocation (the procedure's reducedOpt)
// nothing is folded into an address expression.
#pragma once

#include <cstdint>

#include "natcomp/ir/ir.h"
#include "natcomp/x86/RDefs.h"

namespace Heuristics {

using RDefs::TREE;

void RecalcHookedAndProfits(ir::Proc& p);
// t: a labelled root tree whose triad defines a variable.
std::uint8_t ChooseLocKind(ir::Proc& p, TREE* t);
// The part of t that the rule for kind absorbs can be re-evaluated at
// every use of v (and minimal allocation is off).
bool MayFoldInto(ir::Proc& p, TREE* t, std::uint8_t kind, std::int32_t v);
bool InputIntactAtUses(ir::Proc& p, TREE* t, std::int32_t v);
bool LoadMovableToUses(ir::Proc& p, TREE* t);
// Neither weight reaches ten times the other.
bool ComparableWeights(ir::Proc& p, TREE* t, std::int32_t w);
// How many of the base and index of t's address mode name a variable.
std::int32_t AddrModeVarCount(ir::Proc& p, TREE* t);

// Whether a and b must not share a register (either is in the other's
// hook set).
bool Related(ir::Proc& p, std::int32_t a, std::int32_t b);

void Init();

}  // namespace Heuristics
