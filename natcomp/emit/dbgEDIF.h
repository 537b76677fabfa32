// The EDIF debug writer ("EDIF" in the registry kind "dbgFormat").
//
// Writes the debug information of a class into a side file next to the
// object file instead of the object file's debug segments; the object file
// only gets a comment referring to it.  The side file: "EDIF", the count 8,
// eight directory entries (kind, file offset, size), then the sections in
// kind order, each a copy of its entry followed by its data padded to a
// multiple of 4:
//   1 two dwords 1 and 0          5 the class name, separators as backquotes
//   2 the object file's location  6 the HLL type records
//   3 its time stamp              7 the HLL symbol records
//   4 the source file's path      8 the line table
// The type and symbol records are the HLL writer's, with 16-bit name
// lengths and addresses taken from the object file's layout (offset, then
// segment index) instead of fixups.  A line record is three dwords: the
// OMF segment index of the code, the line (from 1) and the offset.
#pragma once

#include <string>

#include "natcomp/emit/dbgHLL.h"

namespace dbgEDIF {

class edif_rec : public dbgHLL::hll_rec {
public:
  bool Generate(pcK::object_rec* module) override;
  // Makes the line-table segment of the class module and fills it.
  virtual void BuildLineTable(pcK::object_rec* module);

  // Texts shared with the OMF writer of the class's object file, which
  // gives the file's location (formOMF::LocationText) and time stamp
  // before the generation; the generation leaves in `reference` what the
  // object file's comment carries: the side file's location, the time
  // stamp and the class name, each followed by ";".
  std::string object_location;
  std::string time_stamp;
  std::string reference;

protected:
  bool LongNames() override;
  void Address(CodeDef::segm_desc& seg, pcK::object_rec* obj) override;
  void StartTypes() override;

private:
  // Forgets the segments once the side file is written or has failed.
  void Clear();

  // The line table of the generation in progress.
  CodeDef::segm_desc* line_segment = nullptr;
};

void Init();

}  // namespace dbgEDIF
