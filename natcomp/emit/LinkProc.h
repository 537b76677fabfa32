// The procedure layout's per-node records, as far as the emitters read and
// write them.
//
// The layout orders the flow-graph nodes of a procedure, gives every node
// an address in the procedure, writes the node-ending jumps and joins the
// node segments.  The binary encoder sizes and patches its trap jumps from
// the node addresses here; the text emitter keeps its case-table labels in
// them; both hang class contexts on the node that holds the call.  The
// records live with the emitters that read them; the layout itself, in the
// x86 back end above, fills them.
#pragma once

#include <cstdint>
#include <vector>

#include "natcomp/emit/CodeDef.h"

namespace LinkProc {

// One flow-graph node.
struct NodeInfoType {
  std::uint8_t jumpCond = 0x7F;                    // 0x7F none, 0x7E unconditional
  std::int32_t caseLabel = -1;                     // case-table label (text mode)
  std::int32_t address = 0;                        // in the procedure
  CodeDef::segm_desc* segment = nullptr;
  CodeDef::class_context* contexts = nullptr;      // newest first
  std::int32_t regs[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// Nodes of the procedure being laid out, by node number.
extern std::vector<NodeInfoType> nodes;
// Node numbers by layout position; positions firstPos .. lastPos are used.
extern std::vector<std::int32_t> order;
extern std::int32_t firstPos;
extern std::int32_t lastPos;
// Layout position of the node that receives the trap stubs.
extern std::int32_t stubPos;

// The node at a layout position (index-checked).
NodeInfoType& NodeAt(std::int32_t position);

// Forgets the procedure's layout: n nodes, laid out in number order, the
// last one reserved for the trap stubs.
void Reset(std::int32_t n);

void Init();

}  // namespace LinkProc
