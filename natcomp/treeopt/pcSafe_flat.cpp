// The flat-field check.
#include "natcomp/treeopt/pcSafe.h"

namespace pcSafe {

void CheckSafety(object_rec* module) { nc::Nil(module); }

}  // namespace pcSafe
