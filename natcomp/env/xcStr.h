// Formatted text into a growing string or a caller's fixed buffer, and the
// reading of a number written in decimal, hexadecimal or octal form.
//
// Both formatting procedures run the compiler's formatter (JFormOut) with
// the output procedure FormatOut.  "%" starts a directive ("%s", "%d",
// "%u", "%.8X" ...); "\" starts an escape: "\n" is the line end, the single
// character 10; "\r" 13, "\l" 10, "\f" 12, "\t" 9, "\e" 27, "\g" 7, "\\" a
// backslash; a backslash before any other character is written with it.
#pragma once

#include <cstdint>
#include <span>

#include "natcomp/util/Args.h"
#include "natcomp/util/Str.h"

namespace xcStr {

void Init();

// The formatter's output target: a fixed buffer or a growing string.
struct desc_rec {
  char* buffer = nullptr;   // a fixed character buffer, or none
  nc::String text;          // a growing string, or NIL
  std::int32_t high = 0;    // last usable index of the target
  std::int32_t length = 0;  // characters written so far
};

// Appends the first count characters of chars to the target.  A growing
// string is replaced by one of length + count + 32 places when they do not
// fit; a fixed buffer keeps at most `high` characters and drops the rest.
void FormatOut(desc_rec& target, std::span<const char> chars, std::int32_t count);

// Formats into a new string, NUL-terminated at its length.
void DynPrint(nc::String& text, std::span<const char> format, const nc::Args& args);
// Formats into the caller's buffer: at most its places - 1 characters, then NUL.
void BufPrint(std::span<char> buffer, std::span<const char> format, const nc::Args& args);

// Reads a number at the start of the text: blanks, an optional sign, then
// decimal digits (12), a hexadecimal number ending in "H" (1AH) or an octal
// number ending in "B" or "C" (17B).  Letters may be in either case.
// Decimal values must lie in the 32-bit signed range; hexadecimal and octal
// ones must fit 32 bits and are taken as bit patterns (FFFFFFFFH is -1).
// Nothing after the number is looked at.  FALSE when no number is read.
bool StrToInt(std::span<const char> text, std::int32_t& value);

}  // namespace xcStr
