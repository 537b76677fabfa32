// Definition of kernel objects on demand, the temporaries of expression
// translation, and opDef's per-compilation state.
#include <string_view>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/Translation.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opDef_internal.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/ir/opTune.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/pcK_answers.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace opDef {

namespace {

using pcK::object_rec;
using pcK::struct_rec;

constexpr std::int32_t kFaultNoDefinition = 962;
constexpr int kCodeByteRange = 921;
constexpr int kNestedHostDefinition = 1018;

bool IsPlainIdent(const nc::String& name) {
  if (name == nullptr || name->TextLength() == 0) return false;
  for (char c : name->Text()) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
              c == '$';
    if (!ok) return false;
  }
  return true;
}

// A local made by the front end for itself inside a procedure.
bool IsGeneratedLocal(object_rec* o) { return o->lev > 0 && !IsPlainIdent(o->name); }

object_rec* HostObject(object_rec* o) { return o->host != nullptr ? o->host->obj : nullptr; }

void def_var_local(ir::Proc& proc, object_rec* o) {
  struct_rec* t = nc::Nil(o->type);
  std::uint8_t align = type_align(t);
  std::uint8_t cls = type_kind(t);
  std::int32_t size = type_size(t) + opAttrs::obj_extra_size(o);
  std::int32_t owner = IsGeneratedLocal(o) ? -1 : owner_of(proc, HostObject(o));
  std::uint8_t info = info_local;
  if (IsIndirectGlobal(o)) {
    align = 4;
    cls = ir::tc_ref;
    size = 4;
    info = info_indirect;
  }
  std::int32_t l = NewObjectLocal(proc, o, owner, align, cls, size);
  set_local_info(proc, o, info, l, opAttrs::obj_extra_offset(o));
}

bool InStaticBundle(object_rec* o) {
  return (o->xtags & opAttrs::xtag_classMember) != 0 && (o->xtags & opAttrs::xtag_stringTable) == 0 &&
         (o->marks & mark_hasSegment) == 0 && o->lev == 0;
}

void def_static_var(ir::Proc* procOrNil, object_rec* o) {
  ir::Proc& proc = NeedProc(procOrNil);
  bool ownSegment = (o->marks & mark_hasSegment) != 0;
  bool stringTable = (o->xtags & opAttrs::xtag_stringTable) != 0;
  if (ownSegment || stringTable) {
    if (!ownSegment) gen_string_table(o);
    struct_rec* t = nc::Nil(o->type);
    std::int32_t l = NewObjectLocal(proc, o, owner_of(proc, opTrans::Of(proc).module), type_align(t), type_kind(t),
                                    type_size(t) + opAttrs::obj_extra_size(o));
    if (stringTable) proc.locals[static_cast<std::size_t>(l)].lflags |= ir::lf_pinned;
    set_local_info(proc, o, info_local, l, opAttrs::obj_extra_offset(o));
    return;
  }
  pcK::node_rec* body = nc::Nil(o->val);
  NC_ASSERT_CODE(body->mode == pcK::nd_value, nc::kAssertBackEnd);
  DATUM_REC* d = const_datum(&proc, o, body->val, o->type, false, true);
  set_local_info(proc, o, info_local, d->local, d->offset);
}

void def_const(ir::Proc* proc, object_rec* o) {
  if ((o->marks & mark_hasSegment) != 0) {
    def_static_var(proc, o);
    return;
  }
  pcK::node_rec* body = nc::Nil(o->val);
  NC_ASSERT_CODE(body->mode == pcK::nd_value, nc::kAssertBackEnd);
  ir::Arg arg;
  const_value_arg(NeedProc(proc), o, body->val, o->type, 0, arg);
  std::int32_t offset = arg.offset;
  set_info(o, opTrans::AttrProcNo(proc), opAttrs::kInfoAttr, arg.kind, arg.index, reinterpret_cast<std::intptr_t>(arg.val), offset);
}

// A procedure given as machine-code bytes: its body's elements are the bytes.
void gen_code_bytes(object_rec* o) {
  if (ObjectSegment(o) != nullptr) return;
  opAttrs::attr_ext_rec* seg = data_sink->NewSegment();
  for (pcK::node_rec* e = nc::Nil(o->val)->l; e != nullptr; e = e->next) {
    bool byte = e->mode == pcK::nd_value && e->type != nullptr && e->type->mode <= pcK::ty_ZZ && e->val != nullptr;
    NC_ASSERT_CODE(byte, kCodeByteRange);
    std::int32_t b = e->val->get_cardinal();
    NC_ASSERT_CODE(b >= 0 && b <= 255, kCodeByteRange);
    data_sink->GenByte(*nc::Nil(seg), b);
  }
  data_sink->SetObjectSegment(o, seg);
}

