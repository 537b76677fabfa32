// The triad representation of one procedure.
//
// The back end translates a procedure into triads: small three-address
// instructions held in the nodes of a flow graph.  This header holds the
// records of that representation, shared by the code generator, the triad
// optimiser, the instruction selector and the emitters:
//   - the triad (Triade) and its operands (Param), stored inline in an
//     array that belongs to the triad;
//   - the opcode space 0x00-0x66 with each code's attribute byte and
//     operand rule, generated from ir_opcodes.def;
//   - the type classes of operands and results;
//   - the procedure context (Proc): the tables of locals and variables, the
//     node, arc and loop tables of the flow graph with the validity flags of
//     its derived information, and the storage of the triads.  Every pass
//     gets the procedure it works on as a Proc&; nothing of a procedure
//     lives in module state.
// The operations that make and change triads, operands, locals and
// variables are here; those on the flow graph are in ControlGraph.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/BitVect.h"
#include "natcomp/util/Heap.h"
#include "natcomp/util/ScratchHeap.h"
#include "natcomp/util/Str.h"

// The operand root record: one operation, slot 0, that does nothing.
namespace ir_D {

class Param : public nc::Managed {
public:
  virtual void InitParam() {}
};

}  // namespace ir_D

namespace ir {

// ---------------------------------------------------------------------------
// Opcodes, attribute bytes, type classes

enum : std::uint8_t {
#define OPCODE(code, id, name, attr, rule) id = code,
#include "natcomp/ir/ir_opcodes.def"
#undef OPCODE
};
inline constexpr int kOpcodes = 0x67;

// Opcode attribute bits.
enum : std::uint8_t {
  a_assoc = 0x01,     // a chain of this opcode may be regrouped (with a_comm)
  a_value = 0x02,     // computes a value from its operands and nothing else
  a_readsMem = 0x04,  // reads memory
  a_comm = 0x08,      // operands 0 and 1 may be exchanged
  a_effect = 0x10,    // has a side effect: kept even when its result is unused
  a_endsNode = 0x20,  // must be the last triad of its node; the node's arcs are its own
  a_leaves = 0x40,    // leaves the procedure
};

// The attribute byte of each opcode.
inline constexpr std::uint8_t attrs[kOpcodes] = {
#define OPCODE(code, id, name, attr, rule) attr,
#include "natcomp/ir/ir_opcodes.def"
#undef OPCODE
};

// The attribute byte of an opcode; a code outside the space is an internal failure.
std::uint8_t Attr(std::uint8_t op);

// The printed name of each opcode.
inline constexpr const char* opNames[kOpcodes] = {
#define OPCODE(code, id, name, attr, rule) name,
#include "natcomp/ir/ir_opcodes.def"
#undef OPCODE
};

// Type classes of operands and results.
enum : std::uint8_t {
  tc_inv = 0,      // no class: untyped operands
  tc_void = 1,     // no value
  tc_int = 2,      // signed integers of 1, 2, 4 or 8 bytes
  tc_unsigned = 3, // unsigned integers, characters, small sets ("unsg")
  tc_float = 4,    // floating values
  tc_cplx = 5,     // complex values
  tc_ref = 6,      // addresses and references, 4 bytes
  tc_arr = 7,      // arrays and large sets as aggregates
  tc_rec = 8,      // records as aggregates
  tc_flarr = 9,    // given to no type of the back end
  tc_zz = 10,      // untyped integer constants ("t_ZZ")
  tc_rr = 11,      // untyped real constants ("t_RR")
};
inline constexpr int kTypeClasses = 12;
inline constexpr const char* typeClassNames[kTypeClasses] = {
    "inv", "void", "int", "unsg", "float", "cplx", "ref", "arr", "rec", "flarr", "t_ZZ", "t_RR"};

// ---------------------------------------------------------------------------
// Numbers that stand for "none"

inline constexpr std::int32_t kNoNode = 0x7FFFFFFF;   // a triad in no node; no node
inline constexpr std::int32_t kNoLocal = 0x7FFFFFFF;  // an address without a local
inline constexpr std::int16_t kNoProto = 0x7FFF;      // a triad that calls nothing
inline constexpr std::uint8_t kNoSize = 0xFF;         // an operand without a size

// Result tags of a triad.
enum : std::uint8_t { tag_none = 1, tag_local = 7, tag_var = 8 };

// Operand kinds (also the kinds of a value location, Arg).
enum : std::uint8_t {
  pk_none = 1,
  pk_intconst = 2,
  pk_addr = 3,       // address of a local (or of a kernel object) plus offset
  pk_realconst = 4,
  pk_cplxconst = 5,
  pk_proc = 6,
  pk_local = 7,
  pk_var = 8,        // a use of a variable
  pk_special = 9,    // a kernel object or type in `extra`
};

// Flag bits of a triad that several modules set or test.
enum : std::uint64_t {
  tf_mayTrap = 1ull << 0,
  tf_checkOverflow = 1ull << 1,
  tf_silent = 1ull << 8,       // no warning is issued at the triad
  tf_noReturn = 1ull << 16,    // a call that does not return: ends its node
  tf_nodeEnd = 1ull << 22,     // ends its node for StartNewNode
};

class Triade;
class Proc;

// ---------------------------------------------------------------------------
// Operands

// One operand of a triad.  InitParam (slot 0) gives it the defaults of a
// fresh operand: no flags, the null position, kind none, no class, no size.
class Param : public ir_D::Param {
public:
  std::uint8_t opFlags = 0;       // on an o_add operand, 1: subtracted
  Triade* triade = nullptr;       // the triad whose operand array holds it
  std::int16_t paramNo = 0;       // its position in that array
  Param* nextUse = nullptr;       // use list of the variable (kind 8 only)
  Param* prevUse = nullptr;
  xiEnv::TPOS pos;                // set through SetParamPos (null when made)
  std::uint8_t lastUse = 0;       // bit 0: the last use of the variable (register allocation), set through MarkLastUse
  std::uint8_t typeClass = tc_inv;
  std::uint8_t size = kNoSize;
  std::uint8_t kind = pk_none;
  std::int32_t index = 0;         // local, variable or procedure number, by kind
  nc::Managed* val = nullptr;     // the value of a constant; the object of an address without a local
  std::int32_t offset = 0;        // added to an address
  nc::Managed* extra = nullptr;   // the kernel object or type of a special operand

