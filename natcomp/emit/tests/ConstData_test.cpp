// Constant data written by the code generator through the object module:
// the assembler-text form, assembled by `as --32`, holds exactly the bytes
// of the binary form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/tests/DefsFixture.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/tests/TestSegment.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/emit/Options.h"
#include "natcomp/emit/tests/EmitTestEnv.h"
#include "natcomp/model/pcNum.h"
#include "testsupport/TestSupport.h"

namespace {

using model_test::IntOf;
using pcK::object_rec;
using pcK::struct_rec;
using pcK::value_rec;

using defs_test::Units;

struct_rec* Type(std::uint8_t mode, struct_rec* base, std::int32_t len, std::uint8_t lang) {
  return defs_test::TypeOf(mode, base, len, lang);
}

value_rec* Array(std::initializer_list<value_rec*> elems) {
  auto* a = nc::New<pcNum::array_value>();
  a->elems = elems;
  return a;
}

struct Datum {
  const char* name;
  value_rec* v;
  struct_rec* t;
  bool escapes;
};

// A string of 1-byte characters (ty_SS) of the text's length.
Datum SS(const char* name, const std::u16string& text, bool escapes) {
  return {name, Units(text), Type(pcK::ty_SS, pcK::std_types.char_type, static_cast<std::int32_t>(text.size()), 3), escapes};
}

class ConstDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    defs_test::FreshEnvironment();
    opTune_I::Init();
    CodeDef::InitModule();
    Calc::InitConstants();
    opAttrs::target.option_word = 0;
    opDef::ini(opAttrs::unit);
    savedMods = pcK::mods;
    cls = defs_test::AddClass("pkg/Data");
    opAttrs::unit.module_no = cls.module->mno;
    opAttrs::unit.module_obj = cls.module;
  }
  void TearDown() override {
    opAttrs::target.option_word = 0;
    opDef::exi(opAttrs::unit);
    pcK::mods = savedMods;
    pcK::mod_cnt = static_cast<std::int32_t>(savedMods.size());
  }

  // Every datum written into one segment of the given form.
  CodeDef::segm_desc* WriteAll(const std::vector<Datum>& data, bool text) {
    opAttrs::target.option_word = text ? std::uint32_t{Options::kGenAsm} : 0u;
    CodeDef::segm_desc* seg = nullptr;
    CodeDef::NewSegment(seg);
    std::int32_t size = 0;
    for (const Datum& d : data) {
      SCOPED_TRACE(d.name);
      std::int32_t before = size;
      std::int32_t at = opDef::gen_const_data(*seg, d.v, d.t, d.escapes, size);
      EXPECT_GE(at, before);
    }
    if (!text) {
      EXPECT_EQ(seg->length, size);
    }
    opAttrs::target.option_word = 0;
    return seg;
  }

  model_test::JavaClass cls{};
  std::vector<object_rec*> savedMods;
};

bool Shell(const std::string& command) { return testsupport::Run(command + " 2>/dev/null").status == 0; }

// The text segment, assembled by `as --32`, holds exactly the bytes.
void ExpectAssemblesTo(CodeDef::segm_desc* text, const std::vector<std::uint8_t>& bytes) {
  ASSERT_TRUE(Shell("as --version >/dev/null")) << "as is missing";
  testsupport::TempDir tmp("nc_constdata_");
  std::string dir = tmp.str();
  {
    std::ofstream s(dir + "/data.s");
    s << "        .data\n";
    for (int i = 0; i < text->length; ++i) s << text->Line(i) << "\n";
  }
  ASSERT_TRUE(Shell("as --32 -o " + dir + "/data.o " + dir + "/data.s"));
  ASSERT_TRUE(Shell("objcopy -O binary --only-section=.data " + dir + "/data.o " + dir + "/data.bin"));
  EXPECT_EQ(testsupport::ReadBytes(dir + "/data.bin"), bytes);
}

