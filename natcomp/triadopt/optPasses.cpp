// The optimiser's passes in the pass table.
//
// Every pass of the optimiser installs itself from its own module's
// initialiser; Init runs those initialisers.
#include "natcomp/triadopt/optPasses.h"

#include "natcomp/ir/PassTable.h"
#include "natcomp/triadopt/Decompose.h"
#include "natcomp/triadopt/KillDead.h"
#include "natcomp/triadopt/Modify.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/util/Module.h"

namespace optPasses {

void Init() {
  NC_INIT_ONCE();
  // The passes install themselves.
  ssa::Init();
  KillDead::Init();
  Optimize::Init();
  Modify::Init();
  Decompose::Init();
}

}  // namespace optPasses
