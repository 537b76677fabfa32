// The opcode table and the disassembling reader of Code attributes.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <string_view>

#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/frontend/JavaClassParser_internal.h"

namespace JavaClassParser {

std::array<InstructionInfo, 256> opcodeTable;

namespace {

void SetOp(int opcode, std::string_view mnemonic, std::int16_t operandBytes) {
  InstructionInfo& e = opcodeTable[static_cast<std::size_t>(opcode)];
  e.operandBytes = operandBytes;
  e.mnemonic.fill('\0');
  std::memcpy(e.mnemonic.data(), mnemonic.data(),
              std::min(mnemonic.size(), e.mnemonic.size() - 1));
}

// Opcodes `first` .. `first + names - 1` without operands.
void SetRun(int first, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) SetOp(first++, n, 0);
}

constexpr int kIinc = 0x84;
constexpr int kTableSwitch = 0xaa;
constexpr int kLookupSwitch = 0xab;
constexpr int kWide = 0xc4;

}  // namespace

void InitOpcodeTable() {
  for (int op = 0; op < 256; ++op) SetOp(op, "Illegal", 0);

  SetRun(0x00, {"nop", "aconst_null", "iconst_ml", "iconst_0", "iconst_1", "iconst_2",
                "iconst_3", "iconst_4", "iconst_5", "lconst_0", "lconst_1", "fconst_0",
                "fconst_1", "fconst_2", "dconst_0", "dconst_1"});
  SetOp(0x10, "bipush", 1);
  SetOp(0x11, "sipush", 2);
  SetOp(0x12, "lcd1", 1);
  SetOp(0x13, "lcd2", 2);
  SetOp(0x14, "lcd2w", 2);
  SetOp(0x15, "iload", 1);
  SetOp(0x16, "lload", 1);
  SetOp(0x17, "fload", 1);
  SetOp(0x18, "dload", 1);
  SetOp(0x19, "aload", 1);
  SetRun(0x1a, {"iload_0", "iload_1", "iload_2", "iload_3", "lload_0", "lload_1", "lload_2",
                "lload_3", "fload_0", "fload_1", "fload_2", "fload_3", "dload_0", "dload_1",
                "dload_2", "dload_3", "aload_0", "aload_1", "aload_2", "aload_3", "iaload",
                "laload", "faload", "daload", "aaload", "baload", "caload", "saload"});
  SetOp(0x36, "istore", 1);
  SetOp(0x37, "lstore", 1);
  SetOp(0x38, "fstore", 1);
  SetOp(0x39, "dstore", 1);
  SetOp(0x3a, "astore", 1);
  SetRun(0x3b, {"istore_0", "istore_1", "istore_2", "istore_3", "lstore_0", "lstore_1",
                "lstore_2", "lstore_3", "fstore_0", "fstore_1", "fstore_2", "fstore_3",
                "dstore_0", "dstore_1", "dstore_2", "dstore_3", "astore_0", "astore_1",
                "astore_2", "astore_3", "iastore", "lastore", "fastore", "dastore", "aastore",
                "bastore", "castore", "sastore", "pop", "pop2", "dup", "dup_x1", "dup_x2",
                "dup2", "dup2_x1", "dup2_x2", "swap", "iadd", "ladd", "fadd", "dadd", "isub",
                "lsub", "fsub", "dsub", "imul", "lmul", "fmul", "dmul", "idiv", "ldiv", "fdiv",
                "ddiv", "irem", "lrem", "frem", "drem", "ineg", "lneg", "fneg", "dneg", "ishl",
                "lshl", "ishr", "lshr", "iushr", "lushr", "iand", "land", "ior", "lor", "ixor",
                "lxor"});
  SetOp(kIinc, "iinc", 2);
  SetRun(0x85, {"i2l", "i2f", "i2d", "l2i", "l2f", "l2d", "f2i", "f2l", "f2d", "d2i", "d2l",
                "d2f", "int2byte", "int2char", "int2short", "lcmp", "fcmpl", "fcmpg", "dcmp",
                "dcmpg"});
  const char* const branches[] = {"ifeq",     "ifne",     "iflt",      "ifge",      "ifgt",
                                  "ifle",     "ificmpeq", "ificmpne",  "ificmplt",  "ificmpge",
                                  "ificmpgt", "ificmple", "if_acmpeq", "if_acmpne", "goto",
                                  "jsr"};
  for (int k = 0; k < 16; ++k) SetOp(0x99 + k, branches[k], 2);
  SetOp(0xa9, "ret", 1);
  SetOp(kTableSwitch, "tableswitch", -1);
  SetOp(kLookupSwitch, "lookupswitch", -1);
  SetRun(0xac, {"ireturn", "lreturn", "freturn", "dreturn", "areturn", "return"});
  SetOp(0xb2, "getstatic", 2);
  SetOp(0xb3, "putstatic", 2);
  SetOp(0xb4, "getfield", 2);
  SetOp(0xb5, "putfield", 2);
  SetOp(0xb6, "invokevirtual", 2);
  SetOp(0xb7, "invokenonvirt", 2);
  SetOp(0xb8, "invokestatic", 2);
  SetOp(0xb9, "invokinterfac", 4);
  SetOp(0xbb, "new", 2);
  SetOp(0xbc, "newarray", 1);
  SetOp(0xbd, "anewarray", 2);
  SetOp(0xbe, "arraylength", 0);
  SetOp(0xbf, "athrow", 0);
  SetOp(0xc0, "checkcast", 2);
  SetOp(0xc1, "instanceof", 2);
  SetOp(0xc2, "monitorenter", 0);
  SetOp(0xc3, "monitorexit", 0);
  SetOp(kWide, "wide", 1);
  SetOp(0xc5, "multiarray", 3);
  SetOp(0xc6, "ifnull", 2);
  SetOp(0xc7, "ifnonnull", 2);
  SetOp(0xc8, "goto_w", 4);
  SetOp(0xc9, "jsr_w", 4);
  SetOp(0xca, "breakpoint", 0);
  SetOp(0xd1, "ret_w", 2);
}

