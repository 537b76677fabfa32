// The records of the triad representation, the procedure context, and the
// tables of locals and variables.
#include "natcomp/ir/ir.h"

#include <algorithm>
#include <new>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ir_watch.h"
#include "natcomp/ir/opTune.h"
#include "natcomp/ir/opTune_I.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace ir {

namespace {
constexpr int kAssert = 100;
constexpr std::size_t kFirstRoom = 20;
// The nextFree of the last entry of the free list.  It differs from -1, the
// mark of an entry in use, so that a free entry is never taken for one in
// use (and freeing it again is caught).
constexpr std::int32_t kEndOfFreeList = -2;
TraceObserver observer = nullptr;
bool betweenEdits = false;
}  // namespace

// ---------------------------------------------------------------------------
// Records

void Param::InitParam() {
  ir_D::Param::InitParam();
  opFlags = 0;
  pos = curPos;
  kind = pk_none;
  typeClass = tc_inv;
  size = kNoSize;
  OperandTouched(this);
}

pcK::value_rec* Param::Value() const {
  NC_ASSERT(kind == pk_intconst || kind == pk_realconst || kind == pk_cplxconst);
  return static_cast<pcK::value_rec*>(val);
}

pcK::object_rec* Param::Object() const {
  NC_ASSERT(kind == pk_addr);
  return static_cast<pcK::object_rec*>(val);
}

std::uint8_t Attr(std::uint8_t op) { return attrs[nc::Idx<int>(op, kOpcodes)]; }

Param* ParamArray::operator[](std::int32_t i) const { return first_ + nc::Idx(i, count_); }

ParamArray ParamArray::Resized(std::int32_t count) const {
  NC_ASSERT(count >= 0 && count <= capacity_);
  return ParamArray(first_, count, capacity_);
}

bool Triade::TriadeAttrBit2() const {
  switch (op) {
    case o_incl:
    case o_excl:
    case o_ifbit: return opClass == tc_ref;
    default: return (Attr(op) & a_readsMem) != 0;
  }
}

void* Pool::Allocate(std::size_t bytes) {
  constexpr std::size_t align = alignof(std::max_align_t);
  bytes = (bytes + align - 1) / align * align;
  if (bytes > free_) {
    // A large request that does not fit takes a chunk of its own, and the
    // current chunk's free bytes serve the requests after it: a new
    // current chunk would abandon them.  The first chunk, the one Reset
    // keeps, is always one of the usual size.
    if (bytes > kChunk / 4 && !chunks_.empty()) {
      chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
      return chunks_.back().get();
    }
    std::size_t size = std::max(kChunk, bytes);
    chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    top_ = chunks_.back().get();
    free_ = size;
  }
  void* p = top_;
  top_ += bytes;
  free_ -= bytes;
  return p;
}

void Pool::Reset() {
  // The first chunk is kept for the next procedure.
  if (chunks_.size() > 1) chunks_.resize(1);
  top_ = chunks_.empty() ? nullptr : chunks_.front().get();
  free_ = chunks_.empty() ? 0 : kChunk;
}

Proc::Proc() {
  locals.resize(kFirstRoom);
  vars.resize(kFirstRoom);
}

void SetTraceObserver(TraceObserver o) { observer = o; }
TraceObserver GetTraceObserver() { return observer; }
void TraceHook(Proc& proc, char letter, std::string_view label) {
  if (observer != nullptr) observer(proc, letter, label);
}
void TraceHookBetweenEdits(Proc& proc, char letter, std::string_view label) {
  if (observer == nullptr) return;
  betweenEdits = true;
  try {
    observer(proc, letter, label);
  } catch (...) {
    betweenEdits = false;
    throw;
  }
  betweenEdits = false;
}
bool BetweenEdits() { return betweenEdits; }

// ---------------------------------------------------------------------------
// Locals

void NewLocals(Proc& p) {
  p.locals.assign(kFirstRoom, LocalType{});
  p.vars.assign(kFirstRoom, VarInfoType{});
  p.nLocals = 0;
  p.nVars = 0;
  p.freeVars = -1;
}

namespace {
// Doubles a table when its count has reached its length.
template <class T>
void MakeRoom(std::vector<T>& table, std::int32_t count) {
  if (static_cast<std::size_t>(count) == table.size()) table.resize(std::max<std::size_t>(1, 2 * table.size()));
}

const LocalType& Local(const Proc& p, std::int32_t l) { return p.locals[static_cast<std::size_t>(nc::Idx(l, p.nLocals))]; }
}  // namespace

