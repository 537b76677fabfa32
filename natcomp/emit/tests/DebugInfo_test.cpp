// Debug information: decoders written from the record tables of the
// CodeView 4, HLL and EDIF formats read what the writers put into the
// object file's $$TYPES and $$SYMBOLS segments and into the EDIF side file.
#include "natcomp/emit/DbgFace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natcomp/emit/tests/ObjectFileEnv.h"

namespace {

using emit_test::BuildShape;
using emit_test::ShapeClass;

std::uint32_t U16(const omf::Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
std::uint32_t U32(const omf::Bytes& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// A parameter or local with a debug location: in a register or the frame.
pcK::object_rec* Variable(pcK::object_rec* proc, const char* name, bool param, bool inRegister, std::int32_t where) {
  pcK::object_rec* v = model_test::NewObject(pcK::ob_var, name);
  v->type = emit_test::IntType();
  v->lev = 1;
  v->mno = proc->mno;
  v->host = proc->type;
  auto* d = nc::New<opAttrs::dbg_ext_rec>();
  opAttrs::DbgLocation loc;
  loc.tag = 1;
  loc.where.dkind = inRegister ? 1 : 2;
  loc.where.location = where;
  d->locations.push_back(loc);
  opAttrs::put_obj_attr(v, d, opAttrs::kDebugLocAttr);
  if (param) emit_test::Append(proc->type->members, v);
  else emit_test::Append(proc->type->locals, v);
  return v;
}

// The class with the variables and a static of the class's pointer type,
// so that the record is described too.
ShapeClass DebugShape() {
  ShapeClass c = BuildShape();
  Variable(c.area, "x", true, true, 3);       // EBX
  Variable(c.area, "tmp", false, false, -8);  // EBP frame
  Variable(c.scale, "k", false, false, 12);   // ESP frame
  Variable(c.scale, "#t", false, false, 4);  // not a plain name: left out
  pcK::object_rec* self = model_test::NewObject(pcK::ob_var, "self");
  self->type = c.shape.pointer;
  self->host = c.shape.moduleType;
  self->mno = c.mno();
  self->xtags |= 0x40000;
  opAttrs::set_size_attr(self, 4);
  emit_test::Append(c.shape.moduleType->members, self);
  return c;
}

class DebugTest : public emit_test::ObjectFileTest {
protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    opAttrs::target.option_word |= Options::kGenDebug;
  }
  // The contents of the OMF segment named by LNAMES index `name`.
  omf::Bytes SegmentNamed(const omf::File& f, int name) {
    for (std::size_t s = 0; s < f.segdefs.size(); ++s)
      if (f.segdefs[s].name == name) {
        EXPECT_EQ(f.segdefs[s].attr, 0x21);  // byte aligned, private
        for (const omf::Ledata& d : f.ledata)
          if (d.segment == static_cast<int>(s + 1)) {
            EXPECT_EQ(d.bytes.size(), f.segdefs[s].length);
            return d.bytes;
          }
      }
    ADD_FAILURE() << "no segment " << name;
    return {};
  }
};

struct Rec {
  std::uint32_t code = 0;  // leaf, symbol type or record code
  std::size_t body = 0;    // offset of the body
  std::size_t length = 0;  // total length
};

// CodeView: after the signature 1, records of a 16-bit length (total - 2)
// and a 16-bit type; every record a multiple of 4 long.
std::vector<Rec> CvRecords(const omf::Bytes& b) {
  std::vector<Rec> out;
  EXPECT_EQ(U32(b, 0), 1u);
  std::size_t at = 4;
  while (at < b.size()) {
    Rec r{U16(b, at + 2), at + 4, U16(b, at) + 2};
    EXPECT_EQ(r.length % 4, 0u) << "record at " << at;
    out.push_back(r);
    at += r.length;
  }
  EXPECT_EQ(at, b.size());
  return out;
}

std::string CvName(const omf::Bytes& b, std::size_t at) { return std::string(b.begin() + static_cast<long>(at) + 1, b.begin() + static_cast<long>(at) + 1 + b[at]); }

TEST_F(DebugTest, CodeViewSymbolsAndTypes) {
  Registry::RegistrySelect("dbgFormat", "CODEVIEW");
  DebugShape();
  omf::File f = WriteOmf();
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.debugKind, 1);
  ASSERT_EQ(f.segdefs.size(), 8u);

  // Types from 0x1000, in index order.
  omf::Bytes types = SegmentNamed(f, 15);
  std::vector<Rec> t = CvRecords(types);
  std::vector<std::uint32_t> leaves;
  for (const Rec& r : t) leaves.push_back(r.code);
  EXPECT_EQ(leaves, (std::vector<std::uint32_t>{0x0008, 0x0201,                   // scale: procedure, arguments
                                                0x0003,                           // the string pool's array
                                                0x0001, 0x0004, 0x0204, 0x0002,   // self: modifier, class, fields, pointer
                                                0x0008, 0x0201}));                // area
  // The pointer's modifier names the pointer record; the class counts one
  // field and names its field list; the pointer points at the class.
  EXPECT_EQ(U16(types, t[3].body + 2), 0x1006u);
  EXPECT_EQ(U16(types, t[4].body), 1u);
  EXPECT_EQ(U16(types, t[4].body + 2), 0x1005u);
  EXPECT_EQ(U16(types, t[6].body + 2), 0x1004u);
  // A pad of three bytes is F3h F2h F1h: LF_ARGLIST's body is 2 bytes.
  EXPECT_EQ(t[1].length, 8u);
  EXPECT_EQ(types[t[1].body + 2], 0xF2);
  EXPECT_EQ(types[t[1].body + 3], 0xF1);

  // Symbols.
  omf::Bytes syms = SegmentNamed(f, 17);
  std::vector<Rec> s = CvRecords(syms);
  std::vector<std::uint32_t> kinds;
  for (const Rec& r : s) kinds.push_back(r.code);
  EXPECT_EQ(kinds, (std::vector<std::uint32_t>{0x0009,                          // S_OBJNAME
                                               0x0205, 0x020C, 0x0006,          // scale, k by ESP, end
                                               0x0201, 0x0201, 0x0201, 0x0201,  // count, flag, strings, self
                                               0x0205, 0x0002, 0x0200, 0x0006,  // area, x in EBX, tmp by EBP, end
                                               0x0001}));                       // S_COMPILE
  EXPECT_EQ(CvName(syms, s[0].body + 4), "pkg/~Shape.obj");
  // area: code length 30, debug range 3..28, EBP frame (flag 01h), frame 8.
  const Rec& area = s[8];
  EXPECT_EQ(U32(syms, area.body + 12), 30u);
  EXPECT_EQ(U32(syms, area.body + 16), 3u);
  EXPECT_EQ(U32(syms, area.body + 20), 28u);
  EXPECT_EQ(U16(syms, area.body + 30), 0x1007u);
  EXPECT_EQ(syms[area.body + 32], 0x01);
  EXPECT_EQ(CvName(syms, area.body + 33), "area`I");
  std::size_t after = area.body + 33 + 1 + syms[area.body + 33];
  EXPECT_EQ(syms[after], 0xEA);
  EXPECT_EQ(U32(syms, after + 1), 8u);
  EXPECT_EQ(syms[s[1].body + 32], 0x81);  // scale: no EBP frame
  EXPECT_EQ(U16(syms, s[9].body + 2), 20u);  // EBX
  EXPECT_EQ(static_cast<std::int32_t>(U32(syms, s[10].body)), -8);
  EXPECT_EQ(U16(syms, s[2].body + 4), 0xFFFFu);
  // The procedures' addresses are fixups to the code segment.
  int toCode = 0;
  for (const omf::Fixup& x : f.fixups)
    if (x.segment == 8 && x.code == 3 && x.target == 1 && x.index == 1) ++toCode;
  EXPECT_EQ(toCode, 2);
}

// HLL: symbol records with the length high byte first plus 8000h, type
// records with a 16-bit length and no padding, indices from 200h.
std::vector<Rec> HllSymbols(const omf::Bytes& b) {
  std::vector<Rec> out;
  std::size_t at = 0;
  while (at < b.size()) {
    EXPECT_TRUE(b[at] & 0x80) << at;
    std::size_t length = ((b[at] & 0x7F) << 8 | b[at + 1]) + 2;
    out.push_back({b[at + 2], at + 3, length});
    at += length;
  }
  EXPECT_EQ(at, b.size());
  return out;
}

std::vector<Rec> HllTypes(const omf::Bytes& b) {
  std::vector<Rec> out;
  std::size_t at = 0;
  while (at < b.size()) {
    std::size_t length = U16(b, at) + 2;
    out.push_back({b[at + 2], at + 3, length});
    at += length;
  }
  EXPECT_EQ(at, b.size());
  return out;
}

TEST_F(DebugTest, HllSymbolsAndTypes) {
  Registry::RegistrySelect("dbgFormat", "HLL");
  DebugShape();
  omf::File f = WriteOmf();
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.debugKind, 2);
  std::vector<Rec> t = HllTypes(SegmentNamed(f, 15));
  std::vector<std::uint32_t> codes;
  for (const Rec& r : t) codes.push_back(r.code);
  // scale (75h, 7Fh); the pool's array (78h); self: pointer 7Ah, class 40h,
  // its list 7Fh and member 46h; area.
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{0x75, 0x7F, 0x78, 0x7A, 0x40, 0x7F, 0x46, 0x75, 0x7F}));
  omf::Bytes syms = SegmentNamed(f, 17);
  std::vector<Rec> s = HllSymbols(syms);
  codes.clear();
  for (const Rec& r : s) codes.push_back(r.code);
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{0x01, 0x20, 0x02, 0x05, 0x05, 0x05, 0x05, 0x01, 0x0D, 0x04, 0x02}));
  // area: the EBP flag after EAh 08h; x in EBX is register 19.
  const Rec& area = s[7];
  std::size_t name = area.body + 6 + 4 + 2 + 4 + 2 + 1;
  EXPECT_EQ(std::string(syms.begin() + static_cast<long>(name) + 1, syms.begin() + static_cast<long>(name) + 1 + syms[name]), "area`I");
  std::size_t tail = name + 1 + syms[name];
  EXPECT_EQ(syms[tail], 0xEA);
  EXPECT_EQ(syms[tail + 1], 0x08);
  EXPECT_EQ(U32(syms, tail + 2), 1u);
  EXPECT_EQ(U32(syms, tail + 6), 8u);
  EXPECT_EQ(syms[s[8].body + 2], 19);
  // HLL line numbers: the file-name table, then entries with file index 1.
  int count = 0;
  std::vector<omf::LineEntry> lines;
  for (const omf::Record& r : f.records)
    if (r.type == 0x95 && r.body.size() > 2 && r.body[1] == 1) {
      for (const omf::LineEntry& e : omf::HllEntries(r, count)) lines.push_back(e);
    }
  EXPECT_TRUE(lines.empty());  // LINENO is off here
}

