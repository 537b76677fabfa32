// The binding of the x86 target: every interface module of the back end
// puts a default object into its hook when it is initialised; Init then
// runs the x86 companions, which put theirs in place of the defaults.  The
// code generator runs it once.
#pragma once

namespace Polymorph {

void Init();

}  // namespace Polymorph
