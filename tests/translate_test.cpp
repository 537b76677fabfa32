// Classes translated by the library in process (the road of Compile): the
// trees every method has after the post-pass, the class string table, the
// class initialiser's constant fields, interface conversions and the
// failures of a translation.
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "tests/TreeEval.h"
#include "tests/e2e_support.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/driver/xcJIT_passes.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/frontend/jbcParser.h"
#include "natcomp/model/TreeText.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/ControlFlow.h"
#include "platform/host/HostClasses.h"
#include "platform/host/HostInputs.h"
#include "platform/host/HostTable.h"

namespace e2e {
namespace {

std::string Text(const nc::String& s) { return s == nullptr ? std::string() : std::string(s->Text()); }

// What a compilation left of each class right after its translation.
struct Seen {
  std::map<std::string, std::string> trees;           // "p/C.name(desc)" -> TreeText of the body
  std::map<std::string, std::vector<std::string>> strings;  // class -> str_table@0 elements
  std::map<std::string, std::uint32_t> fieldMarks;    // "p/C.f" -> xtags
  std::map<std::string, std::string> initialValues;   // "p/C.f" -> TreeText of its initial value
  std::set<std::string> initialisers;                 // classes that kept "<clinit>"
  std::map<std::string, pcK::object_rec*> procs;      // "p/C.name(desc)" -> its procedure
  std::map<std::string, pcK::node_rec*> bodies;       // and its body (freed after the class: read it in afterTranslation)
  std::map<std::string, std::string> sourceFiles;     // and the source file its body's position names
  // Run right after the class's translation, before the tree optimiser.
  std::function<void()> afterTranslation;
};
Seen* seen = nullptr;

void RecordTrees(std::int32_t m) {
  ControlFlow::TranslateClass(m);
  pcK::object_rec* module = pcK::mods[static_cast<std::size_t>(m)];
  const std::string cls = Text(module->name);
  pcK::struct_rec* mt = module->type;
  pcK::struct_rec* rec = JUtil::ModuleClassType(module);
  for (pcK::object_rec* list : {rec->locals, mt->members, mt->locals}) {
    for (pcK::object_rec* o = list; o != nullptr; o = o->next) {
      if (o->mode == pcK::ob_var && o->host == mt) {
        if (Text(o->name) == "str_table@0") {
          std::vector<std::string>& strings = seen->strings[cls];
          for (pcK::node_rec* e = o->val != nullptr ? o->val->l : nullptr; e != nullptr; e = e->next)
            strings.push_back(TreeText::Value(e->val) + "/" + std::to_string(e->type->len));
          continue;
        }
        seen->fieldMarks[cls + "." + Text(o->name)] = o->xtags;
        if (o->val != nullptr) seen->initialValues[cls + "." + Text(o->name)] = TreeText::Node(o->val);
        continue;
      }
      if (o->mode != pcK::ob_proc && o->mode != pcK::ob_xproc) continue;
      if (Text(o->name) == "<clinit>") seen->initialisers.insert(cls);
      if (o->val == nullptr || o->val->r == nullptr) continue;
      auto* e = dynamic_cast<pcO::eobject_rec*>(o);
      std::string desc = e != nullptr && e->descriptor != nullptr ? Text(e->descriptor) : "()V";
      seen->trees[cls + "." + Text(o->name) + desc] = TreeText::Node(o->val->r);
      seen->procs[cls + "." + Text(o->name) + desc] = o;
      seen->bodies[cls + "." + Text(o->name) + desc] = o->val;
      nc::String file;
      std::int32_t line = 0, column = 0;
      o->val->r->pos.PosUnpack(file, line, column);
      seen->sourceFiles[cls + "." + Text(o->name) + desc] = Text(file);
    }
  }
  if (seen->afterTranslation) seen->afterTranslation();
}

// Tree text without the names of the Java primitive types, which a second
// initialisation of the library in one process does not give again.
std::string Norm(const std::string& text) {
  static const std::regex names(":(shortint|integer|longint|longlongint|uchar|boolean|real|longreal):"
                                "(byte|short|int|long|char|boolean|float|double)\\b");
  return std::regex_replace(text, names, ":$1");
}

class Translation : public InProcessLibrary {
protected:
  void SetUp() override {
    NC_NEED(std::filesystem::exists(Classes() + "/trees/Arith.class") &&
                std::filesystem::exists(std::string(NC_JDK_CLASSES) + "/java/lang/Object.class"),
            "fixtures or JDK classes not built");
    InProcessLibrary::SetUp();
  }

