// Virtual slots and interface positions of classes.
#include "natcomp/emit/JavaDesc.h"

#include <vector>

#include "natcomp/codegen/opDef.h"
#include "natcomp/util/Fail.h"

namespace JavaDesc {

namespace {

using pcK::object_rec;
using pcK::struct_rec;

// The back end's "defined" mark of an object.
constexpr std::uint32_t kDefinedMark = 1u << 10;
constexpr std::size_t kFirstInterfaces = 30;

bool IsJavaClass(const struct_rec* t) { return t->lang == 0 || t->lang == 3 || t->lang == 4; }

bool IsMethod(const object_rec* o) {
  return (o->mode == pcK::ob_xproc || o->mode == pcK::ob_proc || o->mode == pcK::ob_eproc) && o->type != nullptr &&
         o->type->mode == pcK::ty_proctype;
}

// Collects the interfaces of one class's entry list and, for each, its
// superinterfaces; stops with TRUE as soon as `sought` would be appended.
bool Collect(struct_rec* t, struct_rec* sought, std::vector<struct_rec*>& all, std::int32_t& at) {
  for (pcK::usage_rec* u = t->use; u != nullptr; u = u->next) {
    object_rec* o = nc::Nil(u->obj);
    if ((o->marks & kDefinedMark) == 0) opDef::def_obj(nullptr, o);
    struct_rec* intf = o->type;
    NC_ASSERT_CODE(intf != nullptr, nc::kAssertBackEnd);
    bool known = false;
    for (struct_rec* x : all) known = known || x == intf;
    if (!known) {
      if (intf == sought) {
        at = static_cast<std::int32_t>(all.size());
        return true;
      }
      all.push_back(intf);
    }
    if (Collect(intf, sought, all, at)) return true;
  }
  return false;
}

}  // namespace

std::int32_t VirtualSlotCount(struct_rec* cls) {
  NC_ASSERT_CODE(nc::Nil(cls)->mode == pcK::ty_record && IsJavaClass(cls), nc::kAssertBackEnd);
  std::int32_t count = 0;
  for (struct_rec* r = cls; r != nullptr; r = r->base)
    for (object_rec* m = r->locals; m != nullptr; m = m->next)
      if (IsMethod(m) && m->type->len >= 0 && m->type->len + 1 > count) count = m->type->len + 1;
  return count;
}

std::int16_t InterfaceSlot(struct_rec* cls, struct_rec* intf) {
  nc::Nil(cls);
  nc::Nil(intf);
  std::vector<struct_rec*> chain;
  for (struct_rec* r = cls; r != nullptr; r = r->base) chain.push_back(r);
  std::vector<struct_rec*> all;
  all.reserve(kFirstInterfaces);
  std::int32_t at = -1;
  for (auto r = chain.rbegin(); r != chain.rend(); ++r)
    if (Collect(*r, intf, all, at)) return static_cast<std::int16_t>(at);
  NC_FAIL(nc::kAssertBackEnd);
}

}  // namespace JavaDesc
