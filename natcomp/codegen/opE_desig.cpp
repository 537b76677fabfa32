// Variables, fields, dereferences and array elements; stores and
// assignments; the run-time checks that guard them (class initialisation,
// null references, indexes).
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/RunTimeLayout.h"
#include "natcomp/codegen/Translation.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"

namespace opE {

namespace {

using opDef::rq_address;
using opDef::rq_complement;
using opDef::rq_escapes;
using opDef::rq_target;

constexpr std::uint32_t kCheckNullOption = 1u << 6;
constexpr std::uint64_t kMarkedType = 1ull << 29;
constexpr std::int32_t kMaxIndexLevels = 32;
// Attribute kind of the hidden length of dimension d of an open-array
// parameter: kLengthAttr + d.
constexpr std::uint8_t kLengthAttr = 0x30;
// Type-object flags of a class record: final (no subclasses), interface.
constexpr std::uint32_t kFinalClass = 0x10;
constexpr std::uint32_t kInterfaceClass = 0x200;

pcK::value_rec* ValueOf(const ir::Arg& a) { return static_cast<pcK::value_rec*>(a.val); }

bool IsArrayLike(std::uint8_t m) { return m == pcK::ty_array || m == pcK::ty_array_of || m == pcK::ty_SS; }

// t stepped d levels down through array-like types.
struct_rec* WalkDown(struct_rec* t, std::int32_t d) {
  for (std::int32_t i = 0; i < d; ++i) {
    NC_ASSERT_CODE(IsArrayLike(nc::Nil(t)->mode), nc::kAssertBackEnd);
    t = t->base;
  }
  return nc::Nil(t);
}

// The load of a designator unless its location is asked for, then the
// inversion.
void Finish(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  opDef::load_value(proc, node->pos, flags, node->type, res);
  apply_invert(proc, node, flags, res);
}

void ReportDimension(const xiEnv::TPOS& pos, std::int32_t err, std::int32_t d, ir::Arg& res) {
  nc::Nil(xiEnv::errors)->ErrorMsg(pos, err, nc::Args{d});
  int_const(1, res);
}

// A limit of a type read as a signed 64-bit number in the type's class.
std::int64_t LimitOf(struct_rec* type, bool max) {
  pcK::value_rec* v = nullptr;
  if (max) Calc::CalcTypeMax(type, v);
  else Calc::CalcTypeMin(type, v);
  NC_ASSERT_CODE(v != nullptr, nc::kAssertBackEnd);
  std::uint8_t cls = 0, size = 0;
  while (type->mode == pcK::ty_range) type = nc::Nil(type->base);
  opDef::value_class_size(type, cls, size);
  if (cls == ir::tc_unsigned) return static_cast<std::int64_t>(Calc::CalcReadCard(v, 4));
  return Calc::CalcReadInt(v, 4);
}

// The bounds of a static array type.
void StaticBounds(struct_rec* t, std::int64_t& min, std::int64_t& max) {
  if (t->mode == pcK::ty_SS) {
    min = 0;
    max = t->len - 1;
    return;
  }
  pcK::value_rec* lo = t->min;
  pcK::value_rec* hi = t->max;
  if ((lo == nullptr || hi == nullptr) && t->inx != nullptr) {
    lo = t->inx->min;
    hi = t->inx->max;
  }
  if (lo != nullptr && hi != nullptr) {
    min = Calc::CalcReadInt(lo, 4);
    max = Calc::CalcReadInt(hi, 4);
  } else {
    min = 0;
    max = t->len - 1;
  }
}

// The value v stored into the local target.  A value computed just before
// (no triad of the target in between) is computed into the target itself;
// when the target's own triads (its class's initialisation) follow the
// value, the value is copied after them.
void AssignLocal(ir::Proc& proc, node_rec* node, struct_rec* type, ir::Arg& target, ir::Arg& v, ir::Arg& res,
                 bool targetAfterValue) {
  if (v.kind == ir::pk_var && proc.stmtDepth <= 2 && !targetAfterValue) {
    ir::VarInfoType& info = proc.vars[static_cast<std::size_t>(nc::Idx(v.index, proc.nVars))];
    ir::Triade* def = info.def;
    if (def != nullptr && info.firstUse == nullptr &&
        (def->op == ir::o_call || def->op == ir::o_add || def->op == ir::o_loadmem)) {
      ir::FreeVar(proc, v.index);
      def->tag = ir::tag_local;
      def->res = target.index;
      ir::ArgOfTemp(proc, &res, target.index, 0);
      return;
    }
  }
  ir::Triade* t = opDef::new_typed_triad(proc, 1, ir::o_assign, type);
  t->pos = node->pos;
  t->flags |= ir::tf_silent;
  ir::ParFromArg(proc, t->params[0], &v);
  t->tag = ir::tag_local;
  t->res = target.index;
  ControlGraph::PutTriade(proc, t);
}

void Target(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  if (node->obj != nullptr) var_arg(proc, node->pos, node->obj, flags, res);
  else gen_value(proc, nc::Nil(node->l), flags, res);
}

// ---------------------------------------------------------------------------
// Store checks of arrays of references: a reference stored into an array
// must be null or an instance of the array's element type, which only the
// array object knows (an Object[] may be a String[]), so the store is
// checked at run time unless the static types prove it right.

// The type below the levels of Java arrays that the reference type t
// (a pointer to an open array of ...) has, and their number.
struct_rec* InnermostElement(struct_rec* t, std::int32_t& levels) {
  levels = 0;
  while (t != nullptr && t->mode == pcK::ty_pointer && t->base != nullptr && t->base->mode == pcK::ty_array_of) {
    t = t->base->base;
    ++levels;
  }
  return nc::Nil(t);
}

// No type but t itself is assignable to the reference type t (apart from
// null): t is a final class, or arrays of one or of a primitive type.  An
// array whose static element type is t then has exactly that element type.
bool HasNoSubtypes(struct_rec* t) {
  std::int32_t levels = 0;
  struct_rec* in = InnermostElement(t, levels);
  if (in->mode != pcK::ty_pointer) return levels > 0;
  struct_rec* r = in->base;
  return r != nullptr && r->mode == pcK::ty_record && r->obj != nullptr && (r->obj->xtags & kFinalClass) != 0 &&
         (r->obj->xtags & kInterfaceClass) == 0;
}

bool SameReferenceType(struct_rec* a, struct_rec* b) {
  std::int32_t la = 0, lb = 0;
  struct_rec* ia = InnermostElement(a, la);
  struct_rec* ib = InnermostElement(b, lb);
  if (la != lb || ia->mode != ib->mode) return false;
  if (ia->mode == pcK::ty_pointer) return ia->base == ib->base;
  return la > 0;
}

// The static type of a stored value: below the casts that reinterpret a
// reference without a check.
struct_rec* StoredType(node_rec* v) {
  while (v->mode == pcK::nd_unary && v->sub == pcK::su_cast && v->l != nullptr &&
         pcK::IsReferenceType(nc::Nil(v->l->type)))
    v = v->l;
  return nc::Nil(v->type);
}

// Whether the assignment of value to target (a designator) stores a
// reference into a Java array and needs its run-time check.
bool NeedsStoreCheck(node_rec* target, node_rec* value) {
  if (target->mode != pcK::nd_index) return false;
  struct_rec* elem = nc::Nil(target->type);
  node_rec* arr = nc::Nil(target->l);
  if (elem->mode != pcK::ty_pointer || arr->mode != pcK::nd_deref || nc::Nil(arr->type)->mode != pcK::ty_array_of)
    return false;
  if (is_null_literal(value)) return false;
  return !(HasNoSubtypes(elem) && SameReferenceType(StoredType(value), elem));
}

// The check of the store of value into the element that target designates,
// after both are translated: a call of the run-time routine with the array
// reference (translated with the target) and the value.
void StoreCheck(ir::Proc& proc, node_rec* target, const xiEnv::TPOS& pos, ir::Arg& value) {
  ir::Arg array;
  gen_value(proc, nc::Nil(nc::Nil(target->l)->l), 0, array);
  ir::Triade* t = call_std(proc, pos, opStd::std_array_store_check, false);
  ir::ParFromArg(proc, t->params[1], &array);
  ir::ParFromArg(proc, t->params[2], &value);
  t->flags |= ir::tf_mayTrap | cf_rt14;
  ControlGraph::PutTriade(proc, t);
}

// TRUE when the conversion conv between ordinal types keeps every value of
// its operand (a widening: byte, short or char to int).  A narrowing one
// (int to byte, short or char) changes the index: a[(byte) 128] is a[-128].
bool KeepsEveryValue(node_rec* conv) {
  struct_rec* from = nc::Nil(nc::Nil(conv->l)->type);
  struct_rec* to = nc::Nil(conv->type);
  if (!from->IsOrdinalType() || !to->IsOrdinalType()) return false;
  std::uint8_t fromCls = 0, fromSize = 0, toCls = 0, toSize = 0;
  opDef::value_class_size(from, fromCls, fromSize);
  opDef::value_class_size(to, toCls, toSize);
  if (fromSize > toSize || toSize > 4) return false;
  return LimitOf(to, false) <= LimitOf(from, false) && LimitOf(from, true) <= LimitOf(to, true);
}

// The index expression gen_index_value translates: below the conversions
// that keep the index's value.
node_rec* IndexOperand(node_rec* idx) {
  while (idx->mode == pcK::nd_unary && idx->sub == pcK::su_conv && KeepsEveryValue(idx))
    idx = idx->l;
  return idx;
}

// Translates n ahead of its use (with the requests flags) and keeps its
// value: a variable is read into a copy, which a later write of the
// variable leaves alone.
void TranslateAhead(ir::Proc& proc, node_rec* n, std::uint32_t flags = 0) {
  if ((n->nflags & nf_translated) != 0) return;
  ir::Arg a;
  gen_value(proc, n, flags, a);
  if (a.kind != ir::pk_local || !may_change(n)) return;
  unary_into_new_var(proc, ir::o_assign, n->type, n->pos, a);
  n->extra = pcK::NewRecord<ir::Arg>(a);
}

// Whether reading the variable obj first runs its class's initialiser.
bool InitialisesClass(const ir::Proc& proc, object_rec* obj) {
  return nc::Nil(obj)->mode == pcK::ob_var && (obj->xtags & xt_classStatic) != 0 &&
         opTrans::Of(proc).module != proc.obj && !clinit_known(proc, declaring_class(obj));
}

// Conversions, casts and the sign and bit operators: they cannot throw
// unless marked with a check (IsQuiet refuses those).
bool IsQuietUnary(std::uint8_t sub) {
  return sub == pcK::su_conv || sub == pcK::su_cast || sub == pcK::su_neg || sub == pcK::su_not ||
         sub == pcK::su_compl;
}

// Comparisons, the arithmetic that cannot throw (no division) and the
// short-circuit operators (quiet when their operands are).
bool IsQuietBinary(std::uint8_t sub) {
  static constexpr std::uint8_t kQuiet[] = {pcK::sb_plus, pcK::sb_minus, pcK::sb_mul, pcK::sb_and,
                                            pcK::sb_or,   pcK::sb_xor,   pcK::sb_bic, pcK::sb_shl,
                                            pcK::sb_shr,  pcK::sb_sar,   pcK::sb_ash, pcK::sb_lsh,
                                            pcK::sb_cand, pcK::sb_cor};
  return (sub >= pcK::sb_equ && sub <= pcK::sb_geq) || std::ranges::find(kQuiet, sub) != std::end(kQuiet);
}

// TRUE when evaluating n can neither throw nor change anything: constants,
// variables (whose class is initialised) and the arithmetic of them that
// has no check (no division, no field, element or call).
bool IsQuiet(const ir::Proc& proc, node_rec* n) {
  if ((n->nflags & nf_sideEffects) != 0) return false;
  const bool unchecked = (n->nflags & (nf_check | nf_negFlagged)) == 0;
  switch (n->mode) {
    case pcK::nd_value: return true;
    case pcK::nd_var: return !InitialisesClass(proc, n->obj);
    case pcK::nd_unary: return unchecked && IsQuietUnary(n->sub) && IsQuiet(proc, nc::Nil(n->l));
    case pcK::nd_binary:
      return unchecked && IsQuietBinary(n->sub) && IsQuiet(proc, nc::Nil(n->l)) && IsQuiet(proc, nc::Nil(n->r));
    default: return false;
  }
}

// A store into the class variable obj initialises its class at the store,
// after the value, when that can matter: the class may not be initialised
// yet and the value may throw, call or initialise another class.
bool ClassStoreAfterValue(const ir::Proc& proc, object_rec* obj, node_rec* value) {
  return InitialisesClass(proc, obj) && !IsQuiet(proc, value);
}

// A store into a Java array element computes the array reference and the
// index before the value and checks them (null array, index bounds) only
// at the store, after the value: s[0] = f() calls f() before a null s
// throws.  A store into an object's field likewise computes the object
// before a value that may throw or have an effect (p.f = g()) and checks
// it at the store.  The operands are translated here; TRUE when the
// target, with its checks, is to be translated after the value.
bool OperandsFirst(ir::Proc& proc, node_rec* target, node_rec* value) {
  if (target->mode == pcK::nd_var) return ClassStoreAfterValue(proc, target->obj, value);
  if (target->mode == pcK::nd_field) {
    node_rec* object = nc::Nil(target->l);
    return object->mode == pcK::nd_deref && (object->nflags & nf_check) != 0 &&
           object_before_operands(proc, nc::Nil(object->l), value);
  }
  if (target->mode != pcK::nd_index || value->mode == pcK::nd_value || value->mode == pcK::nd_var) return false;
  node_rec* arr = nc::Nil(target->l);
  if (arr->mode != pcK::nd_deref || nc::Nil(arr->type)->mode != pcK::ty_array_of) return false;
  TranslateAhead(proc, nc::Nil(arr->l));
  TranslateAhead(proc, IndexOperand(nc::Nil(target->r)));
  return true;
}

// An element of a Java array evaluates the array reference, then the
// index, and checks the array (null) and the index (bounds) only at the
// access: a[f()] with a null a calls f() before it throws, and a[b[9]]
// throws for b, not for a.  An index that may throw or have an effect is
// translated here, after the reference and before the checks.
void IndexBeforeChecks(ir::Proc& proc, node_rec* arr, node_rec* idx) {
  if (arr->mode != pcK::nd_deref || nc::Nil(arr->type)->mode != pcK::ty_array_of || IsQuiet(proc, idx)) return;
  TranslateAhead(proc, nc::Nil(arr->l));
  TranslateAhead(proc, IndexOperand(idx));
}

}  // namespace

bool object_before_operands(ir::Proc& proc, node_rec* object, node_rec* operands, std::uint32_t flags) {
  for (node_rec* n = operands;; n = n->next) {
    if (n == nullptr) return false;
    if (!IsQuiet(proc, n)) break;
  }
  TranslateAhead(proc, object, flags);
  return true;
}

bool at_most_one_may_throw(const ir::Proc& proc, node_rec* operands) {
  bool seen = false;
  for (node_rec* n = operands; n != nullptr; n = n->next) {
    if (IsQuiet(proc, n)) continue;
    if (seen) return false;
    seen = true;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Variables and class initialisation

void var_arg(ir::Proc& proc, const xiEnv::TPOS& pos, object_rec* obj, std::uint32_t flags, ir::Arg& res) {
  if (nc::Nil(obj)->mode == pcK::ob_var && (obj->xtags & xt_classStatic) != 0 &&
      opTrans::Of(proc).module != proc.obj)
    clinit_check(proc, declaring_class(obj), pos);
  opDef::obj_arg(proc, pos, obj, flags, res);
}

void clinit_check(ir::Proc& proc, struct_rec* cls, const xiEnv::TPOS& pos) {
  if (!clinit_known(proc, cls)) gen_clinit(proc, cls, pos);
}

bool class_in_chain(struct_rec* cls, struct_rec* record) {
  for (struct_rec* r = record; r != nullptr; r = r->base)
    if (r == cls) return true;
  return false;
}

struct_rec* declaring_class(object_rec* obj) {
  // An object that stands for another one is declared where that one is.
  struct_rec* host = nc::Nil(obj)->link != nullptr ? obj->link->type : obj->host;
  return nc::Nil(nc::Nil(nc::Nil(host)->inx)->base);
}

void gen_clinit(ir::Proc& proc, struct_rec* cls, const xiEnv::TPOS& pos) {
  NC_ASSERT_CODE(nc::Nil(cls)->mode == pcK::ty_record, nc::kAssertBackEnd);
  ir::Triade* t = ir::NewTriadeInit(proc, 1, ir::o_clinit, ir::tc_inv, ir::kNoSize);
  t->resClass = ir::tc_void;
  t->resSize = 0;
  t->pos = pos;
  opDef::type_desc_param(proc, t->params[0], cls);
  ControlGraph::PutTriade(proc, t);
}

// ---------------------------------------------------------------------------
// Checks and stores

void null_check(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& arg) {
  if ((nc::Nil(xiEnv::config)->flags & kCheckNullOption) != 0) gen_chknil(proc, pos, arg);
}

void gen_chknil(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& arg) {
  ir::Triade* t = ir::NewTriadeInit(proc, 1, ir::o_chknil, ir::tc_ref, 4);
  t->pos = pos;
  ir::ParFromArg(proc, t->params[0], &arg);
  t->flags |= ir::tf_mayTrap;
  mark_outside_try(proc, t);
  ControlGraph::PutTriade(proc, t);
}

bool is_unnamed_var(object_rec* obj) {
  return nc::Nil(obj)->mode == pcK::ob_var && (obj->name == nullptr || obj->name->TextLength() == 0);
}

void gen_store(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t cls, std::uint8_t size, ir::Arg& addr,
               ir::Arg& value) {
  ir::Triade* t = ir::NewTriadeInit(proc, 2, ir::o_storemem, cls, size);
  t->pos = pos;
  ir::ParFromArg(proc, t->params[0], &addr);
  ir::ParFromArg(proc, t->params[1], &value);
  if ((addr.argFlags & opDef::af_marked) != 0) t->flags |= tf_flaggedAddr;
  if (cls == ir::tc_float) proc.usesFloat = true;
  ControlGraph::PutTriade(proc, t);
}

void gen_store_at(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t cls, std::uint8_t size, ir::Arg addr,
                  ir::Arg& value, std::int32_t offset) {
  opDef::add_offset(proc, pos, offset, addr);
  gen_store(proc, pos, cls, size, addr, value);
}

void load_desc_word(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& arg) {
  opDef::add_offset(proc, pos, rtLayout::kDescWord, arg);
  opDef::gen_load(proc, pos, ir::tc_ref, 4, tf_lengthLoad, arg);
}

void gen_check(ir::Proc& proc, std::uint8_t op, std::uint64_t extra, ir::Arg& a, ir::Arg& b, std::uint8_t cls,
               std::uint8_t size, const xiEnv::TPOS& pos) {
  ir::Triade* t = ir::NewTriadeInit(proc, 2, op, cls, size);
  t->pos = pos;
  ir::ParFromArg(proc, t->params[0], &a);
  ir::ParFromArg(proc, t->params[1], &b);
  t->flags |= extra | ir::tf_mayTrap;
  mark_outside_try(proc, t);
  ControlGraph::PutTriade(proc, t);
}

void gen_check_typed(ir::Proc& proc, std::uint8_t op, std::uint64_t extra, ir::Arg& a, ir::Arg& b, struct_rec* type,
                     const xiEnv::TPOS& pos) {
  std::uint8_t cls = 0, size = 0;
  opDef::value_class_size(type, cls, size);
  gen_check(proc, op, extra, a, b, cls, size, pos);
}

// ---------------------------------------------------------------------------
// Designators

void gen_field(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  object_rec* field = nc::Nil(node->obj);
  NC_ASSERT_CODE(field->mode == pcK::ob_field, nc::kAssertBackEnd);
  std::int32_t off = opDef::get_obj_info(&proc, field);
  gen_value(proc, nc::Nil(node->l), rq_address | (flags & rq_escapes), res);
  opDef::add_offset(proc, node->pos, off, res);
  Finish(proc, node, flags, res);
}

void gen_deref(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  node_rec* ptr = nc::Nil(node->l);
  gen_value(proc, ptr, 0, res);
  if ((node->nflags & nf_check) != 0 && !(ptr->mode == pcK::nd_var && is_unnamed_var(nc::Nil(ptr->obj))))
    null_check(proc, node->pos, res);
  if (nc::Nil(node->type)->mode == pcK::ty_array_of) opDef::add_offset(proc, node->pos, rtLayout::kArrayElements, res);
  Finish(proc, node, flags, res);
}

void gen_index(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  if ((flags & (rq_address | rq_target)) == 0)
    NC_ASSERT_CODE(opDef::is_register_type(node->type), nc::kAssertBackEnd);
  gen_index_addr(proc, node, res);
  Finish(proc, node, flags, res);
}

void gen_index_addr(ir::Proc& proc, node_rec* node, ir::Arg& res) {
  struct Level {
    node_rec* index;
    std::uint64_t checks;
  };
  std::vector<Level> levels;
  bool marked = false;
  node_rec* n = node;
  node_rec* arr = nullptr;
  for (;;) {
    nc::Idx(static_cast<std::int32_t>(levels.size()), kMaxIndexLevels);
    levels.push_back({nc::Nil(n->r), (n->nflags & nf_check) != 0 ? std::uint64_t{tf_indexCheck} : std::uint64_t{0}});
    if ((nc::Nil(n->type)->flags & kMarkedType) != 0) marked = true;
    node_rec* p = nc::Nil(n->l);
    if (nc::Nil(p->type)->mode == pcK::ty_array_of && p->mode == pcK::nd_index &&
        nc::Nil(nc::Nil(p->l)->type)->mode == pcK::ty_array_of) {
      n = p;
      continue;
    }
    arr = p;
    break;
  }
  const std::int32_t k = static_cast<std::int32_t>(levels.size());
  if (k == 1) IndexBeforeChecks(proc, arr, nc::Nil(levels[0].index));
  ir::Arg base;
  gen_value(proc, arr, rq_address, base);
  if ((base.argFlags & opDef::af_marked) != 0) marked = true;
  ir::Triade* t = ir::NewTriadeInit(proc, k + 1, ir::o_add, ir::tc_ref, 4);
  t->pos = node->pos;
  ir::ParFromArg(proc, t->params[0], &base);
  for (std::int32_t j = 1; j <= k; ++j) {
    const Level& level = levels[static_cast<std::size_t>(k - j)];
    ir::Arg x;
    gen_index_value(proc, level.index, arr, j - 1, level.checks, x);
    ir::Arg s;
    gen_elem_size(proc, arr, j, s);
    if (s.kind == ir::pk_intconst && Calc::CalcReadInt(ValueOf(s), 4) == 1) {
      ir::ParFromArg(proc, t->params[j], &x);
    } else {
      ir::Arg product;
      gen_mul(proc, node->pos, x, s, ir::tc_int, 4, product);
      ir::ParFromArg(proc, t->params[j], &product);
    }
  }
  ir::SetResultNewVar(proc, t);
  ControlGraph::PutTriade(proc, t);
  ir::ArgOfVar(proc, &res, t->res);
  if (marked) res.argFlags |= opDef::af_marked;
}

void gen_index_value(ir::Proc& proc, node_rec* idx, node_rec* arr, std::int32_t dim, std::uint64_t flags,
                     ir::Arg& x) {
  idx = IndexOperand(idx);
  struct_rec* itype = nc::Nil(idx->type);
  NC_ASSERT_CODE(itype->IsOrdinalType(), nc::kAssertBackEnd);
  index_value(proc, idx, x);
  struct_rec* T = nc::Nil(arr->type);
  switch (T->mode) {
    case pcK::ty_array_of:
      if (flags != 0 && (T->lang == 0 || T->lang == 1 || T->lang == 3 || T->lang == 4)) {
        ir::Arg length;
        gen_array_length(proc, arr, dim, opDef::index_type, length);
        gen_check(proc, ir::o_chkgeu, flags, x, length, ir::tc_int, 4, idx->pos);
      }
      break;
    case pcK::ty_SS:
    case pcK::ty_array: {
      std::int64_t min = 0, max = 0;
      StaticBounds(T, min, max);
      ir::Arg maxArg;
      int_const(static_cast<std::int32_t>(max), maxArg);
      if (min == 0) {
        if (flags != 0) gen_check(proc, ir::o_chklt, flags | tf_zeroBased, maxArg, x, ir::tc_int, 4, idx->pos);
        break;
      }
      ir::Arg minArg;
      int_const(static_cast<std::int32_t>(min), minArg);
      if (flags != 0) {
        if (min > LimitOf(itype, false))
          gen_check_typed(proc, ir::o_chklt, flags, x, minArg, opDef::index_type, idx->pos);
        if (LimitOf(itype, true) > max)
          gen_check_typed(proc, ir::o_chklt, flags, maxArg, x, opDef::index_type, idx->pos);
      }
      ir::Arg adjusted;
      ir::Arg amount;
      int_const(static_cast<std::int32_t>(min < 0 ? -min : min), amount);
      ir::Triade* t = ir::NewTriadeInit(proc, 2, ir::o_add, ir::tc_int, 4);
      t->pos = idx->pos;
      ir::ParFromArg(proc, t->params[0], &x);
      ir::ParFromArg(proc, t->params[1], &amount);
      if (min > 0) ir::SetParamFlags(t->params[1], 1);
      ir::SetResultNewVar(proc, t);
      ControlGraph::PutTriade(proc, t);
      ir::ArgOfVar(proc, &x, t->res);
      break;
    }
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void index_value(ir::Proc& proc, node_rec* idx, ir::Arg& x) {
  gen_value(proc, idx, 0, x);
  if (x.typeClass == ir::tc_int && x.size == 4) return;
  if (x.kind == ir::pk_intconst) ir::ArgOfConst(&x, Calc::CalcConvertOp14(ValueOf(x), ir::tc_int, 4));
  else gen_conv(proc, idx->pos, x, x.typeClass, x.size, ir::tc_int, 4);
}

void gen_array_length(ir::Proc& proc, node_rec* node, std::int32_t dim, struct_rec* type, ir::Arg& res) {
  struct_rec* t = WalkDown(node->type, dim);
  switch (t->mode) {
    case pcK::ty_set:
    case pcK::ty_array:
    case pcK::ty_SS: opDef::const_arg(t->len, type, res); break;
    case pcK::ty_array_of: {
      NC_ASSERT_CODE(node->mode == pcK::nd_deref, nc::kAssertBackEnd);
      opDef::ensure_type_defined(&proc, node->type);
      gen_value(proc, nc::Nil(node->l), 0, res);
      if ((node->nflags & nf_check) != 0) null_check(proc, node->pos, res);
      opDef::add_offset(proc, node->pos, rtLayout::ArrayLengthOffset(nc::Nil(node->type)->len, dim), res);
      opDef::gen_load(proc, node->pos, ir::tc_int, 4, tf_lengthLoad, res);
      break;
    }
    default: ReportDimension(node->pos, err_noLength, dim, res); break;
  }
}

void gen_elem_size(ir::Proc& proc, node_rec* node, std::int32_t dim, ir::Arg& res) {
  struct_rec* t = WalkDown(node->type, dim);
  if (t->mode != pcK::ty_array_of) {
    opDef::size_const_arg(node->pos, t, res);
    return;
  }
  const std::int32_t n = nc::Nil(node->type)->mode == pcK::ty_array_of ? node->type->len : t->len;
  if (dim >= n) {
    ReportDimension(node->pos, err_noDimension, dim, res);
    return;
  }
  switch (node->mode) {
    case pcK::nd_var: {
      object_rec* v = nc::Nil(node->obj);
      if (opAttrs::find_attr(v->attr, static_cast<std::uint8_t>(kLengthAttr + dim)) != nullptr)
        open_array_size(proc, node->pos, v, dim, res);
      else ReportDimension(node->pos, err_noDimension, dim, res);
      break;
    }
    case pcK::nd_deref:
      if (dim > 0) {
        opDef::ensure_type_defined(&proc, node->type);
        gen_value(proc, nc::Nil(node->l), 0, res);
        if ((node->nflags & nf_check) != 0) null_check(proc, node->pos, res);
        opDef::add_offset(proc, node->pos, rtLayout::ArrayElemSizeOffset(n, dim), res);
        opDef::gen_load(proc, node->pos, ir::tc_unsigned, 4, tf_lengthLoad, res);
      } else {
        ir::Arg length, size;
        gen_array_length(proc, node, 0, opDef::int_type, length);
        gen_elem_size(proc, node, 1, size);
        gen_binop(proc, node->pos, ir::o_mul, length, size, ir::tc_unsigned, 4, res);
      }
      break;
    case pcK::nd_index: gen_elem_size(proc, nc::Nil(node->l), dim + 1, res); break;
    default: ReportDimension(node->pos, err_noDimension, dim, res); break;
  }
}

void open_array_size(ir::Proc& proc, const xiEnv::TPOS& pos, object_rec* obj, std::int32_t dim, ir::Arg& res) {
  struct_rec* t = nc::Nil(nc::Nil(obj)->type);
  NC_ASSERT_CODE(t->mode == pcK::ty_array_of, nc::kAssertBackEnd);
  t = WalkDown(t, dim);
  std::vector<ir::Arg> factors;
  for (std::int32_t i = dim; t->mode == pcK::ty_array_of; ++i, t = nc::Nil(t->base)) {
    ir::Arg f;
    opDef::obj_operand(proc, pos, obj, static_cast<std::uint8_t>(kLengthAttr + i), 0, f);
    factors.push_back(f);
  }
  if (opDef::type_size(t) != 1 || factors.empty()) {
    ir::Arg f;
    opDef::size_const_arg(obj->pos, t, f);
    factors.push_back(f);
  }
  if (factors.size() == 1) {
    res = factors[0];
    return;
  }
  ir::Triade* m = ir::NewTriadeInit(proc, static_cast<std::int32_t>(factors.size()), ir::o_mul, ir::tc_int, 4);
  m->pos = pos;
  for (std::size_t i = 0; i < factors.size(); ++i)
    ir::ParFromArg(proc, m->params[static_cast<std::int32_t>(i)], &factors[i]);
  ir::SetResultNewVar(proc, m);
  ControlGraph::PutTriade(proc, m);
  ir::ArgOfVar(proc, &res, m->res);
}

// ---------------------------------------------------------------------------
// Assignment

// A store into a class variable initialises its class at the store, after
// the value: A.x = f() calls f() before A's initialiser runs.
void gen_assign(ir::Proc& proc, node_rec* node, ir::Arg& res) {
  struct_rec* type = node->obj != nullptr ? node->obj->type : nc::Nil(node->l)->type;
  node_rec* right = nc::Nil(node->r);
  if (opDef::is_register_type(type)) {
    ir::Arg target;
    const bool valueFirst = node->obj != nullptr ? ClassStoreAfterValue(proc, node->obj, right)
                                                 : OperandsFirst(proc, nc::Nil(node->l), right);
    if (!valueFirst) Target(proc, node, rq_target, target);
    ir::Arg v;
    gen_value(proc, right, 0, v);
    if (valueFirst) Target(proc, node, rq_target, target);
    if (proc.stmtDepth > 2 && v.kind == ir::pk_local) {
      unary_into_new_var(proc, ir::o_assign, type, node->pos, v);
    }
    res = v;
    if ((target.argFlags & opDef::af_storeThrough) != 0) {
      if (node->obj == nullptr && NeedsStoreCheck(nc::Nil(node->l), right)) StoreCheck(proc, node->l, node->pos, v);
      std::uint8_t cls = 0, size = 0;
      opDef::type_info(type, cls, size);
      gen_store(proc, node->pos, cls, size, target, v);
      return;
    }
    NC_ASSERT_CODE(target.kind == ir::pk_local, nc::kAssertBackEnd);
    AssignLocal(proc, node, type, target, v, res, valueFirst);
    return;
  }
  // A block copy.
  ir::Triade* t = ir::NewTriadeInit(proc, 3, ir::o_copy, ir::tc_void, 0);
  t->pos = node->pos;
  Target(proc, node, rq_address, res);
  const bool constArray = right->mode == pcK::nd_value && nc::Nil(right->type)->mode == pcK::ty_array;
  if (constArray) opDef::add_offset(proc, node->pos, rtLayout::kConstArrayHeader, res);
  ir::ParFromArg(proc, t->params[1], &res);
  ir::Arg src;
  gen_value(proc, right, rq_address, src);
  if (constArray) opDef::add_offset(proc, node->pos, rtLayout::kConstArrayHeader, src);
  ir::ParFromArg(proc, t->params[0], &src);
  ir::Arg count;
  gen_elem_size(proc, right, 0, count);
  ir::ParFromArg(proc, t->params[2], &count);
  t->aux1 = opDef::type_align(type);
  ControlGraph::PutTriade(proc, t);
}

}  // namespace opE
