#include "natcomp/emit/ObjNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "natcomp/ir/PassTable.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/Options.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/model/JniNames.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace ObjNames {

namespace {


// Marks of the object model that the names depend on.
constexpr std::uint32_t kConstructor = 0x40;
constexpr std::uint32_t kOverloaded = 0x200;
constexpr std::uint32_t kOverloadedByResult = 0x1000;  // methods
constexpr std::uint32_t kFieldOverload = 0x1000;       // variables
constexpr std::uint32_t kClassInit = 0x4000;
constexpr std::uint32_t kStringPool = 0x20000000;
constexpr std::uint32_t kUnderscoreTag = 0x100;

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

// Whether an object's host declares a Java class's members: its class
// record (class byte 3), or for the static members the class's module
// type, which carries the class byte itself or leads to the class record.
bool IsJavaClassHost(const pcK::object_rec* obj) {
  const pcK::struct_rec* h = obj->host;
  if (h == nullptr) return false;
  if ((h->mode == pcK::ty_record || h->mode == pcK::ty_module) && h->lang == 3) return true;
  if (h->mode == pcK::ty_module && h->inx != nullptr) return IsRecord(h->inx->base) && h->inx->base->lang == 3;
  return false;
}

// "_" k, the escaped class name, "_" and the escaped member text.
void MakeMemberName(std::span<char> b, int k, std::int32_t mno, std::string_view member) {
  NC_ASSERT_CODE(k >= 0 && k <= 4, nc::kAssertBackEnd);
  nc::BufClear(b);
  nc::BufAppendChar(b, '_');
  nc::BufAppendInt(b, k);
  JniNames::AppendClassName(mno, b, true);
  nc::BufAppendChar(b, '_');
  JniNames::AppendJniEscaped(b, member);
}

void MakeTypeDescName(std::span<char> b, std::int32_t mno) {
  nc::BufClear(b);
  nc::BufAppend(b, "_1");
  JniNames::AppendClassName(mno, b, true);
}

// "__" and the escaped descriptor of the type; nothing when that is empty.
void AppendOverloadSuffix(std::span<char> b, pcK::struct_rec* type) {
  std::size_t before = nc::TextOf(b).size();
  nc::BufAppend(b, "__");
  std::size_t mark = nc::TextOf(b).size();
  JniNames::AppendJniSignature(type, true, b);
  if (nc::TextOf(b).size() == mark) nc::BufTerminate(b, before);
}

void UnderscoreRule(pcK::object_rec* obj, std::span<char> b) {
  if ((obj->tags & kUnderscoreTag) != 0 && pcK::IsNativeMethod(obj)) nc::BufPrepend(b, "_");
}

void FinishName(std::span<char> b) {
  if (Options::GenAsm()) {
    std::size_t n = nc::TextOf(b).size();
    for (std::size_t i = 0; i < n; ++i) {
      char c = b[i];
      bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
      if (!plain) b[i] = '$';
    }
  }
  if (opAttrs::target.cc_kind == Options::cc_DJGPP) nc::BufPrepend(b, "_");
}

void MethodRule(pcK::object_rec* obj, std::span<char> b) {
  if ((obj->xtags & kConstructor) != 0) {
    MakeMemberName(b, 0, obj->mno, "init");
  } else if ((obj->xtags & kClassInit) != 0) {
    NC_ASSERT_CODE(obj->mode == pcK::ob_proc && TextOf(obj->name) == "<clinit>", nc::kAssertBackEnd);
    MakeMemberName(b, 0, obj->mno, "clinit");
  } else if (obj->mode == pcK::ob_xproc) {
    MakeMemberName(b, 2, obj->mno, TextOf(obj->name));
  } else if (obj->mode == pcK::ob_proc) {
    MakeMemberName(b, 3, obj->mno, TextOf(obj->name));
  } else {
    NC_FAIL(nc::kNoBranch);
  }
  if ((obj->xtags & kOverloadedByResult) != 0) {
    AppendOverloadSuffix(b, obj->type);
    nc::BufAppendChar(b, '_');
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
          nc::BufAppendChar(b, '_');
          AppendOverloadSuffix(b, obj->type);
        }
      }
      break;
    case pcK::ob_proc:
    case pcK::ob_xproc:
    case pcK::ob_eproc:
    case pcK::ob_aux8:
      NC_ASSERT_CODE(IsRecord(obj->host), nc::kAssertBackEnd);
      NC_ASSERT_CODE(!pcK::IsNativeMethod(obj), nc::kAssertBackEnd);
      MethodRule(obj, b);
      break;
    case pcK::ob_cons:
      NC_ASSERT_CODE(Options::GenAsm(), nc::kAssertBackEnd);
      nc::BufClear(b);
      nc::BufAppend(b, TextOf(obj->name));
      break;
    case pcK::ob_type: MakeTypeDescName(b, obj->mno); break;
    case pcK::ob_module: MakeMemberName(b, 0, obj->mno, "begin"); break;
    default: NC_FAIL(nc::kNoBranch);
  }
  FinishName(b);
}

