// x87 instruction sequences: constants, exponential, partial remainder,
// trigonometric operations with argument reduction, condition bits.
#include <cmath>
#include <limits>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/Emit.h"
#include "natcomp/emit/Options.h"
#include "natcomp/ir/Calc.h"
#include "natcomp/util/Fail.h"

namespace Emit {

namespace {

// x87 status bits in AH after fstsw ax.
constexpr std::uint8_t kC0 = 0x01, kC2 = 0x04, kC3 = 0x40;
}  // namespace

bool PreferSahf() {
  return (opAttrs::target.option_word & Options::kSpace) != 0 || opAttrs::target.target_cpu == Options::cpu_386 ||
         opAttrs::target.target_cpu == Options::cpu_PENTIUMPRO;
}

bool UseSahf(std::uint8_t mask, std::uint8_t cc) {
  return PreferSahf() && (mask == kC0 || mask == kC2 || mask == kC3) && (cc == cc_e || cc == cc_ne);
}

void GenFCondToFlags(SelfRec& e, std::uint8_t mask, std::uint8_t& cc) {
  bool s = UseSahf(mask, cc);
  if (s) {
    // The flag the bit lands in: C0 -> CF, C2 -> PF, C3 -> ZF.
    std::uint8_t f = mask == kC0 ? cc_b : mask == kC2 ? cc_p : cc_e;
    cc = cc == cc_ne ? f : InverseCond(f);
  }
  e.FStswAX();
  if (s) e.Sahf();
  else GenTestImm(e, AH, mask, 1);
}

std::int32_t SmallestRealSize(double v, std::int32_t size) {
  auto exactAsFloat = [](double x) {
    if (std::isnan(x)) return true;
    return std::fabs(x) <= static_cast<double>(std::numeric_limits<float>::max()) &&
           static_cast<double>(static_cast<float>(x)) == x;
  };
  switch (size) {
    case 4: return 4;
    case 8: return exactAsFloat(v) ? 4 : 8;
    case 10:
    case 12:
      // The constant is a 64-bit real already, so it is exact at 8 unless
      // it is out of range (an infinity keeps its size).
      if (exactAsFloat(v)) return 4;
      if (std::fabs(v) <= std::numeric_limits<double>::max()) return 8;
      return size;
    default: NC_FAIL(nc::kNoBranch);
  }
}

bool IsX87Constant(double v) { return (v == 0.0 && !std::signbit(v)) || v == 1.0; }

void GenFLoadConst(SelfRec& e, pcK::value_rec* value, std::int32_t size) {
  double v = nc::Nil(value)->get_longreal();
  if (!IsX87Constant(v)) e.FLdConst(value, SmallestRealSize(v, size));
  else if (v == 0.0) e.FOp(fx_fldz);
  else e.FOp(fx_fld1);
}

namespace {
// The reciprocal of v when v is a power of two whose reciprocal is a
// double too (0 else).  A quotient by v and the product by its reciprocal
// are then the same number before rounding (the x87's exponent range holds
// it), so they round alike, NaN, infinities, zeros and denormals included.
double ExactReciprocal(double v) {
  int e = 0;
  if (!std::isfinite(v) || v == 0.0 || std::fabs(std::frexp(v, &e)) != 0.5) return 0.0;
  double r = 1.0 / v;
  return std::isfinite(r) && r * v == 1.0 ? r : 0.0;
}
}  // namespace

void GenFArithConst(SelfRec& e, std::uint8_t op, pcK::value_rec* value, std::int32_t size) {
  double v = nc::Nil(value)->get_longreal();
  if (double r = op == f_div ? ExactReciprocal(v) : 0.0; r != 0.0) {
    // A multiplication costs less than a division.
    if (r == 2.0) e.FArithSt(f_add, 0);
    else e.FArithConst(f_mul, Calc::CalcRealConst(r, 8), SmallestRealSize(r, size == 4 ? 8 : size));
    return;
  }
  if (op == f_mul && v == 2.0) e.FArithSt(f_add, 0);
  else e.FArithConst(op, value, size);
}

void GenFArithSt(SelfRec& e, std::uint8_t op, std::int32_t i) { e.FArithSt(op, i); }
void GenFArithPop(SelfRec& e, std::uint8_t op, std::int32_t i) { e.FArithPop(op, i); }
void GenFLoad(SelfRec& e, const AddrMode& addr, std::int32_t size, bool noMerge) { e.FLdMem(addr, size, noMerge); }

void GenFloatToInt(SelfRec& e, bool isUnsigned, std::int32_t size) {
  NC_ASSERT_CODE(!isUnsigned && (size == 4 || size == 8), nc::kAssertBackEnd);
  e.FloatToIntTrunc(size);
}

void GenFAbs(SelfRec& e) { e.FOp(fx_fabs); }
void GenFNeg(SelfRec& e) { e.FOp(fx_fchs); }
void GenFXCH(SelfRec& e) { e.FOp(fx_fxch1); }

void GenFExp(SelfRec& e) {
  e.FOp(fx_fld1);
  e.FOp(fx_fldl2e);     // l2e, 1, x
  e.FArithSt(f_mul, 2);  // y = x * l2e
  e.FStSt(2);            // y, 1, y
  e.FOp(fx_fprem);       // f = y rem 1
  e.FOp(fx_f2xm1);       // 2^f - 1
  e.FArithPop(f_add, 1); // 2^f, y
  e.FOp(fx_fscale);      // 2^f * 2^trunc(y)
  e.FStpSt(1);
}

void GenFPremLoop(SelfRec& e, bool nearest) {
  e.FOp(nearest ? fx_fprem1 : fx_fprem);
  std::uint8_t cc = cc_ne;
  GenFCondToFlags(e, kC2, cc);  // C2 set: the reduction is incomplete
  e.JccRel(cc, PreferSahf() ? -7 : -9, false);
  e.FStpSt(1);
  --e.Code().x87Depth;
}

void GenReduce2Pi(SelfRec& e) {
  e.FOp(fx_fld1);
  e.FOp(fx_fldpi);
  e.FOp(fx_fscale);  // 2 pi
  e.FStpSt(1);
  e.FOp(fx_fxch1);   // x, 2 pi
  ++e.Code().x87Depth;
  GenFPremLoop(e, true);
}

void GenFTrig(SelfRec& e, std::uint8_t b) {
  e.FOp(b);
  std::uint8_t cc = cc_e;
  GenFCondToFlags(e, kC2, cc);  // taken when C2 is clear: the operation succeeded
  e.JccRel(cc, PreferSahf() ? 21 : 23, false);
  GenReduce2Pi(e);
  e.FOp(b);
}

}  // namespace Emit
