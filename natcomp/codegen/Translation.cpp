// One procedure's translation state, and the tree pre-pass over its body.
#include "natcomp/codegen/Translation.h"

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opCode.h"
#include "natcomp/codegen/opPrepare.h"
#include "natcomp/util/Fail.h"

namespace opTrans {

Translation::Translation()
    : statSeq(opCode::stat_seq), genStat(opCode::gen_stat) {}

Translation& Of(ir::Proc& proc) {
  if (proc.translation == nullptr) proc.translation = std::make_unique<Translation>();
  return static_cast<Translation&>(*proc.translation);
}

Translation& Begin(ir::Proc& proc, opCode::ClassGeneration& generation) {
  Translation& tr = Of(proc);
  tr.generation = &generation;
  if (generation.unit != nullptr) {
    tr.module = generation.unit->module_obj;
    tr.moduleNo = generation.unit->module_no;
  }
  return tr;
}

opAttrs::UnitState& Unit(ir::Proc& proc) { return *nc::Nil(Of(proc).generation->unit); }

std::int16_t AttrProcNo(ir::Proc* proc) { return proc != nullptr ? Of(*proc).generation->procNo : -1; }

const Translation& Of(const ir::Proc& proc) {
  NC_ASSERT_CODE(proc.translation != nullptr, nc::kAssertBackEnd);
  return static_cast<const Translation&>(*proc.translation);
}

const Translation* Find(const ir::Proc& proc) {
  return static_cast<const Translation*>(proc.translation.get());
}

pcK::node_rec* tree_root(const ir::Proc& proc) {
  if (proc.translation == nullptr) return nullptr;
  return static_cast<const Translation&>(*proc.translation).root;
}

void prepare_tree(ir::Proc& proc, pcK::node_rec* root) {
  if (root == nullptr) return;
  Of(proc).root = root;
  opTcf::tcf_labeler_rec levels;
  opPrepare::stackalloc_checker_rec stackalloc;
  opPrepare::next_checker_rec lists;
  opPrepare::sidef_labeler_rec effects;
  if (proc.obj != nullptr && (proc.obj->mode == pcK::ob_proc || proc.obj->mode == pcK::ob_xproc))
    effects.host = pcK::ProcHostRecord(proc.obj);
  levels.Run(root);
  stackalloc.Run(root);
  lists.Run(root);
  effects.Run(root);
}

}  // namespace opTrans
