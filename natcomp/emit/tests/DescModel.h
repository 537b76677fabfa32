// Classes of the object model built by hand for the class-descriptor
// tests, as the front end leaves them.
#pragma once

#include <cstdint>
#include <vector>

#include "natcomp/emit/tests/HandModel.h"

namespace emit_test {

// Marks of members that the descriptor tests set.
namespace desc_marks {
inline constexpr std::uint32_t kConstructor = 0x40, kAbstract = 0x400, kClassInit = 0x4000, kMember = 0x40000,
                               kHidden = 0x2000, kFlagged = 0x20000000, kTrivialFinalizer = 0x100000;
}

// Classes built by hand as the front end leaves them: module object and
// type, class pointer and record, methods in the record's method list with
// their method numbers in the procedure type.
struct Model : emit_test::HandModel {
  struct Class {
    std::int32_t mno;
    pcK::object_rec* module;
    pcK::struct_rec* moduleType;
    pcK::struct_rec* record;
    pcK::struct_rec* pointer;
  };

  Class Define(const char* name, bool interface = false, const Class* base = nullptr) {
    Class c;
    c.mno = static_cast<std::int32_t>(pcK::mods.size());
    c.moduleType = Type(pcK::ty_module);
    c.module = Object(name, pcK::ob_module, c.moduleType, c.mno);
    c.moduleType->obj = c.module;
    pcK::mods.push_back(c.module);
    pcK::mod_cnt = static_cast<std::int32_t>(pcK::mods.size());
    c.record = Type(pcK::ty_record, base != nullptr ? base->record : nullptr);
    c.record->lang = 3;
    c.record->mno = c.mno;
    c.record->obj = Object(name, pcK::ob_type, c.record, c.mno);
    if (interface) c.record->obj->xtags |= 0x200;
    c.pointer = Type(pcK::ty_pointer, c.record);
    c.moduleType->inx = c.pointer;
    return c;
  }

  static void Append(pcK::object_rec*& list, pcK::object_rec* o) {
    pcK::object_rec** at = &list;
    while (*at != nullptr) at = &(*at)->next;
    *at = o;
  }

  // A method with its hidden parameter and the declared ones; number is its
  // method number (its virtual slot when 0 or more).
  pcK::object_rec* Method(const Class& c, const char* name, std::uint8_t mode, std::uint32_t xtags,
                          std::int32_t number, std::vector<pcK::struct_rec*> params = {},
                          pcK::struct_rec* result = nullptr) {
    pcK::struct_rec* pt = Type(pcK::ty_proctype, result != nullptr ? result : Type(pcK::ty_void));
    pt->len = number;
    pcK::object_rec* m = Object(name, mode, pt, c.mno);
    m->xtags = xtags;
    m->host = (xtags & desc_marks::kMember) != 0 && number == kStaticNumber ? c.moduleType : c.record;
    pt->obj = m;
    std::vector<pcK::object_rec*> list{Object("this", pcK::ob_var, c.pointer, c.mno)};
    for (pcK::struct_rec* p : params) list.push_back(Object("p", pcK::ob_var, p, c.mno));
    for (std::size_t i = 0; i + 1 < list.size(); ++i) list[i]->next = list[i + 1];
    pt->members = list.front();
    return m;
  }
  static constexpr std::int32_t kStaticNumber = -1000;

  pcK::object_rec* InstanceMethod(const Class& c, const char* name, std::uint32_t xtags, std::int32_t number,
                                  std::vector<pcK::struct_rec*> params = {}) {
    pcK::object_rec* m = Method(c, name, pcK::ob_xproc, xtags | desc_marks::kMember, number, std::move(params));
    Append(c.record->locals, m);
    return m;
  }
  pcK::object_rec* StaticMethod(const Class& c, const char* name, std::uint32_t xtags = 0) {
    pcK::object_rec* m = Method(c, name, pcK::ob_proc, xtags | desc_marks::kMember, kStaticNumber);
    Append(c.moduleType->members, m);
    return m;
  }
  pcK::object_rec* StaticField(const Class& c, const char* name, std::uint32_t xtags = 0) {
    pcK::object_rec* f = Object(name, pcK::ob_var, Type(pcK::ty_longint), c.mno);
    f->xtags = xtags | desc_marks::kMember;
    Append(c.moduleType->members, f);
    return f;
  }
  pcK::object_rec* ClassInit(const Class& c) {
    pcK::object_rec* m = Method(c, "<clinit>", pcK::ob_proc, desc_marks::kClassInit | desc_marks::kHidden | desc_marks::kMember, kStaticNumber);
    Append(c.moduleType->members, m);
    return m;
  }
};

}  // namespace emit_test
