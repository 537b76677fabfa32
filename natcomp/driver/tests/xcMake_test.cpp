// The project and make model on real files: class files (minimal ones
// written here, read back by the class-file reader) and sources in a
// temporary directory reached through lookup rules, with modification
// times set by touch -d.
#include "natcomp/driver/xcMake.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "natcomp/env/xmFS.h"
#include "natcomp/env/xmISOFM.h"
#include "natcomp/model/pcO.h"
#include "natcomp/model/tests/ModelFixture.h"
#include "platform/arcread/tests/TestZips.h"
#include "platform/win32/Win32.h"

namespace {

using model_test::errors;

std::span<const char> C(const std::string& s) { return {s.c_str(), s.size() + 1}; }

// A class file that holds just what its header needs: magic, version, a
// pool with the class name, flags, this and super class.
void WriteClass(const std::string& path, const std::string& className) {
  // Pool: #1 the name, #2 Class #1, #3 "java/lang/Object", #4 Class #3.
  std::vector<std::uint8_t> b = {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 52, 0, 5};
  auto utf8 = [&b](const std::string& text) {
    b.push_back(1);
    b.push_back(static_cast<std::uint8_t>(text.size() >> 8));
    b.push_back(static_cast<std::uint8_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
  };
  utf8(className);
  for (std::uint8_t x : {7, 0, 1}) b.push_back(x);
  utf8("java/lang/Object");
  for (std::uint8_t x : {7, 0, 3, 0, 0x21, 0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}) b.push_back(x);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

void Touch(const std::string& path, const char* when) {
  ASSERT_EQ(std::system(("touch -d '" + std::string(when) + "' '" + path + "'").c_str()), 0);
}

class MakeTest : public model_test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    xcMake::Init();
    saved_ = {xiFiles::fs, xiFiles::rawManager, xiFiles::textManager};
    for (const char* o : {"gen_from_slimbin", "noinvlookups", "OVERWRITE", "ClassSuppress", "IgnoreClassAbsence",
                          "IGNORECLASSDUPLICATION", "perfect", "VERBOSE", "SHOWALIENS"}) {
      xiEnv::config->NewOption(nc::Chars(o), false, -1);
      xiEnv::config->SetOption(nc::Chars(o), false);
    }
    for (const char* e : {"JAVABC", "JAVA", "PRJ", "PROJECT", "COMPILE", "SYM"}) xiEnv::config->NewEquation(nc::Chars(e));
    xiEnv::config->SetEquation(nc::Chars("JAVA"), nc::Chars("java"));
    xiEnv::config->SetEquation(nc::Chars("JAVABC"), nc::Chars("class"));
    xmFS::SetManagers();
    xmISOFM::SetManagers();
    nc::String p;
    xiFiles::fs->FromHostName(C(win32::WindowsPathOf(tmp_.path)), p);
    std::string dir(p->Text());
    std::int32_t at = 0;
    for (const char* ext : {"class", "java", "sym"}) xiFiles::fs->AddLookupRule(C(std::string("*.") + ext + "=" + dir), at);
    errors()->log.clear();
    errors()->errCount = 0;
    xiEnv::statusFlags = 0;
    project_ = nc::New<xcMake::ProjectDesc>();
    project_->Setup();
    project_->mode = 3;
  }
  void TearDown() override {
    xiFiles::fs = saved_.fs;
    xiFiles::rawManager = saved_.raw;
    xiFiles::textManager = saved_.text;
  }

  std::string Path(const std::string& name) const { return tmp_.path + "/" + name; }

  int Count(int number) const {
    int n = 0;
    for (const auto& e : errors()->log) n += e.number == number;
    return n;
  }

  // The files of the make order: name and kind.
  std::vector<std::string> Order() const {
    std::vector<std::string> out;
    for (xcMake::NodeDesc* n = project_->order; n != nullptr; n = n->next)
      out.push_back(std::string(n->file->name.data()) + ":" + std::to_string(n->file->kind));
    return out;
  }

  struct Saved {
    xiFiles::FileSysDesc* fs;
    xiFiles::ManagerDesc* raw;
    xiFiles::ManagerDesc* text;
  } saved_{};
  testzips::TempDir tmp_;
  xcMake::ProjectDesc* project_ = nullptr;
};

TEST_F(MakeTest, KindsAndExtensions) {
  EXPECT_EQ(project_->ExtOfKind(xcMake::kClassFile)->Text(), "class");
  EXPECT_EQ(project_->ExtOfKind(xcMake::kSymbolFile)->Text(), "sym");
  EXPECT_EQ(project_->ExtOfKind(99), nullptr);
  EXPECT_THROW(project_->ExtOfKind(-1), nc::InternalFailure);
  EXPECT_EQ(project_->KindOfName(nc::Chars("zzz")), -1);
  EXPECT_EQ(project_->KindOfExt(nc::Chars("zzz")), 255);
  EXPECT_EQ(project_->KindOfName(nc::Chars("bod")), xcMake::kBodyFile);
  EXPECT_EQ(project_->KindOfExt(nc::Chars("class")), 4);
  EXPECT_EQ(project_->KindOfExt(nc::Chars("obj")), 255);  // flag -1
  xiEnv::config->SetEquation(nc::Chars("JAVABC"), nc::Chars("cls"));
  auto* other = nc::New<xcMake::ProjectDesc>();
  other->Setup();
  EXPECT_EQ(other->ExtOfKind(xcMake::kClassFile)->Text(), "cls");
  EXPECT_EQ(other->classExt->Text(), "cls");
  EXPECT_TRUE(other->compile);
  EXPECT_FALSE(other->canGenerate);
}

TEST_F(MakeTest, SourceOrClassByModificationTime) {
  struct Case {
    const char* source;
    const char* cls;
    bool suppress;
    std::int16_t kind;
  } cases[] = {
      {"2021-03-04 05:06:07", "2021-03-04 05:06:07", false, xcMake::kClassFile},   // equal: the class file
      {"2021-03-04 05:06:08", "2021-03-04 05:06:07", false, xcMake::kJavaSource},  // source later
      {"2020-01-01 00:00:00", "2021-03-04 05:06:07", false, xcMake::kClassFile},
      {"2020-01-01 00:00:00", "2021-03-04 05:06:07", true, xcMake::kJavaSource},   // ClassSuppress
  };
  int i = 0;
  for (const Case& c : cases) {
    std::string unit = "U" + std::to_string(i++);
    WriteClass(Path(unit + ".class"), unit);
    std::ofstream(Path(unit + ".java")) << "class " << unit << " {}\n";
    Touch(Path(unit + ".java"), c.source);
    Touch(Path(unit + ".class"), c.cls);
    xiEnv::config->SetOption(nc::Chars("ClassSuppress"), c.suppress);
    project_->AddUnit(C(unit));
    ASSERT_NE(project_->lastFile, nullptr);
    xcMake::FileDesc* f = nullptr;
    for (xcMake::FileDesc* x = project_->files; x != nullptr; x = x->nextFile)
      if (std::string(x->name.data()) == unit && (x->flags & xcMake::fileFoundAsClass) != 0) f = x;
    ASSERT_NE(f, nullptr) << unit;
    EXPECT_EQ(f->kind, c.kind) << unit;
  }
  EXPECT_EQ(project_->errors, 0);
  // Only a class file: the class file; neither: not found.
  WriteClass(Path("Only.class"), "Only");
  project_->AddUnit(C("Only"));
  EXPECT_EQ(project_->lastFile->kind, xcMake::kObjectFile);  // its related files follow it
  project_->AddUnit(C("Nothing"));
  EXPECT_EQ(Count(xcMake::kMsgUnitNotFound), 1);
  EXPECT_EQ(project_->errors, 1);
  EXPECT_NE(xiEnv::statusFlags & 0x8, 0);
}

TEST_F(MakeTest, DependenciesComeFirstInTheOrder) {
  for (const char* n : {"A", "B", "C"}) WriteClass(Path(std::string(n) + ".class"), n);
  // Older files first, the dependency order still decides.
  Touch(Path("A.class"), "2019-01-01 00:00:00");
  Touch(Path("B.class"), "2022-01-01 00:00:00");
  Touch(Path("C.class"), "2021-01-01 00:00:00");
  for (const char* n : {"A", "B", "C"}) project_->AddUnit(C(n));
  xcMake::FileDesc* a = project_->files;
  ASSERT_EQ(std::string(a->name.data()), "A");
  // A refers to B and C; C refers to B.
  xcMake::OutUnitDesc unit;
  unit.file = a;
  unit.Op0(reinterpret_cast<std::intptr_t>("B"), 0);
  unit.Op0(reinterpret_cast<std::intptr_t>("C"), 0);
  unit.Op0(reinterpret_cast<std::intptr_t>("A"), 1);
  EXPECT_NE(a->flags & xcMake::fileOwnOutput, 0u);
  for (xcMake::FileDesc* x = project_->files; x != nullptr; x = x->nextFile)
    if (std::string(x->name.data()) == "C" && x->kind == xcMake::kClassFile) unit.file = x;
  unit.Op0(reinterpret_cast<std::intptr_t>("B"), 0);
  project_->Make();
  EXPECT_EQ(project_->errors, 0);
  std::vector<std::string> order = Order();
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3), (std::vector<std::string>{"B:13", "C:13", "A:13"}));
  EXPECT_EQ(project_->orderTail->next, nullptr);
  // Every file has its descriptor; the object files are where output goes.
  for (xcMake::NodeDesc* n = project_->order; n != nullptr; n = n->next) {
    EXPECT_NE(n->file->descriptor, nullptr);
    if (n->file->kind == xcMake::kObjectFile) {
      EXPECT_NE(n->file->flags & xcMake::fileImported, 0u);
    }
  }
  // Time marks: the class file's own time.
  xcMake::TM mark;
  a->tm.Get(mark, a);
  EXPECT_TRUE(mark.exists);
  xcMake::TM later;
  for (xcMake::FileDesc* x = project_->files; x != nullptr; x = x->nextFile)
    if (std::string(x->name.data()) == "B" && x->kind == xcMake::kClassFile) x->tm.Get(later, x);
  EXPECT_TRUE(mark.Less(mark, later));
}

