// The import of classes by name: handed-over classes are built from their
// bytes, every other class is described by the host.
#include <ctime>
#include <string>

#include "natcomp/driver/xcJIT.h"
#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/jbcFront.h"

namespace xcJIT {

using pcK::object_rec;
using pcK::struct_rec;

namespace {

constexpr std::uint32_t kMarkQueued = 0x1;

std::int32_t CurrentTime() { return static_cast<std::int32_t>(std::time(nullptr)); }

void ClearAttributes(struct_rec* t) {
  if (t == nullptr) return;
  t->attr = nullptr;
  if (t->obj != nullptr) t->obj->attr = nullptr;
}

// A class about to be (re)loaded starts without back-end attributes on its
// types, and its module object keeps only what the code generator keeps
// across brackets (its external name and export mark).  Its announcement
// gives it the same two again: kept, they are updated in place instead of
// made anew at every load, which would add a pair of records per load for
// the rest of the compilation.
void ClearClassAttributes(object_rec* obj) {
  nc::Nil(pcK::code)->StripObjAttrs(obj);
  struct_rec* mt = obj->type;
  if (mt == nullptr) return;
  mt->attr = nullptr;
  struct_rec* ptr = mt->inx;
  if (ptr == nullptr) return;
  ClearAttributes(ptr);
  ClearAttributes(ptr->base);
  if ((obj->xtags & pcO::xtag_interface) != 0) ClearAttributes(ptr->inx);
}

// Announces a host-described class to the code generator.
void AnnounceHostClass(std::int32_t mno, std::uint32_t handle) {
  const NatHostTable& table = *nc::Nil(hostTable);
  nc::String dll = TDObjectsLoader::BufferText(
      [&](char* buffer) { TDObjectsLoader::Slot(table.ClassDllName)(handle, buffer); });
  pcK::code_rec* code = nc::Nil(pcK::code);
  code->Ini();
  code->ImportHook(mno, dll);
  code->Exit();
}

// The current procedure level and module of the store, put back on leaving.
class KeepStoreState {
public:
  KeepStoreState() : level_(pcO::scopes.curLevel), module_(pcK::cur_mod) {}
  void Restore() const {
    pcO::scopes.curLevel = level_;
    pcK::cur_mod = module_;
  }

private:
  std::uint8_t level_;
  std::int32_t module_;
};

// A name the host does not know: the compilation fails with a clear message.
std::int32_t ClassNotFound(std::span<const char> name) {
  SetErrorMessage(nc::StrOf(WhileCompiling("class not found: " + std::string(nc::TextOf(name)))));
  if (xiEnv::errors != nullptr) ++xiEnv::errors->errCount;
  return -1;
}

// Loads a class that the store knows as a queued class or a stub.
void LoadKnownClass(object_rec* obj, std::uint8_t level) {
  pcO::NoteModuleChanged(obj->mno);
  obj->marks &= ~kMarkQueued;
  ClearClassAttributes(obj);
  KeepStoreState kept;
  auto* eobj = nc::Guard<pcO::eobject_rec>(obj);
  if (auto* bytes = dynamic_cast<fext_rec*>(eobj->ext)) {
    jbcFront::LoadClassFile(obj, bytes->cls, ImportClass, level);
    pcK::code_rec* code = nc::Nil(pcK::code);
    code->Ini();
    code->ClassHook(obj->mno, 0, CurrentTime());
    code->Exit();
  } else if (auto* host = dynamic_cast<tdext_rec*>(eobj->ext)) {
    TDObjectsLoader::LoadHostClass(host->handle, hostTable, obj, ImportClass, level);
    AnnounceHostClass(obj->mno, host->handle);
    kept.Restore();
  } else {
    NC_FAIL(nc::kAssertDefault);
  }
}

}  // namespace

std::int32_t ImportClass(std::span<const char> name, std::uint8_t level) {
  object_rec* obj = pcO::FindGlobal(name);
  if (obj != nullptr) {
    if ((obj->marks & kMarkQueued) != 0 && level < 2) LoadKnownClass(obj, level);
    return obj->mno;
  }
  const NatHostTable& table = *nc::Nil(hostTable);
  std::string text(nc::TextOf(name));
  std::uint32_t handle = TDObjectsLoader::Slot(table.FindClass)(text.c_str());
  if (handle == 0) return ClassNotFound(name);
  KeepStoreState kept;
  std::int32_t m = 0;
  if (level <= 1) {
    m = TDObjectsLoader::LoadHostClass(handle, hostTable, nullptr, ImportClass, level, nc::StrOf(text));
    obj = nc::Nil(pcK::mods[static_cast<std::size_t>(nc::Idx(m, pcK::mods.size()))]);
  } else {
    std::uint32_t depth = TDObjectsLoader::Slot(table.ClassDepth)(handle);
    std::uint32_t flags = TDObjectsLoader::Slot(table.ClassFlags)(handle);
    obj = TDObjectsLoader::FindOrLoadHostClass(nc::StrOf(text), flags, depth);
    obj->marks |= kMarkQueued;
    m = obj->mno;
  }
  pcO::KeepForCompilation keep;  // hung on the class's module object
  auto* ext = pcK::NewRecord<tdext_rec>();
  ext->handle = handle;
  nc::Guard<pcO::eobject_rec>(obj)->ext = ext;
  AnnounceHostClass(m, handle);
  kept.Restore();
  return m;
}

void ImportAndProcess(std::int32_t mno) {
  std::int32_t saved = pcK::cur_mod;
  object_rec* module = nc::Nil(pcK::mods[static_cast<std::size_t>(nc::Idx(mno, pcK::mods.size()))]);
  std::int32_t m = ImportClass(TDObjectsLoader::NilStr(module->name)->span(), 1);
  NC_ASSERT(m >= 0);
  ExtraPass::ProcessClass(pcK::mods[static_cast<std::size_t>(nc::Idx(m, pcK::mods.size()))]);
  pcK::cur_mod = saved;
}

void HostStringHook(std::span<const char> name, std::int32_t length) {
  std::span<const char> text = name.first(static_cast<std::size_t>(nc::Idx(length - 1, name.size())) + 1);
  object_rec* module = pcO::NewModule(text);
  const NatHostTable& table = *nc::Nil(hostTable);
  nc::String dll =
      TDObjectsLoader::BufferText([&](char* buffer) { TDObjectsLoader::Slot(table.RuntimeDllName)(buffer); });
  pcK::code_rec* code = nc::Nil(pcK::code);
  code->ImportHook(nc::Nil(module)->mno, dll);
}

}  // namespace xcJIT
