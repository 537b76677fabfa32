// The wizard's rules that need no window, the splash picture's reading and
// the test mode's script.  The windows themselves are tested under Wine
// (InstwinWizard_test.cpp).
#include <gtest/gtest.h>

#include "deploy/common/DepIO.h"
#include "deploy/instwin/BmpFile.h"
#include "deploy/instwin/Instwin.h"
#include "deploy/instwin/ProgressBar.h"
#include "deploy/instwin/TestHook.h"
#include "deploy/instcon/tests/KovWorld.h"
#include "deploy/instwin/tests/SplashFixtures.h"
#include "platform/win32/Win32.h"

namespace {

using namespace kovworld;

TEST(ProgressBar, PercentRule) {
  struct Row {
    std::uint32_t done, total;
    unsigned percent;
  };
  const Row rows[] = {
      {0, 0, 0},       {5, 0, 0},       {0, 7, 0},     {1, 3, 33},  {2, 3, 67},      {1, 200, 1},
      {1, 201, 0},     {3, 3, 100},     {4, 3, 100},   {199, 200, 100}, {1, 1000, 0}, {5, 1000, 1},
      {0xFFFFFFFEu, 0xFFFFFFFFu, 100}, {0x7FFFFFFFu, 0xFFFFFFFFu, 50},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ProgressBar::Percent(r.done, r.total), r.percent) << r.done << " of " << r.total;
  EXPECT_EQ(ProgressBar::PercentText(0), "0%  ");
  EXPECT_EQ(ProgressBar::PercentText(33), "33%  ");
  EXPECT_EQ(ProgressBar::PercentText(100), "100%  ");
  EXPECT_EQ(ProgressBar::FillEnd(0, 387), 0);
  EXPECT_EQ(ProgressBar::FillEnd(33, 387), 127);
  EXPECT_EQ(ProgressBar::FillEnd(100, 387), 387);
}

TEST(Placement, CentredAndPairs) {
  EXPECT_EQ(Instwin::Centred(800, 600, 301, 201), (Instwin::Point{250, 200}));
  EXPECT_EQ(Instwin::Centred(1024, 768, 1100, 900), (Instwin::Point{-38, -66}));
  // Fits: centred together, the gap the least of h1/3, H/20 and h2/3.
  Instwin::Pair p = Instwin::PlacedPair(800, 600, 120, 90, 400, 150);
  EXPECT_EQ(p.first, (Instwin::Point{340, 300 - (90 + 30 + 150) / 2}));
  EXPECT_EQ(p.second, (Instwin::Point{200, p.first.top + 90 + 30}));
  p = Instwin::PlacedPair(800, 1000, 100, 300, 100, 300);  // gap H/20 = 50
  EXPECT_EQ(p.second.top - p.first.top, 350);
  // Too high: the first centred alone, the second a tenth above the bottom.
  p = Instwin::PlacedPair(800, 600, 500, 500, 300, 200);
  EXPECT_EQ(p.first, (Instwin::Point{150, 50}));
  EXPECT_EQ(p.second, (Instwin::Point{250, 600 - 60 - 200}));
}

TEST(Pages, HistoryGoesBackToTheLastPageShown) {
  Instwin::History h;
  std::uint8_t page = 9;
  EXPECT_FALSE(h.Back(page));
  EXPECT_EQ(page, 9);
  h.Record(0);
  h.Record(2);
  EXPECT_EQ(h.Count(), 2);
  EXPECT_TRUE(h.Back(page));
  EXPECT_EQ(page, 2);
  EXPECT_TRUE(h.Back(page));
  EXPECT_EQ(page, 0);
  for (int i = 0; i < 40; ++i) h.Record(1);
  EXPECT_EQ(h.Count(), 16);
}

TEST(Pages, JreCandidates) {
  EXPECT_EQ(Instwin::CandidateEntries(""), std::vector<std::string>{});
  EXPECT_EQ(Instwin::CandidateEntries(";;"), std::vector<std::string>{});
  EXPECT_EQ(Instwin::CandidateEntries("C:\\a;;D:\\b;"), (std::vector<std::string>{"C:\\a", "D:\\b"}));
  EXPECT_EQ(Instwin::CandidateEntries("C:\\a;C:\\a"), (std::vector<std::string>{"C:\\a", "C:\\a"}));
  EXPECT_EQ(Instwin::CandidateEntries(std::string(300, 'x')), std::vector<std::string>{std::string(259, 'x')});
  EXPECT_EQ(Instwin::NoJrePlaceholder("1.3.1"), " Can not find JRE - 1.3.1");
}

TEST(Shortcuts, HelperArgumentsAndModes) {
  EXPECT_EQ(Instwin::LnkMakerArguments('1', "My App", "D:\\t", "bin\\App"), "\"1\" \"My App.lnk\" \"D:\\t\\bin\\App.exe\"");
  using Modes = std::vector<char>;
  EXPECT_EQ(Instwin::LnkMakerModes(true, true, true), (Modes{'1', '2'}));
  EXPECT_EQ(Instwin::LnkMakerModes(false, true, true), (Modes{'3', '4'}));
  EXPECT_EQ(Instwin::LnkMakerModes(true, false, true), (Modes{'2'}));
  EXPECT_EQ(Instwin::LnkMakerModes(false, true, false), (Modes{'3'}));
  EXPECT_EQ(Instwin::LnkMakerModes(true, false, false), Modes{});
  for (const char* bad : {"a\"b", "a\\b", "a/b", "a:b", "a*b", "a?b", "a<b", "a>b", "a|b", "\""})
    EXPECT_FALSE(Instwin::IsShortcutNameAllowed(bad)) << bad;
  for (const char* good : {"App", "My App 2.0", "", "a.b (c) [d] ~e"})
    EXPECT_TRUE(Instwin::IsShortcutNameAllowed(good)) << good;
}

TEST(TestMode, Script) {
  std::vector<TestHook::Entry> e;
  std::string message;
  ASSERT_TRUE(TestHook::ParseScript("# a comment\n\ndialog 105\r\nclick 1008\ntext 1002 D:\\a b\n"
                                    "select 1018 2\ndblclick 1018 0\nexpand D:\\A\\B\ncollapse D:\\A\nhold 1500\nwait 20\n"
                                    "box Exit Install Warning yes\ndialog 110\n",
                                    e, message))
      << message;
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].dialog, 105);
  ASSERT_EQ(e[0].steps.size(), 8u);
  EXPECT_EQ(e[0].steps[7].kind, TestHook::Step::kWait);
  EXPECT_EQ(e[0].steps[7].index, 20);
  EXPECT_EQ(e[0].steps[1].kind, TestHook::Step::kText);
  EXPECT_EQ(e[0].steps[1].control, 1002);
  EXPECT_EQ(e[0].steps[1].text, "D:\\a b");
  EXPECT_EQ(e[0].steps[2].index, 2);
  EXPECT_EQ(e[0].steps[4].text, "D:\\A\\B");
  EXPECT_EQ(e[0].steps[6].kind, TestHook::Step::kHold);
  EXPECT_TRUE(e[1].box);
  EXPECT_EQ(e[1].title, "Exit Install Warning");
  EXPECT_EQ(e[1].answer, "yes");
  EXPECT_TRUE(e[2].steps.empty());
  for (const char* bad : {"click 1", "dialog x\n", "dialog 1\nclick\n", "dialog 1\npress 2\n", "box Title maybe\n",
                          "box yes\n", "dialog 1\nselect 1018\n", "box T ok\nclick 2\n"})
    EXPECT_FALSE(TestHook::ParseScript(bad, e, message)) << bad;
  EXPECT_EQ(TestHook::Quoted("a\"b\n\tc\\d"), "\"a\\\"b\\n\\tc\\d\"");
}

