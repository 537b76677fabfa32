// Conversions (a value changed from one type to another, with optional
// range checks) and casts (the bits of a value, or the memory that holds
// it, read as another type).
#include <cstdint>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"

namespace opE {

namespace {

using opDef::rq_address;
using opDef::rq_target;

constexpr std::uint64_t kMarkedType = 1ull << 29;
// The unit in which the code generator answers type sizes here: bytes of
// the value itself.
constexpr std::uint8_t kCastSizeUnit = 3;

bool IsIntegerMode(std::uint8_t m) {
  return m == pcK::ty_shortcard || m == pcK::ty_cardinal || m == pcK::ty_longcard || m == pcK::ty_shortint ||
         m == pcK::ty_integer || m == pcK::ty_longint || m == pcK::ty_longlongint;
}
bool IsSmallTarget(std::uint8_t m) {
  return (m >= pcK::ty_shortcard && m <= pcK::ty_longint) || m == pcK::ty_boolean || m == pcK::ty_char ||
         m == pcK::ty_enum || m == pcK::ty_uchar;
}
bool IsFloatTarget(std::uint8_t m) {
  return m == pcK::ty_real || m == pcK::ty_longreal || m == pcK::ty_ld_real || m == pcK::ty_RR;
}
bool IsFloatableSource(std::uint8_t m) {
  return IsIntegerMode(m) || m == pcK::ty_real || m == pcK::ty_longreal || m == pcK::ty_ld_real;
}
bool IsPointerLike(std::uint8_t m) { return m == pcK::ty_opaque || m == pcK::ty_pointer || m == pcK::ty_proctype; }
bool IsWordLike(std::uint8_t m) {
  return IsIntegerMode(m) || m == pcK::ty_ZZ || IsPointerLike(m) || m == pcK::ty_free;
}
bool IsFloatIntTarget(std::uint8_t m) {
  return IsIntegerMode(m) || m == pcK::ty_ZZ || m == pcK::ty_uchar || m == pcK::ty_free;
}
bool IsAggregateMode(std::uint8_t m) {
  return m == pcK::ty_set || m == pcK::ty_array || m == pcK::ty_array_of || m == pcK::ty_SS || m == pcK::ty_record;
}

struct_rec* RangeBase(struct_rec* t) {
  while (nc::Nil(t)->mode == pcK::ty_range) t = t->base;
  return nc::Nil(t);
}

// A limit of a type as a signed 64-bit number, read by the type's class.
std::int64_t Limit(struct_rec* t, pcK::value_rec*& v, bool max) {
  if (max) Calc::CalcTypeMax(t, v);
  else Calc::CalcTypeMin(t, v);
  NC_ASSERT_CODE(v != nullptr, nc::kAssertBackEnd);
  std::uint8_t cls = 0, size = 0;
  opDef::value_class_size(RangeBase(t), cls, size);
  if (size == 8) return static_cast<std::int64_t>(static_cast<std::uint64_t>(v->get_word(1)) << 32 | v->get_word(0));
  if (cls == ir::tc_unsigned) return static_cast<std::int64_t>(Calc::CalcReadCard(v, 4));
  return Calc::CalcReadInt(v, 4);
}

// The range checks of a checked narrowing, made on the unconverted value.
void RangeChecks(ir::Proc& proc, node_rec* node, ir::Arg& v) {
  struct_rec* source = nc::Nil(node->l->type);
  struct_rec* target = nc::Nil(node->type);
  std::uint8_t cls = 0, size = 0;
  // A range's class and size are its base's.
  struct_rec* plain = RangeBase(source);
  opDef::type_info(plain, cls, size);
  pcK::value_rec* tmin = nullptr;
  pcK::value_rec* smin = nullptr;
  pcK::value_rec* tmax = nullptr;
  pcK::value_rec* smax = nullptr;
  if (Limit(target, tmin, false) > Limit(source, smin, false)) {
    ir::Arg k;
    ir::ArgOfConst(&k, Calc::CalcConvertOp14(tmin, cls, size));
    gen_check_typed(proc, ir::o_chklt, tf_rangeCheck, v, k, plain, node->pos);
  }
  if (Limit(source, smax, true) > Limit(target, tmax, true)) {
    ir::Arg k;
    ir::ArgOfConst(&k, Calc::CalcConvertOp14(tmax, cls, size));
    gen_check_typed(proc, ir::o_chklt, tf_rangeCheck, k, v, plain, node->pos);
  }
}

void CastByCopy(ir::Proc& proc, node_rec* node, std::uint32_t flags, std::int32_t fromSize, ir::Arg& res) {
  struct_rec* to = node->type;
  if ((flags & rq_target) != 0) nc::Nil(xiEnv::errors)->ErrorMsg(node->pos, err_castTarget, nc::Args{});
  std::int32_t t = 0;
  new_temp_of_type(proc, to, t);
  ir::Arg src;
  gen_value(proc, nc::Nil(node->l), rq_address, src);
  ir::ArgOfLocal(proc, &res, t, 0);
  ir::Triade* c = ir::NewTriadeInit(proc, 3, ir::o_copy, ir::tc_void, 0);
  c->pos = node->pos;
  ir::ParFromArg(proc, c->params[0], &src);
  ir::ParFromArg(proc, c->params[1], &res);
  ir::ParConst(c->params[2], Calc::CalcInt(fromSize, 4));
  c->aux1 = opDef::type_align(to);
  ControlGraph::PutTriade(proc, c);
}

}  // namespace

// ---------------------------------------------------------------------------
// Conversions

void gen_conversion(ir::Proc& proc, node_rec* node, ir::Arg& res) {
  node_rec* operand = nc::Nil(node->l);
  struct_rec* to = RangeBase(node->type);
  struct_rec* from = RangeBase(operand->type);
  if (from->mode == pcK::ty_boolean || from->mode == pcK::ty_char || from->mode == pcK::ty_enum ||
      from->mode == pcK::ty_uchar)
    from = nc::Nil(from->BaseScalar());
  NC_ASSERT_CODE(from->mode != pcK::ty_set, nc::kAssertBackEnd);
  if (from->mode == pcK::ty_ZZ && operand->mode == pcK::nd_unary &&
      (operand->sub == pcK::su_size || operand->sub == pcK::su_bytes)) {
    from = opDef::int_type;
    operand->type = opDef::int_type;
  }
  const std::uint8_t fm = from->mode, tm = to->mode;
  if (IsIntegerMode(fm) && IsSmallTarget(tm)) {
    gen_value(proc, operand, 0, res);
    if ((node->nflags & nf_check) != 0) RangeChecks(proc, node, res);
    gen_conv_types(proc, node->pos, res, from, to);
  } else if ((IsFloatableSource(fm) && IsFloatTarget(tm)) || (IsFloatTarget(fm) && IsFloatIntTarget(tm))) {
    gen_value(proc, operand, 0, res);
    gen_conv_types(proc, node->pos, res, from, to);
  } else if (IsWordLike(fm) && IsWordLike(tm)) {
    gen_value(proc, operand, 0, res);
    if (fm != pcK::ty_ZZ) gen_conv_types(proc, node->pos, res, from, to);
  } else if (fm == pcK::ty_AA && IsPointerLike(tm)) {
    ir::ArgOfZero(&res);
  } else if (fm == pcK::ty_AA && pcK::IsFakeObjectType(node->type)) {
    ir::ArgOfConst(&res, Calc::CalcNewValue(0, ir::tc_int, 8));
  } else if ((fm == pcK::ty_longcard || fm == pcK::ty_longint || fm == pcK::ty_ZZ) && IsPointerLike(tm)) {
    gen_value(proc, operand, 0, res);
  } else if (same_representation(from, to)) {
    gen_cast(proc, node, 0, res);
  } else {
    unsupported_op(node->pos, res);
  }
}

bool same_representation(struct_rec* a, struct_rec* b) {
  nc::Nil(a);
  nc::Nil(b);
  if (IsAggregateMode(a->mode) || IsAggregateMode(b->mode)) return true;
  auto pointerish = [](std::uint8_t m) { return m == pcK::ty_opaque || m == pcK::ty_pointer; };
  if (pointerish(a->mode) && pointerish(b->mode)) return true;
  if (a->mode == pcK::ty_proctype && b->mode == pcK::ty_proctype) return true;
  if (a->IsOrdinalType()) a = nc::Nil(a->BaseScalar());
  if (b->IsOrdinalType()) b = nc::Nil(b->BaseScalar());
  auto wordish = [](std::uint8_t m) { return IsIntegerMode(m) || m == pcK::ty_ZZ || m == pcK::ty_free; };
  return ((wordish(a->mode) || a->mode == pcK::ty_loc) && b->mode == pcK::ty_loc) ||
         (a->mode == pcK::ty_loc && wordish(b->mode));
}

// ---------------------------------------------------------------------------
// Casts

void gen_cast(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  struct_rec* to = nc::Nil(node->type);
  node_rec* operand = nc::Nil(node->l);
  struct_rec* from = nc::Nil(operand->type);
  if ((flags & (rq_address | rq_target)) == 0 && opDef::is_register_type(from) && opDef::is_register_type(to)) {
    gen_value(proc, operand, flags, res);
    std::uint8_t fc = 0, fs = 0, tc = 0, ts = 0;
    opDef::value_class_size(from, fc, fs);
    opDef::value_class_size(to, tc, ts);
    gen_cast_triad(proc, node->pos, res, fc, fs, tc, ts);
    return;
  }
  auto pointerish = [](std::uint8_t m) { return m == pcK::ty_opaque || m == pcK::ty_pointer; };
  if ((pointerish(from->mode) && pointerish(to->mode)) ||
      (from->mode == pcK::ty_proctype && to->mode == pcK::ty_proctype)) {
    gen_value(proc, operand, flags, res);
    return;
  }
  const std::int32_t fromSize = nc::Nil(pcK::code)->TypeSize(kCastSizeUnit, from);
  const std::int32_t toSize = pcK::code->TypeSize(kCastSizeUnit, to);
  if (to->mode == pcK::ty_array_of) {
    NC_ASSERT_CODE((flags & rq_address) != 0, nc::kAssertBackEnd);
    gen_value(proc, operand, flags, res);
  } else if (fromSize > 0 && toSize > 0 && fromSize < toSize) {
    CastByCopy(proc, node, flags, fromSize, res);
  } else if (fromSize > 0 && toSize > 0) {
    gen_value(proc, operand, flags | rq_address, res);
    if ((flags & rq_address) != 0) return;
    if ((to->flags & kMarkedType) != 0) res.argFlags |= opDef::af_marked;
    if ((flags & rq_target) != 0) {
      res.argFlags |= opDef::af_storeThrough;
      return;
    }
    std::uint8_t cls = 0, size = 0;
    opDef::type_info(to, cls, size);
    opDef::gen_load(proc, node->pos, cls, size, 0, res);
  } else {
    NC_ASSERT_CODE((flags & (rq_address | rq_target)) == 0, nc::kAssertBackEnd);
    nc::Nil(xiEnv::errors)->ErrorMsg(node->pos, err_castSize, nc::Args{});
    ir::ArgOfConst(&res, Calc::CalcInt(1, static_cast<std::uint8_t>(toSize >= 1 && toSize <= 4 ? toSize : 4)));
  }
}

void conv_triad(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t op, ir::Arg& value, std::uint8_t fromClass,
                std::uint8_t fromSize, std::uint8_t toClass, std::uint8_t toSize) {
  if (fromClass == toClass && fromSize == toSize) return;
  ir::Triade* t = ir::NewTriadeInit(proc, 1, op, fromClass, fromSize);
  t->resClass = toClass;
  t->resSize = toSize;
  t->pos = pos;
  ir::ParFromArg(proc, t->params[0], &value);
  ir::SetResultNewVar(proc, t);
  ControlGraph::PutTriade(proc, t);
  ir::ArgOfVar(proc, &value, t->res);
  if (fromClass == ir::tc_float || toClass == ir::tc_float) proc.usesFloat = true;
}

void gen_conv(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& value, std::uint8_t fromClass, std::uint8_t fromSize,
              std::uint8_t toClass, std::uint8_t toSize) {
  conv_triad(proc, pos, ir::o_conv, value, fromClass, fromSize, toClass, toSize);
}

void gen_cast_triad(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& value, std::uint8_t fromClass,
                    std::uint8_t fromSize, std::uint8_t toClass, std::uint8_t toSize) {
  conv_triad(proc, pos, ir::o_cast, value, fromClass, fromSize, toClass, toSize);
}

void gen_conv_types(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& value, struct_rec* from, struct_rec* to) {
  std::uint8_t fc = 0, fs = 0, tc = 0, ts = 0;
  opDef::type_info(from, fc, fs);
  opDef::type_info(to, tc, ts);
  gen_conv(proc, pos, value, fc, fs, tc, ts);
}

}  // namespace opE
