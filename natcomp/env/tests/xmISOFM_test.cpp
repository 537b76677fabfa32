#include "natcomp/env/xmISOFM.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "natcomp/env/Dirs.h"
#include "natcomp/env/QFile.h"
#include "natcomp/env/tests/DiskFixture.h"

namespace {

using diskfixture::C;
using diskfixture::Text;
using testzips::ReadAll;
using testzips::Shell;
using testzips::WriteAll;

class FilesTest : public diskfixture::DiskTest {
protected:
  xmISOFM::RawFileDesc* OpenRaw(const std::string& name, bool write) {
    xiFiles::rawManager->Open(C(name), write);
    return static_cast<xmISOFM::RawFileDesc*>(xiFiles::rawManager->file);
  }
  void Write(xiFiles::RawFileDesc* f, const std::string& bytes) {
    f->Write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, 0,
             static_cast<std::int32_t>(bytes.size()));
  }
  std::vector<std::string> Temporaries(const std::string& linuxDir) {
    return testzips::Lines(Shell("ls -a '" + linuxDir + "' | grep xtmp_"));
  }
  time_t MTime(const std::string& path) {
    struct stat sb {};
    stat(path.c_str(), &sb);
    return sb.st_mtime;
  }
  void Age(const std::string& path) {
    struct utimbuf t {1000000000, 1000000000};
    utime(path.c_str(), &t);
  }
};

TEST_F(FilesTest, ObjectFileLandsBelowTheOutputDirectory) {
  std::int32_t pos;
  fs->AddLookupRule(C("*.obj=" + win32::WindowsPathOf(Linux("out"))), pos);
  nc::String out;
  fs->OutputName(C("pkg/Foo.obj"), out);
  xmISOFM::RawFileDesc* f = OpenRaw(Text(out), true);
  ASSERT_NE(f, nullptr) << Text(xiFiles::rawManager->message);
  // Written under a temporary name in the target directory, made on demand.
  std::vector<std::string> temps = Temporaries(Linux("out/pkg"));
  ASSERT_EQ(temps.size(), 1u);
  EXPECT_EQ(temps[0].rfind("xtmp_obj_", 0), 0u);
  Write(f, "object bytes");
  EXPECT_EQ(f->Length(), 12);
  EXPECT_EQ(f->GetPos(), 12);
  nc::String msg = nc::StrOf("x");
  f->CloseNew(true, false, msg);
  EXPECT_EQ(msg, nullptr);
  EXPECT_EQ(ReadAll(Linux("out/pkg/Foo.obj")), "object bytes");
  EXPECT_TRUE(Temporaries(Linux("out/pkg")).empty());

  // Replacing it.
  f = OpenRaw(Text(out), true);
  Write(f, "new");
  f->CloseNew(true, false, msg);
  EXPECT_EQ(ReadAll(Linux("out/pkg/Foo.obj")), "new");
}

TEST_F(FilesTest, CompareModeKeepsTheTimeStampOfAnUnchangedFile) {
  const std::string name = Portable("A.sym");
  WriteAll(Linux("A.sym"), std::string("\x85\x01\x02", 3));
  Age(Linux("A.sym"));
  // Through the symbol-file stream, as the object store writes.
  xiFiles::symManager->OpenSymFile(C(name), true, true);
  xiFiles::SymFileDesc* s = xiFiles::symManager->file;
  ASSERT_NE(s, nullptr);
  s->WriteNum(5);
  s->WriteByte(1);
  s->WriteByte(2);
  bool keep = true;
  nc::String msg;
  s->CloseNew(keep, msg);
  EXPECT_FALSE(s->write);
  EXPECT_EQ(msg, nullptr);
  EXPECT_EQ(MTime(Linux("A.sym")), 1000000000);
  EXPECT_TRUE(Temporaries(tmp.path).empty());

  // A raw file closed with compare: equal contents are discarded.
  xmISOFM::RawFileDesc* f = OpenRaw(name, true);
  Write(f, std::string("\x85\x01\x02", 3));
  f->CloseNew(true, true, msg);
  EXPECT_FALSE(f->write);
  EXPECT_EQ(MTime(Linux("A.sym")), 1000000000);
  // Different contents replace the file.
  f = OpenRaw(name, true);
  Write(f, std::string("\x85\x01\x03", 3));
  f->CloseNew(true, true, msg);
  EXPECT_TRUE(f->write);
  EXPECT_EQ(ReadAll(Linux("A.sym")), std::string("\x85\x01\x03", 3));
  EXPECT_TRUE(Temporaries(tmp.path).empty());
}

