// The setups' small rules around version ids.
//
// Only the numeric form of a version id is here so far; the destination
// directories, the Java runtime check and the replacement rule of run-time
// files join this module with the console setup.
#pragma once

#include <cstdint>
#include <span>

namespace InstconAdd {

void Init();

// The value of the text's leading decimal digits: 0 when it starts with
// none, and 0 when they overflow 32 bits (no valid id is that large).
std::uint32_t ParseVersionId(std::span<const char> text);

}  // namespace InstconAdd
