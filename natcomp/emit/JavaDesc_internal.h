// Shared state and helpers of the class-descriptor writer's sources.
#pragma once

#include <cstdint>
#include <vector>

#include "natcomp/emit/JavaDesc.h"
#include "natcomp/util/Fail.h"

namespace JavaDesc {

using MemberList = std::vector<pcK::object_rec*>;

// Bits of an object's xtags that the descriptor writer tests.
inline constexpr std::uint32_t kConstructor = 0x40;
inline constexpr std::uint32_t kNative = 0x100;
inline constexpr std::uint32_t kInterface = 0x200;
inline constexpr std::uint32_t kAbstract = 0x400;
inline constexpr std::uint32_t kHidden = 0x2000;
inline constexpr std::uint32_t kClassInit = 0x4000;
inline constexpr std::uint32_t kClassMember = 0x40000;
inline constexpr std::uint32_t kTrivialFinalizer = 0x100000;
inline constexpr std::uint32_t kRemoved = 0x4000000;

#define JD_ASSERT(cond) NC_ASSERT_CODE(cond, ::nc::kAssertBackEnd)

// The member lists of the class being described.  Numbering another class
// may start in the middle of writing a descriptor; it saves and restores
// them (WorkLists is a value type for that).
struct WorkLists {
  MemberList instanceMethods;
  MemberList staticMethods;
  MemberList staticFields;
  std::int16_t noArgConstructor = 0;  // the no-argument constructor's number, 0 for none
};
extern WorkLists lists;
// Set while a class is numbered: the numbering's own collection must not
// run the descriptor's consistency checks.
extern bool numbering;

// Whether whole-program mode (PERFECT) is on.
bool WholeProgram();
// The class record of module n: a record type with a type object, of module
// n, whose class byte is a Java class kind.
pcK::struct_rec* ClassRecord(std::int32_t n);
bool IsInterface(pcK::struct_rec* rec);
// The procedure type's method number (its virtual slot when 0 or more).
std::int32_t MethodNumber(pcK::object_rec* method);
// The class initialiser of the module type, or none.
pcK::object_rec* ClassInitialiser(pcK::struct_rec* moduleType);

// Orders the list by name (overloads by external symbol name).
void SortByName(MemberList& list);
// The instance methods of rec in name order; the non-virtual ones get new
// negative numbers counting down from -staticCount (-1 when it is 0), and
// lists.noArgConstructor is set.
MemberList CollectInstanceMethods(pcK::struct_rec* rec, std::int32_t staticCount);
MemberList CollectStaticMethods(pcK::struct_rec* moduleType);
MemberList CollectStaticFields(pcK::struct_rec* moduleType);

// Whether the finalizer of the class is the trivial one.
bool HasTrivialFinalizer(pcK::struct_rec* rec);

void SetMemberNumber(pcK::object_rec* obj, std::int32_t number);

// The virtual method table: the method in each slot, the most derived
// definition winning, and the finalize entry (slot + 1 of a non-trivial
// finalize(), 0 for the trivial one).
struct VirtualTable {
  MemberList slots;
  std::int32_t finalizeEntry = 0;
};
VirtualTable BuildVirtualTable(pcK::struct_rec* rec);
// Whether the method is finalize(): named so, no declared parameter, no result.
bool IsFinalize(pcK::object_rec* m);
// The module object of the class record.
pcK::object_rec* DeclaringModule(pcK::struct_rec* rec);

// Whether the class is java/lang/ref/Reference or derives from it.
bool IsReferenceClass(pcK::struct_rec* rec);
// Whether a field of the type holds a reference the collector follows.
bool IsReferenceField(pcK::object_rec* field);
// The reference fields of the class and its ancestors in ascending order
// of offset.
MemberList ReferenceFields(pcK::struct_rec* rec);
// The instance-size word of a class: 0 when abstract, else the size with
// its flags.
std::uint32_t InstanceSizeWord(pcK::struct_rec* rec, const VirtualTable& table);

// Checks the member numbers of the class being described against its lists.
void CheckMemberNumbers(pcK::struct_rec* rec, pcK::object_rec* classInit, const WorkLists& work);

// The parameter words of a method ("framesz"): 1 per 32-bit parameter, 2
// per 64-bit one, hidden parameters included.
std::uint8_t ParameterWords(pcK::object_rec* method);

// The table of non-virtual procedures: the static methods in list order,
// then each non-virtual instance method at the entry its negative number
// selects.  With no static method the numbers start at -1 for entry 0, and
// the table's offset is written with addend -4, so that the method
// numbered -k always lies at offset + 4k.
struct SprocTable {
  MemberList entries;  // none where no method lands
  std::int32_t addend = 0;
};
SprocTable BuildSprocTable(const MemberList& staticMethods, const MemberList& instanceMethods);

// The native methods of the module type, native number k at entry k.
MemberList CollectNativeMethods(pcK::struct_rec* moduleType);

}  // namespace JavaDesc
