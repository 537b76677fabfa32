// Constants: immediate operands, data placed once per class in segments of
// the object module, and the byte layout of every kind of constant data.
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/codegen/Translation.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opDef_internal.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Sorts.h"

namespace opDef {

namespace {

using pcK::object_rec;
using pcK::struct_rec;
using pcK::value_rec;

constexpr std::int32_t kErrorBadSize = 1014;
constexpr std::int32_t kObjectHeaderWord = 0x02014000;
constexpr std::int32_t kArrayFlags = 6;

using Segment = opAttrs::attr_ext_rec;

DataSink& Sink() { return *nc::Nil(data_sink); }

// The integer-like modes whose constants are plain integers, in data as in operands.
bool IsIntegerLikeMode(std::uint8_t m) {
  switch (m) {
    case pcK::ty_shortcard:
    case pcK::ty_cardinal:
    case pcK::ty_longcard:
    case pcK::ty_shortint:
    case pcK::ty_integer:
    case pcK::ty_longint:
    case pcK::ty_longlongint:
    case pcK::ty_boolean:
    case pcK::ty_char:
    case pcK::ty_uchar:
    case pcK::ty_loc:
    case pcK::ty_enum:
    case pcK::ty_opaque:
    case pcK::ty_protection: return true;
    default: return false;
  }
}

struct_rec* StripRange(struct_rec* t) {
  return nc::Nil(t)->mode == pcK::ty_range ? nc::Nil(t->base) : t;
}

// Zero bytes from `from` up to `to`: 4-byte words while they fit, then bytes.
void gen_padding(Segment& seg, std::int32_t& from, std::int32_t to) {
  NC_ASSERT_CODE(to >= from, nc::kAssertBackEnd);
  for (; to - from >= 4; from += 4) Sink().GenLong(seg, 0);
  for (; from < to; ++from) Sink().GenByte(seg, 0);
}

// The elements of a constant aggregate as unsigned integers, read through
// a 4-byte integer value of the reader's own that each read overwrites.
class ElementReader {
public:
  explicit ElementReader(value_rec* v) : v_(v), elem_(nc::Nil(nc::Nil(pcK::value)->new_value(xiEnv::nullPos, int_type))) {}
  std::uint32_t operator[](std::int32_t i) const {
    elem_->get_elem(i, v_);
    return static_cast<std::uint32_t>(elem_->get_cardinal());
  }

private:
  value_rec* v_;
  value_rec* elem_;
};

// The characters of a string constant, one byte each.
std::int32_t GenChars(Segment& seg, value_rec* v, std::int32_t n) {
  ElementReader chars(v);
  Sink().GenStartString();
  for (std::int32_t i = 0; i < n; ++i) Sink().GenStrChar(seg, static_cast<std::int32_t>(chars[i] & 0xFF));
  Sink().GenEndString(seg);
  return n;
}

std::int32_t HexDigit(std::uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<std::int32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::int32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::int32_t>(c - 'A' + 10);
  return -1;
}

// The characters of a string with C escapes resolved; the bytes written.
std::int32_t GenEscapedChars(Segment& seg, value_rec* v, std::int32_t n) {
  enum class State { plain, backslash, octal, hex } state = State::plain;
  std::int32_t value = 0;
  std::int32_t written = 0;
  auto put = [&](std::int32_t b) {
    Sink().GenStrChar(seg, b & 0xFF);
    ++written;
  };
  ElementReader chars(v);
  Sink().GenStartString();
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint32_t c = chars[i] & 0xFF;
    if (state == State::octal) {
      if (c >= '0' && c <= '7') {
        value = (value * 8 + static_cast<std::int32_t>(c - '0')) & 0xFF;
        continue;
      }
      put(value);
      state = State::plain;
    } else if (state == State::hex) {
      if (HexDigit(c) >= 0) {
        value = (value * 16 + HexDigit(c)) & 0xFF;
        continue;
      }
      put(value);
      state = State::plain;
    }
    if (state == State::backslash) {
      state = State::plain;
      switch (c) {
        case 'a': put(7); break;
        case 'b': put(8); break;
        case 'f': put(12); break;
        case 'n': put(10); break;
        case 'r': put(13); break;
        case 't': put(9); break;
        case 'v': put(11); break;
        case 'x':
          state = State::hex;
          value = 0;
          break;
        default:
          if (c >= '0' && c <= '7') {
            state = State::octal;
            value = static_cast<std::int32_t>(c - '0');
          } else {
            put(static_cast<std::int32_t>(c));
          }
          break;
      }
      continue;
    }
    if (c == '\\') state = State::backslash;
    else put(static_cast<std::int32_t>(c));
  }
  if (state == State::backslash) put('\\');
  else if (state == State::octal || state == State::hex) put(value);
  Sink().GenEndString(seg);
  return written;
}

void GenArrayHeader(Segment& seg, struct_rec* t) {
  struct_rec* inner = t;
  std::int32_t levels = array_dims(inner);
  Sink().GenLong(seg, kObjectHeaderWord);
  Sink().PutNilValue(seg);
  Sink().GenLong(seg, 0);
  Sink().GenWord(seg, kArrayFlags);
  Sink().GenWord(seg, levels);
  Sink().GenLong(seg, t->len);
  Sink().PutNilValue(seg);
}

void GenArray(Segment& seg, value_rec* v, struct_rec* t, std::int32_t& size) {
  bool header = HasRuntimeHeader(t);
  if (header) GenArrayHeader(seg, t);
  std::int32_t running = opAttrs::type_extra_size(t);
  struct_rec* elem = nc::Nil(t->base);
  std::int32_t align = type_align(elem);
  for (std::int32_t i = 0; i < t->len; ++i) {
    NC_ASSERT_CODE(running % align == 0, nc::kAssertBackEnd);
    value_rec* e = nc::Nil(pcK::value)->new_value(v->pos, elem);
    nc::Nil(e)->get_elem(i, v);
    gen_const_data(seg, e, elem, false, running);
  }
  NC_ASSERT_CODE(running % align == 0, nc::kAssertBackEnd);
  size += running;
}

// The fields of record level t (base levels first), from `base` (the
// header's size) on: running counts from the start of the data.
void GenRecordLevel(Segment& seg, value_rec* v, struct_rec* t, std::int32_t base, std::int32_t& running,
                    std::int16_t& number) {
  if (t->base != nullptr) GenRecordLevel(seg, v, t->base, base, running, number);
  std::vector<object_rec*> fields;
  for (object_rec* f = t->members; f != nullptr; f = f->next) {
    f->memberNo = number++;
    fields.push_back(f);
  }
  Sorts::ShellSort(
      static_cast<std::int32_t>(fields.size()),
      [&](std::int32_t i, std::int32_t j) {
        return get_obj_info(nullptr, fields[static_cast<std::size_t>(i)]) >
               get_obj_info(nullptr, fields[static_cast<std::size_t>(j)]);
      },
      [&](std::int32_t i, std::int32_t j) { std::swap(fields[static_cast<std::size_t>(i)], fields[static_cast<std::size_t>(j)]); });
  for (object_rec* f : fields) {
    std::int32_t at = base + get_obj_info(nullptr, f);
    gen_padding(seg, running, at);
    value_rec* e = nc::Nil(pcK::value)->new_value(v->pos, nc::Nil(f->type));
    nc::Nil(e)->get_elem(f->memberNo, v);
    std::int32_t start = gen_const_data(seg, e, f->type, false, running);
    NC_ASSERT_CODE(start == at, nc::kAssertBackEnd);
  }
  NC_ASSERT_CODE(running == base + record_size(t), nc::kAssertBackEnd);
}

void GenRecord(Segment& seg, value_rec* v, struct_rec* t, std::int32_t& size) {
  if (HasRuntimeHeader(t)) {
    Sink().GenLong(seg, kObjectHeaderWord);
    Sink().PutNilValue(seg);
  }
  std::int32_t base = opAttrs::type_extra_size(t);
  std::int32_t running = base;
  std::int16_t number = 0;
  GenRecordLevel(seg, v, t, base, running, number);
  size += running;
}

}  // namespace

