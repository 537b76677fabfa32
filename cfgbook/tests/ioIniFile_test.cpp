#include "cfgbook/ioIniFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "cfgbook/ioIniLib.h"
#include "platform/win32/Win32.h"
#include "platform/win32/tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kHead = "# KOV Configuration File, ver.1.0\r\n";

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spit(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// C: is a fresh directory with the PATH directories C:\a and C:\b.
class IniFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = win32test::FreshDir("inifile_test_");
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
    win32::MapDrive('C', root_.string());
    ASSERT_TRUE(win32::SetEnvironmentVariableA("PATH", "C:\\a;C:\\b"));
    ioIniFile::Init();
    ioIniFile::init();
  }
  void TearDown() override {
    ioIniFile::CloseIniFile();
    win32::SimulateDiskFullAfter(-1);
    win32::MapDrive('C', "");
    fs::remove_all(root_);
  }
  int FilesIn(const char* dir) {
    int n = 0;
    for (auto& e : fs::directory_iterator(root_ / dir)) n += e.is_regular_file();
    return n;
  }

  fs::path root_;
};

TEST_F(IniFileTest, FoundButNotWritable) {
  const std::string text = kHead + "[S]\r\nk = \"v\"\r\n";
  Spit(root_ / "b" / "Locked.ini", text);
  // Another handle that lets nobody write keeps the file from being opened for writing.
  win32::HANDLE h = win32::CreateFileA("C:\\b\\locked.ini", win32::GENERIC_READ, win32::FILE_SHARE_READ, nullptr,
                                       win32::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, win32::INVALID_HANDLE_VALUE);
  char name[ioIniFile::kMaxName + 1];
  ioIniFile::_queryROIniFileName(name);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(ioIniFile::OpenIniFile("locked.ini", 1), 2);
  EXPECT_EQ(ioIniFile::QueryIniFileName(name, sizeof name), 0);
  EXPECT_EQ(ioIniFile::GetNumberOfKeys("S"), -1);  // the list was discarded
  ioIniFile::_queryROIniFileName(name);
  EXPECT_STREQ(name, "C:\\b\\locked.ini");
  // Reading it is still possible.
  EXPECT_EQ(ioIniFile::OpenIniFile("LOCKED.INI", 0), 0);
  EXPECT_EQ(ioIniFile::GetNumberOfKeys("S"), 1);
  ioIniFile::CloseIniFile();
  win32::CloseHandle(h);
  EXPECT_EQ(Slurp(root_ / "b" / "Locked.ini"), text);
}

TEST_F(IniFileTest, FailedWriteBackKeepsTheOldFile) {
  const std::string text = kHead + "# keep me\r\n[S]\r\nk = \"old\"\r\n";
  Spit(root_ / "a" / "k.ini", text);
  // The disk fills up while the new contents are written.
  ASSERT_EQ(ioIniFile::OpenIniFile("k.ini", 1), 0);
  ASSERT_EQ(ioIniFile::SetKeyValue("S", "k", std::string(500, 'n').c_str()), 1);
  win32::SimulateDiskFullAfter(100);
  ioIniFile::CloseIniFile();
  win32::SimulateDiskFullAfter(-1);
  EXPECT_EQ(Slurp(root_ / "a" / "k.ini"), text);
  EXPECT_EQ(FilesIn("a"), 1);  // no temporary left behind
  // The replacement is refused: a handle keeps the file from being replaced.
  ASSERT_EQ(ioIniFile::OpenIniFile("k.ini", 1), 0);
  ASSERT_EQ(ioIniFile::SetKeyValue("S", "k", "new"), 1);
  win32::HANDLE h = win32::CreateFileA("C:\\a\\k.ini", win32::GENERIC_READ,
                                       win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE, nullptr,
                                       win32::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, win32::INVALID_HANDLE_VALUE);
  ioIniFile::CloseIniFile();
  win32::CloseHandle(h);
  EXPECT_EQ(Slurp(root_ / "a" / "k.ini"), text);
  EXPECT_EQ(FilesIn("a"), 1);
  // And a write that succeeds replaces it completely.
  ASSERT_EQ(ioIniFile::OpenIniFile("k.ini", 1), 0);
  ASSERT_EQ(ioIniFile::SetKeyValue("S", "k", "new"), 1);
  ioIniFile::CloseIniFile();
  EXPECT_EQ(Slurp(root_ / "a" / "k.ini"), kHead + "[S]\r\nk = \"new\"\r\n.\r\n");
  EXPECT_EQ(FilesIn("a"), 1);
}

