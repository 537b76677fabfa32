// Pkglist's own errors, exit codes, usage text and script details, run in
// this process in a temporary drive map; one run as a process of its own.
#include "deploy/pkglist/Pkglist.h"

#include "deploy/instcon/tests/KovWorld.h"

namespace {

using namespace kovworld;

class PkglistTest : public ::testing::Test {
protected:
  void SetUp() override { w_.Developer(); }
  Outcome Pkglist(const std::vector<std::string>& args, const std::string& cwd = "app") const {
    return w_.Call(Pkglist::Main, PKGLIST_EXE, args, w_.C(cwd));
  }
  World w_;
};

const std::string usage =
    "\nUsage:\n  Pkglist -[b d l R[-] ]f{f}\n"
    "  -b<file>     add installation .bat file to the package\n"
    "  -d<file>     destination file (default is 'ZirIzivuda.scr')\n"
    "  -f<file>     add file to the package\n"
    "  -J           include JIT to the package\n"
    "  -l           print log\n"
    "  -R           include JRE to the package\n"
    "  -R-          JRE-jess KOV\n\n";

// The program itself: its exit code, and its name in the usage text found
// through its own file.
TEST_F(PkglistTest, Process) {
  Outcome o = w_.Run(PKGLIST_EXE, {"-x"}, w_.C("app"));
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.out, usage);
}

TEST_F(PkglistTest, Usage) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {}, {"-l"}, {"app.exe"}, {"-fapp.exe", "-x"}, {"-f"}, {"-fapp.exe", "-b"}, {"-fapp.exe", "-d"},
           {"-fapp.exe", "-CJ="}, {"-fapp.exe", "-Rx"}}) {
    Outcome o = Pkglist(args);
    EXPECT_EQ(o.code, 2) << (args.empty() ? "" : args.back());
    EXPECT_EQ(o.out, usage);
  }
  EXPECT_FALSE(fs::exists(w_.C("app/ZirIzivuda.scr")));
}

// Each error: its message and exit code, and no script left behind.
TEST_F(PkglistTest, Errors) {
  w_.Fixture("other.exe", w_.C("app/other.exe"));
  w_.Fixture("idx5/kvrt2504.dll", w_.C("kov5/bin/kvrt2504.dll"));
  w_.Fixture("kawt2504.dll", w_.C("kov5/bin/kawt2504.dll"));
  SaveText(w_.C("kov5/bin/kovini.ini"), "# KOV Configuration File, ver.1.0\r\n[KOV]\r\nKOV_Home = \"C:\\kov5\\\"\r\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
    std::string path = "C:\\kov\\bin;C:\\WINDOWS\\system32";
  };
  std::vector<Case> cases = {
      {{"-f..\\x.exe"}, 1, "File must be placed in the current directory or its subdirectory: '..\\x.exe'."},
      {{"-fsub\\..\\..\\x.exe"}, 1,
       "File must be placed in the current directory or its subdirectory: 'sub\\..\\..\\x.exe'."},
      {{"-fC:\\app\\app.exe"}, 1,
       "File must be placed in the current directory or its subdirectory: 'C:\\app\\app.exe'."},
      {{"-fapp.exe", "-b\\setup.bat"}, 1,
       "File must be placed in the current directory or its subdirectory: '\\setup.bat'."},
      {{"-fapp.exe", "-R", "-R-"}, 1, "You can not use '-R' and '-R-' options together."},
      {{"-fapp.exe", "-R-", "-R"}, 1, "You can not use '-R' and '-R-' options together."},
      {{"-fapp.exe"}, 1, "Can not determine KOV home directory.", "C:\\WINDOWS\\system32"},
      {{"-fnothere.exe"}, 4, "Can not find file: 'nothere.exe'."},
      {{"-fplain.dll"}, 2, "No KOV-compiled executable files found."},
      // The file named last is analysed first: its stamp is the reference.
      {{"-fapp.exe", "-fother.exe"}, 3, "Different KOV versions detected in user files (C:\\app\\app.exe)."},
      {{"-fapp.exe"}, 3, "KOV DLL with bad version stamp found: 'C:\\kov5\\bin\\kvrt2504.dll'.",
       "C:\\kov5\\bin;C:\\WINDOWS\\system32"},
      {{"-fapp.exe", "-R"}, 1, "Can not find JRE 1.3.1."},
      {{"-fapp.exe", "-bnone.bat"}, 1, "Can not find file: 'none.bat'."},
  };
  for (const Case& c : cases) {
    w_.path = c.path;
    Outcome o = Pkglist(c.args);
    EXPECT_EQ(o.code, c.code) << c.message << "\n" << o.out;
    EXPECT_EQ(o.out, "\n*** Error: " + c.message + "\n");
    EXPECT_FALSE(fs::exists(w_.C("app/ZirIzivuda.scr"))) << c.message;
  }
}