// ---------------------------------------------------------------------------
// The object module's interface: abstract until the object module installs itself

DataSink* data_sink = nullptr;

void DataSink::Init() { nc::Abstract(); }
void DataSink::Exit() { nc::Abstract(); }
Segment* DataSink::NewSegment() { nc::Abstract(); }
void DataSink::SetObjectSegment(object_rec*, Segment*&) { nc::Abstract(); }
bool DataSink::SegmentsEqual(Segment*, Segment*) { nc::Abstract(); }
void DataSink::GenByte(Segment&, std::int32_t) { nc::Abstract(); }
void DataSink::GenWord(Segment&, std::int32_t) { nc::Abstract(); }
void DataSink::GenLong(Segment&, std::int32_t) { nc::Abstract(); }
void DataSink::GenReal(Segment&, value_rec*, std::int32_t) { nc::Abstract(); }
void DataSink::GenConstValue(Segment&, value_rec*, std::uint8_t, std::uint8_t) { nc::Abstract(); }
void DataSink::PutNilValue(Segment&) { nc::Abstract(); }
void DataSink::GenFixup(Segment&, object_rec*, std::int32_t, std::uint8_t) { nc::Abstract(); }
void DataSink::GenStartString() { nc::Abstract(); }
void DataSink::GenStrChar(Segment&, std::int32_t) { nc::Abstract(); }
void DataSink::GenEndString(Segment&) { nc::Abstract(); }

