// The debug writers' tables and record forms, one case per line: the
// predefined type indices, register numbers, numeric leaves and fields,
// record lengths and names.
#include <gtest/gtest.h>

#include "natcomp/emit/tests/ObjectFileEnv.h"

namespace {

using emit_test::Scalar;

pcK::struct_rec* Of(std::uint8_t mode, pcK::struct_rec* base = nullptr) {
  pcK::struct_rec* t = Scalar(mode);
  t->base = base;
  return t;
}

DbgFace::emit_rec* Writer(const char* name) {
  Registry::RegistrySelect("dbgFormat", name);
  return nc::Guard<DbgFace::emit_rec>(Registry::RegistryCurrent("dbgFormat"));
}

class DebugRecords : public emit_test::ObjectFileTest {
protected:
  // Starts a generation by hand: the writer and both segments.
  void Start(const char* name) {
    writer = Writer(name);
    writer->nested = false;
    // The module described: of no class of the model, so that no type is
    // named after its class.
    described = model_test::NewObject(pcK::ob_module, "Described");
    described->mno = -1;
    writer->described = described;
    CodeDef::NewSegment(writer->types_segment);
    CodeDef::NewSegment(writer->symbols_segment);
    // The writer names its segments.
    writer->EmitTypeRecord(DbgFace::tk_start, 1, nullptr);
  }
  void TearDown() override {
    if (writer != nullptr) {
      // The indices given by hand go with the test's types.
      writer->ForgetIndices();
      if (writer->described == described) writer->described = nullptr;
    }
    emit_test::ObjectFileTest::TearDown();
  }
  omf::Bytes Bytes(CodeDef::segm_desc* s) { return {s->Bytes().begin(), s->Bytes().end()}; }

  pcK::object_rec* described = nullptr;
  // The writer of the generation begun by hand.
  DbgFace::emit_rec* writer = nullptr;
};

TEST_F(DebugRecords, PredefinedIndices) {
  pcK::struct_rec* byte = Of(pcK::ty_shortint);
  pcK::struct_rec* word = Of(pcK::ty_cardinal);
  pcK::struct_rec* integer = Of(pcK::ty_integer);
  pcK::struct_rec* set40 = Of(pcK::ty_set);
  set40->len = 40;
  pcK::struct_rec* set20 = Of(pcK::ty_set);
  set20->len = 20;
  pcK::struct_rec* record = Of(pcK::ty_record);
  const struct {
    pcK::struct_rec* type;
    std::int32_t cv, hll;
  } cases[] = {
      {integer, 0x11, 0x81},
      {Of(pcK::ty_pointer, integer), 0x411, 0xA1},
      {Of(pcK::ty_pointer, Of(pcK::ty_pointer, integer)), -1, -1},
      {Of(pcK::ty_uchar, word), 0x71, 0x95},
      {Of(pcK::ty_pointer, Of(pcK::ty_uchar, word)), 0x471, 0xB5},
      {Of(pcK::ty_boolean, byte), 0x30, 0x90},
      {Of(pcK::ty_uchar, Of(pcK::ty_longcard)), 0x72, 0x96},
      {set40, -1, -1},
      {set20, 0x22, -1},
      {Of(pcK::ty_opaque), 0x403, 0xB7},
      {Of(pcK::ty_pointer, Of(pcK::ty_opaque)), -1, -1},
      {Of(pcK::ty_range, integer), 0x11, -1},
      {Of(pcK::ty_void), 0x03, 0x97},
      {Of(pcK::ty_longlongint), 0x76, 0x9B},
      {Of(pcK::ty_longreal), 0x41, 0x89},
      {record, -1, -1},
      {Of(pcK::ty_pointer, record), -1, -1},
  };
  DbgFace::emit_rec* cv = Writer("CODEVIEW");
  DbgFace::emit_rec* hll = Writer("HLL");
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(i++);
    EXPECT_EQ(cv->PrimitiveIndex(c.type), c.cv);
    EXPECT_EQ(hll->PrimitiveIndex(c.type), c.hll);
  }
}

