#include "deploy/common/Packer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "deploy/common/DepIO.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(gen());
  return b;
}

Bytes TextBytes(std::size_t n) {
  static const char* words[] = {"package ", "record ", "the ", "of ", "install\r\n", "KOVFILE ", "bin\\x.dll ", "a "};
  std::mt19937 gen(7);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[gen() % 8];
    b.insert(b.end(), w, w + std::char_traits<char>::length(w));
  }
  b.resize(n);
  return b;
}

Bytes FileBytes(const fs::path& p, std::size_t most) {
  std::ifstream in(p, std::ios::binary);
  Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() > most) b.resize(most);
  return b;
}

// A real binary of some hundred kilobytes that does not change with this
// program's build flags: the GoogleTest library the tests link (named by
// the build as NC_FIXED_BINARY).
Bytes RealBinary(std::size_t most) {
  EXPECT_GT(fs::file_size(NC_FIXED_BINARY), 100000u) << NC_FIXED_BINARY;
  return FileBytes(NC_FIXED_BINARY, most);
}

class PackerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Packer::Init();
    dir_ = testsupport::MakeTempDir("packer_test_");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PackerTest, RoundTrips) {
  Bytes runs;
  for (int k = 0; k < 40; ++k) runs.insert(runs.end(), 1 + k * 7, static_cast<std::uint8_t>(k % 3));
  struct Case {
    const char* name;
    Bytes data;
  } cases[] = {
      {"empty", {}},
      {"one byte", {0x41}},
      {"one blank (the ring's fill)", {' '}},
      {"59 bytes", TextBytes(59)},
      {"60 bytes", TextBytes(60)},
      {"61 bytes", TextBytes(61)},
      {"5000 equal bytes", Bytes(5000, 0xAA)},
      {"5000 blanks", Bytes(5000, ' ')},
      {"runs of changing length", runs},
      {"text past the ring size", TextBytes(20000)},
      {"random", RandomBytes(70000, 1)},
      {"real binary", RealBinary(200000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes packed = Packer::Encode(c.data);
    ASSERT_GE(packed.size(), 4u);
    std::uint32_t t = packed[0] | packed[1] << 8 | packed[2] << 16 | static_cast<std::uint32_t>(packed[3]) << 24;
    EXPECT_EQ(t, c.data.size());
    Bytes back;
    EXPECT_EQ(Packer::Decode(packed, back), Packer::DecodeStatus::ok);
    EXPECT_EQ(back, c.data);
  }
}

TEST_F(PackerTest, EmptyInputIsTheLengthFieldAlone) {
  EXPECT_EQ(Packer::Encode({}), (Bytes{0, 0, 0, 0}));
}

TEST_F(PackerTest, OneByteIsItsLengthAndOneLiteral) {
  // 4 length bytes, then the code of one literal closed in one byte or two.
  Bytes packed = Packer::Encode(Bytes{0x41});
  EXPECT_GE(packed.size(), 5u);
  EXPECT_LE(packed.size(), 6u);
}

TEST_F(PackerTest, LongRunBecomesMatchesOfSixtyAtDistanceOne) {
  // One literal (8.3 bits), then 83 matches of 60 at distance 1 and one of
  // 19.  A distance of 1 has the share 49 of the position model's 30 700
  // (9.3 bits each); the length symbol starts at 1/314 and grows with use
  // (283 bits for the 83).  About 1060 bits: 133 bytes of code.
  Bytes packed = Packer::Encode(Bytes(5000, 0x55));
  EXPECT_GE(packed.size(), 4u + 126u);
  EXPECT_LE(packed.size(), 4u + 140u);
}

TEST_F(PackerTest, RealBinaryCompressesLikeGzip) {
  // LZARI is of the LZH family: on executables it lands close to deflate
  // at its best setting (its window is smaller, its coder finer).
  fs::path bin = dir_ / "binary";
  Bytes data = RealBinary(1 << 20);
  std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                             static_cast<std::streamsize>(data.size()));
  testsupport::RunResult gzip = testsupport::Run("gzip -9 -c " + testsupport::Quote(bin.string()) + " | wc -c");
  ASSERT_EQ(gzip.status, 0);
  long gz = std::stol(gzip.out);
  Bytes packed = Packer::Encode(data);
  double ratio = static_cast<double>(packed.size()) / static_cast<double>(gz);
  RecordProperty("lzari_bytes", static_cast<int>(packed.size()));
  RecordProperty("gzip9_bytes", static_cast<int>(gz));
  std::printf("lzari %zu bytes, gzip -9 %ld bytes\n", packed.size(), gz);
  EXPECT_GT(ratio, 0.90) << packed.size() << " vs gzip " << gz;
  EXPECT_LT(ratio, 1.20) << packed.size() << " vs gzip " << gz;
}

// Cutting a body anywhere short of its end is noticed, and the decoder
// never writes more than the length field promises.
TEST_F(PackerTest, TruncatedBodiesAreRefused) {
  Bytes data = TextBytes(3000);
  Bytes tail = RandomBytes(500, 3);
  data.insert(data.end(), tail.begin(), tail.end());
  Bytes packed = Packer::Encode(data);
  for (std::size_t cut = 0; cut < packed.size(); ++cut) {
    SCOPED_TRACE(cut);
    Bytes body(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
    Bytes back;
    EXPECT_NE(Packer::Decode(body, back), Packer::DecodeStatus::ok);
    EXPECT_LE(back.size(), data.size());
  }
}

TEST_F(PackerTest, DamagedBodiesNeverOverrunTheirLength) {
  Bytes data = RealBinary(20000);
  Bytes packed = Packer::Encode(data);
  struct Case {
    const char* name;
    Bytes body;
    bool mustFail;
  };
  std::vector<Case> cases;
  Bytes extra = packed;
  extra.push_back(0);
  cases.push_back({"a byte after the code", extra, true});
  Bytes longer = packed;
  longer[2] ^= 0x10;  // the length field claims a megabyte more
  cases.push_back({"length field too large", longer, true});
  Bytes shorter = packed;
  shorter[0] ^= 0x01;
  shorter[1] ^= 0x01;
  cases.push_back({"length field too small", shorter, true});
  Bytes huge = packed;
  huge[3] = 0xFF;  // about 4 GB from 10 KB of code
  cases.push_back({"length field near 4 GB", huge, true});
  Bytes tiny = {0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  cases.push_back({"4 GB from one code byte", tiny, true});
  std::mt19937 gen(11);
  for (int k = 0; k < 40; ++k) {
    Bytes flipped = packed;
    flipped[4 + gen() % (packed.size() - 4)] ^= static_cast<std::uint8_t>(1u << (gen() % 8));
    cases.push_back({"a flipped code bit", flipped, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes back;
    Packer::DecodeStatus status = Packer::Decode(c.body, back);
    std::uint32_t t = c.body[0] | c.body[1] << 8 | c.body[2] << 16 | static_cast<std::uint32_t>(c.body[3]) << 24;
    EXPECT_LE(back.size(), t);
    if (c.mustFail) {
      EXPECT_NE(status, Packer::DecodeStatus::ok);
    }
    if (status == Packer::DecodeStatus::ok) {
      EXPECT_EQ(back.size(), t);
    }
  }
}

// ---- through files ---------------------------------------------------------------

std::vector<std::int32_t> progressCalls;
void Progress(std::int32_t n) { progressCalls.push_back(n); }

TEST_F(PackerTest, FilesBackToBackDecodeInPlace) {
  // Two bodies one after the other, then a marker: each decode must leave
  // the input exactly after its own body.
  Bytes a = RealBinary(60000), b = TextBytes(333);
  std::string src = (dir_ / "src").string(), pkg = (dir_ / "pkg").string(), out = (dir_ / "out").string();
  std::ofstream(src, std::ios::binary).write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
  std::string src2 = (dir_ / "src2").string();
  std::ofstream(src2, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));

  DepIO::File p = DepIO::FOpen(pkg, true);
  DepIO::File s = DepIO::FOpen(src, false);
  std::int32_t sizeA = Packer::LzariEncode(s, p, static_cast<std::uint32_t>(a.size()));
  DepIO::FClose(s);
  s = DepIO::FOpen(src2, false);
  std::int32_t sizeB = Packer::LzariEncode(s, p, static_cast<std::uint32_t>(b.size()));
  DepIO::FClose(s);
  DepIO::WriteStr(p, "END");
  EXPECT_EQ(DepIO::GetSize(p), sizeA + sizeB + 3);
  EXPECT_EQ(Bytes(Packer::Encode(a)).size(), static_cast<std::size_t>(sizeA));

  Packer::SetProgressProc(Progress);
  progressCalls.clear();
  DepIO::SetPos(p, 0);
  DepIO::File o = DepIO::FOpen(out, true);
  Packer::LzariDecode(p, o, sizeA);
  DepIO::FClose(o);
  EXPECT_EQ(DepIO::GetPos(p), sizeA);
  EXPECT_EQ(FileBytes(out, SIZE_MAX), a);
  std::int64_t total = 0;
  for (std::size_t k = 0; k < progressCalls.size(); ++k) {
    total += progressCalls[k];
    if (k + 1 < progressCalls.size()) {
      EXPECT_GT(progressCalls[k], 256);
    }
  }
  EXPECT_EQ(total, sizeA);
  Packer::SetProgressProc(nullptr);

  o = DepIO::FOpen(out, true);
  Packer::LzariDecode(p, o, sizeB);
  DepIO::FClose(o);
  EXPECT_EQ(DepIO::GetPos(p), sizeA + sizeB);
  EXPECT_EQ(FileBytes(out, SIZE_MAX), b);
  char marker[4] = {};
  DepIO::ReadBlock(p, {reinterpret_cast<std::uint8_t*>(marker), 3}, 3);
  EXPECT_STREQ(marker, "END");
  DepIO::FClose(p);
}

TEST_F(PackerTest, FileDecodeOfATruncatedBodyIsFatal) {
  Bytes packed = Packer::Encode(TextBytes(5000));
  std::string pkg = (dir_ / "pkg").string(), out = (dir_ / "out").string();
  // The body is cut short and followed by bytes of another record, which
  // the limit keeps the decoder from reading.
  Bytes file(packed.begin(), packed.end() - 3);
  file.insert(file.end(), 64, 0xEE);
  std::ofstream(pkg, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  auto decode = [&] {
    ::dup2(2, 1);  // the message goes to the console: let the matcher see it
    DepIO::File p = DepIO::FOpen(pkg, false);
    DepIO::File o = DepIO::FOpen(out, true);
    Packer::LzariDecode(p, o, static_cast<std::int32_t>(packed.size() - 3));
  };
  EXPECT_EXIT(decode(), ::testing::ExitedWithCode(1), "\\*\\*\\* Error: Unexpected end of compressed data in package\\.");
  file = packed;
  file.push_back(0);
  std::ofstream(pkg, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  auto decodeLonger = [&] {
    ::dup2(2, 1);
    DepIO::File p = DepIO::FOpen(pkg, false);
    DepIO::File o = DepIO::FOpen(out, true);
    Packer::LzariDecode(p, o, static_cast<std::int32_t>(file.size()));
  };
  EXPECT_EXIT(decodeLonger(), ::testing::ExitedWithCode(1), "\\*\\*\\* Error: Damaged compressed data in package\\.");
}

}  // namespace
