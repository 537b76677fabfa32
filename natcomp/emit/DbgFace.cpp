#include "natcomp/emit/DbgFace.h"
#include "natcomp/emit/DbgFace_internal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace DbgFace {

namespace {

#define DBG_ASSERT(cond) NC_ASSERT_CODE(cond, ::nc::kAssertBackEnd)

constexpr int kWarnNoDebugFormat = 500;
constexpr std::uint8_t kIndexAttr = opAttrs::kDebugTypeAttr;  // 0x50
constexpr std::uint8_t kSecondAttr = kIndexAttr + 1;          // 0x51
constexpr std::uint8_t kRefAttr = kIndexAttr + 2;             // 0x52
constexpr std::uint32_t kPlacedMark = 0x20000;                // an address in the object file
constexpr std::uint32_t kHidden = 0x2000;
constexpr std::uint32_t kByAddress = 0x08;

xiEnv::TPOS ClassPos(const pcK::object_rec* module) { return module != nullptr ? module->pos : xiEnv::nullPos; }

opAttrs::size_ext_rec* IntAttr(pcK::struct_rec* t, std::uint8_t kind) {
  opAttrs::attr_ext_rec* a = opAttrs::find_attr(t->attr, kind);
  return a != nullptr ? nc::Guard<opAttrs::size_ext_rec>(a) : nullptr;
}

// While it lives, a generation of the writer is in progress: its indices
// are taken off when it ends, however it ends.
struct IndicesOfGeneration {
  emit_rec& w;
  explicit IndicesOfGeneration(emit_rec& w) : w(w) {}
  IndicesOfGeneration(const IndicesOfGeneration&) = delete;
  IndicesOfGeneration& operator=(const IndicesOfGeneration&) = delete;
  ~IndicesOfGeneration() { w.ForgetIndices(); }
};

bool IsPlain(const nc::String& name) { return name && ObjNames::IsPlainIdent(name->span()); }

CodeDef::segm_desc* ProcSegment(pcK::object_rec* proc) {
  if ((nc::Nil(proc)->marks & CodeDef::kHasSegment) == 0) return nullptr;
  return CodeDef::GetObjectSegment(proc);
}

// ---------------------------------------------------------------------------
// What the walk describes

bool IsDescribed(pcK::object_rec* obj) {
  if (obj->lev == 0 && (obj->marks & kPlacedMark) == 0) return false;
  return (obj->xtags & kHidden) == 0;
}

bool HasDebugLocation(pcK::object_rec* obj) { return opAttrs::find_attr(obj->attr, opAttrs::kDebugLocAttr) != nullptr; }

// The type kind a type mode maps to; 0xFF for modes not described.
std::uint8_t KindOf(pcK::struct_rec* t) {
  switch (t->mode) {
    case pcK::ty_range: return tk_range;
    case pcK::ty_enum: return tk_enum;
    case pcK::ty_pointer: return tk_pointer;
    case pcK::ty_opaque: return tk_opaque;
    case pcK::ty_set: return tk_set;
    case pcK::ty_proctype: return tk_proc;
    case pcK::ty_array: return tk_array;
    case pcK::ty_array_of: return tk_openArray;
    case pcK::ty_SS: return tk_string;
    case pcK::ty_record: return tk_record;
    case pcK::ty_module: return t->lang == 0 || t->lang == 1 ? tk_module : 0xFF;
    default: return 0xFF;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The generation's attributes

void emit_rec::PutIntAttr(pcK::struct_rec* t, std::uint8_t kind, std::int32_t value) {
  auto* a = nc::New<opAttrs::size_ext_rec>();
  a->value = value;
  opAttrs::put_struct_attr(t, a, kind);
  indexed.push_back(t);
}

void emit_rec::ForgetIndices() {
  for (pcK::struct_rec* t : indexed)
    for (std::uint8_t kind : {kIndexAttr, kSecondAttr, kRefAttr}) opAttrs::del_attr(t->attr, kind);
  indexed.clear();
}

// ---------------------------------------------------------------------------
// The walk

bool emit_rec::IsProcMode(std::uint8_t mode) const {
  return mode == pcK::ob_proc || mode == pcK::ob_xproc || (withEproc && mode == pcK::ob_eproc);
}

std::int32_t emit_rec::OpenArrayParamIndex(pcK::struct_rec* type) {
  if (type->lang == 0 || type->lang == 1) {
    OpenArrayDescriptorChain(type);
    pending_index = next_index - 1;
    ++next_index;
    EmitTypeRecord(tk_reference, 1, nullptr);
    return next_index - 1;
  }
  std::int32_t index = GetTypeIndex(type);
  if (index >= 0) return index;
  EmitTypeRecord(tk_pointer, 0, type);
  EmitTypeRecord(tk_pointer, 1, type);
  return GetTypeIndex(type);
}

std::int32_t emit_rec::OpenArrayDescriptorChain(pcK::struct_rec* type) {
  DBG_ASSERT(type->mode == pcK::ty_array_of);
  pcK::struct_rec* element = nc::Nil(type->base);
  if (element->mode != pcK::ty_array_of) {
    EmitType(0, element);
    EmitType(1, element);
    pending_index = GetTypeIndex(element);
  } else {
    OpenArrayDescriptorChain(element);
    pending_index = written_index - 1;
  }
  DBG_ASSERT(next_index == written_index);
  ++next_index;
  EmitTypeRecord(tk_openArrayDesc, 1, type);
  return written_index - 1;
}

void emit_rec::EmitObject(std::uint8_t kind, pcK::object_rec* obj) {
  if (!IsPlain(obj->name)) return;
  if (pcK::IsFakeObject(obj)) {
    if ((kind == sym_local || kind == sym_param) && !HasDebugLocation(obj)) return;
    std::int32_t mno = nc::Nil(obj->type)->mno;
    DBG_ASSERT(mno >= 0 && static_cast<std::size_t>(mno) < pcK::mods.size());
    pcK::struct_rec* classPointer = nc::Nil(nc::Nil(nc::Nil(pcK::mods[static_cast<std::size_t>(mno)])->type)->inx);
    std::int32_t index = TypeIndexOf(classPointer);
    DBG_ASSERT(index > 0);
    EmitSymbol(kind, obj, index);
    return;
  }
  switch (kind) {
    case sym_static: {
      DBG_ASSERT(obj->lev == 0);
      if (!IsDescribed(obj)) return;
      std::int32_t index = TypeIndexOf(obj->type);
      DBG_ASSERT(index > 0);
      EmitSymbol(sym_static, obj, index);
      return;
    }
    case sym_local:
    case sym_param: {
      if (!IsDescribed(obj) || !HasDebugLocation(obj)) return;
      pcK::struct_rec* type = nc::Nil(obj->type);
      bool openArray = type->mode == pcK::ty_array_of;
      std::int32_t index = openArray ? OpenArrayParamIndex(type) : TypeIndexOf(type);
      if (index <= 0) return;
      if (ByReference(obj)) index = RefTypeIndex(type);
      EmitSymbol(kind, obj, index);
      return;
    }
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void emit_rec::WalkScope(const pcK::object_rec* module, pcK::object_rec* list, bool params, bool noProcs, bool noVars) {
  for (pcK::object_rec* o = list; o != nullptr; o = o->next) {
    if (o->mno != module->mno) return;
    if (IsProcMode(o->mode)) {
      if (o->val == nullptr || noProcs || !IsDescribed(o)) continue;
      std::int32_t index = TypeIndexOf(o->type);
      DBG_ASSERT(index > 0);
      EmitSymbol(sym_proc, o, index);
      EmitSymbol(sym_body, o, -1);
      ++depth;
      pcK::object_rec* p = nc::Nil(o->type)->members;
      pcK::object_rec* l = o->type->locals;
      if (!nested) {
        WalkScope(module, p, true, true, false);
        WalkScope(module, l, false, true, false);
        EmitSymbol(sym_procEnd, o, -1);
        --depth;
        WalkScope(module, p, true, false, true);
        WalkScope(module, l, false, false, true);
      } else {
        WalkScope(module, p, true, false, false);
        WalkScope(module, l, false, false, false);
        EmitSymbol(sym_procEnd, o, -1);
        --depth;
      }
      continue;
    }
    switch (o->mode) {
      case pcK::ob_type: {
        pcK::struct_rec* t = o->type;
        if (IsPlain(o->name)) DBG_ASSERT(TypeIndexOf(t) > 0);
        if (t != nullptr && t->mode == pcK::ty_record && (t->lang == 0 || t->lang == 3 || t->lang == 4))
          WalkScope(module, t->locals, false, false, false);
        break;
      }
      case pcK::ob_var:
      case pcK::ob_varpar:
      case pcK::ob_seq:
        if (noVars || !IsDescribed(o)) break;
        if (o->lev == 0) {
          EmitObject(sym_static, o);
        } else {
          DBG_ASSERT(depth != 0);
          EmitObject(params ? sym_param : sym_local, o);
        }
        break;
      default: break;
    }
  }
}

void emit_rec::EmitModuleSymbols(pcK::object_rec* module) {
  depth = 0;
  nc::Nil(module);
  pcK::struct_rec* moduleType = nc::Nil(module->type);
  WalkScope(module, moduleType->members, true, false, false);
  WalkScope(module, moduleType->locals, false, false, false);
  for (pcK::usage_rec* u = moduleType->use; u != nullptr; u = u->next) {
    pcK::object_rec* o = u->obj;
    if (o == nullptr || (o->mode != pcK::ob_var && o->mode != pcK::ob_varpar && o->mode != pcK::ob_seq)) continue;
    if (!IsDescribed(o)) continue;
    DBG_ASSERT(o->lev == 0);
    EmitObject(sym_static, o);
  }
  if (IsDescribed(module)) {
    std::int32_t index = TypeIndexOf(moduleType);
    if (index > 0) {
      EmitSymbol(sym_proc, module, index);
      EmitSymbol(sym_body, module, -1);
      EmitSymbol(sym_procEnd, module, -1);
    }
  }
  if (unit != nullptr && unit->main_module != 0) {
    for (pcK::struct_rec* t : {pcO::java.charType, pcO::java.booleanType, pcO::java.byteType, pcO::java.shortType, pcO::java.intType,
                               pcO::java.longType, pcO::java.floatType, pcO::java.doubleType, pcO::java.voidType})
      DBG_ASSERT(TypeIndexOf(pcO::GetArrDesc1(nc::Nil(t))) > 0);
  }
}

// ---------------------------------------------------------------------------
// The writers' base

bool emit_rec::Generate(pcK::object_rec* module) {
  // The writer names the objects of this module until it is done.
  struct Describing {
    emit_rec& w;
    pcK::object_rec* saved;
    Describing(emit_rec& w, pcK::object_rec* m) : w(w), saved(w.described) { w.described = m; }
    Describing(const Describing&) = delete;
    Describing& operator=(const Describing&) = delete;
    ~Describing() { w.described = saved; }
  } describing(*this, nc::Nil(module));
  CodeDef::NewSegment(types_segment);
  EmitTypeRecord(tk_start, 1, nullptr);
  CodeDef::NewSegment(symbols_segment);
  EmitSymbol(sym_start, nullptr, -1);
  EmitModuleSymbols(module);
  EmitTypeRecord(tk_end, 1, nullptr);
  EmitSymbol(sym_end, nullptr, -1);
  return true;
}

void emit_rec::EmitSymbol(std::uint8_t, pcK::object_rec*, std::int32_t) { NC_FAIL(nc::kAssertBackEnd); }
void emit_rec::EmitTypeRecord(std::uint8_t, std::uint8_t, pcK::struct_rec*) { NC_FAIL(nc::kAssertBackEnd); }
std::int32_t emit_rec::PrimitiveIndex(pcK::struct_rec*) { NC_FAIL(nc::kAssertBackEnd); }

emit_rec* GenerateDebugInfo(const opAttrs::UnitState& unit, pcK::object_rec* module, std::string_view name,
                            std::string_view ext, bool separate, bool nested) {
  Registry::item_rec* item = Registry::RegistryCurrent("dbgFormat");
  if (item == nullptr) {
    nc::Nil(xiEnv::errors)->WarningMsg(ClassPos(module), kWarnNoDebugFormat, nc::Args{});
    return nullptr;
  }
  emit_rec* writer = nc::Guard<emit_rec>(item);
  writer->ClearSegments();
  IndicesOfGeneration generation(*writer);
  writer->separate = separate;
  writer->onlyAddressed = true;
  writer->withEproc = false;
  writer->nested = nested;
  writer->object_file_name = std::string(name) + std::string(ext);
  if (writer->object_file_name.size() > 255) writer->object_file_name.resize(255);
  // The writer reads the unit until it is done.
  struct OfUnit {
    emit_rec& w;
    ~OfUnit() { w.unit = nullptr; }
  } ofUnit{*writer};
  writer->unit = &unit;
  return writer->Generate(module) ? writer : nullptr;
}

// ---------------------------------------------------------------------------
// Type indices

pcK::struct_rec* DebugTypeOf(pcK::struct_rec* type) {
  if (type != nullptr && pcK::IsFakeObjectType(type))
    return nc::Nil(nc::Nil(nc::Nil(nc::Nil(type->obj)->host)->inx));
  return type;
}

bool HasTypeIndex(pcK::struct_rec* type) { return IntAttr(nc::Nil(DebugTypeOf(type)), kIndexAttr) != nullptr; }

std::int32_t emit_rec::GetTypeIndex(pcK::struct_rec* type) {
  type = nc::Nil(DebugTypeOf(type));
  if (opAttrs::size_ext_rec* a = IntAttr(type, kIndexAttr)) return a->value;
  return PrimitiveIndex(type);
}

void emit_rec::SetTypeIndex(pcK::struct_rec* type, std::int32_t index) {
  type = nc::Nil(DebugTypeOf(type));
  DBG_ASSERT(IntAttr(type, kIndexAttr) == nullptr);
  PutIntAttr(type, kIndexAttr, index);
}

void emit_rec::NewTypeIndex(pcK::struct_rec* type) { SetTypeIndex(type, next_index++); }

void emit_rec::SetSecondIndex(pcK::struct_rec* type, std::int32_t index) {
  DBG_ASSERT(IntAttr(nc::Nil(type), kIndexAttr) != nullptr);
  PutIntAttr(type, kSecondAttr, index);
}

std::int32_t GetSecondIndex(pcK::struct_rec* type) {
  opAttrs::size_ext_rec* a = IntAttr(nc::Nil(type), kSecondAttr);
  DBG_ASSERT(a != nullptr);
  return a->value;
}

void emit_rec::TypeRecordDone() { ++written_index; }

void emit_rec::EmitType(std::uint8_t pass, pcK::struct_rec* type) {
  DBG_ASSERT(pass == 0 || pass == 1);
  type = nc::Nil(DebugTypeOf(type));
  std::int32_t index = GetTypeIndex(type);
  if (pass == 0 && index > 0) return;
  if (pass == 1 && index < written_index) return;
  std::uint8_t kind = KindOf(type);
  if (kind != 0xFF) EmitTypeRecord(kind, pass, type);
}

std::int32_t emit_rec::TypeIndexOf(pcK::struct_rec* type) {
  if (type == nullptr) return 0;
  DBG_ASSERT(next_index == written_index);
  EmitType(0, type);
  EmitType(1, type);
  DBG_ASSERT(next_index == written_index);
  return GetTypeIndex(type);
}

std::int32_t emit_rec::RefTypeIndex(pcK::struct_rec* type) {
  type = nc::Nil(DebugTypeOf(type));
  if (opAttrs::size_ext_rec* a = IntAttr(type, kRefAttr)) return a->value;
  ++next_index;
  pending_index = GetTypeIndex(type);
  EmitTypeRecord(tk_reference, 1, nullptr);
  PutIntAttr(type, kRefAttr, written_index - 1);
  return written_index - 1;
}

// ---------------------------------------------------------------------------
// Record members

void WalkObjects(pcK::object_rec* list, FieldPredicate predicate, FieldAction action, void* data) {
  for (pcK::object_rec* o = list; o != nullptr; o = o->next) {
    if (o->lang == 3 && (o->host == nullptr || o->host->base == nullptr)) continue;
    switch (o->mode) {
      case pcK::ob_field:
      case pcK::ob_field_bts:
        if (predicate(o)) action(o, data);
        break;
      case pcK::ob_header:
        if (o->link != nullptr) action(o->link, data);
        for (pcK::node_rec* v = o->val; v != nullptr; v = v->next) {
          DBG_ASSERT(v->mode == pcK::nd_node);
          WalkObjects(v->obj, predicate, action, data);
        }
        break;
      default: NC_FAIL(nc::kAssertBackEnd);
    }
  }
}

std::int32_t CountFields(pcK::struct_rec* record, FieldPredicate predicate) {
  DBG_ASSERT(nc::Nil(record)->mode == pcK::ty_record);
  std::int16_t counter = record->base != nullptr ? 1 : 0;
  WalkObjects(
      record->members, predicate,
      [](pcK::object_rec* field, void* data) {
        nc::Nil(field);
        ++*static_cast<std::int16_t*>(data);
      },
      &counter);
  return counter;
}

bool PlainField(pcK::object_rec* field) {
  std::int32_t offset = 0;
  switch (field->mode) {
    case pcK::ob_field: return true;
    case pcK::ob_field_bts: return BitFieldOffset(field, offset);
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

bool BitFieldOffset(pcK::object_rec* field, std::int32_t& offset) {
  if (field->mode != pcK::ob_field_bts) return false;
  std::int32_t w = 0;
  std::uint8_t b1 = 0, b2 = 0;
  opAttrs::get_type_values(field, w, b1, b2);
  DBG_ASSERT(b2 <= 32);
  offset = -1;
  return false;
}

void GetObjectName(const pcK::object_rec* module, pcK::object_rec* obj, std::span<char> buffer) {
  ObjNames::MakeDebugName(module, obj, buffer);
}

void GetTypeName(const pcK::object_rec* module, pcK::struct_rec* type, std::span<char> buffer) {
  if (buffer.empty()) return;
  buffer[0] = '\0';
  pcK::object_rec* obj = nc::Nil(type)->obj;
  if (obj == nullptr || !IsPlain(obj->name)) return;
  GetObjectName(module, obj, buffer);
}

std::string ObjectName(const pcK::object_rec* module, pcK::object_rec* obj) {
  std::array<char, 1024> b{};
  GetObjectName(module, obj, b);
  return std::string(b.data(), strnlen(b.data(), b.size()));
}

std::string TypeName(const pcK::object_rec* module, pcK::struct_rec* type) {
  std::array<char, 1024> b{};
  GetTypeName(module, type, b);
  return std::string(b.data(), strnlen(b.data(), b.size()));
}

std::vector<pcK::object_rec*> PlainFields(pcK::struct_rec* record) {
  std::vector<pcK::object_rec*> fields;
  WalkObjects(
      nc::Nil(record)->members, PlainField,
      [](pcK::object_rec* f, void* data) { static_cast<std::vector<pcK::object_rec*>*>(data)->push_back(f); }, &fields);
  return fields;
}

bool IsOwnProcType(pcK::struct_rec* type) { return type->obj != nullptr && type->obj->mode != pcK::ob_type; }

// ---------------------------------------------------------------------------
// Procedures

std::int32_t ProcCodeLength(pcK::object_rec* proc) {
  CodeDef::segm_desc* seg = ProcSegment(proc);
  return seg != nullptr ? seg->length : 0;
}

std::int32_t ProcDebugStart(pcK::object_rec* proc) {
  CodeDef::segm_desc* seg = ProcSegment(proc);
  return seg != nullptr ? seg->prologue_end : 0;
}

std::int32_t ProcDebugEnd(pcK::object_rec* proc) {
  CodeDef::segm_desc* seg = ProcSegment(proc);
  return seg != nullptr ? seg->epilogue_start : 0;
}

std::int32_t ProcFrameOffset(pcK::object_rec* proc) {
  CodeDef::segm_desc* seg = ProcSegment(proc);
  return seg != nullptr ? seg->frame_extent : 0;
}

bool ProcEbpFrame(pcK::object_rec* proc) {
  std::uint8_t m = nc::Nil(proc)->mode;
  // The class body is described as a procedure too: its module object.
  DBG_ASSERT(m == pcK::ob_proc || m == pcK::ob_xproc || m == pcK::ob_eproc || m == pcK::ob_aux8 || m == pcK::ob_module);
  CodeDef::segm_desc* seg = ProcSegment(proc);
  return seg != nullptr && seg->ebp_frame != 0;
}

bool ByReference(pcK::object_rec* obj) {
  pcK::struct_rec* type = nc::Nil(obj->type);
  if (type->mode == pcK::ty_array_of) return false;
  return obj->mode == pcK::ob_varpar || ((obj->tags & kByAddress) != 0 && !opDef::is_register_type(type));
}

void VariableLocation(pcK::object_rec* obj, bool& inRegister, std::int32_t& value) {
  opAttrs::attr_ext_rec* a = opAttrs::find_attr(nc::Nil(obj)->attr, opAttrs::kDebugLocAttr);
  auto* d = nc::Guard<opAttrs::dbg_ext_rec>(nc::Nil(a));
  DBG_ASSERT(!d->locations.empty());
  const ir::DebugInfo& where = d->locations.front().where;
  inRegister = where.dkind == 1;
  value = where.location;
}

std::int32_t VariableSize(pcK::object_rec* obj) {
  pcK::struct_rec* type = nc::Nil(nc::Nil(obj)->type);
  if (type->mode == pcK::ty_array_of || ByReference(obj)) return 4;
  return opDef::type_size(type);
}

bool HostEbpFrame(pcK::object_rec* obj) {
  pcK::struct_rec* host = nc::Nil(obj)->host;
  pcK::object_rec* proc = host != nullptr ? host->obj : nullptr;
  if (proc == nullptr) return false;
  switch (proc->mode) {
    case pcK::ob_proc:
    case pcK::ob_xproc:
    case pcK::ob_eproc:
    case pcK::ob_aux8:
    case pcK::ob_module: return ProcEbpFrame(proc);
    default: return false;
  }
}

std::int32_t ConstantValue(pcK::object_rec* constant) {
  DBG_ASSERT(nc::Nil(constant)->mode == pcK::ob_cons && constant->val != nullptr && constant->val->mode == pcK::nd_value);
  return static_cast<std::int32_t>(nc::Nil(constant->val->val)->get_integer());
}

void PatchWord(CodeDef::segm_desc& seg, std::int32_t offset, std::uint32_t value) {
  std::uint8_t lo = static_cast<std::uint8_t>(value), hi = static_cast<std::uint8_t>(value >> 8);
  if (CodeDef::SwapByteOrder) std::swap(lo, hi);
  CodeDef::PatchByte(seg, lo, offset);
  CodeDef::PatchByte(seg, hi, offset + 1);
}

std::string Banner() {
  if (pcK::code == nullptr) return std::string();
  const auto& v = pcK::code->version;
  return std::string(v.data(), strnlen(v.data(), v.size()));
}

void emit_rec::ClearSegments() {
  types_segment = nullptr;
  symbols_segment = nullptr;
}

void Init() {
  NC_INIT_ONCE();
  Registry::Init();
  ObjNames::Init();
  opAttrs::Init();
  Registry::RegistryNewKind("dbgFormat");
}

void WriteAddress(CodeDef::segm_desc& seg, pcK::object_rec* obj) {
  CodeDef::GenFixup(seg, obj, 0, CodeDef::fx_dbgaddr);
  CodeDef::GenWord(seg, 0);
}

void emit_rec::AssertWritten(pcK::struct_rec* type) { NC_ASSERT_CODE(GetTypeIndex(type) == written_index, nc::kAssertBackEnd); }

std::int32_t emit_rec::ResultIndex(pcK::struct_rec* procType, std::int32_t voidIndex) {
  return procType->base != nullptr ? GetTypeIndex(procType->base) : voidIndex;
}

std::int32_t PointerOrPredefined(pcK::struct_rec* type, std::int32_t pointerOffset,
                                 const std::function<std::int32_t(pcK::struct_rec*, bool)>& predefined) {
  pcK::struct_rec* t = nc::Nil(type);
  if (t->mode == pcK::ty_opaque && t->base != nullptr) t = t->base;
  if (t->mode != pcK::ty_pointer) return predefined(t, false);
  pcK::struct_rec* target = t->base;
  if (target == nullptr) return -1;
  if (target->mode == pcK::ty_opaque && target->base != nullptr) target = target->base;
  std::int32_t index = predefined(target, true);
  return index < 0 ? -1 : index + pointerOffset;
}

void emit_rec::NumberEnum(pcK::struct_rec* t) {
  if (t->base != nullptr) EmitType(0, t->base);
  NewTypeIndex(t);
  ++next_index;
}

void emit_rec::NumberOpaque(pcK::struct_rec* t) {
  EmitType(0, t->base);
  if (!HasTypeIndex(t) && GetTypeIndex(t) <= 0) SetTypeIndex(t, GetTypeIndex(t->base));
}

void emit_rec::NumberProcedureType(pcK::struct_rec* t) {
  if (t->base != nullptr) EmitType(0, t->base);
  if (HasTypeIndex(t)) return;
  if (IsOwnProcType(t)) SetTypeIndex(t, next_index);
  else NewTypeIndex(t);
  next_index += 2;
}

}  // namespace DbgFace
