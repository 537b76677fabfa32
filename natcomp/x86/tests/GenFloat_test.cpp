// x87 code generated and executed: arithmetic in every operand form, the
// functions, compare-and-branch, zero tests and conversions, over value
// tables with NaN, both zeros and both infinities, against C++ doubles.
// Operands come from statics and results go to statics, so that the x87
// stack must be empty at the end of every run (its TOP field is checked).
#include <bit>
#include <cstdio>
#include <cmath>
#include <functional>
#include <limits>

#include "natcomp/codegen/opCode.h"
#include "natcomp/emit/tests/AsmCompare.h"
#include "natcomp/x86/tests/GenFixture.h"
#include "natcomp/x86/tests/GenValues.h"
#include "testsupport/TestSupport.h"

namespace x86_test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Exact in double: every sum, difference and product of two of them is
// exact or overflows, so the x87 must give C++'s bits.
const std::vector<double>& Values() {
  static const std::vector<double> v = {0.0, -0.0, 1.5, -2.0, 3.0, 0.25, 1e300, 123456789.75, kInf, -kInf, kNaN};
  return v;
}

::testing::AssertionResult SameDouble(double got, double want) {
  if (std::isnan(want) ? std::isnan(got) : std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(want))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got << " want " << want;
}

class GenFloat : public GenTest {
public:
  void SetUp() override {
    GenTest::SetUp();
    if (const char* d = getenv("NC_DUMP")) irDump::Configure(d, opCode::PassNames(), true);
  }
  // A static real of the size.
  std::int32_t Real(std::int32_t size = 8) { return Global(size, ir::tc_float); }
  std::int32_t Int(std::int32_t size, std::uint8_t cls = ir::tc_int) { return Global(size, cls); }

  void SetDouble(std::int32_t g, double d) {
    std::uint64_t b = std::bit_cast<std::uint64_t>(d);
    SetGlobalWord(g, static_cast<std::uint32_t>(b));
    SetGlobalWord(g, static_cast<std::uint32_t>(b >> 32), 4);
  }
  void SetFloat(std::int32_t g, float f) { SetGlobalWord(g, std::bit_cast<std::uint32_t>(f)); }
  void SetInt(std::int32_t g, std::uint64_t x) {
    SetGlobalWord(g, static_cast<std::uint32_t>(x));
    SetGlobalWord(g, static_cast<std::uint32_t>(x >> 32), 4);
  }
  double GetDouble(std::int32_t g) const {
    return std::bit_cast<double>(GlobalWord(g) | static_cast<std::uint64_t>(GlobalWord(g, 4)) << 32);
  }
  float GetFloat(std::int32_t g) const { return std::bit_cast<float>(GlobalWord(g)); }

  // The real constant d of the size as operand i of the last triad.
  void RealOperand(std::int32_t i, double d, std::uint8_t size = 8) {
    ir::Param* q = last_->params[i];
    if (size == 4) {
      auto* f = nc::New<pcNum::float_value>();
      f->val = static_cast<float>(d);
      ir::ParConst(q, f);
    } else {
      ir::ParConst(q, x86_test::Real(d));
    }
    q->typeClass = ir::tc_float;
    q->size = size;
  }
  // v := op(a, b) on doubles; a constant operand is given by its index.
  std::int32_t FOp(std::int32_t n, std::uint8_t op, Opnd a, Opnd b, std::uint8_t size = 8) {
    return Op(n, op, {a, b}, ir::tc_float, size);
  }
  std::int32_t FOp1(std::int32_t n, std::uint8_t op, Opnd a, std::uint8_t size = 8) {
    return Op(n, op, {a}, ir::tc_float, size);
  }
  // x * 1.0: the value on the x87 stack rather than in memory.
  std::int32_t OnStack(std::int32_t n, std::int32_t x, std::uint8_t size = 8) {
    std::int32_t v = FOp(n, ir::o_mul, V(x), K(1, ir::tc_float, size), size);
    RealOperand(1, 1.0, size);
    return v;
  }
  void StoreTo(std::int32_t n, std::int32_t g, std::int32_t v, std::uint8_t cls, std::uint8_t size) {
    Stmt(n, ir::o_storemem, {A(g, 0), V(v)}, cls, size);
  }

  // Runs the code; the run must be clean and leave the x87 stack empty.
  void Run(const Compiled& c, std::initializer_list<std::uint32_t> args = {}) {
    Outcome o = c.Call(args);
    ASSERT_TRUE(Clean(o));
    std::uint32_t top = (c.machine->Get(UC_X86_REG_FPSW) >> 11) & 7;
    ASSERT_EQ(top, 0u) << "the x87 stack is not empty";
    last = o;
  }
  Outcome last;
};

// The error reporter of the death tests: the fault on standard error.
class PrintingErrors : public xiEnv::ErrorsDesc {
public:
  void FaultMsg(const xiEnv::TPOS&, std::int32_t n, const nc::Args&) override { std::fprintf(stderr, "fault %d\n", n); }
};

// ---------------------------------------------------------------------------
// Arithmetic

struct Form {
  const char* name;
  // Builds a op b from the statics ga, gb (8-byte reals), gi (4-byte int),
  // gs (2-byte int), gf (4-byte real); rhs is the right operand's value
  // when it is a constant.
  std::function<std::int32_t(GenFloat&, std::uint8_t op, std::int32_t ga, std::int32_t gb, std::int32_t gi,
                             std::int32_t gs, std::int32_t gf, double rhs)>
      build;
  // Which operands the form takes from where: 0 both reals, 1 a and the
  // int, 2 the int and a, 3 a and the short, 4 a and the float, 5 the
  // float and a, 6 a and the constant, 7 the constant and a.
  int operands;
};

double ApplyOp(std::uint8_t op, double a, double b) {
  switch (op) {
    case ir::o_add: return a + b;
    case ir::o_sub: return a - b;
    case ir::o_mul: return a * b;
    default: return a / b;
  }
}

