// The proofs are sound: on random programs in SSA form and their runs, no
// execution contradicts a TRUE answer of the relation proofs, of
// UnchangedSince or of IsDeadStore, nor a FALSE answer of MayDepend.
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "natcomp/ir/irDump.h"
#include "natcomp/triadopt/Analysis.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/triadopt/tests/ProgramFixture.h"

namespace triadopt_test {
namespace {

class ProofSoundness : public ProgramTest {};

enum Relation { kLe, kLt, kNe, kEq };

struct Claim {
  ir::Triade* ctx;
  ir::Param* a;
  ir::Param* b;
  Relation rel;
};

bool Holds(Relation rel, std::int32_t x, std::int32_t y) {
  switch (rel) {
    case kLe: return x <= y;
    case kLt: return x < y;
    case kNe: return x != y;
    default: return x == y;
  }
}

std::vector<interp::Input> Inputs() { return RandomProgramInputs({0, 1, 5, -3, 17, 40}); }

std::vector<ir::Triade*> Triads(ir::Proc& p) {
  std::vector<ir::Triade*> out;
  for (std::int32_t n = 0; n < p.nNodes; ++n)
    if (p.nodes[static_cast<std::size_t>(n)].alive)
      for (ir::Triade* t = p.nodes[static_cast<std::size_t>(n)].first; t != nullptr; t = t->next)
        if (t->op != ir::o_fi) out.push_back(t);
  return out;
}

TEST_F(ProofSoundness, NoRunContradictsAProof) {
  std::int32_t relationClaims = 0, unchangedClaims = 0, deadClaims = 0, independentClaims = 0;
  for (int seed = 0; seed < 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Fresh();
    StandardLocals();
    std::mt19937 rng(static_cast<std::uint32_t>(seed * 104729 + 11));
    RandomProgram(*this, rng, seed % 3 == 0).Build(3 + seed % 6);
    ControlGraph::KillUnreachableNodes(P(), false);
    if (!UsableRuns(P(), Inputs())) continue;
    ToSSA();
    ssa::FreeLiveAtTop(P());
    ControlGraph::FindDominators(P());
    ControlGraph::FindArcsDominators(P());
    std::string program = irDump::Render(P(), 's', "soundness");

    // Relations between the int variables and a few constants, at every triad.
    std::vector<ir::Param*> operands;
    for (std::int32_t v = 0; v < P().nVars; ++v) {
      const ir::Triade* d = P().vars[static_cast<std::size_t>(v)].def;
      if (d == nullptr || d->resClass != ir::tc_int || d->resSize != 4) continue;
      ir::Param* q = nullptr;
      ir::NewParam(P(), q);
      ir::ParVar(P(), q, v, false, 0);
      operands.push_back(q);
    }
    std::shuffle(operands.begin(), operands.end(), rng);
    if (operands.size() > 10) operands.resize(10);
    for (std::int32_t c : {0, 1, 5, 12, 21, -3}) {
      ir::Param* q = nullptr;
      ir::NewParam(P(), q);
      Const(q, c);
      operands.push_back(q);
    }
    std::vector<ir::Triade*> triads = Triads(P());
    std::map<const ir::Triade*, std::vector<Claim>> claims;
    std::size_t claimCount = 0;
    const Analysis::Prover provers[] = {Analysis::ProveRelation, Analysis::ProveRelation2, Analysis::ProveRelation3,
                                        Analysis::ProveEqual};
    for (ir::Triade* ctx : triads)
      for (ir::Param* a : operands)
        for (ir::Param* b : operands)
          for (int r = 0; r < 4; ++r)
            if (a != b && provers[r](P(), a, b, ir::tc_int, 4, ctx)) {
              claims[ctx].push_back({ctx, a, b, static_cast<Relation>(r)});
              ++claimCount;
            }

    // UnchangedSince of what a memory read reads, since a triad that dominates it.
    std::map<const ir::Triade*, std::vector<ir::Triade*>> unchanged;  // by the reading triad
    std::size_t unchangedCount = 0;
    for (ir::Triade* a : triads) {
      if ((a->op != ir::o_load && a->op != ir::o_loadmem) || a->readSet == nullptr) continue;
      for (ir::Triade* t : triads) {
        if (t == a || !ControlGraph::TriadeDominates(P(), t, a)) continue;
        if (t->op == ir::o_storemem && t->params[1]->kind == ir::pk_intconst) continue;  // the same-constant rule
        if (Optimize::UnchangedSince(P(), t, a, a->readSet)) {
          unchanged[a].push_back(t);
          ++unchangedCount;
        }
      }
    }
    // IsDeadStore of every store through memory.
    std::set<const ir::Triade*> dead;
    for (ir::Triade* s : triads)
      if (s->op == ir::o_storemem && s->writeSet != nullptr && Optimize::IsDeadStore(P(), s, s->writeSet)) dead.insert(s);
    // MayDepend of two memory accesses of one node.
    std::vector<std::tuple<ir::Triade*, ir::Triade*, bool, bool>> independent;
    for (ir::Triade* x : triads)
      for (ir::Triade* y : triads) {
        if (x == y || x->node != y->node) continue;
        for (bool xr : {true, false})
          for (bool yr : {true, false}) {
            BitVect::BitVect sx = xr ? x->readSet : x->writeSet;
            BitVect::BitVect sy = yr ? y->readSet : y->writeSet;
            if (sx == nullptr || sy == nullptr) continue;
            if (!Optimize::MayDepend(P(), x, y, sx, sy)) independent.emplace_back(x, y, xr, yr);
          }
      }
    relationClaims += static_cast<std::int32_t>(claimCount);
    unchangedClaims += static_cast<std::int32_t>(unchangedCount);
    deadClaims += static_cast<std::int32_t>(dead.size());
    independentClaims += static_cast<std::int32_t>(independent.size());

    for (const interp::Input& in : Inputs()) {
      std::int64_t step = 0;
      std::map<const ir::Triade*, std::int64_t> ran;
      std::map<std::int64_t, std::int64_t> writtenAt;
      std::map<std::int64_t, const ir::Triade*> writer;
      std::map<const ir::Triade*, std::set<std::int64_t>> readBytes, writtenBytes;
      interp::Watch watch;
      watch.beforeTriad = [&](const ir::Triade* t, const interp::ValueOf& value) {
        ran[t] = ++step;
        const ir::NodeType& node = P().nodes[static_cast<std::size_t>(t->node)];
        const ir::Triade* first = node.first;
        while (first != nullptr && first->op == ir::o_fi) first = first->next;
        if (t == first)
          for (const ir::Triade* u = first; u != nullptr; u = u->next) {
            readBytes.erase(u);
            writtenBytes.erase(u);
          }
        auto here = claims.find(t);
        if (here == claims.end()) return;
        for (const Claim& c : here->second) {
          auto x = value(c.a), y = value(c.b);
          if (!x || !y) continue;
          EXPECT_TRUE(Holds(c.rel, static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y)))
              << "relation " << c.rel << " of " << static_cast<std::int32_t>(*x) << " and "
              << static_cast<std::int32_t>(*y) << " at triad " << t->node << "." << ControlGraph::TriadeIndex(t)
              << "\n" << program;
        }
      };
      auto read = [&](const ir::Triade* t, std::int64_t byte) {
        readBytes[t].insert(byte);
        auto w = writer.find(byte);
        if (w != writer.end() && dead.count(w->second) != 0)
          ADD_FAILURE() << "the byte of the dead store " << w->second->node << "."
                        << ControlGraph::TriadeIndex(w->second) << " is read" << (t == nullptr ? " at the end" : "")
                        << "\n" << program;
        auto since = t == nullptr ? unchanged.end() : unchanged.find(t);
        if (since == unchanged.end()) return;
        for (const ir::Triade* from : since->second) {
          if (ran.count(from) == 0) continue;
          auto at = writtenAt.find(byte);
          if (at != writtenAt.end() && at->second > ran[from])
            ADD_FAILURE() << "memory changed since " << from->node << "." << ControlGraph::TriadeIndex(from)
                          << " before " << t->node << "." << ControlGraph::TriadeIndex(t) << "\n" << program;
        }
      };
      watch.access = [&](const ir::Triade* t, std::int64_t addr, std::int32_t size, bool write) {
        for (std::int64_t b = addr; b < addr + size; ++b) {
          if (write) {
            writtenAt[b] = step;
            writer[b] = t;
            writtenBytes[t].insert(b);
          } else {
            read(t, b);
          }
        }
        for (const auto& [x, y, xr, yr] : independent) {
          if (x != t && y != t) continue;
          const auto& fx = (xr ? readBytes : writtenBytes)[x];
          const auto& fy = (yr ? readBytes : writtenBytes)[y];
          for (std::int64_t b : fx)
            if (fy.count(b) != 0) {
              ADD_FAILURE() << "triads " << x->node << "." << ControlGraph::TriadeIndex(x) << " and " << y->node << "."
                            << ControlGraph::TriadeIndex(y) << " touch byte " << b << " although independent\n"
                            << program;
              break;
            }
        }
      };
      watch.atEnd = [&] {
        for (std::int32_t l = 0; l < P().nLocals; ++l)
          if (ir::IsOuterLocal(P(), l))
            for (std::int32_t i = 0; i < P().locals[static_cast<std::size_t>(l)].size; ++i)
              read(nullptr, interp::HomeOf(P(), l) + i);
      };
      interp::Input run = in;
      run.watch = &watch;
      interp::Run(P(), run);
      if (HasFailure()) return;
    }
  }
  // The proofs were put to the test.
  EXPECT_GT(relationClaims, 1000);
  EXPECT_GT(unchangedClaims, 10);
  EXPECT_GT(deadClaims, 5);
  EXPECT_GT(independentClaims, 10);
}

}  // namespace
}  // namespace triadopt_test
