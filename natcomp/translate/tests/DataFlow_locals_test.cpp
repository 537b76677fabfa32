// Local variables found without a LocalVariableTable, checked against the
// table of the -g build of the same source: a slot reused for variables of
// different types gives a variable for each, a loop counter is one
// variable, the names follow the naming rules, and the settled reference
// types may be stored where the declared types are needed (as the JVM
// answers in the assignability probe).  Value ranges settle int locals to
// the narrowest type, with chars taken whole.
#include <fstream>
#include <sstream>

#include "natcomp/translate/tests/Translate_support.h"

namespace {

using namespace tr_test;
using namespace DataFlow;

// One store of a local as the interpreter made it: the variable and the pc
// after the store instruction.
struct Store {
  VarDesc* var;
  std::int32_t after;
};

std::vector<Store> StoresOf(OperatorDesc* first) {
  MethodState* st = Current();
  std::vector<Store> stores;
  for (OperatorDesc* o = first; o != nullptr; o = o->next) {
    VarDesc* v = nullptr;
    if (auto* a = dynamic_cast<AssignOperatorDesc*>(o); a != nullptr && a->value != nullptr) v = a->var;
    else if (auto* i = dynamic_cast<IncOpDesc*>(o)) v = i->var;
    if (v != nullptr) stores.push_back({v, o->lastPc + InstrLength(*st, o->lastPc)});
  }
  return stores;
}

// The LocalVariableTable entry of the -g build that covers a store.
const JavaClassParser::LocalVariable* Declared(ClassInfo* cls, std::size_t method, const Store& s) {
  JavaClassParser::AttributeInfo* table = FindLocalVarTable(cls, static_cast<std::int32_t>(method));
  if (table == nullptr) return nullptr;
  for (const JavaClassParser::LocalVariable& e : table->localVariables)
    if (e.index == s.var->slot && e.startPc <= s.after && s.after <= e.startPc + e.length) return &e;
  return nullptr;
}

// The JVM's answers of the assignability probe: "FROM TO" -> 0 or 1.
std::map<std::string, int> ProbeAnswers() {
  std::map<std::string, int> answers;
  std::ifstream in(Fixture("assign.txt"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string from, to;
    int jvm = 0;
    if (fields >> from >> to >> jvm) answers[from + " " + to] = jvm;
  }
  return answers;
}

// The variables of a method translated without names from a table, by name.
std::map<std::string, std::string> VariableSigs(MethodState* st) {
  std::map<std::string, std::string> sigs;
  for (VarDesc* first : st->vars) {
    if (first == nullptr) continue;
    VarDesc* v = first;
    do {
      sigs[Str(v->name)] = Str(v->sig);
      v = v->nextInSlot;
    } while (v != first);
  }
  return sigs;
}

class Locals : public TranslateTest {};

TEST_F(Locals, VariablesAgreeWithTheTableOfTheDebugBuild) {
  ClassModel model({Fixture("javac8/classes")});
  const std::map<std::string, int> probe = ProbeAnswers();
  ASSERT_FALSE(probe.empty());
  int stores = 0;
  int probed = 0;
  int splitSlots = 0;
  for (const char* name : {"interp/Webs", "interp/Stmts", "flow/Flow", "flow/Handlers"}) {
    SCOPED_TRACE(name);
    ClassInfo* plain = ReadFresh(Fixture("javac8/classes/") + name + ".class");
    ClassInfo* debug = ReadFresh(Fixture("javac8g/classes/") + name + ".class");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(debug, nullptr);
    for (std::size_t i = 0; i < plain->methods.size(); ++i) {
      if (!HasCode(plain, i)) continue;
      SCOPED_TRACE(MethodName(plain, i));
      model.Enter(name);
      OperatorDesc* first = nullptr;
      try {
        first = MakeDataFlow(plain, static_cast<std::int32_t>(i), tr_test::enteredClass);
      } catch (const nc::InternalFailure& f) {
        EXPECT_EQ(std::string(f.what()).rfind("ldc of a Class constant", 0), 0u) << f.what();
        ClearTables();
        continue;
      }
      // The declared variable of each store, and the variable made for it.
      std::map<const JavaClassParser::LocalVariable*, std::set<VarDesc*>> made;
      for (const Store& s : StoresOf(first)) {
        const JavaClassParser::LocalVariable* d = Declared(debug, i, s);
        if (d == nullptr) continue;  // a temporary of the compiler
        made[d].insert(s.var);
        ++stores;
        const std::string settled = Str(s.var->sig);
        const std::string declared = Str(GetCPValue(debug, d->descriptorIndex));
        if (!IsRefSig(s.var->sig) || !IsRefSig(nc::StrOf(declared))) {
          // Int-like locals may settle narrower; others keep their type.
          EXPECT_TRUE(settled == declared || (IsIntSig(s.var->sig) && IsIntSig(nc::StrOf(declared))))
              << settled << " for " << declared;
          continue;
        }
        if (!CompleteHierarchy(settled)) continue;  // a JDK class the reader refuses
        EXPECT_TRUE(SigAssignable(tr_test::enteredClass, s.var->sig, nc::StrOf(declared))) << settled << " for " << declared;
        auto it = probe.find(settled + " " + declared);
        if (it != probe.end()) {
          EXPECT_EQ(it->second, 1) << "the JVM does not store " << settled << " as " << declared;
          ++probed;
        }
      }
      // Variables of different types in one slot are different variables.
      for (const auto& [a, va] : made) {
        for (const auto& [b, vb] : made) {
          if (a == b || a->index != b->index || a->descriptorIndex == b->descriptorIndex) continue;
          if (GetCPValue(debug, a->descriptorIndex)->Text() == GetCPValue(debug, b->descriptorIndex)->Text()) continue;
          for (VarDesc* v : va) EXPECT_EQ(vb.count(v), 0u) << "slot " << a->index << " shares a variable";
          ++splitSlots;
        }
      }
      ClearTables();
    }
  }
  EXPECT_GT(stores, 80);
  EXPECT_GT(probed, 5);
  EXPECT_GT(splitSlots, 4);
}

TEST_F(Locals, NamesAndTypesFollowTheRules) {
  struct Row {
    const char* set;
    const char* cls;
    const char* method;
    std::map<std::string, std::string> vars;  // name -> settled signature
  };
  const Row rows[] = {
      // A loop counter is one variable; parameters and locals of one
      // signature are numbered together.
      {"javac8", "interp/Webs", "counter", {{"p_i1", "I"}, {"l_i2", "I"}, {"l_i3", "I"}}},
      // A slot reused by an int, a String and a double.
      {"javac8", "interp/Webs", "reuse",
       {{"p_i1", "I"}, {"l_i2", "I"}, {"l_String", "Ljava/lang/String;"}, {"l_d", "D"}}},
      {"javac8", "interp/Webs", "arrays",
       {{"p_i1", "I"}, {"l_i2", "I"}, {"l_arrI", "[I"}, {"l_arrString", "[Ljava/lang/String;"}}},
      // Two classes that meet in an interface, and in a superclass.
      {"javac8", "interp/Webs", "shapes", {{"p_flag", "Z"}, {"p_i", "I"}, {"l_Shape", "Linterp/Shape;"}}},
      {"javac8", "interp/Webs", "polygons", {{"p_i", "I"}, {"l_Polygon", "Linterp/Polygon;"}}},
      // Locals of constants only settle to the narrowest type.
      {"ecj14", "interp/Stmts", "flags", {{"p_i", "I"}, {"l_flag", "Z"}, {"l_ch", "C"}, {"l_b", "B"}}},
      // A char copied into an int local keeps every char value: the local is
      // an int (with chars taken as 0..255 it settled to short, and a char of
      // 0x8000 or more came back negative).
      {"ecj14", "interp/Stmts", "widen", {{"p_ch", "C"}, {"p_flag", "Z"}, {"l_i", "I"}}},
      {"javac8", "interp/Stmts", "widen", {{"p_ch", "C"}, {"p_flag", "Z"}, {"l_i", "I"}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.set) + " " + r.cls + "." + r.method);
    ClassModel model({Fixture(std::string(r.set) + "/classes")});
    ClassInfo* cls = ReadFresh(Fixture(std::string(r.set) + "/classes/") + r.cls + ".class");
    ASSERT_NE(cls, nullptr);
    model.Enter(r.cls);
    MakeDataFlow(cls, static_cast<std::int32_t>(MethodIndex(cls, r.method)), tr_test::enteredClass);
    EXPECT_EQ(VariableSigs(Current()), r.vars);
    ClearTables();
  }
}

// The char fault with names from the table: the -g build's int local is an
// int after settling.
TEST_F(Locals, CharCopiedIntoAnIntLocalStaysInt) {
  ClassModel model({Fixture("ecj14g/classes")});
  ClassInfo* cls = ReadFresh(Fixture("ecj14g/classes/interp/Stmts.class"));
  ASSERT_NE(cls, nullptr);
  model.Enter("interp/Stmts");
  OptionLevel level({"UseDbgInfo"});
  MakeDataFlow(cls, static_cast<std::int32_t>(MethodIndex(cls, "widen")), tr_test::enteredClass);
  EXPECT_EQ(VariableSigs(Current()), (std::map<std::string, std::string>{{"c", "C"}, {"b", "Z"}, {"x", "I"}}));
}

}  // namespace
