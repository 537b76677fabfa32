// The 37 host procedures.
#include "platform/host/HostTable.h"

#include <cstdio>
#include <cstring>

namespace host {

namespace {

Describer* current = nullptr;
std::function<void(const std::string&)> tracer;

const Described* Class(std::uint32_t h) { return current != nullptr ? current->Get(h) : nullptr; }

template <class... A>
void Trace(const char* format, A... args) {
  if (!tracer) return;
  char line[1400];
  std::snprintf(line, sizeof line, format, args...);
  tracer(line);
}

void Fill(char* buffer, const std::string& text) {
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(NATCOMP_BUFFER_SIZE - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

std::string Name(std::uint32_t h) { return current != nullptr ? current->NameOf(h) : std::string(); }
std::uint32_t Handle(const std::string& name) { return current != nullptr ? current->HandleOf(name) : 0; }

template <class T>
const T* At(const std::vector<T>& v, std::uint32_t i) {
  return i < v.size() ? &v[i] : nullptr;
}

const Member* MemberAt(std::uint32_t h, std::uint32_t i, bool isStatic, bool method) {
  const Described* d = Class(h);
  if (d == nullptr) return nullptr;
  const auto& list = method ? (isStatic ? d->staticMethods : d->instanceMethods)
                            : (isStatic ? d->staticFields : d->instanceFields);
  const Member* const* m = At(list, i);
  return m != nullptr ? *m : nullptr;
}

// --- class -------------------------------------------------------------------

void Reserved0() { Trace("Reserved0()"); }

std::uint32_t FindClass(const char* name) {
  std::string n = name != nullptr ? name : "";
  std::uint32_t h = current != nullptr ? current->Find(n) : 0;
  Trace("FindClass(%s) = %u", n.c_str(), h);
  return h;
}

void RuntimeDllName(char* buffer) {
  std::string dll = current != nullptr ? current->RuntimeDll() : std::string();
  Fill(buffer, dll);
  Trace("RuntimeDllName() = %s", dll.c_str());
}

void ClassDllName(std::uint32_t h, char* buffer) {
  const Described* d = Class(h);
  std::string dll = d != nullptr ? d->dll : std::string();
  Fill(buffer, dll);
  Trace("ClassDllName(%u) = %s", h, dll.c_str());
}

void ClassName(std::uint32_t h, char* buffer) {
  std::string n = Name(h);
  Fill(buffer, n);
  Trace("ClassName(%u) = %s", h, n.c_str());
}

#define CLASS_ANSWER(proc, expr)                   \
  std::uint32_t proc(std::uint32_t h) {            \
    const Described* d = Class(h);                 \
    std::uint32_t r = d != nullptr ? (expr) : 0;   \
    Trace(#proc "(%u) = %u", h, r);                \
    return r;                                      \
  }

CLASS_ANSWER(ClassFlags, d->file.flags)
CLASS_ANSWER(SuperClass, Handle(d->file.superName))
CLASS_ANSWER(ClassDepth, static_cast<std::uint32_t>(d->depth))
CLASS_ANSWER(VirtualMethodCount, static_cast<std::uint32_t>(d->slots))
CLASS_ANSWER(InstanceSize, static_cast<std::uint32_t>(d->instanceSize))
CLASS_ANSWER(InterfaceCount, static_cast<std::uint32_t>(d->file.interfaces.size()))
CLASS_ANSWER(FieldCount, static_cast<std::uint32_t>(d->instanceFields.size()))
CLASS_ANSWER(StaticFieldCount, static_cast<std::uint32_t>(d->staticFields.size()))
CLASS_ANSWER(MethodCount, static_cast<std::uint32_t>(d->instanceMethods.size()))
CLASS_ANSWER(StaticMethodCount, static_cast<std::uint32_t>(d->staticMethods.size()))

// The declaring class: the outer class of the class's own InnerClasses entry.
std::uint32_t OuterClass(std::uint32_t h) {
  const Described* d = Class(h);
  std::uint32_t r = 0;
  if (d != nullptr)
    for (const InnerEntry& e : d->file.innerClasses)
      if (e.inner == d->file.name && !e.outer.empty()) r = Handle(e.outer);
  Trace("OuterClass(%u) = %u", h, r);
  return r;
}

// The classes that name this one as their declaring class.
std::vector<std::uint32_t> Nested(const Described* d) {
  std::vector<std::uint32_t> list;
  if (d == nullptr) return list;
  for (const InnerEntry& e : d->file.innerClasses)
    if (e.outer == d->file.name && !e.inner.empty()) list.push_back(Handle(e.inner));
  return list;
}

std::uint32_t InnerClassCount(std::uint32_t h) {
  auto r = static_cast<std::uint32_t>(Nested(Class(h)).size());
  Trace("InnerClassCount(%u) = %u", h, r);
  return r;
}

std::uint32_t InnerClassAt(std::uint32_t h, std::uint32_t i) {
  std::vector<std::uint32_t> list = Nested(Class(h));
  std::uint32_t r = i < list.size() ? list[i] : 0;
  Trace("InnerClassAt(%u, %u) = %u", h, i, r);
  return r;
}

std::uint32_t InterfaceAt(std::uint32_t h, std::uint32_t i) {
  const Described* d = Class(h);
  const std::string* name = d != nullptr ? At(d->file.interfaces, i) : nullptr;
  std::uint32_t r = name != nullptr ? Handle(*name) : 0;
  Trace("InterfaceAt(%u, %u) = %u", h, i, r);
  return r;
}

// --- members -----------------------------------------------------------------

#define MEMBER_TEXT(proc, isStatic, method, field)                   \
  void proc(std::uint32_t h, std::uint32_t i, char* buffer) {        \
    const Member* m = MemberAt(h, i, isStatic, method);              \
    std::string text = m != nullptr ? m->field : std::string();      \
    Fill(buffer, text);                                              \
    Trace(#proc "(%u, %u) = %s", h, i, text.c_str());                \
  }

#define MEMBER_ANSWER(proc, isStatic, method, expr)                  \
  std::uint32_t proc(std::uint32_t h, std::uint32_t i) {             \
    const Member* m = MemberAt(h, i, isStatic, method);              \
    std::uint32_t r = m != nullptr ? (expr) : 0;                     \
    Trace(#proc "(%u, %u) = %u", h, i, r);                           \
    return r;                                                        \
  }

#define MEMBER_THROWS(proc, isStatic)                                             \
  std::uint32_t proc(std::uint32_t h, std::uint32_t i, std::uint32_t j) {         \
    const Member* m = MemberAt(h, i, isStatic, true);                             \
    const std::string* name = m != nullptr ? At(m->exceptions, j) : nullptr;      \
    std::uint32_t r = name != nullptr ? Handle(*name) : 0;                        \
    Trace(#proc "(%u, %u, %u) = %u", h, i, j, r);                                 \
    return r;                                                                     \
  }

MEMBER_TEXT(FieldName, false, false, name)
MEMBER_TEXT(FieldDescriptor, false, false, descriptor)
MEMBER_ANSWER(FieldFlags, false, false, m->flags)
MEMBER_TEXT(StaticFieldName, true, false, name)
MEMBER_TEXT(StaticFieldDescriptor, true, false, descriptor)
MEMBER_ANSWER(StaticFieldFlags, true, false, m->flags)
MEMBER_TEXT(MethodName, false, true, name)
MEMBER_TEXT(MethodDescriptor, false, true, descriptor)
MEMBER_ANSWER(MethodFlags, false, true, m->flags)
MEMBER_ANSWER(MethodThrowsCount, false, true, static_cast<std::uint32_t>(m->exceptions.size()))
MEMBER_THROWS(MethodThrowsAt, false)
MEMBER_TEXT(StaticMethodName, true, true, name)
MEMBER_TEXT(StaticMethodDescriptor, true, true, descriptor)
MEMBER_ANSWER(StaticMethodFlags, true, true, m->flags)
MEMBER_ANSWER(StaticMethodThrowsCount, true, true, static_cast<std::uint32_t>(m->exceptions.size()))
MEMBER_THROWS(StaticMethodThrowsAt, true)

std::uint32_t FieldOffset(std::uint32_t h, std::uint32_t i) {
  const Described* d = Class(h);
  const std::int32_t* off = d != nullptr ? At(d->fieldOffsets, i) : nullptr;
  std::uint32_t r = off != nullptr ? static_cast<std::uint32_t>(*off) : 0;
  Trace("FieldOffset(%u, %u) = %u", h, i, r);
  return r;
}

std::uint32_t MethodVirtualIndex(std::uint32_t h, std::uint32_t i) {
  const Described* d = Class(h);
  const std::int32_t* slot = d != nullptr ? At(d->methodSlots, i) : nullptr;
  std::uint32_t r = slot != nullptr ? static_cast<std::uint32_t>(*slot) : 0;
  Trace("MethodVirtualIndex(%u, %u) = %d", h, i, static_cast<int>(r));
  return r;
}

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

}  // namespace

void SetDescriber(Describer* describer) { current = describer; }
void SetTrace(std::function<void(const std::string& line)> trace) { tracer = std::move(trace); }
const NatHostTable& HostTable() { return kTable; }

}  // namespace host