  void InitParam() override;

  // val as the compile-time value of a constant (kinds 2, 4, 5).
  pcK::value_rec* Value() const;
  // val as the kernel object of an address without a local (kind 3).
  pcK::object_rec* Object() const;
};

// The operand array of a triad: `count` operands stored one after the
// other, in storage for `capacity` of them (spare operands past the count
// are no operands of the triad).  Iterating yields the address of each
// operand; an array of no operands is empty (the triad has none).
class ParamArray {
public:
  class iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Param*;
    using difference_type = std::ptrdiff_t;
    using pointer = Param**;
    using reference = Param*;
    iterator() = default;
    explicit iterator(Param* p) : p_(p) {}
    Param* operator*() const { return p_; }
    iterator& operator++() { ++p_; return *this; }
    iterator operator++(int) { iterator old = *this; ++p_; return old; }
    bool operator==(const iterator&) const = default;

  private:
    Param* p_ = nullptr;
  };

  ParamArray() = default;
  ParamArray(Param* first, std::int32_t count) : first_(first), count_(count), capacity_(count) {}
  ParamArray(Param* first, std::int32_t count, std::int32_t capacity)
      : first_(first), count_(count), capacity_(capacity) {}
  // A copy names the same operands but is not known to be renewed.
  ParamArray(const ParamArray& other) : first_(other.first_), count_(other.count_), capacity_(other.capacity_) {}
  ParamArray& operator=(const ParamArray& other) {
    first_ = other.first_;
    count_ = other.count_;
    capacity_ = other.capacity_;
    renewed_ = false;
    return *this;
  }

  bool empty() const { return count_ == 0; }
  std::int32_t size() const { return count_; }
  std::int32_t capacity() const { return capacity_; }
  // The same storage holding `count` operands (at most its capacity).
  ParamArray Resized(std::int32_t count) const;
  // Operand i; an index outside the array is an internal failure.
  Param* operator[](std::int32_t i) const;
  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(first_ + count_); }

  // Renewed: every operand is as RemoveParamAt and AppendParamCopy leave
  // them (its triad and place recorded, the null position, no last use)
  // and, for each variable, the triad's uses of it lead its use list, the
  // last operand's first, so that renewing them all again would change
  // nothing.  Set by those two alone; forgotten when the triad's array is
  // replaced, when a use is linked in front of one of its uses, and when
  // an operand's position or last-use mark is set.
  bool Renewed() const { return renewed_; }
  void SetRenewed(bool renewed) { renewed_ = renewed; }

private:
  Param* first_ = nullptr;
  std::int32_t count_ = 0;
  std::int32_t capacity_ = 0;
  bool renewed_ = false;
};

