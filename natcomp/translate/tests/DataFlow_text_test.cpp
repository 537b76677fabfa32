// The text form of the translation IR: one table from hand-built record to
// text, the conditions in both senses, and the records whose text is
// refused.
#include <functional>
#include <span>

#include "natcomp/translate/tests/Records_support.h"
#include "natcomp/translate/tests/Translate_support.h"

namespace {

using namespace ir_test;
using tr_test::TranslateTest;

struct TextCase {
  const char* name;
  std::function<ObjectDesc*()> make;
  const char* text;
};

// A compound store's value: the element or field op right.
ValueDesc* Compounded(ValueDesc* read, std::uint8_t op, ValueDesc* right) { return Expr(read, op, right); }

ArrElemValDesc* Elem(ValueDesc* a, ValueDesc* i) {
  auto* e = New<ArrElemValDesc>();
  e->array = a;
  e->index = i;
  return e;
}

GetFieldValDesc* Field(ValueDesc* object, const char* name) {
  auto* f = New<GetFieldValDesc>();
  f->object = object;
  f->name = S(name);
  return f;
}

GotoOpDesc* Goto(std::int32_t pc, std::int32_t targetPc, ObjectDesc* target) {
  auto* g = New<GotoOpDesc>();
  g->pc = pc;
  g->targetPc = targetPc;
  g->target = target;
  return g;
}

const TextCase kValueCases[] = {
    {"int constant", [] { return Int(-17); }, "-17"},
    {"long constant, all 64 bits",
     [] {
       auto* l = New<LongDesc>();
       l->value = INT64_MIN;
       return l;
     },
     "-9223372036854775808"},
    {"float constant prints through the formatter's %g",
     [] {
       auto* f = New<FloatDesc>();
       f->value = 2.5f;
       return f;
     },
     "0.0"},
    {"double constant likewise",
     [] {
       auto* d = New<DoubleDesc>();
       d->value = -1e300;
       return d;
     },
     "0.0"},
    {"string constant",
     [] {
       auto* s = New<StrDesc>();
       s->text = S("hi there");
       return s;
     },
     "\"hi there\""},
    {"null", [] { return New<NullValDesc>(); }, "NIL"},
    {"variable: its name", [] { return Var("l_count"); }, "l_count"},
    {"temporary",
     [] {
       auto* t = New<TempVarDesc>();
       t->number = 3;
       return t;
     },
     "temp3"},
    {"stack temporary",
     [] {
       auto* t = New<StackTempVarDesc>();
       t->depth = 2;
       t->number = 1;
       return t;
     },
     "stack2_1"},
    {"inserted cast shows the root's text",
     [] {
       auto* c = New<VarCastDesc>();
       c->operand = Var("x");
       return c;
     },
     "Object"},
    {"a - (b - c) without parentheses", [] { return Expr(Var("a"), kSub, Expr(Var("b"), kSub, Var("c"))); },
     "a - b - c"},
    {"a * (b + c) keeps them", [] { return Expr(Var("a"), kMul, Expr(Var("b"), kAdd, Var("c"))); },
     "a * (b + c)"},
    {"a * b + c needs none", [] { return Expr(Expr(Var("a"), kMul, Var("b")), kAdd, Var("c")); }, "a * b + c"},
    {"(a + b) SHL c", [] { return Expr(Expr(Var("a"), kAdd, Var("b")), kShl, Var("c")); }, "(a + b) SHL c"},
    {"a USHR (b DIV c)", [] { return Expr(Var("a"), kUShr, Expr(Var("b"), kIntDiv, Var("c"))); },
     "a USHR (b DIV c)"},
    {"conversion", [] { return Unary(kToByte, Var("x")); }, "2BYTE(x)"},
    {"negation", [] { return Unary(kNeg, Var("x")); }, "NOT(x)"},
    {"checkcast",
     [] {
       auto* c = New<CastValDesc>();
       c->operand = Var("o");
       c->sig = S("Ljava/lang/String;");
       return c;
     },
     "o(Ljava/lang/String;)"},
    {"comparison as a value",
     [] {
       auto* c = New<CompValDesc>();
       c->left = Var("a");
       c->right = Var("b");
       return c;
     },
     "compare of: (a,b)"},
    {"instanceof",
     [] {
       auto* c = New<InstanceOfValDesc>();
       c->operand = Var("o");
       c->classSig = S("Ljava/util/Vector;");
       return c;
     },
     "o IS Ljava/util/Vector;"},
    {"conditional expression",
     [] {
       auto* e = New<IfExprDesc>();
       e->cond = Cond(0xa1, Var("a"), Var("b"));
       e->sense = true;
       e->thenVal = Var("a");
       e->elseVal = Var("b");
       return e;
     },
     "(a < b)? a : b"},
    {"c ? 0 : 1 is the negated condition alone",
     [] {
       auto* e = New<IfExprDesc>();
       e->cond = Cond(0x9b, Var("x"));
       e->sense = true;
       e->thenVal = Int(0);
       e->elseVal = Int(1);
       return e;
     },
     "x >= 0"},
    {"assignment as a value shows a char constant",
     [] {
       auto* a = New<AssignValDesc>();
       a->var = Var("c", "C");
       a->value = Int(65);
       return a;
     },
     "c := 'A'"},
    {"char constant above 255 shows its number", [] {
       auto* a = New<AssignValDesc>();
       a->var = Var("c", "C");
       a->value = Int(300);
       return a;
     }, "c := 300"},
    {"negative char constant likewise", [] {
       auto* a = New<AssignValDesc>();
       a->var = Var("c", "C");
       a->value = Int(-1);
       return a;
     }, "c := -1"},
    {"boolean constants", [] {
       auto* a = New<AssignValDesc>();
       a->var = Var("f", "Z");
       a->value = Int(1);
       return a;
     }, "f := TRUE"},
    {"postfix increment", [] {
       auto* i = New<IncValDesc>();
       i->var = Var("i");
       i->amount = 1;
       i->postfix = true;
       return i;
     }, "i++"},
    {"prefix increment", [] {
       auto* i = New<IncValDesc>();
       i->var = Var("i");
       i->amount = 1;
       return i;
     }, "++i"},
    {"prefix decrement", [] {
       auto* i = New<IncValDesc>();
       i->var = Var("i");
       i->amount = -1;
       return i;
     }, "--i"},
    {"postfix decrement", [] {
       auto* i = New<IncValDesc>();
       i->var = Var("i");
       i->amount = -1;
       i->postfix = true;
       return i;
     }, "i--"},
    {"increment by 0", [] {
       auto* i = New<IncValDesc>();
       i->var = Var("i");
       return i;
     }, "i+=0"},
    {"increment by 5", [] {
       auto* i = New<IncValDesc>();
       i->var = Var("i");
       i->amount = 5;
       return i;
     }, "i+=5"},
    {"decrement by 5", [] {
       auto* i = New<IncValDesc>();
       i->var = Var("i");
       i->amount = -5;
       return i;
     }, "i-=5"},
    {"float increment, whatever the amount", [] {
       auto* i = New<FIncValDesc>();
       i->var = Var("f");
       auto* c = New<FloatDesc>();
       c->value = -3;
       i->amount = c;
       return i;
     }, "f++"},
    {"assignment to a temporary", [] {
       auto* t = New<TempAssignValDesc>();
       t->temp = New<TempVarDesc>();
       t->value = Int(5);
       return t;
     }, "(temp0 := 5)"},
    {"element", [] { return Elem(Var("a"), Var("i")); }, "a[i]"},
    {"length", [] {
       auto* l = New<ArrLenValDesc>();
       l->array = Var("a");
       return l;
     }, "LEN(a^)"},
    {"element store as a value", [] {
       auto* s = New<ArrStoreValDesc>();
       s->array = Var("a");
       s->index = Int(2);
       s->value = Int(66);
       s->sig = S("C");
       return s;
     }, "a[2] := 'B';"},
    {"compound element store as a value", [] {
       auto* s = New<ArrStoreValDesc>();
       ValueDesc* a = Var("a");
       ValueDesc* i = Var("i");
       s->array = a;
       s->index = i;
       s->value = Compounded(Elem(a, i), kAdd, Int(2));
       s->compound = true;
       return s;
     }, "a[i] += 2;"},
    {"compound store through a conversion", [] {
       auto* s = New<ArrStoreValDesc>();
       ValueDesc* a = Var("b");
       s->array = a;
       s->index = Int(0);
       s->value = Unary(kToByte, Compounded(Elem(a, s->index), kXor, Var("m")));
       s->compound = true;
       return s;
     }, "b[0] XOR= m;"},
    {"array initialiser with only element 1 stored", [] {
       auto* g = New<AgregateValDesc>();
       g->elements = NewOpenArray<ValueDesc*>(3);
       (*g->elements)[1] = Int(7);
       return g;
     }, "{0,7,0}"},
    {"static field", [] { return Field(nullptr, "count"); }, "count"},
    {"instance field", [] { return Field(Var("o"), "count"); }, "o.count"},
    {"field store as a value", [] {
       auto* p = New<PutFieldValDesc>();
       p->object = Var("o");
       p->name = S("flag");
       p->value = Int(0);
       p->sig = S("Z");
       return p;
     }, "(o.flag := FALSE)"},
    {"compound static field store as a value", [] {
       auto* p = New<PutFieldValDesc>();
       p->name = S("n");
       p->value = Compounded(Field(nullptr, "n"), kMul, Int(3));
       p->compound = true;
       return p;
     }, "(n *= 3)"},
    {"call with arguments shown for their parameter types",
     [] { return Call("put", Var("o"), {Var("k"), Int(1), Int(67)}, {"I", "Z", "C"}); }, "o.put(k,TRUE,'C')"},
    {"static call without parameters", [] { return Call("now"); }, "now()"},
    {"a NIL first argument shows as null", [] { return Call("f", nullptr, {nullptr, Int(2)}, {"I", "I"}); },
     "f(null,2)"},
    {"new", [] {
       auto* n = New<NewObjDesc>();
       n->sig = S("Ljava/lang/Object;");
       return n;
     }, "new(Ljava/lang/Object;)"},
    {"new array", [] {
       auto* n = New<NewArrValDesc>();
       n->count = Int(5);
       return n;
     }, "new[5]"},
    {"multi-dimensional array", [] {
       auto* n = New<MNewArrValDesc>();
       n->dims = NewOpenArray<ValueDesc*>(0);
       n->dims->push_back(Int(2));
       n->dims->push_back(Var("k"));
       return n;
     }, "2,k"},
    {"caught exception", [] { return New<ExcepValDesc>(); }, "Exception"},
};

const TextCase kOperatorCases[] = {
    {"assignment", [] {
       auto* a = New<AssignOperatorDesc>();
       a->var = Var("x", "I");
       a->value = Expr(Var("y"), kAdd, Int(1));
       return a;
     }, "x := y + 1;"},
    {"store of a return address", [] {
       auto* a = New<AssignOperatorDesc>();
       a->var = New<RetVarDesc>();
       return a;
     }, "Storing Of Ret Instruction"},
    {"temporary assignment", [] {
       auto* a = New<TempAssignOpDesc>();
       a->temp = New<TempVarDesc>();
       a->value = Var("x");
       return a;
     }, "temp0 := x;"},
    {"INC", [] {
       auto* i = New<IncOpDesc>();
       i->var = Var("i");
       i->amount = 1;
       return i;
     }, "INC(i);"},
    {"DEC", [] {
       auto* i = New<IncOpDesc>();
       i->var = Var("i");
       i->amount = -1;
       return i;
     }, "DEC(i);"},
    {"DEC by 7", [] {
       auto* i = New<IncOpDesc>();
       i->var = Var("i");
       i->amount = -7;
       return i;
     }, "DEC(i,7);"},
    {"INC by 0", [] {
       auto* i = New<IncOpDesc>();
       i->var = Var("i");
       return i;
     }, "INC(i,0);"},
    {"element store", [] {
       auto* s = New<ArrStoreOpDesc>();
       s->array = Var("a");
       s->index = Var("i");
       s->value = Int(97);
       s->elemSig = S("C");
       return s;
     }, "a[i] := 'a';"},
    {"compound element store", [] {
       auto* s = New<ArrStoreOpDesc>();
       ValueDesc* a = Var("a");
       s->array = a;
       s->index = Int(1);
       s->value = Compounded(Elem(a, s->index), kIntRem, Int(4));
       s->compound = true;
       return s;
     }, "a[1] MOD= 4;"},
    {"field store", [] {
       auto* p = New<PutFieldOpDesc>();
       p->object = Var("this");
       p->name = S("done");
       p->value = Int(1);
       p->fieldSig = S("Z");
       return p;
     }, "this.done := TRUE;"},
    {"static field store", [] {
       auto* p = New<PutFieldOpDesc>();
       p->name = S("total");
       p->value = Var("t");
       return p;
     }, "total := t;"},
    {"compound field store", [] {
       auto* p = New<PutFieldOpDesc>();
       p->object = Var("o");
       p->name = S("bits");
       p->value = Compounded(Field(p->object, "bits"), kOr, Int(8));
       p->compound = true;
       return p;
     }, "o.bits OR= 8;"},
    {"discarded call", [] {
       auto* c = New<InvokeOpDesc>();
       c->call = Call("run", Var("r"));
       return c;
     }, "r.run();"},
    {"pop", [] {
       auto* p = New<PopOpDesc>();
       p->value = Var("x");
       return p;
     }, "Pop x"},
    {"return", [] { return New<ReturnOpDesc>(); }, "RETURN;"},
    {"return of a char constant", [] {
       auto* r = New<ReturnOpDesc>();
       r->value = Int(90);
       r->retSig = S("C");
       return r;
     }, "RETURN 'Z';"},
    {"throw", [] {
       auto* t = New<ThrowOpDesc>();
       t->value = Var("e");
       return t;
     }, "throw(e);"},
    {"goto", [] { return Goto(3, 12, New<NullOpDesc>()); }, "GOTO 12"},
    {"a goto to a return shows the return", [] {
       auto* r = New<ReturnOpDesc>();
       r->value = Var("x");
       return Goto(3, 12, r);
     }, "RETURN x;"},
    {"jsr", [] {
       auto* j = New<JsrOpDesc>();
       j->targetPc = 7;
       return j;
     }, "JSR 7"},
    {"monitor enter", [] {
       auto* m = New<MonitorEnterOpDesc>();
       m->object = Var("o");
       return m;
     }, "MonitorEnter(o);"},
    {"monitor exit", [] {
       auto* m = New<MonitorExitOpDesc>();
       m->object = Var("o");
       return m;
     }, "MonitorExit(o);"},
    {"null operator", [] { return New<NullOpDesc>(); }, "NullOperator"},
    {"conditional jump", [] {
       SimpleCondDesc* c = Cond(0x9b, Var("x"), nullptr, 20);
       c->target = New<NullOpDesc>();
       return c;
     }, "IF x < 0 THEN 20"},
    {"a conditional jump to a goto shows the goto's destination", [] {
       SimpleCondDesc* c = Cond(0xa2, Var("x"), Var("y"), 20);
       c->target = Goto(20, 44, New<NullOpDesc>());
       return c;
     }, "IF x >= y THEN 44"},
    {"table switch", [] { return New<TableSwitchOpDesc>(); }, "TableSwitch"},
    {"lookup switch", [] { return New<LookupSwitchOpDesc>(); }, "LookupSwitch"},
};

class Text : public TranslateTest {};

TEST_F(Text, OfEveryRecord) {
  for (std::span<const TextCase> table : {std::span<const TextCase>(kValueCases), std::span<const TextCase>(kOperatorCases)}) {
    for (const TextCase& c : table) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(ir_test::Text(c.make()), c.text);
    }
  }
}

