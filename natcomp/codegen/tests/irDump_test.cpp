// The text dump of a graph and the observer of the dump points.
#include "natcomp/ir/irDump.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/opCode.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/ir/tests/GraphFixture.h"
#include "natcomp/model/pcNum.h"

namespace {

using graph_test::GraphTest;
namespace cg = ControlGraph;

class Dump : public GraphTest {
public:
  void TearDown() override {
    irDump::Configure("", opCode::PassNames(), false);
    GraphTest::TearDown();
  }

  // A procedure with a call, a handler, a loop and operands of every kind.
  void Demo() {
    P().obj = model_test::NewObject(pcK::ob_proc, "Demo.run(I)V");
    P().callees = &opProcs::Described();
    opProcs::Ini();
    std::int16_t f = opProcs::new_proc(model_test::NewObject(pcK::ob_proc, "Demo.f(I)I"));
    std::int16_t proto = 0;
    opProcs::Proto_rec* r = nullptr;
    opProcs::new_proto(proto, r);
    r->lang = 3;
    r->pushOrder = 1;
    r->resClass = ir::tc_int;
    r->resSize = 4;
    r->resLoc = 0x10;
    r->protoParams = {{2, 0, ir::tc_int, 4, 0xFF, 4}};
    std::int32_t x = ir::NewLocal(P(), nc::StrOf("x"), -1, 4);
    P().locals[static_cast<std::size_t>(x)].typeClass = ir::tc_int;
    P().locals[static_cast<std::size_t>(x)].size = 4;

    Build(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, 3}});
    N(2).handlerEntry = true;
    // node 0
    std::int32_t v = DefineIn(0, 5);
    P().vars[static_cast<std::size_t>(v)].def->pos = xiEnv::TPOS(3, 0, 1);
    ir::Triade* branch = N(0).last;
    ir::ParVarUse(P(), branch->params[0], v);
    // node 1: a call
    ir::Triade* call = ir::NewTriadeInit(P(), 2, ir::o_call, ir::tc_int, 4);
    ir::ParVarUse(P(), call->params[1], v);
    call->params[0]->kind = ir::pk_proc;
    call->params[0]->index = f;
    ir::SetParamType(call->params[0], ir::tc_ref, 4);
    call->proto = proto;
    call->flags = ir::tf_silent | ir::tf_mayTrap;
    call->pos = xiEnv::TPOS(4, 0, 1);
    ir::SetResultNewVar(P(), call);
    cg::InsertTriadeBefore(P(), call, N(1).last);
    // node 2: a subtraction with a flagged operand, a store to x
    ir::Triade* sub = ir::NewTriadeInit(P(), 3, ir::o_add, ir::tc_int, 4);
    ir::ParVarUse(P(), sub->params[0], v);
    ir::ParConst(sub->params[1], Int(1));
    ir::SetParamFlags(sub->params[1], 1);
    ir::ParVar(P(), sub->params[2], v, true, 2);
    ir::SetResultNewVar(P(), sub);
    cg::InsertTriadeBefore(P(), sub, N(2).last);
    ir::Triade* store = ir::NewTriadeTagged(P(), 1, ir::o_assign, ir::tag_local, ir::tc_int, 4);
    store->res = x;
    ir::ParVarUse(P(), store->params[0], sub->res);
    cg::InsertTriadeBefore(P(), store, N(2).last);
    // node 3: a merge, a class check, a store of a real through a string's address
    FiIn(3, {call->res, sub->res, v});
    ir::Triade* clinit = ir::NewTriadeInit(P(), 1, ir::o_clinit, ir::tc_void, 0);
    ir::ParSpecial(clinit->params[0], model_test::NewObject(pcK::ob_module, "Demo"));
    cg::InsertTriadeBefore(P(), clinit, N(3).last);
    ir::Triade* put = ir::NewTriadeInit(P(), 2, ir::o_storemem, ir::tc_float, 8);
    ir::ParAddr(put->params[0], ir::kNoLocal, 4);
    pcK::object_rec* text = model_test::NewObject(pcK::ob_cons, "s");
    text->val = nc::New<pcK::node_rec>();
    auto* chars = nc::New<pcNum::string_value>();
    chars->len = 3;
    chars->chars = std::make_unique<std::vector<std::uint16_t>>(std::vector<std::uint16_t>{'h', '"', 0xE9});
    text->val->val = chars;
    put->params[0]->val = text;
    ir::ParConst(put->params[1], Calc::CalcNewReal(2.5, 8));
    cg::InsertTriadeBefore(P(), put, N(3).last);
    ir::Triade* load = ir::NewTriadeInit(P(), 1, ir::o_conv, ir::tc_int, 4);
    load->resClass = ir::tc_float;
    load->resSize = 8;
    ir::ParLocal(P(), load->params[0], x);
    ir::SetResultNewVar(P(), load);
    cg::InsertTriadeBefore(P(), load, N(3).last);
  }
};

