// The x86 target's small questions about trees, operands and variables: the
// guards the rule grammar (x86.burg) attaches to its rules, which the
// labeller evaluates for every candidate rule, a few queries of the rule
// actions and the register allocator, the test that lets a floating
// variable live on the x87 stack, and FindLongs.
//
// A leaf test asks that the tree be a leaf (o_leaf) whose operand has the
// property, and answers FALSE for an interior tree.  A variable leaf is a
// leaf whose operand is a variable use; the variable of a tree is the one
// GetVarNumber gives.  Constants are read with the constant arithmetic
// (Calc); "not negative" is its is-negative test, always FALSE for unsg and
// ref constants, and values are compared as 32-bit numbers.  Apart from
// FindLongs, every operation is a pure function of the procedure's tables
// (the variables, the selector's location table and defining trees, the
// colouring's homes).
#pragma once

#include <cstdint>

#include "natcomp/ir/ir.h"
#include "natcomp/x86/RDefs.h"

namespace p386 {

using RDefs::TREE;

// Whether some variable of the procedure is an 8-byte integer, as FindLongs
// found (FALSE before); kept in the procedure's generation context.
bool& HasLongVars(ir::Proc& p);
// Sets HasLongVars for the procedure (FALSE without variables).
void FindLongs(ir::Proc& p);

// Operand tests.
bool IsNumConst(const ir::Param* q);                      // integer or real constant
bool IsImmOperand(ir::Proc& p, const ir::Param* q);       // fixed at link time
bool IsConstOrAddr(const ir::Param* q);                   // constant, procedure or any address
bool IsScaleConst(const ir::Param* q);                    // integer constant 2, 4 or 8

// Leaf tests on constants.
bool IsNumConstLeaf(ir::Proc& p, TREE* t);
bool IsImmLeaf(ir::Proc& p, TREE* t);
bool IsConstOrAddrLeaf(ir::Proc& p, TREE* t);
bool IsScaleLeaf(ir::Proc& p, TREE* t);
bool IsShiftBy1To3(ir::Proc& p, TREE* t);
bool IsLeaMulConst(ir::Proc& p, TREE* t);                 // 3, 5 or 9
bool IsOneLeaf(ir::Proc& p, TREE* x, TREE* t);            // x is not used
// Zero of class int or unsg of the size (another class or size: an
// internal failure of the constant arithmetic).
bool IsZeroIntLeaf(ir::Proc& p, std::int32_t size, TREE* t);
bool IsZeroRealLeaf(ir::Proc& p, std::int32_t size, TREE* t);
// Every bit set in the class and t's size: -1 for int, the maximum for unsg.
bool IsAllOnesLeaf(ir::Proc& p, TREE* t, std::uint8_t cls);
bool IsLongConstLeaf(ir::Proc& p, TREE* t);
bool IsRealConstLeaf(ir::Proc& p, TREE* t);
// A finite real constant that the x87 loads with an instruction of its own
// (Emit::IsX87Constant: +0.0 and 1.0), so that the rule pricing such a load
// and the loader agree.
bool IsFpuConstLeaf(ir::Proc& p, TREE* t);
// A real constant leaf: the smallest real size, 4 or 8, that holds its
// value exactly; any other tree: its size.
std::int32_t RealConstSize(ir::Proc& p, TREE* t);

// Other leaf tests.
bool IsFrameAddrLeaf(ir::Proc& p, TREE* t);               // address of a local of this frame
bool IsSpecialLeaf(ir::Proc& p, TREE* t);
bool IsRegVar(ir::Proc& p, TREE* t);                      // variable leaf of kind nt_reg
bool IsMemOpVar(ir::Proc& p, TREE* t);                    // ... nt_mem
bool IsBaseVar(ir::Proc& p, TREE* t);                     // ... nt_base
bool IsIndexVar(ir::Proc& p, TREE* t);                    // ... nt_index
bool IsAddrVar(ir::Proc& p, TREE* t);                     // ... nt_addr
bool IsStackVar(ir::Proc& p, TREE* t);                    // ... nt_val
bool IsFRegVar(ir::Proc& p, TREE* t);                     // ... nt_freg
// A variable leaf of kind nt_val defined by the triad right in front of
// the triad that owns the leaf's operand.
bool IsStackVarJustStored(ir::Proc& p, TREE* t);

// Interior-tree and variable tests.
// A variable leaf's variable; the variable an interior tree's triad
// defines; else -1.
std::int32_t GetVarNumber(ir::Proc& p, TREE* t);
bool DefinesStackVar(ir::Proc& p, TREE* t);
bool DefinesFoldedVar(ir::Proc& p, TREE* t);
bool NotFoldedStackDef(ir::Proc& p, TREE* t);
bool NoSpillRequest(ir::Proc& p, TREE* t);
bool IsMemOpVarNo(ir::Proc& p, std::int32_t v);
bool IsLongInt(ir::Proc& p, const ir::Triade* x);         // int or unsg of 8 bytes

// Home tests (coloured variables and their homes).
bool SameCluster(ir::Proc& p, TREE* t, TREE* k);
bool IsOwnHomeAddr(ir::Proc& p, TREE* t, TREE* k);
bool IsHomeAddrOfStackVar(ir::Proc& p, TREE* a, TREE* k);
bool SameHomeStackVars(ir::Proc& p, TREE* a, TREE* b);
// s (an o_storemem tree, else an internal failure) stores back to the
// address k's value was loaded from.
bool StoresBackToLoadAddr(ir::Proc& p, TREE* s, TREE* k);

// Return-value tests: a floating result comes back in ST(0), else in EAX
// (or EDX:EAX).
bool ReturnsFloatInST0(ir::Proc& p, const ir::Triade* c);
bool ProcReturnsFloatInST0(ir::Proc& p, const ir::Triade* x);

// Whether floating variable v may stay on the x87 stack from its
// definition to its single use; asked only for a variable whose defining
// tree is a root.
bool CanStayInFReg(ir::Proc& p, std::int32_t v);
// The triad at which the evaluation of c's tree begins.
ir::Triade* FirstTriadOfTree(ir::Proc& p, ir::Triade* c);

void Init();

}  // namespace p386
