// Shared set-up of the instruction-selection tests: a fresh procedure on
// the optimiser tests' locals, the x86 hooks bound, the stand-ins of the
// x86 rules and the register allocator reset (and recording), and helpers
// that build trees by hand, label them and read their cost and rule rows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/Emit.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/util/Str.h"
#include "natcomp/x86/BurgTables.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Iselect_I.h"
#include "natcomp/x86/Polymorph.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/reg386.h"
#include "natcomp/x86/tests/MachineFixture.h"
#include "natcomp/x86/tests/StandIns.h"

namespace x86_test {

using RDefs::TREE;

class SelectTest : public MachineTest {
public:
  void SetUp() override {
    MachineTest::SetUp();
    Polymorph::Init();
    r386::StandIn::Reset();
    r386::StandIn::Activate(P(), true);
    reg386::StandIn::Reset();
    RDefs::ForgetTrees(P());
    // No colouring results of an earlier procedure.
    Color::ResetAfterProc();
    Color::ColorOf(P()).liveIn.clear();
    Color::ColorOf(P()).liveOut.clear();
    Color::ColorOf(P()).interference.clear();
    Color::ColorOf(P()).homes.clear();
    Color::ColorOf(P()).clusters.clear();
    Color::ColorOf(P()).clusterCount = 0;
    Color::ColorOf(P()).coloured = 0;
    r386::Emitter(P()) = &r386::Trial(P());
    reg386::Regs(P()).finalPass = false;
    reg386::Regs(P()).redoNeeded = false;
    reg386::Regs(P()).allowedRegs = reg386::Regs(P()).defaultRegs = 0xEF;
    reg386::ClearNodeState(P());
    Iselect_I::Selection(P()).recordSelection = false;
  }
  void TearDown() override {
    RDefs::ForgetTrees(P());
    r386::Code(P()).layout.nodes.clear();
    r386::StandIn::Reset();
    r386::StandIn::Activate(P(), false);
    reg386::StandIn::Reset();
    Color::ColorOf(P()).coloured = -1;
    MachineTest::TearDown();
  }

  // The location table for every variable made so far: register
  // candidates without register, or the kinds given.
  void Locations() { RDefs::Trees(P()).locations.assign(static_cast<std::size_t>(P().nVars), RDefs::Location{}); }
  RDefs::Location& Loc(std::int32_t v) { return RDefs::Loc(P(), v); }

  // A leaf for operand q, of q's size.
  TREE* Leaf(ir::Param* q) {
    TREE* t = RDefs::NewTreeNode(P());
    t->op = ir::o_leaf;
    t->operand = q;
    t->size = q->size;
    return t;
  }
  // The tree of triad x with its kids.
  TREE* Tree(ir::Triade* x, TREE* k0 = nullptr, TREE* k1 = nullptr, std::uint8_t op = 0) {
    TREE* t = RDefs::NewTreeNode(P());
    t->op = op != 0 ? op : x->op;
    t->triad = x;
    t->size = x->resSize;
    t->kid[0] = k0;
    t->kid[1] = k1;
    for (TREE* k : t->kid)
      if (k != nullptr) k->parent = t;
    return t;
  }
  // A leaf of operand k of x.
  TREE* LeafOf(ir::Triade* x, std::int32_t k) { return Leaf(x->params[k]); }

  void Label(TREE* t) { Iselect_I::LabelTree(P(), t); }

  // "nt:rule/cost" for every derivable nonterminal, in number order.
  static std::string Row(const TREE* t) {
    static const char* const names[] = {"none", "stmt", "reg", "ri", "rmi", "mem", "base",
                                        "index", "addr", "val", "freg", "imm", "unused"};
    std::string s;
    for (int nt = 1; nt < RDefs::kNonterminals; ++nt) {
      if (t->cost[nt] >= RDefs::kImpossible) continue;
      s += std::string(s.empty() ? "" : " ") + names[nt] + ":" + std::to_string(t->rule[nt]) + "/" +
           std::to_string(t->cost[nt]);
    }
    return s;
  }
};

}  // namespace x86_test
