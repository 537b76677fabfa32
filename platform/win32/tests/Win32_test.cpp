#include "platform/win32/Win32.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/tests/TempDir.h"

namespace fs = std::filesystem;
using namespace win32;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spit(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every test gets a fresh directory mapped as drive C: (and D: for a
// second root), and runs with C:\ as its current directory.
class Win32Test : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = win32test::FreshDir("win32_test_").string();
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ + "/c");
    fs::create_directories(root_ + "/d");
    MapDrive('C', root_ + "/c");
    MapDrive('D', root_ + "/d");
    old_ = fs::current_path();
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  }
  void TearDown() override {
    fs::current_path(old_);
    MapDrive('C', "");
    MapDrive('D', "");
    SimulateDiskFullAfter(-1);
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }
  std::string C(const std::string& rel) const { return root_ + "/c/" + rel; }

  std::string root_;
  fs::path old_;
};

TEST_F(Win32Test, PathsMapThroughTheDriveMap) {
  ASSERT_TRUE(CreateDirectoryA("C:\\work", nullptr));
  struct Case {
    const char* win;
    std::string linux;  // "" when the path is refused
    DWORD error;
  };
  std::string longName(300, 'x');
  const Case cases[] = {
      {"Z:\\tmp\\out", "/tmp/out", 0},
      {"z:/tmp/out", "/tmp/out", 0},
      {"Z:\\", "/", 0},
      {"C:\\a\\b.txt", C("a/b.txt"), 0},
      {"c:\\WORK\\x", C("work/x"), 0},  // existing directory found in any case
      {"C:\\work\\..\\a\\.\\b", C("a/b"), 0},
      {"C:\\..\\..\\a", C("a"), 0},  // ".." stops at the root
      {"rel\\f", C("rel/f"), 0},  // relative to the current directory C:\ .
      {"\\top", C("top"), 0},     // root of the current drive
      {"D:x", root_ + "/d/x", 0}, // D: is not current: its root
      {"Q:\\x", "", ERROR_PATH_NOT_FOUND},
      {"\\\\server\\share\\x", "", ERROR_PATH_NOT_FOUND},
      {"", "", ERROR_PATH_NOT_FOUND},
      {"C:\\a<b", "", ERROR_INVALID_NAME},
      {"C:\\a*", "", ERROR_INVALID_NAME},
      {"C:\\a\\b:c", "", ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LinuxPathOf(c.win), c.linux) << c.win;
    EXPECT_EQ(GetLastError(), c.error) << c.win;
  }
  std::string tooLong = "C:\\" + longName;
  EXPECT_EQ(LinuxPathOf(tooLong.c_str()), "");
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  std::string longest = "C:\\" + std::string(256, 'y');  // 259 characters: allowed
  EXPECT_EQ(LinuxPathOf(longest.c_str()), C(std::string(256, 'y')));

  EXPECT_EQ(WindowsPathOf("/tmp/out"), "Z:\\tmp\\out");
  EXPECT_EQ(WindowsPathOf("/"), "Z:\\");
  EXPECT_EQ(WindowsPathOf(C("a/b")), "C:\\a\\b");
  EXPECT_EQ(WindowsPathOf(root_ + "/c"), "C:\\");
  EXPECT_EQ(WindowsPathOf(root_ + "/cc"), "Z:" + WindowsPathOf(root_ + "/cc").substr(2));
  EXPECT_EQ(WindowsPathOf("a/b"), "a\\b");
}

