// The OMF writer, read back by the independent reader of OmfReader.h.
#include "natcomp/emit/formOMF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "natcomp/emit/JavaDesc.h"
#include "natcomp/emit/formOMF_internal.h"
#include "natcomp/emit/tests/ObjectFileEnv.h"
#include "natcomp/emit/tests/TestSegment.h"
#include "platform/win32/Win32.h"
#include "testsupport/TestSupport.h"

namespace {

using emit_test::BuildShape;
using emit_test::ShapeClass;

std::uint32_t Dword(const omf::Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint32_t JavaHash(const std::string& s) {
  std::uint32_t h = 0;
  for (char c : s) h = 31 * h + static_cast<std::uint8_t>(c);
  return h;
}

class OmfTest : public emit_test::ObjectFileTest {};

// The record types in file order, runs of one type shown once.
std::vector<int> Groups(const omf::File& f) {
  std::vector<int> out;
  for (const omf::Record& r : f.records)
    if (out.empty() || out.back() != r.type) out.push_back(r.type);
  return out;
}

TEST_F(OmfTest, EveryRecordOfAClassFileReadsBack) {
  opAttrs::target.option_word |= Options::kLineNo;
  opAttrs::unit.main_module = 1;
  Registry::RegistrySelect("dbgFormat", "CODEVIEW");  // plain line numbers
  BuildShape();
  omf::File f = WriteOmf();
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.version, 2u);
  EXPECT_TRUE(manager->files.begin()->second->kept);
  EXPECT_EQ(xiEnv::info->counter, static_cast<std::int32_t>(last.size()));

  // The groups in the order the format gives them.
  // Data in object order: scale, the descriptor with its entries, the
  // string pool's literals before its data and entries, area with its
  // entries, then the bundle, R'0 and the class body.
  EXPECT_EQ(Groups(f), (std::vector<int>{0xD0, 0x88, 0x96, 0x8C, 0xDE, 0x8C, 0xDB, 0x99, 0x9A, 0xA1, 0xDF, 0xDE,
                                         0xA1, 0xDF, 0xA1, 0xDF, 0xA1, 0x95, 0x91, 0xD9, 0x8C, 0x8B}));
  EXPECT_EQ(f.Count(0x96), 1);
  EXPECT_EQ(f.records.back().type, 0x8B);

  // Header and translator comment.
  EXPECT_EQ(f.className, "pkg/Shape");
  EXPECT_EQ(f.headerBytes, (omf::Bytes{0x02, 0x50, 0x01, 0x02}));
  EXPECT_EQ(f.debugKind, 0);
  omf::Bytes translator = f.comments.at(0);
  EXPECT_EQ(translator[0], 0x00);
  EXPECT_EQ(translator[1], 0x00);
  EXPECT_EQ(std::string(translator.begin() + 3, translator.begin() + 3 + translator[2]).substr(0, 11), " Quorvanta ");
  EXPECT_EQ(translator.back(), 0);

  EXPECT_EQ(f.lnames, (std::vector<std::string>{"", "DGROUP", "PKG_SHAPE_TEXT", "CODE", "_DATA", "DATA", "CONST",
                                                "_BSS", "BSS", "FLAT", "CONST32", "STACK", "TD_DATA", "BEGIN_TEXT"}));

  // Segments: code (scale at 0, area at 8), bss, data (bundle, string
  // pool), const (R'0), the descriptor (53 bytes written as 56), the body.
  ASSERT_EQ(f.segdefs.size(), 6u);
  const int names[6][2] = {{3, 4}, {8, 9}, {5, 6}, {7, 7}, {13, 6}, {14, 4}};
  const std::uint32_t lengths[6] = {40, 0, 24, 8, 56, 4};
  for (int s = 0; s < 6; ++s) {
    SCOPED_TRACE(s + 1);
    EXPECT_EQ(f.segdefs[s].attr, 0x69);  // paragraph, public, 32-bit
    EXPECT_EQ(f.segdefs[s].length, lengths[s]);
    EXPECT_EQ(f.segdefs[s].name, names[s][0]);
    EXPECT_EQ(f.segdefs[s].cls, names[s][1]);
    EXPECT_EQ(f.segdefs[s].overlay, 1);
  }
  EXPECT_EQ(f.groups, (std::vector<std::vector<int>>{{2, 2, 3, 4, 5}}));

  // Externals: the class's own descriptor first, the other class's
  // descriptor, then (after the byte string's literal) the imported method.
  EXPECT_EQ(f.externs, (std::vector<std::string>{"_1pkg_Shape", "_1pkg_Other", "_2pkg_Other_run", "xStart"}));
  ASSERT_EQ(f.imports.size(), 1u);
  EXPECT_EQ(f.imports[0].library, "OTHER.DLL");
  EXPECT_EQ(f.imports[0].hash, JavaHash("pkg.Other"));
  EXPECT_EQ(f.imports[0].className, "pkg.Other");
  EXPECT_EQ(f.imports[0].one, 1u);
  EXPECT_EQ(f.imports[0].member, 2u);
  EXPECT_EQ(f.imports[0].kind, 2);
  EXPECT_EQ(f.imports[0].symbol, "_2pkg_Other_run");

  // Literals: the byte string, then the string pool's two strings.
  ASSERT_EQ(f.literals.size(), 3u);
  EXPECT_EQ(f.literals[0].kind, 1);
  EXPECT_EQ(f.literals[0].bytes, (omf::Bytes{'a', 'b', 'c', 0}));
  EXPECT_EQ(f.literals[1].chars, u"hi");
  EXPECT_EQ(f.literals[2].chars, u"\u00e9t\u00e9!");

  // The descriptor: kinds 12, 13 and 14 resolved in place, the others as
  // entries sorted by location.
  const omf::Ledata* td = nullptr;
  for (const omf::Ledata& d : f.ledata)
    if (d.segment == 5) td = &d;
  ASSERT_NE(td, nullptr);
  EXPECT_EQ(Dword(td->bytes, 24), 40u);  // code size
  EXPECT_EQ(Dword(td->bytes, 28), 0u);   // scale's offset in the code
  EXPECT_EQ(Dword(td->bytes, 36), 4u);   // offset 4 inside the block
  std::vector<omf::Fixup> tdFixups;
  for (const omf::Fixup& x : f.fixups)
    if (x.segment == 5) tdFixups.push_back(x);
  auto entry = [](int code, std::uint32_t loc, int target, std::uint32_t index) {
    omf::Fixup x;
    x.code = static_cast<std::uint8_t>(code);
    x.location = loc;
    x.target = static_cast<std::uint8_t>(target);
    x.index = index;
    return x;
  };
  std::vector<omf::Fixup> want = {entry(4, 12, 2, 2), entry(4, 14, 2, 1), entry(1, 16, 1, 6), entry(1, 20, 1, 1),
                                  entry(6, 32, 3, 1)};
  ASSERT_EQ(tdFixups.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tdFixups[i].code, want[i].code);
    EXPECT_EQ(tdFixups[i].location, want[i].location);
    EXPECT_EQ(tdFixups[i].target, want[i].target);
    EXPECT_EQ(tdFixups[i].index, want[i].index);
  }