namespace {

using namespace detail;

// Reads the bytecode of one Code attribute into `code`, printing a line per
// instruction.  Every byte read is stored at its pc; no instruction reads
// beyond the code length, so an instruction cut by the end of the code (a
// switch included) takes only the bytes up to it, and the attribute's
// following fields are read from where they belong.
class Disassembler {
public:
  explicit Disassembler(CodeInfo& code) : code_(code) {}

  bool Run() {
    while (pc_ < code_.codeLength) {
      std::uint32_t at = pc_;
      std::uint8_t op = 0;
      Next(op);
      PrintInstructionHead(at, op);
      bool ok = true;
      if (op == kTableSwitch)
        ok = TableSwitch();
      else if (op == kLookupSwitch)
        ok = LookupSwitch();
      else if (op == kWide)
        Wide();
      else
        Operands(opcodeTable[op].operandBytes);
      if (!ok) return false;
      PrintText("\n");
    }
    return true;
  }

private:
  bool AtEnd() const { return pc_ >= code_.codeLength; }

  // The next code byte, stored at its pc; FALSE at the end of the code.
  bool Next(std::uint8_t& b) {
    if (AtEnd()) return false;
    b = ReadU1();
    code_.code[pc_++] = b;
    return true;
  }

  // The next four code bytes as a big-endian number; FALSE when the code
  // ends first (the bytes up to its end are consumed).
  bool Next4(std::int32_t& v) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b = 0;
      if (!Next(b)) return false;
      u = (u << 8) | b;
    }
    v = static_cast<std::int32_t>(u);
    return true;
  }

  void PrintInstructionHead(std::uint32_t at, std::uint8_t op) {
    static const char kHex[] = "0123456789ABCDEF";
    char hex[3] = {kHex[op >> 4], kHex[op & 15], '\0'};
    PrintNum(static_cast<std::int32_t>(at), 4);
    PrintText("  ");
    PrintText(hex);
    PrintText("  ");
    PrintText(opcodeTable[op].mnemonic.data());
  }

  // Fixed operand bytes, each printed unsigned in width 4.
  void Operands(int count) {
    for (int i = 0; i < count; ++i) {
      std::uint8_t b = 0;
      if (!Next(b)) return;
      PrintNum(b, 4);
    }
  }

  // The padding after a switch opcode: zero bytes up to the next multiple of 4.
  bool Padding(const char* failure) {
    while (pc_ % 4 != 0) {
      std::uint8_t b = 0;
      if (!Next(b)) return true;
      if (b != 0) {
        PrintText(failure);
        PrintText("\n");
        return Failed(failure);
      }
    }
    return true;
  }

  bool TableSwitch() {
    if (!Padding("Synchro failed in tableswitch instr.")) return false;
    PrintText("\n");
    std::int32_t def = 0, low = 0, high = 0;
    if (!Next4(def) || !Next4(low) || !Next4(high)) return true;
    PrintText("Offset");
    PrintNum(def, 10);
    PrintText(" Low");
    PrintNum(low, 10);
    PrintText(" High");
    PrintNum(high, 10);
    PrintText("\n");
    for (std::int64_t n = static_cast<std::int64_t>(high) - low + 1; n > 0; --n) {
      std::int32_t offset = 0;
      if (!Next4(offset)) break;
      PrintNum(offset, 10);
    }
    return true;
  }

  bool LookupSwitch() {
    if (!Padding("Synchro failed in lookupswitch instr.")) return false;
    PrintText("\n");
    std::int32_t def = 0, npairs = 0;
    if (!Next4(def) || !Next4(npairs)) return true;
    PrintText("Offset");
    PrintNum(def, 10);
    PrintText(" Count");
    PrintNum(npairs, 10);
    PrintText("\n");
    for (std::int32_t n = npairs; n > 0; --n) {
      std::int32_t match = 0, offset = 0;
      if (!Next4(match) || !Next4(offset)) break;
      PrintNum(match, 10);
      PrintNum(offset, 10);
      PrintText("\n");
    }
    return true;
  }

  void Wide() {
    std::uint32_t at = pc_;
    std::uint8_t op = 0;
    if (!Next(op)) return;
    PrintText("\n");
    PrintInstructionHead(at, op);
    Operands(op == kIinc ? 4 : 2);
  }

  CodeInfo& code_;
  std::uint32_t pc_ = 0;
};

}  // namespace

