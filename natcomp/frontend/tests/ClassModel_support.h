// Test support for the class builder, class preparation and per-class
// processing: the front end set up as the library sets it up, a fresh
// object store per test, a pool of "handed over" class files with an import
// procedure that builds them the way the library's import does, a printer
// from types back to descriptors, and a reader of `javap -p -v` listings.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>
#include <vector>

#include "natcomp/env/xiFiles.h"
#include "natcomp/env/xmFS.h"
#include "natcomp/env/xmISOFM.h"
#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/frontend/jbcFront.h"
#include "natcomp/frontend/jbcParser.h"
#include "natcomp/frontend/tests/JavaClassParser_support.h"
#include "natcomp/model/pcO.h"
#include "natcomp/model/tests/ModelFixture.h"
#include "platform/win32/Win32.h"
#include "testsupport/TestSupport.h"

namespace cm_test {

using namespace pcK;
namespace fs = std::filesystem;
using JavaClassParser::ClassInfo;

inline std::string Dir(const char* sub) { return std::string(NC_BINARY_DIR) + "/classmodel/" + sub; }
inline std::string CorpusDir(const char* name) { return std::string(NC_BINARY_DIR) + "/javacorpus/" + name; }

inline std::string Str(const nc::String& s) { return s == nullptr ? std::string() : std::string(s->Text()); }
inline std::string Name(const object_rec* o) { return o == nullptr ? "<nil>" : Str(o->name); }
inline std::string Sig(object_rec* o) { return Str(nc::Guard<pcO::eobject_rec>(o)->descriptor); }

// ---------------------------------------------------------------------------
// Set-up

// The error sink and information channel of these tests; other tests of
// the program install their own, so every test installs these again.
struct FrontEndEnv {
  model_test::RecordingErrors* errors = nullptr;
  xiEnv::InfoDesc* info = nullptr;
};
inline FrontEndEnv& Env() {
  static FrontEndEnv env;
  return env;
}

// The directory the symbol files of these tests go to: a fresh one per
// run of the test program, removed at its end.
inline const std::string& SymFileDir() {
  struct Dir {
    testsupport::TempDir dir{"natcomp_frontend_sym_"};
    std::string path = dir.str();
  };
  static Dir dir;
  return dir.path;
}

// Sends the symbol and body files that the front end writes to SymFileDir.
inline void SendSymFilesToTheTestDir() {
  if (xiFiles::rawManager == nullptr) xmISOFM::SetManagers();
  nc::String portable;
  std::string host = win32::WindowsPathOf(SymFileDir());
  xiFiles::fs->FromHostName(nc::Chars(host.c_str()), portable);
  for (const char* pattern : {"*.sym=", "*.bod="}) {
    std::string rule = pattern + std::string(portable->Text());
    std::int32_t errorPos = 0;
    xiFiles::fs->AddLookupRule(nc::Chars(rule.c_str()), errorPos);
  }
}

inline void SetUpFrontEnd() {
  static bool done = false;
  if (done) {
    xiEnv::errors = Env().errors;
    xiEnv::info = Env().info;
    return;
  }
  done = true;
  model_test::SetUpModel();
  Env().errors = nc::New<model_test::RecordingErrors>();
  Env().info = nc::New<xiEnv::InfoDesc>();
  xiEnv::errors = Env().errors;
  xiEnv::info = Env().info;
  if (xiFiles::fs == nullptr) xmFS::SetManagers();
  SendSymFilesToTheTestDir();
  jbcParser::Init();
  jbcParser::Set();
  // Declared by no module of the library; the tests switch it.
  xiEnv::config->NewOption(nc::Chars("IgnoreClassAbsence"), false, -1);
  xiEnv::config->NewOption(nc::Chars("InitConst"), false, -1);
  xiEnv::config->NewOption(nc::Chars("SHOWNATIVES"), false, -1);
}

inline model_test::RecordingErrors* Errors() { return model_test::errors(); }

// How many reports of that kind and number were made.
inline int Reports(char kind, int number) {
  return static_cast<int>(std::count_if(Errors()->log.begin(), Errors()->log.end(),
                                        [&](const auto& e) { return e.kind == kind && e.number == number; }));
}

// ---------------------------------------------------------------------------
// The pool of handed-over classes and the test's class import

struct Pool {
  std::map<std::string, ClassInfo*> classes;  // by class name
  std::vector<std::string> order;             // in hand-over order
  bool missingIsAbsent = true;  // a class outside the pool: absent module, else -1
};

inline Pool*& CurrentPool() {
  static Pool* pool = nullptr;
  return pool;
}

// The channels of the classes read (their names stay referenced).
inline jcp_test::Channel* KeptChannel(jcp_test::Bytes bytes) {
  static std::vector<std::unique_ptr<jcp_test::Channel>> kept;
  kept.push_back(std::make_unique<jcp_test::Channel>(std::move(bytes)));
  return kept.back().get();
}

// Class files are read once per process (the reader keeps them anyway).
inline ClassInfo* ReadClassFile(const std::string& path) {
  static std::map<std::string, ClassInfo*> cache;
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  std::ifstream in(path, std::ios::binary);
  jcp_test::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto* ch = KeptChannel(std::move(bytes));
  ClassInfo* cls = nullptr;
  if (JavaClassParser::ReadClass(&ch->sym, false)) {
    cls = JavaClassParser::classList;
    JavaClassParser::classList = cls->next;
  }
  cache[path] = cls;
  return cls;
}

inline ClassInfo* ClassFromBytes(const jcp_test::Bytes& bytes) {
  auto* ch = KeptChannel(bytes);
  if (!JavaClassParser::ReadClass(&ch->sym, false)) return nullptr;
  ClassInfo* cls = JavaClassParser::classList;
  JavaClassParser::classList = cls->next;
  return cls;
}

inline std::string ClassName(ClassInfo* cls) {
  return Str(jbcFront::CpString(cls, cls->constantPool[cls->thisClass].index2));
}

std::int32_t TestImport(std::span<const char> name, std::uint8_t level);

// The library's import, over the pool: a handed-over class not yet built is
// built below level 2; a class outside the pool is an absent class (or
// cannot be had).
inline std::int32_t TestImport(std::span<const char> name, std::uint8_t level) {
  Pool& pool = *nc::Nil(CurrentPool());
  std::string n(nc::TextOf(name));
  object_rec* m = pcO::FindGlobal(nc::Chars(n.c_str()));
  auto it = pool.classes.find(n);
  if (m == nullptr) {
    if (!pool.missingIsAbsent) return -1;
    m = pcO::NewModule(nc::Chars(n.c_str()));
    ExtraPass::MarkClassAbsent(m);
    return m->mno;
  }
  if ((m->marks & 1) != 0 && level < 2 && it != pool.classes.end()) {
    m->marks &= ~1u;
    jbcFront::LoadClassFile(m, it->second, TestImport, level);
  }
  return m->mno;
}

// A fresh object store and module table, the test import as the hook.
inline void FreshStore(Pool& pool) {
  SetUpFrontEnd();
  pcO::Reset();
  pcO::InitObjectStore(3, jbcFront::CurrentPos);
  pcK::mods.assign(10, nullptr);
  pcK::mod_cnt = 0;
  jbcFront::firstModule = -1;
  jbcFront::currentLine = xiEnv::kNoLine;
  jbcFront::sourceName = nullptr;
  jbcFront::ini();
  CurrentPool() = &pool;
  JUtil::ClassImportHook = TestImport;
  Errors()->log.clear();
  Errors()->errCount = 0;
  Errors()->warnCount = 0;
}

inline void AddClass(Pool& pool, ClassInfo* cls) {
  ASSERT_NE(cls, nullptr);
  std::string n = ClassName(cls);
  if (pool.classes.emplace(n, cls).second) pool.order.push_back(n);
}

// Every class file below dir.
inline void AddDir(Pool& pool, const std::string& dir) {
  if (!fs::exists(dir)) return;
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().extension() == ".class") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  // The reader accepts the constant tags of class files before Java 7 only;
  // other files (invokedynamic) are left out of the pool.
  for (const auto& f : files)
    if (ClassInfo* cls = ReadClassFile(f)) AddClass(pool, cls);
}

