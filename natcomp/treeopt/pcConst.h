// The tree optimiser.
//
// pcConst improves each class's statement and expression trees after
// translation and before code generation.  This header holds its driver
// (the optimiser object behind the object model's optimiser interface, the
// declaration of its options and equations, the module state every part
// shares, the warning and note filter, the integer-equation reader), the
// expression level (evaluation with constant propagation, operator folding,
// index and guard folding), the rewriting helpers the passes share
// (dead-call removal, null tests, statement-list copies, tail-call marks,
// body sizes), the inline-candidate test, and the treatment of calls
// (static binding, inlining, quasi-inlining, tail-call elimination).
//
// All compile-time arithmetic goes through the object model's values: a
// node's sub-mode is the operation code handed to value_rec::binary or
// value_rec::unary, so the arithmetic rules of each Java type are those of
// the value kinds.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "natcomp/frontend/pcJCA.h"
#include "natcomp/model/pcK.h"
#include "natcomp/treeopt/pcMix.h"
#include "natcomp/util/Args.h"

namespace pcConst {

using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;
using pcK::value_rec;
using xiEnv::TPOS;

// Node flags.
inline constexpr std::uint32_t chk_ovfl = 0x1;
inline constexpr std::uint32_t chk_range = 0x2;  // on a dereference: the null check is needed
inline constexpr std::uint32_t no_exit = 0x4;    // evaluation never completes normally
inline constexpr std::uint32_t nf_tail_call = 0x800000;
// On a FOR: its body is not to be unrolled (the copy of a versioned loop
// that keeps its index checks, run only when the test before it fails).
inline constexpr std::uint32_t nf_keep_rolled = 0x100000;
// On a call: not to be inlined; inline forced (a quasi-inlined direct
// call of a known library method); no quasi-inlining target.
inline constexpr std::uint32_t nf_no_inline = 0x40000;
inline constexpr std::uint32_t nf_inline_forced = 0x8000000;
inline constexpr std::uint32_t nf_no_quasi = 0x10000000;
// On a comparison: it also holds when an operand is NaN (the translator's
// mark for the negated floating comparisons).
inline constexpr std::uint32_t nf_unordered_true = 0x1000;

// Object tags.
inline constexpr std::uint32_t tag_no_threat = 0x20;
inline constexpr std::uint32_t tag_no_aliases = 0x40;

// Object mark word: in the current procedure type's usage list.
inline constexpr std::uint32_t mark_in_usage = 0x200000;

// Access modes of a use.
inline constexpr std::uint32_t acc_read = 1;
inline constexpr std::uint32_t acc_write = 2;
inline constexpr std::uint32_t acc_other = 4;
inline constexpr std::uint32_t acc_kept = 8;

// Messages.
inline constexpr std::int32_t kErrNoConstant = 87;
inline constexpr std::int32_t kErrLenDimension = 50;
inline constexpr std::int32_t kErrLenRange = 61;
inline constexpr std::int32_t kErrConversionRange = 122;
inline constexpr std::int32_t kFaultNotExpression = 103;
inline constexpr std::int32_t kFaultNotDesignator = 104;
inline constexpr std::int32_t kFaultNotStatement = 105;
inline constexpr std::int32_t kFaultNoType = 106;
inline constexpr std::int32_t kWarnBadEquation = 176;
inline constexpr std::int32_t kWarnDivisionByZero = 203;
inline constexpr std::int32_t kWarnNoCaseLabel = 208;
inline constexpr std::int32_t kWarnUnusedVariable = 300;
inline constexpr std::int32_t kWarnUnusedParameter = 301;
inline constexpr std::int32_t kWarnUnusedProcedure = 303;
inline constexpr std::int32_t kWarnReadBeforeWrite = 304;
inline constexpr std::int32_t kNoteInstanceTest = 306;
inline constexpr std::int32_t kNoteCast = 307;
inline constexpr std::int32_t kWarnEndlessLoop = 310;
inline constexpr std::int32_t kWarnUnreachable = 311;
inline constexpr std::int32_t kWarnRunsOnce = 312;
inline constexpr std::int32_t kWarnEmptyFor = 318;
inline constexpr std::int32_t kNoteUnrolled = 332;
inline constexpr std::int32_t kNoteForAsWhile = 335;
inline constexpr std::int32_t kWarnKnownValue = 314;
inline constexpr std::int32_t kWarnNilDeref = 315;
inline constexpr std::int32_t kWarnTemplate = 409;
inline constexpr std::int32_t kFaultAbsentMethod = 20;
inline constexpr std::int32_t kWarnAbsentMethod = 919;
inline constexpr std::int32_t kNoteInlined = 330;
inline constexpr std::int32_t kNoteInlinedOther = 331;
inline constexpr std::int32_t kNoteTailCall = 333;  // also: a loop not versioned
inline constexpr std::int32_t kNoteVersioned = 334;
inline constexpr std::int32_t kNoteBoundStatically = 336;
inline constexpr std::int32_t kNoteQuasiInlined = 339;

// ---------------------------------------------------------------------------
// The table of known values of the tracked locals of one procedure,
// indexed by the variables' optimiser slots.

inline constexpr std::uint8_t st_unassigned = 1;  // no value stored yet
inline constexpr std::uint8_t st_varying = 2;     // no single known value
inline constexpr std::uint8_t st_written = 4;     // written in the current region

struct VarEntry {
  std::uint8_t state = st_unassigned;
  value_rec* value = nullptr;  // valid without states 1 and 2
  std::int32_t stamp = 0;      // statement stamp of the last write
};
using VarTable = std::vector<VarEntry>;

// TRUE when A is absent or both agree entry by entry.
bool TablesEqual(const VarTable* a, const VarTable* b);
// The table after a branch that may or may not have run (S) joined into T.
void JoinTables(const VarTable* s, VarTable* t);
// A loop's entry table S merged into the table T at the end of its body.
void MergeTables(const VarTable* s, VarTable* t);

// ---------------------------------------------------------------------------
// The state of the procedure being optimised, made by the optimiser's
// entry points and handed by reference to every function that reads it.
// Optimising a callee on demand (OptimiseCallee) works in a second context
// copied from the caller's.

struct ProcContext {
  struct_rec* curProcType = nullptr;  // absent between procedures
  std::int16_t procLevel = -1;
  VarTable* table = nullptr;          // absent between procedures
  std::int32_t stamp = 0;             // statement stamp
  std::int32_t loopDepth = 0;
  std::int32_t handlerDepth = 0;
  std::int32_t inlineNesting = 0;
  std::vector<object_rec*> locked;  // variables locked by enclosing synchronized statements
};

// ---------------------------------------------------------------------------
// Module state

struct State {
  bool constProp = false;    // known values replace variables; values keep their origin
  bool statOpt = false;      // statement-level rewriting
  bool allProcs = false;     // every procedure optimised, every object used
  bool running = false;      // uses are recorded (only inside OptimiseUnit)
  bool ptrProp = true;       // pointer variables may be replaced by known values
  bool inlining = false;
  bool inlineRequested = false;
  bool recursInline = false;
  bool quasiInline = false;
  bool tailRecursion = false;
  bool loopVers = false;
  bool allWarnings = false;
  bool ooInfo = false;  // the whole-program stage's information switch
  // Loop versioning, installed by its module: created objects out.
  object_rec* (*loopVersHook)(object_rec* proc) = nullptr;
  // The try/catch statistics over a class's module object, installed by
  // their module; run before the passes when TCF_STAT is "1", after them
  // when it is "2".
  void (*tcfStatHook)(object_rec* module) = nullptr;

