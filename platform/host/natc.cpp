// natc: the stand-in host program of the compiler library.
//
//   natc [-o DIR] [-cp PATH] [-v] FILES...
//
// Loads libnatcomp.so (next to the program unless NATC_LIBRARY names
// another), hands every class file of FILES (class files, directories, jars)
// to the library, compiles them, and prints the names of the object files.
// Classes that are not handed over are described from the class path: the
// directories and jars of -cp (separated by ':'), then the JDK's java.base
// classes extracted at build time.  -v traces every call of a host
// procedure on standard error.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "natcomp/natcomp.h"
#include "platform/host/HostClasses.h"
#include "platform/host/HostTable.h"

#ifndef NATC_JDK_CLASSES
#define NATC_JDK_CLASSES ""
#endif

namespace {

constexpr char kUsage[] =
    "usage: natc [-o DIR] [-cp PATH] [-v] FILES...\n"
    "  Compiles the class files of FILES (class files, directories, jars) with\n"
    "  libnatcomp.so and prints the names of the object files written.\n"
    "  -o DIR    output directory (default: the current directory)\n"
    "  -cp PATH  directories and jars, separated by ':', that describe the\n"
    "            classes not handed over (searched before the JDK's classes)\n"
    "  -v        trace the library's calls of the host procedures\n";

struct Library {
  decltype(&::Initialize) initialize;
  decltype(&::PrepareToCompile) prepareToCompile;
  decltype(&::Compile) compile;
  decltype(&::EnumerateOBJs) enumerateOBJs;
  decltype(&::GetClassName) getClassName;
  decltype(&::GetErrorMessage) getErrorMessage;
  decltype(&::FinishCompilation) finishCompilation;
};

template <class F>
bool Bind(void* handle, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(handle, name));
  if (f == nullptr) std::fprintf(stderr, "natc: the library has no %s\n", name);
  return f != nullptr;
}

std::string ProgramDir() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

// The host form of a directory: the absolute path on drive Z:, "\"-separated.
std::string HostForm(const std::string& dir) {
  std::error_code ec;
  std::string abs = std::filesystem::absolute(dir, ec).lexically_normal().string();
  if (abs.size() > 1 && abs.back() == '/') abs.pop_back();
  for (char& c : abs)
    if (c == '/') c = '\\';
  return "Z:" + abs;
}

void Notify(const char*) {}

int Fail(const Library& lib, const char* what) {
  const char* message = lib.getErrorMessage();
  std::fprintf(stderr, "natc: %s failed: %s\n", what, message != nullptr ? message : "(no message)");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir = ".";
  std::vector<std::string> classPath;
  std::vector<std::string> files;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if ((a == "-o" || a == "-cp") && i + 1 < argc) {
      std::string value = argv[++i];
      if (a == "-o") {
        outDir = value;
      } else {
        for (std::size_t start = 0; start <= value.size();) {
          std::size_t end = value.find(':', start);
          if (end == std::string::npos) end = value.size();
          if (end > start) classPath.push_back(value.substr(start, end - start));
          start = end + 1;
        }
      }
    } else if (a == "-v") {
      verbose = true;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "natc: bad argument %s\n%s", a.c_str(), kUsage);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "natc: no files to compile\n%s", kUsage);
    return 2;
  }

  host::ClassPath path;
  for (const std::string& entry : classPath)
    if (!path.Add(entry)) {
      std::fprintf(stderr, "natc: class path entry %s is no directory or jar\n", entry.c_str());
      return 2;
    }
  if (NATC_JDK_CLASSES[0] != '\0' && !path.Add(NATC_JDK_CLASSES))
    std::fprintf(stderr, "natc: warning: the JDK's classes are missing (%s)\n", NATC_JDK_CLASSES);
  std::vector<std::vector<std::uint8_t>> classes;
  for (const std::string& f : files)
    if (!host::CollectClassFiles(f, classes)) {
      std::fprintf(stderr, "natc: %s is no class file, directory or jar\n", f.c_str());
      return 2;
    }
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);

  const char* libEnv = std::getenv("NATC_LIBRARY");
  std::string libPath = libEnv != nullptr && libEnv[0] != '\0' ? libEnv : ProgramDir() + "/libnatcomp.so";
  void* handle = dlopen(libPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "natc: cannot load %s: %s\n", libPath.c_str(), dlerror());
    return 1;
  }
  Library lib{};
  if (!Bind(handle, "Initialize", lib.initialize) || !Bind(handle, "PrepareToCompile", lib.prepareToCompile) ||
      !Bind(handle, "Compile", lib.compile) || !Bind(handle, "EnumerateOBJs", lib.enumerateOBJs) ||
      !Bind(handle, "GetClassName", lib.getClassName) || !Bind(handle, "GetErrorMessage", lib.getErrorMessage) ||
      !Bind(handle, "FinishCompilation", lib.finishCompilation))
    return 1;

  host::Describer describer(std::move(path));
  host::SetDescriber(&describer);
  if (verbose) host::SetTrace([](const std::string& line) { std::fprintf(stderr, "host: %s\n", line.c_str()); });

  int stackTop = 0;
  std::string out = HostForm(outDir);
  if (!lib.initialize(NATCOMP_VERSION, &stackTop, out.c_str(), "natcomp")) {
    std::fprintf(stderr, "natc: the library refused interface version %d\n", NATCOMP_VERSION);
    return 1;
  }
  NatNotifier notifier{Notify};
  for (const auto& bytes : classes) {
    if (!lib.prepareToCompile(&notifier, bytes.data(), static_cast<std::int32_t>(bytes.size())))
      return Fail(lib, "PrepareToCompile");
  }
  if (!lib.compile(&host::HostTable())) return Fail(lib, "Compile");
  const char* list = lib.enumerateOBJs("\n");
  if (list != nullptr && list[0] != '\0') std::printf("%s\n", list);
  lib.finishCompilation();
  return 0;
}
