// Test support for the translator: the front end set up as the library
// sets it up, class files read afresh (the translator changes code in
// place), hand-built methods, and a reader of the code sections of
// `javap -c -v -p` listings.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <exception>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/frontend/tests/ClassModel_support.h"
#include "natcomp/translate/ControlFlow.h"
#include "natcomp/translate/DataFlow.h"
#include "natcomp/util/JFormOut.h"

namespace tr_test {

namespace fs = std::filesystem;
using JavaClassParser::ClassInfo;
using JavaClassParser::CodeInfo;
using JavaClassParser::ExcepInfo;

inline std::string Fixture(const std::string& rel) { return std::string(NC_BINARY_DIR) + "/translate/" + rel; }
inline std::string Corpus(const std::string& rel) { return std::string(NC_BINARY_DIR) + "/javacorpus/" + rel; }
inline std::string JdkClasses() { return std::string(NC_BINARY_DIR) + "/jdk-classes/java.base"; }

inline std::string Str(const nc::String& s) { return s == nullptr ? std::string("<NIL>") : std::string(s->Text()); }

// The front end and the translator, set up once per process.
inline void SetUp() {
  cm_test::SetUpFrontEnd();
  JFormOut::SetLineEnd(nc::Chars("\n"));
  DataFlow::Init();
  ControlFlow::Init();
}

// Each test starts and ends with no translation state.
class TranslateTest : public ::testing::Test {
protected:
  void SetUp() override { tr_test::SetUp(); }
  void TearDown() override {
    DataFlow::ClearTables();
    // The options a case read from the configuration go back to their
    // values at load: the cases of a program share one process.
    DataFlow::TranslationOptions& opts = DataFlow::translateOpts;
    opts.optDecomp = opts.optDecompAgr = opts.optGensprintf = false;
  }
};

// ---------------------------------------------------------------------------
// Class files

// The class file at path, read afresh; NIL when the reader refuses it.
inline ClassInfo* ReadFresh(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  jcp_test::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return cm_test::ClassFromBytes(bytes);
}

// The class files below dir, in path order.
inline std::vector<std::string> ClassFiles(const std::string& dir) {
  std::vector<std::string> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().extension() == ".class") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

inline std::string MethodName(ClassInfo* cls, std::size_t i) {
  return Str(DataFlow::GetCPValue(cls, cls->methods[i].nameIndex)) +
         Str(DataFlow::GetCPValue(cls, cls->methods[i].descriptorIndex));
}

// A class of one static method "m()V" whose code and exception table are
// given, with a constant pool that later entries can be added to.
struct HandBuilt {
  ClassInfo* cls = nullptr;
  CodeInfo* code = nullptr;

