// The x86 rules: the actions the rule grammar (x86.burg) calls while the
// selector reduces trees, and the per-procedure and per-node bookkeeping of
// the generated code (frame, pushes, x87 stack model, address modes).
//
// Every action is declared here under the name the grammar uses; the
// generator (tools/gen-burg.py) lists each name with its argument kinds and
// calls the function below, so this header and that list are the one table
// from grammar names to actions.
//
// Conventions of the actions: t is the tree being reduced; a and b are kid
// trees; m is a tree whose address mode is a memory operand.  To "pick a
// register" means that the allocator (reg386.h) chooses a free register for
// the variable t's triad defines from the size mask of its result size and
// the allowed set, binds it, and sets t's result placement and goal
// (nt_reg).  A choice may give variables up and, in a trial pass, raise
// RDefs::RegAllocSource.
//
// The bodies are those of the x86 rules; r386_standin.cpp holds stand-ins
// that record each call, leave each tree in the form its rule asks for,
// bind registers through the allocator and emit nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "natcomp/codegen/ir.h"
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
// Per-procedure and per-node state

// Bytes pushed in the current node, x87 temporaries pushed (0 at a node's
// end), x87 stack depth (1 after a floating o_retval, else 0 at the end).
extern std::int32_t pushedBytes;
extern std::int32_t floatTemps;
extern std::int32_t floatDepth;
// The node whose code is being generated (the node register state's
// BeginNode sets it).
extern std::int32_t currentNode;
// The node and offset of the epilogue (node 0x7FFFFFFF: none yet).
extern std::int32_t epilogueNode;
extern std::int32_t epilogueOffset;
// What the prologue records for the layout: the frame value, a second
// value, a flag byte, and the frame-pointer offset of debug places.
extern std::int32_t prologueFrame;
extern std::int32_t prologueSecond;
extern std::uint8_t prologueFlag;
extern std::int32_t frameBase;

// Per procedure: the frame register (EBP with a frame, else ESP) and the
// default allowed registers (0xCF with EBP as frame register, 0xEF without).
void InitProcFrame(ir::Proc& p, bool needsFrame, bool hasAlloca);
// Lays out the frame and saves the callee-saved registers the last trial
// pass used; emitted at the start of the entry node.
void Prologue(ir::Proc& p, bool flagTest);
void ClearBeforeReducing(ir::Proc& p);
void CheckFloats(ir::Proc& p);
void AdjustSP(ir::Proc& p);
void IncFloats(ir::Proc& p);
void Epilogue(ir::Proc& p);

// ---------------------------------------------------------------------------
// Address modes

void ClearAddrMode(ir::Proc& p, Emit::AddrMode& am, std::uint8_t type);
void AddrOfVar(ir::Proc& p, Emit::AddrMode& am, std::int32_t v);
void AddrOfParam(ir::Proc& p, Emit::AddrMode& am, ir::Param* q);
void AddrOfNode(ir::Proc& p, Emit::AddrMode& am, ir::Param* q);
void LockAddrRegs(ir::Proc& p, Emit::AddrMode& am);

// ---------------------------------------------------------------------------
// x87 stack model and positions

void HintReg(ir::Proc& p, TREE* t, std::uint8_t r);
void PopTOS(ir::Proc& p);
void NoteFloatPush(ir::Proc& p, std::int32_t v);
bool FloatAtST(ir::Proc& p, std::int32_t v, std::int32_t i);
void SetNodePos(ir::Proc& p, TREE* t);

// ---------------------------------------------------------------------------
// Rule actions

void AddrCombine(ir::Proc& p, TREE* t, TREE* a, TREE* b, const Emit::RegPlacement& pa, const Emit::RegPlacement& pb,
                 std::uint16_t scale);
