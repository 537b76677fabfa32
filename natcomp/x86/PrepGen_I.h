// The x86 implementation of pre-generation's hook.  The x86 rules take the
// interface's defaults as they are: no opcode of their own, o_and for
// o_bic, pushes placed by the calling convention, block copies of at most
// 20 bytes expanded.
#pragma once

#include "natcomp/x86/PrepGen.h"

namespace PrepGen_I {

class Rec : public PrepGen::PrepGen_IDB_Rec {};

// Installs the x86 object in PrepGen's hook.
void Init();

}  // namespace PrepGen_I
