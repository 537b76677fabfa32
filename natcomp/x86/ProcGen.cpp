#include "natcomp/x86/ProcGen.h"

#include <memory>

namespace x86 {

ProcGen& Gen(ir::Proc& p) {
  if (p.gen == nullptr) p.gen = std::make_unique<ProcGen>();
  return static_cast<ProcGen&>(*p.gen);
}

}  // namespace x86

namespace r386 {

FrameState& Frame(ir::Proc& p) { return x86::Gen(p).frame; }

}  // namespace r386
