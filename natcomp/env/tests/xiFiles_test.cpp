#include "natcomp/env/xiFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "natcomp/env/tests/MemFiles.h"

namespace {

using memfiles::Data;
using xiFiles::SymFileDesc;

std::string Text(const nc::String& s) { return s ? std::string(s->Text()) : "<nil>"; }

// Installs an in-memory raw-file manager and a recording error sink for
// the duration of a test.
class SymTest : public ::testing::Test {
protected:
  void SetUp() override {
    xiFiles::Init();
    savedRaw = xiFiles::rawManager;
    savedErrors = xiEnv::errors;
    savedFs = xiFiles::fs;
    xiFiles::rawManager = &mem;
    xiEnv::errors = &sink;
    xiFiles::fs = nullptr;
  }
  void TearDown() override {
    xiFiles::rawManager = savedRaw;
    xiEnv::errors = savedErrors;
    xiFiles::fs = savedFs;
  }

  // The bytes written by f into an in-memory stream.
  static Data Bytes(const std::function<void(SymFileDesc*)>& f) {
    xiFiles::ByteArrayFileDesc* b = xiFiles::symManager->NewByteArrayFile(16);
    f(b);
    return Data(b->bytes.begin(), b->bytes.begin() + b->length);
  }

  // A reader over the bytes (as the class-file reader gets one).
  static SymFileDesc* Reader(const Data& d) {
    xiFiles::symManager->NewSymFile(memfiles::RawOf(d), false, false);
    return xiFiles::symManager->file;
  }

  // A disk-like file written through the manager (write, maybe compare).
  SymFileDesc* Writer(const char* name, bool compare) {
    xiFiles::symManager->OpenSymFile(nc::Chars(name), true, compare);
    return xiFiles::symManager->file;
  }

  memfiles::MemManager mem;
  memfiles::Sink sink;
  xiFiles::ManagerDesc* savedRaw = nullptr;
  xiEnv::ErrorsDesc* savedErrors = nullptr;
  xiFiles::FileSysDesc* savedFs = nullptr;
};

TEST(xiFiles, EncodeCapitals) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"java/lang/Object", "java/lang/~Object"},
      // "~" before every capital, the P of Parser included.
      {"XMLParser", "~X~M~L~Parser"},
      {"", ""},
      {"a$B_9/\xC4x\xE9", "a$~B_9/\xC4x\xE9"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(xiFiles::EncodeCapitals(nc::Chars(c.in))), c.out);
}

TEST(xiFiles, BaseInterfaceDefaults) {
  xiFiles::Init();
  xiFiles::FileSysDesc base;
  nc::String s;
  base.OutputName(nc::Chars("a/Foo.obj"), s);
  EXPECT_EQ(Text(s), "a/Foo.obj");
  base.OutputDir(nc::Chars("a/Foo.obj"), s);
  EXPECT_EQ(Text(s), "a/Foo.obj");
  base.MakeName(nc::Chars("a"), nc::Chars("b"), nc::Chars("c"), s);
  EXPECT_EQ(s, xiFiles::emptyString);
  nc::String d, b, e;
  base.SplitName(nc::Chars("a/b.c"), d, b, e);
  EXPECT_EQ(d, xiFiles::emptyString);
  EXPECT_EQ(e, xiFiles::emptyString);
  EXPECT_EQ(base.NextNumber(), -1);
  EXPECT_EQ(base.Find(nc::Chars("x")), nullptr);
  // Names longer than 511 characters are cut by the buffer forms.
  std::string longName(600, 'n');
  base.OutputName(nc::Chars(longName.c_str()), s);
  EXPECT_EQ(s->TextLength(), 511);
  char small[4];
  base.FullPathBuf(nc::Chars("abcdef"), small);
  EXPECT_EQ(std::string(small, 4), "abcd");
  char big[8];
  base.FullPathBuf(nc::Chars("ab"), big);
  EXPECT_STREQ(big, "ab");

  xiFiles::DirIterator it;
  EXPECT_TRUE(it.Visit(nc::Chars("x"), false));
  xiFiles::FileDesc plain;
  EXPECT_THROW(plain.Close(), nc::InternalFailure);
  xiFiles::RawFileDesc raw;
  nc::String msg;
  EXPECT_THROW(raw.CloseNew(true, false, msg), nc::InternalFailure);
}