  // Hands over the classes (paths below the fixtures) and compiles them;
  // other classes are described from `classPath` and the JDK.
  bool Compile(const std::vector<std::string>& files, const std::string& classPath = Classes()) {
    return CompileClassFiles(files, {classPath, NC_JDK_CLASSES}, [this] {
      seen = &seen_;
      bool ok = CompileTranslatingWith(RecordTrees);
      seen = nullptr;
      return ok;
    });
  }

  static std::string Classes() { return std::string(NC_TREE_CLASSES) + "/classes"; }
  static std::string Fixture(const std::string& cls) { return Classes() + "/" + cls + ".class"; }
  static std::string Message() {
    const char* m = xcJIT::GetErrorMessage();
    return m != nullptr ? m : "";
  }
  // The tree of a method, without the names of the primitive types.
  std::string Tree(const std::string& method) {
    auto it = seen_.trees.find(method);
    EXPECT_NE(it, seen_.trees.end()) << method;
    return it == seen_.trees.end() ? "<no tree>" : Norm(it->second);
  }

  // Compiles trees.Evals and evaluates its methods against the JVM.
  void EvaluateEvals(bool initConst);

  Seen seen_;
};

// Narrow operands are widened to int, a compound assignment whose value
// does not fit its designator is rewritten with its index read once,
// synchronized methods lock their class or their receiver.
TEST_F(Translation, ConversionsCompoundsAndLocks) {
  ASSERT_TRUE(Compile({Fixture("trees/Arith")})) << Message();
  EXPECT_EQ(Tree("trees/Arith.addBytes(BB)I"),
            "nd_block :void obj=addBytes line=19 () {\n"
            "  nd_return :void tags=0x4 line=19 (nd_binary/sb_plus :longint line=19 (nd_unary/su_conv :longint "
            "(nd_var :shortint obj=p_b1 line=19)) (nd_unary/su_conv :longint (nd_var :shortint obj=p_b2 "
            "line=19))) (^nd_block)\n"
            "}");
  EXPECT_NE(Tree("trees/Arith.next(C)C").find("(nd_unary/su_conv :uchar line=33 (nd_binary/sb_plus :longint "
                                             "line=33 (nd_unary/su_conv :longint (nd_var :uchar obj=p_ch"),
            std::string::npos)
      << Tree("trees/Arith.next(C)C");
  // s += v with an int v: s := (short) ((int) s + v).
  EXPECT_NE(Tree("trees/Arith.addShort(SI)S")
                .find("nd_assign :void obj=p_s line=28 () (nd_unary/su_conv :integer line=28 (nd_binary/sb_plus "
                      ":longint line=28 (nd_unary/su_conv :longint (nd_var :integer obj=p_s"),
            std::string::npos)
      << Tree("trees/Arith.addShort(SI)S");
  // b[i++] %= 300: the index goes through "@@itemp0", stored by the
  // designator and read by the value; the array, a variable, needs none.
  const std::string rem = Tree("trees/Arith.remainder([BI)V");
  EXPECT_NE(rem.find("(nd_assign :longint obj=@@itemp0 tags=0x80 line=57 () (nd_binary/sb_post_inc"),
            std::string::npos)
      << rem;
  EXPECT_NE(rem.find("(nd_binary/sb_rem :longint line=57 (nd_unary/su_conv :longint line=57 (nd_index "
                     ":shortint tags=0x2 line=57 (nd_deref :array_of tags=0x2 line=57 (nd_var :pointer "
                     "obj=p_arrB tags=0x2 line=57)) (nd_var :longint obj=@@itemp0 line=57)))"),
            std::string::npos)
      << rem;
  EXPECT_EQ(rem.find("@@atemp"), std::string::npos) << rem;
  // b[i] /= 258 reads the element again, converted to int, and stores the
  // quotient cast back to byte.
  EXPECT_NE(Tree("trees/Arith.compound([BII)V").find("(nd_unary/su_cast :shortint line=24 (nd_binary/sb_slash "
                                                     ":longint line=24 (nd_unary/su_conv :longint"),
            std::string::npos);
  EXPECT_EQ(Tree("trees/Arith.locked(I)I"),
            "nd_block :void obj=locked line=37 () {\n"
            "  nd_synchron :void line=37 (nd_type :record:Arith obj=Arith) {\n"
            "    nd_return :void tags=0x4 line=37 (nd_binary/sb_plus :longint line=37 (nd_var :longint "
            "obj=p_i line=37) (nd_value :longint =1 line=37)) (^nd_block)\n"
            "  }\n"
            "}");
  EXPECT_NE(Tree("trees/Arith.lockedToo(I)I").find("nd_synchron :void line=41 (nd_var :pointer:Arith obj=this line=41)"),
            std::string::npos)
      << Tree("trees/Arith.lockedToo(I)I");
}

// javap's text of a string, with the characters outside printable ASCII as
// \uXXXX the way TreeText writes them.
std::string Escaped(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t u = c;
    std::size_t n = 1;
    if (c >= 0xE0) {
      u = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
      n = 3;
    } else if (c >= 0xC0) {
      u = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
      n = 2;
    }
    char buf[8];
    if (u >= 0x20 && u < 0x7F) out += static_cast<char>(u);
    else std::snprintf(buf, sizeof buf, "\\u%04x", u), out += buf;
    i += n;
  }
  return out;
}

// The class's string table holds each string its code loads and each of
// its static String constants once, in order of first use, every element
// as long as the Java string: "\u00e9t\u00e9" has 3 characters (5 bytes in
// the constant pool).
TEST_F(Translation, StringTableHoldsTheClassStrings) {
  ASSERT_TRUE(Compile({Fixture("trees/Arith"), Fixture("trees/User")})) << Message();
  std::set<std::string> expected;
  for (const JavapClass& c : ReadJavap(std::string(NC_TREE_CLASSES) + "/javap.txt")) {
    if (c.name != "trees/Arith") continue;
    for (const std::string& s : c.loadedStrings) expected.insert("\"" + Escaped(s) + "\"");
    for (const std::string& s : c.stringConstants) expected.insert("\"" + Escaped(s) + "\"");
  }
  ASSERT_EQ(expected.size(), 5u);
  std::set<std::string> table;
  for (const std::string& e : seen_.strings["trees/Arith"]) {
    std::string text = e.substr(0, e.rfind('/'));
    EXPECT_TRUE(table.insert(text).second) << "twice: " << text;
  }
  EXPECT_EQ(table, expected);
  EXPECT_EQ(seen_.strings["trees/Arith"],
            (std::vector<std::string>{"\"hello\"/5", "\"alpha\"/5", "\"beta\"/4", "\"\\u00e9t\\u00e9\"/3", "\"named\"/5"}));
  // A class without strings has no table.
  EXPECT_EQ(seen_.strings.count("trees/User"), 0u);
  // Both uses of "alpha" index element 1.
  for (const char* m : {"trees/Arith.again()Ljava/lang/String;", "trees/Arith.pick(I)Ljava/lang/String;"})
    EXPECT_NE(Tree(m).find("(nd_var :array[0..4] obj=str_table@0 line="), std::string::npos) << m;
  EXPECT_NE(Tree("trees/Arith.again()Ljava/lang/String;").find("(nd_value :longint =1 line=49)"), std::string::npos);
}

// Under InitConst a constant assigned before any jump or label of
// "<clinit>" becomes the field's initial value and its assignment an empty
// statement, also for long, float and double fields; a constant assigned
// where a jump may skip it, or a second time, keeps its assignment.
// Without InitConst every assignment stays.
TEST_F(Translation, ClassInitialiserConstants) {
  xiEnv::config->NewOption(nc::Chars("InitConst"), true, -1);
  ASSERT_TRUE(Compile({Fixture("trees/Arith")})) << Message();
  const std::map<std::string, std::string> initial = {
      {"trees/Arith.count", "nd_value :longlongint =1 line=4"},
      {"trees/Arith.ratio", "nd_value :real =0.5f line=5"},
      {"trees/Arith.scale", "nd_value :longreal =2 line=6"},
      {"trees/Arith.five", "nd_value :longint =5 line=7"},
      {"trees/Arith.on", "nd_value :boolean =1 line=8"},
  };
  std::map<std::string, std::string> seenInitial;
  for (const auto& [field, value] : seen_.initialValues) seenInitial[field] = Norm(value);
  EXPECT_EQ(seenInitial, initial);
  const std::string clinit = (Tree("trees/Arith.<clinit>()V"));
  for (const char* field : {"count", "ratio", "scale", "on"})
    EXPECT_EQ(clinit.find(std::string("obj=") + field + " "), std::string::npos) << field << "\n" << clinit;
  EXPECT_NE(clinit.find("nd_assign :void line=14 (nd_var :longint obj=later line=14) (nd_value :longint =7 line=14)"),
            std::string::npos)
      << clinit;
  EXPECT_NE(clinit.find("nd_assign :void line=15 (nd_var :longint obj=five line=15) (nd_value :longint =6 line=15)"),
            std::string::npos)
      << clinit;
}

TEST_F(Translation, ClassInitialiserAssignmentsStayWithoutInitConst) {
  ASSERT_TRUE(Compile({Fixture("trees/Arith")})) << Message();
  EXPECT_TRUE(seen_.initialValues.empty());
  const std::string clinit = (Tree("trees/Arith.<clinit>()V"));
  EXPECT_NE(clinit.find("nd_assign :void line=4 (nd_var :longlongint obj=count line=4) (nd_value :longlongint =1 line=4)"),
            std::string::npos)
      << clinit;
}

// A class assigned to an interface variable is converted by a light
// interface cast; the same code against a class that no longer implements
// the interface is fault 410, which ends the compilation.
TEST_F(Translation, InterfaceConversions) {
  ASSERT_TRUE(Compile({Fixture("trees/User")})) << Message();
  EXPECT_NE(Tree("trees/User.keep()V")
                .find("(nd_sproc/sp_lighticast :longlongint:IFakeObject obj=IFakeObject tags=0x2000000 () (nd_call "
                      ":pointer:Impl obj=<init> tags=0x80 line=6 () (nd_sproc/sp_jnew :pointer:Impl tags=0x2002 "
                      "line=6), nd_type :record:Greeter obj=Greeter, nd_type :record:Impl obj=Impl))"),
            std::string::npos)
      << Tree("trees/User.keep()V");
  TearDown();
  InProcessLibrary::SetUp();
  // Impl described from the recompiled class, which lost its interface.
  const std::string dir = std::string(NC_TREE_CLASSES) + "-broken";
  ASSERT_TRUE(std::filesystem::exists(dir + "/trees/Impl.class"));
  testsupport::TempDir temp("translate_mixed_");
  const std::filesystem::path mixed = temp.path();
  std::filesystem::create_directories(mixed / "trees");
  std::filesystem::copy_file(dir + "/trees/Impl.class", mixed / "trees/Impl.class");
  std::filesystem::copy_file(Fixture("trees/Greeter"), mixed / "trees/Greeter.class");
  EXPECT_FALSE(Compile({Fixture("trees/User")}, mixed.string()));
  EXPECT_EQ(Message(), "Fault #410 in trees/User.java (line 7)");
}

// Members inherited from superinterfaces of classes the class path
// describes: a static field read through a subinterface and through an
// implementing class resolves to the field of the interface that declares
// it; a method declared only in a superinterface is called through the
// subinterface's own slot for it (Collection.size() through a SortedSet).
TEST_F(Translation, MembersOfSuperinterfaces) {
  // The body is read while the class's records live: right after its
  // translation.
  std::string owner = "<no call>";
  std::int32_t slot = -1;
  seen_.afterTranslation = [&] {
    pcK::node_rec* body = seen_.bodies["trees/Inherited.sizeOf(Ljava/util/SortedSet;)I"];
    ASSERT_NE(body, nullptr);
    pcK::node_rec* ret = body->r->r;  // the block's first statement
    ASSERT_TRUE(ret != nullptr && ret->mode == pcK::nd_return);
    pcK::node_rec* call = ret->l;
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->mode, pcK::nd_call) << TreeText::Node(call);
    pcK::object_rec* size = call->l->obj;
    ASSERT_NE(size, nullptr);
    owner = Text(pcK::mods[static_cast<std::size_t>(size->mno)]->name);
    slot = size->type->len;
  };
  ASSERT_TRUE(Compile({Fixture("trees/Inherited")})) << Message();
  for (const char* m : {"trees/Inherited.viaSubinterface()I", "trees/Inherited.viaClass()I"})
    EXPECT_NE(Tree(m).find("(nd_var :longint obj=MAX"), std::string::npos) << Tree(m);
  EXPECT_NE(Tree("trees/Inherited.sizeOf(Ltrees/MoreLimits;)I").find("(nd_method :proctype:size obj=size"),
            std::string::npos)
      << Tree("trees/Inherited.sizeOf(Ltrees/MoreLimits;)I");
  EXPECT_NE(Tree("trees/Inherited.sizeOf(Ljava/util/SortedSet;)I").find("(nd_method :proctype:size obj=size"),
            std::string::npos)
      << Tree("trees/Inherited.sizeOf(Ljava/util/SortedSet;)I");
  // The method object has SortedSet's slot: it is SortedSet's own member.
  EXPECT_EQ(owner, "java/util/SortedSet");
  EXPECT_GE(slot, 0);
}

