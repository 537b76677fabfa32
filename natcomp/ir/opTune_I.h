// The x86 answers to the tuning questions of opTune, installed as the
// current tuning object when the module starts.  The extended floating type
// of x86 has 10 bytes.
#pragma once

#include <cstdint>

#include "natcomp/ir/opTune.h"

namespace opTune_I {

class Rec : public opTune::opTune_IDB_Rec {
public:
  Rec() { extSize = 10; }

  // FALSE for sizes 2 and 4 when v is 2, 4 or 8 (an address mode scales
  // by them for free); TRUE otherwise.
  bool ReduceMulByConst(pcK::value_rec* v, std::uint8_t cls, std::uint8_t size) override;
  // Shifts and additions pay off for few one bits: never for a negative v;
  // above 4 bytes only for a power of two; up to 4 bytes for fewer than 6
  // one bits, or with `space` for a power of two or two bits below 10.
  bool MulToShifts(pcK::value_rec* v, std::uint8_t cls, std::uint8_t size, bool space) override;
};

void Init();

}  // namespace opTune_I
