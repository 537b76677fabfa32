// Field layout, generated objects, constants placed in data, the standard
// types by class and size, the run-time set tables and queries that the
// back end and the emission side share.
#include <array>
#include <cstring>

#include "natcomp/ir/Calc.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/env/xcStr.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Sorts.h"

namespace opAttrs {

namespace {

constexpr std::int32_t kFaultNoStdType = 960;
constexpr std::int32_t kMaxAlign = 8;
constexpr std::uint64_t tflag_intrinsic = 0x4000;
constexpr std::uint8_t kPlainData = 2;  // class byte of a type without a run-time header

// The standard types of int_type_of by (class, size slot), made on first use.
std::array<pcK::struct_rec*, 9> stdTypes{};
// The number that stands for a generated object's address in "$$%.8X".
std::uint32_t genNameCounter = 0;

bool IsStaticData(pcK::object_rec* obj) {
  bool variable = obj->mode == pcK::ob_var || (obj->mode == pcK::ob_cons && (obj->xtags & xtag_frontEndVar) != 0);
  return variable && (obj->xtags & xtag_stringTable) == 0;
}

bool IsAggregateMode(std::uint8_t m) {
  return m == pcK::ty_array || m == pcK::ty_array_of || m == pcK::ty_SS || m == pcK::ty_record;
}

// Element i of a constant aggregate read as an unsigned integer.
std::uint32_t ElementCard(pcK::value_rec* scratch, pcK::value_rec* value, std::int32_t i) {
  scratch->get_elem(i, value);
  return static_cast<std::uint32_t>(scratch->get_cardinal());
}

// Whether two constants of a class and size have the same data.  Reals
// compare by their bits: 0.0 and -0.0 are equal numbers but different
// data, and one NaN is as good as another with the same bits.
bool SameData(pcK::value_rec* a, pcK::value_rec* b, std::uint8_t cls, std::uint8_t size) {
  if (cls != ir::tc_float) return ir::ConstEqual(a, b, cls, size, false);
  double x = a->get_longreal();
  double y = b->get_longreal();
  if (size == 4) {
    float fx = static_cast<float>(x);
    float fy = static_cast<float>(y);
    return std::memcmp(&fx, &fy, sizeof fx) == 0;
  }
  return std::memcmp(&x, &y, sizeof x) == 0;
}

pcK::value_rec* NewScratch() { return nc::Nil(pcK::value)->new_value(xiEnv::nullPos, nc::Nil(pcK::std_types.longint_type)); }

}  // namespace

void ResetLayoutState(UnitState& unit) {
  stdTypes.fill(nullptr);
  genNameCounter = 0;
  unit.float_consts = nullptr;
  unit.float_consts_module = -1;
  unit.float_count = 0;
}

// ---------------------------------------------------------------------------
// Layout

std::int32_t align_up(std::int32_t x, std::int32_t a) { return x + align_gap(x, a); }

std::int32_t align_gap(std::int32_t x, std::int32_t a) {
  NC_ASSERT_CODE(a >= 1, nc::kAssertBackEnd);
  std::int32_t r = x % a;
  if (r < 0) r += a;
  return r == 0 ? 0 : a - r;
}

std::int32_t align_of_offset(std::int32_t x) {
  static constexpr std::int32_t kTable[8] = {8, 1, 2, 1, 4, 1, 2, 1};
  return kTable[x & 7];
}

bool cmp_layout_size(const LayoutElemRec& a, const LayoutElemRec& b) {
  return a.align < b.align || (a.align == b.align && a.size < b.size);
}

bool cmp_layout_offs(const LayoutElemRec& a, const LayoutElemRec& b) { return a.offset > b.offset; }

void sort_layout(std::span<LayoutElemRec*> elems, LayoutCompare compare) {
  Sorts::InsertionSort(
      static_cast<std::int32_t>(elems.size()),
      [&](std::int32_t i, std::int32_t j) { return compare(*elems[static_cast<std::size_t>(i)], *elems[static_cast<std::size_t>(j)]); },
      [&](std::int32_t i, std::int32_t j) { std::swap(elems[static_cast<std::size_t>(i)], elems[static_cast<std::size_t>(j)]); });
}

void layout_fields(std::int32_t& offset, std::span<LayoutElemRec*> elems) {
  const std::size_t n = elems.size();
  if (n == 0) return;
  for (LayoutElemRec* e : elems) {
    nc::Nil(e)->offset = -1;
    // The hole filling below aligns to at most 8: a larger alignment
    // would never be reached.
    NC_ASSERT_CODE(e->align >= 1 && e->align <= kMaxAlign, nc::kAssertBackEnd);
  }
  sort_layout(elems, cmp_layout_size);
  const std::int32_t maxAlign = elems[0]->align;
  auto place = [&](LayoutElemRec* e) {
    e->offset = offset;
    offset += e->size;
  };

  // Fill the holes before the first offset aligned to the largest alignment.
  while (align_of_offset(offset) < maxAlign) {
    const std::int32_t gap = align_gap(offset, maxAlign);
    std::size_t first = n;
    for (std::size_t i = 0; i < n; ++i)
      if (elems[i]->offset < 0 && elems[i]->size <= gap) {
        first = i;
        break;
      }
    if (first == n) {
      offset += gap;
      break;
    }
    LayoutElemRec* fit = nullptr;
    for (std::size_t i = first; i < n; ++i)
      if (elems[i]->offset < 0 && elems[i]->align <= align_of_offset(offset)) {
        fit = elems[i];
        break;
      }
    if (fit != nullptr) {
      place(fit);
      continue;
    }
    std::size_t last = n - 1;
    while (last > 0 && elems[last]->offset >= 0) --last;
    offset += align_gap(offset, elems[last]->align);
  }

  for (LayoutElemRec* e : elems)
    if (e->offset < 0) place(e);
  sort_layout(elems, cmp_layout_offs);
}

// ---------------------------------------------------------------------------
// Generated objects

nc::String make_name(std::span<const char> format, const nc::Args& args) {
  std::array<char, 256> buffer{};
  xcStr::BufPrint(buffer, format, args);
  return nc::StrOf(nc::TextOf(buffer));
}

pcK::object_rec* make_obj(const nc::String& name, pcK::struct_rec* type, pcK::struct_rec* host,
                          std::uint8_t mode, bool flag) {
  auto* o = pcK::NewRecord<pcK::object_rec>();
  pcK::InitObject(o, mode);
  o->type = type;
  o->host = host;
  o->lev = 0;
  o->mno = 0;
  if (host != nullptr) {
    o->mno = host->mno;
    if (pcK::object_rec* owner = host->obj; owner != nullptr)
      o->lev = static_cast<std::uint8_t>(owner->lev + (pcK::IsProcMode(owner->mode) ? 1 : 0));
  }
  o->memberNo = -1;
  o->tags = 0;
  o->pos = xiEnv::nullPos;
  o->end = xiEnv::nullPos;
  if (name != nullptr && name->TextLength() > 0) o->name = name;
  else o->name = make_name(nc::Chars("$$%.8X"), nc::Args{genNameCounter++});
  if (flag && host != nullptr && host->mode == pcK::ty_module) o->tags |= pcK::tag_exported;
  return o;
}

pcK::object_rec* new_gen_obj(UnitState& unit, const nc::String& name, pcK::struct_rec* type, pcK::struct_rec* host,
                             std::uint8_t mode, bool flag) {
  pcK::object_rec* o = make_obj(name, type, host, mode, flag);
  o->next = unit.gen_objects;
  unit.gen_objects = o;
  return o;
}

pcK::object_rec* new_array_obj(UnitState& unit, std::span<const char> name, std::uint8_t mode, std::int32_t length) {
  pcK::struct_rec* t = pcK::NewStruct(pcK::ty_array);
  t->lang = kPlainData;
  t->base = nc::Nil(pcK::std_types.shortcard_type);
  t->len = length;
  return new_gen_obj(unit, make_name(name, nc::Args{}), t, nc::Nil(nc::Nil(unit.module_obj)->type), mode, false);
}

// ---------------------------------------------------------------------------
// Standard types and set tables

pcK::struct_rec* int_type_of(const UnitState& unit, std::uint8_t cls, std::uint8_t size) {
  struct Row {
    std::uint8_t cls, size, mode;
  };
  static constexpr Row kRows[9] = {
      {ir::tc_int, 1, pcK::ty_shortint},      {ir::tc_int, 2, pcK::ty_integer},       {ir::tc_int, 4, pcK::ty_longint},
      {ir::tc_unsigned, 1, pcK::ty_shortcard}, {ir::tc_unsigned, 2, pcK::ty_cardinal}, {ir::tc_unsigned, 4, pcK::ty_longcard},
      {ir::tc_float, 4, pcK::ty_real},         {ir::tc_float, 8, pcK::ty_longreal},    {ir::tc_float, 0, pcK::ty_ld_real},
  };
  std::size_t row = 2;  // the 32-bit signed type answers what has no row
  bool found = false;
  for (std::size_t i = 0; i < 9 && !found; ++i) {
    bool anySize = kRows[i].cls == ir::tc_float && kRows[i].size == 0;
    if (kRows[i].cls == cls && (kRows[i].size == size || anySize)) {
      row = i;
      found = true;
    }
  }
  if (!found) nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, kFaultNoStdType, nc::Args{});
  if (stdTypes[row] == nullptr) {
    stdTypes[row] = pcK::NewStruct(kRows[row].mode);
    stdTypes[row]->mno = unit.module_no;
  }
  return stdTypes[row];
}

