// Set operations generated and executed: masks by a run-time bit number
// from the run-time stubs' mask tables, into registers and in place in
// memory, checked against C++ for every bit number.
#include "natcomp/x86/tests/GenFixture.h"
#include "testsupport/TestSupport.h"

namespace x86_test {
namespace {

constexpr std::uint8_t kSet = ir::tc_unsigned;

std::uint32_t Low(std::uint32_t i) { return i == 31 ? ~0u : (2u << i) - 1; }  // bits 0..i
std::uint32_t High(std::uint32_t i) { return ~0u << i; }                       // bits i..31

class GenSet : public GenTest {};

struct SetCase {
  const char* name;
  // Builds the operation from the set s and the bit number b; its result.
  std::int32_t (*build)(GenSet& g, std::int32_t s, std::int32_t b);
  std::uint32_t (*want)(std::uint32_t s, std::uint32_t b);
};

TEST_F(GenSet, MasksFromTheTablesForEveryBitNumber) {
  NC_NEED(HaveImages(), "the run-time stubs");
  const SetCase cases[] = {
      {"incl", [](GenSet& g, std::int32_t s, std::int32_t b) { return g.Op(0, ir::o_incl, {V(s), V(b)}, kSet); },
       [](std::uint32_t s, std::uint32_t b) { return s | 1u << b; }},
      {"excl", [](GenSet& g, std::int32_t s, std::int32_t b) { return g.Op(0, ir::o_excl, {V(s), V(b)}, kSet); },
       [](std::uint32_t s, std::uint32_t b) { return s & ~(1u << b); }},
      {"{b}", [](GenSet& g, std::int32_t, std::int32_t b) { return g.Op(0, ir::o_incl, {K(0, kSet), V(b)}, kSet); },
       [](std::uint32_t, std::uint32_t b) { return 1u << b; }},
      {"all but b",
       [](GenSet& g, std::int32_t, std::int32_t b) { return g.Op(0, ir::o_excl, {K(-1, kSet), V(b)}, kSet); },
       [](std::uint32_t, std::uint32_t b) { return ~(1u << b); }},
      {"loset", [](GenSet& g, std::int32_t, std::int32_t b) { return g.Op(0, ir::o_loset, {V(b)}, kSet); },
       [](std::uint32_t, std::uint32_t b) { return Low(b); }},
      {"hiset", [](GenSet& g, std::int32_t, std::int32_t b) { return g.Op(0, ir::o_hiset, {V(b)}, kSet); },
       [](std::uint32_t, std::uint32_t b) { return High(b); }},
      {"s and loset",
       [](GenSet& g, std::int32_t s, std::int32_t b) {
         return g.Op(0, ir::o_and, {V(s), V(g.Op(0, ir::o_loset, {V(b)}, kSet))}, kSet);
       },
       [](std::uint32_t s, std::uint32_t b) { return s & Low(b); }},
      {"s live on",
       [](GenSet& g, std::int32_t s, std::int32_t b) {
         return g.Op(0, ir::o_xor, {V(g.Op(0, ir::o_incl, {V(s), V(b)}, kSet)), V(s)}, kSet);
       },
       [](std::uint32_t s, std::uint32_t b) { return (s | 1u << b) ^ s; }},
  };
  for (const SetCase& c : cases) {
    Restart();
    SCOPED_TRACE(c.name);
    std::int32_t s = Load(0, Param(0, kSet)), b = Load(0, Param(1));
    Return(0, c.build(*this, s, b), kSet);
    Compiled code = Compile();
    SCOPED_TRACE(Listing(code));
    for (std::uint32_t set : {0u, 0x80000001u, 0x12345678u, ~0u})
      for (std::uint32_t bit = 0; bit < 32; ++bit) {
        Outcome o = code.Call({set, bit});
        ASSERT_TRUE(Clean(o));
        ASSERT_EQ(o.eax, c.want(set, bit)) << std::hex << set << " " << std::dec << bit;
      }
  }
}

// A set in a static loaded, changed and stored back.
TEST_F(GenSet, InPlaceUpdatesOfASetInMemory) {
  NC_NEED(HaveImages(), "the run-time stubs");
  for (std::uint8_t op : {ir::o_incl, ir::o_excl}) {
    Restart();
    SCOPED_TRACE(ir::opNames[op]);
    std::int32_t g = Global(4, kSet);
    std::int32_t b = Load(0, Param(0));
    std::int32_t s = Load(0, g);
    Stmt(0, ir::o_storemem, {A(g, 0), V(Op(0, op, {V(s), V(b)}, kSet))}, kSet);
    Return(0, Op(0, ir::o_add, {V(b), K(1)}));
    Compiled code = Compile();
    SCOPED_TRACE(Listing(code));
    for (std::uint32_t set : {0u, 0x5A5A5A5Au, ~0u})
      for (std::uint32_t bit = 0; bit < 32; ++bit) {
        SetGlobalWord(g, set);
        Outcome o = code.Call({bit});
        ASSERT_TRUE(Clean(o));
        EXPECT_EQ(o.eax, bit + 1);
        ASSERT_EQ(GlobalWord(g), op == ir::o_incl ? set | 1u << bit : set & ~(1u << bit)) << bit;
      }
  }
}

// 64-bit pairs: the words from parameters, statics, constants and the two
// halves of a division (quotient in EAX, remainder in EDX, so that each
// word sits in the other's target register), returned in EDX:EAX or stored.
TEST_F(GenSet, PairsOfWords) {
  enum From { kParams, kStatics, kConsts, kQuotRem, kRemQuot, kMixed };
  for (From from : {kParams, kStatics, kConsts, kQuotRem, kRemQuot, kMixed})
    for (bool store : {false, true}) {
      Restart();
      SCOPED_TRACE(std::to_string(from) + (store ? " stored" : " returned"));
      std::int32_t ga = Global(4), gb = Global(4), out = Global(8);
      std::int32_t a = Load(0, Param(0)), b = Load(0, Param(1));
      Opnd lo = V(a), hi = V(b);
      switch (from) {
        case kParams: break;
        case kStatics: lo = V(Load(0, ga)), hi = V(Load(0, gb)); break;
        case kConsts: lo = K(0x01234567), hi = K(-0x789ABCDE); break;
        case kQuotRem:
        case kRemQuot: {
          std::int32_t q = Op(0, ir::o_slash, {V(a), V(b)}), r = Op(0, ir::o_rem, {V(a), V(b)});
          lo = from == kQuotRem ? V(q) : V(r);
          hi = from == kQuotRem ? V(r) : V(q);
          break;
        }
        case kMixed: lo = K(77), hi = V(Load(0, gb)); break;
      }
      std::int32_t pair = Op(0, ir::o_pair, {lo, hi}, ir::tc_int, 8, ir::tc_int, 4);
      if (store) {
        Stmt(0, ir::o_storemem, {A(out, 0), V(pair)}, ir::tc_int, 8);
        ReturnNothing(0);
      } else {
        Return(0, pair, ir::tc_int, 8);
      }
      Compiled code = Compile();
      SCOPED_TRACE(Listing(code));
      for (auto [x, y] : {std::pair<std::uint32_t, std::uint32_t>{100, 7}, {0xFFFFFFF0u, 3}, {5, 0xFFFFFFFEu}}) {
        SetGlobalWord(ga, x ^ 0x5555u);
        SetGlobalWord(gb, y ^ 0xAAAAu);
        std::uint32_t wl = x, wh = y;
        auto sx = static_cast<std::int32_t>(x), sy = static_cast<std::int32_t>(y);
        auto q = static_cast<std::uint32_t>(sx / sy), r = static_cast<std::uint32_t>(sx % sy);
        switch (from) {
          case kParams: break;
          case kStatics: wl = x ^ 0x5555u, wh = y ^ 0xAAAAu; break;
          case kConsts: wl = 0x01234567u, wh = static_cast<std::uint32_t>(-0x789ABCDE); break;
          case kQuotRem: wl = q, wh = r; break;
          case kRemQuot: wl = r, wh = q; break;
          case kMixed: wl = 77, wh = y ^ 0xAAAAu; break;
        }
        Outcome o = code.Call({x, y});
        ASSERT_TRUE(Clean(o));
        if (store) {
          EXPECT_EQ(GlobalWord(out), wl);
          EXPECT_EQ(GlobalWord(out, 4), wh);
        } else {
          EXPECT_EQ(o.eax, wl) << std::hex << x << " " << y;
          EXPECT_EQ(o.edx, wh) << std::hex << x << " " << y;
        }
      }
    }
}

}  // namespace
}  // namespace x86_test
