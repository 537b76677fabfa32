// The translation IR of one method and the bytecode scans under it.
//
// DataFlow turns the bytecode of a method into a doubly linked list of
// operator records (statements) that hold value records (expressions).
// This header fixes:
//  - the value records, the operator records, the base of the structures
//    that structure recovery attaches to operators, and the small records
//    of condition reconstruction and of saved operand stacks;
//  - the operand stack of value records (ValStackDesc), which keeps the
//    start stamp of every push of a shared variable record;
//  - the text form of every record (ToString, CondStr, ConstToStr): a
//    compact pseudo-source used by dumps and listings;
//  - the per-method translation state (MethodState) with the class-file
//    accessors, the descriptor helpers, the stack and statement-list
//    primitives, the cutting of the code into basic blocks and the
//    preparation of the exception-handler table.
//
// Nothing read from a class file is trusted: every constant-pool index and
// kind, branch target, switch count and code read is checked, and a bad one
// is an internal failure (nc::InternalFailure) raised before anything is
// allocated for it.
//
// Ownership.  Every record made here lives in the translation arena
// (Records()), which lasts one class's translation: ClearTables drops it
// with the state of the last method.  Records point at each other with
// plain pointers and are never freed one by one.  Strings (names,
// signatures) are shared nc::String references: two records that name the
// same constant-pool text hold the same string object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/BitSet.h"
#include "natcomp/util/Heap.h"
#include "natcomp/util/Objects.h"
#include "natcomp/util/Str.h"
#include "natcomp/util/Vectors.h"

namespace ControlFlow {
class TryGroup;
class PcRange;
}  // namespace ControlFlow

