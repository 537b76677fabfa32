// Code assembled at build time for the executed tests: the run-time
// routine stubs (testsupport/x86/RunTimeStubs.s) and the test callees
// (Callees.s), each a flat image with the offsets of its symbols.  A
// machine with them installed runs a call of R2A_dtoi32trunc, of a profiling
// routine or of a test callee for real and reads the mask tables and
// R2A_multiCPUenv from the stubs; other run-time routines still stop the run.
#pragma once

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/x86/tests/EmitBin_harness.h"

namespace x86_test {

constexpr std::uint32_t kStubs = 0x62000;    // the run-time routine stubs
constexpr std::uint32_t kCallees = 0x64000;  // the test callees

struct Image {
  bool ok = false;
  std::vector<std::uint8_t> bytes;
  std::map<std::string, std::uint32_t> symbols;  // global symbol -> offset
};

// The image of that name (RunTimeStubs, Callees), read once.
inline const Image& LoadImage(const std::string& name) {
  static std::map<std::string, Image> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  Image& img = cache[name];
#ifdef NC_X86_IMAGES
  std::string base = std::string(NC_X86_IMAGES) + "/" + name;
  std::ifstream bin(base + ".bin", std::ios::binary);
  std::ifstream sym(base + ".sym");
  if (!bin || !sym) return img;
  img.bytes.assign(std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>());
  std::string line;
  while (std::getline(sym, line)) {
    std::istringstream in(line);
    std::string value, kind, symbol;
    if (!(in >> value >> kind >> symbol) || kind != "T") continue;
    img.symbols[symbol] = static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
  }
  img.ok = !img.bytes.empty();
#endif
  return img;
}

inline bool HaveImages() { return LoadImage("RunTimeStubs").ok && LoadImage("Callees").ok; }

// Writes both images into the machine and places their symbols by name.
inline void InstallImages(Machine& m) {
  const std::pair<const char*, std::uint32_t> images[] = {{"RunTimeStubs", kStubs}, {"Callees", kCallees}};
  for (auto [name, at] : images) {
    const Image& img = LoadImage(name);
    if (!img.ok) continue;
    m.Write(at, img.bytes.data(), img.bytes.size());
    for (const auto& [symbol, offset] : img.symbols) m.named[symbol] = at + offset;
  }
}

// The address of a symbol of an installed image, 0 when there is none.
inline std::uint32_t ImageSymbol(const std::string& symbol) {
  if (auto it = LoadImage("RunTimeStubs").symbols.find(symbol); it != LoadImage("RunTimeStubs").symbols.end())
    return kStubs + it->second;
  if (auto it = LoadImage("Callees").symbols.find(symbol); it != LoadImage("Callees").symbols.end())
    return kCallees + it->second;
  return 0;
}

}  // namespace x86_test
