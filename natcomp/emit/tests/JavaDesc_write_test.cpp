// The class descriptor as written: blocks and their assembly, shared
// sub-arrays, the text form, type-descriptor symbols, the static bundle,
// the table of non-virtual procedures and the call-site table, on classes
// built by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/ir/opTune_I.h"
#include "natcomp/codegen/tests/DefsFixture.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/JavaDesc_internal.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/emit/Options.h"
#include "natcomp/emit/tests/DescModel.h"
#include "natcomp/model/pcO.h"

namespace {

using namespace emit_test::desc_marks;
using CodeDef::segm_desc;
using emit_test::Model;
using pcK::object_rec;
using pcK::struct_rec;

// The information channel's prints.
class RecordingInfo : public xiEnv::InfoDesc {
public:
  std::string printed;
  void InfoPrint(std::span<const char> format, const nc::Args&) override { printed += nc::TextOf(format); }
};

std::uint32_t Read(const segm_desc* s, std::int32_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(s->bytes[static_cast<std::size_t>(at + i)]) << (8 * i);
  return v;
}
std::uint32_t Long(const segm_desc* s, std::int32_t at) { return Read(s, at, 4); }
std::uint32_t Word(const segm_desc* s, std::int32_t at) { return Read(s, at, 2); }

// The fixups of a segment at an offset.
std::vector<CodeDef::fixup_desc> FixupsAt(const segm_desc* s, std::int32_t at) {
  std::vector<CodeDef::fixup_desc> out;
  for (std::int32_t i = 0; i < s->fixup_count; ++i)
    if ((*s->fixups)[static_cast<std::size_t>(i)].offset == at) out.push_back((*s->fixups)[static_cast<std::size_t>(i)]);
  return out;
}

std::vector<std::string> Lines(const segm_desc* s) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < s->length; ++i) out.emplace_back(s->Line(i));
  return out;
}

std::string Name(object_rec* o) { return o->name == nullptr ? std::string() : std::string(o->name->Text()); }

class DescWriteTest : public ::testing::Test {
protected:
  void SetUp() override {
    defs_test::FreshEnvironment();
    opTune_I::Init();
    CodeDef::InitModule();
    Calc::InitConstants();
    savedMods = pcK::mods;
    savedInfo = xiEnv::info;
    info = nc::New<RecordingInfo>();
    xiEnv::info = info;
    JavaDesc::Init();
    // Init runs once per process; its hook is put back for every test and
    // taken away after it.
    static opDef::ModuleHook installed = opDef::module_hook;
    opDef::module_hook = installed;
    opDef::ini(opAttrs::unit);
    object = m.Define("java/lang/Object");
    object.module->xtags |= kTrivialFinalizer;
    m.InstanceMethod(object, "finalize", 0, 0);
  }
  void TearDown() override {
    opAttrs::target.option_word = 0;
    opDef::exi(opAttrs::unit);
    pcK::mods = savedMods;
    pcK::mod_cnt = static_cast<std::int32_t>(savedMods.size());
    opDef::module_hook = nullptr;
    xiEnv::info = savedInfo;
  }

  // The class's module begins as the code generator begins it.
  void Begin(const Model::Class& c, bool text = false) {
    opAttrs::target.option_word = text ? std::uint32_t{Options::kGenAsm} : 0u;
    opAttrs::unit.module_no = c.mno;
    opAttrs::unit.module_obj = c.module;
    opAttrs::unit.gen_objects = nullptr;
  }

  // Fresh blocks for the class, the descriptor block current.
  void Blocks(const Model::Class& c) {
    CodeDef::NewSegment(desc);
    CodeDef::NewSegment(refl);
    blocks.reset();
    names.emplace(c.module);
    blocks.emplace(*names, desc, c.record->obj, refl, nullptr);
    reflObj = names->NewObject("reflection");
    reflObj->type = opDef::refl_rec_type;
    blocks->SetReferencePoint(JavaDesc::kReflectionBlock, reflObj);
    blocks->Select(JavaDesc::kDescriptorBlock);
  }

  // The generated object of that name.
  static object_rec* Generated(const std::string& name) {
    for (object_rec* o = opAttrs::unit.gen_objects; o != nullptr; o = o->next)
      if (Name(o) == name) return o;
    return nullptr;
  }

  static std::function<void(segm_desc&)> Bytes(int n, int fill) {
    return [=](segm_desc& s) {
      for (int i = 0; i < n; ++i) CodeDef::GenByte(s, fill);
    };
  }

  Model m;
  Model::Class object;
  RecordingInfo* info = nullptr;
  segm_desc* desc = nullptr;
  segm_desc* refl = nullptr;
  object_rec* reflObj = nullptr;
  // The names and the blocks of the descriptor being written (Blocks).
  std::optional<JavaDesc::ClassNames> names;
  std::optional<JavaDesc::Blocks> blocks;
  std::vector<object_rec*> savedMods;
  xiEnv::InfoDesc* savedInfo = nullptr;
};

// ---------------------------------------------------------------------------
// Assembly of a block

