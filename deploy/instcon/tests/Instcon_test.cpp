// End to end: Pkglist writes the script of a fixture application, Pkgbuild
// joins it to Instcon, and the package installs on a second "machine", all
// as processes of their own; broken and hostile packages are refused by
// Instcon run in this process.
#include "deploy/instcon/Instcon.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <thread>

#include "deploy/instcon/tests/KovWorld.h"

namespace {

using namespace kovworld;
using namespace std::string_literals;

const std::string kVersion = "38797316";  // 0x250 * 65536 + 4: product 0x250, Java 1.3.1
const std::string kJreKey = "JRE_1.3.1_Home";
const std::string kJreDir = "C:\\Program Files\\JavaSoft\\JRE\\1.3.1";

std::string Ini(const std::vector<std::string>& keys) {
  std::string s = "# KOV Configuration File, ver.1.0\r\n[KOV]\r\n";
  for (const std::string& k : keys) s += k + "\r\n";
  return s + ".\r\n";
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// Every entry of the world, apart from one directory: a small file with
// its contents, a large one with its size and time, a link with where it
// leads.
using Entries = std::map<std::string, std::string>;

Entries Snapshot(const World& w, const fs::path& except = {}) {
  Entries files;
  for (const auto& e : fs::recursive_directory_iterator(w.Root())) {
    std::string p = e.path().string();
    if (!except.empty() && p.compare(0, except.string().size(), except.string()) == 0) continue;
    if (e.path().filename() == "registry.reg") continue;  // rewritten by every run
    fs::file_status st = e.symlink_status();
    if (fs::is_symlink(st)) {
      files[p] = "-> " + fs::read_symlink(e.path()).string();
    } else if (!fs::is_regular_file(st)) {
      files[p] = "<dir>";
    } else if (e.file_size() <= 4096) {
      files[p] = LoadText(e.path());
    } else {
      files[p] = std::to_string(e.file_size()) + " bytes of " +
                 std::to_string(fs::last_write_time(e.path()).time_since_epoch().count());
    }
  }
  return files;
}

// The entries made, changed or removed between two snapshots.
std::string Changes(const Entries& before, const Entries& after) {
  std::string out;
  for (const auto& [p, v] : after) {
    auto it = before.find(p);
    if (it == before.end()) out += "made " + p + "\n";
    else if (it->second != v) out += "changed " + p + "\n";
  }
  for (const auto& [p, v] : before)
    if (after.count(p) == 0) out += "removed " + p + "\n";
  return out;
}

// The entries of C: and D: changed or made since `marker` was.
std::string NewerThan(const World& w, const fs::path& marker) {
  return Shell("find " + Quote(w.C("").string()) + " " + Quote(w.D("").string()) + " -newer " +
               Quote(marker.string()) + " 2>&1");
}

// A file whose modification time every later change exceeds.
void PlaceMarker(const fs::path& marker) {
  ::usleep(20000);  // past the file system clock's tick
  SaveText(marker, "");
  ::usleep(20000);
}


class InstconTest : public ::testing::Test {
protected:
  Outcome Instcon(const std::vector<std::string>& args, const fs::path& cwd) const {
    return w_.Call(Instcon::Main, INSTCON_EXE, args, cwd);
  }
  World w_;
};

#ifdef PKGLIST_EXE
// The whole way: script, package, install, second install, newer
// run-time files.
TEST_F(InstconTest, ScriptPackageInstallAndReinstall) {
  w_.Developer();
  fs::create_directories(w_.C("out"));
  Outcome list = w_.Run(PKGLIST_EXE, {"-fapp.exe", "-fplain.dll", "-fsub\\tool.exe", "-bsetup.bat", "-J",
                                      "-dC:\\out\\app.scr"}, w_.C("app"));
  ASSERT_EQ(list.code, 0) << list.out;
  EXPECT_EQ(list.out, "");
  EXPECT_EQ(LoadText(w_.C("out/app.scr")),
            Lines({"%%% ----------- Product version: --------------------------------------",
                   "VERSION = 38797316",
                   "",
                   "%%% ----------- Files: --------------------------------------------",
                   "\"C:\\app\\util.dll\"    FILE       \"util.dll\"",
                   "\"C:\\app\\app.exe\"    FILE       \"app.exe\"",
                   "\"C:\\app\\plain.dll\"    FILE       \"plain.dll\"",
                   "\"C:\\app\\sub\\tool.exe\"    FILE       \"sub\\tool.exe\"",
                   "\"C:\\app\\setup.bat\"    BAT       \"setup.bat\"",
                   "\"C:\\kov\\bin\\kswg2504.dll\"    KOVFILE    \"bin\\kswg2504.dll\" 38797316",
                   "\"C:\\kov\\bin\\kawt2504.dll\"    KOVFILE    \"bin\\kawt2504.dll\" 38797316",
                   "\"C:\\kov\\bin\\kvrt2504.dll\"    KOVFILE    \"bin\\kvrt2504.dll\" 38797316",
                   "\"C:\\kov\\bin\\Lnkbuilder.exe\"    FILE    \"LNKMAKER.exe\"",
                   "\"C:\\kov\\bin\\kvio2504.dll\"    KOVFILE    \"bin\\kvio2504.dll\"",
                   "\"C:\\kov\\bin\\kvcl2504.dll\"    KOVFILE    \"bin\\kvcl2504.dll\" 38797316",
                   "\"C:\\kov\\bin\\bindor250.dll\"    KOVFILE    \"bin\\bindor250.dll\" 38797316",
                   "\"C:\\kov\\bin\\ncomp250.dll\"    KOVFILE    \"bin\\ncomp250.dll\" 38797316"}));

  // The default head is the Instcon beside Pkgbuild.
  Outcome build = w_.Run(PKGBUILD_EXE, {"-z", "-dC:\\out\\setup.exe", "C:\\out\\app.scr"}, w_.C("out"));
  ASSERT_EQ(build.code, 0) << build.out;
  EXPECT_GT(fs::file_size(w_.C("out/setup.exe")), fs::file_size(INSTCON_EXE));
  ::chmod(w_.C("out/setup.exe").c_str(), 0755);

  // The target machine: no KOV installation on PATH, a Java runtime in the
  // registry.
  w_.path = "C:\\WINDOWS\\system32";
  w_.InstalledJre();
  std::string setup = w_.C("out/setup.exe").string();
  Outcome noJ = w_.Run(setup, {"-tC:\\target"}, w_.C(""));
  EXPECT_EQ(noJ.code, 1);
  EXPECT_EQ(noJ.out, "\n*** Error: Use '-J<dir>' key to install new KOV run-time.\n");

  Outcome first = w_.Run(setup, {"-tC:\\target", "-JD:\\kovrt"}, w_.C(""));
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(DiffTrees(w_.C("app"), w_.C("target"), {"Uninst.log", "LNKMAKER.exe"}), "");
  EXPECT_EQ(Load(w_.C("target/LNKMAKER.exe")), Load(w_.C("kov/bin/Lnkbuilder.exe")));
  EXPECT_EQ(DiffTrees(w_.C("kov/bin"), w_.D("kovrt/bin"), {"kovini.ini", "Lnkbuilder.exe"}), "");
  EXPECT_EQ(LoadText(w_.C("target/Uninst.log")),
            Lines({"CREATED     C:\\target\\util.dll", "CREATED     C:\\target\\app.exe",
                   "CREATED     C:\\target\\plain.dll", "CREATED     C:\\target\\sub\\tool.exe",
                   "CREATED     C:\\target\\setup.bat", "CREATED     D:\\kovrt\\bin\\kswg2504.dll",
                   "CREATED     D:\\kovrt\\bin\\kawt2504.dll", "CREATED     D:\\kovrt\\bin\\kvrt2504.dll",
                   "CREATED     C:\\target\\LNKMAKER.exe", "CREATED     D:\\kovrt\\bin\\kvio2504.dll",
                   "CREATED     D:\\kovrt\\bin\\kvcl2504.dll", "CREATED     D:\\kovrt\\bin\\bindor250.dll",
                   "CREATED     D:\\kovrt\\bin\\ncomp250.dll", "INIKEY \"[KOV]\\KOV_Home\" NEW: \"D:\\kovrt\"",
                   "INIKEY \"[KOV]\\" + kJreKey + "\" NEW: \"" + kJreDir + "\""}));
  const std::string ini = Ini({kJreKey + " = \"" + kJreDir + "\"", "KOV_Home = \"D:\\kovrt\""});
  EXPECT_EQ(LoadText(w_.D("kovrt/bin/kovini.ini")), ini);

  // Second run, with the new installation on PATH: -J is refused; without
  // it application files are replaced and run-time files of the same
  // version kept.
  w_.path = "D:\\kovrt\\bin;C:\\WINDOWS\\system32";
  Outcome withJ = w_.Run(setup, {"-tC:\\target", "-JD:\\kovrt"}, w_.C(""));
  EXPECT_EQ(withJ.code, 1);
  EXPECT_EQ(withJ.out, "\n*** Error: You can not use '-J<dir>' key - KOV installation found at D:\\kovrt.\n");
  Outcome second = w_.Run(setup, {"-tC:\\target"}, w_.C(""));
  ASSERT_EQ(second.code, 0) << second.out;
  EXPECT_EQ(LoadText(w_.C("target/Uninst.log")),
            Lines({"REPLACED    C:\\target\\util.dll", "REPLACED    C:\\target\\app.exe",
                   "REPLACED    C:\\target\\plain.dll", "REPLACED    C:\\target\\sub\\tool.exe",
                   "REPLACED    C:\\target\\setup.bat", "REPLACED    C:\\target\\LNKMAKER.exe",
                   "INIKEY \"[KOV]\\KOV_Home\" NEW: \"D:\\kovrt\"",
                   "INIKEY \"[KOV]\\" + kJreKey + "\" OLD: \"" + kJreDir + "\" NEW: \"" + kJreDir + "\""}));
  EXPECT_EQ(LoadText(w_.D("kovrt/bin/kovini.ini")), ini);
  EXPECT_EQ(DiffTrees(w_.C("kov/bin"), w_.D("kovrt/bin"), {"kovini.ini", "Lnkbuilder.exe"}), "");

  // Run-time files of other versions: a newer one replaces, an older one,
  // one without stamp and a bad number keep the installed file.
  w_.Fixture("newer/kvrt2504.dll", w_.C("fix/newer.dll"));
  w_.Fixture("older/kvrt2504.dll", w_.C("fix/older.dll"));
  SaveText(w_.C("fix/new.txt"), "after the skipped bodies");
  SaveText(w_.C("fix/rt.scr"), Lines({"VERSION = " + kVersion,
                                      "C:\\fix\\newer.dll KOVFILE \"bin\\kvrt2504.dll\" 38862852",
                                      "C:\\fix\\older.dll KOVFILE \"bin\\kvcl2504.dll\" 38731780",
                                      "C:\\fix\\older.dll KOVFILE \"bin\\kvio2504.dll\" 38862852",
                                      "C:\\fix\\older.dll KOVFILE \"bin\\kawt2504.dll\" 65539",
                                      "C:\\fix\\new.txt FILE \"new.txt\""}));
  ASSERT_EQ(w_.Run(PKGBUILD_EXE, {"-z", "-dC:\\fix\\rt.exe", "C:\\fix\\rt.scr"}, w_.C("fix")).code, 0);
  Outcome third = w_.Run(INSTCON_EXE, {"-xC:\\fix\\rt.exe", "-tC:\\target"}, w_.C(""));
  ASSERT_EQ(third.code, 0) << third.out;
  EXPECT_EQ(third.out,
            "\n*** Warning: Can not detect version of D:\\kovrt\\bin\\kvio2504.dll - leave it as is.\n"
            "\n*** Warning: Bad version info in archive. File D:\\kovrt\\bin\\kawt2504.dll - leave it as is.\n");
  EXPECT_EQ(Load(w_.D("kovrt/bin/kvrt2504.dll")), Load(Fixtures() / "newer/kvrt2504.dll"));
  EXPECT_EQ(Load(w_.D("kovrt/bin/kvcl2504.dll")), Load(Fixtures() / "kvcl2504.dll"));
  EXPECT_EQ(LoadText(w_.C("target/new.txt")), "after the skipped bodies");
  EXPECT_EQ(LoadText(w_.C("target/Uninst.log")),
            Lines({"REPLACED    D:\\kovrt\\bin\\kvrt2504.dll", "CREATED     C:\\target\\new.txt",
                   "INIKEY \"[KOV]\\KOV_Home\" NEW: \"D:\\kovrt\"",
                   "INIKEY \"[KOV]\\" + kJreKey + "\" OLD: \"" + kJreDir + "\" NEW: \"" + kJreDir + "\""}));
}

// A package that carries its Java runtime needs none installed; a second
// install leaves the runtime's files alone.
TEST_F(InstconTest, PackagedJavaRuntime) {
  w_.Developer();
  w_.PackagedJre();
  Outcome list = w_.Run(PKGLIST_EXE, {"-ftool.exe", "-R", "-CJ=C:\\jdk\\jre\\", "-dC:\\out\\jre.scr"}, w_.C("app/sub"));
  ASSERT_EQ(list.code, 0) << list.out;
  std::string script = LoadText(w_.C("out/jre.scr"));
  EXPECT_NE(script.find("\r\n\r\n%%% ----------- JRE: ----------------------------------------------\r\n"
                        "\"C:\\jdk\\jre\\lib\\rt.jar\"    JRE       \"lib\\rt.jar\"\r\n"
                        "\"C:\\jdk\\jre\\bin\\java.exe\"    JRE       \"bin\\java.exe\"\r\n"
                        "\"C:\\jdk\\jre\\bin\\hotspot\\jvm.dll\"    JRE       \"bin\\hotspot\\jvm.dll\"\r\n"),
            std::string::npos)
      << script;
  EXPECT_EQ(script.find("I18N"), std::string::npos);
  EXPECT_EQ(script.find("keytool"), std::string::npos);
  ASSERT_EQ(w_.Run(PKGBUILD_EXE, {"-dC:\\out\\jre.exe", "C:\\out\\jre.scr"}, w_.C("out")).code, 0);

  w_.path = "C:\\WINDOWS\\system32";  // no registry, no KOV installation
  Outcome first = Instcon({"-xC:\\out\\jre.exe", "-tC:\\t", "-JD:\\kov\\"}, w_.C(""));
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_EQ(DiffTrees(w_.C("jdk/jre"), w_.D("kov/bin/JRE1.3.1"), {"I18N.JAR", "keytool.exe"}), "");
  EXPECT_EQ(LoadText(w_.D("kov/bin/kovini.ini")),
            Ini({kJreKey + " = \"D:\\kov\\bin\\JRE1.3.1\"", "KOV_Home = \"D:\\kov\""}));
  std::string log = LoadText(w_.C("t/Uninst.log"));
  EXPECT_NE(log.find("CREATED     D:\\kov\\bin\\JRE1.3.1\\bin\\hotspot\\jvm.dll\r\n"), std::string::npos) << log;

  SaveText(w_.D("kov/bin/JRE1.3.1/bin/java.exe"), "changed by the user");
  w_.path = "D:\\kov\\bin";
  Outcome second = Instcon({"-xC:\\out\\jre.exe", "-tC:\\t"}, w_.C(""));
  ASSERT_EQ(second.code, 0) << second.out;
  EXPECT_EQ(LoadText(w_.D("kov/bin/JRE1.3.1/bin/java.exe")), "changed by the user");
  log = LoadText(w_.C("t/Uninst.log"));
  EXPECT_NE(log.find("INIKEY \"[KOV]\\" + kJreKey + "\" OLD: \"D:\\kov\\bin\\JRE1.3.1\" NEW: \"D:\\kov\\bin\\JRE1.3.1\"\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("CREATED     D:\\kov\\bin\\JRE"), std::string::npos) << log;
  EXPECT_EQ(log.find("REPLACED    D:\\kov\\bin\\JRE"), std::string::npos) << log;
}
#endif

// A JRE-less package without run-time files needs neither -J nor a Java
// runtime, and touches no configuration.
TEST_F(InstconTest, JreLessPackageWithoutRuntimeFiles) {
  Save(w_.C("p.exe"), MakePackage({{"FILE \"docs\\read me.txt\"", BytesOf("hello")}, {"BAT x.bat", {}}},
                                  kVersion + "-", false));
  Outcome o = Instcon({"-xC:\\p.exe", "-l"}, w_.C(""));
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NE(o.out.find("  GetSignature(): JRE-less mode detected.\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("MainLoop::FILE(): Create file: 'docs\\read me.txt'.\n"), std::string::npos) << o.out;
  EXPECT_EQ(LoadText(w_.C("docs/read me.txt")), "hello");
  EXPECT_TRUE(fs::exists(w_.C("x.bat")));
  EXPECT_EQ(fs::file_size(w_.C("x.bat")), 0u);  // an empty body makes an empty file
  EXPECT_EQ(LoadText(w_.C("Uninst.log")), Lines({"CREATED     docs\\read me.txt", "CREATED     x.bat"}));
  EXPECT_FALSE(fs::exists(w_.C("TEMP")));
}

// A JRE-less package with run-time files keeps a "JRELESS" key unless one
// is there.
TEST_F(InstconTest, JreLessPackageWithRuntimeFiles) {
  Save(w_.C("p.exe"), MakePackage({{"KOVFILE bin\\a.dll", BytesOf("a")}}, kVersion + "-", false));
  Outcome o = Instcon({"-xC:\\p.exe", "-JD:\\rt", "-uC:\\log.txt"}, w_.C(""));
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_EQ(LoadText(w_.D("rt/bin/kovini.ini")), Ini({kJreKey + " = \"JRELESS\"", "KOV_Home = \"D:\\rt\""}));
  EXPECT_EQ(LoadText(w_.C("log.txt")),
            Lines({"CREATED     D:\\rt\\bin\\a.dll", "INIKEY \"[KOV]\\KOV_Home\" NEW: \"D:\\rt\"",
                   "INIKEY \"[KOV]\\" + kJreKey + "\" NEW: \"JRELESS\""}));
}

// -n traces every step, writes no file of the package and changes no key,
// but keeps the log with its lines.
TEST_F(InstconTest, NoFileCreation) {
  w_.InstalledJre();
  Save(w_.C("p.exe"), MakePackage({{"FILE a.txt", BytesOf("aaa")}, {"KOVFILE \"bin\\r.dll\" 38797316 ignored", BytesOf("r")}},
                                  kVersion, true));
  Outcome o = Instcon({"-xC:\\p.exe", "-n", "-tC:\\t", "-JD:\\rt"}, w_.C(""));
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NE(o.out.find("  GetSignature(): ZIP ON mode detected.\n  GetSignature(): versionId found: '38797316'.\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("--------------------------------------------------'.\n"
                       "MainLoop::FILE(): Create file: 'C:\\t\\a.txt'.\n"
                       "  wrFile(): trying to create: 'C:\\t\\a.txt' ("),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("            (file creation is turned OFF - skip body data)\n"), std::string::npos);
  EXPECT_NE(o.out.find("   WriteKovHome(): Create '[KOV]\\KOV_Home' := 'D:\\rt'.\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(w_.C("t/a.txt")));
  EXPECT_FALSE(fs::exists(w_.D("rt/bin/r.dll")));
  // The log's lines are shown, not written: an uninstall would delete files
  // the dry run never made.
  EXPECT_NE(o.out.find("  uninstall log: CREATED     C:\\t\\a.txt\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("  uninstall log: CREATED     D:\\rt\\bin\\r.dll\n"), std::string::npos) << o.out;
  EXPECT_FALSE(fs::exists(w_.C("t/Uninst.log")));
  EXPECT_EQ(fs::file_size(w_.D("rt/bin/kovini.ini")), 0u);  // created, never changed

  // A dry run over an installation leaves its log as it was; a real install
  // after it finds the empty kovini.ini and fills it.
  SaveText(w_.C("t/Uninst.log"), "CREATED     C:\\t\\mine.txt\r\n");
  ASSERT_EQ(Instcon({"-xC:\\p.exe", "-n", "-tC:\\t", "-JD:\\rt"}, w_.C("")).code, 0);
  EXPECT_EQ(LoadText(w_.C("t/Uninst.log")), "CREATED     C:\\t\\mine.txt\r\n");
  o = Instcon({"-xC:\\p.exe", "-tC:\\t", "-JD:\\rt"}, w_.C(""));
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_EQ(LoadText(w_.C("t/a.txt")), "aaa");
  EXPECT_NE(LoadText(w_.D("rt/bin/kovini.ini")).find("KOV_Home = \"D:\\rt\""), std::string::npos);
}

TEST_F(InstconTest, Usage) {
  const std::string usage =
      "\nUsage:\n  Instcon -[Jlntux]\n"
      "-J<fill path>  install KOV run-time to the specified path\n"
      "-l             print log\n"
      "-n             don't create files, print log\n"
      "-t<dir>        target directory  ('.' is default)\n"
      "-u             don't create uninstall log\n"
      "-u<fname>      uninstall log name ('Uninst.log' is default)\n"
      "-x<filename>   extract file name ('Instcon' is default)\n\n";
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"-q"}, {"file"}, {"-J"}, {"-Jrel\\dir"}, {"-JD:\\a\\\\b"}, {"-JD:x"}, {"-t"}, {"-x"}, {"-lx"}, {"-"}}) {
    Outcome o = Instcon(args, w_.C(""));
    EXPECT_EQ(o.code, 2) << args[0];
    EXPECT_EQ(o.out, usage) << args[0];
  }
  EXPECT_FALSE(fs::exists(w_.C("Uninst.log")));
}

// Broken packages: the message, exit code 1, and nothing written but the
// log in the target directory.
TEST_F(InstconTest, BrokenPackages) {
  Bytes good = MakePackage({{"FILE a.txt", BytesOf("a")}}, kVersion, false);
  Bytes badSignature = good;
  badSignature[badSignature.size() - 9] = 'X';
  Bytes badMode = good;
  badMode[badMode.size() - 5] = 'Q';
  Bytes badOffset = good;
  badOffset[badOffset.size() - 4] = static_cast<std::uint8_t>(good.size() - 44);
  Bytes truncatedRaw = MakePackage({{"FILE a.txt", BytesOf("abcdef")}}, kVersion, false);
  truncatedRaw[4] = 200;  // the record claims more than the package holds
  // A compressed body without its last two code bytes.
  Bytes truncatedZip = MakePackage({{"FILE a.txt", Bytes(3000, 'x')}}, kVersion, true);
  truncatedZip.erase(truncatedZip.end() - 47, truncatedZip.end() - 45);
  truncatedZip[4] = static_cast<std::uint8_t>(truncatedZip[4] - 2);
  struct Case {
    const char* what;
    Bytes package;
    std::vector<std::string> args;
    std::string message;
    bool checked = true;  // refused before anything is written
  };
  std::vector<Case> cases = {
      {"short", Bytes(44, 0), {}, "Bad source file: C:\\p.exe"},
      {"signature", badSignature, {}, "Wrong source file signature: C:\\p.exe"},
      {"mode", badMode, {}, "Bad source file signature: C:\\p.exe"},
      {"offset", badOffset, {}, "Bad source file C:\\p.exe - wrong offset."},
      {"stamp", MakePackage({}, "65539", false), {}, "Wrong version stamp found in archive."},
      {"raw body", truncatedRaw, {"-JD:\\rt"},
       "Damaged record found in package. Package: C:\\p.exe, the record at byte 4 has a size that does not fit the "
       "package."},
      {"unknown", MakePackage({{"FILE a", {}}, {"COPY a b", {}}}, kVersion, false), {"-JD:\\rt"},
       "Wrong command found :'COPY'."},
      {"empty", MakePackage({{"FILE a", {}}, {" \t", {}}}, kVersion, false), {"-JD:\\rt"},
       "Empty command detected in package."},
      {"file args", MakePackage({{"FILE a b", {}}}, kVersion, false), {"-JD:\\rt"},
       "Wrong arguments for FILE(filename) call."},
      {"bat args", MakePackage({{"BAT", {}}}, kVersion, false), {"-JD:\\rt"},
       "Wrong arguments for FILE(filename) call."},
      {"kovfile args", MakePackage({{"KOVFILE", {}}}, kVersion, false), {"-JD:\\rt"},
       "Wrong arguments for KOVFILE(filename) call."},
      {"jre args", MakePackage({{"JRE a b", {}}}, kVersion, false), {"-JD:\\rt"},
       "Wrong arguments for JRE(filename) call."},
      {"no -J", good, {}, "Use '-J<dir>' key to install new KOV run-time."},
      {"jre-less", MakePackage({{"JRE a", {}}}, kVersion + "-", false), {"-JD:\\rt"}, "Bad JRE-less mode package."},
      {"no runtime", good, {"-JD:\\rt"}, "You should have JDK(JRE) 1.3.1 installed to deploy this package."},
      {"zip body", truncatedZip, {"-JD:\\rt"}, "Unexpected end of compressed data in package. File: C:\\t15\\a.txt.",
       false},
      {"missing", {}, {"-xC:\\none.exe"}, "Can not open file: C:\\none.exe. The file does not exist."},
  };
  int n = 0;
  for (const Case& c : cases) {
    World& w = w_;
    w.registry.clear();
    if (c.what != std::string("no runtime")) w.InstalledJre();
    if (!c.package.empty()) Save(w.C("p.exe"), c.package);
    fs::path target = w.C("t" + std::to_string(n++));
    auto before = Snapshot(w, target);
    // The case's own options come first: the first occurrence wins.
    std::vector<std::string> args = c.args;
    args.push_back("-xC:\\p.exe");
    args.push_back("-tC:\\" + target.filename().string());
    Outcome o = Instcon(args, w.C(""));
    EXPECT_EQ(o.code, 1) << c.what << "\n" << o.out;
    EXPECT_EQ(o.out, "\n*** Error: " + c.message + "\n") << c.what;
    EXPECT_EQ(Changes(before, Snapshot(w, target)), "") << c.what;
    if (c.checked) {
      EXPECT_FALSE(fs::exists(target)) << c.what;  // not even the log
    } else {
      // Refused while installing: the file cut short is gone, the log is
      // there, empty.
      for (const auto& e : fs::directory_iterator(target)) EXPECT_EQ(e.path().filename(), "Uninst.log") << c.what;
      EXPECT_EQ(LoadText(target / "Uninst.log"), "") << c.what;
    }
  }
}

// Hostile packages: no record may write outside the target directory or
// the run-time home, name what Windows would not create as named, or meet
// a directory or file in its way, and none is cut short; a package is
// refused before its first file (or the log) is written.
TEST_F(InstconTest, HostilePackages) {
  w_.InstalledJre();
  std::string longName(260, 'n');
  struct Case {
    std::string command;
    std::string message;
    std::vector<std::string> before = {};  // records ahead of it
  };
  const std::string bad = "Bad file name in package: '";
  std::vector<Case> cases = {
      // Names Windows would send to a device or store under another name.
      {"FILE CON", bad + "CON'. 'CON' is the name of a device."},
      {"FILE \"sub\\aux.txt\"", bad + "sub\\aux.txt'. 'aux.txt' is the name of a device."},
      {"FILE \"nul\\x.txt\"", bad + "nul\\x.txt'. 'nul' is the name of a device."},
      {"FILE \"Com1 .log\"", bad + "Com1 .log'. 'Com1 .log' is the name of a device."},
      {"KOVFILE \"bin\\LPT9.dll\" 38797316", bad + "bin\\LPT9.dll'. 'LPT9.dll' is the name of a device."},
      {"JRE \"lib\\prn\"", bad + "lib\\prn'. 'prn' is the name of a device."},
      {"FILE x.", bad + "x.'. A part of it ends in a dot or a blank, which Windows drops."},
      {"FILE \"x \"", bad + "x '. A part of it ends in a dot or a blank, which Windows drops."},
      {"FILE \"sub.\\x\"", bad + "sub.\\x'. A part of it ends in a dot or a blank, which Windows drops."},
      {"FILE \"sub \\x\"", bad + "sub \\x'. A part of it ends in a dot or a blank, which Windows drops."},
      {"FILE \"a\x81.txt\"", bad + "a\x81.txt'. It holds a character Windows does not allow in file names."},
      // Wildcards and control characters.
      {"FILE a*b", bad + "a*b'. It holds a character Windows does not allow in file names."},
      {"FILE a?b", bad + "a?b'. It holds a character Windows does not allow in file names."},
      {"FILE \"a|b\"", bad + "a|b'. It holds a character Windows does not allow in file names."},
      {"FILE a<b", bad + "a<b'. It holds a character Windows does not allow in file names."},
      {"FILE a>b", bad + "a>b'. It holds a character Windows does not allow in file names."},
      {"FILE 'a\"b'", bad + "a\"b'. It holds a character Windows does not allow in file names."},
      {"FILE \"a\tb\"", bad + "a\tb'. It holds a character Windows does not allow in file names."},
      {"FILE a\x01" "b", bad + "a\x01" "b'. It holds a character Windows does not allow in file names."},
      // The log's own name, in another case.
      {"FILE uninst.LOG", bad + "uninst.LOG'. It is the uninstall log's name."},
      // Bytes after a NUL inside a quoted name are not the body.
      {"FILE \"a.txt\0.exe\""s,
       "Damaged record found in package. Package: C:\\p.exe, the record at byte 24 has a quoted name that a NUL cuts "
       "short."},
      // A directory where a file goes, a file where a directory goes.
      {"FILE dir", "Can not create file: 'C:\\t\\dir' - a directory has that name."},
      {"FILE \"plain.txt\\x\"", "Can not create directory: 'C:\\t\\plain.txt' - a file has that name."},
      {"FILE \"pkg\\x\"", "Can not create directory: 'C:\\t\\pkg' - a file has that name.", {"FILE pkg"}},
      {"FILE pkg", "Can not create file: 'C:\\t\\pkg' - a directory has that name.", {"FILE \"pkg\\x\""}},
      {"FILE ..\\evil.txt", "Bad file name in package: '..\\evil.txt'. It leaves the folder it is installed into."},
      {"FILE \"sub\\..\\..\\evil.txt\"", "Bad file name in package: 'sub\\..\\..\\evil.txt'. It leaves the folder it is installed into."},
      {"FILE sub/../../evil.txt", "Bad file name in package: 'sub/../../evil.txt'. It leaves the folder it is installed into."},
      {"FILE \"... \\evil.txt\"", "Bad file name in package: '... \\evil.txt'. A part of it ends in a dot or a blank, which Windows drops."},
      {"FILE C:\\evil.txt", "Bad file name in package: 'C:\\evil.txt'. It names a drive."},
      {"FILE C:evil.txt", "Bad file name in package: 'C:evil.txt'. It names a drive."},
      {"FILE \\evil.txt", "Bad file name in package: '\\evil.txt'. It starts at the root of a drive, names a network share or holds an empty folder name."},
      {"FILE /evil.txt", "Bad file name in package: '/evil.txt'. It starts at the root of a drive, names a network share or holds an empty folder name."},
      {"FILE \\\\server\\share\\evil.txt", "Bad file name in package: '\\\\server\\share\\evil.txt'. It starts at the root of a drive, names a network share or holds an empty folder name."},
      {"FILE \"\"", "Bad file name in package: ''. The name is empty."},
      {"KOVFILE ..\\..\\evil.dll 38797316", "Bad file name in package: '..\\..\\evil.dll'. It leaves the folder it is installed into."},
      {"JRE ..\\..\\..\\..\\evil.jar", "Bad file name in package: '..\\..\\..\\..\\evil.jar'. It leaves the folder it is installed into."},
      {"FILE " + longName, "Too long file name in package: 'C:\\t\\" + longName + "'."},
  };
  for (const Case& c : cases) {
    fs::remove_all(w_.C("t"));
    fs::create_directories(w_.C("t/dir"));
    SaveText(w_.C("t/plain.txt"), "plain");
    // A good record first: nothing at all is installed.
    std::vector<Rec> recs = {{"FILE first.txt", BytesOf("1")}};
    for (const std::string& r : c.before) recs.push_back({r, BytesOf("good")});
    recs.push_back({c.command, BytesOf("evil")});
    Save(w_.C("p.exe"), MakePackage(recs, kVersion, false));
    auto before = Snapshot(w_);
    Outcome o = Instcon({"-xC:\\p.exe", "-tC:\\t", "-JD:\\rt"}, w_.C(""));
    EXPECT_EQ(o.code, 1) << c.command;
    EXPECT_EQ(o.out, "\n*** Error: " + c.message + "\n") << c.command;
    EXPECT_EQ(Changes(before, Snapshot(w_)), "") << c.command;
  }

  // A record size far past the package, and a compressed body whose length
  // field promises gigabytes.
  Bytes hugeRecord = MakePackage({{"FILE a.txt", BytesOf("a")}}, kVersion, false);
  hugeRecord[4 + 3] = 0x7F;
  Save(w_.C("p.exe"), hugeRecord);
  Outcome o = Instcon({"-xC:\\p.exe", "-tC:\\h", "-JD:\\rt"}, w_.C(""));
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out,
            "\n*** Error: Damaged record found in package. Package: C:\\p.exe, the record at byte 4 has a size that does "
            "not fit the package.\n");

  Bytes bomb = MakePackage({{"FILE first.txt", BytesOf("first")}, {"FILE big.bin", Bytes(100, 0)}}, kVersion, true);
  // The second body's length field: after the head, the first record and
  // the second record's size and command line.
  std::size_t firstSize = bomb[4] | bomb[5] << 8;
  std::size_t lengthField = 4 + firstSize + 4 + std::string("FILE big.bin").size() + 1;
  bomb[lengthField + 3] = 0x7F;
  Save(w_.C("p.exe"), bomb);
  o = Instcon({"-xC:\\p.exe", "-tC:\\z", "-JD:\\rt"}, w_.C(""));
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "\n*** Error: Unexpected end of compressed data in package. File: C:\\z\\big.bin.\n");
  // The file cut short is gone; the log lists exactly what is installed.
  EXPECT_EQ(LoadText(w_.C("z/first.txt")), "first");
  EXPECT_FALSE(fs::exists(w_.C("z/big.bin")));
  EXPECT_EQ(LoadText(w_.C("z/Uninst.log")), Lines({"CREATED     C:\\z\\first.txt"}));
}

// A package refused after a good installation leaves the installation's
// uninstall log byte for byte and writes nothing.
TEST_F(InstconTest, RefusedPackageKeepsTheOldLog) {
  Save(w_.C("p.exe"), MakePackage({{"FILE a.txt", BytesOf("a")}, {"FILE \"docs\\b.txt\"", BytesOf("b")}},
                                  kVersion + "-", false));
  ASSERT_EQ(Instcon({"-xC:\\p.exe", "-tC:\\t"}, w_.C("")).code, 0);
  const std::string log = Lines({"CREATED     C:\\t\\a.txt", "CREATED     C:\\t\\docs\\b.txt"});
  ASSERT_EQ(LoadText(w_.C("t/Uninst.log")), log);

  Bytes corrupt = Load(w_.C("p.exe"));
  corrupt[corrupt.size() - 9] = 'X';
  std::vector<Rec> deep;
  for (int k = 0; k < 20; ++k) deep.push_back({"FILE \"new\\" + std::to_string(k) + ".txt\"", BytesOf("new")});
  deep.push_back({"FILE \"docs\\lpt1.txt\"", BytesOf("device")});
  struct Case {
    const char* what;
    Bytes package;
    std::vector<std::string> args;
    std::string message;
  };
  std::vector<Case> cases = {
      {"trailer", corrupt, {}, "Wrong source file signature: C:\\p.exe"},
      {"no -J", MakePackage({{"FILE a.txt", BytesOf("A")}, {"KOVFILE bin\\r.dll", BytesOf("r")}}, kVersion, false), {},
       "Use '-J<dir>' key to install new KOV run-time."},
      {"no runtime", MakePackage({{"FILE a.txt", BytesOf("A")}}, kVersion, false), {"-JD:\\rt"},
       "You should have JDK(JRE) 1.3.1 installed to deploy this package."},
      {"deep name", MakePackage(deep, kVersion + "-", true), {},
       "Bad file name in package: 'docs\\lpt1.txt'. 'lpt1.txt' is the name of a device."},
  };
  for (const Case& c : cases) {
    Save(w_.C("p.exe"), c.package);
    auto before = Snapshot(w_);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-xC:\\p.exe", "-tC:\\t"});
    Outcome o = Instcon(args, w_.C(""));
    EXPECT_EQ(o.code, 1) << c.what;
    EXPECT_EQ(o.out, "\n*** Error: " + c.message + "\n") << c.what;
    EXPECT_EQ(LoadText(w_.C("t/Uninst.log")), log) << c.what;
    EXPECT_EQ(Changes(before, Snapshot(w_)), "") << c.what;
  }
}

// Symbolic links planted in the target or the run-time home are never
// written or descended through: the package is refused and nothing outside
// (or inside) changes.
TEST_F(InstconTest, PlantedLinksAreRefused) {
  w_.InstalledJre();
  struct Case {
    const char* what;
    const char* link;    // below C:, planted before the run
    const char* leadsTo; // below C:
    std::vector<Rec> records;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"file", "t/a.txt", "outside/victim.txt", {{"FILE a.txt", BytesOf("evil")}},
       "Can not write through the link 'C:\\t\\a.txt'."},
      {"directory", "t/ln", "outside/dir", {{"FILE \"ln\\x.txt\"", BytesOf("evil")}},
       "Can not write through the link 'C:\\t\\ln'."},
      {"deep directory", "t/sub/ln", "outside/dir", {{"FILE \"SUB\\LN\\x\\y.txt\"", BytesOf("evil")}},
       "Can not write through the link 'C:\\t\\SUB\\LN'."},
      {"dangling log", "t/Uninst.log", "outside/new.log", {{"FILE a.txt", BytesOf("a")}},
       "Can not write through the link 'C:\\t\\Uninst.log'."},
      {"run-time home", "rt/bin", "outside/dir", {{"KOVFILE bin\\r.dll", BytesOf("evil")}},
       "Can not write through the link 'C:\\rt\\bin'."},
      {"kovini.ini's directory", "rt/bin", "outside/dir", {{"FILE a.txt", BytesOf("a")}},
       "Can not write through the link 'C:\\rt\\bin'."},
      {"packaged runtime", "rt/bin/JRE1.3.1", "outside/dir", {{"JRE \"lib\\rt.jar\"", BytesOf("evil")}},
       "Can not write through the link 'C:\\rt\\bin\\JRE1.3.1'."},
  };
  for (const Case& c : cases) {
    fs::remove_all(w_.C("t"));
    fs::remove_all(w_.C("rt"));
    fs::remove_all(w_.C("outside"));
    fs::create_directories(w_.C("outside/dir"));
    SaveText(w_.C("outside/victim.txt"), "victim");
    fs::create_directories(w_.C(c.link).parent_path());
    fs::create_symlink(w_.C(c.leadsTo), w_.C(c.link));
    Save(w_.C("p.exe"), MakePackage(c.records, kVersion, false));
    PlaceMarker(w_.Root() / "marker");
    auto before = Snapshot(w_);
    Outcome o = Instcon({"-xC:\\p.exe", "-tC:\\t", "-JC:\\rt"}, w_.C(""));
    EXPECT_EQ(o.code, 1) << c.what;
    EXPECT_EQ(o.out, "\n*** Error: " + c.message + "\n") << c.what;
    EXPECT_EQ(NewerThan(w_, w_.Root() / "marker"), "") << c.what;
    EXPECT_EQ(Changes(before, Snapshot(w_)), "") << c.what;
  }
}

// Where the uninstall log goes.
TEST_F(InstconTest, UninstallLogPlaces) {
  Bytes p = MakePackage({{"FILE a.txt", BytesOf("a")}}, kVersion + "-", false);
  Save(w_.C("p.exe"), p);
  ASSERT_EQ(Instcon({"-xC:\\p.exe", "-tC:\\t1", "-u"}, w_.C("")).code, 0);
  EXPECT_TRUE(fs::exists(w_.C("t1/a.txt")));
  EXPECT_FALSE(fs::exists(w_.C("t1/Uninst.log")));
  ASSERT_EQ(Instcon({"-xC:\\p.exe", "-tC:\\t2", "-ulog.txt"}, w_.C("")).code, 0);
  EXPECT_EQ(LoadText(w_.C("t2/log.txt")), "CREATED     C:\\t2\\a.txt\r\n");
  ASSERT_EQ(Instcon({"-xC:\\p.exe", "-tC:\\t3", "-uD:\\logs\\i.log", "-ufirst-wins.log"}, w_.C("")).code, 0);
  EXPECT_EQ(LoadText(w_.D("logs/i.log")), "CREATED     C:\\t3\\a.txt\r\n");
  EXPECT_FALSE(fs::exists(w_.C("t3/first-wins.log")));
}

// The temporary files the install leaves in a folder (none, when all went
// as it should).
std::vector<std::string> Leftovers(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().rfind("~dpl", 0) == 0) found.push_back(e.path().string());
  return found;
}

// A reinstall that fails in the middle of a file leaves that file as the
// earlier install left it, and the log lists the files of both installs.
TEST_F(InstconTest, FailedReinstallKeepsWhatWasInstalled) {
  const Bytes oldBig(100000, 'o'), newBig(100000, 'n');
  Bytes damaged = Packer::Encode(newBig);
  damaged.resize(damaged.size() / 2);
  struct Case {
    const char* what;
    Bytes package;
    std::int64_t diskLeft;  // bytes the disk takes before it is full; -1: no limit
    std::string message;
  };
  const std::vector<Case> cases = {
      {"damaged body",
       MakePackage({{"FILE a.txt", Packer::Encode(BytesOf("new a"))},
                    {"FILE d.txt", Packer::Encode(BytesOf("new d"))},
                    {"FILE big.bin", damaged},
                    {"FILE c.txt", Packer::Encode(BytesOf("new c"))}},
                   kVersion + "-", true, true),
       -1, "Unexpected end of compressed data in package. File: C:\\t\\big.bin."},
      {"full disk",
       MakePackage({{"FILE a.txt", BytesOf("new a")}, {"FILE d.txt", BytesOf("new d")}, {"FILE big.bin", newBig},
                    {"FILE c.txt", BytesOf("new c")}},
                   kVersion + "-", false),
       50000, "Can not write file: C:\\t\\big.bin. There is not enough space on the disk."},
  };
  const std::string oldLog =
      Lines({"CREATED     C:\\t\\a.txt", "CREATED     C:\\t\\big.bin", "CREATED     C:\\t\\c.txt"});
  for (const Case& c : cases) {
    fs::remove_all(w_.C("t"));
    Save(w_.C("p.exe"), MakePackage({{"FILE a.txt", BytesOf("old a")}, {"FILE big.bin", oldBig},
                                     {"FILE c.txt", BytesOf("old c")}},
                                    kVersion + "-", true));
    ASSERT_EQ(Instcon({"-xC:\\p.exe", "-tC:\\t"}, w_.C("")).code, 0) << c.what;
    ASSERT_EQ(LoadText(w_.C("t/Uninst.log")), oldLog);
    Save(w_.C("p.exe"), c.package);
    win32::SimulateDiskFullAfter(c.diskLeft);
    Outcome o = Instcon({"-xC:\\p.exe", "-tC:\\t"}, w_.C(""));
    win32::SimulateDiskFullAfter(-1);
    EXPECT_EQ(o.code, 1) << c.what;
    EXPECT_EQ(o.out, "\n*** Error: " + c.message + "\n") << c.what;
    EXPECT_EQ(Load(w_.C("t/big.bin")), oldBig) << c.what;
    EXPECT_EQ(LoadText(w_.C("t/c.txt")), "old c") << c.what;
    EXPECT_EQ(LoadText(w_.C("t/a.txt")), "new a") << c.what;
    EXPECT_EQ(LoadText(w_.C("t/d.txt")), "new d") << c.what;
    EXPECT_EQ(LoadText(w_.C("t/Uninst.log")), oldLog + "CREATED     C:\\t\\d.txt\r\n") << c.what;
    EXPECT_EQ(Leftovers(w_.C("t")), std::vector<std::string>{}) << c.what;
  }
}

// kovini.ini that cannot be written back is an error, and the log names
// none of the keys that never reached it.
TEST_F(InstconTest, KovIniThatCannotBeWritten) {
  w_.InstalledJre();
  const std::string ini = Ini({"KOV_Home = \"D:\\rt\"", "JRE_1.3.0_Home = \"D:\\old\""}) ;
  SaveText(w_.D("rt/bin/kovini.ini"), ini);
  Save(w_.C("p.exe"), MakePackage({{"FILE a.txt", BytesOf("a")}, {"KOVFILE \"bin\\r.dll\"", BytesOf("r")}},
                                  kVersion, false));
  // A handle that does not let the file be replaced.
  win32::HANDLE h = win32::CreateFileA(win32::WindowsPathOf(w_.D("rt/bin/kovini.ini").string()).c_str(), win32::GENERIC_READ,
                                       win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE, nullptr,
                                       win32::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, win32::INVALID_HANDLE_VALUE);
  Outcome o = Instcon({"-xC:\\p.exe", "-tC:\\t", "-JD:\\rt"}, w_.C(""));
  win32::CloseHandle(h);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "\n*** Error: Can not write file: D:\\rt\\bin\\kovini.ini. The file is in use. It is left as it was.\n");
  EXPECT_EQ(LoadText(w_.D("rt/bin/kovini.ini")), ini);
  EXPECT_EQ(LoadText(w_.C("t/Uninst.log")),
            Lines({"CREATED     C:\\t\\a.txt", "CREATED     D:\\rt\\bin\\r.dll"}));

  // Without the handle the same install keeps the file's other keys (it is
  // not on PATH, so only the -J directory leads to it).
  o = Instcon({"-xC:\\p.exe", "-tC:\\t", "-JD:\\rt"}, w_.C(""));
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_EQ(LoadText(w_.D("rt/bin/kovini.ini")),
            Ini({"JRE_1.3.1_Home = \"" + kJreDir + "\"", "KOV_Home = \"D:\\rt\"", "JRE_1.3.0_Home = \"D:\\old\""}));
}

// A kovini.ini that cannot be read is named, and never replaced by a new
// one.
TEST_F(InstconTest, DamagedKovIni) {
  w_.InstalledJre();
  const std::string damaged = Ini({"KOV_Home = \"C:\\kov\"", "JRE_1.3.1_Home = \"C:\\jre\"", "not a key line"});
  SaveText(w_.C("kov/bin/kovini.ini"), damaged);
  w_.path = "C:\\kov\\bin;C:\\WINDOWS\\system32";
  Save(w_.C("p.exe"), MakePackage({{"FILE a.txt", BytesOf("a")}, {"KOVFILE \"bin\\r.dll\"", BytesOf("r")}},
                                  kVersion, false));
  const std::string warning =
      "\n*** Warning: Can not read file: 'C:\\kov\\bin\\kovini.ini'. Its line 5 is not a section, key, comment or "
      "end line. It is left as it is.\n";
  Outcome o = Instcon({"-xC:\\p.exe", "-tC:\\t"}, w_.C(""));
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, warning + "\n*** Error: Use '-J<dir>' key to install new KOV run-time.\n");
  auto before = Snapshot(w_);
  o = Instcon({"-xC:\\p.exe", "-tC:\\t", "-JC:\\kov"}, w_.C(""));
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, warning +
                       "\n*** Error: Can not read file: 'C:\\kov\\bin\\kovini.ini'. Its line 5 is not a section, key, "
                       "comment or end line. It is left as it is.\n");
  EXPECT_EQ(LoadText(w_.C("kov/bin/kovini.ini")), damaged);
  // The files were installed before the configuration step; the log lists them.
  EXPECT_EQ(LoadText(w_.C("t/Uninst.log")),
            Lines({"CREATED     C:\\t\\a.txt", "CREATED     C:\\kov\\bin\\r.dll"}));
}

