// The emitter interface: the one gate through which machine code is made.
//
// Every x86 instruction of the compiler is produced by one operation of an
// emitter, `SelfRec`.  Three emitters exist:
//   - the null emitter (an instance of SelfRec itself, made for the trial
//     rounds: SelfRec(kTrialRounds)), current during the trial rounds of
//     instruction selection: it discards everything and only keeps the
//     per-node counters below; each procedure's generation owns one;
//   - the binary encoder (EmitBin::SelfBinRec), which writes machine code;
//   - the assembler-text emitter (EmitGAS::SelfAsmRec), which writes GNU
//     assembler text.
// One of the last two is the output emitter of a class, made for the class
// when its generation begins and handed to the generation of each of its
// procedures, and is current in the final round of every procedure.  Which one is in use is the
// procedure's own state: its generation context holds the emitter, and the
// checked procedures below are given it.
//
// Operands are given in Intel order, destination first.  Register codes
// are the x86 encoding numbers (EAX 0 .. EDI 7; at size 1, 0-3 are AL..BL
// and 4-7 AH..BH); 0x10 means no register.  Size 8 is the pair EDX:EAX,
// named by register 0.  x87 real memory operands have sizes 4, 8 and 10
// (12 also names the 10-byte real in a 12-byte slot); x87 integer memory
// operands 2, 4 and 8.
//
// The emitters are bound to the procedure being emitted (ProcCode: its
// locals, frame register and displacement, pending pushes, x87 depth, the
// trap usage and trap jumps, the node layout).  The module owns the trap
// routines and the checked instruction procedures (Gen...), which validate
// register operands, pick the cheapest instruction form and then call the
// emitter they are given.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/Heap.h"

namespace Emit {

// ---------------------------------------------------------------------------
// Codes

enum : std::uint8_t {
  EAX = 0, ECX = 1, EDX = 2, EBX = 3, ESP = 4, EBP = 5, ESI = 6, EDI = 7,
  AL = 0, CL = 1, DL = 2, BL = 3, AH = 4, CH = 5, DH = 6, BH = 7,
  kNoReg = 0x10,
  kLostReg = 4,  // in a placement: the register was taken away in a repeated round
};

// Condition codes: the x86 codes 0-15, plus the unconditional jump.
enum : std::uint8_t {
  cc_o = 0, cc_no = 1, cc_b = 2, cc_ae = 3, cc_e = 4, cc_ne = 5, cc_be = 6, cc_a = 7,
  cc_s = 8, cc_ns = 9, cc_p = 10, cc_np = 11, cc_l = 12, cc_ge = 13, cc_le = 14, cc_g = 15,
  cc_jmp = 0x7E,   // unconditional
  cc_none = 0x7F,  // no jump
};

// ALU operations: the x86 group-1 digit, then the bit tests and imul.
enum : std::uint8_t {
  op_add = 0, op_or = 1, op_adc = 2, op_sbb = 3, op_and = 4, op_sub = 5, op_xor = 6, op_cmp = 7,
  op_bt = 8, op_bts = 9, op_btr = 10, op_imul = 0xFF,
};

// Shift operations: the group-2 digit.
enum : std::uint8_t { sh_rol = 0, sh_ror = 1, sh_rcl = 2, sh_rcr = 3, sh_shl = 4, sh_shr = 5, sh_sar = 7 };

// Unary operations: the digits of the FE/FF and F6/F7 groups.
enum : std::uint8_t { un_inc = 0, un_dec = 1, un_not = 2, un_neg = 3 };

// x87 arithmetic: the digit of opcode D8.  In every form op keeps its
// meaning: fsub is "destination - source", fsubr "source - destination".
enum : std::uint8_t { f_add = 0, f_mul = 1, f_sub = 4, f_subr = 5, f_div = 6, f_divr = 7 };

// x87 operations without operand: the second byte of the D9 instruction.
enum : std::uint8_t {
  fx_fxch1 = 0xC9, fx_fchs = 0xE0, fx_fabs = 0xE1, fx_fld1 = 0xE8, fx_fldl2e = 0xEA,
  fx_fldpi = 0xEB, fx_fldlg2 = 0xEC, fx_fldln2 = 0xED, fx_fldz = 0xEE, fx_f2xm1 = 0xF0,
  fx_fyl2x = 0xF1, fx_fptan = 0xF2, fx_fpatan = 0xF3, fx_fprem1 = 0xF5, fx_fprem = 0xF8,
  fx_fsqrt = 0xFA, fx_frndint = 0xFC, fx_fscale = 0xFD, fx_fsin = 0xFE, fx_fcos = 0xFF,
};

// Trap kinds.  Kinds 1 and 3 have no run-time routine.
enum : std::uint8_t { trap_nil = 0, trap_index = 2, trap_div = 4, trap_overflow = 5, kTrapKinds = 6 };

// Scale of an address mode, already in SIB position.
enum : std::uint16_t { scale1 = 0x00, scale2 = 0x40, scale4 = 0x80, scale8 = 0xC0 };

// The opposite condition: bit 0 flipped.  Not for cc_jmp.
std::uint8_t InverseCond(std::uint8_t cc);

// ---------------------------------------------------------------------------
// Operand records

// A register operand that may hold a variable.
struct RegPlacement {
  std::int32_t var = -1;        // variable number, -1 for a temporary
  std::uint8_t reg = kNoReg;    // register code; 4 = lost (see above)
};

// More locals whose addresses an address mode adds.
struct OffsRec : nc::Managed {
  std::int32_t local = -1;
  OffsRec* next = nullptr;
};

// More procedures whose addresses an address mode adds.
struct ProcRec : nc::Managed {
  std::int16_t proc = -1;
  ProcRec* next = nullptr;
};

// One memory operand, or one address (base + index*scale + offset + the
// addresses of the locals and procedures named).  A default-constructed
// mode is the cleared one.  A local outside the current frame (a static)
// adds its symbol through a fixup; the procedure's own local adds its
// frame offset, the frame displacement and, with an ESP frame, the pending
// push count.  Modes used as an address ("...Addr" operations) have no
// base and no index.
struct AddrMode {
  RegPlacement base;
  RegPlacement index;
  std::uint16_t scale = scale1;
  std::int32_t offset = 0;
  std::int32_t local = -1;
  OffsRec* locals = nullptr;      // further locals (only with local set)
  std::int16_t proc = -1;
  ProcRec* procs = nullptr;       // further procedures
  // x86 rules only: the locals a memory operand may touch (the read set of
  // a load's triad, the write set of a store's).
  BitVect::BitVect localSet = nullptr;

