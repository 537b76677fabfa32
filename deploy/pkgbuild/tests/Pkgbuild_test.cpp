// Runs Pkgbuild on scripts, in this process (and as a process of its own
// where its exit and its own file matter), and reads the packages back with
// a reader of its own, written from the package layout.
#include "deploy/pkgbuild/Pkgbuild.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "deploy/common/DepIO.h"
#include "deploy/common/Packer.h"
#include "platform/win32/Win32.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
  int code;
  std::string out;
};

using testsupport::Quote;

// Runs the program file in a process of its own, in the directory.
Outcome RunIn(const fs::path& dir, const std::string& args, const std::string& exe = PKGBUILD_EXE) {
  testsupport::RunResult r = testsupport::Run("cd " + Quote(dir.string()) + " && " + Quote(exe) + " " + args, true);
  return Outcome{r.status, r.out};
}

// Runs Pkgbuild in this process as RunIn would start it; the arguments are
// words separated by blanks.
Outcome CallIn(const fs::path& dir, const std::string& args) {
  std::vector<std::string> words;
  std::istringstream in(args);
  for (std::string word; in >> word;) words.push_back(word);
  fs::path home = fs::current_path();
  fs::current_path(dir);
  DepIO::Outcome o = DepIO::CallProgram(Pkgbuild::Main, words, win32::WindowsPathOf(PKGBUILD_EXE));
  fs::current_path(home);
  return Outcome{o.code, o.out};
}

Bytes Load(const fs::path& p) { return testsupport::ReadBytes(p); }
void Save(const fs::path& p, const Bytes& b) { testsupport::WriteBytes(p, b); }
void SaveText(const fs::path& p, const std::string& s) { testsupport::WriteFile(p, s); }

std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A package as its layout says: head, records chained by their sizes up
// to the end mark, and the 41-byte trailer.
struct ReadBack {
  std::string versionId;
  char mode = 0;
  std::uint32_t offset = 0;
  std::vector<std::string> commandLines;
  std::vector<Bytes> bodies;
};

ReadBack ReadPackage(const Bytes& p) {
  ReadBack r;
  EXPECT_GE(p.size(), 45u);
  if (p.size() < 45) return r;
  std::size_t t = p.size() - 41;
  std::string id(p.begin() + static_cast<std::ptrdiff_t>(t), p.begin() + static_cast<std::ptrdiff_t>(t + 32));
  r.versionId = id.substr(0, id.find('\0'));
  EXPECT_EQ(std::string(p.begin() + static_cast<std::ptrdiff_t>(t + 32), p.begin() + static_cast<std::ptrdiff_t>(t + 36)),
            "Depl");
  r.mode = static_cast<char>(p[t + 36]);
  r.offset = Get32(p, t + 37);
  std::size_t at = r.offset;
  for (;;) {
    EXPECT_LE(at + 4, t);
    if (at + 4 > t) return r;
    std::uint32_t size = Get32(p, at);
    if (size == 0) {
      EXPECT_EQ(at + 4, t) << "the end mark lies right before the trailer";
      return r;
    }
    EXPECT_LE(at + size, t - 4);
    if (at + size > t - 4) return r;
    std::size_t nul = at + 4;
    while (p[nul] != 0) ++nul;
    EXPECT_LE(nul - (at + 4) + 1, 512u);
    r.commandLines.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(at + 4), p.begin() + static_cast<std::ptrdiff_t>(nul));
    r.bodies.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(nul + 1), p.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
}

