// The x86 rules: the actions the rule grammar (x86.burg) calls while the
// selector reduces trees, and the state of the generated code they share:
// the procedure frame with its prologue and epilogue, the bytes pushed in
// the node, the x87 value list, and the operand layer that builds address
// modes and brings tree operands into registers.
//
// How the actions are called.  The reducer calls a rule's steps twice: the
// pre-kids steps (only register preferences: HintReg) before the kids are
// reduced, the others after.  An action finds its operands reduced to the
// nonterminals of the rule: goal nt_reg with a placement (one pending use
// of its register), nt_mem .. nt_addr with an address mode (one use of its
// base and index registers), nt_imm a constant leaf, nt_freg the x87 top.
// It gives those uses back once the instruction reading them is emitted
// (ReleaseReg, ReleaseAddrRegs, ReleaseTree), binds the register of its
// result (reg386::BindReg) and leaves its tree at the goal of its rule.
// Actions keep no state between calls: everything lives on the trees, in
// the register state (reg386.h), the frame state and the x87 value list
// below.  They run alike in every round; the null emitter of the trial
// rounds discards what they emit.
//
// The grammar's names.  The grammar names some actions differently from
// the actions themselves; the section "The grammar's names" below declares
// every name the grammar uses, and r386_rules.cpp maps each one to its
// action (tools/gen-burg.py knows the names with their argument kinds).
#pragma once

#include <cstdint>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/emit/Emit.h"

namespace RDefs {
struct TREE;
}

