#include "natcomp/x86/DAG.h"

#include <algorithm>
#include <vector>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/ProcGen.h"

namespace DAG {

using ir::Param;
using ir::Proc;
using ir::Triade;

DAG_IDB_Rec* hook = nullptr;

namespace {

std::uint32_t OptionWord() { return opAttrs::target.option_word; }

ir::LocalType& Local(Proc& p, std::int32_t l) { return p.locals[static_cast<std::size_t>(l)]; }

void NeedsSlot(Proc& p, const Param* q) {
  if (q->kind == ir::pk_addr && q->index != ir::kNoLocal && q->index < p.nLocals) Local(p, q->index).needsSlot = true;
}

// Builds the forest of one node, triad by triad; `last` is the forest's
// last root, the only one that may be folded into the tree being built.
class ForestBuilder {
public:
  ForestBuilder(Proc& p, std::int32_t n) : p_(p), n_(n) {}

  TREE* Build() {
    for (Triade* x = p_.nodes[static_cast<std::size_t>(n_)].first; x != nullptr; x = x->next) {
      if (x->op == ir::o_fi) {
        for (const Param* q : x->params) NeedsSlot(p_, q);
        continue;
      }
      TREE* t = hook->NewTree(p_, x);
      foldedInto_.clear();
      Kids(t, x);
      t->prevRoot = last_;
      if (last_ != nullptr) last_->nextRoot = t;
      else first_ = t;
      t->nextRoot = nullptr;
      last_ = t;
      if (x->tag == ir::tag_var) RDefs::Trees(p_).defTrees[static_cast<std::size_t>(x->res)] = t;
      if (x->resClass == ir::tc_float) t->op = FloatOp(t->op);
    }
    return first_;
  }

private:
  static std::uint8_t FloatOp(std::uint8_t op) {
    switch (op) {
      case ir::o_ifeq: return ir::o_fifeq;
      case ir::o_ifle: return ir::o_fifle;
      case ir::o_abs:
      case ir::o_neg:
      case ir::o_sin:
      case ir::o_cos:
      case ir::o_tan:
      case ir::o_atan:
      case ir::o_exp:
      case ir::o_sqrt:
      case ir::o_log:
      case ir::o_unk4f:
      case ir::o_rint: return ir::o_ffunc;
      case ir::o_add:
      case ir::o_mul:
      case ir::o_slash:
      case ir::o_sub: return ir::o_farith;
      case ir::o_mod:
      case ir::o_rem:
      case ir::o_atan2: return ir::o_fbinfunc;
      default: return op;
    }
  }

  void Kids(TREE* t, Triade* x) {
    if (t->op == ir::o_call && hook->CallArgsInTree()) {
      t->kid[0] = Operand(x, 0, t);
      t->kid[1] = ArgList(x, 1);
      return;
    }
    switch (hook->KidCount(x)) {
      case 0: break;
      case 1: t->kid[0] = Operand(x, 0, t); break;
      case 2: {
        const Param* q0 = x->params[0];
        const Param* q1 = x->params[1];
        bool swap = (ir::Attr(x->op) & ir::a_comm) != 0 &&
                    (q0->kind != ir::pk_var ||
                     (last_ != nullptr && last_->DefinedVar() == q0->index && q1->kind == ir::pk_var));
        if (swap) {
          t->kid[1] = Operand(x, 0, t);
          t->kid[0] = Operand(x, 1, t);
        } else {
          t->kid[1] = Operand(x, 1, t);
          t->kid[0] = Operand(x, 0, t);
        }
        break;
      }
      case 3: {
        NC_ASSERT_CODE(x->op == ir::o_copy || x->op == ir::o_cmpxchg, nc::kAssertBackEnd);
        t->kid[1] = Operand(x, 2, t);
        TREE* list = RDefs::NewTreeNode(p_);
        list->op = ir::o_arglist;
        list->triad = x;
        list->parent = t;
        list->kid[1] = Operand(x, 1, list);
        list->kid[0] = Operand(x, 0, list);
        t->kid[0] = list;
        break;
      }
      default: NC_FAIL(nc::kNoBranch);
    }
  }

  TREE* ArgList(Triade* x, std::int32_t i) {
    TREE* list = RDefs::NewTreeNode(p_);
    if (i == x->params.size()) {
      list->op = ir::o_argend;
      return list;
    }
    list->op = ir::o_arglist;
    list->triad = x;
    list->kid[0] = Operand(x, i, list);
    list->kid[1] = ArgList(x, i + 1);
    list->kid[1]->parent = list;
    return list;
  }

