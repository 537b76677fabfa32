#include "natcomp/util/Objects.h"

#include <gtest/gtest.h>

#include <climits>

#include "natcomp/util/ObjToStrs.h"

namespace {

using Objects::StringBufferDesc;

StringBufferDesc* BufferOf(const char* text) {
  StringBufferDesc* b = Objects::NewStringBuffer();
  b->AppendArray(nc::Chars(text));
  return b;
}

std::string TextOf(StringBufferDesc* b) { return std::string(b->ToString()->Text()); }

// A record with a field, cloned through NewEmpty and Copy.
struct Pair : Objects::ObjectDesc {
  int value = 0;
  nc::String ToString() override { return nc::StrOf("Pair " + std::to_string(value)); }
  void Copy(ObjectDesc* from) override { value = nc::Guard<Pair>(from)->value; }
  ObjectDesc* NewEmpty() const override { return nc::New<Pair>(); }
};
struct NoNewEmpty : Objects::ObjectDesc {};

TEST(Objects, RootOperations) {
  Objects::Init();
  auto* o = nc::New<Objects::ObjectDesc>();
  EXPECT_EQ(o->ToString()->Text(), "Object");
  EXPECT_EQ(o->Default2(), nullptr);
  EXPECT_TRUE(o->Equals(o));
  EXPECT_FALSE(o->Equals(nc::New<Objects::ObjectDesc>()));
  EXPECT_THROW(o->Gen(), nc::InternalFailure);
  Objects::ObjectDesc* c = o->Clone();
  EXPECT_NE(c, o);
  EXPECT_EQ(typeid(*c), typeid(Objects::ObjectDesc));

  auto* p = nc::New<Pair>();
  p->value = 7;
  Objects::ObjectDesc* q = p->Clone();
  ASSERT_TRUE(nc::Is<Pair>(q));
  EXPECT_EQ(static_cast<Pair*>(q)->value, 7);
  EXPECT_FALSE(p->Equals(q));
  // A class that does not make its own empty objects cannot be cloned.
  EXPECT_THROW(nc::New<NoNewEmpty>()->Clone(), nc::InternalFailure);
}

TEST(Objects, NewBufferAndGrowth) {
  StringBufferDesc* b = Objects::NewStringBuffer();
  EXPECT_EQ(b->Length(), 0);
  EXPECT_EQ(b->Capacity(), 17);
  EXPECT_EQ(TextOf(b), "");
  for (int i = 0; i < 15; ++i) b->AppendChar('a');
  EXPECT_EQ(b->Capacity(), 17);
  b->AppendChar('b');  // the sixteenth character
  EXPECT_EQ(b->Capacity(), 36);
  EXPECT_EQ(TextOf(b), std::string(15, 'a') + "b");
  StringBufferDesc* c = Objects::NewStringBuffer();
  c->EnsureCapacity(100);
  EXPECT_EQ(c->Capacity(), 101);
  StringBufferDesc* d = Objects::NewStringBufferOf(nc::Chars("abc"));
  EXPECT_EQ(d->Capacity(), 20);
  EXPECT_EQ(d->Length(), 3);
  d->AssignString(d->chars);  // its own array
  EXPECT_EQ(TextOf(d), "abc");
  d->InitCapacity(0);
  EXPECT_EQ(d->Capacity(), 20);
}

TEST(Objects, InsertAndAppend) {
  StringBufferDesc* b = BufferOf("abc");
  b->InsertChar(0, 'x');
  EXPECT_EQ(TextOf(b), "xabc");
  b->InsertString(4, nullptr);
  EXPECT_EQ(TextOf(b), "xabcNIL");
  EXPECT_EQ(b->Length(), 7);
  EXPECT_THROW(b->InsertString(8, nc::StrOf("z")), nc::InternalFailure);
  EXPECT_THROW(b->InsertString(-1, nc::StrOf("z")), nc::InternalFailure);
  // Inserting past the end would leave a gap inside the text.
  EXPECT_THROW(b->InsertChar(9, 'z'), nc::InternalFailure);
  EXPECT_THROW(b->InsertArray(8, nc::Chars("z")), nc::InternalFailure);
  b->InsertArray(1, nc::Chars("--"));
  b->InsertInt(0, -12);
  b->InsertBool(b->Length(), false);
  b->InsertSet(0, 0x7u);
  b->InsertObject(0, nullptr);
  b->InsertLongReal(0, 2.5);
  b->InsertFormatted(0, nc::Chars("<%d>"), nc::Args{9});
  EXPECT_EQ(TextOf(b), "<9>0.0NIL{0..2}-12x--abcNILfalse");

  StringBufferDesc* c = Objects::NewStringBuffer();
  c->AppendBool(true);
  c->AppendObject(nullptr);
  c->AppendInt(-5);
  c->AppendLongInt(INT_MIN);
  c->AppendReal(1.5f);
  c->AppendSet(0);
  c->AppendFormatted(nc::Chars("%s=%x"), nc::Args{"k", 255});
  EXPECT_EQ(TextOf(c), "trueNIL-5-21474836480.0{}k=ff");
  EXPECT_THROW(c->AppendString(nullptr), nc::InternalFailure);
  EXPECT_THROW(c->AssignString(nullptr), nc::InternalFailure);
}

TEST(Objects, AppendCharsTakesACountFromAStart) {
  StringBufferDesc* b = BufferOf("<");
  const char data[] = {'a', 'b', 'c', 'd', 'e'};
  b->AppendChars(data, 1, 3);
  EXPECT_EQ(TextOf(b), "<bcd");
  EXPECT_EQ(b->Length(), 4);
  const char withNul[] = {'x', '\0', 'y'};
  b->AppendChars(withNul, 0, 3);  // NULs are characters too
  EXPECT_EQ(b->Length(), 7);
  EXPECT_EQ(b->CharAt(6), 'y');
  EXPECT_EQ(TextOf(b), "<bcdx");
  // Growing keeps every character held, also behind a NUL.
  for (int i = 0; i < 40; ++i) b->AppendChar('z');
  EXPECT_EQ(b->CharAt(6), 'y');
  EXPECT_THROW(b->AppendChars(data, 3, 3), nc::InternalFailure);
  EXPECT_THROW(b->AppendChars(data, -1, 1), nc::InternalFailure);
}

TEST(Objects, LengthCharsAndReverse) {
  StringBufferDesc* e = Objects::NewStringBuffer();
  e->SetLength(3);
  EXPECT_EQ(TextOf(e), "   ");
  StringBufferDesc* b = BufferOf("abc");
  b->SetLength(1);
  EXPECT_EQ(TextOf(b), "a");
  EXPECT_THROW(b->SetLength(-1), nc::InternalFailure);

  StringBufferDesc* r = BufferOf("abcd");
  r->Reverse();
  EXPECT_EQ(TextOf(r), "dcba");
  StringBufferDesc* r3 = BufferOf("abc");
  r3->Reverse();
  EXPECT_EQ(TextOf(r3), "cba");

  EXPECT_EQ(r3->CharAt(r3->Length()), '\0');
  EXPECT_THROW(r3->CharAt(4), nc::InternalFailure);
  EXPECT_THROW(r3->SetCharAt(r3->Length(), 'x'), nc::InternalFailure);
  r3->SetCharAt(0, 'C');
  EXPECT_EQ(TextOf(r3), "Cba");

  StringBufferDesc* g = BufferOf("0123456789");
  char four[4] = {'.', '.', '.', '#'};
  g->GetChars(0, 10, four, 0);
  EXPECT_EQ(std::string(four, 4), "012#");
  char five[5] = {'.', '.', '.', '.', '.'};
  g->GetChars(4, 6, five, 1);
  EXPECT_EQ(std::string(five, 5), ".45..");
  EXPECT_THROW(g->GetChars(0, 3, five, -1), nc::InternalFailure);
}

TEST(Objects, CloneOfABufferHasNoArray) {
  StringBufferDesc* b = BufferOf("abc");
  auto* c = nc::Guard<StringBufferDesc>(b->Clone());
  EXPECT_EQ(c->chars, nullptr);
  EXPECT_THROW(c->AppendChar('x'), nc::InternalFailure);
  EXPECT_THROW(c->ToString(), nc::InternalFailure);
  EXPECT_THROW(c->Capacity(), nc::InternalFailure);
}

TEST(Objects, StringConversions) {
  EXPECT_EQ(Objects::BoolToStr(true)->Text(), "true");
  EXPECT_EQ(Objects::CharToStr('q')->Text(), "q");
  EXPECT_EQ(Objects::CharToStr('\0')->Text(), "");
  EXPECT_EQ(Objects::MakeStr(nc::Chars("xyz"))->places(), 4);
  EXPECT_EQ(Objects::IntToStr(INT_MIN)->Text(), "-2147483648");
  EXPECT_EQ(Objects::LongIntToStr(305)->Text(), "305");
  EXPECT_EQ(Objects::LongRealToStr(3.75)->Text(), "0.0");  // the formatter has no real conversion
  EXPECT_EQ(Objects::SetToStr(0x1A7u)->Text(), "{0..2,5,7..8}");
  EXPECT_EQ(Objects::ObjToStr(nullptr)->Text(), "NIL");
}

struct Named : Objects::ObjectDesc {
  nc::String name;
  nc::String ToString() override { return name; }
};

TEST(Objects, FormatStrAndObjToText) {
  const Objects::ObjectDesc* none = nullptr;
  EXPECT_EQ(Objects::FormatStr(nc::Chars("MonitorExit(%O);"), nc::Args{none})->Text(),
            "MonitorExit(NIL);");
  auto* n = nc::New<Named>();
  n->name = nc::StrOf("v1");
  EXPECT_EQ(Objects::FormatStr(nc::Chars("%O := %s;\\n"), nc::Args{n, "x"})->Text(), "v1 := x;\r\n");

  // Longer than 31 characters: the string grows to the length + 32 places.
  nc::String longer = Objects::FormatStr(nc::Chars("%40s"), nc::Args{"a"});
  EXPECT_EQ(longer->TextLength(), 40);
  EXPECT_EQ(longer->places(), 72);
  EXPECT_EQ(Objects::FormatStr(nc::Chars("%3000d"), nc::Args{5})->TextLength(), 3000);

  std::int32_t length = -1;
  EXPECT_EQ(ObjToStrs::ObjToText(nullptr, length)->Text(), "NIL");
  EXPECT_EQ(length, 3);
  EXPECT_EQ(ObjToStrs::ObjToText(n, length)->Text(), "v1");
  EXPECT_EQ(length, 2);
  n->name = nullptr;
  EXPECT_EQ(ObjToStrs::ObjToText(n, length)->Text(), "NIL");
}

}  // namespace
