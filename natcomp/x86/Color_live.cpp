// Liveness of variables, interference, crossings flags and weights.
//
// Liveness is the usual backward data-flow problem over the reverse
// postorder, with the fi triads at a node's head standing for copies on the
// incoming arcs: a fi operand is live at the end of the predecessor it
// belongs to, a fi result is defined at the head of its node.  The last-use
// marks are set in one walk after the sets have settled, so that a mark
// always means that the variable dies at that use.
#include <algorithm>
#include <bit>
#include <iterator>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Color_internal.h"

namespace Color {

using namespace detail;
using ir::Param;
using ir::Proc;
using ir::Triade;

// ---------------------------------------------------------------------------
// Variable sets

namespace {

// The members of a word, counted in its bits' halves, nibbles and bytes (in
// place of a call per word where the processor's own count is not assumed).
std::int32_t PopCount(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<std::int32_t>((x * 0x0101010101010101ull) >> 56);
}

}  // namespace

// The bit set holds the universe and every member already in the list.
void VarSet::MakeDense() const {
  std::int32_t top = universe_;
  for (std::int32_t v : list_) top = std::max(top, v + 1);
  dense_.assign(static_cast<std::size_t>((top + 63) / 64) + 1, 0);
  for (std::int32_t v : list_) dense_[static_cast<std::size_t>(v) / 64] |= 1ull << (v % 64);
  std::vector<std::int32_t>().swap(list_);
  sorted_ = 0;
}

// Sorts and unites the list; a list that holds more than one variable in 32
// becomes a bit set (which then takes less room).
void VarSet::Normalize() const {
  if (!dense_.empty() || sorted_ == list_.size()) return;
  // The sorted part is merged with the tail sorted on its own: a long list
  // that took a few members is not sorted whole again.
  auto middle = list_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  std::sort(middle, list_.end());
  std::inplace_merge(list_.begin(), middle, list_.end());
  list_.erase(std::unique(list_.begin(), list_.end()), list_.end());
  sorted_ = list_.size();
  if (static_cast<std::int64_t>(list_.size()) * 32 > universe_) MakeDense();
}

void VarSet::AddSlow(std::int32_t v) {
  if (!dense_.empty()) {
    std::size_t word = static_cast<std::size_t>(v) / 64;
    if (word >= dense_.size()) dense_.resize(word + 1, 0);
    dense_[word] |= 1ull << (v % 64);
    return;
  }
  list_.push_back(v);
  // Keep the unsorted tail no longer than the sorted part (amortised), or
  // than the list that would become a bit set: a set that grows a member at
  // a time up to that size is sorted once, not at every doubling.
  std::size_t room = std::max({sorted_, std::size_t{64}, static_cast<std::size_t>(std::max(universe_, 0) / 32)});
  if (list_.size() - sorted_ > room) Normalize();
}

void VarSet::AddAll(BitVect::BitVect live, std::int32_t bits) {
  if (live == nullptr) return;
  const std::uint32_t* w = live->words();
  std::int32_t words = std::min(live->count, (bits + 31) / 32);
  if (dense_.empty()) {
    // Counted only until the list would become a bit set.
    std::int64_t count = static_cast<std::int64_t>(list_.size());
    for (std::int32_t i = 0; i < words && count * 32 <= universe_; ++i)
      if (w[i] != 0) count += PopCount(w[i]);
    if (count * 32 > universe_) MakeDense();
  }
  if (dense_.empty()) {
    // The live set's members come in increasing order: a sorted list whose
    // members all come before them stays sorted.
    std::int32_t first = -1;
    for (std::int32_t i = 0; i < words && first < 0; ++i)
      if (w[i] != 0) first = i * 32 + std::countr_zero(w[i]);
    bool inOrder = sorted_ == list_.size() && (list_.empty() || list_.back() < first);
    for (std::int32_t i = 0; i < words; ++i)
      for (std::uint32_t b = w[i]; b != 0; b &= b - 1) Add(i * 32 + std::countr_zero(b));
    if (inOrder) sorted_ = list_.size();
    return;
  }
  // A bit set takes the live set a word at a time: thousands of variables
  // live at once cost their words, not their members, at each definition.
  std::int32_t last = words - 1;
  while (last >= 0 && w[last] == 0) --last;
  if (last < 0) return;
  if (std::size_t top = static_cast<std::size_t>(last) / 2; top >= dense_.size()) dense_.resize(top + 1, 0);
  for (std::int32_t i = 0; i <= last; ++i)
    dense_[static_cast<std::size_t>(i) / 2] |= static_cast<std::uint64_t>(w[i]) << (32 * (i % 2));
}

void VarSet::AddSet(const VarSet& other) {
  if (&other == this) return;
  other.Normalize();
  if (other.dense_.empty()) {
    for (std::int32_t v : other.list_) Add(v);
    return;
  }
  if (dense_.empty()) MakeDense();
  if (dense_.size() < other.dense_.size()) dense_.resize(other.dense_.size(), 0);
  for (std::size_t w = 0; w < other.dense_.size(); ++w) dense_[w] |= other.dense_[w];
}

bool VarSet::ListContains(std::int32_t v) const {
  Normalize();
  if (!dense_.empty()) {
    std::size_t word = static_cast<std::size_t>(v) / 64;
    return word < dense_.size() && (dense_[word] >> (v % 64) & 1) != 0;
  }
  return std::binary_search(list_.begin(), list_.end(), v);
}

std::int32_t VarSet::Count() const {
  Normalize();
  if (dense_.empty()) return static_cast<std::int32_t>(list_.size());
  std::int32_t n = 0;
  for (std::uint64_t w : dense_)
    if (w != 0) n += PopCount(w);
  return n;
}

bool VarSet::AtLeast(std::int32_t n) const {
  Normalize();
  if (dense_.empty()) return static_cast<std::int64_t>(list_.size()) >= n;
  std::int32_t counted = 0;
  for (std::size_t w = 0; w < dense_.size() && counted < n; ++w)
    if (dense_[w] != 0) counted += PopCount(dense_[w]);
  return counted >= n;
}

void VarSet::Clear() {
  std::vector<std::int32_t>().swap(list_);
  std::vector<std::uint64_t>().swap(dense_);
  sorted_ = 0;
}

namespace {

// ---------------------------------------------------------------------------
// Liveness

bool In(BitVect::BitVect s, std::int32_t v) { return BitVect::BitVectIn(s, v); }

// A use of q's variable seen walking backwards: with `mark`, it is the last
// use when the variable is not live after it.
void Use(Param* q, BitVect::BitVect live, bool mark) {
  if (!IsVarUse(q)) return;
  if (mark && !In(live, q->index)) ir::MarkLastUse(q);
  BitVect::BitVectIncl(live, q->index);
}

// live := the variables live on n's outgoing arcs.
void LiveAtNodeEnd(Proc& p, std::int32_t n, BitVect::BitVect live, std::int32_t vars, bool mark) {
  const ir::NodeType& node = Node(p, n);
  BitVect::BitVectFill(live, false, vars);
  for (std::int32_t i = 0; i < node.nSucc; ++i)
    BitVect::BitVectOr(live, ColorOf(p).liveIn[static_cast<std::size_t>(node.succs[static_cast<std::size_t>(i)])], live);
  for (std::int32_t i = 0; i < node.nSucc; ++i)
    for (Triade* f = Node(p, node.succs[static_cast<std::size_t>(i)]).first; f != nullptr && f->op == ir::o_fi;
         f = f->next)
      if (Defines(f)) BitVect::BitVectExcl(live, f->res);
  for (std::int32_t i = 0; i < node.nSucc; ++i) {
    std::int32_t s = node.succs[static_cast<std::size_t>(i)];
    std::int32_t k = ControlGraph::PredIndex(p, node.succArcs[static_cast<std::size_t>(i)]);
    Triade* last = nullptr;
    for (Triade* f = Node(p, s).first; f != nullptr && f->op == ir::o_fi; f = f->next) last = f;
    for (Triade* f = last; f != nullptr; f = f->prev)
      if (k < f->params.size()) Use(f->params[k], live, mark);
  }
}

// The backward step over t.
void LiveStep(Triade* t, BitVect::BitVect live, bool mark) {
  if (Defines(t)) BitVect::BitVectExcl(live, t->res);
  for (Param* q : t->params) Use(q, live, mark);
}

// live := the set at n's head (after its fi triads), from the set at its end.
void WalkNode(Proc& p, std::int32_t n, BitVect::BitVect live, bool mark) {
  for (Triade* t = Node(p, n).last; t != nullptr && t->op != ir::o_fi; t = t->prev) LiveStep(t, live, mark);
}

bool EdxEaxOp(const Triade* t) {
  switch (t->op) {
    case ir::o_mul: return t->resClass == ir::tc_unsigned && (t->flags & ir::tf_checkOverflow) != 0;
    case ir::o_mulh:
    case ir::o_div:
    case ir::o_slash:
    case ir::o_mod:
    case ir::o_rem: return t->resClass != ir::tc_float;
    default: return false;
  }
}

template <class F>
void ForEachIn(BitVect::BitVect s, std::int32_t vars, F f) {
  const std::uint32_t* w = s->words();
  std::int32_t words = std::min(s->count, (vars + 31) / 32);
  for (std::int32_t i = 0; i < words; ++i)
    for (std::uint32_t b = w[i]; b != 0; b &= b - 1) f(i * 32 + std::countr_zero(b));
}

}  // namespace

void ComputeLiveness(Proc& p) {
  std::int32_t vars = p.nVars;
  std::vector<std::int32_t> rpo = Rpo(p);
  ColorOf(p).liveIn.assign(static_cast<std::size_t>(p.nNodes), nullptr);
  ColorOf(p).liveOut.assign(static_cast<std::size_t>(p.nNodes), nullptr);
  if (vars == 0) return;
  for (std::int32_t n : rpo) {
    ColorOf(p).liveIn[static_cast<std::size_t>(n)] = BitVect::BitVectNewIn(&p.setHeap, vars, false);
    ColorOf(p).liveOut[static_cast<std::size_t>(n)] = BitVect::BitVectNewIn(&p.setHeap, vars, false);
  }
  BitVect::BitVect live = BitVect::BitVectNewIn(&p.setHeap, vars, false);
  for (bool changed = true; changed;) {
    changed = false;
    for (auto it = rpo.rbegin(); it != rpo.rend(); ++it) {
      std::int32_t n = *it;
      LiveAtNodeEnd(p, n, live, vars, false);
      changed |= BitVect::BitVectOrChanged(ColorOf(p).liveOut[static_cast<std::size_t>(n)], live);
      WalkNode(p, n, live, false);
      changed |= BitVect::BitVectOrChanged(ColorOf(p).liveIn[static_cast<std::size_t>(n)], live);
    }
  }
  // The last-use marks, from the settled sets only.
  for (std::int32_t n : rpo)
    for (Triade* t = Node(p, n).first; t != nullptr; t = t->next)
      for (Param* q : t->params) q->lastUse &= static_cast<std::uint8_t>(~1u);
  for (std::int32_t n : rpo) {
    LiveAtNodeEnd(p, n, live, vars, true);
    WalkNode(p, n, live, true);
  }
  BitVect::BitVectFreeIn(&p.setHeap, live);
}

namespace {

// Transposes a 64 x 64 bit block in place: bit j of a[i] becomes bit i of
// a[j].  Six rounds, each swapping the off-diagonal halves of blocks half
// the size of the round before.
void Transpose64(std::uint64_t (&a)[64]) {
  std::uint64_t mask = 0x00000000FFFFFFFFull;
  for (unsigned j = 32; j != 0; j >>= 1, mask ^= mask << j)
    for (unsigned k = 0; k < 64; k = ((k | j) + 1) & ~j) {
      std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & mask;
      a[k] ^= t << j;
      a[k | j] ^= t;
    }
}

// Makes the relation held in `sets` symmetric: u joins the set of every
// member of u's set.  The lists are walked a member at a time (they are
// short: one variable in 32 of the universe at most).  The bit sets are
// met 64 sets and 64 members at a time: the block of sets 64B .. 64B+63 at
// word W and the block of sets 64W .. 64W+63 at word B are each transposed
// into the other, so that thousands of variables live at once cost the
// words of their sets and not their pairs.
void MakeSymmetric(std::vector<VarSet>& sets, std::int32_t vars) {
  std::size_t blocks = (static_cast<std::size_t>(vars) + 63) / 64;
  // The bit sets by block, each with its words and the first and last of
  // them that is not 0 (the words stay in place: every member added is
  // below the universe), and the span of words of each block's sets; the
  // lists, walked first.
  struct Row {
    std::size_t at;  // the set's place in its block
    const std::uint64_t* words;
    std::size_t first, last;
  };
  std::vector<std::vector<Row>> dense(blocks);
  std::vector<std::pair<std::size_t, std::size_t>> span(blocks, {blocks, 0});
  std::vector<std::int32_t> lists, members;
  for (std::int32_t v = 0; v < vars; ++v) {
    const VarSet& set = sets[static_cast<std::size_t>(v)];
    if (!set.Dense()) {
      lists.push_back(v);
      continue;
    }
    const std::uint64_t* words = set.DenseWords();
    std::size_t first = 0, last = blocks;
    while (first < blocks && words[first] == 0) ++first;
    while (last > first && words[last - 1] == 0) --last;
    if (first == last) continue;
    std::size_t b = static_cast<std::size_t>(v) / 64;
    dense[b].push_back({static_cast<std::size_t>(v) % 64, words, first, last - 1});
    span[b] = {std::min(span[b].first, first), std::max(span[b].second, last - 1)};
  }
  // A list's members join as single additions (a set that takes the list's
  // variable after the walk has begun only gains a member it has in truth).
  for (std::int32_t v : lists) {
    members.clear();
    sets[static_cast<std::size_t>(v)].ForEach([&](std::int32_t u) { members.push_back(u); });
    for (std::int32_t u : members) sets[static_cast<std::size_t>(u)].Add(v);
  }
  // Two blocks of 64 x 64 pairs at a time; each is read whole before
  // either is written, so that a pair of blocks is met once.  A set that
  // became a bit set above is left out of the reading: its own members
  // were joined as a list's.
  std::uint64_t low[64], high[64];
  auto read = [&](std::size_t rows, std::size_t word, std::uint64_t (&into)[64]) {
    if (word < span[rows].first || word > span[rows].second) return false;
    std::uint64_t any = 0;
    std::fill(std::begin(into), std::end(into), 0);
    for (const Row& r : dense[rows])
      if (r.first <= word && word <= r.last) any |= into[r.at] = r.words[word];
    return any != 0;
  };
  auto write = [&](std::size_t rows, std::size_t word, std::uint64_t (&from)[64]) {
    Transpose64(from);
    for (std::size_t j = 0; j < 64; ++j)
      if (from[j] != 0 && rows * 64 + j < static_cast<std::size_t>(vars)) sets[rows * 64 + j].AddWord(word, from[j]);
  };
  for (std::size_t b = 0; b < blocks; ++b)
    for (std::size_t w = b; w < blocks; ++w) {
      if (dense[b].empty() && dense[w].empty()) continue;
      bool anyLow = read(b, w, low), anyHigh = w != b && read(w, b, high);
      // low: sets of block b at word w; it goes to the sets of block w at
      // word b, and high the other way.
      if (anyLow) write(w, b, low);
      if (anyHigh) write(b, w, high);
    }
}

}  // namespace

void BuildInterference(Proc& p) {
  std::int32_t vars = p.nVars;
  if (vars == 0) return;
  ComputeLiveness(p);
  std::vector<VarSet>& sets = ColorOf(p).interference;
  sets.assign(static_cast<std::size_t>(vars), VarSet(vars));
  BitVect::BitVect live = BitVect::BitVectNewIn(&p.setHeap, vars, false);
  // Each definition takes the variables live there (a word at a time when
  // its set is a bit set); the relation is made symmetric afterwards.
  auto define = [&](std::int32_t r) { sets[static_cast<std::size_t>(r)].AddAll(live, vars); };
  // The variables live across each kind of operation, gathered a word at a
  // time; their crossings flags are set at the end.
  constexpr std::uint16_t kCrossings[] = {cr_call, cr_copy, cr_float, cr_edxeax, cr_cmpxchg};
  BitVect::BitVect crossed[std::size(kCrossings)] = {};
  auto cross = [&](std::size_t kind) {
    if (crossed[kind] == nullptr) crossed[kind] = BitVect::BitVectNewIn(&p.setHeap, vars, false);
    BitVect::BitVectOr(crossed[kind], live, crossed[kind]);
  };
  for (std::int32_t n : Rpo(p)) {
    LiveAtNodeEnd(p, n, live, vars, false);
    Triade* t = Node(p, n).last;
    for (; t != nullptr && t->op != ir::o_fi; t = t->prev) {
      std::int32_t r = Defines(t) ? t->res : -1;
      if (r >= 0) define(r);
      if (t->op == ir::o_call) {
        // A call's own result does not live across it.
        bool own = r >= 0 && In(live, r);
        if (own) BitVect::BitVectExcl(live, r);
        cross(0);
        if (own) BitVect::BitVectIncl(live, r);
      } else if (t->op == ir::o_copy) {
        cross(1);
      } else if (ir::IsFloatOpOfSet(t)) {
        cross(2);
      } else if (EdxEaxOp(t)) {
        cross(3);
      }
      LiveStep(t, live, false);
      if (t->op == ir::o_cmpxchg) cross(4);
    }
    // The fi results are defined together at the head: they interfere with
    // each other and with everything live there.
    for (; t != nullptr; t = t->prev)
      if (Defines(t)) define(t->res);
  }
  BitVect::BitVectFreeIn(&p.setHeap, live);
  for (std::size_t kind = 0; kind < std::size(kCrossings); ++kind)
    if (crossed[kind] != nullptr) {
      ForEachIn(crossed[kind], vars, [&](std::int32_t u) { Var(p, u).crossings |= kCrossings[kind]; });
      BitVect::BitVectFreeIn(&p.setHeap, crossed[kind]);
    }
  MakeSymmetric(sets, vars);
}

bool Interferes(const ir::Proc& p, std::int32_t a, std::int32_t b) {
  if (a < 0 || b < 0 || a >= static_cast<std::int32_t>(ColorOf(p).interference.size())) return false;
  return ColorOf(p).interference[static_cast<std::size_t>(a)].Contains(b);
}

void FreeInterference(ir::Proc& p) { std::vector<VarSet>().swap(ColorOf(p).interference); }

// ---------------------------------------------------------------------------
// Weights

std::int32_t DepthWeight(std::int32_t depth) {
  if (depth <= 0) return 2;
  if (depth == 1) return 16;
  if (depth <= 4) return 64;
  return depth + 64;
}

namespace {

std::int32_t W(const Proc& p, const Triade* t) { return DepthWeight(Node(p, t->node).loopDepth); }

bool InLoop(const Proc& p, const Triade* t, std::int32_t loop) {
  return loop == -1 || ControlGraph::NodeInLoop(p, t->node, loop);
}

// Whether a and b are coloured and in one cluster (an uncoloured variable
// is in none).
bool SameCluster(ir::Proc& p, std::int32_t a, std::int32_t b) {
  if (!IsColoured(p, a) || !IsColoured(p, b)) return false;
  std::int32_t ca = ColorOf(p).homes[static_cast<std::size_t>(a)].cluster;
  return ca >= 0 && ca == ColorOf(p).homes[static_cast<std::size_t>(b)].cluster;
}

// Whether address operand q names v's home (an uncoloured v has none).
bool AddrOfHome(ir::Proc& p, const Param* q, std::int32_t v) {
  if (!IsColoured(p, v) || q->kind != ir::pk_addr) return false;
  const VarHome& h = ColorOf(p).homes[static_cast<std::size_t>(v)];
  return h.local >= 0 && q->index == h.local && q->offset == h.offset;
}

bool LocalIsHome(ir::Proc& p, std::int32_t l, std::int32_t v) {
  if (!IsColoured(p, v)) return false;
  const VarHome& h = ColorOf(p).homes[static_cast<std::size_t>(v)];
  return h.local >= 0 && l == h.local && h.offset == 0;
}

void StartWeights(ir::Proc& p, std::int32_t vars) {
  if (ColorOf(p).weightsValid) return;
  if (ColorOf(p).weights.size() < static_cast<std::size_t>(vars)) ColorOf(p).weights.assign(static_cast<std::size_t>(vars), 0);
  std::fill(ColorOf(p).weights.begin(), ColorOf(p).weights.begin() + vars, kWeightUnknown);
  ColorOf(p).weightsValid = true;
}

std::int16_t Divide(std::int64_t benefit, std::int64_t nodes, std::int64_t divisor) {
  std::int64_t w = benefit > 0 ? (benefit + nodes - 1) / divisor : benefit;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(w & 0xFFFF));
}

}  // namespace

