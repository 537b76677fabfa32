// A stand-in for libnatcomp.so that natc's tests load through NATC_LIBRARY:
// it takes every class handed over, names the i-th one p/C<i>, lists the
// object file <output>\p\~C<i>.obj for each, and writes those of the even
// classes only.  So natc's list of the object files written can be checked
// before the compiler writes any (bytes "p/C<i>" name the class so too).  When NATC_FAKE_FAILURE is set, Compile
// fails with that text as its message: at the class the text names (p/C1
// or p\C1), after writing those before it, or at once when it names no
// class of the package p.
//
// Bytes that begin with "p/" are a class of that name (p/B: the object
// file <output>\p\~B.obj, always written when compiled).  Compile takes the
// classes in the order handed over and stops at the first one that
// NATC_FAKE_FAILING names (names separated by blanks), with the message
// "the class p/B is not compiled: ...", as the library stops at a class
// that fails; the classes before it are written.  At the class that
// NATC_FAKE_CRASHING names, Compile leaves a temporary file beside the
// class's object file, as the library writes one, and the process dies
// of a signal.  At the class that NATC_FAKE_EXITING names, Compile ends the
// process with exit code 9 after a fault message naming the class, as the
// library does on a fault it cannot recover from.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/natcomp.h"

namespace {

std::string outputDir;
std::vector<std::string> names;  // of the classes handed over
std::string text;
std::string message;

// The Linux path of a name on drive Z:.
std::string LinuxPath(std::string name) {
  if (name.rfind("Z:", 0) == 0) name = name.substr(2);
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

std::string NameOf(const void* bytes, int32_t size, std::size_t index) {
  std::string s(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
  if (s.rfind("p/", 0) == 0) return s.substr(0, s.find_first_of(" \n"));
  return "p/C" + std::to_string(index);
}

std::string ObjectName(const std::string& name) { return outputDir + "\\p\\~" + name.substr(2) + ".obj"; }

bool Failing(const std::string& name) {
  if (const char* failure = std::getenv("NATC_FAKE_FAILURE")) {
    std::string f = failure, back = name;
    back[1] = '\\';
    return f.find(name) != std::string::npos || f.find(back) != std::string::npos;
  }
  const char* list = std::getenv("NATC_FAKE_FAILING");
  std::istringstream words(list != nullptr ? list : "");
  for (std::string w; words >> w;)
    if (w == name) return true;
  return false;
}

}  // namespace

extern "C" {

unsigned char Initialize(int32_t version, void*, const char* dir, const char*) {
  outputDir = dir != nullptr ? dir : "";
  return version == NATCOMP_VERSION;
}

unsigned char PrepareToCompile(const NatNotifier*, const void* bytes, int32_t size) {
  std::string name = NameOf(bytes, size, names.size());
  // A class handed over a second time is refused, as the library refuses it.
  if (std::find(names.begin(), names.end(), name) != names.end()) {
    message = "PrepareToCompile: the class " + name + " is handed over twice";
    return 0;
  }
  names.push_back(name);
  return 1;
}

unsigned char Compile(const NatHostTable*) {
  const char* failure = std::getenv("NATC_FAKE_FAILURE");
  if (failure != nullptr && std::string(failure).find("p/") == std::string::npos &&
      std::string(failure).find("p\\") == std::string::npos)
    return 0;
  const char* crashing = std::getenv("NATC_FAKE_CRASHING");
  const char* exiting = std::getenv("NATC_FAKE_EXITING");
  for (const std::string& name : names) {
    if (exiting != nullptr && name == exiting) {
      message = "Fault #951 (while compiling " + name + ")";
      std::exit(9);
    }
    if (crashing != nullptr && name == crashing) {
      std::filesystem::path dir = std::filesystem::path(LinuxPath(ObjectName(name))).parent_path();
      std::filesystem::create_directories(dir);
      if (FILE* f = std::fopen((dir / ("xtmp_obj_" + std::to_string(getpid()) + ".153")).c_str(), "wb")) {
        std::fputs("half an object", f);
        std::fclose(f);
      }
      std::raise(SIGKILL);
    }
    if (Failing(name)) {
      const char* failure = std::getenv("NATC_FAKE_FAILURE");
      if (message.empty()) message = failure != nullptr ? failure : "the class " + name + " is not compiled: it fails on purpose";
      return 0;
    }
    if (name.rfind("p/C", 0) == 0 && std::atoi(name.c_str() + 3) % 2 != 0) continue;
    std::filesystem::path path = LinuxPath(ObjectName(name));
    std::filesystem::create_directories(path.parent_path());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fputs("object", f);
      std::fclose(f);
    }
  }
  return 1;
}

const char* EnumerateOBJs(const char* separator) {
  text.clear();
  for (std::size_t i = 0; i < names.size(); ++i) text += (i > 0 ? std::string(separator) : "") + ObjectName(names[i]);
  return text.c_str();
}

const char* GetClassName(const void* bytes, int32_t size) {
  text = NameOf(bytes, size, names.empty() ? 0 : names.size() - 1);
  return text.c_str();
}

const char* GetErrorMessage(void) {
  if (message.empty()) {
    const char* failure = std::getenv("NATC_FAKE_FAILURE");
    return failure;
  }
  return message.c_str();
}

void FinishCompilation(void) {}

}  // extern "C"
