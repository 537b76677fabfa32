// Shared internals of the symbol-file writer and reader (module pcO): the
// process-wide state of the file being written or read, the mode sets of
// the record layouts, and small helpers both sides use.
#pragma once

#include <cstdint>

#include "natcomp/model/pcO.h"

namespace pcO::sym {

using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;

// Flag bits the format reads or writes.
inline constexpr std::uint32_t xtagDescriptor = 0x1000;       // a non-procedure object keeps its descriptor
inline constexpr std::uint32_t xtagInitObject = 0x20000000;   // its value is rebuilt by the reader
inline constexpr std::uint32_t xtagNoBody = 0x4000000;        // no body is read for it
inline constexpr std::uint32_t xtagModuleBody = 0x80000000;   // the module keeps its body anyway
inline constexpr std::uint32_t xtagNoRetCheck = 0x40;         // the call's result type is not checked
inline constexpr std::uint32_t xtagNoMethodCheck = 0x40000000;
inline constexpr std::uint32_t nflagsCleared = 0x7C00000;     // bits 22-26 of a node's nflags

// Hidden parameters in a procedure part.
inline constexpr std::uint8_t kEnvParamByte = 0x19;
inline constexpr std::uint8_t kThisParamByte = 0x1A;

// Type-reference codes.
inline constexpr std::uint8_t kProcTypeRef = 0x3F;
inline constexpr std::uint8_t kOwnClassPtr = 0x21;    // +1 record, +2 fake-object type
inline constexpr std::uint8_t kOtherClassPtr = 0x24;  // +1 record, +2 fake-object type
inline constexpr std::uint8_t kPointerRef = 0x27;
inline constexpr std::uint8_t kOpenArrayRef = 0x28;
inline constexpr std::uint8_t kArrayRef = 0x29;
inline constexpr std::int32_t kStdTypes = 21;         // standard types 1..21 have a code

// Object-reference tags.
inline constexpr std::uint8_t kOwnStdObj = 0x01;      // 01..04: numbers -1..-4
inline constexpr std::uint8_t kOtherStdObj = 0x05;    // 05..08
inline constexpr std::uint8_t kOwnObj = 0x09;
inline constexpr std::uint8_t kOtherObj = 0x0A;
inline constexpr std::uint8_t kBodyObj = 0x0B;
inline constexpr std::uint8_t kLocalObj = 0x0C;

// Number the body objects carry before their first reference.
inline constexpr std::int32_t kUnnumberedBodyObject = -5;

// The deepest nesting of records (nodes, types, objects) either side
// handles; deeper shapes are refused on writing and on reading alike.
inline constexpr int kMaxNesting = 1000;

// Counts one level of nesting for the life of the object.
class Nesting {
public:
  Nesting();
  ~Nesting();
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
};

bool IsProcPartMode(std::uint8_t mode);   // ob_proc, ob_xproc, ob_eproc, ob_aux8
bool IsCatalogMode(std::uint8_t mode);    // the modes the writer numbers
bool HasNodeFlags(std::uint8_t mode);     // a node record carries nflags
bool IsNodeMode(std::uint8_t mode);       // the node has a record form
bool InComparisonSet(std::uint8_t sub);
bool InOperandSet(std::uint8_t sub);


// The type stripped of its pointer-to-open-array levels; d counts them.
struct_rec* StripArrayLevels(struct_rec* t, std::int32_t& d);
// The standard number (1..21) of a type of the system module, else 0.
std::int32_t StdNumber(struct_rec* t);

// The extension of a file kind: the equation's value, else the default.
nc::String ExtensionOf(const char* equation, const char* fallback);
// The symbol or body file name of module m: EncodeCapitals(name) + ext.
nc::String ModuleFileName(object_rec* m, const char* equation, const char* fallback);

// The checks on a call node shared by writer and reader (each ends with
// an internal failure, after its message on the information channel).
// `proc` is the procedure whose body holds the call (NIL: a module body).
void CheckCallResult(node_rec* n, object_rec* callee, const char* direction, object_rec* proc);
void CheckCallArguments(node_rec* n, object_rec* callee, const char* direction);
void CheckMethodReceiver(node_rec* n, bool writing, object_rec* proc);
// The writer's check of an assignment to a field (no reader counterpart).
void CheckFieldOwner(node_rec* n);

// Clears the numbers of the nodes written since the last call, so that a
// node of one body never counts as written in the next.
void ClearWrittenNodes();

// A new in-memory stream for a part of a body file.
xiFiles::ByteArrayFileDesc* NewPart(std::int32_t capacity, const nc::String& positionFile);

// The text of a name (NIL reads as "").
std::span<const char> Text(const nc::String& s);

void Info(const char* format, const nc::Args& args);

// Reading helpers: a byte, Nat or Card that reads as 0 at the end of the
// input.
std::uint8_t Byte(xiFiles::SymFileDesc* s);
std::int32_t Nat(xiFiles::SymFileDesc* s);
std::uint32_t Card(xiFiles::SymFileDesc* s);
// A table size the stream can justify (internal failure otherwise).
std::size_t CheckedCount(std::int32_t n, xiFiles::SymFileDesc* s);
// Enters an object into a table by index, growing the table up to limit.
void EnterAt(std::vector<object_rec*>& table, std::int64_t index, object_rec* o, std::size_t limit);
// The table entry, which must exist.
template <class T>
T* EntryOf(const std::vector<T*>& table, std::int64_t index) {
  NC_ASSERT(index >= 0 && static_cast<std::size_t>(index) < table.size());
  return nc::Nil(table[static_cast<std::size_t>(index)]);
}
void CallLookupHook(std::int32_t n);
// The empty body of a module: an nd_module node without statements.
void GiveEmptyModuleBody(object_rec* m);

}  // namespace pcO::sym