// ---------------------------------------------------------------------------
// Triads

class Triade : public nc::Managed {
public:
  Triade* next = nullptr;            // the node's list
  Triade* prev = nullptr;
  std::uint64_t flags = 0;
  std::int32_t node = kNoNode;       // the node whose list holds it
  Proc* owner = nullptr;             // the procedure whose storage holds it (NIL: none)
  // Its place in the node's list: the keys grow along the list, with gaps
  // for triads put in between (the list edits keep them so), so that which
  // of two triads of a node comes first is a comparison, not a walk.
  std::uint64_t rank = 0;
  std::uint8_t tag = 0;              // what the result is: tag_none, tag_local, tag_var
  std::uint8_t op = 0;
  std::uint8_t opClass = 0;          // type class and size of the operands
  std::uint8_t opSize = 0;
  std::uint8_t resClass = 0;         // type class and size of the result
  std::uint8_t resSize = 0;
  std::int32_t res = 0;              // local (tag 7) or variable (tag 8) of the result
  std::int16_t proto = kNoProto;     // prototype number of a call
  BitVect::BitVect readSet = nullptr;   // locals the triad may read; NIL: none recorded
  BitVect::BitVect writeSet = nullptr;  // locals the triad may write
  ParamArray params;
  xiEnv::TPOS pos;
  std::int32_t aux1 = 0;             // o_copy: alignment; o_push: argument position
  std::int32_t aux2 = 0;
  // The class-context list that a call carries (the auxiliary word that
  // holds a reference); the emitter that records it sets it to NIL.
  nc::Managed* context = nullptr;

  // Slot 0: whether the triad reads memory.
  virtual bool TriadeAttrBit2() const;
};


// ---------------------------------------------------------------------------
// Value locations

// Where tree translation has put the value of a node; ParFromArg turns it
// into an operand.
class Arg : public pcK::backend_node_info {
public:
  std::uint8_t argFlags = 0;      // 0x10: the address of a local carrying local flag bit 10
  std::uint8_t kind = pk_none;
  std::int32_t index = -1;
  nc::Managed* val = nullptr;
  std::int32_t offset = 0;
  std::uint8_t typeClass = tc_inv;
  std::uint8_t size = 0;          // 0 for kind none (an operand has 0xFF)
};

// ---------------------------------------------------------------------------
// Locals and variables

// Where the debugger finds a local.
struct DebugInfo {
  std::uint8_t dkind = 0;                    // 0 none, 1 register, 2 stack frame
  std::int32_t location = static_cast<std::int32_t>(0x80000000);
};

inline constexpr std::int32_t kNoFrameOffset = static_cast<std::int32_t>(0x80000000);

// Local flag bits.
enum : std::uint64_t {
  lf_pinned = 1ull << 4,   // must stay in memory
  lf_marked = 1ull << 10,  // loads of it carry triad flag bit 10
  lf_param = 1ull << 13,   // a parameter of the procedure
};

// One local of the procedure being compiled.
struct LocalType {
  std::int32_t owner = -1;          // -1 a local of the procedure, >= 0 data outside the frame
  nc::String name;
  pcK::object_rec* obj = nullptr;   // the object the local stands for
  std::uint8_t align = 0;
  std::int32_t size = 0;
  std::uint8_t typeClass = 0;
  std::int32_t frameOffset = kNoFrameOffset;  // not allocated
  std::uint64_t lflags = 0;
  bool needsSlot = false;         // needs a frame slot of its own (its address is used)
  DebugInfo debug;
};

// One variable: an SSA value with one defining triad and its uses.
struct VarInfoType {
  Triade* def = nullptr;          // NIL: a free entry
  Param* firstUse = nullptr;      // head of the use list
  std::int32_t origin = -1;       // the local it is a version of; -1 none
  std::int32_t nextFree = -1;     // next free entry; -1 while in use
  std::uint16_t crossings = 0;    // what clobbers registers while it lives (register allocation)
};

// ---------------------------------------------------------------------------
// The flow graph's records

// A growable list of numbers: `size()` is its length, the count of entries
// in use is kept beside it (nPred, nSucc).
using NumList = std::vector<std::int32_t>;

