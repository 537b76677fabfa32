// The assembler-text object format ("ASM" in the registry kind "objFormat").
//
// Writes the code and data of one class, which the text emitter and the
// text forms of the object module's primitives have put into text-form
// segments, as one GNU assembler source file (AT&T syntax, for `as --32`):
//
//   head       the .file line, "tav_compiled:", ".text", "Ltext0:"
//   procedures each aligned to 4, its label (.global when public), its
//              lines, "# -- <name>"; then "Letext0:", the end of the code
//   constants  "# consts", .data, every variable, constant and type
//              descriptor with data of its own, the byte-string and Java
//              string literals, "# -- consts"
//   globals    "# glovars", the static bundle's storage when it has no data
//              and every other variable without data, "# -- glovars"
//   symbols    the .set lines of the text form's reference points
//
// What the file defines matches what the binary form's writer publishes:
//   - a symbol is global exactly when the OMF file has a PUBDEF for it;
//   - the class's descriptor symbol designates byte 8 of its block, where
//     other classes and the block's relative offsets address it; the block
//     itself starts at a local label;
//   - each static field is a symbol inside the static bundle (the bundle's
//     label plus the field's offset);
//   - the literals of byte strings (TDSTR.<x>) and of the class's Java
//     strings (JSTRING.<n>) are local data labelled on their count dword:
//     a byte count and the bytes, or a character count and 16-bit
//     characters.
// The file goes where the file system's output rule puts a file of its
// name (the class name with the ASMEXT extension), or to the OUT equation's
// file when it is set.
#pragma once

#include "natcomp/emit/CodeFace.h"

namespace form_asm {

class formASM_rec : public CodeFace::formobj_rec {
public:
  void WriteObject(opAttrs::UnitState& unit) override;
};

// The format object registered as "ASM".
formASM_rec* Format();

void Init();

}  // namespace form_asm
