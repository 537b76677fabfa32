// Call translation, run-time routine calls and intrinsics.
//
// A call node becomes one o_call triad: operand 0 the callee (a procedure
// operand, or the word of a method table), operand 1 the environment local,
// then the receiver and the arguments as the callee's prototype places
// them.  Virtual calls read the receiver's descriptor before the arguments
// are evaluated and the method-table slot after them; calls through an
// interface reference read the table that the reference's high word points
// to.  Native methods are bracketed by the save and restore of an
// environment word and followed by the test for a pending exception.
#include <array>
#include <cstring>
#include <string>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/RunTimeLayout.h"
#include "natcomp/codegen/Translation.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/model/JniNames.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/Fail.h"

namespace opE {

VirtualSlotCountHook virtual_slot_count = nullptr;
InterfaceSlotHook interface_slot = nullptr;

namespace {

using opDef::rq_address;
using opDef::rq_escapes;
using opDef::rq_target;

constexpr std::uint32_t kCheckNullOption = 1u << 6;
// Node flags of a call: it does not return; an argument that may be NIL.
constexpr std::uint32_t nf_noReturn = 0x4;
constexpr std::uint32_t nf_maybeNil = 0x2000;
// Object attribute of a method that never returns.
constexpr std::int32_t kAttrNoReturn = 22;
// Object tags of a final field (a variable of constant reference).
constexpr std::uint32_t tag_finalField = 0x2000;
// Object flags of a type-bound method that is bound statically.
constexpr std::uint32_t xt_private = 0x2;
constexpr std::uint32_t xt_final = 0x10;
constexpr std::uint32_t xt_constructor = 0x40;
// The back end's "defined" mark of an object.
constexpr std::uint32_t mark_defined = 1u << 10;

bool CheckNull() { return (nc::Nil(xiEnv::config)->flags & kCheckNullOption) != 0; }

bool OptionOn(const char* name) {
  return xiEnv::config != nullptr && xiEnv::config->OptionValue(nc::Chars(name));
}

bool IsFinalField(node_rec* n) {
  return n->mode == pcK::nd_var && n->obj != nullptr && (n->obj->tags & tag_finalField) != 0;
}

bool has_module(object_rec* obj) { return obj != nullptr && obj->mno != opStd::kNoModule; }

bool is_object_result_type(struct_rec* t) {
  nc::Nil(t);
  if (pcK::IsFakeObjectType(t)) return true;
  if (t->mode != pcK::ty_pointer || t->base == nullptr) return false;
  return t->base->mode == pcK::ty_record || t->base->mode == pcK::ty_array_of;
}

bool any_side_effects(node_rec* list) {
  for (node_rec* n = list; n != nullptr; n = n->next)
    if ((n->nflags & nf_sideEffects) != 0) return true;
  return false;
}

std::string_view NameOf(object_rec* obj) {
  return obj->name != nullptr ? obj->name->Text() : std::string_view{};
}

// The environment local as operand p.
void EnvOperand(ir::Proc& proc, ir::Param* p) { ir::ParLocal(proc, p, get_env_local(proc)); }

// The environment block's word at offset, as a location.
void EnvWord(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t offset, ir::Arg& a) {
  ir::ArgOfTemp(proc, &a, get_env_local(proc), 0);
  opDef::add_offset(proc, pos, offset, a);
}

void save_native_frame_word(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& saved) {
  EnvWord(proc, pos, rtLayout::kEnvNativeFrame, saved);
  opDef::gen_load(proc, pos, ir::tc_int, 4, tf_flaggedAddr, saved);
}

void check_native_exit(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& saved) {
  ir::Arg a;
  EnvWord(proc, pos, 0, a);
  gen_store_at(proc, pos, ir::tc_int, 4, a, saved, rtLayout::kEnvNativeFrame);
  ir::Arg w;
  EnvWord(proc, pos, rtLayout::kEnvNativeExit, w);
  opDef::gen_load(proc, pos, ir::tc_ref, 4, tf_flaggedAddr, w);
  ir::Triade* b = ir::NewTriadeInit(proc, 2, ir::o_ifeq, ir::tc_ref, 4);
  b->pos = pos;
  ir::ParFromArg(proc, b->params[0], &w);
  ir::ParZero(b->params[1]);
  ControlGraph::PutTriade(proc, b);
  std::int32_t cont = ControlGraph::AddNode(proc);
  std::int32_t exit = ControlGraph::AddNode(proc);
  ControlGraph::NewArc(proc, proc.currentNode, cont, 1, 0);
  ControlGraph::NewArc(proc, proc.currentNode, exit, 1, -1);
  ControlGraph::FinishNode(proc);
  ControlGraph::SwitchNode(proc, exit);
  ir::Triade* t = call_std(proc, pos, 55, false);
  EnvOperand(proc, t->params[1]);
  t->flags |= cf_rt14 | ir::tf_noReturn;
  ControlGraph::PutTriade(proc, t);
  ControlGraph::FinishNode(proc);
  ControlGraph::SwitchNode(proc, cont);
}

void gen_removed_call(ir::Proc& proc, const xiEnv::TPOS& pos, object_rec* obj, node_rec* args, ir::Arg& res) {
  eval_for_effects(proc, args);
  nc::String callee = qualified_jni_name(obj);
  nc::Nil(xiEnv::errors)->WarningMsg(pos, warn_removedMethod, nc::Args{callee});
  ir::Triade* t = nullptr;
  if (OptionOn("staticdebug")) {
    std::string text = "KovPerfect: caller: ";
    text += qualified_jni_name(nc::Nil(proc.obj))->Text();
    text += "\r\n  Redundant callee: ";
    text += callee->Text();
    text += "\r\n";
    t = call_std(proc, pos, 103, false);
    ir::Arg s;
    string_const_arg(proc, pos, text, static_cast<std::int32_t>(text.size()) + 1, s);
    ir::ParFromArg(proc, t->params[1], &s);
    ir::ParConst(t->params[2], Calc::CalcMake(static_cast<std::int32_t>(text.size()), ir::tc_unsigned, 4));
  } else {
    t = call_std(proc, pos, opStd::std_redundant_method, false);
    t->flags |= ir::tf_noReturn;
  }
  ControlGraph::PutTriade(proc, t);
  default_value_arg(nc::Nil(obj->type)->base, res);
}

// The state of one call's translation, shared by its argument steps.
struct CallState {
  ir::Proc& proc;
  ir::Triade* call = nullptr;
  opProcs::Proto_rec* proto = nullptr;
  std::int32_t temp = -1;
  std::uint32_t argFlags = 0;
  bool reverse = false;
  bool native = false;
  // The receiver argument whose null check waits for the other arguments,
  // and its value.
  node_rec* lateReceiver = nullptr;
  ir::Arg receiverValue;
};

// Whether the call's null check of the argument arg is wanted.
bool ArgNeedsCheck(node_rec* arg) {
  return (arg->nflags & (nf_maybeNil | nf_check)) == (nf_maybeNil | nf_check) && !IsFinalField(arg) && CheckNull();
}

void OneArg(CallState& s, std::int32_t i, node_rec* arg) {
  ir::Proc& proc = s.proc;
  ir::Arg v;
  gen_value(proc, arg, s.argFlags, v);
  if (s.native) {
    if (pcK::NodeIsFakeObject(arg)) {
      gen_conv(proc, arg->pos, v, ir::tc_int, 8, ir::tc_ref, 4);
    } else if (is_small_int_mode(nc::Nil(arg->type)->mode)) {
      std::uint8_t cls = 0, size = 0;
      opDef::type_info(arg->type, cls, size);
      if (size < 4) gen_conv(proc, arg->pos, v, cls, size, cls, 4);
    }
  }
  if (arg != s.lateReceiver && ArgNeedsCheck(arg)) null_check(proc, arg->pos, v);
  if (!s.reverse && v.kind == ir::pk_local) {
    // A later argument may change the local: its value is taken now.
    ir::Triade* t = ir::NewTriadeInit(proc, 1, ir::o_assign, v.typeClass, v.size);
    t->pos = arg->pos;
    ir::ParFromArg(proc, t->params[0], &v);
    ir::SetResultNewVar(proc, t);
    ControlGraph::PutTriade(proc, t);
    ir::ArgOfVar(proc, &v, t->res);
  }
  if (arg == s.lateReceiver) s.receiverValue = v;
  ir::ParFromArg(proc, s.call->params[i + 1], &v);
}

void gen_call_args(CallState& s, std::int32_t i, node_rec* arg) {
  if (i >= s.proto->nParams) return;
  const opProcs::param& p = s.proto->protoParams[static_cast<std::size_t>(i)];
  if (p.pkind == 0) {
    ir::ParAddr(s.call->params[i + 1], s.temp, 0);
    gen_call_args(s, i + 1, arg);
    return;
  }
  NC_ASSERT_CODE(p.pkind == opProcs::kValueParam && p.pmode == 0, nc::kAssertBackEnd);
  node_rec* a = nc::Nil(arg);
  if (s.reverse) {
    gen_call_args(s, i + 1, a->next);
    OneArg(s, i, a);
  } else {
    OneArg(s, i, a);
    gen_call_args(s, i + 1, a->next);
  }
}

// The callee through a method table word: table + offset, loaded.
void TableWord(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& table, std::int32_t offset) {
  opDef::add_offset(proc, pos, offset, table);
  opDef::gen_load(proc, pos, ir::tc_ref, 4, tf_lengthLoad, table);
}

}  // namespace

bool IsIndexOf(object_rec* obj) {
  if (obj == nullptr || NameOf(obj) != "indexOf") return false;
  struct_rec* host = obj->host;
  if (host == nullptr || !pcK::IsStringClass(host->mode == pcK::ty_module ? nc::Nil(host->inx)->base : host))
    return false;
  std::array<char, 1024> sig{};
  JniNames::AppendJniSignature(nc::Nil(obj->type), false, sig);
  std::string_view text(sig.data());
  return text.rfind("(Ljava/lang/String;I)", 0) == 0 || text.rfind("(Ljava/lang/String;)", 0) == 0;
}

// ---------------------------------------------------------------------------
// Calls

bool is_small_int_mode(std::uint8_t m) {
  return (m >= pcK::ty_shortcard && m <= pcK::ty_ZZ) || m == pcK::ty_boolean || m == pcK::ty_char ||
         m == pcK::ty_range || m == pcK::ty_enum || m == pcK::ty_uchar || m == pcK::ty_free;
}

object_rec* module_of(std::int32_t mno) {
  if (mno < 0 || static_cast<std::size_t>(mno) >= pcK::mods.size()) return nullptr;
  return pcK::mods[static_cast<std::size_t>(mno)];
}

nc::String module_name(struct_rec* t) {
  object_rec* m = module_of(nc::Nil(t)->mno);
  if (m != nullptr && m->name != nullptr) return m->name;
  if (t->obj != nullptr && t->obj->name != nullptr) return t->obj->name;
  return nc::StrOf("");
}

nc::String module_name(object_rec* o) {
  object_rec* m = module_of(nc::Nil(o)->mno);
  return m != nullptr && m->name != nullptr ? m->name : nc::StrOf("");
}

bool is_static_bound(object_rec* obj) {
  nc::Nil(obj);
  if (obj->mode != pcK::ob_xproc) return true;
  struct_rec* host = nc::Nil(obj->host);
  NC_ASSERT_CODE(host->mode == pcK::ty_record, nc::kAssertBackEnd);
  if ((obj->xtags & (xt_constructor | xt_private)) != 0) return true;
  if (host->base != nullptr && obj->name != nullptr) {
    std::array<char, 1024> sig{};
    JniNames::AppendJniSignature(nc::Nil(obj->type), false, sig);
    object_rec* found = nullptr;
    std::string_view name = obj->name->Text();
    if (pcO::FindMember(host->base, std::span<const char>(name.data(), name.size()),
                        std::span<const char>(sig.data(), std::strlen(sig.data())), found) &&
        found != nullptr && found->mode == pcK::ob_xproc && pcO::IsAccessible(found, nc::Nil(host->obj)))
      return false;
  }
  return (obj->xtags & xt_final) != 0;
}

void set_call_context(const ir::Proc& proc, ir::Triade* t, bool native) {
  NC_ASSERT_CODE(nc::Nil(t)->op == ir::o_call, nc::kAssertBackEnd);
  t->flags |= cf_context;
  t->context = class_context_list(proc);
  if (native) t->flags |= cf_nativeContext;
}

void gen_dispatch_base(ir::Proc& proc, node_rec* receiver, bool checknull, ir::Arg& base, ir::Arg& recv, bool& done) {
  done = false;
  struct_rec* known = pcK::NodeIsFakeObject(receiver) ? nullptr : receiver->ExactType();
  if (known != nullptr && known->mode == pcK::ty_record) {
    opDef::type_desc_addr(proc, known, base);
    return;
  }
  gen_value(proc, receiver, 0, recv);
  done = true;
  if (pcK::NodeIsFakeObject(receiver)) gen_cast_triad(proc, receiver->pos, recv, ir::tc_int, 8, ir::tc_ref, 4);
  base = recv;
  if (checknull && !IsFinalField(receiver)) null_check(proc, receiver->pos, base);
  load_desc_word(proc, receiver->pos, base);
}

nc::String qualified_jni_name(object_rec* obj) {
  nc::Nil(obj);
  std::string text(module_name(obj)->Text());
  text += '.';
  text += NameOf(obj);
  std::array<char, 1024> sig{};
  if (obj->type != nullptr && obj->type->mode == pcK::ty_proctype) JniNames::AppendJniSignature(obj->type, false, sig);
  text += sig.data();
  if (text.size() > 1023) text.resize(1023);
  return nc::StrOf(text);
}

void gen_call(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  NC_ASSERT_CODE((flags & rq_target) == 0, nc::kAssertBackEnd);
  const xiEnv::TPOS pos = node->pos;
  object_rec* obj = node->obj;
  node_rec* des = node->l;
  if (obj != nullptr && (obj->xtags & xt_removed) != 0) {
    gen_removed_call(proc, pos, obj, node->r, res);
    return;
  }
  struct_rec* ptype = nullptr;
  bool method = false;
  node_rec* receiver = nullptr;
  if (des == nullptr) {
    ptype = nc::Nil(nc::Nil(obj)->type);
    if (gen_intrinsic(proc, node, flags, res)) return;
  } else {
    ptype = nc::Nil(des->type);
    method = des->mode == pcK::nd_method;
    if (method) {
      receiver = nc::Nil(des->l);
      if (is_null_literal(receiver)) {
        // The arguments are evaluated before the call throws.
        eval_for_effects(proc, node->r);
        ir::ArgOfZero(&res);
        gen_chknil(proc, pos, res);
        default_value_arg(nc::Nil(ptype->base), res);
        return;
      }
      if (is_static_bound(nc::Nil(des->obj)) && (des->obj->xtags & xt_removed) != 0) {
        ir::Arg dropped;
        gen_value(proc, receiver, 0, dropped);
        gen_removed_call(proc, pos, des->obj, node->r, res);
        return;
      }
    }
  }
  std::uint8_t lang = ptype->lang;
  std::uint32_t argFlags = (lang == 2 || lang == 8 || lang == 9) ? std::uint32_t{rq_escapes} : 0u;
  std::int16_t protoNo = opDef::proto_no_of_type(ptype);
  opProcs::Proto_rec* proto = opProcs::proto(protoNo);
  NC_ASSERT_CODE(proto->extraArgs == 0, nc::kAssertBackEnd);
  if (des != nullptr) proto->typeObj = des->obj;
  const bool inMemory = proto->resClass != ir::tc_void && proto->resLoc == opProcs::loc_memory;
  std::int32_t temp = -1;
  if ((flags & rq_address) != 0 || inMemory) new_temp_of_type(proc, ptype->base, temp);

  ir::Triade* call = ir::NewTriadeInit(proc, 1 + proto->nParams, ir::o_call, proto->resClass, proto->resSize);
  call->pos = pos;
  call->proto = protoNo;
  if (lang == 2 || lang == 3 || lang == 6 || lang == 8 || lang == 9) call->flags |= cf_convention;
  if (IsIndexOf(des != nullptr ? des->obj : obj)) call->flags |= cf_indexOf;

  const bool fake = method && pcK::NodeIsFakeObject(receiver);
  const bool native = des == nullptr && pcK::IsNativeMethod(obj);
  if (has_module(ptype->obj)) call->flags |= cf_module;
  if (native || (call->flags & cf_module) != 0) set_call_context(proc, call, native);
  if (native && is_object_result_type(nc::Nil(ptype->base))) call->flags |= cf_objectResult;

  CallState s{proc, call, proto, temp, argFlags, false, native, nullptr, {}};
  // Arguments without effects are translated last to first, unless two of
  // them may throw: Java evaluates them left to right and the first that
  // throws wins, m(a[9], 1 / z) throws for a[9].
  s.reverse = (des != nullptr && des->mode == pcK::nd_module) ||
              (!any_side_effects(node->r) && at_most_one_may_throw(proc, node->r));

  // The receiver is evaluated before the arguments and checked for null
  // (and its method table read) after them when an argument may throw or
  // have an effect: p.m(g()) calls g() before a null p throws.
  bool late = false;
  if (method) {
    late = object_before_operands(proc, receiver, node->r);
  } else if (des == nullptr && node->r != nullptr && ArgNeedsCheck(node->r) &&
             object_before_operands(proc, node->r, node->r->next, argFlags)) {
    s.lateReceiver = node->r;
  }

  ir::Arg base, recv;
  auto dispatch = [&] {
    if (fake) {
      NC_ASSERT_CODE(receiver->mode == pcK::nd_var || (receiver->mode == pcK::nd_assign && receiver->obj != nullptr),
                     nc::kAssertBackEnd);
      gen_value(proc, receiver, 0, base);
      recv = base;
      gen_cast_triad(proc, pos, recv, ir::tc_int, 8, ir::tc_ref, 4);
      null_check(proc, pos, recv);
    } else {
      bool done = false;
      gen_dispatch_base(proc, receiver, CheckNull(), base, recv, done);
      if (!done) gen_value(proc, receiver, 0, recv);
    }
    NC_ASSERT_CODE(proto->nParams > 1, nc::kAssertBackEnd);
    ir::ParFromArg(proc, call->params[2], &recv);
  };
  if (method && !late) dispatch();

  if (proto->nParams > 0) EnvOperand(proc, call->params[1]);
  const std::int32_t first = method ? 2 : 1;
  if (des == nullptr || des->mode != pcK::nd_module) gen_call_args(s, first, node->r);
  if (method && late) dispatch();
  if (s.lateReceiver != nullptr) null_check(proc, s.lateReceiver->pos, s.receiverValue);

  ir::Arg saved;
  if (native) save_native_frame_word(proc, pos, saved);

  ir::Arg callee;
  if (native && OptionOn("dynlink_natives")) {
    struct_rec* cls = nc::Nil(nc::Nil(nc::Nil(obj->host)->inx)->base);
    NC_ASSERT_CODE(virtual_slot_count != nullptr, nc::kAssertBackEnd);
    opDef::type_desc_addr(proc, cls, callee);
    TableWord(proc, pos, callee, rtLayout::kDescMethods + 4 * (virtual_slot_count(cls) + ptype->len));
  } else if (des == nullptr) {
    opDef::obj_arg(proc, pos, obj, 0, callee);
  } else if (!method) {
    gen_value(proc, des, 0, callee);
    if ((node->nflags & nf_check) != 0) null_check(proc, pos, callee);
  } else if (is_static_bound(des->obj)) {
    if (ptype->len >= 0) NC_FAIL(9876);
    if (fake) NC_FAIL(9877);
    if (xiEnv::info != nullptr)
      xiEnv::info->InfoPrint(nc::Chars("~~~ nd_method for non-virt proc: %s\n"), nc::Args{des->obj->name});
    opDef::obj_arg(proc, pos, des->obj, 0, callee);
  } else if (fake) {
    if ((base.argFlags & opDef::af_storeThrough) != 0) {
      callee = base;
      TableWord(proc, pos, callee, rtLayout::kFakeTableWord);
    } else {
      ir::Triade* h = ir::NewTriadeInit(proc, 1, ir::o_hiword, ir::tc_int, 8);
      h->resClass = ir::tc_ref;
      h->resSize = 4;
      h->pos = pos;
      ir::ParFromArg(proc, h->params[0], &base);
      ir::SetResultNewVar(proc, h);
      ControlGraph::PutTriade(proc, h);
      ir::ArgOfVar(proc, &callee, h->res);
    }
    TableWord(proc, pos, callee, 4 * ptype->len);
  } else {
    callee = base;
    TableWord(proc, pos, callee, rtLayout::kDescMethods + 4 * ptype->len);
  }
  ir::ParFromArg(proc, call->params[0], &callee);
  if ((node->nflags & nf_noReturn) != 0 || (obj != nullptr && pcO::GetObjAttr(obj, kAttrNoReturn)))
    call->flags |= ir::tf_noReturn;
  ControlGraph::PutTriade(proc, call);
  mark_outside_try(proc, call);

  if ((flags & rq_address) != 0) {
    if (!inMemory && proto->resClass != ir::tc_void) {
      call->tag = ir::tag_local;
      call->res = temp;
    }
    ir::ArgOfLocal(proc, &res, temp, 0);
  } else if (proto->resClass == ir::tc_void) {
    ir::ArgOfNone(&res);
  } else {
    ir::SetResultNewVar(proc, call);
    ir::ArgOfVar(proc, &res, call->res);
  }
  if (native) check_native_exit(proc, pos, saved);
}

// ---------------------------------------------------------------------------
// Run-time routines

ir::Triade* new_std_call(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t extra, std::int32_t n,
                         bool want_result) {
  object_rec* routine = opStd::get_std_proc(n);
  ir::Arg a;
  opDef::obj_arg(proc, pos, routine, 0, a);
  NC_ASSERT_CODE(a.kind == ir::pk_proc, nc::kAssertBackEnd);
  std::int16_t protoNo = opProcs::proc_proto_no(a.index);
  opProcs::Proto_rec* p = opProcs::proto(protoNo);
  ir::Triade* t = ir::NewTriadeInit(proc, extra + 1 + p->nParams, ir::o_call, p->resClass, p->resSize);
  t->pos = pos;
  t->proto = protoNo;
  mark_outside_try(proc, t);
  ir::ParFromArg(proc, t->params[0], &a);
  if (want_result && p->resClass != ir::tc_void) ir::SetResultNewVar(proc, t);
  return t;
}

ir::Triade* call_std(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t n, bool want_result) {
  return new_std_call(proc, pos, 0, n, want_result);
}

void type_desc_arg(ir::Proc& proc, const xiEnv::TPOS&, struct_rec* type, ir::Arg& res) {
  struct_rec* t = type;
  opDef::array_dims(t);
  if (nc::Nil(t)->mode == pcK::ty_record) opDef::type_desc_addr(proc, t, res);
  else opDef::type_desc_addr(proc, opStd::array_class_obj(t), res);
}

void string_const_arg(ir::Proc& proc, const xiEnv::TPOS&, std::string_view text, std::int32_t length, ir::Arg& res) {
  std::string bytes(text);
  bytes.resize(static_cast<std::size_t>(length), '\0');
  object_rec* c = opDef::gen_string_const(opTrans::Unit(proc), std::span<const char>(bytes.data(), bytes.size()));
  struct_rec* t = pcK::NewStruct(pcK::ty_array_of);
  t->base = pcK::std_types.uchar_type;
  t->len = length;
  c->type = t;
  opDef::obj_arg(proc, xiEnv::nullPos, c, rq_address, res);
}

void eval_for_effects(ir::Proc& proc, node_rec* list) {
  for (node_rec* n = list; n != nullptr; n = n->next) {
    ir::Arg dropped;
    gen_value(proc, n, 0, dropped);
  }
}

// ---------------------------------------------------------------------------
// Intrinsics

namespace {

struct Intrinsic {
  std::uint8_t op;
  std::int16_t count;
};

// By index; 0, 16, 18 and 19 stand for no intrinsic.  The bit patterns of
// Float.floatToIntBits and Double.doubleToLongBits (20, 22) are not raw
// casts: Java gives every NaN one pattern, which a plain reinterpretation
// of x87 results does not; those two methods stay calls of their own
// compiled bodies.
constexpr std::array<Intrinsic, 24> kIntrinsics = {{
    {0, 0}, {ir::o_sin, 1}, {ir::o_cos, 1}, {ir::o_tan, 1}, {ir::o_asin, 1}, {ir::o_acos, 1},
    {ir::o_atan, 1}, {ir::o_exp, 1}, {ir::o_log, 1}, {ir::o_sqrt, 1}, {ir::o_ceil, 1}, {ir::o_floor, 1},
    {ir::o_rint, 1}, {ir::o_atan2, 2}, {ir::o_pow, 2}, {ir::o_mod, 2}, {0, 1}, {ir::o_abs, 1},
    {0, 2}, {0, 2}, {ir::o_cast, 1}, {ir::o_cast, 1}, {ir::o_cast, 1}, {ir::o_cast, 1},
}};

constexpr std::array<const char*, 18> kMathNames = {
    nullptr, "sin", "cos", "tan", "asin", "acos", "atan", "exp", "log", "sqrt", "ceil", "floor",
    "rint", "atan2", "pow", "IEEEremainder", nullptr, "abs"};

std::int32_t RawIntrinsic(object_rec* proc) {
  struct_rec* host = proc->host;
  if (host == nullptr) return 0;
  if (host->mode == pcK::ty_module && host->inx != nullptr) host = host->inx->base;
  if (host == nullptr || proc->name == nullptr) return 0;
  // The class's full name is its module's ("java/lang/Math"); the record's
  // own object carries the simple name only.
  nc::String clsName = module_name(host);
  std::string_view cls = clsName->Text();
  std::string_view name = proc->name->Text();
  if (cls == "java/lang/StrictMath" || cls == "java/lang/Math") {
    for (std::size_t k = 1; k < kMathNames.size(); ++k)
      if (kMathNames[k] != nullptr && name == kMathNames[k]) return static_cast<std::int32_t>(k);
  } else if (cls == "java/lang/Double") {
    if (name == "doubleToLongBits") return 20;
    if (name == "longBitsToDouble") return 21;
  } else if (cls == "java/lang/Float") {
    if (name == "floatToIntBits") return 22;
    if (name == "intBitsToFloat") return 23;
  }
  return 0;
}

// The functions whose x87 instruction does not give java's value: FSIN,
// FCOS and FPTAN leave an argument of 2^63 or more unreduced and reduce
// smaller ones with a 66-bit pi, and FPATAN and FYL2X round differently from
// java's Math and StrictMath.  Their calls stay calls of the library's
// methods, which compute java's value.
bool InexactOnTheX87(std::int32_t k) {
  return k == 1 || k == 2 || k == 3 || k == 6 || k == 8 || k == 13;  // sin cos tan atan log atan2
}

void CastOperandType(ir::Triade* t) {
  if (t->op != ir::o_cast) return;
  NC_ASSERT_CODE(t->params.size() == 1, nc::kAssertBackEnd);
  t->opClass = t->params[0]->typeClass;
  t->opSize = t->params[0]->size;
}

}  // namespace

std::int32_t intrinsic_index(object_rec* proc) {
  std::int32_t k = RawIntrinsic(nc::Nil(proc));
  return k == 20 || k == 22 || InexactOnTheX87(k) ? 0 : k;
}

bool is_intrinsic(object_rec* proc) { return intrinsic_index(proc) != 0; }

bool gen_intrinsic(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  object_rec* m = nc::Nil(node->obj);
  std::int32_t k = intrinsic_index(m);
  if (k == 0) return false;
  m->marks |= mark_defined;
  struct_rec* rtype = nc::Nil(nc::Nil(m->type)->base);
  const Intrinsic& e = kIntrinsics[static_cast<std::size_t>(k)];
  ir::Triade* t = opDef::new_typed_triad(proc, e.count, e.op, rtype);
  t->pos = node->pos;
  node_rec* args = node->r;
  if (pcK::IsNativeMethod(m) && args != nullptr) args = args->next;
  std::int32_t i = 0;
  for (node_rec* a = args; a != nullptr; a = a->next, ++i) {
    NC_ASSERT_CODE(i < e.count, nc::kAssertBackEnd);
    ir::Arg v;
    gen_value(proc, a, 0, v);
    ir::ParFromArg(proc, t->params[i], &v);
  }
  NC_ASSERT_CODE(i == e.count, nc::kAssertBackEnd);
  CastOperandType(t);
  if (t->resClass == ir::tc_float) proc.usesFloat = true;
  if ((flags & rq_address) != 0) {
    std::int32_t l = 0;
    new_temp_of_type(proc, node->type, l);
    t->tag = ir::tag_local;
    t->res = l;
    ir::ArgOfLocal(proc, &res, l, 0);
  } else {
    ir::SetResultNewVar(proc, t);
    ir::ArgOfVar(proc, &res, t->res);
  }
  ControlGraph::PutTriade(proc, t);
  return true;
}

bool gen_intrinsic_body(ir::Proc& proc, object_rec* method) {
  std::int32_t k = intrinsic_index(nc::Nil(method));
  if (k == 0) return false;
  struct_rec* rtype = nc::Nil(nc::Nil(method->type)->base);
  const Intrinsic& e = kIntrinsics[static_cast<std::size_t>(k)];
  ir::Triade* t = opDef::new_typed_triad(proc, e.count, e.op, rtype);
  t->pos = xiEnv::nullPos;
  std::int32_t i = 0;
  for (object_rec* p = pcK::FirstDeclaredParam(method); p != nullptr; p = p->next, ++i) {
    NC_ASSERT_CODE(i < e.count, nc::kAssertBackEnd);
    ir::Arg v;
    opDef::obj_arg(proc, xiEnv::nullPos, p, 0, v);
    ir::ParFromArg(proc, t->params[i], &v);
  }
  NC_ASSERT_CODE(i == e.count, nc::kAssertBackEnd);
  CastOperandType(t);
  if (t->resClass == ir::tc_float) proc.usesFloat = true;
  ir::Triade* ret = nullptr;
  if (rtype->mode == pcK::ty_void) {
    ret = ir::NewTriadeInit(proc, 0, ir::o_ret, ir::tc_void, 0);
  } else {
    ir::SetResultNewVar(proc, t);
    ret = opDef::new_typed_triad(proc, 1, ir::o_ret, rtype);
    ir::ParVarUse(proc, ret->params[0], t->res);
  }
  ret->pos = xiEnv::nullPos;
  ControlGraph::PutTriade(proc, t);
  ControlGraph::PutTriade(proc, ret);
  return true;
}

}  // namespace opE
