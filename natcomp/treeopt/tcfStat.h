// Try/catch safety statistics.
//
// tcfStat examines every try statement (a TCF: try/catch or try/finally)
// of a class and decides whether its protected code can raise, apart from
// its own throw statements, an exception that its handler might catch: the
// implicit checks of Java (null reference, array index, array store,
// integer division by zero, class cast, negative array size) and calls
// that cannot be resolved or may throw.  A TCF is unsafe (calls that are
// not devirtualized or that may throw into the handler), currently unsafe
// (only implicit checks or native calls, or a try/finally) or currently
// safe; the throws of a currently safe try/catch are rewritten into an
// assignment of the handler's exception variable and a jump to the
// handler, and the try statement is marked 0x40 for the code generator.
//
// The tree optimiser runs ClassTcfStat over a class when the equation
// TCF_STAT asks for it; the counts grow over the whole process and
// showStatistic prints them on the standard output.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "natcomp/model/pcK.h"

namespace tcfStat {

using pcK::node_rec;
using pcK::object_rec;

// The counters of one TCF, in report order.
enum Counter : int {
  kThrows,
  kNativeCalls,
  kNonDevirtualized,
  kNotInlined,
  kIndexChecks,
  kArrayStoreChecks,
  kZeroDivisionChecks,
  kCastChecks,
  kNegativeArraySizeChecks,
  kNullChecksCalls,
  kNullChecksDeref,
  kNullChecksThrow,
  kNullChecksSproc,
  kNullChecksLength,
  kCounters
};

struct descrList_rec : nc::Managed {
  nc::String className;
  nc::String methodName;
  nc::String descriptor;
  std::array<std::int32_t, kCounters> counters{};
  descrList_rec* next = nullptr;
};

// The statistics of the process so far.
struct Statistics {
  std::int32_t classes = 0;
  std::int32_t methods = 0;
  std::int32_t currentlySafe = 0;
  std::int32_t currentlyUnsafe = 0;
  std::int32_t unsafe = 0;
  descrList_rec* currentlySafeList = nullptr;  // newest first
  descrList_rec* unsafeList = nullptr;
  descrList_rec* currentlyUnsafeList = nullptr;
};
const Statistics& Stats();

// The tag of a try statement whose throws jump to its handler.
inline constexpr std::uint32_t nf_throws_redirected = 0x40;

// Classifies every TCF of the class of the module object and rewrites the
// currently safe ones.
void ClassTcfStat(object_rec* module);

// Prints the report on the standard output (on `out` for the second form).
void showStatistic();
void PrintStatistic(std::FILE* out);

// Forgets the counts and lists (the tests' fresh start).
void ClearStatistics();

void Init();

}  // namespace tcfStat
