// What the benchmark programs share (see BenchSupport.h).
#include "bench/BenchSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/driver/xcJIT.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/model/pcK.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/tests/pcStandIns.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/x86/Polymorph.h"
#include "platform/host/HostClasses.h"
#include "platform/host/HostTable.h"

namespace bench {

void InitBackend() {
  xmConfig::Init();
  xmConfig::SetManagers();
  pcNum::Init();
  pcStandIns::Init();
  pcK::RegisterBackend(pcStandIns::SetCode, nc::Chars("X86"));
  pcNum::Set();
  pcK::CreatePrimitiveTypes();
  ir::Init();
}

void InitSelection() {
  InitBackend();
  ssa::Init();
  Optimize::Init();
  Calc::InitConstants();
  xiEnv::config->SetEquation(nc::Chars("ALIGNMENT"), nc::Chars("1"));
  opStd::Ini(opAttrs::unit, pcK::NewStruct(pcK::ty_pointer), pcK::std_types.longint_type, pcK::NewStruct(pcK::ty_array));
  Polymorph::Init();
}

void StartProc(ir::Proc& p) {
  ControlGraph::NewGraph(p);
  ir::NewLocals(p);
  ControlGraph::Init(p);
}

std::int32_t AddLocal(ir::Proc& p, std::uint8_t cls, std::int32_t size, bool param) {
  std::int32_t l = ir::NewLocal(p, nc::StrOf("l"), -1, 4);
  p.locals[static_cast<std::size_t>(l)].typeClass = cls;
  p.locals[static_cast<std::size_t>(l)].size = size;
  if (param) p.locals[static_cast<std::size_t>(l)].lflags = ir::lf_param;
  return l;
}

void DiamondChain(ir::Proc& p, std::int32_t head, int diamonds, int armCount, const Body& body, const End& end) {
  for (int d = 0; d < diamonds; ++d) {
    std::int32_t a = ControlGraph::AddNode(p), b = ControlGraph::AddNode(p), join = ControlGraph::AddNode(p);
    end(head, ir::o_ifle, 2);
    ControlGraph::NewArc(p, head, a, 0, 0);
    ControlGraph::NewArc(p, head, b, 0, 0);
    for (std::int32_t arm : {a, b}) {
      body(arm, armCount);
      end(arm, ir::o_goto, 0);
      ControlGraph::NewArc(p, arm, join, 0, 0);
    }
    body(join, 2);
    if (d % 4 == 3) {
      std::int32_t next = ControlGraph::AddNode(p);
      end(join, ir::o_ifle, 2);
      ControlGraph::NewArc(p, join, head, 0, 0);
      ControlGraph::NewArc(p, join, next, 0, 0);
      head = next;
    } else {
      head = join;
    }
  }
  end(head, ir::o_ret, 1);
  ControlGraph::KillUnreachableNodes(p, false);
}

void PrintRate(const char* what, std::int64_t count, const char* unit, double seconds, const char* rateUnit) {
  std::printf("%s: %lld %s in %.3f s: %.0f %s per second\n", what, static_cast<long long>(count), unit, seconds,
              static_cast<double>(count) / seconds, rateUnit);
}

bool CompileTogether(const std::vector<const Bytes*>& classes, bool (*compile)()) {
  xcJIT::Init();
  xcJIT::Finalize();
  int top = 0;
  if (!xcJIT::Initialize(NATCOMP_VERSION, &top, "Z:\\tmp", "natcomp")) return false;
  NatNotifier notifier{[](const char*) {}};
  for (const Bytes* b : classes)
    if (!xcJIT::PrepareToCompile(&notifier, b->data(), static_cast<std::int32_t>(b->size()))) return false;
  bool ok = compile();
  xcJIT::Finalize();
  return ok;
}

std::optional<CorpusRun> RunCorpus(const char* name, const char* corpus, const char* jdk, int rounds,
                                   bool (*compile)(), void (*reset)()) {
  host::ClassPath path;
  if (!path.Add(corpus) || !path.Add(jdk)) {
    std::fprintf(stderr, "%s: corpus or JDK classes missing (%s, %s)\n", name, corpus, jdk);
    return std::nullopt;
  }
  host::Describer describer(std::move(path));
  host::SetDescriber(&describer);
  std::vector<Bytes> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(corpus)) {
    if (e.path().extension() != ".class") continue;
    std::ifstream in(e.path(), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<const Bytes*> compiled;
  for (const Bytes& f : files)
    if (CompileTogether({&f}, compile)) compiled.push_back(&f);
  reset();
  for (int round = 0; round < rounds; ++round) CompileTogether(compiled, compile);
  host::SetDescriber(nullptr);
  return CorpusRun{compiled.size(), files.size()};
}

}  // namespace bench