TEST_F(SymTest, ManagerKeepsEarlierMessageAfterSuccess) {
  mem.store["there"] = {1};
  mem.Open(nc::Chars("missing"), false);
  EXPECT_EQ(mem.file, nullptr);
  EXPECT_EQ(Text(mem.message), "\"missing\" no such file");
  mem.Open(nc::Chars("there"), false);
  ASSERT_NE(mem.file, nullptr);
  EXPECT_EQ(Text(mem.file->name), "there");
  EXPECT_EQ(Text(mem.message), "\"missing\" no such file");
  xiFiles::ManagerDesc empty;
  EXPECT_THROW(empty.Open(nc::Chars("x"), false), nc::InternalFailure);
}

TEST_F(SymTest, NumberEncodings) {
  struct Case {
    bool signedForm;
    std::int64_t value;
    Data bytes;
  } cases[] = {
      {false, 0, {0x80}},
      {false, 127, {0xFF}},
      {false, 128, {0x00, 0x81}},
      {false, 300, {0x2C, 0x82}},
      {false, 0xFFFFFFFF, {0x7F, 0x7F, 0x7F, 0x7F, 0x8F}},
      {true, 0, {0xC0}},
      {true, -1, {0xBF}},
      {true, 63, {0xFF}},
      {true, -64, {0x80}},
      {true, 64, {0x40, 0xC0}},
      {true, -65, {0x3F, 0xBF}},
      {true, -2147483648LL, {0x00, 0x00, 0x00, 0x00, 0xB8}},
      {true, 2147483647, {0x7F, 0x7F, 0x7F, 0x7F, 0xC7}},
  };
  for (const Case& c : cases) {
    Data got = Bytes([&](SymFileDesc* f) {
      if (c.signedForm)
        f->WriteInt(static_cast<std::int32_t>(c.value));
      else
        f->WriteNum(static_cast<std::uint32_t>(c.value));
    });
    EXPECT_EQ(got, c.bytes) << c.value;
    SymFileDesc* r = Reader(got);
    if (c.signedForm) {
      std::int32_t x = 7;
      r->ReadInt(x);
      EXPECT_EQ(x, c.value);
    } else {
      std::uint32_t x = 7;
      r->ReadNum(x);
      EXPECT_EQ(x, static_cast<std::uint32_t>(c.value));
    }
    EXPECT_EQ(r->res, 0);
    EXPECT_EQ(r->GetPos(), static_cast<std::int32_t>(c.bytes.size()));
  }
  EXPECT_TRUE(sink.entries.empty());
}

TEST_F(SymTest, NumbersRoundTripAcrossTheBuffer) {
  // Enough values to cross several 1024-byte refills.
  std::vector<std::int32_t> values;
  for (std::int64_t v = -2147483648LL; v <= 2147483647LL; v += 9999991) values.push_back(static_cast<std::int32_t>(v));
  for (int v = -300; v <= 300; ++v) values.push_back(v);
  Data d = Bytes([&](SymFileDesc* f) {
    for (std::int32_t v : values) {
      f->WriteInt(v);
      f->WriteNum(static_cast<std::uint32_t>(v));
      f->WriteInt32(v);
    }
    f->WriteReal(1.5f);
    f->WriteLongReal(-2.25e300);
    std::uint16_t two = 0xBEEF;
    std::uint32_t four = 0xDEADBEEF;
    f->WriteBytes2(&two);
    f->WriteBytes4(&four);
  });
  ASSERT_GT(d.size(), 3000u);
  SymFileDesc* r = Reader(d);
  for (std::int32_t v : values) {
    std::int32_t a, c;
    std::uint32_t b;
    r->ReadInt(a);
    r->ReadNum(b);
    r->ReadInt32(c);
    ASSERT_EQ(a, v);
    ASSERT_EQ(b, static_cast<std::uint32_t>(v));
    ASSERT_EQ(c, v);
  }
  float f;
  double g;
  std::uint16_t two;
  std::uint32_t four;
  r->ReadReal(f);
  r->ReadLongReal(g);
  r->ReadBytes2(&two);
  r->ReadBytes4(&four);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(g, -2.25e300);
  EXPECT_EQ(two, 0xBEEF);
  EXPECT_EQ(four, 0xDEADBEEFu);
  EXPECT_EQ(r->GetPos(), static_cast<std::int32_t>(d.size()));
  EXPECT_TRUE(sink.entries.empty());
}

