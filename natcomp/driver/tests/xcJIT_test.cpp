// The library's functions: initialisation, handing over and naming class
// files, the compile loop's answers, the recorded messages and the error sink.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "natcomp/driver/tests/xcJIT_support.h"
#include "natcomp/driver/xcJIT_passes.h"
#include "natcomp/env/xcStr.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/frontend/jbcParser.h"
#include "natcomp/util/Commands.h"
#include "natcomp/util/JFormStr.h"
#include "natcomp/util/Objects.h"

namespace xcjit_test {
namespace {

std::string Equation(const char* name) {
  nc::String v;
  xiEnv::config->EquationValue(nc::Chars(name), v);
  return v == nullptr ? "<nil>" : std::string(v->Text());
}

Bytes SimpleClass(const std::string& name) { return ClassBuilder(name).Build(); }

using LibraryFunctions = LibraryTest;

TEST(LibraryInit, WrongVersionAnswersFalseWithTheVersions) {
  xcJIT::Init();
  xcJIT::Finalize();
  int top = 0;
  EXPECT_FALSE(xcJIT::Initialize(3, &top, "Z:\\out", "natcomp"));
  ASSERT_NE(xcJIT::GetErrorMessage(), nullptr);
  EXPECT_STREQ(xcJIT::GetErrorMessage(), "Initialize: interface version 3 is not the library's (4)");
  xcJIT::Finalize();
}

// natc's --equations and --messages: the equations of NATCOMP_EQUATIONS
// are set after the defaults, an item nobody declared (or without "=")
// fails Initialize by its name; with NATCOMP_MESSAGES every message is
// also printed on standard error with its line counted from 1.
TEST(LibraryInit, EquationsAndMessagesFromTheEnvironment) {
  struct Row {
    const char* list;
    bool ok;
    const char* named;
  } const rows[] = {
      {"MAXOPNS_4UNROLL=40;INLINELIMIT=7;", true, nullptr},
      {"INLINELIMIT=7", true, nullptr},
      {"NOSUCHEQUATION=1;", false, "NOSUCHEQUATION"},
      {"MAXOPNS_4UNROLL;", false, "MAXOPNS_4UNROLL"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.list);
    xcJIT::Init();
    xcJIT::Finalize();
    setenv("NATCOMP_EQUATIONS", row.list, 1);
    int top = 0;
    bool ok = xcJIT::Initialize(NATCOMP_VERSION, &top, "Z:\\out", "natcomp");
    unsetenv("NATCOMP_EQUATIONS");
    EXPECT_EQ(ok, row.ok);
    if (row.ok) {
      EXPECT_EQ(Equation("INLINELIMIT"), "7");
    } else {
      const char* m = xcJIT::GetErrorMessage();
      ASSERT_NE(m, nullptr);
      EXPECT_NE(std::string(m).find(row.named), std::string::npos) << m;
    }
    xcJIT::Finalize();
  }
  xcJIT::Init();
  xcJIT::Finalize();
  setenv("NATCOMP_MESSAGES", "1", 1);
  int top = 0;
  ASSERT_TRUE(xcJIT::Initialize(NATCOMP_VERSION, &top, "Z:\\out", "natcomp"));
  unsetenv("NATCOMP_MESSAGES");
  xiEnv::TPOS at;
  at.PosPack(nc::Chars("A.java"), 4, 0);
  testing::internal::CaptureStderr();
  xiEnv::errors->WarningMsg(at, 311, {});
  xiEnv::errors->NoteMsg(at, 335, {});
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "Warning #311 at A.java:5\nNote #335 at A.java:5\n");
  xcJIT::Finalize();
  // Without the switch nothing is printed.
  xcJIT::Init();
  ASSERT_TRUE(xcJIT::Initialize(NATCOMP_VERSION, &top, "Z:\\out", "natcomp"));
  testing::internal::CaptureStderr();
  xiEnv::errors->WarningMsg(at, 311, {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  xcJIT::Finalize();
}

// natc's --options: the options of NATCOMP_OPTIONS are set after the
// defaults and before the equations, a name nobody declared being declared;
// an item without its sign, or with an empty or overlong name, fails
// Initialize by that item.
TEST(LibraryInit, OptionsFromTheEnvironment) {
  const std::string longName(64, 'A');
  struct Row {
    std::string list;
    bool ok;
    std::string named;
  } const rows[] = {
      {"NOOPTIMIZE+GENDLL-NOSUCHOPTIONBEFORE+", true, ""},
      {"", true, ""},
      {"NOOPTIMIZE", false, "NOOPTIMIZE"},
      {"GENDLL-+", false, "+"},
      {longName + "+", false, longName},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.list);
    xcJIT::Init();
    xcJIT::Finalize();
    setenv("NATCOMP_OPTIONS", row.list.c_str(), 1);
    int top = 0;
    bool ok = xcJIT::Initialize(NATCOMP_VERSION, &top, "Z:\\out", "natcomp");
    unsetenv("NATCOMP_OPTIONS");
    EXPECT_EQ(ok, row.ok);
    if (row.ok && !row.list.empty()) {
      EXPECT_TRUE(xiEnv::config->OptionValue(nc::Chars("NOOPTIMIZE")));
      EXPECT_FALSE(xiEnv::config->OptionValue(nc::Chars("GENDLL")));
      EXPECT_TRUE(xiEnv::config->OptionValue(nc::Chars("NOSUCHOPTIONBEFORE")));
    } else if (!row.ok) {
      const char* m = xcJIT::GetErrorMessage();
      ASSERT_NE(m, nullptr);
      EXPECT_NE(std::string(m).find("NATCOMP_OPTIONS: the option " + row.named + " is refused"), std::string::npos) << m;
    }
    xcJIT::Finalize();
  }
}

TEST_F(LibraryFunctions, InitializeSettings) {
  EXPECT_EQ(Equation("LOOKUP"), "*.obj=Z:\\out");
  EXPECT_EQ(Equation("DLLNAME"), "natcomp");
  EXPECT_EQ(Equation("DBGFMT"), "HLL");
  EXPECT_EQ(Equation("alignment"), "1");
  struct {
    const char* name;
    bool value;
  } const options[] = {{"GENDLL", true}, {"DROP", false}, {"INLINE", false}, {"GENDEBUG", false},
                       {"LINENO", false}, {"multithread", true}, {"dllexport", true}, {"intrinsic", true}};
  for (const auto& o : options) EXPECT_EQ(xiEnv::config->OptionValue(nc::Chars(o.name)), o.value) << o.name;
  EXPECT_EQ(JUtil::ClassImportHook, &xcJIT::ImportClass);
  EXPECT_NE(jbcParser::parser, nullptr);
  EXPECT_EQ(pcK::pars, jbcParser::parser);
  // A line break in formatted output is the single character 10, whichever
  // line-end text the formatting goes through.
  nc::String dyn;
  xcStr::DynPrint(dyn, nc::Chars("a\\nb"), {});
  EXPECT_EQ(dyn->Text(), "a\nb");
  nc::String text;
  Objects::FormatInto(text, nc::Chars("a\\nb"), {});
  EXPECT_EQ(text->Text(), "a\nb");
  char buffer[8];
  JFormStr::FormatToString(buffer, nc::Chars("a\\nb"), nc::Args{});
  EXPECT_STREQ(buffer, "a\nb");
  EXPECT_EQ(pcO::nameLookupHook, &xcJIT::ImportAndProcess);
  EXPECT_NE(pcK::code, nullptr);
  EXPECT_STREQ(pcK::code->name.data(), "X86");
}

TEST_F(LibraryFunctions, ReportsPoolClassesThenFieldThenMethodDescriptorClasses) {
  ClassBuilder b("p/Foo");
  b.Class("[I");
  b.Class("java/lang/String");
  b.Field("v", "Ljava/util/Vector;");
  b.Method("m", "(Ljava/lang/String;)V", 0x0401);  // abstract: no code
  std::vector<std::string> reported;
  ASSERT_TRUE(Prepare(b.Build(), &reported));
  EXPECT_EQ(reported, (std::vector<std::string>{"p/Foo", "java/lang/Object", "java/lang/String",
                                                "java/util/Vector", "java/lang/String"}));
  ASSERT_NE(xcJIT::queueHead, nullptr);
  pcK::object_rec* obj = xcJIT::queueHead->object;
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->name->Text(), "p/Foo");
  EXPECT_EQ(obj->marks & 0x801u, 0x801u);
  EXPECT_TRUE(nc::Is<xcJIT::fext_rec>(nc::Guard<pcO::eobject_rec>(obj)->ext));
}

TEST_F(LibraryFunctions, DescriptorClassesInOrder) {
  std::vector<std::string> got;
  NatNotifier n{[](const char*) {}};
  struct Capture {
    static void Proc(const char* s) { names().push_back(s); }
    static std::vector<std::string>& names() {
      static std::vector<std::string> v;
      return v;
    }
  };
  Capture::names().clear();
  n.proc = Capture::Proc;
  xcJIT::ForEachDescriptorClass(&n, nc::StrOf("(Ljava/lang/String;[Ljava/lang/Object;I)V"));
  xcJIT::ForEachDescriptorClass(&n, nc::StrOf("(IJ)[B"));
  EXPECT_EQ(Capture::names(), (std::vector<std::string>{"java/lang/String", "java/lang/Object"}));
}

TEST_F(LibraryFunctions, BadMagicRecordsTheParseMessageAndCompileFails) {
  Bytes junk = {0xCA, 0xFE, 0xBA, 0xBF, 0, 0, 0, 48, 0, 1};
  EXPECT_FALSE(Prepare(junk));
  // The parse message is followed by the reader's reason.
  const std::string parse = "bytecode parser internal error: could not parse bytecode: False magic number : 0xCAFEBABF";
  EXPECT_EQ(Message(), parse);
  ASSERT_NE(xcJIT::queueHead, nullptr);
  EXPECT_EQ(xcJIT::queueHead->object, nullptr);
  EXPECT_FALSE(xcJIT::Compile(&FakeHost::Table()));
  EXPECT_EQ(Message(), parse);
}

// natc's NATCOMP_MESSAGE_PER_CLASS: the first message of each
// PrepareToCompile replaces the one before, so that each refused class has
// its own reason; a class handed over without fault, GetClassName and
// Compile leave the message as it is.  Without it the first message since
// load stays.
TEST_F(LibraryFunctions, EachRefusedClassHasItsOwnMessageWhenTheHostAsks) {
  const std::string parse = "bytecode parser internal error: could not parse bytecode: False magic number : 0x";
  const std::string first = parse + "CAFEBABF", second = parse + "CAFEBAB0";
  const std::string twice = "PrepareToCompile: the class pkg/Foo is handed over twice";
  Bytes junk1 = {0xCA, 0xFE, 0xBA, 0xBF, 0, 0, 0, 48, 0, 1};
  Bytes junk2 = {0xCA, 0xFE, 0xBA, 0xB0, 0, 0, 0, 48, 0, 1};
  Bytes text = {'h', 'e', 'l', 'l', 'o'};
  for (bool perClass : {false, true}) {
    SCOPED_TRACE(perClass ? "per class" : "first since load");
    xcJIT::Finalize();
    if (perClass) setenv("NATCOMP_MESSAGE_PER_CLASS", "1", 1);
    int top = 0;
    ASSERT_TRUE(xcJIT::Initialize(NATCOMP_VERSION, &top, "Z:\\out", "natcomp"));
    unsetenv("NATCOMP_MESSAGE_PER_CLASS");
    EXPECT_FALSE(Prepare(junk1));
    EXPECT_EQ(Message(), first);
    EXPECT_TRUE(Prepare(SimpleClass("pkg/Foo")));
    EXPECT_EQ(Message(), first);
    EXPECT_FALSE(Prepare(junk2));
    EXPECT_EQ(Message(), perClass ? second : first);
    EXPECT_EQ(xcJIT::GetClassName(text.data(), 5), nullptr);
    EXPECT_EQ(Message(), perClass ? second : first);
    EXPECT_FALSE(Prepare(SimpleClass("pkg/Foo")));
    EXPECT_EQ(Message(), perClass ? twice : first);
    EXPECT_FALSE(xcJIT::Compile(&FakeHost::Table()));
    EXPECT_EQ(Message(), perClass ? twice : first);
  }
}

TEST_F(LibraryFunctions, GetClassNameQueuesNothing) {
  Bytes bytes = SimpleClass("pkg/Foo");
  const char* name = xcJIT::GetClassName(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "pkg/Foo");
  EXPECT_EQ(xcJIT::queueHead, nullptr);
  EXPECT_STREQ(xcJIT::EnumerateOBJs(";"), "");
  Bytes text = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(xcJIT::GetClassName(text.data(), 5), nullptr);
  EXPECT_EQ(Message(), "bytecode parser internal error: could not parse bytecode");
}

// A truncated class leaves no error count behind that would stop a later
// compilation, and its message is the parse message.
TEST_F(LibraryFunctions, TruncatedClassForGetClassNameDoesNotPoisonCompile) {
  Bytes bytes = SimpleClass("pkg/Foo");
  for (std::size_t cut : {3, 9, 20, 50}) {  // inside the header (51 bytes)
    EXPECT_EQ(xcJIT::GetClassName(bytes.data(), static_cast<std::int32_t>(cut)), nullptr) << cut;
  }
  EXPECT_EQ(xiEnv::errors->errCount, 0);
  EXPECT_EQ(Message(), "bytecode parser internal error: could not parse bytecode");
  ASSERT_TRUE(Prepare(bytes));
  EXPECT_TRUE(xcJIT::Compile(&FakeHost::Table())) << Message();
}

// The records of each class's compilation are given back once it is
// written; what outlives the class (its module object) stays.
TEST_F(LibraryFunctions, EachClassGivesItsRecordsBackOnceWritten) {
  for (const char* name : {"pkg/First", "pkg/Second"}) ASSERT_TRUE(Prepare(SimpleClass(name))) << name;
  std::uint32_t generation = pcO::StoreGeneration();
  ASSERT_TRUE(xcJIT::Compile(&FakeHost::Table())) << Message();
  EXPECT_EQ(pcO::ClassRegion().Count(), 0u);
  EXPECT_EQ(pcO::StoreGeneration(), generation + 2);  // one region per class
  EXPECT_EQ(pcK::recordArena, &pcO::StoreArena());
  EXPECT_EQ(&nc::CurrentArena(), &nc::ProcessArena());
  std::vector<std::string> names;
  for (xcJIT::ModuleDesc* e = xcJIT::queueHead; e != nullptr; e = e->next) {
    ASSERT_NE(e->object, nullptr);
    names.emplace_back(e->object->name->Text());
    EXPECT_NE(e->object->type, nullptr);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"pkg/First", "pkg/Second"}));
}

