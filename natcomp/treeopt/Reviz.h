// The whole-program stage ("Global Optimization Stage").
//
// Where the tree optimiser sees one class at a time, this stage sees every
// class of the program at once: it decides which classes, methods and
// fields the program can reach from its entry points (class liveness),
// rewrites every tree so that it no longer depends on what is unreachable,
// runs the tree optimiser over the whole program, removes dead members,
// numbers the dispatch slots of the surviving virtual methods again, and
// leaves its verdicts in the object model.
//
// The stage is run by name, as the module commands "Reviz.Do" and
// "Reviz.StartFactor", after every class of the program has been
// translated and before code is generated from it.
//
// Classes the host describes (no bodies here) lie outside the closed world
// the analysis assumes: they have every liveness level, are never made
// final, pruned or renumbered, their fields count as read and written, and
// a method of a live class that overrides or implements one of theirs is a
// root, since the host's code may call it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "natcomp/model/pcK.h"

namespace Reviz {

using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;

// Liveness levels of a class (bits of its liveness flags).
inline constexpr std::uint32_t kTDUsage = 0x1;
inline constexpr std::uint32_t kStaticUsage = 0x2;
inline constexpr std::uint32_t kHalfLive = 0x4;
inline constexpr std::uint32_t kLive = 0x8;
inline constexpr std::uint32_t kAllLevels = 0xF;

// Marks of the object model the stage reads and writes.
inline constexpr std::uint32_t kNotGenerated = 0x4000000;    // xtags: no code is generated
inline constexpr std::uint32_t kOutsideAnalysis = 0x40000000;  // xtags of a class module
inline constexpr std::uint32_t kStageCheck = 0x200000;       // node flags: a check made by the stage

// The information switch (option oo_info): the stage prints its lines of
// killed classes and initialisers and its final report.
extern bool ooInfo;

// Runs the stage; a command.
void Do();
// Puts a new factor record at the head of the factor list; a command.
void StartFactor();
// Records in the factor list (nothing else reads the list).
std::int32_t FactorCount();

// The progress display (through the information channel).
void ShowProgress(double fraction);
void StartProgress();
void StepProgress();

// Makes sure the class of module number m is loaded and prepared; the
// runner may install its own.  The default prepares its record type.
using ModuleHook = void (*)(std::int32_t m);
extern ModuleHook LoadModuleHook;
// Whether the class of module number m is described by the host (it has
// no bodies here and lies outside the closed world); the runner installs
// it.  None: every class is compiled code.
using ClassPredicate = bool (*)(std::int32_t m);
extern ClassPredicate DescribedByHost;
// LoadModuleHook over every module number, in ascending order.
void LoadAllClasses();

// The usage list: names of classes, fields and methods used from outside
// the compiled code (reflection, native code).  A name is a class name
// ("pkg/C"), "pkg/C.member" or "pkg/C.method(descriptor"; flags as below.
inline constexpr std::uint32_t kUseCalled = 0x100;
inline constexpr std::uint32_t kUseDispatched = 0x200;
inline constexpr std::uint32_t kUseInstantiated = 0x400;
inline constexpr std::uint32_t kUseStatic = 0x1800;
inline constexpr std::uint32_t kUseRead = 0x4000;
inline constexpr std::uint32_t kUseWritten = 0x8000;
void AddUsage(const std::string& name, std::uint32_t flags);
void ClearUsage();
std::int32_t UsageCount();
// Appends the entries of a text file: one entry per line, the name and its
// flags (a number, decimal or 0x-hexadecimal) separated by blanks; blank
// lines and lines starting with '#' are skipped.  FALSE, with the reason in
// error, when the file cannot be read or a line is malformed (the list is
// then unchanged).
bool ReadUsageFile(const std::string& path, std::string& error);

// Whether the stage has ended because of an error (601, 602, errors of its
// optimiser run): the compilation must stop.
bool Stopped();

// Results, for the runner and tests.
std::uint32_t LivenessOf(std::int32_t m);  // 0 before the stage or out of range
bool IsKilled(std::int32_t m);
bool ClassTableExists();
// The attribute word the stage keeps for an object (bits 0-31 as the
// object model numbers them).
std::uint32_t AttrsOf(object_rec* o);

// Recomputes the depth, slot count and method slots of a record type and
// its bases (skipped while the record's numbered flag is set).
void NumberMethods(struct_rec* rec);

// Forgets the class table and every per-run state (a new compilation).
void Reset();

// Declares the stage's options and equations.
void Set();
void Init();

}  // namespace Reviz
