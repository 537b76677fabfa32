#include "natcomp/emit/Options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "natcomp/codegen/opStd.h"
#include "natcomp/emit/tests/EmitTestEnv.h"

namespace {

using emit_test::Equation;
using emit_test::SetEquation;
using emit_test::SetOption;

// The settings that the library's start-up makes after the back end has
// declared its options and equations.
void LibraryDefaults() {
  xiEnv::config->NewEquation(nc::Chars("ENV_TARGET"));
  SetEquation("ENV_TARGET", "x86nt");
  xiEnv::DeclareEquationList(nc::Chars("dllname=mydll;project;mkfname;PROFMODE;"));
  SetOption("GENDLL", true);
  SetOption("GENDEBUG", false);
  SetOption("LINENO", false);
  SetEquation("DBGFMT", "HLL");
  xiEnv::config->NewOption(nc::Chars("multithread"), true, -1);
  SetOption("DLLEXPORT", true);
}

struct Result {
  emit_test::RecordingErrors* errors;
  std::uint32_t word() const { return opAttrs::target.option_word; }
  bool bit(int b) const { return (opAttrs::target.option_word >> b) & 1u; }
  bool warned(const char* eq, const char* deflt) const {
    for (const auto& m : errors->messages)
      if (m.kind == 'w' && m.number == 434 && m.args.size() == 2 && m.args[0] == eq && m.args[1] == deflt)
        return true;
    return false;
  }
};

struct Case {
  const char* name;
  std::function<void()> setup;
  std::function<void(const Result&)> check;
};

TEST(Options, OptionWordAndTargetSettings) {
  const Case cases[] = {
      {"library defaults", [] {},
       [](const Result& r) {
         EXPECT_EQ(opAttrs::target.target_cpu, 3);
         EXPECT_EQ(opAttrs::target.min_cpu, 1);
         EXPECT_EQ(opAttrs::target.target_os, 0);
         EXPECT_EQ(opAttrs::target.cc_kind, 3);
         EXPECT_EQ(opAttrs::target.mc_kind, 1);
         EXPECT_EQ(opAttrs::target.profile_level, 0);
         EXPECT_EQ(opAttrs::target.single_processor, 2);
         EXPECT_STREQ(opAttrs::target.default_obj_format.data(), "OMF");
         EXPECT_EQ(Equation("mkfname"), "mydll");
         EXPECT_EQ(r.word(), 0x4C342043u);  // bits 0 1 6 13 18 20 21 26 27 30
         EXPECT_TRUE(r.errors->messages.empty());
         EXPECT_EQ(std::string(opStd::get_std_proc(31)->name->Text()), "V2U_setjmp");
       }},
      {"CPU 486 below MINCPU PENTIUM", [] { SetEquation("CPU", "486"); SetEquation("MINCPU", "PENTIUM"); },
       [](const Result& r) {
         EXPECT_TRUE(r.warned("MINCPU", "386"));
         EXPECT_EQ(opAttrs::target.target_cpu, 2);
         EXPECT_EQ(opAttrs::target.min_cpu, 1);
       }},
      {"GENERIC with MINCPU PENTIUMII", [] { SetEquation("MINCPU", "PENTIUMII"); },
       [](const Result& r) {
         EXPECT_TRUE(r.errors->messages.empty());
         EXPECT_EQ(opAttrs::target.min_cpu, 6);
       }},
      {"lower-case CPU", [] { SetEquation("CPU", "pentiumpro"); },
       [](const Result&) { EXPECT_EQ(opAttrs::target.target_cpu, 5); }},
      {"unknown CPU", [] { SetEquation("CPU", "Z80"); },
       [](const Result& r) {
         EXPECT_TRUE(r.warned("CPU", "GENERIC"));
         EXPECT_EQ(opAttrs::target.target_cpu, 3);
       }},
      {"CC NONE on X86GO32", [] { SetEquation("ENV_TARGET", "X86GO32"); SetEquation("CC", "NONE"); },
       [](const Result&) {
         EXPECT_EQ(opAttrs::target.cc_kind, 7);
         EXPECT_EQ(opAttrs::target.mc_kind, 7);
         EXPECT_EQ(opAttrs::target.target_os, 2);
       }},
      {"CC MSVC on X86NT", [] { SetEquation("CC", "MSVC"); },
       [](const Result& r) {
         EXPECT_EQ(opAttrs::target.cc_kind, 6);
         EXPECT_EQ(opAttrs::target.mc_kind, 1);
         EXPECT_TRUE(r.bit(13));  // cleared by the convention, set again by ONECODESEG off
         EXPECT_EQ(std::string(opStd::get_std_proc(31)->name->Text()), "setjmp");
       }},
      {"unknown target", [] { SetEquation("ENV_TARGET", "VAX"); },
       [](const Result& r) {
         EXPECT_TRUE(r.warned("ENV_TARGET", "x86nt"));
         EXPECT_EQ(opAttrs::target.cc_kind, 3);
       }},
      {"GENPROF ADV", [] { SetEquation("GENPROF", "adv"); SetOption("DBGNESTEDPROC", true); },
       [](const Result& r) {
         EXPECT_EQ(opAttrs::target.profile_level, 4);
         EXPECT_EQ(Equation("PROFMODE"), "4");
         EXPECT_FALSE(xiEnv::config->OptionValue(nc::Chars("PROCINLINE")));
         EXPECT_FALSE(xiEnv::config->OptionValue(nc::Chars("INLINE")));
         EXPECT_FALSE(r.bit(23));
       }},
      {"DBGNESTEDPROC without profiling", [] { SetOption("DBGNESTEDPROC", true); },
       [](const Result& r) { EXPECT_TRUE(r.bit(23)); }},
      {"GENASM on", [] { SetOption("GENASM", true); SetEquation("OBJFMT", "OMF"); },
       [](const Result& r) {
         EXPECT_TRUE(r.bit(22));
         EXPECT_EQ(Equation("OBJFMT"), "ASM");
         EXPECT_STREQ(opAttrs::target.default_obj_format.data(), "ASM");
       }},
      {"GENASM off keeps OBJFMT", [] { SetEquation("OBJFMT", "mine"); },
       [](const Result& r) {
         EXPECT_FALSE(r.bit(22));
         EXPECT_EQ(Equation("OBJFMT"), "mine");
       }},
      {"OBJFMT asm without GENASM asks for the text form", [] { SetEquation("OBJFMT", "asm"); },
       [](const Result& r) {
         EXPECT_TRUE(r.bit(22));
         EXPECT_STREQ(opAttrs::target.default_obj_format.data(), "ASM");
       }},
      {"GENDEBUG on, LINENO off", [] { SetOption("GENDEBUG", true); },
       [](const Result& r) {
         EXPECT_TRUE(r.bit(15));
         EXPECT_FALSE(r.bit(14));  // LINENO has the last word
       }},
      {"code shape options",
       [] {
         SetOption("ONECODESEG", true);
         SetOption("NOOPTIMIZETRAPS", true);
         SetOption("WHILE", true);
         SetOption("ir_loose", true);
         SetOption("SINGLEPROCESSOR", true);
         SetOption("SPACE", true);
         SetOption("GENFRAME", true);
         SetOption("NOOPTIMIZE", true);
         SetOption("DEFLIBS", false);
         SetOption("USEDLL", false);
         SetOption("GENREFLECT", false);
         SetOption("JIT", true);
         SetOption("GENMULTIALLOC", true);
         SetOption("NOREGVARS", true);
         SetOption("GENHISTORY", true);
         SetOption("LINENO", true);
       },
       [](const Result& r) {
         EXPECT_EQ(opAttrs::target.single_processor, 1);
         EXPECT_EQ(r.word(), (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 11) | (1u << 14) |
                                 (1u << 16) | (1u << 20) | (1u << 24) | (1u << 28) | (1u << 31));
       }},
      {"mkfname from project", [] { SetEquation("dllname", ""); SetEquation("project", "proj"); },
       [](const Result&) { EXPECT_EQ(Equation("mkfname"), "proj"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r{emit_test::FreshEnvironment()};
    Options::Init();
    emit_test::StartRoutineTables();
    Options::InitOptsEqus();
    LibraryDefaults();
    c.setup();
    Options::get_target_options(nullptr);
    Options::get_gencode_options(nullptr);
    c.check(r);
  }
}

TEST(Options, LineNumbersBetweenStartAndFirstClassFollowGenDebug) {
  emit_test::FreshEnvironment();
  emit_test::StartRoutineTables();
  Options::InitOptsEqus();
  LibraryDefaults();
  SetOption("GENDEBUG", true);
  Options::get_target_options(nullptr);
  EXPECT_TRUE(opAttrs::target.option_word & Options::kLineNo);
  Options::get_gencode_options(nullptr);
  EXPECT_FALSE(opAttrs::target.option_word & Options::kLineNo);
}

TEST(Options, ListIndexMatchesWholeAlternativesOnly) {
  EXPECT_EQ(Options::list_index("386|486|GENERIC", "486"), 2);
  EXPECT_EQ(Options::list_index("386|486|GENERIC", "48"), 0);
  EXPECT_EQ(Options::list_index("386|486|GENERIC", "generic"), 0);
  EXPECT_EQ(Options::list_index("CC|NATIVE", "NATIVE"), 2);
  EXPECT_EQ(Options::list_index("CC|NATIVE", ""), 0);
}

TEST(Options, UndeclaredOptionsLeaveTheirBits) {
  emit_test::FreshEnvironment();
  EXPECT_EQ(Options::option_state("NOSUCHOPTION"), 2);
  xiEnv::config->NewOption(nc::Chars("SOMEOPT"), true, -1);
  EXPECT_EQ(Options::option_state("someopt"), 1);
}

}  // namespace
