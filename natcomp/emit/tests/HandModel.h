// Objects and types of the object model made by hand for the back-end
// tests, with only the fields a test sets.
#pragma once

#include <cstdint>

#include "natcomp/model/pcK.h"

namespace emit_test {

struct HandModel {
  pcK::struct_rec* Type(std::uint8_t mode, pcK::struct_rec* base = nullptr) {
    auto* t = nc::New<pcK::struct_rec>();
    t->mode = mode;
    t->base = base;
    return t;
  }

  pcK::object_rec* Object(const char* name, std::uint8_t mode, pcK::struct_rec* type, std::int32_t mno) {
    auto* o = nc::New<pcK::object_rec>();
    o->mode = mode;
    o->name = nc::StrOf(name);
    o->type = type;
    o->mno = mno;
    return o;
  }
};

}  // namespace emit_test
