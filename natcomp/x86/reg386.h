// The register state of the x86 code generator: which of the eight x86
// registers is free, which variable each one holds and how many pending
// uses it has, how a register is chosen for a temporary or a variable, how
// it is given back, and what happens when none is left.
//
// Registers are chosen lowest number first from a preference set that
// favours the scratch registers (EAX, ECX, EDX) and the registers the
// procedure already uses, with a round-robin mark that keeps the register
// picked last out of the next choice.  Variables that live across calls go
// to the callee-saved registers, scanned from EDI down.  An 8-byte value
// always lives in EDX:EAX (named EAX).  A register stays taken while its
// use count is positive; one that holds a variable live beyond the node
// carries a count of a million.
//
// When no register is left the variable of least weight is sent to memory
// (DemoteVar): the redo flag is set, its placements in every tree become
// "lost" (register 4), the round goes on, and the generation driver runs
// the whole procedure again, where that variable is a memory variable with
// a stack slot.  Only when the victim is an alias is the round abandoned at
// once (RDefs::RegAllocSource).  When nothing at all can be sent to memory
// the compilation ends with fault 951 (FatalFault).
//
// What the allocator reads of a variable v (RDefs::Location and the
// variable entry): kind (a nonterminal), reg (0x10 none, 4 lost); folded
// (the alias flag), owner (the partner), hooked (spillable: not an alias,
// set afresh each round), profit (the weight), spillRequest (sent to
// memory), passMark (the register-copy flag: a rule gave v a register in
// passing), lender (the variable that register held); crossings (the flag word: Color::cr_call .. cr_retried, and
// kByteSpill set here); interference through Heuristics::Related; the
// interferes-with-64-bit set RDefs::passHookSet; clusters (Color).
//
// The operations are declared under the names of the register state; the
// selector's names for the same operations (ChooseReg with a flag,
// BindFixedReg, SetVarReg, HoldReg, NoteRegVar, UseReg, LoadVarToReg,
// LoadOperandToReg, ClearNodeState) follow them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "natcomp/emit/Emit.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/env/xiEnv.h"

namespace RDefs {
struct TREE;
}

