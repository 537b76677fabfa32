#include "natcomp/util/JFormOut.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/util/ObjToStrs.h"
#include "natcomp/util/Str.h"

namespace JFormOut {

namespace {

// The two line-end texts that the selectors '0' and '2' choose.
char lineEnd1[4] = {13, 10, 0, 0};
char lineEnd2[4] = {13, 10, 0, 0};

// Flags of one directive.
enum : std::uint16_t {
  kLeft = 0x0001,    // "-": left-justify in the width
  kPlus = 0x0002,    // "+": plus sign for non-negative decimal numbers
  kZero = 0x0004,    // "$" or a width starting with "0": pad numbers with zeros
  kSuffix = 0x0008,  // "#": radix suffix ("H" hexadecimal, "B" octal)
  kSpace = 0x0010,   // " ": space for non-negative decimal numbers
  kUpper = 0x0020,   // upper-case conversion letter
  kWidth = 0x0040,   // a width was given
  kPrec = 0x0080,    // first ".": a precision follows
  kSkip = 0x0100,    // second ".": a skip count follows
  kCentre = 0x0200,  // "|": centre in the width
  kLong = 0x0400,    // "L": accepted, no effect
};

constexpr std::int32_t kOutPlaces = 513;     // the output buffer
constexpr std::int32_t kOutFlushAt = 512;    // flushed when it holds this many
constexpr std::int32_t kConvPlaces = 4096;   // the conversion buffer of a directive

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Formatter {
public:
  Formatter(const Writer& writer, std::span<const char> format, char lineEnd,
            std::span<const nc::Word> args)
      : writer_(writer), format_(format), lineEnd_(lineEnd), args_(args) {}

  void Run();

private:
  // --- format and arguments ---
  char At(std::size_t i) const { return i < format_.size() ? format_[i] : '\0'; }
  bool WordLeft() const { return cursor_ < args_.size(); }
  nc::Word TakeWord() {
    NC_ASSERT(cursor_ < kMaxArgWords);
    return args_[cursor_++];
  }
  static std::int32_t Int(nc::Word w) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(w));
  }

  // --- output buffer ---
  void Put(char c) {
    out_[outLen_++] = c;
    if (outLen_ >= kOutFlushAt) Flush();
  }
  void Flush() {
    if (outLen_ > 0) {
      writer_(std::span<const char>(out_, kOutPlaces), outLen_);
      outLen_ = 0;
    }
  }
  void Escape(char c);

  // --- directives ---
  bool Directive();
  void ParseDirective();
  void SetNumber(std::int32_t v);
  bool Convert(char conv, nc::Word value);
  bool ConvertString(nc::Word address);
  void WriteConverted();

  // Conversion buffer: numbers grow from the end towards the start, texts
  // from the start towards the end.
  void PutFront(char c) {
    NC_ASSERT(start_ > 0);
    conv_[--start_] = c;
  }
  void PutBack(char c) {
    NC_ASSERT(end_ < kConvPlaces);
    conv_[end_++] = c;
  }
  void StartNumber() { start_ = end_ = kConvPlaces; }
  void StartText() { start_ = end_ = 0; }
  void Digits(std::uint32_t v, std::uint32_t base, std::int32_t maxDigits);
  void ZeroPad(std::int32_t reserve);
  void Decimal(std::int32_t v);
  void Radix(std::uint32_t v, std::uint32_t base, char suffix);
  void Character(char c);
  void CopyText(const char* text, std::size_t places);
  void AppendDecimal(std::int32_t v);
  void Set(std::uint32_t set);

  const Writer& writer_;
  std::span<const char> format_;
  char lineEnd_;
  std::span<const nc::Word> args_;
  std::size_t pos_ = 0;     // next character of the format
  std::size_t cursor_ = 0;  // next argument word

  char out_[kOutPlaces];
  std::int32_t outLen_ = 0;

