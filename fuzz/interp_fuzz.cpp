// Fuzz target: class files (seeded from the class-file corpora and the
// translator's fixtures) whose methods are translated into their statement
// lists, as the class translator calls MakeDataFlow.  Every method must end
// translated or in an internal failure: no sanitizer report, no hang, no
// large allocation.
//
// Most inputs that the mutator makes are the seed class with the bytes of
// one Code attribute changed in place, or one byte of its max_stack and
// max_locals, so that the class stays readable and the interpreter meets
// unusual code; the rest are mutated whole.  The classes a method names are
// absent classes: their types exist, their members do not.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/frontend/jbcFront.h"
#include "natcomp/frontend/jbcParser.h"
#include "natcomp/frontend/tests/JavaClassParser_support.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/DataFlow.h"
#include "natcomp/util/Fail.h"

namespace {

class DiscardInfo : public xiEnv::InfoDesc {
public:
  void InfoPrint(std::span<const char>, const nc::Args&) override {}
};

// The object model as the library sets it up, with the stand-in back end.
bool Setup() {
  JavaClassParser::Init();
  JFormOut::Init();
  fuzz::SetUpModel(new jcp_test::CountingErrors);
  xiEnv::info = new DiscardInfo;
  jbcParser::Init();
  jbcParser::Set();
  DataFlow::Init();
  return true;
}

// Every class is an absent class.
std::int32_t AbsentImport(std::span<const char> name, std::uint8_t) {
  pcK::object_rec* m = pcO::FindGlobal(name);
  if (m == nullptr) {
    m = pcO::NewModule(name);
    ExtraPass::MarkClassAbsent(m);
  }
  return m->mno;
}

void FreshStore() {
  pcO::Reset();
  pcO::InitObjectStore(3, jbcFront::CurrentPos);
  pcK::mods.assign(10, nullptr);
  pcK::mod_cnt = 0;
  jbcFront::firstModule = -1;
  jbcFront::ini();
  JUtil::ClassImportHook = AbsentImport;
}

void TranslateEveryMethod(JavaClassParser::ClassInfo* cls) {
  nc::String name;
  try {
    name = DataFlow::ClassNameAt(cls, cls->thisClass);
  } catch (const nc::InternalFailure&) {
    return;
  }
  for (std::size_t i = 0; i < cls->methods.size(); ++i) {
    try {
      pcK::object_rec* module = pcK::mods[static_cast<std::size_t>(AbsentImport(name->span(), 0))];
      auto& m = cls->methods[i];
      JavaClassParser::AttributeInfo* code =
          DataFlow::FindAttribute(cls, m.attributes, m.attributesCount, nc::Chars("Code"));
      if (code != nullptr && code->code != nullptr) DataFlow::MakeDataFlow(cls, static_cast<std::int32_t>(i), module);
    } catch (const nc::InternalFailure&) {
    }
    DataFlow::ClearTables();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = Setup();
  (void)ready;
  jcp_test::Channel ch(jcp_test::Bytes(data, data + size));
  bool read = false;
  try {
    read = JavaClassParser::ReadClass(&ch.sym, false);
  } catch (const nc::InternalFailure&) {
    read = false;
  }
  if (read) {
    JavaClassParser::ClassInfo* cls = JavaClassParser::classList;
    JavaClassParser::classList = cls->next;
    FreshStore();
    TranslateEveryMethod(cls);
  }
  JavaClassParser::FreeClasses();
  return 0;
}

#ifdef NC_FUZZ_MUTATOR

namespace {

// Where a class file keeps the code of its methods: per Code attribute the
// offset of max_stack (max_locals follows) and of the code bytes.
struct CodeSpot {
  std::size_t sizes;
  std::size_t code;
  std::size_t length;
};

class Walker {
public:
  Walker(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}

  // The Code attributes of the class; FALSE when the bytes do not parse.
  bool Codes(std::vector<CodeSpot>& spots) {
    if (!Skip(8)) return false;
    std::uint32_t count = 0;
    if (!U2(count)) return false;
    std::vector<std::string> texts(count);
    for (std::uint32_t i = 1; i < count; ++i) {
      std::uint32_t tag = 0;
      if (!U1(tag)) return false;
      std::uint32_t len = 0;
      switch (tag) {
        case 1:
          if (!U2(len) || pos_ + len > n_) return false;
          texts[i].assign(reinterpret_cast<const char*>(d_ + pos_), len);
          pos_ += len;
          break;
        case 3: case 4: case 9: case 10: case 11: case 12: case 17: case 18:
          if (!Skip(4)) return false;
          break;
        case 5: case 6:
          if (!Skip(8)) return false;
          ++i;
          break;
        case 7: case 8: case 16: case 19: case 20:
          if (!Skip(2)) return false;
          break;
        case 15:
          if (!Skip(3)) return false;
          break;
        default: return false;
      }
    }
    std::uint32_t interfaces = 0;
    if (!Skip(6) || !U2(interfaces) || !Skip(2 * std::size_t{interfaces})) return false;
    for (int members = 0; members < 2; ++members) {
      std::uint32_t n = 0;
      if (!U2(n)) return false;
      for (std::uint32_t k = 0; k < n; ++k) {
        std::uint32_t attributes = 0;
        if (!Skip(6) || !U2(attributes)) return false;
        for (std::uint32_t a = 0; a < attributes; ++a) {
          std::uint32_t nameIndex = 0, length = 0;
          if (!U2(nameIndex) || !U4(length) || pos_ + length > n_) return false;
          if (members == 1 && nameIndex < count && texts[nameIndex] == "Code" && length >= 8) {
            const std::size_t at = pos_;
            const std::uint32_t codeLength = static_cast<std::uint32_t>(d_[at + 4]) << 24 | d_[at + 5] << 16 |
                                             d_[at + 6] << 8 | d_[at + 7];
            if (codeLength <= length - 8) spots.push_back({at, at + 8, codeLength});
          }
          pos_ += length;
        }
      }
    }
    return true;
  }

private:
  bool Skip(std::size_t k) {
    if (pos_ + k > n_) return false;
    pos_ += k;
    return true;
  }
  bool U1(std::uint32_t& v) {
    if (pos_ + 1 > n_) return false;
    v = d_[pos_++];
    return true;
  }
  bool U2(std::uint32_t& v) {
    if (pos_ + 2 > n_) return false;
    v = static_cast<std::uint32_t>(d_[pos_]) << 8 | d_[pos_ + 1];
    pos_ += 2;
    return true;
  }
  bool U4(std::uint32_t& v) {
    std::uint32_t hi = 0, lo = 0;
    if (!U2(hi) || !U2(lo)) return false;
    v = hi << 16 | lo;
    return true;
  }

  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  std::minstd_rand rng(seed);
  std::vector<CodeSpot> spots;
  if (rng() % 8 != 0 && Walker(data, size).Codes(spots) && !spots.empty()) {
    const CodeSpot& s = spots[rng() % spots.size()];
    if (rng() % 8 == 0 || s.length == 0) {
      data[s.sizes + rng() % 4] = static_cast<std::uint8_t>(rng());  // max_stack or max_locals
    } else {
      std::vector<std::uint8_t> code(data + s.code, data + s.code + s.length);
      const std::size_t kept = LLVMFuzzerMutate(code.data(), code.size(), code.size());
      std::copy(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(std::min(kept, s.length)), data + s.code);
    }
    return size;
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

#endif  // NC_FUZZ_MUTATOR
