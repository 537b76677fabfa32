#include "deploy/common/PeekExe.h"

#include <cstring>
#include <memory>
#include <string>

#include "deploy/common/DepIO.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace PeekExe {

namespace {

// Java runtime versions by index, in the order they were added.
constexpr const char* kJdkVersions[] = {
    "1.3.0",    "1.3.0_01", "1.3.0_02", "1.3.1",     "1.3.1_01", "1.4.0-beta 3", "1.3.1_02",
    "1.4.0-rc", "1.3.0_03", "1.3.0_04", "1.3.0_05", "1.3.1_01a", "1.4.0",        "1.3.1_03",
};
constexpr std::uint32_t kJdkCount = sizeof kJdkVersions / sizeof kJdkVersions[0];

constexpr std::uint8_t kStampedStart[4] = {0x4D, 0x5A, 0x80, 0x00};
constexpr std::uint8_t kPlainStart[4] = {0x4D, 0x5A, 0x90, 0x00};
constexpr std::uint8_t kPeSignature[4] = {0x50, 0x45, 0x00, 0x00};

constexpr std::int64_t kLfanewAt = 0x3C;
constexpr std::int64_t kSectionCountAt = 6;      // from the PE signature
constexpr std::int64_t kMajorImageAt = 0x44;
constexpr std::int64_t kMinorImageAt = 0x46;
constexpr std::int64_t kOptionalMagicAt = 0x18;  // the optional header's magic: 0x10B PE32, 0x20B PE32+
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::int64_t kImportDirAt = 0x80;      // data-directory entry 1 of a PE32 header
constexpr std::int64_t kImportSizeAt = 0x84;
constexpr std::int64_t kSectionTableAt = 0xF8;   // after a 224-byte optional header
constexpr std::int64_t kSectionHeaderSize = 40;
constexpr std::int64_t kDescriptorSize = 20;

// One pushed reader state.
struct SAVED_STATE {
  DepIO::File file;
  std::uint32_t importBase;
  std::uint32_t sectionRva;
  std::int16_t counter;
  std::string name;
  std::unique_ptr<SAVED_STATE> link;
};

struct Reader {
  DepIO::File file = nullptr;
  std::uint32_t importBase = 0;
  std::uint32_t sectionRva = 0;
  std::int16_t counter = -1;
  std::string name;  // for the warning about a damaged table
  std::unique_ptr<SAVED_STATE> saved;
};

Reader reader;

std::string NameOf(std::span<const char> name) { return std::string(name.data(), strnlen(name.data(), name.size())); }

void SeekPos(DepIO::File f, std::int64_t pos) { DepIO::SetPos(f, static_cast<std::int32_t>(pos)); }

// Reads `count` bytes at a file offset; bytes past the end of the file (or
// at offsets no 32-bit position reaches) read as zero.
void ReadAt(DepIO::File f, std::int64_t offset, std::uint8_t* bytes, std::int32_t count) {
  std::memset(bytes, 0, static_cast<std::size_t>(count));
  if (offset < 0 || offset > 0x7FFFFFFF - count) return;
  SeekPos(f, offset);
  DepIO::ReadBlock(f, {bytes, static_cast<std::size_t>(count)}, count);
}

std::uint32_t ReadLongAt(DepIO::File f, std::int64_t offset) {
  std::uint8_t b[4];
  ReadAt(f, offset, b, 4);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint16_t ReadWordAt(DepIO::File f, std::int64_t offset) {
  std::uint8_t b[2];
  ReadAt(f, offset, b, 2);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// One byte at the current position; false at the end of the file.
bool ReadByte(DepIO::File f, std::uint8_t& b) { return DepIO::ReadBlock(f, {&b, 1}, 1) == 1; }

bool StartsWith(DepIO::File f, const std::uint8_t (&start)[4]) {
  std::uint8_t b[4];
  ReadAt(f, 0, b, 4);
  return std::memcmp(b, start, 4) == 0;
}

// The offset of the PE signature, or -1 when the file has none.
std::int64_t PeHeader(DepIO::File f) {
  std::int64_t lfanew = ReadLongAt(f, kLfanewAt);
  std::uint8_t b[4];
  ReadAt(f, lfanew, b, 4);
  return std::memcmp(b, kPeSignature, 4) == 0 ? lfanew : -1;
}

void SaveState() {
  auto s = std::make_unique<SAVED_STATE>();
  s->file = reader.file;
  s->importBase = reader.importBase;
  s->sectionRva = reader.sectionRva;
  s->counter = reader.counter;
  s->name = std::move(reader.name);
  s->link = std::move(reader.saved);
  reader.saved = std::move(s);
}

void RestoreState() {
  // Only a ClosePeek without its OpenPeek gets here.
  NC_ASSERT(reader.saved != nullptr);
  std::unique_ptr<SAVED_STATE> s = std::move(reader.saved);
  reader.file = s->file;
  reader.importBase = s->importBase;
  reader.sectionRva = s->sectionRva;
  reader.counter = s->counter;
  reader.name = std::move(s->name);
  reader.saved = std::move(s->link);
}

// Closes the file of a refused OpenPeek and returns to the kept state.
bool Refuse() {
  DepIO::FClose(reader.file);
  RestoreState();
  return false;
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  DepIO::Init();
  reader.file = nullptr;
  reader.counter = -1;
  reader.saved.reset();
}

void Reset() {
  DepIO::Reset();
  reader = Reader{};
}

const char* JdkVersionName(std::uint32_t index) {
  return index >= 1 && index <= kJdkCount ? kJdkVersions[index - 1] : nullptr;
}

bool DecodeStamp(std::uint16_t major, std::uint16_t minor, VERSIONSTAMP& stamp) {
  stamp.ok = false;
  if (major < 0x100) return false;
  stamp.version = major;
  stamp.jdkIndex = minor & 0xFFu;
  const char* jdk = JdkVersionName(stamp.jdkIndex);
  if (jdk == nullptr) return false;
  std::memset(stamp.jdkVersion, 0, sizeof stamp.jdkVersion);
  std::strncpy(stamp.jdkVersion, jdk, sizeof stamp.jdkVersion - 1);
  stamp.major = major;
  stamp.minor = minor;
  stamp.ok = true;
  return true;
}

bool ReadStamp(std::span<const char> name, VERSIONSTAMP& stamp) {
  stamp.ok = false;
  if (!DepIO::Exists(name)) return false;
  DepIO::File f = DepIO::FOpen(name, false);
  if (f == nullptr) return false;  // only while halt on error is off
  std::int64_t pe = StartsWith(f, kStampedStart) ? PeHeader(f) : -1;
  if (pe < 0) {
    DepIO::FClose(f);
    return false;
  }
  std::uint16_t major = ReadWordAt(f, pe + kMajorImageAt);
  std::uint16_t minor = ReadWordAt(f, pe + kMinorImageAt);
  DepIO::FClose(f);
  return DecodeStamp(major, minor, stamp);
}

bool OpenPeek(std::span<const char> name) {
  SaveState();
  reader.name = NameOf(name);
  reader.file = DepIO::FOpen(name, false);
  reader.counter = -1;
  if (reader.file == nullptr) {  // only while halt on error is off
    RestoreState();
    return false;
  }
  if (StartsWith(reader.file, kPlainStart)) return true;  // no stamp, no imports
  if (!StartsWith(reader.file, kStampedStart)) return Refuse();
  std::int64_t pe = PeHeader(reader.file);
  if (pe < 0) return Refuse();
  if (ReadWordAt(reader.file, pe + kOptionalMagicAt) == kPe32PlusMagic) {
    // Its headers have another layout, which is not read here.
    DepIO::Warning("The imports of ", reader.name, " are not followed: it is a 64-bit program.");
    return true;
  }
  std::uint16_t sections = ReadWordAt(reader.file, pe + kSectionCountAt);
  reader.sectionRva = ReadLongAt(reader.file, pe + kImportDirAt);
  std::uint32_t size = ReadLongAt(reader.file, pe + kImportSizeAt);
  if (reader.sectionRva == 0 || size == 0) return true;  // no imports
  for (std::int64_t i = 0; i < sections; ++i) {
    std::int64_t header = pe + kSectionTableAt + kSectionHeaderSize * i;
    if (ReadLongAt(reader.file, header + 12) == reader.sectionRva) {
      reader.importBase = ReadLongAt(reader.file, header + 20);
      reader.counter = 0;
      return true;
    }
  }
  return Refuse();
}

bool NextImport(std::span<char> name) {
  if (reader.counter < 0) return false;
  std::int64_t d = static_cast<std::int64_t>(reader.importBase) + kDescriptorSize * reader.counter;
  if (ReadLongAt(reader.file, d) == 0) {
    reader.counter = -1;
    return false;
  }
  std::int64_t at = static_cast<std::int64_t>(ReadLongAt(reader.file, d + 12)) - reader.sectionRva +
                    reader.importBase;
  bool whole = false;
  if (at >= 0 && at <= 0x7FFFFFFF && !name.empty()) {
    SeekPos(reader.file, at);
    for (std::size_t k = 0; k < name.size(); ++k) {
      std::uint8_t b;
      if (!ReadByte(reader.file, b)) break;
      name[k] = static_cast<char>(b);
      if (b == 0) {
        whole = true;
        break;
      }
    }
  }
  if (!whole) {
    // A name that is too long or cut off would read as another DLL's name.
    if (!name.empty()) name[0] = '\0';
    DepIO::Warning("Bad import table in file ", reader.name, " - the rest of its imports is ignored.");
    reader.counter = -1;
    return false;
  }
  reader.counter = reader.counter == INT16_MAX ? static_cast<std::int16_t>(-1)
                                                : static_cast<std::int16_t>(reader.counter + 1);
  return true;
}

void ClosePeek() {
  DepIO::FClose(reader.file);
  RestoreState();
}

}  // namespace PeekExe
