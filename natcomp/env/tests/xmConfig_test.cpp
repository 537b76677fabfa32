// The configuration database, driven through scenarios: each step performs
// operations on a fresh configuration and is checked against a text that
// shows the answer, res, and the change-handler calls the step caused.
#include "natcomp/env/xmConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/util/Fail.h"
#include "natcomp/util/Heap.h"

namespace {

using Cfg = xmConfig::ConfigDesc;
using xiEnv::TPOS;

// Calls of the change handlers since the last step.
std::vector<std::string> gLog;

#define OPTION_HANDLER(N) \
  void On##N(bool v) { gLog.push_back(std::string(#N "=") + (v ? "1" : "0")); }
#define EQUATION_HANDLER(N)                                                    \
  void On##N(nc::String& v) {                                                  \
    gLog.push_back(std::string(#N "=") + (v ? std::string(v->Text()) : "NIL")); \
  }
OPTION_HANDLER(H)
OPTION_HANDLER(T)
OPTION_HANDLER(P)
EQUATION_HANDLER(E)
EQUATION_HANDLER(F)

// Answers as text.
std::string R(const xiEnv::ConfigDesc& c) { return "res=" + std::to_string(c.res); }
std::string B(bool v, const Cfg& c) { return std::string(v ? "T " : "F ") + R(c); }
std::string Val(Cfg& c, const char* name) { return B(c.OptionValue(nc::Chars(name)), c); }
std::string Equ(Cfg& c, const char* name) {
  nc::String v;
  c.EquationValue(nc::Chars(name), v);
  return (v ? std::string(v->Text()) : std::string("NIL")) + " " + R(c);
}
std::string At(Cfg& c, std::int32_t line, const char* name) {
  return B(c.OptionValueAt(TPOS(line, 0, 0), nc::Chars(name)), c);
}
std::string Flags(const Cfg& c) {
  std::ostringstream s;
  s << "flags=0x" << std::hex << c.flags;
  return s.str();
}
std::string Lvl(Cfg& c) { return "level=" + std::to_string(c.Level()); }

// Lists every visit of IterateOptions / IterateEquations.
class OptionLister : public xiEnv::Options {
public:
  std::string seen;
  int stopAfter = -1;
  bool Visit(std::span<const char> name, bool value) override {
    seen += std::string(nc::TextOf(name)) + (value ? "+" : "-") + " ";
    return --stopAfter != 0;
  }
};
class EquationLister : public xiEnv::Equations {
public:
  std::string seen;
  int stopAfter = -1;
  bool Visit(std::span<const char> name, const nc::String& value) override {
    seen += std::string(nc::TextOf(name)) + "=" + (value ? std::string(value->Text()) : "NIL") +
            " ";
    return --stopAfter != 0;
  }
};
std::string Options(Cfg& c, bool all, int stopAfter = -1) {
  OptionLister l;
  l.stopAfter = stopAfter;
  c.res = 99;
  c.IterateOptions(&l, all);
  return l.seen + R(c);
}
std::string Equations(Cfg& c, const char* name, bool all, int stopAfter = -1) {
  EquationLister l;
  l.stopAfter = stopAfter;
  c.IterateEquations(&l, nc::Chars(name), all);
  return l.seen + R(c);
}
std::string Parse(Cfg& c, const char* text) {
  nc::String name = nc::StrOf("stale");
  c.ParseSetting(nc::Chars(text), name);
  return (name ? std::string(name->Text()) : std::string("NIL")) + " " + R(c);
}

// Joins answers with blanks; a braced list evaluates them left to right.
std::string Cat(std::initializer_list<std::string> parts) {
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : " ") + p;
  return s;
}

struct Step {
  const char* what;
  std::function<std::string(Cfg&)> run;
  const char* want;  // the answer, then " | " and the handler calls if any
};
struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

// The global state a scenario may touch: the project configuration.
class ConfigTest : public ::testing::Test {
protected:
  void SetUp() override {
    xiEnv::Init();
    xiEnv::projectConfig = nullptr;
    xmConfig::attachedProject = nullptr;
    gLog.clear();
  }
  void TearDown() override {
    xiEnv::projectConfig = nullptr;
    xmConfig::attachedProject = nullptr;
  }
};

TEST_F(ConfigTest, Scenarios) {
  const std::string longName(65, 'L');
  const std::string name64(64, 'K');
  const std::string longValue(100, 'v');
  const std::string longSetting = "+" + std::string(70, 'a');

  const Scenario scenarios[] = {
      {"a bit option mirrors its value in flags",
       {
           {"NewOption X TRUE bit 5", [](Cfg& c) { c.NewOption("X", true, 5); return Cat({R(c), Flags(c)}); }, "res=0 flags=0x20"},
           {"lower-case lookup", [](Cfg& c) { return Val(c, "x"); }, "T res=0"},
           {"SetOption X FALSE", [](Cfg& c) { c.SetOption("X", false); return Flags(c); }, "flags=0x0"},
           {"SetOption X TRUE", [](Cfg& c) { c.SetOption("X", true); return Flags(c); }, "flags=0x20"},
           {"PushLevel", [](Cfg& c) { c.PushLevel(); return Lvl(c); }, "level=1"},
           {"SetOption X FALSE in level", [](Cfg& c) { c.SetOption("X", false); return Flags(c); }, "flags=0x0"},
           {"PopLevel gives the bit back", [](Cfg& c) { c.PopLevel(); return Cat({Lvl(c), Flags(c), Val(c, "X")}); }, "level=0 flags=0x20 T res=0"},
           {"a bit of 31 is refused", [](Cfg& c) {
              try { c.NewOption("Y", true, 31); } catch (const nc::InternalFailure&) { return std::string("failure ") + Val(c, "Y"); }
              return std::string("accepted"); }, "failure F res=1"},
           {"redeclaring sets the value, drops the bit", [](Cfg& c) { c.NewOption("X", false, 7); return Cat({R(c), Flags(c), Val(c, "X")}); }, "res=3 flags=0x0 F res=0"},
       }},
      {"handlers follow the levels",
       {
           {"NewActiveOption H TRUE", [](Cfg& c) { c.NewActiveOption("H", true, OnH); return R(c); }, "res=0 | H=1"},
           {"PushLevel; SetOption H FALSE", [](Cfg& c) { c.PushLevel(); c.SetOption("H", false); return Val(c, "H"); }, "F res=0 | H=0"},
           {"the same value again at the same level", [](Cfg& c) { c.SetOption("H", false); return R(c); }, "res=0"},
           {"PopLevel restores TRUE", [](Cfg& c) { c.PopLevel(); return Val(c, "H"); }, "T res=0 | H=1"},
           {"a new level's record calls even for the same value", [](Cfg& c) { c.PushLevel(); c.SetOption("H", true); return R(c); }, "res=0 | H=1"},
           {"and closing it calls again", [](Cfg& c) { c.PopLevel(); return Val(c, "H"); }, "T res=0 | H=1"},
           {"a level with no change of H calls nothing", [](Cfg& c) { c.PushLevel(); c.PopLevel(); return Lvl(c); }, "level=0"},
           {"redeclaring keeps the old handler", [](Cfg& c) { c.NewActiveOption("H", false, OnT); return R(c); }, "res=3 | H=0"},
           {"PopLevel at level 0 stops", [](Cfg& c) {
              try { c.PopLevel(); } catch (const nc::InternalFailure&) { return std::string("failure ") + Lvl(c); }
              return std::string("accepted"); }, "failure level=0"},
       }},
      {"options declared in a level go with it",
       {
           {"PushLevel; NewActiveOption T TRUE", [](Cfg& c) { c.PushLevel(); c.NewActiveOption("T", true, OnT); return Val(c, "T"); }, "T res=0 | T=1"},
           {"an option bit set in the level", [](Cfg& c) { c.NewOption("B", true, 2); return Flags(c); }, "flags=0x4"},
           {"PopLevel", [](Cfg& c) { c.PopLevel(); return Cat({Val(c, "T"), Flags(c)}); }, "F res=1 flags=0x0 | T=0"},
           {"B is gone too", [](Cfg& c) { return Val(c, "B"); }, "F res=1"},
           {"setting an unknown option declares it", [](Cfg& c) { c.SetOption("NEW", true); return Cat({R(c), Val(c, "NEW")}); }, "res=0 T res=0"},
       }},
      {"equations: values, records and levels",
       {
           {"NewActiveEquation E", [](Cfg& c) { c.NewActiveEquation("E", OnE); return Cat({R(c), Equ(c, "E")}); }, "res=0 NIL res=0 | E=NIL"},
           {"SetEquation E a", [](Cfg& c) { c.SetEquation("e", "a"); return Cat({R(c), Equ(c, "E")}); }, "res=0 a res=0 | E=a"},
           {"PushLevel; SetEquation E b twice", [](Cfg& c) { c.PushLevel(); c.SetEquation("E", "b"); c.SetEquation("E", "b"); return Equ(c, "E"); }, "b res=0 | E=b,E=b"},
           {"both records are kept", [](Cfg& c) { c.ListEquation("E"); return Equations(c, "E", true); }, "E=b E=b E=a res=0"},
           {"a named equation declared below the level is not visited", [](Cfg& c) { return Equations(c, "E", false); }, "res=0"},
           {"one PopLevel drops both", [](Cfg& c) { c.PopLevel(); return Equ(c, "E"); }, "a res=0 | E=a"},
           {"NewEquation of an existing one", [](Cfg& c) { c.NewEquation("E"); return R(c); }, "res=4"},
           {"NewActiveEquation of an existing one", [](Cfg& c) { c.NewActiveEquation("E", OnF); c.SetEquation("E", "c"); return R(c); }, "res=0 | E=c"},
           {"PushLevel; NewActiveEquation F; SetEquation F x", [](Cfg& c) { c.PushLevel(); c.NewActiveEquation("F", OnF); c.SetEquation("F", "x"); return Equ(c, "F"); }, "x res=0 | F=NIL,F=x"},
           {"PopLevel removes F", [](Cfg& c) { c.PopLevel(); return Equ(c, "F"); }, "NIL res=2 | F=NIL"},
           {"setting an unknown equation declares it, res 2", [](Cfg& c) { c.SetEquation("G", "g"); return Cat({R(c), Equ(c, "G")}); }, "res=2 g res=0"},
           {"the value is copied up to its NUL", [](Cfg& c) { const char v[] = {'a', 'b', 0, 'z'}; c.SetEquation("G", v); return Equ(c, "G"); }, "ab res=0"},
           {"foundLevel of a found value", [](Cfg& c) { c.PushLevel(); c.SetEquation("G", "h"); Equ(c, "G"); int l = c.foundLevel; c.PopLevel(); Equ(c, "G"); return std::to_string(l) + "," + std::to_string(c.foundLevel); }, "1,0"},
           {"foundLevel without a value", [](Cfg& c) { c.NewEquation("NV"); Equ(c, "NV"); return std::to_string(c.foundLevel); }, "-1"},
       }},
      {"warning switches",
       {
           {"WOFF123", [](Cfg& c) { return Val(c, "WOFF123"); }, "F res=0"},
           {"WON7", [](Cfg& c) { return Val(c, "WON7"); }, "F res=0"},
           {"WOFF", [](Cfg& c) { return Val(c, "WOFF"); }, "F res=0"},
           {"WOFF12A", [](Cfg& c) { return Val(c, "WOFF12A"); }, "F res=1"},
           {"woff123", [](Cfg& c) { return Val(c, "woff123"); }, "F res=1"},
           {"WO", [](Cfg& c) { return Val(c, "WO"); }, "F res=1"},
           {"OptionValueAt WON1", [](Cfg& c) { return At(c, 5, "WON1"); }, "F res=0"},
           {"NewOption WOFF5 in a level: res 3, level 0", [](Cfg& c) { c.PushLevel(); c.NewOption("WOFF5", true, -1); return R(c); }, "res=3"},
           {"SetOption WOFF9 in the level declares it", [](Cfg& c) { c.SetOption("WOFF9", true); return R(c); }, "res=0"},
           {"NewActiveOption WON3 in the level", [](Cfg& c) { c.NewActiveOption("WON3", true, OnP); return R(c); }, "res=3 | P=1"},
           {"PopLevel keeps all three", [](Cfg& c) { c.PopLevel(); return Cat({Val(c, "WOFF5"), Val(c, "WOFF9"), Val(c, "WON3")}); }, "T res=0 F res=0 T res=0"},
           {"an alias of an undeclared switch declares it", [](Cfg& c) { c.NewOptionPair("WOFF77", "W77"); return Cat({R(c), Val(c, "WOFF77")}); }, "res=0 F res=0"},
       }},
      {"aliases",
       {
           {"NewOption GLOBAL FALSE; NewOptionPair GLOBAL ALIAS", [](Cfg& c) { c.NewOption("GLOBAL", false, 4); c.NewOptionPair("GLOBAL", "ALIAS"); return R(c); }, "res=0"},
           {"SetOption ALIAS TRUE", [](Cfg& c) { c.SetOption("ALIAS", true); return Cat({Val(c, "GLOBAL"), Flags(c)}); }, "T res=0 flags=0x10"},
           {"both names read the same", [](Cfg& c) { return Val(c, "ALIAS"); }, "T res=0"},
           {"an unknown existing name", [](Cfg& c) { c.NewOptionPair("NOPE", "X2"); return Cat({R(c), Val(c, "X2")}); }, "res=1 F res=1"},
           {"a second name that exists", [](Cfg& c) { c.NewOptionPair("GLOBAL", "ALIAS"); return R(c); }, "res=3"},
           {"an alias of an alias", [](Cfg& c) { c.NewOptionPair("ALIAS", "ALIAS2"); c.SetOption("ALIAS2", false); return Cat({Val(c, "GLOBAL"), Flags(c)}); }, "F res=0 flags=0x0"},
           {"a level on the alias restores the master", [](Cfg& c) { c.PushLevel(); c.SetOption("ALIAS", true); c.PopLevel(); return Cat({Val(c, "GLOBAL"), Val(c, "ALIAS")}); }, "F res=0 F res=0"},
           {"declaring an alias name as option sets the master", [](Cfg& c) { c.NewOption("ALIAS", true, -1); return Cat({R(c), Val(c, "GLOBAL")}); }, "res=3 T res=0"},
       }},
      {"values at positions",
       {
           {"SetOptionAt 10 and 20", [](Cfg& c) { c.NewOption("X", false, -1); c.SetOptionAt(TPOS(10, 0, 0), "X", true); c.SetOptionAt(TPOS(20, 0, 0), "X", false); return R(c); }, "res=0"},
           {"before 10", [](Cfg& c) { return At(c, 9, "X"); }, "F res=0"},
           {"at 10", [](Cfg& c) { return At(c, 10, "X"); }, "T res=0"},
           {"between", [](Cfg& c) { return At(c, 19, "X"); }, "T res=0"},
           {"at 20", [](Cfg& c) { return At(c, 20, "X"); }, "F res=0"},
           {"after 20", [](Cfg& c) { return At(c, 1000, "X"); }, "F res=0"},
           {"in an earlier file", [](Cfg& c) { return B(c.OptionValueAt(TPOS(15, -1, 0), "X"), c); }, "F res=0"},
           {"an unknown option", [](Cfg& c) { return At(c, 15, "NOPE"); }, "F res=1"},
           {"a change without a line is not recorded", [](Cfg& c) { int n = 0; c.SetOptionAt(xiEnv::nullPos, "X", true); for (auto* r = c.posRecords; r; r = r->next) ++n; return Cat({std::to_string(n), At(c, 1000, "X")}); }, "2 T res=0"},
           {"a setting to the same value is not recorded", [](Cfg& c) { int n = 0; c.SetOptionAt(TPOS(30, 0, 0), "X", true); for (auto* r = c.posRecords; r; r = r->next) ++n; return std::to_string(n); }, "2"},
           {"records stay ordered by decreasing position", [](Cfg& c) { c.SetOptionAt(TPOS(15, 0, 0), "X", false); c.SetOptionAt(TPOS(5, 0, 0), "X", true); std::string s; for (auto* r = c.posRecords; r; r = r->next) s += std::to_string(r->pos.line) + " "; return s; }, "20 15 10 5 "},
           {"an alias reads the master's changes", [](Cfg& c) { c.NewOptionPair("X", "XA"); return Cat({At(c, 12, "XA"), At(c, 7, "XA")}); }, "T res=0 F res=0"},
           {"closing a level records at its position", [](Cfg& c) { c.ClearPosOptions(); c.NewActiveOption("Y", false, OnH); c.PushLevel(); c.SetOption("Y", true); c.PopLevelAt(TPOS(30, 0, 0)); return Cat({At(c, 29, "Y"), At(c, 30, "Y")}); }, "T res=0 F res=0 | H=0,H=1,H=0"},
           {"ClearPosOptions forgets them", [](Cfg& c) { c.ClearPosOptions(); return At(c, 29, "Y"); }, "F res=0"},
           {"SetOptionAt of an unknown name declares it", [](Cfg& c) { c.SetOptionAt(TPOS(40, 0, 0), "Z", true); return Cat({R(c), At(c, 39, "Z"), At(c, 40, "Z")}); }, "res=0 F res=0 T res=0"},
       }},
      {"iterations",
       {
           {"declare and list", [](Cfg& c) { c.NewOption("A", true, -1); c.NewOption("B", false, -1); c.NewOption("HIDDEN", true, -1); c.ListOption("A"); c.ListOption("B"); return R(c); }, "res=0"},
           {"ListOption of an unknown name", [](Cfg& c) { c.ListOption("NONE"); return R(c); }, "res=1"},
           {"all options", [](Cfg& c) { return Options(c, true); }, "B- A+ res=0"},
           {"a new level", [](Cfg& c) { c.PushLevel(); c.NewOption("C", true, -1); c.ListOption("C"); c.SetOption("A", false); return Options(c, false); }, "C+ res=0"},
           {"all of them in the level", [](Cfg& c) { return Options(c, true); }, "C+ B- A- res=0"},
           {"a visitor that stops leaves res", [](Cfg& c) { return Options(c, true, 2); }, "C+ B- res=99"},
           {"names that begin with a blank are skipped", [](Cfg& c) { c.NewOption(" SECRET", true, -1); c.ListOption(" SECRET"); c.PopLevel(); c.NewOption(" S2", true, -1); c.ListOption(" S2"); return Options(c, true); }, "B- A+ res=0"},
           {"equations", [](Cfg& c) { c.NewEquation("P"); c.NewEquation("Q"); c.SetEquation("Q", "1"); c.ListEquation("P"); c.ListEquation("Q"); c.NewEquation("UNLISTED"); return Equations(c, "", true); }, "Q=1 P=NIL res=0"},
           {"an unknown name", [](Cfg& c) { return Equations(c, "NOPE", true); }, "res=2"},
           {"ListEquation of an unknown name", [](Cfg& c) { c.ListEquation("NOPE"); return R(c); }, "res=2"},
           {"only the current level", [](Cfg& c) { c.PushLevel(); c.SetEquation("Q", "2"); c.NewEquation("R"); c.SetEquation("R", "r"); c.ListEquation("R"); return Equations(c, "", false); }, "R=r res=0"},
           {"a named one declared below is not visited", [](Cfg& c) { return Equations(c, "Q", false); }, "res=0"},
           {"all values of all", [](Cfg& c) { return Equations(c, "", true); }, "R=r Q=2 Q=1 P=NIL res=0"},
           {"a visitor that stops", [](Cfg& c) { std::string s = Equations(c, "", true, 2); c.PopLevel(); return s; }, "R=r Q=2 res=0"},
       }},
      {"over-long names and values",
       {
           {"a 64-character name is found", [name64](Cfg& c) { c.NewOption(nc::Chars(name64.c_str()), true, -1); return Val(c, name64.c_str()); }, "T res=0"},
           {"a 65-character name is never found", [longName](Cfg& c) { c.NewOption(nc::Chars(longName.c_str()), true, -1); std::string first = R(c); c.NewOption(nc::Chars(longName.c_str()), true, -1); return Cat({first, R(c), Val(c, longName.c_str())}); }, "res=0 res=0 F res=1"},
           {"nor is its 64-character prefix", [longName](Cfg& c) { return Val(c, longName.substr(0, 64).c_str()); }, "F res=1"},
           {"a long value is kept whole", [longValue](Cfg& c) { c.NewEquation("LONG"); c.SetEquation("LONG", nc::Chars(longValue.c_str())); nc::String v; c.EquationValue("LONG", v); return std::to_string(v->TextLength()); }, "100"},
           {"a name array without a NUL", [](Cfg& c) { const char n[] = {'a', 'b'}; c.NewOption(n, true, -1); return Val(c, "AB"); }, "T res=0"},
           {"a long setting name is cut to 64", [longSetting](Cfg& c) { std::string r = Parse(c, longSetting.c_str()); return Cat({std::to_string(r.find(' ')), Val(c, std::string(64, 'A').c_str())}); }, "64 T res=0"},
       }},
      {"setting texts",
       {
           {"declare", [](Cfg& c) { c.NewActiveOption("X", false, OnH); c.NewEquation("E"); c.NewEquation("E2"); return R(c); }, "res=0 | H=0"},
           {"empty text", [](Cfg& c) { return Parse(c, ""); }, "NIL res=0"},
           {"blanks and a comment", [](Cfg& c) { return Parse(c, " \t% -X+"); }, "NIL res=0"},
           {"-X+", [](Cfg& c) { return Cat({Parse(c, "-x+"), Val(c, "X")}); }, "X res=-1 T res=0 | H=1"},
           {"-X", [](Cfg& c) { return Cat({Parse(c, "  -X"), Val(c, "X")}); }, "X res=-1 F res=0 | H=0"},
           {"-X- with a comment", [](Cfg& c) { return Parse(c, "-X -%c"); }, "X res=-1"},
           {"+X", [](Cfg& c) { return Cat({Parse(c, "+X  "), Val(c, "X")}); }, "X res=-1 T res=0 | H=1"},
           {"-E=val", [](Cfg& c) { return Cat({Parse(c, "-E=val"), Equ(c, "E")}); }, "E res=-2 val res=0"},
           {"-E2:=v declares first: exists", [](Cfg& c) { return Cat({Parse(c, "-E2:=v"), Equ(c, "E2")}); }, "E2 res=4 NIL res=0"},
           {"#E = a value with trailing blanks", [](Cfg& c) { return Cat({Parse(c, "#e =  v;w %x \t "), Equ(c, "E")}); }, "E res=-2 v;w %x res=0"},
           {"#E an empty value", [](Cfg& c) { return Cat({Parse(c, "#E="), Equ(c, "E")}); }, "E res=-2  res=0"},
           {"#NEWEQ:=1 declares", [](Cfg& c) { return Cat({Parse(c, "#NEWEQ := 1"), Equ(c, "NEWEQ")}); }, "NEWEQ res=-2 1 res=0"},
           {"#N2!2 declares", [](Cfg& c) { return Cat({Parse(c, "#N2! 2"), Equ(c, "N2")}); }, "N2 res=-2 2 res=0"},
           {"#E:x with a bare colon", [](Cfg& c) { return Cat({Parse(c, "#E: x"), Equ(c, "E")}); }, "E res=-2  x res=0"},
           {"#E value right after the name", [](Cfg& c) { return Cat({Parse(c, "#E  y"), Equ(c, "E")}); }, "E res=-2 y res=0"},
           {"#UNDECLARED=1", [](Cfg& c) { return Parse(c, "#UNDECLARED=1"); }, "UNDECLARED res=2"},
           {":D+ declares TRUE", [](Cfg& c) { return Cat({Parse(c, ":D+"), Val(c, "D")}); }, "D res=-1 T res=0"},
           {":D again", [](Cfg& c) { return Cat({Parse(c, ":D"), Val(c, "D")}); }, "D res=3 F res=0"},
           {"-D2:- declares FALSE", [](Cfg& c) { return Cat({Parse(c, "-D2:- "), Val(c, "D2")}); }, "D2 res=-1 F res=0"},
           {":AL:X makes an alias", [](Cfg& c) { std::string r = Parse(c, ":AL:X"); c.SetOption("AL", false); return Cat({r, Val(c, "X")}); }, "AL res=-1 F res=0 | H=0"},
           {":AL3:NOPE", [](Cfg& c) { return Parse(c, ":AL3:NOPE"); }, "AL3 res=1"},
           {"+NEWOPT declares", [](Cfg& c) { return Cat({Parse(c, "+NEWOPT"), Val(c, "NEWOPT")}); }, "NEWOPT res=-1 T res=0"},
           {"a letter first", [](Cfg& c) { return Parse(c, "X+"); }, "NIL res=5"},
           {"+X Y sets nothing", [](Cfg& c) { return Cat({Parse(c, "-X"), Parse(c, "+X Y"), Val(c, "X")}); }, "X res=-1 X res=5 F res=0"},
           {"+ alone", [](Cfg& c) { return Parse(c, "+"); }, "NIL res=5"},
           {"# alone", [](Cfg& c) { return Parse(c, "#=1"); }, "NIL res=5"},
           {"-X+ followed by a blank", [](Cfg& c) { return Parse(c, "-X+ "); }, "X res=5"},
           {":AL2: without a second name", [](Cfg& c) { return Parse(c, ":AL2:"); }, "AL2 res=5"},
           {":AL4:X with a blank after", [](Cfg& c) { return Parse(c, ":AL4:X "); }, "AL4 res=5"},
           {":D+ X", [](Cfg& c) { return Cat({Parse(c, ":D9+ X"), Val(c, "D9")}); }, "D9 res=5 F res=1"},
           {"a name with digits and _", [](Cfg& c) { return Parse(c, "+a_1"); }, "A_1 res=-1"},
           {"not a name character", [](Cfg& c) { return Parse(c, "+X.Y"); }, "X res=5"},
       }},
      {"IsOption",
       {
           {"prefixes", [](Cfg& c) { std::string s; for (const char* t : {"+A", " -A", "\t:A", "#A", "A", "%", "", " ", "  x"}) s += c.IsOption(nc::Chars(t)) ? "T" : "F"; return s; }, "TTTTFFFFF"},
           {"an array that ends in blanks", [](Cfg& c) { const char t[] = {' ', ' '}; return std::string(c.IsOption(t) ? "T" : "F"); }, "T"},
       }},
      {"projects",
       {
           {"declare", [](Cfg& c) { c.NewActiveOption("P", false, OnP); c.AllowOptionInProject("P"); c.NewOption("Q", false, -1); c.NewActiveEquation("E", OnE); c.AllowEquationInProject("E"); c.NewEquation("QE"); c.AllowOptionInProject("NONE"); std::string r = R(c); c.AllowEquationInProject("NONE"); return Cat({r, R(c)}); }, "res=1 res=2 | P=0,E=NIL"},
           {"NewProject", [](Cfg& c) { c.NewProject(); return std::string(xiEnv::projectConfig != nullptr ? "project" : "none"); }, "project"},
           {"SetOption P goes to the project", [](Cfg& c) { c.res = 42; c.SetOption("P", true); auto* p = static_cast<Cfg*>(xiEnv::projectConfig); std::string r = R(c) + " project " + R(*p); c.SetOption("P", true); return Cat({r, R(*p), Val(c, "P")}); }, "res=42 project res=1 res=0 F res=0"},
           {"an option not allowed", [](Cfg& c) { c.SetOption("Q", true); return Cat({R(c), Val(c, "Q")}); }, "res=6 F res=0"},
           {"an unknown option", [](Cfg& c) { c.SetOption("NOPE", true); return Cat({R(c), Val(c, "NOPE")}); }, "res=1 F res=1"},
           {"SetOptionAt does not go to the project", [](Cfg& c) { c.SetOptionAt(TPOS(1, 0, 0), "NEWAT", true); return Cat({R(c), Val(c, "NEWAT")}); }, "res=1 T res=0"},
           {"an equation not allowed", [](Cfg& c) { c.SetEquation("QE", "1"); return Cat({R(c), Equ(c, "QE")}); }, "res=7 NIL res=0"},
           {"an unknown equation", [](Cfg& c) { c.SetEquation("NOPE", "1"); return R(c); }, "res=2"},
           {"SetEquation E goes to the project", [](Cfg& c) { c.res = 42; c.SetEquation("E", "pv"); auto* p = static_cast<Cfg*>(xiEnv::projectConfig); return Cat({R(c) + " project " + R(*p), Equ(c, "E")}); }, "res=42 project res=0 NIL res=0"},
           {"ParseSetting while reading a project", [](Cfg& c) { return Cat({Parse(c, "+Q"), Parse(c, "#QE=1"), Parse(c, "#NOPE=1"), Parse(c, "+P")}); }, "Q res=6 QE res=7 NOPE res=2 P res=-1"},
           {"attach the project", [](Cfg& c) { auto* p = xiEnv::projectConfig; xiEnv::projectConfig = nullptr; c.SetProject(p); return Cat({Lvl(c), Val(c, "P"), Equ(c, "E")}); }, "level=1 T res=0 pv res=0 | P=1,E=pv"},
           {"attaching it again does nothing", [](Cfg& c) { c.SetProject(xmConfig::attachedProject); return Lvl(c); }, "level=1"},
           {"ClearProject detaches it", [](Cfg& c) { c.ClearProject(); return Cat({Lvl(c), Val(c, "P"), Equ(c, "E") + (xmConfig::attachedProject ? " attached" : " none")}); }, "level=0 F res=0 NIL res=0 none | P=0,E=NIL"},
           {"a project that is no xmConfig configuration", [](Cfg& c) {
              try { c.SetProject(nc::New<xiEnv::ConfigDesc>()); } catch (const nc::InternalFailure&) { return std::string("failure ") + Lvl(c); }
              return std::string("accepted"); }, "failure level=0"},
           {"a project equation without a value", [](Cfg& c) {
              auto* p = nc::New<Cfg>(); p->NewEquation("E");
              try { c.SetProject(p); } catch (const nc::InternalFailure&) {
                return std::string("failure ") + (xiEnv::projectConfig == nullptr ? "kept" : "lost"); }
              return std::string("accepted"); }, "failure kept"},
       }},
  };

  for (const Scenario& sc : scenarios) {
    Cfg& c = *nc::New<Cfg>();
    xiEnv::projectConfig = nullptr;
    xmConfig::attachedProject = nullptr;
    gLog.clear();
    for (const Step& st : sc.steps) {
      std::string got = st.run(c);
      if (!gLog.empty()) {
        got += " |";
        for (std::size_t i = 0; i < gLog.size(); ++i) got += (i ? "," : " ") + gLog[i];
        gLog.clear();
      }
      EXPECT_EQ(got, st.want) << sc.name << ": " << st.what;
    }
  }
}

// A level opened and closed again and again (one per class compiled) takes
// no more records each time: what a closed level dropped serves the next.
TEST_F(ConfigTest, LevelsOpenedAgainAndAgainTakeNoMoreRecords) {
  Cfg c;
  c.NewOption("X", false, 3);
  c.NewEquation("E");
  c.SetEquation("E", "outer");
  auto cycle = [&c](int i) {
    c.PushLevel();
    const std::string text = "class" + std::to_string(i);
    c.SetEquation("E", nc::Chars(text.c_str()));
    c.SetEquation("E", nc::Chars(text.c_str()));  // a second record at the level
    c.SetOption("X", true);
    c.SetOption("INLEVEL", true);       // declared by its setting, inside the level
    c.NewActiveEquation("F", OnF);      // declared inside the level, with a handler
    c.SetEquation("F", nc::Chars(text.c_str()));
    c.PushLevel();                      // a level inside it
    c.SetEquation("E", "inner");
    c.PopLevel();
    EXPECT_EQ(Equ(c, "E"), text + " res=0");
    c.PopLevel();
  };
  cycle(0);
  gLog.clear();
  const std::size_t records = nc::ProcessArena().Count();
  for (int i = 1; i <= 50; ++i) cycle(i);
  EXPECT_EQ(nc::ProcessArena().Count(), records);
  EXPECT_EQ(gLog.size(), 150u);  // F's handler: NIL when declared, its value, NIL when it goes
  EXPECT_EQ(Cat({Lvl(c), Flags(c), Val(c, "X"), Val(c, "INLEVEL"), Equ(c, "E"), Equ(c, "F")}),
            "level=0 flags=0x0 F res=0 F res=1 outer res=0 NIL res=2");
  // A record used again starts afresh: a new level sees only its own values.
  c.PushLevel();
  c.NewEquation("G");
  EXPECT_EQ(Equ(c, "G"), "NIL res=0");
  c.NewOption("Y", false, -1);
  EXPECT_EQ(Val(c, "Y"), "F res=0");
  c.PopLevel();
}

TEST_F(ConfigTest, ClockCountsSeconds) {
  Cfg c;
  std::int32_t t = c.Clock();
  EXPECT_GT(t, 1600000000);  // after 2020 on the Unix epoch
}

// The file system's archive finder, seen through FindClassArchive.
std::string gAskedClass, gAskedExtension;
void FakeFinder(std::span<const char> cls, std::span<const char> ext, nc::String& archive) {
  gAskedClass = nc::TextOf(cls);
  gAskedExtension = nc::TextOf(ext);
  if (gAskedClass == "java/lang/Zip") archive = nc::StrOf("rt.zip");
}

TEST_F(ConfigTest, FindClassArchiveAsksTheFileSystem) {
  Cfg c;
  nc::String archive = nc::StrOf("stale");
  c.FindClassArchive("java/lang/Zip", archive);
  EXPECT_FALSE(archive);  // no file system: no archive

  xmConfig::ClassArchiveFinder saved = xmConfig::classArchiveFinder;
  xmConfig::classArchiveFinder = FakeFinder;
  c.NewEquation("JAVABC");
  c.SetEquation("JAVABC", "class");
  c.FindClassArchive("java/lang/Zip", archive);
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->Text(), "rt.zip");
  EXPECT_EQ(gAskedExtension, "class");
  c.FindClassArchive("java/lang/Other", archive);
  EXPECT_FALSE(archive);
  xmConfig::classArchiveFinder = saved;
}

TEST_F(ConfigTest, SetManagersMakesAnEmptyConfiguration) {
  auto* saved = xiEnv::config;
  xiEnv::projectConfig = nc::New<Cfg>();
  xmConfig::SetManagers();
  auto* c = nc::Guard<Cfg>(xiEnv::config);
  EXPECT_EQ(c->Level(), 0);
  EXPECT_EQ(c->options, nullptr);
  EXPECT_EQ(c->equations, nullptr);
  EXPECT_EQ(c->flags, 0u);
  EXPECT_EQ(xiEnv::projectConfig, nullptr);
  xiEnv::config = saved;
}

}  // namespace
