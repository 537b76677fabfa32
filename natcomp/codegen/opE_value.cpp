// gen_value, the finishing steps the translators share, aggregates and
// sequences.
#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/Translation.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"

namespace opE {

namespace {

using opDef::rq_address;
using opDef::rq_complement;
using opDef::rq_target;

// The largest number of assignments one flow-graph node receives from
// expression translation.
constexpr std::int32_t kAssignsPerNode = 128;

// The side-effect bracket around an operator's translation: inside an
// operator expression with side effects every read of a variable that may
// change is captured where it is read.
class OperatorBracket {
public:
  OperatorBracket(ir::Proc& proc, node_rec* node) : tr_(opTrans::Of(proc)) {
    ++tr_.operatorDepth;
    if (!tr_.sideEffectMode) tr_.sideEffectMode = (node->nflags & nf_sideEffects) != 0;
  }
  ~OperatorBracket() {
    if (tr_.operatorDepth-- == 1) tr_.sideEffectMode = false;
  }
  OperatorBracket(const OperatorBracket&) = delete;
  OperatorBracket& operator=(const OperatorBracket&) = delete;

private:
  opTrans::Translation& tr_;
};

bool IsFloatMode(std::uint8_t m) {
  return m == pcK::ty_real || m == pcK::ty_longreal || m == pcK::ty_ld_real || m == pcK::ty_RR;
}

void Statement(ir::Proc& proc, node_rec* node, ir::Arg& res) {
  opTrans::StatementHook stat_seq = opTrans::Of(proc).statSeq;
  if (stat_seq == nullptr)
    throw nc::InternalFailure(nc::SourceName(__FILE__), __LINE__, nc::kAssertBackEnd,
                              "a statement inside an expression is not yet translated by the code generator");
  stat_seq(proc, node, true, true);
  ir::ArgOfNone(&res);
}

void GenVar(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  object_rec* obj = nc::Nil(node->obj);
  var_arg(proc, node->pos, obj, flags & ~rq_complement, res);
  apply_invert(proc, node, flags, res);
  if (side_effect_mode(proc) && (flags & (rq_address | rq_target)) == 0 && may_change(node)) {
    unary_into_new_var(proc, ir::o_assign, obj->type, node->pos, res);
  }
}

void GenSproc(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  if (nc::Nil(node->type)->mode == pcK::ty_void) {
    Statement(proc, node, res);
    return;
  }
  NC_ASSERT_CODE((flags & rq_address) == 0, nc::kAssertBackEnd);
  if (gen_sproc(proc, node, flags & ~rq_complement, res)) {
    ControlGraph::FinishNode(proc);
    default_value_arg(node->type, res);
  } else {
    apply_invert(proc, node, flags, res);
  }
}

void GenUnaryNode(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  bool cast = node->sub == pcK::su_cast ||
              (node->sub == pcK::su_conv && (node->nflags & nf_check) == 0 &&
               same_representation(nc::Nil(node->l)->type, node->type));
  if (cast) {
    gen_cast(proc, node, flags & ~rq_complement, res);
    apply_invert(proc, node, flags, res);
  } else {
    gen_unary(proc, node, flags, res);
  }
}

// FALSE when the node must not be marked translated.
bool GenAggregate(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  struct_rec* type = nc::Nil(node->type);
  if (type->mode != pcK::ty_array && type->mode != pcK::ty_record) {
    nc::Nil(xiEnv::errors)->ErrorMsg(node->pos, err_aggregate, nc::Args{});
    int_const(1, res);
    return false;
  }
  std::int32_t t = 0;
  new_temp_of_type(proc, type, t);
  ir::ArgOfLocal(proc, &res, t, 0);
  if (type->mode == pcK::ty_array) gen_array_aggregate(proc, node, res);
  else gen_record_aggregate(proc, node, res);
  if ((flags & rq_address) == 0) ir::ArgOfTemp(proc, &res, t, 0);
  return true;
}

void GenAssignCounted(ir::Proc& proc, node_rec* node, ir::Arg& res) {
  if (++proc.nodeAssignCount > kAssignsPerNode) ControlGraph::StartNewNode(proc);
  gen_assign(proc, node, res);
}

// An o_copy of `size` bytes from the address src to the address dst.
void GenCopy(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& src, ir::Arg& dst, std::int32_t size,
             std::uint8_t align) {
  ir::Triade* t = ir::NewTriadeInit(proc, 3, ir::o_copy, ir::tc_void, 0);
  t->pos = pos;
  ir::ParFromArg(proc, t->params[0], &src);
  ir::ParFromArg(proc, t->params[1], &dst);
  ir::ParConst(t->params[2], Calc::CalcInt(size, 4));
  t->aux1 = align;
  ControlGraph::PutTriade(proc, t);
}

// Stores one translated element (a value or the address of one) at a.
void StoreElement(ir::Proc& proc, node_rec* elem, struct_rec* type, ir::Arg& value, ir::Arg a) {
  if (opDef::is_register_type(type)) {
    std::uint8_t cls = 0, size = 0;
    opDef::type_info(type, cls, size);
    gen_store(proc, elem->pos, cls, size, a, value);
  } else {
    GenCopy(proc, elem->pos, value, a, opDef::type_size(type), opDef::type_align(type));
  }
}

void TranslateElement(ir::Proc& proc, node_rec* elem, struct_rec* type, ir::Arg& value) {
  gen_value(proc, elem, opDef::is_register_type(type) ? 0u : std::uint32_t{rq_address}, value);
}

// The fields of a record aggregate, base records first.
void RecordFields(ir::Proc& proc, struct_rec* rec, node_rec*& cursor, ir::Arg& dest) {
  if (rec->base != nullptr) RecordFields(proc, rec->base, cursor, dest);
  for (object_rec* f = rec->members; f != nullptr; f = f->next) {
    NC_ASSERT_CODE(f->mode != pcK::ob_header, nc::kAssertBackEnd);
    ir::Arg a = dest;
    opDef::add_offset(proc, nc::Nil(cursor)->pos, opDef::get_obj_info(&proc, f), a);
    ir::Arg value;
    TranslateElement(proc, cursor, f->type, value);
    StoreElement(proc, cursor, f->type, value, a);
    cursor = cursor->next;
  }
}

}  // namespace

bool side_effect_mode(ir::Proc& proc) { return opTrans::Of(proc).sideEffectMode; }

void gen_operands(ir::Proc& proc, node_rec* node, ir::Arg& left, ir::Arg& right) {
  OperatorBracket bracket(proc, node);
  gen_value(proc, nc::Nil(node->l), 0, left);
  gen_value(proc, nc::Nil(node->r), 0, right);
}

bool may_change(node_rec* node) {
  return node->mode != pcK::nd_var || (nc::Nil(node->obj)->xtags & xt_noCapture) == 0;
}

void int_const(std::int32_t n, ir::Arg& res) { ir::ArgOfConst(&res, Calc::CalcInt(n, 4)); }

// ---------------------------------------------------------------------------
// gen_value

void gen_value(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  nc::Nil(node);
  if ((node->nflags & nf_translated) != 0) {
    res = *nc::Guard<ir::Arg>(node->extra);
    return;
  }
  bool mark = true;
  switch (node->mode) {
    case pcK::nd_module:
    case pcK::nd_proc:
      opDef::obj_arg(proc, node->pos, node->obj, 0, res);
      value_to_addr(proc, node, flags, res);
      break;
    case pcK::nd_var: GenVar(proc, node, flags, res); break;
    case pcK::nd_sproc: GenSproc(proc, node, flags, res); break;
    case pcK::nd_type: opDef::type_desc_addr(proc, node->type, res); break;
    case pcK::nd_field: gen_field(proc, node, flags, res); break;
    case pcK::nd_index: gen_index(proc, node, flags, res); break;
    case pcK::nd_deref: gen_deref(proc, node, flags, res); break;
    case pcK::nd_guard: gen_guard(proc, node, flags, res); break;
    case pcK::nd_binary: {
      std::uint8_t m = nc::Nil(node->type)->mode;
      NC_ASSERT_CODE(m != pcK::ty_complex && m != pcK::ty_lcomplex && m != pcK::ty_CC, nc::kAssertBackEnd);
      OperatorBracket bracket(proc, node);
      gen_binary(proc, node, flags, res);
      break;
    }
    case pcK::nd_unary: {
      OperatorBracket bracket(proc, node);
      GenUnaryNode(proc, node, flags, res);
      break;
    }
    case pcK::nd_value:
      opDef::const_value_arg(proc, nullptr, node->val, node->type, flags & ~rq_complement, res);
      apply_invert(proc, node, flags, res);
      break;
    case pcK::nd_aggregate: mark = GenAggregate(proc, node, flags, res); break;
    case pcK::nd_sequence:
      NC_ASSERT_CODE((flags & rq_address) != 0, nc::kAssertBackEnd);
      gen_sequence(proc, node, flags, res);
      break;
    case pcK::nd_replace: {
      ir::Arg dropped;
      gen_value(proc, nc::Nil(node->l), 0, dropped);
      gen_value(proc, nc::Nil(node->r), flags, res);
      break;
    }
    case pcK::nd_call:
      gen_call(proc, node, flags & ~rq_complement, res);
      apply_invert(proc, node, flags, res);
      break;
    case pcK::nd_assign:
      // An assignment's value is the value stored, complemented here when
      // a negation asks for it (b[i] = !(b[i] = c)).
      GenAssignCounted(proc, node, res);
      apply_invert(proc, node, flags, res);
      break;
    case pcK::nd_if:
      if (nc::Nil(node->type)->mode != pcK::ty_void) gen_cond_expr(proc, node, flags, res);
      else Statement(proc, node, res);
      break;
    default: Statement(proc, node, res); break;
  }
  if (mark) {
    node->extra = pcK::NewRecord<ir::Arg>(res);
    node->nflags |= nf_translated;
  }
}

void value_to_addr(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  if ((flags & rq_address) == 0) return;
  std::int32_t l = 0;
  new_temp_of_type(proc, node->type, l);
  ir::Triade* t = opDef::new_typed_triad(proc, 1, ir::o_assign, node->type);
  t->pos = node->pos;
  ir::ParFromArg(proc, t->params[0], &res);
  t->tag = ir::tag_local;
  t->res = l;
  ControlGraph::PutTriade(proc, t);
  ir::ArgOfLocal(proc, &res, l, 0);
}

void apply_invert(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  if ((flags & rq_complement) == 0) return;
  if (res.kind == ir::pk_intconst) {
    ir::ArgOfConst(&res, Calc::CalcUnaryOp(pcK::su_not, res.typeClass, res.size, static_cast<pcK::value_rec*>(res.val)));
    return;
  }
  unary_into_new_var(proc, ir::o_not, node->type, node->pos, res);
}

void unary_into_new_var(ir::Proc& proc, std::uint8_t op, struct_rec* type, const xiEnv::TPOS& pos, ir::Arg& arg) {
  ir::Triade* t = opDef::new_typed_triad(proc, 1, op, type);
  t->pos = pos;
  ir::ParFromArg(proc, t->params[0], &arg);
  ir::SetResultNewVar(proc, t);
  ControlGraph::PutTriade(proc, t);
  ir::ArgOfVar(proc, &arg, t->res);
}

void unsupported_op(const xiEnv::TPOS& pos, ir::Arg& res) {
  nc::Nil(xiEnv::errors)->ErrorMsg(pos, err_unsupported, nc::Args{});
  int_const(1, res);
}

void new_temp_of_type(ir::Proc& proc, struct_rec* type, std::int32_t& local) {
  opDef::get_temp(proc, opDef::type_kind(type), opDef::type_size(type), local);
}

void gen_fi(ir::Proc& proc, const xiEnv::TPOS& pos, std::int16_t n, std::uint8_t cls, std::uint8_t size,
            std::span<ir::Arg> args, ir::Arg& res) {
  NC_ASSERT_CODE(n >= 0 && static_cast<std::size_t>(n) <= args.size(), nc::kAssertBackEnd);
  ir::Triade* t = ir::NewTriadeInit(proc, n, ir::o_fi, cls, size);
  t->pos = pos;
  for (std::int16_t i = 0; i < n; ++i) ir::ParFromArg(proc, t->params[i], &args[static_cast<std::size_t>(i)]);
  ir::SetResultNewVar(proc, t);
  ControlGraph::PutTriade(proc, t);
  ir::ArgOfVar(proc, &res, t->res);
}

// ---------------------------------------------------------------------------
// Aggregates

void gen_array_aggregate(ir::Proc& proc, node_rec* node, ir::Arg& dest) {
  struct_rec* type = nc::Nil(node->type);
  NC_ASSERT_CODE(type->mode == pcK::ty_array, nc::kAssertBackEnd);
  struct_rec* e = nc::Nil(type->base);
  const std::int32_t size = opDef::type_size(e);
  std::int32_t k = 0;
  for (node_rec* entry = node->l; entry != nullptr; entry = entry->next) {
    node_rec* elem = entry;
    std::uint32_t count = 1;
    if (entry->mode == pcK::nd_node) {
      node_rec* rep = nc::Nil(entry->r);
      NC_ASSERT_CODE(rep->mode == pcK::nd_value, nc::kAssertBackEnd);
      count = Calc::CalcReadCard(rep->val, 4);
      elem = nc::Nil(entry->l);
    }
    ir::Arg value;
    TranslateElement(proc, elem, e, value);
    for (std::uint32_t i = 0; i < count; ++i) {
      ir::Arg a = dest;
      opDef::add_offset(proc, elem->pos, k * size, a);
      StoreElement(proc, elem, e, value, a);
      ++k;
    }
  }
  NC_ASSERT_CODE(k == type->len, nc::kAssertBackEnd);
}

void gen_record_aggregate(ir::Proc& proc, node_rec* node, ir::Arg& dest) {
  struct_rec* type = nc::Nil(node->type);
  NC_ASSERT_CODE(type->mode == pcK::ty_record, nc::kAssertBackEnd);
  node_rec* cursor = node->l;
  RecordFields(proc, type, cursor, dest);
  NC_ASSERT_CODE(cursor == nullptr, nc::kAssertBackEnd);
}

// ---------------------------------------------------------------------------
// Sequences

std::int32_t sequence_size(node_rec* node) {
  std::int32_t total = 0;
  for (node_rec* e = nc::Nil(node)->l; e != nullptr; e = e->next) {
    std::uint8_t m = nc::Nil(e->type)->mode;
    if (IsFloatMode(m)) total += 8;
    else if (m == pcK::ty_complex || m == pcK::ty_lcomplex || m == pcK::ty_CC || m == pcK::ty_array ||
             m == pcK::ty_array_of || m == pcK::ty_SS || m == pcK::ty_record)
      total += 12;
    else total += opDef::type_size(e->type);
  }
  return total;
}

void gen_sequence(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  NC_ASSERT_CODE((flags & rq_address) != 0 && (flags & rq_target) == 0, nc::kAssertBackEnd);
  std::int32_t total = sequence_size(node);
  if (total == 0) {
    ir::ArgOfZero(&res);
    return;
  }
  std::int32_t t = 0;
  opDef::get_temp(proc, ir::tc_arr, total, t);
  std::int32_t offset = 0;
  for (node_rec* e = node->l; e != nullptr; e = e->next) {
    struct_rec* type = e->type;
    std::uint8_t m = type->mode;
    ir::Arg v;
    if (IsFloatMode(m)) {
      proc.usesFloat = true;
      gen_value(proc, e, 0, v);
      if (m != pcK::ty_longreal) {
        std::uint8_t cls = 0, size = 0;
        opDef::value_class_size(type, cls, size);
        gen_conv(proc, e->pos, v, cls, size, ir::tc_float, 8);
      }
      store_local_at(proc, e->pos, ir::tc_float, 8, t, offset, v);
      offset += 8;
    } else if (m == pcK::ty_longcard || m == pcK::ty_longint || m == pcK::ty_AA || m == pcK::ty_opaque ||
               m == pcK::ty_pointer || m == pcK::ty_proctype) {
      gen_value(proc, e, 0, v);
      std::uint8_t cls = 0, size = 0;
      opDef::type_info(type, cls, size);
      store_local_at(proc, e->pos, cls, size, t, offset, v);
      offset += size;
    } else {
      NC_FAIL(nc::kAssertBackEnd);
    }
  }
  NC_ASSERT_CODE(offset == total, nc::kAssertBackEnd);
  ir::ArgOfLocal(proc, &res, t, 0);
}

void store_local_at(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t cls, std::uint8_t size, std::int32_t local,
                    std::int32_t offset, ir::Arg& value) {
  ir::Arg a;
  ir::ArgOfLocal(proc, &a, local, offset);
  gen_store(proc, pos, cls, size, a, value);
}

}  // namespace opE