TEST_F(Dump, Golden) {
  Demo();
  EXPECT_EQ(irDump::Render(P(), 'i', "initial (i)"),
            "== i Demo.run(I)V initial (i)\n"
            "node 0 pred - succ 1,2\n"
            "  v0 = o_assign int4 #5:int4 @3\n"
            "  o_ifeq int4 v0, #1:int4\n"
            "node 1 pred 0 succ 3\n"
            "  v1 = o_call int4 proc0:Demo.f(I)I, v0 {0,8} proto 0 @4\n"
            "  o_goto void0\n"
            "node 2 pred 0 succ 3 handler\n"
            "  v2 = o_add int4 v0, -#1:int4, v0!2\n"
            "  l0 = o_assign int4 v2\n"
            "  o_goto void0\n"
            "node 3 pred 1,2,3 succ 3\n"
            "  v3 = fi int4 v1, v2, v0\n"
            "  o_clinit void0 spec:Demo\n"
            "  o_storemem float8 &\"h\\\"\\u00e9\"+4, #2.5:float8\n"
            "  v4 = o_conv int4>float8 l0\n"
            "  o_goto void0\n"
            "proto 0 lang 3 push 1 extra 0 res int4@0x10 params int4@4\n");
}

TEST_F(Dump, DominatorsAndLoopsWhileValid) {
  Build(4, {{0, 1}, {1, 2}, {2, 1}, {1, 3}});
  cg::FindLoops(P());
  EXPECT_EQ(irDump::Render(P(), 'b', "before ConvertToSSA (b)"),
            "== b - before ConvertToSSA (b)\n"
            "node 0 pred - succ 1 loop -1 depth 0\n"
            "  o_goto void0\n"
            "node 1 pred 0,2 succ 2,3 idom 0 loop 0 depth 1\n"
            "  o_ifeq int4 #0:int4, #1:int4\n"
            "node 2 pred 1 succ 1 idom 1 loop 0 depth 1\n"
            "  o_goto void0\n"
            "node 3 pred 1 succ - idom 1 loop -1 depth 0\n"
            "  o_ret void0\n"
            "loop 0 header 1 preheader 0 back 2 nodes 1,2\n");
  cg::NewArc(P(), 3, 2, 0, 0);  // invalidates both
  std::string after = irDump::Render(P(), 'b', "x");
  EXPECT_EQ(after.find("idom"), std::string::npos);
  EXPECT_EQ(after.find("loop"), std::string::npos);
}

TEST_F(Dump, Letters) {
  char bad = 0;
  EXPECT_TRUE(irDump::ValidLetters("iruOsomdDpflcb0*", bad));
  EXPECT_FALSE(irDump::ValidLetters("ix", bad));
  EXPECT_EQ(bad, 'x');
  // A selection: entry names of the pass list and runs of letters.
  const struct {
    const char* spec;
    const char* bad;
  } rows[] = {{"ConvertToSSA", ""}, {"ConvertToSSA,fl", ""}, {"i,OptimizeGraph2,S", ""}, {"*", ""},
              {"ConvertToSsa", "ConvertToSsa"}, {"fl,", ""}, {"f,,l", ""}, {"ix,ConvertToSSA", "ix"}};
  for (const auto& row : rows) {
    std::string why;
    EXPECT_EQ(irDump::ValidSelection(row.spec, opCode::PassNames(), why), std::string(row.bad).empty()) << row.spec;
    EXPECT_EQ(why, row.bad) << row.spec;
  }
}

// A name selects the point after its entry only, whatever its letter.
TEST_F(Dump, ANameSelectsOnePoint) {
  Build(2, {{0, 1}});
  irDump::Configure("OptimizeGraph2", opCode::PassNames(), false);
  testing::internal::CaptureStderr();
  ir::TraceHook(P(), 'o', "after OptimizeLoops");
  ir::TraceHook(P(), 'o', "after OptimizeGraph2");
  ir::TraceHook(P(), '-', "after OptimizeGraph3");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("== o - after OptimizeGraph2\nnode 0"), 0u) << err;
  EXPECT_EQ(err.find("OptimizeLoops"), std::string::npos);
  EXPECT_EQ(err.find("OptimizeGraph3"), std::string::npos);
  irDump::Configure("*", opCode::PassNames(), false);
  testing::internal::CaptureStderr();
  ir::TraceHook(P(), '-', "after OptimizeGraph3");
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("== - - after OptimizeGraph3"), 0u);
  irDump::Configure("", opCode::PassNames(), false);
}

