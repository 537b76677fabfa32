// The passes of the triad optimiser and of the x86 back end that the code
// generator calls, as one table of procedure pointers over the triads.
//
// How a pass is plugged in: the table lies with the triads (natcomp/ir),
// below the code generator and below the triad optimiser
// (natcomp/triadopt), the emitters (natcomp/emit) and the x86 back end
// (natcomp/x86) above it.  The code generator cannot name the passes of
// those layers; compile_proc and module generation call them through
// `PassTable::passes`.  The module that owns a pass installs it from
// its own initialiser, `PassTable::Install(PassTable::passes.KillDeadCode,
// KillDead::KillDeadCode);` in KillDead::Init(), and that initialiser must be
// reached from the driver's initialisation (the driver runs optPasses::Init
// and x86Passes::Init, which first run the initialisers of their layer's
// pass modules).  Install refuses a second, different pass for one entry
// (two modules claiming one pass fail at start-up); calling an entry that
// nobody installed is an internal failure naming it.  Tests save the table, put
// recorders in it and restore it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/Str.h"
#include "natcomp/util/Fail.h"

// The unit being generated (natcomp/codegen/opAttrs.h), which the code
// generator hands to the passes and services that write into the class's
// output.
namespace opAttrs {
struct UnitState;
}

namespace PassTable {

using Pass = void (*)(ir::Proc& p);

struct Passes {
  // --- the triad optimiser and the lowering of high-level triads
  Pass DecomposeInit = nullptr;     // Decompose.Init: per-procedure set-up of lowering
  Pass OptimizeInit = nullptr;      // Optimize.Init: per-procedure set-up of the optimiser
  Pass FindCondMoves = nullptr;
  Pass UnrollFors = nullptr;
  Pass OptimizeReturns = nullptr;
  Pass ConvertToSSA = nullptr;      // ssa.ConvertToSSA
  Pass FreeLiveAtTop = nullptr;     // ssa.FreeLiveAtTop
  Pass KillDeadCode = nullptr;
  Pass OptimizeGraph = nullptr;     // reads p.opt.machineLevel, which compile_proc sets
  Pass FindIfChains = nullptr;
  Pass FindOdds = nullptr;
  Pass FindExtraDeps = nullptr;
  Pass ModifyDecompose = nullptr;   // Modify.Decompose: lowers o_for and o_forend
  Pass OptimizeLoops = nullptr;
  Pass DecomposeDo = nullptr;       // Decompose.Do: lowers the remaining high-level triads
  Pass OptimizeDone = nullptr;      // Optimize.Done
  Pass InsertNodes = nullptr;

  // --- register allocation and instruction selection
  // Iselect.InitOutput: per class, the output emitter of the class's code
  // in the unit, which the class's generation keeps for its procedures.
  nc::Managed* (*InitOutput)(opAttrs::UnitState& unit) = nullptr;
  Pass MultiallocOptimizeNew = nullptr;  // Multialloc.OptimizeNew
  Pass PrepGenPrepare = nullptr;    // PrepGen.Prepare
  // Color.ColorVariables: leaves in p.entryLiveVars the variables live at
  // the entry of node 0 (NIL: none).
  Pass ColorVariables = nullptr;
  // After selection: register colouring's variable index and flag reset.
  void (*ColorReset)() = nullptr;
  // Iselect_IDB_Rec.GenProc: selects and emits the procedure's code.
  void (*GenProc)(ir::Proc& p, bool usesFloat, bool frameRequired, bool needsFrame) = nullptr;
  // Iselect.CheckSelection: the register and frame invariants of the
  // selected code (run while verification is on).
  Pass CheckSelection = nullptr;
  Pass FreeProcData = nullptr;      // Iselect_IDB_Rec.FreeProcData
};

extern Passes passes;

// The names of the entries of Passes, in order; the number of entries.
#define NC_PASS_TABLE_ENTRIES(X)                                                                  \
  X(DecomposeInit) X(OptimizeInit) X(FindCondMoves) X(UnrollFors) X(OptimizeReturns) X(ConvertToSSA) \
  X(FreeLiveAtTop) X(KillDeadCode) X(OptimizeGraph) X(FindIfChains) X(FindOdds) X(FindExtraDeps)      \
  X(ModifyDecompose) X(OptimizeLoops) X(DecomposeDo) X(OptimizeDone) X(InsertNodes) X(InitOutput)     \
  X(MultiallocOptimizeNew) X(PrepGenPrepare) X(ColorVariables) X(ColorReset) X(GenProc) X(CheckSelection) \
  X(FreeProcData)
inline constexpr int kEntries = 25;
static_assert(sizeof(Passes) == kEntries * sizeof(void (*)()), "an entry of Passes is missing from the list");

// What module generation asks of the emission side (natcomp/emit), which
// lies above the code generator too; installed the same way by the
// emission modules that own each service.
struct Emission {
  void (*InitOptsEqus)() = nullptr;       // Options.InitOptsEqus: declares the back end's options
  // Options.get_target_options and get_gencode_options, for the module
  // being generated (NIL: none).
  void (*GetTargetOptions)(const pcK::object_rec* module) = nullptr;
  void (*GetGencodeOptions)(const pcK::object_rec* module) = nullptr;
  // JavaDesc.GenerateClassDesc: the run-time descriptor of the unit's class
  // in new segments.
  void (*GenerateClassDesc)(opAttrs::UnitState& unit) = nullptr;
  // The object-format item that OBJFMT names writes the object file of the
  // unit's class module (error 501 and no file when there is none).
  void (*WriteObjectFile)(opAttrs::UnitState& unit) = nullptr;
  // ObjNames.MakeDebugName: the name of o in the debug information of the
  // class module `module`.
  void (*MakeDebugName)(const pcK::object_rec* module, pcK::object_rec* o, std::span<char> buffer) = nullptr;
  nc::String (*QuoteModuleName)(pcK::object_rec* o) = nullptr;
  bool (*IsPlainIdent)(std::span<const char> text) = nullptr;
};

extern Emission emission;

#define NC_EMISSION_TABLE_ENTRIES(X)                                                                       \
  X(InitOptsEqus) X(GetTargetOptions) X(GetGencodeOptions) X(GenerateClassDesc) X(WriteObjectFile) \
  X(MakeDebugName) X(QuoteModuleName) X(IsPlainIdent)
inline constexpr int kEmissionEntries = 8;
static_assert(sizeof(Emission) == kEmissionEntries * sizeof(void (*)()), "an entry of Emission is missing from the list");

// The names of the entries of both tables that hold nothing, in table
// order (those of Emission with the prefix "emission.").
std::vector<std::string> MissingEntries();

// Puts pass into an entry of the table.  An entry that holds another pass
// already is an internal failure (two modules claiming one pass).
template <class F>
void Install(F*& entry, F* pass) {
  NC_ASSERT(pass != nullptr);
  NC_ASSERT(entry == nullptr || entry == pass);
  entry = pass;
}

// An internal failure saying that no pass was installed in the named entry.
[[noreturn]] void NotInstalled(std::string_view name);

// The installed pass of an entry; an empty entry fails with NotInstalled.
template <class F>
F* Need(F* entry, std::string_view name) {
  if (entry == nullptr) NotInstalled(name);
  return entry;
}

}  // namespace PassTable
