// The module that stands for the compiler's version; it holds nothing but
// its initialiser.
#pragma once

namespace xcVersion {

void Init();

}  // namespace xcVersion
