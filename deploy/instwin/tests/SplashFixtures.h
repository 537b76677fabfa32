// The splash pictures of the Instwin tests: ImageMagick's files (written at
// build time by make-splash-fixtures.sh), a top-down one made from them, and
// pictures the setup must refuse.
#pragma once

#include "deploy/instcon/tests/KovWorld.h"

namespace splash {

using kovworld::Bytes;
namespace fs = std::filesystem;

inline bool Have() {
#ifdef NC_SPLASH_DIR
  return fs::exists(fs::path(NC_SPLASH_DIR) / "bits24.bmp");
#else
  return false;
#endif
}

inline Bytes File(const std::string& name) {
#ifdef NC_SPLASH_DIR
  return kovworld::Load(fs::path(NC_SPLASH_DIR) / name);
#else
  (void)name;
  return {};
#endif
}

inline void Put32At(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

inline std::uint32_t Get32At(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A 24-bit picture turned top-down: rows reversed, height negated.
inline Bytes TopDown(const Bytes& bottomUp) {
  Bytes b = bottomUp;
  std::uint32_t off = Get32At(b, 10);
  auto width = static_cast<std::int32_t>(Get32At(b, 18)), height = static_cast<std::int32_t>(Get32At(b, 22));
  std::size_t stride = (static_cast<std::size_t>(width) * 24 + 31) / 32 * 4;
  for (std::int32_t y = 0; y < height; ++y)
    std::copy_n(bottomUp.begin() + off + (height - 1 - y) * stride, stride, b.begin() + off + y * stride);
  Put32At(b, 22, static_cast<std::uint32_t>(-height));
  return b;
}

// The pictures shown, by name.
inline std::vector<std::pair<std::string, Bytes>> Shown() {
  std::vector<std::pair<std::string, Bytes>> r;
  for (const char* name : {"bits1", "bits4", "bits8", "bits16", "bits24", "bits32"})
    r.emplace_back(name, File(std::string(name) + ".bmp"));
  r.emplace_back("topdown", TopDown(File("bits24.bmp")));
  return r;
}

// Pictures refused: formats the setup does not read (2 bits, 16 bits RLE,
// RLE8), and short or lying files (made from ImageMagick's).
inline std::vector<std::pair<std::string, Bytes>> Refused() {
  std::vector<std::pair<std::string, Bytes>> r;
  Bytes b4 = File("bits4.bmp"), b16 = File("bits16.bmp"), b24 = File("bits24.bmp");
  Bytes two = b4;
  two[28] = 2;
  r.emplace_back("bits2", two);
  Bytes rle16 = b16;
  Put32At(rle16, 30, 1);
  r.emplace_back("rle16", rle16);
  r.emplace_back("rle8", File("rle8.bmp"));
  r.emplace_back("truncated", Bytes(b24.begin(), b24.begin() + static_cast<std::ptrdiff_t>(b24.size() / 2)));
  r.emplace_back("headers only", Bytes(b24.begin(), b24.begin() + 40));
  Bytes taller = b24;
  Put32At(taller, 22, 400);
  r.emplace_back("taller than its pixels", taller);
  Bytes wider = b24;
  Put32At(wider, 18, 1000);
  r.emplace_back("wider than its pixels", wider);
  Bytes backwards = b24;
  Put32At(backwards, 2, 20);
  r.emplace_back("size before the pixels", backwards);
  Bytes huge = b24;
  Put32At(huge, 18, 0x40000000);
  Put32At(huge, 22, 0x40000000);
  r.emplace_back("huge", huge);
  Bytes negative = b24;
  Put32At(negative, 18, static_cast<std::uint32_t>(-72));
  r.emplace_back("negative width", negative);
  Bytes lowest = b24;
  Put32At(lowest, 22, 0x80000000u);
  r.emplace_back("height INT_MIN", lowest);
  Bytes past = b24;
  Put32At(past, 2, 0x7FFFFF00u);
  r.emplace_back("size past the file", past);
  Bytes zero = b24;
  Put32At(zero, 18, 0);
  r.emplace_back("zero width", zero);
  return r;
}

}  // namespace splash
