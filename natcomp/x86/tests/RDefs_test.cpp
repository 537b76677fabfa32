// The selector's shared records: fresh trees and locations start in the
// state the instruction DAG and the register allocator rely on, and the
// tables of a procedure are forgotten at once.
#include <gtest/gtest.h>

#include "natcomp/util/Fail.h"
#include "natcomp/x86/RDefs.h"

namespace x86_test {
namespace {

TEST(RDefs, FreshTreesAndLocations) {
  RDefs::Init();
  RDefs::TREE* t = RDefs::NewTreeNode();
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
  RDefs::ForgetTrees();
}

TEST(RDefs, TreesKeepTheirPlaceWhileTheStoreGrowsAndTablesAreChecked) {
  RDefs::Init();
  RDefs::TREE* first = RDefs::NewTreeNode();
  first->size = 4;
  for (int i = 0; i < 10000; ++i) RDefs::NewTreeNode()->kid[0] = first;
  EXPECT_EQ(first->size, 4);
  RDefs::locations.resize(2);
  RDefs::defTrees.assign(2, first);
  RDefs::forests.assign(1, first);
  EXPECT_EQ(RDefs::DefTree(1), first);
  EXPECT_EQ(RDefs::Forest(0), first);
  EXPECT_THROW(RDefs::Loc(2), nc::InternalFailure);
  EXPECT_THROW(RDefs::Forest(-1), nc::InternalFailure);
  RDefs::ForgetTrees();
  EXPECT_TRUE(RDefs::locations.empty());
  EXPECT_TRUE(RDefs::forests.empty());
  EXPECT_TRUE(RDefs::defTrees.empty());
}

}  // namespace
}  // namespace x86_test
