// Calls in the tree optimiser over hand-built method bodies of the shapes
// the translator makes: tail-call elimination, inlining, the inlining
// decision, static binding and loop versioning.  Each body is run by the
// tree evaluator before and after OptimiseUnit with the same results (or
// the same exception); an unchecked access out of range is a failure.
#include <functional>
#include <set>

#include "natcomp/treeopt/pcLoopVers.h"
#include "natcomp/util/JFormOut.h"
#include "natcomp/treeopt/tests/TreeEval.h"
#include "natcomp/treeopt/tests/Treeopt_support.h"

namespace treeopt_test {
namespace {

using pcConst::kNoteInlined;
using pcConst::kNoteTailCall;
using pcConst::kNoteVersioned;

class LineErrors : public model_test::RecordingErrors {
public:
  std::vector<std::pair<int, int>> lines;  // number, line
  std::vector<std::string> firstArgs;      // each message's first argument as text
  void Message(const xiEnv::TPOS& pos, char kind, std::span<const char> text, const nc::Args& args) override {
    RecordingErrors::Message(pos, kind, text, args);
    lines.push_back({log.back().number, pos.line});
    std::string first;
    if (args.size() != 0)
      JFormOut::FormatToWriter(
          [&first](std::span<const char> chars, std::int32_t n) { first.append(chars.data(), static_cast<std::size_t>(n)); },
          nc::Chars("%s"), '\n', args);
    firstArgs.push_back(first);
  }
};

node_rec* Stmt(std::uint8_t mode, int line = 1) { return Node(mode, pcO::java.voidType, line); }

node_rec* Set(object_rec* v, node_rec* value, int line = 1) {
  node_rec* a = Stmt(nd_assign, line);
  a->obj = v;
  a->r = value;
  return a;
}

node_rec* SetAt(node_rec* target, node_rec* value, int line = 1) {
  node_rec* a = Stmt(nd_assign, line);
  a->l = target;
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

node_rec* Op(std::uint8_t sub, node_rec* a, node_rec* b) { return Binary(sub, pcO::java.intType, a, b); }
node_rec* Cmp(std::uint8_t op, node_rec* a, node_rec* b) { return Binary(op, pcO::java.booleanType, a, b); }

// a[i] of an int[] expression, with the index check.
node_rec* At(node_rec* array, node_rec* index, int line = 1) {
  node_rec* d = Node(nd_deref, array->type->base, line);
  d->l = array;
  d->nflags |= 2;
  node_rec* x = Node(nd_index, pcO::java.intType, line);
  x->l = d;
  x->r = index;
  x->nflags |= 2;
  return x;
}

node_rec* NewInts(node_rec* length) { return Sproc(sp_jnew, ArrayOf(pcO::java.intType), {length}); }

node_rec* Call(object_rec* p, std::initializer_list<node_rec*> args, int line = 1) {
  node_rec* c = Node(nd_call, p->type->base, line);
  c->obj = p;
  node_rec* tail = nullptr;
  for (node_rec* a : args) {
    if (tail == nullptr) c->r = a;
    else tail->next = a;
    tail = a;
  }
  return c;
}

node_rec* Throw(int line = 1) {
  node_rec* t = Stmt(nd_throw, line);
  t->r = Int(0);
  return t;
}

class CallTest : public TreeTest {
public:
  Class cls{};
  LineErrors lineErrors;
  xiEnv::ErrorsDesc* savedErrors = nullptr;
  std::vector<const char*> options;

  void SetUp() override {
    TreeTest::SetUp();
    pcLoopVers::Init();
    pcConst::st.loopVersHook = pcLoopVers::LoopVersioning;
    savedErrors = xiEnv::errors;
    xiEnv::errors = &lineErrors;
    cls = MakeClass("opt/Calls");
  }
  void TearDown() override {
    // The other tests of the statement level run without loop versioning.
    pcConst::st.loopVersHook = nullptr;
    xiEnv::errors = savedErrors;
    for (const char* o : options) nc::Nil(xiEnv::config)->SetOption(nc::Chars(o), false);
    TreeTest::TearDown();
  }
  void On(const char* option) {
    nc::Nil(xiEnv::config)->SetOption(nc::Chars(option), true);
    options.push_back(option);
  }

  // A static method; its parameters named as given.
  object_rec* Static(const char* name, std::vector<struct_rec*> params, struct_rec* result,
                     std::initializer_list<const char*> names, std::vector<object_rec*>& out) {
    object_rec* m = MethodOf(cls.module, name, "(II)I", 0x8, params, result);
    object_rec** at = &cls.module->type->members;
    while (*at != nullptr && *at != m) at = &(*at)->next;
    if (*at == nullptr) *at = m;
    out.clear();
    auto n = names.begin();
    for (object_rec* o = pcMix::NextObject(m->type->members); o != nullptr; o = o->next) {
      if (n != names.end()) o->name = nc::StrOf(*n++);
      out.push_back(o);
    }
    SetBody(m, nullptr);
    return m;
  }
  object_rec* IntMethod(const char* name, std::initializer_list<const char*> names, std::vector<object_rec*>& out) {
    std::vector<struct_rec*> params(names.size(), pcO::java.intType);
    return Static(name, params, pcO::java.intType, names, out);
  }

  void Optimise() { pcK::const_->OptimiseUnit(cls.module); }

  // The result of a call with the arguments, or the exception's name.
  static std::string Run(object_rec* p, std::vector<std::int64_t> args, std::int64_t* depth = nullptr) {
    TreeEval e;
    try {
      std::string r = std::to_string(e.Call(p, args));
      if (depth != nullptr) *depth = e.maxDepth;
      return r;
    } catch (const Thrown& t) {
      return std::string("threw ") + t.what();
    }
  }

  // The locals of p whose names begin with the prefix.
  static int LocalsNamed(object_rec* p, const std::string& prefix) {
    int n = 0;
    for (object_rec* o = p->type->locals; o != nullptr; o = o->next)
      n += o->name != nullptr && std::string(o->name->Text()).rfind(prefix, 0) == 0;
    return n;
  }

  int Count(int number) const {
    int n = 0;
    for (auto& [k, line] : lineErrors.lines) n += k == number;
    return n;
  }
  bool Reported(int number, int line) const {
    for (auto& [k, l] : lineErrors.lines)
      if (k == number && l == line) return true;
    return false;
  }
};

// ---------------------------------------------------------------------------
// Tail calls

// g(a, b): IF a <= 0 THEN RETURN b END; RETURN g(b, a - 1): the swap goes
// through a temporary, the call becomes parallel assignments and a jump.
TEST_F(CallTest, TailCallWithSwappedParameters) {
  std::vector<object_rec*> ps;
  object_rec* g = IntMethod("g", {"a", "b"}, ps);
  Block(g)->r = Chain({If(Cmp(sb_leq, Var(ps[0]), Int(0)), Return(g, Var(ps[1])), nullptr, 2),
                       Return(g, Call(g, {Var(ps[1]), Op(sb_minus, Var(ps[0]), Int(1))}, 3))});
  std::vector<std::string> before;
  for (auto [x, y] : {std::pair{3, 5}, {0, 7}, {6, 1}}) before.push_back(Run(g, {x, y}));
  Optimise();
  EXPECT_TRUE(Reported(kNoteTailCall, 3));
  const std::string body = ChainText(Block(g)->r);
  EXPECT_NE(body.find("(assign &&"), std::string::npos) << body;  // a goes through a temporary
  EXPECT_NE(body.find("(assign b (binary:sb_minus a 1))"), std::string::npos) << body;
  EXPECT_NE(body.find("(goto)"), std::string::npos) << body;
  EXPECT_EQ(body.find("(call"), std::string::npos) << body;
  int i = 0;
  for (auto [x, y] : {std::pair{3, 5}, {0, 7}, {6, 1}}) {
    std::int64_t depth = 0;
    EXPECT_EQ(Run(g, {x, y}, &depth), before[static_cast<std::size_t>(i++)]);
    EXPECT_EQ(depth, 1);
  }
}

// h(n, acc) recursing a million times runs in one activation after the
// elimination.
TEST_F(CallTest, DeepRecursionBecomesALoop) {
  std::vector<object_rec*> ps;
  object_rec* h = IntMethod("h", {"n", "acc"}, ps);
  Block(h)->r = Chain({If(Cmp(sb_equ, Var(ps[0]), Int(0)), Return(h, Var(ps[1])), nullptr, 2),
                       Return(h, Call(h, {Op(sb_minus, Var(ps[0]), Int(1)), Op(sb_plus, Var(ps[1]), Int(2))}, 3))});
  Optimise();
  std::int64_t depth = 0;
  EXPECT_EQ(Run(h, {1000000, 0}, &depth), "2000000");
  EXPECT_EQ(depth, 1);
}

// k(a, b): ... RETURN k(a, a := b - 1): the first argument passes a
// unchanged, but the second assigns a; Java binds the old a.
TEST_F(CallTest, TailCallArgumentThatAssignsAParameterPassedEarlier) {
  std::vector<object_rec*> ps;
  object_rec* k = IntMethod("k", {"a", "b"}, ps);
  node_rec* assignA = Node(nd_assign, pcO::java.intType, 3);
  assignA->obj = ps[0];
  assignA->r = Op(sb_minus, Var(ps[1]), Int(1));
  Block(k)->r = Chain({If(Cmp(sb_equ, Var(ps[1]), Int(0)), Return(k, Var(ps[0])), nullptr, 2),
                       Return(k, Call(k, {Var(ps[0]), assignA}, 3))});
  ASSERT_EQ(Run(k, {7, 3}), "7");
  Optimise();
  EXPECT_TRUE(Reported(kNoteTailCall, 3));
  EXPECT_EQ(Run(k, {7, 3}), "7") << ChainText(Block(k)->r);
}

// More than 100 parameters needing a temporary: the call stays.
TEST_F(CallTest, TailCallNeedingMoreThanAHundredTemporariesStays) {
  std::vector<object_rec*> ps;
  std::vector<struct_rec*> types(102, pcO::java.intType);
  std::vector<const char*> names;
  object_rec* r = Static("r", types, pcO::java.intType, {}, ps);
  // r(p0 .. p101): each parameter takes its predecessor, which the next
  // assignment reads: all but the last need a temporary.
  node_rec* call = Call(r, {}, 3);
  node_rec* tail = nullptr;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    node_rec* a = Var(ps[(i + ps.size() - 1) % ps.size()]);
    if (tail == nullptr) call->r = a;
    else tail->next = a;
    tail = a;
  }
  Block(r)->r = Chain({If(Cmp(sb_equ, Var(ps[0]), Int(0)), Return(r, Var(ps[1])), nullptr, 2), Return(r, call)});
  Optimise();
  EXPECT_EQ(Count(kNoteTailCall), 0);
  EXPECT_NE(ChainText(Block(r)->r).find("(call"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Inlining

TEST_F(CallTest, InlinedCallsGetTheirOwnTemporaries) {
  On("PROCINLINE");
  std::vector<object_rec*> ps, qs;
  object_rec* sq = IntMethod("sq", {"x"}, ps);
  object_rec* t = Local("t", pcO::java.intType, sq->type);
  Block(sq)->r = Chain({Set(t, Op(sb_mul, Var(ps[0]), Var(ps[0]))), Return(sq, Var(t))});
  object_rec* f = IntMethod("f", {"a", "b"}, qs);
  Block(f)->r = Return(f, Op(sb_plus, Call(sq, {Var(qs[0])}, 4), Call(sq, {Op(sb_plus, Var(qs[1]), Int(1))}, 5)));
  const std::string before = Run(f, {3, 4});
  Optimise();
  EXPECT_TRUE(Reported(kNoteInlined, 4));
  EXPECT_TRUE(Reported(kNoteInlined, 5));
  std::vector<std::string> names;
  for (object_rec* o = f->type->locals; o != nullptr; o = o->next) names.push_back(std::string(o->name->Text()));
  auto has = [&](const std::string& prefix) {
    return static_cast<int>(std::count_if(names.begin(), names.end(), [&](auto& n) { return n.rfind(prefix, 0) == 0; }));
  };
  EXPECT_EQ(has("retVal_sq_#"), 2);
  EXPECT_EQ(has("t_#"), 2);
  EXPECT_EQ(has("x_#"), 2);
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  EXPECT_EQ(ChainText(Block(f)->r).find("(call"), std::string::npos) << ChainText(Block(f)->r);
  EXPECT_EQ(Run(f, {3, 4}), before);
  EXPECT_EQ(before, "34");
}

// A callee of another class whose body is at hand: note 331 with its
// external name, the call expanded as in its own class.
TEST_F(CallTest, InlinedFromAnotherClass) {
  On("PROCINLINE");
  Class other = MakeClass("opt/Other");
  object_rec* twice = MethodOf(other.module, "twice", "(I)I", 0x8, {pcO::java.intType}, pcO::java.intType);
  SetBody(twice, nullptr);
  object_rec* x = pcMix::NextObject(twice->type->members);
  Block(twice)->r = Return(twice, Op(sb_plus, Var(x), Var(x)));
  std::vector<object_rec*> qs;
  object_rec* f = IntMethod("f", {"a", "b"}, qs);
  Block(f)->r = Return(f, Op(sb_minus, Call(twice, {Var(qs[0])}, 8), Var(qs[1])));
  ASSERT_EQ(Run(f, {5, 3}), "7");
  Optimise();
  EXPECT_TRUE(Reported(pcConst::kNoteInlinedOther, 8));
  EXPECT_FALSE(Reported(kNoteInlined, 8));
  for (std::size_t i = 0; i < lineErrors.lines.size(); ++i) {
    if (lineErrors.lines[i].first == pcConst::kNoteInlinedOther) {
      EXPECT_EQ(lineErrors.firstArgs[i].rfind("opt/Other.twice(I)", 0), 0u) << lineErrors.firstArgs[i];
    }
  }
  EXPECT_EQ(ChainText(Block(f)->r).find("(call"), std::string::npos) << ChainText(Block(f)->r);
  EXPECT_EQ(Run(f, {5, 3}), "7");
}

// A callee whose every path throws: the call's value is a constant never
// read; the caller throws after the same effects.
TEST_F(CallTest, CalleeThatOnlyThrows) {
  On("PROCINLINE");
  std::vector<object_rec*> ps, qs;
  object_rec* fail = IntMethod("fail", {"x"}, ps);
  Block(fail)->r = Throw(2);
  object_rec* f = IntMethod("f", {"a", "b"}, qs);
  Block(f)->r = Return(f, Op(sb_plus, Var(qs[0]), Call(fail, {Var(qs[1])}, 4)));
  EXPECT_EQ(Run(f, {1, 2}), "threw thrown");
  Optimise();
  EXPECT_TRUE(Reported(kNoteInlined, 4));
  const std::string body = ChainText(Block(f)->r);
  EXPECT_NE(body.find("(replace (block"), std::string::npos) << body;
  EXPECT_EQ(Run(f, {1, 2}), "threw thrown");
}

// diff(x, y) = x[0] - y[0] called as diff(p, p := q): the never-assigned
// reference parameter x may not stand for p, which the second argument
// assigns.
TEST_F(CallTest, ArgumentThatAssignsAVariablePassedEarlier) {
  On("PROCINLINE");
  struct_rec* ints = ArrayOf(pcO::java.intType);
  std::vector<object_rec*> ps, qs;
  object_rec* diff = Static("diff", {ints, ints}, pcO::java.intType, {"x", "y"}, ps);
  Block(diff)->r = Return(diff, Op(sb_minus, At(Var(ps[0]), Int(0)), At(Var(ps[1]), Int(0))));
  object_rec* f = IntMethod("f", {"a", "b"}, qs);
  object_rec* p = Local("p", ints, f->type);
  object_rec* q = Local("q", ints, f->type);
  node_rec* assign = Node(nd_assign, ints, 6);
  assign->obj = p;
  assign->r = Var(q);
  Block(f)->r = Chain({Set(p, NewInts(Int(1))), SetAt(At(Var(p), Int(0)), Var(qs[0])), Set(q, NewInts(Int(1))),
                       SetAt(At(Var(q), Int(0)), Var(qs[1])), Return(f, Call(diff, {Var(p), assign}, 6))});
  ASSERT_EQ(Run(f, {9, 4}), "5");
  Optimise();
  EXPECT_TRUE(Reported(kNoteInlined, 6));
  EXPECT_EQ(Run(f, {9, 4}), "5") << ChainText(Block(f)->r);
}

// self(o) returns its receiver: p.self(p := q).v is the old p's field.
TEST_F(CallTest, ReceiverReturnedAfterAnArgumentAssignedIt) {
  On("PROCINLINE");
  object_rec* self = MethodOf(cls.module, "self", "(Lopt/Calls;)Lopt/Calls;", 0, {cls.pointer}, cls.pointer);
  SetBody(self, nullptr);
  object_rec* me = pcMix::NextObject(self->type->members);
  Block(self)->r = Return(self, Var(me));
  std::vector<object_rec*> qs;
  object_rec* f = IntMethod("f", {"a", "b"}, qs);
  object_rec* v = store_test::Obj(ob_field, "v");
  v->type = pcO::java.intType;
  auto field = [&](object_rec* o) {
    node_rec* d = Node(nd_deref, cls.record);
    d->l = Var(o);
    d->nflags |= 2;
    node_rec* x = Node(nd_field, pcO::java.intType);
    x->obj = v;
    x->l = d;
    return x;
  };
  object_rec* p = Local("p", cls.pointer, f->type);
  object_rec* q = Local("q", cls.pointer, f->type);
  node_rec* assign = Node(nd_assign, cls.pointer, 7);
  assign->obj = p;
  assign->r = Var(q);
  node_rec* call = Call(self, {Var(p), assign}, 7);
  node_rec* result = Node(nd_deref, cls.record, 7);
  result->l = call;
  node_rec* read = Node(nd_field, pcO::java.intType, 7);
  read->obj = v;
  read->l = result;
  Block(f)->r = Chain({Set(p, New(cls)), SetAt(field(p), Var(qs[0])), Set(q, New(cls)), SetAt(field(q), Var(qs[1])),
                       Return(f, read)});
  ASSERT_EQ(Run(f, {9, 4}), "9");
  Optimise();
  EXPECT_TRUE(Reported(kNoteInlined, 7));
  // p cannot stand for the receiver: the call's value is a temporary.
  EXPECT_EQ(LocalsNamed(f, "newThis_self_#"), 1);
  EXPECT_EQ(Run(f, {9, 4}), "9") << ChainText(Block(f)->r);
}

// p.get(fail()) with a null p, inlined: java evaluates the argument (which
// throws its own exception) before the call throws for the receiver, so
// the receiver's null check follows the copies of the other arguments.
TEST_F(CallTest, InlinedReceiverCheckedAfterTheArguments) {
  On("PROCINLINE");
  object_rec* get = MethodOf(cls.module, "get", "(I)I", 0, {cls.pointer, pcO::java.intType}, pcO::java.intType);
  SetBody(get, nullptr);
  object_rec* value = pcMix::NextObject(get->type->members)->next;
  Block(get)->r = Return(get, Var(value));
  std::vector<object_rec*> ps, qs;
  object_rec* fail = IntMethod("fail", {"x"}, ps);
  Block(fail)->r = Throw(2);
  object_rec* f = IntMethod("f", {"a", "b"}, qs);
  object_rec* p = Local("p", cls.pointer, f->type);
  node_rec* receiver = Var(p);
  receiver->nflags |= 2 | 0x2000;  // the receiver, checked for null
  Block(f)->r = Chain({Set(p, Null()), Return(f, Call(get, {receiver, Call(fail, {Var(qs[0])}, 5)}, 5))});
  ASSERT_EQ(Run(f, {1, 2}), "threw thrown");
  Optimise();
  EXPECT_TRUE(Reported(kNoteInlined, 5));
  EXPECT_EQ(Run(f, {1, 2}), "threw thrown") << ChainText(Block(f)->r);
}

// sq(b) as a statement: its value goes to a temporary nobody reads.
TEST_F(CallTest, ValueNotUsedGoesToAFakeResult) {
  On("PROCINLINE");
  std::vector<object_rec*> ps, qs;
  object_rec* sq = IntMethod("sq", {"x"}, ps);
  Block(sq)->r = Return(sq, Op(sb_mul, Var(ps[0]), Var(ps[0])));
  object_rec* f = IntMethod("f", {"a", "b"}, qs);
  node_rec* call = Call(sq, {Var(qs[1])}, 3);
  call->type = pcO::java.voidType;
  Block(f)->r = Chain({call, Return(f, Var(qs[0]))});
  Optimise();
  EXPECT_TRUE(Reported(kNoteInlined, 3));
  EXPECT_EQ(LocalsNamed(f, "fakeRetVal_sq_#"), 1);
  EXPECT_EQ(ChainText(Block(f)->r).find("(call"), std::string::npos) << ChainText(Block(f)->r);
  EXPECT_EQ(Run(f, {6, 2}), "6");
}

// ---------------------------------------------------------------------------
// Static binding of virtual calls

// receiver.method() dispatched at run time.
node_rec* Virtual(object_rec* method, node_rec* receiver, int line = 1) {
  node_rec* n = Call(method, {}, line);
  n->obj = nullptr;
  n->l = Node(nd_method, method->type, line);
  n->l->obj = method;
  n->l->l = receiver;
  return n;
}

// The first call node of a statement list, NIL when there is none.
node_rec* FirstCall(node_rec* list) {
  node_rec* found = nullptr;
  pcMix::AllNodesSatisfy(list, [&found](node_rec* n) {
    if (n->mode == nd_call && found == nullptr) found = n;
    return true;
  });
  return found;
}

// One method per case in a class of its own: the call bound or not, note
// 336 or not, the bound receiver's null check, and the passes over the
// class (a call left unbound in pass 0 asks for one more pass, and only
// then).
TEST_F(CallTest, StaticBindingCases) {
  Library lib;
  object_rec* hash = MethodOf(lib.object.module, "hashCode", "()I", 0x100, {}, pcO::java.intType);
  Class base = MakeClass("opt/Base", 0, &lib.object);
  Class heir = MakeClass("opt/Heir", 0, &base);
  Class last = MakeClass("opt/Last", 0x10, &lib.object);
  object_rec* baseGet = MethodOf(base.module, "get", "()I", 0, {}, pcO::java.intType);
  object_rec* heirGet = MethodOf(heir.module, "get", "()I", 0, {}, pcO::java.intType);
  object_rec* lastGet = MethodOf(last.module, "get", "()I", 0, {}, pcO::java.intType);
  // A method of instances called without dispatch.
  object_rec* lastFixed = MethodOf(last.module, "fixed", "()I", 0, {}, pcO::java.intType);
  lastFixed->mode = ob_proc;
  for (object_rec* g : {baseGet, heirGet, lastGet, lastFixed}) {
    SetBody(g, nullptr);
    Block(g)->r = Return(g, Int(1));
  }
  // get overrides get: one slot of the method table.
  baseGet->type->len = heirGet->type->len = 0;
  struct Row {
    const char* what;
    struct_rec* param;                              // f's parameter r
    std::function<node_rec*(object_rec* r)> call;  // the call in RETURN call
    object_rec* bound;                              // NIL: stays virtual
    bool note;
    bool receiverChecked;
    int passes;  // 0: not looked at
  };
  // A call whose receiver needs a null check.
  auto checked = [](node_rec* call) {
    call->nflags |= pcConst::chk_range;
    return call;
  };
  const Row rows[] = {
      {"no call", base.pointer, [](object_rec*) { return Int(3); }, nullptr, false, false, 1},
      {"a parameter of a class with subclasses", base.pointer, [&](object_rec* r) { return Virtual(baseGet, Var(r)); },
       nullptr, false, false, 2},
      {"a new object of the class", base.pointer, [&](object_rec*) { return Virtual(baseGet, New(base)); }, baseGet,
       true, true, 0},
      {"a new object of a subclass that overrides", base.pointer,
       [&](object_rec*) { return Virtual(baseGet, New(heir)); }, heirGet, true, true, 0},
      {"a parameter of a final class", last.pointer, [&](object_rec* r) { return Virtual(lastGet, Var(r)); }, lastGet,
       false, true, 0},
      {"without dispatch, checked receiver", last.pointer,
       [&](object_rec* r) { return checked(Virtual(lastFixed, Var(r))); }, lastFixed, false, true, 0},
      {"without dispatch, unchecked receiver", last.pointer,
       [&](object_rec* r) { return Virtual(lastFixed, Var(r)); }, lastFixed, false, false, 0},
      {"without dispatch, a new receiver", last.pointer,
       [&](object_rec*) { return checked(Virtual(lastFixed, New(last))); }, lastFixed, false, false, 0},
      {"an array, through java/lang/Object", ArrayOf(pcO::java.intType),
       [&](object_rec* r) { return Virtual(hash, Var(r)); }, hash, true, true, 0},
  };
  int row = 0;
  for (const Row& c : rows) {
    SCOPED_TRACE(c.what);
    cls = MakeClass(("opt/Binding" + std::to_string(row++)).c_str());
    std::vector<object_rec*> ps;
    object_rec* f = Static("f", {c.param}, pcO::java.intType, {"r"}, ps);
    Block(f)->r = Return(f, c.call(ps[0]));
    const int notes = Count(pcConst::kNoteBoundStatically);
    Optimise();
    EXPECT_EQ(Count(pcConst::kNoteBoundStatically) - notes, c.note ? 1 : 0);
    if (c.passes != 0) {
      EXPECT_EQ(pcConst::st.passCounter, c.passes);
    }
    node_rec* call = FirstCall(Block(f)->r);
    if (call == nullptr) continue;
    if (c.bound == nullptr) {
      ASSERT_NE(call->l, nullptr);
      EXPECT_EQ(call->l->mode, nd_method);
      continue;
    }
    EXPECT_EQ(call->l, nullptr);
    EXPECT_EQ(call->obj, c.bound);
    ASSERT_NE(call->r, nullptr);  // the receiver, now the first argument
    EXPECT_EQ((call->r->nflags & pcConst::chk_range) != 0, c.receiverChecked);
  }
}

// ---------------------------------------------------------------------------
// The inlining decision, step by step: each row changes one thing of a
// setting in which the call of p from q is accepted (p of 20 nodes, q of
// 100, no loop, inlining on) and names the answer and whether p's type
// got the never-inline mark.

struct Decision {
  const char* what;
  std::function<void(struct Inlining&)> change;
  bool accepted;
  bool marked = false;
};

struct Inlining {
  CallTest* test = nullptr;
  object_rec* p = nullptr;  // the callee
  object_rec* q = nullptr;  // the caller
  pcConst::ProcContext pc;  // the caller's
  std::vector<object_rec*> ps;
  bool other = false;
  bool forced = false;
  void Size(object_rec* proc, std::int32_t n) {
    pcMix::PROC_DESC* d = pcMix::FindProcDesc(proc);
    d->size = n;
    d->flags = 2;
  }
  void Callee(std::int32_t n) { Size(p, n); }
  void Caller(std::int32_t n) { Size(q, n); }
  // The callee called recursively (from its own body).
  void Recursive() {
    q = p;
    pc.curProcType = p->type;
  }
  // The whole-program stage's attribute 24 on the callee, in an attribute
  // table of the test (dropped again by the row's end).
  void SingleCallSite() {
    const auto m = static_cast<std::size_t>(p->mno);
    if (pcO::attrTables.size() <= m) pcO::attrTables.resize(m + 1);
    pcO::attrTables[m].assign(static_cast<std::size_t>(std::max(p->number, 0)) + 8, 0);
    pcO::attributesOn = true;
    pcO::SetObjAttr(p, 24);
  }
  static pcJCA::STRLIST* ListOf(object_rec* o) {
    auto* l = nc::New<pcJCA::STRLIST>();
    l->name = o->ExtName(true, true);
    return l;
  }
};

std::vector<Decision> Decisions() {
  using I = Inlining;
  auto unprotectedCall = [](I& x) {
    std::vector<object_rec*> unused;
    object_rec* g = x.test->IntMethod("g", {"z"}, unused);
    Block(x.p)->r = Return(x.p, Call(g, {Var(x.ps[0])}));
  };
  return {
      {"the base setting", [](I&) {}, true},
      // 1-2. The caller.
      {"no current procedure", [](I& x) { x.pc.curProcType = nullptr; }, false},
      {"inside a handler", [](I& x) { x.pc.handlerDepth = 1; }, false},
      {"into the class initialiser", [](I& x) { x.q->xtags |= 0x4000; }, false},
      {"caller in NOTINLINETO", [](I& x) { pcConst::st.notInlineTo = I::ListOf(x.q); }, false},
      {"inlineonlyto without the caller",
       [](I& x) {
         x.test->On("inlineonlyto");
         pcConst::st.inlineOnlyTo = I::ListOf(x.p);
       },
       false},
      {"inlineonlyto with the caller",
       [](I& x) {
         x.test->On("inlineonlyto");
         pcConst::st.inlineOnlyTo = I::ListOf(x.q);
       },
       true},
      // 3. Forced by quasi-inlining: a body is all it takes.
      {"forced, too large",
       [](I& x) {
         x.forced = true;
         x.Callee(100000);
       },
       true},
      {"forced, without body",
       [](I& x) {
         x.forced = true;
         x.p->val = nullptr;
       },
       false},
      // 4 and 11. Size limits (INLINELIMIT 100, the factor the loop depth
      // plus one up to 4); the callees are too large for the leaf rule.
      {"99 nodes at loop depth 0", [](I& x) { x.Callee(99); }, true},
      {"100 nodes at loop depth 0", [](I& x) { x.Callee(100); }, false},
      {"399 nodes at loop depth 3",
       [](I& x) {
         x.pc.loopDepth = 3;
         x.Callee(399);
       },
       true},
      {"400 nodes at loop depth 3",
       [](I& x) {
         x.pc.loopDepth = 3;
         x.Callee(400);
       },
       false},
      {"399 nodes at loop depth 10",
       [](I& x) {
         x.pc.loopDepth = 10;
         x.Callee(399);
       },
       true},
      {"400 nodes at loop depth 10",
       [](I& x) {
         x.pc.loopDepth = 10;
         x.Callee(400);
       },
       false},
      {"a constructor under INLINECONSTRUCTOR",
       [](I& x) {
         x.p->xtags |= 0x40;
         x.Callee(149);
       },
       true},
      {"a constructor at INLINECONSTRUCTOR",
       [](I& x) {
         x.p->xtags |= 0x40;
         x.Callee(150);
       },
       false},
      {"called too often",
       [](I& x) {
         x.Callee(70);
         x.p->optSlot = 1;
       },
       false},
      {"called less often", [](I& x) {
         x.Callee(70);
         x.p->optSlot = 0;
       },
       true},
      {"caller too large",
       [](I& x) {
         x.Callee(70);
         x.Caller(1001);
       },
       false},
      {"caller marked too large",
       [](I& x) {
         x.Callee(70);
         x.q->type->optMarks |= 0x1000000;
       },
       false},
      {"constructor into a caller under INLINETOCONSTRUCTOR",
       [](I& x) {
         x.p->xtags |= 0x40;
         x.Callee(70);
         x.Caller(1001);
         pcConst::st.inlineToConstructor = 2000;
       },
       true},
      // 12. Small leaf procedures pass even when the sizes refuse.
      {"62-node leaf, called too often",
       [](I& x) {
         x.Callee(62);
         x.p->optSlot = 1;
       },
       true},
      {"63-node leaf, called too often",
       [](I& x) {
         x.Callee(63);
         x.p->optSlot = 1;
       },
       false},
      {"62 nodes with an unprotected call",
       [unprotectedCall](I& x) {
         unprotectedCall(x);
         x.Callee(62);
         x.p->optSlot = 1;
       },
       false},
      {"62-node leaf into a caller of twice INLINETOLIMIT",
       [](I& x) {
         x.Callee(62);
         x.Caller(2000);
       },
       false},
      // 4. Recursion (RECURSINLINELIMIT 30, RECURSINLLEVEL_MAX 2).
      {"recursive, small, loop depth 4",
       [](I& x) {
         x.Recursive();
         x.Callee(29);
         x.pc.loopDepth = 4;
       },
       true},
      {"recursive at loop depth 5",
       [](I& x) {
         x.Recursive();
         x.Callee(29);
         x.pc.loopDepth = 5;
       },
       false},
      {"recursive, 70 nodes", [](I& x) {
         x.Recursive();
         x.Callee(70);
       },
       false},
      {"recursive, nesting 2",
       [](I& x) {
         x.Recursive();
         x.Callee(29);
         x.pc.inlineNesting = 2;
       },
       true},
      {"recursive, nesting 3",
       [](I& x) {
         x.Recursive();
         x.Callee(29);
         x.pc.inlineNesting = 3;
       },
       false},
      // 5. Always inlined, whatever its size.
      {"ALWAYS_INLINE",
       [](I& x) {
         pcConst::st.alwaysInline = I::ListOf(x.p);
         x.Callee(100000);
       },
       true},
      // 6. Inlining off: only a single call site.
      {"inlining off", [](I&) { pcConst::st.inlining = false; }, false},
      {"inlining off, one call site",
       [](I& x) {
         pcConst::st.inlining = false;
         x.SingleCallSite();
       },
       true},
      {"inlining off in the quasi pass",
       [](I&) {
         pcConst::st.inlining = false;
         pcConst::st.quasiPass = true;
       },
       true},
      // 7. Marks.
      {"callee marked never-inline", [](I& x) { x.p->type->optMarks |= 0x800000; }, false, true},
      {"callee not to be inlined", [](I& x) { x.p->type->flags |= 0x4000; }, false},
      {"inline nesting 10", [](I& x) { x.pc.inlineNesting = 10; }, true},
      {"inline nesting 11", [](I& x) { x.pc.inlineNesting = 11; }, false},
      {"callee xtags 0x4000000", [](I& x) { x.p->xtags |= 0x4000000; }, false},
      {"callee not inlinable", [](I& x) { x.p->xtags |= 0x400000; }, false},
      {"caller not inlinable", [](I& x) { x.q->xtags |= 0x400000; }, false},
      // 8. Names never inlined.
      {"NOTINLINE", [](I& x) { pcConst::st.notInline = I::ListOf(x.p); }, false},
      {"NOTINLINE naming another method", [](I& x) { pcConst::st.notInline = I::ListOf(x.q); }, true},
      // 9-10. Natives, bodies, caller-sensitive natives.
      {"native with a reference parameter",
       [](I& x) {
         x.p->xtags |= 0x100;
         x.ps[0]->type = x.test->cls.pointer;
       },
       false},
      {"native without reference parameters",
       [](I& x) {
         x.p->xtags |= 0x100;
         x.p->val = nullptr;
       },
       false, true},
      {"no body", [](I& x) { x.p->val = nullptr; }, false, true},
      {"no body, another class",
       [](I& x) {
         x.p->val = nullptr;
         x.other = true;
       },
       false},
      {"calls a caller-sensitive native",
       [](I& x) {
         pcMix::FindProcDesc(x.p)->size = 0;  // measured again
         Class system = MakeClass("java/lang/System");
         object_rec* n = MethodOf(system.module, "getCallerClass", "()I", 0x108, {}, pcO::java.intType);
         Block(x.p)->r = Return(x.p, Call(n, {}));
       },
       false, true},
      {"calls a native of the same name elsewhere",
       [](I& x) {
         pcMix::FindProcDesc(x.p)->size = 0;
         object_rec* n = MethodOf(x.test->cls.module, "getCallerClass", "()I", 0x108, {}, pcO::java.intType);
         Block(x.p)->r = Return(x.p, Call(n, {}));
       },
       true},
      // 13. Structure.
      {"100 locals",
       [](I& x) {
         for (int i = 0; i < 100; ++i) Local("l", pcO::java.intType, x.p->type);
       },
       true},
      {"101 locals",
       [](I& x) {
         for (int i = 0; i < 101; ++i) Local("l", pcO::java.intType, x.p->type);
       },
       false, true},
      {"a local procedure", [](I& x) { Local("l", pcO::java.intType, x.p->type)->mode = ob_proc; }, false, true},
      {"an open-array parameter", [](I& x) { x.ps[0]->type = ArrayOf(pcO::java.intType)->base; }, false, true},
  };
}

class InliningDecision : public CallTest, public ::testing::WithParamInterface<int> {};

TEST_P(InliningDecision, Step) {
  const Decision d = Decisions()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(d.what);
  pcConst::State saved = pcConst::st;
  pcConst::st.inlining = true;
  pcConst::st.quasiPass = false;
  pcConst::st.inlineLimit = 100;
  pcConst::st.inlineConstructor = 150;
  pcConst::st.inlineToLimit = 1000;
  pcConst::st.inlineToConstructor = 1000;
  pcConst::st.inlineMaxCalls = 1;
  pcConst::st.recursInlineLimit = 30;
  pcConst::st.recursInlLevelMax = 2;
  pcConst::st.notInlineTo = pcConst::st.inlineOnlyTo = pcConst::st.notInline = pcConst::st.alwaysInline = nullptr;
  Inlining x;
  x.test = this;
  x.p = IntMethod("p", {"a"}, x.ps);
  Block(x.p)->r = Return(x.p, Var(x.ps[0]));
  std::vector<object_rec*> qs;
  x.q = IntMethod("q", {"b"}, qs);
  x.pc.curProcType = x.q->type;
  x.Callee(20);
  x.Caller(100);
  d.change(x);
  const bool accepted = pcConst::IsInlineCandidate(x.pc, x.p, x.other, x.forced);
  const bool marked = (x.p->type->optMarks & 0x800000) != 0;
  pcConst::st = saved;
  pcO::attributesOn = false;
  pcO::attrTables.clear();
  EXPECT_EQ(accepted, d.accepted);
  EXPECT_EQ(marked, d.marked);
}

INSTANTIATE_TEST_SUITE_P(Rows, InliningDecision, ::testing::Range(0, static_cast<int>(Decisions().size())));

// A native callee taking a reference is remembered as not inlinable.
TEST_F(CallTest, NativeWithAReferenceIsMarked) {
  std::vector<object_rec*> ps, qs;
  object_rec* p = Static("p", {cls.pointer}, pcO::java.intType, {"o"}, ps);
  p->xtags |= 0x100;
  object_rec* q = IntMethod("q", {"b"}, qs);
  pcConst::State saved = pcConst::st;
  pcConst::st.inlining = true;
  pc.curProcType = q->type;
  EXPECT_FALSE(pcConst::IsInlineCandidate(pc, p, false, false));
  pcConst::st = saved;
  EXPECT_NE(p->xtags & 0x400000, 0u);
}

// ---------------------------------------------------------------------------
// Loop versioning

class LoopVersioning : public CallTest {
public:
  object_rec* f = nullptr;
  std::vector<object_rec*> ps;
  object_rec* arr = nullptr;
  object_rec* i = nullptr;
  object_rec* s = nullptr;

  // f(n, z): arr := new int[n]; s := 0; FOR i := start TO z BY step DO
  // arr[i + c] := i; s := s + 1 END; RETURN s
  void Build(node_rec* start, std::int32_t step, std::uint8_t op, std::int32_t c) {
    f = IntMethod("f", {"n", "z"}, ps);
    arr = Local("arr", ArrayOf(pcO::java.intType), f->type);
    i = Local("i", pcO::java.intType, f->type);
    s = Local("s", pcO::java.intType, f->type);
    node_rec* index = c == 0 ? Var(i, 3) : Op(op, Var(i, 3), Int(c));
    node_rec* body = Chain({SetAt(At(Var(arr, 3), index, 3), Var(i, 3), 3), Set(s, Op(sb_plus, Var(s), Int(1)), 3)});
    Block(f)->r = Chain({Set(arr, NewInts(Var(ps[0]))), Set(s, Int(0)), For(i, start, Var(ps[1]), step, body, 2),
                         Return(f, Var(s))});
  }
};

TEST_F(LoopVersioning, TestedLoopsRunAsTheOriginal) {
  struct Row {
    const char* name;
    std::function<node_rec*()> start;
    std::int32_t step;
    std::uint8_t op;
    std::int32_t c;
    std::vector<std::pair<std::int64_t, std::int64_t>> args;
  };
  const std::int64_t kMax = 2147483647, kMin = -2147483648LL;
  const std::vector<Row> rows = {
      {"i + 1 from 0", [] { return Int(0); }, 1, sb_plus, 1, {{10, 8}, {10, 9}, {10, -1}, {10, kMax}, {0, 0}}},
      {"i - 2 from 2", [] { return Int(2); }, 1, sb_minus, 2, {{5, 6}, {5, 7}, {5, kMax}}},
      {"i - 1 from the minimum", [] { return Int(-2147483647 - 1); }, 1, sb_minus, 1, {{5, 3}, {5, kMin}}},
      {"i downwards", [] { return Int(9); }, -1, sb_plus, 0, {{10, 0}, {9, 0}, {10, -1}, {10, kMin}, {10, 20}}},
      {"start out of range", [] { return Int(-1); }, 1, sb_plus, 0, {{10, 5}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Build(row.start(), row.step, row.op, row.c);
    std::vector<std::string> before;
    for (auto [n, z] : row.args) before.push_back(Run(f, {n, z}));
    Optimise();
    std::size_t k = 0;
    for (auto [n, z] : row.args) {
      try {
        EXPECT_EQ(Run(f, {n, z}), before[k]) << n << " " << z;
      } catch (const OutOfBounds& e) {
        ADD_FAILURE() << n << " " << z << ": " << e.what() << "\n" << ChainText(Block(f)->r);
      }
      ++k;
    }
    f->type->flags &= ~std::uint64_t{1};
  }
}

// The versioned loop: a test, the THEN copy without the index check and
// the ELSE copy with it; note 334 on the FOR's line.
TEST_F(LoopVersioning, VersionedLoopHasBothCopies) {
  Build(Int(0), 1, sb_plus, 1);
  Optimise();
  EXPECT_TRUE(Reported(kNoteVersioned, 2));
  node_rec* body = Block(f)->r;
  node_rec* ifNode = nullptr;
  for (node_rec* x = body; x != nullptr; x = x->next)
    if (x->mode == nd_if && (x->nflags & 0x100) != 0) ifNode = x;
  ASSERT_NE(ifNode, nullptr) << ChainText(body);
  const std::string test = Text(ifNode->l);
  EXPECT_NE(test.find("su_length"), std::string::npos) << test;
  EXPECT_NE(test.find("sb_neq"), std::string::npos) << test;
  auto checked = [](node_rec* list) {
    bool any = false;
    pcMix::AllNodesSatisfy(list, [&](node_rec* x) {
      if (x->mode == nd_index && (x->nflags & 2) != 0) any = true;
      return true;
    });
    return any;
  };
  EXPECT_FALSE(checked(ifNode->r->l));
  EXPECT_TRUE(checked(ifNode->r->r));
  // Only the checked copy's loop is marked to stay rolled.
  auto rolled = [](node_rec* list) {
    bool any = false;
    pcMix::AllNodesSatisfy(list, [&](node_rec* x) {
      if (x->mode == nd_for && (x->nflags & pcConst::nf_keep_rolled) != 0) any = true;
      return true;
    });
    return any;
  };
  EXPECT_FALSE(rolled(ifNode->r->l));
  EXPECT_TRUE(rolled(ifNode->r->r));
}

// this.a[i] := i; shrink() in the body: shrink replaces this.a by a
// shorter array, so the access keeps its check and the loop is not
// versioned; without the call, the check-free copy indexes the array the
// test measured.
TEST_F(LoopVersioning, FieldPathWithACallKeepsItsCheck) {
  struct_rec* ints = ArrayOf(pcO::java.intType);
  object_rec* a = store_test::Obj(ob_field, "a");
  a->type = ints;
  auto thisA = [&](object_rec* self) {
    node_rec* d = Node(nd_deref, cls.record);
    d->l = Var(self);
    d->nflags |= 2;
    node_rec* x = Node(nd_field, ints);
    x->obj = a;
    x->l = d;
    return x;
  };
  object_rec* shrink = MethodOf(cls.module, "shrink", "()V", 0, {}, pcO::java.voidType);
  SetBody(shrink, nullptr);
  Block(shrink)->r = SetAt(thisA(pcMix::NextObject(shrink->type->members)), NewInts(Int(1)));
  for (bool withCall : {true, false}) {
    SCOPED_TRACE(withCall ? "with the call" : "without");
    lineErrors.lines.clear();
    object_rec* g = MethodOf(cls.module, withCall ? "g" : "h", "(I)I", 0, {pcO::java.intType}, pcO::java.intType);
    SetBody(g, nullptr);
    object_rec* self = pcMix::NextObject(g->type->members);
    object_rec* n = self->next;
    object_rec* i = Local("i", pcO::java.intType, g->type);
    node_rec* body = SetAt(At(thisA(self), Var(i)), Var(i), 3);
    if (withCall) body->next = Call(shrink, {Var(self)}, 3);
    const int line = withCall ? 2 : 12;
    Block(g)->r = Chain({SetAt(thisA(self), NewInts(Int(10))), For(i, Int(0), Var(n), 1, body, line), Return(g, Var(i))});
    auto run = [&](std::int64_t z) {
      TreeEval e;
      e.arrays.emplace_back();
      std::int64_t obj = static_cast<std::int64_t>(e.arrays.size() - 1);
      try {
        return std::to_string(e.Call(g, {obj, z}));
      } catch (const Thrown& t) {
        return std::string("threw ") + t.what();
      }
    };
    const std::string before = run(5);
    Optimise();
    EXPECT_EQ(Reported(kNoteVersioned, line), !withCall);
    EXPECT_EQ(Reported(kNoteTailCall, line), withCall);
    if (!withCall) {
      // The check-free copy indexes the temporary the test read this.a into.
      const std::string text = ChainText(Block(g)->r);
      EXPECT_NE(text.find("(binary:sb_neq (assign &&"), std::string::npos) << text;
    }
    try {
      EXPECT_EQ(run(5), before);
    } catch (const OutOfBounds& e) {
      ADD_FAILURE() << e.what() << "\n" << ChainText(Block(g)->r);
    }
    if (withCall) {
      EXPECT_EQ(before, "threw ArrayIndexOutOfBoundsException");
    }
  }
}

}  // namespace
}  // namespace treeopt_test
