// Whether a method call has exactly one possible target: TRUE for final
// methods and methods of final classes; otherwise the whole-program stage
// may install a predicate that knows more.
#pragma once

#include <cstdint>

#include "natcomp/model/pcK.h"

namespace pcGlob {

using GlobalPredicate = bool (*)(pcK::object_rec* proc, std::int32_t mno);

bool IsGlobalObject(pcK::object_rec* proc, std::int32_t mno);
void SetGlobalPredicate(GlobalPredicate predicate);

void Init();

}  // namespace pcGlob
