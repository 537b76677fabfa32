#include "natcomp/emit/CodeFace.h"

#include <string>

#include "natcomp/ir/PassTable.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/DbgFace.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace CodeFace {

namespace {

constexpr int kFaultCreate = 424;
constexpr int kFaultClose = 432;
constexpr int kWarnNoDebugFormat = 500;
constexpr int kErrorNoObjFormat = 501;

// The position of the class's module, or the null position without one.
xiEnv::TPOS ClassPos(const pcK::object_rec* module) { return module != nullptr ? module->pos : xiEnv::nullPos; }

// The text with its NUL, as a character array.
std::span<const char> NulTerminated(const std::string& s) { return {s.c_str(), s.size() + 1}; }

}  // namespace

std::string FileExtension(std::string_view equation, std::string_view deflt) {
  nc::String value;
  std::string name(equation);
  nc::Nil(xiEnv::config)->EquationValue({name.c_str(), name.size() + 1}, value);
  std::string ext = value ? std::string(value->Text()) : std::string();
  std::size_t dots = ext.find_first_not_of('.');
  ext = dots == std::string::npos ? std::string() : ext.substr(dots);
  return ext.empty() ? std::string(deflt) : ext;
}

void formobj_rec::WriteObject(opAttrs::UnitState&) { NC_FAIL(nc::kAssertBackEnd); }

bool formobj_rec::SelectDebugFormat(pcK::object_rec* module) {
  std::string deflt = default_debug != nullptr ? std::string(default_debug->Name()) : std::string();
  Registry::RegistrySelectFromEquation("DBGFMT", deflt, "dbgFormat", this);
  if (Registry::RegistryCurrent("dbgFormat") != nullptr) return true;
  nc::Nil(xiEnv::errors)->WarningMsg(ClassPos(module), kWarnNoDebugFormat, nc::Args{});
  return false;
}

std::uint8_t ObjectLinkage(const pcK::object_rec* module, pcK::object_rec* obj) {
  nc::Nil(obj);
  if (obj->mno != nc::Nil(module)->mno || obj->mode == pcK::ob_eproc) return 3;
  if (obj->mode == pcK::ob_aux8) return 0;
  bool ownsSegment = (obj->marks & CodeDef::kHasSegment) != 0;
  if (!ownsSegment && !(obj->mode == pcK::ob_var && obj->lev == 0)) return 0;
  return obj->IsExported() ? 2 : 1;
}

std::uint8_t ObjectSection(const pcK::object_rec* module, pcK::object_rec* obj) {
  NC_ASSERT_CODE(ObjectLinkage(module, obj) != 0, nc::kAssertBackEnd);
  switch (obj->mode) {
    case pcK::ob_var: return 3;
    case pcK::ob_proc:
    case pcK::ob_xproc:
    case pcK::ob_eproc:
    case pcK::ob_module: return 0;
    case pcK::ob_cons:
    case pcK::ob_type: return 1;
    default: NC_FAIL(nc::kNoBranch);
  }
}

void WriteObjectOutput(opAttrs::UnitState& unit) {
  pcK::object_rec* module = unit.module_obj;
  std::string deflt(opAttrs::target.default_obj_format.data());
  Registry::item_rec* item = Registry::RegistrySelectFromEquation("OBJFMT", deflt, "objFormat", nullptr);
  if (item == nullptr) {
    nc::Nil(xiEnv::errors)->ErrorMsg(ClassPos(module), kErrorNoObjFormat, nc::Args{});
    return;
  }
  formobj_rec* format = nc::Guard<formobj_rec>(item);
  format->SelectDebugFormat(module);
  format->WriteObject(unit);
}

nc::String OutputDirOf(std::string_view name, std::string_view placedAs) {
  std::string n(name), e(placedAs);
  xiFiles::FileSysDesc* fs = nc::Nil(xiFiles::fs);
  nc::String file, dir;
  fs->MakeName(nc::Chars(""), NulTerminated(n), NulTerminated(e), file);
  fs->OutputDir(nc::Nil(file.get())->span(), dir);
  return dir;
}

xiFiles::RawFileDesc* CreateOutputFile(std::string_view name, std::string_view ext, std::string_view placedAs) {
  std::string n(name), e(ext);
  xiFiles::FileSysDesc* fs = nc::Nil(xiFiles::fs);
  nc::String file, full;
  if (placedAs.empty()) {
    fs->MakeName(nc::Chars(""), NulTerminated(n), NulTerminated(e), file);
    fs->OutputName(nc::Nil(file.get())->span(), full);
  } else {
    fs->MakeName(nc::Nil(OutputDirOf(name, placedAs).get())->span(), NulTerminated(n), NulTerminated(e), full);
  }
  xiFiles::ManagerDesc* manager = nc::Nil(xiFiles::rawManager);
  manager->file = nullptr;
  manager->Open(nc::Nil(full.get())->span(), true);
  if (manager->file == nullptr) {
    nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, kFaultCreate, nc::Args{manager->message});
    return nullptr;
  }
  return nc::Guard<xiFiles::RawFileDesc>(manager->file);
}

void BeginOutput(ObjectOutput& out, pcK::object_rec* module) {
  nc::Nil(module);
  nc::String name = xiFiles::EncodeCapitals(nc::Nil(module->name.get())->span());
  out.file = CreateOutputFile(name->Text(), FileExtension("OBJEXT", "obj"));
  out.fill = 0;
  out.written = 0;
}

void EndOutput(ObjectOutput& out) {
  if (out.file == nullptr) return;
  if (out.fill > 0) {
    out.file->Write(out.buffer, 0, out.fill);
    out.written += out.fill;
    out.fill = 0;
  }
  nc::String message;
  out.file->CloseNew(true, false, message);
  if (message) nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, kFaultClose, nc::Args{message});
  out.file = nullptr;
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  Registry::Init();
  CodeDef::InitModule();
  DbgFace::Init();
  Registry::RegistryNewKind("objFormat");
  PassTable::Install(PassTable::emission.WriteObjectFile, WriteObjectOutput);
}

}  // namespace CodeFace
