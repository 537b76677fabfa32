// Shared set-up of the tests of the back-end definitions (context and
// attributes, procedure and routine tables, types, objects, constants and
// operands): the object model as the library makes it (environment, value
// factory, standard types), an error reporter that records what it is told
// with its text arguments, and the start of a compilation's tables.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/codegen/tests/RecordingErrors.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/model/tests/ModelFixture.h"

namespace defs_test {

using backend_test::RecordingErrors;
using backend_test::Reported;

// The object model once per process, then a fresh error reporter and the
// library's default alignment.
inline RecordingErrors* FreshEnvironment() {
  model_test::SetUpModel();
  auto* errors = nc::New<RecordingErrors>();
  xiEnv::errors = errors;
  xiEnv::config->SetEquation(nc::Chars("ALIGNMENT"), nc::Chars("1"));
  opAttrs::option_word = 0;
  opAttrs::dll_name = nullptr;
  return errors;
}

// Starts a compilation's context, routine, procedure and prototype tables.
inline void StartCompilation() {
  opStd::Ini(pcK::NewStruct(pcK::ty_pointer), pcK::longint_type, pcK::NewStruct(pcK::ty_array));
}

inline std::string Text(const nc::String& s) { return s == nullptr ? std::string("<nil>") : std::string(s->Text()); }

class DefsTest : public ::testing::Test {
protected:
  void SetUp() override {
    errors = FreshEnvironment();
    StartCompilation();
  }
  void TearDown() override { opStd::Exi(); }

  RecordingErrors* errors = nullptr;
};

}  // namespace defs_test
