// Expression evaluation, the rewriting helpers, index and guard folding,
// the inline-candidate test and the driver's entries.
#include "natcomp/treeopt/tests/Treeopt_support.h"

namespace treeopt_test {
namespace {

class EvalTest : public TreeTest {
protected:
  void SetUp() override {
    TreeTest::SetUp();
    lib = std::make_unique<Library>();
    a = MakeClass("q/A", 0, &lib->object);
    b = MakeClass("q/B", 0x10, &a);
    d = MakeClass("q/D", 0x10, &lib->object);
  }
  std::unique_ptr<Library> lib;
  Class a{}, b{}, d{};

  node_rec* Call(object_rec* p, struct_rec* type, std::initializer_list<node_rec*> args = {}) {
    node_rec* n = Node(nd_call, type);
    n->obj = p;
    n->r = Chain(args);
    return n;
  }
};

// ---------------------------------------------------------------------------
// Variables, instance tests and casts

TEST_F(EvalTest, KnownValuesReplaceVariablesOfLaterStatements) {
  struct_rec* pt = pcK::NewStruct(ty_proctype);
  object_rec* x = Local("x", pcO::java.intType, pt);
  x->optSlot = 0;
  pcConst::VarTable table(1);
  table[0] = {pcConst::st_written, model_test::IntOf(pcO::java.intType, 5), 1};
  pc.table = &table;
  pc.curProcType = pt;
  pc.stamp = 1;
  // Written by the statement being evaluated: not replaced.
  EXPECT_EQ(Eval(pc, Binary(sb_plus, pcO::java.intType, Var(x, 7), Int(0), 7)), "(binary:sb_plus x 0)");
  pc.stamp = 2;
  EXPECT_EQ(Eval(pc, Binary(sb_plus, pcO::java.intType, Var(x, 7), Int(0), 7)), "5");
  EXPECT_EQ(Reports('w', pcConst::kWarnKnownValue), 1);
  // A varying variable keeps its name.
  table[0].state = pcConst::st_written | pcConst::st_varying;
  EXPECT_EQ(Eval(pc, Var(x)), "x");
}

TEST_F(EvalTest, ReadingBeforeAnyAssignmentWarnsOnce) {
  struct_rec* pt = pcK::NewStruct(ty_proctype);
  object_rec* x = Local("x", pcO::java.intType, pt);
  x->optSlot = 0;
  pcConst::VarTable table(1);
  pc.table = &table;
  pc.curProcType = pt;
  pcConst::st.running = true;
  Eval(pc, Var(x, 3));
  Eval(pc, Var(x, 4));
  EXPECT_EQ(Reports('w', pcConst::kWarnReadBeforeWrite), 1);
  pcConst::st.running = false;
}

TEST_F(EvalTest, JoinAndMergeOfTables) {
  value_rec* five = model_test::IntOf(pcO::java.intType, 5);
  value_rec* six = model_test::IntOf(pcO::java.intType, 6);
  pcConst::VarTable s = {{pcConst::st_written, five, 3}, {pcConst::st_written, five, 3}};
  pcConst::VarTable t = {{pcConst::st_written, model_test::IntOf(pcO::java.intType, 5), 1}, {0, six, 1}};
  EXPECT_FALSE(pcConst::TablesEqual(&s, &t));
  pcConst::JoinTables(&s, &t);
  EXPECT_NE(t[0].value, nullptr);
  EXPECT_EQ(t[0].stamp, 3);
  EXPECT_EQ(t[1].value, nullptr);
  EXPECT_TRUE(pcConst::TablesEqual(nullptr, &t));
  pcConst::VarTable entry = {{0, five, 1}};
  pcConst::VarTable end = {{0, five, 2}};
  pcConst::MergeTables(&entry, &end);
  EXPECT_EQ(end[0].value, five);
  pcConst::VarTable written = {{pcConst::st_written, six, 2}};
  pcConst::MergeTables(&entry, &written);
  EXPECT_EQ(written[0].value, nullptr);
}

TEST_F(EvalTest, InstanceTestsDecidedAtCompileTime) {
  object_rec* vb = Local("vb", b.pointer);
  struct_rec* Z = pcO::java.booleanType;
  node_rec* fresh = Sproc(sp_iinstof, Z, {New(b), TypeNode(a.pointer)}, 12);
  EXPECT_EQ(Eval(pc, fresh), "1");
  EXPECT_EQ(Reports('n', pcConst::kNoteInstanceTest), 1);
  node_rec* maybeNull = Sproc(sp_iinstof, Z, {Var(vb), TypeNode(a.pointer)}, 13);
  EXPECT_EQ(Eval(pc, maybeNull), "(binary:sb_neq vb 0)");
  node_rec* never = Sproc(sp_iinstof, Z, {Var(vb), TypeNode(d.pointer)}, 14);
  EXPECT_EQ(Eval(pc, never), "0");
  EXPECT_EQ(Reports('n', pcConst::kNoteInstanceTest), 2);
  object_rec* va = Local("va", a.pointer);
  node_rec* unknown = Sproc(sp_iinstof, Z, {Var(va), TypeNode(b.pointer)}, 15);
  EXPECT_EQ(Eval(pc, unknown), "(sproc:sp_iinstof [va (type)])");
  // A fresh object whose creation has effects stays evaluated.
  object_rec* ctor = MethodOf(b.module, "<init>", "()V", 0x40, {}, pcO::java.voidType);
  node_rec* created = Sproc(sp_iinstof, Z, {Call(ctor, b.pointer), TypeNode(a.pointer)}, 16);
  EXPECT_EQ(Eval(pc, created), "(replace (call) 1)");
}

TEST_F(EvalTest, CastsAndGuardsThatAlwaysHold) {
  object_rec* vb = Local("vb", b.pointer);
  node_rec* guard = Node(nd_guard, a.pointer, 20);
  guard->l = Var(vb);
  EXPECT_EQ(Eval(pc, guard), "vb");
  EXPECT_EQ(Reports('n', pcConst::kNoteCast), 1);
  node_rec* never = Node(nd_guard, d.pointer, 21);
  never->l = Var(vb);
  EXPECT_EQ(Eval(pc, never), "(replace (sproc:sp_classcastexc (type)) vb)");
  EXPECT_NE(never->nflags & pcConst::no_exit, 0u);
  EXPECT_NE(never->l->nflags & pcConst::no_exit, 0u);
  EXPECT_EQ(never->l->r->type, b.record);
  // An interface cast of a known class becomes the light form.
  Class i = MakeClass("q/I", 0x200, &lib->object);
  Class c = MakeClass("q/C", 0x10, &lib->object, {&i});
  node_rec* icast = Sproc(sp_icast, i.pointer, {New(c), TypeNode(i.pointer), TypeNode(i.pointer)}, 22);
  EXPECT_EQ(Eval(pc, icast), "(sproc:sp_lighticast [(sproc:sp_jnew) (type) (type)])");
  EXPECT_EQ(icast->r->next->next->type, c.record);
}

TEST_F(EvalTest, NullChecksAndDereferences) {
  node_rec* check = Sproc(sp_chknull, pcO::java.voidType, {Unary(su_conv, a.pointer, Null())});
  pcConst::EvalExpr(pc, check);
  EXPECT_NE(check->nflags & pcConst::no_exit, 0u);
  node_rec* raise = Sproc(sp_noclassdeffound, pcO::java.voidType, {});
  node_rec* sum = Binary(sb_plus, pcO::java.intType, Var(Local("z", pcO::java.intType)), Int(1));
  node_rec* n = Node(nd_replace, pcO::java.intType);
  n->l = raise;
  n->r = sum;
  pcConst::EvalExpr(pc, n);
  EXPECT_NE(n->nflags & pcConst::no_exit, 0u);
  node_rec* deref = Node(nd_deref, b.record, 30);
  deref->l = Null();
  pcConst::EvalExpr(pc, deref);
  EXPECT_EQ(Reports('w', pcConst::kWarnNilDeref), 1);
  EXPECT_NE(deref->nflags & pcConst::no_exit, 0u);
}

TEST_F(EvalTest, ConditionalExpressionWithAConstantCondition) {
  object_rec* x = Local("x", pcO::java.intType);
  auto cond = [&](node_rec* k) {
    node_rec* n = Node(nd_if, pcO::java.intType);
    n->l = k;
    n->r = Node(nd_node, pcO::java.intType);
    n->r->l = Binary(sb_plus, pcO::java.intType, Int(1), Int(2));
    n->r->r = Var(x);
    return n;
  };
  EXPECT_EQ(Eval(pc, cond(Bool(true))), "3");
  EXPECT_EQ(Eval(pc, cond(Binary(sb_lss, pcO::java.booleanType, Int(2), Int(1)))), "x");
  EXPECT_EQ(Eval(pc, cond(Var(Local("c", pcO::java.booleanType)))), "(if c (node 3 x))");
}

TEST_F(EvalTest, ArgumentsKeepTheirChainWhenReplaced) {
  object_rec* p = MethodOf(a.module, "f", "(II)V", 0x8, {pcO::java.intType, pcO::java.intType}, pcO::java.voidType);
  object_rec* x = Local("x", pcO::java.intType);
  node_rec* call = Call(p, pcO::java.voidType, {Binary(sb_slash, pcO::java.intType, Var(x), Int(1)), Binary(sb_plus, pcO::java.intType, Int(2), Int(3))});
  EXPECT_EQ(Eval(pc, call), "(call [x 5])");
}

TEST_F(EvalTest, BadInputIsReportedAtItsPosition) {
  node_rec* untyped = Node(nd_binary, nullptr, 40);
  untyped->sub = sb_plus;
  pcConst::EvalExpr(pc, untyped);
  EXPECT_EQ(Reports('f', pcConst::kFaultNoType), 1);
  std::uint8_t saved = code->switches[2];
  code->switches[2] = 0;
  node_rec* stmt = Node(nd_while, pcO::java.voidType, 41);
  pcConst::EvalExpr(pc, stmt);
  code->switches[2] = saved;
  EXPECT_EQ(Reports('f', pcConst::kFaultNotExpression), 1);
  node_rec* odd = Unary(su_width, pcO::java.intType, Int(1), 42);
  pcConst::EvalExpr(pc, odd);
  EXPECT_EQ(Reports('f', pcConst::kFaultNotExpression), 2);
  node_rec* designator = Node(nd_binary, pcO::java.intType, 43);
  designator->sub = sb_in;
  designator->l = Int(1);
  designator->r = Int(2);
  EXPECT_THROW(pcConst::EvalExpr(pc, designator), nc::InternalFailure);
}

// ---------------------------------------------------------------------------
// Dead-call removal and null tests

TEST_F(EvalTest, UnusedExpressionsReduceToTheirEffects) {
  object_rec* x = Local("x", pcO::java.intType);
  object_rec* y = Local("y", pcO::java.intType);
  object_rec* arr = Local("arr", ArrayOf(pcO::java.intType));
  arr->xtags |= 0x20000000;
  object_rec* obj = Local("o", a.pointer);
  object_rec* q = MethodOf(a.module, "g", "()I", 0x8, {}, pcO::java.intType);
  auto deref = [&](bool check) {
    node_rec* d = Node(nd_deref, a.record);
    d->l = Var(obj);
    if (check) d->nflags |= pcConst::chk_range;
    return d;
  };
  auto field = [&] {
    node_rec* f = Node(nd_field, pcO::java.intType);
    f->l = deref(true);
    return f;
  };
  auto index = [&] {
    node_rec* i = Node(nd_index, pcO::java.intType);
    i->l = Var(arr);
    i->r = Call(q, pcO::java.intType);
    return i;
  };
  auto aggregate = [&] {
    node_rec* g = Node(nd_aggregate, ArrayOf(pcO::java.intType));
    g->l = Chain({Call(q, pcO::java.intType), Int(4), Call(q, pcO::java.intType), Call(q, pcO::java.intType)});
    return g;
  };
  struct Case {
    node_rec* tree;
    const char* expected;
  };
  const Case cases[] = {
      {field(), "(sproc:sp_chknull o)"},
      {deref(false), "-"},
      {Binary(sb_plus, pcO::java.intType, Var(x), Var(y)), "-"},
      {Binary(sb_slash, pcO::java.intType, Var(x), Var(y)), "(binary:sb_slash x y)"},
      {Binary(sb_slash, pcO::java.intType, Var(x), Int(3)), "-"},
      {Binary(sb_plus, pcO::java.intType, Call(q, pcO::java.intType), Var(y)), "(call)"},
      {index(), "(call)"},
      {aggregate(), "(replace (replace (call) (call)) (call))"},
      {Sproc(sp_jnew, b.pointer, {}), "-"},
      // An array goes only when no length can be negative.
      {Sproc(sp_jnew, ArrayOf(pcO::java.intType), {Int(3)}), "-"},
      {Sproc(sp_jnew, ArrayOf(pcO::java.intType), {Int(-2)}), "(sproc:sp_jnew -2)"},
      {Sproc(sp_jnew, ArrayOf(pcO::java.intType), {Var(x)}), "(sproc:sp_jnew x)"},
      {Sproc(sp_jnew, pcO::GetArrDesc(pcO::java.intType, 2), {Int(7), Int(1)}), "-"},
      {Sproc(sp_jnew, pcO::GetArrDesc(pcO::java.intType, 2), {Int(7), Int(-2)}), "(sproc:sp_jnew [7 -2])"},
      {Sproc(sp_jnew, pcO::GetArrDesc(pcO::java.intType, 2), {Int(7), Var(x)}), "(sproc:sp_jnew [7 x])"},
      {Sproc(sp_iinstof, pcO::java.booleanType, {Call(q, pcO::java.intType), TypeNode(a.pointer)}), "(call)"},
      {Binary(sb_pre_inc, pcO::java.intType, Var(x), Int(1)), "(binary:sb_pre_inc x 1)"},
  };
  for (const Case& c : cases) {
    node_rec* slot = c.tree;
    pcConst::KillDeadCalls(slot);
    EXPECT_EQ(Text(slot), c.expected);
  }
}

TEST_F(EvalTest, NonNullExpressions) {
  object_rec* ctor = MethodOf(b.module, "<init>", "()V", 0x40, {}, pcO::java.voidType);
  object_rec* plain = MethodOf(b.module, "make", "()Lq/B;", 0x8, {}, b.pointer);
  object_rec* fin = Local("fin", a.pointer);
  fin->tags |= 0x2000;
  struct Case {
    node_rec* tree;
    bool expected;
  };
  const Case cases[] = {
      {New(b), true},
      {Null(), false},
      {Unary(su_cast, a.pointer, New(b)), true},
      {Call(ctor, b.pointer), true},
      {Call(plain, b.pointer), false},
      {Var(fin), true},
      {Var(Local("other", a.pointer)), false},
      {Int(1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(pcConst::IsNonNull(c.tree), c.expected) << Text(c.tree);
}

// ---------------------------------------------------------------------------
// Copies and tail calls

TEST_F(EvalTest, CopiedLoopsKeepTheirExitsInside) {
  node_rec* loop = Node(nd_loop, pcO::java.voidType);
  node_rec* exit = Node(nd_exit, pcO::java.voidType);
  exit->r = loop;
  node_rec* label = Node(nd_label, pcO::java.voidType);
  node_rec* jump = Node(nd_goto, pcO::java.voidType);
  jump->l = label;
  loop->r = Chain({label, exit, jump});
  node_rec* copy = pcConst::CopyStatements(loop, false, nullptr, nullptr);
  ASSERT_NE(copy, loop);
  node_rec* copiedLabel = copy->r;
  node_rec* copiedExit = copiedLabel->next;
  node_rec* copiedJump = copiedExit->next;
  EXPECT_NE(copiedLabel, label);
  EXPECT_EQ(copiedExit->r, copy);
  EXPECT_EQ(copiedJump->l, copiedLabel);
  // An exit whose loop is not copied still leaves that loop.
  node_rec* outside = pcConst::CopyStatements(exit, false, nullptr, nullptr);
  EXPECT_NE(outside, exit);
  EXPECT_EQ(outside->r, loop);
}

TEST_F(EvalTest, CopiesCanOffsetTheLoopVariable) {
  object_rec* i = Local("i", pcO::java.intType);
  object_rec* s = Local("s", pcO::java.intType);
  node_rec* copy = pcConst::CopyStatements(Assign(s, Var(i)), true, Int(1), i);
  EXPECT_EQ(Text(copy), "(assign s (binary:sb_plus i 1))");
}

TEST_F(EvalTest, TailCallsAreMarkedOutsideProtectedRegions) {
  object_rec* p = MethodOf(a.module, "r", "()I", 0x8, {}, pcO::java.intType);
  SetBody(p, nullptr);
  node_rec* tail = Call(p, pcO::java.intType);
  node_rec* sync = Node(nd_synchron, pcO::java.voidType);
  sync->l = Null();
  sync->r = Return(p, tail);
  Block(p)->r = sync;
  pcConst::st.tailRecursion = true;
  pcConst::MarkTailCalls(p);
  EXPECT_NE(tail->nflags & pcConst::nf_tail_call, 0u);

  object_rec* p2 = MethodOf(a.module, "r2", "()I", 0x8, {}, pcO::java.intType);
  SetBody(p2, nullptr);
  node_rec* inner = Call(p2, pcO::java.intType);
  node_rec* outer = Node(nd_synchron, pcO::java.voidType);
  node_rec* nested = Node(nd_synchron, pcO::java.voidType);
  nested->r = Return(p2, inner);
  outer->r = Chain({Node(nd_null, pcO::java.voidType), nested});
  Block(p2)->r = outer;
  pcConst::MarkTailCalls(p2);
  EXPECT_EQ(inner->nflags & pcConst::nf_tail_call, 0u);

  object_rec* p3 = MethodOf(a.module, "r3", "()I", 0x8, {}, pcO::java.intType);
  SetBody(p3, nullptr);
  node_rec* foreign = Call(p3, pcO::java.intType);
  node_rec* otherReturn = Return(p, foreign);  // a return of another body
  Block(p3)->r = Chain({otherReturn, Return(p3, Int(0))});
  pcConst::MarkTailCalls(p3);
  EXPECT_EQ(foreign->nflags & pcConst::nf_tail_call, 0u);
}

// ---------------------------------------------------------------------------
// Index folding and inline candidates

TEST_F(EvalTest, ConstantIndexes) {
  struct_rec* arrType = pcK::NewStruct(ty_array);
  arrType->base = pcO::java.intType;
  arrType->len = 3;
  arrType->inx = pcK::NewStruct(ty_range);
  arrType->inx->base = pcO::java.intType;
  arrType->inx->min = model_test::IntOf(pcO::java.intType, 0);
  arrType->inx->max = model_test::IntOf(pcO::java.intType, 2);
  arrType->inx->mode = ty_longint;
  auto index = [&](node_rec* array, int k) {
    node_rec* n = Node(nd_index, pcO::java.intType);
    n->l = array;
    n->r = Int(k);
    return n;
  };
  auto aggregate = [&] {
    node_rec* g = Node(nd_aggregate, arrType);
    g->l = Chain({Var(Local("e0", pcO::java.intType)), Var(Local("e1", pcO::java.intType)), Var(Local("e2", pcO::java.intType))});
    return g;
  };
  object_rec* local = Local("arr", arrType);
  EXPECT_EQ(Eval(pc, index(aggregate(), 1)), "e1");
  EXPECT_EQ(Eval(pc, index(aggregate(), 3)), "(index (aggregate [e0 e1 e2]) 3)");
  EXPECT_EQ(Eval(pc, index(Var(local), 5)), "(index arr 5)");
  EXPECT_EQ(Eval(pc, index(Var(local), -1)), "(index arr -1)");
}

TEST_F(EvalTest, InlineCandidatesBySizeAndParameters) {
  auto withBody = [&](const char* name, int nodes, std::vector<struct_rec*> params) {
    object_rec* p = MethodOf(a.module, name, "()V", 0x8, params, pcO::java.voidType);
    node_rec* list = nullptr;
    for (int k = 2; k < nodes; ++k) pcMix::AppendStatement(list, Node(nd_null, pcO::java.voidType));
    SetBody(p, list);
    return p;
  };
  pcConst::st.inlining = true;
  pcConst::st.inlineLimit = 100;
  pcConst::st.inlineConstructor = 100;
  object_rec* small = withBody("small", 62, {});
  object_rec* large = withBody("large", 300, {});
  EXPECT_EQ(pcConst::ProcSize(small), 62);
  EXPECT_TRUE(pcConst::IsInlinableBody(small));
  EXPECT_FALSE(pcConst::IsInlinableBody(large));
  pcConst::st.inlineLimit = 101;
  pcMix::dropProcDescs();
  EXPECT_TRUE(pcConst::IsInlinableBody(large));
  struct_rec* open = pcK::NewStruct(ty_array_of);
  open->base = pcO::java.intType;
  EXPECT_FALSE(pcConst::IsInlinableBody(withBody("open", 5, {open})));
  object_rec* result = MethodOf(a.module, "res", "()I", 0x8, {}, pcO::java.intType);
  SetBody(result, Node(nd_null, pcO::java.voidType));
  EXPECT_FALSE(pcConst::IsInlinableBody(result));
  pcConst::st.inlining = false;
  EXPECT_FALSE(pcConst::IsInlinableBody(small));
}

// ---------------------------------------------------------------------------
// The driver

TEST_F(EvalTest, OptionsAndEquationsAreDeclaredWithTheirDefaults) {
  xiEnv::ConfigDesc* config = xiEnv::config;
  EXPECT_TRUE(config->OptionValue(nc::Chars("TAILRECURSION")));
  EXPECT_TRUE(config->OptionValue(nc::Chars("LoopVers")));
  EXPECT_FALSE(config->OptionValue(nc::Chars("PROCINLINE")));
  EXPECT_EQ(pcConst::EquationInt("INLINELIMIT"), 100);
  EXPECT_EQ(pcConst::EquationInt("RECURSINLINELIMIT"), 2000);
  config->SetEquation(nc::Chars("INLINELIMIT"), nc::Chars("forty"));
  EXPECT_EQ(pcConst::EquationInt("INLINELIMIT"), 1);
  config->SetEquation(nc::Chars("INLINELIMIT"), nc::Chars(" -40"));
  EXPECT_EQ(pcConst::EquationInt("INLINELIMIT"), -40);
  config->SetEquation(nc::Chars("INLINELIMIT"), nc::Chars("100"));
  EXPECT_EQ(pcConst::EquationInt("NO_SUCH_EQUATION"), 1);
  EXPECT_TRUE(model_test::errors()->log.empty());
  EXPECT_TRUE(nc::Is<pcConst::const_rec>(pcK::const_));
}

TEST_F(EvalTest, WarningsNeedALineAndStayQuietInsideInlinedCode) {
  pcConst::Warning(pc, xiEnv::nullPos, 314);
  EXPECT_EQ(Reports('w', 314), 0);
  pc.inlineNesting = 1;
  pcConst::Warning(pc, Line(3), 314);
  pcConst::Note(pc, Line(3), 306);
  EXPECT_EQ(Reports('w', 314) + Reports('n', 306), 0);
  pcConst::st.allWarnings = true;
  pcConst::Warning(pc, Line(3), 314);
  EXPECT_EQ(Reports('w', 314), 1);
  pc.inlineNesting = 0;
  pcConst::Note(pc, Line(3), 306);
  EXPECT_EQ(Reports('n', 306), 1);
}

TEST_F(EvalTest, ConstantExpressionsThatDoNotFoldAreErrors) {
  node_rec* folds = Binary(sb_mul, pcO::java.intType, Int(6), Int(7));
  pcK::const_->EvalConstExpr(folds);
  EXPECT_EQ(Text(folds), "42");
  node_rec* stays = Binary(sb_plus, pcO::java.intType, Var(Local("v", pcO::java.intType)), Int(1), 50);
  pcK::const_->EvalConstExpr(stays);
  EXPECT_EQ(stays->mode, nd_value);
  EXPECT_EQ(Reports('e', pcConst::kErrNoConstant), 1);
}

TEST_F(EvalTest, OptimiseUnitEvaluatesEveryMethod) {
  object_rec* p = MethodOf(a.module, "calc", "(I)I", 0, {pcO::java.intType}, pcO::java.intType);
  object_rec* x = pcMix::NextObject(pcMix::NextObject(p->type->members));
  ASSERT_NE(x, nullptr);
  SetBody(p, nullptr);
  node_rec* sum = Binary(sb_plus, pcO::java.intType, Binary(sb_plus, pcO::java.intType, Var(x), Int(3)), Int(4));
  Block(p)->r = Chain({Assign(Local("t", pcO::java.intType), Binary(sb_mul, pcO::java.intType, Int(2), Int(21))), Return(p, sum)});
  pcK::const_->OptimiseUnit(a.module);
  EXPECT_EQ(Text(Block(p)->r), "(assign t 42)");
  EXPECT_EQ(Text(sum), "(binary:sb_plus " + std::string(x->name->Text()) + " 7)");
  EXPECT_EQ(pcConst::st.curClassType, nullptr);
  EXPECT_FALSE(pcConst::st.running);
  // A class that is not generated is left alone.
  object_rec* q = MethodOf(d.module, "k", "()I", 0x8, {}, pcO::java.intType);
  SetBody(q, nullptr);
  node_rec* product = Binary(sb_mul, pcO::java.intType, Int(2), Int(3));
  Block(q)->r = Return(q, product);
  d.module->xtags |= 0x4000000;
  pcK::const_->OptimiseUnit(d.module);
  EXPECT_EQ(product->mode, nd_binary);
}

}  // namespace
}  // namespace treeopt_test
