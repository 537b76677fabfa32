#include "natcomp/env/xcVersion.h"

#include "natcomp/util/Module.h"

namespace xcVersion {

void Init() { NC_INIT_ONCE(); }

}  // namespace xcVersion
