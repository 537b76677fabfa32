#include "natcomp/env/xmZip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "natcomp/env/tests/DiskFixture.h"

namespace {

using diskfixture::C;
using diskfixture::Text;
using testzips::ReadAll;
using testzips::Shell;

class ZipTest : public diskfixture::DiskTest {
public:
  // The archive's portable name.
  std::string PortableOf(const std::string& linuxPath) {
    nc::String p;
    fs->FromHostName(C(win32::WindowsPathOf(linuxPath)), p);
    return Text(p);
  }
  // The descriptor of a "/"-separated path below the root, step by step.
  xmZip::FileDescriptorDesc* Walk(xmZip::FileDescriptorDesc* root, const std::string& path) {
    xmZip::FileDescriptorDesc* d = root;
    std::size_t start = 0;
    while (start < path.size()) {
      std::size_t slash = path.find('/', start);
      std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      d = static_cast<xmZip::FileDescriptorDesc*>(d->Child(C(part)));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return d;
  }
  std::string RawBytes(xiFiles::FileDescriptorDesc* d) {
    d->OpenRaw();
    auto* f = static_cast<xiFiles::RawFileDesc*>(xiFiles::rawManager->file);
    if (f == nullptr) return "<" + Text(xiFiles::rawManager->message) + ">";
    std::string out(static_cast<std::size_t>(f->Length()), '\0');
    std::vector<std::uint8_t> buf(1000);
    for (;;) {
      f->Read(buf, 0, 1000);
      if (f->res != 0) break;
      EXPECT_LE(f->count, 1000);
      std::copy(buf.begin(), buf.begin() + f->count, out.begin() + (f->GetPos() - f->count));
    }
    EXPECT_EQ(f->GetPos(), f->Length());
    f->Close();
    return out;
  }
};

class Collect : public xiFiles::DirIterator {
public:
  std::vector<std::pair<std::string, bool>> seen;
  bool stopAtOnce = false;
  bool Visit(xiFiles::Chars name, bool isDir) override {
    seen.emplace_back(std::string(nc::TextOf(name)), isDir);
    return stopAtOnce;
  }
};

std::vector<std::string> Lines(xiFiles::TextFileDesc* f, std::size_t size = 512) {
  std::vector<std::string> lines;
  std::string cur;
  std::vector<char> buf(size);
  for (;;) {
    f->ReadLine(buf);
    if (f->res == 0) {
      cur += buf.data();
    } else if (f->res == 2) {
      lines.push_back(cur);
      cur.clear();
    } else {
      if (!cur.empty()) lines.push_back(cur);
      return lines;
    }
  }
}

// Every entry of the archive, walked through xmZip, against unzip.
void CheckArchive(ZipTest* t, const std::string& linuxPath, xmZip::FileDescriptorDesc* root) {
  std::vector<std::string> names = testzips::Lines(Shell("unzip -Z1 '" + linuxPath + "'"));
  ASSERT_FALSE(names.empty());
  // The root visits every entry, in archive order, directories without "/".
  Collect all;
  EXPECT_TRUE(root->IterateDir(all));
  ASSERT_EQ(all.seen.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    bool dir = names[i].back() == '/';
    EXPECT_EQ(all.seen[i].first, dir ? names[i].substr(0, names[i].size() - 1) : names[i]);
    EXPECT_EQ(all.seen[i].second, dir);
  }
  testzips::TempDir out;
  Shell("unzip -qq -o '" + linuxPath + "' -d '" + out.path + "'");
  for (const std::string& n : names) {
    if (n.back() == '/') continue;
    xmZip::FileDescriptorDesc* d = t->Walk(root, n);
    ASSERT_TRUE(d->Exists()) << n;
    EXPECT_FALSE(d->IsDir()) << n;
    ASSERT_EQ(t->RawBytes(d), ReadAll(out.path + "/" + n)) << n;
  }
}

TEST_F(ZipTest, JarsWalkLikeUnzip) {
  const std::string& jar = testzips::SharedSampleJar();
  CheckArchive(this, jar, xmZip::OpenArchive(C(PortableOf(jar))));
  const char* debian = "/usr/share/java/commons-lang3.jar";
  if (access(debian, R_OK) == 0) CheckArchive(this, debian, xmZip::OpenArchive(C(PortableOf(debian))));
}

TEST_F(ZipTest, TextLinesMatchExpand) {
  const std::string& jar = testzips::SharedSampleJar();
  xmZip::FileDescriptorDesc* root = xmZip::OpenArchive(C(PortableOf(jar)));
  std::vector<std::string> oracle =
      testzips::Lines(Shell("unzip -p '" + jar + "' lf.txt | expand -t 8"));
  for (const char* name : {"lf.txt", "cr.txt", "crlf.txt"}) {
    for (std::size_t size : {512u, 2u, 3u, 7u}) {
      xiFiles::FileDescriptorDesc* d = root->Child(C(name));
      d->OpenText();
      auto* f = static_cast<xiFiles::TextFileDesc*>(xiFiles::textManager->file);
      ASSERT_NE(f, nullptr) << name;
      EXPECT_EQ(Lines(f, size), oracle) << name << " " << size;
    }
  }
  std::vector<std::string> big = testzips::Lines(Shell("unzip -p '" + jar + "' pkg/sub/big.txt | expand -t 8"));
  Walk(root, "pkg/sub/big.txt")->OpenText();
  EXPECT_EQ(Lines(static_cast<xiFiles::TextFileDesc*>(xiFiles::textManager->file)), big);
}

TEST_F(ZipTest, DescriptorsAndTheirWalks) {
  const std::string& jar = testzips::SharedSampleJar();
  const std::string portable = PortableOf(jar);
  xmZip::FileDescriptorDesc* root = xmZip::OpenArchive(C(portable));
  EXPECT_TRUE(root->Exists());
  EXPECT_TRUE(root->IsDir());
  xmZip::FileDescriptorDesc* pkg = Walk(root, "pkg");
  EXPECT_TRUE(pkg->IsDir());
  EXPECT_NE(pkg->entry, nullptr);
  EXPECT_EQ(pkg->archive, root->archive);  // shared
  Collect below;
  EXPECT_TRUE(pkg->IterateDir(below));
  // Every entry below, not only the direct children; never pkg itself.
  std::vector<std::pair<std::string, bool>> want = {
      {"Foo.class", false}, {"sub", true}, {"sub/big.txt", false}, {"sub/empty.bin", false}};
  std::sort(below.seen.begin(), below.seen.end());
  EXPECT_EQ(below.seen, want);
  Collect first;
  first.stopAtOnce = true;
  EXPECT_TRUE(pkg->IterateDir(first));
  EXPECT_EQ(first.seen.size(), 1u);

  xmZip::FileDescriptorDesc* foo = Walk(root, "pkg/Foo.class");
  EXPECT_TRUE(foo->Exists());
  EXPECT_FALSE(foo->IsDir());
  nc::String host;
  fs->ToHostName(C(portable), host);
  EXPECT_EQ(Text(foo->Name()), Text(host) + ":/pkg/Foo.class");
  std::int32_t t = 0;
  foo->FileTime(t);
  EXPECT_NE(t, 0);
  EXPECT_THROW(foo->Child(C("x")), nc::InternalFailure);

  xmZip::FileDescriptorDesc* none = Walk(root, "pkg/None.class");
  EXPECT_FALSE(none->Exists());
  none->FileTime(t);
  EXPECT_EQ(t, 0);
  none->OpenRaw();
  EXPECT_EQ(xiFiles::rawManager->file, nullptr);
  EXPECT_EQ(Text(xiFiles::rawManager->message), "\"" + Text(host) + ":/pkg/None.class\" no such file");
  pkg->OpenText();
  EXPECT_EQ(xiFiles::textManager->file, nullptr);
  EXPECT_NE(Text(xiFiles::textManager->message).find("wrong file type"), std::string::npos);

  // An empty entry and the symbol-file reader on an entry.
  EXPECT_EQ(RawBytes(Walk(root, "pkg/sub/empty.bin")), "");
  foo->OpenSym();
  xiFiles::SymFileDesc* s = xiFiles::symManager->file;
  ASSERT_NE(s, nullptr);
  std::int32_t magic = 0;
  s->ReadInt32(magic);
  EXPECT_EQ(static_cast<std::uint32_t>(magic), 0xBEBAFECAu);
  EXPECT_FALSE(s->write);
}

TEST_F(ZipTest, PrefixesNeedTheirSlash) {
  // An archive with java/, java/lang/, java/lang/reflect/M.class and javax/A.class.
  testzips::TempDir d;
  Shell("cd '" + d.path + "' && mkdir -p java/lang/reflect javax && : > java/lang/reflect/M.class && "
        ": > javax/A.class && zip -q -r x.zip java javax");
  xmZip::FileDescriptorDesc* root = xmZip::OpenArchive(C(PortableOf(d.path + "/x.zip")));
  xmZip::FileDescriptorDesc* java = Walk(root, "java");
  Collect c;
  java->IterateDir(c);
  std::sort(c.seen.begin(), c.seen.end());
  EXPECT_EQ(c.seen, (std::vector<std::pair<std::string, bool>>{
                        {"lang", true}, {"lang/reflect", true}, {"lang/reflect/M.class", false}}));

  // A directory recorded only through its entries is a directory too.
  Shell("cd '" + d.path + "' && zip -q -D y.zip java/lang/reflect/M.class");
  xmZip::FileDescriptorDesc* y = xmZip::OpenArchive(C(PortableOf(d.path + "/y.zip")));
  xmZip::FileDescriptorDesc* lang = Walk(y, "java/lang");
  EXPECT_TRUE(lang->Exists());
  EXPECT_TRUE(lang->IsDir());
  EXPECT_EQ(lang->entry, nullptr);
  EXPECT_TRUE(Walk(y, "java/lang/reflect/M.class")->Exists());
}

TEST_F(ZipTest, ReadsAtTheEnd) {
  xmZip::RawFileDesc f;
  f.data = {1, 2, 3};
  std::vector<std::uint8_t> buf(8);
  f.Read(buf, 0, 2);
  EXPECT_EQ(f.count, 2);
  EXPECT_EQ(f.res, 0);
  f.Read(buf, 0, 1);  // reaches the end exactly
  EXPECT_EQ(f.count, 1);
  EXPECT_EQ(f.res, 0);
  f.Read(buf, 0, 4);
  EXPECT_EQ(f.count, 0);
  EXPECT_EQ(f.res, 1);
  f.SetPos(100);
  f.Read(buf, 0, 4);
  EXPECT_EQ(f.count, 0);
  EXPECT_EQ(f.res, 1);
  f.SetPos(0);
  EXPECT_THROW(f.Read(buf, 0, 9), nc::InternalFailure);
  EXPECT_THROW(f.Read(buf, 6, 3), nc::InternalFailure);
  EXPECT_THROW(f.Write(buf, 0, 1), nc::InternalFailure);
  nc::String msg;
  EXPECT_THROW(f.CloseNew(true, false, msg), nc::InternalFailure);
  xmZip::TextFileDesc t;
  EXPECT_THROW(t.CloseNew(true, false, false, msg), nc::InternalFailure);
  t.Print(nc::Chars("%d"), nc::Args{1});  // does nothing
  t.Flush();
}

TEST_F(ZipTest, ReadLineCases) {
  struct Case {
    std::string text;
    std::size_t size;
    std::vector<std::pair<std::string, int>> calls;  // text and res of each call
  } cases[] = {
      {"ab\r\ncd", 64, {{"ab", 0}, {"", 2}, {"cd", 0}, {"", 1}}},
      {"a\tb", 64, {{"a       b", 0}, {"", 1}}},
      {"a\tb", 4, {{"a  ", 0}, {"   ", 0}, {"  b", 0}, {"", 1}}},
      {"\n\n", 64, {{"", 2}, {"", 2}, {"", 1}}},
      {"\r\r", 64, {{"", 2}, {"", 2}, {"", 1}}},
      {"x\x1Ey\0z", 64, {{"x", 0}, {"", 2}, {"y", 0}, {"", 2}, {"z", 0}, {"", 1}}},
      {"\x01\x7F\xC4", 64, {{"\x01\x7F\xC4", 0}, {"", 1}}},
  };
  cases[5].text = std::string("x\x1Ey\0z", 5);
  for (const Case& c : cases) {
    xmZip::TextFileDesc f;
    f.text.assign(c.text.begin(), c.text.end());
    std::vector<char> buf(c.size);
    std::size_t k = 0;
    for (const auto& [want, res] : c.calls) {
      f.ReadLine(buf);
      EXPECT_EQ(std::string(buf.data()), want) << c.text << " call " << k;
      EXPECT_EQ(f.res, res) << c.text << " call " << k;
      EXPECT_EQ(f.count, static_cast<std::int32_t>(want.size()));
      ++k;
    }
  }
  xmZip::TextFileDesc f;
  char one[1];
  EXPECT_THROW(f.ReadLine(one), nc::InternalFailure);
}

TEST_F(ZipTest, BadArchives) {
  xmZip::FileDescriptorDesc* missing = xmZip::OpenArchive(C(Portable("none.zip")));
  EXPECT_EQ(missing->handle, 0u);
  EXPECT_FALSE(missing->Exists());
  Collect c;
  EXPECT_FALSE(missing->IterateDir(c));
  xiFiles::FileDescriptorDesc* child = missing->Child(C("a.class"));
  EXPECT_FALSE(child->Exists());
  child->OpenRaw();
  EXPECT_EQ(xiFiles::rawManager->file, nullptr);

  // Damaged data of an entry is an error, not an empty or short file.
  testzips::TempDir d;
  std::string zip = d.path + "/bad.zip";
  Shell("cd '" + testzips::SharedSampleSource() + "' && zip -q -X '" + zip + "' pkg/sub/big.txt");
  std::string bytes = ReadAll(zip);
  for (std::size_t k = bytes.size() / 2; k < bytes.size() / 2 + 32; ++k) bytes[k] ^= 0x33;
  testzips::WriteAll(zip, bytes);
  xmZip::FileDescriptorDesc* root = xmZip::OpenArchive(C(PortableOf(zip)));
  xmZip::FileDescriptorDesc* big = Walk(root, "pkg/sub/big.txt");
  ASSERT_TRUE(big->Exists());
  for (int kind = 0; kind < 3; ++kind) {
    nc::String* message = nullptr;
    bool none = false;
    if (kind == 0) {
      big->OpenRaw();
      none = xiFiles::rawManager->file == nullptr;
      message = &xiFiles::rawManager->message;
    } else if (kind == 1) {
      big->OpenText();
      none = xiFiles::textManager->file == nullptr;
      message = &xiFiles::textManager->message;
    } else {
      big->OpenSym();
      none = xiFiles::symManager->file == nullptr;
      message = &xiFiles::symManager->message;
    }
    EXPECT_TRUE(none) << kind;
    EXPECT_NE(Text(*message).find("corrupt archive entry"), std::string::npos) << kind;
  }
}

}  // namespace
