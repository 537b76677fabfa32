// Attribute lists, the symbol-file attribute chain through the real
// symbol-file stream, external names and the export decisions.
#include "natcomp/codegen/opAttrs.h"

#include <gtest/gtest.h>

#include <vector>

#include "natcomp/codegen/ClassGeneration.h"
#include "natcomp/codegen/tests/DefsFixture.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcO.h"

namespace {

using defs_test::DefsTest;
using defs_test::Text;
using model_test::NewObject;
using pcK::object_rec;

using Bytes = std::vector<std::uint8_t>;

Bytes Written(object_rec* o) {
  xiFiles::ByteArrayFileDesc* out = xiFiles::symManager->NewByteArrayFile(64);
  opAttrs::write_obj_attrs(out, o);
  return Bytes(out->bytes.begin(), out->bytes.begin() + out->length);
}

// A symbol file reading the bytes from memory.
xiFiles::SymFileDesc* Reader(const Bytes& bytes) {
  pcO::RamFileDesc* file = pcO::NewRamSymFile();
  file->data = bytes;
  file->length = static_cast<std::int32_t>(bytes.size());
  file->hasData = true;
  return pcO::OpenRamForRead(file);
}

std::int32_t ReadInt(xiFiles::SymFileDesc* in) {
  std::int32_t k = 0;
  in->ReadInt(k);
  return k;
}

opAttrs::attr_ext_rec* Plain() { return nc::New<opAttrs::attr_ext_rec>(); }

// A module object entered in the module table, so that objects of its
// number find it; removed again by the fixture.
class ModuleTableTest : public DefsTest {
protected:
  object_rec* AddModule(const char* name) {
    object_rec* m = NewObject(pcK::ob_module, name);
    m->mno = static_cast<std::int32_t>(pcK::mods.size());
    pcK::mods.push_back(m);
    pcK::mod_cnt = static_cast<std::int32_t>(pcK::mods.size());
    return m;
  }
  object_rec* MemberOf(object_rec* module, std::uint8_t mode, const char* name) {
    object_rec* o = NewObject(mode, name);
    o->mno = module->mno;
    return o;
  }
  void SetUp() override {
    DefsTest::SetUp();
    savedMods = pcK::mods;
    savedCount = pcK::mod_cnt;
  }
  void TearDown() override {
    pcK::mods = savedMods;
    pcK::mod_cnt = savedCount;
    DefsTest::TearDown();
  }
  std::vector<object_rec*> savedMods;
  std::int32_t savedCount = 0;
};

TEST_F(DefsTest, AttributeListsHoldOneAttributeOfEachKindNewestFirst) {
  object_rec* o = NewObject(pcK::ob_var, "v");
  auto* a = Plain();
  auto* b = Plain();
  opAttrs::put_obj_attr(o, a, 0x54);
  opAttrs::put_obj_attr(o, b, 0x57);
  EXPECT_EQ(o->attr, b);
  EXPECT_EQ(opAttrs::find_attr(o->attr, 0x54), a);
  EXPECT_THROW(opAttrs::put_obj_attr(o, Plain(), 0x54), nc::InternalFailure);
  opAttrs::del_attr(o->attr, 0x54);
  EXPECT_EQ(opAttrs::find_attr(o->attr, 0x54), nullptr);
  opAttrs::del_attr(o->attr, 0x01);  // none: nothing happens
  EXPECT_EQ(o->attr, b);
  EXPECT_TRUE(opAttrs::has_obj_attrs(o));
  // A list whose head is no attribute of the code generator.
  object_rec* foreign = NewObject(pcK::ob_var, "f");
  foreign->attr = nc::New<pcK::bext_rec>();
  EXPECT_THROW(opAttrs::put_obj_attr(foreign, Plain(), 0x54), nc::InternalFailure);
}

TEST_F(DefsTest, SizeAttribute) {
  object_rec* o = NewObject(pcK::ob_var, "v");
  EXPECT_EQ(opAttrs::get_size_attr(o), -32767);
  opAttrs::set_size_attr(o, 0);
  EXPECT_EQ(opAttrs::get_size_attr(o), 0);
  EXPECT_THROW(opAttrs::set_size_attr(o, 4), nc::InternalFailure);
  object_rec* odd = NewObject(pcK::ob_var, "odd");
  opAttrs::put_obj_attr(odd, Plain(), opAttrs::kSizeAttr);
  EXPECT_THROW(opAttrs::get_size_attr(odd), nc::InternalFailure);
}

TEST_F(DefsTest, SymbolFileChainsAreWrittenInListOrder) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> kinds;  // attributes in the order they are put (oldest first)
    const char* extName;              // for kind 0x0B
    Bytes written;
    Bytes afterStrip;
  };
  const Case cases[] = {
      {"no attributes", {}, nullptr, {0xC0}, {0xC0}},
      {"module object", {0x54, 0x0B}, "abc", {0xCB, 'a', 'b', 'c', 0, 0x54, 0xC0, 0xC0},
       {0xCB, 'a', 'b', 'c', 0, 0x54, 0xC0, 0xC0}},
      {"segment only", {0x57}, nullptr, {0xC0}, {0xC0}},
      {"mixed list", {0x0B, 0x01, 0x54, 0x53}, "m", {0x54, 0xC0, 0xCB, 'm', 0, 0xC0},
       {0xCB, 'm', 0, 0x54, 0xC0, 0xC0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    object_rec* o = NewObject(pcK::ob_module, "M");
    for (std::uint8_t k : c.kinds) {
      if (k == 0x0B) opAttrs::set_ext_name(o, c.extName);
      else if (k == 0x01) opAttrs::new_inf_attr(o, -1, k, 6, 0, 0, 0);
      else opAttrs::put_obj_attr(o, Plain(), k);
    }
    EXPECT_EQ(Written(o), c.written);
    opAttrs::strip_attrs(o);
    EXPECT_EQ(Written(o), c.afterStrip);
    if (c.kinds == std::vector<std::uint8_t>{0x57}) {
      EXPECT_EQ(o->attr, nullptr);
    }
  }
}

TEST_F(DefsTest, StripKeepsNameReservedAndExportedInThatOrder) {
  object_rec* o = NewObject(pcK::ob_module, "M");
  opAttrs::put_obj_attr(o, Plain(), opAttrs::kExportedAttr);
  opAttrs::put_obj_attr(o, Plain(), opAttrs::kReservedAttr);
  opAttrs::new_inf_attr(o, -1, opAttrs::kInfoAttr, 6, 1, 0, 0);
  opAttrs::set_ext_name(o, "n");
  opAttrs::strip_attrs(o);
  std::vector<std::uint8_t> kinds;
  for (pcK::bext_rec* p = o->attr; p != nullptr; p = p->next) kinds.push_back(nc::Guard<opAttrs::attr_ext_rec>(p)->kind);
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{0x0B, 0x67, 0x54}));
  // Two external names on one list (a kind put by hand) cannot be kept both.
  object_rec* twice = NewObject(pcK::ob_module, "T");
  opAttrs::set_ext_name(twice, "a");
  auto* second = nc::New<opAttrs::name_ext_rec>();
  second->name = nc::StrOf("b");
  opAttrs::put_obj_attr(twice, second, 0x40);
  EXPECT_THROW(opAttrs::strip_attrs(twice), nc::InternalFailure);
}

