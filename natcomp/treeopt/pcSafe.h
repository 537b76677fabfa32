// Escape analysis and stack allocation.
//
// pcSafe lets objects and arrays that a Java method creates, and that never
// outlive the method, live in the method's stack frame instead of the heap.
#pragma once

#include <cstdint>

#include "natcomp/model/pcK.h"

namespace pcSafe {

using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;
using xiEnv::TPOS;

// A new plain node of the mode and type at a copy of the position, with
// every other field cleared.
node_rec* NewNodeOf(const TPOS& pos, std::uint8_t mode, struct_rec* type);

void Init();

}  // namespace pcSafe