  // The string pool refers to literals 2 and 3 (after the data literal).
  std::vector<std::uint32_t> strings;
  for (const omf::Fixup& x : f.fixups)
    if (x.code == 5) strings.push_back(x.index);
  EXPECT_EQ(strings, (std::vector<std::uint32_t>{2, 3}));

  // Publics: the descriptor at byte 8 of its block.
  std::vector<std::string> publics;
  for (const omf::Public& p : f.publics) {
    publics.push_back(p.name + "@" + std::to_string(p.segment) + ":" + std::to_string(p.offset) + "/" + std::to_string(p.kind));
    EXPECT_EQ(p.group, 0);
  }
  EXPECT_EQ(publics, (std::vector<std::string>{"_2pkg_Shape_scale@1:0/2", "_1pkg_Shape@5:8/5", "_4pkg_Shape_count@3:8/1",
                                               "_4pkg_Shape_flag@3:12/1", "_3pkg_Shape_area@1:8/2",
                                               "_0pkg_Shape_begin@6:0/2"}));
  // The export table: member numbers 0 to 2.
  ASSERT_TRUE(f.exportHash.has_value());
  EXPECT_EQ(*f.exportHash, JavaHash("pkg.Shape"));
  EXPECT_EQ(f.exportClass, "pkg.Shape");
  EXPECT_EQ(f.exportNames, (std::vector<std::string>{"_1pkg_Shape", "_0pkg_Shape_begin", "_3pkg_Shape_area"}));