TEST_F(DefsTest, ChainsComeBackFromTheSymbolFile) {
  object_rec* o = NewObject(pcK::ob_module, "M");
  opAttrs::put_obj_attr(o, Plain(), opAttrs::kExportedAttr);
  opAttrs::set_ext_name(o, "abc");
  Bytes bytes = Written(o);
  bytes.push_back(0xC5);  // a sentinel after the chain

  object_rec* back = NewObject(pcK::ob_module, "M");
  xiFiles::SymFileDesc* in = Reader(bytes);
  opAttrs::read_obj_attrs(in, back, opAttrs::kGeneratorKind);
  EXPECT_EQ(Text(nc::Guard<opAttrs::name_ext_rec>(opAttrs::find_attr(back->attr, 0x0B))->name), "abc");
  EXPECT_TRUE(opAttrs::is_exported(back));
  EXPECT_EQ(ReadInt(in), 5);  // the reader stopped right after the chain

  xiFiles::SymFileDesc* skipped = Reader(bytes);
  opAttrs::skip_attrs(skipped, opAttrs::kGeneratorKind);
  EXPECT_EQ(ReadInt(skipped), 5);

  // The exported mark read for an object that already has it.
  EXPECT_THROW(opAttrs::read_obj_attrs(Reader({0x54, 0xC0, 0xC0}), back, opAttrs::kGeneratorKind),
               nc::InternalFailure);
  // Chains of another generator.
  EXPECT_THROW(opAttrs::read_obj_attrs(Reader({0xC0}), NewObject(pcK::ob_var), 0x14F), nc::InternalFailure);
  EXPECT_THROW(opAttrs::skip_attrs(Reader({0xC0}), 0x151), nc::InternalFailure);
}

