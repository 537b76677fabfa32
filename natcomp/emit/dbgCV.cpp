#include "natcomp/emit/dbgCV.h"

#include <array>
#include <climits>
#include <cstring>
#include <string>

#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/DbgFace_internal.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace dbgCV {

using namespace DbgFace;

namespace {

#define CV_ASSERT(cond) NC_ASSERT_CODE(cond, ::nc::kAssertBackEnd)

// Symbol record types.
enum : std::uint16_t {
  S_COMPILE = 0x0001,
  S_REGISTER = 0x0002,
  S_END = 0x0006,
  S_OBJNAME = 0x0009,
  S_BPREL32 = 0x0200,
  S_LDATA32 = 0x0201,
  S_GDATA32 = 0x0202,
  S_GPROC32 = 0x0205,
  S_REGREL32 = 0x020C,
};

// Type leaves.
enum : std::uint16_t {
  LF_MODIFIER = 0x0001,
  LF_POINTER = 0x0002,
  LF_ARRAY = 0x0003,
  LF_CLASS = 0x0004,
  LF_STRUCTURE = 0x0005,
  LF_ENUM = 0x0007,
  LF_PROCEDURE = 0x0008,
  LF_ARGLIST = 0x0201,
  LF_FIELDLIST = 0x0204,
  LF_BCLASS = 0x0400,
  LF_ENUMERATE = 0x0403,
  LF_MEMBER = 0x0406,
};

constexpr std::int32_t T_VOID = 0x0003, T_INT4 = 0x0074, T_ULONG = 0x0022, T_RCHAR = 0x0070;

void PutName(CodeDef::segm_desc& s, std::string_view name) {
  std::size_t n = std::min<std::size_t>(name.size(), 255);
  CodeDef::GenByte(s, static_cast<std::int32_t>(n));
  for (std::size_t i = 0; i < n; ++i) CodeDef::GenByte(s, static_cast<std::uint8_t>(name[i]));
}

// A numeric leaf of a value of type mode `mode`.
void Leaf(CodeDef::segm_desc& s, std::int32_t v, std::uint8_t mode) {
  if (v >= 0 && v < 0x8000) {
    CodeDef::GenWord(s, v);
    return;
  }
  switch (mode) {
    case pcK::ty_shortint: CodeDef::GenWord(s, 0x8000); CodeDef::GenByte(s, v); break;
    case pcK::ty_integer: CodeDef::GenWord(s, 0x8001); CodeDef::GenWord(s, v); break;
    case pcK::ty_cardinal: CodeDef::GenWord(s, 0x8002); CodeDef::GenWord(s, v); break;
    case pcK::ty_longint: CodeDef::GenWord(s, 0x8003); CodeDef::GenLong(s, v); break;
    default: CodeDef::GenWord(s, 0x8004); CodeDef::GenLong(s, v); break;
  }
}

// Sizes and offsets: the standard 32-bit integer type.
void SizeLeaf(CodeDef::segm_desc& s, std::int32_t v) { Leaf(s, v, pcK::ty_longint); }

// Pad bytes F0h + n ... F1h up to a multiple of 4 of the segment length.
void Pad(CodeDef::segm_desc& s) {
  std::int32_t n = (4 - s.length % 4) % 4;
  for (std::int32_t k = n; k > 0; --k) CodeDef::GenByte(s, 0xF0 + k);
}

std::uint8_t CallingConvention(std::uint8_t lang) {
  switch (lang) {
    case 6:
    case 7: return 2;
    case 8: return 7;
    case 9: return 8;
    default: return 0;
  }
}

// The index of a type by the predefined table; underPointer: the type is
// the target of a pointer.
std::int32_t Predefined(pcK::struct_rec* t, bool underPointer) {
  switch (t->mode) {
    case pcK::ty_shortcard:
    case pcK::ty_loc: return 0x0020;
    case pcK::ty_cardinal:
    case pcK::ty_protection: return 0x0021;
    case pcK::ty_longcard: return 0x0075;
    case pcK::ty_shortint: return 0x0010;
    case pcK::ty_integer: return 0x0011;
    case pcK::ty_longint: return 0x0074;
    case pcK::ty_longlongint: return 0x0076;
    case pcK::ty_free: return 0x0077;
    case pcK::ty_real: return 0x0040;
    case pcK::ty_longreal: return 0x0041;
    case pcK::ty_ld_real: return 0x0042;
    case pcK::ty_complex: return 0x0050;
    case pcK::ty_lcomplex: return 0x0051;
    case pcK::ty_boolean:
      switch (opDef::type_size(nc::Nil(t->base))) {
        case 1: return 0x0030;
        case 2: return 0x0031;
        case 4: return 0x0032;
        case 8: return 0x0033;
        default: NC_FAIL(nc::kAssertBackEnd);
      }
    case pcK::ty_char:
    case pcK::ty_uchar:
      switch (opDef::type_size(nc::Nil(t->base))) {
        case 1: return 0x0070;
        case 2: return 0x0071;
        case 4: return 0x0072;
        default: NC_FAIL(nc::kAssertBackEnd);
      }
    case pcK::ty_void: return T_VOID;
    case pcK::ty_AA:
    case pcK::ty_opaque: return underPointer ? -1 : 0x0403;
    case pcK::ty_range: return Predefined(nc::Nil(t->base), underPointer);
    case pcK::ty_set: {
      if (t->inx != nullptr) return Predefined(t->inx, underPointer);
      std::int32_t n = t->len;
      return n > 32 ? -1 : n > 16 ? T_ULONG : n > 8 ? 0x0021 : 0x0020;
    }
    default: return -1;
  }
}

}  // namespace