TEST_F(Win32Test, FullPathAndCurrentDirectory) {
  ASSERT_TRUE(CreateDirectoryA("C:\\sub", nullptr));
  ASSERT_TRUE(SetCurrentDirectoryA("c:/SUB"));
  char buf[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 6u);
  EXPECT_STREQ(buf, "C:\\sub");
  char* part = nullptr;
  EXPECT_EQ(GetFullPathNameA("x/y.txt", sizeof buf, buf, &part), 14u);
  EXPECT_STREQ(buf, "C:\\sub\\x\\y.txt");
  EXPECT_STREQ(part, "y.txt");
  EXPECT_EQ(GetFullPathNameA("C:dir\\", sizeof buf, buf, &part), 11u);  // C: is current
  EXPECT_STREQ(buf, "C:\\sub\\dir\\");
  EXPECT_EQ(part, nullptr);
  // Too small a buffer: the size needed, with the NUL; the buffer holds "".
  char small[4] = "abc";
  EXPECT_EQ(GetFullPathNameA("x", sizeof small, small, nullptr), 9u);
  EXPECT_STREQ(small, "");
  EXPECT_FALSE(SetCurrentDirectoryA("C:\\missing"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Win32Test, FileChannels) {
  HANDLE h = CreateFileA("C:\\f.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 11u);
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 5u);
  EXPECT_STREQ(buf, "world");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success, 0 bytes
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(h, 5, &high, FILE_BEGIN), 5u);
  EXPECT_EQ(high, 0);
  ASSERT_TRUE(SetEndOfFile(h));
  ASSERT_TRUE(FlushFileBuffers(h));
  FILETIME w;
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &w));
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(Slurp(C("f.bin")), "hello");

  struct Case {
    const char* name;
    DWORD access, disposition, error;
  };
  const Case failures[] = {
      {"C:\\f.bin", GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
      {"C:\\none", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"C:\\nodir\\f", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"C:\\nodir\\f", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"C:\\f.bin\\x", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"C:\\", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"C:\\f.bin", GENERIC_READ, 99, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : failures) {
    EXPECT_EQ(CreateFileA(c.name, c.access, 0, nullptr, c.disposition, 0, nullptr), INVALID_HANDLE_VALUE)
        << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // Replacing an existing file reports ERROR_ALREADY_EXISTS on success.
  h = CreateFileA("c:\\F.BIN", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));  // opened for writing only
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
  EXPECT_EQ(Slurp(C("f.bin")), "");  // the same file, found in another case
  EXPECT_FALSE(fs::exists(C("F.BIN")));
}

TEST_F(Win32Test, ReadOnlyAttributeIsKeptByTheLayer) {
  Spit(C("ro.txt"), "keep");
  EXPECT_EQ(GetFileAttributesA("C:\\ro.txt"), FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesA("C:\\RO.TXT"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  Spit(C("other.txt"), "x");
  // Refused even though the process runs as root.
  EXPECT_EQ(CreateFileA("C:\\ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(CreateFileA("C:\\ro.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileA("C:\\ro.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(MoveFileExA("C:\\other.txt", "C:\\ro.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE h = CreateFileA("C:\\ro.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);  // reading is allowed
  CloseHandle(h);
  EXPECT_EQ(Slurp(C("ro.txt")), "keep");
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(DeleteFileA("C:\\ro.txt"));
  // A file created read-only is still writable through its own handle.
  h = CreateFileA("C:\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteFile(h, "ab", 2, nullptr, nullptr));
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesA("C:\\new.txt") & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(GetFileAttributesA("C:\\missing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA("C:\\"), FILE_ATTRIBUTE_DIRECTORY);
}

// Names that Windows would send to a device or keep under another name
// are refused by every file service; their near neighbours are plain names.
TEST_F(Win32Test, NamesWindowsRefuses) {
  ASSERT_TRUE(CreateDirectoryA("C:\\sub", nullptr));
  for (const char* name : {"CON", "con.txt", "Aux.TXT", "nul .c", "PRN.a.b", "COM1", "lpt9.log", "com0", "COM\xB9",
                           "LPT\xB2.x", "x.", "x ", "x. .", "sub.\\x", "sub \\x", "a\\con\\b", "sub\\nul",
                           "a|b", "a<b", "a>b", "a\"b", "a\x01", "a\x1F", "a\x81", "\x8D", "b\x8F", "\x90x", "x\x9D"}) {
    std::string path = std::string("C:\\") + name;
    SetLastError(0);
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE)
        << name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME) << name;
    EXPECT_FALSE(CreateDirectoryA(path.c_str(), nullptr)) << name;
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME) << name;
    if (std::strchr(name, '\\') == nullptr) {
      EXPECT_FALSE(IsValidFileName(name)) << name;
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(C("")), fs::directory_iterator()), 1);  // only sub
  for (const char* name : {"console", "com10", "COM", "nul_x", "auxi.txt", ".profile", "a..b", " lead", "x.y",
                           "\xE9t\xE9", "\x7F", "\x80\xFF", "a b"}) {
    std::string path = std::string("C:\\sub\\") + name;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << name;
    CloseHandle(h);
    EXPECT_TRUE(fs::exists(C("sub/") + name)) << name;
  }
  // A search pattern may hold wildcards and end in a dot.
  EXPECT_TRUE(IsValidFileName("*.", true));
  EXPECT_TRUE(IsValidFileName("con*", true));
  EXPECT_FALSE(IsValidFileName("a|*", true));
  EXPECT_FALSE(IsValidFileName(""));
  EXPECT_FALSE(IsValidFileName(".."));
}

// Symbolic links are reparse points; opening a file through one follows it.
TEST_F(Win32Test, LinksAreReparsePoints) {
  fs::create_directories(C("dir"));
  Spit(C("file.txt"), "real");
  ASSERT_EQ(symlink(C("file.txt").c_str(), C("flink").c_str()), 0);
  ASSERT_EQ(symlink(C("dir").c_str(), C("dlink").c_str()), 0);
  ASSERT_EQ(symlink(C("nowhere").c_str(), C("dangling").c_str()), 0);
  EXPECT_EQ(GetFileAttributesA("C:\\FLINK"), FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesA("C:\\dlink"), FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("C:\\dangling"), FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesA("C:\\dlink\\"), FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("C:\\file.txt"), FILE_ATTRIBUTE_ARCHIVE);
  WIN32_FIND_DATAA d;
  HANDLE find = FindFirstFileA("C:\\d*", &d);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::string seen;
  do seen += std::string(d.cFileName) + "=" + std::to_string(d.dwFileAttributes) + " ";
  while (FindNextFileA(find, &d));
  FindClose(find);
  EXPECT_EQ(seen, "dangling=1056 dir=16 dlink=1040 ");

  HANDLE h = CreateFileA("C:\\flink", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[MAX_PATH];
  EXPECT_EQ(GetFinalPathNameByHandleA(h, buf, sizeof buf, 0), 15u);
  EXPECT_STREQ(buf, "\\\\?\\C:\\file.txt");
  char small[8];
  EXPECT_EQ(GetFinalPathNameByHandleA(h, small, sizeof small, 0), 16u);
  EXPECT_EQ(GetFinalPathNameByHandleA(h, buf, sizeof buf, 4), 0u);  // VOLUME_NAME_GUID: not supported
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(h);
  EXPECT_EQ(GetFinalPathNameByHandleA(h, buf, sizeof buf, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Deleting a link deletes the link, not what it leads to.
  EXPECT_TRUE(DeleteFileA("C:\\flink"));
  EXPECT_EQ(Slurp(C("file.txt")), "real");
  EXPECT_TRUE(DeleteFileA("C:\\dangling"));
  EXPECT_FALSE(fs::is_symlink(C("dangling")));
}

// ReplaceFileA keeps the replaced file's permissions; temporary files are
// private to their owner.
TEST_F(Win32Test, ReplacingAFileKeepsItsPermissions) {
  Spit(C("secret.ini"), "old");
  ASSERT_EQ(chmod(C("secret.ini").c_str(), 0640), 0);
  char temp[MAX_PATH];
  ASSERT_NE(GetTempFileNameA("C:\\", "ini", 0, temp), 0u);
  std::string linuxTemp = LinuxPathOf(temp);
  struct stat st;
  ASSERT_EQ(stat(linuxTemp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Spit(linuxTemp, "new");
  EXPECT_FALSE(ReplaceFileA("C:\\secret.ini", temp, "C:\\backup", 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(ReplaceFileA("C:\\missing.ini", temp, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(ReplaceFileA("C:\\SECRET.INI", temp, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(Slurp(C("secret.ini")), "new");
  ASSERT_EQ(stat(C("secret.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, getuid());
  EXPECT_FALSE(fs::exists(linuxTemp));
  // A read-only file is not replaced.
  Spit(C("other"), "x");
  ASSERT_TRUE(SetFileAttributesA("C:\\secret.ini", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(ReplaceFileA("C:\\secret.ini", "C:\\other", nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Slurp(C("secret.ini")), "new");
}

TEST_F(Win32Test, SharingModesBetweenHandles) {
  Spit(C("s.txt"), "data");
  HANDLE r = CreateFileA("C:\\s.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  HANDLE r2 = CreateFileA("C:\\s.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(r2, INVALID_HANDLE_VALUE);
  CloseHandle(r2);
  EXPECT_EQ(CreateFileA("C:\\s.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(DeleteFileA("C:\\s.txt"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(r);
  EXPECT_TRUE(DeleteFileA("C:\\s.txt"));
  EXPECT_FALSE(DeleteFileA("C:\\s.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32Test, MovingFiles) {
  Spit(C("a.txt"), "A");
  Spit(C("b.txt"), "B");
  EXPECT_FALSE(MoveFileA("C:\\a.txt", "C:\\B.TXT"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExA("C:\\a.txt", "C:\\B.TXT", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Slurp(C("b.txt")), "A");
  EXPECT_FALSE(fs::exists(C("a.txt")));
  EXPECT_TRUE(MoveFileA("C:\\b.txt", "C:\\B.txt"));  // a change of case only
  EXPECT_TRUE(fs::exists(C("B.txt")));
  EXPECT_FALSE(fs::exists(C("b.txt")));
  EXPECT_TRUE(MoveFileA("C:\\B.txt", "D:\\moved.txt"));
  EXPECT_EQ(Slurp(root_ + "/d/moved.txt"), "A");
  EXPECT_FALSE(MoveFileA("C:\\gone", "C:\\x"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32Test, Directories) {
  EXPECT_TRUE(CreateDirectoryA("C:\\dir", nullptr));
  EXPECT_FALSE(CreateDirectoryA("C:\\DIR", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA("C:\\no\\dir", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  Spit(C("dir/f"), "");
  EXPECT_FALSE(RemoveDirectoryA("C:\\dir"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(DeleteFileA("C:\\dir"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(DeleteFileA("C:\\Dir\\F"));
  EXPECT_TRUE(RemoveDirectoryA("c:\\dir\\"));
  EXPECT_FALSE(fs::exists(C("dir")));
}

TEST_F(Win32Test, FileSearch) {
  fs::create_directories(C("top/Sub"));
  Spit(C("top/b.TXT"), "12345");
  Spit(C("top/a.txt"), "");
  Spit(C("top/noext"), "");
  auto list = [](const char* pattern) {
    std::string out;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern, &d);
    if (h == INVALID_HANDLE_VALUE) return std::string("error ") + std::to_string(GetLastError());
    do {
      out += d.cFileName;
      if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) out += '/';
      out += ' ';
    } while (FindNextFileA(h, &d));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return out;
  };
  const std::pair<const char*, std::string> cases[] = {
      {"C:\\top\\*", "./ ../ a.txt b.TXT noext Sub/ "},
      {"c:\\TOP\\*.*", "./ ../ a.txt b.TXT noext Sub/ "},
      {"C:\\top\\*.txt", "a.txt b.TXT "},
      {"C:\\top\\?.txt", "a.txt b.TXT "},
      {"C:\\top\\B.txt", "b.TXT "},
      {"C:/top/s*", "Sub/ "},
      {"C:\\top\\*.zip", "error 2"},
      {"C:\\none\\*", "error 3"},
      {"C:\\*", "top/ "},  // a drive root lists no "." and ".."
  };
  for (const auto& [pattern, expected] : cases) EXPECT_EQ(list(pattern), expected) << pattern;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA("C:\\top\\b.txt", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.nFileSizeLow, 5u);
  struct stat st;
  ASSERT_EQ(stat(C("top/b.TXT").c_str(), &st), 0);
  std::uint64_t ticks = (std::uint64_t(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
  EXPECT_EQ(ticks, (std::uint64_t(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull + st.st_mtim.tv_nsec / 100);
  FindClose(h);
  // The last-write time as local calendar time agrees with localtime().
  FILETIME local;
  SYSTEMTIME s;
  ASSERT_TRUE(FileTimeToLocalFileTime(&d.ftLastWriteTime, &local));
  ASSERT_TRUE(FileTimeToSystemTime(&local, &s));
  std::tm tm;
  localtime_r(&st.st_mtim.tv_sec, &tm);
  EXPECT_EQ(s.wYear, tm.tm_year + 1900);
  EXPECT_EQ(s.wMonth, tm.tm_mon + 1);
  EXPECT_EQ(s.wDay, tm.tm_mday);
  EXPECT_EQ(s.wHour, tm.tm_hour);
  EXPECT_EQ(s.wMinute, tm.tm_min);
  EXPECT_EQ(s.wSecond, tm.tm_sec);
}

TEST(Win32Time, FileTimeToSystemTimeTable) {
  struct Case {
    std::uint64_t ticks;
    SYSTEMTIME expected;
  };
  const Case cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {116444736000000000ull + 12345678, {1970, 1, 4, 1, 0, 0, 1, 234}},
      {125911584000000000ull, {2000, 1, 6, 1, 0, 0, 0, 0}},
      {130000000000000000ull, {2012, 12, 5, 14, 23, 6, 40, 0}},
  };
  for (const Case& c : cases) {
    FILETIME f{DWORD(c.ticks), DWORD(c.ticks >> 32)};
    SYSTEMTIME s;
    ASSERT_TRUE(FileTimeToSystemTime(&f, &s)) << c.ticks;
    EXPECT_EQ(std::memcmp(&s, &c.expected, sizeof s), 0)
        << c.ticks << ": " << s.wYear << "-" << s.wMonth << "-" << s.wDay << " " << s.wHour << ":" << s.wMinute
        << ":" << s.wSecond << "." << s.wMilliseconds << " dow " << s.wDayOfWeek;
  }
  FILETIME bad{0, 0x80000000u};
  SYSTEMTIME s;
  EXPECT_FALSE(FileTimeToSystemTime(&bad, &s));
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2020);
}

TEST_F(Win32Test, EnvironmentBlock) {
  char buf[64];
  EXPECT_TRUE(SetEnvironmentVariableA("MyVar", "value 1"));
  EXPECT_EQ(GetEnvironmentVariableA("MYVAR", buf, sizeof buf), 7u);
  EXPECT_STREQ(buf, "value 1");
  EXPECT_TRUE(SetEnvironmentVariableA("myvar", "v2"));
  EXPECT_EQ(GetEnvironmentVariableA("MyVar", buf, sizeof buf), 2u);
  char small[2] = "x";
  EXPECT_EQ(GetEnvironmentVariableA("MyVar", small, sizeof small), 3u);  // size needed
  EXPECT_STREQ(small, "");
  EXPECT_TRUE(SetEnvironmentVariableA("MYVAR", nullptr));
  EXPECT_EQ(GetEnvironmentVariableA("MyVar", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  EXPECT_FALSE(SetEnvironmentVariableA("a=b", "x"));
  // The process PATH arrives in the Windows form.
  std::string linuxPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  if (!linuxPath.empty() && linuxPath[0] == '/') {
    std::vector<char> path(GetEnvironmentVariableA("path", nullptr, 0));
    ASSERT_FALSE(path.empty());
    GetEnvironmentVariableA("Path", path.data(), DWORD(path.size()));
    std::string first = linuxPath.substr(0, linuxPath.find(':'));
    EXPECT_EQ(std::string(path.data()).substr(0, std::string(path.data()).find(';')), WindowsPathOf(first));
  }
}

TEST_F(Win32Test, ModuleDrivesAndTemporaryFiles) {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  char exe[PATH_MAX];
  ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(len, 0);
  exe[len] = '\0';
  EXPECT_EQ(std::string(buf, n), WindowsPathOf(exe));
  char small[5];
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), std::string(buf, 4));

  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 25));
  EXPECT_EQ(GetLogicalDriveStringsA(sizeof buf, buf), 12u);
  EXPECT_EQ(std::string(buf, 13), std::string("C:\\\0D:\\\0Z:\\\0", 13));
  EXPECT_EQ(GetLogicalDriveStringsA(4, buf), 13u);

  ASSERT_TRUE(SetEnvironmentVariableA("TMP", "C:\\temp"));
  ASSERT_TRUE(CreateDirectoryA("C:\\temp", nullptr));
  EXPECT_EQ(GetTempPathA(sizeof buf, buf), 8u);
  EXPECT_STREQ(buf, "C:\\temp\\");
  char t1[MAX_PATH], t2[MAX_PATH];
  UINT u1 = GetTempFileNameA(buf, "Depl", 0, t1);
  UINT u2 = GetTempFileNameA(buf, "Depl", 0, t2);
  ASSERT_NE(u1, 0u);
  ASSERT_NE(u2, 0u);
  EXPECT_STRNE(t1, t2);
  EXPECT_EQ(std::string(t1).substr(0, 11), "C:\\temp\\Dep");
  EXPECT_EQ(GetFileAttributesA(t1), FILE_ATTRIBUTE_ARCHIVE);  // created empty
  EXPECT_EQ(GetTempFileNameA("C:\\temp", "ab", 0x1f, t1), 0x1fu);
  EXPECT_STREQ(t1, "C:\\temp\\ab1F.TMP");
  EXPECT_EQ(GetFileAttributesA(t1), INVALID_FILE_ATTRIBUTES);  // a given number creates nothing
  EXPECT_EQ(GetTempFileNameA("C:\\nowhere", "x", 0, t1), 0u);
  SetEnvironmentVariableA("TMP", nullptr);

  Spit(C("temp/tool.exe"), "");
  char found[MAX_PATH];
  char* part = nullptr;
  EXPECT_EQ(SearchPathA("C:\\x;C:\\temp", "TOOL", ".exe", sizeof found, found, &part), 16u);
  EXPECT_STREQ(found, "C:\\temp\\TOOL.exe");
  EXPECT_STREQ(part, "TOOL.exe");
  EXPECT_EQ(SearchPathA("C:\\x", "tool.exe", nullptr, sizeof found, found, &part), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32Test, SimulatedFullDisk) {
  HANDLE h = CreateFileA("C:\\full", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SimulateDiskFullAfter(4);
  DWORD n = 99;
  EXPECT_FALSE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(n, 4u);
  SimulateDiskFullAfter(-1);
  CloseHandle(h);
  EXPECT_EQ(Slurp(C("full")), "0123");
}

void SayA() { std::fputs("A", stderr); }
void SayB() { std::fputs("B", stderr); }

TEST(Win32Exit, ExitProceduresRunMostRecentFirst) {
  EXPECT_EXIT(
      {
        AddExitProc(SayA);
        AddExitProc(SayB);
        ExitProcess(3);
      },
      ::testing::ExitedWithCode(3), "^BA$");
  EXPECT_EXIT(
      {
        AddExitProc(SayA);
        std::exit(0);  // a normal end runs them too
      },
      ::testing::ExitedWithCode(0), "^A$");
  EXPECT_EXIT(ExitProcess(256), ::testing::ExitedWithCode(255), "");
}

TEST(Win32Args, ProgramArguments) {
  EXPECT_GE(ProgramArgCount(), 0);
  SetProgramArgs({"-l", "@resp", "x y"});
  EXPECT_EQ(ProgramArgCount(), 3);
  EXPECT_EQ(ProgramArg(2), "x y");
  EXPECT_EQ(ProgramArg(3), "");
  EXPECT_EQ(ProgramArg(-1), "");
}

}  // namespace