// The library reads the classes from its own copies of their bytes: a host
// may reuse its buffer once PrepareToCompile returns.  A class is parsed
// when it is loaded (the superclass again for its subclass) and no parse
// outlives the class whose compilation made it.
TEST_F(LibraryFunctions, ClassesAreReadFromTheLibrarysCopyOfTheirBytes) {
  const Bytes classes[] = {SimpleClass("pkg/First"), ClassBuilder("pkg/Second", "pkg/First").Build()};
  for (const Bytes& original : classes) {
    Bytes buffer = original;
    ASSERT_TRUE(Prepare(buffer)) << Message();
    std::fill(buffer.begin(), buffer.end(), 0xEE);
  }
  EXPECT_EQ(JavaClassParser::classList, nullptr);
  ASSERT_TRUE(xcJIT::Compile(&FakeHost::Table())) << Message();
  EXPECT_STREQ(xcJIT::EnumerateOBJs(";"), "Z:\\out\\pkg\\~First.obj;Z:\\out\\pkg\\~Second.obj");
  EXPECT_EQ(JavaClassParser::classList, nullptr);
  for (xcJIT::ModuleDesc* e = xcJIT::queueHead; e != nullptr; e = e->next) {
    auto* ext = nc::Guard<xcJIT::fext_rec>(nc::Guard<pcO::eobject_rec>(nc::Nil(e->object))->ext);
    EXPECT_EQ(ext->cls, nullptr) << e->object->name->Text();
  }
}

