// Lifetimes and memory homes of one procedure's variables, the copies that
// fi triads stand for, and the order in which the nodes are emitted.
//
// ColorVariables runs once per procedure, after pre-generation, node
// insertion and loop finding, and before instruction selection.  It decides
// which SSA variables get a home in memory (the coloured variables, moved to
// the front of the variables table: 0 .. coloured-1) and gives each one a
// local and a byte offset.  Homes are preferred where the program already
// keeps the value (the local it came from, the local it is loaded from or
// stored to), and the operands and result of a fi are drawn into one home,
// so that the loads, stores and copies between them vanish.  Variables that
// share a home form a cluster: the selector keeps a whole cluster in one
// register or in its home.  Before colouring, long-lived variables used
// heavily inside a loop but defined outside it are split at the loop's
// pre-header (option "nosplitvars" switches this off).
//
// The analyses behind it stay readable until the procedure is generated:
// per-node liveness of variables (liveIn, liveOut), the interference
// relation, the crossings flags of every variable (which register-clobbering
// operations happen while it lives), last-use marks on operands, and
// weights.  Variable numbers are 32-bit throughout.
//
// Requires: SSA form, unreachable nodes removed.  Keeps: the meaning of the
// graph.  Changes: the order of the variables table (Squeeze and the
// selection swap entries), new o_assign triads and variables from splitting,
// new locals for homes, every use list rebuilt in reverse postorder.
//
// The module also holds, because they work on the same marks and results:
// EmitFiCopies (the fi copies at a node's end as one parallel assignment),
// LayoutNodes and FollowChain (the emission order of the nodes, written to
// the procedure's layout state: order, firstPos, lastPos and stubPos), and
// the two home and dependence queries of the selection heuristics.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/util/BitVect.h"

namespace Color {

// ---------------------------------------------------------------------------
// Results of ColorVariables (in the procedure's ColorState below)

struct VarHome {
  std::int32_t local = -1;    // the home local; -1 while not coloured
  std::int32_t offset = 0;    // byte offset inside it
  std::int32_t cluster = -1;  // index in the cluster table
};
// The variables that share one home.
struct Cluster {
  std::int32_t count = 0;
  std::vector<std::int32_t> members;
};

// ---------------------------------------------------------------------------
// Liveness and interference

// A set of variable numbers: a sorted list while it is sparse, a bit set
// once it is dense, so that a procedure of many variables does not need a
// square bit matrix.  The universe (variable numbers 0 .. n-1, the
// procedure's variables) decides when the set becomes a bit set: past one
// member in 32 of it.  Members beyond it are held all the same.
class VarSet {
public:
  VarSet() = default;
  explicit VarSet(std::int32_t universe) : universe_(universe) {}

  // A member of a bit set's words is set in place; else the list takes it.
  void Add(std::int32_t v) {
    if (std::size_t word = static_cast<std::size_t>(v) / 64; v >= 0 && word < dense_.size()) {
      dense_[word] |= 1ull << (v % 64);
      return;
    }
    AddSlow(v);
  }
  // Every member of a live set of `bits` bits.
  void AddAll(BitVect::BitVect live, std::int32_t bits);
  // Every member of another set (a word at a time where both are bit sets).
  void AddSet(const VarSet& other);
  // A bit set is asked in place (the allocator asks thousands of times
  // per variable in a procedure of thousands of variables live at once).
  bool Contains(std::int32_t v) const {
    if (v < 0) return false;
    if (!dense_.empty()) {
      std::size_t word = static_cast<std::size_t>(v) / 64;
      return word < dense_.size() && (dense_[word] >> (v % 64) & 1) != 0;
    }
    return ListContains(v);
  }
  template <class F>
  void ForEach(F f) const {
    Normalize();
    if (!dense_.empty()) {
      for (std::size_t w = 0; w < dense_.size(); ++w)
        for (std::uint64_t bits = dense_[w]; bits != 0; bits &= bits - 1)
          f(static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))));
    } else {
      for (std::int32_t v : list_) f(v);
    }
  }
  // The words of a bit set (Bound() / 64 of them; word w holds members
  // 64w .. 64w+63 as bits 0 .. 63); NIL for a list.  They stay in place
  // while members below the universe are added.
  const std::uint64_t* DenseWords() const { return dense_.empty() ? nullptr : dense_.data(); }
  // Every member 64w + j whose bit j is set in `bits`: a bit set takes the
  // word in place.
  void AddWord(std::size_t w, std::uint64_t bits) {
    if (w < dense_.size()) {
      dense_[w] |= bits;
      return;
    }
    for (; bits != 0; bits &= bits - 1)
      AddSlow(static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))));
  }
  // Whether the set is held as a bit set (it is walked a word at a time).
  bool Dense() const {
    Normalize();
    return !dense_.empty();
  }
  // Calls f on each member whose bit is set in `bits` (bit u % 64 of word
  // u / 64), in increasing order, until f answers true; whether it did.  A
  // bit set is met with `bits` a word at a time.
  template <class F>
  bool AnyAlsoIn(const std::vector<std::uint64_t>& bits, F f) const {
    Normalize();
    if (!dense_.empty()) {
      for (std::size_t w = 0, words = std::min(dense_.size(), bits.size()); w < words; ++w)
        for (std::uint64_t both = dense_[w] & bits[w]; both != 0; both &= both - 1)
          if (f(static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(both))))) return true;
      return false;
    }
    for (std::int32_t v : list_) {
      std::size_t w = static_cast<std::size_t>(v) / 64;
      if (w < bits.size() && (bits[w] >> (v % 64) & 1) != 0 && f(v)) return true;
    }
    return false;
  }
  std::int32_t Count() const;
  // Whether the set holds n members or more (counted only that far).
  bool AtLeast(std::int32_t n) const;
  // A bound of the number of members, known without counting them.
  std::size_t Bound() const { return dense_.empty() ? list_.size() : dense_.size() * 64; }
  void Clear();

