// Defaults of the environment interfaces, the module variables and the
// list procedures.
#include "natcomp/env/xiEnv.h"

#include <string_view>

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/util/ScratchHeap.h"

namespace xiEnv {

ArgsDesc* args = nullptr;
ConfigDesc* config = nullptr;
ConfigDesc* projectConfig = nullptr;
std::uint32_t traceFlags = 0;
std::uint8_t statusFlags = 0;
ErrorsDesc* errors = nullptr;
InfoDesc* info = nullptr;
ObjectsLoaderDesc* objectsLoader = nullptr;
ShellDesc* shell = nullptr;
std::uint8_t envMode = 0;

namespace {

// Sizes of the buffers of the list parsers: names up to 63 characters,
// values up to 15, each followed by its NUL.
constexpr std::size_t kListNamePlaces = 64;
constexpr std::size_t kListValuePlaces = 16;

// The fault that reports an exhausted scratch heap.
constexpr std::int32_t kScratchExhaustedFault = 950;

// The character at i of a fixed array; past its end an internal failure
// (the list texts are constants of the declaring modules and must end
// properly).
char At(std::span<const char> text, std::size_t i) { return text[nc::Idx(i, text.size())]; }

// The character at i, or NUL past the end of the array.
char AtOrNul(std::span<const char> text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

}  // namespace

// ---------------------------------------------------------------------------
// Visitors

bool Options::Visit(std::span<const char>, bool) { return true; }
bool Equations::Visit(std::span<const char>, const nc::String&) { return true; }

// ---------------------------------------------------------------------------
// Configuration: the base type does nothing.

void ConfigDesc::ClearProject() {}
void ConfigDesc::NewProject() {}
std::int32_t ConfigDesc::Clock() { return 0; }
bool ConfigDesc::IsOption(std::span<const char>) { return false; }
void ConfigDesc::ParseSetting(std::span<const char>, nc::String& name) { name = nullptr; }
std::int16_t ConfigDesc::Level() { return 0; }
void ConfigDesc::SetProject(ConfigDesc*) {}
void ConfigDesc::ClearPosOptions() {}
void ConfigDesc::PopLevelAt(const TPOS&) {}
void ConfigDesc::PopLevel() {}
void ConfigDesc::PushLevel() {}
void ConfigDesc::FindClassArchive(std::span<const char>, nc::String& archive) { archive = nullptr; }
void ConfigDesc::IterateEquations(Equations*, std::span<const char>, bool) {}
void ConfigDesc::AllowEquationInProject(std::span<const char>) {}
void ConfigDesc::ListEquation(std::span<const char>) {}
void ConfigDesc::EquationValue(std::span<const char>, nc::String& value) { value = nullptr; }
void ConfigDesc::SetEquation(std::span<const char>, std::span<const char>) {}
void ConfigDesc::NewActiveEquation(std::span<const char>, EquationHandler) {}
void ConfigDesc::NewEquation(std::span<const char>) {}
void ConfigDesc::NewOptionPair(std::span<const char>, std::span<const char>) {}
void ConfigDesc::IterateOptions(Options*, bool) {}
void ConfigDesc::AllowOptionInProject(std::span<const char>) {}
void ConfigDesc::ListOption(std::span<const char>) {}
bool ConfigDesc::OptionValueAt(const TPOS&, std::span<const char>) { return false; }
bool ConfigDesc::OptionValue(std::span<const char>) { return false; }
void ConfigDesc::SetOptionAt(const TPOS&, std::span<const char>, bool) {}
void ConfigDesc::SetOption(std::span<const char>, bool) {}
void ConfigDesc::NewActiveOption(std::span<const char>, bool, OptionHandler) {}
void ConfigDesc::NewOption(std::span<const char>, bool, std::int8_t) {}

// ---------------------------------------------------------------------------
// Error reporter

void ErrorsDesc::ResetErrors() {
  flag = false;
  errCount = 0;
  warnCount = 0;
  otherCount = 0;
  verboseCount = 0;
}

void ErrorsDesc::Abstract1() { nc::Abstract(); }
void ErrorsDesc::IterateMessages(void (*)(), void*) { nc::Abstract(); }
void ErrorsDesc::GetText(std::int32_t, std::span<char>) { nc::Abstract(); }
void ErrorsDesc::Message(const TPOS&, char, std::span<const char>, const nc::Args&) {
  nc::Abstract();
}

void ErrorsDesc::Report(const TPOS& pos, char kind, std::int32_t number, const nc::Args& args_) {
  TPOS where = pos;
  char text[kErrorTextPlaces] = {};
  GetText(number, text);
  Message(where, kind, text, args_);
}

void ErrorsDesc::NoteMsg(const TPOS& pos, std::int32_t number, const nc::Args& a) {
  Report(pos, 'n', number, a);
}
void ErrorsDesc::FaultMsg(const TPOS& pos, std::int32_t number, const nc::Args& a) {
  Report(pos, 'f', number, a);
}
void ErrorsDesc::ErrorMsg(const TPOS& pos, std::int32_t number, const nc::Args& a) {
  Report(pos, 'e', number, a);
}
void ErrorsDesc::WarningMsg(const TPOS& pos, std::int32_t number, const nc::Args& a) {
  Report(pos, 'w', number, a);
}
void ErrorsDesc::VerboseMsg(std::int32_t number, const nc::Args& a) {
  Report(nullPos, 'v', number, a);
  ++verboseCount;
  statusFlags |= 1u << 5;
}
void ErrorsDesc::PlainMsg(std::int32_t number, const nc::Args& a) { Report(nullPos, 'm', number, a); }

// ---------------------------------------------------------------------------
// Information channel, shell, argument list, objects loader

void InfoDesc::InfoReset() {
  state = 255;
  sourceName = nullptr;
  ref = nullptr;
  objectName = nullptr;
  counter = 0;
  firstFlag = false;
  secondFlag = false;
  unit = -1;
  passByte = 0;
  prepFlag = true;
}
void InfoDesc::InfoPrint(std::span<const char>, const nc::Args&) {}
void InfoDesc::Empty2() {}
void InfoDesc::Empty3() {}
void InfoDesc::Empty4(std::int32_t) {}
void InfoDesc::SetPhase(std::int32_t) {}

void ShellDesc::Empty0() {}
void ShellDesc::Empty1(std::span<const char>) {}
void ShellDesc::Empty2() {}
void ShellDesc::Empty3(std::span<const char>) {}
void ShellDesc::Empty4(std::span<const char>, std::int32_t) {}
void ShellDesc::ShowStatus(std::span<const char>) {}
void ShellDesc::Empty6(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t, std::int32_t) {}
void ShellDesc::Empty7(std::span<const char>) {}
void ShellDesc::Empty8(std::span<const char>) {}
bool ShellDesc::Active() { return false; }

void ArgsDesc::Empty0() {}
void ArgsDesc::Empty1(std::int32_t, std::int32_t, std::int32_t) {}
void ArgsDesc::Empty2(nc::String&) {}
void ArgsDesc::Empty3(std::int32_t) {}
void ArgsDesc::Empty4(std::span<const char>) {}
std::int16_t ArgsDesc::Count() { return 0; }

bool ObjectsLoaderDesc::AbstractLoadObjects(std::span<const char>, nc::Managed*&) {
  nc::Abstract();
}

// ---------------------------------------------------------------------------
// Module procedures

// Copies the characters of a list from index i up to the first of the stop
// characters into buf (an internal failure when they do not fit or the list
// ends first); leaves i on the stop character and answers it.
template <std::size_t N>
char CopyListItem(std::span<const char> list, std::size_t& i, std::string_view stops, char (&buf)[N]) {
  std::size_t n = 0;
  char c = At(list, i);
  while (stops.find(c) == std::string_view::npos) {
    buf[nc::Idx(n, N)] = c;
    ++n;
    c = At(list, ++i);
  }
  buf[nc::Idx(n, N)] = '\0';
  return c;
}

void DeclareOptionList(std::span<const char> list) {
  ConfigDesc* cfg = nc::Nil(config);
  std::size_t i = 0;
  for (;;) {
    // The name runs up to the sign; nothing in it is checked.
    char name[kListNamePlaces];
    char sign = CopyListItem(list, i, "+-", name);
    cfg->NewOption(name, sign == '+', -1);
    ++i;
    // The list ends right after a sign: at its NUL or at the end of the array.
    if (AtOrNul(list, i) == '\0') return;
  }
}

void DeclareEquationList(std::span<const char> list) {
  ConfigDesc* cfg = nc::Nil(config);
  std::size_t i = 0;
  for (;;) {
    char name[kListNamePlaces];
    char stop = CopyListItem(list, i, ";=", name);
    cfg->NewEquation(name);
    if (stop == '=') {
      char value[kListValuePlaces];
      ++i;
      CopyListItem(list, i, ";", value);
      cfg->SetEquation(name, value);
    }
    ++i;  // over the ";"
    if (AtOrNul(list, i) == '\0') return;
  }
}

std::int16_t FindInList(std::span<const char> word, std::span<const char> list) {
  std::size_t i = 0;  // start of the current item in the list
  std::int16_t index = 0;
  for (;;) {
    std::size_t j = 0;
    bool equal = true;
    while (AtOrNul(list, i) != '\0' && list[i] != ';') {
      if (equal && AtOrNul(word, j) != list[i]) equal = false;
      ++i;
      ++j;
    }
    if (equal && AtOrNul(word, j) == '\0') return index;
    if (AtOrNul(list, i) == '\0') return -1;  // that was the last item
    ++i;                                      // over the ";"
    ++index;
  }
}

void CapString(const nc::String& s) {
  if (!s) return;
  char* p = s->data();
  for (std::int32_t i = 0; i < s->places() && p[i] != '\0'; ++i) {
    if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - 'a' + 'A');
  }
}

void Clear() {
  if (errors != nullptr) errors->ResetErrors();
  if (info != nullptr) info->InfoReset();
  if (config != nullptr) config->ClearPosOptions();
}

void InitPositions();  // xiEnv_pos.cpp

void Init() {
  NC_INIT_ONCE();
  shell = nc::New<ShellDesc>();
  // An exhausted scratch heap is reported as fault 950 before its failure.
  nc::scratchExhaustedReport = [] {
    if (errors != nullptr) errors->FaultMsg(nullPos, kScratchExhaustedFault, nc::Args{});
  };
  InitPositions();
  Clear();
  statusFlags = 0;
  traceFlags = 0;
  envMode = 0;
}

}  // namespace xiEnv
