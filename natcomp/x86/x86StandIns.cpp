// No-op stand-ins for the x86 passes that do not exist yet.
//
// Each stand-in is two lines: its function and its Install line.  When the
// real pass lands, delete both and install the pass from its own module's
// initialiser (and run that initialiser from Init below).
#include "natcomp/x86/x86StandIns.h"

#include "natcomp/codegen/PassTable.h"
#include "natcomp/triadopt/optStandIns.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/PrepGen_I.h"
#include "natcomp/x86/Polymorph.h"

namespace x86StandIns {

namespace {

// Multiple-allocation optimisation.
void MultiallocOptimizeNew(ir::Proc&) {}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  optStandIns::Init();
  // The passes that exist install themselves.
  PrepGen_I::Init();
  Color::Init();
  Polymorph::Init();

  using PassTable::Install;
  PassTable::Passes& p = PassTable::passes;

  Install(p.MultiallocOptimizeNew, MultiallocOptimizeNew);
}

}  // namespace x86StandIns
