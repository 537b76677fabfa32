#include "natcomp/emit/LinkProc.h"

#include "natcomp/emit/CodeDef.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace LinkProc {

std::vector<NodeInfoType> nodes;
std::vector<std::int32_t> order;
std::int32_t firstPos = 0;
std::int32_t lastPos = -1;
std::int32_t stubPos = -1;

NodeInfoType& NodeAt(std::int32_t position) {
  std::int32_t node = order[nc::Idx(position, static_cast<std::int32_t>(order.size()))];
  return nodes[nc::Idx(node, static_cast<std::int32_t>(nodes.size()))];
}

void Reset(std::int32_t n) {
  nodes.assign(static_cast<std::size_t>(n), NodeInfoType{});
  order.resize(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  firstPos = 0;
  lastPos = n - 1;
  stubPos = n - 1;
}

void Init() {
  NC_INIT_ONCE();
  CodeDef::InitModule();
}

}  // namespace LinkProc
