#include "natcomp/emit/EmitGAS.h"

#include <array>
#include <cstring>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace EmitGAS {

namespace {

using Emit::AddrMode;

// The text of one class module as it is written: the line being built,
// the segment it goes to, the label numbering, the flags cache and the
// binary positions of the segment's instructions, with the procedures that
// build lines from them.  The output emitter of the class holds it.
class TextWriter {
protected:
  explicit TextWriter(const char* prefix) : labelPrefix(prefix) {}
  virtual ~TextWriter() = default;

  static constexpr std::size_t kLinePlaces = 1024;
  static constexpr std::size_t kNamePlaces = 1024;
  static constexpr std::uint8_t kNoCacheReg = 0x7F;
  static constexpr std::int32_t kNoCacheLine = 0x3FFFFFFF;
  // Unary operations are cached apart from the ALU digits they share.
  static constexpr std::int32_t kUnaryBase = 0x100;

  // ---------------------------------------------------------------------------
  // The state of one class module's text

  std::array<char, kLinePlaces> line{};
  std::size_t lineLength = 0;
  CodeDef::segm_desc* segment = nullptr;
  const char* labelPrefix = "L";
  std::int32_t labelCounter = 0;

  // Local numeric labels ("1:" ... "1f"/"1b") of jumps inside sequences; 0
  // is left to the inline trap, which defines its label right after use.
  std::int32_t localLabels = 1;

  // The line count alone would let an entry of another segment match when
  // the two segments happen to hold as many lines; the segment is kept too.
  struct FlagCache {
    std::int32_t op = 0;
    std::uint8_t reg = kNoCacheReg;
    std::uint8_t size = 0;
    std::int32_t lines = kNoCacheLine;
    const CodeDef::segm_desc* segment = nullptr;
  } flags;

  // The memory operand whose value the flags describe as far as ZF goes:
  // written by the arithmetic or logic on the line before `lines`.
  struct MemFlagCache {
    AddrMode am;
    std::int32_t size = 0;
    std::int32_t lines = kNoCacheLine;
    const CodeDef::segm_desc* segment = nullptr;
  } memFlags;

  // Where the binary encoder would put the code of the emitter's segment: the
  // offset the next instruction starts at, the first line and offset of
  // every instruction so far, and the jumps whose targets lie ahead.
  struct Start {
    std::int32_t line;
    std::int32_t offset;
  };
  struct Ahead {
    std::int32_t label;
    std::int32_t remaining;
  };
  std::int32_t binOffset = 0;
  std::vector<Start> starts;
  std::vector<Ahead> ahead;

  // ---------------------------------------------------------------------------
  // Building lines

  void Put(char c) {
    NC_ASSERT_CODE(lineLength + 1 < kLinePlaces, nc::kAssertBackEnd);
    line[lineLength++] = c;
  }

  void Put(std::string_view text) {
    for (char c : text) Put(c);
  }

  // The number rule: decimal with a minus sign; the smallest integer in hex.
  void PutNum(std::int64_t n) {
    if (n == INT32_MIN) {
      Put("0x80000000");
      return;
    }
    if (n < 0) {
      Put('-');
      n = -n;
    }
    char digits[24];
    int k = 0;
    do {
      digits[k++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    while (k > 0) Put(digits[--k]);
  }

  std::int32_t SegLines() { return nc::Nil(segment)->length; }

  void PutLabel(std::int32_t n) {
    Put(labelPrefix);
    PutNum(n);
  }

  // ---------------------------------------------------------------------------
  // Names

  static constexpr const char* kRegs[3][8] = {
      {"%al", "%cl", "%dl", "%bl", "%ah", "%ch", "%dh", "%bh"},
      {"%ax", "%cx", "%dx", "%bx", "%sp", "%bp", "%si", "%di"},
      {"%eax", "%ecx", "%edx", "%ebx", "%esp", "%ebp", "%esi", "%edi"},
  };

  void PutReg(std::uint8_t r, std::int32_t size) {
    int row = size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : -1;
    NC_ASSERT_CODE(row >= 0 && r < 8, nc::kAssertBackEnd);
    Put(kRegs[row][r]);
  }

  const char* Sfx(std::int32_t size) {
    switch (size) {
      case 1: return "b";
      case 2: return "w";
      case 4: return "l";
      case 8: return "q";
      default: NC_FAIL(nc::kNoBranch);
    }
  }

  // Starts an instruction line: the mnemonic with its operand-size suffix
  // and the tab before the operands.
  void Mnemonic(std::string_view name, std::int32_t size) {
    Put(name);
    Put(Sfx(size));
    Put('\t');
  }

  const char* FSfx(std::int32_t size) {
    switch (size) {
      case 4: return "s";
      case 8: return "l";
      case 10:
      case 12: return "t";
      default: NC_FAIL(nc::kNoBranch);
    }
  }

  // The suffix of an x87 integer memory operand: "s" 16, "l" 32, "ll" 64 bits.
  const char* FISfx(std::int32_t size, bool with64) {
    switch (size) {
      case 2: return "s";
      case 4: return "l";
      case 8:
        if (with64) return "ll";
        [[fallthrough]];
      default: NC_FAIL(nc::kNoBranch);
    }
  }

  const char* AluName(std::uint8_t op) {
    switch (op) {
      case 0: return "\tadd";
      case 1: return "\tor";
      case 2: return "\tadc";
      case 3: return "\tsbb";
      case 4: return "\tand";
      case 5: return "\tsub";
      case 6: return "\txor";
      case 7: return "\tcmp";
      case 8: return "\tbt";
      case 9: return "\tbts";
      case 10: return "\tbtr";
      case 0xFF: return "\timul";
      default: NC_FAIL(nc::kNoBranch);
    }
  }

  const char* ShiftName(std::uint8_t op) {
    switch (op) {
      case 0: return "\trol";
      case 1: return "\tror";
      case 4: return "\tshl";
      case 5: return "\tshr";
      case 7: return "\tsar";
      default: NC_FAIL(nc::kNoBranch);
    }
  }

  const char* UnaryName(std::uint8_t op) {
    switch (op) {
      case 0: return "\tinc";
      case 1: return "\tdec";
      case 2: return "\tnot";
      case 3: return "\tneg";
      default: NC_FAIL(nc::kNoBranch);
    }
  }

  static constexpr const char* kJumps[16] = {
      "\tjo\t", "\tjno\t", "\tjb\t", "\tjnc\t", "\tje\t", "\tjne\t", "\tjbe\t", "\tja\t",
      "\tjs\t", "\tjns\t", "\tjpe\t", "\tjpo\t", "\tjl\t", "\tjge\t", "\tjle\t", "\tjg\t"};

  const char* JumpName(std::uint8_t cc) {
    if (cc == Emit::cc_jmp) return "\tjmp\t";
    NC_ASSERT_CODE(cc < 16, nc::kNoBranch);
    return kJumps[cc];
  }

  // setcc only exists for a byte operand and takes no size suffix.
  static constexpr const char* kSets[16] = {
      "\tseto", "\tsetno", "\tsetb", "\tsetnc", "\tsete", "\tsetne", "\tsetbe", "\tseta",
      "\tsets", "\tsetns", "\tsetpe", "\tsetpo", "\tsetl", "\tsetge", "\tsetle", "\tsetg"};

  const char* SetName(std::uint8_t cc) {
    NC_ASSERT_CODE(cc < 16, nc::kNoBranch);
    return kSets[cc];
  }

  const char* FArithName(std::uint8_t op) {
    switch (op) {
      case 0: return "\tfadd";
      case 1: return "\tfmul";
      case 4: return "\tfsub";
      case 5: return "\tfsubr";
      case 6: return "\tfdiv";
      case 7: return "\tfdivr";
      default: NC_FAIL(nc::kNoBranch);
    }
  }

  // The GNU assembler encodes "fsub %st, %st(i)" as the operation that
  // computes ST(0) - ST(i) into ST(i) (and likewise fsubr, fdiv, fdivr),
  // the reverse of the Intel meaning.  The forms that write ST(i) therefore
  // name the reversed mnemonic, so that ST(i) := ST(i) op ST(0) as the
  // binary encoder computes.
  const char* FArithToName(std::uint8_t op) {
    switch (op) {
      case 4: return FArithName(5);
      case 5: return FArithName(4);
      case 6: return FArithName(7);
      case 7: return FArithName(6);
      default: return FArithName(op);
    }
  }

  const char* FIArithName(std::uint8_t op) {
    switch (op) {
      case 0: return "\tfiadd";
      case 1: return "\tfimul";
      case 4: return "\tfisub";
      case 5: return "\tfisubr";
      case 6: return "\tfidiv";
      case 7: return "\tfidivr";
      default: NC_FAIL(nc::kNoBranch);
    }
  }

  const char* FOpName(std::uint8_t b) {
    switch (b) {
      case 0xC9: return "\tfxch";
      case 0xE0: return "\tfchs";
      case 0xE1: return "\tfabs";
      case 0xE8: return "\tfld1";
      case 0xEA: return "\tfldl2e";
      case 0xEB: return "\tfldpi";
      case 0xEC: return "\tfldlg2";
      case 0xED: return "\tfldln2";
      case 0xEE: return "\tfldz";
      case 0xF0: return "\tf2xm1";
      case 0xF1: return "\tfyl2x";
      case 0xF2: return "\tfptan";
      case 0xF3: return "\tfpatan";
      case 0xF5: return "\tfprem1";
      case 0xF8: return "\tfprem";
      case 0xFA: return "\tfsqrt";
      case 0xFC: return "\tfrndint";
      case 0xFD: return "\tfscale";
      case 0xFE: return "\tfsin";
      case 0xFF: return "\tfcos";
      default: NC_FAIL(nc::kNoBranch);
    }
  }

  void PutSym(pcK::object_rec* obj) {
    std::array<char, kNamePlaces> name{};
    ObjNames::MakeObjName(nc::Nil(obj), name);
    // An object without an external name cannot be referred to in text.
    NC_ASSERT_CODE(name[0] != '\0', nc::kAssertBackEnd);
    Put(std::string_view(name.data(), strnlen(name.data(), name.size())));
  }

  // A symbol made of a name that may hold characters a symbol cannot: letters,
  // digits and "_" stay, every other byte becomes "." and two hex digits (so
  // the spelling stays unique).
  void PutSymbolPart(pcK::object_rec* obj) {
    std::array<char, kNamePlaces> name{};
    ObjNames::MakeObjName(nc::Nil(obj), name);
    static const char hex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < name.size() && name[i] != '\0'; ++i) {
      unsigned char c = static_cast<unsigned char>(name[i]);
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
        Put(static_cast<char>(c));
      } else {
        Put('.');
        Put(hex[c >> 4]);
        Put(hex[c & 15]);
      }
    }
  }

