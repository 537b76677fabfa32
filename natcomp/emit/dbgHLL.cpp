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

void Number(std::int32_t v) {
  if (v < 256) {
    CodeDef::GenByte(m_u8);
    CodeDef::GenByte(v);
  } else if (v < 65536) {
    CodeDef::GenByte(m_u16);
    CodeDef::GenWord(v);
  } else {
    CodeDef::GenByte(m_u32);
    CodeDef::GenLong(v);
  }
}

void IndexField(std::int32_t index) {
  CodeDef::GenByte(m_index);
  CodeDef::GenWord(index);
}

void SignedBound(pcK::value_rec* v, std::int32_t size) {
  std::int32_t x = static_cast<std::int32_t>(nc::Nil(v)->get_integer());
  switch (size) {
    case 1: CodeDef::GenByte(m_s8); CodeDef::GenByte(x); break;
    case 2: CodeDef::GenByte(m_s16); CodeDef::GenWord(x); break;
    case 4: CodeDef::GenByte(m_s32); CodeDef::GenLong(x); break;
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

void hll_rec::Address(pcK::object_rec* obj) { WriteAddress(obj); }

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
  typeStart = SegmentLength();
  CodeDef::GenWord(0);
  CodeDef::GenByte(code);
}

void hll_rec::EndType() {
  PatchWord(typeStart, static_cast<std::uint32_t>(SegmentLength() - typeStart - 2));
  typeStart = -1;
  TypeRecordDone();
}

void hll_rec::PutName(std::string_view name) {
  if (LongNames()) {
    CodeDef::GenWord(static_cast<std::int32_t>(name.size()));
  } else {
    name = name.substr(0, std::min<std::size_t>(name.size(), 255));
    CodeDef::GenByte(static_cast<std::int32_t>(name.size()));
  }
  for (char c : name) CodeDef::GenByte(static_cast<std::uint8_t>(c));
}

void hll_rec::NameField(std::string_view name) {
  CodeDef::GenByte(m_name);
  PutName(name);
}

void hll_rec::BeginSymbol(std::uint8_t code) {
  symStart = SegmentLength();
  CodeDef::GenByte(0);
  CodeDef::GenByte(0);
  CodeDef::GenByte(code);
}

void hll_rec::EndSymbol() {
  std::int32_t length = SegmentLength() - symStart - 2 + 0x8000;
  CodeDef::PatchByte(static_cast<std::uint8_t>(length >> 8), symStart);
  CodeDef::PatchByte(static_cast<std::uint8_t>(length), symStart + 1);
  symStart = -1;
}

void hll_rec::ProcedureRecords(pcK::struct_rec* t) {
  BeginType(0x75);
  CodeDef::GenByte(0);
  CodeDef::GenWord(0);
  CodeDef::GenWord(0);
  IndexField(ResultIndex(t, kVoid));
  IndexField(written_index + 1);
  EndType();
  BeginType(0x7F);
  CodeDef::GenByte(0x04);
  EndType();
}

void hll_rec::WriteRecord(const pcK::object_rec* module, pcK::struct_rec* t) {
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
    CodeDef::GenByte(0x01);
    CodeDef::GenLong(size);
    CodeDef::GenWord(count);
    CodeDef::GenWord(i + 1);
    PutName(TypeName(module, t));
    EndType();
    BeginType(0x7F);
    CodeDef::GenByte(0x01);
    std::int32_t next = i + 2;
    if (t->base != nullptr) IndexField(next++);
    for (std::size_t k = 0; k < fields.size(); ++k) IndexField(next++);
    EndType();
    if (t->base != nullptr) {
      BeginType(0x41);
      CodeDef::GenByte(0);
      CodeDef::GenByte(0x02);
      CodeDef::GenWord(GetTypeIndex(t->base));
      Number(0);
      EndType();
    }
    for (pcK::object_rec* f : fields) {
      BeginType(0x46);
      CodeDef::GenByte(0);
      CodeDef::GenByte(0x02);
      CodeDef::GenWord(GetTypeIndex(f->type));
      Number(opDef::get_obj_info(nullptr, f));
      PutName("");
      PutName(ObjectName(module, f));
      EndType();
    }
    return;
  }
  BeginType(0x79);
  CodeDef::GenByte(0);
  CodeDef::GenLong(size);
  CodeDef::GenWord(count);
  IndexField(i + 1);
  IndexField(i + 2);
  NameField(TypeName(module, t));
  EndType();
  BeginType(0x7F);
  CodeDef::GenByte(0x01);
  for (pcK::object_rec* f : fields) IndexField(GetTypeIndex(f->type));
  EndType();
  BeginType(0x7F);
  CodeDef::GenByte(0x02);
  for (pcK::object_rec* f : fields) {
    NameField(ObjectName(module, f));
    Number(opDef::get_obj_info(nullptr, f));
  }
  EndType();
}

