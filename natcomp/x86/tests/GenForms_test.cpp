// The instruction forms of small procedures, decoded by libcapstone and
// compared with the forms the rules are meant to choose: address
// arithmetic as LEA or as ADD, INC and DEC on a register that dies, NOT for
// a XOR with -1, three-operand IMUL from memory, the division sequences
// with a constant or unsigned dividend, SETcc for a boolean result in EAX,
// and a boolean into ESI (no byte form) by MOV 1 and a JE over SUB.
// Each procedure also runs once, so that a form that decodes right but
// computes wrong is caught too.
#include <functional>

#include "natcomp/x86/tests/GenFixture.h"
#include "natcomp/x86/tests/GenValues.h"

namespace x86_test {
namespace {

class GenForms : public GenTest {};

struct Form {
  const char* name;
  std::uint8_t cls;  // of the two parameters and the result
  // Builds the result from the loads of parameters 0 and 1.
  std::function<std::int32_t(GenForms&, const std::function<Opnd()>& a, const std::function<Opnd()>& b)> build;
  const char* text;  // the decoded body, padding left out
  std::function<std::uint32_t(std::uint32_t, std::uint32_t)> want;
};

TEST_F(GenForms, DecodedFormsOfSmallProcedures) {
  constexpr std::uint8_t kInt = ir::tc_int, kCard = ir::tc_unsigned;
  const Form forms[] = {
      {"x * 9 is one LEA", kInt, [](GenForms& g, auto a, auto) { return g.Op(0, ir::o_mul, {a(), K(9)}); },
       "mov eax, dword ptr [esp + 4]; lea eax, [eax + eax*8]; ret", [](std::uint32_t x, std::uint32_t) { return x * 9; }},
      {"x + 8 with x dying is ADD", kInt, [](GenForms& g, auto a, auto) { return g.Op(0, ir::o_add, {a(), K(8)}); },
       "mov eax, dword ptr [esp + 4]; add eax, 8; ret", [](std::uint32_t x, std::uint32_t) { return x + 8; }},
      {"x + 1 is INC", kInt, [](GenForms& g, auto a, auto) { return g.Op(0, ir::o_add, {a(), K(1)}); },
       "mov eax, dword ptr [esp + 4]; inc eax; ret", [](std::uint32_t x, std::uint32_t) { return x + 1; }},
      {"x - 1 is DEC", kInt, [](GenForms& g, auto a, auto) { return g.Op(0, ir::o_sub, {a(), K(1)}); },
       "mov eax, dword ptr [esp + 4]; dec eax; ret", [](std::uint32_t x, std::uint32_t) { return x - 1; }},
      {"x + 8 with x live is LEA into another register", kInt,
       [](GenForms& g, auto a, auto) {
         Opnd x = a();
         return g.Op(0, ir::o_xor, {V(g.Op(0, ir::o_add, {x, K(8)})), x});
       },
       "mov eax, dword ptr [esp + 4]; lea ecx, [eax + 8]; xor ecx, eax; mov eax, ecx; ret",
       [](std::uint32_t x, std::uint32_t) { return (x + 8) ^ x; }},
      {"x * 12 from memory is IMUL r, [x], 12", kInt, [](GenForms& g, auto a, auto) { return g.Op(0, ir::o_mul, {a(), K(12)}); },
       "imul eax, dword ptr [esp + 4], 0xc; ret", [](std::uint32_t x, std::uint32_t) { return x * 12; }},
      {"-7 / y loads EDX with -1, no CDQ", kInt, [](GenForms& g, auto a, auto) { return g.Op(0, ir::o_slash, {K(-7), a()}); },
       "mov eax, 0xfffffff9; mov edx, 0xffffffff; idiv dword ptr [esp + 4]; ret",
       [](std::uint32_t x, std::uint32_t) { return static_cast<std::uint32_t>(-7 / static_cast<std::int32_t>(x)); }},
      {"unsigned x % y clears EDX and divides", kCard,
       [](GenForms& g, auto a, auto b) { return g.Op(0, ir::o_rem, {a(), b()}, ir::tc_unsigned); },
       "mov eax, dword ptr [esp + 4]; xor edx, edx; div dword ptr [esp + 8]; mov eax, edx; ret",
       [](std::uint32_t x, std::uint32_t y) { return x % y; }},
      {"x ^ -1 is NOT", kInt, [](GenForms& g, auto a, auto) { return g.Op(0, ir::o_xor, {a(), K(-1)}); },
       "mov eax, dword ptr [esp + 4]; not eax; ret", [](std::uint32_t x, std::uint32_t) { return ~x; }},
      // Commutative, both in memory: the right operand is loaded, the left added.
      {"x + y from memory", kInt, [](GenForms& g, auto a, auto b) { return g.Op(0, ir::o_add, {a(), b()}); },
       "mov eax, dword ptr [esp + 8]; add eax, dword ptr [esp + 4]; ret",
       [](std::uint32_t x, std::uint32_t y) { return x + y; }},
      {"(a == b) returned is SETE AL in EAX", kInt,
       [](GenForms& g, auto a, auto b) { return g.Op(0, ir::o_seleq, {a(), b(), K(1), K(0)}); },
       "mov eax, dword ptr [esp + 4]; cmp dword ptr [esp + 8], eax; sete al; and eax, 1; ret",
       [](std::uint32_t x, std::uint32_t y) { return x == y ? 1u : 0u; }},
      {"a select whose true value is 0 inverts the condition", kInt,
       [](GenForms& g, auto a, auto b) { return g.Op(0, ir::o_seleq, {a(), b(), K(0), K(1)}); },
       "mov eax, dword ptr [esp + 4]; cmp dword ptr [esp + 8], eax; setne al; and eax, 1; ret",
       [](std::uint32_t x, std::uint32_t y) { return x == y ? 0u : 1u; }},
      {"(a <= b) compared b with a is SETGE", kInt,
       [](GenForms& g, auto a, auto b) { return g.Op(0, ir::o_selle, {a(), b(), K(1), K(0)}); },
       "mov eax, dword ptr [esp + 4]; cmp dword ptr [esp + 8], eax; setge al; and eax, 1; ret",
       [](std::uint32_t x, std::uint32_t y) { return static_cast<std::int32_t>(x) <= static_cast<std::int32_t>(y) ? 1u : 0u; }},
  };
  for (const Form& f : forms) {
    Restart();
    SCOPED_TRACE(f.name);
    std::int32_t pa = Param(0, f.cls), pb = Param(1, f.cls);
    // The parameters are loaded where they are used.
    std::function<Opnd()> a = [&] { return V(Load(0, pa)); };
    std::function<Opnd()> b = [&] { return V(Load(0, pb)); };
    Return(0, f.build(*this, a, b), f.cls);
    Compiled c = Compile();
    std::string text;
    for (const Insn& in : Disassemble(c.code))
      if (in.text != "nop") text += (text.empty() ? "" : "; ") + in.text;
    EXPECT_EQ(text, f.text);
    for (std::uint32_t x : {5u, 0xFFFFFFF9u, 0x7FFFFFFFu})
      for (std::uint32_t y : {5u, 3u, 0xFFFFFFFEu}) {
        Outcome o = c.Call({x, y});
        ASSERT_TRUE(Clean(o));
        EXPECT_EQ(o.eax, f.want(x, y)) << std::hex << x << " " << y;
      }
  }
}

// (a == b) into ESI, which has no byte form: MOV ESI, 1, then a JE over
// the two bytes of SUB ESI, ESI (EAX to EBX are taken by values that live
// across the select; an EBP frame leaves EBP out).
TEST_F(GenForms, EqualityIntoEsiJumpsOverTheClear) {
  frameWanted = true;
  std::vector<std::int32_t> keep;
  std::int32_t pa = Param(0), pb = Param(1);
  for (int i = 0; i < 3; ++i) keep.push_back(Load(0, Param(2 + i)));
  std::int32_t sum = Op(0, ir::o_seleq, {V(Load(0, pa)), V(Load(0, pb)), K(1), K(0)});
  for (std::int32_t k : keep) sum = Op(0, ir::o_add, {V(sum), V(k)});
  Return(0, sum);
  Compiled c = Compile();
  frameWanted = false;
  std::vector<Insn> insns = Disassemble(c.code);
  SCOPED_TRACE(Texts(insns));
  std::size_t at = 0;
  while (at + 3 < insns.size() && insns[at].text != "mov esi, 1") ++at;
  ASSERT_LT(at + 3, insns.size());
  EXPECT_EQ(insns[at - 1].text.rfind("cmp ", 0), 0u);
  const Insn& je = insns[at + 1];
  EXPECT_EQ(je.text.rfind("je ", 0), 0u);
  EXPECT_EQ(je.size, 2);
  EXPECT_EQ(insns[at + 2].text, "sub esi, esi");
  ASSERT_EQ(je.x86.op_count, 1);
  EXPECT_EQ(static_cast<std::uint32_t>(je.x86.operands[0].imm), insns[at + 2].address + insns[at + 2].size);
  for (std::uint32_t x : {5u, 0x80000000u})
    for (std::uint32_t y : {5u, 0x80000000u}) {
      Outcome o = c.Call({x, y, 100, 200, 300});
      ASSERT_TRUE(Clean(o));
      EXPECT_EQ(o.eax, (x == y ? 1u : 0u) + 600u);
    }
}

}  // namespace
}  // namespace x86_test
