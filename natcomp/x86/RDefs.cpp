#include "natcomp/x86/RDefs.h"

#include <deque>

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace RDefs {

std::vector<TREE*> forests;
std::vector<TREE*> defTrees;
std::vector<Location> locations;
std::vector<Color::VarSet> hookSets;
RDefs_IDB_Rec* hook = nullptr;
Color::VarSet passHookSet;

namespace {

// The trees of the procedure; a deque keeps their addresses while it grows.
std::deque<TREE> store;

}  // namespace

TREE* NewTreeNode() { return &store.emplace_back(); }

void ForgetTrees() {
  forests.clear();
  defTrees.clear();
  locations.clear();
  hookSets.clear();
  passHookSet.Clear();
  store.clear();
}

void RDefs_IDB_Rec::InitOutput() {}
bool RDefs_IDB_Rec::AssignVarReg(ir::Proc& p, std::int32_t v, ir::Param* q) { return AssignReg(p, v, q); }
bool RDefs_IDB_Rec::AssignReg(ir::Proc&, std::int32_t, ir::Param*) { nc::Abstract(); }
void RDefs_IDB_Rec::StoreResult(ir::Proc&, TREE*) { nc::Abstract(); }
void RDefs_IDB_Rec::RotateVars(ir::Proc&, const std::vector<std::int32_t>&, std::int32_t) { nc::Abstract(); }
void RDefs_IDB_Rec::EmitMove(ir::Proc&, std::int32_t, ir::Param*) { nc::Abstract(); }
void RDefs_IDB_Rec::CheckReg(ir::Proc&, std::int32_t) { nc::Abstract(); }
void RDefs_IDB_Rec::EndNode(ir::Proc&, std::int32_t) { nc::Abstract(); }
void RDefs_IDB_Rec::BeginNode(ir::Proc&, std::int32_t, bool) { nc::Abstract(); }

Location& Loc(std::int32_t v) { return locations[static_cast<std::size_t>(nc::Idx(v, locations.size()))]; }

TREE* DefTree(std::int32_t v) { return defTrees[static_cast<std::size_t>(nc::Idx(v, defTrees.size()))]; }

TREE* Forest(std::int32_t node) { return forests[static_cast<std::size_t>(nc::Idx(node, forests.size()))]; }

void Init() {
  NC_INIT_ONCE();
  RDefs_D::Init();
  ir::Init();
  ForgetTrees();
  hook = nc::New<RDefs_IDB_Rec>();
}

}  // namespace RDefs
