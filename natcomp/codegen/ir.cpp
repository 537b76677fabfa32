#include "natcomp/codegen/ir.h"

#include "natcomp/util/Module.h"

namespace ir {

std::vector<LocalType> locals;
std::int32_t nLocals = 0;

void Init() {
  NC_INIT_ONCE();
  pcK::Init();
}

}  // namespace ir
