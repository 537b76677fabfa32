#include "natcomp/emit/ObjNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/Options.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace ObjNames {

namespace {

constexpr int kAssert = 15;
constexpr int kNoBranch = 2;
constexpr std::int32_t kNoModule = 0x7FFFFFFF;

// Marks of the object model that the names depend on.
constexpr std::uint32_t kConstructor = 0x40;
constexpr std::uint32_t kOverloaded = 0x200;
constexpr std::uint32_t kOverloadedByResult = 0x1000;  // methods
constexpr std::uint32_t kFieldOverload = 0x1000;       // variables
constexpr std::uint32_t kClassInit = 0x4000;
constexpr std::uint32_t kStringPool = 0x20000000;
constexpr std::uint32_t kUnderscoreTag = 0x100;

// ---------------------------------------------------------------------------
// Bounded buffer text

std::size_t Len(std::span<char> b) { return strnlen(b.data(), b.size()); }

void Terminate(std::span<char> b, std::size_t n) {
  if (n < b.size()) b[n] = '\0';
}

void Clear(std::span<char> b) { Terminate(b, 0); }

void Append(std::span<char> b, std::string_view text) {
  std::size_t n = Len(b);
  std::size_t k = std::min(text.size(), b.size() - n);
  if (k != 0) std::memcpy(b.data() + n, text.data(), k);  // an empty view may have no data
  Terminate(b, n + k);
}

void AppendChar(std::span<char> b, char c) { Append(b, std::string_view(&c, 1)); }

void AppendInt(std::span<char> b, std::int32_t v) { Append(b, std::to_string(v)); }

void Prepend(std::span<char> b, std::string_view text) {
  std::size_t n = Len(b);
  std::size_t k = std::min(text.size(), b.size());
  std::size_t keep = std::min(n, b.size() - k);
  std::memmove(b.data() + k, b.data(), keep);
  if (k != 0) std::memcpy(b.data(), text.data(), k);
  Terminate(b, k + keep);
}

std::string_view TextOf(const nc::String& s) { return s ? s->Text() : std::string_view{}; }

bool IsProc(const pcK::object_rec* obj) {
  switch (obj->mode) {
    case pcK::ob_proc:
    case pcK::ob_xproc:
    case pcK::ob_eproc:
    case pcK::ob_aux8: return true;
    default: return false;
  }
}

bool IsRecord(const pcK::struct_rec* t) { return t != nullptr && t->mode == pcK::ty_record; }

bool IsJavaClassByte(std::uint8_t lang) { return lang == 0 || lang == 3 || lang == 4; }

std::string_view ClassName(std::int32_t mno) {
  NC_ASSERT_CODE(mno != kNoModule, kAssert);
  pcK::object_rec* module = nc::Nil(pcK::mods.at(static_cast<std::size_t>(nc::Idx(mno, pcK::mods.size()))));
  return TextOf(module->name);
}

// "_" k, the escaped class name, "_" and the escaped member text.
void MakeMemberName(std::span<char> b, int k, std::int32_t mno, std::string_view member) {
  NC_ASSERT_CODE(k >= 0 && k <= 4, kAssert);
  Clear(b);
  AppendChar(b, '_');
  AppendInt(b, k);
  AppendClassName(mno, b, true);
  AppendChar(b, '_');
  AppendJniEscaped(b, member);
}

void MakeTypeDescName(std::span<char> b, std::int32_t mno) {
  Clear(b);
  Append(b, "_1");
  AppendClassName(mno, b, true);
}

// "__" and the escaped descriptor of the type; nothing when that is empty.
void AppendOverloadSuffix(std::span<char> b, pcK::struct_rec* type) {
  std::size_t before = Len(b);
  Append(b, "__");
  std::size_t mark = Len(b);
  AppendJniSignature(type, true, b);
  if (Len(b) == mark) Terminate(b, before);
}

void UnderscoreRule(pcK::object_rec* obj, std::span<char> b) {
  if ((obj->tags & kUnderscoreTag) != 0 && pcK::IsNativeMethod(obj)) Prepend(b, "_");
}

void FinishName(std::span<char> b) {
  if (Options::GenAsm()) {
    std::size_t n = Len(b);
    for (std::size_t i = 0; i < n; ++i) {
      char c = b[i];
      bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
      if (!plain) b[i] = '$';
    }
  }
  if (opAttrs::cc_kind == Options::cc_DJGPP) Prepend(b, "_");
}

void MethodRule(pcK::object_rec* obj, std::span<char> b) {
  if ((obj->xtags & kConstructor) != 0) {
    MakeMemberName(b, 0, obj->mno, "init");
  } else if ((obj->xtags & kClassInit) != 0) {
    NC_ASSERT_CODE(obj->mode == pcK::ob_proc && TextOf(obj->name) == "<clinit>", kAssert);
    MakeMemberName(b, 0, obj->mno, "clinit");
  } else if (obj->mode == pcK::ob_xproc) {
    MakeMemberName(b, 2, obj->mno, TextOf(obj->name));
  } else if (obj->mode == pcK::ob_proc) {
    MakeMemberName(b, 3, obj->mno, TextOf(obj->name));
  } else {
    NC_FAIL(kNoBranch);
  }
  if ((obj->xtags & kOverloadedByResult) != 0) {
    AppendOverloadSuffix(b, obj->type);
    AppendChar(b, '_');
    AppendOverloadSuffix(b, nc::Nil(obj->type)->base);
  } else if ((obj->xtags & kOverloaded) != 0) {
    AppendOverloadSuffix(b, obj->type);
  }
}

void ModeRules(pcK::object_rec* obj, std::span<char> b) {
  switch (obj->mode) {
    case pcK::ob_var:
      if ((obj->xtags & kStringPool) != 0) {
        MakeMemberName(b, 0, obj->mno, "strtable");
      } else {
        MakeMemberName(b, 4, obj->mno, TextOf(obj->name));
        if ((obj->xtags & kFieldOverload) != 0) {
          AppendChar(b, '_');
          AppendOverloadSuffix(b, obj->type);
        }
      }
      break;
    case pcK::ob_proc:
    case pcK::ob_xproc:
    case pcK::ob_eproc:
    case pcK::ob_aux8:
      NC_ASSERT_CODE(IsRecord(obj->host), kAssert);
      NC_ASSERT_CODE(!pcK::IsNativeMethod(obj), kAssert);
      MethodRule(obj, b);
      break;
    case pcK::ob_cons:
      NC_ASSERT_CODE(Options::GenAsm(), kAssert);
      Clear(b);
      Append(b, TextOf(obj->name));
      break;
    case pcK::ob_type: MakeTypeDescName(b, obj->mno); break;
    case pcK::ob_module: MakeMemberName(b, 0, obj->mno, "begin"); break;
    default: NC_FAIL(kNoBranch);
  }
  FinishName(b);
}

void PlainName(pcK::object_rec* obj, std::span<char> b, bool stdcall) {
  Clear(b);
  Append(b, TextOf(obj->name));
  UnderscoreRule(obj, b);
  if (stdcall) StdcallDecorate(obj, b);
  FinishName(b);
}

void InstalledName(pcK::object_rec* obj, std::span<char> buffer) { MakeObjName(obj, buffer); }

}  // namespace

