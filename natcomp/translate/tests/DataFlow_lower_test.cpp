// Lowering of values: hand-built records of a method of interp/Stmts become
// object-model trees, checked in the tree text.
#include "natcomp/frontend/jbcFront.h"
#include "natcomp/model/TreeText.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/tests/Records_support.h"
#include "natcomp/translate/tests/Translate_support.h"

namespace {

using namespace tr_test;
using namespace DataFlow;
using ir_test::Int;

class Lower : public TranslateTest {
protected:
  void SetUp() override {
    TranslateTest::SetUp();
    model_ = std::make_unique<ClassModel>(std::vector<std::string>{Fixture("ecj14g/classes")});
    model_->Enter("interp/Stmts");
    jbcFront::currentLine = xiEnv::kNoLine;
    // The records are lowered as in a method of the class.
    ClassInfo* cls = ReadFresh(Fixture("ecj14g/classes/interp/Stmts.class"));
    ASSERT_NE(cls, nullptr);
    NewMethodState(cls, static_cast<std::int32_t>(MethodIndex(cls, "chain")), tr_test::enteredClass);
  }

  // A local variable declared with a template of its type.
  static VarDesc* Var(const char* name, const char* sig) {
    VarDesc* v = ir_test::Var(name, sig);
    auto* o = nc::New<pcK::object_rec>();
    o->mode = pcK::ob_var;
    o->name = v->name;
    o->type = SigType(tr_test::enteredClass, v->sig);
    node_rec* t = NewTreeNode(pcK::nd_var, o->type);
    t->obj = o;
    v->templateNode = t;
    return v;
  }
  static TempVarDesc* Temp(const char* name, const char* sig) {
    auto* t = New<TempVarDesc>();
    t->sig = nc::StrOf(sig);
    t->templateNode = Var(name, sig)->templateNode;
    return t;
  }
  static ExpressionDesc* Expr(std::uint8_t op, const char* sig, ValueDesc* l, ValueDesc* r) {
    ExpressionDesc* e = ir_test::Expr(l, op, r);
    e->sig = nc::StrOf(sig);
    return e;
  }
  static UnarExpDesc* Unar(std::uint8_t op, std::int32_t typeCode, const char* sig, ValueDesc* x) {
    UnarExpDesc* u = ir_test::Unary(op, x);
    u->typeCode = typeCode;
    u->sig = ir_test::S(sig);
    return u;
  }
  static ArrElemValDesc* Elem(ValueDesc* a, ValueDesc* i, const char* sig) {
    auto* e = New<ArrElemValDesc>();
    e->array = a;
    e->index = i;
    e->sig = nc::StrOf(sig);
    return e;
  }
  static std::string Text(ObjectDesc* v) { return TreeText::Node(v->Gen()); }

