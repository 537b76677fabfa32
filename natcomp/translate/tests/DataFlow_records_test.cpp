// The records of the translation IR (equality, clones, constant signs),
// the operand stack, the stack and statement primitives, the class-file
// accessors and the descriptor helpers.
#include <bit>
#include <cmath>
#include <limits>

#include "natcomp/translate/tests/Records_support.h"
#include "natcomp/translate/tests/Translate_support.h"

namespace {

using namespace ir_test;
using tr_test::HandBuilt;
using tr_test::TranslateTest;

class Records : public TranslateTest {};

TEST_F(Records, FieldReadsAreEqualForTheSameReferenceOfTheSameObject) {
  VarDesc* o = Var("o");
  nc::String name = S("f");
  nc::String owner = S("p/C");
  nc::String sig = S("I");
  auto field = [&](ValueDesc* object, nc::String n) {
    auto* f = New<GetFieldValDesc>();
    f->object = object;
    f->name = n;
    f->owner = owner;
    f->sig = sig;
    return f;
  };
  GetFieldValDesc* a = field(o, name);
  EXPECT_TRUE(a->Equals(field(o, name)));
  EXPECT_FALSE(a->Equals(field(Var("o"), name)));  // another receiver record
  EXPECT_FALSE(a->Equals(field(o, S("f"))));       // equal text, another pool string
  EXPECT_FALSE(a->Equals(Var("o")));
  EXPECT_FALSE(a->Equals(nullptr));
  // Other values compare by identity.
  IntegerDesc* one = Int(1);
  EXPECT_TRUE(one->Equals(one));
  EXPECT_FALSE(one->Equals(Int(1)));
}

TEST_F(Records, SignsOfFloatAndDoubleConstants) {
  auto f = [](float v) {
    auto* c = New<FloatDesc>();
    c->value = v;
    return c;
  };
  auto d = [](double v) {
    auto* c = New<DoubleDesc>();
    c->value = v;
    return c;
  };
  EXPECT_FALSE(f(0.0f)->IsPositive());
  EXPECT_FALSE(f(-0.0f)->IsPositive());
  EXPECT_TRUE(f(std::numeric_limits<float>::denorm_min())->IsPositive());
  EXPECT_TRUE(f(std::numeric_limits<float>::infinity())->IsPositive());
  EXPECT_TRUE(f(std::numeric_limits<float>::quiet_NaN())->IsPositive());
  EXPECT_FALSE(f(-1.0f)->IsPositive());
  EXPECT_TRUE(d(1.0)->IsPositive());
  EXPECT_FALSE(d(std::numeric_limits<double>::denorm_min())->IsPositive());  // upper word 0
  EXPECT_FALSE(d(-0.0)->IsPositive());
  FloatDesc* z = f(0.0f);
  z->Negate();
  EXPECT_EQ(std::bit_cast<std::uint32_t>(z->value), 0x80000000u);
  DoubleDesc* n = d(std::bit_cast<double>(0x7ff8000000000123ull));
  n->Negate();
  EXPECT_EQ(std::bit_cast<std::uint64_t>(n->value), 0xfff8000000000123ull);  // payload kept
  // Integer constants keep the base operations.
  IntegerDesc* i = Int(5);
  i->Negate();
  EXPECT_EQ(i->value, 5);
  EXPECT_FALSE(i->IsPositive());
}

TEST_F(Records, ClonesCarryWhatTheirCopyCopies) {
  auto* a = New<NewArrValDesc>();
  a->sig = S("[I");
  a->count = Int(4);
  a->startPc = 3;
  a->pc = 9;
  a->hasCall = true;
  auto* ac = nc::Guard<NewArrValDesc>(a->Clone());
  EXPECT_NE(ac, a);
  EXPECT_EQ(ac->sig, a->sig);
  EXPECT_EQ(ac->count, a->count);
  EXPECT_EQ(ac->startPc, 0);
  EXPECT_EQ(ac->pc, 0);
  EXPECT_FALSE(ac->hasCall);

  auto* m = New<MNewArrValDesc>();
  m->dims = NewOpenArray<ValueDesc*>(2);
  EXPECT_EQ(nc::Guard<MNewArrValDesc>(m->Clone())->dims, m->dims);  // shared

  auto* v = nc::Guard<IntegerDesc>(Int(7)->Clone());
  EXPECT_EQ(v->value, 0);  // no Copy of its own: only zero fields

  // Bases that are never made cannot be cloned.
  ValueDesc base;
  EXPECT_THROW(base.Clone(), nc::InternalFailure);
}

TEST_F(Records, OperatorClones) {
  auto* before = New<NullOpDesc>();
  auto* after = New<NullOpDesc>();
  auto* g = New<GotoOpDesc>();
  g->pc = 5;
  g->prev = before;
  g->next = after;
  g->targetPc = 20;
  g->target = after;
  g->flags = kTransfers | kRecoveryGoto;
  static pcK::node_rec someLabel;
  g->label = &someLabel;
  g->firstPc = 2;
  g->lastPc = 5;
  auto* gc = nc::Guard<GotoOpDesc>(g->Clone());
  EXPECT_EQ(gc->pc, 5);
  EXPECT_EQ(gc->prev, before);
  EXPECT_EQ(gc->next, after);
  EXPECT_EQ(gc->targetPc, 20);
  EXPECT_EQ(gc->target, after);
  EXPECT_EQ(gc->flags, 0u);
  EXPECT_EQ(gc->label, nullptr);
  EXPECT_EQ(gc->firstPc, 0);
  EXPECT_EQ(before->next, nullptr);  // the neighbours do not link to a clone

  auto* p = New<PopOpDesc>();
  p->value = Var("x");
  EXPECT_EQ(nc::Guard<PopOpDesc>(p->Clone())->value, nullptr);

  auto* s = New<ArrStoreOpDesc>();
  s->compound = true;
  s->elemSig = S("B");
  auto* sc = nc::Guard<ArrStoreOpDesc>(s->Clone());
  EXPECT_FALSE(sc->compound);
  EXPECT_EQ(sc->elemSig, s->elemSig);

  auto* t = New<TableSwitchOpDesc>();
  t->low = 1;
  t->high = 2;
  t->casePcs = NewOpenArray<std::int32_t>(2);
  t->caseOps = NewOpenArray<ObjectDesc*>(2);
  auto* tc = nc::Guard<TableSwitchOpDesc>(t->Clone());
  EXPECT_EQ(tc->casePcs, t->casePcs);
  EXPECT_EQ(tc->caseOps, nullptr);
  EXPECT_EQ(tc->high, 2);

  SimpleCondDesc* c = Cond(0x99, Var("x"), nullptr, 40);
  EXPECT_EQ(nc::Guard<SimpleCondDesc>(c->Clone())->targetPc, 0);

  auto* r = New<ReturnOpDesc>();
  r->value = Var("x");
  r->retSig = S("I");
  auto* rc = nc::Guard<ReturnOpDesc>(r->Clone());
  EXPECT_EQ(rc->value, r->value);
  EXPECT_EQ(rc->retSig, r->retSig);
}

TEST_F(Records, CallsWithoutParametersHaveNoArgumentArrays) {
  InvokeValDesc* c = Call("hashCode", Var("o"));
  EXPECT_EQ(c->args, nullptr);
  EXPECT_EQ(c->argSigs, nullptr);
}

// Printing a duplicated value before it is lowered must leave the lowering
// its assignment: text and lowering keep their own marks.
TEST_F(Records, PrintingADuplicateDoesNotTakeItsAssignmentFromTheLowering) {
  auto* d = New<DupTempAssignValDesc>();
  d->temp = New<TempVarDesc>();
  d->value = Call("next", Var("it"));
  EXPECT_EQ(Text(d), "(temp0 := it.next())");
  EXPECT_EQ(Text(d), "temp0");
  EXPECT_TRUE(d->TakeFirstLowering());
  EXPECT_FALSE(d->TakeFirstLowering());
  EXPECT_EQ(Text(d), "temp0");
}

// ---------------------------------------------------------------------------
// Operand stack

TEST_F(Records, TheStackKeepsTheStartStampOfEachPushOfAVariable) {
  ValStackDesc* s = NewValStack();
  VarDesc* v = Var("x");
  v->startPc = 4;
  s->Push(v);
  v->startPc = 9;
  s->Push(v);
  EXPECT_TRUE(nc::Is<VarWrapperDesc>(s->StackDesc::At(0)));  // never a bare variable
  EXPECT_EQ(s->Pop(), v);
  EXPECT_EQ(v->startPc, 9);
  EXPECT_EQ(s->Pop(), v);
  EXPECT_EQ(v->startPc, 4);
}

TEST_F(Records, ALongTakesTwoEntries) {
  ValStackDesc* s = NewValStack();
  auto* l = New<LongDesc>();
  s->Push(l);
  s->Push(nullptr);
  EXPECT_EQ(s->Top(), nullptr);
  EXPECT_EQ(s->At(s->Size() - 2), l);
  EXPECT_EQ(s->At(5), nullptr);  // beyond the size, inside the capacity
  EXPECT_THROW(s->At(10), nc::InternalFailure);
}

TEST_F(Records, AnEmptyStack) {
  ValStackDesc* s = NewValStack();
  EXPECT_EQ(s->Top(), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_THROW(s->Pop(), nc::InternalFailure);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nInternal ERROR: bad bytecode stack balance decompilation\n");
}

// ---------------------------------------------------------------------------
// Stack and statement primitives

class Primitives : public TranslateTest {
protected:
  void SetUp() override {
    TranslateTest::SetUp();
    h = tr_test::Method({0x00, 0x00, 0x00, 0x59, 0x00, 0xc2, 0x00, 0xb1});
    st = h.State();
    st->opStack = NewValStack();
  }
  HandBuilt h;
  MethodState* st = nullptr;
};

TEST_F(Primitives, PushStampsAndPopMovesTheStartMarkBack) {
  st->stmtStart = 10;
  st->startStamp = 12;
  st->endStamp = 13;
  VarDesc* a = Var("a");
  PushValue(*st, a);
  EXPECT_EQ(a->startPc, 12);
  EXPECT_EQ(a->pc, 13);
  st->startStamp = 14;
  st->endStamp = 15;
  IntegerDesc* b = Int(1);
  PushValue(*st, b);
  // The addition pops b, then a: the sum starts where a started.
  st->startStamp = 16;
  EXPECT_EQ(PopValue(*st), b);
  EXPECT_EQ(st->startStamp, 14);
  EXPECT_EQ(PopValue(*st), a);
  EXPECT_EQ(st->startStamp, 12);
  // An operand from before the statement leaves the mark alone.
  VarDesc* old = Var("old");
  st->startStamp = 5;
  PushValue(*st, old);
  st->startStamp = 16;
  EXPECT_EQ(PopValue(*st), old);
  EXPECT_EQ(st->startStamp, 16);
  PushFiller(*st);
  EXPECT_EQ(PopValue(*st), nullptr);
  EXPECT_THROW(PushValue(*st, New<NullOpDesc>()), nc::InternalFailure);  // not a value
}

TEST_F(Primitives, AValuePushedWhileAStackWaitsForTheStatementGoesThereToo) {
  auto* saved = New<StackItemDesc>();
  saved->stack = NewValStack();
  saved->target = 6;
  auto* other = New<StackItemDesc>();
  other->stack = NewValStack();
  other->target = 7;
  SaveStack(*st, other);
  SaveStack(*st, saved);
  st->stmtStart = 6;
  st->pc = 9;
  IntegerDesc* v = Int(3);
  PushValue(*st, v);
  EXPECT_EQ(saved->target, 9);
  EXPECT_EQ(saved->stack->Top(), v);
  EXPECT_EQ(other->target, 7);
  EXPECT_TRUE(other->stack->Empty());
}

TEST_F(Primitives, Constants) {
  // Pool: Integer, Float, Long, Double, String -> Utf8, Class -> Utf8, Methodref.
  using JavaClassParser::ConstantInfo;
  auto entry = [](std::uint16_t tag) {
    ConstantInfo e;
    e.tag = tag;
    return e;
  };
  ConstantInfo i = entry(JavaClassParser::kInteger);
  i.low = -42;
  const std::int32_t iIndex = h.Add(i);
  ConstantInfo f = entry(JavaClassParser::kFloat);
  f.floatValue = 1.5f;
  const std::int32_t fIndex = h.Add(f);
  ConstantInfo l = entry(JavaClassParser::kLong);
  l.low = 1;
  l.high = -1;
  const std::int32_t lIndex = h.Add(l);
  h.Add(entry(0));  // the unusable second slot of a long
  ConstantInfo d = entry(JavaClassParser::kDouble);
  d.doubleValue = -2.25;
  const std::int32_t dIndex = h.Add(d);
  h.Add(entry(0));
  const std::int32_t text = h.AddUtf8("hello");
  ConstantInfo s = entry(JavaClassParser::kString);
  s.index1 = static_cast<std::uint16_t>(text);
  const std::int32_t sIndex = h.Add(s);
  ConstantInfo c = entry(JavaClassParser::kClass);
  c.index2 = static_cast<std::uint16_t>(text);
  const std::int32_t cIndex = h.Add(c);

  LoadConst(*st, iIndex);
  auto* iv = nc::Guard<IntegerDesc>(st->opStack->Top());
  EXPECT_EQ(iv->value, -42);
  EXPECT_EQ(iv->sig, nullptr);
  LoadConst(*st, fIndex);
  EXPECT_EQ(nc::Guard<FloatDesc>(st->opStack->Top())->value, 1.5f);
  EXPECT_EQ(tr_test::Str(nc::Guard<FloatDesc>(st->opStack->Top())->sig), "F");
  LoadConst(*st, lIndex);
  EXPECT_EQ(nc::Guard<LongDesc>(st->opStack->Top())->value, static_cast<std::int64_t>(0xffffffff00000001ull));
  EXPECT_EQ(tr_test::Str(nc::Guard<LongDesc>(st->opStack->Top())->sig), "J");
  LoadConst(*st, dIndex);
  EXPECT_EQ(nc::Guard<DoubleDesc>(st->opStack->Top())->value, -2.25);
  LoadConst(*st, sIndex);
  auto* s1 = nc::Guard<StrDesc>(st->opStack->Top());
  EXPECT_EQ(tr_test::Str(s1->text), "hello");
  EXPECT_EQ(tr_test::Str(s1->sig), "Ljava/lang/String;");
  LoadConst(*st, sIndex);
  EXPECT_NE(nc::Guard<StrDesc>(st->opStack->Top())->sig, s1->sig);  // a fresh string each time
  LoadConst(*st, text);
  EXPECT_EQ(tr_test::Str(nc::Guard<StrDesc>(st->opStack->Top())->text), "hello");
  EXPECT_THROW(LoadConst(*st, cIndex), nc::InternalFailure);  // a class literal
  EXPECT_THROW(LoadConst(*st, 0), nc::InternalFailure);
  EXPECT_THROW(LoadConst(*st, h.cls->constantPoolCount), nc::InternalFailure);
  EXPECT_THROW(LoadConst(*st, lIndex + 1), nc::InternalFailure);  // the slot after a long
}

TEST_F(Primitives, SignExtension) {
  EXPECT_EQ(SignedByte(255), -1);
  EXPECT_EQ(SignedByte(128), -128);
  EXPECT_EQ(SignedByte(127), 127);
  EXPECT_EQ(SignedShort(32768), -32768);
  EXPECT_EQ(SignedShort(65535), -1);
  EXPECT_EQ(SignedShort(32767), 32767);
}

TEST_F(Primitives, AppendingAfterAConditionalJumpMakesItsTargetABarrier) {
  st->startStamp = 3;
  st->endStamp = 4;
  SimpleCondDesc* c = Cond(0x99, Var("x"), nullptr, 7);
  AppendOperator(*st, c);
  EXPECT_EQ(st->opHead, c);
  EXPECT_EQ(c->firstPc, 3);
  EXPECT_EQ(c->lastPc, 4);
  SimpleCondDesc* c2 = Cond(0x9a, Var("y"), nullptr, 6);
  AppendOperator(*st, c2);  // a jump after a jump: no barrier yet
  EXPECT_FALSE(st->condBarriers.Get(7));
  auto* n = New<NullOpDesc>();
  AppendOperator(*st, n);
  EXPECT_TRUE(st->condBarriers.Get(6));
  EXPECT_EQ(st->opTail, n);
  EXPECT_EQ(n->prev, c2);
  EXPECT_EQ(c2->next, n);
}

TEST_F(Primitives, InsertionByStartMark) {
  auto op = [](std::int32_t pc, std::int32_t firstPc) {
    auto* o = New<PopOpDesc>();
    o->pc = pc;
    o->firstPc = firstPc;
    return o;
  };
  OperatorDesc* a = op(0, 0);
  InsertOperator(*st, a, 5);
  EXPECT_EQ(st->opHead, a);
  OperatorDesc* b = op(10, 10);
  st->startStamp = 10;
  AppendOperator(*st, b);
  OperatorDesc* c = op(20, 20);
  st->startStamp = 20;
  AppendOperator(*st, c);
  OperatorDesc* x = op(15, 15);
  InsertOperator(*st, x, 15);  // after b
  EXPECT_EQ(b->next, x);
  EXPECT_EQ(x->next, c);
  EXPECT_EQ(c->prev, x);
  OperatorDesc* first = op(0, 0);
  InsertOperator(*st, first, 0);  // before everything
  EXPECT_EQ(st->opHead, first);
  EXPECT_EQ(first->next, a);
  OperatorDesc* last = op(30, 30);
  InsertOperator(*st, last, 25);
  EXPECT_EQ(st->opTail, last);
  // A null statement that would stand right before one of its own pc goes
  // nowhere and is dropped.
  auto* n = New<NullOpDesc>();
  n->pc = 20;
  InsertOperator(*st, n, 20);
  EXPECT_EQ(x->next, c);
  EXPECT_NE(n->flags & kDropped, 0u);
}

TEST_F(Primitives, FoldingTheLastStatement) {
  // Code: 0 nop, 1 nop, 2 nop, 3 dup, 4 nop, 5 monitorenter, 6 nop, 7 return
  PushValue(*st, Int(1));
  st->stmtDone = true;
  AppendOperator(*st, New<NullOpDesc>());
  st->pc = 4;
  EXPECT_TRUE(CanFoldLast(*st, 2));
  st->jumpTargets.Set(2);
  EXPECT_FALSE(CanFoldLast(*st, 2));
  st->pc = 3;  // dup next
  EXPECT_FALSE(CanFoldLast(*st, 1));
  st->pc = 5;  // monitorenter next
  EXPECT_FALSE(CanFoldLast(*st, 1));
  st->pc = 6;
  EXPECT_TRUE(CanFoldLast(*st, 1));
  st->stmtDone = false;
  EXPECT_FALSE(CanFoldLast(*st, 1));
  st->stmtDone = true;
  PopValue(*st);
  EXPECT_FALSE(CanFoldLast(*st, 1));
}

// ---------------------------------------------------------------------------
// Class-file access and options

TEST_F(Records, AttributesAndPoolEntries) {
  HandBuilt h = tr_test::Method({0xb1});
  const std::int32_t exceptions = h.AddUtf8("Exceptions");
  auto& attrs = h.cls->methods[0].attributes;
  JavaClassParser::AttributeInfo first;
  first.nameIndex = static_cast<std::uint16_t>(exceptions);
  attrs.insert(attrs.begin(), std::move(first));
  h.cls->methods[0].attributesCount = 2;
  AttributeInfo* code = FindAttribute(h.cls, attrs, 2, nc::Chars("Code"));
  EXPECT_EQ(code, &attrs[1]);
  EXPECT_EQ(FindAttribute(h.cls, attrs, 1, nc::Chars("Code")), nullptr);
  EXPECT_EQ(FindAttribute(h.cls, attrs, 0, nc::Chars("Exceptions")), nullptr);
  EXPECT_THROW(FindAttribute(h.cls, attrs, 3, nc::Chars("Code")), nc::InternalFailure);

  JavaClassParser::ConstantInfo c;
  c.tag = JavaClassParser::kClass;
  c.index2 = static_cast<std::uint16_t>(exceptions);
  const std::int32_t cls = h.Add(c);
  EXPECT_EQ(tr_test::Str(GetCPValue(h.cls, exceptions)), "Exceptions");
  EXPECT_EQ(tr_test::Str(ClassNameAt(h.cls, cls)), "Exceptions");
  EXPECT_THROW(GetCPValue(h.cls, cls), nc::InternalFailure);  // not a text
  EXPECT_THROW(GetCPValue(h.cls, 0), nc::InternalFailure);
  EXPECT_THROW(GetCPValue(h.cls, 1000), nc::InternalFailure);
  EXPECT_THROW(ClassNameAt(h.cls, exceptions), nc::InternalFailure);
  EXPECT_THROW(MemberRefAt(h.cls, cls, JavaClassParser::kMethodref), nc::InternalFailure);
}

TEST_F(Records, MemberReferences) {
  HandBuilt h = tr_test::Method({0xb1});
  using JavaClassParser::ConstantInfo;
  ConstantInfo c;
  c.tag = JavaClassParser::kClass;
  c.index2 = static_cast<std::uint16_t>(h.AddUtf8("p/Owner"));
  const std::int32_t owner = h.Add(c);
  ConstantInfo nt;
  nt.tag = JavaClassParser::kNameAndType;
  nt.index2 = static_cast<std::uint16_t>(h.AddUtf8("run"));
  nt.index1 = static_cast<std::uint16_t>(h.AddUtf8("()V"));
  const std::int32_t nameType = h.Add(nt);
  ConstantInfo m;
  m.tag = JavaClassParser::kMethodref;
  m.index1 = static_cast<std::uint16_t>(owner);
  m.index2 = static_cast<std::uint16_t>(nameType);
  const std::int32_t ref = h.Add(m);
  MemberRef r = MemberRefAt(h.cls, ref, JavaClassParser::kMethodref);
  EXPECT_EQ(tr_test::Str(r.owner), "p/Owner");
  EXPECT_EQ(tr_test::Str(r.name), "run");
  EXPECT_EQ(tr_test::Str(r.descriptor), "()V");
  EXPECT_THROW(MemberRefAt(h.cls, ref, JavaClassParser::kFieldref), nc::InternalFailure);
}

TEST_F(Records, AMethodWithoutCodeHasNoState) {
  HandBuilt h = tr_test::Method({0xb1});
  h.cls->methods[0].attributesCount = 0;
  EXPECT_THROW(NewMethodState(h.cls, 0, nullptr), nc::InternalFailure);
  EXPECT_THROW(NewMethodState(h.cls, 1, nullptr), nc::InternalFailure);
  // A code length that disagrees with the code is no code.
  HandBuilt bad = tr_test::Method({0xb1});
  bad.code->codeLength = 70000;
  EXPECT_THROW(NewMethodState(bad.cls, 0, nullptr), nc::InternalFailure);
}

TEST_F(Records, OptionsAreReadFromTheConfiguration) {
  ini();
  EXPECT_FALSE(translateOpts.optDecomp);
  EXPECT_TRUE(translateOpts.optDecompAgr);  // declared on by the class builder
  EXPECT_FALSE(translateOpts.optGensprintf);
  xiEnv::config->PushLevel();
  xiEnv::config->NewOption(nc::Chars("Decomp"), true, -1);
  xiEnv::config->NewOption(nc::Chars("gensprintf"), true, -1);
  xiEnv::config->SetOption(nc::Chars("DecompAgr"), false);
  ini();
  EXPECT_TRUE(translateOpts.optDecomp);
  EXPECT_FALSE(translateOpts.optDecompAgr);
  EXPECT_TRUE(translateOpts.optGensprintf);
  xiEnv::config->PopLevel();
  ini();
  EXPECT_FALSE(translateOpts.optDecomp);
  EXPECT_TRUE(translateOpts.optDecompAgr);
}

// ---------------------------------------------------------------------------
// Descriptor helpers

TEST_F(Records, SignaturesOfValues) {
  EXPECT_EQ(tr_test::Str(ValueSig(Int(3))), "I");
  EXPECT_EQ(ValueSig(New<NullValDesc>()), nullptr);
  EXPECT_EQ(ValueSig(Var("x")), nullptr);
  EXPECT_EQ(tr_test::Str(ValueSig(Var("x", "J"))), "J");
  EXPECT_EQ(tr_test::Str(ValueSig(Expr(Var("x"), kAdd, Var("y", "D")))), "D");
  EXPECT_EQ(tr_test::Str(ValueSig(Expr(Var("x", "F"), kAdd, Var("y", "D")))), "F");
  EXPECT_EQ(tr_test::Str(ValueSig(Unary(kNeg, Var("x", "S")))), "S");
  auto* e = New<IfExprDesc>();
  e->thenVal = New<NullValDesc>();
  e->elseVal = Var("s", "Ljava/lang/String;");
  EXPECT_EQ(tr_test::Str(ValueSig(e)), "Ljava/lang/String;");
  EXPECT_THROW(ValueSig(nullptr), nc::InternalFailure);
  EXPECT_THROW(ValueSig(New<NullOpDesc>()), nc::InternalFailure);

  auto elem = [](ValueDesc* a) {
    auto* x = New<ArrElemValDesc>();
    x->array = a;
    x->index = Int(0);
    return x;
  };
  VarDesc* a = Var("a", "[[I");
  EXPECT_EQ(tr_test::Str(ElementSig(elem(elem(a)))), "I");
  EXPECT_EQ(tr_test::Str(ElementSig(elem(a))), "[I");
  EXPECT_EQ(tr_test::Str(ElementSig(a)), "[[I");
  EXPECT_THROW(ElementSig(elem(elem(elem(a)))), nc::InternalFailure);
  EXPECT_THROW(ElementSig(elem(Var("n", "I"))), nc::InternalFailure);

  EXPECT_TRUE(IsBooleanValue(Var("f", "Z")));
  EXPECT_FALSE(IsBooleanValue(Int(1)));
  EXPECT_FALSE(IsBooleanValue(New<NullOpDesc>()));
}

TEST_F(Records, DescriptorClasses) {
  for (const char* s : {"I", "C", "Z", "B", "S"}) EXPECT_TRUE(IsIntSig(S(s))) << s;
  for (const char* s : {"J", "F", "D", "[I", "Ljava/lang/Integer;", "II"}) EXPECT_FALSE(IsIntSig(S(s))) << s;
  EXPECT_FALSE(IsIntSig(nullptr));
  EXPECT_TRUE(IsRefSig(S("[I")));
  EXPECT_TRUE(IsRefSig(S("La;")));
  EXPECT_FALSE(IsRefSig(S("I")));
  EXPECT_TRUE(IsWideSig('J'));
  EXPECT_TRUE(IsWideSig('D'));
  EXPECT_FALSE(IsWideSig('F'));
  const char* const letters[] = {"Z", "C", "F", "D", "B", "S", "I", "J"};
  for (std::int32_t code = kBooleanType; code <= kLongType; ++code) {
    EXPECT_EQ(tr_test::Str(TypeOfCode(code)), letters[code - kBooleanType]);
    EXPECT_EQ(TypeOfCode(code), TypeOfCode(code));  // one shared string
  }
  EXPECT_EQ(TypeOfCode(kRefType), nullptr);
  EXPECT_THROW(TypeOfCode(12), nc::InternalFailure);
  EXPECT_THROW(TypeOfCode(2), nc::InternalFailure);
  EXPECT_NE(ObjectSig, ObjectSig2);
  EXPECT_EQ(tr_test::Str(ObjectSig2), "Ljava/lang/Object;");
  EXPECT_EQ(tr_test::Str(ThrowableSig), "Ljava/lang/Throwable;");
}

TEST_F(Records, AssignabilityWithoutClasses) {
  struct Case {
    const char* from;
    const char* to;
    bool assignable;
  };
  const Case cases[] = {
      {"[[I", "[[I", true},
      {"[I", "[J", false},
      {"I", "Z", true},
      {"C", "S", true},
      {"J", "I", false},
      {"I", "Ljava/lang/Object;", false},
      {"[I", "Ljava/lang/Object;", true},
      {"[Lp/A;", "Ljava/lang/Object;", true},
      {"[", "[[I", true},
      {"[I", "Lp/A;", false},
      {"Lp/A;", "[Lp/A;", false},
      {"[[Lp/A;", "[Ljava/lang/Object;", true},
      {"[Z", "[I", true},  // int-like elements are alike (the JVM says no)
      {"[I", "Ljava/lang/Cloneable;", true},  // every array is Cloneable and Serializable
      {"[[Lp/A;", "Ljava/io/Serializable;", true},
      {"[I", "Ljava/lang/Number;", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SigAssignable(nullptr, S(c.from), S(c.to)), c.assignable) << c.from << " " << c.to;
  // Under "Decomp" every reference is assignable to every other.
  xiEnv::config->PushLevel();
  xiEnv::config->NewOption(nc::Chars("Decomp"), true, -1);
  ini();
  EXPECT_TRUE(SigAssignable(nullptr, S("Lp/A;"), S("Lq/B;")));
  EXPECT_TRUE(SigAssignable(nullptr, S("[I"), S("Lp/A;")));
  EXPECT_FALSE(SigAssignable(nullptr, S("I"), S("Lp/A;")));
  xiEnv::config->PopLevel();
  ini();
  EXPECT_FALSE(translateOpts.optDecomp);
}

TEST_F(Records, LocalVariableTables) {
  for (const char* set : {"ecj14g", "ecj14"}) {
    ClassInfo* cls = tr_test::ReadFresh(tr_test::Fixture(std::string(set) + "/classes/flow/Flow.class"));
    ASSERT_NE(cls, nullptr) << set;
    std::size_t loops = 0;
    while (loops < cls->methods.size() && tr_test::MethodName(cls, loops) != "loops(I)I") ++loops;
    ASSERT_LT(loops, cls->methods.size());
    AttributeInfo* table = FindLocalVarTable(cls, static_cast<std::int32_t>(loops));
    if (std::string(set) == "ecj14g") {
      ASSERT_NE(table, nullptr);
      EXPECT_GE(table->localVariables.size(), 4u);  // n, s, i, j
    } else {
      EXPECT_EQ(table, nullptr);
    }
  }
}

}  // namespace
