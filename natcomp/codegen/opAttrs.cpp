#include "natcomp/codegen/opAttrs.h"

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace opAttrs {

namespace {
}

std::uint32_t option_word = 0;
std::int32_t module_no = -1;
pcK::object_rec* module_obj = nullptr;
pcK::object_rec* cur_proc_obj = nullptr;
std::int16_t proc_no = -1;
pcK::object_rec* gen_objects = nullptr;
nc::String dll_name;

std::uint8_t target_cpu = 3;
std::uint8_t min_cpu = 1;
std::uint8_t target_os = 0;
std::uint8_t cc_kind = 0;
std::uint8_t mc_kind = 0;
std::uint8_t profile_level = 0;
std::int16_t single_processor = 0;
std::array<char, 24> default_obj_format{};
std::uint8_t float_used = 0;

void put_attr(pcK::bext_rec*& list, attr_ext_rec* attr, std::uint8_t kind) {
  nc::Nil(attr);
  if (list != nullptr) nc::Guard<attr_ext_rec>(list);
  NC_ASSERT_CODE(find_attr(list, kind) == nullptr, nc::kAssertBackEnd);
  attr->kind = kind;
  attr->next = list;
  list = attr;
}

void put_obj_attr(pcK::object_rec* obj, attr_ext_rec* attr, std::uint8_t kind) {
  put_attr(nc::Nil(obj)->attr, attr, kind);
}

void put_struct_attr(pcK::struct_rec* type, attr_ext_rec* attr, std::uint8_t kind) {
  put_attr(nc::Nil(type)->attr, attr, kind);
}

attr_ext_rec* find_attr(pcK::bext_rec* list, std::uint8_t kind) {
  for (pcK::bext_rec* p = list; p != nullptr; p = p->next) {
    attr_ext_rec* a = nc::Guard<attr_ext_rec>(p);
    if (a->kind == kind) return a;
  }
  return nullptr;
}

void del_attr(pcK::bext_rec*& list, std::uint8_t kind) {
  for (pcK::bext_rec** link = &list; *link != nullptr; link = &(*link)->next) {
    if (nc::Guard<attr_ext_rec>(*link)->kind == kind) {
      *link = (*link)->next;
      return;
    }
  }
}

void new_inf_attr(pcK::object_rec* obj, std::uint8_t kind, std::uint8_t info, std::int32_t w1,
                  std::int32_t w2, std::int32_t w3) {
  inf_ext_rec* a = nc::New<inf_ext_rec>();
  a->proc = proc_no;
  a->info = info;
  a->w1 = w1;
  a->w2 = w2;
  a->w3 = w3;
  put_obj_attr(obj, a, kind);
}

void Init() {
  NC_INIT_ONCE();
  pcK::Init();
}

}  // namespace opAttrs
