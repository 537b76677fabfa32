// The helper library of the tree passes.
//
// Small services that every pass of the tree optimiser shares: node
// initialisation, statement lists, a growable array of model items, a
// predicate walker over trees, temporaries, a store of per-procedure
// descriptors, cached classes of the Java library, and the type reasoning
// that decides instance tests, casts and virtual calls at compile time (the
// exact class of a reference, subclass and interface tests, whether a
// method returns its receiver, the local-variable analysis).
//
// Answers of the type reasoning: -1 cannot tell, 0 no, 1 yes (TypeTest
// also 2: yes unless the value is null).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "natcomp/model/pcK.h"
#include "natcomp/util/Heap.h"

namespace pcMix {

using pcK::irobject_rec;
using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;
using pcK::value_rec;
using xiEnv::TPOS;

// Marks of the object mark word (object_rec::marks) used by the passes.
inline constexpr std::uint32_t mark_in_receiver_analysis = 0x2;
inline constexpr std::uint32_t mark_visiting = 0x20;
inline constexpr std::uint32_t mark_used = 0x80;
inline constexpr std::uint32_t mark_never_assigned = 0x20000000;
inline constexpr std::uint32_t mark_analysed = 0x40000000;  // procedure: locals analysed;
inline constexpr std::uint32_t mark_exact_class = 0x40000000;  // local: exact class known

// Node flags set here.
inline constexpr std::uint32_t nf_through_receiver = 0x1000000;
inline constexpr std::uint32_t nf_in_handler = 0x20000000;

// A growable array of model items (nodes or objects), in append order.
// The passes keep pairs in it: an item at an even index, its substitute at
// the next one.
struct IRARR {
  std::vector<irobject_rec*> items;  // capacity grows 32, 64, 128 ...
  std::int32_t count = 0;
};

void AppendNode(IRARR& arr, irobject_rec* item);
void ClearArray(IRARR& arr);

// A procedure's descriptor: its measured body size and what the measuring
// found (bit 0: calls a caller-sensitive native method; bit 1: does not).
struct PROC_DESC : nc::Managed {
  object_rec* proc = nullptr;
  std::int32_t size = 0;
  std::uint32_t flags = 0;
};

// ---------------------------------------------------------------------------
// Nodes, lists and objects

// Gives a node its mode, type and position and clears everything else.
void InitNode(node_rec* n, const TPOS& pos, std::uint8_t mode, struct_rec* type);
// A new node made by the object store and initialised by InitNode.
node_rec* NewNode(const TPOS& pos, std::uint8_t mode, struct_rec* type);

// Appends a statement to a list.  A list that ends with a goto to exactly
// this statement (which must then be a label) loses the goto.
void AppendStatement(node_rec*& list, node_rec* stmt);

object_rec* NextObject(object_rec* o);
// Whether o is a formal parameter (after the hidden first entry) or a
// local object of the procedure type.
bool IsParamOrLocal(struct_rec* procType, object_rec* o);

// ---------------------------------------------------------------------------
// Walking trees

using NodeTest = std::function<bool(node_rec*)>;

// Whether a walk over a tree enters the second operand of n: not for
// jumps and for statements whose second operand names the statement they
// leave (a loop, a region, an exception region) or return from.
inline bool EntersSecond(const node_rec* n) {
  switch (n->mode) {
    case pcK::nd_goto: case pcK::nd_return: case pcK::nd_exit: case pcK::nd_reraise: case pcK::nd_activate:
    case pcK::nd_retry:
      return false;
    default:
      return true;
  }
}

// Whether the test holds for every node of the tree; stops at the first
// node for which it fails.  Operands are visited before their node (an
// assignment's value before its target; a return's value only; exits and
// gotos have none), statements along their links.
bool AllNodesSatisfy(node_rec* tree, const NodeTest& test);

// ---------------------------------------------------------------------------
// Temporaries

// The temporary-name counter: 16 bits, never reset within one load.
extern std::int16_t tempCounter;

// A new object of the mode and type in the scope, appended to locals; it
// is named "&&" and eight hexadecimal digits of its identity.
object_rec* NewTempObject(struct_rec* type, std::uint8_t mode, struct_rec* scope, object_rec*& locals);
// Names the object prefix + name + "_#" + the counter (printed as the
// unsigned 32-bit value of its sign extension), then counts.
void MakeTempName(object_rec* o, std::string_view prefix, std::string_view name);

// ---------------------------------------------------------------------------
// Procedure descriptors

PROC_DESC* FindProcDesc(object_rec* proc);

// ---------------------------------------------------------------------------
// Classes of the Java library and type reasoning

// The record type of java/lang/Object; NIL while the class is not found.
struct_rec* ObjectClassType();

bool IsJavaPrimitiveMode(std::uint8_t mode);
bool HasExactStaticType(struct_rec* t);
int IsSubclass(struct_rec* a, struct_rec* b);
int ImplementsInterface(struct_rec* a, struct_rec* b);
int ArrayTypeTest(struct_rec* a, value_rec* dims, struct_rec* b);
// The exact class type of a reference expression, or NIL.
struct_rec* ExactClass(node_rec* e);
bool IsFreshObject(node_rec* e);
int TypeTest(node_rec* e, value_rec* dims, struct_rec* target);

// The designator or expression that really yields the value (through
// conversions, guards, assignments and calls that return their receiver).
// Mode 1 sets, 2 clears and 0 leaves flag nf_through_receiver on the calls
// looked through.
node_rec* StripConversions(node_rec* n, int mode);
bool ReturnsReceiver(object_rec* proc);

// The once-per-procedure analysis of its locals: exact classes of
// reference locals, never-assigned parameters, calls inside handlers.
void AnalyseLocals(object_rec* proc);

// ---------------------------------------------------------------------------
// Module commands

void dropObjectRecType();
void dropProcDescs();
void gc();
void init();

void Init();

}  // namespace pcMix
