// The member tables of a class descriptor: the instance-field and method
// groups of the reflection block, the table of non-virtual procedures, the
// native-method tables and the virtual method table, with the two ways an
// entry refers to a method's code.
#include <string_view>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/JavaDesc_internal.h"
#include "natcomp/emit/Options.h"

namespace JavaDesc {

namespace {

using pcK::object_rec;
using pcK::struct_rec;

constexpr std::uint64_t kThunkFlag = 1ull << 14;
constexpr std::uint32_t kThrowsEntry = 0x40;
constexpr std::int32_t kDescriptorMagic = 0x66677788;

std::string_view NameOf(object_rec* o) { return o->name == nullptr ? std::string_view() : o->name->Text(); }

void ZeroWords(std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) CodeDef::GenWord(0);
}

// Writes a sub-array of one element per member and its short relative offset.
template <class Element>
void WriteTable(Blocks& b, std::string_view name, const MemberList& list, Element element) {
  b.WriteShortRef(b.WriteSubArray(name, [&] {
    for (object_rec* o : list) element(o);
  }));
}

std::vector<object_rec*> DeclaredParams(object_rec* m) {
  std::vector<object_rec*> params;
  for (object_rec* p = pcK::FirstDeclaredParam(m); p != nullptr; p = p->next) params.push_back(p);
  return params;
}

std::vector<struct_rec*> Exceptions(object_rec* m) {
  std::vector<struct_rec*> list;
  for (pcK::usage_rec* u = nc::Nil(m->type)->use; u != nullptr; u = u->next)
    if ((u->flags & kThrowsEntry) != 0) list.push_back(nc::Nil(u->obj)->type);
  return list;
}

// The result named in the tables: void for a constructor.
struct_rec* ResultType(object_rec* m) {
  return (m->xtags & kConstructor) != 0 ? pcK::std_types.void_type : nc::Nil(m->type)->base;
}

// A short relative offset of a sub-array named after the method holding
// the TD numbers of the types, or 0 when there are none.
void WriteTypeList(Blocks& b, object_rec* m, const std::vector<struct_rec*>& types) {
  if (types.empty()) {
    CodeDef::GenWord(0);
    return;
  }
  b.WriteShortRef(b.WriteSubArray(NameOf(m), [&] {
    for (struct_rec* t : types) TypeDescSymbol(t);
  }));
}

std::vector<struct_rec*> ParamTypes(object_rec* m) {
  std::vector<struct_rec*> types;
  for (object_rec* p : DeclaredParams(m)) types.push_back(p->type);
  return types;
}

}  // namespace

bool GenReflect() { return (opAttrs::target.option_word & Options::kGenReflect) != 0; }

std::uint16_t Modifiers(object_rec* o) {
  switch (o->mode) {
    case pcK::ob_proc:
    case pcK::ob_xproc:
    case pcK::ob_eproc:
    case pcK::ob_aux8: return static_cast<std::uint16_t>(o->xtags & 0x7FFF);
    case pcK::ob_field:
    case pcK::ob_var:
    case pcK::ob_cons: return static_cast<std::uint16_t>(o->xtags & 0x70DF);
    default: JD_ASSERT(false); return 0;
  }
}

void WriteCodeAddress(object_rec* m, std::uint8_t kind) {
  if (m == nullptr) {
    CodeDef::GenLong(0);
    return;
  }
  if ((m->xtags & kAbstract) != 0) m = opStd::get_std_proc(opStd::std_throw_abstract);
  else if ((m->xtags & kRemoved) != 0) m = opStd::get_std_proc(opStd::std_redundant_method);
  CodeDef::GenFixup(m, 0, kind);
}

void WriteCodeOffset(ClassNames& names, object_rec* m) {
  if (m == nullptr || (m->xtags & (kAbstract | kRemoved)) != 0) {
    CodeDef::GenLong(-1);
    return;
  }
  if ((nc::Nil(m->type)->flags & kThunkFlag) != 0) m = names.MakeThunk(m);
  CodeDef::GenFixup(m, 0, CodeDef::fx_offset);
}

MemberList CollectInstanceFields(struct_rec* rec) {
  MemberList list;
  list.reserve(30);
  if (rec->base == nullptr) return list;
  for (object_rec* f = rec->members; f != nullptr; f = f->next)
    if (f->mode == pcK::ob_field) list.push_back(f);
  SortByName(list);
  return list;
}

