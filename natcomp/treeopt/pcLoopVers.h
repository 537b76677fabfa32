// Loop versioning.
//
// pcLoopVers removes array bounds checks from FOR loops: for a loop whose
// body indexes arrays with the control variable plus or minus a constant,
// one run-time test before the loop proves that every such index stays
// inside its array for the whole trip range and that every reference on
// the access path is not NIL.  The loop is duplicated: the copy run when
// the test holds has those checks switched off, the other keeps them.
//
// The range tests are computed on 64-bit values, so that a bound near the
// limits of int cannot wrap into range.  An access through fields (such
// as this.a[i]) keeps its checks when the body calls something or holds a
// synchronized statement (either may replace the array); otherwise the
// check-free copy indexes a temporary that the test reads the array into
// once, so it indexes exactly the array whose length was tested.
#pragma once

#include "natcomp/model/pcK.h"

namespace pcLoopVers {

// Versions the FOR loops of the procedure; the chain of temporaries made
// (hoisted bounds and array references), or NIL.
pcK::object_rec* LoopVersioning(pcK::object_rec* proc);

// Installs LoopVersioning as the optimiser's loop-versioning hook.
void Init();

}  // namespace pcLoopVers