// A member the described class truly lacks stops the compilation with
// fault 20, whose message names the member and the line of its use.
TEST_F(Translation, AMissingMemberIsFault20NamingIt) {
  const std::string dir = std::string(NC_TREE_CLASSES) + "-broken";
  ASSERT_TRUE(std::filesystem::exists(dir + "/trees/Lib.class"));
  testsupport::TempDir temp("translate_missing_");
  std::filesystem::create_directories(temp.path() / "trees");
  std::filesystem::copy_file(dir + "/trees/Lib.class", temp.path() / "trees/Lib.class");
  EXPECT_FALSE(Compile({Fixture("trees/LibUser")}, temp.path().string()));
  EXPECT_EQ(Message(), "Fault #20 in trees/LibUser.java (line 6): trees/Lib.twice (I)I not found");
}

// The trees after the post-pass compute what the JVM computes: narrow
// arithmetic and conversions, compound assignments to byte array elements
// (the index evaluated once), a static synchronized method, loops with
// continue, over a grid of arguments (the JVM's answers: trees.Evals run by
// java at build time).
TEST_F(Translation, TreesComputeWhatTheJvmComputes) {
  for (bool initConst : {false, true}) {
    SCOPED_TRACE(initConst ? "InitConst" : "");
    if (initConst) {
      TearDown();
      InProcessLibrary::SetUp();
      seen_ = Seen{};
      xiEnv::config->NewOption(nc::Chars("InitConst"), true, -1);
    }
    EvaluateEvals(initConst);
  }
}

