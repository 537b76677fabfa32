// The statement level and the driver's pass loop over hand-built method
// bodies of the shapes the translator makes: each case's tree before and
// after OptimiseUnit, the messages and their lines, and the tree evaluator
// running the body before and after with the same results.
#include <fstream>
#include <sstream>

#include "natcomp/treeopt/ActImport.h"
#include "natcomp/treeopt/tests/TreeEval.h"
#include "natcomp/treeopt/tests/Treeopt_support.h"
#include "testsupport/TestSupport.h"

#ifndef NC_TREEOPT_LOOPS
#define NC_TREEOPT_LOOPS ""
#endif

namespace treeopt_test {
namespace {

// Records the line of every message as well.
class LineErrors : public model_test::RecordingErrors {
public:
  std::vector<std::pair<int, int>> lines;  // number, line
  void Message(const xiEnv::TPOS& pos, char kind, std::span<const char> text, const nc::Args& args) override {
    RecordingErrors::Message(pos, kind, text, args);
    lines.push_back({log.back().number, pos.line});
  }
};

node_rec* Stmt(std::uint8_t mode, int line = 1) { return Node(mode, pcO::java.voidType, line); }

node_rec* Set(object_rec* v, node_rec* value, int line = 1) {
  node_rec* a = Stmt(nd_assign, line);
  a->obj = v;
  a->r = value;
  return a;
}

node_rec* If(node_rec* cond, node_rec* thenPart, node_rec* elsePart, int line = 1) {
  node_rec* s = Stmt(nd_if, line);
  s->l = cond;
  s->r = Node(nd_node, nullptr, line);
  s->r->l = thenPart;
  s->r->r = elsePart;
  return s;
}

node_rec* Loop(std::uint8_t mode, int line = 1) { return Stmt(mode, line); }

node_rec* Exit(node_rec* loop, int line = 1) {
  node_rec* e = Stmt(nd_exit, line);
  e->r = loop;
  return e;
}

node_rec* For(object_rec* v, node_rec* a, node_rec* z, std::int32_t step, node_rec* body, int line = 1) {
  node_rec* f = Stmt(nd_for, line);
  f->obj = v;
  node_rec* range = Node(nd_node, nullptr, line);
  range->val = model_test::IntOf(pcO::java.intType, step);
  range->l = a;
  range->r = z;
  f->l = range;
  f->r = body;
  return f;
}

node_rec* Plus(node_rec* a, node_rec* b) { return Binary(sb_plus, pcO::java.intType, a, b); }
node_rec* Cmp(std::uint8_t op, node_rec* a, node_rec* b) { return Binary(op, pcO::java.booleanType, a, b); }

class StatTest : public TreeTest {
public:
  Class cls{};
  object_rec* p = nullptr;
  object_rec* a = nullptr;
  object_rec* b = nullptr;
  LineErrors lineErrors;
  xiEnv::ErrorsDesc* savedErrors = nullptr;

  void SetUp() override {
    TreeTest::SetUp();
    savedErrors = xiEnv::errors;
    xiEnv::errors = &lineErrors;
    cls = MakeClass("opt/Stat");
    p = Method("f");
  }
  void TearDown() override {
    xiEnv::errors = savedErrors;
    nc::Nil(xiEnv::config)->SetEquation(nc::Chars("MAXOPNS_4UNROLL"), nc::Chars("1"));
    nc::Nil(xiEnv::config)->SetOption(nc::Chars("PCCONST_OFF"), false);
    TreeTest::TearDown();
  }

  // A static method int name(int a, int b) with an empty body.
  object_rec* Method(const char* name) {
    object_rec* m = MethodOf(cls.module, name, "(II)I", 0x8, {pcO::java.intType, pcO::java.intType}, pcO::java.intType);
    Enter(m);
    std::vector<object_rec*> params;
    for (object_rec* o = m->type->members; o != nullptr; o = o->next)
      if (o->name == nullptr || o->name->Text().empty()) params.push_back(o);
    if (params.size() == 2) {
      params[0]->name = nc::StrOf("a");
      params[1]->name = nc::StrOf("b");
      a = params[0];
      b = params[1];
    }
    SetBody(m, nullptr);
    return m;
  }

  // A static member in the module type's member list, as the class
  // builder keeps it.
  void Enter(object_rec* o) {
    struct_rec* mt = cls.module->type;
    for (object_rec* x = mt->members; x != nullptr; x = x->next)
      if (x == o) return;
    object_rec** at = &mt->members;
    while (*at != nullptr) at = &(*at)->next;
    *at = o;
  }

  object_rec* L(const char* name) { return Local(name, pcO::java.intType, p->type); }

  void SetStatements(node_rec* list) { Block(p)->r = list; }
  std::string Body() { return ChainText(Block(p)->r); }
  void Optimise() { pcK::const_->OptimiseUnit(cls.module); }

  std::int64_t Run(std::int64_t x, std::int64_t y) {
    TreeEval e;
    e.vars[a] = x;
    e.vars[b] = y;
    return e.Run(p->val);
  }

