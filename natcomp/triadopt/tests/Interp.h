// A triad-graph interpreter for the optimiser's tests.
//
// It runs one procedure's graph, before or after SSA construction, on
// given arguments, with Java semantics (wrap-around integers of 1, 2, 4
// and 8 bytes, IEEE float and double without extended precision).  Every
// local has a home in a byte-array memory: a local operand or result reads
// or writes the home, o_load and o_store move values between homes and
// variables, addresses of locals are numbers into the memory.  Traps end
// the run as outcomes.  Calls go to a small table of C++ stand-ins by
// procedure number:
//   1 observe(args...)  logs its arguments and the outer locals' and
//                       aggregates' homes; answers 7 * sum + 1
//   2 poke(addr)        logs the int at addr and writes 3 * it + 1 there
//   3 setjmp()          answers 0 and becomes the point a throw returns to
//                       (then answering 1), as the code generator's
//                       exception frames do
//   4 throwIf(x)        throws when x is odd (back to the setjmp point, or
//                       a trap outcome when there is none); answers x
//   5 clobber()         writes every outer local's home
// or, for the procedure numbers that Input::routines maps to run-time
// routines, to stand-ins of the Java run-time library's allocation and
// class-initialisation routines, and through Input::call to whatever else
// a test supplies.  Objects and arrays are allocated in the
// same memory, an array with its length at offset 8; a class counts as
// initialised when the word at offset 20 of its descriptor is not 0, and
// initialising it logs 5000 and the descriptor's address.  o_new (with
// flag 20), o_clinit and the object routines initialise the class first
// when it is not; JR_Clinit always; the array routines and JR_MULTINEW
// never.  A negative array length traps with code 11.  A call without
// argument operands takes its arguments from the o_push triads run since
// the last call, each at its argument position.
// The outcome compares the way a run ends, its value, the call log and the
// final homes of the outer locals; a pass keeps a graph's meaning when the
// outcomes before and after it are equal.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "natcomp/ir/ir.h"

namespace interp {

enum Proc : std::int32_t { kObserve = 1, kPoke = 2, kSetjmp = 3, kThrowIf = 4, kClobber = 5 };

struct Outcome {
  std::string kind;          // "ret", "trap", "halt", "limit", "undefined", "unsupported"
  std::uint64_t value = 0;   // the returned value's bits
  std::int64_t code = 0;     // the trap code
  std::vector<std::int64_t> log;
  std::vector<std::uint8_t> outer;  // the outer locals' homes at the end
  std::string detail;

  bool operator==(const Outcome& o) const {
    return kind == o.kind && value == o.value && code == o.code && log == o.log && outer == o.outer;
  }
  std::string Text() const;
  friend void PrintTo(const Outcome& o, std::ostream* os) { *os << o.Text(); }
};

// What a test may watch while a graph runs: the value of an operand when a
// triad is about to run, and every byte range a triad reads or writes.
using ValueOf = std::function<std::optional<std::uint64_t>(const ir::Param*)>;
struct Watch {
  std::function<void(const ir::Triade*, const ValueOf&)> beforeTriad;
  std::function<void(const ir::Triade*, std::int64_t addr, std::int32_t size, bool write)> access;
  std::function<void()> atEnd;  // the outer homes are read once more when the run ends
};

// A procedure a test supplies: its result, or a trap with a code.
struct CallResult {
  bool handled = false;      // false: not a procedure of the test's
  bool trap = false;
  std::uint64_t value = 0;
  std::int64_t code = 0;
};
using CallHook = std::function<CallResult(std::int32_t proc, const std::vector<std::uint64_t>& args)>;

struct Input {
  std::vector<std::int64_t> params;  // the parameter locals in local order
  std::vector<std::int64_t> outer;   // the outer locals' first values, in local order
  std::int32_t maxNodes = 2000;      // node entries before "limit"
  const Watch* watch = nullptr;
  // Run-time routine numbers by procedure number (the routines above).
  std::map<std::int32_t, std::int32_t> routines;
  // The number a special operand stands for: the address of a type's
  // descriptor, the offset of a field (also as an operand of a call).
  std::function<std::int64_t(const ir::Param*)> special;
  // 4-byte words written into homes before the run: local, offset, value.
  struct Word {
    std::int32_t local, offset;
    std::int64_t value;
  };
  std::vector<Word> words;
  CallHook call;                     // procedures besides the five above
};

// The address of local l's home in the runs of Run.
std::int64_t HomeOf(const ir::Proc& p, std::int32_t l);

Outcome Run(ir::Proc& p, const Input& in);

// Math.pow as Java defines it (o_pow runs it).
double JavaPow(double x, double y);

}  // namespace interp