opAttrs::attr_ext_rec* ObjectSegment(object_rec* o) {
  return opAttrs::find_attr(nc::Nil(o)->attr, opAttrs::kSegmentAttr);
}

object_rec* DesignatedProc(value_rec* v) {
  if (nc::Nil(v)->is_zero()) return nullptr;
  v->reserved12();  // the value's procedure: no value kind provides it
  return nullptr;
}

// ---------------------------------------------------------------------------
// Writing values

std::int32_t gen_const_data(Segment& seg, value_rec* v, struct_rec* t, bool escapes, std::int32_t& size) {
  t = StripRange(t);
  nc::Nil(v);
  const std::int32_t start = size;
  if (IsIntegerLikeMode(t->mode) || t->mode == pcK::ty_AA || t->mode == pcK::ty_pointer) {
    std::int32_t n = type_size(t);  // no answer for enumerations, opaque types and protections
    Sink().GenConstValue(seg, v, type_kind(t), static_cast<std::uint8_t>(n));
    size += n;
    return start;
  }
  switch (t->mode) {
    case pcK::ty_ZZ:
      Sink().GenConstValue(seg, v, v->is_neg() ? ir::tc_int : ir::tc_unsigned, 4);
      size += 4;
      return start;
    case pcK::ty_real:
    case pcK::ty_longreal:
    case pcK::ty_ld_real: {
      std::int32_t n = type_size(t);
      Sink().GenReal(seg, v, n);
      size += n;
      return start;
    }
    case pcK::ty_proctype: {
      object_rec* p = DesignatedProc(v);
      if (p == nullptr) Sink().PutNilValue(seg);
      else Sink().GenFixup(seg, p, 0, 0);
      size += 4;
      return start;
    }
    case pcK::ty_SS:
      size += escapes ? GenEscapedChars(seg, v, t->len) : GenChars(seg, v, t->len);
      return start;
    case pcK::ty_array:
      if (is_char_type(nc::Nil(t->base))) {
        size += GenChars(seg, v, t->len);
        return start;
      }
      GenArray(seg, v, t, size);
      return HasRuntimeHeader(t) ? start + 8 : start;
    case pcK::ty_record:
      GenRecord(seg, v, t, size);
      return HasRuntimeHeader(t) ? start + 8 : start;
    case pcK::ty_RR:
    case pcK::ty_complex:
    case pcK::ty_lcomplex:
    case pcK::ty_CC:
    case pcK::ty_set:
    case pcK::ty_range: NC_FAIL(nc::kAssertBackEnd);  // ty_range: a range of a range
    default:
      ReportNoClass(t);  // open arrays, void, modules and the modes after them
      return start;
  }
}

