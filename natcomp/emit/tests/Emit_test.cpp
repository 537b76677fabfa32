// The emitter interface: the null emitter, the shared state, the trap
// bookkeeping and the source positions of triads.
#include <gtest/gtest.h>

#include "natcomp/emit/Emit.h"
#include "natcomp/emit/tests/EmitTestEnv.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/util/Fail.h"
#include "natcomp/emit/tests/TestEmitter.h"

namespace {

using namespace Emit;

class EmitInterfaceTest : public ::testing::Test {
protected:
  void SetUp() override {
    emit_test::FreshEnvironment();
    Emit::Init();
    current = &testTrial;
    BindProc(code, &testTrial, nullptr);
  }
  void TearDown() override { UnbindProc(code, &testTrial, nullptr); }

  ProcCode code;
};

TEST_F(EmitInterfaceTest, InverseConditions) {
  const std::uint8_t pairs[][2] = {{cc_e, cc_ne}, {cc_ne, cc_e}, {cc_b, cc_ae}, {cc_l, cc_ge}, {cc_le, cc_g}, {cc_o, cc_no}};
  for (auto& p : pairs) EXPECT_EQ(InverseCond(p[0]), p[1]);
}

TEST_F(EmitInterfaceTest, InitSetsTheTrapRoutines) {
  current->Init();
  const std::int32_t want[5] = {52, -1, 53, -1, 51};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(trapRoutines[static_cast<std::size_t>(k)], want[k]);
  EXPECT_NE(trapRoutines[trap_overflow], -1);
}

TEST_F(EmitInterfaceTest, TrapJumpsAreRecordedNewestFirstAndCleared) {
  NewTrapJump(code, 2, 7, 17, 3);
  NewTrapJump(code, 0, 7, 30, 5);
  ASSERT_NE(code.trapJumps, nullptr);
  EXPECT_EQ(code.trapJumps->offset, 30);
  TrapJump* r = code.trapJumps->next;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, 2);
  EXPECT_EQ(r->node, 7);
  EXPECT_EQ(r->offset, 17);
  EXPECT_TRUE(r->isLong);
  EXPECT_EQ(r->cond, 3);
  EXPECT_TRUE(code.trapUse[2].used);
  EXPECT_THROW(NewTrapJump(code, 6, 0, 0, 0), nc::InternalFailure);
  current->ClearTrapUsage();
  EXPECT_EQ(code.trapJumps, nullptr);
  for (const TrapKindUse& k : code.trapUse) EXPECT_FALSE(k.used);
}

TEST_F(EmitInterfaceTest, NullEmitterKeepsOnlyTheNodeCounters) {
  code.pendingPush = 12;
  code.x87Depth = 3;
  CodeDef::segm_desc seg;
  EXPECT_FALSE(current->SizeTrapJumps(0));
  EXPECT_TRUE(current->IsSegmentEmpty(0, &seg));
  current->BeginNode(4, &seg);
  EXPECT_EQ(code.pendingPush, 0);
  EXPECT_EQ(code.x87Depth, 0);
  // Operations discard their operands, even impossible ones.
  EXPECT_NO_THROW(current->TrapIf(cc_e, 3, xiEnv::TPOS()));
  EXPECT_NO_THROW(current->CallImm());
}

TEST_F(EmitInterfaceTest, ClassContextSurvivesTrialRoundsOnly) {
  ir::Triade t;
  nc::Managed context;
  t.context = &context;
  auto* output = nc::New<SelfRec>();  // an output emitter that records nothing
  current->RecordClassContext(0, &t);  // trial round: the null emitter is current
  EXPECT_EQ(t.context, &context);
  current = output;
  current->RecordClassContext(0, &t);
  EXPECT_EQ(t.context, nullptr);
}

// Records the positions it is given.
class PositionRecorder : public SelfRec {
public:
  std::vector<std::int32_t> lines;
  void SetPos(const xiEnv::TPOS& pos) override { lines.push_back(pos.line); }
};

TEST_F(EmitInterfaceTest, TriadPositions) {
  auto* rec = nc::New<PositionRecorder>();
  current = rec;
  auto* constant = nc::New<pcNum::int_value>();
  constant->pos = xiEnv::TPOS(40, 0, 1);
  ir::Param ops[2];
  ir::Param& var = ops[0];
  ir::Param& cons = ops[1];
  var.kind = ir::pk_var;
  cons.kind = ir::pk_intconst;
  cons.val = constant;
  ir::Triade t;
  t.op = ir::o_add;
  t.params = ir::ParamArray(ops, 2);
  EXPECT_TRUE(GenTriadePos(*Emit::current, &t));  // no own position: the constant's
  t.pos = xiEnv::TPOS(12, 0, 1);
  EXPECT_TRUE(GenTriadePos(*Emit::current, &t));  // its own, whatever the operands carry
  ir::Triade fi;
  fi.op = ir::o_fi;
  fi.params = ir::ParamArray(&cons, 1);
  EXPECT_FALSE(GenTriadePos(*Emit::current, &fi));
  ir::Triade bare;
  EXPECT_FALSE(GenTriadePos(*Emit::current, &bare));
  EXPECT_EQ(rec->lines, (std::vector<std::int32_t>{40, 12}));
}

}  // namespace