private:
  // Add past the bit set's words: they grow, or the list takes v.
  void AddSlow(std::int32_t v);
  bool ListContains(std::int32_t v) const;
  void Normalize() const;
  void MakeDense() const;

  mutable std::vector<std::int32_t> list_;
  mutable std::vector<std::uint64_t> dense_;
  mutable std::size_t sorted_ = 0;   // list_[0 .. sorted_-1] is sorted and unique
  std::int32_t universe_ = 0;
};

namespace detail {

// Node marks: a node is visited in the current walk when its mark equals
// the walk counter; each walk takes a new counter, so marks are never
// cleared.
class Walks {
public:
  void Start(const ir::Proc& p);
  bool Visited(std::int32_t n) const { return marks_[static_cast<std::size_t>(n)] == walk_; }
  void Mark(std::int32_t n) { marks_[static_cast<std::size_t>(n)] = walk_; }
  void Reset() { marks_.clear(); walk_ = 0; }

private:
  std::vector<std::int32_t> marks_;
  std::int32_t walk_ = 0;
};

}  // namespace detail

// The colouring of one procedure's generation, its liveness and
// interference, and the node marks and weights it works with: its part of
// the procedure's generation context (ProcGen.h), reached through
// ColorOf.
struct ColorState {
  // The coloured count: variables 0 .. coloured-1 have homes; -1 before
  // the procedure is coloured.
  std::int32_t coloured = -1;
  // One entry per coloured variable.
  std::vector<VarHome> homes;
  std::vector<Cluster> clusters;
  std::int32_t clusterCount = 0;
  // Locals numbered from here on were made by colouring.
  std::int32_t firstNewLocal = 0;
  // Per node slot: the variables live at the head of the node just after
  // its fi triads, and those live on its outgoing arcs (the operands it
  // supplies to its successors' fi triads included, their results
  // excluded).  NIL for nodes not reached.
  std::vector<BitVect::BitVect> liveIn;
  std::vector<BitVect::BitVect> liveOut;
  // Per variable: the variables it interferes with.
  std::vector<VarSet> interference;
  // The node marks of the walks.
  detail::Walks walks;
  // The weight cache (GetVarWeight), valid until ResetAfterProc.
  std::vector<std::int16_t> weights;
  bool weightsValid = false;
};
// The colouring of the procedure's generation.
ColorState& ColorOf(ir::Proc& p);
// The same for reading: an empty state before the procedure's generation
// began.
const ColorState& ColorOf(const ir::Proc& p);

// Whether v is a coloured variable.
inline bool IsColoured(const ir::Proc& p, std::int32_t v) { return v >= 0 && v < ColorOf(p).coloured; }