// ---------------------------------------------------------------------------
// Placing constants

DATUM_REC* const_datum(ir::Proc* proc, object_rec* o, value_rec* v, struct_rec* t, bool escapes, bool with_local) {
  NC_ASSERT_CODE(nc::Nil(t)->mode != pcK::ty_array_of, nc::kAssertBackEnd);
  Segment* seg = Sink().NewSegment();
  std::int32_t size = 0;
  std::int32_t offset = gen_const_data(*nc::Nil(seg), v, t, escapes, size);

  opCode::ClassGeneration& generation = *nc::Nil(opTrans::Of(NeedProc(proc)).generation);
  DATUM_REC* d = generation.datums;
  for (; d != nullptr; d = d->next) {
    if (d->type != t || d->escapes != escapes) continue;
    if (o != nullptr && d->obj == o) break;
    if ((o == nullptr || o->mode == pcK::ob_cons) && Sink().SegmentsEqual(ObjectSegment(d->obj), seg)) break;
  }
  if (d != nullptr) {
    if (d->proc == opTrans::AttrProcNo(proc)) return d;
  } else {
    ++generation.datumCount;
    d = nc::New<DATUM_REC>();
    d->type = t;
    d->escapes = escapes;
    d->next = generation.datums;
    generation.datums = d;
    if (o != nullptr) {
      NC_ASSERT_CODE(o->mode == pcK::ob_cons || o->lev == 0, nc::kAssertBackEnd);
      d->obj = o;
    } else {
      d->obj = opAttrs::new_gen_obj(*nc::Nil(generation.unit),
                                    opAttrs::make_name(nc::Chars("$c_%d"), nc::Args{generation.datumCount}), t,
                                    nc::Nil(nc::Nil(generation.unit)->module_obj)->type, pcK::ob_cons, false);
    }
    Sink().SetObjectSegment(d->obj, seg);
    d->offset = offset;
  }
  if (with_local) {
    ir::Proc& p = NeedProc(proc);
    NC_ASSERT_CODE(!p.inSSA, nc::kAssertBackEnd);
    d->local = NewObjectLocal(p, d->obj, owner_of(p, opTrans::Of(p).module), type_align(t), type_kind(t), type_size(t));
    d->proc = opTrans::AttrProcNo(&p);
  } else {
    d->local = -1;
    d->proc = -1;
  }
  return d;
}

object_rec* gen_string_const(opAttrs::UnitState& unit, std::span<const char> s) {
  std::size_t end = 0;
  while (s[static_cast<std::size_t>(nc::Idx(end, s.size()))] != '\0') ++end;
  Segment* seg = Sink().NewSegment();
  Sink().GenStartString();
  for (std::size_t i = 0; i <= end; ++i) Sink().GenStrChar(*nc::Nil(seg), static_cast<unsigned char>(s[i]));
  Sink().GenEndString(*seg);
  struct_rec* host = unit.module_obj != nullptr ? unit.module_obj->type : nullptr;
  object_rec* o = opAttrs::new_gen_obj(unit, nullptr, nullptr, host, pcK::ob_cons, false);
  Sink().SetObjectSegment(o, seg);
  return o;
}

