// The compile-annotation store: empty answers, the node tree and its
// validation.
#include "natcomp/frontend/pcJCA.h"

#include <gtest/gtest.h>

#include "natcomp/frontend/tests/ClassModel_support.h"

namespace cm_test {
namespace {

TEST(pcJCA, EmptyStoreAnswersAbsent) {
  SetUpFrontEnd();
  pcJCA::Init();
  for (const char* name : {"NOTINLINE", "NOTINLINETO", "INLINEONLYTO", "ALWAYS_INLINE", "CAN_KILL", "HEAVYSYNC",
                           "KNOWN_SAFE", "KILL_CLASS", "KILL_PACKAGE", "ALWAYS_DEAD"}) {
    EXPECT_EQ(pcJCA::GetJcaEquation(nullptr, nc::Chars(name)), nullptr);
    EXPECT_FALSE(pcJCA::InJcaList(nc::Chars(name)));
  }
  EXPECT_EQ(pcJCA::GetJcaOption(nullptr, nc::Chars("CHECKNULL")), -1);
  EXPECT_EQ(pcJCA::GetJcaOption(nullptr, nc::Chars("CHECKINDEX")), -1);
  EXPECT_EQ(pcJCA::FindJcaNode('m', nc::Chars("a/B.f()V"), false), nullptr);
  EXPECT_EQ(pcJCA::FindJcaNode('g', nc::Chars(""), false), nullptr);
  EXPECT_EQ(pcJCA::root, nullptr);
  EXPECT_FALSE(pcJCA::InStrList(nullptr, nc::Chars("a")));
  auto* capture = nc::New<jcp_test::CaptureInfo>();
  xiEnv::InfoDesc* saved = xiEnv::info;
  xiEnv::info = capture;
  pcJCA::JCACheck();
  xiEnv::info = saved;
  EXPECT_EQ(capture->text, "");
}

TEST(pcJCA, TreeAndLists) {
  SetUpFrontEnd();
  // Two names of one hash and section end up in a middle chain.
  std::string a = "Aa", b = "BB";  // equal Java-style hashes
  ASSERT_EQ(pcJCA::Hash(nc::Chars(a.c_str())), pcJCA::Hash(nc::Chars(b.c_str())));
  pcJCA::JCATREE* na = pcJCA::FindJcaNode('m', nc::Chars(a.c_str()), true);
  EXPECT_EQ(pcJCA::root, na);
  pcJCA::JCATREE* nb = pcJCA::FindJcaNode('m', nc::Chars(b.c_str()), true);
  EXPECT_EQ(na->middle, nb);
  EXPECT_EQ(pcJCA::FindJcaNode('m', nc::Chars(a.c_str()), false), na);
  EXPECT_EQ(pcJCA::FindJcaNode('m', nc::Chars(b.c_str()), true), nb);
  pcJCA::JCATREE* ng = pcJCA::FindJcaNode('g', nc::Chars(a.c_str()), true);
  EXPECT_NE(ng, na);

  auto* list = nc::New<pcJCA::STRLIST>();
  list->name = nc::StrOf("a");
  EXPECT_TRUE(pcJCA::InStrList(list, nc::Chars("a")));
  EXPECT_FALSE(pcJCA::InStrList(list, nc::Chars("ab")));
  auto* option = nc::New<pcJCA::JCAOPTION>();
  option->name = nc::StrOf("CHECKNULL");
  na->options = option;
  EXPECT_EQ(pcJCA::GetJcaOption(na, nc::Chars("CHECKNULL")), 0);
  option->on = true;
  EXPECT_EQ(pcJCA::GetJcaOption(na, nc::Chars("CHECKNULL")), 1);
  auto* eq = nc::New<pcJCA::JCAEQ>();
  eq->name = nc::StrOf("NOTINLINE");
  eq->values = list;
  na->equations = eq;
  EXPECT_EQ(pcJCA::GetJcaEquation(na, nc::Chars("NOTINLINE")), list);
  EXPECT_EQ(pcJCA::GetJcaEquation(na, nc::Chars("NOTINLINETO")), nullptr);

  // Validation warns about unknown names, options and equations.
  auto* bad = nc::New<pcJCA::JCAOPTION>();
  bad->name = nc::StrOf("FAST");
  option->next = bad;
  auto* capture = nc::New<jcp_test::CaptureInfo>();
  xiEnv::InfoDesc* saved = xiEnv::info;
  xiEnv::info = capture;
  pcJCA::JCACheck();
  xiEnv::info = saved;
  EXPECT_NE(capture->text.find("*JCA: warning: unknown name 'Aa'"), std::string::npos) << capture->text;
  EXPECT_NE(capture->text.find("*JCA: warning: Unknown option name 'FAST'"), std::string::npos);
  EXPECT_NE(capture->text.find("*JCA: warning: unknown name 'a'"), std::string::npos);
  pcJCA::root = nullptr;
}

}  // namespace
}  // namespace cm_test