// Sub-arrays of lengths 2, 8, 3 and 4 come after the header in the order
// of lengths 8, 4, 2, 3; references to them become offsets from the
// reference point, and addresses of a sub-array addresses in the owner.
TEST_F(DescWriteTest, SubArraysAreOrderedByLengthAndReferencesResolved) {
  Model::Class c = m.Define("p/Asm", false, &object);
  Begin(c);
  Blocks(c);
  CodeDef::GenWord(*desc, 0x1111);
  CodeDef::GenWord(*desc, 0x2222);
  CodeDef::GenWord(*desc, 0x3333);
  object_rec* two = blocks->WriteSubArray("two", Bytes(2, 2));
  object_rec* eight = blocks->WriteSubArray("eight", Bytes(8, 8));
  object_rec* three = blocks->WriteSubArray("three", Bytes(3, 3));
  object_rec* four = blocks->WriteSubArray("four", Bytes(4, 4));
  blocks->WriteShortRef(*desc, two);
  blocks->WriteShortRef(*desc, eight);
  blocks->WriteLongRef(*desc, three);
  blocks->WriteShortRef(*desc, four, 2);
  CodeDef::GenFixup(*desc, eight, 4, CodeDef::fx_addr);
  CodeDef::GenFixup(*desc, c.module, 0, CodeDef::fx_addr);
  ASSERT_EQ(desc->length, 24);  // a multiple of 4: no padding
  blocks->Assemble(desc, c.record->obj, JavaDesc::kDescriptorBlock, 8);

  const std::int32_t h = 24;
  ASSERT_EQ(desc->length, h + 8 + 4 + 2 + 3);
  for (std::int32_t i = 0; i < 8; ++i) EXPECT_EQ(desc->bytes[static_cast<std::size_t>(h + i)], 8);
  EXPECT_EQ(Long(desc, h + 8), 0x04040404u);
  EXPECT_EQ(Word(desc, h + 12), 0x0202u);
  EXPECT_EQ(Read(desc, h + 14, 3), 0x030303u);
  // Offsets counted from byte 8.
  EXPECT_EQ(Word(desc, 6), static_cast<std::uint32_t>(h + 12 - 8));
  EXPECT_EQ(Word(desc, 8), static_cast<std::uint32_t>(h - 8));
  EXPECT_EQ(Long(desc, 10), static_cast<std::uint32_t>(h + 14 - 8));
  EXPECT_EQ(Word(desc, 14), static_cast<std::uint32_t>(h + 8 + 2 - 8));
  // What stays: the address inside the owner, and the module's address.
  ASSERT_EQ(desc->fixup_count, 2);
  EXPECT_EQ(FixupsAt(desc, 16).at(0).object, c.record->obj);
  EXPECT_EQ(FixupsAt(desc, 16).at(0).value, h + 4);
  EXPECT_EQ(FixupsAt(desc, 20).at(0).object, c.module);
}

// Equal sub-arrays of a block are one object, named after the first.
TEST_F(DescWriteTest, EqualSubArraysAreShared) {
  Model::Class c = m.Define("p/Share", false, &object);
  Begin(c);
  Blocks(c);
  for (int i = 0; i < 3; ++i) CodeDef::GenLong(*desc, 0);
  object_rec* first = blocks->WriteSubArray("first", [](segm_desc& s) { CodeDef::GenWord(s, 7); });
  object_rec* second = blocks->WriteSubArray("second", [](segm_desc& s) { CodeDef::GenWord(s, 7); });
  object_rec* other = blocks->WriteSubArray("other", [](segm_desc& s) { CodeDef::GenWord(s, 8); });
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
  EXPECT_EQ(Name(first), "first'p/Share");
  // Equal strings are shared too; the reflection block shares nothing with
  // the descriptor block.
  blocks->WriteStringRef(*desc, "abc");
  blocks->WriteStringRef(*desc, std::string_view("abc\0def", 7));
  blocks->Select(JavaDesc::kReflectionBlock);
  object_rec* inRefl = blocks->WriteSubArray("first", [](segm_desc& s) { CodeDef::GenWord(s, 7); });
  EXPECT_NE(inRefl, first);
  blocks->Assemble(desc, c.record->obj, JavaDesc::kDescriptorBlock, 8);
  // The 16-byte header, then the string and the two words.
  EXPECT_EQ(desc->length, 16 + 4 + 2 + 2);
  EXPECT_EQ(Word(desc, 12), Word(desc, 14));
  EXPECT_EQ(Word(desc, 12), 16u - 8u);
}

