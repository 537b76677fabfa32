// Constants: data placed once per class, the layout of constant data, the
// escapes of strings, immediate operands and the cache of constants in data.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/tests/DefsFixture.h"
#include "natcomp/model/pcNum.h"

namespace {

using defs_test::ProcTest;
using defs_test::RecordedSegment;
using defs_test::SegmentBytes;
using defs_test::Text;
using model_test::IntOf;
using model_test::NewObject;
using pcK::object_rec;
using pcK::struct_rec;
using pcK::value_rec;
using Bytes = std::vector<std::uint8_t>;

using defs_test::Units;

struct_rec* Type(std::uint8_t mode, struct_rec* base, std::int32_t len, std::uint8_t lang) {
  return defs_test::TypeOf(mode, base, len, lang);
}

// A Java string constant: an array of UTF-16 units with a run-time header.
struct_rec* JavaStringType(std::int32_t len) { return Type(pcK::ty_array, pcK::std_types.uchar_type, len, 3); }

class ConstTest : public ProcTest {
protected:
  // Writes v of type t into a fresh segment: the bytes, the size counted
  // and the value offset answered.
  Bytes Write(value_rec* v, struct_rec* t, bool escapes, std::int32_t* offset = nullptr, std::int32_t* size = nullptr) {
    auto* seg = nc::New<RecordedSegment>();
    std::int32_t n = 0;
    std::int32_t at = opDef::gen_const_data(*seg, v, t, escapes, n);
    if (offset != nullptr) *offset = at;
    if (size != nullptr) *size = n;
    EXPECT_EQ(static_cast<std::size_t>(n), seg->bytes.size());
    return seg->bytes;
  }
};

Bytes Le(std::initializer_list<std::uint32_t> words) {
  Bytes b;
  for (std::uint32_t w : words)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(ConstTest, ScalarsAndStringsInData) {
  struct Row {
    const char* name;
    value_rec* v;
    struct_rec* t;
    Bytes bytes;
  } rows[] = {
      {"byte", IntOf(pcK::std_types.shortint_type, -2), pcK::std_types.shortint_type, {0xFE}},
      {"short", IntOf(pcK::std_types.integer_type, 0x1234), pcK::std_types.integer_type, {0x34, 0x12}},
      {"char", IntOf(pcK::std_types.uchar_type, 0xE9), pcK::std_types.uchar_type, {0xE9, 0x00}},
      {"int", IntOf(pcK::std_types.longint_type, -1), pcK::std_types.longint_type, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"long", IntOf(pcK::std_types.longlongint_type, 0x1122334455667788), pcK::std_types.longlongint_type, Le({0x55667788, 0x11223344})},
      {"untyped negative", IntOf(pcK::std_types.ZZ_type, -3), pcK::std_types.ZZ_type, Le({0xFFFFFFFD})},
      {"untyped positive", IntOf(pcK::std_types.ZZ_type, 7), pcK::std_types.ZZ_type, Le({7})},
      {"float", Calc::CalcNewReal(1.5, 4), pcK::std_types.real_type, Le({0x3FC00000})},
      {"double", Calc::CalcNewReal(-2.0, 8), pcK::std_types.longreal_type, Le({0, 0xC0000000})},
      {"string without escapes", Units(u"a\\n"), Type(pcK::ty_SS, pcK::std_types.char_type, 3, 3), {'a', '\\', 'n'}},
      {"array of 1-byte characters", Units(u"hi"), Type(pcK::ty_array, Type(pcK::ty_char, nullptr, 0, 3), 2, 3),
       {'h', 'i'}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::int32_t offset = -1;
    EXPECT_EQ(Write(r.v, r.t, false, &offset), r.bytes);
    EXPECT_EQ(offset, 0);
  }
}

TEST_F(ConstTest, ArraysAndRecordsWithAndWithoutHeader) {
  // A Java int[] {1, 2, 3}.
  auto* arr = nc::New<pcNum::array_value>();
  arr->elems = {IntOf(pcK::std_types.longint_type, 1), IntOf(pcK::std_types.longint_type, 2), IntOf(pcK::std_types.longint_type, 3)};
  std::int32_t offset = -1, size = -1;
  Bytes header = Cat({Le({0x02014000, 0, 0}), {6, 0, 1, 0}, Le({3, 0})});
  EXPECT_EQ(Write(arr, Type(pcK::ty_array, pcK::std_types.longint_type, 3, 3), false, &offset, &size),
            Cat({header, Le({1, 2, 3})}));
  EXPECT_EQ(offset, 8);
  EXPECT_EQ(size, 36);
  EXPECT_EQ(Write(arr, Type(pcK::ty_array, pcK::std_types.longint_type, 3, 2), false, &offset), Le({1, 2, 3}));
  EXPECT_EQ(offset, 0);
  // A Java string: UTF-16 units behind the header.
  EXPECT_EQ(Write(Units(u"A\u00e9"), JavaStringType(2), false, &offset),
            Cat({Le({0x02014000, 0, 0}), {6, 0, 1, 0}, Le({2, 0}), {'A', 0, 0xE9, 0}}));
  EXPECT_EQ(offset, 8);

  // A record of class byte 3 (header) and of class byte 2 (plain data).
  for (std::uint8_t lang : {3, 2}) {
    SCOPED_TRACE(int(lang));
    model_test::JavaClass c = defs_test::AddClass("pkg/Rec");
    c.record->lang = lang;
    object_rec* b = NewObject(pcK::ob_field, "b");
    b->type = pcK::std_types.integer_type;
    b->host = c.record;
    object_rec* a = NewObject(pcK::ob_field, "a");
    a->type = pcK::std_types.longint_type;
    a->host = c.record;
    a->next = b;
    c.record->members = a;
    auto* rec = nc::New<pcNum::array_value>();
    rec->elems = {IntOf(pcK::std_types.longint_type, 7), IntOf(pcK::std_types.integer_type, 2)};
    Bytes data = Write(rec, c.record, false, &offset, &size);
    Bytes fields = {7, 0, 0, 0, 2, 0};
    if (lang == 3) {
      EXPECT_EQ(data, Cat({Le({0x02014000, 0}), fields}));
      EXPECT_EQ(offset, 8);
    } else {
      EXPECT_EQ(data, fields);
      EXPECT_EQ(offset, 0);
    }
    EXPECT_EQ(a->memberNo, 0);
    EXPECT_EQ(b->memberNo, 1);
  }
  // Elements that break their alignment.
  auto* reals = nc::New<pcNum::array_value>();
  reals->elems = {Calc::CalcNewReal(1.0, 8), Calc::CalcNewReal(2.0, 8)};
  EXPECT_THROW(Write(reals, Type(pcK::ty_array, pcK::std_types.ld_real_type, 2, 2), false), nc::InternalFailure);
}

TEST_F(ConstTest, TypesWithoutDataForm) {
  for (struct_rec* t : {Type(pcK::ty_array_of, pcK::std_types.longint_type, 0, 3), Type(pcK::ty_void, nullptr, 0, 3),
                        Type(pcK::ty_module, nullptr, 0, 3)}) {
    errors->messages.clear();
    EXPECT_TRUE(Write(IntOf(pcK::std_types.longint_type, 0), t, false).empty());
    ASSERT_EQ(errors->messages.size(), 1u);
    EXPECT_EQ(errors->messages[0].number, 961);
  }
  for (struct_rec* t : {Type(pcK::ty_RR, nullptr, 0, 3), Type(pcK::ty_set, nullptr, 8, 3),
                        Type(pcK::ty_range, Type(pcK::ty_range, pcK::std_types.longint_type, 0, 3), 0, 3)})
    EXPECT_THROW(Write(IntOf(pcK::std_types.longint_type, 0), t, false), nc::InternalFailure);
  errors->messages.clear();
  EXPECT_EQ(opDef::checked_type_size(xiEnv::nullPos, Type(pcK::ty_array_of, pcK::std_types.longint_type, 0, 3)), 1);
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].kind, 'e');
  EXPECT_EQ(errors->messages[0].number, 1014);
  EXPECT_EQ(opDef::checked_type_size(xiEnv::nullPos, pcK::std_types.longreal_type), 8);
}

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

Bytes Hex(const std::string& x) {
  Bytes b;
  for (std::size_t i = 1; i + 1 < x.size(); i += 2) b.push_back(static_cast<std::uint8_t>(std::stoi(x.substr(i, 2), nullptr, 16)));
  return b;
}

TEST_F(ConstTest, EscapesGiveTheBytesGccGives) {
  std::ifstream cases(NC_CODEGEN_ESCAPE_CASES);
  std::ifstream expected(std::string(NC_CODEGEN_ORACLE_DIR) + "/escapes.txt");
  ASSERT_TRUE(cases && expected) << "the escape oracle is missing";
  int n = 0;
  for (std::string text, hex; std::getline(cases, text) && std::getline(expected, hex); ++n) {
    SCOPED_TRACE(text);
    std::int32_t size = 0;
    EXPECT_EQ(Write(Units(Widen(text)), Type(pcK::ty_SS, pcK::std_types.char_type, static_cast<std::int32_t>(text.size()), 3), true,
                    nullptr, &size),
              Hex(hex));
  }
  EXPECT_GE(n, 15);
}

TEST_F(ConstTest, EscapesBeyondC) {
  struct Row {
    const char* text;
    Bytes bytes;
  } rows[] = {
      {"\\1012", {0x0A}},           // octal escapes go on: (0101 * 8 + 2) & 0xFF
      {"\\7777", {0xFF}},           // and wrap to 8 bits each step
      {"\\x414", {0x14}},           // hexadecimal escapes likewise
      {"\\x", {0}},                 // no digits: value 0
      {"ab\\", {'a', 'b', '\\'}},   // an open backslash at the end
      {"\\q", {'q'}},               // unknown escapes keep the character
      {"\\12\\", {0x0A, '\\'}},
      {"\\x41\\n", {'A', 10}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::string text = r.text;
    EXPECT_EQ(Write(Units(Widen(text)), Type(pcK::ty_SS, pcK::std_types.char_type, static_cast<std::int32_t>(text.size()), 3), true),
              r.bytes);
  }
}

TEST_F(ConstTest, EqualConstantsShareOneDataObject) {
  ir::Arg first;
  struct_rec* t = JavaStringType(5);
  opDef::const_value_arg(P(), nullptr, Units(u"hello"), t, 0, first);
  EXPECT_EQ(first.kind, ir::pk_local);
  EXPECT_EQ(first.offset, 8);
  object_rec* data = Local(first.index).obj;
  EXPECT_EQ(Text(data->name), "$c_1");
  EXPECT_EQ(data->mode, pcK::ob_cons);
  EXPECT_EQ(Local(first.index).owner, cls.module->mno + 1);
  ir::Arg again;
  opDef::const_value_arg(P(), nullptr, Units(u"hello"), t, 0, again);
  EXPECT_EQ(again.index, first.index);

  // Another procedure: the same data object, a local of its own.
  StartProcedure(NewMethod("second", cls.moduleType));
  ir::Arg second;
  opDef::const_value_arg(P(), nullptr, Units(u"hello"), t, opDef::rq_address, second);
  EXPECT_EQ(second.kind, ir::pk_addr);
  EXPECT_EQ(second.offset, 8);
  EXPECT_EQ(Local(second.index).obj, data);

  // Another string, and equal bytes of another type, get objects of their own.
  ir::Arg other;
  opDef::const_value_arg(P(), nullptr, Units(u"world"), t, 0, other);
  EXPECT_EQ(Text(Local(other.index).obj->name), "$c_2");
  struct_rec* bytesType = Type(pcK::ty_array, pcK::std_types.shortcard_type, 2, 2);
  auto* bytes = nc::New<pcNum::array_value>();
  bytes->elems = {IntOf(pcK::std_types.shortcard_type, 'o'), IntOf(pcK::std_types.shortcard_type, 'k')};
  ir::Arg a, b;
  opDef::const_value_arg(P(), nullptr, bytes, bytesType, 0, a);
  opDef::const_value_arg(P(), nullptr, Units(u"ok"), Type(pcK::ty_SS, pcK::std_types.char_type, 2, 2), 0, b);
  EXPECT_EQ(SegmentBytes(Local(a.index).obj), SegmentBytes(Local(b.index).obj));
  EXPECT_NE(Local(a.index).obj, Local(b.index).obj);
  // A writable location of a constant does not exist.
  EXPECT_THROW(opDef::const_value_arg(P(), nullptr, Units(u"hello"), t, opDef::rq_target, a), nc::InternalFailure);
}

TEST_F(ConstTest, InitialisedVariablesOwnTheirData) {
  object_rec* v = NewObject(pcK::ob_var, "table");
  struct_rec* t = Type(pcK::ty_array, pcK::std_types.longint_type, 2, 3);
  v->type = t;
  v->mno = cls.module->mno;
  v->host = cls.moduleType;
  v->val = nc::New<pcK::node_rec>();
  v->val->mode = pcK::nd_value;
  auto* init = nc::New<pcNum::array_value>();
  init->elems = {IntOf(pcK::std_types.longint_type, 5), IntOf(pcK::std_types.longint_type, 6)};
  v->val->val = init;
  ir::Arg arg;
  opDef::obj_arg(P(), xiEnv::nullPos, v, 0, arg);
  EXPECT_EQ(Local(arg.index).obj, v);
  EXPECT_EQ(arg.offset, 8);
  EXPECT_EQ(SegmentBytes(v).size(), 32u);
  for (object_rec* o = opAttrs::unit.gen_objects; o != nullptr; o = o->next)
    EXPECT_NE(Text(o->name).rfind("$c_", 0), 0u) << Text(o->name);
  ir::Arg again;
  opDef::obj_arg(P(), xiEnv::nullPos, v, 0, again);
  EXPECT_EQ(again.index, arg.index);
}

TEST_F(ConstTest, ConstantsBecomeOperands) {
  ir::Arg arg;
  opDef::imm_const_arg(P(), IntOf(pcK::std_types.longint_type, 42), pcK::std_types.longint_type, arg);
  EXPECT_EQ(arg.kind, ir::pk_intconst);
  opDef::imm_const_arg(P(), Calc::CalcNewReal(0.5, 8), pcK::std_types.longreal_type, arg);
  EXPECT_EQ(arg.kind, ir::pk_realconst);
  opDef::imm_const_arg(P(), IntOf(pcK::std_types.longint_type, 0), pcK::std_types.AA_type, arg);
  EXPECT_EQ(arg.val, Calc::CalcZero());
  struct_rec* markedClass = Type(pcK::ty_record, nullptr, 0, 3);
  markedClass->flags |= 1ull << 29;
  opDef::imm_const_arg(P(), Calc::CalcZero(), Type(pcK::ty_pointer, markedClass, 0, 3), arg);
  EXPECT_TRUE(arg.argFlags & opDef::af_marked);
  opDef::imm_const_arg(P(), Calc::CalcZero(), Type(pcK::ty_proctype, nullptr, 0, 3), arg);
  EXPECT_EQ(arg.val, Calc::CalcZero());
  EXPECT_THROW(opDef::imm_const_arg(P(), IntOf(pcK::std_types.longint_type, 1), Type(pcK::ty_proctype, nullptr, 0, 3), arg),
               nc::InternalFailure);  // no value designates a procedure
  EXPECT_THROW(opDef::imm_const_arg(P(), IntOf(pcK::std_types.longint_type, 1), Type(pcK::ty_set, nullptr, 40, 3), arg),
               nc::InternalFailure);
  errors->messages.clear();
  opDef::imm_const_arg(P(), IntOf(pcK::std_types.longint_type, 1), Type(pcK::ty_void, nullptr, 0, 3), arg);
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].number, 961);

