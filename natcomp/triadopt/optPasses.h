// The passes of the triad optimiser that the pass list calls, installed in
// the code generator's pass table (natcomp/codegen/PassTable.h) by their
// own modules, whose initialisers Init runs.
#pragma once

namespace optPasses {

void Init();

}  // namespace optPasses