void PlainName(pcK::object_rec* obj, std::span<char> b, bool stdcall) {
  nc::BufClear(b);
  nc::BufAppend(b, TextOf(obj->name));
  UnderscoreRule(obj, b);
  if (stdcall) StdcallDecorate(obj, b);
  FinishName(b);
}

void InstalledName(pcK::object_rec* obj, std::span<char> buffer) { MakeObjName(obj, buffer); }

}  // namespace

// ---------------------------------------------------------------------------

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
      // A Java method is hosted by its class record, or for a static method
      // by the class's module type.
      if (pcK::IsNativeMethod(obj) || !IsJavaClassHost(obj)) {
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
  // The prototype of the defined procedure, or of the object's type: a
  // procedure not defined yet (a method of another class named for its
  // class's member order) is named as after its definition.
  std::int16_t proto = opAttrs::find_attr(obj->attr, opAttrs::kInfoAttr) != nullptr
                           ? opProcs::proc_proto_no(opProcs::obj_proc_no(obj))
                           : opDef::proto_no_of_type(nc::Nil(obj->type));
  std::int32_t size = opProcs::param_area_size(proto);
  nc::BufPrepend(buffer, "_");
  nc::BufAppendChar(buffer, '@');
  nc::BufAppendInt(buffer, size);
}

void MakeDebugName(const pcK::object_rec* module, pcK::object_rec* obj, std::span<char> buffer) {
  nc::Nil(module);
  nc::Nil(obj);
  nc::BufClear(buffer);
  if (obj->mode == pcK::ob_module) {
    NC_ASSERT_CODE(obj == module, nc::kAssertBackEnd);
    nc::BufAppend(buffer, "BEGIN");
    return;
  }
  if (TextOf(obj->name).empty()) return;
  if (obj->mode == pcK::ob_type && obj->mno > 0 && obj->mno != module->mno) {
    JniNames::AppendClassName(obj->mno, buffer, false);
    nc::BufAppendChar(buffer, '_');
  }
  nc::BufAppend(buffer, TextOf(obj->name));
  if (IsProc(obj)) {
    nc::BufAppendChar(buffer, '`');
    JniNames::AppendJniSignature(obj->type, true, buffer);
  } else if (obj->mode == pcK::ob_type && IsRecord(obj->type)) {
    nc::BufAppendChar(buffer, '`');
  }
  std::size_t n = nc::TextOf(buffer).size();
  for (std::size_t i = 0; i < n; ++i)
    if (buffer[i] == '\\' || buffer[i] == '/' || buffer[i] == '#') buffer[i] = '_';
}

nc::String QuoteModuleName(pcK::object_rec* obj) {
  std::string name(JniNames::ClassName(nc::Nil(obj)->mno));
  for (char& c : name)
    if (c == '/' || c == '\\' || c == '.') c = '`';
  return nc::StrOf(name);
}

nc::String DottedModuleName(std::int32_t mno) {
  std::string name(JniNames::ClassName(mno));
  std::replace(name.begin(), name.end(), '/', '.');
  return nc::StrOf(name);
}

void ModuleSegmentName(std::int32_t mno, std::span<char> buffer) {
  nc::BufClear(buffer);
  JniNames::AppendClassName(mno, buffer, true);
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
  JniNames::Init();
  opAttrs::Init();
  opProcs::Init();
  CodeDef::InitModule();
  CodeDef::ObjectNameProc = InstalledName;
  PassTable::Install(PassTable::emission.MakeDebugName, MakeDebugName);
  PassTable::Install(PassTable::emission.QuoteModuleName, QuoteModuleName);
  PassTable::Install(PassTable::emission.IsPlainIdent, IsPlainIdent);
}

}  // namespace ObjNames
