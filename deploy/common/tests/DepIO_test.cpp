#include "deploy/common/DepIO.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/Win32.h"
#include "platform/win32/tests/TempDir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spit(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

struct Outcome {
  int exitCode;
  std::string out;
};

// Runs the test driver with an action, three message parts and arguments.
Outcome RunDriver(const std::string& action, const std::string& a, const std::string& b, const std::string& c,
                  const std::vector<std::string>& args = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "DEPIO_", 6) != 0) env.emplace_back(*e);
  env.push_back("DEPIO_ACTION=" + action);
  env.push_back("DEPIO_A=" + a);
  env.push_back("DEPIO_B=" + b);
  env.push_back("DEPIO_C=" + c);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore = {DEPIO_DRIVER};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStore) argv.push_back(s.data());
  argv.push_back(nullptr);

  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid;
  int rc = posix_spawn(&pid, DEPIO_DRIVER, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  EXPECT_EQ(rc, 0);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class DepIOTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = win32test::FreshDir("depio_test_");
    ASSERT_FALSE(root_.empty());
    win32::MapDrive('C', root_.string());
    DepIO::Init();
    DepIO::SetLog(false);
    DepIO::SetHaltOnError(true);
  }
  void TearDown() override {
    win32::MapDrive('C', "");
    fs::remove_all(root_);
  }
  // The Windows path (on drive Z:) of a file below the test directory.
  std::string Z(const std::string& rel) const {
    std::string path = "Z:" + (root_ / rel).string();
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }

  fs::path root_;
};

TEST_F(DepIOTest, FatalErrorsGiveTheirExitCodes) {
  struct Case {
    const char *a, *b, *c;
    int code;
    const char* message;  // what follows "*** Error: "
  };
  const Case cases[] = {
      {"2No KOV-compiled executable files found.", "", "", 2, "No KOV-compiled executable files found."},
      {"Can not open file: ", "x.pkg", ".", 1, "Can not open file: x.pkg."},
      {"03text", " b", " c", 3, "text b c"},
      {"0", "", "", 1, ""},
      {"000", "", "", 1, ""},
      {"", "2 in the second part", "", 1, "2 in the second part"},
      {"1", "", "3", 1, "3"},
      {"42", "", "", 42, ""},
      {"12x3", "", "", 12, "x3"},
      {"256", "", "", 255, ""},  // a nonzero code never ends the process with 0
  };
  for (const Case& c : cases) {
    Outcome o = RunDriver("error", c.a, c.b, c.c);
    EXPECT_EQ(o.exitCode, c.code) << c.a;
    EXPECT_EQ(o.out, std::string("before\n*** Error: ") + c.message + "\n[exit procedure]\n") << c.a;
  }
}

TEST_F(DepIOTest, WarningsStartANewLine) {
  Outcome o = RunDriver("warning", "Can not find ", "x", ".");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.out, "line\n\n*** Warning: Can not find x.\npartial\n*** Warning: Can not find x.\n");
}

TEST_F(DepIOTest, ArgumentsAndResponseFiles) {
  std::string longLine(700, 'L');
  Spit(root_ / "resp.txt",
       "  -first\r\n"
       "\r\n"
       "\t \t\n"
       "\t-indented  \r\n"
       "@not.expanded\n" +
           longLine + "\n"
       "last-without-end");
  Outcome o = RunDriver("args", "", "", "", {"-a", "@" + Z("resp.txt"), "", "-z"});
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.out, "count=10\n"
                   "[-a]\n"
                   "[-first]\n"
                   "[-indented  ]\n"
                   "[@not.expanded]\n"
                   "[" + std::string(310, 'L') + "]\n"
                   "[" + std::string(310, 'L') + "]\n"
                   "[" + std::string(80, 'L') + "]\n"
                   "[last-without-end]\n"
                   "[]\n"
                   "[-z]\n"
                   "[]\n");
  // A missing response file is fatal, with the message of a failed open.
  o = RunDriver("args", "", "", "", {"-a", "@" + Z("none.txt")});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.out, "\n*** Error: Can not open file: " + Z("none.txt") + ". The file does not exist.\n");
}

