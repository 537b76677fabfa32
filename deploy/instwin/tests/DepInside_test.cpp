// The engine's operations in this process: path cleaning and PATH texts,
// an autoexec.bat whose rewrite cannot complete, and a stop in the middle
// of a file.
#include <thread>

#include "deploy/instcon/tests/KovWorld.h"
#include "deploy/instwin/DepInside.h"
#include "deploy/instwin/InstconPath.h"
#include "platform/win32/Win32.h"

namespace {

using namespace kovworld;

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
  std::thread worker([&] { complete = DepInside::Install(); });
  DepInside::Progress& progress = DepInside::GetProgress();
  while (progress.fileNumber.load() < 2) std::this_thread::yield();
  DepInside::RequestStop();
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

}  // namespace
