#include "deploy/common/PeekExe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "deploy/common/DepIO.h"
#include "deploy/common/tests/PeFixtures.h"
#include "natcomp/util/Fail.h"

namespace fs = std::filesystem;

namespace {

using pefixtures::Bytes;
using pefixtures::Load;
using pefixtures::Save;

std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}

// Real 32-bit PE files made by the mingw-w64 cross tool chain, with image
// versions set by the linker (built with the tests).
const fs::path& Fixtures() {
  static const fs::path dir = pefixtures::FixtureSet("peek");
  return dir;
}

// What objdump -p says about a PE file.
struct Oracle {
  unsigned major = 0, minor = 0;
  std::vector<std::string> dlls;
};

// The number after a label, or the words after each occurrence of one.
unsigned NumberAfter(const std::string& text, const std::string& label) {
  std::size_t at = text.find(label);
  return at == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(text.substr(at + label.size())));
}

Oracle ObjdumpOf(const fs::path& p) {
  Oracle o;
  std::string text = pefixtures::Shell("objdump -p '" + p.string() + "'");
  o.major = NumberAfter(text, "MajorImageVersion");
  o.minor = NumberAfter(text, "MinorImageVersion");
  const std::string label = "DLL Name: ";
  for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
    std::size_t from = at + label.size();
    o.dlls.push_back(text.substr(from, text.find_first_of(" \t\r\n", from) - from));
  }
  return o;
}

std::vector<std::string> ImportsOf(const std::string& name) {
  std::vector<std::string> out;
  if (!PeekExe::OpenPeek(name)) {
    out.push_back("<refused>");
    return out;
  }
  char buf[280];
  while (PeekExe::NextImport(buf)) out.emplace_back(buf);
  PeekExe::ClosePeek();
  return out;
}

class PeekExeTest : public ::testing::Test {
protected:
  void SetUp() override {
    PeekExe::Init();
    work_ = testsupport::MakeTempDir("peekexe_test_");
  }
  void TearDown() override { fs::remove_all(work_); }

  // A copy of a fixture with its DOS header's third byte set, as the
  // system's own executables carry it.
  fs::path Stamped(const char* fixture, const char* as) {
    Bytes b = Load(Fixtures() / fixture);
    b[2] = 0x80;
    fs::path p = work_ / as;
    Save(p, b);
    return p;
  }
  fs::path work_;
};

TEST(DecodeStamp, Table) {
  struct Case {
    std::uint16_t major, minor;
    bool ok;
    std::uint32_t index;
    const char* jdk;
  } cases[] = {
      {0x00FF, 0x0001, false, 0, nullptr}, {0x0100, 0x0001, true, 1, "1.3.0"},
      {0x0250, 0x0004, true, 4, "1.3.1"},  {0x0250, 0x000E, true, 14, "1.3.1_03"},
      {0x0250, 0x000F, false, 0, nullptr}, {0x0250, 0x0000, false, 0, nullptr},
      {0x0250, 0x0106, true, 6, "1.4.0-beta 3"},  // the high byte is reserved
      {0xFFFF, 0x0008, true, 8, "1.4.0-rc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.major) << 16 | c.minor);
    PeekExe::VERSIONSTAMP s;
    EXPECT_EQ(PeekExe::DecodeStamp(c.major, c.minor, s), c.ok);
    EXPECT_EQ(s.ok, c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(s.version, c.major);
    EXPECT_EQ(s.major, c.major);
    EXPECT_EQ(s.minor, c.minor);
    EXPECT_EQ(s.jdkIndex, c.index);
    EXPECT_STREQ(s.jdkVersion, c.jdk);
  }
}

TEST_F(PeekExeTest, StampsAndImportsMatchObjdump) {
  for (const char* f : {"m.exe", "d.dll"}) {
    SCOPED_TRACE(f);
    fs::path p = Stamped(f, f);
    Oracle o = ObjdumpOf(p);
    ASSERT_FALSE(o.dlls.empty());
    PeekExe::VERSIONSTAMP s;
    ASSERT_TRUE(PeekExe::ReadStamp(p.string(), s));
    EXPECT_EQ(s.major, o.major);
    EXPECT_EQ(s.minor, o.minor);
    EXPECT_EQ(ImportsOf(p.string()), o.dlls);
  }
  EXPECT_EQ(ObjdumpOf(work_ / "m.exe").dlls.back(), "d.dll");
}

TEST_F(PeekExeTest, PlainStartCarriesNeitherStampNorImports) {
  std::string plain = (Fixtures() / "m.exe").string();  // as the linker left it: 4D 5A 90 00
  PeekExe::VERSIONSTAMP s;
  EXPECT_FALSE(PeekExe::ReadStamp(plain, s));
  EXPECT_EQ(ImportsOf(plain), std::vector<std::string>{});
}

TEST_F(PeekExeTest, MissingOrForeignFiles) {
  PeekExe::VERSIONSTAMP s;
  EXPECT_FALSE(PeekExe::ReadStamp((work_ / "none.dll").string(), s));
  Bytes exe = Load(Stamped("m.exe", "m.exe"));
  std::uint32_t lfanew = Get32(exe, 0x3C);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"two bytes", {0x4D, 0x5A}},
      {"ELF", {0x7F, 'E', 'L', 'F', 1, 1, 1, 0}},
      {"stamped start, nothing else", {0x4D, 0x5A, 0x80, 0x00}},
  };
  Bytes far = exe;
  Put32(far, 0x3C, 0x7FFFFFF0);
  cases.push_back({"e_lfanew past the end", far});
  Bytes negative = exe;
  Put32(negative, 0x3C, 0xFFFFFFF0);
  cases.push_back({"e_lfanew negative as a position", negative});
  Bytes badSig = exe;
  badSig[lfanew + 1] = 'X';
  cases.push_back({"bad PE signature", badSig});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = work_ / "foreign.bin";
    Save(p, c.bytes);
    EXPECT_FALSE(PeekExe::ReadStamp(p.string(), s));
    EXPECT_EQ(ImportsOf(p.string()), std::vector<std::string>{"<refused>"});
  }
}

