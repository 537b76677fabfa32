// Shared state and helpers of the class-descriptor writer's sources.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "natcomp/emit/CodeDef.h"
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

// The member lists of the class being described, which the writing of its
// descriptor keeps (numbering another class in the middle of it collects
// lists of its own).
struct WorkLists {
  MemberList instanceMethods;
  MemberList staticMethods;
  MemberList staticFields;
  std::int16_t noArgConstructor = 0;  // the no-argument constructor's number, 0 for none
};
// Set while a class is numbered: the numbering's own collection must not
// run the descriptor's consistency checks.
extern bool numbering;

// The module's name: the class name with "/" separators.
inline std::string ClassNameOf(pcK::object_rec* module) {
  return module->name == nullptr ? std::string() : std::string(module->name->Text());
}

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
// noArgConstructor, when given, the no-argument constructor's (0 none).
MemberList CollectInstanceMethods(pcK::struct_rec* rec, std::int32_t staticCount,
                                  std::int16_t* noArgConstructor = nullptr);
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

// ---------------------------------------------------------------------------
// Blocks and sub-arrays

// The two blocks of a descriptor, and no block.
enum : std::int32_t { kDescriptorBlock = 0, kReflectionBlock = 1, kNoBlock = 2 };

// The names of the objects made for one class's descriptor and call-site
// table: the class's module, whose type hosts them and whose name names
// them, the names given so far (in text form each object is a label of the
// file, so a name given twice is told apart), and the byte strings made
// for the class.  The writing of the descriptor owns it and hands it to
// the writers of the descriptor's parts through its blocks.
class ClassNames {
public:
  explicit ClassNames(pcK::object_rec* module);
  ClassNames(const ClassNames&) = delete;
  ClassNames& operator=(const ClassNames&) = delete;

  pcK::object_rec* Module() const { return module; }
  const std::string& ClassName() const { return className; }
  // A generated constant object of the class named "<name>'<class>".
  pcK::object_rec* NewObject(std::string_view name);
  // A constant object named "<name>'<class>" of the class's module type,
  // not entered among the generated objects (a sub-array of a block).
  pcK::object_rec* NewBlockObject(std::string_view name);
  // A 32-bit reference, written to seg, to a byte string of the text (no
  // terminator); 0 for an empty text.
  void WriteByteString(CodeDef::segm_desc& seg, std::string_view text);
  // A procedure object whose code is one jump to proc.
  pcK::object_rec* MakeThunk(pcK::object_rec* proc);
  // The byte-string objects made for the class, oldest first.
  const std::vector<pcK::object_rec*>& ByteStrings() const { return byteStrings; }

private:
  nc::String UniqueName(std::string text, bool always = false);
  nc::String ObjectName(std::string_view name);

  pcK::object_rec* module;
  std::string className;
  std::set<std::string> textNames;
  std::vector<pcK::object_rec*> byteStrings;
};

// The two blocks of the descriptor being written, which the writing of the
// class's descriptor owns and hands to the writers of its parts: each
// block's header segment, the object whose symbol is its reference point in
// text form and its sub-array objects, and the block that is current.  The
// writers write into the segment they are given: a block's header segment,
// which Select answers, or the segment of a sub-array being written.
class Blocks {
public:
  // No block is current.
  Blocks(ClassNames& names, CodeDef::segm_desc* descriptor, pcK::object_rec* descPoint,
         CodeDef::segm_desc* reflection, pcK::object_rec* reflPoint);
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;

