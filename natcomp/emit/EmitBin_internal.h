// State and building blocks shared by the parts of the binary encoder.
#pragma once

#include <cstdint>

#include "natcomp/emit/Emit.h"
#include "natcomp/util/Str.h"

namespace EmitBin::detail {

// Flags-cache operation of inc, dec and neg: recorded, never reused.
constexpr std::uint8_t kUnaryFlags = 0xFE;

struct Displacement {
  std::int32_t d;
  bool fixup;
};

CodeDef::segm_desc& Seg();
std::int32_t Len();
void Byte(std::int32_t b);
void Bytes2(std::int32_t a, std::int32_t b);
void Word(std::int32_t w);
void Long(std::int32_t l);
// A 4-byte field with a fixup of that kind to obj.
void FixupField(pcK::object_rec* obj, std::uint8_t kind);
void Prefix(std::int32_t size);
std::int32_t WidthBit(std::int32_t size);
bool Fits(std::int32_t v, std::int32_t size);
void Imm(std::int32_t v, std::int32_t size, bool isShort);
// The operand encodings take the procedure the encoder is bound to, whose
// locals and frame the address modes name.
Displacement DisplacementOf(const Emit::ProcCode& code, const Emit::AddrMode& am);
bool IsLong(const Displacement& d);
void Field(const Emit::ProcCode& code, const Emit::AddrMode& am, std::int32_t d);
void Address(const Emit::ProcCode& code, const Emit::AddrMode& am);
void ModRM(const Emit::ProcCode& code, const Emit::AddrMode& am, std::int32_t r);
void ModRMRegReg(std::int32_t a, std::int32_t b);
bool NoRegs(const Emit::AddrMode& am);
void TableOperand(std::uint8_t reg, std::uint8_t idx, pcK::object_rec* table);

}  // namespace EmitBin::detail
