// Loads and stores of locals around SSA form.
//
// Every local has a home in memory, but after SSA construction its values
// travel in variables.  This phase, run while locals are still written as
// locals and once every triad has its access sets, inserts o_load triads
// where the home may hold a newer value than the last one taken (after a
// call or a store through memory wrote it, at the entry for parameters and
// outer locals, at handler entries) and o_store triads where something is
// about to read the home (calls, memory reads through the local's address,
// returns for outer locals, trapping triads when a handler exists), before
// partial writes of the home, and after every definition of a local that
// is always kept in memory.  Only scalar locals get loads and stores.
#include <set>
#include <utility>
#include <vector>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/triadopt/ssa_internal.h"

namespace ssa {

using ir::Param;
using ir::Proc;
using ir::Triade;
using namespace detail;

namespace {

class LoadsStores {
public:
  explicit LoadsStores(Proc& p) : p_(p) {}

  void Run() {
    rpo_ = Rpo(p_);
    ir::SetSilentMode(p_);
    auto nodes = static_cast<std::size_t>(p_.nNodes);
    staleOut_.assign(nodes, nullptr);
    dirtyOut_.assign(nodes, nullptr);
    for (std::int32_t n : rpo_) {
      staleOut_[static_cast<std::size_t>(n)] = NewSet(p_);
      dirtyOut_[static_cast<std::size_t>(n)] = NewSet(p_);
    }
    visited_.assign(nodes, false);
    BitVect::BitVect current = NewSet(p_);
    bool hasHandlers = ReloadAtHandlers();

    // Loads: parameters and outer locals are stale at the entry.
    BitVect::BitVect stale0 = staleOut_[0];
    for (std::int32_t l = 0; l < p_.nLocals; ++l)
      if (ir::IsScalarLocal(p_, l) && (ir::IsOuterLocal(p_, l) || ir::IsParamLocal(p_, l))) BitVect::BitVectIncl(stale0, l);
    InsertLoads(p_.nodes[0].first, stale0, true);
    visited_[0] = true;
    for (bool changed = true; changed;) {
      changed = false;
      for (std::size_t i = 1; i < rpo_.size(); ++i) {
        std::int32_t n = rpo_[i];
        MergeStale(n, false, current);
        InsertLoads(p_.nodes[static_cast<std::size_t>(n)].first, current, false);
        visited_[static_cast<std::size_t>(n)] = true;
        if (BitVect::BitVectAssignChanged(current, staleOut_[static_cast<std::size_t>(n)])) changed = true;
      }
    }
    for (std::size_t i = 1; i < rpo_.size(); ++i) {
      std::int32_t n = rpo_[i];
      MergeStale(n, true, current);
      InsertLoads(p_.nodes[static_cast<std::size_t>(n)].first, current, true);
      BitVect::BitVectAssign(current, staleOut_[static_cast<std::size_t>(n)]);
    }

    // Stores.
    BitVect::BitVect everywhere = NewSet(p_);
    InsertStores(p_.nodes[0].first, dirtyOut_[0], hasHandlers);
    for (bool changed = true; changed;) {
      changed = false;
      for (std::size_t i = 1; i < rpo_.size(); ++i) {
        std::int32_t n = rpo_[i];
        const ir::NodeType& node = p_.nodes[static_cast<std::size_t>(n)];
        MergeDirty(n, current, everywhere);
        InsertStores(node.first, current, hasHandlers);
        if (BitVect::BitVectAssignChanged(current, dirtyOut_[static_cast<std::size_t>(n)])) changed = true;
      }
    }
    for (std::int32_t n : rpo_) {
      BitVect::BitVectFreeIn(&p_.setHeap, staleOut_[static_cast<std::size_t>(n)]);
      BitVect::BitVectFreeIn(&p_.setHeap, dirtyOut_[static_cast<std::size_t>(n)]);
    }
    BitVect::BitVectFreeIn(&p_.setHeap, current);
    BitVect::BitVectFreeIn(&p_.setHeap, everywhere);
    ir::SetNormalMode(p_);
  }

private:
  const ir::LocalType& Local(std::int32_t l) const { return p_.locals[static_cast<std::size_t>(l)]; }

  // An o_load (home to local) or o_store (local to home) of local l, with
  // its access set {l}.
  Triade* Move(std::uint8_t op, std::int32_t l) {
    Triade* t = ir::NewTriadeTagged(p_, 1, op, ir::tag_local, Local(l).typeClass, static_cast<std::uint8_t>(Local(l).size));
    t->res = l;
    ir::ParLocal(p_, t->params[0], l);
    BitVect::BitVect& set = op == ir::o_load ? t->readSet : t->writeSet;
    set = NewSet(p_);
    BitVect::BitVectIncl(set, l);
    return t;
  }
  Triade* NewLoad(std::int32_t l, const xiEnv::TPOS& pos) {
    Triade* t = Move(ir::o_load, l);
    t->pos = pos;
    return t;
  }
  Triade* NewStore(std::int32_t l) { return Move(ir::o_store, l); }

