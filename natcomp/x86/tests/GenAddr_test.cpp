// Address arithmetic, loads through computed addresses and integer
// conversions generated and executed over the value table.
#include "natcomp/x86/tests/GenFixture.h"
#include "natcomp/x86/tests/GenValues.h"

namespace x86_test {
namespace {

class GenAddr : public GenTest {};

// Products by 2, 3, 4, 5, 8 and 9 are address arithmetic: one LEA (or a
// shift), never a multiply instruction; the result stays right.
TEST_F(GenAddr, ProductsByScalesAreLea) {
  for (std::int32_t k : {2, 3, 4, 5, 8, 9}) {
    Restart();
    SCOPED_TRACE("x * " + std::to_string(k));
    std::int32_t x = Load(0, Param(0));
    Return(0, Op(0, ir::o_mul, {V(x), K(k)}));
    Compiled c = Compile();
    std::string text = Listing(c);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find("mul"), std::string::npos);
    if (k == 3 || k == 5 || k == 9) {
      // One LEA r, [x + x * (k - 1)].
      std::string scaled = "*" + std::to_string(k - 1) + "]";
      std::size_t at = text.find("lea ");
      ASSERT_NE(at, std::string::npos);
      EXPECT_NE(text.find(scaled, at), std::string::npos);
      EXPECT_EQ(text.find("lea ", at + 1), std::string::npos);
    }
    for (std::uint32_t v : ValueTable()) {
      Outcome o = c.Call({v});
      ASSERT_TRUE(Clean(o));
      EXPECT_EQ(o.eax, v * static_cast<std::uint32_t>(k)) << std::hex << v;
    }
  }
}

// base + index * 4 + displacement read from a static array, the index a
// parameter; the sum of two parameters plus a constant is one LEA.
TEST_F(GenAddr, BaseIndexDisplacement) {
  std::int32_t g = Global(32);
  std::int32_t i = Load(0, Param(0));
  std::int32_t scaled = Op(0, ir::o_mul, {V(i), K(4)});
  std::int32_t at = Op(0, ir::o_add, {A(g, 8), V(scaled)}, ir::tc_ref);
  std::int32_t w = Op(0, ir::o_loadmem, {V(at)});
  Return(0, w);
  Compiled c = Compile();
  SCOPED_TRACE(Listing(c));
  for (std::uint32_t k = 0; k < 8; ++k) SetGlobalWord(g, 0x1000u * k + 7, static_cast<std::int32_t>(4 * k));
  for (std::uint32_t idx = 0; idx < 6; ++idx) {
    Outcome o = c.Call({idx});
    ASSERT_TRUE(Clean(o));
    EXPECT_EQ(o.eax, 0x1000u * (idx + 2) + 7) << idx;
  }
}

// An index shifted by a constant is a scaled index; the shift count is a
// one-byte constant (the shift's operation size is 1, as the translation
// of array accesses makes it), read at its own size.
TEST_F(GenAddr, IndexShiftedByAByteConstant) {
  for (std::int32_t k : {1, 2, 3}) {
    Restart();
    SCOPED_TRACE("i << " + std::to_string(k));
    std::int32_t g = Global(64);
    std::int32_t i = Load(0, Param(0));
    std::int32_t scaled = Op(0, ir::o_shl, {V(i), K(k, ir::tc_int, 1)}, ir::tc_int, 4, ir::tc_int, 1);
    std::int32_t at = Op(0, ir::o_add, {A(g, 0), V(scaled)}, ir::tc_ref);
    Return(0, Op(0, ir::o_loadmem, {V(at)}));
    Compiled c = Compile();
    SCOPED_TRACE(Listing(c));
    // Word w holds 0x01010101 * w: the word read at byte offset b is the
    // little-endian mix of words b / 4 and b / 4 + 1.
    auto word = [](std::uint32_t w) { return 0x01010101u * w; };
    for (std::uint32_t w = 0; w < 16; ++w) SetGlobalWord(g, word(w), static_cast<std::int32_t>(4 * w));
    for (std::uint32_t idx = 0; idx < 8; ++idx) {
      std::uint32_t b = idx << k, lo = word(b / 4), hi = word(b / 4 + 1), shift = 8 * (b % 4);
      std::uint32_t expected = shift == 0 ? lo : (lo >> shift) | (hi << (32 - shift));
      Outcome o = c.Call({idx});
      ASSERT_TRUE(Clean(o));
      EXPECT_EQ(o.eax, expected) << idx;
    }
  }
}

TEST_F(GenAddr, SumPlusConstantIsOneLea) {
  std::int32_t a = Load(0, Param(0)), b = Load(0, Param(1));
  std::int32_t s = Op(0, ir::o_add, {V(a), V(b)});
  Return(0, Op(0, ir::o_add, {V(s), K(12)}));
  Compiled c = Compile();
  std::string text = Listing(c);
  SCOPED_TRACE(text);
  EXPECT_NE(text.find("lea "), std::string::npos);
  for (std::uint32_t x : ValueTable())
    for (std::uint32_t y : ValueTable()) {
      Outcome o = c.Call({x, y});
      ASSERT_TRUE(Clean(o));
      ASSERT_EQ(o.eax, x + y + 12u);
    }
}

// Widening conversions from 1 and 2 bytes extend by the source's class;
// narrowing ones keep the low bytes.
TEST_F(GenAddr, IntegerConversions) {
  struct Case {
    std::uint8_t fromCls;
    std::uint8_t fromSize;
    std::uint8_t toCls;
    std::uint8_t toSize;
  };
  const Case cases[] = {
      {ir::tc_int, 1, ir::tc_int, 4},      {ir::tc_unsigned, 1, ir::tc_int, 4}, {ir::tc_int, 2, ir::tc_int, 4},
      {ir::tc_unsigned, 2, ir::tc_int, 4}, {ir::tc_int, 1, ir::tc_int, 2},      {ir::tc_unsigned, 1, ir::tc_unsigned, 2},
      {ir::tc_int, 4, ir::tc_int, 1},      {ir::tc_int, 4, ir::tc_int, 2},      {ir::tc_int, 2, ir::tc_int, 1},
  };
  for (const Case& k : cases) {
    Restart();
    SCOPED_TRACE(std::string(ir::typeClassNames[k.fromCls]) + std::to_string(k.fromSize) + " to " +
                 ir::typeClassNames[k.toCls] + std::to_string(k.toSize));
    std::int32_t x = Load(0, Param(0, k.fromCls, k.fromSize));
    std::int32_t r = Op(0, ir::o_conv, {V(x)}, k.toCls, k.toSize, k.fromCls, k.fromSize);
    Return(0, r, k.toCls, k.toSize);
    Compiled c = Compile();
    SCOPED_TRACE(Listing(c));
    for (std::uint32_t v : ValueTable()) {
      Outcome o = c.Call({v});
      ASSERT_TRUE(Clean(o));
      std::uint32_t want = Widen(v, k.fromSize, Signed(k.fromCls)) & Mask(k.toSize);
      EXPECT_EQ(o.eax & Mask(k.toSize), want) << std::hex << v;
    }
  }
}

// Loads of 1 and 2 bytes through an address, extended by their class, and
// stores of 1, 2 and 4 bytes that leave the bytes around them alone.
TEST_F(GenAddr, ExtendingLoadsAndNarrowStores) {
  for (std::uint8_t cls : {ir::tc_int, ir::tc_unsigned})
    for (std::uint8_t size : {1, 2}) {
      Restart();
      SCOPED_TRACE(std::string("load ") + ir::typeClassNames[cls] + std::to_string(size));
      std::int32_t g = Global(8);
      std::int32_t w = Op(0, ir::o_loadmem, {A(g, 4)}, cls, size);
      Return(0, Op(0, ir::o_conv, {V(w)}, ir::tc_int, 4, cls, size));
      Compiled c = Compile();
      SCOPED_TRACE(Listing(c));
      for (std::uint32_t v : ValueTable()) {
        SetGlobalWord(g, v, 4);
        Outcome o = c.Call({});
        ASSERT_TRUE(Clean(o));
        EXPECT_EQ(o.eax, Widen(v, size, Signed(cls))) << std::hex << v;
      }
    }
  for (std::uint8_t size : {1, 2, 4}) {
    Restart();
    SCOPED_TRACE("store " + std::to_string(size));
    std::int32_t g = Global(12);
    std::int32_t x = Load(0, Param(0, ir::tc_int, size));
    Stmt(0, ir::o_storemem, {A(g, 4), V(x)}, ir::tc_int, size);
    ReturnNothing(0);
    Compiled c = Compile();
    SCOPED_TRACE(Listing(c));
    for (std::uint32_t v : ValueTable()) {
      SetGlobalWord(g, 0xA1A2A3A4u, 0);
      SetGlobalWord(g, 0xB1B2B3B4u, 4);
      SetGlobalWord(g, 0xC1C2C3C4u, 8);
      Outcome o = c.Call({v});
      ASSERT_TRUE(Clean(o));
      EXPECT_EQ(GlobalWord(g, 0), 0xA1A2A3A4u);
      EXPECT_EQ(GlobalWord(g, 4), (0xB1B2B3B4u & ~Mask(size)) | (v & Mask(size))) << std::hex << v;
      EXPECT_EQ(GlobalWord(g, 8), 0xC1C2C3C4u);
    }
  }
}

// x * 3, 5 and 9 of a variable in a register or with its home in memory
// (NOREGVARS), dying there or used again: at most a load of x, then one
// LEA whose base and index are the same register; no copy of x before it
// and no multiply.
TEST_F(GenAddr, SelfScaledSumIsOneLeaOnOneRegister) {
  for (bool inMemory : {false, true})
    for (bool usedAgain : {false, true})
      for (std::int32_t k : {3, 5, 9}) {
        Restart();
        SCOPED_TRACE(std::string(inMemory ? "memory" : "register") + (usedAgain ? " used again" : "") + " x * " +
                     std::to_string(k));
        opAttrs::target.option_word = Options::kTrapStubs | (inMemory ? Options::kNoRegVars : 0u);
        std::int32_t x = Load(0, Param(0));
        std::int32_t y = Op(0, ir::o_mul, {V(x), K(k)});
        Return(0, usedAgain ? Op(0, ir::o_xor, {V(y), V(x)}) : y);
        Compiled c = Compile();
        std::vector<Insn> insns = Disassemble(c.code);
        SCOPED_TRACE(Texts(insns));
        int leas = 0;
        for (const Insn& in : insns) {
          std::string mnemonic = in.text.substr(0, in.text.find(' '));
          EXPECT_EQ(mnemonic.find("mul"), std::string::npos);
          if (mnemonic == "lea") {
            ++leas;
            ASSERT_EQ(in.x86.op_count, 2);
            const cs_x86_op& m = in.x86.operands[1];
            ASSERT_EQ(m.type, X86_OP_MEM);
            EXPECT_EQ(m.mem.base, m.mem.index);
            EXPECT_EQ(m.mem.scale, k - 1);
            EXPECT_EQ(m.mem.disp, 0);
          } else if (mnemonic == "mov" && leas == 0) {
            // Before the LEA only x's load.
            EXPECT_EQ(in.x86.operands[1].type, X86_OP_MEM) << in.text;
          }
        }
        EXPECT_EQ(leas, 1);
        for (std::uint32_t v : ValueTable()) {
          Outcome o = c.Call({v});
          ASSERT_TRUE(Clean(o));
          std::uint32_t want = v * static_cast<std::uint32_t>(k);
          EXPECT_EQ(o.eax, usedAgain ? want ^ v : want) << std::hex << v;
        }
      }
}

// A variable as the index of an address into a static array, in a register
// or in memory (NOREGVARS), scaled by a multiply, by a shift or as
// i + i * 8, and used again after the read or not: the element read is the
// one at 8 + scaled index.
TEST_F(GenAddr, VariableAsIndex) {
  enum Form { kMul4, kShl2, kSelf9 };
  auto byteAt = [](std::uint32_t j) { return static_cast<std::uint8_t>(j * 37 + 11); };
  for (bool inMemory : {false, true})
    for (bool usedAgain : {false, true})
      for (Form form : {kMul4, kShl2, kSelf9}) {
        Restart();
        SCOPED_TRACE(std::string(inMemory ? "memory" : "register") + (usedAgain ? " used again " : " ") +
                     std::to_string(form));
        opAttrs::target.option_word = Options::kTrapStubs | (inMemory ? Options::kNoRegVars : 0u);
        std::int32_t g = Global(96);
        std::int32_t i = Load(0, Param(0));
        std::int32_t scaled = form == kShl2 ? Op(0, ir::o_shl, {V(i), K(2)}) : Op(0, ir::o_mul, {V(i), K(form == kMul4 ? 4 : 9)});
        std::int32_t at = Op(0, ir::o_add, {A(g, 8), V(scaled)}, ir::tc_ref);
        std::int32_t w = Op(0, ir::o_loadmem, {V(at)});
        Return(0, usedAgain ? Op(0, ir::o_add, {V(w), V(i)}) : w);
        Compiled c = Compile();
        SCOPED_TRACE(Listing(c));
        for (std::uint32_t j = 0; j < 96; j += 4)
          SetGlobalWord(g, byteAt(j) | byteAt(j + 1) << 8 | byteAt(j + 2) << 16 | static_cast<std::uint32_t>(byteAt(j + 3)) << 24,
                        static_cast<std::int32_t>(j));
        for (std::uint32_t idx = 0; idx < 8; ++idx) {
          std::uint32_t off = 8 + idx * (form == kSelf9 ? 9 : 4);
          std::uint32_t want = byteAt(off) | byteAt(off + 1) << 8 | byteAt(off + 2) << 16 |
                               static_cast<std::uint32_t>(byteAt(off + 3)) << 24;
          Outcome o = c.Call({idx});
          ASSERT_TRUE(Clean(o));
          EXPECT_EQ(o.eax, usedAgain ? want + idx : want) << idx;
        }
      }
}

}  // namespace
}  // namespace x86_test
