// Escape analysis and stack allocation over trees built as the translator
// builds them: the alias groups of the procedure analysis, the rewriting
// of allocations into frame objects, note 337 and the lock elision.
#include "natcomp/treeopt/pcSafe.h"

#include <functional>
#include <memory>
#include <set>

#include "natcomp/treeopt/tests/Treeopt_support.h"

namespace treeopt_test {
namespace {

using pcSafe::GRPLIST_REC;

// ---------------------------------------------------------------------------
// Tree builders

node_rec* Ints(std::int32_t n, int line = 1) { return Sproc(sp_jnew, ArrayOf(pcO::java.intType), {Int(n)}, line); }

node_rec* IntsOf(node_rec* length, int line = 1) { return Sproc(sp_jnew, ArrayOf(pcO::java.intType), {length}, line); }

node_rec* CallOf(object_rec* callee, std::initializer_list<node_rec*> args, int line = 1) {
  node_rec* n = Sproc(su_none, nc::Nil(callee->type)->base, args, line);
  n->mode = nd_call;
  n->obj = callee;
  return n;
}

// receiver.method(args) dispatched at run time.
node_rec* VirtualCall(object_rec* method, node_rec* receiver, std::initializer_list<node_rec*> args) {
  node_rec* n = CallOf(method, args);
  n->obj = nullptr;
  n->l = Node(nd_method, method->type);
  n->l->obj = method;
  n->l->l = receiver;
  return n;
}

node_rec* Statement(node_rec* e) {
  node_rec* s = Node(nd_eval, pcO::java.voidType);
  s->l = e;
  return s;
}

node_rec* FieldOf(object_rec* holder, object_rec* field) {
  node_rec* deref = Node(nd_deref, nc::Nil(holder->type)->base);
  deref->l = Var(holder);
  node_rec* f = Node(nd_field, field->type);
  f->obj = field;
  f->l = deref;
  return f;
}

node_rec* Store(node_rec* designator, node_rec* value) {
  node_rec* a = Node(nd_assign, pcO::java.voidType);
  a->l = designator;
  a->r = value;
  return a;
}

// An assignment as the translator makes it for locals and statics: the
// variable in the assignment's object.
node_rec* Set(object_rec* v, node_rec* value, int line = 1) {
  node_rec* a = Node(nd_assign, pcO::java.voidType, line);
  a->obj = v;
  a->r = value;
  return a;
}

node_rec* Element(object_rec* array, std::int32_t i) {
  node_rec* deref = Node(nd_deref, nc::Nil(array->type)->base);
  deref->l = Var(array);
  node_rec* x = Node(nd_index, nc::Nil(deref->type)->base);
  x->l = deref;
  x->r = Int(i);
  return x;
}

node_rec* Throw(node_rec* e) {
  node_rec* t = Node(nd_throw, pcO::java.voidType);
  t->r = e;
  return t;
}

node_rec* While(node_rec* body) {
  node_rec* w = Node(nd_while, pcO::java.voidType);
  w->l = Bool(true);
  w->r = body;
  return w;
}

node_rec* Synchronized(object_rec* lock, node_rec* body, int line = 1) {
  node_rec* s = Node(nd_synchron, pcO::java.voidType, line);
  s->l = Var(lock);
  s->r = body;
  return s;
}

// A body that only returns.
void SetEmptyBody(object_rec* p) {
  SetBody(p, nullptr);
  Block(p)->r = Return(p, nullptr);
}

object_rec* ParamOf(object_rec* p, int i) {
  object_rec* o = pcMix::NextObject(p->type->members);
  for (; i > 0; --i) o = nc::Nil(o)->next;
  return nc::Nil(o);
}

// ---------------------------------------------------------------------------

class EscapeTest : public TreeTest {
protected:
  // The top-level analysis the tests start.
  pcSafe::State st;