// Details of the script: the first of repeated options wins, a product
// version below 0x102 brings no run-time DLLs, -R- marks the id, the trace.
TEST_F(PkglistTest, ScriptDetails) {
  w_.Fixture("old.exe", w_.C("app/old.exe"));
  Outcome o = Pkglist({"-fold.exe", "-dA.scr", "-dB.scr", "-J"});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_FALSE(fs::exists(w_.C("app/B.scr")));
  EXPECT_EQ(LoadText(w_.C("app/A.scr")),
            "%%% ----------- Product version: --------------------------------------\r\n"
            "VERSION = 16842756\r\n"
            "\r\n%%% ----------- Files: --------------------------------------------\r\n"
            "\"C:\\app\\old.exe\"    FILE       \"old.exe\"\r\n"
            "\"C:\\kov\\bin\\kvrt2504.dll\"    KOVFILE    \"bin\\kvrt2504.dll\" 38797316\r\n");

  o = Pkglist({"-ftool.exe", "-R-", "-l"}, "app/sub");
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NE(o.out.find(" Init(): KOV run-time directory found: 'C:\\kov\\bin'.\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(" getFilteredImport(): versionstamp found in C:\\app\\sub\\tool.exe :\n"
                       "                      Major = 592(dec);\n"
                       "                      Minor = 4(dec).\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find(" getFilteredImport(): skip external export: 'C:\\WINDOWS\\system32\\KERNEL32.dll'.\n"),
            std::string::npos);
  std::string script = LoadText(w_.C("app/sub/ZirIzivuda.scr"));
  EXPECT_NE(script.find("\r\nVERSION = 38797316-\r\n"), std::string::npos) << script;
  EXPECT_NE(script.find("\"C:\\app\\sub\\tool.exe\"    FILE       \"tool.exe\"\r\n"), std::string::npos) << script;

  // A folder whose name merely begins like the application's is outside it.
  w_.Fixture("util.dll", w_.C("application/util.dll"));
  w_.Fixture("tool.exe", w_.C("app/x/tool.exe"));
  w_.path = "C:\\kov\\bin;C:\\WINDOWS\\system32;C:\\application";
  o = Pkglist({"-fx\\tool.exe", "-dC:\\app\\x.scr"});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_EQ(LoadText(w_.C("app/x.scr")).find("application"), std::string::npos);
}

// A DLL is looked for beside the program that imports it before the
// search path, as Windows loads it; a 64-bit program's imports are not
// followed, and Pkglist says so.
TEST_F(PkglistTest, ImportsBesideTheProgramAnd64BitPrograms) {
  fs::remove(w_.C("app/util.dll"));
  w_.Fixture("app.exe", w_.C("app/sub/app.exe"));
  w_.Fixture("util.dll", w_.C("app/sub/util.dll"));
  Outcome o = Pkglist({"-fsub\\app.exe"});
  ASSERT_EQ(o.code, 0) << o.out;
  std::string script = LoadText(w_.C("app/ZirIzivuda.scr"));
  EXPECT_NE(script.find("\"C:\\app\\sub\\util.dll\"    FILE       \"sub\\util.dll\"\r\n"), std::string::npos) << script;

  Bytes wide = Load(w_.C("app/sub/app.exe"));
  std::uint32_t pe = wide[0x3C] | wide[0x3D] << 8 | wide[0x3E] << 16 | static_cast<std::uint32_t>(wide[0x3F]) << 24;
  wide[pe + 0x18] = 0x0B;  // the optional header's magic of a PE32+ image
  wide[pe + 0x19] = 0x02;
  Save(w_.C("app/wide.exe"), wide);
  o = Pkglist({"-fwide.exe"});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_EQ(o.out, "\n*** Warning: The imports of C:\\app\\wide.exe are not followed: it is a 64-bit program.\n");
  script = LoadText(w_.C("app/ZirIzivuda.scr"));
  EXPECT_NE(script.find("\"C:\\app\\wide.exe\"    FILE       \"wide.exe\"\r\n"), std::string::npos) << script;
  EXPECT_EQ(script.find("util.dll"), std::string::npos) << script;
}

}  // namespace
