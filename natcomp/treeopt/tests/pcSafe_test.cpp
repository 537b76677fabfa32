// Escape analysis and stack allocation.
#include "natcomp/treeopt/pcSafe.h"

#include "natcomp/treeopt/tests/Treeopt_support.h"

namespace treeopt_test {
namespace {

class SafeTest : public TreeTest {};

TEST_F(SafeTest, NewNodeOfCopiesThePositionAndClearsTheRest) {
  TPOS pos = Line(17);
  pos.col = 5;
  node_rec* n = pcSafe::NewNodeOf(pos, nd_binary, pcO::intType);
  pos.line = 99;  // the node keeps its own copy
  EXPECT_EQ(n->mode, nd_binary);
  EXPECT_EQ(n->type, pcO::intType);
  EXPECT_EQ(n->pos.line, 17);
  EXPECT_EQ(n->pos.col, 5);
  EXPECT_EQ(n->sub, su_none);
  EXPECT_EQ(n->nflags, 0u);
  EXPECT_EQ(n->obj, nullptr);
  EXPECT_EQ(n->next, nullptr);
  EXPECT_EQ(n->l, nullptr);
  EXPECT_EQ(n->r, nullptr);
  EXPECT_EQ(n->val, nullptr);
  EXPECT_TRUE(n->end.PosLineIsNull());
  EXPECT_NE(pcSafe::NewNodeOf(Line(1), nd_var, pcO::intType), n);
}

}  // namespace
}  // namespace treeopt_test
