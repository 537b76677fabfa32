// The generation driver on random programs made ready for the machine
// (SSA, pre-generation, loops, colouring), with the x86 rules' and the
// register allocator's stand-ins: every method is selected with rules of
// the grammar in one trial pass; a variable the allocator gives up costs
// one more trial pass and ends in memory, with its stack slot kept; the
// final pass alone reaches the code; an allocator that gives up in the
// final pass, or asks for another pass without giving anything up, is
// refused.
#include <algorithm>
#include <sstream>

#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/emit/Options.h"
#include "natcomp/model/pcK.h"
#include "natcomp/x86/Heuristics.h"
#include "natcomp/x86/Iselect.h"
#include "natcomp/x86/tests/SelectFixture.h"
#include "testsupport/TestSupport.h"

namespace x86_test {
namespace {

class DriverTest : public SelectTest {
public:
  void SetUp() override {
    SelectTest::SetUp();
    CodeDef::Init();
    EmitBin::Init();
  }

  // Random program `seed` ready for selection: false when it has no
  // variables worth selecting.
  bool Ready(std::uint32_t seed) {
    Color::ResetAfterProc();  // as the pass list does after each procedure
    Fresh();
    StandardLocals();
    std::mt19937 rng(seed * 7919 + 11);
    triadopt_test::RandomProgram(*this, rng, seed % 5 == 0).Build(3 + static_cast<std::int32_t>(seed % 7));
    ControlGraph::KillUnreachableNodes(P(), false);
    ToSSA();
    ssa::FreeLiveAtTop(P());
    PrepGen::Prepare(P());
    ControlGraph::FindLoops(P());
    Color::ColorVariables(P());
    P().obj = nc::New<pcK::object_rec>();
    pcK::InitObject(P().obj, pcK::ob_proc);
    P().obj->name = nc::StrOf("proc");
    r386::Output(P()) = Iselect::InitOutput(&opAttrs::unit);
    r386::Output(P())->Init();
    return P().nVars > 0;
  }

  void Gen() { Iselect::hook->GenProc(P(), false, false, false); }

  CodeDef::segm_desc* Code() { return CodeDef::GetObjectSegment(P().obj); }

  // A seed whose program has an uncoloured variable the allocator binds,
  // with its number.
  std::pair<std::uint32_t, std::int32_t> Victim() {
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
      if (!Ready(seed)) continue;
      reg386::StandIn::calls.clear();
      reg386::StandIn::record = true;
      Gen();
      reg386::StandIn::record = false;
      for (std::int32_t v : AllocatedVars())
        if (!Color::IsColoured(P(), v)) return {seed, v};
    }
    return {0, -1};
  }

  // The variables the stand-in allocator was asked to bind, in order.
  std::vector<std::int32_t> AllocatedVars() {
    std::vector<std::int32_t> out;
    for (const std::string& s : reg386::StandIn::calls)
      if (s.rfind("AllocVarReg(", 0) == 0) out.push_back(std::stoi(s.substr(12)));
    return out;
  }
};

TEST_F(DriverTest, RandomProgramsAreSelectedInOneTrialPass) {
  int selected = 0;
  for (std::uint32_t seed = 0; seed < 120; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    if (!Ready(seed)) continue;
    opAttrs::target.option_word = seed % 2 == 0 ? std::uint32_t{Options::kTrapStubs} : 0u;
    Iselect_I::Selection(P()).recordSelection = true;
    try {
      Gen();
    } catch (const nc::InternalFailure& f) {
      ADD_FAILURE() << f.what() << "\n" << irDump::Render(P(), 'l', "selected");
      return;
    }
    EXPECT_EQ(Iselect_I::Selection(P()).trialPasses, 1);
    // Every root of every reachable node was reduced with rules of the
    // grammar, the root's own rule last.
    std::size_t roots = 0;
    for (std::int32_t i = P().orderStart; i < P().nNodes; ++i)
      for (TREE* t = RDefs::Forest(P(), P().order[static_cast<std::size_t>(i)]); t != nullptr; t = t->nextRoot) ++roots;
    ASSERT_EQ(Iselect_I::Selection(P()).selection.size(), roots);
    for (const Iselect_I::RootSelection& r : Iselect_I::Selection(P()).selection) {
      ASSERT_FALSE(r.rules.empty());
      for (std::uint16_t rule : r.rules) EXPECT_TRUE(BurgTables::IsRule(rule)) << rule;
      EXPECT_EQ(BurgTables::RuleResult[r.rules.back()], r.goal);
    }
    ASSERT_NE(Code(), nullptr);
    EXPECT_EQ(Code()->length % 16, 0);
    EXPECT_FALSE(Iselect_I::RenderSelection(P()).empty());
    Iselect::hook->FreeProcData(P());
    ++selected;
  }
  EXPECT_GT(selected, 60);
}

class GiveUpTest : public DriverTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GiveUpTest, GivenUpVariableEndsInMemoryAfterOneMoreTrialPass) {
  auto [seed, v] = Victim();
  ASSERT_GE(v, 0);
  ASSERT_TRUE(Ready(seed));
  reg386::StandIn::giveUp = {v};
  reg386::StandIn::raiseOnGiveUp = GetParam();
  std::int32_t localsBefore = P().nLocals;
  Gen();
  EXPECT_EQ(Iselect_I::Selection(P()).trialPasses, 2);
  const RDefs::Location& l = RDefs::Loc(P(), v);
  EXPECT_EQ(l.spillRequest, 1);
  EXPECT_EQ(l.kind, RDefs::nt_val);
  // The stack slot made in the trial pass is a local of the procedure.
  EXPECT_GE(l.local, 0);
  EXPECT_LT(l.local, P().nLocals);
  EXPECT_GE(P().nLocals, localsBefore);
}

