#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/tests/TestSegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/emit/Options.h"
#include "natcomp/emit/tests/EmitTestEnv.h"
#include "testsupport/TestSupport.h"

namespace {

using CodeDef::segm_desc;

void TextMode(bool on) {
  if (on) opAttrs::target.option_word |= Options::kGenAsm;
  else opAttrs::target.option_word &= ~Options::kGenAsm;
}

pcK::object_rec* Obj(const char* name, std::uint8_t mode = pcK::ob_var) {
  auto* o = nc::New<pcK::object_rec>();
  o->mode = mode;
  o->name = nc::StrOf(name);
  return o;
}

void NameOf(pcK::object_rec* obj, std::span<char> buffer) {
  std::snprintf(buffer.data(), buffer.size(), "%s", obj->name->c_str());
}

// Every test leaves the process-wide state it touches as it found it: the
// naming procedure (which the external-naming module installs), the option
// word and the generated objects.
class CodeDefTest : public ::testing::Test {
protected:
  void SetUp() override {
    savedNameProc = CodeDef::ObjectNameProc;
    savedOptionWord = opAttrs::target.option_word;
    savedGenObjects = opAttrs::unit.gen_objects;
    errors = emit_test::FreshEnvironment();
    CodeDef::InitModule();
    CodeDef::ObjectNameProc = NameOf;
    CodeDef::Init();
    TextMode(false);
    CodeDef::TakeByteStrings();  // hand over what earlier tests recorded
  }
  void TearDown() override {
    CodeDef::Exit();
    CodeDef::ObjectNameProc = savedNameProc;
    opAttrs::target.option_word = savedOptionWord;
    opAttrs::unit.gen_objects = savedGenObjects;
  }

  segm_desc* Fresh() {
    segm_desc* s;
    CodeDef::NewSegment(s);
    test_segment::Set(s);
    return s;
  }

  std::vector<std::string> Lines(segm_desc* s) {
    std::vector<std::string> out;
    for (int i = 0; i < s->length; ++i) out.emplace_back(s->Line(i));
    return out;
  }

