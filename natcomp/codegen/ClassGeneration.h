// The generation of one class: what it keeps across the class's
// procedures.
#pragma once

#include <cstdint>

namespace opCode {

// What the generation of one class keeps across its procedures.  The
// generation of the class owns it (a new one for each class) and hands it
// to each procedure's translation state, through which the translator
// reaches it.
struct ClassGeneration {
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
};

}  // namespace opCode
