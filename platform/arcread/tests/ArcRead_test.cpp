#include "platform/arcread/ArcRead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/arcread/tests/TestZips.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace arcread;
using testzips::ReadAll;
using testzips::Shell;
using testzips::TempDir;

std::string Read(ZIP_Handle h, const ZIP_Entry* e, std::int32_t* result = nullptr) {
  std::string data(e->size, '\0');
  std::int32_t r = ZIP_ReadEntry(h, e, data.data(), e->name);
  if (result) *result = r;
  return data;
}

std::vector<std::string> Names(ZIP_Handle h) {
  std::vector<std::string> v;
  for (std::uint32_t i = 0;; ++i) {
    ZIP_Entry* e = ZIP_GetNextEntry(h, i);
    if (e == nullptr) break;
    v.emplace_back(e->name);
  }
  return v;
}

// Every entry of the archive against the unzip oracle: names in order
// (unzip -Z1) and bytes (extracted by unzip).
void CheckAgainstUnzip(const std::string& archive) {
  std::uint32_t status = 99;
  ZIP_Handle h = ZIP_Open(archive.c_str(), &status);
  ASSERT_NE(h, 0u) << archive;
  EXPECT_EQ(status, ZIP_OK);
  std::vector<std::string> names = Names(h);
  EXPECT_EQ(names, testzips::Lines(Shell("unzip -Z1 '" + archive + "'")));
  TempDir out;
  Shell("unzip -qq -o '" + archive + "' -d '" + out.path + "'");
  for (const std::string& n : names) {
    ZIP_Entry* e = ZIP_GetEntry(h, n.c_str());
    ASSERT_NE(e, nullptr) << n;
    EXPECT_TRUE(e->sizeChecked) << n;
    if (n.back() == '/') continue;
    std::int32_t r = -5;
    std::string got = Read(h, e, &r);
    ASSERT_EQ(r, 0) << n;
    ASSERT_EQ(got, ReadAll(out.path + "/" + n)) << n;
  }
}

TEST(ArcRead, JarMadeByTheJdkMatchesUnzip) {
  CheckAgainstUnzip(testzips::SharedSampleJar());
}

TEST(ArcRead, DebianJarsMatchUnzip) {
  for (const char* jar : {"/usr/share/java/commons-lang3.jar", "/usr/share/java/asm.jar"}) {
    NC_NEED(access(jar, R_OK) == 0, jar << " missing");
    CheckAgainstUnzip(jar);
  }
}

TEST(ArcRead, ArchivesAreCachedByName) {
  const std::string& jar = testzips::SharedSampleJar();
  ZIP_Handle a = ZIP_Open(jar.c_str(), nullptr);
  ZIP_Handle b = ZIP_Open(jar.c_str(), nullptr);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(a, b);
  // The Windows form of the same file through the drive map.
  std::string win = "Z:" + jar;
  for (char& c : win)
    if (c == '/') c = '\\';
  ZIP_Handle w = ZIP_Open(win.c_str(), nullptr);
  EXPECT_EQ(w, a);  // the cache goes by the Linux file
  EXPECT_EQ(OpenArchiveFile(jar, nullptr), a);
  ZIP_Entry* dirEntry = ZIP_GetEntry(a, "pkg/");
  ASSERT_NE(dirEntry, nullptr);
  EXPECT_EQ(dirEntry->size, 0u);
  EXPECT_EQ(ZIP_GetEntry(a, "pkg"), nullptr);
  EXPECT_NE(ZIP_GetEntry(a, "pkg/Foo.class")->time, 0u);
}

TEST(ArcRead, CloseArchivesForgetsEveryHandle) {
  const std::string& jar = testzips::SharedSampleJar();
  ZIP_Handle a = ZIP_Open(jar.c_str(), nullptr);
  ASSERT_NE(ZIP_GetNextEntry(a, 0), nullptr);
  CloseArchives();
  EXPECT_EQ(ZIP_GetNextEntry(a, 0), nullptr);
  ZIP_Handle b = ZIP_Open(jar.c_str(), nullptr);
  ASSERT_NE(b, 0u);
  EXPECT_NE(ZIP_GetNextEntry(b, 0), nullptr);
}

TEST(ArcRead, BadHandlesAndForeignEntries) {
  const std::string& jar = testzips::SharedSampleJar();
  ZIP_Handle h = ZIP_Open(jar.c_str(), nullptr);
  EXPECT_EQ(ZIP_GetEntry(0, "lf.txt"), nullptr);
  EXPECT_EQ(ZIP_GetNextEntry(0, 0), nullptr);
  EXPECT_EQ(ZIP_GetNextEntry(987654, 0), nullptr);
  ZIP_Entry* e = ZIP_GetEntry(h, "lf.txt");
  ASSERT_NE(e, nullptr);
  char buf[64];
  EXPECT_EQ(ZIP_ReadEntry(0, e, buf, "lf.txt"), -1);
  ZIP_Entry fake = *e;
  EXPECT_EQ(ZIP_ReadEntry(h, &fake, buf, "lf.txt"), -1);
  EXPECT_EQ(ZIP_ReadEntry(h, nullptr, buf, "lf.txt"), -1);
}