struct NodeType {
  Triade* first = nullptr;
  Triade* last = nullptr;
  std::int32_t nPred = 0;
  std::int32_t nSucc = 0;
  NumList predArcs;
  NumList succArcs;
  NumList preds;                    // entry i: the source of predArcs[i]
  NumList succs;                    // entry i: the target of succArcs[i]
  std::int32_t order = kNoNode;     // position in the order array
  // The arc by which the depth-first walk of the numbering first met the
  // node (-1 for the entry); read while Proc::walkArcsValid holds.
  std::int32_t walkArc = -1;
  // The dominator tree: the immediate dominator, the first child and the
  // neighbours among its children, and the node's place in a walk of the
  // tree: `domEnter` (-1: no dominators known), `domLeave` past the last
  // entry of the subtree, `domDepth` parting a node from one placed in
  // front of it with the same entries (a loop's preheader).  A dominates b
  // when b's entry lies in A's range and A is no deeper.
  std::int32_t idom = kNoNode;
  std::int32_t domChild = kNoNode, domNext = kNoNode, domPrev = kNoNode;
  std::int32_t domEnter = -1, domLeave = -1, domDepth = 0;
  // The entries of the walk that no node holds, between the node's own entry
  // and its first child's, from `domFree` up to `domFreeEnd`: a node put
  // below it later as a leaf takes the first (none when equal).
  std::int32_t domFree = -1, domFreeEnd = -1;
  // The arc that enters the node from outside what it dominates when it is
  // the only such arc: it lies on every path to what the node dominates.
  std::int32_t domEntryArc = -1;
  // The post-dominator tree by the same numbers; `pdomAll`: a reached node
  // that does not reach the stop node, post-dominated by every node.
  std::int32_t ipdom = kNoNode;
  std::int32_t pdomEnter = -1, pdomLeave = -1;
  bool pdomAll = false;
  std::int32_t treeParent = kNoNode;  // dominator or post-dominator tree
  std::int32_t treeChild = kNoNode;
  std::int32_t treeSibling = kNoNode;
  std::int32_t loop = -1;           // innermost loop
  std::int32_t preheaderOf = -1;
  std::int32_t loopDepth = 0;
  bool alive = false;
  bool reached = false;
  bool handlerEntry = false;
  std::int32_t catchMark = -1;
  // The ranks of the list's triads are kRankStep apart, so that their
  // difference counts the triads between two (appends and the removal of
  // an end keep it so, other edits not); `walked`: the triads searches of
  // the list step over are added to it, from below zero after it was last
  // ranked so; at zero it is ranked anew.
  bool evenRanks = true;
  std::int32_t walked = 0;
};

struct ArcType {
  std::int32_t from = 0;
  std::int32_t to = 0;              // 0: a free slot
  std::int32_t loop = -1;           // the loop whose back arc it is
  std::uint8_t flag = 0;
  std::int32_t value = 0;
  // The range of the dominator tree's walk whose nodes the arc lies on
  // every path to (domEnter -1: none).
  std::int32_t domEnter = -1, domLeave = -1, domDepth = 0;
  // The arc's last known places in its target's predecessor list and in its
  // source's successor list: a place is checked before it is used and
  // looked for again when the list no longer holds the arc there.
  mutable std::int32_t predSlot = -1, succSlot = -1;
};

struct LoopType {
  std::int32_t preheader = kNoNode;
  std::int32_t postHeader = kNoNode;
  std::int32_t backArc = 0;
  BitVect::BitVect nodeSet = nullptr;  // NIL: a free entry
  BitVect::BitVect exits = nullptr;
};

// ---------------------------------------------------------------------------
// The procedure context

// Storage of the triads and operand arrays of one procedure, released at
// once when the next graph starts.
class Pool {
public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  void* Allocate(std::size_t bytes);
  void Reset();

private:
  static constexpr std::size_t kChunk = 16 * 1024;
  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  std::size_t free_ = 0;      // bytes left at the end of the last chunk
  std::byte* top_ = nullptr;  // the next free byte of the last chunk
};

// The procedures and prototypes of the compilation, which operands
// (pk_proc) and calls (Triade::proto) name by number.  Their tables belong
// to the code generator above; it describes them to every procedure it
// makes (Proc::callees), and the dump reads them so.
struct CalleeParam {
  std::uint8_t typeClass = 0;
  std::uint8_t size = 0;
  std::int32_t offset = 0;  // stack offset, including the first-parameter offset
};
struct CalleeProto {
  std::uint8_t lang = 0;      // the calling convention
  bool pushOrder = false;
  std::uint8_t extraArgs = 0;
  std::uint8_t resClass = 0;
  std::uint8_t resSize = 0;
  std::uint8_t resLoc = 0;
  std::vector<CalleeParam> params;
};
class Callees {
public:
  virtual ~Callees() = default;
  // Procedure n: its object, or the name of one without; false when the
  // table has no entry n.
  virtual bool Procedure(std::int32_t n, pcK::object_rec*& obj, nc::String& name) const = 0;
  // Prototype n; false when the table has none.
  virtual bool Prototype(std::int32_t n, CalleeProto& proto) const = 0;
};