  // Line numbers: lines from 1, a repeated line or offset written once.
  std::vector<std::pair<int, std::uint32_t>> lines;
  for (const omf::LineRecord& l : f.lines) {
    EXPECT_EQ(l.segment, 1);
    for (const omf::LineEntry& e : l.entries) lines.emplace_back(e.line, e.offset);
  }
  EXPECT_EQ(lines, (std::vector<std::pair<int, std::uint32_t>>{{21, 0}, {10, 8}, {11, 16}, {13, 26}}));
}

// The code after the fixups are applied, as a linker would see it, through
// objdump: the own call lands on scale, the other on the external.
TEST_F(OmfTest, ResolvedCodeDisassembles) {
  NC_NEED(testsupport::HaveTool("objdump"), "objdump");
  BuildShape();
  omf::File f = WriteOmf();
  ASSERT_EQ(f.error, "");
  omf::Image img = omf::Resolve(f, 0x10000, {{1, 0x40000}, {2, 0x50000}, {3, 0x60000}});
  testsupport::TempDir tmp("nc_omf_");
  const omf::Bytes& code = img.bytes[1];
  testsupport::WriteBytes(tmp / "code.bin", code);
  std::ostringstream cmd;
  cmd << "objdump -D -M intel -b binary -m i386 --adjust-vma=0x" << std::hex << img.base[1] << " " << testsupport::Quote((tmp / "code.bin").string());
  testsupport::RunResult r = testsupport::Run(cmd.str());
  ASSERT_EQ(r.status, 0) << r.out;
  std::uint32_t data = img.base[3], konst = img.base[4], desc = img.base[5];
  auto hex = [](std::uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
  };
  EXPECT_NE(r.out.find("call   " + hex(img.base[1])), std::string::npos) << r.out;  // scale
  EXPECT_NE(r.out.find("call   0x60000"), std::string::npos) << r.out;              // Other.run
  EXPECT_NE(r.out.find("mov    eax,ds:" + hex(konst)), std::string::npos) << r.out; // R'0
  EXPECT_NE(r.out.find("mov    eax,ds:" + hex(data + 8)), std::string::npos) << r.out;  // count in the bundle
  EXPECT_NE(r.out.find("push   " + hex(desc + 8)), std::string::npos) << r.out;    // the descriptor's byte 8
}

// ---------------------------------------------------------------------------
// Framing and encodings, through the writer's own record primitives

class Framing : public OmfTest {
protected:
  void SetUp() override {
    OmfTest::SetUp();
    file = nc::New<emit_test::MemFile>();
    w.file = file;
  }
  omf::File Done() {
    w.End();
    w.Flush();
    omf::Bytes bytes = {'X', 'O', 'M', 'F', 2, 0, 0, 0};
    bytes.insert(bytes.end(), file->data.begin(), file->data.end());
    return omf::Read(bytes);
  }
  emit_test::MemFile* file = nullptr;
  formOMF::Writer w;
};

