// natc: the stand-in host program of the compiler library.
//
//   natc [-o DIR] [-cp PATH] [-v] [--dump-trees] [--dump-ir=LETTERS] [--verify-ir]
//        [--options=LIST] [--equations=LIST] [--command=NAME]... [--messages] [--no-jdk]
//        FILES...
//
// Loads libnatcomp.so (next to the program unless NATC_LIBRARY names
// another), hands every class file of FILES (class files, directories, jars)
// to the library, compiles them, and prints the paths of the object files
// written.  Classes that are not handed over are described from the class
// path: the directories and jars of -cp (separated by ':'), then the JDK's
// classes extracted at build time, one folder per module (left out with
// --no-jdk, or when NATCOMP_NO_JDK is set, so that the classes handed over
// and -cp alone describe the library classes).  -v traces every call of a
// host procedure and of the notifier on standard error.
// --dump-trees, --dump-ir, --verify-ir, --options, --equations, --command
// and --messages reach the library as NATCOMP_DUMP_TREES, NATCOMP_DUMP_IR,
// NATCOMP_VERIFY_IR, NATCOMP_OPTIONS, NATCOMP_EQUATIONS, NATCOMP_COMMANDS
// (the names joined by ';') and NATCOMP_MESSAGES, which Initialize reads.
// --options and --equations are repeatable: the lists are joined in the
// order given after the variable's own value, so that a later list adds to
// the earlier ones (and wins for an option or equation both set).
//
// Exit codes: 0 when everything was compiled; 1 when a class or the
// compilation failed (every message names the file, the jar entry, the
// class where it is known, and the reason); 2 for a usage error (bad
// arguments, a path that is no class file, directory or jar, no class file
// at all, an output directory that cannot be made or written to).
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "natcomp/natcomp.h"
#include "platform/host/HostClasses.h"
#include "platform/host/HostInputs.h"
#include "platform/host/HostTable.h"
#include "platform/win32/Win32.h"

#ifndef NATC_JDK_DIR
#define NATC_JDK_DIR ""
#endif