namespace reg386 {

using RDefs::TREE;

// ---------------------------------------------------------------------------
// State of the procedure being reduced

// The register state of one procedure's generation: its part of the
// procedure's generation context (ProcGen.h), reached through Regs.
struct RegState {
  bool redoNeeded = false;               // a variable was sent to memory: the round is repeated
  bool finalPass = false;                // the emitting round
  std::uint32_t usedRegs = 0;            // registers taken in the current round
  std::uint32_t allowedRegs = 0xEF;      // the free set: registers not taken
  std::uint32_t defaultRegs = 0xEF;      // the general registers (0xEF, 0xCF with an EBP frame)
  std::uint32_t outsideRegs = 0;         // registers used outside selection (prologue, helpers)
  std::uint8_t regHint = Emit::kNoReg;   // the round-robin mark: the register picked last, kNoReg none
  // The state block, copied whole into a node's endRegs at its end: entries
  // LinkProc::kEndRegVar .. +7 map each register to its holder (-1 none), the
  // eight after them hold the use counts.
  std::int32_t stateBlock[LinkProc::kStateBlock] = {};
  // The variables whose locations hold registers, by register.  The
  // scans for the registers held beside a variable and for a variable to
  // send to memory look at these holders instead of at every variable the
  // one asked about interferes with (thousands in a procedure of thousands
  // of variables live at once, of which a few hold registers).  Made when
  // first needed after the locations were made anew.
  struct Holders {
    bool built = false;
    // Per register (4: the lost ones), the variables kept in it; in entry
    // 8 those kept in an address mode (nt_mem .. nt_addr), whose registers
    // are read from their defining trees when asked.  Kept up to date by
    // NoteLocation at every change of a location's kind or register.
    std::vector<std::int32_t> members[9];
    // Every variable of the entries as a bit set: a scan of a set of
    // thousands of variables live at once meets the holders a word at a
    // time, whatever their number (many short lives one after another in
    // one register).
    std::vector<std::uint64_t> any;
    std::vector<std::int8_t> entry;  // per variable, the entry it is in (-1 none)
    std::vector<std::int32_t> at;    // per variable, its place in that entry
  } holders;
  // Per variable, the tree nodes whose placements have held it: those
  // found when made (when first needed after the trees or locations were
  // made anew, every round), and those NotePlacements is told of since.  A
  // variable sent to memory loses its placements in these, not in every
  // tree of the procedure.
  struct Mentions {
    bool built = false;
    std::vector<std::vector<TREE*>> nodes;
  } mentions;
  // The tree being reduced (its statement's rule actions may have written
  // placements not yet told of); NIL between reductions.
  TREE* reducing = nullptr;
};
// The register state of the procedure's generation.
RegState& Regs(ir::Proc& p);

// The uses of variables by node (phis left out), counted from a variable's
// use list when it is first asked about and counted again once any use
// list has changed (ir::Proc::useEdits): a variable used in many nodes (the
// selector of a switch split into a tree of tests) is asked about in each.
struct NodeUses {
  std::uint64_t edits = 0;
  std::unordered_map<std::int32_t, std::unordered_map<std::int32_t, std::int32_t>> byVar;
};

inline constexpr int kUseCount = LinkProc::kEndRegVar + 8;
inline std::int32_t& RegVar(ir::Proc& p, int r) { return Regs(p).stateBlock[LinkProc::kEndRegVar + r]; }
inline std::int32_t& UseCount(ir::Proc& p, int r) { return Regs(p).stateBlock[kUseCount + r]; }

// The use count of a register that holds a variable live beyond its node.
inline constexpr std::int32_t kNeverFree = 1000000;
inline constexpr std::int32_t kHoldCap = 500000;

// Fixed register sets.
inline constexpr std::uint32_t kScratchRegs = 0x07;   // EAX, ECX, EDX
inline constexpr std::uint32_t kCalleeSaved = 0xE8;   // EBX, EBP, ESI, EDI
inline constexpr std::uint32_t kByteRegs = 0x0F;      // EAX .. EBX
inline constexpr std::uint32_t kPairRegs = 0x05;      // EAX, EDX

// The flag-word bit set on a variable sent to memory to make room for a
// one-byte value.
inline constexpr std::uint16_t kByteSpill = 0x100;

inline constexpr std::uint32_t Bit(std::uint8_t r) { return r < 8 ? 1u << r : 0; }

// The registers a value of a size may live in: size 1 EAX, ECX, EDX, EBX;
// sizes 2 and 4 all eight; size 8 the EDX:EAX pair (named EAX); none else.
std::uint32_t SizeMask(std::int32_t size);

// The compilation cannot go on (fault 951: no register can be freed, or
// more than eight x87 values; fault 952: a real constant used as an
// address): the fault is reported through the error reporter at pos and
// the process ends with exit code 9.
[[noreturn]] void FatalFault(std::int32_t number, const xiEnv::TPOS& pos);

// ---------------------------------------------------------------------------
// Queries of a variable

std::int32_t VarSize(ir::Proc& p, std::int32_t v);
// The members of v's cluster (v alone when it has none).
std::vector<std::int32_t> ClusterOf(ir::Proc& p, std::int32_t v);
bool IsAlias(ir::Proc& p, std::int32_t v);
// Every use of v forms an address: such a variable keeps out of EAX and EDX.
bool IsAddressOnly(ir::Proc& p, std::int32_t v);

// ---------------------------------------------------------------------------
// Register choice

// A free register of the allowed set for a temporary (spilling when none is
// free); taken, with holder -1 and use count 0.  Size 8 takes EDX:EAX.
std::uint8_t ChooseReg(ir::Proc& p, std::uint32_t allowed, std::int32_t size);
// The registers bound to variables living beside v's owners (the variables
// whose address modes hold v's register, followed to the last): a register
// held for v stays taken until the last owner's uses, so a variable beside
// any of them, not only beside the last, may be overwritten.
std::uint32_t BusyRegsOfOwners(ir::Proc& p, std::int32_t v);
// ChooseReg for a temporary of tree t.  When t's root defines a variable
// used in place (a memory operand or an address: its registers stay held
// until that variable's uses, or its owner's), the register the choice
// would take is passed over if a variable living beside that one is bound
// to it and another is free: defined meanwhile, it would overwrite it.
// When every free one is bound so (in a trial round), the variable of
// least weight that frees one is sent to memory, the root's variable
// itself when it is a memory operand, and the round is repeated.
std::uint8_t ChooseHeldReg(ir::Proc& p, TREE* t, std::uint32_t allowed, std::int32_t size);
// The register the scratch preference takes from set; moves the mark only.
std::uint8_t PickScratchReg(ir::Proc& p, std::uint32_t set);
// The register of set that holds v (EAX when both EAX and EDX hold an
// 8-byte v), kNoReg none; always none under NOOPTIMIZE.
std::uint8_t RegOfVar(ir::Proc& p, std::int32_t v, std::uint32_t set);
// Registers held by variables that interfere with v.
std::uint32_t BusyRegsOfOthers(ir::Proc& p, std::int32_t v);
// The location of v has a new kind or register: its entry among the
// holders of registers follows.
void NoteLocation(ir::Proc& p, std::int32_t v);
// The rule actions of t have run (or t's placements have changed
// otherwise): t and its kids are among the nodes whose placements hold
// their variables.
void NotePlacements(ir::Proc& p, TREE* t);
// The locations or the trees were made anew (or changed wholesale): the
// holders and the nodes whose placements hold each variable are found
// again when next needed.
void ForgetHolders(ir::Proc& p);
// The independent check of the holders (run where the allocator's other
// checks run, while IR verification is on): made anew from the locations,
// they are the ones kept.  A difference is an internal failure.
void CheckHolders(ir::Proc& p);
// The register of register-candidate v (4 when v itself went to memory).
std::uint8_t AllocVarReg(ir::Proc& p, std::int32_t v, std::uint32_t allowed, bool pair, bool take, bool thisOnly);
// A register for the variable a tree defines (a temporary's when v is not a
// register candidate).
std::uint8_t ChooseResultReg(ir::Proc& p, std::int32_t v, std::uint32_t allowed, bool pair);
// A register for v with a preferred register r; kNoReg when the rule may
// use v from memory.
std::uint8_t RegForVar(ir::Proc& p, std::uint8_t r, std::int32_t v, bool memOK, bool take, bool preferMemory);
// v's location register := r; unless thisOnly, that of every member of v's
// cluster (v kept in a register or in memory) that has not been given up in
// this round.
void AssignRegToVar(ir::Proc& p, std::int32_t v, std::uint8_t r, bool thisOnly);
// The variable t defines gets r, when it is a register candidate without one.
void PreferResultReg(ir::Proc& p, TREE* t, std::uint8_t r);
// Before a folded tree t is reduced: a register preferred for the variable
// it defines is a wish, not a reservation, and the operands reduced since
// (a sibling's value) may have taken it; then the variable gives it up and
// gets a register of its own when its value is computed, instead of
// overwriting a value that is still to be used.
void KeepPreferredRegIfFree(ir::Proc& p, TREE* t);

// ---------------------------------------------------------------------------
// Binding and giving back

// r holds v's value (v -1: a temporary), one more use.
void BindReg(ir::Proc& p, std::int32_t v, std::uint8_t r);
// At a node's start or a stored result: r holds h on behalf of v, with the
// uses v has left in the node (a million when v lives beyond it).
void HoldVarInReg(ir::Proc& p, std::int32_t h, std::int32_t v, std::uint8_t r, std::int32_t node);
// One use of a placement's register done; at 0 the register is free again
// (it keeps its holder until taken).  A variable holding a register in
// passing gives back the use of its lender, while the register holds it.
void ReleaseReg(ir::Proc& p, Emit::RegPlacement& pl, std::int32_t size);
void ReleaseAddrRegs(ir::Proc& p, Emit::AddrMode& am);
// A placement whose register no longer holds its variable is lost
// (register 4) while a redo is pending, else internal error 59999.
void CheckOperandReg(ir::Proc& p, Emit::RegPlacement& pl);
void CheckAddrModeRegs(ir::Proc& p, TREE* t);
// Registers that variables used elsewhere in t's statement expect back.
// owers, when given, receives the variables the registers are owed to.
std::uint32_t RegsOwedInTree(ir::Proc& p, TREE* t, std::vector<std::int32_t>* owers = nullptr);
// Every register of the size the statement could take is owed (regs: the
// owed ones of them, t: the tree being reduced): outside the final round
// the variable of least weight that holds one of them or expects one back
// in t's statement goes to memory (failing those, a folded value in one of
// them whose use is an address) and the round is repeated
// (RDefs::RegAllocSource).  Returns when none can go.
void DemoteOwingVar(ir::Proc& p, TREE* t, std::uint32_t regs, std::int32_t size);

// ---------------------------------------------------------------------------
// Sending variables to memory

// Frees a register of allowed by sending its holder to memory; failing
// that, takes a free one of lastResort (registers kept from the value only
// as a preference).
std::uint8_t FreeRegBySpill(ir::Proc& p, std::uint32_t allowed, std::int32_t size, std::uint32_t lastResort = 0);
// keptForLongs: the pair registers kept from v for the long variables it
// is related to, the last resort of a folded v.
std::uint8_t ChooseSpill(ir::Proc& p, std::int32_t v, std::uint32_t allowed, bool vAlias,
                         std::uint32_t keptForLongs = 0);
// An instruction is about to overwrite the registers of set with a value
// of its own.  A register of set still held for a later use (its use count
// beyond own[r], the uses the instruction's operands make of it) by a
// variable other than those of keep loses that variable to memory; when
// one of them is an alias the round is abandoned (RDefs::RegAllocSource).
void EvictHolders(ir::Proc& p, std::uint32_t set, const std::int32_t (&own)[8], std::initializer_list<std::int32_t> keep);
// flag: the size of the value that needed the register (1 marks kByteSpill).
void DemoteVar(ir::Proc& p, std::int32_t v, std::int32_t flag);

// ---------------------------------------------------------------------------
// The selector's names

std::uint8_t ChooseReg(ir::Proc& p, std::uint32_t mask, std::int32_t size, bool flag);
void BindFixedReg(ir::Proc& p, std::uint8_t reg, std::int32_t v, bool flag, std::int32_t a, std::int32_t b);
void SetVarReg(ir::Proc& p, std::int32_t v, std::uint8_t reg, bool flag);
void HoldReg(ir::Proc& p, std::int32_t var, std::int32_t owner, std::uint8_t reg, std::int32_t node);
void NoteRegVar(ir::Proc& p, std::int32_t v, std::uint8_t reg);
void UseReg(ir::Proc& p, const Emit::RegPlacement& pl, std::uint8_t type, std::int32_t size);
void LoadVarToReg(ir::Proc& p, std::uint8_t reg, std::int32_t v, std::int32_t size);
void LoadOperandToReg(ir::Proc& p, std::uint8_t reg, ir::Param* q, std::int32_t size);
// Per node: no register holds a variable, use counts 0, no mark.
void ClearNodeState(ir::Proc& p);

// ---------------------------------------------------------------------------
// An observer of the allocator (the selector's own tests; none in the
// compiler): told of every call of the selector's names, and asked at every
// AllocVarReg before the allocator chooses, where it may send the variable
// to memory as the allocator itself would.

class Probe {
public:
  virtual ~Probe() = default;
  virtual void Called(const char* name, std::initializer_list<std::int64_t> values) = 0;
  virtual void BeforeAllocVarReg(ir::Proc& p, std::int32_t v) = 0;
};
// The procedure's observer (NIL: none).
Probe*& ProbeOf(ir::Proc& p);

void Init();

}  // namespace reg386
