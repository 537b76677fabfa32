#include "natcomp/ir/opTune_I.h"

#include "natcomp/ir/Calc.h"
#include "natcomp/util/Module.h"

namespace opTune_I {

bool Rec::ReduceMulByConst(pcK::value_rec* v, std::uint8_t cls, std::uint8_t size) {
  if (size != 2 && size != 4) return true;
  return !(Calc::CalcCompareInt(pcK::sb_equ, v, 2, cls, size) ||
           Calc::CalcCompareInt(pcK::sb_equ, v, 4, cls, size) ||
           Calc::CalcCompareInt(pcK::sb_equ, v, 8, cls, size));
}

bool Rec::MulToShifts(pcK::value_rec* v, std::uint8_t cls, std::uint8_t size, bool space) {
  if (Calc::CalcIsNeg(v, size)) return false;
  std::int16_t ones = Calc::CalcBitCount(v, size);
  if (size > 4) return ones == 1;
  if (space) {
    if (ones == 1) return true;
    return ones == 2 && Calc::CalcCompareInt(pcK::sb_lss, v, 10, cls, size);
  }
  return ones < 6;
}

void Init() {
  NC_INIT_ONCE();
  opTune::Init();
  Calc::Init();
  opTune::Install(nc::New<Rec>());
}

}  // namespace opTune_I
