#include "deploy/common/DepRegistry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cfgbook/ioIniFile.h"
#include "deploy/common/DepIO.h"
#include "platform/win32/Win32.h"
#include "platform/win32/tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Sized(const fs::path& p, std::uintmax_t size) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).close();
  fs::resize_file(p, size);
}

// Drive C: is a fresh directory; the registry fixture and PATH are the
// test's own.
class DepRegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    DepRegistry::Init();
    DepRegistry::SetFixedJavaHome("");
    root_ = win32test::FreshDir("depregistry_");
    ASSERT_FALSE(root_.empty());
    win32::MapDrive('C', root_.string());
    char path[8192];
    win32::DWORD n = win32::GetEnvironmentVariableA("PATH", path, sizeof path);
    oldPath_ = n > 0 && n < sizeof path ? path : "";
    win32::SetEnvironmentVariableA("PATH", "C:\\kov\\bin");
  }
  void TearDown() override {
    DepRegistry::WriteCloseIni();
    win32::SetEnvironmentVariableA("NC_REGISTRY", nullptr);
    win32::SetEnvironmentVariableA("PATH", oldPath_.c_str());
    win32::MapDrive('C', "");
    fs::remove_all(root_);
  }
  fs::path C(const std::string& rel) const { return root_ / rel; }
  void Registry(const std::string& text) {
    std::ofstream(root_ / "reg.reg", std::ios::binary) << text;
    win32::SetEnvironmentVariableA("NC_REGISTRY", (root_ / "reg.reg").c_str());
  }
  // A runtime of index 1 whose rt.jar has the size of group 2.
  void Jre1(const std::string& rel, std::uintmax_t awt = 1003574) {
    Sized(C(rel + "/lib/rt.jar"), 11646454);
    Sized(C(rel + "/bin/awt.dll"), awt);
    Sized(C(rel + "/bin/hotspot/jvm.dll"), 663552);
  }
  fs::path root_;
  std::string oldPath_;
};

TEST_F(DepRegistryTest, UsablePaths) {
  struct Case {
    const char* path;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{{"C:\\jre", true},
                                         {"c:\\jre\\x y", true},
                                         {"C:\\", true},
                                         {"Q:\\jre", false},  // no such drive
                                         {"jre\\x", false},
                                         {"C:jre", false},
                                         {"C:", false},
                                         {"C:\\j*re", false},
                                         {"C:\\j?re", false},
                                         {"C:\\a \\b", false},
                                         {"C:\\a:b", false},
                                         {"1:\\a", false}})
    EXPECT_EQ(DepRegistry::IsUsablePath(std::span<const char>(c.path, std::strlen(c.path) + 1)), c.ok) << c.path;
}

TEST_F(DepRegistryTest, RuntimeFileSizes) {
  Jre1("a");
  EXPECT_TRUE(DepRegistry::IsJreOfVersion("C:\\a", 1));   // no classic\jvm.dll needed
  EXPECT_FALSE(DepRegistry::IsJreOfVersion("C:\\a", 2));  // other sizes
  EXPECT_FALSE(DepRegistry::IsJreOfVersion("C:\\a", 0));
  EXPECT_FALSE(DepRegistry::IsJreOfVersion("C:\\a", 15));
  Jre1("b", 1003575);  // awt.dll of another size: refused whatever rt.jar is
  for (std::uint32_t index = 1; index <= 5; ++index) EXPECT_FALSE(DepRegistry::IsJreOfVersion("C:\\b", index));
  // Group 1 instead of group 2: rt.jar and classic\jvm.dll of index 4.
  Sized(C("c/lib/rt.jar"), 13584926);
  Sized(C("c/bin/awt.dll"), 1003592);
  Sized(C("c/bin/hotspot/jvm.dll"), 765952);
  Sized(C("c/bin/classic/jvm.dll"), 282699);
  EXPECT_TRUE(DepRegistry::IsJreOfVersion("C:\\c", 4));
  // Indexes 6..14: only rt.jar, either of its two sizes.
  Sized(C("d/lib/rt.jar"), 20891822);
  EXPECT_TRUE(DepRegistry::IsJreOfVersion("C:\\d", 13));
  EXPECT_TRUE(DepRegistry::CheckRtJarSize("C:\\d", 13));
  EXPECT_FALSE(DepRegistry::IsJreOfVersion("C:\\d", 8));
  EXPECT_FALSE(DepRegistry::IsJreOfVersion("C:\\missing", 13));
}