TEST_F(SymTest, RawValuesAreLittleEndian) {
  Data d = Bytes([](SymFileDesc* f) {
    f->WriteInt32(0x01020304);
    f->WriteReal(1.0f);
    f->WriteLongReal(1.0);
  });
  EXPECT_EQ(d, (Data{4, 3, 2, 1, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST_F(SymTest, Strings) {
  const char full[3] = {'a', 'b', 'c'};  // no NUL
  EXPECT_EQ(Bytes([&](SymFileDesc* f) { f->WriteString(full); }), (Data{'a', 'b', 'c', 0}));
  EXPECT_EQ(Bytes([&](SymFileDesc* f) { f->WriteString(nc::Chars("x")); }), (Data{'x', 0}));

  // A four-character string into a four-character array: no NUL, res 3,
  // and the terminating 0 byte is consumed.
  SymFileDesc* r = Reader({'a', 'b', 'c', 'd', 0, 'z', 0});
  char four[4];
  r->ReadString(four);
  EXPECT_EQ(std::string(four, 4), "abcd");
  EXPECT_EQ(r->res, 3);
  EXPECT_EQ(r->count, 4);
  char rest[8];
  r->ReadString(rest);
  EXPECT_STREQ(rest, "z");
  EXPECT_EQ(r->res, 0);
  EXPECT_EQ(r->count, 1);
  // At the end nothing is stored.
  rest[0] = 'q';
  r->ReadString(rest);
  EXPECT_EQ(rest[0], 'q');
  EXPECT_EQ(r->res, 1);
  EXPECT_EQ(r->count, 0);
  // A string cut off by the end is terminated.
  SymFileDesc* cut = Reader({'a', 'b'});
  cut->ReadString(rest);
  EXPECT_STREQ(rest, "ab");
  EXPECT_EQ(cut->count, 2);
}

TEST_F(SymTest, ReadingPastTheEndReportsTheFaultOncePerCall) {
  SymFileDesc* r = Reader({1, 2});
  std::uint8_t b = 0;
  r->ReadByte(b);
  r->ReadByte(b);
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(sink.entries.empty());
  for (int i = 1; i <= 3; ++i) {
    b = 99;
    r->ReadByte(b);
    EXPECT_EQ(b, 99);
    EXPECT_EQ(r->res, 1);
    EXPECT_EQ(r->count, 0);
    ASSERT_EQ(static_cast<int>(sink.entries.size()), i);
    EXPECT_EQ(sink.entries.back().kind, 'f');
    EXPECT_EQ(sink.entries.back().number, 445);
    EXPECT_EQ(sink.entries.back().firstArg, "mem.bin");
  }
  r->PeekByte(b);
  EXPECT_EQ(b, 99);
  EXPECT_EQ(sink.Count(445), 4);
}

TEST_F(SymTest, CutOffReadsStopAtTheEnd) {
  struct Case {
    const char* what;
    Data bytes;
    std::function<void(SymFileDesc*)> read;
  } cases[] = {
      {"ReadNum, no ending byte", {0x01, 0x02}, [](SymFileDesc* r) { std::uint32_t x; r->ReadNum(x); }},
      {"ReadInt, no ending byte", {0x01}, [](SymFileDesc* r) { std::int32_t x; r->ReadInt(x); }},
      {"ReadNum, nothing", {}, [](SymFileDesc* r) { std::uint32_t x; r->ReadNum(x); }},
      {"ReadInt32", {1, 2, 3}, [](SymFileDesc* r) { std::int32_t x; r->ReadInt32(x); }},
      {"ReadLongReal", {1}, [](SymFileDesc* r) { double x; r->ReadLongReal(x); }},
      {"ReadBytes4", {}, [](SymFileDesc* r) { std::uint32_t x; r->ReadBytes4(&x); }},
      {"ReadPos", {0x81, 'a'}, [](SymFileDesc* r) { xiEnv::TPOS p; r->ReadPos(p); }},
  };
  for (const Case& c : cases) {
    sink.entries.clear();
    SymFileDesc* r = Reader(c.bytes);
    c.read(r);
    EXPECT_EQ(r->res, 1) << c.what;
    EXPECT_GE(sink.Count(445), 1) << c.what;
    EXPECT_LE(sink.Count(445), 3) << c.what;
  }
}

TEST_F(SymTest, BlocksWhileWriting) {
  // An empty block stays 00 00.
  EXPECT_EQ(Bytes([](SymFileDesc*) {}), Data{});
  SymFileDesc* w = Writer("empty.sym", false);
  w->BeginBlock();
  w->EndBlock();
  bool keep = true;
  nc::String msg;
  w->CloseNew(keep, msg);
  EXPECT_EQ(mem.store["empty.sym"], (Data{0, 0}));

  // A block of 300 bytes begins with 2C 01.
  w = Writer("b300.sym", false);
  w->WriteByte(7);
  w->BeginBlock();
  for (int i = 0; i < 300; ++i) w->WriteByte(static_cast<std::uint8_t>(i));
  w->EndBlock();
  w->CloseNew(keep, msg);
  Data& d = mem.store["b300.sym"];
  ASSERT_EQ(d.size(), 303u);
  EXPECT_EQ(d[0], 7);
  EXPECT_EQ(d[1], 0x2C);
  EXPECT_EQ(d[2], 0x01);

  // Blocks whose length field went to the file before EndBlock, among them
  // one whose field straddles the buffer's end.
  for (int lead : {0, 5, 1022, 1023}) {
    w = Writer("big.sym", false);
    for (int i = 0; i < lead; ++i) w->WriteByte(0xEE);
    w->BeginBlock();
    for (int i = 0; i < 3000; ++i) w->WriteByte(static_cast<std::uint8_t>(i * 7));
    auto* raw = static_cast<memfiles::MemRaw*>(w->raw);
    std::int32_t before = raw->GetPos();
    w->EndBlock();
    EXPECT_EQ(raw->GetPos(), before) << lead;  // back at its end
    w->WriteByte(0x55);
    w->CloseNew(keep, msg);
    Data& big = mem.store["big.sym"];
    ASSERT_EQ(big.size(), static_cast<std::size_t>(lead + 2 + 3000 + 1)) << lead;
    EXPECT_EQ(big[lead], 3000 & 0xFF) << lead;
    EXPECT_EQ(big[lead + 1], 3000 >> 8) << lead;
    EXPECT_EQ(big.back(), 0x55);

    // And it reads back as a block.
    SymFileDesc* r = Reader(big);
    for (int i = 0; i < lead; ++i) {
      std::uint8_t b;
      r->ReadByte(b);
    }
    r->BeginBlock();
    EXPECT_EQ(r->blockLen, 3000);
    for (int i = 0; i < 3000; ++i) {
      std::uint8_t b;
      r->ReadByte(b);
      ASSERT_EQ(b, static_cast<std::uint8_t>(i * 7));
    }
    r->EndBlock();
    std::uint8_t last;
    r->ReadByte(last);
    EXPECT_EQ(last, 0x55);
  }
  EXPECT_TRUE(sink.entries.empty());
}

TEST_F(SymTest, BlocksWhileReading) {
  SymFileDesc* r = Reader({3, 0, 1, 2, 3, 2, 0, 9, 9, 0xFF, 0xFF, 42});
  r->BeginBlock();
  std::uint8_t b;
  r->ReadByte(b);
  r->EndBlock();  // two bytes left unread
  EXPECT_EQ(sink.Count(445), 1);
  r->ReadByte(b);
  r->ReadByte(b);
  EXPECT_EQ(b, 3);
  r->SkipBlock();
  r->SkipBlock();  // negative length: skips nothing
  r->ReadByte(b);
  EXPECT_EQ(b, 42);
  EXPECT_THROW(r->EndBlock(), nc::InternalFailure);
  r->BeginBlock();
  EXPECT_THROW(r->BeginBlock(), nc::InternalFailure);
}

TEST_F(SymTest, Positions) {
  xiEnv::TPOS p;
  p.PosPack(nc::Chars("Src.java"), 12, 5);
  xiEnv::TPOS noLine;
  noLine.PosPack(nc::Chars("Src.java"), xiEnv::kNoLine, 3);
  Data plain = Bytes([&](SymFileDesc* f) {
    f->WritePos(xiEnv::nullPos);
    f->WritePos(p);
  });
  EXPECT_EQ(plain, (Data{0x80, 0x81, 'S', 'r', 'c', '.', 'j', 'a', 'v', 'a', 0, 0x8C, 0x85}));
  SymFileDesc* r = Reader(plain);
  xiEnv::TPOS q(1, 1, 1);
  r->ReadPos(q);
  EXPECT_TRUE(q.PosIsNull());
  r->ReadPos(q);
  EXPECT_TRUE(q.PosEQ(p));

  nc::String fileName = nc::StrOf("Src.java");
  Data relative = Bytes([&](SymFileDesc* f) {
    f->SetPosFileName(fileName);
    f->WritePos(p);
    f->WritePos(noLine);
    EXPECT_THROW(f->SetPosFileName(fileName), nc::InternalFailure);
  });
  // Without a line the column reads as missing (32767) too.
  EXPECT_EQ(relative, (Data{0x8F, 0x85, 0x82, 0x7F, 0x7F, 0x81}));
  r = Reader(relative);
  EXPECT_THROW(r->ReadPos(q), nc::InternalFailure);  // no posFileName
  r = Reader(relative);
  r->SetPosFileName(fileName);
  r->ReadPos(q);
  EXPECT_TRUE(q.PosEQ(p));
  r->ReadPos(q);
  EXPECT_EQ(q.line, xiEnv::kNoLine);
  EXPECT_EQ(q.col, xiEnv::kNoCol);
  EXPECT_EQ(q.file, p.file);
}

TEST_F(SymTest, ByteArrayFileGrowth) {
  auto* a = xiFiles::symManager->NewByteArrayFile(256);
  for (int i = 0; i < 256; ++i) a->WriteByte(1);
  EXPECT_EQ(a->bytes.size(), 256u);
  a->WriteByte(1);
  EXPECT_EQ(a->bytes.size(), 512u);
  EXPECT_EQ(a->GetPos(), 257);

  auto* b = xiFiles::symManager->NewByteArrayFile(256);
  std::vector<std::uint8_t> block(256, 3);
  b->WriteBytes(block);
  EXPECT_EQ(b->bytes.size(), 512u);
  EXPECT_EQ(b->length, 256);

  auto* z = xiFiles::symManager->NewByteArrayFile(0);
  z->WriteByte(9);
  z->WriteInt(1000);
  EXPECT_EQ(z->length, 3);

  // Appended into a real stream, the bytes arrive in order.
  SymFileDesc* w = Writer("app.sym", false);
  w->AppendFile(z);
  bool keep = true;
  nc::String msg;
  w->CloseNew(keep, msg);
  EXPECT_EQ(mem.store["app.sym"], (Data{9, 0x68, 0xC7}));
}

TEST_F(SymTest, InternalErrors) {
  auto* a = xiFiles::symManager->NewByteArrayFile(4);
  SymFileDesc* r = Reader({1, 2});
  SymFileDesc* w = Writer("w.sym", false);
  std::uint8_t b;
  std::int32_t x;
  bool keep = true;
  nc::String msg;
  const std::function<void()> cases[] = {
      [&] { a->SetPos(0); },
      [&] { a->WriteUncompared(1); },
      [&] { a->PeekByte(b); },
      [&] { a->ReadByte(b); },
      [&] { a->BeginBlock(); },
      [&] { xiFiles::symManager->NewSymFile(nullptr, false, false); },
      [&] { xiFiles::symManager->NewSymFile(memfiles::RawOf({}), false, true); },
      [&] { w->Close(); },
      [&] { r->CloseNew(keep, msg); },
      [&] { w->EndBlock(); },
      [&] { w->SkipBlock(); },
      [&] { w->WriteNat(-1); },
      [&] { w->BeginBlock(); w->BeginBlock(); },
      [&] { r->ReadInt(x); r->write = true; r->Close(); },
  };
  int i = 0;
  for (const auto& c : cases) EXPECT_THROW(c(), nc::InternalFailure) << "case " << i++;

  // A block longer than its 16-bit signed length can tell is refused.
  SymFileDesc* big = Writer("big.sym", false);
  big->BeginBlock();
  for (int k = 0; k < 40000; ++k) big->WriteByte(0);
  EXPECT_THROW(big->EndBlock(), nc::InternalFailure);
}

TEST_F(SymTest, CompareModeUnchangedFileIsKept) {
  xiEnv::TPOS p1, p2;
  p1.PosPack(nc::Chars("A.java"), 1, 1);
  p2.PosPack(nc::Chars("Bbb.java"), 77, 9);
  auto write = [&](const xiEnv::TPOS& p, std::int32_t uncompared, bool compare, bool keepIn) {
    SymFileDesc* w = Writer("x.sym", compare);
    w->WriteNum(5);
    w->WritePos(p);
    w->BeginBlock();
    for (int i = 0; i < 2000; ++i) w->WriteByte(static_cast<std::uint8_t>(i));
    w->EndBlock();
    w->WriteUncompared(uncompared);
    w->WriteString(nc::Chars("tail"));
    bool keep = keepIn;
    nc::String msg;
    w->CloseNew(keep, msg);
    return std::make_pair(w->write, keep);
  };
  // No old file: always written, keep forced TRUE.
  auto [changed, keep] = write(p1, 1, true, false);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(keep);
  Data first = mem.store["x.sym"];
  ASSERT_FALSE(first.empty());

  // The same bytes with another position and another uncompared number.
  std::tie(changed, keep) = write(p2, 123456, true, true);
  EXPECT_FALSE(changed);
  EXPECT_EQ(mem.store["x.sym"], first);  // untouched

  // The skipped number is kept in scratch.
  SymFileDesc* w = Writer("x.sym", true);
  w->WriteNum(5);
  w->WritePos(p1);
  w->BeginBlock();
  for (int i = 0; i < 2000; ++i) w->WriteByte(static_cast<std::uint8_t>(i));
  w->EndBlock();
  w->WriteUncompared(9);
  EXPECT_EQ(w->scratch, 1);
}

TEST_F(SymTest, CompareModeDetectsChanges) {
  mem.store["old.sym"] = {0x85, 1, 2, 3};
  struct Case {
    const char* what;
    std::function<void(SymFileDesc*)> body;
    bool changed;
  } cases[] = {
      {"equal", [](SymFileDesc* w) { w->WriteNum(5); w->WriteBytes(Data{1, 2, 3}); }, false},
      {"prefix of old", [](SymFileDesc* w) { w->WriteNum(5); w->WriteByte(1); }, true},
      {"longer", [](SymFileDesc* w) { w->WriteNum(5); w->WriteBytes(Data{1, 2, 3, 4}); }, true},
      {"one byte differs", [](SymFileDesc* w) { w->WriteNum(5); w->WriteBytes(Data{1, 9, 3}); }, true},
      {"extra empty block at the end",
       [](SymFileDesc* w) { w->WriteNum(5); w->WriteBytes(Data{1, 2, 3}); w->BeginBlock(); w->EndBlock(); },
       true},
      {"extra position at the end",
       [](SymFileDesc* w) { w->WriteNum(5); w->WriteBytes(Data{1, 2, 3}); w->WritePos(xiEnv::nullPos); },
       true},
      {"extra uncompared number at the end",
       [](SymFileDesc* w) { w->WriteNum(5); w->WriteBytes(Data{1, 2, 3}); w->WriteUncompared(0); },
       true},
  };
  for (const Case& c : cases) {
    mem.store["x.sym"] = mem.store["old.sym"];
    SymFileDesc* w = Writer("x.sym", true);
    c.body(w);
    bool keep = false;  // a changed file is then discarded
    nc::String msg;
    w->CloseNew(keep, msg);
    EXPECT_EQ(w->write, c.changed) << c.what;
    EXPECT_EQ(mem.store["x.sym"], mem.store["old.sym"]) << c.what;
  }
  // A changed file replaces the old one when the caller asks for it.
  SymFileDesc* w = Writer("x.sym", true);
  w->WriteNum(6);
  bool keep = true;
  nc::String msg;
  w->CloseNew(keep, msg);
  EXPECT_TRUE(w->write);
  EXPECT_EQ(mem.store["x.sym"], (Data{0x86}));
  EXPECT_TRUE(sink.entries.empty());  // the old file reports no fault
}

TEST_F(SymTest, OpenSymFileOfMissingName) {
  xiFiles::symManager->OpenSymFile(nc::Chars("nope.sym"), false, false);
  EXPECT_EQ(xiFiles::symManager->file, nullptr);
  EXPECT_EQ(Text(xiFiles::symManager->message), "\"nope.sym\" no such file");
}

TEST_F(SymTest, SetPosWhileReadingAndWriting) {
  Data d(3000);
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i % 251);
  SymFileDesc* r = Reader(d);
  std::uint8_t b;
  r->ReadByte(b);
  r->SetPos(2500);
  EXPECT_EQ(r->GetPos(), 2500);
  r->ReadByte(b);
  EXPECT_EQ(b, 2500 % 251);
  r->SetPos(10);
  r->PeekByte(b);
  EXPECT_EQ(b, 10);
  EXPECT_EQ(r->Length(), 3000);

  SymFileDesc* w = Writer("p.sym", false);
  w->WriteBytes(Data{1, 2, 3, 4});
  w->SetPos(1);
  w->WriteByte(9);
  bool keep = true;
  nc::String msg;
  w->CloseNew(keep, msg);
  EXPECT_EQ(mem.store["p.sym"], (Data{1, 9, 3, 4}));
}

// The class-file reader's path: a large in-memory class read byte by byte
// and in fixed-size pieces never reads beyond the host's buffer.
TEST_F(SymTest, ClassBytesThroughTheStream) {
  Data cls(5000);
  for (std::size_t i = 0; i < cls.size(); ++i) cls[i] = static_cast<std::uint8_t>(i * 31 + 7);
  SymFileDesc* r = Reader(cls);
  std::size_t i = 0;
  while (i + 4 <= cls.size()) {
    std::uint8_t v[4];
    r->ReadBytes4(v);
    ASSERT_EQ(r->res, 0);
    for (int k = 0; k < 4; ++k) ASSERT_EQ(v[k], cls[i + k]);
    i += 4;
  }
  EXPECT_TRUE(sink.entries.empty());
  std::uint8_t v[4] = {};
  r->ReadBytes4(v);
  EXPECT_EQ(r->res, 1);
  EXPECT_EQ(sink.Count(445), 1);
}

}  // namespace
