// What the generated matcher (tools/gen-burg.py) reads and writes of trees,
// triads and the selector's tables, one small inline operation per word of
// the grammar's notation.  Only the generated sources include it.
//
//   K(t, i)            kid i (t.0, t.1)
//   Rc Rs Oc Os Opcode result class and size, operand class and size,
//                      opcode of the tree's triad (rc, rs, oc, os, opcode)
//   Res(t)             the variable t's triad defines (res)
//   the steps the grammar writes itself: goal(x) := n, am(x) := ...,
//   localSet(am(x)) := ..., result(x) := ..., cond := n.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "natcomp/ir/ir.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/Burg.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Heuristics.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/p386.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/reg386.h"

namespace Burg {

using r386::kIntMemForm;

inline TREE* K(TREE* t, int i) { return t->kid[i]; }
inline bool Op(const TREE* x, std::uint8_t op) { return x != nullptr && x->op == op; }
inline std::int32_t Cost(const TREE* x, int nt) { return x->cost[nt]; }
inline ir::Triade* Tr(TREE* x) { return nc::Nil(x->triad); }

inline std::uint8_t Rc(TREE* x) { return Tr(x)->resClass; }
inline std::int32_t Rs(TREE* x) { return Tr(x)->resSize; }
inline std::uint8_t Oc(TREE* x) { return Tr(x)->opClass; }
inline std::int32_t Os(TREE* x) { return Tr(x)->opSize; }
inline std::uint8_t Opcode(TREE* x) { return Tr(x)->op; }
inline std::int32_t Size(const TREE* x) { return x->size; }

// Flag bits 0 and 1 of the triad (the may-trap marks) are both clear.
inline bool NoTrapMark(TREE* x) { return (Tr(x)->flags & (ir::tf_mayTrap | ir::tf_checkOverflow)) == 0; }
inline bool Flag(TREE* t, int bit) { return ((Tr(t)->flags >> bit) & 1) != 0; }

inline std::int32_t Res(TREE* t) { return t->DefinedVar(); }
// res is a temporary that lives only inside selection: numbered at or
// above the coloured count.
inline bool ResNotColoured(ir::Proc& p, TREE* t) {
  std::int32_t v = Res(t);
  return v >= 0 && v >= Color::ColorOf(p).coloured;
}

inline bool IsLeaf(const TREE* x) { return x->op == ir::o_leaf; }
inline bool IsVarLeaf(const TREE* x) { return IsLeaf(x) && nc::Nil(x->operand)->kind == ir::pk_var; }
// The variable of a variable leaf ("its variable"), -1 for any other tree.
inline std::int32_t LeafVar(const TREE* x) { return IsVarLeaf(x) ? x->operand->index : -1; }
inline bool IsIntConstOperand(const TREE* x) {
  return IsLeaf(x) && nc::Nil(x->operand)->kind == ir::pk_intconst;
}
// The location kind of a variable; none for a triad without variable
// result (a call whose result is not used).
inline std::uint8_t LocKind(ir::Proc& p, std::int32_t v) { return v < 0 ? std::uint8_t{RDefs::nt_none} : RDefs::Loc(p, v).kind; }

// A candidate cost stays below "impossible" however large the tree it
// covers: a tree of thousands of operations adds up costs past the 16 bits
// the row holds, and is still coverable.
inline std::int32_t Saturated(std::int32_t c) { return c < RDefs::kImpossible ? c : RDefs::kImpossible - 1; }
// The cost of a rule over kids of the costs given: impossible when one of
// them is, else their sum and the rule's own, saturated.
inline std::int32_t SumCost(std::initializer_list<std::int32_t> kids, std::int32_t own) {
  std::int32_t c = own;
  for (std::int32_t k : kids) {
    if (k >= RDefs::kImpossible) return RDefs::kImpossible;
    c += k;
  }
  return Saturated(c);
}

// The label routines' cost row and stores.
inline void ResetCosts(TREE* t) {
  t->cost[0] = 0;
  for (int nt = 1; nt < RDefs::kNonterminals; ++nt) t->cost[nt] = RDefs::kImpossible;
}
inline void Record(TREE* t, int nt, std::int32_t c, int rule) {
  t->cost[nt] = static_cast<std::int16_t>(c);
  t->rule[nt] = static_cast<std::uint16_t>(rule);
}

// The steps the grammar writes itself, done by the reducer.
inline void SetGoal(TREE* x, std::uint8_t nt) { x->goal = nt; }
inline Emit::AddrMode& Am(TREE* x) { return x->addrMode; }
// The address mode of the defining tree of a variable leaf's variable.
inline const Emit::AddrMode& DefTreeAm(ir::Proc& p, TREE* leaf) { return nc::Nil(RDefs::DefTree(p, LeafVar(leaf)))->addrMode; }
inline ir::Param* Operand(TREE* x) { return nc::Nil(x->operand); }
// result(t) := the variable of the leaf's operand and that variable's register.
inline void SetResultOfLeafVar(ir::Proc& p, TREE* t, TREE* leaf) {
  std::int32_t v = LeafVar(leaf);
  t->result.var = v;
  t->result.reg = RDefs::Loc(p, v).reg;
}
inline void SetResultVar(TREE* t, std::int32_t v) { t->result.var = v; }
// cond := cc of the node of t's triad.
inline void SetCond(ir::Proc& p, TREE* t, int cc) {
  r386::Code(p).layout.Node(Tr(t)->node).cond = static_cast<std::uint8_t>(cc);
}
inline BitVect::BitVect ReadSet(TREE* t) { return Tr(t)->readSet; }
inline BitVect::BitVect WriteSet(TREE* t) { return Tr(t)->writeSet; }
// The registers of a value of the size that may be chosen now.
inline std::uint32_t SizeMaskAllowed(ir::Proc& p, std::int32_t size) { return reg386::SizeMask(size) & reg386::Regs(p).allowedRegs; }

}  // namespace Burg
