// The process-wide environment of the compiler.
//
// Every compiler module reaches the configuration (options and equations),
// the error reporter, the information channel, the shell, the argument list
// and the objects loader through the interface records declared here and
// the module variables that hold the one object of each.  The operations of
// the records here are defaults: most do nothing and answer 0, FALSE or NIL;
// the ones marked abstract stop with an internal failure.  The working
// implementations are extensions made elsewhere (the configuration database
// xmConfig, the library's error sink).
//
// The module also owns the text position TPOS and the process-wide table of
// source-file names that positions refer to by index.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "natcomp/util/Args.h"
#include "natcomp/util/Heap.h"
#include "natcomp/util/Str.h"

namespace xiEnv {

// ---------------------------------------------------------------------------
// Text positions

// Values that mark a missing part of a position.
inline constexpr std::int32_t kNoLine = 0x7FFFFFFF;
inline constexpr std::int32_t kNoFile = 0x7FFFFFFF;
inline constexpr std::int16_t kNoCol = 0x7FFF;

// Packed lines and columns stay below these, clear of the missing marks.
inline constexpr std::int32_t kMaxPackedLine = 0x6FFFFFFF;
inline constexpr std::int32_t kMaxPackedCol = 0x6FFF;

// A source position: line, index of the file name in the table of file
// names, and column.  Used by value and copied by assignment.  A default
// position is the null position (every part missing).
//
// The relations call PosCompare through the position's own operation
// table, so an extension that changes the comparison changes them too.
class TPOS {
public:
  std::int32_t line;
  std::int32_t file;
  std::int16_t col;

  constexpr TPOS() : line(kNoLine), file(kNoFile), col(kNoCol) {}
  constexpr TPOS(std::int32_t line_, std::int32_t file_, std::int16_t col_)
      : line(line_), file(file_), col(col_) {}
  TPOS(const TPOS&) = default;
  TPOS& operator=(const TPOS&) = default;

  virtual bool PosGE(const TPOS& other) const;
  virtual bool PosLE(const TPOS& other) const;
  virtual bool PosGT(const TPOS& other) const;
  virtual bool PosLT(const TPOS& other) const;
  virtual bool PosNE(const TPOS& other) const;
  virtual bool PosEQ(const TPOS& other) const;
  // -1, 0 or 1: by file index, then line, then column (signed).
  virtual std::int16_t PosCompare(const TPOS& other) const;
  // Line and file both missing.
  virtual bool PosIsNull() const;
  // The line is missing: the usual test for "no position".
  virtual bool PosLineIsNull() const;
  // The file's name (the table's own string: do not change it; NIL when the
  // file is missing), the line and the column (missing line: line and
  // column both report missing).
  virtual void PosUnpack(nc::String& name, std::int32_t& line_, std::int32_t& col_) const;
  // Fills the position; the name is entered into the table of file names.
  // A negative line or column is an internal failure.
  virtual void PosPack(std::span<const char> name, std::int32_t line_, std::int32_t col_);
};

// The null position: line, file and column all missing.
inline constexpr TPOS nullPos{};

// The table of file names of positions: entries 0 .. posNameCount-1 are in
// use; the vector's size is the table's capacity (128 at start, doubled
// when full).  posLastFound is the index the last successful search found.
extern std::vector<nc::String> posNames;
extern std::int32_t posNameCount;
extern std::int32_t posLastFound;

// ---------------------------------------------------------------------------
// Visitors of the configuration's iterations: each answers FALSE to stop.

class Options : public nc::Managed {
public:
  virtual bool Visit(std::span<const char> name, bool value);
};

class Equations : public nc::Managed {
public:
  // value may be NIL (an equation without a value).
  virtual bool Visit(std::span<const char> name, const nc::String& value);
};

// Change handlers: an option's gets the new value; an equation's gets the
// new value by reference (a string that may be NIL; the handler may change
// its characters in place).
using OptionHandler = void (*)(bool value);
using EquationHandler = void (*)(nc::String& value);

// ---------------------------------------------------------------------------
// The configuration interface.  Names are fixed character arrays whose text
// ends at the first NUL (a string literal passes as is; a dynamic string as
// s->span()).  Every operation leaves a result code in res.

// Result codes of the configuration.
enum ConfigResult : std::int16_t {
  kCfgDone = 0,
  kCfgUnknownOption = 1,
  kCfgUnknownEquation = 2,
  kCfgOptionDeclared = 3,
  kCfgEquationDeclared = 4,
  kCfgSyntax = 5,
  kCfgOptionNotInProject = 6,
  kCfgEquationNotInProject = 7,
  kCfgAppliedOption = -1,
  kCfgAppliedEquation = -2,
};

class ConfigDesc : public nc::Managed {
public:
  std::uint32_t flags = 0;        // option bits (options declared with a bit number)
  std::int16_t res = 0;           // result code of the last operation
  std::int16_t foundLevel = -1;   // level of the value found by the last lookup, -1 none