// A listener to the changes of a procedure's operands (ir_watch.h): while
// it is the procedure's operandWatch, every function of ir that changes an
// operand of one of the procedure's triads (fills, copies, exchanges, links
// or unlinks a use, renumbers the uses of a variable) appends the triad
// that owns the operand to `touched`.
struct OperandWatch {
  virtual ~OperandWatch() = default;
  std::vector<Triade*> touched;
};

// One procedure being compiled.  The field names are those by which the
// passes read and write the tables directly.
class Proc {
public:
  Proc();
  Proc(const Proc&) = delete;
  Proc& operator=(const Proc&) = delete;

  // The heap of the procedure's bit vectors (the sets of its analyses and
  // its triads), which die with it.  Declared first, it outlives every
  // other member; making a set does not change the procedure, so the
  // passes that only read it may make theirs.
  mutable nc::ScratchHeap setHeap;

  pcK::object_rec* obj = nullptr;   // the procedure (the module object for its initialiser)
  const Callees* callees = nullptr; // the compilation's procedures and prototypes; NIL: not known

  // Locals and variables.
  std::vector<LocalType> locals;
  std::int32_t nLocals = 0;
  std::vector<VarInfoType> vars;
  std::int32_t nVars = 0;           // high-water mark
  std::int32_t freeVars = -1;       // head of the free list
  std::uint64_t defaultFlags = 0;   // flags of new triads (silent mode: {8})
  bool inSSA = false;
  std::int32_t setWidth = 0;        // bits of the sets FindBitVectors makes
  std::int32_t heapFirst = 0;       // the heap pseudo-locals
  std::int32_t heapLast = -1;
  std::int32_t heapRef = -1, heapInt1 = -1, heapInt2 = -1, heapInt4 = -1, heapInt8 = -1,
               heapReal = -1, heapLReal = -1, heapLDReal = -1;
  BitVect::BitVect allocatedLocals = nullptr;
  BitVect::BitVect outerLocals = nullptr, outerRegLocals = nullptr, outerMemLocals = nullptr,
                   refTypeLocals = nullptr, scalarLocals = nullptr, scalarRegLocals = nullptr,
                   aggrLocals = nullptr;

  // The flow graph.
  std::vector<NodeType> nodes;
  std::int32_t nNodes = 0;          // high-water mark: dead slots below it are free
  std::vector<ArcType> arcs;
  std::int32_t nArcs = 0;           // high-water mark: slots with `to` 0 are free
  std::vector<LoopType> loops;
  std::int32_t nLoops = 0;
  // Every arc slot below freeArcHint is in use and every node slot below
  // deadNodeHint is alive, so that the search for the lowest free slot
  // starts there (slots are freed only by KillArc and KillNode).
  std::int32_t freeArcHint = 0;
  std::int32_t deadNodeHint = 0;
  std::vector<std::int32_t> order;  // reverse postorder from orderStart on
  // Each link or unlink of a variable's use counts one: what was made from
  // the use lists holds while the count stays the same.
  std::uint64_t useEdits = 0;
  std::int32_t orderStart = 0;
  // While lazyOrder holds (the simplifier's sweep), a node taken out of
  // the numbering leaves its place in the order empty (-1) instead of
  // moving every node finished after it: orderHoles counts the empty
  // places, which ControlGraph::SettleOrder closes before the order is
  // read by place.  Positions still compare as the numbering's do.
  bool lazyOrder = false;
  std::int32_t orderHoles = 0;
  // The living nodes whose reached mark is clear, while known (-1: to be
  // counted by a walk over the nodes), and the nodes killed with their mark
  // set since, whose marks are still to be cleared: kept by the numbering,
  // AddNode and KillNode, so that a node leaves the numbering without a walk
  // over every node.  A pass that sets the marks for its own ends makes the
  // count unknown.
  std::int32_t unreachedAlive = -1;
  std::vector<std::int32_t> killedReached;
  // The nodes' walkArc fields are those of the walk that gave the
  // numbering: set by the walk, kept by a split numbered in place, cleared
  // by every other edit of the numbering.
  bool walkArcsValid = false;
  std::int32_t currentNode = kNoNode;
  std::int32_t nodeAssignCount = 0;
  std::int32_t stopNode = kNoNode;
  bool stopValid = false;
  bool loopsValid = false;
  bool loopsFrozen = false;
  // Validity of the derived information.
  bool dfValid = false, rdfValid = false, orderValid = false, domValid = false,
       arcDomValid = false, pdomValid = false, domTreeValid = false, pdomTreeValid = false;
  // Dominance or reverse frontiers (whichever was computed last): node n's
  // frontier is frontier[n][0 .. frontierCount[n]-1].
  std::vector<std::vector<std::int32_t>> frontier;
  std::vector<std::int32_t> frontierCount;

