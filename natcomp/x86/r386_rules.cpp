// The grammar's names of the x86 rules, each mapped to its action.
//
// The rule grammar (x86.burg) calls the actions by names of its own; where
// a name differs from the action's, this table says which action it runs.
// The names that equal an action's are the actions themselves (r386.h).
// Every entry runs its substitute's action instead while one is set.
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/r386_internal.h"
#include "natcomp/x86/reg386.h"

namespace r386 {

// An entry: grammar name, parameters, the call of its action.
#define NC_RULE(name, params, args, action) \
  void name params {                        \
    NC_SUBSTITUTE(name, args);                 \
    action;                                 \
  }
#define NC_ARGS(...) __VA_ARGS__

// Frame and address modes
NC_RULE(InitProcFrame, (ir::Proc & p, bool needsFrame, bool hasAlloca), NC_ARGS(p, needsFrame, hasAlloca),
        InitProcState(p, needsFrame, hasAlloca))
NC_RULE(AddrOfNode, (ir::Proc & p, Emit::AddrMode & am, ir::Param * q), NC_ARGS(p, am, q), AddrOfFrameLocal(p, am, q))
NC_RULE(LockAddrRegs, (ir::Proc & p, Emit::AddrMode & am), NC_ARGS(p, am), reg386::ReleaseAddrRegs(p, am))
NC_RULE(HintReg, (ir::Proc & p, TREE * t, std::uint8_t r), NC_ARGS(p, t, r), reg386::PreferResultReg(p, t, r))
NC_RULE(NoteFloatPush, (ir::Proc & p, std::int32_t v), NC_ARGS(p, v), PushTOS(p, v))

// Address arithmetic
NC_RULE(AddrCombine,
        (ir::Proc & p, TREE * t, TREE * a, TREE * b, const Emit::RegPlacement& pa, const Emit::RegPlacement& pb,
         std::uint16_t scale),
        NC_ARGS(p, t, a, b, pa, pb, scale), MergeAddrModes(p, t, a, b, pa, pb, scale))
NC_RULE(AddrAddConst, (ir::Proc & p, TREE * t, TREE * a, TREE * k), NC_ARGS(p, t, a, k), AddLeafToAddr(p, t, a, k))
NC_RULE(AddrSubConst, (ir::Proc & p, TREE * t, TREE * a, TREE * k), NC_ARGS(p, t, a, k), SubLeafFromAddr(p, t, a, k))
NC_RULE(AddrScaleSelf, (ir::Proc & p, TREE * t, TREE * a, TREE * k), NC_ARGS(p, t, a, k), SelfScaledAddr(p, t, a, k))
NC_RULE(IndexByMul, (ir::Proc & p, TREE * t, TREE * a, TREE * k), NC_ARGS(p, t, a, k), IndexFromMul(p, t, a, k))
NC_RULE(IndexByShift, (ir::Proc & p, TREE * t, TREE * a, TREE * k), NC_ARGS(p, t, a, k), IndexFromShift(p, t, a, k))
NC_RULE(RegAsBase, (ir::Proc & p, TREE * t), NC_ARGS(p, t), BaseFromReg(p, t))
NC_RULE(LeaToReg, (ir::Proc & p, TREE * t, std::int32_t size), NC_ARGS(p, t, size), AddrToReg(p, t, size))

// Loads, stores, moves
NC_RULE(LoadMemOperandToReg, (ir::Proc & p, TREE * t, std::uint32_t mask, std::int32_t size),
        NC_ARGS(p, t, mask, size), MemToReg(p, t, mask, size))
NC_RULE(LoadValToReg, (ir::Proc & p, TREE * t, std::int32_t size), NC_ARGS(p, t, size), ValToReg(p, t, size))
NC_RULE(LoadConstToReg, (ir::Proc & p, TREE * t, std::int32_t size), NC_ARGS(p, t, size), LeafToReg(p, t, size))
NC_RULE(StoreRegToHome, (ir::Proc & p, TREE * t, std::int32_t size), NC_ARGS(p, t, size), RegToVal(p, t, size))
NC_RULE(CopyMemToHome, (ir::Proc & p, TREE * t, TREE * a, std::int32_t size), NC_ARGS(p, t, a, size),
        CopyMemToVal(p, t, a, size))
bool ParamInHome(ir::Proc& p, ir::Triade* c) {
  NC_SUBSTITUTE(ParamInHome, p, c);
  return ParamAlreadyHome(p, c);
}
NC_RULE(LoadParamToReg, (ir::Proc & p, TREE * t), NC_ARGS(p, t), ParamToReg(p, t))
NC_RULE(StoreOperand, (ir::Proc & p, TREE * m, TREE * a, std::int32_t size), NC_ARGS(p, m, a, size),
        StoreRi(p, m, a, size))
NC_RULE(StoreCastBits, (ir::Proc & p, TREE * m, TREE * a), NC_ARGS(p, m, a), StoreIntBitsAsFloat(p, m, a))
NC_RULE(CopyMem8, (ir::Proc & p, TREE * m, TREE * src), NC_ARGS(p, m, src), CopyPairMemToMem(p, m, src))

// Integer operations
NC_RULE(BinOpInMemory, (ir::Proc & p, TREE * m, TREE * b, ir::Triade * c), NC_ARGS(p, m, b, c), BinOpToMem(p, m, b, c))
NC_RULE(UnaryInMemory, (ir::Proc & p, TREE * m, ir::Triade * c), NC_ARGS(p, m, c), UnaryToMem(p, m, c))
NC_RULE(ShiftInMemory, (ir::Proc & p, TREE * t, TREE * m, TREE * k), NC_ARGS(p, t, m, k), ShiftMemByConst(p, t, m, k))
NC_RULE(MulByConst, (ir::Proc & p, TREE * t, TREE * a, TREE * k), NC_ARGS(p, t, a, k), ImulConstToReg(p, t, a, k))
NC_RULE(WideMul, (ir::Proc & p, TREE * t, TREE * a, TREE * b, bool high), NC_ARGS(p, t, a, b, high),
        WideMulToReg(p, t, a, b, high))
NC_RULE(DivideOp, (ir::Proc & p, TREE * t, TREE * a, TREE * b), NC_ARGS(p, t, a, b), DivToReg(p, t, a, b))

// Compares, checks, returns
NC_RULE(CompareRegOperand, (ir::Proc & p, TREE * t, TREE * a, TREE * b, bool eqOnly), NC_ARGS(p, t, a, b, eqOnly),
        CompareReg(p, t, a, b, eqOnly))
NC_RULE(CompareMemOperand, (ir::Proc & p, TREE * t, TREE * a, TREE * b, bool eqOnly), NC_ARGS(p, t, a, b, eqOnly),
        CompareMem(p, t, a, b, eqOnly))
NC_RULE(TestConstBranch, (ir::Proc & p, TREE * t, TREE * a, TREE * k), NC_ARGS(p, t, a, k), TestMaskBits(p, t, a, k))
// o_ifbit(n, v) branches when bit n of v is set: the bit number is kid 0,
// the set kid 1.
NC_RULE(BitTestBranch, (ir::Proc & p, TREE * t, TREE * a, TREE * b), NC_ARGS(p, t, a, b), TestSetBit(p, t, a, b))
NC_RULE(NullCheck, (ir::Proc & p, TREE * t, TREE * a), NC_ARGS(p, t, a), NilCheck(p, t, a))
NC_RULE(ReturnNoValue, (ir::Proc & p, ir::Triade * c), NC_ARGS(p, c), ReturnPlain(p, c))

// Stack allocation, block copy and clear
NC_RULE(DynamicAlloc, (ir::Proc & p, TREE * t, TREE * a), NC_ARGS(p, t, a), StackAlloc(p, t, a))
NC_RULE(CopyBlock, (ir::Proc & p, TREE * t, TREE * src, TREE * dst, TREE * n), NC_ARGS(p, t, src, dst, n),
        BlockCopy(p, t, src, dst, n))
NC_RULE(ClearBlock, (ir::Proc & p, TREE * a, TREE * b), NC_ARGS(p, a, b), BlockClearRegs(p, a, b))
NC_RULE(ClearFrameBlock, (ir::Proc & p, TREE * a, TREE * k), NC_ARGS(p, a, k), BlockClearLocal(p, a, k))

// x87 loads, stores, arithmetic, compares and conversions
NC_RULE(LoadParamToFreg, (ir::Proc & p, TREE * t), NC_ARGS(p, t), ParamToFreg(p, t))
NC_RULE(CopyFloat8, (ir::Proc & p, TREE * m, TREE * src, std::int32_t size), NC_ARGS(p, m, src, size),
        CopyFloatMem(p, m, src, size))
NC_RULE(LoadFloat, (ir::Proc & p, TREE * t, TREE * m, std::int32_t size), NC_ARGS(p, t, m, size),
        LoadFreg(p, t, m, size))
NC_RULE(LoadFloatConst, (ir::Proc & p, TREE * t, std::int32_t size), NC_ARGS(p, t, size),
        FloatConstToFreg(p, t, size))
NC_RULE(FloatUnary, (ir::Proc & p, TREE * t, TREE * a), NC_ARGS(p, t, a), FloatFunc(p, t, a))
NC_RULE(FloatUnaryInMemory, (ir::Proc & p, TREE * m, ir::Triade * c), NC_ARGS(p, m, c), FloatSignOpMem(p, m, c))
NC_RULE(FloatCompare,
        (ir::Proc & p, TREE * t, TREE * b, std::uint8_t form, std::int32_t size, bool le, bool reversed,
         bool flag17),
        NC_ARGS(p, t, b, form, size, le, reversed, flag17),
        FloatCompareBranch(p, t, b, form, size, le, reversed, flag17))
NC_RULE(FregToReg, (ir::Proc & p, TREE * t, TREE * a, std::int32_t size), NC_ARGS(p, t, a, size),
        FregToIntBits(p, t, a, size))
NC_RULE(RegToFreg, (ir::Proc & p, TREE * t, TREE * a, std::int32_t size), NC_ARGS(p, t, a, size),
        IntBitsToFreg(p, t, a, size))
NC_RULE(FregToHome, (ir::Proc & p, TREE * t, std::int32_t size), NC_ARGS(p, t, size), FregToVal(p, t, size))

#undef NC_RULE
#undef NC_ARGS

void Init() {
  NC_INIT_ONCE();
  RDefs::Init();
  Color::Init();
  reg386::Init();
  Emit::Init();
  Options::Init();
}

}  // namespace r386
