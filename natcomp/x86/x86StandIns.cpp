// No-op stand-ins for the x86 passes that do not exist yet.
//
// Each stand-in is two lines: its function and its Install line.  When the
// real pass lands, delete both and install the pass from its own module's
// initialiser (and run that initialiser from Init below).
#include "natcomp/x86/x86StandIns.h"

#include "natcomp/emit/CodeFace.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/emit/Options.h"
#include "natcomp/triadopt/optStandIns.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Multialloc.h"
#include "natcomp/x86/PrepGen_I.h"
#include "natcomp/x86/Polymorph.h"

namespace x86StandIns {

void Init() {
  NC_INIT_ONCE();
  optStandIns::Init();
  // The emission services install themselves.
  Options::Init();
  ObjNames::Init();
  CodeFace::Init();
  // The passes that exist install themselves.
  Multialloc::Init();
  PrepGen_I::Init();
  Color::Init();
  Polymorph::Init();
}

}  // namespace x86StandIns