TEST_F(PeekExeTest, PatchedImportTables) {
  Bytes exe = Load(Stamped("m.exe", "m.exe"));
  std::uint32_t pe = Get32(exe, 0x3C);
  std::uint32_t rva = Get32(exe, pe + 0x80);
  std::uint16_t sections = static_cast<std::uint16_t>(exe[pe + 6] | exe[pe + 7] << 8);
  std::uint32_t raw = 0;
  for (std::uint32_t i = 0; i < sections; ++i) {
    std::uint32_t h = pe + 0xF8 + 40 * i;
    if (Get32(exe, h + 12) == rva) raw = Get32(exe, h + 20);
  }
  ASSERT_NE(raw, 0u);
  std::uint32_t nameAt = Get32(exe, raw + 12) - rva + raw;  // KERNEL32.dll

  struct Case {
    const char* name;
    void (*patch)(Bytes&, std::uint32_t pe, std::uint32_t raw, std::uint32_t nameAt);
    std::vector<std::string> imports;
  } cases[] = {
      {"import directory size 0", [](Bytes& b, std::uint32_t pe, std::uint32_t, std::uint32_t) { Put32(b, pe + 0x84, 0); },
       {}},
      {"import directory address 0", [](Bytes& b, std::uint32_t pe, std::uint32_t, std::uint32_t) { Put32(b, pe + 0x80, 0); },
       {}},
      {"import directory inside a section",
       [](Bytes& b, std::uint32_t pe, std::uint32_t, std::uint32_t) { Put32(b, pe + 0x80, Get32(b, pe + 0x80) + 20); },
       {"<refused>"}},
      {"first descriptor's first field zero",
       [](Bytes& b, std::uint32_t, std::uint32_t raw, std::uint32_t) { Put32(b, raw, 0); }, {}},
      {"second descriptor's first field zero",
       [](Bytes& b, std::uint32_t, std::uint32_t raw, std::uint32_t) { Put32(b, raw + 20, 0); }, {"KERNEL32.dll"}},
      {"name pointing before the section",
       [](Bytes& b, std::uint32_t, std::uint32_t raw, std::uint32_t) { Put32(b, raw + 12, 0x10); }, {}},
      {"name past the end of the file",
       [](Bytes& b, std::uint32_t, std::uint32_t raw, std::uint32_t) {
         Put32(b, raw + 12, Get32(b, raw + 12) + static_cast<std::uint32_t>(b.size()));
       },
       {}},
      {"name without its NUL at the end of the file",
       [](Bytes& b, std::uint32_t, std::uint32_t, std::uint32_t nameAt) { b.resize(nameAt + 5); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = exe;
    c.patch(b, pe, raw, nameAt);
    fs::path p = work_ / "patched.exe";
    Save(p, b);
    EXPECT_EQ(ImportsOf(p.string()), c.imports);
  }
}

TEST_F(PeekExeTest, NamesLongerThanTheBufferAreRefusedNotCut) {
  std::string exe = Stamped("m.exe", "m.exe").string();
  ASSERT_TRUE(PeekExe::OpenPeek(exe));
  char small[8];  // "KERNEL32.dll" does not fit: no "KERNEL3" comes back
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(PeekExe::NextImport(small));
  std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_STREQ(small, "");
  EXPECT_NE(said.find("*** Warning: Bad import table in file "), std::string::npos) << said;
  EXPECT_FALSE(PeekExe::NextImport(small));
  PeekExe::ClosePeek();
}

TEST_F(PeekExeTest, NestedReading) {
  std::string exe = Stamped("m.exe", "m.exe").string();
  std::string dll = Stamped("d.dll", "d.dll").string();
  std::vector<std::string> all = ObjdumpOf(exe).dlls;
  ASSERT_GE(all.size(), 3u);
  char name[280];
  ASSERT_TRUE(PeekExe::OpenPeek(exe));
  ASSERT_TRUE(PeekExe::NextImport(name));
  EXPECT_EQ(name, all[0]);
  EXPECT_EQ(ImportsOf(dll), ObjdumpOf(dll).dlls);  // a whole inner file
  PeekExe::VERSIONSTAMP s;
  EXPECT_TRUE(PeekExe::ReadStamp(dll, s));  // a stamp read in between
  EXPECT_EQ(s.version, 592u);
  for (std::size_t k = 1; k < all.size(); ++k) {
    ASSERT_TRUE(PeekExe::NextImport(name));
    EXPECT_EQ(name, all[k]);
  }
  EXPECT_FALSE(PeekExe::NextImport(name));
  PeekExe::ClosePeek();
}

TEST_F(PeekExeTest, ClosePeekWithoutOpenPeekIsAnInternalFailure) {
  EXPECT_THROW(PeekExe::ClosePeek(), nc::InternalFailure);
}

}  // namespace