  pcK::object_rec* Routine(std::int32_t n) { return opStd::get_std_proc(n); }

  // ---------------------------------------------------------------------------
  // Operands

  // The emitter the text belongs to, and the procedure it is bound to (it
  // writes only as an output emitter).
  virtual Emit::SelfRec& Self() = 0;
  const Emit::ProcCode& OutCode() { return Self().Code(); }

  bool IsOuterLocal(std::int32_t n) { return OutCode().Local(n).owner >= 0; }

  pcK::object_rec* LocalObject(std::int32_t n) { return OutCode().Local(n).obj; }

  // What a local of the current frame adds to a displacement.
  std::int64_t FrameAddend(std::int32_t n) {
    const Emit::ProcCode& code = OutCode();
    std::int64_t d = code.Local(n).frameOffset;
    d += code.frameDisp;
    if (code.frameReg == Emit::ESP) d += code.pendingPush;
    return d;
  }

  // The memory operand of an address mode.
  void PutMem(const AddrMode& am) {
    NC_ASSERT_CODE(am.locals == nullptr && am.procs == nullptr, nc::kAssertBackEnd);
    NC_ASSERT_CODE(am.local == -1 || am.proc == -1, nc::kAssertBackEnd);
    std::int64_t d = am.offset;
    bool named = false;
    if (am.local != -1) {
      if (IsOuterLocal(am.local)) {
        PutSym(LocalObject(am.local));
        named = true;
      } else {
        d += FrameAddend(am.local);
      }
    }
    if (am.proc != -1) {
      PutSym(opProcs::proc_obj(am.proc));
      named = true;
    }
    std::uint8_t base = am.base.reg, index = am.index.reg;
    d = static_cast<std::int32_t>(d);
    if (d != 0) {
      if (d > 0 && named) Put('+');
      PutNum(d);
    } else if (base == Emit::kNoReg && index == Emit::kNoReg && !named) {
      Put('0');
    }
    if (base == Emit::kNoReg && index == Emit::kNoReg) return;
    Put('(');
    if (index == Emit::ESP) {
      // ESP cannot be an index: unscaled it becomes the base.  The text is
      // written in the final selection round only, which is never repeated,
      // so a register lost to a repeated round cannot reach here.
      NC_ASSERT_CODE(base != Emit::ESP && am.scale == 0, nc::kAssertBackEnd);
      std::swap(base, index);
    }
    if (base != Emit::kNoReg) PutReg(base, 4);
    if (index != Emit::kNoReg) {
      Put(", ");
      PutReg(index, 4);
      switch (am.scale) {
        case 0x00: break;
        case 0x40: Put(", 2"); break;
        case 0x80: Put(", 4"); break;
        case 0xC0: Put(", 8"); break;
        default: NC_FAIL(nc::kAssertBackEnd);
      }
    }
    Put(')');
  }

  // An address as an immediate: "$" and a memory operand without registers.
  void PutAddr(const AddrMode& am) {
    NC_ASSERT_CODE(am.base.reg == Emit::kNoReg && am.index.reg == Emit::kNoReg, nc::kAssertBackEnd);
    Put('$');
    PutMem(am);
  }

  void PutImm(std::int64_t n) {
    Put('$');
    PutNum(n);
  }