TEST_F(FilesTest, OldFileSurvivesEverythingButASuccessfulClose) {
  WriteAll(Linux("keep.obj"), "old");
  // A crash between writing and renaming: nothing touched the old file.
  xmISOFM::RawFileDesc* f = OpenRaw(Portable("keep.obj"), true);
  Write(f, "half-written");
  EXPECT_EQ(ReadAll(Linux("keep.obj")), "old");
  EXPECT_EQ(Temporaries(tmp.path).size(), 1u);
  // keep FALSE: the temporary goes, the old file stays.
  nc::String msg;
  f->CloseNew(false, false, msg);
  EXPECT_EQ(msg, nullptr);
  EXPECT_EQ(ReadAll(Linux("keep.obj")), "old");
  EXPECT_TRUE(Temporaries(tmp.path).empty());

  // A full disk: the new contents never replace the old file.
  f = OpenRaw(Portable("keep.obj"), true);
  win32::SimulateDiskFullAfter(4);
  Write(f, "far too long for the disk");
  win32::SimulateDiskFullAfter(-1);
  f->CloseNew(true, false, msg);
  EXPECT_EQ(Text(msg), Portable("keep.obj"));
  EXPECT_EQ(ReadAll(Linux("keep.obj")), "old");
  EXPECT_TRUE(Temporaries(tmp.path).empty());

  // A final name that cannot be replaced (a directory in the way).
  Shell("mkdir -p '" + Linux("blocked.obj/inner") + "'");
  f = OpenRaw(Portable("blocked.obj"), true);
  Write(f, "data");
  f->CloseNew(true, false, msg);
  EXPECT_EQ(Text(msg), Portable("blocked.obj"));
  std::vector<std::string> left = Temporaries(tmp.path);
  ASSERT_EQ(left.size(), 1u);  // the new bytes are not lost
  EXPECT_EQ(ReadAll(Linux(left[0])), "data");
}

TEST_F(FilesTest, TemporaryNames) {
  xmISOFM::tempCounter = 998;
  std::vector<std::string> got;
  for (int i = 0; i < 4; ++i) got.push_back(Text(xmISOFM::TempName(C("out/Foo.obj"))));
  const std::string pid = std::to_string(getpid());
  EXPECT_EQ(got, (std::vector<std::string>{"out/xtmp_obj_" + pid + ".998", "out/xtmp_obj_" + pid + ".999",
                                           "out/xtmp_obj_" + pid + ".0", "out/xtmp_obj_" + pid + ".1"}));
  Shell("rmdir out 2>/dev/null");
  // A temporary of that name already there is never overwritten.
  xmISOFM::tempCounter = 500;
  WriteAll(Linux("xtmp_obj_" + pid + ".500"), "someone else's");
  xmISOFM::RawFileDesc* f = OpenRaw(Portable("T.obj"), true);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Text(f->tempName), Portable("xtmp_obj_" + pid + ".501"));
  nc::String msg;
  f->CloseNew(false, false, msg);
  EXPECT_EQ(ReadAll(Linux("xtmp_obj_" + pid + ".500")), "someone else's");
}

TEST_F(FilesTest, OpenFailures) {
  xiFiles::rawManager->Open(C("a.sym"), false);
  EXPECT_EQ(xiFiles::rawManager->file, nullptr);
  EXPECT_EQ(Text(xiFiles::rawManager->message), "\"a.sym\" no such file");
  xiFiles::textManager->Open(C("missing/t.txt"), false);
  EXPECT_EQ(Text(xiFiles::textManager->message), "\"missing\\t.txt\" no such file");
  xiFiles::rawManager->Open(C(dir), false);
  EXPECT_EQ(Text(xiFiles::rawManager->message), "\"" + dir + "\" wrong file type");
  xiFiles::rawManager->Open(C(""), true);
  EXPECT_EQ(Text(xiFiles::rawManager->message), "\"\" wrong name format");
  std::string longName = Portable(std::string(300, 'n') + ".obj");
  xiFiles::rawManager->Open(C(longName), true);
  EXPECT_EQ(xiFiles::rawManager->file, nullptr);
  // The message is cut to 127 characters: here inside the name.
  EXPECT_EQ(Text(xiFiles::rawManager->message).size(), 127u);
  EXPECT_TRUE(Temporaries(tmp.path).empty());
  for (std::int32_t r : {2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, -1})
    EXPECT_NE(Text(xmISOFM::OpenMessage(C("n"), r)).size(), 0u);
  EXPECT_EQ(Text(xmISOFM::OpenMessage(C("n"), 14)), "\"n\" other problem (no memory)");
  EXPECT_EQ(Text(xmISOFM::OpenMessage(C("n"), 77)), "\"n\" unknown result");
  EXPECT_THROW(xmISOFM::OpenMessage(C("n"), 0), nc::InternalFailure);
}

