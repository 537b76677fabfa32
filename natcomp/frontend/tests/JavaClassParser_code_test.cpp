// The reader's bytecode checks on hand-made methods: what the translation
// cannot give a meaning to (undefined opcodes, branches and handlers off
// instruction starts, stack underflow and overflow, stacks that differ where
// paths join, ret without jsr, athrow of an int, objects used before their
// constructor ran) is refused with the method, the pc and the reason, and
// the code compilers write is read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/frontend/tests/JavaClassParser_support.h"

namespace {

using namespace JavaClassParser;
using jcp_test::Bytes;
using jcp_test::Writer;

struct Handler {
  unsigned start, end, handler, type;
};

// One static method m of class p/C.
struct Method {
  Method(unsigned stack, unsigned locals, Bytes bytes, std::vector<Handler> table = {}, unsigned type = 9)
      : maxStack(stack), maxLocals(locals), code(std::move(bytes)), handlers(std::move(table)), descriptor(type) {}
  unsigned maxStack;
  unsigned maxLocals;
  Bytes code;
  std::vector<Handler> handlers;
  unsigned descriptor;  // #9 ()V, #25 (I)I
};

// Pool: #1 "p/C", #2 Class #1, #3 "java/lang/Object", #4 Class #3, #5
// "Code", #6 "m", #7 "java/lang/Runnable", #8 "<init>", #9 "()V", #10
// NameAndType <init>()V, #11 Methodref Object.<init>()V, #12 "I", #13 "f",
// #14 NameAndType f I, #15 Fieldref p/C.f, #16 Integer 7, #17 Long (and
// #18), #19 Class #7, #20 "toString", #21 "()Ljava/lang/String;", #22
// NameAndType toString, #23 Methodref Object.toString, #24 "x", #25 "(I)I".
Bytes ClassWith(const Method& m) {
  Writer w;
  w.u4(0xCAFEBABE).u2(0).u2(48).u2(26);
  w.utf8("p/C").u1(kClass).u2(1).utf8("java/lang/Object").u1(kClass).u2(3).utf8("Code").utf8("m");
  w.utf8("java/lang/Runnable").utf8("<init>").utf8("()V").u1(kNameAndType).u2(8).u2(9);
  w.u1(kMethodref).u2(4).u2(10).utf8("I").utf8("f").u1(kNameAndType).u2(13).u2(12).u1(kFieldref).u2(2).u2(14);
  w.u1(kInteger).u4(7).u1(kLong).u4(0).u4(1).u1(kClass).u2(7).utf8("toString").utf8("()Ljava/lang/String;");
  w.u1(kNameAndType).u2(20).u2(21).u1(kMethodref).u2(4).u2(22).utf8("x").utf8("(I)I");
  w.u2(0x21).u2(2).u2(4).u2(0);
  w.u2(1).u2(0x8).u2(13).u2(12).u2(0);  // static int f
  Writer code;
  code.u2(m.maxStack).u2(m.maxLocals).u4(static_cast<std::uint32_t>(m.code.size())).bytes(m.code);
  code.u2(static_cast<unsigned>(m.handlers.size()));
  for (const Handler& h : m.handlers) code.u2(h.start).u2(h.end).u2(h.handler).u2(h.type);
  code.u2(0);
  w.u2(1).u2(0x9).u2(6).u2(m.descriptor).u2(1);
  w.u2(5).u4(static_cast<std::uint32_t>(code.b.size())).bytes(code.b);
  w.u2(0);
  return w.b;
}

class CodeCheckTest : public ::testing::Test {
protected:
  void SetUp() override {
    jcp_test::Setup(info, errors);
    classList = nullptr;
  }
  // The refusal of the class with the method, "" when it is read.
  std::string Read(const Method& m) {
    bool ok = false;
    jcp_test::ReadWhole(ClassWith(m), false, &ok);
    EXPECT_EQ(classList, nullptr);
    return ok ? "" : std::string(refusal->Text());
  }
  jcp_test::CaptureInfo* info = nullptr;
  jcp_test::CountingErrors* errors = nullptr;
};

// Code as compilers write it: finally as a subroutine with a handler, a
// constructed object, a loop, longs, a parameter, wide, a switch.
TEST_F(CodeCheckTest, CompiledShapesAreRead) {
  const Method valid[] = {
      {1, 0, {0xb1}},
      // 0 iconst_1, istore_0, jsr 12, return; 6 handler: astore_1, jsr 12,
      // aload_1, athrow; 12 subroutine: astore_2, iinc 0 1, ret 2.
      {1, 3, {0x04, 0x3b, 0xa8, 0, 10, 0xb1, 0x4c, 0xa8, 0, 5, 0x2b, 0xbf, 0x4d, 0x84, 0, 1, 0xa9, 2}, {{0, 5, 6, 0}}},
      // new Object, dup, invokespecial <init>, pop, return.
      {2, 0, {0xbb, 0, 4, 0x59, 0xb7, 0, 11, 0x57, 0xb1}},
      // The constructed object stored and loaded before its constructor.
      {2, 1, {0xbb, 0, 4, 0x4b, 0x2a, 0xb7, 0, 11, 0xb1}},
      // i = 0; do i++ while (i < 10).
      {2, 1, {0x03, 0x3b, 0x84, 0, 1, 0x1a, 0x10, 10, 0xa1, 0xff, 0xfa, 0xb1}},
      // lconst_1, dup2, ladd, pop2, return.
      {4, 0, {0x0a, 0x5c, 0x61, 0x58, 0xb1}},
      {1, 1, {0x1a, 0xac}, {}, 25},
      {1, 1, {0xc4, 0x15, 0, 0, 0xac}, {}, 25},
      // iload_0, lookupswitch without pairs to 12, iconst_0, ireturn.
      {1, 1, {0x1a, 0xab, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0x03, 0xac}, {}, 25},
      // getstatic f, ldc 7, iadd, putstatic f, ldc2_w, pop2, return.
      {2, 0, {0xb2, 0, 15, 0x12, 16, 0x60, 0xb3, 0, 15, 0x14, 0, 17, 0x58, 0xb1}},
  };
  for (std::size_t i = 0; i < std::size(valid); ++i) EXPECT_EQ(Read(valid[i]), "") << i;
}

TEST_F(CodeCheckTest, RefusedWithTheMethodThePcAndTheReason) {
  struct Case {
    Method method;
    std::string reason;  // after "method m()V" (or m(I)I)
  };
  const Case cases[] = {
      {{1, 0, {0xca}}, ", pc 0: undefined opcode 0xCA"},
      {{1, 0, {0x00, 0xff}}, ", pc 1: undefined opcode 0xFF"},
      {{1, 0, {0xba, 0, 16, 0, 0, 0xb1}}, ", pc 0: invokedynamic, which the compiler does not translate"},
      {{1, 0, {}}, ": the code is empty"},
      {{1, 0, {0x11, 0}}, ", pc 0: sipush runs past the end of the code"},
      {{1, 1, {0xc4, 0x60}}, ", pc 0: wide before iadd, which takes no local index"},
      {{1, 0, {0x03, 0x57}}, ", pc 1: the code runs off its end after pop"},
      // Branches and handlers.
      {{1, 0, {0xa7, 0, 1, 0xb1}}, ", pc 0: the branch of goto goes to 1, which is no instruction start"},
      {{1, 0, {0xa7, 0, 16, 0xb1}}, ", pc 0: the branch of goto goes to 16, outside the code"},
      {{1, 0, {0x00, 0xa7, 0xff, 0xfe}}, ", pc 1: the branch of goto goes to -1, outside the code"},
      {{1, 1, {0x1a, 0xab, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0x03, 0xac}, {}, 25},
       ", pc 1: the branch of lookupswitch goes to 3, which is no instruction start"},
      {{1, 0, {0x11, 0, 1, 0x57, 0xb1}, {{1, 4, 3, 0}}}, ": exception handler 0: its start 1 is no instruction start"},
      {{1, 0, {0x11, 0, 1, 0x57, 0xb1}, {{0, 9, 3, 0}}}, ": exception handler 0: its end 9 lies outside the code"},
      {{1, 0, {0x11, 0, 1, 0x57, 0xb1}, {{0, 4, 2, 0}}}, ": exception handler 0: its handler 2 is no instruction start"},
      {{1, 0, {0x11, 0, 1, 0x57, 0xb1}, {{3, 3, 4, 0}}}, ": exception handler 0: its range 3 to 3 is empty"},
      {{1, 0, {0x11, 0, 1, 0x57, 0xb1}, {{0, 4, 4, 12}}}, ": exception handler 0: its catch type #12 is no Class constant"},
      // The operand stack.
      {{1, 0, {0x57, 0xb1}}, ", pc 0: pop underflows the operand stack"},
      {{2, 0, {0x03, 0x60, 0xb1}}, ", pc 1: iadd underflows the operand stack"},
      {{1, 0, {0x03, 0x03, 0x57, 0x57, 0xb1}}, ", pc 1: iconst_0 grows the operand stack past max_stack 1"},
      {{1, 0, {0x03, 0x99, 0, 4, 0x04, 0xb1}}, ", pc 5: paths join with 0 and 1 operand-stack slots"},
      {{1, 0, {0x03, 0x99, 0, 7, 0x0b, 0xa7, 0, 4, 0x03, 0x57, 0xb1}},
       ", pc 9: paths join with a float and an int in operand-stack slot 0"},
      {{2, 0, {0x0a, 0x57, 0x57, 0xb1}}, ", pc 1: pop splits a long or double"},
      {{2, 0, {0x0b, 0x03, 0x60, 0x57, 0xb1}}, ", pc 2: iadd takes an int, not a float"},
      {{1, 0, {0x03, 0xbf}}, ", pc 1: athrow takes a reference, not an int"},
      {{1, 0, {0x03, 0xac}}, ", pc 1: ireturn in a method that returns V"},
      // Subroutines.
      {{1, 1, {0xa9, 0}}, ", pc 0: ret of local 0, which holds no return address (no jsr reaches it)"},
      {{1, 1, {0xa8, 0, 4, 0xb1, 0x57, 0xa9, 0}}, ", pc 5: ret of local 0, which holds no return address (no jsr reaches it)"},
      // Objects before their constructor.
      {{2, 0, {0xbb, 0, 4, 0x59, 0xb6, 0, 23, 0x57, 0x57, 0xb1}}, ", pc 4: invokevirtual uses an object before its constructor ran"},
      {{1, 0, {0xbb, 0, 4, 0xbf}}, ", pc 3: athrow uses an object before its constructor ran"},
      {{1, 1, {0xbb, 0, 4, 0x4b, 0x2a, 0xb3, 0, 15, 0xb1}}, ", pc 5: putstatic takes an int, not an object before its constructor ran"},
      // Constants and members.
      {{2, 0, {0x12, 17, 0x58, 0xb1}}, ", pc 0: ldc of #17, a Long constant"},
      {{2, 0, {0x14, 0, 16, 0x58, 0xb1}}, ", pc 0: ldc2_w of #16, an Integer constant"},
      {{1, 0, {0xb2, 0, 11, 0x57, 0xb1}}, ", pc 0: getstatic of #11, a Methodref constant"},
      {{1, 0, {0xb2, 0, 99, 0x57, 0xb1}}, ", pc 0: getstatic refers to #99, outside the constant pool"},
      {{1, 0, {0xbb, 0, 24, 0x57, 0xb1}}, ", pc 0: new of #24, a Utf8 constant"},
      {{1, 0, {0xb8, 0, 11, 0xb1}},
       ", pc 0: invokestatic of <init>()V: only invokespecial calls a constructor, and nothing the class initialiser"},
      // Locals.
      {{1, 0, {0x03, 0x3b, 0xb1}}, ", pc 1: istore_0 of local 0, outside the 0 locals"},
      {{1, 0, {0x1a, 0xac}, {}, 25}, ": max_locals 0 cannot hold its 1 parameter slots"},
  };
  for (const Case& c : cases) {
    std::string method = c.method.descriptor == 25 ? "method m(I)I" : "method m()V";
    EXPECT_EQ(Read(c.method), method + c.reason);
  }
}

TEST_F(CodeCheckTest, EveryUnassignedOpcodeIsRefused) {
  for (int op = 0xca; op <= 0xff; ++op) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "method m()V, pc 0: undefined opcode 0x%02X", op);
    EXPECT_EQ(Read({1, 0, {static_cast<std::uint8_t>(op), 0xb1}}), expected);
  }
}

}  // namespace
