// The run-time routines that generated code calls, by number.
//
// Every routine of the Java run-time library that generated code calls has
// a fixed number from 1 to 109; the first request for a number in a
// compilation builds the routine's object, later requests return it.
// This holds the numbers, the external names and the object cache; the code
// generator adds the prototypes and procedure-table entries.
#pragma once

#include <cstdint>
#include <string_view>

#include "natcomp/model/pcK.h"

namespace opStd {

inline constexpr std::int32_t kRoutines = 109;

// Routine numbers used outside the code generator.
enum : std::int32_t {
  std_dtoi32trunc = 21,
  std_dtoi64trunc = 22,
  std_setjmp = 31,
  std_halt = 32,
  std_trap_f = 37,
  std_assert_f = 38,
  std_trap_div = 51,
  std_trap_nil = 52,
  std_trap_index = 53,
  std_redundant_method = 62,
  std_profile_proc_start = 91,
  std_profile_proc_start_c = 92,
  std_profile_proc_start_adv = 93,
  std_profile_proc_end = 94,
  std_profile_nest_start = 95,
  std_profile_nest_end = 96,
  std_throw_abstract = 109,
};

// The external name of routine n; empty for an unassigned number.
std::string_view std_name(std::int32_t n);

// The object of routine n, built on the first request of a compilation;
// an unassigned number or one outside 1..109 is an internal error.
pcK::object_rec* get_std_proc(std::int32_t n);

// Start and end of a compilation: every cached routine is forgotten.
void Ini();
void Exi();

void Init();

}  // namespace opStd
