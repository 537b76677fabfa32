#include "natcomp/env/xmFS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "natcomp/env/tests/DiskFixture.h"

namespace {

using diskfixture::C;
using diskfixture::Text;

class FSTest : public diskfixture::DiskTest {
protected:
  std::string OutName(const std::string& n) {
    nc::String s;
    fs->OutputName(C(n), s);
    return Text(s);
  }
  std::string OutDir(const std::string& n) {
    nc::String s;
    fs->OutputDir(C(n), s);
    return Text(s);
  }
  std::int32_t Add(const std::string& rule) {
    std::int32_t pos = 99;
    fs->AddLookupRule(C(rule), pos);
    return pos;
  }
  std::vector<std::string> Dirs(const xmFS::NodeDesc* r) {
    std::vector<std::string> v;
    for (xmFS::DirDesc* d = r->dirs; d; d = d->next) v.push_back(Text(d->name));
    return v;
  }
};

TEST_F(FSTest, OutputRuleOfTheLibrary) {
  EXPECT_EQ(Add("*.obj=D:\\out"), -1);
  EXPECT_EQ(sink.Count(xmFS::kMissingLookupDir), 1);  // D:\out does not exist
  ASSERT_NE(fs->rules, nullptr);
  EXPECT_EQ(Dirs(fs->rules), (std::vector<std::string>{"D:/out"}));
  EXPECT_EQ(OutName("Foo.obj"), "D:\\out/Foo.obj");
  nc::String host;
  fs->ToHostName(C(OutName("Foo.obj")), host);
  EXPECT_EQ(Text(host), "D:\\out\\Foo.obj");
  EXPECT_EQ(OutDir("Foo.obj"), "D:\\out");
  EXPECT_EQ(OutName("Foo.sym"), "Foo.sym");
  EXPECT_EQ(OutDir("Foo.sym"), ".");
  EXPECT_EQ(OutName("foo.OBJ"), "D:\\out/foo.OBJ");  // matching ignores case
}

TEST_F(FSTest, NamesKeepTheirDirectoriesBelowTheRule) {
  Add("*.obj=out");
  EXPECT_EQ(OutName("a/b/Foo.obj"), "out/a/b/Foo.obj");
  Add("*.OBJ=d");  // a later rule of the level: consulted after
  EXPECT_EQ(OutName("foo.obj"), "out/foo.obj");
  fs->PushLookupLevel();
  Add("*.OBJ=d");
  EXPECT_EQ(OutName("foo.obj"), "d/foo.obj");
  fs->PopLookupLevel();
  EXPECT_EQ(OutName("foo.obj"), "out/foo.obj");
  // A rule without directories writes in place; one into an archive is passed.
  fs->PushLookupLevel();
  Add("*.x=");
  Add("*.y=lib.zip;other");
  EXPECT_EQ(OutName("k/a.x"), "k/a.x");
  EXPECT_EQ(OutDir("a.x"), ".");
  EXPECT_EQ(OutName("a.y"), "a.y");
  EXPECT_EQ(OutDir("a.y"), ".");
}

// Under OVERWRITE an output file replaces its existing copy, found through
// the rules; without one no rule decides and the name stays as it is.
TEST_F(FSTest, OverwriteFindsTheExistingCopy) {
  std::system(("mkdir -p '" + Linux("a") + "' '" + Linux("b") + "'").c_str());
  testzips::WriteAll(Linux("b/y.ow"), "b");
  Add("*.ow=" + dir + "/a;" + dir + "/b");
  EXPECT_EQ(OutName("y.ow"), win32::WindowsPathOf(Linux("a")) + "/y.ow");
  xiEnv::config->SetOption(nc::Chars("OVERWRITE"), true);
  EXPECT_EQ(OutName("y.ow"), win32::WindowsPathOf(Linux("b")) + "/y.ow");
  nc::String bHost;
  fs->ToHostName(C(win32::WindowsPathOf(Linux("b"))), bHost);
  EXPECT_EQ(OutDir("y.ow"), Text(bHost));
  EXPECT_EQ(OutName("new.ow"), "new.ow");
  EXPECT_EQ(OutDir("new.ow"), ".");
  xiEnv::config->SetOption(nc::Chars("OVERWRITE"), false);
}

TEST_F(FSTest, RuleSyntax) {
  sink.entries.clear();
  EXPECT_EQ(Add("  *.sym  =  'E:\\My Dir' ;  D:\\x   "), -1);
  ASSERT_NE(fs->rules, nullptr);
  EXPECT_EQ(Dirs(fs->rules), (std::vector<std::string>{"E:/My Dir", "D:/x"}));
  EXPECT_EQ(Text(fs->rules->pattern), "*.SYM");
  ASSERT_EQ(sink.Count(xmFS::kMissingLookupDir), 2);
  EXPECT_EQ(sink.entries[0].firstArg, "E:/My Dir");
  EXPECT_EQ(sink.entries[0].kind, 'w');

  const xmFS::NodeDesc* before = fs->rules;
  struct Case {
    std::string rule;
    std::int32_t pos;
  } bad[] = {
      {"*.sym", 5},
      {"*.sym=\"D:\\open", static_cast<std::int32_t>(std::string("*.sym=\"D:\\open").size())},
      {"  =dir", 2},
  };
  for (const Case& c : bad) {
    EXPECT_EQ(Add(c.rule), c.pos) << c.rule;
    EXPECT_EQ(fs->rules, before) << c.rule;
  }
  xiEnv::config->SetOption(nc::Chars("gen_from_slimbin"), true);
  EXPECT_EQ(Add("*.class=classes"), -1);
  EXPECT_EQ(fs->rules, before);
  xiEnv::config->SetOption(nc::Chars("gen_from_slimbin"), false);
  xiEnv::config->SetOption(nc::Chars("noinvlookups"), true);
  sink.entries.clear();
  Add("*.q=nowhere");
  EXPECT_TRUE(sink.entries.empty());
}

TEST_F(FSTest, FindFollowsTheRules) {
  testzips::WriteAll(Linux("one.sym"), "");
  std::system(("mkdir -p '" + Linux("a") + "' '" + Linux("b") + "'").c_str());
  testzips::WriteAll(Linux("a/x.sym"), "a");
  testzips::WriteAll(Linux("b/x.sym"), "b");
  Add("*.sym=" + dir + "/a;" + dir + "/b");
  Add("*.sym=" + dir + "/b");
  xiFiles::FileDescriptorDesc* f = fs->Find(C("x.sym"));
  ASSERT_NE(f, nullptr);
  nc::String n = f->Name();
  EXPECT_EQ(Text(n), win32::WindowsPathOf(Linux("a")) + "/x.sym");
  // The chain holds the file in each directory of the rule.
  auto* d = static_cast<xmFS::FileDescriptorDesc*>(f);
  ASSERT_NE(d->next, nullptr);
  EXPECT_EQ(Text(d->next->name), win32::WindowsPathOf(Linux("b")) + "/x.sym");
  fs->PushLookupLevel();
  Add("*.sym=" + dir + "/b");
  EXPECT_EQ(Text(fs->Find(C("x.sym"))->Name()), win32::WindowsPathOf(Linux("b")) + "/x.sym");
  fs->PopLookupLevel();

  // Not in any rule directory: the plain name.
  xiFiles::FileDescriptorDesc* plain = fs->Find(C("nowhere.sym"));
  EXPECT_EQ(Text(plain->Name()), "nowhere.sym");
  EXPECT_FALSE(plain->Exists());
  xiFiles::FileDescriptorDesc* file = fs->Find(C(Portable("one.sym")));
  EXPECT_TRUE(file->Exists());
  EXPECT_TRUE(file->IsDir());  // the same test as Exists
  std::int32_t t = 0;
  file->FileTime(t);
  EXPECT_GT(t, 0);
  plain->FileTime(t);
  EXPECT_EQ(t, 0);

  xiFiles::FileDescriptorDesc* all = fs->FindAll(C("x.sym"), C("x.sym"));
  int n2 = 0;
  for (auto* p = static_cast<xmFS::FileDescriptorDesc*>(all); p; p = p->next) ++n2;
  EXPECT_EQ(n2, 3);
}

TEST_F(FSTest, NamesAndNumbers) {
  std::int32_t a = fs->NextNumber();
  EXPECT_EQ(fs->NextNumber(), a + 1);
  EXPECT_GT(a, 1000000000);  // seconds since 1970
  nc::String s, d, b, e;
  fs->MakeName(C("a/./x/.."), C("F"), C("java"), s);
  EXPECT_EQ(Text(s), "a/F.java");
  fs->SplitName(C("D:/src/A.java"), d, b, e);
  EXPECT_EQ(Text(d) + "|" + Text(b) + "|" + Text(e), "D:/src|A|java");
  fs->GetExt(C("a/"), s);
  EXPECT_EQ(s, xiFiles::emptyString);
  fs->FromHostName(C("C:\\x\\y.z"), s);
  EXPECT_EQ(Text(s), "C:/x/y.z");
  fs->HostCaseName(C("a/b.Class"), s);
  EXPECT_EQ(Text(s), "A/B.CLASS");
  EXPECT_TRUE(fs->SameHostName(C("A/b"), C("a/B")));
  EXPECT_FALSE(fs->SameHostName(C("A/b"), C("a/C")));
  // A name longer than the buffers is refused, not cut.
  std::string longName(600, 'n');
  fs->MakeName(C(""), C(longName), C("x"), s);
  EXPECT_EQ(s, xiFiles::emptyString);
  char full[512];
  fs->FullPathBuf(C("rel.txt"), full);
  EXPECT_EQ(full[1], ':');
}

class Collect : public xiFiles::DirIterator {
public:
  std::vector<std::pair<std::string, bool>> seen;
  std::size_t stopAfter = 1000;
  bool Visit(xiFiles::Chars name, bool isDir) override {
    seen.emplace_back(std::string(nc::TextOf(name)), isDir);
    return seen.size() >= stopAfter;
  }
};

TEST_F(FSTest, DirectoriesAndTimes) {
  EXPECT_TRUE(fs->CreateDir(C(Portable("made"))));
  EXPECT_TRUE(fs->Exists(C(Portable("made"))));
  testzips::WriteAll(Linux("made/f.txt"), "x");
  Collect all;
  EXPECT_TRUE(fs->IterateDir(C(Portable("made")), all));
  EXPECT_NE(std::find(all.seen.begin(), all.seen.end(), std::make_pair(std::string("f.txt"), false)),
            all.seen.end());
  Collect one;
  one.stopAfter = 1;
  EXPECT_TRUE(fs->IterateDir(C(Portable("made")), one));
  EXPECT_EQ(one.seen.size(), 1u);
  Collect none;
  EXPECT_FALSE(fs->IterateDir(C(Portable("absent")), none));
  EXPECT_FALSE(fs->RemoveDir(C(Portable("made"))));  // not empty
  std::remove(Linux("made/f.txt").c_str());
  EXPECT_TRUE(fs->RemoveDir(C(Portable("made"))));
  EXPECT_FALSE(fs->Exists(C(Portable("made"))));

  testzips::WriteAll(Linux("t.txt"), "x");
  std::system(("touch -d '2001-02-03 04:05:06' '" + Linux("t.txt") + "'").c_str());
  std::int32_t t = 0;
  bool exists = false;
  fs->FileTime(C(Portable("t.txt")), t, exists);
  EXPECT_TRUE(exists);
  // Local calendar time counted as seconds since 1970 of that clock.
  EXPECT_EQ(t, 981173106);
  fs->FileTime(C(Portable("none.txt")), t, exists);
  EXPECT_FALSE(exists);
  EXPECT_EQ(t, 0);

  xiFiles::FileDescriptorDesc* d = fs->NewDescriptor(nc::StrOf(dir));
  xiFiles::FileDescriptorDesc* c = d->Child(C("t.txt"));
  EXPECT_EQ(Text(c->Name()), dir + "/t.txt");
  EXPECT_TRUE(c->Exists());
}

}  // namespace
