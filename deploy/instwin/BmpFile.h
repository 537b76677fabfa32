// Reading a Windows .bmp file (the splash picture a package may carry) into
// a device-independent bitmap, and from there into a bitmap for a dialog's
// device context.
//
// The file is the 14-byte file header (bfType, bfSize, two reserved words,
// bfOffBits), the 40-byte information header, the colour table (4 bytes an
// entry: 2, 16 or 256 for 1, 4 or 8 bits a pixel; none for 24; none for 16
// or 32 bits with BI_RGB, the three masks with BI_BITFIELDS) and the
// pixels.  Other bit counts, and 16 or 32 bits with any other compression,
// are refused.  A longer information header (the later versions, which
// keep the masks at the same place) is read as the 40-byte one.
//
// The pixels are bfSize - bfOffBits bytes, read from bfOffBits when that
// lies past the colour table, else right after it.  Before anything is
// handed to the system, a picture is refused whose pixel bytes are fewer
// than its rows need (each padded to 4 bytes; so a compressed picture is
// refused too), whose size is negative, or whose width or height is 0 or
// above kMaxSide.
#pragma once

#include <cstdint>
#include <vector>

#include "deploy/common/DepIO.h"

namespace BmpFile {

inline constexpr std::int32_t kMaxSide = 16384;

// A picture as read: the information header (biSize 40) with its colour
// table, and the pixel bytes.
struct Dib {
  std::vector<std::uint8_t> info;
  std::vector<std::uint8_t> pixels;
  std::int32_t width = 0;
  std::int32_t height = 0;  // positive for top-down pictures too
};

// Reads the picture from the file's current position; false when the file
// is short or the picture refused.
bool ReadDib(DepIO::File file, Dib& dib);

#ifdef _WIN32
// Reads the picture and makes a bitmap of it for the device context; its
// width and height.  False, with no bitmap, when that fails.
bool ReadBitmap(DepIO::File file, struct HDC__* dc, struct HBITMAP__** bitmap, int* width, int* height);
#endif

}  // namespace BmpFile