  // The tree of operand k of x, held by `holder`.
  TREE* Operand(Triade* x, std::int32_t k, TREE* holder) {
    Param* q = x->params[k];
    TREE* t = Folded(q);
    if (t != nullptr) foldedInto_.push_back(t);
    if (t == nullptr) {
      t = hook->NewLeaf(p_, q);
      if ((OptionWord() & Options::kStrictIr) != 0 &&
          (q->typeClass != ir::ParamTypeNeeded(x, k) || q->size != ir::ParamSizeNeeded(x, k)))
        NC_FAIL(x->res);
    }
    t->parent = holder;
    t->size = ir::ParamSizeNeeded(x, k);
    return t;
  }

  // The defining tree of q's variable when it may be folded into q's user:
  // the only use, right after the definition in the same node.
  TREE* Folded(const Param* q) {
    if (q->kind != ir::pk_var) return nullptr;
    std::int32_t v = q->index;
    if (!x86::Gen(p_).foldAll && Color::IsColoured(p_, v)) return nullptr;
    const ir::VarInfoType& e = p_.vars[static_cast<std::size_t>(v)];
    if (e.firstUse != q || q->nextUse != nullptr) return nullptr;
    if (e.def == nullptr || e.def->node != n_) return nullptr;
    TREE* d = RDefs::Trees(p_).defTrees[static_cast<std::size_t>(v)];
    if (d == nullptr || d != last_) return nullptr;
    if (e.origin != -1 && (OptionWord() & Options::kNoRegVars) != 0) return nullptr;
    if (ReadsHomeWrittenAfter(d)) return nullptr;
    RDefs::Loc(p_, v).folded = 1;
    last_ = d->prevRoot;
    if (last_ != nullptr) last_->nextRoot = nullptr;
    else first_ = nullptr;
    d->prevRoot = d->nextRoot = nullptr;
    return d;
  }

  // The home local of v when it is coloured, else -1.
  std::int32_t HomeLocal(std::int32_t v) const {
    return Color::IsColoured(p_, v) ? Color::ColorOf(p_).homes[static_cast<std::size_t>(v)].local : -1;
  }

  // Calls f with the home local of every coloured variable that s computes
  // in its folded trees (s's own variable too when `withOwn`).
  template <class F>
  void ForEachHomeDefined(const TREE* s, bool withOwn, F f) const {
    if (s == nullptr || s->IsLeaf()) return;
    if (withOwn)
      if (std::int32_t l = HomeLocal(s->DefinedVar()); l >= 0) f(l);
    ForEachHomeDefined(s->kid[0], true, f);
    ForEachHomeDefined(s->kid[1], true, f);
  }

  // Whether d, about to be folded as an operand of the triad being built,
  // reads a variable's home that one of the trees already folded into
  // that triad's other operands writes.  Those trees compute triads that
  // come after d's, yet they may be evaluated before d's tree, and d's
  // variables may be read only where the operation reads its operands (a
  // memory operand): both move d's reads past their writes.  Colouring
  // gives variables that are never live at once the same home, so a
  // variable d reads may share its home with one those triads define.
  bool ReadsHomeWrittenAfter(const TREE* d) const {
    if (foldedInto_.empty()) return false;
    std::vector<std::int32_t> written;
    for (const TREE* s : foldedInto_) ForEachHomeDefined(s, true, [&](std::int32_t l) { written.push_back(l); });
    if (written.empty()) return false;
    auto isWritten = [&](std::int32_t l) { return l >= 0 && std::find(written.begin(), written.end(), l) != written.end(); };
    bool conflict = false;
    ForEachHomeDefined(d, false, [&](std::int32_t l) { conflict |= isWritten(l); });
    ForEachLeafVar(d, [&](std::int32_t v) { conflict |= isWritten(HomeLocal(v)); });
    return conflict;
  }

  template <class F>
  static void ForEachLeafVar(const TREE* s, F f) {
    if (s == nullptr) return;
    if (s->IsLeaf()) {
      if (s->operand != nullptr && s->operand->kind == ir::pk_var) f(s->operand->index);
      return;
    }
    ForEachLeafVar(s->kid[0], f);
    ForEachLeafVar(s->kid[1], f);
  }

