// Shared set-up of the lowering tests: the passes of the pass list from
// FOR-loop unrolling to the lowering of high-level triads, in the order and
// under the options the code generator runs them, with the verifier after
// each; and the rows that the JVM printed for the Java fixtures.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/triadopt/Decompose.h"
#include "natcomp/triadopt/KillDead.h"
#include "natcomp/triadopt/Modify.h"
#include "natcomp/triadopt/tests/ProgramFixture.h"

namespace lower_test {

// How the pass list runs: with or without UnrollFors (off under SPACE or
// "nounrolls"), with or without the optimising passes (NOOPTIMIZE).
struct Mode {
  const char* name;
  bool unroll;
  bool optimize;
};
inline constexpr Mode kModes[] = {
    {"unrolled", true, true}, {"nounrolls", false, true}, {"NOOPTIMIZE", true, false},
    {"NOOPTIMIZE nounrolls", false, false}};

inline constexpr std::uint32_t kNoOptimize = 0x20;

// The rows of one file the JVM printed, split into words.
inline std::vector<std::vector<std::string>> JavaRows(const std::string& file) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(std::string(NC_LOWER_ROWS_DIR) + "/" + file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

class LowerTest : public triadopt_test::ProgramTest {
public:
  void SetUp() override {
    ProgramTest::SetUp();
    Modify::Init();
    Decompose::Init();
    savedOptions = opAttrs::target.option_word;
  }
  void TearDown() override {
    opAttrs::target.option_word = savedOptions;
    ProgramTest::TearDown();
  }

  // The passes from UnrollFors to Decompose.Do on the procedure built
  // before SSA form.
  void Lower(const Mode& mode, bool loops = true) {
    opAttrs::target.option_word = mode.optimize ? 0 : kNoOptimize;
    ControlGraph::KillUnreachableNodes(P(), false);
    if (mode.unroll) {
      Modify::UnrollFors(P());
      Verify("UnrollFors");
    }
    ToSSA();
    ssa::FreeLiveAtTop(P());
    if (mode.optimize) {
      KillDead::KillDeadCode(P());
      Verify("KillDeadCode");
    }
    Modify::Decompose(P());
    Verify("Modify.Decompose");
    if (mode.optimize) {
      KillDead::KillDeadCode(P());
      if (loops) {
        Modify::OptimizeLoops(P());
        Verify("OptimizeLoops");
      }
      KillDead::KillDeadCode(P());
      Verify("KillDeadCode after OptimizeLoops");
    }
    Decompose::Do(P());
    ControlGraph::FindDominators(P());
    Verify("Decompose.Do");
  }

  // The number of triads of the opcode in the procedure.
  std::int32_t Count(std::uint8_t op) {
    std::int32_t k = 0;
    for (std::int32_t n = 0; n < P().nNodes; ++n) {
      if (!N(n).alive) continue;
      for (ir::Triade* t = N(n).first; t != nullptr; t = t->next) k += t->op == op ? 1 : 0;
    }
    return k;
  }
  // The triads of the opcode, in node order.
  std::vector<ir::Triade*> All(std::uint8_t op) {
    std::vector<ir::Triade*> out;
    for (std::int32_t n = 0; n < P().nNodes; ++n) {
      if (!N(n).alive) continue;
      for (ir::Triade* t = N(n).first; t != nullptr; t = t->next)
        if (t->op == op) out.push_back(t);
    }
    return out;
  }

  // Node n ends with `end` and goes to the given successors.
  ir::Triade* End(std::int32_t n, ir::Triade* end, std::initializer_list<std::int32_t> succs) {
    for (std::int32_t s : succs) ControlGraph::NewArc(P(), n, s, 1, 0);
    return Put(n, end);
  }
  ir::Triade* Ret(std::int32_t n, std::int32_t value) {
    ir::Triade* t = Plain(ir::o_ret, 1);
    Const(t->params[0], value);
    return Put(n, t);
  }
  void Nodes(std::int32_t k) {
    for (std::int32_t i = 0; i < k; ++i) ControlGraph::AddNode(P());
  }

  std::uint32_t savedOptions = 0;
};

}  // namespace lower_test