  std::unique_ptr<ClassModel> model_;
};

TEST_F(Lower, SourceLinesCountFromZero) {
  // The lines are those of the current method's table.
  ClassInfo* cls = ReadFresh(Fixture("ecj14g/classes/interp/Stmts.class"));
  ASSERT_NE(cls, nullptr);
  MethodState* st = NewMethodState(cls, static_cast<std::int32_t>(MethodIndex(cls, "chain")), tr_test::enteredClass);
  const std::vector<JavaClassParser::LineNumber> table = {{0, 10}, {5, 12}};
  st->lineTable = &table;
  struct Row {
    std::int32_t pc;
    std::int32_t line;
  };
  const Row rows[] = {{7, 11}, {5, 11}, {4, 9}, {0, 9}, {-1, 9}};
  for (const Row& r : rows) {
    SetLine(r.pc);
    EXPECT_EQ(jbcFront::currentLine, r.line) << r.pc;
  }
  const std::vector<JavaClassParser::LineNumber> late = {{3, 1}};
  st->lineTable = &late;
  SetLine(2);
  EXPECT_EQ(jbcFront::currentLine, 9);  // no entry at or before pc 2
  SetLine(3);
  EXPECT_EQ(jbcFront::currentLine, 0);
  const std::vector<JavaClassParser::LineNumber> zero = {{0, 0}};
  st->lineTable = &zero;
  SetLine(0);
  EXPECT_EQ(jbcFront::currentLine, 65535);
  st->lineTable = nullptr;
  SetLine(0);
  EXPECT_EQ(jbcFront::currentLine, 65535);  // no table: nothing changes
  ClearTables();
  SetLine(0);  // no current method
  EXPECT_EQ(jbcFront::currentLine, 65535);
}

TEST_F(Lower, APcTakesTheLineOfTheLastEntryStartingAtOrBeforeIt) {
  // Each pc at, just before and past an entry's start, and a start listed
  // twice (the later entry holds).
  ClassInfo* cls = ReadFresh(Fixture("ecj14g/classes/interp/Stmts.class"));
  ASSERT_NE(cls, nullptr);
  MethodState* st = NewMethodState(cls, static_cast<std::int32_t>(MethodIndex(cls, "chain")), tr_test::enteredClass);
  const std::vector<JavaClassParser::LineNumber> table = {{2, 10}, {4, 12}, {4, 13}, {9, 20}, {9, 21}, {30, 40}};
  st->lineTable = &table;
  jbcFront::currentLine = 77;
  struct Row {
    std::int32_t pc;
    std::int32_t line;
  } const rows[] = {{1, 77}, {2, 9}, {3, 9}, {4, 12}, {8, 12}, {9, 20}, {29, 20}, {30, 39}, {65535, 39}, {0, 39}};
  for (const Row& r : rows) {
    SetLine(r.pc);
    EXPECT_EQ(jbcFront::currentLine, r.line) << r.pc;
  }
  ClearTables();
}

TEST_F(Lower, ArithmeticConversionsAndComparisons) {
  VarDesc* i = Var("i", "I");
  VarDesc* f = Var("f", "F");
  VarDesc* b = Var("b", "Z");
  struct Row {
    const char* what;
    ObjectDesc* value;
    const char* text;
  };
  const Row rows[] = {
      {"ineg", Unar(13, 10, "I", i), "nd_unary/su_neg :longint:int (nd_var :longint:int obj=i)"},
      {"i2b", Unar(18, 8, "B", i), "nd_unary/su_conv :shortint:byte (nd_var :longint:int obj=i)"},
      {"lneg without a signature", Unar(13, 11, nullptr, Var("l", "J")),
       "nd_unary/su_neg :longlongint:long (nd_var :longlongint:long obj=l)"},
      {"int division by 0 keeps its operands", Expr(3, "I", i, Int(0)),
       "nd_binary/sb_slash :longint:int (nd_var :longint:int obj=i) (nd_value :longint:int =0)"},
      {"ushr", Expr(9, "I", i, Int(33)),
       "nd_binary/sb_shr :longint:int (nd_var :longint:int obj=i) (nd_value :longint:int =33)"},
      {"fcmpl as a number", [&] {
         auto* c = New<CompValDesc>();
         c->left = f;
         c->right = f;
         c->lForm = true;
         return c;
       }(),
       "nd_if :longint:int (nd_binary/sb_equ :boolean:boolean (nd_var :real:float obj=f) (nd_var :real:float obj=f)) "
       "(nd_node (nd_value :longint:int =0) (nd_if :longint:int (nd_binary/sb_gtr :boolean:boolean (nd_var :real:float "
       "obj=f) (nd_var :real:float obj=f)) (nd_node :longint:int (nd_value :longint:int =1) (nd_value :longint:int "
       "=-1))))"},
      {"long, float, double and string constants", [&] {
         auto* l = New<LongDesc>();
         l->value = INT64_MIN;
         return l;
       }(),
       "nd_value :longlongint:long =-9223372036854775808"},
      {"float", [&] {
         auto* c = New<FloatDesc>();
         c->value = 0.1f;
         return c;
       }(),
       "nd_value :real:float =0.1f"},
      {"double", [&] {
         auto* c = New<DoubleDesc>();
         c->value = -2.5;
         return c;
       }(),
       "nd_value :longreal:double =-2.5"},
      {"boolean test", b, "nd_var :boolean:boolean obj=b"},
  };
  for (const Row& r : rows) EXPECT_EQ(Text(r.value), r.text) << r.what;
}

// A compound update of an array element: the stored value is an addition
// to the element (or its narrowing); a division or remainder of a narrow
// element keeps its divisor in int.
TEST_F(Lower, CompoundElementUpdates) {
  VarDesc* a = Var("a", "[I");
  VarDesc* bytes = Var("bytes", "[B");
  VarDesc* i = Var("i", "I");
  VarDesc* x = Var("x", "I");
  auto store = [&](VarDesc* array, const char* sig, ValueDesc* value) {
    auto* s = New<ArrStoreValDesc>();
    s->array = array;
    s->index = i;
    s->value = value;
    s->sig = nc::StrOf(sig);
    s->compound = true;
    return s;
  };
  struct Row {
    const char* what;
    ObjectDesc* value;
    const char* text;
  };
  const Row rows[] = {
      {"a[i] += 5", store(a, "I", Expr(0, "I", Elem(a, i, "I"), Int(5))),
       "nd_binary/sb_pre_inc :longint:int (nd_index :longint:int (nd_deref :array_of (nd_var :pointer obj=a)) "
       "(nd_var :longint:int obj=i)) (nd_value :longint:int =5)"},
      {"bytes[i] += x", store(bytes, "B", Unar(18, 8, "B", Expr(0, "I", Elem(bytes, i, "B"), x))),
       "nd_binary/sb_pre_inc :shortint:byte (nd_index :shortint:byte (nd_deref :array_of (nd_var :pointer obj=bytes)) "
       "(nd_var :longint:int obj=i)) (nd_unary/su_conv :shortint:byte (nd_var :longint:int obj=x))"},
      {"bytes[i] /= 258", store(bytes, "B", Unar(18, 8, "B", Expr(3, "I", Elem(bytes, i, "B"), Int(258)))),
       "nd_binary/sb_asdiv :shortint:byte (nd_index :shortint:byte (nd_deref :array_of (nd_var :pointer obj=bytes)) "
       "(nd_var :longint:int obj=i)) (nd_value :longint:int =258)"},
      {"bytes[i] %= x", store(bytes, "B", Unar(18, 8, "B", Expr(5, "I", Elem(bytes, i, "B"), x))),
       "nd_binary/sb_asmod :shortint:byte (nd_index :shortint:byte (nd_deref :array_of (nd_var :pointer obj=bytes)) "
       "(nd_var :longint:int obj=i)) (nd_var :longint:int obj=x)"},
  };
  for (const Row& r : rows) EXPECT_EQ(Text(r.value), r.text) << r.what;
}

TEST_F(Lower, CastsOnlyWhereTheTypeDoesNotFit) {
  VarDesc* o = Var("o", "Ljava/lang/Object;");
  VarDesc* s = Var("s", "Ljava/lang/String;");
  auto* cast = New<CastValDesc>();
  cast->operand = o;
  cast->sig = nc::StrOf("Ljava/lang/String;");
  EXPECT_EQ(Text(cast), "nd_guard :pointer:String (nd_var :pointer:Object obj=o)");
  ValueDesc* v = s;
  CastValue(v, nc::StrOf("Ljava/lang/Object;"));
  EXPECT_EQ(v, s);  // a String may be used as an Object
  v = o;
  CastValue(v, nc::StrOf("Ljava/lang/String;"));
  ASSERT_NE(dynamic_cast<VarCastDesc*>(v), nullptr);
  EXPECT_EQ(Text(v), "nd_unary/su_cast :pointer:String (nd_var :pointer:Object obj=o)");
  EXPECT_NE(o->templateNode->obj->marks & 0x400, 0u);
  VarDesc* unknown = Var("u", "I");
  unknown->sig = nullptr;
  v = unknown;
  CastValue(v, nc::StrOf("Ljava/lang/String;"));
  EXPECT_EQ(v, unknown);
  EXPECT_EQ(Str(unknown->sig), "Ljava/lang/String;");
}

TEST_F(Lower, ConditionsInBothSenses) {
  VarDesc* b = Var("b", "Z");
  VarDesc* f = Var("f", "F");
  VarDesc* o = Var("o", "Ljava/lang/Object;");
  auto cond = [](std::int32_t opcode, ValueDesc* l, ValueDesc* r, bool nanJumps) {
    SimpleCondDesc* c = ir_test::Cond(opcode, l, r);
    c->nanJumps = nanJumps;
    return c;
  };
  struct Row {
    const char* what;
    CondJumpDesc* cond;
    bool sense;
    const char* text;
  };
  const Row rows[] = {
      {"ifeq of a boolean, taken", cond(0x99, b, nullptr, false), true,
       "nd_unary/su_not :boolean:boolean (nd_var :boolean:boolean obj=b)"},
      {"ifeq of a boolean, not taken", cond(0x99, b, nullptr, false), false, "nd_var :boolean:boolean obj=b"},
      {"fcmpl, ifle", cond(0xa4, f, f, true), true,
       "nd_binary/sb_leq :boolean:boolean tags=0x1000 (nd_var :real:float obj=f) (nd_var :real:float obj=f)"},
      {"fcmpg, ifle", cond(0xa4, f, f, false), true,
       "nd_binary/sb_leq :boolean:boolean (nd_var :real:float obj=f) (nd_var :real:float obj=f)"},
      {"fcmpg, ifle, negated", cond(0xa4, f, f, false), false,
       "nd_binary/sb_gtr :boolean:boolean tags=0x1000 (nd_var :real:float obj=f) (nd_var :real:float obj=f)"},
      {"ifnull, negated", cond(0xc6, o, nullptr, false), false,
       "nd_binary/sb_neq :boolean:boolean tags=0x1000 (nd_var :pointer:Object obj=o) (nd_value :AA =0)"},
  };
  for (const Row& r : rows) EXPECT_EQ(TreeText::Node(GenCondition(r.cond, r.sense)), r.text) << r.what;
  // (NOT first) AND second, and its negation.
  CompoundCondDesc* both = ir_test::Compound(0, cond(0x99, b, nullptr, false), cond(0xc7, o, nullptr, false));
  EXPECT_EQ(TreeText::Node(GenCondition(both, true)),
            "nd_binary/sb_cand :boolean:boolean (nd_var :boolean:boolean obj=b) (nd_binary/sb_neq :boolean:boolean "
            "(nd_var :pointer:Object obj=o) (nd_value :AA =0))");
  EXPECT_EQ(TreeText::Node(GenCondition(both, false)),
            "nd_binary/sb_cor :boolean:boolean (nd_unary/su_not :boolean:boolean (nd_var :boolean:boolean obj=b)) "
            "(nd_binary/sb_equ :boolean:boolean tags=0x1000 (nd_var :pointer:Object obj=o) (nd_value :AA =0))");
}

TEST_F(Lower, InitialisersAndDuplicatedValues) {
  TempVarDesc* t = Temp("temp0", "[I");
  auto* newArr = New<IntegerDesc>();  // the array creation lowers elsewhere; a stand-in value
  newArr->value = 3;
  auto* store = New<TempAssignOpDesc>();
  store->temp = t;
  store->value = newArr;
  auto* agg = New<AgregateValDesc>();
  agg->sig = nc::StrOf("[I");
  agg->stores = store;
  agg->elements = NewOpenArray<ValueDesc*>(3);
  (*agg->elements)[0] = Int(1);
  (*agg->elements)[2] = Int(3);
  EXPECT_EQ(Text(agg),
            "nd_replace :pointer {\n"
            "  nd_block :void () {\n"
            "    nd_assign :void obj=temp0 () (nd_value :longint:int =3)\n"
            "    nd_assign :void (nd_deref :array_of (nd_var :pointer obj=temp0)) (nd_aggregate :array (nd_value "
            ":longint:int =1, nd_value :longint:int =0, nd_value :longint:int =3))\n"
            "  }\n"
            "} (nd_var :pointer obj=temp0)");
  auto* dup = New<DupTempAssignValDesc>();
  dup->temp = Temp("temp1", "I");
  dup->value = Int(7);
  dup->sig = nc::StrOf("I");
  // Printing the IR first does not take the assignment from the lowering.
  (void)ir_test::Text(dup);
  (void)ir_test::Text(dup);
  EXPECT_EQ(Text(dup), "nd_assign :longint:int obj=temp1 () (nd_value :longint:int =7)");
  EXPECT_EQ(Text(dup), "nd_var :longint:int obj=temp1");
}

TEST_F(Lower, Increments) {
  VarDesc* i = Var("i", "I");
  VarDesc* l = Var("l", "J");
  VarDesc* d = Var("d", "D");
  auto inc = [](ValueDesc* v, std::int32_t amount, bool postfix) {
    auto* x = New<IncValDesc>();
    x->var = v;
    x->amount = amount;
    x->postfix = postfix;
    x->sig = v->sig;
    return x;
  };
  auto* minusHalf = New<DoubleDesc>();
  minusHalf->value = -0.5;
  auto* finc = New<FIncValDesc>();
  finc->var = d;
  finc->amount = minusHalf;
  struct Row {
    const char* what;
    ObjectDesc* value;
    const char* text;
  };
  const Row rows[] = {
      {"i++", inc(i, 1, true),
       "nd_binary/sb_post_inc :longint:int (nd_var :longint:int obj=i) (nd_value :longint:int =1)"},
      {"i -= 3 as a value", inc(i, -3, false),
       "nd_binary/sb_pre_dec :longint:int (nd_var :longint:int obj=i) (nd_value :longint:int =3)"},
      {"l--", inc(l, -1, true),
       "nd_binary/sb_post_dec :longlongint:long (nd_var :longlongint:long obj=l) (nd_value :longlongint:long =1)"},
      {"d -= 0.5", finc,
       "nd_binary/sb_pre_dec :longreal:double (nd_var :longreal:double obj=d) (nd_value :longreal:double =0.5)"},
  };
  for (const Row& r : rows) EXPECT_EQ(Text(r.value), r.text) << r.what;
  EXPECT_THROW(inc(l, 1, false)->Gen(), nc::InternalFailure);  // ++l is never made
}

}  // namespace

