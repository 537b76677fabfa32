// The virtual method table of a class descriptor.
#include <string_view>

#include "natcomp/emit/JavaDesc_internal.h"

namespace JavaDesc {

bool IsFinalize(pcK::object_rec* m) {
  return m->mode == pcK::ob_xproc && m->name != nullptr && m->name->Text() == "finalize" &&
         pcK::FirstDeclaredParam(m) == nullptr && m->type->base != nullptr &&
         m->type->base->mode == pcK::ty_void;
}

pcK::object_rec* DeclaringModule(pcK::struct_rec* rec) {
  JD_ASSERT(rec->mno >= 0 && static_cast<std::size_t>(rec->mno) < pcK::mods.size());
  return nc::Nil(pcK::mods[static_cast<std::size_t>(rec->mno)]);
}

VirtualTable BuildVirtualTable(pcK::struct_rec* rec) {
  VirtualTable table;
  bool foundFinalize = false;
  for (pcK::struct_rec* t = rec; t != nullptr; t = t->base)
    for (pcK::object_rec* m = t->locals; m != nullptr; m = m->next) {
      std::int32_t n = MethodNumber(m);
      if (n < 0) continue;
      auto slot = static_cast<std::size_t>(n);
      if (slot >= table.slots.size()) table.slots.resize(slot + 1, nullptr);
      if (table.slots[slot] != nullptr) continue;  // a more derived definition holds it
      JD_ASSERT(m->mode == pcK::ob_xproc);
      table.slots[slot] = m;
      if (!IsFinalize(m)) continue;
      foundFinalize = true;
      table.finalizeEntry = (DeclaringModule(t)->xtags & kTrivialFinalizer) != 0 ? 0 : n + 1;
    }
  for (pcK::object_rec* m : table.slots) JD_ASSERT(m != nullptr);
  JD_ASSERT(foundFinalize);
  return table;
}

}  // namespace JavaDesc
