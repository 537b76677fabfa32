// The run-time routines that generated code calls, by number.
//
// Generated code relies on a Java run-time library that it calls by routine
// name.  Every routine has a fixed number from 1 to 109 (opStd_routines.def
// and opStd_checks.def list them with their names, parameter layouts,
// result registers and conventions); the first request for a number during
// a compilation builds the routine's prototype, its procedure object and its
// procedure-table entry, later requests return the same object.  All
// routine objects and the run-time variables belong to the pseudo-module
// "V2U", whose module number is none, so every routine is external to the
// module generated.
//
// The module also starts and ends the compilation's procedure and prototype
// tables and the back-end context (opAttrs), makes the prototype of module
// bodies, and answers which predefined run-time class stands for a type.
#pragma once

#include <cstdint>

#include "natcomp/model/pcK.h"

namespace opAttrs {
struct UnitState;
}

namespace opStd {

inline constexpr std::int32_t kRoutines = 109;

// Routine numbers named outside the table.
enum : std::int32_t {
  std_ladd = 1,
  std_lshl = 6,
  std_dtoi32trunc = 21,
  std_dtoi64trunc = 22,
  std_setjmp = 31,
  std_halt = 32,
  std_trap_f = 37,
  std_assert_f = 38,
  std_init_type = 41,
  std_init_java_strings = 44,
  std_lock_obj = 48,
  std_free_obj = 49,
  std_trap_div = 51,
  std_trap_nil = 52,
  std_trap_index = 53,
  std_throw = 54,
  std_get_obj_thrown = 56,
  std_redundant_method = 62,
  std_new = 71,
  std_array_store_check = 88,
  std_profile_proc_start = 91,
  std_profile_proc_start_c = 92,
  std_profile_proc_start_adv = 93,
  std_profile_proc_end = 94,
  std_profile_nest_start = 95,
  std_profile_nest_end = 96,
  std_profile_begin_module = 97,
  std_fatal_error = 102,
  std_stdout = 103,
  std_throw_new = 104,
  std_throw_new_string = 105,
  std_throw_new_int = 106,
  std_throw_abstract = 109,
};

// Object tag of a routine whose result is a new object.
inline constexpr std::uint32_t tag_newObject = 0x2000000;
// Language byte of the run-time routines and variables: their symbols are
// spelt as plain C names.
inline constexpr std::uint8_t kRuntimeLang = 2;
// The module number of the run-time module: none.
inline constexpr std::int32_t kNoModule = 0x7FFFFFFF;

// The run-time module's type, the prototype of module bodies and the two
// run-time variables; set by Ini.
extern pcK::struct_rec* rt_module;
extern std::int16_t module_proto;
extern pcK::object_rec* critical_methods_var;
extern pcK::object_rec* multi_cpu_var;

// The object of routine n, built on the first request of a compilation;
// an unassigned number or one outside 1..109 is an internal error.
pcK::object_rec* get_std_proc(std::int32_t n);

// The record type of the predefined run-time class that stands for t: the
// reference-array class for arrays of references, the primitive-array class
// for arrays of primitive values, else the class loaded for t's own mode.
pcK::struct_rec* array_class_obj(pcK::struct_rec* t);
// The record type of the primitive-array class (prim) or the reference-array class.
pcK::struct_rec* array_td_class(bool prim);

// Start of a compilation: the context and the procedure and prototype
// tables start afresh, the module-body prototype (number 0), the run-time
// module and its variables are made (with the given pointer, 32-bit integer
// and array types) as generated objects of the unit, as are the routines
// built on request until Exi; no routine is built yet.
void Ini(opAttrs::UnitState& unit, pcK::struct_rec* ptrType, pcK::struct_rec* intType, pcK::struct_rec* arrType);
// End of a compilation: routines and variables are forgotten, the tables
// and the unit are reset.
void Exi(opAttrs::UnitState& unit);

void Init();

}  // namespace opStd
