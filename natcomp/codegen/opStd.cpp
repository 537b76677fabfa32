#include "natcomp/codegen/opStd.h"

#include <array>
#include <string_view>

#include "natcomp/ir/ir.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace opStd {

namespace {

constexpr std::uint32_t tag_staysInMemory = 0x20000;
constexpr std::uint8_t kModuleBodyLang = 1;

enum : std::uint8_t { nonnull = 1, extra = 2 };

struct RoutineParam {
  std::uint8_t cls = 0;
  std::uint8_t size = 0;
  std::uint8_t offset = 0;
  std::uint8_t mode = 0;
};

struct Routine {
  std::int32_t no;
  std::string_view name;
  std::uint8_t resClass;
  std::uint8_t resSize;
  std::uint8_t resLoc;
  std::uint8_t lang;
  std::uint8_t marks;
  std::array<RoutineParam, 4> params;

  constexpr std::size_t ParamCount() const {
    std::size_t n = 0;
    while (n < params.size() && params[n].size != 0) ++n;
    return n;
  }
};

constexpr std::uint8_t int_ = ir::tc_int;
constexpr std::uint8_t unsg_ = ir::tc_unsigned;
constexpr std::uint8_t ref_ = ir::tc_ref;
constexpr std::uint8_t float_ = ir::tc_float;
constexpr std::uint8_t void_ = ir::tc_void;

constexpr Routine kRoutineTable[] = {
#define P(cls, size, offset, mode) RoutineParam{cls##_, size, offset, mode}
#define ROUTINE(no, name, rc, rs, rl, conv, marks, ...) \
  Routine{no, name, rc##_, rs, rl, conv, marks, {__VA_ARGS__}},
#include "natcomp/codegen/opStd_routines.def"
#include "natcomp/codegen/opStd_checks.def"
#undef ROUTINE
#undef P
};

const Routine* FindRoutine(std::int32_t n) {
  for (const Routine& r : kRoutineTable)
    if (r.no == n) return &r;
  return nullptr;
}

std::array<pcK::object_rec*, kRoutines + 1> std_procs{};
// The unit of the compilation (from Ini to Exi): the objects of the run-time
// module, routines built on request included, are generated objects of it.
opAttrs::UnitState* rtUnit = nullptr;

// A run-time variable or table: a generated, exported object of the
// run-time module with a C name.
pcK::object_rec* RuntimeObject(const char* name, pcK::struct_rec* type, std::uint8_t mode) {
  pcK::object_rec* o =
      opAttrs::new_gen_obj(*nc::Nil(rtUnit), opAttrs::make_name(nc::Chars(name), nc::Args{}), type, rt_module, mode, true);
  o->lang = kRuntimeLang;
  return o;
}

// Builds routine n: its prototype, object, procedure entry and attribute.
pcK::object_rec* make_std_proc(std::int32_t n) {
  const Routine* r = FindRoutine(n);
  if (r == nullptr) NC_FAIL(nc::kNoBranch);

  std::int16_t protoNo = 0;
  opProcs::Proto_rec* p = nullptr;
  opProcs::new_proto(protoNo, p);
  p->resClass = r->resClass;
  p->resSize = r->resSize;
  p->resLoc = r->resLoc;
  p->resWord = 0;
  p->pushOrder = 1;
  p->lang = r->lang;
  p->extraArgs = (r->marks & extra) != 0 ? 1 : 0;
  p->typeObj = nullptr;
  for (std::size_t i = 0; i < r->ParamCount(); ++i) {
    const RoutineParam& rp = r->params[i];
    p->protoParams.push_back({opProcs::kValueParam, rp.mode, rp.cls, rp.size, opProcs::loc_memory,
                              rp.offset + opProcs::first_param_offset});
  }
  p->nParams = static_cast<std::int32_t>(p->protoParams.size());

  pcK::object_rec* obj = opAttrs::new_gen_obj(*nc::Nil(rtUnit), nc::StrOf(r->name), nullptr, rt_module, pcK::ob_xproc, true);
  obj->lang = kRuntimeLang;
  if ((r->marks & nonnull) != 0) obj->tags |= tag_newObject;
  std::int16_t procNo = opProcs::new_proc(obj);
  opProcs::proc_info& e = opProcs::procTables.procs[static_cast<std::size_t>(procNo)];
  e.pflags = opProcs::pf_external;
  e.proto = protoNo;
  opAttrs::new_inf_attr(obj, -1, opAttrs::kInfoAttr, opProcs::kProcInfo, procNo, 0, 0);
  return obj;
}

// The record type of a class object: its module type's class pointer's base.
pcK::struct_rec* ClassRecord(pcK::object_rec* cls) {
  return nc::Nil(nc::Nil(nc::Nil(nc::Nil(cls)->type)->inx)->base);
}

pcK::object_rec* PrimTD(std::uint8_t mode) {
  pcO::LoadPrimTDs();
  return pcO::primTDCache[mode];
}

}  // namespace

pcK::struct_rec* rt_module = nullptr;
std::int16_t module_proto = 0;
pcK::object_rec* critical_methods_var = nullptr;
pcK::object_rec* multi_cpu_var = nullptr;

pcK::object_rec* get_std_proc(std::int32_t n) {
  std::int32_t i = nc::Idx(n, kRoutines + 1);
  if (i == 0) NC_FAIL(nc::kNoBranch);
  if (std_procs[static_cast<std::size_t>(i)] == nullptr) std_procs[static_cast<std::size_t>(i)] = make_std_proc(i);
  return std_procs[static_cast<std::size_t>(i)];
}

pcK::struct_rec* array_td_class(bool prim) { return ClassRecord(PrimTD(prim ? pcK::ty_opaque : pcK::ty_array)); }

pcK::struct_rec* array_class_obj(pcK::struct_rec* t) {
  nc::Nil(t);
  if (t->mode != pcK::ty_array && t->mode != pcK::ty_array_of) return ClassRecord(PrimTD(t->mode));
  pcK::struct_rec* elem = nc::Nil(t->base);
  if (elem->mode != pcK::ty_pointer) return array_td_class(true);
  switch (nc::Nil(elem->base)->mode) {
    case pcK::ty_array:
    case pcK::ty_array_of:
    case pcK::ty_SS:
    case pcK::ty_record: return array_td_class(false);
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void Ini(opAttrs::UnitState& unit, pcK::struct_rec* ptrType, pcK::struct_rec* intType, pcK::struct_rec* arrType) {
  rtUnit = &unit;
  opAttrs::Ini(unit);
  opProcs::Ini();

  opProcs::Proto_rec* p = nullptr;
  opProcs::new_proto(module_proto, p);
  p->resClass = ir::tc_void;
  p->pushOrder = 1;
  p->lang = kModuleBodyLang;
  for (int i = 0; i < 3; ++i) {
    std::int16_t unused = 0;
    opProcs::new_proto(unused, p);
  }

  rt_module = pcK::NewStruct(pcK::ty_module);
  rt_module->lang = kRuntimeLang;
  rt_module->mno = kNoModule;
  rt_module->pos = xiEnv::nullPos;
  rt_module->end = xiEnv::nullPos;
  pcK::object_rec* v2u =
      opAttrs::new_gen_obj(unit, nc::StrOf("V2U"), rt_module, nullptr, pcK::ob_module, false);
  v2u->mno = kNoModule;
  rt_module->obj = v2u;

  critical_methods_var = RuntimeObject("R2A_criticalMethods", ptrType, pcK::ob_var);
  critical_methods_var->tags |= tag_staysInMemory;
  multi_cpu_var = RuntimeObject("R2A_multiCPUenv", intType, pcK::ob_cons);
  unit.incl_table = RuntimeObject("V2U_INCLs", arrType, pcK::ob_cons);
  unit.excl_table = RuntimeObject("V2U_EXCLs", arrType, pcK::ob_cons);
  unit.loset_table = RuntimeObject("V2U_LOSETs", arrType, pcK::ob_cons);
  unit.hiset_table = RuntimeObject("V2U_HISETs", arrType, pcK::ob_cons);

  std_procs.fill(nullptr);
}

void Exi(opAttrs::UnitState& unit) {
  std_procs.fill(nullptr);
  rt_module = nullptr;
  critical_methods_var = nullptr;
  multi_cpu_var = nullptr;
  opProcs::Exi();
  opAttrs::Exi(unit);
  rtUnit = nullptr;
}

void Init() {
  NC_INIT_ONCE();
  pcO::Init();
  xiEnv::Init();
  opAttrs::Init();
  opProcs::Init();
  ir::Init();
  pcK::Init();
}

}  // namespace opStd