  std::int32_t inlineMaxCalls = 1;
  std::int32_t inlineLimit = 1;
  std::int32_t inlineToLimit = 1;
  std::int32_t inlineConstructor = 1;
  std::int32_t inlineToConstructor = 1;
  std::int32_t inlineExpansion = 1;
  std::int32_t recursInlLevelMax = 1;
  std::int32_t recursInlineLimit = 1;

  pcJCA::STRLIST* notInlineTo = nullptr;
  pcJCA::STRLIST* inlineOnlyTo = nullptr;
  pcJCA::STRLIST* notInline = nullptr;
  pcJCA::STRLIST* alwaysInline = nullptr;
  pcJCA::STRLIST* canKill = nullptr;

  struct_rec* curClassType = nullptr;
  bool repeat = false;
  bool quasiSeen = false;
  bool quasiPass = false;
  std::int16_t passCounter = 0;

  // Made once by InitConstants, all of the whole-number type: two zeros,
  // the scratch result of comparisons and a one.
  value_rec* zero = nullptr;
  value_rec* zero2 = nullptr;
  value_rec* scratch = nullptr;
  value_rec* one = nullptr;
};

extern State st;

// The optimiser object.
class const_rec : public pcK::const_rec {
public:
  void PrepareInlining(object_rec* cls) override;
  void Empty1() override;
  void OptimiseUnit(object_rec* unit) override;
  void EvalExpression(node_rec* n) override;
  void EvalConstExpr(node_rec* n) override;
  virtual void InitConstants();
};

// Declares the optimiser's options and equations and makes the optimiser
// object (called once by Initialize).
void Set();

// The value of a numeric equation; 1 when it is missing or no number.
std::int32_t EquationInt(const char* name);

// Warnings and notes of the optimiser: only at a position with a line, and
// inside code inlined into the context's procedure only when ALL_WARNINGS
// is set.
void Warning(const ProcContext& pc, const TPOS& pos, std::int32_t number, const nc::Args& args = {});
void Note(const ProcContext& pc, const TPOS& pos, std::int32_t number, const nc::Args& args = {});
// The same outside any procedure's optimisation.
void Warning(const TPOS& pos, std::int32_t number, const nc::Args& args = {});
void Note(const TPOS& pos, std::int32_t number, const nc::Args& args = {});

// ---------------------------------------------------------------------------
// Expression evaluation

void EvalExpr(ProcContext& pc, node_rec* n);
void EvalDesignator(ProcContext& pc, node_rec* n, bool write, std::uint32_t how);
void NoteUse(ProcContext& pc, const TPOS& pos, object_rec* o, std::uint32_t how, value_rec* v);
void OptimiseCallee(ProcContext& pc, object_rec* p);
void ReplaceByTemplate(node_rec* n, object_rec* module);
bool TemplateOperand(node_rec* d, node_rec* n);
void MarkValueProcs(value_rec* v, struct_rec* t);

// Whether the variable has an entry in the current table.
bool IsTracked(ProcContext& pc, object_rec* o);
// The known value of a tracked variable at this statement, or NIL.
value_rec* KnownValue(ProcContext& pc, object_rec* o);

// Turns the node into a constant holding v (with a copy of the node as the
// value's origin under constant propagation).
void ReplaceNode(node_rec* n, value_rec* v);
// Overwrites n with x, keeping n's statement link.
void BecomeCopy(node_rec* n, node_rec* x);
// A new value of the type at the position, from the value factory.
value_rec* NewValue(const TPOS& pos, struct_rec* type);

// ---------------------------------------------------------------------------
// Operator folding

void FoldBinary(ProcContext& pc, node_rec* n);
void FoldUnary(ProcContext& pc, node_rec* n);
void Reassociate(node_rec* n);

// ---------------------------------------------------------------------------
// Rewriting helpers

// Reduces an expression whose value nobody uses to its side effects (NIL
// when none remain).
void KillDeadCalls(node_rec*& e);
bool IsNonNull(node_rec* e);
void ReplaceByValue(node_rec* n, value_rec* v);
bool FoldConstBinary(node_rec* n);
// A copy of a statement list with its loops, blocks and labels; with
// substitute, every use of v becomes v + k.
node_rec* CopyStatements(node_rec* list, bool substitute, node_rec* k, object_rec* v);
void MarkTailCalls(object_rec* p);
std::int32_t ProcSize(object_rec* p);
// The descriptor of p with its body measured (node count, caller-sensitive
// native calls).
pcMix::PROC_DESC* MeasureProc(object_rec* p);

// ---------------------------------------------------------------------------
// Index and guard folding, inline candidates

void FoldIndex(ProcContext& pc, node_rec* x, bool asDesignator, bool write, std::uint32_t how);
void FoldGuard(ProcContext& pc, node_rec* x, bool asDesignator, bool write, std::uint32_t how);
bool IsInlinableBody(object_rec* p);

// ---------------------------------------------------------------------------
// Calls

// The optimiser's treatment of one call: binds a virtual call statically
// when the receiver's class is known, and replaces the call by a jump
// (tail call), an inlined body, a guarded quasi-inlined form or a
// template; otherwise evaluates the arguments and records the call.
// TRUE when the node was replaced and must be evaluated again.
bool FoldCall(ProcContext& pc, node_rec* n);
bool SameProcType(struct_rec* a, struct_rec* b);
// The library implementation a virtual call may be quasi-inlined with.
object_rec* FindQuasiTarget(node_rec* call);
// A member's descriptor (none counts as empty) equals the text.
bool SameDescriptor(object_rec* member, std::string_view text);

// Procedure inlining.  other: the callee belongs to another class;
// forced: a quasi-inlined call of a known library method.
bool IsInlineCandidate(ProcContext& pc, object_rec* p, bool other, bool forced);
// Expands the call in place into a block with the bound arguments and a
// copy of the callee's body.
void InlineCall(ProcContext& pc, node_rec* n, bool other);
// Whether the arguments are constants and variables of the procedure of
// type procType only: their evaluation cannot throw or have an effect, so
// a receiver's null check may come before them.
bool OnlyConstantsAndLocals(node_rec* args, struct_rec* procType);
// Rewrites the virtual call into IF receiver's method is p THEN direct
// call ELSE virtual call.
void QuasiInline(ProcContext& pc, node_rec* n, object_rec* p, bool forced);
// The body holds a call outside exception handlers and throw operands.
bool HasUnprotectedCall(object_rec* p);

// A self-call in tail position becomes assignments to the parameters and
// a jump to the restart label; TRUE when done.
bool EliminateTailCall(ProcContext& pc, node_rec* n);

// ---------------------------------------------------------------------------
// Statements

struct LOOPINF_REC;

// The per-procedure optimisation (run once per pass).
void OptimiseProcedure(ProcContext& pc, object_rec* p);
// Numbers the tracked variables, makes the table of known values when
// constant propagation is on and optimises the sequence; TRUE when
// control never falls off its end.
bool OptimiseBody(ProcContext& pc, node_rec*& slot);
// Optimises every statement of the sequence in the slot; TRUE when its
// last statement never completes normally.
bool OptimiseList(ProcContext& pc, node_rec*& slot, LOOPINF_REC* region);
// Optimises the statement in the slot; next is the statement to optimise
// after it (the slot's new content when a replacement must be optimised
// at once).
void OptimiseStatements(ProcContext& pc, node_rec*& slot, node_rec*& next, LOOPINF_REC* region);
// Handles one assignment; answers whether the node was handed to the
// template replacement (then it is evaluated again).
bool OptimiseAssignment(ProcContext& pc, node_rec* n, node_rec* next);

// FOR loops: whether the loop may stay a FOR; the rewrite as an
// assignment and a WHILE loop (TRUE when done); the closed form of an
// empty loop; unrolling by two (TRUE when done).
bool KeepsForLoop(ProcContext& pc, node_rec* f);
bool RewriteForAsWhile(ProcContext& pc, node_rec* f);
void ReplaceEmptyFor(ProcContext& pc, node_rec* f);
bool UnrollLoop(ProcContext& pc, node_rec* f);

// Clean-up of a procedure body: labels no jump uses (sets the repeat flag
// when it changed anything) and stores into locals nobody reads.
void RemoveUnusedLabels(object_rec* p);
void RemoveDeadStores(object_rec* p);
// Records the uses of a usage list for the current procedure; TRUE when
// every procedure reached through it is settled.
bool SettleUsageList(ProcContext& pc, pcK::usage_rec* list);


void Init();

}  // namespace pcConst
