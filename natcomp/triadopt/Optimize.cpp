#include "natcomp/triadopt/Optimize.h"

#include <string>
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/PassTable.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/triadopt/Analysis.h"
#include "natcomp/triadopt/Optimize_internal.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/util/Module.h"

namespace Optimize {

using ir::Param;
using ir::Proc;
using ir::Triade;

namespace {

constexpr int kUndefinedUse = 40204;
constexpr std::uint32_t kHasExceptionBlocks = 0x40000;

bool Option(const char* name) {
  return xiEnv::config != nullptr && xiEnv::config->OptionValue(nc::Chars(name));
}

// The warning that a trap code reports; 0 none.
std::int32_t WarningOfCode(std::int32_t code) {
  switch (code) {
    case 0: return 913;
    case 1: return 914;
    case 3: return 915;
    case 5: return 911;
    case 6: return 912;
    case 7: return 910;
    case 8: return 916;
    case 20: return 315;
    default: return 0;
  }
}

ir::NodeType& Node(Proc& p, std::int32_t n) { return p.nodes[static_cast<std::size_t>(n)]; }

}  // namespace

void Init(Proc& p) {
  Analysis::CreatePredefValues(p);
  p.opt.scratch = nullptr;
  ir::NewParam(p, p.opt.scratch);
  p.opt.heapSet = BitVect::BitVectNewIn(&p.setHeap, std::max({p.setWidth, p.nLocals, 1}), false);
  ir::InclHeapLocals(p, p.opt.heapSet);
  p.opt.noAddUk = Option("nooptimize_add_uk");
  p.opt.noFork = Option("nooptimize_fork");
}

void Done(Proc& p) { BitVect::BitVectFreeIn(&p.setHeap, p.opt.heapSet); }

void MakeError(Proc& p, Triade* t, std::int32_t code) {
  ir::TraceHook(p, '1', "Optimize.MakeError (1)");
  if ((t->flags & ir::tf_silent) == 0) {
    bool regions = p.obj != nullptr && (p.obj->marks & kHasExceptionBlocks) != 0;
    if (code == 3 && !regions) {
      std::string text = "\nINTERNAL ERROR: Uninitialized data usage in triade " + std::to_string(t->node) + "." +
                         std::to_string(ControlGraph::TriadeIndex(t)) + "\n";
      if (xiEnv::info != nullptr) xiEnv::info->InfoPrint(nc::Chars("%s"), nc::Args{nc::Chars(text.c_str())});
      NC_FAIL(kUndefinedUse);
    }
    std::int32_t warning = WarningOfCode(code);
    if (warning != 0) ControlGraph::WarnAtTriade(t, warning);
  }
  std::int32_t n = t->node;
  Triade* trap = ir::NewTriadeInit(p, 1, ir::o_trap, ir::tc_int, 4);
  trap->tag = ir::tag_none;
  ir::ParConst(trap->params[0], Calc::CalcInt(code, 4));
  trap->pos = t->pos;
  ControlGraph::InsertTriadeBefore(p, trap, t);
  detail::DeleteAfter(p, trap);
  while (Node(p, n).nSucc > 0) ControlGraph::KillArc(p, Node(p, n).succArcs[static_cast<std::size_t>(Node(p, n).nSucc - 1)]);
  p.opt.graphChanged = true;
}

namespace detail {

// One triad at a time: replacing a result by an empty operand may itself
// delete a later store of it.
void DeleteAfter(Proc& p, Triade* t) {
  while (Triade* x = t->next) {
    if (x->tag == ir::tag_var) {
      ir::ParNone(p.opt.scratch);
      ControlGraph::ReplaceTriadeBy(p, x, p.opt.scratch);
      if (x->node != ir::kNoNode) ControlGraph::KillTriade(p, x);
    } else {
      ControlGraph::KillTriade(p, x);
    }
  }
}

}  // namespace detail

void FoldBranch(Proc& p, std::int32_t n, std::int32_t k, bool graph) {
  Triade* last = Node(p, n).last;
  xiEnv::TPOS pos = xiEnv::nullPos;
  if (last != nullptr && (last->flags & ir::tf_silent) == 0) pos = last->pos;
  if (last != nullptr) ControlGraph::KillTriade(p, last);
  ControlGraph::AddGoto(p, n);
  for (std::int32_t m = Node(p, n).nSucc - 1; m >= 0; --m) {
    if (m == k) continue;
    std::int32_t arc = Node(p, n).succArcs[static_cast<std::size_t>(m)];
    if (p.arcs[static_cast<std::size_t>(arc)].flag != 0 && !pos.PosLineIsNull()) {
      if (xiEnv::errors != nullptr) xiEnv::errors->WarningMsg(pos, 902, nc::Args{});
      ir::TraceHook(p, '0', "Optimize.MakeWarn (0)");
    }
    ControlGraph::KillArcKeep(p, arc, graph);
  }
  p.opt.graphChanged = graph;
}

Triade* MergeOperands(Proc& p, Triade* t, Param* q, std::int32_t i, std::int32_t j) {
  if (t->params.size() == 2 && q->opFlags == 0) {
    Triade* next = t->next;
    ControlGraph::ReplaceTriadeBy(p, t, q);
    return next;
  }
  ir::ParamArray old = t->params;
  ir::ParamArray fresh = ir::NewParams(p, old.size() - 1, t);
  std::int32_t out = 0;
  bool placed = false;
  for (std::int32_t k = 0; k < old.size(); ++k) {
    if (k == i || k == j) {
      if (!placed) ir::CopyParamAll(p, q, fresh[out++]);
      placed = true;
      continue;
    }
    ir::CopyParamAll(p, old[k], fresh[out++]);
  }
  for (Param* o : old) ir::ReleaseVarUse(p, o);
  t->params = fresh;
  return t;
}

bool VarAndConst(Triade* t, bool two, Param*& v, Param*& c) {
  if (two && t->params.size() != 2) return false;
  v = nullptr;
  c = nullptr;
  for (Param* q : t->params) {
    if (q->kind == ir::pk_var) {
      if (v != nullptr) return false;
      v = q;
    } else if (q->kind == ir::pk_intconst) {
      if (c != nullptr) return false;
      c = q;
    }
  }
  return v != nullptr && c != nullptr;
}

void ConvertOperand(Proc& p, Param* q, std::uint8_t cls, std::uint8_t size, Triade* before, Param* dst) {
  if (q->typeClass == cls && q->size == size) {
    if (q != dst) ir::MoveParam(p, q, dst);
    return;
  }
  Triade* conv = ir::NewTriadeInit(p, 1, ir::o_conv, q->typeClass, q->size);
  conv->resClass = cls;
  conv->resSize = size;
  conv->pos = before->pos;
  ir::MoveParam(p, q, conv->params[0]);
  ir::SetResultNewVar(p, conv);
  ControlGraph::InsertTriadeBefore(p, conv, before);
  ir::ParVarUse(p, dst, conv->res);
}

Triade* MakeBitTest(Proc& p, Triade* t, Param* x, pcK::value_rec* mask) {
  Triade* a = ir::NewTriadeInit(p, 2, ir::o_and, t->resClass, t->resSize);
  ir::CopyParam(p, x, a->params[0], true);
  ir::ParConst(a->params[1], mask);
  a->pos = t->pos;
  ir::SetResultNewVar(p, a);
  ControlGraph::InsertTriadeBefore(p, a, t);
  Triade* branch = ir::NewTriadeInit(p, 2, ir::o_ifeq, t->resClass, t->resSize);
  ir::ParVarUse(p, branch->params[0], a->res);
  ir::ParConst(branch->params[1], Calc::CalcMake(0, t->resClass, t->resSize));
  branch->pos = t->pos;
  ControlGraph::InsertTriadeBefore(p, branch, t);
  return a;
}

void AddFiOperand(Proc& p, std::int32_t n, std::int32_t k) {
  for (Triade* fi = Node(p, n).first; fi != nullptr && fi->op == ir::o_fi; fi = fi->next) {
    ir::ParamArray old = fi->params;
    ir::ParamArray fresh = ir::NewParams(p, old.size() + 1, fi);
    for (std::int32_t i = 0; i < old.size(); ++i) ir::MoveParamAll(p, old[i], fresh[i]);
    ir::CopyParamAll(p, fresh[k], fresh[old.size()]);
    fi->params = fresh;
  }
}

// ---------------------------------------------------------------------------
// Dependence tests

namespace {

bool LoadLike(std::uint8_t op) { return op == ir::o_loadmem || op == ir::o_cmpxchg; }
bool StoreLike(std::uint8_t op) { return op == ir::o_storemem || op == ir::o_cmpxchg; }
bool WideEffect(std::uint8_t op) {
  return op == ir::o_copy || op == ir::o_call || op == ir::o_clear || op == ir::o_cmpxchg;
}
bool IsLocalAddr(const Param* q) { return q->kind == ir::pk_addr && q->index != ir::kNoLocal; }
bool SameRef(const Param* a, const Param* b) { return ir::ParamsEqual(a, b, ir::tc_ref, 4); }

// The answer of MayDepend when a region cannot be named: decided by type.
bool ByType(const Triade* a, const Triade* b) {
  if (WideEffect(a->op) || WideEffect(b->op)) return true;
  if (a->resSize != b->resSize) return false;
  auto integral = [](std::uint8_t c) { return c == ir::tc_int || c == ir::tc_unsigned; };
  return a->resClass == b->resClass || (integral(a->resClass) && integral(b->resClass));
}

struct Region {
  std::int32_t local;
  std::int64_t offset, length;
};
enum class Decided { Region, True, False };

Decided RegionOf(const Triade* t, bool readSide, const Triade* other, Region& r) {
  switch (t->op) {
    case ir::o_load:
      r = {t->params[0]->index, 0, t->resSize};
      return Decided::Region;
    case ir::o_store:
      r = {t->res, 0, t->resSize};
      return Decided::Region;
    case ir::o_loadmem:
    case ir::o_storemem:
    case ir::o_cmpxchg:
      if (IsLocalAddr(t->params[0])) {
        r = {t->params[0]->index, t->params[0]->offset, t->resSize};
        return Decided::Region;
      }
      return ByType(t, other) ? Decided::True : Decided::False;
    case ir::o_copy: {
      const Param* q = t->params[readSide ? 0 : 1];
      const Param* n = t->params[2];
      if (!IsLocalAddr(q) || n->kind != ir::pk_intconst) return Decided::True;
      NC_ASSERT_CODE(Calc::CalcTypeClass(n->Value()) == ir::tc_int && Calc::CalcSize(n->Value()) == 4,
                     nc::kAssertBackEnd);
      r = {q->index, q->offset, Calc::CalcReadInt(n->Value(), 4)};
      return Decided::Region;
    }
    case ir::o_clear: {
      const Param* q = t->params[0];
      const Param* n = t->params.size() > 1 ? t->params[1] : nullptr;
      if (!IsLocalAddr(q) || n == nullptr || n->kind != ir::pk_intconst) return Decided::True;
      r = {q->index, q->offset, Calc::CalcToInt64(n->Value(), 8)};
      return Decided::Region;
    }
    default: return Decided::True;
  }
}

// K of an operand of a sum: negated when the operand is subtracted.
__int128 Signed(const Param* q) {
  __int128 k = Calc::CalcToInt64(q->Value(), 8);
  return q->opFlags == 1 ? -k : k;
}

void IntRange(std::uint8_t cls, std::int32_t size, __int128& lo, __int128& hi) {
  int bits = 8 * std::min(size, 8);
  if (cls == ir::tc_unsigned) {
    lo = 0;
    hi = (static_cast<__int128>(1) << bits) - 1;
  } else {
    lo = -(static_cast<__int128>(1) << (bits - 1));
    hi = (static_cast<__int128>(1) << (bits - 1)) - 1;
  }
}

const Triade* TwoOperandAdd(const Proc& p, std::int32_t v) {
  const Triade* d = p.vars[static_cast<std::size_t>(v)].def;
  if (d == nullptr || d->op != ir::o_add || d->params.size() != 2) return nullptr;
  return d;
}

bool OffsetDisjoint(const Proc& p, std::int32_t v, std::int32_t w, std::int32_t size) {
  const Triade* d = TwoOperandAdd(p, v);
  if (d == nullptr) return false;
  for (int i = 0; i < 2; ++i) {
    const Param* use = d->params[i];
    const Param* k = d->params[1 - i];
    if (use->kind != ir::pk_var || use->index != w || use->opFlags != 0 || k->kind != ir::pk_intconst) continue;
    __int128 K = Signed(k);
    __int128 lo, hi;
    IntRange(ir::tc_int, d->opSize, lo, hi);
    if (0 < lo || size > hi || K < lo || K + size > hi) return false;
    return size <= K || K + size <= 0;
  }
  return false;
}

bool SameBaseDisjoint(const Triade* da, const Triade* db, int i, int j, std::int32_t size) {
  if (!ir::EqualParams(da->params[i], db->params[j])) return false;
  const Param* a = da->params[1 - i];
  const Param* b = db->params[1 - j];
  if (a->kind != ir::pk_intconst || b->kind != ir::pk_intconst) return false;
  __int128 A = Signed(a), B = Signed(b);
  __int128 lo, hi;
  IntRange(Calc::CalcTypeClass(a->Value()), Calc::CalcSize(a->Value()), lo, hi);
  if (A < lo || A + size > hi || B < lo || B + size > hi) return false;
  return A + size <= B || B + size <= A;
}

}  // namespace

bool MayOverlap(Proc& p, std::int32_t va, std::int32_t vb, std::int32_t size) {
  if (OffsetDisjoint(p, va, vb, size) || OffsetDisjoint(p, vb, va, size)) return false;
  const Triade* da = TwoOperandAdd(p, va);
  const Triade* db = TwoOperandAdd(p, vb);
  if (da != nullptr && db != nullptr)
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j)
        if (SameBaseDisjoint(da, db, i, j, size)) return false;
  return true;
}

