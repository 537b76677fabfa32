// Shared set-up of the tests of the back-end definitions (context and
// attributes, procedure and routine tables, types, objects, constants and
// operands): the object model as the library makes it (environment, value
// factory, standard types), an error reporter that records what it is told
// with its text arguments, and the start of a compilation's tables.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/Translation.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/ir/opTune_I.h"
#include "natcomp/model/pcNum.h"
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
  opAttrs::target.option_word = 0;
  opAttrs::target.dll_name = nullptr;
  return errors;
}

// Starts a compilation's context, routine, procedure and prototype tables.
inline void StartCompilation() {
  opStd::Ini(opAttrs::unit, pcK::NewStruct(pcK::ty_pointer), pcK::std_types.longint_type, pcK::NewStruct(pcK::ty_array));
}

inline std::string Text(const nc::String& s) { return s == nullptr ? std::string("<nil>") : std::string(s->Text()); }

class DefsTest : public ::testing::Test {
protected:
  void SetUp() override {
    errors = FreshEnvironment();
    StartCompilation();
  }
  void TearDown() override { opStd::Exi(opAttrs::unit); }

  RecordingErrors* errors = nullptr;
};

// ---------------------------------------------------------------------------
// The object module as a recorder: every segment keeps its bytes and fixups
// (binary form, little-endian), so that the constant writer can be checked
// without the emission layer.

struct RecordedFixup {
  pcK::object_rec* obj;
  std::int32_t value;
  std::uint8_t kind;
  std::int32_t offset;
  bool operator==(const RecordedFixup&) const = default;
};

class RecordedSegment : public opAttrs::attr_ext_rec {
public:
  std::vector<std::uint8_t> bytes;
  std::vector<RecordedFixup> fixups;
};

class RecordingSink : public opDef::DataSink {
public:
  // Segments made so far.
  std::int32_t made = 0;

  void Init() override {}
  void Exit() override {}
  Segment* NewSegment() override {
    ++made;
    return nc::New<RecordedSegment>();
  }
  void SetObjectSegment(pcK::object_rec* o, Segment*& seg) override {
    auto* s = nc::Guard<RecordedSegment>(seg);
    NC_ASSERT(!s->bytes.empty() || o->mode == pcK::ob_aux8);
    opAttrs::put_obj_attr(o, s, opAttrs::kSegmentAttr);
    o->marks |= 0x10000;
    seg = nullptr;
  }
  bool SegmentsEqual(Segment* a, Segment* b) override {
    auto* x = nc::Guard<RecordedSegment>(a);
    auto* y = nc::Guard<RecordedSegment>(b);
    return x == y || (x->bytes == y->bytes && x->fixups == y->fixups);
  }
  void GenByte(Segment& seg, std::int32_t b) override { Put(seg, static_cast<std::uint32_t>(b), 1); }
  void GenWord(Segment& seg, std::int32_t w) override { Put(seg, static_cast<std::uint32_t>(w), 2); }
  void GenLong(Segment& seg, std::int32_t l) override { Put(seg, static_cast<std::uint32_t>(l), 4); }
  void GenReal(Segment& seg, pcK::value_rec* v, std::int32_t size) override {
    double d = v->get_longreal();
    if (size == 4) {
      float f = static_cast<float>(d);
      std::uint32_t bits;
      std::memcpy(&bits, &f, 4);
      Put(seg, bits, 4);
    } else {
      std::uint64_t bits;
      std::memcpy(&bits, &d, 8);
      Put(seg, static_cast<std::uint32_t>(bits), 4);
      Put(seg, static_cast<std::uint32_t>(bits >> 32), 4);
    }
  }
  void GenConstValue(Segment& seg, pcK::value_rec* v, std::uint8_t, std::uint8_t size) override {
    if (size == 8) {
      Put(seg, v->get_word(0), 4);
      Put(seg, v->get_word(1), 4);
    } else {
      Put(seg, v->get_word(0), size);
    }
  }
  void PutNilValue(Segment& seg) override { Put(seg, 0, 4); }
  void GenFixup(Segment& seg, pcK::object_rec* o, std::int32_t value, std::uint8_t kind) override {
    Of(seg).fixups.push_back({o, value, kind, static_cast<std::int32_t>(Of(seg).bytes.size())});
    Put(seg, 0, 4);
  }
  void GenStartString() override {}
  void GenStrChar(Segment& seg, std::int32_t c) override { Put(seg, static_cast<std::uint32_t>(c), 1); }
  void GenEndString(Segment&) override {}

private:
  static RecordedSegment& Of(Segment& seg) { return *nc::Guard<RecordedSegment>(&seg); }
  static void Put(Segment& seg, std::uint32_t x, int n) {
    for (int i = 0; i < n; ++i) Of(seg).bytes.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
  }
};

