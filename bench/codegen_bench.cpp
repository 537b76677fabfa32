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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "natcomp/codegen/opCode.h"
#include "natcomp/driver/xcJIT.h"
#include "natcomp/model/pcK.h"
#include "platform/host/HostClasses.h"
#include "platform/host/HostTable.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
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

bool CompileAll(const std::vector<const Bytes*>& classes) {
  xcJIT::Init();
  xcJIT::Finalize();
  int top = 0;
  if (!xcJIT::Initialize(NATCOMP_VERSION, &top, "Z:\\tmp", "natcomp")) return false;
  // The registered code generator, timed.
  auto* timed = nc::New<TimedCode>();
  static_cast<pcK::code_rec&>(*timed) = *pcK::code;
  pcK::code = timed;
  ir::SetTraceObserver(Count);
  NatNotifier notifier{[](const char*) {}};
  for (const Bytes* b : classes)
    if (!xcJIT::PrepareToCompile(&notifier, b->data(), static_cast<std::int32_t>(b->size()))) return false;
  bool ok = xcJIT::Compile(&host::HostTable());
  ir::SetTraceObserver(nullptr);
  xcJIT::Finalize();
  return ok;
}

}  // namespace

int main() {
  host::ClassPath path;
  if (!path.Add(BENCH_CORPUS) || !path.Add(BENCH_JDK)) {
    std::fprintf(stderr, "codegen: corpus or JDK classes missing (%s, %s)\n", BENCH_CORPUS, BENCH_JDK);
    return 1;
  }
  host::Describer describer(std::move(path));
  host::SetDescriber(&describer);
  std::vector<Bytes> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(BENCH_CORPUS)) {
    if (e.path().extension() != ".class") continue;
    std::ifstream in(e.path(), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<const Bytes*> compiled;
  for (const Bytes& f : files)
    if (CompileAll({&f})) compiled.push_back(&f);
  constexpr int kRounds = 100;
  procedures = triads = 0;
  spent = {};
  for (int round = 0; round < kRounds; ++round) CompileAll(compiled);
  host::SetDescriber(nullptr);
  const double seconds = std::chrono::duration<double>(spent).count();
  std::printf("codegen: %zu of %zu classes, %lld procedures and %lld triads in %d rounds, %.3f s\n", compiled.size(),
              files.size(), static_cast<long long>(procedures), static_cast<long long>(triads), kRounds, seconds);
  if (seconds > 0)
    std::printf("codegen: %.0f procedures/s, %.0f triads/s\n", procedures / seconds, triads / seconds);
  return 0;
}
