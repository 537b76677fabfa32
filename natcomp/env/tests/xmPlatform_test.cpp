// The host and target description.
#include "natcomp/env/xmPlatform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xmConfig.h"

namespace {

struct Fault {
  char kind;
  std::string number;
  std::vector<std::string> args;
};

// An error sink that keeps every report with its string arguments.
class FaultSink : public xiEnv::ErrorsDesc {
public:
  std::vector<Fault> seen;
  void GetText(std::int32_t number, std::span<char> text) override {
    std::string s = std::to_string(number);
    s.copy(text.data(), text.size() - 1);
  }
  void Message(const xiEnv::TPOS& pos, char kind, std::span<const char> text,
               const nc::Args& a) override {
    EXPECT_TRUE(pos.PosIsNull());
    Fault f{kind, std::string(nc::TextOf(text)), {}};
    // String arguments: address, 0, highest index.
    auto w = a.words();
    for (std::size_t i = 0; i + 2 < w.size(); i += 3) {
      EXPECT_EQ(w[i + 1], 0u);
      const char* p = reinterpret_cast<const char*>(w[i]);
      std::size_t places = static_cast<std::uint32_t>(w[i + 2]) + 1;
      f.args.emplace_back(p, strnlen(p, places));
    }
    seen.push_back(f);
  }
};

class PlatformTest : public ::testing::Test {
protected:
  void SetUp() override {
    xmPlatform::Init();
    savedConfig_ = xiEnv::config;
    savedErrors_ = xiEnv::errors;
    cfg_ = nc::New<xmConfig::ConfigDesc>();
    xiEnv::config = cfg_;
    xiEnv::errors = &sink_;
    xiEnv::projectConfig = nullptr;
    xmPlatform::Declare();
  }
  void TearDown() override {
    xiEnv::config = savedConfig_;
    xiEnv::errors = savedErrors_;
  }

  std::string Equ(const char* name) {
    nc::String v;
    cfg_->EquationValue(nc::Chars(name), v);
    return v ? std::string(v->Text()) : "NIL";
  }

  xmConfig::ConfigDesc* cfg_ = nullptr;
  FaultSink sink_;
  xiEnv::ConfigDesc* savedConfig_ = nullptr;
  xiEnv::ErrorsDesc* savedErrors_ = nullptr;
};

TEST_F(PlatformTest, DeclareSetsAndDerives) {
  struct Case {
    const char* name;
    const char* value;
    const char* variable;
  } cases[] = {
      {"HOST_OS", "WINNT", xmPlatform::values.hostOS},
      {"TARGET_OS", "WINNT", xmPlatform::values.targetOS},
      {"HOST_CPU", "X86", xmPlatform::values.hostCPU},
      {"TARGET_CPU", "X86", xmPlatform::values.targetCPU},
      {"HOST_FS", "UNC", xmPlatform::values.hostFS},
      {"TARGET_FS", "UNC", xmPlatform::values.targetFS},
      {"HOST_FAMILY", "WIN32", xmPlatform::values.hostFamily},
      {"TARGET_FAMILY", "WIN32", xmPlatform::values.targetFamily},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Equ(c.name), c.value) << c.name;
    EXPECT_STREQ(c.variable, c.value) << c.name;
  }
  EXPECT_FALSE(cfg_->OptionValue("TARGET_BIGENDIAN"));
  EXPECT_EQ(cfg_->res, 0);
  EXPECT_FALSE(cfg_->OptionValue("HOST_BIGENDIAN"));
  EXPECT_FALSE(xmPlatform::values.hostBigEndian);
  EXPECT_FALSE(xmPlatform::values.targetBigEndian);
  EXPECT_TRUE(sink_.seen.empty());
}

TEST_F(PlatformTest, FileSystemValuesAreCheckedAndKept) {
  cfg_->SetEquation("TARGET_FS", "unix");
  EXPECT_EQ(Equ("TARGET_FS"), "UNIX");  // upper-cased in place
  EXPECT_STREQ(xmPlatform::values.targetFS, "UNIX");
  EXPECT_TRUE(sink_.seen.empty());

  cfg_->SetEquation("TARGET_FS", "ntfs");
  EXPECT_EQ(Equ("TARGET_FS"), "NTFS");
  EXPECT_STREQ(xmPlatform::values.targetFS, "NTFS");
  ASSERT_EQ(sink_.seen.size(), 1u);
  EXPECT_EQ(sink_.seen[0].kind, 'f');
  EXPECT_EQ(sink_.seen[0].number, "176");
  EXPECT_EQ(sink_.seen[0].args, (std::vector<std::string>{"NTFS", "TARGET_FS"}));

  cfg_->SetEquation("HOST_FS", "Vms");
  EXPECT_STREQ(xmPlatform::values.hostFS, "VMS");
  EXPECT_EQ(sink_.seen.size(), 1u);
}

TEST_F(PlatformTest, DerivedValuesAreNotRecomputed) {
  cfg_->SetEquation("TARGET_OS", "macos");
  EXPECT_STREQ(xmPlatform::values.targetOS, "MACOS");
  EXPECT_EQ(Equ("TARGET_FS"), "UNC");
  EXPECT_EQ(Equ("TARGET_FAMILY"), "WIN32");
  cfg_->SetEquation("TARGET_CPU", "PPC");
  EXPECT_FALSE(cfg_->OptionValue("TARGET_BIGENDIAN"));
}

TEST_F(PlatformTest, LevelsRestoreTheVariables) {
  cfg_->PushLevel();
  cfg_->SetEquation("HOST_CPU", "ppc");
  cfg_->SetOption("HOST_BIGENDIAN", true);
  EXPECT_STREQ(xmPlatform::values.hostCPU, "PPC");
  EXPECT_TRUE(xmPlatform::values.hostBigEndian);
  cfg_->PopLevel();
  EXPECT_STREQ(xmPlatform::values.hostCPU, "X86");
  EXPECT_FALSE(xmPlatform::values.hostBigEndian);
}

TEST_F(PlatformTest, LongValuesAreCut) {
  std::string v(40, 'q');
  cfg_->SetEquation("HOST_OS", nc::Chars(v.c_str()));
  EXPECT_EQ(std::string(xmPlatform::values.hostOS, xmPlatform::kValuePlaces), std::string(32, 'Q'));
  cfg_->SetEquation("HOST_OS", "dos");
  EXPECT_STREQ(xmPlatform::values.hostOS, "DOS");
}

}  // namespace
