// The checked instruction procedures, the x87 sequences and the division
// sequences: their instruction choices, decoded by libcapstone, and their
// results, executed under libunicorn against C++ and libm.
#include <climits>
#include <cmath>

#include "natcomp/util/Fail.h"
#include "natcomp/x86/tests/EmitBin_harness.h"

namespace x86_test {
namespace {

class EmitTest : public Bench {
protected:
  std::string Emitted(const std::function<void()>& f) {
    NewSeg();
    f();
    return Texts(Disassemble(Code()));
  }
};

// ---------------------------------------------------------------------------
// Instruction choices

TEST_F(EmitTest, CheckedProcedureChoices) {
  struct Case {
    std::function<void()> emit;
    const char* text;
  } cases[] = {
      {[] { GenLea(*Emit::current, EAX, MemAddr(EAX, kNoReg, 0, 1), 4); }, "inc eax"},
      {[] { GenLea(*Emit::current, EAX, MemAddr(EAX, kNoReg, 0, -1), 4); }, "dec eax"},
      {[] { GenLea(*Emit::current, EAX, MemAddr(EAX, kNoReg, 0, 8), 4); }, "add eax, 8"},
      {[] { GenLea(*Emit::current, EAX, MemAddr(EBX, kNoReg, 0, 8), 4); }, "lea eax, [ebx + 8]"},
      {[] { GenLea(*Emit::current, EAX, MemAddr(EAX, ECX), 4); }, "add eax, ecx"},
      {[] { GenLea(*Emit::current, EAX, MemAddr(ECX), 4); }, "mov eax, ecx"},
      {[] { GenLea(*Emit::current, EAX, Abs(0), 4); }, "xor eax, eax"},
      {[] { GenLea(*Emit::current, EAX, MemAddr(EAX), 4); }, ""},
      {[] { GenLea(*Emit::current, EAX, MemAddr(kNoReg, EAX, scale2), 4); }, "lea eax, [eax*2]"},
      {[] { GenLea(*Emit::current, EAX, MemAddr(EBX, ECX), 4); }, "lea eax, [ebx + ecx]"},
      {[] { GenLoadConst(*Emit::current, ECX, 0, 2); }, "xor ecx, ecx"},
      {[] { GenLoadConst(*Emit::current, ECX, 5, 2); }, "mov ecx, 5"},
      {[] { GenLoadConst(*Emit::current, AH, 0, 1); }, "mov ah, 0"},
      {[] { GenMoveRR(*Emit::current, EAX, ESI, 1); }, "mov eax, esi"},
      {[] { GenMoveRR(*Emit::current, EAX, EAX, 4); }, ""},
      {[] { GenInc(*Emit::current, ECX, 1); }, "inc ecx"},
      {[] { GenInc(*Emit::current, AH, 1); }, "inc ah"},
      {[] { GenLoadZeroExt(*Emit::current, ESI, Abs(0x100), 1); }, "mov esi, dword ptr [0x100]"},
      {[] { GenLoadZeroExt(*Emit::current, EAX, MemAddr(EBP, kNoReg, 0, -8), 2); }, "movzx eax, word ptr [ebp - 8]"},
      // Always a zero-extending load: a 16-bit mov keeps the upper half.
      {[] { GenLoadZeroExt(*Emit::current, EAX, MemAddr(EBX), 2); }, "movzx eax, word ptr [ebx]"},
      {[] { GenLoadSignExt(*Emit::current, EAX, MemAddr(EBX), 8, 2); }, "movsx eax, word ptr [ebx]; cdq"},
      {[] { GenLoadZeroExtByAnd(*Emit::current, EAX, MemAddr(EBX), 4, 1); }, "xor eax, eax; mov al, byte ptr [ebx]"},
      {[] { GenLoadZeroExtByAnd(*Emit::current, EAX, MemAddr(EAX), 4, 1); }, "mov al, byte ptr [eax]; and eax, 0xff"},
      {[] { GenLoadZeroExtByAnd(*Emit::current, ECX, MemAddr(EBP, kNoReg, 0, -4), 4, 2); }, "mov ecx, dword ptr [ebp - 4]; and ecx, 0xffff"},
      {[] { GenLoadZeroExtByAnd(*Emit::current, EAX, MemAddr(EBX), 8, 2); }, "movzx eax, word ptr [ebx]; xor edx, edx"},
      {[] { GenSignExtendReg(*Emit::current, EAX, EAX, 4, 1); }, "movsx eax, al"},
      {[] { GenZeroExtendReg(*Emit::current, EAX, ECX, 4, 1); }, "xor eax, eax; mov al, cl"},
      {[] { GenZeroExtendReg(*Emit::current, EAX, EAX, 4, 2); }, "and eax, 0xffff"},
      {[] { GenBinOpImm(*Emit::current, Triad(ir::o_add, 2), EAX, 5); }, "add eax, 5"},
      {[] { GenBinOpImm(*Emit::current, Triad(ir::o_add, 2, ir::tc_int, true), EAX, 5); }, "add ax, 5; into"},
      {[] { GenBinOpReg(*Emit::current, Triad(ir::o_mul, 4), EAX, ECX); }, "imul eax, ecx"},
      {[] { GenShiftImm(*Emit::current, Triad(ir::o_sar, 4), EDX, 3, 4); }, "sar edx, 3"},
      {[] { GenUnaryReg(*Emit::current, Triad(ir::o_sgnext, 4), EDX); }, "sar edx, 0x1f"},
      {[] { GenUnaryReg(*Emit::current, Triad(ir::o_not, 1), EDX); }, "xor dl, 1"},
      {[] { GenUnaryMem(*Emit::current, Triad(ir::o_neg, 4, ir::tc_int, true), MemAddr(EBX)); }, "neg dword ptr [ebx]; into"},
      {[] { GenStoreRealConst(*Emit::current, MemAddr(EBX), Real(1.0), ECX, 8); },
       "xor ecx, ecx; mov dword ptr [ebx], ecx; mov ecx, 0x3ff00000; mov dword ptr [ebx + 4], ecx"},
      {[] { GenStoreRealConst(*Emit::current, MemAddr(EBX), Real(0.0), ECX, 8); },
       "xor ecx, ecx; mov dword ptr [ebx], ecx; mov dword ptr [ebx + 4], ecx"},
      {[] { GenPushRealConst(*Emit::current, Real(1.0), 4); }, "push 0x3f800000"},
      {[] { GenPushRealConst(*Emit::current, Real(1.0), 8); }, "push 0x3ff00000; push 0"},
      {[] { GenImulRegImm(*Emit::current, Triad(ir::o_mul, 4, ir::tc_int, true), EAX, ECX, 3); }, "imul eax, ecx, 3; into"},
      {[] { GenMulReg(*Emit::current, Triad(ir::o_mul, 4, ir::tc_int, true), ECX); }, "imul ecx"},
      {[] { GenDivReg(*Emit::current, Triad(ir::o_mod, 4, ir::tc_unsigned), ECX); }, "div ecx"},
  };
  for (const Case& c : cases) EXPECT_EQ(Emitted(c.emit), c.text);

  opAttrs::target.target_cpu = Options::cpu_PENTIUM;
  EXPECT_EQ(Emitted([] { GenSignExtendReg(*Emit::current, EAX, EAX, 4, 1); }), "shl eax, 0x18; sar eax, 0x18");
  opAttrs::target.target_cpu = Options::cpu_386;
  EXPECT_EQ(Emitted([] { GenZeroExtendReg(*Emit::current, EAX, ECX, 4, 1); }), "movzx eax, cl");
  EXPECT_TRUE(PreferShortForms());
  opAttrs::target.target_cpu = Options::cpu_GENERIC;
  EXPECT_FALSE(PreferShortForms());
  opAttrs::target.option_word |= Options::kSpace;
  EXPECT_TRUE(PreferShortForms());
}

TEST_F(EmitTest, RegisterChecks) {
  EXPECT_THROW(GenAddImm(*Emit::current, ESI, 1, 1), nc::InternalFailure);     // no byte form
  EXPECT_THROW(GenAddImm(*Emit::current, ECX, 1, 8), nc::InternalFailure);     // only the pair
  EXPECT_THROW(GenMoveRR(*Emit::current, EAX, kNoReg, 4), nc::InternalFailure);
  EXPECT_THROW(GenPushReg(*Emit::current, kNoReg), nc::InternalFailure);
  EXPECT_THROW(GenLockCmpxchg(*Emit::current, MemAddr(EAX), ECX, 4, true, false), nc::InternalFailure);
  EXPECT_THROW(GenLockCmpxchg(*Emit::current, MemAddr(EBX), ECX, 2, true, false), nc::InternalFailure);
  EXPECT_THROW(GenBinOpImm(*Emit::current, Triad(ir::o_div, 4), EAX, 1), nc::InternalFailure);
  EXPECT_THROW(GenFloatToInt(*Emit::current, true, 4), nc::InternalFailure);
  EXPECT_THROW(SmallestRealSize(1.0, 6), nc::InternalFailure);
  EXPECT_NO_THROW(GenAddImm(*Emit::current, kLostReg, 1, 1));  // a lost register passes
  // In trial rounds GenLoadConst checks nothing.
  current = &testTrial;
  EXPECT_NO_THROW(GenLoadConst(*Emit::current, ESI, 0, 1));
}

TEST_F(EmitTest, ImmediateValuesOfOperands) {
  ir::Param p;
  p.kind = ir::pk_realconst;
  p.val = Real(1.0);
  EXPECT_EQ(GetImmValue(&p, 4), 0x3F800000);
  auto* nil = nc::New<pcNum::int_value>();
  p.kind = ir::pk_intconst;
  p.typeClass = ir::tc_ref;
  p.val = nil;
  EXPECT_EQ(GetImmValue(&p, 4), 0);
  auto* seven = nc::New<pcNum::int_value>();
  seven->words = {7, 0, 0};
  p.typeClass = ir::tc_int;
  p.val = seven;
  EXPECT_EQ(GetImmValue(&p, 4), 7);
  EXPECT_THROW(GetImmValue(&p, 8), nc::InternalFailure);
}

TEST_F(EmitTest, X87SequenceChoices) {
  EXPECT_EQ(SmallestRealSize(1.5, 8), 4);
  EXPECT_EQ(SmallestRealSize(0.1, 8), 8);
  EXPECT_EQ(SmallestRealSize(1.0e300, 8), 8);
  EXPECT_EQ(SmallestRealSize(1.5, 10), 4);
  EXPECT_EQ(SmallestRealSize(0.1, 10), 8);
  EXPECT_EQ(SmallestRealSize(NAN, 8), 4);
  EXPECT_EQ(SmallestRealSize(INFINITY, 10), 10);
  EXPECT_EQ(Emitted([] { GenFLoadConst(*Emit::current, Real(0.0), 8); }), "fldz");
  // -0.0 and the constants near pi come from data: fldz loads +0.0, fldpi
  // a pi that equals none of them (RunTest.X87ConstantLoadsKeepTheValue).
  EXPECT_EQ(Emitted([] { GenFLoadConst(*Emit::current, Real(-0.0), 8); }), "fld dword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFLoadConst(*Emit::current, Real(1.0), 8); }), "fld1");
  EXPECT_EQ(Emitted([] { GenFLoadConst(*Emit::current, Real(2.0), 8); }), "fld dword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFLoadConst(*Emit::current, Real(0.1), 8); }), "fld qword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFLoadConst(*Emit::current, Real(3.14159265358979), 8); }), "fld qword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFLoadConst(*Emit::current, Real(3.141592), 4); }), "fld dword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFLoadConst(*Emit::current, Real(3.141592653589793), 8); }), "fld qword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFArithConst(*Emit::current, f_mul, Real(2.0), 8); }), "fadd st(0)");
  EXPECT_EQ(Emitted([] { GenFArithConst(*Emit::current, f_mul, Real(3.0), 8); }), "fmul qword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFArithConst(*Emit::current, f_add, Real(2.0), 8); }), "fadd qword ptr [0]");
  // A quotient by a power of two whose reciprocal is a double is the
  // product by that reciprocal, rounded alike; other divisors stay.
  EXPECT_EQ(Emitted([] { GenFArithConst(*Emit::current, f_div, Real(4.0), 8); }), "fmul dword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFArithConst(*Emit::current, f_div, Real(-0.5), 8); }), "fmul dword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFArithConst(*Emit::current, f_div, Real(0.5), 8); }), "fadd st(0)");
  EXPECT_EQ(Emitted([] { GenFArithConst(*Emit::current, f_div, Real(std::ldexp(1.0, 1023)), 8); }), "fmul qword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFArithConst(*Emit::current, f_div, Real(std::ldexp(1.0, -1074)), 8); }), "fdiv qword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFArithConst(*Emit::current, f_div, Real(3.0), 8); }), "fdiv qword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFArithConst(*Emit::current, f_div, Real(0.0), 8); }), "fdiv qword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFArithConst(*Emit::current, f_div, Real(INFINITY), 8); }), "fdiv qword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFArithConst(*Emit::current, f_div, Real(NAN), 8); }), "fdiv qword ptr [0]");
  EXPECT_EQ(Emitted([] { GenFArithConst(*Emit::current, f_divr, Real(4.0), 8); }), "fdivr qword ptr [0]");

  opAttrs::target.target_cpu = Options::cpu_386;  // PreferSahf
  EXPECT_EQ(Emitted([] { BenchCode().x87Depth = 2; GenFPremLoop(*Emit::current, false); }), "fprem; fnstsw ax; sahf; jp 0; fstp st(1)");
  EXPECT_EQ(BenchCode().x87Depth, 1);
  EXPECT_EQ(Emitted([] { GenFTrig(*Emit::current, fx_fsin); }),
            "fsin; fnstsw ax; sahf; jnp 0x1c; fld1; fldpi; fscale; fstp st(1); fxch st(1); fprem1; fnstsw ax; "
            "sahf; jp 0x11; fstp st(1); fsin");
  std::uint8_t cc = cc_ne;
  EXPECT_EQ(Emitted([&] { GenFCondToFlags(*Emit::current, 0x40, cc); }), "fnstsw ax; sahf");
  EXPECT_EQ(cc, cc_e);
  cc = cc_e;
  GenFCondToFlags(*Emit::current, 0x40, cc);
  EXPECT_EQ(cc, cc_ne);
  cc = cc_ne;
  GenFCondToFlags(*Emit::current, 1, cc);
  EXPECT_EQ(cc, cc_b);
  cc = cc_e;
  GenFCondToFlags(*Emit::current, 4, cc);
  EXPECT_EQ(cc, cc_np);

  opAttrs::target.target_cpu = Options::cpu_GENERIC;
  EXPECT_EQ(Emitted([] { BenchCode().x87Depth = 2; GenFPremLoop(*Emit::current, false); }), "fprem; fnstsw ax; test ah, 4; jne 0; fstp st(1)");
  EXPECT_EQ(BenchCode().x87Depth, 1);
  cc = cc_ne;
  EXPECT_EQ(Emitted([&] { GenFCondToFlags(*Emit::current, 0x40, cc); }), "fnstsw ax; test ah, 0x40");
  EXPECT_EQ(cc, cc_ne);
  Emitted([] { BenchCode().x87Depth = 1; GenFExp(*Emit::current); });
  EXPECT_EQ(BenchCode().x87Depth, 1);
  Emitted([] { BenchCode().x87Depth = 1; GenReduce2Pi(*Emit::current); });
  EXPECT_EQ(BenchCode().x87Depth, 1);
}

