// Shared set-up of the back-end tests: a fresh configuration, an error
// reporter that records what it is told, and the back-end state reset.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/model/pcK.h"

namespace emit_test {

struct Reported {
  char kind;  // 'f', 'e', 'w'
  int number;
  xiEnv::TPOS pos;
  std::vector<std::string> args;
};

// Records every fault, error and warning with its text arguments.
class RecordingErrors : public xiEnv::ErrorsDesc {
public:
  std::vector<emit_test::Reported> messages;

  void FaultMsg(const xiEnv::TPOS& pos, std::int32_t n, const nc::Args& a) override { Keep('f', pos, n, a); }
  void ErrorMsg(const xiEnv::TPOS& pos, std::int32_t n, const nc::Args& a) override { Keep('e', pos, n, a); }
  void WarningMsg(const xiEnv::TPOS& pos, std::int32_t n, const nc::Args& a) override { Keep('w', pos, n, a); }

private:
  void Keep(char kind, const xiEnv::TPOS& pos, std::int32_t n, const nc::Args& a) {
    Reported m{kind, n, pos, {}};
    auto w = a.words();
    // Every argument of these reports is a text: address, 0, highest index.
    for (std::size_t i = 0; i + 2 < w.size(); i += 3) {
      const char* p = reinterpret_cast<const char*>(w[i]);
      std::size_t places = static_cast<std::size_t>(static_cast<std::int32_t>(w[i + 2])) + 1;
      m.args.emplace_back(p ? std::string(p, strnlen(p, places)) : std::string());
    }
    messages.push_back(m);
    if (kind != 'w') ++errCount;
    else ++warnCount;
  }
};

// A fresh configuration and error reporter, and the back-end context reset.
inline RecordingErrors* FreshEnvironment() {
  xiEnv::Init();
  pcK::Init();
  xmConfig::SetManagers();
  auto* errors = nc::New<RecordingErrors>();
  xiEnv::errors = errors;
  opAttrs::option_word = 0;
  opAttrs::module_no = -1;
  opAttrs::module_obj = nullptr;
  opAttrs::gen_objects = nullptr;
  opAttrs::cc_kind = 0;
  opAttrs::mc_kind = 0;
  return errors;
}

inline std::string Equation(const char* name) {
  nc::String v;
  xiEnv::config->EquationValue(nc::Chars(name), v);
  return v ? std::string(v->Text()) : std::string("<unset>");
}

inline void SetEquation(const char* name, const char* value) {
  xiEnv::config->SetEquation(nc::Chars(name), nc::Chars(value));
}

inline void SetOption(const char* name, bool value) { xiEnv::config->SetOption(nc::Chars(name), value); }

}  // namespace emit_test