TEST_F(MakeTest, BadNamesAndEmptyProjects) {
  project_->AddUnit(C("a.b.c"));
  EXPECT_EQ(Count(xcMake::kMsgTwoDots), 0);  // "a.b" with the extension "c": an unknown kind
  EXPECT_EQ(Count(xcMake::kMsgUnknownKind), 1);
  project_->AddUnit(C("x.y"));
  EXPECT_EQ(Count(xcMake::kMsgUnknownKind), 2);
  project_->AddUnit(C("p.q.class"));
  EXPECT_EQ(Count(xcMake::kMsgTwoDots), 0);
  project_->AddUnit(C("a.b.q"));
  auto* fresh = nc::New<xcMake::ProjectDesc>();
  fresh->Setup();
  fresh->mode = 3;
  fresh->AddUnit(C("w\\x"));
  EXPECT_EQ(Count(xcMake::kMsgBackslash), 1);
  fresh->AddUnit(C("a..b"));
  EXPECT_GE(Count(xcMake::kMsgTwoDots) + Count(xcMake::kMsgUnknownKind), 3);
  // A failed project makes nothing; an empty one fails with 413.
  fresh->Make();
  EXPECT_EQ(fresh->order, nullptr);
  auto* empty = nc::New<xcMake::ProjectDesc>();
  empty->Setup();
  empty->Make();
  EXPECT_EQ(Count(xcMake::kMsgEmptyOrder), 1);
  EXPECT_EQ(empty->errors, 1);
  EXPECT_NE(xiEnv::statusFlags & 0x20, 0);
}