// ---------------------------------------------------------------------------
// Execution

// Code that reads its inputs from the test data area.
AddrMode In(std::int32_t i) { return Abs(static_cast<std::int32_t>(kData) + 4 * i); }

class RunTest : public EmitTest {
protected:
  std::unique_ptr<Machine> machine;
  void Load() {
    machine = std::make_unique<Machine>();
    machine->Load(*seg);
  }
  void Put(std::int32_t i, std::uint32_t v) { machine->Write(kData + 4 * static_cast<std::uint32_t>(i), &v, 4); }
  void PutReal(std::int32_t i, double v) { machine->Write(kData + 4 * static_cast<std::uint32_t>(i), &v, 8); }
  std::uint32_t Word(std::int32_t i) {
    std::uint32_t v;
    machine->Read(kData + 4 * static_cast<std::uint32_t>(i), &v, 4);
    return v;
  }
  double RealAt(std::int32_t i) {
    double v;
    machine->Read(kData + 4 * static_cast<std::uint32_t>(i), &v, 8);
    return v;
  }
  void Run() { ASSERT_EQ(machine->Run(), UC_ERR_OK); }
};

// Truncating and floor division of a by d, the C++ reference.
struct DivResult {
  std::int64_t slash, rem, div, mod;
};

DivResult Reference(std::int64_t a, std::int64_t d) {
  DivResult r{a / d, a % d, a / d, a % d};
  if (r.rem != 0 && ((r.rem < 0) != (d < 0))) {
    r.div -= 1;
    r.mod += d;
  }
  return r;
}