  std::uint16_t flags_ = 0;
  std::int32_t width_ = -1, prec_ = -1, skip_ = -1;
  char conv_[kConvPlaces];
  std::int32_t start_ = 0, end_ = 0;
};

void Formatter::Run() {
  for (;;) {
    const char c = At(pos_);
    if (c == '\0') break;
    if (c == '\\') {
      const char next = At(pos_ + 1);
      if (next == '\0') {
        Put('\\');
        break;
      }
      Escape(next);
      pos_ += 2;
    } else if (c == '%') {
      const char next = At(pos_ + 1);
      if (next == '\0') {
        Put('%');
        break;
      }
      if (next == '%') {
        Put('%');
        pos_ += 2;
        continue;
      }
      // A directive that fails is printed literally: its "%" now, the rest
      // as ordinary text, and its words are given back.
      const std::size_t afterPercent = pos_ + 1;
      const std::size_t cursor = cursor_;
      pos_ = afterPercent;
      if (!Directive()) {
        pos_ = afterPercent;
        cursor_ = cursor;
        Put('%');
      }
    } else {
      Put(c);
      ++pos_;
    }
  }
  Flush();
}

// An escape adds at most two characters; the buffer is emptied first when
// they might not fit.
void Formatter::Escape(char c) {
  if (outLen_ >= kOutFlushAt - 1) Flush();
  const char* end = nullptr;
  switch (c) {
    case 'n':
      if (lineEnd_ == '0') end = lineEnd1;
      else if (lineEnd_ == '2') end = lineEnd2;
      else if (lineEnd_ == '1') end = "\r\n";
      if (end != nullptr) {
        for (int i = 0; i < 4 && end[i] != '\0'; ++i) Put(end[i]);
      } else {
        Put(lineEnd_);
      }
      break;
    case 'r': Put(13); break;
    case 'l': Put(10); break;
    case 'f': Put(12); break;
    case 't': Put(9); break;
    case 'e': Put(27); break;
    case 'g': Put(7); break;
    case '\\': Put('\\'); break;
    default:
      Put('\\');
      Put(c);
      break;
  }
}

void Formatter::SetNumber(std::int32_t v) {
  if (flags_ & kSkip) {
    skip_ = v;
  } else if (flags_ & kPrec) {
    prec_ = v;
  } else {
    width_ = v;
    flags_ |= kWidth;
  }
}

// Reads flags, width, precision and skip count; pos_ ends after the
// conversion letter, which is left in the format for Directive to read.
void Formatter::ParseDirective() {
  flags_ = 0;
  width_ = prec_ = skip_ = -1;
  for (;;) {
    const char c = At(pos_);
    switch (c) {
      case ' ': flags_ |= kSpace; break;
      case '#': flags_ |= kSuffix; break;
      case '$': flags_ |= kZero; break;
      case '+': flags_ |= kPlus; break;
      case '-': flags_ |= kLeft; break;
      case '|': flags_ |= kCentre; break;
      case 'L': flags_ |= kLong; break;
      case 'h':
      case 'l': break;
      case '.': flags_ |= (flags_ & kPrec) ? kSkip : kPrec; break;
      case '*':
        if (WordLeft()) SetNumber(Int(TakeWord()));
        break;
      default:
        if (!IsDigit(c)) return;  // the conversion letter
        {
          if (c == '0' && IsDigit(At(pos_ + 1)) && !(flags_ & kPrec)) flags_ |= kZero;
          std::int64_t v = c - '0';
          while (IsDigit(At(pos_ + 1))) {
            ++pos_;
            v = std::min<std::int64_t>(v * 10 + (At(pos_) - '0'), INT32_MAX);
          }
          SetNumber(static_cast<std::int32_t>(v));
        }
        break;
    }
    ++pos_;
  }
}

