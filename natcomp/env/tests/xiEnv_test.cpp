// Text positions, the list procedures and the reporting defaults of the
// environment.
#include "natcomp/env/xiEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natcomp/env/xmConfig.h"
#include "natcomp/util/BitVect.h"
#include "natcomp/util/Fail.h"

namespace {

using xiEnv::TPOS;

class EnvTest : public ::testing::Test {
protected:
  void SetUp() override { xiEnv::Init(); }
};

// A name no other test packs.
std::string Unique(const std::string& base) {
  static int n = 0;
  return "pos-test/" + base + "-" + std::to_string(++n) + ".java";
}

TPOS Packed(const std::string& name, std::int32_t line, std::int32_t col) {
  TPOS p;
  p.PosPack(nc::Chars(name.c_str()), line, col);
  return p;
}

// ---------------------------------------------------------------------------
// Packing and unpacking

TEST_F(EnvTest, PackKeepsClearOfTheMissingMarks) {
  struct Case {
    std::int32_t line, col;
    std::int32_t wantLine, wantCol;    // stored
    std::int32_t outLine, outCol;      // unpacked
  } cases[] = {
      {0, 0, 0, 0, 0, 0},
      {10, 5, 10, 5, 10, 5},
      {1879048191, 28671, 1879048191, 28671, 1879048191, 28671},  // largest kept
      {1879048192, 28672, 1879048191, 28671, 1879048191, 28671},  // first clamped
      {1879048200, 30000, 1879048191, 28671, 1879048191, 28671},
      {2147483646, 32767, 1879048191, 28671, 1879048191, 28671},
      // A missing line keeps its column; unpacking reports both missing.
      {2147483647, 30000, 2147483647, 30000, 2147483647, 32767},
      {2147483647, 0, 2147483647, 0, 2147483647, 32767},
  };
  std::string name = Unique("clamp");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + "," + std::to_string(c.col));
    TPOS p = Packed(name, c.line, c.col);
    EXPECT_EQ(p.line, c.wantLine);
    EXPECT_EQ(p.col, c.wantCol);
    nc::String n;
    std::int32_t line = -5, col = -5;
    p.PosUnpack(n, line, col);
    EXPECT_EQ(line, c.outLine);
    EXPECT_EQ(col, c.outCol);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->Text(), name);
  }
}

TEST_F(EnvTest, PackRejectsNegativeLineOrColumn) {
  TPOS p(7, 0, 3);
  EXPECT_THROW(p.PosPack(nc::Chars("x.java"), -1, 0), nc::InternalFailure);
  EXPECT_THROW(p.PosPack(nc::Chars("x.java"), 0, -1), nc::InternalFailure);
  EXPECT_EQ(p.line, 7);  // left as it was
  EXPECT_EQ(p.col, 3);
}

TEST_F(EnvTest, NullPositionAndSentinels) {
  const TPOS& z = xiEnv::nullPos;
  EXPECT_EQ(z.line, 0x7FFFFFFF);
  EXPECT_EQ(z.file, 0x7FFFFFFF);
  EXPECT_EQ(z.col, 0x7FFF);
  EXPECT_TRUE(z.PosIsNull());
  EXPECT_TRUE(z.PosLineIsNull());
  nc::String n = nc::StrOf("stale");
  std::int32_t line = 0, col = 0;
  z.PosUnpack(n, line, col);
  EXPECT_FALSE(n);
  EXPECT_EQ(line, 2147483647);
  EXPECT_EQ(col, 32767);

  // A missing line with a real file: not null, but its line is missing.
  TPOS p = Packed(Unique("noline"), xiEnv::kNoLine, 4);
  EXPECT_FALSE(p.PosIsNull());
  EXPECT_TRUE(p.PosLineIsNull());
  TPOS q = Packed(Unique("line"), 1, 1);
  EXPECT_FALSE(q.PosIsNull());
  EXPECT_FALSE(q.PosLineIsNull());
  EXPECT_TRUE(TPOS().PosIsNull());  // a default position is the null one
}

TEST_F(EnvTest, UnpackChecksTheFileIndex) {
  nc::String n;
  std::int32_t line, col;
  TPOS beyond(1, static_cast<std::int32_t>(xiEnv::posNames.size()), 0);
  EXPECT_THROW(beyond.PosUnpack(n, line, col), nc::InternalFailure);
  TPOS negative(1, -1, 0);
  EXPECT_THROW(negative.PosUnpack(n, line, col), nc::InternalFailure);
}

