// The entry points of the passes that the library's driver and its class
// import call: the bytecode front end (class building and loading, class
// preparation, per-class processing, the Java descriptor and import
// utilities with the class-import hook), the translation into the tree, the
// tree optimiser's and the code generator's set-up commands.
//
// The driver calls them only through `passes`.  Until the modules exist the
// record points at the small stand-ins of xcJIT_standins.cpp, which do what
// the driver and the host class import rely on and nothing more: a class
// handed over gets its module skeleton, its superclass, interfaces and the
// classes of its member descriptors are imported at the levels the class
// builder uses, and nothing is translated or generated.  When a pass lands,
// its entry in MakePasses (xcJIT_standins.cpp) is pointed at the real one.
#pragma once

#include <cstdint>
#include <span>

#include "natcomp/driver/TDObjectsLoader.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/Str.h"

namespace xcJIT {

using TDObjectsLoader::ImportProc;

struct Passes {
  // --- set-up commands run by Initialize
  void (*SetCodeGenerator)();   // makes the x86 code generator (opCode.Set)
  void (*SetTreeOptimiser)();   // pcConst.Set
  void (*SetParser)();          // jbcParser.Set (which also sets up the object store)

  // --- the front end's class building (jbcFront)
  pcK::object_rec* (*NewUnitSlot)(const nc::String& name, std::uint32_t flags);
  void (*FindInnerClass)(JavaClassParser::ClassInfo* cls, const nc::String& name);
  nc::String (*CpString)(JavaClassParser::ClassInfo* cls, std::uint16_t index);
  std::int32_t (*LoadClassFile)(pcK::object_rec* module, JavaClassParser::ClassInfo* cls,
                                ImportProc hook, std::uint8_t level);
  void (*CurrentPos)(xiEnv::TPOS& pos);
  void (*SetInitConst)(bool value);  // the front end's and the post-pass's copies

  // --- class preparation, per-class processing, translation
  void (*PrepareClass)(pcK::struct_rec* classRecord);
  void (*ProcessClass)(pcK::object_rec* module);
  void (*TranslateClass)(std::int32_t mno);

  // --- Java descriptors, types and imports (JUtil)
  ImportProc* classImportHook;  // the front end's class-import hook variable
  void (*AddImport)(pcK::object_rec* unit, pcK::object_rec* module);
  void (*AddModuleImport)(pcK::object_rec* unit, pcK::object_rec* module, std::uint32_t usage);
  pcK::struct_rec* (*DescriptorType)(pcK::object_rec* unit, const nc::String& descriptor,
                                     std::uint8_t level);
  pcK::struct_rec* (*TypeFromDescriptor)(pcK::object_rec* unit, const nc::String& descriptor,
                                         std::int32_t& position, std::uint8_t level);
};

extern Passes passes;

// The stand-ins' own class-import hook variable (the front end's, until
// JUtil provides it).
extern ImportProc standInImportHook;

}  // namespace xcJIT
