#include "natcomp/x86/RDefs.h"

#include <deque>

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace RDefs {

std::vector<TREE*> forests;
std::vector<TREE*> defTrees;
std::vector<Location> locations;

namespace {

// The trees of the procedure; a deque keeps their addresses while it grows.
std::deque<TREE> store;

}  // namespace

TREE* NewTreeNode() { return &store.emplace_back(); }

void ForgetTrees() {
  forests.clear();
  defTrees.clear();
  locations.clear();
  store.clear();
}

Location& Loc(std::int32_t v) { return locations[static_cast<std::size_t>(nc::Idx(v, locations.size()))]; }

TREE* DefTree(std::int32_t v) { return defTrees[static_cast<std::size_t>(nc::Idx(v, defTrees.size()))]; }

TREE* Forest(std::int32_t node) { return forests[static_cast<std::size_t>(nc::Idx(node, forests.size()))]; }

void Init() {
  NC_INIT_ONCE();
  RDefs_D::Init();
  ir::Init();
  ForgetTrees();
}

}  // namespace RDefs