// An interface whose dotted name has five characters: a single sub-array,
// the name, after the 0x52-byte header and two bytes of padding.
TEST_F(DescWriteTest, AnInterfaceDescriptorHoldsItsNameAfterTheShortHeader) {
  Model::Class i = m.Define("a/Ifc", true);
  Begin(i);
  JavaDesc::GenerateClassDesc(i.module);
  segm_desc* d = CodeDef::GetObjectSegment(i.record->obj);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->length, 0x5A);
  EXPECT_EQ(Long(d, 0), 0x02014000u);
  EXPECT_EQ(Word(d, 0x0C), 4u);
  EXPECT_EQ(Long(d, 0x10), JavaDesc::ClassNameHash(std::string_view("a.Ifc")));
  EXPECT_EQ(Long(d, 0x20), 0xFFFFFFFFu);  // no class initialiser
  EXPECT_EQ(Long(d, 0x2C) & 0x40000u, 0u);
  EXPECT_EQ(Long(d, 0x44), 0u);  // no static fields
  EXPECT_EQ(Long(d, 0x48), 0u);
  EXPECT_EQ(Word(d, 0x50), 0x4Cu);
  EXPECT_EQ(Word(d, 0x52), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d->bytes.data() + 0x54), 6), std::string("a.Ifc\0", 6));
  object_rec* r = Generated("reflection'a/Ifc");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->type, opDef::refl_rec_type);
  segm_desc* rs = CodeDef::GetObjectSegment(r);
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->length, 0x3E);
  for (std::int32_t at = 0x12; at < 0x1C; at += 2) EXPECT_EQ(Word(rs, at), 0u) << at;
  // The descriptor's address of the reflection block.
  EXPECT_EQ(FixupsAt(d, 0x28).at(0).object, r);
}

// A short relative offset of 0xFFFF or more stops the class with a message
// naming it and the limit, in the reflection block (bias 0) as well; 0xFFFE
// is the largest.
TEST_F(DescWriteTest, AShortOffsetOf0xFFFFIsTooLong) {
  for (std::int32_t addend : {0, 1}) {
    SCOPED_TRACE(addend);
    Model::Class c = m.Define("p/Long", false, &object);
    Begin(c);
    Blocks(c);
    segm_desc& header = blocks->Select(JavaDesc::kReflectionBlock);
    EXPECT_EQ(&header, refl);
    CodeDef::GenWord(header, 0);
    blocks->WriteSubArray("big", Bytes(0xFFFA, 0));
    object_rec* small = blocks->WriteSubArray("small", Bytes(1, 1));
    blocks->WriteShortRef(header, small, addend);
    info->printed.clear();
    if (addend == 0) {
      blocks->Assemble(refl, reflObj, JavaDesc::kReflectionBlock, 0);
      EXPECT_EQ(Word(refl, 2), 0xFFFEu);
      EXPECT_EQ(info->printed, "");
    } else {
      try {
        blocks->Assemble(refl, reflObj, JavaDesc::kReflectionBlock, 0);
        ADD_FAILURE() << "no failure";
      } catch (const nc::FormatLimit& limit) {
        EXPECT_EQ(std::string(limit.what()),
                  "the class p/Long is not compiled: its class descriptor is too long: an offset in it reaches "
                  "byte 65535, past the 65,534 its 16-bit offsets can reach");
      }
      EXPECT_EQ(info->printed, "");
    }
  }
}

TEST_F(DescWriteTest, MisusedBlocksAreInternalErrors) {
  Model::Class c = m.Define("p/Bad", false, &object);
  Begin(c);
  Blocks(c);
  EXPECT_THROW(blocks->Select(3), nc::InternalFailure);
  EXPECT_THROW(blocks->Select(JavaDesc::kNoBlock), nc::InternalFailure);
  // Blocks made afresh: none is current.
  blocks.reset();
  blocks.emplace(*names, desc, c.record->obj, refl, reflObj);
  segm_desc* s = nullptr;
  CodeDef::NewSegment(s);
  CodeDef::GenByte(*s, 1);
  EXPECT_THROW(blocks->FindOrAddSubArray("x", s), nc::InternalFailure);
  EXPECT_THROW(blocks->Segment(), nc::InternalFailure);
  blocks->Select(JavaDesc::kDescriptorBlock);
  EXPECT_THROW(blocks->WriteSubArray("empty", [](segm_desc&) {}), nc::InternalFailure);
  blocks->WriteSubArray("ok", Bytes(4, 1));
  // A relative offset to something that is no sub-array of the block.
  blocks->WriteShortRef(*desc, c.module);
  EXPECT_THROW(blocks->Assemble(desc, c.record->obj, JavaDesc::kDescriptorBlock, 8), nc::InternalFailure);
}

// In text form nothing is joined: the sub-arrays become generated objects
// in the order they were made, the header names them against the
// reference point, and distinct sub-arrays of one name get distinct labels.
TEST_F(DescWriteTest, TheTextFormKeepsSubArraysApart) {
  Model::Class c = m.Define("p/T", false, &object);
  Begin(c, true);
  Blocks(c);
  CodeDef::GenWord(*desc, 1);
  object_rec* a = blocks->WriteSubArray("a", [](segm_desc& s) { CodeDef::GenWord(s, 5); });
  object_rec* a2 = blocks->WriteSubArray("a", [](segm_desc& s) { CodeDef::GenByte(s, 1); });
  blocks->WriteShortRef(*desc, a);
  blocks->WriteLongRef(*desc, a2, -4);
  blocks->Select(JavaDesc::kReflectionBlock);
  blocks->WriteShortRef(*refl, blocks->WriteSubArray("r", [](segm_desc& s) { CodeDef::GenWord(s, 6); }));
  blocks->Assemble(desc, c.record->obj, JavaDesc::kDescriptorBlock, 8);
  blocks->Assemble(refl, reflObj, JavaDesc::kReflectionBlock, 0);
  EXPECT_EQ(Lines(desc), (std::vector<std::string>{"        .short  1", "        .short  a$p$T-_1p_T",
                                                   "        .long   a$p$T$2-4-_1p_T"}));
  EXPECT_EQ(Lines(refl), (std::vector<std::string>{"        .short  r$p$T-reflection$p$T"}));
  std::vector<std::string> generated;
  for (object_rec* o = opAttrs::unit.gen_objects; o != nullptr; o = o->next) generated.push_back(Name(o));
  // Each block's objects in the order they were made.
  EXPECT_EQ(generated, (std::vector<std::string>{"r'p/T", "a'p/T", "a'p/T'2", "reflection'p/T"}));
}

