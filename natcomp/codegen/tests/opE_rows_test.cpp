// The rows of the expression tables against Java: each row's expression is
// built as a tree, translated, checked by the verifier and evaluated by the
// triad evaluator; the value must be the one `java` printed for the same
// method of the fixture class ExprRows (tests/java/rows), and a run stopped
// by a check must stop where Java throws the exception the check stands for.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/codegen/tests/ExprFixture.h"
#include "natcomp/ir/tests/TriadRunner.h"

namespace {

using expr_test::ExprTest;
using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The rows java printed, without those the code after the triads decides
// ("later.*", compared when the class runs natively).
std::map<std::string, std::string> JavaRows() {
  std::map<std::string, std::string> rows;
  std::ifstream in(std::string(NC_CODEGEN_ORACLE_DIR) + "/expr_rows.txt");
  for (std::string line; std::getline(in, line);) {
    std::string name = line.substr(0, line.find(' '));
    if (name.rfind("later.", 0) == 0 || name == line) continue;
    rows[name] = line.substr(name.size() + 1);
  }
  return rows;
}

// The Java exception a failed check of the triads stands for.
std::string ExceptionOf(const std::string& trap) {
  if (trap == "nil") return "NullPointerException";
  if (trap == "index") return "ArrayIndexOutOfBoundsException";
  if (trap == "divide") return "ArithmeticException";
  return "check " + trap;
}

class RowTest : public ExprTest {
public:
  // The rows' builders reach the fixture through a RowTest&.
  using ExprTest::Assign;
  using ExprTest::AssignTo;
  using ExprTest::Bin;
  using ExprTest::Bool;
  using ExprTest::cls;
  using ExprTest::Int;
  using ExprTest::Local;
  using ExprTest::Node;
  using ExprTest::Static;
  using ExprTest::Un;
  using ExprTest::Use;
  using ExprTest::Elem;
  using ExprTest::Field;
  using ExprTest::FieldOf;

  struct_rec* I() { return pcK::std_types.longint_type; }
  struct_rec* L() { return pcK::std_types.longlongint_type; }

  // A parameter of the row's method with its argument.
  object_rec* Param(const char* name, struct_rec* type, std::int64_t value) {
    object_rec* v = Local(name, type);
    ir::Arg a;
    opDef::obj_arg(P(), xiEnv::nullPos, v, opDef::rq_address, a);
    std::uint8_t cls = 0, size = 0;
    opDef::type_info(type, cls, size);
    // References are addresses, numbers of 4 bytes (constant arithmetic
    // knows only the null reference).
    if (cls == ir::tc_ref) cls = ir::tc_int;
    pcK::value_rec* x = Calc::CalcNewValue(static_cast<std::int32_t>(value), cls, size);
    if (size == 8) {
      x->set_word(0, static_cast<std::uint32_t>(value));
      x->set_word(1, static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) >> 32));
    }
    args.push_back({a.index, x});
    return v;
  }
  // A statement of the row's method before its return.
  void Stmt(node_rec* n) { Value(n); }
  node_rec* Select(node_rec* c, node_rec* a, node_rec* b, struct_rec* type) {
    return Node(pcK::nd_if, 0, type, c, Node(pcK::nd_pair, 0, nullptr, a, b));
  }
  node_rec* Cmp(std::uint8_t sub, node_rec* a, node_rec* b) { return Bin(sub, Bool(), a, b); }
  node_rec* OneZero(node_rec* c) { return Select(c, Int(1), Int(0), I()); }
  node_rec* Effects(node_rec* n) {
    n->nflags |= opE::nf_sideEffects;
    return n;
  }

  // A Java int array of n elements at address `at` (its length at +8).
  object_rec* Array(const char* name, std::int32_t at, std::int32_t n) {
    memory.push_back({at + 8, Calc::CalcNewInt(n, 4)});
    return Param(name, JavaArray(pcK::std_types.longint_type), at);
  }

  // Translates `return expr`, verifies, runs and answers the value printed
  // as Java prints it, or the exception of the check that stopped the run.
  std::string Run(node_rec* expr) {
    ir::Arg v = Value(expr);
    opE::gen_return(P(), expr->type, xiEnv::nullPos, v, 0, false);
    ControlGraph::FinishNode(P());
    Dump();
    expr_test::TriadRunner runner(P());
    for (const auto& [l, x] : args) runner.SetLocal(l, x);
    for (const auto& [a, x] : memory) runner.Poke(a, x);
    pcK::value_rec* r = runner.Run();
    if (!runner.trap().empty()) return ExceptionOf(runner.trap());
    nc::Nil(r);
    std::uint8_t cls = 0, size = 0;
    opDef::type_info(expr->type, cls, size);
    if (size == 8)
      return std::to_string(static_cast<std::int64_t>(static_cast<std::uint64_t>(r->get_word(1)) << 32 | r->get_word(0)));
    if (cls == ir::tc_unsigned) return std::to_string(Calc::CalcReadCard(r, 4));
    return std::to_string(Calc::CalcReadInt(r, 4));
  }

  // The next row gets a procedure of its own.
  void NextProcedure() {
    opDef::release_temps(P(), savedTemps);
    opDef::end_proc_temps(P());
    StartProcedure(NewMethod("row", cls.moduleType));
    opE::ini_labels(P());
    opTrans::Of(P()).statSeq = expr_test::RecordStatement;
    opDef::save_temps(P(), savedTemps);
    args.clear();
    memory.clear();
  }

  std::vector<std::pair<std::int32_t, pcK::value_rec*>> args;
  std::vector<std::pair<std::int64_t, pcK::value_rec*>> memory;
};

