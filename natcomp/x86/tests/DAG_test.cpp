// The instruction forests: which operands fold into their users' trees,
// the order kids are built in, stack slots, the rounds of selection and the
// split of a folded tree.
#include <map>

#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/DAG.h"
#include "natcomp/x86/tests/MachineFixture.h"

namespace x86_test {
namespace {

using RDefs::TREE;

class DAGTest : public MachineTest {
public:
  void SetUp() override {
    MachineTest::SetUp();
    StandardLocals();
  }
  // Colouring, the locations and the forests, as the driver makes them.
  void Forests() {
    ControlGraph::FindLoops(P());
    Color::ColorVariables(P());
    DAG::hook->InitLocations(P());
    DAG::MakeDAG(P());
  }
  void End(std::int32_t n, std::int32_t v) {
    ir::Triade* r = Plain(ir::o_ret, 1);
    Use(r->params[0], v);
    Put(n, r);
  }
  TREE* TreeOf(const ir::Triade* t) { return RDefs::DefTree(P(), t->res); }
  std::vector<TREE*> Roots(std::int32_t n) {
    std::vector<TREE*> out;
    for (TREE* t = RDefs::Forest(P(), n); t != nullptr; t = t->nextRoot) out.push_back(t);
    return out;
  }
};

// v = s + 1; w = v * 2 folds v's tree into w's; each row breaks one of the
// conditions, and v's use stays a leaf.
TEST_F(DAGTest, TheConditionsOfFolding) {
  struct Row {
    const char* name;
    bool folds;
    std::function<void(DAGTest&)> setUp;  // before the triads are made
    // Makes the triads: v's definition, then w reading operand `use`.
    std::int32_t shape;  // 0 plain, 1 constant operand, 2 two uses, 3 other node, 4 a root between, 5 coloured v
  } rows[] = {
      {"every condition holds", true, nullptr, 0},
      {"the operand is no variable", false, nullptr, 1},
      {"lowforest: only uncoloured variables fold", false, [](DAGTest& t) { t.Option("lowforest"); }, 5},
      {"lowforest, an uncoloured variable", true, [](DAGTest& t) { t.Option("lowforest"); }, 0},
      {"a coloured variable without lowforest", true, nullptr, 5},
      {"two uses", false, nullptr, 2},
      {"defined in another node", false, nullptr, 3},
      {"not the last root", false, nullptr, 4},
      {"NOREGVARS and a variable from a local", false,
       [](DAGTest&) { opAttrs::target.option_word |= Options::kNoRegVars; }, 6},
      {"a variable from a local without NOREGVARS", true, nullptr, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    StandardLocals();
    opAttrs::target.option_word = 0;
    ClearOptions();
    if (row.setUp) row.setUp(*this);
    ControlGraph::AddNode(P());
    if (row.shape == 3) {
      ControlGraph::AddNode(P());
      ControlGraph::NewArc(P(), 0, 1, 1, 0);
    }
    ir::Triade* s = VarDef(0, ir::o_load, 1);
    Local(s->params[0], a);
    ir::Triade* v = VarDef(0, row.shape == 5 ? ir::o_load : ir::o_add, row.shape == 5 ? 1 : 2);
    if (row.shape == 5) {
      Local(v->params[0], b);
    } else {
      Use(v->params[0], s->res);
      Const(v->params[1], 1);
    }
    if (row.shape == 6) P().vars[static_cast<std::size_t>(v->res)].origin = c;
    if (row.shape == 4) ConstVar(0, 9);
    std::int32_t wn = row.shape == 3 ? 1 : 0;
    if (row.shape == 3) Put(0, Plain(ir::o_goto, 0));
    ir::Triade* w = VarDef(wn, ir::o_mul, 2);
    if (row.shape == 1) Const(w->params[0], 4);
    else Use(w->params[0], v->res);
    Const(w->params[1], 2);
    ir::Triade* sum = VarDef(wn, ir::o_add, row.shape == 2 ? 2 : 1);
    Use(sum->params[0], w->res);
    if (row.shape == 2) Use(sum->params[1], v->res);
    End(wn, sum->res);
    Forests();
    TREE* kid = TreeOf(w)->kid[0];
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(kid == TreeOf(v), row.folds);
    EXPECT_EQ(kid->IsLeaf(), !row.folds);
    EXPECT_EQ(RDefs::Loc(P(), v->res).folded, row.folds ? 1 : 0);
    EXPECT_EQ(kid->parent, TreeOf(w));
    RDefs::ForgetTrees(P());
    Color::ResetAfterProc();
  }
}

TEST_F(DAGTest, KidsAreBuiltRightToLeftSoThatBothOperandsFold) {
  ControlGraph::AddNode(P());
  ir::Triade* x = VarDef(0, ir::o_load, 1);
  Local(x->params[0], a);
  ir::Triade* y = VarDef(0, ir::o_load, 1);
  Local(y->params[0], b);
  ir::Triade* sum = VarDef(0, ir::o_sub, 2);
  Use(sum->params[0], x->res);
  Use(sum->params[1], y->res);
  End(0, sum->res);
  Forests();
  EXPECT_EQ(TreeOf(sum)->kid[0], TreeOf(x));
  EXPECT_EQ(TreeOf(sum)->kid[1], TreeOf(y));
  EXPECT_EQ(Roots(0).size(), 1u);  // the return holds everything
}

TEST_F(DAGTest, ACommutativeOperationTakesItsConstantAsTheRightKid) {
  ControlGraph::AddNode(P());
  ir::Triade* x = VarDef(0, ir::o_load, 1);
  Local(x->params[0], a);
  ir::Triade* sum = VarDef(0, ir::o_add, 2);
  Const(sum->params[0], 5);
  Use(sum->params[1], x->res);
  End(0, sum->res);
  Forests();
  TREE* t = TreeOf(sum);
  ASSERT_TRUE(t->kid[1]->IsLeaf());
  EXPECT_EQ(t->kid[1]->operand, sum->params[0]);
  EXPECT_EQ(t->kid[0], TreeOf(x));
}

TEST_F(DAGTest, ThreeOperandsOnlyForBlockCopiesAndCompareExchange) {
  ControlGraph::AddNode(P());
  ir::Triade* c = Put(0, Plain(ir::o_copy, 3, ir::tc_void, 0));
  Addr(c->params[0], r, 0);
  Addr(c->params[1], r, 4);
  Const(c->params[2], 4);
  ir::Triade* x = VarDef(0, ir::o_add, 3);
  for (std::int32_t i = 0; i < 3; ++i) Const(x->params[i], i);
  End(0, x->res);
  ControlGraph::FindLoops(P());
  Color::ColorVariables(P());
  DAG::hook->InitLocations(P());
  EXPECT_THROW(DAG::MakeDAG(P()), nc::InternalFailure);
  // The copy alone: a list node holds the two addresses, the count is kid 1.
  Fresh();
  StandardLocals();
  ControlGraph::AddNode(P());
  c = Put(0, Plain(ir::o_copy, 3, ir::tc_void, 0));
  Addr(c->params[0], r, 0);
  Addr(c->params[1], r, 4);
  Const(c->params[2], 4);
  Put(0, Plain(ir::o_ret, 0));
  Forests();
  TREE* t = Roots(0)[0];
  EXPECT_EQ(t->kid[0]->op, ir::o_arglist);
  EXPECT_EQ(t->kid[0]->kid[0]->operand, c->params[0]);
  EXPECT_EQ(t->kid[0]->kid[1]->operand, c->params[1]);
  EXPECT_EQ(t->kid[1]->operand, c->params[2]);
  EXPECT_TRUE(P().locals[static_cast<std::size_t>(r)].needsSlot);
}

// ---------------------------------------------------------------------------
// Stack slots

TEST_F(DAGTest, FloatingVariablesThatDoNotInterfereShareASlotIntegersNever) {
  ControlGraph::AddNode(P());
  auto real = [&](std::uint8_t cls) {
    ir::Triade* t = VarDef(0, cls == ir::tc_float ? ir::o_sin : ir::o_neg, 1, cls, cls == ir::tc_float ? 8 : 4);
    if (cls == ir::tc_float) ir::ParReal(t->params[0], Calc::CalcNewReal(0.5, 8));
    else Const(t->params[0], 3);
    ir::Triade* use = VarDef(0, ir::o_neg, 1, cls, t->resSize);
    Use(use->params[0], t->res);
    return t;
  };
  ir::Triade* f1 = real(ir::tc_float);
  ir::Triade* f2 = real(ir::tc_float);
  ir::Triade* i1 = real(ir::tc_int);
  ir::Triade* i2 = real(ir::tc_int);
  ir::Triade* f3 = real(ir::tc_float);
  ir::Triade* live = VarDef(0, ir::o_neg, 1, ir::tc_float, 8);  // f3 lives across f4's definition
  Use(live->params[0], f3->res);
  ir::Triade* f4 = real(ir::tc_float);
  ControlGraph::UnlinkTriade(P(), live);
  ControlGraph::PutTriadeLast(P(), live, 0);
  Put(0, Plain(ir::o_ret, 0));
  ControlGraph::FindLoops(P());
  Color::ColorVariables(P());
  DAG::hook->InitLocations(P());
  for (ir::Triade* t : {f1, f2, i1, i2, f3, f4}) DAG::hook->AllocStackSlot(P(), t->res);
  auto slot = [&](ir::Triade* t) { return RDefs::Loc(P(), t->res).local; };
  EXPECT_EQ(slot(f1), slot(f2));
  EXPECT_NE(slot(i1), slot(i2));
  EXPECT_NE(slot(f3), slot(f4));
  EXPECT_EQ(RDefs::Loc(P(), f1->res).kind, RDefs::nt_val);
}

// ---------------------------------------------------------------------------
// Rounds

TEST_F(DAGTest, AGivenUpVariableGetsOneMoreTryInARegisterThenAStackSlot) {
  ControlGraph::AddNode(P());
  ir::Triade* x = VarDef(0, ir::o_neg, 1);
  Const(x->params[0], 3);
  ir::Triade* byte = VarDef(0, ir::o_neg, 1, ir::tc_int, 1);
  Const(byte->params[0], 3, 1);
  ir::Triade* sum = VarDef(0, ir::o_add, 2);
  Use(sum->params[0], x->res);
  Const(sum->params[1], 1);
  ir::Triade* keep = VarDef(0, ir::o_neg, 1, ir::tc_int, 1);
  Use(keep->params[0], byte->res);
  ir::Triade* more = VarDef(0, ir::o_add, 2);
  Use(more->params[0], sum->res);
  Use(more->params[1], x->res);
  End(0, more->res);
  Forests();
  DAG::hook->PlaceVars(P());
  auto crossings = [&](ir::Triade* t) -> std::uint16_t& {
    return P().vars[static_cast<std::size_t>(t->res)].crossings;
  };
  for (ir::Triade* t : {x, byte}) {
    RDefs::Loc(P(), t->res).spillRequest = 1;
    crossings(t) |= Color::cr_retry;
  }
  DAG::hook->StartRound(P(), false);
  EXPECT_EQ(RDefs::Loc(P(), x->res).kind, RDefs::nt_reg);
  EXPECT_EQ(RDefs::Loc(P(), x->res).spillRequest, 0);
  EXPECT_NE(crossings(x) & Color::cr_retried, 0);
  EXPECT_EQ(RDefs::Loc(P(), byte->res).kind, RDefs::nt_val);  // bytes go to memory at once
  RDefs::Loc(P(), x->res).spillRequest = 1;
  DAG::hook->StartRound(P(), false);
  EXPECT_EQ(RDefs::Loc(P(), x->res).kind, RDefs::nt_val);
  EXPECT_GE(RDefs::Loc(P(), x->res).local, 0);
  EXPECT_EQ(RDefs::Loc(P(), x->res).spillRequest, 1);
}

// A folded variable sent to memory comes out of its user's tree: its tree
// becomes a root again in front of its user, which reads a leaf instead.
TEST_F(DAGTest, SplitTreePutsTheSubtreeBackAtItsTriadsPlace) {
  ControlGraph::AddNode(P());
  ir::Triade* s = VarDef(0, ir::o_load, 1);
  Local(s->params[0], a);
  ir::Triade* v = VarDef(0, ir::o_neg, 1);
  Use(v->params[0], s->res);
  ir::Triade* w = VarDef(0, ir::o_mul, 2);
  Use(w->params[0], v->res);
  Const(w->params[1], 3);
  ConstVar(0, 1);  // keeps w out of the return's tree
  End(0, w->res);
  Forests();
  DAG::hook->PlaceVars(P());
  ASSERT_EQ(TreeOf(w)->kid[0], TreeOf(v));
  ASSERT_EQ(TreeOf(v)->kid[0], TreeOf(s));
  RDefs::Loc(P(), v->res).spillRequest = 1;
  DAG::hook->StartRound(P(), false);
  std::vector<TREE*> roots = Roots(0);
  ASSERT_EQ(roots.size(), 4u);
  EXPECT_EQ(roots[0], TreeOf(v));
  EXPECT_EQ(roots[1], TreeOf(w));
  EXPECT_TRUE(TreeOf(w)->kid[0]->IsLeaf());
  EXPECT_EQ(TreeOf(w)->kid[0]->operand, w->params[0]);
  EXPECT_EQ(TreeOf(v)->parent, nullptr);
  EXPECT_EQ(RDefs::Loc(P(), v->res).folded, 0);
  EXPECT_EQ(RDefs::Loc(P(), v->res).kind, RDefs::nt_val);
}

// A split-off tree takes along the folded trees of its root that compute
// earlier triads, ahead of it: x = c + v with c = -s before v = s * 3, v
// sent to memory.  Left in x, c would be computed after v, reading what v's
// code may have overwritten (a home that v shares with s, say).
TEST_F(DAGTest, SplitTreeKeepsTheEarlierFoldedTreesFirst) {
  ControlGraph::AddNode(P());
  ir::Triade* s = VarDef(0, ir::o_load, 1);
  Local(s->params[0], a);
  ir::Triade* c = VarDef(0, ir::o_neg, 1);
  Use(c->params[0], s->res);
  ir::Triade* v = VarDef(0, ir::o_mul, 2);
  Use(v->params[0], s->res);
  Const(v->params[1], 3);
  ir::Triade* x = VarDef(0, ir::o_add, 2);
  Use(x->params[0], c->res);
  Use(x->params[1], v->res);
  ConstVar(0, 1);  // keeps x out of the return's tree
  End(0, x->res);
  Forests();
  DAG::hook->PlaceVars(P());
  ASSERT_EQ(TreeOf(x)->kid[0], TreeOf(c));
  ASSERT_EQ(TreeOf(x)->kid[1], TreeOf(v));
  RDefs::Loc(P(), v->res).spillRequest = 1;
  DAG::hook->StartRound(P(), false);
  std::vector<TREE*> roots = Roots(0);
  ASSERT_EQ(roots.size(), 6u);
  EXPECT_EQ(roots[0], TreeOf(s));
  EXPECT_EQ(roots[1], TreeOf(c));
  EXPECT_EQ(roots[2], TreeOf(v));
  EXPECT_EQ(roots[3], TreeOf(x));
  EXPECT_TRUE(TreeOf(x)->kid[0]->IsLeaf());
  EXPECT_TRUE(TreeOf(x)->kid[1]->IsLeaf());
  EXPECT_EQ(RDefs::Loc(P(), c->res).folded, 0);
  EXPECT_EQ(RDefs::Loc(P(), v->res).folded, 0);
}

TEST_F(DAGTest, WithNoRegVarsEveryVariableLivesInMemory) {
  opAttrs::target.option_word |= Options::kNoRegVars;
  ControlGraph::AddNode(P());
  std::int32_t v = ConstVar(0, 4);
  P().vars[static_cast<std::size_t>(v)].origin = a;  // a version of local a: never folded
  ir::Triade* w = VarDef(0, ir::o_neg, 1);
  Use(w->params[0], v);
  ir::Triade* x = VarDef(0, ir::o_add, 2);
  Use(x->params[0], w->res);
  Use(x->params[1], w->res);
  End(0, x->res);
  Forests();
  DAG::hook->PlaceVars(P());
  EXPECT_EQ(RDefs::Loc(P(), v).folded, 0);
  // Every variable but those folded into their users' trees (which never
  // came from a local under this option).
  std::int32_t inMemory = 0;
  for (std::int32_t x = 0; x < P().nVars; ++x) {
    if (RDefs::Loc(P(), x).folded != 0) {
      EXPECT_EQ(P().vars[static_cast<std::size_t>(x)].origin, -1);
      continue;
    }
    EXPECT_EQ(RDefs::Loc(P(), x).kind, RDefs::nt_val) << "v" << x;
    ++inMemory;
  }
  EXPECT_EQ(inMemory, 2);
}

// The forests of every node reached: each triad but the fi triads is in
// exactly one tree, the roots follow the triads' order, and a folded tree is
// the single use of its variable, read by its holder's triad in one node.
// Returns the number of folded trees.
std::int32_t CheckForests(ir::Proc& p) {
  std::int32_t folded = 0;
  for (std::int32_t i = p.orderStart; i < p.nNodes; ++i) {
    std::int32_t n = p.order[static_cast<std::size_t>(i)];
    SCOPED_TRACE("node " + std::to_string(n));
    std::map<const ir::Triade*, std::int32_t> place, seen;
    std::int32_t k = 0;
    for (ir::Triade* t = p.nodes[static_cast<std::size_t>(n)].first; t != nullptr; t = t->next) place[t] = k++;
    std::function<void(TREE*)> walk = [&](TREE* t) {
      if (t->IsLeaf()) return;
      if (t->triad != nullptr && t->op != ir::o_arglist) ++seen[t->triad];
      for (TREE* kid : t->kid) {
        if (kid == nullptr) continue;
        EXPECT_EQ(kid->parent, t);
        if (!kid->IsLeaf() && kid->op != ir::o_arglist && kid->op != ir::o_argend) {
          ++folded;
          std::int32_t v = kid->DefinedVar();
          ASSERT_GE(v, 0);
          EXPECT_EQ(RDefs::Loc(p, v).folded, 1);
          EXPECT_EQ(RDefs::DefTree(p, v), kid);
          EXPECT_EQ(kid->triad->node, n);
          const ir::Param* use = p.vars[static_cast<std::size_t>(v)].firstUse;
          ASSERT_NE(use, nullptr);
          EXPECT_EQ(use->nextUse, nullptr);
          EXPECT_EQ(use->triade, t->triad);
        }
        walk(kid);
      }
    };
    std::int32_t last = -1;
    TREE* prev = nullptr;
    for (TREE* r = RDefs::Forest(p, n); r != nullptr; r = r->nextRoot) {
      EXPECT_EQ(r->prevRoot, prev);
      EXPECT_EQ(r->parent, nullptr);
      if (!place.contains(r->triad)) {
        ADD_FAILURE() << "a root of another node's triad";
        return folded;
      }
      EXPECT_GT(place[r->triad], last) << "roots out of triad order";
      last = place[r->triad];
      if (r->DefinedVar() >= 0) {
        EXPECT_EQ(RDefs::Loc(p, r->DefinedVar()).folded, 0);
      }
      walk(r);
      prev = r;
    }
    for (const auto& [t, at] : place)
      EXPECT_EQ(seen[t], t->op == ir::o_fi ? 0 : 1) << "triad " << at << " op " << static_cast<int>(t->op);
  }
  return folded;
}

// On random programs made ready for the machine the forests are well
// formed; when the allocator gives up every folded variable, the next round
// splits them all out and sends them to memory, and the forests stay well
// formed with nothing folded.
TEST_F(DAGTest, RandomProgramsGiveWellFormedForestsAndSplitCleanly) {
  std::int32_t folded = 0, programs = 0;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    if (!PreparedRandom(seed * 7 + 3, 3 + static_cast<std::int32_t>(seed % 8), seed % 4 == 0, nullptr)) continue;
    Forests();
    DAG::hook->PlaceVars(P());
    std::int32_t here = CheckForests(P());
    if (HasFailure()) return;
    folded += here;
    ++programs;
    std::vector<std::int32_t> given;
    for (std::int32_t v = 0; v < P().nVars; ++v)
      if (RDefs::Loc(P(), v).folded != 0) {
        RDefs::Loc(P(), v).spillRequest = 1;
        given.push_back(v);
      }
    DAG::hook->StartRound(P(), false);
    EXPECT_EQ(CheckForests(P()), 0);
    for (std::int32_t v : given) EXPECT_EQ(RDefs::Loc(P(), v).kind, RDefs::nt_val) << "v" << v;
    if (HasFailure()) return;
    RDefs::ForgetTrees(P());
    Color::ResetAfterProc();
  }
  EXPECT_GT(programs, 150);
  EXPECT_GT(folded, 500);
}

}  // namespace
}  // namespace x86_test
