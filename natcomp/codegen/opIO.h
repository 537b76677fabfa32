// The label counter of the code generator's trace command.
#pragma once

#include <cstdint>

namespace opIO {

extern std::int32_t label_counter;

// Counts a label (the command "opIO.printLabel"); nothing is printed.
void printLabel();

void Init();

}  // namespace opIO