std::int32_t VarBenefit(Proc& p, std::int32_t v, std::int32_t loop) {
  const Triade* d = nc::Nil(Var(p, v).def);
  std::int32_t sum = 0;
  if (!InLoop(p, d, loop)) {
    sum = -1;
  } else if (d->op == ir::o_fi) {
    for (const Param* q : d->params)
      if (!IsVarUse(q) || !SameCluster(p, q->index, v)) ++sum;
  } else if ((d->op == ir::o_load && !d->params.empty() && d->params[0]->kind == ir::pk_local &&
              LocalIsHome(p, d->params[0]->index, v)) ||
             (d->op == ir::o_loadmem && !d->params.empty() && AddrOfHome(p, d->params[0], v)) ||
             (d->op == ir::o_unk38 && LocalIsHome(p, ParamLocal(p, d->aux1), v))) {
    sum = -W(p, d);
  } else {
    sum = W(p, d);
  }
  for (const Param* u = Var(p, v).firstUse; u != nullptr; u = u->nextUse) {
    const Triade* t = u->triade;
    if (!InLoop(p, t, loop)) continue;
    switch (t->op) {
      case ir::o_fi: sum += Defines(t) && SameCluster(p, t->res, v) ? 0 : 1; break;
      case ir::o_store: sum += t->tag == ir::tag_local && LocalIsHome(p, t->res, v) ? -W(p, t) : W(p, t); break;
      case ir::o_storemem: sum += AddrOfHome(p, t->params[0], v) ? -W(p, t) : W(p, t); break;
      default: sum += W(p, t); break;
    }
  }
  return sum;
}

