// The stand-in host's knowledge of classes.
//
// The host program (natc) hands class files to the compiler library and
// describes every other class the library asks for through the callback
// table of natcomp/natcomp.h.  It finds those classes on its class path
// (directories and jar files) and reads them with the small class-file
// reader here; it is the host, so it shares no code with the library.
//
// Besides what a class file says, the host answers the layout questions:
// inheritance depth, virtual-method slots, instance size and field offsets.
// It computes them by the rules the compiler applies to classes it builds
// from bytecode, so that a class handed over and the same class described
// come out alike:
//  - depth: 0 for a class without superclass (java/lang/Object, every
//    interface), else the superclass's depth + 1;
//  - slots: the superclass's slot count, then the instance methods sorted
//    by descending (name, descriptor) each take the slot of the accessible
//    superclass method they override, or a new slot, or none (-1) when
//    they are constructors, private or final; abstract methods of the
//    direct interfaces that neither the class nor a superclass declares are
//    added to the class first and take slots like its own;
//  - fields: placed after the superclass's instance size, by decreasing
//    alignment and size with holes filled by smaller fields; an interface
//    reference takes 8 bytes, any other reference 4.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/HostInputs.h"

namespace host {

// ---------------------------------------------------------------------------
// Class files

struct Member {
  std::string name;
  std::string descriptor;
  std::uint16_t flags = 0;
  std::vector<std::string> exceptions;  // thrown classes (methods)
};

struct InnerEntry {
  std::string inner;  // empty when the pool index is 0
  std::string outer;
  std::uint16_t flags = 0;
};

struct ClassFile {
  std::string name;
  std::string superName;  // empty for none
  std::uint16_t flags = 0;
  std::vector<std::string> interfaces;
  std::vector<Member> fields;
  std::vector<Member> methods;
  std::vector<InnerEntry> innerClasses;
};

// Reads a class file; nothing on malformed bytes, with the reason in
// *reason when it is given.
std::optional<ClassFile> ReadClassFile(const std::vector<std::uint8_t>& bytes, std::string* reason = nullptr);

// The access flags a class is known by: its InnerClasses entry's for a
// member class, else the class file's.
std::uint16_t EffectiveFlags(const ClassFile& c);

// ---------------------------------------------------------------------------
// Class path

class ClassPath {
public:
  // Adds a directory or a jar file; FALSE when it is neither (a jar that is
  // no readable zip archive among them).
  bool Add(const std::string& entry);
  // Adds class files held in memory, by class name, each with the file (or
  // jar entry) it came from; searched like a directory of them.
  void AddClasses(std::map<std::string, std::pair<ClassSource, std::vector<std::uint8_t>>> classes);
  // The bytes of the class (internal name), and where they came from.  The
  // first entry that has the class's file answers: when that file cannot be
  // read, nothing, with *problem saying where and why.
  std::optional<std::vector<std::uint8_t>> Find(const std::string& name, ClassSource* source = nullptr,
                                                std::string* problem = nullptr) const;

private:
  struct Entry;
  std::vector<std::shared_ptr<Entry>> entries_;
};

// ---------------------------------------------------------------------------
// Described classes

inline constexpr std::uint16_t kAccPrivate = 0x0002;
inline constexpr std::uint16_t kAccStatic = 0x0008;
inline constexpr std::uint16_t kAccFinal = 0x0010;
inline constexpr std::uint16_t kAccInterface = 0x0200;
inline constexpr std::uint16_t kAccAbstract = 0x0400;

struct FieldLayout {
  std::int32_t size = 0;
  std::vector<std::int32_t> offsets;  // of the instance fields, in file order
};

// A method of a class's method list as class preparation sees it: its own
// instance methods and the interface methods copied into it.
struct SlotEntry {
  std::string name, descriptor;
  std::uint16_t flags = 0;
  std::int32_t slot = -1;
  const Member* declared = nullptr;  // NIL for a method copied from an interface
};

// One class as the host describes it.
struct Described {
  ClassFile file;
  std::string dll;                       // the DLL that holds it
  std::vector<const Member*> instanceFields, staticFields, instanceMethods, staticMethods;
  std::vector<std::int32_t> methodSlots;  // of instanceMethods
  std::int32_t depth = 0;
  std::int32_t slots = 0;
  std::int32_t instanceSize = 0;
  std::vector<std::int32_t> fieldOffsets;  // of instanceFields
  std::vector<SlotEntry> methodList;       // sorted, with the slots
  bool laidOut = false;
};

// The classes of a class path by handle.  Handles count from 1 and stand
// for names: a name is given a handle when it is first asked for, and
// ClassName of that handle answers it whether or not the class is found.
class Describer {
public:
  explicit Describer(ClassPath path, std::string runtimeDll = "natrt.dll");

  // The handle of a class on the class path, 0 when there is none.
  std::uint32_t Find(const std::string& name);
  // The handle of a name, found or not (0 for an empty name).
  std::uint32_t HandleOf(const std::string& name);
  // The name of a handle ("" for an unknown handle).
  std::string NameOf(std::uint32_t handle) const;
  // The class of a handle with its layout, or NIL when it is not found.
  const Described* Get(std::uint32_t handle);
  // Why a class that is on the class path could not be described (its file
  // is damaged, or holds another class); "" when there was no such problem.
  std::string Problem(const std::string& name) const;

  const std::string& RuntimeDll() const { return runtimeDll_; }

private:
  Described* Load(std::uint32_t handle);
  void Lay(Described& d, int depth);
  bool IsInterface(const std::string& name);

  ClassPath path_;
  std::string runtimeDll_;
  std::vector<std::string> names_;  // by handle - 1
  std::map<std::string, std::uint32_t> handles_;
  std::map<std::uint32_t, std::unique_ptr<Described>> classes_;
  std::map<std::uint32_t, bool> missing_;
  std::map<std::string, std::string> problems_;  // by class name
};

// Places elements of (alignment, size) from offset; answers the offsets in
// the elements' order and leaves offset after the last one placed.
std::vector<std::int32_t> LayoutFields(std::int32_t& offset,
                                       const std::vector<std::pair<std::int32_t, std::int32_t>>& elems);

}  // namespace host
