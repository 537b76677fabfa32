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
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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
    ControlFlow::ClearTables();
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
  DataFlow::MethodState* State() { return DataFlow::NewMethodState(cls, 0); }
};

inline HandBuilt Method(std::vector<std::uint8_t> code, std::vector<ExcepInfo> table = {}) {
  HandBuilt h;
  h.cls = nc::New<ClassInfo>();
  h.cls->constantPool.resize(1);
  h.cls->constantPoolCount = 1;
  const std::int32_t codeName = h.AddUtf8("Code");
  const std::int32_t name = h.AddUtf8("m");
  const std::int32_t desc = h.AddUtf8("()V");
  JavaClassParser::MethodInfo m;
  m.accessFlags = 0x0008;
  m.nameIndex = static_cast<std::uint16_t>(name);
  m.descriptorIndex = static_cast<std::uint16_t>(desc);
  m.attributes.resize(1);
  m.attributesCount = 1;
  m.attributes[0].nameIndex = static_cast<std::uint16_t>(codeName);
  m.attributes[0].code = std::make_unique<CodeInfo>();
  h.code = m.attributes[0].code.get();
  h.code->maxStack = 4;
  h.code->maxLocals = 4;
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

}  // namespace tr_test
