#include <stdexcept>
#include "natcomp/util/Fail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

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

// Classes for the checked casts: an exact match takes a shortcut, every
// other case the general cast, and both must give what dynamic_cast gives
// (the same object, the same address, or NIL).
struct Shape : nc::Managed {};
struct Round : Shape {};
struct Circle final : Round {};
struct Square : Shape {};
struct Label {
  virtual ~Label() = default;
  int text = 0;
};
// Shape at a nonzero offset: a cast to it must move the pointer.
struct Badge final : Label, Shape {};
struct Shared : virtual Shape {};
// Shape twice (Round's and Square's): from Square's a cast to Round must
// cross to the other part, which the static cast would not.
struct Twin final : Round, Square {};
struct Tiled final : Shared {};

template <class T, class B>
void ExpectCastsAgree(B* p, bool is) {
  SCOPED_TRACE(typeid(T).name());
  EXPECT_EQ(dynamic_cast<T*>(p) != nullptr, is);
  EXPECT_EQ(nc::Is<T>(p), is);
  EXPECT_EQ(nc::Is<T>(static_cast<const B*>(p)), is);
  if (is) {
    EXPECT_EQ(nc::Guard<T>(p), dynamic_cast<T*>(p));
    EXPECT_EQ(nc::Guard<const T>(static_cast<const B*>(p)), dynamic_cast<const T*>(p));
  } else {
    EXPECT_THROW(nc::Guard<T>(p), nc::InternalFailure);
  }
}

TEST(Fail, CheckedCastsAgreeWithDynamicCast) {
  Shape shape;
  Round round;
  Circle circle;
  Square square;
  Badge badge;
  Tiled tiled;
  Shape* badgeShape = &badge;
  ASSERT_NE(static_cast<void*>(badgeShape), static_cast<void*>(&badge));
  Label* badgeLabel = &badge;

  // Exact matches, extensions, siblings and bases, final and not.
  ExpectCastsAgree<Shape>(static_cast<Shape*>(&shape), true);
  ExpectCastsAgree<Round>(static_cast<Shape*>(&shape), false);
  ExpectCastsAgree<Round>(static_cast<Shape*>(&round), true);
  ExpectCastsAgree<Round>(static_cast<Shape*>(&circle), true);
  ExpectCastsAgree<Circle>(static_cast<Shape*>(&circle), true);
  ExpectCastsAgree<Circle>(static_cast<Shape*>(&round), false);
  ExpectCastsAgree<Circle>(static_cast<Shape*>(&square), false);
  ExpectCastsAgree<Circle>(static_cast<Round*>(&circle), true);
  ExpectCastsAgree<Square>(static_cast<Shape*>(&circle), false);
  ExpectCastsAgree<Shape>(static_cast<Shape*>(&circle), true);
  // A base at an offset, down and across.
  ExpectCastsAgree<Badge>(badgeShape, true);
  ExpectCastsAgree<Badge>(badgeLabel, true);
  ExpectCastsAgree<Label>(badgeShape, true);
  ExpectCastsAgree<Shape>(badgeLabel, true);
  ExpectCastsAgree<Round>(badgeShape, false);
  ExpectCastsAgree<Circle>(badgeShape, false);
  // A virtual base, which only the general cast can leave.
  ExpectCastsAgree<Tiled>(static_cast<Shape*>(&tiled), true);
  ExpectCastsAgree<Shared>(static_cast<Shape*>(&tiled), true);
  ExpectCastsAgree<Tiled>(static_cast<Shared*>(&tiled), true);
  ExpectCastsAgree<Circle>(static_cast<Shape*>(&tiled), false);
  ExpectCastsAgree<Tiled>(static_cast<Shape*>(&circle), false);

  EXPECT_FALSE(nc::Is<Circle>(static_cast<Shape*>(nullptr)));
  EXPECT_FALSE(nc::Is<Shape>(static_cast<Shape*>(nullptr)));
}

