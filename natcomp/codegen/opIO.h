// A small trace printer of the code generator.
//
// Nothing sets the trace switch, so printLabel only counts and trace_print
// prints nothing; both exist for the passes that call them.
#pragma once

#include <cstdint>
#include <span>

#include "natcomp/util/Args.h"

namespace opIO {

extern bool trace_switch;
extern std::int32_t label_counter;

// With the trace switch on, prints "  ~~<label_counter>" on standard
// output; then counts the label in every case.
void printLabel();
// Formats and prints on standard output when the trace switch is on.
void trace_print(std::span<const char> format, const nc::Args& args);

void Init();

}  // namespace opIO