  // "<sym table>(,<idx>,4),<reg>" of the table instructions.
  void PutTableOperands(pcK::object_rec* table, std::uint8_t idx, std::uint8_t reg, std::int32_t size) {
    PutSym(table);
    Put("(,");
    PutReg(idx, 4);
    Put(",4),");
    PutReg(reg, size);
  }

  // ---------------------------------------------------------------------------
  // Lengths of the binary encoding, for the targets of counted jumps

  // The length of the operand-size prefix that a 16-bit operation carries.
  std::int32_t SizePrefixLength(std::int32_t size) { return size == 2 ? 1 : 0; }
  std::int32_t ImmLen(std::int32_t size) { return size == 1 ? 1 : size == 2 ? 2 : 4; }
  bool Fits(std::int64_t v, std::int32_t size) { return size != 1 && v >= -128 && v <= 127; }

  // ModRM byte, SIB byte and displacement as the binary encoder writes them.
  std::int32_t ModRMLen(const AddrMode& am) {
    std::uint8_t b = am.base.reg, i = am.index.reg;
    if (b == Emit::EBP && i != Emit::kNoReg && am.scale == 0) std::swap(b, i);
    else if (i == Emit::ESP) std::swap(b, i);
    std::int64_t d = am.offset;
    bool fixup = am.proc != -1 || am.procs != nullptr;
    auto local = [&](std::int32_t n) {
      if (IsOuterLocal(n)) fixup = true;
      else d += FrameAddend(n);
    };
    if (am.local != -1) local(am.local);
    for (Emit::OffsRec* o = am.locals; o != nullptr; o = o->next) local(o->local);
    d = static_cast<std::int32_t>(d);
    bool isLong = fixup || d < -128 || d > 127;
    bool none = d == 0 && !isLong;
    if (b == Emit::kNoReg && i == Emit::kNoReg) return 5;
    if (b == Emit::kNoReg) return 6;
    std::int32_t sib = (i != Emit::kNoReg || b == Emit::ESP) ? 1 : 0;
    if (none && b != Emit::EBP) return 1 + sib;
    return 1 + sib + (isLong ? 4 : 1);
  }

  std::int32_t AccumulatorAddr(std::uint8_t reg, const AddrMode& am) {
    return reg == 0 && am.base.reg == Emit::kNoReg && am.index.reg == Emit::kNoReg ? 5 : 1 + ModRMLen(am);
  }

  // ---------------------------------------------------------------------------
  // Ending lines and instructions

  void PlaceLocalLabel(std::int32_t n) {
    PutNum(n);
    Put(':');
    Enter();
  }

  // Counts the instruction whose lines were just ended as n bytes of binary
  // code; a counted forward jump whose target it reaches gets its label.
  void Advance(std::int32_t n) {
    binOffset += n;
    std::vector<std::int32_t> reached;
    for (std::size_t k = 0; k < ahead.size();) {
      ahead[k].remaining -= n;
      // A target inside an instruction cannot be expressed in text.
      NC_ASSERT_CODE(ahead[k].remaining >= 0, nc::kAssertBackEnd);
      if (ahead[k].remaining == 0) {
        reached.push_back(ahead[k].label);
        ahead.erase(ahead.begin() + static_cast<std::ptrdiff_t>(k));
      } else {
        ++k;
      }
    }
    for (std::int32_t label : reached) PlaceLocalLabel(label);
  }

  // Starts an instruction: remembers where its first line goes.
  void BeginInstr() {
    starts.push_back(Start{SegLines(), binOffset});
  }

  // Ends the line of a one-line instruction of n binary bytes.
  void Instr(std::int32_t n) {
    BeginInstr();
    Enter();
    Advance(n);
  }

  // Puts the line being built before line `at` of the segment; the
  // instructions from there on move down by one line.
  void InsertLine(std::int32_t at) {
    CodeDef::AddAsmLineAt(*nc::Nil(segment), std::string_view(line.data(), lineLength), at);
    lineLength = 0;
    for (Start& s : starts)
      if (s.line >= at) ++s.line;
  }

  // Forgets the code positions: a new segment, or one whose code is not ours.
  void ResetPositions() {
    binOffset = 0;
    starts.clear();
    ahead.clear();
  }

  // ---------------------------------------------------------------------------
  // The flags cache

  void ForgetCache() {
    flags.reg = kNoCacheReg;
    flags.size = 0;
    flags.lines = kNoCacheLine;
    memFlags.lines = kNoCacheLine;
  }

  void RecordMem(const AddrMode& am, std::int32_t size) {
    memFlags.am = am;
    memFlags.size = size;
    memFlags.lines = SegLines();
    memFlags.segment = segment;
  }

  bool MemCacheValid(const AddrMode& am, std::int32_t size) {
    return segment != nullptr && memFlags.segment == segment && memFlags.lines == SegLines() &&
           memFlags.size == size && EmitBin::SameAddrMode(memFlags.am, am);
  }

  void Record(std::int32_t op, std::uint8_t reg, std::int32_t size) {
    flags.op = op;
    flags.reg = reg;
    flags.size = static_cast<std::uint8_t>(size);
    flags.lines = SegLines();
    flags.segment = segment;
  }

  bool CacheValid() { return segment != nullptr && flags.segment == segment && flags.lines == SegLines(); }

  // The 32-bit register that register code r at that size is part of (AH is
  // part of EAX).
  std::uint8_t Container(std::uint8_t r, std::int32_t size) { return size == 1 ? r & 3 : r; }

  // Writes a one-line instruction that leaves the flags alone and writes no
  // register (or register dst of size dstSize), carrying a valid cache past
  // it unless it writes the cached register.
  void CarryingInstr(std::int32_t n, std::uint8_t dst = kNoCacheReg, std::int32_t dstSize = 4) {
    bool valid = CacheValid();
    BeginInstr();
    Enter();
    if (valid && (dst == kNoCacheReg || Container(dst, dstSize) != Container(flags.reg, flags.size)))
      flags.lines = SegLines();
    Advance(n);
  }

  // The flags of TEST r, r equal those of the cached operation only after
  // AND, OR, XOR or another TEST: those clear OF and CF as TEST does, while
  // ADD, ADC, SUB, SBB, INC, DEC and NEG set them from the arithmetic.
  bool SameFlagsAsTest(std::int32_t op) { return op == Emit::op_and || op == Emit::op_or || op == Emit::op_xor; }

  void RecordAlu(std::uint8_t op, std::uint8_t reg, std::int32_t size) {
    if (op != Emit::op_cmp && op != Emit::op_imul) Record(op, reg, size);
  }

  // Floating-point code was emitted for the unit.
  void SetFloatUsed() {
    if (Self().unit != nullptr) Self().unit->float_used = 1;
  }

  // The data objects of constants.
  pcK::object_rec* RealConst(pcK::value_rec* value, std::int32_t size) {
    return EmitBin::RealConstObject(Self(), value, size == 12 ? 10 : size);
  }

  pcK::object_rec* IntConst(std::int32_t n, std::int32_t size) { return EmitBin::IntConstObject(Self(), n, size); }

  // One x87 line "<name><suffix>\t<operand>" of a memory operand.
  void FMemLine(const char* name, const char* sfx, const AddrMode& am) {
    SetFloatUsed();
    Put(name);
    Put(sfx);
    Put('\t');
    PutMem(am);
    Instr(1 + ModRMLen(am));
  }

