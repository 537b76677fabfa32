// The statement lists of the one-statement methods of the fixture class
// interp/Stmts (ecj -1.4 -g, names from the LocalVariableTable under a
// configuration level that declares "UseDbgInfo"), in the text form of the
// IR: each source statement beside the text it must become.
#include <fstream>
#include <functional>

#include "natcomp/translate/tests/Translate_support.h"

namespace {

using namespace tr_test;
using namespace DataFlow;

struct Translation {
  OperatorDesc* first = nullptr;
  std::string text;
  MethodState* st = nullptr;
};

class Texts : public TranslateTest {
protected:
  void SetUp() override {
    TranslateTest::SetUp();
    model_ = std::make_unique<ClassModel>(std::vector<std::string>{Fixture("ecj14g/classes")});
    cls_ = ReadFresh(Fixture("ecj14g/classes/interp/Stmts.class"));
    ASSERT_NE(cls_, nullptr);
    translateOpts.optDecompAgr = false;  // the table's initialiser is the one without aggregates
  }
  void TearDown() override {
    translateOpts.optDecompAgr = false;
    TranslateTest::TearDown();
  }

  Translation Translate(const std::string& method) {
    model_->Enter("interp/Stmts");
    OptionLevel level({"UseDbgInfo"});
    Translation t;
    t.first = MakeDataFlow(cls_, static_cast<std::int32_t>(MethodIndex(cls_, method)), tr_test::enteredClass);
    t.st = Current();
    if (t.first != nullptr) {
      ControlFlow::BuildOperatorIndex(t.first);
      ControlFlow::ResolveJumpTargets(t.first);
    }
    t.text = ListText(t.first);
    return t;
  }

  std::unique_ptr<ClassModel> model_;
  ClassInfo* cls_ = nullptr;
};

// The source lines of the fixture, without their indentation.
std::vector<std::string> SourceLines() {
  std::ifstream in(std::string(NC_SOURCE_DIR) + "/natcomp/translate/tests/java/interp/Stmts.java");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(std::min(line.find_first_not_of(' '), line.size())));
  return lines;
}

