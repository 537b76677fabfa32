#include <windows.h>

#include "deploy/instwin/BmpFile.h"

namespace BmpFile {

bool ReadBitmap(DepIO::File file, HDC dc, HBITMAP* bitmap, int* width, int* height) {
  *bitmap = nullptr;
  Dib dib;
  if (!ReadDib(file, dib)) return false;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.info.data());
  HBITMAP made = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, dib.pixels.data(), info, DIB_RGB_COLORS);
  if (made == nullptr) return false;
  *bitmap = made;
  *width = dib.width;
  *height = dib.height;
  return true;
}

}  // namespace BmpFile
