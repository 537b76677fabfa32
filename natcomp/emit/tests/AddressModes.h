// The one maker of address modes for the emitter tests and benchmarks.
#pragma once

#include <cstdint>

#include "natcomp/emit/Emit.h"

namespace emit_test {

// [base + index * scale + offset], with kNoReg for a register left out and
// scale as the emitters code it (scale1, scale2, scale4, scale8).
inline Emit::AddrMode MemAddr(std::uint8_t base, std::uint8_t index = Emit::kNoReg,
                              std::uint16_t scale = 0, std::int32_t offset = 0) {
  Emit::AddrMode am;
  am.base.reg = base;
  am.index.reg = index;
  am.scale = scale;
  am.offset = offset;
  return am;
}

}  // namespace emit_test
