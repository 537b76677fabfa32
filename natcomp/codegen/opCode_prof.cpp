// Profiler tables: with a profiling level, every class carries one 40-byte
// counter record per procedure, the address of each procedure's name and of
// its code, and a module record tying them together, which the module
// initialiser registers with the run-time library.  Entry k of the three
// tables belongs to the k-th procedure generated; the initialiser's is last.
#include <algorithm>
#include <array>
#include <string>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/PassTable.h"
#include "natcomp/codegen/Translation.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opCode.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/util/Fail.h"

namespace opCode {

namespace {

constexpr std::uint8_t kLevelAdv = 4;
constexpr std::uint8_t kFixupAddress = 0;
constexpr std::uint32_t kXtagNoProfiler = 0x200;
constexpr std::uint32_t kXtagNothingToGenerate = 0x4000000;
constexpr std::int32_t kModuleRecordSize = 7 * 4;
constexpr std::size_t kNameBuffer = 1024;

opDef::DataSink& Sink() { return *nc::Nil(opDef::data_sink); }

object_rec* NewTable(opAttrs::UnitState& unit, const char* name, std::uint8_t mode, opAttrs::attr_ext_rec*& seg) {
  object_rec* o = opAttrs::new_array_obj(unit, nc::Chars(name), mode, 0);
  seg = Sink().NewSegment();
  return o;
}

// The array's length becomes its data's size, and the data its segment.
void attach_segment(object_rec* o, opAttrs::attr_ext_rec*& seg, std::int32_t size) {
  nc::Nil(o->type)->len = size;
  Sink().SetObjectSegment(o, seg);
}

// A local of the procedure that refers to a generated object of the module.
std::int32_t global_ref_local(ir::Proc& proc, object_rec* o) {
  std::int32_t l =
      ir::NewLocal(proc, o->name, static_cast<std::int16_t>(opTrans::Of(proc).moduleNo + 1), opAttrs::target.base_align);
  proc.locals[static_cast<std::size_t>(l)].obj = o;
  return l;
}

object_rec* NameString(opAttrs::UnitState& unit, object_rec* p) {
  std::array<char, kNameBuffer> buffer{};
  if (opAttrs::target.profile_level == kLevelAdv) {
    nc::String name = p->ExtName(true, true);
    std::string text = name != nullptr ? std::string(name->Text()) : std::string();
    text.resize(std::min(text.size(), kNameBuffer - 1));
    std::copy(text.begin(), text.end(), buffer.begin());
  } else {
    PassTable::Need(PassTable::emission.MakeDebugName, "emission.MakeDebugName")(opE::module_of(p->mno), p, buffer);
  }
  std::size_t n = 0;
  while (n + 1 < buffer.size() && buffer[n] != '\0') ++n;
  return opDef::gen_string_const(unit, std::span<const char>(buffer.data(), n + 1));
}

bool all_procs_empty(object_rec* list) {
  for (object_rec* o = list; o != nullptr; o = o->next)
    if ((o->mode == pcK::ob_proc || o->mode == pcK::ob_xproc) && (o->xtags & kXtagNothingToGenerate) == 0)
      return false;
  return true;
}

}  // namespace

void profile_begin_module(ClassGeneration& generation) {
  ProfilerTables& profiler = generation.profiler;
  profiler = ProfilerTables{};
  if (opAttrs::target.profile_level == 0) return;
  opAttrs::UnitState& unit = *nc::Nil(generation.unit);
  profiler.info = NewTable(unit, "profiler_info", pcK::ob_var, profiler.infoSeg);
  profiler.xref = NewTable(unit, "profiler_xref", pcK::ob_cons, profiler.xrefSeg);
  profiler.start = NewTable(unit, "profiler_start", pcK::ob_cons, profiler.startSeg);
}

void profile_proc_entry(ClassGeneration& generation, ir::Proc& proc, object_rec* p) {
  if (opAttrs::target.profile_level == 0) return;
  ProfilerTables& profiler = generation.profiler;
  opDef::DataSink& sink = Sink();
  for (std::int32_t i = 0; i < kProfilerRecordSize; ++i) sink.GenByte(*nc::Nil(profiler.infoSeg), 0);
  proc.profileLocal = global_ref_local(proc, profiler.info);
  object_rec* name = NameString(*nc::Nil(generation.unit), p);
  sink.GenFixup(*nc::Nil(profiler.xrefSeg), name, 0, kFixupAddress);
  sink.GenFixup(*nc::Nil(profiler.startSeg), p, 0, kFixupAddress);
  ++profiler.entries;
}

object_rec* profile_module_record(ClassGeneration& generation, ir::Proc& proc) {
  if (opAttrs::target.profile_level == 0) return nullptr;
  ProfilerTables& profiler = generation.profiler;
  opAttrs::UnitState& unit = *nc::Nil(generation.unit);
  object_rec* mod = nc::Nil(unit.module_obj);
  profile_proc_entry(generation, proc, mod);
  attach_segment(profiler.info, profiler.infoSeg, profiler.entries * kProfilerRecordSize);
  attach_segment(profiler.xref, profiler.xrefSeg, profiler.entries * 4);
  attach_segment(profiler.start, profiler.startSeg, profiler.entries * 4);
  opDef::DataSink& sink = Sink();
  profiler.module = opAttrs::new_array_obj(unit, nc::Chars("profiler_module"), pcK::ob_var, 0);
  opAttrs::attr_ext_rec* seg = sink.NewSegment();
  opAttrs::attr_ext_rec& record = *nc::Nil(seg);
  sink.GenFixup(record, profiler.info, 0, kFixupAddress);
  sink.GenFixup(record, profiler.xref, 0, kFixupAddress);
  sink.GenFixup(record, profiler.start, 0, kFixupAddress);
  sink.GenLong(record, generation.procSeq + 1);
  nc::String quoted = PassTable::Need(PassTable::emission.QuoteModuleName, "emission.QuoteModuleName")(mod);
  std::string text = quoted != nullptr ? std::string(quoted->Text()) : std::string();
  object_rec* name = opDef::gen_string_const(unit, std::span<const char>(text.c_str(), text.size() + 1));
  sink.GenFixup(record, name, 0, kFixupAddress);
  sink.GenFixup(record, mod, 0, kFixupAddress);
  sink.PutNilValue(record);
  attach_segment(profiler.module, seg, kModuleRecordSize);
  return profiler.module;
}

void gen_profile_register(ir::Proc& proc) {
  if (opAttrs::target.profile_level == 0) return;
  const opTrans::Translation& tr = opTrans::Of(proc);
  object_rec* mod = nc::Nil(tr.module);
  if ((mod->xtags & kXtagNoProfiler) != 0 || module_is_empty(tr.moduleNo)) return;
  object_rec* record = profile_module_record(*nc::Nil(tr.generation), proc);
  ir::Triade* t = opE::call_std(proc, xiEnv::nullPos, opStd::std_profile_begin_module, true);
  ir::ParAddr(t->params[1], global_ref_local(proc, record), 0);
  ControlGraph::PutTriade(proc, t);
}

bool module_is_empty(std::int32_t mno) {
  object_rec* mod = opE::module_of(mno);
  struct_rec* mt = nc::Nil(nc::Nil(mod)->type);
  if (!all_procs_empty(mt->locals) || !all_procs_empty(mt->members)) return false;
  struct_rec* rec = mt->inx != nullptr ? mt->inx->base : nullptr;
  return rec == nullptr || all_procs_empty(rec->locals);
}

}  // namespace opCode