// ---------------------------------------------------------------------------
// Type-descriptor symbols

TEST_F(DescWriteTest, ArrayDescriptorSymbolsAreMadeOnceAndReused) {
  Model::Class intClass = m.Define("int");
  Model::Class voidClass = m.Define("void");
  object_rec* savedInt = pcO::primTDCache[pcK::ty_longint];
  object_rec* savedVoid = pcO::primTDCache[pcK::ty_void];
  pcO::primTDCache[pcK::ty_longint] = intClass.module;
  pcO::primTDCache[pcK::ty_void] = voidClass.module;
  Model::Class c = m.Define("p/Arrays", false, &object);
  Begin(c);

  struct_rec* inner = m.Type(pcK::ty_pointer, m.Type(pcK::ty_array_of, pcK::std_types.longint_type));
  struct_rec* matrix = m.Type(pcK::ty_pointer, m.Type(pcK::ty_array_of, inner));
  object_rec* sym = JavaDesc::TypeDescObject(matrix);
  std::array<char, 512> element{};
  ObjNames::MakeObjName(intClass.record->obj, element);
  EXPECT_EQ(Name(sym), "[[" + std::string(element.data()));
  EXPECT_EQ(sym->mode, pcK::ob_var);
  EXPECT_EQ(sym->mno, 0x7FFFFFFF);
  EXPECT_EQ(sym->lang, 2);
  EXPECT_NE(sym->xtags & 0x8000000u, 0u);
  EXPECT_EQ(sym->type, opDef::ptr_type);
  EXPECT_EQ(sym->host, intClass.record);
  EXPECT_EQ(JavaDesc::TypeDescObject(m.Type(pcK::ty_pointer, m.Type(pcK::ty_array_of, inner))), sym);
  object_rec* single = JavaDesc::TypeDescObject(inner);
  EXPECT_EQ(single, Generated("[" + std::string(element.data())));
  // Plain types: the class's own type object; the primitive's class.
  EXPECT_EQ(JavaDesc::TypeDescObject(c.pointer), c.record->obj);
  EXPECT_EQ(JavaDesc::TypeDescObject(pcK::std_types.longint_type), intClass.record->obj);
  // A class of a marked module stands for the class of void, arrays too.
  Model::Class marked = m.Define("p/Marked", false, &object);
  marked.module->xtags |= 0x4000000;
  EXPECT_EQ(JavaDesc::TypeDescObject(m.Type(pcK::ty_pointer, m.Type(pcK::ty_array_of, marked.pointer))),
            voidClass.record->obj);
  // Written as a kind-10 fixup; no type as a 16-bit 0.
  segm_desc* s = nullptr;
  CodeDef::NewSegment(s);
  JavaDesc::TypeDescSymbol(*s, matrix);
  JavaDesc::TypeDescSymbol(*s, nullptr);
  EXPECT_EQ(s->length, 4);
  ASSERT_EQ(s->fixup_count, 1);
  EXPECT_EQ((*s->fixups)[0].kind, CodeDef::fx_tdindex);
  EXPECT_EQ((*s->fixups)[0].object, sym);
  EXPECT_THROW(JavaDesc::TypeDescObject(m.Type(pcK::ty_set)), nc::InternalFailure);
  pcO::primTDCache[pcK::ty_longint] = savedInt;
  pcO::primTDCache[pcK::ty_void] = savedVoid;
}

// ---------------------------------------------------------------------------
// Interface tables

class InterfaceTableTest : public DescWriteTest {
protected:
  // The entries of the class's interface tables, by table.
  std::vector<std::vector<object_rec*>> Tables(const Model::Class& c, std::size_t interfaces, std::size_t slots) {
    segm_desc* d = CodeDef::GetObjectSegment(c.record->obj);
    std::int32_t array = static_cast<std::int32_t>(Long(d, 0x7C)) + 8;
    std::vector<std::vector<object_rec*>> out;
    for (std::size_t i = 0; i < interfaces; ++i) {
      std::vector<CodeDef::fixup_desc> f = FixupsAt(d, array + 4 * static_cast<std::int32_t>(i));
      EXPECT_EQ(f.size(), 1u);
      if (f.empty()) return out;
      EXPECT_EQ(f[0].object, c.record->obj);  // an address inside the descriptor itself
      std::vector<object_rec*> entries;
      for (std::size_t k = 0; k < slots; ++k) {
        std::vector<CodeDef::fixup_desc> e = FixupsAt(d, f[0].value + 4 * static_cast<std::int32_t>(k));
        entries.push_back(e.empty() ? nullptr : e[0].object);
      }
      out.push_back(entries);
    }
    return out;
  }
  void Implements(const Model::Class& c, const Model::Class& intf) {
    auto* u = nc::New<pcK::usage_rec>();
    u->obj = intf.record->obj;
    u->next = c.record->use;
    c.record->use = u;
  }
};

