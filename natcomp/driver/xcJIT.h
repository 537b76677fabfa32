// The compiler library's front door and main module.
//
// xcJIT owns what the host calls (the seven functions of natcomp/natcomp.h,
// here with C++ types; natcomp/natcomp.cpp exports them), the queue of
// class files handed over for compilation, the in-memory raw file through
// which the class-file reader reads the host's bytes, the library's error
// sink (it counts errors and records the first message for
// GetErrorMessage), the capture of internal failures at every function
// that parses or compiles, and the per-class loop of Compile.  Its
// initialiser runs the initialisers of every module of the compiler.
//
// It also owns the import of classes by name (ImportClass): a class handed
// over is built from its bytes, every other class is described by the host
// through its callback table (TDObjectsLoader).
//
// One load of the library serves one compilation: the queue is never
// reset while it is loaded, nor is the recorded message, unless the host
// program natc asks (NATCOMP_MESSAGE_PER_CLASS) for the message of each
// class it hands over: then each PrepareToCompile's first message replaces
// the one before.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "natcomp/driver/TDObjectsLoader.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/model/pcK.h"
#include "natcomp/model/pcO.h"
#include "natcomp/natcomp.h"
#include "natcomp/util/Str.h"

namespace xcJIT {

// ---------------------------------------------------------------------------
// Records

// One entry of the compile queue.
class ModuleDesc : public nc::Managed {
public:
  pcK::object_rec* object = nullptr;  // NIL while the class has not been parsed
  ModuleDesc* next = nullptr;
};

// Hung on a queued class's module object: the class is built from bytecode,
// the library's copy of the bytes handed over, kept packed (deflate) when
// that makes them smaller.  Their parse is made when a class's compilation
// needs it and kept while it is among the latest asked for (see
// DropParsedClasses).
class fext_rec : public pcO::fext_rec {
public:
  const std::uint8_t* bytes = nullptr;  // packedSize of them
  std::int32_t size = 0;                // of the class file
  std::int32_t packedSize = 0;          // size when the bytes are not packed
  std::int32_t dictionary = 0;          // bytes of the pack dictionary they were packed against
  JavaClassParser::ClassInfo* cls = nullptr;  // the parse while it is kept
};

// Hung on a host-described class's module object: the host's handle.
class tdext_rec : public pcO::fext_rec {
public:
  std::uint32_t handle = 0;
};

// The host's class bytes as a read-only raw file, read in place.
class RawFileDesc : public xiFiles::RawFileDesc {
public:
  std::int32_t position = 0;
  const std::uint8_t* base = nullptr;
  std::int32_t size = 0;

