// The bytecode interpreter on hand-built methods: one shape of each rule
// of the handlers (constants, stack instructions, stores and their value
// forms, increments, conditions and their compounds, joins, switches,
// subroutines, array initialisers, calls), the refusals, and methods that
// use more locals or stack than they declare.
#include "natcomp/translate/tests/Translate_support.h"

namespace {

using namespace tr_test;
using namespace DataFlow;

using Code = std::vector<std::uint8_t>;

// A method's statement list, its text (jump targets resolved) and its state.
struct Translated {
  OperatorDesc* first = nullptr;
  MethodState* st = nullptr;

  std::vector<OperatorDesc*> Ops() const {
    std::vector<OperatorDesc*> ops;
    for (OperatorDesc* o = first; o != nullptr; o = o->next) ops.push_back(o);
    return ops;
  }
  std::string Text() const {
    if (first != nullptr) {
      ControlFlow::BuildOperatorIndex(first);
      ControlFlow::ResolveJumpTargets(first);
    }
    return ListText(first);
  }
};

Translated TranslateMethod(HandBuilt& h) {
  Translated t;
  t.first = MakeDataFlow(h.cls, 0, nullptr);
  t.st = Current();
  return t;
}

class Interp : public TranslateTest {
protected:
  // A class with one static method of the descriptor, and a pool that
  // holds the static methods g()V, f()I, j()J and k(J[Ljava/lang/String;I)V
  // of class T.
  HandBuilt Make(Code code, const char* descriptor = "()V", std::uint16_t maxStack = 4,
                 std::uint16_t maxLocals = 4, std::vector<ExcepInfo> table = {}) {
    HandBuilt h = Method(std::move(code), std::move(table), descriptor, maxStack, maxLocals);
    g_ = h.AddMember(JavaClassParser::kMethodref, "T", "g", "()V");
    f_ = h.AddMember(JavaClassParser::kMethodref, "T", "f", "()I");
    j_ = h.AddMember(JavaClassParser::kMethodref, "T", "j", "()J");
    k_ = h.AddMember(JavaClassParser::kMethodref, "T", "k", "(J[Ljava/lang/String;I)V");
    return h;
  }
  std::int32_t g_ = 0, f_ = 0, j_ = 0, k_ = 0;
};

// The pool entries that Make adds come after the three of Method, so their
// indexes are fixed: g at 9, f at 15, j at 21, k at 27.
constexpr std::uint8_t G = 9, F = 15, J = 21, K = 27;

TEST_F(Interp, PoolIndexesOfTheHelperMethods) {
  Make({0xb1});
  EXPECT_EQ(g_, G);
  EXPECT_EQ(f_, F);
  EXPECT_EQ(j_, J);
  EXPECT_EQ(k_, K);
}

TEST_F(Interp, StatementTextsOfHandBuiltMethods) {
  struct Case {
    const char* name;
    Code code;
    const char* descriptor;
    std::uint16_t maxLocals;
    const char* text;
  };
  const Case cases[] = {
      {"a constant stored: a flag", {0x04, 0x3c, 0xb1}, "()V", 4, "l_flag := TRUE;\nRETURN;\n"},
      {"a long constant and its filler", {0x0a, 0x41, 0xb1}, "()V", 4, "l_j := 1;\nRETURN;\n"},
      {"wide lload and lstore move one value",
       {0xc4, 0x16, 0x01, 0x2c, 0xc4, 0x37, 0x01, 0x2d, 0xb1}, "()V", 304, "l_j2 := l_j1;\nRETURN;\n"},
      {"a discarded int call is a call statement", {0xb8, 0, F, 0x57, 0xb1}, "()V", 4, "f();\nRETURN;\n"},
      {"a discarded long call popped by pop2", {0xb8, 0, J, 0x58, 0xb1}, "()V", 4, "j();\nRETURN;\n"},
      {"pop2 of two int calls keeps both calls, the lower first",
       {0xb8, 0, F, 0xb8, 0, F, 0x58, 0xb1}, "()V", 4, "f();\nf();\nRETURN;\n"},
      {"a duplicated call stored twice: one call", {0xb8, 0, F, 0x59, 0x3c, 0x3d, 0xb1}, "()V", 4,
       "l_i2 := l_i1 := f();\nRETURN;\n"},
      {"a duplicated call used twice goes through a temporary", {0xb8, 0, F, 0x59, 0x60, 0xac}, "()I", 4,
       "RETURN (temp0 := f()) + temp0;\n"},
      {"return without value in an int method", {0xb1}, "()I", 4, "NullOperator\n"},
      {"breakpoint changes nothing", {0xca, 0xb1}, "()V", 4, "RETURN;\n"},
      {"unreached code is passed over", {0xb1, 0x04, 0x3c, 0xb1}, "()V", 4, "RETURN;\n"},
      {"iinc folded into the load after it", {0x08, 0x84, 0, 1, 0x1a, 0x60, 0x3c, 0xb1}, "(I)V", 4,
       "l_i2 := 5 + ++p_i1;\nRETURN;\n"},
      {"x++ + ++x: the postfix value is saved before the second increment",
       {0x1a, 0x84, 0, 1, 0x84, 0, 1, 0x1a, 0x60, 0xac}, "(I)I", 4,
       "stack0_0 := p_i++;\nRETURN stack0_0 + ++p_i;\n"},
      {"x * 2 + ++x: a value reading x is saved before the increment",
       {0x1a, 0x05, 0x68, 0x84, 0, 1, 0x1a, 0x60, 0xac}, "(I)I", 4,
       "stack0_0 := p_i * 2;\nRETURN stack0_0 + ++p_i;\n"},
      {"iinc at a statement start stays apart", {0x84, 0, 1, 0x1a, 0x3c, 0xb1}, "(I)V", 4,
       "INC(p_i1);\nl_i2 := p_i1;\nRETURN;\n"},
      {"a store folded into the load after it", {0x08, 0x06, 0x3c, 0x1b, 0x60, 0x3d, 0xb1}, "()V", 4,
       "l_i := 5 + l_b := 3;\nRETURN;\n"},
      {"x = y = 5", {0x08, 0x59, 0x3c, 0x3d, 0xb1}, "()V", 4, "l_b2 := l_b1 := 5;\nRETURN;\n"},
      {"i++ used as a value", {0x1a, 0x84, 0, 1, 0xac}, "(I)I", 4, "RETURN p_i++;\n"},
      {"iinc with an empty stack", {0x84, 0, 1, 0x1a, 0xac}, "(I)I", 4, "INC(p_i);\nRETURN p_i;\n"},
      {"x++ spelt as load, dup, add, store", {0x1a, 0x59, 0x04, 0x60, 0x3b, 0xac}, "(I)I", 4, "RETURN p_i++;\n"},
      {"x-- spelt as load, dup, subtract, store", {0x1a, 0x59, 0x04, 0x64, 0x3b, 0xac}, "(I)I", 4,
       "RETURN p_i--;\n"},
      {"a[i] += 1", {0x2a, 0x1b, 0x5c, 0x2e, 0x04, 0x60, 0x4f, 0xb1}, "([II)V", 4, "p_arrI[p_i] += 1;\nRETURN;\n"},
      {"x + (a[i] = v): the element load takes the store back",
       {0x1d, 0x2a, 0x1b, 0x5c, 0x1c, 0x4f, 0x2e, 0x60, 0xac}, "([IIII)I", 4,
       "RETURN p_i3 + p_arrI[p_i1] := p_i2;;\n"},
      {"a long argument, an array argument and an int", {0x09, 0x01, 0x04, 0xb8, 0, K, 0xb1}, "()V", 4,
       "k(0,NIL,1);\nRETURN;\n"},
      {"x = c ? a : b is one conditional expression",
       {0x1a, 0x99, 0, 7, 0x1b, 0xa7, 0, 4, 0x1c, 0x3e, 0xb1}, "(ZII)V", 4,
       "l_i3 := (p_flag)? p_i1 : p_i2;\nRETURN;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandBuilt h = Make(c.code, c.descriptor, 8, c.maxLocals);
    try {
      Translated t = TranslateMethod(h);
      EXPECT_EQ(t.Text(), c.text);
    } catch (const nc::InternalFailure& f) {
      ADD_FAILURE() << f.what();
    }
    ClearTables();
  }
}

}  // namespace

namespace {

template <class T>
T* Nth(const Translated& t, std::size_t n) {
  std::vector<OperatorDesc*> ops = t.Ops();
  EXPECT_LT(n, ops.size());
  return n < ops.size() ? dynamic_cast<T*>(ops[n]) : nullptr;
}

TEST_F(Interp, StatementsBeginWhereTheirFirstInstructionIs) {
  // 0 iconst_1, 1 istore_1, 2 return
  HandBuilt h = Make({0x04, 0x3c, 0xb1});
  Translated t = TranslateMethod(h);
  auto* a = Nth<AssignOperatorDesc>(t, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->pc, 0);
  EXPECT_EQ(a->firstPc, 0);
  EXPECT_EQ(a->lastPc, 1);
  auto* r = Nth<ReturnOpDesc>(t, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->pc, 2);
  EXPECT_EQ(t.st->stmtStart, 3);
  EXPECT_TRUE(t.st->stmtDone);
}

TEST_F(Interp, DupOfACallIsTheSameRecordBeforeALocalStore) {
  // invokestatic f, dup, istore_1, istore_2
  HandBuilt h = Make({0xb8, 0, F, 0x59, 0x3c, 0x3d, 0xb1});
  Translated t = TranslateMethod(h);
  auto* outer = Nth<AssignOperatorDesc>(t, 0);
  ASSERT_NE(outer, nullptr);
  auto* inner = nc::Guard<AssignValDesc>(outer->value);
  EXPECT_TRUE(nc::Is<InvokeValDesc>(inner->value));
  EXPECT_EQ(t.st->lastTemp, nullptr);
}

TEST_F(Interp, SwitchesReadTheirOperandsAfterThePadding) {
  // 0..3 nop, 4 iconst_1, 5 tableswitch, padding to 8: default, low 0,
  // high 1, two offsets; 28 return.
  HandBuilt table = Make({0x00, 0x00, 0x00, 0x00, 0x04, 0xaa, 0, 0, 0, 0, 0, 23, 0, 0, 0, 0,
                          0, 0, 0, 1, 0, 0, 0, 23, 0, 0, 0, 23, 0xb1});
  Translated t = TranslateMethod(table);
  auto* sw = Nth<TableSwitchOpDesc>(t, 4);
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->defaultPc, 28);
  EXPECT_EQ(sw->low, 0);
  EXPECT_EQ(sw->high, 1);
  EXPECT_EQ(*sw->casePcs, (std::vector<std::int32_t>{28, 28}));
  EXPECT_NE(sw->flags & kTransfers, 0u);
  ClearTables();
  // 0 iconst_1, 1 lookupswitch, padding to 4: default 11, no pairs; 12 return
  HandBuilt lookup = Make({0x04, 0xab, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0xb1});
  t = TranslateMethod(lookup);
  auto* pop = Nth<PopOpDesc>(t, 0);
  auto* g = Nth<GotoOpDesc>(t, 1);
  ASSERT_NE(pop, nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->targetPc, 12);
  EXPECT_EQ(g->pc, pop->pc + 1);
}

// A value left on the stack by a switch waits at every target; a
// lookupswitch keeps it as a tableswitch does (a second target met after a
// return finds it).
TEST_F(Interp, SwitchTargetsFindTheValuesLeftOnTheStack) {
  // 0 iconst_5, 1 iload_0, 2 lookupswitch {1: 20} default 22; 20 pop,
  // return; 22 pop, return
  HandBuilt lookup = Make({0x08, 0x1a, 0xab, 0, 0, 0, 0, 20, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 18,
                           0x57, 0xb1, 0x57, 0xb1}, "(I)V");
  EXPECT_EQ(TranslateMethod(lookup).Text(), "LookupSwitch\nPop 5\nRETURN;\nPop 5\nRETURN;\n");
  ClearTables();
  // The same with tableswitch {1: 24} default 26.
  HandBuilt table = Make({0x08, 0x1a, 0xaa, 0, 0, 0, 0, 24, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 22,
                          0x00, 0x00, 0x00, 0x00, 0x57, 0xb1, 0x57, 0xb1}, "(I)V");
  EXPECT_EQ(TranslateMethod(table).Text(), "TableSwitch\nPop 5\nRETURN;\nPop 5\nRETURN;\n");
}

TEST_F(Interp, ConditionsJoinIntoCompounds) {
  struct Case {
    const char* name;
    Code code;
    std::int32_t kind;
    std::int32_t target;
    bool firstIsCompound;
  };
  const Case cases[] = {
      // 0 iload_0, 1 ifne 8, 4 iload_1, 5 ifeq 11, 8 invokestatic g, 11 return
      {"a || b: the first jumps just behind the second", {0x1a, 0x9a, 0, 7, 0x1b, 0x99, 0, 6, 0xb8, 0, G, 0xb1}, 0, 11,
       false},
      // 0 iload_0, 1 ifeq 11, 4 iload_1, 5 ifeq 11, 8 invokestatic g, 11 return
      {"a && b: both jump to the same place", {0x1a, 0x99, 0, 10, 0x1b, 0x99, 0, 6, 0xb8, 0, G, 0xb1}, 1, 11, false},
      // a && b && c
      {"three tests chain from the inside out",
       {0x1a, 0x99, 0, 14, 0x1b, 0x99, 0, 10, 0x1c, 0x99, 0, 6, 0xb8, 0, G, 0xb1}, 1, 15, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandBuilt h = Make(c.code, "(III)V");
    Translated t = TranslateMethod(h);
    auto* k = Nth<CompoundCondDesc>(t, 0);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->kind, c.kind);
    EXPECT_EQ(k->targetPc, c.target);
    EXPECT_EQ(nc::Is<CompoundCondDesc>(k->first), c.firstIsCompound);
    EXPECT_TRUE(nc::Is<InvokeOpDesc>(Nth<OperatorDesc>(t, 1)));
    ClearTables();
  }
}

TEST_F(Interp, ValuesAcrossACallGoIntoStackTemporaries) {
  // iconst_1, invokestatic g, pop; fconst_1, invokestatic g, pop; iconst_2,
  // invokestatic g, pop: one temporary per depth while the type agrees.
  HandBuilt h = Make({0x04, 0xb8, 0, G, 0x57, 0x0c, 0xb8, 0, G, 0x57, 0x05, 0xb8, 0, G, 0x57, 0xb1});
  Translated t = TranslateMethod(h);
  std::vector<std::string> temps;
  for (OperatorDesc* o : t.Ops())
    if (auto* a = dynamic_cast<TempAssignOpDesc*>(o)) temps.push_back(Str(a->temp->ToString()) + " " + Str(a->temp->sig));
  EXPECT_EQ(temps, (std::vector<std::string>{"stack0_0 I", "stack0_1 F", "stack0_2 I"}));
}

TEST_F(Interp, SubroutinesStoreTheirReturnAddressIntoAVariableOfTheirOwn) {
  // 0 jsr 4, 3 return, 4 astore_1, 5 ret 1
  HandBuilt h = Make({0xa8, 0, 4, 0xb1, 0x4c, 0xa9, 1});
  Translated t = TranslateMethod(h);
  auto* j = Nth<JsrOpDesc>(t, 0);
  auto* store = Nth<AssignOperatorDesc>(t, 2);
  auto* ret = Nth<RetOpDesc>(t, 3);
  ASSERT_NE(j, nullptr);
  ASSERT_NE(store, nullptr);
  ASSERT_NE(ret, nullptr);
  EXPECT_EQ(j->targetPc, 4);
  EXPECT_EQ(j->flags, kDropped | kNeverLabelled);
  EXPECT_TRUE(nc::Is<RetVarDesc>(store->var));
  EXPECT_EQ(store->value, nullptr);
  EXPECT_EQ(store->flags, kDropped | kNeverLabelled);
  EXPECT_EQ(ret->slot, 1);
  EXPECT_EQ(ret->flags, kTransfers | kDropped | kNeverLabelled);
}

TEST_F(Interp, ArrayInitialisersBecomeAggregatesUnderDecompAgr) {
  // iconst_3, newarray int, dup, iconst_0, bipush 7, iastore, dup, iconst_2,
  // bipush 9, iastore, astore_1, return
  const Code code{0x06, 0xbc, 10, 0x59, 0x03, 0x10, 7, 0x4f, 0x59, 0x05, 0x10, 9, 0x4f, 0x4c, 0xb1};
  HandBuilt plain = Make(code);
  EXPECT_EQ(TranslateMethod(plain).Text(), "temp0 := new[3];\ntemp0[0] := 7;\ntemp0[2] := 9;\nl_arrI := temp0;\nRETURN;\n");
  ClearTables();
  translateOpts.optDecompAgr = true;
  HandBuilt h = Make(code);
  Translated t = TranslateMethod(h);
  translateOpts.optDecompAgr = false;
  EXPECT_EQ(t.Text(), "l_arrI := {7,0,9};\nRETURN;\n");
  auto* a = nc::Guard<AgregateValDesc>(Nth<AssignOperatorDesc>(t, 0)->value);
  ASSERT_EQ(a->elements->size(), 3u);
  EXPECT_EQ((*a->elements)[1], nullptr);
  EXPECT_TRUE(nc::Is<TempAssignOpDesc>(a->stores));
}

TEST_F(Interp, IncrementsOfFloatsCarryTheirConstant) {
  // fload_0, dup, fconst_1, fsub, fstore_0, freturn
  HandBuilt h = Make({0x22, 0x59, 0x0c, 0x66, 0x43, 0xae}, "(F)F");
  Translated t = TranslateMethod(h);
  auto* r = Nth<ReturnOpDesc>(t, 0);
  ASSERT_NE(r, nullptr);
  auto* inc = nc::Guard<FIncValDesc>(r->value);
  EXPECT_TRUE(inc->postfix);
  EXPECT_EQ(nc::Guard<FloatDesc>(inc->amount)->value, -1.0f);
}

TEST_F(Interp, ConstructorsAndArraysTakeTheirTypesFromThePool) {
  HandBuilt h = Make({});
  const std::int32_t buffer = h.AddClass("java/lang/StringBuffer");
  const std::int32_t init = h.AddMember(JavaClassParser::kMethodref, "java/lang/StringBuffer", "<init>", "()V");
  const std::int32_t strings = h.AddClass("java/lang/String");
  const std::int32_t ints = h.AddClass("[I");
  const std::int32_t matrix = h.AddClass("[[I");
  auto u2 = [](std::int32_t v) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; };
  Code code;
  auto emit = [&code](std::initializer_list<std::uint8_t> bytes) { code.insert(code.end(), bytes); };
  auto emitIndex = [&](std::uint8_t op, std::int32_t index) {
    code.push_back(op);
    for (std::uint8_t b : u2(index)) code.push_back(b);
  };
  emitIndex(0xbb, buffer);  // new StringBuffer, dup, invokespecial <init>, astore_0
  emit({0x59});
  emitIndex(0xb7, init);
  emit({0x4b, 0x04});  // iconst_1, anewarray String, astore_1
  emitIndex(0xbd, strings);
  emit({0x4c, 0x04});  // iconst_1, anewarray [I, astore_2
  emitIndex(0xbd, ints);
  emit({0x4d, 0x04, 0x05});  // iconst_1, iconst_2, multianewarray [[I 2, astore_3
  emitIndex(0xc5, matrix);
  emit({2, 0x4e, 0x04});  // iconst_1, multianewarray [[I 1, pop, return
  emitIndex(0xc5, matrix);
  emit({1, 0x57, 0xb1});
  h.code->code = code;
  h.code->codeLength = static_cast<std::uint32_t>(code.size());
  Translated t = TranslateMethod(h);
  auto* made = nc::Guard<InvokeValDesc>(Nth<AssignOperatorDesc>(t, 0)->value);
  EXPECT_EQ(Str(made->name), "<init>");
  EXPECT_EQ(Str(made->sig), "Ljava/lang/StringBuffer;");
  EXPECT_TRUE(nc::Is<NewObjDesc>(made->receiver));
  EXPECT_EQ(Str(Nth<AssignOperatorDesc>(t, 1)->value->sig), "[Ljava/lang/String;");
  EXPECT_EQ(Str(Nth<AssignOperatorDesc>(t, 2)->value->sig), "[[I");
  auto* m = nc::Guard<MNewArrValDesc>(Nth<AssignOperatorDesc>(t, 3)->value);
  ASSERT_EQ(m->dims->size(), 2u);
  EXPECT_EQ(nc::Guard<IntegerDesc>((*m->dims)[0])->value, 1);
  EXPECT_EQ(nc::Guard<IntegerDesc>((*m->dims)[1])->value, 2);
  auto* one = nc::Guard<NewArrValDesc>(nc::Guard<PopOpDesc>(Nth<OperatorDesc>(t, 4))->value);
  EXPECT_EQ(Str(one->sig), "[[I");
}