TEST_F(Framing, ChecksumLengthAndIndexes) {
  // A body that already sums to 0 with type and length: checksum 00h.
  w.Begin(formOMF::rt_COMENT);
  w.Byte(256 - 0x88 - 2);
  w.End();
  w.Flush();
  EXPECT_EQ(file->data, (omf::Bytes{0x88, 2, 0, 0, 0, 256 - 0x88 - 2, 0x00}));

  // Indexes 127, 128, 32767; an empty record is not written.
  file->data.clear();
  file->pos = 0;
  w.Begin(formOMF::rt_GRPDEF);
  w.End();
  w.Begin(formOMF::rt_GRPDEF);
  for (int i : {127, 128, 32767}) w.Index(i);
  w.End();
  w.Flush();
  ASSERT_EQ(file->data.size(), 11u);
  EXPECT_EQ(omf::Bytes(file->data.begin() + 5, file->data.end() - 1), (omf::Bytes{0x7F, 0x80, 0x80, 0xFF, 0xFF}));
  EXPECT_EQ(omf::Read(omf::Bytes{'X', 'O', 'M', 'F', 2, 0, 0, 0}).error, "");

  w.Begin(formOMF::rt_GRPDEF);
  EXPECT_THROW(w.Index(32768), nc::FormatLimit);
  EXPECT_THROW(w.Index(-1), nc::InternalFailure);
  EXPECT_THROW(w.CountedName(std::string(256, 'n')), nc::FormatLimit);
  w.CountedName(std::string(255, 'n'));
  w.End();
}

TEST_F(Framing, FixupEntriesSortedAndSplitAfter5119) {
  opAttrs::unit.module_no = 1;
  pcK::object_rec* external = model_test::NewObject(pcK::ob_var, "x");
  external->mno = 2;
  w.SetAddress(external, 0, 1);
  struct Case {
    std::vector<std::int32_t> offsets;
    std::vector<std::size_t> records;  // entries per DFh record
  };
  std::vector<std::int32_t> many;
  for (int i = 5119; i >= 0; --i) many.push_back(i * 4);
  const Case cases[] = {{{12, 4, 8}, {3}}, {many, {5119, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offsets.size());
    file->data.clear();
    file->pos = 0;
    CodeDef::segm_desc* seg = emit_test::Begin();
    for (std::size_t i = 0; i < c.offsets.size() * 4 + 4; ++i) test_segment::GenByte(0);
    for (std::int32_t off : c.offsets) test_segment::AddFixup(external, 0, off, CodeDef::fx_addr);
    formOMF::WriteSegment(w, seg, 3, 100);
    omf::File f = Done();
    ASSERT_EQ(f.error, "");
    std::vector<std::size_t> records;
    for (const omf::Record& r : f.records)
      if (r.type == 0xDF) records.push_back(r.body.size() / 10);
    EXPECT_EQ(records, c.records);
    ASSERT_EQ(f.fixups.size(), c.offsets.size());
    for (std::size_t i = 1; i < f.fixups.size(); ++i) EXPECT_LT(f.fixups[i - 1].location, f.fixups[i].location);
    EXPECT_EQ(f.fixups[0].location, 100u + static_cast<std::uint32_t>(*std::min_element(c.offsets.begin(), c.offsets.end())));
    EXPECT_EQ(f.fixups[0].target, 2);
  }
  formOMF::ClearPlaced(external);
}

// ---------------------------------------------------------------------------
// Variants of the file

TEST_F(OmfTest, SpacePacksToTheTypeAlignmentOnly) {
  for (bool space : {false, true}) {
    SCOPED_TRACE(space);
    if (space) opAttrs::target.option_word |= Options::kSpace;
    else opAttrs::target.option_word &= ~Options::kSpace;
    ShapeClass c = BuildShape();
    // Two byte constants after R'0: 3 bytes, then 1.
    for (int n : {3, 1}) {
      pcK::object_rec* k = model_test::NewObject(pcK::ob_cons, n == 3 ? "k3" : "k1");
      k->type = emit_test::Scalar(pcK::ty_shortint);
      k->host = c.shape.moduleType;
      k->mno = c.mno();
      CodeDef::segm_desc* s = emit_test::Begin();
      for (int i = 0; i < n; ++i) test_segment::GenByte(i);
      emit_test::Attach(k, s);
      emit_test::Append(opAttrs::unit.gen_objects, k);
    }
    manager->files.clear();
    omf::File f = WriteOmf();
    ASSERT_EQ(f.error, "");
    for (const omf::SegDef& s : f.segdefs) EXPECT_EQ(s.attr, space ? 0xA9 : 0x69);
    std::vector<std::uint32_t> constOffsets;
    for (const omf::Ledata& d : f.ledata)
      if (d.segment == 4) constOffsets.push_back(d.offset);
    EXPECT_EQ(constOffsets, space ? (std::vector<std::uint32_t>{0, 8, 11}) : (std::vector<std::uint32_t>{0, 8, 12}));
  }
}

TEST_F(OmfTest, MainClassOnOs2HasAStackSegmentAndTheFlatGroup) {
  opAttrs::target.target_os = 1;
  opAttrs::unit.main_module = 1;
  BuildShape();
  omf::File f = WriteOmf();
  ASSERT_EQ(f.error, "");
  ASSERT_EQ(f.segdefs.size(), 7u);
  EXPECT_EQ(f.segdefs[6].attr, 0xB5);  // dword, stack
  EXPECT_EQ(f.segdefs[6].length, 0u);
  EXPECT_EQ(f.segdefs[6].name, 12);
  EXPECT_EQ(f.segdefs[6].cls, 12);
  EXPECT_EQ(f.groups, (std::vector<std::vector<int>>{{2, 2, 3, 4, 5}, {10}}));

  // Not the main class: no stack segment; the debug segments follow the
  // six standard ones.
  opAttrs::unit.main_module = 0;
  opAttrs::target.option_word |= Options::kGenDebug;
  manager->files.clear();
  BuildShape();
  f = WriteOmf();
  ASSERT_EQ(f.error, "");
  ASSERT_EQ(f.segdefs.size(), 8u);
  EXPECT_EQ(f.segdefs[6].name, 15);  // $$TYPES
  EXPECT_EQ(f.segdefs[7].name, 17);  // $$SYMBOLS
  EXPECT_EQ(f.segdefs[6].attr, 0x21);
  EXPECT_EQ(f.groups.size(), 2u);
  EXPECT_EQ(f.debugKind, 2);
  EXPECT_EQ(f.lnames.size(), 18u);
}

TEST_F(OmfTest, ObjectExtensionAndNoFileAfterErrors) {
  const struct {
    const char* objext;
    const char* suffix;
  } cases[] = {{nullptr, "~Shape.obj"}, {"obj", "~Shape.obj"}, {".obj", "~Shape.obj"}, {"o", "~Shape.o"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.objext ? c.objext : "unset");
    if (c.objext) emit_test::SetEquation("OBJEXT", c.objext);
    BuildShape();
    manager->opened.clear();
    formOMF::Format()->WriteObject(opAttrs::unit);
    ASSERT_EQ(manager->opened.size(), 1u);
    const std::string& name = manager->opened[0];
    EXPECT_EQ(name.substr(name.size() - std::strlen(c.suffix)), c.suffix);
    EXPECT_EQ(name.find(".."), std::string::npos);
  }
  // An error counted before the writing: no file is opened at all.
  errors->errCount = 1;
  manager->opened.clear();
  formOMF::Format()->WriteObject(opAttrs::unit);
  EXPECT_TRUE(manager->opened.empty());
}

TEST_F(OmfTest, CreationFailureIsFault424) {
  BuildShape();
  manager->fail = true;
  formOMF::Format()->WriteObject(opAttrs::unit);
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].kind, 'f');
  EXPECT_EQ(errors->messages[0].number, 424);
  EXPECT_EQ(errors->errCount, 1);
}

