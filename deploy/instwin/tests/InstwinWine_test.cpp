// The Windows builds: their imports, and the x86-64 engine run under Wine,
// where every Win32 call meets Wine's own implementation.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "deploy/instwin/tests/WineWorld.h"

#ifdef NC_WINDOWS_DIR

namespace {

using namespace wineworld;

const std::string kVersion = "38797316";  // product 0x250, Java 1.3.1

// Both Windows builds link, and import only the system's DLLs and the C
// runtime.
TEST(InstwinWindows, BuildsImportOnlyTheSystem) {
  NC_NEED(testsupport::HaveTool("x86_64-w64-mingw32-objdump"), "x86_64-w64-mingw32-objdump");
  const std::vector<std::string> allowed = {"KERNEL32.dll", "USER32.dll", "GDI32.dll", "ADVAPI32.dll", "COMCTL32.dll",
                                            "msvcrt.dll"};
  for (const char* target : {"x86_64", "i686"}) {
    for (auto [dir, name] : {std::pair{"instwin", "instwin_engine"}, std::pair{"instwin", "Instwin"},
                             std::pair{"instcon", "Instcon"}}) {
      std::string exe = Program(target, dir, name);
      ASSERT_TRUE(fs::exists(exe)) << exe;
      std::string dump = Shell("x86_64-w64-mingw32-objdump -p " + Quote(exe) + " 2>&1");
      EXPECT_NE(dump.find(std::string("file format ") + (target == std::string("i686") ? "pei-i386" : "pei-x86-64")),
                std::string::npos)
          << exe;
      int dlls = 0;
      for (const std::string& line : testsupport::Lines(dump)) {
        std::size_t at = line.find("DLL Name: ");
        if (at == std::string::npos) continue;
        std::string dll = line.substr(at + 10);
        ++dlls;
        // Import libraries spell a DLL's name in either case (COMCTL32.DLL).
        auto same = [&](const std::string& a) { return strcasecmp(a.c_str(), dll.c_str()) == 0; };
        EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(), same)) << exe << " imports " << dll;
      }
      EXPECT_GE(dlls, 2) << exe;
    }
  }
}

