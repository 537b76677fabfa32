// The back end's options and the option word.
//
// The back end declares its options and equations at start-up and, before
// code is generated, condenses them together with a number of options that
// other parts of the configuration declare into the option word and the
// target settings (variables of opAttrs), which the code generator, the
// optimiser, the selector, the emitters and the object writers test
// directly.  This module is the only writer of the option word.
#pragma once

#include <cstdint>
#include <string_view>

#include "natcomp/model/pcK.h"

namespace Options {

// Bits of the option word.
enum : std::uint32_t {
  kNoWhile = 1u << 0,         // cleared when option WHILE is on
  kBit1 = 1u << 1,            // always set
  kGenFrame = 1u << 2,        // GENFRAME: keep a frame-pointer frame
  kNoOptimize = 1u << 5,      // NOOPTIMIZE
  kMultithread = 1u << 6,     // multithread
  kSpace = 1u << 11,          // SPACE: prefer small code
  kManyCodeSegs = 1u << 13,   // several code segments
  kLineNo = 1u << 14,         // LINENO (line-number information)
  kGenDebug = 1u << 15,       // GENDEBUG
  kGenHistory = 1u << 16,     // GENHISTORY
  kDefLibs = 1u << 18,        // DEFLIBS
  kGenDll = 1u << 20,         // GENDLL
  kUseDll = 1u << 21,         // USEDLL
  kGenAsm = 1u << 22,         // GENASM: assembler text instead of OMF
  kDbgNestedProc = 1u << 23,  // DBGNESTEDPROC
  kNoRegVars = 1u << 24,      // NOREGVARS
  kStrictIr = 1u << 26,       // set when option ir_loose is off
  kGenReflect = 1u << 27,     // GENREFLECT
  kJit = 1u << 28,            // JIT
  kTrapStubs = 1u << 30,      // trap stubs (NOOPTIMIZETRAPS off)
  kGenMultiAlloc = 1u << 31,  // GENMULTIALLOC
};

// Codes of `target_cpu` and `min_cpu`.
enum : std::uint8_t { cpu_386 = 1, cpu_486, cpu_GENERIC, cpu_PENTIUM, cpu_PENTIUMPRO, cpu_PENTIUMII };

// Codes of `cc_kind` (and of `mc_kind` besides mc_NATIVE).
enum : std::uint8_t {
  mc_NATIVE = 1,
  cc_SYMANTEC = 2,
  cc_WATCOM = 3,
  cc_BORLAND = 4,
  cc_OS2SYSCALL = 5,
  cc_MSVC = 6,  // also GCC
  cc_DJGPP = 7,
};

// Whether GENASM is in the option word: assembler text instead of binary.
bool GenAsm();

// Declares the back end's options and equations (once, at Initialize).
void InitOptsEqus();
// Recomputes the option word and the target settings; the messages about
// equations are placed at the module's position (none: the null position).
void get_target_options(const pcK::object_rec* module);
// Reads processor settings and code-shape options, initialises the
// current emitter and fixes the default object format.
void get_gencode_options(const pcK::object_rec* module);

// Hook through which get_gencode_options initialises the current emitter
// (installed by the emitter interface; nothing when none is installed).
extern void (*EmitterInit)();

// 0 off, 1 on, 2 not declared.
int option_state(std::string_view name);
// The 1-based position of `value` among the "|"-separated alternatives of
// `list` (exact, whole alternative), 0 when none.
int list_index(std::string_view list, std::string_view value);
// The position of the equation's value in the list (warning 434 and the
// default when it is not there; fault 434 and 0 when the default is not;
// both at the module's position).
int equation_choice(const pcK::object_rec* module, std::string_view equation, std::string_view list,
                    std::string_view deflt);

void Init();

}  // namespace Options
