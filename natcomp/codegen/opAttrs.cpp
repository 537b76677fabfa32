// The back-end context, attribute lists, export decisions and the
// symbol-file attribute chain.
#include "natcomp/codegen/opAttrs.h"

#include <array>

#include "natcomp/env/xcStr.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace opAttrs {

namespace {

constexpr std::int32_t kFaultUnknownAttr = 198;
constexpr std::int32_t kEndOfChain = 0;
constexpr std::uint32_t kPerfectFlag = 0x20000000;
constexpr int kNameBuffer = 256;

xiEnv::ConfigDesc* Config() { return nc::Nil(xiEnv::config); }

// The module object of the object's module, NIL when the number names none.
pcK::object_rec* ModuleOf(pcK::object_rec* obj) {
  if (obj->mno < 0 || obj->mno >= pcK::mod_cnt || static_cast<std::size_t>(obj->mno) >= pcK::mods.size())
    return nullptr;
  return pcK::mods[static_cast<std::size_t>(obj->mno)];
}

// The name of the object's module for messages.
nc::String ModuleName(pcK::object_rec* obj) {
  pcK::object_rec* m = obj->mode == pcK::ob_module ? obj : ModuleOf(obj);
  return m != nullptr && m->name != nullptr ? m->name : nc::StrOf("");
}

void CheckGenerator(std::int32_t gen) { NC_ASSERT_CODE(gen == kGeneratorKind, nc::kAssertBackEnd); }

}  // namespace

// ---------------------------------------------------------------------------
// Context

TargetSettings target;
UnitState unit;

// Defined with the layout services: clears their per-compilation state.
void ResetLayoutState(UnitState& unit);

namespace {

void ResetContext(UnitState& unit) {
  ResetLayoutState(unit);
  unit.incl_table = unit.excl_table = unit.loset_table = unit.hiset_table = nullptr;
  unit.gen_objects = nullptr;
  unit.module_obj = nullptr;
  unit.main_module = 0;
  unit.module_no = -1;
}

}  // namespace

void Ini(UnitState& unit) {
  ResetContext(unit);
  nc::String value;
  Config()->EquationValue(nc::Chars("ALIGNMENT"), value);
  std::int32_t n = 0;
  NC_ASSERT_CODE(value != nullptr && xcStr::StrToInt(value->span(), n), nc::kAssertBackEnd);
  NC_ASSERT_CODE(n == 1 || n == 2 || n == 4 || n == 8 || n == 16, nc::kAssertBackEnd);
  target.base_align = static_cast<std::uint8_t>(n);
}

void Exi(UnitState& unit) { ResetContext(unit); }

// ---------------------------------------------------------------------------
// Attribute lists

namespace {
std::uint64_t puts = 0;
}  // namespace

std::uint64_t attrs_put() { return puts; }

void put_attr(pcK::bext_rec*& list, attr_ext_rec* attr, std::uint8_t kind) {
  nc::Nil(attr);
  ++puts;
  if (list != nullptr) nc::Guard<attr_ext_rec>(list);
  NC_ASSERT_CODE(find_attr(list, kind) == nullptr, nc::kAssertBackEnd);
  attr->kind = kind;
  attr->next = list;
  list = attr;
}

// The module of an object or type that gets an attribute has changed: the
// release after the class visits it.
void put_obj_attr(pcK::object_rec* obj, attr_ext_rec* attr, std::uint8_t kind) {
  put_attr(nc::Nil(obj)->attr, attr, kind);
  pcO::NoteModuleChanged(obj->mno);
}

