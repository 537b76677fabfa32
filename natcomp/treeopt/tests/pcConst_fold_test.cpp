// Operator folding: the constant table checked against the Java virtual
// machine, the algebraic simplifications, and the three rewrites that must
// keep their shape.
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "natcomp/treeopt/tests/Treeopt_support.h"
#include "testsupport/TestSupport.h"

#ifndef NC_TREEOPT_ORACLE
#define NC_TREEOPT_ORACLE ""
#endif

namespace treeopt_test {
namespace {

struct_rec* TypeOfKind(char kind) {
  switch (kind) {
    case 'i': return pcO::java.intType;
    case 'l': return pcO::java.longType;
    case 'f': return pcO::java.floatType;
    default: return pcO::java.doubleType;
  }
}

node_rec* Operand(struct_rec* t, const std::string& text) {
  switch (t->mode) {
    case ty_real: {
      std::int32_t bits = std::stoi(text);
      float f;
      std::memcpy(&f, &bits, 4);
      return Float(f);
    }
    case ty_longreal: {
      std::int64_t bits = std::stoll(text);
      double d;
      std::memcpy(&d, &bits, 8);
      return Double(d);
    }
    default:
      return IntConst(t, std::stoll(text));
  }
}

// The folded constant as the oracle prints it.
std::string Show(node_rec* n) {
  if (n->mode != nd_value) return "not folded: " + Text(n);
  if (n->type->mode == ty_real) {
    float f = n->val->get_real();
    std::int32_t bits = 0x7FC00000;
    if (!std::isnan(f)) std::memcpy(&bits, &f, 4);
    return std::to_string(bits);
  }
  if (n->type->mode == ty_longreal) {
    double d = n->val->get_longreal();
    std::int64_t bits = 0x7FF8000000000000LL;
    if (!std::isnan(d)) std::memcpy(&bits, &d, 8);
    return std::to_string(bits);
  }
  return std::to_string(model_test::Int64Of(n->val));
}

struct BinaryOp {
  std::uint8_t sub;
  bool comparison;
  bool unordered;  // the comparison also holds for unordered operands
};

const std::map<std::string, BinaryOp> kBinary = {
    {"add", {sb_plus, false, false}}, {"sub", {sb_minus, false, false}}, {"mul", {sb_mul, false, false}},
    {"div", {sb_slash, false, false}}, {"rem", {sb_rem, false, false}},  {"and", {sb_and, false, false}},
    {"or", {sb_or, false, false}},     {"xor", {sb_xor, false, false}},  {"shl", {sb_shl, false, false}},
    {"shr", {sb_sar, false, false}},   {"ushr", {sb_shr, false, false}}, {"eq", {sb_equ, true, false}},
    {"ne", {sb_neq, true, false}},     {"lt", {sb_lss, true, false}},    {"le", {sb_leq, true, false}},
    {"gt", {sb_gtr, true, false}},     {"ge", {sb_geq, true, false}},    {"ueq", {sb_equ, true, true}},
    {"une", {sb_neq, true, true}},     {"ult", {sb_lss, true, true}},    {"ule", {sb_leq, true, true}},
    {"ugt", {sb_gtr, true, true}},     {"uge", {sb_geq, true, true}},
};

struct_rec* ConversionTarget(char letter) {
  switch (letter) {
    case 'b': return pcO::java.byteType;
    case 'c': return pcO::java.charType;
    case 's': return pcO::java.shortType;
    case 'i': return pcO::java.intType;
    case 'l': return pcO::java.longType;
    case 'f': return pcO::java.floatType;
    default: return pcO::java.doubleType;
  }
}

bool IsReal(struct_rec* t) { return t->mode == ty_real || t->mode == ty_longreal; }

class FoldTableTest : public TreeTest {};

// Every case the oracle printed: the tree node the translator makes for
// the operation, over constant operands, folds to what `java` computed.
// Integer division and remainder by zero stay with warning 203; a
// conversion between an integer and a floating type is not folded.
TEST_F(FoldTableTest, EveryOperationFoldsToTheJvmResult) {
  std::string path = NC_TREEOPT_ORACLE;
  NC_NEED(!path.empty(), "no JVM results (javac/java missing at build time)");
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << path;
  int cases = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string op, a, b, expected;
    fields >> op >> a >> b >> expected;
    char kind = op[0];
    std::string name = op.substr(1);
    struct_rec* t = TypeOfKind(kind);
    model_test::errors()->log.clear();
    node_rec* n = nullptr;
    bool conversionAcross = false;
    if (b == "-") {
      if (name == "neg") {
        n = Unary(su_neg, t, Operand(t, a), 3);
      } else {
        struct_rec* target = ConversionTarget(name[1]);
        n = Unary(su_conv, target, Operand(t, a), 3);
        conversionAcross = IsReal(target) != IsReal(t);
      }
    } else {
      auto it = kBinary.find(name);
      ASSERT_NE(it, kBinary.end()) << line;
      bool shift = name == "shl" || name == "shr" || name == "ushr";
      // Shift distances are ints, also for a long shifted.
      node_rec* right = shift ? Int(std::stoi(b)) : Operand(t, b);
      n = Binary(it->second.sub, it->second.comparison ? pcO::java.booleanType : t, Operand(t, a), right, 3);
      if (it->second.unordered) n->nflags |= pcConst::nf_unordered_true;
    }
    pcConst::EvalExpr(pc, n);
    ++cases;
    if (expected == "throws") {
      EXPECT_EQ(n->mode, nd_binary) << line;
      EXPECT_EQ(Reports('w', pcConst::kWarnDivisionByZero), 1) << line;
    } else if (conversionAcross) {
      EXPECT_EQ(n->mode, nd_unary) << line;
    } else {
      EXPECT_EQ(Show(n), expected) << line;
    }
  }
  EXPECT_GT(cases, 3000);
}

// ---------------------------------------------------------------------------
// Simplifications

class FoldTest : public TreeTest {
protected:
  void SetUp() override {
    TreeTest::SetUp();
    x = Local("x", pcO::java.intType);
    y = Local("y", pcO::java.longType);
    b = Local("b", pcO::java.booleanType);
    f = Local("f", pcO::java.floatType);
  }
  object_rec* x = nullptr;
  object_rec* y = nullptr;
  object_rec* b = nullptr;
  object_rec* f = nullptr;
};

TEST_F(FoldTest, SumsWithTwoConstantsRegroupForIntegers) {
  struct Case {
    node_rec* tree;
    const char* expected;
  };
  struct_rec* I = pcO::java.intType;
  struct_rec* L = pcO::java.longType;
  const Case cases[] = {
      {Binary(sb_plus, I, Binary(sb_plus, I, Var(x), Int(3)), Int(4)), "(binary:sb_plus x 7)"},
      {Binary(sb_plus, L, Binary(sb_plus, L, Var(y), Long(3)), Long(4)), "(binary:sb_plus y 7)"},
      {Binary(sb_plus, I, Binary(sb_minus, I, Var(x), Int(3)), Int(4)), "(binary:sb_minus x -1)"},
      {Binary(sb_minus, I, Int(10), Binary(sb_minus, I, Var(x), Int(3))), "(binary:sb_minus 13 x)"},
      {Binary(sb_minus, I, Int(10), Binary(sb_minus, I, Int(3), Var(x))), "(binary:sb_plus 7 x)"},
      {Binary(sb_minus, I, Binary(sb_minus, I, Int(3), Var(x)), Int(4)), "(binary:sb_minus -1 x)"},
      {Binary(sb_plus, I, Binary(sb_plus, I, Int(2147483647), Var(x)), Int(1)), "(binary:sb_plus -2147483648 x)"},
      {Binary(sb_mul, I, Binary(sb_mul, I, Var(x), Int(3)), Int(4)), "(binary:sb_mul (binary:sb_mul x 3) 4)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(pc, c.tree), c.expected);
}

// (f + 0.1f) + 0.2f is not f + 0.3f: for f = 1 the first gives 1.3000001f
// and the second 1.3f (as `java` prints them), so float sums keep their
// grouping.
TEST_F(FoldTest, FloatingSumsKeepTheirGrouping) {
  node_rec* inner = Binary(sb_plus, pcO::java.floatType, Var(f), Float(0.1f));
  node_rec* n = Binary(sb_plus, pcO::java.floatType, inner, Float(0.2f));
  pcConst::EvalExpr(pc, n);
  EXPECT_EQ(n->l, inner);
  EXPECT_EQ(inner->l->mode, nd_var);
  EXPECT_FLOAT_EQ(n->r->val->get_real(), 0.2f);
  EXPECT_NE((1.0f + 0.1f) + 0.2f, 1.0f + (0.1f + 0.2f));
}

TEST_F(FoldTest, DivisionRemainderAndShiftsByTrivialConstants) {
  struct_rec* I = pcO::java.intType;
  struct Case {
    node_rec* tree;
    const char* expected;
    int warnings;
  };
  const Case cases[] = {
      {Binary(sb_slash, I, Var(x), Int(1)), "x", 0},
      {Binary(sb_rem, I, Var(x), Int(1)), "0", 0},
      // The operand still runs for its effect.
      {Binary(sb_rem, I, Binary(sb_pre_inc, I, Var(x), Int(1)), Int(1)), "(replace (binary:sb_pre_inc x 1) 0)", 0},
      {Binary(sb_rem, pcO::java.longType, Binary(sb_pre_dec, pcO::java.longType, Var(y), Long(1)), Long(1)),
       "(replace (binary:sb_pre_dec y 1) 0)", 0},
      {Binary(sb_slash, pcO::java.longType, Var(y), Long(1)), "y", 0},
      {Binary(sb_rem, I, Var(x), Int(8)), "(binary:sb_rem x 8)", 0},
      {Binary(sb_slash, I, Var(x), Int(0), 9), "(binary:sb_slash x 0)", 1},
      {Binary(sb_rem, I, Var(x), Int(0), 9), "(binary:sb_rem x 0)", 1},
      {Binary(sb_rem, pcO::java.longType, Var(y), Long(0), 9), "(binary:sb_rem y 0)", 1},
      {Binary(sb_slash, pcO::java.floatType, Var(f), Float(1.0f)), "(binary:sb_slash f 1.000000)", 0},
      {Binary(sb_shl, I, Var(x), Int(0)), "x", 0},
      {Binary(sb_sar, I, Var(x), Int(0)), "x", 0},
      {Binary(sb_shr, pcO::java.longType, Var(y), Long(0)), "y", 0},
      {Binary(sb_shl, I, Var(x), Int(32)), "(binary:sb_shl x 32)", 0},
  };
  for (const Case& c : cases) {
    model_test::errors()->log.clear();
    EXPECT_EQ(Eval(pc, c.tree), c.expected);
    EXPECT_EQ(Reports('w', pcConst::kWarnDivisionByZero), c.warnings) << c.expected;
  }
}

TEST_F(FoldTest, ModuloOfAPowerOfTwoBecomesAMask) {
  struct_rec* I = pcO::java.intType;
  EXPECT_EQ(Eval(pc, Binary(sb_mod, I, Var(x), Int(8))), "(binary:sb_and x 7)");
  EXPECT_EQ(Eval(pc, Binary(sb_mod, I, Var(x), Int(6))), "(binary:sb_mod x 6)");
  EXPECT_EQ(Eval(pc, Binary(sb_mod, I, Var(x), Int(-8))), "(binary:sb_mod x -8)");
  EXPECT_EQ(Eval(pc, Binary(sb_div, I, Var(x), Int(1))), "x");
  EXPECT_EQ(Eval(pc, Binary(sb_mod, I, Var(x), Int(1))), "0");
  EXPECT_EQ(Eval(pc, Binary(sb_mod, I, Binary(sb_pre_inc, I, Var(x), Int(1)), Int(1))),
            "(replace (binary:sb_pre_inc x 1) 0)");
}

TEST_F(FoldTest, BooleanComparedWithAConstant) {
  struct_rec* Z = pcO::java.booleanType;
  EXPECT_EQ(Eval(pc, Binary(sb_equ, Z, Var(b), Bool(true))), "b");
  EXPECT_EQ(Eval(pc, Binary(sb_neq, Z, Var(b), Bool(true))), "(unary:su_not b)");
  EXPECT_EQ(Eval(pc, Binary(sb_equ, Z, Var(b), Bool(false))), "(unary:su_not b)");
  EXPECT_EQ(Eval(pc, Binary(sb_neq, Z, Bool(false), Var(b))), "b");
}

TEST_F(FoldTest, ConditionalOperatorsWithConstantSides) {
  struct_rec* Z = pcO::java.booleanType;
  EXPECT_EQ(Eval(pc, Binary(sb_cand, Z, Bool(false), Var(b))), "0");
  EXPECT_EQ(Eval(pc, Binary(sb_cand, Z, Bool(true), Var(b))), "b");
  EXPECT_EQ(Eval(pc, Binary(sb_cand, Z, Var(b), Bool(true))), "b");
  EXPECT_EQ(Eval(pc, Binary(sb_cor, Z, Bool(false), Var(b))), "b");
  EXPECT_EQ(Eval(pc, Binary(sb_cor, Z, Bool(true), Var(b))), "1");
  EXPECT_EQ(Eval(pc, Binary(sb_cor, Z, Var(b), Bool(false))), "b");
}

// (byte)a == (byte)b narrows both sides: comparing a and b instead would
// answer FALSE for 1 and 257, which `java` compares as equal bytes.  Only
// widening conversions are dropped.
TEST_F(FoldTest, EqualityDropsOnlyWideningConversions) {
  struct_rec* Z = pcO::java.booleanType;
  object_rec* a = Local("a", pcO::java.intType);
  object_rec* c = Local("c", pcO::java.byteType);
  object_rec* d = Local("d", pcO::java.byteType);
  node_rec* narrow = Binary(sb_equ, Z, Unary(su_conv, pcO::java.byteType, Var(a)), Unary(su_conv, pcO::java.byteType, Var(x)));
  EXPECT_EQ(Eval(pc, narrow), "(binary:sb_equ (unary:su_conv a) (unary:su_conv x))");
  // A second evaluation keeps the narrowing as well.
  EXPECT_EQ(Eval(pc, narrow), "(binary:sb_equ (unary:su_conv a) (unary:su_conv x))");
  node_rec* wide = Binary(sb_equ, Z, Unary(su_conv, pcO::java.intType, Var(c)), Unary(su_conv, pcO::java.intType, Var(d)));
  EXPECT_EQ(Eval(pc, wide), "(binary:sb_equ c d)");
  node_rec* folded = Binary(sb_equ, Z, Unary(su_conv, pcO::java.byteType, Int(1)), Unary(su_conv, pcO::java.byteType, Int(257)));
  EXPECT_EQ(Eval(pc, folded), "1");
}

// A used post-increment of an integer becomes (++x) - step; of a float it
// stays: for f = 16777216f, (++f) - 1 gives 16777215f where f++ gives
// 16777216f.
TEST_F(FoldTest, UsedPostIncrementRewritesOnlyIntegers) {
  node_rec* n = Binary(sb_post_inc, pcO::java.intType, Var(x), Int(1));
  EXPECT_EQ(Eval(pc, n), "(replace (binary:sb_pre_inc x 1) (binary:sb_minus x 1))");
  node_rec* d = Binary(sb_post_dec, pcO::java.longType, Var(y), Long(2));
  EXPECT_EQ(Eval(pc, d), "(replace (binary:sb_pre_dec y 2) (binary:sb_plus y 2))");
  node_rec* g = Binary(sb_post_inc, pcO::java.floatType, Var(f), Float(1.0f));
  EXPECT_EQ(Eval(pc, g), "(binary:sb_post_inc f 1.000000)");
  float v = 16777216.0f;
  EXPECT_NE((v + 1.0f) - 1.0f, v);
}

TEST_F(FoldTest, IncrementOfAKnownLocalUpdatesTheTable) {
  struct_rec* pt = pcK::NewStruct(ty_proctype);
  object_rec* k = Local("k", pcO::java.intType, pt);
  k->optSlot = 0;
  k->tags |= pcConst::tag_no_aliases;
  pcConst::VarTable table(1);
  table[0].state = pcConst::st_written;
  table[0].value = model_test::IntOf(pcO::java.intType, 5);
  table[0].stamp = 1;
  pc.table = &table;
  pc.curProcType = pt;
  pcConst::st.running = true;
  pc.stamp = 2;
  node_rec* n = Binary(sb_post_inc, pcO::java.intType, Var(k, 4), Int(1), 4);
  EXPECT_EQ(Eval(pc, n), "(replace (binary:sb_pre_inc k 1) (binary:sb_minus k 1))");
  EXPECT_EQ(table[0].state, pcConst::st_written);
  EXPECT_EQ(model_test::Int64Of(table[0].value), 6);
  EXPECT_EQ(Reports('w', pcConst::kWarnKnownValue), 1);
  // A later statement reads the known value.
  pc.stamp = 3;
  EXPECT_EQ(Eval(pc, Binary(sb_plus, pcO::java.intType, Var(k, 5), Int(0), 5)), "6");
  pcConst::st.running = false;
}

TEST_F(FoldTest, ConversionsOfConstantsAndRangeChecks) {
  node_rec* widen = Unary(su_conv, pcO::java.intType, Var(Local("s", pcO::java.shortType)));
  widen->nflags |= pcConst::chk_range;
  pcConst::EvalExpr(pc, widen);
  EXPECT_EQ(widen->nflags & pcConst::chk_range, 0u);
  node_rec* narrow = Unary(su_conv, pcO::java.shortType, Var(x));
  narrow->nflags |= pcConst::chk_range;
  pcConst::EvalExpr(pc, narrow);
  EXPECT_NE(narrow->nflags & pcConst::chk_range, 0u);
  // A conversion of a conversion that keeps every value converts directly.
  node_rec* twice = Unary(su_conv, pcO::java.longType, Unary(su_conv, pcO::java.intType, Var(Local("s2", pcO::java.shortType))));
  EXPECT_EQ(Eval(pc, twice), "(unary:su_conv s2)");
  // Converting to the operand's own type disappears.
  EXPECT_EQ(Eval(pc, Unary(su_conv, pcO::java.intType, Var(x))), "x");
}

TEST_F(FoldTest, CastsOfConstantsFold) {
  EXPECT_EQ(Eval(pc, Unary(su_cast, pcO::java.shortType, Int(70000))), "4464");
  EXPECT_EQ(Eval(pc, Unary(su_cast, pcO::java.byteType, Int(200))), "-56");
}

}  // namespace
}  // namespace treeopt_test
