// One procedure's generation in the x86 back end: the state that the
// selector, the rule actions and the frame keep while the procedure's code
// is made, owned by the procedure (ir::Proc::gen) so that it lives exactly
// as long as the procedure and nothing of it is left in module state.  It
// is made on first use; the back end's passes reach it through the
// procedure they are given.
#pragma once

#include "natcomp/ir/ir.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Iselect_I.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/reg386.h"

namespace x86 {

struct ProcGen final : ir::Proc::GenState {
  ProcGen(const ir::Proc& p, Emit::SelfRec* classOutput, const opAttrs::UnitState* classUnit)
      : output(classOutput), unit(classUnit) {
    code.proc = &p;
  }
  ProcGen(const ProcGen&) = delete;
  ProcGen& operator=(const ProcGen&) = delete;
  // The emitters forget the procedure with its context.
  ~ProcGen() override { Emit::UnbindProc(code, &trial, output); }

  Emit::ProcCode code;
  // The output emitter of the procedure's class (NIL: none).
  Emit::SelfRec* output = nullptr;
  // The unit the procedure's class is generated in (NIL: none).
  const opAttrs::UnitState* unit = nullptr;
  // The null emitter of the trial rounds of selection.
  Emit::SelfRec trial{Emit::kTrialRounds};
  // The emitter in use: the null emitter until the final round of
  // selection gives the output emitter.
  Emit::SelfRec* emitter = &trial;
  r386::FrameState frame;
  reg386::RegState regs;
  reg386::NodeUses nodeUses;
  Iselect_I::SelectState select;
  Color::ColorState colour;
  RDefs::TreeState trees;
  // Some variable of the procedure is an 8-byte integer (p386::FindLongs):
  // the register pairs are kept from other values.
  bool hasLongVars = false;
  // The forests fold coloured variables too (the option "lowforest" is
  // off), as DAG::MakeDAG read it for the procedure.
  bool foldAll = true;
  // What the selector's own tests put in (NIL in the compiler): actions
  // the grammar names run in place of the rules' own, and an observer of
  // the allocator.
  r386::GrammarNames* substitute = nullptr;
  reg386::Probe* probe = nullptr;
};

// The generation context of the procedure, made when it has none.
ProcGen& Gen(ir::Proc& p);

}  // namespace x86