TEST_P(GiveUpTest, AllocatorThatGivesUpInTheFinalPassIsRefused) {
  auto [seed, v] = Victim();
  ASSERT_GE(v, 0);
  ASSERT_TRUE(Ready(seed));
  reg386::StandIn::giveUp = {v};
  reg386::StandIn::giveUpOnlyInFinalPass = true;
  reg386::StandIn::raiseOnGiveUp = GetParam();
  // Either way the final pass would end with code cut short or a request
  // nobody serves: an internal failure, not a success.
  EXPECT_THROW(Gen(), nc::InternalFailure);
}

INSTANTIATE_TEST_SUITE_P(RaiseOrFinishThePass, GiveUpTest, ::testing::Bool());

TEST_F(DriverTest, RetryWithoutAVariableGivenUpIsRefused) {
  auto [seed, v] = Victim();
  ASSERT_GE(v, 0);
  ASSERT_TRUE(Ready(seed));
  reg386::StandIn::redoWithoutGivingUp = true;
  // The passes would repeat for ever; the first one stops.
  EXPECT_THROW(Gen(), nc::InternalFailure);
}

TEST_F(DriverTest, DumpPointSListsTheRulesOfEveryRoot) {
  ASSERT_TRUE(Ready(3));
  irDump::Configure("S", {}, false);
  testing::internal::CaptureStderr();
  Gen();
  std::string out = testing::internal::GetCapturedStderr();
  irDump::Configure("", {}, true);
  std::vector<std::string> lines = testsupport::Lines(out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("== S ", 0), 0u) << out;
  EXPECT_NE(lines[0].find("after selection (S)"), std::string::npos);
  ASSERT_EQ(lines.size(), Iselect_I::Selection(P()).selection.size() + 1);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    std::string root, op, goal, rules;
    std::int32_t node = -1;
    in >> root >> node >> op >> goal >> rules;
    EXPECT_EQ(root, "root");
    EXPECT_EQ(rules, "rules");
    int count = 0;
    for (int rule; in >> rule; ++count) EXPECT_TRUE(BurgTables::IsRule(rule)) << lines[i];
    EXPECT_GT(count, 0) << lines[i];
  }
}

