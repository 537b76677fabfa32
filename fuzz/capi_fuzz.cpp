// Fuzz target: the library's C interface (natcomp.h) driven by random call
// sequences.  The input is a program of calls, one byte choosing each call
// and the bytes after it its arguments: Initialize with good and bad
// versions, output directories (missing, on a drive that does not exist, a
// file) and DLL names (NULL among them), PrepareToCompile with a small
// valid class or one damaged at places the input names (NULL bytes, sizes
// past the bytes, a NULL notifier), Compile with a working host table, a
// NULL one or one with empty slots, EnumerateOBJs, GetClassName,
// GetErrorMessage and FinishCompilation, in any order and any number.
//
// One load of the library serves one compilation, so every input runs in
// a child process of its own (the library is linked in, and the child
// starts from the state of a fresh load): a child that ends by a signal
// or a sanitizer report fails the input.  Checked in the child: a call
// answering FALSE leaves a message, and a call made out of order or with a
// NULL argument is answered with a message about the call, never with an
// internal failure's text.
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "natcomp/natcomp.h"

namespace {

// The input, read a byte at a time; 0 past its end.
class Bytes {
public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t Next16() { return static_cast<std::uint16_t>(Next() | (Next() << 8)); }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A small valid class: `public class Fz { static int f() { return 1; } }`
// without its constructor.
std::vector<std::uint8_t> ValidClass() {
  std::vector<std::uint8_t> b;
  auto u1 = [&](int v) { b.push_back(static_cast<std::uint8_t>(v)); };
  auto u2 = [&](int v) {
    u1(v >> 8);
    u1(v);
  };
  auto u4 = [&](int v) {
    u2(v >> 16);
    u2(v);
  };
  auto utf8 = [&](std::string_view s) {
    u1(1);
    u2(static_cast<int>(s.size()));
    for (char c : s) u1(c);
  };
  u4(static_cast<int>(0xCAFEBABE));
  u2(0);   // minor
  u2(48);  // major: Java 1.4
  u2(8);   // constants 1..7
  utf8("Fz");                // 1
  u1(7), u2(1);              // 2 class Fz
  utf8("java/lang/Object");  // 3
  u1(7), u2(3);              // 4 class java/lang/Object
  utf8("f");                 // 5
  utf8("()I");               // 6
  utf8("Code");              // 7
  u2(0x21);                  // public super
  u2(2), u2(4);              // this, super
  u2(0);                     // interfaces
  u2(0);                     // fields
  u2(1);                     // methods
  u2(0x08), u2(5), u2(6), u2(1);
  u2(7), u4(14);             // Code, its length
  u2(1), u2(0), u4(2);       // stack, locals, code length
  u1(0x04), u1(0xAC);        // iconst_1, ireturn
  u2(0), u2(0);              // handlers, attributes
  u2(0);                     // class attributes
  return b;
}

// The host's one class, java/lang/Object (handle 1); every other name is
// unknown.
std::uint32_t FindClass(const char* name) { return std::strcmp(name, "java/lang/Object") == 0 ? 1 : 0; }
void RuntimeDllName(char* buffer) { std::snprintf(buffer, NATCOMP_BUFFER_SIZE, "natrt"); }
void ClassDllName(std::uint32_t, char* buffer) { std::snprintf(buffer, NATCOMP_BUFFER_SIZE, "natrt"); }
void ClassName(std::uint32_t cls, char* buffer) {
  std::snprintf(buffer, NATCOMP_BUFFER_SIZE, "%s", cls == 1 ? "java/lang/Object" : "");
}
std::uint32_t Flags(std::uint32_t) { return 0x21; }
std::uint32_t Zero(std::uint32_t) { return 0; }
std::uint32_t Size(std::uint32_t) { return 8; }
std::uint32_t ZeroAt(std::uint32_t, std::uint32_t) { return 0; }
std::uint32_t ZeroAt2(std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
void NoText(std::uint32_t, std::uint32_t, char* buffer) { buffer[0] = 0; }

NatHostTable HostTable() {
  NatHostTable t{};
  t.FindClass = FindClass;
  t.RuntimeDllName = RuntimeDllName;
  t.ClassDllName = ClassDllName;
  t.ClassName = ClassName;
  t.ClassFlags = Flags;
  t.SuperClass = Zero;
  t.ClassDepth = Zero;
  t.VirtualMethodCount = Zero;
  t.InstanceSize = Size;
  t.InterfaceCount = Zero;
  t.InterfaceAt = ZeroAt;
  t.OuterClass = Zero;
  t.InnerClassCount = Zero;
  t.InnerClassAt = ZeroAt;
  t.FieldCount = Zero;
  t.FieldName = NoText;
  t.FieldDescriptor = NoText;
  t.FieldFlags = ZeroAt;
  t.FieldOffset = ZeroAt;
  t.StaticFieldCount = Zero;
  t.StaticFieldName = NoText;
  t.StaticFieldDescriptor = NoText;
  t.StaticFieldFlags = ZeroAt;
  t.MethodCount = Zero;
  t.MethodName = NoText;
  t.MethodDescriptor = NoText;
  t.MethodFlags = ZeroAt;
  t.MethodThrowsCount = ZeroAt;
  t.MethodThrowsAt = ZeroAt2;
  t.MethodVirtualIndex = ZeroAt;
  t.StaticMethodCount = Zero;
  t.StaticMethodName = NoText;
  t.StaticMethodDescriptor = NoText;
  t.StaticMethodFlags = ZeroAt;
  t.StaticMethodThrowsCount = ZeroAt;
  t.StaticMethodThrowsAt = ZeroAt2;
  return t;
}

void Notified(const char*) {}

std::string workDir;

// Texts of internal failures, which a caller's mistake must never get.
bool InternalText(std::string_view text) {
  for (std::string_view mark : {"ASSERT(", "NIL reference", "Fault #", " at line "})
    if (text.find(mark) != std::string_view::npos) return true;
  return false;
}

// After a FALSE answer: a message is there; a mistake of the caller's
// (`callerFault`) gets one about the call.
void CheckRefusal(bool callerFault) {
  const char* m = GetErrorMessage();
  if (m == nullptr || m[0] == '\0') std::abort();  // FALSE without a message
  if (callerFault && InternalText(m)) std::abort();
}

// The first message is the one kept: a refusal is checked only while no
// message was there before it.
bool NoMessageYet() {
  const char* m = GetErrorMessage();
  return m == nullptr || m[0] == '\0';
}

void RunProgram(Bytes in) {
  std::vector<std::uint8_t> valid = ValidClass();
  NatHostTable table = HostTable();
  NatHostTable holed = table;
  NatNotifier notifier{Notified};
  NatNotifier empty{nullptr};
  std::vector<std::uint8_t> bytes;
  int steps = 0;
  while (in.More() && ++steps <= 64) {
    std::uint8_t op = in.Next();
    bool fresh = NoMessageYet();
    switch (op % 8) {
      case 0: {  // Initialize
        std::uint8_t a = in.Next();
        std::int32_t version = (a & 0x30) == 0x30 ? a % 8 : NATCOMP_VERSION;
        static const char* const dirs[] = {nullptr, "missing/sub", "Q:\\out", "file"};
        std::string dir = workDir;
        if ((a & 3) != 0) {
          if ((a & 3) == 1) dir = workDir + "/" + dirs[1];
          else if ((a & 3) == 2) dir = dirs[2];
          else dir = workDir + "/" + dirs[3];
        }
        // Taken after the last assignment: an earlier pointer would dangle.
        const char* outputDir = (a & 0xC0) == 0xC0 ? nullptr : dir.c_str();
        const char* dll = (a & 4) != 0 ? nullptr : (a & 8) != 0 ? "" : "natcomp";
        int top = 0;
        bool callerFault = outputDir == nullptr || dll == nullptr;
        if (!Initialize(version, &top, outputDir, dll) && fresh) CheckRefusal(callerFault && version == NATCOMP_VERSION);
        break;
      }
      case 1: {  // PrepareToCompile
        std::uint8_t a = in.Next();
        bytes = valid;
        for (int n = a >> 5; n > 0; --n) {  // damage: offset, exclusive-or
          std::uint16_t at = in.Next16();
          bytes[at % bytes.size()] ^= in.Next();
        }
        const void* data = bytes.data();
        auto size = static_cast<std::int32_t>(bytes.size());
        if ((a & 3) == 1) data = nullptr;
        if ((a & 3) == 2) size = static_cast<std::int32_t>(in.Next()) - 8;  // shorter, or negative
        const NatNotifier* n = (a & 4) != 0 ? nullptr : (a & 8) != 0 ? &empty : &notifier;
        bool callerFault = n != &notifier || (data == nullptr && size != 0);
        if (!PrepareToCompile(n, data, size) && fresh) CheckRefusal(callerFault);
        break;
      }
      case 2: {  // Compile
        std::uint8_t a = in.Next();
        const NatHostTable* t = &table;
        if ((a & 3) == 1) t = nullptr;
        if ((a & 3) == 2) {  // a slot left empty
          holed = table;
          using Slot = void (*)();
          std::memset(reinterpret_cast<char*>(&holed) + (1 + a % 36) * sizeof(Slot), 0, sizeof(Slot));
          t = &holed;
        }
        if (!Compile(t) && fresh) CheckRefusal(t != &table);
        break;
      }
      case 3: {
        const char* sep = (in.Next() & 1) != 0 ? nullptr : ";";
        (void)EnumerateOBJs(sep);
        break;
      }
      case 4: {
        std::uint8_t a = in.Next();
        std::int32_t size = (a & 1) != 0 ? static_cast<std::int32_t>(valid.size()) : a / 2;
        (void)GetClassName((a & 2) != 0 ? nullptr : valid.data(), size);
        break;
      }
      case 5: (void)GetErrorMessage(); break;
      case 6: FinishCompilation(); break;
      default: break;
    }
  }
}

bool Setup() {
  workDir = std::filesystem::temp_directory_path().string() + "/capi_fuzz_" + std::to_string(getpid());
  std::filesystem::create_directories(workDir);
  std::FILE* f = std::fopen((workDir + "/file").c_str(), "w");
  if (f != nullptr) std::fclose(f);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(workDir, ec);
  });
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = Setup();
  (void)ready;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    RunProgram(Bytes(data, size));
    std::_Exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  // The child's end: a signal or a non-zero status (a sanitizer's report)
  // fails the input here, where the fuzzer keeps it.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return 0;
}