std::int32_t RegisterNumber(std::int32_t code, std::int32_t size) {
  if (code >= 8 && code <= 15) return 128 + (code - 8);
  if (code < 0 || code > 7) return 0;
  if (size == 1) return 1 + code;
  if (size == 2) return 9 + code;
  return 17 + code;
}

void cv_rec::BeginSymbol(std::uint16_t type) {
  CodeDef::segm_desc& s = Symbols();
  symStart = s.length;
  CodeDef::GenWord(s, type);  // the length, patched at the end
  CodeDef::GenWord(s, type);
}

void cv_rec::EndSymbol() {
  CodeDef::segm_desc& s = Symbols();
  while ((s.length - symStart) % 4 != 0) CodeDef::GenByte(s, 0);
  PatchWord(s, symStart, static_cast<std::uint32_t>(s.length - symStart - 2));
  symStart = INT_MAX;
}

void cv_rec::BeginType(std::uint16_t leaf) {
  CodeDef::segm_desc& s = Types();
  typeStart = s.length;
  CodeDef::GenWord(s, 0);
  CodeDef::GenWord(s, leaf);
}

void cv_rec::EndType() {
  CodeDef::segm_desc& s = Types();
  Pad(s);
  PatchWord(s, typeStart, static_cast<std::uint32_t>(s.length - typeStart - 2));
  typeStart = INT_MAX;
  TypeRecordDone();
}

std::int32_t cv_rec::PrimitiveIndex(pcK::struct_rec* type) {
  return PointerOrPredefined(type, 0x400, Predefined);
}