  std::vector<std::pair<int, int>> Messages() const { return lineErrors.lines; }
};

using Msgs = std::vector<std::pair<int, int>>;

// A body, what the optimiser makes of it and what it reports, and whether
// the evaluator can run it.
struct Case {
  const char* name;
  std::function<node_rec*(StatTest&)> build;
  const char* after;
  Msgs messages;
  bool runs = true;
};

class Statements : public StatTest, public ::testing::WithParamInterface<int> {};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"known values are substituted and dead stores go",
       [](StatTest& t) {
         object_rec* x = t.L("x");
         object_rec* y = t.L("y");
         return Chain({Set(x, Int(1), 2), Set(y, Plus(Var(x, 3), Int(1)), 3), Return(t.p, Var(y, 4))});
       },
       "[(null) (null) (return 2)]", {{314, 3}, {314, 4}}},
      {"an increment of a local becomes a pre-increment",
       [](StatTest& t) {
         object_rec* x = t.L("x");
         return Chain({Set(x, Var(t.a), 2), Set(x, Plus(Var(x), Int(1)), 3), Return(t.p, Var(x))});
       },
       "[(assign x a) (eval (binary:sb_pre_inc x 1)) (return x)]", {}},
      {"a read before any write",
       [](StatTest& t) {
         object_rec* x = t.L("x");
         return Chain({Return(t.p, Plus(Var(x, 5), Var(t.a)))});
       },
       "(return (binary:sb_plus x a))", {{304, 5}}},
      {"IF TRUE keeps the THEN part",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         return Chain({If(Bool(true), Set(r, Var(t.a), 2), Set(r, Var(t.b), 3)), Return(t.p, Var(r))});
       },
       "[(assign r a) (return r)]", {{311, 3}}},
      {"IF FALSE keeps the ELSE part; an empty dropped part is no warning",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         return Chain({If(Bool(false), nullptr, Set(r, Var(t.b), 3)), Return(t.p, Var(r))});
       },
       "[(assign r b) (return r)]", {}},
      {"the ELSE part follows a THEN part that returns",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         return Chain({If(Cmp(sb_gtr, Var(t.a), Int(0)), Return(t.p, Int(1)), Set(r, Var(t.b), 3)),
                       Return(t.p, Var(r))});
       },
       "[(if (binary:sb_gtr a 0) (node (return 1))) (assign r b) (return r)]", {}},
      {"WHILE FALSE disappears",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         node_rec* w = Loop(nd_while, 2);
         w->l = Bool(false);
         w->r = Set(r, Int(1), 3);
         return Chain({Set(r, Var(t.a)), w, Return(t.p, Var(r))});
       },
       "[(assign r a) (return r)]", {{311, 3}}},
      {"WHILE TRUE without exit is a LOOP that nothing leaves",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         node_rec* w = Loop(nd_while, 2);
         w->l = Bool(true);
         w->r = Set(r, Plus(Var(r), Int(1)), 3);
         return Chain({Set(r, Var(t.a)), w, Set(r, Int(5), 4), Return(t.p, Var(r))});
       },
       "[(assign r a) (loop (eval (binary:sb_pre_inc r 1)))]", {{310, 2}, {311, 4}}, false},
      {"a RETURN with a value after an endless loop goes without warning",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         node_rec* w = Loop(nd_while, 2);
         w->l = Bool(true);
         w->r = Set(r, Plus(Var(r), Int(1)), 3);
         return Chain({Set(r, Var(t.a)), w, Return(t.p, Var(r))});
       },
       "[(assign r a) (loop (eval (binary:sb_pre_inc r 1)))]", {{310, 2}}, false},
      {"a LOOP left by five exits stays",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         node_rec* l = Loop(nd_loop, 2);
         node_rec* chain = Exit(l, 3);
         for (int k = 3; k >= 0; --k)
           chain = If(Cmp(sb_equ, Var(t.a), Int(k)), Exit(l, 3), chain);
         l->r = Chain({Set(r, Var(t.b), 3), chain});
         return Chain({l, Return(t.p, Var(r))});
       },
       nullptr, {{312, 2}}},
      {"a CASE whose every branch returns ends the sequence",
       [](StatTest& t) {
         node_rec* c = Stmt(nd_case, 2);
         c->l = Var(t.a);
         c->r = Node(nd_caselse, pcO::java.voidType);
         node_rec* v = Node(nd_node, pcO::java.voidType);
         v->l = Node(nd_pair, pcO::java.intType);
         v->l->val = Int(1)->val;
         v->l->l = Int(2);
         v->r = Return(t.p, Int(10));
         c->r->l = v;
         c->r->r = Return(t.p, Var(t.b));
         return Chain({c, Return(t.p, Int(0))});
       },
       "(case a (caselse (node (pair 2) (return 10)) (return b)))", {}},
      {"REPEAT UNTIL TRUE runs its body once",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         node_rec* rep = Loop(nd_repeat, 2);
         rep->l = Set(r, Plus(Var(t.a), Var(t.b)), 3);
         rep->r = Bool(true);
         return Chain({rep, Return(t.p, Var(r))});
       },
       "[(assign r (binary:sb_plus a b)) (return r)]", {{312, 2}}},
      {"REPEAT UNTIL FALSE with an EXIT is a LOOP",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         node_rec* rep = Loop(nd_repeat, 2);
         rep->l = Chain({Set(r, Plus(Var(r), Int(1)), 3), If(Cmp(sb_gtr, Var(r), Var(t.a)), Exit(rep, 4), nullptr)});
         rep->r = Bool(false);
         return Chain({Set(r, Int(0)), rep, Return(t.p, Var(r))});
       },
       "[(assign r 0) (loop [(eval (binary:sb_pre_inc r 1)) (if (binary:sb_gtr r a) (node (exit)))]) (return r)]", {}},
      {"a LOOP left by its EXIT in the first sweep is unwrapped; the jump and its label go",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         node_rec* l = Loop(nd_loop, 2);
         l->r = Chain({Set(r, Var(t.a), 3), Exit(l, 4)});
         return Chain({l, Return(t.p, Var(r))});
       },
       "[(assign r a) (null) (return r)]", {{312, 2}}},
      {"a LOOP with two exits becomes jumps to a label after it",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         node_rec* l = Loop(nd_loop, 2);
         l->r = Chain({Set(r, Var(t.a), 3), If(Cmp(sb_gtr, Var(t.a), Int(0)), Exit(l, 4), Exit(l, 5))});
         return Chain({l, Return(t.p, Var(r))});
       },
       "[(assign r a) (if (binary:sb_gtr a 0) (node (goto) (goto))) (label) (return r)]",
       {{312, 2}}},
      {"FOR without trips is its start value",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         object_rec* i = t.L("i");
         return Chain({Set(r, Var(t.a)), For(i, Int(5), Int(4), 1, Set(r, Plus(Var(r), Var(i)), 3), 2),
                       Return(t.p, Plus(Var(r), Var(i)))});
       },
       "[(assign r a) (null) (return (binary:sb_plus r 5))]", {{311, 3}, {318, 2}, {314, 1}}},
      {"FOR with one trip is its body once",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         object_rec* i = t.L("i");
         return Chain({Set(r, Var(t.a)), For(i, Int(1), Int(1), 1, Set(r, Plus(Var(r), Var(i)), 3), 2),
                       Return(t.p, Plus(Var(r), Var(i)))});
       },
       "[(assign r a) (assign i 1) (eval (binary:sb_pre_inc r 1)) (eval (binary:sb_pre_inc i 1)) "
       "(return (binary:sb_plus r i))]",
       {{312, 2}, {314, 1}}},
      {"an empty FOR 1 TO 10 BY 3 ends with 13",
       [](StatTest& t) {
         object_rec* i = t.L("i");
         return Chain({For(i, Int(1), Int(10), 3, nullptr, 2), Return(t.p, Var(i))});
       },
       nullptr, {{318, 2}}},
      {"a FOR over parameters stays",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         object_rec* i = t.L("i");
         return Chain({Set(r, Int(0)), For(i, Var(t.b), Var(t.a), 1, Set(r, Plus(Var(r), Var(i)), 3), 2),
                       Return(t.p, Var(r))});
       },
       "[(assign r 0) (for i (node b a) (eval (binary:sb_pre_inc r i))) (return r)]", {}},
      {"a FOR whose body changes its bound is a WHILE",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         object_rec* i = t.L("i");
         object_rec* z = t.L("z");
         return Chain({Set(r, Int(0)), Set(z, Var(t.a)),
                       For(i, Int(0), Var(z), 1, Set(z, Binary(sb_minus, pcO::java.intType, Var(z), Int(1)), 3), 2),
                       Return(t.p, Plus(Var(z), Var(i)))});
       },
       "[(null) (assign z a) (assign i 0) (while (binary:sb_leq i z) [(eval (binary:sb_pre_dec z 1)) "
       "(eval (binary:sb_pre_inc i 1))]) (return (binary:sb_plus z i))]",
       {{335, 2}}},
      {"a constant CASE selector keeps its variant",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         node_rec* c = Stmt(nd_case, 2);
         c->l = Int(3);
         c->r = Node(nd_caselse, pcO::java.voidType);
         auto variant = [](std::initializer_list<std::pair<int, int>> ranges, node_rec* body) {
           node_rec* v = Node(nd_node, pcO::java.voidType);
           node_rec* tail = nullptr;
           for (auto [lo, hi] : ranges) {
             node_rec* pair = Node(nd_pair, pcO::java.intType);
             pair->val = Int(lo)->val;
             pair->l = Int(hi);
             if (tail == nullptr) v->l = pair;
             else tail->next = pair;
             tail = pair;
           }
           v->r = body;
           return v;
         };
         c->r->l = Chain({variant({{1, 1}}, Set(r, Int(10), 3)), variant({{2, 2}}, Set(r, Int(20), 4)),
                          variant({{5, 5}, {3, 4}}, Set(r, Var(t.a), 5))});
         c->r->r = Set(r, Int(99), 6);
         return Chain({c, Return(t.p, Var(r))});
       },
       "[(assign r a) (return r)]", {{311, 3}, {311, 4}, {311, 6}}},
      {"after REPEAT UNTIL done, done holds TRUE",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         object_rec* done = Local("done", pcO::java.booleanType, t.p->type);
         node_rec* rep = Loop(nd_repeat, 2);
         rep->l = Chain({Set(r, Plus(Var(r), Int(1)), 3), Set(done, Cmp(sb_geq, Var(r), Var(t.a)), 4)});
         rep->r = Var(done, 5);
         return Chain({Set(r, Int(0)), rep, If(Var(done, 6), Set(r, Plus(Var(r), Int(100)), 7), Set(r, Int(-1), 8)),
                       Return(t.p, Var(r))});
       },
       "[(assign r 0) (repeat [(eval (binary:sb_pre_inc r 1)) (assign done (binary:sb_geq r a))] done) "
       "(eval (binary:sb_pre_inc r 100)) (return r)]",
       {{311, 8}, {314, 6}}},
      {"a value not written in a loop stays known after it",
       [](StatTest& t) {
         object_rec* x = t.L("x");
         object_rec* i = t.L("i");
         node_rec* w = Loop(nd_while, 3);
         w->l = Cmp(sb_gtr, Var(t.a), Var(i, 3));
         w->r = Set(i, Plus(Var(i), Var(x, 4)), 4);
         return Chain({Set(x, Int(2), 1), Set(i, Int(0), 2), w, Return(t.p, Plus(Var(x, 5), Var(i)))});
       },
       "[(null) (assign i 0) (while (binary:sb_gtr a i) (eval (binary:sb_pre_inc i 2))) (return (binary:sb_plus 2 i))]",
       {{314, 4}, {314, 5}}},
      {"no value is known after FINALLY",
       [](StatTest& t) {
         object_rec* x = t.L("x");
         node_rec* f = Stmt(nd_finally, 2);
         f->l = Set(x, Int(1), 3);
         f->r = Set(x, Int(2), 4);
         return Chain({f, Return(t.p, Var(x, 5))});
       },
       "[(finally (assign x 1) (assign x 2)) (return x)]", {}, false},
      {"a constant selector of a jump table as the translator makes it",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         node_rec* l1 = Stmt(nd_label);
         node_rec* l2 = Stmt(nd_label);
         node_rec* other = Stmt(nd_label);
         node_rec* end = Stmt(nd_label);
         auto jump = [](node_rec* to, int line) {
           node_rec* g = Stmt(nd_goto, line);
           g->l = to;
           return g;
         };
         node_rec* c = Stmt(nd_case, 2);
         c->l = Int(2);
         c->r = Node(nd_caselse, pcO::java.voidType);
         node_rec* v1 = Node(nd_node, pcO::java.voidType);
         v1->l = Node(nd_pair, pcO::java.intType);
         v1->l->val = Int(1)->val;
         v1->l->l = Int(1);
         v1->r = jump(l1, 2);
         node_rec* v2 = Node(nd_node, pcO::java.voidType);
         v2->l = Node(nd_pair, pcO::java.intType);
         v2->l->val = Int(2)->val;
         v2->l->l = Int(2);
         v2->r = jump(l2, 2);
         c->r->l = Chain({v1, v2});
         c->r->r = jump(other, 2);
         return Chain({c, l1, Set(r, Var(t.a), 3), jump(end, 3), l2, Set(r, Var(t.b), 4), jump(end, 4), other,
                       Set(r, Int(3), 5), end, Return(t.p, Var(r))});
       },
       "[(null) (null) (assign r b) (null) (null) (return r)]", {{311, 2}, {311, 2}}},
      {"a constant CASE selector without match and ELSE",
       [](StatTest& t) {
         object_rec* r = t.L("r");
         node_rec* c = Stmt(nd_case, 2);
         c->l = Int(7);
         c->r = Node(nd_casedo, pcO::java.voidType);
         node_rec* v = Node(nd_node, pcO::java.voidType);
         v->l = Node(nd_pair, pcO::java.intType);
         v->l->val = Int(1)->val;
         v->l->l = Int(2);
         v->r = Set(r, Int(10), 3);
         c->r->l = v;
         return Chain({Set(r, Var(t.b)), c, Return(t.p, Var(r))});
       },
       "[(assign r b) (return r)]", {{311, 3}, {208, 2}}},
  };
  return cases;
}

