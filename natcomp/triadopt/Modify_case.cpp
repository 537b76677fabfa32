// The CASE lowering of Decompose.
//
// An o_case (selector; ranges low(i)..high(i) in ascending order; successor
// i the target of range i, a last successor the default) is replaced by:
//   - groups of consecutive ranges dense enough for a jump table (a greedy
//     merge of each range with the groups before it while the density stays
//     at 40 or more: weights 1 per single value and 2 per range, times 100,
//     over the span); one group for a case of 128 ranges or more whose span
//     is at most 5000;
//   - a balanced tree of o_ifle comparisons over the group boundaries,
//     split nearest to the middle value of the span;
//   - per leaf, a range check on the bounds that the tree has not already
//     established (an o_ifeq for a single value, one unsigned o_ifle of
//     selector - low against high - low for both bounds), then the dispatch:
//     a goto for a single range, a two-way o_ifle for two adjacent ranges,
//     else a new o_case holding the group's ranges (with the default as its
//     last successor when the ranges leave holes).
// Large sparse cases mark their comparisons "do not fold" (flag bit 21) so
// that the simplifier leaves the tree as built.
#include <cstdlib>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/triadopt/Modify_internal.h"

namespace Modify::detail {

using ir::Param;
using ir::Proc;
using ir::Triade;

namespace {

constexpr std::uint64_t kNoDefault = 1ull << 4;
constexpr std::uint64_t kDoNotFold = 1ull << 21;
constexpr std::uint64_t kUnsignedCompare = 1ull << 30;

struct CaseLowering {
  Proc& p;
  CaseArrays& w;
  Triade* q = nullptr;            // the o_case being lowered
  std::uint8_t cls = 0, size = 0;
  std::int32_t defaultNode = ir::kNoNode;
  std::int32_t minDensity = 40;
  bool bigCase = false;
  bool complete = false;

  __int128 Low(std::int32_t r) const { return Whole(w.low[static_cast<std::size_t>(r)]); }
  __int128 High(std::int32_t r) const { return Whole(w.high[static_cast<std::size_t>(r)]); }
  std::int32_t First(std::int32_t g) const { return w.groups[static_cast<std::size_t>(g)]; }
  std::int32_t Last(std::int32_t g) const { return w.groups[static_cast<std::size_t>(g) + 1] - 1; }
  bool HasDefault() const { return defaultNode != ir::kNoNode; }