TEST_F(GenFloat, ArithmeticInEveryOperandForm) {
  NC_NEED(HaveImages(), "the run-time stubs");
  auto ld = [](GenFloat& g, std::int32_t s) { return g.Load(0, s); };
  const Form forms[] = {
      {"mem op mem", [&](GenFloat& g, std::uint8_t op, std::int32_t a, std::int32_t b, std::int32_t, std::int32_t,
                         std::int32_t, double) { return g.FOp(0, op, V(ld(g, a)), V(ld(g, b))); }, 0},
      {"freg op freg",
       [&](GenFloat& g, std::uint8_t op, std::int32_t a, std::int32_t b, std::int32_t, std::int32_t, std::int32_t,
           double) { return g.FOp(0, op, V(g.OnStack(0, ld(g, a))), V(g.OnStack(0, ld(g, b)))); }, 0},
      {"freg op mem",
       [&](GenFloat& g, std::uint8_t op, std::int32_t a, std::int32_t b, std::int32_t, std::int32_t, std::int32_t,
           double) { return g.FOp(0, op, V(g.OnStack(0, ld(g, a))), V(ld(g, b))); }, 0},
      {"mem op freg",
       [&](GenFloat& g, std::uint8_t op, std::int32_t a, std::int32_t b, std::int32_t, std::int32_t, std::int32_t,
           double) { return g.FOp(0, op, V(ld(g, a)), V(g.OnStack(0, ld(g, b)))); }, 0},
      {"freg op (double) int",
       [&](GenFloat& g, std::uint8_t op, std::int32_t a, std::int32_t, std::int32_t i, std::int32_t, std::int32_t,
           double) {
         std::int32_t c = g.Op(0, ir::o_conv, {V(ld(g, i))}, ir::tc_float, 8, ir::tc_int, 4);
         return g.FOp(0, op, V(g.OnStack(0, ld(g, a))), V(c));
       }, 1},
      {"(double) int op freg",
       [&](GenFloat& g, std::uint8_t op, std::int32_t a, std::int32_t, std::int32_t i, std::int32_t, std::int32_t,
           double) {
         std::int32_t c = g.Op(0, ir::o_conv, {V(ld(g, i))}, ir::tc_float, 8, ir::tc_int, 4);
         return g.FOp(0, op, V(c), V(g.OnStack(0, ld(g, a))));
       }, 2},
      {"mem op (double) short",
       [&](GenFloat& g, std::uint8_t op, std::int32_t a, std::int32_t, std::int32_t, std::int32_t s, std::int32_t,
           double) {
         std::int32_t c = g.Op(0, ir::o_conv, {V(ld(g, s))}, ir::tc_float, 8, ir::tc_int, 2);
         return g.FOp(0, op, V(ld(g, a)), V(c));
       }, 3},
      {"freg op (double) float",
       [&](GenFloat& g, std::uint8_t op, std::int32_t a, std::int32_t, std::int32_t, std::int32_t, std::int32_t f,
           double) {
         std::int32_t c = g.Op(0, ir::o_conv, {V(ld(g, f))}, ir::tc_float, 8, ir::tc_float, 4);
         return g.FOp(0, op, V(g.OnStack(0, ld(g, a))), V(c));
       }, 4},
      {"(double) float op freg",
       [&](GenFloat& g, std::uint8_t op, std::int32_t a, std::int32_t, std::int32_t, std::int32_t, std::int32_t f,
           double) {
         std::int32_t c = g.Op(0, ir::o_conv, {V(ld(g, f))}, ir::tc_float, 8, ir::tc_float, 4);
         return g.FOp(0, op, V(c), V(g.OnStack(0, ld(g, a))));
       }, 5},
      {"freg op constant",
       [&](GenFloat& g, std::uint8_t op, std::int32_t a, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
           double k) {
         std::int32_t v = g.FOp(0, op, V(g.OnStack(0, ld(g, a))), K(0, ir::tc_float, 8));
         g.RealOperand(1, k);
         return v;
       }, 6},
      {"constant op freg",
       [&](GenFloat& g, std::uint8_t op, std::int32_t a, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
           double k) {
         std::int32_t v = g.FOp(0, op, K(0, ir::tc_float, 8), V(g.OnStack(0, ld(g, a))));
         g.RealOperand(0, k);
         return v;
       }, 7},
  };
  const std::int32_t ints[] = {0, 1, -3, 7, 0x7FFFFFFF, -0x7FFFFFFF - 1};
  const std::int16_t shorts[] = {0, -1, 3, 0x7FFF, -0x8000};
  const double constants[] = {2.0, 2.5, -0.0, 0.0, 1.0, 3.0};
  for (const Form& f : forms)
    for (std::uint8_t op : {ir::o_add, ir::o_sub, ir::o_mul, ir::o_slash}) {
      for (double k : f.operands >= 6 ? std::vector<double>(std::begin(constants), std::end(constants))
                                      : std::vector<double>{0.0}) {
        Restart();
        SCOPED_TRACE(std::string(f.name) + " " + ir::opNames[op] + " " + std::to_string(k));
        std::int32_t ga = Real(), gb = Real(), gi = Int(4), gs = Int(2), gf = Real(4), gr = Real();
        StoreTo(0, gr, f.build(*this, op, ga, gb, gi, gs, gf, k), ir::tc_float, 8);
        ReturnNothing(0);
        Compiled c = Compile();
        std::string text = Listing(c);
        SCOPED_TRACE(text);
        if (getenv("NC_SHOW")) printf("%s %s: %s\n", f.name, ir::opNames[op], text.c_str());
        for (double a : Values()) {
          std::vector<double> rights;
          switch (f.operands) {
            case 0: rights = Values(); break;
            case 1:
            case 2: for (std::int32_t i : ints) rights.push_back(i); break;
            case 3: for (std::int16_t s : shorts) rights.push_back(s); break;
            case 4:
            case 5: for (double b : Values()) rights.push_back(static_cast<float>(b)); break;
            default: rights = {k}; break;
          }
          for (double b : rights) {
            SetDouble(ga, a);
            SetDouble(gb, b);
            SetInt(gi, static_cast<std::uint32_t>(static_cast<std::int32_t>(b)));
            SetInt(gs, static_cast<std::uint16_t>(static_cast<std::int16_t>(b)));
            SetFloat(gf, static_cast<float>(b));
            Run(c);
            bool swap = f.operands == 2 || f.operands == 5 || f.operands == 7;
            double want = swap ? ApplyOp(op, b, a) : ApplyOp(op, a, b);
            ASSERT_TRUE(SameDouble(GetDouble(gr), want)) << a << " " << b;
          }
        }
      }
    }
}

// x * x of a float from memory squares the value on top (a double square
// reads its operand again, see ResultsOnTheStackAreRoundedToTheirType);
// a * 2.0 is a sum.
TEST_F(GenFloat, SquareAndDoubling) {
  NC_NEED(HaveImages(), "the run-time stubs");
  std::int32_t gf = Real(4), gs = Real(4), ga = Real(), gr = Real(), gd = Real();
  std::int32_t f = Load(0, gf);
  StoreTo(0, gs, FOp(0, ir::o_mul, V(f), V(f), 4), ir::tc_float, 4);
  std::int32_t a = Load(0, ga);
  StoreTo(0, gr, FOp(0, ir::o_mul, V(a), V(a)), ir::tc_float, 8);
  std::int32_t d = FOp(0, ir::o_mul, V(Load(0, ga)), K(2, ir::tc_float, 8));
  RealOperand(1, 2.0);
  StoreTo(0, gd, d, ir::tc_float, 8);
  ReturnNothing(0);
  Compiled c = Compile();
  std::string text = Listing(c);
  SCOPED_TRACE(text);
  EXPECT_NE(text.find("fmul st(0)"), std::string::npos);
  EXPECT_NE(text.find("fadd st(0)"), std::string::npos);
  for (double x : Values()) {
    SetDouble(ga, x);
    SetFloat(gf, static_cast<float>(x));
    Run(c);
    EXPECT_TRUE(SameDouble(GetFloat(gs), static_cast<float>(x) * static_cast<float>(x))) << x;
    EXPECT_TRUE(SameDouble(GetDouble(gr), x * x)) << x;
    EXPECT_TRUE(SameDouble(GetDouble(gd), x * 2.0)) << x;
  }
}