void def_proc(ir::Proc* proc, std::int32_t moduleNo, object_rec* o) {
  std::int16_t proto = proto_no_of_type(nc::Nil(o->type));
  std::int16_t n = opProcs::new_proc(o);
  opProcs::proc_info& e = opProcs::procTables.procs[static_cast<std::size_t>(n)];
  bool other = o->mno != moduleNo;
  bool isModule = o->mode == pcK::ob_module;
  if (other || (!isModule && (o->type->flags & tflag_intrinsic) != 0)) e.pflags |= opProcs::pf_external;
  if (isModule || (o->tags & pcK::tag_exported) != 0) e.pflags |= opProcs::pf_exported;
  e.name = o->name;
  e.proto = proto;
  std::int32_t none = 0;
  set_info(o, opTrans::AttrProcNo(proc), opAttrs::kInfoAttr, info_proc, n, 0, none);
  o->tags |= tag_defined;
  if (o->mode == pcK::ob_aux8) gen_code_bytes(o);
}

void def_type(object_rec* o) {
  if (o->type != nullptr && o->type->mode == pcK::ty_record) layout_record(o->type);
}

bool IsProcMode(std::uint8_t mode) {
  return mode == pcK::ob_proc || mode == pcK::ob_xproc || mode == pcK::ob_eproc || mode == pcK::ob_aux8;
}

}  // namespace

// ---------------------------------------------------------------------------
// State

ModuleHook module_hook = nullptr;
pcK::struct_rec* int_type = nullptr;
pcK::struct_rec* index_type = nullptr;
pcK::struct_rec* ptr_type = nullptr;
pcK::struct_rec* byte_type = nullptr;
pcK::struct_rec* array_type = nullptr;
pcK::struct_rec* desc_rec_type = nullptr;
pcK::struct_rec* refl_rec_type = nullptr;

void ini(opAttrs::UnitState& unit) {
  int_type = index_type = nc::Nil(pcK::std_types.longint_type);
  ptr_type = pcK::NewStruct(pcK::ty_pointer);
  byte_type = nc::Nil(pcK::std_types.shortcard_type);
  array_type = pcK::NewStruct(pcK::ty_array);
  desc_rec_type = pcK::NewStruct(pcK::ty_record);
  SetRecordSize(desc_rec_type, kDescSize);
  refl_rec_type = pcK::NewStruct(pcK::ty_record);
  SetRecordSize(refl_rec_type, kReflSize);
  nc::Nil(data_sink)->Init();
  opStd::Ini(unit, ptr_type, index_type, array_type);
}

void exi(opAttrs::UnitState& unit) {
  opStd::Exi(unit);
  nc::Nil(data_sink)->Exit();
  int_type = index_type = ptr_type = byte_type = array_type = desc_rec_type = refl_rec_type = nullptr;
  unit.module_obj = nullptr;
}

// ---------------------------------------------------------------------------
// Definitions

ir::Proc& NeedProc(ir::Proc* proc) { return *nc::Nil(proc); }

bool IsIndirectGlobal(object_rec* o) {
  return (o->mode == pcK::ob_var || o->mode == pcK::ob_type) && o->lev == 0 && opAttrs::is_exported(o) &&
         !opAttrs::check_ext_name(o);
}

std::int32_t owner_of(const ir::Proc& proc, object_rec* h) {
  if (h == nullptr || h->mno == kNoModule) return 0;
  // The module the procedure is generated for; one whose generation has not
  // begun (it has no translation state yet) belongs to none.
  const opTrans::Translation* tr = opTrans::Find(proc);
  const std::int32_t moduleNo = tr != nullptr ? tr->moduleNo : -1;
  const object_rec* module = tr != nullptr ? tr->module : nullptr;
  if (h->mno == moduleNo && h != module) {
    NC_ASSERT_CODE(h == proc.obj, nc::kAssertBackEnd);
    return -1;
  }
  NC_ASSERT_CODE(h->mno >= 0, nc::kAssertBackEnd);
  return h->mno + 1;
}

std::int32_t NewObjectLocal(ir::Proc& proc, object_rec* o, std::int32_t owner, std::uint8_t align, std::uint8_t cls,
                            std::int32_t size) {
  std::int32_t l = ir::NewLocal(proc, o->name, owner, align);
  ir::LocalType& e = proc.locals[static_cast<std::size_t>(l)];
  e.obj = o;
  e.typeClass = cls;
  e.size = size;
  return l;
}

bool set_info(object_rec* o, std::int16_t proc, std::uint8_t kind, std::uint8_t code, std::int32_t w1,
              std::intptr_t w2, std::int32_t& w3) {
  opAttrs::attr_ext_rec* a = opAttrs::find_attr(o->attr, kind);
  if (a == nullptr) {
    opAttrs::new_inf_attr(o, proc, kind, code, w1, w2, w3);
    return false;
  }
  auto* inf = nc::Guard<opAttrs::inf_ext_rec>(a);
  inf->proc = proc;
  inf->info = code;
  inf->w1 = w1;
  inf->w2 = w2;
  std::swap(inf->w3, w3);
  return true;
}