  emit_test::RecordingErrors* errors = nullptr;

private:
  void (*savedNameProc)(pcK::object_rec*, std::span<char>) = nullptr;
  decltype(opAttrs::target.option_word) savedOptionWord{};
  pcK::object_rec* savedGenObjects = nullptr;
};

// ---------------------------------------------------------------------------
// Text forms of the primitives

TEST_F(CodeDefTest, TextFormsOfSingleItems) {
  TextMode(true);
  pcK::object_rec* x = Obj("x");
  struct Case {
    void (*emit)(pcK::object_rec*);
    const char* line;
  };
  const Case cases[] = {
      {[](pcK::object_rec*) { test_segment::GenWord(-1); }, "        .short  -1"},
      {[](pcK::object_rec*) { test_segment::GenByte(255); }, "        .byte   255"},
      {[](pcK::object_rec*) { test_segment::GenByte(-1); }, "        .byte   255"},
      {[](pcK::object_rec*) { test_segment::GenLong(-7); }, "        .long   -7"},
      {[](pcK::object_rec*) { test_segment::GenFixup(nullptr, 7, CodeDef::fx_jstring); }, "        .long   JSTRING.7"},
      {[](pcK::object_rec* o) { test_segment::GenFixup(o, -4, CodeDef::fx_tdrel16); }, "        .short  x-4-type_desc"},
      {[](pcK::object_rec* o) { test_segment::GenFixup(o, 4, CodeDef::fx_tdrel); }, "        .long   x+4-type_desc"},
      {[](pcK::object_rec* o) { test_segment::GenFixup(o, 0, CodeDef::fx_rel); }, "        .long   x-(.+4)"},
      {[](pcK::object_rec* o) { test_segment::GenFixup(o, 0, CodeDef::fx_compbase); }, "        .long   COMPBASE+x"},
      {[](pcK::object_rec* o) { test_segment::GenFixup(o, 0, CodeDef::fx_tdindex); }, "        .short  TDINDEX.x"},
      {[](pcK::object_rec*) { test_segment::GenFixup(nullptr, 0, CodeDef::fx_codeseg); }, "        .long   CODESEG_ADR"},
      {[](pcK::object_rec*) { test_segment::GenFixup(nullptr, 0, CodeDef::fx_codesize); }, "        .long   CODESEG_SIZE"},
      {[](pcK::object_rec* o) { test_segment::GenFixup(o, 8, CodeDef::fx_offset); }, "        .long   x+8-CODESEG_ADR"},
      {[](pcK::object_rec* o) { test_segment::GenFixup(o, 0, CodeDef::fx_tdstring); }, "        .long   TDSTR.x"},
      {[](pcK::object_rec*) { test_segment::GenAlign(2); }, "        .balign 2"},
      {[](pcK::object_rec*) { test_segment::GenAlign(16); }, "        .align  16"},
      {[](pcK::object_rec*) { test_segment::GenReal(1.5, 4); }, "        .float  1.5"},
      {[](pcK::object_rec*) { test_segment::GenReal(std::numeric_limits<double>::quiet_NaN(), 4); },
       "        .long   0x7FC00000"},
      {[](pcK::object_rec*) { test_segment::GenReal(std::numeric_limits<double>::quiet_NaN(), 8); },
       "        .quad   0x7FF8000000000000"},
  };
  for (const Case& c : cases) {
    segm_desc* s = Fresh();
    c.emit(x);
    ASSERT_EQ(s->length, 1) << c.line;
    EXPECT_EQ(s->Line(0), c.line);
  }
}

TEST_F(CodeDefTest, SymbolDefinitionsOfTheTextForm) {
  TextMode(true);
  Fresh();
  pcK::object_rec* s1 = Obj("s1");
  pcK::object_rec* s2 = Obj("s2");
  test_segment::GenFixup(s1, 0, CodeDef::fx_tdstring);
  test_segment::GenFixup(s2, 0, CodeDef::fx_tdstring);
  test_segment::GenFixup(s1, 0, CodeDef::fx_tdstring);
  EXPECT_EQ(CodeDef::AsmSymbolDefinitions("Ltext0", "Letext0", "C_td"),
            (std::vector<std::string>{"        .set    COMPBASE, 0", "        .set    CODESEG_ADR, Ltext0",
                                      "        .set    CODESEG_SIZE, Letext0-Ltext0", "        .set    type_desc, C_td"}));
  // The byte strings named by kind-16 lines are handed over once each, for
  // the writer to write their literals; without a descriptor there is no
  // type_desc line.
  EXPECT_EQ(CodeDef::TakeByteStrings(), (std::vector<pcK::object_rec*>{s1, s2}));
  EXPECT_TRUE(CodeDef::TakeByteStrings().empty());
  EXPECT_EQ(CodeDef::AsmSymbolDefinitions("a", "b", "").size(), 3u);
}

TEST_F(CodeDefTest, BinaryFixupsRecordAndLeavePlaceholders) {
  segm_desc* s = Fresh();
  pcK::object_rec* x = Obj("x");
  test_segment::GenByte(1);
  test_segment::GenFixup(nullptr, 7, CodeDef::fx_jstring);
  test_segment::GenFixup(x, -4, CodeDef::fx_tdrel16);
  ASSERT_EQ(s->length, 7);
  EXPECT_EQ(std::vector<std::uint8_t>(s->Bytes().begin(), s->Bytes().end()),
            (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(s->fixup_count, 2);
  EXPECT_EQ((*s->fixups)[0].offset, 1);
  EXPECT_EQ((*s->fixups)[0].value, 7);
  EXPECT_EQ((*s->fixups)[0].kind, CodeDef::fx_jstring);
  EXPECT_EQ((*s->fixups)[1].offset, 5);
  EXPECT_EQ((*s->fixups)[1].object, x);
}

// A relative reference names its reference point in the text form and is
// the plain fixup in the binary form; the assembler resolves the text
// against that symbol.
TEST_F(CodeDefTest, RelativeReferencesCountFromTheirReferencePoint) {
  pcK::object_rec* x = Obj("x");
  pcK::object_rec* r = Obj("r");
  segm_desc* bin = Fresh();
  test_segment::GenRelativeFixup(x, 2, CodeDef::fx_tdrel16, r);
  test_segment::GenRelativeFixup(x, -4, CodeDef::fx_tdrel, r);
  ASSERT_EQ(bin->length, 6);
  ASSERT_EQ(bin->fixup_count, 2);
  EXPECT_EQ((*bin->fixups)[0].object, x);
  EXPECT_EQ((*bin->fixups)[0].value, 2);
  EXPECT_EQ((*bin->fixups)[0].kind, CodeDef::fx_tdrel16);
  EXPECT_EQ((*bin->fixups)[1].offset, 2);
  EXPECT_EQ((*bin->fixups)[1].kind, CodeDef::fx_tdrel);

  TextMode(true);
  segm_desc* text = Fresh();
  test_segment::GenRelativeFixup(x, 2, CodeDef::fx_tdrel16, r);
  test_segment::GenRelativeFixup(x, -4, CodeDef::fx_tdrel, r);
  test_segment::GenRelativeFixup(x, 0, CodeDef::fx_direct, r);
  EXPECT_EQ(Lines(text), (std::vector<std::string>{"        .short  x+2-r", "        .long   x-4-r",
                                                   "        .long   x-r"}));
  EXPECT_THROW(test_segment::GenRelativeFixup(x, 0, CodeDef::fx_addr, r), nc::InternalFailure);
  EXPECT_THROW(test_segment::GenRelativeFixup(x, 0, CodeDef::fx_tdrel, nullptr), nc::InternalFailure);
  TextMode(false);

  NC_NEED(testsupport::Run("as --version >/dev/null 2>&1 && objcopy --version >/dev/null 2>&1").status == 0,
          "binutils (as, objcopy)");
  testsupport::TempDir tmp("nc_emit_");
  std::string source = ".data\n.long 0x11111111\nr:\n";
  for (std::size_t i = 0; i < 3; ++i) source += std::string(text->Line(static_cast<std::int32_t>(i))) + "\n";
  source += ".short 0\nx:\n";
  testsupport::WriteFile(tmp / "rel.s", source);
  std::string dir = tmp.str();
  ASSERT_EQ(testsupport::Run("as --32 -o " + dir + "/rel.o " + dir + "/rel.s && objcopy -O binary --only-section=.data " +
                             dir + "/rel.o " + dir + "/rel.bin", true).status, 0);
  testsupport::Bytes data = testsupport::ReadBytes(tmp / "rel.bin");
  // x lies 12 bytes after r.
  EXPECT_EQ(data, (testsupport::Bytes{0x11, 0x11, 0x11, 0x11, 14, 0, 8, 0, 0, 0, 12, 0, 0, 0, 0, 0}));
}

TEST_F(CodeDefTest, MisusedPrimitivesAreInternalErrors) {
  pcK::object_rec* x = Obj("x");
  Fresh();
  EXPECT_THROW(test_segment::GenFixup(x, 0, CodeDef::fx_jstring), nc::InternalFailure);
  EXPECT_THROW(test_segment::GenFixup(nullptr, 0, CodeDef::fx_addr), nc::InternalFailure);
  EXPECT_THROW(CodeDef::PatchLong(CodeDef::GetObjectSegment(x) ? nullptr : nullptr, 0, 0, false),
               nc::InternalFailure);
  segm_desc* s = Fresh();
  test_segment::GenWord(1);
  EXPECT_THROW(CodeDef::PatchLong(s, 0, 0, false), nc::InternalFailure);
  EXPECT_THROW(CodeDef::IsRelocatingFixup(CodeDef::fixup_desc{nullptr, 0, 0, 5}), nc::InternalFailure);
  TextMode(true);
  Fresh();
  EXPECT_THROW(test_segment::GenJmpTo(x), nc::InternalFailure);
  EXPECT_THROW(test_segment::GenAlign(3), nc::InternalFailure);
  EXPECT_THROW(test_segment::GenReal(1.0, 10), nc::InternalFailure);
  CodeDef::GenStartString();
  EXPECT_THROW(CodeDef::GenStartString(), nc::InternalFailure);
  EXPECT_THROW(test_segment::GenStrChar(256), nc::InternalFailure);
}

TEST_F(CodeDefTest, StringLinesEscapeAndSplit) {
  TextMode(true);
  segm_desc* s = Fresh();
  CodeDef::GenStartString();
  for (int c : {int('\t'), int('"'), int('\\'), 0xE9, int('a')}) test_segment::GenStrChar(c);
  test_segment::GenEndString();
  ASSERT_EQ(s->length, 1);
  EXPECT_EQ(s->Line(0), "        .ascii  \"\\011\\042\\\\\\351a\"");

  s = Fresh();
  CodeDef::GenStartString();
  for (int i = 0; i < 300; ++i) test_segment::GenStrChar('a' + i % 26);
  test_segment::GenEndString();
  ASSERT_EQ(s->length, 2);
  EXPECT_EQ(s->Line(0).size(), 17u + 234u + 1u);
  EXPECT_EQ(s->Line(1).size(), 17u + 66u + 1u);
}

// ---------------------------------------------------------------------------
// Segment operations

TEST_F(CodeDefTest, CopySegmentShiftsFixupsAndXrefs) {
  pcK::object_rec* x = Obj("x");
  segm_desc* src = Fresh();
  test_segment::GenFixup(x, 0, CodeDef::fx_addr);
  test_segment::GenFixup(x, 0, CodeDef::fx_rel);
  test_segment::AddXref(4, xiEnv::TPOS(3, 0, 1));
  segm_desc* dst = Fresh();
  for (int i = 0; i < 10; ++i) test_segment::GenByte(i);
  test_segment::CopySegment(src);
  ASSERT_EQ(dst->length, 18);
  ASSERT_EQ(dst->fixup_count, 2);
  EXPECT_EQ((*dst->fixups)[0].offset, 10);
  EXPECT_EQ((*dst->fixups)[1].offset, 14);
  ASSERT_EQ(dst->xref_count, 1);
  EXPECT_EQ((*dst->xrefs)[0].offset, 14);
  EXPECT_EQ((*dst->xrefs)[0].pos.line, 3);
}

// Each primitive writes into the segment it is given and into no other: the
// same items written into a second segment give equal contents, and a
// segment made meanwhile stays empty (an emitter keeps writing its node
// while another writer fills a segment of its own).
TEST_F(CodeDefTest, PrimitivesWriteOnlyTheSegmentTheyAreGiven) {
  pcK::object_rec* x = Obj("x");
  segm_desc* src = Fresh();
  test_segment::GenFixup(x, 0, CodeDef::fx_rel);
  test_segment::AddXref(0, xiEnv::TPOS(5, 0, 1));
  using Explicit = std::function<void(segm_desc&)>;
  using Implicit = std::function<void()>;
  struct Case {
    const char* what;
    bool text;
    Explicit given;
    Implicit current;
  };
  const std::uint8_t bytes[3] = {1, 2, 3};
  pcK::object_rec* point = Obj("point");
  // A string long enough that the text form breaks its line, with
  // characters it escapes.
  std::string text(300, 'a');
  text += "\"\\\x01";
  std::vector<Case> cases;
  // The data primitives, in both forms.
  for (bool t : {false, true}) {
    cases.push_back({"GenByte", t, [](segm_desc& s) { test_segment::GenByte(s, 0x1FF); }, [] { test_segment::GenByte(0x1FF); }});
    cases.push_back({"GenWord", t, [](segm_desc& s) { test_segment::GenWord(s, -2); }, [] { test_segment::GenWord(-2); }});
    cases.push_back({"GenLong", t, [](segm_desc& s) { CodeDef::GenLong(s, 0x12345678); },
                     [] { test_segment::GenLong(0x12345678); }});
    cases.push_back({"GenReal", t,
                     [](segm_desc& s) {
                       CodeDef::GenReal(s, 1.5, 4);
                       CodeDef::GenReal(s, -0.1, 8);
                     },
                     [] {
                       test_segment::GenReal(1.5, 4);
                       test_segment::GenReal(-0.1, 8);
                     }});
    cases.push_back({"GenFixup", t,
                     [&](segm_desc& s) {
                       CodeDef::GenFixup(s, x, 4, CodeDef::fx_addr);
                       CodeDef::GenFixup(s, x, 0, CodeDef::fx_tdindex);
                       CodeDef::GenFixup(s, nullptr, 0, CodeDef::fx_codesize);
                     },
                     [&] {
                       test_segment::GenFixup(x, 4, CodeDef::fx_addr);
                       test_segment::GenFixup(x, 0, CodeDef::fx_tdindex);
                       test_segment::GenFixup(nullptr, 0, CodeDef::fx_codesize);
                     }});
    cases.push_back({"GenRelativeFixup", t,
                     [&](segm_desc& s) {
                       CodeDef::GenRelativeFixup(s, x, 2, CodeDef::fx_tdrel16, point);
                       CodeDef::GenRelativeFixup(s, x, -4, CodeDef::fx_tdrel, point);
                     },
                     [&] {
                       test_segment::GenRelativeFixup(x, 2, CodeDef::fx_tdrel16, point);
                       test_segment::GenRelativeFixup(x, -4, CodeDef::fx_tdrel, point);
                     }});
    cases.push_back({"strings", t,
                     [&](segm_desc& s) {
                       CodeDef::GenStartString();
                       for (char ch : text) CodeDef::GenStrChar(s, static_cast<std::uint8_t>(ch));
                       CodeDef::GenEndString(s);
                     },
                     [&] {
                       CodeDef::GenStartString();
                       for (char ch : text) test_segment::GenStrChar(static_cast<std::uint8_t>(ch));
                       test_segment::GenEndString();
                     }});
    cases.push_back({"GenAlign", t,
                     [](segm_desc& s) {
                       CodeDef::GenByte(s, 1);
                       CodeDef::GenAlign(s, 4);
                     },
                     [] {
                       test_segment::GenByte(1);
                       test_segment::GenAlign(4);
                     }});
    cases.push_back({"put_nil_value", t, [](segm_desc& s) { test_segment::put_nil_value(s); }, [] { test_segment::put_nil_value(); }});
  }
  cases.push_back({"GenJmpTo", false, [&](segm_desc& s) { test_segment::GenJmpTo(s, x); }, [&] { test_segment::GenJmpTo(x); }});
  cases.insert(cases.end(), {
      {"PutBytes", false, [&](segm_desc& s) { test_segment::PutBytes(s, bytes); }, [&] { test_segment::PutBytes(bytes); }},
      {"PatchByte", false,
       [&](segm_desc& s) {
         CodeDef::PutBytes(s, bytes);
         CodeDef::PatchByte(s, 9, 1);
       },
       [&] {
         test_segment::PutBytes(bytes);
         test_segment::PatchByte(9, 1);
       }},
      {"AddFixup", false, [&](segm_desc& s) { CodeDef::AddFixup(s, x, 4, 2, CodeDef::fx_addr); },
       [&] { test_segment::AddFixup(x, 4, 2, CodeDef::fx_addr); }},
      {"AddXref", false, [&](segm_desc& s) { CodeDef::AddXref(s, 7, xiEnv::TPOS(2, 0, 1)); },
       [&] { test_segment::AddXref(7, xiEnv::TPOS(2, 0, 1)); }},
      {"CopySegment", false,
       [&](segm_desc& s) {
         CodeDef::PutBytes(s, bytes);
         CodeDef::CopySegment(s, src);
       },
       [&] {
         test_segment::PutBytes(bytes);
         test_segment::CopySegment(src);
       }},
      {"AddAsmLine", true, [&](segm_desc& s) { CodeDef::AddAsmLine(s, "        nop"); },
       [&] { test_segment::AddAsmLine("        nop"); }},
      {"AddAsmLineAt", true,
       [&](segm_desc& s) {
         CodeDef::AddAsmLine(s, "        ret");
         CodeDef::AddXref(s, 0, xiEnv::TPOS(4, 0, 1));
         CodeDef::AddAsmLineAt(s, "        nop", 0);
       },
       [&] {
         test_segment::AddAsmLine("        ret");
         test_segment::AddXref(0, xiEnv::TPOS(4, 0, 1));
         test_segment::AddAsmLineAt("        nop", 0);
       }},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextMode(c.text);
    segm_desc* expected = Fresh();
    c.current();
    segm_desc* given = nullptr;
    CodeDef::NewSegment(given);
    segm_desc* other = Fresh();
    c.given(*given);
    segm_desc* now = nullptr;
    test_segment::Get(now);
    EXPECT_EQ(now, other);
    EXPECT_EQ(other->length, 0);
    EXPECT_EQ(other->fixup_count, 0);
    EXPECT_EQ(other->xref_count, 0);
    ASSERT_GT(expected->length + expected->fixup_count + expected->xref_count, 0);
    ASSERT_EQ(given->length, expected->length);
    if (c.text) EXPECT_EQ(Lines(given), Lines(expected));
    else EXPECT_TRUE(std::equal(given->Bytes().begin(), given->Bytes().end(), expected->Bytes().begin()));
    EXPECT_TRUE(CodeDef::SegmentsEqual(given, expected));
    ASSERT_EQ(given->xref_count, expected->xref_count);
    for (std::int32_t i = 0; i < given->xref_count; ++i)
      EXPECT_EQ((*given->xrefs)[i].offset, (*expected->xrefs)[i].offset);
  }
  TextMode(false);
}

// At the end of a class every segment made since the last release gives
// its contents back, in both forms; segments made afterwards are untouched.
TEST_F(CodeDefTest, ReleasedSegmentsGiveTheirContentsBack) {
  for (bool text : {false, true}) {
    SCOPED_TRACE(text ? "text" : "binary");
    TextMode(text);
    CodeDef::ReleaseSegmentStorage();
    pcK::object_rec* x = Obj("x");
    segm_desc* old = Fresh();
    for (int i = 0; i < 100; ++i) test_segment::GenByte(i);
    test_segment::GenFixup(x, 0, CodeDef::fx_addr);
    test_segment::AddXref(4, xiEnv::TPOS(3, 0, 1));
    ASSERT_GT(old->length, 0);
    CodeDef::ReleaseSegmentStorage();
    EXPECT_EQ(old->length, 0);
    EXPECT_EQ(old->fixup_count, 0);
    EXPECT_EQ(old->xref_count, 0);
    EXPECT_EQ(old->bytes.capacity(), 0u);
    EXPECT_EQ(old->lines.capacity(), 0u);
    EXPECT_EQ(old->fixups, nullptr);
    EXPECT_EQ(old->xrefs, nullptr);
    segm_desc* kept = Fresh();
    test_segment::GenByte(7);
    std::int32_t length = kept->length;
    ASSERT_GT(length, 0);
    CodeDef::ReleaseSegmentStorage();
    EXPECT_EQ(kept->length, 0);
    segm_desc* later = Fresh();
    test_segment::GenByte(7);
    EXPECT_EQ(later->length, length);
  }
  TextMode(false);
}

TEST_F(CodeDefTest, DeleteBytesInsertsAndRemovesAndMovesRecords) {
  segm_desc* s = Fresh();
  pcK::object_rec* x = Obj("x");
  for (int i = 0; i < 12; ++i) test_segment::GenByte(i);
  test_segment::GenFixup(x, 0, CodeDef::fx_rel);  // bytes 12..15
  for (int i = 16; i < 20; ++i) test_segment::GenByte(i);
  test_segment::AddXref(12, xiEnv::TPOS(1, 0, 0));
  test_segment::AddXref(11, xiEnv::TPOS(2, 0, 0));
  CodeDef::class_context c2, c1;
  c1.offset = 14;
  c1.next = &c2;
  c2.offset = 3;
  std::vector<std::uint8_t> before(s->Bytes().begin(), s->Bytes().end());

  CodeDef::DeleteBytes(s, 12, 16, &c1);
  ASSERT_EQ(s->length, 24);
  for (int i = 12; i < 16; ++i) EXPECT_EQ(s->bytes[i], 0x90);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s->bytes[16 + i], before[12 + i]);
  EXPECT_EQ((*s->xrefs)[0].offset, 16);
  EXPECT_EQ((*s->xrefs)[1].offset, 11);
  EXPECT_EQ((*s->fixups)[0].offset, 16);
  EXPECT_EQ(c1.offset, 18);
  EXPECT_EQ(c2.offset, 3);

  CodeDef::DeleteBytes(s, 16, 12, &c1);
  EXPECT_EQ(std::vector<std::uint8_t>(s->Bytes().begin(), s->Bytes().end()), before);
  EXPECT_EQ((*s->xrefs)[0].offset, 12);
  EXPECT_EQ((*s->fixups)[0].offset, 12);
  EXPECT_EQ(c1.offset, 14);
}

TEST_F(CodeDefTest, SegmentsEqualComparesBytesAndFixupsNotXrefs) {
  pcK::object_rec* x = Obj("x");
  auto make = [&](int xrefLine, bool extraFixup) {
    segm_desc* s = Fresh();
    test_segment::GenLong(5);
    test_segment::GenFixup(x, 2, CodeDef::fx_addr);
    test_segment::AddXref(0, xiEnv::TPOS(xrefLine, 0, 0));
    if (extraFixup) test_segment::AddFixup(x, 0, 0, CodeDef::fx_addr);
    return s;
  };
  segm_desc* a = make(1, false);
  EXPECT_TRUE(CodeDef::SegmentsEqual(a, a));
  EXPECT_TRUE(CodeDef::SegmentsEqual(a, make(2, false)));
  EXPECT_FALSE(CodeDef::SegmentsEqual(a, make(1, true)));
}

TEST_F(CodeDefTest, AddAsmLineAtZeroMovesRecordsButTheFirst) {
  TextMode(true);
  segm_desc* s = Fresh();
  for (const char* l : {"a", "b", "c"}) test_segment::AddAsmLine(l);
  test_segment::AddXref(0, xiEnv::TPOS(10, 0, 0));
  test_segment::AddXref(2, xiEnv::TPOS(12, 0, 0));
  test_segment::AddAsmLineAt("label:", 0);
  EXPECT_EQ(Lines(s), (std::vector<std::string>{"label:", "a", "b", "c"}));
  EXPECT_EQ((*s->xrefs)[0].offset, 0);
  EXPECT_EQ((*s->xrefs)[1].offset, 3);
}

TEST_F(CodeDefTest, PatchLongAddsAndObjectSegmentsAttach) {
  segm_desc* s = Fresh();
  test_segment::GenLong(0x100);
  CodeDef::PatchLong(s, 0, 0x23, true);
  EXPECT_EQ(s->bytes[0], 0x23);
  EXPECT_EQ(s->bytes[1], 0x01);
  test_segment::PatchByte(0x7F, 3);
  EXPECT_EQ(s->bytes[3], 0x7F);

  pcK::object_rec* v = Obj("v");
  segm_desc* owned = s;
  CodeDef::SetObjectSegment(v, owned);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(CodeDef::GetObjectSegment(v), s);
  EXPECT_NE(v->marks & CodeDef::kHasSegment, 0u);

  segm_desc* empty;
  CodeDef::NewSegment(empty);
  EXPECT_THROW(CodeDef::SetObjectSegment(Obj("w"), empty), nc::InternalFailure);
  segm_desc* empty2;
  CodeDef::NewSegment(empty2);
  EXPECT_NO_THROW(CodeDef::SetObjectSegment(Obj("inl", pcK::ob_aux8), empty2));

  CodeDef::class_context ctx;
  CodeDef::SetCctxTable(v, CodeDef::NewCctxTable(&ctx));
  EXPECT_EQ(CodeDef::GetCctxTable(v)->list, &ctx);
  CodeDef::SetCctxTable(v, nullptr);
  EXPECT_EQ(CodeDef::GetCctxTable(v), nullptr);
  EXPECT_EQ(CodeDef::NewCctxTable(nullptr), nullptr);
}

TEST_F(CodeDefTest, GrowthKeepsEveryByteAndRecord) {
  segm_desc* s = Fresh();
  pcK::object_rec* x = Obj("x");
  std::vector<std::uint8_t> big(100);
  for (int i = 0; i < 100; ++i) big[i] = static_cast<std::uint8_t>(i);
  test_segment::PutBytes(big);
  for (int i = 0; i < 40; ++i) test_segment::GenFixup(x, i, CodeDef::fx_addr);
  ASSERT_EQ(s->length, 260);
  ASSERT_EQ(s->fixup_count, 40);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(s->bytes[i], i);
  for (int i = 0; i < 40; ++i) EXPECT_EQ((*s->fixups)[i].offset, 100 + 4 * i);
}

TEST_F(CodeDefTest, IterateObjectsVisitsMethodsBeforeTheirOwners) {
  auto* moduleType = nc::New<pcK::struct_rec>();
  moduleType->mode = pcK::ty_module;
  pcK::object_rec* module = Obj("M", pcK::ob_module);
  module->type = moduleType;
  pcK::object_rec* field = Obj("f");
  pcK::object_rec* proc = Obj("p", pcK::ob_proc);
  auto* procType = nc::New<pcK::struct_rec>();
  procType->mode = pcK::ty_proctype;
  procType->locals = Obj("local");
  proc->type = procType;
  auto* rec = nc::New<pcK::struct_rec>();
  rec->mode = pcK::ty_record;
  rec->lang = 3;
  rec->locals = Obj("method", pcK::ob_xproc);
  pcK::object_rec* cls = Obj("C", pcK::ob_type);
  cls->type = rec;
  moduleType->members = field;
  field->next = cls;
  moduleType->locals = proc;
  opAttrs::unit.gen_objects = Obj("gen");
  std::vector<std::string> order;
  CodeDef::IterateObjects(
      opAttrs::unit, module,
      [](pcK::object_rec* o, void* data) {
        static_cast<std::vector<std::string>*>(data)->emplace_back(o->name->Text());
      },
      &order);
  EXPECT_EQ(order, (std::vector<std::string>{"f", "method", "C", "local", "p", "gen", "M"}));
}

TEST_F(CodeDefTest, SegmentsOfLocalsObjects) {
  pcK::object_rec* k = Obj("k", pcK::ob_cons);
  segm_desc* s = Fresh();
  test_segment::GenWord(0x0201);
  CodeDef::SetObjectSegment(k, s);
  pcK::object_rec* withFixup = Obj("t", pcK::ob_cons);
  s = Fresh();
  test_segment::GenFixup(k, 0, CodeDef::fx_addr);
  CodeDef::SetObjectSegment(withFixup, s);
  ir::Proc p;
  p.locals.assign(3, ir::LocalType{});
  p.locals[0].obj = k;
  p.locals[1].obj = withFixup;
  p.nLocals = 3;
  EXPECT_EQ(CodeDef::GetVarSegmentByte(p, 0, 0), 1);
  EXPECT_EQ(CodeDef::GetVarSegmentByte(p, 0, 1), 2);
  EXPECT_EQ(CodeDef::GetVarSegmentByte(p, 0, 2), 0);
  EXPECT_TRUE(CodeDef::VarSegmentWithoutFixups(p, 0));
  EXPECT_FALSE(CodeDef::VarSegmentWithoutFixups(p, 1));
  EXPECT_FALSE(CodeDef::VarSegmentWithoutFixups(p, 2));
  EXPECT_THROW(CodeDef::VarSegmentWithoutFixups(p, 3), nc::InternalFailure);
  TextMode(true);
  EXPECT_FALSE(CodeDef::VarSegmentWithoutFixups(p, 0));
  EXPECT_THROW(CodeDef::GetVarSegmentByte(p, 0, 0), nc::InternalFailure);
}

// ---------------------------------------------------------------------------
// The two forms of one data script agree: the assembler reads the text form
// into exactly the bytes of the binary form.

// The objects the script names.  alpha and beta_2 stay undefined (external
// symbols); gamma is data defined after the script's data, proc_p a
// procedure defined in the code; the test's assembler file places them.
struct ScriptObjects {
  pcK::object_rec* a = Obj("alpha");
  pcK::object_rec* b = Obj("beta_2");
  pcK::object_rec* g = Obj("gamma");
  pcK::object_rec* p = Obj("proc_p", pcK::ob_proc);
};

void DataScript(const ScriptObjects& o, segm_desc* seg) {
  // Alignment as both forms give it: the text form's directive, and in the
  // binary form the padding the layout writes.
  auto align = [seg](std::int32_t n) {
    test_segment::GenAlign(n);
    if (!Options::GenAsm())
      while (seg->length % n != 0) test_segment::GenByte(0);
  };
  test_segment::GenByte(0);
  test_segment::GenByte(127);
  test_segment::GenByte(128);
  test_segment::GenByte(255);
  test_segment::GenWord(-1);
  test_segment::GenWord(0x1234);
  test_segment::GenWord(40000);
  test_segment::GenLong(-2147483647 - 1);
  test_segment::GenLong(0x7FFFFFFF);
  test_segment::GenLong(-5);
  test_segment::GenReal(3.14159265358979, 4);
  test_segment::GenReal(0.1, 4);
  test_segment::GenReal(-1e38, 4);
  test_segment::GenReal(1.0e-40, 4);  // a denormal float
  test_segment::GenReal(std::numeric_limits<double>::infinity(), 4);
  test_segment::GenReal(std::numeric_limits<double>::quiet_NaN(), 4);
  test_segment::GenReal(3.14159265358979, 8);
  test_segment::GenReal(-2.5e-300, 8);
  test_segment::GenReal(1.7976931348623157e308, 8);
  test_segment::GenReal(0.1, 8);
  test_segment::GenReal(-std::numeric_limits<double>::infinity(), 8);
  test_segment::GenReal(-std::numeric_limits<double>::quiet_NaN(), 8);
  CodeDef::GenStartString();
  for (int c = 0; c < 256; ++c) test_segment::GenStrChar(c);  // control characters, quote, backslash, high bytes
  for (int i = 0; i < 300; ++i) test_segment::GenStrChar("\"\\x#"[i % 4]);
  test_segment::GenEndString();
  CodeDef::GenStartString();
  test_segment::GenStrChar('Z');
  test_segment::GenEndString();
  align(2);
  test_segment::GenFixup(o.a, 0, CodeDef::fx_addr);
  test_segment::GenFixup(o.a, 12, CodeDef::fx_addr);
  test_segment::GenFixup(o.b, -8, CodeDef::fx_addr);
  test_segment::GenFixup(o.b, 0, CodeDef::fx_rel);
  test_segment::GenFixup(o.b, 8, CodeDef::fx_rel);
  test_segment::GenFixup(o.a, 4, CodeDef::fx_dbgaddr);
  test_segment::GenWord(0);
  test_segment::GenFixup(o.g, 0, CodeDef::fx_direct);
  test_segment::GenFixup(o.g, 4, CodeDef::fx_direct);
  test_segment::GenFixup(o.p, 0, CodeDef::fx_compbase);
  test_segment::GenFixup(o.a, 8, CodeDef::fx_compbase);
  test_segment::GenFixup(o.g, 4, CodeDef::fx_tdrel);
  test_segment::GenByte(9);
  test_segment::GenFixup(o.g, -4, CodeDef::fx_tdrel16);
  align(2);
  test_segment::GenFixup(o.a, 0, CodeDef::fx_tdindex);
  test_segment::GenFixup(nullptr, 0, CodeDef::fx_codeseg);
  test_segment::GenFixup(nullptr, 3, CodeDef::fx_codeseg);
  test_segment::GenFixup(nullptr, 0, CodeDef::fx_codesize);
  test_segment::GenFixup(nullptr, 5, CodeDef::fx_codesize);
  test_segment::GenFixup(o.p, 0, CodeDef::fx_offset);
  test_segment::GenFixup(o.p, 2, CodeDef::fx_offset);
  test_segment::GenFixup(nullptr, 7, CodeDef::fx_jstring);
  test_segment::GenFixup(o.a, 0, CodeDef::fx_tdstring);
  align(4);
}

bool Shell(const std::string& command) { return testsupport::Run(command + " 2>/dev/null").status == 0; }
using testsupport::ReadFile;

// The code of the assembler file: code_start, three bytes, proc_p, one
// byte, code_end.  The data starts with the class's type descriptor.
constexpr int kProcOffset = 3;
constexpr int kCodeSize = 4;

struct Reloc {
  std::string type, symbol;
  bool operator==(const Reloc&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Reloc& r) { return os << r.type << " " << r.symbol; }

// What the object-file writer makes of one binary fixup, in an ELF object
// laid out as above: the field's value, and the relocation when one remains.
// gammaOffset is gamma's offset in the data.
struct Resolved {
  std::int32_t value;
  int width;
  std::optional<Reloc> reloc;
};

Resolved Resolve(const CodeDef::fixup_desc& f, std::int32_t gammaOffset) {
  std::string name = f.object != nullptr ? std::string(f.object->name->Text()) : std::string();
  switch (f.kind) {
    case CodeDef::fx_rel: return {f.value - 4, 4, Reloc{"R_386_PC32", name}};
    case CodeDef::fx_tdrel: return {gammaOffset + f.value, 4, std::nullopt};
    case CodeDef::fx_tdrel16: return {gammaOffset + f.value, 2, std::nullopt};
    case CodeDef::fx_tdindex: return {f.value, 2, Reloc{"R_386_16", "TDINDEX." + name}};
    case CodeDef::fx_codeseg: return {f.value, 4, Reloc{"R_386_32", ".text"}};
    // The offset from the start of the containing object, class_td at 0.
    case CodeDef::fx_direct: return {gammaOffset + f.value, 4, std::nullopt};
    // The literal TDSTR.x lies in the writer's data; here it stays undefined.
    case CodeDef::fx_tdstring: return {f.value, 4, Reloc{"R_386_32", "TDSTR." + name}};
    case CodeDef::fx_codesize: return {kCodeSize + f.value, 4, std::nullopt};
    case CodeDef::fx_offset: return {kProcOffset + f.value, 4, std::nullopt};
    case CodeDef::fx_jstring: return {0, 4, Reloc{"R_386_32", "JSTRING." + std::to_string(f.value)}};
    default:
      // A procedure defined here is relocated against its section.
      if (f.object != nullptr && f.object->mode == pcK::ob_proc) return {kProcOffset + f.value, 4, Reloc{"R_386_32", ".text"}};
      return {f.value, 4, Reloc{"R_386_32", name}};
  }
}

TEST_F(CodeDefTest, AssemblerTextAssemblesToTheBinaryBytes) {
  NC_NEED(Shell("as --version >/dev/null") && Shell("objcopy --version >/dev/null") &&
              Shell("objdump --version >/dev/null"),
          "binutils (as, objcopy, objdump)");
  ScriptObjects objs;

  segm_desc* bin = Fresh();
  DataScript(objs, bin);

  TextMode(true);
  segm_desc* text = Fresh();
  DataScript(objs, text);
  TextMode(false);

  testsupport::TempDir tmp("nc_emit_");
  std::string dir = tmp.str();
  {
    std::ofstream s(dir + "/data.s");
    s << "        .text\ncode_start:\n        .byte   0x90, 0x90, 0x90\nproc_p:\n        ret\ncode_end:\n";
    s << "        .data\nclass_td:\n";
    for (int i = 0; i < text->length; ++i) {
      // The writer names the containing object in a kind-14 line.
      std::string line(text->Line(i));
      std::size_t at = line.find(CodeDef::kContainerSymbol);
      if (at != std::string::npos) line.replace(at, CodeDef::kContainerSymbol.size(), "class_td");
      s << line << "\n";
    }
    s << "gamma:\n        .long   0\n";
    for (const std::string& line : CodeDef::AsmSymbolDefinitions("code_start", "code_end", "class_td"))
      s << line << "\n";
  }
  ASSERT_TRUE(Shell("as --32 -o " + dir + "/data.o " + dir + "/data.s"));
  ASSERT_TRUE(Shell("objcopy -O binary --only-section=.data " + dir + "/data.o " + dir + "/data.bin"));
  ASSERT_TRUE(Shell("objdump -r -j .data " + dir + "/data.o > " + dir + "/relocs.txt"));
  std::string assembled = ReadFile(dir + "/data.bin");

  // The relocations: offset -> type and symbol.
  std::map<int, Reloc> relocs;
  std::istringstream lines(ReadFile(dir + "/relocs.txt"));
  for (std::string line; std::getline(lines, line);) {
    unsigned offset;
    char type[64], sym[256];
    if (std::sscanf(line.c_str(), "%x %63s %255s", &offset, type, sym) == 3) relocs[static_cast<int>(offset)] = {type, sym};
  }

  // Each fixup's field holds what the writer resolves it to (for a
  // relocation the addend, kept in place), and exactly the remaining
  // relocations appear; every other byte agrees as it is.
  std::vector<std::uint8_t> expected(bin->Bytes().begin(), bin->Bytes().end());
  expected.resize(expected.size() + 4, 0);  // gamma
  std::map<int, Reloc> expectedRelocs;
  for (int i = 0; i < bin->fixup_count; ++i) {
    const CodeDef::fixup_desc& f = (*bin->fixups)[i];
    Resolved r = Resolve(f, bin->length);
    std::memcpy(expected.data() + f.offset, &r.value, static_cast<std::size_t>(r.width));
    if (r.reloc) expectedRelocs[f.offset] = *r.reloc;
  }
  EXPECT_EQ(relocs, expectedRelocs);
  ASSERT_EQ(assembled.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(static_cast<std::uint8_t>(assembled[i]), expected[i]) << "byte " << i;
}

}  // namespace