TEST_F(Dump, ObserverPrintsTheChosenPoints) {
  Build(2, {{0, 1}});
  irDump::Configure("r", opCode::PassNames(), false);
  testing::internal::CaptureStderr();
  ir::TraceHook(P(), 'i', "initial (i)");
  ir::TraceHook(P(), 'r', "after UnifyReturns (r)");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("== i"), std::string::npos);
  EXPECT_EQ(err.find("== r - after UnifyReturns (r)\nnode 0"), 0u);
  irDump::Configure("", opCode::PassNames(), false);
  EXPECT_EQ(ir::GetTraceObserver(), nullptr);
}

TEST_F(Dump, VerificationFailsWithTheLetter) {
  Build(2, {{0, 1}});
  irDump::Configure("", opCode::PassNames(), true);
  ir::TraceHook(P(), 'i', "initial (i)");  // a sound graph passes
  cg::NewArc(P(), 1, 1, 0, 0);             // node 1 returns yet has a successor
  testing::internal::CaptureStderr();
  try {
    ir::TraceHook(P(), 'u', "after UnrollFors (u)");
    ADD_FAILURE() << "not caught";
  } catch (const nc::InternalFailure& f) {
    EXPECT_EQ(f.code(), 'u');
    EXPECT_NE(std::string(f.what()).find("dump point 'u' (after UnrollFors (u)): ASSERT(FALSE,1)"), std::string::npos)
        << f.what();
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("IR verification failed"), std::string::npos);
  // At the unreachable-code point only the invariants are checked.
  ir::TraceHook(P(), '0', "CG.MakeWarn (0)");
}

TEST_F(Dump, LocalsLoadedBeforeStoreFailVerification) {
  Build(1, {});
  std::int32_t l = ir::NewLocal(P(), nc::StrOf("y"), -1, 4);
  P().locals[static_cast<std::size_t>(l)].typeClass = ir::tc_int;
  P().locals[static_cast<std::size_t>(l)].size = 4;
  ir::Triade* load = ir::NewTriadeInit(P(), 1, ir::o_load, ir::tc_int, 4);
  ir::ParLocal(P(), load->params[0], l);
  ir::SetResultNewVar(P(), load);
  cg::PutTriadeFirst(P(), load, 0);
  irDump::Configure("", opCode::PassNames(), true);
  testing::internal::CaptureStderr();
  EXPECT_NE(graph_test::FailureCode([&] { ir::TraceHook(P(), 'i', "initial (i)"); }), -9999);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Wrong o_load of local y"), std::string::npos);
  irDump::Configure("", opCode::PassNames(), true, true);  // a fixture that expects it
  testing::internal::CaptureStderr();
  ir::TraceHook(P(), 'i', "initial (i)");
  testing::internal::GetCapturedStderr();
}

TEST_F(Dump, SettingsFromTheEnvironment) {
  setenv("NATCOMP_DUMP_IR", "iq", 1);
  EXPECT_FALSE(irDump::ConfigureFromEnvironment(opCode::PassNames()));
  EXPECT_EQ(ir::GetTraceObserver(), nullptr);
  setenv("NATCOMP_DUMP_IR", "*", 1);
  EXPECT_TRUE(irDump::ConfigureFromEnvironment(opCode::PassNames()));
  EXPECT_NE(ir::GetTraceObserver(), nullptr);
  unsetenv("NATCOMP_DUMP_IR");
  setenv("NATCOMP_VERIFY_IR", "0", 1);
  EXPECT_TRUE(irDump::ConfigureFromEnvironment(opCode::PassNames()));
  EXPECT_EQ(ir::GetTraceObserver(), nullptr);
  setenv("NATCOMP_VERIFY_IR", "1", 1);
  EXPECT_TRUE(irDump::ConfigureFromEnvironment(opCode::PassNames()));
  EXPECT_NE(ir::GetTraceObserver(), nullptr);
  unsetenv("NATCOMP_VERIFY_IR");
}

}  // namespace