// A cast to a class that is extended remembers the object types it found
// to be one: the same type again, at the same place of the object, takes
// the static cast.  Every order of found, not found, the same type from
// another part and more types than are remembered must agree with
// dynamic_cast on every repetition.
TEST(Fail, RememberedCastsAgreeWithDynamicCast) {
  struct Oval : Round {};
  struct Disc : Round {};
  struct Ring : Round {};
  struct Arc : Round {};
  Round round;
  Circle circle;
  Square square;
  Twin twin;
  Oval oval;
  Disc disc;
  Ring ring;
  Arc arc;
  Shape* twinRound = static_cast<Round*>(&twin);
  Shape* twinSquare = static_cast<Square*>(&twin);
  ASSERT_NE(static_cast<void*>(twinRound), static_cast<void*>(twinSquare));
  struct Case {
    Shape* p;
    bool isRound;
  };
  const Case cases[] = {
      {twinRound, true}, {twinSquare, true}, {&circle, true}, {&square, false}, {&oval, true},
      {&disc, true},     {&ring, true},      {&arc, true},    {&round, true},   {twinSquare, true},
  };
  for (int pass = 0; pass < 3; ++pass)
    for (const Case& c : cases) {
      ExpectCastsAgree<Round>(c.p, c.isRound);
      ExpectCastsAgree<Square>(c.p, !c.isRound || c.p == twinRound || c.p == twinSquare);
    }
  for (int pass = 0; pass < 3; ++pass) {
    ExpectCastsAgree<Round>(twinSquare, true);
    ExpectCastsAgree<Round>(twinRound, true);
  }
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

// A record that notes the order in which records are destroyed.
struct Ordered : nc::Managed {
  Ordered(std::vector<int>* log, int id) : log(log), id(id) {}
  ~Ordered() override { log->push_back(id); }
  std::vector<int>* log;
  int id;
  char payload[40] = {};
};
struct Large : nc::Managed {
  char payload[100000] = {};
};

TEST(Heap, RecordsToSendsNewToAnArenaWhileItLives) {
  int freed = 0;
  nc::Arena outer;
  nc::Arena inner;
  std::size_t process = nc::ProcessArena().Count();
  EXPECT_EQ(&nc::CurrentArena(), &nc::ProcessArena());
  {
    nc::RecordsTo toOuter(outer);
    nc::New<Derived>(&freed);
    {
      nc::RecordsTo toInner(inner);
      EXPECT_EQ(&nc::CurrentArena(), &inner);
      nc::New<Derived>(&freed);
      nc::New<Derived>(&freed);
    }
    nc::New<Derived>(&freed);
    // A failure inside a scope puts the arena before back as well.
    EXPECT_THROW(
        {
          nc::RecordsTo toInner(inner);
          throw std::runtime_error("failure");
        },
        std::runtime_error);
    EXPECT_EQ(&nc::CurrentArena(), &outer);
  }
  EXPECT_EQ(&nc::CurrentArena(), &nc::ProcessArena());
  EXPECT_EQ(outer.Count(), 2u);
  EXPECT_EQ(inner.Count(), 2u);
  EXPECT_EQ(nc::ProcessArena().Count(), process);
  inner.Reset();
  EXPECT_EQ(freed, 2);
}

TEST(Heap, ArenaDestroysNewestFirstMadeAndAdoptedAlike) {
  std::vector<int> log;
  nc::Arena arena;
  arena.Make<Ordered>(&log, 1);
  arena.Adopt(std::make_unique<Ordered>(&log, 2));
  for (int id = 3; id <= 3000; ++id) arena.Make<Ordered>(&log, id);
  EXPECT_EQ(arena.Count(), 3000u);
  arena.Reset();
  ASSERT_EQ(log.size(), 3000u);
  for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i], static_cast<int>(3000 - i));
  EXPECT_EQ(arena.Reserved(), 0u);
  // The arena serves again after its reset.
  arena.Make<Ordered>(&log, 7);
  EXPECT_EQ(arena.Count(), 1u);
}

// A record of an odd size, and one that asks for more than a pointer's alignment.
struct Odd : nc::Managed {
  char payload[13] = {};
};
struct Wide : nc::Managed {
  alignas(16) long double value = 0;
  char tail = 0;
};

TEST(Heap, ArenaRecordsAreAlignedAndApart) {
  std::vector<int> log;  // outlives the arena, whose records write to it
  nc::Arena arena;
  struct Case {
    const char* what;
    nc::Managed* (*make)(nc::Arena&, std::vector<int>*);
    std::size_t size;
    std::size_t align;
  };
  const Case cases[] = {
      {"small", [](nc::Arena& a, std::vector<int>* l) -> nc::Managed* { return a.Make<Ordered>(l, 0); }, sizeof(Ordered),
       alignof(Ordered)},
      {"large", [](nc::Arena& a, std::vector<int>*) -> nc::Managed* { return a.Make<Large>(); }, sizeof(Large),
       alignof(Large)},
      {"bare", [](nc::Arena& a, std::vector<int>*) -> nc::Managed* { return a.Make<Base>(); }, sizeof(Base),
       alignof(Base)},
      {"odd", [](nc::Arena& a, std::vector<int>*) -> nc::Managed* { return a.Make<Odd>(); }, sizeof(Odd), alignof(Odd)},
      {"wide", [](nc::Arena& a, std::vector<int>*) -> nc::Managed* { return a.Make<Wide>(); }, sizeof(Wide),
       alignof(Wide)},
  };
  std::vector<std::pair<std::uintptr_t, std::size_t>> spans;
  for (int round = 0; round < 50; ++round)
    for (const Case& c : cases) {
      auto at = reinterpret_cast<std::uintptr_t>(c.make(arena, &log));
      EXPECT_EQ(at % c.align, 0u) << c.what;
      spans.emplace_back(at, c.size);
    }
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i) EXPECT_GE(spans[i].first, spans[i - 1].first + spans[i - 1].second);
  EXPECT_GE(arena.Reserved(), 50 * sizeof(Large));
}

TEST(Heap, ArenaPacksRecordsAtTheirOwnAlignment) {
  // Records of pointer alignment follow each other at their size rounded
  // to a pointer, not to the largest alignment; a wider record between
  // them starts at its own alignment.
  nc::Arena arena;
  static_assert(alignof(Odd) == alignof(void*) && sizeof(Odd) % 16 == 8);
  auto first = reinterpret_cast<std::uintptr_t>(arena.Make<Odd>());
  auto second = reinterpret_cast<std::uintptr_t>(arena.Make<Odd>());
  EXPECT_EQ(second - first, sizeof(Odd));
  auto wide = reinterpret_cast<std::uintptr_t>(arena.Make<Wide>());
  EXPECT_EQ(wide % 16, 0u);
  EXPECT_GE(wide, second + sizeof(Odd));
  EXPECT_LT(wide, second + sizeof(Odd) + 16);
  auto third = reinterpret_cast<std::uintptr_t>(arena.Make<Odd>());
  EXPECT_EQ(third, wide + sizeof(Wide));
  EXPECT_EQ(arena.Reserved(), std::size_t{64 * 1024});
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