// What the library's PrepareToCompile does for every class: its module
// skeleton, marked as handed over.
inline void HandOver(Pool& pool) {
  for (const std::string& n : pool.order) {
    ClassInfo* cls = pool.classes[n];
    nc::String name = nc::StrOf(n);
    jbcFront::FindInnerClass(cls, name);
    object_rec* m = jbcFront::NewUnitSlot(name, cls->accessFlags);
    m->marks |= 1;
  }
}

inline object_rec* Module(const std::string& name) { return pcO::FindGlobal(nc::Chars(name.c_str())); }

// Compile's first steps for one class: import at level 0, then prepare.
inline object_rec* Load(const std::string& name) {
  std::int32_t mno = TestImport(nc::Chars(name.c_str()), 0);
  EXPECT_GE(mno, 0) << name;
  object_rec* m = pcK::mods[static_cast<std::size_t>(mno)];
  ExtraPass::PrepareClass(JUtil::ModuleClassType(m));
  return m;
}

inline bool FixturesBuilt() { return fs::exists(Dir("probe.txt")); }

// ---------------------------------------------------------------------------
// Types back to descriptors

inline std::string ModuleNameOfType(struct_rec* t) {
  object_rec* o = nc::Nil(t->obj);
  return Str(nc::Nil(nc::Nil(o->host)->obj)->name);
}