namespace DataFlow {

void Init();

using JavaClassParser::AttributeInfo;
using JavaClassParser::ClassInfo;
using JavaClassParser::CodeInfo;
using JavaClassParser::ConstantInfo;
using JavaClassParser::ExcepInfo;
using Objects::ObjectDesc;
using pcK::node_rec;

// ---------------------------------------------------------------------------
// Ownership

// The arena of the records of the class being translated.
nc::Arena& Records();

// A new record in the translation arena, every field zero or NIL.
template <class T>
T* New() {
  return Records().Make<T>();
}

// Base of every record type that can be made: Clone makes its empty copy
// in the translation arena.  Record types that are never made by
// themselves (ValueDesc, ConstantDesc, OperatorDesc, CondJumpDesc,
// SwitchOpDesc, StructureDesc) do not derive from it, so cloning one of
// them is an internal failure.
template <class Self, class Base>
class Record : public Base {
public:
  ObjectDesc* NewEmpty() const override { return New<Self>(); }
};

// A reference to an array; NIL when the array is absent.  Clones share the
// array they were copied from.
template <class T>
using OpenArray = std::shared_ptr<std::vector<T>>;

template <class T>
OpenArray<T> NewOpenArray(std::size_t n) {
  return std::make_shared<std::vector<T>>(n);
}

// Records of the local-variable analysis that these records point at.
class RangeDesc;      // value range of a local variable
class AssignUseDesc;  // a store of the def-use webs
class LoadUseDesc;    // a load of the def-use webs
class BasicBlockDesc;

class OperatorDesc;
class CondJumpDesc;
class StructureDesc;

// ---------------------------------------------------------------------------
// Codes

// Operator codes of ExpressionDesc.op and UnarExpDesc.op.
enum OpCode : std::uint8_t {
  kAdd = 0,      // "+"
  kSub = 1,      // "-"
  kMul = 2,      // "*"
  kIntDiv = 3,   // "DIV"
  kRealDiv = 4,  // "/"
  kIntRem = 5,   // "MOD"
  kRealRem = 6,  // "REM"
  kShl = 7,      // "SHL"
  kShr = 8,      // "SHR"  arithmetic shift
  kUShr = 9,     // "USHR" logical shift
  kAnd = 10,     // "AND"
  kOr = 11,      // "OR"
  kXor = 12,     // "XOR"
  kNeg = 13,     // "NOT"  negation
  kToInt = 14,   // "2I"
  kToLong = 15,  // "2L"
  kToFloat = 16,   // "2F"
  kToChar = 17,    // "2CH"
  kToByte = 18,    // "2BYTE"
  kToShort = 19,   // "2SH"
  kToDouble = 20,  // "2D"
};
inline constexpr int kOpCodes = 21;

// Type codes of Java value types: the newarray operand numbers, with 3 for
// references.
enum TypeCode : std::int32_t {
  kRefType = 3,
  kBooleanType = 4,
  kCharType = 5,
  kFloatType = 6,
  kDoubleType = 7,
  kByteType = 8,
  kShortType = 9,
  kIntType = 10,
  kLongType = 11,
};

// The JVM opcodes the scans of this module look at.
namespace op {
inline constexpr std::uint8_t kIinc = 0x84;
inline constexpr std::uint8_t kDup = 0x59;
inline constexpr std::uint8_t kSwap = 0x5f;
inline constexpr std::uint8_t kIfeq = 0x99;      // first conditional branch
inline constexpr std::uint8_t kIfIcmpeq = 0x9f;  // first two-operand branch
inline constexpr std::uint8_t kIfAcmpne = 0xa6;  // last of the run 0x99..0xa6
inline constexpr std::uint8_t kGoto = 0xa7;
inline constexpr std::uint8_t kJsr = 0xa8;
inline constexpr std::uint8_t kRet = 0xa9;
inline constexpr std::uint8_t kTableSwitch = 0xaa;
inline constexpr std::uint8_t kLookupSwitch = 0xab;
inline constexpr std::uint8_t kIreturn = 0xac;
inline constexpr std::uint8_t kLreturn = 0xad;
inline constexpr std::uint8_t kReturn = 0xb1;
inline constexpr std::uint8_t kAthrow = 0xbf;
inline constexpr std::uint8_t kMonitorEnter = 0xc2;
inline constexpr std::uint8_t kWide = 0xc4;
inline constexpr std::uint8_t kIfnull = 0xc6;
inline constexpr std::uint8_t kIfnonnull = 0xc7;
inline constexpr std::uint8_t kGotoW = 0xc8;
inline constexpr std::uint8_t kJsrW = 0xc9;
inline constexpr std::uint8_t kRetW = 0xd1;  // ret with a 16-bit local index
inline constexpr std::uint8_t kUnreached = 0xff;  // written over unreached code
}  // namespace op

// ---------------------------------------------------------------------------
// Value records
//
// Operations of every record, in slot order: those of ObjectDesc (Gen,
// ToString, Default2, Equals, Clone, Copy, Init), then ConstantDesc's
// Negate and IsPositive.  Every made value record shows its text through
// ToString; Gen (lowering) is added by the lowering stage.

// Base of the values.  `sig` is the JVM descriptor of the value, NIL when
// the translator does not know it; `startPc` is the offset of the first
// instruction that contributes to the value and `pc` that of the
// instruction that pushed it (the two stamps, written on every push);
// `hasCall` says that evaluating the value calls a method.
class ValueDesc : public ObjectDesc {
public:
  nc::String sig;
  std::int32_t startPc = 0;
  std::int32_t pc = 0;
  bool hasCall = false;
};

class ConstantDesc : public ValueDesc {
public:
  // Does nothing here; float and double constants change their sign.
  virtual void Negate();
  // FALSE here; see FloatDesc and DoubleDesc.
  virtual bool IsPositive();
};

// Every int-like constant (also booleans and characters); made with `sig`
// NIL, its use settles its signature.
class IntegerDesc : public Record<IntegerDesc, ConstantDesc> {
public:
  std::int32_t value = 0;
  nc::String ToString() override;
  node_rec* Gen() override;
};

class LongDesc : public Record<LongDesc, ConstantDesc> {
public:
  std::int64_t value = 0;
  nc::String ToString() override;
  node_rec* Gen() override;
};

class FloatDesc : public Record<FloatDesc, ConstantDesc> {
public:
  float value = 0;
  nc::String ToString() override;
  node_rec* Gen() override;
  // Inverts the sign bit (0.0 becomes -0.0; a NaN keeps its payload).
  void Negate() override;
  // The bit pattern read as a signed integer is above 0.
  bool IsPositive() override;
};

class DoubleDesc : public Record<DoubleDesc, ConstantDesc> {
public:
  double value = 0;
  nc::String ToString() override;
  node_rec* Gen() override;
  void Negate() override;
  // The upper 32 bits read as a signed integer are above 0 (so a denormal
  // below 2^-1042 counts as not positive).
  bool IsPositive() override;
};

class StrDesc : public Record<StrDesc, ValueDesc> {
public:
  nc::String text;
  nc::String ToString() override;
  node_rec* Gen() override;
};

class NullValDesc : public Record<NullValDesc, ValueDesc> {
public:
  nc::String ToString() override;
  node_rec* Gen() override;
};

// One local variable over one live range; shared by all its uses.
class VarDesc : public Record<VarDesc, ValueDesc> {
public:
  std::int32_t fromPc = 0;             // offset from which the record describes the slot
  nc::String name;
  node_rec* templateNode = nullptr;    // declared front-end variable
  std::int32_t slot = 0;
  bool isParam = false;
  RangeDesc* range = nullptr;
  VarDesc* nextInSlot = nullptr;       // ring of the slot's records
  nc::String ToString() override;
  node_rec* Gen() override;
};

// The variable a subroutine stores its return address into.
class RetVarDesc : public Record<RetVarDesc, VarDesc> {};

// A temporary of the translator, numbered from 0 in creation order.
class TempVarDesc : public Record<TempVarDesc, ValueDesc> {
public:
  std::int32_t number = 0;
  node_rec* templateNode = nullptr;
  TempVarDesc* nextTemp = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
};

// A temporary that carries operand-stack position `depth` across a join.
class StackTempVarDesc : public Record<StackTempVarDesc, TempVarDesc> {
public:
  std::int32_t depth = 0;
  nc::String ToString() override;
};

// A conversion that lowering inserts; its text is the root's ("Object").
class VarCastDesc : public Record<VarCastDesc, ValueDesc> {
public:
  ValueDesc* operand = nullptr;
  node_rec* Gen() override;
};

// A binary operation or shift.
class ExpressionDesc : public Record<ExpressionDesc, ValueDesc> {
public:
  std::uint8_t op = 0;
  ValueDesc* left = nullptr;
  ValueDesc* right = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
};

// Negation or a conversion; `typeCode` is the result's type code.
class UnarExpDesc : public Record<UnarExpDesc, ValueDesc> {
public:
  std::int32_t typeCode = 0;
  std::uint8_t op = 0;
  ValueDesc* operand = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
};

// checkcast: `sig` is the target signature.
class CastValDesc : public Record<CastValDesc, ValueDesc> {
public:
  ValueDesc* operand = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
};

// lcmp, fcmpl, fcmpg, dcmpl or dcmpg used as a number.
class CompValDesc : public Record<CompValDesc, ValueDesc> {
public:
  ValueDesc* left = nullptr;
  ValueDesc* right = nullptr;
  bool longCompare = false;
  bool lForm = false;
  nc::String ToString() override;
  node_rec* Gen() override;
};

class InstanceOfValDesc : public Record<InstanceOfValDesc, ValueDesc> {
public:
  ValueDesc* operand = nullptr;
  nc::String classSig;
  nc::String ToString() override;
  node_rec* Gen() override;
};

// cond ? thenVal : elseVal, with cond taken in the sense `sense`.
class IfExprDesc : public Record<IfExprDesc, ValueDesc> {
public:
  CondJumpDesc* cond = nullptr;
  bool sense = false;
  ValueDesc* thenVal = nullptr;
  ValueDesc* elseVal = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
};

// An assignment to a local variable used as a value.
class AssignValDesc : public Record<AssignValDesc, ValueDesc> {
public:
  VarDesc* var = nullptr;
  ValueDesc* value = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
};

// An increment used as a value; `var` is a VarDesc, GetFieldValDesc,
// ArrElemValDesc or PutFieldValDesc.
class IncValDesc : public Record<IncValDesc, ValueDesc> {
public:
  ValueDesc* var = nullptr;
  std::int32_t amount = 0;
  bool postfix = false;
  nc::String ToString() override;
  node_rec* Gen() override;
};

// The same for float and double variables; `amount` is a FloatDesc or
// DoubleDesc.
class FIncValDesc : public Record<FIncValDesc, ValueDesc> {
public:
  ValueDesc* var = nullptr;
  ConstantDesc* amount = nullptr;
  bool postfix = false;
  nc::String ToString() override;
  node_rec* Gen() override;
};

class TempAssignValDesc : public Record<TempAssignValDesc, ValueDesc> {
public:
  TempVarDesc* temp = nullptr;
  ValueDesc* value = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
};

// A duplicated value evaluated once into `temp`: its first use shows (and
// lowers) the assignment, every later use only the temporary.
//
// Text and lowering keep separate marks: `printed` belongs to the text
// form, `lowered` to the lowering (TakeFirstLowering).  Printing the IR
// before it is lowered therefore leaves the lowering unchanged; with one
// shared mark a listing made the lowering read a temporary that was never
// assigned.
class DupTempAssignValDesc : public Record<DupTempAssignValDesc, TempAssignValDesc> {
public:
  bool printed = false;
  bool lowered = false;
  nc::String ToString() override;
  node_rec* Gen() override;
  // TRUE the first time (the lowering emits the assignment), then FALSE.
  bool TakeFirstLowering();
  // The assignment was made by a statement of its own (a spill of the
  // operand stack): every use, in text and in lowering, reads the temporary.
  void MarkAssigned();
};

class ArrElemValDesc : public Record<ArrElemValDesc, ValueDesc> {
public:
  ValueDesc* array = nullptr;
  ValueDesc* index = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
};

class ArrLenValDesc : public Record<ArrLenValDesc, ValueDesc> {
public:
  ValueDesc* array = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
};

// An element store whose value stays on the stack; `compound` when the
// value is an expression (or a conversion of one) whose left operand reads
// the same element.
class ArrStoreValDesc : public Record<ArrStoreValDesc, ValueDesc> {
public:
  ValueDesc* array = nullptr;
  ValueDesc* index = nullptr;
  ValueDesc* value = nullptr;
  bool compound = false;
  nc::String ToString() override;
  node_rec* Gen() override;
};

// An array creation with constant-index stores into it.
class AgregateValDesc : public Record<AgregateValDesc, ValueDesc> {
public:
  OperatorDesc* stores = nullptr;           // first absorbed store
  OpenArray<ValueDesc*> elements;           // NIL entries were never stored
  nc::String ToString() override;
  node_rec* Gen() override;
};

// A field load; `object` NIL for a static field.
class GetFieldValDesc : public Record<GetFieldValDesc, ValueDesc> {
public:
  ValueDesc* object = nullptr;
  nc::String name;
  nc::String owner;
  nc::String ToString() override;
  node_rec* Gen() override;
  // Another GetFieldValDesc with the same object record and the same owner,
  // sig and name string objects (identity, not text).
  bool Equals(ObjectDesc* other) override;
};

class PutFieldValDesc : public Record<PutFieldValDesc, ValueDesc> {
public:
  nc::String owner;
  ValueDesc* object = nullptr;
  nc::String name;
  ValueDesc* value = nullptr;
  bool compound = false;
  nc::String ToString() override;
  node_rec* Gen() override;
};

// A call whose result is used.  `args` and `argSigs` are NIL for a method
// without parameters.
class InvokeValDesc : public Record<InvokeValDesc, ValueDesc> {
public:
  bool isStatic = false;
  bool isVirtual = false;
  ValueDesc* receiver = nullptr;
  nc::String name;
  nc::String descriptor;
  nc::String owner;
  OpenArray<ValueDesc*> args;
  OpenArray<nc::String> argSigs;
  nc::String ToString() override;
  node_rec* Gen() override;
};

class NewObjDesc : public Record<NewObjDesc, ValueDesc> {
public:
  nc::String ToString() override;
  node_rec* Gen() override;
};

class NewArrValDesc : public Record<NewArrValDesc, ValueDesc> {
public:
  ValueDesc* count = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
  // From a record of exactly this type: `sig` and `count`.
  void Copy(ObjectDesc* from) override;
};

class MNewArrValDesc : public Record<MNewArrValDesc, ValueDesc> {
public:
  OpenArray<ValueDesc*> dims;  // outermost first
  nc::String ToString() override;
  node_rec* Gen() override;
  // From a record of exactly this type: `sig` and `dims` (shared).
  void Copy(ObjectDesc* from) override;
};

// The exception object a handler receives.
class ExcepValDesc : public Record<ExcepValDesc, ValueDesc> {
public:
  node_rec* varNode = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
};

// ---------------------------------------------------------------------------
// Operand stack

// A variable record as pushed: the start stamp of that push.
class VarWrapperDesc : public Record<VarWrapperDesc, ObjectDesc> {
public:
  std::int32_t startPc = 0;
  VarDesc* wrapped = nullptr;
};

// The operand stack: one entry per JVM slot (a long or double value has a
// NIL filler above it).  Push wraps variable records; At, Top and Pop
// unwrap them and give the variable back the start stamp of that push.
// Every other inherited operation sees the stored entries.
class ValStackDesc : public Record<ValStackDesc, Vectors::StackDesc> {
public:
  Vectors::Object At(std::int32_t index) override;
  Vectors::Object Pop() override;
  Vectors::Object Top() override;
  void Push(Vectors::Object obj) override;
};

// A new stack with the vector's default capacity.
ValStackDesc* NewValStack();

// ---------------------------------------------------------------------------
// Operator records

// Flag bits of OperatorDesc.flags.
enum OperatorFlag : std::uint32_t {
  kTransfers = 1u << 0,       // transfers control: a straight walk stops here
  kReached = 1u << 1,         // scratch mark of MarkReachable
  kLeavesRegion = 1u << 2,    // target of a jump out of a protected region
  kDropped = 1u << 3,         // lowering skips the operator
  kAbsorbed = 1u << 4,        // the jump is expressed by a structure
  kNeverLabelled = 1u << 6,   // never receives a label
  kRecoveryGoto = 1u << 8,    // goto made by structure recovery
  kPastFinally = 1u << 9,     // goto to a return that a finally or a release runs before: stays a jump
};

// Base of the statements.  `pc` is the offset at which the statement
// begins; `structures` the outermost structure that begins here (a chain
// through StructureDesc.inner ending at this operator); `label` the label
// node placed before the statement; `firstPc`/`lastPc` the start and end
// marks when it was appended.
class OperatorDesc : public ObjectDesc {
public:
  std::int32_t pc = 0;
  OperatorDesc* next = nullptr;
  OperatorDesc* prev = nullptr;
  StructureDesc* structures = nullptr;
  std::uint32_t flags = 0;
  node_rec* label = nullptr;
  std::int32_t firstPc = 0;
  std::int32_t lastPc = 0;

