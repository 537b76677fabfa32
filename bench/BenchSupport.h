// What the benchmark programs share: the back end's start-up for the
// benchmarks that build triad graphs by hand, the building blocks of those
// graphs, timing and the printed rate; and, for the benchmarks over the
// compiled corpus of Java programs, loading and compiling that corpus.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/env/xiEnv.h"

namespace bench {

// Starts the configuration, the numbers, the stand-ins of the x86 back end,
// the primitive types and the triad IR; the caller starts what it adds on
// top (the optimiser, the selector ...) and then Calc's constants.
void InitBackend();

// InitBackend, then what instruction selection runs on: the SSA and graph
// optimiser modules, Calc's constants, byte alignment, the standard types
// and the x86 binding.
void InitSelection();

// A fresh control graph with no locals yet.
void StartProc(ir::Proc& p);

// A new local of the given class and size, a parameter when `param`.
std::int32_t AddLocal(ir::Proc& p, std::uint8_t cls, std::int32_t size, bool param);

// `Body(n, count)` puts `count` computations into node n; `End(n, op, k)`
// ends node n with the jump, branch or return `op` of k operands.
using Body = std::function<void(std::int32_t node, int count)>;
using End = std::function<void(std::int32_t node, std::uint8_t op, std::int32_t operands)>;

// From `head` on, `diamonds` diamonds (arms of `armCount` computations, a
// join of two), every fourth join closing a loop back to its head; then the
// return, and the unreachable nodes removed.
void DiamondChain(ir::Proc& p, std::int32_t head, int diamonds, int armCount, const Body& body, const End& end);

// An error reporter for benchmarks: messages are counted, not shown; a
// procedure handed to IterateMessages is called once.
class QuietErrors : public xiEnv::ErrorsDesc {
public:
  void GetText(std::int32_t number, std::span<char> text) override {
    std::snprintf(text.data(), text.size(), "%d", number);
  }
  void Message(const xiEnv::TPOS&, char, std::span<const char>, const nc::Args&) override {}
  void IterateMessages(void (*proc)(), void*) override { proc(); }
  void Abstract1() override {}
};

// The seconds `work` takes.
template <class Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// "<what>: <count> <unit> in <seconds> s: <rate> <rateUnit> per second".
void PrintRate(const char* what, std::int64_t count, const char* unit, double seconds, const char* rateUnit);

using Bytes = std::vector<std::uint8_t>;

// Compiles the classes together in a fresh library; `compile` runs the
// compilation itself (around xcJIT::Compile, instrumented as the benchmark
// needs).  False where a class or the compilation fails.
bool CompileTogether(const std::vector<const Bytes*>& classes, bool (*compile)());

struct CorpusRun {
  std::size_t compiled = 0;  // classes that compile alone
  std::size_t files = 0;     // classes of the corpus
};

// Loads every class file below `corpus` (with `jdk` on the class path),
// keeps those that compile alone, calls `reset` and compiles the kept ones
// together `rounds` times.  Nothing where the corpus or the JDK classes are
// missing (said on stderr, after `name`).
std::optional<CorpusRun> RunCorpus(const char* name, const char* corpus, const char* jdk, int rounds,
                                   bool (*compile)(), void (*reset)());

}  // namespace bench