void gen_string_table(object_rec* o) {
  pcK::node_rec* body = nc::Nil(nc::Nil(o)->val);
  NC_ASSERT_CODE(body->mode == pcK::nd_aggregate, nc::kAssertBackEnd);
  Segment* seg = Sink().NewSegment();
  std::int32_t i = 0;
  for (pcK::node_rec* e = body->l; e != nullptr; e = e->next, ++i) {
    NC_ASSERT_CODE(e->mode == pcK::nd_value && e->type != nullptr && e->type->mode == pcK::ty_array, nc::kAssertBackEnd);
    Sink().GenFixup(*nc::Nil(seg), nullptr, i, 15);  // a reference to the class's string number i
  }
  NC_ASSERT_CODE(i == nc::Nil(o->type)->len, nc::kAssertBackEnd);
  Sink().SetObjectSegment(o, seg);
}

bool needs_data(struct_rec* t) {
  switch (nc::Nil(t)->mode) {
    case pcK::ty_array:
    case pcK::ty_SS:
    case pcK::ty_record: return true;
    case pcK::ty_set: return t->len > 32;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Operands of constants

void const_value_arg(ir::Proc& proc, object_rec* o, value_rec* v, struct_rec* t, std::uint32_t flags, ir::Arg& arg) {
  NC_ASSERT_CODE((flags & rq_target) == 0, nc::kAssertBackEnd);
  t = StripRange(t);
  if ((flags & rq_address) != 0 || needs_data(t)) {
    DATUM_REC* d = const_datum(&proc, o, v, t, (flags & rq_escapes) != 0, true);
    if ((flags & rq_address) != 0) ir::ArgOfLocal(proc, &arg, d->local, d->offset);
    else ir::ArgOfTemp(proc, &arg, d->local, d->offset);
    return;
  }
  imm_const_arg(proc, v, t, arg);
}

void imm_const_arg(ir::Proc& proc, value_rec* v, struct_rec* t, ir::Arg& arg) {
  if (IsIntegerLikeMode(nc::Nil(t)->mode)) {
    ir::ArgOfConst(&arg, v);
    return;
  }
  switch (t->mode) {
    case pcK::ty_ZZ: ir::ArgOfConst(&arg, v); break;
    case pcK::ty_real:
    case pcK::ty_longreal:
    case pcK::ty_ld_real: ir::ArgOfReal(&arg, v); break;
    case pcK::ty_AA: ir::ArgOfConst(&arg, Calc::CalcZero()); break;
    case pcK::ty_pointer:
      ir::ArgOfConst(&arg, v);
      if (t->base != nullptr && (t->base->flags & tflag_marked) != 0) arg.argFlags |= af_marked;
      break;
    case pcK::ty_set:
      NC_ASSERT_CODE(t->len <= 32, nc::kAssertBackEnd);
      ir::ArgOfConst(&arg, v);
      break;
    case pcK::ty_proctype: {
      object_rec* p = DesignatedProc(v);
      if (p == nullptr) ir::ArgOfZero(&arg);
      else obj_arg(proc, ir::curPos, p, 0, arg);
      break;
    }
    default: ReportNoClass(t); break;
  }
}

void const_arg(std::int32_t n, struct_rec* t, ir::Arg& arg) {
  std::uint8_t cls = 0, size = 0;
  type_info(t, cls, size);
  ir::ArgOfConst(&arg, Calc::CalcMake(n, cls, size));
}

std::int32_t checked_type_size(const xiEnv::TPOS& pos, struct_rec* t) {
  std::int32_t n = nc::Nil(pcK::code)->TypeSize(2, t);
  if (n > 0) return n;
  nc::Nil(xiEnv::errors)->ErrorMsg(pos, kErrorBadSize, nc::Args{""});
  return 1;
}

void size_const_arg(const xiEnv::TPOS& pos, struct_rec* t, ir::Arg& arg) {
  NC_ASSERT_CODE(nc::Nil(t)->mode != pcK::ty_array_of, nc::kAssertBackEnd);
  const_arg(checked_type_size(pos, t), int_type, arg);
}

}  // namespace opDef