  void FConstLine(const char* name, pcK::value_rec* value, std::int32_t size) {
    SetFloatUsed();
    Put(name);
    Put(FSfx(size));
    Put('\t');
    PutSym(RealConst(value, size));
    Instr(6);
  }

  // One x87 line "<name><text><i>)" of a stack register operand.
  void FRegLine(std::string_view name, std::string_view text, std::int32_t i) {
    SetFloatUsed();
    Put(name);
    Put(text);
    PutNum(i);
    Put(')');
    Instr(2);
  }

  void FRegLine(const char* text, std::int32_t i) { FRegLine("", text, i); }

  void FPlainLine(const char* text) {
    SetFloatUsed();
    Put(text);
    Instr(2);
  }

  // The stub label of a trap kind: "label_", the procedure's symbol, "_" and
  // the symbol of the kind's run-time routine.
  void PutStubLabel(std::uint8_t kind) {
    Put("label_");
    PutSymbolPart(nc::Nil(nc::Nil(OutCode().proc)->obj));
    Put('_');
    PutSymbolPart(Routine(Emit::trapRoutines[kind]));
  }

  // Ends the line being built: appends it to the emitter's segment.
  void Enter();

  // Lines written by the operations of several groups.
  void DirectTarget(const char* text, const AddrMode& addr);
  void OneLine(const char* text, std::int32_t length);
  void TwoLines(const char* first, const char* second, std::int32_t length);
  void ExtendLine(const char* name, std::int32_t dstSize, std::int32_t srcSize);
  void MulDivConst(const char* name, std::int32_t n, std::int32_t size);
  void MulDivMem(const char* name, const AddrMode& addr, std::int32_t size);
  void MulDivReg(const char* name, std::uint8_t reg, std::int32_t size);
  void AluStart(std::uint8_t op, std::int32_t size);
};

class SelfAsmRec final : public Emit::SelfRec, private TextWriter {
public:
  explicit SelfAsmRec(const char* prefix) : TextWriter(prefix) {}
#define NC_EMIT_OP(result, name, parameters) result name parameters override;
#include "natcomp/emit/Emit_ops.def"
#undef NC_EMIT_OP
  // Beside them, the labels that only the text has.
  void JccLabel(std::uint8_t cc, std::int32_t label) override;
  void JumpTableEntry(std::int32_t label) override;
  void NewLabelHere(std::int32_t& label) override;
  void PlaceLabel(std::int32_t label) override;
  void NewLabel(std::int32_t& label) override;

private:
  Emit::SelfRec& Self() override { return *this; }
};

}  // namespace

// ---------------------------------------------------------------------------
// Commands

void TextWriter::Enter() {
  CodeDef::AddAsmLine(*nc::Nil(segment), std::string_view(line.data(), lineLength));
  lineLength = 0;
}

Emit::SelfRec* InitOutput(opAttrs::UnitState* unit) {
  Init();
  // The emitter starts the class's text afresh: no line, no labels, no
  // positions, nothing cached.
  SelfAsmRec* e = nc::New<SelfAsmRec>(
      nc::Nil(xiEnv::config)->OptionValue(nc::Chars("DOTPREFIXEDLABELS")) ? ".L" : "L");
  e->unit = unit;
  e->module = unit != nullptr ? unit->module_obj : nullptr;
  return e;
}

// ---------------------------------------------------------------------------
// x87

void SelfAsmRec::FloatToIntTrunc(std::int32_t size) {
  SetFloatUsed();
  Put("\tcall\t");
  PutSym(Routine(size == 8 ? opStd::std_dtoi64trunc : opStd::std_dtoi32trunc));
  Instr(5);
}

// The binary form is the no-wait store (DF E0); "fstsw" would add a wait.
void SelfAsmRec::FStswAX() { FPlainLine("\tfnstsw\t%ax"); }

void SelfAsmRec::FIcompMem(const AddrMode& addr, std::int32_t size) { FMemLine("\tficomp", FISfx(size, false), addr); }

void SelfAsmRec::FCompSt(std::int32_t i) { FRegLine("\tfcomp\t%st(", i); }

void SelfAsmRec::FCompMem(const AddrMode& addr, std::int32_t size) { FMemLine("\tfcomp", FSfx(size), addr); }

void SelfAsmRec::FCompConst(pcK::value_rec* value, std::int32_t size) { FConstLine("\tfcomp", value, size); }

void SelfAsmRec::FCompp() { FPlainLine("\tfcompp"); }

void SelfAsmRec::FOp(std::uint8_t b) { FPlainLine(FOpName(b)); }

void SelfAsmRec::FArithConst(std::uint8_t op, pcK::value_rec* value, std::int32_t size) {
  FConstLine(FArithName(op), value, size);
}

void SelfAsmRec::FIArithMem(std::uint8_t op, const AddrMode& addr, std::int32_t size) {
  FMemLine(FIArithName(op), FISfx(size, false), addr);
}

void SelfAsmRec::FArithMem(std::uint8_t op, const AddrMode& addr, std::int32_t size) {
  FMemLine(FArithName(op), FSfx(size), addr);
}

void SelfAsmRec::FArithSt(std::uint8_t op, std::int32_t i) {
  SetFloatUsed();
  Put(FArithName(op));
  Put("\t%st(");
  PutNum(i);
  Put("), %st");
  Instr(2);
}

void SelfAsmRec::FArithToSt(std::uint8_t op, std::int32_t i) { FRegLine(FArithToName(op), "\t%st, %st(", i); }

void SelfAsmRec::FArithPop(std::uint8_t op, std::int32_t i) { FRegLine(FArithToName(op), "p\t%st, %st(", i); }

void SelfAsmRec::FStSt(std::int32_t i) { FRegLine("\tfst\t%st(", i); }

void SelfAsmRec::FLdSt(std::int32_t i) { FRegLine("\tfld\t%st(", i); }

void SelfAsmRec::FStpSt(std::int32_t i) { FRegLine("\tfstp\t%st(", i); }

void SelfAsmRec::FStMem(const AddrMode& addr, std::int32_t size) { FMemLine("\tfst", FSfx(size), addr); }

void SelfAsmRec::FStpMem(const AddrMode& addr, std::int32_t size) { FMemLine("\tfstp", FSfx(size), addr); }

void SelfAsmRec::FIldMem(const AddrMode& addr, std::int32_t size) { FMemLine("\tfild", FISfx(size, true), addr); }

void SelfAsmRec::FLdConst(pcK::value_rec* value, std::int32_t size) { FConstLine("\tfld", value, size); }

void SelfAsmRec::FLdPow2(std::int32_t e) {
  SetFloatUsed();
  Put("\tfldt\t");
  PutSym(EmitBin::Pow2ConstObject(*this, e));
  Instr(6);
}

void SelfAsmRec::FLdMem(const AddrMode& addr, std::int32_t size, bool) { FMemLine("\tfld", FSfx(size), addr); }

// ---------------------------------------------------------------------------
// Traps