// ---------------------------------------------------------------------------
// Functions

TEST_F(GenFloat, OneOperandFunctionsAgainstLibm) {
  NC_NEED(HaveImages(), "the run-time stubs");
  struct Row {
    std::uint8_t op;
    double (*f)(double);
    bool exact;  // bit for bit; else within 1e-15 relative
    std::vector<double> args;
  } rows[] = {
      {ir::o_abs, [](double x) { return std::fabs(x); }, true, Values()},
      {ir::o_neg, [](double x) { return -x; }, true, Values()},
      {ir::o_sqrt, [](double x) { return std::sqrt(x); }, true, {0.0, -0.0, 2.0, 0.25, 1e300, kInf, -1.0, kNaN}},
      {ir::o_rint, [](double x) { return std::nearbyint(x); }, true, {0.5, 1.5, 2.5, -2.5, -0.4, 1e300, kInf, kNaN}},
      {ir::o_sin, [](double x) { return std::sin(x); }, false, {0.0, -0.0, 0.5, -1.0, 3.0, 100.0, kInf, kNaN}},
      {ir::o_cos, [](double x) { return std::cos(x); }, false, {0.0, 0.5, -1.0, 3.0, 100.0, kNaN}},
      {ir::o_tan, [](double x) { return std::tan(x); }, false, {0.0, -0.0, 0.5, -1.0, 3.0, 100.0, kNaN}},
      {ir::o_atan, [](double x) { return std::atan(x); }, false, {0.0, -0.0, 0.5, -1.0, 1e300, kInf, -kInf, kNaN}},
      // (The emulator's FYL2X leaves 0, negative operands and NaN on the stack.)
      {ir::o_log, [](double x) { return std::log(x); }, false, {1.0, 0.5, 10.0, 1e300, kInf}},
  };
  for (const Row& row : rows) {
    Restart();
    SCOPED_TRACE(ir::opNames[row.op]);
    std::int32_t ga = Real(), gr = Real();
    StoreTo(0, gr, FOp1(0, row.op, V(OnStack(0, Load(0, ga)))), ir::tc_float, 8);
    ReturnNothing(0);
    Compiled c = Compile();
    SCOPED_TRACE(Listing(c));
    for (double x : row.args) {
      SetDouble(ga, x);
      Run(c);
      double got = GetDouble(gr), want = row.f(x);
      if (row.exact || !std::isfinite(want) || want == 0.0) {
        EXPECT_TRUE(SameDouble(got, want)) << x;
      } else {
        EXPECT_NEAR(got, want, std::fabs(want) * 1e-15) << x;
      }
    }
  }
}

TEST_F(GenFloat, Atan2AndRemainders) {
  NC_NEED(HaveImages(), "the run-time stubs");
  struct Row {
    std::uint8_t op;
    double (*f)(double, double);
    bool exact;
  } rows[] = {
      {ir::o_atan2, [](double y, double x) { return std::atan2(y, x); }, false},
      {ir::o_rem, [](double y, double x) { return std::fmod(y, x); }, true},
      {ir::o_mod, [](double y, double x) { return std::remainder(y, x); }, true},
  };
  const double args[] = {0.0, -0.0, 1.5, -2.0, 7.0, 1e300, 0.3, kInf, kNaN};
  // The emulator computes FPREM and FPREM1 in double arithmetic and leaves a
  // dividend smaller than the divisor as it is: the remainders are checked
  // on pairs it gets right, the partial remainder loop on the large ones.
  const std::pair<double, double> remPairs[] = {
      {7, 2}, {-7, 2}, {7, -2}, {5, 2}, {7.5, 2}, {-7.5, 2}, {2, 1.5}, {9, 2.25}, {1e300, 3}, {2, 2},
      {kInf, 2}, {2, kInf}, {kNaN, 2}, {2, kNaN}, {2, 0.0}, {0.0, 2}};
  for (const Row& row : rows)
    for (int shape = 0; shape < 3; ++shape) {
      Restart();
      SCOPED_TRACE(std::string(ir::opNames[row.op]) + " shape " + std::to_string(shape));
      std::int32_t ga = Real(), gb = Real(), gr = Real();
      // 0: both on the stack, 1: the left operand in memory, 2: computed
      // right to left (the left operand ends on top).
      std::int32_t a = Load(0, ga), b = Load(0, gb);
      std::int32_t r;
      if (shape == 0) r = FOp(0, row.op, V(OnStack(0, a)), V(OnStack(0, b)));
      else if (shape == 1) r = FOp(0, row.op, V(a), V(OnStack(0, b)));
      else {
        std::int32_t sb = OnStack(0, b);
        std::int32_t sa = OnStack(0, a);
        r = FOp(0, row.op, V(sa), V(sb));
      }
      StoreTo(0, gr, r, ir::tc_float, 8);
      ReturnNothing(0);
      Compiled c = Compile();
      SCOPED_TRACE(Listing(c));
      std::vector<std::pair<double, double>> pairs;
      if (row.op == ir::o_atan2) {
        for (double y : args)
          for (double x : args) pairs.push_back({y, x});
      } else {
        pairs.assign(std::begin(remPairs), std::end(remPairs));
      }
      for (auto [y, x] : pairs) {
          SetDouble(ga, y);
          SetDouble(gb, x);
          Run(c);
          double got = GetDouble(gr), want = row.f(y, x);
          if (row.exact || !std::isfinite(want) || want == 0.0) {
            EXPECT_TRUE(SameDouble(got, want)) << y << " " << x;
          } else {
            EXPECT_NEAR(got, want, std::fabs(want) * 1e-15) << y << " " << x;
          }
        }
    }
}

// |x| and -x of a real in memory change its sign bit in place.
TEST_F(GenFloat, SignOperationsInMemory) {
  NC_NEED(HaveImages(), "the run-time stubs");
  for (std::uint8_t size : {4, 8})
    for (std::uint8_t op : {ir::o_abs, ir::o_neg}) {
      Restart();
      SCOPED_TRACE(std::string(ir::opNames[op]) + " " + std::to_string(size));
      std::int32_t g = Real(size);
      std::int32_t x = Load(0, g);
      Stmt(0, ir::o_storemem, {A(g, 0), V(FOp1(0, op, V(x), size))}, ir::tc_float, size);
      ReturnNothing(0);
      Compiled c = Compile();
      std::string text = Listing(c);
      SCOPED_TRACE(text);
      for (double d : Values()) {
        if (size == 8) SetDouble(g, d);
        else SetFloat(g, static_cast<float>(d));
        Run(c);
        double want = op == ir::o_abs ? std::fabs(d) : -d;
        if (size == 8) {
          EXPECT_EQ(std::bit_cast<std::uint64_t>(GetDouble(g)), std::bit_cast<std::uint64_t>(want)) << d;
        } else {
          EXPECT_EQ(std::bit_cast<std::uint32_t>(GetFloat(g)), std::bit_cast<std::uint32_t>(static_cast<float>(want)))
              << d;
        }
      }
    }
}

// ---------------------------------------------------------------------------
// Compare and branch