TEST_F(DepRegistryTest, RegistryCandidates) {
  char buf[260];
  EXPECT_FALSE(DepRegistry::FindJavaHome(buf, 1));  // an empty registry
  Jre1("jdk/jre");
  Jre1("other", 1);
  Registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.3]\n"
           "\"JavaHome\"=\"C:\\\\other\"\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Development Kit\\1.3]\n"
           "\"JavaHome\"=\"C:\\\\jdk\"\n");
  ASSERT_TRUE(DepRegistry::FindJavaHome(buf, 1));
  EXPECT_STREQ(buf, "C:\\jdk\\jre");  // the runtime of the Development Kit
  // A value longer than a path is no candidate.
  Registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.3]\n\"JavaHome\"=\"C:\\\\" +
           std::string(300, 'x') + "\"\n");
  EXPECT_FALSE(DepRegistry::FindJavaHome(buf, 1));
  // A fixed directory answers every question.
  DepRegistry::SetFixedJavaHome("C:\\fixed");
  ASSERT_TRUE(DepRegistry::FindJavaHome(buf, 9));
  EXPECT_STREQ(buf, "C:\\fixed");
  ASSERT_TRUE(DepRegistry::FindJreHomeInIni(buf, 3));
  EXPECT_STREQ(buf, "C:\\fixed");
  EXPECT_TRUE(DepRegistry::IsJreOfVersion("Q:\\x", 2));
}

TEST_F(DepRegistryTest, KeysAndTheirLogLines) {
  Jre1("jre");
  fs::create_directories(C("kov/bin"));
  DepRegistry::CheckIniAccess(true);
  EXPECT_FALSE(DepRegistry::IniOpen());  // none on PATH yet
  DepRegistry::CreateKovIni("C:\\kov");
  ASSERT_TRUE(DepRegistry::IniOpen());
  DepIO::File log = DepIO::FOpen(C("log.txt").string(), true);
  DepRegistry::WriteKovHome("C:\\kov", log, false);
  DepRegistry::WriteJreHome("C:\\jre", "1.3.0", log, false);
  DepRegistry::WriteJreHome("C:\\jre", "1.3.0", log, false);
  DepRegistry::WriteKovHome("C:\\kov", log, false);
  DepRegistry::WriteJreHome("C:\\never", "1.3.0", log, true);  // only traced
  EXPECT_TRUE(DepRegistry::isJreHomeKeyExists("1.3.0"));
  EXPECT_FALSE(DepRegistry::isJreHomeKeyExists("1.3.1"));
  DepRegistry::WriteCloseIni();
  DepIO::FClose(log);
  EXPECT_EQ(Slurp(C("log.txt")),
            "INIKEY \"[KOV]\\KOV_Home\" NEW: \"C:\\kov\"\r\n"
            "INIKEY \"[KOV]\\JRE_1.3.0_Home\" NEW: \"C:\\jre\"\r\n"
            "INIKEY \"[KOV]\\JRE_1.3.0_Home\" OLD: \"C:\\jre\" NEW: \"C:\\jre\"\r\n"
            "INIKEY \"[KOV]\\KOV_Home\" NEW: \"C:\\kov\"\r\n");
  EXPECT_EQ(Slurp(C("kov/bin/kovini.ini")),
            "# KOV Configuration File, ver.1.0\r\n[KOV]\r\nJRE_1.3.0_Home = \"C:\\jre\"\r\nKOV_Home = \"C:\\kov\"\r\n.\r\n");

  // Found again along PATH: the home, and the runtime the key names.
  DepRegistry::CheckIniAccess(false);
  ASSERT_TRUE(DepRegistry::IniOpen());
  char buf[260];
  ASSERT_TRUE(DepRegistry::GetKovHome(buf));
  EXPECT_STREQ(buf, "C:\\kov");
  ASSERT_TRUE(DepRegistry::FindJreHomeInIni(buf, 1));
  EXPECT_STREQ(buf, "C:\\jre");
  EXPECT_FALSE(DepRegistry::FindJreHomeInIni(buf, 2));  // no key for 1.3.0_01
  EXPECT_EXIT(DepRegistry::FindJreHomeInIni(buf, 15), ::testing::ExitedWithCode(1), "");
}

}  // namespace
