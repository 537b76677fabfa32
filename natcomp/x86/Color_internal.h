// What the sources of module Color share: the node marks of the walks, the
// reverse postorder, small IR helpers.
#pragma once

#include <cstdint>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/x86/Color.h"

namespace Color::detail {

// The reachable nodes in reverse postorder (TopSort first).
std::vector<std::int32_t> Rpo(ir::Proc& p);

inline ir::NodeType& Node(ir::Proc& p, std::int32_t n) { return p.nodes[static_cast<std::size_t>(n)]; }
inline const ir::NodeType& Node(const ir::Proc& p, std::int32_t n) { return p.nodes[static_cast<std::size_t>(n)]; }
inline ir::VarInfoType& Var(ir::Proc& p, std::int32_t v) { return p.vars[static_cast<std::size_t>(v)]; }
inline const ir::VarInfoType& Var(const ir::Proc& p, std::int32_t v) { return p.vars[static_cast<std::size_t>(v)]; }
inline bool IsVarUse(const ir::Param* q) { return q->kind == ir::pk_var; }
inline bool Defines(const ir::Triade* t) { return t->tag == ir::tag_var; }
// The size of a variable's value: its defining triad's result size.
inline std::int32_t VarSize(const ir::Proc& p, std::int32_t v) { return Var(p, v).def->resSize; }
// The number of fi triads at the head of node n.
std::int32_t FiCount(const ir::Proc& p, std::int32_t n);

// Whether triad x, which writes the local, may spoil the home (local,
// offset, size) of variable v.
bool WriteSpoilsHome(const ir::Triade* x, std::int32_t local, std::int32_t offset, std::int32_t size, std::int32_t v);

// The weight cache: one more entry for a variable made by splitting; all
// forgotten.
void GrowWeights(ir::Proc& p, std::int32_t vars);
void ForgetWeights(ir::Proc& p);

}  // namespace Color::detail
