// Formatting into a character array: the formatter of JFormOut with a
// writer that fills the caller's array.
#pragma once

#include <span>

#include "natcomp/util/JFormOut.h"

namespace JFormStr {

void Init();

// Formats into `destination` (line-end selector '0', so "\n" is CR LF),
// keeping at most its places - 1 characters (the rest is dropped without
// notice) and ending the text with NUL.  Only the first 32768 places can be
// written: output reaching position 32768 of a larger array is an internal
// failure.
void FormatToString(std::span<char> destination, std::span<const char> format,
                    std::span<const nc::Word> args);
void FormatToString(std::span<char> destination, std::span<const char> format,
                    const nc::Args& args);

}  // namespace JFormStr
