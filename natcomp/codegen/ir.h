// The triad representation of one procedure.
//
// This holds the per-procedure table of locals as far as the object module
// reads it (which object a local stands for); the code generator adds the
// triads, operands and the table of variables.
#pragma once

#include <cstdint>
#include <vector>

#include "natcomp/model/pcK.h"
#include "natcomp/util/Str.h"

namespace ir {

// Where the debugger finds a local.
struct DebugInfo {
  std::uint8_t dkind = 0;                    // 0 none, 1 register, 2 stack frame
  std::int32_t location = static_cast<std::int32_t>(0x80000000);
};

// One local of the procedure being compiled.
struct LocalType {
  std::int16_t owner = -1;          // -1 a local of the procedure, >= 0 data outside the frame
  nc::String name;
  pcK::object_rec* obj = nullptr;   // the object the local stands for
  std::uint8_t align = 0;
  std::int32_t size = 0;
  std::uint8_t typeClass = 0;
  std::int32_t frameOffset = static_cast<std::int32_t>(0x80000000);  // not allocated
  std::uint64_t lflags = 0;
  bool referenced = false;
  DebugInfo debug;
};

// The table of locals: entries 0 .. nLocals-1 are in use.
extern std::vector<LocalType> locals;
extern std::int32_t nLocals;

void Init();

}  // namespace ir
