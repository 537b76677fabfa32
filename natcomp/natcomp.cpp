// The seven exported functions of libnatcomp.so and its load and unload
// handlers.  Everything here is a thin C layer over xcJIT: no exception
// may cross it, so the host never sees an internal failure other than as
// a FALSE (or NIL) result.
#include "natcomp/natcomp.h"

#include <string>

#include "natcomp/driver/xcJIT.h"

namespace {

template <class R, class F>
R Guarded(R onFailure, F&& call) {
  try {
    return call();
  } catch (...) {
    return onFailure;
  }
}

unsigned char Bool(bool b) { return b ? 1 : 0; }

// Where the host is in the one compilation a load serves; the functions
// called out of order answer FALSE (NIL) with a message that says what the
// caller did wrong, instead of failing inside.
enum class Stage { kLoaded, kInitialised, kCompiled };
Stage stage = Stage::kLoaded;
bool handedOver = false;  // PrepareToCompile was called

constexpr char kNotInitialised[] = ": Initialize has not been called (or did not succeed)";
constexpr char kOneCompilation[] = ": the library has compiled already; one load serves one compilation";

unsigned char Refuse(const std::string& text) {
  xcJIT::SetErrorMessage(nc::StrOf(text));
  return 0;
}

// Load: the compiler's modules are initialised once.
__attribute__((constructor)) void LibraryLoaded() {
  try {
    xcJIT::Init();
  } catch (...) {
  }
}

// Unload: the compilation is let go.
__attribute__((destructor)) void LibraryUnloaded() {
  try {
    xcJIT::Unload();
  } catch (...) {
  }
}

}  // namespace

extern "C" {

unsigned char Initialize(int32_t version, void *stackTop, const char *outputDir,
                         const char *dllName) {
  return Guarded<unsigned char>(0, [&]() -> unsigned char {
    if (stage != Stage::kLoaded)
      return Refuse("Initialize: the library is initialised already; one load serves one compilation");
    if (version == NATCOMP_VERSION && outputDir == nullptr) return Refuse("Initialize: the output directory is NULL");
    if (version == NATCOMP_VERSION && dllName == nullptr) return Refuse("Initialize: the DLL name is NULL");
    bool ok = xcJIT::Initialize(version, stackTop, outputDir, dllName);
    if (ok) stage = Stage::kInitialised;
    return Bool(ok);
  });
}

unsigned char PrepareToCompile(const NatNotifier *notifier, const void *classBytes,
                               int32_t size) {
  return Guarded<unsigned char>(0, [&]() -> unsigned char {
    if (stage == Stage::kLoaded) return Refuse(std::string("PrepareToCompile") + kNotInitialised);
    if (stage == Stage::kCompiled) return Refuse(std::string("PrepareToCompile") + kOneCompilation);
    handedOver = true;
    return Bool(xcJIT::PrepareToCompile(notifier, classBytes, size));
  });
}

unsigned char Compile(const NatHostTable *table) {
  return Guarded<unsigned char>(0, [&]() -> unsigned char {
    if (stage == Stage::kLoaded) return Refuse(std::string("Compile") + kNotInitialised);
    if (stage == Stage::kCompiled) return Refuse(std::string("Compile") + kOneCompilation);
    if (table == nullptr) return Refuse("Compile: the host table is NULL");
    if (!handedOver) return Refuse("Compile: no class was handed over (PrepareToCompile was not called)");
    stage = Stage::kCompiled;
    return Bool(xcJIT::Compile(table));
  });
}

const char *EnumerateOBJs(const char *separator) {
  return Guarded<const char *>(nullptr, [&]() -> const char * {
    if (stage == Stage::kLoaded) return "";  // no class, no object file
    return xcJIT::EnumerateOBJs(separator);
  });
}

const char *GetClassName(const void *classBytes, int32_t size) {
  return Guarded<const char *>(nullptr, [&]() -> const char * {
    if (stage == Stage::kLoaded) {
      Refuse(std::string("GetClassName") + kNotInitialised);
      return nullptr;
    }
    return xcJIT::GetClassName(classBytes, size);
  });
}

const char *GetErrorMessage(void) {
  return Guarded<const char *>(nullptr, [] { return xcJIT::GetErrorMessage(); });
}

void FinishCompilation(void) {
  Guarded<int>(0, [] {
    xcJIT::FinishCompilation();
    return 0;
  });
}

}  // extern "C"