TEST_F(EnvTest, FileIndexesFollowFirstAppearance) {
  std::string a = Unique("a"), b = Unique("b");
  std::int32_t base = xiEnv::posNameCount;
  EXPECT_EQ(Packed(a, 1, 1).file, base);
  EXPECT_EQ(Packed(a, 2, 1).file, base);  // same name, same index
  EXPECT_EQ(xiEnv::posNameCount, base + 1);
  EXPECT_EQ(Packed(b, 1, 1).file, base + 1);
  // b was appended: the last-found index did not move to it.
  EXPECT_NE(xiEnv::posLastFound, base + 1);
  EXPECT_EQ(Packed(b, 3, 1).file, base + 1);  // found by the search
  EXPECT_EQ(xiEnv::posLastFound, base + 1);
  EXPECT_EQ(Packed(a, 3, 1).file, base);
  EXPECT_EQ(xiEnv::posLastFound, base);
  // The comparison is exact and case-sensitive; the text ends at its NUL.
  std::string upper = a;
  upper[0] = 'P';
  EXPECT_EQ(Packed(upper, 1, 1).file, base + 2);
  char withTail[64] = {};
  a.copy(withTail, a.size());
  withTail[a.size() + 1] = 'x';  // after the NUL: not part of the name
  TPOS p;
  p.PosPack(withTail, 1, 1);
  EXPECT_EQ(p.file, base);
  // Unpacking gives the table's own string, not a copy.
  nc::String n;
  std::int32_t line, col;
  p.PosUnpack(n, line, col);
  EXPECT_EQ(n.get(), xiEnv::posNames[base].get());
}

TEST_F(EnvTest, TableGrowsAndKeepsIndexes) {
  std::size_t capacity = xiEnv::posNames.size();
  ASSERT_GE(capacity, 128u);
  std::vector<std::pair<std::string, std::int32_t>> made;
  while (static_cast<std::size_t>(xiEnv::posNameCount) <= capacity) {
    std::string n = Unique("grow");
    made.emplace_back(n, Packed(n, 1, 1).file);
  }
  EXPECT_EQ(xiEnv::posNames.size(), 2 * capacity);
  for (const auto& [name, index] : made) EXPECT_EQ(Packed(name, 5, 5).file, index) << name;
  EXPECT_EQ(xiEnv::posNames[made.front().second]->Text(), made.front().first);
}

// ---------------------------------------------------------------------------
// Comparison

TEST_F(EnvTest, ComparisonOrder) {
  const std::int32_t N = xiEnv::kNoLine;
  struct Case {
    TPOS a, b;
    int want;
  } cases[] = {
      {{9, 0, 0}, {1, 1, 0}, -1},        // file first, whatever the line
      {{1, 1, 0}, {9, 0, 0}, 1},
      {{5, 0, 9}, {6, 0, 0}, -1},        // then the line
      {{5, 0, 3}, {5, 0, 4}, -1},        // then the column
      {{5, 0, 4}, {5, 0, 4}, 0},
      {{N, 0, 0}, {100, 0, 0}, 1},       // a missing line sorts after real ones
      {xiEnv::nullPos, {1, 0, 0}, 1},    // so does the null position
      {xiEnv::nullPos, xiEnv::nullPos, 0},
      {{-3, 0, 0}, {2, 0, 0}, -1},       // signed comparison
      {{1, 0, -1}, {1, 0, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a.line) + "/" + std::to_string(c.a.file) + " vs " +
                 std::to_string(c.b.line) + "/" + std::to_string(c.b.file));
    EXPECT_EQ(c.a.PosCompare(c.b), c.want);
    EXPECT_EQ(c.a.PosLT(c.b), c.want < 0);
    EXPECT_EQ(c.a.PosLE(c.b), c.want <= 0);
    EXPECT_EQ(c.a.PosGT(c.b), c.want > 0);
    EXPECT_EQ(c.a.PosGE(c.b), c.want >= 0);
    EXPECT_EQ(c.a.PosEQ(c.b), c.want == 0);
    EXPECT_EQ(c.a.PosNE(c.b), c.want != 0);
    EXPECT_EQ(c.b.PosCompare(c.a), -c.want);
  }
}

// An extension that changes the comparison changes the relations too.
class ReversedPos : public TPOS {
public:
  using TPOS::TPOS;
  std::int16_t PosCompare(const TPOS& other) const override {
    return static_cast<std::int16_t>(-TPOS::PosCompare(other));
  }
};

