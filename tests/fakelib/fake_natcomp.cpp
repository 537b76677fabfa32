// A stand-in for libnatcomp.so that natc's tests load through NATC_LIBRARY:
// it takes every class handed over, names the i-th one p/C<i>, lists the
// object file <output>\p\~C<i>.obj for each, and writes those of the even
// classes only.  So natc's list of the object files written can be checked
// before the compiler writes any.  When NATC_FAKE_FAILURE is set, Compile
// fails instead, with that text as its message.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "natcomp/natcomp.h"

namespace {

std::string outputDir;
int count = 0;
std::string text;

// The Linux path of a name on drive Z:.
std::string LinuxPath(std::string name) {
  if (name.rfind("Z:", 0) == 0) name = name.substr(2);
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

std::string ObjectName(int i) { return outputDir + "\\p\\~C" + std::to_string(i) + ".obj"; }

}  // namespace

extern "C" {

unsigned char Initialize(int32_t version, void*, const char* dir, const char*) {
  outputDir = dir != nullptr ? dir : "";
  return version == NATCOMP_VERSION;
}

unsigned char PrepareToCompile(const NatNotifier*, const void*, int32_t) {
  ++count;
  return 1;
}

unsigned char Compile(const NatHostTable*) {
  if (std::getenv("NATC_FAKE_FAILURE") != nullptr) return 0;
  for (int i = 0; i < count; i += 2) {
    std::filesystem::path path = LinuxPath(ObjectName(i));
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
  for (int i = 0; i < count; ++i) text += (i > 0 ? std::string(separator) : "") + ObjectName(i);
  return text.c_str();
}

const char* GetClassName(const void*, int32_t) {
  text = "p/C" + std::to_string(count - 1);
  return text.c_str();
}

const char* GetErrorMessage(void) { return std::getenv("NATC_FAKE_FAILURE"); }

void FinishCompilation(void) {}

}  // extern "C"