// ---------------------------------------------------------------------------

void AppendJniEscaped(std::span<char> buffer, std::string_view text) {
  for (char c : text) {
    if (c == '\0') break;
    if (c == '_') Append(buffer, "_1");
    else if (c == '/' || c == '.') AppendChar(buffer, '_');
    else AppendChar(buffer, c);
  }
}

void AppendClassName(std::int32_t mno, std::span<char> buffer, bool escaped) {
  std::string_view name = ClassName(mno);
  if (escaped) AppendJniEscaped(buffer, name);
  else Append(buffer, name);
}

void AppendJniSignature(pcK::struct_rec* type, bool escaped, std::span<char> buffer) {
  nc::Nil(type);
  switch (type->mode) {
    case pcK::ty_shortint: Append(buffer, "B"); break;
    case pcK::ty_integer: Append(buffer, "S"); break;
    case pcK::ty_longint: Append(buffer, "I"); break;
    case pcK::ty_longlongint:
      if (pcK::IsFakeObjectType(type)) AppendJniSignature(pcK::RealTypeOfFake(type), escaped, buffer);
      else Append(buffer, "J");
      break;
    case pcK::ty_real: Append(buffer, "F"); break;
    case pcK::ty_longreal: Append(buffer, "D"); break;
    case pcK::ty_boolean: Append(buffer, "Z"); break;
    case pcK::ty_uchar: Append(buffer, "C"); break;
    case pcK::ty_void: Append(buffer, "V"); break;
    case pcK::ty_pointer: {
      pcK::struct_rec* target = nc::Nil(type->base);
      if (target->mode == pcK::ty_array_of) {
        Append(buffer, escaped ? "_3" : "[");
        AppendJniSignature(target->base, escaped, buffer);
      } else if (target->mode == pcK::ty_record) {
        if (!IsJavaClassByte(target->lang)) NC_FAIL(kAssert);
        Append(buffer, "L");
        AppendClassName(target->mno, buffer, escaped);
        Append(buffer, escaped ? "_2" : ";");
      } else {
        NC_FAIL(kNoBranch);
      }
      break;
    }
    case pcK::ty_proctype: {
      pcK::object_rec* method = nc::Nil(type->obj);
      if (!escaped) Append(buffer, "(");
      for (pcK::object_rec* p = pcK::FirstDeclaredParam(method); p != nullptr; p = p->next)
        AppendJniSignature(p->type, escaped, buffer);
      if (!escaped) {
        Append(buffer, ")");
        if ((method->xtags & kConstructor) != 0) Append(buffer, "V");
        else AppendJniSignature(type->base, escaped, buffer);
      }
      break;
    }
    default: NC_FAIL(kNoBranch);
  }
}