  void Close() override;
  void SetPos(std::int32_t pos) override;
  std::int32_t GetPos() override;
  std::int32_t Length() override;
  void Write(xiFiles::Bytes bytes, std::int32_t offset, std::int32_t n) override;
  void Read(xiFiles::MutBytes bytes, std::int32_t offset, std::int32_t n) override;
};

// The library's error sink: counts errors and warnings and records the
// first error message.  IterateMessages runs the procedure it is given,
// once; Abstract1 does nothing (the caller stops its own work).
class ErrorsDesc : public xiEnv::ErrorsDesc {
public:
  void Abstract1() override;
  void IterateMessages(void (*proc)(), void* data) override;
  void GetText(std::int32_t number, std::span<char> text) override;
  void Message(const xiEnv::TPOS& pos, char kind, std::span<const char> text,
               const nc::Args& args) override;
};

// ---------------------------------------------------------------------------
// Module state

extern ModuleDesc* queueHead;
extern const NatHostTable* hostTable;  // the table last given to Compile
extern nc::String outputDir;           // as given to Initialize (host form)
extern nc::String firstMessage;        // NIL until a message is recorded
extern std::uintptr_t stackTop;        // highest stack top given so far
// The module commands of NATCOMP_COMMANDS (natc --command=NAME), in order;
// Compile runs them after the last class.
extern std::vector<std::string> commands;

// The runner's equation naming the usage-list file of the whole-program
// stage (one entry per line: a name and its flags).
inline constexpr char kUsageListEquation[] = "USAGE_LIST";

// Message texts of the library.
inline constexpr char kParseMessage[] = "bytecode parser internal error: could not parse bytecode";
inline constexpr char kParseCrash[] = "Internal crash while bytecode parsing";
inline constexpr char kCompileCrash[] = "Internal crash while bytecode compiling";

// ---------------------------------------------------------------------------
// The seven functions (natcomp/natcomp.h)

bool Initialize(std::int32_t version, void* stackTopAddress, const char* outputDirectory,
                const char* dllName);
bool PrepareToCompile(const NatNotifier* notifier, const void* classBytes, std::int32_t size);
bool Compile(const NatHostTable* table);
const char* EnumerateOBJs(const char* separator);
const char* GetClassName(const void* classBytes, std::int32_t size);
const char* GetErrorMessage();
void FinishCompilation();

// ---------------------------------------------------------------------------
// Operations other modules use

// Records the text as the first message unless one is recorded already.
void SetErrorMessage(const nc::String& text);
// Records "<text>: <failure>" (the failure being handled, empty if none).
void ReportCrash(std::string_view text, std::string_view failure);
// A message of the compilation of a class: the text, then the class being
// compiled, as in "class not found: a/B (while compiling p/Foo)".
std::string WhileCompiling(std::string text);
// The bytes of a class as an input of the class-file reader, for as long
// as it lives (nothing of it is kept after); the reader's channel is put
// back as it was when it ends.
class ClassBytesChannel {
public:
  ClassBytesChannel(const void* address, std::int32_t size);
  ClassBytesChannel(const ClassBytesChannel&) = delete;
  ClassBytesChannel& operator=(const ClassBytesChannel&) = delete;
  ~ClassBytesChannel();

  xiFiles::SymFileDesc* File() { return &file_; }

private:
  RawFileDesc raw_;
  xiFiles::SymFileDesc file_;
  xiFiles::SymFileDesc* channel_;
};

// The parse of a queued class's bytes: read again from them when it is
// not kept (see DropParsedClasses), with the access flags of its own
// inner-class entry as PrepareToCompile set them.
JavaClassParser::ClassInfo* ParsedClass(fext_rec* ext, const nc::String& name);
// At the end of a class: the classes are cut back to stubs and no record
// refers to their parses any more.  The parses asked for most lately (a
// bounded number of them) are kept for the classes compiled next, the rest
// are freed; none stays on the class list.
void DropParsedClasses();

// Calls report with every class named in a descriptor ("L...;").
void ForEachDescriptorClass(const NatNotifier* notifier, const nc::String& descriptor);

// The library's own option and equation settings.
void SetDefaultOptions();

// Drops the trees of module m's procedures.
void DropClassBodies(std::int32_t m);
// Cuts every known class back to a stub.
void ReleaseModules();

// ---------------------------------------------------------------------------
// Class import (the import of classes by name)

// The front end's class-import hook and the loader's import procedure.
std::int32_t ImportClass(std::span<const char> name, std::uint8_t level);
// The object store's name-lookup hook.
void ImportAndProcess(std::int32_t mno);
// Announces a type-descriptor class as a class of the host's run-time DLL.
void HostStringHook(std::span<const char> name, std::int32_t length);

// ---------------------------------------------------------------------------

// Runs the initialisers of every module of the compiler.
void Init();
// Forgets the compilation (queue, recorded message, host table) and frees
// the object store, so that a process can run another compilation.
void Finalize();
// Run when the library is unloaded: the host table and the queue are
// forgotten.  Memory goes with the library's static objects, whose
// destructors may already have run, so nothing else is touched.
void Unload();

}  // namespace xcJIT
