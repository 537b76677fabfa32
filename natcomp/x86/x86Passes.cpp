// The x86 back end's passes and the emission services in the pass table:
// each installs itself from its own module's initialiser, which Init runs.
#include "natcomp/x86/x86Passes.h"

#include "natcomp/emit/CodeFace.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/emit/Options.h"
#include "natcomp/triadopt/optPasses.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Multialloc.h"
#include "natcomp/x86/PrepGen_I.h"
#include "natcomp/x86/Polymorph.h"

namespace x86Passes {

void Init() {
  NC_INIT_ONCE();
  optPasses::Init();
  // The emission services install themselves.
  Options::Init();
  ObjNames::Init();
  CodeFace::Init();
  // The passes install themselves.
  Multialloc::Init();
  PrepGen_I::Init();
  Color::Init();
  Polymorph::Init();
}

}  // namespace x86Passes
