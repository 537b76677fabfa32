// Instance layout data: the instance size, the finalizer test, and the
// static bundle.
#include <string_view>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/JavaDesc_internal.h"
#include "natcomp/util/Sorts.h"

namespace JavaDesc {

// Whether the finalizer the class inherits or declares is the trivial one:
// the first virtual finalize() found from the class outwards is declared by
// a class whose module carries the trivial-finalizer mark.
bool HasTrivialFinalizer(pcK::struct_rec* rec) {
  for (pcK::struct_rec* t = rec; t != nullptr; t = t->base)
    for (pcK::object_rec* m = t->locals; m != nullptr; m = m->next) {
      if (MethodNumber(m) < 0 || !IsFinalize(m)) continue;
      return (DeclaringModule(t)->xtags & kTrivialFinalizer) != 0;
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

bool IsReferenceClass(pcK::struct_rec* rec) {
  if (IsInterface(rec)) return false;
  for (pcK::struct_rec* t = rec; t != nullptr; t = t->base) {
    if (t->obj == nullptr || t->obj->name == nullptr || t->obj->name->Text() != "Reference") continue;
    pcK::object_rec* module = DeclaringModule(t);
    if (module->name == nullptr || module->name->Text() != "java/lang/ref/Reference") continue;
    JD_ASSERT(t->len == 1);
    return true;
  }
  return false;
}

bool IsReferenceField(pcK::object_rec* field) {
  pcK::struct_rec* t = nc::Nil(field->type);
  JD_ASSERT(t->mode != pcK::ty_record && t->mode != pcK::ty_array && t->mode != pcK::ty_array_of &&
            t->mode != pcK::ty_SS);
  if (t->lang != 0 && t->lang != 3 && t->lang != 4) return false;
  return t->mode == pcK::ty_pointer || pcK::IsFakeObjectType(t);
}

MemberList ReferenceFields(pcK::struct_rec* rec) {
  opDef::type_size(rec);  // lays the class out, giving every field its offset
  std::vector<pcK::struct_rec*> chain;
  for (pcK::struct_rec* t = rec->base; t != nullptr; t = t->base) chain.push_back(t);
  MemberList fields;
  auto collect = [&](pcK::struct_rec* t) {
    for (pcK::object_rec* f = t->members; f != nullptr; f = f->next) {
      JD_ASSERT(f->mode == pcK::ob_field || f->mode == pcK::ob_field_bts);
      if (IsReferenceField(f)) fields.push_back(f);
    }
  };
  for (auto t = chain.rbegin(); t != chain.rend(); ++t)
    if ((*t)->lang == 0 || (*t)->lang == 3 || (*t)->lang == 4) collect(*t);
  collect(rec);
  std::vector<std::int32_t> offsets;
  for (pcK::object_rec* f : fields) offsets.push_back(opDef::get_obj_info(nullptr, f));
  Sorts::ShellSort(
      static_cast<std::int32_t>(fields.size()),
      [&](std::int32_t i, std::int32_t j) {
        return offsets[static_cast<std::size_t>(i)] > offsets[static_cast<std::size_t>(j)];
      },
      [&](std::int32_t i, std::int32_t j) {
        std::swap(fields[static_cast<std::size_t>(i)], fields[static_cast<std::size_t>(j)]);
        std::swap(offsets[static_cast<std::size_t>(i)], offsets[static_cast<std::size_t>(j)]);
      });
  return fields;
}

std::uint32_t InstanceSizeWord(pcK::struct_rec* rec, const VirtualTable& table) {
  if ((nc::Nil(rec->obj)->xtags & kAbstract) != 0) return 0;
  bool finalizer = table.finalizeEntry != 0;
  std::int32_t size0 = opDef::type_size(rec) + (finalizer ? 4 : 0);
  std::int32_t gap = (8 - size0 % 8) % 8;
  std::int32_t size = (size0 + 8 + 7) & ~7;
  JD_ASSERT(finalizer == !HasTrivialFinalizer(rec));
  JD_ASSERT(size == InstanceSize(rec));
  JD_ASSERT((size & 0x3FF8) == size);
  std::size_t references = ReferenceFields(rec).size();
  std::uint32_t word = static_cast<std::uint32_t>(size);
  if (!opDef::class_has_flag4000(rec)) word |= 0x1;
  if (finalizer) word |= 0x2;
  if (references == 0) word |= 0x400000;
  if (IsReferenceClass(rec)) word |= 0x1000000;
  if (gap >= 4) word |= 0x20000000;
  if (references == 1) word |= 0x80000000u;
  return word;
}

}  // namespace JavaDesc
