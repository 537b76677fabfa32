#include "natcomp/emit/dbgHLL.h"

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/DbgFace_internal.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace dbgHLL {

using namespace DbgFace;

namespace {

#define HLL_ASSERT(cond) NC_ASSERT_CODE(cond, ::nc::kAssertBackEnd)

// Field markers.
enum : std::uint8_t { m_name = 0x82, m_index = 0x83, m_u16 = 0x85, m_u32 = 0x86, m_s8 = 0x88, m_s16 = 0x89, m_s32 = 0x8A, m_u8 = 0x8B };

constexpr std::int32_t kVoid = 0x97, kChar8 = 0x94;

void Number(CodeDef::segm_desc& s, std::int32_t v) {
  if (v < 256) {
    CodeDef::GenByte(s, m_u8);
    CodeDef::GenByte(s, v);
  } else if (v < 65536) {
    CodeDef::GenByte(s, m_u16);
    CodeDef::GenWord(s, v);
  } else {
    CodeDef::GenByte(s, m_u32);
    CodeDef::GenLong(s, v);
  }
}

void IndexField(CodeDef::segm_desc& s, std::int32_t index) {
  CodeDef::GenByte(s, m_index);
  CodeDef::GenWord(s, index);
}

void SignedBound(CodeDef::segm_desc& s, pcK::value_rec* v, std::int32_t size) {
  std::int32_t x = static_cast<std::int32_t>(nc::Nil(v)->get_integer());
  switch (size) {
    case 1: CodeDef::GenByte(s, m_s8); CodeDef::GenByte(s, x); break;
    case 2: CodeDef::GenByte(s, m_s16); CodeDef::GenWord(s, x); break;
    case 4: CodeDef::GenByte(s, m_s32); CodeDef::GenLong(s, x); break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

bool IsClass(pcK::struct_rec* t) { return t->lang == 0 || t->lang == 3 || t->lang == 4; }

std::int32_t Predefined(pcK::struct_rec* t, bool underPointer, hll_rec* self);

}  // namespace

std::int32_t RegisterNumber(std::int32_t code, std::int32_t size) {
  if (code >= 8 && code <= 15) return 0x80 + (code - 8);
  if (code < 0 || code > 7) return 0;
  if (size == 1) return code;
  if (size == 2) return 8 + code;
  return 16 + code;
}

namespace {

std::int32_t Predefined(pcK::struct_rec* t, bool underPointer, hll_rec* self) {
  switch (t->mode) {
    case pcK::ty_shortint: return 0x80;
    case pcK::ty_integer: return 0x81;
    case pcK::ty_longint: return 0x82;
    case pcK::ty_shortcard: return 0x84;
    case pcK::ty_cardinal:
    case pcK::ty_protection: return 0x85;
    case pcK::ty_longcard: return 0x86;
    case pcK::ty_real: return 0x88;
    case pcK::ty_longreal: return 0x89;
    case pcK::ty_ld_real: return 0x8A;
    case pcK::ty_complex: return 0x8C;
    case pcK::ty_lcomplex: return 0x8D;
    case pcK::ty_boolean: return 0x90 + ((self->PrimitiveIndex(nc::Nil(t->base)) - 0x80) & 3);
    case pcK::ty_char:
    case pcK::ty_uchar: return 0x94 + ((self->PrimitiveIndex(nc::Nil(t->base)) - 0x80) & 3);
    case pcK::ty_void: return kVoid;
    case pcK::ty_longlongint: return 0x9B;
    case pcK::ty_free: return 0x9C;
    case pcK::ty_AA:
    case pcK::ty_opaque: return underPointer ? -1 : kVoid + 0x20;
    case pcK::ty_loc: return underPointer && t->mno < 0 ? kVoid : 0x84;
    default: return -1;
  }
}

}  // namespace

bool hll_rec::LongNames() { return xhll; }

void hll_rec::Address(CodeDef::segm_desc& seg, pcK::object_rec* obj) { WriteAddress(seg, obj); }

void hll_rec::StartTypes() {
  next_index = written_index = 0x200;
  xhll = Name() == "XHLL";
}

std::int32_t hll_rec::PrimitiveIndex(pcK::struct_rec* type) {
  return PointerOrPredefined(type, 0x20, [this](pcK::struct_rec* t, bool underPointer) {
    return Predefined(t, underPointer, this);
  });
}

void hll_rec::BeginType(std::uint8_t code) {
  CodeDef::segm_desc& s = Types();
  typeStart = s.length;
  CodeDef::GenWord(s, 0);
  CodeDef::GenByte(s, code);
}

void hll_rec::EndType() {
  CodeDef::segm_desc& s = Types();
  PatchWord(s, typeStart, static_cast<std::uint32_t>(s.length - typeStart - 2));
  typeStart = -1;
  TypeRecordDone();
}

void hll_rec::PutName(CodeDef::segm_desc& s, std::string_view name) {
  if (LongNames()) {
    CodeDef::GenWord(s, static_cast<std::int32_t>(name.size()));
  } else {
    name = name.substr(0, std::min<std::size_t>(name.size(), 255));
    CodeDef::GenByte(s, static_cast<std::int32_t>(name.size()));
  }
  for (char c : name) CodeDef::GenByte(s, static_cast<std::uint8_t>(c));
}

void hll_rec::NameField(CodeDef::segm_desc& s, std::string_view name) {
  CodeDef::GenByte(s, m_name);
  PutName(s, name);
}

void hll_rec::BeginSymbol(std::uint8_t code) {
  CodeDef::segm_desc& s = Symbols();
  symStart = s.length;
  CodeDef::GenByte(s, 0);
  CodeDef::GenByte(s, 0);
  CodeDef::GenByte(s, code);
}

void hll_rec::EndSymbol() {
  CodeDef::segm_desc& s = Symbols();
  std::int32_t length = s.length - symStart - 2 + 0x8000;
  CodeDef::PatchByte(s, static_cast<std::uint8_t>(length >> 8), symStart);
  CodeDef::PatchByte(s, static_cast<std::uint8_t>(length), symStart + 1);
  symStart = -1;
}

void hll_rec::ProcedureRecords(pcK::struct_rec* t) {
  CodeDef::segm_desc& s = Types();
  BeginType(0x75);
  CodeDef::GenByte(s, 0);
  CodeDef::GenWord(s, 0);
  CodeDef::GenWord(s, 0);
  IndexField(s, ResultIndex(t, kVoid));
  IndexField(s, written_index + 1);
  EndType();
  BeginType(0x7F);
  CodeDef::GenByte(s, 0x04);
  EndType();
}

void hll_rec::WriteRecord(const pcK::object_rec* module, pcK::struct_rec* t) {
  CodeDef::segm_desc& s = Types();
  std::vector<pcK::object_rec*> fields = PlainFields(t);
  if (t->base != nullptr) EmitType(1, t->base);
  for (pcK::object_rec* f : fields) EmitType(1, f->type);
  std::int32_t i = static_cast<std::int16_t>(GetTypeIndex(t));
  if (i < written_index) return;
  HLL_ASSERT(i == written_index);
  std::int32_t count = CountFields(t, PlainField);
  std::int32_t size = opDef::type_size(t);
  if (IsClass(t)) {
    BeginType(0x40);
    CodeDef::GenByte(s, 0x01);
    CodeDef::GenLong(s, size);
    CodeDef::GenWord(s, count);
    CodeDef::GenWord(s, i + 1);
    PutName(s, TypeName(module, t));
    EndType();
    BeginType(0x7F);
    CodeDef::GenByte(s, 0x01);
    std::int32_t next = i + 2;
    if (t->base != nullptr) IndexField(s, next++);
    for (std::size_t k = 0; k < fields.size(); ++k) IndexField(s, next++);
    EndType();
    if (t->base != nullptr) {
      BeginType(0x41);
      CodeDef::GenByte(s, 0);
      CodeDef::GenByte(s, 0x02);
      CodeDef::GenWord(s, GetTypeIndex(t->base));
      Number(s, 0);
      EndType();
    }
    for (pcK::object_rec* f : fields) {
      BeginType(0x46);
      CodeDef::GenByte(s, 0);
      CodeDef::GenByte(s, 0x02);
      CodeDef::GenWord(s, GetTypeIndex(f->type));
      Number(s, opDef::get_obj_info(nullptr, f));
      PutName(s, "");
      PutName(s, ObjectName(module, f));
      EndType();
    }
    return;
  }
  BeginType(0x79);
  CodeDef::GenByte(s, 0);
  CodeDef::GenLong(s, size);
  CodeDef::GenWord(s, count);
  IndexField(s, i + 1);
  IndexField(s, i + 2);
  NameField(s, TypeName(module, t));
  EndType();
  BeginType(0x7F);
  CodeDef::GenByte(s, 0x01);
  for (pcK::object_rec* f : fields) IndexField(s, GetTypeIndex(f->type));
  EndType();
  BeginType(0x7F);
  CodeDef::GenByte(s, 0x02);
  for (pcK::object_rec* f : fields) {
    NameField(s, ObjectName(module, f));
    Number(s, opDef::get_obj_info(nullptr, f));
  }
  EndType();
}

void hll_rec::EmitSymbol(std::uint8_t kind, pcK::object_rec* obj, std::int32_t typeIndex) {
  switch (kind) {
    case sym_start:
    case sym_end: HLL_ASSERT(obj == nullptr && typeIndex == -1); return;
    case sym_static:
      BeginSymbol(0x05);
      Address(Symbols(), obj);
      CodeDef::GenWord(Symbols(), typeIndex);
      PutName(Symbols(), ObjectName(described, obj));
      EndSymbol();
      return;
    case sym_proc:
      BeginSymbol(0x01);
      Address(Symbols(), obj);
      CodeDef::GenLong(Symbols(), ProcCodeLength(obj));
      CodeDef::GenWord(Symbols(), ProcDebugStart(obj));
      CodeDef::GenLong(Symbols(), ProcDebugEnd(obj));
      CodeDef::GenWord(Symbols(), 0);
      CodeDef::GenByte(Symbols(), 0x08);
      PutName(Symbols(), ObjectName(described, obj));
      CodeDef::GenByte(Symbols(), 0xEA);
      CodeDef::GenByte(Symbols(), 0x08);
      CodeDef::GenLong(Symbols(), ProcEbpFrame(obj) ? 1 : 0);
      CodeDef::GenLong(Symbols(), ProcFrameOffset(obj));
      EndSymbol();
      return;
    case sym_body: HLL_ASSERT(typeIndex == -1); return;
    case sym_procEnd:
      HLL_ASSERT(typeIndex == -1);
      BeginSymbol(0x02);
      EndSymbol();
      return;
    case sym_local:
    case sym_param: {
      bool inRegister = false;
      std::int32_t value = 0;
      VariableLocation(nc::Nil(obj), inRegister, value);
      if (inRegister) {
        pcK::struct_rec* type = nc::Nil(obj->type);
        std::int32_t size = type->mode == pcK::ty_array_of ? 4 : opDef::type_size(type);
        BeginSymbol(0x0D);
        CodeDef::GenWord(Symbols(), typeIndex);
        CodeDef::GenByte(Symbols(), RegisterNumber(value, size));
      } else if (HostEbpFrame(obj)) {
        BeginSymbol(0x04);
        CodeDef::GenLong(Symbols(), value);
        CodeDef::GenWord(Symbols(), typeIndex);
      } else {
        BeginSymbol(0x20);
        CodeDef::GenWord(Symbols(), 0xFFFF);
        CodeDef::GenLong(Symbols(), value);
        CodeDef::GenWord(Symbols(), typeIndex);
      }
      PutName(Symbols(), ObjectName(described, obj));
      EndSymbol();
      return;
    }
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void hll_rec::EmitTypeRecord(std::uint8_t kind, std::uint8_t pass, pcK::struct_rec* t) {
  HLL_ASSERT(pass <= 1);
  switch (kind) {
    case tk_start:
      HLL_ASSERT(pass == 1);
      StartTypes();
      return;
    case tk_end:
      HLL_ASSERT(pass == 1);
      next_index = written_index = INT_MAX;
      return;
    case tk_range: {
      pcK::struct_rec* base = nc::Nil(t->base);
      if (pass == 0) {
        EmitType(0, base);
        NewTypeIndex(t);
        return;
      }
      EmitType(1, base);
      AssertWritten(t);
      BeginType(0x6F);
      CodeDef::GenByte(Types(), 0);
      CodeDef::GenWord(Types(), GetTypeIndex(base));
      if (base->mode == pcK::ty_shortint || base->mode == pcK::ty_integer || base->mode == pcK::ty_longint) {
        // A subrange is stored as its base type (the code generator sizes
        // no subrange of its own).
        std::int32_t size = opDef::type_size(base);
        SignedBound(Types(), t->min, size);
        SignedBound(Types(), t->max, size);
      } else {
        Number(Types(), static_cast<std::int32_t>(nc::Nil(t->min)->get_integer()));
        Number(Types(), static_cast<std::int32_t>(nc::Nil(t->max)->get_integer()));
      }
      PutName(Types(), TypeName(described, t));
      EndType();
      return;
    }
    case tk_enum:
      if (pass == 0) {
        NumberEnum(t);
        return;
      }
      if (t->base != nullptr) EmitType(1, t->base);
      AssertWritten(t);
      BeginType(0x7B);
      CodeDef::GenByte(Types(), 0);
      IndexField(Types(), t->base != nullptr ? GetTypeIndex(t->base) : 0x82);
      IndexField(Types(), written_index + 1);
      Number(Types(), 0);
      Number(Types(), t->len - 1);
      NameField(Types(), TypeName(described, t));
      EndType();
      BeginType(0x7F);
      CodeDef::GenByte(Types(), 0x03);
      for (pcK::object_rec* c = t->members; c != nullptr; c = c->next) {
        NameField(Types(), ObjectName(described, c));
        Number(Types(), ConstantValue(c));
      }
      EndType();
      return;
    case tk_pointer:
      if (pass == 0) {
        HLL_ASSERT(t != nullptr && t->base != nullptr);
        NewTypeIndex(t);
        EmitType(0, t->base);
        return;
      }
      AssertWritten(t);
      BeginType(0x7A);
      CodeDef::GenByte(Types(), 0x01);
      IndexField(Types(), GetTypeIndex(t->base));
      NameField(Types(), TypeName(described, t));
      EndType();
      EmitType(1, t->base);
      return;
    case tk_reference:
      HLL_ASSERT(pass == 1);
      BeginType(0x48);
      CodeDef::GenByte(Types(), 0);
      CodeDef::GenWord(Types(), pending_index);
      EndType();
      return;
    case tk_opaque:
      if (t->base == nullptr) return;
      if (pass == 0) {
        NumberOpaque(t);
      } else if (GetTypeIndex(t->base) >= written_index) {
        EmitTypeRecord(tk_pointer, 1, t->base);
      }
      return;
    case tk_set:
      if (pass == 0) {
        if (t->base != nullptr) EmitType(0, t->base);
        NewTypeIndex(t);
        return;
      }
      if (t->base != nullptr) EmitType(1, t->base);
      AssertWritten(t);
      BeginType(0x52);
      CodeDef::GenByte(Types(), 0);
      CodeDef::GenWord(Types(), t->base != nullptr ? GetTypeIndex(t->base) : 0x84);
      PutName(Types(), TypeName(described, t));
      EndType();
      return;
    case tk_proc:
    case tk_module:
      if (pass == 0) {
        NumberProcedureType(t);
        return;
      }
      if (t->base != nullptr) EmitType(1, t->base);
      if (kind == tk_proc && !IsOwnProcType(t)) {
        AssertWritten(t);
        BeginType(0x7A);
        CodeDef::GenByte(Types(), 0x01);
        IndexField(Types(), written_index + 1);
        NameField(Types(), TypeName(described, t));
        EndType();
      } else {
        AssertWritten(t);
      }
      ProcedureRecords(t);
      return;
    case tk_array:
      if (pass == 0) {
        if (t->inx != nullptr) EmitType(0, t->inx);
        EmitType(0, nc::Nil(t->base));
        if (!HasTypeIndex(t)) NewTypeIndex(t);
        return;
      }
      if (t->inx != nullptr) EmitType(1, t->inx);
      EmitType(1, t->base);
      if (GetTypeIndex(t) != written_index) return;
      BeginType(0x78);
      CodeDef::GenByte(Types(), 0);
      CodeDef::GenLong(Types(), opDef::type_size(t));
      IndexField(Types(), t->inx != nullptr ? GetTypeIndex(t->inx) : 0x82);
      IndexField(Types(), GetTypeIndex(t->base));
      NameField(Types(), TypeName(described, t));
      EndType();
      return;
    case tk_openArray:
      if (pass == 0) {
        EmitType(0, nc::Nil(t->base));
        NewTypeIndex(t);
        return;
      }
      EmitType(1, t->base);
      AssertWritten(t);
      BeginType(0x78);
      CodeDef::GenByte(Types(), 0x0C);
      CodeDef::GenLong(Types(), 0);
      IndexField(Types(), kVoid);
      IndexField(Types(), GetTypeIndex(t->base));
      NameField(Types(), TypeName(described, t));
      EndType();
      return;
    case tk_openArrayDesc:
      HLL_ASSERT(pass == 1);
      BeginType(0x78);
      CodeDef::GenByte(Types(), 0x08);
      CodeDef::GenLong(Types(), 0);
      IndexField(Types(), kVoid);
      IndexField(Types(), pending_index);
      NameField(Types(), "");
      EndType();
      return;
    case tk_string: {
      if (pass == 0) {
        ++next_index;
        NewTypeIndex(t);
        return;
      }
      HLL_ASSERT(t->mode == pcK::ty_SS);
      std::int32_t size = opDef::type_size(t);
      std::int32_t range = written_index;
      BeginType(0x6F);
      CodeDef::GenByte(Types(), 0);
      CodeDef::GenWord(Types(), 0x84 + size / 256);
      Number(Types(), 0);
      Number(Types(), size - 1);
      CodeDef::GenByte(Types(), 0);
      EndType();
      AssertWritten(t);
      BeginType(0x78);
      CodeDef::GenByte(Types(), 0);
      CodeDef::GenLong(Types(), size);
      IndexField(Types(), t->inx != nullptr ? GetTypeIndex(t->inx) : range);
      IndexField(Types(), kChar8);
      CodeDef::GenByte(Types(), m_name);
      CodeDef::GenByte(Types(), 0);
      EndType();
      return;
    }
    case tk_record:
      if (pass == 0) {
        if (t->base != nullptr) EmitType(0, t->base);
        for (pcK::object_rec* f : PlainFields(t)) EmitType(0, f->type);
        if (HasTypeIndex(t)) return;
        NewTypeIndex(t);
        next_index += IsClass(t) ? 1 + CountFields(t, PlainField) : 2;
        return;
      }
      WriteRecord(described, t);
      return;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void Init() {
  NC_INIT_ONCE();
  DbgFace::Init();
  Registry::RegistryAdd("dbgFormat", "HLL", nc::New<hll_rec>());
  Registry::RegistryAdd("dbgFormat", "XHLL", nc::New<hll_rec>());
}

}  // namespace dbgHLL