  std::int32_t Add(JavaClassParser::ConstantInfo e) {
    cls->constantPool.push_back(std::move(e));
    cls->constantPoolCount = static_cast<std::uint16_t>(cls->constantPool.size());
    return cls->constantPoolCount - 1;
  }
  std::int32_t AddUtf8(const char* text) {
    JavaClassParser::ConstantInfo e;
    e.tag = JavaClassParser::kUtf8;
    e.text = nc::StrOf(text);
    return Add(std::move(e));
  }
  DataFlow::MethodState* State() { return DataFlow::NewMethodState(cls, 0, nullptr); }
  // A Class entry, a NameAndType and a member reference of the tag.
  std::int32_t AddClass(const char* name) {
    JavaClassParser::ConstantInfo e;
    e.tag = JavaClassParser::kClass;
    e.index2 = static_cast<std::uint16_t>(AddUtf8(name));
    return Add(std::move(e));
  }
  std::int32_t AddMember(std::uint16_t tag, const char* owner, const char* name, const char* descriptor) {
    JavaClassParser::ConstantInfo nt;
    nt.tag = JavaClassParser::kNameAndType;
    nt.index2 = static_cast<std::uint16_t>(AddUtf8(name));
    nt.index1 = static_cast<std::uint16_t>(AddUtf8(descriptor));
    const std::int32_t ntIndex = Add(std::move(nt));
    JavaClassParser::ConstantInfo ref;
    ref.tag = tag;
    ref.index1 = static_cast<std::uint16_t>(AddClass(owner));
    ref.index2 = static_cast<std::uint16_t>(ntIndex);
    return Add(std::move(ref));
  }
};

inline HandBuilt Method(std::vector<std::uint8_t> code, std::vector<ExcepInfo> table = {},
                        const char* descriptor = "()V", std::uint16_t maxStack = 4, std::uint16_t maxLocals = 4) {
  HandBuilt h;
  h.cls = nc::New<ClassInfo>();
  h.cls->constantPool.resize(1);
  h.cls->constantPoolCount = 1;
  const std::int32_t codeName = h.AddUtf8("Code");
  const std::int32_t name = h.AddUtf8("m");
  const std::int32_t desc = h.AddUtf8(descriptor);
  JavaClassParser::MethodInfo m;
  m.accessFlags = 0x0008;
  m.nameIndex = static_cast<std::uint16_t>(name);
  m.descriptorIndex = static_cast<std::uint16_t>(desc);
  m.attributes.resize(1);
  m.attributesCount = 1;
  m.attributes[0].nameIndex = static_cast<std::uint16_t>(codeName);
  m.attributes[0].code = std::make_unique<CodeInfo>();
  h.code = m.attributes[0].code.get();
  h.code->maxStack = maxStack;
  h.code->maxLocals = maxLocals;
  h.code->codeLength = static_cast<std::uint32_t>(code.size());
  h.code->code = std::move(code);
  h.code->exceptionTableLength = static_cast<std::uint16_t>(table.size());
  h.code->exceptionTable = std::move(table);
  h.cls->methods.push_back(std::move(m));
  h.cls->methodsCount = 1;
  return h;
}

// The block preparation of the method translation driver: exception
// offsets, jump targets, blocks.
inline void CutIntoBlocks(DataFlow::MethodState& st) {
  DataFlow::EnterHandlerOffsets(st);
  DataFlow::FindJumpTargets(st);
  DataFlow::MakeBlocks(st);
}

// Runs f on a thread with a small stack (512 KB): a walk that recursed once
// per block or operator of a large method would overflow it.
template <class F>
void OnSmallStack(F f) {
  struct Run {
    F* f;
    std::exception_ptr failure;
  } run{&f, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  auto body = [](void* p) -> void* {
    auto* r = static_cast<Run*>(p);
    try {
      (*r->f)();
    } catch (...) {
      r->failure = std::current_exception();
    }
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &run), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  if (run.failure) std::rethrow_exception(run.failure);
}

// ---------------------------------------------------------------------------
// `javap -c -v -p` code sections

struct JInstr {
  std::int32_t pc = 0;
  std::string mnemonic;
  std::string operands;
  std::vector<std::int32_t> targets;  // branch target; switch: cases in order, then default
};

struct JExc {
  std::int32_t start = 0, end = 0, handler = 0;
  std::string type;  // "any" or the class name
};

struct JMethod {
  std::string descriptor;
  std::vector<JInstr> code;
  std::vector<JExc> exceptions;
};

struct JClass {
  std::string file;               // the class file's path
  std::vector<JMethod> methods;   // in class-file order
};

inline bool IsBranchMnemonic(const std::string& m) {
  static const char* const names[] = {"ifeq", "ifne", "iflt", "ifge", "ifgt", "ifle", "if_icmpeq", "if_icmpne",
                                      "if_icmplt", "if_icmpge", "if_icmpgt", "if_icmple", "if_acmpeq",
                                      "if_acmpne", "goto", "jsr", "ifnull", "ifnonnull", "goto_w", "jsr_w"};
  return std::find(std::begin(names), std::end(names), m) != std::end(names);
}

// Parsing of listing lines: leading blanks, then fields.
struct LineCursor {
  std::string_view rest;

  explicit LineCursor(std::string_view line) : rest(line) { Blanks(); }
  void Blanks() {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  // A decimal number, optionally signed.
  bool Number(std::int32_t& v) {
    std::size_t n = (!rest.empty() && rest.front() == '-') ? 1 : 0;
    const std::size_t digits = n;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    if (n == digits) return false;
    v = std::stoi(std::string(rest.substr(0, n)));
    rest.remove_prefix(n);
    return true;
  }
  bool Literal(std::string_view text) {
    if (!rest.starts_with(text)) return false;
    rest.remove_prefix(text.size());
    return true;
  }
  std::string Word() {
    std::size_t n = 0;
    while (n < rest.size() && rest[n] != ' ') ++n;
    std::string w(rest.substr(0, n));
    rest.remove_prefix(n);
    Blanks();
    return w;
  }
};

inline std::vector<JClass> ReadJavapCode(const std::string& path) {
  std::vector<JClass> classes;
  std::ifstream in(path);
  enum { kNone, kCode, kSwitch, kExceptions } mode = kNone;
  JMethod* method = nullptr;
  std::int32_t defaultTarget = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Classfile ", 0) == 0) {
      classes.emplace_back();
      classes.back().file = line.substr(10);
      mode = kNone;
      method = nullptr;
      continue;
    }
    if (classes.empty()) continue;
    if (line.rfind("    descriptor: (", 0) == 0) {
      classes.back().methods.emplace_back();
      method = &classes.back().methods.back();
      method->descriptor = line.substr(16);
      mode = kNone;
      continue;
    }
    if (line.rfind("    descriptor: ", 0) == 0) {  // a field
      method = nullptr;
      mode = kNone;
      continue;
    }
    if (method == nullptr) continue;
    if (line == "    Code:") {
      mode = kCode;
      continue;
    }
    if (line == "      Exception table:") {
      mode = kExceptions;
      continue;
    }
    LineCursor c(line);
    if (mode == kSwitch) {
      std::int32_t key = 0;
      std::int32_t target = 0;
      if (c.Literal("default: ") && c.Number(target)) {
        defaultTarget = target;
      } else if (c.Number(key) && c.Literal(": ") && c.Number(target)) {
        method->code.back().targets.push_back(target);
      } else if (line.find('}') != std::string::npos) {
        method->code.back().targets.push_back(defaultTarget);
        mode = kCode;
      }
      continue;
    }
    if (mode == kCode) {
      JInstr i;
      if (c.Number(i.pc) && c.Literal(": ")) {
        i.mnemonic = c.Word();
        i.operands = std::string(c.rest);
        if (IsBranchMnemonic(i.mnemonic)) i.targets.push_back(std::stoi(i.operands));
        method->code.push_back(i);
        if (i.mnemonic == "tableswitch" || i.mnemonic == "lookupswitch") {
          mode = kSwitch;
          defaultTarget = -1;
        }
      } else if (line.rfind("      stack=", 0) != 0) {
        mode = kNone;  // the code ends at the next section or member
      }
      continue;
    }
    if (mode == kExceptions) {
      if (line.find("from    to  target type") != std::string::npos) continue;
      JExc e;
      if (c.Number(e.start) && (c.Blanks(), c.Number(e.end)) && (c.Blanks(), c.Number(e.handler))) {
        c.Blanks();
        e.type = std::string(c.rest);
        method->exceptions.push_back(e);
      } else {
        mode = kNone;
      }
    }
  }
  return classes;
}

// The javap listing and classes of one corpus or fixture set.
struct CorpusSet {
  std::string name;
  std::string javap;    // listing
  std::string classes;  // directory
};

inline std::vector<CorpusSet> EveryCorpus() {
  std::vector<CorpusSet> sets;
  for (const char* c : {"ecj14", "javac8g", "javac8", "asm"})
    sets.push_back({std::string("javacorpus/") + c, Corpus(std::string(c) + "/javap.txt"), Corpus(std::string(c) + "/classes")});
  for (const char* f : {"ecj14g", "ecj14", "javac8g", "javac8", "asm"})
    sets.push_back({std::string("translate/") + f, Fixture(std::string(f) + "/javap.txt"), Fixture(std::string(f) + "/classes")});
  return sets;
}

// ---------------------------------------------------------------------------
// The class model of fixture sets

// The classes that the pool's classes name in their constant pools and
// descriptors.
inline std::vector<std::string> NamedClasses(const cm_test::Pool& pool) {
  std::vector<std::string> names;
  auto addDescriptor = [&names](std::string_view d) {
    for (std::size_t l = d.find('L'); l != std::string_view::npos; l = d.find('L', l + 1)) {
      const std::size_t semi = d.find(';', l);
      if (semi == std::string_view::npos) break;
      names.emplace_back(d.substr(l + 1, semi - l - 1));
      l = semi;
    }
  };
  for (const auto& [name, cls] : pool.classes) {
    (void)name;
    for (const JavaClassParser::ConstantInfo& e : cls->constantPool) {
      if (e.tag == JavaClassParser::kClass) {
        const std::string n = Str(cls->constantPool[e.index2].text);
        if (n.starts_with('[')) addDescriptor(n);
        else names.push_back(n);
      } else if (e.tag == JavaClassParser::kNameAndType) {
        addDescriptor(Str(cls->constantPool[e.index1].text));
      }
    }
  }
  return names;
}

// Adds to the pool every JDK class that the reader accepts among the
// classes named and the ancestors and interfaces of the pool's classes,
// with their own ancestors and interfaces.
inline void AddJdkClasses(cm_test::Pool& pool, std::vector<std::string> names) {
  auto superName = [](ClassInfo* cls, std::uint16_t index) {
    return Str(cls->constantPool[cls->constantPool[index].index2].text);
  };
  auto addSupers = [&](ClassInfo* cls) {
    if (cls->superClass != 0) names.push_back(superName(cls, cls->superClass));
    for (std::uint16_t i : cls->interfaces) names.push_back(superName(cls, i));
  };
  for (const auto& [name, cls] : pool.classes) {
    (void)name;
    addSupers(cls);
  }
  while (!names.empty()) {
    const std::string n = names.back();
    names.pop_back();
    if (pool.classes.count(n) != 0) continue;
    const std::string path = JdkClasses() + "/" + n + ".class";
    if (!fs::exists(path)) continue;
    ClassInfo* cls = cm_test::ReadClassFile(path);
    if (cls == nullptr) continue;  // constants of Java 7 and later
    cm_test::AddClass(pool, cls);
    addSupers(cls);
  }
}

// The module of the class that the tests translate (the context of the
// descriptors' types), NIL for none.
inline pcK::object_rec* enteredClass = nullptr;

// The classes of some directories handed over, with the JDK classes they
// name, in a fresh object store.
class ClassModel {
public:
  explicit ClassModel(const std::vector<std::string>& dirs) {
    for (const std::string& d : dirs) cm_test::AddDir(pool_, d);
    AddJdkClasses(pool_, NamedClasses(pool_));
    cm_test::FreshStore(pool_);
    cm_test::HandOver(pool_);
  }
  // Loads and prepares a class and makes it the class being translated
  // (enteredClass).
  pcK::object_rec* Enter(const std::string& className) {
    pcK::object_rec* m = cm_test::Load(className);
    enteredClass = m;
    return m;
  }

private:
  cm_test::Pool pool_;
};

// Whether the class of a module, its ancestors and interfaces were all
// built from class files (none absent, none left a stub).
inline bool Complete(pcK::struct_rec* t, std::set<pcK::struct_rec*>& seen) {
  if (t == nullptr || !seen.insert(t).second) return true;
  pcK::object_rec* m = pcK::mods[static_cast<std::size_t>(t->mno)];
  if ((m->marks & 1) != 0 || (m->xtags & 0x40000000u) != 0) return false;
  if (t->mode == pcK::ty_record)
    for (pcK::usage_rec* u = t->use; u != nullptr; u = u->next)
      if (!Complete(JUtil::ModuleClassType(pcK::mods[static_cast<std::size_t>(u->obj->mno)]), seen)) return false;
  return Complete(t->base, seen);
}

// Whether the class hierarchy under a descriptor's element class is
// complete (a primitive element type is).
inline bool CompleteHierarchy(const std::string& descriptor) {
  const std::string element = descriptor.substr(descriptor.find_first_not_of('['));
  if (element.size() <= 1) return true;
  pcK::struct_rec* t = DataFlow::SigType(enteredClass, nc::StrOf(element));
  if (pcK::IsFakeObjectType(t)) t = JUtil::ModuleClassType(pcK::mods[static_cast<std::size_t>(t->mno)]);
  std::set<pcK::struct_rec*> seen;
  return Complete(t, seen);
}

// Sets options on a configuration level of its own for its lifetime.
class OptionLevel {
public:
  explicit OptionLevel(std::initializer_list<const char*> names) {
    xiEnv::config->PushLevel();
    for (const char* n : names) xiEnv::config->NewOption(nc::Chars(n), true, -1);
  }
  ~OptionLevel() { xiEnv::config->PopLevel(); }
  OptionLevel(const OptionLevel&) = delete;
  OptionLevel& operator=(const OptionLevel&) = delete;
};

// How often `what` occurs in text.
inline std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The index of the method of that name (and descriptor, when given).
inline std::size_t MethodIndex(ClassInfo* cls, const std::string& name, const std::string& descriptor = "") {
  for (std::size_t i = 0; i < cls->methods.size(); ++i) {
    if (Str(DataFlow::GetCPValue(cls, cls->methods[i].nameIndex)) != name) continue;
    if (!descriptor.empty() && Str(DataFlow::GetCPValue(cls, cls->methods[i].descriptorIndex)) != descriptor) continue;
    return i;
  }
  ADD_FAILURE() << "no method " << name << descriptor;
  return 0;
}

// Whether the method has a Code attribute.
inline bool HasCode(ClassInfo* cls, std::size_t i) {
  auto& m = cls->methods[i];
  JavaClassParser::AttributeInfo* code =
      DataFlow::FindAttribute(cls, m.attributes, m.attributesCount, nc::Chars("Code"));
  return code != nullptr && code->code != nullptr;
}

// The texts of the statements from `first` on, each followed by "\n".
inline std::string ListText(DataFlow::OperatorDesc* first) {
  std::string text;
  for (DataFlow::OperatorDesc* o = first; o != nullptr; o = o->next) text += Str(o->ToString()) + "\n";
  return text;
}

}  // namespace tr_test
