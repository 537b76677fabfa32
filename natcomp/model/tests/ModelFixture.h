// Shared set-up of the object-model tests: the environment, an error sink
// that records what is reported, the x86 code generator registered as
// "X86", the value factory and the standard types, made once per process
// in the order the library's initialisation makes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/model/pcK.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/pcStandIns.h"
#include "natcomp/model/pcVisIR.h"

namespace model_test {

// Records every message: its kind and number.
class RecordingErrors : public xiEnv::ErrorsDesc {
public:
  struct Entry {
    char kind;
    int number;
    std::string text;
  };
  std::vector<Entry> log;

  void GetText(std::int32_t number, std::span<char> text) override {
    std::snprintf(text.data(), text.size(), "%d", number);
  }
  void Message(const xiEnv::TPOS&, char kind, std::span<const char> text, const nc::Args&) override {
    std::string t(nc::TextOf(text));
    log.push_back({kind, std::atoi(t.c_str()), t});
    if (kind == 'e' || kind == 'f') ++errCount;
  }
};

inline RecordingErrors* errors() { return static_cast<RecordingErrors*>(xiEnv::errors); }

inline void SetUpModel() {
  static bool done = false;
  if (done) return;
  done = true;
  xmConfig::Init();
  xmConfig::SetManagers();
  pcNum::Init();
  pcStandIns::Init();
  pcVisIR::Init();
  xiEnv::errors = nc::New<RecordingErrors>();
  // The back end is made while the kernel has no code generator, then
  // registered under its name.
  pcK::code_rec* previous = pcK::code;
  pcK::code = nullptr;
  pcStandIns::SetCode();
  pcK::code_rec* x86 = pcK::code;
  pcK::code = previous;
  x86->Register(nc::Chars("X86"), 3);
  pcNum::Set();
  pcK::CreatePrimitiveTypes();
  pcStandIns::SetConst();
  pcStandIns::SetParser();
  pcK::code->Ini();
}

class ModelTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { SetUpModel(); }
  void SetUp() override { errors()->log.clear(); }
};

// A new value of the type through the factory.
inline pcK::value_rec* NewValue(pcK::struct_rec* t) { return pcK::value->new_value(xiEnv::nullPos, t); }

// A new integer value of the type holding v (sign-extended through 96 bits).
inline pcNum::int_value* IntOf(pcK::struct_rec* t, std::int64_t v) {
  auto* x = nc::Guard<pcNum::int_value>(NewValue(t));
  std::uint64_t u = static_cast<std::uint64_t>(v);
  x->words = {static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(u >> 32),
              v < 0 ? 0xFFFFFFFFu : 0u};
  return x;
}

// The 96-bit number of an integer value, reduced to 64 bits (the caller
// checks that it fits).
inline std::int64_t Int64Of(pcK::value_rec* v) { return nc::Guard<pcNum::int_value>(v)->get_64(); }

// A type of the given mode made as the object store would.
inline pcK::struct_rec* TypeOf(std::uint8_t mode) { return pcK::NewStruct(mode); }

// The lines of a text file, NUL-free.
inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace model_test
