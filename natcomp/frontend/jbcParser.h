// The front end for class files: the object of the object model's
// front-end interface, registered as "KOV (bc) v2.0" (kind 4), and the
// declarations of the front end's options and equations.
//
// Set creates and registers the object once per library load.  The phase
// operations take one class unit through dependency reading, object
// building and code generation when a driver calls them in order
// (BeginUnit, BuildObjects, GenerateCode, Finish); the library's exported
// functions load and translate classes by their own route.
#pragma once

#include <cstdint>

#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcK.h"

namespace jbcParser {

class jbcpars_rec : public pcK::pars_rec {
public:
  xiFiles::SymFileDesc* source = nullptr;  // input channel of the current unit
  std::int32_t unitValue = 0;              // handed on to GenClassCode

  // Reports the name of every class of the pool of the class in `source`
  // (array classes left out, in pool order, duplicates included).
  void ReadDependencies(const std::function<void(std::span<const char>)>& report) override;
  bool Ready() override;
  void BuildObjects() override;
  void GenerateCode() override;
  void Finish() override;
  void BeginUnit(xiFiles::SymFileDesc* source, std::int32_t unitValue) override;
};

// The translator's entries that the phase operations call: its option
// reader (BeginUnit) and the translation of a class (GenerateCode).  The
// translator lies above the front end, so the library's initialisation
// installs them; a phase that needs one that is not installed is an
// internal failure.
extern void (*translatorIni)();
extern void (*translateClass)(std::int32_t mno);

// The registered front-end object (made by Set).
extern jbcpars_rec* parser;

// Declares the class builder's options (jbcFront::Set), makes and registers
// the front-end object, declares the front end's options and equations and
// sets up the object store with CurrentPos as its position hook.
void Set();

void Init();

}  // namespace jbcParser