bool Formatter::Directive() {
  ParseDirective();
  // A value never given (or a negative "*" argument) counts as not given.
  if (width_ < 0) { width_ = 0; flags_ &= ~kWidth; }
  if (prec_ < 0) { prec_ = 0; flags_ &= ~kPrec; }
  if (skip_ < 0) { skip_ = 0; flags_ &= ~kSkip; }

  const char conv = At(pos_);
  ++pos_;
  if (!WordLeft()) return false;
  const nc::Word value = TakeWord();
  if (conv >= 'A' && conv <= 'Z') flags_ |= kUpper;
  if (!Convert(conv, value)) return false;
  WriteConverted();
  return true;
}

bool Formatter::Convert(char conv, nc::Word value) {
  const auto bits = static_cast<std::uint32_t>(value);
  switch (conv) {
    case 'd':
    case 'i': Decimal(Int(value)); return true;
    case 'u': Radix(bits, 10, '\0'); return true;
    case 'x':
    case 'X': Radix(bits, 16, 'H'); return true;
    case 'o': Radix(bits, 8, 'B'); return true;
    case 'b': Radix(bits, 2, '\0'); return true;
    case 'c':
      if (bits > 255) return false;
      Character(static_cast<char>(bits));
      return true;
    case 's': return ConvertString(value);
    case 'B': {
      const char* text = bits == 0 ? "false" : "true";
      CopyText(text, std::strlen(text));
      return true;
    }
    case 'O': {
      std::int32_t length = 0;
      nc::String text = ObjToStrs::ObjToText(
          reinterpret_cast<Objects::ObjectDesc*>(static_cast<std::uintptr_t>(value)), length);
      CopyText(text->data(), static_cast<std::size_t>(text->places()));
      return true;
    }
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
      // No real formatting: the value's second word is taken and "0.0" printed.
      if (!WordLeft()) return false;
      TakeWord();
      CopyText("0.0", 3);
      return true;
    case '{':
      if (At(pos_) != '}') return false;
      ++pos_;
      Set(bits);
      return true;
    default:
      return false;
  }
}

// "%s": the words are the array's address, a 0 word and its highest index.
bool Formatter::ConvertString(nc::Word address) {
  if (!WordLeft() || TakeWord() != 0) return false;
  if (!WordLeft()) return false;
  const std::int32_t high = Int(TakeWord());
  const char* text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address));
  StartText();
  if (text == nullptr || high < 1) return true;  // prints nothing
  const auto places = static_cast<std::size_t>(high) + 1;
  if (flags_ & (kWidth | kSkip)) {
    CopyText(text, places);
    return true;
  }
  // Plain "%s": straight from the caller's array, with no length limit.
  std::size_t n = strnlen(text, places);
  if (flags_ & kPrec) n = std::min(n, static_cast<std::size_t>(prec_));
  Flush();
  if (n > 0) writer_(std::span<const char>(text, places), static_cast<std::int32_t>(n));
  return true;
}

void Formatter::Digits(std::uint32_t v, std::uint32_t base, std::int32_t maxDigits) {
  static const char lower[] = "0123456789abcdef";
  static const char upper[] = "0123456789ABCDEF";
  const char* digits = (flags_ & kUpper) ? upper : lower;
  std::int32_t prec = (flags_ & kPrec) ? prec_ : 1;
  prec = std::min(prec, maxDigits);
  while (v != 0 || prec > 0) {
    PutFront(digits[v % base]);
    v /= base;
    --prec;
  }
}

void Formatter::ZeroPad(std::int32_t reserve) {
  if ((flags_ & kZero) && (flags_ & kWidth)) {
    while (end_ - start_ < width_ - reserve) PutFront('0');
  }
}

void Formatter::Decimal(std::int32_t v) {
  StartNumber();
  const bool negative = v < 0;
  const std::uint32_t magnitude =
      negative ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  Digits(magnitude, 10, kConvPlaces - 1);  // one place stays for the sign
  ZeroPad(negative || (flags_ & (kSpace | kPlus)) ? 1 : 0);
  if (flags_ & kSpace) {
    PutFront(negative ? '-' : ' ');
  } else if (flags_ & kPlus) {
    PutFront(negative ? '-' : '+');
  } else if (negative) {
    PutFront('-');
  }
}

