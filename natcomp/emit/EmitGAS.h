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

class SelfAsmRec : public Emit::SelfRec {
public:
  void FloatToIntTrunc(std::int32_t size) override;
  void FStswAX() override;
  void FIcompMem(const Emit::AddrMode& addr, std::int32_t size) override;
  void FCompSt(std::int32_t i) override;
  void FCompMem(const Emit::AddrMode& addr, std::int32_t size) override;
  void FCompConst(pcK::value_rec* value, std::int32_t size) override;
  void FCompp() override;
  void FOp(std::uint8_t b) override;
  void FArithConst(std::uint8_t op, pcK::value_rec* value, std::int32_t size) override;
  void FIArithMem(std::uint8_t op, const Emit::AddrMode& addr, std::int32_t size) override;
  void FArithMem(std::uint8_t op, const Emit::AddrMode& addr, std::int32_t size) override;
  void FArithSt(std::uint8_t op, std::int32_t i) override;
  void FArithToSt(std::uint8_t op, std::int32_t i) override;
  void FArithPop(std::uint8_t op, std::int32_t i) override;
  void FStSt(std::int32_t i) override;
  void FLdSt(std::int32_t i) override;
  void FStpSt(std::int32_t i) override;
  void FStMem(const Emit::AddrMode& addr, std::int32_t size) override;
  void FStpMem(const Emit::AddrMode& addr, std::int32_t size) override;
  void FIldMem(const Emit::AddrMode& addr, std::int32_t size) override;
  void FLdConst(pcK::value_rec* value, std::int32_t size) override;
  void FLdPow2(std::int32_t e) override;
  void FLdMem(const Emit::AddrMode& addr, std::int32_t size, bool noMerge) override;
  void GenTrapStubs() override;
  void LockCmpxchg(const Emit::AddrMode& addr, std::uint8_t reg, std::int32_t size, bool lock,
                   bool generic) override;
  void TrapIf(std::uint8_t cc, std::uint8_t kind, const xiEnv::TPOS& pos) override;
  void CallStd(std::int32_t n) override;
  void TestTable(std::uint8_t reg, std::uint8_t idx, pcK::object_rec* table, std::int32_t size) override;
  void BinOpTable(std::uint8_t op, std::uint8_t reg, std::uint8_t idx, pcK::object_rec* table,
                  std::int32_t size) override;
  void LoadTable(std::uint8_t reg, std::uint8_t idx, pcK::object_rec* table, std::int32_t size) override;
  void JmpTable(std::uint8_t reg, std::int32_t disp, std::int32_t label) override;
  void Ret(std::int32_t n) override;
  void JmpDirect(const Emit::AddrMode& addr) override;
  void CallDirect(const Emit::AddrMode& addr) override;
  void CallImm() override;
  void CallReg(std::uint8_t reg) override;
  void CallMem(const Emit::AddrMode& addr) override;
  void JccLabel(std::uint8_t cc, std::int32_t label) override;
  void JccRel(std::uint8_t cc, std::int32_t disp, bool isLong) override;
  std::int32_t JccForward(std::uint8_t cc) override;
  void PlaceForward(std::int32_t jump) override;
  void Sahf() override;
  void Movsb() override;
  void RepMovsb() override;
  void Movsw() override;
  void Movsd() override;
  void RepStosd() override;
  void RepMovsd() override;
  void RepStosb() override;
  void Cwd(std::int32_t size) override;
  void Cbw() override;
  void ShiftMemImm(std::uint8_t op, const Emit::AddrMode& addr, std::int32_t count, std::int32_t size) override;
  void ShiftImm(std::uint8_t op, std::uint8_t reg, std::int32_t count, std::int32_t size) override;
  void ShiftCL(std::uint8_t op, std::uint8_t reg, std::int32_t size) override;
  void SetccMem(const Emit::AddrMode& addr, std::uint8_t cc) override;
  void SetccReg(std::uint8_t reg, std::uint8_t cc) override;
  void UnaryMem(std::uint8_t op, const Emit::AddrMode& addr, std::int32_t size) override;
  void UnaryReg(std::uint8_t op, std::uint8_t reg, std::int32_t size) override;
  void MovzxReg(std::uint8_t dst, std::uint8_t src, std::int32_t dstSize, std::int32_t srcSize) override;
  void MovzxMem(std::uint8_t dst, const Emit::AddrMode& addr, std::int32_t dstSize, std::int32_t srcSize) override;
  void MovsxReg(std::uint8_t dst, std::uint8_t src, std::int32_t dstSize, std::int32_t srcSize) override;
  void MovsxMem(std::uint8_t dst, const Emit::AddrMode& addr, std::int32_t dstSize, std::int32_t srcSize) override;
  void Lea(std::uint8_t reg, const Emit::AddrMode& addr) override;
  void TestMemImm(const Emit::AddrMode& addr, std::int32_t imm, std::int32_t size) override;
  void TestImm(std::uint8_t reg, std::int32_t imm, std::int32_t size) override;
  void TestReg(std::uint8_t r1, std::uint8_t r2, std::int32_t size) override;
  void ImulMemImm(std::uint8_t reg, const Emit::AddrMode& addr, std::int32_t imm, std::int32_t size) override;
  void ImulRegImm(std::uint8_t dst, std::uint8_t src, std::int32_t imm, std::int32_t size) override;
  void MulConst(std::int32_t n, std::int32_t size, bool isSigned) override;
  void MulMem(const Emit::AddrMode& addr, std::int32_t size, bool isSigned) override;
  void MulReg(std::uint8_t reg, std::int32_t size, bool isSigned) override;
  void DivConst(std::int32_t n, std::int32_t size, bool isSigned) override;
  void DivMem(const Emit::AddrMode& addr, std::int32_t size, bool isSigned) override;
  void DivReg(std::uint8_t reg, std::int32_t size, bool isSigned) override;
  void BinOpMemAddr(std::uint8_t op, const Emit::AddrMode& addr, const Emit::AddrMode& addr2,
                    std::int32_t size) override;
  void BinOpMemImm(std::uint8_t op, const Emit::AddrMode& addr, std::int32_t imm, std::int32_t size) override;
  void BinOpMemReg(std::uint8_t op, const Emit::AddrMode& addr, std::uint8_t reg, std::int32_t size) override;
  void BinOpAddr(std::uint8_t op, std::uint8_t reg, const Emit::AddrMode& addr, std::int32_t size) override;
  void BinOpImm(std::uint8_t op, std::uint8_t reg, std::int32_t imm, std::int32_t size) override;
  void BinOpMem(std::uint8_t op, std::uint8_t reg, const Emit::AddrMode& addr, std::int32_t size) override;
  void BinOpReg(std::uint8_t op, std::uint8_t dst, std::uint8_t src, std::int32_t size) override;
  void PopReg(std::uint8_t reg) override;
  void PushTypeDescIndex(pcK::struct_rec* type) override;
  void PushAddr(const Emit::AddrMode& addr) override;
  void PushImm(std::int32_t imm, std::int32_t size) override;
  void PushMem(const Emit::AddrMode& addr) override;
  void PushReg(std::uint8_t reg) override;
  void XchgMem(std::uint8_t reg, const Emit::AddrMode& addr, std::int32_t size) override;
  void XchgReg(std::uint8_t r1, std::uint8_t r2, std::int32_t size) override;
  void StoreAddr(const Emit::AddrMode& addr, const Emit::AddrMode& addr2, std::int32_t size) override;
  void StoreImm(const Emit::AddrMode& addr, std::int32_t imm, std::int32_t size) override;
  void StoreReg(const Emit::AddrMode& addr, std::uint8_t reg, std::int32_t size) override;
  void LoadAddr(std::uint8_t reg, const Emit::AddrMode& addr, std::int32_t size) override;
  void LoadImm(std::uint8_t reg, std::int32_t imm, std::int32_t size) override;
  void LoadMem(std::uint8_t reg, const Emit::AddrMode& addr, std::int32_t size) override;
  void MoveReg(std::uint8_t dst, std::uint8_t src, std::int32_t size) override;
  void JumpTableEntry(std::int32_t label) override;
  void NewLabelHere(std::int32_t& label) override;
  void PlaceLabel(std::int32_t label) override;
  void NewLabel(std::int32_t& label) override;
  void ForgetFlags() override;
  void ForgetFlags2() override;
  void SetPos(const xiEnv::TPOS& pos) override;
  bool IsSegmentEmpty(std::int32_t node, CodeDef::segm_desc* seg) override;
  void SelectSegment(std::int32_t node, CodeDef::segm_desc* seg) override;
  void BeginNode(std::int32_t node, CodeDef::segm_desc* seg) override;
};

// Makes a new text emitter the output emitter of the class and restarts
// the label numbering; the label prefix is ".L" when DOTPREFIXEDLABELS is
// on, else "L".
void InitOutput();

// Ends the line being built: appends it to the current segment.
void Enter();

// Whether the selection round in progress will be repeated (the register
// state's redo flag).  Installed by the register state; while none is
// installed no round counts as repeated.
extern bool (*RedoPending)();

// The push of a type-descriptor index names it CodeDef::kTdIndexPrefix and
// the type object's symbol, as the object module's data lines do.

void Init();

}  // namespace EmitGAS
