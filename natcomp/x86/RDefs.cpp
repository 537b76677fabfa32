#include "natcomp/x86/RDefs.h"

#include <algorithm>
#include <new>
#include <type_traits>

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace RDefs {

RDefs_IDB_Rec* hook = nullptr;

// Trees hold no resources of their own: a chunk is given back whole.
static_assert(std::is_trivially_destructible_v<TREE>);
static_assert(alignof(TREE) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

TREE* TreeStore::Make() {
  if (used_ == capacity_) {
    // The first chunk suits a small procedure; each next one doubles, up to
    // a size that keeps the waste of the last chunk small.
    capacity_ = chunks_.empty() ? 64 : std::min<std::size_t>(capacity_ * 2, 2048);
    chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(capacity_ * sizeof(TREE)));
    used_ = 0;
  }
  return new (chunks_.back().get() + used_++ * sizeof(TREE)) TREE();
}

void TreeStore::Clear() {
  chunks_.clear();
  used_ = capacity_ = 0;
}

TREE* NewTreeNode(ir::Proc& p) { return Trees(p).store.Make(); }

void ForgetTrees(ir::Proc& p) {
  TreeState& s = Trees(p);
  s.forests.clear();
  s.defTrees.clear();
  s.locations.clear();
  s.hookSets.clear();
  s.passHookSet.Clear();
  s.store.Clear();
  s.fiPosTriad = nullptr;
  s.fiPosCount = 0;
  s.fiPosOperand = -1;
}

Emit::SelfRec* RDefs_IDB_Rec::InitOutput(opAttrs::UnitState*) { return nullptr; }
bool RDefs_IDB_Rec::AssignVarReg(ir::Proc& p, std::int32_t v, ir::Param* q) { return AssignReg(p, v, q); }
bool RDefs_IDB_Rec::AssignReg(ir::Proc&, std::int32_t, ir::Param*) { nc::Abstract(); }
void RDefs_IDB_Rec::StoreResult(ir::Proc&, TREE*) { nc::Abstract(); }
void RDefs_IDB_Rec::RotateVars(ir::Proc&, const std::vector<std::int32_t>&, std::int32_t) { nc::Abstract(); }
void RDefs_IDB_Rec::EmitMove(ir::Proc&, std::int32_t, ir::Param*) { nc::Abstract(); }
void RDefs_IDB_Rec::CheckReg(ir::Proc&, std::int32_t) { nc::Abstract(); }
void RDefs_IDB_Rec::EndNode(ir::Proc&, std::int32_t) { nc::Abstract(); }
void RDefs_IDB_Rec::BeginNode(ir::Proc&, std::int32_t, bool) { nc::Abstract(); }

Location& Loc(ir::Proc& p, std::int32_t v) {
  std::vector<Location>& locations = Trees(p).locations;
  return locations[static_cast<std::size_t>(nc::Idx(v, locations.size()))];
}

TREE* DefTree(ir::Proc& p, std::int32_t v) {
  const std::vector<TREE*>& defTrees = Trees(p).defTrees;
  return defTrees[static_cast<std::size_t>(nc::Idx(v, defTrees.size()))];
}

TREE* Forest(ir::Proc& p, std::int32_t node) {
  const std::vector<TREE*>& forests = Trees(p).forests;
  return forests[static_cast<std::size_t>(nc::Idx(node, forests.size()))];
}

void Init() {
  NC_INIT_ONCE();
  RDefs_D::Init();
  ir::Init();
  hook = nc::New<RDefs_IDB_Rec>();
}

}  // namespace RDefs