// Ctrl-C or the end of the session stops the install: the file being
// written keeps its old contents, and the log lists what was installed.
TEST_F(InstconTest, InterruptedInstall) {
  const Bytes oldBig(1 << 20, 'o'), newBig(64 << 20, 'n');
  for (int signal : {SIGINT, SIGTERM}) {
    fs::remove_all(w_.C("t"));
    Save(w_.C("p.exe"), MakePackage({{"FILE a.txt", BytesOf("old a")}, {"FILE big.bin", oldBig}}, kVersion + "-", false));
    ASSERT_EQ(Instcon({"-xC:\\p.exe", "-tC:\\t"}, w_.C("")).code, 0);
    const std::string oldLog = LoadText(w_.C("t/Uninst.log"));
    Save(w_.C("p.exe"), MakePackage({{"FILE d.txt", BytesOf("new d")}, {"FILE big.bin", newBig},
                                     {"FILE e.txt", BytesOf("new e")}},
                                    kVersion + "-", false));
    // The signal comes once the new big.bin is being written.
    std::atomic<bool> done{false};
    std::thread interrupter([&] {
      while (!done) {
        std::error_code gone;  // files come and go while the install runs
        for (const auto& e : fs::directory_iterator(w_.C("t"), gone))
          if (e.path().filename().string().rfind("~dpl", 0) == 0 && fs::file_size(e.path(), gone) > (1u << 20) &&
              !gone) {
            ::kill(::getpid(), signal);
            return;
          }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    Outcome o = Instcon({"-xC:\\p.exe", "-tC:\\t"}, w_.C(""));
    done = true;
    interrupter.join();
    EXPECT_EQ(o.code, 1) << signal;
    EXPECT_EQ(o.out, "\n*** Error: The install was stopped before its end.\n") << signal;
    EXPECT_EQ(Load(w_.C("t/big.bin")), oldBig) << signal;
    EXPECT_FALSE(fs::exists(w_.C("t/e.txt"))) << signal;
    EXPECT_EQ(LoadText(w_.C("t/Uninst.log")), oldLog + "CREATED     C:\\t\\d.txt\r\n") << signal;
    EXPECT_EQ(Leftovers(w_.C("t")), std::vector<std::string>{}) << signal;
  }
}

// A kill that cannot be handled, at any moment, never leaves a partly
// written file under the file's own name.
TEST_F(InstconTest, KilledInstall) {
  const Bytes oldBig(1 << 20, 'o'), newBig(16 << 20, 'n');
  for (const char* after : {"0.05", "0.2", "0.5"}) {
    fs::remove_all(w_.C("t"));
    Save(w_.C("p.exe"), MakePackage({{"FILE big.bin", oldBig}}, kVersion + "-", false));
    ASSERT_EQ(Instcon({"-xC:\\p.exe", "-tC:\\t"}, w_.C("")).code, 0);
    Save(w_.C("p.exe"), MakePackage({{"FILE d.txt", BytesOf("new d")}, {"FILE big.bin", newBig}}, kVersion + "-", false));
    Shell("cd " + Quote(w_.C("").string()) + " && " + w_.Command(INSTCON_EXE, {"-xC:\\p.exe", "-tC:\\t"}) +
          " >/dev/null 2>&1 & sleep " + after + "; kill -KILL $! 2>/dev/null; wait");
    Bytes now = Load(w_.C("t/big.bin"));
    EXPECT_TRUE(now == oldBig || now == newBig) << after << ": " << now.size() << " bytes";
  }
}

}  // namespace
