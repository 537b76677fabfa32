// The code generator's definitions of the target's types (their size in
// bytes, alignment and bounds), installed in the object model when those
// definitions start, for a code generator object that has no definitions
// of its own; an answer not installed is left to that object.
#pragma once

#include <cstdint>

#include "natcomp/model/pcK.h"

namespace pcK {

struct TypeAnswers {
  std::int32_t (*size)(struct_rec* t) = nullptr;  // in bytes
  std::int32_t (*align)(struct_rec* t) = nullptr;
  void (*setMax)(struct_rec* t, value_rec*& v) = nullptr;
  void (*setMin)(struct_rec* t, value_rec*& v) = nullptr;
};
void InstallTypeAnswers(const TypeAnswers& answers);
const TypeAnswers& InstalledTypeAnswers();

}  // namespace pcK
