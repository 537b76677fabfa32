// The pass table of the code generator as the driver's initialisation
// leaves it: every entry installed, the passes that exist installed as
// themselves, and the stand-ins doing nothing.
#include <gtest/gtest.h>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/PassTable.h"
#include "natcomp/triadopt/Decompose.h"
#include "natcomp/triadopt/KillDead.h"
#include "natcomp/triadopt/Modify.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Iselect.h"
#include "natcomp/x86/Multialloc.h"
#include "natcomp/x86/PrepGen.h"
#include "natcomp/x86/x86Passes.h"

namespace {

TEST(PassTable, EveryEntryIsInstalledAfterInitialisation) {
  x86Passes::Init();
  EXPECT_TRUE(PassTable::MissingEntries().empty());
  PassTable::Passes& p = PassTable::passes;
  EXPECT_EQ(p.ConvertToSSA, &ssa::ConvertToSSA);
  EXPECT_EQ(p.FreeLiveAtTop, &ssa::FreeLiveAtTop);
  EXPECT_EQ(p.KillDeadCode, &KillDead::KillDeadCode);
  EXPECT_EQ(p.OptimizeInit, static_cast<PassTable::Pass>(&Optimize::Init));
  EXPECT_EQ(p.OptimizeDone, &Optimize::Done);
  EXPECT_EQ(p.UnrollFors, &Modify::UnrollFors);
  EXPECT_EQ(p.ModifyDecompose, &Modify::Decompose);
  EXPECT_EQ(p.OptimizeLoops, &Modify::OptimizeLoops);
  EXPECT_EQ(p.InsertNodes, &Modify::InsertNodes);
  EXPECT_EQ(p.DecomposeInit, static_cast<PassTable::Pass>(&Decompose::Init));
  EXPECT_EQ(p.DecomposeDo, &Decompose::Do);
  EXPECT_EQ(p.MultiallocOptimizeNew, &Multialloc::OptimizeNew);
  EXPECT_EQ(p.PrepGenPrepare, &PrepGen::Prepare);
  EXPECT_EQ(p.ColorVariables, &Color::ColorVariables);
  EXPECT_EQ(p.ColorReset, &Color::ResetAfterProc);
  EXPECT_EQ(p.InitOutput, &Iselect::ClassOutput);
  EXPECT_NE(p.GenProc, nullptr);
  EXPECT_EQ(p.CheckSelection, &Iselect::CheckSelection);
  EXPECT_NE(p.FreeProcData, nullptr);
}

// Colouring leaves the variables live at the entry where the pass list
// looks for them: none in a procedure without variables.
TEST(PassTable, ColouringLeavesTheVariablesLiveAtTheEntry) {
  x86Passes::Init();
  ir::Proc proc;
  ControlGraph::NewGraph(proc);
  ir::NewLocals(proc);
  ControlGraph::Init(proc);
  ControlGraph::AddNode(proc);
  ControlGraph::PutTriadeLast(proc, ir::NewTriadeInit(proc, 0, ir::o_ret, ir::tc_void, 0), 0);
  proc.entryLiveVars = BitVect::BitVectNewIn(&proc.setHeap, 32, true);
  PassTable::passes.ColorVariables(proc);
  EXPECT_EQ(proc.entryLiveVars, nullptr);
  PassTable::passes.ColorReset();
  // The colouring stays with its procedure: the next one starts uncoloured.
  ir::Proc next;
  EXPECT_EQ(Color::ColorOf(next).coloured, -1);
}

TEST(PassTable, ASecondPassForOneEntryIsRefused) {
  x86Passes::Init();
  PassTable::Pass other = [](ir::Proc&) {};
  EXPECT_THROW(PassTable::Install(PassTable::passes.FindOdds, other), nc::InternalFailure);
  PassTable::Pass same = PassTable::passes.KillDeadCode;
  EXPECT_NO_THROW(PassTable::Install(PassTable::passes.KillDeadCode, same));
}

TEST(PassTable, AnEmptyEntryIsNamedWhenItIsNeeded) {
  PassTable::Passes saved = PassTable::passes;
  PassTable::passes.InsertNodes = nullptr;
  std::vector<std::string> missing = PassTable::MissingEntries();
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0], "InsertNodes");
  try {
    PassTable::Need(PassTable::passes.InsertNodes, "InsertNodes");
    ADD_FAILURE() << "no failure";
  } catch (const nc::InternalFailure& f) {
    EXPECT_NE(std::string(f.what()).find("InsertNodes"), std::string::npos);
  }
  PassTable::passes = saved;
}

}  // namespace