// How a compare operand is formed: the real itself from memory, on the
// stack, or converted from a 4-byte int, an 8-byte long or a 4-byte float
// in memory, or a constant.
enum OperandForm { kMem, kStack, kFromInt, kFromLong, kFromFloat, kConst };

TEST_F(GenFloat, CompareAndBranchForEveryCombination) {
  NC_NEED(HaveImages(), "the run-time stubs");
  struct Shape {
    OperandForm left, right;
  } shapes[] = {{kMem, kMem},      {kStack, kStack},   {kStack, kMem},    {kMem, kStack},   {kStack, kFromInt},
                {kFromInt, kStack}, {kStack, kFromLong}, {kFromLong, kStack}, {kStack, kFromFloat},
                {kFromFloat, kStack}, {kStack, kConst},  {kConst, kStack}};
  const char* formNames[] = {"mem", "stack", "int", "long", "float", "const"};
  const double values[] = {0.0, -0.0, 1.0, -2.0, 3.0, 1e300, kInf, -kInf, kNaN};
  for (const Shape& sh : shapes)
    for (std::uint8_t op : {ir::o_ifle, ir::o_ifeq})
      for (bool nan : {false, true})
        for (double k : sh.left == kConst || sh.right == kConst ? std::vector<double>{0.0, -2.0, 1e300}
                                                                : std::vector<double>{0.0}) {
          Restart();
          SCOPED_TRACE(std::string(formNames[sh.left]) + " " + ir::opNames[op] + " " + formNames[sh.right] +
                       (nan ? " NaN taken" : "") + " k " + std::to_string(k));
          std::int32_t ga = Real(), gb = Real(), gi = Int(4), gl = Int(8), gf = Real(4);
          auto operand = [&](OperandForm f, std::int32_t g, int which) -> Opnd {
            switch (f) {
              case kMem: return V(Load(0, g));
              case kStack: return V(OnStack(0, Load(0, g)));
              case kFromInt: return V(Op(0, ir::o_conv, {V(Load(0, gi))}, ir::tc_float, 8, ir::tc_int, 4));
              case kFromLong: return V(Op(0, ir::o_conv, {V(Load(0, gl))}, ir::tc_float, 8, ir::tc_int, 8));
              case kFromFloat: return V(Op(0, ir::o_conv, {V(Load(0, gf))}, ir::tc_float, 8, ir::tc_float, 4));
              case kConst: (void)which; return K(0, ir::tc_float, 8);
            }
            return {};
          };
          Opnd l = operand(sh.left, ga, 0), r = operand(sh.right, gb, 1);
          std::int32_t yes = Node(), no = Node();
          ir::Triade* br = Branch(0, op, l, r, yes, no, ir::tc_float, 8);
          if (nan) br->flags |= 1ull << 17;
          last_ = br;
          if (sh.left == kConst) RealOperand(0, k);
          if (sh.right == kConst) RealOperand(1, k);
          Return(yes, Op(yes, ir::o_assign, {K(1)}));
          Return(no, Op(no, ir::o_assign, {K(0)}));
          Compiled c = Compile();
          std::string text = Listing(c);
          SCOPED_TRACE(text);
          if (getenv("NC_SHOW")) printf("%s\n", text.c_str());
          auto valueOf = [&](OperandForm f, double v) -> std::vector<double> {
            switch (f) {
              case kFromInt: return {0, -2, 3, 2147483647.0};
              case kFromLong: return {0, -2, 3, 9007199254740993.0};
              case kFromFloat: return {static_cast<float>(v)};
              case kConst: return {k};
              default: return {v};
            }
          };
          for (double a0 : values)
            for (double b0 : values)
              for (double a : valueOf(sh.left, a0))
                for (double b : valueOf(sh.right, b0)) {
                  for (auto [g, f, v] : {std::tuple{ga, sh.left, a}, std::tuple{gb, sh.right, b}}) {
                    SetDouble(g, v);
                    if (f == kFromInt) SetInt(gi, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
                    if (f == kFromLong) SetInt(gl, static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
                    if (f == kFromFloat) SetFloat(gf, static_cast<float>(v));
                  }
                  // The long's value as the x87 holds it (exact in 64 bits).
                  long double la = sh.left == kFromLong ? static_cast<long double>(static_cast<std::int64_t>(a)) : a;
                  long double lb = sh.right == kFromLong ? static_cast<long double>(static_cast<std::int64_t>(b)) : b;
                  bool unordered = std::isnan(a) || std::isnan(b);
                  bool want = op == ir::o_ifle ? la <= lb : la == lb;
                  if (unordered) want = nan;
                  Run(c);
                  ASSERT_EQ(last.eax, want ? 1u : 0u) << a << " " << b;
                }
        }
}

// A real compared with 0.0: the bits tested without the x87 when a NaN
// does not take the branch, the x87 compare when it does; -0.0 is equal.
TEST_F(GenFloat, ZeroTests) {
  NC_NEED(HaveImages(), "the run-time stubs");
  const double values[] = {0.0, -0.0, 1.0, -1.0, 4.9e-324, -4.9e-324, kInf, -kInf, kNaN, -kNaN, 1e-40};
  for (std::uint8_t size : {4, 8})
    for (bool nan : {false, true}) {
      Restart();
      SCOPED_TRACE(std::to_string(size) + (nan ? " NaN taken" : ""));
      std::int32_t g = Real(size);
      std::int32_t yes = Node(), no = Node();
      ir::Triade* br = Branch(0, ir::o_ifeq, V(Load(0, g)), K(0, ir::tc_float, size), yes, no, ir::tc_float, size);
      if (nan) br->flags |= 1ull << 17;
      last_ = br;
      RealOperand(1, 0.0, size);
      Return(yes, Op(yes, ir::o_assign, {K(1)}));
      Return(no, Op(no, ir::o_assign, {K(0)}));
      Compiled c = Compile();
      std::string text = Listing(c);
      SCOPED_TRACE(text);
      // With the flag the x87 decides; without it a 4-byte real in memory
      // has its bits tested.
      if (nan) {
        EXPECT_NE(text.find("fcomp"), std::string::npos);
      }
      if (!nan && size == 4) {
        EXPECT_EQ(text.find("fcomp"), std::string::npos);
      }
      for (double d : values) {
        if (size == 8) SetDouble(g, d);
        else SetFloat(g, static_cast<float>(d));
        Run(c);
        double seen = size == 8 ? d : static_cast<double>(static_cast<float>(d));
        bool want = std::isnan(seen) ? nan : seen == 0.0;
        EXPECT_EQ(last.eax, want ? 1u : 0u) << d;
      }
    }
}

// A double parameter compared with 0.0 where a NaN does not take the
// branch: its bits tested in its frame slot, the sign bit left out.
TEST_F(GenFloat, ZeroTestOfADoubleInMemory) {
  NC_NEED(HaveImages(), "the run-time stubs");
  std::int32_t yes = Node(), no = Node();
  Branch(0, ir::o_ifeq, V(Load(0, Param(0, ir::tc_float, 8))), K(0, ir::tc_float, 8), yes, no, ir::tc_float, 8);
  Return(yes, Op(yes, ir::o_assign, {K(1)}));
  Return(no, Op(no, ir::o_assign, {K(0)}));
  Compiled c = Compile();
  std::string text = Listing(c);
  SCOPED_TRACE(text);
  EXPECT_EQ(text.find("fcomp"), std::string::npos);
  EXPECT_NE(text.find("and "), std::string::npos);
  const double values[] = {0.0, -0.0, 1.0, -1.0, 4.9e-324, -4.9e-324, kInf, -kInf, kNaN, -kNaN, 0x1p-1000};
  for (double d : values) {
    std::uint64_t b = std::bit_cast<std::uint64_t>(d);
    Run(c, {static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32)});
    EXPECT_EQ(last.eax, d == 0.0 ? 1u : 0u) << d;
  }
}

// ---------------------------------------------------------------------------
// Conversions

TEST_F(GenFloat, IntegersToReals) {
  NC_NEED(HaveImages(), "the run-time stubs");
  struct Row {
    std::int32_t size;
    std::uint8_t cls;
  } rows[] = {{1, ir::tc_int}, {1, ir::tc_unsigned}, {2, ir::tc_int}, {2, ir::tc_unsigned},
              {4, ir::tc_int}, {8, ir::tc_int},      {8, ir::tc_unsigned}};
  const std::uint64_t longs[] = {0, 1, 0xFFFFFFFFFFFFFFFFull, 0x8000000000000000ull, 0x7FFFFFFFFFFFFFFFull,
                                 0x0020000000000001ull, 0xFFFFFFFF80000000ull, 0x12345678ull};
  for (const Row& row : rows)
    for (bool inReg : {false, true})
      for (std::uint8_t rsize : {8, 4}) {
        if (inReg && row.size == 8) continue;  // no 8-byte integer operation to put it there
        Restart();
        SCOPED_TRACE(std::to_string(row.size) + (row.cls == ir::tc_int ? " signed" : " unsigned") +
                     (inReg ? " in a register" : " in memory") + " to " + std::to_string(rsize));
        std::int32_t gi = Int(row.size, row.cls), gr = Real(rsize);
        std::int32_t i = Load(0, gi);
        // In a register: the value is also returned, so it is computed there.
        if (inReg) i = Op(0, ir::o_xor, {V(i), K(0, row.cls, static_cast<std::uint8_t>(row.size))}, row.cls,
                          static_cast<std::uint8_t>(row.size));
        StoreTo(0, gr, Op(0, ir::o_conv, {V(i)}, ir::tc_float, rsize, row.cls, static_cast<std::uint8_t>(row.size)),
                ir::tc_float, rsize);
        ReturnNothing(0);
        Compiled c = Compile();
        std::string text = Listing(c);
        SCOPED_TRACE(text);
        std::vector<std::uint64_t> xs(longs, longs + std::size(longs));
        if (row.size < 8) {
          xs.clear();
          for (std::uint32_t v : ValueTable()) xs.push_back(v);
        }
        for (std::uint64_t x : xs) {
          SetInt(gi, x);
          Run(c);
          double want;
          if (row.size == 8) want = static_cast<double>(static_cast<std::int64_t>(x));  // converted as signed
          else if (row.cls == ir::tc_int) want = static_cast<std::int32_t>(Widen(static_cast<std::uint32_t>(x), row.size, true));
          else want = Widen(static_cast<std::uint32_t>(x), row.size, false);
          if (rsize == 4) {
            float wf = row.size == 8 ? static_cast<float>(static_cast<std::int64_t>(x)) : static_cast<float>(want);
            EXPECT_EQ(GetFloat(gr), wf) << std::hex << x;
          } else {
            EXPECT_TRUE(SameDouble(GetDouble(gr), want)) << std::hex << x;
          }
        }
      }
}

std::int64_t JavaToLong(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}
std::int32_t JavaToInt(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (d <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(d);
}

TEST_F(GenFloat, RealsToIntegersThroughTheRunTime) {
  NC_NEED(HaveImages(), "the run-time stubs");
  const double values[] = {0.0,  -0.0, 2.5,   -2.5, 2147483647.0, 2147483648.0, -2147483649.0, 1e19,
                           -1e19, kInf, -kInf, kNaN, 9.2e18,       -0.99,        123456789.75};
  for (std::int32_t size : {4, 8})
    for (bool onStack : {false, true})
      for (bool live : {false, true}) {
        Restart();
        SCOPED_TRACE(std::to_string(size) + (onStack ? " from the stack" : " from memory") +
                     (live ? ", EAX busy" : ""));
        std::int32_t g = Real(), k = Int(4);
        std::int32_t x = Load(0, g);
        // A value live across the conversion, perhaps in EAX.
        std::int32_t keep = live ? Op(0, ir::o_add, {V(Load(0, k)), K(5)}) : -1;
        if (onStack) x = OnStack(0, x);
        std::int32_t r = Op(0, ir::o_conv, {V(x)}, ir::tc_int, static_cast<std::uint8_t>(size), ir::tc_float, 8);
        if (live && size == 4) r = Op(0, ir::o_xor, {V(r), V(keep)});
        if (live && size == 8) {
          std::int32_t gk = Int(4);
          StoreTo(0, gk, keep, ir::tc_int, 4);
          SetInt(gk, 0);
        }
        Return(0, r, ir::tc_int, static_cast<std::uint8_t>(size));
        Compiled c = Compile();
        std::string text = Listing(c);
        SCOPED_TRACE(text);
        for (double d : values) {
          SetDouble(g, d);
          SetInt(k, 1000);
          Run(c);
          if (size == 4) {
            std::uint32_t want = static_cast<std::uint32_t>(JavaToInt(d));
            if (live) want ^= 1005u;
            EXPECT_EQ(last.eax, want) << d;
          } else {
            std::uint64_t want = static_cast<std::uint64_t>(JavaToLong(d));
            EXPECT_EQ(last.eax, static_cast<std::uint32_t>(want)) << d;
            EXPECT_EQ(last.edx, static_cast<std::uint32_t>(want >> 32)) << d;
          }
        }
      }
}

// A value stored to a real of 4 or 8 bytes and loaded again is the stored
// value: rounded to the float, overflowed to infinity for the double.
TEST_F(GenFloat, StoreThenLoadSeesTheStoredValue) {
  NC_NEED(HaveImages(), "the run-time stubs");
  for (std::uint8_t size : {4, 8}) {
    Restart();
    SCOPED_TRACE(size);
    std::int32_t ga = Real(size), gb = Real(size), gx = Real(size), gr = Real(size);
    // x has two uses: it is stored to its home and loaded from there.
    std::int32_t x = FOp(0, ir::o_mul, V(Load(0, ga)), V(Load(0, gb)), size);
    // x - 1.0 sees the float's rounding, x / 10.0 the double's overflow.
    std::int32_t back = FOp(0, size == 4 ? ir::o_sub : ir::o_slash, V(x), K(0, ir::tc_float, size), size);
    RealOperand(1, size == 4 ? 1.0 : 10.0, size);
    StoreTo(0, gr, back, ir::tc_float, size);
    StoreTo(0, gx, x, ir::tc_float, size);
    ReturnNothing(0);
    Compiled c = Compile();
    std::string text = Listing(c);
    SCOPED_TRACE(text);
    // No store and load merged into fst: an fst that keeps a product on
    // the stack is followed at once by the test of the stored exponent.
    for (std::size_t at = text.find("fst "); at != std::string::npos; at = text.find("fst ", at + 1)) {
      std::size_t next = text.find("; ", at);
      ASSERT_NE(next, std::string::npos);
      EXPECT_EQ(text.compare(next + 2, 14, "shl dword ptr "), 0) << text.substr(at, 80);
    }
    if (size == 4) {
      float a = 1.0f + 0x1p-12f;
      SetFloat(ga, a);
      SetFloat(gb, a);
      Run(c);
      float x = a * a;
      EXPECT_EQ(GetFloat(gx), x);
      EXPECT_EQ(GetFloat(gr), x - 1.0f);
      EXPECT_EQ(x - 1.0f, 0x1p-11f);
    } else {
      SetDouble(ga, 1e308);
      SetDouble(gb, 10.0);
      Run(c);
      EXPECT_EQ(GetDouble(gx), kInf);
      EXPECT_EQ(GetDouble(gr), kInf);
    }
  }
}

// Eight values on the x87 stack at once compile and run; a ninth is fault
// 951.
TEST_F(GenFloat, EightValuesDeepPassNineAreFault951) {
  NC_NEED(HaveImages(), "the run-time stubs");
  auto build = [&](int depth) {
    std::vector<std::int32_t> g;
    for (int i = 0; i < depth; ++i) g.push_back(Real());
    std::int32_t gr = Real();
    // x1 - (x2 - (x3 - ...)) with every x on the stack first.
    std::vector<std::int32_t> xs;
    for (int i = 0; i < depth; ++i) xs.push_back(OnStack(0, Load(0, g[static_cast<std::size_t>(i)])));
    std::int32_t acc = xs.back();
    for (int i = depth - 2; i >= 0; --i) acc = FOp(0, ir::o_sub, V(xs[static_cast<std::size_t>(i)]), V(acc));
    StoreTo(0, gr, acc, ir::tc_float, 8);
    ReturnNothing(0);
    return std::pair{g, gr};
  };
  auto [g, gr] = build(8);
  Compiled c = Compile();
  SCOPED_TRACE(Listing(c));
  for (int i = 0; i < 8; ++i) SetDouble(g[static_cast<std::size_t>(i)], i + 1.0);
  Run(c);
  // 1 - (2 - (3 - (4 - (5 - (6 - (7 - 8)))))) = -4
  EXPECT_EQ(GetDouble(gr), -4.0);
  EXPECT_EQ(r386::Frame(P()).x87HighWater, 8);
  Restart();
  build(9);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        xiEnv::errors = nc::New<PrintingErrors>();
        Compile();
      },
      ::testing::ExitedWithCode(9), "fault 951");
}