TEST_P(Statements, RewriteKeepsWhatTheBodyComputes) {
  const Case& c = Cases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.name);
  SetStatements(c.build(*this));
  const std::vector<std::pair<int, int>> inputs = {{0, 0}, {3, -2}, {-4, 7}, {10, 1}};
  std::vector<std::int64_t> before;
  if (c.runs)
    for (auto [x, y] : inputs) before.push_back(Run(x, y));
  Optimise();
  EXPECT_EQ(lineErrors.errCount, 0);
  if (c.after != nullptr) {
    EXPECT_EQ(Body(), c.after);
  }
  Msgs got = Messages();
  std::sort(got.begin(), got.end());
  Msgs want = c.messages;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  if (c.runs) {
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      EXPECT_EQ(Run(inputs[k].first, inputs[k].second), before[k]) << Body();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Statements, ::testing::Range(0, static_cast<int>(Cases().size())));

TEST_F(StatTest, EmptyForClosedFormEndsAfterTheLastTrip) {
  object_rec* i = L("i");
  SetStatements(Chain({For(i, Int(1), Int(10), 3, nullptr, 2), Return(p, Var(i))}));
  Optimise();
  EXPECT_EQ(Run(0, 0), 13) << Body();
  // A negative step: 10, 7, 4, 1 and then -2.
  p = Method("g");
  object_rec* j = L("j");
  SetStatements(Chain({For(j, Int(10), Int(1), -3, nullptr, 2), Return(p, Var(j))}));
  Optimise();
  EXPECT_EQ(Run(0, 0), -2) << Body();
}

