// The passes of a compilation that the driver calls through a record: the
// translation of a class's methods into the tree, and the set-up commands
// of the tree optimiser and of the x86 code generator.
//
// The code generator is still the small stand-in of
// natcomp/model/pcStandIns.h; the translator and the tree optimiser are
// the real ones.  When the code generator lands, its entry in
// xcJIT_standins.cpp is pointed at it (and the record gives way to direct
// calls).  Tests may replace an entry to make a pass fail on purpose.
//
// Every other pass (the bytecode front end: class building and loading,
// class preparation, per-class processing, the descriptor and import
// utilities) is called directly.
#pragma once

#include <cstdint>

namespace xcJIT {

struct Passes {
  void (*SetCodeGenerator)();                // makes the x86 code generator (opCode.Set)
  void (*SetTreeOptimiser)();                // pcConst.Set
  void (*TranslateClass)(std::int32_t mno);  // translation of the class's methods
};

extern Passes passes;

}  // namespace xcJIT