TEST_F(OmfTest, StandardClassesAndWholeProgramMode) {
  // A standard class: export comments instead of the export table.
  ShapeClass c = BuildShape();
  c.shape.module->xtags |= 0x20000;
  omf::File f = WriteOmf();
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.Count(0xD9), 0);
  EXPECT_EQ(f.exportComments, (std::vector<std::string>{"_1pkg_Shape", "_3pkg_Shape_area", "_0pkg_Shape_begin"}));

  // PERFECT: neither import definitions nor the export table.
  manager->files.clear();
  BuildShape();
  xiEnv::config->flags |= 0x20000000;
  f = WriteOmf();
  xiEnv::config->flags &= ~0x20000000u;
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.Count(0xDB), 0);
  EXPECT_EQ(f.Count(0xD9), 0);
  EXPECT_TRUE(f.exportComments.empty());
}

TEST_F(OmfTest, ConsecutiveImportsInterleaveWithTheirExternals) {
  ShapeClass c = BuildShape();
  // A second imported method, called right after run.
  pcK::object_rec* stop = emit_test::NewProc("stop", pcK::ob_xproc, c.other.record, c.other.module->mno);
  stop->tags |= pcK::tag_exported;
  opAttrs::mark_exported(stop);
  JavaDesc::SetMemberNumber(stop, 3);
  CodeDef::segm_desc* seg = CodeDef::GetObjectSegment(c.area);
  test_segment::Set(seg);
  test_segment::GenByte(0xE8);
  test_segment::GenFixup(stop, 0, CodeDef::fx_rel);
  test_segment::Set(nullptr);
  omf::File f = WriteOmf();
  ASSERT_EQ(f.error, "");
  std::vector<int> externals;
  for (const omf::Record& r : f.records)
    if (r.type == 0x8C || r.type == 0xDB || r.type == 0xDE) externals.push_back(r.type);
  // The start-up reference is off here (not the main class).
  EXPECT_EQ(externals, (std::vector<int>{0x8C, 0xDE, 0x8C, 0xDB, 0x8C, 0xDB, 0xDE, 0xDE}));
  ASSERT_EQ(f.imports.size(), 2u);
  EXPECT_EQ(f.imports[1].member, 3u);
}

