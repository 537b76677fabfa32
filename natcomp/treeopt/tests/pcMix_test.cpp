// The helper library: statement lists, the tree walker, temporaries,
// descriptors and the type reasoning over a small class hierarchy.
#include "natcomp/treeopt/tests/Treeopt_support.h"

namespace treeopt_test {
namespace {

class MixTest : public TreeTest {};

node_rec* Label() { return Node(nd_label, pcO::java.voidType); }

node_rec* Goto(node_rec* label) {
  node_rec* g = Node(nd_goto, pcO::java.voidType);
  g->l = label;
  return g;
}

TEST_F(MixTest, AppendingALabelDropsTheGotoToIt) {
  node_rec* label = Label();
  node_rec* list = Goto(label);
  pcMix::AppendStatement(list, label);
  EXPECT_EQ(list, label);
  EXPECT_EQ(label->next, nullptr);

  node_rec* first = Node(nd_null, pcO::java.voidType);
  node_rec* other = Label();
  list = Chain({first, Goto(other)});
  pcMix::AppendStatement(list, other);
  EXPECT_EQ(first->next, other);

  node_rec* kept = Label();
  list = Chain({Goto(kept)});
  node_rec* goTo = list;
  node_rec* unrelated = Label();
  pcMix::AppendStatement(list, unrelated);
  EXPECT_EQ(goTo->next, unrelated);

  node_rec* empty = nullptr;
  pcMix::AppendStatement(empty, nullptr);
  EXPECT_EQ(empty, nullptr);
  pcMix::AppendStatement(empty, first);
  EXPECT_EQ(empty, first);
}

TEST_F(MixTest, AppendingOtherThanALabelAfterAGotoToItIsAnInternalFailure) {
  node_rec* target = Node(nd_null, pcO::java.voidType);
  node_rec* list = Goto(target);
  EXPECT_THROW(pcMix::AppendStatement(list, target), nc::InternalFailure);
}

TEST_F(MixTest, WalkerVisitsOperandsFirstAndStopsAtTheFirstFailure) {
  EXPECT_TRUE(pcMix::AllNodesSatisfy(nullptr, [](node_rec*) { return false; }));
  object_rec* v = Local("v", pcO::java.intType);
  node_rec* value = Binary(sb_plus, pcO::java.intType, Int(1), Int(2));
  node_rec* assign = Assign(v, value);
  node_rec* ret = Node(nd_return, pcO::java.voidType);
  ret->l = Var(v);
  ret->r = assign;  // a back reference, never walked
  std::vector<std::string> order;
  pcMix::AllNodesSatisfy(Chain({assign, ret}), [&](node_rec* n) {
    order.push_back(Text(n));
    return true;
  });
  std::vector<std::string> expected = {"1", "2", "(binary:sb_plus 1 2)", "v", "(assign v (binary:sb_plus 1 2))",
                                       "v", "(return v)"};
  EXPECT_EQ(order, expected);
  std::vector<std::string> tested;
  bool all = pcMix::AllNodesSatisfy(value, [&](node_rec* n) {
    tested.push_back(Text(n));
    return n->mode != nd_value || model_test::Int64Of(n->val) != 2;
  });
  EXPECT_FALSE(all);
  EXPECT_EQ(tested, (std::vector<std::string>{"1", "2"}));
}

TEST_F(MixTest, TemporaryNamesCountOnAndKeepEveryDigit) {
  object_rec* a = Local("a", pcO::java.intType);
  object_rec* b = Local("b", pcO::java.intType);
  pcMix::tempCounter = 41;
  pcMix::MakeTempName(a, "retVal_", "get");
  pcMix::MakeTempName(b, "retVal_", "get");
  EXPECT_EQ(std::string(a->name->Text()), "retVal_get_#41");
  EXPECT_EQ(std::string(b->name->Text()), "retVal_get_#42");
  // Past 32767 the 16-bit counter prints as the unsigned value of its sign
  // extension: ten digits, none of them cut.
  pcMix::tempCounter = 32767;
  pcMix::MakeTempName(a, "newThis_", "m");
  pcMix::MakeTempName(b, "newThis_", "m");
  EXPECT_EQ(std::string(a->name->Text()), "newThis_m_#32767");
  EXPECT_EQ(std::string(b->name->Text()), "newThis_m_#4294934528");
  pcMix::tempCounter = -2;
  pcMix::MakeTempName(a, "x", "");
  pcMix::MakeTempName(b, "x", "");
  EXPECT_EQ(std::string(a->name->Text()), "x_#4294967294");
  EXPECT_EQ(std::string(b->name->Text()), "x_#4294967295");
  EXPECT_NE(std::string(a->name->Text()), std::string(b->name->Text()));
}

TEST_F(MixTest, TemporariesAreAppendedUsedAndNamedByIdentity) {
  Class c = MakeClass("p/T");
  object_rec* p = MethodOf(c.module, "m", "()V", 0x8, {}, pcO::java.voidType);
  object_rec* locals = nullptr;
  object_rec* t1 = pcMix::NewTempObject(pcO::java.intType, ob_var, p->type, locals);
  object_rec* t2 = pcMix::NewTempObject(pcO::java.longType, ob_var, p->type, locals);
  EXPECT_EQ(locals, t1);
  EXPECT_EQ(t1->next, t2);
  EXPECT_EQ(t1->marks, pcMix::mark_used);
  EXPECT_EQ(t1->lev, p->lev + 1);
  EXPECT_EQ(t1->host, p->type);
  EXPECT_EQ(t1->optSlot, -1);
  std::string name(t1->name->Text());
  ASSERT_EQ(name.size(), 10u);
  EXPECT_EQ(name.substr(0, 2), "&&");
  EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", 2), std::string::npos);
  EXPECT_NE(name, std::string(t2->name->Text()));
}

TEST_F(MixTest, DescriptorsAreKeptPerProcedureUntilDropped) {
  Class c = MakeClass("p/D");
  object_rec* p = MethodOf(c.module, "a", "()V", 0x8, {}, pcO::java.voidType);
  object_rec* q = MethodOf(c.module, "b", "()V", 0x8, {}, pcO::java.voidType);
  pcMix::PROC_DESC* dp = pcMix::FindProcDesc(p);
  dp->size = 7;
  EXPECT_NE(pcMix::FindProcDesc(q), dp);
  EXPECT_EQ(pcMix::FindProcDesc(p), dp);
  pcMix::dropProcDescs();
  EXPECT_EQ(pcMix::FindProcDesc(p)->size, 0);
}

// ---------------------------------------------------------------------------
// Type reasoning

class TypesTest : public TreeTest {
protected:
  void SetUp() override {
    TreeTest::SetUp();
    lib = std::make_unique<Library>();
    a = MakeClass("p/A", 0, &lib->object);
    b = MakeClass("p/B", 0x10, &a);
    i = MakeClass("p/I", 0x200, &lib->object);
    c = MakeClass("p/C", 0x10, &lib->object, {&i});
    d = MakeClass("p/D", 0x10, &lib->object);
  }
  std::unique_ptr<Library> lib;
  Class a{}, b{}, i{}, c{}, d{};

