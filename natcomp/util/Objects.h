// The root class of the front end's and the translator's records, a
// growable character buffer, and conversions of values to strings.
//
// Every formatted text of these records is built through the compiler's
// formatter (JFormOut): FormatStr with its "%O" printing an object through
// ObjToStrs::ObjToText.
#pragma once

#include <cstdint>
#include <span>

#include "natcomp/util/Args.h"
#include "natcomp/util/Heap.h"
#include "natcomp/util/Str.h"

namespace pcK {
struct node_rec;
}

namespace Objects {

void Init();

// Root of the records.  It has no fields.  Operations in slot order:
// Gen, ToString, Default2, Equals, Clone, Copy, Init.
//
// Clone needs a new object of the receiver's dynamic type with every field
// zero or NIL; NewEmpty makes it.  Every class that can be cloned overrides
// NewEmpty to allocate a default-constructed object of its own class in the
// process arena (its fields must default to zero / NIL; its Init is not
// run).  ObjectDesc's own NewEmpty refuses to stand in for an extension
// that did not override it, so a forgotten override is an internal failure
// instead of a clone of the wrong type.
class ObjectDesc : public nc::Managed {
public:
  // Lowers the record to a tree node.  Abstract: an internal failure unless
  // the class redefines it.
  virtual pcK::node_rec* Gen();
  // The text of the record; the root answers "Object".
  virtual nc::String ToString();
  // Answers NIL.
  virtual ObjectDesc* Default2();
  // Whether other is this very object.
  virtual bool Equals(ObjectDesc* other);
  // A new object of the same dynamic type made by NewEmpty, into which Copy
  // takes this object's fields.
  virtual ObjectDesc* Clone();
  // Takes the fields of another object of the same type; the root does nothing.
  virtual void Copy(ObjectDesc* from);
  // Called by the makers after allocation; the root does nothing.
  virtual void Init();

  // A new object of the receiver's class with zero fields (see above).
  virtual ObjectDesc* NewEmpty() const;
};

// A growable character buffer.  After every operation the character at
// index `length` is NUL.  A buffer without a character array (a clone) fails
// on every operation that needs one.
class StringBufferDesc : public ObjectDesc {
public:
  nc::String chars;         // the buffer; its places are the capacity
  std::int32_t length = 0;  // number of characters in the buffer

  nc::String ToString() override;
  void Init() override;
  ObjectDesc* NewEmpty() const override;

  virtual void Reverse();
  virtual void InsertLongReal(std::int32_t pos, double x);
  virtual void InsertReal(std::int32_t pos, float x);
  virtual void InsertLongInt(std::int32_t pos, std::int32_t x);
  virtual void InsertInt(std::int32_t pos, std::int32_t x);
  virtual void InsertSet(std::int32_t pos, std::uint32_t set);
  virtual void InsertChar(std::int32_t pos, char c);
  virtual void InsertBool(std::int32_t pos, bool b);
  virtual void InsertObject(std::int32_t pos, ObjectDesc* obj);
  virtual void InsertFormatted(std::int32_t pos, std::span<const char> format, const nc::Args& args);
  virtual void InsertArray(std::int32_t pos, std::span<const char> text);
  // A NIL string inserts "NIL".
  virtual void InsertString(std::int32_t pos, const nc::String& s);
  // Copies characters srcBegin .. srcEnd - 1 to dst from dstBegin on, never
  // writing dst's last place; writes no NUL.
  virtual void GetChars(std::int32_t srcBegin, std::int32_t srcEnd, std::span<char> dst,
                        std::int32_t dstBegin);
  virtual void SetCharAt(std::int32_t i, char c);  // 0 <= i < length
  virtual char CharAt(std::int32_t i);             // 0 <= i <= length
  virtual std::int32_t Capacity();
  // Sets the number of characters; new places become blanks.
  virtual void SetLength(std::int32_t n);
  virtual std::int32_t Length();
  virtual void AppendLongReal(double x);
  virtual void AppendReal(float x);
  virtual void AppendLongInt(std::int32_t x);
  virtual void AppendInt(std::int32_t x);
  virtual void AppendSet(std::uint32_t set);
  virtual void AppendChar(char c);
  virtual void AppendBool(bool b);
  // Appends `count` characters of `text` starting at its index `start`
  // (NULs included); start + count must lie inside the array.
  virtual void AppendChars(std::span<const char> text, std::int32_t start, std::int32_t count);
  virtual void AppendObject(ObjectDesc* obj);
  virtual void AppendFormatted(std::span<const char> format, const nc::Args& args);
  virtual void AssignArray(std::span<const char> text);
  virtual void AssignString(const nc::String& s);
  virtual void EnsureCapacity(std::int32_t n);
  // A new empty buffer of n + 1 places when n > 0; nothing otherwise.
  virtual void InitCapacity(std::int32_t n);
  virtual void AppendArray(std::span<const char> text);
  // The string must not be NIL.
  virtual void AppendString(const nc::String& s);

private:
  nc::CharArray& Buffer();
  void Insert(std::int32_t pos, std::string_view text);
  void Append(std::string_view text);
};

// The context of FormatInto: the text being built.
struct desc_rec {
  char* fixed = nullptr;  // a fixed area of 16384 places; never used here
  nc::String buf;         // the text being built
  std::int32_t max = 0;   // last index of buf that may hold a character
  std::int32_t pos = 0;   // characters written so far
};

// Formats into a new string (line-end selector '2', so "\n" is CR LF).
void FormatInto(nc::String& result, std::span<const char> format, const nc::Args& args);
// The writer of FormatInto: appends the first n characters of piece.
void SinkWrite(desc_rec& context, std::span<const char> piece, std::int32_t n);

// A new buffer with room for 16 characters.
StringBufferDesc* NewStringBuffer();
// A new buffer holding the text of the characters.
StringBufferDesc* NewStringBufferOf(std::span<const char> text);
// The text of a format with its arguments ("%O" prints an object).
nc::String FormatStr(std::span<const char> format, const nc::Args& args);
nc::String BoolToStr(bool b);
nc::String CharToStr(char c);  // empty for NUL
nc::String MakeStr(std::span<const char> text);
// The text the formatter gives for "%g", which has no real formatting: "0.0".
nc::String LongRealToStr(double x);
nc::String RealToStr(float x);
nc::String IntToStr(std::int32_t x);
nc::String LongIntToStr(std::int32_t x);
// "NIL" for NIL, else the object's ToString (which may be NIL).
nc::String ObjToStr(ObjectDesc* obj);
// The formatter's "%{}" text of a 32-bit set, e.g. {0..2,5}.
nc::String SetToStr(std::uint32_t set);

}  // namespace Objects