TEST_F(DebugTest, EdifSideFile) {
  Registry::RegistrySelect("dbgFormat", "EDIF");
  DebugShape();
  omf::File f = WriteOmf();
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.debugKind, 4);
  EXPECT_EQ(f.segdefs.size(), 6u);  // no debug segments in the object file
  EXPECT_EQ(f.lnames.size(), 14u);
  const std::vector<std::uint8_t>* side = manager->Find("~Shape.dbg");
  ASSERT_NE(side, nullptr);
  const omf::Bytes& b = *side;
  ASSERT_GE(b.size(), 104u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "EDIF");
  EXPECT_EQ(U32(b, 4), 8u);
  std::vector<std::string> texts;
  std::uint32_t expected = 104;
  for (std::uint32_t k = 1; k <= 8; ++k) {
    SCOPED_TRACE(k);
    std::size_t e = 8 + (k - 1) * 12;
    std::uint32_t kind = U32(b, e), offset = U32(b, e + 4), size = U32(b, e + 8);
    EXPECT_EQ(kind, k);
    EXPECT_EQ(offset, expected);
    EXPECT_EQ(U32(b, offset), kind);
    EXPECT_EQ(U32(b, offset + 4), offset);
    EXPECT_EQ(U32(b, offset + 8), size);
    if (k >= 2 && k <= 5) {
      texts.emplace_back(reinterpret_cast<const char*>(b.data() + offset + 12));
      EXPECT_EQ(size, texts.back().size() + 1);
    }
    expected = offset + 12 + ((size + 3) & ~3u);
  }
  EXPECT_EQ(expected, b.size());
  EXPECT_EQ(U32(b, 116), 1u);
  EXPECT_EQ(texts[3], "pkg`Shape");
  EXPECT_NE(texts[0].find(";pkg"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[0].substr(texts[0].size() - 10), "~Shape.obj") << texts[0];
  EXPECT_EQ(texts[1].size(), 8u);
  // The line table: (segment 1, line + 1, offset), a repeated line or
  // address written once.
  std::size_t lines = U32(b, 8 + 7 * 12 + 4) + 12;
  std::uint32_t lineBytes = U32(b, 8 + 7 * 12 + 8);
  std::vector<std::uint32_t> table;
  for (std::size_t at = lines; at < lines + lineBytes; at += 4) table.push_back(U32(b, at));
  EXPECT_EQ(table, (std::vector<std::uint32_t>{1, 21, 0, 1, 10, 8, 1, 11, 16, 1, 13, 26}));
  // The object file refers to the side file.
  bool referred = false;
  for (const omf::Bytes& comment : f.comments)
    if (comment.size() > 3 && comment[1] == 0xA1 && comment[2] == 0xED) {
      std::string text(comment.begin() + 3, comment.end() - 1);
      referred = text.find("~Shape.dbg;") != std::string::npos && text.find(";pkg`Shape;") != std::string::npos;
    }
  EXPECT_TRUE(referred);
  // Symbols carry addresses (offset, segment) instead of fixups.
  for (const omf::Fixup& x : f.fixups) EXPECT_NE(x.code, 3);
}

