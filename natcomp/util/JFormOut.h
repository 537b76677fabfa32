// The compiler's own printf-style formatter.
//
// FormatToWriter interprets a format text with a block of argument words
// and hands the characters it produces, in order and in pieces, to a writer
// supplied by the caller.  Besides the usual conversions (d i u x X o c s)
// it knows booleans (%B, "true"/"false"), objects (%O, through their text
// operation), 32-bit sets (%{}), binary numbers (%b), a centring flag ("|"),
// a skip count (a second "."), radix suffixes (with "#": "H" after
// hexadecimal, "B" after octal) and backslash escapes in the format itself.
// It has no real-number formatting: %e %f %g (any case) take their two
// words and print "0.0".
//
// Argument words (see natcomp/util/Args.h) are read exactly as a packed
// block of 32-bit words would be: an integer, character, boolean or set is
// the low 32 bits of one word; an object one word holding its address; a
// real two words (low half first); a character array three words (its
// address, a word that must be 0, and its highest index).  At most 8192
// words are addressable; reading beyond them is an internal failure.
//
// A directive that cannot be carried out (no argument left, an unknown
// conversion letter, %c above 255, an incomplete real or array argument,
// "%{" without "}") is printed literally and gives its words back.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "natcomp/util/Args.h"

namespace JFormOut {

void Init();

// The receiver of the output: takes the first `count` characters of
// `chars`.  The writer's own state (the "context") is what it captures.
// Chunks come from the formatter's 513-place output buffer (at most 512
// characters each) or, for a plain "%s", straight from the caller's array.
using Writer = std::function<void(std::span<const char> chars, std::int32_t count)>;

// Most argument words a call can address.
inline constexpr std::size_t kMaxArgWords = 8192;

// Makes `text` (one or two characters, up to its first NUL) both line-end
// texts, the line break that the selectors '0' and '2' choose.  The
// library sets a bare line feed once at start-up.
void SetLineEnd(std::span<const char> text);

// Interprets the whole format (up to its first NUL or its end) with the
// arguments and hands the output to the writer.  The line-end selector
// chooses what "\n" produces: '0' and '2' the first and second line-end
// texts (both CR LF unless SetLineEnd
// changed them), '1' CR LF, any other character that character alone.
void FormatToWriter(const Writer& writer, std::span<const char> format, char lineEnd,
                    std::span<const nc::Word> args);
void FormatToWriter(const Writer& writer, std::span<const char> format, char lineEnd,
                    const nc::Args& args);

}  // namespace JFormOut