// Classes the reader refuses come back with the reason after the parse
// message; the same classes without the fault are compiled.
TEST_F(LibraryFunctions, RefusedClassesAndTheirValidOriginals) {
  struct Case {
    const char* field;
    const char* method;
    const char* name;
    const char* reason;  // empty: the class is valid
  } const cases[] = {
      {"I", "()V", "m", ""},
      {"X", "()V", "m", "field f: descriptor \"X\" does not parse"},
      {"I", "(I", "m", "method m: descriptor \"(I\" does not parse"},
      {"I", "()V", "m\xFF", "constant #7 is no valid modified UTF-8"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    ClassBuilder b("Foo");
    b.Field("f", c.field);
    b.Method(c.name, c.method, 0x0401);  // public abstract: no code to translate
    bool valid = c.reason[0] == '\0';
    EXPECT_EQ(Prepare(b.Build()), valid) << c.reason;
    if (valid) {
      EXPECT_TRUE(xcJIT::Compile(&FakeHost::Table())) << Message();
    } else {
      EXPECT_EQ(Message(), std::string("bytecode parser internal error: could not parse bytecode: ") + c.reason);
      EXPECT_FALSE(xcJIT::Compile(&FakeHost::Table()));
    }
  }
}

// A method that is neither abstract nor native and has no code cannot be
// translated: the class is refused when it is handed over, the message
// names the method with its descriptor and the reason, and Compile fails.
TEST_F(LibraryFunctions, MethodWithoutCodeIsRefusedWithItsName) {
  ClassBuilder b("p/Foo", "java/lang/Object");
  b.Method("m", "(I)J");
  EXPECT_FALSE(Prepare(b.Build()));
  EXPECT_EQ(Message(), "bytecode parser internal error: could not parse bytecode: "
                       "method m(I)J: neither abstract nor native, and without a Code attribute");
  EXPECT_FALSE(xcJIT::Compile(&FakeHost::Table()));
}

// A class other than java/lang/Object without a superclass entry is
// refused, as a JVM refuses it: compiled as a subclass of java/lang/Object,
// its code would treat its objects as those of its real superclass.  With
// the entry it is compiled.
TEST_F(LibraryFunctions, ClassWithoutSuperclassEntryIsRefused) {
  for (const char* super : {"", "java/lang/Object"}) {
    TearDown();
    SetUp();
    ClassBuilder b("Foo", super);
    b.Method("m", "()V", 0x0401);
    bool valid = super[0] != '\0';
    EXPECT_EQ(Prepare(b.Build()), valid) << super;
    if (valid)
      EXPECT_TRUE(xcJIT::Compile(&FakeHost::Table())) << Message();
    else
      EXPECT_EQ(Message(), "bytecode parser internal error: could not parse bytecode: "
                           "super_class is 0, which only java/lang/Object may have");
  }
}

// A class whose object file Windows would place elsewhere (a folder or a
// drive of its own, a device) is refused with the class and the reason;
// the same name in another case has a file of its own.
TEST_F(LibraryFunctions, ClassesWithoutAnObjectFileNameAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"p\\q\\Z", "the class p\\q\\Z has no object file name: Windows takes its '\\' as a folder separator"},
      {"p/C:Z", "the class p/C:Z has no object file name: Windows takes its ':' as a drive or stream separator"},
      {"a\nb", "the class a\nb has no object file name: it holds a control character"},
      {"q/aux", "the class q/aux has no object file name: 'aux.obj' can not be a file or folder name in Windows (a "
                "device name or a character it does not allow)"},
      {"nul/Z", "the class nul/Z has no object file name: 'nul' can not be a file or folder name in Windows (a device "
                "name or a character it does not allow)"},
      {"AUX", ""},
  };
  for (const auto& [name, message] : cases) {
    TearDown();
    SetUp();
    ClassBuilder b(name, "java/lang/Object");
    bool valid = message[0] == '\0';
    EXPECT_EQ(Prepare(b.Build()), valid) << name;
    if (valid)
      EXPECT_TRUE(xcJIT::Compile(&FakeHost::Table())) << Message();
    else
      EXPECT_EQ(Message(), message);
  }
}