TEST_F(MakeTest, ClassFileOfAnotherClassIsASymbolFile) {
  WriteClass(Path("D.class"), "E");
  project_->AddUnit(C("D.class"));
  // The file lies in the lookup directory, the class name in none: 376.
  EXPECT_EQ(Count(xcMake::kMsgOtherClassElsewhere), 1);
  EXPECT_EQ(project_->files->kind, xcMake::kSymbolFile);
  // An unreadable class file: warning 377.
  std::ofstream(Path("F.class")) << "not a class";
  project_->AddUnit(C("F.class"));
  EXPECT_EQ(Count(xcMake::kWarnUnreadableClass), 1);
  // A class with a symbol file where the output goes: error 955, or 957
  // when duplicates are ignored.
  WriteClass(Path("G.class"), "G");
  std::ofstream(Path("~G.sym")) << "x";
  project_->AddUnit(C("G.class"));
  EXPECT_EQ(Count(xcMake::kErrDuplicateClass), 1);
  xiEnv::config->SetOption(nc::Chars("IGNORECLASSDUPLICATION"), true);
  WriteClass(Path("H.class"), "H");
  std::ofstream(Path("~H.sym")) << "x";
  project_->AddUnit(C("H.class"));
  EXPECT_EQ(Count(xcMake::kMsgDuplicateIgnored), 1);
}

}  // namespace