// ---- the splash picture ----------------------------------------------------------

using splash::Get32At;

bool ReadFile(const fs::path& p, BmpFile::Dib& dib) {
  DepIO::Init();
  DepIO::File f = DepIO::FOpen(win32::WindowsPathOf(p.string()), false);
  if (f == nullptr) return false;
  bool ok = BmpFile::ReadDib(f, dib);
  DepIO::FClose(f);
  return ok;
}

TEST(SplashPicture, FormatsAndRefusals) {
  NC_NEED(splash::Have(), "convert (ImageMagick) for the splash pictures");
#ifdef NC_SPLASH_DIR
  testsupport::TempDir dir("splash_");
  struct Good {
    const char* file;
    int width, height;
    std::size_t info;  // header and colour table
    std::size_t pixels;
  };
  const Good good[] = {
      {"bits1.bmp", 60, 34, 40 + 8, 8 * 34},         {"bits4.bmp", 64, 48, 40 + 64, 32 * 48},
      {"bits8.bmp", 72, 40, 40 + 1024, 72 * 40},     {"bits24.bmp", 72, 40, 40, 216 * 40},
      {"bits16.bmp", 64, 48, 40 + 12, 128 * 48},     {"bits32.bmp", 72, 40, 40 + 12, 288 * 40},
  };
  for (const Good& g : good) {
    BmpFile::Dib dib;
    ASSERT_TRUE(ReadFile(fs::path(NC_SPLASH_DIR) / g.file, dib)) << g.file;
    EXPECT_EQ(dib.width, g.width) << g.file;
    EXPECT_EQ(dib.height, g.height) << g.file;
    EXPECT_EQ(dib.info.size(), g.info) << g.file;
    EXPECT_EQ(dib.pixels.size(), g.pixels) << g.file;
    EXPECT_EQ(Get32At(Bytes(dib.info.begin(), dib.info.begin() + 4), 0), 40u) << g.file;
  }
  // The masks of the version-5 header, read where a 40-byte one keeps them.
  BmpFile::Dib dib16;
  ASSERT_TRUE(ReadFile(fs::path(NC_SPLASH_DIR) / "bits16.bmp", dib16));
  Bytes masks(dib16.info.begin() + 40, dib16.info.end());
  EXPECT_EQ(Get32At(masks, 0), 0xF800u);
  EXPECT_EQ(Get32At(masks, 4), 0x07E0u);
  EXPECT_EQ(Get32At(masks, 8), 0x001Fu);

  Save(dir / "topdown.bmp", splash::TopDown(splash::File("bits24.bmp")));
  BmpFile::Dib top;
  ASSERT_TRUE(ReadFile(dir / "topdown.bmp", top));
  EXPECT_EQ(top.height, 40);

  for (const auto& [what, bytes] : splash::Refused()) {
    Save(dir / "refused.bmp", bytes);
    BmpFile::Dib dib;
    EXPECT_FALSE(ReadFile(dir / "refused.bmp", dib)) << what;
  }
#endif
}

}  // namespace
