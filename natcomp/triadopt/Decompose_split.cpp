// Decompose: the splits of 8-byte integer operations and the lowering of
// integer abs and odd tests.
//
// The instruction selector works on 4-byte values.  An and, or or xor of
// 8-byte integers becomes the operation on the two high halves (o_hiword)
// and on the two low halves (conversions to 4 bytes), joined again by an
// o_pair.  A two-way branch on 8-byte integers becomes a branch on the high
// halves and, where they are equal, a branch on the low halves compared
// unsigned; the targets' fi triads get an operand for each new arc.
#include <string>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/triadopt/Decompose.h"
#include "natcomp/triadopt/Optimize.h"

namespace Decompose {

using ir::Param;
using ir::Proc;
using ir::Triade;

namespace {

ir::NodeType& Node(Proc& p, std::int32_t n) { return p.nodes[static_cast<std::size_t>(n)]; }

bool DoubleWord(const Triade* t) {
  return t->opSize == 8 && (t->opClass == ir::tc_int || t->opClass == ir::tc_unsigned);
}

// A new variable holding the high half of q, in front of `before`.
std::int32_t HighHalf(Proc& p, const Param* q, std::uint8_t cls, Triade* before) {
  Triade* h = ir::NewTriadeInit(p, 1, ir::o_hiword, cls, 8);
  h->resSize = 4;
  h->pos = before->pos;
  ir::CopyParam(p, q, h->params[0], true);
  ir::SetResultNewVar(p, h);
  ControlGraph::InsertTriadeBefore(p, h, before);
  return h->res;
}

Triade* SplitLogic64(Proc& p, Triade* t) {
  Triade* next = t->next;
  if (!DoubleWord(t)) return next;
  const std::int32_t n = t->params.size();
  Triade* hi = ir::CopyTriade(p, t, n);
  Triade* lo = ir::CopyTriade(p, t, n);
  for (Triade* half : {hi, lo}) half->opSize = half->resSize = 4;
  for (std::int32_t i = n - 1; i >= 0; --i) {
    ir::ParVarUse(p, hi->params[i], HighHalf(p, t->params[i], t->opClass, t));
    Optimize::ConvertOperand(p, t->params[i], t->opClass, 4, t, lo->params[i]);
  }
  for (Triade* half : {hi, lo}) {
    half->tag = ir::tag_none;
    ir::SetResultNewVar(p, half);
    ControlGraph::InsertTriadeBefore(p, half, t);
  }
  Triade* pair = ir::NewTriadeInit(p, 2, ir::o_pair, t->opClass, 4);
  pair->resClass = t->resClass;
  pair->resSize = t->resSize;
  pair->pos = t->pos;
  ir::ParVarUse(p, pair->params[0], lo->res);
  ir::ParVarUse(p, pair->params[1], hi->res);
  ControlGraph::InsertTriadeBefore(p, pair, t);
  if (t->tag == ir::tag_var) ir::SetVarDef(p, t->res, pair);
  else ir::SetResultNewVar(p, pair);
  // The operands went to the halves (moved, no longer in use lists).
  t->tag = ir::tag_none;
  t->params = ir::ParamArray();
  ControlGraph::KillTriade(p, t);
  return next;
}

// The branch t on 8-byte values compares the high halves from now on.
void CompareHighHalves(Proc& p, Triade* t, std::int32_t ha, std::int32_t hb) {
  t->opSize = t->resSize = 4;
  ir::ParVarUse(p, t->params[0], ha);
  ir::ParVarUse(p, t->params[1], hb);
}

// Ends node m (which holds only a goto) with a branch `op` of the low
// halves of t's operands, compared unsigned; the branch's first arc is m's
// arc to `first`, the second a new arc to `second`, whose fi triads get
// the value that arrives along arc `like`.
void LowHalvesBranch(Proc& p, Triade* t, std::int32_t m, std::uint8_t op, std::int32_t second, std::int32_t like) {
  Triade* go = Node(p, m).last;
  Triade* e = ir::NewTriadeInit(p, 2, op, ir::tc_unsigned, 4);
  e->pos = t->pos;
  Optimize::ConvertOperand(p, t->params[0], ir::tc_unsigned, 4, go, e->params[0]);
  Optimize::ConvertOperand(p, t->params[1], ir::tc_unsigned, 4, go, e->params[1]);
  ControlGraph::KillTriade(p, go);
  ControlGraph::PutTriadeLast(p, e, m);
  std::int32_t k = ControlGraph::PredIndex(p, like);
  ControlGraph::NewArc(p, m, second, 0, 0);
  Optimize::AddFiOperand(p, second, k);
}

bool SplitIfEq64(Proc& p, Triade* t) {
  if (!DoubleWord(t)) return false;
  std::int32_t n = t->node;
  std::int32_t ha = HighHalf(p, t->params[0], t->opClass, t);
  std::int32_t hb = HighHalf(p, t->params[1], t->opClass, t);
  std::int32_t toF = Node(p, n).succArcs[1];
  std::int32_t f = Node(p, n).succs[1];
  std::int32_t m = ControlGraph::SplitArc(p, Node(p, n).succArcs[0]);
  LowHalvesBranch(p, t, m, ir::o_ifeq, f, toF);
  CompareHighHalves(p, t, ha, hb);
  return true;
}

bool SplitIfLe64(Proc& p, Triade* t) {
  if (!DoubleWord(t)) return false;
  std::int32_t n = t->node;
  std::uint8_t c = t->opClass;
  std::int32_t ha = HighHalf(p, t->params[0], c, t);
  std::int32_t hb = HighHalf(p, t->params[1], c, t);
  std::int32_t toF = Node(p, n).succArcs[1];
  std::int32_t f = Node(p, n).succs[1];
  // M1: high halves equal -> M2, else (the high half of a is below) -> T.
  std::int32_t m1 = ControlGraph::SplitArc(p, Node(p, n).succArcs[0]);
  std::int32_t m1ToT = Node(p, m1).succArcs[0];
  ControlGraph::KillTriade(p, Node(p, m1).last);
  Triade* e = ir::NewTriadeInit(p, 2, ir::o_ifeq, c, 4);
  e->pos = t->pos;
  ir::ParVarUse(p, e->params[0], ha);
  ir::ParVarUse(p, e->params[1], hb);
  ControlGraph::PutTriadeLast(p, e, m1);
  std::int32_t k = ControlGraph::PredIndex(p, toF);
  ControlGraph::NewArc(p, m1, f, 0, 0);
  Optimize::AddFiOperand(p, f, k);
  ControlGraph::ExchangeSuccessors(p, m1);
  // M2, between M1 and F: low halves compared unsigned.
  std::int32_t m2 = ControlGraph::SplitArc(p, Node(p, m1).succArcs[0]);
  LowHalvesBranch(p, t, m2, ir::o_ifle, Node(p, m1).succs[1], m1ToT);
  ControlGraph::ExchangeSuccessors(p, m2);
  CompareHighHalves(p, t, ha, hb);
  return true;
}

[[noreturn]] void UnsplitCheck(const Triade* t) {
  throw nc::InternalFailure(nc::SourceName(__FILE__), __LINE__, nc::kAssertBackEnd,
                            std::string("a check of 8-byte operands (") + ir::opNames[t->op] + " in node " +
                                std::to_string(t->node) + ") reached the lowering");
}

bool SplitDoubleWordsScan(Proc& p) {
  bool split = false;
  const std::int32_t count = p.nNodes;
  for (std::int32_t n = 0; n < count; ++n) {
    if (!Node(p, n).alive || Node(p, n).reached) continue;
    for (Triade* t = Node(p, n).first; t != nullptr && t != Node(p, n).last;) {
      switch (t->op) {
        case ir::o_and:
        case ir::o_or:
        case ir::o_xor: t = SplitLogic64(p, t); break;
        case ir::o_chklt:
        case ir::o_chkge:
          if (DoubleWord(t)) UnsplitCheck(t);
          t = t->next;
          break;
        default: t = t->next; break;
      }
    }
    Triade* last = Node(p, n).last;
    if (last != nullptr && last->op == ir::o_ifeq) split |= SplitIfEq64(p, last);
    else if (last != nullptr && last->op == ir::o_ifle) split |= SplitIfLe64(p, last);
    Node(p, n).reached = true;
  }
  return split;
}

bool SmallInteger(const Triade* t) {
  switch (t->resClass) {
    case ir::tc_float:
    case ir::tc_cplx:
    case ir::tc_zz:
    case ir::tc_rr: return false;
    default: return t->resSize <= 4;
  }
}

// abs(x) = (x xor s) - s with s the sign word of x.
void LowerAbs(Proc& p, Triade* t) {
  const Param* x = t->params[0];
  Triade* s = ir::CopyTriade(p, t, 1);
  s->op = ir::o_sgnext;
  s->flags &= ~ir::tf_checkOverflow;
  ir::CopyParam(p, x, s->params[0], true);
  ir::SetResultNewVar(p, s);
  ControlGraph::InsertTriadeBefore(p, s, t);
  Triade* y = ir::CopyTriade(p, t, 2);
  y->op = ir::o_xor;
  y->flags &= ~ir::tf_checkOverflow;
  ir::CopyParam(p, x, y->params[0], true);
  ir::ParVarUse(p, y->params[1], s->res);
  ir::SetResultNewVar(p, y);
  ControlGraph::InsertTriadeBefore(p, y, t);
  Triade* r = ir::CopyTriade(p, t, 2);
  r->op = ir::o_add;
  ir::ParVarUse(p, r->params[0], y->res);
  ir::ParVar(p, r->params[1], s->res, true, 1);
  ControlGraph::InsertTriadeBefore(p, r, t);
  if (t->tag == ir::tag_var) ir::SetVarDef(p, t->res, r);
  else ir::SetResultNewVar(p, r);
  t->tag = ir::tag_none;
  ControlGraph::KillTriade(p, t);
}

// An odd test becomes a test of the low bit against 0 with the successors
// exchanged.
void LowerOdd(Proc& p, Triade* t) {
  Optimize::MakeBitTest(p, t, t->params[0], Calc::CalcMake(1, t->resClass, t->resSize));
  ControlGraph::ExchangeSuccessors(p, t->node);
  ControlGraph::KillTriade(p, t);
}

}  // namespace

void SplitDoubleWords(Proc& p) {
  // The reached marks tell the nodes done here.
  for (std::int32_t n = 0; n < p.nNodes; ++n) Node(p, n).reached = false;
  p.unreachedAlive = -1;
  while (SplitDoubleWordsScan(p)) {
  }
}

void LowerAbsAndOdd(Proc& p) {
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    if (!Node(p, n).alive) continue;
    for (Triade* t = Node(p, n).first; t != nullptr;) {
      Triade* next = t->next;
      if (t->op == ir::o_abs && SmallInteger(t)) LowerAbs(p, t);
      else if (t->op == ir::o_ifodd) LowerOdd(p, t);
      t = next;
    }
  }
}

}  // namespace Decompose
