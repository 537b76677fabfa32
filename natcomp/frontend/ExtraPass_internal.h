// What the sources of the tree post-pass share: its per-class state, the
// implicit conversions, calls and compound assignments, the string table
// and the rewriting of jumps into protected regions.
#pragma once

#include <cstdint>

#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/pcJCA.h"
#include "natcomp/model/pcK.h"

namespace ExtraPass::post {

using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;
using pcK::value_rec;

// Marks on nodes read by the code generator.
inline constexpr std::uint32_t kValueCheck = 0x1;      // arithmetic check of a value
inline constexpr std::uint32_t kRuntimeCheck = 0x2;    // null, index, guard, range checks
inline constexpr std::uint32_t kJumpTag = 0x4;         // set on jumps by the lowering
inline constexpr std::uint32_t kHasEffect = 0x80;      // the value must not be dropped
inline constexpr std::uint32_t kReceiver = 0x2000;     // "this" argument of a call
inline constexpr std::uint32_t kNotInline = 0x40000;   // call not to be inlined
inline constexpr std::uint32_t kPostPassCast = 0x02000000;
inline constexpr std::uint32_t kBalanced = 0x04000000;  // left alone by operand balancing

// Object marks.
inline constexpr std::uint32_t kStaticObj = 0x0008;
inline constexpr std::uint32_t kSynchronizedObj = 0x0020;
inline constexpr std::uint32_t kConstructorObj = 0x0040;
inline constexpr std::uint32_t kNativeObj = 0x0100;
inline constexpr std::uint32_t kInterfaceObj = 0x0200;
inline constexpr std::uint32_t kAbstractObj = 0x0400;
inline constexpr std::uint32_t kInitWritten = 0x4000;    // on a field: written by <clinit>
inline constexpr std::uint32_t kAssertSwitch = 0x10000;  // the assertion switch field (tags)
inline constexpr std::uint32_t kAbsentClassMark = 0x40000000;

// The post-pass's state of the method being walked: made for each method
// and handed by reference down the walk of its statements.
struct MethodState {
  object_rec* curProc = nullptr;
  nc::String extName;                     // the method's external name
  pcJCA::JCATREE* annotations = nullptr;  // the method's annotation node
  pcJCA::STRLIST* notInline = nullptr;    // callees not to be inlined into the method
  std::int16_t regionDepth = 0;           // enclosing try and synchronized bodies
  bool labelInRegion = false;             // a label inside such a body was seen
  // In the class initialiser: the statements so far only gave the class's
  // own static fields constants, so no code has run that could read one.
  bool constantPrefix = false;
};

// The post-pass's state of the class being processed.
struct State {
  object_rec* curClass = nullptr;
  object_rec* initialiser = nullptr;
  std::int32_t tempCounter = 0;
  // The method last walked, for the translator's report of a failure.
  object_rec* curProc = nullptr;
};
extern State state;

// --- Nodes -------------------------------------------------------------------

node_rec* NewNode(std::uint8_t mode, struct_rec* type);
// An int constant node without position.
node_rec* IntConst(std::int32_t value);
// Puts `repl` where `place` held the old node, taking over its chain.
void Replace(node_rec*& place, node_rec* repl);
bool IsZeroConst(node_rec* n);
bool IsOneConst(node_rec* n);
// The class module of the current class (for ModuleClassType and names).
void ImportType(struct_rec* t);
// Loads and processes the class of module `mno` (when it is a real class).
void LoadClassModule(std::int32_t mno);

// --- Type-mode sets ----------------------------------------------------------

bool IsPrimitiveMode(std::uint8_t m);
bool IsIntegralMode(std::uint8_t m);
bool IsIntOrNarrower(std::uint8_t m);
bool IsNarrowMode(std::uint8_t m);

// --- Conversions -------------------------------------------------------------

void StripPostPassCast(node_rec*& e);
void MakeConversion(node_rec*& e, struct_rec* t, bool cast);
void ConvertToInt(node_rec*& e);
void WidenToInt(node_rec*& e);
void CastToClassPointer(node_rec*& e);
void ConvertTo(node_rec*& e, struct_rec* t);
void ConvertElement(node_rec*& e, struct_rec* t);
void ConvertToObjectType(node_rec*& e, object_rec* object);
void BalanceBinary(node_rec* n);
void BalanceConditional(node_rec* n);
void TypeTest(node_rec* n, bool guard);
void CastNode(node_rec* n);
// `top`: the walk is at the top level of the method (for the class
// initialiser's constant fields).
void AssignValue(MethodState& ctx, node_rec* n, bool top);
// Whether the class initialiser proc may give its constants to the
// fields as their initial values: no superclass has an initialiser that
// could read them before proc runs.
bool InitialValuesAllowed(object_rec* proc);
// Whether the top-level statement n of the class initialiser keeps its
// constant prefix: a constant given to a static field of the class, or
// what such an assignment became.
bool KeepsConstantPrefix(MethodState& ctx, node_rec* n);
void ConvertIndex(MethodState& ctx, node_rec* n);

// --- Calls and compound assignments -------------------------------------------

void ConvertCallArguments(MethodState& ctx, node_rec* k);
void ConvertConcatArguments(node_rec* s);
void RewriteCompound(MethodState& ctx, node_rec* n);

// --- Check marks ----------------------------------------------------------------

// The marks of node n; `body` is the current method's body node.
void SetCheckMarks(MethodState& ctx, node_rec* n, node_rec* body);

// --- String table ---------------------------------------------------------------

void StringToTable(node_rec* n, value_rec* v, struct_rec* type, const xiEnv::TPOS& pos);
void MoveStaticStringInits(object_rec* list, node_rec* moduleBody);
void FinishStringTable();
void ResetStringTable();
// The scratch value for string lengths (before the string table is used).
void MakeLengthScratch();

// --- Jumps into protected regions ------------------------------------------------

void FixGotos(object_rec* proc, node_rec* first);

}  // namespace ExtraPass::post
