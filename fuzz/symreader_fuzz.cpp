// Fuzz target: arbitrary bytes read as the symbol file and the body file of
// a class module, as a later compilation would import it.  The first two
// bytes give the length of the symbol file's part (little-endian); the rest
// is the body file.  The module's members are read, then its module body
// and every procedure body.  Every read must end in the reader's faults, the
// stream's end-of-input fault or an internal failure: no read outside the
// bytes, no huge allocation, no crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/pcO.h"
#include "natcomp/model/tests/pcStandIns.h"
#include "natcomp/model/pcVisIR.h"
#include "natcomp/util/Fail.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A raw file over bytes in memory.
class MemoryFile : public xiFiles::RawFileDesc {
public:
  explicit MemoryFile(const Bytes& b) : bytes_(b) {}
  void Close() override {}
  void CloseNew(bool, bool, nc::String&) override {}
  std::int32_t GetPos() override { return pos_; }
  void SetPos(std::int32_t p) override { pos_ = p; }
  std::int32_t Length() override { return static_cast<std::int32_t>(bytes_.size()); }
  void Read(xiFiles::MutBytes into, std::int32_t offset, std::int32_t n) override {
    std::int32_t left = pos_ >= 0 && pos_ < Length() ? Length() - pos_ : 0;
    std::int32_t k = n < left ? n : left;
    if (k > 0) std::memcpy(into.data() + offset, bytes_.data() + pos_, static_cast<std::size_t>(k));
    if (k > 0) pos_ += k;
    count = k > 0 ? k : 0;
    res = k > 0 ? xiFiles::kDone : xiFiles::kEndOfInput;
  }

private:
  Bytes bytes_;
  std::int32_t pos_ = 0;
};

Bytes symBytes;
Bytes bodBytes;

// The files opened for one input, freed before the next.
struct Opened {
  std::unique_ptr<MemoryFile> raw;
  std::unique_ptr<xiFiles::SymFileDesc> sym;
};
std::vector<Opened> opened;

// The file of a name: the symbol or the body part of the input.
class Descriptor : public xiFiles::FileDescriptorDesc {
public:
  explicit Descriptor(bool body) : body_(body) {}
  void OpenSym() override {
    Opened o{std::make_unique<MemoryFile>(body_ ? bodBytes : symBytes), std::make_unique<xiFiles::SymFileDesc>()};
    o.raw->name = nc::StrOf(body_ ? "q/~K.bod" : "q/~K.sym");
    o.sym->raw = o.raw.get();
    o.sym->name = o.raw->name;
    o.sym->eofIsFault = true;
    xiFiles::symManager->file = o.sym.get();
    opened.push_back(std::move(o));
  }
  bool Exists() override { return true; }

private:
  bool body_;
};

class FileSystem : public xiFiles::FileSysDesc {
public:
  bool MakeNameBuf(xiFiles::Chars, xiFiles::Chars name, xiFiles::Chars ext, xiFiles::Buffer& out) override {
    std::string s = std::string(nc::TextOf(name)) + "." + std::string(nc::TextOf(ext));
    if (s.size() >= out.size()) return false;
    std::memcpy(out.data(), s.c_str(), s.size() + 1);
    return true;
  }
  xiFiles::FileDescriptorDesc* Find(xiFiles::Chars name) override {
    std::string n(nc::TextOf(name));
    return n.size() > 4 && n.compare(n.size() - 4, 4, ".bod") == 0 ? &body : &sym;
  }
  Descriptor sym{false};
  Descriptor body{true};
};

class Sink : public xiEnv::ErrorsDesc {
public:
  void GetText(std::int32_t number, std::span<char> text) override {
    std::snprintf(text.data(), text.size(), "%d", number);
  }
  void Message(const xiEnv::TPOS&, char, std::span<const char>, const nc::Args&) override {}
};

void NoPosition(xiEnv::TPOS&) {}

bool Setup() {
  pcO::Init();
  fuzz::SetUpModel(new Sink);
  xiFiles::fs = new FileSystem;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = Setup();
  (void)ready;
  std::size_t split = size >= 2 ? static_cast<std::size_t>(data[0] | (data[1] << 8)) : 0;
  if (split > size - (size >= 2 ? 2 : size)) split = size >= 2 ? size - 2 : 0;
  symBytes.assign(data + (size >= 2 ? 2 : size), data + (size >= 2 ? 2 : size) + split);
  bodBytes.assign(data + (size >= 2 ? 2 : size) + split, data + size);
  opened.clear();
  pcO::Reset();
  pcO::InitObjectStore(3, NoPosition);
  xiEnv::errors->ResetErrors();
  try {
    pcK::object_rec* m = nullptr;
    pcO::ImportModule(nc::Chars("q/K"), m);
    if (m != nullptr) {
      pcO::TouchModule(m->mno);
      pcO::LoadModuleProcs(m->mno);
    }
  } catch (const nc::InternalFailure&) {
  }
  return 0;
}
