// The engine's operations in this process: path cleaning and PATH texts,
// an autoexec.bat whose rewrite cannot complete, and a stop in the middle
// of a file.
#include <optional>
#include <thread>

#include "deploy/common/DepInstall.h"
#include "deploy/instcon/tests/KovWorld.h"
#include "deploy/instwin/DepInside.h"
#include "deploy/instwin/InstconPath.h"
#include "platform/win32/Win32.h"

namespace {

using namespace kovworld;

// Asks for a stop from the engine's own thread as soon as it names the
// target "big.bin", while it lives: the stop then falls inside that file
// however slowly the test's thread is scheduled.
class StopAtBigFile {
public:
  StopAtBigFile() : saved_(DepInstall::GetHooks()) {
    setupTarget = saved_.target;
    DepInstall::Hooks hooks = saved_;
    hooks.target = StopAtBig;
    DepInstall::SetHooks(hooks);
  }
  ~StopAtBigFile() { DepInstall::SetHooks(saved_); }
  StopAtBigFile(const StopAtBigFile&) = delete;
  StopAtBigFile& operator=(const StopAtBigFile&) = delete;

private:
  static void StopAtBig(const std::string& path) {
    if (setupTarget != nullptr) setupTarget(path);
    if (path.ends_with("\\big.bin")) DepInside::RequestStop();
  }
  static inline void (*setupTarget)(const std::string& path) = nullptr;
  DepInstall::Hooks saved_;
};

TEST(DepInside, CleanPath) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"d:/a//b /c", "d:\\a\\b\\c"},
      {"C:\\\\App", "C:\\App"},
      {"\\\\server\\x", "\\server\\x"},
      {"C:\\a \\b  ", "C:\\a\\b"},
      {"C:\\a  \\b", "C:\\a\\b"},
      // A blank after a separator and before another stops the removal.
      {"C:\\ \\b \\c", "C:\\ \\b \\c"},
      {"C:\\TEMP", "C:\\TEMP"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    std::string p = in;
    DepInside::CleanPath(p);
    EXPECT_EQ(p, out) << in;
  }
}

TEST(DepInside, PathTexts) {
  std::vector<std::string> items;
  std::string item;
  const std::string path = ";;  C:\\a\\;\"D:\\b c\";E:\\;  ;F:/x/";
  for (std::size_t pos = 0; InstconPath::NextPathItem(path, pos, item);) items.push_back(item);
  EXPECT_EQ(items, (std::vector<std::string>{"C:\\a", "D:\\b c", "E:\\", "", "F:/x"}));
  EXPECT_TRUE(InstconPath::SameDir("c:/KOV\\bin", "C:\\kov\\BIN"));
  EXPECT_FALSE(InstconPath::SameDir("C:\\kov\\bin", "C:\\kov\\bin2"));

  const std::string entry = "\"D:\\rt\\bin\";";
  const std::vector<std::tuple<std::string, bool, std::string>> lines = {
      {"set path=d:\\dos", true, "set path=d:\\dos;" + entry},
      {"  SET\tPATH = x ;  ", true, "  SET\tPATH = x ;" + entry + "  "},
      {"PATH=", true, "PATH=;" + entry},
      {"PATH=%path%;x", false, ""},
      {"SET PATHEXT=.COM", false, ""},
      {"REM PATH=x", false, ""},
      {"SETPATH=x", false, ""},
  };
  for (const auto& [line, changed, after] : lines) {
    std::string l = line;
    EXPECT_EQ(InstconPath::ParsePathLine(l, entry), changed) << line;
    EXPECT_EQ(l, changed ? after : line) << line;
  }
}

// A rewrite of autoexec.bat cut short by a full disk leaves the old file
// and nothing else, and answers 0.
TEST(DepInside, AutoexecWriteCutShort) {
  testsupport::TempDir c("autoexec_");
  win32::MapDrive('C', c.str());
  DepInside::Init();
  ASSERT_EQ(InstconPath::AutoexecName(), "C:\\autoexec.bat");
  const std::string old = "@echo off\r\nset path=c:\\dos\r\n" + std::string(3000, 'x') + "\r\n";
  SaveText(c / "autoexec.bat", old);
  win32::SimulateDiskFullAfter(100);
  EXPECT_EQ(InstconPath::AddToAutoexec("\"D:\\rt\\bin\";"), 0);
  win32::SimulateDiskFullAfter(-1);
  EXPECT_EQ(LoadText(c / "autoexec.bat"), old);
  int entries = 0;
  for (const auto& e : fs::directory_iterator(c.path())) entries += e.path().filename() != "autoexec.bat";
  EXPECT_EQ(entries, 0);
  EXPECT_EQ(InstconPath::AddToAutoexec("\"D:\\rt\\bin\";"), 1);
  EXPECT_EQ(LoadText(c / "autoexec.bat").substr(0, 41), "@echo off\r\nset path=c:\\dos;\"D:\\rt\\bin\";\r\n");
  win32::MapDrive('C', "");
}

