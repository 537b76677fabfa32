// Integer operations generated and executed: ALU operations, shifts,
// multiplications, divisions and conversions at sizes 1, 2 and 4 over the
// value table, with operands that die or stay live, swapped, constant or
// in memory, checked against C++.
#include <cstdio>

#include "natcomp/x86/tests/GenFixture.h"
#include "natcomp/x86/tests/GenValues.h"

namespace x86_test {
namespace {

// How the operands of the operation reach it.
enum Shape {
  kPlain,      // r = a op b
  kLive,       // r = a op b; the result is r ^ a (a lives on)
  kSwapped,    // r = b op a
  kMemory,     // b is loaded from a static in the same node
  kEaxDivisor, // b goes through a division by 1 first (in EAX when used)
  kEdxDivisor, // b goes through a remainder first (in EDX when used)
};

const char* ShapeName(Shape s) {
  static const char* names[] = {"plain", "live", "swapped", "memory", "eax", "edx"};
  return names[s];
}

struct AluCase {
  std::uint8_t op;
  std::uint8_t cls;
  std::int32_t size;
  Shape shape;
};

std::string Name(const AluCase& c) {
  return std::string(ir::opNames[c.op]) + " " + ir::typeClassNames[c.cls] + std::to_string(c.size) + " " +
         ShapeName(c.shape);
}

class GenAlu : public GenTest {
public:
  // Builds and compiles the case; the function it computes from the two
  // arguments (nullopt: not defined for them).
  void Check(const AluCase& c) {
    SCOPED_TRACE(Name(c));
    std::uint8_t cls = c.cls;
    std::uint8_t s = static_cast<std::uint8_t>(c.size);
    std::int32_t pa = Param(0, cls, s), pb = Param(1, cls, s);
    std::int32_t g = c.shape == kMemory ? Global(4, cls) : -1;
    std::int32_t a = Load(0, pa);
    std::int32_t b = c.shape == kMemory ? Load(0, g) : Load(0, pb);
    std::uint8_t pre = 0;
    std::uint32_t preK = 0;
    if (c.shape == kEaxDivisor) {
      pre = ir::o_slash;
      preK = 1;
    } else if (c.shape == kEdxDivisor) {
      pre = ir::o_rem;
      preK = cls == ir::tc_int ? (s == 4 ? 0x40000001u : (1u << (8 * s - 2)) + 1) : Mask(s);
    }
    if (pre != 0) b = Op(0, pre, {V(b), K(static_cast<std::int32_t>(preK), cls, s)}, cls, s);
    std::int32_t r = c.shape == kSwapped ? Op(0, c.op, {V(b), V(a)}, cls, s) : Op(0, c.op, {V(a), V(b)}, cls, s);
    if (c.shape == kLive) r = Op(0, ir::o_xor, {V(r), V(a)}, cls, s);
    Return(0, r, cls, s);
    Compiled code = Compile();
    SCOPED_TRACE(Listing(code));
    bool division = c.op == ir::o_div || c.op == ir::o_slash || c.op == ir::o_mod || c.op == ir::o_rem;
    int runs = 0;
    for (std::uint32_t x : ValueTable())
      for (std::uint32_t y : ValueTable()) {
        std::uint32_t by = y;
        if (pre != 0) by = Reference(pre, y, preK, cls, s);
        std::uint32_t l = c.shape == kSwapped ? by : x, rr = c.shape == kSwapped ? x : by;
        if (division && !DivisionDefined(l, rr, cls, s)) continue;
        std::uint32_t want = Reference(c.op, l, rr, cls, s);
        if (c.shape == kLive) want = (want ^ x) & Mask(s);
        if (c.shape == kMemory) SetGlobalWord(g, y);
        Outcome o = code.Call({x, c.shape == kMemory ? 0u : y});
        ASSERT_TRUE(Clean(o)) << x << " " << y;
        ASSERT_EQ(o.eax & Mask(s), want) << "a=" << std::hex << x << " b=" << y;
        ++runs;
      }
    EXPECT_GT(runs, 0);
  }
};

TEST_F(GenAlu, TwoOperandOperations) {
  for (std::uint8_t op : {ir::o_add, ir::o_sub, ir::o_and, ir::o_or, ir::o_xor, ir::o_mul})
    for (std::int32_t size : {1, 2, 4})
      for (Shape shape : {kPlain, kLive, kSwapped, kMemory}) {
        if (size != 4 && shape == kMemory) continue;
        Restart();
        Check({op, ir::tc_int, size, shape});
      }
}

TEST_F(GenAlu, Shifts) {
  for (std::uint8_t op : {ir::o_shl, ir::o_shr, ir::o_sar})
    for (std::int32_t size : {1, 2, 4})
      for (Shape shape : {kPlain, kLive, kSwapped}) {
        Restart();
        Check({op, ir::tc_int, size, shape});
      }
}

TEST_F(GenAlu, DivisionsByEveryDivisorForm) {
  for (std::uint8_t op : {ir::o_slash, ir::o_rem, ir::o_div, ir::o_mod})
    for (std::uint8_t cls : {ir::tc_int, ir::tc_unsigned})
      for (std::int32_t size : {1, 2, 4})
        for (Shape shape : {kPlain, kLive, kSwapped, kMemory, kEaxDivisor, kEdxDivisor}) {
          if (size != 4 && shape == kMemory) continue;
          Restart();
          Check({op, cls, size, shape});
        }
}

TEST_F(GenAlu, OneOperandMultiply) {
  // Unsigned products and byte products go through MUL / IMUL of EAX.
  for (std::uint8_t cls : {ir::tc_unsigned, ir::tc_int})
    for (std::int32_t size : {1, 2, 4})
      for (Shape shape : {kPlain, kLive, kSwapped, kEaxDivisor}) {
        Restart();
        Check({ir::o_mul, cls, size, shape});
      }
}

// A remainder or high product whose result leaves EAX while EAX is free:
// the dividend (factor) is loaded into EAX without a save, and nothing may
// be popped into EAX afterwards.  Each result is one word of a pair, so
// that it goes to EDX or to memory, beside a second division, product or
// sum of the same operands; the straight-line code pushes exactly as often
// as it pops.
TEST_F(GenAlu, AccumulatorSavedOnlyWhenHeld) {
  enum First { kRemThenQuot, kQuotThenRem, kMulhThenMul, kRemThenSum, kMulhThenSum };
  for (First first : {kRemThenQuot, kQuotThenRem, kMulhThenMul, kRemThenSum, kMulhThenSum})
    for (bool swapWords : {false, true}) {
      Restart();
      SCOPED_TRACE(std::to_string(first) + (swapWords ? " swapped" : ""));
      bool product = first == kMulhThenMul || first == kMulhThenSum;
      std::uint8_t c = product ? ir::tc_unsigned : ir::tc_int;
      std::int32_t a = Load(0, Param(0, c)), b = Load(0, Param(1, c));
      std::uint8_t op1 = product ? ir::o_mulh : ir::o_rem, op2 = ir::o_add;
      if (first == kRemThenQuot) op2 = ir::o_slash;
      if (first == kMulhThenMul) op2 = ir::o_mul;
      if (first == kQuotThenRem) op1 = ir::o_slash, op2 = ir::o_rem;
      std::int32_t x = Op(0, op1, {V(a), V(b)}, c), y = Op(0, op2, {V(a), V(b)}, c);
      std::int32_t pair = swapWords ? Op(0, ir::o_pair, {V(y), V(x)}, ir::tc_int, 8, c, 4)
                                    : Op(0, ir::o_pair, {V(x), V(y)}, ir::tc_int, 8, c, 4);
      Return(0, pair, ir::tc_int, 8);
      Compiled code = Compile();
      std::string text = Listing(code);
      SCOPED_TRACE(text);
      auto count = [&](const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
      };
      EXPECT_EQ(count("push "), count("pop "));
      for (std::uint32_t va : ValueTable())
        for (std::uint32_t vb : {1u, 7u, 0xFFFFFFF9u, 0x10001u}) {
          if (!product && !DivisionDefined(va, vb, c, 4)) continue;
          std::uint32_t wx = Reference(op1, va, vb, c, 4), wy = Reference(op2, va, vb, c, 4);
          if (op1 == ir::o_mulh) wx = static_cast<std::uint32_t>((std::uint64_t{va} * vb) >> 32);
          Outcome o = code.Call({va, vb});
          ASSERT_TRUE(Clean(o));
          EXPECT_EQ(o.eax, swapWords ? wy : wx) << std::hex << va << " " << vb;
          EXPECT_EQ(o.edx, swapWords ? wx : wy) << std::hex << va << " " << vb;
        }
    }
}

// Shifts by a count that is not a constant, where CL is in the way: ECX
// holds a value that lives across the shift, the count is the shifted
// value itself, the count lives on after the shift, the value to shift sits
// in ECX (and lives on), and the count is in memory.  CL gets the count,
// ECX gets back what it held, and the callee-saved registers and ESP come
// back.
TEST_F(GenAlu, ShiftsWhereCountOrValueMeetECX) {
  enum Shape { kEcxBusy, kSelf, kCountLives, kValueInEcx, kShiftedCount, kCountFromShift, kCountInMemory };
  struct Case {
    const char* name;
    Shape shape;
  };
  const Case cases[] = {{"ECX busy across the shift", kEcxBusy}, {"x by x", kSelf},
                        {"count lives on", kCountLives},         {"value in ECX lives on", kValueInEcx},
                        {"a shift's result by itself", kShiftedCount}, {"count from a shift by CL", kCountFromShift},
                        {"count in memory", kCountInMemory}};
  auto sh = [](std::uint8_t op, std::uint32_t x, std::uint32_t n) { return Reference(op, x, n, ir::tc_int, 4); };
  for (const Case& k : cases)
    for (std::uint8_t op : {ir::o_shl, ir::o_shr, ir::o_sar}) {
      Restart();
      SCOPED_TRACE(std::string(k.name) + " " + ir::opNames[op]);
      std::int32_t a = Load(0, Param(0)), b = Load(0, Param(1));
      std::int32_t g = k.shape == kCountInMemory ? Global(4) : -1;
      std::int32_t r = 0;
      std::vector<std::int32_t> keep;
      switch (k.shape) {
        case kEcxBusy:
          // b (in ECX) and five more values live across the shift take
          // every free register; the count is computed after them.
          for (int i = 0; i < 5; ++i) keep.push_back(Op(0, ir::o_add, {V(Op(0, ir::o_mul, {V(a), K(i + 3)})), K(i)}));
          r = Op(0, op, {V(a), V(Op(0, ir::o_xor, {V(a), K(3)}))});
          keep.push_back(b);
          break;
        case kSelf: r = Op(0, op, {V(a), V(a)}); break;
        case kCountLives: {
          std::int32_t c = Op(0, ir::o_add, {V(b), K(1)});
          r = Op(0, ir::o_xor, {V(Op(0, op, {V(a), V(c)})), V(c)});
          break;
        }
        case kValueInEcx: {
          std::int32_t c = Op(0, ir::o_add, {V(b), K(1)});
          r = Op(0, ir::o_xor, {V(Op(0, op, {V(c), V(a)})), V(c)});
          break;
        }
        case kShiftedCount: {
          std::int32_t s1 = Op(0, op, {V(a), V(b)});
          r = Op(0, op, {V(s1), V(s1)});
          break;
        }
        case kCountFromShift: {
          std::int32_t s1 = Op(0, op, {V(a), V(b)});
          r = Op(0, ir::o_add, {V(Op(0, op, {V(b), V(s1)})), V(s1)});
          break;
        }
        case kCountInMemory: r = Op(0, op, {V(a), V(Load(0, g))}); break;
      }
      for (std::int32_t x : keep) r = Op(0, ir::o_xor, {V(r), V(x)});
      Return(0, r);
      Compiled code = Compile();
      SCOPED_TRACE(Listing(code));
      if (getenv("NC_SHOW")) std::printf("%s\n", Listing(code).c_str());
      for (std::uint32_t x : ValueTable())
        for (std::uint32_t y : {0u, 1u, 7u, 31u, 32u, 0xFFFFFFFFu, 0x12345678u}) {
          std::uint32_t want = 0;
          switch (k.shape) {
            case kEcxBusy:
              want = sh(op, x, x ^ 3) ^ y;
              for (std::uint32_t i = 0; i < 5; ++i) want ^= x * (i + 3) + i;
              break;
            case kSelf: want = sh(op, x, x); break;
            case kCountLives: want = sh(op, x, y + 1) ^ (y + 1); break;
            case kValueInEcx: want = sh(op, y + 1, x) ^ (y + 1); break;
            case kShiftedCount: {
              std::uint32_t s1 = sh(op, x, y);
              want = sh(op, s1, s1);
              break;
            }
            case kCountFromShift: {
              std::uint32_t s1 = sh(op, x, y);
              want = sh(op, y, s1) + s1;
              break;
            }
            case kCountInMemory: want = sh(op, x, y); break;
          }
          if (k.shape == kCountInMemory) SetGlobalWord(g, y);
          Outcome o = code.Call({x, k.shape == kCountInMemory ? 0u : y});
          ASSERT_TRUE(Clean(o));
          ASSERT_EQ(o.eax, want) << std::hex << x << " " << y;
        }
    }
}

// A narrow value widened: a signed operand extends with its sign whatever
// the class of the result (Java's (char) of a byte: -128 becomes 0xFF80),
// an unsigned one with zeros; an 8-byte result gets its high word too, also
// when the value is extended in the register that holds it (the operand
// dies there) or when it lives on beside the result.
TEST_F(GenAlu, WideningsFollowTheOperandsClass) {
  struct Kind {
    std::uint8_t cls;
    std::int32_t size;
  };
  const Kind from[] = {{ir::tc_int, 1}, {ir::tc_int, 2}, {ir::tc_unsigned, 1}, {ir::tc_unsigned, 2},
                       {ir::tc_int, 4}, {ir::tc_unsigned, 4}};
  const Kind to[] = {{ir::tc_int, 2}, {ir::tc_unsigned, 2}, {ir::tc_int, 4},
                     {ir::tc_unsigned, 4}, {ir::tc_int, 8}, {ir::tc_unsigned, 8}};
  for (const Kind& f : from)
    for (const Kind& r : to)
      for (bool live : {false, true}) {
        if (r.size <= f.size || (live && r.size == 8)) continue;
        Restart();
        SCOPED_TRACE(std::string(ir::typeClassNames[f.cls]) + std::to_string(f.size) + " to " +
                     ir::typeClassNames[r.cls] + std::to_string(r.size) + (live ? " live" : ""));
        std::uint8_t fs = static_cast<std::uint8_t>(f.size), rs = static_cast<std::uint8_t>(r.size);
        std::int32_t a = Load(0, Param(0));
        std::int32_t narrow = Op(0, ir::o_conv, {V(a)}, f.cls, fs, ir::tc_int, 4);
        std::int32_t wide = Op(0, ir::o_conv, {V(narrow)}, r.cls, rs, f.cls, fs);
        if (live) {
          // The narrow value lives on: the widening copies it.
          std::int32_t back = Op(0, ir::o_conv, {V(narrow)}, r.cls, rs, f.cls, fs);
          wide = Op(0, ir::o_xor, {V(Op(0, ir::o_add, {V(wide), V(back)}, r.cls, rs)), V(back)}, r.cls, rs);
        }
        Return(0, wide, r.cls, rs);
        Compiled code = Compile();
        SCOPED_TRACE(Listing(code));
        for (std::uint32_t x : ValueTable()) {
          std::uint32_t low = Widen(x, f.size, Signed(f.cls));
          std::uint32_t high = Signed(f.cls) && (low >> 31) != 0 ? 0xFFFFFFFFu : 0u;
          Outcome o = code.Call({x, 0});
          ASSERT_TRUE(Clean(o));
          std::uint32_t want = live ? ((low + low) ^ low) & Mask(r.size) : low & Mask(r.size);
          ASSERT_EQ(o.eax & Mask(r.size), want) << std::hex << x;
          if (r.size == 8) ASSERT_EQ(o.edx, high) << std::hex << x;
        }
      }
}

}  // namespace
}  // namespace x86_test
