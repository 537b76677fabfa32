// Redundant triad removal: the second half of every round of the
// simplifier.  A triad that repeats a value, a load, a store, a class check
// or a branch decision of a dominating triad goes; candidates are found
// through the use lists of its variable operands, or, for triads without
// one, in the list of earlier candidates.  Two sums or products sharing a
// pair of operands get the pair as a triad of its own.
//
// Requires SSA form, dominators and arc dominators.  Floating sums and
// products share only their first pair, so that Java's order of
// evaluation stays.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "natcomp/model/pcNum.h"
#include "natcomp/triadopt/Analysis.h"
#include "natcomp/triadopt/Optimize_internal.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/util/Fail.h"

namespace Optimize {

using namespace detail;

namespace {

constexpr int kAssertLine = 15;

bool NeverKey(const Triade* t) {
  if (Has(t, tf_noFold | tf_keepAsWritten)) return true;
  switch (t->op) {
    case ir::o_new:
    case ir::o_newarr:
    case ir::o_allocbuf:
    case ir::o_call:
    case ir::o_barrier:
    case ir::o_copy:
    case ir::o_alloca:
    case ir::o_unk38:
    case ir::o_unk52:
    case ir::o_ret:
    case ir::o_halt:
    case ir::o_trap: return true;
    case ir::o_goto:
    case ir::o_for:
    case ir::o_forend: return t->next == nullptr;
    default: return false;
  }
}

bool NamesMarkedLocal(const Proc& p, const Triade* t) {
  for (const Param* q : t->params)
    if ((q->kind == ir::pk_local || (q->kind == ir::pk_addr && q->index != ir::kNoLocal)) && ir::LocalHasFlag10(p, q->index))
      return true;
  return false;
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t x) {
  h ^= x + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

// Equal operands (ir::EqualParams) hash alike.
std::uint64_t OperandHash(const Param* q) {
  std::uint64_t h = Mix(q->kind, q->opFlags);
  switch (q->kind) {
    case ir::pk_var:
    case ir::pk_local:
    case ir::pk_proc: return Mix(h, static_cast<std::uint32_t>(q->index));
    case ir::pk_addr:
      h = Mix(Mix(h, static_cast<std::uint32_t>(q->index)), static_cast<std::uint32_t>(q->offset));
      return q->index == ir::kNoLocal ? Mix(h, reinterpret_cast<std::uintptr_t>(q->val)) : h;
    case ir::pk_special: return Mix(h, reinterpret_cast<std::uintptr_t>(q->extra));
    case ir::pk_intconst:
      // Equal integers are the same 96-bit number.
      if (auto* v = dynamic_cast<const pcNum::int_value*>(q->val))
        for (std::uint32_t w : v->words) h = Mix(h, w);
      return h;
    default: return h;
  }
}

// The redundancy walk's list of earlier candidates: the triads in the
// order the walk met them (entry 0 unused; NIL: a triad that went), with
// an index of the entries by what a triad must share with an entry to go
// past TryRemoveRedundant's first comparisons: the classes and sizes, and
// the opcode with every operand, or the local or the memory that a store,
// a load or a class check names.  A search asks only the entries filed
// under one of its triad's keys, in the list's order; an entry left out
// fails those comparisons without an effect, so that the first entry that
// repeats the triad is the one the walk over the whole list finds.
//
// An entry whose operands changed since it was filed (as the equality
// scope is told of the changes) is filed under its present keys before a
// search, and stays under its old ones (asked in vain).  When the changes
// are not all known, the index is made anew from the list; with no scope
// listening, a search asks every entry.
class CandidateList final : public Proc::OptimizerState::Candidates {
public:
  explicit CandidateList(Proc& p) : p_(p), outer_(p.opt.candidates), mark_(Analysis::MarkOperandChanges(p)) {
    p.opt.candidates = this;
  }
  ~CandidateList() override { p_.opt.candidates = outer_; }
  CandidateList(const CandidateList&) = delete;
  CandidateList& operator=(const CandidateList&) = delete;

  // b is no longer a candidate.
  void Remove(const Triade* b) {
    auto it = places_.find(b);
    if (it == places_.end()) return;
    for (std::int32_t k : it->second)
      if (At(k) == b) list_[static_cast<std::size_t>(k)] = nullptr;
    places_.erase(it);
  }

  // t enters the list unless it is the newest entry; the earlier entries
  // that may repeat t, in the list's order, into out.
  void Search(const Triade* t, std::vector<Triade*>& out) {
    while (count_ > 1 && At(count_ - 1) == nullptr) --count_;
    if (newest_ <= 0 || At(newest_) != t) {
      if (static_cast<std::size_t>(count_) >= list_.size()) list_.resize(std::max<std::size_t>(50, 2 * list_.size()), nullptr);
      list_[static_cast<std::size_t>(count_)] = const_cast<Triade*>(t);
      places_[t].push_back(count_);
      if (indexed_) File(t, count_);
      newest_ = count_++;
    }
    out.clear();
    if (!indexed_ || !Refiled()) {
      for (std::int32_t k = 1; k < newest_; ++k)
        if (At(k) != nullptr) out.push_back(At(k));
      return;
    }
    found_.clear();
    Keys(t, false, [&](std::uint64_t key) {
      auto it = byKey_.find(key);
      if (it == byKey_.end()) return;
      for (const auto& [k, e] : it->second)
        if (k < newest_ && At(k) == e) found_.push_back(k);
    });
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
    for (std::int32_t k : found_) out.push_back(At(k));
  }

private:
  Triade* At(std::int32_t k) const { return list_[static_cast<std::size_t>(k)]; }

  static std::uint64_t Classes(const Triade* t) {
    return Mix(Mix(Mix(Mix(0x51ED27u, t->opClass), t->opSize), t->resClass), t->resSize);
  }

  // f on the keys of t: as an entry (`entry`), or as the triad searched.
  template <class F>
  static void Keys(const Triade* t, bool entry, F f) {
    std::uint64_t c = Classes(t);
    std::uint64_t same = Mix(Mix(c, t->op), static_cast<std::uint32_t>(t->params.size()));
    for (const Param* q : t->params) same = Mix(same, OperandHash(q));
    f(same);
    enum : std::uint64_t { kStoreStore = 1, kStoreLoad, kLoadStore, kMemory, kClinit };
    bool first = t->params.size() > 0;
    switch (t->op) {
      case ir::o_store:
        if (!first) break;
        f(Mix(Mix(Mix(c, kStoreStore), static_cast<std::uint32_t>(t->res)), OperandHash(t->params[0])));
        if (entry) f(Mix(Mix(c, kStoreLoad), static_cast<std::uint32_t>(t->res)));
        else if (IsVar(t->params[0]))
          f(Mix(Mix(Mix(c, kLoadStore), static_cast<std::uint32_t>(t->res)),
                static_cast<std::uint32_t>(t->params[0]->index)));
        break;
      case ir::o_load:
        if (!first || t->params[0]->kind != ir::pk_local) break;
        if (!entry) f(Mix(Mix(c, kStoreLoad), static_cast<std::uint32_t>(t->params[0]->index)));
        else if (t->tag == ir::tag_var)
          f(Mix(Mix(Mix(c, kLoadStore), static_cast<std::uint32_t>(t->params[0]->index)),
                static_cast<std::uint32_t>(t->res)));
        break;
      case ir::o_storemem:
        if (entry && first) f(Mix(Mix(c, kMemory), OperandHash(t->params[0])));
        break;
      case ir::o_loadmem:
        if (!entry && first) f(Mix(Mix(c, kMemory), OperandHash(t->params[0])));
        break;
      case ir::o_clinit: f(Mix(c, kClinit)); break;
      default: break;
    }
  }

  void File(const Triade* t, std::int32_t k) {
    Keys(t, true, [&](std::uint64_t key) { byKey_[key].emplace_back(k, t); });
  }

  // The entries whose operands changed filed under their present keys;
  // FALSE when no scope listens.
  bool Refiled() {
    if (!mark_.valid) return false;
    changed_.clear();
    if (!Analysis::TriadsChangedSince(p_, mark_, changed_)) {
      byKey_.clear();
      for (std::int32_t k = 1; k < count_; ++k)
        if (At(k) != nullptr) File(At(k), k);
    } else {
      std::sort(changed_.begin(), changed_.end());
      changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
      for (const Triade* t : changed_)
        if (auto it = places_.find(t); it != places_.end())
          for (std::int32_t k : it->second)
            if (At(k) == t) File(t, k);
    }
    mark_ = Analysis::MarkOperandChanges(p_);
    return mark_.valid;
  }

  Proc& p_;
  Proc::OptimizerState::Candidates* outer_;
  std::vector<Triade*> list_ = std::vector<Triade*>(50, nullptr);
  std::int32_t count_ = 1, newest_ = 0;
  // The places of each triad in the list (stale ones included).
  std::unordered_map<const Triade*, std::vector<std::int32_t>> places_;
  std::unordered_map<std::uint64_t, std::vector<std::pair<std::int32_t, const Triade*>>> byKey_;
  Analysis::ChangeMark mark_;
  bool indexed_ = mark_.valid;
  std::vector<Triade*> changed_;
  std::vector<std::int32_t> found_;
};

void Uncandidate(Proc& p, const Triade* b) {
  if (p.opt.candidates != nullptr) static_cast<CandidateList*>(p.opt.candidates)->Remove(b);
}

// b goes: replaced by q when it has a result, else deleted.
void RemoveRepeat(Proc& p, Triade* a, Triade* b, Param* q) {
  Uncandidate(p, b);
  p.opt.changed = true;
  p.opt.cursor = a;
  if (b->tag == ir::tag_var && q != nullptr) {
    ReplaceBy(p, b, q);
    return;
  }
  if (b->tag == ir::tag_var) {
    ir::ParVarUse(p, p.opt.scratch, a->res);
    ControlGraph::ReplaceTriadeBy(p, b, p.opt.scratch);
    ir::UnlinkVarUse(p, p.opt.scratch);
    ir::ParNone(p.opt.scratch);
    if (b->node != ir::kNoNode) ControlGraph::KillTriade(p, b);
    return;
  }
  ControlGraph::KillTriade(p, b);
}

// b reads or writes no memory that changed since a.
bool Unchanged(Proc& p, Triade* a, Triade* b, BitVect::BitVect set) {
  if (set == nullptr) return true;
  return UnchangedSince(p, a, b, set);
}

bool IsCheck(std::uint8_t op) {
  return op == ir::o_chknil || op == ir::o_chklt || op == ir::o_chkge || op == ir::o_chkgeu || op == ir::o_chkeq;
}

bool ClassExtends(pcK::struct_rec* a, pcK::struct_rec* b) {
  for (pcK::struct_rec* r = a; r != nullptr; r = r->base)
    if (r == b) return true;
  return false;
}

pcK::struct_rec* ClassOperand(const Param* q) {
  NC_ASSERT_CODE(q->kind == ir::pk_special, kAssertLine);
  pcK::struct_rec* r = dynamic_cast<pcK::struct_rec*>(q->extra);
  NC_ASSERT_CODE(r != nullptr && r->mode == pcK::ty_record, kAssertLine);
  return r;
}

}  // namespace

bool TryRemoveRedundant(Proc& p, Triade* a, Triade* b) {
  if (a == b || a->op == ir::o_clear || a->op == ir::o_cmpxchg || a->op == ir::o_barrier) return false;
  if (a->opClass != b->opClass || a->opSize != b->opSize || a->resClass != b->resClass || a->resSize != b->resSize)
    return false;
  enum { kStoreStore, kStoreLoad, kLoadStore, kMemStoreLoad, kClinit, kSame } kind;
  if (a->op == ir::o_store && b->op == ir::o_store && a->res == b->res && ir::EqualParams(a->params[0], b->params[0]))
    kind = kStoreStore;
  else if (a->op == ir::o_store && b->op == ir::o_load && b->params[0]->kind == ir::pk_local && b->params[0]->index == a->res)
    kind = kStoreLoad;
  else if (a->op == ir::o_load && b->op == ir::o_store && a->params[0]->kind == ir::pk_local &&
           b->res == a->params[0]->index && a->tag == ir::tag_var && IsVar(b->params[0]) &&
           b->params[0]->index == a->res)
    kind = kLoadStore;
  else if (a->op == ir::o_storemem && b->op == ir::o_loadmem && ir::EqualParams(a->params[0], b->params[0]))
    kind = kMemStoreLoad;
  else if (a->op == ir::o_clinit && b->op == ir::o_clinit)
    kind = kClinit;
  else if (a->op == b->op && a->params.size() == b->params.size()) {
    // A triad that writes a local repeats a only when it writes the same
    // one: the same value stored into another local (read later by a
    // handler, say) is a store of its own.
    if (b->tag == ir::tag_local && (a->tag != ir::tag_local || a->res != b->res)) return false;
    // Comparisons of the same operands ask the same only with the same
    // reading: signed or unsigned, and the way NaN goes.
    if (((a->flags ^ b->flags) & (tf_floatSense | tf_unsignedCmp)) != 0) return false;
    for (std::int32_t i = 0; i < a->params.size(); ++i)
      if (!ir::EqualParams(a->params[i], b->params[i])) return false;
    kind = kSame;
  } else {
    return false;
  }
  if (Has(a, tf_keepAsWritten) || Has(b, tf_keepAsWritten) || Has(b, tf_noFold)) return false;
  if (NamesMarkedLocal(p, a) || NamesMarkedLocal(p, b)) return false;
  if (!ControlGraph::TriadeDominatesNear(p, a, b)) return false;
  switch (kind) {
    case kStoreLoad:
      if (!Unchanged(p, a, b, b->readSet)) return false;
      RemoveRepeat(p, a, b, a->params[0]);
      return true;
    case kLoadStore:
      if (!Unchanged(p, a, b, b->writeSet)) return false;
      RemoveRepeat(p, a, b, nullptr);
      return true;
    case kMemStoreLoad:
      if (!Unchanged(p, a, b, b->readSet) || (b->readSet == nullptr && !Has(b, ssa::tf_untracked))) return false;
      RemoveRepeat(p, a, b, a->params[1]);
      return true;
    case kClinit:
      if (!ClassExtends(ClassOperand(a->params[0]), ClassOperand(b->params[0]))) return false;
      RemoveRepeat(p, a, b, nullptr);
      return true;
    case kStoreStore:
      if (!Unchanged(p, a, b, b->writeSet)) return false;
      RemoveRepeat(p, a, b, nullptr);
      return true;
    case kSame: break;
  }
  if ((ir::Attr(b->op) & ir::a_endsNode) != 0) {
    const ir::NodeType& an = Node(p, a->node);
    if (a->node == b->node || an.last != a) return false;
    for (std::int32_t k = 0; k < an.nSucc; ++k)
      if (ControlGraph::ArcDominates(p, an.succArcs[static_cast<std::size_t>(k)], b->node)) {
        Uncandidate(p, b);
        p.opt.cursor = a;
        Decide(p, b, k);
        return true;
      }
    return false;
  }
  if (b->op == ir::o_fi && a->node != b->node) return false;
  // What reads memory repeats a only while the memory is unchanged; what
  // writes it (apart from the checks) only while nothing changed it since.
  if ((ir::Attr(b->op) & ir::a_readsMem) != 0 || b->op == ir::o_getfield) {
    if (b->readSet == nullptr ? !Has(b, ssa::tf_untracked) : !UnchangedSince(p, a, b, b->readSet)) return false;
  }
  if ((ir::Attr(b->op) & ir::a_effect) != 0 && !IsCheck(b->op)) {
    if (b->writeSet == nullptr || !UnchangedSince(p, a, b, b->writeSet)) return false;
  }
  RemoveRepeat(p, a, b, nullptr);
  return true;
}

bool TryShareOperandPair(Proc& p, Triade* a, Triade* b) {
  if (a == b || a->op != b->op || a->tag != ir::tag_var || b->tag != ir::tag_var) return false;
  auto kind = [](std::uint8_t c) { return c < ir::kTypeClasses ? Analysis::ConstKind[c] : Analysis::kNoKind; };
  if (kind(a->resClass) != kind(b->resClass) || kind(a->opClass) != kind(b->opClass)) return false;
  if (a->resSize != b->resSize || a->opSize != b->opSize || Has(b, tf_noFold)) return false;
  // Ordered sums and products (floating, or trapping) share their first
  // pair only.
  bool ordered = StrictClass(a->resClass) || StrictClass(b->resClass) || TrapMarked(a) || TrapMarked(b);
  std::int32_t na = ordered ? std::min<std::int32_t>(a->params.size(), 2) : a->params.size();
  // The first two operands of a that equal two distinct operands of b, each
  // matched with b's first free equal one.  Found before the dominance is
  // asked: the search runs for every pair of uses of one variable, and most
  // pairs share no second operand.
  std::int32_t i1 = -1, j1 = -1, i2 = -1, j2 = -1;
  for (std::int32_t i = 0; i < na && i2 < 0; ++i)
    for (std::int32_t j = 0; j < b->params.size(); ++j) {
      if (j == j1 || !ir::ParamsEqual(a->params[i], b->params[j], a->resClass, a->resSize)) continue;
      if (i1 < 0) {
        i1 = i;
        j1 = j;
      } else {
        i2 = i;
        j2 = j;
      }
      break;
    }
  if (i2 < 0) return false;
  if (ordered && ((b->params.size() > 2 && std::max(j1, j2) > 1) || (a->params.size() > 2 && i2 > 1))) return false;
  if (!ControlGraph::TriadeDominatesNear(p, a, b)) return false;
  p.opt.changed = true;
  if (a->params.size() == 2 && b->params.size() == 2) {
    RemoveRepeat(p, a, b, nullptr);
    return true;
  }
  if (a->params.size() == 2) {
    ir::ParVar(p, p.opt.scratch, a->res, false, 0);
    MergeOperands(p, b, p.opt.scratch, j1, j2);
    ir::ParNone(p.opt.scratch);
    p.opt.cursor = a;
    return true;
  }
  Triade* pair = ir::NewTriadeInit(p, 2, a->op, a->opClass, a->opSize);
  pair->resClass = a->resClass;
  pair->resSize = a->resSize;
  if (a->resClass == ir::tc_ref && i1 != 0) pair->opClass = pair->resClass = ir::tc_int;
  pair->pos = a->pos;
  pair->flags = a->flags & ~tf_trapMarks;
  ir::CopyParamAll(p, a->params[i1], pair->params[0]);
  ir::CopyParamAll(p, a->params[i2], pair->params[1]);
  ir::SetResultNewVar(p, pair);
  ControlGraph::InsertTriadeBefore(p, pair, a);
  ir::ParVar(p, p.opt.scratch, pair->res, false, 0);
  MergeOperands(p, a, p.opt.scratch, i1, i2);
  MergeOperands(p, b, p.opt.scratch, j1, j2);
  ir::ParNone(p.opt.scratch);
  p.opt.cursor = pair;
  return true;
}

namespace {

// The uses of the variables with many uses, by what the triad of each use
// holds besides it: a search for t's repeats and shared pairs asks only
// the triads of t's opcode that hold one of t's other operands (or, for t
// of one operand, every triad of t's opcode and one operand), in the order
// of the use list.  Every triad left out fails both tests at their first
// comparisons, without an effect, so the first triad that passes is the
// one the walk over every use finds; a triad asked besides those fails the
// same way, so that asking more is safe and asking fewer is not.
//
// The index follows the changes of the graph (as the equality scope is
// told of them): after a success, the uses on a list whose triad changed
// are filed again under that triad's present operands.  ir links a use at
// the head of its variable's list, so that the uses linked since an entry
// was made lie before all its others: their order is read from the list,
// the others keep their place.  A use that left the list is passed over,
// as the walk never meets it.  An entry with many changed uses is made
// anew, every entry when the changes are not known.
class UseIndex {
public:
  // The uses of v to try for t, whose operand i reads v, in list order;
  // FALSE when the walk over every use is to be taken instead.
  bool Candidates(const Proc& p, const Triade* t, std::int32_t i, std::vector<Param*>& out) {
    out.clear();
    if (Special(t->op)) return false;
    std::int32_t v = t->params[i]->index;
    Entry& e = Of(p, v);
    if (e.uses.empty()) return false;
    // (place in the list, use): the uses at the head first.
    found_.clear();
    bool placed = true;
    auto add = [&](Param* u, std::int64_t ordinal) {
      auto h = e.head.find(u);
      if (h != e.head.end()) {
        found_.emplace_back(h->second, u);
      } else if (ordinal >= 0) {
        found_.emplace_back(kOld + ordinal, u);
      } else {
        auto o = e.ordinal.find(u);
        if (o == e.ordinal.end()) placed = false;
        else found_.emplace_back(kOld + o->second, u);
      }
    };
    auto take = [&](std::uint64_t key) {
      auto range = std::equal_range(e.byKey.begin(), e.byKey.end(), std::pair<std::uint64_t, std::int32_t>{key, 0},
                                    [](const auto& x, const auto& y) { return x.first < y.first; });
      for (auto it = range.first; it != range.second; ++it) add(e.uses[static_cast<std::size_t>(it->second)], it->second);
      auto [from, to] = e.changedByKey.equal_range(key);
      for (auto it = from; it != to; ++it) add(it->second, -1);
    };
    if (t->params.size() == 1) {
      take(Key(t->op, kAlone));
    } else {
      for (std::int32_t k = 0; k < t->params.size(); ++k)
        if (k != i) take(Key(t->op, OperandHash(t->params[k])));
    }
    // A changed use neither at the head nor of the entry's making: not
    // known where it lies.
    if (!placed) return false;
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
    for (const auto& [place, u] : found_)
      if (OnList(p, u, v)) out.push_back(u);
    return true;
  }

