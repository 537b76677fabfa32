#include "natcomp/util/Fail.h"

#include <gtest/gtest.h>

#include "natcomp/util/Args.h"
#include "natcomp/util/Heap.h"
#include "natcomp/util/Str.h"

namespace {

struct Base : nc::Managed {};
struct Derived : Base {
  explicit Derived(int* counter) : counter(counter) {}
  ~Derived() override { ++*counter; }
  int* counter;
};

TEST(Fail, AssertTextNamesCodeLineAndSource) {
  int line = 0;
  try {
    line = __LINE__ + 1;
    NC_ASSERT_CODE(1 + 1 == 3, 42);
    FAIL() << "no failure";
  } catch (const nc::InternalFailure& f) {
    EXPECT_EQ(f.code(), 42);
    EXPECT_EQ(f.line(), line);
    EXPECT_EQ(f.source(), "Fail_test.cpp");
    EXPECT_EQ(std::string(f.what()),
              "ASSERT(FALSE,42) at line " + std::to_string(line) + " of Fail_test.cpp");
  }
}

TEST(Fail, GuardsThrowInsteadOfCrashing) {
  int* none = nullptr;
  EXPECT_THROW(nc::Nil(none), nc::InternalFailure);
  EXPECT_THROW(nc::Idx(5, 5), nc::InternalFailure);
  EXPECT_THROW(nc::Idx(-1, 5), nc::InternalFailure);
  EXPECT_EQ(nc::Idx(4, 5), 4);

  int n = 0;
  Derived d(&n);
  Base* b = &d;
  EXPECT_TRUE(nc::Is<Derived>(b));
  EXPECT_EQ(nc::Guard<Derived>(b), &d);
  Base plain;
  EXPECT_FALSE(nc::Is<Derived>(&plain));
  EXPECT_THROW(nc::Guard<Derived>(static_cast<Base*>(&plain)), nc::InternalFailure);
  EXPECT_THROW(nc::Guard<Derived>(static_cast<Base*>(nullptr)), nc::InternalFailure);
}

TEST(Heap, ArenaResetFreesEverything) {
  int freed = 0;
  nc::Arena arena;
  for (int i = 0; i < 10; ++i) arena.Make<Derived>(&freed);
  EXPECT_EQ(arena.Count(), 10u);
  arena.Reset();
  EXPECT_EQ(freed, 10);
  EXPECT_EQ(arena.Count(), 0u);
}

TEST(Str, PlacesTextAndCheckedIndex) {
  nc::String s = nc::StrOf("abc");
  EXPECT_EQ(s->places(), 4);
  EXPECT_EQ(s->TextLength(), 3);
  EXPECT_EQ(s->Text(), "abc");
  EXPECT_THROW((*s)[4], nc::InternalFailure);
  nc::String full = nc::NewChars(2);
  (*full)[0] = 'x';
  (*full)[1] = 'y';
  EXPECT_EQ(full->TextLength(), 2);
  EXPECT_STREQ(full->c_str(), "xy");
}

TEST(Args, WordLayoutOfEachKind) {
  nc::Args a{"ab", 7, -1, 1.0};
  ASSERT_EQ(a.size(), 3u + 1u + 1u + 2u);
  EXPECT_EQ(a.words()[1], 0u);
  EXPECT_EQ(a.words()[2], 2u);  // highest index of a 3-place array
  EXPECT_EQ(a.words()[3], 7u);
  EXPECT_EQ(a.words()[4], 0xFFFFFFFFu);
  EXPECT_EQ(a.words()[5], 0u);
  EXPECT_EQ(a.words()[6], 0x3FF00000u);
}

}  // namespace