TEST_F(ModuleTableTest, UnknownItemsAreReportedWhileReadingAndStopSkipping) {
  object_rec* m = AddModule("pkg/Owner");
  object_rec* field = MemberOf(m, pcK::ob_var, "f");
  // Item 5, then the external name "a", then the end.
  const Bytes bytes = {0xC5, 0xCB, 'a', 0, 0xC0, 0xC1};
  xiFiles::SymFileDesc* in = Reader(bytes);
  opAttrs::read_obj_attrs(in, field, opAttrs::kGeneratorKind);
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].kind, 'f');
  EXPECT_EQ(errors->messages[0].number, 198);
  EXPECT_EQ(errors->messages[0].args, std::vector<std::string>{"pkg/Owner"});
  EXPECT_EQ(Text(nc::Guard<opAttrs::name_ext_rec>(opAttrs::find_attr(field->attr, 0x0B))->name), "a");
  EXPECT_EQ(ReadInt(in), 1);
  EXPECT_THROW(opAttrs::skip_attrs(Reader(bytes), opAttrs::kGeneratorKind), nc::InternalFailure);
}

TEST_F(ModuleTableTest, ExternalNamesAreThoseOfTheModule) {
  object_rec* x = AddModule("X");
  opAttrs::set_ext_name(x, "x");
  object_rec* field = MemberOf(x, pcK::ob_var, "f");
  EXPECT_EQ(Text(opAttrs::get_ext_name(field)), "x");
  EXPECT_EQ(Text(opAttrs::get_ext_name(x)), "x");
  object_rec* loose = NewObject(pcK::ob_var, "loose");
  loose->mno = -1;
  EXPECT_EQ(opAttrs::get_ext_name(loose), nullptr);
  loose->mno = pcK::mod_cnt;
  EXPECT_EQ(opAttrs::get_ext_name(loose), nullptr);
  opAttrs::set_ext_name(x, "renamed");  // replaces the name in place
  EXPECT_EQ(Text(opAttrs::get_ext_name(field)), "renamed");

  object_rec* b = AddModule("B");
  opAttrs::set_ext_name(b, "b");
  object_rec* inB = MemberOf(b, pcK::ob_proc, "p");
  object_rec* plain = MemberOf(AddModule("C"), pcK::ob_proc, "q");
  struct Case {
    const char* name;
    std::uint32_t word;
    bool perfect;
    const char* dll;
    bool inBExpected;
    bool plainExpected;
  } cases[] = {
      {"USEDLL off", 0, false, "a", true, true},
      {"USEDLL, another DLL", opAttrs::ow_usedll, false, "a", false, true},
      {"USEDLL, no DLL name", opAttrs::ow_usedll, false, nullptr, false, true},
      {"USEDLL, this DLL", opAttrs::ow_usedll, false, "b", true, true},
      {"USEDLL and PERFECT", opAttrs::ow_usedll, true, "a", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opAttrs::target.option_word = c.word;
    opAttrs::target.dll_name = c.dll ? nc::StrOf(c.dll) : nullptr;
    xiEnv::config->flags = c.perfect ? xiEnv::config->flags | 0x20000000u : xiEnv::config->flags & ~0x20000000u;
    EXPECT_EQ(opAttrs::check_ext_name(inB), c.inBExpected);
    EXPECT_EQ(opAttrs::check_ext_name(plain), c.plainExpected);
  }
  xiEnv::config->flags &= ~0x20000000u;
}

TEST_F(ModuleTableTest, ExportDecisions) {
  model_test::JavaClass cls = model_test::MakeClass("pkg/Main");
  cls.module->mno = static_cast<std::int32_t>(pcK::mods.size());
  pcK::mods.push_back(cls.module);
  pcK::mod_cnt = static_cast<std::int32_t>(pcK::mods.size());
  for (object_rec* o : {cls.record->obj, cls.pointer->obj}) o->mno = cls.module->mno;
  opAttrs::unit.module_no = cls.module->mno;
  opAttrs::unit.module_obj = cls.module;
  object_rec* field = MemberOf(cls.module, pcK::ob_var, "counter");
  object_rec* method = MemberOf(cls.module, pcK::ob_proc, "run");
  object_rec* native = MemberOf(cls.module, pcK::ob_eproc, "nat");
  object_rec* other = AddModule("pkg/Other");
  object_rec* literalTable = MemberOf(cls.module, pcK::ob_var, "strings");
  literalTable->xtags |= 0x2000 | 0x20000000;
  object_rec* frontEndVar = MemberOf(cls.module, pcK::ob_var, "tmp");
  frontEndVar->xtags |= 0x2000;
  object_rec* intConst = MemberOf(cls.module, pcK::ob_cons, "K");
  intConst->type = pcK::std_types.longint_type;
  object_rec* realConst = MemberOf(cls.module, pcK::ob_cons, "R");
  realConst->type = pcK::std_types.longreal_type;

  struct Row {
    object_rec* obj;
    bool internal;
  } rows[] = {{field, false},        {method, false},      {native, true},   {other, true}, {cls.module, false},
              {literalTable, false}, {frontEndVar, true}, {intConst, true}, {realConst, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(Text(r.obj->name));
    EXPECT_EQ(opAttrs::is_internal_obj(opAttrs::unit, r.obj), r.internal);
    EXPECT_EQ(opAttrs::is_export_candidate(opAttrs::unit, r.obj), !r.internal);
  }

  // An executable built with NoExportFromExe exports only its class's type.
  xiEnv::config->SetOption(nc::Chars("NoExportFromExe"), true);
  EXPECT_FALSE(opAttrs::is_export_candidate(opAttrs::unit, field));
  EXPECT_TRUE(opAttrs::is_export_candidate(opAttrs::unit, cls.record->obj));
  EXPECT_FALSE(opAttrs::is_export_candidate(opAttrs::unit, cls.pointer->obj));
  opAttrs::target.option_word = opAttrs::ow_gendll;
  EXPECT_TRUE(opAttrs::is_export_candidate(opAttrs::unit, field));
  xiEnv::config->SetOption(nc::Chars("NoExportFromExe"), false);

  // GENDLL gives the module object the DLL's name; a name given wins.
  opAttrs::target.dll_name = nullptr;
  EXPECT_THROW(opAttrs::set_export_attrs(opAttrs::unit, cls.module, nullptr), nc::InternalFailure);
  opAttrs::target.dll_name = nc::StrOf("app.dll");
  opAttrs::set_export_attrs(opAttrs::unit, cls.module, nullptr);
  EXPECT_TRUE(opAttrs::is_exported(cls.module));
  EXPECT_EQ(Text(opAttrs::get_ext_name(field)), "app.dll");
  opAttrs::set_export_attrs(opAttrs::unit, cls.module, nc::StrOf("host.dll"));  // already marked: no second mark
  EXPECT_EQ(Text(opAttrs::get_ext_name(field)), "host.dll");
  opAttrs::set_export_attrs(opAttrs::unit, native, nullptr);
  EXPECT_FALSE(opAttrs::is_exported(native));
  EXPECT_THROW(opAttrs::mark_exported(cls.module), nc::InternalFailure);
}

// A class's generation begins before its first procedure, with no
// temporary named.
TEST(opAttrsContext, AClassGenerationBeginsBeforeItsFirstProcedure) {
  const opCode::ClassGeneration generation;
  EXPECT_EQ(generation.procNo, -1);
  EXPECT_EQ(generation.procSeq, -1);
  EXPECT_EQ(generation.tempCount, 0);
}

TEST(opAttrsContext, IniReadsTheAlignmentAndResetsTheContext) {
  defs_test::FreshEnvironment();
  for (const char* value : {"1", "2", "4", "8", "16"}) {
    xiEnv::config->SetEquation(nc::Chars("ALIGNMENT"), nc::Chars(value));
    opAttrs::unit.module_no = 7;
    opAttrs::Ini(opAttrs::unit);
    EXPECT_EQ(opAttrs::target.base_align, std::atoi(value));
    EXPECT_EQ(opAttrs::unit.module_no, -1);
  }
  for (const char* value : {"3", "32", "x", ""}) {
    SCOPED_TRACE(value);
    xiEnv::config->SetEquation(nc::Chars("ALIGNMENT"), nc::Chars(value));
    EXPECT_THROW(opAttrs::Ini(opAttrs::unit), nc::InternalFailure);
  }
  xiEnv::config->SetEquation(nc::Chars("ALIGNMENT"), nc::Chars("1"));
  opAttrs::Ini(opAttrs::unit);
  opAttrs::target.base_align = 4;
  opAttrs::Exi(opAttrs::unit);
  EXPECT_EQ(opAttrs::target.base_align, 4);  // Exi does not read ALIGNMENT again
}

}  // namespace