inline std::string Descriptor(struct_rec* t) {
  switch (nc::Nil(t)->mode) {
    case ty_shortint: return "B";
    case ty_integer: return "S";
    case ty_longint: return "I";
    case ty_longlongint: return IsFakeObjectType(t) ? "L" + ModuleNameOfType(t) + ";" : "J";
    case ty_real: return "F";
    case ty_longreal: return "D";
    case ty_boolean: return "Z";
    case ty_uchar: return "C";
    case ty_void: return "V";
    case ty_pointer:
      if (t->base != nullptr && t->base->mode == ty_array_of) return "[" + Descriptor(t->base->base);
      return "L" + ModuleNameOfType(t) + ";";
    default: return "?" + std::to_string(t->mode);
  }
}

inline std::string MethodDescriptor(object_rec* m) {
  struct_rec* pt = nc::Nil(m->type);
  std::string d = "(";
  for (object_rec* p = pt->members; p != nullptr; p = p->next)
    if (!pcO::IsThisParam(p) && !pcO::IsEnvParam(p)) d += Descriptor(p->type);
  d += ")";
  d += Name(m) == "<init>" ? "V" : Descriptor(pt->base);
  return d;
}

// ---------------------------------------------------------------------------
// `javap -p -v` listings

struct JMember {
  std::string name;
  std::string descriptor;
  std::uint32_t flags = 0;
  bool method = false;
  std::string constant;              // "int 5", "String abc" ...
  std::vector<std::string> throws;   // slash form
};

struct JClass {
  std::string name;
  std::uint32_t flags = 0;
  std::vector<JMember> members;
};

inline std::string Slashed(std::string s) {
  std::replace(s.begin(), s.end(), '.', '/');
  return s;
}

inline std::map<std::string, JClass> ReadJavap(const std::string& path) {
  std::map<std::string, JClass> result;
  std::ifstream in(path);
  JClass cur;
  bool inMembers = false;
  JMember* member = nullptr;
  bool throwsNext = false;
  auto flush = [&]() {
    if (!cur.name.empty()) result[cur.name] = cur;
    cur = JClass();
  };
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Classfile ", 0) == 0) {
      flush();
      inMembers = false;
      continue;
    }
    if (!inMembers) {
      if (line.rfind("  this_class:", 0) == 0) cur.name = line.substr(line.find("// ") + 3);
      else if (line.rfind("  flags: (0x", 0) == 0) cur.flags = std::stoul(line.substr(12, 4), nullptr, 16);
      else if (line == "{") inMembers = true;
      continue;
    }
    if (line == "}") {
      inMembers = false;
      member = nullptr;
      continue;
    }
    if (throwsNext) {
      throwsNext = false;
      std::string list = line.substr(line.find("throws ") + 7);
      std::stringstream ss(list);
      for (std::string item; std::getline(ss, item, ',');) {
        item.erase(0, item.find_first_not_of(' '));
        member->throws.push_back(Slashed(item));
      }
      continue;
    }
    if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] != ' ' && line.back() == ';') {
      cur.members.emplace_back();
      member = &cur.members.back();
      std::string decl = line.substr(2, line.size() - 3);
      if (decl == "static {}") {
        member->name = "<clinit>";
        member->method = true;
      } else if (std::size_t paren = decl.find('('); paren != std::string::npos) {
        std::string head = decl.substr(0, paren);
        std::string n = head.substr(head.rfind(' ') == std::string::npos ? 0 : head.rfind(' ') + 1);
        member->name = Slashed(n) == cur.name ? "<init>" : n;
        member->method = true;
      } else {
        member->name = decl.substr(decl.rfind(' ') + 1);
      }
      continue;
    }
    if (member == nullptr) continue;
    if (line.rfind("    descriptor: ", 0) == 0) member->descriptor = line.substr(16);
    else if (line.rfind("    flags: (0x", 0) == 0) member->flags = std::stoul(line.substr(14, 4), nullptr, 16);
    else if (line.rfind("    ConstantValue: ", 0) == 0) member->constant = line.substr(19);
    else if (line == "    Exceptions:") throwsNext = true;
  }
  flush();
  return result;
}

}  // namespace cm_test