// An external of another class keeps its object across files: the second
// file declares it again with its own index.
TEST_F(OmfTest, TwoFilesDeclareTheSameExternalEachTheirOwnWay) {
  ShapeClass c = BuildShape();
  omf::File first = WriteOmf();
  ASSERT_EQ(first.error, "");
  // A second class whose only reference is Other.run.
  model_test::JavaClass second = emit_test::EnterClass("pkg/Second");
  opAttrs::unit.module_no = second.module->mno;
  opAttrs::unit.module_obj = second.module;
  opAttrs::unit.gen_objects = nullptr;
  pcK::object_rec* go = emit_test::NewProc("go", pcK::ob_proc, second.record, second.module->mno);
  go->xtags |= 0x40000;
  emit_test::Append(second.moduleType->locals, go);
  emit_test::Append(second.moduleType->members, second.record->obj);
  CodeDef::segm_desc* s = emit_test::Begin();
  test_segment::GenByte(0xE8);
  test_segment::GenFixup(c.run, 0, CodeDef::fx_rel);
  test_segment::GenByte(0xC3);
  emit_test::Attach(go, s);
  omf::File f = WriteOmf("~Second.obj");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.externs, (std::vector<std::string>{"_1pkg_Second", "_2pkg_Other_run"}));
  ASSERT_EQ(f.fixups.size(), 1u);
  EXPECT_EQ(f.fixups[0].target, 2);
  EXPECT_EQ(f.fixups[0].index, 2u);
}

TEST_F(OmfTest, XhllFallsBackToTheDefaultWithAWarning) {
  BuildShape();
  emit_test::SetEquation("DBGFMT", "xhll");
  EXPECT_TRUE(formOMF::Format()->SelectDebugFormat(opAttrs::unit.module_obj));
  EXPECT_EQ(Registry::RegistryCurrent("dbgFormat")->Name(), "EDIF");
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].kind, 'w');
  EXPECT_EQ(errors->messages[0].number, 434);
  opAttrs::target.target_os = 1;
  EXPECT_TRUE(formOMF::Format()->SelectDebugFormat(opAttrs::unit.module_obj));
  EXPECT_EQ(Registry::RegistryCurrent("dbgFormat")->Name(), "HLL");
}

}  // namespace

// ---------------------------------------------------------------------------
// Files on disk

class OmfOnDisk : public OmfTest {
protected:
  void SetUp() override {
    OmfTest::SetUp();
    xmISOFM::SetManagers();  // real files
  }
  // Sends object files to `dir` (a host path).
  void OutputTo(const std::filesystem::path& dir) {
    // One rule at a level of its own, which the next call replaces.
    if (pushed) xiFiles::fs->PopLookupLevel();
    xiFiles::fs->PushLookupLevel();
    pushed = true;
    nc::String portable;
    std::string host = win32::WindowsPathOf(dir.string());
    xiFiles::fs->FromHostName({host.c_str(), host.size() + 1}, portable);
    std::string rule = "*.obj=" + std::string(portable->Text());
    std::int32_t at = 0;
    xiFiles::fs->AddLookupRule({rule.c_str(), rule.size() + 1}, at);
  }
  void TearDown() override {
    if (pushed) xiFiles::fs->PopLookupLevel();
    OmfTest::TearDown();
  }
  bool pushed = false;
};