  // Marks the present moment: the changes after it are the ones Update
  // files.
  void Mark(const Proc& p) { mark_ = Analysis::MarkOperandChanges(p); }

  // After a success: the uses on a list whose triad changed are filed
  // under the triad's present operands.
  void Update(const Proc& p) {
    changed_.clear();
    if (!Analysis::TriadsChangedSince(p, mark_, changed_)) {
      vars_.clear();
      Mark(p);
      return;
    }
    std::vector<std::int32_t> refiled;
    for (Triade* b : changed_)
      for (Param* q : b->params) {
        if (!OnList(p, q, q->index)) continue;
        auto it = vars_.find(q->index);
        if (it == vars_.end()) continue;
        Entry& e = it->second;
        // Few uses: counted again when next asked.
        if (e.uses.empty()) {
          vars_.erase(it);
          continue;
        }
        if (e.ordinal.empty())
          for (std::size_t k = 0; k < e.uses.size(); ++k) e.ordinal.emplace(e.uses[k], static_cast<std::int32_t>(k));
        e.changed.insert(q);
        refiled.push_back(q->index);
        File(b, q, [&](std::uint64_t key) { e.changedByKey.emplace(key, q); });
      }
    std::sort(refiled.begin(), refiled.end());
    refiled.erase(std::unique(refiled.begin(), refiled.end()), refiled.end());
    for (std::int32_t v : refiled) {
      auto it = vars_.find(v);
      if (it == vars_.end()) continue;
      Entry& e = it->second;
      if (e.changed.size() > kFewUses + 2 * static_cast<std::size_t>(std::sqrt(static_cast<double>(e.uses.size())))) {
        vars_.erase(it);
        continue;
      }
      // The head of the list: the changed uses before the first use that
      // kept its place.
      e.head.clear();
      std::int64_t k = 0;
      for (Param* u = FirstUse(p, v); u != nullptr && e.changed.count(u) != 0; u = u->nextUse) e.head.emplace(u, k++);
    }
    Mark(p);
  }

private:
  // Below this many uses the walk over every use is cheaper.
  static constexpr std::size_t kFewUses = 32;
  static constexpr std::uint64_t kAlone = 0x9E3779B97F4A7C15ull;
  // The places of the uses that kept theirs come after those at the head.
  static constexpr std::int64_t kOld = std::int64_t{1} << 40;

