// natc: the stand-in host program of the compiler library.
//
//   natc [-o DIR] [-cp PATH] [-v] [--dump-trees] [--dump-ir=LETTERS] [--verify-ir]
//        [--options=LIST] [--equations=LIST] [--command=NAME]... [--messages] [--no-jdk]
//        FILES...
//
// Loads libnatcomp.so (next to the program unless NATC_LIBRARY names
// another), hands every class file of FILES (class files, directories, jars)
// to the library, compiles them, and prints the paths of the files written
// (object files, or with GENASM+ assembler text below the current
// directory).  Classes that are not handed over are described from the class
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
// Every class that can be compiled is: a class that is refused or fails
// is reported, and the others are compiled still (through fresh copies of
// the library, which serves one compilation per load).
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
#include <utility>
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
    "  libnatcomp.so and prints the paths of the files written (object files,\n"
    "  or with GENASM+ assembler text below the current directory).  A class\n"
    "  that fails is reported, and the others are compiled all the same.\n"
    "  -o DIR    output directory (default: the current directory)\n"
    "  -cp PATH  directories and jars, separated by ':', that describe the\n"
    "            classes not handed over (searched before the JDK's classes)\n"
    "  -v        trace the library's calls of the host procedures and of the\n"
    "            notifier\n"
    "  --dump-trees  print every method's translation on standard error: its\n"
    "            statement list and tree after lowering, its tree after the\n"
    "            class's post-pass and after the tree optimiser\n"
    "  --dump-ir=LIST  print the triad graph on standard error at the dump\n"
    "            points of LIST, comma-separated: the name of an entry of the\n"
    "            pass list (ConvertToSSA, ColorVariables...: the point after\n"
    "            it), or letters: i r u b s o m d D O p f l c (points of the\n"    "            pass list), 0 (unreachable code removed), S (after\n"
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

// The library ends the process itself (exit code 9) on a fault it cannot
// recover from, such as the register allocator left without a choice.
// While it compiles, natc's own termination procedure passes the library's
// message on, which names the class: printed when the compilation runs in
// natc's own process, or as the answer of a worker process (which then
// ends with the library's exit code), so that the end is never silent.
const Library* compilingHere = nullptr;
int answerTo = -1;  // a worker's answer pipe, while its library compiles

bool WriteAll(int fd, const void* data, std::size_t size);

