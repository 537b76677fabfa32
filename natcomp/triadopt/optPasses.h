// The passes of the triad optimiser that the pass list calls, installed in
// the pass table (natcomp/ir/PassTable.h) by their own modules, whose
// initialisers Init runs.
#pragma once

namespace optPasses {

void Init();

}  // namespace optPasses