std::int32_t NewLocal(Proc& p, nc::String name, std::int32_t owner, std::uint8_t align) {
  MakeRoom(p.locals, p.nLocals);
  LocalType& l = p.locals[static_cast<std::size_t>(p.nLocals)];
  l = LocalType{};
  l.owner = owner;
  l.name = std::move(name);
  l.align = align;
  return p.nLocals++;
}

bool IsOuterLocal(const Proc& p, std::int32_t l) { return Local(p, l).owner >= 0; }
bool IsParamLocal(const Proc& p, std::int32_t l) { return (Local(p, l).lflags & lf_param) != 0; }
bool LocalHasFlag10(const Proc& p, std::int32_t l) { return (Local(p, l).lflags & lf_marked) != 0; }

bool IsScalarLocal(const Proc& p, std::int32_t l) {
  std::uint8_t c = Local(p, l).typeClass;
  return c == tc_int || c == tc_unsigned || c == tc_float || c == tc_ref;
}

bool IsPinnedLocal(const Proc& p, std::int32_t l) {
  const LocalType& e = Local(p, l);
  if ((e.lflags & lf_pinned) != 0) return true;
  if (e.obj == nullptr) return false;
  return (e.obj->tags & 0x20000u) != 0 || e.obj->mode == pcK::ob_cons || e.obj->mode == pcK::ob_type;
}

void MarkAllocatedLocals(Proc& p) {
  p.allocatedLocals = BitVect::BitVectNewIn(&p.setHeap, p.nLocals + 1, false);
  for (std::int32_t l = 0; l < p.nLocals; ++l)
    if (p.locals[static_cast<std::size_t>(l)].frameOffset != kNoFrameOffset) BitVect::BitVectIncl(p.allocatedLocals, l);
}

void ClearAllocatedLocals(Proc& p) { BitVect::BitVectFreeIn(&p.setHeap, p.allocatedLocals); }

// ---------------------------------------------------------------------------
// Variables

namespace {
VarInfoType& Var(Proc& p, std::int32_t v) { return p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))]; }
}  // namespace

void NewVar(Proc& p, std::int32_t origin, std::int32_t& v, Triade* def) {
  if (p.freeVars != -1) {
    v = p.freeVars;
    std::int32_t next = Var(p, v).nextFree;
    p.freeVars = next == kEndOfFreeList ? -1 : next;
  } else {
    MakeRoom(p.vars, p.nVars);
    v = p.nVars++;
  }
  VarInfoType& e = Var(p, v);
  e.origin = origin;
  e.firstUse = nullptr;
  e.def = def;
  e.nextFree = -1;
  e.crossings = 0;
}

void FreeVar(Proc& p, std::int32_t v) {
  VarInfoType& e = Var(p, v);
  NC_ASSERT_CODE(e.nextFree == -1, kAssert);
  e.def = nullptr;
  e.nextFree = p.freeVars == -1 ? kEndOfFreeList : p.freeVars;
  p.freeVars = v;
}

void SetVarDef(Proc& p, std::int32_t v, Triade* t) {
  Var(p, v).def = t;
  if (t != nullptr) {
    t->tag = tag_var;
    t->res = v;
  }
}

void SetResultNewVar(Proc& p, Triade* t) {
  std::int32_t v = 0;
  NewVar(p, -1, v, nc::Nil(t));
  t->tag = tag_var;
  t->res = v;
}

Param* FirstVarUse(const Proc& p, std::int32_t v) {
  return p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))].firstUse;
}

void SetUsesVar(Param* first, std::int32_t v) {
  for (Param* u = first; u != nullptr; u = u->nextUse) {
    u->index = v;
    OperandTouched(u);
  }
}

void RenumberVar(Proc& p, std::int32_t a, std::int32_t b) {
  VarInfoType& ea = Var(p, a);
  SetUsesVar(ea.firstUse, b);
  Var(p, b) = ea;
  nc::Nil(Var(p, b).def)->res = b;
}

void SwapVars(Proc& p, std::int32_t a, std::int32_t b) {
  SetUsesVar(Var(p, b).firstUse, a);
  SetUsesVar(Var(p, a).firstUse, b);
  std::swap(Var(p, a), Var(p, b));
  nc::Nil(Var(p, a).def)->res = a;
  nc::Nil(Var(p, b).def)->res = b;
}

void Squeeze(Proc& p) {
  if (p.nVars == 0 || p.freeVars == -1) return;
  std::int32_t hi = p.nVars - 1;
  std::int32_t lo = 0;
  while (hi >= lo) {
    if (Var(p, hi).def == nullptr) {
      --hi;
      continue;
    }
    while (lo <= hi && Var(p, lo).def != nullptr) ++lo;
    if (lo > hi) break;
    RenumberVar(p, hi, lo);
    --hi;
    ++lo;
  }
  p.nVars = hi + 1;
  p.freeVars = -1;
}