TEST_F(DebugRecords, RegisterNumbers) {
  const struct {
    std::int32_t code, size, cv, hll;
  } cases[] = {{0, 1, 1, 0},    {4, 1, 5, 4},      {4, 4, 21, 20},  {3, 4, 20, 19},
               {7, 2, 16, 15},  {8, 4, 128, 0x80}, {15, 8, 135, 0x87}, {16, 4, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code * 100 + c.size);
    EXPECT_EQ(dbgCV::RegisterNumber(c.code, c.size), c.cv);
    EXPECT_EQ(dbgHLL::RegisterNumber(c.code, c.size), c.hll);
  }
}

// A record with a base class and two fields at offsets 32767 and 32768:
// CodeView counts 3 and writes the second offset as LF_LONG; HLL writes
// 40h with count 3, the list i + 2 .. i + 4, then 41h and two 46h records.
TEST_F(DebugRecords, RecordsWithABaseAndTwoFields) {
  auto build = [] {
    pcK::struct_rec* base = Of(pcK::ty_record);
    base->lang = 3;
    auto* baseSize = nc::New<opAttrs::size_ext_rec>();
    baseSize->value = 4;
    opAttrs::put_struct_attr(base, baseSize, opAttrs::kTypeSizeAttr);
    pcK::struct_rec* rec = Of(pcK::ty_record);
    rec->lang = 3;
    rec->base = base;
    auto* size = nc::New<opAttrs::size_ext_rec>();
    size->value = 32772;
    opAttrs::put_struct_attr(rec, size, opAttrs::kTypeSizeAttr);
    for (std::int32_t offset : {32767, 32768}) {
      pcK::object_rec* f = model_test::NewObject(pcK::ob_field, offset == 32767 ? "a" : "b");
      f->type = emit_test::IntType();
      f->host = rec;
      opAttrs::new_inf_attr(f, -1, opAttrs::kInfoAttr, 0, 0, 0, offset);
      emit_test::Append(rec->members, f);
    }
    return rec;
  };

  Start("CODEVIEW");
  pcK::struct_rec* rec = build();
  EXPECT_EQ(writer->TypeIndexOf(rec), 0x1002);  // the base class and its list first
  omf::Bytes t = Bytes(writer->types_segment);
  // Records: base class, its field list, the class, its field list.
  std::vector<std::size_t> starts;
  for (std::size_t at = 4; at < t.size(); at += (t[at] | t[at + 1] << 8) + 2) starts.push_back(at);
  ASSERT_EQ(starts.size(), 4u);
  std::size_t cls = starts[2], list = starts[3];
  EXPECT_EQ(t[cls + 2] | t[cls + 3] << 8, 0x0004);
  EXPECT_EQ(t[cls + 4] | t[cls + 5] << 8, 3);       // count with the base
  EXPECT_EQ(t[cls + 6] | t[cls + 7] << 8, 0x1003);  // its field list
  // The size 32772: LF_LONG and 32 bits.
  EXPECT_EQ(t[cls + 14] | t[cls + 15] << 8, 0x8003);
  omf::Bytes wantList = {0x04, 0x02,                                    // LF_FIELDLIST
                         0x00, 0x04, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,  // LF_BCLASS 0x1000, attribute, offset 0
                         0x06, 0x04, 0x74, 0x00, 0x00, 0x00, 0xFF, 0x7F, 1, 'a', 0xF2, 0xF1,  // a at 32767, padded
                         0x06, 0x04, 0x74, 0x00, 0x00, 0x00, 0x03, 0x80, 0x00, 0x80, 0x00, 0x00, 1, 'b', 0xF2, 0xF1};
  EXPECT_EQ(omf::Bytes(t.begin() + static_cast<long>(list) + 2, t.end()), wantList);

  Start("HLL");
  rec = build();
  EXPECT_EQ(writer->TypeIndexOf(rec), 0x202);  // the base class takes 200h and its list 201h
  t = Bytes(writer->types_segment);
  std::vector<std::uint8_t> codes;
  std::vector<std::size_t> at;
  for (std::size_t p = 0; p < t.size(); p += (t[p] | t[p + 1] << 8) + 2) {
    codes.push_back(t[p + 2]);
    at.push_back(p);
  }
  EXPECT_EQ(codes, (std::vector<std::uint8_t>{0x40, 0x7F, 0x40, 0x7F, 0x41, 0x46, 0x46}));
  std::size_t c40 = at[2];
  EXPECT_EQ(t[c40 + 3], 0x01);
  EXPECT_EQ(t[c40 + 8] | t[c40 + 9] << 8, 3);        // count
  EXPECT_EQ(t[c40 + 10] | t[c40 + 11] << 8, 0x203);  // the list
  EXPECT_EQ(omf::Bytes(t.begin() + static_cast<long>(at[3]) + 3, t.begin() + static_cast<long>(at[4])),
            (omf::Bytes{0x01, 0x83, 0x04, 0x02, 0x83, 0x05, 0x02, 0x83, 0x06, 0x02}));
  // The second field's offset as 85h and 16 bits, then an empty name.
  EXPECT_EQ(omf::Bytes(t.begin() + static_cast<long>(at[6]) + 3, t.end()),
            (omf::Bytes{0x00, 0x02, 0x82, 0x00, 0x85, 0x00, 0x80, 0x00, 0x01, 'b'}));
}

