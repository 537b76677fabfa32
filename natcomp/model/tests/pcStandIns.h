// Stand-ins for the passes that plug into the object model through its
// interfaces, for the programs that set up the object model without the
// driver (the tests of the model, the front end and the tree optimiser, the
// fuzz targets and some benchmarks; a library of their own, never part of
// the compiler): a description of the 32-bit x86
// target (sizes, alignments and bounds of the types; the code generator's
// own definitions once they have installed their answers in the model) in
// place of the code generator, which the library makes with opCode::Set,
// and the bytecode
// front end's registration.  Each does what the object model relies on and
// nothing more.
#pragma once

#include <cstdint>

#include "natcomp/model/pcK.h"

namespace pcStandIns {

// The x86 code generator's description of the 32-bit target.
class x86_code_rec : public pcK::code_rec {
public:
  x86_code_rec();

  void Hook0() override;
  void Selected() override;
  void GenModule(std::int32_t mno, std::int32_t word) override;
  void Reserved5(std::intptr_t a, std::intptr_t b) override;
  void ReaderHook(xiFiles::SymFileDesc* file, pcK::struct_rec* procType, std::int32_t genKind) override;
  void AttrForward(xiFiles::SymFileDesc* file, pcK::object_rec* o) override;
  void ReadObjAttrs(xiFiles::SymFileDesc* file, pcK::object_rec* o, std::int32_t genKind) override;
  void StripObjAttrs(pcK::object_rec* o) override;
  void WriteObjAttrs(xiFiles::SymFileDesc* file, pcK::object_rec* o) override;
  bool HasObjAttrs(pcK::object_rec* o) override;
  void ImportHook(std::int32_t mno, const nc::String& dllName) override;
  void ClassHook(std::int32_t mno, std::int32_t flag, std::int32_t time) override;
  std::int32_t TypeAlign(pcK::struct_rec* t) override;
  std::int32_t TypeSize(std::uint8_t unit, pcK::struct_rec* t) override;
  void SetMax(pcK::struct_rec* t, pcK::value_rec*& v) override;
  void SetMin(pcK::struct_rec* t, pcK::value_rec*& v) override;
  void Exit() override;
  void Ini() override;
};

// The size of a type in bytes on the target (0 or less: not known).
std::int32_t SizeOf(pcK::struct_rec* t);


// Creates the x86 code generator and leaves it as the kernel's current code
// generator (the caller registers it under its name).
void SetCode();

// The bytecode front end: registers with kind 4 and says it can work.
class pars_stand_in : public pcK::pars_rec {
public:
  bool Ready() override;
  void BuildObjects() override;
  void GenerateCode() override;
};

// Makes and registers the front-end object.
void SetParser();

void Init();

}  // namespace pcStandIns