  Proc& p_;
  std::int32_t n_;
  TREE* first_ = nullptr;
  TREE* last_ = nullptr;
  // The trees folded into the operands of the triad being built, in the
  // order they were folded (the later triads first).
  std::vector<const TREE*> foldedInto_;
};

bool FloatDef(const Proc& p, std::int32_t v) { return p.vars[static_cast<std::size_t>(v)].def->resClass == ir::tc_float; }

// v's defining tree; none for a variable made after the forests.
const TREE* DefTreeOf(Proc& p, std::int32_t v) {
  const std::vector<TREE*>& defTrees = RDefs::Trees(p).defTrees;
  return v >= 0 && static_cast<std::size_t>(v) < defTrees.size() ? defTrees[static_cast<std::size_t>(v)] : nullptr;
}

// The root of the tree that v's definition is folded into; none when v is
// not folded (its home is then written where its own root is reduced,
// after everything that root reads).
const TREE* FoldedDefRoot(Proc& p, std::int32_t v) {
  const TREE* t = DefTreeOf(p, v);
  return t == nullptr || t->IsRoot() ? nullptr : t->Root();
}

// Whether v is read inside a folded tree of root r by a triad before
// `before`: such a read may be made only where the root is reduced, not at
// its own triad.
bool ReadInFoldedTreeOf(Proc& p, std::int32_t v, const TREE* r, const Triade* before) {
  for (const Param* q = p.vars[static_cast<std::size_t>(v)].firstUse; q != nullptr; q = q->nextUse) {
    const Triade* x = q->triade;
    if (x == nullptr || x->tag != ir::tag_var || x == before) continue;
    const TREE* t = DefTreeOf(p, x->res);
    if (t != nullptr && !t->IsRoot() && t->Root() == r && ControlGraph::TriadeDominates(p, x, before)) return true;
  }
  return false;
}

// Whether v and w may not share a slot though their lifetimes (triad by
// triad) do not overlap: one is read in a folded tree of the root that the
// other's definition, a later triad, is folded into.  The reduction of a
// root may evaluate its folded trees in another order than their triads',
// and read a variable only where an operation reads its memory operand,
// so the other's store could come before that read.
bool MeetInOneTree(Proc& p, std::int32_t v, std::int32_t w) {
  const TREE* rv = FoldedDefRoot(p, v);
  const TREE* rw = FoldedDefRoot(p, w);
  return (rv != nullptr && ReadInFoldedTreeOf(p, w, rv, p.vars[static_cast<std::size_t>(v)].def)) ||
         (rw != nullptr && ReadInFoldedTreeOf(p, v, rw, p.vars[static_cast<std::size_t>(w)].def));
}

}  // namespace

// ---------------------------------------------------------------------------
// The defaults

void DAG_IDB_Rec::StartRound(Proc&, bool) { NC_FAIL(nc::kAssertBackEnd); }

void DAG_IDB_Rec::PlaceVars(Proc&) { NC_FAIL(nc::kAssertBackEnd); }

bool DAG_IDB_Rec::CallArgsInTree() { return false; }

std::int32_t DAG_IDB_Rec::KidCount(const Triade* x) {
  if (x->params.empty()) return 0;
  if (x->op == ir::o_case) return 1;
  if (x->op == ir::o_seleq || x->op == ir::o_selle) return 2;
  return x->params.size();
}

std::uint8_t DAG_IDB_Rec::TreeOp(const Triade* x) {
  switch (x->op) {
    case ir::o_and:
    case ir::o_or:
    case ir::o_xor: return ir::o_logic;
    case ir::o_shl:
    case ir::o_shr:
    case ir::o_sar:
    case ir::o_rol:
    case ir::o_ror: return ir::o_shift;
    default: return x->op;
  }
}

TREE* DAG_IDB_Rec::NewTree(Proc& p, Triade* x) {
  TREE* t = RDefs::NewTreeNode(p);
  t->op = TreeOp(x);
  t->triad = x;
  t->size = x->resSize;
  return t;
}

TREE* DAG_IDB_Rec::NewLeaf(Proc& p, Param* q) {
  NeedsSlot(p, q);
  TREE* t = RDefs::NewTreeNode(p);
  t->op = ir::o_leaf;
  t->operand = q;
  return t;
}

void DAG_IDB_Rec::InitLocations(Proc& p) {
  RDefs::Trees(p).locations.assign(static_cast<std::size_t>(p.nVars), RDefs::Location{});
  reg386::ForgetHolders(p);
  for (std::int32_t v = 0; v < p.nVars && v < Color::ColorOf(p).coloured; ++v) {
    RDefs::Location& l = RDefs::Loc(p, v);
    l.local = Color::ColorOf(p).homes[static_cast<std::size_t>(v)].local;
    l.offset = Color::ColorOf(p).homes[static_cast<std::size_t>(v)].offset;
  }
}

void DAG_IDB_Rec::AllocStackSlot(Proc& p, std::int32_t v) {
  RDefs::Location& loc = RDefs::Loc(p, v);
  loc.kind = RDefs::nt_val;
  reg386::NoteLocation(p, v);
  if (Color::IsColoured(p, v)) {
    loc.local = Color::ColorOf(p).homes[static_cast<std::size_t>(v)].local;
    loc.offset = Color::ColorOf(p).homes[static_cast<std::size_t>(v)].offset;
    return;
  }
  loc.offset = 0;
  const Triade* d = p.vars[static_cast<std::size_t>(v)].def;
  if (d->resClass == ir::tc_float) {
    std::int32_t from = std::max(Color::ColorOf(p).coloured, 0);
    for (std::int32_t w = from; w < p.nVars; ++w) {
      if (w == v) continue;
      const RDefs::Location& lw = RDefs::Loc(p, w);
      if (lw.kind != RDefs::nt_val || lw.local < 0 || !FloatDef(p, w) ||
          p.vars[static_cast<std::size_t>(w)].def->resSize != d->resSize || Color::Interferes(p, v, w) ||
          MeetInOneTree(p, v, w))
        continue;
      bool taken = false;
      for (std::int32_t u = from; u < p.nVars && !taken; ++u)
        taken = u != v && RDefs::Loc(p, u).kind == RDefs::nt_val && RDefs::Loc(p, u).local == lw.local &&
                (Color::Interferes(p, v, u) || MeetInOneTree(p, v, u));
      if (taken) continue;
      loc.local = lw.local;
      return;
    }
  }
  std::int32_t l = ir::NewLocal(p, nc::String(), -1, d->resSize);
  Local(p, l).size = d->resSize;
  Local(p, l).typeClass = d->resClass;
  loc.local = l;
}

namespace {

bool Contains(const TREE* outer, const TREE* t) {
  for (; t != nullptr; t = t->parent)
    if (t == outer) return true;
  return false;
}

// The folded trees inside root, outside t and the path from root to t,
// whose triads come before t's: each folded tree covers a run of triads
// ending in its own, so the outermost such trees hold all of them.
void FoldedBefore(const Proc& p, TREE* s, const TREE* t, std::vector<TREE*>& out) {
  if (s == nullptr || s->IsLeaf() || s == t) return;
  bool folded = !s->IsRoot() && s->op != ir::o_arglist && s->op != ir::o_argend && s->DefinedVar() >= 0;
  if (folded && !Contains(s, t) && ControlGraph::TriadeDominates(p, s->triad, t->triad)) {
    out.push_back(s);
    return;
  }
  FoldedBefore(p, s->kid[0], t, out);
  FoldedBefore(p, s->kid[1], t, out);
}

}  // namespace

void DAG_IDB_Rec::SplitTree(Proc& p, TREE* root, TREE* t) {
  // The folded trees that compute triads before t's would be evaluated
  // after t once t leaves root: they go first, in triad order, so that
  // nothing t writes (a variable's home, memory through a call) is read
  // where the triads read it before.
  std::vector<TREE*> before;
  FoldedBefore(p, root, t, before);
  std::sort(before.begin(), before.end(),
            [&](const TREE* a, const TREE* b) { return ControlGraph::TriadeDominates(p, a->triad, b->triad); });
  for (TREE* s : before) SplitTree(p, root, s);
  // t's place in the forest: in front of the first root whose triad t's
  // triad precedes.
  TREE* at = root;
  while (at->prevRoot != nullptr && ControlGraph::TriadeDominates(p, t->triad, at->prevRoot->triad)) at = at->prevRoot;
  TREE* parent = nc::Nil(t->parent);
  t->prevRoot = at->prevRoot;
  t->nextRoot = at;
  if (at->prevRoot != nullptr) at->prevRoot->nextRoot = t;
  else RDefs::Trees(p).forests[static_cast<std::size_t>(at->triad->node)] = t;
  at->prevRoot = t;
  // A leaf for the operand of the parent's triad that uses t's variable.
  std::int32_t v = t->DefinedVar();
  Triade* x = nc::Nil(parent->triad);
  Param* use = nullptr;
  for (Param* q : x->params)
    if (q->kind == ir::pk_var && q->index == v) use = q;
  TREE* leaf = hook->NewLeaf(p, nc::Nil(use));
  leaf->parent = parent;
  leaf->size = t->size;
  if (parent->kid[0] == t) parent->kid[0] = leaf;
  else if (parent->kid[1] == t) parent->kid[1] = leaf;
  else NC_FAIL(nc::kAssertBackEnd);
  t->parent = nullptr;
  RDefs::Loc(p, v).folded = 0;
}

void MakeDAG(Proc& p) {
  x86::Gen(p).foldAll = Options::option_state("lowforest") != 1;
  RDefs::Trees(p).defTrees.assign(static_cast<std::size_t>(p.nVars), nullptr);
  RDefs::Trees(p).forests.assign(static_cast<std::size_t>(p.nNodes), nullptr);
  ControlGraph::TopSort(p);
  for (std::int32_t i = p.orderStart; i < p.nNodes; ++i) {
    std::int32_t n = p.order[static_cast<std::size_t>(i)];
    RDefs::Trees(p).forests[static_cast<std::size_t>(n)] = ForestBuilder(p, n).Build();
  }
}

void Init() {
  NC_INIT_ONCE();
  ir::Init();
  ControlGraph::Init();
  RDefs::Init();
  Color::Init();
  Options::Init();
  hook = nc::New<DAG_IDB_Rec>();
}

}  // namespace DAG