TEST_F(FilesTest, RawReading) {
  std::string data(5000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13);
  WriteAll(Linux("r.bin"), data);
  xmISOFM::RawFileDesc* f = OpenRaw(Portable("r.bin"), false);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Length(), 5000);
  std::vector<std::uint8_t> buf(100);
  f->SetPos(4950);
  f->Read(buf, 10, 90);
  EXPECT_EQ(f->count, 50);
  EXPECT_EQ(f->res, 0);
  EXPECT_EQ(buf[10], static_cast<std::uint8_t>(4950 * 13));
  f->Read(buf, 0, 10);
  EXPECT_EQ(f->count, 0);
  EXPECT_EQ(f->res, 1);
  EXPECT_THROW(f->Read(buf, 0, 101), nc::InternalFailure);
  EXPECT_THROW(f->Read(buf, 50, 60), nc::InternalFailure);
  nc::String msg;
  EXPECT_THROW(f->CloseNew(true, false, msg), nc::InternalFailure);
  f->Close();
  xmISOFM::RawFileDesc* w = OpenRaw(Portable("w.bin"), true);
  EXPECT_THROW(w->Close(), nc::InternalFailure);

  // The class-file path over a disk file: the symbol-file stream.
  xiFiles::symManager->OpenSymFile(C(Portable("r.bin")), false, false);
  xiFiles::SymFileDesc* s = xiFiles::symManager->file;
  ASSERT_NE(s, nullptr);
  std::string back;
  for (;;) {
    std::uint8_t b;
    s->ReadByte(b);
    if (s->res != 0) break;
    back.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(back, data);
  EXPECT_EQ(sink.Count(xiFiles::kEndOfInputFault), 1);
  EXPECT_EQ(sink.entries.back().firstArg, win32::WindowsPathOf(Linux("r.bin")));
}

// Lines of a text file as ReadLine delivers them (pieces joined).
std::vector<std::string> ReadLines(xiFiles::TextFileDesc* f, std::size_t bufSize = 512) {
  std::vector<std::string> lines;
  std::string cur;
  std::vector<char> buf(bufSize);
  for (int guard = 0; guard < 1000000; ++guard) {
    f->ReadLine(buf);
    if (f->res == 0) {
      EXPECT_EQ(static_cast<std::size_t>(f->count), std::strlen(buf.data()));
      cur += buf.data();
    } else if (f->res == 2) {
      lines.push_back(cur);
      cur.clear();
    } else {
      if (!cur.empty()) lines.push_back(cur);
      break;
    }
  }
  return lines;
}

TEST_F(FilesTest, TextLinesMatchExpand) {
  const std::string text = "alpha\n\tbeta\nga\tmma\n\nab\tc\td\t\te\nlast";
  const std::string variants[] = {text, text, text};
  std::string cr = text, crlf;
  for (char& c : cr)
    if (c == '\n') c = '\r';
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  WriteAll(Linux("lf.txt"), text);
  WriteAll(Linux("cr.txt"), cr);
  WriteAll(Linux("crlf.txt"), crlf);
  std::vector<std::string> oracle = testzips::Lines(Shell("expand -t 8 '" + Linux("lf.txt") + "'"));
  for (const char* name : {"lf.txt", "cr.txt", "crlf.txt"}) {
    for (std::size_t buf : {512u, 2u, 5u}) {
      xiFiles::textManager->Open(C(Portable(name)), false);
      auto* f = static_cast<xiFiles::TextFileDesc*>(xiFiles::textManager->file);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(ReadLines(f, buf), oracle) << name << " " << buf;
      f->Close();
    }
  }
}

