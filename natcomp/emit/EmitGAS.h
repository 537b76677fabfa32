// The assembler-text emitter.
//
// The second output emitter beside the binary encoder: every operation of
// the emitter interface writes one line (sometimes a few) of GNU assembler
// text in AT&T syntax, for `as --32`, into the current text-form segment of
// the object module.  Operands come in Intel order (destination first) and
// are written in AT&T order (source first).  The form_asm object format
// later prints the segments as one assembler source file per class.
//
// The text must assemble to what the binary encoder writes for the same
// calls:
//   - jumps that callers give as byte counts of the binary encoding
//     (`JccRel`) become jumps to local numeric labels, placed where the
//     binary encoding of the following (or preceding) instructions puts the
//     target, so the wait prefix or other forms the assembler picks do not
//     shift the target;
//   - the x87 register forms of fsub/fsubr/fdiv/fdivr that write ST(i) are
//     spelled so that the GNU assembler (which reverses them there) encodes
//     the operation the binary encoder writes;
//   - trap-stub labels are built from the procedure's external symbol, so
//     they are valid symbols and unique between overloads;
//   - the status-word store is the no-wait form, as in the binary code;
//   - the flags cache leaves out a test of a register with itself only
//     after AND, OR, XOR or TEST, whose OF and CF equal a test's.
#pragma once

#include <cstdint>
#include <string_view>

#include "natcomp/emit/Emit.h"

namespace EmitGAS {

// Makes a new text emitter the output emitter of the class module (NIL:
// none).  The emitter (SelfAsmRec, the operations of Emit_ops.def and the
// labels of the text) holds the state of the class's text: the line being
// built, the label numbering, the flags cache and the binary positions of
// the segment it writes, all begun afresh; the label prefix is ".L" when
// DOTPREFIXEDLABELS is on, else "L".
Emit::SelfRec* InitOutput(opAttrs::UnitState* unit);

// The push of a type-descriptor index names it CodeDef::kTdIndexPrefix and
// the type object's symbol, as the object module's data lines do.

void Init();

}  // namespace EmitGAS