TEST_F(ConstDataTest, TextFormAssemblesToTheBinaryBytes) {
  model_test::JavaClass recCls = defs_test::AddClass("pkg/Pair");
  for (const char* name : {"second", "first"}) {
    object_rec* f = model_test::NewObject(pcK::ob_field, name);
    f->type = name[0] == 'f' ? pcK::std_types.longlongint_type : pcK::std_types.shortint_type;
    f->host = recCls.record;
    f->next = recCls.record->members;
    recCls.record->members = f;
  }
  model_test::JavaClass plainCls = defs_test::AddClass("pkg/Plain");
  plainCls.record->lang = 2;
  object_rec* only = model_test::NewObject(pcK::ob_field, "only");
  only->type = pcK::std_types.integer_type;
  only->host = plainCls.record;
  plainCls.record->members = only;

  std::vector<Datum> data = {
      {"byte", IntOf(pcK::std_types.shortint_type, -2), pcK::std_types.shortint_type, false},
      {"short", IntOf(pcK::std_types.integer_type, -300), pcK::std_types.integer_type, false},
      {"char", IntOf(pcK::std_types.uchar_type, 0xFFFF), pcK::std_types.uchar_type, false},
      {"int", IntOf(pcK::std_types.longint_type, -123456789), pcK::std_types.longint_type, false},
      {"long", IntOf(pcK::std_types.longlongint_type, -0x1122334455667788), pcK::std_types.longlongint_type, false},
      {"untyped", IntOf(pcK::std_types.ZZ_type, -3), pcK::std_types.ZZ_type, false},
      {"float", Calc::CalcNewReal(0.1, 4), pcK::std_types.real_type, false},
      {"double", Calc::CalcNewReal(-1e300, 8), pcK::std_types.longreal_type, false},
      {"double NaN", Calc::CalcNewReal(std::nan(""), 8), pcK::std_types.longreal_type, false},
      SS("string", u"say \"hi\"\\\x01\x7f", false),
      SS("escaped string", u"\\t\\x41\\101\\377z\\", true),
      {"character array", Units(u"chars"), Type(pcK::ty_array, pcK::std_types.char_type, 5, 3), false},
      {"Java int array", Array({IntOf(pcK::std_types.longint_type, 1), IntOf(pcK::std_types.longint_type, -1)}),
       Type(pcK::ty_array, pcK::std_types.longint_type, 2, 3), false},
      {"Java string", Units(u"\u00e9t\u00e9"), Type(pcK::ty_array, pcK::std_types.uchar_type, 3, 3), false},
      {"plain bytes", Array({IntOf(pcK::std_types.shortcard_type, 0xAB), IntOf(pcK::std_types.shortcard_type, 0xCD)}),
       Type(pcK::ty_array, pcK::std_types.shortcard_type, 2, 2), false},
      {"record with header", Array({IntOf(pcK::std_types.longlongint_type, 5), IntOf(pcK::std_types.shortint_type, 6)}), recCls.record,
       false},
      {"record without header", Array({IntOf(pcK::std_types.integer_type, 7)}), plainCls.record, false},
  };
  CodeDef::segm_desc* bin = WriteAll(data, false);
  CodeDef::segm_desc* text = WriteAll(data, true);
  std::vector<std::uint8_t> bytes(bin->Bytes().begin(), bin->Bytes().end());
  // The Java int array starts with the header word 0x02014000 and a nil word.
  const std::vector<std::uint8_t> header = {0x00, 0x40, 0x01, 0x02, 0, 0, 0, 0};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), header.begin(), header.end()), bytes.end());

  ExpectAssemblesTo(text, bytes);
}

TEST_F(ConstDataTest, PlacedConstantsAreSharedByTheirBytes) {
  ir::Proc proc;
  opCode::ClassGeneration generation{&opAttrs::unit};
  opTrans::Begin(proc, generation);
  ControlGraph::NewGraph(proc);
  ir::NewLocals(proc);
  struct_rec* t = Type(pcK::ty_array, pcK::std_types.uchar_type, 2, 3);
  opDef::DATUM_REC* a = opDef::const_datum(&proc, nullptr, Units(u"ab"), t, false, true);
  opDef::DATUM_REC* b = opDef::const_datum(&proc, nullptr, Units(u"ab"), t, false, false);
  opDef::DATUM_REC* c = opDef::const_datum(&proc, nullptr, Units(u"ba"), t, false, false);
  EXPECT_EQ(a->obj, b->obj);
  EXPECT_NE(a->obj, c->obj);
  EXPECT_EQ(CodeDef::GetObjectSegment(a->obj)->length, 24 + 4);
  EXPECT_EQ(a->offset, 8);
}