TEST_F(StatTest, ForOverAGlobalBoundBecomesWhile) {
  object_rec* g = store_test::Field(cls.module, "g", "I", 0x8, pcO::java.intType);
  object_rec* r = L("r");
  object_rec* i = L("i");
  SetStatements(Chain({Set(r, Int(0)), For(i, Int(0), Var(g), 1, Set(r, Plus(Var(r), Var(i)), 3), 2), Return(p, Var(r))}));
  Optimise();
  EXPECT_EQ(Body(),
            "[(assign r 0) (assign i 0) (while (binary:sb_leq i g) [(eval (binary:sb_pre_inc r i)) "
            "(eval (binary:sb_pre_inc i 1))]) (return r)]");
  EXPECT_EQ(Reports('w', 335), 0);
  EXPECT_EQ(Reports('n', 335), 1);
}

TEST_F(StatTest, NestedSynchronizedOnOneVariableIsFlattened) {
  object_rec* r = L("r");
  node_rec* inner = Stmt(nd_synchron, 3);
  inner->l = Var(a);
  inner->r = Set(r, Var(b), 4);
  node_rec* outer = Stmt(nd_synchron, 2);
  outer->l = Var(a);
  outer->r = inner;
  SetStatements(Chain({outer, Return(p, Var(r))}));
  Optimise();
  EXPECT_EQ(Body(), "[(synchron a [(null) (assign r b)]) (return r)]");
}

TEST_F(StatTest, SynchronizedOnAReassignedVariableStays) {
  // The inner region locks whatever the variable holds by then.
  object_rec* r = L("r");
  node_rec* inner = Stmt(nd_synchron, 3);
  inner->l = Var(a);
  inner->r = Set(r, Var(b), 4);
  node_rec* outer = Stmt(nd_synchron, 2);
  outer->l = Var(a);
  outer->r = Chain({Set(a, Var(b), 3), inner});
  SetStatements(Chain({outer, Return(p, Var(r))}));
  Optimise();
  EXPECT_EQ(Body(), "[(synchron a [(assign a b) (synchron a (assign r b))]) (return r)]");
}

TEST_F(StatTest, DeadStores) {
  object_rec* x = L("x");
  object_rec* arr = Local("arr", ArrayOf(pcO::java.intType), p->type);
  object_rec* q = Method("q");
  Block(q)->r = Return(q, Int(1));
  p = Method("f2");
  object_rec* y = L("y");
  object_rec* arr2 = Local("arr2", ArrayOf(pcO::java.intType), p->type);
  (void)x;
  (void)arr;
  node_rec* call = Node(nd_call, pcO::java.intType, 3);
  call->obj = q;
  call->r = Chain({Var(a), Var(b)});
  node_rec* element = Stmt(nd_assign, 5);
  element->l = Node(nd_index, pcO::java.intType);
  element->l->l = Node(nd_deref, arr2->type->base);
  element->l->l->l = Var(arr2);
  element->l->r = Int(0);
  element->r = Int(5);
  node_rec* check = Sproc(sp_chknull, pcO::java.voidType, {New(cls)}, 6);
  SetStatements(Chain({Set(y, Var(a), 2), Set(y, call, 3), Set(arr2, Var(b), 4), element, check, Return(p, Int(0))}));
  // arr2 takes a parameter of the wrong type here; only the shape counts.
  Optimise();
  EXPECT_EQ(Body(),
            "[(null) (eval (call [a b])) (assign arr2 b) (assign (index (deref arr2) 0) 5) (null) (return 0)]");
}

// A dead store inside an expression still yields the value it stored.
TEST_F(StatTest, DeadStoreInsideAnExpressionKeepsItsValue) {
  object_rec* x = L("x");
  object_rec* y = L("y");
  node_rec* inner = Node(nd_assign, pcO::java.intType, 2);
  inner->obj = x;
  inner->r = Var(a);
  SetStatements(Chain({Set(y, Plus(inner, Int(1)), 2), Return(p, Var(y))}));
  std::int64_t before = Run(5, 0);
  Optimise();
  EXPECT_EQ(Body(), "[(assign y (binary:sb_plus a 1)) (return y)]");
  EXPECT_EQ(Run(5, 0), before);
}