// A final (non-virtual) method of the class's own module answers the
// interface even though the base's virtual method of the same signature
// comes first in the method table; an abstract method answers with the
// run-time routine.
TEST_F(InterfaceTableTest, TheClassesOwnNonVirtualMethodWins) {
  Model::Class i = m.Define("p/I", true);
  m.InstanceMethod(i, "m", kAbstract, 0);
  m.InstanceMethod(i, "n", kAbstract, 1);
  Model::Class base = m.Define("p/B", false, &object);
  base.record->len = 1;
  m.InstanceMethod(base, "m", 0, 1);
  m.InstanceMethod(base, "n", kAbstract, 2);
  Model::Class k = m.Define("p/K", false, &base);
  k.record->len = 2;
  Implements(k, i);
  object_rec* own = m.InstanceMethod(k, "m", 0x10, -1);
  Begin(k);
  JavaDesc::GenerateClassDesc(k.module);
  std::vector<std::vector<object_rec*>> tables = Tables(k, 1, 2);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0][0], own);
  EXPECT_EQ(tables[0][1], opStd::get_std_proc(opStd::std_throw_abstract));
}

// Two candidates at one level, or none outside whole-program mode, are
// internal errors.
TEST_F(InterfaceTableTest, AnImplementationMustBeFoundOnce) {
  Model::Class i = m.Define("p/J", true);
  m.InstanceMethod(i, "m", kAbstract, 0);
  Model::Class none = m.Define("p/None", false, &object);
  none.record->len = 1;
  Implements(none, i);
  Begin(none);
  EXPECT_THROW(JavaDesc::GenerateClassDesc(none.module), nc::InternalFailure);

  // Both candidates come from a base class of another module, declared at
  // the same level.
  Model::Class base = m.Define("p/Twice", false, &object);
  base.record->len = 1;
  m.InstanceMethod(base, "m", 0, 1);
  m.InstanceMethod(base, "m", 0x10, -1);
  JavaDesc::SetMemberNumber(base.record->obj, 0);  // numbered: its two m would not sort
  Model::Class both = m.Define("p/Both", false, &base);
  both.record->len = 2;
  Implements(both, i);
  Begin(both);
  EXPECT_THROW(JavaDesc::GenerateClassDesc(both.module), nc::InternalFailure);
  // In whole-program mode a missing implementation is a 0 entry.
  nc::Nil(xiEnv::config)->flags |= 0x20000000u;
  Model::Class missing = m.Define("p/Missing", false, &object);
  missing.record->len = 1;
  Implements(missing, i);
  Begin(missing);
  JavaDesc::GenerateClassDesc(missing.module);
  nc::Nil(xiEnv::config)->flags &= ~0x20000000u;
  std::vector<std::vector<object_rec*>> tables = Tables(missing, 1, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0][0], nullptr);
}

// ---------------------------------------------------------------------------
// The reflective sub-arrays

// Without GENREFLECT the modifiers, field types, results and exceptions
// are left out and their offsets are 0; with it, a group in which no
// method declares an exception still has no exception offsets.
TEST_F(DescWriteTest, TheReflectiveSubArraysFollowTheOption) {
  Model::Class voidClass = m.Define("void");
  object_rec* savedVoid = pcO::primTDCache[pcK::ty_void];
  pcO::primTDCache[pcK::ty_void] = voidClass.module;
  for (bool reflect : {false, true}) {
    SCOPED_TRACE(reflect);
    Model::Class c = m.Define(reflect ? "p/Reflective" : "p/Plain", false, &object);
    object_rec* f = m.Object("next", pcK::ob_field, c.pointer, c.mno);
    f->host = c.record;
    Model::Append(c.record->members, f);
    m.InstanceMethod(c, "run", 0, 1);
    Begin(c);
    if (reflect) opAttrs::target.option_word |= Options::kGenReflect;
    JavaDesc::GenerateClassDesc(c.module);
    segm_desc* r = CodeDef::GetObjectSegment(Generated("reflection'" + Name(c.module)));
    EXPECT_EQ(Word(r, 0x20), 1u);
    EXPECT_NE(Word(r, 0x22), 0u);  // "fieldofs"
    EXPECT_NE(Word(r, 0x24), 0u);  // "fieldname"
    EXPECT_EQ(Word(r, 0x26) != 0, reflect);  // "iFModifiers"
    EXPECT_EQ(Word(r, 0x28) != 0, reflect);  // "iFTDs"
    EXPECT_EQ(Word(r, 0x2A), 1u);
    for (std::int32_t at = 0x2C; at <= 0x34; at += 2) EXPECT_NE(Word(r, at), 0u) << at;
    // "iMParTDs": one 0 for the method without declared parameters.
    EXPECT_EQ(Word(r, static_cast<std::int32_t>(Word(r, 0x36))), 0u);
    EXPECT_EQ(Word(r, 0x38) != 0, reflect);  // "iMRetTD"
    EXPECT_EQ(Word(r, 0x3A), 0u);  // no exceptions
    EXPECT_EQ(Word(r, 0x3C), 0u);
  }
  pcO::primTDCache[pcK::ty_void] = savedVoid;
}