void MakeObjName(pcK::object_rec* obj, std::span<char> buffer) {
  nc::Nil(obj);
  if (IsProc(obj) && IsRecord(obj->host)) {
    ModeRules(obj, buffer);
    return;
  }
  switch (obj->lang) {
    case 2:
    case 9: PlainName(obj, buffer, false); break;
    case 8:
      if (pcK::IsNativeMethod(obj) || !IsRecord(obj->host) || obj->host->lang != 3) {
        PlainName(obj, buffer, true);
      } else {
        MethodRule(obj, buffer);
      }
      break;
    default: ModeRules(obj, buffer); break;
  }
}

void StdcallDecorate(pcK::object_rec* obj, std::span<char> buffer) {
  nc::Nil(obj);
  if (!IsProc(obj) && obj->mode != pcK::ob_module) return;
  if (!nc::Nil(xiEnv::config)->OptionValue(nc::Chars("GEN_STDCALL_MANGLE"))) return;
  std::int32_t size = opProcs::param_area_size(opProcs::proc_proto_no(opProcs::obj_proc_no(obj)));
  Prepend(buffer, "_");
  AppendChar(buffer, '@');
  AppendInt(buffer, size);
}

void MakeDebugName(pcK::object_rec* obj, std::span<char> buffer) {
  nc::Nil(obj);
  Clear(buffer);
  if (obj->mode == pcK::ob_module) {
    NC_ASSERT_CODE(obj == opAttrs::module_obj, kAssert);
    Append(buffer, "BEGIN");
    return;
  }
  if (TextOf(obj->name).empty()) return;
  if (obj->mode == pcK::ob_type && obj->mno > 0 && obj->mno != opAttrs::module_no) {
    AppendClassName(obj->mno, buffer, false);
    AppendChar(buffer, '_');
  }
  Append(buffer, TextOf(obj->name));
  if (IsProc(obj)) {
    AppendChar(buffer, '`');
    AppendJniSignature(obj->type, true, buffer);
  } else if (obj->mode == pcK::ob_type && IsRecord(obj->type)) {
    AppendChar(buffer, '`');
  }
  std::size_t n = Len(buffer);
  for (std::size_t i = 0; i < n; ++i)
    if (buffer[i] == '\\' || buffer[i] == '/' || buffer[i] == '#') buffer[i] = '_';
}

nc::String QuoteModuleName(pcK::object_rec* obj) {
  std::string name(ClassName(nc::Nil(obj)->mno));
  for (char& c : name)
    if (c == '/' || c == '\\' || c == '.') c = '`';
  return nc::StrOf(name);
}

nc::String DottedModuleName(std::int32_t mno) {
  std::string name(ClassName(mno));
  std::replace(name.begin(), name.end(), '/', '.');
  return nc::StrOf(name);
}

void ModuleSegmentName(std::int32_t mno, std::span<char> buffer) {
  Clear(buffer);
  AppendClassName(mno, buffer, true);
}

bool IsPlainIdent(std::span<const char> text) {
  if (text.data() == nullptr) return false;
  std::string_view t = nc::TextOf(text);
  if (t.empty()) return false;
  return std::all_of(t.begin(), t.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '@' || c == '$';
  });
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  pcK::Init();
  opAttrs::Init();
  opProcs::Init();
  CodeDef::InitModule();
  CodeDef::ObjectNameProc = InstalledName;
}

}  // namespace ObjNames