TEST_F(Interp, RefusalsNameTheirRule) {
  struct Case {
    const char* name;
    Code code;
    const char* reason;
  };
  const Case cases[] = {
      {"invokedynamic", {0xba, 0, 0, 0, 0, 0xb1}, "invokedynamic"},
      {"an opcode no instruction has", {0xcb, 0xb1}, "an opcode without a handler"},
      {"jsr with a value on the stack", {0x04, 0xa8, 0, 4, 0x4c, 0xa9, 1}, "jsr with values on the operand stack"},
      {"athrow of nothing in reached code", {0xbf}, "athrow of an empty operand stack in reached code"},
      {"wide before an instruction without a local", {0xc4, 0x60, 0, 0, 0xb1}, "wide before an instruction without a local index"},
      {"a store of nothing", {0x3c, 0xb1}, "a store of an empty operand stack"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandBuilt h = Make(c.code);
    try {
      MakeDataFlow(h.cls, 0, nullptr);
      ADD_FAILURE() << "translated";
    } catch (const nc::InternalFailure& f) {
      EXPECT_STREQ(f.what(), c.reason);
    }
    ClearTables();
  }
}

// Sizes from the class file are checked: a method that uses more locals or
// stack than it declares, or malformed stack shapes, end in an internal
// failure, never in a write out of bounds.
TEST_F(Interp, MethodsThatExceedTheirDeclaredSizesAreRefused) {
  struct Case {
    const char* name;
    Code code;
    const char* descriptor;
    std::uint16_t maxStack;
    std::uint16_t maxLocals;
  };
  const Case cases[] = {
      {"a store beyond max_locals", {0x04, 0x3c, 0xb1}, "()V", 2, 1},
      {"a load beyond max_locals", {0x1b, 0x57, 0xb1}, "()V", 2, 1},
      {"a long in the last local", {0x0a, 0x3f + 1, 0xb1}, "()V", 2, 2},
      {"iinc beyond max_locals", {0x84, 5, 1, 0xb1}, "()V", 2, 4},
      {"ret beyond max_locals", {0xa9, 9}, "()V", 2, 4},
      {"parameters beyond max_locals", {0xb1}, "(JJ)V", 2, 3},
      {"a push beyond max_stack", {0x04, 0x04, 0x04, 0x57, 0x57, 0x57, 0xb1}, "()V", 2, 0},
      {"a value across a call beyond max_stack", {0x04, 0x04, 0xb8, 0, G, 0x57, 0x57, 0xb1}, "()V", 1, 0},
      {"no stack declared at all", {0x04, 0xb8, 0, G, 0x57, 0xb1}, "()V", 0, 0},
      {"dup of a long's upper half", {0x0a, 0x59, 0xb1}, "()V", 4, 0},
      {"a pop of an empty stack", {0x57 + 1, 0x60, 0xb1}, "()V", 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandBuilt h = Make(c.code, c.descriptor, c.maxStack, c.maxLocals);
    EXPECT_THROW(MakeDataFlow(h.cls, 0, nullptr), nc::InternalFailure);
    ClearTables();
  }
}

// With "IgnoreErr" on a failed method keeps the statements made so far.
TEST_F(Interp, IgnoreErrKeepsThePartOfAFailedMethod) {
  HandBuilt h = Make({0x04, 0x3c, 0xba, 0, 0, 0, 0, 0xb1});
  EXPECT_THROW(MakeDataFlow(h.cls, 0, nullptr), nc::InternalFailure);
  ClearTables();
  HandBuilt again = Make({0x04, 0x3c, 0xba, 0, 0, 0, 0, 0xb1});
  OptionLevel level({"IgnoreErr"});
  OperatorDesc* first = MakeDataFlow(again.cls, 0, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(nc::Is<AssignOperatorDesc>(first));
  EXPECT_EQ(first->next, nullptr);
}

}  // namespace
