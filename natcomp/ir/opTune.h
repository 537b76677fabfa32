// Target tuning decisions of the triad optimiser.
//
// Two target-dependent questions are asked through an interface object so
// that the optimiser stays target-neutral: whether a multiplication by a
// constant in a loop is worth strength reduction, and whether a
// multiplication by a constant should become shifts and additions (the
// asker says whether code size comes first, the option SPACE).  The
// object also gives the size of the target's extended floating type.  The
// base object answers neither question (an internal failure); the x86
// companion (opTune_I) replaces it at start-up.
#pragma once

#include <cstdint>

#include "natcomp/model/pcK.h"
#include "natcomp/util/Heap.h"

namespace opTune {

class opTune_IDB_Rec : public nc::Managed {
public:
  std::uint8_t extSize = 255;  // bytes of the extended floating type; 255 none

  // Slot 0: strength-reduce a multiplication by v of the class and size?
  virtual bool ReduceMulByConst(pcK::value_rec* v, std::uint8_t cls, std::uint8_t size);
  // Slot 1: turn a multiplication by v into shifts and additions, with
  // code size first when `space`?
  virtual bool MulToShifts(pcK::value_rec* v, std::uint8_t cls, std::uint8_t size, bool space);
};

// The current tuning object: the base one until the x86 companion starts.
opTune_IDB_Rec* Current();
void Install(opTune_IDB_Rec* tune);

void Init();

}  // namespace opTune