  // Constants of a given size, and the size of a type as a constant.
  opDef::const_arg(300, pcK::std_types.integer_type, arg);
  EXPECT_EQ(arg.typeClass, ir::tc_int);
  EXPECT_EQ(arg.size, 2);
  opDef::size_const_arg(xiEnv::nullPos, pcK::std_types.longreal_type, arg);
  EXPECT_EQ(arg.size, 4);
  EXPECT_EQ(static_cast<pcK::value_rec*>(arg.val)->get_integer(), 8u);
  EXPECT_THROW(opDef::size_const_arg(xiEnv::nullPos, Type(pcK::ty_array_of, pcK::std_types.longint_type, 0, 3), arg),
               nc::InternalFailure);

  // A constant object whose value is an immediate operand.
  object_rec* k = NewObject(pcK::ob_cons, "K");
  k->type = pcK::std_types.longint_type;
  k->mno = cls.module->mno;
  k->val = nc::New<pcK::node_rec>();
  k->val->mode = pcK::nd_value;
  k->val->val = IntOf(pcK::std_types.longint_type, 99);
  opDef::obj_arg(P(), xiEnv::nullPos, k, 0, arg);
  EXPECT_EQ(arg.kind, ir::pk_intconst);
  EXPECT_EQ(arg.val, k->val->val);
}

