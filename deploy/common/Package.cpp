#include "deploy/common/Package.h"

#include <cstring>
#include <string>

#include "deploy/common/InstconAdd.h"
#include "deploy/common/Packer.h"
#include "natcomp/util/Module.h"

namespace Package {

namespace {

constexpr char kSignature[4] = {'D', 'e', 'p', 'l'};

std::uint8_t block[kBlock];

std::size_t LengthOf(Text t) { return strnlen(t.data(), t.size()); }

std::uint32_t Little32(const std::uint8_t* b) {
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void PutLittle32(std::uint8_t* b, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// Reads exactly `count` bytes at `pos`; false when the file is shorter.
bool ReadAt(DepIO::File f, std::int32_t pos, std::uint8_t* bytes, std::int32_t count) {
  DepIO::SetPos(f, pos);
  return DepIO::ReadBlock(f, {bytes, static_cast<std::size_t>(count)}, count) == count;
}

void WriteLong(DepIO::File f, std::uint32_t v) {
  std::uint8_t b[4];
  PutLittle32(b, v);
  DepIO::WriteBlock(f, b, 4);
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void Init() {
  NC_INIT_ONCE();
  DepIO::Init();
  PeekExe::Init();
  Packer::Init();
  InstconAdd::Init();
}

// ---- reading ----------------------------------------------------------------------

void GetSignature(DepIO::File package, Text name, Trailer& trailer) {
  std::int32_t s = DepIO::GetSize(package);
  if (s < kSmallestPackage) DepIO::Error("Bad source file: ", name, "");
  std::uint8_t sig[5];
  if (!ReadAt(package, s - 9, sig, 5) || std::memcmp(sig, kSignature, 4) != 0)
    DepIO::Error("Wrong source file signature: ", name, "");
  if (sig[4] == static_cast<std::uint8_t>(kCompressedMode)) {
    trailer.compressed = true;
    DepIO::Log("  GetSignature(): ZIP ON mode detected.", "", "");
  } else if (sig[4] == static_cast<std::uint8_t>(kRawMode)) {
    trailer.compressed = false;
    DepIO::Log("  GetSignature(): ZIP OFF mode detected.", "", "");
  } else {
    DepIO::Error("Bad source file signature: ", name, "");
  }
  std::uint8_t offset[4];
  ReadAt(package, s - 4, offset, 4);
  std::uint32_t o = Little32(offset);
  if (o > static_cast<std::uint32_t>(s - kSmallestPackage)) DepIO::Error("Bad source file ", name, " - wrong offset.");
  std::uint8_t id[kVersionIdSize];
  ReadAt(package, s - kTrailerSize, id, kVersionIdSize);
  std::memcpy(trailer.versionId, id, kVersionIdSize);
  trailer.versionId[kVersionIdSize] = '\0';
  DepIO::Log("  GetSignature(): versionId found: '", trailer.versionId, "'.");
  std::uint32_t n = InstconAdd::ParseVersionId(trailer.versionId);
  if (!PeekExe::DecodeStamp(static_cast<std::uint16_t>(n >> 16), static_cast<std::uint16_t>(n & 0xFFFF),
                            trailer.stamp))
    DepIO::Error("Wrong version stamp found in archive.", "", "");
  std::size_t digits = 0;
  while (trailer.versionId[digits] >= '0' && trailer.versionId[digits] <= '9') ++digits;
  trailer.jreLess = trailer.versionId[digits] == '-';
  if (trailer.jreLess) DepIO::Log("  GetSignature(): JRE-less mode detected.", "", "");
  trailer.firstRecord = static_cast<std::int32_t>(o);
  trailer.endMark = s - kSmallestPackage;
  DepIO::SetPos(package, trailer.firstRecord);
}

void Damaged(DepIO::File package, std::int32_t start, const char* what) {
  DepIO::Error(kDamagedRecord, " Package: " + DepIO::NameOf(package) + ", the record at byte " + std::to_string(start),
               std::string(" ") + what);
}

bool ReadRecord(DepIO::File package, const Trailer& trailer, Record& record) {
  record.start = DepIO::GetPos(package);
  std::uint8_t sizeField[4];
  if (record.start > trailer.endMark || DepIO::ReadBlock(package, sizeField, 4) != 4)
    Damaged(package, record.start, "lies past the end of the records.");
  std::uint32_t size = Little32(sizeField);
  if (size == 0) return false;
  // The record must end at or before the end mark, so that no size can
  // lead the reader into the trailer or backwards.
  if (size < 5 || size > static_cast<std::uint32_t>(trailer.endMark - record.start))
    Damaged(package, record.start, "has a size that does not fit the package.");
  record.size = static_cast<std::int32_t>(size);
  std::int32_t room = record.size - 4 < kCommandLineSize ? record.size - 4 : kCommandLineSize;
  std::int32_t len = 0;
  for (;;) {
    if (len == room) Damaged(package, record.start, "has a command line without its end.");  // never cut a name short
    char c = DepIO::ReadChar(package);
    if (DepIO::AtEnd(package)) Damaged(package, record.start, "is cut short.");
    record.commandLine[len] = c;
    if (c == '\0') break;
    ++len;
  }
  record.bodyLength = record.size - 4 - (len + 1);
  return true;
}

void SkipBody(DepIO::File package, const Record& record) { DepIO::SetPos(package, record.start + record.size); }

std::unique_ptr<TOKEN> parseLine(Text commandLine, bool* closed) {
  if (closed != nullptr) *closed = true;
  std::size_t len = LengthOf(commandLine);
  std::unique_ptr<TOKEN> head;
  std::unique_ptr<TOKEN>* tail = &head;
  std::size_t i = 0;
  for (;;) {
    while (i < len && Blank(commandLine[i])) ++i;
    if (i == len) break;
    std::size_t from, to;
    char quote = commandLine[i];
    if (quote == '"' || quote == '\'') {
      from = ++i;
      while (i < len && commandLine[i] != quote) ++i;
      to = i;
      if (i < len) ++i;  // the closing quote
      else if (closed != nullptr) *closed = false;
    } else {
      from = i;
      while (i < len && !Blank(commandLine[i])) ++i;
      to = i;
    }
    auto token = std::make_unique<TOKEN>();
    std::size_t n = to - from;
    if (n >= sizeof token->text) n = sizeof token->text - 1;  // a command line holds at most 511
    std::memcpy(token->text, commandLine.data() + from, n);
    token->text[n] = '\0';
    DepIO::Log("  parseLine(): token read = '", token->text, "'.");
    *tail = std::move(token);
    tail = &(*tail)->next;
  }
  return head;
}

// ---- writing ----------------------------------------------------------------------

void CopyAll(DepIO::File in, DepIO::File out) {
  for (;;) {
    std::int32_t n = DepIO::ReadBlock(in, block, kBlock);
    if (n <= 0) break;
    DepIO::WriteBlock(out, block, n);
  }
}

void WriteRecord(DepIO::File package, Text commandLine, DepIO::File source, bool compress) {
  std::size_t len = LengthOf(commandLine);
  if (len >= static_cast<std::size_t>(kCommandLineSize))
    DepIO::Error("Too large string in script.", "", "");
  std::int32_t p = DepIO::GetPos(package);
  WriteLong(package, 0);  // the size, once the body is written
  DepIO::WriteBlock(package, {reinterpret_cast<const std::uint8_t*>(commandLine.data()), len},
                    static_cast<std::int32_t>(len));
  std::uint8_t nul = 0;
  DepIO::WriteBlock(package, {&nul, 1}, 1);
  if (compress)
    Packer::LzariEncode(source, package, static_cast<std::uint32_t>(DepIO::GetSize(source)));
  else
    CopyAll(source, package);
  std::int32_t end = DepIO::GetPos(package);
  DepIO::SetPos(package, p);
  WriteLong(package, static_cast<std::uint32_t>(end - p));
  DepIO::SetPos(package, end);
}

void WriteTrailer(DepIO::File package, Text versionId, bool compressed, std::int32_t head) {
  WriteLong(package, 0);  // the end mark
  std::uint8_t id[kVersionIdSize] = {};
  std::size_t len = LengthOf(versionId);
  std::memcpy(id, versionId.data(), len < sizeof id ? len : sizeof id);
  DepIO::WriteBlock(package, id, kVersionIdSize);
  std::uint8_t sig[5] = {'D', 'e', 'p', 'l', static_cast<std::uint8_t>(compressed ? kCompressedMode : kRawMode)};
  DepIO::WriteBlock(package, sig, 5);
  WriteLong(package, static_cast<std::uint32_t>(head));
}

}  // namespace Package
