// The emitter the tests write through.  The compiler keeps the emitter in
// use per procedure and gives it to the checked instruction procedures; a
// test that drives an emitter or those procedures directly keeps its own
// here.
#pragma once

#include "natcomp/emit/Emit.h"

namespace Emit {

inline SelfRec* current = nullptr;
// The null emitter of the tests' trial rounds.
inline SelfRec testTrial{kTrialRounds};

}  // namespace Emit
