// Instwin's install engine run by its test driver in a world of Windows
// drives: it installs exactly what Instcon installs, refuses what Instcon
// refuses, takes out the splash and licence members, and edits PATH.
#include <cstring>

#include "deploy/instcon/tests/KovWorld.h"

namespace {

using namespace kovworld;

const std::string kVersion = "38797316";  // product 0x250, Java 1.3.1
const std::string kJreKey = "JRE_1.3.1_Home";
const std::string kJreDir = "C:\\Program Files\\JavaSoft\\JRE\\1.3.1";

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

Outcome Engine(const World& w, const std::vector<std::string>& args) { return w.Run(INSTWIN_ENGINE_EXE, args, w.C("")); }

// The message boxes of a run, without the driver's report of the
// defaults, the candidates and the extracted members.
std::string Boxes(const std::string& out) {
  std::string boxes;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    end = end == std::string::npos ? out.size() : end + 1;
    std::string line = out.substr(start, end - start);
    bool report = false;
    for (const char* head : {"DEFAULTS ", "JRE CANDIDATES ", "LICENSE ", "SPLASH "})
      report = report || line.compare(0, std::strlen(head), head) == 0;
    if (!report) boxes += line;
    start = end;
  }
  return boxes;
}

// The packages of the differential: raw and compressed, with run-time
// files with and without version numbers, a packaged Java runtime,
// JRE-less ones and a batch file.
struct Differential {
  const char* what;
  std::vector<Rec> records;
  std::string version;
  bool compressed;
  bool installedJre;  // the registry names an installed Java runtime
};