TEST_F(DepIOTest, OptionsFromLastToFirstAndTraceLines) {
  std::string f = Z("sub/dir/f.bin");
  Outcome o = RunDriver("options", f, "", "", {"-xfirst", "-l", "-xsecond"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.out, "x=first\n"
                   "    FOpen(): (re)create file: " + f + " \n"
                   "    FDelete(): delete file: " + f + " \n"
                   "    FDelete(): file not found - Ok.\n"
                   "    FOpen(): Ok.\n"
                   "size 4.\n"
                   "pos 4\n"
                   "    FClose().\n"
                   "    FDelete(): delete file: " + f + " \n"
                   "    FDelete(): Deleted Ok.\n"
                   "    FDelete(): delete file: " + f + " \n"
                   "    FDelete(): file not found - Ok.\n"
                   "    FOpen(): open file: " + f + " \n"
                   "    FOpen(): Failed.\n"
                   "no handle\n"
                   "    FOpen(): open file: " + f + " \n"
                   "    FOpen(): Failed.\n"
                   "\n*** Error: Can not open file: " + f + ". The file does not exist.\n");
  EXPECT_TRUE(fs::is_directory(root_ / "sub" / "dir"));
  // Without -l: no trace lines.
  o = RunDriver("options", f, "", "", {"-xonly"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.out, "x=only\npos 4\nno handle\n\n*** Error: Can not open file: " + f + ". The file does not exist.\n");
  // An unknown option shows the usage with the program's name, exit code 2.
  o = RunDriver("options", f, "", "", {"-l", "-q"});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.out, "\nUsage:\n  depio_driver -[lx]\n\n");
}

TEST_F(DepIOTest, ReadLineTable) {
  struct Case {
    std::string bytes;
    int max;
    std::vector<std::string> lines;  // then -1
  };
  const Case cases[] = {
      {"", 10, {}},
      {"last", 10, {"last"}},
      {"a\r\nb\nc\r", 10, {"a", "b", "c"}},
      {"a\r\rb", 10, {"a", "b"}},
      {"a\rxb", 10, {"a", "b"}},  // the character after a CR is always dropped
      {"\n\nx\n", 10, {"", "", "x"}},
      {"abcdefg\n", 3, {"abc", "def", "g"}},
      {"abc\n", 3, {"abc", ""}},
  };
  for (const Case& c : cases) {
    Spit(root_ / "lines.txt", c.bytes);
    DepIO::File f = DepIO::FOpen(Z("lines.txt"), false);
    ASSERT_NE(f, nullptr);
    char buf[16];
    for (const std::string& expected : c.lines) {
      std::memset(buf, '#', sizeof buf);
      std::int32_t n = DepIO::ReadLine(f, buf, c.max);
      ASSERT_EQ(n, static_cast<std::int32_t>(expected.size())) << c.bytes;
      EXPECT_EQ(std::string(buf, n), expected) << c.bytes;
      EXPECT_EQ(buf[n], n == c.max ? '#' : '\0') << c.bytes;  // a full line has no NUL
    }
    EXPECT_EQ(DepIO::GetLine(f, buf, c.max), -1) << c.bytes;
    EXPECT_TRUE(DepIO::AtEnd(f));
    DepIO::FClose(f);
  }
  // The maximum never exceeds the buffer.
  Spit(root_ / "lines.txt", "0123456789");
  DepIO::File f = DepIO::FOpen(Z("lines.txt"), false);
  char small[4];
  EXPECT_EQ(DepIO::ReadLine(f, small, 100), 4);
  DepIO::FClose(f);
}

TEST_F(DepIOTest, FilesAndDirectories) {
  DepIO::MakeDirs("C:\\a\\b\\");
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "b"));
  ASSERT_TRUE(win32::SetCurrentDirectoryA("C:\\a"));
  DepIO::MakeDirs("x/y");
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "x" / "y"));
  DepIO::MakeDirs("C:\\a\\b\\c\\file.txt");  // the last part is made a directory too
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "b" / "c" / "file.txt"));
  ASSERT_TRUE(win32::SetCurrentDirectoryA("Z:\\"));

  DepIO::File f = DepIO::FOpen("C:\\new\\dir\\data.bin", true);
  ASSERT_NE(f, nullptr);
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
  DepIO::WriteBlock(f, bytes, 5);
  DepIO::WriteStr(f, "xyz\0ignored");
  EXPECT_EQ(DepIO::GetSize(f), 8);
  EXPECT_EQ(DepIO::GetPos(f), 8);
  DepIO::SetPos(f, 3);
  std::uint8_t in[8] = {};
  EXPECT_EQ(DepIO::ReadBlock(f, in, 8), 5);
  EXPECT_TRUE(DepIO::AtEnd(f));
  EXPECT_EQ(in[0], 4);
  EXPECT_EQ(in[2], 'x');
  DepIO::SetPos(f, 0);
  EXPECT_EQ(DepIO::ReadChar(f), 1);
  EXPECT_FALSE(DepIO::AtEnd(f));
  DepIO::FClose(f);
  EXPECT_EQ(Slurp(root_ / "new" / "dir" / "data.bin"), std::string("\1\2\3\4\5xyz"));
  EXPECT_TRUE(DepIO::Exists("C:\\NEW\\dir\\data.bin"));
  EXPECT_TRUE(DepIO::Exists("C:\\new"));
  EXPECT_FALSE(DepIO::Exists("C:\\new\\none"));

  // Deleting a read-only file clears the attribute first.
  ASSERT_TRUE(win32::SetFileAttributesA("C:\\new\\dir\\data.bin", win32::FILE_ATTRIBUTE_READONLY));
  DepIO::FDelete("C:\\new\\dir\\data.bin");
  EXPECT_FALSE(fs::exists(root_ / "new" / "dir" / "data.bin"));
  DepIO::FDelete("C:\\new\\dir\\data.bin");  // missing: no error
  // A file that cannot be deleted, with halt on error off: only a trace.
  EXPECT_TRUE(DepIO::SetHaltOnError(false));
  DepIO::FDelete("C:\\new\\dir");
  EXPECT_EQ(DepIO::FOpen("C:\\none\\x", false), nullptr);
  EXPECT_FALSE(DepIO::SetHaltOnError(true));
  // Creating replaces a read-only file.
  Spit(root_ / "ro.txt", "old");
  ASSERT_TRUE(win32::SetFileAttributesA("C:\\ro.txt", win32::FILE_ATTRIBUTE_READONLY));
  f = DepIO::FOpen("C:\\ro.txt", true);
  ASSERT_NE(f, nullptr);
  DepIO::FClose(f);
  EXPECT_EQ(Slurp(root_ / "ro.txt"), "");
}