// A condition A & B whose A has effects and the value TRUE is not
// replaced by B: A's effects stay.
TEST_F(StatTest, TrueOperandWithEffectsKeepsThem) {
  object_rec* x = L("x");
  object_rec* r = L("r");
  node_rec* effect = Node(nd_assign, pcO::java.intType, 2);
  effect->obj = x;
  effect->r = Plus(Var(a), Int(5));
  node_rec* replace = Node(nd_replace, pcO::java.booleanType, 2);
  replace->l = effect;
  replace->r = Bool(true);
  node_rec* cond = Binary(sb_cand, pcO::java.booleanType, replace, Cmp(sb_gtr, Var(a), Int(0)), 2);
  SetStatements(Chain({Set(x, Int(0)), If(cond, Set(r, Int(1), 3), Set(r, Int(2), 4), 2), Return(p, Plus(Var(r), Var(x)))}));
  std::int64_t before = Run(1, 0);
  Optimise();
  EXPECT_EQ(Run(1, 0), before) << Body();
  EXPECT_EQ(before, 7);
  EXPECT_NE(Body().find("(assign x (binary:sb_plus a 5))"), std::string::npos) << Body();
}

TEST_F(StatTest, ImportsOfBodiesSuperclassAndInterfaces) {
  Library lib;
  Class other = MakeClass("opt/Other");
  Class elem = MakeClass("opt/Elem");
  Class iface = MakeClass("opt/Iface", 0x200, &lib.object);
  Class sub = MakeClass("opt/Sub", 0, &lib.object, {&iface});
  Class callee = MakeClass("opt/Callee");
  object_rec* field = store_test::Field(other.module, "count", "I", 0x8, pcO::java.intType);
  object_rec* target = MethodOf(callee.module, "g", "()I", 0x8, {}, pcO::java.intType);
  cls = sub;
  p = Method("f");
  node_rec* newArray = Sproc(sp_jnew, ArrayOf(elem.pointer), {Int(3)});
  node_rec* r = Stmt(nd_eval);
  r->l = newArray;
  // A static call as the translator makes it: a procedure designator.
  node_rec* call = Stmt(nd_call);
  call->l = Node(nd_proc, target->type);
  call->l->obj = target;
  SetStatements(Chain({Set(field, Var(a)), r, call, Return(p, Int(0))}));
  // An instance method that creates an object of another class.
  Class made = MakeClass("opt/Made");
  object_rec* h = MethodOf(sub.module, "h", "()I", 0, {}, pcO::java.intType);
  SetBody(h, nullptr);
  object_rec* keep = store_test::Field(sub.module, "keep", "Lopt/Made;", 0x8, made.pointer);
  Block(h)->r = Chain({Set(keep, Sproc(sp_jnew, made.pointer, {})), Return(h, Int(0))});
  auto* first = nc::New<usage_rec>();
  first->obj = lib.object.module;
  sub.module->type->use = first;
  Optimise();
  std::vector<std::string> marked;
  for (usage_rec* u = sub.module->type->use; u != nullptr; u = u->next)
    marked.push_back(std::string(u->obj->name->Text()) + ((u->flags & ActImport::kImportUsed) != 0 ? "+" : "-"));
  EXPECT_EQ(marked,
            (std::vector<std::string>{"java/lang/Object+", "opt/Other+", "opt/Callee+", "opt/Made+", "opt/Iface+"}));
  (void)elem;
}

TEST_F(StatTest, ArrayCreationMarksTheElementClass) {
  Class elem = MakeClass("opt/Elem");
  node_rec* e = Stmt(nd_eval);
  e->l = Sproc(sp_jnew, ArrayOf(ArrayOf(elem.pointer)), {Int(3)});
  SetStatements(Chain({e, Return(p, Int(0))}));
  auto* first = nc::New<usage_rec>();
  first->obj = elem.module;
  cls.module->type->use = first;
  // The evaluation of a fresh array has no effect: the optimiser drops it
  // unless it is off, so import marking sees the tree as written.
  nc::Nil(xiEnv::config)->SetOption(nc::Chars("PCCONST_OFF"), true);
  std::string before = Body();
  Optimise();
  EXPECT_EQ(Body(), before);
  EXPECT_NE(first->flags & ActImport::kImportUsed, 0u);
}

TEST_F(StatTest, NotGeneratedClassIsLeftAlone) {
  Class other = MakeClass("opt/Other");
  object_rec* field = store_test::Field(other.module, "count", "I", 0x8, pcO::java.intType);
  SetStatements(Chain({Set(field, Binary(sb_mul, pcO::java.intType, Int(2), Int(3))), Return(p, Int(0))}));
  cls.module->xtags |= 0x4000000;
  std::string before = Body();
  Optimise();
  EXPECT_EQ(Body(), before);
  EXPECT_EQ(cls.module->type->use, nullptr);
}

TEST_F(StatTest, BrokenTreesAreInternalFailures) {
  node_rec* w = Loop(nd_while);
  w->l = Cmp(sb_gtr, Var(a), Int(0));
  node_rec* notALoop = Stmt(nd_if);
  w->r = Exit(notALoop);
  SetStatements(Chain({w, Return(p, Int(0))}));
  EXPECT_THROW(Optimise(), nc::InternalFailure);
  p = Method("g");
  SetStatements(Chain({Int(3), Return(p, Int(0))}));
  EXPECT_THROW(Optimise(), nc::InternalFailure);
  EXPECT_EQ(pcConst::st.curClassType, nullptr);
  EXPECT_EQ(pc.table, nullptr);
}

