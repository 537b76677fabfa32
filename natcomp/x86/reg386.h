// The register allocator of the x86 back end: which register holds which
// variable while the selector reduces a procedure's trees.
//
// Registers are bound while trees are reduced.  The allocator keeps, per
// node, a map from register to variable, a use count per register and the
// set of registers that may still be chosen.  In a trial pass, when it has
// to give variables up to find a register, it marks them (their location's
// spill request), sets redoNeeded and raises RDefs::RegAllocSource: the
// pass is abandoned and the driver starts another one.  In the final pass
// it repeats the choices of the last trial pass and never gives up.
//
// The operations are declared here under the names the selector calls;
// their bodies are the allocator's (reg386_standin.cpp holds stand-ins that
// grant registers without giving any variable up, record every call, and
// can be told to give a variable up; see StandIn below).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "natcomp/emit/Emit.h"
#include "natcomp/emit/LinkProc.h"

namespace reg386 {

// ---------------------------------------------------------------------------
// State of the procedure being reduced

extern bool redoNeeded;           // a trial pass gave variables up: another pass follows
extern bool finalPass;            // the emitting pass
extern std::uint32_t usedRegs;    // registers taken in the current pass
extern std::uint32_t allowedRegs; // registers that may be chosen now
extern std::uint32_t defaultRegs; // the allowed set at a node's start (InitProcFrame)
extern std::uint32_t outsideRegs; // registers used outside selection (prologue, helpers)
extern std::uint8_t regHint;      // the register preferred for the next choice, kNoReg none

// The state block, copied whole into a node's endRegs at its end: entries
// LinkProc::kEndRegVar .. +7 map each register to its variable (-1 none),
// the eight after them hold the use counts.
extern std::int32_t stateBlock[LinkProc::kStateBlock];
inline constexpr int kUseCount = LinkProc::kEndRegVar + 8;
inline std::int32_t& RegVar(int r) { return stateBlock[LinkProc::kEndRegVar + r]; }
inline std::int32_t& UseCount(int r) { return stateBlock[kUseCount + r]; }

// A use count at or above this never drops to 0 within the node.
inline constexpr std::int32_t kNeverFree = 1000000;

// The registers a value of a size may live in: size 1 EAX, ECX, EDX, EBX;
// sizes 2 and 4 all eight; size 8 the EDX:EAX pair (named EAX); none else.
std::uint32_t SizeMask(std::int32_t size);

// ---------------------------------------------------------------------------
// Register allocation

// The register in mask that holds v's value (kNoReg none; EAX for the pair).
std::uint8_t RegOfVar(ir::Proc& p, std::int32_t v, std::uint32_t mask);
// The registers held by variables other than v.
std::uint32_t BusyRegsOfOthers(ir::Proc& p, std::int32_t v);
// A free register from mask (the pair for size 8).
std::uint8_t ChooseReg(ir::Proc& p, std::uint32_t mask, std::int32_t size, bool flag);
// Binds reg to v (EAX for a returned value).
void BindFixedReg(ir::Proc& p, std::uint8_t reg, std::int32_t v, bool flag, std::int32_t a, std::int32_t b);
// Chooses and binds a register for v from mask, giving other variables up
// when none is free (in a trial pass: raises RDefs::RegAllocSource).
std::uint8_t AllocVarReg(ir::Proc& p, std::int32_t v, std::uint32_t mask, bool pair, bool flag, std::int32_t a);
// Binds reg to v (and to the locations of v's cluster).
void SetVarReg(ir::Proc& p, std::int32_t v, std::uint8_t reg, bool flag);
// reg leaves the allowed set and holds var (owner's folded input); its use
// count grows as the node's remaining uses need.
void HoldReg(ir::Proc& p, std::int32_t var, std::int32_t owner, std::uint8_t reg, std::int32_t node);
// Records that reg holds v.
void NoteRegVar(ir::Proc& p, std::int32_t v, std::uint8_t reg);
// Counts one use of a placement's register (EDX too for 8 bytes); at 0 the
// register is allowed again.
void UseReg(ir::Proc& p, const Emit::RegPlacement& pl, std::uint8_t type, std::int32_t size);
// Emit the load of a variable's or an operand's value into a register.
void LoadVarToReg(ir::Proc& p, std::uint8_t reg, std::int32_t v, std::int32_t size);
void LoadOperandToReg(ir::Proc& p, std::uint8_t reg, ir::Param* q, std::int32_t size);

// Resets the per-node state: no register holds a variable, use counts 0.
void ClearNodeState(ir::Proc& p);

// ---------------------------------------------------------------------------
// The stand-in's controls (tests and the driver's tests)

namespace StandIn {
// Every call of an operation of this module, as "Name(arguments)".
extern std::vector<std::string> calls;
extern bool record;
// Variables to give up at their next AllocVarReg of a trial pass: the
// variable gets its spill request, redoNeeded is set, and the pass is
// abandoned (raiseOnGiveUp) or finished with the redo flag set.
extern std::vector<std::int32_t> giveUp;
extern bool raiseOnGiveUp;
// Give them up in the final pass instead, and ask for another pass without
// giving any variable up: faults of an allocator the driver must refuse.
extern bool giveUpOnlyInFinalPass;
extern bool redoWithoutGivingUp;
void Reset();
}  // namespace StandIn

void Init();

}  // namespace reg386