  // The triad optimiser's state of the procedure.  SSA construction leaves
  // the liveness of locals at the top and bottom of every node (indexed by
  // node; empty when the procedure has no locals) until FreeLiveAtTop, and
  // the read set of the run-time calls that lowering adds.
  std::vector<BitVect::BitVect> liveIn, liveOut;
  BitVect::BitVect callReadSet = nullptr;
  // The simplifier's flags and marks (Optimize.Init makes them anew).
  struct OptimizerState {
    bool changed = false;        // a sweep changed something: repeat it
    bool graphChanged = false;   // arcs or nodes changed: rebuild derived information
    bool machineLevel = false;   // the run after lowering
    bool noAddUk = false;        // option "nooptimize_add_uk"
    bool noFork = false;         // option "nooptimize_fork"
    BitVect::BitVect nodeMarks = nullptr;  // visited marks of the path walks
    BitVect::BitVect heapSet = nullptr;    // the heap pseudo-locals
    Param* scratch = nullptr;    // carries a constant or a use into a replacement
    // The constant operands the simplifier reuses, made anew for every
    // procedure (Analysis::CreatePredefValues): the null reference, zero
    // and one of every class and size (NIL: none of that class and size),
    // and the powers of two as 8-byte values.
    static constexpr int kConstSizes = 11;
    Param* zeroParam = nullptr;
    Param* zeroConsts[kTypeClasses][kConstSizes] = {};
    Param* oneConsts[kTypeClasses][kConstSizes] = {};
    pcK::value_rec* powersOfTwo[64] = {};
    // The redundancy walk's list of earlier candidates while the walk runs
    // (kept by the walk, Optimize_redundant.cpp; NIL otherwise), and the
    // triad at which the walk continues.
    struct Candidates {
      virtual ~Candidates() = default;
    };
    Candidates* candidates = nullptr;
    Triade* cursor = nullptr;
    // Kept triads already warned about (unused results that may trap or
    // calls kept for their effect), so that each sweep does not warn again.
    std::vector<const Triade*> warnedKept;
    // The sweep in progress: the nodes that received a copy from the rule
    // being applied, and whether one of them was split into an arc with the
    // graph information kept up to date (the sweep then walks them again
    // before it goes on, see Optimize.Sweep).
    bool sweeping = false;
    bool splitKept = false;
    std::vector<std::int32_t> copiedInto;
    // What the simplifier's last run did: rounds, sweeps, redundancy walks.
    std::int32_t rounds = 0, sweeps = 0, redundancyWalks = 0;
    // Called after every round of the simplifier when set (the tests verify there).
    void (*afterRound)(Proc& p) = nullptr;
    // The relation prover's uses kept while an Analysis::UseScope over the
    // procedure lives (made and dropped by the outermost scope; NIL: none).
    struct KeptUses {
      virtual ~KeptUses() = default;
    };
    std::unique_ptr<KeptUses> keptUses;
  } opt;

  // Set by the code generator for a procedure compiled with the least
  // effort (a class initialiser, a very large procedure, JIT mode): the
  // simplifier then keeps memory stores and looks only at class checks.
  bool minimalAlloc = false;
  // The code generator's numbers of the procedure: its number in the
  // compilation's procedure table (-1 none) and its ordinal in the module
  // (the entry of its profiling record; -1 none).
  std::int16_t procNo = -1;
  std::int16_t procSeq = -1;
  // With profiling, the local that refers to the class's table of
  // profiling records, which the selector's prologue addresses with
  // procSeq (-1 none).
  std::int32_t profileLocal = -1;
  // The code generator's state of the statements being translated: the
  // nesting depth of statement lists and conditions, the temporary that the
  // return statements assign (-1 none yet), the try and synchronized levels
  // open, and the try statements among them.
  std::int32_t stmtDepth = 0;
  std::int32_t returnTemp = -1;
  std::int32_t tcfDepth = 0;
  std::int32_t tryCount = 0;
  // The code generator's flags of the procedure: compiled with reduced
  // effort (JIT mode, a module initialiser, a class initialiser or a very
  // large procedure), which the selector's heuristics and the generator's
  // preparation read; it must keep a stack frame (it allocates on the
  // stack); a floating load, store or conversion was generated in it.
  bool reducedOpt = false;
  bool needsFrame = false;
  bool usesFloat = false;
  // Register colouring leaves here the variables live at the entry of
  // node 0 (a set over variable numbers; NIL: none), which the pass list
  // checks before selection.
  BitVect::BitVect entryLiveVars = nullptr;
  // Set per procedure from the option CLEANSTACKFRAME; the selector's
  // prologue reads it.
  bool cleanStackFrame = false;