// A procedure without variables has no hook sets and no locations; its
// roots are selected in one trial pass and the final one, floating or not.
// The node records have one entry more for the trap stubs when they are on.
TEST_F(DriverTest, AProcedureWithoutVariables) {
  for (int round = 0; round < 4; ++round) {
    bool usesFloat = round % 2 != 0, trapStubs = round >= 2;
    SCOPED_TRACE(std::string(usesFloat ? "uses floats" : "no floats") + (trapStubs ? ", trap stubs" : ""));
    opAttrs::target.option_word = trapStubs ? std::uint32_t{Options::kTrapStubs} : 0u;
    Color::ResetAfterProc();
    Fresh();
    StandardLocals();
    ControlGraph::AddNode(P());
    ir::Triade* s = Put(0, Plain(ir::o_storemem, 2));
    Addr(s->params[0], a, 0);
    Const(s->params[1], 7);
    Put(0, Plain(ir::o_ret, 0, ir::tc_void, 0));
    ControlGraph::FindLoops(P());
    Color::ColorVariables(P());
    P().obj = nc::New<pcK::object_rec>();
    pcK::InitObject(P().obj, pcK::ob_proc);
    P().obj->name = nc::StrOf("proc");
    r386::Output(P()) = Iselect::InitOutput(&opAttrs::unit);
    r386::Output(P())->Init();
    ASSERT_EQ(P().nVars, 0);
    Iselect_I::Selection(P()).recordSelection = true;
    std::int32_t nodes = P().nNodes;
    Iselect::hook->GenProc(P(), usesFloat, false, false);
    EXPECT_EQ(Iselect_I::Selection(P()).trialPasses, 1);
    EXPECT_TRUE(RDefs::Trees(P()).locations.empty());
    EXPECT_TRUE(RDefs::Trees(P()).hookSets.empty());
    ASSERT_EQ(Iselect_I::Selection(P()).selection.size(), 2u);
    EXPECT_EQ(Iselect_I::Selection(P()).selection[0].op, ir::o_storemem);
    EXPECT_EQ(Iselect_I::Selection(P()).selection[1].op, ir::o_ret);
    ASSERT_NE(Code(), nullptr);
    EXPECT_GT(Code()->length, 0);
    EXPECT_EQ(Code()->length % 16, 0);
    // The trap stubs' node is the one made for them.
    EXPECT_EQ(r386::Code(P()).layout.nodes.size(), static_cast<std::size_t>(nodes + (trapStubs ? 1 : 0)));
    Iselect::hook->FreeProcData(P());
  }
  opAttrs::target.option_word = 0;
}

// Before every pass the hook sets start from interference and grow: two
// clusters with one interfering pair of members are related member by
// member, clusters without are not.
TEST_F(DriverTest, HookSetsRelateWholeClusters) {
  std::uint32_t seed = 0;
  while (!(Ready(seed) && P().nVars >= 6)) ++seed;
  Iselect_I::BeginSelection(P(), false, false);
  for (std::int32_t v = 0; v < P().nVars; ++v) RDefs::Loc(P(), v).kind = RDefs::nt_reg;
  // Clusters {0, 1}, {2, 3} and {4, 5}; only 1 and 2 interfere.
  for (Color::VarSet& set : Color::ColorOf(P()).interference) set = Color::VarSet(P().nVars);
  Color::ColorOf(P()).interference[1].Add(2);
  Color::ColorOf(P()).interference[2].Add(1);
  Color::ColorOf(P()).clusters.assign(3, Color::Cluster{});
  for (std::int32_t c = 0; c < 3; ++c) {
    Color::ColorOf(P()).clusters[static_cast<std::size_t>(c)].members = {2 * c, 2 * c + 1};
    Color::ColorOf(P()).clusters[static_cast<std::size_t>(c)].count = 2;
  }
  Color::ColorOf(P()).clusterCount = 3;
  Heuristics::RecalcHookedAndProfits(P());
  for (std::int32_t x : {0, 1})
    for (std::int32_t y : {2, 3}) EXPECT_TRUE(Heuristics::Related(P(), x, y)) << x << " " << y;
  for (std::int32_t x : {0, 1, 2, 3})
    for (std::int32_t y : {4, 5}) EXPECT_FALSE(Heuristics::Related(P(), x, y)) << x << " " << y;
  EXPECT_FALSE(Heuristics::Related(P(), 0, 1));
}

// What every rule action of the final pass emits, and of trial passes
// nothing: xor edi, 0x5A5A5A5A once per action.
int outputActions = 0;
ir::Proc* markedProc = nullptr;
void Marker() {
  Emit::SelfRec* e = r386::Emitter(*markedProc);
  if (e == r386::Output(*markedProc)) ++outputActions;
  e->BinOpImm(Emit::op_xor, Emit::EDI, 0x5A5A5A5A, 4);
}

TEST_F(DriverTest, OnlyTheFinalPassReachesTheCode) {
  auto [seed, v] = Victim();
  ASSERT_GE(v, 0);
  ASSERT_TRUE(Ready(seed));
  reg386::StandIn::giveUp = {v};
  outputActions = 0;
  markedProc = &P();
  r386::StandIn::onAction = Marker;
  Gen();
  r386::StandIn::onAction = nullptr;
  ASSERT_EQ(Iselect_I::Selection(P()).trialPasses, 2);
  const std::uint8_t marker[] = {0x81, 0xF7, 0x5A, 0x5A, 0x5A, 0x5A};
  auto bytes = Code()->Bytes();
  int found = 0;
  for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), std::begin(marker), std::end(marker))) != bytes.end();
       ++it)
    ++found;
  EXPECT_GT(outputActions, 0);
  EXPECT_EQ(found, outputActions);
}

}  // namespace
}  // namespace x86_test