TEST_F(OmfOnDisk, UnwritableOutputGivesFault424AndEarlierFilesStay) {
  testsupport::TempDir tmp("nc_omf_disk_");
  // A directory that cannot hold files: its parent is a plain file.
  testsupport::WriteFile(tmp / "blocker", "not a directory");
  OutputTo(tmp / "blocker" / "out");
  errors->messages.clear();  // the rule's warning that the directory is missing
  BuildShape();
  formOMF::Format()->WriteObject(opAttrs::unit);
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].kind, 'f');
  EXPECT_EQ(errors->messages[0].number, 424);
  EXPECT_FALSE(errors->messages[0].args.empty() || errors->messages[0].args[0].empty());
  EXPECT_EQ(errors->errCount, 1);

  // A writable directory: the file is written there.
  errors->messages.clear();
  errors->errCount = 0;
  std::filesystem::create_directories(tmp / "good" / "pkg");
  OutputTo(tmp / "good");
  BuildShape();
  formOMF::Format()->WriteObject(opAttrs::unit);
  ASSERT_EQ(errors->errCount, 0);
  std::filesystem::path file = tmp / "good" / "pkg" / "~Shape.obj";
  ASSERT_TRUE(std::filesystem::exists(file));
  testsupport::Bytes first = testsupport::ReadBytes(file);
  EXPECT_EQ(omf::Read(first).error, "");

  // An error counted before the writing: the older file stays as it was.
  BuildShape();
  errors->errCount = 1;
  formOMF::Format()->WriteObject(opAttrs::unit);
  EXPECT_EQ(testsupport::ReadBytes(file), first);

  // An internal failure in the middle of the writing: the file cut short is
  // not kept, the older one stays.
  errors->errCount = 0;
  ShapeClass c = BuildShape();
  CodeDef::segm_desc* seg = CodeDef::GetObjectSegment(c.area);
  test_segment::Set(seg);
  test_segment::AddFixup(c.area, 0, 0, CodeDef::fx_tdrel);  // resolved only by the descriptor's assembly
  test_segment::Set(nullptr);
  EXPECT_THROW(formOMF::Format()->WriteObject(opAttrs::unit), nc::InternalFailure);
  EXPECT_EQ(testsupport::ReadBytes(file), first);
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(tmp / "good" / "pkg")) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// ---------------------------------------------------------------------------
// The standard records against those `nasm -f obj` writes for the same
// segments and group (standard OMF: 2-byte record lengths).

struct StdRecord {
  std::uint8_t type;
  omf::Bytes body;
};

std::vector<StdRecord> ReadStandardOmf(const omf::Bytes& data) {
  std::vector<StdRecord> out;
  std::size_t pos = 0;
  while (pos + 3 <= data.size()) {
    std::size_t length = data[pos + 1] | data[pos + 2] << 8;
    if (length == 0 || pos + 3 + length > data.size()) break;
    out.push_back({data[pos], omf::Bytes(data.begin() + static_cast<long>(pos + 3), data.begin() + static_cast<long>(pos + 2 + length))});
    pos += 3 + length;
  }
  return out;
}

// A segment as both files define it: attribute, name, class, overlay.
struct NamedSegment {
  int attr;
  std::string name, cls, overlay;
  bool operator==(const NamedSegment&) const = default;
};

std::ostream& operator<<(std::ostream& os, const NamedSegment& s) {
  return os << std::hex << s.attr << " " << s.name << " " << s.cls << " '" << s.overlay << "'";
}

