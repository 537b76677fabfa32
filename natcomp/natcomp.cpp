// The seven exported functions of libnatcomp.so and its load and unload
// handlers.  Everything here is a thin C layer over xcJIT: no exception
// may cross it, so the host never sees an internal failure other than as
// a FALSE (or NIL) result.
#include "natcomp/natcomp.h"

#include <iterator>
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

// The first slot of the host table (from 1; slot 0 is never called) that
// has no procedure, 0 when every one has.
int EmptySlot(const NatHostTable& t) {
  const void* const slots[] = {
      reinterpret_cast<const void*>(t.FindClass), reinterpret_cast<const void*>(t.RuntimeDllName),
      reinterpret_cast<const void*>(t.ClassDllName), reinterpret_cast<const void*>(t.ClassName),
      reinterpret_cast<const void*>(t.ClassFlags), reinterpret_cast<const void*>(t.SuperClass),
      reinterpret_cast<const void*>(t.ClassDepth), reinterpret_cast<const void*>(t.VirtualMethodCount),
      reinterpret_cast<const void*>(t.InstanceSize), reinterpret_cast<const void*>(t.InterfaceCount),
      reinterpret_cast<const void*>(t.InterfaceAt), reinterpret_cast<const void*>(t.OuterClass),
      reinterpret_cast<const void*>(t.InnerClassCount), reinterpret_cast<const void*>(t.InnerClassAt),
      reinterpret_cast<const void*>(t.FieldCount), reinterpret_cast<const void*>(t.FieldName),
      reinterpret_cast<const void*>(t.FieldDescriptor), reinterpret_cast<const void*>(t.FieldFlags),
      reinterpret_cast<const void*>(t.FieldOffset), reinterpret_cast<const void*>(t.StaticFieldCount),
      reinterpret_cast<const void*>(t.StaticFieldName), reinterpret_cast<const void*>(t.StaticFieldDescriptor),
      reinterpret_cast<const void*>(t.StaticFieldFlags), reinterpret_cast<const void*>(t.MethodCount),
      reinterpret_cast<const void*>(t.MethodName), reinterpret_cast<const void*>(t.MethodDescriptor),
      reinterpret_cast<const void*>(t.MethodFlags), reinterpret_cast<const void*>(t.MethodThrowsCount),
      reinterpret_cast<const void*>(t.MethodThrowsAt), reinterpret_cast<const void*>(t.MethodVirtualIndex),
      reinterpret_cast<const void*>(t.StaticMethodCount), reinterpret_cast<const void*>(t.StaticMethodName),
      reinterpret_cast<const void*>(t.StaticMethodDescriptor), reinterpret_cast<const void*>(t.StaticMethodFlags),
      reinterpret_cast<const void*>(t.StaticMethodThrowsCount), reinterpret_cast<const void*>(t.StaticMethodThrowsAt),
  };
  for (int k = 0; k < static_cast<int>(std::size(slots)); ++k)
    if (slots[k] == nullptr) return k + 1;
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
    if (int slot = EmptySlot(*table); slot != 0)
      return Refuse("Compile: the host table has no procedure in slot " + std::to_string(slot));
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