void WriteInstanceFields(Blocks& b, const MemberList& fields) {
  b.Select(kReflectionBlock);
  CodeDef::GenWord(static_cast<std::int32_t>(fields.size()));
  if (fields.empty()) {
    ZeroWords(4);
    return;
  }
  WriteTable(b, "fieldofs", fields, [](object_rec* f) { CodeDef::GenWord(opDef::get_obj_info(nullptr, f)); });
  WriteTable(b, "fieldname", fields, [&b](object_rec* f) { b.Names().WriteByteString(NameOf(f)); });
  if (!GenReflect()) {
    ZeroWords(2);
    return;
  }
  WriteTable(b, "iFModifiers", fields, [](object_rec* f) { CodeDef::GenWord(Modifiers(f)); });
  WriteTable(b, "iFTDs", fields, [](object_rec* f) { TypeDescSymbol(f->type); });
}

void WriteMethodGroup(Blocks& b, const MemberList& methods, bool instance) {
  b.Select(kReflectionBlock);
  CodeDef::GenWord(static_cast<std::int32_t>(methods.size()));
  if (methods.empty()) {
    ZeroWords(instance ? 9 : 8);
    return;
  }
  WriteTable(b, instance ? "methodname" : "smethodname", methods, [&b](object_rec* m) { b.Names().WriteByteString(NameOf(m)); });
  if (instance)
    WriteTable(b, "namekeys", methods, [](object_rec* m) { CodeDef::GenWord(MethodNumber(m)); });
  WriteTable(b, instance ? "framesz" : "sframesz", methods, [](object_rec* m) { CodeDef::GenByte(ParameterWords(m)); });
  WriteTable(b, instance ? "iMModifiers" : "sMModifiers", methods, [](object_rec* m) { CodeDef::GenWord(Modifiers(m)); });
  WriteTable(b, instance ? "nIMPars" : "nSMPars", methods, [](object_rec* m) {
    CodeDef::GenWord(static_cast<std::int32_t>(DeclaredParams(m).size()));
  });
  WriteTable(b, instance ? "iMParTDs" : "sMParTDs", methods, [&b](object_rec* m) { WriteTypeList(b, m, ParamTypes(m)); });
  if (!GenReflect()) {
    ZeroWords(3);
    return;
  }
  WriteTable(b, instance ? "iMRetTD" : "sMRetTD", methods, [](object_rec* m) { TypeDescSymbol(ResultType(m)); });
  bool throws = false;
  for (object_rec* m : methods) throws = throws || !Exceptions(m).empty();
  if (!throws) {
    ZeroWords(2);
    return;
  }
  WriteTable(b, instance ? "nIMThrows" : "nSMThrows", methods, [](object_rec* m) {
    CodeDef::GenWord(static_cast<std::int32_t>(Exceptions(m).size()));
  });
  WriteTable(b, instance ? "iMThrows" : "sMThrows", methods, [&b](object_rec* m) { WriteTypeList(b, m, Exceptions(m)); });
}

void WriteSproc(Blocks& b, const SprocTable& table) {
  b.Select(kReflectionBlock);
  if (table.entries.empty()) {
    CodeDef::GenWord(0);
    return;
  }
  b.WriteShortRef(b.WriteSubArray("sproc", [&] {
    for (object_rec* m : table.entries) WriteCodeOffset(b.Names(), m);
  }), table.addend);
}

void WriteNatives(Blocks& b, const MemberList& natives) {
  b.Select(kDescriptorBlock);
  CodeDef::GenWord(static_cast<std::int32_t>(natives.size()));
  if (natives.empty()) {
    ZeroWords(2);
    return;
  }
  WriteTable(b, "nativename", natives, [&b](object_rec* m) { b.WriteStringRef(NameOf(m)); });
  WriteTable(b, "nativesig", natives, [&b](object_rec* m) {
    b.WriteShortRef(b.WriteSubArray(NameOf(m), [&] {
      std::vector<struct_rec*> params = ParamTypes(m);
      CodeDef::GenWord(static_cast<std::int32_t>(params.size()));
      TypeDescSymbol(ResultType(m));
      for (struct_rec* t : params) TypeDescSymbol(t);
    }));
  });
}

void WriteVirtualTable(Blocks& b, const VirtualTable& table, std::int16_t constructor, std::size_t natives) {
  b.Select(kDescriptorBlock);
  CodeDef::GenLong(static_cast<std::int32_t>(table.slots.size()));
  CodeDef::GenLong(kDescriptorMagic);
  CodeDef::GenWord(constructor);
  CodeDef::GenWord(table.finalizeEntry);
  for (object_rec* m : table.slots) WriteCodeAddress(m, CodeDef::fx_compbase);
  for (std::size_t i = 0; i < natives; ++i) CodeDef::GenLong(0);
}

}  // namespace JavaDesc
