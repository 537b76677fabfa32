// Shared set-up of the back-end tests: a fresh configuration, an error
// reporter that records what it is told, and the back-end state reset.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/codegen/tests/RecordingErrors.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/model/pcK.h"

namespace emit_test {

using backend_test::RecordingErrors;
using backend_test::Reported;

// A fresh configuration and error reporter, and the back-end context reset.
inline RecordingErrors* FreshEnvironment() {
  xiEnv::Init();
  pcK::Init();
  xmConfig::SetManagers();
  auto* errors = nc::New<RecordingErrors>();
  xiEnv::errors = errors;
  opAttrs::target.option_word = 0;
  opAttrs::unit.module_no = -1;
  opAttrs::unit.module_obj = nullptr;
  opAttrs::unit.gen_objects = nullptr;
  opAttrs::target.cc_kind = 0;
  opAttrs::target.mc_kind = 0;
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

// Starts a compilation's routine, procedure and prototype tables as the
// code generator does (the library's default alignment 1).
inline void StartRoutineTables() {
  SetEquation("ALIGNMENT", "1");
  opStd::Ini(opAttrs::unit, pcK::NewStruct(pcK::ty_pointer), pcK::std_types.longint_type, pcK::NewStruct(pcK::ty_array));
}

}  // namespace emit_test
