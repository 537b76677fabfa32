// The passes still standing in (see xcJIT_standins.h).
#include "natcomp/driver/xcJIT_standins.h"

#include "natcomp/model/pcStandIns.h"
#include "natcomp/treeopt/pcConst.h"

namespace xcJIT {

Passes passes = {
    .SetCodeGenerator = pcStandIns::SetCode,       // stand-in until opCode.Set
    .SetTreeOptimiser = pcConst::Set,
    .TranslateClass = pcStandIns::TranslateClass,  // stand-in until the translator
};

}  // namespace xcJIT