std::int64_t SignedAt(std::uint32_t v, std::int32_t size) {
  return size == 1 ? static_cast<std::int8_t>(v) : size == 2 ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v);
}

std::vector<std::int64_t> Table(std::int32_t size) {
  std::int64_t max = size == 1 ? 127 : size == 2 ? 32767 : INT_MAX;
  std::int64_t min = -max - 1;
  return {0, 1, -1, 2, -2, 3, -3, 5, -5, 7, -7, 8, -8, 13, -13, 100 % max, -(100 % max), max, -max, min, max - 1, min + 1};
}

enum Form { byConst, byReg, byMem };

TEST_F(RunTest, FloorDivisionAndModulusForAllSignsSizesAndForms) {
  const std::uint8_t ops[4] = {ir::o_div, ir::o_mod, ir::o_slash, ir::o_rem};
  int runs = 0;
  for (std::int32_t size : {1, 2, 4}) {
    std::vector<std::int64_t> values = Table(size);
    for (Form form : {byConst, byReg, byMem}) {
      // A constant divisor is part of the code: one program per divisor.
      std::vector<std::int64_t> divisors = form == byConst ? values : std::vector<std::int64_t>{0};
      for (std::int64_t constD : divisors) {
        if (form == byConst && constD == 0) continue;
        for (std::uint8_t op : ops) {
          NewSeg();
          // Dividend sign-extended into AX, DX:AX or EDX:EAX; divisor in
          // ECX or memory.
          current->LoadMem(EAX, In(0), 4);
          if (size == 1) current->Cbw();
          else current->Cwd(size);
          ir::Triade* t = Triad(op, size);
          if (form == byConst) GenDivConst(*Emit::current, t, static_cast<std::int32_t>(constD));
          else if (form == byReg) {
            current->LoadMem(ECX, In(1), 4);
            GenDivReg(*Emit::current, t, ECX);
          } else {
            GenDivMem(*Emit::current, t, In(1));
          }
          current->StoreReg(In(2), EAX, 4);
          current->StoreReg(In(3), EDX, 4);
          Load();
          for (std::int64_t a : values) {
            for (std::int64_t d : form == byConst ? std::vector<std::int64_t>{constD} : values) {
              std::int64_t min = size == 1 ? -128 : size == 2 ? -32768 : INT_MIN;
              if (d == 0 || (a == min && d == -1)) continue;  // division faults
              Put(0, static_cast<std::uint32_t>(a));
              Put(1, static_cast<std::uint32_t>(d));
              Run();
              DivResult ref = Reference(a, d);
              std::uint32_t eax = Word(2), edx = Word(3);
              std::int64_t quot = SignedAt(eax, size);
              std::int64_t rem = size == 1 ? static_cast<std::int8_t>(eax >> 8) : SignedAt(edx, size);
              std::int64_t got = op == ir::o_div || op == ir::o_slash ? quot : rem;
              std::int64_t want = op == ir::o_div ? ref.div : op == ir::o_mod ? ref.mod : op == ir::o_slash ? ref.slash : ref.rem;
              ASSERT_EQ(got, want) << "op " << int(op) << " size " << size << " form " << form << ": " << a << " / " << d;
              ++runs;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(runs, 10000);
}

TEST_F(RunTest, UnsignedDivisionUsesDivWithoutCorrection) {
  NewSeg();
  current->LoadMem(EAX, In(0), 4);
  GenLoadConst(*Emit::current, EDX, 0, 4);
  GenDivMem(*Emit::current, Triad(ir::o_mod, 4, ir::tc_unsigned), In(1));
  current->StoreReg(In(3), EDX, 4);
  Load();
  for (std::uint32_t a : {0u, 5u, 0xFFFFFFFBu, 0x80000000u})
    for (std::uint32_t d : {1u, 8u, 0xFFFFFFF8u}) {
      Put(0, a);
      Put(1, d);
      Run();
      EXPECT_EQ(Word(3), a % d);
    }
}

TEST_F(RunTest, CapitalLetterOverAllBytes) {
  for (std::uint8_t reg : {AL, CL, BL}) {
    NewSeg();
    current->LoadMem(reg, In(0), 1);
    GenUnaryReg(*Emit::current, Triad(ir::o_cap, 1), reg);
    current->StoreReg(In(1), reg, 1);
    Load();
    for (std::uint32_t v = 0; v < 256; ++v) {
      Put(0, v);
      Run();
      std::uint32_t want = v >= 'a' && v <= 'z' ? v - 32 : v;
      ASSERT_EQ(Word(1) & 0xFF, want) << "byte " << v << " in register " << int(reg);
    }
  }
}

// What the x87's own constant loads give, executed: fldz is +0.0 and fld1
// is 1.0, so those two stand for the constants; fldpi's pi is neither the
// double 3.14159265358979 nor the float 3.141592, and -0.0 is not fldz's
// zero, so none of those may be loaded with them.
TEST_F(RunTest, X87ConstantLoadsKeepTheValue) {
  NewSeg();
  current->FOp(fx_fldz);
  current->FStpMem(In(0), 8);
  current->FOp(fx_fld1);
  current->FStpMem(In(2), 8);
  current->FOp(fx_fldpi);
  current->FStpMem(In(4), 8);
  current->FOp(fx_fldpi);
  current->FStpMem(In(6), 4);
  Load();
  Run();
  auto bits = [](double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
  };
  EXPECT_EQ(bits(RealAt(0)), bits(0.0));
  EXPECT_NE(bits(RealAt(0)), bits(-0.0));
  EXPECT_EQ(RealAt(2), 1.0);
  EXPECT_NE(RealAt(4), 3.14159265358979);
  std::uint32_t pi4 = Word(6);
  float piFloat;
  std::memcpy(&piFloat, &pi4, 4);
  EXPECT_NE(piFloat, 3.141592f);
  struct Case {
    double v;
    bool own;
  } cases[] = {{0.0, true}, {-0.0, false}, {1.0, true}, {-1.0, false}, {3.14159265358979, false},
               {static_cast<double>(3.141592f), false}, {RealAt(4), false}, {NAN, false}, {INFINITY, false}};
  for (const Case& c : cases) EXPECT_EQ(IsX87Constant(c.v), c.own) << c.v;
}

TEST_F(RunTest, X87SequencesAgainstLibm) {
  for (std::uint8_t cpu : {Options::cpu_386, Options::cpu_GENERIC}) {  // sahf, test ah
    opAttrs::target.target_cpu = cpu;
    auto program = [&](const std::function<void()>& body) {
      NewSeg();
      current->FLdMem(In(4), 8, true);  // the divisor, for the remainder loop
      current->FLdMem(In(0), 8, true);
      body();
      current->FStpMem(In(2), 8);
      current->FStpMem(In(6), 8);
      Load();
    };
    auto run = [&](double x, double y = 1.0) {
      PutReal(0, x);
      PutReal(4, y);
      Run();
      return RealAt(2);
    };
    program([] { GenFExp(*Emit::current); });
    for (double x : {-20.0, -1.0, -0.5, 0.0, 0.3, 1.0, 2.5, 10.0, 700.0})
      EXPECT_NEAR(run(x), std::exp(x), std::fabs(std::exp(x)) * 1e-13) << "exp " << x;
    for (std::uint8_t op : {fx_fsin, fx_fcos}) {
      program([&] { GenFTrig(*Emit::current, op); });
      for (double x : {0.0, 0.5, -2.0, 3.0, 100.0, -12345.678, 1e6}) {
        double want = op == fx_fsin ? std::sin(x) : std::cos(x);
        EXPECT_NEAR(run(x), want, 1e-9) << (op == fx_fsin ? "sin " : "cos ") << x;
      }
      // Out of the instruction's range: reduced by 2 pi first.
      double big = run(1e19);
      EXPECT_TRUE(std::isfinite(big) && std::fabs(big) <= 1.0) << big;
    }
    // The emulator computes fprem in double precision, so the values are
    // chosen where that is exact; 2^80 needs several partial remainders.
    program([] { GenFPremLoop(*Emit::current, false); });
    for (double x : {10.0, -10.0, -7.5, 0.0, 1e10, 12345.25, std::ldexp(1.0, 80), -std::ldexp(1.0, 80)})
      for (double y : {3.0, -3.0, 0.5, 2.25}) EXPECT_EQ(run(x, y), std::fmod(x, y)) << x << " fmod " << y;
    program([] { GenFPremLoop(*Emit::current, true); });
    for (double x : {10.0, -10.0, -7.5, 1e10, 12345.25, std::ldexp(1.0, 80)})
      for (double y : {3.0, -3.0, 0.5, 2.25}) EXPECT_EQ(run(x, y), std::remainder(x, y)) << x << " rem " << y;
    program([] { GenReduce2Pi(*Emit::current); });
    for (double x : {1.0, 7.0, -7.0, 100.0}) EXPECT_NEAR(run(x), std::remainder(x, 2 * M_PI), 1e-12) << x;
  }
}

TEST_F(RunTest, X87ConstantsLoadTheirValues) {
  for (double v : {0.0, 1.0, 2.0, 0.1, -1.5e-7, 3.14159265358979, 1e300}) {
    for (std::int32_t size : {8, 10, 12}) {
      NewSeg();
      GenFLoadConst(*Emit::current, Real(v), size);
      GenFArithConst(*Emit::current, f_mul, Real(2.0), 8);
      GenFArithConst(*Emit::current, f_add, Real(0.25), 8);
      current->FStpMem(In(0), 8);
      Load();
      Run();
      EXPECT_EQ(RealAt(0), v * 2 + 0.25) << v << " size " << size;
    }
  }
}

// Flags cache: x = a - b; if (x < 0) must use the test's flags.
TEST_F(RunTest, TestAfterSubtractionIsKeptForTheSignedBranch) {
  NewSeg();
  current->LoadMem(EAX, In(0), 4);
  current->LoadMem(ECX, In(1), 4);
  GenSubReg(*Emit::current, EAX, ECX, 4);
  GenTestReg(*Emit::current, EAX, EAX, 4);
  current->SetccReg(DL, cc_l);
  current->StoreReg(In(2), DL, 1);
  Load();
  for (std::int64_t a : {std::int64_t{INT_MIN}, std::int64_t{INT_MAX}, std::int64_t{0}, std::int64_t{-5}})
    for (std::int64_t b : {std::int64_t{1}, std::int64_t{-1}, std::int64_t{INT_MIN}, std::int64_t{7}}) {
      Put(0, static_cast<std::uint32_t>(a));
      Put(1, static_cast<std::uint32_t>(b));
      Put(2, 0);
      Run();
      std::int32_t x = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
      EXPECT_EQ(Word(2) & 0xFF, x < 0 ? 1u : 0u) << a << " - " << b;
    }
}

TEST_F(RunTest, BlockClearWritesExactlyItsLength) {
  NewSeg();
  current->LoadImm(EDI, static_cast<std::int32_t>(kData) + 64, 4);
  current->LoadMem(ECX, In(0), 4);
  GenBlockClearRegs(*Emit::current);
  Load();
  for (std::uint32_t n = 0; n <= 35; ++n) {
    std::vector<std::uint8_t> fill(128, 0xAA);
    machine->Write(kData + 64, fill.data(), fill.size());
    Put(0, n);
    Run();
    std::vector<std::uint8_t> after(128);
    machine->Read(kData + 64, after.data(), after.size());
    for (std::uint32_t i = 0; i < 128; ++i) ASSERT_EQ(after[i], i < n ? 0 : 0xAA) << "length " << n << " byte " << i;
  }
}

TEST_F(RunTest, TwoByteZeroExtendingLoadZeroExtends) {
  for (bool frame : {false, true}) {
    NewSeg();
    GenLoadConst(*Emit::current, EAX, -1, 4);
    current->LoadImm(frame ? EBP : EBX, static_cast<std::int32_t>(kData), 4);
    GenLoadZeroExt(*Emit::current, EAX, MemAddr(frame ? EBP : EBX), 2);
    current->StoreReg(In(1), EAX, 4);
    Load();
    Put(0, 0x1234F00D);
    Run();
    EXPECT_EQ(Word(1), 0xF00Du);
  }
}

TEST_F(RunTest, JumpTableKeepsTheLowestLabelDisplacement) {
  // case v of 3..6: EAX := 100 + v, through a table whose first entry is 3.
  NewSeg();
  current->LoadMem(ECX, In(0), 4);
  std::int32_t field = seg->length + 3;
  GenJmpTable(*Emit::current, ECX, -3, 0);
  pcK::object_rec* table = nc::New<pcK::object_rec>();
  CodeDef::AddFixup(*seg, table, 0, field, CodeDef::fx_addr);
  std::vector<std::uint32_t> targets;
  for (std::int32_t v = 3; v <= 6; ++v) {
    targets.push_back(kCode + static_cast<std::uint32_t>(seg->length));
    current->LoadImm(EAX, 100 + v, 4);
    current->StoreReg(In(1), EAX, 4);
    current->Ret(0);
  }
  machine = std::make_unique<Machine>();
  machine->placed[table] = kData + 0x200;
  machine->Write(kData + 0x200, targets.data(), targets.size() * 4);
  machine->Load(*seg);
  for (std::uint32_t v = 3; v <= 6; ++v) {
    Put(0, v);
    Run();
    EXPECT_EQ(Word(1), 100 + v);
  }
}

// A procedure of one node with trap jumps, laid out with its stub node.
class TrapRunTest : public RunTest {
protected:
  CodeDef::segm_desc* proc = nullptr;

  // Node 0: traps unless In(0) < In(1) (unsigned), and when In(2) is 0
  // (nil); pad bytes between the jumps and the end; then In(3) := 1.
  void Build(std::int32_t pad) {
    BenchCode().layout.Reset(2);
    NewSeg();
    current->ClearTrapUsage();
    current->LoadMem(EAX, In(0), 4);
    GenCmpMem(*Emit::current, EAX, In(1), 4);
    current->TrapIf(cc_b, trap_index, xiEnv::TPOS());
    current->LoadMem(EAX, In(2), 4);
    GenTestReg(*Emit::current, EAX, EAX, 4);
    current->TrapIf(cc_ne, trap_nil, xiEnv::TPOS());
    for (std::int32_t i = 0; i < pad; i += 5) current->LoadImm(EDX, i, 4);
    current->StoreImm(In(3), 1, 4);
    current->Ret(0);
    if ((opAttrs::target.option_word & Options::kTrapStubs) != 0) {
      current->GenTrapStubs();
      BenchCode().layout.nodes[1].addr = seg->length;
      bool changed = true;
      int passes = 0;
      while (changed) {
        changed = false;
        for (std::int32_t p = BenchCode().layout.firstPos; p <= BenchCode().layout.lastPos; ++p)
          changed |= current->SizeTrapJumps(p);
        ++passes;
      }
      EXPECT_LE(passes, 2);
      current->FixTrapJumps();
    }
    // Join the node segments.
    CodeDef::NewSegment(proc);
    CodeDef::CopySegment(*proc, seg);
    if (BenchCode().layout.nodes[1].code != nullptr) CodeDef::CopySegment(*proc, BenchCode().layout.nodes[1].code);
    machine = std::make_unique<Machine>();
    machine->Load(*proc);
  }

  void Check() {
    for (std::uint32_t a : {0u, 5u, 9u, 0xFFFFFFFFu})
      for (std::uint32_t nil : {0u, 1u}) {
        Put(0, a);
        Put(1, 9);
        Put(2, nil);
        Put(3, 0);
        Run();
        const pcK::object_rec* want = a >= 9 ? opStd::get_std_proc(opStd::std_trap_index)
                                     : nil == 0 ? opStd::get_std_proc(opStd::std_trap_nil)
                                                : nullptr;
        EXPECT_EQ(machine->routineCalled, want) << "index " << a << " ref " << nil;
        EXPECT_EQ(Word(3), want == nullptr ? 1u : 0u);
      }
  }
};

TEST_F(TrapRunTest, ShortTrapJumpsReachTheirStubs) {
  Build(10);
  for (TrapJump* r = BenchCode().trapJumps; r != nullptr; r = r->next) EXPECT_FALSE(r->isLong);
  Check();
}

TEST_F(TrapRunTest, LongTrapJumpsReachTheirStubs) {
  Build(200);
  for (TrapJump* r = BenchCode().trapJumps; r != nullptr; r = r->next) EXPECT_TRUE(r->isLong);
  Check();
}

TEST_F(TrapRunTest, InlineTrapsCallTheirRoutines) {
  opAttrs::target.option_word = 0;
  Build(10);
  Check();
}

}  // namespace
}  // namespace x86_test
