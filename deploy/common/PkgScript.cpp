#include "deploy/common/PkgScript.h"

#include <cstring>
#include <string>

#include "natcomp/util/Module.h"

namespace PkgScript {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(const char* text, std::int32_t len, std::int32_t& i) {
  while (i < len && Blank(text[i])) ++i;
}

void CopyText(char* to, const char* from, std::int32_t n) {
  std::memcpy(to, from, static_cast<std::size_t>(n));
  to[n] = '\0';
}

// The fault's message, then where it lies.
[[noreturn]] void Fault(DepIO::Text message, DepIO::File script, std::int32_t number) {
  DepIO::Error(message, "", " Line " + std::to_string(number) + " of " + DepIO::NameOf(script) + ".");
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  DepIO::Init();
}

LineKind ReadScriptLine(DepIO::File script, ScriptLine& line) {
  char text[kLineBuffer];
  for (;;) {
    std::int32_t len = DepIO::ReadLine(script, text, kLineBuffer);
    if (len < 0) {
      line.kind = LineKind::end;
      return line.kind;
    }
    ++line.number;
    if (len > kLongestLine) Fault("Too large string in script.", script, line.number);
    std::int32_t i = 0;
    SkipBlanks(text, len, i);
    if (i == len || text[i] == '%') continue;

    // The first token, quoted or not.
    std::int32_t from, to;
    char quote = text[i];
    if (quote == '"' || quote == '\'') {
      from = ++i;
      while (i < len && text[i] != quote) ++i;
      to = i;
      if (i < len) ++i;  // the closing quote
    } else {
      from = i;
      while (i < len && !Blank(text[i])) ++i;
      to = i;
      // "VERSION=value" with no blank before the '=' is a version line too.
      if (to - from > 7 && std::memcmp(text + from, "VERSION=", 8) == 0) to = i = from + 7;
    }
    SkipBlanks(text, len, i);
    if (i == len) Fault("Unexpected end of line in script.", script, line.number);

    if (to - from == 7 && std::memcmp(text + from, "VERSION", 7) == 0 && text[i] == '=') {
      ++i;
      SkipBlanks(text, len, i);
      if (len - i > kLongestVersion) Fault("Version string is too large.", script, line.number);
      CopyText(line.version, text + i, len - i);
      line.kind = LineKind::version;
      return line.kind;
    }
    CopyText(line.source, text + from, to - from);
    CopyText(line.commandLine, text + i, len - i);
    line.kind = LineKind::file;
    return line.kind;
  }
}

}  // namespace PkgScript
