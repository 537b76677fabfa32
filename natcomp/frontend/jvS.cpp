// The scanner's character level, symbol queue and options.
#include "natcomp/frontend/jvS.h"

#include <utility>

#include "natcomp/model/pcO.h"
#include "natcomp/util/Commands.h"
#include "natcomp/util/Module.h"

namespace jvS {

xiFiles::TextFileDesc* sourceFile = nullptr;
Symbol symbol;
std::int32_t line = 0;
std::int32_t column = 0;
static std::int32_t totalChars = 0;
bool endOfFile = false;
bool warnOnEscapeError = false;
bool lookingAhead = false;
bool hasValue = false;
std::int16_t stackCount = 0;
SyEl_desc* lookQueue = nullptr;
SyEl_desc* replayList = nullptr;
SyEl_desc* freeList = nullptr;
pcK::struct_rec* stringType = nullptr;

namespace {

std::array<char, kLinePlaces> lineBuffer{};
std::int16_t readPos = 0;
std::int32_t lineFill = 0;
bool pendingChar = false;
std::uint16_t pushedChar = 0;
bool pushedEndOfFile = false;

// Reports a scanner error; a fault ends the compilation.
void Report(char kind, const xiEnv::TPOS& pos, std::int32_t number) {
  xiEnv::ErrorsDesc* errors = nc::Nil(xiEnv::errors);
  std::array<char, xiEnv::kErrorTextPlaces> text{};
  errors->GetText(number, text);
  errors->Message(pos, kind, text, nc::Args{});
  if (kind == 'f') NC_FAIL(number);
}

// The next character of the file, counting lines and columns.
std::uint16_t ReadChar() {
  ++column;
  std::uint16_t c = 0;
  for (;;) {
    if (readPos < lineFill && lineBuffer[static_cast<std::size_t>(readPos)] != '\0') {
      c = static_cast<unsigned char>(lineBuffer[static_cast<std::size_t>(readPos++)]);
      break;
    }
    xiFiles::TextFileDesc* file = nc::Nil(sourceFile);
    lineBuffer.fill('\0');
    file->ReadLine(lineBuffer);
    readPos = 0;
    lineFill = 0;
    if (file->res == xiFiles::kDone) {
      lineFill = file->count;
      totalChars += file->count;
      continue;
    }
    if (file->res == xiFiles::kEndOfLine) {
      c = kEndOfLine;
      break;
    }
    if (file->res == xiFiles::kEndOfInput) {
      endOfFile = true;
      c = kEndOfFile;
      break;
    }
    Report('f', symbol.start, 10);
  }
  if (c == kEndOfLine || c == '\n') {
    ++line;
    column = 0;
  }
  return c;
}

bool HexDigit(std::uint16_t c, std::uint16_t& value) {
  if (c >= '0' && c <= '9') value = static_cast<std::uint16_t>(c - '0');
  else if (c >= 'A' && c <= 'F') value = static_cast<std::uint16_t>(c - 'A' + 10);
  else if (c >= 'a' && c <= 'f') value = static_cast<std::uint16_t>(c - 'a' + 10);
  else return false;
  return true;
}

void PushBack(std::uint16_t c) {
  pendingChar = true;
  pushedChar = c;
  pushedEndOfFile = endOfFile;
}

void SetPos(xiEnv::TPOS& pos, std::int32_t col) {
  pos.line = line;
  pos.col = static_cast<std::int16_t>(col);
}

// The text of a saved or restored symbol, by its kind.
void CopySymbol(SyEl_desc* e) {
  e->kind = symbol.kind;
  e->start = symbol.start;
  e->end = symbol.end;
  if (symbol.kind == 1) e->text = symbol.text;
  if (symbol.kind >= 2 && symbol.kind <= 9) e->value = symbol.value;
  if (symbol.kind == 81) e->attribute = symbol.attribute;
}

}  // namespace

std::uint16_t NextCharToken() {
  symbol.prevStart = symbol.start;
  symbol.prevEnd = symbol.end;
  if (pendingChar) {
    pendingChar = false;
    endOfFile = pushedEndOfFile;
    ++column;
    SetPos(symbol.start, column);
    SetPos(symbol.end, column + 1);
    return pushedChar;
  }
  std::uint16_t c = ReadChar();
  SetPos(symbol.start, column);
  if (c == 13 || c == '\n') {
    c = kEndOfLine;
  } else if (c == '\\') {
    std::uint16_t next = ReadChar();
    if (next == 'u') {
      do next = ReadChar();
      while (next == 'u');
      std::uint16_t code = 0;
      int digits = 0;
      std::uint16_t d = 0;
      while (HexDigit(next, d)) {
        code = static_cast<std::uint16_t>(code * 16 + d);
        if (++digits == 4) break;
        next = ReadChar();
      }
      if (digits < 4) {
        PushBack(next);
        --column;
        nc::String file;
        std::int32_t l = 0;
        std::int32_t col = 0;
        symbol.start.PosUnpack(file, l, col);
        xiEnv::TPOS at;
        at.PosPack(file == nullptr ? nc::Chars("") : file->span(), line < 0 ? 0 : line, column < 0 ? 0 : column);
        Report(warnOnEscapeError ? 'w' : 'e', at, 1100);
      }
      c = code;
    } else {
      PushBack(next);
      --column;
    }
  }
  SetPos(symbol.end, column + 1);
  return c;
}

void DeclareOptions() {
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  for (const char* name : {"STORAGE", "MAKEDEF", "BSCLOSURE", "BSREDEFINE", "BSALPHA", "CHANGESYM", "MAIN",
                           "XCOMMENTS"})
    config->NewOption(nc::Chars(name), false, -1);
  config->NewOption(nc::Chars(" A"), false, 28);
  config->NewOptionPair(nc::Chars(" A"), nc::Chars(" X"));
  if (config->res != 0) NC_FAIL(config->res);
}

void Lookahead() {
  NC_ASSERT(lookQueue == nullptr);
  SyEl_desc* e = freeList;
  if (e != nullptr) {
    freeList = e->next;
    *e = SyEl_desc();
  } else {
    e = nc::New<SyEl_desc>();
  }
  CopySymbol(e);
  lookQueue = e;
  lookingAhead = true;
}

void UndoAll() {
  NC_ASSERT(lookQueue != nullptr);
  lookingAhead = false;
  SyEl_desc* last = lookQueue;
  while (last->next != nullptr) last = last->next;
  last->next = replayList;
  replayList = lookQueue;
  lookQueue = nullptr;
}

void DropLook() {
  while (lookQueue != nullptr) {
    SyEl_desc* e = lookQueue;
    lookQueue = e->next;
    e->next = freeList;
    freeList = e;
  }
  lookingAhead = false;
}

void DropStack() { stackCount = 0; }

void exi() {
  nc::Nil(xiEnv::config)->PopLevel();
  symbol.value = nullptr;
  hasValue = false;
  if (xiEnv::info != nullptr) xiEnv::info->counter = line + 1;
}

void read_all() {
  while (NextCharToken() != kEndOfFile) {
  }
}

void string_init() {
  pcK::struct_rec* t = nullptr;
  pcO::NewStructE(t, pcK::ty_array);
  pcK::struct_rec* c = nullptr;
  pcO::NewStructE(c, pcK::ty_uchar);
  t->base = c;
  stringType = t;
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  pcO::Init();
  symbol = Symbol();
  pendingChar = false;
  warnOnEscapeError = false;
  lookingAhead = false;
  hasValue = false;
  stackCount = 0;
  const std::pair<const char*, Commands::Proc> commands[] = {
      {"DeclareOptions", DeclareOptions}, {"DropLook", DropLook}, {"DropStack", DropStack},
      {"Lookahead", Lookahead},           {"UndoAll", UndoAll},   {"exi", exi},
      {"read_all", read_all},             {"string_init", string_init}};
  for (const auto& [name, proc] : commands) Commands::Register("jvS", name, proc);
}

}  // namespace jvS