// HLL symbol lengths high byte first with 8000h; HLL names cut to 255,
// XHLL names whole with a 16-bit length.
TEST_F(DebugRecords, HllLengthsAndNames) {
  pcK::object_rec* v = model_test::NewObject(pcK::ob_var, std::string(287, 'v').c_str());
  v->lev = 0;
  const struct {
    const char* writer;
    std::size_t total;
    std::size_t nameLength;
  } cases[] = {{"XHLL", 300, 287}, {"HLL", 267, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writer);
    Start(c.writer);
    writer->EmitSymbol(DbgFace::sym_static, v, 0x82);
    omf::Bytes s = Bytes(writer->symbols_segment);
    ASSERT_EQ(s.size(), c.total);
    EXPECT_EQ(s[0], 0x80 | ((c.total - 2) >> 8));
    EXPECT_EQ(s[1], (c.total - 2) & 0xFF);
    EXPECT_EQ(s[2], 0x05);
    if (std::string(c.writer) == "XHLL") EXPECT_EQ(s[11] | s[12] << 8, 287);
    else EXPECT_EQ(s[11], 255);
  }
  // 300 bytes in all: 81h 2Ah.
  Start("XHLL");
  writer->EmitSymbol(DbgFace::sym_static, v, 0x82);
  EXPECT_EQ(writer->symbols_segment->bytes[0], 0x81);
  EXPECT_EQ(writer->symbols_segment->bytes[1], 0x2A);
}

// Subranges of HLL: signed bounds by the subrange's size, unsigned ones as
// numbers.
TEST_F(DebugRecords, HllSubrangeBounds) {
  for (std::uint8_t mode : {pcK::ty_integer, pcK::ty_cardinal}) {
    SCOPED_TRACE(mode);
    Start("HLL");
    pcK::struct_rec* range = Of(pcK::ty_range, Of(mode));
    range->min = nc::Nil(pcK::value)->new_value(xiEnv::nullPos, emit_test::IntType());
    range->min->set_integer(1);
    range->max = nc::Nil(pcK::value)->new_value(xiEnv::nullPos, emit_test::IntType());
    range->max->set_integer(10);
    EXPECT_EQ(writer->TypeIndexOf(range), 0x200);
    omf::Bytes t = Bytes(writer->types_segment);
    omf::Bytes bounds(t.begin() + 6, t.end() - 1);  // after code, byte 0, base index; before the empty name
    if (mode == pcK::ty_integer) EXPECT_EQ(bounds, (omf::Bytes{0x89, 0x01, 0x00, 0x89, 0x0A, 0x00}));
    else EXPECT_EQ(bounds, (omf::Bytes{0x8B, 0x01, 0x8B, 0x0A}));
  }
}

TEST_F(DebugRecords, EdifSideFileNames) {
  opAttrs::target.option_word |= Options::kGenDebug;
  const struct {
    const char* dbgext;
    const char* file;
  } cases[] = {{nullptr, "~Shape.dbg"}, {"sym", "~Shape.sym"}, {".sym", "~Shape.sym"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.dbgext) emit_test::SetEquation("DBGEXT", c.dbgext);
    Registry::RegistrySelect("dbgFormat", "EDIF");
    emit_test::BuildShape();
    manager->files.clear();
    formOMF::Format()->WriteObject(opAttrs::unit);
    EXPECT_NE(manager->Find(std::string("/") + c.file), nullptr);
  }
}

}  // namespace
