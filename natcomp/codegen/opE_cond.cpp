// Conditions as compare-and-branch triads, boolean values as a join of two
// branches, and conditional expressions.
//
// A branch triad ends its node with two arcs: the first is taken when the
// relation holds between operands 0 and 1, the second when it does not.
// Only o_ifeq and o_ifle exist; every other relation exchanges the
// operands and/or the arcs.
#include <array>
#include <cstdint>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/util/Fail.h"

namespace opE {

namespace {

using opDef::rq_address;
using opDef::rq_target;

// Keeps the procedure's statement depth raised while a condition is translated.
class DepthBracket {
public:
  explicit DepthBracket(ir::Proc& proc) : proc_(proc) { ++proc_.stmtDepth; }
  ~DepthBracket() { --proc_.stmtDepth; }
  DepthBracket(const DepthBracket&) = delete;
  DepthBracket& operator=(const DepthBracket&) = delete;

private:
  ir::Proc& proc_;
};

bool IsConstTypeMode(std::uint8_t m) { return m == pcK::ty_ZZ || m == pcK::ty_RR || m == pcK::ty_CC; }

bool IsFloatCompareMode(std::uint8_t m) {
  return m == pcK::ty_real || m == pcK::ty_longreal || m == pcK::ty_ld_real || m == pcK::ty_RR;
}

// Modes from ty_real to ty_CC: floating and complex.
bool UsesFloat(std::uint8_t m) { return m >= pcK::ty_real && m <= pcK::ty_CC; }

void TwoArcs(ir::Proc& proc, std::int32_t first, std::int32_t second) {
  std::int32_t n = proc.currentNode;
  ControlGraph::NewArc(proc, n, first, 1, 0);
  ControlGraph::NewArc(proc, n, second, 1, 0);
}

// The value compared with FALSE: equal goes to F.
void ValueTest(ir::Proc& proc, node_rec* node, std::int32_t t, std::int32_t f) {
  ir::Arg v;
  gen_value(proc, node, 0, v);
  ir::Triade* b = opDef::new_typed_triad(proc, 2, ir::o_ifeq, node->type);
  b->pos = node->pos;
  ir::ParFromArg(proc, b->params[0], &v);
  ir::ParConst(b->params[1], Calc::CalcMake(0, b->opClass, b->opSize));
  ControlGraph::PutTriade(proc, b);
  TwoArcs(proc, f, t);
  ControlGraph::FinishNode(proc);
}

void CompareBranch(ir::Proc& proc, node_rec* node, std::uint8_t op, bool swap, bool exchange, struct_rec* type,
                   std::int32_t t, std::int32_t f) {
  if (UsesFloat(type->mode)) proc.usesFloat = true;
  NC_ASSERT_CODE(opDef::is_register_type(type), nc::kAssertBackEnd);
  ir::Arg l, r;
  gen_operands(proc, node, l, r);
  ir::Triade* b = nullptr;
  if (pcK::IsFakeObjectType(node->l->type) && pcK::IsFakeObjectType(node->r->type)) {
    gen_cast_triad(proc, node->pos, l, ir::tc_int, 8, ir::tc_ref, 4);
    gen_cast_triad(proc, node->pos, r, ir::tc_int, 8, ir::tc_ref, 4);
    b = ir::NewTriadeInit(proc, 2, op, ir::tc_ref, 4);
  } else {
    b = opDef::new_typed_triad(proc, 2, op, type);
  }
  b->pos = node->pos;
  ir::ParFromArg(proc, b->params[0], &l);
  ir::ParFromArg(proc, b->params[1], &r);
  ControlGraph::PutTriade(proc, b);
  TwoArcs(proc, t, f);
  if (swap) ir::SwapParams(proc, b->params[0], b->params[1]);
  if (IsFloatCompareMode(type->mode) && (((node->nflags & nf_unordered) != 0) != exchange)) b->flags |= tf_floatSense;
  if (exchange) ControlGraph::ExchangeSuccessors(proc, proc.currentNode);
  ControlGraph::FinishNode(proc);
}

void EqualityBranch(ir::Proc& proc, node_rec* node, bool inequality, struct_rec* type, std::int32_t t,
                    std::int32_t f) {
  std::uint8_t m = type->mode;
  NC_ASSERT_CODE(m != pcK::ty_complex && m != pcK::ty_lcomplex && m != pcK::ty_CC && m != pcK::ty_set,
                 nc::kAssertBackEnd);
  // Equality of values that are not register-sized (a block compare) never
  // comes from Java classes and has no run-time routine: rejected.
  NC_ASSERT_CODE(opDef::is_register_type(type), nc::kAssertBackEnd);
  CompareBranch(proc, node, ir::o_ifeq, false, inequality, type, t, f);
}

void BinaryCond(ir::Proc& proc, node_rec* node, std::int32_t t, std::int32_t f) {
  struct_rec* type = compare_operand_type(node);
  switch (node->sub) {
    case pcK::sb_cand: {
      std::int32_t m = ControlGraph::AddNode(proc);
      gen_cond(proc, node->l, m, f);
      proc.currentNode = m;
      gen_cond(proc, node->r, t, f);
      break;
    }
    case pcK::sb_cor: {
      std::int32_t m = ControlGraph::AddNode(proc);
      gen_cond(proc, node->l, t, m);
      proc.currentNode = m;
      gen_cond(proc, node->r, t, f);
      break;
    }
    case pcK::sb_xor:
      NC_ASSERT_CODE(type->mode == pcK::ty_boolean, nc::kAssertBackEnd);
      EqualityBranch(proc, node, true, type, t, f);
      break;
    case pcK::sb_and:
    case pcK::sb_or:
      NC_ASSERT_CODE(type->mode == pcK::ty_boolean, nc::kAssertBackEnd);
      ValueTest(proc, node, t, f);
      break;
    case pcK::sb_asand:
    case pcK::sb_asor:
    case pcK::sb_asxor:
      // A compound assignment of a boolean (b &= c): its value, the
      // variable's new value, decides.
      NC_ASSERT_CODE(node->type->mode == pcK::ty_boolean, nc::kAssertBackEnd);
      ValueTest(proc, node, t, f);
      break;
    case pcK::sb_equ:
    case pcK::sb_neq: EqualityBranch(proc, node, node->sub == pcK::sb_neq, type, t, f); break;
    case pcK::sb_leq: NC_ASSERT_CODE(type->mode != pcK::ty_set, nc::kAssertBackEnd);
      CompareBranch(proc, node, ir::o_ifle, false, false, type, t, f);
      break;
    case pcK::sb_geq: NC_ASSERT_CODE(type->mode != pcK::ty_set, nc::kAssertBackEnd);
      CompareBranch(proc, node, ir::o_ifle, true, false, type, t, f);
      break;
    case pcK::sb_gtr: CompareBranch(proc, node, ir::o_ifle, false, true, type, t, f); break;
    case pcK::sb_lss: CompareBranch(proc, node, ir::o_ifle, true, true, type, t, f); break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void UnaryCond(ir::Proc& proc, node_rec* node, std::int32_t t, std::int32_t f) {
  switch (node->sub) {
    case pcK::su_not: gen_cond(proc, node->l, f, t); break;
    case pcK::su_odd: {
      ir::Arg v;
      gen_value(proc, nc::Nil(node->l), 0, v);
      ir::Triade* b = opDef::new_typed_triad(proc, 1, ir::o_ifodd, node->l->type);
      b->pos = node->pos;
      ir::ParFromArg(proc, b->params[0], &v);
      ControlGraph::PutTriade(proc, b);
      TwoArcs(proc, t, f);
      ControlGraph::FinishNode(proc);
      break;
    }
    case pcK::su_conv:
    case pcK::su_cast: ValueTest(proc, node, t, f); break;
    case pcK::su_is:
      gen_type_test_cond(proc, node, t, f);
      ControlGraph::FinishNode(proc);
      break;
    case pcK::su_method_is:
      gen_method_is_cond(proc, node, t, f);
      ControlGraph::FinishNode(proc);
      break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

}  // namespace

void gen_cond(ir::Proc& proc, node_rec* node, std::int32_t t, std::int32_t f) {
  DepthBracket depth(proc);
  switch (nc::Nil(node)->mode) {
    case pcK::nd_var:
    case pcK::nd_sproc:
    case pcK::nd_field:
    case pcK::nd_index:
    case pcK::nd_deref:
    case pcK::nd_value:
    case pcK::nd_replace:
    case pcK::nd_call:
    case pcK::nd_assign:
    case pcK::nd_if: ValueTest(proc, node, t, f); break;
    case pcK::nd_unary: UnaryCond(proc, node, t, f); break;
    case pcK::nd_binary: BinaryCond(proc, node, t, f); break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
  NC_ASSERT_CODE(proc.currentNode == ir::kNoNode, nc::kAssertBackEnd);
}

struct_rec* compare_operand_type(node_rec* node) {
  struct_rec* lt = nc::Nil(nc::Nil(node->l)->type);
  if (!IsConstTypeMode(lt->mode)) return lt;
  struct_rec* rt = nc::Nil(nc::Nil(node->r)->type);
  NC_ASSERT_CODE(!IsConstTypeMode(rt->mode), nc::kAssertBackEnd);
  return rt;
}

void gen_bool_value(ir::Proc& proc, node_rec* node, bool inverted, ir::Arg& res) {
  std::int32_t a = ControlGraph::AddNode(proc);
  std::int32_t b = ControlGraph::AddNode(proc);
  if (inverted) gen_cond(proc, node, b, a);
  else gen_cond(proc, node, a, b);
  join_bool_value(proc, node->pos, a, b, res);
}

void join_bool_value(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t a, std::int32_t b, ir::Arg& res) {
  std::int32_t j = ControlGraph::AddNode(proc);
  ControlGraph::SwitchNode(proc, a);
  ControlGraph::GenGoto(proc, j);
  ControlGraph::SwitchNode(proc, b);
  ControlGraph::GenGoto(proc, j);
  ControlGraph::SwitchNode(proc, j);
  std::array<ir::Arg, 2> values;
  ir::ArgOfConst(&values[0], Calc::CalcMake(1, ir::tc_int, 1));
  ir::ArgOfConst(&values[1], Calc::CalcMake(0, ir::tc_int, 1));
  gen_fi(proc, pos, 2, ir::tc_int, 1, values, res);
}

void gen_cond_expr(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  NC_ASSERT_CODE(nc::Nil(node->type)->mode != pcK::ty_void, nc::kAssertBackEnd);
  std::int32_t t = ControlGraph::AddNode(proc);
  std::int32_t f = ControlGraph::AddNode(proc);
  std::int32_t j = ControlGraph::AddNode(proc);
  std::uint8_t cls = 0, size = 0;
  bool memory = false;
  if ((flags & (rq_address | rq_target)) != 0) {
    cls = ir::tc_ref;
    size = 4;
    if ((flags & rq_target) != 0) {
      flags = (flags | rq_address) & ~rq_target;
      memory = true;
    }
  } else {
    opDef::type_info(node->type, cls, size);
  }
  node_rec* values = nc::Nil(node->r);
  gen_cond(proc, node->l, t, f);

  std::array<ir::Arg, 2> arms;
  std::array<bool, 2> counts{false, false};
  const std::array<std::int32_t, 2> starts{t, f};
  const std::array<node_rec*, 2> exprs{values->l, values->r};
  for (std::size_t i = 0; i < 2; ++i) {
    proc.currentNode = starts[i];
    gen_value(proc, nc::Nil(exprs[i]), flags, arms[i]);
    if (proc.currentNode != ir::kNoNode) {
      counts[i] = arms[i].kind != ir::pk_none;
      fi_operand(proc, arms[i]);
      ControlGraph::GenGoto(proc, j);
    }
  }
  proc.currentNode = j;
  if (counts[0] && counts[1]) gen_fi(proc, node->pos, 2, cls, size, arms, res);
  else if (counts[0]) res = arms[0];
  else if (counts[1]) res = arms[1];
  else if ((flags & rq_address) != 0) ir::ArgOfZero(&res);
  else default_value_arg(node->type, res);
  if (memory) res.argFlags |= opDef::af_storeThrough;
}

void fi_operand(ir::Proc& proc, ir::Arg& a) {
  if (a.kind != ir::pk_local || !ir::LocalHasFlag10(proc, a.index)) return;
  const ir::LocalType& e = proc.locals[static_cast<std::size_t>(a.index)];
  ir::Triade* t = ir::NewTriadeInit(proc, 1, ir::o_assign, e.typeClass, static_cast<std::uint8_t>(e.size));
  ir::ParFromArg(proc, t->params[0], &a);
  ir::SetResultNewVar(proc, t);
  ControlGraph::PutTriade(proc, t);
  ir::ArgOfVar(proc, &a, t->res);
}

}  // namespace opE