void SelfAsmRec::GenTrapStubs() {
  CodeDef::segm_desc* stubs = Code().layout.NodeAt(Code().layout.stubPos).code;
  NC_ASSERT_CODE(stubs != nullptr, nc::kAssertBackEnd);
  SelectSegment(-1, stubs);
  bool first = true;
  for (std::uint8_t kind = 0; kind < Emit::kTrapKinds; ++kind) {
    if (!Code().trapUse[kind].used) continue;
    if (first) {
      Enter();
      Put("#Used Traps");
      Enter();
      Enter();
      first = false;
    }
    PutStubLabel(kind);
    Put(':');
    Enter();
    Put("\tcall\t");
    PutSym(Routine(Emit::trapRoutines[kind]));
    Instr(5);
  }
}

void SelfAsmRec::TrapIf(std::uint8_t cc, std::uint8_t kind, const xiEnv::TPOS&) {
  NC_ASSERT_CODE(kind < Emit::kTrapKinds, nc::kAssertBackEnd);
  NC_ASSERT_CODE(Emit::trapRoutines[kind] != -1, nc::kAssertBackEnd);
  bool valid = CacheValid();
  BeginInstr();
  std::int32_t length;
  if (kind == Emit::trap_overflow) {
    Put("\tinto");
    Enter();
    length = 1;
  } else if ((opAttrs::target.option_word & Options::kTrapStubs) != 0) {
    Code().trapUse[kind].used = true;
    Put(JumpName(Emit::InverseCond(cc)));
    PutStubLabel(kind);
    Enter();
    length = 6;
  } else {
    Put(JumpName(cc));
    Put("0f");
    Enter();
    Put("\tcall\t");
    PutSym(Routine(Emit::trapRoutines[kind]));
    Enter();
    Put("0:");
    Enter();
    length = 7;
  }
  if (valid) flags.lines = SegLines();
  Advance(length);
}

void SelfAsmRec::LockCmpxchg(const AddrMode& addr, std::uint8_t reg, std::int32_t size, bool lock, bool generic) {
  BeginInstr();
  std::int32_t length = 2 + ModRMLen(addr);
  if (lock) {
    if (generic) {
      // The lock prefix is skipped at run time while the run-time word
      // says there is a single processor.
      std::int32_t skip = localLabels++;
      Put("\tcmpl\t$0, ");
      PutSym(EmitBin::MultiCpuFlag());
      Enter();
      Put("\tje\t");
      PutNum(skip);
      Put('f');
      Enter();
      Put("\tlock");
      Enter();
      PlaceLocalLabel(skip);
      length += 9;
    } else {
      Put("\tlock");
    }
    length += 1;
  }
  Mnemonic("\tcmpxchg", size);
  PutReg(reg, size);
  Put(", ");
  PutMem(addr);
  Enter();
  Advance(length);
}

// ---------------------------------------------------------------------------
// Calls, jumps, tables

void SelfAsmRec::CallStd(std::int32_t n) {
  Put("\tcall\t");
  PutSym(Routine(n));
  Instr(5);
}

void SelfAsmRec::TestTable(std::uint8_t reg, std::uint8_t idx, pcK::object_rec* table, std::int32_t size) {
  Mnemonic("\ttest", size);
  PutTableOperands(table, idx, reg, size);
  Instr(SizePrefixLength(size) + 7);
}

void SelfAsmRec::BinOpTable(std::uint8_t op, std::uint8_t reg, std::uint8_t idx, pcK::object_rec* table,
                            std::int32_t size) {
  Mnemonic(AluName(op), size);
  PutTableOperands(table, idx, reg, size);
  Instr(SizePrefixLength(size) + 7);
  Record(op, reg, size);
}

void SelfAsmRec::LoadTable(std::uint8_t reg, std::uint8_t idx, pcK::object_rec* table, std::int32_t size) {
  Mnemonic("\tmov", size);
  PutTableOperands(table, idx, reg, size);
  Instr(SizePrefixLength(size) + 7);
}

void SelfAsmRec::JmpTable(std::uint8_t reg, std::int32_t disp, std::int32_t label) {
  Put("\tjmp\t*");
  PutLabel(label);
  std::int64_t low = 4 * static_cast<std::int64_t>(disp);
  if (low > 0) Put('+');
  if (low != 0) PutNum(low);
  Put("(,");
  PutReg(reg, 4);
  Put(",4)");
  Instr(7);
}

void SelfAsmRec::Ret(std::int32_t n) {
  Put("\tret");
  if (n != 0) {
    Put("\t$");
    PutNum(n);
  }
  Instr(n == 0 ? 1 : 3);
}

void TextWriter::DirectTarget(const char* text, const AddrMode& addr) {
  NC_ASSERT_CODE(addr.base.reg == Emit::kNoReg && addr.index.reg == Emit::kNoReg, nc::kAssertBackEnd);
  Put(text);
  PutMem(addr);
  Instr(5);
}

void SelfAsmRec::JmpDirect(const AddrMode& addr) { DirectTarget("\tjmp\t", addr); }

void SelfAsmRec::CallDirect(const AddrMode& addr) { DirectTarget("\tcall\t", addr); }

void SelfAsmRec::CallImm() { NC_FAIL(nc::kAssertBackEnd); }

void SelfAsmRec::CallReg(std::uint8_t reg) {
  Put("\tcall\t*");
  PutReg(reg, 4);
  Instr(2);
}

void SelfAsmRec::CallMem(const AddrMode& addr) {
  Put("\tcall\t*");
  PutMem(addr);
  Instr(1 + ModRMLen(addr));
}

void SelfAsmRec::JccLabel(std::uint8_t cc, std::int32_t label) {
  Put(JumpName(cc));
  PutLabel(label);
  Instr(cc == Emit::cc_jmp ? 5 : 6);
}

// A local label ahead, placed by PlaceForward.
std::int32_t SelfAsmRec::JccForward(std::uint8_t cc) {
  std::int32_t label = localLabels++;
  BeginInstr();
  Put(JumpName(cc));
  PutNum(label);
  Put('f');
  Enter();
  Advance(2);
  return label;
}

void SelfAsmRec::PlaceForward(std::int32_t jump) { PlaceLocalLabel(jump); }

// The displacement counts bytes of the binary encoding from the end of the
// jump.  The target becomes a local label: ahead of the jump it is placed
// once the following instructions have used up the count, behind it it is
// put before the instruction that starts there.
void SelfAsmRec::JccRel(std::uint8_t cc, std::int32_t disp, bool isLong) {
  std::int32_t length = !isLong ? 2 : cc == Emit::cc_jmp ? 5 : 6;
  std::int32_t label = localLabels++;
  if (disp >= 0) {
    BeginInstr();
    Put(JumpName(cc));
    PutNum(label);
    Put('f');
    Enter();
    Advance(length);
    if (disp == 0) PlaceLocalLabel(label);
    else ahead.push_back(Ahead{label, disp});
    return;
  }
  std::int32_t target = binOffset + length + disp;
  // A target inside the jump itself cannot be expressed.
  NC_ASSERT_CODE(target <= binOffset, nc::kAssertBackEnd);
  std::int32_t at = target == binOffset ? SegLines() : -1;
  for (const Start& s : starts)
    if (s.offset == target) {
      at = s.line;
      break;
    }
  // The target must be the start of an instruction of this segment.
  NC_ASSERT_CODE(at >= 0, nc::kAssertBackEnd);
  PutNum(label);
  Put(':');
  InsertLine(at);
  BeginInstr();
  Put(JumpName(cc));
  PutNum(label);
  Put('b');
  Enter();
  Advance(length);
}

