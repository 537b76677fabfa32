#include "natcomp/x86/Polymorph.h"

#include "natcomp/ir/opTune_I.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/DAG_I.h"
#include "natcomp/x86/Iselect_I.h"
#include "natcomp/x86/PrepGen_I.h"
#include "natcomp/x86/RDefs_I.h"

namespace Polymorph {

void Init() {
  NC_INIT_ONCE();
  RDefs_I::Init();
  Iselect_I::Init();
  opTune_I::Init();
  PrepGen_I::Init();
  DAG_I::Init();
}

}  // namespace Polymorph