// A value kept on the x87 stack from its own tree to its single use, with
// only integer work between, where the user's tree loads another operand
// onto the stack before the use: c op (s * m) with the constant c pushed
// first finds s below it.  The trial pass gives s up to its stack slot and
// the next one computes the same values.
TEST_F(GenFloat, KeptValueFoundBelowAnOperandPushedBeforeItsUseGoesToMemory) {
  NC_NEED(HaveImages(), "the run-time stubs");
  for (std::uint8_t op : {ir::o_rem, ir::o_sub, ir::o_slash}) {
    Restart();
    SCOPED_TRACE(ir::opNames[op]);
    std::int32_t ga = Real(), gb = Real(), gi = Int(4), gr = Real();
    std::int32_t s = OnStack(0, Load(0, ga));
    Stmt(0, ir::o_storemem, {A(gi, 0), K(7)}, ir::tc_int, 4);
    std::int32_t m = FOp(0, ir::o_mul, V(s), V(Load(0, gb)));
    std::int32_t r = FOp(0, op, K(0, ir::tc_float, 8), V(m));
    RealOperand(0, 5.0);
    StoreTo(0, gr, r, ir::tc_float, 8);
    ReturnNothing(0);
    Compiled c = Compile();
    SCOPED_TRACE(Listing(c));
    // The remainder has no form that takes the constant from memory: a
    // second trial pass follows the one that gave s up.
    if (op == ir::o_rem) {
      EXPECT_GE(trialRounds, 2);
    }
    for (auto [a, b] : {std::pair{1.5, 2.0}, {-0.75, 4.0}, {2.5, -0.0}}) {
      SetDouble(ga, a);
      SetDouble(gb, b);
      Run(c);
      double want = op == ir::o_rem ? std::fmod(5.0, a * b) : op == ir::o_sub ? 5.0 - a * b : 5.0 / (a * b);
      EXPECT_TRUE(SameDouble(GetDouble(gr), want)) << a << " " << b;
      EXPECT_EQ(GlobalWord(gi), 7u);
    }
  }
}