// Under Wine too, the engine installs exactly what Instcon installs: the
// same trees, uninstall logs and kovini.ini, also on a second run that
// replaces.
TEST(InstwinWindows, InstallsWhatInstconInstallsUnderWine) {
  NC_NEED(HaveWine(), "wine");
  Bytes big(70000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>((i * 7919) >> 5);
  struct Case {
    const char* name;
    std::vector<Rec> records;
    std::string version;
    bool compressed;
  };
  const std::vector<Case> cases = {
      {"raw", {{"FILE \"bin\\App.exe\"", BytesOf("app")}, {"FILE \"docs\\big.bin\"", big},
               {"KOVFILE \"bin\\kvio2504.dll\"", BytesOf("rt")}}, kVersion, false},
      {"zip", {{"FILE \"bin\\App.exe\"", BytesOf("app")}, {"FILE \"docs\\big.bin\"", big},
               {"KOVFILE \"bin\\kvio2504.dll\"", BytesOf("rt")}}, kVersion, true},
      {"jre", {{"FILE tool.exe", BytesOf("tool")}, {"JRE \"lib\\rt.jar\"", big}}, kVersion, true},
      {"jreless", {{"FILE \"docs\\a.txt\"", BytesOf("a")}, {"KOVFILE \"bin\\a.dll\"", BytesOf("a")}},
       kVersion + "-", false},
  };
  WineWorld console, windowed;
  for (const WineWorld* w : {&console, &windowed}) {
    // An installed Java runtime, named by the registry.
    fs::path jre = w->D("jre");
    SizedFile(jre / "lib/rt.jar", 12098431);
    SizedFile(jre / "bin/awt.dll", 1003592);
    SizedFile(jre / "bin/hotspot/jvm.dll", 765952);
    w->Import("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.3]\r\n"
              "\"JavaHome\"=\"D:\\\\jre\"\r\n");
    for (const Case& c : cases) Save(w->D(std::string(c.name) + ".exe"), MakePackage(c.records, c.version, c.compressed));
  }
  for (int run = 0; run < 2; ++run) {
    for (const Case& c : cases) {
      std::string n = c.name;
      std::vector<std::string> instcon = {"-xD:\\" + n + ".exe", "-tD:\\" + n + "\\t"};
      if (run == 0) instcon.push_back("-JD:\\" + n + "\\rt");
      else instcon.push_back("-uD:\\" + n + "\\second.log");
      // The second run names kovini.ini's home: Instcon finds no
      // kovini.ini on Wine's PATH, so it is told the same home again.
      if (run == 1) instcon.push_back("-JD:\\" + n + "\\rt");
      Outcome a = console.Run(Program("x86_64", "instcon", "Instcon"), instcon);
      ASSERT_EQ(a.code, 0) << n << "\n" << a.out;
      EXPECT_EQ(a.out, "") << n;
      Outcome b = windowed.Run(Program("x86_64", "instwin", "instwin_engine"),
                               {"-xD:\\" + n + ".exe", "-tD:\\" + n + "\\t", "-kD:\\" + n + "\\rt"});
      ASSERT_EQ(b.code, 0) << n << "\n" << b.out;
      EXPECT_EQ(b.out.find("BOX"), std::string::npos) << n << "\n" << b.out;
      if (run == 1) {
        // The engine's log of the second run, where Instcon's went.
        fs::rename(windowed.D(n + "/t/Uninst.log"), windowed.D(n + "/second.log"));
        fs::copy_file(console.D(n + "/t/Uninst.log"), windowed.D(n + "/t/Uninst.log"));
      }
    }
  }
  EXPECT_EQ(DiffTrees(console.D(""), windowed.D("")), "");
  std::string log = LoadText(windowed.D("raw/second.log"));
  EXPECT_NE(log.find("REPLACED    D:\\raw\\t\\bin\\App.exe\r\n"), std::string::npos) << log;
  EXPECT_NE(LoadText(windowed.D("jre/rt/bin/kovini.ini")).find("JRE_1.3.1_Home = \"D:\\jre\\rt\\bin\\JRE1.3.1\""),
            std::string::npos);
}

// The machine-wide Path value in Wine's registry, before and after.
TEST(InstwinWindows, PathInWinesRegistry) {
  NC_NEED(HaveWine(), "wine");
  WineWorld w;
  const std::string key =
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment]\r\n";
  struct Case {
    const char* what;
    std::string value;  // the .reg value text; "-" deletes it
    std::string before;
  };
  const std::vector<Case> cases = {
      {"absent", "-", ""},
      {"empty", "\"\"", ""},
      {"ending with ';'", "\"C:\\\\windows;\"", "C:\\windows;"},
      {"without ';'", "\"C:\\\\windows\"", "C:\\windows;"},
  };
  Save(w.D("p.exe"), MakePackage({{"KOVFILE \"bin\\a.dll\"", BytesOf("a")}}, kVersion + "-", false));
  int n = 0;
  for (const Case& c : cases) {
    std::string home = "D:\\rt" + std::to_string(n++);
    w.Import("REGEDIT4\r\n\r\n" + key + "\"Path\"=" + c.value + "\r\n");
    Outcome o = w.Run(Program("x86_64", "instwin", "instwin_engine"), {"-xD:\\p.exe", "-tD:\\t", "-k" + home, "-p"});
    ASSERT_EQ(o.code, 0) << c.what << "\n" << o.out;
    EXPECT_EQ(o.out.find("BOX"), std::string::npos) << c.what << "\n" << o.out;
    EXPECT_EQ(w.PathValue(), c.before + home + "\\bin;") << c.what;
  }
}

}  // namespace

#endif