void set_local_info(ir::Proc& proc, object_rec* o, std::uint8_t code, std::int32_t l, std::int32_t offset) {
  ir::LocalType& e = proc.locals[static_cast<std::size_t>(nc::Idx(l, proc.nLocals))];
  bool marked = (o->tags & tag_marked) != 0 || (o->type != nullptr && (o->type->flags & tflag_marked) != 0);
  if (code == info_local && marked) e.lflags |= ir::lf_marked;
  std::int32_t w3 = offset;
  if (set_info(o, opTrans::AttrProcNo(&proc), opAttrs::kInfoAttr, code, l, 0, w3)) e.frameOffset = w3;
}

namespace {

// Defines o in module moduleNo, the one being generated.
void DefineObject(ir::Proc* proc, std::int32_t moduleNo, object_rec* o) {
  nc::Nil(o);
  if ((o->tags & tag_defined) != 0) return;
  NC_ASSERT_CODE(proc == nullptr || !proc->inSSA, nc::kAssertBackEnd);
  if (o->mno != moduleNo && o->mno != kNoModule) {
    NC_ASSERT_CODE(o->mno >= 0, nc::kAssertBackEnd);
    if (module_hook != nullptr) module_hook(o->mno);
  }
  NC_ASSERT_CODE((o->tags & tag_defining) == 0, nc::kAssertBackEnd);
  o->tags |= tag_defining;
  switch (o->mode) {
    case pcK::ob_var:
      // A static field of the class is one word of its static bundle, which
      // holds its initial value too (InitConst+): no datum of its own.
      if (o->val != nullptr && o->mno == moduleNo && !InStaticBundle(o)) def_static_var(proc, o);
      else def_var_local(NeedProc(proc), o);
      break;
    case pcK::ob_cons: def_const(proc, o); break;
    case pcK::ob_proc:
    case pcK::ob_xproc:
    case pcK::ob_eproc:
    case pcK::ob_aux8:
    case pcK::ob_module: def_proc(proc, moduleNo, o); break;
    case pcK::ob_type: def_type(o); break;
    default:
      nc::Nil(xiEnv::errors)->FaultMsg(o->pos, kFaultNoDefinition, nc::Args{static_cast<std::int32_t>(o->mode)});
      break;
  }
  o->tags &= ~tag_defining;
  o->tags |= tag_defined;
  o->marks |= mark_defined;
}

}  // namespace

void def_obj(ir::Proc* proc, object_rec* o) {
  // Without a procedure (the definitions that the descriptor writer and
  // the debug writers ask for through get_info_attr), in the unit's module.
  if (proc == nullptr) DefineObject(nullptr, opAttrs::unit.module_no, o);
  else DefineObject(proc, opTrans::Of(*proc).moduleNo, o);
}

void def_obj(const opAttrs::UnitState& unit, object_rec* o) { DefineObject(nullptr, unit.module_no, o); }

opAttrs::inf_ext_rec* get_info_attr(ir::Proc* proc, object_rec* o, std::uint8_t kind) {
  NC_ASSERT_CODE(kind == opAttrs::kInfoAttr, nc::kAssertBackEnd);
  nc::Nil(o);
  if ((o->tags & tag_defined) == 0) {
    NC_ASSERT_CODE(proc == nullptr || !proc->inSSA, nc::kAssertBackEnd);
    struct_rec* h = o->host;
    bool member = o->mode != pcK::ob_module && h != nullptr &&
                  (h->mode == pcK::ty_record || h->mode == pcK::ty_enum) && !IsProcMode(o->mode);
    if (member) {
      define_type_obj(proc, nc::Nil(h->obj));
      NC_ASSERT_CODE((o->tags & tag_defined) != 0, nc::kAssertBackEnd);
    } else {
      def_obj(proc, o);
    }
  }
  opAttrs::attr_ext_rec* a = opAttrs::find_attr(o->attr, kind);
  return a == nullptr ? nullptr : nc::Guard<opAttrs::inf_ext_rec>(a);
}

std::int32_t get_obj_info(ir::Proc* proc, object_rec* o) {
  opAttrs::attr_ext_rec* a = opAttrs::find_attr(nc::Nil(o)->attr, opAttrs::kInfoAttr);
  if (a == nullptr) a = get_info_attr(proc, o, opAttrs::kInfoAttr);
  return nc::Guard<opAttrs::inf_ext_rec>(a)->w3;
}