// Constants referenced by the code (x87 operands, multiply and divide by a
// constant) get their data object through the code generator's constant
// cache: equal constants share one object, written once.
TEST_F(ConstDataTest, ConstantsOfTheCodeAreWrittenOncePerValue) {
  opAttrs::target.option_word = 0;
  CodeDef::segm_desc* code = nullptr;
  CodeDef::NewSegment(code);
  Emit::SelfRec& emitter = *EmitBin::InitOutput(&opAttrs::unit);
  object_rec* x = EmitBin::RealConstObject(emitter, Calc::CalcNewReal(2.5, 8), 8);
  object_rec* y = EmitBin::RealConstObject(emitter, Calc::CalcNewReal(2.5, 8), 8);
  object_rec* z = EmitBin::RealConstObject(emitter, Calc::CalcNewReal(2.5, 4), 4);
  object_rec* ext = EmitBin::RealConstObject(emitter, Calc::CalcNewReal(-1.5, 8), 10);
  object_rec* i = EmitBin::IntConstObject(emitter, 1000, 4);
  EXPECT_EQ(x, y);
  EXPECT_NE(x, z);
  EXPECT_EQ(i, EmitBin::IntConstObject(emitter, 1000, 4));
  EXPECT_EQ(code->length, 0);  // each constant has a segment of its own
  auto bytes = [](object_rec* o) {
    CodeDef::segm_desc* seg = CodeDef::GetObjectSegment(o);
    return std::vector<std::uint8_t>(seg->Bytes().begin(), seg->Bytes().end());
  };
  double d = 2.5;
  std::vector<std::uint8_t> expected(8);
  std::memcpy(expected.data(), &d, 8);
  EXPECT_EQ(bytes(x), expected);
  EXPECT_EQ(bytes(z).size(), 4u);
  EXPECT_EQ(bytes(i), (std::vector<std::uint8_t>{0xE8, 0x03, 0, 0}));
  // The extended size holds the 80-bit form the x87 loads, padded to 12.
  std::vector<std::uint8_t> e = bytes(ext);
  ASSERT_EQ(e.size(), 12u);
  long double back = 0;
  std::memcpy(&back, e.data(), 10);
  EXPECT_EQ(back, -1.5L);
}

TEST_F(ConstDataTest, ConstantValuesAssembleToTheirBinaryBytes) {
  auto write = [](bool text) {
    opAttrs::target.option_word = text ? std::uint32_t{Options::kGenAsm} : 0u;
    CodeDef::segm_desc* seg = nullptr;
    CodeDef::NewSegment(seg);
    test_segment::Set(seg);
    test_segment::GenConstValue(IntOf(pcK::std_types.longlongint_type, -2), ir::tc_int, 8);
    test_segment::GenConstValue(IntOf(pcK::std_types.longint_type, -7), ir::tc_int, 2);
    test_segment::GenConstValue(IntOf(pcK::std_types.longint_type, 0xABCD), ir::tc_unsigned, 2);
    test_segment::GenConstValue(IntOf(pcK::std_types.ZZ_type, 200), ir::tc_zz, 1);
    test_segment::GenConstValue(Calc::CalcZero(), ir::tc_ref, 4);
    test_segment::put_nil_value();
    test_segment::Set(nullptr);
    opAttrs::target.option_word = 0;
    return seg;
  };
  CodeDef::segm_desc* bin = write(false);
  CodeDef::segm_desc* text = write(true);
  std::vector<std::uint8_t> bytes(bin->Bytes().begin(), bin->Bytes().end());
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF9, 0xFF, 0xCD, 0xAB,
                                              200, 0, 0, 0, 0, 0, 0, 0, 0}));
  ExpectAssemblesTo(text, bytes);
}

TEST(ConstValues, SizesOfConstantValues) {
  defs_test::RecordingErrors* errors = defs_test::FreshEnvironment();
  CodeDef::InitModule();
  opAttrs::target.option_word = 0;
  CodeDef::Init();
  CodeDef::segm_desc* seg = nullptr;
  CodeDef::NewSegment(seg);
  test_segment::Set(seg);
  test_segment::GenConstValue(IntOf(pcK::std_types.longlongint_type, -2), ir::tc_int, 8);
  test_segment::GenConstValue(IntOf(pcK::std_types.longint_type, 0x1234), ir::tc_unsigned, 2);
  test_segment::put_nil_value();
  test_segment::GenConstValue(IntOf(pcK::std_types.longint_type, 1), ir::tc_int, 3);
  EXPECT_EQ(std::vector<std::uint8_t>(seg->Bytes().begin(), seg->Bytes().end()),
            (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0, 0, 0, 0}));
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].kind, 'f');
  EXPECT_EQ(errors->messages[0].number, 960);
  test_segment::Set(nullptr);
}

}  // namespace