  // From an operator: `pc`, `prev` and `next` (a clone links to the
  // neighbours of its original, which do not link to it).
  void Copy(ObjectDesc* from) override;
};

class AssignOperatorDesc : public Record<AssignOperatorDesc, OperatorDesc> {
public:
  VarDesc* var = nullptr;
  ValueDesc* value = nullptr;  // NIL for the store of a return address
  nc::String ToString() override;
  node_rec* Gen() override;
  void Copy(ObjectDesc* from) override;
};

class TempAssignOpDesc : public Record<TempAssignOpDesc, OperatorDesc> {
public:
  TempVarDesc* temp = nullptr;
  ValueDesc* value = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
};

class IncOpDesc : public Record<IncOpDesc, OperatorDesc> {
public:
  VarDesc* var = nullptr;
  std::int32_t amount = 0;
  nc::String ToString() override;
  node_rec* Gen() override;
  void Copy(ObjectDesc* from) override;
};

class ArrStoreOpDesc : public Record<ArrStoreOpDesc, OperatorDesc> {
public:
  nc::String elemSig;
  ValueDesc* array = nullptr;
  ValueDesc* index = nullptr;
  ValueDesc* value = nullptr;
  bool compound = false;
  nc::String ToString() override;
  node_rec* Gen() override;
  // Not `compound`.
  void Copy(ObjectDesc* from) override;
};

class PutFieldOpDesc : public Record<PutFieldOpDesc, OperatorDesc> {
public:
  nc::String fieldSig;
  nc::String owner;
  ValueDesc* object = nullptr;  // NIL for putstatic
  nc::String name;
  ValueDesc* value = nullptr;
  bool compound = false;
  nc::String ToString() override;
  node_rec* Gen() override;
  // Not `compound`.
  void Copy(ObjectDesc* from) override;
};

// A call whose result is not used.
class InvokeOpDesc : public Record<InvokeOpDesc, OperatorDesc> {
public:
  InvokeValDesc* call = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
  void Copy(ObjectDesc* from) override;
};

class PopOpDesc : public Record<PopOpDesc, OperatorDesc> {
public:
  ValueDesc* value = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
};

class ReturnOpDesc : public Record<ReturnOpDesc, OperatorDesc> {
public:
  nc::String retSig;
  ValueDesc* value = nullptr;  // NIL for return
  nc::String ToString() override;
  node_rec* Gen() override;
  void Copy(ObjectDesc* from) override;
};

class ThrowOpDesc : public Record<ThrowOpDesc, OperatorDesc> {
public:
  ValueDesc* value = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
  void Copy(ObjectDesc* from) override;
};

// A jump's `target` is the operator at `targetPc`, NIL until the targets
// are resolved; jump labelling may put the structure that begins there in
// its place (the structure's label is then the jump's destination).
class GotoOpDesc : public Record<GotoOpDesc, OperatorDesc> {
public:
  std::int32_t targetPc = 0;
  ObjectDesc* target = nullptr;
  nc::String ToString() override;
  node_rec* Gen() override;
  void Copy(ObjectDesc* from) override;
};

class JsrOpDesc : public Record<JsrOpDesc, OperatorDesc> {
public:
  std::int32_t targetPc = 0;
  ObjectDesc* target = nullptr;
  nc::String ToString() override;
  void Copy(ObjectDesc* from) override;
};

class RetOpDesc : public Record<RetOpDesc, OperatorDesc> {
public:
  std::int32_t slot = 0;
  // "RET" and the variable the current method's table of locals holds for
  // the slot.
  nc::String ToString() override;
  void Copy(ObjectDesc* from) override;
};

class MonitorEnterOpDesc : public Record<MonitorEnterOpDesc, OperatorDesc> {
public:
  ValueDesc* object = nullptr;
  // Lowered only when it stands for an empty synchronized block (its
  // monitorexit follows it and is dropped): a synchronized statement with
  // no body.
  node_rec* Gen() override;
  nc::String ToString() override;
  void Copy(ObjectDesc* from) override;
};

class MonitorExitOpDesc : public Record<MonitorExitOpDesc, OperatorDesc> {
public:
  ValueDesc* object = nullptr;
  nc::String ToString() override;
  void Copy(ObjectDesc* from) override;
};

class NullOpDesc : public Record<NullOpDesc, OperatorDesc> {
public:
  nc::String ToString() override;
  node_rec* Gen() override;
};

// A conditional jump (not made by itself).  Slot 7: CondStr.
class CondJumpDesc : public OperatorDesc {
public:
  std::int32_t targetPc = 0;
  ObjectDesc* target = nullptr;
  // "IF <condition> THEN <pc>"; the target must be resolved.
  nc::String ToString() override;
  // IF condition THEN GOTO target (a goto's own target when the target is
  // a goto).
  node_rec* Gen() override;
  // The condition's text in the given sense (TRUE: as it jumps, FALSE: its
  // negation); NIL here.
  virtual nc::String CondStr(bool direct);
};

// One branch: `opcode` is the JVM branch opcode (0x99..0xa6, 0xc6, 0xc7);
// `right` is NIL for the one-operand forms.
class SimpleCondDesc : public Record<SimpleCondDesc, CondJumpDesc> {
public:
  bool longCompare = false;
  bool nanJumps = false;  // the branch is taken when an operand is NaN
  std::int32_t opcode = 0;
  ValueDesc* left = nullptr;
  ValueDesc* right = nullptr;
  nc::String CondStr(bool direct) override;
};

// Two consecutive jumps: `kind` 1 is first OR second (same target), 0 is
// NOT first AND second (first jumps past second).
class CompoundCondDesc : public Record<CompoundCondDesc, CondJumpDesc> {
public:
  std::int32_t kind = 0;
  CondJumpDesc* first = nullptr;
  CondJumpDesc* second = nullptr;
  nc::String CondStr(bool direct) override;
};

// A switch (not made by itself).  `defaultOp` and `caseOps` are the
// resolved targets (operators, or structures after labelling).
class SwitchOpDesc : public OperatorDesc {
public:
  node_rec* Gen() override;
  ValueDesc* key = nullptr;
  std::int32_t defaultPc = 0;
  OpenArray<std::int32_t> casePcs;
  ObjectDesc* defaultOp = nullptr;
  OpenArray<ObjectDesc*> caseOps;
};

// casePcs entry i is the target for key low + i.
class TableSwitchOpDesc : public Record<TableSwitchOpDesc, SwitchOpDesc> {
public:
  std::int32_t low = 0;
  std::int32_t high = 0;
  nc::String ToString() override;
  void Copy(ObjectDesc* from) override;
};

class LookupSwitchOpDesc : public Record<LookupSwitchOpDesc, SwitchOpDesc> {
public:
  std::int32_t npairs = 0;
  OpenArray<std::int32_t> keys;
  nc::String ToString() override;
  void Copy(ObjectDesc* from) override;
};

// ---------------------------------------------------------------------------
// Structures

// Base of the structures that recovery attaches to the operator where they
// begin (loops, if/else, try and synchronized blocks).  `inner` is the next
// inner structure beginning at the same operator, or that operator at the
// end of the chain; `next` the operator after the structure (NIL when it
// runs to the end of the method); `label` the label node placed before it.
//
// Slots after ObjectDesc's: EntryPc, Dump, then the queries that the jump
// labelling asks of every structure (so that the structure types plug in
// without the labelling knowing them).
class StructureDesc : public ObjectDesc {
public:
  enum class Kind { kOther, kWhile, kFor, kIf, kTry, kSync };