  void SetUp() override {
    TreeTest::SetUp();
    lib = std::make_unique<Library>();
    objectFinalize = MethodOf(lib->object.module, "finalize", "()V", 0, {}, pcO::java.voidType);
    SetBody(objectFinalize, nullptr);
    hashCode = MethodOf(lib->object.module, "hashCode", "()I", 0x100, {}, pcO::java.intType);
    system = MakeClass("java/lang/System", 0x10, &lib->object);
    arraycopy = MethodOf(system.module, "arraycopy", "(Ljava/lang/Object;ILjava/lang/Object;II)V", 0x108,
                         {lib->object.pointer, pcO::java.intType, lib->object.pointer, pcO::java.intType, pcO::java.intType},
                         pcO::java.voidType);
    app = MakeClass("p/App", 0, &lib->object);
    init = MethodOf(app.module, "<init>", "()V", 0x40, {}, app.pointer);
    SetBody(init, nullptr);
    Block(init)->r = Return(init, Var(ParamOf(init, 0)));
    keep = MethodOf(app.module, "keep", "(Ljava/lang/Object;)V", 0, {lib->object.pointer}, pcO::java.voidType);
    SetEmptyBody(keep);
    keep->type->len = 3;
    sub = MakeClass("p/Sub", 0, &app);
    subKeep = MethodOf(sub.module, "keep", "(Ljava/lang/Object;)V", 0, {lib->object.pointer}, pcO::java.voidType);
    subKeep->type->len = 3;
    global = store_test::Field(app.module, "global", "Ljava/lang/Object;", 0x8, lib->object.pointer);
    field = store_test::Field(app.module, "field", "Ljava/lang/Object;", 0, lib->object.pointer);
    SetBody(subKeep, Set(global, Var(ParamOf(subKeep, 1))));
    storing = Static("storing", {lib->object.pointer});
    SetBody(storing, Set(global, Var(ParamOf(storing, 0))));
    harmless = Static("harmless", {lib->object.pointer});
    SetEmptyBody(harmless);
    bodiless = Static("bodiless", {lib->object.pointer});
    m = Static("m", {lib->object.pointer});
    SetBody(m, nullptr);
    o = Local("o", lib->object.pointer, m->type);
    x = Local("x", lib->object.pointer, m->type);
    a = Local("a", ArrayOf(pcO::java.intType), m->type);
    st = pcSafe::State{};
    pcConst::st.allWarnings = false;
    pcMix::tempCounter = 0;
  }
  void TearDown() override {
    pcSafe::gc();
    SetOption("GENSTACKALLOC", false);
    TreeTest::TearDown();
  }

  static void SetOption(const char* name, bool on) { nc::Nil(xiEnv::config)->SetOption(nc::Chars(name), on); }

  object_rec* Static(const char* name, const std::vector<struct_rec*>& params) {
    std::string desc = "(";
    for (std::size_t i = 0; i < params.size(); ++i) desc += params[i] == pcO::java.intType ? "I" : "Ljava/lang/Object;";
    desc += ")V";
    return MethodOf(app.module, name, desc.c_str(), 0x8, params, pcO::java.voidType);
  }

  // The top-level analysis of p as the stack allocation starts it.
  GRPLIST_REC* Analyse(object_rec* p, std::int16_t count = 0) {
    st.topLevel = p;
    st.depth = 0;
    st.count = count;
    st.log = nullptr;
    GRPLIST_REC* groups = nullptr;
    pcSafe::AnalyseProc(st, p, groups);
    return groups;
  }

  // What the analysis of the method decides for the allocation n.
  std::string Fate(object_rec* p, node_rec* n, std::int16_t count = 0) {
    GRPLIST_REC* groups = Analyse(p, count);
    if ((n->nflags & pcSafe::nf_not_stackable) != 0) return "not eligible";
    GRPLIST_REC* g = pcSafe::GroupOf(groups, n);
    if (g == nullptr) return "no group";
    if (g->escapes) return "escapes";
    if (g->returned) return "returned";
    return "local";
  }

