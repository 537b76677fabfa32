// The declared host and the fixture of the driver tests.
#include <algorithm>

#include "natcomp/driver/tests/xcJIT_support.h"

namespace xcjit_test {

namespace {

FakeHost& H() { return FakeHost::Get(); }

void Record(const char* proc, std::uint32_t h) {
  H().calls.emplace_back(proc, h >= 1 && h <= H().names.size() ? H().names[h - 1] : std::string());
}

void Fill(char* buffer, const std::string& text) {
  std::size_t n = std::min<std::size_t>(text.size(), NATCOMP_BUFFER_SIZE - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

const FakeMember& MemberOf(const std::vector<FakeMember>& list, std::uint32_t i) {
  static const FakeMember none;
  return i < list.size() ? list[i] : none;
}

std::uint32_t HandleOrZero(const std::string& name) { return name.empty() ? 0 : H().Handle(name); }

#define CLASS_PROC(proc, expr)                 \
  std::uint32_t proc(std::uint32_t h) {        \
    Record(#proc, h);                          \
    const FakeClass& c = H().Of(h);            \
    return (expr);                             \
  }
#define INDEX_PROC(proc, expr)                          \
  std::uint32_t proc(std::uint32_t h, std::uint32_t i) { \
    Record(#proc, h);                                   \
    const FakeClass& c = H().Of(h);                     \
    return (expr);                                      \
  }
#define TEXT_PROC(proc, expr)                                      \
  void proc(std::uint32_t h, std::uint32_t i, char* buffer) {      \
    Record(#proc, h);                                              \
    const FakeClass& c = H().Of(h);                                \
    Fill(buffer, (expr));                                          \
  }
#define THROWS_PROC(proc, list)                                                  \
  std::uint32_t proc(std::uint32_t h, std::uint32_t i, std::uint32_t j) {        \
    Record(#proc, h);                                                            \
    const FakeMember& m = MemberOf(H().Of(h).list, i);                           \
    return j < m.throws.size() ? H().Handle(m.throws[j]) : 0;                    \
  }

void Reserved0() { H().calls.emplace_back("Reserved0", ""); }
std::uint32_t FindClass(const char* name) {
  H().calls.emplace_back("FindClass", name);
  auto mistake = H().foundAs.find(name);
  if (mistake != H().foundAs.end()) return mistake->second;
  if (H().classes.count(name) == 0) return 0;
  return H().Handle(name);
}
void RuntimeDllName(char* buffer) {
  H().calls.emplace_back("RuntimeDllName", "");
  Fill(buffer, "natrt.dll");
}
void ClassDllName(std::uint32_t h, char* buffer) {
  Record("ClassDllName", h);
  Fill(buffer, "natrt.dll");
}
void ClassName(std::uint32_t h, char* buffer) {
  Record("ClassName", h);
  Fill(buffer, h >= 1 && h <= H().names.size() ? H().names[h - 1] : "");
}
CLASS_PROC(ClassFlags, c.flags)
CLASS_PROC(SuperClass, HandleOrZero(c.superName))
CLASS_PROC(ClassDepth, c.depth)
CLASS_PROC(VirtualMethodCount, c.vcount)
CLASS_PROC(InstanceSize, c.size)
CLASS_PROC(InterfaceCount, static_cast<std::uint32_t>(c.interfaces.size()))
INDEX_PROC(InterfaceAt, i < c.interfaces.size() ? H().Handle(c.interfaces[i]) : 0)
CLASS_PROC(OuterClass, HandleOrZero(c.outer))
CLASS_PROC(InnerClassCount, static_cast<std::uint32_t>(c.inner.size()))
INDEX_PROC(InnerClassAt, i < c.inner.size() ? H().Handle(c.inner[i]) : 0)
CLASS_PROC(FieldCount, static_cast<std::uint32_t>(c.fields.size()))
TEXT_PROC(FieldName, MemberOf(c.fields, i).name)
TEXT_PROC(FieldDescriptor, MemberOf(c.fields, i).descriptor)
INDEX_PROC(FieldFlags, MemberOf(c.fields, i).flags)
INDEX_PROC(FieldOffset, MemberOf(c.fields, i).offsetOrSlot)
CLASS_PROC(StaticFieldCount, static_cast<std::uint32_t>(c.statics.size()))
TEXT_PROC(StaticFieldName, MemberOf(c.statics, i).name)
TEXT_PROC(StaticFieldDescriptor, MemberOf(c.statics, i).descriptor)
INDEX_PROC(StaticFieldFlags, MemberOf(c.statics, i).flags)
CLASS_PROC(MethodCount, static_cast<std::uint32_t>(c.methods.size()))
TEXT_PROC(MethodName, MemberOf(c.methods, i).name)
TEXT_PROC(MethodDescriptor, MemberOf(c.methods, i).descriptor)
INDEX_PROC(MethodFlags, MemberOf(c.methods, i).flags)
INDEX_PROC(MethodThrowsCount, static_cast<std::uint32_t>(MemberOf(c.methods, i).throws.size()))
THROWS_PROC(MethodThrowsAt, methods)
INDEX_PROC(MethodVirtualIndex, MemberOf(c.methods, i).offsetOrSlot)
CLASS_PROC(StaticMethodCount, static_cast<std::uint32_t>(c.staticMethods.size()))
TEXT_PROC(StaticMethodName, MemberOf(c.staticMethods, i).name)
TEXT_PROC(StaticMethodDescriptor, MemberOf(c.staticMethods, i).descriptor)
INDEX_PROC(StaticMethodFlags, MemberOf(c.staticMethods, i).flags)
INDEX_PROC(StaticMethodThrowsCount, static_cast<std::uint32_t>(MemberOf(c.staticMethods, i).throws.size()))
THROWS_PROC(StaticMethodThrowsAt, staticMethods)

const NatHostTable kTable = {
    Reserved0,          FindClass,        RuntimeDllName,        ClassDllName,
    ClassName,          ClassFlags,       SuperClass,            ClassDepth,
    VirtualMethodCount, InstanceSize,     InterfaceCount,        InterfaceAt,
    OuterClass,         InnerClassCount,  InnerClassAt,          FieldCount,
    FieldName,          FieldDescriptor,  FieldFlags,            FieldOffset,
    StaticFieldCount,   StaticFieldName,  StaticFieldDescriptor, StaticFieldFlags,
    MethodCount,        MethodName,       MethodDescriptor,      MethodFlags,
    MethodThrowsCount,  MethodThrowsAt,   MethodVirtualIndex,    StaticMethodCount,
    StaticMethodName,   StaticMethodDescriptor, StaticMethodFlags, StaticMethodThrowsCount,
    StaticMethodThrowsAt,
};

std::vector<std::string>* reportedNames = nullptr;
void Notify(const char* name) {
  if (reportedNames != nullptr) reportedNames->push_back(name);
}

}  // namespace

const NatHostTable& FakeHost::Table() { return kTable; }

std::vector<std::string> FakeHost::CallsFor(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& [proc, cls] : calls)
    if (cls == name) out.push_back(proc);
  return out;
}

void AddBasicClasses(FakeHost& host) {
  FakeClass object;
  object.name = "java/lang/Object";
  object.superName = "";
  object.depth = 0;
  object.vcount = 2;
  object.methods = {{"<init>", "()V", 1, {}, static_cast<std::uint32_t>(-1)},
                    {"hashCode", "()I", 0x101, {}, 0},
                    {"finalize", "()V", 0x4, {}, 1},
                    {"wait", "(J)V", 0x111, {"java/lang/InterruptedException"}, static_cast<std::uint32_t>(-1)}};
  object.staticMethods = {{"<clinit>", "()V", 0x8, {}, 0}};
  host.Add(object);
  FakeClass string;
  string.name = "java/lang/String";
  string.flags = 0x31;
  string.size = 8;
  string.fields = {{"value", "[B", 0x12, {}, 0}, {"hash", "I", 0x2, {}, 4}};
  host.Add(string);
  FakeClass exception;
  exception.name = "java/lang/InterruptedException";
  exception.depth = 3;
  host.Add(exception);
}

void LibraryTest::SetUp() {
  xcJIT::Init();
  xcJIT::Finalize();
  FakeHost::Get().Clear();
  AddBasicClasses(FakeHost::Get());
  int top = 0;
  ASSERT_TRUE(xcJIT::Initialize(NATCOMP_VERSION, &top, "Z:\\out", "natcomp"));
}

void LibraryTest::TearDown() { xcJIT::Finalize(); }

bool LibraryTest::Prepare(const Bytes& bytes, std::vector<std::string>* reported) {
  NatNotifier notifier{Notify};
  reportedNames = reported;
  bool ok = xcJIT::PrepareToCompile(&notifier, bytes.data(), static_cast<std::int32_t>(bytes.size()));
  reportedNames = nullptr;
  return ok;
}

}  // namespace xcjit_test