std::vector<Differential> DifferentialCases(const World& w) {
  Bytes big(70000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>((i * 7919) >> 5);
  Bytes stamped = Load(Fixtures() / "kvrt2504.dll");
  (void)w;
  std::vector<Rec> app = {{"FILE \"bin\\App.exe\"", BytesOf("application")},
                          {"FILE \"docs\\read me.txt\"", big},
                          {"KOVFILE \"bin\\kvrt2504.dll\" 38797316", stamped},
                          {"KOVFILE \"bin\\kvio2504.dll\"", BytesOf("no stamp")},
                          {"BAT setup.bat", BytesOf("@echo installed\r\n")},
                          {"FILE empty.txt", {}}};
  std::vector<Rec> jre = {{"FILE tool.exe", BytesOf("tool")},
                          {"JRE \"lib\\rt.jar\"", BytesOf("classes")},
                          {"JRE \"bin\\hotspot\\jvm.dll\"", big}};
  return {
      {"raw", app, kVersion, false, true},
      {"compressed", app, kVersion, true, true},
      {"packaged runtime", jre, kVersion, true, false},
      {"jre-less with run-time files", {{"KOVFILE \"bin\\a.dll\"", BytesOf("a")}, {"FILE x.exe", {}}}, kVersion + "-",
       false, false},
      {"jre-less alone", {{"FILE \"docs\\a.txt\"", BytesOf("a")}}, kVersion + "-", true, false},
  };
}

// Installs a package twice (the second run replaces) with Instcon and with
// the engine, each in a world of its own, and compares the worlds.
TEST(InstwinEngine, InstallsWhatInstconInstalls) {
  World probe;
  for (const Differential& c : DifferentialCases(probe)) {
    World console, windowed;
    for (World* w : {&console, &windowed}) {
      if (c.installedJre) w->InstalledJre();
      Save(w->C("p.exe"), MakePackage(c.records, c.version, c.compressed));
      w->env.push_back({"NC_PROCLOG", w->Root().string() + "/proc.log"});
    }
    for (int run = 0; run < 2; ++run) {
      if (run == 1) {
        // The second run finds the installation through kovini.ini.
        console.path = windowed.path = "D:\\rt\\bin;C:\\WINDOWS\\system32";
      }
      std::vector<std::string> instcon = {"-xC:\\p.exe", "-tC:\\target"};
      if (run == 0) instcon.push_back("-JD:\\rt");
      Outcome a = console.Run(INSTCON_EXE, instcon, console.C(""));
      Outcome b = Engine(windowed, {"-xC:\\p.exe", "-tC:\\target", "-kD:\\rt"});
      ASSERT_EQ(a.code, 0) << c.what << "\n" << a.out;
      ASSERT_EQ(b.code, 0) << c.what << "\n" << b.out;
      EXPECT_EQ(Boxes(b.out), "") << c.what;
      EXPECT_EQ(DiffTrees(console.C(""), windowed.C("")), "") << c.what << " run " << run;
      EXPECT_EQ(DiffTrees(console.D(""), windowed.D("")), "") << c.what << " run " << run;
      EXPECT_EQ(LoadText(windowed.C("target/Uninst.log")), LoadText(console.C("target/Uninst.log")))
          << c.what << " run " << run;
    }
    // What the second run wrote: every application file replaced.
    std::string log = LoadText(windowed.C("target/Uninst.log"));
    EXPECT_EQ(log.find("CREATED     C:\\target"), std::string::npos) << c.what << "\n" << log;
    EXPECT_NE(log.find("REPLACED    C:\\target"), std::string::npos) << c.what << "\n" << log;
  }
}

// Hostile and broken packages are refused before anything is written, with
// Instcon's message in the error box.
TEST(InstwinEngine, RefusesWhatInstconRefuses) {
  World w;
  w.InstalledJre();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"FILE ..\\evil.txt", "Bad file name in package: '..\\evil.txt'. It leaves the folder it is installed into."},
      {"FILE C:\\evil.txt", "Bad file name in package: 'C:\\evil.txt'. It names a drive."},
      {"FILE \"sub\\aux.txt\"", "Bad file name in package: 'sub\\aux.txt'. 'aux.txt' is the name of a device."},
      {"KOVFILE ..\\..\\evil.dll 38797316",
       "Bad file name in package: '..\\..\\evil.dll'. It leaves the folder it is installed into."},
      {"JRE ..\\..\\..\\..\\evil.jar",
       "Bad file name in package: '..\\..\\..\\..\\evil.jar'. It leaves the folder it is installed into."},
      {"FILE uninst.LOG", "Bad file name in package: 'uninst.LOG'. It is the uninstall log's name."},
      {"FILE dir", "Can not create file: 'C:\\t\\dir' - a directory has that name."},
      {"COPY a b", "Wrong command found :'COPY'."},
      {"FILE a b", "Wrong arguments for FILE(filename) call."},
      {std::string("FILE \"a.txt\0.exe\"", 17),
       "Damaged record found in package. Package: C:\\p.exe, the record at byte 24 has a quoted name that a NUL cuts "
       "short."},
  };
  for (const auto& [command, message] : cases) {
    fs::remove_all(w.C("t"));
    fs::create_directories(w.C("t/dir"));
    Save(w.C("p.exe"), MakePackage({{"FILE first.txt", BytesOf("1")}, {command, BytesOf("evil")}}, kVersion, false));
    Outcome o = Engine(w, {"-xC:\\p.exe", "-tC:\\t", "-kD:\\rt"});
    EXPECT_EQ(o.code, 1) << command;
    EXPECT_NE(o.out.find("BOX Error!: " + message + "\n"), std::string::npos) << command << "\n" << o.out;
    EXPECT_FALSE(fs::exists(w.C("t/first.txt"))) << command;
    EXPECT_FALSE(fs::exists(w.C("t/Uninst.log"))) << command;
    EXPECT_FALSE(fs::exists(w.D("rt"))) << command;
  }
  Save(w.C("p.exe"), MakePackage({{"JRE a", {}}}, kVersion + "-", false));
  Outcome o = Engine(w, {"-xC:\\p.exe", "-tC:\\t", "-kD:\\rt"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "BOX Error!: Bad JRE-less mode package.\n");
}

