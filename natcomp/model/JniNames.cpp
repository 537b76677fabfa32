#include "natcomp/model/JniNames.h"

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/util/Str.h"

namespace JniNames {

namespace {

constexpr std::int32_t kNoModule = 0x7FFFFFFF;
constexpr std::uint32_t kConstructor = 0x40;  // the method is a constructor

// Language bytes of Java classes.
bool IsJavaClassByte(std::uint8_t lang) { return lang == 0 || lang == 3 || lang == 4; }

}  // namespace

std::string_view ClassName(std::int32_t mno) {
  NC_ASSERT_CODE(mno != kNoModule, nc::kAssertBackEnd);
  pcK::object_rec* module = nc::Nil(pcK::mods.at(static_cast<std::size_t>(nc::Idx(mno, pcK::mods.size()))));
  return module->name ? module->name->Text() : std::string_view{};
}

void AppendJniEscaped(std::span<char> buffer, std::string_view text) {
  // The text's end is found once, not again for every character appended:
  // the characters go one by one behind it, and appending stops at the
  // buffer's end as nc::BufAppend does.
  std::size_t n = nc::TextOf(buffer).size();
  auto put = [&](char c) {
    if (n < buffer.size()) buffer[n++] = c;
  };
  for (char c : text) {
    if (c == '\0') break;
    if (c == '_') {
      put('_');
      put('1');
    } else if (c == '/' || c == '.') {
      put('_');
    } else {
      put(c);
    }
  }
  nc::BufTerminate(buffer, n);
}

void AppendClassName(std::int32_t mno, std::span<char> buffer, bool escaped) {
  std::string_view name = ClassName(mno);
  if (escaped) AppendJniEscaped(buffer, name);
  else nc::BufAppend(buffer, name);
}

void AppendJniSignature(pcK::struct_rec* type, bool escaped, std::span<char> buffer) {
  nc::Nil(type);
  switch (type->mode) {
    case pcK::ty_shortint: nc::BufAppend(buffer, "B"); break;
    case pcK::ty_integer: nc::BufAppend(buffer, "S"); break;
    case pcK::ty_longint: nc::BufAppend(buffer, "I"); break;
    case pcK::ty_longlongint:
      if (pcK::IsFakeObjectType(type)) AppendJniSignature(pcK::RealTypeOfFake(type), escaped, buffer);
      else nc::BufAppend(buffer, "J");
      break;
    case pcK::ty_real: nc::BufAppend(buffer, "F"); break;
    case pcK::ty_longreal: nc::BufAppend(buffer, "D"); break;
    case pcK::ty_boolean: nc::BufAppend(buffer, "Z"); break;
    case pcK::ty_uchar: nc::BufAppend(buffer, "C"); break;
    case pcK::ty_void: nc::BufAppend(buffer, "V"); break;
    case pcK::ty_pointer: {
      pcK::struct_rec* target = nc::Nil(type->base);
      if (target->mode == pcK::ty_array_of) {
        nc::BufAppend(buffer, escaped ? "_3" : "[");
        AppendJniSignature(target->base, escaped, buffer);
      } else if (target->mode == pcK::ty_record) {
        if (!IsJavaClassByte(target->lang)) NC_FAIL(nc::kAssertBackEnd);
        nc::BufAppend(buffer, "L");
        AppendClassName(target->mno, buffer, escaped);
        nc::BufAppend(buffer, escaped ? "_2" : ";");
      } else {
        NC_FAIL(nc::kNoBranch);
      }
      break;
    }
    case pcK::ty_proctype: {
      pcK::object_rec* method = nc::Nil(type->obj);
      if (!escaped) nc::BufAppend(buffer, "(");
      for (pcK::object_rec* p = pcK::FirstDeclaredParam(method); p != nullptr; p = p->next)
        AppendJniSignature(p->type, escaped, buffer);
      if (!escaped) {
        nc::BufAppend(buffer, ")");
        if ((method->xtags & kConstructor) != 0) nc::BufAppend(buffer, "V");
        else AppendJniSignature(type->base, escaped, buffer);
      }
      break;
    }
    default: NC_FAIL(nc::kNoBranch);
  }
}

void Init() {
  NC_INIT_ONCE();
  pcK::Init();
}

}  // namespace JniNames