namespace {

// Every object file must define the constants its code references: a
// constant an earlier class wrote lives in that class's file, so the cache
// serves one class only.  The numbering goes on, keeping names unique.
void CacheForThisModule(UnitState& unit) {
  if (unit.float_consts_module != unit.module_no) {
    unit.float_consts = nullptr;
    unit.float_consts_module = unit.module_no;
  }
}

float_cnst_rec* NewCachedConst(UnitState& unit, std::uint8_t cls, std::uint8_t size) {
  nc::String name = make_name(nc::Chars("R'%d"), nc::Args{unit.float_count});
  pcK::object_rec* obj =
      new_gen_obj(unit, name, int_type_of(unit, cls, size), nc::Nil(nc::Nil(unit.module_obj)->type), pcK::ob_cons, false);
  ++unit.float_count;
  auto* e = nc::New<float_cnst_rec>();
  e->cls = cls;
  e->size = size;
  e->obj = obj;
  e->next = unit.float_consts;
  unit.float_consts = e;
  return e;
}

}  // namespace

pcK::object_rec* get_float_const(UnitState& unit, pcK::value_rec* value, std::uint8_t cls, std::uint8_t size) {
  if (Calc::CalcSize(nc::Nil(value)) != static_cast<std::int8_t>(size)) value = Calc::CalcConvertOp14(value, cls, size);
  CacheForThisModule(unit);
  for (float_cnst_rec* e = unit.float_consts; e != nullptr; e = e->next)
    if (e->value != nullptr && e->cls == cls && e->size == size && SameData(e->value, value, cls, size)) return e->obj;
  float_cnst_rec* e = NewCachedConst(unit, cls, size);
  e->value = value;
  return e->obj;
}