  std::uint8_t Base() const { return base.reg; }
  std::uint8_t Index() const { return index.reg; }
};

// ---------------------------------------------------------------------------
// Trap bookkeeping

// How the procedure being emitted uses one trap kind.
struct TrapKindUse {
  bool used = false;             // a trap jump of this kind was emitted
  std::int32_t stubOffset = 0;   // offset of the kind's stub in the stub segment
};

// One conditional jump to a trap stub.
struct TrapJump : nc::Managed {
  std::uint8_t kind = 0;
  std::int32_t node = 0;         // flow-graph node whose segment holds the jump
  std::int32_t offset = 0;       // offset of the jump in that segment
  bool isLong = true;            // 6-byte form (0F 80+cc rel32), else 70+cc rel8
  std::uint8_t cond = 0;         // condition under which the stub is reached
  TrapJump* next = nullptr;
};

// ---------------------------------------------------------------------------
// The procedure being emitted

// The emission state of one procedure, which the x86 rules and the
// emitters share while its code is made: the procedure itself (its locals
// with their frame offsets), the frame register and displacement, the bytes
// pushed in the node, the x87 depth, the trap kinds used with the trap
// jumps made, and the layout of its nodes.  It belongs to the procedure's
// generation context; the back end binds the emitters to it (BindProc) for
// the procedure's generation.
struct ProcCode {
  const ir::Proc* proc = nullptr;   // whose locals the address modes name
  std::uint8_t frameReg = ESP;      // 4 (ESP) or 5 (EBP)
  std::int32_t frameDisp = 0;       // frame register to the return-address slot
  std::int32_t pendingPush = 0;     // bytes pushed since the node began
  std::int32_t x87Depth = 0;        // values on the x87 stack
  std::array<TrapKindUse, kTrapKinds> trapUse{};
  TrapJump* trapJumps = nullptr;    // newest first
  LinkProc::LayoutState layout;     // node records and layout order