void cv_rec::EmitSymbol(std::uint8_t kind, pcK::object_rec* obj, std::int32_t typeIndex) {
  switch (kind) {
    case sym_start:
      CodeDef::GenLong(Symbols(), 1);
      BeginSymbol(S_OBJNAME);
      CodeDef::GenLong(Symbols(), 0);
      PutName(Symbols(), object_file_name);
      EndSymbol();
      return;
    case sym_end:
      BeginSymbol(S_COMPILE);
      for (std::int32_t b : {3, 0, 0, 8}) CodeDef::GenByte(Symbols(), b);
      PutName(Symbols(), Banner());
      EndSymbol();
      return;
    case sym_static:
      BeginSymbol(nc::Nil(obj)->IsExported() ? S_GDATA32 : S_LDATA32);
      WriteAddress(Symbols(), obj);
      CodeDef::GenWord(Symbols(), typeIndex);
      PutName(Symbols(), ObjectName(described, obj));
      EndSymbol();
      return;
    case sym_proc: {
      bool ebp = ProcEbpFrame(nc::Nil(obj));
      BeginSymbol(S_GPROC32);
      for (int i = 0; i < 3; ++i) CodeDef::GenLong(Symbols(), 0);
      CodeDef::GenLong(Symbols(), ProcCodeLength(obj));
      CodeDef::GenLong(Symbols(), ProcDebugStart(obj));
      CodeDef::GenLong(Symbols(), ProcDebugEnd(obj));
      WriteAddress(Symbols(), obj);
      CodeDef::GenWord(Symbols(), typeIndex);
      CodeDef::GenByte(Symbols(), ebp ? 0x01 : 0x81);
      PutName(Symbols(), ObjectName(described, obj));
      CodeDef::GenByte(Symbols(), 0xEA);
      CodeDef::GenLong(Symbols(), ProcFrameOffset(obj));
      EndSymbol();
      return;
    }
    case sym_body: CV_ASSERT(typeIndex == -1); return;
    case sym_procEnd:
      CV_ASSERT(typeIndex == -1);
      BeginSymbol(S_END);
      EndSymbol();
      return;
    case sym_local:
    case sym_param: {
      bool inRegister = false;
      std::int32_t value = 0;
      VariableLocation(nc::Nil(obj), inRegister, value);
      std::string name = obj->name ? std::string(obj->name->Text()) : std::string();
      if (inRegister) {
        BeginSymbol(S_REGISTER);
        CodeDef::GenWord(Symbols(), typeIndex);
        CodeDef::GenWord(Symbols(), RegisterNumber(value, VariableSize(obj)));
      } else if (HostEbpFrame(obj)) {
        BeginSymbol(S_BPREL32);
        CodeDef::GenLong(Symbols(), value);
        CodeDef::GenWord(Symbols(), typeIndex);
      } else {
        BeginSymbol(S_REGREL32);
        CodeDef::GenLong(Symbols(), value);
        CodeDef::GenWord(Symbols(), 0xFFFF);
        CodeDef::GenWord(Symbols(), typeIndex);
      }
      PutName(Symbols(), name);
      EndSymbol();
      return;
    }
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void cv_rec::WriteRecord(const pcK::object_rec* module, pcK::struct_rec* t) {
  CodeDef::segm_desc& s = Types();
  if (t->base != nullptr) EmitType(1, t->base);
  std::int32_t i = GetTypeIndex(t);
  if (i < written_index) return;
  CV_ASSERT(i == written_index);
  std::vector<pcK::object_rec*> fields = PlainFields(t);
  BeginType(t->lang == 0 || t->lang == 3 || t->lang == 4 ? LF_CLASS : LF_STRUCTURE);
  CodeDef::GenWord(s, CountFields(t, PlainField));
  CodeDef::GenWord(s, i + 1);
  CodeDef::GenWord(s, 0);
  CodeDef::GenWord(s, 0);
  CodeDef::GenWord(s, 0);
  SizeLeaf(s, opDef::type_size(t));
  PutName(s, TypeName(module, t));
  EndType();
  BeginType(LF_FIELDLIST);
  if (t->base != nullptr) {
    CodeDef::GenWord(s, LF_BCLASS);
    CodeDef::GenWord(s, GetTypeIndex(t->base));
    CodeDef::GenWord(s, 0);
    SizeLeaf(s, 0);
  }
  for (pcK::object_rec* f : fields) {
    CodeDef::GenWord(s, LF_MEMBER);
    CodeDef::GenWord(s, GetTypeIndex(nc::Nil(f->type)));
    CodeDef::GenWord(s, 0);
    SizeLeaf(s, opDef::get_obj_info(nullptr, f));
    PutName(s, f->name ? std::string(f->name->Text()) : std::string());
    Pad(s);
  }
  EndType();
  for (pcK::object_rec* f : fields) EmitType(1, f->type);
}

void cv_rec::WriteProcedureType(pcK::struct_rec* t, bool withPointer) {
  CodeDef::segm_desc& s = Types();
  if (t->base != nullptr) EmitType(1, t->base);
  AssertWritten(t);
  if (withPointer) {
    BeginType(LF_POINTER);
    CodeDef::GenWord(s, 0x000A);
    CodeDef::GenWord(s, written_index + 1);
    EndType();
  }
  BeginType(LF_PROCEDURE);
  CodeDef::GenWord(s, ResultIndex(t, T_VOID));
  CodeDef::GenByte(s, CallingConvention(t->lang));
  CodeDef::GenByte(s, 0);
  CodeDef::GenWord(s, 0);
  CodeDef::GenWord(s, written_index + 1);
  EndType();
  BeginType(LF_ARGLIST);
  CodeDef::GenWord(s, 0);
  EndType();
}

void cv_rec::Array(pcK::struct_rec* t, std::int32_t element, std::int32_t length, const std::string& name) {
  CodeDef::segm_desc& s = Types();
  BeginType(LF_ARRAY);
  CodeDef::GenWord(s, element);
  CodeDef::GenWord(s, T_INT4);
  SizeLeaf(s, length);
  PutName(s, name);
  EndType();
  (void)t;
}

void cv_rec::EmitTypeRecord(std::uint8_t kind, std::uint8_t pass, pcK::struct_rec* t) {
  CV_ASSERT(pass <= 1);
  switch (kind) {
    case tk_start:
      CV_ASSERT(pass == 1);
      CodeDef::GenLong(Types(), 1);
      next_index = written_index = 0x1000;
      return;
    case tk_end:
      CV_ASSERT(pass == 1);
      next_index = written_index = INT_MAX;
      return;
    case tk_range:
      if (pass == 0) {
        EmitType(0, nc::Nil(t->base));
        if (!HasTypeIndex(t)) SetTypeIndex(t, GetTypeIndex(t->base));
      } else {
        EmitType(1, t->base);
      }
      return;
    case tk_enum:
      if (pass == 0) {
        NumberEnum(t);
        return;
      }
      if (t->base != nullptr) EmitType(1, t->base);
      AssertWritten(t);
      BeginType(LF_ENUM);
      CodeDef::GenWord(Types(), t->len);
      CodeDef::GenWord(Types(), t->base != nullptr ? GetTypeIndex(t->base) : T_INT4);
      CodeDef::GenWord(Types(), written_index + 1);
      CodeDef::GenWord(Types(), 0);
      PutName(Types(), TypeName(described, t));
      EndType();
      BeginType(LF_FIELDLIST);
      for (pcK::object_rec* c = t->members; c != nullptr; c = c->next) {
        CodeDef::GenWord(Types(), LF_ENUMERATE);
        CodeDef::GenWord(Types(), 0);
        Leaf(Types(), ConstantValue(c), t->base != nullptr ? t->base->mode : static_cast<std::uint8_t>(pcK::ty_longint));
        PutName(Types(), ObjectName(described, c));
      }
      EndType();
      return;
    case tk_pointer:
      if (pass == 0) {
        CV_ASSERT(t != nullptr && t->base != nullptr);
        NewTypeIndex(t);
        EmitType(0, t->base);
        SetSecondIndex(t, next_index);
        ++next_index;
        return;
      }
      AssertWritten(t);
      BeginType(LF_MODIFIER);
      CodeDef::GenWord(Types(), 0);
      CodeDef::GenWord(Types(), GetSecondIndex(t));
      EndType();
      EmitType(1, t->base);
      BeginType(LF_POINTER);
      CodeDef::GenWord(Types(), 0x000A);
      CodeDef::GenWord(Types(), GetTypeIndex(t->base));
      EndType();
      return;
    case tk_reference:
      CV_ASSERT(pass == 1);
      BeginType(LF_POINTER);
      CodeDef::GenWord(Types(), 0x002A);
      CodeDef::GenWord(Types(), pending_index);
      EndType();
      return;
    case tk_opaque:
      if (pass == 0) {
        if (t->base != nullptr) NumberOpaque(t);
      } else if (t->base != nullptr) {
        EmitType(1, t->base);
      }
      return;
    case tk_set:
      if (pass == 0) {
        NewTypeIndex(t);
        return;
      }
      AssertWritten(t);
      Array(t, T_ULONG, opDef::type_size(t), TypeName(described, t));
      return;
    case tk_proc:
    case tk_module:
      if (pass == 0) NumberProcedureType(t);
      else WriteProcedureType(t, kind == tk_proc && !IsOwnProcType(t));
      return;
    case tk_array:
    case tk_openArray:
      if (pass == 0) {
        EmitType(0, nc::Nil(t->base));
        if (!HasTypeIndex(t)) NewTypeIndex(t);
        return;
      }
      EmitType(1, t->base);
      AssertWritten(t);
      Array(t, GetTypeIndex(t->base), kind == tk_array ? opDef::type_size(t) : 0, TypeName(described, t));
      return;
    case tk_openArrayDesc:
      CV_ASSERT(pass == 1);
      Array(t, pending_index, 0, "");
      return;
    case tk_string:
      if (pass == 0) {
        NewTypeIndex(t);
        return;
      }
      AssertWritten(t);
      Array(t, T_RCHAR, opDef::type_size(t), TypeName(described, t));
      return;
    case tk_record:
      if (pass == 0) {
        if (t->base != nullptr) EmitType(0, t->base);
        if (HasTypeIndex(t)) return;
        NewTypeIndex(t);
        ++next_index;
        for (pcK::object_rec* f : PlainFields(t)) EmitType(0, f->type);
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
  Registry::RegistryAdd("dbgFormat", "CODEVIEW", nc::New<cv_rec>());
}

}  // namespace dbgCV