// ---------------------------------------------------------------------------
// The static bundle

class StaticBundleTest : public DescWriteTest {
protected:
  object_rec* Static(const Model::Class& c, const char* name, struct_rec* type) {
    object_rec* f = m.StaticField(c, name);
    f->type = type;
    return f;
  }
  segm_desc* Describe(const Model::Class& c) {
    Begin(c);
    JavaDesc::GenerateClassDesc(c.module);
    return CodeDef::GetObjectSegment(Generated("reflection'" + Name(c.module)));
  }
};

// A String and an int: the reference at 8, the int after it; "sfieldofs"
// in name order holds 4 for the int and 0 for the String.  Without initial
// values the bundle has a length and no data.
TEST_F(StaticBundleTest, ReferencesComeFirstAndUninitialisedStaticsHaveNoData) {
  Model::Class c = m.Define("p/Statics", false, &object);
  object_rec* i = Static(c, "i", pcK::std_types.longint_type);
  object_rec* s = Static(c, "s", object.pointer);
  segm_desc* r = Describe(c);
  EXPECT_EQ(opAttrs::get_size_attr(s), 8);
  EXPECT_EQ(opAttrs::get_size_attr(i), 12);
  object_rec* bundle = JavaDesc::StaticBundle();
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->type->len, 16);
  EXPECT_EQ(CodeDef::GetObjectSegment(bundle), nullptr);
  segm_desc* d = CodeDef::GetObjectSegment(c.record->obj);
  EXPECT_EQ(FixupsAt(d, 0x44).at(0).object, bundle);
  EXPECT_EQ(FixupsAt(d, 0x44).at(0).value, 8);
  EXPECT_EQ(Word(d, 0x48), 0u);  // no 64-bit references
  EXPECT_EQ(Word(d, 0x4A), 1u);
  EXPECT_EQ(Word(r, 0x12), 2u);
  std::uint32_t ofs = Word(r, 0x14);
  EXPECT_EQ(Word(r, static_cast<std::int32_t>(ofs)), 4u);  // "i"
  EXPECT_EQ(Word(r, static_cast<std::int32_t>(ofs) + 2), 0u);  // "s"
}

// A field that the layout puts behind a hole lies inside the bundle: its
// length covers the hole and the field (8 + 4 for the reference, the long
// aligned to 16, so 24 and not 20).
TEST_F(StaticBundleTest, TheBundleCoversHolesTheLayoutLeaves) {
  Model::Class c = m.Define("p/Holes", false, &object);
  object_rec* l = Static(c, "l", pcK::std_types.longlongint_type);
  Static(c, "o", object.pointer);
  Describe(c);
  EXPECT_EQ(opAttrs::get_size_attr(l), 16);
  EXPECT_EQ(JavaDesc::StaticBundle()->type->len, 24);
}

// A static with an initial value gives the bundle its data: zeros up to
// the value, the value, zeros for the fields after it.
TEST_F(StaticBundleTest, InitialValuesAreWrittenIntoTheBundle) {
  Model::Class c = m.Define("p/Values", false, &object);
  Static(c, "a", pcK::std_types.longint_type);
  object_rec* b = Static(c, "b", pcK::std_types.longint_type);
  Static(c, "c", pcK::std_types.longint_type);
  auto* n = nc::New<pcK::node_rec>();
  n->mode = pcK::nd_value;
  n->type = pcK::std_types.longint_type;
  n->val = model_test::IntOf(pcK::std_types.longint_type, 0x01020304);
  b->val = n;
  Describe(c);
  segm_desc* s = CodeDef::GetObjectSegment(JavaDesc::StaticBundle());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->length, 20);
  EXPECT_EQ(Long(s, 8), 0u);
  EXPECT_EQ(Long(s, 12), 0x01020304u);
  EXPECT_EQ(Long(s, 16), 0u);
  EXPECT_EQ(JavaDesc::StaticBundle()->type->len, 20);
}

// ---------------------------------------------------------------------------
// The table of non-virtual procedures

