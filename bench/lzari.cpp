// Throughput of the LZARI codec on a few megabytes of three kinds of data:
// executable code, text-like records and incompressible bytes.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "deploy/common/Packer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// This program's own file, repeated up to `size` bytes.
Bytes Executable(std::size_t size) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  Bytes self((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Bytes out;
  while (!self.empty() && out.size() < size) out.insert(out.end(), self.begin(), self.end());
  out.resize(size);
  return out;
}

Bytes Text(std::size_t size) {
  static const char* words[] = {"FILE ", "\"bin\\", "KOVFILE ", "runtime", ".dll\" ", "38797316\r\n",
                                "install ", "package ", "record ", "the "};
  std::mt19937 gen(1);
  Bytes out;
  while (out.size() < size) {
    const char* w = words[gen() % 10];
    while (*w != '\0') out.push_back(static_cast<std::uint8_t>(*w++));
  }
  out.resize(size);
  return out;
}

Bytes Random(std::size_t size) {
  std::mt19937 gen(2);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(gen());
  return out;
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

}  // namespace

int main() {
  Packer::Init();
  const std::size_t size = 4 << 20;
  struct Input {
    const char* name;
    Bytes data;
  } inputs[] = {{"executable", Executable(size)}, {"text", Text(size)}, {"random", Random(size / 4)}};
  std::printf("%-11s %10s %10s %7s %12s %12s\n", "input", "bytes", "packed", "ratio", "encode MB/s", "decode MB/s");
  for (const Input& in : inputs) {
    auto t0 = Clock::now();
    Bytes packed = Packer::Encode(in.data);
    double enc = Seconds(t0);
    Bytes back;
    t0 = Clock::now();
    Packer::DecodeStatus status = Packer::Decode(packed, back);
    double dec = Seconds(t0);
    double mb = static_cast<double>(in.data.size()) / (1 << 20);
    std::printf("%-11s %10zu %10zu %6.1f%% %12.2f %12.2f%s\n", in.name, in.data.size(), packed.size(),
                100.0 * static_cast<double>(packed.size()) / static_cast<double>(in.data.size()), mb / enc, mb / dec,
                status == Packer::DecodeStatus::ok && back == in.data ? "" : "  ROUND TRIP FAILED");
  }
  return 0;
}
