#include "natcomp/x86/RDefs_D.h"

#include "natcomp/util/Module.h"

namespace RDefs_D {

void Init() {
  NC_INIT_ONCE();
  Emit::Init();
}

}  // namespace RDefs_D
