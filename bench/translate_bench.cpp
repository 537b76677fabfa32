// Throughput of the class translation: methods and bytecode bytes
// translated per second by TranslateClass with the post-pass, in process.
//
// The corpus is fixed: the example program and the Java 1.4-style programs
// of tests/programs, compiled by ecj -1.4 at build time (BENCH_CORPUS).
// Each class is first compiled alone in a fresh library; the classes that
// compile are then compiled together, round after round, and only the time
// spent in the translation is counted.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "natcomp/driver/xcJIT.h"
#include "natcomp/driver/xcJIT_passes.h"
#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/model/pcK.h"
#include "natcomp/translate/ControlFlow.h"
#include "platform/host/HostTable.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t methods = 0;
std::int64_t codeBytes = 0;
Clock::duration spent{};

// The translation, timed, with the methods and code of the class counted
// before it runs (the translation takes the class off the class list).
void TimedTranslate(std::int32_t mno) {
  const std::string name(pcK::mods[static_cast<std::size_t>(mno)]->name->Text());
  for (JavaClassParser::ClassInfo* c = JavaClassParser::classList; c != nullptr; c = c->next) {
    const auto& self = c->constantPool[c->thisClass];
    if (c->constantPool[self.index2].text == nullptr || c->constantPool[self.index2].text->Text() != name) continue;
    for (const auto& m : c->methods)
      for (const auto& a : m.attributes)
        if (a.code != nullptr) {
          ++methods;
          codeBytes += a.code->codeLength;
        }
    break;
  }
  Clock::time_point start = Clock::now();
  ControlFlow::TranslateClass(mno);
  spent += Clock::now() - start;
}

// The compilation with the translation timed.
bool Compile() {
  auto saved = xcJIT::passes.TranslateClass;
  xcJIT::passes.TranslateClass = TimedTranslate;
  bool ok = xcJIT::Compile(&host::HostTable());
  xcJIT::passes.TranslateClass = saved;
  return ok;
}

}  // namespace

int main() {
  constexpr int kRounds = 200;
  auto run = bench::RunCorpus("translate", BENCH_CORPUS, BENCH_JDK, kRounds, Compile, [] {
    methods = codeBytes = 0;
    spent = {};
  });
  if (!run) return 1;
  const double seconds = std::chrono::duration<double>(spent).count();
  std::printf("translate: %zu of %zu classes, %lld methods and %lld bytecode bytes in %d rounds, %.3f s\n",
              run->compiled, run->files, static_cast<long long>(methods), static_cast<long long>(codeBytes), kRounds,
              seconds);
  if (seconds > 0)
    std::printf("translate: %.0f methods/s, %.0f bytecode bytes/s\n", methods / seconds, codeBytes / seconds);
  return 0;
}