// A stop asked for while a large file is written: that file is removed,
// later records are not installed, and the log lists exactly the complete
// files.
TEST(DepInside, StopInTheMiddleOfAFile) {
  testsupport::TempDir c("stop_");
  win32::MapDrive('C', c.str());
  DepInside::Init();
  Bytes big(2 << 20);
  std::uint32_t x = 1;
  for (auto& b : big) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  Save(c / "p.exe", MakePackage({{"FILE a.txt", BytesOf("first")}, {"FILE big.bin", big}, {"FILE c.txt", BytesOf("c")}},
                                "38797316-", true));
  win32::SetProgramArgs({"-xC:\\p.exe"});
  DepInside::Prepare();
  std::string target = "C:\\t", home = "";
  ASSERT_EQ(DepInside::CheckFolders(target, home), "");
  bool complete = true;
  StopAtBigFile stopper;
  std::thread worker([&] { complete = DepInside::Install(); });
  DepInside::Progress& progress = DepInside::GetProgress();
  worker.join();
  DepInside::Cleanup();
  EXPECT_FALSE(complete);
  EXPECT_EQ(std::string(progress.currentFile), "C:\\t\\big.bin");
  EXPECT_EQ(LoadText(c / "t/a.txt"), "first");
  EXPECT_FALSE(fs::exists(c / "t/big.bin"));
  EXPECT_FALSE(fs::exists(c / "t/c.txt"));
  EXPECT_EQ(LoadText(c / "t/Uninst.log"), "CREATED     C:\\t\\a.txt\r\n");
  win32::MapDrive('C', "");
}

// A stop during a reinstall: the file being replaced keeps its old
// contents, and the log keeps the earlier install's files with the new
// ones added.
TEST(DepInside, StopDuringAReinstall) {
  testsupport::TempDir c("restop_");
  win32::MapDrive('C', c.str());
  DepInside::Init();
  const Bytes oldBig(1 << 20, 'o'), newBig(8 << 20, 'n');
  auto install = [&](const Bytes& package, bool stop) {
    Save(c / "p.exe", package);
    win32::SetProgramArgs({"-xC:\\p.exe"});
    DepInside::Prepare();
    std::string target = "C:\\t", home = "";
    EXPECT_EQ(DepInside::CheckFolders(target, home), "");
    bool complete = true;
    {
      std::optional<StopAtBigFile> stopper;
      if (stop) stopper.emplace();
      std::thread worker([&] { complete = DepInside::Install(); });
      worker.join();
    }
    DepInside::Cleanup();
    return complete;
  };
  ASSERT_TRUE(install(MakePackage({{"FILE a.txt", BytesOf("old a")}, {"FILE big.bin", oldBig}}, "38797316-", false),
                      false));
  EXPECT_FALSE(install(MakePackage({{"FILE d.txt", BytesOf("new d")}, {"FILE big.bin", newBig},
                                    {"FILE e.txt", BytesOf("new e")}},
                                   "38797316-", false),
                       true));
  EXPECT_EQ(Load(c / "t/big.bin"), oldBig);
  EXPECT_EQ(LoadText(c / "t/d.txt"), "new d");
  EXPECT_FALSE(fs::exists(c / "t/e.txt"));
  EXPECT_EQ(LoadText(c / "t/Uninst.log"),
            "CREATED     C:\\t\\a.txt\r\nCREATED     C:\\t\\big.bin\r\nCREATED     C:\\t\\d.txt\r\n");
  for (const auto& e : fs::directory_iterator(c / "t"))
    EXPECT_NE(e.path().filename().string().rfind("~dpl", 0), 0u) << e.path();
  win32::MapDrive('C', "");
}

// The folders page refuses a folder nothing can be written to, before the
// install starts.
TEST(DepInside, FoldersThatCannotBeWritten) {
  testsupport::TempDir c("folders_");
  win32::MapDrive('C', c.str());
  win32::MapDrive('E', "/sys");  // even root may make no file there
  DepInside::Init();
  Save(c / "p.exe", MakePackage({{"FILE a.txt", BytesOf("a")}}, "38797316-", false));
  win32::SetProgramArgs({"-xC:\\p.exe"});
  DepInside::Prepare();
  SaveText(c / "file", "a file");
  struct Case {
    std::string target, message;
  };
  const Case cases[] = {
      {"E:\\newdir", "Can not write to the directory 'E:\\newdir'. Access is denied."},
      {"C:\\file\\sub", "Can not write to the directory 'C:\\file\\sub'. C:\\file is a file, not a folder."},
      {"C:\\new\\deeper", ""},
  };
  for (const Case& k : cases) {
    std::string target = k.target, home = "";
    EXPECT_EQ(DepInside::CheckFolders(target, home), k.message) << k.target;
  }
  EXPECT_FALSE(fs::exists(c / "new"));  // looked at, not made
  win32::MapDrive('E', "");
  win32::MapDrive('C', "");
}

}  // namespace