// The bytes of the segment attached to an object.
inline std::vector<std::uint8_t> SegmentBytes(pcK::object_rec* o) {
  opAttrs::attr_ext_rec* a = opAttrs::find_attr(o->attr, opAttrs::kSegmentAttr);
  return a == nullptr ? std::vector<std::uint8_t>{} : nc::Guard<RecordedSegment>(a)->bytes;
}

// A new type of the mode with its base, length and class byte.
inline pcK::struct_rec* TypeOf(std::uint8_t mode, pcK::struct_rec* base = nullptr, std::int32_t len = 0,
                               std::uint8_t lang = 1) {
  pcK::struct_rec* t = pcK::NewStruct(mode);
  t->base = base;
  t->len = len;
  t->lang = lang;
  return t;
}

// A string value of UTF-16 units.
inline pcK::value_rec* Units(const std::u16string& s) {
  auto* v = nc::New<pcNum::string_value>();
  v->set_wide({reinterpret_cast<const std::uint16_t*>(s.data()), s.size()});
  return v;
}

// A class of the compilation, entered in the module table.
inline model_test::JavaClass AddClass(const char* name) {
  model_test::JavaClass c = model_test::MakeClass(name);
  std::int32_t mno = static_cast<std::int32_t>(pcK::mods.size());
  pcK::mods.push_back(c.module);
  pcK::mod_cnt = mno + 1;
  for (pcK::object_rec* o : {c.module, c.record->obj, c.pointer->obj}) {
    o->mno = mno;
    o->lev = 0;
  }
  for (pcK::struct_rec* t : {c.moduleType, c.record, c.pointer}) {
    t->mno = mno;
    t->lang = 3;
  }
  return c;
}

// A compilation of the code generator with one class being generated and
// one procedure of it being translated: opDef's start with a recording
// object module, and a fresh procedure with a current node.
class ProcTest : public ::testing::Test {
protected:
  void SetUp() override {
    errors = FreshEnvironment();
    savedMods = pcK::mods;
    savedCount = pcK::mod_cnt;
    opTune_I::Init();
    opDef::Init();
    Calc::InitConstants();
    sink = nc::New<RecordingSink>();
    opDef::data_sink = sink;
    opDef::ini(opAttrs::unit);
    cls = AddClass("pkg/Main");
    opAttrs::unit.module_no = cls.module->mno;
    opAttrs::unit.module_obj = cls.module;
    opDef::def_obj(opAttrs::unit, cls.module);
    method = NewMethod("run", cls.moduleType);
    StartProcedure(method);
  }
  void TearDown() override {
    proc.reset();
    opDef::exi(opAttrs::unit);
    pcK::mods = savedMods;
    pcK::mod_cnt = savedCount;
  }

  // A static method of a module type, without parameters or result.
  pcK::object_rec* NewMethod(const char* name, pcK::struct_rec* host) {
    pcK::object_rec* m = model_test::NewObject(pcK::ob_proc, name);
    m->mno = host->mno;
    m->host = host;
    m->type = pcK::NewStruct(pcK::ty_proctype);
    m->type->base = pcK::std_types.void_type;
    m->type->obj = m;
    m->type->lang = 3;
    return m;
  }

  // Translation of procedure m begins: a new procedure context, the next
  // procedure of the class's generation.
  void StartProcedure(pcK::object_rec* m) {
    opDef::def_obj(opAttrs::unit, m);
    generation.procNo = opDef::obj_info_word(m);
    ++generation.procSeq;
    proc = std::make_unique<ir::Proc>();
    opTrans::Begin(*proc, generation);
    proc->obj = m;
    proc->callees = &opProcs::Described();
    ControlGraph::NewGraph(*proc);
    ir::NewLocals(*proc);
    ControlGraph::Init(*proc);
    ControlGraph::StartNewNode(*proc);
  }

  ir::Proc& P() { return *proc; }
  const ir::LocalType& Local(std::int32_t l) { return P().locals[static_cast<std::size_t>(l)]; }

  RecordingErrors* errors = nullptr;
  RecordingSink* sink = nullptr;
  model_test::JavaClass cls{};
  pcK::object_rec* method = nullptr;
  // The generation of the class, which its procedures share, in the unit.
  opCode::ClassGeneration generation{&opAttrs::unit};
  std::unique_ptr<ir::Proc> proc;
  std::vector<pcK::object_rec*> savedMods;
  std::int32_t savedCount = 0;
};

}  // namespace defs_test
