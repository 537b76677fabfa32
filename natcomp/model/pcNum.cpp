// Compile-time values: module set-up, the value factory, reading values
// from symbol files, and the module's helper procedures.
#include "natcomp/model/pcNum.h"

#include <algorithm>
#include <cfenv>
#include <cstring>

#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcNum_detail.h"
#include "natcomp/util/Module.h"
#include "natcomp/util/StrToReal.h"

namespace pcNum {

using namespace pcK;

namespace {

// Tested by Set: an arithmetic right shift must keep the sign.
std::int16_t checkWord = 0;
// Three words of 0.
std::array<std::uint32_t, 3> zero{};
// Logical half i lies at half halfOrder[i] of memory.
std::array<std::uint8_t, 6> halfOrder{};

}  // namespace

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  xiFiles::Init();
  StrToReal::Init();
  pcK::Init();
  checkWord = -1;
}

void Set() {
  // Floating folding relies on IEEE results without traps, rounded to
  // nearest.  The SSE unit of this host works on each format directly, with
  // every exception masked by default; only the rounding is set here.
  std::fesetround(FE_TONEAREST);
  NC_ASSERT(static_cast<std::int16_t>(checkWord >> 1) == -1);
  zero = {0, 0, 0};
  std::uint32_t probe = 0x08040201;
  std::uint16_t halves[2];
  std::memcpy(halves, &probe, sizeof halves);
  if (halves[0] == 0x0201 && halves[1] == 0x0804)
    halfOrder = {0, 1, 2, 3, 4, 5};
  else if (halves[0] == 0x0804 && halves[1] == 0x0201)
    halfOrder = {1, 0, 3, 2, 5, 4};
  else
    NC_FAIL(100);
  auto* prototype = nc::New<int_value>();  // lives as long as the library
  prototype->pos = TPOS(0, 0, 0);
  pcK::value = prototype;
}

// ---------------------------------------------------------------------------
// The factory

value_rec* int_value::new_value(const TPOS& p, struct_rec* t) {
  nc::Nil(t);
  value_rec* v = nullptr;
  if (accepts_type(t)) {
    auto* i = pcK::NewRecord<int_value>();
    i->type = t;
    v = i;
  } else {
    NC_ASSERT(!t->IsOrdinalType());
    switch (t->mode) {
      case ty_real:
        v = pcK::NewRecord<float_value>();
        break;
      case ty_longreal:
      case ty_ld_real:
      case ty_RR:
        v = pcK::NewRecord<double_value>();
        break;
      case ty_array: {
        NC_ASSERT(t->len >= 0);
        std::uint8_t elem = nc::Nil(t->base)->mode;
        if (elem == ty_boolean) {
          auto* s = pcK::NewRecord<packed_arr_value>();
          s->len = t->len;
          s->bits.assign(static_cast<std::size_t>((t->len + 31) / 32), 0);
          v = s;
        } else if (elem == ty_uchar) {
          auto* s = pcK::NewRecord<string_value>();
          s->len = t->len;
          s->chars = std::make_unique<std::vector<std::uint16_t>>(static_cast<std::size_t>(t->len));
          v = s;
        } else {
          auto* a = pcK::NewRecord<array_value>();
          a->elems.assign(static_cast<std::size_t>(t->len), nullptr);
          v = a;
        }
        break;
      }
      case ty_record: {
        auto* a = pcK::NewRecord<array_value>();
        a->elems.assign(static_cast<std::size_t>(record_field_slots(t)), nullptr);
        v = a;
        break;
      }
      default:
        return nullptr;
    }
  }
  v->pos = p;
  v->link = nullptr;
  return v;
}

// ---------------------------------------------------------------------------
// Values in symbol files

value_rec* int_value::read_value(xiFiles::SymFileDesc* reader, const TypeReader& readType) {
  nc::Nil(reader);
  std::uint8_t kind = 0;
  reader->ReadByte(kind);
  NC_ASSERT(kind <= 13);
  value_rec* v = nullptr;
  if (kind <= 7) {
    auto* i = pcK::NewRecord<int_value>();
    irobject_rec* t = readType();
    i->type = t == nullptr ? std_types.ZZ_type : nc::Guard<struct_rec>(t);
    if (kind != 1) {
      bool negative = kind >= 4;
      switch (negative ? kind - 4 : kind) {
        case 0:
          for (std::uint32_t& w : i->words) reader->ReadCard(w);
          break;
        case 2:
          i->set_integer(1);
          break;
        case 3: {
          std::int32_t n = 0;
          reader->ReadNat(n);
          i->set_integer(n);
          break;
        }
        default:  // kind 5 is not used
          NC_FAIL(100);
      }
      if (negative) i->negate();
    }
    v = i;
  } else {
    switch (kind) {
      case 8: {
        auto* d = pcK::NewRecord<double_value>();
        reader->ReadLongReal(d->val);
        v = d;
        break;
      }
      case 13: {
        auto* f = pcK::NewRecord<float_value>();
        reader->ReadReal(f->val);
        v = f;
        break;
      }
      case 10: {
        std::int32_t n = 0;
        reader->ReadNat(n);
        NC_ASSERT(n >= 0);
        auto* a = pcK::NewRecord<array_value>();
        // The elements are read one by one (no count is trusted for an
        // allocation); the input ending early stops the array.
        for (std::int32_t k = 0; k < n && reader->res == xiFiles::kDone; ++k) {
          std::uint8_t next = 0;
          reader->PeekByte(next);
          if (next == detail::kNilElement) {
            reader->ReadByte(next);
            a->elems.push_back(nullptr);
          } else {
            a->elems.push_back(read_value(reader, readType));
          }
        }
        v = a;
        break;
      }
      case 11: {
        auto* s = pcK::NewRecord<packed_arr_value>();
        reader->ReadNat(s->len);
        NC_ASSERT(s->len >= 0);
        const std::int32_t words = static_cast<std::int32_t>((static_cast<std::int64_t>(s->len) + 31) / 32);
        for (std::int32_t k = 0; k < words && reader->res == xiFiles::kDone; ++k) {
          std::uint32_t w = 0;
          reader->ReadCard(w);
          s->bits.push_back(w);
        }
        NC_ASSERT(static_cast<std::int32_t>(s->bits.size()) == words);
        v = s;
        break;
      }
      case 12: {
        std::int32_t n = 0;
        reader->ReadNat(n);
        NC_ASSERT(n >= 0);
        std::vector<std::uint8_t> bytes;
        for (std::int32_t k = 0; k < n && reader->res == xiFiles::kDone; ++k) {
          std::uint8_t b = 0;
          reader->ReadByte(b);
          bytes.push_back(b);
        }
        auto* s = pcK::NewRecord<string_value>();
        s->set_utf8(bytes, n);
        v = s;
        break;
      }
      default:  // kind 9 (a NIL element) stands only inside an array
        NC_FAIL(100);
    }
  }
  v->pos = NullPos();
  v->link = nullptr;
  return v;
}