bool MayDepend(Proc& p, Triade* a, Triade* b, BitVect::BitVect setA, BitVect::BitVect setB) {
  if (setA == nullptr || setB == nullptr || !BitVect::BitVectIntersects(setA, setB)) return false;
  if (((LoadLike(a->op) && StoreLike(b->op)) || (StoreLike(a->op) && LoadLike(b->op))) &&
      SameRef(a->params[0], b->params[0]))
    return true;
  std::int32_t size = std::max(a->resSize, b->resSize);
  auto memOp = [](std::uint8_t op) { return op == ir::o_loadmem || op == ir::o_storemem; };
  if (memOp(a->op) && memOp(b->op) && a->params[0]->kind == ir::pk_var && b->params[0]->kind == ir::pk_var &&
      !MayOverlap(p, a->params[0]->index, b->params[0]->index, size))
    return false;
  Region ra{}, rb{};
  Decided da = RegionOf(a, setA == a->readSet, b, ra);
  if (da != Decided::Region) return da == Decided::True;
  Decided db = RegionOf(b, setB == b->readSet, a, rb);
  if (db != Decided::Region) return db == Decided::True;
  if (ra.local != rb.local) return false;
  return rb.offset < ra.offset + ra.length && ra.offset < rb.offset + rb.length;
}

