// The x86 implementation of the instruction DAG's hook: variable placement
// before selection and the round-by-round handling of the variables the
// register allocator gave up.
#pragma once

#include "natcomp/x86/DAG.h"

namespace DAG_I {

using RDefs::TREE;

class Rec : public DAG::DAG_IDB_Rec {
public:
  void StartRound(ir::Proc& p, bool final) override;
  void PlaceVars(ir::Proc& p) override;
  TREE* NewTree(ir::Proc& p, ir::Triade* x) override;
  TREE* NewLeaf(ir::Proc& p, ir::Param* q) override;
};

// Installs the x86 object in DAG's hook.
void Init();

}  // namespace DAG_I