void Translation::EvaluateEvals(bool initConst) {
  std::ifstream expected(std::string(NC_TREE_CLASSES) + "/evals.txt");
  ASSERT_TRUE(expected.good());
  int lines = 0;
  // Evaluated before the tree optimiser rewrites the trees.
  seen_.afterTranslation = [&] {
    tree_eval::Evaluator eval;
    // Under InitConst the class initialiser's constants became initial
    // values and the initialiser, left empty, was removed.
    ASSERT_EQ(seen_.procs.count("trees/Evals.<clinit>()V"), initConst ? 0u : 1u);
    if (!initConst) eval.Call(seen_.procs["trees/Evals.<clinit>()V"], seen_.bodies["trees/Evals.<clinit>()V"], {});
    for (std::string line; std::getline(expected, line); ++lines) {
      std::istringstream words(line);
      std::string method;
      std::int64_t x = 0, y = 0, result = 0;
      words >> method >> x >> y >> result;
      const std::string key = "trees/Evals." + method + "(II)I";
      ASSERT_EQ(seen_.procs.count(key), 1u) << method;
      try {
        EXPECT_EQ(eval.Call(seen_.procs[key], seen_.bodies[key], {x, y}), result) << line << "\n" << Tree(key);
      } catch (const std::exception& e) {
        ADD_FAILURE() << line << ": " << e.what() << "\n" << Tree(key);
        return;
      }
    }
  };
  ASSERT_TRUE(Compile({Fixture("trees/Evals")})) << Message();
  EXPECT_EQ(lines, 4 * 81);
}

