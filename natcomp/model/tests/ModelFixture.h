// Shared set-up of the object-model tests: the environment, an error sink
// that records what is reported, the x86 code generator registered as
// "X86", the value factory and the standard types, made once per process
// in the order the library's initialisation makes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/model/pcK.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/tests/pcStandIns.h"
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

// The object model's tests run without the tree optimiser: one that
// leaves every tree as it is.
class QuietOptimiser : public pcK::const_rec {
public:
  void PrepareInlining(pcK::object_rec*) override {}
  void Empty1() override {}
  void OptimiseUnit(pcK::object_rec*) override {}
  void EvalExpression(pcK::node_rec*) override {}
  void EvalConstExpr(pcK::node_rec*) override {}
};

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
  pcK::RegisterBackend(pcStandIns::SetCode, nc::Chars("X86"));
  pcNum::Set();
  pcK::CreatePrimitiveTypes();
  pcK::const_ = nc::New<QuietOptimiser>();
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

// A new object of the mode, named when name is given.
inline pcK::object_rec* NewObject(std::uint8_t mode, const char* name = nullptr) {
  auto* o = nc::New<pcK::object_rec>();
  pcK::InitObject(o, mode);
  if (name != nullptr) o->name = nc::StrOf(name);
  return o;
}

// A class as the front end builds it: a module object named after the
// class, its module type, its record and pointer types with their type
// objects.
struct JavaClass {
  pcK::object_rec* module;
  pcK::struct_rec* moduleType;
  pcK::struct_rec* record;
  pcK::struct_rec* pointer;
};

inline JavaClass MakeClass(const char* name, bool isInterface = false, const JavaClass* super = nullptr,
                           std::initializer_list<const JavaClass*> interfaces = {}) {
  using namespace pcK;
  JavaClass c{};
  c.module = NewObject(ob_module, name);
  c.moduleType = NewStruct(ty_module);
  c.moduleType->obj = c.module;
  c.module->type = c.moduleType;
  c.record = NewStruct(ty_record);
  c.pointer = NewStruct(ty_pointer);
  c.pointer->base = c.record;
  c.moduleType->inx = c.pointer;
  c.record->obj = NewObject(ob_type, name);
  c.record->obj->type = c.record;
  c.record->obj->host = c.moduleType;
  c.pointer->obj = NewObject(ob_type, name);
  c.pointer->obj->type = c.pointer;
  c.pointer->obj->host = c.moduleType;
  if (isInterface)
    for (object_rec* o : {c.module, c.record->obj, c.pointer->obj}) o->xtags |= xtag_interface;
  if (super != nullptr) c.record->base = super->record;
  for (const JavaClass* i : interfaces) {
    auto* u = nc::New<usage_rec>();
    u->obj = i->record->obj;
    u->next = c.record->use;
    c.record->use = u;
  }
  return c;
}

// A Java array of the element type: a pointer to an open array.
inline pcK::struct_rec* JavaArrayOf(pcK::struct_rec* element) {
  pcK::struct_rec* a = pcK::NewStruct(pcK::ty_array_of);
  a->base = element;
  a->inx = pcK::std_types.longint_type;
  pcK::struct_rec* p = pcK::NewStruct(pcK::ty_pointer);
  p->base = a;
  return p;
}

// The lines of a text file, NUL-free.
inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace model_test
