#include "natcomp/util/ObjToStrs.h"

#include "natcomp/util/Module.h"

namespace ObjToStrs {

void Init() {
  NC_INIT_ONCE();
  Objects::Init();
}

nc::String ObjToText(Objects::ObjectDesc* obj, std::int32_t& length) {
  nc::String text = obj != nullptr ? obj->ToString() : nullptr;
  nc::String copy = nc::StrOf(text != nullptr ? text->Text() : std::string_view("NIL"));
  length = copy->TextLength();
  return copy;
}

}  // namespace ObjToStrs
