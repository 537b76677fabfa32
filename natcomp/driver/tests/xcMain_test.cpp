// The main module: the compiler-wide options and equations with their
// defaults and handlers, and the clean-up after each class.
#include "natcomp/driver/xcMain.h"

#include <string>

#include "natcomp/env/xmFS.h"
#include "natcomp/model/pcO.h"
#include "natcomp/model/tests/ModelFixture.h"

namespace {

using xiEnv::config;

class MainTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    model_test::SetUpModel();
    xmFS::Init();
    if (xiFiles::fs == nullptr) xmFS::SetManagers();
    xcMain::Init();
    pcO::Init();
    xcMain::DeclareOptions();
  }
};

std::string Equation(const char* name) {
  nc::String v;
  config->EquationValue(nc::Chars(name), v);
  return v == nullptr ? "<nil>" : std::string(v->Text());
}

TEST_F(MainTest, DeclaredDefaults) {
  struct Opt {
    const char* name;
    bool value;
  };
  const Opt options[] = {{"_TAV_SHELL__", false}, {"MAKEFILE", false}, {"GCAUTO", true},
                         {"XDEBUG", false},       {"GLOBAL", true},    {"XTEST", false},
                         {"NOF", false},          {"DROP", true},      {"FROM_BODY", true},
                         {"GEN_FROM_BODY", false}, {"include_perfect_logging", false},
                         {"PERFECT", false},      {"gen_from_slimbin", false}};
  for (const Opt& o : options) {
    EXPECT_EQ(config->OptionValue(nc::Chars(o.name)), o.value) << o.name;
    config->ListOption(nc::Chars(o.name));
    EXPECT_EQ(config->res, xiEnv::kCfgDone) << o.name << " is declared";
  }
  struct Equ {
    const char* name;
    const char* value;
  };
  const Equ equations[] = {
      {"JAVABC", "class"}, {"SYM", "sym"},     {"HEADER", "h"},       {"BODY", "bod"},
      {"BSDEF", "odf"},    {"BSTYLE", "DEF"},  {"BATEXT", "bat"},     {"BATWIDTH", "128"},
      {"DECOR", "<nil>"},  {"MKFEXT", "mkf"},  {"PRJEXT", "prj"},     {"OBJEXT", "obj"},
      {"ASMEXT", "asm"},   {"EMFEXT", "emf"},  {"TEMPLATE", "<nil>"}, {"LOOKUP", "<nil>"},
      {"ERRLIM", "16"},    {"BACKEND", "X86"}, {"LOCK_CLASS", "16"},  {"LOCK_BOD", "8"},
      {"VCODE", "0"},      {"ENV_HOST", "x86nt"}, {"ENV_TARGET", "x86nt"}, {"GCTHRESHOLD", "<nil>"},
      {"BATNAME", "<nil>"}, {"PRJ", "<nil>"},
  };
  for (const Equ& e : equations) {
    EXPECT_EQ(Equation(e.name), e.value) << e.name;
    config->ListEquation(nc::Chars(e.name));
    EXPECT_EQ(config->res, xiEnv::kCfgDone) << e.name << " is declared";
  }
}

TEST_F(MainTest, PerfectForcesGlobalAndFollowsBit29) {
  config->PushLevel();
  config->SetOption(nc::Chars("GLOBAL"), false);
  config->SetOption(nc::Chars("PERFECT"), true);
  EXPECT_TRUE(config->OptionValue(nc::Chars("GLOBAL")));
  EXPECT_NE(config->flags & (1u << 29), 0u);
  config->SetOption(nc::Chars("PERFECT"), false);
  EXPECT_EQ(config->flags & (1u << 29), 0u);
  EXPECT_TRUE(config->OptionValue(nc::Chars("GLOBAL")));
  config->PopLevel();
}

TEST_F(MainTest, HostNamesAreKeptPortable) {
  for (const char* host : {"C:\\work\\build.bat", "plain.mkf", "a\\b"}) {
    nc::String expected;
    xiFiles::fs->FromHostName(nc::Chars(host), expected);
    config->SetEquation(nc::Chars("BATNAME"), nc::Chars(host));
    EXPECT_EQ(Equation("BATNAME"), std::string(expected->Text())) << host;
    config->SetEquation(nc::Chars("MKFNAME"), nc::Chars(host));
    EXPECT_EQ(Equation("MKFNAME"), std::string(expected->Text())) << host;
  }
}

TEST_F(MainTest, CleanWalksTheModulesWhoseMarksAgree) {
  config->PushLevel();
  config->SetOption(nc::Chars("DROP"), false);  // as the library sets it
  pcO::Reset();
  pcO::InitObjectStore(3, nullptr);
  std::uint16_t before = xcMain::cleanGeneration;
  xcMain::Clean();  // no module: nothing
  EXPECT_EQ(xcMain::cleanGeneration, before);

  struct Case {
    std::uint32_t marks;
    bool cleaned;
  };
  const Case cases[] = {{0, true}, {0x20, false}, {0x80, false}, {0xA0, true}};
  std::vector<pcK::struct_rec*> records;
  for (const Case& c : cases) {
    pcK::object_rec* m = pcO::NewModule(nc::Chars(("p/M" + std::to_string(records.size())).c_str()));
    m->marks = c.marks;
    records.push_back(pcO::ClassRecordOf(m->mno));
    records.back()->flags = ~0ull;
  }
  // The store's own int type: a library initialised earlier in this process
  // leaves kernel types behind that the store does not know as its own.
  pcK::struct_rec* arr = pcO::GetArrDesc(pcO::java.intType, 1);
  arr->flags = ~0ull;
  xcMain::Clean();
  EXPECT_EQ(xcMain::cleanGeneration, before + 1);
  EXPECT_EQ(arr->flags, 0x20C0401Full);
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(records[i]->flags, cases[i].cleaned ? 0x20C0401Full : ~0ull) << i;
  pcO::Reset();
  config->PopLevel();
}

}  // namespace
