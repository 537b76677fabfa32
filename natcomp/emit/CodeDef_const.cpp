// Compile-time values in data, and the object module as the code
// generator's constant writer sees it.
//
// The code generator lies below the object module, so it writes constant
// data through an interface of its own (opDef::DataSink); the object module
// installs this implementation of it when it starts.
#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/CodeDef.h"

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ir.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"

namespace CodeDef {

namespace {

constexpr int kAssert = 15;
constexpr std::int32_t kFaultBadSize = 960;

class ConstantSink : public opDef::DataSink {
public:
  void Init() override { CodeDef::Init(); }
  void Exit() override { CodeDef::Exit(); }
  Segment* NewSegment() override {
    segm_desc* s = nullptr;
    CodeDef::NewSegment(s);
    return s;
  }
  void SetObjectSegment(pcK::object_rec* o, Segment*& seg) override {
    segm_desc* s = Of(seg);
    CodeDef::SetObjectSegment(o, s);
    seg = s;
  }
  bool SegmentsEqual(Segment* a, Segment* b) override { return CodeDef::SegmentsEqual(Of(a), Of(b)); }
  void GenByte(Segment& seg, std::int32_t b) override { CodeDef::GenByte(Of(seg), b); }
  void GenWord(Segment& seg, std::int32_t w) override { CodeDef::GenWord(Of(seg), w); }
  void GenLong(Segment& seg, std::int32_t l) override { CodeDef::GenLong(Of(seg), l); }
  void GenReal(Segment& seg, pcK::value_rec* v, std::int32_t size) override { CodeDef::GenReal(Of(seg), v, size); }
  void GenConstValue(Segment& seg, pcK::value_rec* v, std::uint8_t cls, std::uint8_t size) override {
    CodeDef::GenConstValue(Of(seg), v, cls, size);
  }
  void PutNilValue(Segment& seg) override { CodeDef::put_nil_value(Of(seg)); }
  void GenFixup(Segment& seg, pcK::object_rec* o, std::int32_t value, std::uint8_t kind) override {
    CodeDef::GenFixup(Of(seg), o, value, kind);
  }
  void GenStartString() override { CodeDef::GenStartString(); }
  void GenStrChar(Segment& seg, std::int32_t c) override { CodeDef::GenStrChar(Of(seg), c); }
  void GenEndString(Segment& seg) override { CodeDef::GenEndString(Of(seg)); }

private:
  static segm_desc* Of(Segment* a) { return a == nullptr ? nullptr : nc::Guard<segm_desc>(a); }
  static segm_desc& Of(Segment& a) { return *nc::Guard<segm_desc>(&a); }
};
}  // namespace

void GenConstValue(segm_desc& s, pcK::value_rec* value, std::uint8_t cls, std::uint8_t size) {
  nc::Nil(value);
  if (size == 8) {
    // Low word first; the value must fit 64 bits.
    NC_ASSERT_CODE(value->bit_length(cls == 2) <= 64, kAssert);
    GenLong(s, static_cast<std::int32_t>(value->get_word(0)));
    GenLong(s, static_cast<std::int32_t>(value->get_word(1)));
    return;
  }
  // An int: the value's low 32 bits; any other class (unsg, t_ZZ, the null
  // reference) as the constant arithmetic reads it.  The size takes the low
  // bytes.
  std::int32_t low = cls == ir::tc_int ? static_cast<std::int32_t>(value->get_word(0))
                                       : static_cast<std::int32_t>(Calc::CalcToInt64(value, 8));
  switch (size) {
    case 1: GenByte(s, low); break;
    case 2: GenWord(s, low); break;
    case 4: GenLong(s, low); break;
    default: nc::Nil(xiEnv::errors)->FaultMsg(value->pos, kFaultBadSize, nc::Args{}); break;
  }
}

void put_nil_value(segm_desc& s) { GenLong(s, 0); }

void InstallConstantSink() { opDef::data_sink = nc::New<ConstantSink>(); }

}  // namespace CodeDef