// The write-back replaces the file the name leads to: its permissions stay,
// and a symbolic link to it stays a link.
TEST_F(IniFileTest, WriteBackKeepsModeAndLinks) {
  Spit(root_ / "a" / "private.ini", kHead + "[S]\r\n");
  fs::permissions(root_ / "a" / "private.ini", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(ioIniFile::OpenIniFile("private.ini", 1), 0);
  ASSERT_EQ(ioIniFile::SetKeyValue("S", "k", "v"), 1);
  ioIniFile::CloseIniFile();
  EXPECT_EQ(Slurp(root_ / "a" / "private.ini"), kHead + "[S]\r\nk = \"v\"\r\n.\r\n");
  EXPECT_EQ(fs::status(root_ / "a" / "private.ini").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // C:\a\linked.ini leads to a file outside the PATH directories.
  fs::create_directories(root_ / "real");
  Spit(root_ / "real" / "target.ini", kHead + "[S]\r\n");
  fs::permissions(root_ / "real" / "target.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(root_ / "real" / "target.ini", root_ / "a" / "linked.ini");
  ASSERT_EQ(ioIniFile::OpenIniFile("linked.ini", 1), 0);
  ASSERT_EQ(ioIniFile::SetKeyValue("S", "k", "through"), 1);
  ioIniFile::CloseIniFile();
  EXPECT_TRUE(fs::is_symlink(root_ / "a" / "linked.ini"));
  EXPECT_EQ(fs::read_symlink(root_ / "a" / "linked.ini"), root_ / "real" / "target.ini");
  EXPECT_EQ(Slurp(root_ / "real" / "target.ini"), kHead + "[S]\r\nk = \"through\"\r\n.\r\n");
  EXPECT_EQ(fs::status(root_ / "real" / "target.ini").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "real"), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "a"), fs::directory_iterator()), 2);
}

TEST_F(IniFileTest, ChangesToAFileOpenedForReadingAreNotWritten) {
  const std::string text = kHead + "[S]\r\n";
  Spit(root_ / "a" / "r.ini", text);
  ASSERT_EQ(ioIniFile::OpenIniFile("r.ini", 0), 0);
  EXPECT_EQ(ioIniFile::SetKeyValue("S", "k", "v"), 1);
  char v[8];
  EXPECT_EQ(ioIniFile::GetKeyValue("S", "k", v, sizeof v), 1);  // the list itself changes
  ioIniFile::CloseIniFile();
  EXPECT_EQ(Slurp(root_ / "a" / "r.ini"), text);
}

TEST_F(IniFileTest, PathEntries) {
  Spit(root_ / "b" / "p.ini", kHead + "[S]\r\n");
  struct Case {
    const char* path;
    std::int32_t result;
  };
  const Case cases[] = {
      {"C:\\a;C:\\b", 0},
      {"\t; ;C:/b/", 0},
      {"C:\\b ", 1},  // a blank inside an entry is kept: "C:\b \p.ini"
      {"b", 1},       // relative entries are relative to the current directory
      {"", 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(win32::SetEnvironmentVariableA("Path", c.path));
    EXPECT_EQ(ioIniFile::OpenIniFile("p.ini", 0), c.result) << c.path;
    ioIniFile::CloseIniFile();
  }
  ASSERT_TRUE(win32::SetEnvironmentVariableA("PATH", nullptr));
  EXPECT_EQ(ioIniFile::OpenIniFile("p.ini", 0), 1);
}

TEST_F(IniFileTest, EnormousAndBinaryFiles) {
  // Many keys load and write back.
  std::string text = kHead + "[Big]\r\n";
  for (int i = 0; i < 20000; ++i) text += "key" + std::to_string(i) + " = \"" + std::to_string(i * 7) + "\"\r\n";
  text += ".\r\n";
  Spit(root_ / "a" / "big.ini", text);
  ASSERT_EQ(ioIniFile::OpenIniFile("big.ini", 1), 0);
  EXPECT_EQ(ioIniFile::GetNumberOfKeys("Big"), 20000);
  char v[16];
  EXPECT_EQ(ioIniFile::GetKeyValue("Big", "key19999", v, sizeof v), 1);
  EXPECT_STREQ(v, "139993");
  ASSERT_EQ(ioIniFile::DeleteKey("Big", "key0"), 1);
  ASSERT_EQ(ioIniFile::SetKeyValue("Big", "key0", "0"), 1);  // back, as the first key
  ioIniFile::CloseIniFile();
  EXPECT_EQ(Slurp(root_ / "a" / "big.ini"), text);
  // A megabyte of random bytes, and a header followed by a megabyte without a line end.
  std::mt19937 random(7);
  std::string junk(1 << 20, '\0');
  for (char& c : junk) c = static_cast<char>(random());
  Spit(root_ / "a" / "junk.ini", junk);
  EXPECT_EQ(ioIniFile::OpenIniFile("junk.ini", 0), 1);
  Spit(root_ / "a" / "junk.ini", kHead + "[S]\r\nk = \"" + std::string(1 << 20, 'x'));
  EXPECT_EQ(ioIniFile::OpenIniFile("junk.ini", 0), 1);
  // A directory of the name is not a file.
  fs::create_directories(root_ / "a" / "dir.ini");
  EXPECT_EQ(ioIniFile::OpenIniFile("dir.ini", 0), 1);
}

TEST(IniLib, MemoryBlocksKeepTheirSize) {
  void* block = ioIniLib::Allocate(10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(ioIniLib::Item), 0u);
  std::uint32_t size;
  std::memcpy(&size, static_cast<char*>(block) - alignof(std::max_align_t), sizeof size);
  EXPECT_EQ(size, 14u);
  ioIniLib::Deallocate(block);
  ioIniLib::Deallocate(nullptr);
  EXPECT_EQ(ioIniLib::Allocate(-1), nullptr);
  EXPECT_EQ(ioIniLib::AllocString(nullptr), nullptr);
}

}  // namespace
