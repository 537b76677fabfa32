// The selector's shared records: fresh trees and locations start in the
// state the instruction DAG and the register allocator rely on, the tables
// belong to their procedure, and they are forgotten at once.
#include <gtest/gtest.h>

#include "natcomp/util/Fail.h"
#include "natcomp/x86/RDefs.h"

namespace x86_test {
namespace {

TEST(RDefs, FreshTreesAndLocations) {
  RDefs::Init();
  ir::Proc p;
  RDefs::TREE* t = RDefs::NewTreeNode(p);
  EXPECT_EQ(t->result.var, -1);
  EXPECT_EQ(t->result.reg, Emit::kNoReg);
  EXPECT_EQ(t->addrMode.Base(), Emit::kNoReg);
  EXPECT_EQ(t->addrMode.Index(), Emit::kNoReg);
  EXPECT_EQ(t->goal, RDefs::nt_none);
  EXPECT_TRUE(t->IsRoot());
  EXPECT_EQ(t->DefinedVar(), -1);
  for (int nt = 0; nt < RDefs::kNonterminals; ++nt) {
    EXPECT_EQ(t->cost[nt], 0);
    EXPECT_EQ(t->rule[nt], 0);
    EXPECT_EQ(t->forbid[nt], 0);
  }
  RDefs::Location l;
  EXPECT_EQ(l.kind, RDefs::nt_reg);
  EXPECT_EQ(l.reg, Emit::kNoReg);
  EXPECT_EQ(l.local, -1);
  EXPECT_EQ(l.owner, -1);
  EXPECT_EQ(l.folded, 0);
  RDefs::ForgetTrees(p);
}

TEST(RDefs, TreesKeepTheirPlaceWhileTheStoreGrowsAndTablesAreChecked) {
  RDefs::Init();
  ir::Proc p;
  RDefs::TREE* first = RDefs::NewTreeNode(p);
  first->size = 4;
  for (int i = 0; i < 10000; ++i) RDefs::NewTreeNode(p)->kid[0] = first;
  EXPECT_EQ(first->size, 4);
  RDefs::Trees(p).locations.resize(2);
  RDefs::Trees(p).defTrees.assign(2, first);
  RDefs::Trees(p).forests.assign(1, first);
  EXPECT_EQ(RDefs::DefTree(p, 1), first);
  EXPECT_EQ(RDefs::Forest(p, 0), first);
  EXPECT_THROW(RDefs::Loc(p, 2), nc::InternalFailure);
  EXPECT_THROW(RDefs::Forest(p, -1), nc::InternalFailure);
  // The tables belong to their procedure: another one has none.
  ir::Proc other;
  EXPECT_TRUE(RDefs::Trees(other).locations.empty());
  EXPECT_THROW(RDefs::Forest(other, 0), nc::InternalFailure);
  EXPECT_EQ(RDefs::DefTree(p, 0), first);
  RDefs::ForgetTrees(p);
  EXPECT_TRUE(RDefs::Trees(p).locations.empty());
  EXPECT_TRUE(RDefs::Trees(p).forests.empty());
  EXPECT_TRUE(RDefs::Trees(p).defTrees.empty());
}

}  // namespace
}  // namespace x86_test