void Formatter::Radix(std::uint32_t v, std::uint32_t base, char suffix) {
  StartNumber();
  if ((flags_ & kSuffix) && suffix != '\0') PutFront(suffix);
  Digits(v, base, start_);
  ZeroPad(0);
}

void Formatter::Character(char c) {
  StartText();
  std::int32_t n = (flags_ & kPrec) ? prec_ : 1;
  n = std::min(n, kConvPlaces - 1);
  for (std::int32_t i = 0; i < n; ++i) PutBack(c);
}

// The common copy of a text of the given places: skip count, then up to
// NUL, the end, the precision or the conversion buffer's size.
void Formatter::CopyText(const char* text, std::size_t places) {
  StartText();
  std::size_t i = 0;
  if (flags_ & kSkip) {
    for (std::int32_t k = 0; k < skip_ && i < places && text[i] != '\0'; ++k) ++i;
  }
  const std::int32_t limit = (flags_ & kPrec) ? std::min(prec_, kConvPlaces) : kConvPlaces;
  while (i < places && text[i] != '\0' && end_ < limit) PutBack(text[i++]);
}

void Formatter::AppendDecimal(std::int32_t v) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) PutBack(digits[--n]);
}

// {0..2,5,7..8}: members in ascending order, runs of two or more as first..last.
void Formatter::Set(std::uint32_t set) {
  StartText();
  PutBack('{');
  bool first = true;
  for (std::int32_t i = 0; i < 32;) {
    if (!((set >> i) & 1u)) {
      ++i;
      continue;
    }
    std::int32_t last = i;
    while (last + 1 < 32 && ((set >> (last + 1)) & 1u)) ++last;
    if (!first) PutBack(',');
    first = false;
    AppendDecimal(i);
    if (last > i) {
      PutBack('.');
      PutBack('.');
      AppendDecimal(last);
    }
    i = last + 1;
  }
  PutBack('}');
}

void Formatter::WriteConverted() {
  NC_ASSERT(end_ <= kConvPlaces && start_ >= 0 && start_ <= end_);
  const std::int32_t n = end_ - start_;
  auto text = [&] {
    for (std::int32_t i = start_; i < end_; ++i) Put(conv_[i]);
  };
  auto spaces = [&](std::int32_t k) {
    for (std::int32_t i = 0; i < k; ++i) Put(' ');
  };
  if (!(flags_ & kWidth)) {
    text();
    return;
  }
  const std::int32_t pad = width_ - n;
  if (flags_ & kLeft) {
    text();
    spaces(pad);
  } else if (flags_ & kCentre) {
    spaces(pad - pad / 2);
    text();
    spaces(pad / 2);
  } else {
    spaces(pad);
    text();
  }
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  ObjToStrs::Init();
  lineEnd1[0] = lineEnd2[0] = 13;
  lineEnd1[1] = lineEnd2[1] = 10;
  lineEnd1[2] = lineEnd2[2] = 0;
}

void SetLineEnd(std::span<const char> text) {
  // An escape may add at most two characters to the output buffer.
  std::string_view chars = nc::TextOf(text);
  NC_ASSERT(!chars.empty() && chars.size() <= 2);
  for (char* lineEnd : {lineEnd1, lineEnd2}) {
    std::fill_n(lineEnd, 4, '\0');
    std::copy(chars.begin(), chars.end(), lineEnd);
  }
}

void FormatToWriter(const Writer& writer, std::span<const char> format, char lineEnd,
                    std::span<const nc::Word> args) {
  Formatter(writer, format, lineEnd, args).Run();
}

void FormatToWriter(const Writer& writer, std::span<const char> format, char lineEnd,
                    const nc::Args& args) {
  FormatToWriter(writer, format, lineEnd, args.words());
}

}  // namespace JFormOut