class PkgbuildTest : public ::testing::Test {
protected:
  void SetUp() override {
    Packer::Init();
    dir_ = testsupport::MakeTempDir("pkgbuild_test_");
    head_ = Bytes(4321, 0);
    for (std::size_t k = 0; k < head_.size(); ++k) head_[k] = static_cast<std::uint8_t>(k * 7);
    Save(dir_ / "head.exe", head_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome Build(const std::string& script, const std::string& options) {
    SaveText(dir_ / "s.scr", script);
    return CallIn(dir_, "-ehead.exe " + options + " s.scr");
  }

  fs::path dir_;
  Bytes head_;
};

TEST_F(PkgbuildTest, MalformedScripts) {
  SaveText(dir_ / "a.bin", "a");
  const std::string v = "VERSION = 38797316\n";
  struct Case {
    const char* what;
    std::string script;
    int code;
    std::string said;
  } cases[] = {
      {"file line without command line", v + "a.bin\n", 1, "\n*** Error: Unexpected end of line in script. Line 2 of s.scr.\n"},
      {"quoted name, blanks, nothing", v + "  \"a.bin\"  \t\n", 1, "\n*** Error: Unexpected end of line in script. Line 2 of s.scr.\n"},
      {"VERSION alone", "VERSION\n", 1, "\n*** Error: Unexpected end of line in script. Line 1 of s.scr.\n"},
      {"511 characters", v + "a.bin FILE " + std::string(500, 'x') + "\n", 1, "\n*** Error: Too large string in script. Line 2 of s.scr.\n"},
      {"511-character comment", "%" + std::string(510, 'c') + "\n" + v, 1, "\n*** Error: Too large string in script. Line 1 of s.scr.\n"},
      {"600 characters, last line", v + std::string(600, 'y'), 1, "\n*** Error: Too large string in script. Line 2 of s.scr.\n"},
      {"33-character version", "VERSION = " + std::string(33, '1') + "\n", 1,
       "\n*** Error: Version string is too large. Line 1 of s.scr.\n"},
      {"VERSION without '='", "VERSION 65539\n", 1, "\n*** Error: Can not open file: VERSION. The file does not exist.\n"},
      {"lower-case version", "version = 1\n", 1, "\n*** Error: Can not open file: version. The file does not exist.\n"},
      {"missing source", v + "nothere.bin FILE x\n", 1, "\n*** Error: Can not open file: nothere.bin. The file does not exist.\n"},
      {"no version", "a.bin FILE \"a\"\n", 0, "\n*** Warning: Version not specified in script file.\n"},
      {"empty version", "VERSION =\t \n a.bin FILE \"a\"\n", 0, "\n*** Warning: Version not specified in script file.\n"},
      {"510-character comment", "%" + std::string(509, 'c') + "\r\n" + v, 0, ""},
      {"32-character version", "VERSION=" + std::string(32, '1') + "\r\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = Build(c.script, "");
    EXPECT_EQ(o.code, c.code);
    EXPECT_EQ(o.out, c.said);
  }
}

TEST_F(PkgbuildTest, Usage) {
  const std::string usage =
      "\nUsage:\n  Pkgbuild -[delvz] <script file>\n"
      "  -d<filename> destination file (default is \"ZirIzivuda.exe\")\n"
      "  -e<filename> self-extracting executable name (default is \"Instcon.exe\")\n"
      "  -l           print log\n  -z           zip this file\n\n";
  for (const char* args : {"", "-z", "-v s.scr", "-d s.scr", "s.scr -e", "-Z s.scr", "-kovpackermessages s.scr"}) {
    SCOPED_TRACE(args);
    Outcome o = CallIn(dir_, args);
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.out, usage);
  }
  // The program itself ends with the code.
  Outcome o = RunIn(dir_, "-enothere.exe s.scr");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "\n*** Error: Can not find file: 'nothere.exe'.\n");
}

// Packages built raw and compressed read back record by record; every
// body, decoded where it is compressed, equals its source.
TEST_F(PkgbuildTest, PackagesReadBack) {
  std::mt19937 gen(5);
  Bytes random(50000);
  for (auto& b : random) b = static_cast<std::uint8_t>(gen());
  Bytes binary = Load(PKGBUILD_EXE);
  binary.resize(std::min<std::size_t>(binary.size(), 300000));
  fs::create_directories(dir_ / "src dir");
  Save(dir_ / "src dir" / "app.exe", binary);
  Save(dir_ / "random.dat", random);
  Save(dir_ / "empty.txt", {});
  SaveText(dir_ / "o'brien.txt", "single quotes hold \"double\" ones\n");
  std::string script =
      "% made by hand\r\n"
      "VERSION = 1\r\n"
      "   \"src dir/app.exe\"    FILE \"app.exe\"\r\n"
      "\t% indented comment\r\n"
      "\t\r\n"
      "random.dat\tKOVFILE \"bin\\random.dll\" 38797316  \r\n"
      "empty.txt    JRE \"lib\\empty.txt\"\n"
      "\"o'brien.txt\" BAT 'o\"brien.txt'\n"
      "VERSION=38797316-\n";
  struct Source {
    fs::path path;
    std::string commandLine;
  } sources[] = {
      {dir_ / "src dir" / "app.exe", "FILE \"app.exe\""},
      {dir_ / "random.dat", "KOVFILE \"bin\\random.dll\" 38797316  "},
      {dir_ / "empty.txt", "JRE \"lib\\empty.txt\""},
      {dir_ / "o'brien.txt", "BAT 'o\"brien.txt'"},
  };
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "raw");
    Outcome o = Build(script, std::string(compress ? "-z " : "") + "-dout/pkg.exe");
    ASSERT_EQ(o.code, 0) << o.out;
    EXPECT_EQ(o.out, "");
    Bytes pkg = Load(dir_ / "out" / "pkg.exe");
    ReadBack r = ReadPackage(pkg);
    EXPECT_EQ(r.versionId, "38797316-");  // the second version line wins
    EXPECT_EQ(r.mode, compress ? 'Z' : ' ');
    EXPECT_EQ(r.offset, head_.size());
    EXPECT_TRUE(std::equal(head_.begin(), head_.end(), pkg.begin()));
    ASSERT_EQ(r.commandLines.size(), std::size(sources));
    for (std::size_t k = 0; k < std::size(sources); ++k) {
      SCOPED_TRACE(sources[k].commandLine);
      EXPECT_EQ(r.commandLines[k], sources[k].commandLine);
      Bytes body = r.bodies[k];
      if (compress) {
        if (Load(sources[k].path).empty()) {
          EXPECT_EQ(body, Bytes(4, 0));
        }
        Bytes decoded;
        ASSERT_EQ(Packer::Decode(r.bodies[k], decoded), Packer::DecodeStatus::ok);
        body = decoded;
      }
      fs::path out = dir_ / ("body" + std::to_string(k));
      Save(out, body);
      EXPECT_EQ(std::system(("cmp -s " + Quote(out.string()) + " " + Quote(sources[k].path.string())).c_str()), 0);
    }
    if (compress) {
      EXPECT_LT(pkg.size(), head_.size() + binary.size() + random.size());
    }
  }
}

