#include "natcomp/triadopt/ssa.h"
#include "natcomp/triadopt/tests/ProgramFixture.h"

namespace triadopt_test {

std::int32_t RandomProgram::ScalarLocal() {
  const std::int32_t all[] = {t_.p0, t_.p1, t_.a, t_.b, t_.c, t_.o, t_.m};
  return all[Pick(7)];
}

void RandomProgram::Operand(ir::Param* q) {
  if (Pick(3) == 0) t_.Const(q, Pick(25) - 5);
  else t_.Local(q, ScalarLocal());
}

void RandomProgram::Statement(std::int32_t n, bool inTry) {
  ir::Proc& p = t_.P();
  auto trapFlags = [&](ir::Triade* x) {
    if (!inTry) x->flags |= ssa::tf_outsideTry;
  };
  switch (Pick(14)) {
    case 0: {
      ir::Triade* x = t_.Def(ir::o_assign, ScalarLocal(), 1);
      Operand(x->params[0]);
      t_.Put(n, x);
      break;
    }
    case 1: {
      ir::Triade* x = t_.Def(ir::o_add, ScalarLocal(), 2);
      Operand(x->params[0]);
      Operand(x->params[1]);
      if (Pick(3) == 0) x->params[1]->opFlags = 1;
      t_.Put(n, x);
      break;
    }
    case 2: {
      const std::uint8_t ops[] = {ir::o_mul, ir::o_xor, ir::o_and, ir::o_or};
      ir::Triade* x = t_.Def(ops[Pick(4)], ScalarLocal(), 2);
      Operand(x->params[0]);
      Operand(x->params[1]);
      t_.Put(n, x);
      break;
    }
    case 3: {
      ir::Triade* v = t_.Temp(ir::o_add, 2);
      Operand(v->params[0]);
      t_.Const(v->params[1], Pick(9));
      t_.Put(n, v);
      ir::Triade* x = t_.Def(ir::o_mul, ScalarLocal(), 2);
      ir::ParVarUse(p, x->params[0], v->res);
      Operand(x->params[1]);
      t_.Put(n, x);
      break;
    }
    case 4: {  // a whole store through the address
      ir::Triade* x = t_.Plain(ir::o_storemem, 2);
      t_.Addr(x->params[0], ScalarLocal(), 0);
      Operand(x->params[1]);
      t_.Put(n, x);
      break;
    }
    case 5: {  // a partial store
      ir::Triade* x = t_.Plain(ir::o_storemem, 2, ir::tc_int, 2);
      x->params[0]->typeClass = ir::tc_ref;
      t_.Addr(x->params[0], ScalarLocal(), 2 * Pick(2));
      t_.Const(x->params[1], Pick(40000) - 20000, 2);
      t_.Put(n, x);
      break;
    }
    case 6: {  // a partial load, widened
      ir::Triade* v = t_.Temp(ir::o_loadmem, 1, ir::tc_int, 2);
      t_.Addr(v->params[0], ScalarLocal(), 2 * Pick(2));
      t_.Put(n, v);
      ir::Triade* x = t_.Def(ir::o_conv, ScalarLocal(), 1);
      x->opClass = ir::tc_int;
      x->opSize = 2;
      ir::ParVarUse(p, x->params[0], v->res);
      t_.Put(n, x);
      break;
    }
    case 7: {
      ir::Triade* x = t_.Def(ir::o_loadmem, ScalarLocal(), 1);
      t_.Addr(x->params[0], ScalarLocal(), 0);
      t_.Put(n, x);
      break;
    }
    case 8: {  // the record
      ir::Triade* s = t_.Plain(ir::o_storemem, 2);
      t_.Addr(s->params[0], t_.r, 4 * Pick(2));
      Operand(s->params[1]);
      t_.Put(n, s);
      ir::Triade* x = t_.Def(ir::o_loadmem, ScalarLocal(), 1);
      t_.Addr(x->params[0], t_.r, 4 * Pick(2));
      t_.Put(n, x);
      break;
    }
    case 9: {
      ir::Triade* x = t_.Call(interp::kObserve, 2, inTry);
      Operand(x->params[1]);
      Operand(x->params[2]);
      x->tag = ir::tag_local;
      x->res = ScalarLocal();
      t_.Put(n, x);
      break;
    }
    case 10: {
      ir::Triade* x = t_.Call(interp::kPoke, 1, inTry);
      if (Pick(3) == 0) t_.Addr(x->params[1], t_.r, 4 * Pick(2));
      else t_.Addr(x->params[1], ScalarLocal(), 0);
      ir::SetResultNewVar(p, x);
      t_.Put(n, x);
      break;
    }
    case 11: t_.Put(n, t_.Call(interp::kClobber, 0, inTry)); break;
    case 12: {
      ir::Triade* x = t_.Plain(ir::o_chkge, 2);
      Operand(x->params[0]);
      t_.Const(x->params[1], 12 + Pick(10));
      trapFlags(x);
      t_.Put(n, x);
      break;
    }
    default: {
      if (!inTry) break;
      ir::Triade* x = t_.Call(interp::kThrowIf, 1, true);
      Operand(x->params[1]);
      ir::SetResultNewVar(p, x);
      t_.Put(n, x);
      break;
    }
  }
}

void RandomProgram::End(std::int32_t n, std::int32_t nodes) {
  // The handler entry (the last node of a program with a frame) is reached
  // only from the frame's setjmp branch.
  std::int32_t reachable = try_ ? nodes - 2 : nodes - 1;
  auto target = [&] { return 1 + Pick(reachable); };
  std::int32_t kind = n >= reachable ? 0 : Pick(4);
  ir::Proc& p = t_.P();
  switch (kind) {
    case 0: {
      ir::Triade* x = t_.Plain(ir::o_ret, 1);
      Operand(x->params[0]);
      t_.Put(n, x);
      break;
    }
    case 1:
      t_.Put(n, t_.Plain(ir::o_goto, 0));
      ControlGraph::NewArc(p, n, target(), 1, 0);
      break;
    default: {
      ir::Triade* x = t_.Plain(kind == 2 ? ir::o_ifle : ir::o_ifeq, 2);
      Operand(x->params[0]);
      Operand(x->params[1]);
      t_.Put(n, x);
      std::int32_t first = target();
      ControlGraph::NewArc(p, n, first, 1, 0);
      ControlGraph::NewArc(p, n, Pick(4) == 0 ? first : target(), 1, 0);
      break;
    }
  }
}

void RandomProgram::Build(std::int32_t nodes) {
  ir::Proc& p = t_.P();
  for (std::int32_t i = 0; i < nodes; ++i) ControlGraph::AddNode(p);
  // The entry gives every own scalar and the record a value.
  for (std::int32_t l : {t_.a, t_.b, t_.c, t_.m}) {
    ir::Triade* x = t_.Def(ir::o_assign, l, 1);
    t_.Const(x->params[0], l);
    t_.Put(0, x);
  }
  for (std::int32_t off : {0, 4}) {
    ir::Triade* s = t_.Plain(ir::o_storemem, 2);
    t_.Addr(s->params[0], t_.r, off);
    t_.Const(s->params[1], 100 + off);
    t_.Put(0, s);
  }
  std::int32_t handler = -1;
  if (try_) {
    // An exception frame: setjmp answers 0 and the body runs; a throw comes
    // back answering 1 and the handler runs.
    handler = nodes - 1;
    ir::Triade* sj = t_.Call(interp::kSetjmp, 0, true);
    ir::SetResultNewVar(p, sj);
    t_.Put(0, sj);
    ir::Triade* br = t_.Plain(ir::o_ifeq, 2);
    ir::ParVarUse(p, br->params[0], sj->res);
    t_.Const(br->params[1], 0);
    t_.Put(0, br);
    ControlGraph::NewArc(p, 0, 1, 1, 0);
    ControlGraph::NewArc(p, 0, handler, 1, 0);
    p.nodes[static_cast<std::size_t>(handler)].handlerEntry = true;
  } else {
    t_.Put(0, t_.Plain(ir::o_goto, 0));
    ControlGraph::NewArc(p, 0, 1, 1, 0);
  }
  for (std::int32_t n = 1; n < nodes; ++n) {
    bool inTry = try_ && n != handler;
    for (std::int32_t k = Pick(4); k >= 0; --k) Statement(n, inTry);
    End(n, nodes);
  }
}

}  // namespace triadopt_test