// Without static methods the first non-virtual method is -1 at entry 0 and
// the offset is biased by -4; with two static methods the methods -2 and -3
// follow them at entries 2 and 3.
TEST_F(DescWriteTest, NonVirtualMethodsAreFoundAtTheBiasedOffset) {
  for (int statics : {0, 2}) {
    SCOPED_TRACE(statics);
    Model::Class c = m.Define(statics == 0 ? "p/NoStatics" : "p/TwoStatics", false, &object);
    std::vector<object_rec*> s;
    for (int k = 0; k < statics; ++k) s.push_back(m.StaticMethod(c, k == 0 ? "s0" : "s1"));
    object_rec* p = m.InstanceMethod(c, "p", 0x2, -1);
    object_rec* q = m.InstanceMethod(c, "q", 0x2, -1);
    Begin(c);
    JavaDesc::GenerateClassDesc(c.module);
    segm_desc* r = CodeDef::GetObjectSegment(Generated("reflection'" + Name(c.module)));
    std::int32_t base = static_cast<std::int32_t>(Word(r, 0x50));
    EXPECT_EQ(p->type->len, statics == 0 ? -1 : -2);  // in the class's method order, below the statics
    for (object_rec* x : {p, q}) {
      std::vector<CodeDef::fixup_desc> f = FixupsAt(r, base + 4 * -x->type->len);
      ASSERT_EQ(f.size(), 1u) << Name(x);
      EXPECT_EQ(f[0].object, x);
      EXPECT_EQ(f[0].kind, CodeDef::fx_offset);
    }
    for (int k = 0; k < statics; ++k) EXPECT_EQ(FixupsAt(r, base + 4 * k).at(0).object, s[static_cast<std::size_t>(k)]);
    // The sub-array itself starts 4 bytes after a biased offset.
    object_rec* first = statics == 0 ? p : s[0];
    EXPECT_EQ(FixupsAt(r, base + (statics == 0 ? 4 : 0)).at(0).object, first);
  }
}

// A method whose procedure type asks for a thunk is entered through one:
// a procedure of one jump to it, named after it, distinctly for overloads.
TEST_F(DescWriteTest, MethodsWithoutBodiesAreEnteredThroughThunks) {
  Model::Class c = m.Define("p/Thunks", false, &object);
  c.moduleType->lang = 3;
  object_rec* s1 = m.StaticMethod(c, "s");
  object_rec* s2 = m.StaticMethod(c, "s");
  s2->xtags |= kAbstract;  // of no code: no thunk
  for (object_rec* x : {s1, s2}) {
    x->lang = 8;  // as the class builder makes static methods
    x->type->flags |= 1ull << 14;
  }
  Begin(c);
  JavaDesc::GenerateClassDesc(c.module);
  object_rec* thunk = Generated("s'thunk");
  ASSERT_NE(thunk, nullptr);
  EXPECT_EQ(thunk->mode, pcK::ob_proc);
  segm_desc* code = CodeDef::GetObjectSegment(thunk);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->length, 5);
  EXPECT_EQ(code->bytes[0], 0xE9);
  EXPECT_EQ(FixupsAt(code, 1).at(0).object, s1);
  EXPECT_EQ(FixupsAt(code, 1).at(0).kind, CodeDef::fx_rel);
  // The table of non-virtual procedures names the thunk.
  segm_desc* r = CodeDef::GetObjectSegment(Generated("reflection'p/Thunks"));
  std::int32_t sproc = static_cast<std::int32_t>(Word(r, 0x50));
  std::vector<std::int32_t> entries;
  for (std::int32_t at : {sproc, sproc + 4}) {
    std::vector<CodeDef::fixup_desc> f = FixupsAt(r, at);
    if (!f.empty()) EXPECT_EQ(f[0].object, thunk);
    else EXPECT_EQ(Long(r, at), 0xFFFFFFFFu);  // the abstract one
  }
  // A second thunk of the same name in one class (an overload's) has a name
  // of its own, and the thunks are named by their own names.
  JavaDesc::ClassNames names(c.module);
  EXPECT_EQ(Name(names.MakeThunk(s1)), "s'thunk");
  object_rec* again = names.MakeThunk(s1);
  EXPECT_EQ(Name(again), "s'thunk'2");
  std::array<char, 512> symbol{};
  ObjNames::MakeObjName(again, symbol);
  EXPECT_EQ(std::string(symbol.data()), "s'thunk'2");
}

// ---------------------------------------------------------------------------
// The call-site table and the inline list

class CallSiteTest : public DescWriteTest {
protected:
  void SetUp() override {
    DescWriteTest::SetUp();
    cls = m.Define("p/Calls", false, &object);
    Begin(cls);
    Blocks(cls);
    for (int i = 0; i < 3; ++i) CodeDef::GenLong(*refl, 0);
    CodeDef::SetObjectSegment(reflObj, refl);
    reflSeg = CodeDef::GetObjectSegment(reflObj);
    for (const char* n : {"P", "Q", "R"}) classes.push_back(m.Define(n, false, &object).record);
  }

  CodeDef::class_context* Context(std::int32_t offset, std::int32_t depth, std::vector<struct_rec*> chain,
                                  CodeDef::class_context* next = nullptr) {
    auto* c = nc::New<CodeDef::class_context>();
    c->offset = offset;
    c->depth = depth;
    if (!chain.empty()) {
      auto* l = nc::New<opE::context_list>();
      l->records = std::move(chain);
      c->context = l;
    }
    c->next = next;
    return c;
  }
  object_rec* Proc(CodeDef::class_context* list) {
    object_rec* p = m.StaticMethod(cls, "m");
    CodeDef::SetCctxTable(p, CodeDef::NewCctxTable(list));
    return p;
  }

  Model::Class cls;
  segm_desc* reflSeg = nullptr;
  std::vector<struct_rec*> classes;
};