  virtual void ClearProject();
  virtual void NewProject();
  virtual std::int32_t Clock();
  virtual bool IsOption(std::span<const char> text);
  virtual void ParseSetting(std::span<const char> text, nc::String& name);
  virtual std::int16_t Level();
  virtual void SetProject(ConfigDesc* project);
  virtual void ClearPosOptions();
  virtual void PopLevelAt(const TPOS& pos);
  virtual void PopLevel();
  virtual void PushLevel();
  virtual void FindClassArchive(std::span<const char> className, nc::String& archive);
  virtual void IterateEquations(Equations* visitor, std::span<const char> name, bool all);
  virtual void AllowEquationInProject(std::span<const char> name);
  virtual void ListEquation(std::span<const char> name);
  virtual void EquationValue(std::span<const char> name, nc::String& value);
  virtual void SetEquation(std::span<const char> name, std::span<const char> value);
  virtual void NewActiveEquation(std::span<const char> name, EquationHandler handler);
  virtual void NewEquation(std::span<const char> name);
  virtual void NewOptionPair(std::span<const char> existing, std::span<const char> second);
  virtual void IterateOptions(Options* visitor, bool all);
  virtual void AllowOptionInProject(std::span<const char> name);
  virtual void ListOption(std::span<const char> name);
  virtual bool OptionValueAt(const TPOS& pos, std::span<const char> name);
  virtual bool OptionValue(std::span<const char> name);
  virtual void SetOptionAt(const TPOS& pos, std::span<const char> name, bool value);
  virtual void SetOption(std::span<const char> name, bool value);
  virtual void NewActiveOption(std::span<const char> name, bool value, OptionHandler handler);
  // bit: the bit of flags that mirrors the value, 0..30; -1 for none.
  virtual void NewOption(std::span<const char> name, bool value, std::int8_t bit);
};

// ---------------------------------------------------------------------------
// The error reporter.  The reporting operations fetch the message text
// (GetText) and hand it to Message with a kind letter: 'n' note, 'f' fault,
// 'e' error, 'w' warning, 'v' verbose, 'm' plain message.  Counting is
// Message's business.

inline constexpr int kErrorTextPlaces = 512;

class ErrorsDesc : public nc::Managed {
public:
  bool flag = false;
  std::int16_t errCount = 0;    // errors and faults: a compilation stops when above 0
  std::int16_t warnCount = 0;
  std::int16_t otherCount = 0;
  std::int16_t verboseCount = 0;

  // Clears flag and the four counters.
  virtual void ResetErrors();
  virtual void Abstract1();                                  // abstract
  virtual void IterateMessages(void (*proc)(), void* data);  // abstract
  virtual void NoteMsg(const TPOS& pos, std::int32_t number, const nc::Args& args);
  virtual void FaultMsg(const TPOS& pos, std::int32_t number, const nc::Args& args);
  virtual void ErrorMsg(const TPOS& pos, std::int32_t number, const nc::Args& args);
  virtual void WarningMsg(const TPOS& pos, std::int32_t number, const nc::Args& args);
  // At the null position; also counts verboseCount and sets bit 5 of statusFlags.
  virtual void VerboseMsg(std::int32_t number, const nc::Args& args);
  virtual void PlainMsg(std::int32_t number, const nc::Args& args);
  // The text of a message number into a buffer of kErrorTextPlaces places.
  virtual void GetText(std::int32_t number, std::span<char> text);  // abstract
  virtual void Message(const TPOS& pos, char kind, std::span<const char> text,
                       const nc::Args& args);                       // abstract

private:
  void Report(const TPOS& pos, char kind, std::int32_t number, const nc::Args& args);
};

// ---------------------------------------------------------------------------
// The information channel: current source and class, trace output.  The
// library's channel is this base type, which prints nothing.

class InfoDesc : public nc::Managed {
public:
  std::uint8_t state = 255;
  nc::String sourceName;            // the current source file's name
  nc::Managed* ref = nullptr;       // kept for the modules that use it
  nc::String objectName;            // the class or method being processed
  std::int32_t counter = 0;         // set by the scanner and the object-file writer
  bool firstFlag = false;           // written by the symbol-file writer
  bool secondFlag = false;
  std::int32_t unit = -1;           // number of the current module
  std::uint8_t passByte = 0;        // written and passed on by the class post-pass
  bool prepFlag = true;             // read by the class preparation

