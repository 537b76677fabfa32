// The x86 generation driver: one procedure, after colouring, into x86 code
// in its node code buffers, laid out.
//
// GenProc builds the instruction forests, then runs trial selection passes
// (labelling and reduction through the null emitter, which keeps nothing)
// until the register allocator stops asking for another pass, then one
// final pass with the same labels, goals and locations through the output
// emitter, after the prologue; the layout joins the node buffers.  A trial
// pass is abandoned when the allocator gives variables up (it raises
// RDefs::RegAllocSource) or ends with its redo flag set; either way the
// next pass sends those variables to memory or gives them one more try in a
// register.  A trial pass that asks for another without giving any
// variable up, and a final pass that gives one up, are internal failures,
// so that the passes always end and the final code is never cut short.
//
// The two walks of the matcher are here: LabelTree (bottom-up, every
// nonterminal's cheapest rule and cost; forbidden nonterminals made
// impossible after the closure) and ReduceTree (top-down from a goal: the
// rule's pre-action, its kids, the triad's source position, its action).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "natcomp/x86/Iselect.h"

namespace Iselect_I {

using RDefs::TREE;

class Rec : public Iselect::Iselect_IDB_Rec {
public:
  void FreeProcData(ir::Proc& p) override;
  void GenProc(ir::Proc& p, bool usesFloat, bool needsFrame, bool hasAlloca) override;
  void ReduceRoot(ir::Proc& p, TREE* t) override;
  void ReduceToVar(ir::Proc& p, TREE* t) override;
  void PropagateGoals(ir::Proc& p, TREE* t, std::uint8_t goal, std::int32_t depth) override;
  void PlaceVar(ir::Proc& p, std::int32_t v, TREE* t) override;
  void LabelTree(ir::Proc& p, TREE* t) override;
};

// What GenProc does before the passes: forests, locations, the selector's
// tables, the frame register, the variables sent to memory at once.
void BeginSelection(ir::Proc& p, bool needsFrame, bool hasAlloca);
// One trial pass (labelling and reduction through the null emitter);
// TRUE when the allocator asks for another.
bool TrialPass(ir::Proc& p);

// Labels the tree rooted at t.
void LabelTree(ir::Proc& p, TREE* t);
// Reduces t towards goal (depth: 0 from callers).
void ReduceTree(ir::Proc& p, TREE* t, std::uint8_t goal, std::int32_t depth);

// What the final pass of GenProc applied, root by root, when recording is
// on (the 'S' dump point turns it on): the root's node, tree op and goal,
// and the rule numbers in the order their actions ran.
struct RootSelection {
  std::int32_t node = 0;
  std::uint8_t op = 0;
  std::uint8_t goal = 0;
  std::vector<std::uint16_t> rules;
};

// The selector's state of one procedure's generation: its part of the
// procedure's generation context (ProcGen.h), reached through Selection.
struct SelectState {
  // Reduce leaf kids after the others (set by GenProc for every procedure).
  bool kidOrder = true;
  // The selection of the final pass, and whether it is recorded.
  std::vector<RootSelection> selection;
  bool recordSelection = false;
  // The entry of the root being reduced while the selection is recorded
  // (its rules are appended as they apply), none between roots.
  RootSelection* recording = nullptr;
  // The number of trial passes GenProc ran.
  std::int32_t trialPasses = 0;
  // The registers the last trial pass used, for the prologue and the
  // procedure's record.
  std::uint32_t trialUsedRegs = 0;
};
// The selector's state of the procedure's generation.
SelectState& Selection(ir::Proc& p);
// The same for reading, none before the procedure's generation began.
const SelectState* FindSelection(const ir::Proc& p);

// The 'S' dump of the selection above: one line per root,
//   root <node> <opname> <goal> rules <numbers>
std::string RenderSelection(const ir::Proc& p);

// Installs the x86 object in Iselect's hook.
void Init();

}  // namespace Iselect_I