TEST_F(EnvTest, RelationsGoThroughTheOwnComparison) {
  ReversedPos r(1, 0, 0);
  TPOS later(2, 0, 0);
  EXPECT_TRUE(r.PosGT(later));
  EXPECT_FALSE(r.PosLT(later));
  const TPOS& asBase = r;
  EXPECT_TRUE(asBase.PosGE(later));
}

// ---------------------------------------------------------------------------
// Lists

TEST_F(EnvTest, FindInList) {
  struct Case {
    const char* word;
    const char* list;
    int want;
  } cases[] = {
      {"UNIX", "FATFS;UNC;UNIX;MACOS;VMS", 2},
      {"FATFS", "FATFS;UNC;UNIX;MACOS;VMS", 0},
      {"VMS", "FATFS;UNC;UNIX;MACOS;VMS", 4},
      {"UN", "FATFS;UNC;UNIX;MACOS;VMS", -1},
      {"unix", "FATFS;UNC;UNIX;MACOS;VMS", -1},
      {"UNIXX", "FATFS;UNC;UNIX;MACOS;VMS", -1},
      {"UNIX", "UN;UNIX", 1},
      {"UNIX", "", -1},
      {"", "", 0},
      {"", "A;;B", 1},
      {"B", "A;;B", 2},
      {"", "A;B", -1},
      {"A", "A;", 0},
      {"", "A;", 1},  // the empty item after the last ";"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xiEnv::FindInList(nc::Chars(c.word), nc::Chars(c.list)), c.want)
        << c.word << " in " << c.list;
  }
  // Arrays without a NUL: the list ends at its array's end, and places past
  // the word's array read as NUL.
  const char list[] = {'A', 'B', ';', 'C', 'D'};
  const char cd[] = {'C', 'D'};
  const char c[] = {'C'};
  EXPECT_EQ(xiEnv::FindInList(cd, list), 1);
  EXPECT_EQ(xiEnv::FindInList(c, list), -1);
  EXPECT_EQ(xiEnv::FindInList(std::span<const char>(), list), -1);
}

TEST_F(EnvTest, CapString) {
  nc::String s = nc::NewChars(8);
  std::memcpy(s->data(), "ab_Z9y\0q", 8);
  xiEnv::CapString(s);
  EXPECT_EQ(std::string(s->data(), 8), std::string("AB_Z9Y\0q", 8));  // stops at the NUL
  nc::String full = nc::NewChars(3);
  std::memcpy(full->data(), "xyz", 3);  // no NUL inside the array
  xiEnv::CapString(full);
  EXPECT_EQ(full->Text(), "XYZ");
  xiEnv::CapString(nullptr);
}

// The list procedures declare into the configuration in `config`.
class ListTest : public EnvTest {
protected:
  void SetUp() override {
    EnvTest::SetUp();
    saved_ = xiEnv::config;
    cfg_ = nc::New<xmConfig::ConfigDesc>();
    xiEnv::config = cfg_;
  }
  void TearDown() override { xiEnv::config = saved_; }

  std::string Equ(const char* name) {
    nc::String v;
    cfg_->EquationValue(nc::Chars(name), v);
    if (cfg_->res != 0) return "unknown";
    return v ? std::string(v->Text()) : "NIL";
  }

  xmConfig::ConfigDesc* cfg_ = nullptr;
  xiEnv::ConfigDesc* saved_ = nullptr;
};

TEST_F(ListTest, OptionList) {
  xiEnv::DeclareOptionList("GCAUTO+XDEBUG-");
  EXPECT_TRUE(cfg_->OptionValue("GCAUTO"));
  EXPECT_FALSE(cfg_->OptionValue("XDEBUG"));
  EXPECT_EQ(cfg_->res, 0);
  EXPECT_EQ(cfg_->options->bit, -1);
  EXPECT_EQ(cfg_->options->next->bit, -1);
  EXPECT_EQ(cfg_->flags, 0u);

  std::string name63(63, 'N');
  xiEnv::DeclareOptionList(nc::Chars((name63 + "+").c_str()));
  EXPECT_TRUE(cfg_->OptionValue(nc::Chars(name63.c_str())));

  // An array that ends right after a sign ends the list there.
  const char noNul[] = {'A', 'A', '+', 'B', 'B', '-'};
  xiEnv::DeclareOptionList(noNul);
  EXPECT_TRUE(cfg_->OptionValue("AA"));
  EXPECT_FALSE(cfg_->OptionValue("BB"));
  EXPECT_EQ(cfg_->res, 0);
}