TEST_F(PkgbuildTest, ProgressLines) {
  SaveText(dir_ / "a.bin", "aaaa");
  SaveText(dir_ / "b.bin", "bb");
  Outcome o = Build("VERSION = 38797316\na.bin FILE a\n% c\nb.bin FILE b\na.bin FILE c\n", "-KovPackerMessages -z");
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out,
            "**KovPackerInfoFilesNumber 3\n**KovPackerInfoCurrentFile 0\n**KovPackerInfoCurrentFile 1\n"
            "**KovPackerInfoCurrentFile 2\n");
  o = Build("% only comments\nVERSION = 38797316\n", "-KovPackerMessages -dempty.exe");
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, "**KovPackerInfoFilesNumber 0\n");
  Bytes pkg = Load(dir_ / "empty.exe");
  EXPECT_EQ(pkg.size(), head_.size() + 45);
  EXPECT_EQ(ReadPackage(pkg).commandLines.size(), 0u);
}

TEST_F(PkgbuildTest, FirstOccurrenceWins) {
  SaveText(dir_ / "a.bin", "A");
  SaveText(dir_ / "a.scr", "VERSION = 38797316\na.bin FILE a\n");
  SaveText(dir_ / "b.scr", "VERSION = 38797316\n");
  Outcome o = CallIn(dir_, "-ehead.exe -dA.exe -dB.exe a.scr b.scr");
  EXPECT_EQ(o.code, 0) << o.out;
  EXPECT_TRUE(fs::exists(dir_ / "A.exe"));
  EXPECT_FALSE(fs::exists(dir_ / "B.exe"));
  EXPECT_EQ(ReadPackage(Load(dir_ / "A.exe")).commandLines.size(), 1u);
}

// The program itself finds the head beside its own file.
TEST_F(PkgbuildTest, HeadBesideTheProgram) {
  fs::path bin = dir_ / "bin", work = dir_ / "work";
  fs::create_directories(bin);
  fs::create_directories(work);
  fs::copy_file(PKGBUILD_EXE, bin / "Pkgbuild");
  Bytes head(777, 0x4D);
  Save(bin / "MyHead.exe", head);
  SaveText(work / "s.scr", "VERSION = 38797316\n");
  Outcome o = RunIn(work, "-l -emyhead.exe s.scr", (bin / "Pkgbuild").string());
  EXPECT_EQ(o.code, 0) << o.out;
  EXPECT_NE(o.out.find("   GetSystemInfo(): found head .exe: '"), std::string::npos) << o.out;
  Bytes pkg = Load(work / "ZirIzivuda.exe");
  EXPECT_EQ(ReadPackage(pkg).offset, head.size());
  // A package is a program: it can be run as it is.
  EXPECT_NE(fs::status(work / "ZirIzivuda.exe").permissions() & fs::perms::owner_exec, fs::perms::none);
}

}  // namespace