TEST(ArcRead, OpenFailures) {
  TempDir dir;
  std::uint32_t status = 0;
  EXPECT_EQ(ZIP_Open((dir.path + "/none.zip").c_str(), &status), 0u);
  EXPECT_EQ(status, ZIP_NOT_FOUND);
  testzips::WriteAll(dir.path + "/text.zip", "this is no archive at all\n");
  EXPECT_EQ(ZIP_Open((dir.path + "/text.zip").c_str(), &status), 0u);
  EXPECT_EQ(status, ZIP_NOT_AN_ARCHIVE);
  EXPECT_EQ(ZIP_Open(dir.path.c_str(), &status), 0u);
  EXPECT_EQ(status, ZIP_NOT_AN_ARCHIVE);
  EXPECT_EQ(ZIP_Open("", &status), 0u);
  EXPECT_EQ(ZIP_Open(nullptr, &status), 0u);
  // A truncated archive.
  std::string bytes = ReadAll(testzips::SharedSampleJar());
  testzips::WriteAll(dir.path + "/cut.zip", bytes.substr(0, bytes.size() / 2));
  EXPECT_EQ(ZIP_Open((dir.path + "/cut.zip").c_str(), &status), 0u);
  EXPECT_EQ(status, ZIP_NOT_AN_ARCHIVE);
}

// Offsets of an entry's headers in a zip written without data descriptors.
struct Headers {
  std::size_t local = std::string::npos, central = std::string::npos;
};

Headers Find(const std::string& zip, const std::string& name) {
  Headers h;
  for (std::size_t i = 0; i + 46 < zip.size(); ++i) {
    if (zip.compare(i, 4, "PK\x03\x04") == 0 && zip.compare(i + 30, name.size(), name) == 0 &&
        h.local == std::string::npos)
      h.local = i;
    if (zip.compare(i, 4, "PK\x01\x02") == 0 && zip.compare(i + 46, name.size(), name) == 0)
      h.central = i;
  }
  return h;
}

std::uint32_t Get32(const std::string& s, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

void Put32(std::string& s, std::size_t at, std::uint32_t v) { std::memcpy(s.data() + at, &v, 4); }

TEST(ArcRead, CorruptEntriesAreErrors) {
  TempDir dir;
  std::string zip = dir.path + "/plain.zip";
  testzips::Shell("cd '" + testzips::SharedSampleSource() + "' && zip -q -X '" + zip + "' pkg/sub/big.txt lf.txt noise.bin");
  const std::string good = ReadAll(zip);

  struct Case {
    const char* what;
    const char* entry;
    void (*patch)(std::string& z, const Headers& h);
    bool sizeChecked;
  } cases[] = {
      {"compressed data damaged", "pkg/sub/big.txt",
       [](std::string& z, const Headers& h) {
         std::size_t start = h.local + 30 + (z[h.local + 26] & 0xFF) + (z[h.local + 28] & 0xFF);
         std::uint32_t comp = Get32(z, h.central + 20);
         for (std::size_t k = start + comp / 2; k < start + comp / 2 + 16; ++k) z[k] ^= 0x5A;
       },
       true},
      {"stored data damaged", "lf.txt",
       [](std::string& z, const Headers& h) {
         std::size_t start = h.local + 30 + (z[h.local + 26] & 0xFF) + (z[h.local + 28] & 0xFF);
         z[start + 2] ^= 0x01;
       },
       true},
      {"recorded size absurd", "pkg/sub/big.txt",
       [](std::string& z, const Headers& h) { Put32(z, h.central + 24, 0x7FFFFFF0u); }, false},
      {"recorded size beyond 32 bits signed", "noise.bin",
       [](std::string& z, const Headers& h) { Put32(z, h.central + 24, 0xFFFFFF00u); }, false},
      {"recorded size larger than the data", "pkg/sub/big.txt",
       [](std::string& z, const Headers& h) { Put32(z, h.central + 24, Get32(z, h.central + 24) + 10); },
       true},
      {"recorded size smaller than the data", "pkg/sub/big.txt",
       [](std::string& z, const Headers& h) { Put32(z, h.central + 24, Get32(z, h.central + 24) - 10); },
       true},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string bytes = good;
    Headers h = Find(bytes, c.entry);
    ASSERT_NE(h.local, std::string::npos) << c.what;
    ASSERT_NE(h.central, std::string::npos) << c.what;
    c.patch(bytes, h);
    std::string path = dir.path + "/bad" + std::to_string(n++) + ".zip";
    testzips::WriteAll(path, bytes);
    ZIP_Handle a = ZIP_Open(path.c_str(), nullptr);
    ASSERT_NE(a, 0u) << c.what;
    ZIP_Entry* e = ZIP_GetEntry(a, c.entry);
    ASSERT_NE(e, nullptr) << c.what;
    EXPECT_EQ(e->sizeChecked, c.sizeChecked) << c.what;
    if (e->sizeChecked) {
      std::int32_t r = 0;
      Read(a, e, &r);
      EXPECT_EQ(r, -1) << c.what;
    } else {
      char small[16];
      EXPECT_EQ(ZIP_ReadEntry(a, e, small, c.entry), -1) << c.what;
    }
  }
}

}  // namespace
