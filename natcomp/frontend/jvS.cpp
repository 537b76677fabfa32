// The scanner's character level, symbol queue and options.
#include "natcomp/frontend/jvS.h"

#include <utility>

#include "natcomp/model/pcO.h"
#include "natcomp/util/Commands.h"
#include "natcomp/util/Module.h"

namespace jvS {

constinit ScannerState scanner;
pcK::struct_rec* stringType = nullptr;

namespace {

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
  ++scanner.column;
  std::uint16_t c = 0;
  for (;;) {
    if (scanner.readPos < scanner.lineFill && scanner.lineBuffer[static_cast<std::size_t>(scanner.readPos)] != '\0') {
      c = static_cast<unsigned char>(scanner.lineBuffer[static_cast<std::size_t>(scanner.readPos++)]);
      break;
    }
    xiFiles::TextFileDesc* file = nc::Nil(scanner.sourceFile);
    scanner.lineBuffer.fill('\0');
    file->ReadLine(scanner.lineBuffer);
    scanner.readPos = 0;
    scanner.lineFill = 0;
    if (file->res == xiFiles::kDone) {
      scanner.lineFill = file->count;
      scanner.totalChars += file->count;
      continue;
    }
    if (file->res == xiFiles::kEndOfLine) {
      c = kEndOfLine;
      break;
    }
    if (file->res == xiFiles::kEndOfInput) {
      scanner.endOfFile = true;
      c = kEndOfFile;
      break;
    }
    Report('f', scanner.symbol.start, 10);
  }
  if (c == kEndOfLine || c == '\n') {
    ++scanner.line;
    scanner.column = 0;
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
  scanner.pendingChar = true;
  scanner.pushedChar = c;
  scanner.pushedEndOfFile = scanner.endOfFile;
}

void SetPos(xiEnv::TPOS& pos, std::int32_t col) {
  pos.line = scanner.line;
  pos.col = static_cast<std::int16_t>(col);
}

// The text of a saved or restored symbol, by its kind.
void CopySymbol(SyEl_desc* e) {
  e->kind = scanner.symbol.kind;
  e->start = scanner.symbol.start;
  e->end = scanner.symbol.end;
  if (scanner.symbol.kind == 1) e->text = scanner.symbol.text;
  if (scanner.symbol.kind >= 2 && scanner.symbol.kind <= 9) e->value = scanner.symbol.value;
  if (scanner.symbol.kind == 81) e->attribute = scanner.symbol.attribute;
}

}  // namespace

std::uint16_t NextCharToken() {
  scanner.symbol.prevStart = scanner.symbol.start;
  scanner.symbol.prevEnd = scanner.symbol.end;
  if (scanner.pendingChar) {
    scanner.pendingChar = false;
    scanner.endOfFile = scanner.pushedEndOfFile;
    ++scanner.column;
    SetPos(scanner.symbol.start, scanner.column);
    SetPos(scanner.symbol.end, scanner.column + 1);
    return scanner.pushedChar;
  }
  std::uint16_t c = ReadChar();
  SetPos(scanner.symbol.start, scanner.column);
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
        --scanner.column;
        nc::String file;
        std::int32_t l = 0;
        std::int32_t col = 0;
        scanner.symbol.start.PosUnpack(file, l, col);
        xiEnv::TPOS at;
        at.PosPack(file == nullptr ? nc::Chars("") : file->span(), scanner.line < 0 ? 0 : scanner.line,
                   scanner.column < 0 ? 0 : scanner.column);
        Report(scanner.warnOnEscapeError ? 'w' : 'e', at, 1100);
      }
      c = code;
    } else {
      PushBack(next);
      --scanner.column;
    }
  }
  SetPos(scanner.symbol.end, scanner.column + 1);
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
  NC_ASSERT(scanner.lookQueue == nullptr);
  SyEl_desc* e = scanner.freeList;
  if (e != nullptr) {
    scanner.freeList = e->next;
    *e = SyEl_desc();
  } else {
    e = nc::New<SyEl_desc>();
  }
  CopySymbol(e);
  scanner.lookQueue = e;
  scanner.lookingAhead = true;
}

void UndoAll() {
  NC_ASSERT(scanner.lookQueue != nullptr);
  scanner.lookingAhead = false;
  SyEl_desc* last = scanner.lookQueue;
  while (last->next != nullptr) last = last->next;
  last->next = scanner.replayList;
  scanner.replayList = scanner.lookQueue;
  scanner.lookQueue = nullptr;
}

void DropLook() {
  while (scanner.lookQueue != nullptr) {
    SyEl_desc* e = scanner.lookQueue;
    scanner.lookQueue = e->next;
    e->next = scanner.freeList;
    scanner.freeList = e;
  }
  scanner.lookingAhead = false;
}

void DropStack() { scanner.stackCount = 0; }

void exi() {
  nc::Nil(xiEnv::config)->PopLevel();
  scanner.symbol.value = nullptr;
  scanner.hasValue = false;
  if (xiEnv::info != nullptr) xiEnv::info->counter = scanner.line + 1;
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
  scanner.symbol = Symbol();
  scanner.pendingChar = false;
  scanner.warnOnEscapeError = false;
  scanner.lookingAhead = false;
  scanner.hasValue = false;
  scanner.stackCount = 0;
  const std::pair<const char*, Commands::Proc> commands[] = {
      {"DeclareOptions", DeclareOptions}, {"DropLook", DropLook}, {"DropStack", DropStack},
      {"Lookahead", Lookahead},           {"UndoAll", UndoAll},   {"exi", exi},
      {"read_all", read_all},             {"string_init", string_init}};
  for (const auto& [name, proc] : commands) Commands::Register("jvS", name, proc);
}

}  // namespace jvS
