// The passes of a compilation that the driver calls through a record: the
// translation of a class's methods into the tree and the set-up command of
// the tree optimiser.  Tests may replace an entry to make a pass fail on
// purpose.
//
// Every other pass (the bytecode front end: class building and loading,
// class preparation, per-class processing, the descriptor and import
// utilities, the x86 code generator made by opCode::Set) is called directly.
#pragma once

#include <cstdint>

namespace xcJIT {

struct Passes {
  void (*SetTreeOptimiser)();                // pcConst.Set
  void (*TranslateClass)(std::int32_t mno);  // translation of the class's methods
};

extern Passes passes;

}  // namespace xcJIT