std::int16_t obj_info_word(object_rec* o) {
  auto* a = nc::Guard<opAttrs::inf_ext_rec>(opAttrs::find_attr(nc::Nil(o)->attr, opAttrs::kInfoAttr));
  return static_cast<std::int16_t>(a->w1 & 0xFFFF);
}

void define_type_obj(ir::Proc*, object_rec* o) {
  nc::Nil(o);
  NC_ASSERT_CODE((o->tags & (tag_defining | tag_hostDefining)) == 0, kNestedHostDefinition);
  NC_ASSERT_CODE(o->mode == pcK::ob_type || o->mode == pcK::ob_aux8, nc::kAssertBackEnd);
  o->tags |= tag_hostDefining;
  if (o->mode == pcK::ob_type) def_type(o);
  o->tags &= ~tag_hostDefining;
  o->tags |= tag_defined;
}

void ensure_type_defined(ir::Proc* proc, struct_rec* t) {
  object_rec* o = nc::Nil(t)->obj;
  if (o != nullptr && o->mode == pcK::ob_type && (o->tags & tag_defined) == 0) define_type_obj(proc, o);
}

object_rec* first_flagged_obj(std::int32_t n) {
  if (n < 0 || static_cast<std::size_t>(n) >= pcK::mods.size() || pcK::mods[static_cast<std::size_t>(n)] == nullptr)
    return nullptr;
  struct_rec* t = pcK::mods[static_cast<std::size_t>(n)]->type;
  if (t == nullptr) return nullptr;
  // The class builder keeps the table in the module type's method list.
  for (object_rec* list : {t->members, t->locals})
    for (object_rec* o = list; o != nullptr; o = o->next)
      if ((o->xtags & opAttrs::xtag_stringTable) != 0) return o;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Temporaries

void get_temp(ir::Proc& proc, std::uint8_t cls, std::int32_t size, std::int32_t& l) {
  opTrans::Translation& tr = opTrans::Of(proc);
  TMP_VAR_REC* t = nullptr;
  for (TMP_VAR_REC** link = &tr.freeTemps; *link != nullptr; link = &(*link)->next) {
    const ir::LocalType& e = proc.locals[static_cast<std::size_t>(nc::Idx((*link)->local, proc.nLocals))];
    if (e.typeClass == cls && e.size == size) {
      t = *link;
      *link = t->next;
      break;
    }
  }
  if (t == nullptr) {
    std::int16_t& count = tr.generation->tempCount;
    nc::String name = opAttrs::make_name(nc::Chars("$_%d"), nc::Args{static_cast<std::int32_t>(count)});
    ++count;
    std::uint8_t align = size == 1 ? 1 : size == 2 ? 2 : 4;
    t = nc::New<TMP_VAR_REC>();
    t->local = ir::NewLocal(proc, name, -1, align);
    ir::LocalType& e = proc.locals[static_cast<std::size_t>(t->local)];
    e.typeClass = cls;
    e.size = size;
  }
  t->next = tr.busyTemps;
  tr.busyTemps = t;
  l = t->local;
}

void save_temps(ir::Proc& proc, TMP_VAR_REC*& saved) {
  opTrans::Translation& tr = opTrans::Of(proc);
  saved = tr.busyTemps;
  tr.busyTemps = nullptr;
}

void release_temps(ir::Proc& proc, TMP_VAR_REC* saved) {
  opTrans::Translation& tr = opTrans::Of(proc);
  if (tr.busyTemps != nullptr) {
    TMP_VAR_REC* last = tr.busyTemps;
    while (last->next != nullptr) last = last->next;
    last->next = tr.freeTemps;
    tr.freeTemps = tr.busyTemps;
  }
  tr.busyTemps = saved;
}

void end_proc_temps(ir::Proc& proc) {
  opTrans::Translation& tr = opTrans::Of(proc);
  NC_ASSERT_CODE(tr.busyTemps == nullptr, nc::kAssertBackEnd);
  tr.freeTemps = nullptr;
}

void Init() {
  NC_INIT_ONCE();
  pcK::Init();
  pcNum::Init();
  pcO::Init();
  xiEnv::Init();
  ir::Init();
  ControlGraph::Init();
  opAttrs::Init();
  opProcs::Init();
  opStd::Init();
  opTune::Init();
  Calc::Init();
  if (data_sink == nullptr) data_sink = nc::New<DataSink>();
  // A code generator object without definitions of its own answers the
  // object model's questions about types with these.
  pcK::TypeAnswers answers;
  answers.size = type_size;
  answers.align = [](pcK::struct_rec* t) { return static_cast<std::int32_t>(type_align(t)); };
  answers.setMax = Calc::CalcTypeMax;
  answers.setMin = Calc::CalcTypeMin;
  pcK::InstallTypeAnswers(answers);
}

}  // namespace opDef
