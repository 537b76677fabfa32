// The Windows builds: their imports, and the x86-64 programs run under
// Wine, where every Win32 call meets Wine's own implementation.  One Wine
// prefix is made per test program (wineboot) and copied for each world;
// drive D: of a copy is a temporary directory (a dosdevices link).
#include <cstring>

#include "deploy/instcon/tests/KovWorld.h"

#ifdef NC_WINDOWS_DIR

namespace {

using namespace kovworld;

const std::string kVersion = "38797316";  // product 0x250, Java 1.3.1
const fs::path kWindows = NC_WINDOWS_DIR;

bool HaveWine() { return testsupport::HaveTool("wine") && testsupport::HaveTool("wineboot"); }

// The prefix every world copies, made once and removed at the end.
const fs::path& MasterPrefix() {
  static testsupport::TempDir home("wineprefix_");
  static const fs::path master = [] {
    fs::path dir = home / "master";
    // No server left on the directory's inode number (see WineWorld).
    fs::create_directories(dir);
    Shell("WINEPREFIX=" + Quote(dir.string()) + " wineserver -k >/dev/null 2>&1; WINEPREFIX=" + Quote(dir.string()) +
          " wineserver -w >/dev/null 2>&1");
    Shell("WINEPREFIX=" + Quote(dir.string()) + " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' wineboot -i" +
          " >/dev/null 2>&1; WINEPREFIX=" + Quote(dir.string()) + " wineserver -w");
    return dir;
  }();
  return master;
}

// A copy of the master prefix whose D: is the world's directory d.
class WineWorld {
public:
  WineWorld() {
    root_ = testsupport::MakeTempDir("wineworld_");
    fs::create_directories(root_ / "d");
    // Files are shared with the master (links), except the registry, which
    // Wine rewrites.
    Shell("cp -al " + Quote(MasterPrefix().string()) + " " + Quote(Prefix().string()));
    for (const char* reg : {"system.reg", "user.reg", "userdef.reg"}) {
      fs::remove(Prefix() / reg);
      fs::copy_file(MasterPrefix() / reg, Prefix() / reg);
    }
    fs::create_symlink(root_ / "d", Prefix() / "dosdevices" / "d:");
    // Wine finds a prefix's server by the prefix directory's device and
    // inode number, which a removed prefix (an earlier world's, of this or
    // another test program) may have had: a server still ending there
    // would take this world's first runs and then go, and with it what
    // they wrote to the registry.  So such a server is ended first, then
    // the world's own is started: one server for all the world's runs.
    Shell("WINEPREFIX=" + Quote(Prefix().string()) + " wineserver -k >/dev/null 2>&1; WINEPREFIX=" +
          Quote(Prefix().string()) + " wineserver -w >/dev/null 2>&1");
    Shell("WINEPREFIX=" + Quote(Prefix().string()) + " wineserver -p >/dev/null 2>&1");
  }
  ~WineWorld() {
    // The server and every Wine process of the world end before its
    // directory goes (and its inode number is free for another prefix).
    Shell("WINEPREFIX=" + Quote(Prefix().string()) + " wineserver -k >/dev/null 2>&1; WINEPREFIX=" +
          Quote(Prefix().string()) + " wineserver -w >/dev/null 2>&1");
    fs::remove_all(root_);
  }
  WineWorld(const WineWorld&) = delete;
  WineWorld& operator=(const WineWorld&) = delete;

  fs::path D(const std::string& rel) const { return root_ / "d" / rel; }
  fs::path Prefix() const { return root_ / "prefix"; }

  Outcome Run(const std::string& exe, const std::vector<std::string>& args) const {
    std::string cmd = "cd " + Quote(root_.string()) + " && WINEPREFIX=" + Quote(Prefix().string()) +
                      " WINEDEBUG=-all wine " + Quote(exe);
    for (const std::string& a : args) cmd += " " + Quote(a);
    // The output goes through a file: the services Wine starts with the
    // first program inherit its output and outlive it.
    fs::path outFile = root_ / "out.txt";
    Outcome o;
    Shell(cmd + " >" + Quote(outFile.string()) + " 2>&1 </dev/null", &o.code);
    o.out = LoadText(outFile);
    // Wine's console output ends its lines with CR LF.
    std::string out;
    for (char c : o.out)
      if (c != '\r') out += c;
    o.out = out;
    return o;
  }

  // Imports a .reg text with regedit.
  void Import(const std::string& text) const {
    SaveText(root_ / "import.reg", text);
    Outcome o = Run("regedit", {"/S", "Z:" + (root_ / "import.reg").string()});
    EXPECT_EQ(o.code, 0) << "regedit\n" << o.out;
  }

  // A value of the machine's Environment key as `reg query` shows it.
  std::string PathValue() const {
    Outcome o = Run("reg", {"query", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", "/v",
                            "Path"});
    std::size_t at = o.out.find("REG_EXPAND_SZ    ");
    if (at == std::string::npos) return "<" + o.out + ">";
    std::size_t start = at + std::strlen("REG_EXPAND_SZ    ");
    return o.out.substr(start, o.out.find('\n', start) - start);
  }

private:
  fs::path root_;
};

std::string Program(const std::string& target, const std::string& dir, const std::string& name) {
  return (kWindows / target / "deploy" / dir / (name + ".exe")).string();
}

// Both Windows builds link, and import only the system's DLLs and the C
// runtime.
TEST(InstwinWindows, BuildsImportOnlyTheSystem) {
  NC_NEED(testsupport::HaveTool("x86_64-w64-mingw32-objdump"), "x86_64-w64-mingw32-objdump");
  const std::vector<std::string> allowed = {"KERNEL32.dll", "USER32.dll", "GDI32.dll", "ADVAPI32.dll", "COMCTL32.dll",
                                            "msvcrt.dll"};
  for (const char* target : {"x86_64", "i686"}) {
    for (auto [dir, name] : {std::pair{"instwin", "instwin_engine"}, std::pair{"instcon", "Instcon"}}) {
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
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), dll), allowed.end()) << exe << " imports " << dll;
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
