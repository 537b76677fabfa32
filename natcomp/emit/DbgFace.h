// The debug-information interface.
//
// Debug-information formats register themselves in the registry kind
// "dbgFormat", which this module owns.
#pragma once

namespace DbgFace {

void Init();

}  // namespace DbgFace