TEST_F(RowTest, ValuesAgreeWithJava) {
  using Build = std::function<node_rec*(RowTest&)>;
  const std::vector<std::pair<const char*, Build>> rows = {
      {"shl33", [](RowTest& t) { return t.Bin(pcK::sb_shl, t.I(), t.Use(t.Param("x", t.I(), 5)), t.Int(33)); }},
      {"shlMinus1", [](RowTest& t) { return t.Bin(pcK::sb_shl, t.I(), t.Use(t.Param("x", t.I(), 5)), t.Int(-1)); }},
      {"sar33", [](RowTest& t) { return t.Bin(pcK::sb_sar, t.I(), t.Use(t.Param("x", t.I(), -20)), t.Int(33)); }},
      {"ushr31", [](RowTest& t) { return t.Bin(pcK::sb_shr, t.I(), t.Use(t.Param("x", t.I(), -1)), t.Int(31)); }},
      {"shl65", [](RowTest& t) { return t.Bin(pcK::sb_shl, t.L(), t.Use(t.Param("y", t.L(), 7)), t.Int(65)); }},
      {"ushr65", [](RowTest& t) { return t.Bin(pcK::sb_shr, t.L(), t.Use(t.Param("y", t.L(), -8)), t.Int(65)); }},
      {"sar63", [](RowTest& t) { return t.Bin(pcK::sb_sar, t.L(), t.Use(t.Param("y", t.L(), -8)), t.Int(63)); }},
      {"div",
       [](RowTest& t) {
         return t.Bin(pcK::sb_slash, t.I(), t.Use(t.Param("a", t.I(), 7)), t.Use(t.Param("b", t.I(), -2)));
       }},
      {"divNeg",
       [](RowTest& t) {
         return t.Bin(pcK::sb_slash, t.I(), t.Use(t.Param("a", t.I(), -7)), t.Use(t.Param("b", t.I(), 2)));
       }},
      {"rem",
       [](RowTest& t) {
         return t.Bin(pcK::sb_rem, t.I(), t.Use(t.Param("a", t.I(), 7)), t.Use(t.Param("b", t.I(), -2)));
       }},
      {"remNeg",
       [](RowTest& t) {
         return t.Bin(pcK::sb_rem, t.I(), t.Use(t.Param("a", t.I(), -7)), t.Use(t.Param("b", t.I(), 2)));
       }},
      {"minDivMinus1",
       [](RowTest& t) { return t.Bin(pcK::sb_slash, t.I(), t.Use(t.Param("m", t.I(), kMin)), t.Int(-1)); }},
      {"minRemMinus1",
       [](RowTest& t) { return t.Bin(pcK::sb_rem, t.I(), t.Use(t.Param("m", t.I(), kMin)), t.Int(-1)); }},
      {"neg", [](RowTest& t) { return t.Un(pcK::su_neg, t.I(), t.Use(t.Param("x", t.I(), 17))); }},
      {"negMin", [](RowTest& t) { return t.Un(pcK::su_neg, t.I(), t.Use(t.Param("x", t.I(), kMin))); }},
      {"sub",
       [](RowTest& t) {
         return t.Bin(pcK::sb_minus, t.I(), t.Use(t.Param("a", t.I(), 3)), t.Use(t.Param("b", t.I(), 10)));
       }},
      {"compl", [](RowTest& t) { return t.Un(pcK::su_compl, t.I(), t.Use(t.Param("x", t.I(), 12))); }},
      {"complShort",
       [](RowTest& t) {
         node_rec* x = t.Un(pcK::su_conv, t.I(), t.Use(t.Param("x", pcK::std_types.integer_type, 5)));
         return t.Un(pcK::su_conv, pcK::std_types.integer_type, t.Un(pcK::su_compl, t.I(), x));
       }},
      {"i2b", [](RowTest& t) { return t.Un(pcK::su_conv, pcK::std_types.shortint_type, t.Use(t.Param("x", t.I(), 300))); }},
      {"i2bNeg", [](RowTest& t) { return t.Un(pcK::su_conv, pcK::std_types.shortint_type, t.Use(t.Param("x", t.I(), 200))); }},
      {"i2c", [](RowTest& t) { return t.Un(pcK::su_conv, pcK::std_types.uchar_type, t.Use(t.Param("x", t.I(), -1))); }},
      {"i2s", [](RowTest& t) { return t.Un(pcK::su_conv, pcK::std_types.integer_type, t.Use(t.Param("x", t.I(), 70000))); }},
      {"l2i", [](RowTest& t) { return t.Un(pcK::su_conv, t.I(), t.Use(t.Param("y", t.L(), 5000000000LL))); }},
      {"i2l", [](RowTest& t) { return t.Un(pcK::su_conv, t.L(), t.Use(t.Param("x", t.I(), -3))); }},
      {"c2i",
       [](RowTest& t) {
         node_rec* c = t.Un(pcK::su_conv, t.I(), t.Use(t.Param("c", pcK::std_types.uchar_type, 65535)));
         return t.Bin(pcK::sb_plus, t.I(), c, t.Int(0));
       }},
  };
  struct Cmp {
    const char* name;
    std::uint8_t sub;
    std::int32_t a, b;
  };
  const Cmp cmps[] = {{"less", pcK::sb_lss, 3, 4},      {"lessSame", pcK::sb_lss, 4, 4},
                      {"lessEq", pcK::sb_leq, 4, 4},    {"greater", pcK::sb_gtr, 5, 4},
                      {"greaterSame", pcK::sb_gtr, 4, 4}, {"greaterEq", pcK::sb_geq, 3, 4},
                      {"equal", pcK::sb_equ, 4, 4},     {"notEqual", pcK::sb_neq, 4, 4}};
  struct Chain {
    const char* name;
    std::uint8_t sub;
    bool negated;
    std::int32_t a, b;
  };
  const Chain chains[] = {{"andChain", pcK::sb_cand, false, 1, 0}, {"andChainTrue", pcK::sb_cand, false, 1, 2},
                          {"orChain", pcK::sb_cor, false, 0, 2},   {"orChainFalse", pcK::sb_cor, false, 0, 0},
                          {"notAnd", pcK::sb_cand, true, 1, 2}};
  std::vector<std::pair<std::string, Build>> all(rows.begin(), rows.end());
  for (const Cmp& c : cmps)
    all.push_back({c.name, [c](RowTest& t) {
                     return t.OneZero(t.Cmp(c.sub, t.Use(t.Param("a", t.I(), c.a)), t.Use(t.Param("b", t.I(), c.b))));
                   }});
  for (const Chain& c : chains)
    all.push_back({c.name, [c](RowTest& t) {
                     node_rec* l = t.Cmp(pcK::sb_gtr, t.Use(t.Param("a", t.I(), c.a)), t.Int(0));
                     node_rec* r = t.Cmp(pcK::sb_gtr, t.Use(t.Param("b", t.I(), c.b)), t.Int(0));
                     node_rec* both = t.Cmp(c.sub, l, r);
                     return t.OneZero(c.negated ? t.Un(pcK::su_not, t.Bool(), both) : both);
                   }});
  for (auto [name, a, b] : {std::tuple{"select", 1, 2}, std::tuple{"selectElse", 5, 2}})
    all.push_back({name, [a, b](RowTest& t) {
                     object_rec* x = t.Param("a", t.I(), a);
                     object_rec* y = t.Param("b", t.I(), b);
                     return t.Select(t.Cmp(pcK::sb_lss, t.Use(x), t.Use(y)),
                                     t.Bin(pcK::sb_plus, t.I(), t.Use(x), t.Int(10)),
                                     t.Bin(pcK::sb_mul, t.I(), t.Use(y), t.Int(2)), t.I());
                   }});
  all.push_back({"readBeforeAssign", [](RowTest& t) {
                   object_rec* i = t.Param("i", t.I(), 2);
                   return t.Effects(t.Bin(pcK::sb_plus, t.I(), t.Use(i), t.Assign(i, t.Int(5))));
                 }});
  all.push_back({"staticBeforeAssign", [](RowTest& t) {
                   object_rec* s = t.Static("s", t.I(), t.cls);
                   t.Stmt(t.Assign(s, t.Int(3)));
                   return t.Effects(t.Bin(pcK::sb_plus, t.I(), t.Use(s), t.Assign(s, t.Int(5))));
                 }});
  for (auto [name, sub] : {std::pair{"postInc", pcK::sb_post_inc}, std::pair{"preDec", pcK::sb_pre_dec}})
    all.push_back({name, [sub](RowTest& t) {
                     object_rec* i = t.Param("i", t.I(), 7);
                     object_rec* j = t.Local("j", t.I());
                     t.Stmt(t.Assign(j, t.Bin(sub, t.I(), t.Use(i), t.Int(1))));
                     return t.Bin(pcK::sb_plus, t.I(), t.Bin(pcK::sb_mul, t.I(), t.Use(j), t.Int(100)), t.Use(i));
                   }});
  all.push_back({"compound", [](RowTest& t) {
                   object_rec* i = t.Param("i", t.I(), 5);
                   t.Stmt(t.Bin(pcK::sb_asmul, t.I(), t.Use(i), t.Int(3)));
                   t.Stmt(t.Bin(pcK::sb_asminus, t.I(), t.Use(i), t.Int(4)));
                   t.Stmt(t.Bin(pcK::sb_ashl, t.I(), t.Use(i), t.Int(2)));
                   return t.Use(i);
                 }});

  // a[i] = i = 2: the element's address is taken before the value changes i.
  all.push_back({"storeOrder", [](RowTest& t) {
                   object_rec* a = t.Array("a", 0x2000, 4);
                   object_rec* i = t.Local("i", t.I());
                   t.Stmt(t.Assign(i, t.Int(0)));
                   t.Stmt(t.AssignTo(t.Elem(t.Use(a), t.Use(i)), t.Assign(i, t.Int(2))));
                   node_rec* first = t.Bin(pcK::sb_mul, t.I(), t.Elem(t.Use(a), t.Int(0)), t.Int(10));
                   node_rec* third = t.Bin(pcK::sb_mul, t.I(), t.Elem(t.Use(a), t.Int(2)), t.Int(100));
                   return t.Bin(pcK::sb_plus, t.I(), t.Bin(pcK::sb_plus, t.I(), first, third), t.Use(i));
                 }});
  all.push_back({"check.divZero", [](RowTest& t) {
                   return t.Bin(pcK::sb_slash, t.I(), t.Use(t.Param("a", t.I(), 1)), t.Use(t.Param("b", t.I(), 0)));
                 }});
  all.push_back({"check.remZeroLong", [](RowTest& t) {
                   return t.Bin(pcK::sb_rem, t.L(), t.Use(t.Param("a", t.L(), 1)), t.Use(t.Param("b", t.L(), 0)));
                 }});
  for (auto [name, i] : {std::pair{"check.indexNegative", -1}, std::pair{"check.indexTooLarge", 3},
                         std::pair{"check.indexLast", 2}})
    all.push_back({name, [i](RowTest& t) {
                     object_rec* a = t.Array("a", 0x1000, 3);
                     return t.Elem(t.Use(a), t.Use(t.Param("i", t.I(), i)));
                   }});
  all.push_back({"check.nullField", [](RowTest& t) {
                   model_test::JavaClass k = defs_test::AddClass("pkg/Rows");
                   object_rec* f = t.Field("field", t.I(), k);
                   return t.FieldOf(t.Use(t.Param("r", k.pointer, 0)), f);
                 }});

  std::map<std::string, std::string> expected = JavaRows();
  ASSERT_FALSE(expected.empty()) << "the rows java printed are missing";
  for (const auto& [name, build] : all) {
    SCOPED_TRACE(name);
    NextProcedure();
    ASSERT_TRUE(expected.count(name));
    EXPECT_EQ(Run(build(*this)), expected[name]);
  }
  EXPECT_EQ(all.size(), expected.size());
}

}  // namespace