namespace {

constexpr char kUsage[] =
    "usage: natc [-o DIR] [-cp PATH] [-v] [--dump-trees] [--dump-ir=LIST] [--verify-ir]\n"
    "            [--options=LIST] [--equations=LIST] [--command=NAME]... [--messages]\n"
    "            [--no-jdk] FILES...\n"
    "  Compiles the class files of FILES (class files, directories, jars) with\n"
    "  libnatcomp.so and prints the paths of the object files written.\n"
    "  -o DIR    output directory (default: the current directory)\n"
    "  -cp PATH  directories and jars, separated by ':', that describe the\n"
    "            classes not handed over (searched before the JDK's classes)\n"
    "  -v        trace the library's calls of the host procedures and of the\n"
    "            notifier\n"
    "  --dump-trees  print every method's translation on standard error: its\n"
    "            statement list and tree after lowering, its tree after the\n"
    "            class's post-pass\n"
    "  --dump-ir=LIST  print the triad graph on standard error at the dump\n"
    "            points of LIST, comma-separated: the name of an entry of the\n"
    "            pass list (ConvertToSSA, ColorVariables...: the point after\n"
    "            it), or letters: i r u b s o m d D O p f l c (points of the\n"
    "            pass list), 0 (unreachable code removed), S (after\n"
    "            instruction selection: the rules applied to each root), * (all)\n"
    "  --verify-ir  check the triad graph after every entry of the pass list\n"
    "            and at every other dump point\n"
    "  --options=LIST  set the compiler's options, LIST being NAME+ or NAME-...;\n"
    "            repeatable, applied in the order given after NATCOMP_OPTIONS\n"
    "  --equations=LIST  set the compiler's equations, LIST being NAME=value;...;\n"
    "            repeatable, applied in the order given after NATCOMP_EQUATIONS\n"
    "  --command=NAME  run the module command NAME (such as pcMix.gc) after the\n"
    "            last class; repeatable, run in the order given\n"
    "  --messages  print every error, fault, warning and note on standard error\n"
    "  --no-jdk  keep the JDK's classes off the class path (also when\n"
    "            NATCOMP_NO_JDK is set)\n"
    "  Exit status: 0 compiled, 1 a class or the compilation failed, 2 usage.\n";

// The dump points --dump-ir accepts by letter.
constexpr char kDumpLetters[] = "iruOsomdDpflcb0S*";

// Whether each comma-separated item of a --dump-ir list is a run of dump
// point letters or has the form of a pass-list entry's name (a capital,
// then letters and digits).
bool DumpListWellFormed(const std::string& list) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = list.find(',', start);
    std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    bool letters = !item.empty() && item.find_first_not_of(kDumpLetters) == std::string::npos;
    bool name = item.size() > 1 && std::isupper(static_cast<unsigned char>(item[0])) &&
                std::all_of(item.begin(), item.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    if (!letters && !name) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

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

bool verbose = false;

void Notify(const char* name) {
  if (verbose) std::fprintf(stderr, "host: Notify(%s)\n", name != nullptr ? name : "");
}

std::string MessageOf(const Library& lib) {
  const char* m = lib.getErrorMessage();
  return m != nullptr && m[0] != '\0' ? m : "(the library gives no message)";
}

// Appends an option list ("NAME+NAME-...") to the options before it.  The
// lists have no separator, so every list but an empty one must end with a
// sign: "A" and "B+" would read as the one name "AB".  FALSE for such a
// list.
bool MergeOptions(std::string& merged, const std::string& list) {
  if (list.empty()) return true;
  if (list.back() != '+' && list.back() != '-') return false;
  merged += list;
  return true;
}

// Appends an equation list ("NAME=value;...") to the equations before it,
// with the ';' the first may lack.
bool MergeEquations(std::string& merged, const std::string& list) {
  if (list.empty()) return true;
  if (!merged.empty() && merged.back() != ';') merged += ';';
  merged += list;
  return true;
}

// Sets the environment variable the library reads to its own value (when
// set) followed by each list of the switch in the order given; the variable
// is left alone when the switch was not given.  FALSE, with a message, for
// a list that cannot be merged.
bool MergeIntoEnvironment(const char* variable, const char* option, const std::vector<std::string>& lists,
                          bool (*merge)(std::string&, const std::string&)) {
  if (lists.empty()) return true;
  std::string merged;
  const char* own = std::getenv(variable);
  if (own != nullptr && !merge(merged, own)) {
    std::fprintf(stderr, "natc: %s=%s cannot be followed by %s: every name needs + or - after it\n", variable, own,
                 option);
    return false;
  }
  for (const std::string& list : lists)
    if (!merge(merged, list)) {
      std::fprintf(stderr, "natc: bad argument %s=%s: every name needs + or - after it\n%s", option, list.c_str(),
                   kUsage);
      return false;
    }
  setenv(variable, merged.c_str(), 1);
  return true;
}

// The name a class file gives itself: the library's reading, or, for a
// class it refuses, the host's own; "" when neither can read it.
std::string NameOf(const Library& lib, const host::ByteVector& bytes) {
  const char* name = lib.getClassName(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  if (name != nullptr) return name;
  std::optional<host::ClassFile> file = host::ReadClassFile(bytes);
  return file ? file->name : "";
}

// ---------------------------------------------------------------------------
// Explaining refusals

// Moves all n bytes through io (read or write); FALSE when it stops early.
template <class Byte, class Io>
bool Transfer(int fd, Byte* p, std::size_t n, Io io) {
  while (n > 0) {
    ssize_t k = io(fd, p, n);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t n) {
  return Transfer(fd, static_cast<const char*>(data), n, ::write);
}

bool ReadAll(int fd, void* data, std::size_t n) { return Transfer(fd, static_cast<char*>(data), n, ::read); }

bool WriteText(int fd, const std::string& text) {
  std::uint64_t n = text.size();
  return WriteAll(fd, &n, sizeof n) && WriteAll(fd, text.data(), text.size());
}

bool ReadText(int fd, std::string& text) {
  std::uint64_t n = 0;
  if (!ReadAll(fd, &n, sizeof n) || n > (1u << 30)) return false;
  text.resize(n);
  return ReadAll(fd, text.data(), n);
}

// The library keeps only the first message since it was loaded, so the
// reasons of later refusals come from a copy of this process made before
// any class was handed over: a child, forked right after Initialize, waits
// for class bytes and for each forks a grandchild that hands them over and
// sends back the library's message.
class Explainer {
public:
  explicit Explainer(const Library& lib) {
    int request[2], reply[2];
    if (pipe(request) != 0) return;
    if (pipe(reply) != 0) {
      close(request[0]);
      close(request[1]);
      return;
    }
    std::fflush(nullptr);
    child_ = fork();
    if (child_ == 0) {
      close(request[1]);
      close(reply[0]);
      Serve(lib, request[0], reply[1]);
      _exit(0);
    }
    close(request[0]);
    close(reply[1]);
    if (child_ < 0) {
      close(request[1]);
      close(reply[0]);
      return;
    }
    toChild_ = request[1];
    fromChild_ = reply[0];
  }
  Explainer(const Explainer&) = delete;
  Explainer& operator=(const Explainer&) = delete;
  ~Explainer() {
    if (child_ <= 0) return;
    close(toChild_);
    close(fromChild_);
    int status = 0;
    waitpid(child_, &status, 0);
  }

  // The library's message for the class, as if it were the first one.
  std::string Explain(const host::ByteVector& bytes) {
    std::string message;
    std::string text(bytes.begin(), bytes.end());
    if (child_ > 0 && WriteText(toChild_, text) && ReadText(fromChild_, message)) return message;
    return "(refused; the library keeps only its first message)";
  }

private:
  static void Serve(const Library& lib, int in, int out) {
    for (std::string bytes; ReadText(in, bytes);) {
      int result[2];
      if (pipe(result) != 0) return;
      pid_t worker = fork();
      if (worker == 0) {
        close(result[0]);
        NatNotifier silent{[](const char*) {}};
        lib.prepareToCompile(&silent, bytes.data(), static_cast<std::int32_t>(bytes.size()));
        const char* m = lib.getErrorMessage();
        WriteAll(result[1], m != nullptr ? m : "", m != nullptr ? std::strlen(m) : 0);
        _exit(0);
      }
      close(result[1]);
      std::string message;
      char buffer[4096];
      for (ssize_t k; worker > 0 && (k = read(result[0], buffer, sizeof buffer)) > 0;) message.append(buffer, k);
      close(result[0]);
      int status = 0;
      if (worker > 0) waitpid(worker, &status, 0);
      if (worker <= 0) message = "(refused; no process to ask the library why)";
      else if (!WIFEXITED(status)) message = "the library crashed on it (signal " + std::to_string(WTERMSIG(status)) + ")";
      else if (message.empty()) message = "(refused without a message)";
      if (!WriteText(out, message)) return;
    }
  }

  pid_t child_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
};

// ---------------------------------------------------------------------------
// Compilation failures

// The text after `key` up to `end` in a message, "" when it is not there.
std::string Between(const std::string& message, const std::string& key, const std::string& end) {
  std::size_t k = message.find(key);
  if (k == std::string::npos) return "";
  k += key.size();
  std::size_t e = message.find(end, k);
  return e == std::string::npos ? "" : message.substr(k, e - k);
}

// The class a message of Compile names as the one being compiled: "...
// (while compiling p/Foo)", or a compiler error "... in p\Foo.java (line
// 12)".
std::string CompiledClassOf(const std::string& message) {
  std::string name = Between(message, "(while compiling ", ")");
  if (name.empty()) {
    name = Between(message, " in ", ".java (line ");
    std::replace(name.begin(), name.end(), '\\', '/');
  }
  return name;
}

// ---------------------------------------------------------------------------
// Object files

struct FileStamp {
  bool exists = false;
  struct stat st {};
};

FileStamp StampOf(const std::string& path) {
  FileStamp s;
  s.exists = stat(path.c_str(), &s.st) == 0;
  return s;
}

bool Changed(const FileStamp& before, const FileStamp& after) {
  if (!after.exists) return false;
  if (!before.exists) return true;
  return before.st.st_ino != after.st.st_ino || before.st.st_size != after.st.st_size ||
         before.st.st_mtim.tv_sec != after.st.st_mtim.tv_sec || before.st.st_mtim.tv_nsec != after.st.st_mtim.tv_nsec;
}

// The Linux paths of the object files the library lists.
std::vector<std::string> ObjectFiles(const Library& lib) {
  std::vector<std::string> paths;
  const char* list = lib.enumerateOBJs("\n");
  std::string text = list != nullptr ? list : "";
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) paths.push_back(win32::LinuxPathOf(text.substr(start, end - start).c_str()));
    start = end + 1;
  }
  return paths;
}

// The paths given, for messages: "a, b, c".
std::string Listed(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& p : paths) list += (list.empty() ? "" : ", ") + p;
  return list;
}

// Makes the output directory; the reason in words when it cannot be made
// or written to, or when its Windows form, which is what the library is
// given, leads elsewhere (a '\' in a Linux name reads as a separator).
std::string OutputDirProblem(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::error_code kindError;
  if (!fs::is_directory(dir, kindError)) return ec ? ec.message() : "it is no directory";
  if (access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  std::string linuxPath = fs::absolute(dir, ec).lexically_normal().string();
  if (linuxPath.size() > 1 && linuxPath.back() == '/') linuxPath.pop_back();
  if (win32::LinuxPathOf(win32::WindowsPathOf(linuxPath).c_str()) != linuxPath)
    return "its name has no Windows form that leads back to it";
  return "";
}

// The JDK's module folders, java.base first.
std::vector<std::string> JdkModules() {
  std::vector<std::string> modules;
  std::error_code ec;
  for (const auto& d : std::filesystem::directory_iterator(NATC_JDK_DIR, ec))
    if (d.is_directory(ec)) modules.push_back(d.path().string());
  std::sort(modules.begin(), modules.end(), [](const std::string& a, const std::string& b) {
    bool baseA = a.ends_with("/java.base"), baseB = b.ends_with("/java.base");
    return baseA != baseB ? baseA : a < b;
  });
  return modules;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir = ".";
  std::vector<std::string> classPath;
  std::vector<std::string> files;
  std::string commandList;
  std::vector<std::string> optionLists, equationLists;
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
    } else if (a.rfind("--dump-ir=", 0) == 0) {
      std::string list = a.substr(std::strlen("--dump-ir="));
      if (!DumpListWellFormed(list)) {
        std::fprintf(stderr, "natc: bad dump point in %s\n%s", a.c_str(), kUsage);
        return 2;
      }
      // The library knows the names of its pass list: it refuses a name
      // it does not have when natc initialises it.
      setenv("NATCOMP_DUMP_IR", list.c_str(), 1);
    } else if (a == "--dump-trees") {
      setenv("NATCOMP_DUMP_TREES", "1", 1);
    } else if (a == "--verify-ir") {
      setenv("NATCOMP_VERIFY_IR", "1", 1);
    } else if (a.rfind("--options=", 0) == 0) {
      // Repeatable, like the equations: each list is applied after the
      // ones before it (and after NATCOMP_OPTIONS), so a later switch of the
      // same option wins and the others stay.
      optionLists.push_back(a.substr(std::strlen("--options=")));
    } else if (a.rfind("--equations=", 0) == 0) {
      equationLists.push_back(a.substr(std::strlen("--equations=")));
    } else if (a == "--messages") {
      setenv("NATCOMP_MESSAGES", "1", 1);
    } else if (a == "--no-jdk") {
      setenv("NATCOMP_NO_JDK", "1", 1);
    } else if (a.rfind("--command=", 0) == 0) {
      // Repeatable: the library runs the commands in the order given.
      commandList += a.substr(std::strlen("--command=")) + ";";
      setenv("NATCOMP_COMMANDS", commandList.c_str(), 1);
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "natc: bad argument %s\n%s", a.c_str(), kUsage);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (!MergeIntoEnvironment("NATCOMP_OPTIONS", "--options", optionLists, MergeOptions) ||
      !MergeIntoEnvironment("NATCOMP_EQUATIONS", "--equations", equationLists, MergeEquations))
    return 2;
  if (files.empty()) {
    std::fprintf(stderr, "natc: no files to compile\n%s", kUsage);
    return 2;
  }

  host::ClassPath path;
  for (const std::string& entry : classPath)
    if (!path.Add(entry)) {
      std::fprintf(stderr, "natc: class path entry %s is no directory or readable jar\n", entry.c_str());
      return 2;
    }
  const char* noJdk = std::getenv("NATCOMP_NO_JDK");
  bool withJdk = noJdk == nullptr || noJdk[0] == '\0' || std::strcmp(noJdk, "0") == 0;
  std::vector<std::string> modules = withJdk ? JdkModules() : std::vector<std::string>{};
  if (withJdk && modules.empty() && NATC_JDK_DIR[0] != '\0')
    std::fprintf(stderr, "natc: warning: the JDK's classes are missing (%s)\n", NATC_JDK_DIR);
  for (const std::string& m : modules) path.Add(m);

  // What to hand over: every class file of FILES.
  std::vector<host::ClassSource> sources;
  std::vector<std::string> problems;
  for (const std::string& f : files) {
    if (host::KindOf(f) == host::PathKind::kNone) {
      std::fprintf(stderr, "natc: %s is no class file, directory or jar\n%s", f.c_str(), kUsage);
      return 2;
    }
    host::ListClassSources(f, sources, problems);
  }
  for (const std::string& p : problems) std::fprintf(stderr, "natc: %s\n", p.c_str());
  if (sources.empty()) {
    if (!problems.empty()) return 1;
    std::fprintf(stderr, "natc: there is no class file in %s\n%s", Listed(files).c_str(), kUsage);
    return 2;
  }
  std::string outProblem = OutputDirProblem(outDir);
  if (!outProblem.empty()) {
    std::fprintf(stderr, "natc: cannot write object files to %s: %s\n", outDir.c_str(), outProblem.c_str());
    return 2;
  }
  std::error_code ec;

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
  std::string out = win32::WindowsPathOf(std::filesystem::absolute(outDir, ec).lexically_normal().string());
  if (out.size() > 3 && out.back() == '\\') out.pop_back();
  if (!lib.initialize(NATCOMP_VERSION, &stackTop, out.c_str(), "natcomp")) {
    const char* message = lib.getErrorMessage();
    if (message != nullptr) std::fprintf(stderr, "natc: Initialize failed: %s\n", message);
    else std::fprintf(stderr, "natc: the library refused interface version %d\n", NATCOMP_VERSION);
    return 1;
  }

  // Hand every class over; a class the library refuses is reported with its
  // file, its name and the library's reason, and the others still go.
  Explainer explainer(lib);
  NatNotifier notifier{Notify};
  std::size_t failed = problems.size();
  bool firstRefusal = true;
  std::map<std::string, const host::ClassSource*> sourceOf;  // by class name
  for (const host::ClassSource& source : sources) {
    host::ByteVector bytes;
    std::string reason;
    if (!host::ReadClassSource(source, bytes, reason)) {
      std::fprintf(stderr, "natc: %s: %s\n", source.Where().c_str(), reason.c_str());
      ++failed;
      continue;
    }
    bool ok = lib.prepareToCompile(&notifier, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    std::string name = NameOf(lib, bytes);
    if (!ok) {
      std::string message = firstRefusal ? MessageOf(lib) : explainer.Explain(bytes);
      firstRefusal = false;
      std::string cls = name.empty() ? "" : "class " + name + ": ";
      std::fprintf(stderr, "natc: %s: %s%s\n", source.Where().c_str(), cls.c_str(), message.c_str());
      ++failed;
      continue;
    }
    auto [it, fresh] = sourceOf.emplace(name, &source);
    if (!fresh) {
      std::fprintf(stderr, "natc: %s: class %s is handed over already from %s\n", source.Where().c_str(),
                   name.c_str(), it->second->Where().c_str());
      ++failed;
    }
  }
  std::size_t total = sources.size() + problems.size();
  if (failed > 0) {
    std::fprintf(stderr, "natc: %zu of %zu class%s failed; nothing was compiled\n", failed, total,
                 total == 1 ? "" : "es");
    return 1;
  }

  // Compile, and list the object files this run wrote.
  std::map<std::string, FileStamp> before;
  for (const std::string& p : ObjectFiles(lib)) before[p] = StampOf(p);
  if (!lib.compile(&host::HostTable())) {
    std::string message = MessageOf(lib);
    std::string cls = CompiledClassOf(message);
    auto it = sourceOf.find(cls);
    if (it != sourceOf.end())
      std::fprintf(stderr, "natc: %s: class %s: %s\n", it->second->Where().c_str(), cls.c_str(), message.c_str());
    else
      std::fprintf(stderr, "natc: compiling %s failed: %s\n", Listed(files).c_str(), message.c_str());
    std::string missing = Between(message + " ", "class not found: ", " ");
    std::string problem = missing.empty() ? "" : describer.Problem(missing);
    if (!problem.empty()) std::fprintf(stderr, "natc: %s cannot be described: %s\n", missing.c_str(), problem.c_str());
    return 1;
  }
  for (const std::string& p : ObjectFiles(lib))
    if (Changed(before[p], StampOf(p))) std::printf("%s\n", p.c_str());
  lib.finishCompilation();
  return 0;
}
