// Fuzz target: natc's road from the files it is given to the class bytes
// it hands over.  The input is written to a file: a jar when it begins like
// a zip archive ("PK"), else a class file.  natc's listing and reading of
// class sources (jars through the zip layer, with its size checks) runs
// over it, every class read goes to the host's class reader and to the
// library's class reader (as PrepareToCompile reads it), and a class path
// over the same file describes every class it holds (layout included, so
// that cycles of superclasses are met).  Everything a run made is freed
// before the next: the records the reader kept, the describer, and the
// zip layer's open archives.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/frontend/tests/JavaClassParser_support.h"
#include "natcomp/util/Fail.h"
#include "platform/arcread/ArcRead.h"
#include "platform/host/HostClasses.h"
#include "platform/host/HostInputs.h"

namespace {

class DiscardInfo : public xiEnv::InfoDesc {
public:
  void InfoPrint(std::span<const char>, const nc::Args&) override {}
};

std::string workDir;

bool Setup() {
  JavaClassParser::Init();
  JFormOut::Init();
  xiEnv::info = new DiscardInfo;
  xiEnv::errors = new jcp_test::CountingErrors;
  workDir = std::filesystem::temp_directory_path().string() + "/natc_fuzz_" + std::to_string(getpid());
  std::filesystem::create_directories(workDir);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(workDir, ec);
  });
  return true;
}

// The library's reading of one class, as PrepareToCompile reads it.
void LibraryRead(const host::ByteVector& bytes) {
  jcp_test::Channel ch(bytes);
  try {
    bool ok = JavaClassParser::ReadClass(&ch.sym, false);
    if (!ok && JavaClassParser::refusal == nullptr) std::abort();  // a refusal without its reason
  } catch (const nc::InternalFailure&) {
  }
  if (ch.sym.pos > static_cast<std::int32_t>(bytes.size())) std::abort();
}

void Run(const std::string& file) {
  std::vector<host::ClassSource> sources;
  std::vector<std::string> problems;
  host::ListClassSources(file, sources, problems);
  std::vector<std::string> names;
  for (const host::ClassSource& s : sources) {
    host::ByteVector bytes;
    std::string reason;
    if (!host::ReadClassSource(s, bytes, reason)) {
      if (reason.empty()) std::abort();  // a failure without its reason
      continue;
    }
    if (std::optional<host::ClassFile> c = host::ReadClassFile(bytes)) names.push_back(c->name);
    LibraryRead(bytes);
  }
  if (host::KindOf(file) != host::PathKind::kJar) return;
  host::ClassPath path;
  if (!path.Add(file)) return;
  host::Describer describer(std::move(path));
  for (const std::string& n : names) describer.Get(describer.Find(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = Setup();
  (void)ready;
  bool zip = size >= 2 && data[0] == 'P' && data[1] == 'K';
  std::string file = workDir + (zip ? "/input.jar" : "/Input.class");
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  Run(file);
  JavaClassParser::FreeClasses();
  arcread::CloseArchives();
  std::filesystem::remove(file);
  return 0;
}