TEST_F(Texts, EachStatementBecomesItsText) {
  struct Row {
    const char* method;
    const char* source;  // the statement as the fixture writes it
    const char* text;    // the method's statements
  };
  const Row rows[] = {
      {"chain", "int x = y = v;", "x := y := v;\nRETURN x;\n"},
      {"postIncrement", "int r = i++;", "r := i++;\nRETURN r + i;\n"},
      {"preIncrement", "int r = x + ++i;", "r := x + ++i;\nRETURN r;\n"},
      {"arrayCompound", "a[i] += x;", "a[i] += x;\nRETURN;\n"},
      {"arrayAssignValue", "return x + (a[i] = v);", "RETURN x + a[i] := v;;\n"},
      {"fieldPostIncrement", "return o.f++;", "RETURN o.f++;\n"},
      {"staticPostIncrement", "return count++;", "RETURN count++;\n"},
      {"fieldCompound", "o.f += x;", "o.f += x;\nRETURN;\n"},
      {"conditional", "int x = c ? a : b;", "x := (c)? a : b;\nRETURN x;\n"},
      {"both", "boolean r = a > 0 && b > 0;", "r := ((a > 0) & (b > 0))? 1 : 0;\nRETURN r;\n"},
      {"either", "boolean r = a > 0 || b > 0;", "r := (a > 0) OR (b > 0);\nRETURN r;\n"},
      {"andChain", "return a > b && b > c;", "IF (a <= b) OR (b <= c) THEN 12\nRETURN TRUE;\nRETURN FALSE;\n"},
      {"orChain", "if (a == 0 || b == 0) return 1;", "IF (a # 0) & (b # 0) THEN 10\nRETURN 1;\nRETURN 2;\n"},
      {"andOrChain", "if ((a > b && b > c) || c == 42) return 1;",
       "IF ((a <= b) OR (b <= c)) & (c # 42) THEN 18\nRETURN 1;\nRETURN 0;\n"},
      {"longLess", "return a < b;", "IF a >= b THEN 8\nRETURN TRUE;\nRETURN FALSE;\n"},
      {"floatLess", "if (f < g) return 1;", "IF f >= g THEN 8\nRETURN 1;\nRETURN 0;\n"},
      {"floatGreater", "if (f > g) return 1;", "IF f <= g THEN 8\nRETURN 1;\nRETURN 0;\n"},
      {"doubleGreater", "if (d > e) return 1;", "IF d <= e THEN 8\nRETURN 1;\nRETURN 0;\n"},
      {"doubleCompareValue", "int r = d < e ? -1 : 0;", "r := (d < e)? -1 : 0;\nRETURN r;\n"},
      {"construct", "return new StringBuffer(\"x\");", "RETURN new(Ljava/lang/StringBuffer;).<init>(\"x\");\n"},
      {"discardCall", "b.append(\"x\");", "b.append(\"x\");\nRETURN;\n"},
      {"discardLong", "o.longValue();", "o.longValue();\nRETURN;\n"},
      {"copy", "return (int[]) a.clone();", "RETURN a.clone()([I);\n"},
      {"sum", "for (int i = 0; i < a.length; i++) s += a[i];",
       "s := 0;\ni := 0;\nGOTO 16\ns := s + a[i];\nINC(i);\nIF i < LEN(a^) THEN 7\nRETURN s;\n"},
      {"select", "switch (k) {", "LookupSwitch\nRETURN 10;\nRETURN 70;\nRETURN 1;\nRETURN 0;\n"},
      // The finally body is a subroutine; the locals that the table does not
      // name (the result, the exception, the return address) are named by
      // the naming rules.
      {"guarded", "count++;",
       "l_i := a[0];\nJSR 21\nRETURN l_i;\nNullOperator\nJSR 21\nRETURN -1;\nl_Throwable := Exception;\n"
       "JSR 21\nthrow(l_Throwable);\nStoring Of Ret Instruction\ncount += 1;\nRET l_Object\n"},
      // Without the aggregate option the array goes into a temporary.
      {"initialiser", "return new int[] {7, 8, 9};",
       "temp0 := new[3];\ntemp0[0] := 7;\ntemp0[1] := 8;\ntemp0[2] := 9;\nRETURN temp0;\n"},
      {"concat", "return s + i;", "RETURN new(Ljava/lang/StringBuffer;).<init>(valueOf(s)).append(i).toString();\n"},
      {"literal", "return String.class;",
       "temp0 := class$0;\nIF class$0 # NIL THEN 32\nPop class$0\n"
       "temp0 := (class$0 := forName(\"java.lang.String\"));\nRETURN temp0;\n"
       "throw(new(Ljava/lang/NoClassDefFoundError;).<init>(Exception.getMessage()));\nRETURN temp0;\n"},
  };
  const std::vector<std::string> source = SourceLines();
  ASSERT_FALSE(source.empty());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.method);
    EXPECT_NE(std::find(source.begin(), source.end(), r.source), source.end()) << "not in the fixture: " << r.source;
    EXPECT_EQ(Translate(r.method).text, r.text);
    ClearTables();
  }
  // With the aggregate option (the class builder declares it on) the
  // initialiser is one value.
  translateOpts.optDecompAgr = true;
  EXPECT_EQ(Translate("initialiser").text, "RETURN {7,8,9};\n");
}

