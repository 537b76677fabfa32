// The back-end view of types: triad class, size, alignment and register
// fitness by type mode, and record layout.
#include <cstdint>
#include <limits>
#include <vector>

#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opDef_internal.h"
#include "natcomp/ir/opTune.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/Fail.h"

namespace opDef {

namespace {

using pcK::object_rec;
using pcK::struct_rec;

constexpr std::uint32_t xtag_hasClinit = 0x4000;
constexpr std::uint32_t xtag_fakeObject = 0x200;

// The size of the target's extended floating type, from the tuning object.
std::int32_t LongRealSize() { return opTune::Current()->extSize; }

std::uint8_t NoClass(struct_rec* t) {
  ReportNoClass(t);
  return ir::tc_int;
}

bool IsLocArray(struct_rec* t, bool registerOnly) {
  if (nc::Nil(t->base)->mode != pcK::ty_loc) return false;
  return registerOnly ? t->len == 4 : t->len == 2 || t->len == 4;
}

object_rec* ModuleObject(std::int32_t mno) {
  if (mno < 0 || static_cast<std::size_t>(mno) >= pcK::mods.size()) return nullptr;
  return pcK::mods[static_cast<std::size_t>(mno)];
}

// The size the host recorded for the record's class, -1 when none.
std::int32_t RecordedClassSize(struct_rec* t) {
  object_rec* c = t->obj;
  if (!nc::Is<pcO::eobject_rec>(c) || c->type != t) return -1;
  return pcO::ClassSizeOf(c);
}

void SetFieldOffset(object_rec* f, std::int32_t offset) {
  opAttrs::new_inf_attr(f, -1, opAttrs::kInfoAttr, info_field, 0, 0, offset);
  f->tags |= tag_defined;
}

}  // namespace

void ReportNoClass(struct_rec* t) {
  nc::Nil(xiEnv::errors)->FaultMsg(t->pos, kFaultNoClass, nc::Args{static_cast<std::int32_t>(t->mode)});
}

void SetRecordSize(struct_rec* t, std::int32_t size) {
  auto* a = nc::New<opAttrs::size_ext_rec>();
  a->value = size;
  opAttrs::put_struct_attr(t, a, opAttrs::kTypeSizeAttr);
}

namespace {

// The type table: what each type mode answers.  Negative entries name the
// answers that depend on the type itself.
enum : std::int8_t {
  kFault = -1,     // type_kind: fault 961 and `int`
  kNoAnswer = -2,    // an internal failure
  kOfBase = -3,    // the answer of the base type
  kSetRule = -4,   // sets: by their length
  kLocArray = -5,  // arrays: unsg and register for arrays of 2 (4) ty_loc
  kLongReal = -6,  // the extended floating type of the target
  kArrayBytes = -7,  // element size times length
  kLength = -8,    // the type's length
  kRecord = -9,    // the laid-out record size
};

struct ModeRow {
  std::int8_t kind;
  std::int8_t size;
  std::int8_t align;
  std::int8_t reg;  // 0 no, 1 yes, or a rule
};

constexpr ModeRow kModes[pcK::kTypeModes] = {
    /* ty_shortcard   */ {ir::tc_unsigned, 1, 1, 1},
    /* ty_cardinal    */ {ir::tc_unsigned, 2, 2, 1},
    /* ty_longcard    */ {ir::tc_unsigned, 4, 4, 1},
    /* ty_shortint    */ {ir::tc_int, 1, 1, 1},
    /* ty_integer     */ {ir::tc_int, 2, 2, 1},
    /* ty_longint     */ {ir::tc_int, 4, 4, 1},
    /* ty_longlongint */ {ir::tc_int, 8, 8, 1},
    /* ty_ZZ          */ {kFault, 12, 8, 1},
    /* ty_real        */ {ir::tc_float, 4, 4, 1},
    /* ty_longreal    */ {ir::tc_float, 8, 8, 1},
    /* ty_ld_real     */ {ir::tc_float, kLongReal, 8, 1},
    /* ty_RR          */ {kFault, 0, 1, 1},
    /* ty_complex     */ {ir::tc_cplx, kNoAnswer, kNoAnswer, 0},
    /* ty_lcomplex    */ {ir::tc_cplx, kNoAnswer, kNoAnswer, 0},
    /* ty_CC          */ {kFault, 0, 1, 0},
    /* ty_boolean     */ {ir::tc_int, kOfBase, kOfBase, 1},
    /* ty_char        */ {ir::tc_unsigned, 1, 1, 1},
    /* ty_AA          */ {ir::tc_ref, 4, 4, 1},
    /* ty_range       */ {kOfBase, kNoAnswer, kNoAnswer, 1},
    /* ty_enum        */ {kOfBase, kNoAnswer, kNoAnswer, 1},
    /* ty_opaque      */ {ir::tc_ref, kNoAnswer, kNoAnswer, 1},
    /* ty_pointer     */ {ir::tc_ref, 4, 4, 1},
    /* ty_set         */ {kSetRule, kNoAnswer, kNoAnswer, kSetRule},
    /* ty_proctype    */ {ir::tc_ref, 4, 4, 1},
    /* ty_array       */ {kLocArray, kArrayBytes, 8, kLocArray},
    /* ty_array_of    */ {ir::tc_arr, -1, kOfBase, 0},
    /* ty_SS          */ {ir::tc_arr, kLength, 1, 0},
    /* ty_record      */ {ir::tc_rec, kRecord, 8, 0},
    /* ty_protection  */ {ir::tc_unsigned, kNoAnswer, kNoAnswer, 1},
    /* ty_uchar       */ {ir::tc_unsigned, 2, 2, 1},
    /* ty_void        */ {ir::tc_void, 0, 1, 0},
    /* ty_loc         */ {ir::tc_unsigned, 1, 1, 1},
    /* ty_module      */ {kFault, 0, 1, 0},
    /* ty_process     */ {ir::tc_rec, 32, 4, 0},
    /* ty_free        */ {kFault, 0, 1, 1},
    /* ty_aux1        */ {kFault, 0, 1, 0},
    /* ty_aux2        */ {kFault, 0, 1, 0},
    /* ty_aux3        */ {kFault, 0, 1, 0},
    /* ty_aux4        */ {kFault, 0, 1, 0},
    /* ty_aux5        */ {kFault, 0, 1, 0},
    /* ty_aux6        */ {kFault, 0, 1, 0},
    /* ty_aux7        */ {kFault, 0, 1, 0},
    /* ty_longlongcard */ {kFault, 0, 1, 0},
};

const ModeRow& Row(struct_rec* t) { return kModes[nc::Idx<int>(nc::Nil(t)->mode, pcK::kTypeModes)]; }

}  // namespace

std::uint8_t type_kind(struct_rec* t) {
  switch (std::int8_t k = Row(t).kind) {
    case kFault: return NoClass(t);
    case kOfBase: return type_kind(nc::Nil(t->base));
    case kSetRule: return t->len <= 32 ? ir::tc_unsigned : ir::tc_arr;
    case kLocArray: return IsLocArray(t, false) ? ir::tc_unsigned : ir::tc_arr;
    default: return static_cast<std::uint8_t>(k);
  }
}

std::int32_t type_size(struct_rec* t) {
  switch (std::int8_t n = Row(t).size) {
    case kNoAnswer: NC_FAIL(nc::kAssertBackEnd);
    case kOfBase: return type_size(nc::Nil(t->base));
    case kLongReal: return LongRealSize();
    case kArrayBytes: {
      std::int64_t bytes = static_cast<std::int64_t>(type_size(nc::Nil(t->base))) * t->len;
      // Lengths come from symbol files: a size the target cannot hold stops.
      NC_ASSERT_CODE(bytes >= 0 && bytes <= std::numeric_limits<std::int32_t>::max(), nc::kAssertBackEnd);
      return static_cast<std::int32_t>(bytes);
    }
    case kLength: return t->len;
    case kRecord: return record_size(t);
    default: return n;
  }
}

std::uint8_t type_align(struct_rec* t) {
  switch (std::int8_t a = Row(t).align) {
    case kNoAnswer: NC_FAIL(nc::kAssertBackEnd);
    case kOfBase: return type_align(nc::Nil(t->base));
    default: return static_cast<std::uint8_t>(a);
  }
}

void type_info(struct_rec* t, std::uint8_t& cls, std::uint8_t& size) {
  cls = type_kind(t);
  size = static_cast<std::uint8_t>(type_size(t));
}

void value_class_size(struct_rec* t, std::uint8_t& cls, std::uint8_t& size) {
  if (nc::Nil(t)->mode == pcK::ty_ZZ) {
    cls = ir::tc_int;
    size = 4;
    return;
  }
  type_info(t, cls, size);
}

bool is_register_type(struct_rec* t) {
  switch (std::int8_t r = Row(t).reg) {
    case kSetRule: return t->len <= 32;
    case kLocArray: return IsLocArray(t, true);
    default: return r != 0;
  }
}

bool is_char_type(struct_rec* t) {
  nc::Nil(t);
  if (t->mode == pcK::ty_range) t = nc::Nil(t->base);
  return t->mode == pcK::ty_char;
}

std::int32_t array_dims(struct_rec*& t) {
  std::int32_t n = 0;
  for (;;) {
    switch (nc::Nil(t)->mode) {
      case pcK::ty_array:
      case pcK::ty_array_of:
      case pcK::ty_SS: ++n; [[fallthrough]];
      case pcK::ty_pointer: t = t->base; break;
      default: return n;
    }
  }
}

bool class_has_flag4000(struct_rec* t) {
  NC_ASSERT_CODE(nc::Nil(t)->mode == pcK::ty_record, nc::kAssertBackEnd);
  object_rec* m = ModuleObject(t->mno);
  if (m != nullptr && (m->xtags & xtag_hasClinit) != 0) return true;
  for (struct_rec* b = t->base; b != nullptr; b = b->base) {
    if (b->obj != nullptr && (b->obj->xtags & xtag_fakeObject) != 0) return false;
    object_rec* bm = ModuleObject(b->mno);
    if (bm != nullptr && (bm->xtags & xtag_hasClinit) != 0) return true;
  }
  return false;
}

bool is_laid_out(struct_rec* t) { return opAttrs::find_attr(nc::Nil(t)->attr, opAttrs::kTypeSizeAttr) != nullptr; }

std::int32_t record_size(struct_rec* t) {
  if (!is_laid_out(t)) return layout_record(t);
  return nc::Guard<opAttrs::size_ext_rec>(opAttrs::find_attr(t->attr, opAttrs::kTypeSizeAttr))->value;
}

std::int32_t layout_record(struct_rec* t) {
  NC_ASSERT_CODE(nc::Nil(t)->mode == pcK::ty_record, nc::kAssertBackEnd);
  if (is_laid_out(t)) return record_size(t);
  std::int32_t offset = t->base != nullptr ? record_size(t->base) : 0;

  std::int32_t recorded = RecordedClassSize(t);
  if (recorded != -1) {
    // A class the host described keeps the offsets and size it came with.
    for (object_rec* f = t->members; f != nullptr; f = f->next) {
      NC_ASSERT_CODE(f->mode == pcK::ob_field, nc::kAssertBackEnd);
      std::int32_t at = pcO::FieldOffsetOf(f);
      NC_ASSERT_CODE(at != -1, nc::kAssertBackEnd);
      SetFieldOffset(f, at);
    }
    SetRecordSize(t, recorded);
    return recorded;
  }

  std::vector<field_rec> fields;
  for (object_rec* f = t->members; f != nullptr; f = f->next) {
    NC_ASSERT_CODE(f->mode == pcK::ob_field, nc::kAssertBackEnd);
    field_rec r;
    r.align = type_align(f->type);
    r.size = type_size(f->type);
    r.field = f;
    fields.push_back(r);
  }
  std::vector<opAttrs::LayoutElemRec*> elems;
  for (field_rec& r : fields) elems.push_back(&r);
  opAttrs::layout_fields(offset, elems);
  for (const field_rec& r : fields) SetFieldOffset(r.field, r.offset);
  SetRecordSize(t, offset);
  return offset;
}

}  // namespace opDef
