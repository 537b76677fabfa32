// Operands of objects, loads and address arithmetic, run-time type
// descriptors, and the prototypes of procedure types.
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/Translation.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opDef_internal.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/util/BitVect.h"
#include "natcomp/util/Fail.h"

namespace opDef {

namespace {

using pcK::object_rec;
using pcK::struct_rec;

// Triad flag of a load through a marked operand.
constexpr std::uint64_t tf_markedLoad = 1ull << 10;
// Class byte of procedure types whose parameters are laid out from the last one.
constexpr std::uint8_t kReversedLang = 6;

bool IsJavaPrimitiveMode(std::uint8_t m) {
  switch (m) {
    case pcK::ty_shortint:
    case pcK::ty_integer:
    case pcK::ty_longint:
    case pcK::ty_longlongint:
    case pcK::ty_real:
    case pcK::ty_longreal:
    case pcK::ty_boolean:
    case pcK::ty_uchar:
    case pcK::ty_void: return true;
    default: return false;
  }
}

bool IsMarked(object_rec* o) {
  return (o->tags & tag_marked) != 0 || (o->type != nullptr && (o->type->flags & tflag_marked) != 0);
}

// The stack slot a parameter of this size takes.
std::int32_t SlotSize(std::int32_t size) { return size < 4 ? 4 : size == 10 ? 12 : size; }

std::int16_t BuildPrototype(struct_rec* t) {
  std::int16_t number = 0;
  opProcs::Proto_rec* p = nullptr;
  opProcs::new_proto(number, p);
  p->lang = t->lang;
  p->pushOrder = t->lang != kReversedLang ? 1 : 0;

  struct_rec* res = nc::Nil(t->base);
  if (res->mode == pcK::ty_void) {
    p->resClass = ir::tc_void;
    p->resSize = 0;
  } else {
    NC_ASSERT_CODE(is_register_type(res), nc::kAssertBackEnd);
    type_info(res, p->resClass, p->resSize);
  }
  p->extraArgs = 0;
  p->resLoc = 0;
  p->resWord = 0;

  // A native method (a method object of the object model) gets every
  // parameter in a full stack word, and its interface references as single
  // references.
  const bool javaMethod = t->obj != nullptr && pcK::IsNativeMethod(t->obj);
  const std::int32_t first = opProcs::first_param_offset;
  std::int32_t offset = first;
  for (object_rec* m = t->members; m != nullptr; m = m->next) {
    NC_ASSERT_CODE(m->mode == pcK::ob_var, nc::kAssertBackEnd);
    struct_rec* pt = nc::Nil(m->type);
    bool openArray = pt->mode == pcK::ty_array_of;
    NC_ASSERT_CODE(!(openArray && (t->lang == 0 || t->lang == 1 || t->lang == 3 || t->lang == 4)), nc::kAssertBackEnd);
    opProcs::param q{opProcs::kValueParam, 0, ir::tc_ref, 4, opProcs::loc_memory, offset};
    if (!(javaMethod && pcK::IsFakeObject(m))) {
      NC_ASSERT_CODE(is_register_type(pt), nc::kAssertBackEnd);
      type_info(pt, q.typeClass, q.size);
      if (javaMethod && q.size < 4) q.size = 4;
    }
    p->protoParams.push_back(q);
    offset += SlotSize(q.size);
  }
  p->nParams = static_cast<std::int32_t>(p->protoParams.size());
  // Pushed in reverse order, the last parameter lies at the first-parameter
  // offset and each one above those that follow it, every one in a slot of
  // its own whatever the slot sizes.
  if (!p->pushOrder) {
    std::int32_t at = first;
    for (auto q = p->protoParams.rbegin(); q != p->protoParams.rend(); ++q) {
      q->poffset = at;
      at += SlotSize(q->size);
    }
  }
  if (p->resClass != ir::tc_void) {
    p->resLoc = opProcs::loc_memory;
    p->resWord = offset;
  }
  auto* a = nc::New<opAttrs::proto_ext_rec>();
  a->proto = number;
  opAttrs::put_struct_attr(t, a, opAttrs::kProtoAttr);
  p->typeObj = t->obj;
  return number;
}

}  // namespace

// ---------------------------------------------------------------------------
// Operands of objects

void obj_operand(ir::Proc& proc, const xiEnv::TPOS& pos, object_rec* o, std::uint8_t kind, std::uint32_t flags,
                 ir::Arg& arg) {
  nc::Nil(o);
  opAttrs::attr_ext_rec* found = opAttrs::find_attr(o->attr, kind);
  if (found == nullptr) {
    found = get_info_attr(&proc, o, kind);
  } else if (nc::Guard<opAttrs::inf_ext_rec>(found)->proc != opTrans::AttrProcNo(&proc) &&
             (o->mode == pcK::ob_var || o->mode == pcK::ob_cons || o->mode == pcK::ob_type)) {
    // Variables, constants and types have a local in each procedure.
    NC_ASSERT_CODE(kind == opAttrs::kInfoAttr, nc::kAssertBackEnd);
    opAttrs::del_attr(o->attr, kind);
    o->tags &= ~tag_defined;
    def_obj(&proc, o);
    found = opAttrs::find_attr(o->attr, kind);
  }
  auto* a = nc::Guard<opAttrs::inf_ext_rec>(found);
  switch (a->info) {
    case info_intConst:
    case info_realConst:
      const_value_arg(proc, kind == opAttrs::kInfoAttr ? o : nullptr, reinterpret_cast<pcK::value_rec*>(a->w2), o->type,
                      flags, arg);
      break;
    case info_proc:
      NC_ASSERT_CODE(flags == 0, nc::kAssertBackEnd);
      ir::ArgOfProc(&arg, a->w1);
      break;
    case info_local:
      if ((flags & rq_address) != 0) ir::ArgOfLocal(proc, &arg, a->w1, a->w3);
      else if (proc.inSSA) load_local_ssa(proc, a->w1, a->w3, pos, arg);
      else ir::ArgOfTemp(proc, &arg, a->w1, a->w3);
      break;
    case info_field: ir::ArgOfLocal(proc, &arg, ir::kNoLocal, a->w3); break;
    case info_indirect:
      if (proc.inSSA) load_local_ssa(proc, a->w1, 0, pos, arg);
      else ir::ArgOfTemp(proc, &arg, a->w1, 0);
      add_offset(proc, pos, a->w3, arg);
      mark_flagged_arg(o, arg);
      load_through(proc, pos, flags, o->type, 0, arg);
      break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void obj_arg(ir::Proc& proc, const xiEnv::TPOS& pos, object_rec* o, std::uint32_t flags, ir::Arg& arg) {
  obj_operand(proc, pos, o, opAttrs::kInfoAttr, flags, arg);
}

void load_through(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint32_t flags, struct_rec* t, std::uint64_t extra,
                  ir::Arg& arg) {
  if ((nc::Nil(t)->flags & tflag_marked) != 0) arg.argFlags |= af_marked;
  if ((flags & rq_address) != 0) return;
  if ((flags & rq_target) != 0) {
    arg.argFlags |= af_storeThrough;
    return;
  }
  std::uint8_t cls = 0, size = 0;
  type_info(t, cls, size);
  gen_load(proc, pos, cls, size, extra, arg);
}

void load_value(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint32_t flags, struct_rec* t, ir::Arg& arg) {
  load_through(proc, pos, flags, t, 0, arg);
}

void gen_load(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t cls, std::uint8_t size, std::uint64_t extra,
              ir::Arg& arg) {
  ir::Triade* t = ir::NewTriadeInit(proc, 1, ir::o_loadmem, cls, size);
  t->pos = pos;
  t->flags |= extra;
  if ((arg.argFlags & af_marked) != 0) t->flags |= tf_markedLoad;
  ir::ParFromArg(proc, t->params[0], &arg);
  ir::SetResultNewVar(proc, t);
  ControlGraph::PutTriade(proc, t);
  ir::ArgOfVar(proc, &arg, t->res);
  if (cls == ir::tc_float) proc.usesFloat = true;
}

void load_local_ssa(ir::Proc& proc, std::int32_t l, std::int32_t offset, const xiEnv::TPOS& pos, ir::Arg& arg) {
  ir::ArgOfTemp(proc, &arg, l, offset);
  const ir::LocalType& e = proc.locals[static_cast<std::size_t>(nc::Idx(l, proc.nLocals))];
  ir::Triade* t = ir::NewTriadeInit(proc, 1, ir::o_load, e.typeClass, static_cast<std::uint8_t>(e.size));
  t->pos = pos;
  t->readSet = BitVect::BitVectNewIn(&proc.setHeap, proc.setWidth, false);
  BitVect::BitVectIncl(t->readSet, l);
  ir::ParFromArg(proc, t->params[0], &arg);
  ir::SetResultNewVar(proc, t);
  ControlGraph::PutTriade(proc, t);
  ir::ArgOfVar(proc, &arg, t->res);
}

void mark_flagged_arg(object_rec* o, ir::Arg& arg) {
  if (IsMarked(nc::Nil(o))) arg.argFlags |= af_marked;
}

// ---------------------------------------------------------------------------
// Address arithmetic

void add_offset(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t n, ir::Arg& arg) {
  add_offset_ex(proc, nullptr, pos, n, arg);
}

void add_offset_ex(ir::Proc& proc, ir::Triade* after, const xiEnv::TPOS& pos, std::int32_t n, ir::Arg& arg) {
  if (n == 0) return;
  if (arg.kind == ir::pk_addr) arg.offset += n;
  else gen_addr_add(proc, after, pos, n, arg);
}

void gen_addr_add(ir::Proc& proc, ir::Triade* after, const xiEnv::TPOS& pos, std::int32_t n, ir::Arg& arg) {
  std::uint8_t marked = arg.argFlags & af_marked;
  ir::Triade* t = ir::NewTriadeInit(proc, 2, ir::o_add, ir::tc_ref, 4);
  t->pos = pos;
  ir::ParFromArg(proc, t->params[0], &arg);
  ir::ParConst(t->params[1], Calc::CalcInt(n, 4));
  ir::SetResultNewVar(proc, t);
  if (after != nullptr) ControlGraph::InsertTriadeAfter(proc, t, after);
  else ControlGraph::PutTriade(proc, t);
  ir::ArgOfVar(proc, &arg, t->res);
  arg.argFlags |= marked;
}

ir::Triade* new_typed_triad(ir::Proc& proc, std::int32_t n, std::uint8_t opcode, struct_rec* t) {
  std::uint8_t cls = 0, size = 0;
  type_info(t, cls, size);
  return ir::NewTriadeInit(proc, n, opcode, cls, size);
}

// ---------------------------------------------------------------------------
// Type descriptors

namespace {

// The record whose descriptor stands for type t (NIL: t has none), and
// whether t is a primitive type (whose record is the predefined class that
// stands for it).
struct_rec* DescRecord(struct_rec* t, bool& primitive) {
  nc::Nil(t);
  primitive = false;
  if (pcK::IsFakeObjectType(t)) {
    t = nc::Nil(nc::Nil(nc::Nil(nc::Nil(t->obj)->host)->inx)->base);
  } else if (t->mode == pcK::ty_pointer && t->lang == 3) {
    t = nc::Nil(t->base);
  }
  if (t->mode == pcK::ty_record && HasRuntimeHeader(t)) return t;
  if (IsJavaPrimitiveMode(t->mode)) {
    primitive = true;
    return opStd::array_class_obj(t);
  }
  return nullptr;
}

// The offset of the descriptor object o from its symbol, seen from module
// moduleNo.
std::int32_t DescOffset(object_rec* o, bool primitive, std::int32_t moduleNo) {
  return opAttrs::check_ext_name(o) && o->mno == moduleNo && !primitive ? 8 : 0;
}

}  // namespace

bool type_desc_obj(ir::Proc& proc, struct_rec* t, object_rec*& obj, std::int32_t& offset, bool create) {
  bool primitive = false;
  struct_rec* r = DescRecord(t, primitive);
  if (r == nullptr) return false;
  object_rec* o = nc::Nil(r->obj);
  // A primitive type's descriptor local is made too, so that the
  // descriptor can be addressed.
  if (create) make_desc(proc, r);
  obj = o;
  offset = DescOffset(o, primitive, opTrans::Of(proc).moduleNo);
  return true;
}

object_rec* type_desc_obj(struct_rec* t) {
  bool primitive = false;
  struct_rec* r = DescRecord(t, primitive);
  return r != nullptr ? nc::Nil(r->obj) : nullptr;
}

void make_desc(ir::Proc& proc, struct_rec* t) {
  object_rec* o = nc::Nil(nc::Nil(t)->obj);
  if ((o->tags & tag_descLocal) != 0) {
    auto* a = nc::Guard<opAttrs::inf_ext_rec>(opAttrs::find_attr(o->attr, opAttrs::kInfoAttr));
    if (a->proc == opTrans::AttrProcNo(&proc)) return;
    opAttrs::del_attr(o->attr, opAttrs::kInfoAttr);
  }
  NC_ASSERT_CODE(!proc.inSSA && HasRuntimeHeader(t) && o->mode == pcK::ob_type, nc::kAssertBackEnd);
  def_obj(&proc, o);
  nc::String name = opAttrs::make_name(nc::Chars("%s'desc"), nc::Args{o->name});
  std::int32_t owner = owner_of(proc, pcK::mods.size() > static_cast<std::size_t>(o->mno) && o->mno >= 0
                                    ? pcK::mods[static_cast<std::size_t>(o->mno)]
                                    : nullptr);
  bool indirect = IsIndirectGlobal(o);
  std::int32_t l = indirect ? ir::NewLocal(proc, name, owner, 4) : ir::NewLocal(proc, name, owner, opAttrs::target.base_align);
  ir::LocalType& e = proc.locals[static_cast<std::size_t>(l)];
  e.obj = o;
  e.typeClass = indirect ? ir::tc_ref : ir::tc_rec;
  e.size = indirect ? 4 : kDescSize;
  e.lflags |= ir::lf_pinned;
  opAttrs::new_inf_attr(o, opTrans::AttrProcNo(&proc), opAttrs::kInfoAttr, indirect ? info_indirect : info_local, l, 0, 0);
  o->tags |= tag_descLocal;
}

void type_desc_addr(ir::Proc& proc, struct_rec* t, ir::Arg& arg) {
  object_rec* obj = nullptr;
  std::int32_t offset = 0;
  NC_ASSERT_CODE(type_desc_obj(proc, t, obj, offset, true), nc::kAssertBackEnd);
  obj_arg(proc, ir::curPos, obj, rq_address, arg);
  add_offset(proc, ir::curPos, offset, arg);
}

void type_desc_param(ir::Proc& proc, ir::Param* p, struct_rec* t) {
  ir::ParSpecial(p, nc::Nil(t));
  struct_rec* u = t;
  array_dims(u);
  if (nc::Nil(u)->mode == pcK::ty_record) make_desc(proc, u);
  else make_desc(proc, opStd::array_class_obj(u));
}

// ---------------------------------------------------------------------------
// Prototypes

std::int16_t proto_no_of_type(struct_rec* t) {
  switch (nc::Nil(t)->mode) {
    case pcK::ty_module: return opStd::module_proto;
    case pcK::ty_proctype: {
      opAttrs::attr_ext_rec* a = opAttrs::find_attr(t->attr, opAttrs::kProtoAttr);
      if (a != nullptr) return nc::Guard<opAttrs::proto_ext_rec>(a)->proto;
      return BuildPrototype(t);
    }
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

}  // namespace opDef