  std::int32_t Group(std::int32_t n);
  Triade* NewBranch(std::uint8_t op, std::uint64_t flags);
  void Operand(Param* dst, const Param* src) { ir::CopyParam(p, src, dst, true); }
  void BuildCaseTree(std::int32_t lo, std::int32_t hi, bool checkLow, bool checkHigh, std::int32_t node);
  void EmitCaseGroup(std::int32_t g, bool checkLow, bool checkHigh, std::int32_t node);
  void EmitGroupDispatch(std::int32_t g, std::int32_t node, bool direct);
  void Leave(std::int32_t r, std::int32_t node) {
    ControlGraph::RedirectArcFrom(p, w.target[static_cast<std::size_t>(r)], node);
  }
};

// A branch of the case's class and size at its position; the default flags
// of new triads, or `flags` in place of them when it is not ~0.
Triade* CaseLowering::NewBranch(std::uint8_t op, std::uint64_t flags) {
  Triade* t = ir::NewTriadeInit(p, 2, op, cls, size);
  if (flags != ~0ull) t->flags = flags;
  if (bigCase) t->flags |= kDoNotFold;
  t->pos = q->pos;
  return t;
}

// Splits the ranges into groups; the number of groups.
std::int32_t CaseLowering::Group(std::int32_t n) {
  auto weight = [&](std::int32_t r) { return Low(r) == High(r) ? 1 : 2; };
  auto density = [&](std::int32_t j, std::int32_t i) {
    __int128 sum = 0;
    for (std::int32_t r = j; r <= i; ++r) sum += weight(r);
    return sum * 100 / (High(i) - Low(j));
  };
  w.groups.assign(static_cast<std::size_t>(n) + 1, 0);
  std::int32_t k = 1;
  if (minDensity > 0 && n > 1) {
    for (std::int32_t i = 1; i < n; ++i) {
      w.groups[static_cast<std::size_t>(k)] = i;
      std::int32_t g = k;
      for (;;) {
        std::int32_t j = w.groups[static_cast<std::size_t>(g) - 1];
        if (density(j, i) < minDensity) {
          k = g + 1;
          break;
        }
        if (--g == 0) {
          k = 1;
          break;
        }
      }
    }
  }
  w.groups[static_cast<std::size_t>(k)] = n;
  return k;
}

void CaseLowering::BuildCaseTree(std::int32_t lo, std::int32_t hi, bool checkLow, bool checkHigh, std::int32_t node) {
  if (lo == hi) {
    EmitCaseGroup(lo, checkLow, checkHigh, node);
    return;
  }
  const __int128 a = Low(First(lo));
  const __int128 b = High(Last(hi));
  const __int128 m = (a + b) / 2;
  auto dist = [&](__int128 v) { return v > m ? v - m : m - v; };
  std::int32_t best = lo;
  bool after = true;
  __int128 bestDist = dist(a);
  for (std::int32_t j = lo; j <= hi; ++j) {
    if (dist(Low(First(j))) < bestDist) {
      best = j, after = false, bestDist = dist(Low(First(j)));
    }
    if (dist(High(Last(j))) < bestDist) {
      best = j, after = true, bestDist = dist(High(Last(j)));
    }
  }
  if (best == lo) after = true;
  else if (best == hi) after = false;

  Triade* t = NewBranch(ir::o_ifle, ~0ull);
  ControlGraph::PutTriadeLast(p, t, node);
  std::int32_t a1 = ControlGraph::AddNode(p);
  std::int32_t b1 = ControlGraph::AddNode(p);
  ControlGraph::NewArc(p, node, a1, 0, 0);
  ControlGraph::NewArc(p, node, b1, 0, 0);
  const Param* selector = q->params[0];
  if (!after) {
    // selector >= the low of group best: groups best .. hi.
    const Param* v = w.low[static_cast<std::size_t>(First(best))];
    Operand(t->params[0], v);
    Operand(t->params[1], selector);
    BuildCaseTree(best, hi, false, checkHigh, a1);
    bool h = HasDefault() && Whole(v) - High(Last(best - 1)) != 1;
    BuildCaseTree(lo, best - 1, checkLow, h, b1);
  } else {
    // selector <= the high of group best: groups lo .. best.
    const Param* v = w.high[static_cast<std::size_t>(Last(best))];
    Operand(t->params[0], selector);
    Operand(t->params[1], v);
    BuildCaseTree(lo, best, checkLow, false, a1);
    bool l = HasDefault() && Low(First(best + 1)) - Whole(v) != 1;
    BuildCaseTree(best + 1, hi, l, checkHigh, b1);
  }
}

void CaseLowering::EmitCaseGroup(std::int32_t g, bool checkLow, bool checkHigh, std::int32_t node) {
  if (!checkLow && !checkHigh) {
    EmitGroupDispatch(g, node, true);
    return;
  }
  NC_ASSERT_CODE(HasDefault(), nc::kAssertBackEnd);
  const Param* selector = q->params[0];
  const Param* f = w.low[static_cast<std::size_t>(First(g))];
  const Param* t = w.high[static_cast<std::size_t>(Last(g))];
  Triade* check = nullptr;
  if (Whole(f) == Whole(t)) {
    check = NewBranch(ir::o_ifeq, 0);
    Operand(check->params[0], selector);
    Operand(check->params[1], f);
  } else if (checkLow && checkHigh) {
    // One unsigned comparison: selector - f <= t - f.
    Triade* d = ir::NewTriadeInit(p, 2, ir::o_add, cls, size);
    d->pos = q->pos;
    Operand(d->params[0], selector);
    Operand(d->params[1], f);
    d->params[1]->opFlags = 1;
    ir::SetResultNewVar(p, d);
    ControlGraph::PutTriadeLast(p, d, node);
    check = NewBranch(ir::o_ifle, kUnsignedCompare);
    ir::ParVarUse(p, check->params[0], d->res);
    ir::ParConst(check->params[1], Calc::CalcArith(pcK::sb_minus, cls, size, t->Value(), f->Value()));
  } else {
    check = NewBranch(ir::o_ifle, 0);
    Operand(check->params[0], checkLow ? f : selector);
    Operand(check->params[1], checkLow ? selector : t);
  }
  ControlGraph::PutTriadeLast(p, check, node);
  EmitGroupDispatch(g, node, false);
  ControlGraph::NewArc(p, node, defaultNode, 0, 0);
}

void CaseLowering::EmitGroupDispatch(std::int32_t g, std::int32_t node, bool direct) {
  const std::int32_t s = First(g), e = Last(g);
  if (s == e) {
    if (direct) ControlGraph::AddGoto(p, node);
    Leave(s, node);
    return;
  }
  std::int32_t j = node;
  if (!direct) {
    j = ControlGraph::AddNode(p);
    ControlGraph::NewArc(p, node, j, 0, 0);
  }
  bool gaps = false;
  if (HasDefault())
    for (std::int32_t r = s; r < e; ++r)
      if (Low(r + 1) - High(r) != 1) gaps = true;
  const Param* selector = q->params[0];
  Triade* t = nullptr;
  if (e == s + 1 && !gaps) {
    t = NewBranch(ir::o_ifle, ~0ull);
    Operand(t->params[0], selector);
    Operand(t->params[1], w.high[static_cast<std::size_t>(s)]);
    Leave(s, j);
    Leave(s + 1, j);
  } else {
    for (std::int32_t r = s; r <= e; ++r) Leave(r, j);
    if (gaps) ControlGraph::NewArc(p, j, defaultNode, 0, 0);
    t = ir::NewTriadeInit(p, 2 * (e - s + 1) + 1, ir::o_case, cls, size);
    Operand(t->params[0], selector);
    for (std::int32_t r = s; r <= e; ++r) {
      Operand(t->params[2 * (r - s) + 1], w.low[static_cast<std::size_t>(r)]);
      Operand(t->params[2 * (r - s) + 2], w.high[static_cast<std::size_t>(r)]);
    }
  }
  t->pos = q->pos;
  t->flags |= ir::tf_silent;
  if (complete) t->flags |= kNoDefault;
  ControlGraph::PutTriadeLast(p, t, j);
}

}  // namespace

void LowerCase(Proc& p, std::int32_t n, CaseArrays& work) {
  CaseLowering c{p, work};
  Triade* q = Node(p, n).last;
  c.q = q;
  if (q->params.size() == 1) {
    ControlGraph::AddGoto(p, n);
    ControlGraph::KillTriade(p, q);
    return;
  }
  ControlGraph::FindDominators(p);
  ControlGraph::ForgetLoop(p, Node(p, n).loop);
  c.cls = q->resClass;
  c.size = q->resSize;
  const std::int32_t ranges = q->params.size() / 2;
  work.low.assign(static_cast<std::size_t>(ranges), nullptr);
  work.high.assign(static_cast<std::size_t>(ranges), nullptr);
  work.target.assign(static_cast<std::size_t>(ranges), 0);
  for (std::int32_t i = 0; i < ranges; ++i) {
    work.low[static_cast<std::size_t>(i)] = q->params[2 * i + 1];
    work.high[static_cast<std::size_t>(i)] = q->params[2 * i + 2];
    work.target[static_cast<std::size_t>(i)] = SuccArc(p, n, i);
  }
  if (Node(p, n).nSucc != ranges) {
    std::int32_t d = ControlGraph::AddNode(p);
    ControlGraph::AddGoto(p, d);
    ControlGraph::RedirectArcFrom(p, SuccArc(p, n, ranges), d);
    c.defaultNode = d;
  }
  Node(p, n).nSucc = 0;
  ControlGraph::GraphChanged(p);
  if (q->params.size() < 257) {
    c.minDensity = 40;
  } else if (c.High(ranges - 1) - c.Low(0) <= 5000) {
    c.minDensity = 0;
  } else {
    c.bigCase = true;
  }
  c.complete = (q->flags & kNoDefault) != 0;
  NC_ASSERT_CODE(!(c.complete && c.HasDefault()) && ranges > 0, nc::kAssertBackEnd);
  std::int32_t groups = c.Group(ranges);
  bool checkLow = c.HasDefault() && Calc::CalcRelation(pcK::sb_gtr, work.low[0]->Value(),
                                                       Calc::CalcMinOf(c.cls, c.size), c.cls, c.size, false);
  bool checkHigh = c.HasDefault() &&
                   Calc::CalcRelation(pcK::sb_lss, work.high[static_cast<std::size_t>(ranges) - 1]->Value(),
                                      Calc::CalcMaxOf(c.cls, c.size), c.cls, c.size, false);
  c.BuildCaseTree(0, groups - 1, checkLow, checkHigh, n);
  ControlGraph::KillTriade(p, q);
}

}  // namespace Modify::detail
