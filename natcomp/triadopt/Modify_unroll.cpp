// UnrollFors: counted loops of one node are unrolled by two.
//
// Before SSA form, a loop L: body(i); o_forend(i, limit, +-1) -> L, exit
// entered from H: ... o_for(start, limit, +-1) becomes (counting up)
//   H: i := start; start <= limit -> P, else exit
//   P: B := limit - start; B odd -> Q, else -> R
//   R: body(i); i := i + 1; B = 0 -> exit, else -> Q
//   Q: o_for(i, limit, 2) -> L
//   L: body(i); j := i + 1; body(j); o_forend(i, limit, 2)
// B is the number of iterations less one: an even number of iterations
// runs the doubled body only, an odd one runs one peeled body first.  A
// loop qualifies when its body is 1 to 99 triads without calls or fi
// triads whose temporaries are used only inside it, and its exit starts
// with no fi, in a procedure without exception handlers, and its o_forend
// is not marked to stay rolled.  Every triad made carries the silent mark.
#include <vector>

#include "natcomp/codegen/opCode.h"
#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/triadopt/Modify.h"
#include "natcomp/triadopt/Modify_internal.h"

namespace Modify {

using ir::Param;
using ir::Proc;
using ir::Triade;
using namespace detail;

namespace {

constexpr std::uint64_t kStartNotNegative = 1ull << 12;
constexpr std::int32_t kMaxBody = 99;

bool Eligible(Proc& p, std::int32_t l) {
  Triade* fe = Node(p, l).last;
  if (fe == nullptr || fe->op != ir::o_forend || fe->tag != ir::tag_local || (fe->flags & opCode::tf_keepRolled) != 0)
    return false;
  if (Node(p, l).nSucc != 2 || Succ(p, l, 0) != l) return false;
  const Param* step = fe->params[2];
  if (step->kind != ir::pk_intconst) return false;
  if (!Calc::CalcCompareInt(pcK::sb_equ, step->Value(), 1, fe->resClass, fe->resSize) &&
      !Calc::CalcCompareInt(pcK::sb_equ, step->Value(), -1, fe->resClass, fe->resSize))
    return false;
  std::int32_t count = 0;
  for (Triade* t = fe->prev; t != nullptr; t = t->prev) {
    if (++count > kMaxBody || t->op == ir::o_call || t->op == ir::o_fi) return false;
    // The copies read the loop variable as the body found it.
    if (t->tag == ir::tag_local && t->res == fe->res) return false;
    if (t->tag == ir::tag_var)
      for (Param* u = ir::FirstVarUse(p, t->res); u != nullptr; u = u->nextUse)
        if (u->triade->node != l) return false;
  }
  if (count == 0) return false;
  Triade* exit = Node(p, Succ(p, l, 1)).first;
  return exit == nullptr || exit->op != ir::o_fi;
}

// A constant 1 of the loop's type, subtracted when counting down.
void StepOne(Param* q, std::uint8_t cls, std::uint8_t size, bool up) {
  ir::ParConst(q, Calc::CalcMake(1, cls, size));
  if (!up) q->opFlags = 1;
}

void UnrollForLoop(Proc& p, std::int32_t l) {
  Triade* fe = Node(p, l).last;
  const std::uint8_t c = fe->resClass, s = fe->resSize;
  const std::int32_t i = fe->res;
  const bool up = Calc::CalcCompareInt(pcK::sb_equ, fe->params[2]->Value(), 1, c, s);
  // The node that ends in the loop's o_for.
  std::int32_t h = Pred(p, l, 0) == l ? Pred(p, l, 1) : Pred(p, l, 0);
  for (std::int32_t steps = 0; Node(p, h).last == nullptr || Node(p, h).last->op != ir::o_for; ++steps) {
    if (Node(p, h).nPred == 0 || steps > p.nNodes) return;
    h = Pred(p, h, 0);
  }
  Triade* f = Node(p, h).last;
  if (f->tag != ir::tag_local || f->res != i) return;
  if (Node(p, h).nSucc == 2) {
    Triade* first = Node(p, Succ(p, h, 1)).first;
    if (first != nullptr && first->op == ir::o_fi) return;
  }
  ir::SetSilentMode(p);

  std::int32_t pre = Succ(p, h, 0);
  if (pre == l) pre = ControlGraph::SplitArc(p, SuccArc(p, h, 0));
  std::int32_t q = ControlGraph::SplitArc(p, SuccArc(p, pre, 0));

  // The loop variable gets its start explicitly.
  Triade* a = ir::NewTriadeTagged(p, 1, ir::o_assign, ir::tag_local, c, s);
  a->pos = f->pos;
  a->res = i;
  ir::CopyParam(p, f->params[0], a->params[0], true);
  ControlGraph::InsertTriadeBefore(p, a, f);

  // P: B := iterations - 1; an odd B is an even count.
  ControlGraph::KillTriade(p, Node(p, pre).last);
  Triade* b = ir::NewTriadeInit(p, 2, ir::o_add, c, s);
  b->pos = fe->pos;
  ir::CopyParam(p, f->params[up ? 1 : 0], b->params[0], true);
  ir::CopyParam(p, f->params[up ? 0 : 1], b->params[1], true);
  b->params[1]->opFlags = 1;
  ir::SetResultNewVar(p, b);
  ControlGraph::PutTriadeLast(p, b, pre);
  Triade* odd = ir::NewTriadeInit(p, 1, ir::o_ifodd, c, s);
  odd->pos = fe->pos;
  ir::ParVarUse(p, odd->params[0], b->res);
  ControlGraph::PutTriadeLast(p, odd, pre);
  ControlGraph::NewArc(p, pre, q, 0, 0);
  std::int32_t r = ControlGraph::SplitArc(p, SuccArc(p, pre, 1));

  // R: the peeled iteration, then B = 0 leaves the loop.
  std::int32_t exit = Succ(p, l, 1);
  Triade* rGoto = Node(p, r).last;
  ControlGraph::CopyTriadesBefore(p, Node(p, l).first, fe, rGoto, -1, -1);
  ControlGraph::KillTriade(p, rGoto);
  Triade* step = ir::NewTriadeTagged(p, 2, ir::o_add, ir::tag_local, c, s);
  step->pos = fe->pos;
  step->res = i;
  ir::ParLocal(p, step->params[0], i);
  StepOne(step->params[1], c, s, up);
  ControlGraph::PutTriadeLast(p, step, r);
  Triade* last = ir::NewTriadeInit(p, 2, ir::o_ifeq, c, s);
  last->pos = fe->pos;
  ir::ParVarUse(p, last->params[0], b->res);
  ir::ParConst(last->params[1], Calc::CalcMake(0, c, s));
  ControlGraph::PutTriadeLast(p, last, r);
  ControlGraph::NewArc(p, r, exit, 0, 0);
  ControlGraph::ExchangeSuccessors(p, r);

  // L: body(i); j := i +- 1; body(j).
  Triade* j = ir::NewTriadeInit(p, 2, ir::o_add, c, s);
  j->pos = fe->pos;
  ir::ParLocal(p, j->params[0], i);
  StepOne(j->params[1], c, s, up);
  ir::SetResultNewVar(p, j);
  ControlGraph::InsertTriadeBefore(p, j, fe);
  ControlGraph::CopyTriadesBefore(p, Node(p, l).first, j, fe, i, j->res);

  // Q enters the doubled loop with a step of 2.
  ControlGraph::KillTriade(p, Node(p, q).last);
  Triade* f2 = ir::CopyTriade(p, f, 3);
  f2->res = i;
  ir::ParLocal(p, f2->params[0], i);
  ir::CopyParam(p, f->params[1], f2->params[1], true);
  ir::ParConst(f2->params[2], Calc::CalcMake(up ? 2 : -2, c, s));
  ir::ParConst(fe->params[2], Calc::CalcMake(up ? 2 : -2, c, s));
  if (c == ir::tc_int && f->params[0]->kind == ir::pk_intconst && !Calc::CalcIsNeg(f->params[0]->Value(), s))
    f2->flags |= kStartNotNegative;
  ControlGraph::PutTriadeLast(p, f2, q);

  // H: the entry test alone.
  if (Node(p, h).nSucc == 2) {
    Triade* test = ir::NewTriadeInit(p, 2, ir::o_ifle, c, s);
    test->pos = f->pos;
    ir::CopyParam(p, f->params[up ? 0 : 1], test->params[0], true);
    ir::CopyParam(p, f->params[up ? 1 : 0], test->params[1], true);
    ControlGraph::InsertTriadeBefore(p, test, f);
    p.arcs[static_cast<std::size_t>(SuccArc(p, h, 1))].flag = 0;
  } else {
    ControlGraph::AddGoto(p, h);
  }
  ControlGraph::KillTriade(p, f);
  ir::SetNormalMode(p);
}

}  // namespace

void UnrollFors(Proc& p) {
  // The doubled body reads the loop variable's next value from a
  // temporary while the local still holds the value before it: an
  // exception handler that reads the local after a trap in the second
  // copy would see the counter one step behind.  A procedure with
  // handlers keeps its loops as they are.
  for (std::int32_t n = 0; n < p.nNodes; ++n)
    if (Node(p, n).alive && Node(p, n).handlerEntry) return;
  ControlGraph::TopSort(p);
  std::vector<std::int32_t> order(p.order.begin() + p.orderStart, p.order.begin() + p.nNodes);
  for (std::int32_t l : order)
    if (Node(p, l).alive && Eligible(p, l)) UnrollForLoop(p, l);
}

}  // namespace Modify
