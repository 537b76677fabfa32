// The text of an object as the formatter's "%O" prints it.
#pragma once

#include <cstdint>

#include "natcomp/util/Objects.h"

namespace ObjToStrs {

void Init();

// "NIL" when obj is NIL or its ToString answers NIL, else a copy of its
// ToString text; length := the number of characters before the NUL.
nc::String ObjToText(Objects::ObjectDesc* obj, std::int32_t& length);

}  // namespace ObjToStrs
