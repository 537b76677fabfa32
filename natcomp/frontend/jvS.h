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

// --- Module state ---------------------------------------------------------------

// The source file; supplied from outside (nothing in the library sets it).
extern xiFiles::TextFileDesc* sourceFile;
extern Symbol symbol;
extern std::int32_t line;
extern std::int32_t column;
extern bool endOfFile;
extern bool warnOnEscapeError;  // error 1100 becomes a warning
extern bool lookingAhead;
extern bool hasValue;
extern std::int16_t stackCount;
extern SyEl_desc* lookQueue;   // saved by Lookahead
extern SyEl_desc* replayList;  // put back by UndoAll
extern SyEl_desc* freeList;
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