  struct Entry {
    std::vector<Param*> uses;  // empty: few uses
    // (key, position in uses), sorted.
    std::vector<std::pair<std::uint64_t, std::int32_t>> byKey;
    // Since the entry was made: the uses whose triad changed, filed under
    // the keys of the triad's operands then; their places among the uses
    // at the head of the list, and the positions in uses.
    std::unordered_set<const Param*> changed;
    std::unordered_multimap<std::uint64_t, Param*> changedByKey;
    std::unordered_map<const Param*, std::int64_t> head;
    std::unordered_map<const Param*, std::int32_t> ordinal;
  };

  // Loads, stores and class checks repeat triads of other opcodes.
  static bool Special(std::uint8_t op) {
    return op == ir::o_store || op == ir::o_load || op == ir::o_storemem || op == ir::o_loadmem ||
           op == ir::o_clinit;
  }

  static std::uint64_t Key(std::uint8_t op, std::uint64_t h) { return Mix(h, op); }

  // f on the keys the use u of triad b is filed under.
  template <class F>
  static void File(const Triade* b, const Param* u, F f) {
    if (b->params.size() == 1) {
      f(Key(b->op, kAlone));
      return;
    }
    for (const Param* q : b->params)
      if (q != u) f(Key(b->op, OperandHash(q)));
  }