void AddrAddConst(ir::Proc& p, TREE* t, TREE* a, TREE* k);
void AddrSubConst(ir::Proc& p, TREE* t, TREE* a, TREE* k);
void AddrScaleSelf(ir::Proc& p, TREE* t, TREE* a, TREE* k);
void IndexByMul(ir::Proc& p, TREE* t, TREE* a, TREE* k);
void IndexByShift(ir::Proc& p, TREE* t, TREE* a, TREE* k);
void RegAsBase(ir::Proc& p, TREE* t);
void LeaToReg(ir::Proc& p, TREE* t, std::int32_t size);
void LoadMemToReg(ir::Proc& p, TREE* t, TREE* a);
void LoadMemOperandToReg(ir::Proc& p, TREE* t, std::uint32_t mask, std::int32_t size);
void LoadValToReg(ir::Proc& p, TREE* t, std::int32_t size);
void LoadConstToReg(ir::Proc& p, TREE* t, std::int32_t size);
void StoreRegToHome(ir::Proc& p, TREE* t, std::int32_t size);
void CopyMemToHome(ir::Proc& p, TREE* t, TREE* a, std::int32_t size);
bool ParamInHome(ir::Proc& p, ir::Triade* c);
void LoadParamToReg(ir::Proc& p, TREE* t);
void LoadParamToFreg(ir::Proc& p, TREE* t);
void BinOpToReg(ir::Proc& p, TREE* t, TREE* a, TREE* b);
void BinOpInMemory(ir::Proc& p, TREE* m, TREE* b, ir::Triade* c);
void UnaryToReg(ir::Proc& p, TREE* t, TREE* a);
void UnaryInMemory(ir::Proc& p, TREE* m, ir::Triade* c);
void ShiftToReg(ir::Proc& p, TREE* t, TREE* a, TREE* b);
void ShiftInMemory(ir::Proc& p, TREE* t, TREE* m, TREE* k);
void MulByConst(ir::Proc& p, TREE* t, TREE* a, TREE* k);
// high: the upper half of the product (o_mulh), else the lower.
void WideMul(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool high);
void DivideOp(ir::Proc& p, TREE* t, TREE* a, TREE* b);
void MakePair(ir::Proc& p, TREE* t, TREE* a, TREE* b);
void StorePair(ir::Proc& p, TREE* m, TREE* a, TREE* b);
void BitIncludeExclude(ir::Proc& p, TREE* t, TREE* a, TREE* b);
void SingleBitSet(ir::Proc& p, TREE* t, TREE* b);
void RangeSet(ir::Proc& p, TREE* t, TREE* a);
void DynamicAlloc(ir::Proc& p, TREE* t, TREE* a);
// form: nt_stmt (no result), nt_reg, nt_val or nt_freg.
void CallProc(ir::Proc& p, TREE* t, TREE* a, std::uint8_t form);
void CompareRegOperand(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool eqOnly);
void CompareMemOperand(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool eqOnly);
// ccSigned, ccUnsigned: the conditions under which the check passes.
void CheckTrap(ir::Proc& p, TREE* t, std::uint8_t ccSigned, std::uint8_t ccUnsigned);
void TestConstBranch(ir::Proc& p, TREE* t, TREE* a, TREE* k);
void BitTestBranch(ir::Proc& p, TREE* t, TREE* a, TREE* b);
void SelectToReg(ir::Proc& p, TREE* t, std::uint8_t cc);
void SelectToMem(ir::Proc& p, TREE* t, Emit::AddrMode& am, std::uint8_t cc);
void CaseJump(ir::Proc& p, TREE* t, TREE* a);
void HaltCall(ir::Proc& p, TREE* t, TREE* code);
void TrapCall(ir::Proc& p, TREE* t, TREE* code);
void NullCheck(ir::Proc& p, TREE* t, TREE* a);
void ClearBlock(ir::Proc& p, TREE* a, TREE* b);
void ClearFrameBlock(ir::Proc& p, TREE* a, TREE* k);
void CopyBlock(ir::Proc& p, TREE* t, TREE* src, TREE* dst, TREE* n);
void CompareExchange(ir::Proc& p, TREE* t, TREE* a, TREE* b, TREE* c);
void PushOperand(ir::Proc& p, TREE* t, TREE* a);
void PushRealConst(ir::Proc& p, TREE* t, TREE* k);
void StoreOperand(ir::Proc& p, TREE* m, TREE* a, std::int32_t size);
void StoreCastBits(ir::Proc& p, TREE* m, TREE* a);
void CopyMem8(ir::Proc& p, TREE* m, TREE* src);
void CopyFloat8(ir::Proc& p, TREE* m, TREE* src, std::int32_t size);
void ReturnValue(ir::Proc& p, TREE* a, ir::Triade* c);
void ReturnNoValue(ir::Proc& p, ir::Triade* c);
void LoadFloat(ir::Proc& p, TREE* t, TREE* m, std::int32_t size);
void LoadFloatConst(ir::Proc& p, TREE* t, std::int32_t size);
// form: nt_freg, nt_mem, nt_imm or kIntMemForm.
void FloatArith(ir::Proc& p, TREE* t, TREE* a, TREE* b, std::uint8_t form, bool reversed, std::int32_t size);
void FloatBinFunc(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool reversed);
void FloatUnary(ir::Proc& p, TREE* t, TREE* a);
void FloatUnaryInMemory(ir::Proc& p, TREE* m, ir::Triade* c);
void FloatCompare(ir::Proc& p, TREE* t, TREE* b, std::uint8_t form, std::int32_t size, bool le, bool reversed, bool flag17);
void FloatZeroTest(ir::Proc& p, TREE* m, std::int32_t size);
void FloatToInt(ir::Proc& p, TREE* t, TREE* a, std::uint8_t cls, std::int32_t size);
void IntToFloat(ir::Proc& p, TREE* t, TREE* a, std::uint8_t cls, std::int32_t size);
void FregToReg(ir::Proc& p, TREE* t, TREE* a, std::int32_t size);
void RegToFreg(ir::Proc& p, TREE* t, TREE* a, std::int32_t size);
void FregToHome(ir::Proc& p, TREE* t, std::int32_t size);
void StoreFreg(ir::Proc& p, TREE* m, TREE* a, std::int32_t size);
void StoreRealConst(ir::Proc& p, TREE* m, TREE* k, std::int32_t size);

// ---------------------------------------------------------------------------
// The stand-in's record of calls (tests)

namespace StandIn {
// Every call of an operation of this module, as "Name(arguments)"; trees
// are named by TreeName.
extern std::vector<std::string> calls;
extern bool record;
extern std::string (*TreeName)(const TREE* t);
// Called by every rule action after it is recorded (tests emit through it).
extern void (*onAction)();
void Reset();
}  // namespace StandIn

void Init();

}  // namespace r386
