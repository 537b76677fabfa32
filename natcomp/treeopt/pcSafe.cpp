// Escape analysis and stack allocation: the module's entry points.
#include "natcomp/treeopt/pcSafe.h"

#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcMix.h"
#include "natcomp/util/Module.h"

namespace pcSafe {

node_rec* NewNodeOf(const TPOS& pos, std::uint8_t mode, struct_rec* type) {
  // Made in the object store, which owns the trees the node joins.
  auto* n = pcO::StoreArena().Make<node_rec>();
  pcMix::InitNode(n, pos, mode, type);
  return n;
}

void Init() {
  NC_INIT_ONCE();
  pcMix::Init();
  pcO::Init();
}

}  // namespace pcSafe