// ---------------------------------------------------------------------------
// String instructions and conversions

// An instruction of no operands, `length` bytes long in the binary code.
void TextWriter::OneLine(const char* text, std::int32_t length) {
  Put(text);
  Instr(length);
}

// An instruction written as a prefix line and an instruction line.
void TextWriter::TwoLines(const char* first, const char* second, std::int32_t length) {
  BeginInstr();
  Put(first);
  Enter();
  Put(second);
  Enter();
  Advance(length);
}

void SelfAsmRec::Sahf() { OneLine("\tsahf", 1); }

void SelfAsmRec::Movsb() { OneLine("\tmovsb", 1); }

void SelfAsmRec::RepMovsb() { TwoLines("\trep", "\tmovsb", 2); }

void SelfAsmRec::Movsw() { OneLine("\tmovsw", 2); }

void SelfAsmRec::Movsd() { OneLine("\tmovsl", 1); }

void SelfAsmRec::RepStosd() { TwoLines("\trep", "\tstosl", 2); }

void SelfAsmRec::RepMovsd() { TwoLines("\trep", "\tmovsl", 2); }

void SelfAsmRec::RepStosb() { TwoLines("\trep", "\tstosb", 2); }

void SelfAsmRec::Cwd(std::int32_t size) {
  Put(size == 2 ? "\tcwd" : "\tcdq");
  CarryingInstr(SizePrefixLength(size) + 1, Emit::EDX);
}

void SelfAsmRec::Cbw() {
  Put("\tcbw");
  CarryingInstr(2, Emit::EAX);
}

// ---------------------------------------------------------------------------
// Shifts, set-condition, unary

void SelfAsmRec::ShiftMemImm(std::uint8_t op, const AddrMode& addr, std::int32_t count, std::int32_t size) {
  Mnemonic(ShiftName(op), size);
  PutImm(count);
  Put(", ");
  PutMem(addr);
  Instr(SizePrefixLength(size) + 2 + ModRMLen(addr));
}

void SelfAsmRec::ShiftImm(std::uint8_t op, std::uint8_t reg, std::int32_t count, std::int32_t size) {
  Mnemonic(ShiftName(op), size);
  PutImm(count);
  Put(", ");
  PutReg(reg, size);
  Instr(SizePrefixLength(size) + (count == 1 ? 2 : 3));
}

void SelfAsmRec::ShiftCL(std::uint8_t op, std::uint8_t reg, std::int32_t size) {
  Put(ShiftName(op));
  Put(Sfx(size));
  Put("\t%cl, ");
  PutReg(reg, size);
  Instr(SizePrefixLength(size) + 2);
}

void SelfAsmRec::SetccMem(const AddrMode& addr, std::uint8_t cc) {
  Put(SetName(cc));
  Put('\t');
  PutMem(addr);
  Instr(2 + ModRMLen(addr));
}

void SelfAsmRec::SetccReg(std::uint8_t reg, std::uint8_t cc) {
  Put(SetName(cc));
  Put('\t');
  PutReg(reg, 1);
  Instr(3);
}

void SelfAsmRec::UnaryMem(std::uint8_t op, const AddrMode& addr, std::int32_t size) {
  Mnemonic(UnaryName(op), size);
  PutMem(addr);
  Instr(SizePrefixLength(size) + 1 + ModRMLen(addr));
  if (op != Emit::un_not) RecordMem(addr, size);
}

void SelfAsmRec::UnaryReg(std::uint8_t op, std::uint8_t reg, std::int32_t size) {
  Mnemonic(UnaryName(op), size);
  PutReg(reg, size);
  bool incDec = op == Emit::un_inc || op == Emit::un_dec;
  Instr(incDec ? (size == 1 ? 2 : SizePrefixLength(size) + 1) : SizePrefixLength(size) + 2);
  if (op != Emit::un_not) Record(kUnaryBase + op, reg, size);
}

// ---------------------------------------------------------------------------
// Widening moves, lea

void TextWriter::ExtendLine(const char* name, std::int32_t dstSize, std::int32_t srcSize) {
  Put(name);
  Put(Sfx(srcSize));
  Put(Sfx(dstSize));
  Put('\t');
}

void SelfAsmRec::MovzxReg(std::uint8_t dst, std::uint8_t src, std::int32_t dstSize, std::int32_t srcSize) {
  ExtendLine("\tmovz", dstSize, srcSize);
  PutReg(src, srcSize);
  Put(", ");
  PutReg(dst, dstSize);
  CarryingInstr(SizePrefixLength(dstSize) + 3, dst);
}

void SelfAsmRec::MovzxMem(std::uint8_t dst, const AddrMode& addr, std::int32_t dstSize, std::int32_t srcSize) {
  ExtendLine("\tmovz", dstSize, srcSize);
  PutMem(addr);
  Put(", ");
  PutReg(dst, dstSize);
  CarryingInstr(SizePrefixLength(dstSize) + 2 + ModRMLen(addr), dst);
}

void SelfAsmRec::MovsxReg(std::uint8_t dst, std::uint8_t src, std::int32_t dstSize, std::int32_t srcSize) {
  ExtendLine("\tmovs", dstSize, srcSize);
  PutReg(src, srcSize);
  Put(", ");
  PutReg(dst, dstSize);
  std::int32_t length = SizePrefixLength(dstSize) + 3;
  if (dst == Emit::EAX && src == Emit::EAX && dstSize == 4 && srcSize == 2) length = 1;
  if (dst == Emit::EAX && src == Emit::EAX && dstSize == 2 && srcSize == 1) length = 2;
  CarryingInstr(length, dst);
}

void SelfAsmRec::MovsxMem(std::uint8_t dst, const AddrMode& addr, std::int32_t dstSize, std::int32_t srcSize) {
  ExtendLine("\tmovs", dstSize, srcSize);
  PutMem(addr);
  Put(", ");
  PutReg(dst, dstSize);
  CarryingInstr(SizePrefixLength(dstSize) + 2 + ModRMLen(addr), dst);
}

void SelfAsmRec::Lea(std::uint8_t reg, const AddrMode& addr) {
  Put("\tleal\t");
  PutMem(addr);
  Put(", ");
  PutReg(reg, 4);
  Instr(1 + ModRMLen(addr));
}

// ---------------------------------------------------------------------------
// Tests, multiplication, division

void SelfAsmRec::TestMemImm(const AddrMode& addr, std::int32_t imm, std::int32_t size) {
  Mnemonic("\ttest", size);
  PutImm(imm);
  Put(", ");
  PutMem(addr);
  Instr(SizePrefixLength(size) + 1 + ModRMLen(addr) + ImmLen(size));
}

