#include "deploy/instwin/BmpFile.h"

#include <cstring>

namespace BmpFile {

namespace {

constexpr std::int32_t kFileHeader = 14;
constexpr std::int32_t kInfoHeader = 40;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitfields = 3;

std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Entries of the colour table, or -1 for a refused format.
int TableEntries(std::uint16_t bits, std::uint32_t compression) {
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    case 24: return 0;
    case 16:
    case 32: return compression == kRgb ? 0 : compression == kBitfields ? 3 : -1;
    default: return -1;
  }
}

bool ReadExactly(DepIO::File file, std::uint8_t* at, std::int32_t count) {
  return DepIO::ReadBlock(file, {at, static_cast<std::size_t>(count)}, count) == count;
}

}  // namespace

bool ReadDib(DepIO::File file, Dib& dib) {
  std::int32_t start = DepIO::GetPos(file);
  std::uint8_t head[kFileHeader + kInfoHeader];
  if (!ReadExactly(file, head, sizeof head)) return false;
  const std::uint8_t* info = head + kFileHeader;
  std::uint32_t fileSize = U32(head + 2), offBits = U32(head + 10);
  auto width = static_cast<std::int32_t>(U32(info + 4));
  auto height = static_cast<std::int32_t>(U32(info + 8));
  std::uint16_t bits = U16(info + 14);
  std::uint32_t compression = U32(info + 16);
  int entries = TableEntries(bits, compression);
  if (entries < 0) return false;

  // What the rows need, checked before any allocation the file dictates.
  if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) return false;
  std::int32_t rows = height < 0 ? -height : height;
  std::int64_t stride = (static_cast<std::int64_t>(width) * bits + 31) / 32 * 4;
  std::int64_t need = stride * rows;
  if (fileSize < offBits) return false;
  std::int64_t count = static_cast<std::int64_t>(fileSize) - offBits;
  if (count < need) return false;

  dib.info.assign(kInfoHeader + 4 * static_cast<std::size_t>(entries), 0);
  std::memcpy(dib.info.data(), info, kInfoHeader);
  // The system is handed a 40-byte header, whatever the file's says.
  dib.info[0] = kInfoHeader;
  dib.info[1] = dib.info[2] = dib.info[3] = 0;
  if (!ReadExactly(file, dib.info.data() + kInfoHeader, 4 * entries)) return false;

  std::int64_t at = DepIO::GetPos(file);
  if (static_cast<std::int64_t>(start) + offBits > at) {
    at = static_cast<std::int64_t>(start) + offBits;
    if (at > DepIO::GetSize(file)) return false;
    DepIO::SetPos(file, static_cast<std::int32_t>(at));
  }
  // A file shorter than its header says fails before the buffer is made.
  if (count > static_cast<std::int64_t>(DepIO::GetSize(file)) - at) return false;
  dib.pixels.assign(static_cast<std::size_t>(count), 0);
  if (!ReadExactly(file, dib.pixels.data(), static_cast<std::int32_t>(count))) return false;
  dib.width = width;
  dib.height = rows;
  return true;
}

}  // namespace BmpFile
