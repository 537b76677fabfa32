// Test support for the class-file reader: a channel over bytes in memory,
// an information channel that keeps what is printed, and an error sink that
// counts reports.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/util/JFormOut.h"

namespace jcp_test {

using Bytes = std::vector<std::uint8_t>;

// Writes class-file bytes, big-endian.
struct Writer {
  Bytes b;
  Writer& u1(unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); return *this; }
  Writer& u2(unsigned v) { return u1(v >> 8).u1(v); }
  Writer& u4(std::uint32_t v) { return u2(v >> 16).u2(v & 0xFFFF); }
  Writer& utf8(const std::string& s) {
    u1(JavaClassParser::kUtf8).u2(static_cast<unsigned>(s.size()));
    for (char c : s) u1(static_cast<unsigned char>(c));
    return *this;
  }
  Writer& bytes(const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); return *this; }
};

// A raw file over a byte vector: delivers the bytes in order, then nothing.
class BytesRawFile : public xiFiles::RawFileDesc {
public:
  explicit BytesRawFile(Bytes bytes) : bytes_(std::move(bytes)) { name = nc::StrOf("class.bytes"); }

  void Close() override {}
  void CloseNew(bool, bool, nc::String&) override {}
  std::int32_t GetPos() override { return pos_; }
  void SetPos(std::int32_t p) override { pos_ = p; }
  std::int32_t Length() override { return static_cast<std::int32_t>(bytes_.size()); }
  void Read(xiFiles::MutBytes into, std::int32_t offset, std::int32_t n) override {
    std::int32_t left = Length() - pos_;
    std::int32_t k = std::max(0, std::min(n, left));
    if (k > 0) std::memcpy(into.data() + offset, bytes_.data() + pos_, static_cast<std::size_t>(k));
    pos_ += k;
    count = k;
    res = k > 0 ? xiFiles::kDone : xiFiles::kEndOfInput;
  }

private:
  Bytes bytes_;
  std::int32_t pos_ = 0;
};

// A reading channel over the bytes, with its end-of-input fault on, as the
// library makes for a class handed over by the host.
struct Channel {
  explicit Channel(Bytes bytes) : raw(std::move(bytes)) {
    sym.raw = &raw;
    sym.name = raw.name;
    sym.eofIsFault = true;
  }
  BytesRawFile raw;
  xiFiles::SymFileDesc sym;
};

// The information channel of the tests: formats every print and keeps it.
class CaptureInfo : public xiEnv::InfoDesc {
public:
  void InfoPrint(std::span<const char> format, const nc::Args& args) override {
    JFormOut::FormatToWriter(
        [this](std::span<const char> chars, std::int32_t n) {
          text.append(chars.data(), static_cast<std::size_t>(n));
        },
        format, '\n', args);
  }
  std::string text;
};

// An error sink that counts faults.
class CountingErrors : public xiEnv::ErrorsDesc {
public:
  void FaultMsg(const xiEnv::TPOS&, std::int32_t number, const nc::Args&) override {
    ++faults;
    lastFault = number;
  }
  int faults = 0;
  std::int32_t lastFault = 0;
};

// Initialises the reader once and installs the test's info and error objects.
inline void Setup(CaptureInfo*& info, CountingErrors*& errors) {
  JavaClassParser::Init();
  JFormOut::Init();
  static CaptureInfo theInfo;
  static CountingErrors theErrors;
  xiEnv::info = &theInfo;
  xiEnv::errors = &theErrors;
  info = &theInfo;
  errors = &theErrors;
}

inline Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a whole class; on success takes its record off the class list again
// and hands it back (it stays owned by the reader's arena).
inline JavaClassParser::ClassInfo* ReadWhole(const Bytes& bytes, bool dump = false,
                                             bool* ok = nullptr, std::int32_t* consumed = nullptr) {
  Channel ch(bytes);
  JavaClassParser::ClassInfo* before = JavaClassParser::classList;
  bool r = JavaClassParser::ReadClass(&ch.sym, dump);
  if (ok) *ok = r;
  if (consumed) *consumed = ch.sym.pos;
  if (!r) return nullptr;
  JavaClassParser::ClassInfo* c = JavaClassParser::classList;
  JavaClassParser::classList = c->next;
  (void)before;
  return c;
}

}  // namespace jcp_test
