// The graph verifier and the invariant checker: one seeded fault per check,
// with its stop code and its message, and the cases that pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/tests/GraphFixture.h"
#include "natcomp/util/JFormOut.h"

namespace {

using graph_test::GraphTest;
using graph_test::FailureCode;
namespace cg = ControlGraph;

// Collects the lines printed on the information channel while it lives.
class InfoCapture : public xiEnv::InfoDesc {
public:
  InfoCapture() : saved_(xiEnv::info) { xiEnv::info = this; }
  ~InfoCapture() override { xiEnv::info = saved_; }
  std::string text;
  void InfoPrint(std::span<const char> format, const nc::Args& args) override {
    JFormOut::FormatToWriter([this](std::span<const char> c, std::int32_t n) { text.append(c.data(), static_cast<std::size_t>(n)); },
                             format, '0', args);
  }

private:
  xiEnv::InfoDesc* saved_;
};

class Verify : public GraphTest {
public:
  // 0 -> {1, 2} -> 3: node 0 defines a and b = a + 2 and branches on b;
  // node 3 merges a and b.
  void Procedure() {
    Build(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
    a = DefineIn(0, 1);
    add = UseIn(0, {a});
    b = add->res;
    ir::Triade* branch = N(0).last;
    ir::ParVarUse(P(), branch->params[0], b);
    fi = FiIn(3, {a, b});
    use = UseIn(3, {fi->res});
  }

  std::int32_t a = 0, b = 0;
  ir::Triade* add = nullptr;
  ir::Triade* fi = nullptr;
  ir::Triade* use = nullptr;
};

TEST_F(Verify, AValidProcedurePasses) {
  Procedure();
  InfoCapture info;
  EXPECT_EQ(cg::CheckCorrectness(P()), 0);
  EXPECT_EQ(info.text, "");
  cg::CheckInvariants(P());
  EXPECT_TRUE(P().orderValid && P().domValid);
}

TEST_F(Verify, EachCheckStopsWithItsCodeAndMessage) {
  const struct {
    const char* name;
    std::function<void(Verify&)> corrupt;
    int code;
    const char* message;
  } cases[] = {
      {"fi arity", [](Verify& t) { t.fi->params = ir::ParamArray(t.fi->params[0], 1); }, 15,
       "\nINTERNAL ERROR: Wrong fi param amount in triade 3.0\n"},
      {"operand class",
       [](Verify& t) {
         ir::ReleaseVarUse(t.P(), t.add->params[0]);
         ir::ParZero(t.add->params[0]);
       },
       15, "\nBad Param #0 in triade 0.1\nNeeded  int 4 got  ref 4\n"},
      {"variable use of another type",
       [](Verify& t) {
         t.P().vars[static_cast<std::size_t>(t.a)].def->resSize = 2;
         t.P().vars[static_cast<std::size_t>(t.a)].def->opSize = 2;
       },
       15, "\nBad Param #0 in triade 0.0\nNeeded  int 2 got  int 4\n"},
      {"constant of another type",
       [](Verify& t) {
         ir::Param* q = t.N(0).last->params[1];
         q->val = Calc::CalcNewCard(0, 4);
       },
       15, "\nBad Value type unsg 4 for param  int 4 in triade 0.2 param #1 \n"},
      {"definition not dominating a use",
       [](Verify& t) {
         std::int32_t late = t.DefineIn(1, 9);
         t.UseIn(2, {late});
       },
       15, "\nBad Liveness of variable 4 - def in 1, use in 2\n"},
      {"unexpected node end",
       [](Verify& t) {
         cg::KillTriade(t.P(), t.N(1).last);
         t.DefineIn(1, 5);
       },
       ir::o_assign, ""},
      {"successor count", [](Verify& t) { cg::NewArc(t.P(), 3, 1, 0, 0); }, 3, ""},
      {"o_for with three successors",
       [](Verify& t) {
         cg::KillTriade(t.P(), t.N(0).last);
         cg::PutTriadeLast(t.P(), t.Make(ir::o_for, ir::tc_int, 4, {0, 1, 1}), 0);
         cg::NewArc(t.P(), 0, 1, 0, 0);
       },
       15, ""},
      {"early node end",
       [](Verify& t) { cg::InsertTriadeBefore(t.P(), ir::NewTriadeInit(t.P(), 0, ir::o_goto, ir::tc_void, 0), t.add); }, 0,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Procedure();
    c.corrupt(*this);
    InfoCapture info;
    EXPECT_EQ(FailureCode([&] { cg::CheckCorrectness(P()); }), c.code);
    EXPECT_EQ(info.text, c.message);
  }
}

TEST_F(Verify, NodeEndsThatAreNotChecked) {
  const struct {
    const char* name;
    std::function<void(Verify&)> change;
  } cases[] = {
      {"o_call", [](Verify& t) { cg::PutTriadeLast(t.P(), ir::NewTriadeInit(t.P(), 0, ir::o_call, ir::tc_void, 0), 1); }},
      {"o_case", [](Verify& t) { cg::PutTriadeLast(t.P(), t.Make(ir::o_case, ir::tc_int, 4, {0}), 1); }},
      {"a non-returning call inside",
       [](Verify& t) {
         ir::Triade* call = ir::NewTriadeInit(t.P(), 0, ir::o_call, ir::tc_void, 0);
         call->flags |= ir::tf_noReturn;
         cg::PutTriadeFirst(t.P(), call, 1);
         cg::PutTriadeLast(t.P(), t.Make(ir::o_assign, ir::tc_int, 4, {0}), 1);
       }},
      {"o_for with one successor",
       [](Verify& t) {
         cg::PutTriadeLast(t.P(), t.Make(ir::o_for, ir::tc_int, 4, {0, 1, 1}), 1);
         cg::NewArc(t.P(), 1, 2, 0, 0);
       }},
      {"an empty node", [](Verify&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Build(3, {{0, 1}, {0, 2}});
    cg::KillTriade(P(), N(1).last);
    c.change(*this);
    EXPECT_EQ(cg::CheckCorrectness(P()), 0);
  }
}

TEST_F(Verify, OperandsOfKindNoneAndFiUsesAreNotChecked) {
  Procedure();
  ir::ReleaseVarUse(P(), add->params[0]);
  ir::ParNone(add->params[0]);
  // A fi may use a value its node's dominators do not define.
  std::int32_t late = DefineIn(1, 3);
  ir::UnlinkVarUse(P(), fi->params[0]);
  ir::ParVarUse(P(), fi->params[0], late);
  EXPECT_EQ(cg::CheckCorrectness(P()), 0);
}

TEST_F(Verify, LocalsLoadedBeforeAnyStore) {
  Procedure();
  auto local = [&](const char* name, std::uint64_t flags) {
    std::int32_t l = ir::NewLocal(P(), name != nullptr ? nc::StrOf(name) : nullptr, -1, 4);
    P().locals[static_cast<std::size_t>(l)].typeClass = ir::tc_int;
    P().locals[static_cast<std::size_t>(l)].size = 4;
    P().locals[static_cast<std::size_t>(l)].lflags = flags;
    return l;
  };
  std::int32_t early = local("early", 0), stored = local("stored", 0), param = local("param", ir::lf_param);
  std::int32_t unnamed = local(nullptr, 0);
  auto load = [&](std::int32_t n, std::int32_t l) {
    ir::Triade* t = ir::NewTriadeInit(P(), 1, ir::o_load, ir::tc_int, 4);
    ir::ParLocal(P(), t->params[0], l);
    ir::SetResultNewVar(P(), t);
    cg::InsertTriadeBefore(P(), t, N(n).last);
  };
  auto store = [&](std::int32_t n, std::int32_t l) {
    ir::Triade* t = ir::NewTriadeTagged(P(), 1, ir::o_store, ir::tag_local, ir::tc_int, 4);
    t->res = l;
    ir::ParVarUse(P(), t->params[0], a);
    cg::InsertTriadeBefore(P(), t, N(n).last);
  };
  load(0, early);
  store(1, stored);
  store(2, stored);
  load(3, stored);
  load(0, param);
  load(3, unnamed);
  InfoCapture info;
  EXPECT_EQ(cg::CheckCorrectness(P()), 2);
  EXPECT_EQ(info.text, "\nWrong o_load of local early\n\nWrong o_load of local tmp3\n");
  // A load in a handler entry is not counted.
  N(3).handlerEntry = true;
  info.text.clear();
  EXPECT_EQ(cg::CheckCorrectness(P()), 1);
}

TEST_F(Verify, InvariantCheckerFindsWhatTheVerifierTakesForGranted) {
  const struct {
    const char* name;
    std::function<void(Verify&)> corrupt;
    const char* text;
  } cases[] = {
      {"arc table", [](Verify& t) { t.P().arcs[2].to = 2; }, "successor 0 of node 1 (arc 2) does not match"},
      {"listed twice",
       [](Verify& t) {
         t.N(2).nSucc = 2;
         t.N(2).succArcs[1] = 3;
         t.N(2).succs[1] = 3;
       },
       "arc 3 (2 -> 3) is listed 2 times as a successor, 1 times as a predecessor"},
      {"triad node field", [](Verify& t) { t.add->node = 2; }, "says node 2"},
      {"previous link", [](Verify& t) { t.add->prev = nullptr; }, "wrong previous link"},
      {"use list misses a use", [](Verify& t) { ir::UnlinkVarUse(t.P(), t.use->params[0]); }, "missing from its use list"},
      {"use of a killed triad",
       [](Verify& t) { cg::UnlinkTriade(t.P(), t.use); }, "operand of no triad in the graph"},
      {"fi arity", [](Verify& t) { t.fi->params = ir::ParamArray(t.fi->params[0], 1); },
       "fi 3.0 has 1 operands for 2 predecessors"},
      {"free variable in use",
       [](Verify& t) {
         t.P().vars[static_cast<std::size_t>(t.a)].nextFree = -2;
       },
       "is free but still used"},
      // The sum's operands renewed by a copy appended (a, a), then a claim
      // of the mark made false behind the mark's back.
      {"renewed operand with a position",
       [](Verify& t) {
         ir::AppendParamCopy(t.P(), t.add, 0);
         cg::CheckInvariants(t.P());
         t.add->params[1]->pos = xiEnv::TPOS(7, 0, 1);
       },
       "operand 1 of triad 0.1 is marked renewed but has a position or a last-use mark"},
      {"renewed operand with a last-use mark",
       [](Verify& t) {
         ir::AppendParamCopy(t.P(), t.add, 0);
         t.add->params[0]->lastUse = 1;
       },
       "operand 0 of triad 0.1 is marked renewed but has a position or a last-use mark"},
      {"renewed operands behind another use",
       [](Verify& t) {
         ir::AppendParamCopy(t.P(), t.add, 0);
         t.UseIn(1, {t.a});
         EXPECT_FALSE(t.add->params.Renewed());
         cg::CheckInvariants(t.P());
         t.add->params.SetRenewed(true);
       },
       "operand 1 of triad 0.1 is marked renewed but its use is not in front of the list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Procedure();
    c.corrupt(*this);
    try {
      cg::CheckInvariants(P());
      ADD_FAILURE() << "not found";
    } catch (const nc::InternalFailure& f) {
      EXPECT_EQ(f.code(), 15);
      EXPECT_NE(std::string(f.what()).find(c.text), std::string::npos) << f.what();
    }
  }
}

}  // namespace
