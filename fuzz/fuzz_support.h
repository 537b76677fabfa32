// Shared by the fuzz targets: the object model set up as the library sets
// it up (configuration, compile-time values, the stand-in back end, the tree
// optimiser).
#pragma once

#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/model/pcK.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/tests/pcStandIns.h"
#include "natcomp/model/pcVisIR.h"
#include "natcomp/treeopt/pcConst.h"

namespace fuzz {

// The model, with `errors` as its error sink.
inline void SetUpModel(xiEnv::ErrorsDesc* errors) {
  xmConfig::Init();
  xmConfig::SetManagers();
  pcNum::Init();
  pcStandIns::Init();
  pcVisIR::Init();
  xiEnv::errors = errors;
  pcK::RegisterBackend(pcStandIns::SetCode, nc::Chars("X86"));
  pcNum::Set();
  pcK::CreatePrimitiveTypes();
  pcConst::Set();
  pcStandIns::SetParser();
  pcK::code->Ini();
}

}  // namespace fuzz
