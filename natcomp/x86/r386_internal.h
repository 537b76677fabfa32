// What the sources of the x86 rules share and nobody else needs: the
// switch that the actions whose names the grammar uses begin with, and
// small helpers.
#pragma once

#include "natcomp/ir/ir.h"
#include "natcomp/emit/Emit.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/r386.h"

namespace r386 {


// The action of a grammar name runs the substitute's of its procedure (the
// first argument) while one is set.
#define NC_SUBSTITUTE(name, p, ...)                                               \
  do {                                                                            \
    if (GrammarNames* substitute_ = Substitute(p); substitute_ != nullptr)        \
      return substitute_->name(p __VA_OPT__(, ) __VA_ARGS__);                     \
  } while (false)

// Helpers of the actions.
inline Emit::SelfRec& E(ir::Proc& p) { return *nc::Nil(Emitter(p)); }
inline ir::Triade* TriadOf(TREE* t) { return nc::Nil(t->triad); }
// The variable t's triad defines, -1 none.
inline std::int32_t ResultVar(const TREE* t) { return t->DefinedVar(); }
inline std::uint32_t Bit(std::uint8_t r) { return r < 8 ? 1u << r : 0; }
inline bool IsReg(std::uint8_t r) { return r < 8 && r != Emit::kLostReg; }
// A leaf whose operand is a variable use: its variable, else -1.
inline std::int32_t LeafVar(const TREE* t) {
  return t->IsLeaf() && t->operand != nullptr && t->operand->kind == ir::pk_var ? t->operand->index : -1;
}
// The registers allowed for a size (reg386::SizeMask).
std::uint32_t Allowed(std::int32_t size);
// The general registers, less EAX and EDX while the procedure has an
// 8-byte integer variable.
std::uint32_t GeneralRegs(ir::Proc& p);
// The registers offered to a temporary of one statement: the general
// registers with EAX and EDX, which reg386::ChooseReg keeps from it while
// the procedure has an 8-byte integer variable unless no other is left.
std::uint32_t TempRegs(ir::Proc& p);
Emit::AddrMode Plus(Emit::AddrMode am, std::int32_t d);
// A register taken for one sequence, given back when the object dies.
class Scratch {
public:
  Scratch(ir::Proc& p, std::uint32_t allowed, std::int32_t size);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::uint8_t reg;

private:
  ir::Proc& p_;
};
// A scratch register given back at once (holder -1, free).
void GiveBack(ir::Proc& p, std::uint8_t r);
// The register operand t, of srcSize and with its use given back, extended
// to four bytes for an instruction that reads the whole register.  It is
// extended in place when the register is free now (its value dies here)
// or holds a variable no wider than the operand; a register still taken
// by a wider value used later (a narrowed value reads the register of the
// wider variable it was taken from) keeps it, and the extension goes to a
// scratch register, given back at once and the caller's until it takes
// another.
std::uint8_t WholeOperandReg(ir::Proc& p, TREE* t, std::int32_t srcSize, bool isSigned);
// An integer constant leaf operand's 32-bit value.
std::int32_t LeafValue(TREE* c, std::int32_t size);

}  // namespace r386