// The fixture methods have the shapes that ecj -1.4 gives them, as javap
// shows their code: a bottom-tested loop, a finally subroutine, StringBuffer
// concatenation, an array's clone() called on java/lang/Object, a class
// literal read from a synthetic field with an inline Class.forName whose
// handler uses dup_x1 and swap (no ldc of a Class), and a lookupswitch.
TEST_F(Texts, FixtureMethodsHaveTheShapesOfEcj14) {
  const std::vector<JClass> listing = ReadJavapCode(Fixture("ecj14g/javap.txt"));
  const JClass* stmts = nullptr;
  for (const JClass& c : listing)
    if (c.file.size() >= 18 && c.file.compare(c.file.size() - 18, 18, "interp/Stmts.class") == 0) stmts = &c;
  ASSERT_NE(stmts, nullptr);
  auto has = [](const JMethod& m, const std::string& mnemonic, const std::string& operand = "") {
    return std::any_of(m.code.begin(), m.code.end(), [&](const JInstr& i) {
      return i.mnemonic == mnemonic && i.operands.find(operand) != std::string::npos;
    });
  };
  auto backward = [](const JMethod& m) {
    return std::any_of(m.code.begin(), m.code.end(), [](const JInstr& i) {
      return i.mnemonic.rfind("if", 0) == 0 && !i.targets.empty() && i.targets[0] < i.pc;
    });
  };
  struct Row {
    const char* method;
    std::function<bool(const JMethod&)> shape;
  };
  const Row rows[] = {
      {"sum", [&](const JMethod& m) { return m.code[4].mnemonic == "goto" && backward(m); }},
      {"guarded", [&](const JMethod& m) { return has(m, "jsr") && has(m, "ret"); }},
      {"concat", [&](const JMethod& m) { return has(m, "new", "java/lang/StringBuffer"); }},
      {"copy", [&](const JMethod& m) { return has(m, "invokevirtual", "Method java/lang/Object.clone:"); }},
      {"literal",
       [&](const JMethod& m) {
         return has(m, "getstatic", "class$0") && has(m, "invokestatic", "java/lang/Class.forName") &&
                has(m, "dup_x1") && has(m, "swap") && !has(m, "ldc", "// class");
       }},
      {"select", [&](const JMethod& m) { return has(m, "lookupswitch"); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.method);
    const std::size_t i = MethodIndex(cls_, r.method);
    ASSERT_LT(i, stmts->methods.size());
    EXPECT_TRUE(r.shape(stmts->methods[i]));
  }
}

// x = c ? a : b is one conditional expression: the jump and the goto leave
// the list, the arm that ends with the goto is the then-value, and no
// temporary is made.
TEST_F(Texts, ConditionalExpressionNeedsNoTemporary) {
  Translation t = Translate("conditional");
  auto* store = nc::Guard<AssignOperatorDesc>(t.first);
  auto* x = nc::Guard<IfExprDesc>(store->value);
  EXPECT_FALSE(x->sense);
  EXPECT_EQ(Str(nc::Guard<VarDesc>(x->thenVal)->name), "a");
  EXPECT_EQ(Str(nc::Guard<VarDesc>(x->elseVal)->name), "b");
  EXPECT_EQ(nc::Guard<SimpleCondDesc>(x->cond)->opcode, 0x99);
  EXPECT_EQ(t.st->lastTemp, nullptr);
}

// A comparison tested at once is one condition with the comparison's
// operands; whether it jumps on NaN follows the comparison's l-form.
TEST_F(Texts, FusedComparisonsKeepTheirNanRule) {
  struct Row {
    const char* method;
    std::int32_t opcode;
    bool longCompare;
    bool nanJumps;
  };
  const Row rows[] = {
      {"longLess", 0xa2, true, true},      // lcmp, ifge
      {"floatLess", 0xa2, false, true},    // fcmpg, ifge: f < g is false on NaN
      {"floatGreater", 0xa4, false, true}, // fcmpl, ifle: f > g is false on NaN
      {"doubleGreater", 0xa4, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.method);
    auto* c = nc::Guard<SimpleCondDesc>(Translate(r.method).first);
    EXPECT_EQ(c->opcode, r.opcode);
    EXPECT_EQ(c->longCompare, r.longCompare);
    EXPECT_EQ(c->nanJumps, r.nanJumps);
    EXPECT_NE(c->right, nullptr);
    ClearTables();
  }
  // Used as a number, dcmpg stays a comparison value.
  Translation t = Translate("doubleCompareValue");
  auto* x = nc::Guard<IfExprDesc>(nc::Guard<AssignOperatorDesc>(t.first)->value);
  auto* c = nc::Guard<SimpleCondDesc>(x->cond);
  EXPECT_EQ(c->opcode, 0xa2);  // dcmpg, ifge
  EXPECT_TRUE(c->nanJumps);
}

}  // namespace

namespace {

using namespace tr_test;
using namespace DataFlow;

class AsmShapes : public TranslateTest {};

// Two int results dropped by one pop2 (ASM; no Java compiler makes it):
// both calls stay, the lower one first.
TEST_F(AsmShapes, Pop2OfTwoIntCallsKeepsBothCalls) {
  ClassModel model({Fixture("asm/classes")});
  ClassInfo* cls = ReadFresh(Fixture("asm/classes/stack/Shapes.class"));
  ASSERT_NE(cls, nullptr);
  model.Enter("stack/Shapes");
  OperatorDesc* first = MakeDataFlow(cls, static_cast<std::int32_t>(MethodIndex(cls, "dropBoth")), tr_test::enteredClass);
  EXPECT_EQ(ListText(first), "one();\ntwo();\nRETURN;\n");
  ASSERT_NE(first, nullptr);
  EXPECT_NE(dynamic_cast<InvokeOpDesc*>(first), nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_NE(dynamic_cast<InvokeOpDesc*>(first->next), nullptr);
}

}  // namespace
