// The configuration database.
#include "natcomp/env/xmConfig.h"

#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace xmConfig {

ConfigDesc* attachedProject = nullptr;
ClassArchiveFinder classArchiveFinder = nullptr;

namespace {

// The configuration lives as long as the library: its records go to the
// process arena whatever arena New sends records to at the time.
template <class T>
T* Keep() {
  return nc::ProcessArena().Make<T>();
}

// A record of the spares in its first state, or a new one when there is
// none.
template <class T>
T* Reuse(T*& spares) {
  T* r = spares;
  if (r == nullptr) return Keep<T>();
  spares = r->next;
  *r = T();
  return r;
}

// Gives a record to the spares; what it held (texts) goes at once.
template <class T>
void Spare(T* r, T*& spares) {
  *r = T();
  r->next = spares;
  spares = r;
}

using xiEnv::TPOS;

// A lookup keeps at most this many characters of a name; a longer name is
// never found.
constexpr std::size_t kLookupPlaces = 64;
// A setting text keeps at most this many characters of a name.
constexpr std::size_t kSettingNamePlaces = 64;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperText(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = Upper(c);
  return s;
}

// The upper-cased name that a lookup compares, or nothing when the name is
// too long to be found.
std::optional<std::string> LookupKey(std::span<const char> name) {
  std::string_view text = nc::TextOf(name);
  if (text.size() > kLookupPlaces) return std::nullopt;
  return UpperText(text);
}

// Whether an option's or equation's name is the lookup key.  The names are
// made by nc::StrOf from a text without NULs, so their text fills every
// place but the last: the lengths are compared, then the first letters
// (most names differ there), then the rest, without measuring the name.
bool NameIs(const nc::String& name, const std::string& key) {
  return static_cast<std::size_t>(name->places()) == key.size() + 1 && name->c_str()[0] == key.c_str()[0] &&
         std::memcmp(name->c_str(), key.data(), key.size()) == 0;
}

// A text as a NUL-terminated array, for the operations that take names.
std::span<const char> Chars(const std::string& s) { return {s.c_str(), s.size() + 1}; }

// Warning switches: "WOFF" or "WON" in capitals, then digits only (or
// nothing).  They are known without being declared.
bool IsWarningSwitch(std::span<const char> name) {
  std::string_view text = nc::TextOf(name);
  std::size_t start;
  if (text.starts_with("WOFF")) {
    start = 4;
  } else if (text.starts_with("WON")) {
    start = 3;
  } else {
    return false;
  }
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool ValueInForce(const OptDesc* o) {
  const OptDesc* m = o->master;
  return m->values != nullptr && m->values->value;
}

// --- Reading setting texts.  Past the end of the array reads as NUL.

char Ch(std::span<const char> text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t SkipBlanks(std::span<const char> text, std::size_t i) {
  while (IsBlank(Ch(text, i))) ++i;
  return i;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads a name at i (letters, digits and "_"), upper-cased; characters
// beyond the first kSettingNamePlaces are passed over.
std::string ReadName(std::span<const char> text, std::size_t& i) {
  std::string name;
  while (IsNameChar(Ch(text, i))) {
    if (name.size() < kSettingNamePlaces) name.push_back(Upper(text[i]));
    ++i;
  }
  return name;
}

bool AtSettingEnd(std::span<const char> text, std::size_t i) {
  char c = Ch(text, i);
  return c == '\0' || c == '%';
}

// Restores the module variable projectConfig when a scope ends, also on an
// internal failure.
class ProjectConfigKeeper {
public:
  ProjectConfigKeeper() : saved_(xiEnv::projectConfig) { xiEnv::projectConfig = nullptr; }
  ~ProjectConfigKeeper() { xiEnv::projectConfig = saved_; }
  ProjectConfigKeeper(const ProjectConfigKeeper&) = delete;
  ProjectConfigKeeper& operator=(const ProjectConfigKeeper&) = delete;

private:
  xiEnv::ConfigDesc* saved_;
};

// Removes item from a singly linked list whose head is *head.
template <class T>
T** Unlink(T** head, T* item) {
  T** link = head;
  while (*link != item) link = &nc::Nil(*link)->next;
  *link = item->next;
  return link;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lookup and declaration

OptDesc* ConfigDesc::FindOption(std::span<const char> name) {
  std::optional<std::string> key = LookupKey(name);
  if (!key) return nullptr;
  // The first letters are compared before the names: most differ there.
  for (OptDesc* o = options; o != nullptr; o = o->next) {
    if (NameIs(o->name, *key)) {
      const OptItemDesc* v = o->master->values;
      foundLevel = v != nullptr ? v->level : -1;
      return o;
    }
  }
  return nullptr;
}

EquDesc* ConfigDesc::FindEquation(std::span<const char> name) {
  std::optional<std::string> key = LookupKey(name);
  if (!key) return nullptr;
  for (EquDesc* e = equations; e != nullptr; e = e->next) {
    if (NameIs(e->name, *key)) {
      foundLevel = e->values != nullptr ? e->values->level : -1;
      return e;
    }
  }
  return nullptr;
}

OptDesc* ConfigDesc::AddOption(std::span<const char> name, std::int16_t declLevel) {
  OptDesc* o = Reuse(spares_.options);
  o->name = nc::StrOf(UpperText(nc::TextOf(name)));
  o->master = o;
  o->level = declLevel;
  o->next = options;
  options = o;
  return o;
}

EquDesc* ConfigDesc::AddEquation(std::span<const char> name) {
  EquDesc* e = Reuse(spares_.equations);
  e->name = nc::StrOf(UpperText(nc::TextOf(name)));
  e->level = level;
  e->next = equations;
  equations = e;
  return e;
}

OptDesc* ConfigDesc::FindOrDeclareOption(std::span<const char> name) {
  if (OptDesc* o = FindOption(name)) {
    res = xiEnv::kCfgDone;
    return o->master;
  }
  bool warning = IsWarningSwitch(name);
  OptDesc* o = AddOption(name, warning ? 0 : level);
  if (warning || xiEnv::projectConfig == nullptr) {
    res = xiEnv::kCfgDone;
  } else {
    res = xiEnv::kCfgUnknownOption;
  }
  return o;
}

void ConfigDesc::DeclareOption(std::span<const char> name, bool value, std::int8_t bit,
                               xiEnv::OptionHandler handler, bool callHandler) {
  if (FindOption(name) != nullptr) {
    // A second declaration only sets the value; bit and handler are dropped.
    SetOption(name, value);
    res = xiEnv::kCfgOptionDeclared;
    return;
  }
  // Warning switches live at level 0, so that closing levels keeps them.
  bool warning = IsWarningSwitch(name);
  std::int16_t declLevel = warning ? 0 : level;
  OptDesc* o = AddOption(name, declLevel);
  o->bit = bit;
  o->handler = handler;
  if (callHandler && handler != nullptr) handler(value);
  OptItemDesc* item = Reuse(spares_.optionValues);
  item->value = value;
  item->level = declLevel;
  item->next = o->values;
  o->values = item;
  if (value && bit >= 0) flags |= 1u << bit;
  res = warning ? xiEnv::kCfgOptionDeclared : xiEnv::kCfgDone;
}

void ConfigDesc::NewOption(std::span<const char> name, bool value, std::int8_t bit) {
  NC_ASSERT(bit < 31);
  DeclareOption(name, value, bit < 0 ? std::int8_t{-1} : bit, nullptr, false);
}

void ConfigDesc::NewActiveOption(std::span<const char> name, bool value,
                                 xiEnv::OptionHandler handler) {
  DeclareOption(name, value, -1, handler, true);
}

void ConfigDesc::NewOptionPair(std::span<const char> existing, std::span<const char> second) {
  OptDesc* e = FindOption(existing);
  if (e == nullptr) {
    if (!IsWarningSwitch(existing)) {
      res = xiEnv::kCfgUnknownOption;
      return;
    }
    NewOption(existing, false, -1);
    e = nc::Nil(FindOption(existing));
  }
  if (FindOption(second) != nullptr) {
    res = xiEnv::kCfgOptionDeclared;
    return;
  }
  OptDesc* o = AddOption(second, level);
  // An alias of an alias reads the option they both stand for.
  o->master = e->master;
  res = xiEnv::kCfgDone;
}

void ConfigDesc::NewEquation(std::span<const char> name) {
  if (FindEquation(name) != nullptr) {
    res = xiEnv::kCfgEquationDeclared;
    return;
  }
  AddEquation(name);
  res = xiEnv::kCfgDone;
}

void ConfigDesc::NewActiveEquation(std::span<const char> name, xiEnv::EquationHandler handler) {
  if (FindEquation(name) != nullptr) {
    res = xiEnv::kCfgEquationDeclared;
    return;
  }
  EquDesc* e = AddEquation(name);
  e->handler = handler;
  if (handler != nullptr) {
    nc::String none;
    handler(none);
  }
  res = xiEnv::kCfgDone;
}

// ---------------------------------------------------------------------------
// Options

void ConfigDesc::SetOptionValue(OptDesc* option, bool value) {
  OptDesc* o = nc::Nil(option);
  OptItemDesc* cur = o->values;
  if (cur != nullptr && cur->level == level) {
    if (cur->value == value) return;
    cur->value = value;
  } else {
    OptItemDesc* item = Reuse(spares_.optionValues);
    item->value = value;
    item->level = level;
    item->next = cur;
    o->values = item;
  }
  if (o->bit >= 0) {
    if (value) {
      flags |= 1u << o->bit;
    } else {
      flags &= ~(1u << o->bit);
    }
  }
  if (o->handler != nullptr) o->handler(value);
}

void ConfigDesc::SetOption(std::span<const char> name, bool value) {
  if (xiEnv::projectConfig == nullptr) {
    SetOptionValue(FindOrDeclareOption(name), value);
    return;
  }
  // A project is being read: only options allowed in projects go there.
  OptDesc* o = FindOption(name);
  if (o == nullptr) {
    res = xiEnv::kCfgUnknownOption;
    return;
  }
  if (!o->inProject) {
    res = xiEnv::kCfgOptionNotInProject;
    return;
  }
  ConfigDesc* project = nc::Guard<ConfigDesc>(xiEnv::projectConfig);
  project->SetOptionValue(project->FindOrDeclareOption(name), value);
}

bool ConfigDesc::OptionValue(std::span<const char> name) {
  OptDesc* o = FindOption(name);
  if (o == nullptr) {
    res = IsWarningSwitch(name) ? xiEnv::kCfgDone : xiEnv::kCfgUnknownOption;
    return false;
  }
  res = xiEnv::kCfgDone;
  return ValueInForce(o);
}

bool ConfigDesc::OptionValueAt(const TPOS& pos, std::span<const char> name) {
  OptDesc* o = FindOption(name);
  if (o == nullptr) {
    res = IsWarningSwitch(name) ? xiEnv::kCfgDone : xiEnv::kCfgUnknownOption;
    return false;
  }
  OptDesc* m = o->master;
  bool value = ValueInForce(m);
  // Undo the changes made after the position, latest first.
  for (OptPosDesc* r = posRecords; r != nullptr && r->pos.PosGT(pos); r = r->next) {
    if (r->option == m) value = r->value;
  }
  res = xiEnv::kCfgDone;
  return value;
}

void ConfigDesc::SetOptionAt(const TPOS& pos, std::span<const char> name, bool value) {
  OptDesc* m = FindOrDeclareOption(name);
  RecordPosOption(pos, m, ValueInForce(m), value);
  SetOptionValue(m, value);
}

void ConfigDesc::RecordPosOption(const TPOS& pos, OptDesc* option, bool oldValue,
                                 bool newValue) {
  if (oldValue == newValue || pos.PosLineIsNull()) return;
  OptPosDesc* r = Keep<OptPosDesc>();
  r->option = nc::Nil(option)->master;
  r->pos = pos;
  r->value = oldValue;
  if (posRecords == nullptr || posRecords->pos.PosLT(pos)) {
    r->next = posRecords;
    posRecords = r;
    return;
  }
  OptPosDesc* p = posRecords;
  while (p->next != nullptr && p->next->pos.PosGT(pos)) p = p->next;
  r->next = p->next;
  p->next = r;
}

void ConfigDesc::ClearPosOptions() { posRecords = nullptr; }

void ConfigDesc::AllowOptionInProject(std::span<const char> name) {
  if (OptDesc* o = FindOption(name)) {
    o->inProject = true;
    res = xiEnv::kCfgDone;
  } else {
    res = xiEnv::kCfgUnknownOption;
  }
}

void ConfigDesc::ListOption(std::span<const char> name) {
  if (OptDesc* o = FindOption(name)) {
    o->listed = true;
    res = xiEnv::kCfgDone;
  } else {
    res = xiEnv::kCfgUnknownOption;
  }
}

void ConfigDesc::IterateOptions(xiEnv::Options* visitor, bool all) {
  nc::Nil(visitor);
  // Options declared at the current level lead the list.
  for (OptDesc* o = options; o != nullptr; o = o->next) {
    if (!all && o->level != level) break;
    if (!o->listed || o->name->Text().starts_with(' ')) continue;
    if (!visitor->Visit(o->name->span(), ValueInForce(o))) return;
  }
  res = xiEnv::kCfgDone;
}

// ---------------------------------------------------------------------------
// Equations

void ConfigDesc::SetEquation(std::span<const char> name, std::span<const char> value) {
  ConfigDesc* target = this;
  if (xiEnv::projectConfig != nullptr) {
    EquDesc* here = FindEquation(name);
    if (here == nullptr) {
      res = xiEnv::kCfgUnknownEquation;
      return;
    }
    if (!here->inProject) {
      res = xiEnv::kCfgEquationNotInProject;
      return;
    }
    target = nc::Guard<ConfigDesc>(xiEnv::projectConfig);
  }
  EquDesc* e = target->FindEquation(name);
  if (e != nullptr) {
    target->res = xiEnv::kCfgDone;
  } else {
    e = target->AddEquation(name);
    target->res = xiEnv::projectConfig != nullptr ? xiEnv::kCfgDone : xiEnv::kCfgUnknownEquation;
  }
  // Every setting pushes a record, also for the same text at the same level.
  EquItemDesc* item = Reuse(spares_.equationValues);
  item->value = nc::StrOf(nc::TextOf(value));
  item->level = target->level;
  item->next = e->values;
  e->values = item;
  if (e->handler != nullptr) e->handler(item->value);
}

void ConfigDesc::EquationValue(std::span<const char> name, nc::String& value) {
  EquDesc* e = FindEquation(name);
  if (e == nullptr) {
    value = nullptr;
    res = xiEnv::kCfgUnknownEquation;
    return;
  }
  value = e->values != nullptr ? e->values->value : nullptr;
  res = xiEnv::kCfgDone;
}

void ConfigDesc::AllowEquationInProject(std::span<const char> name) {
  if (EquDesc* e = FindEquation(name)) {
    e->inProject = true;
    res = xiEnv::kCfgDone;
  } else {
    res = xiEnv::kCfgUnknownEquation;
  }
}

void ConfigDesc::ListEquation(std::span<const char> name) {
  if (EquDesc* e = FindEquation(name)) {
    e->listed = true;
    res = xiEnv::kCfgDone;
  } else {
    res = xiEnv::kCfgUnknownEquation;
  }
}

void ConfigDesc::VisitEquation(xiEnv::Equations* visitor, EquDesc* e, bool all, bool& goOn) {
  goOn = true;
  if (!e->listed) return;
  if (e->values == nullptr) {
    goOn = visitor->Visit(e->name->span(), nullptr);
    return;
  }
  for (EquItemDesc* r = e->values; r != nullptr; r = r->next) {
    if (!all && r->level != level) return;
    goOn = visitor->Visit(e->name->span(), r->value);
    if (!goOn) return;
  }
}

void ConfigDesc::IterateEquations(xiEnv::Equations* visitor, std::span<const char> name,
                                  bool all) {
  nc::Nil(visitor);
  bool goOn = true;
  if (!nc::TextOf(name).empty()) {
    EquDesc* e = FindEquation(name);
    if (e == nullptr) {
      res = xiEnv::kCfgUnknownEquation;
      return;
    }
    if (all || e->level == level) VisitEquation(visitor, e, all, goOn);
  } else {
    for (EquDesc* e = equations; e != nullptr && goOn; e = e->next) {
      if (!all && e->level != level) break;
      VisitEquation(visitor, e, all, goOn);
    }
  }
  res = xiEnv::kCfgDone;
}

// ---------------------------------------------------------------------------
// Levels

std::int16_t ConfigDesc::Level() { return level; }

void ConfigDesc::PushLevel() {
  StackItemDesc* s = Reuse(spares_.levels);
  s->flags = flags;
  s->next = levels;
  levels = s;
  ++level;
}

void ConfigDesc::PopLevel() { PopLevelAt(xiEnv::nullPos); }

void ConfigDesc::PopLevelAt(const TPOS& pos) {
  NC_ASSERT(level >= 1);
  RestoreOptions(pos);
  RestoreEquations();
  // Options that mirror a bit get it back here.
  StackItemDesc* s = nc::Nil(levels);
  flags = s->flags;
  levels = s->next;
  Spare(s, spares_.levels);
  --level;
}

void ConfigDesc::DropOption(OptDesc* o) {
  for (OptPosDesc* r = posRecords; r != nullptr; r = r->next)
    if (r->option == o) return;
  while (OptItemDesc* v = o->values) {
    o->values = v->next;
    Spare(v, spares_.optionValues);
  }
  Spare(o, spares_.options);
}

void ConfigDesc::DropEquation(EquDesc* e) {
  while (EquItemDesc* v = e->values) {
    e->values = v->next;
    Spare(v, spares_.equationValues);
  }
  Spare(e, spares_.equations);
}

void ConfigDesc::RestoreOptions(const TPOS& pos) {
  const std::int16_t closing = level;
  OptDesc** link = &options;
  while (*link != nullptr) {
    OptDesc* o = *link;
    if (o->level < closing) {
      // An alias has no values of its own: nothing changes for it.
      OptItemDesc* first = o->values;
      bool oldValue = first != nullptr && first->value;
      while (o->values != nullptr && o->values->level >= closing) {
        OptItemDesc* gone = o->values;
        o->values = gone->next;
        Spare(gone, spares_.optionValues);
      }
      bool restored = o->values != nullptr && o->values->value;
      if (o->values != first && o->handler != nullptr) o->handler(restored);
      RecordPosOption(pos, o, oldValue, restored);
      link = &o->next;
    } else {
      // Declared inside the closing level: it goes away.
      if (o->handler != nullptr) o->handler(false);
      link = Unlink(&options, o);  // the handler may have declared options in front
      DropOption(o);
    }
  }
}

void ConfigDesc::RestoreEquations() {
  const std::int16_t closing = level;
  EquDesc** link = &equations;
  while (*link != nullptr) {
    EquDesc* e = *link;
    if (e->level < closing) {
      EquItemDesc* first = e->values;
      while (e->values != nullptr && e->values->level >= closing) {
        EquItemDesc* gone = e->values;
        e->values = gone->next;
        Spare(gone, spares_.equationValues);
      }
      if (e->values != first && e->handler != nullptr) {
        if (e->values != nullptr) {
          e->handler(e->values->value);
        } else {
          nc::String none;
          e->handler(none);
        }
      }
      link = &e->next;
    } else {
      if (e->handler != nullptr) {
        nc::String none;
        e->handler(none);
      }
      link = Unlink(&equations, e);
      DropEquation(e);
    }
  }
}

// ---------------------------------------------------------------------------
// Projects

void ConfigDesc::ClearProject() {
  xiEnv::projectConfig = nullptr;
  SetProject(nullptr);
}

void ConfigDesc::NewProject() { xiEnv::projectConfig = Keep<ConfigDesc>(); }

void ConfigDesc::SetProject(xiEnv::ConfigDesc* project) {
  if (project == attachedProject) return;
  // The project's settings go straight into this configuration.
  ProjectConfigKeeper keeper;
  if (attachedProject != nullptr) {
    PopLevel();
    attachedProject = nullptr;
  }
  if (project == nullptr) return;
  ConfigDesc* p = nc::Guard<ConfigDesc>(project);
  PushLevel();
  attachedProject = p;
  for (OptDesc* o = p->options; o != nullptr; o = o->next) {
    SetOption(o->name->span(), ValueInForce(o));
  }
  for (EquDesc* e = p->equations; e != nullptr; e = e->next) {
    SetEquation(e->name->span(), nc::Nil(e->values)->value->span());
  }
}

// ---------------------------------------------------------------------------
// Setting texts

bool ConfigDesc::IsOption(std::span<const char> text) {
  for (char c : text) {
    if (IsBlank(c)) continue;
    return c == '+' || c == '-' || c == ':' || c == '#';
  }
  return true;
}

void ConfigDesc::ParseSetting(std::span<const char> text, nc::String& name) {
  res = xiEnv::kCfgDone;
  name = nullptr;
  std::size_t i = SkipBlanks(text, 0);
  if (AtSettingEnd(text, i)) return;  // empty, or a comment
  char prefix = text[i];
  ++i;
  if (prefix == '+' || prefix == '-' || prefix == ':') {
    ApplyOptionSetting(text, i, prefix, name);
  } else if (prefix == '#') {
    ApplyEquationSetting(text, i, name);
  } else {
    res = xiEnv::kCfgSyntax;
  }
}

// An option setting: prefix "+" or "-" sets the option, ":" declares it
// (optionally with "+"/"-" for its value, or ":" and a second name for an
// alias of that option).  "-" followed by "=", ":=" or "!" after the name
// is an equation setting.
void ConfigDesc::ApplyOptionSetting(std::span<const char> text, std::size_t& i, char prefix,
                                    nc::String& name) {
  const std::size_t nameStart = i;
  std::string first = ReadName(text, i);
  if (first.empty()) {
    res = xiEnv::kCfgSyntax;
    return;
  }
  name = nc::StrOf(first);
  i = SkipBlanks(text, i);
  char p = prefix;
  if (p == '-') {
    char c = Ch(text, i);
    if (c == '-' || c == '+') {
      p = c;
      ++i;
    } else if ((c == ':' && Ch(text, i + 1) == '=') || c == '=' || c == '!') {
      i = nameStart;
      ApplyEquationSetting(text, i, name);
      return;
    } else if (c == ':') {
      p = ':';
      ++i;
    }
  }
  bool value = false;
  std::string second;  // the option an alias stands for
  if (p == ':') {
    char c = Ch(text, i);
    if (c == '+' || c == '-') {
      value = c == '+';
      i = SkipBlanks(text, i + 1);
    } else if (c == ':') {
      ++i;
      second = ReadName(text, i);
      if (second.empty()) {
        res = xiEnv::kCfgSyntax;
        return;
      }
    }
  }
  if (!AtSettingEnd(text, i)) {
    res = xiEnv::kCfgSyntax;
    return;
  }
  if (!second.empty()) {
    NewOptionPair(Chars(second), Chars(first));
  } else if (p == ':') {
    NewOption(Chars(first), value, -1);
  } else {
    SetOption(Chars(first), p == '+');
  }
  if (res == xiEnv::kCfgDone) res = xiEnv::kCfgAppliedOption;
}

// An equation setting: a name, then ":=" or "!" (declare it first), "="
// or ":", then the value: the rest of the text without trailing blanks.
void ConfigDesc::ApplyEquationSetting(std::span<const char> text, std::size_t& i,
                                      nc::String& name) {
  std::string equ = ReadName(text, i);
  if (equ.empty()) {
    res = xiEnv::kCfgSyntax;
    return;
  }
  name = nc::StrOf(equ);
  i = SkipBlanks(text, i);
  char c = Ch(text, i);
  if ((c == ':' && Ch(text, i + 1) == '=') || c == '!') {
    NewEquation(Chars(equ));
    if (res != xiEnv::kCfgDone) return;
    i = SkipBlanks(text, i + (c == ':' ? 2 : 1));
  } else if (c == '=') {
    i = SkipBlanks(text, i + 1);
  } else if (c == ':') {
    ++i;
  }
  std::string value;
  while (Ch(text, i) != '\0') value.push_back(text[i++]);
  while (!value.empty() && IsBlank(value.back())) value.pop_back();
  SetEquation(Chars(equ), Chars(value));
  if (res == xiEnv::kCfgDone) res = xiEnv::kCfgAppliedEquation;
}

// ---------------------------------------------------------------------------
// Clock and class archives

std::int32_t ConfigDesc::Clock() {
  std::time_t now = std::time(nullptr);
  if (now <= 0 || now > 0x7FFFFFFF) return 0;
  return static_cast<std::int32_t>(now);
}

void ConfigDesc::FindClassArchive(std::span<const char> className, nc::String& archive) {
  archive = nullptr;
  nc::String extension;
  EquationValue("JAVABC", extension);
  if (classArchiveFinder == nullptr) return;
  if (extension) {
    classArchiveFinder(className, extension->span(), archive);
  } else {
    classArchiveFinder(className, std::span<const char>(), archive);
  }
}

// ---------------------------------------------------------------------------
// Module

void SetManagers() {
  xiEnv::config = Keep<ConfigDesc>();
  xiEnv::projectConfig = nullptr;
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
}

}  // namespace xmConfig
