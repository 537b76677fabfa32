#include "natcomp/x86/Iselect_I.h"

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/irDump.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Burg.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/DAG.h"
#include "natcomp/x86/Heuristics.h"
#include "natcomp/x86/LinkProc.h"
#include "natcomp/x86/RDefs_I.h"
#include "natcomp/x86/p386.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/reg386.h"

namespace Iselect_I {

using namespace RDefs;

namespace {

std::vector<std::uint8_t> SpillRequests(ir::Proc& p) {
  const std::vector<Location>& locations = RDefs::Trees(p).locations;
  std::vector<std::uint8_t> marks(locations.size());
  for (std::size_t v = 0; v < locations.size(); ++v) marks[v] = locations[v].spillRequest;
  return marks;
}

// Whether a variable was given up since the marks were taken.
bool GaveUpSince(ir::Proc& p, const std::vector<std::uint8_t>& before) {
  const std::vector<Location>& locations = RDefs::Trees(p).locations;
  for (std::size_t v = 0; v < locations.size(); ++v)
    if (locations[v].spillRequest != 0 && before[v] == 0) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// The walks

void LabelTree(ir::Proc& p, TREE* t) {
  std::uint8_t op = t->op;
  int arity = BurgTables::KindArity[nc::Idx(op, BurgTables::kTreeOps)];
  if (arity >= 1) LabelTree(p, nc::Nil(t->kid[0]));
  if (arity >= 2) LabelTree(p, nc::Nil(t->kid[1]));
  nc::Nil(Burg::LabelRoutines[op])(p, t);
  for (int nt = 1; nt < kNonterminals; ++nt)
    if (t->forbid[nt] != 0) t->cost[nt] = kImpossible;
}

void ReduceTree(ir::Proc& p, TREE* t, std::uint8_t goal, std::int32_t depth) {
  if (depth == 0) {
    // The allocator is told of the tree under reduction (placements its
    // rule actions write before they are done), for as long as it lasts.
    struct Reducing {
      TREE*& slot;
      TREE* outer;
      ~Reducing() { slot = outer; }
    } reducing{reg386::Regs(p).reducing, reg386::Regs(p).reducing};
    reducing.slot = t;
    ReduceTree(p, t, goal, 1);
    return;
  }
  std::uint16_t rule = t->rule[goal];
  reg386::KeepPreferredRegIfFree(p, t);
  Burg::RuleAction(p, static_cast<std::int16_t>(-rule), t);
  reg386::NotePlacements(p, t);
  TREE* kids[3] = {};
  int n = Burg::RuleKids(t, rule, kids);
  const std::uint8_t* nts = BurgTables::RuleNts(rule);
  // Leaf kids come last, so that the operands computed into registers are
  // there before the constants and memory operands an instruction takes
  // directly; the operands of a floating operation keep their order, which
  // decides their places on the x87 stack.
  bool inOrder = !Selection(p).kidOrder || (!t->IsLeaf() && t->triad != nullptr && t->triad->resClass == ir::tc_float);
  for (int pass = inOrder ? 1 : 0; pass < 2; ++pass)
    for (int i = 0; i < n; ++i) {
      bool leaf = kids[i]->IsLeaf();
      if (inOrder || (pass == 0) == !leaf) ReduceTree(p, kids[i], nts[i], depth + 1);
    }
  if (t->triad != nullptr && t->triad->op != ir::o_goto && t->triad->op != ir::o_unk38)
    r386::SetTriadePos(p, t->triad);
  Burg::RuleAction(p, static_cast<std::int16_t>(rule), t);
  reg386::NotePlacements(p, t);
  if (RootSelection* r = Selection(p).recording; r != nullptr) r->rules.push_back(rule);
}

// ---------------------------------------------------------------------------
// The driver

void Rec::LabelTree(ir::Proc& p, TREE* t) { Iselect_I::LabelTree(p, t); }

void Rec::ReduceRoot(ir::Proc& p, TREE* t) {
  SelectState& s = Selection(p);
  if (s.recordSelection && reg386::Regs(p).finalPass)
    s.recording = &s.selection.emplace_back(RootSelection{nc::Nil(t->triad)->node, t->op, nt_stmt, {}});
  ReduceTree(p, t, nt_stmt, 0);
  s.recording = nullptr;
}

void Rec::ReduceToVar(ir::Proc& p, TREE* t) {
  std::uint8_t goal = Loc(p, t->DefinedVar()).kind;
  SelectState& s = Selection(p);
  if (s.recordSelection && reg386::Regs(p).finalPass)
    s.recording = &s.selection.emplace_back(RootSelection{nc::Nil(t->triad)->node, t->op, goal, {}});
  ReduceTree(p, t, goal, 0);
  s.recording = nullptr;
  RDefs::hook->StoreResult(p, t);
  reg386::NotePlacements(p, t);
}

void Rec::PlaceVar(ir::Proc& p, std::int32_t v, TREE* t) {
  Location& l = Loc(p, v);
  if (l.kind != nt_val && l.kind != nt_freg) {
    l.kind = Heuristics::ChooseLocKind(p, t);
    reg386::NoteLocation(p, v);
    const ir::Triade* x = nc::Nil(t->triad);
    if ((l.kind == nt_val && x->resClass == ir::tc_float) || p386::IsLongInt(p, x)) DAG::hook->AllocStackSlot(p, v);
  }
  t->goal = l.kind;
}

void Rec::PropagateGoals(ir::Proc& p, TREE* t, std::uint8_t goal, std::int32_t depth) {
  std::uint16_t rule = t->rule[nc::Idx(goal, kNonterminals)];
  NC_ASSERT_CODE(rule != 0, 57777);
  TREE* kids[3] = {};
  int n = Burg::RuleKids(t, rule, kids);
  const std::uint8_t* nts = BurgTables::RuleNts(rule);
  if (std::int32_t v = t->IsLeaf() ? -1 : t->DefinedVar(); v >= 0 && Loc(p, v).folded != 0) {
    Location& l = Loc(p, v);
    if (l.kind != nt_val && goal == nt_val) DAG::hook->AllocStackSlot(p, v);
    else if (!((l.kind == nt_reg || l.kind == nt_val) && goal == nt_mem)) l.kind = goal;
    reg386::NoteLocation(p, v);
  }
  for (int i = 0; i < n; ++i) PropagateGoals(p, kids[i], nts[i], depth + 1);
}

void BeginSelection(ir::Proc& p, bool needsFrame, bool hasAlloca) {
  Selection(p).kidOrder = true;
  ControlGraph::TopSort(p);
  Iselect::FreeUnneededMemory(p);
  DAG::hook->InitLocations(p);
  DAG::MakeDAG(p);
  RDefs::Trees(p).hookSets.assign(static_cast<std::size_t>(p.nVars), Color::VarSet(p.nVars));
  bool trapStubs = (opAttrs::target.option_word & Options::kTrapStubs) != 0;
  LinkProc::LayoutOf(p).nodes.assign(static_cast<std::size_t>(p.nNodes + (trapStubs ? 1 : 0)), LinkProc::NodeInfoType{});
  r386::InitProcFrame(p, needsFrame || hasAlloca, hasAlloca);
  DAG::hook->PlaceVars(p);
  p386::FindLongs(p);
  r386::Emitter(p) = &r386::Trial(p);
  Emit::BindProc(r386::Code(p), &r386::Trial(p), r386::Output(p));
  reg386::Regs(p).finalPass = false;
  Selection(p).trialPasses = 0;
}

bool TrialPass(ir::Proc& p) {
  Iselect::Iselect_IDB_Rec& self = *nc::Nil(Iselect::hook);
  reg386::Regs(p).redoNeeded = false;
  DAG::hook->StartRound(p, false);
  RDefs::Trees(p).passHookSet = Color::VarSet(p.nVars);
  self.LabelAll(p);
  LinkProc::ClearContents(p);
  Heuristics::RecalcHookedAndProfits(p);
  reg386::Regs(p).usedRegs = 0;
  r386::ClearBeforeReducing(p);
  std::vector<std::uint8_t> before = SpillRequests(p);
  self.ReduceAll(p);
  r386::CheckFloats(p);
  if (irDump::Verifying()) reg386::CheckHolders(p);
  ++Selection(p).trialPasses;
  // Every pass that asks for another must have given a variable up, so
  // that the passes end.
  NC_ASSERT_CODE(!reg386::Regs(p).redoNeeded || GaveUpSince(p, before), nc::kAssertBackEnd);
  return reg386::Regs(p).redoNeeded;
}

void Rec::GenProc(ir::Proc& p, bool, bool needsFrame, bool hasAlloca) {
  BeginSelection(p, needsFrame, hasAlloca);
  while (TrialPass(p)) {
  }

  r386::Emitter(p) = r386::Output(p);
  RDefs::Trees(p).fiPosTriad = nullptr;  // the fi copies' positions are searched anew
  DAG::hook->StartRound(p, true);
  reg386::Regs(p).finalPass = true;
  LinkProc::ClearContents(p);
  Selection(p).trialUsedRegs = reg386::Regs(p).usedRegs;
  Color::FreeInterference(p);
  reg386::Regs(p).usedRegs = 0;
  LinkProc::InitGenProc(p);
  Selection(p).selection.clear();
  Selection(p).recordSelection = Selection(p).recordSelection || irDump::Wants('S');
  RDefs::hook->BeginNode(p, 0, true);
  r386::Prologue(p, p.obj != nullptr && opProcs::proc_flags(p.obj));
  ReduceAll(p);
  // The final pass repeats the last trial pass and never asks for another.
  NC_ASSERT_CODE(!reg386::Regs(p).redoNeeded, nc::kAssertBackEnd);
  LinkProc::EndGenProc(p);
  // The callers of this procedure keep values in the scratch registers this
  // word leaves out across its calls: it holds every register the code
  // writes, those the prologue saves or uses (EAX, ECX clearing the frame)
  // and those the procedure's own calls destroy.
  if (p.procNo >= 0)
    opProcs::set_proc_addr(p.procNo, Selection(p).trialUsedRegs | r386::Frame(p).savedRegs |
                                         reg386::Regs(p).usedRegs | reg386::Regs(p).outsideRegs |
                                         r386::Frame(p).callClobbers);
  reg386::Regs(p).finalPass = false;
  ir::TraceHook(p, 'S', "after selection (S)");
}

void Rec::FreeProcData(ir::Proc& p) {
  RDefs::Trees(p).hookSets.clear();
  RDefs::Trees(p).passHookSet.Clear();
  LinkProc::LayoutOf(p).nodes.clear();
  Selection(p).selection.clear();
  Iselect_IDB_Rec::FreeProcData(p);
}

std::string RenderSelection(const ir::Proc& p) {
  std::string out;
  const SelectState* state = FindSelection(p);
  if (state == nullptr) return out;
  for (const RootSelection& r : state->selection) {
    out += "root " + std::to_string(r.node) + " " + ir::opNames[r.op] + " " + Burg::NtName(r.goal) + " rules";
    for (std::uint16_t rule : r.rules) out += " " + std::to_string(rule);
    out += "\n";
  }
  return out;
}

void Init() {
  NC_INIT_ONCE();
  Iselect::Init();
  Burg::Init();
  DAG::Init();
  RDefs_I::Init();
  LinkProc::InitLayout();
  Heuristics::Init();
  irDump::Init();
  irDump::SetRenderer('S', RenderSelection);
  Iselect::hook = nc::New<Rec>();
}

}  // namespace Iselect_I