// The splash bitmap and the licence text are taken out before the wizard,
// never installed or logged, and their temporary files are gone at the
// end, also after a fatal error.
TEST(InstwinEngine, SplashAndLicenceMembers) {
  World w;
  fs::create_directories(w.C("tmp"));
  w.env.push_back({"TMP", "C:\\tmp"});
  w.env.push_back({"NC_PROCLOG", w.Root().string() + "/proc.log"});
  w.env.push_back({"comspec", "C:\\WINDOWS\\system32\\cmd.exe"});
  Save(w.C("p.exe"), MakePackage({{"FILE Splash314.bmp", BytesOf("BM picture")},
                                  {"BAT first.bat", BytesOf("rem 1")},
                                  {"FILE \"sub\\Tool.EXE\"", BytesOf("tool")},
                                  {"FILE app.exe", BytesOf("app")},
                                  {"FILE license314.TXT", BytesOf("Terms.")},
                                  {"BAT \"last one.bat\"", BytesOf("rem 2")}},
                                 kVersion + "-", true));
  Outcome o = Engine(w, {"-xC:\\p.exe", "-tC:\\t"});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NE(o.out.find("LICENSE Terms.\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("SPLASH C:\\tmp\\Dep"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("shortcut=Tool application=Tool\n"), std::string::npos) << o.out;
  EXPECT_TRUE(fs::is_empty(w.C("tmp")));
  EXPECT_FALSE(fs::exists(w.C("t/Splash314.bmp")));
  EXPECT_FALSE(fs::exists(w.C("t/license314.TXT")));
  EXPECT_EQ(LoadText(w.C("t/Uninst.log")), Lines({"CREATED     C:\\t\\first.bat", "CREATED     C:\\t\\sub\\Tool.EXE",
                                                  "CREATED     C:\\t\\app.exe", "CREATED     C:\\t\\last one.bat"}));
  // Only the last batch file runs, from the target folder.
  EXPECT_EQ(LoadText(w.Root() / "proc.log"), "C:\\WINDOWS\\system32\\cmd.exe /C \"C:\\t\\last one.bat\"\n");
  // Instcon, which has no wizard to show them in, installs and logs the
  // two members like any other file.
  Outcome c = w.Run(INSTCON_EXE, {"-xC:\\p.exe", "-tC:\\tc"}, w.C(""));
  ASSERT_EQ(c.code, 0) << c.out;
  EXPECT_EQ(LoadText(w.C("tc/Uninst.log")),
            Lines({"CREATED     C:\\tc\\Splash314.bmp", "CREATED     C:\\tc\\first.bat",
                   "CREATED     C:\\tc\\sub\\Tool.EXE", "CREATED     C:\\tc\\app.exe",
                   "CREATED     C:\\tc\\license314.TXT", "CREATED     C:\\tc\\last one.bat"}));

  // A fatal error after the pre-scan: the temporary files go all the same.
  Save(w.C("q.exe"), MakePackage({{"FILE SPLASH314.BMP", BytesOf("BM")}, {"FILE LICENSE314.TXT", BytesOf("L")},
                                  {"FILE ..\\x", {}}},
                                 kVersion + "-", false));
  o = Engine(w, {"-xC:\\q.exe", "-tC:\\t2"});
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_NE(o.out.find("BOX Error!: Bad file name in package: '..\\x'. It leaves the folder it is installed into.\n"),
            std::string::npos)
      << o.out;
  EXPECT_TRUE(fs::is_empty(w.C("tmp")));

  // Without an .exe record the application is KovApplication.
  Save(w.C("r.exe"), MakePackage({{"FILE a.txt", BytesOf("a")}}, kVersion + "-", false));
  o = Engine(w, {"-xC:\\r.exe", "-tC:\\t3", "-u"});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NE(o.out.find("application=KovApplication\n"), std::string::npos) << o.out;
  EXPECT_FALSE(fs::exists(w.C("t3/Uninst.log")));
}

TEST(InstwinEngine, UsageBox) {
  World w;
  const std::string usage =
      "BOX Usage: Usage:\n   instwin_engine -[ux]\n-u           \t\tdon't create uninstall log\n"
      "-x<filename> \textract file name ('instwin_engine' is default)\n";
  for (const char* bad : {"-ux", "-x", "file", "-q"}) {
    Outcome o = Engine(w, {bad});
    EXPECT_EQ(o.code, 2) << bad;
    EXPECT_EQ(o.out, usage) << bad;
  }
}

// ---- PATH ----------------------------------------------------------------------

const std::string kEnvKey = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// The registry text of a Path value as the stand-in writes it back.
std::string ExpandValue(const std::string& text) {
  std::string out = "hex(2):";
  char byte[4];
  for (std::size_t i = 0; i <= text.size(); ++i) {
    std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : ",%02x", i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
    out += byte;
  }
  return out;
}

// NT: the machine-wide Path value before and after.
TEST(InstwinEngine, PathOnWindowsNT) {
  const std::string longPath = "C:\\" + std::string(4990, 'p') + ";D:\\x";
  struct Case {
    const char* what;
    std::string before;  // the value line; empty: no value
    std::string processPath;
    std::string after;   // the new value; empty: unchanged
  };
  const std::string bin = "D:\\rt\\bin";
  std::vector<Case> cases = {
      {"absent", "", "C:\\WINDOWS", bin + ";"},
      {"empty", "\"Path\"=\"\"", "C:\\WINDOWS", bin + ";"},
      {"with ';'", "\"Path\"=\"D:\\\\A;\"", "C:\\WINDOWS", "D:\\A;" + bin + ";"},
      {"without ';'", "\"Path\"=\"D:\\\\A\"", "C:\\WINDOWS", "D:\\A;" + bin + ";"},
      {"5000 bytes", "\"Path\"=\"" + std::string("C:\\\\") + std::string(4990, 'p') + ";D:\\\\x\"", "C:\\WINDOWS",
       longPath + ";" + bin + ";"},
      {"other case", "\"Path\"=\"D:\\\\A\"", "C:\\WINDOWS;d:\\RT\\BIN", ""},
      {"slashes", "\"Path\"=\"D:\\\\A\"", "C:\\WINDOWS;D:/rt/bin", ""},
      {"quoted", "\"Path\"=\"D:\\\\A\"", "\"D:\\rt\\bin\";C:\\WINDOWS", ""},
      {"trailing separator", "\"Path\"=\"D:\\\\A\"", "C:\\WINDOWS;D:\\rt\\bin\\", ""},
  };
  for (const Case& c : cases) {
    World w;
    w.registry = "REGEDIT4\r\n\r\n[" + kEnvKey + "]\r\n" + (c.before.empty() ? "" : c.before + "\r\n");
    w.path = c.processPath;
    w.env.push_back({"NC_BROADCASTLOG", w.Root().string() + "/broadcast.log"});
    Save(w.C("p.exe"), MakePackage({{"KOVFILE \"bin\\a.dll\"", BytesOf("a")}}, kVersion + "-", false));
    Outcome o = Engine(w, {"-xC:\\p.exe", "-tC:\\t", "-kD:\\rt", "-p"});
    ASSERT_EQ(o.code, 0) << c.what << "\n" << o.out;
    EXPECT_EQ(Boxes(o.out), "") << c.what;
    std::string reg = LoadText(w.Root() / "registry.reg");
    if (c.after.empty()) {
      EXPECT_EQ(reg, w.registry) << c.what;
      EXPECT_FALSE(fs::exists(w.Root() / "broadcast.log")) << c.what;
    } else {
      EXPECT_NE(reg.find("\r\n\"Path\"=" + ExpandValue(c.after) + "\r\n"), std::string::npos) << c.what << "\n" << reg;
      EXPECT_EQ(LoadText(w.Root() / "broadcast.log"), "WM_SETTINGCHANGE Environment\nWM_SETTINGCHANGE Environment\n")
          << c.what;
    }
  }

  // A Path value that cannot be read as text is never replaced: the user
  // is asked to add the directory.
  World w;
  w.registry = "REGEDIT4\r\n[" + kEnvKey + "]\r\n\"Path\"=dword:00000001\r\n";
  Save(w.C("p.exe"), MakePackage({{"KOVFILE \"bin\\a.dll\"", BytesOf("a")}}, kVersion + "-", false));
  Outcome o = Engine(w, {"-xC:\\p.exe", "-tC:\\t", "-kD:\\rt", "-p"});
  EXPECT_EQ(Boxes(o.out), "BOX Can not change PATH: Please, add 'D:\\rt\\bin' to PATH.\n");
  EXPECT_EQ(LoadText(w.Root() / "registry.reg"), w.registry);

  // Not asked to change PATH: the report only.
  o = Engine(w, {"-xC:\\p.exe", "-tC:\\t", "-kD:\\rt", "-s"});
  EXPECT_EQ(Boxes(o.out), "BOX Installation complete: Please, add 'D:\\rt\\bin' to PATH.\n");
  w.path = "D:\\RT\\bin\\";
  o = Engine(w, {"-xC:\\p.exe", "-tC:\\t", "-kD:\\rt", "-s"});
  EXPECT_EQ(Boxes(o.out), "");
  Save(w.C("p.exe"), MakePackage({{"FILE a.txt", BytesOf("a")}}, kVersion + "-", false));
  o = Engine(w, {"-xC:\\p.exe", "-tC:\\t", "-s"});
  EXPECT_EQ(Boxes(o.out), "BOX Setup complete: The program is successfully installed.\n");
}

// Windows 9x: autoexec.bat before and after, byte for byte.
TEST(InstwinEngine, PathOnWindows9x) {
  const std::string entry = "\"D:\\rt\\bin\";";
  const std::string longLine = "PATH=C:\\" + std::string(5000, 'q');
  struct Case {
    const char* what;
    std::string before;  // "-": no file
    std::string after;   // "-": unchanged
    std::string box;
  };
  const std::string reboot =
      "BOX Installation complete: Please, reboot your computer before running the installed application\n";
  std::vector<Case> cases = {
      {"path line", "@echo off\r\nset path=d:\\dos\r\nrem end\r\n", "@echo off\r\nset path=d:\\dos;" + entry + "\r\nrem end\r\n",
       reboot},
      {"trailing blanks and ';'", "PATH = c:\\a; \t\r\n", "PATH = c:\\a;" + entry + " \t\r\n", reboot},
      {"extends PATH already", "SET PATH=%PATH%;D:\\X\r\n",
       "SET PATH=%PATH%;D:\\X\r\nSET PATH=%PATH%;" + entry + "\r\n", reboot},
      {"PATHEXT is no PATH line", "SET PATHEXT=.COM\nrem lf only\n",
       "SET PATHEXT=.COM\r\nrem lf only\r\nSET PATH=%PATH%;" + entry + "\r\n", reboot},
      {"5000 characters", longLine + "\r\n" + std::string(6000, 'r') + "\r\n",
       longLine + ";" + entry + "\r\n" + std::string(6000, 'r') + "\r\n", reboot},
      {"no final newline", "rem x\r\nset PATH=c:\\w", "rem x\r\nset PATH=c:\\w;" + entry + "\r\n", reboot},
      {"no file", "-", "-", "BOX Can not change PATH: Please, add 'D:\\rt\\bin' to PATH.\n"},
  };
  for (const Case& c : cases) {
    World w;
    w.env.push_back({"NC_WINVER", "9x"});
    w.path = "C:\\WINDOWS";
    if (c.before != "-") SaveText(w.C("autoexec.bat"), c.before);
    Save(w.C("p.exe"), MakePackage({{"KOVFILE \"bin\\a.dll\"", BytesOf("a")}}, kVersion + "-", false));
    Outcome o = Engine(w, {"-xC:\\p.exe", "-tC:\\t", "-kD:\\rt", "-p"});
    ASSERT_EQ(o.code, 0) << c.what << "\n" << o.out;
    EXPECT_EQ(Boxes(o.out), c.box) << c.what;
    if (c.after == "-") {
      EXPECT_FALSE(fs::exists(w.C("autoexec.bat"))) << c.what;
    } else {
      EXPECT_EQ(LoadText(w.C("autoexec.bat")), c.after) << c.what;
    }
    // Nothing but the new autoexec.bat is left in the drive's root.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(w.C(""))) entries += e.path().filename() != "p.exe" && e.path().filename() != "t" && e.path().filename() != "WINDOWS";
    EXPECT_EQ(entries, c.after == "-" ? 0 : 1) << c.what;
  }
}

// The defaults of the folders page and the Java runtime page, over
// registry and kovini.ini fixtures.
TEST(InstwinEngine, DefaultsAndCandidates) {
  const std::string programFiles =
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\r\n\"ProgramFilesDir\"=\"D:\\\\Progs\"\r\n";
  World w;
  Save(w.C("p.exe"), MakePackage({{"FILE \"bin\\App.exe\"", BytesOf("app")}}, kVersion, false));
  w.registry = "REGEDIT4\r\n" + programFiles;
  Outcome o = Engine(w, {"-xC:\\p.exe"});
  EXPECT_NE(o.out.find("DEFAULTS target=D:\\Progs\\App home=D:\\Progs\\KOV shortcut=App application=App\n"),
            std::string::npos)
      << o.out;
  // No Java runtime anywhere: the page has no candidate.
  EXPECT_NE(o.out.find("JRE CANDIDATES \nBOX Incorrect JRE directory: You must specify JRE home directory."),
            std::string::npos)
      << o.out;
  fs::create_directories(w.D("Progs/App"));
  SaveText(w.D("Progs/App1"), "a file");
  o = Engine(w, {"-xC:\\p.exe"});
  EXPECT_NE(o.out.find("DEFAULTS target=D:\\Progs\\App2 "), std::string::npos) << o.out;

  // Without ProgramFilesDir: "C:\" and a doubled separator, which the
  // check cleans.
  w.InstalledJre();
  o = Engine(w, {"-xC:\\p.exe", "-kD:\\rt"});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NE(o.out.find("DEFAULTS target=C:\\\\App home=C:\\\\KOV shortcut=App"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("JRE CANDIDATES " + kJreDir + ";\n"), std::string::npos) << o.out;
  EXPECT_TRUE(fs::exists(w.C("App/bin/App.exe")));
  EXPECT_EQ(LoadText(w.D("rt/bin/kovini.ini")),
            "# KOV Configuration File, ver.1.0\r\n[KOV]\r\n" + kJreKey + " = \"" + kJreDir +
                "\"\r\nKOV_Home = \"D:\\rt\"\r\n.\r\n");

  // A directory that is no Java runtime: the message names its jre folder.
  o = Engine(w, {"-xC:\\p.exe", "-tC:\\a2", "-kD:\\rt2", "-jC:\\nowhere"});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.out.find("BOX Incorrect JRE directory: No JDK(JRE)1.3.1 found in directory C:\\nowhere\\jre.\n"),
            std::string::npos)
      << o.out;
  // The jre subfolder of a JDK is accepted.
  fs::path jdk = w.C("jdk13");
  SizedFile(jdk / "jre/lib/rt.jar", 12098431);
  SizedFile(jdk / "jre/bin/awt.dll", 1003592);
  SizedFile(jdk / "jre/bin/hotspot/jvm.dll", 765952);
  o = Engine(w, {"-xC:\\p.exe", "-tC:\\a3", "-kD:\\rt3", "-jC:\\jdk13\\"});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NE(LoadText(w.D("rt3/bin/kovini.ini")).find(kJreKey + " = \"C:\\jdk13\\jre\""), std::string::npos);

  // kovini.ini on PATH names the run-time home and the runtime: the home is
  // fixed while it exists, and no runtime page is needed.
  w.path = "D:\\rt\\bin";
  o = Engine(w, {"-xC:\\p.exe", "-tC:\\a4", "-kD:\\rt"});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NE(o.out.find("home=D:\\rt (fixed)"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("JRE CANDIDATES"), std::string::npos) << o.out;
  SaveText(w.C("kov/bin/kovini.ini"), "# KOV Configuration File, ver.1.0\r\n[KOV]\r\nKOV_Home = \"D:\\gone\"\r\n.\r\n");
  w.path = "C:\\kov\\bin";
  o = Engine(w, {"-xC:\\p.exe", "-tC:\\a5", "-kD:\\rt"});
  EXPECT_NE(o.out.find("home=D:\\gone shortcut"), std::string::npos) << o.out;
}

// The checks of the folders page.
TEST(InstwinEngine, FolderChecks) {
  World w;
  Save(w.C("p.exe"), MakePackage({{"KOVFILE \"bin\\a.dll\"", BytesOf("a")}}, kVersion + "-", false));
  struct Case {
    std::string target, home, message;
  };
  const std::vector<Case> cases = {
      {"relative\\dir", "D:\\rt", "Bad directory name: 'relative\\dir'."},
      {"Q:\\missing drive", "D:\\rt", "Bad directory name: 'Q:\\missing drive'."},
      {"C:\\t", "D:\\r?t", "Bad directory name: 'D:\\r?t'."},
      {"C:/a//b /c ", "D:\\rt", ""},
  };
  for (const Case& c : cases) {
    Outcome o = Engine(w, {"-xC:\\p.exe", "-t" + c.target, "-k" + c.home});
    if (c.message.empty()) {
      EXPECT_EQ(o.code, 0) << o.out;
      EXPECT_TRUE(fs::exists(w.C("a/b/c/Uninst.log"))) << o.out;
    } else {
      EXPECT_EQ(o.code, 1) << c.target;
      EXPECT_NE(o.out.find("BOX Incorrect directory: " + c.message + "\n"), std::string::npos) << o.out;
    }
  }
}

}  // namespace
