#include "natcomp/emit/LinkProc.h"

#include "natcomp/emit/CodeDef.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace LinkProc {

NodeInfoType& LayoutState::Node(std::int32_t n) {
  return nodes[nc::Idx(n, static_cast<std::int32_t>(nodes.size()))];
}

NodeInfoType& LayoutState::NodeAt(std::int32_t position) {
  return Node(order[nc::Idx(position, static_cast<std::int32_t>(order.size()))]);
}

void LayoutState::Reset(std::int32_t n) {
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