namespace {

using namespace tr_test;
using namespace DataFlow;

// Whole method bodies of interp/Stmts (ecj -1.4 -g, names from the table),
// lowered without structure recovery: the locals declared, jumps to labels.
class LowerBody : public TranslateTest {
protected:
  void SetUp() override {
    TranslateTest::SetUp();
    model_ = std::make_unique<ClassModel>(std::vector<std::string>{Fixture("ecj14g/classes")});
    model_->Enter("interp/Stmts");
    cls_ = ReadFresh(Fixture("ecj14g/classes/interp/Stmts.class"));
    ASSERT_NE(cls_, nullptr);
    jbcFront::currentLine = xiEnv::kNoLine;
    // Hand-built records are lowered as in a method of the class.
    NewMethodState(cls_, static_cast<std::int32_t>(MethodIndex(cls_, "chain")), tr_test::enteredClass);
  }

  // A procedure object whose type has a parameter object per descriptor.
  pcK::struct_rec* Proc(std::initializer_list<const char*> params) {
    auto* proc = nc::New<pcK::object_rec>();
    proc->mode = pcK::ob_xproc;
    auto* type = nc::New<pcK::struct_rec>();
    type->mode = pcK::ty_proctype;
    proc->type = type;
    pcK::object_rec** at = &type->members;
    for (const char* p : params) {
      auto* o = nc::New<pcK::object_rec>();
      o->mode = pcK::ob_var;
      o->type = SigType(tr_test::enteredClass, nc::StrOf(p));
      *at = o;
      at = &o->next;
    }
    proc_ = proc;
    if (Current() != nullptr) Current()->proc = proc;
    return type;
  }

