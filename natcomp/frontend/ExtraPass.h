// The per-class passes of the front end.
//
// Class preparation (PrepareClass) completes a loaded class's record type
// before its methods are translated: superclass and interfaces first, the
// inheritance level, thread marks, copies of unimplemented abstract
// interface methods, the sorted method list and the virtual-method slots.
// Per-class processing (ProcessClass) makes a class usable as the target of
// translated code: interface-typed declarations get the interface reference
// type, volatile and thread-class variables are marked, java/lang/Object
// gets its monitor field, native methods get stub bodies calling external
// entry procedures, and every method gets its hidden "&&ee" parameter.
// GenClassCode and GenerateModule drive the tree optimiser and the code
// generator for one class on the front-end object's road.
//
// The tree post-pass of the translated trees belongs to this module too;
// its state that other modules set is declared here.
#pragma once

#include <cstdint>

#include "natcomp/model/pcK.h"

namespace ExtraPass {

using pcK::object_rec;
using pcK::struct_rec;

// Bits of a class record type's flags.
inline constexpr std::uint64_t kPrepared = 1ull << 23;
inline constexpr std::uint64_t kThreadClass = 1ull << 29;

// Class marks in the xtags of a class module and its two type objects.
inline constexpr std::uint32_t kAbsentClass = 0x44000000;
inline constexpr std::uint32_t kIncompatibleClass = 0x05000000;

// --- State of the post-pass set from outside ---------------------------------

extern bool initConst;   // copy of option "InitConst"
extern bool genAsserts;  // copy of option "genasserts" (front-end object only)

// --- Tree post-pass -----------------------------------------------------------

// Makes the translated trees of the class ready for the tree optimiser and
// the code generator: per-class processing of the class and the classes
// its members refer to, then every method's statements walked once
// (synchronized-method locks, implicit conversions, the class string
// table "str_table@0", class-initialiser constants, jumps into try and
// synchronized bodies, run-time check marks).  The records it makes take
// no source position (but a native method's stub takes the method's); the
// position hook before it is put back when it ends.  Failures are internal
// failures.
void PostProcessClass(object_rec* module);
// The counter of the post-pass's temporaries: 0 at the start of a class.
void ResetTempCounter();
// The method the post-pass is working on; NIL outside it.
object_rec* CurrentProc();
// Forgets the post-pass's per-class state (after a failure).
void ClearState();

// --- Class preparation -------------------------------------------------------

// Prepares the class whose record type is given; idempotent.  A stub
// (module marks bit 0) is skipped.
void PrepareClass(struct_rec* rec);
// ORs the absent-class mark into the module and its two type objects.
void MarkClassAbsent(object_rec* module);
// ORs the incompatible-class mark into the module and its two type objects.
void MarkClassIncompatible(object_rec* module);

// Rebuilds the parameter list of procedure type `from` on the new procedure
// type `to` (whose object owns the copies): "this" and "&&ee" are made
// afresh for `to`'s object, other parameters are copied; every parameter's
// type module is imported by `to`'s module.
void CopyParams(struct_rec* from, struct_rec* to);

// --- Per-class processing ----------------------------------------------------

// Does the per-class work once (guarded by the module's marks bit 0x800).
void ProcessClass(object_rec* module);
// ProcessClass on the classes that the objects of the list refer to.
void ProcessReferencedClasses(object_rec* list);
// Whether the class is the program's main class.
bool IsMainClass(object_rec* module);
// Tree optimiser preparation, code generator class hook, symbol file.
void GenClassCode(std::int32_t mno, std::int32_t unitValue);
// Tree optimisation and code generation of the module.
void GenerateModule(std::int32_t mno);

void Init();

}  // namespace ExtraPass