  value_rec* Dims(int n) { return model_test::IntOf(pcO::java.intType, n); }
};

TEST_F(TypesTest, SubclassAndInterfaceAnswers) {
  struct Case {
    struct_rec* x;
    struct_rec* y;
    int expected;
  };
  const Case cases[] = {
      {b.pointer, a.pointer, 1},
      {a.pointer, b.pointer, 0},
      {b.pointer, lib->object.pointer, 1},
      {c.pointer, i.pointer, 1},
      {a.pointer, i.pointer, 0},
      {d.pointer, b.pointer, 0},
      {ArrayOf(pcO::java.intType), lib->cloneable.pointer, 1},
      {ArrayOf(pcO::java.intType), lib->serializable.pointer, 1},
      {ArrayOf(pcO::java.intType), i.pointer, -1},
      {a.pointer, pcO::java.intType, -1},
  };
  for (const Case& k : cases) EXPECT_EQ(pcMix::IsSubclass(k.x, k.y), k.expected) << &k - cases;
}

TEST_F(TypesTest, ArrayTests) {
  struct_rec* ints2 = ArrayOf(ArrayOf(pcO::java.intType));
  struct Case {
    struct_rec* value;
    int dims;
    struct_rec* element;
    int expected;
  };
  const Case cases[] = {
      {ints2, 1, lib->object.pointer, 1},
      {ints2, 2, lib->object.pointer, 0},
      {ArrayOf(b.pointer), 1, lib->object.pointer, 1},
      {ArrayOf(b.pointer), 1, a.pointer, 1},
      {ArrayOf(a.pointer), 1, b.pointer, 0},
      {ArrayOf(pcO::java.intType), 1, pcO::java.intType, 1},
      {ArrayOf(pcO::java.intType), 1, pcO::java.longType, 0},
      {ArrayOf(pcO::java.intType), 2, pcO::java.intType, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(pcMix::ArrayTypeTest(k.value, Dims(k.dims), k.element), k.expected) << &k - cases;
}

TEST_F(TypesTest, ExactStaticTypes) {
  EXPECT_TRUE(pcMix::HasExactStaticType(b.pointer));
  EXPECT_FALSE(pcMix::HasExactStaticType(a.pointer));
  EXPECT_TRUE(pcMix::HasExactStaticType(ArrayOf(pcO::java.doubleType)));
  EXPECT_FALSE(pcMix::HasExactStaticType(ArrayOf(a.pointer)));
  EXPECT_FALSE(pcMix::HasExactStaticType(pcO::java.intType));
}

TEST_F(TypesTest, TypeTestOfFreshAndPossiblyNullValues) {
  object_rec* vb = Local("vb", b.pointer);
  object_rec* va = Local("va", a.pointer);
  EXPECT_EQ(pcMix::TypeTest(New(b), nullptr, a.pointer), 1);
  EXPECT_EQ(pcMix::TypeTest(Var(vb), nullptr, a.pointer), 2);
  EXPECT_EQ(pcMix::TypeTest(Var(vb), nullptr, d.pointer), 0);
  EXPECT_EQ(pcMix::TypeTest(Var(va), nullptr, b.pointer), -1);
  // Through conversions and guards.
  EXPECT_EQ(pcMix::TypeTest(Unary(su_cast, a.pointer, New(b)), nullptr, a.pointer), 1);
  // A class of a module that is not generated answers no at once.
  d.module->xtags |= 0x4000000;
  EXPECT_EQ(pcMix::TypeTest(New(b), nullptr, d.pointer), 0);
}

TEST_F(TypesTest, LocalsAssignedOneClassKeepIt) {
  object_rec* p = MethodOf(a.module, "m", "(Lp/A;)V", 0x8, {a.pointer}, pcO::java.voidType);
  object_rec* one = Local("one", a.pointer, p->type);
  object_rec* two = Local("two", a.pointer, p->type);
  object_rec* copy = Local("copy", a.pointer, p->type);
  node_rec* ifNode = Node(nd_if, pcO::java.voidType);
  ifNode->l = Bool(true);
  ifNode->r = Node(nd_node, pcO::java.voidType);
  ifNode->r->l = Assign(one, New(b));
  ifNode->r->r = Assign(one, Null());
  SetBody(p, Chain({ifNode, Assign(two, New(b)), Assign(two, New(a)), Assign(copy, Var(one))}));
  pcMix::AnalyseLocals(p);
  EXPECT_EQ(pcMix::ExactClass(Var(one)), b.pointer);
  EXPECT_EQ(pcMix::ExactClass(Var(two)), nullptr);
  EXPECT_EQ(pcMix::ExactClass(Var(copy)), b.pointer);
  object_rec* param = pcMix::NextObject(p->type->members);
  ASSERT_NE(param, nullptr);
  EXPECT_NE(param->marks & pcMix::mark_never_assigned, 0u);
  EXPECT_NE(p->marks & pcMix::mark_analysed, 0u);
}

TEST_F(TypesTest, CallsInsideHandlersAreMarked) {
  object_rec* p = MethodOf(a.module, "h", "()V", 0x8, {}, pcO::java.voidType);
  object_rec* q = MethodOf(a.module, "q", "()V", 0x8, {}, pcO::java.voidType);
  auto call = [&] {
    node_rec* n = Node(nd_call, pcO::java.voidType);
    n->obj = q;
    return n;
  };
  node_rec* inside = call();
  node_rec* outside = call();
  node_rec* thrown = call();
  node_rec* except = Node(nd_except, pcO::java.voidType);
  except->l = outside;
  except->r = inside;
  node_rec* th = Node(nd_throw, pcO::java.voidType);
  th->r = thrown;
  SetBody(p, Chain({except, th}));
  pcMix::AnalyseLocals(p);
  EXPECT_NE(inside->nflags & pcMix::nf_in_handler, 0u);
  EXPECT_NE(thrown->nflags & pcMix::nf_in_handler, 0u);
  EXPECT_EQ(outside->nflags & pcMix::nf_in_handler, 0u);
}

TEST_F(TypesTest, MethodsThatReturnTheirReceiverAreSeenThrough) {
  object_rec* self = MethodOf(a.module, "self", "()Lp/A;", 0, {}, a.pointer);
  object_rec* none = MethodOf(a.module, "none", "()Lp/A;", 0, {}, a.pointer);
  object_rec* receiver = pcMix::NextObject(self->type->members);
  ASSERT_NE(receiver, nullptr);
  SetBody(self, nullptr);
  Block(self)->r = Return(self, Var(receiver));
  SetBody(none, nullptr);
  Block(none)->r = Return(none, Null());
  EXPECT_TRUE(pcMix::ReturnsReceiver(self));
  EXPECT_FALSE(pcMix::ReturnsReceiver(none));
  object_rec* v = Local("v", b.pointer);
  auto callOf = [&](object_rec* m) {
    node_rec* n = Node(nd_call, a.pointer);
    n->obj = m;
    n->r = Var(v);
    return n;
  };
  EXPECT_EQ(Text(pcMix::StripConversions(callOf(self), 0)), "v");
  EXPECT_EQ(pcMix::StripConversions(callOf(none), 0)->mode, nd_call);
  node_rec* marked = callOf(self);
  pcMix::StripConversions(marked, 1);
  EXPECT_NE(marked->nflags & pcMix::nf_through_receiver, 0u);
  EXPECT_EQ(pcMix::ExactClass(callOf(self)), b.pointer);
}

}  // namespace
}  // namespace treeopt_test
