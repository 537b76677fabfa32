// The passes of register allocation and instruction selection that the
// code generator calls, installed in the pass table
// (natcomp/ir/PassTable.h) by their own modules.
// Init first runs the triad optimiser's and the emission side's
// installations, so that the driver runs this one initialiser to fill both
// tables.
#pragma once

namespace x86Passes {

void Init();

}  // namespace x86Passes
