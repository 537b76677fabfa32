// The character level of a scanner for Java source text: reads a source
// file character by character with line and column counting, translates
// Unicode escapes, keeps a queue of scanned symbols for look-ahead and
// replay, reports scanner errors at source positions and declares the
// scanner's options.  Its operations are commands that no other module of
// the library calls; nothing in the library supplies a source file.
#pragma once

#include <array>
#include <cstdint>

#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcK.h"

namespace jvS {

inline constexpr std::int32_t kLinePlaces = 8192;
inline constexpr std::int32_t kTextPlaces = 256;
inline constexpr std::uint16_t kEndOfLine = 10;
inline constexpr std::uint16_t kEndOfFile = 11;

// One saved symbol.
class SyEl_desc : public nc::Managed {
public:
  std::uint8_t kind = 0;
  xiEnv::TPOS start;
  xiEnv::TPOS end;
  std::array<char, kTextPlaces> text{};  // copied for kind 1
  nc::Managed* value = nullptr;          // copied for kinds 2 to 9
  std::uint8_t attribute = 0;            // copied for kind 81
  SyEl_desc* next = nullptr;
};

// Declared by the scanner; never made.
class SyStackEl : public nc::Managed {};

// The current symbol.
struct Symbol {
  std::uint16_t code = 0;
  std::uint8_t kind = 0;
  xiEnv::TPOS start;
  xiEnv::TPOS end;
  xiEnv::TPOS prevStart;
  xiEnv::TPOS prevEnd;
  std::array<char, kTextPlaces> text{};
  nc::Managed* value = nullptr;
  std::uint8_t attribute = 0;
};

// --- Scanner state --------------------------------------------------------------

// The state of the scanner over its source file: the file, the current
// symbol and position, the symbol queues, the line being read and the
// character pushed back.
struct ScannerState {
  xiFiles::TextFileDesc* sourceFile = nullptr;  // supplied from outside (nothing in the library sets it)
  Symbol symbol;
  std::int32_t line = 0;
  std::int32_t column = 0;
  std::int32_t totalChars = 0;
  bool endOfFile = false;
  bool warnOnEscapeError = false;  // error 1100 becomes a warning
  bool lookingAhead = false;
  bool hasValue = false;
  std::int16_t stackCount = 0;
  SyEl_desc* lookQueue = nullptr;   // saved by Lookahead
  SyEl_desc* replayList = nullptr;  // put back by UndoAll
  SyEl_desc* freeList = nullptr;
  std::array<char, kLinePlaces> lineBuffer{};
  std::int16_t readPos = 0;
  std::int32_t lineFill = 0;
  bool pendingChar = false;
  std::uint16_t pushedChar = 0;
  bool pushedEndOfFile = false;
};

// The scanner's state: its commands take no arguments and work on it.
extern ScannerState scanner;
// The string type made by string_init.
extern pcK::struct_rec* stringType;

// --- Commands --------------------------------------------------------------

void DeclareOptions();
void Lookahead();
void UndoAll();
void DropLook();
void DropStack();
void exi();
void read_all();
void string_init();

// The next character of the source as the scanner sees it: CR and LF as
// 10, the end of the file as 11, Unicode escapes translated.
std::uint16_t NextCharToken();

void Init();

}  // namespace jvS
