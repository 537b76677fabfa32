#include "natcomp/util/Vectors.h"

#include <gtest/gtest.h>

namespace {

using Vectors::StackDesc;
using Vectors::VectorDesc;

struct Item : Objects::ObjectDesc {
  explicit Item(std::string t = "") : text(std::move(t)) {}
  std::string text;
  nc::String ToString() override { return nc::StrOf(text); }
  Objects::ObjectDesc* NewEmpty() const override { return nc::New<Item>(); }
};

Item* I(const char* t) { return nc::New<Item>(t); }

template <class V = VectorDesc>
V* Make(std::initializer_list<Objects::ObjectDesc*> elems = {}) {
  V* v = nc::New<V>();
  v->Init();
  for (auto* e : elems) v->AddElement(e);
  return v;
}

TEST(Vectors, NewVector) {
  Vectors::Init();
  VectorDesc* v = Make();
  EXPECT_EQ(v->Size(), 0);
  EXPECT_EQ(v->Capacity(), 10);
  EXPECT_TRUE(v->IsEmpty());
  EXPECT_EQ(v->FirstElement(), nullptr);
  EXPECT_EQ(v->LastElement(), nullptr);
  EXPECT_EQ(v->ToString()->Text(), "[]");
  EXPECT_EQ(Make({I("a"), nullptr, I("c")})->ToString()->Text(), "[a, NIL, c]");
}

TEST(Vectors, Growth) {
  VectorDesc* v = Make();
  for (int i = 0; i < 11; ++i) v->AddElement(I("x"));
  EXPECT_EQ(v->Capacity(), 20);
  for (int i = 0; i < 10; ++i) v->AddElement(I("x"));
  EXPECT_EQ(v->Capacity(), 40);

  auto* w = nc::New<VectorDesc>();
  w->InitCapacityIncr(4, 3);
  for (int i = 0; i < 5; ++i) w->AddElement(I("y"));
  EXPECT_EQ(w->Capacity(), 7);
  for (int i = 0; i < 3; ++i) w->AddElement(I("y"));
  EXPECT_EQ(w->Capacity(), 10);
  w->InitCapacityIncr(5, -1);  // refused: nothing changes
  EXPECT_EQ(w->Size(), 8);

  // Without an element array: size 0, capacity 0; adding starts one.
  auto* z = nc::New<VectorDesc>();
  z->InitCapacity(0);
  EXPECT_EQ(z->Capacity(), 0);
  EXPECT_EQ(z->Size(), 0);
  EXPECT_THROW(z->At(0), nc::InternalFailure);
  z->AddElement(I("a"));
  EXPECT_EQ(z->Size(), 1);
  EXPECT_EQ(z->Capacity(), 1);
}

TEST(Vectors, InsertRemoveAndSize) {
  Item *a = I("a"), *b = I("b"), *c = I("c"), *x = I("x");
  VectorDesc* v = Make({a, b});
  v->InsertElementAt(x, 0);
  EXPECT_EQ(v->ToString()->Text(), "[x, a, b]");
  VectorDesc* w = Make({a, b});
  w->InsertElementAt(x, 2);
  EXPECT_EQ(w->ToString()->Text(), "[a, b, x]");

  VectorDesc* r = Make({a, b, c});
  r->RemoveElementAt(0);
  EXPECT_EQ(r->ToString()->Text(), "[b, c]");
  EXPECT_EQ(r->At(2), nullptr);
  EXPECT_THROW(r->RemoveElementAt(2), nc::InternalFailure);  // at or above count
  EXPECT_EQ(r->Size(), 2);

  VectorDesc* s = Make({a, b, c});
  s->SetSize(1);
  EXPECT_EQ(s->ToString()->Text(), "[a]");
  for (int i = 1; i < s->Capacity(); ++i) EXPECT_EQ(s->At(i), nullptr);
  VectorDesc* t = Make({a});
  t->SetSize(5);
  EXPECT_EQ(t->ToString()->Text(), "[a, NIL, NIL, NIL, NIL]");

  VectorDesc* e = Make();
  e->TrimToSize();
  EXPECT_EQ(e->Capacity(), 1);
  VectorDesc* f = Make({a, b, c});
  f->TrimToSize();
  EXPECT_EQ(f->Capacity(), 3);

  // Indexes are checked against the array's places only.
  VectorDesc* g = Make({a});
  g->SetElementAt(b, 9);
  EXPECT_EQ(g->At(9), b);
  EXPECT_EQ(g->Size(), 1);
  EXPECT_THROW(g->At(10), nc::InternalFailure);
  EXPECT_THROW(g->SetElementAt(b, -1), nc::InternalFailure);

  Objects::ObjectDesc* out[2] = {x, x};
  Make({a, b, c})->CopyInto(out);
  EXPECT_EQ(out[0], a);
  EXPECT_EQ(out[1], b);
  g->RemoveAll();
  EXPECT_EQ(g->Size(), 0);
  EXPECT_EQ(g->At(9), nullptr);
}

TEST(Vectors, SearchesUseEquals) {
  Item *a = I("a"), *b = I("b"), *absent = I("a");
  VectorDesc* v = Make({a, b, a});
  EXPECT_EQ(v->IndexOf(a), 0);
  EXPECT_EQ(v->LastIndexOf(a), 2);
  EXPECT_EQ(v->IndexOfFrom(a, 1), 2);
  EXPECT_EQ(v->LastIndexOfFrom(a, 1), 0);
  EXPECT_EQ(v->IndexOf(absent), -1);  // equal text is not equality
  EXPECT_EQ(v->IndexOf(nullptr), -1);
  EXPECT_EQ(v->LastIndexOf(nullptr), -1);
  EXPECT_TRUE(v->Contains(b));
  EXPECT_FALSE(v->RemoveElement(absent));
  EXPECT_EQ(v->Size(), 3);
  EXPECT_TRUE(v->RemoveElement(a));
  EXPECT_EQ(v->ToString()->Text(), "[b, a]");
}

TEST(Vectors, EqualsCopyAndClone) {
  Item *a = I("a"), *b = I("b");
  EXPECT_TRUE(Make({a, b})->Equals(Make({a, b})));
  EXPECT_FALSE(Make({a, b})->Equals(Make({I("a"), I("b")})));
  EXPECT_FALSE(Make({a, b})->Equals(Make({a})));
  EXPECT_TRUE(Make({a})->Equals(Make<StackDesc>({a})));
  EXPECT_FALSE(Make({a})->Equals(a));
  EXPECT_THROW(Make({a})->Equals(nullptr), nc::InternalFailure);

  VectorDesc* big = Make({b, b, b});
  auto* from = nc::New<VectorDesc>();
  from->InitCapacityIncr(2, 5);
  from->AddElement(a);
  big->Copy(from);
  EXPECT_EQ(big->ToString()->Text(), "[a]");
  EXPECT_EQ(big->increment, 5);
  EXPECT_EQ(big->Capacity(), 10);
  EXPECT_EQ(big->At(1), nullptr);  // nothing of the old contents stays behind
  big->SetSize(3);
  EXPECT_EQ(big->ToString()->Text(), "[a, NIL, NIL]");
  big->Copy(a);  // not a vector: nothing happens
  EXPECT_EQ(big->Size(), 3);

  auto* small = nc::New<VectorDesc>();
  small->InitCapacity(1);
  small->Copy(Make({a, b, a}));
  EXPECT_EQ(small->Capacity(), 3);
  EXPECT_EQ(small->ToString()->Text(), "[a, b, a]");

  StackDesc* s = Make<StackDesc>({a, b});
  auto* clone = nc::Guard<StackDesc>(s->Clone());
  EXPECT_TRUE(clone->Equals(s));
  EXPECT_EQ(clone->Capacity(), 2);
  clone->Push(a);
  EXPECT_EQ(s->Size(), 2);
  auto* emptyClone = nc::Guard<VectorDesc>(Make()->Clone());
  EXPECT_EQ(emptyClone->Capacity(), 0);
  emptyClone->AddElement(a);
  EXPECT_EQ(emptyClone->Size(), 1);
}

TEST(Vectors, Stack) {
  Item *a = I("a"), *b = I("b");
  StackDesc* s = Make<StackDesc>();
  EXPECT_TRUE(s->Empty());
  EXPECT_EQ(s->Top(), nullptr);
  s->Push(a);
  s->Push(b);
  s->Push(a);
  EXPECT_EQ(s->Search(a), 1);
  EXPECT_EQ(s->Search(b), 2);
  EXPECT_EQ(s->Search(I("a")), -1);
  EXPECT_EQ(s->Pop(), a);
  EXPECT_EQ(s->Size(), 2);
  EXPECT_EQ(s->Top(), b);
}

// An operand stack that wraps its values, as the translator's does: the
// inherited operations go through its overrides.
struct Wrapped : StackDesc {
  int pushes = 0;
  void Push(Vectors::Object o) override {
    ++pushes;
    StackDesc::Push(o);
  }
  Vectors::Object Top() override { return count == 0 ? nullptr : I("top"); }
};

TEST(Vectors, OverridesApplyInsideInheritedOperations) {
  auto* w = nc::New<Wrapped>();
  w->Init();
  w->Push(I("a"));
  EXPECT_EQ(w->pushes, 1);
  EXPECT_EQ(static_cast<Item*>(w->Pop())->text, "top");
  EXPECT_TRUE(w->Empty());
}

TEST(Vectors, PopOfAnEmptyStackReportsTheStackBalance) {
  StackDesc* s = Make<StackDesc>();
  testing::internal::CaptureStdout();
  EXPECT_THROW(s->Pop(), nc::InternalFailure);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nInternal ERROR: bad bytecode stack balance decompilation\n");
  testing::internal::CaptureStdout();
  EXPECT_THROW(Make({I("a")})->RemoveElementAt(-1), nc::InternalFailure);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("stack balance"), std::string::npos);
}

}  // namespace
