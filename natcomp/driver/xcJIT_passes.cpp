// The passes the driver calls through a record (see xcJIT_passes.h).
#include "natcomp/driver/xcJIT_passes.h"

#include "natcomp/translate/ControlFlow.h"
#include "natcomp/treeopt/pcConst.h"

namespace xcJIT {

Passes passes = {
    .SetTreeOptimiser = pcConst::Set,
    .TranslateClass = ControlFlow::TranslateClass,
};

}  // namespace xcJIT