  // The code generator's state of the procedure's generation (the x86
  // back end's ProcGen), made by the back end on first use and dropped
  // with the procedure.
  struct GenState {
    virtual ~GenState() = default;
  };
  std::unique_ptr<GenState> gen;
  // The code generator's state of the translation of the procedure's trees
  // into triads (labels, temporaries, open scopes and levels), made by the
  // translator on first use and dropped with the procedure.
  struct TranslateState {
    virtual ~TranslateState() = default;
  };
  std::unique_ptr<TranslateState> translation;

  // Who is told of changes of the operands of the procedure's triads (NIL:
  // nobody); whoever installs a listener owns it and takes it out again.
  OperandWatch* operandWatch = nullptr;

  Pool pool;
};

// ---------------------------------------------------------------------------
// Defaults and the dump hook

// The null position that new triads and operands start with.
inline const xiEnv::TPOS& curPos = xiEnv::nullPos;

// The dump points: passes call TraceHook with a letter and a label.  The
// observer, none by default, sees the procedure there (irDump installs one
// for --dump-ir and --verify-ir); it must not change the procedure.
using TraceObserver = void (*)(Proc& proc, char letter, std::string_view label);
void SetTraceObserver(TraceObserver observer);
TraceObserver GetTraceObserver();
void TraceHook(Proc& proc, char letter, std::string_view label);
// A dump point inside a pass where the graph lies between two edits (arcs
// moved, the nodes they left not yet removed): shown like any other, but
// not verified; BetweenEdits() tells the observer so while it runs.
void TraceHookBetweenEdits(Proc& proc, char letter, std::string_view label);
bool BetweenEdits();

// ---------------------------------------------------------------------------
// Locals

// Starts the tables of a procedure: room for 20 locals and 20 variables.
void NewLocals(Proc& p);
// Appends a local; its number.
std::int32_t NewLocal(Proc& p, nc::String name, std::int32_t owner, std::uint8_t align);
bool IsOuterLocal(const Proc& p, std::int32_t l);
bool IsParamLocal(const Proc& p, std::int32_t l);
bool LocalHasFlag10(const Proc& p, std::int32_t l);
bool IsScalarLocal(const Proc& p, std::int32_t l);
bool IsPinnedLocal(const Proc& p, std::int32_t l);
void MarkAllocatedLocals(Proc& p);
void ClearAllocatedLocals(Proc& p);

// ---------------------------------------------------------------------------
// Variables

void NewVar(Proc& p, std::int32_t origin, std::int32_t& v, Triade* def);
void FreeVar(Proc& p, std::int32_t v);
void SetVarDef(Proc& p, std::int32_t v, Triade* t);
void SetResultNewVar(Proc& p, Triade* t);
Param* FirstVarUse(const Proc& p, std::int32_t v);
void SetUsesVar(Param* first, std::int32_t v);
void RenumberVar(Proc& p, std::int32_t a, std::int32_t b);
void SwapVars(Proc& p, std::int32_t a, std::int32_t b);
// Compacts the variables table so that 0 .. nVars-1 are all in use.
void Squeeze(Proc& p);

void SetNormalMode(Proc& p);
void SetSilentMode(Proc& p);

// ---------------------------------------------------------------------------
// Heap pseudo-locals and the sets of locals

void SetHeapLocations(Proc& p);
std::int32_t HeapLocalOf(const Proc& p, std::uint8_t typeClass, std::uint8_t size);
void InclHeapLocals(const Proc& p, BitVect::BitVect set);
void CutHeapLocals(const Proc& p, BitVect::BitVect set);
void CutTriadeVectors(const Proc& p, Triade* t);
void CutReadWriteVectors(Proc& p);
void FindBitVectors(Proc& p);

// ---------------------------------------------------------------------------
// Triads and operands

