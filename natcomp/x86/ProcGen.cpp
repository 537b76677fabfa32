#include "natcomp/x86/ProcGen.h"

#include <memory>

#include "natcomp/codegen/Translation.h"
#include "natcomp/x86/LinkProc.h"

namespace x86 {

namespace {

// The output emitter that the generation of the procedure's class made.
Emit::SelfRec* ClassOutput(const ir::Proc& p) {
  const opTrans::Translation* t = opTrans::Find(p);
  if (t == nullptr) return nullptr;
  return dynamic_cast<Emit::SelfRec*>(nc::Nil(t->generation)->output);
}

// The unit that the procedure's class is generated in.
const opAttrs::UnitState* ClassUnit(const ir::Proc& p) {
  const opTrans::Translation* t = opTrans::Find(p);
  return t == nullptr ? nullptr : nc::Nil(t->generation)->unit;
}

}  // namespace

ProcGen& Gen(ir::Proc& p) {
  if (p.gen == nullptr) p.gen = std::make_unique<ProcGen>(p, ClassOutput(p), ClassUnit(p));
  return static_cast<ProcGen&>(*p.gen);
}

}  // namespace x86

namespace r386 {

FrameState& Frame(ir::Proc& p) { return x86::Gen(p).frame; }

Emit::ProcCode& Code(ir::Proc& p) { return x86::Gen(p).code; }

Emit::SelfRec*& Emitter(ir::Proc& p) { return x86::Gen(p).emitter; }

Emit::SelfRec*& Output(ir::Proc& p) { return x86::Gen(p).output; }

Emit::SelfRec& Trial(ir::Proc& p) { return x86::Gen(p).trial; }

const opAttrs::UnitState*& Unit(ir::Proc& p) { return x86::Gen(p).unit; }

bool Emitting(ir::Proc& p) {
  const x86::ProcGen& g = x86::Gen(p);
  return g.emitter != nullptr && g.emitter == g.output;
}

GrammarNames*& Substitute(ir::Proc& p) { return x86::Gen(p).substitute; }

}  // namespace r386

namespace reg386 {

RegState& Regs(ir::Proc& p) { return x86::Gen(p).regs; }

Probe*& ProbeOf(ir::Proc& p) { return x86::Gen(p).probe; }

}  // namespace reg386

namespace Iselect_I {

SelectState& Selection(ir::Proc& p) { return x86::Gen(p).select; }

const SelectState* FindSelection(const ir::Proc& p) {
  const auto* gen = static_cast<const x86::ProcGen*>(p.gen.get());
  return gen != nullptr ? &gen->select : nullptr;
}

}  // namespace Iselect_I

namespace Color {

ColorState& ColorOf(ir::Proc& p) { return x86::Gen(p).colour; }

const ColorState& ColorOf(const ir::Proc& p) {
  static const ColorState none;
  const auto* gen = static_cast<const x86::ProcGen*>(p.gen.get());
  return gen != nullptr ? gen->colour : none;
}

}  // namespace Color

namespace RDefs {

TreeState& Trees(ir::Proc& p) { return x86::Gen(p).trees; }

}  // namespace RDefs

namespace LinkProc {

LayoutState& LayoutOf(ir::Proc& p) { return x86::Gen(p).code.layout; }

}  // namespace LinkProc
