// Instance layout data: the instance size, the finalizer test, and the
// static bundle.
#include <string_view>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/JavaDesc_internal.h"

namespace JavaDesc {

namespace {

bool IsFinalize(pcK::object_rec* m) {
  return m->mode == pcK::ob_xproc && m->name != nullptr && m->name->Text() == "finalize" &&
         pcK::FirstDeclaredParam(m) == nullptr && m->type->base != nullptr &&
         m->type->base->mode == pcK::ty_void;
}

}  // namespace

// Whether the finalizer the class inherits or declares is the trivial one:
// the first virtual finalize() found from the class outwards is declared by
// a class whose module carries the trivial-finalizer mark.
bool HasTrivialFinalizer(pcK::struct_rec* rec) {
  for (pcK::struct_rec* t = rec; t != nullptr; t = t->base)
    for (pcK::object_rec* m = t->locals; m != nullptr; m = m->next) {
      if (MethodNumber(m) < 0 || !IsFinalize(m)) continue;
      JD_ASSERT(t->mno >= 0 && static_cast<std::size_t>(t->mno) < pcK::mods.size());
      pcK::object_rec* module = nc::Nil(pcK::mods[static_cast<std::size_t>(t->mno)]);
      return (module->xtags & kTrivialFinalizer) != 0;
    }
  JD_ASSERT(false);
  return true;
}

std::int32_t InstanceSize(pcK::struct_rec* rec) {
  JD_ASSERT(rec != nullptr && rec->mode == pcK::ty_record);
  JD_ASSERT((nc::Nil(rec->obj)->xtags & kAbstract) == 0);
  std::int32_t size = opDef::type_size(rec) + (HasTrivialFinalizer(rec) ? 0 : 4) + 8;
  return (size + 7) & ~7;
}

pcK::object_rec* StaticBundle() {
  for (pcK::object_rec* o = opAttrs::gen_objects; o != nullptr; o = o->next)
    if (o->name != nullptr && o->name->Text() == "@static_bundle@") return o;
  return nullptr;
}

}  // namespace JavaDesc