  std::unique_ptr<Library> lib;
  Class system{}, app{}, sub{};
  object_rec* objectFinalize = nullptr;
  object_rec* hashCode = nullptr;
  object_rec* arraycopy = nullptr;
  object_rec* init = nullptr;
  object_rec* keep = nullptr;
  object_rec* subKeep = nullptr;
  object_rec* global = nullptr;
  object_rec* field = nullptr;
  object_rec* storing = nullptr;
  object_rec* harmless = nullptr;
  object_rec* bodiless = nullptr;
  object_rec* m = nullptr;
  object_rec* o = nullptr;
  object_rec* x = nullptr;
  object_rec* a = nullptr;
};

TEST_F(EscapeTest, NewNodeOfCopiesThePositionAndClearsTheRest) {
  TPOS pos = Line(17);
  pos.col = 5;
  node_rec* n = pcSafe::NewNodeOf(pos, nd_binary, pcO::java.intType);
  pos.line = 99;  // the node keeps its own copy
  EXPECT_EQ(n->mode, nd_binary);
  EXPECT_EQ(n->type, pcO::java.intType);
  EXPECT_EQ(n->pos.line, 17);
  EXPECT_EQ(n->pos.col, 5);
  EXPECT_EQ(n->sub, su_none);
  EXPECT_EQ(n->nflags, 0u);
  EXPECT_EQ(n->obj, nullptr);
  EXPECT_EQ(n->next, nullptr);
  EXPECT_EQ(n->l, nullptr);
  EXPECT_EQ(n->r, nullptr);
  EXPECT_EQ(n->val, nullptr);
  EXPECT_TRUE(n->end.PosLineIsNull());
  EXPECT_NE(pcSafe::NewNodeOf(Line(1), nd_var, pcO::java.intType), n);
}

TEST_F(EscapeTest, KnownSafeListIsSortedOnce) {
  const auto& list = pcSafe::KnownSafeList();
  ASSERT_EQ(list.size(), 76u);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  EXPECT_EQ(list.front(), "java/lang/Class.getPrimitiveClass+(Ljava/lang/String;)Ljava/lang/Class;");
  EXPECT_EQ(list.back(), "sun/misc/Signal.findSignal+(Ljava/lang/String;)I");
  EXPECT_NE(std::find(list.begin(), list.end(), "java/lang/ClassLoader$NativeLibrary.unload+()V"), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), "java/lang/Throwable.fillInStackTrace+()Ljava/lang/Throwable;"),
            list.end());
}

TEST_F(EscapeTest, KnownSafeCalls) {
  EXPECT_TRUE(pcSafe::IsKnownSafe(CallOf(arraycopy, {Var(a), Int(0), Var(a), Int(0), Int(1)}), nullptr));
  EXPECT_TRUE(pcSafe::IsKnownSafe(CallOf(hashCode, {Var(o)}), nullptr));
  // Dispatched at run time: no callee to look up.
  EXPECT_FALSE(pcSafe::IsKnownSafe(VirtualCall(hashCode, Var(o), {}), nullptr));
  // Not native: only the annotation list can name it.
  node_rec* call = CallOf(harmless, {Var(o)});
  EXPECT_FALSE(pcSafe::IsKnownSafe(call, nullptr));
  auto* extra = nc::New<pcJCA::STRLIST>();
  extra->name = harmless->ExtName(true, false);
  EXPECT_TRUE(pcSafe::IsKnownSafe(call, extra));
  // A native of the right name in another class.
  object_rec* other = MethodOf(app.module, "arraycopy", "(Ljava/lang/Object;ILjava/lang/Object;II)V", 0x108,
                               {lib->object.pointer, pcO::java.intType, lib->object.pointer, pcO::java.intType, pcO::java.intType},
                               pcO::java.voidType);
  EXPECT_FALSE(pcSafe::IsKnownSafe(CallOf(other, {Var(a), Int(0), Var(a), Int(0), Int(1)}), nullptr));
}

