// Field layout, generated objects, standard types by class and size, and
// the queries the emission side asks.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/tests/DefsFixture.h"

namespace {

using defs_test::DefsTest;
using defs_test::Text;
using model_test::NewObject;
using opAttrs::LayoutElemRec;
using pcK::object_rec;
using pcK::struct_rec;

struct Placed {
  std::int32_t align, size, offset;
  bool operator==(const Placed&) const = default;
};

void PrintTo(const Placed& p, std::ostream* os) { *os << "(" << p.align << "," << p.size << ")@" << p.offset; }

// Lays out (align, size) pairs from `offset`; the elements in the order the
// array comes back, and the offset reached.
std::vector<Placed> Layout(std::int32_t& offset, const std::vector<std::pair<int, int>>& elems) {
  std::vector<LayoutElemRec> storage;
  for (auto [a, s] : elems) storage.push_back({a, s, 123});
  std::vector<LayoutElemRec*> refs;
  for (LayoutElemRec& e : storage) refs.push_back(&e);
  opAttrs::layout_fields(offset, refs);
  std::vector<Placed> out;
  for (LayoutElemRec* e : refs) out.push_back({e->align, e->size, e->offset});
  return out;
}

TEST(opAttrsLayout, FieldsAreLaidOutLargestFirstFillingHoles) {
  struct Case {
    const char* name;
    std::int32_t from;
    std::vector<std::pair<int, int>> elems;
    std::vector<Placed> placed;
    std::int32_t end;
  } cases[] = {
      {"from 0", 0, {{1, 1}, {8, 8}, {4, 4}, {2, 2}}, {{8, 8, 0}, {4, 4, 8}, {2, 2, 12}, {1, 1, 14}}, 15},
      {"int fills the hole at 4", 4, {{8, 8}, {4, 4}, {2, 2}, {1, 1}},
       {{4, 4, 4}, {8, 8, 8}, {2, 2, 16}, {1, 1, 18}}, 19},
      {"from 1", 1, {{4, 4}, {2, 2}, {1, 1}}, {{1, 1, 1}, {2, 2, 2}, {4, 4, 4}}, 8},
      {"padding before a fitting element", 1, {{8, 8}, {4, 4}}, {{4, 4, 4}, {8, 8, 8}}, 16},
      {"nothing fits the hole", 4, {{8, 8}, {8, 8}}, {{8, 8, 8}, {8, 8, 16}}, 24},
      {"no final padding", 0, {{4, 4}, {1, 1}}, {{4, 4, 0}, {1, 1, 4}}, 5},
      {"a size-0 element", 2, {{4, 4}, {1, 0}}, {{1, 0, 2}, {4, 4, 4}}, 8},
      {"no elements", 3, {}, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t offset = c.from;
    EXPECT_EQ(Layout(offset, c.elems), c.placed);
    EXPECT_EQ(offset, c.end);
  }
}

TEST(opAttrsLayout, EqualElementsKeepTheirOrder) {
  std::vector<LayoutElemRec> e = {{4, 4, -1}, {2, 2, -1}, {4, 4, -1}, {2, 2, -1}};
  std::vector<LayoutElemRec*> refs = {&e[0], &e[1], &e[2], &e[3]};
  std::int32_t offset = 0;
  opAttrs::layout_fields(offset, refs);
  EXPECT_EQ(refs, (std::vector<LayoutElemRec*>{&e[0], &e[2], &e[1], &e[3]}));
  EXPECT_EQ(e[0].offset, 0);
  EXPECT_EQ(e[2].offset, 4);
  EXPECT_EQ(e[1].offset, 8);
  EXPECT_EQ(e[3].offset, 10);
}

TEST(opAttrsLayout, AlignmentsAboveEightAreRefused) {
  // The hole filling aligns to at most 8; a larger alignment would never end it.
  std::vector<LayoutElemRec> e = {{16, 16, -1}};
  std::vector<LayoutElemRec*> refs = {&e[0]};
  std::int32_t offset = 4;
  EXPECT_THROW(opAttrs::layout_fields(offset, refs), nc::InternalFailure);
  e[0].align = 0;
  EXPECT_THROW(opAttrs::layout_fields(offset, refs), nc::InternalFailure);
}

TEST(opAttrsLayout, AlignmentArithmetic) {
  struct Case {
    std::int32_t x, a, up, gap;
  } cases[] = {{5, 4, 8, 3}, {8, 4, 8, 0}, {-3, 4, 0, 3}, {0, 8, 0, 0}, {7, 1, 7, 0}, {-8, 8, -8, 0}, {9, 16, 16, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.a);
    EXPECT_EQ(opAttrs::align_up(c.x, c.a), c.up);
    EXPECT_EQ(opAttrs::align_gap(c.x, c.a), c.gap);
  }
  EXPECT_THROW(opAttrs::align_up(3, 0), nc::InternalFailure);
  EXPECT_THROW(opAttrs::align_gap(3, -4), nc::InternalFailure);
  const std::int32_t table[] = {8, 1, 2, 1, 4, 1, 2, 1};
  for (std::int32_t x = 0; x < 16; ++x) EXPECT_EQ(opAttrs::align_of_offset(x), table[x % 8]) << x;
  EXPECT_EQ(opAttrs::align_of_offset(-4), 4);
}

TEST_F(DefsTest, GeneratedObjectsAreNamedReproducibly) {
  model_test::JavaClass cls = model_test::MakeClass("pkg/Gen");
  cls.moduleType->mno = 5;
  object_rec* proc = NewObject(pcK::ob_proc, "m");
  proc->lev = 1;
  struct_rec* scope = pcK::NewStruct(pcK::ty_proctype);
  scope->obj = proc;
  scope->mno = 5;

  object_rec* a = opAttrs::new_gen_obj(opAttrs::unit, nullptr, nullptr, cls.moduleType, pcK::ob_cons, true);
  object_rec* b = opAttrs::new_gen_obj(opAttrs::unit, nc::StrOf(""), nullptr, scope, pcK::ob_var, true);
  object_rec* c = opAttrs::make_obj(nc::StrOf("named"), pcK::std_types.longint_type, nullptr, pcK::ob_var, true);
  EXPECT_EQ(Text(a->name), "$$00000000");
  EXPECT_EQ(Text(b->name), "$$00000001");
  EXPECT_EQ(Text(c->name), "named");
  EXPECT_EQ(opAttrs::unit.gen_objects, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->mno, 5);
  EXPECT_EQ(a->lev, 0);
  EXPECT_EQ(a->tags, pcK::tag_exported);  // exported: a member of a module
  EXPECT_EQ(b->lev, 2);                   // inside a procedure of level 1
  EXPECT_EQ(b->tags, 0u);
  EXPECT_EQ(c->mno, 0);
  EXPECT_EQ(c->lev, 0);
  EXPECT_EQ(c->tags, 0u);
  EXPECT_EQ(a->memberNo, -1);
  EXPECT_TRUE(a->pos.PosLineIsNull());
  EXPECT_EQ(c->type, pcK::std_types.longint_type);

  // A new compilation numbers them from the start again.
  opStd::Exi(opAttrs::unit);
  defs_test::StartCompilation();
  EXPECT_EQ(Text(opAttrs::make_obj(nullptr, nullptr, nullptr, pcK::ob_var, false)->name), "$$00000000");
  EXPECT_EQ(Text(opAttrs::make_name(nc::Chars("R'%d"), nc::Args{12})), "R'12");
}

TEST_F(DefsTest, ByteArrayObjectsHaveNoHeader) {
  model_test::JavaClass cls = model_test::MakeClass("pkg/Arr");
  opAttrs::unit.module_obj = cls.module;
  object_rec* o = opAttrs::new_array_obj(opAttrs::unit, nc::Chars("table"), pcK::ob_cons, 12);
  EXPECT_EQ(Text(o->name), "table");
  EXPECT_EQ(o->host, cls.moduleType);
  EXPECT_EQ(o->type->mode, pcK::ty_array);
  EXPECT_EQ(o->type->len, 12);
  EXPECT_EQ(o->type->base->mode, pcK::ty_shortcard);
  EXPECT_EQ(opAttrs::type_extra_size(o->type), 0);
  EXPECT_EQ(opAttrs::unit.gen_objects, o);
}

TEST_F(DefsTest, StandardTypesByClassAndSize) {
  opAttrs::unit.module_no = 3;
  struct Row {
    std::uint8_t cls, size, mode;
  } rows[] = {{2, 1, pcK::ty_shortint},  {2, 2, pcK::ty_integer},   {2, 4, pcK::ty_longint},
              {3, 1, pcK::ty_shortcard}, {3, 2, pcK::ty_cardinal},  {3, 4, pcK::ty_longcard},
              {4, 4, pcK::ty_real},      {4, 8, pcK::ty_longreal},  {4, 10, pcK::ty_ld_real},
              {4, 12, pcK::ty_ld_real}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << int(r.cls) << " " << int(r.size));
    struct_rec* t = opAttrs::int_type_of(opAttrs::unit, r.cls, r.size);
    EXPECT_EQ(t->mode, r.mode);
    EXPECT_EQ(t->mno, 3);
    EXPECT_EQ(opAttrs::int_type_of(opAttrs::unit, r.cls, r.size), t);  // made once
  }
  EXPECT_TRUE(errors->messages.empty());
  struct_rec* int4 = opAttrs::int_type_of(opAttrs::unit, 2, 4);
  for (auto [cls, size] : {std::pair<int, int>{3, 8}, {2, 8}, {6, 4}, {1, 0}}) {
    SCOPED_TRACE(testing::Message() << cls << " " << size);
    errors->messages.clear();
    EXPECT_EQ(opAttrs::int_type_of(opAttrs::unit, static_cast<std::uint8_t>(cls), static_cast<std::uint8_t>(size)), int4);
    ASSERT_EQ(errors->messages.size(), 1u);
    EXPECT_EQ(errors->messages[0].kind, 'f');
    EXPECT_EQ(errors->messages[0].number, 960);
  }
  opStd::Exi(opAttrs::unit);
  defs_test::StartCompilation();
  EXPECT_NE(opAttrs::int_type_of(opAttrs::unit, 2, 4), int4);  // made again after a reset
}

TEST_F(DefsTest, SetTablesAreTheRuntimeMaskTables) {
  EXPECT_EQ(Text(opAttrs::get_set_table(opAttrs::unit, ir::o_incl)->name), "V2U_INCLs");
  EXPECT_EQ(Text(opAttrs::get_set_table(opAttrs::unit, ir::o_excl)->name), "V2U_EXCLs");
  EXPECT_EQ(Text(opAttrs::get_set_table(opAttrs::unit, ir::o_loset)->name), "V2U_LOSETs");
  EXPECT_EQ(Text(opAttrs::get_set_table(opAttrs::unit, ir::o_hiset)->name), "V2U_HISETs");
  EXPECT_THROW(opAttrs::get_set_table(opAttrs::unit, ir::o_add), nc::InternalFailure);
}

TEST_F(DefsTest, ExtraSizesOfStaticData) {
  auto type = [](std::uint8_t mode, std::uint8_t lang) {
    struct_rec* t = pcK::NewStruct(mode);
    t->lang = lang;
    return t;
  };
  struct Row {
    const char* name;
    std::uint8_t objMode;
    std::uint32_t xtags;
    struct_rec* t;
    std::int32_t typeExtra, offset, size;
  } rows[] = {
      {"static Java array", pcK::ob_var, 0, type(pcK::ty_array, 3), 24, 8, 24},
      {"open array", pcK::ob_var, 0, type(pcK::ty_array_of, 0), 24, 8, 24},
      {"record", pcK::ob_var, 0, type(pcK::ty_record, 4), 8, 8, 8},
      {"string", pcK::ob_var, 0, type(pcK::ty_SS, 3), 0, 8, 0},
      {"plain data", pcK::ob_var, 0, type(pcK::ty_array, 2), 0, 0, 0},
      {"scalar", pcK::ob_var, 0, type(pcK::ty_longint, 3), 0, 0, 0},
      {"constant", pcK::ob_cons, 0, type(pcK::ty_array, 3), 24, 0, 0},
      {"front-end constant", pcK::ob_cons, 0x2000, type(pcK::ty_array, 3), 24, 8, 24},
      {"string table", pcK::ob_var, 0x2000 | 0x20000000, type(pcK::ty_array, 3), 24, 0, 0},
      {"procedure", pcK::ob_proc, 0, type(pcK::ty_record, 3), 8, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    object_rec* o = NewObject(r.objMode, "o");
    o->xtags = r.xtags;
    o->type = r.t;
    EXPECT_EQ(opAttrs::type_extra_size(r.t), r.typeExtra);
    EXPECT_EQ(opAttrs::obj_extra_offset(o), r.offset);
    EXPECT_EQ(opAttrs::obj_extra_size(o), r.size);
  }
}

TEST_F(DefsTest, ObjectsInMemory) {
  opAttrs::unit.module_no = 4;
  auto obj = [](std::uint8_t mode, std::int32_t mno, std::uint64_t typeFlags) {
    object_rec* o = NewObject(mode, "o");
    o->mno = mno;
    o->type = pcK::NewStruct(pcK::ty_proctype);
    o->type->flags = typeFlags;
    return o;
  };
  EXPECT_TRUE(opAttrs::obj_in_memory(opAttrs::unit, obj(pcK::ob_var, 5, 0)));
  EXPECT_TRUE(opAttrs::obj_in_memory(opAttrs::unit, obj(pcK::ob_eproc, 4, 0)));
  EXPECT_FALSE(opAttrs::obj_in_memory(opAttrs::unit, obj(pcK::ob_proc, 4, 0)));
  EXPECT_TRUE(opAttrs::obj_in_memory(opAttrs::unit, obj(pcK::ob_xproc, 4, 0x4000)));
  EXPECT_FALSE(opAttrs::obj_in_memory(opAttrs::unit, obj(pcK::ob_var, 4, 0x4000)));
  EXPECT_THROW(opAttrs::obj_in_memory(opAttrs::unit, nullptr), nc::InternalFailure);
}

// A Java string constant as the front end makes it: an array of UTF-16
// units of the string's length.
struct StringConst {
  struct_rec* type;
  pcK::value_rec* value;
};

StringConst MakeString(const std::vector<std::uint8_t>& utf8, std::int32_t units) {
  struct_rec* t = pcK::NewStruct(pcK::ty_array);
  t->base = pcK::std_types.uchar_type;
  t->len = units;
  pcK::value_rec* v = pcK::value->new_value(xiEnv::nullPos, t);
  v->set_utf8(utf8, static_cast<std::int32_t>(utf8.size()));
  return {t, v};
}

StringConst Ascii(const std::string& s) {
  return MakeString(std::vector<std::uint8_t>(s.begin(), s.end()), static_cast<std::int32_t>(s.size()));
}

TEST_F(DefsTest, SumOfElementsIsTheJavaHashOfEveryLiteral) {
  StringConst abc = Ascii("abc");
  EXPECT_EQ(opAttrs::sum_const_elems(abc.value, abc.type), 96354);
  StringConst none = Ascii("");
  EXPECT_EQ(opAttrs::sum_const_elems(none.value, none.type), 0);

  // Every string constant of the fixture classes and the example program,
  // with String.hashCode() as the JVM computes it.
  std::ifstream in(std::string(NC_CODEGEN_ORACLE_DIR) + "/strings.txt");
  ASSERT_TRUE(in) << "the oracle's string table is missing";
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::int32_t hash = 0, length = 0;
    std::string hex;
    fields >> hash >> length >> hex;
    ASSERT_EQ(hex[0], 'x') << line;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 1; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    StringConst s = MakeString(bytes, length);
    EXPECT_EQ(opAttrs::sum_const_elems(s.value, s.type), hash) << line;
    ++count;
  }
  EXPECT_GE(count, 15);
}

TEST_F(DefsTest, StringCharactersAreCopiedAsUnits) {
  StringConst s = MakeString({'a', 0xC3, 0xA9, 'b', 0xE4, 0xB8, 0xAD}, 4);
  std::uint16_t dest[4] = {};
  opAttrs::copy_string_chars(dest, s.value, s.type, 0, 4);
  EXPECT_EQ(std::vector<std::uint16_t>(dest, dest + 4), (std::vector<std::uint16_t>{'a', 0xE9, 'b', 0x4E2D}));
  std::uint16_t two[2] = {};
  opAttrs::copy_string_chars(two, s.value, s.type, 2, 2);
  EXPECT_EQ(two[0], 'b');
  EXPECT_THROW(opAttrs::copy_string_chars(two, s.value, s.type, 3, 2), nc::InternalFailure);  // past the end
  EXPECT_THROW(opAttrs::copy_string_chars(two, s.value, s.type, 0, 3), nc::InternalFailure);  // dest too short
}

}  // namespace
