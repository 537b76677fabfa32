#include "natcomp/codegen/opProcs.h"

#include <algorithm>

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace opProcs {

namespace {
constexpr std::size_t kFirstRoom = 30;
constexpr std::size_t kGrowth = 20;
constexpr std::uint32_t mark_procFlags = 0x1000 | 0x2000;

// Grows a table by 20 entries when the count has reached its length.
template <class T>
void MakeRoom(std::vector<T>& table, std::int16_t count) {
  if (static_cast<std::size_t>(count) == table.size()) table.resize(table.size() + kGrowth);
}

proc_info& Entry(std::int32_t n) {
  return procTables.procs[static_cast<std::size_t>(nc::Idx(n, procTables.nProcs))];
}
}  // namespace

std::int32_t first_param_offset = 4;
ProcTables procTables;

void Ini() {
  procTables.procs.assign(kFirstRoom, proc_info{});
  procTables.nProcs = 0;
  procTables.protos.assign(kFirstRoom, nullptr);
  procTables.nProtos = 0;
}

void Exi() {
  procTables.procs.clear();
  procTables.protos.clear();
  procTables.nProcs = 0;
  procTables.nProtos = 0;
}

std::int16_t new_proc(pcK::object_rec* obj) {
  MakeRoom(procTables.procs, procTables.nProcs);
  proc_info& e = procTables.procs[static_cast<std::size_t>(procTables.nProcs)];
  e = proc_info{};
  e.name = obj != nullptr ? obj->name : nullptr;
  e.obj = obj;
  e.proto = kNoProto;
  return procTables.nProcs++;
}

void new_proto(std::int16_t& number, Proto_rec*& p) {
  MakeRoom(procTables.protos, procTables.nProtos);
  p = nc::New<Proto_rec>();
  procTables.protos[static_cast<std::size_t>(procTables.nProtos)] = p;
  number = procTables.nProtos++;
}

Proto_rec* proto(std::int32_t p) { return nc::Nil(procTables.protos[static_cast<std::size_t>(nc::Idx(p, procTables.nProtos))]); }

pcK::object_rec* proc_obj(std::int32_t n) { return Entry(n).obj; }

std::int16_t proc_proto_no(std::int32_t n) { return Entry(n).proto; }

bool proc_has_addr(std::int32_t n) { return (Entry(n).pflags & pf_hasAddr) != 0; }

void set_proc_addr(std::int32_t n, std::uintptr_t a) {
  proc_info& e = Entry(n);
  e.pflags |= pf_hasAddr;
  e.addr = a;
}

void get_proc_addr(std::int32_t n, std::uintptr_t& a) {
  proc_info& e = Entry(n);
  NC_ASSERT_CODE((e.pflags & pf_hasAddr) != 0, nc::kAssertBackEnd);
  a = e.addr;
}

opAttrs::attr_ext_rec* proc_segment(std::int32_t n) {
  return opAttrs::find_attr(nc::Nil(proc_obj(n))->attr, opAttrs::kSegmentAttr);
}

bool proc_is_proc(std::int32_t n) { return nc::Nil(proc_obj(n))->mode == pcK::ob_proc; }

bool proc_is_mode9(std::int32_t n) { return nc::Nil(proc_obj(n))->mode == pcK::ob_aux8; }

bool proc_is_local(const opAttrs::UnitState* unit, std::int32_t n) {
  pcK::object_rec* o = nc::Nil(proc_obj(n));
  return o->mode != pcK::ob_eproc && o->mno == (unit != nullptr ? unit->module_no : opAttrs::UnitState{}.module_no);
}

std::uint8_t proc_lang(const opAttrs::UnitState* unit, std::int32_t n) {
  pcK::object_rec* o = nc::Nil(proc_obj(n));
  if (unit != nullptr && o == unit->module_obj && unit->module_mode != 0) return 2;
  return nc::Nil(o->type)->lang;
}

std::uint8_t proto_lang(std::int32_t p) { return proto(p)->lang; }

std::uint8_t proto_flag(std::int32_t p) { return proto(p)->extraArgs; }

std::uint8_t proc_proto_flag(std::int32_t n) { return proto_flag(proc_proto_no(n)); }

void set_result_loc(std::int32_t p, std::uint8_t loc, std::int32_t w) {
  Proto_rec* r = proto(p);
  NC_ASSERT_CODE(r->resClass != ir::tc_void, nc::kAssertBackEnd);
  r->resLoc = loc;
  r->resWord = w;
}

std::int32_t param_offset(std::int16_t procNo, std::int32_t i) {
  Proto_rec* r = proto(proc_proto_no(procNo));
  return r->protoParams[static_cast<std::size_t>(nc::Idx(i, r->protoParams.size()))].poffset;
}

std::int32_t param_area_size(std::int32_t p) {
  std::int32_t m = first_param_offset;
  for (const param& par : proto(p)->protoParams)
    if (par.ploc == loc_memory) m = std::max(m, static_cast<std::int8_t>(par.size) + par.poffset);
  m = (m + 3) / 4 * 4;
  return m - first_param_offset;
}

bool proc_flags(const pcK::object_rec* obj) { return (nc::Nil(obj)->marks & mark_procFlags) != 0; }

std::int16_t obj_proc_no(pcK::object_rec* obj) {
  nc::Nil(obj);
  switch (obj->mode) {
    case pcK::ob_proc:
    case pcK::ob_xproc:
    case pcK::ob_eproc:
    case pcK::ob_aux8:
    case pcK::ob_module: break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
  auto* info = nc::Guard<opAttrs::inf_ext_rec>(opAttrs::find_attr(obj->attr, opAttrs::kInfoAttr));
  NC_ASSERT_CODE(info->info == kProcInfo, nc::kAssertBackEnd);
  return static_cast<std::int16_t>(info->w1 & 0xFFFF);
}

namespace {

class Tables : public ir::Callees {
public:
  bool Procedure(std::int32_t n, pcK::object_rec*& obj, nc::String& name) const override {
    if (n < 0 || n >= procTables.nProcs) return false;
    const proc_info& info = procTables.procs[static_cast<std::size_t>(n)];
    obj = info.obj;
    name = info.name;
    return true;
  }
  bool Prototype(std::int32_t n, ir::CalleeProto& proto) const override {
    if (n < 0 || n >= procTables.nProtos || procTables.protos[static_cast<std::size_t>(n)] == nullptr) return false;
    const Proto_rec* r = procTables.protos[static_cast<std::size_t>(n)];
    proto.lang = r->lang;
    proto.pushOrder = r->pushOrder != 0;
    proto.extraArgs = r->extraArgs;
    proto.resClass = r->resClass;
    proto.resSize = r->resSize;
    proto.resLoc = r->resLoc;
    proto.params.clear();
    for (const param& q : r->protoParams) proto.params.push_back({q.typeClass, q.size, q.poffset});
    return true;
  }
};

}  // namespace

const ir::Callees& Described() {
  static const Tables tables;
  return tables;
}

void Init() {
  NC_INIT_ONCE();
  opAttrs::Init();
  ir::Init();
}

}  // namespace opProcs