TEST_F(StatTest, OptionsAndEquationsAsReadPerClass) {
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  struct Row {
    const char* equation;
    const char* value;
    std::int32_t pcConst::State::*field;
    std::int32_t expected;
  };
  const Row rows[] = {
      {"INLINE_EXPANSION", "0", &pcConst::State::inlineExpansion, 0},
      {"INLINELIMIT", "abc", &pcConst::State::inlineLimit, 1},
      {"INLINELIMIT", "40", &pcConst::State::inlineConstructor, 40},
      {"INLINECONSTRUCTOR", "2", &pcConst::State::inlineConstructor, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.equation) + "=" + row.value);
    config->SetEquation(nc::Chars(row.equation), nc::Chars(row.value));
    SetStatements(Return(p, Int(0)));
    Optimise();
    EXPECT_EQ(pcConst::st.*row.field, row.expected);
  }
  config->SetEquation(nc::Chars("INLINE_EXPANSION"), nc::Chars("3"));
  config->SetEquation(nc::Chars("INLINELIMIT"), nc::Chars("100"));
  config->SetEquation(nc::Chars("INLINECONSTRUCTOR"), nc::Chars("1"));
}

// TCF_STAT "1" runs the statistics before the passes, "2" after them,
// anything else never; INLINE_EXPANSION "0" keeps inlining for pass 0 only.
TEST_F(StatTest, StatisticsAndInliningPasses) {
  static std::vector<std::string> calls;
  calls.clear();
  pcConst::st.tcfStatHook = [](object_rec*) { calls.push_back(pcConst::st.running ? "after" : "before"); };
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  for (const char* when : {"1", "2", "3"}) {
    config->SetEquation(nc::Chars("TCF_STAT"), nc::Chars(when));
    SetStatements(Return(p, Int(0)));
    Optimise();
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
  pcConst::st.tcfStatHook = nullptr;
  config->SetEquation(nc::Chars("TCF_STAT"), nc::Chars(""));
  // A label that nothing uses asks for a second pass.
  config->SetOption(nc::Chars("PROCINLINE"), true);
  config->SetEquation(nc::Chars("INLINE_EXPANSION"), nc::Chars("0"));
  SetStatements(Chain({Stmt(nd_label), Return(p, Int(0))}));
  Optimise();
  EXPECT_EQ(pcConst::st.passCounter, 2);
  EXPECT_FALSE(pcConst::st.inlining);
  config->SetEquation(nc::Chars("INLINE_EXPANSION"), nc::Chars("3"));
  SetStatements(Chain({Stmt(nd_label), Return(p, Int(0))}));
  Optimise();
  EXPECT_EQ(pcConst::st.passCounter, 2);
  EXPECT_TRUE(pcConst::st.inlining);
  config->SetOption(nc::Chars("PROCINLINE"), false);
}

// Loops nested twelve deep: the sweeps stop at depth ten, and what the
// loops compute stays.
TEST_F(StatTest, DeeplyNestedLoops) {
  object_rec* r = L("r");
  node_rec* inner = Set(r, Plus(Var(r), Int(1)), 3);
  for (int k = 0; k < 12; ++k) {
    object_rec* i = L(("i" + std::to_string(k)).c_str());
    node_rec* w = Loop(nd_while, 2);
    w->l = Cmp(sb_lss, Var(i), Var(a));
    w->r = inner;
    pcMix::AppendStatement(w->r, Set(i, Plus(Var(i), Int(1))));
    inner = Set(i, Int(0));
    inner->next = w;
  }
  node_rec* body = Set(r, Int(0));
  pcMix::AppendStatement(body, inner);
  pcMix::AppendStatement(body, Return(p, Var(r)));
  SetStatements(body);
  std::int64_t before = Run(2, 0);
  Optimise();
  EXPECT_EQ(Run(2, 0), before) << Body();
  EXPECT_EQ(before, 4096);
  EXPECT_EQ(pc.loopDepth, 0);
}

// Handlers: nothing is known inside or after them, the handler depth is
// raised only while a handler is optimised; an exception region resets the
// table before its body and before its handler.
TEST_F(StatTest, HandlersForgetKnownValues) {
  object_rec* x = L("x");
  object_rec* y = L("y");
  node_rec* handler = Stmt(nd_catch, 3);
  handler->type = pcO::java.intType;  // a handler need not be of the void type
  handler->r = Chain({Set(y, Plus(Var(x, 4), Int(1)), 4)});
  node_rec* except = Stmt(nd_except, 5);
  except->l = Set(y, Var(x, 6), 6);
  except->r = Set(y, Var(x, 7), 7);
  SetStatements(Chain({Set(x, Int(1), 2), handler, Set(y, Var(x, 8), 8), Set(x, Int(2), 9), except,
                       Return(p, Plus(Var(x, 10), Var(y)))}));
  Optimise();
  EXPECT_EQ(pc.handlerDepth, 0);
  EXPECT_EQ(Body(),
            "[(assign x 1) (catch (assign y (binary:sb_plus x 1))) (assign y x) (assign x 2) "
            "(except (assign y x) (assign y x)) (return (binary:sb_plus x y))]");
  EXPECT_TRUE(Messages().empty());
}

// Random structured bodies over a few locals (assignments, IF, FOR with
// constant and variable bounds, WHILE, REPEAT and LOOP with EXIT, each loop
// with a counter of its own) compute the same before and after the
// optimiser, with and without unrolling.
class RandomBodies {
public:
  RandomBodies(StatTest& t, std::uint32_t seed) : t_(t), state_(seed) {
    for (int k = 0; k < 4; ++k) data_.push_back(t.L(("v" + std::to_string(k)).c_str()));
  }

  node_rec* Body() {
    node_rec* list = nullptr;
    for (object_rec* v : data_) pcMix::AppendStatement(list, Set(v, Int(Pick(5))));
    pcMix::AppendStatement(list, Statements(4, 3));
    node_rec* sum = Var(data_[0]);
    for (std::size_t k = 1; k < data_.size(); ++k) sum = Plus(sum, Var(data_[k]));
    pcMix::AppendStatement(list, Return(t_.p, sum));
    return list;
  }

private:
  StatTest& t_;
  std::uint32_t state_;
  std::vector<object_rec*> data_;
  int counters_ = 0;

  int Pick(int n) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) % static_cast<std::uint32_t>(n));
  }

  object_rec* Counter() { return t_.L(("c" + std::to_string(counters_++)).c_str()); }

  node_rec* Expr(int depth) {
    switch (depth <= 0 ? Pick(3) : Pick(6)) {
      case 0: return Int(Pick(7) - 2);
      case 1: return Var(data_[static_cast<std::size_t>(Pick(4))]);
      case 2: return Var(Pick(2) == 0 ? t_.a : t_.b);
      case 3: return Plus(Expr(depth - 1), Expr(depth - 1));
      case 4: return Binary(sb_minus, pcO::java.intType, Expr(depth - 1), Expr(depth - 1));
      default: return Binary(sb_mul, pcO::java.intType, Expr(depth - 1), Int(Pick(3)));
    }
  }

  node_rec* Cond() {
    if (Pick(6) == 0) return Bool(Pick(2) == 0);
    static const std::uint8_t ops[] = {sb_lss, sb_leq, sb_gtr, sb_geq, sb_equ, sb_neq};
    return Cmp(ops[Pick(6)], Expr(1), Expr(1));
  }

  // c := 0 before a loop; c := c + 1 and the test of c against k inside.
  node_rec* Count(object_rec* c) { return Set(c, Plus(Var(c), Int(1))); }

  node_rec* Statement(int depth) {
    int kind = depth <= 0 ? 0 : Pick(10);
    switch (kind) {
      case 1:
        return If(Cond(), Statements(depth - 1, 2), Pick(2) == 0 ? nullptr : Statements(depth - 1, 2));
      case 2: {
        object_rec* i = Counter();
        node_rec* from = Pick(2) == 0 ? Int(Pick(5) - 1) : Var(t_.a);
        node_rec* to = Pick(2) == 0 ? Int(Pick(6)) : Var(t_.b);
        int step = Pick(4) == 0 ? -(1 + Pick(2)) : 1 + Pick(2);
        return For(i, from, to, step, Pick(5) == 0 ? nullptr : Statements(depth - 1, 2));
      }
      case 3: {
        object_rec* c = Counter();
        node_rec* w = Loop(nd_while);
        w->l = Cmp(sb_lss, Var(c), Int(Pick(4)));
        w->r = Statements(depth - 1, 2);
        pcMix::AppendStatement(w->r, Count(c));
        node_rec* init = Set(c, Int(0));
        init->next = w;
        return init;
      }
      case 4: {
        object_rec* c = Counter();
        node_rec* rep = Loop(nd_repeat);
        rep->l = Statements(depth - 1, 2);
        pcMix::AppendStatement(rep->l, Count(c));
        rep->r = Pick(5) == 0 ? Bool(true) : Cmp(sb_geq, Var(c), Int(1 + Pick(3)));
        node_rec* init = Set(c, Int(0));
        init->next = rep;
        return init;
      }
      case 5: {
        object_rec* c = Counter();
        node_rec* l = Loop(nd_loop);
        l->r = Statements(depth - 1, 2);
        pcMix::AppendStatement(l->r, If(Cmp(sb_geq, Var(c), Int(Pick(3))), Exit(l), nullptr));
        pcMix::AppendStatement(l->r, Count(c));
        node_rec* init = Set(c, Int(0));
        init->next = l;
        return init;
      }
      case 6:
        // An early return.
        return If(Cond(), Return(t_.p, Expr(1)), nullptr);
      case 7: {
        // A forward jump over statements to a label after them.
        node_rec* label = Stmt(nd_label);
        node_rec* jump = Stmt(nd_goto);
        jump->l = label;
        node_rec* list = If(Cond(), jump, nullptr);
        pcMix::AppendStatement(list, Statements(depth - 1, 2));
        pcMix::AppendStatement(list, label);
        return list;
      }
      case 8: {
        // A CASE with an ELSE part, as Java's switch becomes one.
        node_rec* c = Stmt(nd_case);
        c->l = Pick(3) == 0 ? Int(Pick(5)) : Expr(1);
        c->r = Node(nd_caselse, pcO::java.voidType);
        int low = Pick(3) - 1;
        node_rec* variants = nullptr;
        for (int n = 1 + Pick(3); n > 0; --n) {
          node_rec* v = Node(nd_node, pcO::java.voidType);
          v->l = Node(nd_pair, pcO::java.intType);
          int high = low + Pick(2);
          v->l->val = Int(low)->val;
          v->l->l = Int(high);
          low = high + 1;
          v->r = Statements(depth - 1, 2);
          pcMix::AppendStatement(variants, v);
        }
        c->r->l = variants;
        c->r->r = Pick(2) == 0 ? nullptr : Statements(depth - 1, 2);
        return c;
      }
      default:
        return Set(data_[static_cast<std::size_t>(Pick(4))], Expr(2));
    }
  }

  node_rec* Statements(int depth, int most) {
    node_rec* list = nullptr;
    int n = 1 + Pick(most);
    for (int k = 0; k < n; ++k) pcMix::AppendStatement(list, Statement(depth));
    return list;
  }
};