namespace {

void ClearMarks(Proc& p) {
  BitVect::BitVectResizeIn(&p.setHeap, p.opt.nodeMarks, std::max(p.nNodes, 1));
  BitVect::BitVectFill(p.opt.nodeMarks, false, 32 * p.opt.nodeMarks->count);
}

bool Marked(Proc& p, std::int32_t n) { return BitVect::BitVectIn(p.opt.nodeMarks, n); }
void Mark(Proc& p, std::int32_t n) { BitVect::BitVectIncl(p.opt.nodeMarks, n); }

bool SameConstantStored(const Triade* t, const Triade* x) {
  if (t->op != ir::o_storemem || x->op != ir::o_storemem) return false;
  const Param* c = t->params[1];
  const Param* d = x->params[1];
  if (c->kind != ir::pk_intconst && c->kind != ir::pk_realconst) return false;
  if (d->kind != c->kind) return false;
  return ir::ParamsEqual(c, d, c->typeClass, c->size);
}

// The call of an exception frame: its node branches to a handler entry.  A
// throw in the frame's try region comes back right after it, with the
// memory that the region wrote.
bool FrameCall(Proc& p, const Triade* x) {
  if (x->op != ir::o_call || x->node == ir::kNoNode) return false;
  const ir::NodeType& nd = Node(p, x->node);
  for (std::int32_t i = 0; i < nd.nSucc; ++i)
    if (Node(p, nd.succs[static_cast<std::size_t>(i)]).handlerEntry) return true;
  return false;
}

// Walks back from x through the predecessors; FALSE when a triad on some
// path back to t may write what `set` of a names, or the path passes the
// entry of an exception handler.
bool NoWriteBackTo(Proc& p, Triade* t, Triade* x, std::int32_t n, Triade* a, BitVect::BitVect set) {
  std::vector<std::pair<Triade*, std::int32_t>> work{{x, n}};
  while (!work.empty()) {
    auto [y, node] = work.back();
    work.pop_back();
    bool reached = false;
    for (; y != nullptr; y = y->prev) {
      if (y == t) {
        reached = true;
        break;
      }
      if (FrameCall(p, y) || (y->writeSet != nullptr && MayDepend(p, a, y, set, y->writeSet))) return false;
    }
    if (reached) continue;
    const ir::NodeType& nd = Node(p, node);
    // A handler is entered after a throw from anywhere in its try region,
    // along no arc of the graph: what the region wrote is not seen here.
    if (nd.handlerEntry) return false;
    for (std::int32_t i = 0; i < nd.nPred; ++i) {
      std::int32_t pr = nd.preds[static_cast<std::size_t>(i)];
      if (Marked(p, pr)) continue;
      Mark(p, pr);
      work.emplace_back(Node(p, pr).last, pr);
    }
  }
  return true;
}

// A triad that reads what s wrote: a memory read whose read set may meet
// it, or (sound beyond the plain rule) a triad that may trap into a
// handler, which may read any own local from its home.
bool ReadsStored(Proc& p, Triade* s, BitVect::BitVect set, Triade* x) {
  if (ssa::ReachesHandler(x)) return true;
  return (ir::Attr(x->op) & ir::a_readsMem) != 0 && x->readSet != nullptr && MayDepend(p, s, x, set, x->readSet);
}

// Every path from the start of node m on meets s again or ends before a
// triad reads what s wrote.
bool NoReadAhead(Proc& p, Triade* s, BitVect::BitVect set, std::int32_t m) {
  std::vector<std::int32_t> work{m};
  while (!work.empty()) {
    std::int32_t n = work.back();
    work.pop_back();
    bool reached = false;
    for (Triade* x = Node(p, n).first; x != nullptr; x = x->next) {
      if (x == s) {
        reached = true;
        break;
      }
      if (ReadsStored(p, s, set, x)) return false;
    }
    if (reached) continue;
    const ir::NodeType& nd = Node(p, n);
    for (std::int32_t i = 0; i < nd.nSucc; ++i) {
      std::int32_t su = nd.succs[static_cast<std::size_t>(i)];
      if (Marked(p, su)) continue;
      Mark(p, su);
      work.push_back(su);
    }
  }
  return true;
}

bool OverwrittenAfter(Proc& p, Triade* s) {
  auto walk = [&](Triade* x) -> int {  // 1 TRUE, 0 FALSE, -1 go on
    for (; x != nullptr; x = x->next) {
      if (x->op == ir::o_storemem && SameRef(x->params[0], s->params[0]) && x->resSize >= s->resSize) return 1;
      // What may trap ends the walk: the handler or the caller reads the
      // memory as it is then (a trap the optimiser made for a check that
      // always fails included).
      if (x->readSet != nullptr || x->writeSet != nullptr || ssa::MayTrap(x)) return 0;
    }
    return -1;
  };
  int r = walk(s->next);
  if (r >= 0) return r == 1;
  ClearMarks(p);
  std::vector<std::int32_t> work{s->node};
  while (!work.empty()) {
    std::int32_t n = work.back();
    work.pop_back();
    const ir::NodeType& nd = Node(p, n);
    for (std::int32_t i = 0; i < nd.nSucc; ++i) {
      std::int32_t su = nd.succs[static_cast<std::size_t>(i)];
      if (Marked(p, su)) continue;
      Mark(p, su);
      int w = walk(Node(p, su).first);
      if (w == 0) return false;
      if (w < 0) work.push_back(su);
    }
  }
  return true;
}

}  // namespace