// Rebuilds liveIn, liveOut and the last-use marks (bit 0 of Param::lastUse),
// the marks from the settled sets only.
void ComputeLiveness(ir::Proc& p);
// ComputeLiveness, then the interference sets and the crossings flags.
void BuildInterference(ir::Proc& p);
// Whether a and b interfere; FALSE for numbers outside the table.
bool Interferes(const ir::Proc& p, std::int32_t a, std::int32_t b);
// Forgets the interference sets (the driver, before the final pass).
void FreeInterference(ir::Proc& p);

// Crossings flags of VarInfoType: what happens while the variable lives.
enum : std::uint16_t {
  cr_call = 0x01,      // an o_call (other than the one defining it)
  cr_copy = 0x02,      // a block copy
  cr_float = 0x04,     // an x87 operation of IsFloatOpOfSet
  cr_edxeax = 0x08,    // an operation that uses the EDX:EAX pair
  cr_cmpxchg = 0x10,   // live into an o_cmpxchg
  cr_retry = 0x100,    // the register allocator allows one more try in a register
  cr_retried = 0x200,  // that try has been given
};

// ---------------------------------------------------------------------------
// Weights

inline constexpr std::int16_t kWeightUnknown = -32767;

// The weight of v: how much keeping it in a register saves per node it is
// live in; cached until ResetAfterProc, a whole cluster at a time.
std::int16_t GetVarWeight(ir::Proc& p, std::int32_t v);
// The depth-weighted saving of v in a register over the procedure (loop -1)
// or over one loop's nodes.
std::int32_t VarBenefit(ir::Proc& p, std::int32_t v, std::int32_t loop);
// The nodes (of one loop, or all) at whose end v is live.
std::int32_t LiveNodeCount(ir::Proc& p, std::int32_t v, std::int32_t loop);
// The weight of one execution in a node of the nesting depth.
std::int32_t DepthWeight(std::int32_t depth);

// ---------------------------------------------------------------------------
// Colouring

void ColorVariables(ir::Proc& p);
// After the procedure has been generated: coloured := -1, the weights
// forgotten.
void ResetAfterProc();
// The local at the frame offset of the procedure's parameter i, -1 none.
std::int32_t ParamLocal(const ir::Proc& p, std::int32_t i);
// The independent check of the results (run after every ColorVariables
// while IR verification is on): every coloured variable has a home inside
// its local, no two coloured variables that are live at once (recomputed
// here from the triads) share a byte of one home, and every cluster's
// members have one local and offset.  A violation is an internal failure
// naming the variables.
void CheckColouring(const ir::Proc& p);

// ---------------------------------------------------------------------------
// The copies of fi operands at a node's end

using EmitMoveFn = std::function<void(std::int32_t v, ir::Param* src)>;
using RotateVarsFn = std::function<void(const std::vector<std::int32_t>& vars, std::int32_t n)>;
using LocationTestFn = std::function<bool(std::int32_t v, ir::Param* src)>;

// The copies for n's arc into its one successor, when that successor starts
// with fi triads: copies already in place are dropped, the others are
// emitted in an order in which no copy overwrites what a later one reads,
// and cycles become rotations.
void EmitFiCopies(ir::Proc& p, std::int32_t n, const EmitMoveFn& emitMove, const RotateVarsFn& rotateVars,
                  const LocationTestFn& sameLocation, const LocationTestFn& readsLocation);

// ---------------------------------------------------------------------------
// Block layout

using HasContentsFn = std::function<bool(std::int32_t node)>;

// The emission order, in the procedure's layout state (LinkProc::LayoutOf):
// order[firstPos .. lastPos], with the trap stub node made and put last
// (stubPos) when trap stubs are on, else stubPos -1.  Loops are contiguous and rotated so that a chosen exit comes last,
// the lesser-valued arc of a branch goes out of line, and nodes without
// contents are left out.
void LayoutNodes(ir::Proc& p, const HasContentsFn& hasContents);
// The first node with contents from the arc's target along successor 0;
// the node where a cycle of empty nodes closes.
std::int32_t FollowChain(ir::Proc& p, std::int32_t arc, const HasContentsFn& hasContents);

// ---------------------------------------------------------------------------
// Home and dependence queries

// Whether coloured v's home still holds its value at every use of u, back
// to u's definition (TRUE when v is not coloured).
bool HomeIntactAtUses(ir::Proc& p, std::int32_t v, std::int32_t u);
// Whether nothing x reads is overwritten between x and any use of u.
bool DefMovableToUses(ir::Proc& p, ir::Triade* x, std::int32_t u);

void Init();

}  // namespace Color
