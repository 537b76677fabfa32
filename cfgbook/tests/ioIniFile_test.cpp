#include "cfgbook/ioIniFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

// A file of several names (hard links) is rewritten in place, so that every
// name reads the new contents; a failed write leaves it as it was and says
// why.
TEST_F(IniFileTest, WriteBackKeepsHardLinks) {
  const std::string text = kHead + "[S]\r\nk = \"old\"\r\n.\r\n";
  Spit(root_ / "a" / "h.ini", text);
  fs::create_hard_link(root_ / "a" / "h.ini", root_ / "b" / "other-name.ini");
  ASSERT_EQ(ioIniFile::OpenIniFile("h.ini", 1), 0);
  ASSERT_EQ(ioIniFile::SetKeyValue("S", "k", std::string(300, 'n').c_str()), 1);
  win32::SimulateDiskFullAfter(100);
  ioIniFile::CloseIniFile();
  win32::SimulateDiskFullAfter(-1);
  EXPECT_EQ(ioIniFile::LastWriteError(), win32::ERROR_DISK_FULL);
  EXPECT_EQ(Slurp(root_ / "b" / "other-name.ini"), text);
  EXPECT_EQ(FilesIn("a"), 1);

  ASSERT_EQ(ioIniFile::OpenIniFile("h.ini", 1), 0);
  ASSERT_EQ(ioIniFile::SetKeyValue("S", "k", "new"), 1);
  ioIniFile::CloseIniFile();
  EXPECT_EQ(ioIniFile::LastWriteError(), 0u);
  const std::string now = kHead + "[S]\r\nk = \"new\"\r\n.\r\n";
  EXPECT_EQ(Slurp(root_ / "a" / "h.ini"), now);
  EXPECT_EQ(Slurp(root_ / "b" / "other-name.ini"), now);
  EXPECT_EQ(fs::hard_link_count(root_ / "a" / "h.ini"), 2u);
  EXPECT_EQ(FilesIn("a"), 1);
}

// A byte 0x1A ends the file wherever it stands: the line it cuts is the
// last one read.
TEST_F(IniFileTest, EndOfFileByteInsideALine) {
  Spit(root_ / "a" / "eof.ini", kHead + "[S]\r\nk = \"v\"\x1A rubbish\r\n[T]\r\nno key line\r\n");
  ASSERT_EQ(ioIniFile::OpenIniFile("eof.ini", 0), 0);
  char v[8];
  EXPECT_EQ(ioIniFile::GetKeyValue("S", "k", v, sizeof v), 1);
  EXPECT_STREQ(v, "v");
  EXPECT_EQ(ioIniFile::GetNumberOfKeys("T"), -1);
  ioIniFile::CloseIniFile();
  // Also inside a section line, and right after the header.
  Spit(root_ / "a" / "eof.ini", kHead + "[S]\x1A\r\nk");
  ASSERT_EQ(ioIniFile::OpenIniFile("eof.ini", 0), 0);
  EXPECT_EQ(ioIniFile::GetNumberOfKeys("S"), 0);
  ioIniFile::CloseIniFile();
  Spit(root_ / "a" / "eof.ini", "# KOV Configuration File, ver.1.0\x1A[S]\r\n");
  ASSERT_EQ(ioIniFile::OpenIniFile("eof.ini", 0), 0);
  EXPECT_EQ(ioIniFile::GetNumberOfKeys("S"), -1);
}

// A file that is no configuration file is passed over, and the last such
// file is named with its first line at fault; OpenIniFileAt opens one file
// by its own name.
TEST_F(IniFileTest, DamagedFilesAreNamed) {
  Spit(root_ / "a" / "d.ini", kHead + "[S]\r\nk = \"v\"\r\nbroken line\r\n");
  Spit(root_ / "b" / "d.ini", kHead + "[Good]\r\n");
  char name[ioIniFile::kMaxName + 1];
  EXPECT_EQ(ioIniFile::OpenIniFile("d.ini", 1), 0);
  EXPECT_EQ(ioIniFile::GetNumberOfKeys("Good"), 0);
  EXPECT_EQ(ioIniFile::_queryDamagedIniFile(name), 4);
  EXPECT_STREQ(name, "C:\\a\\d.ini");
  ioIniFile::CloseIniFile();
  struct Case {
    const char* file;
    std::string text;
    std::int32_t result, line;
  };
  const Case cases[] = {
      {"C:\\a\\d.ini", "", 3, 1},
      {"C:\\a\\d.ini", "# KOV Configuration File, ver.1.0 \r\n", 3, 1},
      {"C:\\a\\d.ini", kHead + "k = \"before any section\"\r\n", 3, 2},
      {"C:\\a\\d.ini", kHead + "[S]\r\n\r\n# note\r\nk = \"open\r\n", 3, 5},
      {"C:\\a\\d.ini", kHead + "[S]\r\n", 0, 0},
      {"C:\\a\\none.ini", "", 1, 0},
  };
  for (const Case& c : cases) {
    if (std::string(c.file).find("none") == std::string::npos) Spit(root_ / "a" / "d.ini", c.text);
    EXPECT_EQ(ioIniFile::OpenIniFileAt(c.file, 1), c.result) << c.text;
    EXPECT_EQ(ioIniFile::_queryDamagedIniFile(name), c.line) << c.text;
    ioIniFile::CloseIniFile();
  }
}

// Programs that change one file at the same time take their turns: none
// loses a key another wrote.
TEST_F(IniFileTest, WritersTakeTurns) {
  Spit(root_ / "a" / "shared.ini", kHead + "[S]\r\n");
  constexpr int kWriters = 3, kKeys = 20;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int k = 0; k < kKeys; ++k) {
        std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
        if (ioIniFile::OpenIniFile("shared.ini", 1) != 0) ++failures;
        if (ioIniFile::SetKeyValue("S", key.c_str(), "v") != 1) ++failures;
        ioIniFile::CloseIniFile();
        if (ioIniFile::LastWriteError() != 0) ++failures;
      }
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(ioIniFile::OpenIniFile("shared.ini", 0), 0);
  EXPECT_EQ(ioIniFile::GetNumberOfKeys("S"), kWriters * kKeys);
  EXPECT_EQ(FilesIn("a"), 1);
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
