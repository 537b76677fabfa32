// No-op stand-ins for the optimiser's passes that do not exist yet.
//
// Each stand-in is two lines: its function and its Install line.  When the
// real pass lands, delete both and install the pass from its own module's
// initialiser (and run that initialiser from Init below).
#include "natcomp/triadopt/optStandIns.h"

#include "natcomp/codegen/PassTable.h"
#include "natcomp/triadopt/KillDead.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/util/Module.h"

namespace optStandIns {

namespace {

// FOR lowering, loop transformations and the lowering of high-level triads.
void UnrollFors(ir::Proc&) {}
void ModifyDecompose(ir::Proc&) {}
void OptimizeLoops(ir::Proc&) {}
void DecomposeInit(ir::Proc&) {}
void DecomposeDo(ir::Proc&) {}
void InsertNodes(ir::Proc&) {}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  // The passes that exist install themselves.
  ssa::Init();
  KillDead::Init();
  Optimize::Init();

  using PassTable::Install;
  PassTable::Passes& p = PassTable::passes;

  Install(p.UnrollFors, UnrollFors);
  Install(p.ModifyDecompose, ModifyDecompose);
  Install(p.OptimizeLoops, OptimizeLoops);
  Install(p.DecomposeInit, DecomposeInit);
  Install(p.DecomposeDo, DecomposeDo);
  Install(p.InsertNodes, InsertNodes);
}

}  // namespace optStandIns
