// The object-format interface.
//
// An object-file format is an item of the registry kind "objFormat" that
// writes the object file of the class just compiled.  It is itself a small
// kind: its own items name the debug-information formats it can carry.
// This module owns the kind "objFormat", the protocol by which a format and
// a debug format are picked and the file is written, two classifications of
// objects for the assembler-text format, and the two commands that create
// and close an object file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/Registry.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcK.h"

namespace CodeFace {

class formobj_rec : public Registry::list_rec {
public:
  // One of the format's own items: the debug format used when DBGFMT names
  // none that fits.
  Registry::item_rec* default_debug = nullptr;

  // Writes the object file of the unit's class module (each format
  // overrides it).
  virtual void WriteObject(opAttrs::UnitState& unit);
  // Selects the debug format from DBGFMT among the ones this format lists
  // for the class module; warning 500 (at the module's position) and FALSE
  // when none could be selected.
  virtual bool SelectDebugFormat(pcK::object_rec* module);
};

// Symbol linkage of an object in the assembler-text file of the class
// module: 0 no symbol, 1 local, 2 global, 3 external.
std::uint8_t ObjectLinkage(const pcK::object_rec* module, pcK::object_rec* obj);
// The section of an object: 0 code, 1 read-only data, 3 variables.
std::uint8_t ObjectSection(const pcK::object_rec* module, pcK::object_rec* obj);

// Picks the object format from OBJFMT (default: the option word's default
// format), its debug format, and has the file of the class module written;
// error 501 and no file when no format can be selected.
void WriteObjectOutput(opAttrs::UnitState& unit);

// An object file opened by BeginOutput, with its write buffer: owned by
// whoever writes the class's file, from BeginOutput to EndOutput.
struct ObjectOutput {
  xiFiles::RawFileDesc* file = nullptr;  // none when it could not be created
  std::array<std::uint8_t, 4096> buffer{};
  std::int32_t fill = 0;     // bytes buffered
  std::int32_t written = 0;  // bytes written to the file
};

// The extension of an output file from an equation (OBJEXT, ASMEXT,
// DBGEXT), without leading dots: the file system puts exactly one dot
// before it, so "obj" and ".obj" name the same file.  `deflt` when the
// equation has no value or only dots.
std::string FileExtension(std::string_view equation, std::string_view deflt);

// The directory where the file system's output rules put a file named name
// and extension placedAs: for a file that goes beside another (a debug side
// file beside its object file), placedAs is the other file's extension.
nc::String OutputDirOf(std::string_view name, std::string_view placedAs);

// Creates the output file named name and extension (ext without its dot)
// where the file system's output rule puts it, or, with placedAs, in the
// directory of a file of that name with extension placedAs; fault 424 with
// the file manager's message and none when it cannot be created.
xiFiles::RawFileDesc* CreateOutputFile(std::string_view name, std::string_view ext, std::string_view placedAs = {});

// Creates the object file of the class module into out: the class name
// with "~" before capitals and the OBJEXT extension ("obj" when unset);
// the buffer starts empty.
void BeginOutput(ObjectOutput& out, pcK::object_rec* module);
// Writes what out buffers and closes its file, keeping it; nothing when it
// has none.  out has no file after.
void EndOutput(ObjectOutput& out);

void Init();

}  // namespace CodeFace