// An 8-byte integer read through its address and converted: a signed one
// is loaded by FILD QWORD, an unsigned one goes through EDX:EAX, whose
// loads must not overwrite the address before both words are read.
TEST_F(GenFloat, LongReadThroughItsAddressToReal) {
  NC_NEED(HaveImages(), "the run-time stubs");
  const std::uint64_t longs[] = {0, 1, 0xFFFFFFFFFFFFFFFFull, 0x8000000000000000ull, 0x7FFFFFFFFFFFFFFFull,
                                 0x0020000000000001ull};
  for (std::uint8_t cls : {ir::tc_int, ir::tc_unsigned})
    for (bool pointer : {false, true}) {
      Restart();
      SCOPED_TRACE(std::string(cls == ir::tc_int ? "signed" : "unsigned") + (pointer ? " by pointer" : " static"));
      std::int32_t g = Int(64, cls), gr = Real();
      std::int32_t i = Load(0, Param(0));
      std::int32_t scaled = Op(0, ir::o_mul, {V(i), K(8)});
      std::int32_t at = pointer ? Op(0, ir::o_add, {V(Load(0, Param(1, ir::tc_ref))), V(scaled)}, ir::tc_ref)
                                : Op(0, ir::o_add, {A(g, 0), V(scaled)}, ir::tc_ref);
      std::int32_t u = Op(0, ir::o_loadmem, {V(at)}, cls, 8);
      StoreTo(0, gr, Op(0, ir::o_conv, {V(u)}, ir::tc_float, 8, cls, 8), ir::tc_float, 8);
      ReturnNothing(0);
      Compiled c = Compile();
      std::string text = Listing(c);
      SCOPED_TRACE(text);
      if (cls == ir::tc_int) {
        EXPECT_NE(text.find("fild qword"), std::string::npos);
      }
      for (std::size_t k = 0; k < std::size(longs); ++k) {
        SetGlobalWord(g, static_cast<std::uint32_t>(longs[k]), static_cast<std::int32_t>(8 * k));
        SetGlobalWord(g, static_cast<std::uint32_t>(longs[k] >> 32), static_cast<std::int32_t>(8 * k + 4));
      }
      Run(c, {0, kData});  // places the statics
      std::uint32_t base = c.machine->Place(P().locals[static_cast<std::size_t>(g)].obj);
      for (std::uint32_t k = 0; k < std::size(longs); ++k) {
        Run(c, {k, base});
        EXPECT_TRUE(SameDouble(GetDouble(gr), static_cast<double>(static_cast<std::int64_t>(longs[k])))) << k;
      }
    }
}