TEST_F(ConstTest, StringConstantsAndStringTables) {
  const char text[] = {'o', 'k', '\0', 'x'};
  object_rec* s = opDef::gen_string_const(opAttrs::unit, text);
  EXPECT_EQ(SegmentBytes(s), (Bytes{'o', 'k', 0}));
  EXPECT_EQ(s->mode, pcK::ob_cons);
  EXPECT_EQ(s->type, nullptr);
  EXPECT_EQ(Text(s->name).rfind("$$", 0), 0u);
  const char unterminated[] = {'n', 'o'};
  EXPECT_THROW(opDef::gen_string_const(opAttrs::unit, unterminated), nc::InternalFailure);

  object_rec* table = NewObject(pcK::ob_var, "strings");
  table->xtags |= 0x2000 | 0x20000000;
  table->type = Type(pcK::ty_array, pcK::std_types.longint_type, 2, 3);
  table->mno = cls.module->mno;
  table->host = cls.moduleType;
  table->val = nc::New<pcK::node_rec>();
  table->val->mode = pcK::nd_aggregate;
  pcK::node_rec** tail = &table->val->l;
  for (int i = 0; i < 2; ++i) {
    *tail = nc::New<pcK::node_rec>();
    (*tail)->mode = pcK::nd_value;
    (*tail)->type = JavaStringType(1);
    tail = &(*tail)->next;
  }
  cls.moduleType->members = table;
  EXPECT_EQ(opDef::first_flagged_obj(cls.module->mno), table);
  ir::Arg arg;
  opDef::obj_arg(P(), xiEnv::nullPos, table, opDef::rq_address, arg);
  auto* seg = nc::Guard<RecordedSegment>(opAttrs::find_attr(table->attr, opAttrs::kSegmentAttr));
  ASSERT_EQ(seg->fixups.size(), 2u);
  EXPECT_EQ(seg->fixups[1], (defs_test::RecordedFixup{nullptr, 1, 15, 4}));
  EXPECT_TRUE(Local(arg.index).lflags & ir::lf_pinned);

  table->type->len = 3;
  table->marks &= ~0x10000u;
  table->attr = nullptr;
  EXPECT_THROW(opDef::gen_string_table(table), nc::InternalFailure);
}