pcK::object_rec* get_pow2_const(UnitState& unit, std::int32_t e) {
  CacheForThisModule(unit);
  for (float_cnst_rec* c = unit.float_consts; c != nullptr; c = c->next)
    if (c->value == nullptr && c->exponent == e) return c->obj;
  float_cnst_rec* c = NewCachedConst(unit, ir::tc_float, 10);
  c->exponent = e;
  return c->obj;
}

pcK::object_rec* get_set_table(const UnitState& unit, std::uint8_t opcode) {
  switch (opcode) {
    case ir::o_incl: return unit.incl_table;
    case ir::o_excl: return unit.excl_table;
    case ir::o_loset: return unit.loset_table;
    case ir::o_hiset: return unit.hiset_table;
    default: NC_FAIL(nc::kNoBranch);
  }
}

// ---------------------------------------------------------------------------
// Queries

bool obj_in_memory(const UnitState& unit, pcK::object_rec* obj) {
  nc::Nil(obj);
  if (obj->mno != unit.module_no || obj->mode == pcK::ob_eproc) return true;
  if (obj->mode == pcK::ob_proc || obj->mode == pcK::ob_xproc || obj->mode == pcK::ob_aux8)
    return (nc::Nil(obj->type)->flags & tflag_intrinsic) != 0;
  return false;
}

