// The passes of a compilation that do not exist yet: the translation of a
// class's methods into the tree, and the set-up commands of the tree
// optimiser and of the x86 code generator.
//
// The driver calls them only through `passes`, which points at the small
// stand-ins of natcomp/model/pcStandIns.h: nothing is translated,
// optimised or generated.  When one of these passes lands, its entry in
// xcJIT_standins.cpp is pointed at the real one (and, once all three have
// landed, the record gives way to direct calls).  Tests may replace an
// entry to make a pass fail on purpose.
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
