// Strength reduction of the multiplications in a loop (the last step of
// OptimizeLoops for each loop).
//
// A factor is an induction value (defined outside the loop, or by a sum or
// merge of the loop whose variable operands are induction values), a
// constant the tuning object accepts, or an operand of another kind.  The
// product of two factors becomes a new variable, one per pair of factors
// (kept in a table), and every such variable is then defined without a
// multiplication inside the loop:
//   - both factors defined outside the loop: one o_mul in the pre-header;
//   - both merges of one node: a merge of the products of their operands;
//   - otherwise, by the later definition T of the two: the product of each
//     operand of T with the other factor, added (or merged) as T adds (or
//     merges) its operands, right after T; a square of a sum is the sum of
//     the squares and twice the cross products.
// The products that these definitions need enter the table and are defined
// in turn.  Multiplications that may trap, of other classes, or by
// constants the tuning object refuses (x86: 2, 4 and 8 on sizes 2 and 4)
// stay.
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/opTune.h"
#include "natcomp/triadopt/Modify_internal.h"
#include "natcomp/triadopt/Optimize.h"

namespace Modify::detail {

using ir::Param;
using ir::Proc;
using ir::Triade;

namespace {

constexpr std::uint64_t kKeep = 1ull << 10;

struct MultRec {
  Param* left = nullptr;     // a copy of the first factor, in no use list
  Param* right = nullptr;
  Param* product = nullptr;  // a constant, one of the factors, or a use of a new variable
  std::uint8_t resType = 0;
  std::uint8_t resSize = 0;
};

class Reducer {
public:
  Reducer(Proc& p, LoopRun& run) : p_(p), run_(run) {}

  void Run();

private:
  bool IsInductive(std::int32_t v);
  bool IsFactor(const Param* q, const Triade* t);
  Param* ProductOf(const Param* a, const Param* b, std::uint8_t c, std::uint8_t s);
  void DefineProduct(const Param* a, const Param* b, const Param* r, std::uint8_t c, std::uint8_t s);
  void DefineSquare(Triade* t, const Param* r, std::uint8_t c, std::uint8_t s);
  void Define(Triade* n, const Param* r) { ir::SetVarDef(p_, r->index, n); }
  // Operand k of n := the product, with a flag byte.
  void Fill(Triade* n, std::int32_t k, const Param* product, std::uint8_t flags) {
    ir::CopyParamAll(p_, product, n->params[k]);
    n->params[k]->opFlags = flags;
  }
  std::int32_t& Mark(std::int32_t v) { return marks_[static_cast<std::size_t>(v)]; }
  bool InLoop(std::int32_t n) const {
    return run_.nodeSet != nullptr && n < 32 * run_.nodeSet->count && BitVect::BitVectIn(run_.nodeSet, n);
  }

