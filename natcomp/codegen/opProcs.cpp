#include "natcomp/codegen/opProcs.h"

#include <algorithm>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace opProcs {

namespace {
constexpr std::size_t kFirstRoom = 30;
constexpr std::size_t kGrowth = 20;

// Grows a table by 20 entries when the count has reached its length.
template <class T>
void MakeRoom(std::vector<T>& table, std::int16_t count) {
  if (static_cast<std::size_t>(count) == table.size()) table.resize(table.size() + kGrowth);
}
}  // namespace

std::int32_t first_param_offset = 4;
std::vector<proc_info> procs;
std::int16_t nProcs = 0;
std::vector<Proto_rec*> protos;
std::int16_t nProtos = 0;

void Ini() {
  procs.assign(kFirstRoom, proc_info{});
  nProcs = 0;
  protos.assign(kFirstRoom, nullptr);
  nProtos = 0;
}

void Exi() {
  procs.clear();
  protos.clear();
  nProcs = 0;
  nProtos = 0;
}

std::int16_t new_proc(pcK::object_rec* obj) {
  MakeRoom(procs, nProcs);
  proc_info& e = procs[nProcs];
  e = proc_info{};
  e.name = obj != nullptr ? obj->name : nullptr;
  e.obj = obj;
  e.proto = kNoProto;
  return nProcs++;
}

void new_proto(std::int16_t& number, Proto_rec*& p) {
  MakeRoom(protos, nProtos);
  p = nc::New<Proto_rec>();
  protos[nProtos] = p;
  number = nProtos++;
}

pcK::object_rec* proc_obj(std::int32_t n) { return procs[nc::Idx(n, nProcs)].obj; }

std::int16_t proc_proto_no(std::int32_t n) { return procs[nc::Idx(n, nProcs)].proto; }

std::int32_t param_area_size(std::int32_t p) {
  Proto_rec* proto = nc::Nil(protos[nc::Idx(p, nProtos)]);
  std::int32_t m = first_param_offset;
  for (const param& par : proto->protoParams)
    if (par.ploc == 0xFF) m = std::max(m, static_cast<std::int8_t>(par.size) + par.poffset);
  m = (m + 3) / 4 * 4;
  return m - first_param_offset;
}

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

void Init() {
  NC_INIT_ONCE();
  opAttrs::Init();
}

}  // namespace opProcs