  void LoadAtEnd(std::int32_t n, std::int32_t l) {
    Triade* last = p_.nodes[static_cast<std::size_t>(n)].last;
    Triade* load = NewLoad(l, ir::curPos);
    if (last == nullptr) ControlGraph::PutTriadeLast(p_, load, n);
    else ControlGraph::InsertTriadeBefore(p_, load, last);
  }

  bool ReloadAtHandlers() {
    bool any = false;
    for (std::int32_t n : rpo_) {
      const ir::NodeType& node = p_.nodes[static_cast<std::size_t>(n)];
      if (!node.handlerEntry) continue;
      any = true;
      Triade* at = node.first;
      while (at != nullptr && at->op == ir::o_fi) at = at->next;
      for (std::int32_t l = 0; l < p_.nLocals; ++l) {
        if (!ir::IsScalarLocal(p_, l)) continue;
        if (!BitVect::BitVectIn(p_.liveIn[static_cast<std::size_t>(n)], l) && !ir::IsOuterLocal(p_, l)) continue;
        Triade* load = NewLoad(l, at != nullptr ? at->pos : ir::curPos);
        load->flags |= tf_keep;
        if (at != nullptr) ControlGraph::InsertTriadeBefore(p_, load, at);
        else ControlGraph::PutTriadeLast(p_, load, n);
      }
    }
    return any;
  }

  void MergeStale(std::int32_t n, bool insert, BitVect::BitVect current) {
    const ir::NodeType& node = p_.nodes[static_cast<std::size_t>(n)];
    bool first = true;
    for (std::int32_t k = 0; k < node.nPred; ++k) {
      std::int32_t pr = node.preds[static_cast<std::size_t>(k)];
      if (!visited_[static_cast<std::size_t>(pr)]) continue;
      BitVect::BitVect s = staleOut_[static_cast<std::size_t>(pr)];
      if (first) BitVect::BitVectAssign(s, current);
      else BitVect::BitVectAnd(current, s, current);
      first = false;
    }
    NC_ASSERT_CODE(!first, nc::kAssertBackEnd);
    if (!insert) return;
    // Make the locals that are stale on some paths only fresh on all of them.
    for (std::int32_t k = 0; k < node.nPred; ++k) {
      std::int32_t pr = node.preds[static_cast<std::size_t>(k)];
      if (!visited_[static_cast<std::size_t>(pr)]) continue;
      BitVect::BitVect s = staleOut_[static_cast<std::size_t>(pr)];
      for (std::int32_t l = 0; l < p_.nLocals; ++l)
        if (BitVect::BitVectIn(s, l) && !BitVect::BitVectIn(current, l) &&
            (BitVect::BitVectIn(p_.liveOut[static_cast<std::size_t>(pr)], l) || ir::IsOuterLocal(p_, l)))
          LoadAtEnd(pr, l);
    }
  }

  // current := the locals dirty at the bottom of some predecessor of n.
  // A local dirty on some paths and stale on another (its home newer than
  // its variable there, or the variable undefined, as for a parameter never
  // loaded) is stored at the end of the dirty predecessors instead: a store
  // after the merge would write the merged variable, which is not the
  // current value on the stale path, over the home.
  void MergeDirty(std::int32_t n, BitVect::BitVect current, BitVect::BitVect everywhere) {
    const ir::NodeType& node = p_.nodes[static_cast<std::size_t>(n)];
    BitVect::BitVectFill(current, false, 32 * current->count);
    BitVect::BitVectFill(everywhere, true, 32 * everywhere->count);
    for (std::int32_t k = 0; k < node.nPred; ++k) {
      BitVect::BitVect d = dirtyOut_[static_cast<std::size_t>(node.preds[static_cast<std::size_t>(k)])];
      if (d == nullptr) continue;
      BitVect::BitVectOr(current, d, current);
      BitVect::BitVectAnd(everywhere, d, everywhere);
    }
    for (std::int32_t l = 0; l < p_.nLocals; ++l) {
      if (!BitVect::BitVectIn(current, l) || BitVect::BitVectIn(everywhere, l)) continue;
      bool staleSomewhere = false;
      for (std::int32_t k = 0; k < node.nPred; ++k) {
        auto pr = static_cast<std::size_t>(node.preds[static_cast<std::size_t>(k)]);
        if (dirtyOut_[pr] != nullptr && !BitVect::BitVectIn(dirtyOut_[pr], l) && BitVect::BitVectIn(staleOut_[pr], l))
          staleSomewhere = true;
      }
      if (!staleSomewhere) continue;
      for (std::int32_t k = 0; k < node.nPred; ++k) {
        std::int32_t pr = node.preds[static_cast<std::size_t>(k)];
        BitVect::BitVect d = dirtyOut_[static_cast<std::size_t>(pr)];
        if (d == nullptr || !BitVect::BitVectIn(d, l) || !endStores_.insert({pr, l}).second) continue;
        Triade* last = p_.nodes[static_cast<std::size_t>(pr)].last;
        if (last == nullptr) ControlGraph::PutTriadeLast(p_, NewStore(l), pr);
        else ControlGraph::InsertTriadeBefore(p_, NewStore(l), last);
      }
      BitVect::BitVectExcl(current, l);
    }
  }

