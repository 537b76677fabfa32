// The optimiser's passes in the pass table.
//
// Every pass of the optimiser exists and installs itself from its own
// module's initialiser; Init runs those initialisers.  A pass that is
// missing again gets a no-op stand-in here: its function and its Install
// line.
#include "natcomp/triadopt/optStandIns.h"

#include "natcomp/codegen/PassTable.h"
#include "natcomp/triadopt/Decompose.h"
#include "natcomp/triadopt/KillDead.h"
#include "natcomp/triadopt/Modify.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/util/Module.h"

namespace optStandIns {

void Init() {
  NC_INIT_ONCE();
  // The passes install themselves.
  ssa::Init();
  KillDead::Init();
  Optimize::Init();
  Modify::Init();
  Decompose::Init();
}

}  // namespace optStandIns
