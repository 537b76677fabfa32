#include "natcomp/x86/PrepGen.h"

#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/PassTable.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/Options.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace PrepGen {

using ir::Param;
using ir::Proc;
using ir::Triade;

PrepGen_IDB_Rec* hook = nullptr;

namespace {

constexpr std::uint64_t tf_copyMark = 1ull << 13;   // copied from an o_copy to its pieces
constexpr std::uint64_t tf_outsideTry = 1ull << 18;

bool IsVarUse(const Param* q) { return q->kind == ir::pk_var; }

Triade* DefOf(const Proc& p, const Param* q) { return p.vars[static_cast<std::size_t>(q->index)].def; }

// ---------------------------------------------------------------------------
// The walks

// Visits every triad of the reachable nodes, nodes in reverse postorder and
// triads in list order.  The next triad is read before the visit, so a
// visitor may delete its triad; triads it puts in front of it are not
// visited by the same walk.
template <class Visit>
void ForEachTriade(Proc& p, Visit visit) {
  p.orderValid = false;
  ControlGraph::TopSort(p);
  std::vector<std::int32_t> rpo(p.order.begin() + p.orderStart, p.order.begin() + p.nNodes);
  for (std::int32_t n : rpo)
    for (Triade* t = p.nodes[static_cast<std::size_t>(n)].first; t != nullptr;) {
      Triade* next = t->next;
      visit(t);
      t = next;
    }
}

// ---------------------------------------------------------------------------
// Operations with two operands

// A new triad like t (flags, classes, sizes, position, access sets) with k
// operands and a new variable as its result, placed by the hook.
Triade* Piece(Proc& p, Triade* t, std::int32_t k, std::uint8_t op) {
  Triade* c = ir::CopyTriade(p, t, k);
  c->op = op;
  ir::SetResultNewVar(p, c);
  return c;
}

// o_add, o_mul, o_and, o_or, o_xor with any number of operands become a
// left-to-right chain of two-operand triads ending in t itself; subtracted
// o_add operands become o_sub and o_neg.
void SplitToBinary(Proc& p, Triade* t) {
  std::int32_t n = t->params.size();
  if (n == 0 || (n == 1 && t->params[0]->opFlags != 1)) return;
  Param* p0 = t->params[0];
  if (p0->opFlags == 1) {
    if (n == 1) {
      t->op = ir::o_neg;
      p0->opFlags = 0;
      return;
    }
    Param* p1 = t->params[1];
    if (p1->opFlags != 1) {
      ir::SwapParams(p, p0, p1);  // -a + b = b - a
    } else {
      // -a - b: c = -a; then c - b
      Triade* c = Piece(p, t, 1, ir::o_neg);
      ir::MoveParam(p, p0, c->params[0]);
      hook->InsertTriade(p, c, t);
      ir::ParVarUse(p, p0, c->res);
    }
  }
  if (n == 2) {
    Param* p1 = t->params[1];
    if (p1->opFlags == 1) {
      t->op = ir::o_sub;
      p1->opFlags = 0;
    }
    return;
  }
  auto opFor = [&](const Param* q) { return q->opFlags == 1 ? std::uint8_t{ir::o_sub} : t->op; };
  Triade* c = Piece(p, t, 2, opFor(t->params[1]));
  ir::MoveParam(p, t->params[0], c->params[0]);
  ir::MoveParam(p, t->params[1], c->params[1]);
  hook->InsertTriade(p, c, t);
  std::int32_t acc = c->res;
  for (std::int32_t i = 2; i <= n - 2; ++i) {
    Triade* d = Piece(p, t, 2, opFor(t->params[i]));
    ir::ParVarUse(p, d->params[0], acc);
    ir::MoveParam(p, t->params[i], d->params[1]);
    hook->InsertTriade(p, d, t);
    acc = d->res;
  }
  Param* last = t->params[n - 1];
  std::uint8_t op = opFor(last);
  ir::ParamArray old = t->params;
  t->params = ir::NewParams(p, 2, t);
  ir::ParVarUse(p, t->params[0], acc);
  ir::MoveParam(p, old[n - 1], t->params[1]);
  t->op = op;
}

// o_bic (x, m1, m2, ...) = x AND NOT m1 AND NOT m2 ...: the masks are
// complemented in place (constants) or by an xor with all ones.
void ComplementMaskOperands(Proc& p, Triade* t) {
  std::uint8_t cls = t->resClass, size = t->resSize;
  for (std::int32_t i = 1; i < t->params.size(); ++i) {
    Param* q = t->params[i];
    if (q->kind == ir::pk_intconst) {
      q->val = Calc::CalcUnaryOp(pcK::su_compl, cls, size, q->Value());
      continue;
    }
    Triade* x = ir::NewTriadeTagged(p, 2, ir::o_xor, ir::tag_var, cls, size);
    x->pos = t->pos;
    ir::SetResultNewVar(p, x);
    ir::CopyParam(p, q, x->params[0], true);
    pcK::value_rec* ones = cls == ir::tc_int ? Calc::CalcNewInt(-1, size) : Calc::CalcMaxOf(ir::tc_unsigned, size);
    ir::ParConst(x->params[1], ones);
    ControlGraph::InsertTriadeBefore(p, x, t);
    ir::ReleaseVarUse(p, q);
    ir::ParVarUse(p, q, x->res);
  }
  t->op = hook->MaskOp();
}

// ---------------------------------------------------------------------------
// Block copies

// dst := the address src + offset, for a piece of a copy.  An address
// operand takes the offset itself; anything else gets an addition of its
// own in front of dst's triad.
void OffsetAddress(Proc& p, Param* src, Param* dst, std::int32_t offset) {
  if (src->kind == ir::pk_addr) {
    ir::CopyParam(p, src, dst, true);
    dst->offset += offset;
    return;
  }
  if (offset == 0) {
    ir::CopyParam(p, src, dst, true);
    return;
  }
  Triade* a = ir::NewTriadeTagged(p, 2, ir::o_add, ir::tag_var, ir::tc_ref, 4);
  a->pos = src->triade != nullptr ? src->triade->pos : xiEnv::nullPos;
  ir::SetResultNewVar(p, a);
  ir::CopyParam(p, src, a->params[0], true);
  ir::ParConst(a->params[1], Calc::CalcNewInt(offset, 4));
  ControlGraph::InsertTriadeBefore(p, a, dst->triade);
  ir::ParVarUse(p, dst, a->res);
}

std::int32_t LoadPiece(Proc& p, Triade* t, std::int32_t offset, std::uint8_t size) {
  Triade* l = ir::NewTriadeTagged(p, 1, ir::o_loadmem, ir::tag_var, ir::tc_unsigned, size);
  l->pos = t->pos;
  ir::SetResultNewVar(p, l);
  ControlGraph::InsertTriadeBefore(p, l, t);
  OffsetAddress(p, t->params[0], l->params[0], offset);
  l->readSet = BitVect::BitVectCopyIn(&p.setHeap, t->readSet);
  return l->res;
}

Triade* NewStorePiece(Proc& p, Triade* t, std::int32_t offset, std::uint8_t size) {
  Triade* s = ir::NewTriadeInit(p, 2, ir::o_storemem, ir::tc_unsigned, size);
  s->pos = t->pos;
  ControlGraph::InsertTriadeBefore(p, s, t);
  OffsetAddress(p, t->params[1], s->params[0], offset);
  s->writeSet = BitVect::BitVectCopyIn(&p.setHeap, t->writeSet);
  return s;
}

void StorePiece(Proc& p, Triade* t, std::int32_t offset, std::uint8_t size, std::int32_t v) {
  Triade* s = NewStorePiece(p, t, offset, size);
  s->flags |= t->flags & tf_copyMark;
  ir::ParVarUse(p, s->params[1], v);
}

void StoreConstPiece(Proc& p, Triade* t, std::int32_t offset, std::uint8_t size, std::uint32_t value) {
  Triade* s = NewStorePiece(p, t, offset, size);
  ir::ParConst(s->params[1], Calc::CalcNewCard(value, size));
}

// A copy of a constant count of at most 20 bytes becomes pieces of 4, 2 and
// 1 bytes; from a global whose bytes are known, stores of constants.
void ExpandCopy(Proc& p, Triade* t) {
  Param* src = t->params[0];
  Param* dst = t->params[1];
  Param* len = t->params[2];
  if (len->kind != ir::pk_intconst) return;
  std::uint32_t count = Calc::CalcToCard(len->Value(), 8);
  if (!hook->InlineCountOK(t, count)) return;
  for (Param* q : {src, dst})
    if (q->kind == ir::pk_addr && q->index != ir::kNoLocal && q->index < p.nLocals)
      p.locals[static_cast<std::size_t>(q->index)].needsSlot = true;
  std::int32_t offset = 0;
  std::uint32_t remaining = count;
  pcK::object_rec* data = src->kind == ir::pk_addr && src->index != ir::kNoLocal && src->index < p.nLocals
                              ? p.locals[static_cast<std::size_t>(src->index)].obj
                              : nullptr;
  bool known = data != nullptr && CodeDef::ObjectSegmentWithoutFixups(data);
  for (std::uint8_t size : {4, 2, 1})
    while (remaining >= size) {
      if (known) {
        std::uint32_t value = 0;
        for (std::int32_t i = 0; i < size; ++i)
          value |= static_cast<std::uint32_t>(CodeDef::GetObjectSegmentByte(data, src->offset + offset + i)) << (8 * i);
        StoreConstPiece(p, t, offset, size, value);
      } else {
        StorePiece(p, t, offset, size, LoadPiece(p, t, offset, size));
      }
      offset += size;
      remaining -= size;
    }
  ControlGraph::KillTriade(p, t);
}

// ---------------------------------------------------------------------------
// Loads and stores of locals

void LowerLoad(Triade* t) {
  Param* q = t->params[0];
  ir::ParAddr(q, q->index, 0);
  t->op = ir::o_loadmem;
}

void LowerStore(Proc& p, Triade* t) {
  ir::ParamArray old = t->params;
  t->params = ir::NewParams(p, 2, t);
  ir::ParAddr(t->params[0], t->res, 0);
  ir::MoveParam(p, old[0], t->params[1]);
  t->op = ir::o_storemem;
  t->tag = ir::tag_none;
  t->res = 0;
}

// An operand with no definition on any path that reaches it is a local read
// on a path that cannot run (a verified method assigns every local before it
// reads it), such as an arm of a finally's exit dispatch that no exit takes,
// left in place when the optimiser, which drops such reads, does not run.
// Any value will do: it reads as a zero of the type its triad takes there,
// the instruction selection having no form for an absent value but in the
// copies where paths meet and in a store, which leaves memory as it was.
void DefineAbsentOperands(Triade* t) {
  if (t->op == ir::o_fi || t->op == ir::o_store || t->op == ir::o_storemem) return;
  for (std::int32_t k = 0; k < static_cast<std::int32_t>(t->params.size()); ++k) {
    Param* q = t->params[static_cast<std::size_t>(k)];
    if (q->kind != ir::pk_none) continue;
    std::uint8_t size = ir::ParamSizeNeeded(t, k);
    pcK::value_rec* zero = nullptr;
    switch (ir::ParamTypeNeeded(t, k)) {
      case ir::tc_int: zero = Calc::CalcInt(0, size); break;
      case ir::tc_unsigned: zero = Calc::CalcCard(0, size); break;
      case ir::tc_float: zero = Calc::CalcRealConst(0.0, size); break;
      case ir::tc_ref: zero = size == 4 ? Calc::CalcZero() : nullptr; break;
      default: break;
    }
    if (zero != nullptr) ir::ParConst(q, zero);
  }
}

void PrepareOperations(Proc& p, Triade* t) {
  DefineAbsentOperands(t);
  if (hook->HandlesOp(t->op)) return;
  switch (t->op) {
    case ir::o_add:
    case ir::o_mul:
    case ir::o_and:
    case ir::o_or:
    case ir::o_xor: SplitToBinary(p, t); break;
    case ir::o_bic:
      ComplementMaskOperands(p, t);
      SplitToBinary(p, t);
      break;
    case ir::o_copy:
      if (!p.reducedOpt) ExpandCopy(p, t);
      break;
    case ir::o_ret:
      if (!t->params.empty()) t->op = ir::o_retval;
      break;
    case ir::o_load: LowerLoad(t); break;
    case ir::o_store: LowerStore(p, t); break;
    case ir::o_barrier: ControlGraph::KillTriade(p, t); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Run-time routines

void ReplaceByRuntimeCall(Proc& p, Triade* t, std::int32_t routine, std::int32_t arity) {
  NC_ASSERT_CODE(arity == 1 || arity == 2, nc::kAssertBackEnd);
  Triade* c = opE::call_std(p, t->pos, routine, false);
  // The call runs where t ran: inside or outside the try regions as t.
  c->flags = (c->flags & ~tf_outsideTry) | (t->flags & tf_outsideTry);
  ir::CopyParam(p, t->params[0], c->params[1], true);
  if (arity == 2) ir::CopyParam(p, t->params[1], c->params[2], true);
  if (t->tag == ir::tag_var) ir::SetVarDef(p, t->res, c);
  ControlGraph::InsertTriadeBefore(p, c, t);
  t->tag = ir::tag_none;
  ControlGraph::KillTriade(p, t);
}

void LowerToRuntime(Proc& p, Triade* t) {
  if (hook->HandlesOp(t->op) || t->resSize != 8) return;
  if (t->resClass == ir::tc_int || t->resClass == ir::tc_unsigned) {
    switch (t->op) {
      case ir::o_add: ReplaceByRuntimeCall(p, t, rt_ladd, 2); break;
      case ir::o_sub: ReplaceByRuntimeCall(p, t, rt_lsub, 2); break;
      case ir::o_mul: ReplaceByRuntimeCall(p, t, rt_lmul, 2); break;
      case ir::o_slash: ReplaceByRuntimeCall(p, t, rt_ldiv, 2); break;
      case ir::o_rem: ReplaceByRuntimeCall(p, t, rt_lrem, 2); break;
      case ir::o_shl: ReplaceByRuntimeCall(p, t, rt_lshl, 2); break;
      case ir::o_sar: ReplaceByRuntimeCall(p, t, rt_lshr, 2); break;
      case ir::o_shr: ReplaceByRuntimeCall(p, t, rt_lushr, 2); break;
      case ir::o_neg: ReplaceByRuntimeCall(p, t, rt_lneg, 1); break;
      case ir::o_abs: ReplaceByRuntimeCall(p, t, rt_labs, 1); break;
      case ir::o_rol:
      case ir::o_ror: NC_FAIL(nc::kAssertBackEnd);
      default: break;
    }
  } else if (t->resClass == ir::tc_float) {
    switch (t->op) {
      case ir::o_pow: ReplaceByRuntimeCall(p, t, rt_pow, 2); break;
      case ir::o_exp: ReplaceByRuntimeCall(p, t, rt_exp, 1); break;
      case ir::o_asin: ReplaceByRuntimeCall(p, t, rt_asin, 1); break;
      case ir::o_acos: ReplaceByRuntimeCall(p, t, rt_acos, 1); break;
      case ir::o_ceil: ReplaceByRuntimeCall(p, t, rt_ceil, 1); break;
      case ir::o_floor: ReplaceByRuntimeCall(p, t, rt_floor, 1); break;
      default: break;
    }
  }
}

// ---------------------------------------------------------------------------
// Calls

bool IsNilCheckOf(const Triade* x, const Param* q) {
  return x->op == ir::o_chknil && !x->params.empty() && ir::ParamsEqual(x->params[0], q, x->opClass, x->opSize);
}

// Whether a push may move above x.
bool PushPasses(const Triade* x, const Triade* def, const Param* q) {
  if (x == def) return false;
  switch (x->op) {
    case ir::o_fi:
    case ir::o_call:
    case ir::o_unk38:
    case ir::o_alloca:
    case ir::o_push: return false;
    default: return !IsNilCheckOf(x, q);
  }
}

bool Strict() { return (opAttrs::target.option_word & Options::kStrictIr) != 0; }

// The class and size of the push of argument k: the prototype's parameter
// when it has a fixed type, else the argument's own (a 4-byte real goes as
// an 8-byte one).
void PushType(const Proc& p, const Triade* c, const Param* q, std::int32_t k, std::uint8_t& cls, std::uint8_t& size) {
  const Triade* d = IsVarUse(q) ? DefOf(p, q) : nullptr;
  opProcs::Proto_rec* proto = c->proto != ir::kNoProto && c->proto >= 0 ? opProcs::proto(c->proto) : nullptr;
  if (proto != nullptr && k < proto->nParams && proto->protoParams[static_cast<std::size_t>(k)].pkind != 9) {
    const opProcs::param& par = proto->protoParams[static_cast<std::size_t>(k)];
    cls = par.typeClass;
    size = par.size;
    if (Strict()) {
      if (d != nullptr) {
        NC_ASSERT_CODE(d->resSize == size, nc::kAssertBackEnd);
        NC_ASSERT_CODE(d->resClass == cls, nc::kAssertBackEnd);
      } else if (q->kind == ir::pk_intconst || q->kind == ir::pk_realconst) {
        NC_ASSERT_CODE(q->size == size, nc::kAssertBackEnd);
        NC_ASSERT_CODE(q->typeClass == cls, nc::kAssertBackEnd);
      }
    }
    return;
  }
  if (q->kind == ir::pk_realconst || (d != nullptr && d->resClass == ir::tc_float)) {
    cls = ir::tc_float;
    size = 8;
  } else if ((q->kind == ir::pk_intconst && q->size == 8) || (d != nullptr && d->resSize == 8)) {
    cls = ir::tc_int;
    size = 8;
  } else {
    std::uint8_t own = d != nullptr ? d->resSize : q->size;
    NC_ASSERT_CODE(own == 4, nc::kAssertBackEnd);
    cls = d != nullptr ? d->resClass : q->typeClass;
    size = 4;
  }
}

// Argument q of call c becomes a push in front of the call, moved up the
// node as far as it may go.
void PushArgument(Proc& p, Param* q, bool first, bool lastMark) {
  Triade* c = q->triade;
  const Triade* d = nullptr;
  if (IsVarUse(q) && DefOf(p, q) != nullptr && DefOf(p, q)->node == c->node) d = DefOf(p, q);
  Triade* w = c;
  while (w->prev != nullptr && PushPasses(w->prev, d, q)) w = w->prev;
  Triade* s = ir::NewTriadeTagged(p, 1, ir::o_push, ir::tag_none, ir::tc_void, 0);
  if (first) {
    std::uint64_t marks = c->flags & (tf_stackAdjust1 | tf_stackAdjust2);
    s->flags |= marks;
    c->flags &= ~marks;
  }
  if (lastMark) s->flags |= tf_lastArgMark;
  s->proto = c->proto;
  s->pos = c->pos;
  std::int32_t k = q->paramNo - 1;
  s->aux1 = k;
  PushType(p, c, q, k, s->opClass, s->opSize);
  ir::MoveParam(p, q, s->params[0]);
  ControlGraph::InsertTriadeBefore(p, s, w);
}

void PrepareCalls(Proc& p, Triade* t) {
  if (hook->HandlesOp(t->op)) hook->LowerOp(p, t);
  else if (t->op == ir::o_call) hook->PrepareCallArgs(p, t);
}

}  // namespace

// ---------------------------------------------------------------------------
// The hook's defaults

void PrepGen_IDB_Rec::Finish(Proc&) {}

void PrepGen_IDB_Rec::LowerOp(Proc&, Triade*) { NC_FAIL(nc::kAssertBackEnd); }

bool PrepGen_IDB_Rec::HandlesOp(std::uint8_t) { return false; }

std::uint8_t PrepGen_IDB_Rec::MaskOp() { return ir::o_and; }

bool PrepGen_IDB_Rec::InlineCountOK(Triade*, std::uint32_t count) { return count <= 20; }

void PrepGen_IDB_Rec::PrepareCallArgs(Proc& p, Triade* c) {
  std::int32_t n = c->params.size();
  if (n <= 1) return;
  std::uint8_t lang = c->proto != ir::kNoProto && c->proto >= 0 ? opProcs::proto_lang(c->proto) : 0;
  bool lastToFirst = lang <= 9 && lang != 6;
  if (lastToFirst) {
    for (std::int32_t i = n - 1; i >= 1; --i)
      PushArgument(p, c->params[i], i == n - 1, (c->flags & tf_lastArgMark) != 0 && i == 1);
  } else {
    NC_ASSERT_CODE((c->flags & tf_lastArgMark) == 0, nc::kAssertBackEnd);
    for (std::int32_t i = 1; i < n; ++i) PushArgument(p, c->params[i], i == 1, false);
  }
  ir::ParamArray old = c->params;
  c->params = ir::NewParams(p, 1, c);
  ir::MoveParam(p, old[0], c->params[0]);
}

void PrepGen_IDB_Rec::InsertTriade(Proc& p, Triade* t, Triade* before) {
  if (Options::option_state("moveinsert") != 1) {
    ControlGraph::InsertTriadeBefore(p, t, before);
    return;
  }
  // The triad after the last definition, in before's node, of a variable
  // that t reads.
  Triade* place = nullptr;
  for (Param* q : t->params) {
    if (!IsVarUse(q)) continue;
    Triade* d = DefOf(p, q);
    if (d == nullptr || d->node != before->node || d->next == nullptr) continue;
    if (place == nullptr || ControlGraph::TriadeDominates(p, place, d->next)) place = d->next;
  }
  if (place == nullptr) {
    ControlGraph::InsertTriadeBefore(p, t, before);
    return;
  }
  while (place != before &&
         (place->op == ir::o_fi || place->op == ir::o_unk38 || place->op == ir::o_unk52))
    place = place->next;
  // Never above a call: walking back from before, the first call met takes
  // t right behind it.
  for (Triade* x = before; x != nullptr; x = x->prev) {
    if (x->op == ir::o_call) {
      ControlGraph::InsertTriadeAfter(p, t, x);
      return;
    }
    if (x == place) {
      ControlGraph::InsertTriadeBefore(p, t, x);
      return;
    }
  }
  ControlGraph::InsertTriadeBefore(p, t, before);
}

void Prepare(Proc& p) {
  nc::Nil(hook);
  ForEachTriade(p, [&](Triade* t) { PrepareOperations(p, t); });
  ForEachTriade(p, [&](Triade* t) { LowerToRuntime(p, t); });
  ForEachTriade(p, [&](Triade* t) { PrepareCalls(p, t); });
  hook->Finish(p);
}

void Init() {
  NC_INIT_ONCE();
  ir::Init();
  ControlGraph::Init();
  opProcs::Init();
  opE::Init();
  CodeDef::InitModule();
  Options::Init();
  Calc::Init();
  hook = nc::New<PrepGen_IDB_Rec>();
  PassTable::Install(PassTable::passes.PrepGenPrepare, Prepare);
}

}  // namespace PrepGen
