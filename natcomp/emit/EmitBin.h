// The binary x86 encoder: the emitter that writes machine code.
//
// Every instruction operation appends the instruction's bytes to the
// encoder's segment (the one BeginNode or SelectSegment gave it last) and
// records a fixup for every reference to a static object or procedure.  Shortest forms are chosen
// where the instruction set has several (imm8, accumulator, inc/dec,
// shift-by-one, omitted displacements).  A flags cache lets a test of a
// register with itself, or a compare of memory with zero, be left out when
// the flags already describe it.
#pragma once

#include <cstdint>

#include "natcomp/emit/Emit.h"
#include "natcomp/util/Str.h"

namespace EmitBin {

namespace detail {

constexpr std::int32_t kInvalidPos = 0x3FFFFFFF;

// What the condition flags describe.
struct FlagsCache {
  std::uint8_t op = 0;
  std::uint8_t reg = 0x7F;
  std::uint8_t size = 0;
  std::int32_t pos = kInvalidPos;
};

// The memory operand whose value the condition flags describe as far as
// ZF goes: written by the arithmetic or logic that ends at `pos`.
struct MemFlags {
  Emit::AddrMode am;
  std::int32_t size = 0;
  std::int32_t pos = kInvalidPos;
};

// The last fstp to memory, for merging it with a following fld.
struct MergeRecord {
  Emit::AddrMode am;
  std::int32_t size = 0;
  std::int32_t modrmOffset = 0;
  std::int32_t end = kInvalidPos;
};

}  // namespace detail

class SelfBinRec : public Emit::SelfRec {
public:
#define NC_EMIT_OP(result, name, parameters) result name parameters override;
#include "natcomp/emit/Emit_ops.def"
#undef NC_EMIT_OP
  // Beside them, the trap jumps' final forms, the node-ending jump and the
  // class contexts of calls, which only machine code has.
  void FixTrapJumps() override;
  bool SizeTrapJumps(std::int32_t position) override;
  void JccNode(std::uint8_t cc, std::int32_t disp, bool isLong) override;
  void RecordClassContext(std::int32_t depth, ir::Triade* t) override;

  // The class's source file: positions in other files are not recorded.
  nc::String srcFile;

private:
  // The encoder's state within the node being encoded: the segment its
  // instructions go to, the node, what the condition flags describe and the
  // last fstp that a fld may merge with.
  CodeDef::segm_desc* segment = nullptr;
  std::int32_t curNode = 0;
  detail::FlagsCache flags;
  detail::MemFlags memFlags;
  detail::MergeRecord merge;

  // The flags stay valid over an instruction that began at `before` and
  // leaves them alone (unless it writes the register they describe).
  void Carry(std::int32_t before);
  void CarryUnless(std::uint8_t written, std::int32_t before);
  void SetFlags(std::uint8_t op, std::uint8_t reg, std::int32_t size);
  void SetMemFlags(const Emit::AddrMode& am, std::int32_t size);
  void ResetFlags();
  void DisableMerge();

  // Writing into the encoder's segment: its length so far, bytes, 16- and
  // 32-bit fields, a 4-byte field with a fixup of that kind to obj.
  CodeDef::segm_desc& Seg() const;
  std::int32_t Len() const;
  void Byte(std::int32_t b);
  void Bytes2(std::int32_t a, std::int32_t b);
  void Word(std::int32_t w);
  void Long(std::int32_t l);
  void FixupField(pcK::object_rec* obj, std::uint8_t kind);
  // The operand-size prefix of a 16-bit operation; an immediate (one byte
  // when isShort).
  void Prefix(std::int32_t size);
  void Imm(std::int32_t v, std::int32_t size, bool isShort);
  // The operand encodings take the procedure the encoder is bound to, whose
  // locals and frame the address modes name.
  void Field(const Emit::ProcCode& code, const Emit::AddrMode& am, std::int32_t d);
  void Address(const Emit::ProcCode& code, const Emit::AddrMode& am);
  void ModRM(const Emit::ProcCode& code, const Emit::AddrMode& am, std::int32_t r);
  void ModRMRegReg(std::int32_t a, std::int32_t b);
  void TableOperand(std::uint8_t reg, std::uint8_t idx, pcK::object_rec* table);
  // The instruction shapes the operations share.
  void ExtendOpcode(std::uint8_t opcode, std::int32_t dstSize, std::int32_t srcSize);
  void OneOperandReg(std::int32_t digit, std::uint8_t reg, std::int32_t size);
  void OneOperandMem(const Emit::ProcCode& code, std::int32_t digit, const Emit::AddrMode& am, std::int32_t size);
  void OneOperandConst(std::int32_t digit, std::int32_t n, std::int32_t size);
  void CallFixup(pcK::object_rec* obj);
  void FMem(const Emit::ProcCode& code, std::int32_t opcode, std::int32_t digit, const Emit::AddrMode& am);
  void FConst(std::int32_t opcode, std::int32_t digit, pcK::value_rec* value, std::int32_t size);
  void FReg(std::int32_t a, std::int32_t b);
};

// A new encoder, the output emitter of the unit's class module (NIL: none),
// made once per class.
Emit::SelfRec* InitOutput(opAttrs::UnitState* unit);

// Two address modes are equal for the encoder: registers, scale,
// displacement, local, procedure and the two lists (by identity).
bool SameAddrMode(const Emit::AddrMode& a, const Emit::AddrMode& b);

// Data objects that the instructions of emitter e refer to.  The defaults
// make one data object per distinct constant of the emitter's class
// holding its bytes (kept by the emitter when it has no class module); the
// code generator may install its own constant cache.
extern pcK::object_rec* (*RealConstObject)(Emit::SelfRec& e, pcK::value_rec* value, std::int32_t size);
extern pcK::object_rec* (*IntConstObject)(Emit::SelfRec& e, std::int32_t value, std::int32_t size);
// The 10-byte real 2^e (padded to 12 bytes).
extern pcK::object_rec* (*Pow2ConstObject)(Emit::SelfRec& emitter, std::int32_t e);
// The symbol that a type's descriptor index is taken from (kind-10 fixup).
extern pcK::object_rec* (*TypeDescSymbol)(pcK::struct_rec* type);
// The run-time word "R2A_multiCPUenv".
pcK::object_rec* MultiCpuFlag();

void Init();

}  // namespace EmitBin