  // Local l of the procedure (index-checked).
  const ir::LocalType& Local(std::int32_t l) const;
};

// ---------------------------------------------------------------------------
// The emitter

class SelfRec : public nc::Managed {
public:
  SelfRec() = default;
  // The null emitter of a procedure's trial rounds.
  struct TrialRounds {};
  explicit SelfRec(TrialRounds) : trial(true) {}
  // Whether this is a null emitter of the trial rounds (which not even the
  // checked procedures check).
  bool Trial() const { return trial; }
  // The procedure the emitter is bound to; an internal failure when none is.
  ProcCode& Code() const;
  ProcCode* code = nullptr;
  // The unit whose class's code the output emitter writes, given when it is
  // made (NIL: none, as in the emitters' own tests), and its class module
  // (NIL: none).  The emitter notes in the unit that floating-point code
  // was emitted and places constants in the unit's data.
  opAttrs::UnitState* unit = nullptr;
  pcK::object_rec* module = nullptr;
  // The data objects of constants that instructions referred to while no
  // class module was given (the emitters' own tests), one per distinct
  // contents, kept by their bytes.
  std::map<std::vector<std::uint8_t>, pcK::object_rec*> constants;

  // Per-class set-up of the shared state; no emitter overrides it.
  virtual void Init();
  // After the procedure's layout: writes the final form of every trap jump.
  virtual void FixTrapJumps();
  // Sizes the trap jumps of the node at that layout position; TRUE when a
  // form changed.
  virtual bool SizeTrapJumps(std::int32_t position);
  // Forgets the trap usage and trap jumps of the procedure; not overridden.
  virtual void ClearTrapUsage();
  // jcc (jmp for cc_jmp) to a label; text emitter only.
  virtual void JccLabel(std::uint8_t cc, std::int32_t label);
  // The jump ending a flow-graph node, with the layout's displacement;
  // binary encoder only.
  virtual void JccNode(std::uint8_t cc, std::int32_t disp, bool isLong);
  // Text emitter only: a 32-bit jump-table entry holding label's address;
  // a new label defined at the start of the emitter's segment; a label
  // defined at the current end of the segment; a new label number.
  virtual void JumpTableEntry(std::int32_t label);
  virtual void NewLabelHere(std::int32_t& label);
  virtual void PlaceLabel(std::int32_t label);
  virtual void NewLabel(std::int32_t& label);
  // Hooks of the prologue; no emitter does anything.
  virtual void EndPrologue();
  virtual void BeginPrologue();
  // Hook at the start of a procedure's layout; no emitter does anything.
  virtual void BeginProcCode();
  // After a call: records a class context for the return address.
  virtual void RecordClassContext(std::int32_t depth, ir::Triade* t);
  // The operations every output emitter gives (Emit_ops.def).
#define NC_EMIT_OP(result, name, parameters) virtual result name parameters;
#include "natcomp/emit/Emit_ops.def"
#undef NC_EMIT_OP

private:
  bool trial = false;
};
inline constexpr SelfRec::TrialRounds kTrialRounds{};

// ---------------------------------------------------------------------------
// Shared state (process-wide; one compilation at a time)

// The run-time routine each trap kind calls, -1 none.
extern std::array<std::int32_t, kTrapKinds> trapRoutines;

// Binds the procedure's null emitter and its output emitter (each NIL:
// none) to the procedure being emitted; UnbindProc forgets their binding to
// code (when the procedure goes).
void BindProc(ProcCode& code, SelfRec* trial, SelfRec* output);
void UnbindProc(const ProcCode& code, SelfRec* trial, SelfRec* output);
// Sets the run-time routine of each trap kind (per class; SelfRec::Init).
void InitTrapRoutines();

// Records a trap jump of the procedure being emitted (called by an output
// emitter's TrapIf with its procedure's code).
void NewTrapJump(ProcCode& code, std::uint8_t kind, std::int32_t node, std::int32_t offset, std::uint8_t cc);
// SetPos of emitter e.
void GenSetPos(SelfRec& e, const xiEnv::TPOS& pos);
// Emits the position of t, or one of its constant operands; TRUE when one
// was emitted.
bool GenTriadePos(SelfRec& e, ir::Triade* t);
void SetTriadePos(SelfRec& e, ir::Triade* t);

// ---------------------------------------------------------------------------
// Checked instruction procedures (every failed check is an internal error)

// Forwarders.
void GenAddImm(SelfRec& e, std::uint8_t reg, std::int32_t imm, std::int32_t size);
void GenAddReg(SelfRec& e, std::uint8_t dst, std::uint8_t src, std::int32_t size);
void GenAndImm(SelfRec& e, std::uint8_t reg, std::int32_t imm, std::int32_t size);
void GenSubImm(SelfRec& e, std::uint8_t reg, std::int32_t imm, std::int32_t size);
void GenSubMem(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t size);
void GenSubReg(SelfRec& e, std::uint8_t dst, std::uint8_t src, std::int32_t size);
void GenCmpImm(SelfRec& e, std::uint8_t reg, std::int32_t imm, std::int32_t size);
void GenCmpAddr(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t size);
void GenCmpMem(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t size);
void GenCmpReg(SelfRec& e, std::uint8_t r1, std::uint8_t r2, std::int32_t size);
void GenCmpMemImm(SelfRec& e, const AddrMode& addr, std::int32_t imm, std::int32_t size);
void GenCmpMemAddr(SelfRec& e, const AddrMode& addr, const AddrMode& addr2, std::int32_t size);
void GenCmpMemReg(SelfRec& e, const AddrMode& addr, std::uint8_t reg, std::int32_t size);
void GenTestImm(SelfRec& e, std::uint8_t reg, std::int32_t imm, std::int32_t size);
void GenTestReg(SelfRec& e, std::uint8_t r1, std::uint8_t r2, std::int32_t size);
void GenTestZero(SelfRec& e, std::uint8_t reg, std::int32_t size);
void GenTestZeroMem(SelfRec& e, const AddrMode& addr, std::int32_t size);
void GenTestTable(SelfRec& e, std::uint8_t idx, std::uint8_t reg, std::int32_t size);
void GenShrImm(SelfRec& e, std::uint8_t reg, std::int32_t count, std::int32_t size);
void GenLoadAddr(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t size);
void GenStoreReg(SelfRec& e, const AddrMode& addr, std::uint8_t reg, std::int32_t size);
void GenXchgMem(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t size);
void GenXchgReg(SelfRec& e, std::uint8_t r1, std::uint8_t r2, std::int32_t size);
void GenSetcc(SelfRec& e, std::uint8_t reg, std::uint8_t cc);
void GenPushReg(SelfRec& e, std::uint8_t reg);
void GenPop(SelfRec& e, std::uint8_t reg);
void GenCallReg(SelfRec& e, std::uint8_t reg);
void GenJmpTable(SelfRec& e, std::uint8_t reg, std::int32_t disp, std::int32_t label);
void GenLockCmpxchg(SelfRec& e, const AddrMode& addr, std::uint8_t reg, std::int32_t size, bool lock, bool generic);
void GenLoadTable(SelfRec& e, ir::Triade* t, std::uint8_t reg, std::uint8_t idx);
void GenInc(SelfRec& e, std::uint8_t reg, std::int32_t size);
void GenDec(SelfRec& e, std::uint8_t reg, std::int32_t size);

// Triad-driven ALU operations (then the triad's overflow check).
void GenBinOpImm(SelfRec& e, ir::Triade* t, std::uint8_t reg, std::int32_t imm);
void GenBinOpReg(SelfRec& e, ir::Triade* t, std::uint8_t dst, std::uint8_t src);
void GenBinOpMem(SelfRec& e, ir::Triade* t, std::uint8_t reg, const AddrMode& addr);
void GenBinOpAddr(SelfRec& e, ir::Triade* t, std::uint8_t reg, const AddrMode& addr);
void GenBinOpMemImm(SelfRec& e, ir::Triade* t, const AddrMode& addr, std::int32_t imm);
void GenBinOpMemAddr(SelfRec& e, ir::Triade* t, const AddrMode& addr, const AddrMode& addr2);
void GenBinOpMemReg(SelfRec& e, ir::Triade* t, const AddrMode& addr, std::uint8_t reg);
// Triad-driven shifts.
void GenShiftImm(SelfRec& e, ir::Triade* t, std::uint8_t reg, std::int32_t count, std::int32_t size);
void GenShiftCL(SelfRec& e, ir::Triade* t, std::uint8_t reg, std::int32_t size);
void GenShiftMemImm(SelfRec& e, ir::Triade* t, const AddrMode& addr, std::int32_t count, std::int32_t size);

void GenLea(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t size);
void GenLoadConst(SelfRec& e, std::uint8_t reg, std::int32_t n, std::int32_t size);
void GenMoveRR(SelfRec& e, std::uint8_t dst, std::uint8_t src, std::int32_t size);
void GenLoadZeroExt(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t size);
void GenLoadSignExt(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t dstSize, std::int32_t srcSize);
void GenLoadZeroExtByAnd(SelfRec& e, std::uint8_t reg, const AddrMode& addr, std::int32_t dstSize, std::int32_t srcSize);
void GenSignExtendReg(SelfRec& e, std::uint8_t dst, std::uint8_t src, std::int32_t dstSize, std::int32_t srcSize);
void GenZeroExtendReg(SelfRec& e, std::uint8_t dst, std::uint8_t src, std::int32_t dstSize, std::int32_t srcSize);
void GenUnaryReg(SelfRec& e, ir::Triade* t, std::uint8_t reg);
void GenUnaryMem(SelfRec& e, ir::Triade* t, const AddrMode& addr);
void GenSetBitOp(SelfRec& e, ir::Triade* t, std::uint8_t dst, std::uint8_t src, std::uint8_t idx);
void GenSetBitOpMem(SelfRec& e, ir::Triade* t, const AddrMode& addr, std::uint8_t idx, std::uint8_t tmp);
void GenStoreRealConst(SelfRec& e, const AddrMode& addr, pcK::value_rec* value, std::uint8_t tmp, std::int32_t size);
void GenLoadRealConst(SelfRec& e, std::uint8_t lo, std::uint8_t hi, pcK::value_rec* value, std::int32_t size);
void GenPushRealConst(SelfRec& e, pcK::value_rec* value, std::int32_t size);
void GenOverflowCheck(SelfRec& e, ir::Triade* t);
void GenTrapOverflow(SelfRec& e, const xiEnv::TPOS& pos);
// Zero-fills the ECX bytes at EDI exactly (EAX := 0; ECX and EDI consumed).
void GenBlockClearRegs(SelfRec& e);

std::int32_t GetImmValue(ir::Param* operand, std::int32_t size);
std::uint8_t BinOpOfTriade(std::uint8_t opcode);
std::uint8_t ShiftOpOfTriade(std::uint8_t opcode);
bool PreferShortForms();

// ---------------------------------------------------------------------------
// x87 sequences

// Whether a real constant has an x87 load instruction of its own: +0.0
// (fldz) and 1.0 (fld1).  -0.0 is not +0.0, and fldpi loads pi to the x87's
// own precision, which no constant of the program equals; both are loaded
// from data.  The selector's constant-leaf test asks the same question, so
// that a constant it prices as a dedicated load is loaded with one.
bool IsX87Constant(double v);
void GenFLoadConst(SelfRec& e, pcK::value_rec* value, std::int32_t size);
void GenFArithConst(SelfRec& e, std::uint8_t op, pcK::value_rec* value, std::int32_t size);
void GenFArithSt(SelfRec& e, std::uint8_t op, std::int32_t i);
void GenFArithPop(SelfRec& e, std::uint8_t op, std::int32_t i);
void GenFLoad(SelfRec& e, const AddrMode& addr, std::int32_t size, bool noMerge);
void GenFloatToInt(SelfRec& e, bool isUnsigned, std::int32_t size);
void GenFAbs(SelfRec& e);
void GenFNeg(SelfRec& e);
void GenFXCH(SelfRec& e);
void GenFExp(SelfRec& e);
void GenFPremLoop(SelfRec& e, bool nearest);
void GenReduce2Pi(SelfRec& e);
void GenFTrig(SelfRec& e, std::uint8_t b);
void GenFCondToFlags(SelfRec& e, std::uint8_t mask, std::uint8_t& cc);
std::int32_t SmallestRealSize(double v, std::int32_t size);
bool PreferSahf();
bool UseSahf(std::uint8_t mask, std::uint8_t cc);

// ---------------------------------------------------------------------------
// Division and multiplication

void GenDivConst(SelfRec& e, ir::Triade* t, std::int32_t n);
void GenDivMem(SelfRec& e, ir::Triade* t, const AddrMode& addr);
void GenDivReg(SelfRec& e, ir::Triade* t, std::uint8_t reg);
void GenDivSignFix(SelfRec& e, std::int32_t size);
void GenMulConst(SelfRec& e, ir::Triade* t, std::int32_t n);
void GenMulMem(SelfRec& e, ir::Triade* t, const AddrMode& addr);
void GenMulReg(SelfRec& e, ir::Triade* t, std::uint8_t reg);
void GenImulMemImm(SelfRec& e, ir::Triade* t, std::uint8_t reg, const AddrMode& addr, std::int32_t imm);
void GenImulRegImm(SelfRec& e, ir::Triade* t, std::uint8_t dst, std::uint8_t src, std::int32_t imm);

// Module initialiser.
void Init();

}  // namespace Emit
