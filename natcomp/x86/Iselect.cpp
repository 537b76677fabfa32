#include "natcomp/x86/Iselect.h"

#include <bit>

#include "natcomp/ir/PassTable.h"
#include "natcomp/util/BitVect.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/reg386.h"

namespace Iselect {

Iselect_IDB_Rec* hook = nullptr;

void Iselect_IDB_Rec::FreeProcData(ir::Proc& p) {
  RDefs::ForgetTrees(p);
  for (BitVect::BitVect& v : Color::ColorOf(p).liveIn) BitVect::BitVectFreeIn(&p.setHeap, v);
  for (BitVect::BitVect& v : Color::ColorOf(p).liveOut) BitVect::BitVectFreeIn(&p.setHeap, v);
  Color::ColorOf(p).liveIn.clear();
  Color::ColorOf(p).liveOut.clear();
  Color::ColorOf(p).homes.clear();
  Color::ColorOf(p).clusters.clear();
  Color::ColorOf(p).clusterCount = 0;
}

// The four callbacks of the fi copies: each passes its arguments to the
// node register state.
namespace {
void DoEmitMove(ir::Proc& p, std::int32_t v, ir::Param* q) { RDefs::hook->EmitMove(p, v, q); }
void DoRotateVars(ir::Proc& p, const std::vector<std::int32_t>& vars, std::int32_t n) {
  RDefs::hook->RotateVars(p, vars, n);
}
bool DoAssignReg(ir::Proc& p, std::int32_t v, ir::Param* q) { return RDefs::hook->AssignReg(p, v, q); }
bool DoAssignVarReg(ir::Proc& p, std::int32_t v, ir::Param* q) { return RDefs::hook->AssignVarReg(p, v, q); }
}  // namespace

void Iselect_IDB_Rec::ReduceAll(ir::Proc& p) {
  try {
    r386::ForgetHoistedChecks(p);
    for (std::int32_t i = p.orderStart; i < p.nNodes; ++i) {
      std::int32_t n = p.order[static_cast<std::size_t>(i)];
      RDefs::hook->BeginNode(p, n, false);
      r386::ForgetRangeGuard(p);
      for (TREE* t = RDefs::Trees(p).forests.empty() ? nullptr : RDefs::Forest(p, n); t != nullptr; t = t->nextRoot) {
        if (t->DefinedVar() >= 0) ReduceToVar(p, t);
        else ReduceRoot(p, t);
      }
      r386::HoistRangeChecks(p, n);
      Color::EmitFiCopies(
          p, n, [&](std::int32_t v, ir::Param* q) { DoEmitMove(p, v, q); },
          [&](const std::vector<std::int32_t>& vars, std::int32_t k) { DoRotateVars(p, vars, k); },
          [&](std::int32_t v, ir::Param* q) { return DoAssignReg(p, v, q); },
          [&](std::int32_t v, ir::Param* q) { return DoAssignVarReg(p, v, q); });
      RDefs::hook->EndNode(p, n);
    }
  } catch (const RDefs::RegAllocSource&) {
    // A trial pass is abandoned where it stands; the driver starts another.
    // The final pass repeats the last trial pass's choices and so never
    // gives a variable up: if it did, its code would be cut short here.
    if (reg386::Regs(p).finalPass) NC_FAIL(nc::kAssertBackEnd);
  }
}

void Iselect_IDB_Rec::LabelAll(ir::Proc& p) {
  for (std::int32_t i = p.orderStart; i < p.nNodes; ++i) {
    std::int32_t n = p.order[static_cast<std::size_t>(i)];
    for (TREE* t = RDefs::Trees(p).forests.empty() ? nullptr : RDefs::Forest(p, n); t != nullptr; t = t->nextRoot) {
      LabelTree(p, t);
      std::int32_t v = t->DefinedVar();
      if (v >= 0) PlaceVar(p, v, t);
      else t->goal = RDefs::nt_stmt;
      PropagateGoals(p, t, t->goal, 0);
    }
  }
}

void Iselect_IDB_Rec::GenProc(ir::Proc&, bool, bool, bool) { nc::Abstract(); }
void Iselect_IDB_Rec::ReduceRoot(ir::Proc&, TREE*) { nc::Abstract(); }
void Iselect_IDB_Rec::ReduceToVar(ir::Proc&, TREE*) { nc::Abstract(); }
void Iselect_IDB_Rec::PropagateGoals(ir::Proc&, TREE*, std::uint8_t, std::int32_t) { nc::Abstract(); }
void Iselect_IDB_Rec::PlaceVar(ir::Proc&, std::int32_t, TREE*) { nc::Abstract(); }
void Iselect_IDB_Rec::LabelTree(ir::Proc&, TREE*) { nc::Abstract(); }

Emit::SelfRec* InitOutput(opAttrs::UnitState* unit) { return nc::Nil(RDefs::hook)->InitOutput(unit); }

nc::Managed* ClassOutput(opAttrs::UnitState& unit) { return InitOutput(&unit); }

void CheckSelection(ir::Proc& p) {
  const r386::FrameState& f = r386::Frame(p);
  auto check = [](bool holds) { NC_ASSERT_CODE(holds, nc::kAssertBackEnd); };
  auto bit = [](std::uint8_t r) { return 1u << r; };
  const std::uint32_t calleeSaved = bit(Emit::EBX) | bit(Emit::EBP) | bit(Emit::ESI) | bit(Emit::EDI);
  check(f.x87HighWater <= 8);
  check(f.epilogueNode == ir::kNoNode || (f.epilogueNode >= 0 && f.epilogueNode < p.nNodes));
  // The prologue ran: the frame holds at least the return address.
  check(f.frameDepth >= 4);
  check(f.localSize >= 0 && f.localSize % 4 == 0);
  check((f.pushedRegs & ~calleeSaved) == 0 && (f.pushedRegs & ~f.savedRegs) == 0);
  check(f.frameDepth == 4 + 4 * std::popcount(f.pushedRegs) + f.localSize);
  check(f.prologueFrame >= f.prologueEnd);
  if (r386::Code(p).frameReg == Emit::EBP) {
    check((f.pushedRegs & bit(Emit::EBP)) != 0);
    check(f.prologueFlag == 1 && f.prologueSecond == f.frameDepth && f.frameBase == 4);
  } else {
    check(f.prologueFlag == 0 && f.prologueSecond == f.frameDepth - 4 && f.frameBase == f.frameDepth - 4);
  }
  // A callee-saved register the code writes keeps the caller's value only
  // when the prologue pushed it (EBP of an EBP frame is the frame itself).
  std::uint32_t written = reg386::Regs(p).usedRegs & calleeSaved;
  if (r386::Code(p).frameReg == Emit::EBP) written &= ~bit(Emit::EBP);
  check((written & ~f.pushedRegs) == 0);
}

void FreeUnneededMemory(ir::Proc& p) {
  p.domValid = false;
  p.arcDomValid = false;
  p.frontier.clear();
  p.frontierCount.clear();
  p.dfValid = false;
  p.rdfValid = false;
}

namespace {
// The pass list's entries: the hook's operations on the procedure.
void GenProcPass(ir::Proc& p, bool usesFloat, bool needsFrame, bool hasAlloca) {
  nc::Nil(hook)->GenProc(p, usesFloat, needsFrame, hasAlloca);
}
void FreeProcDataPass(ir::Proc& p) { nc::Nil(hook)->FreeProcData(p); }
}  // namespace

void Init() {
  NC_INIT_ONCE();
  RDefs::Init();
  Color::Init();
  hook = nc::New<Iselect_IDB_Rec>();
  PassTable::Passes& passes = PassTable::passes;
  PassTable::Install(passes.InitOutput, ClassOutput);
  PassTable::Install(passes.GenProc, GenProcPass);
  PassTable::Install(passes.CheckSelection, CheckSelection);
  PassTable::Install(passes.FreeProcData, FreeProcDataPass);
}

}  // namespace Iselect