TEST_F(ListTest, MalformedOptionListsStop) {
  std::string name64(64, 'L');
  const std::string bad[] = {
      name64 + "+",    // name too long for its buffer
      "GOOD+NOSIGN",   // ends without a sign
      "",              // no item at all
  };
  for (const std::string& text : bad) {
    EXPECT_THROW(xiEnv::DeclareOptionList(nc::Chars(text.c_str())), nc::InternalFailure) << text;
  }
  EXPECT_TRUE(cfg_->OptionValue("GOOD"));  // items before the fault are declared
}

TEST_F(ListTest, EquationList) {
  xiEnv::DeclareEquationList("ATTENTION;MKFEXT=mkf;EMPTY=;FIFTEEN=123456789012345;");
  EXPECT_EQ(Equ("ATTENTION"), "NIL");
  EXPECT_EQ(Equ("MKFEXT"), "mkf");
  EXPECT_EQ(Equ("EMPTY"), "");
  EXPECT_EQ(Equ("FIFTEEN"), "123456789012345");
  std::string name63(63, 'Q');
  xiEnv::DeclareEquationList(nc::Chars((name63 + "=v;").c_str()));
  EXPECT_EQ(Equ(name63.c_str()), "v");
}

TEST_F(ListTest, MalformedEquationListsStop) {
  const std::string bad[] = {
      "SIXTEEN=1234567890123456;",  // value too long
      std::string(64, 'M') + ";",   // name too long
      "NOEND=x",                    // last item without ";"
      "BARE",
      "",
  };
  for (const std::string& text : bad) {
    EXPECT_THROW(xiEnv::DeclareEquationList(nc::Chars(text.c_str())), nc::InternalFailure)
        << text;
  }
  const char noNul[] = {'A', '=', 'b', ';'};
  xiEnv::DeclareEquationList(noNul);
  EXPECT_EQ(Equ("A"), "b");
}

// ---------------------------------------------------------------------------
// Reporting

struct Reported {
  TPOS pos;
  char kind;
  std::string text;
  std::size_t textPlaces;
  std::size_t argWords;
};

class RecordingErrors : public xiEnv::ErrorsDesc {
public:
  std::vector<Reported> seen;
  void GetText(std::int32_t number, std::span<char> text) override {
    std::string s = "#" + std::to_string(number);
    s.copy(text.data(), text.size() - 1);
  }
  void Message(const TPOS& pos, char kind, std::span<const char> text,
               const nc::Args& a) override {
    seen.push_back({pos, kind, std::string(nc::TextOf(text)), text.size(), a.size()});
  }
};

TEST_F(EnvTest, ReportingPassesKindPositionAndArguments) {
  RecordingErrors e;
  TPOS at(12, 0, 3);
  nc::Args a{"x", 5};
  e.NoteMsg(at, 1, a);
  e.FaultMsg(at, 2, a);
  e.ErrorMsg(at, 3, a);
  e.WarningMsg(at, 4, a);
  e.PlainMsg(5, a);
  std::uint8_t status = xiEnv::statusFlags;
  xiEnv::statusFlags = 0;
  e.VerboseMsg(6, a);
  const char kinds[] = "nfewmv";
  ASSERT_EQ(e.seen.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const Reported& r = e.seen[i];
    EXPECT_EQ(r.kind, kinds[i]);
    EXPECT_EQ(r.text, "#" + std::to_string(i + 1));
    EXPECT_EQ(r.textPlaces, 512u);
    EXPECT_EQ(r.argWords, 4u);
    if (i < 4) {
      EXPECT_TRUE(r.pos.PosEQ(at));
    } else {
      EXPECT_TRUE(r.pos.PosEQ(xiEnv::nullPos));
    }
  }
  // The counting of errors is the sink's business; only 'v' counts here.
  EXPECT_EQ(e.errCount, 0);
  EXPECT_EQ(e.verboseCount, 1);
  EXPECT_EQ(xiEnv::statusFlags, 1u << 5);
  xiEnv::statusFlags = status;

  e.errCount = 3;
  e.warnCount = 2;
  e.otherCount = 1;
  e.flag = true;
  e.ResetErrors();
  EXPECT_EQ(e.errCount + e.warnCount + e.otherCount + e.verboseCount, 0);
  EXPECT_FALSE(e.flag);
}

