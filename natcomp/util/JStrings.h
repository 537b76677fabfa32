// Operations on dynamic strings that Java names and descriptors need:
// searching a character or a text, testing a text at a position, cutting
// out a range and making a dynamic string from a character array.
//
// The text of a string is its characters before the first NUL (the whole
// array when there is none).  Every string made here is a new array exactly
// one place longer than its text, ending in NUL.  Indexes count from 0;
// -1 means that nothing was found.  A NIL string, or an index that leaves
// the array where one is required to lie inside it, is an internal failure.
#pragma once

#include <cstdint>
#include <span>

#include "natcomp/util/Str.h"

namespace JStrings {

void Init();

// IndexOfCharFrom (s, c, 0).
std::int32_t IndexOfChar(const nc::String& s, char c);
// The smallest index i, from <= i < text length, with s[i] = c; -1 when none
// or when from lies at or beyond the text's end.  A negative from fails.
std::int32_t IndexOfCharFrom(const nc::String& s, char c, std::int32_t from);
// The smallest index from `from` up to text length - 1 at which the pattern
// matches (RegionMatches); -1 when none.
std::int32_t IndexOfString(const nc::String& s, std::span<const char> pattern, std::int32_t from);
// LastIndexOfCharFrom (s, c, text length - 1).
std::int32_t LastIndexOfChar(const nc::String& s, char c);
// The largest index i, 0 <= i <= from, with s[i] = c; -1 when none or when
// from is negative.  A from beyond the array fails.
std::int32_t LastIndexOfCharFrom(const nc::String& s, char c, std::int32_t from);
// Whether the pattern's text stands in s's text at pos (exact, byte by byte).
// FALSE for a negative pos or when s's text is too short; TRUE for an empty
// pattern otherwise.
bool RegionMatches(const nc::String& s, std::span<const char> pattern, std::int32_t pos);
// A new string of end - begin + 1 places holding s's places begin .. end - 1
// (copied as they are, NULs included) and a NUL.  The range must lie inside
// s's array and end must not be below begin.
nc::String Substring(const nc::String& s, std::int32_t begin, std::int32_t end);
// A new string holding the text of a (up to its first NUL) and a NUL.
nc::String NewString(std::span<const char> a);

}  // namespace JStrings
