// Constant arithmetic on triad operands.
//
// A constant operand carries a compile-time value of the object model; a
// triad gives the type of an operation as a type class and a size in bytes.
// Calc maps a class and size to one of the object model's standard types,
// makes constants of that class and size (one shared value for every small
// number), folds operations, tests relations and answers questions about
// constants.  The arithmetic itself is the value kinds' (pcNum): integer
// results wrap to the size of their type.
//
// Calc lives with the triad records rather than with the triad optimiser
// because it is arithmetic on triad operands that both the code generator
// (operand types, constant operands, the verifier) and the optimiser use;
// the optimiser's module completes it with the rest of its folding rules.
//
// Operation codes are the object model's node sub-modes (sb_plus, sb_equ,
// su_conv, ...), not triad opcodes.  Every violated precondition (an operand
// of the wrong class or size, a class or size outside the tables) is an
// internal failure.
#pragma once

#include <array>
#include <cstdint>

#include "natcomp/model/pcK.h"

namespace Calc {

// Makes the shared constants and the scratch values, once for each
// generation of the object store; the code generator calls it at the start
// of every module it generates.
void InitConstants();
// 2^0 .. 2^63 as 8-byte values (unsigned, or signed where the object model
// has no 8-byte unsigned values), made by InitConstants.
const std::array<pcK::value_rec*, 64>& CalcPowersOfTwo();

// The standard type of a class and size (int, unsg, float, ref).
pcK::struct_rec* CalcTypeOf(std::uint8_t cls, std::uint8_t size);
// The triad class and the size in bytes of a constant's type.
std::uint8_t CalcTypeClass(pcK::value_rec* v);
std::int8_t CalcSize(pcK::value_rec* v);

// Making constants.  "Shared" values are the same object on every request
// until the next InitConstants; a size without a shared table entry gives
// NIL where a shared value is asked for.
pcK::value_rec* CalcMake(std::int32_t x, std::uint8_t cls, std::uint8_t size);
pcK::value_rec* CalcNewValue(std::int32_t x, std::uint8_t cls, std::uint8_t size);
pcK::value_rec* CalcInt(std::int32_t x, std::uint8_t size);
pcK::value_rec* CalcCard(std::uint32_t x, std::uint8_t size);
pcK::value_rec* CalcCardMasked(std::uint32_t x, std::uint8_t size);
pcK::value_rec* CalcRealConst(double x, std::uint8_t size);
pcK::value_rec* CalcZZConst(std::int32_t x);
pcK::value_rec* CalcRRConst(double x);
// The shared null reference.
pcK::value_rec* CalcZero();
pcK::value_rec* CalcBool(bool b, std::uint8_t size);
pcK::value_rec* CalcNewInt(std::int32_t x, std::uint8_t size);
pcK::value_rec* CalcNewCard(std::uint32_t x, std::uint8_t size);
// A new unsg value of x masked to 8*size bits (size 1, 2 or 4); never shared.
pcK::value_rec* CalcNewCardMasked(std::uint32_t x, std::uint8_t size);
// A new unsg value with bits lo .. hi set, masked to 8*size bits.
pcK::value_rec* CalcSetRange(std::int32_t lo, std::int32_t hi, std::uint8_t size);
pcK::value_rec* CalcNewReal(double x, std::uint8_t size);
pcK::value_rec* CalcNewZZ(std::int32_t x);
pcK::value_rec* CalcNewRR(double x);
pcK::value_rec* CalcNewNil();

// Folding: new values of the class and size.  Where `overflow` is given it
// is set TRUE when an integer addition, subtraction or multiplication did
// not fit its result class and size and wrapped, else FALSE; constant
// folding that must keep a trapping operation reads it and keeps the triad
// instead.
pcK::value_rec* CalcArith(std::uint8_t op, std::uint8_t cls, std::uint8_t size, pcK::value_rec* a,
                          pcK::value_rec* b, bool* overflow = nullptr);
// v + 1 in the class and size (v checked against them).
pcK::value_rec* CalcBinaryOp43(std::uint8_t cls, std::uint8_t size, pcK::value_rec* v);
pcK::value_rec* CalcUnaryOp(std::uint8_t op, std::uint8_t cls, std::uint8_t size, pcK::value_rec* v);
pcK::value_rec* CalcConvertOp14(pcK::value_rec* v, std::uint8_t cls, std::uint8_t size);
pcK::value_rec* CalcUnaryOp15(pcK::value_rec* v, std::uint8_t cls, std::uint8_t size);
pcK::value_rec* CalcConvertChecked(pcK::value_rec* v, std::uint8_t fromClass, std::uint8_t toClass,
                                   std::uint8_t fromSize, std::uint8_t toSize);

// Tests.
bool CalcRelation(std::uint8_t op, pcK::value_rec* a, pcK::value_rec* b, std::uint8_t cls,
                  std::uint8_t size, bool check);
// FALSE without evaluation when a and b have different classes among int, unsg and ref.
bool CalcCompare(std::uint8_t op, pcK::value_rec* a, pcK::value_rec* b);
bool CalcCompareInt(std::uint8_t op, pcK::value_rec* v, std::int32_t n, std::uint8_t cls,
                    std::uint8_t size);
// v op x for a real v; x is held in v's precision (single for size 4).
// With check set, size must be v's size.
bool CalcCompareReal(std::uint8_t op, pcK::value_rec* v, double x, std::uint8_t size, bool check);
bool CalcIsZero(pcK::value_rec* v, std::uint8_t cls, std::uint8_t size);
// v equals the constant 1 of the class and size (no operand check).
bool CalcIsOne(pcK::value_rec* v, std::uint8_t cls, std::uint8_t size);
// All bits set: the maximum for unsg, -1 for int; another class fails.
bool CalcIsAllOnes(pcK::value_rec* v, std::uint8_t cls, std::uint8_t size);
bool CalcIsNeg(pcK::value_rec* v, std::uint8_t size);
// A real value that is infinite or not a number.
bool CalcIsNotFinite(pcK::value_rec* v);
// k when v has exactly one bit set, at k, and that is not the sign bit of
// an int of the size; otherwise -1.
std::int16_t CalcLog2(pcK::value_rec* v, std::uint8_t cls, std::uint8_t size);
std::int16_t CalcBitCount(pcK::value_rec* v, std::uint8_t size);
std::uint32_t CalcReadCard(pcK::value_rec* v, std::uint8_t maxSize);
std::int32_t CalcReadInt(pcK::value_rec* v, std::uint8_t maxSize);
// v converted to a float of the size, read as a double.
double CalcReal(pcK::value_rec* v, std::uint8_t size);

// Limits.
pcK::value_rec* CalcMaxOf(std::uint8_t cls, std::uint8_t size);
pcK::value_rec* CalcMinOf(std::uint8_t cls, std::uint8_t size);
// Set v to the largest (smallest) value of the type, or to NIL when the
// type has no such limit.
void CalcTypeMax(pcK::struct_rec* type, pcK::value_rec*& v);
void CalcTypeMin(pcK::struct_rec* type, pcK::value_rec*& v);

void Init();

// ---------------------------------------------------------------------------
// The same arithmetic under the names other parts of the back end use.  Each
// takes the wider of the contracts given for it.

// A relation or an operation of a; TRUE when the result is not zero.
bool CalcBinary(std::uint8_t op, pcK::value_rec* a, pcK::value_rec* b, std::uint8_t cls, std::uint8_t size,
                bool check);
// a op b, setting `overflow` where given.
inline pcK::value_rec* CalcUnary(std::uint8_t op, std::uint8_t cls, std::uint8_t size, pcK::value_rec* a,
                                 pcK::value_rec* b, bool* overflow = nullptr) {
  return CalcArith(op, cls, size, a, b, overflow);
}
inline pcK::value_rec* CalcConvert(std::uint8_t op, std::uint8_t cls, std::uint8_t size, pcK::value_rec* v) {
  return CalcUnaryOp(op, cls, size, v);
}
inline pcK::value_rec* CalcCast(pcK::value_rec* v, std::uint8_t fromClass, std::uint8_t toClass,
                                std::uint8_t fromSize, std::uint8_t toSize) {
  return CalcConvertChecked(v, fromClass, toClass, fromSize, toSize);
}
// TRUE when the constant is zero.
inline bool CalcToInt(pcK::value_rec* v, std::uint8_t cls, std::uint8_t size) { return CalcIsZero(v, cls, size); }
// Whether an integer constant is negative (unsg and ref never are).
inline bool CalcIntValue(pcK::value_rec* v) { return CalcIsNeg(v, static_cast<std::uint8_t>(CalcSize(v))); }
// The number of one bits of an integer constant.
inline std::int16_t CalcGetOrdinal(pcK::value_rec* v) {
  return CalcBitCount(v, static_cast<std::uint8_t>(CalcSize(v)));
}
inline pcK::value_rec* CalcOverflow(std::int32_t x, std::uint8_t size) { return CalcNewInt(x, size); }
inline pcK::value_rec* CalcMinMax(bool b, std::uint8_t size) { return CalcBool(b, size); }
// The constant as a 32-bit number: a negative one by its signed reading, any
// other by its unsigned reading (the bits are the same); classes int, unsg,
// ref and t_ZZ of a size at most maxSize; a value that needs more than 32
// bits fails.
std::uint32_t CalcToCard(pcK::value_rec* v, std::uint8_t maxSize);
// The constant's low 64 bits as a signed number; classes int, unsg, ref and
// t_ZZ of a size at most maxSize.
std::int64_t CalcToInt64(pcK::value_rec* v, std::uint8_t maxSize);

}  // namespace Calc