// A class without a "SourceFile" attribute is named after the class with
// ".java", by its trees as by the rest of the front end.
TEST_F(Translation, ClassWithoutSourceFile) {
  const std::string dir = std::string(NC_TREE_CLASSES) + "-nosource";
  ASSERT_TRUE(Compile({dir + "/trees/Bare.class"}, dir)) << Message();
  EXPECT_EQ(seen_.sourceFiles["trees/Bare.twice(I)I"], "trees/Bare.java");
}

// The library's import routine as the front end's objects loader.
class LibraryLoader : public xiEnv::ObjectsLoaderDesc {
public:
  bool AbstractLoadObjects(std::span<const char> className, nc::Managed*& result) override {
    std::int32_t mno = xcJIT::ImportClass(className, 1);
    if (mno < 0) return false;
    result = pcK::mods[static_cast<std::size_t>(mno)];
    return true;
  }
};

// The front-end object's road (BeginUnit, BuildObjects, GenerateCode)
// translates a class into the same trees as Compile, before the class's
// code generation.
TEST_F(Translation, FrontEndObjectRoadTranslatesTheSameWay) {
  ASSERT_TRUE(Compile({Fixture("trees/Arith")})) << Message();
  const std::map<std::string, std::string> viaCompile = seen_.trees;
  TearDown();
  InProcessLibrary::SetUp();
  seen_ = Seen{};
  host::ClassPath path;
  ASSERT_TRUE(path.Add(Classes()));
  ASSERT_TRUE(path.Add(NC_JDK_CLASSES));
  host::Describer describer(std::move(path));
  host::SetDescriber(&describer);
  xcJIT::hostTable = &host::HostTable();
  // As Compile does first: the road ends in the class's code generation,
  // whose class descriptor names the primitive types' classes.
  pcO::MakePrimitiveClasses(xcJIT::HostStringHook);
  LibraryLoader loader;
  xiEnv::objectsLoader = &loader;
  std::vector<std::uint8_t> bytes = FileBytes(Fixture("trees/Arith"));
  xcJIT::ClassBytesChannel channel(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  xiEnv::info->objectName = nc::StrOf("trees/Arith");
  jbcParser::jbcpars_rec* parser = jbcParser::parser;
  // The road writes the class's symbol file below the current directory.
  testsupport::TempDir work("translate_road_");
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(work.path());
  seen = &seen_;
  jbcParser::translateClass = RecordTrees;
  try {
    parser->BeginUnit(channel.File(), 0);
    parser->BuildObjects();
    parser->GenerateCode();
    parser->Finish();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  jbcParser::translateClass = ControlFlow::TranslateClass;
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(std::filesystem::exists(work / "trees/~Arith.sym"));
  seen = nullptr;
  xiEnv::objectsLoader = nullptr;
  host::SetDescriber(nullptr);
  EXPECT_EQ(xiEnv::errors->errCount, 0);
  ASSERT_EQ(seen_.trees.size(), viaCompile.size());
  for (const auto& [method, tree] : viaCompile) EXPECT_EQ(Tree(method), Norm(tree)) << method;
}

// ---------------------------------------------------------------------------
// natc --dump-trees over whole programs

const std::string kNatc = NC_NATC;

// The methods of a `javap -v -p` listing that have code, as
// "<class>.<name><descriptor>", and those whose code has an exception
// table or a monitorenter.
struct CodeMethods {
  std::set<std::string> all;
  std::set<std::string> withHandlers;
  std::map<std::string, std::string> classFile;  // class -> its file
};

CodeMethods MethodsWithCode(const std::string& javap) {
  CodeMethods m;
  for (const JavapClass& c : ReadJavap(javap)) {
    m.classFile[c.name] = c.file;
    for (const JavapMember& member : c.members) {
      if (!member.hasCode) continue;
      std::string key = c.name + "." + member.name + member.descriptor;
      m.all.insert(key);
      if (member.handlers) m.withHandlers.insert(key);
    }
  }
  return m;
}

// The methods a dump names after `marker` ("== translated ").
std::set<std::string> Dumped(const std::string& dump, const std::string& marker) {
  std::set<std::string> names;
  for (const std::string& line : Lines(dump))
    if (line.rfind(marker, 0) == 0) names.insert(line.substr(marker.size()));
  return names;
}

using NatcRun = NatcResult;
NatcRun RunNatc(const std::string& args) { return RunNatcIn(kNatc, "natc_trees_", args); }

// Every class of the end-to-end corpus (the example program and the test
// sources, ecj -1.4) is translated: one "== translated" line for each
// method with code, its tree after the post-pass, and the same result as
// without the dump.
TEST(TreeDump, EveryMethodOfTheCorpusIsTranslated) {
  const std::string corpus = std::string(NC_E2E_CORPUS_DIR) + "/ecj14";
  NC_NEED(std::filesystem::exists(corpus + "/javap.txt"), "no corpus");
  CodeMethods methods = MethodsWithCode(corpus + "/javap.txt");
  ASSERT_GT(methods.all.size(), 20u);
  NatcRun dumped = RunNatc("--dump-trees " + corpus + "/classes");
  ASSERT_EQ(dumped.status, 0) << dumped.err.substr(0, 2000);
  EXPECT_EQ(Dumped(dumped.err, "== translated "), methods.all);
  std::set<std::string> postpass = Dumped(dumped.err, "== postpass ");
  EXPECT_FALSE(postpass.empty());
  for (const std::string& m : postpass) EXPECT_EQ(methods.all.count(m), 1u) << m;
  // Each method's section: its statement list, then its tree.
  EXPECT_NE(dumped.err.find("== translated shapes/Circle.area()D\n-- ir\n"), std::string::npos);
  EXPECT_NE(dumped.err.find("\n-- tree\nnd_block :void"), std::string::npos);
  NatcRun plain = RunNatc(corpus + "/classes");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, dumped.out);
  EXPECT_TRUE(Comparable(plain.files) == Comparable(dumped.files)) << "the dump changed an object file";
  EXPECT_EQ(plain.err, "");
}

// The programs of tests/programs one class at a time, compiled by ecj -1.4
// and by javac --release 8: exit 0 with every method translated, or exit 1
// with a message that names the class (the method, for a failed
// translation of it or of a class compiled with it); never a signal, an abort or a sanitizer report.  Of the
// ecj -1.4 classes only methods with exception handlers or monitors may
// fail yet: their try, catch, finally and synchronized recovery is not in
// this tree.
TEST(TreeDump, ProgramsOneClassAtATime) {
  for (const char* kind : {"ecj14", "javac8"}) {
    const std::string corpus = std::string(NC_PROGRAMS_DIR) + "/" + kind;
    NC_NEED(std::filesystem::exists(corpus + "/javap.txt"), "no program corpus");
    CodeMethods methods = MethodsWithCode(corpus + "/javap.txt");
    ASSERT_GE(methods.classFile.size(), 8u);
    for (const auto& [cls, file] : methods.classFile) {
      SCOPED_TRACE(std::string(kind) + " " + cls);
      NatcRun r = RunNatc("--dump-trees -cp " + testsupport::Quote(corpus + "/classes") + " " + testsupport::Quote(file));
      ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << "\n" << r.err.substr(0, 3000);
      // Every class ecj -1.4 makes of the programs translates, handlers and
      // monitors included.
      if (std::string(kind) == "ecj14") {
        EXPECT_EQ(r.status, 0) << r.err.substr(0, 3000);
      }
      EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos);
      EXPECT_EQ(r.err.find("runtime error"), std::string::npos);
      std::set<std::string> expected;
      for (const std::string& m : methods.all)
        if (m.rfind(cls + ".", 0) == 0 && m.find('.', cls.size() + 1) == std::string::npos) expected.insert(m);
      if (r.status == 0) {
        // The class's own methods, and those of classes compiled with it.
        std::set<std::string> translated = Dumped(r.err, "== translated ");
        for (const std::string& m : expected) EXPECT_EQ(translated.count(m), 1u) << m;
        for (const std::string& m : translated) EXPECT_EQ(methods.all.count(m), 1u) << m;
        continue;
      }
      std::size_t at = r.err.find("failed: ");
      if (at == std::string::npos) {  // the reader's refusal names the class
        EXPECT_NE(r.err.find("class " + cls + ":"), std::string::npos) << r.err.substr(0, 3000);
        continue;
      }
      std::string message = r.err.substr(at + 8, r.err.find('\n', at) - at - 8);
      if (message.rfind("translating ", 0) == 0) {
        std::string method = message.substr(12, message.find_first_of(" :", 12) - 12);
        EXPECT_EQ(methods.all.count(method), 1u) << message;
        if (std::string(kind) == "ecj14") {
          EXPECT_EQ(methods.withHandlers.count(method), 1u) << message;
        }
      } else {
        EXPECT_NE(message.find(cls), std::string::npos) << message;
      }
    }
  }
}

}  // namespace
}  // namespace e2e
