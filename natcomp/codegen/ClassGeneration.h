// The generation of one class: what it keeps across the class's
// procedures.
#pragma once

#include <cstdint>

#include "natcomp/util/Heap.h"

namespace pcK {
class object_rec;
}
namespace opAttrs {
class attr_ext_rec;
struct UnitState;
}
namespace opDef {
struct DATUM_REC;
}

namespace opCode {

// With profiling, the tables of the class: one 40-byte counter record per
// procedure, the address of each procedure's name and of its code, and the
// module record tying them together.  Entry k of the three tables belongs
// to the k-th procedure generated; the initialiser's is last.
struct ProfilerTables {
  pcK::object_rec* info = nullptr;    // "profiler_info": 40 zero bytes per procedure
  pcK::object_rec* xref = nullptr;    // "profiler_xref": the address of each procedure's name
  pcK::object_rec* start = nullptr;   // "profiler_start": the address of each procedure
  pcK::object_rec* module = nullptr;  // "profiler_module": the module record
  opAttrs::attr_ext_rec* infoSeg = nullptr;
  opAttrs::attr_ext_rec* xrefSeg = nullptr;
  opAttrs::attr_ext_rec* startSeg = nullptr;
  // The number of procedures with entries in the tables so far.
  std::int32_t entries = 0;
};

// What the generation of one class keeps across its procedures.  The
// generation of the class owns it (a new one for each class) and hands it
// to each procedure's translation state, through which the translator
// reaches it.
struct ClassGeneration {
  // The generation of a class in the unit (NIL: none).
  explicit ClassGeneration(opAttrs::UnitState* inUnit = nullptr) : unit(inUnit) {}

  // The unit the class is generated in: its module, and what its
  // generation collects for the object file (NIL for a procedure
  // translated alone, which has no unit).
  opAttrs::UnitState* unit = nullptr;
  // The translator's view of the procedures of the class (the procedure
  // being translated is its ir::Proc's obj: the module object for the
  // module initialiser).  procNo is the number of the procedure begun
  // last, -1 before the first: it is not reset when a procedure ends, so
  // that the information attributes made between two procedures (the next
  // procedure's profiling record) carry the number of the one before, and
  // a local's attribute counts as current only inside the procedure whose
  // number it carries.  procSeq is the ordinal of the procedure begun last
  // in the class, -1 before the first.  Each procedure keeps its own
  // (ir::Proc's obj, procNo and procSeq), which the passes after
  // translation read.
  std::int16_t procNo = -1;
  std::int16_t procSeq = -1;
  // Temporaries named so far in the class: the next one is "$_<tempCount>".
  std::int16_t tempCount = 0;
  // The width of the name on the last progress line.
  std::int32_t progressWidth = 20;
  // The profiling tables of the class (none without profiling).
  ProfilerTables profiler;
  // The constants placed in data for the class, newest first, which equal
  // constants of the class's procedures share, and their number: an
  // anonymous one is named "$c_<its number>".
  opDef::DATUM_REC* datums = nullptr;
  std::int32_t datumCount = 0;
  // The back end's output emitter of the class (made by the pass table's
  // InitOutput when the class's generation begins; NIL before, and for a
  // procedure translated alone), through which the final round of each
  // procedure's selection writes its code.
  nc::Managed* output = nullptr;
};

}  // namespace opCode
