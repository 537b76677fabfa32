// The wizard of the x86-64 Instwin under Wine, on a screen without display
// (Xvfb): runs driven by the test mode's scripts and checked from their
// transcripts, the installed trees, the shortcut helper's lines and
// screenshots.
#include <array>
#include <cstring>
#include <functional>
#include <sstream>

#include "deploy/instwin/Instwin.h"
#include "deploy/instwin/ProgressBar.h"
#include "deploy/instwin/TestHook.h"
#include "deploy/instwin/tests/SplashFixtures.h"
#include "deploy/instwin/tests/WineWorld.h"

#ifdef NC_WINDOWS_DIR

namespace {

using namespace wineworld;

const std::string kVersion = "38797316";  // product 0x250, Java 1.3.1
constexpr char kExit[] = "Exit Install Warning";

bool HaveDesktop() {
  return HaveWine() && !Display::Name().empty() && testsupport::HaveTool("import") &&
         testsupport::HaveTool("compare");
}

std::string Instwin() { return Program("x86_64", "instwin", "Instwin"); }

// A package whose head is the given program.
Bytes Package(const std::string& head, const std::vector<Rec>& records, const std::string& version = kVersion,
              bool compressed = false) {
  Bytes made = MakePackage(records, version, compressed);  // behind a 4-byte head
  Bytes p = Load(head);
  std::uint32_t at = static_cast<std::uint32_t>(p.size());
  p.insert(p.end(), made.begin() + 4, made.end() - 4);
  Put32(p, at);
  return p;
}

Bytes Helper() { return Load(Program("x86_64", "instwin", "LNKMAKER")); }

// The Java runtime 1.3.1 that the checks recognise, in a world's D:.
void PlaceJre(const WineWorld& w, const std::string& dir) {
  SizedFile(w.D(dir + "/lib/rt.jar"), 12098431);
  SizedFile(w.D(dir + "/bin/awt.dll"), 1003592);
  SizedFile(w.D(dir + "/bin/hotspot/jvm.dll"), 765952);
}

struct Transcript {
  int code = -1;
  std::vector<std::string> lines;
  std::vector<std::string> lnk;  // the shortcut helper's lines
  std::string wine;              // what Wine and the program printed

  std::string Text() const {
    std::string t;
    for (const std::string& l : lines) t += l + "\n";
    if (!wine.empty()) t += "(printed:)\n" + wine;
    return t;
  }
  // The ids of the pages in the order they were recorded.
  std::vector<int> Pages() const {
    std::vector<int> ids;
    for (const std::string& l : lines)
      if (l.rfind("page ", 0) == 0) ids.push_back(std::stoi(l.substr(5)));
    return ids;
  }
  // The pages up to the installation: the progress page of a small package
  // may close before it is recorded, so a last 106 is dropped.
  std::vector<int> PagesBeforeProgress() const {
    std::vector<int> ids = Pages();
    if (!ids.empty() && ids.back() == 106) ids.pop_back();
    return ids;
  }
  // The lines of the n-th record of page `id` (from 0), the page line first.
  std::vector<std::string> Page(int id, int n = 0) const {
    std::vector<std::string> out;
    std::string head = "page " + std::to_string(id) + " ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(head, 0) != 0 || n-- > 0) continue;
      out.push_back(lines[i]);
      for (++i; i < lines.size() && (lines[i].rfind("ctl ", 0) == 0 || lines[i].rfind("item ", 0) == 0); ++i)
        out.push_back(lines[i]);
      break;
    }
    return out;
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.rfind("box ", 0) == 0) out.push_back(l);
    return out;
  }
};

// Whether a line is the expected one, or the expected one followed by more
// (the place of a control).
bool Has(const std::vector<std::string>& lines, const std::string& expected) {
  for (const std::string& l : lines)
    if (l == expected || l.rfind(expected + " ", 0) == 0) return true;
  return false;
}

// The line of a control in a page's record.
std::string Ctl(const std::vector<std::string>& page, int id) {
  for (const std::string& l : page)
    if (l.rfind("ctl " + std::to_string(id) + " ", 0) == 0) return l;
  return "";
}

// The window rectangle of a page line.
struct Rect {
  int left, top, right, bottom;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};
// The rectangle at the end of a page or control line.
Rect RectOf(const std::string& line) {
  std::string rest = line.substr(line.rfind('"') + 2);
  Rect r{};
  std::istringstream(rest) >> r.left >> r.top >> r.right >> r.bottom;
  return r;
}

using splash::Put32At;

std::string TestHookQuoted(const std::string& text) { return TestHook::Quoted(text); }

// A world for the wizard: the test mode's files in its root, drawn on the
// test program's screen.
class WizardWorld : public WineWorld {
public:
  WizardWorld() {
    env = {{"DISPLAY", Display::Name()},
           {"INSTWIN_SCRIPT", "Z:" + (Root() / "script.txt").string()},
           {"INSTWIN_TRANSCRIPT", "Z:" + (Root() / "transcript.txt").string()},
           {"INSTWIN_LNKLOG", "Z:" + (Root() / "lnk.txt").string()}};
  }