void hll_rec::EmitSymbol(std::uint8_t kind, pcK::object_rec* obj, std::int32_t typeIndex) {
  switch (kind) {
    case sym_start:
    case sym_end: HLL_ASSERT(obj == nullptr && typeIndex == -1); return;
    case sym_static:
      BeginSymbol(0x05);
      Address(obj);
      CodeDef::GenWord(typeIndex);
      PutName(ObjectName(described, obj));
      EndSymbol();
      return;
    case sym_proc:
      BeginSymbol(0x01);
      Address(obj);
      CodeDef::GenLong(ProcCodeLength(obj));
      CodeDef::GenWord(ProcDebugStart(obj));
      CodeDef::GenLong(ProcDebugEnd(obj));
      CodeDef::GenWord(0);
      CodeDef::GenByte(0x08);
      PutName(ObjectName(described, obj));
      CodeDef::GenByte(0xEA);
      CodeDef::GenByte(0x08);
      CodeDef::GenLong(ProcEbpFrame(obj) ? 1 : 0);
      CodeDef::GenLong(ProcFrameOffset(obj));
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
        CodeDef::GenWord(typeIndex);
        CodeDef::GenByte(RegisterNumber(value, size));
      } else if (HostEbpFrame(obj)) {
        BeginSymbol(0x04);
        CodeDef::GenLong(value);
        CodeDef::GenWord(typeIndex);
      } else {
        BeginSymbol(0x20);
        CodeDef::GenWord(0xFFFF);
        CodeDef::GenLong(value);
        CodeDef::GenWord(typeIndex);
      }
      PutName(ObjectName(described, obj));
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
      CodeDef::GenByte(0);
      CodeDef::GenWord(GetTypeIndex(base));
      if (base->mode == pcK::ty_shortint || base->mode == pcK::ty_integer || base->mode == pcK::ty_longint) {
        // A subrange is stored as its base type (the code generator sizes
        // no subrange of its own).
        std::int32_t size = opDef::type_size(base);
        SignedBound(t->min, size);
        SignedBound(t->max, size);
      } else {
        Number(static_cast<std::int32_t>(nc::Nil(t->min)->get_integer()));
        Number(static_cast<std::int32_t>(nc::Nil(t->max)->get_integer()));
      }
      PutName(TypeName(described, t));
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
      CodeDef::GenByte(0);
      IndexField(t->base != nullptr ? GetTypeIndex(t->base) : 0x82);
      IndexField(written_index + 1);
      Number(0);
      Number(t->len - 1);
      NameField(TypeName(described, t));
      EndType();
      BeginType(0x7F);
      CodeDef::GenByte(0x03);
      for (pcK::object_rec* c = t->members; c != nullptr; c = c->next) {
        NameField(ObjectName(described, c));
        Number(ConstantValue(c));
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
      CodeDef::GenByte(0x01);
      IndexField(GetTypeIndex(t->base));
      NameField(TypeName(described, t));
      EndType();
      EmitType(1, t->base);
      return;
    case tk_reference:
      HLL_ASSERT(pass == 1);
      BeginType(0x48);
      CodeDef::GenByte(0);
      CodeDef::GenWord(pending_index);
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
      CodeDef::GenByte(0);
      CodeDef::GenWord(t->base != nullptr ? GetTypeIndex(t->base) : 0x84);
      PutName(TypeName(described, t));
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
        CodeDef::GenByte(0x01);
        IndexField(written_index + 1);
        NameField(TypeName(described, t));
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
      CodeDef::GenByte(0);
      CodeDef::GenLong(opDef::type_size(t));
      IndexField(t->inx != nullptr ? GetTypeIndex(t->inx) : 0x82);
      IndexField(GetTypeIndex(t->base));
      NameField(TypeName(described, t));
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
      CodeDef::GenByte(0x0C);
      CodeDef::GenLong(0);
      IndexField(kVoid);
      IndexField(GetTypeIndex(t->base));
      NameField(TypeName(described, t));
      EndType();
      return;
    case tk_openArrayDesc:
      HLL_ASSERT(pass == 1);
      BeginType(0x78);
      CodeDef::GenByte(0x08);
      CodeDef::GenLong(0);
      IndexField(kVoid);
      IndexField(pending_index);
      NameField("");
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
      CodeDef::GenByte(0);
      CodeDef::GenWord(0x84 + size / 256);
      Number(0);
      Number(size - 1);
      CodeDef::GenByte(0);
      EndType();
      AssertWritten(t);
      BeginType(0x78);
      CodeDef::GenByte(0);
      CodeDef::GenLong(size);
      IndexField(t->inx != nullptr ? GetTypeIndex(t->inx) : range);
      IndexField(kChar8);
      CodeDef::GenByte(m_name);
      CodeDef::GenByte(0);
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
