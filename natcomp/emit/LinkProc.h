// The procedure layout's per-node records.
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

// The register allocator's state block: its entries kEndRegVar .. +7 map
// each register to the variable it holds.
inline constexpr int kStateBlock = 256;
inline constexpr int kEndRegVar = 128;

// One flow-graph node (and one more for the trap pseudo-node).
struct NodeInfoType {
  std::int32_t addr = 0;                           // start in the procedure (bytes; text: lines)
  CodeDef::segm_desc* code = nullptr;              // the node's code buffer
  CodeDef::class_context* contexts = nullptr;      // call-site contexts, newest first
  // A copy of the register allocator's state block at the node's end.
  std::int32_t endRegs[kStateBlock] = {};
  // The jump that ends the node: an x86 condition code 0-15 for a
  // conditional jump to successor 0, 0x7E an unconditional jump to it,
  // 0x7F none.
  std::uint8_t cond = 0x7F;
  std::uint8_t secondJump = 0;                     // then an unconditional jump to the other successor
  std::uint8_t longJump = 0;                       // the first jump has its long form
  std::uint8_t longSecond = 0;                     // the second jump has its long form
  std::uint8_t swapped = 0;                        // the first jump goes to successor 1
  std::int32_t pad = 0;                            // alignment bytes after the node's code
  std::int32_t label = -1;                         // text form: the label at the node's start
  std::int32_t tableLabel = -1;                    // text form: the label of its jump table

  NodeInfoType() { for (int r = 0; r < 8; ++r) endRegs[kEndRegVar + r] = -1; }
  // The variable register r holds at the node's end, -1 none.
  std::int32_t& EndRegVar(int r) { return endRegs[kEndRegVar + r]; }
};

// The layout of one procedure: its node records and the order in which
// the nodes are laid out.  It belongs to the procedure's emission state
// (Emit::ProcCode).
struct LayoutState {
  // Nodes of the procedure, by node number.
  std::vector<NodeInfoType> nodes;
  // Node numbers by layout position; positions firstPos .. lastPos are used.
  std::vector<std::int32_t> order;
  std::int32_t firstPos = 0;
  std::int32_t lastPos = -1;
  // Layout position of the node that receives the trap stubs.
  std::int32_t stubPos = -1;

  // Node n's record (index-checked).
  NodeInfoType& Node(std::int32_t n);
  // The node at a layout position (index-checked).
  NodeInfoType& NodeAt(std::int32_t position);
  // Forgets the layout: n nodes, laid out in number order, the last one
  // reserved for the trap stubs.
  void Reset(std::int32_t n);
};

void Init();

}  // namespace LinkProc
