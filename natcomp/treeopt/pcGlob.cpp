// Single-target calls.
#include "natcomp/treeopt/pcGlob.h"

#include "natcomp/util/Module.h"

namespace pcGlob {

using namespace pcK;

namespace {
GlobalPredicate installedPredicate = nullptr;
bool installed = false;
}  // namespace

bool IsGlobalObject(object_rec* proc, std::int32_t mno) {
  nc::Nil(proc);
  NC_ASSERT(proc->mode == ob_proc || proc->mode == ob_xproc || proc->mode == ob_eproc || proc->mode == ob_aux8);
  if ((proc->xtags & 0x10) != 0) return true;
  object_rec* module = nc::Nil(mods[static_cast<std::size_t>(nc::Idx(mno, mods.size()))]);
  if ((module->xtags & 0x10) != 0) return true;
  return installed && installedPredicate(proc, mno);
}

void SetGlobalPredicate(GlobalPredicate predicate) {
  installedPredicate = predicate;
  installed = true;
}

void Init() {
  NC_INIT_ONCE();
  installed = false;
}

}  // namespace pcGlob