void SelfAsmRec::TestImm(std::uint8_t reg, std::int32_t imm, std::int32_t size) {
  Mnemonic("\ttest", size);
  PutImm(imm);
  Put(", ");
  PutReg(reg, size);
  Instr(SizePrefixLength(size) + (reg == 0 ? 1 : 2) + ImmLen(size));
}

void SelfAsmRec::TestReg(std::uint8_t r1, std::uint8_t r2, std::int32_t size) {
  if (r1 == r2 && r1 == flags.reg && size == flags.size && CacheValid() && SameFlagsAsTest(flags.op)) return;
  Mnemonic("\ttest", size);
  PutReg(r2, size);
  Put(", ");
  PutReg(r1, size);
  Instr(SizePrefixLength(size) + 2);
  if (r1 == r2) Record(Emit::op_and, r1, size);
}

void SelfAsmRec::TestZero(std::uint8_t reg, std::int32_t size) {
  // The two-operand operations up to xor, a test, and inc, dec and neg
  // set ZF from the value they wrote (cmp writes no register).
  bool zeroFlag = flags.op < Emit::op_cmp || flags.op == kUnaryBase + Emit::un_inc ||
                  flags.op == kUnaryBase + Emit::un_dec || flags.op == kUnaryBase + Emit::un_neg;
  if (reg == flags.reg && size == flags.size && CacheValid() && zeroFlag) return;
  TestReg(reg, reg, size);
}

void SelfAsmRec::TestZeroMem(const AddrMode& addr, std::int32_t size) {
  if (MemCacheValid(addr, size)) return;
  BinOpMemImm(Emit::op_cmp, addr, 0, size);
}

void SelfAsmRec::ImulMemImm(std::uint8_t reg, const AddrMode& addr, std::int32_t imm, std::int32_t size) {
  Mnemonic("\timul", size);
  PutImm(imm);
  Put(", ");
  PutMem(addr);
  Put(", ");
  PutReg(reg, size);
  Instr(SizePrefixLength(size) + 1 + ModRMLen(addr) + (Fits(imm, size) ? 1 : ImmLen(size)));
}

void SelfAsmRec::ImulRegImm(std::uint8_t dst, std::uint8_t src, std::int32_t imm, std::int32_t size) {
  Mnemonic("\timul", size);
  PutImm(imm);
  Put(", ");
  PutReg(src, size);
  Put(", ");
  PutReg(dst, size);
  Instr(SizePrefixLength(size) + 2 + (Fits(imm, size) ? 1 : ImmLen(size)));
}

void TextWriter::MulDivConst(const char* name, std::int32_t n, std::int32_t size) {
  Mnemonic(name, size);
  PutSym(IntConst(n, size));
  Instr(SizePrefixLength(size) + 6);
}

void TextWriter::MulDivMem(const char* name, const AddrMode& addr, std::int32_t size) {
  Mnemonic(name, size);
  PutMem(addr);
  Instr(SizePrefixLength(size) + 1 + ModRMLen(addr));
}

void TextWriter::MulDivReg(const char* name, std::uint8_t reg, std::int32_t size) {
  Mnemonic(name, size);
  PutReg(reg, size);
  Instr(SizePrefixLength(size) + 2);
}

void SelfAsmRec::MulConst(std::int32_t n, std::int32_t size, bool isSigned) {
  MulDivConst(isSigned ? "\timul" : "\tmul", n, size);
}

void SelfAsmRec::MulMem(const AddrMode& addr, std::int32_t size, bool isSigned) {
  MulDivMem(isSigned ? "\timul" : "\tmul", addr, size);
}

void SelfAsmRec::MulReg(std::uint8_t reg, std::int32_t size, bool isSigned) {
  MulDivReg(isSigned ? "\timul" : "\tmul", reg, size);
}

void SelfAsmRec::DivConst(std::int32_t n, std::int32_t size, bool isSigned) {
  MulDivConst(isSigned ? "\tidiv" : "\tdiv", n, size);
}

void SelfAsmRec::DivMem(const AddrMode& addr, std::int32_t size, bool isSigned) {
  MulDivMem(isSigned ? "\tidiv" : "\tdiv", addr, size);
}

void SelfAsmRec::DivReg(std::uint8_t reg, std::int32_t size, bool isSigned) {
  MulDivReg(isSigned ? "\tidiv" : "\tdiv", reg, size);
}

// ---------------------------------------------------------------------------
// ALU

void TextWriter::AluStart(std::uint8_t op, std::int32_t size) {
  Mnemonic(AluName(op), size);
}

void SelfAsmRec::BinOpMemAddr(std::uint8_t op, const AddrMode& addr, const AddrMode& addr2, std::int32_t size) {
  AluStart(op, size);
  PutAddr(addr2);
  Put(", ");
  PutMem(addr);
  Instr(1 + ModRMLen(addr) + 4);
}

void SelfAsmRec::BinOpMemImm(std::uint8_t op, const AddrMode& addr, std::int32_t imm, std::int32_t size) {
  AluStart(op, size);
  PutImm(imm);
  Put(", ");
  PutMem(addr);
  Instr(SizePrefixLength(size) + 1 + ModRMLen(addr) + (Fits(imm, size) ? 1 : ImmLen(size)));
  if (op < Emit::op_cmp) RecordMem(addr, size);
}

void SelfAsmRec::BinOpMemReg(std::uint8_t op, const AddrMode& addr, std::uint8_t reg, std::int32_t size) {
  AluStart(op, size);
  PutReg(reg, size);
  Put(", ");
  PutMem(addr);
  Instr(SizePrefixLength(size) + (op == Emit::op_bt ? 2 : 1) + ModRMLen(addr));
  if (op < Emit::op_cmp) RecordMem(addr, size);
}

void SelfAsmRec::BinOpAddr(std::uint8_t op, std::uint8_t reg, const AddrMode& addr, std::int32_t size) {
  AluStart(op, size);
  PutAddr(addr);
  Put(", ");
  PutReg(reg, size);
  Instr((op != Emit::op_imul && reg == 0 ? 1 : 2) + 4);
}

void SelfAsmRec::BinOpImm(std::uint8_t op, std::uint8_t reg, std::int32_t imm, std::int32_t size) {
  AluStart(op, size);
  PutImm(imm);
  Put(", ");
  PutReg(reg, size);
  std::int32_t length;
  if (op == Emit::op_imul) length = SizePrefixLength(size) + 2 + (Fits(imm, size) ? 1 : ImmLen(size));
  else if (op == Emit::op_bt) length = 4;
  else if (size == 1) length = reg == 0 ? 2 : 3;
  else if (reg != 0) length = SizePrefixLength(size) + 2 + (Fits(imm, size) ? 1 : ImmLen(size));
  else if (size == 4 && Fits(imm, size)) length = 3;
  else length = SizePrefixLength(size) + 1 + ImmLen(size);
  Instr(length);
  RecordAlu(op, reg, size);
}