TEST_F(OmfTest, StandardRecordsAgreeWithNasm) {
  NC_NEED(testsupport::HaveTool("nasm"), "nasm");
  BuildShape();
  omf::File ours = WriteOmf();
  ASSERT_EQ(ours.error, "");

  testsupport::TempDir tmp("nc_nasm_");
  testsupport::WriteFile(tmp / "t.asm",
                         "segment PKG_SHAPE_TEXT public align=16 class=CODE use32\n"
                         "segment _BSS public align=16 class=BSS use32\n"
                         "segment _DATA public align=16 class=DATA use32\n"
                         "segment CONST public align=16 class=CONST use32\n"
                         "segment TD_DATA public align=16 class=DATA use32\n"
                         "segment BEGIN_TEXT public align=16 class=CODE use32\n"
                         "group DGROUP _BSS _DATA CONST TD_DATA\n");
  testsupport::RunResult r = testsupport::Run(
      "nasm -f obj -o " + testsupport::Quote((tmp / "t.obj").string()) + " " + testsupport::Quote((tmp / "t.asm").string()), true);
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<StdRecord> theirs = ReadStandardOmf(testsupport::ReadBytes(tmp / "t.obj"));

  std::vector<std::string> names = {""};  // nasm's LNAMES, from index 1
  std::vector<NamedSegment> segments;
  std::vector<std::string> group;
  for (const StdRecord& rec : theirs) {
    omf::Cursor c(rec.body);
    switch (rec.type) {
      case 0x96:
        while (c.more()) names.push_back(c.counted());
        break;
      case 0x98: {
        NamedSegment s;
        s.attr = static_cast<int>(c.byte());
        c.word();  // the length field differs in width
        s.name = names.at(static_cast<std::size_t>(c.index()));
        s.cls = names.at(static_cast<std::size_t>(c.index()));
        s.overlay = names.at(static_cast<std::size_t>(c.index()));
        segments.push_back(s);
        break;
      }
      case 0x9A:
        group.push_back(names.at(static_cast<std::size_t>(c.index())));
        while (c.more()) {
          EXPECT_EQ(c.byte(), 0xFFu);
          group.push_back(segments.at(static_cast<std::size_t>(c.index()) - 1).name);
        }
        break;
      case 0x88: {
        // The translator comment: attribute and class 00h, a counted text.
        if (rec.body.size() > 2 && rec.body[0] == 0 && rec.body[1] == 0) {
          const omf::Bytes& mine = ours.comments.at(0);
          EXPECT_EQ(mine[0], rec.body[0]);
          EXPECT_EQ(mine[1], rec.body[1]);
          EXPECT_EQ(std::size_t{rec.body[2]} + 3, rec.body.size());
          EXPECT_EQ(std::size_t{mine[2]} + 4, mine.size());  // and our NUL
        }
        break;
      }
      case 0x8A:
      case 0x8B: EXPECT_EQ(rec.body.size(), 1u); break;  // MODEND: one module-type byte
      default: break;
    }
  }
  ASSERT_EQ(segments.size(), 6u);
  std::vector<NamedSegment> mine;
  for (std::size_t s = 0; s < 6; ++s) {
    const omf::SegDef& d = ours.segdefs[s];
    mine.push_back({d.attr, ours.lnames.at(static_cast<std::size_t>(d.name) - 1), ours.lnames.at(static_cast<std::size_t>(d.cls) - 1),
                    ours.lnames.at(static_cast<std::size_t>(d.overlay) - 1)});
  }
  EXPECT_EQ(mine, segments);
  std::vector<std::string> myGroup = {ours.lnames.at(static_cast<std::size_t>(ours.groups.at(0).at(0)) - 1)};
  for (std::size_t i = 1; i < ours.groups[0].size(); ++i) myGroup.push_back(mine.at(static_cast<std::size_t>(ours.groups[0][i]) - 1).name);
  EXPECT_EQ(myGroup, group);
  // Every name nasm lists stands in ours, the empty name first in both.
  EXPECT_EQ(ours.lnames.at(0), names.at(1));
  for (std::size_t i = 1; i < names.size(); ++i)
    EXPECT_NE(std::find(ours.lnames.begin(), ours.lnames.end(), names[i]), ours.lnames.end()) << names[i];
}