// The decisions of the procedure analysis, one method body per case; the
// allocation under test is the node the builder answers.
TEST_F(EscapeTest, ProcedureAnalysisCases) {
  Class fin = MakeClass("p/Fin", 0, &lib->object);
  object_rec* finalize = MethodOf(fin.module, "finalize", "()V", 0, {}, pcO::java.voidType);
  SetBody(finalize, nullptr);
  Class heir = MakeClass("p/Heir", 0, &fin);
  object_rec* keeper = Local("keeper", app.pointer, m->type);
  object_rec* param = ParamOf(m, 0);
  struct Case {
    const char* what;
    std::function<node_rec*()> body;  // sets m's body, answers the allocation
    const char* fate;
  };
  auto set = [&](std::initializer_list<node_rec*> statements) { Block(m)->r = Chain(statements); };
  const Case cases[] = {
      {"kept in a local and read", [&] { node_rec* n = Ints(4); set({Set(a, n), Store(Element(a, 1), Int(7))}); return n; }, "local"},
      {"stored in a field of another object", [&] { node_rec* n = New(app); set({Set(keeper, New(app)), Set(o, n), Store(FieldOf(keeper, field), Var(o))}); return n; }, "escapes"},
      {"stored in an array element", [&] { node_rec* n = New(app); object_rec* arr = Local("arr", ArrayOf(lib->object.pointer), m->type); set({Set(o, n), Store(Element(arr, 0), Var(o))}); return n; }, "escapes"},
      {"stored in a static field", [&] { node_rec* n = Ints(2); set({Set(global, n)}); return n; }, "escapes"},
      {"stored in a parameter's field", [&] { node_rec* n = Ints(2); object_rec* self = Local("self", app.pointer, m->type); set({Set(self, Var(param)), Store(FieldOf(self, field), n)}); return n; }, "escapes"},
      {"returned", [&] { node_rec* n = Ints(2); set({Set(a, n), Return(m, Var(a))}); return n; }, "returned"},
      {"copied, then returned", [&] { node_rec* n = New(app); set({Set(o, n), Set(x, Var(o)), Return(m, Var(x))}); return n; }, "returned"},
      {"thrown", [&] { node_rec* n = New(app); set({Set(o, n), Throw(Var(o))}); return n; }, "escapes"},
      {"made inside a throw", [&] { node_rec* n = New(app); set({Throw(n)}); return n; }, "not eligible"},
      {"two dimensions", [&] { node_rec* n = Sproc(sp_jnew, ArrayOf(ArrayOf(pcO::java.intType)), {Int(2), Int(3)}); set({Set(o, n)}); return n; }, "not eligible"},
      {"a class overriding finalize", [&] { node_rec* n = New(fin); set({Set(o, n)}); return n; }, "not eligible"},
      {"a class inheriting an override", [&] { node_rec* n = New(heir); set({Set(o, n)}); return n; }, "not eligible"},
      {"the root class's finalize only", [&] { node_rec* n = New(app); set({Set(o, n)}); return n; }, "local"},
      {"in a loop, copied elsewhere", [&] { node_rec* n = Ints(2); set({While(Chain({Set(a, n), Set(x, Var(a))}))}); return n; }, "not eligible"},
      {"in a loop, never copied", [&] { node_rec* n = Ints(2); set({While(Chain({Set(a, n), Store(Element(a, 0), Int(1))}))}); return n; }, "local"},
      {"to System.arraycopy", [&] { node_rec* n = Ints(2); set({Set(a, n), Statement(CallOf(arraycopy, {Var(a), Int(0), Var(a), Int(1), Int(1)}))}); return n; }, "local"},
      {"to Object.hashCode", [&] { node_rec* n = New(app); set({Set(o, n), Statement(CallOf(hashCode, {Var(o)}))}); return n; }, "local"},
      {"hashCode's value kept", [&] { node_rec* n = New(app); object_rec* h = Local("h", pcO::java.intType, m->type); set({Set(o, n), Set(h, CallOf(hashCode, {Var(o)}))}); return n; }, "local"},
      {"to a method storing its parameter", [&] { node_rec* n = New(app); set({Set(o, n), Statement(CallOf(storing, {Var(o)}))}); return n; }, "escapes"},
      {"to a method that keeps nothing", [&] { node_rec* n = New(app); set({Set(o, n), Statement(CallOf(harmless, {Var(o)}))}); return n; }, "local"},
      {"to a method without body", [&] { node_rec* n = New(app); set({Set(o, n), Statement(CallOf(bodiless, {Var(o)}))}); return n; }, "escapes"},
      {"to a virtual call on an unknown receiver", [&] { node_rec* n = New(app); set({Set(o, n), Statement(VirtualCall(keep, Var(param), {Var(o)}))}); return n; }, "escapes"},
      {"receiver of exact class, base method", [&] { node_rec* n = New(app); set({Statement(VirtualCall(keep, New(app), {n}))}); return n; }, "local"},
      {"receiver of exact class, override storing", [&] { node_rec* n = New(app); set({Statement(VirtualCall(keep, New(sub), {n}))}); return n; }, "escapes"},
      {"an object too big for the frame", [&] { node_rec* n = Ints(4000000); set({Set(a, n)}); return n; }, "not eligible"},
      {"505 ints: 2044 bytes", [&] { node_rec* n = Ints(505); set({Set(a, n)}); return n; }, "local"},
      {"506 ints: 2048 bytes", [&] { node_rec* n = Ints(506); set({Set(a, n)}); return n; }, "not eligible"},
      {"run-time length", [&] { node_rec* n = IntsOf(Var(Local("len", pcO::java.intType, m->type))); set({Set(a, n)}); return n; }, "local"},
  };
  for (const Case& c : cases) {
    SetBody(m, nullptr);
    node_rec* n = c.body();
    EXPECT_EQ(Fate(m, n), c.fate) << c.what;
    pcSafe::ClearMarks(m);
    pcSafe::gc();
  }
}