pcK::object_rec* (*realConst)(Emit::SelfRec&, pcK::value_rec*, std::int32_t) = nullptr;
pcK::object_rec* (*intConst)(Emit::SelfRec&, std::int32_t, std::int32_t) = nullptr;
pcK::object_rec* (*pow2Const)(Emit::SelfRec&, std::int32_t) = nullptr;
pcK::object_rec* Named(pcK::object_rec* o) {
  static int constants = 0;
  if (o->name == nullptr) {
    o->name = nc::StrOf(("CONST_" + std::to_string(constants++)).c_str());
    o->lang = 2;
  }
  return o;
}

// ---------------------------------------------------------------------------
// Java's results: every float and double operation rounded once to its
// type, also where the result stays on the x87 stack

// Edge values: zeros, the least denormal and neighbours of the double
// rounding at the denormal step (a product or quotient rounded to 53 bits
// first lands on a midpoint of that step), the least normal, the largest
// values, infinities, NaN; and two pairs (before the infinity) whose product
// and quotient lie just under the midpoint between the largest denormal and
// the least normal, which a result rounded to 53 bits reaches and an 8-byte
// store then rounds up to the least normal.
const double kEdgeDoubles[] = {0.0, -0.0, 4.9E-324, 1.5E-323, 0.16666666666666669, 2.2250738585072014E-308,
                               1.3998954277548281E-301, 1e-160, 1.0000000000000002, 3.0, 1.8889465931478579E22, 1e200,
                               1.7976931348623157E308, 2.677833058089433e-154, 8.309232914223322e-155,
                               7.482952125554108e-218, 3.363012916152999e+90, -kInf, kNaN};
const float kEdgeFloats[] = {0.0f, -0.0f, 1.4E-45f, 1.17549435E-38f, 1e-30f, 0.1f, 1.1f, 3.0f, 16777216.0f, 1e30f,
                             3.4028235E38f, -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};

template <class T>
T Apply(std::uint8_t op, T a, T b) {
  switch (op) {
    case ir::o_add: return a + b;
    case ir::o_sub: return a - b;
    case ir::o_mul: return a * b;
    default: return a / b;
  }
}

// (a op1 b) op2 c, the inner result left on the x87 stack, for every pair
// of operations, in both sizes, against the host's IEEE arithmetic.
TEST_F(GenFloat, ResultsOnTheStackAreRoundedToTheirType) {
  NC_NEED(HaveImages(), "the run-time stubs");
  const std::uint8_t ops[] = {ir::o_add, ir::o_sub, ir::o_mul, ir::o_slash};
  const std::size_t thirds[] = {0, 2, 8, 12, 17, 18};  // the values c takes: a sample of the table
  for (std::uint8_t size : {4, 8})
    for (std::uint8_t op1 : ops)
      for (std::uint8_t op2 : ops) {
        Restart();
        SCOPED_TRACE(std::to_string(size) + " " + ir::opNames[op1] + " " + ir::opNames[op2]);
        std::int32_t ga = Real(size), gb = Real(size), gc = Real(size), gr = Real(size);
        std::int32_t inner = FOp(0, op1, V(Load(0, ga)), V(Load(0, gb)), size);
        StoreTo(0, gr, FOp(0, op2, V(inner), V(Load(0, gc)), size), ir::tc_float, size);
        ReturnNothing(0);
        Compiled c = Compile();
        SCOPED_TRACE(Listing(c));
        std::size_t n = size == 8 ? std::size(kEdgeDoubles) : std::size(kEdgeFloats);
        for (std::size_t i = 0; i < n; ++i)
          for (std::size_t j = 0; j < n; ++j)
            for (std::size_t k : thirds) {
              if (k >= n) continue;  // the float table is the shorter
              if (size == 8) {
                double a = kEdgeDoubles[i], b = kEdgeDoubles[j], x = kEdgeDoubles[k];
                SetDouble(ga, a);
                SetDouble(gb, b);
                SetDouble(gc, x);
                Run(c);
                ASSERT_TRUE(SameDouble(GetDouble(gr), Apply(op2, Apply(op1, a, b), x))) << a << " " << b << " " << x;
              } else {
                float a = kEdgeFloats[i], b = kEdgeFloats[j], x = kEdgeFloats[k];
                SetFloat(ga, a);
                SetFloat(gb, b);
                SetFloat(gc, x);
                Run(c);
                float want = Apply(op2, Apply(op1, a, b), x);
                ASSERT_TRUE(SameDouble(GetFloat(gr), want)) << a << " " << b << " " << x;
              }
            }
      }
}

// Conversions on the stack: an int or long becomes a float or double as
// one rounding of the exact integer, a double a float as one rounding of
// the double, before the next operation or comparison reads it.
TEST_F(GenFloat, ConversionsOnTheStackRoundOnce) {
  NC_NEED(HaveImages(), "the run-time stubs");
  const std::int64_t longs[] = {0, 1, -1, 16777217, 16777219, 2147483647, -2147483647 - 1, 9007199254740993LL,
                                9007199254740995LL, -9007199254740993LL, 0x7FFFFFFFFFFFFFFFLL, 0x0100000000000001LL};
  struct Row {
    std::uint8_t from;  // integer size
    std::uint8_t to;    // real size
  } rows[] = {{4, 4}, {4, 8}, {8, 4}, {8, 8}};
  for (const Row& row : rows) {
    Restart();
    SCOPED_TRACE(std::to_string(row.from) + " to " + std::to_string(row.to));
    std::int32_t gi = Int(row.from), gz = Real(row.to), gr = Real(row.to), gq = Int(4);
    std::int32_t conv = Op(0, ir::o_conv, {V(Load(0, gi))}, ir::tc_float, row.to, ir::tc_int, row.from);
    // (real) i + z, and whether (real) i == z: z is the rounded value.
    StoreTo(0, gr, FOp(0, ir::o_add, V(conv), V(Load(0, gz)), row.to), ir::tc_float, row.to);
    std::int32_t yes = Node(), no = Node();
    std::int32_t conv2 = Op(0, ir::o_conv, {V(Load(0, gi))}, ir::tc_float, row.to, ir::tc_int, row.from);
    Branch(0, ir::o_ifeq, V(conv2), V(OnStack(0, Load(0, gz), row.to)), yes, no, ir::tc_float, row.to);
    StoreTo(yes, gq, Op(yes, ir::o_assign, {K(1)}), ir::tc_int, 4);
    ReturnNothing(yes);
    StoreTo(no, gq, Op(no, ir::o_assign, {K(2)}), ir::tc_int, 4);
    ReturnNothing(no);
    Compiled c = Compile();
    SCOPED_TRACE(Listing(c));
    for (std::int64_t x : longs) {
      if (row.from == 4 && x != static_cast<std::int32_t>(x)) continue;
      SetInt(gi, static_cast<std::uint64_t>(x));
      double rounded = row.to == 4 ? static_cast<double>(static_cast<float>(x)) : static_cast<double>(x);
      if (row.to == 4) SetFloat(gz, static_cast<float>(rounded));
      else SetDouble(gz, rounded);
      Run(c);
      double sum = row.to == 4 ? GetFloat(gr) : GetDouble(gr);
      EXPECT_TRUE(SameDouble(sum, rounded * 2)) << x;
      EXPECT_EQ(GlobalWord(gq), 1u) << x;
    }
  }
  // double to float of a result on the stack: the double is rounded once.
  Restart();
  std::int32_t ga = Real(), gb = Real(), gr = Real(4);
  std::int32_t prod = FOp(0, ir::o_mul, V(Load(0, ga)), V(Load(0, gb)));
  std::int32_t f = Op(0, ir::o_conv, {V(prod)}, ir::tc_float, 4, ir::tc_float, 8);
  StoreTo(0, gr, FOp(0, ir::o_add, V(f), V(OnStack(0, Load(0, gr), 4)), 4), ir::tc_float, 4);
  ReturnNothing(0);
  Compiled c = Compile();
  SCOPED_TRACE(Listing(c));
  for (double a : kEdgeDoubles)
    for (double b : kEdgeDoubles) {
      SetDouble(ga, a);
      SetDouble(gb, b);
      SetFloat(gr, 0.0f);
      Run(c);
      float want = static_cast<float>(a * b) + 0.0f;
      EXPECT_TRUE(SameDouble(GetFloat(gr), want)) << a << " " << b;
    }
}

