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

std::int32_t WidthBit(std::int32_t size);
bool Fits(std::int32_t v, std::int32_t size);
// The displacement of an address mode in the procedure the encoder is bound
// to, whose locals and frame the address modes name.
Displacement DisplacementOf(const Emit::ProcCode& code, const Emit::AddrMode& am);
bool IsLong(const Displacement& d);
bool NoRegs(const Emit::AddrMode& am);

}  // namespace EmitBin::detail