TEST_F(ConstTest, ConstantsInDataAreNumberedPerClass) {
  object_rec* d0 = opAttrs::get_float_const(opAttrs::unit, Calc::CalcNewReal(2.5, 8), ir::tc_float, 8);
  object_rec* again = opAttrs::get_float_const(opAttrs::unit, Calc::CalcNewReal(2.5, 8), ir::tc_float, 8);
  object_rec* f1 = opAttrs::get_float_const(opAttrs::unit, Calc::CalcNewReal(2.5, 8), ir::tc_float, 4);
  EXPECT_EQ(Text(d0->name), "R'0");
  EXPECT_EQ(again, d0);
  EXPECT_EQ(Text(f1->name), "R'1");
  EXPECT_EQ(d0->type->mode, pcK::ty_longreal);
  EXPECT_EQ(f1->type->mode, pcK::ty_real);
  EXPECT_EQ(d0->host, cls.moduleType);
  // Zero and negative zero are equal numbers but different data.
  object_rec* zero = opAttrs::get_float_const(opAttrs::unit, Calc::CalcNewReal(0.0, 8), ir::tc_float, 8);
  object_rec* negZero = opAttrs::get_float_const(opAttrs::unit, Calc::CalcNewReal(-0.0, 8), ir::tc_float, 8);
  EXPECT_NE(zero, negZero);
  EXPECT_EQ(opAttrs::get_float_const(opAttrs::unit, Calc::CalcNewReal(-0.0, 8), ir::tc_float, 8), negZero);
  object_rec* nan = opAttrs::get_float_const(opAttrs::unit, Calc::CalcNewReal(std::nan(""), 8), ir::tc_float, 8);
  EXPECT_EQ(opAttrs::get_float_const(opAttrs::unit, Calc::CalcNewReal(std::nan(""), 8), ir::tc_float, 8), nan);
  object_rec* i4 = opAttrs::get_float_const(opAttrs::unit, Calc::CalcNewInt(7, 4), ir::tc_int, 4);
  EXPECT_EQ(opAttrs::get_float_const(opAttrs::unit, Calc::CalcNewInt(7, 4), ir::tc_int, 4), i4);
  EXPECT_NE(opAttrs::get_float_const(opAttrs::unit, Calc::CalcNewInt(7, 4), ir::tc_unsigned, 4), i4);

  // The next class of the same compilation gets constants of its own: its
  // object file must define them.
  model_test::JavaClass other = defs_test::AddClass("pkg/Other");
  opAttrs::unit.module_no = other.module->mno;
  opAttrs::unit.module_obj = other.module;
  object_rec* d0other = opAttrs::get_float_const(opAttrs::unit, Calc::CalcNewReal(2.5, 8), ir::tc_float, 8);
  EXPECT_NE(d0other, d0);
  EXPECT_EQ(d0other->mno, other.module->mno);
  EXPECT_EQ(d0other->host, other.moduleType);
  EXPECT_NE(Text(d0other->name), Text(d0->name));
  EXPECT_EQ(opAttrs::get_float_const(opAttrs::unit, Calc::CalcNewReal(2.5, 8), ir::tc_float, 8), d0other);

  opDef::exi(opAttrs::unit);
  opDef::ini(opAttrs::unit);
  opAttrs::unit.module_no = cls.module->mno;
  opAttrs::unit.module_obj = cls.module;
  EXPECT_EQ(Text(opAttrs::get_float_const(opAttrs::unit, Calc::CalcNewReal(9.0, 8), ir::tc_float, 8)->name), "R'0");
}

}  // namespace