  void SetReferencePoint(std::int32_t block, pcK::object_rec* point);
  // Makes block 0 or 1 the current block and answers its header segment.
  CodeDef::segm_desc& Select(std::int32_t n);
  std::int32_t Current() const { return current; }
  // The header segment of the current block.
  CodeDef::segm_desc& Segment();
  ClassNames& Names() const { return names; }
  // A constant object named "<name>'<class>": in block 0 or 1 a sub-array
  // object entered in that block's list, in no block (2) a generated object.
  pcK::object_rec* NewObject(std::int32_t block, std::string_view name);
  // The object of a finished sub-array segment of the current block: an
  // earlier one with equal contents, else a new one that takes the segment.
  pcK::object_rec* FindOrAddSubArray(std::string_view name, CodeDef::segm_desc* seg);
  // Runs the writer on a new segment and answers its sub-array object.
  pcK::object_rec* WriteSubArray(std::string_view name, const std::function<void(CodeDef::segm_desc&)>& writer);
  // A short (16-bit) or long (32-bit) relative offset, written to seg, of a
  // sub-array of the current block plus addend, from the block's reference
  // point; 0 without a target.
  void WriteShortRef(CodeDef::segm_desc& seg, pcK::object_rec* target, std::int32_t addend = 0);
  void WriteLongRef(CodeDef::segm_desc& seg, pcK::object_rec* target, std::int32_t addend = 0);
  // A short relative offset, written to seg, of a NUL-terminated copy of
  // the text.
  void WriteStringRef(CodeDef::segm_desc& seg, std::string_view text);
  // Joins the block's sub-arrays to its header segment (binary form) and
  // resolves the relative offsets against the reference point at `bias`;
  // in text form moves them to the generated objects.
  void Assemble(CodeDef::segm_desc* seg, pcK::object_rec* owner, std::int32_t block, std::int32_t bias);

private:
  struct State {
    CodeDef::segm_desc* segment = nullptr;
    pcK::object_rec* point = nullptr;  // the object whose symbol is the reference point
    pcK::object_rec* list = nullptr;   // sub-array objects, newest first (next links)
    std::int16_t count = 0;
  };
  State& CurrentState();

  ClassNames& names;
  std::array<State, 2> blocks{};
  std::int32_t current = kNoBlock;
};

// A new segment holding what the writer writes into it.
CodeDef::segm_desc* NewSegmentOf(const std::function<void(CodeDef::segm_desc&)>& writer);

// ---------------------------------------------------------------------------
// Writers of the descriptor's parts (each selects its block of the
// descriptor's blocks and writes into its header segment; the writers of
// single entries write into the segment given)

// Whether the option word asks for the reflective sub-arrays.
bool GenReflect();
// The 16-bit modifiers of a method, field, variable or constant.
std::uint16_t Modifiers(pcK::object_rec* o);
// A method's code address (kind 3 in the method table, 0 in interface
// tables): abstract and removed methods stand for their run-time routines,
// a missing one for 0.
void WriteCodeAddress(CodeDef::segm_desc& seg, pcK::object_rec* m, std::uint8_t kind);
// A method's code offset (kind 13, through a thunk where its procedure type
// asks for one); 0xFFFFFFFF for a missing, abstract or removed method.
void WriteCodeOffset(CodeDef::segm_desc& seg, ClassNames& names, pcK::object_rec* m);

// The instance fields of the class record in name order (none for the root).
MemberList CollectInstanceFields(pcK::struct_rec* rec);
// The groups of the reflection block: a count and its sub-arrays' offsets.
void WriteInstanceFields(Blocks& b, const MemberList& fields);
void WriteMethodGroup(Blocks& b, const MemberList& methods, bool instance);
void WriteSproc(Blocks& b, const SprocTable& table);
// The native-method count, "nativename" and "nativesig".
void WriteNatives(Blocks& b, const MemberList& natives);
// The slot count, the constructor and finalize words, the method table and
// the natives' zero words.
void WriteVirtualTable(Blocks& b, const VirtualTable& table, std::int16_t constructor, std::size_t natives);

// Places the static fields in the static bundle and writes the static
// parts of both blocks; `statics` is the name-ordered list.
void WriteStaticFields(Blocks& b, pcK::struct_rec* moduleType, const MemberList& statics);
// The reference-offset words of the descriptor block.
void WriteReferenceOffsets(Blocks& b, pcK::struct_rec* rec);

// The interfaces of a class: its own entries in declaration order, and all
// of them in the order of InterfaceSlot.
std::vector<pcK::struct_rec*> DirectInterfaces(pcK::struct_rec* cls);
std::vector<pcK::struct_rec*> AllInterfaces(pcK::struct_rec* cls);
void WriteInterfaceLists(Blocks& b, pcK::struct_rec* rec);
// The "itable_array" word of a class (0 for an abstract class or one
// without interfaces).
void WriteInterfaceTables(Blocks& b, pcK::struct_rec* rec, const VirtualTable& table);
// The six display words of levels 1 to 6 and the "base0" word.
void WriteBaseDisplay(Blocks& b, pcK::struct_rec* rec);
// The enclosing class, the count and the list of nested classes.
void WriteOuterAndNested(Blocks& b, pcK::struct_rec* moduleType);

}  // namespace JavaDesc