std::int32_t LiveNodeCount(Proc& p, std::int32_t v, std::int32_t loop) {
  std::int32_t count = 0;
  for (std::int32_t n : Rpo(p)) {
    if (loop != -1 && !ControlGraph::NodeInLoop(p, n, loop)) continue;
    BitVect::BitVect out = ColorOf(p).liveOut[static_cast<std::size_t>(n)];
    if (out != nullptr && In(out, v)) ++count;
  }
  return count;
}

std::int16_t GetVarWeight(Proc& p, std::int32_t v) {
  StartWeights(p, p.nVars);
  std::int16_t& entry = ColorOf(p).weights[static_cast<std::size_t>(nc::Idx(v, ColorOf(p).weights.size()))];
  if (entry != kWeightUnknown) return entry;
  if (IsColoured(p, v) && ColorOf(p).homes[static_cast<std::size_t>(v)].cluster >= 0) {
    const Cluster& c = ColorOf(p).clusters[static_cast<std::size_t>(ColorOf(p).homes[static_cast<std::size_t>(v)].cluster)];
    std::int64_t benefit = 0, live = 1;
    for (std::int32_t m : c.members) {
      benefit += VarBenefit(p, m, -1);
      live += LiveNodeCount(p, m, -1);
    }
    std::int16_t w = Divide(benefit, p.nNodes, live / 5 + 1);
    for (std::int32_t m : c.members) ColorOf(p).weights[static_cast<std::size_t>(m)] = w;
  } else {
    std::int64_t benefit = VarBenefit(p, v, -1);
    entry = Divide(benefit, p.nNodes, LiveNodeCount(p, v, -1) / 5 + 1);
  }
  return ColorOf(p).weights[static_cast<std::size_t>(v)];
}

namespace detail {

// The weight cache grows by one entry for a variable made by splitting.
void GrowWeights(ir::Proc& p, std::int32_t vars) {
  if (!ColorOf(p).weightsValid) return;
  if (ColorOf(p).weights.size() < static_cast<std::size_t>(vars)) ColorOf(p).weights.resize(static_cast<std::size_t>(vars), kWeightUnknown);
  ColorOf(p).weights[static_cast<std::size_t>(vars - 1)] = kWeightUnknown;
}

void ForgetWeights(ir::Proc& p) { ColorOf(p).weightsValid = false; }

}  // namespace detail

}  // namespace Color