  ObjectDesc* inner = nullptr;
  OperatorDesc* next = nullptr;
  node_rec* label = nullptr;

  // Internal failure: a structure shows itself through Dump.
  nc::String ToString() override;
  // Offset whose source line the lowered structure takes; -1 here.
  virtual std::int32_t EntryPc();
  // Debug text at the given indentation; abstract here.
  virtual nc::String Dump(std::int32_t indent);
  // What kind of structure this is; kOther here.
  virtual Kind StructureKind();
  // For a loop: the first operator of its body; NIL here.
  virtual OperatorDesc* LoopBodyStart();
  // The operator that ends the structure for a jump backwards into it: the
  // operator at the end of the protected range for a try block, `next`
  // for every other structure (this base).
  virtual OperatorDesc* BackwardJumpEnd();
};

// ---------------------------------------------------------------------------
// Condition reconstruction and saved stacks

// One open forward conditional jump while the interpreter runs.
class IfsDesc : public Record<IfsDesc, ObjectDesc> {
public:
  std::int32_t level = 0;
  std::int32_t stackCount = 0;
  CondJumpDesc* cond = nullptr;
  IfsDesc* outer = nullptr;
};

// One operand stack waiting for `target`.
class StackItemDesc : public nc::Managed {
public:
  ValStackDesc* stack = nullptr;
  OperatorDesc* jump = nullptr;   // the goto that left it; NIL for a conditional jump's copy
  IfsDesc* context = nullptr;
  std::int32_t mark = 0;          // statement start (a conditional jump's copy: the jump's pc)
  std::int32_t target = 0;
  StackItemDesc* next = nullptr;
};

// ---------------------------------------------------------------------------
// Text form

// The text of operator code 0..20; internal failure otherwise.
nc::String OperatorName(std::int32_t code);
// Parenthesising class: an ExpressionDesc of code 0, 1 has 3, of codes 2..6
// has 2, of any other code 1; every other record 0.
std::uint8_t Precedence(ObjectDesc* value);
// The text of a value as a constant of the given signature (characters
// between quotes, booleans as TRUE and FALSE); NIL for a NIL value.
nc::String ConstToStr(ObjectDesc* value, const nc::String& sig);

// ---------------------------------------------------------------------------
// Basic blocks

class PcNode : public nc::Managed {
public:
  std::int32_t pc = 0;
  PcNode* next = nullptr;
};

// How a block ends.
enum BlockKind : std::uint8_t {
  kEndsReturn = 0,   // return or athrow; no successor
  kEndsGoto = 1,     // goto, or falls into a jump target; one successor
  kEndsBranch = 2,   // conditional branch: next instruction, then target
  kEndsSwitch = 3,   // case targets in operand order, default last
  kEndsJsr = 4,      // subroutine, then the instruction after the jsr
  kEndsRet = 5,      // ret; the `returns` list instead of successors
};

class BasicBlockDesc : public nc::Managed {
public:
  std::int32_t order = 0;                // index in BlockOrder; 0 when unreached
  std::uint8_t kind = 0;
  std::int32_t start = 0;
  std::int32_t last = 0;                 // pc of the block's last byte
  BasicBlockDesc* next = nullptr;        // next block in code order
  std::vector<std::int32_t> succ;        // successor pcs; empty for none
  PcNode* handlers = nullptr;            // handler pcs covering the start
  PcNode* returns = nullptr;             // a ret block's return pcs
  bool visited = false;                  // scratch of the walks
  bool reached = false;                  // reached by the order walk
  // Working fields of the local def-use analysis.
  std::uint8_t firstUse = 0;
  std::int32_t firstStore = 0;
  AssignUseDesc* reachingDef = nullptr;
  LoadUseDesc* firstLoad = nullptr;
  LoadUseDesc* lastLoad = nullptr;
  std::uint32_t walk = 0;                // the def-use walk that last visited the block
};

// ---------------------------------------------------------------------------
// Local variables: value ranges and def-use webs

// What is known of the values stored into a local variable.  An int-like
// variable keeps every stored value within [lo, hi] while `narrowable`;
// FALSE makes it a plain int.
class RangeDesc : public nc::Managed {
public:
  bool narrowable = false;
  std::int32_t lo = 0;
  std::int32_t hi = 0;
};

class VarListDesc : public nc::Managed {
public:
  VarDesc* var = nullptr;
  VarListDesc* next = nullptr;
};

class SigListDesc : public nc::Managed {
public:
  nc::String sig;
  SigListDesc* next = nullptr;
};

// A range shared by variables that values were copied between (int-like),
// or, for a reference variable (OVRangeDesc), the variables whose values
// were copied into it.
class VRangeDesc : public RangeDesc {
public:
  VarListDesc* members = nullptr;
};

// A reference variable: the signatures of the values assigned to it and
// the most specific type its uses require; `narrowable` FALSE when the
// requirements conflict.
class OVRangeDesc : public VRangeDesc {
public:
  SigListDesc* assigned = nullptr;
  nc::String required;
};

// One store into the slot being analysed (pc -1: a parameter's value at
// the method's entry).  The stores of a web name one of them as their
// `leader` (NIL: a store in no merged web); `var` is the web's variable,
// kept on the store that is not in a merged web or on the leader.
class AssignUseDesc : public nc::Managed {
public:
  std::int32_t pc = 0;
  VarDesc* var = nullptr;
  BasicBlockDesc* block = nullptr;
  AssignUseDesc* leader = nullptr;
  AssignUseDesc* nextOfSlot = nullptr;
};

// One load of the slot; `reaching` a store that reaches it.
class LoadUseDesc : public nc::Managed {
public:
  std::int32_t pc = 0;
  AssignUseDesc* reaching = nullptr;
  LoadUseDesc* nextInBlock = nullptr;
  LoadUseDesc* nextOfSlot = nullptr;
};

// ---------------------------------------------------------------------------
// Translation state

// The per-method translation state.  One is made for each method
// (NewMethodState) and lives in the translation arena until the next
// method's or ClearTables; structure recovery reads it after the method is
// interpreted.
class MethodState : public nc::Managed {
public:
  ClassInfo* cls = nullptr;
  std::int32_t methodIndex = 0;
  // The module of the class being translated: the context of the types of
  // descriptors (SigType), NIL for none.
  pcK::object_rec* module = nullptr;
  CodeInfo* codeInfo = nullptr;               // the method's Code record
  std::vector<ExcepInfo>* excTable = nullptr; // the Code record's table, NIL when empty
  std::int32_t pc = 0;
  std::uint16_t opcode = 0;
  std::int32_t operand = 0;
  std::int32_t operand2 = 0;
  ValStackDesc* opStack = nullptr;
  StackItemDesc* savedStacks = nullptr;
  // The stacks of savedStacks counted by their target and by their mark
  // (SaveStack, Unsaved and the retargeting keep them): a search of the
  // list for a target or a mark no stack has is skipped, so that an
  // instruction does not walk the stacks that wait for later targets (the
  // arms of a chain of tests that all jump to one join).
  std::unordered_map<std::int32_t, std::int32_t> waitingFor;
  std::unordered_map<std::int32_t, std::int32_t> markedAt;
  IfsDesc* condContext = nullptr;
  BitSet::BitSetDesc valueJoins;
  BitSet::BitSetDesc jumpTargets;    // pcs at which a block must start
  BitSet::BitSetDesc condBarriers;   // pcs across which conditions are not combined
  bool debugNames = false;
  nc::String retSig;
  OperatorDesc* opHead = nullptr;
  OperatorDesc* opTail = nullptr;
  std::int32_t stmtStart = 0;
  std::int32_t startStamp = 0;
  std::int32_t endStamp = 0;
  bool stmtDone = false;

