// Import marking: the classes a compiled class really refers to.
//
// Every class is a module; its module type carries an import list with one
// entry per imported module.  After the optimiser has run, the entries of
// the modules that the class's procedure bodies, its superclass and its
// interfaces need get the used flag 0x80, and modules needed but missing
// from the list get an entry.
#pragma once

#include <cstdint>

#include "natcomp/model/pcK.h"

namespace ActImport {

inline constexpr std::uint32_t kImportUsed = 0x80;

void MarkActualImports(pcK::object_rec* module);
// Marks module number n used in the import list of the class being marked.
void MarkModuleUsed(std::int32_t n);

void Init();

}  // namespace ActImport
