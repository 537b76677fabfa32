// Escape analysis and stack allocation.
//
// pcSafe lets objects and arrays that a Java method creates, and that never
// outlive the method, live in the method's stack frame instead of the heap.
//
// The analysis (AnalyseProc) is flow-insensitive and works on alias groups:
// sets of allocation sites, local reference variables and parameters that
// may denote the same object.  A group escapes when one of its members is
// stored outside the method's locals, thrown, or handed to code that may
// keep it; it is returned when one of its members is returned.  Calls are
// followed into the callee's body, with its formal parameters joined to the
// caller's groups, up to a nesting depth and a work budget.
//
// MarkStackAlloc runs the analysis on one method and turns the allocations
// of the groups that neither escape nor are returned into frame
// allocations (sp_jstacknew over a new local temporary, or flag 0x4000 on
// an array of run-time length), reports each as note 337 and removes the
// locks of synchronized blocks whose lock variable can only hold such
// objects.  CheckSafety (the flat-field check) reuses the analysis with
// the private fields of a class tracked like locals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "natcomp/frontend/pcJCA.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/Heap.h"

namespace pcSafe {

using pcK::irobject_rec;
using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;
using xiEnv::TPOS;

// Node flags.
inline constexpr std::uint32_t nf_stack_array = 0x4000;       // sp_jnew: run-time length, in the frame
inline constexpr std::uint32_t nf_in_loop = 0x400000;         // sp_jnew: inside a loop of the method
inline constexpr std::uint32_t nf_passes_through = 0x1000000;  // call: yields one of its arguments
inline constexpr std::uint32_t nf_not_stackable = 0x2000000;   // sp_jnew; on labels and gotos: back jump

// Object marks (the mark word).
inline constexpr std::uint32_t mark_under_analysis = 0x2;  // procedure
inline constexpr std::uint32_t mark_copied = 0x8;          // variable read on the right of an assignment
inline constexpr std::uint32_t mark_stack_only = 0x20;     // lock elision
inline constexpr std::uint32_t mark_heap_possible = 0x40;  // lock elision
inline constexpr std::uint32_t mark_bound = 0x40000000;    // exact type known (held in `extra`)

// A member of an alias group: an allocation node or an object.
struct IRLIST_REC : nc::Managed {
  IRLIST_REC* next = nullptr;
  irobject_rec* item = nullptr;
};

// An alias group.
struct GRPLIST_REC : nc::Managed {
  GRPLIST_REC* next = nullptr;
  IRLIST_REC* members = nullptr;
  bool escapes = false;
  bool returned = false;
};

// Where an eligible allocation's object goes: the name of the variable it
// is assigned to, or its place among a call's arguments; level counts the
// inlined blocks around the allocation.
struct NNLIST_REC : nc::Managed {
  NNLIST_REC* next = nullptr;
  std::string text;
  node_rec* node = nullptr;
  std::int32_t level = 0;
};

// The state of one top-level analysis: whoever starts one (MarkStackAlloc,
// the flat-object check) makes it, sets the top-level procedure, and hands
// it by reference down the analysis of that procedure and its callees.
struct State {
  object_rec* topLevel = nullptr;
  std::int16_t depth = 0;  // nesting of callee analyses
  std::int16_t count = 0;  // callee analyses started for the top-level procedure
  NNLIST_REC* log = nullptr;
  bool synchronized = false;  // the last analysed method has a synchronized block
  bool fieldTracking = false;  // private fields of the class count as locals
};

// Limits of the interprocedural work per top-level method.
inline constexpr std::int16_t kMaxDepth = 5;
inline constexpr std::int16_t kMaxAnalyses = 0x800;
// Objects of at least this many bytes stay on the heap.
inline constexpr std::int32_t kMaxFrameObject = 2048;
// The bytes an array takes in the frame besides its elements (its header,
// the code generator's extra size of an array type).
inline constexpr std::int32_t kArrayExtraSize = 24;

// ---------------------------------------------------------------------------
// The analysis

// Analyses proc with the groups passed in (formals of a callee already
// joined to them); the groups come back with their flags set.
void AnalyseProc(State& st, object_rec* proc, GRPLIST_REC*& groups);
// Clears the analysis marks of the procedure's body, locals and parameters.
void ClearMarks(object_rec* proc);
// Whether the call's callee never keeps its arguments: named in the
// extra list, or a native method of the built-in list.
bool IsKnownSafe(node_rec* call, pcJCA::STRLIST* extra);
// Builds the sorted built-in list (once, by the module initialiser).
void ParseKnownSafe();
// The built-in list, sorted.
const std::vector<std::string>& KnownSafeList();

// The group of a member, NIL when it has none.
GRPLIST_REC* GroupOf(GRPLIST_REC* groups, irobject_rec* item);
// A new group of one member, in front of the list.
GRPLIST_REC* NewGroup(GRPLIST_REC*& groups, irobject_rec* item);
void AddMember(GRPLIST_REC* group, irobject_rec* item);

// The records of the analysis live until gc.
nc::Arena& Scratch();

// ---------------------------------------------------------------------------
// Stack allocation

// Analyses proc and rewrites its eligible allocations; the first temporary
// made (the others follow it on proc's local-object chain), or NIL when
// none was made or the option GENSTACKALLOC is off.
object_rec* MarkStackAlloc(object_rec* proc);

// The three texts of note 337 for a rewritten allocation: its type, where
// its object goes and the method's external name; level is that of its
// log entry (-1 when it has none).
struct StackNote {
  std::string type;
  std::string target;
  std::string method;
  std::int32_t level = -1;
};
StackNote NoteFor(const State& st, node_rec* alloc, struct_rec* allocated, object_rec* proc);

// A new plain node of the mode and type at a copy of the position, with
// every other field cleared.
node_rec* NewNodeOf(const TPOS& pos, std::uint8_t mode, struct_rec* type);

// ---------------------------------------------------------------------------
// The flat-field check

// Examines the private object fields of the class of the module object
// and prints its report to the information channel.
void CheckSafety(object_rec* module);

// Declares the option GENSTACKALLOC (off: no stack allocation).
void Set();

// Releases the scratch state of the analysis (called after every class).
void gc();

void Init();

}  // namespace pcSafe
