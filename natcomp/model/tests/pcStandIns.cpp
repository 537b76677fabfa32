// Stand-ins for the code generator and the front end.
#include "natcomp/model/tests/pcStandIns.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "natcomp/model/pcK_answers.h"
#include "natcomp/util/Module.h"

namespace pcStandIns {

using namespace pcK;

namespace {

constexpr std::int32_t kGeneratorKind = 336;
constexpr char kDescription[] = "x86 native code";

std::int32_t CountList(const object_rec* o) {
  std::int32_t n = 0;
  for (; o != nullptr; o = o->next) ++n;
  return n;
}

// A size in bytes the 32-bit target can hold.  Sizes come from counts that
// symbol files give (array lengths, set sizes), so a size beyond the target
// is an internal failure here, never an overflow.
std::int32_t TargetSize(std::int64_t bytes) {
  NC_ASSERT(bytes <= INT32_MAX);
  return static_cast<std::int32_t>(bytes);
}

std::int64_t RoundUp(std::int64_t n, std::int64_t align) { return (n + align - 1) / align * align; }

// Fields laid out in order, each at its own alignment, after the base record.
std::int32_t RecordSize(struct_rec* t) {
  std::int64_t size = t->base != nullptr && t->base->mode == ty_record ? RecordSize(t->base) : 0;
  for (object_rec* f = t->members; f != nullptr; f = f->next) {
    if (f->mode != ob_field || f->type == nullptr) continue;
    std::int32_t s = SizeOf(f->type);
    if (s <= 0) continue;
    size = TargetSize(RoundUp(size, nc::Nil(code)->TypeAlign(f->type)) + s);
  }
  return static_cast<std::int32_t>(size);
}

// Range of the integer-like scalar types: width in bits and signedness.
struct IntRange {
  std::int16_t bits;
  bool isSigned;
};

bool IntRangeOf(std::uint8_t mode, IntRange& r) {
  switch (mode) {
    case ty_shortint: r = {8, true}; return true;
    case ty_integer: r = {16, true}; return true;
    case ty_longint: r = {32, true}; return true;
    case ty_longlongint:
    case ty_ZZ: r = {64, true}; return true;
    case ty_shortcard:
    case ty_char: r = {8, false}; return true;
    case ty_cardinal:
    case ty_uchar: r = {16, false}; return true;
    case ty_longcard:
    case ty_free:
    case ty_AA:
    case ty_opaque:
    case ty_pointer: r = {32, false}; return true;
    case ty_longlongcard: r = {64, false}; return true;
    default: return false;
  }
}

// The smallest (max FALSE) or largest (max TRUE) value of a scalar type.
void SetBound(struct_rec* t, value_rec* v, bool max) {
  nc::Nil(t);
  nc::Nil(v);
  IntRange r{};
  if (IntRangeOf(t->mode, r)) {
    if (max)
      v->set_max_bits(r.bits, r.isSigned);
    else
      v->set_min_bits(r.bits, r.isSigned);
    return;
  }
  switch (t->mode) {
    case ty_boolean:
      v->set_integer(max ? 1 : 0);
      break;
    case ty_range:
      if (t->base != nullptr)
        SetBound(t->base, v, max);
      else
        v->set_integer(0);
      break;
    case ty_enum:
      v->set_integer(max ? CountList(t->members) - 1 : 0);
      break;
    case ty_array_of:
    case ty_SS:
      v->set_integer(max ? INT32_MAX : 0);
      break;
    case ty_real:
      v->set_real(max ? FLT_MAX : -FLT_MAX);
      break;
    case ty_longreal:
    case ty_ld_real:
    case ty_RR:
      v->set_longreal(max ? DBL_MAX : -DBL_MAX);
      break;
    default:
      break;
  }
}

}  // namespace

std::int32_t SizeOf(struct_rec* t) {
  nc::Nil(t);
  switch (t->mode) {
    case ty_shortcard: case ty_shortint: case ty_boolean: case ty_char: case ty_loc:
      return 1;
    case ty_cardinal: case ty_integer: case ty_uchar:
      return 2;
    case ty_longcard: case ty_longint: case ty_real: case ty_AA: case ty_opaque:
    case ty_pointer: case ty_proctype: case ty_free: case ty_protection: case ty_process:
      return 4;
    case ty_longlongint: case ty_longlongcard: case ty_ZZ: case ty_longreal:
    case ty_ld_real: case ty_RR: case ty_complex:
      return 8;
    case ty_lcomplex: case ty_CC:
      return 16;
    case ty_range:
      return t->base == nullptr ? 4 : SizeOf(t->base);
    case ty_enum: {
      std::int32_t n = CountList(t->members);
      return n <= 256 ? 1 : n <= 65536 ? 2 : 4;
    }
    case ty_set:
      return t->len <= 8 ? 1 : t->len <= 16 ? 2 : TargetSize((static_cast<std::int64_t>(t->len) + 31) / 32 * 4);
    case ty_array: {
      std::int32_t elem = SizeOf(nc::Nil(t->base));
      return elem <= 0 ? elem : TargetSize(static_cast<std::int64_t>(elem) * t->len);
    }
    case ty_SS:
      return t->len;
    case ty_record:
      return RecordSize(t);
    default:  // open arrays, modules, void and the auxiliary modes
      return 0;
  }
}

// ---------------------------------------------------------------------------
// x86_code_rec

x86_code_rec::x86_code_rec() {
  kind = kGeneratorKind;
  acceptedKinds = 0x7;  // kinds 334, 335 and 336
  std::memcpy(version.data(), kDescription, sizeof kDescription);
  switches = {1, 1, 1};
  makeWords = {0, 0};
}

void x86_code_rec::Hook0() {}

void x86_code_rec::Selected() {
  if (xiEnv::config != nullptr) xiEnv::config->SetOption(nc::Chars("__GEN_X86__"), true);
}

void x86_code_rec::GenModule(std::int32_t, std::int32_t) {}
void x86_code_rec::Reserved5(std::intptr_t, std::intptr_t) {}
void x86_code_rec::ReaderHook(xiFiles::SymFileDesc*, struct_rec*, std::int32_t) {}
void x86_code_rec::AttrForward(xiFiles::SymFileDesc*, object_rec*) {}

void x86_code_rec::ReadObjAttrs(xiFiles::SymFileDesc*, object_rec* o, std::int32_t) {
  nc::Nil(o)->tags &= ~0xA9E00u;
}

void x86_code_rec::StripObjAttrs(object_rec* o) { nc::Nil(o); }
void x86_code_rec::WriteObjAttrs(xiFiles::SymFileDesc*, object_rec*) {}
bool x86_code_rec::HasObjAttrs(object_rec*) { return false; }
void x86_code_rec::ImportHook(std::int32_t, const nc::String&) {}
void x86_code_rec::ClassHook(std::int32_t, std::int32_t, std::int32_t) {}

std::int32_t x86_code_rec::TypeAlign(struct_rec* t) {
  const TypeAnswers& installed = InstalledTypeAnswers();
  if (installed.align != nullptr) return installed.align(t);
  nc::Nil(t);
  switch (t->mode) {
    case ty_array:
      return TypeAlign(nc::Nil(t->base));
    case ty_record: {
      std::int32_t align = t->base != nullptr && t->base->mode == ty_record ? TypeAlign(t->base) : 1;
      for (object_rec* f = t->members; f != nullptr; f = f->next)
        if (f->mode == ob_field && f->type != nullptr) align = std::max(align, TypeAlign(f->type));
      return align;
    }
    case ty_complex:
      return 4;
    case ty_lcomplex:
    case ty_CC:
      return 8;
    default: {
      std::int32_t size = SizeOf(t);
      if (size == 1 || size == 2 || size == 4 || size == 8) return size;
      return size <= 0 ? 1 : 4;
    }
  }
}

std::int32_t x86_code_rec::TypeSize(std::uint8_t unit, struct_rec* t) {
  const TypeAnswers& installed = InstalledTypeAnswers();
  std::int32_t bytes = installed.size != nullptr ? installed.size(t) : SizeOf(t);
  switch (unit) {
    case 1:
      return bytes <= 0 ? bytes : TargetSize(static_cast<std::int64_t>(bytes) * 8);
    case 2:
    case 3:
      return bytes;
    default:
      NC_FAIL(100);
  }
}

void x86_code_rec::SetMax(struct_rec* t, value_rec*& v) {
  const TypeAnswers& installed = InstalledTypeAnswers();
  if (installed.setMax != nullptr) installed.setMax(t, v);
  else SetBound(t, v, true);
}

void x86_code_rec::SetMin(struct_rec* t, value_rec*& v) {
  const TypeAnswers& installed = InstalledTypeAnswers();
  if (installed.setMin != nullptr) installed.setMin(t, v);
  else SetBound(t, v, false);
}
void x86_code_rec::Exit() {}

void x86_code_rec::Ini() {
  maxInt = nc::Nil(value)->new_value(NullPos(), nc::Nil(std_types.longint_type));
  maxInt->set_integer(INT32_MAX);
  flags4 = {0, 0, 0, 1};
  limits = {8, 15};
  modeSet = 0;
  for (int m = 0; m <= 16; ++m) modeSet |= 1ull << m;
  for (int m = 18; m <= 24; ++m) modeSet |= 1ull << m;
  for (int m : {27, 31, 34}) modeSet |= 1ull << m;
  lastBytes = {8, 4, 9};
}

void SetCode() { code = nc::New<x86_code_rec>(); }

// ---------------------------------------------------------------------------
// Front end

bool pars_stand_in::Ready() { return true; }
void pars_stand_in::BuildObjects() {}
void pars_stand_in::GenerateCode() {}

void SetParser() {
  static const char kName[] = "KOV (bc) v2.0";
  nc::New<pars_stand_in>()->Register(4, nc::Chars(kName), sizeof kName);
}

void Init() {
  NC_INIT_ONCE();
  pcK::Init();
}

}  // namespace pcStandIns