void SelfAsmRec::BinOpMem(std::uint8_t op, std::uint8_t reg, const AddrMode& addr, std::int32_t size) {
  AluStart(op, size);
  PutMem(addr);
  Put(", ");
  PutReg(reg, size);
  Instr(SizePrefixLength(size) + (op == Emit::op_imul ? 2 : 1) + ModRMLen(addr));
  RecordAlu(op, reg, size);
}

void SelfAsmRec::BinOpReg(std::uint8_t op, std::uint8_t dst, std::uint8_t src, std::int32_t size) {
  AluStart(op, size);
  PutReg(src, size);
  Put(", ");
  PutReg(dst, size);
  Instr(SizePrefixLength(size) + (op <= Emit::op_cmp ? 2 : 3));
  RecordAlu(op, dst, size);
}

// ---------------------------------------------------------------------------
// Stack

void SelfAsmRec::PopReg(std::uint8_t reg) {
  Put("\tpopl\t");
  PutReg(reg, 4);
  CarryingInstr(1, reg);
}

// The index is a number of the class descriptor; the text names it by a
// symbol that the object-file writer defines, pushed as an immediate.
void SelfAsmRec::PushTypeDescIndex(pcK::struct_rec* type) {
  nc::Nil(type);
  NC_ASSERT_CODE(type->mode == pcK::ty_array || type->mode == pcK::ty_array_of || type->mode == pcK::ty_record,
                 nc::kAssertBackEnd);
  Put("\tpushl\t$");
  Put(CodeDef::kTdIndexPrefix);
  PutSym(EmitBin::TypeDescSymbol(type));
  CarryingInstr(5);
}

void SelfAsmRec::PushAddr(const AddrMode& addr) {
  Put("\tpushl\t");
  PutAddr(addr);
  CarryingInstr(5);
}

void SelfAsmRec::PushImm(std::int32_t imm, std::int32_t size) {
  Put("\tpushl\t");
  PutImm(imm);
  CarryingInstr(size == 1 || Fits(imm, 4) ? 2 : 5);
}

void SelfAsmRec::PushMem(const AddrMode& addr) {
  Put("\tpushl\t");
  PutMem(addr);
  CarryingInstr(1 + ModRMLen(addr));
}

void SelfAsmRec::PushReg(std::uint8_t reg) {
  Put("\tpushl\t");
  PutReg(reg, 4);
  CarryingInstr(1);
}

// ---------------------------------------------------------------------------
// Moves

void SelfAsmRec::XchgMem(std::uint8_t reg, const AddrMode& addr, std::int32_t size) {
  Mnemonic("\txchg", size);
  PutMem(addr);
  Put(", ");
  PutReg(reg, size);
  Instr(SizePrefixLength(size) + 1 + ModRMLen(addr));
}

void SelfAsmRec::XchgReg(std::uint8_t r1, std::uint8_t r2, std::int32_t size) {
  Mnemonic("\txchg", size);
  PutReg(r2, size);
  Put(", ");
  PutReg(r1, size);
  Instr(size == 1 ? 2 : SizePrefixLength(size) + (r1 == 0 || r2 == 0 ? 1 : 2));
}

void SelfAsmRec::StoreAddr(const AddrMode& addr, const AddrMode& addr2, std::int32_t size) {
  Mnemonic("\tmov", size);
  PutAddr(addr2);
  Put(", ");
  PutMem(addr);
  CarryingInstr(1 + ModRMLen(addr) + 4);
}

void SelfAsmRec::StoreImm(const AddrMode& addr, std::int32_t imm, std::int32_t size) {
  Mnemonic("\tmov", size);
  PutImm(imm);
  Put(", ");
  PutMem(addr);
  CarryingInstr(SizePrefixLength(size) + 1 + ModRMLen(addr) + ImmLen(size));
}

void SelfAsmRec::StoreReg(const AddrMode& addr, std::uint8_t reg, std::int32_t size) {
  Mnemonic("\tmov", size);
  PutReg(reg, size);
  Put(", ");
  PutMem(addr);
  CarryingInstr(SizePrefixLength(size) + AccumulatorAddr(reg, addr));
}

void SelfAsmRec::LoadAddr(std::uint8_t reg, const AddrMode& addr, std::int32_t size) {
  Mnemonic("\tmov", size);
  PutAddr(addr);
  Put(", ");
  PutReg(reg, size);
  CarryingInstr(6, reg, size);
}

void SelfAsmRec::LoadImm(std::uint8_t reg, std::int32_t imm, std::int32_t size) {
  Mnemonic("\tmov", size);
  PutImm(imm);
  Put(", ");
  PutReg(reg, size);
  CarryingInstr(SizePrefixLength(size) + 1 + ImmLen(size), reg, size);
}

void SelfAsmRec::LoadMem(std::uint8_t reg, const AddrMode& addr, std::int32_t size) {
  Mnemonic("\tmov", size);
  PutMem(addr);
  Put(", ");
  PutReg(reg, size);
  CarryingInstr(SizePrefixLength(size) + AccumulatorAddr(reg, addr), reg, size);
}

void SelfAsmRec::MoveReg(std::uint8_t dst, std::uint8_t src, std::int32_t size) {
  Mnemonic("\tmov", size);
  PutReg(src, size);
  Put(", ");
  PutReg(dst, size);
  CarryingInstr(2, dst, size);
}

// ---------------------------------------------------------------------------
// Labels and layout

void SelfAsmRec::JumpTableEntry(std::int32_t label) {
  Put("\t.long ");
  PutLabel(label);
  Instr(4);
}

void SelfAsmRec::NewLabelHere(std::int32_t& label) {
  label = labelCounter++;
  PutLabel(label);
  Put(':');
  InsertLine(0);
}

void SelfAsmRec::PlaceLabel(std::int32_t label) {
  PutLabel(label);
  Put(':');
  Enter();
}

void SelfAsmRec::NewLabel(std::int32_t& label) { label = labelCounter++; }

void SelfAsmRec::ForgetFlags() { ForgetCache(); }

void SelfAsmRec::ForgetFlags2() { ForgetCache(); }

void SelfAsmRec::SetPos(const xiEnv::TPOS& pos) {
  if (!pos.PosLineIsNull()) CodeDef::AddXref(*nc::Nil(segment), SegLines(), pos);
}

bool SelfAsmRec::IsSegmentEmpty(std::int32_t, CodeDef::segm_desc* seg) { return nc::Nil(seg)->length == 0; }

void SelfAsmRec::SelectSegment(std::int32_t, CodeDef::segm_desc* seg) {
  // A counted jump cannot reach into another segment.
  NC_ASSERT_CODE(ahead.empty(), nc::kAssertBackEnd);
  segment = seg;
  ResetPositions();
}

void SelfAsmRec::BeginNode(std::int32_t node, CodeDef::segm_desc* seg) {
  SelectSegment(node, seg);
  Code().pendingPush = 0;
  Code().x87Depth = 0;
  ForgetCache();
}

void Init() {
  NC_INIT_ONCE();
  Emit::Init();
  EmitBin::Init();
  CodeDef::InitModule();
  ObjNames::Init();
  opAttrs::Init();
  opProcs::Init();
  opStd::Init();
  Options::Init();
  LinkProc::Init();
  ir::Init();
}

}  // namespace EmitGAS