  // The method translated, labelled, declared and lowered.
  std::string Body(const char* method, pcK::struct_rec* procType) {
    OptionLevel level({"UseDbgInfo"});
    OperatorDesc* first = MakeDataFlow(cls_, static_cast<std::int32_t>(MethodIndex(cls_, method)), tr_test::enteredClass);
    if (first != nullptr) {
      ControlFlow::BuildOperatorIndex(first);
      ControlFlow::ResolveJumpTargets(first);
      ControlFlow::AssignLabels(first);
    }
    MethodState& st = *Current();
    st.proc = proc_;
    st.inConstructor = inConstructor_;
    DeclareTemps(st, procType);
    return TreeText::Node(GenMethodBody(st, first));
  }

  std::unique_ptr<ClassModel> model_;
  ClassInfo* cls_ = nullptr;
  pcK::object_rec* proc_ = nullptr;  // the procedure the last Proc made
  bool inConstructor_ = false;        // Body lowers a constructor
};

TEST_F(LowerBody, StraightLineCode) {
  pcK::struct_rec* t = Proc({"I", "I"});
  EXPECT_EQ(Body("chain", t),
            "nd_block :void () {\n"
            "  nd_assign :void obj=x () (nd_assign :longint:int obj=y () (nd_var :longint:int obj=v))\n"
            "  nd_return :void tags=0x4 (nd_var :longint:int obj=x) (^nd_block)\n"
            "}");
  // The parameters took their names; x became a local of the procedure.
  EXPECT_EQ(Str(t->members->name), "y");
  EXPECT_EQ(Str(t->members->next->name), "v");
  ASSERT_NE(t->locals, nullptr);
  EXPECT_EQ(Str(t->locals->name), "x");
  EXPECT_EQ(t->locals->next, nullptr);
}

TEST_F(LowerBody, LoopsKeepTheirJumpsToLabels) {
  pcK::struct_rec* t = Proc({"[I"});
  const std::string body = Body("sum", t);
  // ecj's bottom-tested loop: a jump to the test, the body, the test
  // jumping back.
  EXPECT_EQ(body,
            "nd_block :void () {\n"
            "  nd_assign :void obj=s () (nd_value :longint:int =0)\n"
            "  nd_assign :void obj=i () (nd_value :longint:int =0)\n"
            "  nd_goto :void tags=0x4 (->L1)\n"
            "  nd_label L2 :void\n"
            "  nd_assign :void obj=s () (nd_binary/sb_plus :longint:int (nd_var :longint:int obj=s) (nd_index "
            ":longint:int (nd_deref :array_of (nd_var :pointer obj=a)) (nd_var :longint:int obj=i)))\n"
            "  nd_eval :void (nd_binary/sb_pre_inc :longint:int (nd_var :longint:int obj=i) (nd_value :longint:int "
            "=1))\n"
            "  nd_label L1 :void\n"
            "  nd_if :void (nd_binary/sb_lss :boolean:boolean (nd_var :longint:int obj=i) (nd_unary/su_length "
            ":longint:int (nd_var :pointer obj=a))) (nd_node {\n"
            "    nd_goto :void tags=0x4 (->L2)\n"
            "  })\n"
            "  nd_return :void tags=0x4 (nd_var :longint:int obj=s) (^nd_block)\n"
            "}");
}

TEST_F(LowerBody, SwitchesPairEveryLabelWithItsJump) {
  const std::string body = Body("select", Proc({"I"}));
  // Labels 1, 7 and 1000 in table order, then the range pair 1 .. 1000.
  const std::size_t one = body.find("(nd_pair :longint:int =1 (nd_value :longint:int =1))");
  const std::size_t seven = body.find("(nd_pair :longint:int =7 (nd_value :longint:int =7))");
  const std::size_t thousand = body.find("(nd_pair :longint:int =1000 (nd_value :longint:int =1000))");
  ASSERT_NE(one, std::string::npos) << body;
  ASSERT_NE(seven, std::string::npos) << body;
  ASSERT_NE(thousand, std::string::npos) << body;
  EXPECT_LT(one, seven);
  EXPECT_LT(seven, thousand);
  EXPECT_NE(body.find("nd_pair =1 (nd_value :longint:int =1000)"), std::string::npos) << body;
}

TEST_F(LowerBody, DeclarationsShareOneVariablePerNameAndType) {
  // Slot 1 holds three records: two named n of type int and one named n
  // of type float; two temporaries of the method are named by number and
  // by stack position.
  OperatorDesc* first = MakeDataFlow(cls_, static_cast<std::int32_t>(MethodIndex(cls_, "chain")), tr_test::enteredClass);
  (void)first;
  MethodState* st = Current();
  ASSERT_GE(st->vars.size(), 2u);
  VarDesc* a = ir_test::Var("n", "I");
  VarDesc* b = ir_test::Var("n", "I");
  VarDesc* c = ir_test::Var("n", "F");
  a->nextInSlot = b;
  b->nextInSlot = c;
  c->nextInSlot = a;
  st->vars.assign(2, nullptr);
  st->vars[1] = a;
  auto* temp = New<TempVarDesc>();
  temp->sig = nc::StrOf("I");
  temp->number = 2;
  st->lastTemp = temp;
  auto* stackTemp = New<StackTempVarDesc>();
  stackTemp->sig = nc::StrOf("J");
  stackTemp->number = 1;
  st->tempStack = nc::New<Vectors::StackDesc>();
  st->tempStack->items.emplace(5, nullptr);
  (*st->tempStack->items)[3] = stackTemp;
  pcK::struct_rec* t = Proc({});
  DeclareTemps(*st, t);
  EXPECT_EQ(a->templateNode, b->templateNode);
  EXPECT_NE(a->templateNode, c->templateNode);
  std::vector<std::string> names;
  for (pcK::object_rec* o = t->locals; o != nullptr; o = o->next) names.push_back(Str(o->name));
  EXPECT_EQ(names, (std::vector<std::string>{"n", "n", "temp2", "stack3_1"}));
  EXPECT_EQ(c->templateNode->obj->type, pcO::java.floatType);
}

TEST_F(LowerBody, EmptyListsAndDroppedOperators) {
  Proc({});
  // The body's first line counts from 0 like every other line (a statement
  // before the table's first entry keeps it); afterwards no line is current
  // and the table is gone.
  MethodState& st = *NewMethodState(cls_, static_cast<std::int32_t>(MethodIndex(cls_, "chain")), tr_test::enteredClass);
  const std::vector<JavaClassParser::LineNumber> table = {{5, 10}};
  st.lineTable = &table;
  node_rec* body = GenMethodBody(st, New<NullOpDesc>());
  EXPECT_EQ(TreeText::Node(body), "nd_block :void () {\n  nd_null :void line=9\n}");
  EXPECT_EQ(st.lineTable, nullptr);
  EXPECT_EQ(jbcFront::currentLine, 0x7FFFFFFF);
  EXPECT_EQ(TreeText::Node(GenMethodBody(st, nullptr)), "nd_block :void");
  auto* dropped = New<NullOpDesc>();
  dropped->flags = kDropped;
  auto* kept = New<NullOpDesc>();
  dropped->next = kept;
  EXPECT_EQ(TreeText::Statements(GenStatements(dropped, 0x7FFFFFFF, nullptr)), "nd_null :void\n");
  // A switch without entries evaluates its key and goes to its default.
  auto* empty = New<LookupSwitchOpDesc>();
  empty->key = ir_test::Int(4);
  empty->defaultOp = kept;
  empty->caseOps = NewOpenArray<ObjectDesc*>(0);
  empty->keys = NewOpenArray<std::int32_t>(0);
  kept->label = NewTreeNode(pcK::nd_label, pcO::java.voidType);
  EXPECT_EQ(TreeText::Statements(GenStatements(empty, 0x7FFFFFFF, nullptr)),
            "nd_eval :void (nd_value :longint:int =4)\nnd_goto :void tags=0x4 (->L1)\n");
  dropped->label = NewTreeNode(pcK::nd_label);
  EXPECT_THROW(GenStatements(dropped, 0x7FFFFFFF, nullptr), nc::InternalFailure);
}

}  // namespace

