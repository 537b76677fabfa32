// Arithmetic, logical and shift operators, increments and compound
// assignments, and the small two-operand builders that index arithmetic and
// allocation use too.
#include <cstdint>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/RunTimeLayout.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/util/Fail.h"

namespace opE {

namespace {

using opDef::rq_address;
using opDef::rq_complement;
using opDef::rq_target;

// The opcode of an operator sub-mode and the flag byte of its operand 1
// (1: subtracted); opcode 0 for sub-modes without a triad.
struct OperatorForm {
  std::uint8_t op = 0;
  std::uint8_t negate = 0;
};

OperatorForm FormOf(std::uint8_t sub) {
  switch (sub) {
    case pcK::sb_plus:
    case pcK::sb_pre_inc:
    case pcK::sb_post_inc:
    case pcK::sb_asplus:
    case pcK::sb_addadr: return {ir::o_add, 0};
    case pcK::sb_minus:
    case pcK::sb_pre_dec:
    case pcK::sb_post_dec:
    case pcK::sb_asminus:
    case pcK::sb_subadr:
    case pcK::sb_difadr: return {ir::o_add, 1};
    case pcK::sb_mul:
    case pcK::sb_asmul: return {ir::o_mul, 0};
    case pcK::sb_slash:
    case pcK::sb_asdiv: return {ir::o_slash, 0};
    case pcK::sb_rem:
    case pcK::sb_asmod: return {ir::o_rem, 0};
    case pcK::sb_and:
    case pcK::sb_asand: return {ir::o_and, 0};
    case pcK::sb_or:
    case pcK::sb_asor: return {ir::o_or, 0};
    case pcK::sb_xor:
    case pcK::sb_asxor: return {ir::o_xor, 0};
    case pcK::sb_bic: return {ir::o_bic, 0};
    case pcK::sb_shl:
    case pcK::sb_ashl: return {ir::o_shl, 0};
    case pcK::sb_shr:
    case pcK::sb_ashr: return {ir::o_shr, 0};
    case pcK::sb_sar:
    case pcK::sb_asar: return {ir::o_sar, 0};
    default: return {};
  }
}

bool IsConstKind(std::uint8_t kind) {
  return kind == ir::pk_intconst || kind == ir::pk_addr || kind == ir::pk_realconst || kind == ir::pk_proc;
}

bool IsShift(std::uint8_t op) { return op == ir::o_shl || op == ir::o_shr || op == ir::o_sar; }

pcK::value_rec* ValueOf(const ir::Arg& a) { return static_cast<pcK::value_rec*>(a.val); }

// The shift count as a 4-byte int: a constant is masked to the width of
// the shifted value first; a variable count is only converted.
void ShiftCount(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t valueSize, ir::Arg& count) {
  if (IsConstKind(count.kind)) {
    std::uint8_t cls = count.typeClass, size = count.size;
    pcK::value_rec* mask = Calc::CalcMake(8 * valueSize - 1, cls, size);
    pcK::value_rec* v = Calc::CalcArith(pcK::sb_and, cls, size, ValueOf(count), mask);
    if (cls != ir::tc_int || size != 4) v = Calc::CalcConvertOp14(v, ir::tc_int, 4);
    ir::ArgOfConst(&count, v);
  } else if (count.typeClass != ir::tc_int || count.size != 4) {
    gen_conv(proc, pos, count, count.typeClass, count.size, ir::tc_int, 4);
  }
}

bool IsIntegerMode(std::uint8_t m) {
  switch (m) {
    case pcK::ty_shortcard:
    case pcK::ty_cardinal:
    case pcK::ty_longcard:
    case pcK::ty_shortint:
    case pcK::ty_integer:
    case pcK::ty_longint:
    case pcK::ty_longlongint:
    case pcK::ty_ZZ:
    case pcK::ty_free: return true;
    default: return false;
  }
}

void NewVarResult(ir::Proc& proc, ir::Triade* t, ir::Arg& res) {
  ir::SetResultNewVar(proc, t);
  ControlGraph::PutTriade(proc, t);
  ir::ArgOfVar(proc, &res, t->res);
}

void GenBinaryArith(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  NC_ASSERT_CODE((node->nflags & nf_negFlagged) == 0, nc::kAssertBackEnd);
  ir::Arg l, r;
  gen_value(proc, nc::Nil(node->l), 0, l);
  gen_value(proc, nc::Nil(node->r), 0, r);
  ir::Triade* t = operator_triad(proc, node->pos, node->sub, l, r, node->type);
  ControlGraph::PutTriade(proc, t);
  ir::ArgOfVar(proc, &res, t->res);
  apply_invert(proc, node, flags, res);
  value_to_addr(proc, node, flags, res);
}

void GenComplement(ir::Proc& proc, node_rec* node, ir::Arg& res) {
  struct_rec* type = nc::Nil(nc::Nil(node->l)->type);
  std::int32_t bytes = opDef::type_size(type);
  NC_ASSERT_CODE(IsIntegerMode(type->mode), nc::kAssertBackEnd);
  NC_ASSERT_CODE(bytes == 1 || bytes == 2 || bytes == 4 || bytes == 8, nc::kAssertBackEnd);
  ir::Arg v;
  gen_value(proc, node->l, 0, v);
  std::uint8_t cls = 0, size = 0;
  opDef::value_class_size(type, cls, size);
  ir::Triade* t = ir::NewTriadeInit(proc, 2, ir::o_xor, cls, size);
  t->pos = node->pos;
  ir::ParFromArg(proc, t->params[0], &v);
  ir::ParConst(t->params[1], low_bits_mask(cls, size, 8 * size));
  NewVarResult(proc, t, res);
}

void GenLength(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  node_rec* arr = nc::Nil(node->l);
  NC_ASSERT_CODE(nc::Nil(node->type)->lang == 3, nc::kAssertBackEnd);
  gen_value(proc, arr, flags & ~rq_complement, res);
  // The length's own mark asks for the null check of the array: the
  // operand's mark may mean another check of the operand (an element's
  // index check, a cast's type check) that an optimiser drops alone.
  if ((node->nflags & nf_check) != 0) null_check(proc, arr->pos, res);
  opDef::add_offset(proc, node->pos, rtLayout::kArrayLength, res);
  opDef::gen_load(proc, node->pos, ir::tc_int, 4, tf_lengthLoad, res);
}

}  // namespace

// ---------------------------------------------------------------------------
// Two-operand and one-operand nodes

void gen_binary(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  NC_ASSERT_CODE((flags & rq_target) == 0, nc::kAssertBackEnd);
  struct_rec* type = nc::Nil(node->type);
  switch (node->sub) {
    case pcK::sb_equ:
    case pcK::sb_neq:
    case pcK::sb_lss:
    case pcK::sb_leq:
    case pcK::sb_gtr:
    case pcK::sb_geq:
    case pcK::sb_cand:
    case pcK::sb_cor:
      gen_bool_value(proc, node, (flags & rq_complement) != 0, res);
      value_to_addr(proc, node, flags, res);
      break;
    case pcK::sb_mul:
    case pcK::sb_div:
    case pcK::sb_mod:
    case pcK::sb_rem:
    case pcK::sb_slash:
    case pcK::sb_plus:
    case pcK::sb_minus:
    case pcK::sb_addadr:
    case pcK::sb_subadr:
    case pcK::sb_difadr:
      NC_ASSERT_CODE(type->mode != pcK::ty_ZZ, nc::kAssertBackEnd);
      GenBinaryArith(proc, node, flags, res);
      break;
    case pcK::sb_and:
    case pcK::sb_or:
    case pcK::sb_xor:
    case pcK::sb_bic:
      NC_ASSERT_CODE(opDef::is_register_type(type), nc::kAssertBackEnd);
      GenBinaryArith(proc, node, flags, res);
      break;
    case pcK::sb_shl:
    case pcK::sb_shr:
    case pcK::sb_sar:
      NC_ASSERT_CODE(type->mode != pcK::ty_set && opDef::is_register_type(type), nc::kAssertBackEnd);
      GenBinaryArith(proc, node, flags, res);
      break;
    case pcK::sb_pre_inc:
    case pcK::sb_pre_dec:
    case pcK::sb_post_inc:
    case pcK::sb_post_dec:
    case pcK::sb_asplus:
    case pcK::sb_asminus:
    case pcK::sb_asmul:
    case pcK::sb_asdiv:
    case pcK::sb_asmod:
    case pcK::sb_asand:
    case pcK::sb_asor:
    case pcK::sb_asxor:
    case pcK::sb_asar:
    case pcK::sb_ashl:
    case pcK::sb_ashr:
      gen_update(proc, node, res);
      apply_invert(proc, node, flags, res);
      value_to_addr(proc, node, flags, res);
      break;
    default: unsupported_op(node->pos, res); break;
  }
}

void gen_unary(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  NC_ASSERT_CODE((flags & rq_target) == 0, nc::kAssertBackEnd);
  switch (node->sub) {
    case pcK::su_is:
      gen_bool_value(proc, node, (flags & rq_complement) != 0, res);
      value_to_addr(proc, node, flags, res);
      break;
    case pcK::su_neg: {
      gen_value(proc, nc::Nil(node->l), 0, res);
      std::uint8_t cls = 0, size = 0;
      opDef::type_info(node->type, cls, size);
      gen_negate(proc, node->pos, cls, size, (node->nflags & nf_negFlagged) != 0, res);
      value_to_addr(proc, node, flags, res);
      apply_invert(proc, node, flags, res);
      break;
    }
    case pcK::su_conv:
      gen_conversion(proc, node, res);
      value_to_addr(proc, node, flags, res);
      apply_invert(proc, node, flags, res);
      break;
    case pcK::su_not:
      gen_value(proc, nc::Nil(node->l), flags ^ rq_complement, res);
      value_to_addr(proc, node, flags, res);
      break;
    case pcK::su_compl:
      GenComplement(proc, node, res);
      apply_invert(proc, node, flags, res);
      break;
    case pcK::su_length:
      GenLength(proc, node, flags, res);
      apply_invert(proc, node, flags, res);
      break;
    default:
      unsupported_op(node->pos, res);
      apply_invert(proc, node, flags, res);
      break;
  }
}

// ---------------------------------------------------------------------------
// Builders

ir::Triade* operator_triad(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t sub, ir::Arg& left, ir::Arg& right,
                           struct_rec* type) {
  OperatorForm form = FormOf(sub);
  if (form.op == 0) NC_FAIL(nc::kNoBranch);
  std::uint8_t cls = 0, size = 0;
  opDef::type_info(type, cls, size);
  ir::Triade* t = ir::NewTriadeInit(proc, 2, form.op, cls, size);
  t->pos = pos;
  if (IsShift(form.op)) {
    ShiftCount(proc, pos, size, right);
    t->opClass = right.typeClass;
    t->opSize = right.size;
  }
  ir::ParFromArg(proc, t->params[0], &left);
  ir::ParFromArg(proc, t->params[1], &right);
  if (form.negate != 0) ir::SetParamFlags(t->params[1], 1);
  if ((form.op == ir::o_slash || form.op == ir::o_rem) && cls != ir::tc_float &&
      (right.kind != ir::pk_intconst || Calc::CalcIsZero(ValueOf(right), right.typeClass, right.size))) {
    t->flags |= ir::tf_mayTrap;
    mark_outside_try(proc, t);
  }
  if (cls == ir::tc_float) proc.usesFloat = true;
  ir::SetResultNewVar(proc, t);
  return t;
}

void gen_update(ir::Proc& proc, node_rec* node, ir::Arg& res) {
  NC_ASSERT_CODE((node->nflags & nf_check) == 0, nc::kAssertBackEnd);
  std::uint8_t cls = 0, size = 0;
  opDef::type_info(node->type, cls, size);
  const bool post = node->sub == pcK::sb_post_inc || node->sub == pcK::sb_post_dec;

  ir::Arg target;
  gen_value(proc, nc::Nil(node->l), rq_target, target);
  const bool mem = (target.argFlags & opDef::af_storeThrough) != 0;
  ir::Arg a = target;
  if (mem) opDef::gen_load(proc, node->pos, cls, size, 0, a);
  else NC_ASSERT_CODE(target.kind == ir::pk_local, nc::kAssertBackEnd);

  if (post) {
    ir::Triade* old = ir::NewTriadeInit(proc, 1, ir::o_assign, cls, size);
    old->pos = node->pos;
    ir::ParFromArg(proc, old->params[0], &a);
    NewVarResult(proc, old, res);
  } else if (!mem) {
    res = target;
  }
  if (!mem && (nc::Nil(node->r)->nflags & nf_sideEffects) != 0) {
    // The operand may change the variable (s += f() where f writes s, or
    // i += i++): the update takes the value the variable had before it.
    if (post) {
      a = res;
    } else {
      ir::Triade* before = ir::NewTriadeInit(proc, 1, ir::o_assign, cls, size);
      before->pos = node->pos;
      ir::ParFromArg(proc, before->params[0], &target);
      NewVarResult(proc, before, a);
    }
  }

  ir::Arg r;
  gen_value(proc, nc::Nil(node->r), 0, r);
  ir::Triade* t = nullptr;
  if (IsShift(FormOf(node->sub).op) && (cls == ir::tc_int || cls == ir::tc_unsigned) && size < 4) {
    // Java shifts a byte, short or char in int: the value widens with its
    // type's sign, the count is taken modulo 32, and the int result is
    // narrowed back ((short) 0x8000 >>> 4 is (short) 0x0FFFF800, -2048).
    ir::Arg wide = a;
    gen_conv(proc, node->pos, wide, cls, size, ir::tc_int, 4);
    ir::Triade* s = operator_triad(proc, node->pos, node->sub, wide, r, opDef::int_type);
    ControlGraph::PutTriade(proc, s);
    ir::ArgOfVar(proc, &wide, s->res);
    t = ir::NewTriadeInit(proc, 1, ir::o_conv, ir::tc_int, 4);
    t->resClass = cls;
    t->resSize = size;
    t->pos = node->pos;
    ir::ParFromArg(proc, t->params[0], &wide);
    ir::SetResultNewVar(proc, t);
  } else {
    t = operator_triad(proc, node->pos, node->sub, a, r, node->type);
  }
  ControlGraph::PutTriade(proc, t);
  if (!mem) {
    NC_ASSERT_CODE(t->tag == ir::tag_var, nc::kAssertBackEnd);
    ir::FreeVar(proc, t->res);
    t->tag = ir::tag_local;
    t->res = target.index;
    if (!post && side_effect_mode(proc) && may_change(nc::Nil(node->l))) {
      // The value is the variable itself: a later part of the expression
      // may write it ((s += 1) + (s = 5)), so the value is copied here.
      ir::Triade* after = ir::NewTriadeInit(proc, 1, ir::o_assign, cls, size);
      after->pos = node->pos;
      ir::ParFromArg(proc, after->params[0], &target);
      NewVarResult(proc, after, res);
    }
  } else {
    ir::ArgOfVar(proc, &a, t->res);
    if (!post) res = a;
    gen_store(proc, node->pos, cls, size, target, a);
  }
}

void gen_negate(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t cls, std::uint8_t size, bool flagged,
                ir::Arg& value) {
  ir::Triade* t = ir::NewTriadeInit(proc, 1, ir::o_add, cls, size);
  t->pos = pos;
  ir::ParFromArg(proc, t->params[0], &value);
  ir::SetParamFlags(t->params[0], 1);
  if (cls == ir::tc_int && flagged) t->flags |= ir::tf_checkOverflow;
  if (cls == ir::tc_float) proc.usesFloat = true;
  NewVarResult(proc, t, value);
}

pcK::value_rec* low_bits_mask(std::uint8_t cls, std::uint8_t size, std::int32_t n) {
  NC_ASSERT_CODE(n > 0 && n <= 8 * size, nc::kAssertBackEnd);
  // All ones of a signed size is -1; constant arithmetic has no unsigned
  // 8-byte values, so an 8-byte mask is made signed.
  if (n == 8 * size && cls != ir::tc_unsigned) return Calc::CalcNewValue(-1, cls, size);
  pcK::value_rec* v = Calc::CalcNewValue(0, size == 8 ? ir::tc_int : ir::tc_unsigned, size);
  v->set_max_bits(static_cast<std::int16_t>(n), false);
  return v;
}

void gen_mul(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& a, ir::Arg& b, std::uint8_t cls, std::uint8_t size,
             ir::Arg& res) {
  if (a.kind == ir::pk_intconst && b.kind == ir::pk_intconst && size <= 4) {
    // Folded unless the product leaves the size.
    std::int64_t x = Calc::CalcReadInt(ValueOf(a), 4), y = Calc::CalcReadInt(ValueOf(b), 4);
    std::int64_t p = x * y;
    std::int64_t lo = cls == ir::tc_int ? -(std::int64_t{1} << (8 * size - 1)) : 0;
    std::int64_t hi = cls == ir::tc_int ? (std::int64_t{1} << (8 * size - 1)) - 1 : (std::int64_t{1} << (8 * size)) - 1;
    if (p >= lo && p <= hi) {
      ir::ArgOfConst(&res, Calc::CalcArith(pcK::sb_mul, cls, size, Calc::CalcConvertOp14(ValueOf(a), cls, size),
                                          Calc::CalcConvertOp14(ValueOf(b), cls, size)));
      return;
    }
  }
  gen_binop(proc, pos, ir::o_mul, a, b, cls, size, res);
}

void gen_binop(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t op, ir::Arg& a, ir::Arg b, std::uint8_t cls,
               std::uint8_t size, ir::Arg& res) {
  std::uint8_t negate = 0;
  if (op == kSubtract) {
    op = ir::o_add;
    negate = 1;
  }
  NC_ASSERT_CODE(op > 0 && op < ir::kOpcodes, nc::kAssertBackEnd);
  if (op == ir::o_add && b.kind == ir::pk_intconst && b.typeClass == ir::tc_int && Calc::CalcIsNeg(ValueOf(b), b.size)) {
    ir::ArgOfConst(&b, Calc::CalcUnaryOp(pcK::su_neg, b.typeClass, b.size, ValueOf(b)));
    negate ^= 1;
  }
  ir::Triade* t = ir::NewTriadeInit(proc, 2, static_cast<std::uint8_t>(op), cls, size);
  t->pos = pos;
  ir::ParFromArg(proc, t->params[0], &a);
  ir::ParFromArg(proc, t->params[1], &b);
  if (negate != 0) ir::SetParamFlags(t->params[1], 1);
  NewVarResult(proc, t, res);
}

}  // namespace opE
