// The operator index, structure chains, reachability, jump labels and the
// method listing, on hand-built operator lists and stand-in structures.

#include "natcomp/frontend/jbcFront.h"
#include "natcomp/translate/tests/Records_support.h"
#include "natcomp/translate/tests/Translate_support.h"

namespace {

using namespace ir_test;
using namespace ControlFlow;

// A structure that answers the labelling's queries as it is told, and
// lists its body like the structures of the recovery do.
class TestStructure : public Record<TestStructure, StructureDesc> {
public:
  Kind kind = Kind::kOther;
  OperatorDesc* bodyStart = nullptr;    // a loop's first body operator
  OperatorDesc* backwardEnd = nullptr;  // a try block's range end
  const char* title = "block";

  Kind StructureKind() override { return kind; }
  OperatorDesc* LoopBodyStart() override { return bodyStart; }
  OperatorDesc* BackwardJumpEnd() override { return kind == Kind::kTry ? backwardEnd : next; }
  nc::String Dump(std::int32_t indent) override {
    const std::string prefix(static_cast<std::size_t>(6 + 2 * indent), ' ');
    Objects::StringBufferDesc* b = Objects::NewStringBuffer();
    b->AppendArray(nc::Chars((prefix + title + " {\n").c_str()));
    PcRange body;
    body.start = OperatorOf(inner)->pc;
    body.end = next != nullptr ? next->pc : INT32_MAX;
    PrintRange(b, inner, &body, indent + 1);
    b->AppendArray(nc::Chars((prefix + "}").c_str()));
    return b->ToString();
  }

private:
  static OperatorDesc* OperatorOf(ObjectDesc* x) {
    while (auto* s = dynamic_cast<StructureDesc*>(x)) x = s->inner;
    return nc::Guard<OperatorDesc>(x);
  }
};

// A method's operator list, built in pc order.
class List {
public:
  template <class T>
  T* Add(std::int32_t pc, std::uint32_t flags = 0) {
    auto* o = New<T>();
    o->pc = pc;
    o->flags = flags;
    if (!ops.empty()) {
      ops.back()->next = o;
      o->prev = ops.back();
    }
    ops.push_back(o);
    return o;
  }
  GotoOpDesc* Goto(std::int32_t pc, std::int32_t targetPc) {
    auto* g = Add<GotoOpDesc>(pc, kTransfers);
    g->targetPc = targetPc;
    return g;
  }
  SimpleCondDesc* If(std::int32_t pc, std::int32_t targetPc) {
    SimpleCondDesc* c = Add<SimpleCondDesc>(pc, kTransfers);
    c->opcode = 0x9b;
    c->left = Var("x");
    c->targetPc = targetPc;
    return c;
  }
  JsrOpDesc* Jsr(std::int32_t pc, std::int32_t targetPc) {
    auto* j = Add<JsrOpDesc>(pc, kDropped | kNeverLabelled);
    j->targetPc = targetPc;
    return j;
  }
  ReturnOpDesc* Return(std::int32_t pc) { return Add<ReturnOpDesc>(pc, kTransfers); }
  NullOpDesc* Null(std::int32_t pc) { return Add<NullOpDesc>(pc); }
  TableSwitchOpDesc* Switch(std::int32_t pc, std::int32_t defaultPc, std::vector<std::int32_t> cases) {
    auto* s = Add<TableSwitchOpDesc>(pc, kTransfers);
    s->key = Var("k");
    s->defaultPc = defaultPc;
    s->casePcs = NewOpenArray<std::int32_t>(0);
    *s->casePcs = std::move(cases);
    s->high = static_cast<std::int32_t>(s->casePcs->size()) - 1;
    return s;
  }
  // The index and resolved jump targets, as the class translator makes them.
  OperatorDesc* Resolve() {
    BuildOperatorIndex(ops.front());
    ResolveJumpTargets(ops.front());
    return ops.front();
  }
  OperatorDesc* At(std::int32_t pc) {
    for (OperatorDesc* o : ops)
      if (o->pc == pc) return o;
    return nullptr;
  }
  std::vector<std::int32_t> Reached() const {
    std::vector<std::int32_t> pcs;
    for (OperatorDesc* o : ops)
      if ((o->flags & kReached) != 0) pcs.push_back(o->pc);
    return pcs;
  }