// Records of this many int fields and more stay on the heap.
TEST_F(EscapeTest, RecordSizeLimit) {
  for (int fields : {511, 512}) {
    Class big = MakeClass(fields == 511 ? "p/Big511" : "p/Big512", 0, &lib->object);
    for (int i = 0; i < fields; ++i)
      store_test::Field(big.module, ("f" + std::to_string(i)).c_str(), "I", 0, pcO::java.intType);
    ASSERT_EQ(nc::Nil(code)->TypeSize(3, big.record), 4 * fields);
    node_rec* n = New(big);
    SetBody(m, Set(o, n));
    EXPECT_EQ(Fate(m, n), fields == 511 ? "local" : "not eligible") << fields;
    pcSafe::ClearMarks(m);
    pcSafe::gc();
  }
}

// Throwable.fillInStackTrace is known safe and answers its receiver:
// storing its result lets the object escape.
TEST_F(EscapeTest, KnownSafeResultStandsForItsArguments) {
  Class throwable = MakeClass("java/lang/Throwable", 0, &lib->object);
  object_rec* fill = MethodOf(throwable.module, "fillInStackTrace", "()Ljava/lang/Throwable;", 0x100, {},
                              throwable.pointer);
  object_rec* t = Local("t", throwable.pointer, m->type);
  node_rec* n = New(throwable);
  SetBody(m, Chain({Set(t, n), Set(global, CallOf(fill, {Var(t)}))}));
  EXPECT_EQ(Fate(m, n), "escapes");
  pcSafe::ClearMarks(m);
  pcSafe::gc();
  // Only called: the object stays.
  n = New(throwable);
  SetBody(m, Chain({Set(t, n), Statement(CallOf(fill, {Var(t)}))}));
  EXPECT_EQ(Fate(m, n), "local");
}

// The walk does not depend on the order of the statements: a call of x met
// before x holds the new object (in a loop) still sees it.
TEST_F(EscapeTest, LoopCarriedObjectReachesAnEarlierCall) {
  node_rec* n = Ints(3);
  SetBody(m, Chain({Set(x, Null()), While(Chain({Statement(CallOf(storing, {Var(x)})), Set(x, n)}))}));
  EXPECT_EQ(Fate(m, n), "escapes");
  pcSafe::ClearMarks(m);
  pcSafe::gc();
  // The same with a method that keeps nothing.
  n = Ints(3);
  SetBody(m, Chain({Set(x, Null()), While(Chain({Statement(CallOf(harmless, {Var(x)})), Set(x, n)}))}));
  EXPECT_EQ(Fate(m, n), "local");
}

TEST_F(EscapeTest, RecursionTerminates) {
  object_rec* rec = Static("rec", {lib->object.pointer});
  object_rec* formal = ParamOf(rec, 0);
  SetBody(rec, Statement(CallOf(rec, {Var(formal)})));
  node_rec* n = New(app);
  SetBody(m, Chain({Set(o, n), Statement(CallOf(rec, {Var(o)}))}));
  EXPECT_EQ(Fate(m, n), "local");
  EXPECT_EQ(rec->marks & pcSafe::mark_under_analysis, 0u);
  EXPECT_EQ(formal->marks & pcSafe::mark_bound, 0u);
  EXPECT_EQ(formal->extra, nullptr);
  pcSafe::ClearMarks(m);
  pcSafe::gc();
  // Recursion that stores on the way.
  object_rec* rec2 = Static("rec2", {lib->object.pointer});
  SetBody(rec2, Chain({Statement(CallOf(rec2, {Var(ParamOf(rec2, 0))})), Set(global, Var(ParamOf(rec2, 0)))}));
  n = New(app);
  SetBody(m, Chain({Set(o, n), Statement(CallOf(rec2, {Var(o)}))}));
  EXPECT_EQ(Fate(m, n), "escapes");
}

