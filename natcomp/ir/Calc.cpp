#include "natcomp/ir/Calc.h"

#include <array>
#include <cfloat>
#include <cmath>

#include "natcomp/ir/ir.h"
#include "natcomp/ir/opTune.h"
#include "natcomp/model/pcO.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace Calc {

using pcK::struct_rec;
using pcK::value_rec;

namespace {

constexpr int kAssert = 100;
constexpr int kShared = 64;   // numbers 0 .. 64 are shared
constexpr int kSizes = 11;    // size index 0 .. 10

using SizeTable = std::array<value_rec*, kSizes>;

// Shared constants, made by InitConstants once for each generation of the
// object store (whose arena owns them) and target extended size.
std::array<SizeTable, kShared + 1> intConst{};
std::array<SizeTable, kShared + 1> cardConst{};
std::array<value_rec*, kShared + 1> zzConst{};
std::array<SizeTable, 2> boolConst{};  // [value][size]
SizeTable realZero{}, realOne{};
value_rec* rrZero = nullptr;
value_rec* rrOne = nullptr;
value_rec* nilConst = nullptr;
// Scratch values of the relation tests.
value_rec* relResult = nullptr;
value_rec* zzScratch = nullptr;
value_rec* realScratch = nullptr;
value_rec* longrealScratch = nullptr;
// The 8-byte unsigned type, which the standard types lack.
struct_rec* longlongcardType = nullptr;
// 2^0 .. 2^63 as 8-byte values.
std::array<value_rec*, 64> powersOfTwo{};
// What the constants above were made for; madeFor is false until then.
bool madeFor = false;
std::uint32_t madeGeneration = 0;
std::uint8_t madeExtSize = 0;

std::uint8_t ExtSize() { return opTune::Current()->extSize; }

value_rec* NewOf(struct_rec* type) { return nc::Nil(nc::Nil(pcK::value)->new_value(xiEnv::nullPos, nc::Nil(type))); }

std::uint8_t ClassOfMode(std::uint8_t mode) {
  switch (mode) {
    case pcK::ty_shortcard:
    case pcK::ty_cardinal:
    case pcK::ty_longcard:
    case pcK::ty_boolean:
    case pcK::ty_uchar:
    case pcK::ty_longlongcard: return ir::tc_unsigned;
    case pcK::ty_shortint:
    case pcK::ty_integer:
    case pcK::ty_longint:
    case pcK::ty_longlongint:
    case pcK::ty_char: return ir::tc_int;
    case pcK::ty_ZZ: return ir::tc_zz;
    case pcK::ty_real:
    case pcK::ty_longreal:
    case pcK::ty_ld_real: return ir::tc_float;
    case pcK::ty_complex:
    case pcK::ty_lcomplex: return ir::tc_cplx;
    case pcK::ty_AA:
    case pcK::ty_opaque:
    case pcK::ty_pointer:
    case pcK::ty_proctype: return ir::tc_ref;
    default: NC_FAIL(kAssert);
  }
}

std::int8_t SizeOfMode(std::uint8_t mode) {
  switch (mode) {
    case pcK::ty_shortcard:
    case pcK::ty_shortint: return 1;
    case pcK::ty_cardinal:
    case pcK::ty_integer: return 2;
    case pcK::ty_longcard:
    case pcK::ty_longint:
    case pcK::ty_real: return 4;
    case pcK::ty_longlongint:
    case pcK::ty_longreal:
    case pcK::ty_longlongcard: return 8;
    case pcK::ty_ZZ: return 0;
    case pcK::ty_ld_real: return static_cast<std::int8_t>(ExtSize());
    default: return 4;
  }
}

std::int16_t BitsOfMode(std::uint8_t mode) {
  switch (mode) {
    case pcK::ty_shortcard:
    case pcK::ty_shortint:
    case pcK::ty_char: return 8;
    case pcK::ty_cardinal:
    case pcK::ty_integer:
    case pcK::ty_uchar: return 16;
    case pcK::ty_longcard:
    case pcK::ty_longint: return 32;
    case pcK::ty_longlongint:
    case pcK::ty_ZZ:
    case pcK::ty_longlongcard: return 64;
    default: NC_FAIL(kAssert);
  }
}

bool IsSignedMode(std::uint8_t mode) {
  return mode == pcK::ty_shortint || mode == pcK::ty_integer || mode == pcK::ty_longint ||
         mode == pcK::ty_longlongint || mode == pcK::ty_ZZ;
}

std::uint8_t ModeOf(value_rec* v) { return nc::Nil(nc::Nil(v)->get_type())->mode; }

// May a value of class c1 and size s1 stand where c2 and s2 are required?
void CheckOperand(std::uint8_t c1, std::int32_t s1, std::uint8_t c2, std::int32_t s2) {
  bool ok;
  switch (c2) {
    case ir::tc_ref: ok = (c1 == ir::tc_int || c1 == ir::tc_ref) && s1 == 4; break;
    case ir::tc_zz: ok = c1 == ir::tc_int || c1 == ir::tc_unsigned || c1 == ir::tc_zz; break;
    case ir::tc_int:
    case ir::tc_unsigned: ok = (c1 == ir::tc_int || c1 == ir::tc_unsigned) && s1 == s2; break;
    case ir::tc_rr: ok = true; break;
    default: ok = c1 == c2 && s1 == s2; break;
  }
  NC_ASSERT_CODE(ok, kAssert);
}

void CheckValue(value_rec* v, std::uint8_t cls, std::uint8_t size) {
  CheckOperand(CalcTypeClass(v), CalcSize(v), cls, size);
}

void CheckOperands(value_rec* a, value_rec* b, std::uint8_t cls, std::uint8_t size) {
  CheckValue(a, cls, size);
  CheckValue(b, cls, size);
  switch (cls) {
    case ir::tc_int:
    case ir::tc_unsigned:
    case ir::tc_ref:
    case ir::tc_zz:
    case ir::tc_rr: break;
    default: NC_ASSERT_CODE(CalcTypeClass(a) == CalcTypeClass(b) && CalcSize(a) == CalcSize(b), kAssert);
  }
}

bool Relation(std::uint8_t op, value_rec* a, value_rec* b) {
  nc::Nil(relResult)->binary(op, nc::Nil(a), nc::Nil(b));
  return !relResult->is_zero();
}

std::uint32_t LowMask(std::int32_t bits) {
  NC_ASSERT_CODE(bits >= 1 && bits <= 32, kAssert);
  return bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

value_rec* Shared(const SizeTable& table, std::uint8_t size) { return table[nc::Idx<int>(size, kSizes)]; }

// The 96-bit two's-complement number of an integer value.
__int128 Wide(value_rec* v) {
  unsigned __int128 u = 0;
  for (std::int16_t i = 2; i >= 0; --i) u = (u << 32) | v->get_word(i);
  if ((u >> 95) & 1) u |= ~static_cast<unsigned __int128>(0) << 96;
  return static_cast<__int128>(u);
}

// Whether the exact result of a op b leaves the range of (cls, size).
bool Overflows(std::uint8_t op, std::uint8_t cls, std::uint8_t size, value_rec* a, value_rec* b) {
  if ((cls != ir::tc_int && cls != ir::tc_unsigned) || size > 8) return false;
  __int128 x = Wide(a);
  __int128 y = Wide(b);
  __int128 r;
  switch (op) {
    case pcK::sb_plus: r = x + y; break;
    case pcK::sb_minus: r = x - y; break;
    case pcK::sb_mul:
      // Operands of at most 64 bits: the product fits in 128 bits.
      r = x * y;
      break;
    default: return false;
  }
  int bits = 8 * size;
  if (cls == ir::tc_unsigned) return r < 0 || (bits < 128 && r >> bits != 0);
  __int128 lo = -(static_cast<__int128>(1) << (bits - 1));
  __int128 hi = (static_cast<__int128>(1) << (bits - 1)) - 1;
  return r < lo || r > hi;
}

}  // namespace

// ---------------------------------------------------------------------------
// Types

struct_rec* CalcTypeOf(std::uint8_t cls, std::uint8_t size) {
  switch (cls) {
    case ir::tc_int:
      switch (size) {
        case 1: return pcK::std_types.shortint_type;
        case 2: return pcK::std_types.integer_type;
        case 4: return pcK::std_types.longint_type;
        case 8: return pcK::std_types.longlongint_type;
        default: NC_FAIL(kAssert);
      }
    case ir::tc_unsigned:
      switch (size) {
        case 1: return pcK::std_types.shortcard_type;
        case 2: return pcK::std_types.cardinal_type;
        case 4: return pcK::std_types.longcard_type;
        case 8: return nc::Nil(longlongcardType);
        default: NC_FAIL(kAssert);
      }
    case ir::tc_float:
      if (size == 4) return pcK::std_types.real_type;
      if (size == 8) return pcK::std_types.longreal_type;
      NC_ASSERT_CODE(size == ExtSize(), kAssert);
      return pcK::std_types.ld_real_type;
    case ir::tc_ref:
      NC_ASSERT_CODE(size == 4, kAssert);
      return pcK::std_types.AA_type;
    default: NC_FAIL(kAssert);
  }
}

std::uint8_t CalcTypeClass(value_rec* v) { return ClassOfMode(ModeOf(v)); }
std::int8_t CalcSize(value_rec* v) { return SizeOfMode(ModeOf(v)); }

// ---------------------------------------------------------------------------
// Making constants

value_rec* CalcNewInt(std::int32_t x, std::uint8_t size) {
  value_rec* v = NewOf(CalcTypeOf(ir::tc_int, size));
  v->set_integer(x);
  return v;
}

value_rec* CalcNewCard(std::uint32_t x, std::uint8_t size) {
  value_rec* v = NewOf(CalcTypeOf(ir::tc_unsigned, size));
  v->set_cardinal(x);
  return v;
}

value_rec* CalcNewReal(double x, std::uint8_t size) {
  if (size == 4) {
    value_rec* v = NewOf(pcK::std_types.real_type);
    v->set_real(static_cast<float>(x));
    return v;
  }
  value_rec* v = NewOf(pcK::std_types.longreal_type);
  v->set_longreal(x);
  return v;
}

value_rec* CalcNewZZ(std::int32_t x) {
  value_rec* v = NewOf(pcK::std_types.ZZ_type);
  v->set_integer(x);
  return v;
}

value_rec* CalcNewRR(double x) {
  value_rec* v = NewOf(pcK::std_types.RR_type);
  v->set_longreal(x);
  return v;
}

value_rec* CalcNewNil() { return NewOf(pcK::std_types.AA_type); }

value_rec* CalcInt(std::int32_t x, std::uint8_t size) {
  if (x >= 0 && x <= kShared) return Shared(intConst[static_cast<std::size_t>(x)], size);
  return CalcNewInt(x, size);
}

value_rec* CalcCard(std::uint32_t x, std::uint8_t size) {
  if (x <= kShared) return Shared(cardConst[x], size);
  return CalcNewCard(x, size);
}

value_rec* CalcCardMasked(std::uint32_t x, std::uint8_t size) { return CalcCard(x & LowMask(8 * size), size); }
value_rec* CalcNewCardMasked(std::uint32_t x, std::uint8_t size) {
  return CalcNewCard(x & LowMask(8 * size), size);
}

value_rec* CalcSetRange(std::int32_t lo, std::int32_t hi, std::uint8_t size) {
  NC_ASSERT_CODE(lo >= 0 && lo <= hi && hi <= 31, kAssert);
  std::uint32_t bits = LowMask(hi + 1) & ~(lo == 0 ? 0u : LowMask(lo));
  return CalcNewCardMasked(bits, size);
}

// Only +0.0 is shared: -0.0 keeps its sign (1.0 / -0.0 is -Infinity).
value_rec* CalcRealConst(double x, std::uint8_t size) {
  if (x == 0.0 && !std::signbit(x)) return Shared(realZero, size);
  if (x == 1.0) return Shared(realOne, size);
  return CalcNewReal(x, size);
}

value_rec* CalcZZConst(std::int32_t x) {
  if (x >= 0 && x <= kShared) return zzConst[static_cast<std::size_t>(x)];
  return CalcNewZZ(x);
}

value_rec* CalcRRConst(double x) {
  if (x == 0.0 && !std::signbit(x)) return rrZero;
  if (x == 1.0) return rrOne;
  return CalcNewRR(x);
}

value_rec* CalcZero() { return nc::Nil(nilConst); }

value_rec* CalcBool(bool b, std::uint8_t size) { return Shared(boolConst[b ? 1 : 0], size); }

namespace {
// CalcMake and CalcNewValue differ only in taking shared values.
value_rec* MakeConstant(std::int32_t x, std::uint8_t cls, std::uint8_t size, bool shared) {
  switch (cls) {
    case ir::tc_int: return shared ? CalcInt(x, size) : CalcNewInt(x, size);
    case ir::tc_unsigned:
      return shared ? CalcCard(static_cast<std::uint32_t>(x), size) : CalcNewCard(static_cast<std::uint32_t>(x), size);
    case ir::tc_float: return shared ? CalcRealConst(x, size) : CalcNewReal(x, size);
    case ir::tc_ref:
      NC_ASSERT_CODE(x == 0, kAssert);
      return shared ? CalcZero() : CalcNewNil();
    case ir::tc_zz:
      NC_ASSERT_CODE(size == 0, kAssert);
      return shared ? CalcZZConst(x) : CalcNewZZ(x);
    case ir::tc_rr:
      NC_ASSERT_CODE(size == 0, kAssert);
      return shared ? CalcRRConst(x) : CalcNewRR(x);
    default: NC_FAIL(kAssert);
  }
}
}  // namespace

value_rec* CalcMake(std::int32_t x, std::uint8_t cls, std::uint8_t size) { return MakeConstant(x, cls, size, true); }
value_rec* CalcNewValue(std::int32_t x, std::uint8_t cls, std::uint8_t size) {
  return MakeConstant(x, cls, size, false);
}

// ---------------------------------------------------------------------------
// Folding

value_rec* CalcArith(std::uint8_t op, std::uint8_t cls, std::uint8_t size, value_rec* a, value_rec* b,
                     bool* overflow) {
  if (op == pcK::sb_shl || op == pcK::sb_shr || op == pcK::sb_sar) CheckValue(a, cls, size);
  else CheckOperands(a, b, cls, size);
  std::uint8_t resClass = cls == ir::tc_ref ? std::uint8_t{ir::tc_int} : cls;
  value_rec* r = CalcNewValue(0, resClass, size);
  if (overflow != nullptr) *overflow = Overflows(op, resClass, size, a, b);
  bool division = op == pcK::sb_div || op == pcK::sb_mod || op == pcK::sb_rem || op == pcK::sb_slash;
  if (division && resClass != ir::tc_float && nc::Nil(b)->is_zero()) return r;
  r->binary(op, a, b);
  return r;
}

value_rec* CalcBinaryOp43(std::uint8_t cls, std::uint8_t size, value_rec* v) {
  CheckValue(v, cls, size);
  value_rec* one = cls == ir::tc_ref ? CalcInt(1, size) : CalcMake(1, cls, size);
  return CalcArith(pcK::sb_plus, cls == ir::tc_ref ? std::uint8_t{ir::tc_int} : cls, size, v, one);
}

value_rec* CalcUnaryOp(std::uint8_t op, std::uint8_t cls, std::uint8_t size, value_rec* v) {
  value_rec* r = CalcNewValue(0, cls, size);
  r->unary(op, nc::Nil(v));
  return r;
}

value_rec* CalcConvertOp14(value_rec* v, std::uint8_t cls, std::uint8_t size) {
  return CalcUnaryOp(pcK::su_conv, cls, size, v);
}

value_rec* CalcUnaryOp15(value_rec* v, std::uint8_t cls, std::uint8_t size) {
  return CalcUnaryOp(pcK::su_cast, cls, size, v);
}

value_rec* CalcConvertChecked(value_rec* v, std::uint8_t fromClass, std::uint8_t toClass, std::uint8_t fromSize,
                              std::uint8_t toSize) {
  NC_ASSERT_CODE(CalcTypeClass(v) == fromClass && CalcSize(v) == static_cast<std::int8_t>(fromSize), kAssert);
  return CalcConvertOp14(v, toClass, toSize);
}

// ---------------------------------------------------------------------------
// Tests

bool CalcRelation(std::uint8_t op, value_rec* a, value_rec* b, std::uint8_t cls, std::uint8_t size, bool check) {
  if (check) CheckOperands(a, b, cls, size);
  return Relation(op, a, b);
}

bool CalcCompare(std::uint8_t op, value_rec* a, value_rec* b) {
  auto typed = [](std::uint8_t c) { return c == ir::tc_int || c == ir::tc_unsigned || c == ir::tc_ref; };
  std::uint8_t ca = CalcTypeClass(a);
  std::uint8_t cb = CalcTypeClass(b);
  if (ca != cb && typed(ca) && typed(cb)) return false;
  return Relation(op, a, b);
}

bool CalcCompareInt(std::uint8_t op, value_rec* v, std::int32_t n, std::uint8_t cls, std::uint8_t size) {
  CheckValue(v, cls, size);
  nc::Nil(zzScratch)->set_integer(n);
  return Relation(op, v, zzScratch);
}

bool CalcCompareReal(std::uint8_t op, value_rec* v, double x, std::uint8_t size, bool check) {
  if (check) NC_ASSERT_CODE(CalcSize(v) == static_cast<std::int8_t>(size), kAssert);
  value_rec* scratch = CalcSize(v) == 4 ? realScratch : longrealScratch;
  if (CalcSize(v) == 4) nc::Nil(scratch)->set_real(static_cast<float>(x));
  else nc::Nil(scratch)->set_longreal(x);
  return Relation(op, v, scratch);
}

bool CalcIsZero(value_rec* v, std::uint8_t cls, std::uint8_t size) {
  CheckValue(v, cls, size);
  return v->is_zero();
}

bool CalcIsOne(value_rec* v, std::uint8_t cls, std::uint8_t size) {
  (void)size;
  switch (cls) {
    case ir::tc_int:
    case ir::tc_unsigned:
    case ir::tc_zz: return CalcTypeClass(v) != ir::tc_float && nc::Nil(v)->is_one();
    case ir::tc_float:
    case ir::tc_rr: return CalcTypeClass(v) == ir::tc_float && nc::Nil(v)->is_one();
    default: return false;
  }
}

bool CalcIsAllOnes(value_rec* v, std::uint8_t cls, std::uint8_t size) {
  CheckValue(v, cls, size);
  switch (cls) {
    case ir::tc_unsigned: return Relation(pcK::sb_equ, v, CalcMaxOf(cls, size));
    case ir::tc_int: return Wide(v) == -1;
    default: NC_FAIL(kAssert);
  }
}

bool CalcIsNotFinite(value_rec* v) { return !nc::Nil(v)->real_check(); }

std::int16_t CalcLog2(value_rec* v, std::uint8_t cls, std::uint8_t size) {
  __int128 x = Wide(nc::Nil(v));
  if (x <= 0) return -1;
  if (size < 16) x &= (static_cast<__int128>(1) << (8 * size)) - 1;
  if ((x & (x - 1)) != 0 || x == 0) return -1;
  std::int16_t k = 0;
  while ((x >> k) != 1) ++k;
  if (cls == ir::tc_int && k == 8 * size - 1) return -1;
  return k;
}

double CalcReal(value_rec* v, std::uint8_t size) {
  return CalcConvertOp14(v, ir::tc_float, size)->get_longreal();
}

bool CalcIsNeg(value_rec* v, std::uint8_t size) {
  switch (CalcTypeClass(v)) {
    case ir::tc_unsigned:
    case ir::tc_ref: return false;
    case ir::tc_int:
      NC_ASSERT_CODE(CalcSize(v) == static_cast<std::int8_t>(size), kAssert);
      return v->is_neg();
    default: NC_FAIL(kAssert);
  }
}

std::int16_t CalcBitCount(value_rec* v, std::uint8_t size) {
  std::uint8_t cls = CalcTypeClass(v);
  NC_ASSERT_CODE(cls == ir::tc_int || cls == ir::tc_unsigned || cls == ir::tc_ref, kAssert);
  NC_ASSERT_CODE(CalcSize(v) == static_cast<std::int8_t>(size) && size <= 8, kAssert);
  std::uint64_t bits = v->get_word(0) | (static_cast<std::uint64_t>(v->get_word(1)) << 32);
  if (size < 8) bits &= (1ull << (8 * size)) - 1;
  std::int16_t n = 0;
  for (; bits != 0; bits &= bits - 1) ++n;
  return n;
}

std::uint32_t CalcReadCard(value_rec* v, std::uint8_t maxSize) {
  std::uint8_t cls = CalcTypeClass(v);
  NC_ASSERT_CODE(cls == ir::tc_int || cls == ir::tc_unsigned || cls == ir::tc_ref || cls == ir::tc_zz, kAssert);
  NC_ASSERT_CODE(CalcSize(v) <= static_cast<std::int8_t>(maxSize), kAssert);
  return v->get_integer();
}

std::int32_t CalcReadInt(value_rec* v, std::uint8_t maxSize) {
  NC_ASSERT_CODE(CalcTypeClass(v) == ir::tc_int, kAssert);
  NC_ASSERT_CODE(CalcSize(v) <= static_cast<std::int8_t>(maxSize), kAssert);
  return v->get_cardinal();
}

namespace {
void CheckIntegral(value_rec* v, std::uint8_t maxSize) {
  std::uint8_t cls = CalcTypeClass(v);
  NC_ASSERT_CODE(cls == ir::tc_int || cls == ir::tc_unsigned || cls == ir::tc_ref || cls == ir::tc_zz, kAssert);
  NC_ASSERT_CODE(CalcSize(v) <= static_cast<std::int8_t>(maxSize), kAssert);
}
}  // namespace

std::uint32_t CalcToCard(value_rec* v, std::uint8_t maxSize) {
  CheckIntegral(v, maxSize);
  if (v->is_neg()) return static_cast<std::uint32_t>(v->get_cardinal());
  return v->get_integer();
}

std::int64_t CalcToInt64(value_rec* v, std::uint8_t maxSize) {
  CheckIntegral(v, maxSize);
  return static_cast<std::int64_t>(Wide(v));
}

bool CalcBinary(std::uint8_t op, value_rec* a, value_rec* b, std::uint8_t cls, std::uint8_t size, bool check) {
  switch (op) {
    case pcK::sb_equ:
    case pcK::sb_neq:
    case pcK::sb_lss:
    case pcK::sb_leq:
    case pcK::sb_gtr:
    case pcK::sb_geq: return CalcRelation(op, a, b, cls, size, check);
    default: return !CalcArith(op, cls, size, a, b)->is_zero();
  }
}

// ---------------------------------------------------------------------------
// Limits

value_rec* CalcMaxOf(std::uint8_t cls, std::uint8_t size) { return CalcTypeOf(cls, size)->max; }
value_rec* CalcMinOf(std::uint8_t cls, std::uint8_t size) { return CalcTypeOf(cls, size)->min; }

namespace {
bool InLimitSet(std::uint8_t mode, bool lower) {
  if (mode <= pcK::ty_RR) return true;
  switch (mode) {
    case pcK::ty_boolean:
    case pcK::ty_char:
    case pcK::ty_AA:
    case pcK::ty_range:
    case pcK::ty_enum:
    case pcK::ty_uchar:
    case pcK::ty_longlongcard: return true;
    case pcK::ty_loc: return lower;
    default: return false;
  }
}

void TypeLimit(struct_rec* type, value_rec*& v, bool upper) {
  std::uint8_t mode = nc::Nil(type)->mode;
  if (mode == pcK::ty_range || mode == pcK::ty_enum || mode == pcK::ty_array_of || mode == pcK::ty_SS) {
    v = NewOf(pcK::std_types.longint_type);
    v->set_integer(0);
    return;
  }
  if (!InLimitSet(mode, !upper)) {
    v = nullptr;
    return;
  }
  // A type whose values the object model does not make (ty_loc) gets an
  // integer limit.
  v = nc::Nil(pcK::value)->new_value(xiEnv::nullPos, type);
  if (v == nullptr) v = NewOf(pcK::std_types.longint_type);
  switch (mode) {
    case pcK::ty_real: v->set_real(upper ? FLT_MAX : -FLT_MAX); break;
    case pcK::ty_longreal:
    case pcK::ty_ld_real: v->set_longreal(upper ? DBL_MAX : -DBL_MAX); break;
    case pcK::ty_boolean: v->set_integer(upper ? 1 : 0); break;
    case pcK::ty_shortcard:
    case pcK::ty_cardinal:
    case pcK::ty_longcard:
    case pcK::ty_shortint:
    case pcK::ty_integer:
    case pcK::ty_longint:
    case pcK::ty_longlongint:
    case pcK::ty_ZZ:
    case pcK::ty_char:
    case pcK::ty_uchar:
    case pcK::ty_longlongcard:
      if (upper) v->set_max_bits(BitsOfMode(mode), IsSignedMode(mode));
      else v->set_min_bits(BitsOfMode(mode), IsSignedMode(mode));
      break;
    default: v->set_integer(0); break;
  }
}
}  // namespace

void CalcTypeMax(struct_rec* type, value_rec*& v) { TypeLimit(type, v, true); }
void CalcTypeMin(struct_rec* type, value_rec*& v) { TypeLimit(type, v, false); }

// ---------------------------------------------------------------------------

void InitConstants() {
  // The constants are the same for every module: made again only when the
  // store that owns them was reset or the target changed.
  std::uint32_t generation = pcO::StoreGeneration();
  if (madeFor && madeGeneration == generation && madeExtSize == ExtSize()) return;
  if (!madeFor || madeGeneration != generation) longlongcardType = nullptr;
  madeFor = true;
  madeGeneration = generation;
  madeExtSize = ExtSize();
  if (longlongcardType == nullptr) longlongcardType = pcK::NewStruct(pcK::ty_longlongcard);
  // The object model has no values of the 8-byte unsigned type (Java has
  // none): its constants stay unmade, and asking for one is an internal
  // failure.
  bool card8 = pcK::value->new_value(xiEnv::nullPos, longlongcardType) != nullptr;
  if (card8 && longlongcardType->max == nullptr) {
    CalcTypeMax(longlongcardType, longlongcardType->max);
    CalcTypeMin(longlongcardType, longlongcardType->min);
  }
  relResult = CalcNewInt(0, 1);
  zzScratch = CalcNewZZ(0);
  realScratch = CalcNewReal(0.0, 4);
  longrealScratch = CalcNewReal(0.0, 8);
  for (SizeTable& t : boolConst) t.fill(nullptr);
  realZero.fill(nullptr);
  realOne.fill(nullptr);
  for (int n = 0; n <= kShared; ++n) {
    intConst[static_cast<std::size_t>(n)].fill(nullptr);
    cardConst[static_cast<std::size_t>(n)].fill(nullptr);
    for (std::uint8_t size : {1, 2, 4, 8}) {
      intConst[static_cast<std::size_t>(n)][size] = CalcNewInt(n, size);
      if (size < 8 || card8) cardConst[static_cast<std::size_t>(n)][size] = CalcNewCard(static_cast<std::uint32_t>(n), size);
    }
    zzConst[static_cast<std::size_t>(n)] = CalcNewZZ(n);
  }
  for (std::uint8_t size : {1, 2, 4}) {
    boolConst[0][size] = CalcNewInt(0, size);
    boolConst[1][size] = CalcNewInt(1, size);
  }
  for (std::uint8_t size : {std::uint8_t{4}, std::uint8_t{8}, ExtSize()}) {
    if (size >= kSizes) continue;
    realZero[size] = CalcNewReal(0.0, size);
    realOne[size] = CalcNewReal(1.0, size);
  }
  rrZero = CalcNewRR(0.0);
  rrOne = CalcNewRR(1.0);
  nilConst = CalcNewNil();
  // Without 8-byte unsigned values the powers are the same bit patterns in
  // the 8-byte signed type (entry 63 reads as the smallest long).
  std::uint8_t cls = card8 ? ir::tc_unsigned : ir::tc_int;
  powersOfTwo[0] = CalcMake(1, cls, 8);
  for (std::size_t i = 1; i < powersOfTwo.size(); ++i)
    powersOfTwo[i] = CalcArith(pcK::sb_plus, cls, 8, powersOfTwo[i - 1], powersOfTwo[i - 1]);
}

const std::array<value_rec*, 64>& CalcPowersOfTwo() { return powersOfTwo; }

void Init() {
  NC_INIT_ONCE();
  pcK::Init();
  opTune::Init();
}

}  // namespace Calc