TEST_F(StatTest, RandomBodiesComputeTheSame) {
  const std::vector<std::pair<int, int>> inputs = {{0, 0}, {1, 3}, {-2, 4}, {3, -1}};
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    nc::Nil(xiEnv::config)->SetEquation(nc::Chars("MAXOPNS_4UNROLL"), nc::Chars(seed % 2 == 0 ? "40" : "1"));
    cls = MakeClass(("opt/Random" + std::to_string(seed)).c_str());
    p = Method("f");
    RandomBodies gen(*this, seed);
    SetStatements(gen.Body());
    std::vector<std::int64_t> before;
    for (auto [x, y] : inputs) before.push_back(Run(x, y));
    std::string text = Body();
    Optimise();
    ASSERT_EQ(lineErrors.errCount, 0) << text;
    for (std::size_t k = 0; k < inputs.size(); ++k)
      ASSERT_EQ(Run(inputs[k].first, inputs[k].second), before[k]) << text << "\n" << Body();
  }
}

// Found by the random bodies: the unrolled form of a loop with constant
// bounds starts from what was known before the loop (v0 is 2 in the first
// trip, 4 after it); a FOR that never runs but holds a label stays a loop.
TEST_F(StatTest, UnrolledConstantLoopStartsFromTheStateBeforeIt) {
  nc::Nil(xiEnv::config)->SetEquation(nc::Chars("MAXOPNS_4UNROLL"), nc::Chars("40"));
  object_rec* v0 = L("v0");
  object_rec* c = L("c");
  node_rec* body = Chain({If(Cmp(sb_leq, Var(v0), Var(a)), Return(p, Binary(sb_minus, pcO::java.intType, Int(-2), Var(a))), nullptr),
                          Set(v0, Int(4))});
  SetStatements(Chain({Set(v0, Int(2)), For(c, Int(-1), Int(3), 2, body), Return(p, Var(v0))}));
  std::int64_t before = Run(3, 0);
  Optimise();
  EXPECT_EQ(Run(3, 0), before) << Body();
  EXPECT_EQ(before, -5);
  EXPECT_EQ(Run(0, 0), 4);

  p = Method("g");
  object_rec* v = L("v");
  object_rec* i = L("i");
  node_rec* label = Stmt(nd_label);
  node_rec* jump = Stmt(nd_goto);
  jump->l = label;
  SetStatements(Chain({Set(v, Int(1)), For(i, Int(3), Int(0), 2, Chain({label, Set(v, Int(7))})), Return(p, Var(v))}));
  Optimise();
  EXPECT_EQ(Run(0, 0), 1) << Body();
  (void)jump;
}