namespace r386 {

using RDefs::TREE;

// The form of a floating operand that an x87 action takes as its nt
// argument besides nt_freg, nt_mem and nt_imm: an integer in memory that
// the x87 converts itself (fiadd, ficom and the like).
inline constexpr std::uint8_t kIntMemForm = 12;

// ---------------------------------------------------------------------------
// Frame state

// The emission state the rules share with the emitters (Emit::ProcCode):
// the frame register and displacement, the bytes pushed since the node's
// start and the x87 values counted on the stack (0 at a node's end; the
// entries of the x87 value list, FrameState::floatDepth, are 1 at the end
// of a node that returns a floating value, else 0).  Part of the
// procedure's generation context.
Emit::ProcCode& Code(ir::Proc& p);
// The emitter the procedure's code goes to now: the null emitter in the
// trial rounds of selection, the output emitter from the final round on.
// Part of the procedure's generation context.
Emit::SelfRec*& Emitter(ir::Proc& p);
// The output emitter of the procedure's class, which the class's
// generation made (NIL for a procedure generated without one).  Part of the
// procedure's generation context, taken from the class's generation when
// the context is made.
Emit::SelfRec*& Output(ir::Proc& p);
// The procedure's null emitter, the emitter of the trial rounds.
Emit::SelfRec& Trial(ir::Proc& p);
// The unit the procedure's class is generated in (NIL for a procedure
// generated without one), taken from the class's generation.
const opAttrs::UnitState*& Unit(ir::Proc& p);
// Whether the procedure's code goes to its output emitter now (the final
// round of selection).
bool Emitting(ir::Proc& p);
// The frame state of one procedure's generation: its part of the
// procedure's generation context (ProcGen.h), reached through Frame.
struct FrameState {
  // The node whose code is being generated (the node register state's
  // BeginNode sets it).
  std::int32_t currentNode = 0;
  // x87 values in the value list.
  std::int32_t floatDepth = 0;
  // The node whose return produced the epilogue (ir::kNoNode none) and the
  // code offset in it where the epilogue starts.
  std::int32_t epilogueNode = ir::kNoNode;
  std::int32_t epilogueOffset = 0;
  // What the layout records for the procedure: the code offset where the
  // prologue (with the homing of the parameters) ends, the frame extent,
  // the EBP-frame mark, and the offset of the frame register from the
  // return-address slot that debug places add.
  std::int32_t prologueFrame = 0;
  std::int32_t prologueSecond = 0;
  std::uint8_t prologueFlag = 0;
  std::int32_t frameBase = 0;
  // The CLEANSTACKFRAME setting of the procedure: stack frames are zeroed,
  // a 4-byte home that receives no value gets 0.
  bool cleanStackFrame = true;
  bool savesESP = false;              // the procedure allocates on the stack: ESP kept in a slot
  bool shortForms = false;            // prefer short instruction forms (SPACE, 386, 486)
  bool align8 = false;                // the frame must be aligned to 8 bytes
  std::int32_t localSize = 0;         // bytes below the saved registers
  std::int32_t savedEspSlot = 0;      // frame offset of the saved ESP
  std::int32_t reservedSize = 0, reservedAlign = 0, reservedOffset = 0;  // the rules' scratch area
  // The save areas of calls that return twice (a try statement's setjmp):
  // one of its own for each such call, since the values saved there are
  // read again when a throw returns through the call, after the protected
  // code has used the scratch area.  Their total size (of the last trial
  // round), the size handed out so far in this round, and the frame offset.
  std::int32_t twiceSize = 0, twiceUsed = 0, twiceOffset = 0;
  std::int32_t frameDepth = 0;        // 4 + saved-register bytes + local area
  std::int32_t prologueEnd = 0;       // code offset of the first body instruction (final round)
  std::uint32_t savedRegs = 0;        // registers the prologue saves (and EAX/ECX it uses)
  std::int32_t savedHolders[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // holders of the registers SaveReg pushed
  std::uint32_t callClobbers = 0;     // scratch registers clobbered by the round's calls
  std::int32_t paramsHomed = 0;       // code length of node 0 at the last parameter homing
  std::int32_t x87HighWater = 0;      // the high-water mark of the x87 stack
  // The registers the prologue pushed.
  std::uint32_t pushedRegs = 0;
  // The x87 value list: the variable of each value from the bottom, and
  // the rounding each still needs (X87Rounding).
  std::int32_t x87List[8] = {};
  std::uint8_t x87Rounding[8] = {};
  bool eaxSaved = false;
  // The variable whose value a double product stored into its home
  // itself: the top of the value list stands for it, the x87 holds
  // nothing, and the move to the home that follows emits no code (-1 none).
  std::int32_t homedTop = -1;
  // The variable whose call result was left in EAX (and EDX) without a
  // store to its home, for the argument push that follows (-1 none).
  std::int32_t unstoredResult = -1;
  // The range guard of the block under reduction (r386_float.cpp):
  // whether it is made yet, the half width k of its window of exponents
  // (0: no guard), the frame offset of the word the leaves' checks are
  // ORed into (valid once `started`), the leaves that need a check, those
  // whose check was emitted, and the operations the window keeps in the
  // double's range.
  struct RangeGuard {
    bool open = false;
    std::int32_t k = 0;
    bool started = false;
    std::int32_t slot = 0;
    std::vector<TREE*> leaves, checked, safe;
    // The word of the checks made before the block's loop (`hoisted`) has
    // been ORed into the block's word: its leaves count as checked.
    bool hoistedIn = false;
  } guard;
  // The checks of a loop's invariant leaves made once at the end of its
  // preheader, in this round: for the window k of the loop's blocks, the
  // frame offset of the word they were ORed into and the variables read.
  struct HoistedChecks {
    std::int32_t loop = -1;
    std::int32_t k = 0;
    std::int32_t slot = 0;
    std::vector<std::int32_t> vars;
  };
  std::vector<HoistedChecks> hoisted;
  // The frame offset of the guards' word, once handed out in this round.
  bool guardWordSet = false;
  std::int32_t guardWord = 0;
};
// The frame state of the procedure's generation.
FrameState& Frame(ir::Proc& p);

// ---------------------------------------------------------------------------
// Procedure frame, prologue and epilogue

// Per procedure, before the first round: frame register and general
// registers (EBP and 0xCF with a frame pointer or GENFRAME, else ESP and
// 0xEF) and the frame state.
void InitProcState(ir::Proc& p, bool frameWanted, bool savesEsp);
// Before every trial round: x87 depth, reserved area and call clobbers.
void ClearBeforeReducing(ir::Proc& p);
// A scratch area of the frame; its frame offset in the final round, 0 in
// trial rounds (which only record the largest request).
std::int32_t ReserveFrameArea(ir::Proc& p, std::int32_t size, std::int32_t alignment);
// The save area of one call that returns twice, apart from every other
// area; its frame offset in the final round, 0 in trial rounds (which only
// add the sizes up).
std::int32_t ReserveTwiceArea(ir::Proc& p, std::int32_t size, std::int32_t alignment);
// Lays the frame out for n saved registers; the local area size.
std::int32_t FrameSize(ir::Proc& p, std::int32_t n);
// The prologue of the final round (saveAll: the procedure saves EBX, EBP,
// ESI and EDI whether it uses them or not).
void Prologue(ir::Proc& p, bool saveAll);
// The epilogue and the return (after the return rule set the epilogue node).
void Epilogue(ir::Proc& p);
// Gives back the bytes pushed since the node's start.
void AdjustSP(ir::Proc& p);
// Stack adjustment by a push or call triad's flag bits 23 and 24.
void AfterCall(ir::Proc& p, TREE* t);
// AL := the number of 4-byte stack argument words of the call's prototype.
void LoadArgWordCount(ir::Proc& p, TREE* t);
// Before a call or a sequence that destroys r: PUSH r when it holds a
// value, or send its variable to memory when its weight is at most the
// threshold.
void SaveReg(ir::Proc& p, std::uint8_t r, std::int32_t threshold);
void PopSavedVar(ir::Proc& p, std::uint8_t r);
void RestoreReg(ir::Proc& p, std::uint8_t r);
void ProfileCall(ir::Proc& p, std::int32_t routine);
// The registers of set with a use count, and how many.
std::uint32_t BusyRegsIn(ir::Proc& p, std::uint32_t set, std::int32_t& count);
// The parameters-homed mark after a store of an incoming parameter.
void MarkParamsHomed(ir::Proc& p);

// ---------------------------------------------------------------------------
// x87 stack tracking

void IncFloats(ir::Proc& p);
void ReserveX87Depth(ir::Proc& p, std::int32_t k);
// After every round: more than eight x87 values is fault 951.
void CheckFloats(ir::Proc& p);
void PushTOS(ir::Proc& p, std::int32_t v);
void PopTOS(ir::Proc& p);
void SwapTOS(ir::Proc& p);
// What a value on the x87 stack still lacks to be the Java value of its
// type.  The x87 computes at 53-bit precision (the run time keeps the
// control word so) but with its own wide exponent range, and loads
// integers exactly; a store to memory of the type's size rounds such a
// value once, to the type's precision and range.  kToFloat: a value that
// a 4-byte store makes a float; kToDouble: one that an 8-byte store makes
// a double; kDoubleRange: a double result that is already the double
// unless it lies beyond the double range (where the double is an
// infinity), so that the 8-byte store changes only such a value.  A value
// pushed is rounded (kRounded) until marked otherwise.
enum X87Rounding : std::uint8_t { kRounded = 0, kToFloat = 4, kToDouble = 8, kDoubleRange = 9 };
void SetRoundingOfTop(ir::Proc& p, std::uint8_t rounding);
std::uint8_t RoundingAt(ir::Proc& p, std::int32_t offs);
// The top made the Java value of its type (a store and a load back when
// it is not yet).
void SettleTop(ir::Proc& p);
// Before a block is reduced: its range guard is made anew when needed.
void ForgetRangeGuard(ir::Proc& p);
// Before the blocks of a round are reduced: no loop's checks are made yet.
void ForgetHoistedChecks(ir::Proc& p);
// At the end of block n, before its fi copies: where n is the preheader of
// a loop, the range guard's checks of the loop's invariant leaves.
void HoistRangeChecks(ir::Proc& p, std::int32_t n);
// The same before the top leaves the stack by a store of s bytes: only
// when that store would not round it itself.
void SettleForStore(ir::Proc& p, std::int32_t s);
// The value list's entry at offset offs from the top must be v (a dump on
// the information channel and internal error 54321 otherwise).
void CheckTos(ir::Proc& p, std::int32_t v, std::int32_t offs);
// Whether the entry at offset i from the top is v.
bool FloatAtST(ir::Proc& p, std::int32_t v, std::int32_t i);
std::uint8_t X87ArithCode(std::uint8_t op, bool reversed);
void SaveEAX(ir::Proc& p, std::int32_t n);
void RestoreEAX(ir::Proc& p);
void FTrigOp(ir::Proc& p, TREE* t, std::uint8_t op);

// ---------------------------------------------------------------------------
// Operand and address forms

void ClearAddrMode(ir::Proc& p, Emit::AddrMode& am, std::uint8_t type = 0);
void AddrOfVar(ir::Proc& p, Emit::AddrMode& am, std::int32_t v);
void AddrOfParam(ir::Proc& p, Emit::AddrMode& am, ir::Param* q);
void AddrOfFrameLocal(ir::Proc& p, Emit::AddrMode& am, ir::Param* q);
void AddrOfFrameSlot(ir::Proc& p, Emit::AddrMode& am, std::int32_t frameOffset);
std::int32_t ConstValue(ir::Param* q, std::int32_t size);

void EnsureReg(ir::Proc& p, Emit::RegPlacement& pl, std::uint32_t allowed, std::int32_t size);
void LoadAddrRegs(ir::Proc& p, Emit::AddrMode& am);
void LoadAddrRegsIn(ir::Proc& p, Emit::AddrMode& am, std::uint32_t set);
void LoadAddrRegsFreeing(ir::Proc& p, std::uint8_t r, Emit::AddrMode& am);
void LoadPair(ir::Proc& p, const Emit::AddrMode& am);
void LoadPlacementInto(ir::Proc& p, std::uint8_t r, Emit::RegPlacement& pl, std::int32_t size, bool record);
void LoadVarInto(ir::Proc& p, std::uint8_t r, std::int32_t v, std::int32_t size);
void LoadParam(ir::Proc& p, std::uint8_t r, ir::Param* q, std::int32_t size);
void MoveToReg(ir::Proc& p, std::uint8_t r, TREE* t, std::int32_t size, bool release);
void LoadSignExtended(ir::Proc& p, std::uint8_t r, TREE* t, std::int32_t size, std::int32_t srcSize);
void LoadZeroExtended(ir::Proc& p, std::uint8_t r, TREE* t, std::int32_t size, std::int32_t srcSize);
void LoadPairFromTree(ir::Proc& p, std::uint8_t lo, std::uint8_t hi, TREE* t, std::int32_t size, bool release);
void LoadHighWord(ir::Proc& p, std::uint8_t r, TREE* t);
void DropNonRegPlacements(ir::Proc& p, Emit::AddrMode& am);
void MemCopy(ir::Proc& p, const Emit::AddrMode& target, const Emit::AddrMode& source, std::uint8_t r, std::int32_t size);

void PushArg(ir::Proc& p, TREE* t, std::int32_t size);
void BinOpOperand(ir::Proc& p, std::uint8_t d, TREE* t, ir::Triade* x);
void ShiftByCL(ir::Proc& p, ir::Triade* x, std::uint8_t d, TREE* dst, TREE* count, std::int32_t size, bool release);
void StoreStackPtr(ir::Proc& p, TREE* t);
// One parallel assignment of n (at most 9) tree values to fixed registers.
void MoveArgsToRegs(ir::Proc& p, const std::uint8_t* targets, TREE* const* trees, std::int32_t n);
void ReleaseTree(ir::Proc& p, TREE* t);
std::int32_t UsesReg(ir::Proc& p, TREE* t, std::uint8_t r);
bool RegFitsVar(ir::Proc& p, std::int32_t v, std::uint8_t r);
bool IsAliasCluster(ir::Proc& p, std::int32_t v);
// The variable of a tree (a variable leaf's, an inner tree's result), -1.
std::int32_t TreeVar(const TREE* t);

// ---------------------------------------------------------------------------
// Rule actions: address modes and address arithmetic

// The source position of triad t, to the procedure's emitter.
void SetTriadePos(ir::Proc& p, ir::Triade* t);
void SetNodePos(ir::Proc& p, TREE* t);
void BaseFromReg(ir::Proc& p, TREE* t);
void AddLeafToAddr(ir::Proc& p, TREE* t, TREE* a, TREE* c);
void SubLeafFromAddr(ir::Proc& p, TREE* t, TREE* a, TREE* c);
void IndexFromMul(ir::Proc& p, TREE* t, TREE* r, TREE* c);
void IndexFromShift(ir::Proc& p, TREE* t, TREE* r, TREE* c);
void SelfScaledAddr(ir::Proc& p, TREE* t, TREE* r, TREE* c);
void MergeAddrModes(ir::Proc& p, TREE* t, TREE* x, TREE* y, const Emit::RegPlacement& b, const Emit::RegPlacement& i,
                    std::uint16_t scale);
void AddrToReg(ir::Proc& p, TREE* t, std::int32_t size);

// Loads, stores and value moves
void LoadMemToReg(ir::Proc& p, TREE* t, TREE* a);
void ValToReg(ir::Proc& p, TREE* t, std::int32_t size);
void MemToReg(ir::Proc& p, TREE* t, std::uint32_t allowed, std::int32_t size);
void LeafToReg(ir::Proc& p, TREE* t, std::int32_t size);
void RegToVal(ir::Proc& p, TREE* t, std::int32_t size);
void CopyMemToVal(ir::Proc& p, TREE* t, TREE* a, std::int32_t size);
void StoreRi(ir::Proc& p, TREE* target, TREE* value, std::int32_t size);
void CopyPairMemToMem(ir::Proc& p, TREE* target, TREE* source);
void StoreIntBitsAsFloat(ir::Proc& p, TREE* target, TREE* x);
void ParamToReg(ir::Proc& p, TREE* t);
bool ParamAlreadyHome(ir::Proc& p, ir::Triade* x);

// Integer ALU operations, shifts and conversions
void BinOpToReg(ir::Proc& p, TREE* t, TREE* l, TREE* r);
void BinOpToMem(ir::Proc& p, TREE* m, TREE* x, ir::Triade* triad);
void UnaryToReg(ir::Proc& p, TREE* t, TREE* k);
void UnaryToMem(ir::Proc& p, TREE* m, ir::Triade* triad);
void ShiftToReg(ir::Proc& p, TREE* t, TREE* l, TREE* c);
void ShiftMemByConst(ir::Proc& p, TREE* t, TREE* m, TREE* c);
std::uint8_t KidRegFits(ir::Proc& p, std::uint8_t r, std::int32_t w, std::int32_t size);

// Multiplication, division and remainder
void DivToReg(ir::Proc& p, TREE* t, TREE* d, TREE* q);
void EmitDivide(ir::Proc& p, TREE* q, ir::Triade* x);
void ExtendDividendConst(ir::Proc& p, std::int32_t k, std::int32_t size);
void WideMulToReg(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool high);
void EmitWideMul(ir::Proc& p, TREE* x, ir::Triade* triad);
void ImulConstToReg(ir::Proc& p, TREE* t, TREE* x, TREE* c);

// Compares, conditional branches and run-time checks
void CompareMem(ir::Proc& p, TREE* t, TREE* m, TREE* x, bool eq);
void CompareReg(ir::Proc& p, TREE* t, TREE* l, TREE* x, bool eq);
// ccSigned, ccUnsigned: the conditions under which the check passes, as
// the grammar gives them; the trap is taken when the chosen one fails.
void CheckTrap(ir::Proc& p, TREE* t, std::uint8_t ccSigned, std::uint8_t ccUnsigned);
std::uint8_t TrapKindOf(const ir::Triade* x);
void TestMaskBits(ir::Proc& p, TREE* t, TREE* x, TREE* c);
void TestSetBit(ir::Proc& p, TREE* t, TREE* b, TREE* s);
void NilCheck(ir::Proc& p, TREE* t, TREE* ptr);

// Conditional selects and case dispatch
void SelectToReg(ir::Proc& p, TREE* t, std::uint8_t cc);
void SelectToMem(ir::Proc& p, TREE* t, Emit::AddrMode& am, std::uint8_t cc);
void CaseJump(ir::Proc& p, TREE* t, TREE* x);

// Stack allocation, block copy and clear, compare-exchange
void StackAlloc(ir::Proc& p, TREE* t, TREE* x);
void BlockCopy(ir::Proc& p, TREE* t, TREE* s, TREE* d, TREE* n);
void BlockClearRegs(ir::Proc& p, TREE* a, TREE* n);
void BlockClearLocal(ir::Proc& p, TREE* a, TREE* n);

// x87 loads, stores and conversions
void LoadFreg(ir::Proc& p, TREE* t, TREE* m, std::int32_t s);
void FloatConstToFreg(ir::Proc& p, TREE* t, std::int32_t s);
void ParamToFreg(ir::Proc& p, TREE* t);
void IntBitsToFreg(ir::Proc& p, TREE* t, TREE* x, std::int32_t s);
void FregToIntBits(ir::Proc& p, TREE* t, TREE* x, std::int32_t s);
void CopyFloatMem(ir::Proc& p, TREE* d, TREE* x, std::int32_t s);

// x87 arithmetic, functions, compare and branch
void FloatFunc(ir::Proc& p, TREE* t, TREE* x);
void FloatSignOpMem(ir::Proc& p, TREE* m, ir::Triade* x);
// A floating conversion or copy of the top (o_conv, o_cast, o_assign):
// the result takes the operand's place.
void FloatConvOnStack(ir::Proc& p, TREE* t, TREE* x);
void FregToVal(ir::Proc& p, TREE* t, std::int32_t s);
// kind: nt_mem, nt_freg, nt_imm or kIntMemForm; swapped: the right operand
// is on top; nan: an unordered comparison takes the branch.
void FloatCompareBranch(ir::Proc& p, TREE* t, TREE* b, std::uint8_t kind, std::int32_t s, bool le, bool swapped,
                        bool nan);

// Returns
void ReturnPlain(ir::Proc& p, ir::Triade* x);
void ReturnValue(ir::Proc& p, TREE* x, ir::Triade* triad);

// ---------------------------------------------------------------------------
// The grammar's names (r386_rules.cpp maps each to its action; the names
// that equal an action's are declared above)

#define NC_GRAMMAR_NAME(result, name, params, args) result name params;
#include "natcomp/x86/r386_names.def"
#undef NC_GRAMMAR_NAME

// The grammar's names as one interface: other actions to run in place of
// the rules' own (the selector's own tests reduce trees with actions that
// emit nothing and need no frame or homes).
class GrammarNames {
public:
  virtual ~GrammarNames() = default;
#define NC_GRAMMAR_NAME(result, name, params, args) virtual result name params = 0;
#include "natcomp/x86/r386_names.def"
#undef NC_GRAMMAR_NAME
};
// The procedure's substitute: while set, every grammar name runs its
// action; none in the compiler.
GrammarNames*& Substitute(ir::Proc& p);

void Init();

}  // namespace r386