  Proc& p_;
  LoopRun& run_;
  std::vector<MultRec> products_;
  std::vector<std::int32_t> marks_;  // 0 unanswered, 1 induction value, 2 not
  std::vector<std::int32_t> trail_;  // the variables marked 1, in order
};

bool Reducer::IsInductive(std::int32_t v) {
  if (!run_.inductiveReady) {
    marks_.assign(static_cast<std::size_t>(p_.nVars) + 10, 0);
    trail_.clear();
    run_.inductiveReady = true;
  }
  if (static_cast<std::size_t>(v) >= marks_.size()) marks_.resize(static_cast<std::size_t>(v) + 10, 0);
  Triade* d = p_.vars[static_cast<std::size_t>(v)].def;
  if (d == nullptr) return false;
  if (Mark(v) == 2) return false;
  if (Mark(v) == 1) return true;
  if (!InLoop(d->node)) {
    Mark(v) = 1;
    trail_.push_back(v);
    return true;
  }
  if ((d->op == ir::o_add || d->op == ir::o_fi) && Node(p_, d->node).loop == run_.loop) {
    // Provisionally an induction value, so that a merge and the sum that
    // feeds it back prove each other.
    Mark(v) = 1;
    const std::size_t undo = trail_.size();
    trail_.push_back(v);
    for (const Param* q : d->params) {
      if (q->kind != ir::pk_var || IsInductive(q->index)) continue;
      for (std::size_t i = undo; i < trail_.size(); ++i)
        if (Mark(trail_[i]) == 1) Mark(trail_[i]) = 0;
      trail_.resize(undo);
      Mark(v) = 2;
      return false;
    }
    return true;
  }
  Mark(v) = 2;
  return false;
}

bool Reducer::IsFactor(const Param* q, const Triade* t) {
  switch (q->kind) {
    case ir::pk_var: return IsInductive(q->index);
    case ir::pk_intconst: return opTune::Current()->ReduceMulByConst(q->Value(), t->resClass, t->resSize);
    case ir::pk_none: return false;
    default: return true;
  }
}

Param* Reducer::ProductOf(const Param* a, const Param* b, std::uint8_t c, std::uint8_t s) {
  Param* x = Detached(p_, a);
  Param* y = Detached(p_, b);
  x->opFlags = y->opFlags = 0;
  if (x->kind == ir::pk_none) return x;
  if (y->kind == ir::pk_none) return y;
  for (const MultRec& m : products_) {
    if (m.resType != c || m.resSize != s) continue;
    if ((ir::ParamsEqual(m.left, x, c, s) && ir::ParamsEqual(m.right, y, c, s)) ||
        (ir::ParamsEqual(m.left, y, c, s) && ir::ParamsEqual(m.right, x, c, s)))
      return m.product;
  }
  MultRec m{x, y, nullptr, c, s};
  auto newVariable = [&] {
    std::int32_t v = 0;
    ir::NewVar(p_, -1, v, nullptr);
    Param* r = NewOperand(p_);
    ir::ParVar(p_, r, v, false, 0);
    ir::SetParamType(r, c, s);
    return r;
  };
  if (x->kind == ir::pk_intconst && y->kind == ir::pk_intconst) {
    m.product = NewOperand(p_);
    ir::ParConst(m.product, Calc::CalcArith(pcK::sb_mul, c, s, x->Value(), y->Value()));
  } else if (x->kind == ir::pk_intconst) {
    m.product = Whole(x) == 0 ? x : Whole(x) == 1 ? y : newVariable();
  } else if (y->kind == ir::pk_intconst) {
    m.product = Whole(y) == 0 ? y : Whole(y) == 1 ? x : newVariable();
  } else {
    m.product = newVariable();
  }
  products_.push_back(m);
  return m.product;
}

void Reducer::DefineProduct(const Param* a, const Param* b, const Param* r, std::uint8_t c, std::uint8_t s) {
  Triade* da = a->kind == ir::pk_var ? p_.vars[static_cast<std::size_t>(a->index)].def : nullptr;
  Triade* db = b->kind == ir::pk_var ? p_.vars[static_cast<std::size_t>(b->index)].def : nullptr;
  std::int32_t na = da != nullptr ? da->node : run_.preHeader;
  std::int32_t nb = db != nullptr ? db->node : run_.preHeader;
  if (!InLoop(na) && !InLoop(nb)) {
    Triade* n = ir::NewTriadeInit(p_, 2, ir::o_mul, c, s);
    ir::CopyParam(p_, a, n->params[0], true);
    ir::CopyParam(p_, b, n->params[1], true);
    Define(n, r);
    ControlGraph::InsertTriadeBefore(p_, n, Node(p_, run_.preHeader).last);
    return;
  }
  if (na == nb && da != nullptr && db != nullptr && da->op == ir::o_fi && db->op == ir::o_fi) {
    const std::int32_t count = da->params.size();
    Triade* n = ir::NewTriadeInit(p_, count, ir::o_fi, c, s);
    Define(n, r);
    for (std::int32_t k = 0; k < count; ++k) Fill(n, k, ProductOf(da->params[k], db->params[k], c, s), 0);
    ControlGraph::InsertTriadeBefore(p_, n, da);
    return;
  }
  bool aLater;
  if (na == nb) {
    aLater = false;
    for (Triade* x = da != nullptr ? da->prev : nullptr; x != nullptr; x = x->prev)
      if (x == db) aLater = true;
  } else {
    aLater = ControlGraph::Dominates(p_, nb, na);
  }
  Triade* t = aLater ? da : db;
  const Param* other = aLater ? b : a;
  NC_ASSERT_CODE(t != nullptr, nc::kAssertBackEnd);
  if (da == db) {
    DefineSquare(t, r, c, s);
    return;
  }
  t->flags |= ir::tf_silent;
  const std::int32_t count = t->params.size();
  Triade* n = ir::NewTriadeInit(p_, count, t->op, c, s);
  Define(n, r);
  for (std::int32_t k = 0; k < count; ++k)
    Fill(n, k, ProductOf(t->params[k], other, c, s), t->params[k]->opFlags);
  ControlGraph::InsertTriadeAfter(p_, n, t);
}

// r := the square of T's sum: the squares of its operands and each cross
// product twice, subtracted where the two operands' signs differ.
void Reducer::DefineSquare(Triade* t, const Param* r, std::uint8_t c, std::uint8_t s) {
  t->flags |= ir::tf_silent;
  const std::int32_t count = t->params.size();
  Triade* n = ir::NewTriadeInit(p_, count * count, ir::o_add, c, s);
  Define(n, r);
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    Fill(n, k++, ProductOf(t->params[i], t->params[i], c, s), 0);
    for (std::int32_t j = i + 1; j < count; ++j) {
      std::uint8_t flags = t->params[i]->opFlags != t->params[j]->opFlags ? 1 : 0;
      Fill(n, k++, ProductOf(t->params[i], t->params[j], c, s), flags);
      Fill(n, k++, ProductOf(t->params[i], t->params[j], c, s), flags);
    }
  }
  ControlGraph::InsertTriadeAfter(p_, n, t);
}

void Reducer::Run() {
  products_.clear();
  for (std::int32_t n : OwnNodes(p_, run_)) {
    for (Triade* t = Node(p_, n).first; t != nullptr && t != Node(p_, n).last;) {
      // A product kept as written (flag 10) is never merged either.
      bool reducible = t->op == ir::o_mul && (t->flags & (ir::tf_mayTrap | ir::tf_checkOverflow | kKeep)) == 0 &&
                       (t->resClass == ir::tc_int || t->resClass == ir::tc_unsigned || t->resClass == ir::tc_ref);
      if (!reducible) {
        t = t->next;
        continue;
      }
      std::int32_t first = -1;
      Triade* next = nullptr;
      for (std::int32_t k = 0; k < t->params.size(); ++k) {
        Param* q = t->params[k];
        if (!IsFactor(q, t)) continue;
        if (first < 0) {
          first = k;
          continue;
        }
        Param* r = ProductOf(t->params[first], q, t->resClass, t->resSize);
        if (t->params.size() == 2 && r->kind == ir::pk_var && t->tag == ir::tag_var)
          p_.vars[static_cast<std::size_t>(r->index)].origin = p_.vars[static_cast<std::size_t>(t->res)].origin;
        next = Optimize::MergeOperands(p_, t, r, first, k);
        break;
      }
      // The triad with the merged operand is handled anew.
      t = next != nullptr ? next : t->next;
    }
  }
  for (std::size_t k = 0; k < products_.size(); ++k) {
    const MultRec m = products_[k];
    if (m.product->kind == ir::pk_var && p_.vars[static_cast<std::size_t>(m.product->index)].def == nullptr)
      DefineProduct(m.left, m.right, m.product, m.resType, m.resSize);
  }
}

}  // namespace

void ReduceStrength(Proc& p, LoopRun& run) { Reducer(p, run).Run(); }

}  // namespace Modify::detail
