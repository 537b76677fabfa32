// Throughput of the code generator: procedures and triads per second
// through gen_proc and the pass list (module generation of every class,
// the initialisers included), in process.
//
// The corpus is the translation benchmark's: the example program and the
// Java 1.4-style programs of tests/programs, compiled by ecj -1.4 at build
// time (BENCH_CORPUS).  Each class is first compiled alone in a fresh
// library; the classes that compile are then compiled together, round
// after round, and only the time spent in module generation is counted.
// A procedure's triads are counted at its first dump point.
#include <chrono>
#include <cstdio>
#include <string_view>

#include "bench/BenchSupport.h"
#include "natcomp/codegen/opCode.h"
#include "natcomp/driver/xcJIT.h"
#include "natcomp/model/pcK.h"
#include "platform/host/HostTable.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t procedures = 0;
std::int64_t triads = 0;
Clock::duration spent{};

class TimedCode : public opCode::x86_code_rec {
public:
  void GenModule(std::int32_t mno, std::int32_t mode) override {
    Clock::time_point start = Clock::now();
    x86_code_rec::GenModule(mno, mode);
    spent += Clock::now() - start;
  }
};

void Count(ir::Proc& p, char letter, std::string_view) {
  if (letter != 'i') return;
  ++procedures;
  triads += opCode::triad_count(p);
}

// The compilation with the registered code generator timed and the
// procedures' triads counted.
bool Compile() {
  auto* timed = nc::New<TimedCode>();
  static_cast<pcK::code_rec&>(*timed) = *pcK::code;
  pcK::code = timed;
  ir::SetTraceObserver(Count);
  bool ok = xcJIT::Compile(&host::HostTable());
  ir::SetTraceObserver(nullptr);
  return ok;
}

}  // namespace

int main() {
  constexpr int kRounds = 100;
  auto run = bench::RunCorpus("codegen", BENCH_CORPUS, BENCH_JDK, kRounds, Compile, [] {
    procedures = triads = 0;
    spent = {};
  });
  if (!run) return 1;
  const double seconds = std::chrono::duration<double>(spent).count();
  std::printf("codegen: %zu of %zu classes, %lld procedures and %lld triads in %d rounds, %.3f s\n", run->compiled,
              run->files, static_cast<long long>(procedures), static_cast<long long>(triads), kRounds, seconds);
  if (seconds > 0)
    std::printf("codegen: %.0f procedures/s, %.0f triads/s\n", procedures / seconds, triads / seconds);
  return 0;
}