  // Runs a package (a file of D:) with the script; `during` is called at
  // each `hold` line of the transcript, with that line's number.
  // `poll` is called at every look at the transcript while it runs.
  Transcript Run(const std::string& package, const std::string& script, const std::vector<std::string>& args = {},
                 const std::function<void(const Transcript&, std::size_t)>& during = nullptr,
                 const std::function<void(const Transcript&)>& poll = nullptr) {
    SaveText(Root() / "script.txt", script);
    fs::remove(Root() / "transcript.txt");
    fs::remove(Root() / "lnk.txt");
    Transcript t;
    // The limit only ends a hung run: Wine on a loaded machine may take
    // minutes over a whole installation.
    Background run(Command(D(package).string(), args, 300));
    std::size_t holds = 0;
    while (run.Running()) {
      if (poll) poll(Read());
      if (during) {
        t = Read();
        std::size_t seen = 0;
        for (std::size_t i = 0; i < t.lines.size(); ++i) {
          if (t.lines[i].rfind("hold ", 0) != 0 || seen++ < holds) continue;
          ++holds;
          during(t, i);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int code = run.Wait();
    t = Read();
    t.code = code;
    t.wine = Output();
    return t;
  }

  Transcript Read() const {
    Transcript t;
    for (std::string& l : testsupport::Lines(LoadText(Root() / "transcript.txt"))) t.lines.push_back(l);
    if (fs::exists(Root() / "lnk.txt"))
      for (std::string l : testsupport::Lines(LoadText(Root() / "lnk.txt"))) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        t.lnk.push_back(l);
      }
    return t;
  }

  // The screen now, as a PNG file.
  fs::path Screenshot(const std::string& name) const {
    fs::path shot = Root() / (name + ".png");
    Shell("import -display " + Display::Name() + " -window root " + Quote(shot.string()));
    return shot;
  }

  // Temporary files of the setup left in Wine's temporary folder.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> left;
    for (const auto& user : fs::directory_iterator(Prefix() / "drive_c" / "users"))
      if (fs::is_directory(user.path() / "Temp"))
        for (const auto& f : fs::directory_iterator(user.path() / "Temp"))
          if (f.path().filename().string().rfind("Dep", 0) == 0) left.push_back(f.path().string());
    return left;
  }
};

// Keeps a screenshot as a test artefact (in the test's working directory).
void KeepArtefact(const fs::path& shot, const std::string& name) {
  fs::create_directories("instwin-screens");
  fs::copy_file(shot, fs::path("instwin-screens") / (name + ".png"), fs::copy_options::overwrite_existing);
}

// The number of pixels that differ between a region of a screenshot and a
// picture file (ImageMagick's compare -metric AE); -1 when it fails.
long PixelsDiffering(const fs::path& shot, const Rect& r, const fs::path& picture) {
  fs::path crop = shot.parent_path() / "crop.png";
  Shell("convert " + Quote(shot.string()) + " -crop " + std::to_string(r.right - r.left) + "x" +
        std::to_string(r.bottom - r.top) + "+" + std::to_string(r.left) + "+" + std::to_string(r.top) +
        " +repage " + Quote(crop.string()));
  int code = 0;
  std::string out = Shell("compare -metric AE " + Quote(crop.string()) + " " + Quote(picture.string()) +
                              " null: 2>&1",
                          &code);
  if (code > 1) return -1;
  return std::atol(out.c_str());
}

#define NEED_DESKTOP() NC_NEED(HaveDesktop(), "wine, Xvfb and ImageMagick")

// The pages in order; Previous returns to the last page shown, where the
// licence's Yes is clicked again and the Java runtime list keeps its entry
// and selection; the list's placeholder is disabled, Next with it, until
// Browse adds a directory, and it is never kept; a double click acts as
// Next.
TEST(InstwinWizard, PagesInOrderAndPrevious) {
  NEED_DESKTOP();
  WizardWorld w;
  PlaceJre(w, "jre");
  Save(w.D("p.exe"), Package(Instwin(), {{"FILE \"bin\\App.exe\"", BytesOf("app")},
                                         {"FILE LICENSE314.TXT", BytesOf("The terms.\r\nMore terms.")},
                                         {"FILE LNKMAKER.exe", Helper()},
                                         {"KOVFILE \"bin\\kvio2504.dll\"", BytesOf("rt")}}));
  Transcript t = w.Run("p.exe", R"(dialog 105
click 1008
click 1
dialog 103
click 1019
click 1
dialog 109
expand D:\jre
click 1
dialog 110
click 3
dialog 103
click 3
dialog 105
click 1
dialog 103
dblclick 1018 0
dialog 110
text 1002 D:\t
text 1003 D:\rt
click 1
box Setup complete ok
)");
  ASSERT_EQ(t.code, 0) << t.Text();
  EXPECT_EQ(t.PagesBeforeProgress(), (std::vector<int>{102, 105, 103, 109, 103, 110, 103, 105, 103, 110})) << t.Text();
  // The licence: Next waits for Yes; shown again, Yes is clicked anew.
  std::vector<std::string> first = t.Page(105, 0), again = t.Page(105, 1);
  EXPECT_TRUE(Has(first, "ctl 1007 enabled=1 checked=0 \"The terms.\\r\\nMore terms.\"")) << t.Text();
  EXPECT_TRUE(Has(first, "ctl 1008 enabled=1 checked=0 \"Yes\"")) << t.Text();
  EXPECT_TRUE(Has(first, "ctl 1 enabled=0 checked=0 \"Next\"")) << t.Text();
  EXPECT_TRUE(Has(again, "ctl 1008 enabled=1 checked=1 \"Yes\"")) << t.Text();
  EXPECT_TRUE(Has(again, "ctl 1 enabled=1 checked=0 \"Next\"")) << t.Text();
  // The Java runtime page: no candidate, the placeholder disabled.
  std::vector<std::string> none = t.Page(103, 0);
  EXPECT_TRUE(Has(none, "ctl 1018 enabled=0 checked=0 \"\"")) << t.Text();
  EXPECT_TRUE(Has(none, "item 1018 0 \" Can not find JRE - 1.3.1\"")) << t.Text();
  EXPECT_TRUE(Has(none, "ctl 1 enabled=0 checked=0 \"Next\"")) << t.Text();
  EXPECT_TRUE(Has(none, "ctl 3 enabled=1 checked=0 \"Previous\"")) << t.Text();
  EXPECT_TRUE(Has(t.Page(109), "ctl 1015 enabled=1 checked=0 \"Please select JRE home directory:\"")) << t.Text();
  // After Browse, and each time the page comes back: the directory alone,
  // selected, Next enabled.
  for (int n = 1; n <= 3; ++n) {
    std::vector<std::string> page = t.Page(103, n);
    EXPECT_TRUE(Has(page, "ctl 1018 enabled=1 checked=0 \"\"")) << n << "\n" << t.Text();
    EXPECT_TRUE(Has(page, "item 1018 0 \"D:\\jre\\\" selected")) << n << "\n" << t.Text();
    EXPECT_TRUE(Has(page, "ctl 1014 enabled=1 checked=0 \"D:\\jre\\\"")) << n << "\n" << t.Text();
    EXPECT_TRUE(Has(page, "ctl 1 enabled=1 checked=0 \"Next\"")) << n << "\n" << t.Text();
    for (const std::string& l : page) EXPECT_EQ(l.find("Can not find JRE"), std::string::npos) << l;
  }
  // The folders page, its defaults and Previous enabled.
  std::vector<std::string> folders = t.Page(110);
  EXPECT_TRUE(Has(folders, "ctl 1002 enabled=1 checked=0 \"C:\\Program Files\\App\"")) << t.Text();
  EXPECT_TRUE(Has(folders, "ctl 1003 enabled=1 checked=0 \"C:\\Program Files\\KOV\"")) << t.Text();
  EXPECT_TRUE(Has(folders, "ctl 1025 enabled=1 checked=1 \"Update PATH\"")) << t.Text();
  EXPECT_TRUE(Has(folders, "ctl 1029 enabled=1 checked=1 \"Common profile\"")) << t.Text();
  EXPECT_TRUE(Has(folders, "ctl 1030 enabled=1 checked=0 \"App\"")) << t.Text();
  EXPECT_TRUE(Has(folders, "ctl 3 enabled=1 checked=0 \"Previous\"")) << t.Text();
  EXPECT_EQ(t.Boxes(), std::vector<std::string>{"box \"Setup complete\" \"The program is successfully installed.\" "
                                                "0x2000 -> ok"});
  EXPECT_EQ(t.lines.back(), "exit 0");
  // Installed, with the chosen Java runtime; PATH updated.
  EXPECT_EQ(LoadText(w.D("t/bin/App.exe")), "app");
  EXPECT_NE(LoadText(w.D("rt/bin/kovini.ini")).find("JRE_1.3.1_Home = \"D:\\jre\\\""), std::string::npos)
      << LoadText(w.D("rt/bin/kovini.ini"));
  std::string path = w.PathValue();
  EXPECT_TRUE(path.ends_with(";D:\\rt\\bin;")) << path;
  EXPECT_FALSE(fs::exists(w.D("t/LICENSE314.TXT")));
  EXPECT_EQ(w.TempFiles(), std::vector<std::string>{});
}

// Exit confirmed, the licence refused, Cancel while preparing and while
// installing, bad command lines, a damaged package: the boxes with their
// titles, texts and flags, the exit codes, no temporary file left.
TEST(InstwinWizard, ExitCancelAndFailures) {
  NEED_DESKTOP();
  WizardWorld w;
  std::vector<Rec> records = {{"FILE LICENSE314.TXT", BytesOf("Terms.")}, {"FILE \"bin\\App.exe\"", BytesOf("app")}};
  Save(w.D("p.exe"), Package(Instwin(), records, kVersion + "-"));
  const std::string exitBox = "box \"Exit Install Warning\" \"Are you sure you want to exit the install?\" 0x2034 -> ";
  const std::string licenseBox =
      "box \"License Agreement Warning\" \"If you do not accept the licensing terms you will not be allowed to continue "
      "with the install. Do you want to exit install?\" 0x2034 -> ";

  Transcript t = w.Run("p.exe", "dialog 105\nclick 2\nbox Exit Install Warning yes\n");
  EXPECT_EQ(t.code, 1) << t.Text();
  EXPECT_EQ(t.Boxes(), std::vector<std::string>{exitBox + "yes"}) << t.Text();
  EXPECT_EQ(t.lines.back(), "exit 1");

  t = w.Run("p.exe", "dialog 105\nclick 2\nclick 1009\nbox Exit Install Warning no\nbox License Agreement Warning yes\n");
  EXPECT_EQ(t.code, 1) << t.Text();
  EXPECT_EQ(t.Boxes(), (std::vector<std::string>{exitBox + "no", licenseBox + "yes"})) << t.Text();

  // The folders page's Exit, answered No, then Yes.
  t = w.Run("p.exe", "dialog 105\nclick 1008\nclick 1\ndialog 110\nclick 2\nclick 2\n"
                     "box Exit Install Warning no\nbox Exit Install Warning yes\n");
  EXPECT_EQ(t.code, 1) << t.Text();
  EXPECT_EQ(t.Boxes(), (std::vector<std::string>{exitBox + "no", exitBox + "yes"})) << t.Text();

  t = w.Run("p.exe", "dialog 102\nclick 2\n");
  EXPECT_EQ(t.code, 1) << t.Text();
  EXPECT_EQ(t.Pages(), std::vector<int>{102}) << t.Text();
  EXPECT_EQ(t.Boxes(), std::vector<std::string>{});
  EXPECT_EQ(w.TempFiles(), std::vector<std::string>{});

  // Bad command lines: the usage box, from the preparing thread.
  for (std::vector<std::string> args : {std::vector<std::string>{"-q"}, {"-x"}, {"-uu"}, {"plain"}}) {
    t = w.Run("p.exe", "box Usage ok\n", args);
    EXPECT_EQ(t.code, 2) << args[0] << "\n" << t.Text();
    ASSERT_EQ(t.Boxes().size(), 1u) << args[0] << "\n" << t.Text();
    EXPECT_EQ(t.Boxes()[0],
              "box \"Usage\" \"Usage:\\n   p -[ux]\\n-u           \\t\\tdon't create uninstall log\\n"
              "-x<filename> \\textract file name ('p' is default)\" 0x2000 -> ok")
        << args[0];
  }

  // A damaged package: its second record runs past the end.  The licence
  // taken out before goes too.
  Bytes damaged = Package(Instwin(), records, kVersion + "-");
  std::size_t second = Load(Instwin()).size() + 4 + std::strlen("FILE LICENSE314.TXT") + 1 + 6;
  Put32At(damaged, second, 0x7FFFFF00u);
  Save(w.D("damaged.exe"), damaged);
  t = w.Run("damaged.exe", "box Error! ok\n");
  EXPECT_EQ(t.code, 1) << t.Text();
  ASSERT_EQ(t.Boxes().size(), 1u) << t.Text();
  EXPECT_EQ(t.Boxes()[0].rfind("box \"Error!\" \"", 0), 0u) << t.Text();
  EXPECT_NE(t.Boxes()[0].find("\" 0x2010 -> ok"), std::string::npos) << t.Text();
  EXPECT_EQ(w.TempFiles(), std::vector<std::string>{});

  // A directory that holds no Java runtime of the package's version.
  fs::create_directories(w.D("notjre/lib"));
  Save(w.D("q.exe"), Package(Instwin(), {{"FILE \"bin\\App.exe\"", BytesOf("app")}}));
  t = w.Run("q.exe", "dialog 103\nclick 1019\nclick 1\nclick 2\ndialog 109\nexpand D:\\notjre\nclick 1\n"
                     "box Incorrect JRE directory ok\nbox Exit Install Warning yes\n");
  EXPECT_EQ(t.code, 1) << t.Text();
  EXPECT_EQ(t.Boxes(), (std::vector<std::string>{"box \"Incorrect JRE directory\" \"No JDK(JRE)1.3.1 found in directory "
                                                 "D:\\notjre\\jre.\" 0x2010 -> ok",
                                                 exitBox + "yes"}))
      << t.Text();

  // Cancel while installing: the files written stay, the log lists exactly
  // them, complete.
  std::vector<Rec> many = {{"FILE \"bin\\App.exe\"", BytesOf("app")}};
  for (int i = 0; i < 800; ++i)
    many.push_back({"FILE \"data\\f" + std::to_string(i) + ".txt\"", Bytes(300, static_cast<std::uint8_t>(i))});
  Save(w.D("many.exe"), Package(Instwin(), many, kVersion + "-"));
  t = w.Run("many.exe", "dialog 110\ntext 1002 D:\\m\nclick 1\ndialog 106\nclick 2\nbox Install cancelled ok\n");
  EXPECT_EQ(t.code, 1) << t.Text();
  EXPECT_EQ(t.Boxes(), std::vector<std::string>{"box \"Install cancelled\" \"The install was stopped before its end. The "
                                                "files installed so far stay installed.\" 0x2000 -> ok"})
      << t.Text();
  std::string log = LoadText(w.D("m/Uninst.log"));
  std::size_t listed = 0;
  for (const std::string& line : testsupport::Lines(log)) {
    // The install log lists each file written as CREATED or REPLACED.
    if (line.rfind("CREATED ", 0) != 0 && line.rfind("REPLACED ", 0) != 0) continue;
    ++listed;
  }
  std::size_t written = 0;
  for (const auto& f : fs::recursive_directory_iterator(w.D("m")))
    if (f.is_regular_file() && f.path().filename() != "Uninst.log") {
      ++written;
      if (f.path().filename() != "App.exe") {
        EXPECT_EQ(fs::file_size(f.path()), 300u) << f.path();
      }
    }
  EXPECT_EQ(listed, written) << log;
  EXPECT_LT(written, many.size()) << "the install was not cancelled";
}

// An installed run-time found through kovini.ini and a Java runtime named
// there: the folders page is the only one, without Previous; the run-time
// home cannot change and PATH is left alone, SayPaths saying what to do.
// A shortcut name with a character Windows forbids is refused; the helper
// makes the personal profile's shortcuts, the Desktop's first, and goes.
TEST(InstwinWizard, FixedRunTimeHomeAndShortcuts) {
  NEED_DESKTOP();
  WizardWorld w;
  PlaceJre(w, "jre");
  fs::create_directories(w.D("kov/bin"));
  SaveText(w.D("ini/kovini.ini"), "# KOV Configuration File, ver.1.0\r\n[KOV]\r\nKOV_Home = \"D:\\kov\"\r\n"
                                  "JRE_1.3.1_Home = \"D:\\jre\"\r\n.\r\n");
  w.env.emplace_back("WINEPATH", "D:\\ini");
  std::string before = w.PathValue();
  Save(w.D("p.exe"), Package(Instwin(), {{"FILE \"bin\\App.exe\"", BytesOf("app")},
                                         {"FILE LNKMAKER.exe", Helper()},
                                         {"KOVFILE \"bin\\kvio2504.dll\"", BytesOf("rt")}}));
  Transcript t = w.Run("p.exe", "dialog 110\ntext 1030 My \"App\"\nclick 1\nclick 1028\ntext 1030 My App\n"
                                "text 1002 D:\\t\nclick 1\nbox Incorrect directory ok\nbox Installation complete ok\n");
  ASSERT_EQ(t.code, 0) << t.Text();
  EXPECT_EQ(t.PagesBeforeProgress(), (std::vector<int>{102, 110, 110})) << t.Text();
  std::vector<std::string> page = t.Page(110);
  EXPECT_TRUE(Has(page, "ctl 3 enabled=0 checked=0 \"Previous\"")) << t.Text();
  EXPECT_TRUE(Has(page, "ctl 1003 enabled=0 checked=0 \"D:\\kov\"")) << t.Text();
  EXPECT_TRUE(Has(page, "ctl 1005 enabled=0 checked=0 \"Restore default location\"")) << t.Text();
  EXPECT_TRUE(Has(page, "ctl 1020 enabled=0 checked=0 \"Browse...\"")) << t.Text();
  EXPECT_TRUE(Has(page, "ctl 1025 enabled=0 checked=0 \"Update PATH\"")) << t.Text();
  EXPECT_EQ(t.Boxes(),
            (std::vector<std::string>{"box \"Incorrect directory\" " + TestHookQuoted(Instwin::kBadShortcutName) +
                                          " 0x2010 -> ok",
                                      "box \"Installation complete\" \"Please, add 'D:\\kov\\bin' to PATH.\" 0x2000 -> ok"}))
      << t.Text();
  EXPECT_EQ(t.lnk, (std::vector<std::string>{"\"3\" \"My App.lnk\" \"D:\\t\\bin\\App.exe\"",
                                             "\"4\" \"My App.lnk\" \"D:\\t\\bin\\App.exe\""}));
  EXPECT_FALSE(fs::exists(w.D("t/LNKMAKER.exe")));
  EXPECT_EQ(w.PathValue(), before);
  EXPECT_NE(LoadText(w.D("t/Uninst.log")).find("LNKMAKER.exe"), std::string::npos);

  // Both boxes cleared: the helper is not run, and still goes.
  t = w.Run("p.exe", "dialog 110\nclick 1026\nclick 1027\ntext 1002 D:\\t2\nclick 1\nbox Installation complete ok\n");
  ASSERT_EQ(t.code, 0) << t.Text();
  EXPECT_EQ(t.lnk, std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(w.D("t2/LNKMAKER.exe")));
  EXPECT_TRUE(fs::exists(w.D("t2/bin/App.exe")));
}

// The tree, Uninst.log and kovini.ini that the wizard installs equal
// Instcon's for the same package (without the members only the wizard
// reads) and folders; the helper makes the common profile's shortcuts.
TEST(InstwinWizard, InstallsWhatInstconInstalls) {
  NEED_DESKTOP();
  Bytes big(70000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>((i * 7919) >> 5);
  std::vector<Rec> records = {{"FILE \"bin\\App.exe\"", BytesOf("app")},
                              {"FILE \"docs\\big.bin\"", big},
                              {"FILE LNKMAKER.exe", Helper()},
                              {"KOVFILE \"bin\\kvio2504.dll\"", BytesOf("rt")}};
  WineWorld console;
  WizardWorld windowed;
  for (const WineWorld* w : {static_cast<const WineWorld*>(&console), static_cast<const WineWorld*>(&windowed)}) {
    PlaceJre(*w, "jre");
    w->Import("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.3]\r\n"
              "\"JavaHome\"=\"D:\\\\jre\"\r\n");
  }
  Save(console.D("p.exe"), Package(Program("x86_64", "instcon", "Instcon"), records, kVersion, true));
  Save(windowed.D("p.exe"), Package(Instwin(), records, kVersion, true));
  Outcome a = console.Run(Program("x86_64", "instcon", "Instcon"), {"-xD:\\p.exe", "-tD:\\t", "-JD:\\rt"});
  ASSERT_EQ(a.code, 0) << a.out;
  Transcript t = windowed.Run("p.exe", "dialog 103\nclick 1\n"
                                       "dialog 110\ntext 1002 D:\\t\ntext 1003 D:\\rt\nclick 1\n"
                                       "box Setup complete ok\n");
  ASSERT_EQ(t.code, 0) << t.Text();
  EXPECT_TRUE(Has(t.Page(103), "item 1018 0 \"D:\\jre\" selected")) << t.Text();
  EXPECT_EQ(DiffTrees(console.D(""), windowed.D(""), {"p.exe", "LNKMAKER.exe"}), "");
  EXPECT_TRUE(fs::exists(console.D("t/LNKMAKER.exe")));
  EXPECT_FALSE(fs::exists(windowed.D("t/LNKMAKER.exe")));
  EXPECT_EQ(t.lnk, (std::vector<std::string>{"\"1\" \"App.lnk\" \"D:\\t\\bin\\App.exe\"",
                                             "\"2\" \"App.lnk\" \"D:\\t\\bin\\App.exe\""}));
}

// The folder browser with D: on a fixture tree: it opens along the initial
// path, a missing folder stops at its parent, drives A: and B: never
// appear, collapsing and expanding reads a folder anew, Cancel keeps the
// caller's path and OK gives the selected one.
TEST(InstwinWizard, FolderBrowser) {
  NEED_DESKTOP();
  WizardWorld w;
  for (const char* dir : {"A/B/C", "A/X", "Y", "floppy_a", "floppy_b"}) fs::create_directories(w.D(dir));
  fs::create_symlink(w.D("floppy_a"), w.Prefix() / "dosdevices" / "a:");
  fs::create_symlink(w.D("floppy_b"), w.Prefix() / "dosdevices" / "b:");
  Save(w.D("p.exe"), Package(Instwin(), {{"FILE \"docs\\a.txt\"", BytesOf("a")}}, kVersion + "-"));
  Transcript t = w.Run(
      "p.exe",
      "dialog 110\ntext 1002 D:\\A\\B\nclick 1019\ntext 1002 D:\\A\\Q\\R\nclick 1019\nclick 2\n"
      "dialog 109\nhold 1000\ncollapse D:\\A\nexpand D:\\A\nhold 0\nclick 2\n"
      "dialog 109\nclick 1\nbox Exit Install Warning yes\n",
      {}, [&](const Transcript&, std::size_t) { fs::create_directories(w.D("A/New")); });
  EXPECT_EQ(t.code, 1) << t.Text();
  EXPECT_EQ(t.Pages(), (std::vector<int>{102, 110, 109, 109, 109, 110, 109, 110})) << t.Text();
  std::vector<std::string> opened = t.Page(109, 0);
  std::vector<std::string> items;
  for (const std::string& l : opened)
    if (l.rfind("item ", 0) == 0) items.push_back(l);
  EXPECT_EQ(items, (std::vector<std::string>{"item 1017 0 \"C:\\\"", "item 1017 1 \"D:\\\" expanded",
                                             "item 1017 2 \"D:\\A\" expanded", "item 1017 3 \"D:\\A\\B\" expanded selected",
                                             "item 1017 4 \"D:\\A\\B\\C\"", "item 1017 5 \"D:\\A\\X\"",
                                             "item 1017 6 \"D:\\floppy_a\"", "item 1017 7 \"D:\\floppy_b\"",
                                             "item 1017 8 \"D:\\Y\"", "item 1017 9 \"Z:\\\""}))
      << t.Text();
  EXPECT_TRUE(Has(opened, "ctl 1014 enabled=1 checked=0 \"D:\\A\\B\\\"")) << t.Text();
  EXPECT_TRUE(Has(opened, "ctl 1015 enabled=1 checked=0 \"Where woild you like to install?\"")) << t.Text();
  EXPECT_EQ(Ctl(opened, 3), "") << "the third button is removed";
  // Collapsed and expanded again: the new folder is there.
  EXPECT_TRUE(Has(t.Page(109, 2), "item 1017 3 \"D:\\A\\B\"")) << t.Text();
  EXPECT_TRUE(Has(t.Page(109, 2), "item 1017 4 \"D:\\A\\New\"")) << t.Text();
  // Cancel: the edit keeps its path.
  EXPECT_TRUE(Has(t.Page(110, 1), "ctl 1002 enabled=1 checked=0 \"D:\\A\\B\"")) << t.Text();
  // A missing folder: the browser stops at its parent; OK gives it.
  std::vector<std::string> missing = t.Page(109, 3);
  EXPECT_TRUE(Has(missing, "item 1017 2 \"D:\\A\" expanded selected")) << t.Text();
  EXPECT_TRUE(Has(missing, "ctl 1014 enabled=1 checked=0 \"D:\\A\\\"")) << t.Text();
  EXPECT_TRUE(Has(t.Page(110, 2), "ctl 1002 enabled=1 checked=0 \"D:\\A\\\"")) << t.Text();
}

// The splash pictures ImageMagick writes are shown as they are: the screen
// at the splash's place equals the file's pixels.
TEST(InstwinWizard, SplashPicturesShownAsTheirFiles) {
  NEED_DESKTOP();
  NC_NEED(splash::Have(), "convert (ImageMagick) for the splash pictures");
  WizardWorld w;
  for (const auto& [name, bytes] : splash::Shown()) {
    Save(w.D(name + ".exe"), Package(Instwin(), {{"FILE \"docs\\a.txt\"", BytesOf("a")}, {"FILE SPLASH314.BMP", bytes}},
                                     kVersion + "-"));
    fs::path picture = w.Root() / (name + ".bmp");
    Save(picture, bytes);
    long differing = -2;
    Rect at{};
    Transcript t = w.Run(name + ".exe", "dialog 104\nhold 2500\ndialog 110\nclick 2\nbox Exit Install Warning yes\n", {},
                         [&](const Transcript& now, std::size_t) {
                           at = RectOf(now.Page(104)[0]);
                           fs::path shot = w.Screenshot("splash-" + name);
                           differing = PixelsDiffering(shot, at, picture);
                           KeepArtefact(shot, "splash-" + name);
                         });
    EXPECT_EQ(t.code, 1) << name << "\n" << t.Text();
    auto height = static_cast<std::int32_t>(splash::Get32At(bytes, 22));
    EXPECT_EQ(at.Width(), static_cast<int>(splash::Get32At(bytes, 18))) << name;
    EXPECT_EQ(at.Height(), height < 0 ? -height : height) << name;
    EXPECT_EQ(differing, 0) << name;
  }
}

// Pictures the setup refuses show no splash, and nothing fails; without
// its picture the install's progress dialog stands alone, centred.
TEST(InstwinWizard, SplashPicturesRefused) {
  NEED_DESKTOP();
  NC_NEED(splash::Have(), "convert (ImageMagick) for the splash pictures");
  WizardWorld w;
  const std::vector<std::string> tried = {"bits2", "rle16", "rle8", "truncated", "taller than its pixels", "huge",
                                          "size past the file"};
  int n = 0;
  for (const auto& [name, bytes] : splash::Refused()) {
    if (std::find(tried.begin(), tried.end(), name) == tried.end()) continue;
    std::string file = "r" + std::to_string(n++) + ".exe";
    // The install run's package is large enough for its progress dialog to
    // be seen.
    std::vector<Rec> records = {{"FILE SPLASH314.BMP", bytes}};
    for (int i = 0; i < (n == 1 ? 300 : 1); ++i)
      records.push_back({"FILE \"docs\\a" + std::to_string(i) + ".txt\"", BytesOf("a")});
    Save(w.D(file), Package(Instwin(), records, kVersion + "-"));
    std::string script = n == 1 ? "dialog 110\ntext 1002 D:\\t\nclick 1\nbox Setup complete ok\n"
                                : "dialog 110\nclick 2\nbox Exit Install Warning yes\n";
    Transcript t = w.Run(file, script);
    EXPECT_EQ(t.code, n == 1 ? 0 : 1) << name << "\n" << t.Text();
    std::vector<int> pages = t.Pages();
    EXPECT_EQ(std::count(pages.begin(), pages.end(), 104), 0) << name << "\n" << t.Text();
    if (n == 1) {
      ASSERT_FALSE(t.Page(106).empty()) << t.Text();
      Rect r = RectOf(t.Page(106)[0]);
      EXPECT_EQ((Instwin::Point{r.left, r.top}), Instwin::Centred(kScreenWidth, kScreenHeight, r.Width(), r.Height()));
    }
  }
  EXPECT_EQ(w.TempFiles(), std::vector<std::string>{});
}

// The progress bar during an install: its fill and frame on the screen
// match the percent label of that moment; the splash lasts about three
// seconds; the windows stand where the placement rules put them.
TEST(InstwinWizard, ProgressBarAndPlacement) {
  NEED_DESKTOP();
  NC_NEED(splash::Have(), "convert (ImageMagick) for the splash pictures");
  std::vector<Rec> records = {{"FILE SPLASH314.BMP", splash::File("bits24.bmp")}};
  // Enough records for the install to last a second or more.
  for (int i = 0; i < 1500; ++i)
    records.push_back({"FILE \"data\\f" + std::to_string(i) + ".txt\"", Bytes(100, static_cast<std::uint8_t>(i))});
  using Clock = std::chrono::steady_clock;
  Clock::time_point splashSeen{}, folderSeen{};
  std::string percent, fileName;
  std::vector<std::uint8_t> bar;
  Rect barAt{};
  Transcript t;
  // The screenshot is taken a moment after the install's page appears.  A
  // loaded machine may not have begun the first file by then (the page
  // names no file yet): the run is repeated in a fresh world, waiting longer.
  for (int wait : {400, 2000, 5000}) {
    WizardWorld w;
    Save(w.D("big.exe"), Package(Instwin(), records, kVersion + "-"));
    splashSeen = folderSeen = Clock::time_point{};
    percent.clear();
    fileName.clear();
    bar.clear();
    barAt = Rect{};
    int holds = 0;
    t = w.Run(
        "big.exe", "dialog 110\ntext 1002 D:\\big\nclick 1\ndialog 106\nwait " + std::to_string(wait) +
                       "\nhold 2500\nbox Setup complete ok\n", {},
        [&](const Transcript& now, std::size_t line) {
          if (++holds != 1) return;
          fs::path shot = w.Screenshot("progress");
          KeepArtefact(shot, "progress");
          // The record just before the hold: the dialog as the screen shows it.
          std::size_t page = line;
          while (page > 0 && now.lines[page].rfind("page ", 0) != 0) --page;
          std::vector<std::string> record(now.lines.begin() + static_cast<std::ptrdiff_t>(page),
                                          now.lines.begin() + static_cast<std::ptrdiff_t>(line));
          std::string label = Ctl(record, 1020);
          percent = label.substr(label.find('"') + 1, label.find('"', label.find('"') + 1) - label.find('"') - 1);
          std::string name = Ctl(record, 1022);
          fileName = name.substr(name.find('"') + 1, name.rfind('"') - name.find('"') - 1);
          barAt = RectOf(Ctl(record, 1021));
          fs::path raw = w.Root() / "bar.rgb";
          Shell("convert " + Quote(shot.string()) + " -crop " + std::to_string(barAt.Width()) + "x" +
                std::to_string(barAt.Height()) + "+" + std::to_string(barAt.left) + "+" + std::to_string(barAt.top) +
                " +repage -depth 8 rgb:" + Quote(raw.string()));
          bar = Load(raw);
        },
        [&](const Transcript& now) {
          std::vector<int> pages = now.Pages();
          if (splashSeen == Clock::time_point{} && !pages.empty() && pages.back() == 104) splashSeen = Clock::now();
          if (folderSeen == Clock::time_point{} && !pages.empty() && pages.back() == 110) folderSeen = Clock::now();
        });
    if (t.code != 0 || !fileName.empty()) break;
  }
  ASSERT_EQ(t.code, 0) << t.Text();
  EXPECT_EQ(t.Pages(), (std::vector<int>{102, 104, 110, 104, 106, 106})) << t.Text();

  // The bar: a grey frame along the top and the left; blue up to
  // p * width / 100, white after it.
  ASSERT_EQ(percent.size() >= 4 && percent.ends_with("%  "), true) << percent << "\n" << t.Text();
  unsigned p = static_cast<unsigned>(std::stoi(percent));
  EXPECT_LT(p, 100u) << "the install ended before the screenshot\n" << t.Text();
  EXPECT_EQ(fileName.rfind("D:\\big\\data\\f", 0), 0u) << fileName;
  int width = barAt.Width(), height = barAt.Height();
  ASSERT_EQ(bar.size(), static_cast<std::size_t>(3 * width * height));
  auto rgb = [&](int x, int y) {
    std::size_t at = 3 * static_cast<std::size_t>(y * width + x);
    return std::array<int, 3>{bar[at], bar[at + 1], bar[at + 2]};
  };
  const std::array<int, 3> grey{0x55, 0x55, 0x55}, blue{0x00, 0x33, 0xFF}, white{0xFF, 0xFF, 0xFF};
  int fill = ProgressBar::FillEnd(p, width);
  for (int x = 0; x < width; ++x) EXPECT_EQ(rgb(x, 0), grey) << "top frame at " << x;
  for (int y = 0; y < height; ++y) EXPECT_EQ(rgb(0, y), grey) << "left frame at " << y;
  for (int x = 1; x < width; ++x) EXPECT_EQ(rgb(x, height / 2), x < fill ? blue : white) << x << " of " << width;

  // About three seconds of splash, from its record to the next page's.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(folderSeen - splashSeen).count();
  EXPECT_GT(ms, 2400);
  EXPECT_LT(ms, 5000);

  // Where the windows stand: centred alone, the install's pair by its rule.
  for (int id : {102, 110}) {
    Rect r = RectOf(t.Page(id)[0]);
    EXPECT_EQ((Instwin::Point{r.left, r.top}), Instwin::Centred(kScreenWidth, kScreenHeight, r.Width(), r.Height()))
        << id;
  }
  Rect splashAt = RectOf(t.Page(104, 1)[0]), progress = RectOf(t.Page(106)[0]);
  Instwin::Pair pair = Instwin::PlacedPair(kScreenWidth, kScreenHeight, splashAt.Width(), splashAt.Height(),
                                           progress.Width(), progress.Height());
  EXPECT_EQ((Instwin::Point{splashAt.left, splashAt.top}), pair.first);
  EXPECT_EQ((Instwin::Point{progress.left, progress.top}), pair.second);
  Rect startAt = RectOf(t.Page(104, 0)[0]);
  EXPECT_EQ((Instwin::Point{startAt.left, startAt.top}),
            Instwin::Centred(kScreenWidth, kScreenHeight, startAt.Width(), startAt.Height()));
}

// One run driven as a person would: xdotool clicks at the controls' places
// (from the transcript of a run whose script is empty) and types into the
// edits.  It reaches the tree a scripted run reaches; the screenshots of its
// pages are kept.
TEST(InstwinWizard, DrivenByXdotool) {
  NEED_DESKTOP();
  NC_NEED(testsupport::HaveTool("xdotool"), "xdotool");
  std::vector<Rec> records = {{"FILE \"bin\\App.exe\"", BytesOf("app")},
                              {"FILE LICENSE314.TXT", BytesOf("Terms.")},
                              {"FILE LNKMAKER.exe", Helper()},
                              {"KOVFILE \"bin\\kvio2504.dll\"", BytesOf("rt")}};
  WizardWorld scripted, clicked;
  for (WizardWorld* w : {&scripted, &clicked}) {
    PlaceJre(*w, "jre");
    w->Import("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.3]\r\n"
              "\"JavaHome\"=\"D:\\\\jre\"\r\n");
    Save(w->D("p.exe"), Package(Instwin(), records));
  }
  Transcript s = scripted.Run("p.exe", "dialog 105\nclick 1008\nclick 1\ndialog 103\nclick 1\n"
                                       "dialog 110\ntext 1002 D:\\t\ntext 1003 D:\\rt\nclick 1\n"
                                       "box Setup complete ok\n");
  ASSERT_EQ(s.code, 0) << s.Text();

  const std::string xdo = "xdotool";
  const std::string display = "DISPLAY=" + Display::Name() + " ";
  auto click = [&](const std::vector<std::string>& page, int id) {
    Rect r = RectOf(Ctl(page, id));
    Shell(display + xdo + " mousemove " + std::to_string((r.left + r.right) / 2) + " " +
          std::to_string((r.top + r.bottom) / 2) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  };
  auto type = [&](const std::vector<std::string>& page, int id, const std::string& text) {
    click(page, id);
    Shell(display + xdo + " key End shift+Home BackSpace");
    Shell(display + xdo + " type --delay 30 " + Quote(text));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  };
  std::size_t handled = 0;
  int presses = 0;
  auto lastPress = std::chrono::steady_clock::now();
  auto handledAt = std::chrono::steady_clock::now();
  Transcript t = clicked.Run("p.exe", "# driven from outside\n", {}, nullptr, [&](const Transcript& now) {
    std::vector<int> pages = now.Pages();
    // A click or key that a busy machine lost leaves the page standing:
    // after a while the page is handled again (each step is idempotent).
    if (handled > 0 && handled == pages.size() && pages.back() != 106 && now.lnk.empty() &&
        std::chrono::steady_clock::now() - handledAt > std::chrono::seconds(20))
      --handled;
    if (handled < pages.size()) {
      handledAt = std::chrono::steady_clock::now();
      int id = pages[handled];
      std::vector<std::string> page = now.Page(id, static_cast<int>(std::count(pages.begin(), pages.begin() +
                                                                               static_cast<std::ptrdiff_t>(handled),
                                                                               id)));
      ++handled;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      KeepArtefact(clicked.Screenshot("page"), "xdotool-" + std::to_string(handled) + "-" + std::to_string(id));
      if (id == 105) {
        click(page, 1008);
        click(page, 1);
      } else if (id == 103) {
        click(page, 1);
      } else if (id == 110) {
        type(page, 1002, "D:\\t");
        type(page, 1003, "D:\\rt");
        KeepArtefact(clicked.Screenshot("page"), "xdotool-" + std::to_string(handled) + "-110-typed");
        click(page, 1);
      }
    }
    // The final box: its OK has the focus.  Return is pressed until the
    // program ends (the box may come a moment after the shortcuts).
    if (now.lnk.size() == 2 && fs::exists(clicked.D("rt/bin/kovini.ini"))) {
      auto since = std::chrono::steady_clock::now() - lastPress;
      if (since > std::chrono::milliseconds(2000)) {
        if (presses++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        KeepArtefact(clicked.Screenshot("page"), "xdotool-final-box");
        // Without a window manager the box may come up without the focus.
        Shell(display + xdo + " search --name 'Setup complete' windowfocus --sync %1 >/dev/null 2>&1");
        Shell(display + xdo + " key Return");
        lastPress = std::chrono::steady_clock::now();
      }
    }
  });
  ASSERT_EQ(t.code, 0) << t.Text();
  // (The progress dialog of so small a package may end before it is seen.)
  std::vector<int> pages = t.Pages();
  EXPECT_EQ(std::vector<int>(pages.begin(), pages.begin() + std::min<std::ptrdiff_t>(4, std::ssize(pages))),
            (std::vector<int>{102, 105, 103, 110}))
      << t.Text();
  EXPECT_EQ(t.Boxes(), std::vector<std::string>{"box \"Setup complete\" \"The program is successfully installed.\" "
                                                "0x2000 -> ok"});
  EXPECT_EQ(DiffTrees(scripted.D(""), clicked.D("")), "");
  EXPECT_EQ(t.lnk, s.lnk);
}

}  // namespace

#endif