Triade* NewTriade(Proc& p, std::int32_t n);
Triade* NewTriadeInit(Proc& p, std::int32_t n, std::uint8_t op, std::uint8_t cls, std::uint8_t size);
Triade* NewTriadeTagged(Proc& p, std::int32_t n, std::uint8_t op, std::uint8_t tag, std::uint8_t cls,
                        std::uint8_t size);
// A copy of t's flags, proto, tag, classes, sizes, opcode, position and
// read/write sets, with n fresh operands, in no node.
Triade* CopyTriade(Proc& p, Triade* t, std::int32_t n);
ParamArray NewParams(Proc& p, std::int32_t n, Triade* t);
void NewParam(Proc& p, Param*& param);
// Operand k of t goes, the others keep their order.  Every remaining
// operand is renewed and its use goes to the head of its variable's list,
// in operand order, as copies into a fresh array would; the storage stays
// (less its first slot when the operands before k, being the fewer, move up
// one), so that a phi losing and gaining operands one at a time (a switch's
// arcs retargeted) allocates nothing.
void RemoveParamAt(Proc& p, Triade* t, std::int32_t k);
// A copy of operand k of t is appended; every operand is renewed and
// relinked as by RemoveParamAt.  The storage grows by doubling.
void AppendParamCopy(Proc& p, Triade* t, std::int32_t k);

void ParNone(Param* p);
void ParConst(Param* p, pcK::value_rec* v);
void ParZero(Param* p);
void ParReal(Param* p, pcK::value_rec* v);
void ParConstKind(Param* p, std::uint8_t kind, pcK::value_rec* v, std::uint8_t flags);
void ParAddr(Param* p, std::int32_t l, std::int32_t off);
void ParLocal(const Proc& proc, Param* p, std::int32_t l);
void ParVar(Proc& proc, Param* p, std::int32_t v, bool link, std::uint8_t flags);
void ParVarUse(Proc& proc, Param* p, std::int32_t v);
void ParSpecial(Param* p, nc::Managed* w);
void SetParamFlags(Param* p, std::uint8_t flags);
void SetParamType(Param* p, std::uint8_t cls, std::uint8_t size);
void SetParamTriade(Param* p, Triade* t);
// Sets an operand's position or its last-use mark (bit 0 of lastUse).
void SetParamPos(Param* p, const xiEnv::TPOS& pos);
void MarkLastUse(Param* p);

void ArgOfNone(Arg* a);
void ArgOfConst(Arg* a, pcK::value_rec* v);
void ArgOfZero(Arg* a);
void ArgOfReal(Arg* a, pcK::value_rec* v);
void ArgOfLocal(const Proc& p, Arg* a, std::int32_t l, std::int32_t off);
void ArgOfTemp(const Proc& p, Arg* a, std::int32_t l, std::int32_t off);
void ArgOfProc(Arg* a, std::int32_t n);
void ArgOfVar(const Proc& p, Arg* a, std::int32_t v);
void ArgOfParam(Arg* a, const Param* p);
// Operand p from value location a; an invalid location stops with 100 + its kind.
void ParFromArg(Proc& proc, Param* p, const Arg* a);

void CopyParam(Proc& proc, const Param* src, Param* dst, bool link);
void CopyParamAll(Proc& proc, const Param* src, Param* dst);
void MoveParam(Proc& proc, Param* src, Param* dst);
void MoveParamAll(Proc& proc, Param* src, Param* dst);
void SwapParams(Proc& proc, Param* p, Param* q);

void LinkVarUse(Proc& proc, Param* p);
void UnlinkVarUse(Proc& proc, Param* p);
Param* UnlinkVarUseNext(Proc& proc, Param* p);
void ReleaseVarUse(Proc& proc, Param* p);
void UnlinkTriadeUses(Proc& proc, Triade* t);

bool ParamsEqual(const Param* p, const Param* q, std::uint8_t cls, std::uint8_t size);
bool EqualParams(const Param* p, const Param* q);
bool ConstEqual(pcK::value_rec* a, pcK::value_rec* b, std::uint8_t cls, std::uint8_t size, bool check);
bool ConstGreater(pcK::value_rec* a, pcK::value_rec* b, std::uint8_t cls, std::uint8_t size, bool check);

// ---------------------------------------------------------------------------
// Operand rules

// The class and the size that operand k of t must have.
std::uint8_t ParamTypeNeeded(const Triade* t, std::int32_t k);
std::uint8_t ParamSizeNeeded(const Triade* t, std::int32_t k);
// t's result is floating and its opcode one of the forms the x87 code treats apart.
bool IsFloatOpOfSet(const Triade* t);

void Init();

}  // namespace ir