  // Gives the fields the values listed above.
  virtual void InfoReset();
  // Prints a formatted trace or progress line (nothing in the base type).
  virtual void InfoPrint(std::span<const char> format, const nc::Args& args);
  virtual void Empty2();
  virtual void Empty3();
  virtual void Empty4(std::int32_t x);
  // Phase 1-3 of the parser, 4 for class code generation.
  virtual void SetPhase(std::int32_t phase);
};

// ---------------------------------------------------------------------------
// The shell: status display; the library's shell is not active.

class ShellDesc : public nc::Managed {
public:
  // Empty0-Empty4 and Empty6-Empty8 do nothing and nothing in this system
  // calls them; they keep the shell interface's slots.
  virtual void Empty0();
  virtual void Empty1(std::span<const char> text);
  virtual void Empty2();
  virtual void Empty3(std::span<const char> text);
  virtual void Empty4(std::span<const char> text, std::int32_t x);
  // Shows a status line; an empty text clears it.
  virtual void ShowStatus(std::span<const char> text);
  virtual void Empty6(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                      std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t h);
  virtual void Empty7(std::span<const char> text);
  virtual void Empty8(std::span<const char> text);
  // Whether a shell wants status output: FALSE.
  virtual bool Active();
};

// ---------------------------------------------------------------------------
// The argument list (never instantiated in the library).

class ArgsDesc : public nc::Managed {
public:
  virtual void Empty0();
  virtual void Empty1(std::int32_t a, std::int32_t b, std::int32_t c);
  // Asked by the file system for the running program's name.
  virtual void Empty2(nc::String& name);
  virtual void Empty3(std::int32_t x);
  virtual void Empty4(std::span<const char> text);
  virtual std::int16_t Count();
};

// ---------------------------------------------------------------------------
// The objects loader (never installed in the library).

class ObjectsLoaderDesc : public nc::Managed {
public:
  // Loads the objects of a class the front end cannot find: abstract.
  virtual bool AbstractLoadObjects(std::span<const char> className, nc::Managed*& result);
};

// ---------------------------------------------------------------------------
// Module variables.

extern ArgsDesc* args;                   // never set: NIL
extern ConfigDesc* config;               // the configuration
extern ConfigDesc* projectConfig;        // a project configuration while one is read
extern std::uint32_t traceFlags;         // bit 4: print progress lines through info
extern std::uint8_t statusFlags;         // bit 5: a verbose message was reported
extern ErrorsDesc* errors;               // the error sink
extern InfoDesc* info;                   // the information channel
extern ObjectsLoaderDesc* objectsLoader; // never set: NIL
extern ShellDesc* shell;                 // the shell, made by Init
extern std::uint8_t envMode;

// ---------------------------------------------------------------------------
// Module procedures.

// Declares every option of a list such as "GCAUTO+XDEBUG-" (name, then "+"
// for TRUE or "-" for FALSE; no bit).  Names hold at most 63 characters; a
// longer name or a text ending without a sign is an internal failure.
void DeclareOptionList(std::span<const char> list);

// Declares every equation of a list such as "JAVABC=class;SYM=sym;ATTENTION;"
// and gives it its value.  Names hold at most 63 characters, values at most
// 15; longer ones, or an item without its ";", are an internal failure.
void DeclareEquationList(std::span<const char> list);

// The 0-based number of the item of a ";"-separated list equal to the word
// (exact, case-sensitive), -1 when none is.
std::int16_t FindInList(std::span<const char> word, std::span<const char> list);

// Turns a-z into A-Z in place, up to the first NUL or the end; NIL is left alone.
void CapString(const nc::String& s);

// Resets the error counters, the information channel and the configuration's
// position records, of those objects that exist.
void Clear();

void Init();

}  // namespace xiEnv