  // State kept for the method beside the interpreter's.
  bool hasSwitchOrHandlers = false;   // a switch or an exception table (loops set it too)
  OpenArray<ExcepValDesc*> handlerValues;  // per prepared exception entry; NIL without a table
  Vectors::StackDesc* tempStack = nullptr; // last stack temporary per depth
  TempVarDesc* lastTemp = nullptr;    // the newest numbered temporary (chained by nextTemp)

  // Locals (ReadLocalVarTable): one entry per slot (max_locals), the
  // slot's current record of its ring, NIL when the slot has none yet.
  std::vector<VarDesc*> vars;
  std::int32_t paramSlots = 0;        // slots of `this` and the parameters
  // The def-use webs (FindLocalUses): per slot the next store and the next
  // load still ahead of the interpreter.  Empty when the webs were not
  // computed (no locals, or names from the LocalVariableTable).
  std::vector<AssignUseDesc*> assignHeads;
  std::vector<LoadUseDesc*> loadHeads;
  bool lookingAhead = false;          // an increment interprets the next instruction

  // Blocks (MakeBlocks).
  std::vector<BasicBlockDesc*> blocks;      // in code order
  std::vector<BasicBlockDesc*> blockOrder;  // entry k: the block of order k
  std::int32_t firstOrdered = 0;            // blocks the order walk did not reach
  BasicBlockDesc* entryBlock = nullptr;     // the method-entry pseudo-block

