// The bytecode front-end object: registration, options, the ALIGNMENT
// equation, dependency reading and a unit taken through its phases.
#include "natcomp/frontend/jbcParser.h"

#include "natcomp/frontend/tests/ClassModel_support.h"
#include "testsupport/TestSupport.h"

namespace cm_test {
namespace {

class FrontEndObjectTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { SetUpFrontEnd(); }
  void SetUp() override {
    SetUpFrontEnd();
    Errors()->log.clear();
    Errors()->errCount = 0;
  }
};

TEST_F(FrontEndObjectTest, RegisteredNameKindAndOptions) {
  ASSERT_NE(jbcParser::parser, nullptr);
  EXPECT_STREQ(jbcParser::parser->name.data(), "KOV (bc) v2.0");
  EXPECT_EQ(jbcParser::parser->kind, 4);
  EXPECT_EQ(pcK::pars, jbcParser::parser);
  EXPECT_TRUE(jbcParser::parser->Ready());
  for (const char* on : {"WHILETOFOR", "WOFF319", "WOFF325", "DYNLINK_NATIVES", "CHECKINDEX", "CHECKNULL",
                         "CHECKTYPE", "DECOMPAGR", "checkindex"})
    EXPECT_TRUE(xiEnv::config->OptionValue(nc::Chars(on))) << on;
  EXPECT_FALSE(xiEnv::config->OptionValue(nc::Chars("XDEBUG")));
  // The check options drive their bits of the option-bit set.
  EXPECT_EQ(xiEnv::config->flags & 0x450u, 0x450u);
  xiEnv::config->SetOption(nc::Chars("CHECKNULL"), false);
  EXPECT_EQ(xiEnv::config->flags & 0x40u, 0u);
  xiEnv::config->SetOption(nc::Chars("CHECKNULL"), true);
}

TEST_F(FrontEndObjectTest, AlignmentEquation) {
  struct Case {
    const char* value;
    std::uint8_t alignment;
    bool error;
  };
  pcO::typeAlignment = 4;
  for (Case c : {Case{"0", 0, false}, Case{"8", 8, false}, Case{"16", 16, false}, Case{"3", 16, true},
                 Case{"32", 16, true}, Case{"x", 16, true}, Case{"1", 1, false}, Case{"-1", 1, true}}) {
    Errors()->log.clear();
    xiEnv::config->SetEquation(nc::Chars("ALIGNMENT"), nc::Chars(c.value));
    EXPECT_EQ(pcO::typeAlignment, c.alignment) << c.value;
    EXPECT_EQ(Reports('e', 162), c.error ? 1 : 0) << c.value;
  }
  pcO::typeAlignment = 0;
}

TEST_F(FrontEndObjectTest, DependenciesSkipArrayClasses) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  std::ifstream in(Dir("fix") + "/misc/K.class", std::ios::binary);
  jcp_test::Channel ch(jcp_test::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  jbcParser::parser->source = &ch.sym;
  std::vector<std::string> names;
  jbcParser::parser->ReadDependencies([&](std::span<const char> n) { names.emplace_back(nc::TextOf(n)); });
  JavaClassParser::classList = JavaClassParser::classList->next;
  EXPECT_NE(std::find(names.begin(), names.end(), "misc/K"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "java/lang/Object"), names.end());
  for (const std::string& n : names) EXPECT_NE(n[0], '[') << n;

  // An unreadable class: fault 424 and nothing reported.
  jcp_test::Channel bad(jcp_test::Bytes{0xCA, 0xFE});
  jbcParser::parser->source = &bad.sym;
  names.clear();
  jbcParser::parser->ReadDependencies([&](std::span<const char> n) { names.emplace_back(nc::TextOf(n)); });
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(Reports('f', 424), 1);
  jbcParser::parser->source = nullptr;
}

// The environment's objects loader over the test pool.
class PoolLoader : public xiEnv::ObjectsLoaderDesc {
public:
  bool AbstractLoadObjects(std::span<const char> className, nc::Managed*& result) override {
    std::int32_t mno = TestImport(className, 1);
    if (mno < 0) return false;
    result = pcK::mods[static_cast<std::size_t>(mno)];
    return true;
  }
};

// What the translator's entries were asked, in order (the translator lies
// above the front end: the test installs recorders in its place).
std::vector<std::string>& TranslatorCalls() {
  static std::vector<std::string> calls;
  return calls;
}

TEST_F(FrontEndObjectTest, AUnitThroughThePhases) {
  NC_NEED(FixturesBuilt(), "fixtures not built");
  Pool pool;
  AddDir(pool, Dir("rt"));
  FreshStore(pool);
  HandOver(pool);
  std::ifstream in(Dir("fix") + "/misc/R1.class", std::ios::binary);
  jcp_test::Channel ch(jcp_test::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  jbcParser::jbcpars_rec* p = jbcParser::parser;
  PoolLoader loader;
  xiEnv::objectsLoader = &loader;
  EXPECT_THROW(p->BeginUnit(nullptr, 0), nc::InternalFailure);
  // Without the translator's entries the phases cannot run.
  jbcParser::translatorIni = nullptr;
  EXPECT_THROW(p->BeginUnit(&ch.sym, 77), nc::InternalFailure);
  TranslatorCalls().clear();
  jbcParser::translatorIni = [] { TranslatorCalls().push_back("ini"); };
  // The class is translated before its code is generated.
  jbcParser::translateClass = [](std::int32_t m) {
    bool generated = (pcK::mods[static_cast<std::size_t>(m)]->marks & 0x40) != 0;
    TranslatorCalls().push_back("translate " + std::to_string(m) + (generated ? " after" : " before"));
  };
  p->BeginUnit(&ch.sym, 77);
  EXPECT_EQ(TranslatorCalls(), std::vector<std::string>{"ini"});
  EXPECT_EQ(p->unitValue, 77);
  xiEnv::info->objectName = nc::StrOf("misc/R1");
  std::int32_t before = pcK::mod_cnt;
  p->BuildObjects();
  EXPECT_EQ(xiEnv::info->unit, before);
  object_rec* r1 = Module("misc/R1");
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(r1->mno, before);
  EXPECT_EQ(Reports('f', 448), 0);
  EXPECT_NE(JUtil::ModuleClassType(r1)->flags & ExtraPass::kPrepared, 0u);
  p->GenerateCode();
  EXPECT_EQ(TranslatorCalls(), (std::vector<std::string>{"ini", "translate " + std::to_string(r1->mno) + " before"}));
  jbcParser::translatorIni = nullptr;
  jbcParser::translateClass = nullptr;
  EXPECT_NE(r1->marks & 0x40, 0u);
  EXPECT_TRUE(fs::exists(SymFileDir() + "/misc/~R1.sym"));
  p->Finish();
  xiEnv::objectsLoader = nullptr;
  EXPECT_EQ(Errors()->errCount, 0);
  JavaClassParser::classList = JavaClassParser::classList->next;
}

}  // namespace
}  // namespace cm_test
