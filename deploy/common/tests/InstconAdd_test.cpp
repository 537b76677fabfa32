#include "deploy/common/InstconAdd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "deploy/common/DepIO.h"
#include "platform/win32/Win32.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(InstconAdd, ParseVersionId) {
  struct Case {
    const char* text;
    std::uint32_t n;
  };
  for (const Case& c : std::vector<Case>{{"65539-", 65539},
                                         {"38797316", 38797316},
                                         {"x12", 0},
                                         {"", 0},
                                         {"4294967295", 4294967295u},
                                         {"4294967296", 0}})
    EXPECT_EQ(InstconAdd::ParseVersionId(std::span<const char>(c.text, std::strlen(c.text) + 1)), c.n) << c.text;
}

TEST(InstconAdd, IsAbsPath) {
  struct Case {
    const char* path;
    bool ok;
    const char* after;
  };
  for (const Case& c : std::vector<Case>{{"d:/apps/x", true, "d:\\apps\\x"},
                                         {"D:\\apps\\x", true, "D:\\apps\\x"},
                                         {"D:\\apps\\\\x", false, "D:\\apps\\\\x"},
                                         {"D:x", false, "D:x"},
                                         {"\\\\server\\share", false, "\\\\server\\share"},
                                         {"D:\\a:b", false, "D:\\a:b"},
                                         {"1:\\a", false, "1:\\a"},
                                         {"D:", false, "D:"},
                                         {"Q:\\not\\mapped", true, "Q:\\not\\mapped"}}) {
    char buf[64];
    std::strcpy(buf, c.path);
    EXPECT_EQ(InstconAdd::IsAbsPath(buf), c.ok) << c.path;
    EXPECT_STREQ(buf, c.after) << c.path;
  }
}

TEST(InstconAdd, SafeNames) {
  for (const char* name : {"a.txt", "sub\\a.txt", "sub/b/c.dll", ".profile", "a..b", "bin\\x.dll"})
    EXPECT_TRUE(InstconAdd::IsSafeName(std::span<const char>(name, std::strlen(name)))) << name;
  for (const char* name : {"", "..", "..\\a", "a\\..\\..\\b", "a/../b", "\\a", "/a", "C:\\a", "C:a", "a:b", "a\\\\b",
                           "a\\", ". \\a", "...\\a", "a\\.\\b", "CON", "sub\\aux.txt", "nul\\a", "a.", "a ",
                           "sub.\\a", "a*", "a?b", "a|b", "a\tb", "a\x81"})
    EXPECT_FALSE(InstconAdd::IsSafeName(std::span<const char>(name, std::strlen(name)))) << name;
}

TEST(InstconAdd, Paths) {
  InstconAdd::Init();
  InstconAdd::SetTargetDir("");
  EXPECT_EQ(InstconAdd::TargetDir(), "");
  EXPECT_EQ(InstconAdd::TargetPath("a.txt"), "a.txt");
  InstconAdd::SetTargetDir("C:\\t");
  EXPECT_EQ(InstconAdd::TargetPath("sub\\a.txt"), "C:\\t\\sub\\a.txt");
  InstconAdd::SetTargetDir("C:/t/");
  EXPECT_EQ(InstconAdd::TargetPath("a"), "C:/t/a");
  InstconAdd::SetKovHomeDir("D:\\kov");
  EXPECT_EQ(InstconAdd::KovHomePath("bin\\x.dll"), "D:\\kov\\bin\\x.dll");
  PeekExe::VERSIONSTAMP stamp;
  ASSERT_TRUE(PeekExe::DecodeStamp(0x250, 6, stamp));
  EXPECT_EQ(InstconAdd::JrePath("lib\\rt.jar", stamp), "D:\\kov\\bin\\JRE1.4.0-beta 3\\lib\\rt.jar");
  // The longest path is accepted whole; one more character is refused.
  InstconAdd::SetTargetDir("C:\\t");
  std::string name(259 - 5, 'n');
  EXPECT_EQ(InstconAdd::TargetPath(name).size(), 259u);
  EXPECT_EXIT(InstconAdd::TargetPath(name + "n"), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(InstconAdd::KovHomePath("..\\evil"), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(InstconAdd::JrePath("C:\\evil", stamp), ::testing::ExitedWithCode(1), "");
}

// A minimal PE image carrying a version stamp.
void StampedFile(const fs::path& p, std::uint16_t major, std::uint16_t minor) {
  std::vector<std::uint8_t> b(0x200, 0);
  b[0] = 'M', b[1] = 'Z', b[2] = 0x80;
  b[0x3C] = 0x80;
  b[0x80] = 'P', b[0x81] = 'E';
  b[0x80 + 0x44] = static_cast<std::uint8_t>(major), b[0x80 + 0x45] = static_cast<std::uint8_t>(major >> 8);
  b[0x80 + 0x46] = static_cast<std::uint8_t>(minor), b[0x80 + 0x47] = static_cast<std::uint8_t>(minor >> 8);
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TEST(InstconAdd, ReplaceOnlyNewerRunTimeFiles) {
  InstconAdd::Init();
  fs::path dir = testsupport::MakeTempDir("instconadd_");
  StampedFile(dir / "same.dll", 0x250, 4);
  std::ofstream(dir / "plain.dll") << "no stamp";
  struct Case {
    const char* file;
    const char* number;
    bool replace;
  };
  // 0x250/4 is 38797316; 0x251/4 38862852; 0x24F/4 38731780.
  for (const Case& c : std::vector<Case>{{"same.dll", "38797316", false},
                                         {"same.dll", "38862852", true},
                                         {"same.dll", "38731780", false},
                                         {"same.dll", "38862853x", true},  // another index: the product decides
                                         {"same.dll", "65539", false},     // no valid stamp
                                         {"same.dll", "", false},
                                         {"plain.dll", "38862852", false},
                                         {"missing.dll", "38862852", false}}) {
    std::string path = (dir / c.file).string();
    EXPECT_EQ(InstconAdd::Q_Replace(std::span<const char>(path.c_str(), path.size() + 1),
                                    std::span<const char>(c.number, std::strlen(c.number) + 1)),
              c.replace)
        << c.file << " " << c.number;
  }
  fs::remove_all(dir);
}

}  // namespace