  void InsertLoads(Triade* t, BitVect::BitVect current, bool insert) {
    for (; t != nullptr; t = t->next) {
      if (t->op != ir::o_load) {
        for (std::int32_t i = t->params.size() - 1; i >= 0; --i) {
          const Param* q = t->params[i];
          if (q->kind != ir::pk_local) continue;
          std::int32_t l = q->index;
          bool always = ir::LocalHasFlag10(p_, l) && ir::IsScalarLocal(p_, l);
          if (!always && !BitVect::BitVectIn(current, l)) continue;
          if (t->op == ir::o_fi) {
            const ir::NodeType& node = p_.nodes[static_cast<std::size_t>(t->node)];
            for (std::int32_t j = 0; j < node.nPred; ++j) {
              std::int32_t pr = node.preds[static_cast<std::size_t>(j)];
              BitVect::BitVect s = staleOut_[static_cast<std::size_t>(pr)];
              if (insert && s != nullptr && BitVect::BitVectIn(s, l)) {
                LoadAtEnd(pr, l);
                BitVect::BitVectExcl(s, l);
              }
            }
          } else if (insert) {
            ControlGraph::InsertTriadeBefore(p_, NewLoad(l, t->pos), t);
          }
          BitVect::BitVectExcl(current, l);
        }
      }
      if (t->writeSet != nullptr) {
        for (std::int32_t l = 0; l < p_.nLocals; ++l)
          if (BitVect::BitVectIn(t->writeSet, l) && ir::IsScalarLocal(p_, l)) BitVect::BitVectIncl(current, l);
      }
      if (t->tag == ir::tag_local) BitVect::BitVectExcl(current, t->res);
    }
  }

  static std::int32_t CountLocals(BitVect::BitVect s, std::int32_t n) {
    std::int32_t c = 0;
    for (std::int32_t l = 0; l < n; ++l)
      if (BitVect::BitVectIn(s, l)) ++c;
    return c;
  }

  void InsertStores(Triade* t, BitVect::BitVect current, bool hasHandlers) {
    while (t != nullptr) {
      if (t->readSet != nullptr && t->op != ir::o_load) {
        bool trapping = hasHandlers && MayTrap(t);
        for (std::int32_t l = 0; l < p_.nLocals; ++l) {
          if (!BitVect::BitVectIn(current, l)) continue;
          bool needed = trapping || (ir::IsOuterLocal(p_, l) && t->op == ir::o_ret) || BitVect::BitVectIn(t->readSet, l);
          if (!needed || !ir::IsScalarLocal(p_, l)) continue;
          ControlGraph::InsertTriadeBefore(p_, NewStore(l), t);
          BitVect::BitVectExcl(current, l);
        }
      }
      if (t->writeSet != nullptr) {
        if (t->op == ir::o_store) {
          BitVect::BitVectExcl(current, t->res);
        } else {
          bool whole = CountLocals(t->writeSet, p_.nLocals) == 1;
          for (std::int32_t l = 0; l < p_.nLocals; ++l) {
            if (!BitVect::BitVectIn(current, l) || !BitVect::BitVectIn(t->writeSet, l) || !ir::IsScalarLocal(p_, l))
              continue;
            if (!(whole && Local(l).size == t->resSize)) ControlGraph::InsertTriadeBefore(p_, NewStore(l), t);
            BitVect::BitVectExcl(current, l);
          }
        }
      }
      if (t->tag == ir::tag_local) {
        std::int32_t l = t->res;
        if (t->op == ir::o_load || t->op == ir::o_store) {
          BitVect::BitVectExcl(current, l);
        } else {
          Triade* next = t->next;
          bool followedByStore = false;
          if (next != nullptr && next->op == ir::o_store) {
            NC_ASSERT_CODE(next->tag == ir::tag_local, nc::kAssertBackEnd);
            followedByStore = next->res == l;
          }
          if (next != nullptr && !followedByStore && ir::LocalHasFlag10(p_, l) && ir::IsScalarLocal(p_, l)) {
            Triade* store = NewStore(l);
            ControlGraph::InsertTriadeAfter(p_, store, t);
            BitVect::BitVectExcl(current, l);
            t = store->next;
            continue;
          }
          BitVect::BitVectIncl(current, l);
        }
      }
      t = t->next;
    }
  }

  Proc& p_;
  std::vector<std::int32_t> rpo_;
  std::vector<BitVect::BitVect> staleOut_, dirtyOut_;
  std::vector<bool> visited_;
  std::set<std::pair<std::int32_t, std::int32_t>> endStores_;  // (node, local) stored at its end
};

}  // namespace

void MakeLoadsStores(Proc& p) { LoadsStores(p).Run(); }

}  // namespace ssa