namespace {

using namespace tr_test;
using namespace DataFlow;

// Fields, calls and creations of interp/Stmts against the JDK's classes;
// references to a class outside the class path or to a member its class
// lacks become error nodes.
class LowerMembers : public LowerBody {
protected:
  void SetUp() override {
    LowerBody::SetUp();
    cm_test::Errors()->log.clear();
  }
  void TearDown() override {
    translateOpts.optGensprintf = false;
    LowerBody::TearDown();
  }
  static int Reported(int number) {
    int n = 0;
    for (const auto& e : cm_test::Errors()->log) n += e.number == number ? 1 : 0;
    return n;
  }
};

// java/lang/StringBuffer stands here without its superclass
// AbstractStringBuilder (the class model holds only the classes the fixture
// names), so it is an absent class: its creation and its calls become
// sp_noclassdeffound nodes typed as the construct, naming the last class of
// its superclass chain, with the receiver and the arguments still
// evaluated.
TEST_F(LowerMembers, FieldsCallsAndCreations) {
  struct Row {
    const char* method;
    std::initializer_list<const char*> params;
    const char* text;
  };
  const Row rows[] = {
      {"construct", {},
       "nd_block :void () {\n"
       "  nd_return :void tags=0x4 (nd_sproc/sp_noclassdeffound :pointer:StringBuffer tags=0x4 () (nd_type "
       ":record:AbstractStringBuilder, nd_sproc/sp_noclassdeffound :pointer:StringBuffer tags=0x4 () (nd_type "
       ":record:AbstractStringBuilder), nd_value :pointer:String =\"x\")) (^nd_block)\n"
       "}"},
      // A discarded call's node is a statement: void.
      {"discardCall", {"Ljava/lang/StringBuffer;"},
       "nd_block :void () (nd_sproc/sp_noclassdeffound :void tags=0x4 () (nd_type :record:AbstractStringBuilder, "
       "nd_var :pointer:StringBuffer obj=b, nd_value :pointer:String =\"x\"), nd_return :void tags=0x4 () "
       "(^nd_block))"},
      // A non-final method of a non-final class dispatches through the
      // receiver.
      {"discardLong", {"Linterp/Stmts;"},
       "nd_block :void () {\n"
       "  nd_call :void (nd_method :proctype:longValue obj=longValue (nd_var :pointer:Stmts obj=o))\n"
       "  nd_return :void tags=0x4 () (^nd_block)\n"
       "}"},
      {"fieldPostIncrement", {"Linterp/Stmts;"},
       "nd_block :void () {\n"
       "  nd_return :void tags=0x4 (nd_binary/sb_post_inc :longint:int (nd_field :longint:int obj=f (nd_deref "
       ":record:Stmts (nd_var :pointer:Stmts obj=o))) (nd_value :longint:int =1)) (^nd_block)\n"
       "}"},
      {"staticPostIncrement", {},
       "nd_block :void () {\n"
       "  nd_return :void tags=0x4 (nd_binary/sb_post_inc :longint:int (nd_var :longint:int obj=count) (nd_value "
       ":longint:int =1)) (^nd_block)\n"
       "}"},
      // clone() on an array binds statically: the receiver is the first
      // operand of the call.
      {"copy", {"[I"},
       "nd_block :void () {\n"
       "  nd_return :void tags=0x4 (nd_guard :pointer (nd_call :pointer:Object obj=clone () (nd_var :pointer obj=a))) "
       "(^nd_block)\n"
       "}"},
      {"initialiser", {},
       "nd_block :void () {\n"
       "  nd_assign :void obj=temp0 () (nd_sproc/sp_jnew :pointer () (nd_value :longint:int =3))\n"
       "  nd_assign :void (nd_index :longint:int (nd_deref :array_of (nd_var :pointer obj=temp0)) (nd_value "
       ":longint:int =0)) (nd_value :longint:int =7)\n"
       "  nd_assign :void (nd_index :longint:int (nd_deref :array_of (nd_var :pointer obj=temp0)) (nd_value "
       ":longint:int =1)) (nd_value :longint:int =8)\n"
       "  nd_assign :void (nd_index :longint:int (nd_deref :array_of (nd_var :pointer obj=temp0)) (nd_value "
       ":longint:int =2)) (nd_value :longint:int =9)\n"
       "  nd_return :void tags=0x4 (nd_var :pointer obj=temp0) (^nd_block)\n"
       "}"},
  };
  for (const Row& r : rows) EXPECT_EQ(Body(r.method, Proc(r.params)), r.text) << r.method;
  EXPECT_GT(Reported(917), 0);
}

// s + i: with "gensprintf" the StringBuffer chain is one sp_strconcat of
// the pieces in string order, each beside its type; without, the calls.
TEST_F(LowerMembers, ConcatenationUnderGensprintf) {
  const std::string calls = Body("concat", Proc({"Ljava/lang/String;", "I"}));
  EXPECT_EQ(calls.find("sp_strconcat"), std::string::npos) << calls;
  translateOpts.optGensprintf = true;
  // (String.valueOf stands for the absent String class of this model.)
  EXPECT_EQ(Body("concat", Proc({"Ljava/lang/String;", "I"})),
            "nd_block :void () {\n"
            "  nd_return :void tags=0x4 (nd_sproc/sp_strconcat :pointer:String (nd_type :pointer:String, nd_type "
            ":longint:int) (nd_sproc/sp_noclassdeffound :pointer:String tags=0x4 () (nd_type :record:String, nd_var "
            ":pointer:String obj=s), nd_var :longint:int obj=i)) (^nd_block)\n"
            "}");
}

TEST_F(LowerMembers, AbsentClassesAndMissingMembers) {
  Proc({});
  node_rec* n = ResolveMember(false, true, false, nc::StrOf("no/such/Thing"), nc::StrOf("f"), nc::StrOf("J"), nullptr);
  EXPECT_EQ(TreeText::Node(n), "nd_sproc/sp_noclassdeffound :longlongint:long tags=0x4 () (nd_type :record:Thing)");
  EXPECT_EQ(Reported(917), 1);
  {
    OptionLevel level({"IgnoreMemberAbsence"});
    node_rec* m = ResolveMember(true, true, false, nc::StrOf("interp/Stmts"), nc::StrOf("m"), nc::StrOf("(I)J"), nullptr);
    EXPECT_EQ(TreeText::Node(m), "nd_sproc/sp_nosuchmethod :longlongint:long");
    EXPECT_EQ(Reported(919), 1);
  }
  EXPECT_THROW(ResolveMember(true, true, false, nc::StrOf("interp/Stmts"), nc::StrOf("m"), nc::StrOf("(I)J"), nullptr),
               nc::InternalFailure);
  EXPECT_EQ(Reported(20), 1);
}

}  // namespace