void int_value::write_value(xiFiles::SymFileDesc* writer, const TypeWriter& writeType) {
  nc::Nil(writer);
  nc::Nil(type);
  struct_rec* typeRef = type->mode == ty_ZZ ? nullptr : type;
  if (is_zero()) {
    writer->WriteByte(1);
    writeType(typeRef);
    return;
  }
  std::array<std::uint32_t, 3> saved = words;
  std::uint8_t shiftKind = 0;
  if (is_neg()) {
    negate();
    shiftKind = 4;
  }
  if (is_one()) {
    writer->WriteByte(2 + shiftKind);
    writeType(typeRef);
  } else if (is_small()) {
    writer->WriteByte(3 + shiftKind);
    writeType(typeRef);
    writer->WriteNat(static_cast<std::int32_t>(words[0]));
  } else {
    writer->WriteByte(0 + shiftKind);
    writeType(typeRef);
    for (std::uint32_t w : words) writer->WriteCard(w);
  }
  words = saved;
}

// ---------------------------------------------------------------------------
// Module procedures

struct_rec* base_value_type(struct_rec* t) {
  // A boolean or character type without a base type stands for itself.
  while (t != nullptr && (t->mode == ty_boolean || t->mode == ty_uchar) && t->base != nullptr) t = t->base;
  return t;
}

std::int32_t count_field_slots(object_rec* list) {
  std::int32_t n = 0;
  for (object_rec* o = list; o != nullptr; o = o->next) {
    if (o->mode == ob_field) {
      n += 1;
    } else if (o->mode == ob_header) {
      std::int32_t widest = 0;
      node_rec* body = nc::Nil(o->val);
      for (node_rec* v = body->l; v != nullptr; v = v->next) {
        NC_ASSERT(v->mode == nd_node);
        widest = std::max(widest, count_field_slots(v->obj));
      }
      n += 1 + widest;
    } else {
      NC_FAIL(100);
    }
  }
  return n;
}

std::int32_t record_field_slots(struct_rec* t) {
  nc::Nil(t);
  NC_ASSERT(t->mode == ty_record);
  std::int32_t inherited = t->base == nullptr ? 0 : record_field_slots(t->base);
  return inherited + count_field_slots(t->members);
}

std::int16_t min_short(std::int16_t a, std::int16_t b) { return a < b ? a : b; }

void copy_bytes(value_rec* src, value_rec* dst, std::int32_t n) {
  for (std::int16_t i = 0; i < n; ++i) dst->set_byte(i, src->get_byte(i));
}

std::int32_t shift_count(struct_rec* t, value_rec* b) {
  std::int32_t n = nc::Guard<int_value>(b)->get_byte(0);
  switch (nc::Nil(t)->mode) {
    // A value of 1, 2 or 4 bytes shifts as the machine shifts it: by the
    // count modulo 32, so that a byte or short shifted by 17 loses every bit.
    case ty_shortint:
    case ty_integer:
    case ty_longint:
    case ty_shortcard:
    case ty_cardinal:
    case ty_longcard:
    case ty_char:
    case ty_uchar:
      return n & 31;
    case ty_longlongint:
    case ty_longlongcard:
      return n & 63;
    default:
      NC_FAIL(100);
  }
}

bool compare_strings(std::uint8_t op, string_value* a, string_value* b) {
  std::uint32_t ca = 0;
  std::uint32_t cb = 0;
  for (std::int32_t i = 0;; ++i) {
    ca = i < a->len ? a->Unit(i) + 1u : 0u;
    cb = i < b->len ? b->Unit(i) + 1u : 0u;
    if (ca == 0 || ca != cb) break;
  }
  switch (op) {
    case sb_equ:
      return ca == cb;
    case sb_neq:
      return ca != cb;
    case sb_lss:
      return ca < cb;
    case sb_leq:
      return ca <= cb;
    case sb_gtr:
      return ca > cb;
    case sb_geq:
      return ca >= cb;
    default:
      NC_FAIL(100);
  }
}

std::int32_t TypeWidth(struct_rec* t) { return nc::Nil(pcK::code)->TypeSize(2, t); }

bool IsSignedInt(struct_rec* t) {
  switch (nc::Nil(t)->mode) {
    case ty_shortint:
    case ty_integer:
    case ty_longint:
    case ty_longlongint:
    case ty_ZZ:
      return true;
    default:
      return false;
  }
}

}  // namespace pcNum