  // Set by the class translation driver once the method is interpreted,
  // for structure recovery and lowering.
  pcK::object_rec* proc = nullptr;  // the method's procedure object
  bool inConstructor = false;       // the method is "<init>"
  // The LineNumberTable of the method, NIL when none (SetLine); the body's
  // lowering drops it.
  const std::vector<JavaClassParser::LineNumber>* lineTable = nullptr;
  // SetLine's index of lineTable, made at its first use for the table it
  // names: the table's start pcs in ascending order, each with the
  // position of the last entry of the table whose start is at or before
  // it, whose line a pc from there on takes.  A search of it finds a pc's
  // line in time logarithmic in the table, not linear.
  struct LineIndex {
    const std::vector<JavaClassParser::LineNumber>* of = nullptr;
    std::vector<std::pair<std::int32_t, std::size_t>> starts;
  };
  mutable LineIndex lineIndex;
  pcK::node_rec* body = nullptr;    // the body block being lowered

  // Structure recovery's state of the method (ControlFlow): the operators
  // in list order (ascending pc); the first pcs of finally code while try
  // blocks are recovered, NIL otherwise (reachability marking does not
  // enter them); the try statements and synchronized ranges in the order
  // they were made, NIL before the handlers are recovered.
  std::vector<OperatorDesc*> operatorIndex;
  BitSet::BitSetDesc* finallyStarts = nullptr;
  ControlFlow::TryGroup* tryGroups = nullptr;
  ControlFlow::PcRange* syncRanges = nullptr;