// The text emitter writes the same procedures: assembled by as --32, the
// text decodes to the instructions of the binary form (jump targets by
// instruction, relocated fields as such), so it computes what the executed
// binary form computed above.
TEST_F(GenFloat, TextFormAssemblesToTheBinaryForm) {
  NC_NEED(emit_test::HaveTools(), "as and objdump");
  using Build = std::function<void(GenFloat&)>;
  const std::pair<const char*, Build> procedures[] = {
      {"arithmetic",
       [](GenFloat& g) {
         std::int32_t ga = g.Real(), gb = g.Real(), gi = g.Int(4), gr = g.Real();
         std::int32_t a = g.OnStack(0, g.Load(0, ga)), b = g.OnStack(0, g.Load(0, gb));
         std::int32_t d = g.FOp(0, ir::o_sub, V(a), V(b));
         std::int32_t q = g.FOp(0, ir::o_slash, V(g.Load(0, gb)), V(d));
         std::int32_t c = g.Op(0, ir::o_conv, {V(g.Load(0, gi))}, ir::tc_float, 8, ir::tc_int, 4);
         g.StoreTo(0, gr, g.FOp(0, ir::o_add, V(q), V(c)), ir::tc_float, 8);
         g.ReturnNothing(0);
       }},
      {"functions",
       [](GenFloat& g) {
         std::int32_t ga = g.Real(), gb = g.Real(), gr = g.Real();
         std::int32_t s = g.FOp1(0, ir::o_sin, V(g.OnStack(0, g.Load(0, ga))));
         std::int32_t r = g.FOp(0, ir::o_rem, V(s), V(g.OnStack(0, g.Load(0, gb))));
         std::int32_t l = g.FOp1(0, ir::o_log, V(r));
         std::int32_t q = g.FOp1(0, ir::o_sqrt, V(l));
         g.StoreTo(0, gr, g.FOp1(0, ir::o_rint, V(g.FOp(0, ir::o_atan2, V(q), V(g.OnStack(0, g.Load(0, gb)))))),
                   ir::tc_float, 8);
         g.Stmt(0, ir::o_storemem, {A(ga, 0), V(g.FOp1(0, ir::o_neg, V(g.Load(0, ga))))}, ir::tc_float, 8);
         g.ReturnNothing(0);
       }},
      {"compares and conversions",
       [](GenFloat& g) {
         std::int32_t ga = g.Real(), gb = g.Real(), gl = g.Int(8);
         std::int32_t yes = g.Node(), no = g.Node();
         std::int32_t conv = g.Op(0, ir::o_conv, {V(g.Load(0, gl))}, ir::tc_float, 8, ir::tc_int, 8);
         ir::Triade* br = g.Branch(0, ir::o_ifle, V(g.OnStack(0, g.Load(0, ga))), V(conv), yes, no, ir::tc_float, 8);
         br->flags |= 1ull << 17;
         std::int32_t r = g.Op(yes, ir::o_conv, {V(g.Load(yes, gb))}, ir::tc_int, 4, ir::tc_float, 8);
         g.Return(yes, r);
         std::int32_t n2 = g.Node(), n3 = g.Node();
         g.Branch(no, ir::o_ifeq, V(g.Load(no, gb)), K(0, ir::tc_float, 8), n2, n3, ir::tc_float, 8);
         g.Return(n2, g.Op(n2, ir::o_assign, {K(1)}));
         g.Return(n3, g.Op(n3, ir::o_assign, {K(2)}));
       }},
  };
  // Constants get names, so that the text can refer to them.
  realConst = EmitBin::RealConstObject;
  intConst = EmitBin::IntConstObject;
  EmitBin::RealConstObject = [](Emit::SelfRec& e, pcK::value_rec* v, std::int32_t size) {
    return Named(realConst(e, v, size));
  };
  EmitBin::IntConstObject = [](Emit::SelfRec& e, std::int32_t v, std::int32_t size) {
    return Named(intConst(e, v, size));
  };
  pow2Const = EmitBin::Pow2ConstObject;
  EmitBin::Pow2ConstObject = [](Emit::SelfRec& emitter, std::int32_t e) { return Named(pow2Const(emitter, e)); };
  // The procedure has a plain external name.
  auto named = [&] {
    P().obj = nc::New<pcK::object_rec>();
    pcK::InitObject(P().obj, pcK::ob_proc);
    P().obj->lang = 2;
    P().obj->name = nc::StrOf("proc");
  };
  for (const auto& [name, build] : procedures) {
    SCOPED_TRACE(name);
    Restart();
    named();
    build(*this);
    Compiled bin = Compile();
    emit_test::Lines binary = emit_test::Normalise(emit_test::Disassemble(bin.seg));
    while (!binary.empty() && binary.back() == "nop") binary.pop_back();  // the procedure's alignment
    Restart();
    named();
    build(*this);
    textForm = true;
    Compiled text = Compile();
    textForm = false;
    std::string errors;
    emit_test::Lines assembled = emit_test::Normalise(emit_test::Assemble(text.text, errors));
    ASSERT_EQ(errors, "") << emit_test::Join(text.text);
    EXPECT_EQ(emit_test::Join(assembled), emit_test::Join(binary)) << emit_test::Join(text.text);
  }
  EmitBin::RealConstObject = realConst;
  EmitBin::IntConstObject = intConst;
  EmitBin::Pow2ConstObject = pow2Const;
}

}  // namespace
}  // namespace x86_test