void put_struct_attr(pcK::struct_rec* type, attr_ext_rec* attr, std::uint8_t kind) {
  put_attr(nc::Nil(type)->attr, attr, kind);
  pcO::NoteModuleChanged(type->mno);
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

bool has_obj_attrs(pcK::object_rec* obj) { return nc::Nil(obj)->attr != nullptr; }

void strip_attrs(pcK::object_rec* obj) {
  nc::Nil(obj);
  attr_ext_rec* name = nullptr;
  attr_ext_rec* reserved = nullptr;
  attr_ext_rec* exported = nullptr;
  auto keep = [](attr_ext_rec*& slot, attr_ext_rec* a) {
    NC_ASSERT_CODE(slot == nullptr, nc::kAssertBackEnd);
    slot = a;
  };
  for (pcK::bext_rec* p = obj->attr; p != nullptr; p = p->next) {
    attr_ext_rec* a = nc::Guard<attr_ext_rec>(p);
    if (nc::Is<name_ext_rec>(a)) keep(name, a);
    else if (a->kind == kReservedAttr) keep(reserved, a);
    else if (a->kind == kExportedAttr) keep(exported, a);
  }
  pcK::bext_rec* head = nullptr;
  pcK::bext_rec** tail = &head;
  for (attr_ext_rec* a : {name, reserved, exported}) {
    if (a == nullptr) continue;
    *tail = a;
    tail = &a->next;
  }
  *tail = nullptr;
  obj->attr = head;
}

void new_inf_attr(pcK::object_rec* obj, std::int16_t proc, std::uint8_t kind, std::uint8_t info, std::int32_t w1,
                  std::intptr_t w2, std::int32_t w3) {
  inf_ext_rec* a = nc::New<inf_ext_rec>();
  a->proc = proc;
  a->info = info;
  a->w1 = w1;
  a->w2 = w2;
  a->w3 = w3;
  put_obj_attr(obj, a, kind);
}

void set_size_attr(pcK::object_rec* obj, std::int32_t size) {
  NC_ASSERT_CODE(get_size_attr(obj) == kNoSize, nc::kAssertBackEnd);
  size_ext_rec* a = nc::New<size_ext_rec>();
  a->value = size;
  put_obj_attr(obj, a, kSizeAttr);
}

std::int32_t get_size_attr(pcK::object_rec* obj) {
  attr_ext_rec* a = find_attr(nc::Nil(obj)->attr, kSizeAttr);
  return a == nullptr ? kNoSize : nc::Guard<size_ext_rec>(a)->value;
}

// ---------------------------------------------------------------------------
// External names and export

namespace {

// A record of an attribute of obj.  What strip_attrs keeps on a module
// object outlives the class being compiled: it goes to the compilation's
// arena.
template <class T>
T* NewKeptAttr(pcK::object_rec* obj) {
  if (nc::Nil(obj)->mode != pcK::ob_module) return nc::New<T>();
  pcO::KeepForCompilation keep;
  return nc::New<T>();
}

}  // namespace

void set_ext_name(pcK::object_rec* obj, std::string_view text) {
  attr_ext_rec* a = find_attr(nc::Nil(obj)->attr, kExtNameAttr);
  if (a != nullptr) {
    nc::Guard<name_ext_rec>(a)->name = nc::StrOf(text);
    return;
  }
  name_ext_rec* n = NewKeptAttr<name_ext_rec>(obj);
  n->name = nc::StrOf(text);
  put_obj_attr(obj, n, kExtNameAttr);
}

nc::String get_ext_name(pcK::object_rec* obj) {
  nc::Nil(obj);
  pcK::object_rec* m = ModuleOf(obj);
  if (m == nullptr) return nullptr;
  if (obj->mode == pcK::ob_module) m = obj;
  attr_ext_rec* a = find_attr(m->attr, kExtNameAttr);
  return a == nullptr ? nullptr : nc::Guard<name_ext_rec>(a)->name;
}

bool check_ext_name(pcK::object_rec* obj) {
  if ((target.option_word & ow_usedll) == 0) return true;
  if ((Config()->flags & kPerfectFlag) != 0) return true;
  nc::String ext = get_ext_name(obj);
  if (ext == nullptr) return true;
  return target.dll_name != nullptr && target.dll_name->Text() == ext->Text();
}

bool is_internal_obj(const UnitState& unit, pcK::object_rec* obj) {
  nc::Nil(obj);
  if (obj->mode == pcK::ob_eproc || obj->mode == pcK::ob_aux8) return true;
  if (obj->mode == pcK::ob_module && obj != unit.module_obj) return true;
  if ((obj->xtags & xtag_frontEndVar) != 0 && (obj->xtags & xtag_stringTable) == 0) return true;
  if (obj->mode == pcK::ob_cons) {
    // Every constant of a scalar type is internal; reals, complex values
    // and aggregates have data that other modules may address.
    std::uint8_t m = nc::Nil(obj->type)->mode;
    bool realOrComplex = m >= pcK::ty_real && m <= pcK::ty_CC;
    bool aggregate = m == pcK::ty_array || m == pcK::ty_array_of || m == pcK::ty_SS || m == pcK::ty_record;
    return !realOrComplex && !aggregate;
  }
  return false;
}

bool is_export_candidate(const UnitState& unit, pcK::object_rec* obj) {
  bool plain = !is_internal_obj(unit, obj) && obj->mno >= 0;
  // A DLL exports what it may whatever the option says: the option is
  // looked up (for every object of a class) only for an executable.
  if ((target.option_word & ow_gendll) != 0) return plain;
  if (!Config()->OptionValue(nc::Chars("NoExportFromExe"))) return plain;
  // An executable exports only the type object of its class.
  if (obj->mode != pcK::ob_type || obj->mno != unit.module_no || unit.module_obj == nullptr) return false;
  pcK::struct_rec* classPtr = nc::Nil(unit.module_obj->type)->inx;
  return classPtr != nullptr && obj->type == classPtr->base;
}

bool is_exported(pcK::object_rec* obj) { return find_attr(nc::Nil(obj)->attr, kExportedAttr) != nullptr; }

void mark_exported(pcK::object_rec* obj) {
  NC_ASSERT_CODE(!is_exported(obj), nc::kAssertBackEnd);
  put_obj_attr(obj, NewKeptAttr<attr_ext_rec>(obj), kExportedAttr);
}

void set_export_attrs(const UnitState& unit, pcK::object_rec* obj, const nc::String& name) {
  if (is_export_candidate(unit, obj) && !is_exported(obj)) mark_exported(obj);
  if (obj->mode != pcK::ob_module) return;
  if (name != nullptr) {
    set_ext_name(obj, name->Text());
  } else if ((target.option_word & ow_gendll) != 0) {
    NC_ASSERT_CODE(target.dll_name != nullptr, nc::kAssertBackEnd);
    set_ext_name(obj, target.dll_name->Text());
  }
}

// ---------------------------------------------------------------------------
// The symbol-file attribute chain

void attr_ext_rec::WriteChain(xiFiles::SymFileDesc* file) {
  if (kind == kExportedAttr) file->WriteInt(kExportedAttr);
  if (next == nullptr) file->WriteInt(kEndOfChain);
  else next->WriteChain(file);
}

void name_ext_rec::WriteChain(xiFiles::SymFileDesc* file) {
  file->WriteInt(kExtNameAttr);
  NC_ASSERT_CODE(name != nullptr, nc::kAssertBackEnd);
  file->WriteString(name->span());
  attr_ext_rec::WriteChain(file);
}

void write_obj_attrs(xiFiles::SymFileDesc* writer, pcK::object_rec* obj) {
  nc::Nil(writer);
  if (nc::Nil(obj)->attr == nullptr) writer->WriteInt(kEndOfChain);
  else obj->attr->WriteChain(writer);
}

void read_obj_attrs(xiFiles::SymFileDesc* reader, pcK::object_rec* obj, std::int32_t gen) {
  CheckGenerator(gen);
  nc::Nil(reader);
  nc::Nil(obj);
  for (;;) {
    std::int32_t k = 0;
    reader->ReadInt(k);
    if (k == kEndOfChain) return;
    if (k == kExtNameAttr) read_ext_name(reader, obj);
    else if (k == kExportedAttr) mark_exported(obj);
    else nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, kFaultUnknownAttr, nc::Args{ModuleName(obj)});
  }
}

void read_ext_name(xiFiles::SymFileDesc* reader, pcK::object_rec* obj) {
  std::array<char, kNameBuffer> buffer{};
  reader->ReadString(buffer);
  set_ext_name(obj, nc::TextOf(buffer));
}

void skip_attrs(xiFiles::SymFileDesc* reader, std::int32_t gen) {
  CheckGenerator(gen);
  nc::Nil(reader);
  for (;;) {
    std::int32_t k = 0;
    reader->ReadInt(k);
    if (k == kEndOfChain) return;
    if (k == kExtNameAttr) skip_name(reader);
    else NC_ASSERT_CODE(k == kExportedAttr, nc::kAssertBackEnd);
  }
}

void skip_name(xiFiles::SymFileDesc* reader) {
  std::array<char, kNameBuffer> buffer{};
  reader->ReadString(buffer);
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  xiFiles::Init();
  xcStr::Init();
  pcK::Init();
  ir::Init();
}

}  // namespace opAttrs