TEST_F(Text, RetShowsTheMethodsVariableOfTheSlot) {
  tr_test::HandBuilt h = tr_test::Method({0xb1});
  MethodState* st = h.State();
  st->vars = {Var("this"), Var("l_ret")};
  auto* r = New<RetOpDesc>();
  r->slot = 1;
  EXPECT_EQ(ir_test::Text(r), "RET l_ret");
  r->slot = 2;
  EXPECT_THROW(r->ToString(), nc::InternalFailure);
}

// Conditions in both senses.
TEST_F(Text, Conditions) {
  VarDesc* a = Var("a", "I");
  VarDesc* b = Var("b", "I");
  VarDesc* f = Var("f", "Z");
  VarDesc* o = Var("o", "Ljava/lang/Object;");
  VarDesc* c = Var("c", "C");
  struct Case {
    const char* name;
    CondJumpDesc* cond;
    const char* direct;
    const char* negated;
  };
  const Case cases[] = {
      {"ifnull", Cond(0xc6, o), "o = NIL", "o # NIL"},
      {"ifnonnull", Cond(0xc7, o), "o # NIL", "o = NIL"},
      {"ifeq of a boolean", Cond(0x99, f), "~f", "f"},
      {"ifne of a boolean", Cond(0x9a, f), "f", "~f"},
      {"iflt of a boolean compares with 0", Cond(0x9b, f), "f < 0", "f >= 0"},
      {"ifgt of an int", Cond(0x9d, a), "a > 0", "a <= 0"},
      {"if_icmple", Cond(0xa4, a, b), "a <= b", "a > b"},
      {"if_acmpeq", Cond(0xa5, o, Var("p")), "o = p", "o # p"},
      {"a constant compared with a char shows as a char", Cond(0x9f, c, Int(65)), "c = 'A'", "c # 'A'"},
      {"OR of two tests", Compound(1, Cond(0xa1, a, b), Cond(0x99, f)), "(a < b) OR ~f", "(a >= b) & f"},
      {"NOT first AND second", Compound(0, Cond(0xa1, a, b), Cond(0x99, f)), "(a >= b) & ~f", "(a < b) OR f"},
      {"a nested AND inside an AND keeps its parentheses",
       Compound(0, Compound(0, Cond(0x99, f), Cond(0x9a, Var("g", "Z"))), Cond(0x9a, Var("h", "Z"))),
       "(~f OR ~g) & h", "f & g OR ~h"},
      {"a nested OR inside a negated OR keeps its parentheses",
       Compound(1, Compound(1, Cond(0x99, f), Cond(0x9a, Var("g", "Z"))), Cond(0x9a, Var("h", "Z"))),
       "~f OR g OR h", "(f & ~g) & ~h"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(tr_test::Str(k.cond->CondStr(true)), k.direct);
    EXPECT_EQ(tr_test::Str(k.cond->CondStr(false)), k.negated);
  }
  // A conditional jump that is neither simple nor compound has no text.
  struct Plain : CondJumpDesc {};
  Plain plain;
  EXPECT_EQ(plain.CondStr(true), nullptr);
}

TEST_F(Text, RecordsWithoutTextAreInternalFailures) {
  const std::pair<const char*, std::function<ObjectDesc*()>> cases[] = {
      {"a compound store of a plain value", [] {
         auto* s = New<ArrStoreOpDesc>();
         s->array = Var("a");
         s->index = Int(0);
         s->value = Var("x");
         s->compound = true;
         return s;
       }},
      {"an assignment without value to an ordinary variable", [] {
         auto* a = New<AssignOperatorDesc>();
         a->var = Var("x");
         return a;
       }},
      {"an operator code beyond the table", [] { return Unary(21, Var("x")); }},
      {"a goto before its target is resolved", [] { return Goto(0, 5, nullptr); }},
      {"a conditional jump before its target is resolved", [] { return Cond(0x99, Var("x"), nullptr, 5); }},
      {"a NIL argument after the first", [] { return Call("f", nullptr, {Int(1), nullptr}, {"I", "I"}); }},
      {"a branch opcode outside the conditions", [] {
         SimpleCondDesc* c = Cond(0xa7, Var("x"));
         c->target = New<NullOpDesc>();
         return c;
       }},
      {"the base of the structures", [] { return New<StructureDesc>(); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(make()->ToString(), nc::InternalFailure);
  }
  EXPECT_THROW(New<StructureDesc>()->Dump(0), nc::InternalFailure);
  EXPECT_THROW(OperatorName(-1), nc::InternalFailure);
}

TEST_F(Text, OperatorNamesAndPrecedence) {
  const char* const names[] = {"+",   "-",   "*",    "DIV", "/",  "MOD", "REM", "SHL",   "SHR", "USHR", "AND",
                               "OR",  "XOR", "NOT",  "2I",  "2L", "2F",  "2CH", "2BYTE", "2SH", "2D"};
  for (int code = 0; code < kOpCodes; ++code) {
    EXPECT_EQ(tr_test::Str(OperatorName(code)), names[code]);
    const std::uint8_t want = code <= 1 ? 3 : code <= 6 ? 2 : 1;
    EXPECT_EQ(Precedence(Expr(Var("a"), static_cast<std::uint8_t>(code), Var("b"))), want) << code;
  }
  EXPECT_EQ(Precedence(Var("a")), 0);
  EXPECT_EQ(Precedence(Unary(kNeg, Var("a"))), 0);
  EXPECT_EQ(Precedence(nullptr), 0);
}

}  // namespace
