// Standard procedures: allocation of objects and arrays (on the heap, or on
// the stack with the header the compiler writes itself), string
// concatenation, the run-time calls of interface and array tests and casts,
// and the operations that raise a Java error.
#include <string>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/RunTimeLayout.h"
#include "natcomp/codegen/Translation.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/model/JniNames.h"
#include "natcomp/util/Fail.h"

namespace opE {

namespace {

using opDef::rq_escapes;

// Module flag of a class whose allocations take the plain path.
constexpr std::uint32_t mf_plainAlloc = 0x80000;
constexpr std::uint64_t kThrowFlags = ir::tf_mayTrap | ir::tf_silent | ir::tf_noReturn;

// Run-time routines named here.
enum : std::int32_t {
  rt_getclass = 45,
  rt_getObjThrown = 56,
  rt_interfCast = 57,
  rt_interfIs = 58,
  rt_arrayCast = 59,
  rt_arrayIs = 60,
  rt_illegalCast = 61,
  rt_noClassDef = 64,
  rt_noSuchField = 65,
  rt_noSuchMethod = 66,
  rt_incClassChange = 67,
  rt_instantiation = 68,
  rt_verifyError = 69,
  rt_classCast = 70,
  rt_fatalError = 102,
  rt_strConcat = 107,
  rt_stringValueOf = 108,
};

bool IsJavaPrimitive(std::uint8_t m) {
  return m == pcK::ty_shortint || m == pcK::ty_integer || m == pcK::ty_longint || m == pcK::ty_longlongint ||
         m == pcK::ty_real || m == pcK::ty_longreal || m == pcK::ty_boolean || m == pcK::ty_uchar;
}

struct_rec* RecordOf(struct_rec* t) {
  nc::Nil(t);
  return t->mode == pcK::ty_pointer && t->base != nullptr ? t->base : t;
}

std::int32_t ListLength(node_rec* list) {
  std::int32_t n = 0;
  for (node_rec* a = list; a != nullptr; a = a->next) ++n;
  return n;
}

bool AnySideEffects(node_rec* list) {
  for (node_rec* a = list; a != nullptr; a = a->next)
    if ((a->nflags & nf_sideEffects) != 0) return true;
  return false;
}

// The appended value-producing call's result.
void FinishValueCall(ir::Proc& proc, ir::Triade* t, ir::Arg& res) {
  NC_ASSERT_CODE(t->resClass != ir::tc_void, nc::kAssertBackEnd);
  ControlGraph::PutTriade(proc, t);
  mark_outside_try(proc, t);
  ir::ArgOfVar(proc, &res, t->res);
}

// Calls callback(node, index) for every node of the list, from the last to
// the first with reverse.
template <typename F>
void ForArgs(node_rec* list, bool reverse, F&& callback, std::int32_t i = 0) {
  if (list == nullptr) return;
  if (reverse) {
    ForArgs(list->next, reverse, callback, i + 1);
    callback(list, i);
  } else {
    callback(list, i);
    ForArgs(list->next, reverse, callback, i + 1);
  }
}

void ObjectOperand(ir::Proc& proc, node_rec* obj, ir::Arg& v) {
  gen_value(proc, obj, 0, v);
  if (pcK::NodeIsFakeObject(obj)) gen_cast_triad(proc, obj->pos, v, ir::tc_int, 8, ir::tc_ref, 4);
}

void Branch(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t op, std::uint8_t cls, ir::Arg& a, ir::Arg& b,
            std::int32_t first, std::int32_t second) {
  ir::Triade* t = ir::NewTriadeInit(proc, 2, op, cls, 4);
  t->pos = pos;
  ir::ParFromArg(proc, t->params[0], &a);
  ir::ParFromArg(proc, t->params[1], &b);
  ControlGraph::PutTriade(proc, t);
  ControlGraph::NewArc(proc, proc.currentNode, first, 1, 0);
  ControlGraph::NewArc(proc, proc.currentNode, second, 1, 0);
  ControlGraph::FinishNode(proc);
}

// ---------------------------------------------------------------------------
// Allocation

void stack_new_array(ir::Proc& proc, node_rec* node, ir::Triade* heap, ir::Arg& len, ir::Arg& res) {
  const xiEnv::TPOS pos = node->pos;
  NC_ASSERT_CODE(len.typeClass == ir::tc_int, nc::kAssertBackEnd);
  // Compared unsigned: a negative length takes the heap path, which raises
  // NegativeArraySizeException.
  ir::Arg limit;
  ir::ArgOfConst(&limit, Calc::CalcMake(rtLayout::kStackArrayLimit, ir::tc_unsigned, len.size));
  std::int32_t stackNode = ControlGraph::AddNode(proc);
  std::int32_t heapNode = ControlGraph::AddNode(proc);
  ir::Arg unsignedLen = len;
  gen_cast_triad(proc, pos, unsignedLen, ir::tc_int, len.size, ir::tc_unsigned, len.size);
  ir::Triade* t = ir::NewTriadeInit(proc, 2, ir::o_ifle, ir::tc_unsigned, len.size);
  t->pos = pos;
  ir::ParFromArg(proc, t->params[0], &unsignedLen);
  ir::ParFromArg(proc, t->params[1], &limit);
  ControlGraph::PutTriade(proc, t);
  ControlGraph::NewArc(proc, proc.currentNode, stackNode, 1, 0);
  ControlGraph::NewArc(proc, proc.currentNode, heapNode, 1, 0);
  ControlGraph::FinishNode(proc);

  ControlGraph::SwitchNode(proc, stackNode);
  struct_rec* arr = nc::Nil(nc::Nil(node->type)->base);
  NC_ASSERT_CODE(arr->mode == pcK::ty_array_of, nc::kAssertBackEnd);
  ir::Arg elemSize, bytes, extra, total, addr;
  int_const(opDef::type_size(arr->base), elemSize);
  gen_mul(proc, pos, len, elemSize, ir::tc_int, 4, bytes);
  int_const(rtLayout::kArrayExtraSize, extra);
  gen_binop(proc, pos, ir::o_add, bytes, extra, ir::tc_int, 4, total);
  gen_alloca(proc, pos, total, addr);
  opDef::add_offset(proc, pos, rtLayout::kStackObjectBias, addr);
  init_stack_object(proc, pos, arr, addr, bytes, &len);
  std::int32_t join = ControlGraph::AddNode(proc);
  ControlGraph::GenGoto(proc, join);

  ControlGraph::SwitchNode(proc, heapNode);
  ControlGraph::PutTriade(proc, heap);
  ControlGraph::GenGoto(proc, join);

  ControlGraph::SwitchNode(proc, join);
  ir::Arg values[2];
  values[0] = addr;
  values[0].argFlags = 0;
  ir::ArgOfVar(proc, &values[1], heap->res);
  gen_fi(proc, pos, 2, ir::tc_ref, 4, values, res);
}

void GenNew(ir::Proc& proc, node_rec* node, ir::Arg& res, bool& stackDone) {
  const xiEnv::TPOS pos = node->pos;
  struct_rec* ptr = nc::Nil(node->type);
  NC_ASSERT_CODE(ptr->mode == pcK::ty_pointer, nc::kAssertBackEnd);
  struct_rec* t = nc::Nil(ptr->base);
  std::int32_t levels = opDef::array_dims(t);
  ir::Triade* a = nullptr;
  node_rec* lens = node->r;
  if (lens != nullptr) {
    NC_ASSERT_CODE(levels > 0, nc::kAssertBackEnd);
    std::int32_t n = ListLength(lens);
    a = ir::NewTriadeInit(proc, n + 3, ir::o_newarr, ir::tc_ref, 4);
    ir::ParZero(a->params[0]);
    opDef::type_desc_param(proc, a->params[1], t);
    ir::Arg lv;
    opDef::const_arg(levels, opDef::int_type, lv);
    ir::ParFromArg(proc, a->params[2], &lv);
    ForArgs(lens, !AnySideEffects(lens), [&](node_rec* len, std::int32_t i) {
      NC_ASSERT_CODE(opDef::is_register_type(len->type), nc::kAssertBackEnd);
      ir::Arg v;
      gen_value(proc, len, rq_escapes, v);
      ir::ParFromArg(proc, a->params[i + 3], &v);
      bool knownSize = len->mode == pcK::nd_value && v.kind == ir::pk_intconst &&
                       Calc::CalcReadInt(static_cast<pcK::value_rec*>(v.val), v.size) >= 0;
      if (!knownSize) a->flags |= ir::tf_mayTrap;
    });
  } else {
    NC_ASSERT_CODE(levels == 0, nc::kAssertBackEnd);
    a = ir::NewTriadeInit(proc, 2, ir::o_new, ir::tc_ref, 4);
    ir::ParZero(a->params[0]);
    opDef::type_desc_param(proc, a->params[1], t);
  }
  a->pos = pos;
  ir::SetResultNewVar(proc, a);
  // Making an object initialises its class; making an array of a class's
  // instances does not.
  if (levels == 0 && t->mode == pcK::ty_record && opDef::class_has_flag4000(t) && !clinit_known(proc, t)) {
    a->flags |= tf_allocInit;
  } else {
    a->flags |= cf_rt14;
    object_rec* m = module_of(t->mno);
    if (t->mno < 0 || (m != nullptr && (m->xtags & mf_plainAlloc) != 0)) a->flags |= cf_rt15;
  }
  // Inside a try statement the array stays on the heap: a throw returns to
  // the statement's trap frame with ESP as it was when the frame was set,
  // above an array made since by moving ESP, and the handler's calls
  // would overwrite the array that its code and the code after it may
  // still read.
  if ((node->nflags & nf_stackAlloc) != 0 && proc.tryCount == 0) {
    // One length: the array's own (new int[n][] has null rows, as on the heap).
    NC_ASSERT_CODE(lens != nullptr && lens->next == nullptr, nc::kAssertBackEnd);
    ir::Arg len;
    gen_value(proc, lens, rq_escapes, len);
    stack_new_array(proc, node, a, len, res);
    stackDone = true;
    return;
  }
  FinishValueCall(proc, a, res);
}

// ---------------------------------------------------------------------------
// Interface and array tests and casts

void gen_primitive_array_test(ir::Proc& proc, ir::Arg& obj, ir::Arg& desc, const xiEnv::TPOS& pos,
                              std::int32_t levels, struct_rec* elem, std::int32_t success, std::int32_t failure,
                              std::int32_t warning) {
  if (pcK::IsClassOfModule(elem)) {
    nc::Nil(xiEnv::errors)->WarningMsg(pos, warning, nc::Args{module_name(elem)});
    ControlGraph::GenGoto(proc, failure);
    return;
  }
  ir::Arg cls;
  opDef::type_desc_addr(proc, opStd::array_td_class(levels == 1), cls);
  std::int32_t next = ControlGraph::AddNode(proc);
  Branch(proc, pos, ir::o_ifeq, ir::tc_ref, desc, cls, next, failure);
  ControlGraph::SwitchNode(proc, next);
  if (levels > 1) {
    ir::Arg w = obj;
    opDef::add_offset(proc, pos, rtLayout::kArrayLevelWord, w);
    opDef::gen_load(proc, pos, ir::tc_unsigned, 4, tf_lengthLoad, w);
    ir::Arg k;
    ir::ArgOfConst(&k, Calc::CalcMake(rtLayout::ArrayLevelWord(levels), ir::tc_unsigned, 4));
    next = ControlGraph::AddNode(proc);
    Branch(proc, pos, ir::o_ifeq, ir::tc_unsigned, w, k, next, failure);
    ControlGraph::SwitchNode(proc, next);
  }
  ir::Arg e = obj;
  opDef::add_offset(proc, pos, rtLayout::kArrayElemDesc, e);
  opDef::gen_load(proc, pos, ir::tc_ref, 4, tf_lengthLoad, e);
  ir::Arg want;
  type_desc_arg(proc, pos, elem, want);
  Branch(proc, pos, ir::o_ifeq, ir::tc_ref, e, want, success, failure);
}

void gen_primitive_array_check(ir::Proc& proc, const xiEnv::TPOS& pos, node_rec* obj, node_rec* levels,
                               node_rec* elem, ir::Arg& res, bool is_test, std::int32_t warning) {
  if (is_null_literal(obj)) {
    if (is_test) ir::ArgOfConst(&res, Calc::CalcMake(0, ir::tc_int, 1));
    else ir::ArgOfZero(&res);
    return;
  }
  std::int32_t success = ControlGraph::AddNode(proc);
  std::int32_t failure = ControlGraph::AddNode(proc);
  ir::Arg v, d;
  struct_rec* known = nullptr;
  gen_null_split(proc, obj, is_test ? failure : success, v, d, known);
  if (d.kind == ir::pk_none) {
    d = v;
    load_desc_word(proc, pos, d);
  }
  NC_ASSERT_CODE(nc::Nil(levels)->mode == pcK::nd_value, nc::kAssertBackEnd);
  NC_ASSERT_CODE(nc::Nil(elem)->mode == pcK::nd_type, nc::kAssertBackEnd);
  std::int32_t n = Calc::CalcReadInt(levels->val, static_cast<std::uint8_t>(opDef::type_size(levels->type)));
  gen_primitive_array_test(proc, v, d, pos, n, elem->type, success, failure, warning);
  if (is_test) {
    join_bool_value(proc, pos, success, failure, res);
  } else {
    ControlGraph::SwitchNode(proc, failure);
    ir::Arg bad = v;
    gen_illegal_cast(proc, pos, bad);
    ControlGraph::SwitchNode(proc, success);
    res = v;
  }
}

void RuntimeTest(ir::Proc& proc, node_rec* node, ir::Arg& res) {
  const xiEnv::TPOS pos = node->pos;
  const bool array = node->sub == pcK::sp_arrcast || node->sub == pcK::sp_ainstof;
  const bool test = node->sub == pcK::sp_iinstof || node->sub == pcK::sp_ainstof;
  std::int32_t routine = 0, warning = 0;
  switch (node->sub) {
    case pcK::sp_icast: routine = rt_interfCast; warning = warn_removedInterfCast; break;
    case pcK::sp_iinstof: routine = rt_interfIs; warning = warn_removedInterfTest; break;
    case pcK::sp_arrcast: routine = rt_arrayCast; warning = warn_removedArrayCast; break;
    default: routine = rt_arrayIs; warning = warn_removedArrayTest; break;
  }
  node_rec* obj = nc::Nil(node->r);
  node_rec* typeNode = nc::Nil(obj->next);
  if (array) {
    node_rec* elem = nc::Nil(typeNode->next);
    NC_ASSERT_CODE(elem->mode == pcK::nd_type, nc::kAssertBackEnd);
    if (IsJavaPrimitive(nc::Nil(elem->type)->mode)) {
      gen_primitive_array_check(proc, pos, obj, typeNode, elem, res, test, warning);
      return;
    }
  }
  ir::Triade* t = call_std(proc, pos, routine, true);
  ir::Arg v;
  ObjectOperand(proc, obj, v);
  ir::ParFromArg(proc, t->params[1], &v);
  node_rec* named = array ? typeNode->next : typeNode;
  const bool removed = pcK::NodeInMarkedModule(named);
  if (removed) nc::Nil(xiEnv::errors)->WarningMsg(pos, warning, nc::Args{module_name(named->type)});
  ir::Param* typeOperand = array ? t->params[3] : t->params[2];
  if (array) {
    ir::Arg lv;
    gen_value(proc, typeNode, 0, lv);
    ir::ParFromArg(proc, t->params[2], &lv);
  }
  if (removed) {
    ir::ParZero(typeOperand);
  } else {
    ir::Arg d;
    if (array) type_desc_arg(proc, pos, named->type, d);
    else gen_value(proc, named, 0, d);
    ir::ParFromArg(proc, typeOperand, &d);
  }
  t->flags |= cf_rt14 | (test ? cf_rt15 : 0);
  FinishValueCall(proc, t, res);
}

// ---------------------------------------------------------------------------
// Error throws

void EndThrow(ir::Proc& proc, ir::Triade* t) {
  t->flags |= kThrowFlags;
  mark_outside_try(proc, t);
  ControlGraph::PutTriade(proc, t);
  ControlGraph::FinishNode(proc);
}

node_rec* TypeArg(node_rec* node) {
  node_rec* t = nc::Nil(node->r);
  NC_ASSERT_CODE(t->mode == pcK::nd_type, nc::kAssertBackEnd);
  return t;
}

void GenErrorThrow(ir::Proc& proc, node_rec* node) {
  const xiEnv::TPOS pos = node->pos;
  std::int32_t routine = 0;
  node_rec* type = nullptr;
  switch (node->sub) {
    case pcK::sp_noclassdeffound: routine = rt_noClassDef; type = TypeArg(node); break;
    case pcK::sp_nosuchfield: routine = rt_noSuchField; break;
    case pcK::sp_nosuchmethod: routine = rt_noSuchMethod; break;
    case pcK::sp_incclasschange: routine = rt_incClassChange; type = TypeArg(node); break;
    case pcK::sp_instantiationerr: routine = rt_instantiation; type = TypeArg(node); break;
    case pcK::sp_verifyerror: routine = rt_verifyError; type = TypeArg(node); break;
    default: routine = rt_classCast; type = TypeArg(node); break;
  }
  eval_for_effects(proc, type != nullptr ? type->next : node->r);
  ir::Triade* t = call_std(proc, pos, routine, true);
  if (node->sub == pcK::sp_noclassdeffound) {
    nc::String name = module_name(type->type);
    ir::Arg s;
    string_const_arg(proc, pos, name->Text(), name->TextLength() + 1, s);
    ir::ParFromArg(proc, t->params[1], &s);
  } else if (node->sub == pcK::sp_verifyerror) {
    object_rec* cur = nc::Nil(proc.obj);
    std::string text = ": (class: ";
    const object_rec* module = opTrans::Of(proc).module;
    if (module != nullptr && module->name != nullptr) text += module->name->Text();
    text += ", method: ";
    if (cur->name != nullptr) text += cur->name->Text();
    text += " signature: ";
    std::array<char, 1024> sig{};
    if (cur->type != nullptr && cur->type->mode == pcK::ty_proctype) JniNames::AppendJniSignature(cur->type, false, sig);
    text += sig.data();
    text += ") Can only throw Throwable objects";
    ir::Arg s;
    string_const_arg(proc, pos, text, static_cast<std::int32_t>(text.size()) + 1, s);
    ir::ParFromArg(proc, t->params[1], &s);
  } else if (type != nullptr) {
    ir::ParSpecial(t->params[1], type->type);
  }
  EndThrow(proc, t);
}

// ---------------------------------------------------------------------------
// String concatenation

using opTrans::ConcatArg;

char concat_kind_char(node_rec* node) {
  struct_rec* t = nc::Nil(node->type);
  if (is_null_literal(node)) return 's';
  if (pcK::NodeIsFakeObject(node)) return 'o';
  switch (t->mode) {
    case pcK::ty_AA: return 's';
    case pcK::ty_pointer: {
      struct_rec* b = nc::Nil(t->base);
      if (b->mode == pcK::ty_record && pcK::IsStringClass(b)) return 's';
      if (b->mode == pcK::ty_array || b->mode == pcK::ty_array_of || b->mode == pcK::ty_record) return 'o';
      NC_FAIL(nc::kAssertBackEnd);
    }
    case pcK::ty_longlongint: return 'l';
    case pcK::ty_real: return 'f';
    case pcK::ty_longreal: return 'd';
    case pcK::ty_boolean: return 'b';
    case pcK::ty_uchar: return 'c';
    default: {
      std::uint8_t cls = 0, size = 0;
      opDef::type_info(t, cls, size);
      NC_ASSERT_CODE((cls == ir::tc_int || cls == ir::tc_unsigned) && size <= 4, nc::kAssertBackEnd);
      return 'i';
    }
  }
}

bool is_stable_local(object_rec* obj) {
  nc::Nil(obj);
  if (obj->mode == pcK::ob_cons) return true;
  if (obj->mode != pcK::ob_var || obj->lev == 0) return false;
  switch (nc::Nil(obj->type)->mode) {
    case pcK::ty_pointer:
    case pcK::ty_shortint:
    case pcK::ty_integer:
    case pcK::ty_longint:
    case pcK::ty_longlongint:
    case pcK::ty_real:
    case pcK::ty_longreal:
    case pcK::ty_boolean:
    case pcK::ty_uchar: return true;
    default: return false;
  }
}

bool is_string_literal(node_rec* node) {
  if (node->mode != pcK::nd_index || node->type == nullptr || node->type->mode != pcK::ty_pointer ||
      node->type->base == nullptr || !pcK::IsStringClass(node->type->base))
    return false;
  node_rec* arr = node->l;
  if (arr == nullptr || arr->mode != pcK::nd_var || arr->obj == nullptr) return false;
  object_rec* o = arr->obj;
  return o->mode == pcK::ob_var && o->lev == 0 && (o->xtags & 0x20000000) != 0 && node->r != nullptr &&
         node->r->mode == pcK::nd_value;
}

bool is_stable_arg(node_rec* node) {
  if (is_null_literal(node) || node->mode == pcK::nd_value) return true;
  if (node->mode == pcK::nd_var) return is_stable_local(node->obj);
  return is_string_literal(node);
}

bool analyse_concat_args(ir::Proc& proc, node_rec* args, std::int32_t n) {
  std::vector<ConcatArg>& table = *nc::Nil(opTrans::Of(proc).concatTable);
  bool result = true;
  std::int32_t firstObject = -1;
  std::int32_t i = 0;
  for (node_rec* a = args; a != nullptr; a = a->next, ++i) {
    ConcatArg e;
    e.kind = concat_kind_char(a);
    if (e.kind == 'o' && firstObject < 0) firstObject = i;
    e.sideEffect = (a->nflags & nf_sideEffects) != 0;
    if (e.sideEffect) {
      result = false;
    } else {
      e.stable = is_stable_arg(a);
      if (firstObject >= 0 && i != firstObject && !e.stable) result = false;
    }
    table.push_back(e);
  }
  NC_ASSERT_CODE(i == n, nc::kAssertBackEnd);
  return result;
}

bool later_unstable(ir::Proc& proc, std::int32_t i) {
  const std::vector<ConcatArg>& table = *nc::Nil(opTrans::Of(proc).concatTable);
  for (std::size_t k = static_cast<std::size_t>(i) + 1; k < table.size(); ++k)
    if (!table[k].stable) return true;
  return false;
}

void gen_string_valueof(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& v) {
  ir::Triade* t = call_std(proc, pos, rt_stringValueOf, true);
  ir::ParLocal(proc, t->params[1], get_env_local(proc));
  ir::ParFromArg(proc, t->params[2], &v);
  t->flags |= cf_module;
  set_call_context(proc, t, false);
  ControlGraph::PutTriade(proc, t);
  ir::ArgOfVar(proc, &v, t->res);
}

void concat_arg(ir::Proc& proc, ir::Triade* t, node_rec* node, std::int32_t i, bool reverse) {
  ir::Arg v;
  std::vector<ConcatArg>* saved = opTrans::Of(proc).concatTable;
  gen_value(proc, node, rq_escapes, v);
  opTrans::Of(proc).concatTable = saved;
  if (pcK::NodeIsFakeObject(node)) {
    gen_conv(proc, node->pos, v, ir::tc_int, 8, ir::tc_ref, 4);
  } else {
    std::uint8_t cls = 0, size = 0;
    opDef::type_info(node->type, cls, size);
    if (cls == ir::tc_float && size == 4) gen_cast_triad(proc, node->pos, v, ir::tc_float, 4, ir::tc_int, 4);
    else if (is_small_int_mode(nc::Nil(node->type)->mode) && size < 4) gen_conv(proc, node->pos, v, cls, size, cls, 4);
  }
  if (!reverse && (*nc::Nil(saved))[static_cast<std::size_t>(i)].kind == 'o' && later_unstable(proc, i))
    gen_string_valueof(proc, node->pos, v);
  ir::ParFromArg(proc, t->params[i + 3], &v);
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry points

ir::Triade* gen_strconcat(ir::Proc& proc, const xiEnv::TPOS& pos, node_rec* args) {
  std::int32_t n = ListLength(args);
  ir::Triade* t = new_std_call(proc, pos, n, rt_strConcat, true);
  std::vector<ConcatArg> table;
  std::vector<ConcatArg>* outer = opTrans::Of(proc).concatTable;
  opTrans::Of(proc).concatTable = &table;
  bool reverse = analyse_concat_args(proc, args, n);
  std::string fmt;
  for (std::int32_t i = 0; i < n; ++i) {
    char k = table[static_cast<std::size_t>(i)].kind;
    if (k == 'o' && !reverse && later_unstable(proc, i)) k = 's';
    fmt += k;
  }
  ir::Arg f;
  string_const_arg(proc, pos, fmt, n + 1, f);
  ir::ParLocal(proc, t->params[1], get_env_local(proc));
  ir::ParFromArg(proc, t->params[2], &f);
  ForArgs(args, reverse, [&](node_rec* a, std::int32_t i) { concat_arg(proc, t, a, i, reverse); });
  opTrans::Of(proc).concatTable = outer;
  return t;
}

void gen_alloca(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& size, ir::Arg& res) {
  // ESP moves by an amount known only at run time: the procedure addresses
  // its frame from EBP and restores ESP from a slot before it returns.
  proc.needsFrame = true;
  ir::Triade* t = ir::NewTriadeInit(proc, 1, ir::o_alloca, ir::tc_ref, 4);
  t->pos = pos;
  ir::ParFromArg(proc, t->params[0], &size);
  if ((opAttrs::target.option_word & 0x2) != 0) t->flags |= ir::tf_checkOverflow;
  ir::SetResultNewVar(proc, t);
  ControlGraph::PutTriade(proc, t);
  ir::ArgOfVar(proc, &res, t->res);
}

void init_object_header(ir::Proc& proc, const xiEnv::TPOS& pos, struct_rec* type, ir::Arg& addr, ir::Arg* len) {
  addr.argFlags |= opDef::af_marked;
  struct_rec* t = nc::Nil(type);
  ir::Arg v;
  if (t->mode == pcK::ty_record) {
    type_desc_arg(proc, pos, t, v);
    gen_store_at(proc, pos, ir::tc_ref, 4, addr, v, rtLayout::kDescWord);
    return;
  }
  NC_ASSERT_CODE(t->mode == pcK::ty_array || t->mode == pcK::ty_array_of, nc::kAssertBackEnd);
  struct_rec* elem = t;
  std::int32_t levels = opDef::array_dims(elem);
  opDef::type_desc_addr(proc, opStd::array_class_obj(t), v);
  gen_store_at(proc, pos, ir::tc_ref, 4, addr, v, rtLayout::kDescWord);
  int_const(rtLayout::ArrayLevelWord(levels), v);
  gen_store_at(proc, pos, ir::tc_int, 4, addr, v, rtLayout::kArrayLevelWord);
  gen_store_at(proc, pos, ir::tc_int, 4, addr, *nc::Nil(len), rtLayout::kArrayLength);
  type_desc_arg(proc, pos, elem, v);
  gen_store_at(proc, pos, ir::tc_ref, 4, addr, v, rtLayout::kArrayElemDesc);
}

void init_stack_object(ir::Proc& proc, const xiEnv::TPOS& pos, struct_rec* type, ir::Arg addr, ir::Arg& size,
                       ir::Arg* len) {
  struct_rec* t = nc::Nil(type);
  if (t->mode == pcK::ty_record && opDef::class_has_flag4000(t)) clinit_check(proc, t, pos);
  addr.argFlags |= opDef::af_marked;
  ir::Arg zero;
  ir::ArgOfConst(&zero, Calc::CalcMake(0, ir::tc_unsigned, 4));
  gen_store_at(proc, pos, ir::tc_unsigned, 4, addr, zero, rtLayout::kHeaderZero);
  init_object_header(proc, pos, t, addr, len);
  ir::Arg data = addr;
  if (t->mode != pcK::ty_record) {
    int_const(0, zero);
    gen_store_at(proc, pos, ir::tc_int, 4, addr, zero, 0);
    opDef::add_offset(proc, pos, rtLayout::kArrayElements, data);
  }
  ir::Triade* c = ir::NewTriadeInit(proc, 2, ir::o_clear, ir::tc_void, 0);
  c->pos = pos;
  ir::ParFromArg(proc, c->params[0], &data);
  ir::ParFromArg(proc, c->params[1], &size);
  ControlGraph::PutTriade(proc, c);
}

void gen_illegal_cast(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& obj) {
  ir::Triade* t = call_std(proc, pos, rt_illegalCast, true);
  ir::ParFromArg(proc, t->params[1], &obj);
  EndThrow(proc, t);
}

void gen_trap_code(ir::Proc& proc, std::int32_t code, const xiEnv::TPOS& pos) {
  ir::Triade* t = ir::NewTriadeInit(proc, 1, ir::o_trap, ir::tc_int, 4);
  t->pos = pos;
  ir::ParConst(t->params[0], Calc::CalcInt(code, 4));
  t->flags |= ir::tf_mayTrap | ir::tf_silent;
  mark_outside_try(proc, t);
  ControlGraph::PutTriade(proc, t);
  ControlGraph::FinishNode(proc);
}

void gen_throw_classcast(ir::Proc& proc, node_rec* node) { GenErrorThrow(proc, node); }

void gen_fatal_error(ir::Proc& proc, node_rec* node) {
  ir::Arg dropped;
  gen_value(proc, nc::Nil(node->r), 0, dropped);
  ir::Triade* t = call_std(proc, node->pos, rt_fatalError, true);
  nc::String name = nc::Nil(proc.obj)->ExtName(true, true);
  ir::Arg s;
  string_const_arg(proc, node->pos, name->Text(), name->TextLength() + 1, s);
  ir::ParFromArg(proc, t->params[1], &s);
  t->flags |= ir::tf_silent | ir::tf_noReturn;
  ControlGraph::PutTriade(proc, t);
  ControlGraph::FinishNode(proc);
}

void gen_chknull(ir::Proc& proc, node_rec* node) {
  ir::Arg v;
  ObjectOperand(proc, nc::Nil(node->r), v);
  null_check(proc, node->pos, v);
}

namespace {

bool gen_sproc_special(ir::Proc& proc, node_rec* node, ir::Arg& res) {
  const xiEnv::TPOS pos = node->pos;
  if (node->sub == pcK::sp_jstacknew) {
    node_rec* var = nc::Nil(node->r);
    struct_rec* t = nc::Nil(var->type);
    opDef::obj_arg(proc, pos, nc::Nil(var->obj), opDef::rq_address, res);
    ir::Arg size;
    int_const(opDef::type_size(t), size);
    // A frame array has a fixed type: its length word is the type's length.
    ir::Arg length;
    if (t->mode == pcK::ty_array) int_const(t->len, length);
    init_stack_object(proc, pos, t, res, size, t->mode == pcK::ty_array ? &length : nullptr);
    return true;
  }
  if (node->sub != pcK::sp_lighticast) return false;
  node_rec* obj = nc::Nil(node->r);
  node_rec* intf = nc::Nil(obj->next);
  node_rec* cls = nc::Nil(intf->next);
  NC_ASSERT_CODE(intf->mode == pcK::nd_type && cls->mode == pcK::nd_type, nc::kAssertBackEnd);
  NC_ASSERT_CODE(opDef::type_size(node->type) == 8, nc::kAssertBackEnd);
  ir::Arg zero64;
  ir::ArgOfConst(&zero64, Calc::CalcMake(0, ir::tc_int, 8));
  if (is_null_literal(obj)) {
    res = zero64;
    return true;
  }
  std::int32_t nullNode = ControlGraph::AddNode(proc);
  ir::Arg v, d;
  struct_rec* known = nullptr;
  gen_null_split(proc, obj, nullNode, v, d, known);
  if (known != nullptr) opDef::type_desc_addr(proc, known, d);
  opDef::add_offset(proc, pos, rtLayout::kDescInterfaces, d);
  opDef::gen_load(proc, pos, ir::tc_ref, 4, tf_lengthLoad, d);
  NC_ASSERT_CODE(interface_slot != nullptr, nc::kAssertBackEnd);
  opDef::add_offset(proc, pos, 4 * interface_slot(RecordOf(cls->type), RecordOf(intf->type)), d);
  opDef::gen_load(proc, pos, ir::tc_ref, 4, tf_lengthLoad, d);
  std::uint8_t rc = 0, rs = 0;
  opDef::type_info(node->type, rc, rs);
  ir::Triade* p = ir::NewTriadeInit(proc, 2, ir::o_pair, ir::tc_ref, 4);
  p->resClass = rc;
  p->resSize = 8;
  p->pos = pos;
  ir::ParFromArg(proc, p->params[0], &v);
  ir::ParFromArg(proc, p->params[1], &d);
  ir::SetResultNewVar(proc, p);
  ControlGraph::PutTriade(proc, p);
  std::int32_t join = ControlGraph::AddNode(proc);
  ControlGraph::GenGoto(proc, join);
  ControlGraph::SwitchNode(proc, nullNode);
  ControlGraph::GenGoto(proc, join);
  ControlGraph::SwitchNode(proc, join);
  ir::Arg values[2];
  ir::ArgOfVar(proc, &values[0], p->res);
  values[1] = zero64;
  gen_fi(proc, pos, 2, rc, 8, values, res);
  return true;
}

}  // namespace

bool gen_sproc(ir::Proc& proc, node_rec* node, std::uint32_t, ir::Arg& res) {
  NC_ASSERT_CODE(nc::Nil(node)->mode == pcK::nd_sproc, nc::kAssertBackEnd);
  if (gen_sproc_special(proc, node, res)) return false;
  const xiEnv::TPOS pos = node->pos;
  switch (node->sub) {
    case pcK::sp_jnew: {
      bool stack = false;
      GenNew(proc, node, res, stack);
      return false;
    }
    case pcK::sp_getxobj: {
      ir::Triade* t = call_std(proc, pos, rt_getObjThrown, true);
      t->flags |= cf_rt10 | cf_rt14;
      FinishValueCall(proc, t, res);
      return false;
    }
    case pcK::sp_icast:
    case pcK::sp_iinstof:
    case pcK::sp_arrcast:
    case pcK::sp_ainstof: RuntimeTest(proc, node, res); return false;
    case pcK::sp_chknull: gen_chknull(proc, node); return false;
    case pcK::sp_getclass: {
      ir::Triade* t = call_std(proc, pos, rt_getclass, true);
      node_rec* a = nc::Nil(node->r);
      ir::Arg v;
      gen_value(proc, a, 0, v);
      ir::ParFromArg(proc, t->params[1], &v);
      gen_value(proc, nc::Nil(a->next), 0, v);
      ir::ParFromArg(proc, t->params[2], &v);
      t->flags |= cf_rt14 | cf_rt15;
      FinishValueCall(proc, t, res);
      return false;
    }
    case pcK::sp_illegalcast: {
      ir::Arg v;
      gen_value(proc, nc::Nil(node->r), 0, v);
      gen_illegal_cast(proc, pos, v);
      return true;
    }
    case pcK::sp_noclassdeffound:
    case pcK::sp_nosuchfield:
    case pcK::sp_nosuchmethod:
    case pcK::sp_incclasschange:
    case pcK::sp_instantiationerr:
    case pcK::sp_verifyerror:
    case pcK::sp_classcastexc: GenErrorThrow(proc, node); return true;
    case pcK::sp_perfectfatalerr: gen_fatal_error(proc, node); return true;
    case pcK::sp_strconcat: {
      ir::Triade* t = gen_strconcat(proc, pos, node->r);
      FinishValueCall(proc, t, res);
      return false;
    }
    case pcK::sp_initstr: NC_FAIL(26355);
    default: NC_FAIL(node->sub);
  }
}

}  // namespace opE