// A class handed over that cannot get code (circular superclasses, an
// interface for a superclass) fails the compilation, naming the class and
// the reason, where it was once passed over without a word.
TEST_F(LibraryFunctions, ClassesThatGetNoCodeFailWithTheReason) {
  struct Case {
    std::vector<ClassBuilder> classes;
    const char* message;
  };
  const Case cases[] = {
      {{ClassBuilder("S", "S")}, "the class S is not compiled: its superclasses are circular (its superclass is S)"},
      {{ClassBuilder("A", "B"), ClassBuilder("B", "A")},
       "the class A is not compiled: its superclasses are circular (its superclass is B)"},
      {{ClassBuilder("I", "java/lang/Object", 0x601), ClassBuilder("C", "I")},
       "the class C is not compiled: its superclass I is an interface"},
      {{ClassBuilder("F", "java/lang/Object", 0x31), ClassBuilder("G", "F")},
       "the class G is not compiled: its superclass F is final"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    for (const ClassBuilder& b : c.classes) ASSERT_TRUE(Prepare(b.Build())) << Message();
    EXPECT_FALSE(xcJIT::Compile(&FakeHost::Table()));
    EXPECT_EQ(Message(), c.message);
  }
}

TEST_F(LibraryFunctions, TruncatedClassForPrepareRecordsTheParseMessage) {
  Bytes bytes = SimpleClass("pkg/Foo");
  bytes.erase(bytes.end() - 3, bytes.end());  // the last three bytes cut off
  EXPECT_FALSE(Prepare(bytes));
  EXPECT_EQ(Message(), "bytecode parser internal error: could not parse bytecode: truncated class file");
}

// A class file with bytes after its end is refused; a class handed over a
// second time (the same bytes, or other bytes of the same name) is refused
// with its name, and the compilation fails.
TEST_F(LibraryFunctions, TrailingBytesAndClassesHandedOverTwiceAreRefused) {
  Bytes padded = SimpleClass("pkg/Foo");
  padded.resize(padded.size() + 100, 0);
  EXPECT_FALSE(Prepare(padded));
  EXPECT_EQ(Message(), "bytecode parser internal error: could not parse bytecode: "
                       "100 bytes after the end of the class file");

  ClassBuilder other("pkg/Foo");
  other.Method("m", "()V", 0x0401);
  for (const Bytes& second : {SimpleClass("pkg/Foo"), other.Build()}) {
    TearDown();
    SetUp();
    ASSERT_TRUE(Prepare(SimpleClass("pkg/Foo"))) << Message();
    ASSERT_TRUE(Prepare(SimpleClass("pkg/Bar"))) << Message();
    EXPECT_FALSE(Prepare(second));
    EXPECT_EQ(Message(), "PrepareToCompile: the class pkg/Foo is handed over twice");
    EXPECT_FALSE(xcJIT::Compile(&FakeHost::Table()));
  }
}

// The C boundary under null pointers: bytes NULL with a size, a notifier
// without a procedure.  Before, both were dereferenced.
TEST_F(LibraryFunctions, NullPointersAnswerFalseWithAMessage) {
  EXPECT_EQ(xcJIT::GetClassName(nullptr, 100), nullptr);
  EXPECT_EQ(Message(), "bytecode parser internal error: could not parse bytecode");
  NatNotifier notifier{[](const char*) {}};
  EXPECT_FALSE(xcJIT::PrepareToCompile(&notifier, nullptr, 100));
  Bytes bytes = SimpleClass("Foo");
  EXPECT_FALSE(xcJIT::PrepareToCompile(nullptr, bytes.data(), static_cast<std::int32_t>(bytes.size())));
  NatNotifier empty{nullptr};
  EXPECT_FALSE(xcJIT::PrepareToCompile(&empty, bytes.data(), static_cast<std::int32_t>(bytes.size())));
  // NULL with size 0 is an empty class file; a negative size leaves no bytes.
  EXPECT_FALSE(xcJIT::PrepareToCompile(&notifier, nullptr, 0));
  EXPECT_FALSE(xcJIT::PrepareToCompile(&notifier, bytes.data(), -1));
  EXPECT_EQ(xcJIT::GetClassName(bytes.data(), -1), nullptr);
  EXPECT_EQ(xcJIT::GetClassName(nullptr, 0), nullptr);
  EXPECT_FALSE(xcJIT::Compile(&FakeHost::Table()));
}

TEST_F(LibraryFunctions, NullPointerMessages) {
  NatNotifier notifier{[](const char*) {}};
  EXPECT_FALSE(xcJIT::PrepareToCompile(&notifier, nullptr, 100));
  EXPECT_EQ(Message(), "bytecode parser internal error: could not parse bytecode: no class bytes (NULL with size 100)");
  TearDown();
  SetUp();
  Bytes bytes = SimpleClass("Foo");
  EXPECT_FALSE(xcJIT::PrepareToCompile(nullptr, bytes.data(), static_cast<std::int32_t>(bytes.size())));
  EXPECT_EQ(Message(), "PrepareToCompile: the notifier has no procedure");
}

TEST_F(LibraryFunctions, CompileWithEmptyQueueIsAnInternalFailure) {
  EXPECT_FALSE(xcJIT::Compile(&FakeHost::Table()));
  EXPECT_EQ(Message().rfind("Internal crash while bytecode compiling: ASSERT(FALSE,100) at line ", 0), 0u)
      << Message();
}

// An internal failure while a class is compiled names that class, so that
// the host can tell which of its classes failed (the first class compiles).
TEST_F(LibraryFunctions, AnInternalFailureNamesTheClassBeingCompiled) {
  ASSERT_TRUE(Prepare(SimpleClass("Foo")));
  ASSERT_TRUE(Prepare(SimpleClass("pkg/Bar")));
  auto saved = xcJIT::passes.TranslateClass;
  xcJIT::passes.TranslateClass = [](std::int32_t m) {
    if (std::string(pcK::mods[static_cast<std::size_t>(m)]->name->Text()) == "pkg/Bar") NC_FAIL(4711);
  };
  bool ok = xcJIT::Compile(&FakeHost::Table());
  xcJIT::passes.TranslateClass = saved;
  EXPECT_FALSE(ok);
  EXPECT_EQ(Message().rfind("Internal crash while bytecode compiling: ASSERT(FALSE,4711) at line ", 0), 0u) << Message();
  EXPECT_TRUE(Message().ends_with(" (while compiling pkg/Bar)")) << Message();
}

TEST_F(LibraryFunctions, CompileAndEnumerate) {
  ASSERT_TRUE(Prepare(SimpleClass("Foo")));
  ASSERT_TRUE(Prepare(SimpleClass("pkg/BarBaz")));
  EXPECT_TRUE(xcJIT::Compile(&FakeHost::Table())) << Message();
  EXPECT_STREQ(xcJIT::EnumerateOBJs(";"), "Z:\\out\\~Foo.obj;Z:\\out\\pkg\\~Bar~Baz.obj");
  EXPECT_STREQ(xcJIT::EnumerateOBJs(""), "Z:\\out\\~Foo.objZ:\\out\\pkg\\~Bar~Baz.obj");
  EXPECT_EQ(xcJIT::GetErrorMessage(), nullptr);
  xcJIT::FinishCompilation();
  xcJIT::FinishCompilation();
  EXPECT_EQ(xcJIT::GetErrorMessage(), nullptr);
}

TEST_F(LibraryFunctions, ClassNotFoundFailsTheCompilation) {
  ClassBuilder b("Foo", "java/lang/Object");
  b.Field("x", "Lno/such/Thing;");
  ASSERT_TRUE(Prepare(b.Build()));
  EXPECT_FALSE(xcJIT::Compile(&FakeHost::Table()));
  EXPECT_EQ(Message(), "class not found: no/such/Thing (while compiling Foo)");
  // The host was never asked about handle 0.
  for (const auto& [proc, cls] : FakeHost::Get().calls)
    EXPECT_TRUE(proc == "FindClass" || proc == "RuntimeDllName" || !cls.empty()) << proc;
}

TEST_F(LibraryFunctions, EmptyHostSlotIsAnInternalFailureNotACrash) {
  ASSERT_TRUE(Prepare(SimpleClass("Foo")));
  NatHostTable table = FakeHost::Table();
  table.MethodDescriptor = nullptr;
  EXPECT_FALSE(xcJIT::Compile(&table));
  EXPECT_EQ(Message().rfind("Internal crash while bytecode compiling: NIL reference at line ", 0), 0u) << Message();
  EXPECT_FALSE(xcJIT::Compile(nullptr));
}

TEST_F(LibraryFunctions, ErrorSinkRecordsTheFirstErrorOnly) {
  xiEnv::TPOS pos;
  pos.PosPack(nc::Chars("Foo.java"), 11, 3);  // the 12th line
  std::int16_t warnings = xiEnv::errors->warnCount;
  xiEnv::errors->WarningMsg(pos, 203, nc::Args{});
  EXPECT_EQ(xcJIT::GetErrorMessage(), nullptr);
  EXPECT_EQ(xiEnv::errors->warnCount, warnings + 1);
  xiEnv::errors->ErrorMsg(pos, 424, nc::Args{"x"});
  xiEnv::errors->FaultMsg(pos, 445, nc::Args{});
  xiEnv::errors->NoteMsg(pos, 1, nc::Args{});
  EXPECT_EQ(Message(), "Error #424 in Foo.java (line 12)");
  EXPECT_EQ(xiEnv::errors->errCount, 2);
  // Numbers are taken as 16-bit signed values.
  std::array<char, xiEnv::kErrorTextPlaces> text{};
  xiEnv::errors->GetText(65535, text);
  EXPECT_STREQ(text.data(), "-1");
}

TEST_F(LibraryFunctions, ErrorKinds) {
  struct Case {
    char kind;
    const char* message;
  };
  // Positions count lines from 0: line 0 is the file's first line.
  const Case cases[] = {{'f', "Fault #7 in A.java (line 1)"}, {'s', "Soft fault #7 in A.java (line 1)"}};
  for (const Case& c : cases) {
    xcJIT::firstMessage = nullptr;
    xiEnv::TPOS pos;
    pos.PosPack(nc::Chars("A.java"), 0, 0);
    char number[] = "7";
    xiEnv::errors->Message(pos, c.kind, number, nc::Args{});
    EXPECT_EQ(Message(), c.message);
  }
}

// A member that resolution did not find: the recorded message names it
// (owner, name, descriptor) after the source line.
TEST_F(LibraryFunctions, AMissingMemberIsNamed) {
  xiEnv::TPOS pos;
  pos.PosPack(nc::Chars("p/C.java"), 6, 0);
  xiEnv::errors->FaultMsg(pos, 20, nc::Args{nc::StrOf("java/util/SortedSet"), nc::StrOf("size"), nc::StrOf("()I")});
  EXPECT_EQ(Message(), "Fault #20 in p/C.java (line 7): java/util/SortedSet.size ()I not found");
}

// The library's error sink runs the procedure IterateMessages is given,
// once; Abstract1 does nothing.
int iterateCalls = 0;
TEST_F(LibraryFunctions, IterateMessagesRunsItsProcedureOnce) {
  iterateCalls = 0;
  int word = 0;
  xiEnv::errors->IterateMessages([] { ++iterateCalls; }, &word);
  EXPECT_EQ(iterateCalls, 1);
  xiEnv::errors->IterateMessages(nullptr, nullptr);
  EXPECT_EQ(iterateCalls, 1);
  std::int16_t errors = xiEnv::errors->errCount;
  xiEnv::errors->Abstract1();
  EXPECT_EQ(xiEnv::errors->errCount, errors);
  EXPECT_EQ(Message(), "<nil>");
}

// The module initialisers register their commands by name; NATCOMP_COMMANDS
// names the ones Compile runs after the last class, and a name no module
// registered makes Initialize fail with the name in the message.
int commandCalls = 0;
bool Reinitialise() {
  xcJIT::Finalize();
  int top = 0;
  return xcJIT::Initialize(NATCOMP_VERSION, &top, "Z:\\out", "natcomp");
}
TEST_F(LibraryFunctions, ModuleCommands) {
  for (const char* name :
       {"tcfStat.showStatistic", "pcMix.dropObjectRecType", "pcMix.dropProcDescs", "pcMix.gc", "pcMix.init",
        "pcSafe.gc", "xmPlatform.Declare", "pcVisIR.Ini", "opIO.printLabel", "pcJCA.JCACheck", "jbcFront.WriteSyms",
        "jvS.DeclareOptions", "jvS.DropLook", "jvS.DropStack", "jvS.Lookahead", "jvS.UndoAll", "jvS.exi",
        "jvS.read_all", "jvS.string_init"})
    EXPECT_NE(Commands::Find(name), nullptr) << name;
  EXPECT_EQ(Commands::Find("pcMix"), nullptr);
  EXPECT_EQ(Commands::Find("pcMix.nothing"), nullptr);

  commandCalls = 0;
  Commands::Register("xcJITTest", "count", [] { ++commandCalls; });
  setenv("NATCOMP_COMMANDS", "xcJITTest.count;;xcJITTest.count;", 1);
  bool initialised = Reinitialise();
  unsetenv("NATCOMP_COMMANDS");
  ASSERT_TRUE(initialised) << Message();
  EXPECT_EQ(xcJIT::commands, (std::vector<std::string>{"xcJITTest.count", "xcJITTest.count"}));
  ASSERT_TRUE(Prepare(SimpleClass("Foo")));
  EXPECT_TRUE(xcJIT::Compile(&FakeHost::Table())) << Message();
  EXPECT_EQ(commandCalls, 2);

  xcJIT::firstMessage = nullptr;
  setenv("NATCOMP_COMMANDS", "xcJITTest.count;Reviz.Nothing", 1);
  initialised = Reinitialise();
  unsetenv("NATCOMP_COMMANDS");
  EXPECT_FALSE(initialised);
  EXPECT_EQ(Message(), "NATCOMP_COMMANDS: no module has the command Reviz.Nothing");
  xcJIT::commands.clear();
}

TEST_F(LibraryFunctions, AnErrorStopsTheLoopAfterItsPhase) {
  ASSERT_TRUE(Prepare(SimpleClass("Foo")));
  ASSERT_TRUE(Prepare(SimpleClass("Bar")));
  auto saved = xcJIT::passes.TranslateClass;
  static std::vector<std::int32_t> translated;
  translated.clear();
  xcJIT::passes.TranslateClass = [](std::int32_t m) {
    translated.push_back(m);
    xiEnv::errors->ErrorMsg(xiEnv::nullPos, 424, nc::Args{});
  };
  EXPECT_FALSE(xcJIT::Compile(&FakeHost::Table()));
  xcJIT::passes.TranslateClass = saved;
  EXPECT_EQ(translated.size(), 1u);
  // A report without a position names the class being compiled.
  EXPECT_EQ(Message(), "Error #424 (while compiling Foo)");
}

TEST_F(LibraryFunctions, CrashMessagesAreCut) {
  xcJIT::ReportCrash("head", std::string(2000, 'x'));
  EXPECT_EQ(Message().size(), 511u);
  EXPECT_EQ(Message().rfind("head: xxx", 0), 0u);
}

TEST(LibraryRawFile, ReadsInPlaceAndEndsCleanly) {
  const std::uint8_t bytes[5] = {1, 2, 3, 4, 5};
  xcJIT::RawFileDesc f;
  f.base = bytes;
  f.size = 5;
  std::uint8_t buffer[8] = {};
  f.Read(buffer, 1, 3);
  EXPECT_EQ(f.count, 3);
  EXPECT_EQ(f.res, xiFiles::kDone);
  EXPECT_EQ(buffer[1], 1);
  EXPECT_EQ(buffer[3], 3);
  f.Read(buffer, 0, 8);
  EXPECT_EQ(f.count, 2);
  EXPECT_EQ(f.GetPos(), 5);
  f.Read(buffer, 0, 8);
  EXPECT_EQ(f.count, 0);
  EXPECT_EQ(f.res, xiFiles::kEndOfInput);
  EXPECT_EQ(f.Length(), 5);
  EXPECT_THROW(f.Read(std::span<std::uint8_t>(buffer, 2), 0, 4), nc::InternalFailure);
  EXPECT_THROW(f.Write(xiFiles::Bytes(bytes, 1), 0, 1), nc::InternalFailure);
}

}  // namespace
}  // namespace xcjit_test