// Analyses nest six levels below the method; a callee deeper down counts
// as unresolved.  More than 2048 analyses per method: the same.
TEST_F(EscapeTest, InterproceduralBudget) {
  auto chain = [&](int length) {
    std::vector<object_rec*> f;
    for (int i = 0; i < length; ++i)
      f.push_back(Static(("f" + std::to_string(length) + "_" + std::to_string(i)).c_str(), {lib->object.pointer}));
    for (int i = 0; i + 1 < length; ++i) SetBody(f[i], Statement(CallOf(f[i + 1], {Var(ParamOf(f[i], 0))})));
    SetEmptyBody(f.back());
    return f.front();
  };
  for (int length : {6, 7}) {
    object_rec* first = chain(length);
    node_rec* n = New(app);
    SetBody(m, Chain({Set(o, n), Statement(CallOf(first, {Var(o)}))}));
    EXPECT_EQ(Fate(m, n), length == 6 ? "local" : "escapes") << length;
    pcSafe::ClearMarks(m);
    pcSafe::gc();
  }
  for (std::int16_t count : {0x800, 0x801}) {
    node_rec* n = New(app);
    SetBody(m, Chain({Set(o, n), Statement(CallOf(harmless, {Var(o)}))}));
    EXPECT_EQ(Fate(m, n, count), count == 0x800 ? "local" : "escapes") << count;
    EXPECT_EQ(st.count, count == 0x800 ? 0x801 : 0x801);
    pcSafe::ClearMarks(m);
    pcSafe::gc();
  }
}

TEST_F(EscapeTest, ClearMarksLeavesNothingBehind) {
  node_rec* inLoop = Ints(2);
  node_rec* thrown = New(app);
  node_rec* call = CallOf(init, {New(app)});
  SetBody(m, Chain({While(Set(a, inLoop)), Set(o, call), Set(x, Var(o)), Throw(thrown)}));
  Analyse(m);
  EXPECT_NE(inLoop->nflags & pcSafe::nf_in_loop, 0u);
  EXPECT_NE(thrown->nflags & pcSafe::nf_not_stackable, 0u);
  EXPECT_NE(call->nflags & pcSafe::nf_passes_through, 0u);
  EXPECT_NE(o->marks & pcSafe::mark_copied, 0u);
  pcSafe::ClearMarks(m);
  bool clean = pcMix::AllNodesSatisfy(m->val, [](node_rec* n) {
    return (n->nflags & (pcSafe::nf_in_loop | pcSafe::nf_passes_through | pcSafe::nf_not_stackable)) == 0;
  });
  EXPECT_TRUE(clean);
  EXPECT_EQ(o->marks & pcSafe::mark_copied, 0u);
}

// A method without body makes every group handed to it escape.
TEST_F(EscapeTest, NoBodyMakesEveryGroupEscape) {
  GRPLIST_REC* groups = nullptr;
  pcSafe::NewGroup(groups, o);
  pcSafe::NewGroup(groups, x);
  st.synchronized = true;
  pcSafe::AnalyseProc(st, bodiless, groups);
  for (GRPLIST_REC* g = groups; g != nullptr; g = g->next) EXPECT_TRUE(g->escapes);
  EXPECT_FALSE(st.synchronized);
}

// ---------------------------------------------------------------------------
// Stack allocation

class StackTest : public EscapeTest {
protected:
  void SetUp() override {
    EscapeTest::SetUp();
    SetOption("GENSTACKALLOC", true);
  }

  std::vector<std::string> Notes() {
    std::vector<std::string> notes;
    for (const auto& e : model_test::errors()->log)
      if (e.kind == 'n') notes.push_back(e.text);
    return notes;
  }
};

TEST_F(StackTest, OffByDefault) {
  SetOption("GENSTACKALLOC", false);
  node_rec* n = Ints(10);
  SetBody(m, Set(a, n));
  EXPECT_EQ(pcSafe::MarkStackAlloc(m), nullptr);
  EXPECT_EQ(n->sub, sp_jnew);
  EXPECT_TRUE(Notes().empty());
}

TEST_F(StackTest, ConstantArrayBecomesAFixedFrameArray) {
  pcMix::tempCounter = 41;
  node_rec* n = Ints(10, 7);
  SetBody(m, Chain({Set(a, n), Store(Element(a, 3), Int(1))}));
  object_rec* temp = pcSafe::MarkStackAlloc(m);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(n->sub, sp_jstacknew);
  EXPECT_EQ(n->type, ArrayOf(pcO::java.intType));
  ASSERT_NE(n->r, nullptr);
  EXPECT_EQ(n->r->mode, nd_var);
  EXPECT_EQ(n->r->obj, temp);
  EXPECT_EQ(n->r->pos.line, 7);
  EXPECT_EQ(store_test::Name(temp), "stk_alloc_#41");
  EXPECT_EQ(temp->pos.line, 7);
  EXPECT_EQ(temp->host, m->type);
  struct_rec* t = nc::Nil(temp->type);
  EXPECT_EQ(t->mode, ty_array);
  EXPECT_EQ(t->base, pcO::java.intType);
  EXPECT_EQ(t->len, 10);
  EXPECT_EQ(model_test::Int64Of(t->min), 0);
  EXPECT_EQ(model_test::Int64Of(t->max), 9);
  EXPECT_EQ(t->mno, m->mno);
  // The temporary ends the procedure's locals.
  object_rec* last = m->type->locals;
  while (last->next != nullptr) last = last->next;
  EXPECT_EQ(last, temp);
  EXPECT_EQ(Notes(), std::vector<std::string>{"337"});
  // Nothing of the analysis is left on the tree.
  EXPECT_TRUE(pcMix::AllNodesSatisfy(m->val, [](node_rec* x) { return (x->nflags & 0x3400000) == 0; }));
}

