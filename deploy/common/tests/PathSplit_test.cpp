#include "deploy/common/PathSplit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathSplit, Table) {
  struct Case {
    const char* path;
    bool ok;
    std::string dir, name, ext;  // the parts the positions select
  };
  const Case cases[] = {
      {"D:\\dir\\file.ext", true, "D:\\dir", "file", "ext"},
      {"D:\\file.ext", true, "D:\\", "file", "ext"},
      {"D:file.ext", true, "D:", "file", "ext"},
      {"\\file", true, "\\", "file", ""},
      {"file", true, "", "file", ""},
      {"a.b.c", true, "", "a.b", "c"},
      {".profile", true, "", "", "profile"},
      {"dir\\", false, "dir", "", ""},
      {"D:\\", false, "D:\\", "", ""},
      {"1:\\x.txt", false, "1:", "x", "txt"},  // fields as far as the scan got
      {"1:x", false, "", "", ""},
      {"ab:x", false, "", "", ""},
      {"a/b.txt", true, "", "a/b", "txt"},
      {"dir.d\\file", true, "dir.d", "file", ""},  // a dot in a directory starts no extension
      {"C:\\a\\b\\c.", true, "C:\\a\\b", "c", ""},
      {"", false, "", "", ""},
      {"\\", false, "\\", "", ""},
      {".", false, "", "", ""},
      {"x", true, "", "x", ""},
  };
  for (const Case& c : cases) {
    std::string p = c.path;
    PathSplit::PathParts parts = PathSplit::Split(std::span<const char>(p.c_str(), p.size() + 1));
    EXPECT_EQ(parts.ok, c.ok) << c.path;
    EXPECT_EQ(parts.dirPos, 0u) << c.path;
    EXPECT_EQ(p.substr(parts.dirPos, parts.dirLen), c.dir) << c.path;
    EXPECT_EQ(p.substr(parts.namePos, parts.nameLen), c.name) << c.path;
    EXPECT_EQ(p.substr(parts.extPos, parts.extLen), c.ext) << c.path;
  }
}

TEST(PathSplit, GetDirAndGetName) {
  char buf[8];
  PathSplit::GetDir("D:\\dir\\file.ext", buf);
  EXPECT_STREQ(buf, "D:\\dir");
  PathSplit::GetName("D:\\dir\\file.ext", buf);
  EXPECT_STREQ(buf, "file");
  PathSplit::GetDir("dir\\", buf);  // not ok: no directory either
  EXPECT_STREQ(buf, "");
  // A path that fills its array without a NUL.
  const char unterminated[] = {'a', '\\', 'b', 'c'};
  PathSplit::GetName(std::span<const char>(unterminated, 4), buf);
  EXPECT_STREQ(buf, "bc");
  // Cut to the buffer; NUL-terminated only when there is room.
  char small[4] = {'#', '#', '#', '#'};
  PathSplit::GetName("C:\\longname.txt", std::span<char>(small, 3));
  EXPECT_EQ(std::string(small, 4), "lon#");
  PathSplit::GetDir("C:\\ab\\x", std::span<char>(small, 0));
  EXPECT_EQ(small[0], 'l');
}

}  // namespace
