// What the parts of SSA construction share.
#pragma once

#include <vector>

#include "natcomp/ir/ir.h"

namespace ssa::detail {

// The reachable nodes in reverse postorder (node 0 first).
std::vector<std::int32_t> Rpo(ir::Proc& p);
// The width of the sets of locals.
std::int32_t Width(const ir::Proc& p);
// A new empty set of locals on the default heap.
BitVect::BitVect NewSet(const ir::Proc& p);
// The operand is the address of a local.
bool IsLocalAddr(const ir::Param* q);

}  // namespace ssa::detail