TEST_F(StackTest, ObjectBecomesAFrameRecord) {
  node_rec* n = New(app, 3);
  node_rec* call = CallOf(init, {n});
  SetBody(m, Set(o, call));
  object_rec* temp = pcSafe::MarkStackAlloc(m);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(n->sub, sp_jstacknew);
  EXPECT_EQ(temp->type, app.record);
  EXPECT_EQ(n->r->type, app.record);
  EXPECT_EQ(n->r->obj, temp);
  EXPECT_EQ(call->nflags & pcSafe::nf_passes_through, 0u);
}

TEST_F(StackTest, RunTimeLengthsAndNegativeLengths) {
  object_rec* len = Local("len", pcO::java.intType, m->type);
  object_rec* b = Local("b", ArrayOf(pcO::java.intType), m->type);
  object_rec* c = Local("c", ArrayOf(pcO::java.intType), m->type);
  node_rec* outside = IntsOf(Var(len));
  node_rec* inside = IntsOf(Var(len));
  node_rec* negative = Ints(-1);
  object_rec* rows = Local("rows", ArrayOf(ArrayOf(pcO::java.intType)), m->type);
  node_rec* twoLevels = Sproc(sp_jnew, ArrayOf(ArrayOf(pcO::java.intType)), {Var(len)});
  SetBody(m, Chain({Set(a, outside), While(Set(b, inside)), Set(c, negative), Set(rows, twoLevels)}));
  EXPECT_EQ(pcSafe::MarkStackAlloc(m), nullptr);
  EXPECT_EQ(outside->sub, sp_jnew);
  EXPECT_EQ(outside->nflags & pcSafe::nf_stack_array, pcSafe::nf_stack_array);
  EXPECT_EQ(inside->nflags & pcSafe::nf_stack_array, 0u);
  // new int[len][] stays on the heap.
  EXPECT_EQ(twoLevels->sub, sp_jnew);
  EXPECT_EQ(twoLevels->nflags & pcSafe::nf_stack_array, 0u);
  EXPECT_EQ(negative->sub, sp_jnew);
  EXPECT_EQ(negative->nflags, 0u);
  EXPECT_EQ(Text(negative), "(sproc:sp_jnew -1)");
  EXPECT_TRUE(Notes().empty());
}

TEST_F(StackTest, TwoAllocationsTwoTemporariesOnOneChain) {
  object_rec* b = Local("b", ArrayOf(pcO::java.intType), m->type);
  node_rec* first = Ints(2);
  node_rec* second = Ints(3);
  SetBody(m, Chain({Set(a, first), Set(b, second)}));
  object_rec* temp = pcSafe::MarkStackAlloc(m);
  ASSERT_NE(temp, nullptr);
  ASSERT_NE(temp->next, nullptr);
  EXPECT_EQ(temp->next->next, nullptr);
  std::set<object_rec*> made{temp, temp->next};
  EXPECT_EQ(made, (std::set<object_rec*>{first->r->obj, second->r->obj}));
  EXPECT_EQ(Notes().size(), 2u);
}