std::int32_t obj_extra_offset(pcK::object_rec* obj) {
  if (!IsStaticData(nc::Nil(obj))) return 0;
  pcK::struct_rec* t = nc::Nil(obj->type);
  return IsAggregateMode(t->mode) && t->lang != kPlainData ? 8 : 0;
}

std::int32_t obj_extra_size(pcK::object_rec* obj) {
  return IsStaticData(nc::Nil(obj)) ? type_extra_size(obj->type) : 0;
}

std::int32_t type_extra_size(pcK::struct_rec* type) {
  nc::Nil(type);
  if (type->lang == kPlainData) return 0;
  switch (type->mode) {
    case pcK::ty_array:
    case pcK::ty_array_of: return 24;
    case pcK::ty_record: return 8;
    default: return 0;
  }
}

void get_type_values(pcK::object_rec* obj, std::int32_t& w, std::uint8_t& b1, std::uint8_t& b2) {
  NC_ASSERT_CODE(nc::Nil(obj)->mode == pcK::ob_field_bts, nc::kAssertBackEnd);
  pcK::node_rec* first = nc::Nil(obj->val);
  pcK::node_rec* second = nc::Nil(first->l);
  pcK::node_rec* third = nc::Nil(second->l);
  w = 4 * nc::Nil(second->val)->get_cardinal();
  b1 = static_cast<std::uint8_t>(nc::Nil(third->val)->get_cardinal());
  b2 = static_cast<std::uint8_t>(nc::Nil(first->val)->get_cardinal());
}

std::int32_t type_node_module(pcK::node_rec* node) {
  NC_ASSERT_CODE(nc::Nil(node)->mode == pcK::nd_type, nc::kAssertBackEnd);
  return node->obj != nullptr ? node->obj->mno : nc::Nil(node->type)->mno;
}

void copy_string_chars(std::span<std::uint16_t> dest, pcK::value_rec* value, pcK::struct_rec* type,
                       std::int32_t from, std::int32_t count) {
  NC_ASSERT_CODE(from >= 0 && count >= 0 && from + count <= nc::Nil(type)->len, nc::kAssertBackEnd);
  NC_ASSERT_CODE(static_cast<std::size_t>(count) <= dest.size(), nc::kAssertBackEnd);
  pcK::value_rec* scratch = NewScratch();
  for (std::int32_t i = 0; i < count; ++i)
    dest[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(ElementCard(scratch, nc::Nil(value), from + i));
}

std::int32_t sum_const_elems(pcK::value_rec* value, pcK::struct_rec* type) {
  std::uint32_t h = 0;
  std::int32_t n = nc::Nil(type)->len;
  if (n <= 0) return 0;
  pcK::value_rec* scratch = NewScratch();
  for (std::int32_t i = 0; i < n; ++i) h = 31 * h + ElementCard(scratch, nc::Nil(value), i);
  return static_cast<std::int32_t>(h);
}

}  // namespace opAttrs