TEST_F(DepIOTest, ArgumentsInProcess) {
  win32::SetProgramArgs({"one", "two"});
  EXPECT_EQ(DepIO::ReadArgs(), 2);
  char buf[8];
  DepIO::GetArg(0, buf);
  EXPECT_STREQ(buf, "one");
  std::memset(buf, '#', sizeof buf);
  DepIO::GetArg(1, std::span<char>(buf, 3));  // fills the buffer exactly: no NUL
  EXPECT_EQ(std::string(buf, 4), "two#");
  DepIO::GetArg(2, buf);
  EXPECT_STREQ(buf, "");
  DepIO::GetArg(-1, buf);
  EXPECT_STREQ(buf, "");
  DepIO::argEnd();
  DepIO::GetArg(0, buf);
  EXPECT_STREQ(buf, "");
  win32::SetProgramArgs({});
}

// Program bodies for CallProgram: each starts afresh as a program's main
// function does (DepIO::Reset) and runs over DepIO::Program.
void NoteExit() { DepIO::PrintLn("[exit procedure ", std::to_string(win32::ExitCode()), "]"); }

int ErrorBody() {
  win32::AddExitProc(NoteExit);
  DepIO::ReadArgs();
  DepIO::Log("traced", "", "");
  DepIO::SetLog(true);  // not kept for the next call
  DepIO::Print("args: ", DepIO::ArgText(0), DepIO::ArgText(1));
  DepIO::FOpen("C:\\open.txt", true);  // left open
  DepIO::Error("300Stopped in ", DepIO::OwnFileName(), ".");
}
int ErrorMain() {
  DepIO::Reset();
  return DepIO::Program(ErrorBody);
}
int UsageMain() {
  DepIO::Reset();
  return DepIO::Program([]() -> int {
    DepIO::Log("traced", "", "");
    DepIO::UsageHead(" -[x]");
    DepIO::UsageEnd();
  });
}
int ReturnMain() {
  DepIO::Reset();
  return DepIO::Program([] {
    DepIO::PrintLn("done", "", "");
    return 256;
  });
}

// A program's main function run in this process: its output, the exit
// status the process would have, its exit procedures; no file of it stays
// open, nothing of it reaches the next call.
TEST_F(DepIOTest, ProgramsInProcess) {
  struct Case {
    int (*main)();
    std::vector<std::string> args;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {ErrorMain, {"-a", "-b"}, 44, "args: -a-b    FOpen(): (re)create file: C:\\open.txt \n"
       "    FDelete(): delete file: C:\\open.txt \n    FDelete(): file not found - Ok.\n    FOpen(): Ok.\n"
       "\n*** Error: Stopped in C:\\bin\\Prog.exe.\n[exit procedure 300]\n"},
      {UsageMain, {}, 2, "\nUsage:\n  Prog -[x]\n\n"},
      {ReturnMain, {}, 255, "done\n"},
      {ErrorMain, {"x"}, 44, "args: x    FOpen(): (re)create file: C:\\open.txt \n"
       "    FDelete(): delete file: C:\\open.txt \n    FDelete(): Deleted Ok.\n    FOpen(): Ok.\n"
       "\n*** Error: Stopped in C:\\bin\\Prog.exe.\n[exit procedure 300]\n"},
  };
  for (const Case& c : cases) {
    DepIO::Outcome o = DepIO::CallProgram(c.main, c.args, "C:\\bin\\Prog.exe");
    EXPECT_EQ(o.code, c.code) << c.out;
    EXPECT_EQ(o.out, c.out);
  }
  // The file the program left open was closed: it can be opened alone.
  win32::HANDLE h = win32::CreateFileA("C:\\open.txt", win32::GENERIC_READ | win32::GENERIC_WRITE, 0, nullptr,
                                       win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(h, win32::INVALID_HANDLE_VALUE);
  win32::CloseHandle(h);
  win32::SetProgramArgs({});
}

}  // namespace
