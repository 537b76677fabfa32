#include "deploy/common/Package.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "deploy/common/DepIO.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Tokens(const std::string& line, bool* closed = nullptr) {
  std::vector<std::string> out;
  auto list = Package::parseLine(line, closed);
  for (const Package::TOKEN* t = list.get(); t != nullptr; t = t->next.get()) out.emplace_back(t->text);
  return out;
}

TEST(PackageTokens, Table) {
  Package::Init();
  struct Case {
    std::string line;
    std::vector<std::string> tokens;
    bool closed = true;  // every quote closed
  } cases[] = {
      {"KOVFILE \"bin\\x.dll\" 65539", {"KOVFILE", "bin\\x.dll", "65539"}},
      {"FILE \"my file.txt\"", {"FILE", "my file.txt"}},
      {"FILE 'say \"hi\".txt'", {"FILE", "say \"hi\".txt"}},
      {" \t ", {}},
      {"", {}},
      {"JRE\t\tlib\\rt.jar  ", {"JRE", "lib\\rt.jar"}},
      {"FILE \"\"", {"FILE", ""}},
      {"FILE \"a\"\"b\"", {"FILE", "a", "b"}},  // the next token starts right after the quote
      {"FILE \"open to the end", {"FILE", "open to the end"}, false},
      {"FILE 'a\"", {"FILE", "a\""}, false},
      {"FILE \"", {"FILE", ""}, false},
      {"FILE x\"y", {"FILE", "x\"y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    bool closed = !c.closed;
    EXPECT_EQ(Tokens(c.line, &closed), c.tokens);
    EXPECT_EQ(closed, c.closed);
    EXPECT_EQ(Tokens(c.line), c.tokens);
  }
}

// Builds package files from parts, the way the layout describes them.
class PackageTest : public ::testing::Test {
protected:
  void SetUp() override {
    Package::Init();
    dir_ = testsupport::MakeTempDir("package_test_");
    name_ = (dir_ / "pkg.exe").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void Put32(std::string& s, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>(v >> (8 * k)));
  }
  static std::string Record(const std::string& cmd, const std::string& body) {
    std::string r;
    Put32(r, static_cast<std::uint32_t>(4 + cmd.size() + 1 + body.size()));
    return r + cmd + '\0' + body;
  }
  static std::string Trailer(std::string id, char mode, std::uint32_t offset) {
    id.resize(32, '\0');
    std::string t = id + "Depl" + mode;
    Put32(t, offset);
    return t;
  }
  void Write(const std::string& bytes) { std::ofstream(name_, std::ios::binary) << bytes; }

  fs::path dir_;
  std::string name_;
};

TEST_F(PackageTest, TrailerAndRecordsReadBack) {
  std::string head(1000, 'H');
  std::string recs = Record("FILE \"a.txt\"", "alpha") + Record("KOVFILE \"bin\\x.dll\" 38797316", "");
  std::string id = "38797316-";
  Write(head + recs + std::string(4, '\0') + Trailer(id, ' ', 1000));
  DepIO::File f = DepIO::FOpen(name_, false);
  Package::Trailer t;
  Package::GetSignature(f, name_, t);
  EXPECT_STREQ(t.versionId, "38797316-");
  EXPECT_FALSE(t.compressed);
  EXPECT_TRUE(t.jreLess);
  EXPECT_EQ(t.stamp.version, 0x250u);
  EXPECT_EQ(t.stamp.jdkIndex, 4u);
  EXPECT_EQ(t.firstRecord, 1000);
  EXPECT_EQ(DepIO::GetPos(f), 1000);
  Package::Record r;
  ASSERT_TRUE(Package::ReadRecord(f, t, r));
  EXPECT_STREQ(r.commandLine, "FILE \"a.txt\"");
  EXPECT_EQ(r.bodyLength, 5);
  Package::SkipBody(f, r);
  ASSERT_TRUE(Package::ReadRecord(f, t, r));
  EXPECT_EQ(r.bodyLength, 0);
  Package::SkipBody(f, r);
  EXPECT_FALSE(Package::ReadRecord(f, t, r));
  DepIO::FClose(f);
}

TEST_F(PackageTest, FullLengthIdAndOffsetAtTheLimit) {
  std::string id = "38797316-" + std::string(23, 'x');  // 32 characters, no NUL
  Write(std::string(4, '\0') + Trailer(id, 'Z', 0));  // no head, no records: 45 bytes
  DepIO::File f = DepIO::FOpen(name_, false);
  Package::Trailer t;
  Package::GetSignature(f, name_, t);
  EXPECT_EQ(std::string(t.versionId), id);
  EXPECT_TRUE(t.compressed);
  Package::Record r;
  EXPECT_FALSE(Package::ReadRecord(f, t, r));
  DepIO::FClose(f);
}

// Every violation ends the reader with its message and exit code 1.
TEST_F(PackageTest, BrokenPackagesAreFatal) {
  const std::string end(4, '\0');
  const std::string ok = "38797316";
  std::string big = "FILE \"" + std::string(600, 'n') + "\"";
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"44 bytes", std::string(44, 'x'), "Bad source file: " + name_},
      {"signature", end + Trailer(ok, 'Z', 0).replace(32, 4, "Depx"), "Wrong source file signature: " + name_},
      {"mode", end + Trailer(ok, 'z', 0), "Bad source file signature: " + name_},
      {"offset S - 44", "h" + end + Trailer(ok, ' ', 2), "Bad source file " + name_ + " - wrong offset."},
      {"stamp of 65539", end + Trailer("65539", ' ', 0), "Wrong version stamp found in archive."},
      {"no version id", end + Trailer("", ' ', 0), "Wrong version stamp found in archive."},
      {"id overflowing 32 bits", end + Trailer("4294967296000", ' ', 0), "Wrong version stamp found in archive."},
      {"record size 3", std::string("\3\0\0\0", 4) + end + Trailer(ok, ' ', 0), "Damaged record found in package."},
      {"record into the trailer", Record("FILE a", "x").replace(0, 1, "\x20") + end + Trailer(ok, ' ', 0),
       "Damaged record found in package."},
      {"command line without NUL", Record("FILE a", "x").replace(10, 1, "y") + end + Trailer(ok, ' ', 0),
       "Damaged record found in package."},
      {"command line past 511 characters", Record(big, "x") + end + Trailer(ok, ' ', 0),
       "Damaged record found in package."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.bytes);
    auto read = [&] {
      ::dup2(2, 1);
      DepIO::File f = DepIO::FOpen(name_, false);
      Package::Trailer t;
      Package::GetSignature(f, name_, t);
      Package::Record r;
      while (Package::ReadRecord(f, t, r)) Package::SkipBody(f, r);
      std::fprintf(stderr, "read to the end\n");
      std::exit(0);
    };
    std::string pattern;
    for (char ch : "*** Error: " + c.message) {
      if (std::string("\\.*+?()[]{}|^$").find(ch) != std::string::npos) pattern += '\\';
      pattern += ch;
    }
    EXPECT_EXIT(read(), ::testing::ExitedWithCode(1), pattern);
  }
}

}  // namespace