namespace {

using namespace tr_test;
using namespace DataFlow;

// A constructor's return gives back the receiver; its call of Object's
// constructor on the receiver is nothing.
TEST_F(LowerBody, ConstructorsReturnTheirReceiver) {
  inConstructor_ = true;
  const std::string body = Body("<init>", Proc({"Linterp/Stmts;"}));
  EXPECT_EQ(body,
            "nd_block :void () {\n"
            "  nd_null :void\n"
            "  nd_return :void tags=0x4 (nd_var :pointer:Stmts obj=this) (^nd_block)\n"
            "}");
}

// A throw of a value that is not a Throwable is a verify error.
TEST_F(LowerBody, ThrowsOfOtherValuesAreVerifyErrors) {
  Proc({});
  auto throwOf = [](const char* sig) {
    auto* t = New<ThrowOpDesc>();
    auto* v = New<NullValDesc>();
    auto* c = New<CastValDesc>();
    c->operand = v;
    c->sig = nc::StrOf(sig);
    t->value = c;
    return TreeText::Node(t->Gen());
  };
  EXPECT_EQ(throwOf("Ljava/lang/RuntimeException;"),
            "nd_throw :void tags=0x4 () (nd_guard :pointer:RuntimeException (nd_value :AA =0))");
  EXPECT_EQ(throwOf("Ljava/lang/String;"), "nd_sproc/sp_verifyerror :void () (nd_type :pointer:String)");
}

}  // namespace
