#include "natcomp/util/Objects.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <typeinfo>

#include "natcomp/util/JFormOut.h"
#include "natcomp/util/JFormStr.h"
#include "natcomp/util/JStrings.h"
#include "natcomp/util/Module.h"
#include "natcomp/util/ObjToStrs.h"

namespace Objects {

void Init() {
  NC_INIT_ONCE();
  JStrings::Init();
  JFormOut::Init();
  JFormStr::Init();
  ObjToStrs::Init();
}

// ---------------------------------------------------------------------------
// ObjectDesc

pcK::node_rec* ObjectDesc::Gen() { nc::Abstract(); }

nc::String ObjectDesc::ToString() { return nc::StrOf("Object"); }

ObjectDesc* ObjectDesc::Default2() { return nullptr; }

bool ObjectDesc::Equals(ObjectDesc* other) { return other == this; }

ObjectDesc* ObjectDesc::Clone() {
  ObjectDesc* copy = NewEmpty();
  copy->Copy(this);
  return copy;
}

void ObjectDesc::Copy(ObjectDesc*) {}

void ObjectDesc::Init() {}

ObjectDesc* ObjectDesc::NewEmpty() const {
  // An extension that does not make its own empty objects cannot be cloned.
  NC_ASSERT(typeid(*this) == typeid(ObjectDesc));
  return nc::New<ObjectDesc>();
}

// ---------------------------------------------------------------------------
// StringBufferDesc

namespace {

std::string_view TextOf(const nc::String& s) { return nc::Nil(s.get())->Text(); }

}  // namespace

nc::CharArray& StringBufferDesc::Buffer() { return *nc::Nil(chars.get()); }

nc::String StringBufferDesc::ToString() { return nc::StrOf(Buffer().Text()); }

void StringBufferDesc::Init() { InitCapacity(16); }

ObjectDesc* StringBufferDesc::NewEmpty() const { return nc::New<StringBufferDesc>(); }

// Moves the characters pos .. length (the closing NUL included) up by the
// text's size and puts the text at pos.
void StringBufferDesc::Insert(std::int32_t pos, std::string_view text) {
  Buffer();
  NC_ASSERT(pos >= 0 && pos <= length);
  const auto k = static_cast<std::int32_t>(text.size());
  EnsureCapacity(length + k);
  nc::CharArray& a = Buffer();
  for (std::int32_t i = length; i >= pos; --i) a[i + k] = a[i];
  for (std::int32_t i = 0; i < k; ++i) a[pos + i] = text[static_cast<std::size_t>(i)];
  length += k;
}

void StringBufferDesc::Append(std::string_view text) {
  Buffer();
  const auto k = static_cast<std::int32_t>(text.size());
  EnsureCapacity(length + k);
  nc::CharArray& a = Buffer();
  for (std::int32_t i = 0; i < k; ++i) a[length + i] = text[static_cast<std::size_t>(i)];
  length += k;
  a[length] = '\0';
}

void StringBufferDesc::Reverse() {
  nc::CharArray& a = Buffer();
  for (std::int32_t i = 0, j = length - 1; i < j; ++i, --j) std::swap(a[i], a[j]);
}

void StringBufferDesc::InsertLongReal(std::int32_t pos, double x) { InsertString(pos, LongRealToStr(x)); }
void StringBufferDesc::InsertReal(std::int32_t pos, float x) { InsertString(pos, RealToStr(x)); }
void StringBufferDesc::InsertLongInt(std::int32_t pos, std::int32_t x) { InsertString(pos, LongIntToStr(x)); }
void StringBufferDesc::InsertInt(std::int32_t pos, std::int32_t x) { InsertString(pos, IntToStr(x)); }
void StringBufferDesc::InsertSet(std::int32_t pos, std::uint32_t set) { InsertString(pos, SetToStr(set)); }
void StringBufferDesc::InsertChar(std::int32_t pos, char c) { Insert(pos, std::string_view(&c, 1)); }
void StringBufferDesc::InsertBool(std::int32_t pos, bool b) { InsertString(pos, BoolToStr(b)); }
void StringBufferDesc::InsertObject(std::int32_t pos, ObjectDesc* obj) { InsertString(pos, ObjToStr(obj)); }

void StringBufferDesc::InsertFormatted(std::int32_t pos, std::span<const char> format,
                                       const nc::Args& args) {
  nc::String text;
  FormatInto(text, format, args);
  InsertArray(pos, text->span());
}

void StringBufferDesc::InsertArray(std::int32_t pos, std::span<const char> text) {
  Insert(pos, nc::TextOf(text));
}

void StringBufferDesc::InsertString(std::int32_t pos, const nc::String& s) {
  Insert(pos, s != nullptr ? s->Text() : std::string_view("NIL"));
}

void StringBufferDesc::GetChars(std::int32_t srcBegin, std::int32_t srcEnd, std::span<char> dst,
                                std::int32_t dstBegin) {
  nc::CharArray& a = Buffer();
  const std::int64_t room = static_cast<std::int64_t>(dst.size()) - dstBegin - 1;
  const std::int64_t count = std::min<std::int64_t>(srcEnd - srcBegin, room);
  for (std::int64_t i = 0; i < count; ++i) {
    const auto to = nc::Idx(dstBegin + i, dst.size());
    dst[static_cast<std::size_t>(to)] = a[static_cast<std::int32_t>(srcBegin + i)];
  }
}

void StringBufferDesc::SetCharAt(std::int32_t i, char c) {
  nc::CharArray& a = Buffer();
  NC_ASSERT(i >= 0 && i < length);
  a[i] = c;
}

char StringBufferDesc::CharAt(std::int32_t i) {
  nc::CharArray& a = Buffer();
  NC_ASSERT(i >= 0 && i <= length);
  return a[i];
}

std::int32_t StringBufferDesc::Capacity() { return Buffer().places(); }

void StringBufferDesc::SetLength(std::int32_t n) {
  Buffer();
  NC_ASSERT(n >= 0);
  EnsureCapacity(n);
  nc::CharArray& a = Buffer();
  for (std::int32_t i = length; i < n; ++i) a[i] = ' ';
  a[n] = '\0';
  length = n;
}

std::int32_t StringBufferDesc::Length() { return length; }

void StringBufferDesc::AppendLongReal(double x) { AppendString(LongRealToStr(x)); }
void StringBufferDesc::AppendReal(float x) { AppendString(RealToStr(x)); }
void StringBufferDesc::AppendLongInt(std::int32_t x) { AppendString(LongIntToStr(x)); }
void StringBufferDesc::AppendInt(std::int32_t x) { AppendString(IntToStr(x)); }
void StringBufferDesc::AppendSet(std::uint32_t set) { AppendString(SetToStr(set)); }
void StringBufferDesc::AppendChar(char c) { Append(std::string_view(&c, 1)); }
void StringBufferDesc::AppendBool(bool b) { AppendString(BoolToStr(b)); }

void StringBufferDesc::AppendChars(std::span<const char> text, std::int32_t start, std::int32_t count) {
  NC_ASSERT(start >= 0 && count >= 0 &&
            static_cast<std::int64_t>(start) + count <= static_cast<std::int64_t>(text.size()));
  Append(std::string_view(text.data() + start, static_cast<std::size_t>(count)));
}

void StringBufferDesc::AppendObject(ObjectDesc* obj) { AppendString(ObjToStr(obj)); }

void StringBufferDesc::AppendFormatted(std::span<const char> format, const nc::Args& args) {
  nc::String text;
  FormatInto(text, format, args);
  AppendArray(text->span());
}

void StringBufferDesc::AssignArray(std::span<const char> text) {
  InitCapacity(static_cast<std::int32_t>(nc::TextOf(text).size()) + 16);
  AppendArray(text);
}

void StringBufferDesc::AssignString(const nc::String& s) {
  const nc::String keep = s;  // s may be this buffer's own array
  InitCapacity(static_cast<std::int32_t>(TextOf(keep).size()) + 16);
  AppendString(keep);
}

// Grows when the capacity is not above n + 1: to 2 x capacity + 2, or to
// n + 1 when n is at least that.  Every character held moves over.
void StringBufferDesc::EnsureCapacity(std::int32_t n) {
  nc::CharArray& a = Buffer();
  const std::int64_t places = a.places();
  if (places > static_cast<std::int64_t>(n) + 1) return;
  std::int64_t grown = 2 * places + 2;
  if (n >= grown) grown = static_cast<std::int64_t>(n) + 1;
  NC_ASSERT(grown <= INT32_MAX);
  nc::String fresh = nc::NewChars(static_cast<std::int32_t>(grown));
  const std::int32_t keep = std::min(length, a.places());
  if (keep > 0) std::memcpy(fresh->data(), a.data(), static_cast<std::size_t>(keep));
  chars = std::move(fresh);
}

void StringBufferDesc::InitCapacity(std::int32_t n) {
  if (n <= 0) return;
  chars = nc::NewChars(n + 1);
  length = 0;
}

void StringBufferDesc::AppendArray(std::span<const char> text) { Append(nc::TextOf(text)); }

void StringBufferDesc::AppendString(const nc::String& s) { Append(TextOf(s)); }

// ---------------------------------------------------------------------------
// Formatting

void SinkWrite(desc_rec& context, std::span<const char> piece, std::int32_t n) {
  const std::int32_t end = context.pos + n;
  if (end > context.max) {
    nc::String fresh = nc::NewChars(end + 32);
    if (context.pos > 0) {
      std::memcpy(fresh->data(), context.buf->data(), static_cast<std::size_t>(context.pos));
    }
    context.buf = std::move(fresh);
    context.max = context.buf->places() - 1;
  }
  NC_ASSERT(n >= 0 && static_cast<std::size_t>(n) <= piece.size());
  std::memcpy(context.buf->data() + context.pos, piece.data(), static_cast<std::size_t>(n));
  context.pos = end;
}

void FormatInto(nc::String& result, std::span<const char> format, const nc::Args& args) {
  desc_rec context;
  context.buf = nc::NewChars(32);
  context.max = 31;
  JFormOut::FormatToWriter(
      [&context](std::span<const char> piece, std::int32_t n) { SinkWrite(context, piece, n); },
      format, '2', args);
  result = context.buf;
  (*result)[context.pos] = '\0';
}

StringBufferDesc* NewStringBuffer() {
  auto* b = nc::New<StringBufferDesc>();
  b->Init();
  return b;
}

StringBufferDesc* NewStringBufferOf(std::span<const char> text) {
  auto* b = nc::New<StringBufferDesc>();
  b->AssignArray(text);
  return b;
}

nc::String FormatStr(std::span<const char> format, const nc::Args& args) {
  nc::String text;
  FormatInto(text, format, args);
  return text;
}

nc::String BoolToStr(bool b) { return nc::StrOf(b ? "true" : "false"); }

nc::String CharToStr(char c) { return JStrings::NewString(std::span<const char>(&c, 1)); }

nc::String MakeStr(std::span<const char> text) { return JStrings::NewString(text); }

namespace {

// The text FormatToString gives for a format of one value, in 128 places.
nc::String FormatOne(const char* format, const nc::Args& args) {
  char text[128];
  JFormStr::FormatToString(text, nc::Chars(format), args);
  return nc::StrOf(text);
}

}  // namespace

nc::String LongRealToStr(double x) { return FormatOne("%g", nc::Args{x}); }

nc::String RealToStr(float x) { return LongRealToStr(static_cast<double>(x)); }

nc::String IntToStr(std::int32_t x) { return nc::StrOf(std::to_string(x)); }

nc::String LongIntToStr(std::int32_t x) { return IntToStr(x); }

nc::String ObjToStr(ObjectDesc* obj) { return obj == nullptr ? nc::StrOf("NIL") : obj->ToString(); }

nc::String SetToStr(std::uint32_t set) { return FormatOne("%{}", nc::Args{set}); }

}  // namespace Objects
