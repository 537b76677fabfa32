#include "natcomp/env/PFNConv.h"

#include <gtest/gtest.h>

#include <string>

#include "natcomp/util/Fail.h"

namespace {

using PFNConv::Chars;

Chars C(const std::string& s) { return {s.c_str(), s.size() + 1}; }

std::string ToFS(const char* fs, const std::string& name) {
  PFNConv::Init();
  std::int32_t size = PFNConv::PortableToFSSize(C(fs), C(name));
  std::string out(static_cast<std::size_t>(size), '#');
  PFNConv::PortableToFS(C(fs), C(name), {out.data(), out.size()});
  EXPECT_EQ(out.back(), '\0') << name;
  out.pop_back();
  return out;
}

std::string FromFS(const char* fs, const std::string& name) {
  std::int32_t size = 0;
  char one[1];
  PFNConv::ConvertFromFS(C(fs), C(name), {one, 1}, size);
  std::string out(static_cast<std::size_t>(size), '#');
  PFNConv::ConvertFromFS(C(fs), C(name), {out.data(), out.size()}, size);
  EXPECT_EQ(out.back(), '\0') << name;
  out.pop_back();
  return out;
}

TEST(PFNConv, ConversionExamples) {
  struct Case {
    const char* fs;
    bool toFS;  // portable -> fs, else fs -> portable
    const char* in;
    const char* out;
  } cases[] = {
      {"UNC", false, "D:\\a\\\"b c\"\\d", "D:/a/b c/d"},
      {"UNC", true, "//server/share/x", "\\\\server\\share\\x"},
      {"UNC", true, "D:/dir/file.txt", "D:\\dir\\file.txt"},
      {"UNC", true, "a.b.c/x", "a.b.c\\x"},
      {"FATFS", true, "a/verylongname.extension", "a\\verylong.ext"},
      {"FATFS", true, "/src/longfilename.java", "\\src\\longfile.jav"},
      {"UNIX", true, "a\\b/c.Java", "a\\b/c.Java"},
      {"UNIX", false, "a\\b/c", "a\\b/c"},
      {"VMS", false, "DISK:[DIR.SUB]FILE.EXT;1", "DISK:/DIR/SUB/FILE.EXT;1"},
      {"VMS", false, "[-.X]Y", "../X/Y"},
      {"VMS", false, "[.A]B", "./A/B"},
      {"VMS", false, "[]B", "./B"},
      {"VMS", true, "a/b/c.txt", "[.a.b]c.txt"},
      {"VMS", true, "/a/b.c", "[a]b.c"},
      {"VMS", true, "dev:/a/b", "dev:[a]b"},
      {"VMS", true, "../x/y", "[-.x]y"},
      {"VMS", true, "./x/y", "[.x]y"},
      {"VMS", true, "/x", "[000000]x"},
      {"VMS", true, "plain", "plain"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.toFS ? ToFS(c.fs, c.in) : FromFS(c.fs, c.in), c.out) << c.fs << " " << c.in;
}

TEST(PFNConv, HostSizesAndInPlaceConversion) {
  PFNConv::Init();
  std::string host = "D:\\a\\\"b c\"\\d";
  EXPECT_EQ(PFNConv::HostToPortableSize(C(host)), 11);
  // Source and result may be the same array.
  std::string buf = host;
  buf.push_back('\0');
  PFNConv::HostToPortable({buf.data(), buf.size()}, {buf.data(), buf.size()});
  EXPECT_STREQ(buf.c_str(), "D:/a/b c/d");
  PFNConv::PortableToHost({buf.data(), buf.size()}, {buf.data(), buf.size()});
  EXPECT_STREQ(buf.c_str(), "D:\\a\\b c\\d");
  EXPECT_EQ(PFNConv::PortableToHostSize(C("a/b")), 4);

  // A result too small is filled without a NUL; the size tells what is needed.
  char small[3];
  std::int32_t size = 0;
  PFNConv::ConvertToFS(C("UNC"), C("abcdef"), {small, 3}, size);
  EXPECT_EQ(size, 7);
  EXPECT_EQ(std::string(small, 3), "abc");
}

TEST(PFNConv, CaseForFS) {
  char out[32];
  PFNConv::CaseForFS(C("UNC"), C("a/b.Class"), out);
  EXPECT_STREQ(out, "A/B.CLASS");
  PFNConv::CaseForFS(C("UNIX"), C("a/b.Class"), out);
  EXPECT_STREQ(out, "a/b.Class");
}

std::string Build(const std::string& d, const std::string& n, const std::string& e) {
  char out[512];
  PFNConv::BuildName(C(d), C(n), C(e), out);
  return out;
}

TEST(PFNConv, BuildNameCleansTheDirectory) {
  struct Case {
    const char *dir, *name, *ext, *out;
  } cases[] = {
      {"a/./b/../c", "x", ".y", "a/c/x.y"},  {"../../d", "x", "", "../../d/x"},
      {"a/../..", "x", "", "../x"},          {"D:", "x", "y", "D:x.y"},
      {"", "x", "y", "x.y"},                 {"", "x", "", "x"},
      {"", "x", ".java", "x.java"},          {"", "x", "java", "x.java"},
      {"D:/out//sub/", "F", "obj", "D:/out/sub/F.obj"},
      {"//srv/share/../x", "f", "", "//srv/x/f"},
      {"/..", "f", "", "/../f"},             {"a", "b/c.d", "", "a/b/c.d"},
      {"D:/..", "f", "", "D:/../f"},         {"..", "f", ".", "../f"},
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.dir, c.name, c.ext), c.out) << c.dir;
}

TEST(PFNConv, BuildNameBounds) {
  EXPECT_THROW(Build("a", "", "x"), nc::InternalFailure);
  char out[8];
  // The name is cut, but the closing NUL must fit.
  EXPECT_THROW(PFNConv::BuildName(C(""), C("abcdefghij"), C(""), out), nc::InternalFailure);
  // The directory part is checked.
  EXPECT_THROW(PFNConv::BuildName(C("abcdefghij"), C("x"), C(""), out), nc::InternalFailure);
  PFNConv::BuildName(C("ab"), C("cd"), C("e"), out);
  EXPECT_STREQ(out, "ab/cd.e");
}

TEST(PFNConv, ParseName) {
  struct Case {
    const char* name;
    bool ok;
    const char *dir, *base, *ext;
  } cases[] = {
      {"a/b.c", true, "a", "b", "c"},    {"/x", true, "/", "x", ""},
      {"D:x.y", true, "D:", "x", "y"},   {"D:/x", true, "D:/", "x", ""},
      {"a.b/c", true, "a.b", "c", ""},   {".profile", true, "", "", "profile"},
      {"a/", false, "", "", ""},         {"plain", true, "", "plain", ""},
      {"", false, "", "", ""},           {"x/y/z.tar.gz", true, "x/y", "z.tar", "gz"},
      {"D:", false, "", "", ""},
  };
  for (const Case& c : cases) {
    PFNConv::NameParts p;
    PFNConv::ParseName(C(c.name), p);
    EXPECT_EQ(p.ok, c.ok) << c.name;
    char d[64], b[64], e[64];
    PFNConv::SplitName(C(c.name), d, b, e);
    EXPECT_STREQ(d, c.dir) << c.name;
    EXPECT_STREQ(b, c.base) << c.name;
    EXPECT_STREQ(e, c.ext) << c.name;
  }
  // Parts are cut to their arrays.
  char d[3], b[3], e[3];
  PFNConv::SplitName(C("abcd/efgh.ijkl"), d, b, e);
  EXPECT_STREQ(d, "ab");
  EXPECT_STREQ(b, "ef");
  EXPECT_STREQ(e, "ij");
}

TEST(PFNConv, ListSeparators) {
  EXPECT_TRUE(PFNConv::IsListSeparator(C("UNC"), ';'));
  EXPECT_FALSE(PFNConv::IsListSeparator(C("UNC"), ' '));
  EXPECT_FALSE(PFNConv::IsListSeparator(C("UNC"), ':'));
  EXPECT_TRUE(PFNConv::IsListSeparator(C("UNIX"), ':'));
  EXPECT_TRUE(PFNConv::IsListSeparator(C("UNIX"), ' '));
  EXPECT_TRUE(PFNConv::IsListSeparator(C("UNIX"), '('));
  EXPECT_FALSE(PFNConv::IsListSeparator(C("UNIX"), 'a'));
  EXPECT_TRUE(PFNConv::IsListSeparator(C("VMS"), ' '));
}

}  // namespace
