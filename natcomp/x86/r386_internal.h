// What the sources of the x86 rules share and nobody else needs: the
// stand-ins of every grammar name (r386_standin.cpp), the switch that the
// actions whose names the grammar uses begin with, and small helpers.
#pragma once

#include "natcomp/codegen/ir.h"
#include "natcomp/emit/Emit.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/r386.h"

namespace r386 {

namespace StandIn {
void InitProcFrame(ir::Proc&, bool needsFrame, bool hasAlloca);
void Prologue(ir::Proc&, bool flagTest);
void ClearBeforeReducing(ir::Proc&);
void CheckFloats(ir::Proc&);
void AdjustSP(ir::Proc&);
void IncFloats(ir::Proc&);
void Epilogue(ir::Proc&);
void ClearAddrMode(ir::Proc&, Emit::AddrMode& am, std::uint8_t);
void AddrOfVar(ir::Proc& p, Emit::AddrMode& am, std::int32_t v);
void AddrOfParam(ir::Proc& p, Emit::AddrMode& am, ir::Param* q);
void AddrOfNode(ir::Proc& p, Emit::AddrMode& am, ir::Param* q);
void LockAddrRegs(ir::Proc&, Emit::AddrMode& am);
void HintReg(ir::Proc&, TREE* t, std::uint8_t r);
void PopTOS(ir::Proc&);
void NoteFloatPush(ir::Proc&, std::int32_t v);
bool FloatAtST(ir::Proc&, std::int32_t v, std::int32_t i);
void SetNodePos(ir::Proc&, TREE* t);
void AddrCombine(ir::Proc& p, TREE* t, TREE* a, TREE* b, const Emit::RegPlacement& pa, const Emit::RegPlacement& pb,
                 std::uint16_t scale);
void AddrAddConst(ir::Proc&, TREE* t, TREE* a, TREE* k);
void AddrSubConst(ir::Proc&, TREE* t, TREE* a, TREE* k);
void AddrScaleSelf(ir::Proc&, TREE* t, TREE* a, TREE* k);
void IndexByMul(ir::Proc&, TREE* t, TREE* a, TREE* k);
void IndexByShift(ir::Proc&, TREE* t, TREE* a, TREE* k);
void RegAsBase(ir::Proc&, TREE* t);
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
void WideMul(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool high);
void DivideOp(ir::Proc& p, TREE* t, TREE* a, TREE* b);
void MakePair(ir::Proc& p, TREE* t, TREE* a, TREE* b);
void StorePair(ir::Proc& p, TREE* m, TREE* a, TREE* b);
void BitIncludeExclude(ir::Proc& p, TREE* t, TREE* a, TREE* b);
void SingleBitSet(ir::Proc& p, TREE* t, TREE* b);
void RangeSet(ir::Proc& p, TREE* t, TREE* a);
void DynamicAlloc(ir::Proc& p, TREE* t, TREE* a);
void CallProc(ir::Proc& p, TREE* t, TREE* a, std::uint8_t form);
void CompareRegOperand(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool eqOnly);
void CompareMemOperand(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool eqOnly);
void CheckTrap(ir::Proc&, TREE* t, std::uint8_t ccSigned, std::uint8_t ccUnsigned);
void TestConstBranch(ir::Proc& p, TREE* t, TREE* a, TREE* k);
void BitTestBranch(ir::Proc& p, TREE* t, TREE* a, TREE* b);
void SelectToReg(ir::Proc& p, TREE* t, std::uint8_t cc);
void SelectToMem(ir::Proc&, TREE* t, Emit::AddrMode& am, std::uint8_t cc);
void CaseJump(ir::Proc& p, TREE* t, TREE* a);
void HaltCall(ir::Proc& p, TREE* t, TREE* code);
void TrapCall(ir::Proc& p, TREE* t, TREE* code);
void NullCheck(ir::Proc& p, TREE* t, TREE* a);
void ClearBlock(ir::Proc& p, TREE* a, TREE* b);
void ClearFrameBlock(ir::Proc&, TREE* a, TREE* k);
void CopyBlock(ir::Proc& p, TREE* t, TREE* src, TREE* dst, TREE* n);
void CompareExchange(ir::Proc& p, TREE* t, TREE* a, TREE* b, TREE* c);
void PushOperand(ir::Proc& p, TREE* t, TREE* a);
void PushRealConst(ir::Proc&, TREE* t, TREE* k);
void StoreOperand(ir::Proc& p, TREE* m, TREE* a, std::int32_t size);
void StoreCastBits(ir::Proc& p, TREE* m, TREE* a);
void CopyMem8(ir::Proc& p, TREE* m, TREE* src);
void CopyFloat8(ir::Proc& p, TREE* m, TREE* src, std::int32_t size);
void ReturnValue(ir::Proc& p, TREE* a, ir::Triade* c);
void ReturnNoValue(ir::Proc&, ir::Triade* c);
void LoadFloat(ir::Proc& p, TREE* t, TREE* m, std::int32_t size);
void LoadFloatConst(ir::Proc& p, TREE* t, std::int32_t size);
void FloatArith(ir::Proc& p, TREE* t, TREE* a, TREE* b, std::uint8_t form, bool reversed, std::int32_t size);
void FloatBinFunc(ir::Proc& p, TREE* t, TREE* a, TREE* b, bool reversed);
void FloatUnary(ir::Proc& p, TREE* t, TREE* a);
void FloatUnaryInMemory(ir::Proc& p, TREE* m, ir::Triade* c);
void FloatCompare(ir::Proc& p, TREE* t, TREE* b, std::uint8_t form, std::int32_t size, bool le, bool reversed,
                  bool flag17);
void FloatZeroTest(ir::Proc& p, TREE* m, std::int32_t size);
void FloatToInt(ir::Proc& p, TREE* t, TREE* a, std::uint8_t cls, std::int32_t size);
void IntToFloat(ir::Proc& p, TREE* t, TREE* a, std::uint8_t cls, std::int32_t size);
void FregToReg(ir::Proc& p, TREE* t, TREE* a, std::int32_t size);
void RegToFreg(ir::Proc& p, TREE* t, TREE* a, std::int32_t size);
void FregToHome(ir::Proc& p, TREE* t, std::int32_t size);
void StoreFreg(ir::Proc& p, TREE* m, TREE* a, std::int32_t size);
void StoreRealConst(ir::Proc& p, TREE* m, TREE* k, std::int32_t size);
}  // namespace StandIn

// The action of a grammar name runs its stand-in while the stand-ins are on.
#define NC_STANDIN(name, ...)                                  \
  do {                                                         \
    if (StandIn::active) return StandIn::name(__VA_ARGS__);   \
  } while (false)

// Helpers of the actions.
inline Emit::SelfRec& E() { return *nc::Nil(Emit::current); }
// The final round writes to the output emitter.
inline bool Emitting() { return Emit::current == Emit::outputEmitter && Emit::current != nullptr; }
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
std::uint32_t GeneralRegs();
Emit::AddrMode Plus(Emit::AddrMode am, std::int32_t d);
// A register taken for one sequence, given back when the object dies.
class Scratch {
public:
  Scratch(ir::Proc& p, std::uint32_t allowed, std::int32_t size);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::uint8_t reg;
};
// A scratch register given back at once (holder -1, free).
void GiveBack(std::uint8_t r);
// An integer constant leaf operand's 32-bit value.
std::int32_t LeafValue(TREE* c, std::int32_t size);

}  // namespace r386