void ReportEndDuringCompile() {
  if (compilingHere == nullptr) return;
  std::string message = MessageOf(*compilingHere);
  if (answerTo >= 0) {
    std::string text = "0" + message;
    WriteAll(answerTo, text.data(), text.size());
    return;
  }
  std::fprintf(stderr, "natc: the library ended the process during the compilation: %s\n", message.c_str());
  std::fflush(stderr);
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
// Compiling in fresh copies of the library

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

// A class handed over (or meant to be): where it came from, its name and
// its bytes (empty once the library took the class: read again from the
// source when they are needed).
struct Input {
  const host::ClassSource* source = nullptr;
  std::string name;
  host::ByteVector bytes;
};

// What a copy of the library answered: its result and its message.
struct Answer {
  bool ok = false;
  std::string message;
  pid_t crashed = 0;  // the process that compiled, when it ended abnormally
};

// One load of the library serves one compilation, and it stops at the
// first class that fails.  So the compilations after a failed class, and
// those of the classes handed over when others were refused (which the
// library would fail on), run in copies of this process made before any
// class was handed over: a child, forked right after Initialize, waits for
// jobs and for each forks a grandchild that does the job on a fresh
// library and sends back its result and message.  A job hands a list of
// classes over and compiles them, with other classes described from their
// bytes (the classes that failed, which the others may use).
class Snapshot {
public:
  Snapshot(const Library& lib, const host::ClassPath& path) {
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
      Serve(lib, path, request[0], reply[1]);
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
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  ~Snapshot() {
    if (child_ <= 0) return;
    close(toChild_);
    close(fromChild_);
    int status = 0;
    waitpid(child_, &status, 0);
  }

  bool Works() const { return child_ > 0; }

  // Hands the classes over in the order given and compiles them, the
  // classes of `described` being described from their bytes.
  Answer Compile(const std::vector<const Input*>& classes, const std::vector<const Input*>& described) {
    Answer a;
    if (child_ > 0 && WriteList(toChild_, classes) && WriteList(toChild_, described)) {
      std::uint64_t ok = 0, crashed = 0;
      if (ReadAll(fromChild_, &ok, sizeof ok) && ReadText(fromChild_, a.message) &&
          ReadAll(fromChild_, &crashed, sizeof crashed)) {
        a.ok = ok != 0;
        a.crashed = static_cast<pid_t>(crashed);
      }
    }
    if (a.message.empty() && !a.ok) a.message = "(no process to compile them in)";
    return a;
  }

private:

  static bool WriteList(int fd, const std::vector<const Input*>& list) {
    std::uint64_t n = list.size();
    if (!WriteAll(fd, &n, sizeof n)) return false;
    for (const Input* in : list) {
      host::ClassSource none;
      const host::ClassSource& s = in->source != nullptr ? *in->source : none;
      // A class the library took is read again from its source (its bytes
      // were let go once handed over); one it cannot read again goes with
      // no bytes, which the library refuses.
      host::ByteVector again;
      std::string reason;
      if (in->bytes.empty() && in->source != nullptr) host::ReadClassSource(*in->source, again, reason);
      const host::ByteVector& bytes = in->bytes.empty() ? again : in->bytes;
      if (!WriteText(fd, in->name) || !WriteText(fd, s.file) || !WriteText(fd, s.entry) ||
          !WriteText(fd, std::string(bytes.begin(), bytes.end())))
        return false;
    }
    return true;
  }

  struct Received {
    std::string name;
    host::ClassSource source;
    std::string bytes;
  };

  static bool ReadList(int fd, std::vector<Received>& list) {
    std::uint64_t n = 0;
    if (!ReadAll(fd, &n, sizeof n) || n > (1u << 24)) return false;
    list.resize(n);
    for (Received& r : list)
      if (!ReadText(fd, r.name) || !ReadText(fd, r.source.file) || !ReadText(fd, r.source.entry) ||
          !ReadText(fd, r.bytes))
        return false;
    return true;
  }

  // The job of a grandchild: its answer, in the form the pipe carries.
  static std::string Work(const Library& lib, const host::ClassPath& path, const std::vector<Received>& classes,
                          const std::vector<Received>& described) {
    auto answer = [&](bool ok) {
      const char* m = lib.getErrorMessage();
      return std::string(1, ok ? '1' : '0') + (m != nullptr ? m : "");
    };
    NatNotifier notifier{Notify};
    for (const Received& c : classes)
      if (!lib.prepareToCompile(&notifier, c.bytes.data(), static_cast<std::int32_t>(c.bytes.size())))
        return answer(false);
    host::ClassPath withFailed = path;
    std::map<std::string, std::pair<host::ClassSource, host::ByteVector>> extra;
    for (const Received& c : described)
      extra.emplace(c.name, std::make_pair(c.source, host::ByteVector(c.bytes.begin(), c.bytes.end())));
    withFailed.AddClasses(std::move(extra));
    host::Describer describer(std::move(withFailed));
    host::SetDescriber(&describer);
    bool ok = lib.compile(&host::HostTable());
    return answer(ok);
  }

  static void Serve(const Library& lib, const host::ClassPath& path, int in, int out) {
    for (;;) {
      std::vector<Received> classes, described;
      if (!ReadList(in, classes) || !ReadList(in, described)) return;
      int result[2];
      if (pipe(result) != 0) return;
      std::fflush(nullptr);
      pid_t worker = fork();
      if (worker == 0) {
        close(result[0]);
        compilingHere = &lib;
        answerTo = result[1];
        std::atexit(ReportEndDuringCompile);
        std::string text = Work(lib, path, classes, described);
        std::fflush(nullptr);
        WriteAll(result[1], text.data(), text.size());
        _exit(0);
      }
      close(result[1]);
      std::string text;
      char buffer[4096];
      for (ssize_t k; worker > 0 && (k = read(result[0], buffer, sizeof buffer)) > 0;) text.append(buffer, k);
      close(result[0]);
      int status = 0;
      if (worker > 0) waitpid(worker, &status, 0);
      std::uint64_t ok = !text.empty() && text[0] == '1';
      std::string message = text.empty() ? "" : text.substr(1);
      if (worker <= 0) message = "(no process to ask the library)";
      else if (!WIFEXITED(status)) message = "the library crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
      else if (WEXITSTATUS(status) != 0)
        message = "the library ended the process with exit code " + std::to_string(WEXITSTATUS(status)) +
                  (message.empty() ? "" : ": " + message);
      else if (message.empty() && ok == 0) message = "(refused without a message)";
      std::uint64_t crashed = worker > 0 && (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ? worker : 0;
      if (!WriteAll(out, &ok, sizeof ok) || !WriteText(out, message) || !WriteAll(out, &crashed, sizeof crashed)) return;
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
// (while compiling p/Foo)", "the class p/Foo is not compiled: ...", a
// failure of the translation "translating p/Foo.f(I)V at pc 4: ..." (or
// "translating p/Foo: ..." outside a method; a class name holds no '.'),
// or a compiler error "... in p\Foo.java (line 12)".
std::string CompiledClassOf(const std::string& message) {
  std::string name = Between(message, "(while compiling ", ")");
  if (name.empty() && message.starts_with("the class ")) name = Between(message, "the class ", " is not compiled");
  if (name.empty() && message.starts_with("translating ")) {
    std::string where = Between(message, "translating ", ": ");
    name = where.substr(0, std::min(where.find('.'), where.find(' ')));
  }
  if (name.empty()) {
    name = Between(message, " in ", ".java (line ");
    std::replace(name.begin(), name.end(), '\\', '/');
  }
  return name;
}

// ---------------------------------------------------------------------------
// Object files

// What tells whether a file was written: kept for every output file of
// the run that is there before it, so only the fields compared.
struct FileStamp {
  bool exists = false;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};

FileStamp StampOf(const std::string& path) {
  FileStamp s;
  struct stat st {};
  s.exists = stat(path.c_str(), &st) == 0;
  if (s.exists) {
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.seconds = st.st_mtim.tv_sec;
    s.nanoseconds = st.st_mtim.tv_nsec;
  }
  return s;
}

bool Changed(const FileStamp& before, const FileStamp& after) {
  if (!after.exists) return false;
  if (!before.exists) return true;
  return before.ino != after.ino || before.size != after.size || before.seconds != after.seconds ||
         before.nanoseconds != after.nanoseconds;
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

// The last value of an equation in NATCOMP_EQUATIONS ("NAME=value;..."),
// or `otherwise`.
std::string EquationOf(const std::string& name, const std::string& otherwise) {
  const char* list = std::getenv("NATCOMP_EQUATIONS");
  std::string text = list != nullptr ? list : "", value = otherwise;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    if (item.rfind(name + "=", 0) == 0) value = item.substr(name.size() + 1);
    start = end + 1;
  }
  return value;
}

// The files the library may write for the classes: the object files it
// lists, and, for assembler text (GENASM+), <class name>.<ASMEXT> below the
// current directory.
std::vector<std::string> OutputFiles(const Library& lib, const std::vector<Input>& inputs) {
  std::vector<std::string> paths = ObjectFiles(lib);
  std::string ext = EquationOf("ASMEXT", "asm");
  ext.erase(0, ext.find_first_not_of('.'));
  if (ext.empty()) ext = "asm";
  std::error_code ec;
  std::string here = std::filesystem::current_path(ec).string();
  if (ec) return paths;
  for (const Input& in : inputs) paths.push_back(here + "/" + in.name + "." + ext);
  return paths;
}

// Removes the temporary files a library process that ended abnormally
// left in the directories of the output files: the library writes each
// file as "xtmp_<extension>_<process>.<number>" beside it and renames it
// when it is complete.
void RemoveTemporaries(const std::vector<std::string>& outputs, pid_t process) {
  namespace fs = std::filesystem;
  const std::string mark = "_" + std::to_string(process) + ".";
  std::vector<fs::path> dirs;
  for (const std::string& p : outputs) {
    fs::path dir = fs::path(p).parent_path();
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
  }
  for (const fs::path& dir : dirs) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      const std::string name = entry.path().filename().string();
      std::size_t at = name.find(mark);
      if (!name.starts_with("xtmp_") || at == std::string::npos || at + mark.size() >= name.size()) continue;
      if (name.find_first_not_of("0123456789", at + mark.size()) != std::string::npos) continue;
      std::error_code ignored;
      fs::remove(entry.path(), ignored);
    }
  }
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
  // The list is kept through the compilation: without the room it grew by.
  sources.shrink_to_fit();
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

  host::Describer describer(path);
  host::SetDescriber(&describer);
  if (verbose) host::SetTrace([](const std::string& line) { std::fprintf(stderr, "host: %s\n", line.c_str()); });

  // The library gives the reason of each class it refuses, not only of the
  // first one.
  setenv("NATCOMP_MESSAGE_PER_CLASS", "1", 1);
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
  Snapshot snapshot(lib, path);
  NatNotifier notifier{Notify};
  std::size_t failed = problems.size();
  std::vector<Input> inputs;            // handed over, in order
  inputs.reserve(sources.size());
  std::vector<Input> refused;           // refused or handed over twice
  std::map<std::string, std::size_t> inputOf;  // by class name
  for (const host::ClassSource& source : sources) {
    Input in{&source, "", {}};
    std::string reason;
    if (!host::ReadClassSource(source, in.bytes, reason)) {
      std::fprintf(stderr, "natc: %s: %s\n", source.Where().c_str(), reason.c_str());
      ++failed;
      continue;
    }
    bool ok = lib.prepareToCompile(&notifier, in.bytes.data(), static_cast<std::int32_t>(in.bytes.size()));
    std::string message = ok ? "" : MessageOf(lib);
    in.name = NameOf(lib, in.bytes);
    if (!ok) {
      std::string cls = in.name.empty() ? "" : "class " + in.name + ": ";
      std::fprintf(stderr, "natc: %s: %s%s\n", source.Where().c_str(), cls.c_str(), message.c_str());
      ++failed;
      refused.push_back(std::move(in));
      continue;
    }
    auto [it, fresh] = inputOf.emplace(in.name, inputs.size());
    if (!fresh) {
      std::fprintf(stderr, "natc: %s: class %s is handed over already from %s\n", source.Where().c_str(),
                   in.name.c_str(), inputs[it->second].source->Where().c_str());
      ++failed;
      refused.push_back(std::move(in));
      continue;
    }
    // The library keeps a copy of the bytes of every class it takes: this
    // process reads them again when a copy of the library needs them.
    in.bytes = host::ByteVector();
    inputs.push_back(std::move(in));
  }
  // The names served to refuse a class handed over twice; they are not
  // kept through the compilation.
  std::map<std::string, std::size_t>().swap(inputOf);
  std::size_t total = sources.size() + problems.size();

  // Compile every class that can be compiled.  When the library's queue
  // holds just the classes to compile, this process compiles them;
  // otherwise, and after each failed class, a fresh copy of the library
  // compiles the classes that have not failed, starting with those after
  // the failed one (the ones before it are written already, and are
  // compiled again last, so that the others can use them).  The classes
  // that failed are described from their bytes.
  // The stamps of the files the classes may write that are there already,
  // each with its place in the order of OutputFiles (a file that is not
  // there needs no stamp: it is written when it is there afterwards);
  // their paths are made again when they are needed rather than kept
  // through the compilation.
  std::vector<std::pair<std::size_t, FileStamp>> before;
  {
    std::vector<std::string> paths = OutputFiles(lib, inputs);
    for (std::size_t i = 0; i < paths.size(); ++i)
      if (FileStamp s = StampOf(paths[i]); s.exists) before.emplace_back(i, s);
    before.shrink_to_fit();
  }
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < inputs.size(); ++i) order.push_back(i);
  std::vector<const Input*> described;
  for (const Input& in : refused) described.push_back(&in);
  auto attempt = [&]() -> Answer {
    std::vector<const Input*> classes;
    for (std::size_t i : order) classes.push_back(&inputs[i]);
    Answer a = snapshot.Compile(classes, described);
    if (a.crashed > 0) RemoveTemporaries(OutputFiles(lib, inputs), a.crashed);
    return a;
  };
  Answer answer;
  if (order.empty()) {
    answer.ok = true;
  } else if (refused.empty()) {
    compilingHere = &lib;
    std::atexit(ReportEndDuringCompile);
    answer.ok = lib.compile(&host::HostTable());
    compilingHere = nullptr;
    if (!answer.ok) answer.message = MessageOf(lib);
  } else {
    answer = attempt();
  }
  bool wholeFailed = false;
  while (!answer.ok) {
    std::string cls = CompiledClassOf(answer.message);
    auto at = std::find_if(order.begin(), order.end(), [&](std::size_t i) { return inputs[i].name == cls; });
    if (at == order.end()) {
      // No class of the queue takes the failure: the compilation as a whole failed.
      std::fprintf(stderr, "natc: the compilation failed: %s\n", answer.message.c_str());
      wholeFailed = true;
      break;
    }
    const Input& in = inputs[*at];
    std::fprintf(stderr, "natc: %s: class %s: %s\n", in.source->Where().c_str(), cls.c_str(), answer.message.c_str());
    std::string missing = Between(answer.message + " ", "class not found: ", " ");
    std::string problem = missing.empty() ? "" : describer.Problem(missing);
    if (!problem.empty()) std::fprintf(stderr, "natc: %s cannot be described: %s\n", missing.c_str(), problem.c_str());
    ++failed;
    described.push_back(&in);
    std::vector<std::size_t> next(at + 1, order.end());
    next.insert(next.end(), order.begin(), at);
    order = std::move(next);
    if (order.empty()) break;
    if (!snapshot.Works()) {
      std::fprintf(stderr, "natc: %zu classes were not compiled: there is no process to compile them in\n",
                   order.size());
      failed += order.size();
      break;
    }
    answer = attempt();
  }

  // The files this run wrote.
  std::size_t written = 0;
  std::vector<std::string> outputs = OutputFiles(lib, inputs);
  auto stamped = before.begin();
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    FileStamp was;
    if (stamped != before.end() && stamped->first == i) was = (stamped++)->second;
    if (const std::string& p = outputs[i]; Changed(was, StampOf(p))) {
      std::printf("%s\n", p.c_str());
      ++written;
    }
  }
  if (failed > 0 || wholeFailed) {
    std::fflush(stdout);
    if (failed > 0)
      std::fprintf(stderr, "natc: %zu of %zu class%s failed%s\n", failed, total, total == 1 ? "" : "es",
                   written == 0 ? "; no object file was written" : "");
    return 1;
  }
  lib.finishCompilation();
  return 0;
}