TEST_F(DebugTest, NoDebugFormatGivesWarning500) {
  Registry::RegistrySelect("dbgFormat", "NONE");
  BuildShape();
  omf::File f = WriteOmf();
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.debugKind, 0);
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].kind, 'w');
  EXPECT_EQ(errors->messages[0].number, 500);
  EXPECT_EQ(f.segdefs.size(), 6u);
}

// The types of one generation are numbered and written again by the next:
// a type two classes share appears in each class's segments.  (Here the
// same class's types, described twice.)
TEST_F(DebugTest, EachGenerationWritesTheTypesItUses) {
  Registry::RegistrySelect("dbgFormat", "CODEVIEW");
  DebugShape();
  omf::File first = WriteOmf();
  ASSERT_EQ(first.error, "");
  manager->files.clear();
  omf::File second = WriteOmf();
  ASSERT_EQ(second.error, "");
  EXPECT_EQ(SegmentNamed(first, 15), SegmentNamed(second, 15));
}

// A writer that numbers the class's record and then fails, as an internal
// failure in the middle of a generation would.
class FailingWriter : public DbgFace::emit_rec {
public:
  pcK::struct_rec* numbered = nullptr;
  bool Generate(pcK::object_rec*) override {
    SetTypeIndex(numbered, 0x1000);
    EXPECT_TRUE(DbgFace::HasTypeIndex(numbered));
    NC_FAIL(nc::kAssertBackEnd);
  }
};