TEST_F(FilesTest, TextEdgeCases) {
  WriteAll(Linux("empty.txt"), "");
  xiFiles::textManager->Open(C(Portable("empty.txt")), false);
  auto* f = static_cast<xmISOFM::TextFileDesc*>(xiFiles::textManager->file);
  char buf[16];
  f->ReadLine(buf);
  EXPECT_EQ(f->res, 1);
  EXPECT_EQ(f->Length(), 0);

  WriteAll(Linux("tab.txt"), "abc\td\n\t\tx");
  xiFiles::textManager->Open(C(Portable("tab.txt")), false);
  f = static_cast<xmISOFM::TextFileDesc*>(xiFiles::textManager->file);
  f->ReadLine(buf);
  EXPECT_STREQ(buf, "abc     d");  // TAB at column 3: 5 blanks
  f->ReadLine(buf);
  EXPECT_EQ(f->res, 2);
  f->ReadLine(buf);
  EXPECT_STREQ(buf, "               ");  // column 8: 8 more blanks; buffer full
  EXPECT_EQ(f->res, 0);
  f->ReadLine(buf);
  EXPECT_STREQ(buf, " x");
  EXPECT_EQ(f->res, 0);
  f->ReadLine(buf);
  EXPECT_EQ(f->res, 1);

  // TABSTOP: its value, and 0 or nonsense like no value.
  struct Case {
    const char* value;
    const char* line;
  } cases[] = {{"4", "a   b"}, {"0", "a       b"}, {"x", "a       b"}, {"40000", "a       b"}, {"1", "a b"}};
  WriteAll(Linux("t2.txt"), "a\tb");
  for (const Case& c : cases) {
    xiEnv::config->SetEquation(nc::Chars("TABSTOP"), nc::Chars(c.value));
    xiFiles::textManager->Open(C(Portable("t2.txt")), false);
    f = static_cast<xmISOFM::TextFileDesc*>(xiFiles::textManager->file);
    f->ReadLine(buf);
    EXPECT_STREQ(buf, c.line) << c.value;
  }
}

TEST_F(FilesTest, TextWriting) {
  xiFiles::textManager->Open(C(Portable("out/w.txt")), true);
  auto* f = static_cast<xmISOFM::TextFileDesc*>(xiFiles::textManager->file);
  ASSERT_NE(f, nullptr);
  f->Print(nc::Chars("%s #%d\n"), nc::Args{"Line", 7});
  f->WriteString(nc::Chars("abcdef"), 3);
  f->Flush();
  EXPECT_EQ(f->Length(), 11);
  nc::String msg;
  f->CloseNew(true, false, false, msg);
  EXPECT_EQ(msg, nullptr);
  EXPECT_EQ(ReadAll(Linux("out/w.txt")), "Line #7\nabc");
}

TEST_F(FilesTest, QFileAndDirs) {
  QFile::ChanId c = nullptr;
  std::int32_t r = -1;
  QFile::Open(c, win32::WindowsPathOf(Linux("x")).c_str(), QFile::kWrite, r);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c, nullptr);
  QFile::Open(c, win32::WindowsPathOf(Linux("x")).c_str(), QFile::kRead | QFile::kText, r);
  EXPECT_EQ(r, 10);
  QFile::Open(c, win32::WindowsPathOf(Linux("x")).c_str(), QFile::kRead, r);
  EXPECT_EQ(r, 7);

  std::string data(10000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 1);
  WriteAll(Linux("q.bin"), data);
  QFile::Open(c, win32::WindowsPathOf(Linux("q.bin")).c_str(), QFile::kRead | QFile::kRaw, r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(QFile::Length(c), 10000);
  std::string back;
  std::vector<std::uint8_t> buf(5000);
  for (std::int32_t n : {10, 3000, 100, 2049, 5000, 5000}) {
    std::int32_t count = 0;
    std::int32_t res = QFile::RawRead(c, buf, n, count);
    EXPECT_EQ(res, count > 0 ? 0 : 1);
    back.append(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(count));
  }
  EXPECT_EQ(back, data);
  QFile::Close(c);
  EXPECT_EQ(c, nullptr);

  // MakeDirs of a/b/c where only a exists.
  Shell("mkdir -p '" + Linux("a") + "'");
  EXPECT_TRUE(Dirs::MakeDirs(nc::StrOf(Portable("a/b/c"))));
  struct stat sb {};
  EXPECT_EQ(stat(Linux("a/b/c").c_str(), &sb), 0);
  EXPECT_EQ(Text(Dirs::ParentDir(nc::StrOf("a/b/c"))), "a/b");
  EXPECT_EQ(Dirs::ParentDir(nc::StrOf("/a")), nullptr);
  EXPECT_EQ(Dirs::ParentDir(nc::StrOf("abc")), nullptr);
  Dirs::DirIter it;
  it.target = nc::StrOf("b");
  EXPECT_TRUE(fs->IterateDir(C(Portable("a")), it));
  EXPECT_TRUE(it.found);
  EXPECT_TRUE(it.isDir);
}

}  // namespace