bool DumpCode(CodeInfo& code) {
  try {
    code.maxStack = ReadU2();
    PrintLabelNum("  StackSize  ", code.maxStack, 4);
    code.maxLocals = ReadU2();
    PrintLabelNum("  LocalSize  ", code.maxLocals, 4);
    code.codeLength = ReadU4();
    PrintLabelNum("  CodeLength ", static_cast<std::int32_t>(code.codeLength), 4);
    NeedBytes(code.codeLength, 1);
    code.code.assign(code.codeLength, 0);
    if (!Disassembler(code).Run()) return false;

    code.exceptionTableLength = ReadU2();
    PrintLabelNum("  ExcepTableLength ", code.exceptionTableLength, 4);
    NeedBytes(code.exceptionTableLength, 8);
    code.exceptionTable.resize(code.exceptionTableLength);
    for (ExcepInfo& x : code.exceptionTable) {
      x.startPc = ReadU2();
      PrintLabelNum("    StartPC  ", x.startPc, 4);
      x.endPc = ReadU2();
      PrintLabelNum("    EndPC    ", x.endPc, 4);
      x.handlerPc = ReadU2();
      PrintLabelNum("    HandlerPC", x.handlerPc, 4);
      x.catchType = ReadU2();
      PrintLabelNum("    CatchType", x.catchType, 4);
    }
    code.attributesCount = ReadU2();
    PrintText("  AttributeCount ");
    PrintNum(code.attributesCount, 4);
  } catch (const Refused& r) {
    return Failed(r.reason);
  }
  return ReadAttributes(code.attributesCount, code.attributes, true);
}

}  // namespace JavaClassParser
