// The passes of the triad optimiser that the pass list calls, installed in
// the code generator's pass table (natcomp/codegen/PassTable.h): the
// passes that exist install themselves from their modules, whose
// initialisers this one runs first; the others are no-op stand-ins here
// until they land.
#pragma once

namespace optStandIns {

void Init();

}  // namespace optStandIns
