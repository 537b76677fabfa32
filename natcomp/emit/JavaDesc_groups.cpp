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
using CodeDef::segm_desc;

constexpr std::uint64_t kThunkFlag = 1ull << 14;
constexpr std::uint32_t kThrowsEntry = 0x40;
constexpr std::int32_t kDescriptorMagic = 0x66677788;

std::string_view NameOf(object_rec* o) { return o->name == nullptr ? std::string_view() : o->name->Text(); }

void ZeroWords(segm_desc& s, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) CodeDef::GenWord(s, 0);
}

// Writes a sub-array of one element per member and its short relative
// offset into s.
template <class Element>
void WriteTable(Blocks& b, segm_desc& s, std::string_view name, const MemberList& list, Element element) {
  b.WriteShortRef(s, b.WriteSubArray(name, [&](segm_desc& table) {
    for (object_rec* o : list) element(table, o);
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
void WriteTypeList(Blocks& b, segm_desc& s, object_rec* m, const std::vector<struct_rec*>& types) {
  if (types.empty()) {
    CodeDef::GenWord(s, 0);
    return;
  }
  b.WriteShortRef(s, b.WriteSubArray(NameOf(m), [&](segm_desc& list) {
    for (struct_rec* t : types) TypeDescSymbol(list, t);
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

void WriteCodeAddress(segm_desc& s, object_rec* m, std::uint8_t kind) {
  if (m == nullptr) {
    CodeDef::GenLong(s, 0);
    return;
  }
  if ((m->xtags & kAbstract) != 0) m = opStd::get_std_proc(opStd::std_throw_abstract);
  else if ((m->xtags & kRemoved) != 0) m = opStd::get_std_proc(opStd::std_redundant_method);
  CodeDef::GenFixup(s, m, 0, kind);
}

void WriteCodeOffset(segm_desc& s, ClassNames& names, object_rec* m) {
  if (m == nullptr || (m->xtags & (kAbstract | kRemoved)) != 0) {
    CodeDef::GenLong(s, -1);
    return;
  }
  if ((nc::Nil(m->type)->flags & kThunkFlag) != 0) m = names.MakeThunk(m);
  CodeDef::GenFixup(s, m, 0, CodeDef::fx_offset);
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
  segm_desc& s = b.Select(kReflectionBlock);
  CodeDef::GenWord(s, static_cast<std::int32_t>(fields.size()));
  if (fields.empty()) {
    ZeroWords(s, 4);
    return;
  }
  WriteTable(b, s, "fieldofs", fields, [](segm_desc& e, object_rec* f) { CodeDef::GenWord(e, opDef::get_obj_info(nullptr, f)); });
  WriteTable(b, s, "fieldname", fields, [&b](segm_desc& e, object_rec* f) { b.Names().WriteByteString(e, NameOf(f)); });
  if (!GenReflect()) {
    ZeroWords(s, 2);
    return;
  }
  WriteTable(b, s, "iFModifiers", fields, [](segm_desc& e, object_rec* f) { CodeDef::GenWord(e, Modifiers(f)); });
  WriteTable(b, s, "iFTDs", fields, [](segm_desc& e, object_rec* f) { TypeDescSymbol(e, f->type); });
}

void WriteMethodGroup(Blocks& b, const MemberList& methods, bool instance) {
  segm_desc& s = b.Select(kReflectionBlock);
  CodeDef::GenWord(s, static_cast<std::int32_t>(methods.size()));
  if (methods.empty()) {
    ZeroWords(s, instance ? 9 : 8);
    return;
  }
  WriteTable(b, s, instance ? "methodname" : "smethodname", methods, [&b](segm_desc& e, object_rec* m) { b.Names().WriteByteString(e, NameOf(m)); });
  if (instance)
    WriteTable(b, s, "namekeys", methods, [](segm_desc& e, object_rec* m) { CodeDef::GenWord(e, MethodNumber(m)); });
  WriteTable(b, s, instance ? "framesz" : "sframesz", methods, [](segm_desc& e, object_rec* m) { CodeDef::GenByte(e, ParameterWords(m)); });
  WriteTable(b, s, instance ? "iMModifiers" : "sMModifiers", methods, [](segm_desc& e, object_rec* m) { CodeDef::GenWord(e, Modifiers(m)); });
  WriteTable(b, s, instance ? "nIMPars" : "nSMPars", methods, [](segm_desc& e, object_rec* m) {
    CodeDef::GenWord(e, static_cast<std::int32_t>(DeclaredParams(m).size()));
  });
  WriteTable(b, s, instance ? "iMParTDs" : "sMParTDs", methods, [&b](segm_desc& e, object_rec* m) { WriteTypeList(b, e, m, ParamTypes(m)); });
  if (!GenReflect()) {
    ZeroWords(s, 3);
    return;
  }
  WriteTable(b, s, instance ? "iMRetTD" : "sMRetTD", methods, [](segm_desc& e, object_rec* m) { TypeDescSymbol(e, ResultType(m)); });
  bool throws = false;
  for (object_rec* m : methods) throws = throws || !Exceptions(m).empty();
  if (!throws) {
    ZeroWords(s, 2);
    return;
  }
  WriteTable(b, s, instance ? "nIMThrows" : "nSMThrows", methods, [](segm_desc& e, object_rec* m) {
    CodeDef::GenWord(e, static_cast<std::int32_t>(Exceptions(m).size()));
  });
  WriteTable(b, s, instance ? "iMThrows" : "sMThrows", methods, [&b](segm_desc& e, object_rec* m) { WriteTypeList(b, e, m, Exceptions(m)); });
}

void WriteSproc(Blocks& b, const SprocTable& table) {
  segm_desc& s = b.Select(kReflectionBlock);
  if (table.entries.empty()) {
    CodeDef::GenWord(s, 0);
    return;
  }
  b.WriteShortRef(s, b.WriteSubArray("sproc", [&](segm_desc& sproc) {
    for (object_rec* m : table.entries) WriteCodeOffset(sproc, b.Names(), m);
  }), table.addend);
}

void WriteNatives(Blocks& b, const MemberList& natives) {
  segm_desc& s = b.Select(kDescriptorBlock);
  CodeDef::GenWord(s, static_cast<std::int32_t>(natives.size()));
  if (natives.empty()) {
    ZeroWords(s, 2);
    return;
  }
  WriteTable(b, s, "nativename", natives, [&b](segm_desc& e, object_rec* m) { b.WriteStringRef(e, NameOf(m)); });
  WriteTable(b, s, "nativesig", natives, [&b](segm_desc& e, object_rec* m) {
    b.WriteShortRef(e, b.WriteSubArray(NameOf(m), [&](segm_desc& sig) {
      std::vector<struct_rec*> params = ParamTypes(m);
      CodeDef::GenWord(sig, static_cast<std::int32_t>(params.size()));
      TypeDescSymbol(sig, ResultType(m));
      for (struct_rec* t : params) TypeDescSymbol(sig, t);
    }));
  });
}

void WriteVirtualTable(Blocks& b, const VirtualTable& table, std::int16_t constructor, std::size_t natives) {
  segm_desc& s = b.Select(kDescriptorBlock);
  CodeDef::GenLong(s, static_cast<std::int32_t>(table.slots.size()));
  CodeDef::GenLong(s, kDescriptorMagic);
  CodeDef::GenWord(s, constructor);
  CodeDef::GenWord(s, table.finalizeEntry);
  for (object_rec* m : table.slots) WriteCodeAddress(s, m, CodeDef::fx_compbase);
  for (std::size_t i = 0; i < natives; ++i) CodeDef::GenLong(s, 0);
}

}  // namespace JavaDesc