void SetNormalMode(Proc& p) { p.defaultFlags = 0; }
void SetSilentMode(Proc& p) { p.defaultFlags = tf_silent; }

// ---------------------------------------------------------------------------
// Heap pseudo-locals

void SetHeapLocations(Proc& p) {
  p.heapFirst = p.nLocals;
  std::int32_t* numbers[] = {&p.heapRef,  &p.heapInt1, &p.heapInt2,  &p.heapInt4,
                             &p.heapInt8, &p.heapReal, &p.heapLReal, &p.heapLDReal};
  const char* names[] = {"heapRef", "heapInt1", "heapInt2", "heapInt4", "heapInt8", "heapReal", "heapLReal", "heapLDReal"};
  for (std::size_t i = 0; i < std::size(names); ++i) *numbers[i] = NewLocal(p, nc::StrOf(names[i]), -1, 0);
  p.heapLast = p.nLocals - 1;
}

std::int32_t HeapLocalOf(const Proc& p, std::uint8_t cls, std::uint8_t size) {
  switch (cls) {
    case tc_int:
    case tc_unsigned:
      switch (size) {
        case 1: return p.heapInt1;
        case 2: return p.heapInt2;
        case 4: return p.heapInt4;
        case 8: return p.heapInt8;
        default: NC_FAIL(size);
      }
    case tc_float:
      if (size == 4) return p.heapReal;
      if (size == 8) return p.heapLReal;
      if (size == opTune::Current()->extSize) return p.heapLDReal;
      NC_FAIL(size);
    case tc_ref: return p.heapRef;
    default: NC_FAIL(cls);
  }
}

void InclHeapLocals(const Proc& p, BitVect::BitVect set) {
  for (std::int32_t l = p.heapFirst; l <= p.heapLast; ++l) BitVect::BitVectIncl(nc::Nil(set), l);
}

void CutHeapLocals(const Proc& p, BitVect::BitVect set) {
  for (std::int32_t l = p.heapFirst; l <= p.heapLast; ++l) BitVect::BitVectExcl(nc::Nil(set), l);
}

void CutTriadeVectors(const Proc& p, Triade* t) {
  if (t->readSet != nullptr) CutHeapLocals(p, t->readSet);
  if (t->writeSet != nullptr) CutHeapLocals(p, t->writeSet);
}

void CutReadWriteVectors(Proc& p) {
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    const NodeType& node = p.nodes[static_cast<std::size_t>(n)];
    if (!node.alive) continue;
    for (Triade* t = node.first; t != nullptr; t = t->next) CutTriadeVectors(p, t);
  }
}

void FindBitVectors(Proc& p) {
  BitVect::BitVect* sets[] = {&p.outerLocals,   &p.outerRegLocals,  &p.outerMemLocals, &p.refTypeLocals,
                              &p.scalarLocals, &p.scalarRegLocals, &p.aggrLocals};
  // Sized by the wider of setWidth and the locals that exist, so that a
  // local made after setWidth was taken still fits.
  std::int32_t width = std::max(p.setWidth, p.nLocals);
  for (BitVect::BitVect* s : sets) *s = BitVect::BitVectNewIn(&p.setHeap, std::max(width, 1), false);
  for (std::int32_t i = 0; i < p.nLocals; ++i) {
    const LocalType& l = p.locals[static_cast<std::size_t>(i)];
    bool outer = IsOuterLocal(p, i);
    bool pinned = IsPinnedLocal(p, i);
    if (outer) {
      BitVect::BitVectIncl(p.outerLocals, i);
      BitVect::BitVectIncl(pinned ? p.outerMemLocals : p.outerRegLocals, i);
    }
    if (l.obj != nullptr && l.obj->mode == pcK::ob_type && l.typeClass == tc_ref) BitVect::BitVectIncl(p.refTypeLocals, i);
    if (!outer && (l.typeClass == tc_arr || l.typeClass == tc_rec) && !pinned) BitVect::BitVectIncl(p.aggrLocals, i);
    if (IsScalarLocal(p, i)) {
      BitVect::BitVectIncl(p.scalarLocals, i);
      if (!pinned) BitVect::BitVectIncl(p.scalarRegLocals, i);
    }
  }
}

void Init() {
  NC_INIT_ONCE();
  pcK::Init();
  Calc::Init();
  opTune_I::Init();
}

}  // namespace ir
