// The seven exported functions of libnatcomp.so and its load and unload
// handlers.  Everything here is a thin C layer over xcJIT: no exception
// may cross it, so the host never sees an internal failure other than as
// a FALSE (or NIL) result.
#include "natcomp/natcomp.h"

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
  return Guarded<unsigned char>(0, [&] {
    return Bool(xcJIT::Initialize(version, stackTop, outputDir, dllName));
  });
}

unsigned char PrepareToCompile(const NatNotifier *notifier, const void *classBytes,
                               int32_t size) {
  return Guarded<unsigned char>(0, [&] {
    return Bool(xcJIT::PrepareToCompile(notifier, classBytes, size));
  });
}

unsigned char Compile(const NatHostTable *table) {
  return Guarded<unsigned char>(0, [&] { return Bool(xcJIT::Compile(table)); });
}

const char *EnumerateOBJs(const char *separator) {
  return Guarded<const char *>(nullptr, [&] { return xcJIT::EnumerateOBJs(separator); });
}

const char *GetClassName(const void *classBytes, int32_t size) {
  return Guarded<const char *>(nullptr, [&] { return xcJIT::GetClassName(classBytes, size); });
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