  // Whether u is on the use list of v now.
  static bool OnList(const Proc& p, const Param* u, std::int32_t v) {
    return u->kind == ir::pk_var && u->index == v && (u->prevUse != nullptr || FirstUse(p, v) == u);
  }

  Entry& Of(const Proc& p, std::int32_t v) {
    auto [it, added] = vars_.try_emplace(v);
    Entry& e = it->second;
    if (!added) return e;
    std::size_t count = 0;
    for (Param* u = FirstUse(p, v); u != nullptr && count < kFewUses; u = u->nextUse) ++count;
    if (count < kFewUses) return e;
    for (Param* u = FirstUse(p, v); u != nullptr; u = u->nextUse) {
      auto k = static_cast<std::int32_t>(e.uses.size());
      e.uses.push_back(u);
      File(u->triade, u, [&](std::uint64_t key) { e.byKey.emplace_back(key, k); });
    }
    std::sort(e.byKey.begin(), e.byKey.end());
    return e;
  }

  std::unordered_map<std::int32_t, Entry> vars_;
  Analysis::ChangeMark mark_;
  std::vector<Triade*> changed_;
  std::vector<std::pair<std::int64_t, Param*>> found_;
};

// The triads t dominates near, asked of once a search of t has tried
// many uses: both tests below fail, with nothing changed, at a triad t
// does not dominate near.  t comes back to its search after every success
// (a copy of its value removed, say), and meets again every triad that
// shares its operands; those far away or before it are passed over at the
// cost of a rank, not of the comparisons of their operands and a walk of
// the list between.  Made anew for each search: a success ends it.
class Reach {
public:
  explicit Reach(const Triade* t) : t_(t) {}
  bool Passes(Proc& p, const Triade* other) {
    if (++tried_ <= kFew) return true;
    if (!near_) near_.emplace(p, t_);
    return near_->Dominates(p, other);
  }

private:
  static constexpr std::int32_t kFew = 4;
  const Triade* t_;
  std::int32_t tried_ = 0;
  std::optional<ControlGraph::NearFrom> near_;
};

bool TryUse(Proc& p, Triade* t, Param* u, bool assoc, Reach& reach) {
  Triade* other = u->triade;
  if (other == t || other->node == ir::kNoNode) return false;
  if (!reach.Passes(p, other)) return false;
  return TryRemoveRedundant(p, t, other) || (assoc && TryShareOperandPair(p, t, other));
}

bool SearchUses(Proc& p, Triade* t, bool& hadVar, UseIndex& index) {
  bool assoc = (ir::Attr(t->op) & ir::a_assoc) != 0;
  std::int32_t n = t->op == ir::o_storemem ? 1 : t->params.size();
  std::vector<Param*> candidates;
  Reach reach(t);
  for (std::int32_t i = 0; i < n; ++i) {
    Param* q = t->params[i];
    if (!IsVar(q)) continue;
    hadVar = true;
    if (index.Candidates(p, t, i, candidates)) {
      for (Param* u : candidates)
        if (TryUse(p, t, u, assoc, reach)) return true;
    } else {
      for (Param* u = FirstUse(p, q->index); u != nullptr; u = u->nextUse)
        if (TryUse(p, t, u, assoc, reach)) return true;
    }
    if (!assoc) return false;
  }
  return false;
}

bool SearchCandidates(Proc& p, CandidateList& list, Triade* t) {
  std::vector<Triade*> earlier;
  list.Search(t, earlier);
  for (Triade* e : earlier)
    if (e->node != ir::kNoNode && TryRemoveRedundant(p, e, t)) return true;
  return false;
}

// The operand q of t as it is on predecessor k of t's node, compared with
// a's operand r (the same sign mark as q's).
bool SameOnArc(const Proc& p, const Triade* t, const Param* q, std::int32_t k, const Param* r) {
  const Param* x = OnArc(p, t, q, k);
  if (!IsVar(x) && !IsConst(x)) return false;
  if (r->opFlags != q->opFlags || r->kind != x->kind) return false;
  if (IsVar(x)) return r->index == x->index;
  Param* y = const_cast<Param*>(x);
  std::uint8_t flags = y->opFlags;
  y->opFlags = q->opFlags;
  bool same = ir::EqualParams(y, r);
  y->opFlags = flags;
  return same;
}

// A triad that computes what t computes with t's operands as they are on
// predecessor k of t's node, and whose result is there at the end of that
// predecessor; NIL when there is none.
Triade* AvailableOnArc(Proc& p, Triade* t, std::int32_t k) {
  std::int32_t pred = Node(p, t->node).preds[static_cast<std::size_t>(k)];
  const Param* key = nullptr;
  for (const Param* q : t->params) {
    const Param* x = OnArc(p, t, q, k);
    if (IsVar(x)) {
      key = x;
      break;
    }
  }
  if (key == nullptr) return nullptr;
  for (Param* u = FirstUse(p, key->index); u != nullptr; u = u->nextUse) {
    Triade* a = u->triade;
    if (a == t || a->node == ir::kNoNode || a->op != t->op || a->tag != ir::tag_var) continue;
    if (a->opClass != t->opClass || a->opSize != t->opSize || a->resClass != t->resClass || a->resSize != t->resSize)
      continue;
    if (a->params.size() != t->params.size() || ((a->flags ^ t->flags) & (tf_floatSense | tf_unsignedCmp)) != 0) continue;
    if (Has(a, tf_keepAsWritten | tf_noFold) || ssa::MayTrap(a)) continue;
    bool same = true;
    for (std::int32_t i = 0; i < t->params.size() && same; ++i) same = SameOnArc(p, t, t->params[i], k, a->params[i]);
    if (!same) continue;
    if (a->node == pred || ControlGraph::Dominates(p, a->node, pred)) return a;
  }
  return nullptr;
}

// A floating operation at a join that reads fi triads of its node, whose
// value with the operands of each predecessor is already computed on that
// predecessor (the product of a loop's variables at the head of its body
// that the loop's condition computed before it, at the entry and at the
// end of the previous turn), becomes a fi of those results.
bool TryRemoveAcrossFi(Proc& p, Triade* t) {
  if (p.opt.machineLevel || t->tag != ir::tag_var || t->resClass != ir::tc_float || t->opClass != ir::tc_float) return false;
  if (t->op != ir::o_add && t->op != ir::o_mul && t->op != ir::o_slash) return false;
  if (Has(t, tf_keepAsWritten | tf_noFold) || ssa::MayTrap(t) || NamesMarkedLocal(p, t)) return false;
  std::int32_t n = t->node;
  std::int32_t preds = Node(p, n).nPred;
  if (preds < 2) return false;
  bool fiOperand = false;
  for (const Param* q : t->params) {
    if (!IsVar(q) && !IsConst(q)) return false;
    Triade* d = DefOf(p, q);
    if (d != nullptr && d->node == n) {
      if (d->op != ir::o_fi) return false;
      fiOperand = true;
    }
  }
  if (!fiOperand) return false;
  // Per predecessor the triad found there, or NIL where every operand is a
  // constant on it (a copy there folds).
  std::vector<Triade*> found(static_cast<std::size_t>(preds), nullptr);
  bool reused = false;
  for (std::int32_t k = 0; k < preds; ++k) {
    Triade*& a = found[static_cast<std::size_t>(k)];
    a = AvailableOnArc(p, t, k);
    reused = reused || a != nullptr;
    if (a == nullptr && !std::all_of(t->params.begin(), t->params.end(),
                                     [&](const Param* q) { return IsConst(OnArc(p, t, q, k)); }))
      return false;
  }
  if (!reused) return false;
  Triade* f = ir::NewTriadeTagged(p, preds, ir::o_fi, ir::tag_none, t->resClass, t->resSize);
  f->resClass = t->resClass;
  f->resSize = t->resSize;
  f->pos = t->pos;
  for (std::int32_t k = 0; k < preds; ++k) {
    Triade* a = found[static_cast<std::size_t>(k)];
    if (a == nullptr) {
      a = CopyIntoPred(p, t, k);
      ir::SetResultNewVar(p, a);
    }
    ir::ParVarUse(p, f->params[k], a->res);
  }
  Uncandidate(p, t);
  std::int32_t v = t->res;
  ControlGraph::PutTriadeFirst(p, f, n);
  ControlGraph::KillTriade(p, t);
  ir::SetVarDef(p, v, f);
  p.opt.changed = true;
  return true;
}

}  // namespace

void RemoveRedundant(Proc& p) {
  ++p.opt.redundancyWalks;
  CandidateList list(p);
  ControlGraph::TopSort(p);
  std::vector<std::int32_t> order(p.order.begin() + p.orderStart, p.order.begin() + p.nNodes);
  UseIndex index;
  index.Mark(p);
  for (std::int32_t n : order) {
    if (n < 0 || n >= p.nNodes || !Node(p, n).alive) continue;
    if (Node(p, n).last != nullptr && Has(Node(p, n).last, ir::tf_noReturn)) continue;
    Triade* t = Node(p, n).first;
    while (t != nullptr) {
      NC_ASSERT_CODE(t->node == n, kAssertLine);
      Triade* next = t->next;
      p.opt.cursor = next;
      bool key = !NeverKey(t) && (!p.minimalAlloc || t->op == ir::o_clinit);
      if (key) {
        bool hadVar = false;
        Triade* before = next;
        if (SearchUses(p, t, hadVar, index)) {
          index.Update(p);
        } else if (TryRemoveAcrossFi(p, t)) {
          index.Update(p);
          p.opt.cursor = next;
        } else {
          bool assoc = (ir::Attr(t->op) & ir::a_assoc) != 0;
          if (!(assoc && hadVar)) {
            if (SearchCandidates(p, list, t)) index.Update(p);
            p.opt.cursor = before;
          }
        }
      }
      if (p.opt.graphChanged) {
        p.opt.changed = true;
        RebuildGraphInfo(p);
        return;
      }
      t = p.opt.cursor;
      if (t != nullptr && t->node != n) break;
    }
  }
}

}  // namespace Optimize