// A body given as its block alone: a return names the body itself.
TEST_F(StatTest, BodyThatIsItsBlock) {
  object_rec* r = L("r");
  node_rec* block = Stmt(nd_block);
  block->obj = p;
  node_rec* ret = Stmt(nd_return, 3);
  ret->l = Var(r);
  ret->r = block;
  block->r = Chain({Set(r, Var(a), 2), ret, Set(r, Int(1), 4)});
  p->val = block;
  Optimise();
  EXPECT_EQ(ChainText(block->r), "[(assign r a) (return r)]");
  EXPECT_EQ(Messages(), (Msgs{{311, 4}}));
}

TEST_F(StatTest, PcconstOffChangesNoTree) {
  object_rec* r = L("r");
  SetStatements(Chain({If(Bool(true), Set(r, Int(1)), Set(r, Int(2))), Return(p, Var(r))}));
  nc::Nil(xiEnv::config)->SetOption(nc::Chars("PCCONST_OFF"), true);
  std::string before = Body();
  Optimise();
  EXPECT_EQ(Body(), before);
  EXPECT_TRUE(lineErrors.lines.empty());
}

// Counting loops unrolled by two (the equation raised so that their bodies
// qualify) compute what the JVM computes for the same loops: constant and
// variable start values and bounds, negative steps, bounds near the int
// limits, no trip and one trip.
TEST_F(StatTest, UnrolledLoopsComputeWhatTheJvmComputes) {
  std::string path = NC_TREEOPT_LOOPS;
  NC_NEED(!path.empty(), "no JVM results (javac/java missing at build time)");
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << path;
  nc::Nil(xiEnv::config)->SetEquation(nc::Chars("MAXOPNS_4UNROLL"), nc::Chars("40"));
  int rows = 0;
  int unrolled = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::int64_t start, bound, step, r, i;
    fields >> start >> bound >> step >> r >> i;
    ++rows;
    for (int variant = 0; variant < 4; ++variant) {
      SCOPED_TRACE(line + " variant " + std::to_string(variant));
      lineErrors.log.clear();
      p = Method(("f" + std::to_string(rows) + "_" + std::to_string(variant)).c_str());
      object_rec* rv = L("r");
      object_rec* iv = L("i");
      node_rec* body = Set(rv, Plus(Binary(sb_mul, pcO::java.intType, Var(rv), Int(31)), Var(iv)), 3);
      node_rec* from = (variant & 1) != 0 ? Var(a) : Int(static_cast<std::int32_t>(start));
      node_rec* to = (variant & 2) != 0 ? Var(b) : Int(static_cast<std::int32_t>(bound));
      SetStatements(Chain({Set(rv, Int(7)), For(iv, from, to, static_cast<std::int32_t>(step), body, 2),
                           Return(p, Binary(sb_xor, pcO::java.intType, Var(rv), Var(iv)))}));
      Optimise();
      unrolled += Reports('n', 332);
      EXPECT_EQ(Run(start, bound), static_cast<std::int32_t>(r ^ i)) << Body();
    }
  }
  EXPECT_GE(rows, 16);
  EXPECT_GT(unrolled, 40);
}

TEST_F(StatTest, UnrolledLoopShape) {
  nc::Nil(xiEnv::config)->SetEquation(nc::Chars("MAXOPNS_4UNROLL"), nc::Chars("40"));
  object_rec* r = L("r");
  object_rec* i = L("i");
  SetStatements(Chain({Set(r, Int(0)), For(i, Int(1), Var(b), 1, Set(r, Plus(Var(r), Var(i)), 3), 2), Return(p, Var(r))}));
  Optimise();
  std::string body = Body();
  // IF (i := 1) + 1 <= (top := b) THEN FOR i := 1 TO top - 1 BY 2 DO ... END END;
  // IF i <= top THEN ...; INC(i) END
  EXPECT_EQ(body.rfind("[(assign r 0) (if (binary:sb_leq (binary:sb_plus (assign i 1) 1) (assign forTopVal_#", 0), 0u) << body;
  EXPECT_NE(body.find("(for i (node 1 (binary:sb_minus forTopVal_#"), std::string::npos) << body;
  EXPECT_NE(body.find("(if (binary:sb_leq i forTopVal_#"), std::string::npos) << body;
  EXPECT_NE(body.find("(eval (binary:sb_pre_inc r (binary:sb_plus i 1)))"), std::string::npos) << body;
  EXPECT_EQ(Reports('n', 332), 1);
  // The unrolled loop is never unrolled again.
  Optimise();
  EXPECT_EQ(Reports('n', 332), 1);
  // With the default budget nothing is unrolled.
  nc::Nil(xiEnv::config)->SetEquation(nc::Chars("MAXOPNS_4UNROLL"), nc::Chars("1"));
  p = Method("g");
  object_rec* j = L("j");
  object_rec* q = L("q");
  SetStatements(Chain({Set(q, Int(0)), For(j, Int(1), Var(b), 1, Set(q, Plus(Var(q), Var(j)), 3), 2), Return(p, Var(q))}));
  Optimise();
  EXPECT_EQ(Reports('n', 332), 1);
}

}  // namespace
}  // namespace treeopt_test