  // The code length as a pc bound (the Code record's 32-bit length).
  std::int32_t CodeLength() const;
  std::int32_t MaxLocals() const;
  std::int32_t MaxStack() const;
  bool HasWebs() const { return !assignHeads.empty(); }
  // The code byte at pc; internal failure outside the code.
  std::uint8_t CodeAt(std::int32_t pc) const;
};

// The method being translated (its state, for the records' text and
// lowering), NIL when none.
MethodState* Current();

// A new per-method state for method `methodIndex` of the class: its Code
// record (an internal failure when it has none), code and exception table;
// `module` is the class's module.  It becomes the current method.
MethodState* NewMethodState(ClassInfo* cls, std::int32_t methodIndex, pcK::object_rec* module);

// Drops every record of the class's translation and the current method.
void ClearTables();

// ---------------------------------------------------------------------------
// Class-file access and options

// The attribute named `name` among the first `count` of `attributes`; NIL
// when none.  Attribute names must be UTF-8 pool entries.
AttributeInfo* FindAttribute(ClassInfo* cls, std::vector<AttributeInfo>& attributes, std::int32_t count,
                             std::span<const char> name);
// Pool entry `index`; internal failure for an index outside the pool.
const ConstantInfo& PoolEntry(ClassInfo* cls, std::int32_t index);
// Pool entry `index`, which must have the tag; internal failure otherwise.
const ConstantInfo& PoolEntryOf(ClassInfo* cls, std::int32_t index, std::uint16_t tag);
// The text of UTF-8 entry `index` (also the old tag 2).  Any other kind of
// entry, or an index outside the pool, is an internal failure.
nc::String GetCPValue(ClassInfo* cls, std::int32_t index);
// The class name that Class entry `index` names.
nc::String ClassNameAt(ClassInfo* cls, std::int32_t index);

// A field or method reference: its class name, member name and descriptor.
struct MemberRef {
  nc::String owner;
  nc::String name;
  nc::String descriptor;
};
// Reference entry `index`, which must have the tag (Fieldref, Methodref or
// InterfaceMethodref).
MemberRef MemberRefAt(ClassInfo* cls, std::int32_t index, std::uint16_t tag);

// Options read by ini.
struct TranslationOptions {
  bool optDecomp = false;
  bool optDecompAgr = false;
  bool optGensprintf = false;
};
extern TranslationOptions translateOpts;
// Reads "Decomp", "DecompAgr" and "gensprintf" into the booleans above.
void ini();

// ---------------------------------------------------------------------------
// Descriptor helpers

// The descriptor helpers below take `cls`, the module of the class being
// translated (MethodState::module): the context in which the classes that
// descriptors name are imported.  NIL imports into no class.

// The type of a descriptor in the context of class module `cls`.
pcK::struct_rec* SigType(pcK::object_rec* cls, const nc::String& descriptor);
// `sig` of a value; of an element read a[i]..[j] the element signature of
// the base array's.
nc::String ElementSig(ValueDesc* value);
// `sig`, else "I" for an int constant, the left (then right) operand's for
// an expression, the operand's for a unary expression, the then (then
// else) value's for a conditional expression; NIL otherwise.
nc::String ValueSig(ObjectDesc* value);
bool IsBooleanValue(ObjectDesc* value);
bool IsWideSig(char first);                  // "D" or "J"
bool IsRefSig(const nc::String& descriptor);  // begins with "L" or "["
bool IsIntSig(const nc::String& descriptor);  // one of I C Z B S
// The one-letter signature of a type code; NIL for 3 (reference); internal
// failure for any other code.  The strings are shared.
nc::String TypeOfCode(std::int32_t code);
// Whether a value of descriptor `from` may be stored where `to` is needed:
// as the JVM decides for references (an array is also a Cloneable and a
// Serializable), through the class hierarchy that SigType loads; with
// option "Decomp" every reference is.  Int-like primitives are all alike,
// also as array elements ([Z and [I are assignable to each other, which
// the JVM does not allow).
bool SigAssignable(pcK::object_rec* cls, const nc::String& from, const nc::String& to);
// Whether class record type `a` is `b` or extends it, `a`'s class (and so
// its ancestors) loaded first when only its name was known.
bool ClassExtends(pcK::object_rec* cls, pcK::struct_rec* a, pcK::struct_rec* b);
// The LocalVariableTable inside the Code attribute of method `methodIndex`;
// NIL when either is missing.
AttributeInfo* FindLocalVarTable(ClassInfo* cls, std::int32_t methodIndex);

// Shared strings made by Init.
extern nc::String ThrowableSig;  // "Ljava/lang/Throwable;"
extern nc::String ObjectSig;     // "Ljava/lang/Object;"
// A second string of the same text: the signature of variables whose type
// stayed unknown, recognised by identity.
extern nc::String ObjectSig2;

// ---------------------------------------------------------------------------
// Operand stack, constant and statement-list primitives

// Stamps a value with the start and end marks and pushes it; every saved
// stack waiting for the current statement's start gets it too and is
// re-keyed to the current pc.  NIL pushes a filler.
void PushValue(MethodState& st, ObjectDesc* value);
void PushFiller(MethodState& st);
// Links s at the head of the saved stacks.
void SaveStack(MethodState& st, StackItemDesc* s);
// s, which the caller unlinks, leaves the saved stacks.
void Unsaved(MethodState& st, const StackItemDesc* s);
// How many saved stacks wait for target; have the mark.
std::int32_t Waiting(const MethodState& st, std::int32_t target);
std::int32_t Marked(const MethodState& st, std::int32_t mark);
// The target or the mark of a saved stack changes.
void Retarget(MethodState& st, StackItemDesc* s, std::int32_t target);
void Remark(MethodState& st, StackItemDesc* s, std::int32_t mark);
// Pops the top (NIL for a filler); an operand that began within the
// current statement moves the start mark back to its start.
ValueDesc* PopValue(MethodState& st);
void PushInt(MethodState& st, std::int32_t v);
void PushLong(MethodState& st, std::int32_t low, std::int32_t high);
void PushFloat(MethodState& st, float v);
void PushDouble(MethodState& st, double v);
void PushString(MethodState& st, const nc::String& text);
// ldc, ldc_w, ldc2_w of pool entry `index` (Integer, Float, Long, Double,
// String, or a UTF-8 text); any other kind is an internal failure.
void LoadConst(MethodState& st, std::int32_t index);
// Appends a statement; after a conditional jump, a statement that is not
// one puts the jump's target into condBarriers.
void AppendOperator(MethodState& st, OperatorDesc* o);
// Inserts a statement in order of firstPc before `key`; a null statement
// that would stand right before one of its own pc is dropped instead.
void InsertOperator(MethodState& st, OperatorDesc* o, std::int32_t key);
std::int32_t SignedByte(std::int32_t v);
std::int32_t SignedShort(std::int32_t v);
// Whether the value about to be stored may absorb the statement before it.
bool CanFoldLast(MethodState& st, std::int32_t p);

// ---------------------------------------------------------------------------
// Branch targets and basic blocks

// The exception entries' start, end and handler offsets go into
// condBarriers and jumpTargets (checked against the code first).
void EnterHandlerOffsets(MethodState& st);
// Fills jumpTargets and condBarriers from the code and sets
// hasSwitchOrHandlers for every switch.
void FindJumpTargets(MethodState& st);
// Cuts the code into blocks, orders them, finds the subroutine return
// points, overwrites unreached code and makes the entry pseudo-block.
void MakeBlocks(MethodState& st);
// The block that holds pc; internal failure when none does.
BasicBlockDesc* FindBlock(const MethodState& st, std::int32_t pc);
// Whether pc a comes at or after pc b in block order.
bool BlockOrderGE(const MethodState& st, std::int32_t a, std::int32_t b);

// ---------------------------------------------------------------------------
// Exception-handler table

// Merges entries that share a handler, drops the first handler that starts
// with athrow (making that athrow a nop), and cuts a range that holds its
// own handler.  Replaces the Code record's table when entries went.
void MakeHandlers(MethodState& st);
// TRUE when no lreturn starts in [from, to).
bool FreeOfLReturn(const MethodState& st, std::int32_t from, std::int32_t to);
// The length of the instruction at offset a, switches measured by their
// full 32-bit operands; the instruction must lie inside the code.
std::int32_t InstrLength(const MethodState& st, std::int32_t a);

// ---------------------------------------------------------------------------
// Method translation

// Translates the bytecode of method `methodIndex` of the class into its
// statement list and answers the first statement (NIL for an empty list).
// Prepares the exception table (MakeHandlers, which changes the Code record
// in place), cuts the blocks, finds the def-use webs, interprets every
// instruction in code order, pushes each handler's exception value and
// names the variables.  The method's state stays the current one
// (Current()) for structure recovery and lowering; `module` is the class's
// module, the context of the descriptors' types (MethodState::module).  Any internal failure is passed on, unless the option
// "IgnoreErr" is on: then the statements made so far are answered.
OperatorDesc* MakeDataFlow(ClassInfo* cls, std::int32_t methodIndex, pcK::object_rec* module);

// Interprets the instruction at st.pc and leaves st.pc after it.
void InterpretInstruction(MethodState& st);

// ---------------------------------------------------------------------------
// Local variables

// The method's variables before interpretation: vars, paramSlots,
// debugNames, retSig, from the LocalVariableTable when "UseDbgInfo" is on
// and the method has one, else `this` and the parameters.  Every slot the
// descriptor or the table names must lie below max_locals.
void ReadLocalVarTable(MethodState& st);
// Makes vars[slot] the variable of the store or load at st.pc (the offset
// after the instruction); sig is the stored value's or the load's
// signature, NIL when unknown.
void SelectVariable(MethodState& st, std::int32_t slot, const nc::String& sig);
// The body of iload .. aload (type codes 10, 11, 6, 7, 3): pushes the
// variable, or folds the statement just before (an increment or an
// assignment of the same variable) into the pushed value.
void LoadLocal(MethodState& st, std::int32_t slot, std::int32_t typeCode);
// The def-use webs of every slot (assignHeads, loadHeads), built in one
// scan of the code; the propagation walks use explicit work lists.
void FindLocalUses(MethodState& st);
// Settles the variables' signatures and names the unnamed ones.
void NameVariables(MethodState& st);

// The range of a parameter of signature sig: Z [0,1], B [-128,127],
// C [0,65535], S [-32768,32767] narrowable; I not narrowable; NIL for the
// others.
RangeDesc* RangeOfSig(const nc::String& sig);
// Notes the signature of a reference value stored into v.
void AddAssignedSig(VarDesc* v, ValueDesc* value);
// A use of `value` needs type `required` (NIL: none): notes the
// requirement on the variables involved; a variable may be replaced by the
// variable of the web that reaches its load.
void RefineType(MethodState& st, ValueDesc*& value, const nc::String& required);
// The most specific common reference type of two signatures (a must be a
// reference signature unless the texts are equal).
nc::String CommonSuperSig(pcK::object_rec* cls, const nc::String& a, const nc::String& b);
// The signatures of the variables settled from ranges, requirements and
// copies; run by NameVariables.
void SettleSignatures(MethodState& st);

// ---------------------------------------------------------------------------
// Operand stack at joins

// Before each instruction: provides opStack where a jump ends, and where
// saved stacks meet at st.pc rebuilds conditional expressions or makes the
// values meet in a numbered temporary.
void SaveStackAtJoin(MethodState& st);
// Puts every value of opStack into a stack temporary (assignments inserted
// in pc order) and leaves the temporaries on the stack.
void SpillStack(MethodState& st);
// The entries of a stack that are not fillers.
std::int32_t ValueCount(ValStackDesc* stack);
// A new numbered temporary of signature sig; it becomes st.lastTemp.
TempVarDesc* NewTemp(MethodState& st, const nc::String& sig);


// ---------------------------------------------------------------------------
// Lowering of values
//
// Every value record lowers itself into an expression node through Gen;
// the nodes belong to the object model.  A variable or temporary must have
// its template before it is lowered.

// Makes the source line of pc (counted from 0) the line of new nodes by
// the current method's line table; a negative pc, no current method or a
// method without table changes nothing.
void SetLine(std::int32_t pc);
// The module of the class whose method is lowered (the current method's
// MethodState::module): the context of the descriptors' types in lowering.
pcK::object_rec* LoweredClass();
// A new node stamped with the current position.
node_rec* NewTreeNode(std::uint8_t mode, pcK::struct_rec* type = nullptr);
node_rec* IntConstNode(std::int32_t value, pcK::struct_rec* type);
node_rec* IntNode(std::int32_t value);  // of the int type
// The object a pointer node designates (internal failure for a non-pointer).
node_rec* DerefNode(node_rec* pointer);
// array[index]: the index node over the dereferenced array.
node_rec* IndexNode(ValueDesc* array, ValueDesc* index);
// designator := value, void.
node_rec* NewAssignNode(node_rec* designator, node_rec* value);
// Completes a compound assignment node whose `l` is the destination, from
// the stored value (an expression reading the destination, or a narrowing
// of one).
void CompoundOp(node_rec* node, ValueDesc* stored);
// Lowers the value and appends it to the node's `r` chain.
void AppendOperand(node_rec* node, ValueDesc* value);
// Makes a variable, assignment, element or temporary fit descriptor `sig`:
// an unknown signature takes it, a reference that may not be used there is
// wrapped in a VarCastDesc (and its variable object marked 0x400).
void CastValue(ValueDesc*& value, const nc::String& sig);
// The boolean expression of a conditional jump: with sense TRUE the
// condition under which it jumps, with FALSE its negation.  Tag 0x1000
// marks a comparison that holds when an operand is NaN.
node_rec* GenCondition(CondJumpDesc* cond, bool sense);


// ---------------------------------------------------------------------------
// Lowering of statements
//
// The class translation driver sets the method state's proc,
// inConstructor and lineTable per method; DeclareTemps runs before
// GenMethodBody.
// Operators lower through Gen; a structure that recovery attached to an
// operator lowers through its own Gen.  jsr, ret and the monitor operators
// are absorbed by structures: their Gen is the root's internal failure.

// Declares every local of the current method's slots and every numbered
// and stack temporary without a template: parameters take the procedure
// type's parameter objects (named after the records), records of one slot
// with the same name and signature share one variable, the others and the
// temporaries ("temp%d", "stack%d_%d") become new variables appended to
// the procedure type's locals.
void DeclareTemps(MethodState& st, pcK::struct_rec* procType);
// The nd_block of the method body whose statement list starts at `list`.
node_rec* GenMethodBody(MethodState& st, ObjectDesc* list);
// The statements from `list` up to the first operator at or after
// limitPc, then `tail` (with its label) when not NIL; the first node.
node_rec* GenStatements(ObjectDesc* list, std::int32_t limitPc, OperatorDesc* tail);
// An nd_assign of a value node to an object, void.
node_rec* NewPairNode(pcK::object_rec* object, node_rec* value);
// The label node of an operator or a structure (NIL when it has none).
node_rec* LabelOf(ObjectDesc* record);


// ---------------------------------------------------------------------------
// Member resolution, calls and creation
//
// Absent (xtags 0x40000000) and incompatible (0x01000000) classes and, under
// "IgnoreMemberAbsence", missing members become error nodes (nd_sproc named
// after the JVM error) with warnings 917, 408, 918 and 919; their operands
// are still lowered.  A missing member without the option is fault 20 and
// ends the translation in an internal failure.

// The designator of a field or method (nd_var, nd_field, nd_proc, or
// nd_method for a call that may be overridden), or an error node.
node_rec* ResolveMember(bool method, bool isStatic, bool isVirtual, const nc::String& owner, const nc::String& name,
                        const nc::String& descriptor, ValueDesc* object);
node_rec* NoClassDefNode(pcK::object_rec* module, pcK::struct_rec* type);
node_rec* IncompatibleClassNode(pcK::object_rec* module, pcK::struct_rec* type);
node_rec* InstantiationNode(pcK::object_rec* module, pcK::struct_rec* type);
node_rec* VerifyErrorNode(pcK::struct_rec* type);
node_rec* NoSuchMemberNode(pcK::struct_rec* type, bool method);
// The class module at the end of an array type's element chain when its
// type object has xtags bit `bit`; NIL otherwise.
pcK::object_rec* FlaggedElementClass(pcK::struct_rec* arrayType, std::int32_t bit);
// Under "gensprintf": a StringBuffer chain ending in this toString as one
// sp_strconcat node of its pieces; NIL for any other call.
node_rec* GenStringConcat(InvokeValDesc* call);
bool IsEmptyStr(ValueDesc* value);
// Puts the single argument of an append or constructor call (cast to its
// parameter) in front of the node's pieces, its type in front of `l`.
void AddConcatPiece(InvokeValDesc* call, node_rec* result);

}  // namespace DataFlow