// Once a generation ends, normally or by a failure, no type keeps its
// debug indices: the records of a class's compilation are freed after its
// object file is written, and a type that outlives the class must not hold
// them.  Each generation numbers the same class afresh.
TEST_F(DebugTest, AGenerationTakesItsIndicesOffWhenItEnds) {
  if (!Registry::RegistryHas("dbgFormat", "FAILING")) Registry::RegistryAdd("dbgFormat", "FAILING", nc::New<FailingWriter>());
  ShapeClass c = DebugShape();
  const struct {
    const char* format;
    bool fails;
  } cases[] = {{"FAILING", true}, {"CODEVIEW", false}, {"FAILING", true}, {"HLL", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.format);
    Registry::RegistrySelect("dbgFormat", k.format);
    if (k.fails) {
      nc::Guard<FailingWriter>(Registry::RegistryCurrent("dbgFormat"))->numbered = c.shape.record;
      EXPECT_THROW(DbgFace::GenerateDebugInfo(opAttrs::unit, c.shape.module, "Shape", ".obj", true, false), nc::InternalFailure);
    } else {
      manager->files.clear();
      omf::File f = WriteOmf();
      ASSERT_EQ(f.error, "");
      EXPECT_FALSE(SegmentNamed(f, 15).empty());
    }
    for (pcK::struct_rec* t : {c.shape.record, c.shape.pointer, c.shape.moduleType})
      for (std::uint8_t kind : {0x50, 0x51, 0x52}) EXPECT_EQ(opAttrs::find_attr(t->attr, kind), nullptr);
  }
}

// A by-reference parameter is described through a reference record to its
// type, made once per type and reused.
TEST_F(DebugTest, ByReferenceParametersShareOneReferenceRecord) {
  Registry::RegistrySelect("dbgFormat", "CODEVIEW");
  ShapeClass c = DebugShape();
  for (const char* name : {"r1", "r2"}) {
    pcK::object_rec* p = Variable(c.area, name, true, false, 12);
    p->mode = pcK::ob_varpar;
  }
  omf::File f = WriteOmf();
  ASSERT_EQ(f.error, "");
  omf::Bytes types = SegmentNamed(f, 15);
  std::vector<Rec> t = CvRecords(types);
  std::vector<std::uint32_t> references;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].code == 0x0002 && U16(types, t[i].body) == 0x002A) references.push_back(0x1000 + static_cast<std::uint32_t>(i));
  ASSERT_EQ(references.size(), 1u);
  omf::Bytes syms = SegmentNamed(f, 17);
  std::vector<std::uint32_t> indices;
  for (const Rec& r : CvRecords(syms))
    if (r.code == 0x0200) indices.push_back(U16(syms, r.body + 4));  // S_BPREL32: offset, then the type
  EXPECT_EQ(indices, (std::vector<std::uint32_t>{references[0], references[0], 0x0074}));
}

}  // namespace
