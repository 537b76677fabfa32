#include "natcomp/emit/DbgFace.h"

#include "natcomp/emit/Registry.h"
#include "natcomp/util/Module.h"

namespace DbgFace {

void Init() {
  NC_INIT_ONCE();
  Registry::Init();
  Registry::RegistryNewKind("dbgFormat");
}

}  // namespace DbgFace
