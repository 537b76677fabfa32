#include "natcomp/emit/Options.h"

#include <array>
#include <cstdio>
#include <string>

#include "natcomp/codegen/PassTable.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace Options {

void (*EmitterInit)() = nullptr;

namespace {

constexpr int kWarnBadEquation = 434;

constexpr const char* kCpuList = "386|486|GENERIC|PENTIUM|PENTIUMPRO|PENTIUMII";

// A NUL-terminated copy of a name for the configuration.
std::string NameCopy(std::string_view s) { return std::string(s); }
std::span<const char> Name(const std::string& s) { return {s.c_str(), s.size() + 1}; }

std::uint32_t& word() { return opAttrs::target.option_word; }

void SetBit(int bit, bool on) {
  if (on) word() |= 1u << bit;
  else word() &= ~(1u << bit);
}

bool BitSet(int bit) { return (word() >> bit) & 1u; }

// State 0 clears the bit, 1 sets it, 2 (not declared) leaves it.
void set_bit_from_option(std::string_view name, int bit) {
  int state = option_state(name);
  if (state != 2) SetBit(bit, state == 1);
}

// The position of the class's module, or the null position without one.
xiEnv::TPOS ClassPos(const pcK::object_rec* module) { return module != nullptr ? module->pos : xiEnv::nullPos; }

// The value of an equation, NIL when unset.
nc::String EquationText(std::string_view name) {
  nc::String value;
  std::string n = NameCopy(name);
  nc::Nil(xiEnv::config)->EquationValue(Name(n), value);
  return value;
}

bool HasText(const nc::String& s) { return s && s->TextLength() > 0; }

// Up to 32 characters of a text, a-z turned into upper case.
std::string Upper32(std::string_view text) {
  std::string out(text.substr(0, 32));
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

void SetEquation(std::string_view name, std::string_view value) {
  std::string n = NameCopy(name), v = NameCopy(value);
  xiEnv::config->SetEquation(Name(n), Name(v));
}

void SetOption(std::string_view name, bool value) {
  std::string n = NameCopy(name);
  xiEnv::config->SetOption(Name(n), value);
}

bool OptionOn(std::string_view name) { return option_state(name) == 1; }

// What an ENV_TARGET fixes.
struct TargetRow {
  const char* cc;       // default of CC
  const char* mc;       // default of MC
  std::uint8_t os;      // target_os
  std::uint8_t preset;  // cc_kind before CC is read
};
constexpr TargetRow kTargets[] = {
    {"WATCOM", "NATIVE", 0, cc_WATCOM},  // X86NT
    {"WATCOM", "NATIVE", 1, cc_WATCOM},  // X86OS2
    {"GCC", "CC", 2, cc_MSVC},           // X86LINUX
    {"DJGPP", "CC", 2, cc_DJGPP},        // X86GO32
    {"GCC", "CC", 2, cc_MSVC},           // 68K
    {"GCC", "CC", 2, cc_MSVC},           // PPCAIX
    {"MSVC", "CC", 0, cc_MSVC},          // PPCNT
};

}  // namespace

bool GenAsm() { return (opAttrs::target.option_word & kGenAsm) != 0; }

int option_state(std::string_view name) {
  std::string n = NameCopy(name);
  bool value = nc::Nil(xiEnv::config)->OptionValue(Name(n));
  if (xiEnv::config->res == xiEnv::kCfgUnknownOption) return 2;
  return value ? 1 : 0;
}

int list_index(std::string_view list, std::string_view value) {
  int index = 1;
  std::size_t start = 0;
  while (true) {
    std::size_t bar = list.find('|', start);
    std::string_view alt = list.substr(start, bar == std::string_view::npos ? bar : bar - start);
    if (alt == value) return index;
    if (bar == std::string_view::npos) return 0;
    start = bar + 1;
    ++index;
  }
}

int equation_choice(const pcK::object_rec* module, std::string_view equation, std::string_view list,
                    std::string_view deflt) {
  xiEnv::TPOS pos = ClassPos(module);
  nc::String value = EquationText(equation);
  std::string eq = NameCopy(equation), def = NameCopy(deflt);
  if (HasText(value)) {
    int k = list_index(list, Upper32(value->Text()));
    if (k > 0) return k;
    nc::Nil(xiEnv::errors)->WarningMsg(pos, kWarnBadEquation, nc::Args{eq, def});
  }
  int k = list_index(list, Upper32(deflt));
  if (k > 0) return k;
  nc::Nil(xiEnv::errors)->FaultMsg(pos, kWarnBadEquation, nc::Args{eq, def});
  return 0;
}

void InitOptsEqus() {
  std::string gencpref = "GENCPREF";
  nc::Nil(xiEnv::config)->NewOption(Name(gencpref), false, 16);
  xiEnv::DeclareOptionList(nc::Chars(
      "VERSIONKEY-GENDEBUG-LINENO-GENHISTORY-ONECODESEG-GENFRAME-GENPTRINIT+NOPTRALIAS-"
      "DS_NEQ_SS-SPACE-DOREORDER-GENDLL-GENASM-NOOPTIMIZE-DLLEXPORT-IMPLIB+USEDLL+GENREFLECT+"
      "CLEANSTACKFRAME-GEN_STDCALL_MANGLE+"));
  xiEnv::DeclareEquationList(
      nc::Chars("CC;MC;CODENAME;DATANAME;CPU=GENERIC;MINCPU=386;DBGFMT;GENPROF=NONE;OBJFMT;"));
}

void get_target_options(const pcK::object_rec* module) {
  word() = kNoWhile | kBit1 | kMultithread | kManyCodeSegs | kDefLibs | kUseDll | kStrictIr;

  // The target fixes the default conventions and the system family.
  int target = equation_choice(module, "ENV_TARGET", "X86NT|X86OS2|X86LINUX|X86GO32|68K|PPCAIX|PPCNT", "x86nt");
  if (target < 1 || target > 7) NC_FAIL(nc::kNoBranch);
  const TargetRow& row = kTargets[target - 1];
  opAttrs::target.target_os = row.os;
  opAttrs::target.cc_kind = row.preset;

  switch (equation_choice(module, "CC", "SYMANTEC|WATCOM|BORLAND|OS2SYSCALL|MSVC|GCC|DJGPP|NONE", row.cc)) {
    case 1: opAttrs::target.cc_kind = cc_SYMANTEC; break;
    case 2: opAttrs::target.cc_kind = cc_WATCOM; break;
    case 3: opAttrs::target.cc_kind = cc_BORLAND; break;
    case 4: opAttrs::target.cc_kind = cc_OS2SYSCALL; break;
    case 5:
    case 6: opAttrs::target.cc_kind = cc_MSVC; break;
    case 7: opAttrs::target.cc_kind = cc_DJGPP; break;
    case 8: break;  // NONE: the target's preset stays
    default: NC_FAIL(nc::kNoBranch);
  }
  switch (equation_choice(module, "MC", "CC|NATIVE", row.mc)) {
    case 1: opAttrs::target.mc_kind = opAttrs::target.cc_kind; break;
    case 2: opAttrs::target.mc_kind = mc_NATIVE; break;
    default: NC_FAIL(nc::kNoBranch);
  }

  switch (opAttrs::target.cc_kind) {
    case cc_WATCOM: SetBit(13, true); break;
    case cc_OS2SYSCALL:
    case cc_MSVC: SetBit(13, false); break;
    default: break;
  }

  set_bit_from_option("GENDEBUG", 15);
  if (BitSet(15)) SetBit(14, true);
  set_bit_from_option("DBGNESTEDPROC", 23);

  int prof = equation_choice(module, "GENPROF", "NONE|MIN|STANDARD|FULL|ADV", "NONE");
  if (prof < 1 || prof > 5) NC_FAIL(nc::kNoBranch);
  opAttrs::target.profile_level = static_cast<std::uint8_t>(prof - 1);
  if (opAttrs::target.profile_level == 4) {
    SetOption("PROCINLINE", false);
    SetOption("INLINE", false);
  }
  if (opAttrs::target.profile_level != 0) {
    SetEquation("PROFMODE", std::to_string(opAttrs::target.profile_level));
    SetBit(23, false);
  }

  set_bit_from_option("NOREGVARS", 24);
  switch (option_state("ir_loose")) {
    case 0: SetBit(26, true); break;
    case 1: SetBit(26, false); break;
    default: break;
  }
  set_bit_from_option("GENDLL", 20);

  nc::String dll = EquationText("dllname");
  opAttrs::target.dll_name = HasText(dll) ? nc::StrOf(dll->Text()) : nullptr;
  if (!EquationText("mkfname")) {
    nc::String project = EquationText("project");
    if (HasText(dll)) SetEquation("mkfname", dll->Text());
    else if (HasText(project)) SetEquation("mkfname", project->Text());
    else SetEquation("mkfname", "tmp");
  }

  set_bit_from_option("GENREFLECT", 27);
  set_bit_from_option("JIT", 28);
  switch (option_state("SINGLEPROCESSOR")) {
    case 0: opAttrs::target.single_processor = 0; break;
    case 1: opAttrs::target.single_processor = 1; break;
    default: opAttrs::target.single_processor = 2; break;
  }
  set_bit_from_option("GENMULTIALLOC", 31);
  set_bit_from_option("NOOPTIMIZE", 5);
  set_bit_from_option("USEDLL", 21);
  set_bit_from_option("multithread", 6);
  if (option_state("genheaplets") == 2) SetOption("genheaplets", true);
}

void get_gencode_options(const pcK::object_rec* module) {
  opAttrs::target.target_cpu = static_cast<std::uint8_t>(equation_choice(module, "CPU", kCpuList, "GENERIC"));
  int m = equation_choice(module, "MINCPU", kCpuList, "386");
  if (m == cpu_GENERIC) m = cpu_386;
  if (opAttrs::target.target_cpu < m && opAttrs::target.target_cpu != cpu_GENERIC) {
    nc::Nil(xiEnv::errors)->WarningMsg(ClassPos(module), kWarnBadEquation, nc::Args{"MINCPU", "386"});
    m = cpu_386;
  }
  opAttrs::target.min_cpu = static_cast<std::uint8_t>(m);

  if (EmitterInit != nullptr) EmitterInit();

  switch (option_state("ONECODESEG")) {
    case 0: SetBit(13, true); break;
    case 1: SetBit(13, false); break;
    default: break;
  }
  if (OptionOn("WHILE")) SetBit(0, false);
  set_bit_from_option("GENHISTORY", 16);
  set_bit_from_option("GENFRAME", 2);
  set_bit_from_option("DEFLIBS", 18);
  set_bit_from_option("LINENO", 14);
  set_bit_from_option("SPACE", 11);
  SetBit(30, !OptionOn("NOOPTIMIZETRAPS"));
  set_bit_from_option("GENASM", 22);
  // The assembler-text format prints the text form of the segments, which
  // only the text emitter makes: naming it through OBJFMT asks for that form
  // as GENASM does (the binary form would leave it nothing to print).
  if (nc::String objfmt = EquationText("OBJFMT"); HasText(objfmt) && Upper32(objfmt->Text()) == "ASM")
    SetBit(22, true);

  opAttrs::target.default_obj_format.fill('\0');
  const char* format = GenAsm() ? "ASM" : "OMF";
  std::snprintf(opAttrs::target.default_obj_format.data(), opAttrs::target.default_obj_format.size(), "%s", format);
  if (GenAsm()) SetEquation("OBJFMT", "ASM");

  if (opAttrs::target.cc_kind != cc_WATCOM) {
    pcK::object_rec* setjmp = nc::Nil(opStd::get_std_proc(opStd::std_setjmp));
    setjmp->name = nc::StrOf("setjmp");
  }
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  opAttrs::Init();
  PassTable::Install(PassTable::emission.InitOptsEqus, InitOptsEqus);
  PassTable::Install(PassTable::emission.GetTargetOptions, get_target_options);
  PassTable::Install(PassTable::emission.GetGencodeOptions, get_gencode_options);
}

}  // namespace Options