bool UnchangedSince(Proc& p, Triade* t, Triade* a, BitVect::BitVect set) {
  if ((a->flags & ssa::tf_untracked) != 0) return true;
  if (FrameCall(p, t)) return false;  // it returns again after a throw
  if (t->node == a->node) {
    for (Triade* x = a->prev; x != nullptr; x = x->prev) {
      if (x == t) return true;
      if (FrameCall(p, x)) return false;
      if (x->writeSet != nullptr && MayDepend(p, a, x, set, x->writeSet)) {
        if (SameConstantStored(t, x)) continue;
        return false;
      }
    }
    return false;
  }
  ClearMarks(p);
  return NoWriteBackTo(p, t, a->prev, a->node, a, set);
}

bool IsDeadStore(Proc& p, Triade* s, BitVect::BitVect set) {
  BitVect::BitVect wide = BitVect::BitVectCopyIn(&p.setHeap, p.opt.heapSet);
  BitVect::BitVectOr(wide, p.outerLocals, wide);
  bool escapes = set != nullptr && BitVect::BitVectIntersects(set, wide);
  BitVect::BitVectFreeIn(&p.setHeap, wide);
  if (escapes) return OverwrittenAfter(p, s);
  for (Triade* x = s->next; x != nullptr; x = x->next)
    if (ReadsStored(p, s, set, x)) return OverwrittenAfter(p, s);
  ClearMarks(p);
  const ir::NodeType& nd = Node(p, s->node);
  for (std::int32_t i = 0; i < nd.nSucc; ++i) {
    std::int32_t m = nd.succs[static_cast<std::size_t>(i)];
    if (Marked(p, m)) continue;
    Mark(p, m);
    if (!NoReadAhead(p, s, set, m)) return false;
  }
  return true;
}

void Init() {
  NC_INIT_ONCE();
  Analysis::Init();
  ssa::Init();
  PassTable::Install(PassTable::passes.OptimizeInit, static_cast<PassTable::Pass>(Init));
  PassTable::Install(PassTable::passes.OptimizeDone, Done);
  PassTable::Install(PassTable::passes.FindCondMoves, FindCondMoves);
  PassTable::Install(PassTable::passes.OptimizeReturns, OptimizeReturns);
  PassTable::Install(PassTable::passes.OptimizeGraph, OptimizeGraph);
  PassTable::Install(PassTable::passes.FindIfChains, FindIfChains);
  PassTable::Install(PassTable::passes.FindOdds, FindOdds);
  PassTable::Install(PassTable::passes.FindExtraDeps, FindExtraDeps);
}

}  // namespace Optimize
