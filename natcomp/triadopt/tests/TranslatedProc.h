// Helpers for tests that build a procedure with the code generator's
// expression translation (its test fixtures) and then run the passes of
// the pass list on it.
#pragma once

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/triadopt/Decompose.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"

namespace lower_test {

// Ends the procedure where translation stopped and takes it into SSA form
// as the pass list does: heap pseudo-locals, the lowering's buffer local,
// the tracked-locals count, Optimize.Init, ConvertToSSA.
inline void TranslatedToSSA(ir::Proc& p) {
  if (p.currentNode != ir::kNoNode) opE::gen_ret_void(p, xiEnv::nullPos);
  ControlGraph::FinishNode(p);
  ControlGraph::KillUnreachableNodes(p, false);
  ControlGraph::FindDominators(p);
  ir::SetHeapLocations(p);
  Decompose::Init(p);
  p.setWidth = p.nLocals;
  Optimize::Init(p);
  ssa::ConvertToSSA(p);
  ssa::FreeLiveAtTop(p);
}

// The verifier and the invariant checker, with the dominators they need.
inline void VerifyGraph(ir::Proc& p) {
  ControlGraph::FindDominators(p);
  ControlGraph::CheckInvariants(p);
  ControlGraph::CheckCorrectness(p);
}

}  // namespace lower_test