// Two procedures, sorted by their code offsets, each one's contexts in the
// reverse of its list; the chains [P, Q, R] and [Q, R] share one copy.
TEST_F(CallSiteTest, EntriesAndSharedChains) {
  struct_rec *P = classes[0], *Q = classes[1], *R = classes[2];
  object_rec* late = Proc(Context(10, 12, {Q, R}, Context(4, 8, {P, Q, R})));
  object_rec* early = Proc(Context(2, 0, {}));
  object_rec* none = m.StaticMethod(cls, "n");
  JavaDesc::CallSiteTable callSites;
  callSites.Collect(late, 0x100);
  callSites.Collect(early, 0x20);
  callSites.Collect(none, 0x200);
  EXPECT_EQ(CodeDef::GetCctxTable(late), nullptr);
  object_rec *table = nullptr, *list = nullptr;
  callSites.WriteInlineList(cls.module, table, list);
  ASSERT_NE(table, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Name(table), "cctx'p/Calls");
  EXPECT_EQ(Name(list), "inlineList'p/Calls");
  segm_desc* t = CodeDef::GetObjectSegment(table);
  EXPECT_EQ(std::vector<std::uint8_t>(t->Bytes().begin(), t->Bytes().end()),
            (std::vector<std::uint8_t>{0x22, 0x00, 0x00, 0xFF, 0x04, 0x01, 0x02, 0x00, 0x0A, 0x01, 0x03, 0x01}));
  segm_desc* l = CodeDef::GetObjectSegment(list);
  ASSERT_EQ(l->length, 8);
  EXPECT_EQ(Word(l, 6), 0u);
  ASSERT_EQ(l->fixup_count, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ((*l->fixups)[static_cast<std::size_t>(k)].offset, 2 * k);
    EXPECT_EQ((*l->fixups)[static_cast<std::size_t>(k)].object, classes[static_cast<std::size_t>(k)]->obj);
  }
  EXPECT_EQ(Long(reflSeg, 0), 0x40000003u);
  EXPECT_EQ(FixupsAt(reflSeg, 4).at(0).object, table);
  EXPECT_EQ(FixupsAt(reflSeg, 4).at(0).kind, CodeDef::fx_direct);
  EXPECT_EQ(FixupsAt(reflSeg, 8).at(0).object, list);
}

TEST_F(CallSiteTest, FormatsFollowTheWidestEntry) {
  struct Row {
    const char* what;
    std::int32_t offset, depth;
    bool saved;
    std::size_t entry;  // bytes
    std::uint32_t header;
    std::vector<std::uint8_t> bytes;
  } rows[] = {
      {"small", 0x10, 0x3F8, false, 4, 0x40000001u, {0x10, 0, 0xFE, 0xFF}},
      {"depth 0x400", 0x10, 0x400, false, 5, 0x80000001u, {0x10, 0, 0x00, 0x01, 0xFF}},
      {"offset 0x10000", 0x10000, 4, false, 12, 1u,
       {0, 0, 1, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"saved context", 0x10, 0x100000, true, 4, 0x40000001u, {0x10, 0, 0xFF, 0xFF}},
      {"depth beyond 0x3FFF8", 0x10, 0x40000, false, 12, 1u,
       {0x10, 0, 0, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    object_rec* p = Proc(Context(r.offset, r.depth, {}));
    if (r.saved) {
      p->val = nc::New<pcK::node_rec>();
      p->val->mode = pcK::nd_block;
      p->val->nflags |= 0x4000;
    }
    JavaDesc::CallSiteTable callSites;
    callSites.Collect(p, 0);
    object_rec *table = nullptr, *list = nullptr;
    callSites.WriteInlineList(cls.module, table, list);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(list, nullptr);
    segm_desc* t = CodeDef::GetObjectSegment(table);
    EXPECT_EQ(std::vector<std::uint8_t>(t->Bytes().begin(), t->Bytes().end()), r.bytes);
    EXPECT_EQ(static_cast<std::size_t>(t->length), r.entry);
    EXPECT_EQ(Long(reflSeg, 0), r.header);
  }
}

// A chain that starts at word 0xFF makes the whole table wide.
TEST_F(CallSiteTest, AChainBeyondWord0xFEWidensTheTable) {
  std::vector<struct_rec*> longChain(254, classes[0]);
  object_rec* p = Proc(Context(0, 0, {classes[1]}, Context(4, 0, longChain)));
  JavaDesc::CallSiteTable callSites;
  callSites.Collect(p, 0);
  object_rec *table = nullptr, *list = nullptr;
  callSites.WriteInlineList(cls.module, table, list);
  segm_desc* t = CodeDef::GetObjectSegment(table);
  ASSERT_EQ(t->length, 24);
  EXPECT_EQ(Long(t, 8), 0u);      // the long chain first
  EXPECT_EQ(Long(t, 20), 0xFFu);  // then the short one, at word 255
  EXPECT_EQ(CodeDef::GetObjectSegment(list)->length, 2 * (255 + 2));
}

TEST_F(CallSiteTest, NoContextsWriteNothing) {
  JavaDesc::CallSiteTable callSites;
  callSites.Collect(m.StaticMethod(cls, "quiet"), 0);
  object_rec *table = reflObj, *list = reflObj;
  callSites.WriteInlineList(cls.module, table, list);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(Long(reflSeg, 0), 0u);
  EXPECT_EQ(reflSeg->fixup_count, 0);
}

}  // namespace
