// Structure recovery over a method's operator list.
//
// ControlFlow rebuilds loops, if/else, try blocks and synchronized blocks
// from the operator list that DataFlow made for one method.  This header
// holds the mechanics that all of it shares:
//  - the operator index of the method (operators by bytecode offset) and
//    the resolution of jump targets to operators;
//  - the chain of structures that begin at an operator (AttachStructure);
//  - reachability marking and the test whether a region is entered from
//    outside;
//  - the final labelling pass that gives every remaining jump target a
//    label node, and the text listing of a method's operators.
//
// A structure type tells the labelling what it needs through the queries
// of DataFlow::StructureDesc (its kind, a loop's first body operator, the
// end used for backward jumps), so new structure types need no change here.
#pragma once

#include <cstdint>
#include <vector>

#include "natcomp/translate/DataFlow.h"
#include "natcomp/util/BitSet.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Objects.h"

namespace ControlFlow {

void Init();

using DataFlow::ClassInfo;
using DataFlow::ExcepInfo;
using DataFlow::ObjectDesc;
using DataFlow::OperatorDesc;
using DataFlow::StructureDesc;
using pcK::node_rec;

// A range of pcs: a protected range, a catch, a finally or a synchronized
// region.  `end` is exclusive (-1 while not known); `exitLabel` is an
// operator at `end` that jumps leaving the range are sent to; `className`
// the caught class's descriptor of a catch; `next` the next catch of a try
// statement or the next synchronized range.
class PcRange : public nc::Managed {
public:
  std::int32_t start = 0;
  std::int32_t end = 0;
  OperatorDesc* exitLabel = nullptr;
  nc::String className;
  PcRange* next = nullptr;
};

// --- State of the method being recovered --------------------------------------

// The method whose structures are recovered and lowered: the current
// method state (its operatorIndex, finallyStarts, tryGroups and
// syncRanges); internal failure when there is none.
DataFlow::MethodState& RecoveredMethod();

// --- Operator index -----------------------------------------------------------

// Fills the method's operator index from the list starting at `first` (not NIL).
void BuildOperatorIndex(OperatorDesc* first);
// The first operator whose pc is the greatest at or below pc; internal
// failure when pc lies below the first operator.
OperatorDesc* FindOperator(std::int32_t pc);
// Sets `target` of every jump and the target operators of every switch.
void ResolveJumpTargets(OperatorDesc* first);

// --- Structure chains ---------------------------------------------------------

// Puts s into the chain of structures that begin at op, ordered by the pc
// of their `next` operator, largest (outermost) first; a structure without
// `next` runs to the end of the method and counts as largest.  Of two with
// the same `next`, the one attached later is outside.
void AttachStructure(OperatorDesc* op, StructureDesc* s);

// --- Reachability -------------------------------------------------------------

// Sets the reached flag on every operator reachable from op (not through
// the method's finallyStarts; from the exit label of a region of a try or synchronized
// statement, on at the operator after the statement: the label, outside
// the list, takes no flag).  Callers clear the flags of the list again
// after use.
void MarkReachable(OperatorDesc* op);
// The operator after the statement whose region (protected code, catch,
// finally or synchronized body) has `label` as its exit label; NIL for
// another operator or while the statement has no structure.
OperatorDesc* ExitContinuation(OperatorDesc* label);
// Whether a jump from outside [start, end] (from `first` up to `start` and
// after `end`) lands inside it; inclStart/inclEnd make the bounds part of
// the region.
bool JumpsIntoRegion(OperatorDesc* first, OperatorDesc* start, OperatorDesc* end, bool inclStart, bool inclEnd);

// --- Loops --------------------------------------------------------------------

// A while loop (`pretest`) or a do-while loop closed by the backward jump
// `cond` to `bodyStart`; `bodyLast` is the operator before `cond`;
// `continueLabel` an unlinked operator whose label ends an iteration (NIL
// when nothing continues).  `inner` leads to the entry operator: the entry
// goto of a while loop, `bodyStart` of a do-while loop.
class WhileOperatorDesc : public DataFlow::Record<WhileOperatorDesc, StructureDesc> {
public:
  bool pretest = false;
  DataFlow::CondJumpDesc* cond = nullptr;
  OperatorDesc* bodyStart = nullptr;
  OperatorDesc* bodyLast = nullptr;
  DataFlow::NullOpDesc* continueLabel = nullptr;
  node_rec* Gen() override;
  std::int32_t EntryPc() override;
  nc::String Dump(std::int32_t indent) override;
  Kind StructureKind() override;
  OperatorDesc* LoopBodyStart() override;
};

// A counted loop: `controlVar` from `initial` to the inclusive `limit` by
// `step` (never 0); the body runs from `bodyStart` through `bodyLast`.
// `entryTest`, when set, is the loop's own test (taken to go on): the
// counter gets its start value and the FOR runs only when the test holds
// for it, which keeps a limit of a local plus or minus one from wrapping.
class ForOperatorDesc : public DataFlow::Record<ForOperatorDesc, StructureDesc> {
public:
  DataFlow::VarDesc* controlVar = nullptr;
  DataFlow::ValueDesc* initial = nullptr;
  DataFlow::ValueDesc* limit = nullptr;
  DataFlow::CondJumpDesc* entryTest = nullptr;
  std::int32_t step = 0;
  OperatorDesc* bodyStart = nullptr;
  OperatorDesc* bodyLast = nullptr;
  DataFlow::NullOpDesc* continueLabel = nullptr;
  node_rec* Gen() override;
  std::int32_t EntryPc() override;
  nc::String Dump(std::int32_t indent) override;
  Kind StructureKind() override;
  OperatorDesc* LoopBodyStart() override;
};

// Turns the backward conditional jumps of the operator index (outermost first)
// into loops of the structures above.  A loop becomes a FOR (under the
// option "WhileToFor") only when the FOR runs exactly the loop's
// iterations: its limit is a constant, a local or the length of a local
// array that the body does not write, the body changes the counter only in
// its closing increment, a limit adjusted by one does not wrap (a local
// adjusted by one is computed only once the loop's first test held), and
// the counter does not wrap past the last iteration.  Every
// backward jump examined sets the method's hasSwitchOrHandlers, which keeps
// do-while recognition off for the code before it.
void Cycles();

// --- Ifs ----------------------------------------------------------------------

// An if statement made of the forward conditional jump `cond` around its
// then part, with an else part from `elseStart` (NIL when there is none)
// up to `next`.  It is attached to `cond`.
class IfOperatorDesc : public DataFlow::Record<IfOperatorDesc, StructureDesc> {
public:
  DataFlow::CondJumpDesc* cond = nullptr;
  OperatorDesc* elseStart = nullptr;
  node_rec* Gen() override;
  std::int32_t EntryPc() override;
  nc::String Dump(std::int32_t indent) override;
  Kind StructureKind() override;
};

// Turns the forward conditional jumps of the method into ifs where the then
// and else parts are entered only through the condition; a goto that
// jumped over an else part is absorbed and jumps to it go on to its
// target.  Meant for methods without switches, exception handlers and
// loops (hasSwitchOrHandlers FALSE after Cycles): RecoverStructures checks
// that, and the option "DecompIfs".
void Ifs();

// --- Try blocks and synchronized blocks ---------------------------------------

// One try statement: the protected range, its catches (`firstCatch` ..
// `lastCatch`, chained through PcRange.next), the finally code, the
// exception variable "&Exception%d" that holds the caught exception in
// every catch, the first and last exception-table entries of the
// statement (`lastEntry` -1 while open), the goto that leaves the protected
// code normally and its target pc, and `fallPc`: the handler pc when the
// protected code does not end in a goto past the handlers (-1 otherwise).
// `finallyAborts`: the finally code begins with a return or throw.
// `block`: the statement's structure, made when first needed; `restart`:
// the label before it that jumps leaving the statement through its finally
// and coming back to its start go to (NIL while none does).
class TCFBlockDesc;
class TryGroup : public nc::Managed {
public:
  PcRange* tryRange = nullptr;
  PcRange* firstCatch = nullptr;
  PcRange* lastCatch = nullptr;
  PcRange* finallyRange = nullptr;
  node_rec* exceptionVar = nullptr;
  std::int32_t firstEntry = 0;
  std::int32_t lastEntry = -1;
  DataFlow::GotoOpDesc* exitGoto = nullptr;
  std::int32_t exitTarget = -1;
  TryGroup* nextGroup = nullptr;
  std::int32_t fallPc = -1;
  bool finallyAborts = false;
  TCFBlockDesc* block = nullptr;
  DataFlow::NullOpDesc* restart = nullptr;
};

// A try statement attached to the first operator of its protected code;
// `next` is where control continues after the whole statement.
class TCFBlockDesc : public DataFlow::Record<TCFBlockDesc, StructureDesc> {
public:
  TryGroup* group = nullptr;
  node_rec* Gen() override;
  std::int32_t EntryPc() override;
  nc::String Dump(std::int32_t indent) override;
  Kind StructureKind() override;
  OperatorDesc* BackwardJumpEnd() override;
};

// A synchronized statement over `lock`, attached to the first operator of
// its region `range`; `after` is lowered right after the statement (the
// operator after the normal-path release), NIL when nothing is.
class SyncBlockDesc : public DataFlow::Record<SyncBlockDesc, StructureDesc> {
public:
  DataFlow::ValueDesc* lock = nullptr;
  PcRange* range = nullptr;
  OperatorDesc* after = nullptr;
  node_rec* Gen() override;
  std::int32_t EntryPc() override;
  nc::String Dump(std::int32_t indent) override;
  Kind StructureKind() override;
};

// The state of one class's translation that runs on across its methods,
// made by the class translation driver and handed to the recovery of each
// method.
struct ClassTranslation {
  std::int32_t exceptionVars = 0;  // the number of the next "&Exception%d" variable
};

// Rebuilds the try statements and synchronized blocks of the method from
// its exception table (NIL: nothing to do).  Entries with one start pc
// make one try statement: catch entries its catches, a catch-any entry its
// finally (a subroutine called by jsr, or code placed inline); a catch-any
// entry whose region follows a monitorenter and whose handler releases the
// monitor is a synchronized block.  jsr calls of the finally, monitor
// releases and the monitorenter leave the list (the head may move); jumps
// out of a protected region go where they really lead.  With makeVars
// every try statement gets its exception variable (numbered on in the
// class's translation), and the catches' exception values read it.
void RecoverHandlers(OperatorDesc*& list, std::vector<ExcepInfo>* table, ClassInfo* cls, ClassTranslation& cl,
                     bool makeVars);

// The structure recovery of one translated method, in the class
// translation's order: the operator index and jump targets, try and
// synchronized blocks, loops, ifs (only under the option "DecompIfs" and
// for a method without switches, handlers and loops), then the labels.
// The list head may move (a leading monitorenter leaves the list).
void RecoverStructures(OperatorDesc*& list, ClassTranslation& cl);

// --- Labels -------------------------------------------------------------------

// Gives every jump target that remains after structure recovery a label,
// and drops gotos to the next operator.
void AssignLabels(OperatorDesc* first);
// Labels the destination of a jump from fromPc to (target, targetPc), which
// may move: past jsr calls to where they return, or to the structure that
// begins at the target.
void LabelTarget(ObjectDesc*& target, std::int32_t& targetPc, std::int32_t fromPc);

// --- Listing ------------------------------------------------------------------

// Appends the operators from `first` below the range's end: each as its
// pc ("%5d"), two spaces per indent level, " <text> <current line>"; an
// operator that begins structures is shown by the outermost one's Dump and
// the walk goes on after it; dropped operators are not shown; the range's
// exit label comes last.  `first` NIL starts at the operator at the
// range's start; a structure starts with that structure.  A structure that
// lists its body from the operator it is attached to (a do-while loop) is
// not shown again inside itself: that operator shows the structures inside
// it, or its own text.
void PrintRange(Objects::StringBufferDesc* buffer, ObjectDesc* first, PcRange* range, std::int32_t indent);
// PrintRange over a whole method from its first operator.
nc::String MethodListing(OperatorDesc* first);

// --- Class translation ----------------------------------------------------------

// Translates every method of the class of module number `mno` into the
// body of its procedure object, runs the post-pass over the class and
// takes the class off the class list.  Per method: the translator, the
// operator index and jump targets, try and synchronized recovery, loops,
// if/else (under "DecompIfs" for methods without switches, handlers and
// loops), labels, declarations and lowering.  There is no recovery per
// method: the first internal failure abandons the class and leaves as a
// TranslationFailure whose text names the class, the method with its
// descriptor, the pc while the bytecode was being interpreted, and the
// reason:  "translating p/C.f(I)I at pc 4: <reason>".
void TranslateClass(std::int32_t mno);

class TranslationFailure : public nc::InternalFailure {
public:
  using nc::InternalFailure::InternalFailure;
};

// The tree dump (natc --dump-trees): on standard error, for every method
// with code after its lowering
//   == translated <class>.<name><descriptor>
//   -- ir
//   <MethodListing after AssignLabels>
//   -- tree
//   <TreeText of the lowered body>
// and after the post-pass, for every method with a body,
//   == postpass <class>.<name><descriptor>
//   <TreeText of its body>
// Dumping changes nothing of the translation.
extern bool DumpTrees;
// DumpTrees from NATCOMP_DUMP_TREES (set and not "0"); the library's
// Initialize calls it once.
void ConfigureDumpFromEnvironment();

// Prints, for every method of the class of `module` with a body,
//   == <heading> <class>.<name><descriptor>
//   <TreeText of its body>
// on standard error: the "postpass" blocks after the post-pass, the
// "optimised" blocks after the tree optimiser.  Reads the trees only.
void DumpBodies(const char* heading, pcK::object_rec* module);

}  // namespace ControlFlow