// The environment reports an exhausted scratch heap as fault 950 at the
// null position, and the failure ends the work, not the process.
TEST_F(EnvTest, ExhaustedScratchHeapIsFault950AndAnInternalFailure) {
  RecordingErrors e;
  xiEnv::ErrorsDesc* saved = xiEnv::errors;
  xiEnv::errors = &e;
  nc::ScratchHeap tiny(64);
  EXPECT_THROW(BitVect::BitVectNewIn(&tiny, 10, false), nc::InternalFailure);
  xiEnv::errors = saved;
  ASSERT_EQ(e.seen.size(), 1u);
  EXPECT_EQ(e.seen[0].kind, 'f');
  EXPECT_EQ(e.seen[0].text, "#950");
  EXPECT_TRUE(e.seen[0].pos.PosEQ(xiEnv::nullPos));
  EXPECT_EQ(e.seen[0].argWords, 0u);
}

TEST_F(EnvTest, AbstractOperationsStop) {
  xiEnv::ErrorsDesc e;
  EXPECT_THROW(e.Abstract1(), nc::InternalFailure);
  EXPECT_THROW(e.IterateMessages(nullptr, nullptr), nc::InternalFailure);
  EXPECT_THROW(e.ErrorMsg(xiEnv::nullPos, 1, {}), nc::InternalFailure);  // GetText
  xiEnv::ObjectsLoaderDesc loader;
  nc::Managed* result = nullptr;
  EXPECT_THROW(loader.AbstractLoadObjects("A", result), nc::InternalFailure);
}

TEST_F(EnvTest, DefaultsDoNothing) {
  xiEnv::ConfigDesc c;
  nc::String s = nc::StrOf("x");
  c.EquationValue("A", s);
  EXPECT_FALSE(s);
  s = nc::StrOf("x");
  c.ParseSetting("+A", s);
  EXPECT_FALSE(s);
  s = nc::StrOf("x");
  c.FindClassArchive("A", s);
  EXPECT_FALSE(s);
  EXPECT_FALSE(c.OptionValue("A"));
  EXPECT_EQ(c.Level(), 0);
  EXPECT_FALSE(xiEnv::ShellDesc().Active());
  EXPECT_EQ(xiEnv::ArgsDesc().Count(), 0);
  EXPECT_TRUE(xiEnv::Options().Visit("A", false));
  EXPECT_TRUE(xiEnv::Equations().Visit("A", nullptr));
  ASSERT_NE(xiEnv::shell, nullptr);
}

TEST_F(EnvTest, InfoResetAndClear) {
  xiEnv::InfoDesc i;
  i.state = 1;
  i.sourceName = nc::StrOf("A.java");
  i.objectName = nc::StrOf("A");
  i.counter = 5;
  i.firstFlag = i.secondFlag = true;
  i.unit = 7;
  i.passByte = 2;
  i.prepFlag = false;
  i.InfoReset();
  EXPECT_EQ(i.state, 255);
  EXPECT_FALSE(i.sourceName);
  EXPECT_FALSE(i.objectName);
  EXPECT_EQ(i.ref, nullptr);
  EXPECT_EQ(i.counter, 0);
  EXPECT_FALSE(i.firstFlag || i.secondFlag);
  EXPECT_EQ(i.unit, -1);
  EXPECT_EQ(i.passByte, 0);
  EXPECT_TRUE(i.prepFlag);

  // Before the environment objects exist Clear does nothing.
  auto* errors = xiEnv::errors;
  auto* info = xiEnv::info;
  auto* config = xiEnv::config;
  xiEnv::errors = nullptr;
  xiEnv::info = nullptr;
  xiEnv::config = nullptr;
  EXPECT_NO_THROW(xiEnv::Clear());

  // With them, it resets each.
  RecordingErrors e;
  e.errCount = 4;
  xmConfig::ConfigDesc cfg;
  cfg.SetOptionAt(TPOS(3, 0, 0), "X", true);
  ASSERT_NE(cfg.posRecords, nullptr);
  i.unit = 9;
  xiEnv::errors = &e;
  xiEnv::info = &i;
  xiEnv::config = &cfg;
  xiEnv::Clear();
  EXPECT_EQ(e.errCount, 0);
  EXPECT_EQ(i.unit, -1);
  EXPECT_EQ(cfg.posRecords, nullptr);
  xiEnv::errors = errors;
  xiEnv::info = info;
  xiEnv::config = config;
}

}  // namespace