// Note 337: its texts, and when it is reported.
TEST_F(StackTest, NoteTextsAndLevels) {
  object_rec* b = Local("b", ArrayOf(pcO::java.intType), m->type);
  node_rec* named = Ints(2, 4);
  node_rec* argument = New(app, 5);
  node_rec* unnamed = Ints(3, 6);
  node_rec* inlined = Ints(4, 8);
  node_rec* block = Node(nd_block, pcO::java.voidType);
  block->val = pcConst::NewValue(Line(1), pcO::java.intType);
  block->r = Set(b, inlined);
  SetBody(m, Chain({Set(a, named), Statement(CallOf(harmless, {argument})), Statement(Unary(su_length, pcO::java.intType, unnamed)), block}));
  st.topLevel = m;
  GRPLIST_REC* groups = nullptr;
  pcSafe::AnalyseProc(st, m, groups);
  nc::String ext = m->ExtName(true, false);
  struct Case {
    node_rec* n;
    const char* type;
    const char* target;
    std::int32_t level;
  };
  const Case cases[] = {
      {named, "*int[]", "a", 0},
      {argument, "*App", "arg 0 in harmless(...)", 0},
      {unnamed, "*int[]", "<no_named>", -1},
      {inlined, "*int[]", "b", 1},
  };
  for (const Case& c : cases) {
    pcSafe::StackNote note = pcSafe::NoteFor(st, c.n, c.n->type, m);
    EXPECT_EQ(note.type, c.type) << c.target;
    EXPECT_EQ(note.target, c.target);
    EXPECT_EQ(note.level, c.level) << c.target;
    EXPECT_EQ(note.method, ext->Text());
  }
  EXPECT_EQ(pcSafe::NoteFor(st, named, ArrayOf(ArrayOf(pcO::java.intType)), m).type, "**int[][]");
  pcSafe::ClearMarks(m);
  pcSafe::gc();
  block->val = nullptr;
  block->r = nullptr;
  // Without ALL_WARNINGS: only the allocations with an entry at level 0.
  for (bool all : {false, true}) {
    model_test::errors()->log.clear();
    SetBody(m, Chain({Set(a, Ints(2, 4)), Statement(CallOf(harmless, {New(app, 5)})),
                      Statement(Unary(su_length, pcO::java.intType, Ints(3, 6))), block}));
    block->val = pcConst::NewValue(Line(1), pcO::java.intType);
    block->r = Set(b, Ints(4, 8));
    pcConst::st.allWarnings = all;
    pcSafe::MarkStackAlloc(m);
    EXPECT_EQ(Notes().size(), all ? 4u : 2u) << all;
  }
}

TEST_F(StackTest, LockOnAFrameObjectIsDissolved) {
  node_rec* inner = Set(x, Int(1));
  node_rec* after = Set(x, Int(2));
  node_rec* sync = Synchronized(a, inner);
  SetBody(m, Chain({Set(a, Ints(3)), sync, after}));
  ASSERT_NE(pcSafe::MarkStackAlloc(m), nullptr);
  EXPECT_EQ(sync->mode, nd_null);
  EXPECT_EQ(sync->l, nullptr);
  EXPECT_EQ(sync->r, nullptr);
  EXPECT_EQ(sync->next, inner);
  EXPECT_EQ(inner->next, after);
  EXPECT_EQ(a->marks & (pcSafe::mark_stack_only | pcSafe::mark_heap_possible), 0u);
  // An empty body: the statement becomes a null statement before its
  // successors.
  node_rec* empty = Synchronized(a, nullptr);
  after = Set(x, Int(2));
  SetBody(m, Chain({Set(a, Ints(3)), empty, after}));
  ASSERT_NE(pcSafe::MarkStackAlloc(m), nullptr);
  EXPECT_EQ(empty->mode, nd_null);
  EXPECT_EQ(empty->next, after);
}

TEST_F(StackTest, LocksThatStay) {
  // A variable that may hold a heap object.
  node_rec* sync = Synchronized(a, Set(x, Int(1)));
  SetBody(m, Chain({Set(a, Ints(3)), Set(a, Var(ParamOf(m, 0))), sync}));
  pcSafe::MarkStackAlloc(m);
  EXPECT_EQ(sync->mode, nd_synchron);
  // A parameter first holds the caller's object, whatever the body
  // stores into it.
  object_rec* p = ParamOf(m, 0);
  node_rec* onParam = Synchronized(p, Set(x, Int(1)));
  SetBody(m, Chain({onParam, Set(p, Ints(3))}));
  ASSERT_NE(pcSafe::MarkStackAlloc(m), nullptr);
  EXPECT_EQ(onParam->mode, nd_synchron);
  // No temporary made in the method: nothing is dissolved.
  object_rec* len = Local("len", pcO::java.intType, m->type);
  node_rec* runtime = Synchronized(a, Set(x, Int(1)));
  SetBody(m, Chain({Set(a, IntsOf(Var(len))), runtime}));
  EXPECT_EQ(pcSafe::MarkStackAlloc(m), nullptr);
  EXPECT_EQ(runtime->mode, nd_synchron);
}

}  // namespace
}  // namespace treeopt_test