  std::vector<OperatorDesc*> ops;
};

TestStructure* Structure(StructureDesc::Kind kind, OperatorDesc* next, const char* title = "block") {
  auto* s = New<TestStructure>();
  s->kind = kind;
  s->next = next;
  s->title = title;
  return s;
}

class ControlFlowTest : public tr_test::TranslateTest {
protected:
  void SetUp() override {
    tr_test::TranslateTest::SetUp();
    cm_test::FreshStore(pool);  // label nodes come from the object store
    // The hand-made lists are recovered as the statements of a method (a
    // bare return) whose state holds their index.
    tr_test::Method({0xb1}).State();
  }
  cm_test::Pool pool;
};

using V = std::vector<std::int32_t>;

TEST_F(ControlFlowTest, FindOperatorByPc) {
  List l;
  l.Null(0);
  OperatorDesc* pop = l.Add<PopOpDesc>(3);
  OperatorDesc* gotoAt3 = l.Goto(3, 0);  // two statements from one instruction
  OperatorDesc* ret = l.Return(10);
  l.Resolve();
  EXPECT_EQ(FindOperator(0), l.ops[0]);
  EXPECT_EQ(FindOperator(2), l.ops[0]);  // inside a multi-byte instruction
  EXPECT_EQ(FindOperator(3), pop);       // the first of the two
  EXPECT_EQ(FindOperator(5), pop);
  EXPECT_EQ(FindOperator(10), ret);
  EXPECT_EQ(FindOperator(500), ret);
  EXPECT_NE(gotoAt3, pop);
  EXPECT_THROW(FindOperator(-1), nc::InternalFailure);
  EXPECT_THROW(BuildOperatorIndex(nullptr), nc::InternalFailure);
}

TEST_F(ControlFlowTest, AListOutOfPcOrderCannotBeIndexed) {
  List l;
  l.Null(4);
  l.Null(2);
  EXPECT_THROW(BuildOperatorIndex(l.ops.front()), nc::InternalFailure);
}

TEST_F(ControlFlowTest, JumpTargetsResolveToOperators) {
  List l;
  SimpleCondDesc* c = l.If(0, 9);
  GotoOpDesc* g = l.Goto(3, 12);
  JsrOpDesc* j = l.Jsr(6, 14);
  OperatorDesc* n9 = l.Null(9);
  TableSwitchOpDesc* s = l.Switch(12, 9, {14, 12});
  OperatorDesc* r = l.Return(14);
  l.Resolve();
  EXPECT_EQ(c->target, n9);
  EXPECT_EQ(g->target, s);
  EXPECT_EQ(j->target, r);
  EXPECT_EQ(s->defaultOp, n9);
  ASSERT_NE(s->caseOps, nullptr);
  EXPECT_EQ(*s->caseOps, (std::vector<ObjectDesc*>{r, s}));
}

TEST_F(ControlFlowTest, StructureChainsAreOrderedByTheirEnds) {
  List l;
  OperatorDesc* op = l.Null(0);
  OperatorDesc* n20 = l.Null(20);
  OperatorDesc* n30 = l.Null(30);
  OperatorDesc* n40 = l.Null(40);
  auto chain = [&] {
    std::vector<StructureDesc*> c;
    for (ObjectDesc* x = op->structures; x != op; x = nc::Guard<StructureDesc>(x)->inner)
      c.push_back(static_cast<StructureDesc*>(x));
    return c;
  };
  TestStructure* s30 = Structure(StructureDesc::Kind::kWhile, n30);
  TestStructure* s20 = Structure(StructureDesc::Kind::kIf, n20);
  TestStructure* s40 = Structure(StructureDesc::Kind::kTry, n40);
  AttachStructure(op, s30);
  AttachStructure(op, s20);
  AttachStructure(op, s40);
  EXPECT_EQ(chain(), (std::vector<StructureDesc*>{s40, s30, s20}));
  // Equal ends: the structure attached later is outside.
  TestStructure* again30 = Structure(StructureDesc::Kind::kSync, n30);
  AttachStructure(op, again30);
  EXPECT_EQ(chain(), (std::vector<StructureDesc*>{s40, again30, s30, s20}));
  // A structure that runs to the end of the method is outside all of them,
  // whenever it is attached.
  TestStructure* toEnd = Structure(StructureDesc::Kind::kTry, nullptr);
  AttachStructure(op, toEnd);
  EXPECT_EQ(chain().front(), toEnd);

  OperatorDesc* op2 = l.Null(50);
  TestStructure* first = Structure(StructureDesc::Kind::kTry, nullptr);
  TestStructure* inner = Structure(StructureDesc::Kind::kWhile, n40);
  AttachStructure(op2, first);
  AttachStructure(op2, inner);
  EXPECT_EQ(op2->structures, first);
  EXPECT_EQ(first->inner, inner);
  EXPECT_EQ(inner->inner, op2);
  TestStructure* second = Structure(StructureDesc::Kind::kTry, nullptr);
  AttachStructure(op2, second);  // both to the end: the later is outside
  EXPECT_EQ(op2->structures, second);
  EXPECT_EQ(second->inner, first);
}

TEST_F(ControlFlowTest, Reachability) {
  List l;
  l.Null(0);
  SimpleCondDesc* c = l.If(1, 10);
  l.Null(4);
  l.Goto(5, 20);
  l.Null(8);           // after a goto, no jump: unreached
  l.Return(9);
  l.Null(10);
  l.Switch(11, 25, {30});
  l.Null(20);
  l.Return(21);
  l.Null(25);
  l.Return(26);
  l.Null(30);
  l.Return(31);
  l.Null(40);          // unreached to the end
  OperatorDesc* first = l.Resolve();
  MarkReachable(first);
  EXPECT_EQ(l.Reached(), (V{0, 1, 4, 5, 10, 11, 20, 21, 25, 26, 30, 31}));
  (void)c;
}

TEST_F(ControlFlowTest, ReachabilityStopsAtSubroutinesThatReturnAndAtFinallyCode) {
  List l;
  l.Null(0);
  l.Jsr(1, 10);
  l.Null(4);  // the subroutine returns from the method: not reached
  l.Return(5);
  l.Add<AssignOperatorDesc>(10, kDropped | kNeverLabelled);
  l.Return(11);
  OperatorDesc* first = l.Resolve();
  MarkReachable(first);
  EXPECT_EQ(l.Reached(), (V{0, 1}));

  List f;
  f.Null(0);
  f.Goto(1, 10);
  f.Null(10);
  f.Return(11);
  OperatorDesc* head = f.Resolve();
  BitSet::BitSetDesc starts;
  starts.Init();
  starts.Set(10);
  RecoveredMethod().finallyStarts = &starts;
  MarkReachable(head);
  EXPECT_EQ(f.Reached(), (V{0, 1}));
  RecoveredMethod().finallyStarts = nullptr;
}

TEST_F(ControlFlowTest, ABackwardConditionMarksTheEntryGotoOfItsLoop) {
  List l;
  l.Null(0);
  GotoOpDesc* entry = l.Goto(1, 10);  // while loop: entry goto to the condition
  l.Null(4);                          // body
  l.If(10, 4);                        // condition, back to the body
  l.Return(13);
  OperatorDesc* first = l.Resolve();
  MarkReachable(l.At(10));
  EXPECT_EQ(l.Reached(), (V{1, 4, 10, 13}));
  EXPECT_NE(entry->flags & kReached, 0u);
  for (OperatorDesc* o : l.ops) o->flags &= ~static_cast<std::uint32_t>(kReached);
  MarkReachable(first);
  EXPECT_EQ(l.Reached(), (V{0, 1, 4, 10, 13}));
}

TEST_F(ControlFlowTest, JumpsIntoARegion) {
  List l;
  GotoOpDesc* g = l.Goto(0, 10);
  OperatorDesc* start = l.Null(5);
  l.Null(10);
  OperatorDesc* end = l.Null(15);
  GotoOpDesc* back = l.Goto(20, 15);
  l.Return(25);
  OperatorDesc* first = l.Resolve();
  EXPECT_TRUE(JumpsIntoRegion(first, start, end, false, false));
  g->target = start;
  EXPECT_FALSE(JumpsIntoRegion(first, start, end, false, false));
  EXPECT_TRUE(JumpsIntoRegion(first, start, end, true, false));
  g->target = l.At(25);
  EXPECT_FALSE(JumpsIntoRegion(first, start, end, true, false));
  EXPECT_TRUE(JumpsIntoRegion(first, start, end, true, true));  // the goto after the region
  back->target = l.At(25);
  EXPECT_FALSE(JumpsIntoRegion(first, start, end, true, true));
  // A switch before the region with a case inside it.
  List s;
  s.Switch(0, 20, {12});
  OperatorDesc* s5 = s.Null(5);
  s.Null(12);
  OperatorDesc* s15 = s.Null(15);
  s.Return(20);
  OperatorDesc* head = s.Resolve();
  EXPECT_TRUE(JumpsIntoRegion(head, s5, s15, false, false));
}

TEST_F(ControlFlowTest, AGotoToTheNextOperatorIsDroppedAndLabelledAgainOnceTargeted) {
  List l;
  OperatorDesc* n0 = l.Null(0);
  GotoOpDesc* g = l.Goto(2, 5);
  OperatorDesc* n5 = l.Null(5);
  GotoOpDesc* g8 = l.Goto(8, 12);
  OperatorDesc* r = l.Return(12);
  OperatorDesc* first = l.Resolve();
  AssignLabels(first);
  EXPECT_NE(g->flags & kDropped, 0u);
  EXPECT_EQ(g->label, nullptr);
  EXPECT_NE(g8->flags & kDropped, 0u);
  EXPECT_EQ(n5->label, nullptr);
  // A later jump to the dropped goto brings it back, with its target.
  SimpleCondDesc* c = New<SimpleCondDesc>();
  c->pc = 20;
  c->targetPc = 2;
  c->target = g;
  LabelTarget(c->target, c->targetPc, c->pc);
  EXPECT_EQ(g->flags & kDropped, 0u);
  ASSERT_NE(g->label, nullptr);
  EXPECT_EQ(g->label->mode, pcK::nd_label);
  EXPECT_EQ(g->label->type, pcO::java.voidType);
  EXPECT_NE(n5->label, nullptr);
  EXPECT_EQ(n0->label, nullptr);
  (void)r;
}

TEST_F(ControlFlowTest, GotosToTheNextOperatorThatStay) {
  List l;
  GotoOpDesc* firstGoto = l.Goto(0, 3);  // the first operator
  GotoOpDesc* made = l.Goto(3, 6);       // made by structure recovery
  made->flags |= kRecoveryGoto;
  GotoOpDesc* labelled = l.Goto(6, 9);
  GotoOpDesc* withStructure = l.Goto(9, 12);
  l.Return(12);
  OperatorDesc* head = l.Resolve();
  static pcK::node_rec someLabel;
  labelled->label = &someLabel;
  AttachStructure(withStructure, Structure(StructureDesc::Kind::kSync, l.At(12)));
  AssignLabels(head);
  for (GotoOpDesc* g : {firstGoto, made, labelled, withStructure}) EXPECT_EQ(g->flags & kDropped, 0u) << g->pc;
}

TEST_F(ControlFlowTest, AJumpToASubroutineCallLandsWhereTheCallsReturnTo) {
  List l;
  SimpleCondDesc* c = l.If(0, 10);
  l.Return(3);
  l.Jsr(10, 30);
  l.Jsr(13, 40);
  GotoOpDesc* g = l.Goto(16, 22);
  l.Null(19);
  OperatorDesc* after = l.Return(22);
  l.Add<AssignOperatorDesc>(30, kDropped | kNeverLabelled);
  l.Add<RetOpDesc>(31, kTransfers | kDropped | kNeverLabelled);
  l.Add<AssignOperatorDesc>(40, kDropped | kNeverLabelled);
  l.Add<RetOpDesc>(41, kTransfers | kDropped | kNeverLabelled);
  OperatorDesc* first = l.Resolve();
  AssignLabels(first);
  EXPECT_EQ(c->target, after);
  EXPECT_EQ(c->targetPc, 22);
  EXPECT_NE(after->label, nullptr);
  (void)g;
}

TEST_F(ControlFlowTest, JumpsToOperatorsThatBeginStructures) {
  List l;
  GotoOpDesc* forward = l.Goto(0, 10);
  l.Null(3);
  OperatorDesc* top = l.Null(10);  // a loop body's first operator
  SimpleCondDesc* back = l.If(14, 10);
  OperatorDesc* after = l.Return(20);
  OperatorDesc* first = l.Resolve();
  TestStructure* loop = Structure(StructureDesc::Kind::kWhile, after);
  loop->bodyStart = top;
  AttachStructure(top, loop);
  // A forward jump lands before the loop; a jump back from inside it
  // lands on the loop (its continue point).
  ObjectDesc* t = forward->target;
  std::int32_t pc = forward->targetPc;
  LabelTarget(t, pc, forward->pc);
  EXPECT_EQ(t, loop);
  EXPECT_NE(loop->label, nullptr);
  t = back->target;
  pc = back->targetPc;
  LabelTarget(t, pc, back->pc);
  EXPECT_EQ(t, loop);

  // From inside a try block to its first operator: the operator itself.
  List k;
  OperatorDesc* head = k.Null(0);
  OperatorDesc* inside = k.Null(5);
  GotoOpDesc* loopBack = k.Goto(8, 0);
  OperatorDesc* rangeEnd = k.Null(11);
  k.Return(12);
  k.Resolve();
  TestStructure* tryBlock = Structure(StructureDesc::Kind::kTry, k.At(12));
  tryBlock->backwardEnd = rangeEnd;
  AttachStructure(head, tryBlock);
  t = loopBack->target;
  pc = loopBack->targetPc;
  LabelTarget(t, pc, loopBack->pc);
  EXPECT_EQ(t, head);
  EXPECT_NE(head->label, nullptr);
  EXPECT_EQ(tryBlock->label, nullptr);
  // From after the protected range: the try block.
  t = head;
  LabelTarget(t, pc, 11);
  EXPECT_EQ(t, tryBlock);
  (void)inside;
  (void)first;
}

TEST_F(ControlFlowTest, AJumpToAWhileConditionGoesToTheLoopEntry) {
  List l;
  OperatorDesc* before = l.Goto(0, 20);
  GotoOpDesc* entry = l.Goto(3, 14);  // the loop's entry goto
  OperatorDesc* body = l.Null(6);
  SimpleCondDesc* cond = l.If(14, 6);
  l.Return(17);
  OperatorDesc* late = l.Goto(20, 14);  // a jump back to the condition from outside
  OperatorDesc* first = l.Resolve();
  TestStructure* w = Structure(StructureDesc::Kind::kWhile, l.At(17));
  w->bodyStart = body;
  entry->flags |= kAbsorbed;
  cond->flags |= kAbsorbed;
  AttachStructure(entry, w);
  cond->structures = w;
  ObjectDesc* t = cond;
  std::int32_t pc = 14;
  LabelTarget(t, pc, late->pc);
  EXPECT_EQ(t, w);  // the entry, and the loop that begins there
  (void)before;
  (void)first;
}

TEST_F(ControlFlowTest, OperatorsThatNeverTakeALabelAndGotoCycles) {
  List l;
  l.Null(0);
  GotoOpDesc* a = l.Goto(3, 9);
  OperatorDesc* n = l.Add<NullOpDesc>(6, kNeverLabelled | kDropped);
  GotoOpDesc* b = l.Goto(9, 3);  // a and b jump to each other
  l.Return(12);
  OperatorDesc* first = l.Resolve();
  AssignLabels(first);
  EXPECT_NE(a->label, nullptr);
  EXPECT_NE(b->label, nullptr);
  ObjectDesc* t = n;
  std::int32_t pc = 6;
  LabelTarget(t, pc, 0);
  EXPECT_EQ(n->label, nullptr);
  EXPECT_NE(n->flags & kDropped, 0u);
}

TEST_F(ControlFlowTest, SwitchTargetsAndAbsorbedJumps) {
  List l;
  l.Switch(0, 10, {5, 10});
  OperatorDesc* n5 = l.Null(5);
  OperatorDesc* n10 = l.Return(10);
  GotoOpDesc* absorbed = l.Goto(11, 14);  // to the next operator, but a structure's
  absorbed->flags |= kAbsorbed;
  l.Return(14);
  OperatorDesc* first = l.Resolve();
  AssignLabels(first);
  EXPECT_NE(n5->label, nullptr);
  EXPECT_NE(n10->label, nullptr);
  EXPECT_EQ(absorbed->flags & kDropped, 0u);
}

// ---------------------------------------------------------------------------
// Listing

TEST_F(ControlFlowTest, MethodListing) {
  List l;
  auto* assign = l.Add<AssignOperatorDesc>(0);
  VarDesc* x = Var("x", "I");
  assign->var = x;
  assign->value = Int(0);
  l.If(2, 11);
  auto* inc = l.Add<IncOpDesc>(5);
  inc->var = x;
  inc->amount = 1;
  l.Goto(8, 2);
  l.Add<NullOpDesc>(9, kDropped);
  auto* ret = l.Return(11);
  ret->value = x;
  OperatorDesc* first = l.Resolve();
  // A do-while shape listed from the operator it is attached to, with an
  // if inside it at the same operator.
  TestStructure* loop = Structure(StructureDesc::Kind::kWhile, l.At(11), "do");
  TestStructure* inner = Structure(StructureDesc::Kind::kIf, l.At(8), "if");
  AttachStructure(inc, loop);
  AttachStructure(inc, inner);
  jbcFront::currentLine = 41;
  const char* expected =
      "    0 x := 0; 41\n"
      "    2 IF x < 0 THEN 11 41\n"
      "      do {\n"
      "        if {\n"
      "    5     INC(x); 41\n"
      "        }\n"
      "    8   GOTO 2 41\n"
      "      }\n"
      "   11 RETURN x; 41\n";
  EXPECT_EQ(tr_test::Str(MethodListing(first)), expected);
  EXPECT_EQ(tr_test::Str(MethodListing(nullptr)), "");
  // A range with an exit label lists it last.
  Objects::StringBufferDesc* b = Objects::NewStringBuffer();
  PcRange range;
  range.start = 2;
  range.end = 5;
  auto* exit = New<NullOpDesc>();
  exit->pc = 10;
  range.exitLabel = exit;
  PrintRange(b, nullptr, &range, 2);
  EXPECT_EQ(tr_test::Str(b->ToString()), "    2     IF x < 0 THEN 11 41\n   10     NullOperator 41\n");
}

// ---------------------------------------------------------------------------
// Long lists on a small stack

TEST_F(ControlFlowTest, ReachabilityAndLabelsOverTwentyThousandBranches) {
  // Tests that each skip one operator, then a chain of backward gotos.
  List l;
  const std::int32_t n = 20000;
  const std::int32_t gotos = 4 * n;      // pc of the first goto
  const std::int32_t ret = gotos + 3 * n;  // pc of the return
  for (std::int32_t i = 0; i < n; ++i) {
    // Each test skips the next; the last one jumps to the last goto.
    l.If(4 * i, i + 1 < n ? 4 * (i + 1) + 2 : gotos + 3 * (n - 1));
    l.Null(4 * i + 2);
  }
  // A chain of gotos, each to the one before it; the first to the return.
  for (std::int32_t i = 0; i < n; ++i) l.Goto(gotos + 3 * i, i == 0 ? ret : gotos + 3 * (i - 1));
  l.Return(ret);
  OperatorDesc* first = l.Resolve();
  tr_test::OnSmallStack([&] {
    MarkReachable(first);
    AssignLabels(first);
  });
  for (OperatorDesc* o : l.ops) EXPECT_NE(o->flags & kReached, 0u) << o->pc;
}

}  // namespace
